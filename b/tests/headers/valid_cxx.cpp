/*
 * Checks that ostrel/valid.h compiles as C++ with nothing included before it.
 */
#include <ostrel/valid.h>
int ostrel_header_valid_cxx;
