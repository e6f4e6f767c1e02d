// Names, NCNames, qualified names and name tokens.
#include <ostrel/dict.h>
#include <ostrel/runtime.h>

#include <array>

#include "parser/parser_internal.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"
#include "text/dict.hpp"

namespace ostrel {

// Makes room for extra more bytes plus one for a terminating 0. The size starts at 16 or the
// present capacity and doubles: with cap_ 16, len_ 10 and extra 30, 41 bytes are needed and 64 are
// allocated. A null p_ forces an allocation whatever cap_ says.
bool ByteBuf::reserve(size_t extra) {
    if (p_ && len_ + extra + 1 <= cap_) return true;
    size_t want = cap_ < 16 ? 16 : cap_;
    while (want < len_ + extra + 1) want *= 2;
    auto *np = static_cast<xmlChar *>(xmlRealloc(p_, want));
    // p_ and cap_ are still unchanged here, so after a failure the old bytes remain usable.
    if (!np) return false;
    // The first block starts as an empty string; loadEntityContent relies on this when it calls
    // reserve(0) for an entity without text.
    if (!p_) np[0] = 0;
    p_ = np;
    cap_ = want;
    return true;
}

// Appends c as UTF-8, one to four bytes (U+00E9 becomes C3 A9). False covers both a character that
// cannot be encoded and a failed allocation.
bool ByteBuf::addChar(int c) {
    xmlChar tmp[4];
    int n = xmlCopyCharMultiByte(tmp, c);
    return n > 0 && add(tmp, static_cast<size_t>(n));
}

namespace {


// The slow name scanner shared by Name and NCName: decodes characters
// from the cursor and interns the run.
const xmlChar *parseNameSlow(xmlParserCtxtPtr ctxt, bool ncname, int *outLen) {
    const char *what = ncname ? "NCName" : "Name";
    // Kept as an offset, not a pointer, because grow may move the window while the name is being
    // read.
    size_t startOff = static_cast<size_t>(ctxt->input->cur - ctxt->input->base);
    int startId = ctxt->input->id;
    int len = 0, l = 0, count = 0;
    int c = currentChar(ctxt, &l);
    // A NULL from here reports no error: there is simply no name at the cursor, which has not
    // moved.
    if (c == ' ' || c == '>' || c == '/' || !isNameStartChar(ctxt, c) || (ncname && c == ':'))
        return nullptr;
    while (c != ' ' && c != '>' && c != '/' && isNameChar(ctxt, c) && !(ncname && c == ':')) {
        // Counts characters, not bytes; a refill every 100 keeps a long name from running off the
        // window.
        if (++count > 100) {
            count = 0;
            grow(ctxt);
            if (isEof(ctxt)) return nullptr;
        }
        // len is in bytes, since the name is later found by stepping back len bytes from the
        // cursor.
        len += l;
        nextCharLen(ctxt, c, l);
        if (len > maxNameLength(ctxt)) {
            xmlFatalErrCode(ctxt, XML_ERR_NAME_TOO_LONG, what);
            return nullptr;
        }
        c = currentChar(ctxt, &l);
        // A zero length means nothing was decoded, so going on would loop without moving.
        if (l == 0) break;
    }
    xmlParserInputPtr in = ctxt->input;
    // Stepping back is valid only if the same input is on top and the cursor lies at least len
    // bytes past the start; otherwise the bytes before it are not the name.
    if (in->id != startId || static_cast<size_t>(in->cur - in->base) < startOff + len ||
        static_cast<size_t>(in->cur - in->base) < static_cast<size_t>(len)) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "unexpected change of input buffer");
        return nullptr;
    }
    // The name ends at the cursor (a CR LF pair inside is impossible).
    const xmlChar *start = in->cur - len;
    const xmlChar *ret = xmlDictLookup(ctxt->dict, start, len);
    if (!ret) xmlErrMemory(ctxt, nullptr);
    *outLen = len;
    return ret;
}

