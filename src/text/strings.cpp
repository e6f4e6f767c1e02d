// Zero-terminated UTF-8 strings: copying, comparing, searching,
// concatenating, formatting and walking characters.
//
// These functions sit under every other module, so NULL is always a legal
// argument with a defined answer, lengths are checked before any
// allocation, and the scans use the C library's word-at-a-time routines
// where the contract allows.
#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/strings.h>

#include <bit>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/error.hpp"
#include "text/utf8.hpp"
#include "text/xstr.hpp"

namespace {

// Code of the "character out of range" reports.
constexpr int kErrInvalidChar = 9;

// Every case-insensitive function folds through this map: ASCII letters
// only, bytes from 0x80 up stand for themselves.
constexpr unsigned char foldByte(unsigned char c) {
    // Only the 26 capitals move, each by 32, so 'A' (0x41) becomes 'a' (0x61). Bytes of a
    // multi-byte UTF-8 character pass through unchanged, so folding cannot corrupt one.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

using ostrel::cs;

inline void reportNoMemory(const char *what) { ostrel::errMemory(XML_DOMAIN_PARSER, what); }

inline size_t byteLength(const xmlChar *s) { return std::strlen(cs(s)); }

// A fresh block of len + 1 bytes holding len bytes of src and a zero.
xmlChar *copyBytes(const void *src, size_t len) {
    // The caller owns the block. Exactly len bytes are read from src with no search for a zero, so
    // src must hold that many.
    auto *p = static_cast<xmlChar *>(xmlMallocAtomic(len + 1));
    if (!p) {
        reportNoMemory("copying a string");
        return nullptr;
    }
    if (len) std::memcpy(p, src, len);
    p[len] = 0;
    return p;
}

// Whether a + b still fits in a positive int.
inline bool sumFits(size_t a, size_t b) {
    // Subtracting instead of adding keeps size_t from wrapping. The first test must come first,
    // since it guarantees that INT_MAX - a does not go below zero.
    return a <= static_cast<size_t>(INT_MAX) && b <= static_cast<size_t>(INT_MAX) - a;
}

}  // namespace

extern "C" {

/* ---- copying and measuring ------------------------------------------ */

xmlChar *xmlStrndup(const xmlChar *cur, int len) {
    // Unlike xmlCharStrndup, this does not stop at a terminator: cur must have len readable bytes.
    // A len of 0 yields a fresh empty string, not NULL.
    if (!cur || len < 0) return nullptr;
    return copyBytes(cur, static_cast<size_t>(len));
}

xmlChar *xmlStrdup(const xmlChar *cur) {
    if (!cur) return nullptr;
    return copyBytes(cur, byteLength(cur));
}

xmlChar *xmlCharStrndup(const char *cur, int len) {
    if (!cur || len < 0) return nullptr;
    auto *p = static_cast<xmlChar *>(xmlMallocAtomic(static_cast<size_t>(len) + 1));
    if (!p) {
        reportNoMemory("copying a string");
        return nullptr;
    }
    // The copy stops after a zero byte, so a shorter source is safe.
    size_t n = strnlen(cur, static_cast<size_t>(len));
    std::memcpy(p, cur, n);
    // Fills the unused tail and the terminator in one go. With len 5 and source "ab", n is 2 and 5
    // - 2 + 1 = 4 zeros complete the 6-byte block.
    std::memset(p + n, 0, static_cast<size_t>(len) - n + 1);
    return p;
}

xmlChar *xmlCharStrdup(const char *cur) {
    if (!cur) return nullptr;
    return copyBytes(cur, std::strlen(cur));
}

// NULL and a length beyond INT_MAX both give 0, so a result of 0 does not prove the string is
// empty.
int xmlStrlen(const xmlChar *str) {
    if (!str) return 0;
    size_t n = byteLength(str);
    return n > static_cast<size_t>(INT_MAX) ? 0 : static_cast<int>(n);
}

xmlChar *xmlStrsub(const xmlChar *str, int start, int len) {
    if (!str || start < 0 || len < 0) return nullptr;
    // Stepping over start bytes must not cross the terminator, and the
    // copy stops there too when len runs past the end.
    size_t skip = strnlen(cs(str), static_cast<size_t>(start));
    // A start exactly at the end is refused too: for "abc", start 3 finds the terminator and gives
    // NULL, while start 2 with len 9 gives "c".
    if (skip < static_cast<size_t>(start) || str[skip] == 0) return nullptr;
    const xmlChar *from = str + skip;
    return copyBytes(from, strnlen(cs(from), static_cast<size_t>(len)));
}

/* ---- comparing --------------------------------------------------------- */

int xmlStrcmp(const xmlChar *str1, const xmlChar *str2) {
    // The pointer test also settles the case of two NULLs. A single NULL then sorts before any
    // string, the empty one included.
    if (str1 == str2) return 0;
    if (!str1) return -1;
    if (!str2) return 1;
    while (*str1 == *str2) {
        if (*str1 == 0) return 0;
        ++str1;
        ++str2;
    }
    // The bytes are unsigned, so those from 0x80 up sort after ASCII, and valid UTF-8 strings come
    // out in code point order.
    return static_cast<int>(*str1) - static_cast<int>(*str2);
}

int xmlStrEqual(const xmlChar *str1, const xmlChar *str2) {
    if (str1 == str2) return 1;
    if (!str1 || !str2) return 0;
    return std::strcmp(cs(str1), cs(str2)) == 0;
}

// Tests str against pref:name without building the joined string. For "xs", "int" and "xs:int",
// the loop consumes "xs", the colon is checked, and "int" is compared with the rest. With a NULL
// pref, str must equal name alone.
int xmlStrQEqual(const xmlChar *pref, const xmlChar *name, const xmlChar *str) {
    if (!pref) return xmlStrEqual(name, str);
    if (!name || !str) return 0;
    // A mismatch at the terminator of str ends the walk, so it never reads
    // past the end whatever the prefix holds.
    while (*pref) {
        if (*pref++ != *str++) return 0;
    }
    if (*str != ':') return 0;
    return xmlStrEqual(name, str + 1);
}

int xmlStrncmp(const xmlChar *str1, const xmlChar *str2, int len) {
    if (str1 == str2 || len <= 0) return 0;
    if (!str1) return -1;
    if (!str2) return 1;
    for (int i = 0; i < len; ++i) {
        if (str1[i] != str2[i]) return static_cast<int>(str1[i]) - static_cast<int>(str2[i]);
        // Both bytes are equal here, so a zero means both strings end together. Without the break,
        // the loop would read on past the two terminators whenever len is larger.
        if (str1[i] == 0) break;
    }
    return 0;
}

int xmlStrcasecmp(const xmlChar *str1, const xmlChar *str2) {
    if (str1 == str2) return 0;
    if (!str1) return -1;
    if (!str2) return 1;
    for (;; ++str1, ++str2) {
        int d = static_cast<int>(foldByte(*str1)) - static_cast<int>(foldByte(*str2));
        // One check of str1 is enough: only 0 folds to 0, so when d is 0 and str1 ends, str2 ends
        // as well. The sign follows the lower-case values: 'A' against '_' gives 97 - 95 = 2,
        // though the raw 'A' is smaller.
        if (d != 0 || *str1 == 0) return d;
    }
}

int xmlStrncasecmp(const xmlChar *str1, const xmlChar *str2, int len) {
    if (str1 == str2 || len <= 0) return 0;
    if (!str1) return -1;
    if (!str2) return 1;
    for (int i = 0; i < len; ++i) {
        int d = static_cast<int>(foldByte(str1[i])) - static_cast<int>(foldByte(str2[i]));
        if (d != 0 || str1[i] == 0) return d;
    }
    return 0;
}

int xmlUTF8Charcmp(const xmlChar *utf1, const xmlChar *utf2) {
    if (!utf1) return utf2 ? -1 : 0;
    // The lead byte of utf1 sets how many bytes are compared, for example two for 0xC3. A utf2
    // that ends sooner differs at its terminator, which stops the comparison there.
    return xmlStrncmp(utf1, utf2, xmlUTF8Size(utf1));
}

/* ---- searching ----------------------------------------------------------- */

const xmlChar *xmlStrchr(const xmlChar *str, xmlChar val) {
    // strchr would find the terminator when asked for 0; here a search for 0 finds nothing.
    if (!str || val == 0) return nullptr;
    return reinterpret_cast<const xmlChar *>(std::strchr(cs(str), val));
}

const xmlChar *xmlStrstr(const xmlChar *str, const xmlChar *val) {
    if (!str || !val) return nullptr;
    if (*val == 0) return str;
    return reinterpret_cast<const xmlChar *>(std::strstr(cs(str), cs(val)));
}

const xmlChar *xmlStrcasestr(const xmlChar *str, const xmlChar *val) {
    if (!str || !val) return nullptr;
    int n = xmlStrlen(val);
    if (n == 0) return str;
    unsigned char first = foldByte(*val);
    for (; *str; ++str) {
        // Comparing the first byte beforehand spares a call at most positions. Near the end of
        // str, the terminator differs from the byte in val, so the comparison stops without
        // reading beyond it.
        if (foldByte(*str) == first && xmlStrncasecmp(str, val, n) == 0) return str;
    }
    return nullptr;
}

/* ---- concatenating -------------------------------------------------------- */

xmlChar *xmlStrncat(xmlChar *cur, const xmlChar *add, int len) {
    // cur must be a heap block that xmlRealloc accepts, or NULL, in which case the result is a new
    // string. add must supply len readable bytes, since no terminator is looked for.
    if (!add || len == 0) return cur;
    if (len < 0) return nullptr;
    if (!cur) return xmlStrndup(add, len);
    size_t size = byteLength(cur);
    if (!sumFits(size, static_cast<size_t>(len))) return nullptr;
    // The block may move, so the caller must go on with the returned pointer, and add must not
    // point into cur.
    auto *p = static_cast<xmlChar *>(xmlRealloc(cur, size + static_cast<size_t>(len) + 1));
    if (!p) {
        // cur is still valid and still the caller's.
        reportNoMemory("appending to a string");
        return cur;
    }
    std::memcpy(p + size, add, static_cast<size_t>(len));
    p[size + static_cast<size_t>(len)] = 0;
    return p;
}

xmlChar *xmlStrncatNew(const xmlChar *str1, const xmlChar *str2, int len) {
    // A negative len means the whole of str2. This has to precede the next test, which catches the
    // 0 that xmlStrlen gives for a NULL str2. Neither input is changed, and the result is a new
    // block.
    if (len < 0) len = xmlStrlen(str2);
    if (!str2 || len == 0) return xmlStrdup(str1);
    if (!str1) return xmlStrndup(str2, len);
    size_t size = byteLength(str1);
    if (!sumFits(size, static_cast<size_t>(len))) return nullptr;
    auto *p = static_cast<xmlChar *>(xmlMalloc(size + static_cast<size_t>(len) + 1));
    if (!p) {
        // A copy of str1 alone would pass for success with str2 lost.
        reportNoMemory("concatenating strings");
        return nullptr;
    }
    std::memcpy(p, str1, size);
    std::memcpy(p + size, str2, static_cast<size_t>(len));
    p[size + static_cast<size_t>(len)] = 0;
    return p;
}

xmlChar *xmlStrcat(xmlChar *cur, const xmlChar *add) {
    if (!add) return cur;
    if (!cur) return xmlStrdup(add);
    return xmlStrncat(cur, add, xmlStrlen(add));
}

/* ---- formatting ---------------------------------------------------------- */

int xmlStrVPrintf(xmlChar *buf, int len, const char *msg, va_list ap) {
    // A length below 1 leaves no room even for the terminator.
    if (!buf || !msg || len <= 0) return -1;
    int ret = std::vsnprintf(reinterpret_cast<char *>(buf), static_cast<size_t>(len), msg, ap);
    // Guarantees a terminator even if vsnprintf fails. Its return value is the full length wanted,
    // not the length stored: "hello" into a 4-byte buffer leaves "hel" and returns 5.
    buf[len - 1] = 0;
    return ret;
}

int xmlStrPrintf(xmlChar *buf, int len, const char *msg, ...) {
    va_list ap;
    va_start(ap, msg);
    int ret = xmlStrVPrintf(buf, len, msg, ap);
    va_end(ap);
    return ret;
}

// Doubles each '%' so the text prints literally when used as a format. The string must be on the
// heap, because it is freed and *msg replaced when anything needs escaping. For "100%", size is 4
// and percents is 1, so 6 bytes hold "100%%" and its terminator.
xmlChar *xmlEscapeFormatString(xmlChar **msg) {
    if (!msg || !*msg) return nullptr;
    const xmlChar *src = *msg;
    size_t size = 0, percents = 0;
    for (const xmlChar *p = src; *p; ++p, ++size)
        if (*p == '%') ++percents;
    // Nothing to escape: the caller gets its own pointer back, so the result and *msg are one
    // block, to be freed once.
    if (percents == 0) return *msg;
    if (!sumFits(size, percents)) return nullptr;
    auto *out = static_cast<xmlChar *>(xmlMallocAtomic(size + percents + 1));
    if (!out) {
        // The original is released and *msg cleared, so the caller holds no unescaped text and has
        // nothing left to free.
        xmlFree(*msg);
        *msg = nullptr;
        reportNoMemory("escaping a format string");
        return nullptr;
    }
    xmlChar *q = out;
    for (const xmlChar *p = src; *p; ++p) {
        *q++ = *p;
        if (*p == '%') *q++ = '%';
    }
    *q = 0;
    xmlFree(*msg);
    *msg = out;
    return out;
}

/* ---- UTF-8 ------------------------------------------------------------------ */

int xmlUTF8Size(const xmlChar *utf) {
    if (!utf) return -1;
    unsigned char c = *utf;
    if (c < 0x80) return 1;
    // The count of leading one bits is the sequence length: 0xE2 is 11100010, which gives 3. Only
    // this byte is examined, so the result does not prove that the following bytes exist.
    int ones = std::countl_one(c);  // 1 for a continuation byte, 8 for 0xFF
    return (ones == 1 || ones == 8) ? -1 : ones;
}

// On entry *len is the number of bytes available; on return it is the number consumed, or 0 with a
// result of -1 on failure. The value is not checked for overlong forms or surrogates.
int xmlGetUTF8Char(const unsigned char *utf, int *len) {
    if (!utf || !len) goto error;
    {
        // The enclosing braces end the scope of these variables before the error label, since C++
        // forbids a goto that jumps past an initialization into its scope.
        int avail = *len;
        if (avail < 1) goto error;
        unsigned c = utf[0];
        if (c < 0x80) {
            *len = 1;
            return static_cast<int>(c);
        }
        if (avail < 2 || !ostrel::isUtf8Cont(utf[1])) goto error;
        if ((c & 0xE0) != 0xE0) {
            // Below 0xE0, a stray continuation byte included: two bytes.
            *len = 2;
            return static_cast<int>(((c & 0x1F) << 6) | (utf[1] & 0x3F));
        }
        if (avail < 3 || !ostrel::isUtf8Cont(utf[2])) goto error;
        if ((c & 0xF0) != 0xF0) {
            *len = 3;
            // For E2 82 AC this is 0x2000 | 0x80 | 0x2C = 0x20AC.
            return static_cast<int>(((c & 0x0F) << 12) | ((utf[1] & 0x3F) << 6) | (utf[2] & 0x3F));
        }
        if ((c & 0xF8) != 0xF0 || avail < 4 || !ostrel::isUtf8Cont(utf[3])) goto error;
        *len = 4;
        return static_cast<int>(((c & 0x07) << 18) | ((utf[1] & 0x3F) << 12) |
                                ((utf[2] & 0x3F) << 6) | (utf[3] & 0x3F));
    }
error:
    if (len) *len = 0;
    return -1;
}

int xmlCheckUTF8(const unsigned char *utf) {
    if (!utf) return 0;
    const unsigned char *p = utf;
    for (;;) {
        p = ostrel::skipAscii(p);
        unsigned c = *p;
        if (c == 0) return 1;
        // The terminator is not a continuation byte, so this stops at it.
        uint32_t cp;
        // Only the structure is tested: cp is not looked at afterwards, so overlong forms and
        // surrogates count as well-formed here.
        int n = ostrel::decodeUtf8Seq(p, &cp);
        if (n <= 0) return 0;
        p += n;
    }
}

int xmlUTF8Strlen(const xmlChar *utf) {
    if (!utf) return -1;
    size_t count = 0;
    const xmlChar *p = utf;
    for (;;) {
        const xmlChar *q = ostrel::skipAscii(p);
        // An ASCII run counts one character per byte, so its length is added at once. For 61 C3 A9
        // E2 82 AC, the run adds 1 and the two sequences add 1 each, giving 3.
        count += static_cast<size_t>(q - p);
        p = q;
        unsigned c = *p;
        if (c == 0) break;
        // Each byte is read only after the one before it proved to be a continuation byte, so a
        // sequence cut short by the terminator returns -1 without reading further.
        if (!ostrel::isUtf8Cont(p[1])) return -1;
        size_t n = 2;
        if (c >= 0xE0) {
            if (!ostrel::isUtf8Cont(p[2])) return -1;
            n = 3;
            if (c >= 0xF0) {
                if ((c & 0xF8) != 0xF0 || !ostrel::isUtf8Cont(p[3])) return -1;
                n = 4;
            }
        }
        p += n;
        ++count;
    }
    return count > static_cast<size_t>(INT_MAX) ? 0 : static_cast<int>(count);
}

// Gives the bytes taken by the first len characters, stopping at the terminator. For 61 C3 A9 E2
// 82 AC, a len of 2 gives 1 + 2 = 3. Malformed input is stepped over leniently, not reported.
int xmlUTF8Strsize(const xmlChar *utf, int len) {
    if (!utf || len <= 0) return 0;
    const xmlChar *p = ostrel::utf8Advance(utf, static_cast<size_t>(len));
    size_t n = static_cast<size_t>(p - utf);
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

xmlChar *xmlUTF8Strndup(const xmlChar *utf, int len) {
    if (!utf || len < 0) return nullptr;
    size_t n = static_cast<size_t>(xmlUTF8Strsize(utf, len));
    // Out of memory is the caller's to report here.
    auto *p = static_cast<xmlChar *>(xmlMallocAtomic(n + 1));
    if (!p) return nullptr;
    std::memcpy(p, utf, n);
    p[n] = 0;
    return p;
}

// A pos equal to the character count gives a pointer to the terminator; one more gives NULL. In
// "ab", pos 2 is the end and pos 3 fails, as does a malformed character on the way.
const xmlChar *xmlUTF8Strpos(const xmlChar *utf, int pos) {
    if (!utf || pos < 0) return nullptr;
    while (pos-- > 0) {
        utf = ostrel::utf8StepStrict(utf);
        if (!utf) return nullptr;
    }
    return utf;
}

// The result counts characters, not bytes: 'b' in 61 C3 A9 62 is at 2, though its byte offset is
// 3. Only the first character of utfchar is sought.
int xmlUTF8Strloc(const xmlChar *utf, const xmlChar *utfchar) {
    if (!utf || !utfchar) return -1;
    int size = xmlUTF8Strsize(utfchar, 1);
    for (int i = 0; *utf; ++i) {
        if (xmlStrncmp(utf, utfchar, size) == 0) return i;
        utf = ostrel::utf8StepStrict(utf);
        if (!utf || i == INT_MAX) return -1;
    }
    return -1;
}

xmlChar *xmlUTF8Strsub(const xmlChar *utf, int start, int len) {
    if (!utf || start < 0 || len < 0) return nullptr;
    // Unlike xmlStrsub, a start exactly at the end succeeds and yields an empty string, because
    // xmlUTF8Strpos accepts that position.
    const xmlChar *from = xmlUTF8Strpos(utf, start);
    if (!from) return nullptr;
    return xmlUTF8Strndup(from, len);
}

int xmlCopyCharMultiByte(xmlChar *out, int val) {
    if (!out) return 0;
    // out needs room for up to four bytes, and no terminator is added. A negative val turns into a
    // huge unsigned value, so it falls above U+10FFFF, writes nothing and is reported below.
    int n = ostrel::encodeUtf8(out, static_cast<uint32_t>(val));
    if (n == 0)
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_PARSER,
                        kErrInvalidChar, XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, 0,
                        0, "Internal error, xmlCopyCharMultiByte 0x%X out of bound\n",
                        static_cast<unsigned>(val));
    return n;
}

int xmlCopyChar(int /*len*/, xmlChar *out, int val) {
    if (!out) return 0;
    // ASCII is stored directly. The test for val >= 0 sends negative values on to
    // xmlCopyCharMultiByte, which reports them and returns 0.
    if (val >= 0 && val < 0x80) {
        *out = static_cast<xmlChar>(val);
        return 1;
    }
    return xmlCopyCharMultiByte(out, val);
}

}  // extern "C"
