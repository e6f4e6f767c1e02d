// Internal interface of the encoding module: the built-in converters, the
// shared scanning helpers they are built from, and the slot the HTML
// serializer fills with its output converter.
#pragma once

#include <ostrel/encoding.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/utf8.hpp"

namespace ostrel::enc {

// Error codes of the encoding domain.
enum : int {
    kErrNoName = 6000,
    kErrNullHandler = 6001,
    kErrExcessHandler = 6002,
    kErrConvFailed = 6003,
    kErrNoOutput = 6004,
};

// Raises an error of the encoding domain at the fatal level; `extra`
// fills the %s of msg (when it has one) and extra1 of the record.
void raiseError(int code, const char *msg, const char *extra);

// Formats up to four bytes as "0x%02X 0x%02X ..." into buf (at least 20
// bytes); only the bytes present are read.
void formatBytes(char *buf, size_t size, const unsigned char *p, size_t n);

// Length of the leading run of bytes below 0x80 in p[0..n).  Sixteen (or
// eight) bytes per step: every converter funnels its ASCII through here.
inline size_t asciiPrefix(const unsigned char *p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        if (mask) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        w &= 0x8080808080808080ull;
        // Little-endian hosts: the first high bit is the lowest set bit.
        if (w) {
            if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
                return i + static_cast<size_t>(__builtin_ctzll(w) >> 3);
            else
                return i + static_cast<size_t>(__builtin_clzll(w) >> 3);
        }
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// Copies the leading ASCII run of [p, pend) to o, keeping `reserve` bytes
// of room (which must be there).  True when it stopped at a byte from
// 0x80, with more than `reserve` bytes of room left; false when the input
// or the room ran out.
inline bool copyAscii(const unsigned char *&p, const unsigned char *pend, unsigned char *&o,
                      unsigned char *oend, size_t reserve = 0) {
#if defined(__SSE2__)
    // Blocks are stored whole and the cursors advance over the ASCII part
    // only: short runs between accented letters then cost no memcpy call.
    while (pend - p >= 16 && static_cast<size_t>(oend - o) >= reserve + 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (mask) {
            unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
            p += k;
            o += k;
            return true;
        }
        p += 16;
        o += 16;
    }
#endif
    size_t lim = std::min(static_cast<size_t>(pend - p), static_cast<size_t>(oend - o) - reserve);
    size_t k = asciiPrefix(p, lim);
    std::memcpy(o, p, k);
    p += k;
    o += k;
    return k < lim;
}

// Argument checks every converter shares: -1 for missing pointers or
// negative counts.
inline bool badArgs(const unsigned char *out, const int *outlen, const int *inlen) {
    return !out || !outlen || !inlen || *outlen < 0 || *inlen < 0;
}

// The initializing call (in = NULL) of an output function that writes no
// prologue.
inline int initNothing(int *outlen, int *inlen) {
    *outlen = 0;
    *inlen = 0;
    return 0;
}

// Stores the counts of a conversion and returns its result: ret when
// negative, else the bytes written.
inline int finish(const unsigned char *out, int *outlen, const unsigned char *in, int *inlen,
                  const unsigned char *o, const unsigned char *p, int ret) {
    *outlen = static_cast<int>(o - out);
    *inlen = static_cast<int>(p - in);
    return ret < 0 ? ret : *outlen;
}

// Outcome of decoding one multi-byte UTF-8 sequence.
enum : int32_t { kBadSequence = -2, kTruncated = -3 };

// Decodes the sequence starting at p (p < end, *p >= 0x80).  Returns the
// code point and sets len, or kBadSequence for a stray continuation byte,
// a lead above 0xF7 or a byte that is not a continuation where one must be,
// or kTruncated when the sequence is sound so far but the input ends
// inside it.  Overlong forms are not refused here.
inline int32_t decodeUtf8(const unsigned char *p, const unsigned char *end, int &len) {
    uint32_t cp;
    int n = decodeUtf8Seq(p, &cp, end);
    if (n == 0) return kBadSequence;
    if (n < 0) return kTruncated;
    len = n;
    return static_cast<int32_t>(cp);
}

// Built-in converters (the public ISO-8859-1 pair is in encoding.h).
int utf8Copy(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
int utf16leToUtf8(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
int utf16beToUtf8(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
int utf8ToUtf16le(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
int utf8ToUtf16be(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
int utf8ToUtf16(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
int asciiToUtf8(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
int utf8ToAscii(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);

// The HTML handler's output function (UTF8ToHtml), defined by the HTML
// tables module.
int htmlOutput(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);

// The handler for an encoding a document declares: what
// xmlFindCharEncodingHandler finds, else the registry handler known under
// another name in common use ("latin1", "ISO8859-1", ...).
xmlCharEncodingHandler *findDeclaredEncoding(const char *name);

// A built-in converter pair under its canonical (upper-case) name.
struct BuiltinConverter {
    const char *name;
    xmlCharEncodingInputFunc input;
    xmlCharEncodingOutputFunc output;
};

// The table-driven ISO-8859 handlers: parts 2-11 and 13-16, in that order.
inline constexpr int kIso8859Count = 14;
extern const BuiltinConverter kIso8859Converters[kIso8859Count];

// The single-byte code pages: WINDOWS-1250 ... WINDOWS-1258, KOI8-R,
// KOI8-U, MACINTOSH (Mac Roman).
inline constexpr int kCodepageCount = 12;
extern const BuiltinConverter kCodepageConverters[kCodepageCount];

// The East Asian multi-byte encodings: SHIFT_JIS, EUC-JP, ISO-2022-JP,
// GBK, GB18030, BIG5, EUC-KR.
inline constexpr int kCjkCount = 7;
extern const BuiltinConverter kCjkConverters[kCjkCount];

}  // namespace ostrel::enc
