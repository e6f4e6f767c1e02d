/*
 * Checks that ostrel/version.h compiles as C++ with nothing included before it.
 */
#include <ostrel/version.h>
int ostrel_header_version_cxx;