// The ASCII fast path over the window: the interned name (its length in
// *len), or NULL; *slow tells whether the slow path must decide.
template <bool NcName>
const xmlChar *parseNameFast(xmlParserCtxtPtr ctxt, bool *slow, int *len) {
    // The two instances differ in their byte classes: the NCName ones leave ':' out, so "a:b"
    // gives "a" here and "a:b" as a Name.
    constexpr uint8_t start = NcName ? kByteNcStart : kByteNameStart;
    constexpr uint8_t chr = NcName ? kByteNc : kByteName;
    xmlParserInputPtr in = ctxt->input;
    const xmlChar *p = in->cur;
    *slow = false;
    // An ASCII byte that cannot start a name settles the matter; a byte from 0x80 up needs
    // decoding first.
    if (!(charFlags(*p) & start)) {
        *slow = *p >= 0x80;
        return nullptr;
    }
    p++;
    while (charFlags(*p) & chr) p++;
    // A 0 may be just the end of the window, and a high byte may continue the name. The cursor has
    // not moved, so the slow path rereads the name from its first byte.
    if (*p == 0 || *p >= 0x80) {
        *slow = true;
        return nullptr;
    }
    ptrdiff_t n = p - in->cur;
    if (n > maxNameLength(ctxt)) {
        // slow is still false, so the callers do not scan again and report the error twice.
        xmlFatalErrCode(ctxt, XML_ERR_NAME_TOO_LONG, NcName ? "NCName" : "Name");
        return nullptr;
    }
    const xmlChar *ret = NcName ? internName(ctxt, in->cur, static_cast<size_t>(n))
                                : dictLookup(ctxt->dict, in->cur, static_cast<size_t>(n));
    if (!ret) {
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    // The run is pure ASCII without line ends, so its byte count is also its column count.
    advanceColumn(in, static_cast<ptrdiff_t>(n));
    in->cur = p;
    *len = static_cast<int>(n);
    return ret;
}

}  // namespace

// Interns "prefix:local", so "a" and "b" give "a:b". Both arguments must be non-null; a failure at
// any step is reported as a memory error and gives NULL.
const xmlChar *internQName(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *local) {
    ByteBuf b(64);
    const xmlChar colon = ':';
    const xmlChar *r = nullptr;
    if (b.add(prefix, std::strlen(cs(prefix))) && b.add(&colon, 1) &&
        b.add(local, std::strlen(cs(local))))
        r = xmlDictLookup(ctxt->dict, b.data(), static_cast<int>(b.size()));
    if (!r) xmlErrMemory(ctxt, nullptr);
    return r;
}

bool isNameStartChar(const xmlParserCtxt *ctxt, int c) {
    // Must come before the cast, which would turn a negative value into a huge code point.
    if (c < 0) return false;
    auto u = static_cast<uint32_t>(c);
    return (ctxt->options & XML_PARSE_OLD_NAME_RULES) ? isNameStartOldCp(u) : isNameStartCp(u);
}

bool isNameChar(const xmlParserCtxt *ctxt, int c) {
    if (c < 0) return false;
    auto u = static_cast<uint32_t>(c);
    return (ctxt->options & XML_PARSE_OLD_NAME_RULES) ? isNameOldCp(u) : isNameCp(u);
}

// Does not refill the window before the fast path, so callers do that first. *len is set only on
// success; NULL means no name or an error already reported.
const xmlChar *parseNCName(xmlParserCtxtPtr ctxt, int *len) {
    bool slow;
    const xmlChar *r = parseNameFast<true>(ctxt, &slow, len);
    if (r || !slow) return r;
    return parseNameSlow(ctxt, true, len);
}

const xmlChar *parseQNameSlow(xmlParserCtxtPtr ctxt, const xmlChar **prefix, QNameLen *lens) {
    QNameLen ignored;
    // Lets the rest write lengths without testing for null.
    if (!lens) lens = &ignored;
    *prefix = nullptr;
    lens->prefix = 0;
    grow(ctxt);
    const xmlChar *l = parseNCName(ctxt, &lens->local);
    if (!l) {
        // A leading colon, as in ":a", is an error, but the whole name is still returned as the
        // local part with no prefix.
        if (CUR(ctxt) == ':') {
            l = xmlParseName(ctxt);
            if (l) {
                xmlNsError(ctxt, XML_NS_ERR_QNAME, "Failed to parse QName '%s'\n", l, nullptr,
                           nullptr);
                lens->local = static_cast<int>(std::strlen(cs(l)));
                return l;
            }
        }
        return nullptr;
    }
    if (CUR(ctxt) != ':') return l;
    return parseQNameAfterPrefix(ctxt, l, lens->local, prefix, lens);
}

