/*
 * Checks that ostrel/uri.h compiles as C with nothing included before it.
 */
#include <ostrel/uri.h>
int ostrel_header_uri_c;
