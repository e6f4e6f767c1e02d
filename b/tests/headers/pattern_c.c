/*
 * Checks that ostrel/pattern.h compiles as C with nothing included before it.
 */
#include <ostrel/pattern.h>
int ostrel_header_pattern_c;
