// The character rules of XML, inline, for every scanner of the library:
// the Appendix B classes of XML 1.0, the blank test, the name rules of
// both editions, the classes of the bytes of UTF-8 text the name scanners
// use, and the digits of character references.  Code points below U+0100
// are one lookup in a flag table; the rest is a binary search over the
// Appendix B ranges.  The exported predicates (xmlIsChar, ...) are thin
// wrappers over these.
#pragma once

#include <ostrel/strings.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/chars_ranges.hpp"

namespace ostrel {

// Bits of the flag table.  The first four classify a code point below
// U+0100 (Char and Extender need no bit there: Char is every byte from
// 0x20 on plus three controls, and U+00B7 is the only Extender); the byte
// classes classify a byte of UTF-8 text and are set for ASCII bytes only,
// so that the lead or continuation byte of a multi-byte sequence ends an
// ASCII name run and sends the scanner to its full path.  Eight bits keep
// the table at 256 bytes and its lookups single byte loads in the name
// scanners' inner loops (a 16-bit table measured 1-3% slower on
// attribute-heavy input).
enum CharFlag : uint8_t {
    kCharBlank = 1 << 0,      // S: space, tab, line feed, carriage return
    kCharBase = 1 << 1,       // BaseChar (= Letter below U+0100)
    kCharDigit = 1 << 2,      // Digit
    kCharPubid = 1 << 3,      // PubidChar
    kByteNameStart = 1 << 4,  // ASCII NameStartChar: letters, '_', ':'
    kByteName = 1 << 5,       // ASCII NameChar: those, digits, '-', '.'
    kByteNcStart = 1 << 6,    // the same without ':' (NCName)
    kByteNc = 1 << 7,
};

// S, for a byte of UTF-8 text or a code point: space, tab, line feed,
// carriage return.  Four comparisons, which the compiler folds into one
// bit test; it is the test of the scanners' innermost loops.
constexpr bool isBlankByte(unsigned c) { return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD; }

namespace detail {

constexpr bool isPubidByte(unsigned c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    if (c == 0x20 || c == 0x0D || c == 0x0A) return true;
    for (char p : "-'()+,./:=?;!*#@$_%")
        if (p && c == static_cast<unsigned char>(p)) return true;
    return false;
}

constexpr std::array<uint8_t, 256> makeCharFlags() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        uint8_t f = 0;
        if (isBlankByte(c)) f |= kCharBlank;
        bool base = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
                    (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
        bool digit = c >= '0' && c <= '9';
        if (base) f |= kCharBase;
        if (digit) f |= kCharDigit;
        if (isPubidByte(c)) f |= kCharPubid;
        if (c < 0x80) {
            bool start = base || c == '_';
            bool name = start || digit || c == '.' || c == '-';
            if (start) f |= kByteNcStart | kByteNameStart;
            if (name) f |= kByteNc | kByteName;
            if (c == ':') f |= kByteNameStart | kByteName;
        }
        t[c] = f;
    }
    return t;
}

inline constexpr std::array<uint8_t, 256> kCharFlags = makeCharFlags();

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

// Flags of a code point below U+0100, or of a byte of UTF-8 text.
constexpr uint8_t charFlags(uint8_t c) { return detail::kCharFlags[c]; }

constexpr bool isCharCp(uint32_t c) {
    if (c < 0x100) return c >= 0x20 || c == 0x9 || c == 0xA || c == 0xD;
    return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

constexpr bool isBlankCp(uint32_t c) {
    return c < 0x100 && (charFlags(static_cast<uint8_t>(c)) & kCharBlank);
}

constexpr bool isBaseCharCp(uint32_t c) {
    if (c < 0x100) return charFlags(static_cast<uint8_t>(c)) & kCharBase;
    return c <= 0xD7A3 && detail::inRanges(c, detail::kBaseCharRanges);
}

constexpr bool isDigitCp(uint32_t c) {
    if (c < 0x100) return charFlags(static_cast<uint8_t>(c)) & kCharDigit;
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
    return c < 0x100 && (charFlags(static_cast<uint8_t>(c)) & kCharPubid);
}

// Letter = BaseChar | Ideographic.
constexpr bool isLetterCp(uint32_t c) { return isBaseCharCp(c) || isIdeographicCp(c); }

// NameStartChar and NameChar of the fifth edition of XML 1.0.
constexpr bool isNameStartCp(uint32_t c) {
    if (c < 0x80) return charFlags(static_cast<uint8_t>(c)) & kByteNameStart;
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}
constexpr bool isNameCp(uint32_t c) {
    if (c < 0x80) return charFlags(static_cast<uint8_t>(c)) & kByteName;
    return isNameStartCp(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x203F && c <= 0x2040);
}

// The same under the rules of the earlier editions (Appendix B classes).
constexpr bool isNameStartOldCp(uint32_t c) { return isLetterCp(c) || c == '_' || c == ':'; }
constexpr bool isNameOldCp(uint32_t c) {
    return isLetterCp(c) || isDigitCp(c) || c == '.' || c == '-' || c == '_' || c == ':' ||
           isCombiningCp(c) || isExtenderCp(c);
}

// The value of c as a digit of a character reference (decimal, or
// hexadecimal with hex, either case), or -1.
constexpr int charRefDigit(unsigned c, bool hex) {
    if (c - '0' < 10u) return static_cast<int>(c - '0');
    if (hex && (c | 0x20) - 'a' < 6u) return static_cast<int>((c | 0x20) - 'a' + 10);
    return -1;
}

// Beyond the last code point: a character reference's value saturates here.
inline constexpr uint32_t kCharRefLimit = 0x110000;

// Adds digit d to the value of a character reference.  The value
// saturates at kCharRefLimit, so digit runs of any length never overflow
// and an out-of-range reference stays out of range.
constexpr uint32_t charRefAccumulate(uint32_t val, int d, bool hex) {
    uint32_t v = val * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    return v > kCharRefLimit ? kCharRefLimit : v;
}

}  // namespace ostrel
