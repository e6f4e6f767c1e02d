// The XML 1.0 character classes, inline, for the scanners of the parser and
// its neighbours.  Code points below U+0100 are one lookup in a flag table;
// the rest is a binary search over the Appendix B ranges.  The exported
// predicates (xmlIsChar, ...) are thin wrappers over these.
#pragma once

#include <ostrel/strings.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/chars_ranges.hpp"

namespace ostrel {

// Bits of the Latin-1 flag table.
enum CharFlag : uint8_t {
    kCharChar = 1 << 0,       // Char
    kCharBlank = 1 << 1,      // S: space, tab, line feed, carriage return
    kCharBase = 1 << 2,       // BaseChar (= Letter below U+0100)
    kCharDigit = 1 << 3,      // Digit
    kCharExtender = 1 << 4,   // Extender
    kCharPubid = 1 << 5,      // PubidChar
    kCharNameStart = 1 << 6,  // Letter | '_' | ':'
    kCharName = 1 << 7,       // Letter | Digit | '.' | '-' | '_' | ':' | Extender
};

namespace detail {

constexpr bool isPubidByte(unsigned c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    if (c == 0x20 || c == 0x0D || c == 0x0A) return true;
    for (char p : "-'()+,./:=?;!*#@$_%")
        if (p && c == static_cast<unsigned char>(p)) return true;
    return false;
}

constexpr std::array<uint8_t, 256> makeLatin1Flags() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        uint8_t f = 0;
        if (c == 0x09 || c == 0x0A || c == 0x0D || c >= 0x20) f |= kCharChar;
        if (c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D) f |= kCharBlank;
        bool base = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
                    (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
        bool digit = c >= '0' && c <= '9';
        if (base) f |= kCharBase;
        if (digit) f |= kCharDigit;
        if (c == 0xB7) f |= kCharExtender;
        if (isPubidByte(c)) f |= kCharPubid;
        if (base || c == '_' || c == ':') f |= kCharNameStart;
        if (base || digit || c == '.' || c == '-' || c == '_' || c == ':' || c == 0xB7)
            f |= kCharName;
        t[c] = f;
    }
    return t;
}

inline constexpr std::array<uint8_t, 256> kLatin1Flags = makeLatin1Flags();

// Binary search of an inclusive, sorted range array.
template <typename Range>
constexpr bool inRanges(uint32_t ch, const Range *r, size_t n) {
    size_t lo = 0, hi = n;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (ch < r[mid].low)
            hi = mid;
        else if (ch <= r[mid].high)
            return true;
        else
            lo = mid + 1;
    }
    return false;
}

template <typename Range, size_t N>
constexpr bool inRanges(uint32_t ch, const Range (&r)[N]) {
    return inRanges(ch, r, N);
}

}  // namespace detail

// Flags of a code point below U+0100.
constexpr uint8_t latin1Flags(uint8_t c) { return detail::kLatin1Flags[c]; }

constexpr bool isCharCp(uint32_t c) {
    if (c < 0x100) return latin1Flags(static_cast<uint8_t>(c)) & kCharChar;
    return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

constexpr bool isBlankCp(uint32_t c) {
    return c < 0x100 && (latin1Flags(static_cast<uint8_t>(c)) & kCharBlank);
}

constexpr bool isBaseCharCp(uint32_t c) {
    if (c < 0x100) return latin1Flags(static_cast<uint8_t>(c)) & kCharBase;
    return c <= 0xD7A3 && detail::inRanges(c, detail::kBaseCharRanges);
}

constexpr bool isDigitCp(uint32_t c) {
    if (c < 0x100) return latin1Flags(static_cast<uint8_t>(c)) & kCharDigit;
    return c <= 0x0F29 && detail::inRanges(c, detail::kDigitRanges);
}

constexpr bool isCombiningCp(uint32_t c) {
    return c >= 0x300 && c <= 0x309A && detail::inRanges(c, detail::kCombiningRanges);
}

constexpr bool isExtenderCp(uint32_t c) {
    if (c < 0x100) return c == 0xB7;
    return c <= 0x30FE && detail::inRanges(c, detail::kExtenderRanges);
}

constexpr bool isIdeographicCp(uint32_t c) {
    return (c >= 0x4E00 && c <= 0x9FA5) || c == 0x3007 || (c >= 0x3021 && c <= 0x3029);
}

constexpr bool isPubidCp(uint32_t c) {
    return c < 0x100 && (latin1Flags(static_cast<uint8_t>(c)) & kCharPubid);
}

// Letter = BaseChar | Ideographic.
constexpr bool isLetterCp(uint32_t c) { return isBaseCharCp(c) || isIdeographicCp(c); }

}  // namespace ostrel
