/*
 * Checks that ostrel/regexp.h compiles as C++ with nothing included before it.
 */
#include <ostrel/regexp.h>
int ostrel_header_regexp_cxx;
