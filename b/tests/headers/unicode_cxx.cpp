/*
 * Checks that ostrel/unicode.h compiles as C++ with nothing included before it.
 */
#include <ostrel/unicode.h>
int ostrel_header_unicode_cxx;
