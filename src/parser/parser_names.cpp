// Names, NCNames, qualified names and name tokens.
#include <ostrel/dict.h>
#include <ostrel/runtime.h>

#include "parser/parser_internal.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"
#include "text/dict.hpp"

namespace ostrel {

// Scans names at the parser's input cursor and returns them interned in the context's dictionary,
// while name tokens and split names come back as heap strings. xmlParseName and parseNCName first
// try an ASCII scan over the buffered bytes, which moves the cursor only on success, then fall
// back to a decoding scan that can load more input. parseQName combines NCName scans into prefix
// and local part, and after a malformed name it reports an error and still returns a string where
// it can. ByteBuf collects the bytes of tokens and joined names.
bool ByteBuf::reserve(size_t extra) {
    if (p_ && len_ + extra + 1 <= cap_) return true;
    // Capacity doubles until the bytes and one terminator fit: with cap_ 100, len_ 90 and extra 20
    // the need is 111, so want becomes 200.
    size_t want = cap_ < 16 ? 16 : cap_;
    while (want < len_ + extra + 1) want *= 2;
    auto *np = static_cast<xmlChar *>(xmlRealloc(p_, want));
    if (!np) return false;
    // A first block starts as an empty terminated string, so reserve(0) alone yields a valid "".
    if (!p_) np[0] = 0;
    p_ = np;
    cap_ = want;
    return true;
}

bool ByteBuf::addChar(int c) {
    xmlChar tmp[4];
    int n = xmlCopyCharMultiByte(tmp, c);
    return n > 0 && add(tmp, static_cast<size_t>(n));
}

namespace {

bool asciiNameStart(unsigned c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool asciiNameChar(unsigned c) {
    return asciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The gaps between ranges matter: 0xD7 and 0xF7, the multiplication and division signs, fall
// between them and cannot start a name.
bool newStart(int c) {
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

// The slow name scanner shared by Name and NCName: decodes characters
// from the cursor and interns the run.
const xmlChar *parseNameSlow(xmlParserCtxtPtr ctxt, bool ncname) {
    const char *what = ncname ? "NCName" : "Name";
    // The start is kept as an offset, not a pointer, because grow can move the buffer during the
    // scan.
    size_t startOff = static_cast<size_t>(ctxt->input->cur - ctxt->input->base);
    int startId = ctxt->input->id;
    int len = 0, l = 0, count = 0;
    int c = currentChar(ctxt, &l);
    if (c == ' ' || c == '>' || c == '/' || !isNameStartChar(ctxt, c) || (ncname && c == ':'))
        return nullptr;
    while (c != ' ' && c != '>' && c != '/' && isNameChar(ctxt, c) && !(ncname && c == ':')) {
        if (++count > 100) {
            count = 0;
            grow(ctxt);
            if (isEof(ctxt)) return nullptr;
        }
        len += l;
        nextCharLen(ctxt, c, l);
        if (len > maxNameLength(ctxt)) {
            xmlFatalErrCode(ctxt, XML_ERR_NAME_TOO_LONG, what);
            return nullptr;
        }
        c = currentChar(ctxt, &l);
        if (l == 0) break;
    }
    xmlParserInputPtr in = ctxt->input;
    // The name is taken as the len bytes before the cursor, which holds only if the same input is
    // still current and the cursor moved at least len bytes on. The last test keeps cur - len from
    // falling before base.
    if (in->id != startId || static_cast<size_t>(in->cur - in->base) < startOff + len ||
        static_cast<size_t>(in->cur - in->base) < static_cast<size_t>(len)) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "unexpected change of input buffer");
        return nullptr;
    }
    // The name ends at the cursor (a CR LF pair inside is impossible).
    const xmlChar *start = in->cur - len;
    const xmlChar *ret = xmlDictLookup(ctxt->dict, start, len);
    if (!ret) xmlErrMemory(ctxt, nullptr);
    return ret;
}

// The ASCII fast path over the window: the interned name, or NULL to take
// the slow path.
const xmlChar *parseNameFast(xmlParserCtxtPtr ctxt, bool ncname, bool *slow) {
    xmlParserInputPtr in = ctxt->input;
    const xmlChar *p = in->cur;
    *slow = false;
    // An ASCII byte that cannot start a name settles the matter; only a byte from 0x80 up needs
    // decoding.
    if (!asciiNameStart(*p) || (ncname && *p == ':')) {
        *slow = *p >= 0x80;
        return nullptr;
    }
    p++;
    while (asciiNameChar(*p) && !(ncname && *p == ':')) p++;
    // A zero byte may be just the end of the window, and a byte from 0x80 up may continue the
    // name. The cursor has not moved, so the slow scan starts over from the first byte.
    if (*p == 0 || *p >= 0x80) {
        *slow = true;
        return nullptr;
    }
    ptrdiff_t n = p - in->cur;
    if (n > maxNameLength(ctxt)) {
        xmlFatalErrCode(ctxt, XML_ERR_NAME_TOO_LONG, ncname ? "NCName" : "Name");
        return nullptr;
    }
    const xmlChar *ret = dictLookup(ctxt->dict, in->cur, static_cast<size_t>(n));
    if (!ret) {
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    in->column += static_cast<int>(n);
    in->cur = p;
    return ret;
}

}  // namespace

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
    // The c >= 0 test keeps a negative value from turning into a huge code point in the cast.
    if (ctxt->options & XML_PARSE_OLD10)
        return c == '_' || c == ':' || (c >= 0 && isLetterCp(static_cast<uint32_t>(c)));
    return newStart(c);
}

bool isNameChar(const xmlParserCtxt *ctxt, int c) {
    if (ctxt->options & XML_PARSE_OLD10) {
        if (c < 0) return false;
        auto u = static_cast<uint32_t>(c);
        return isLetterCp(u) || isDigitCp(u) || c == '.' || c == '-' || c == '_' || c == ':' ||
               isCombiningCp(u) || isExtenderCp(u);
    }
    return newStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

const xmlChar *parseNCName(xmlParserCtxtPtr ctxt) {
    bool slow;
    const xmlChar *r = parseNameFast(ctxt, true, &slow);
    // NULL with slow false is final: there is no name here, or the failure is already reported and
    // a rescan would repeat it.
    if (r || !slow) return r;
    return parseNameSlow(ctxt, true);
}

// Returns the local part and sets *prefix: "a:b" gives "b" with prefix "a", and "b" alone leaves
// the prefix NULL.
const xmlChar *parseQName(xmlParserCtxtPtr ctxt, const xmlChar **prefix) {
    *prefix = nullptr;
    grow(ctxt);
    const xmlChar *l = parseNCName(ctxt);
    if (!l) {
        // A leading colon stops an NCName but not a Name, so ":x" comes back whole, with an error
        // and no prefix.
        if (CUR(ctxt) == ':') {
            l = xmlParseName(ctxt);
            if (l) {
                xmlNsError(ctxt, XML_NS_ERR_QNAME, "Failed to parse QName '%s'\n", l, nullptr,
                           nullptr);
                return l;
            }
        }
        return nullptr;
    }
    if (CUR(ctxt) != ':') return l;
    xmlNextChar(ctxt);
    const xmlChar *p = l;
    l = parseNCName(ctxt);
    if (!l) {
        if (isEof(ctxt)) return nullptr;
        xmlNsError(ctxt, XML_NS_ERR_QNAME, "Failed to parse QName '%s:'\n", p, nullptr, nullptr);
        // A token may begin with a character that cannot start a name: "a:1b" returns "a:1b" with
        // *prefix left NULL, and a bare "a:" returns "a:".
        xmlChar *tmp = xmlParseNmtoken(ctxt);
        const xmlChar *r = internQName(ctxt, p, tmp ? tmp : ux(""));
        xmlFree(tmp);
        return r;
    }
    if (CUR(ctxt) == ':') {
        xmlNsError(ctxt, XML_NS_ERR_QNAME, "Failed to parse QName '%s:%s:'\n", p, l, nullptr);
        xmlNextChar(ctxt);
        // xmlParseName takes further colons too, so "a:b:c:d" gives prefix "a" and local part
        // "b:c:d".
        const xmlChar *tmp = xmlParseName(ctxt);
        *prefix = p;
        return internQName(ctxt, l, tmp ? tmp : ux(""));
    }
    *prefix = p;
    return l;
}

}  // namespace ostrel

using namespace ostrel;

extern "C" {

const xmlChar *xmlParseName(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    grow(ctxt);
    bool slow;
    const xmlChar *r = parseNameFast(ctxt, false, &slow);
    if (r || !slow) return r;
    return parseNameSlow(ctxt, false);
}

// Collects name characters with no extra test on the first, so a digit may lead. The caller
// releases the result with xmlFree; NULL means no character matched or the scan failed.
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

xmlChar *xmlSplitQName(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlChar **prefixOut) {
    if (!prefixOut) return nullptr;
    *prefixOut = nullptr;
    if (!name) return nullptr;
    size_t n = std::strlen(cs(name));
    // A colon at either end leaves one side empty, so ":a" and "a:" are copied whole with no
    // prefix. The n > 0 test keeps an empty name from reading name[-1].
    if (name[0] == ':' || (n > 0 && name[n - 1] == ':')) return dupStr(name);
    const xmlChar *colon = ux(std::strchr(cs(name), ':'));
    if (!colon) return dupStr(name);
    xmlChar *prefix = dupBytes(name, static_cast<size_t>(colon - name));
    xmlChar *local = dupStr(colon + 1);
    if (!prefix || !local) {
        xmlFree(prefix);
        xmlFree(local);
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    int l = 0;
    int c = xmlStringCurrentChar(nullptr, local, &l);
    // A bad first character in the local part is reported, but the split stands: "a:1b" still
    // returns "1b" with prefix "a".
    if (!(c >= 0 && (isLetterCp(static_cast<uint32_t>(c)) || c == '_' || c == ':')))
        xmlFatalErrFormatStr(ctxt, XML_NS_ERR_QNAME, "Name %s is not XML Namespace compliant\n",
                             name);
    *prefixOut = prefix;
    return local;
}

}  // extern "C"
