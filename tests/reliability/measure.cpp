/*
 * Counts the bytes the library allocates by swapping in its own memory hooks, and tallies the
 * structured errors the library raises. Each block is prefixed with its size, so it must be freed
 * by the hooks that allocated it. The counters and saved hooks are globals, so PeakMemory objects
 * must not overlap.
 */
#include "measure.hpp"

#include <ostrel/runtime.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace ostrel::test {
namespace {

// Every block carries its size in a header, so that frees can be counted.
constexpr size_t kHeader = 16;

std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

xmlFreeFunc oldFree;
xmlMallocFunc oldMalloc, oldAtomic;
xmlReallocFunc oldRealloc;
xmlStrdupFunc oldStrdup;

// The peak is raised by compare-exchange: a failed exchange reloads p, so the loop also ends once
// another thread has stored a higher peak.
void account(long long delta) {
    long long now = gLive.fetch_add(delta) + delta;
    long long p = gPeak.load();
    while (now > p && !gPeak.compare_exchange_weak(p, now)) {
    }
}

// A request for 100 bytes takes 116 from malloc but counts as 100; the caller's pointer starts
// after the header.
void *peakMalloc(size_t size) {
    auto *p = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!p) return nullptr;
    std::memcpy(p, &size, sizeof size);
    account(static_cast<long long>(size));
    return p + kHeader;
}

void peakFree(void *mem) {
    if (!mem) return;
    auto *p = static_cast<unsigned char *>(mem) - kHeader;
    size_t size;
    std::memcpy(&size, p, sizeof size);
    account(-static_cast<long long>(size));
    std::free(p);
}

// The old size is read first because realloc may move the block. On failure the old block and its
// count stay as they were; growing 100 to 250 adds 150.
void *peakRealloc(void *mem, size_t size) {
    if (!mem) return peakMalloc(size);
    auto *p = static_cast<unsigned char *>(mem) - kHeader;
    size_t old;
    std::memcpy(&old, p, sizeof old);
    auto *q = static_cast<unsigned char *>(std::realloc(p, size + kHeader));
    if (!q) return nullptr;
    std::memcpy(q, &size, sizeof size);
    account(static_cast<long long>(size) - static_cast<long long>(old));
    return q + kHeader;
}

char *peakStrdup(const char *s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    auto *p = static_cast<char *>(peakMalloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

}  // namespace

PeakMemory::PeakMemory() {
    // The last error's strings came from the previous hooks.
    xmlResetLastError();
    xmlGcMemGet(&oldFree, &oldMalloc, &oldAtomic, &oldRealloc, &oldStrdup);
    gLive = 0;
    gPeak = 0;
    xmlMemSetup(peakFree, peakMalloc, peakRealloc, peakStrdup);
}

PeakMemory::~PeakMemory() {
    // Must precede the restore: strings held by the last error carry our header, which the old
    // free function knows nothing about.
    xmlResetLastError();
    xmlGcMemSetup(oldFree, oldMalloc, oldAtomic, oldRealloc, oldStrdup);
}

void PeakMemory::resetPeak() { gPeak = gLive.load(); }
size_t PeakMemory::peak() const { return static_cast<size_t>(gPeak.load()); }
long long PeakMemory::live() const { return gLive.load(); }

ErrorLog::ErrorLog() { xmlSetStructuredErrorFunc(this, sink); }
ErrorLog::~ErrorLog() { xmlSetStructuredErrorFunc(nullptr, nullptr); }

void ErrorLog::sink(void *self, xmlErrorPtr e) {
    auto *log = static_cast<ErrorLog *>(self);
    // Only the first error since construction or clear() finds total at 0.
    if (log->total++ == 0)
        log->first = std::to_string(e->domain) + "/" + std::to_string(e->code) + ": " +
                     (e->message ? e->message : "");
    ++log->counts[{e->domain, e->code}];
}

bool ErrorLog::hasCode(int code) const {
    for (const auto &[key, n] : counts)
        if (key.second == code) return true;
    return false;
}

// Two errors of domain 1, code 5 end the text with "all: 1/5x2".
std::string ErrorLog::summary() const {
    std::string s = "first " + first + " all:";
    for (const auto &[key, n] : counts)
        s += " " + std::to_string(key.first) + "/" + std::to_string(key.second) + "x" +
             std::to_string(n);
    return s;
}

}  // namespace ostrel::test
