/*
 * Checks that ostrel/xpath.h compiles as C with nothing included before it.
 */
#include <ostrel/xpath.h>
int ostrel_header_xpath_c;
