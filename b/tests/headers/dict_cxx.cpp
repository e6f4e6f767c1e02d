/*
 * Checks that ostrel/dict.h compiles as C++ with nothing included before it.
 */
#include <ostrel/dict.h>
int ostrel_header_dict_cxx;
