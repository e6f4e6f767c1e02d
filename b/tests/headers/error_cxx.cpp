/*
 * Checks that ostrel/error.h compiles as C++ with nothing included before it.
 */
#include <ostrel/error.h>
int ostrel_header_error_cxx;
