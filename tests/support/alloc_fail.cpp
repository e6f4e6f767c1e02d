/*
 * Replaces the library's allocator with wrappers that count attempts and live blocks and can make
 * one chosen attempt fail. The hooks carry no context argument, so their state is global and two
 * AllocFailHooks must not overlap. The sweep arms attempt n, runs the body, disarms, and compares
 * the live count with the one taken before.
 */
#include "alloc_fail.hpp"

#include <ostrel/error.h>
#include <ostrel/runtime.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace ostrel::test {
namespace {

std::atomic<size_t> gCount{0};
std::atomic<size_t> gFailAt{0};
std::atomic<bool> gHit{false};
std::atomic<long> gLive{0};

xmlFreeFunc oldFree;
xmlMallocFunc oldMalloc, oldAtomic;
xmlReallocFunc oldRealloc;
xmlStrdupFunc oldStrdup;

// Counts failed attempts too. With gFailAt at 3 the third attempt fails and the fourth succeeds
// again; 0 disarms.
bool shouldFail() {
    size_t n = ++gCount;
    size_t f = gFailAt.load();
    if (f != 0 && n == f) {
        gHit = true;
        return true;
    }
    return false;
}

void *failMalloc(size_t size) {
    if (shouldFail()) return nullptr;
    void *p = std::malloc(size);
    if (p) ++gLive;
    return p;
}

void *failRealloc(void *mem, size_t size) {
    if (shouldFail()) return nullptr;
    void *p = std::realloc(mem, size);
    // Resizing an existing block leaves the live count alone; a null mem makes a new one.
    if (p && !mem) ++gLive;
    return p;
}

void failFree(void *mem) {
    if (mem) {
        --gLive;
        std::free(mem);
    }
}

char *failStrdup(const char *s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    auto *p = static_cast<char *>(failMalloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

}  // namespace

AllocFailHooks::AllocFailHooks() {
    // Strings of an earlier report came from the previous hooks; releasing
    // them under the counting hooks would unbalance the count.
    xmlResetLastError();
    xmlGcMemGet(&oldFree, &oldMalloc, &oldAtomic, &oldRealloc, &oldStrdup);
    gCount = 0;
    gFailAt = 0;
    gHit = false;
    gLive = 0;
    xmlGcMemSetup(failFree, failMalloc, failMalloc, failRealloc, failStrdup);
}

AllocFailHooks::~AllocFailHooks() {
    xmlGcMemSetup(oldFree, oldMalloc, oldAtomic, oldRealloc, oldStrdup);
}

void AllocFailHooks::failAt(size_t n) {
    gCount = 0;
    gHit = false;
    gFailAt = n;
}

bool AllocFailHooks::hitFailure() const { return gHit; }
long AllocFailHooks::live() const { return gLive; }
size_t AllocFailHooks::allocations() const { return gCount; }

SweepResult allocFailSweep(const std::function<void(size_t)> &body, size_t maxRuns) {
    SweepResult r;
    AllocFailHooks hooks;
    for (size_t n = 1; n <= maxRuns; ++n) {
        // Taken afresh for each run, so a block leaked earlier is not counted again.
        long before = hooks.live();
        hooks.failAt(n);
        body(n);
        bool hit = hooks.hitFailure();
        hooks.failAt(0);
        // The thread's last-error record keeps copies of the report's
        // strings until the next raise; they are not the body's leak.
        if (hit && r.lastErrorCode == 0) {
            const xmlError *e = xmlGetLastError();
            r.lastErrorCode = e ? e->code : 0;
        }
        xmlResetLastError();
        if (hooks.live() != before) {
            if (!r.leakyRuns) r.firstLeak = n;
            ++r.leakyRuns;
        }
        // The body finished with fewer than n attempts, so a larger n would not be reached either.
        if (!hit) break;
        ++r.runs;
    }
    return r;
}

}  // namespace ostrel::test
