/*
 * Checks that ostrel/encoding.h compiles as C++ with nothing included before it.
 */
#include <ostrel/encoding.h>
int ostrel_header_encoding_cxx;
