// Hash tables keyed by one to three strings.
//
// Layout: one open-addressing array (linear probing, power-of-two size, at
// most 3/8 used) of 40-byte entries carrying the key's 32-bit hash and the
// first component's length next to the key pointers, so a probe rejects a
// non-matching entry without touching its text.  Removal
// leaves a tombstone, which never moves another entry: a scanner may
// therefore remove what it is handed (or anything else) and the scan still
// visits every remaining entry exactly once.  The array is allocated on the
// first insertion, so an empty table costs only its record.
//
// Each key component is read once, length and head together (no strlen
// for short ones), and hashed with the dictionary's string hash, which is
// defined over the bytes alone: the Q-lookups hash prefix ':' name in
// pieces and reach the entries added under the joined text.  Short key
// texts are compared by masked word loads rather than strcmp calls.
#include <ostrel/hash.h>
#include <ostrel/runtime.h>

#include "core/util.hpp"
#include "text/dict.hpp"

namespace {

struct Entry {
    uint32_t hash;
    uint32_t len;  // length of name
    const xmlChar *name;  // nullptr: never used; kTomb: removed
    const xmlChar *name2;
    const xmlChar *name3;
    void *payload;
};
static_assert(sizeof(Entry) == 40);

const xmlChar kTombByte = 0;
const xmlChar *const kTomb = &kTombByte;

constexpr int kDefaultSize = 256;
constexpr uint32_t kMinSlots = 8;
constexpr uint32_t kMaxSlots = 1u << 30;
constexpr uint64_t kNullComponent = 0x9e3779b97f4a7c15ull;

inline bool live(const Entry &e) { return e.name && e.name != kTomb; }

}  // namespace

struct _xmlHashTable {
    Entry *slots;    // nullptr until the first insertion
    uint32_t mask;   // slot count - 1 once allocated
    uint32_t used;   // live entries plus tombstones
    int count;       // live entries
    int scanning;    // depth of scans in progress: no re-layout meanwhile
    uint32_t wanted; // slot count for the first allocation
    xmlDict *dict;
    int seed;
    uint64_t hseed;
};

namespace ostrel {
namespace {

inline size_t len(const xmlChar *s) { return std::strlen(reinterpret_cast<const char *>(s)); }

inline bool strEq(const xmlChar *a, const xmlChar *b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return std::strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b)) == 0;
}

// s is exactly prefix ':' name (name alone for a NULL prefix).
inline bool qEq(const xmlChar *prefix, const xmlChar *name, const xmlChar *s) {
    if (!prefix) return strEq(name, s);
    if (!name || !s) return false;
    while (*prefix) {
        if (*prefix++ != *s++) return false;
    }
    if (*s++ != ':') return false;
    return strEq(name, s);
}

inline uint64_t combine(uint64_t h1, uint64_t h2, uint64_t h3) {
    return detail::mum(detail::mum(h1 ^ h2, detail::kMulA) ^ h3, detail::kMulB);
}

// One key component as a lookup receives it: its text, length and head,
// read once and then used both for the hash and for the comparisons.
struct Part {
    const xmlChar *s;
    size_t len;
    detail::Head head;

    void read(const xmlChar *text) {
        s = text;
        if (!detail::shortHeadZ(text, &len, &head)) {
            len = ostrel::len(text);
            head = detail::headOf(text, len);
        }
    }
    uint64_t hash(uint64_t seed) const { return hashWithHead(s, len, head, seed); }
    // Whether the stored zero-terminated text t equals this one: by pointer,
    // else for short texts by their first len + 1 bytes (the terminator
    // included) in one masked load, without a call.  t's length is not
    // known, so a longer text is compared by strcmp, which stops at t's end.
    bool equals(const xmlChar *t) const {
        if (t == s) return true;
        if (len < 16 && detail::headLoadable(t))
            return detail::masked(detail::load16(t), len + 1) == head;
        return strEq(t, s);
    }
};

// Component 2 or 3, which may be NULL (matching only NULL).
inline bool partEq(const xmlChar *t, const xmlChar *s, const Part &p) {
    if (!s || !t) return t == s;
    return p.equals(t);
}

// A key as the public functions receive it, hashed once.
struct Key {
    const xmlChar *name, *name2, *name3;
    size_t len1;
    uint32_t hash;
    Part p1, p2, p3;  // p2 and p3 are read only when present

