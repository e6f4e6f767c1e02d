// The Unicode and Latin-1 converters: UTF-8 copy, UTF-16 in both byte
// orders (with and without a byte order mark), ISO-8859-1 and ASCII.
//
// Every converter follows the contract of encoding.h.  ASCII runs go
// through asciiPrefix (or a 16-unit SIMD block for UTF-16) and memcpy; only
// the other characters are handled one at a time.
#include "io/encoding.hpp"

#include <algorithm>

namespace ostrel::enc {
namespace {

using u8 = unsigned char;

inline u8 *putUtf8(u8 *o, uint32_t cp) {
    if (cp < 0x80) {
        *o++ = static_cast<u8>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<u8>(0xC0 | (cp >> 6));
        *o++ = static_cast<u8>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = static_cast<u8>(0xE0 | (cp >> 12));
        *o++ = static_cast<u8>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<u8>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<u8>(0xF0 | (cp >> 18));
        *o++ = static_cast<u8>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<u8>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<u8>(0x80 | (cp & 0x3F));
    }
    return o;
}

template <bool BE>
inline unsigned unitAt(const u8 *p) {
    return BE ? (static_cast<unsigned>(p[0]) << 8) | p[1] : p[0] | (static_cast<unsigned>(p[1]) << 8);
}

template <bool BE>
inline void putUnit(u8 *o, unsigned u) {
    o[BE ? 0 : 1] = static_cast<u8>(u >> 8);
    o[BE ? 1 : 0] = static_cast<u8>(u);
}

// UTF-16 to UTF-8.  An odd trailing byte and a high surrogate at the end
// of the input wait for more data; a high surrogate not followed by a low
// one, and a lone low surrogate, are refused (-2): either would put
// ill-formed UTF-8 into the library.  Each character starts only with at
// least 6 bytes of room.
template <bool BE>
int utf16ToUtf8(u8 *out, int *outlen, const u8 *in, int *inlen) {
    if (badArgs(out, outlen, inlen) || !in) return -1;
    const u8 *p = in;
    const u8 *pend = in + (*inlen & ~1);
    u8 *o = out;
    u8 *oend = out + *outlen;
    int ret = 0;
    while (p < pend) {
#if defined(__SSE2__)
        // Eight units per step while they are ASCII; the packed bytes are
        // stored whole and the cursor advances over the ASCII prefix only.
        while (pend - p >= 16 && oend - o >= 8 + 5) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            if constexpr (BE) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
            unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(v, v));
            if (mask == 0xFFFF) {
                p += 16;
                o += 8;
                continue;
            }
            unsigned ascii = static_cast<unsigned>(__builtin_ctz(~mask)) / 2;
            p += 2 * ascii;
            o += ascii;
            break;
        }
        if (p >= pend) break;
#endif
        if (oend - o < 6) break;
        unsigned u = unitAt<BE>(p);
        if (u < 0x80) {
            *o++ = static_cast<u8>(u);
            p += 2;
        } else if (u < 0xD800 || u >= 0xE000) {
            o = putUtf8(o, u);
            p += 2;
        } else if (u < 0xDC00) {
            if (pend - p < 4) break;  // the low half has not arrived yet
            unsigned low = unitAt<BE>(p + 2);
            if (low < 0xDC00 || low >= 0xE000) {
                ret = -2;
                break;
            }
            o = putUtf8(o, 0x10000 + ((u & 0x3FF) << 10) + (low & 0x3FF));
            p += 4;
        } else {
            ret = -2;  // a low surrogate with no high one before it
            break;
        }
    }
    return finish(out, outlen, in, inlen, o, p, ret);
}

// UTF-8 to UTF-16.  Characters above U+FFFF become surrogate pairs;
// surrogate code points and values from U+110000 have no UTF-16 form and
// are refused, like malformed sequences.  A sequence cut by the end of the
// input waits for more data.
template <bool BE>
int utf8ToUtf16(u8 *out, int *outlen, const u8 *in, int *inlen) {
    if (badArgs(out, outlen, inlen)) return -1;
    if (!in) return initNothing(outlen, inlen);
    const u8 *p = in;
    const u8 *pend = in + *inlen;
    u8 *o = out;
    u8 *oend = out + *outlen;
    int ret = 0;
    while (p < pend) {
#if defined(__SSE2__)
        while (pend - p >= 16 && oend - o >= 32) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            __m128i z = _mm_setzero_si128();
            __m128i lo = BE ? _mm_unpacklo_epi8(z, v) : _mm_unpacklo_epi8(v, z);
            __m128i hi = BE ? _mm_unpackhi_epi8(z, v) : _mm_unpackhi_epi8(v, z);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16), hi);
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (mask == 0) {
                p += 16;
                o += 32;
                continue;
            }
            unsigned ascii = static_cast<unsigned>(__builtin_ctz(mask));
            p += ascii;
            o += 2 * ascii;
            break;
        }
        if (p >= pend) break;