// Expects the cursor on the ':' after p, a prefix of pl bytes, and a non-null lens. On the error
// path without a local name *prefix is not written, so the caller must have cleared it.
const xmlChar *parseQNameAfterPrefix(xmlParserCtxtPtr ctxt, const xmlChar *p, int pl,
                                     const xmlChar **prefix, QNameLen *lens) {
    xmlNextChar(ctxt);
    const xmlChar *l = parseNCName(ctxt, &lens->local);
    if (!l) {
        if (isEof(ctxt)) return nullptr;
        xmlNsError(ctxt, XML_NS_ERR_QNAME, "Failed to parse QName '%s:'\n", p, nullptr, nullptr);
        // For "a:1b" the token "1b" is read and "a:1b" is returned as one unprefixed name; with no
        // token the result is "a:".
        xmlChar *tmp = xmlParseNmtoken(ctxt);
        const xmlChar *r = internQName(ctxt, p, tmp ? tmp : ux(""));
        xmlFree(tmp);
        if (r) lens->local = static_cast<int>(std::strlen(cs(r)));
        return r;
    }
    if (CUR(ctxt) == ':') {
        xmlNsError(ctxt, XML_NS_ERR_QNAME, "Failed to parse QName '%s:%s:'\n", p, l, nullptr);
        xmlNextChar(ctxt);
        // "a:b:c" keeps the prefix "a" and gets the local name "b:c"; a Name may hold colons, so
        // "a:b:c:d" gives "b:c:d".
        const xmlChar *tmp = xmlParseName(ctxt);
        *prefix = p;
        lens->prefix = pl;
        const xmlChar *r = internQName(ctxt, l, tmp ? tmp : ux(""));
        if (r) lens->local = static_cast<int>(std::strlen(cs(r)));
        return r;
    }
    *prefix = p;
    lens->prefix = pl;
    return l;
}

}  // namespace ostrel

using namespace ostrel;

extern "C" {

const xmlChar *xmlParseName(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    grow(ctxt);
    bool slow;
    int len;
    const xmlChar *r = parseNameFast<false>(ctxt, &slow, &len);
    if (r || !slow) return r;
    return parseNameSlow(ctxt, false, &len);
}

// Unlike a name, a token may begin with any name character, such as a digit. The result is a
// separate allocation, not a dictionary string, and the caller must free it.
xmlChar *xmlParseNmtoken(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    grow(ctxt);
    ByteBuf buf(100);
    int l = 0, count = 0;
    int c = currentChar(ctxt, &l);
    while (c != ' ' && c != '>' && c != '/' && isNameChar(ctxt, c)) {
        if (++count > 100) {
            count = 0;
            grow(ctxt);
            if (isEof(ctxt)) return nullptr;
        }
        if (!buf.addChar(c)) {
            xmlErrMemory(ctxt, nullptr);
            return nullptr;
        }
        nextCharLen(ctxt, c, l);
        // Tested after the append, so the buffer passes the limit by at most one character.
        if (buf.size() > static_cast<size_t>(maxNameLength(ctxt))) {
            xmlFatalErrCode(ctxt, XML_ERR_NAME_TOO_LONG, "NmToken");
            return nullptr;
        }
        c = currentChar(ctxt, &l);
        if (l == 0) break;
    }
    if (buf.size() == 0) return nullptr;
    return buf.detach();
}

// Splits at the first colon into two allocated strings the caller must free: "a:b:c" gives "a" and
// "b:c".
xmlChar *xmlSplitQName(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlChar **prefixOut) {
    if (!prefixOut) return nullptr;
    *prefixOut = nullptr;
    if (!name) return nullptr;
    size_t n = std::strlen(cs(name));
    // Names such as ":a" and "a:" are not split, so a split local part is never empty. The test of
    // n keeps an empty name from reading name[-1].
    if (name[0] == ':' || (n > 0 && name[n - 1] == ':')) return dupStr(name);
    const xmlChar *colon = ux(std::strchr(cs(name), ':'));
    if (!colon) return dupStr(name);
    xmlChar *prefix = dupBytes(name, static_cast<size_t>(colon - name));
    xmlChar *local = dupStr(colon + 1);
    // Either copy may have failed, so both are released and *prefixOut stays null.
    if (!prefix || !local) {
        xmlFree(prefix);
        xmlFree(local);
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    int l = 0;
    int c = xmlStringCurrentChar(nullptr, local, &l);
    // A bad first character is reported but the split stands: "a:1" still gives "a" and "1". The
    // old name rules apply here whatever the context's options say.
    if (!(c >= 0 && isNameStartOldCp(static_cast<uint32_t>(c))))
        xmlFatalErrFormatStr(ctxt, XML_NS_ERR_QNAME, "Name %s is not XML Namespace compliant\n",
                             name);
    *prefixOut = prefix;
    return local;
}

}  // extern "C"
