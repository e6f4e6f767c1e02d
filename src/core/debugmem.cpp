// The debugging allocator.
//
// Every block carries a header (tag, kind of request, serial number,
// requested size, source location) in front of the client area; the
// allocator keeps process-wide counts of live bytes and blocks and the
// peak, and announces a block number (XML_MEM_BREAKPOINT) or a client
// address (XML_MEM_TRACE) through xmlMallocBreakpoint, so that one
// debugger breakpoint catches the moment.  Callers install it with
// xmlMemSetup(xmlMemFree, xmlMemMalloc, xmlMemRealloc, xmlMemoryStrdup).
//
// A release or resize of a pointer must be checked before its header is
// read: a second release points into memory the platform already took
// back, and a pointer from elsewhere has no header at all.  So the
// allocator keeps the set of its live client addresses and consults it
// first; only a member's header is ever read, and the tag then catches a
// header that was overwritten by the client.
#include <ostrel/runtime.h>

#include "core/debugmem.hpp"
#include "core/error.hpp"
#include "core/init_seams.hpp"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ostrel {
namespace {

constexpr uint32_t kLiveTag = 0x5AA5;
constexpr uint32_t kDeadTag = ~kLiveTag;

enum BlockKind : uint32_t { kPlain = 1, kResize = 2, kStrdup = 3, kAtomic = 4 };

struct BlockHeader {
    uint32_t tag;
    uint32_t type;
    uint32_t number;
    size_t size;
    const char *file;
    int line;
};

// The header rounded up to the strictest alignment, so the client area
// keeps the alignment the platform gave the block.
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kHeader = (sizeof(BlockHeader) + kAlign - 1) / kAlign * kAlign;
constexpr size_t kMaxRequest = SIZE_MAX - kHeader;
static_assert(kHeader % kAlign == 0 && kHeader >= sizeof(BlockHeader));

BlockHeader *headerOf(void *client) {
    return reinterpret_cast<BlockHeader *>(static_cast<char *>(client) - kHeader);
}
void *clientOf(BlockHeader *h) { return reinterpret_cast<char *>(h) + kHeader; }
// The header address of any pointer, for messages; nothing is read.
void *headerAddress(const void *client) {
    return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(client) - kHeader);
}

// The set of live client addresses: open addressing with linear probing
// and backward-shift deletion (no tombstones), at most half full.  Its
// table comes from the platform allocator, never from the hooks, which
// may be this allocator.
class LiveSet {
public:
    // Makes room for one more insert; false when the table cannot grow.
    bool reserveOne() {
        if ((count_ + 1) * 2 <= cap_) return true;
        size_t ncap = cap_ ? cap_ * 2 : 256;
        auto *nslots = static_cast<uintptr_t *>(std::calloc(ncap, sizeof(uintptr_t)));
        if (!nslots) return false;
        uintptr_t *old = slots_;
        size_t ocap = cap_;
        slots_ = nslots;
        cap_ = ncap;
        for (size_t i = 0; i < ocap; ++i)
            if (old[i]) place(old[i]);
        std::free(old);
        return true;
    }
    // Needs the room reserveOne made (or left by a remove).
    void insert(const void *p) {
        place(reinterpret_cast<uintptr_t>(p));
        ++count_;
    }
    bool remove(const void *p) {
        size_t i;
        if (!find(reinterpret_cast<uintptr_t>(p), &i)) return false;
        size_t mask = cap_ - 1;
        slots_[i] = 0;
        for (size_t j = (i + 1) & mask; slots_[j]; j = (j + 1) & mask) {
            // An entry may fill the hole when the hole lies between its
            // home slot and where it sits now.
            size_t h = home(slots_[j]);
            if (((j - h) & mask) >= ((j - i) & mask)) {
                slots_[i] = slots_[j];
                slots_[j] = 0;
                i = j;
            }
        }
        --count_;
        return true;
    }
    bool contains(const void *p) const {
        size_t i;
        return find(reinterpret_cast<uintptr_t>(p), &i);
    }
    void releaseIfEmpty() {
        if (count_) return;
        std::free(slots_);
        slots_ = nullptr;
        cap_ = 0;
    }

private:
    size_t home(uintptr_t k) const {
        uint64_t x = (static_cast<uint64_t>(k) >> 4) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(x ^ (x >> 29)) & (cap_ - 1);
    }
    void place(uintptr_t k) {
        size_t i = home(k);
        while (slots_[i]) i = (i + 1) & (cap_ - 1);
        slots_[i] = k;
    }
    bool find(uintptr_t k, size_t *at) const {
        if (!cap_) return false;
        for (size_t i = home(k);; i = (i + 1) & (cap_ - 1)) {
            if (slots_[i] == k) {
                *at = i;
                return true;
            }
            if (!slots_[i]) return false;
        }
    }

