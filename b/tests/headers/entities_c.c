/*
 * Checks that ostrel/entities.h compiles as C with nothing included before it.
 */
#include <ostrel/entities.h>
int ostrel_header_entities_c;
