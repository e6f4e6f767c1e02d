/*
 * Checks that ostrel/list.h compiles as C with nothing included before it.
 */
#include <ostrel/list.h>
int ostrel_header_list_c;