    uintptr_t *slots_ = nullptr;
    size_t cap_ = 0;
    size_t count_ = 0;
};

// The allocator lock is static so that it exists before xmlInitMemory and
// survives xmlCleanupMemory: the allocator may stay installed (and be
// called from other threads) across both.
pthread_mutex_t memLock = PTHREAD_MUTEX_INITIALIZER;

struct Locked {
    Locked() { pthread_mutex_lock(&memLock); }
    ~Locked() { pthread_mutex_unlock(&memLock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

// Guarded by memLock.
size_t bytesInUse = 0;
size_t blocksInUse = 0;
size_t peakBytes = 0;
uint32_t blockCounter = 0;
LiveSet liveBlocks;

// Set by xmlInitMemory, read without the lock.
std::atomic<bool> initialised{false};
std::atomic<unsigned> breakpointNumber{0};
std::atomic<uintptr_t> tracedAddress{0};

std::atomic<void *(*)(size_t)> platformMalloc{nullptr};
std::atomic<void *(*)(void *, size_t)> platformRealloc{nullptr};
std::atomic<void (*)(void *)> platformFree{nullptr};

void *rawMalloc(size_t n) {
    auto fn = platformMalloc.load(std::memory_order_relaxed);
    return fn ? fn(n) : std::malloc(n);
}
void *rawRealloc(void *p, size_t n) {
    auto fn = platformRealloc.load(std::memory_order_relaxed);
    return fn ? fn(p, n) : std::realloc(p, n);
}
void rawFree(void *p) {
    auto fn = platformFree.load(std::memory_order_relaxed);
    if (fn)
        fn(p);
    else
        std::free(p);
}

// Both under memLock.
void countIn(size_t size) {
    bytesInUse += size;
    ++blocksInUse;
    if (bytesInUse > peakBytes) peakBytes = bytesInUse;
}
void countOut(size_t size) {
    bytesInUse -= size;
    --blocksInUse;
}

bool isTraced(const void *p) {
    uintptr_t t = tracedAddress.load(std::memory_order_relaxed);
    return t != 0 && t == reinterpret_cast<uintptr_t>(p);
}
bool isBreakpoint(uint32_t number) {
    return number == breakpointNumber.load(std::memory_order_relaxed);
}

void ensureInitialised() {
    if (!initialised.load(std::memory_order_acquire)) xmlInitMemory();
}

unsigned long ul(size_t n) { return static_cast<unsigned long>(n); }

// Steps shared by the three allocating operations: refuse an oversized
// request, take the block, stamp it, count it and announce its number.
// `who` names the operation in messages; `quiet` drops the out-of-space
// message (the string duplicate has none).
void *newBlock(size_t size, const char *file, int line, uint32_t type, const char *who,
               bool quiet) {
    ensureInitialised();
    if (size > kMaxRequest) {
        genericPrintf("%s : Unsigned overflow\n", who);
        return nullptr;
    }
    auto *h = static_cast<BlockHeader *>(rawMalloc(size + kHeader));
    bool counted = false;
    uint32_t number = 0;
    if (h) {
        h->tag = kLiveTag;
        h->type = type;
        h->size = size;
        h->file = file;
        h->line = line;
        Locked lock;
        if (liveBlocks.reserveOne()) {
            number = ++blockCounter;
            h->number = number;
            liveBlocks.insert(clientOf(h));
            countIn(size);
            counted = true;
        }
    }
    if (!counted) {
        if (h) rawFree(h);
        if (!quiet) genericPrintf("%s : Out of free space\n", who);
        return nullptr;
    }
    if (isBreakpoint(number)) xmlMallocBreakpoint();
    return clientOf(h);
}

void *mallocKind(size_t size, const char *file, int line, uint32_t type, const char *who) {
    void *p = newBlock(size, file, line, type, who, false);
    if (p && isTraced(p)) {
        genericPrintf("%p : Malloc(%lu) Ok\n", p, ul(size));
        xmlMallocBreakpoint();
    }
    return p;
}

// The report of a release or resize of a pointer that is not a live block
// of this allocator.
void tagError(const void *client) {
    genericPrintf("Memory tag error occurs :%p \n\t bye\n", headerAddress(client));
}

unsigned readBreakpoint() {
    const char *s = std::getenv("XML_MEM_BREAKPOINT");
    if (!s) return 0;
    char *end;
    errno = 0;
    unsigned long v = std::strtoul(s, &end, 10);
    if (end == s || errno == ERANGE || v > UINT_MAX) return 0;
    return static_cast<unsigned>(v);
}

uintptr_t readTrace() {
    const char *s = std::getenv("XML_MEM_TRACE");
    if (!s) return 0;
    char *end;
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 16);
    if (end == s || errno == ERANGE || v > UINTPTR_MAX) return 0;
    return static_cast<uintptr_t>(v);
}

int clampInt(size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

void writeNoList(FILE *fp) {
    static const char line[] = "Memory list not compiled (MEM_LIST not defined !)\n";
    if (fp) {
        std::fputs(line, fp);
        return;
    }
    FILE *out = std::fopen(".memorylist", "w");
    if (!out) return;
    std::fputs(line, out);
    std::fclose(out);
}

}  // namespace

namespace detail {
void setDebugPlatform(const DebugPlatform *p) {
    platformMalloc.store(p ? p->malloc : nullptr);
    platformRealloc.store(p ? p->realloc : nullptr);
    platformFree.store(p ? p->free : nullptr);
}
size_t debugHeaderSize() { return kHeader; }
}  // namespace detail

// Library start and stop set up and tear down the allocator's state.
namespace seam {
void initMemory() { xmlInitMemory(); }
void cleanupMemory() { xmlCleanupMemory(); }
}  // namespace seam

}  // namespace ostrel

using namespace ostrel;

extern "C" {

int xmlInitMemory(void) {
    if (initialised.exchange(true, std::memory_order_acq_rel)) return -1;
    breakpointNumber.store(readBreakpoint(), std::memory_order_relaxed);
    tracedAddress.store(readTrace(), std::memory_order_relaxed);
    return 0;
}

void xmlCleanupMemory(void) {
    if (!initialised.exchange(false, std::memory_order_acq_rel)) return;
    Locked lock;
    liveBlocks.releaseIfEmpty();
}

void xmlMallocBreakpoint(void) {
    genericPrintf("xmlMallocBreakpoint reached on block %u\n",
                  breakpointNumber.load(std::memory_order_relaxed));
}

void *xmlMallocLoc(size_t size, const char *file, int line) {
    return mallocKind(size, file, line, kPlain, "xmlMallocLoc");
}

void *xmlMallocAtomicLoc(size_t size, const char *file, int line) {
    return mallocKind(size, file, line, kAtomic, "xmlMallocAtomicLoc");
}

char *xmlMemStrdupLoc(const char *str, const char *file, int line) {
    if (!str) return nullptr;
    size_t len = std::strlen(str);
    if (len >= kMaxRequest) {
        ensureInitialised();
        genericPrintf("xmlMemStrdupLoc : Unsigned overflow\n");
        return nullptr;
    }
    auto *s = static_cast<char *>(newBlock(len + 1, file, line, kStrdup, "xmlMemStrdupLoc", true));
    if (!s) return nullptr;
    std::memcpy(s, str, len + 1);
    if (isTraced(s)) {
        genericPrintf("%p : Strdup() Ok\n", static_cast<void *>(s));
        xmlMallocBreakpoint();
    }
    return s;
}

void *xmlReallocLoc(void *ptr, size_t size, const char *file, int line) {
    if (!ptr) return xmlMallocLoc(size, file, line);
    ensureInitialised();
    BlockHeader *h = headerOf(ptr);
    bool member, live = false, fits = size <= kMaxRequest;
    uint32_t number = 0;
    size_t oldSize = 0;
    {
        Locked lock;
        member = liveBlocks.contains(ptr);
        if (member) {
            number = h->number;
            live = h->tag == kLiveTag;
            if (live && fits) {
                oldSize = h->size;
                liveBlocks.remove(ptr);
                countOut(oldSize);
                h->tag = kDeadTag;
            }
        }
    }
    if (member && isBreakpoint(number)) xmlMallocBreakpoint();
    if (!live) {
        tagError(ptr);
        return nullptr;
    }
    if (!fits) {
        genericPrintf("xmlReallocLoc : Unsigned overflow\n");
        return nullptr;
    }
    auto *nh = static_cast<BlockHeader *>(rawRealloc(h, size + kHeader));
    if (!nh) {
        // The caller keeps its block: live again, counted again.  The
        // remove above left room for this insert.
        h->tag = kLiveTag;
        Locked lock;
        liveBlocks.insert(ptr);
        countIn(oldSize);
        return nullptr;
    }
    if (isTraced(ptr)) {
        genericPrintf("%p : Realloced(%lu -> %lu) Ok\n", ptr, ul(oldSize), ul(size));
        xmlMallocBreakpoint();
    }
    nh->tag = kLiveTag;
    nh->type = kResize;
    nh->size = size;
    nh->file = file;
    nh->line = line;
    void *client = clientOf(nh);
    Locked lock;
    liveBlocks.insert(client);
    countIn(size);
    return client;
}

void xmlMemFree(void *ptr) {
    if (!ptr) return;
    if (reinterpret_cast<uintptr_t>(ptr) == UINTPTR_MAX) {
        genericPrintf("trying to free pointer from freed area\n");
    } else {
        if (isTraced(ptr)) {
            genericPrintf("%p : Freed()\n", ptr);
            xmlMallocBreakpoint();
        }
        BlockHeader *h = headerOf(ptr);
        bool released = false;
        uint32_t number = 0;
        size_t size = 0;
        {
            Locked lock;
            if (liveBlocks.contains(ptr) && h->tag == kLiveTag) {
                number = h->number;
                size = h->size;
                h->tag = kDeadTag;
                liveBlocks.remove(ptr);
                countOut(size);
                released = true;
            }
        }
        if (released) {
            if (isBreakpoint(number)) xmlMallocBreakpoint();
            // Stale readers of the client area now see all-ones pointers.
            std::memset(ptr, 0xFF, size);
            rawFree(h);
            return;
        }
        tagError(ptr);
    }
    genericPrintf("xmlMemFree(%p) error\n", ptr);
    xmlMallocBreakpoint();
}

void *xmlMemMalloc(size_t size) { return xmlMallocLoc(size, "none", 0); }

void *xmlMemRealloc(void *ptr, size_t size) { return xmlReallocLoc(ptr, size, "none", 0); }

char *xmlMemoryStrdup(const char *str) { return xmlMemStrdupLoc(str, "none", 0); }

int xmlMemUsed(void) {
    Locked lock;
    return clampInt(bytesInUse);
}

int xmlMemBlocks(void) {
    Locked lock;
    return clampInt(blocksInUse);
}

void xmlMemShow(FILE *fp, int nr) {
    (void)nr;
    if (!fp) return;
    size_t used, peak;
    {
        Locked lock;
        used = bytesInUse;
        peak = peakBytes;
    }
    std::fprintf(fp, "      MEMORY ALLOCATED : %lu, MAX was %lu\n", ul(used), ul(peak));
}

void xmlMemDisplay(FILE *fp) { writeNoList(fp); }

void xmlMemDisplayLast(FILE *fp, long nbBytes) {
    if (nbBytes <= 0) return;
    writeNoList(fp);
}

void xmlMemoryDump(void) {}

}  // extern "C"
