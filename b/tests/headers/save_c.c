/*
 * Checks that ostrel/save.h compiles as C with nothing included before it.
 */
#include <ostrel/save.h>
int ostrel_header_save_c;
