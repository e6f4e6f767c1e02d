// Internal interface of the dictionary: the string hash shared with the
// hash table, and a few read-only probes for the tests.
#pragma once

#include <ostrel/dict.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrel {

// The string hash.  Word-at-a-time (eight bytes per 128-bit multiply-fold
// step), so a typical XML name costs one or two steps.  The value is
// defined over the byte sequence alone, whichever way it is fed: StrHasher
// fed "p", ":", "a" gives the same value as hashBytes("p:a"), which is what
// lets the qualified lookups find the entries of the joined text.
namespace detail {

constexpr uint64_t kMulA = 0xa0761d6478bd642full;
constexpr uint64_t kMulB = 0xe7037ed1a0b428dbull;
constexpr uint64_t kMulC = 0x8ebc6af09c88c6e3ull;

inline uint64_t mum(uint64_t a, uint64_t b) {
    __uint128_t r = static_cast<__uint128_t>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t toLittle(uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
    return v;
}
inline uint32_t toLittle(uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(v);
    return v;
}

inline uint64_t load64(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return toLittle(v);
}
inline uint64_t load32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return toLittle(v);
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

}  // namespace detail

inline uint64_t hashSeed(int seed) {
    return detail::mum(static_cast<uint64_t>(static_cast<uint32_t>(seed)) ^ detail::kMulC,
                       detail::kMulB);
}

// Hash of n bytes at s under a seed from hashSeed.
inline uint64_t hashBytes(const void *s, size_t n, uint64_t seed) {
    auto *p = static_cast<const uint8_t *>(s);
    uint64_t h = seed;
    size_t left = n;
    while (left >= 8) {
        h = detail::step(h, detail::load64(p));
        p += 8;
        left -= 8;
    }
    if (left) h = detail::step(h, detail::tailWord(p, left));
    return detail::finish(h, n);
}

// The same hash fed in pieces.
class StrHasher {
public:
    explicit StrHasher(uint64_t seed) : h_(seed) {}
    void feed(const void *s, size_t n) {
        auto *p = static_cast<const uint8_t *>(s);
        total_ += n;
        while (n && fill_) {  // complete a pending word byte by byte
            pend_ |= uint64_t(*p++) << (fill_ * 8);
            --n;
            if (++fill_ == 8) {
                h_ = detail::step(h_, pend_);
                pend_ = 0;
                fill_ = 0;
            }
        }
        while (n >= 8) {
            h_ = detail::step(h_, detail::load64(p));
            p += 8;
            n -= 8;
        }
        if (n) {
            pend_ = detail::tailWord(p, n);
            fill_ = static_cast<unsigned>(n);
        }
    }
    void feedByte(uint8_t b) { feed(&b, 1); }
    uint64_t done() const {
        uint64_t h = fill_ ? detail::step(h_, pend_) : h_;
        return detail::finish(h, total_);
    }

private:
    uint64_t h_;
    uint64_t pend_ = 0;
    unsigned fill_ = 0;
    size_t total_ = 0;
};

// Hash of prefix ":" name, equal to hashBytes over the joined text.
inline uint64_t hashQName(const xmlChar *prefix, size_t pl, const xmlChar *name, size_t nl,
                          uint64_t seed) {
    StrHasher h(seed);
    h.feed(prefix, pl);
    h.feedByte(':');
    h.feed(name, nl);
    return h.done();
}

// Probes for tests: the number of index slots, and the seed in use.
size_t dictSlotCount(const xmlDict *dict);
int dictSeed(const xmlDict *dict);

}  // namespace ostrel
