/*
 * Checks that ostrel/io.h compiles as C with nothing included before it.
 */
#include <ostrel/io.h>
int ostrel_header_io_c;
