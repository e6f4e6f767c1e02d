// Debug-build checks of the invariants the code relies on: attribute array
// stride, window and cursor indexes, stack depths against capacities.
//
// OSTREL_ASSERT(cond) checks cond in debug builds (NDEBUG not defined: the
// sanitizer build and the test suite run with them) and aborts with the
// file, line and condition when it fails.  In release builds it compiles
// to nothing: the condition is not evaluated (it stays an unevaluated
// operand, so variables used only there raise no warning).  A condition
// must be free of side effects, and an assertion never replaces the
// checks that handle a caller's bad input: it states what the library's
// own code guarantees.
#pragma once

#include <cassert>

#ifdef NDEBUG
#define OSTREL_ASSERT(cond) ((void)sizeof(!(cond)))
#else
#define OSTREL_ASSERT(cond) assert(cond)
#endif
