/*
 * Checks that ostrel/tree.h compiles as C++ with nothing included before it.
 */
#include <ostrel/tree.h>
int ostrel_header_tree_cxx;
