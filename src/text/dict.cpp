// The string-interning dictionary.
//
// Layout, chosen for the lookup that the parser makes for every name:
//  - the index is an open-addressing table (linear probing, power-of-two
//    size, at most 3/8 full) of 16-byte slots holding the string's
//    32-bit hash, its length and its address, so a probe compares the hash
//    and the length before it touches the text, and a hit usually costs one
//    slot of index plus the text itself;
//  - names of 4 to 16 bytes (most of them) are hashed and compared through
//    the same two overlapping word loads, with no call and no branch on the
//    length;
//  - the text lives in pools that grow geometrically (x4) and never move,
//    so interned pointers stay valid and ownership is a range test;
//  - the hash (dict.hpp) is defined over the bytes alone, so the qualified
//    lookup hashes prefix ':' name (without building it on the heap) and
//    lands on the same slot as the joined text: one string, one pointer,
//    whichever way it was asked.
#include "text/dict.hpp"

#include <ostrel/runtime.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "core/init_seams.hpp"
#include "core/util.hpp"

namespace {

constexpr size_t kMaxLength = 0x3FFFFFFF;
constexpr uint32_t kInitialSlots = 128;
constexpr uint32_t kMaxSlots = 1u << 30;
constexpr size_t kFirstPool = 1000;

struct Slot {
    uint32_t hash;
    uint32_t len;
    const xmlChar *name;  // nullptr: empty slot
};
static_assert(sizeof(Slot) == 16);

// A block of string storage; the bytes follow the header.
struct Pool {
    Pool *next;
    xmlChar *free;  // first byte not yet written
    xmlChar *end;   // one past the last byte
    size_t capacity;
    size_t stringCount;
    xmlChar *data() { return reinterpret_cast<xmlChar *>(this + 1); }
};
static_assert(sizeof(Pool) % alignof(Pool) == 0);

}  // namespace

struct _xmlDict {
    int refCount;
    uint32_t mask;  // slot count - 1
    uint32_t count;
    Slot *slots;
    Pool *pools;  // newest first
    size_t poolBytes;
    xmlDict *subDict;
    int seed;
    uint64_t hseed;
    size_t limit;
};

