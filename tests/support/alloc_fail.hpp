// Allocation-failure injection for tests.
//
// AllocFailHooks installs allocation hooks through xmlMemSetup that fail the
// N-th allocation (malloc, atomic malloc, realloc or strdup) and count the
// blocks still live.  allocFailSweep runs a body for N = 1, 2, ... until a
// run completes without reaching the failure point, and checks that every
// run released everything it took.
#pragma once

#include <cstddef>
#include <functional>

namespace ostrel::test {

class AllocFailHooks {
public:
    AllocFailHooks();   // installs the counting hooks (never failing)
    ~AllocFailHooks();  // restores the previous hooks

    void failAt(size_t n);       // 0: never fail; else fail the n-th allocation from now
    bool hitFailure() const;     // whether the injected failure happened
    long live() const;           // blocks allocated and not yet freed since install
    size_t allocations() const;  // allocations since the last failAt
};

struct SweepResult {
    size_t runs = 0;        // runs with an injected failure
    size_t leakyRuns = 0;   // runs that left blocks live
    size_t firstLeak = 0;   // the failure index of the first leaky run
    int lastErrorCode = 0;  // code of the thread's last error after the first failing run
};

// Runs body(n) with the n-th allocation failing, n = 1, 2, ..., until a run
// allocates fewer than n blocks (so it ran to completion), at most maxRuns
// times.  Each run must free everything it allocated.  The thread's last
// error is reset after every run (its strings are not the body's).
SweepResult allocFailSweep(const std::function<void(size_t n)> &body, size_t maxRuns = 20000);

}  // namespace ostrel::test