    Key(const xmlHashTable *t, const xmlChar *n1, const xmlChar *n2, const xmlChar *n3)
        : name(n1), name2(n2), name3(n3) {
        p1.read(n1);
        len1 = p1.len;
        uint64_t h = p1.hash(t->hseed);
        if (n2 || n3) {
            uint64_t h2 = kNullComponent, h3 = kNullComponent;
            if (n2) {
                p2.read(n2);
                h2 = p2.hash(t->hseed);
            }
            if (n3) {
                p3.read(n3);
                h3 = p3.hash(t->hseed);
            }
            h = combine(h, h2, h3);
        }
        hash = static_cast<uint32_t>(h);
    }
    bool matches(const Entry &e) const {
        return e.hash == hash && e.len == len1 && e.name != kTomb &&
               (e.name == name || firstEq(e.name)) && partEq(e.name2, name2, p2) &&
               partEq(e.name3, name3, p3);
    }
    // The first component, whose length is known to match.
    bool firstEq(const xmlChar *t) const {
        if (len1 <= 16 && len1 && detail::headLoadable(t))
            return detail::masked(detail::load16(t), len1) == p1.head;
        return bytesEqual(t, name, len1);
    }
};

// A key given as (prefix, name) pairs.
struct QKey {
    const xmlChar *pre[3], *nm[3];
    size_t len1;
    uint32_t hash;
    bool impossible = false;  // a prefix without a name matches nothing

    static uint64_t component(const xmlHashTable *t, const xmlChar *p, const xmlChar *n,
                              size_t *joined) {
        Part name;
        name.read(n);
        if (!p) {
            *joined = name.len;
            return name.hash(t->hseed);
        }
        Part prefix;
        prefix.read(p);
        *joined = prefix.len + 1 + name.len;
        return hashQNameHeads(p, prefix.len, prefix.head, n, name.len, name.head, t->hseed);
    }

    QKey(const xmlHashTable *t, const xmlChar *p1, const xmlChar *n1, const xmlChar *p2,
         const xmlChar *n2, const xmlChar *p3, const xmlChar *n3)
        : pre{p1, p2, p3}, nm{n1, n2, n3} {
        impossible = (p2 && !n2) || (p3 && !n3);
        uint64_t h = component(t, p1, n1, &len1);
        if (n2 || n3) {
            size_t ignored;
            uint64_t h2 = n2 ? component(t, p2, n2, &ignored) : kNullComponent;
            uint64_t h3 = n3 ? component(t, p3, n3, &ignored) : kNullComponent;
            h = combine(h, h2, h3);
        }
        hash = static_cast<uint32_t>(h);
    }
    bool matches(const Entry &e) const {
        return e.hash == hash && e.len == len1 && e.name != kTomb && qEq(pre[0], nm[0], e.name) &&
               qEq(pre[1], nm[1], e.name2) && qEq(pre[2], nm[2], e.name3);
    }
};

// Index of the entry matching k, or -1.  With `slot`, a miss also tells
// where the key would be inserted (the first tombstone on the way, else
// the empty slot that ended the probe).
template <typename K>
long find(const xmlHashTable *t, const K &k, uint32_t *slot = nullptr) {
    if (!t->slots) return -1;
    uint32_t mask = t->mask;
    long tomb = -1;
    for (uint32_t i = k.hash & mask;; i = (i + 1) & mask) {
        const Entry &e = t->slots[i];
        if (!e.name) {
            if (slot) *slot = tomb >= 0 ? uint32_t(tomb) : i;
            return -1;
        }
        if (e.name == kTomb) {
            if (tomb < 0) tomb = i;
        } else if (k.matches(e)) {
            return i;
        }
    }
}

// Rebuilds the array with `size` slots, dropping tombstones.  On failure
// the table is left as it was.
bool relayout(xmlHashTable *t, uint32_t size) {
    auto *slots = static_cast<Entry *>(xmlMalloc(size_t(size) * sizeof(Entry)));
    if (!slots) return false;
    std::memset(static_cast<void *>(slots), 0, size * sizeof(Entry));
    uint32_t mask = size - 1;
    if (t->slots) {
        rehashInto(slots, mask, t->slots, size_t(t->mask) + 1, live);
        xmlFree(t->slots);
    }
    t->slots = slots;
    t->mask = mask;
    t->used = uint32_t(t->count);
    return true;
}

