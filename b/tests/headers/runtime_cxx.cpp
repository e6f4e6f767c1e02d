/*
 * Checks that ostrel/runtime.h compiles as C++ with nothing included before it.
 */
#include <ostrel/runtime.h>
int ostrel_header_runtime_cxx;
