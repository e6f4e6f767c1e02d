/*
 * Checks that ostrel/sax2.h compiles as C++ with nothing included before it.
 */
#include <ostrel/sax2.h>
int ostrel_header_sax2_cxx;
