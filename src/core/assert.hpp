// Debug-build checks of the invariants the code relies on: attribute array
// stride, window and cursor indexes, stack depths against capacities.
//
// OSTREL_ASSERT(cond) checks cond in debug builds (NDEBUG not defined: the
// sanitizer build and the test suite run with them), and in any build
// that defines OSTREL_CHECK_INVARIANTS (the fuzzing build does), and
// aborts with the file, line and condition when it fails.  In release
// builds it compiles to nothing: the condition is not evaluated (it stays
// an unevaluated operand, so variables used only there raise no warning).
// A condition must be free of side effects, and an assertion never
// replaces the checks that handle a caller's bad input: it states what the
// library's own code guarantees.
#pragma once

#if !defined(NDEBUG)
#include <cassert>
#define OSTREL_ASSERT(cond) assert(cond)
#elif defined(OSTREL_CHECK_INVARIANTS)
#include <cstdio>
#include <cstdlib>
#define OSTREL_ASSERT(cond)                                                                    \
    ((cond) ? (void)0                                                                          \
            : (std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond), \
               std::abort()))
#else
#define OSTREL_ASSERT(cond) ((void)sizeof(!(cond)))
#endif