#endif
        unsigned c = *p;
        if (c < 0x80) {
            if (oend - o < 2) break;
            putUnit<BE>(o, c);
            o += 2;
            ++p;
            continue;
        }
        int len = 0;
        int32_t cp = decodeUtf8(p, pend, len);
        if (cp == kTruncated) break;
        if (cp < 0 || (cp >= 0xD800 && cp < 0xE000) || cp >= 0x110000) {
            ret = -2;
            break;
        }
        if (cp >= 0x10000) {
            if (oend - o < 4) break;
            unsigned v = static_cast<unsigned>(cp) - 0x10000;
            putUnit<BE>(o, 0xD800 | (v >> 10));
            putUnit<BE>(o + 2, 0xDC00 | (v & 0x3FF));
            o += 4;
        } else {
            if (oend - o < 2) break;
            putUnit<BE>(o, static_cast<unsigned>(cp));
            o += 2;
        }
        p += len;
    }
    return finish(out, outlen, in, inlen, o, p, ret);
}

// UTF-8 to a single-byte encoding whose characters are U+0000..limit.
// A sequence cut by the end of the input waits for more data.
int utf8ToLowRange(u8 *out, int *outlen, const u8 *in, int *inlen, int32_t limit) {
    if (badArgs(out, outlen, inlen)) return -1;
    if (!in) return initNothing(outlen, inlen);
    const u8 *p = in;
    const u8 *pend = in + *inlen;
    u8 *o = out;
    u8 *oend = out + *outlen;
    int ret = 0;
    while (p < pend && o < oend) {
        if (!copyAscii(p, pend, o, oend)) continue;
        int len = 0;
        int32_t cp = decodeUtf8(p, pend, len);
        if (cp == kTruncated) break;
        // Shortest forms only: an overlong ASCII letter is refused too.
        if (cp < 0x80 || cp > limit) {
            ret = -2;
            break;
        }
        *o++ = static_cast<u8>(cp);
        p += len;
    }
    return finish(out, outlen, in, inlen, o, p, ret);
}

}  // namespace

int utf8Copy(u8 *out, int *outlen, const u8 *in, int *inlen) {
    if (badArgs(out, outlen, inlen)) return -1;
    if (!in) return initNothing(outlen, inlen);
    int n = std::min(*inlen, *outlen);
    if (n) std::memcpy(out, in, static_cast<size_t>(n));
    *outlen = n;
    *inlen = n;
    return n;
}

int utf16leToUtf8(u8 *out, int *outlen, const u8 *in, int *inlen) {
    return utf16ToUtf8<false>(out, outlen, in, inlen);
}
int utf16beToUtf8(u8 *out, int *outlen, const u8 *in, int *inlen) {
    return utf16ToUtf8<true>(out, outlen, in, inlen);
}
int utf8ToUtf16le(u8 *out, int *outlen, const u8 *in, int *inlen) {
    return utf8ToUtf16<false>(out, outlen, in, inlen);
}
int utf8ToUtf16be(u8 *out, int *outlen, const u8 *in, int *inlen) {
    return utf8ToUtf16<true>(out, outlen, in, inlen);
}

// "UTF-16": little-endian, with a byte order mark written at
// initialization when there is room for it.
int utf8ToUtf16(u8 *out, int *outlen, const u8 *in, int *inlen) {
    if (badArgs(out, outlen, inlen)) return -1;
    if (in) return utf8ToUtf16le(out, outlen, in, inlen);
    *inlen = 0;
    if (*outlen < 2) {
        *outlen = 0;
        return 0;
    }
    out[0] = 0xFF;
    out[1] = 0xFE;
    *outlen = 2;
    return 2;
}

// ASCII to UTF-8.  A byte from 0x80 is not ASCII: -1 with the counts up to
// it (the drivers report -1 from a decoder as bad input, never as waiting
// for more data).
// Bytes are copied only while at least 6 bytes of room remain.
int asciiToUtf8(u8 *out, int *outlen, const u8 *in, int *inlen) {
    if (badArgs(out, outlen, inlen) || !in) return -1;
    size_t lim = *outlen > 5 ? static_cast<size_t>(*outlen - 5) : 0;
    lim = std::min(lim, static_cast<size_t>(*inlen));
    size_t k = asciiPrefix(in, lim);
    std::memcpy(out, in, k);
    return finish(out, outlen, in, inlen, out + k, in + k, k < lim ? -1 : 0);
}

int utf8ToAscii(u8 *out, int *outlen, const u8 *in, int *inlen) {
    return utf8ToLowRange(out, outlen, in, inlen, 0x7F);
}

}  // namespace ostrel::enc

extern "C" {

// ISO-8859-1 to UTF-8: every byte is a character.  Characters start only
// with at least 2 bytes of room, except that a final ASCII byte may fill
// the last place.
int isolat1ToUTF8(unsigned char *out, int *outlen, const unsigned char *in, int *inlen) {
    using namespace ostrel::enc;
    if (badArgs(out, outlen, inlen) || !in) return -1;
    const unsigned char *p = in;
    const unsigned char *pend = in + *inlen;
    unsigned char *o = out;
    unsigned char *oend = out + *outlen;
    while (p < pend && oend - o >= 2) {
        if (!copyAscii(p, pend, o, oend, 1)) continue;
        unsigned c = *p++;
        *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    if (p < pend && o < oend && *p < 0x80) *o++ = *p++;
    return finish(out, outlen, in, inlen, o, p, 0);
}

int UTF8Toisolat1(unsigned char *out, int *outlen, const unsigned char *in, int *inlen) {
    return ostrel::enc::utf8ToLowRange(out, outlen, in, inlen, 0xFF);
}

}  // extern "C"
