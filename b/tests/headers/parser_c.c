/*
 * Checks that ostrel/parser.h compiles as C with nothing included before it.
 */
#include <ostrel/parser.h>
int ostrel_header_parser_c;
