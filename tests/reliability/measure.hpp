// Measuring hooks for the reliability tests: peak live bytes through the
// allocation hooks, and a collector of the structured errors a run raises.
#pragma once

#include <ostrel/error.h>

#include <cstddef>
#include <map>
#include <string>

namespace ostrel::test {

// Installs hooks through xmlMemSetup that count live bytes and remember the
// peak; restores the previous hooks when it goes.  Safe from any thread.
class PeakMemory {
public:
    PeakMemory();
    ~PeakMemory();
    PeakMemory(const PeakMemory &) = delete;
    PeakMemory &operator=(const PeakMemory &) = delete;

    void resetPeak();          // the peak becomes the current live count
    size_t peak() const;       // highest live byte count since the last reset
    long long live() const;    // bytes allocated through the hooks and not freed
};

// Collects the structured errors raised on this thread while it lives:
// the first error, and a count per (domain, code).
class ErrorLog {
public:
    ErrorLog();
    ~ErrorLog();
    ErrorLog(const ErrorLog &) = delete;
    ErrorLog &operator=(const ErrorLog &) = delete;

    bool has(int domain, int code) const { return counts.count({domain, code}) != 0; }
    bool hasCode(int code) const;
    void clear() { counts.clear(); first.clear(); total = 0; }
    std::string summary() const;  // "domain/code xN ..." for a failure message

    std::map<std::pair<int, int>, long> counts;
    std::string first;  // "domain/code: message" of the first error
    long total = 0;

private:
    static void sink(void *self, xmlErrorPtr e);
};

}  // namespace ostrel::test
