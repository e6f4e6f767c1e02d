// The UTF-8 rules, inline, for every module that reads or writes UTF-8:
// the string functions, the parser's cursor and character writer, the
// HTML parser, the encoders, the DTD and regular-expression scanners.
#pragma once

#include <ostrel/strings.h>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ostrel {

// 0x80-0xBF.
constexpr bool isUtf8Cont(xmlChar c) { return (c & 0xC0) == 0x80; }

// First byte at or after p that is 0 or at least 0x80.
inline const xmlChar *skipAscii(const xmlChar *p) {
    while (*p != 0 && *p < 0x80) ++p;
    return p;
}

// Steps over n characters the lenient way: each lead byte takes as many
// following bytes as it has leading one bits minus one, never stepping
// over the terminator.  Stops early at the terminator.
inline const xmlChar *utf8Advance(const xmlChar *p, size_t n) {
    while (n > 0 && *p) {
        xmlChar c = *p++;
        if (c & 0x80) {
            for (int extra = std::countl_one(c) - 1; extra > 0 && *p; --extra) ++p;
        }
        --n;
    }
    return p;
}

// Steps over one character the strict way: nullptr at the terminator, at a
// lead byte 0x80-0xBF, or when a continuation byte is missing.
inline const xmlChar *utf8StepStrict(const xmlChar *p) {
    xmlChar c = *p++;
    if (c == 0) return nullptr;
    if (c & 0x80) {
        if ((c & 0xC0) != 0xC0) return nullptr;
        for (int extra = std::countl_one(c) - 1; extra > 0; --extra)
            if (!isUtf8Cont(*p++)) return nullptr;
    }
    return p;
}

// Decodes the multi-byte sequence at p (lead byte 0x80 or more) without
// judging its value: a lead byte 0xC0..0xF7 takes one to three
// continuation bytes.  Returns the sequence's length and stores the value
// in *cp; 0 when it is malformed (another lead byte, or a byte that should
// continue the sequence does not); -1 when end comes first and the bytes
// before it are sound.  Without end the read stops at the first byte that
// is not a continuation byte, so it never passes a 0 terminator.
inline int decodeUtf8Seq(const xmlChar *p, uint32_t *cp, const xmlChar *end = nullptr) {
    unsigned c = p[0];
    int n;
    uint32_t v;
    if (c < 0xC0) return 0;
    if (c < 0xE0) {
        n = 2;
        v = c & 0x1F;
    } else if (c < 0xF0) {
        n = 3;
        v = c & 0x0F;
    } else if (c < 0xF8) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        if (end && end - p <= i) return -1;
        if (!isUtf8Cont(p[i])) return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    *cp = v;
    return n;
}

// Whether a value decodeUtf8Seq read in len bytes is in its shortest form
// and at most U+10FFFF.
constexpr bool utf8Shortest(uint32_t cp, int len) {
    constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    return cp >= kMin[len] && cp <= 0x10FFFF;
}

// Length of the well-formed UTF-8 character at p (lead byte 0x80 or
// more), or 0 when it is malformed, overlong, a surrogate or above
// U+10FFFF, or, without NonChars, U+FFFE or U+FFFF: XML's Char excludes
// those two, HTML text admits them.  With end, the sequence must also end
// by end; without it the read stops at the first byte that is not a
// continuation byte, so it never passes a 0 terminator.  This is the
// scanners' test for a run of text, so the two-byte case, which needs no
// value, comes first.
template <bool NonChars = false>
inline int utf8CharLen(const xmlChar *p, const xmlChar *end = nullptr) {
    unsigned c = p[0];
    uint32_t cp;
    int n;
    if (c >= 0xC2 && c < 0xE0) {
        if (end && end - p < 2) return 0;
        if (!isUtf8Cont(p[1])) return 0;
        return 2;  // C2..DF never encode below 0x80 nor a non-character
    } else if (c >= 0xE0 && c < 0xF0) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c < 0xF5) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (end && end - p < n) return 0;
    for (int i = 1; i < n; i++) {
        if (!isUtf8Cont(p[i])) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (n == 3) {
        if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000) || (!NonChars && cp > 0xFFFD)) return 0;
    } else if (cp < 0x10000 || cp > 0x10FFFF) {
        return 0;
    }
    return n;
}

// Writes cp as UTF-8 (1 to 4 bytes) and returns the count; 0, writing
// nothing, above U+10FFFF.
inline int encodeUtf8(xmlChar *out, uint32_t cp) {
    if (cp < 0x80) {
        out[0] = static_cast<xmlChar>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<xmlChar>(0xC0 | (cp >> 6));
        out[1] = static_cast<xmlChar>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<xmlChar>(0xE0 | (cp >> 12));
        out[1] = static_cast<xmlChar>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<xmlChar>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp <= 0x10FFFF) {
        out[0] = static_cast<xmlChar>(0xF0 | (cp >> 18));
        out[1] = static_cast<xmlChar>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<xmlChar>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<xmlChar>(0x80 | (cp & 0x3F));
        return 4;
    }
    return 0;
}

}  // namespace ostrel
