// Internal interface of the dictionary: the string hash shared with the
// hash table, the index layout with an inlined lookup for callers that
// hold the length (the parser's name scanner), and a few read-only probes
// for the tests.
#pragma once

#include <ostrel/dict.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel {

// The string hash.  Strings of up to 16 bytes (most XML names) take one
// 128-bit multiply-fold of their head (the first 16 bytes, zero-padded,
// read without a branch on the length); longer ones are folded eight bytes
// per step.  The value depends on the bytes alone, however they are
// supplied: hashQName gives for prefix, ':' and name exactly what
// hashBytes gives for the joined text, which is what lets the qualified
// lookups find the entries of the joined text.
namespace detail {

constexpr uint64_t kMulA = 0xa0761d6478bd642full;
constexpr uint64_t kMulB = 0xe7037ed1a0b428dbull;
constexpr uint64_t kMulC = 0x8ebc6af09c88c6e3ull;

inline uint64_t mum(uint64_t a, uint64_t b) {
    __uint128_t r = static_cast<__uint128_t>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t load64(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
inline uint64_t load32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

// The r (1..7) bytes at p as a little-endian word padded with zeros,
// without reading past p + r: the overlapping loads put each byte at its
// own position, so OR-ing them is exact.
inline uint64_t tailWord(const uint8_t *p, size_t r) {
    if (r >= 4) return load32(p) | (load32(p + r - 4) << ((r - 4) * 8));
    return uint64_t(p[0]) | (uint64_t(p[r >> 1]) << ((r >> 1) * 8)) |
           (uint64_t(p[r - 1]) << ((r - 1) * 8));
}

inline uint64_t step(uint64_t h, uint64_t w) { return mum(h ^ w, kMulA); }
inline uint64_t finish(uint64_t h, uint64_t n) { return mum(h ^ n ^ kMulC, kMulB); }

// The head of a text: its first 16 bytes as two little-endian words, zero
// past the end.  For texts of up to 16 bytes the head and the length say
// everything, so the dictionary keeps the head in each index slot and a
// hit on a short name never reads the stored text.
struct Head {
    uint64_t lo, hi;
    friend bool operator==(const Head &, const Head &) = default;
};

// kHeadMask[k] keeps the first k (0..16) bytes of a 16-byte load.
constexpr std::array<Head, 17> makeHeadMasks() {
    std::array<Head, 17> m{};
    for (size_t k = 0; k <= 16; ++k) {
        m[k].lo = k >= 8 ? ~0ull : (1ull << (8 * k)) - 1;
        m[k].hi = k >= 16 ? ~0ull : k <= 8 ? 0 : (1ull << (8 * (k - 8))) - 1;
    }
    return m;
}
inline constexpr std::array<Head, 17> kHeadMask = makeHeadMasks();

inline Head masked(Head h, size_t k) {
    const Head &m = kHeadMask[k];
    return {h.lo & m.lo, h.hi & m.hi};
}

// Whether the 16 bytes from p lie in one 4 KB block (every page boundary
// is a multiple of 4 KB, whatever the page size).  Loading them then cannot
// fault even where the text is shorter, provided p itself may be read (the
// text has at least one byte, or a terminator); the bytes past its end are
// masked off and never reach a result.  Reading a name this way takes two
// loads and a mask instead of a branch on its length, and finds the
// terminator of a zero-terminated name without a call to strlen.
inline bool headLoadable(const void *p) {
    return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - 16;
}

// The 16 bytes at p, which may run past the end of the caller's block
// (see headLoadable): AddressSanitizer would report what is a safe read.
// Plain loads, not memcpy, which the sanitizer intercepts.
// The compiler's bounds warning sees the same over-read when a caller's
// name is a short literal; it is the intended one.
using UnalignedWord [[gnu::aligned(1), gnu::may_alias]] = uint64_t;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
[[gnu::no_sanitize_address, gnu::no_sanitize_thread]] inline Head load16(const uint8_t *p) {
    uint64_t lo = *reinterpret_cast<const UnalignedWord *>(p);
    uint64_t hi = *reinterpret_cast<const UnalignedWord *>(p + 8);
    if constexpr (std::endian::native == std::endian::big) {
        lo = __builtin_bswap64(lo);
        hi = __builtin_bswap64(hi);
    }
    return {lo, hi};
}
#pragma GCC diagnostic pop

// The head of a text near the end of a page: copied, never over-read.
[[gnu::noinline]] inline Head headCopied(const uint8_t *p, size_t n) {
    uint8_t buf[16] = {};
    std::memcpy(buf, p, n < 16 ? n : 16);
    return {load64(buf), load64(buf + 8)};
}

// The head of the n bytes at p.  An empty text may point just past the
// readable memory, so only a text of at least one byte is loaded.
inline Head headOf(const uint8_t *p, size_t n) {
    if (n == 0 || !headLoadable(p)) [[unlikely]]
        return headCopied(p, n);
    return masked(load16(p), n < 16 ? n : 16);
}

// The head of a text of 1 to 16 bytes in one load, for the hit paths;
// false (the text is empty or longer, or too near the end of a page) sends
// the caller to the general path.
inline bool shortHead(const uint8_t *p, size_t n, Head *h) {
    if (n - 1 >= 16 || !headLoadable(p)) return false;  // n - 1 wraps for 0
    *h = masked(load16(p), n);
    return true;
}

// Bit i set when byte i of the 16 at p is zero (see headLoadable).
[[gnu::no_sanitize_address, gnu::no_sanitize_thread]] inline unsigned zeroMask16(const uint8_t *p) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
#else
    unsigned m = 0;
    for (int i = 0; i < 16; ++i) m |= unsigned(p[i] == 0) << i;
    return m;
#endif
}

// The same for a zero-terminated text, which is short when its
// terminator is among the first 16 bytes.
inline bool shortHeadZ(const uint8_t *p, size_t *len, Head *h) {
    if (!headLoadable(p)) return false;
    unsigned z = zeroMask16(p);
    if (!z) return false;
    size_t k = size_t(__builtin_ctz(z));
    *len = k;
    *h = masked(load16(p), k);
    return true;
}

// The head of prefix ':' name when the joined text has at most 16 bytes.
inline Head joinShortHeads(Head p, size_t pl, Head n) {
    using u128 = unsigned __int128;
    u128 j = u128(p.lo) | (u128(p.hi) << 64);
    u128 tail = u128(':') | ((u128(n.lo) | (u128(n.hi) << 64)) << 8);
    j |= tail << (8 * pl);  // pl <= 15 here, so the shift stays below 128
    return {uint64_t(j), uint64_t(j >> 64)};
}

// The head of prefix ':' name from the heads of the parts.
inline Head joinHeads(Head p, size_t pl, Head n) {
    using u128 = unsigned __int128;
    u128 j = u128(p.lo) | (u128(p.hi) << 64);
    if (pl < 16) j |= u128(':') << (8 * pl);
    if (pl < 15) j |= (u128(n.lo) | (u128(n.hi) << 64)) << (8 * (pl + 1));
    return {uint64_t(j), uint64_t(j >> 64)};
}

// Hash of a text of up to 16 bytes from its head: one 128-bit multiply.
inline uint64_t hashHead(Head h, size_t n, uint64_t seed) {
    return mum(h.lo ^ seed ^ kMulA, h.hi ^ (uint64_t(n) << 56) ^ kMulB);
}

inline uint64_t hashLong(const uint8_t *p, size_t n, uint64_t seed) {
    uint64_t h = seed;
    size_t left = n;
    while (left >= 8) {
        h = step(h, load64(p));
        p += 8;
        left -= 8;
    }
    if (left) h = step(h, tailWord(p, left));
    return finish(h, n);
}

// The long form fed in pieces (only ever used for texts over 16 bytes).
class LongHasher {
public:
    explicit LongHasher(uint64_t seed) : h_(seed) {}
    void feed(const void *s, size_t n) {
        auto *p = static_cast<const uint8_t *>(s);
        total_ += n;
        while (n && fill_) {  // complete a pending word byte by byte
            pend_ |= uint64_t(*p++) << (fill_ * 8);
            --n;
            if (++fill_ == 8) {
                h_ = step(h_, pend_);
                pend_ = 0;
                fill_ = 0;
            }
        }
        while (n >= 8) {
            h_ = step(h_, load64(p));
            p += 8;
            n -= 8;
        }
        if (n) {
            pend_ = tailWord(p, n);
            fill_ = static_cast<unsigned>(n);
        }
    }
    uint64_t done() const { return finish(fill_ ? step(h_, pend_) : h_, total_); }

private:
    uint64_t h_;
    uint64_t pend_ = 0;
    unsigned fill_ = 0;
    size_t total_ = 0;
};

}  // namespace detail

inline uint64_t hashSeed(int seed) {
    return detail::mum(static_cast<uint64_t>(static_cast<uint32_t>(seed)) ^ detail::kMulC,
                       detail::kMulB);
}

// Hash of n bytes at s under a seed from hashSeed.
inline uint64_t hashBytes(const void *s, size_t n, uint64_t seed) {
    auto *p = static_cast<const uint8_t *>(s);
    if (n > 16) [[unlikely]]
        return detail::hashLong(p, n, seed);
    return detail::hashHead(detail::headOf(p, n), n, seed);
}

// Hash of a text whose head was already read.
inline uint64_t hashWithHead(const void *s, size_t n, detail::Head h, uint64_t seed) {
    if (n > 16) [[unlikely]]
        return detail::hashLong(static_cast<const uint8_t *>(s), n, seed);
    return detail::hashHead(h, n, seed);
}

// Hash of prefix ":" name given their lengths and heads, equal to
// hashBytes over the joined text.
inline uint64_t hashQNameHeads(const xmlChar *prefix, size_t pl, detail::Head ph,
                               const xmlChar *name, size_t nl, detail::Head nh,
                               uint64_t seed) {
    size_t n = pl + 1 + nl;
    if (n <= 16) return detail::hashHead(detail::joinHeads(ph, pl, nh), n, seed);
    detail::LongHasher h(seed);
    h.feed(prefix, pl);
    h.feed(":", 1);
    h.feed(name, nl);
    return h.done();
}

inline uint64_t hashQName(const xmlChar *prefix, size_t pl, const xmlChar *name, size_t nl,
                          uint64_t seed) {
    return hashQNameHeads(prefix, pl, detail::headOf(prefix, pl), name, nl,
                          detail::headOf(name, nl), seed);
}

// Byte equality of two n-byte texts, with the short lengths compared by
// overlapping word loads instead of a call.
inline bool bytesEqual(const void *x, const void *y, size_t n) {
    auto *a = static_cast<const uint8_t *>(x);
    auto *b = static_cast<const uint8_t *>(y);
    if (n >= 8) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        return ((detail::load64(a) ^ detail::load64(b)) |
                (detail::load64(a + n - 8) ^ detail::load64(b + n - 8))) == 0;
    }
    if (n >= 4)
        return ((detail::load32(a) ^ detail::load32(b)) |
                (detail::load32(a + n - 4) ^ detail::load32(b + n - 4))) == 0;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Moves the slots of an open-addressing array (linear probing, entries with
// `hash` and `name`, nullptr name for empty) into a fresh zeroed array of
// mask + 1 slots; keep() picks the entries to carry over.
template <typename Slot, typename Keep>
void rehashInto(Slot *to, uint32_t mask, const Slot *from, size_t count, Keep keep) {
    for (size_t i = 0; i < count; ++i) {
        const Slot &e = from[i];
        if (!keep(e)) continue;
        uint32_t j = e.hash & mask;
        while (to[j].name) j = (j + 1) & mask;
        to[j] = e;
    }
}

namespace detail {

// One slot of the dictionary's index (open addressing, linear probing).
// The head and the length decide a match for texts of up to 16 bytes; a
// longer text also compares its hash and then the bytes after the head.
struct DictSlot {
    Head head;
    const xmlChar *name;  // the stored text; nullptr for an empty slot
    uint32_t size;        // length + 1, so that 0 (an empty slot) matches no text
    uint32_t hash;
};
static_assert(sizeof(DictSlot) == 32);

struct DictPool;

// Whether slot s holds a text of this head and size (length + 1): the
// whole answer up to 16 bytes, a first filter beyond.
inline bool slotHolds(const DictSlot &s, Head h, uint32_t size) {
    return ((s.head.lo ^ h.lo) | (s.head.hi ^ h.hi) | (s.size ^ size)) == 0;
}

}  // namespace detail
}  // namespace ostrel

// The dictionary record.  The fields a hit reads come first, in one line.
struct _xmlDict {
    ostrel::detail::DictSlot *slots;
    uint32_t mask;  // slot count - 1
    uint32_t count;
    uint64_t hseed;
    size_t maxLength;  // longest text accepted: from the limit, at most 0x3FFFFFFF
    xmlDict *subDict;
    ostrel::detail::DictPool *pools;  // newest first
    size_t poolBytes;
    size_t limit;
    int refCount;
    int seed;
};

namespace ostrel {

// The general lookup, for what the inlined hit path does not answer: long
// texts, further probes, the sub-dictionary, the limit, storing the text.
// It reads the text again rather than take the head and hash, so that the
// hit path stays a leaf that reaches it as a tail call.
const xmlChar *dictLookupMissed(xmlDict *d, const xmlChar *name, size_t n);

// The home slot's string if it is the short text of head h and length n
// (the head and the length say everything up to 16 bytes), else nullptr.
inline const xmlChar *shortHit(const xmlDict *d, detail::Head h, size_t n) {
    auto hash = static_cast<uint32_t>(detail::hashHead(h, n, d->hseed));
    const detail::DictSlot &s = d->slots[hash & d->mask];
    return detail::slotHolds(s, h, uint32_t(n + 1)) ? s.name : nullptr;
}

// xmlDictLookup for a caller that holds the length of a non-NULL name:
// the same result (NULL for a NULL dictionary), with the hit on a short
// name inlined.
inline const xmlChar *dictLookup(xmlDict *d, const xmlChar *name, size_t n) {
    if (!d) [[unlikely]]
        return nullptr;
    detail::Head h;
    if (detail::shortHead(name, n, &h) && n <= d->maxLength) [[likely]] {
        if (const xmlChar *s = shortHit(d, h, n)) [[likely]]
            return s;
    }
    return dictLookupMissed(d, name, n);
}

// Probes for tests: the number of index slots, and the seed in use.
size_t dictSlotCount(const xmlDict *dict);
int dictSeed(const xmlDict *dict);

}  // namespace ostrel
