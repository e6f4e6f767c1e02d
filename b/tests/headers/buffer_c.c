/*
 * Checks that ostrel/buffer.h compiles as C with nothing included before it.
 */
#include <ostrel/buffer.h>
int ostrel_header_buffer_c;