// Makes sure one more entry fits.  While a scan runs the array may not
// move, so the entry then goes into the spare room or is refused.
bool roomForOne(xmlHashTable *t) {
    if (!t->slots) return relayout(t, t->wanted);
    uint64_t size = uint64_t(t->mask) + 1;
    // At most 3/8 used: at that load most lookups end on their first or
    // second slot.
    if ((uint64_t(t->used) + 1) * 8 <= size * 3) return true;
    if (!t->scanning) {
        // Grow when live entries fill a quarter of the array, else just
        // sweep out the tombstones at the same size (which leaves room for
        // at least an eighth more before the next re-layout).
        uint64_t want = size;
        while ((uint64_t(t->count) + 1) * 4 > want) want *= 2;
        if (want <= kMaxSlots && relayout(t, uint32_t(want))) return true;
    }
    return uint64_t(t->used) + 1 < size;  // keep one empty slot to end probes
}

// Copies the key strings into one block owned by the entry (its name).
bool ownKeys(Entry &e, const xmlChar *n1, size_t l1, const xmlChar *n2, const xmlChar *n3) {
    size_t l2 = n2 ? len(n2) + 1 : 0, l3 = n3 ? len(n3) + 1 : 0;
    auto *block = static_cast<xmlChar *>(xmlMallocAtomic(l1 + 1 + l2 + l3));
    if (!block) return false;
    std::memcpy(block, n1, l1 + 1);
    e.name = block;
    e.name2 = n2 ? static_cast<xmlChar *>(std::memcpy(block + l1 + 1, n2, l2)) : nullptr;
    e.name3 = n3 ? static_cast<xmlChar *>(std::memcpy(block + l1 + 1 + l2, n3, l3)) : nullptr;
    return true;
}

inline void dropKeys(const xmlHashTable *t, const Entry &e) {
    if (!t->dict) xmlFree(const_cast<xmlChar *>(e.name));
}

// Interns a key component in the table's dictionary unless it is already
// one of its strings.
bool intern(xmlDict *dict, const xmlChar *&s) {
    if (!s || xmlDictOwns(dict, s) == 1) return true;
    s = xmlDictLookup(dict, s, -1);
    return s != nullptr;
}

// Adds or, with `update`, replaces the payload of the entry with this key.
int put(xmlHashTable *t, const xmlChar *name, const xmlChar *name2, const xmlChar *name3,
        void *payload, bool update, xmlHashDeallocator dealloc) {
    if (!t || !name) return -1;
    if (t->dict && !(intern(t->dict, name) && intern(t->dict, name2) && intern(t->dict, name3)))
        return -1;
    Key k(t, name, name2, name3);
    uint32_t slot = 0;
    long at = find(t, k, &slot);
    if (at >= 0) {
        if (!update) return -1;
        Entry &e = t->slots[at];
        if (dealloc) dealloc(e.payload, e.name);
        e.payload = payload;
        return 0;
    }
    Entry *old = t->slots;
    if (!roomForOne(t)) return -1;
    if (t->slots != old) find(t, k, &slot);
    Entry e{k.hash, uint32_t(k.len1), name, name2, name3, payload};
    if (!t->dict && !ownKeys(e, name, k.len1, name2, name3)) return -1;
    if (!t->slots[slot].name) t->used++;  // a reused tombstone is already counted
    t->slots[slot] = e;
    t->count++;
    return 0;
}

int removeEntry(xmlHashTable *t, const xmlChar *name, const xmlChar *name2, const xmlChar *name3,
                xmlHashDeallocator dealloc) {
    if (!t || !name) return -1;
    long at = find(t, Key(t, name, name2, name3));
    if (at < 0) return -1;
    Entry &e = t->slots[at];
    if (dealloc && e.payload) dealloc(e.payload, e.name);
    dropKeys(t, e);
    e = Entry{0, 0, kTomb, nullptr, nullptr, nullptr};
    t->count--;
    // A tombstone just before an empty slot ends no probe that would not end
    // anyway: turn the run of them back into empty slots.
    uint32_t mask = t->mask;
    if (!t->slots[(uint32_t(at) + 1) & mask].name) {
        uint32_t i = uint32_t(at);
        while (t->slots[i].name == kTomb) {
            t->slots[i].name = nullptr;
            t->used--;
            i = (i - 1) & mask;
        }
    }
    return 0;
}

