// The string-interning dictionary.
//
// Layout, chosen for the lookup that the parser makes for every name:
//  - the index is an open-addressing table (linear probing, power-of-two
//    size, at most 3/8 full) of 32-byte slots holding the string's head
//    (its first 16 bytes, zero-padded), its length, hash and address.  For
//    names of up to 16 bytes (nearly all of them) the head and the length
//    decide a match, so a hit reads one slot and never the stored text;
//    longer names also compare the hash and then the bytes past the head;
//  - the caller's name is read as one masked 16-byte load (dict.hpp), so
//    neither the hash nor the comparison branches on the length, and a
//    zero-terminated name needs no strlen call;
//  - the text lives in pools that grow geometrically (x4) and never move,
//    so interned pointers stay valid and ownership is a range test;
//  - the hash is defined over the bytes alone, so the qualified lookup
//    builds the head of prefix ':' name from the heads of its parts
//    (shifts, no copy) and lands on the same slot as the joined text: one
//    string, one pointer, whichever way it was asked.
#include "text/dict.hpp"

#include <ostrel/runtime.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "core/init_seams.hpp"
#include "core/util.hpp"

namespace ostrel::detail {

// A block of string storage; the bytes follow the header.
struct DictPool {
    DictPool *next;
    xmlChar *free;  // first byte not yet written
    xmlChar *end;   // one past the last byte
    size_t capacity;
    size_t stringCount;
    xmlChar *data() { return reinterpret_cast<xmlChar *>(this + 1); }
};
static_assert(sizeof(DictPool) % alignof(DictPool) == 0);

}  // namespace ostrel::detail

