/*
 * Checks that ostrel/http.h compiles as C with nothing included before it.
 */
#include <ostrel/http.h>
int ostrel_header_http_c;
