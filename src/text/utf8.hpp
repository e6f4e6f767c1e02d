// Small inline UTF-8 helpers shared by the string functions, the parser's
// character writer and the encoders.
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
