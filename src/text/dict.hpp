// Internal interface of the dictionary: the string hash shared with the
// hash table, and a few read-only probes for the tests.
#pragma once

#include <ostrel/dict.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrel {

// The string hash.  Strings of up to 16 bytes (most XML names) take one
// 128-bit multiply-fold over two overlapping loads chosen without a branch
// on the length; longer ones are folded eight bytes per step.  The value
// depends on the bytes alone, however they are supplied: hashQName gives
// for prefix, ':' and name exactly what hashBytes gives for the joined
// text, which is what lets the qualified lookups find the entries of the
// joined text.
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

// 4..16 bytes: two words of the first and last 8 bytes (4 and 4 below 8)
// cover them all.  The offsets are picked with conditional moves; the
// dictionary compares candidates through the same words.
struct MidWords {
    size_t o1, o2;
    static MidWords of(size_t n) {
        // (n + 8) >> 4 is 0 for 4..7 and 1 for 8..16: arithmetic rather
        // than a branch the compiler might emit for a ternary.
        size_t wide4 = ((n + 8) >> 4) << 2;
        return {wide4, n - 4 - wide4};
    }
    uint64_t a(const uint8_t *p) const { return load32(p) | (load32(p + o1) << 32); }
    uint64_t b(const uint8_t *p, size_t n) const {
        return load32(p + o2) | (load32(p + n - 4) << 32);
    }
};
inline uint64_t mixMid(uint64_t a, uint64_t b, size_t n, uint64_t seed) {
    return mum(a ^ seed ^ kMulA, b ^ (uint64_t(n) << 56) ^ kMulB);
}
inline uint64_t hashMid(const uint8_t *p, size_t n, uint64_t seed) {
    MidWords w = MidWords::of(n);
    return mixMid(w.a(p), w.b(p, n), n, seed);
}

// 1..3 bytes: first, middle and last byte (0 for the empty text).
inline uint64_t shortWord(const uint8_t *p, size_t n) {
    return n ? (uint64_t(p[0]) << 16) | (uint64_t(p[n >> 1]) << 8) | p[n - 1] : 0;
}
inline uint64_t hashShort(const uint8_t *p, size_t n, uint64_t seed) {
    return mum(shortWord(p, n) ^ seed ^ kMulA, (uint64_t(n) << 56) ^ kMulB);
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
    if (n >= 4) return detail::hashMid(p, n, seed);
    return detail::hashShort(p, n, seed);
}

// Hash of prefix ":" name, equal to hashBytes over the joined text.
inline uint64_t hashQName(const xmlChar *prefix, size_t pl, const xmlChar *name, size_t nl,
                          uint64_t seed) {
    size_t n = pl + 1 + nl;
    if (n <= 16) {
        uint8_t buf[16];
        std::memcpy(buf, prefix, pl);
        buf[pl] = ':';
        std::memcpy(buf + pl + 1, name, nl);
        return hashBytes(buf, n, seed);
    }
    detail::LongHasher h(seed);
    h.feed(prefix, pl);
    h.feed(":", 1);
    h.feed(name, nl);
    return h.done();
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

// Probes for tests: the number of index slots, and the seed in use.
size_t dictSlotCount(const xmlDict *dict);
int dictSeed(const xmlDict *dict);

}  // namespace ostrel
