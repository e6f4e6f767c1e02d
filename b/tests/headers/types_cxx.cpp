/*
 * Checks that ostrel/types.h compiles as C++ with nothing included before it.
 */
#include <ostrel/types.h>
int ostrel_header_types_cxx;
