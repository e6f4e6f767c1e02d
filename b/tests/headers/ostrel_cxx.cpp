/*
 * Checks that ostrel/ostrel.h compiles as C++ with nothing included before it.
 */
#include <ostrel/ostrel.h>
int ostrel_header_ostrel_cxx;
