/*
 * Checks that ostrel/hash.h compiles as C with nothing included before it.
 */
#include <ostrel/hash.h>
int ostrel_header_hash_c;