namespace ostrel {
namespace {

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

Slot *newSlots(uint32_t n) {
    auto *s = static_cast<Slot *>(xmlMalloc(size_t(n) * sizeof(Slot)));
    if (s) std::memset(static_cast<void *>(s), 0, n * sizeof(Slot));
    return s;
}

// Finds the string that `eq` accepts among the slots of hash h and length
// len; on a miss returns nullptr and the empty slot where it would go.
template <typename Eq>
inline const xmlChar *probe(const xmlDict *d, uint32_t h, uint32_t len, Eq eq, uint32_t *at) {
    const Slot *slots = d->slots;
    uint32_t mask = d->mask;
    for (uint32_t i = h & mask;; i = (i + 1) & mask) {
        const Slot &e = slots[i];
        if (!e.name) {
            if (at) *at = i;
            return nullptr;
        }
        if (e.hash == h && e.len == len && eq(e.name)) return e.name;
    }
}

// Doubles the index.  On failure the old index is left as it was.
bool grow(xmlDict *d) {
    uint32_t oldSize = d->mask + 1;
    if (oldSize >= kMaxSlots) return false;
    uint32_t size = oldSize * 2;
    Slot *slots = newSlots(size);
    if (!slots) return false;
    uint32_t mask = size - 1;
    rehashInto(slots, mask, d->slots, oldSize, [](const Slot &e) { return e.name != nullptr; });
    xmlFree(d->slots);
    d->slots = slots;
    d->mask = mask;
    return true;
}

// Reserves n + 1 bytes of pool storage and returns where to write them.
xmlChar *reserve(xmlDict *d, size_t n) {
    Pool *pool = nullptr;
    size_t largest = 0;
    for (Pool *p = d->pools; p; p = p->next) {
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
        if (largest > (SIZE_MAX - sizeof(Pool)) / 4) return nullptr;
        size_t cap = d->pools ? largest * 4 : kFirstPool;
        if (cap < 4 * n) cap = 4 * n;
        auto *p = static_cast<Pool *>(xmlMalloc(sizeof(Pool) + cap));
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

// Makes room in the index for one more string.  At most 3/8 full: at that
// load most hits are found in their first slot, which keeps the probe loop
// nearly free of mispredicted branches (measured: 14 ns a hit at 1/2, 12 at
// 3/8 in bench/dict_bench.cpp).
inline bool roomForOne(xmlDict *d) {
    uint64_t slots = uint64_t(d->mask) + 1;
    if ((uint64_t(d->count) + 1) * 8 <= slots * 3) return true;
    return grow(d);
}

// Interns a string of n bytes and hash h that a probe missed (`at` is the
// empty slot it ended on); write fills the n bytes.  The index grows first
// and the text is stored next, so a failure at either step leaves the
// dictionary exactly as it was.
template <typename Write>
const xmlChar *store(xmlDict *d, uint32_t h, size_t n, uint32_t at, Write write) {
    uint32_t oldMask = d->mask;
    if (!roomForOne(d)) return nullptr;
    if (d->mask != oldMask) {
        at = h & d->mask;
        while (d->slots[at].name) at = (at + 1) & d->mask;
    }
    xmlChar *dst = reserve(d, n);
    if (!dst) return nullptr;
    write(dst);
    d->slots[at] = Slot{h, uint32_t(n), dst};
    d->count++;
    return dst;
}

inline bool lengthAllowed(const xmlDict *d, size_t len) {
    return len <= kMaxLength && !(d->limit && len >= d->limit);
}

// The rest of a lookup whose probe missed: the sub-dictionary, then (with
// insert) storing the string.  Kept out of line so that the hit path stays
// small.
[[gnu::noinline]] const xmlChar *missed(xmlDict *d, const xmlChar *name, size_t n, uint32_t h,
                                        uint32_t at, bool insert) {
    if (xmlDict *sub = d->subDict) {
        uint32_t hs = sub->hseed == d->hseed ? h : uint32_t(hashBytes(name, n, sub->hseed));
        auto eq = [name, n](const xmlChar *s) { return bytesEqual(s, name, n); };
        if (const xmlChar *s = probe(sub, hs, uint32_t(n), eq, nullptr)) return s;
    }
    if (!insert) return nullptr;
    return store(d, h, n, at, [=](xmlChar *dst) {
        if (n) std::memcpy(dst, name, n);
    });
}

// Lookup of plain bytes; insert says whether a miss interns the string.
inline const xmlChar *lookup(xmlDict *d, const xmlChar *name, int len, bool insert) {
    if (!d || !name) return nullptr;
    size_t n = len < 0 ? std::strlen(reinterpret_cast<const char *>(name)) : size_t(len);
    if (!lengthAllowed(d, n)) return nullptr;
    uint32_t at;
    const xmlChar *hit;
    uint32_t h;
    if (n - 4 <= 12) {
        // Most names: the words that make the hash also make the comparison,
        // so a hit costs no call and no branch on the length.
        auto w = detail::MidWords::of(n);
        uint64_t a = w.a(name), b = w.b(name, n);
        h = static_cast<uint32_t>(detail::mixMid(a, b, n, d->hseed));
        hit = probe(d, h, uint32_t(n),
                    [&](const xmlChar *s) { return w.a(s) == a && w.b(s, n) == b; }, &at);
    } else {
        h = static_cast<uint32_t>(hashBytes(name, n, d->hseed));
        hit = probe(d, h, uint32_t(n),
                    [name, n](const xmlChar *s) { return bytesEqual(s, name, n); }, &at);
    }
    return hit ? hit : missed(d, name, n, h, at, insert);
}

void freeDict(xmlDict *d) {
    for (Pool *p = d->pools; p;) {
        Pool *next = p->next;
        xmlFree(p);
        p = next;
    }
    xmlFree(d->slots);
    xmlFree(d);
}

}  // namespace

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
    size_t pl = std::strlen(reinterpret_cast<const char *>(prefix));
    size_t nl = std::strlen(reinterpret_cast<const char *>(name));
    // The joined text obeys the same length rules as any other string.
    if (pl > kMaxLength || nl > kMaxLength) return nullptr;
    size_t n = pl + 1 + nl;
    if (!lengthAllowed(dict, n)) return nullptr;
    auto h = static_cast<uint32_t>(hashQName(prefix, pl, name, nl, dict->hseed));
    auto eq = [=](const xmlChar *s) {
        return s[pl] == ':' && bytesEqual(s, prefix, pl) && bytesEqual(s + pl + 1, name, nl);
    };
    uint32_t at;
    if (const xmlChar *s = probe(dict, h, uint32_t(n), eq, &at)) return s;
    if (xmlDict *sub = dict->subDict) {
        uint32_t hs = sub->hseed == dict->hseed
                          ? h
                          : uint32_t(hashQName(prefix, pl, name, nl, sub->hseed));
        if (const xmlChar *s = probe(sub, hs, uint32_t(n), eq, nullptr)) return s;
    }
    return store(dict, h, n, at, [=](xmlChar *dst) {
        std::memcpy(dst, prefix, pl);
        dst[pl] = ':';
        std::memcpy(dst + pl + 1, name, nl);
    });
}

int xmlDictOwns(xmlDictPtr dict, const xmlChar *str) {
    if (!dict || !str) return -1;
    auto addr = reinterpret_cast<uintptr_t>(str);
    for (const xmlDict *d = dict; d; d = d->subDict) {
        for (Pool *p = d->pools; p; p = p->next) {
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