// The lookup loop, kept apart from find (which also tracks tombstones for
// insertion) so that it inlines into each lookup: a tombstone's hash and
// length never match a key (matches() rejects kTomb), so it is skipped
// like any other non-matching entry.
template <typename K>
[[gnu::always_inline]] inline void *lookupKey(const xmlHashTable *t, const K &k) {
    const Entry *slots = t->slots;
    if (!slots) return nullptr;
    uint32_t mask = t->mask;
    for (uint32_t i = k.hash & mask;; i = (i + 1) & mask) {
        const Entry &e = slots[i];
        if (e.hash == k.hash && k.matches(e)) return e.payload;
        if (!e.name) return nullptr;
    }
}

// Visits the live entries with a payload in array order.  The array does
// not move during the scan (insertions are held back from re-layout) and
// removals leave tombstones, so the callback may remove entries freely.
template <typename F>
void scan(xmlHashTable *t, F visit) {
    if (!t || !t->slots) return;
    t->scanning++;
    for (uint32_t i = 0; i <= t->mask; ++i) {
        const Entry &e = t->slots[i];
        if (live(e) && e.payload) visit(e);
    }
    t->scanning--;
}

inline bool filterMatch(const Entry &e, const xmlChar *n1, const xmlChar *n2, const xmlChar *n3) {
    return (!n1 || strEq(n1, e.name)) && (!n2 || strEq(n2, e.name2)) &&
           (!n3 || strEq(n3, e.name3));
}

}  // namespace
}  // namespace ostrel

using namespace ostrel;

