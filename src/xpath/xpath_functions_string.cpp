// The string functions of the core library: concat(), contains(),
// starts-with(), substring() and its before/after forms, normalize-space(),
// translate() and escape-uri().  Lengths and positions count characters
// of the UTF-8 text.
#include <ostrel/xpath.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"
#include "xpath/xpath_functions.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {

using P = xmlXPathParserContextPtr;

// Counts bytes, not characters, and takes NULL as empty.
inline size_t len(const xmlChar *s) { return s ? std::strlen(reinterpret_cast<const char *>(s)) : 0; }

// Length of the UTF-8 sequence starting with lead byte c; 0 when c cannot
// start one.
inline int seqLen(xmlChar c) {
    // The high bits of the lead byte give the length: 0xC3 & 0xE0 is 0xC0, so 2 bytes.
    // Continuation bytes, 0x80 to 0xBF, match none of the tests and give 0.
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 0;
}

// Advances over n characters of s, stopping at its end.
const xmlChar *skipChars(const xmlChar *s, long n) {
    while (n > 0 && *s) {
        // A byte that cannot start a sequence counts as one character, so the scan always moves
        // on. The inner loop tests each byte, which keeps a sequence cut short from carrying it
        // past the terminator.
        int l = seqLen(*s);
        if (!l) l = 1;
        for (int k = 0; k < l && *s; ++k) ++s;
        --n;
    }
    return s;
}

// Pops the string argument on top after converting it; NULL after an error.
xmlXPathObjectPtr popString(P ctxt) {
    // Conversion comes before the pop because it works on the top of the stack.
    if (!castTopToString(ctxt)) return nullptr;
    return valuePop(ctxt);
}

// Pops the two string arguments (b on top, then a) of a two-argument
// function; false after an error.
bool popTwoStrings(P ctxt, int nargs, xmlXPathObjectPtr *a, xmlXPathObjectPtr *b) {
    // The arity check covers both arguments before either is popped. On false nothing is left for
    // the caller to release; on true it owns both objects.
    if (!checkArity(ctxt, nargs, 2)) return false;
    *b = popString(ctxt);
    if (!*b) return false;
    *a = popString(ctxt);
    if (!*a) {
        releaseObject(ctxt->context, *b);
        return false;
    }
    return true;
}

void release2(P ctxt, xmlXPathObjectPtr a, xmlXPathObjectPtr b) {
    releaseObject(ctxt->context, a);
    releaseObject(ctxt->context, b);
}

// Offset of the first occurrence of needle in hay, -1 when absent; the
// empty needle occurs at 0.
long findBytes(const xmlChar *hay, const xmlChar *needle) {
    // The search is by bytes. In valid UTF-8 that finds whole characters, since a lead byte never
    // looks like a continuation byte.
    if (!needle || !*needle) return 0;
    if (!hay) return -1;
    const char *r = std::strstr(reinterpret_cast<const char *>(hay), reinterpret_cast<const char *>(needle));
    return r ? r - reinterpret_cast<const char *>(hay) : -1;
}

// Rounds half upward the way substring() positions do.
inline double roundHalfUp(double x) {
    // 2.5 gives 3 and -1.5 gives -1, where std::round would give -2. NaN and the infinities come
    // back unchanged, as the comparison is false for them.
    double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}


}  // namespace

// The arguments are popped last to first, and each is put in front of the text gathered so far.
// For ("a", "b", "c") the accumulator goes from "c" to "bc" to "abc".
void xmlXPathConcatFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!ctxt) return;
    if (nargs < 2) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_ARITY);
        return;
    }
    if (ctxt->valueCount < ctxt->valueFrame + nargs) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_STACK);
        return;
    }
    // The last argument accumulates the text from right to left.
    xmlXPathObjectPtr acc = popString(ctxt);
    if (!acc) return;
    for (int k = 1; k < nargs; ++k) {
        xmlXPathObjectPtr cur = popString(ctxt);
        if (!cur) {
            releaseObject(ctxt->context, acc);
            return;
        }
        size_t l1 = len(cur->stringValue), l2 = len(acc->stringValue);
        auto *s = static_cast<xmlChar *>(xmlMallocAtomic(l1 + l2 + 1));
        if (!s) {
            release2(ctxt, acc, cur);
            errMemory(ctxt->context, "concatenating strings\n");
            xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
            return;
        }
        if (l1) std::memcpy(s, cur->stringValue, l1);
        if (l2) std::memcpy(s + l1, acc->stringValue, l2);
        s[l1 + l2] = 0;
        // The object just popped is reused as the new accumulator: its old text is freed and
        // replaced by the joined one, and the former accumulator is released.
        xmlFree(cur->stringValue);
        cur->stringValue = s;
        releaseObject(ctxt->context, acc);
        acc = cur;
    }
    valuePush(ctxt, acc);
}

void xmlXPathContainsFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    xmlXPathObjectPtr a, b;
    if (!popTwoStrings(ctxt, nargs, &a, &b)) return;
    // An empty second string is found at offset 0, so the result is then true.
    bool r = findBytes(a->stringValue, b->stringValue) >= 0;
    release2(ctxt, a, b);
    pushBoolean(ctxt, r);
}

void xmlXPathStartsWithFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    xmlXPathObjectPtr a, b;
    if (!popTwoStrings(ctxt, nargs, &a, &b)) return;
    size_t n = len(b->stringValue);
    // The empty prefix is settled first, so memcmp is not given a NULL pointer. The length test
    // keeps it from reading beyond the first string.
    bool r = n == 0 || (len(a->stringValue) >= n && std::memcmp(a->stringValue, b->stringValue, n) == 0);
    release2(ctxt, a, b);
    pushBoolean(ctxt, r);
}

void xmlXPathSubstringBeforeFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    xmlXPathObjectPtr a, b;
    if (!popTwoStrings(ctxt, nargs, &a, &b)) return;
    long at = findBytes(a->stringValue, b->stringValue);
    // Absent (-1) and found at the very start (0) both give the empty string. For "key=value" and
    // "=", the offset 3 keeps "key".
    xmlChar *r = dupBytes(strOr(a->stringValue), at > 0 ? static_cast<size_t>(at) : 0);
    release2(ctxt, a, b);
    pushString(ctxt, r);
}

void xmlXPathSubstringAfterFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    xmlXPathObjectPtr a, b;
    if (!popTwoStrings(ctxt, nargs, &a, &b)) return;
    long at = findBytes(a->stringValue, b->stringValue);
    xmlChar *r;
    if (at < 0) {
        r = dupBytes("", 0);
    } else {
        // Skips the match itself: for "key=value" and "=", 3 + 1 leads to "value". An empty second
        // string gives offset 0 and length 0, hence the whole text.
        const xmlChar *from = strOr(a->stringValue) + at + len(b->stringValue);
        r = dupStr(from);
    }
    release2(ctxt, a, b);
    pushString(ctxt, r);
}

// Turns the arguments into a range of character positions, from i up to but not including j,
// counted from 1. substring("abcdef", 2.5, 2) rounds the start to 3 and the end to 3 + 2 = 5,
// which selects "cd".
void xmlXPathSubstringFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!ctxt) return;
    if (nargs != 2 && nargs != 3) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_ARITY);
        return;
    }
    if (ctxt->valueCount < ctxt->valueFrame + nargs) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_STACK);
        return;
    }
    double length = 0;
    // The length is the last argument, so it is on top and has to be taken off before the start.
    if (nargs == 3) {
        castTopToNumber(ctxt);
        if (ctxt->error || !checkTop(ctxt, XML_XPATH_NUMBER)) return;
        length = xmlXPathPopNumber(ctxt);
    }
    castTopToNumber(ctxt);
    if (ctxt->error || !checkTop(ctxt, XML_XPATH_NUMBER)) return;
    double start = xmlXPathPopNumber(ctxt);
    xmlXPathObjectPtr str = popString(ctxt);
    if (!str) return;

    long i, j = INT_MAX;
    // The comparison is negated so that NaN also takes this branch. With i at INT_MAX, i < j
    // cannot hold and the result is empty. The range test also keeps the cast to long within
    // bounds.
    if (!(start < INT_MAX))
        i = INT_MAX;  // also NaN
    else if (start >= 1.0)
        i = static_cast<long>(roundHalfUp(start));
    else
        i = 1;
    if (nargs == 3) {
        // The end is computed from the unclamped start, so positions before the first character
        // use up length: for "abcdef", -1 and 4 the end is 3 while i is 1, which gives "ab". An
        // infinite start and length of opposite sign add up to NaN and select nothing.
        double end = roundHalfUp(start) + roundHalfUp(length);
        if (!(end >= 1.0))
            j = 1;  // also NaN
        else if (end < INT_MAX)
            j = static_cast<long>(end);
    }
    xmlChar *r;
    if (i < j) {
        // The second skip goes on from the first, so the prefix is scanned once. Both stop at the
        // end of the text, so a j of INT_MAX simply means the rest.
        const xmlChar *from = skipChars(strOr(str->stringValue), i - 1);
        const xmlChar *to = skipChars(from, j - i);
        r = dupBytes(from, static_cast<size_t>(to - from));
    } else {
        r = dupBytes("", 0);
    }
    releaseObject(ctxt->context, str);
    pushString(ctxt, r);
}

void xmlXPathNormalizeFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!ctxt) return;
    if (nargs == 0) {
        xmlChar *s = contextNodeString(ctxt);
        pushString(ctxt, s);
        if (ctxt->error) return;
        nargs = 1;
    }
    if (!checkArity(ctxt, nargs, 1) || !castTopToString(ctxt)) return;
    // The string stays on the stack and is edited there, becoming the result without a pop or
    // push.
    xmlChar *s = ctxt->value->stringValue;
    if (!s) return;
    // In place: the result is never longer than the text.
    xmlChar *out = s;
    const xmlChar *in = s;
    while (isBlankByte(*in)) ++in;
    bool gap = false;
    // A run of blanks is only remembered and is written as one space when another character
    // follows, so trailing blanks vanish: "  a  b " becomes "a b". At least one blank has been
    // read for each space written, so out never overtakes in.
    for (; *in; ++in) {
        if (isBlankByte(*in)) {
            gap = true;
            continue;
        }
        if (gap) *out++ = ' ';
        gap = false;
        *out++ = *in;
    }
    *out = 0;
}

// Replaces each character found in the second string by the one at the same place in the third, or
// drops it if the third is too short. translate("bar", "ar", "x") keeps b, turns a into x and
// drops r, giving "bx".
void xmlXPathTranslateFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 3)) return;
    xmlXPathObjectPtr to = popString(ctxt);
    if (!to) return;
    xmlXPathObjectPtr from = popString(ctxt);
    if (!from) {
        releaseObject(ctxt->context, to);
        return;
    }
    xmlXPathObjectPtr str = popString(ctxt);
    if (!str) {
        release2(ctxt, from, to);
        return;
    }
    const xmlChar *toS = strOr(to->stringValue), *fromS = strOr(from->stringValue);
    int toLen = xmlUTF8Strlen(toS);
    Vec<xmlChar> out;
    bool ok = true;
    for (const xmlChar *c = strOr(str->stringValue); *c && ok;) {
        int l = seqLen(*c);
        // The terminator is not a continuation byte, so a sequence cut off by the end of the text
        // is caught before anything beyond it is read.
        for (int k = 1; k < l && l; ++k)
            if ((c[k] & 0xC0) != 0x80) l = 0;
        if (!l) {
            genericPrintf("xmlXPathTranslateFunction: Invalid UTF8 string\n");
            // Ends the loop with ok still true, so what was translated before the bad byte becomes
            // the result.
            break;
        }
        // The offset counts characters, as toLen does, so the two can be compared even when the
        // characters differ in byte length. A negative offset means the character is not listed
        // and is copied unchanged.
        int off = xmlUTF8Strloc(fromS, c);
        const xmlChar *piece = c;
        int pieceLen = l;
        if (off >= 0) {
            if (off < toLen) {
                piece = xmlUTF8Strpos(toS, off);
                pieceLen = piece ? seqLen(*piece) : 0;
            } else {
                pieceLen = 0;
            }
        }
        for (int k = 0; k < pieceLen && ok; ++k) ok = out.push(piece[k]);
        c += l;
    }
    if (ok) ok = out.push(0);
    xmlChar *r = ok ? out.release() : dupBytes("", 0);
    releaseObject(ctxt->context, str);
    release2(ctxt, from, to);
    pushString(ctxt, r);
}

namespace ostrel::xpath {

// Works byte by byte, so each byte of a multibyte character gets its own escape: 0xC3 0xA9 becomes
// "%C3%A9". With the flag false "a b/c" gives "a%20b/c"; with it true the slash becomes "%2F" as
// well.
void escapeUriFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 2)) return;
    // The flag is the second argument and so lies on top; it must be popped before the string.
    int escapeReserved = xmlXPathPopBoolean(ctxt);
    if (ctxt->error) return;
    xmlXPathObjectPtr str = popString(ctxt);
    if (!str) return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto isHex = [](xmlChar c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    Vec<xmlChar> out;
    bool ok = true;
    for (const xmlChar *c = strOr(str->stringValue); *c && ok; ++c) {
        xmlChar b = *c;
        // strchr would also find the terminating zero of its list, but b is never 0 here because
        // the loop ends there.
        bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                    std::strchr("-_.!~*'()", b) != nullptr;
        // An escape already present is kept, so "%20" does not become "%2520"; a '%' without two
        // hex digits after it is written as "%25". c[2] is read only when c[1] is a hex digit,
        // hence never past the terminator.
        if (!keep && b == '%' && isHex(c[1]) && isHex(c[2])) keep = true;
        if (!keep && !escapeReserved && std::strchr("$&+,/:;=?@", b) != nullptr) keep = true;
        if (keep) {
            ok = out.push(b);
        } else {
            ok = out.push('%') && out.push(static_cast<xmlChar>(kHex[b >> 4])) &&
                 out.push(static_cast<xmlChar>(kHex[b & 15]));
        }
    }
    if (ok) ok = out.push(0);
    xmlChar *r = ok ? out.release() : dupBytes("", 0);
    releaseObject(ctxt->context, str);
    pushString(ctxt, r);
}

}  // namespace ostrel::xpath
