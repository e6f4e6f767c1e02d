/*
 * Checks that ostrel/strings.h compiles as C++ with nothing included before it.
 */
#include <ostrel/strings.h>
int ostrel_header_strings_cxx;