namespace ostrel {
namespace {

using detail::DictPool;
using detail::DictSlot;
using detail::Head;

constexpr size_t kMaxLength = 0x3FFFFFFF;
constexpr uint32_t kInitialSlots = 128;
constexpr uint32_t kMaxSlots = 1u << 30;
constexpr size_t kFirstPool = 1000;

// Process-wide state: the mutex guarding reference counts and the random
// generator.  A static mutex cannot fail to exist, so there is no window in
// which a dictionary is used without its lock.
pthread_mutex_t gMutex = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> gInitialized{false};
unsigned int gRandomSeed = 0;

struct Locked {
    Locked() { pthread_mutex_lock(&gMutex); }
    ~Locked() { pthread_mutex_unlock(&gMutex); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

DictSlot *newSlots(uint32_t n) {
    size_t bytes = size_t(n) * sizeof(DictSlot);
    auto *s = static_cast<DictSlot *>(xmlMalloc(bytes));
    if (s) std::memset(static_cast<void *>(s), 0, bytes);
    return s;
}

// Finds the string that `eq` accepts among the slots of this head, length
// and hash; on a miss returns nullptr and the empty slot where it would go.
template <typename Eq>
inline const xmlChar *probe(const xmlDict *d, Head h, uint32_t size, uint32_t hash, Eq eq,
                            uint32_t *at) {
    const DictSlot *slots = d->slots;
    uint32_t mask = d->mask;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const DictSlot &e = slots[i];
        if (detail::slotHolds(e, h, size) && (size <= 17 || (e.hash == hash && eq(e.name))))
            return e.name;
        if (!e.size) {
            if (at) *at = i;
            return nullptr;
        }
    }
}

// Doubles the index.  On failure the old index is left as it was.
bool grow(xmlDict *d) {
    uint32_t oldSize = d->mask + 1;
    if (oldSize >= kMaxSlots) return false;
    uint32_t size = oldSize * 2;
    DictSlot *slots = newSlots(size);
    if (!slots) return false;
    uint32_t mask = size - 1;
    rehashInto(slots, mask, d->slots, oldSize,
               [](const DictSlot &e) { return e.name != nullptr; });
    xmlFree(d->slots);
    d->slots = slots;
    d->mask = mask;
    return true;
}

// Reserves n + 1 bytes of pool storage and returns where to write them.
xmlChar *reserve(xmlDict *d, size_t n) {
    DictPool *pool = nullptr;
    size_t largest = 0;
    for (DictPool *p = d->pools; p; p = p->next) {
        if (static_cast<size_t>(p->end - p->free) > n) {
            pool = p;
            break;
        }
        if (p->capacity > largest) largest = p->capacity;
    }
    if (!pool) {
        if (d->pools && d->limit && d->poolBytes > d->limit) return nullptr;
        // The newest pool is the largest (each is at least 4x the previous),
        // so the walk above saw it whenever pools exist.
        if (largest > (SIZE_MAX - sizeof(DictPool)) / 4) return nullptr;
        size_t cap = d->pools ? largest * 4 : kFirstPool;
        if (cap < 4 * n) cap = 4 * n;
        auto *p = static_cast<DictPool *>(xmlMalloc(sizeof(DictPool) + cap));
        if (!p) return nullptr;
        p->next = d->pools;
        p->free = p->data();
        p->end = p->data() + cap;
        p->capacity = cap;
        p->stringCount = 0;
        d->pools = p;
        d->poolBytes += cap;
        pool = p;
    }
    xmlChar *dst = pool->free;
    pool->free += n + 1;
    pool->stringCount++;
    dst[n] = 0;
    return dst;
}

// Makes room in the index for one more string.  At most 3/8 full while
// the index is small enough to sit in the caches (up to 8192 slots, 256 KB,
// the names of nearly any document): at that load most hits are found in
// their home slot, the one the inlined hit path reads.  Larger indexes are
// filled to 1/2, since there each probe is a cache miss anyway and the
// index's size counts for more than its probe lengths.
inline bool roomForOne(xmlDict *d) {
    uint64_t slots = uint64_t(d->mask) + 1;
    uint64_t wanted = (uint64_t(d->count) + 1) * (slots <= 8192 ? 8 : 6);
    if (wanted <= slots * 3) return true;
    return grow(d);
}

// Interns a string of n bytes, head h and hash that a probe missed (`at`
// is the empty slot it ended on); write fills the n bytes.  The index
// grows first and the text is stored next, so a failure at either step
// leaves the dictionary exactly as it was.
template <typename Write>
const xmlChar *store(xmlDict *d, Head h, uint32_t hash, size_t n, uint32_t at, Write write) {
    uint32_t oldMask = d->mask;
    if (!roomForOne(d)) return nullptr;
    if (d->mask != oldMask) {
        at = hash & d->mask;
        while (d->slots[at].size) at = (at + 1) & d->mask;
    }
    xmlChar *dst = reserve(d, n);
    if (!dst) return nullptr;
    write(dst);
    d->slots[at] = DictSlot{h, dst, uint32_t(n + 1), hash};
    d->count++;
    return dst;
}

// Probes d and then its sub-dictionary for the n bytes at name; with
// insert, a miss stores them.
[[gnu::noinline]] const xmlChar *findOrStore(xmlDict *d, const xmlChar *name, size_t n,
                                             bool insert) {
    if (n > d->maxLength) return nullptr;
    Head h = detail::headOf(name, n);
    auto hash = static_cast<uint32_t>(hashWithHead(name, n, h, d->hseed));
    auto eq = [name, n](const xmlChar *s) {
        return bytesEqual(s + 16, name + 16, n - 16);
    };
    uint32_t size = uint32_t(n + 1), at = 0;
    if (const xmlChar *s = probe(d, h, size, hash, eq, &at)) return s;
    if (xmlDict *sub = d->subDict) {
        uint32_t hs = sub->hseed == d->hseed
                          ? hash
                          : uint32_t(hashWithHead(name, n, h, sub->hseed));
        if (const xmlChar *s = probe(sub, h, size, hs, eq, nullptr)) return s;
    }
    if (!insert) return nullptr;
    return store(d, h, hash, n, at, [=](xmlChar *dst) {
        if (n) std::memcpy(dst, name, n);
    });
}

[[gnu::noinline]] const xmlChar *findOrStoreZ(xmlDict *d, const xmlChar *name, bool insert) {
    return findOrStore(d, name, std::strlen(reinterpret_cast<const char *>(name)), insert);
}

// Lookup of plain bytes; insert says whether a miss interns the string.
// A hit on a short name is answered here without a call.
inline const xmlChar *lookup(xmlDict *d, const xmlChar *name, int len, bool insert) {
    if (!d || !name) return nullptr;
    size_t n;
    Head h;
    if (len < 0) {
        if (detail::shortHeadZ(name, &n, &h) && n <= d->maxLength) [[likely]] {
            if (const xmlChar *s = shortHit(d, h, n)) [[likely]]
                return s;
        }
        return findOrStoreZ(d, name, insert);
    }
    n = size_t(len);
    if (detail::shortHead(name, n, &h) && n <= d->maxLength) [[likely]] {
        if (const xmlChar *s = shortHit(d, h, n)) [[likely]]
            return s;
    }
    return findOrStore(d, name, n, insert);
}

// The general qualified lookup: prefix ':' name is hashed and compared
// in pieces, and built only when it is stored.
[[gnu::noinline]] const xmlChar *qFindOrStore(xmlDict *dict, const xmlChar *prefix,
                                              const xmlChar *name) {
    size_t pl = std::strlen(reinterpret_cast<const char *>(prefix));
    size_t nl = std::strlen(reinterpret_cast<const char *>(name));
    // The joined text obeys the same length rules as any other string.
    if (pl > kMaxLength || nl > kMaxLength) return nullptr;
    size_t n = pl + 1 + nl;
    if (n > dict->maxLength) return nullptr;
    Head ph = detail::headOf(prefix, pl), nh = detail::headOf(name, nl);
    Head h = detail::joinHeads(ph, pl, nh);
    auto hash = static_cast<uint32_t>(hashQNameHeads(prefix, pl, ph, name, nl, nh, dict->hseed));
    // Only texts longer than their head reach eq.
    auto eq = [=](const xmlChar *s) {
        return s[pl] == ':' && bytesEqual(s, prefix, pl) && bytesEqual(s + pl + 1, name, nl);
    };
    uint32_t size = uint32_t(n + 1), at = 0;
    if (const xmlChar *s = probe(dict, h, size, hash, eq, &at)) return s;
    if (xmlDict *sub = dict->subDict) {
        uint32_t hs = sub->hseed == dict->hseed
                          ? hash
                          : uint32_t(hashQNameHeads(prefix, pl, ph, name, nl, nh, sub->hseed));
        if (const xmlChar *s = probe(sub, h, size, hs, eq, nullptr)) return s;
    }
    return store(dict, h, hash, n, at, [=](xmlChar *dst) {
        std::memcpy(dst, prefix, pl);
        dst[pl] = ':';
        std::memcpy(dst + pl + 1, name, nl);
    });
}

void freeDict(xmlDict *d) {
    for (DictPool *p = d->pools; p;) {
        DictPool *next = p->next;
        xmlFree(p);
        p = next;
    }
    xmlFree(d->slots);
    xmlFree(d);
}

}  // namespace

const xmlChar *dictLookupMissed(xmlDict *d, const xmlChar *name, size_t n) {
    return findOrStore(d, name, n, true);
}

size_t dictSlotCount(const xmlDict *dict) { return dict ? size_t(dict->mask) + 1 : 0; }
int dictSeed(const xmlDict *dict) { return dict ? dict->seed : 0; }

}  // namespace ostrel

using namespace ostrel;

extern "C" {

int xmlInitializeDict(void) { return 0; }

int __xmlInitializeDict(void) {
    if (gInitialized.load(std::memory_order_acquire)) return 1;
    Locked lock;
    if (!gInitialized.load(std::memory_order_relaxed)) {
        gRandomSeed = static_cast<unsigned int>(std::time(nullptr));
        (void)rand_r(&gRandomSeed);
        gInitialized.store(true, std::memory_order_release);
    }
    return 1;
}

void xmlDictCleanup(void) {
    // The mutex is static and outlives cleanup; clearing the flag makes the
    // next use re-seed the generator.
    gInitialized.store(false, std::memory_order_release);
}

int __xmlRandom(void) {
    if (!__xmlInitializeDict()) return 0;
    Locked lock;
    return rand_r(&gRandomSeed);
}

xmlDictPtr xmlDictCreate(void) {
    if (!__xmlInitializeDict()) return nullptr;
    auto *d = allocZeroed<xmlDict>();
    if (!d) return nullptr;
    d->slots = newSlots(kInitialSlots);
    if (!d->slots) {
        xmlFree(d);
        return nullptr;
    }
    d->mask = kInitialSlots - 1;
    d->maxLength = kMaxLength;
    d->refCount = 1;
    d->seed = __xmlRandom();
    d->hseed = hashSeed(d->seed);
    return d;
}

xmlDictPtr xmlDictCreateSub(xmlDictPtr sub) {
    xmlDict *d = xmlDictCreate();
    if (d && sub) {
        // Sharing the seed lets a miss reuse its hash in the sub-dictionary.
        d->seed = sub->seed;
        d->hseed = sub->hseed;
        d->subDict = sub;
        xmlDictReference(sub);
    }
    return d;
}

int xmlDictReference(xmlDictPtr dict) {
    if (!dict || !__xmlInitializeDict()) return -1;
    Locked lock;
    dict->refCount++;
    return 0;
}

void xmlDictFree(xmlDictPtr dict) {
    while (dict) {
        {
            Locked lock;
            if (--dict->refCount > 0) return;
        }
        xmlDict *sub = dict->subDict;
        freeDict(dict);
        dict = sub;  // drop our reference on the sub-dictionary
    }
}

const xmlChar *xmlDictLookup(xmlDictPtr dict, const xmlChar *name, int len) {
    return lookup(dict, name, len, true);
}

const xmlChar *xmlDictExists(xmlDictPtr dict, const xmlChar *name, int len) {
    return lookup(dict, name, len, false);
}

const xmlChar *xmlDictQLookup(xmlDictPtr dict, const xmlChar *prefix, const xmlChar *name) {
    if (!dict || !name) return nullptr;
    if (!prefix) return lookup(dict, name, -1, true);
    size_t pl, nl;
    Head ph, nh;
    // A short joined text is answered from the heads of its parts.
    if (detail::shortHeadZ(prefix, &pl, &ph) && detail::shortHeadZ(name, &nl, &nh) &&
        pl + 1 + nl <= 16 && pl + 1 + nl <= dict->maxLength) [[likely]] {
        if (const xmlChar *s = shortHit(dict, detail::joinShortHeads(ph, pl, nh), pl + 1 + nl))
            [[likely]]
            return s;
    }
    return qFindOrStore(dict, prefix, name);
}

int xmlDictOwns(xmlDictPtr dict, const xmlChar *str) {
    if (!dict || !str) return -1;
    auto addr = reinterpret_cast<uintptr_t>(str);
    for (const xmlDict *d = dict; d; d = d->subDict) {
        for (DictPool *p = d->pools; p; p = p->next) {
            if (addr >= reinterpret_cast<uintptr_t>(p->data()) &&
                addr <= reinterpret_cast<uintptr_t>(p->free))
                return 1;
        }
    }
    return 0;
}

int xmlDictSize(xmlDictPtr dict) {
    if (!dict) return -1;
    uint64_t n = dict->count;
    if (dict->subDict) n += dict->subDict->count;
    return n > INT32_MAX ? INT32_MAX : int(n);
}

size_t xmlDictSetLimit(xmlDictPtr dict, size_t limit) {
    if (!dict) return 0;
    size_t old = dict->limit;
    dict->limit = limit;
    dict->maxLength = limit && limit - 1 < kMaxLength ? limit - 1 : kMaxLength;
    return old;
}

size_t xmlDictGetUsage(xmlDictPtr dict) { return dict ? dict->poolBytes : 0; }

}  // extern "C"

// The frame's start and stop sequence reaches the dictionary through these
// (see core/init_seams.hpp).  They live here, not in a file of their own,
// so that a static link which pulls in the dictionary also pulls them in.
namespace ostrel::seam {
void initDictOnce() { __xmlInitializeDict(); }
void initDict() { xmlInitializeDict(); }
void cleanupDict() { xmlDictCleanup(); }
}  // namespace ostrel::seam