extern "C" {

xmlHashTablePtr xmlHashCreate(int size) {
    auto *t = allocZeroed<xmlHashTable>();
    if (!t) return nullptr;
    if (size < 1) size = kDefaultSize;
    uint32_t want = kMinSlots;
    while (want < uint32_t(size) && want < (1u << 20)) want *= 2;
    t->wanted = want;
    t->seed = __xmlRandom();
    t->hseed = hashSeed(t->seed);
    return t;
}

xmlHashTablePtr xmlHashCreateDict(int size, xmlDictPtr dict) {
    xmlHashTable *t = xmlHashCreate(size);
    if (t && dict) {
        t->dict = dict;
        xmlDictReference(dict);
    }
    return t;
}

void xmlHashFree(xmlHashTablePtr table, xmlHashDeallocator dealloc) {
    if (!table) return;
    if (table->slots) {
        for (uint32_t i = 0; i <= table->mask; ++i) {
            const Entry &e = table->slots[i];
            if (!live(e)) continue;
            if (dealloc && e.payload) dealloc(e.payload, e.name);
            dropKeys(table, e);
        }
        xmlFree(table->slots);
    }
    if (table->dict) xmlDictFree(table->dict);
    xmlFree(table);
}

void xmlHashDefaultDeallocator(void *payload, const xmlChar *) { xmlFree(payload); }

int xmlHashAddEntry(xmlHashTablePtr table, const xmlChar *name, void *userdata) {
    return put(table, name, nullptr, nullptr, userdata, false, nullptr);
}
int xmlHashAddEntry2(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                     void *userdata) {
    return put(table, name, name2, nullptr, userdata, false, nullptr);
}
int xmlHashAddEntry3(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                     const xmlChar *name3, void *userdata) {
    return put(table, name, name2, name3, userdata, false, nullptr);
}

int xmlHashUpdateEntry(xmlHashTablePtr table, const xmlChar *name, void *userdata,
                       xmlHashDeallocator dealloc) {
    return put(table, name, nullptr, nullptr, userdata, true, dealloc);
}
int xmlHashUpdateEntry2(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                        void *userdata, xmlHashDeallocator dealloc) {
    return put(table, name, name2, nullptr, userdata, true, dealloc);
}
int xmlHashUpdateEntry3(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                        const xmlChar *name3, void *userdata, xmlHashDeallocator dealloc) {
    return put(table, name, name2, name3, userdata, true, dealloc);
}

int xmlHashRemoveEntry(xmlHashTablePtr table, const xmlChar *name, xmlHashDeallocator dealloc) {
    return removeEntry(table, name, nullptr, nullptr, dealloc);
}
int xmlHashRemoveEntry2(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                        xmlHashDeallocator dealloc) {
    return removeEntry(table, name, name2, nullptr, dealloc);
}
int xmlHashRemoveEntry3(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                        const xmlChar *name3, xmlHashDeallocator dealloc) {
    return removeEntry(table, name, name2, name3, dealloc);
}

void *xmlHashLookup(xmlHashTablePtr table, const xmlChar *name) {
    if (!table || !name) return nullptr;
    return lookupKey(table, Key(table, name, nullptr, nullptr));
}
void *xmlHashLookup2(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2) {
    if (!table || !name) return nullptr;
    return lookupKey(table, Key(table, name, name2, nullptr));
}
void *xmlHashLookup3(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                     const xmlChar *name3) {
    if (!table || !name) return nullptr;
    return lookupKey(table, Key(table, name, name2, name3));
}

void *xmlHashQLookup(xmlHashTablePtr table, const xmlChar *prefix, const xmlChar *name) {
    return xmlHashQLookup3(table, prefix, name, nullptr, nullptr, nullptr, nullptr);
}
void *xmlHashQLookup2(xmlHashTablePtr table, const xmlChar *prefix, const xmlChar *name,
                      const xmlChar *prefix2, const xmlChar *name2) {
    return xmlHashQLookup3(table, prefix, name, prefix2, name2, nullptr, nullptr);
}
void *xmlHashQLookup3(xmlHashTablePtr table, const xmlChar *prefix, const xmlChar *name,
                      const xmlChar *prefix2, const xmlChar *name2, const xmlChar *prefix3,
                      const xmlChar *name3) {
    if (!table || !name || !table->slots) return nullptr;
    QKey k(table, prefix, name, prefix2, name2, prefix3, name3);
    if (k.impossible) return nullptr;
    return lookupKey(table, k);
}

xmlHashTablePtr xmlHashCopy(xmlHashTablePtr table, xmlHashCopier copier) {
    if (!table || !copier) return nullptr;
    xmlHashTable *copy = xmlHashCreate(int(table->wanted));
    if (!copy) return nullptr;
    if (!table->slots) return copy;
    // Same seed and size: every entry keeps its hash and its place, so the
    // array is copied as it stands and only the keys are duplicated.  All
    // keys are copied before the copier runs, so a failure releases
    // everything without a payload to leak.
    copy->seed = table->seed;
    copy->hseed = table->hseed;
    uint32_t size = table->mask + 1;
    copy->slots = static_cast<Entry *>(xmlMalloc(size_t(size) * sizeof(Entry)));
    if (!copy->slots) {
        xmlHashFree(copy, nullptr);
        return nullptr;
    }
    std::memcpy(static_cast<void *>(copy->slots), table->slots, size * sizeof(Entry));
    copy->mask = table->mask;
    for (uint32_t i = 0; i < size; ++i) {
        Entry &e = copy->slots[i];
        if (!live(e)) continue;
        e.payload = nullptr;
        if (!ownKeys(e, e.name, e.len, e.name2, e.name3)) {
            // Entries from here on still point at the source's keys.
            for (uint32_t j = i; j < size; ++j) copy->slots[j].name = nullptr;
            xmlHashFree(copy, nullptr);
            return nullptr;
        }
        copy->count++;
    }
    copy->used = table->used;
    for (uint32_t i = 0; i < size; ++i) {
        const Entry &src = table->slots[i];
        if (live(src) && src.payload) copy->slots[i].payload = copier(src.payload, src.name);
    }
    return copy;
}

int xmlHashSize(xmlHashTablePtr table) { return table ? table->count : -1; }

void xmlHashScan(xmlHashTablePtr table, xmlHashScanner f, void *data) {
    if (!f) return;
    scan(table, [&](const Entry &e) { f(e.payload, data, e.name); });
}

void xmlHashScanFull(xmlHashTablePtr table, xmlHashScannerFull f, void *data) {
    if (!f) return;
    scan(table, [&](const Entry &e) { f(e.payload, data, e.name, e.name2, e.name3); });
}

void xmlHashScan3(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                  const xmlChar *name3, xmlHashScanner f, void *data) {
    if (!f) return;
    scan(table, [&](const Entry &e) {
        if (filterMatch(e, name, name2, name3)) f(e.payload, data, e.name);
    });
}

void xmlHashScanFull3(xmlHashTablePtr table, const xmlChar *name, const xmlChar *name2,
                      const xmlChar *name3, xmlHashScannerFull f, void *data) {
    if (!f) return;
    scan(table, [&](const Entry &e) {
        if (filterMatch(e, name, name2, name3)) f(e.payload, data, e.name, e.name2, e.name3);
    });
}

}  // extern "C"
