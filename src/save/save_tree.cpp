// The serializer's walk: documents, subtrees by the XML and the XHTML
// rules, and the escapers.  Output goes straight into the stream's
// buffer; runs of ordinary bytes are found by table scans and copied
// whole.
#include <ostrel/entities.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/valid.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "save/html_seams.hpp"
#include "save/save.hpp"
#include "save/save_sink.hpp"
#include "text/buf.hpp"
#include "tree/tree_content.hpp"
#include "text/xstr.hpp"

namespace ostrel::save {

namespace {

using ostrel::cs;
using ostrel::ux;

// The stream takes an int length, so callers must keep n within INT_MAX; an empty piece never
// reaches the stream.
void put(xmlOutputBuffer *out, const char *s, size_t n) {
    if (n) xmlOutputBufferWrite(out, static_cast<int>(n), s);
}
void put(xmlOutputBuffer *out, const char *s) { put(out, s, std::strlen(s)); }

// Writes "&#xHEX;" for value into o (at most 12 bytes); returns the length.
int hexRef(unsigned char *o, unsigned value) {
    // Digits come out lowest first and are then copied in reverse. The value 0xE9 yields 9, then
    // E, and is written as &#xE9; in 6 bytes. The do loop makes 0 produce one digit. At most 8
    // digits and 4 fixed characters give the limit of 12.
    static constexpr char kHex[] = "0123456789ABCDEF";
    unsigned char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<unsigned char>(kHex[value & 0xF]);
        value >>= 4;
    } while (value);
    unsigned char *p = o;
    *p++ = '&', *p++ = '#', *p++ = 'x';
    while (n) *p++ = digits[--n];
    *p++ = ';';
    return static_cast<int>(p - o);
}

// Stop tables for the run scans: a byte whose entry is set ends a run of
// bytes copied as they are.  The terminator stops every scan, so the
// scans need no length.
struct StopTables {
    bool text[256];       // content, stream default: < > & and carriage return
    bool ascii[256];      // content, ASCII escaper: also controls and non-ASCII
    bool attrRefs[256];   // attribute rule, non-ASCII as references
    bool attrCopy[256];   // attribute rule, non-ASCII copied
    constexpr StopTables() : text(), ascii(), attrRefs(), attrCopy() {
        // Tab and line feed pass the ASCII content rule but stop both attribute tables, because a
        // reader normalizes them to spaces in attribute values. Carriage return is a stop in the
        // ASCII table through the control test.
        for (int c = 0; c < 256; ++c) {
            bool control = c < 0x20;
            ascii[c] = (control && c != '\t' && c != '\n') || c >= 0x80;
            attrCopy[c] = control;
            attrRefs[c] = control || c >= 0x80;
        }
        // Entry 0 must be set in every table: it is what stops a scan at the terminator.
        for (bool *t : {text, ascii, attrRefs, attrCopy}) t[0] = t['<'] = t['>'] = t['&'] = true;
        text['\r'] = true;
        // A double quote needs escaping only inside attribute values, which are written between
        // double quotes.
        attrRefs['"'] = attrCopy['"'] = true;
    }
};
constexpr StopTables kStop;


// Decodes the UTF-8 sequence at p (n bytes available): the value and its
// length, 0 for a stray continuation byte, -1 for an invalid or truncated
// sequence.
int decodeSeq(const xmlChar *p, size_t n, unsigned *value) {
    // Callers pass a byte of 0x80 or above. On success value is set; with 0 or -1 it is untouched,
    // so callers substitute the raw byte.
    xmlChar c = p[0];
    if (c < 0xC0) return 0;
    int len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : -1;
    // The length test comes before any continuation byte is read, so a sequence cut off by the end
    // of the text is not read past it.
    if (len < 0 || static_cast<size_t>(len) > n) return -1;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // For C3 A9 v starts as 3, and the loop makes it 3 * 64 + 0x29 = 0xE9.
    unsigned v = c & (0x3F >> (len - 1));
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return -1;
        v = (v << 6) | (p[i] & 0x3F);
    }
    *value = v;
    return len;
}

// The message is used as the format with no arguments, so it must not contain conversions.
void raiseOut(int code, const char *msg, void *node = nullptr) {
    __xmlSimpleError(XML_DOMAIN_OUTPUT, code, node, msg, nullptr);
}

// The longest output of hexRef. The named entities are shorter, so one reservation of this size
// covers any replacement.
constexpr int kMaxRef = 12;

// The ASCII escaper's answer for the byte at p that stops its run: the
// replacement written into o (room for kMaxRef bytes), and how many input
// bytes it stands for.  avail is how many bytes p holds.
int escapeAsciiOne(const xmlChar *p, size_t avail, unsigned char *o, int *written) {
    xmlChar c = *p;
    int len = 1;
    if (c == '<') {
        std::memcpy(o, "&lt;", 4), *written = 4;
    } else if (c == '>') {
        std::memcpy(o, "&gt;", 4), *written = 4;
    } else if (c == '&') {
        std::memcpy(o, "&amp;", 5), *written = 5;
    } else if (c == '\r') {
        *written = hexRef(o, c);
    } else if (c < 0x20) {
        // Not an XML character: reported, written as a reference, and the
        // rest of the text still follows.
        genericPrintf("xmlEscapeEntities : char out of range\n");
        *written = hexRef(o, c);
    } else {
        // A byte that cannot be decoded, or that gives a value outside XML's characters, is
        // reported and written as a reference to the byte itself. Only that byte is consumed, so
        // the walk always advances and resumes at the next one. A lone E9 before a letter becomes
        // &#xE9; and the letter follows unchanged.
        unsigned v = 0;
        int n = decodeSeq(p, avail, &v);
        if (n == 0) {
            raiseOut(kErrNotUtf8, "string is not in UTF-8\n");
            v = c;
        } else if (n < 0 || !xmlIsChar(v)) {
            raiseOut(kErrCharInvalid, "invalid character value\n");
            v = c;
        } else {
            len = n;
        }
        *written = hexRef(o, v);
    }
    return len;
}

}  // namespace

// On entry the two lengths are capacity and input size; on return they are bytes written and bytes
// consumed. It may stop early when space runs low, and the caller then continues from the consumed
// position. The input should end on a character boundary, since a sequence cut at its end is
// treated as invalid.
int escapeAscii(unsigned char *out, int *outlen, const xmlChar *in, int *inlen) {
    unsigned char *o = out, *oend = out + *outlen;
    const xmlChar *p = in, *pend = in + *inlen;
    while (p < pend) {
        const xmlChar *run = p;
        while (p < pend && !kStop.ascii[*p]) ++p;
        size_t n = static_cast<size_t>(p - run);
        // Copies only what fits and moves p back to match, so the consumed count agrees with the
        // bytes written. With 5 bytes left and a run of 8, p ends 5 bytes into the run.
        if (n > static_cast<size_t>(oend - o)) {
            n = static_cast<size_t>(oend - o);
            p = run + n;
        }
        std::memcpy(o, run, n);
        o += n;
        // A replacement is started only with room for the longest one, so a reference is never
        // split between two calls.
        if (p >= pend || oend - o < kMaxRef) break;
        int w = 0;
        p += escapeAsciiOne(p, static_cast<size_t>(pend - p), o, &w);
        o += w;
    }
    *outlen = static_cast<int>(o - out);
    *inlen = static_cast<int>(p - in);
    return *outlen;
}

namespace {

// Content text by the stream's default rule: < > & and carriage return as
// references, everything else copied.
void textDefault(Sink &k, const xmlChar *p) {
    // Each round copies a run and then replaces the byte that ended it. The text a<b is written as
    // a, then &lt;, then b; the terminator after b ends the loop.
    for (;;) {
        const xmlChar *run = p;
        p = scanRun(p, kStop.text);
        k.put(cs(run), static_cast<size_t>(p - run));
        switch (*p++) {
            case '<': k.put("&lt;", 4); break;
            case '>': k.put("&gt;", 4); break;
            case '&': k.put("&amp;", 5); break;
            case '\r': k.put("&#13;", 5); break;
            default: return;  // the terminator
        }
    }
}

// Content text by the ASCII escaper.
void textAscii(Sink &k, const xmlChar *p) {
    for (;;) {
        const xmlChar *run = p;
        p = scanRun(p, kStop.ascii);
        k.put(cs(run), static_cast<size_t>(p - run));
        // Room for a whole reference is reserved first because escapeAsciiOne writes straight to
        // k.cur without checking. A failed reservation ends the text.
        if (!*p || !k.reserve(kMaxRef)) return;
        int w = 0;
        // The bounded length lets the decoder see at most one 4-byte sequence and nothing beyond
        // the terminator.
        p += escapeAsciiOne(p, strnlen(cs(p), 4), k.cur, &w);
        k.cur += w;
    }
}

// Content text through a caller's escape function, under the contract of
// xmlOutputBufferWriteEscape: at least 40 bytes of room per call, and the
// first call that produces or consumes nothing ends the text.
void textWith(Sink &k, const xmlChar *p, xmlCharEncodingOutputFunc escape) {
    constexpr size_t kRoom = 40;
    size_t len = std::strlen(cs(p));
    if (len > INT_MAX) return;
    while (len > 0) {
        if (!k.reserve(kRoom)) return;
        size_t room = static_cast<size_t>(k.end - k.cur);
        // The callback takes int lengths, so a larger free space is offered as INT_MAX.
        int chunk = room > INT_MAX ? INT_MAX : static_cast<int>(room);
        int cons = static_cast<int>(len);
        int ret = escape(k.cur, &chunk, p, &cons);
        // Without this stop, a callback that makes no progress would keep the loop running
        // forever.
        if (ret < 0 || chunk <= 0 || cons <= 0) return;
        k.cur += chunk;
        p += cons;
        len -= static_cast<size_t>(cons);
    }
}

}  // namespace

// The attribute rule, writing through emit(const char *, size_t).
template <typename Emit>
void attrEscape(const xmlDoc *doc, const xmlAttr *attr, const xmlChar *text, Emit emit) {
    // Without a document encoding, non-ASCII characters become references; with one they are
    // copied for the stream to convert. During writeDoc the document temporarily carries the
    // context's encoding, so a name given to the context influences this choice too.
    const bool *stop = !doc || !doc->encoding ? kStop.attrRefs : kStop.attrCopy;
    const xmlChar *p = text;
    char ref[kMaxRef];
    for (;;) {
        const xmlChar *run = p;
        p = scanRun(p, stop);
        if (p > run) emit(cs(run), static_cast<size_t>(p - run));
        xmlChar c = *p;
        switch (c) {
            case 0: return;
            case '\t': emit("&#9;", 4), ++p; continue;
            case '\n': emit("&#10;", 5), ++p; continue;
            case '\r': emit("&#13;", 5), ++p; continue;
            case '"': emit("&quot;", 6), ++p; continue;
            case '&': emit("&amp;", 5), ++p; continue;
            case '<': emit("&lt;", 4), ++p; continue;
            case '>': emit("&gt;", 4), ++p; continue;
            default: break;
        }
        if (c < 0x80) {  // other control bytes are copied
            emit(cs(p), 1), ++p;
            continue;
        }
        // Reached only with the attrRefs table, since attrCopy does not stop at non-ASCII bytes. A
        // bad byte is reported against the attribute, written as a reference to its own value and
        // skipped alone.
        unsigned v = 0;
        int len = decodeSeq(p, strnlen(cs(p), 4), &v);
        if (len == 0) {
            raiseOut(kErrNotUtf8, "string is not in UTF-8\n", const_cast<xmlAttr *>(attr));
            v = c, len = 1;
        } else if (len < 0 || !xmlIsChar(v)) {
            raiseOut(kErrCharInvalid, "invalid character value\n", const_cast<xmlAttr *>(attr));
            v = c, len = 1;
        }
        int n = hexRef(reinterpret_cast<unsigned char *>(ref), v);
        emit(ref, static_cast<size_t>(n));
        p += len;
    }
}

namespace {

// s as a quoted literal through put(const char *, size_t).
template <typename Put>
void quoted(const xmlChar *s, Put put) {
    // NULL is written as an empty literal, so the output always has a matching pair of quotes.
    if (!s) s = ux("");
    size_t len = std::strlen(cs(s));
    if (!std::memchr(s, '"', len)) {
        put("\"", 1), put(cs(s), len), put("\"", 1);
    } else if (!std::memchr(s, '\'', len)) {
        put("'", 1), put(cs(s), len), put("'", 1);
    } else {
        put("\"", 1);
        // Copies the pieces between double quotes and puts &quot; for each quote. For a"b'c the
        // pieces are a and b'c, giving "a&quot;b'c". The break ends the loop when the last piece
        // has no quote after it.
        for (const xmlChar *p = s; *p;) {
            const xmlChar *q = p;
            while (*q && *q != '"') ++q;
            put(cs(p), static_cast<size_t>(q - p));
            if (!*q) break;
            put("&quot;", 6);
            p = q + 1;
        }
        put("\"", 1);
    }
}

// A namespace name as an attribute value: a quoted literal as long as
// reading it back gives it unchanged; one that holds markup characters or
// line ends (a name built through references) is escaped instead.
template <typename Put>
void quotedNamespace(const xmlChar *s, Put put) {
    // Names without these characters, and NULL, take the literal form, which may use single
    // quotes. The escaped form below always uses double quotes and therefore has to replace a
    // double quote as well.
    if (!s || !std::strpbrk(cs(s), "&<\t\n\r")) {
        quoted(s, put);
        return;
    }
    put("\"", 1);
    for (const xmlChar *p = s; *p; ++p) {
        switch (*p) {
            case '&': put("&amp;", 5); break;
            case '<': put("&lt;", 4); break;
            case '"': put("&quot;", 6); break;
            case '\t': put("&#9;", 4); break;
            case '\n': put("&#10;", 5); break;
            case '\r': put("&#13;", 5); break;
            default: put(cs(p), 1);
        }
    }
    put("\"", 1);
}

}  // namespace

void writeQuoted(xmlOutputBuffer *out, const xmlChar *s) {
    quoted(s, [out](const char *p, size_t n) { put(out, p, n); });
}

void writeQuotedNamespace(xmlOutputBuffer *out, const xmlChar *s) {
    quotedNamespace(s, [out](const char *p, size_t n) { put(out, p, n); });
}

// Prepares one block of repeated indent units so that a whole indentation is a single copy. The
// encoding and any caller-chosen escape must already be in the context, as the last step depends
// on both.
void initContext(xmlSaveCtxt *ctxt) {
    const char *unit = *__xmlTreeIndentString();
    size_t len = unit ? std::strlen(unit) : 0;
    ctxt->indent[0] = 0;
    ctxt->indentCount = ctxt->indentSize = 0;
    // An empty unit, or one longer than 60 bytes, leaves indentCount at 0, which the writers take
    // as no indentation. A unit of 2 bytes is repeated 30 times; one of 7 bytes is repeated 8
    // times and fills 56 bytes.
    if (len > 0 && len <= static_cast<size_t>(kIndentMax)) {
        int count = kIndentMax / static_cast<int>(len);
        for (int i = 0; i < count; ++i) std::memcpy(ctxt->indent + i * len, unit, len);
        ctxt->indent[count * len] = 0;
        ctxt->indentCount = count;
        ctxt->indentSize = static_cast<int>(len);
    }
    // With no encoding chosen, content defaults to ASCII with references. writeDoc lifts this for
    // a document whose own encoding it honours.
    if (!ctxt->encoding && !ctxt->escape) ctxt->escape = escapeAscii;
}

namespace {

// State of one walk over a subtree. Output collects in the sink k, so k must be flushed before
// anything else writes to the same stream. The format here is a working copy that run switches off
// inside mixed content, while ctxt->format keeps the value to return to.
struct Writer {
    xmlSaveCtxt *ctxt;
    Sink k;
    bool xhtml;
    int format;

    Writer(xmlSaveCtxt *c, bool x) : ctxt(c), k(c->output), xhtml(x), format(c->format) {}

    void put(const char *s, size_t n) { k.put(s, n); }
    void put(const char *s) { k.put(s); }
    void put(const xmlChar *s) { k.put(s); }

    void indent(int level) {
        if (level <= 0 || ctxt->indentCount == 0) return;
        // Depth is capped at the prepared block: with 30 units of 2 spaces, level 40 is still
        // indented by 60 bytes. lineBreak has no such cap.
        int n = level < ctxt->indentCount ? level : ctxt->indentCount;
        put(ctxt->indent, static_cast<size_t>(n * ctxt->indentSize));
    }
    // The indentation written before a node when format is 1.
    void lead(int level) {
        // Besides format 1, the per-thread indent switch must be on. With it off, line breaks are
        // still written but the lines start at the margin.
        if (format == 1 && *__xmlIndentTreeOutput()) indent(level);
    }
    // Format 2: a line break and (level) units in pieces of indentCount.
    void lineBreak(int level) {
        k.put('\n');
        if (ctxt->indentCount == 0) return;
        // Writes the full depth in block-sized pieces: with 30 prepared units, level 40 takes one
        // piece of 30 and one of 10.
        while (level > 0) {
            int n = level < ctxt->indentCount ? level : ctxt->indentCount;
            put(ctxt->indent, static_cast<size_t>(n * ctxt->indentSize));
            level -= n;
        }
    }
    void sep(int level) {
        // In format 2 each attribute and namespace declaration begins on its own line; in the
        // other formats a single space separates them.
        if (format == 2) lineBreak(level);
        else k.put(' ');
    }
    void qname(const xmlNs *ns, const xmlChar *name) {
        if (ns && ns->prefix) k.putName(ns->prefix), k.put(':');
        k.putName(name);
    }
    void quotedLiteral(const xmlChar *s) {
        quoted(s, [this](const char *p, size_t n) { k.put(p, n); });
    }
    // A declaration without a name is skipped, but an empty name is written as xmlns="", which is
    // how a default namespace is cancelled. The xml prefix is predefined and is left out.
    void nsDecl(const xmlNs *ns, int level) {
        if (!ns->href) return;
        if (ns->prefix && xmlStrEqual(ns->prefix, ux("xml"))) return;
        sep(level);
        if (ns->prefix) put("xmlns:", 6), k.putName(ns->prefix);
        else put("xmlns", 5);
        k.put('=');
        quotedNamespace(ns->href, [this](const char *p, size_t n) { k.put(p, n); });
    }
    // Only text and entity reference children contribute. Text is escaped and references stay
    // references, so an entity used in a value survives the round trip.
    void attrValue(const xmlAttr *a) {
        for (const xmlNode *c = a->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE) {
                if (c->content)
                    attrEscape(a->doc, a, c->content,
                               [this](const char *s, size_t n) { k.put(s, n); });
            } else if (c->type == XML_ENTITY_REF_NODE) {
                entityRef(c);
            }
        }
    }
    void attr(const xmlAttr *a, int level) {
        // Two levels deeper than the element, matching the level + 2 that run passes for namespace
        // declarations, so both line up in format 2.
        sep(level + 2);
        qname(a->ns, a->name);
        put("=\"", 2);
        attrValue(a);
        k.put('"');
    }
    void entityRef(const xmlNode *n) {
        k.put('&'), k.putName(n->name), k.put(';');
    }
    void text(const xmlNode *n) {
        if (!n->content) return;
        // The name is compared by address, not by content: a text node counts as already escaped
        // only when its name is that shared constant. Such text is copied untouched.
        if (n->name == xmlStringTextNoenc) put(n->content);
        else if (!ctxt->escape) textDefault(k, n->content);
        else if (ctxt->escape == escapeAscii) textAscii(k, n->content);
        else textWith(k, n->content, ctxt->escape);
    }
    void cdata(const xmlNode *n) {
        const xmlChar *p = n->content;
        if (!p || !*p) {
            put("<![CDATA[]]>", 12);
            return;
        }
        // The closing mark cannot occur inside a section, so a section ends after the two brackets
        // and the next one begins with the greater-than sign. The text a]]>b is split into a]] and
        // >b, and a reader joins them again.
        while (*p) {
            const xmlChar *end = reinterpret_cast<const xmlChar *>(std::strstr(cs(p), "]]>"));
            size_t n2 = end ? static_cast<size_t>(end - p) + 2 : std::strlen(cs(p));
            put("<![CDATA[", 9), put(cs(p), n2), put("]]>", 3);
            p += n2;
        }
    }
    void pi(const xmlNode *n, int level) {
        put("<?", 2), k.putName(n->name);
        if (n->content) {
            // In format 2 the line break takes the place of the space that must separate target
            // and data. The XHTML rules keep the plain space.
            if (format == 2 && !xhtml) lineBreak(level);
            else k.put(' ');
            put(n->content);
        } else if (format == 2 && !xhtml) {
            lineBreak(level);
        }
        put("?>", 2);
    }
    void dtd(const xmlDtd *d);
    void decl(const xmlNode *n);
    bool xhtmlExtras(xmlNode *e);
    bool xhtmlHeadNeedsMeta(const xmlNode *e);
    void xhtmlMeta(int level);
    void run(xmlNode *start);
};

// True when added white space would become part of the content: text or an entity reference among
// the direct children, and CDATA under the XML rules. Deeper levels are judged when the walk
// reaches them.
bool hasMixedChild(const xmlNode *e, bool xhtml) {
    for (const xmlNode *c = e->children; c; c = c->next)
        if (c->type == XML_TEXT_NODE || c->type == XML_ENTITY_REF_NODE ||
            (!xhtml && c->type == XML_CDATA_SECTION_NODE))
            return true;
    return false;
}

// Runs a declaration writer on a temporary buffer and copies the result into the sink. The text is
// appended only if no memory failure was reported meanwhile, so a partial declaration is not
// written.
template <typename Fn>
void dumpThroughBuffer(Sink &k, Fn fn) {
    // The declaration writers report a failed allocation but return
    // nothing: a declaration cut short fails the stream, as a failed write
    // does, rather than leaving the output silently incomplete.
    const unsigned long noMemoryBefore = noMemoryReports();
    xmlBuffer *b = xmlBufferCreate();
    if (b) fn(b);
    if (!b || noMemoryReports() != noMemoryBefore) {
        if (!b) errMemory(XML_DOMAIN_OUTPUT, "creating buffer");
        k.fail(XML_ERR_NO_MEMORY);
        xmlBufferFree(b);
        return;
    }
    k.put(cs(xmlBufferContent(b)), static_cast<size_t>(xmlBufferLength(b)));
    xmlBufferFree(b);
}

// The declaration structures begin with the same fields as a node, which is what allows the casts
// by type. The writers take non-const pointers, hence the const_cast.
void Writer::decl(const xmlNode *n) {
    dumpThroughBuffer(k, [n](xmlBuffer *b) {
        switch (n->type) {
            case XML_ELEMENT_DECL:
                xmlDumpElementDecl(b, reinterpret_cast<xmlElement *>(const_cast<xmlNode *>(n)));
                break;
            case XML_ATTRIBUTE_DECL:
                xmlDumpAttributeDecl(b, reinterpret_cast<xmlAttribute *>(const_cast<xmlNode *>(n)));
                break;
            case XML_ENTITY_DECL:
                xmlDumpEntityDecl(b, reinterpret_cast<xmlEntity *>(const_cast<xmlNode *>(n)));
                break;
            default:
                break;
        }
    });
}

void Writer::dtd(const xmlDtd *d) {
    put("<!DOCTYPE "), put(d->name);
    if (d->externalId) {
        put(" PUBLIC "), quotedLiteral(d->externalId);
        // After PUBLIC the system identifier is written even when it is missing, as an empty
        // literal supplied by quoted.
        put(" "), quotedLiteral(d->systemId);
    } else if (d->systemId) {
        put(" SYSTEM "), quotedLiteral(d->systemId);
    }
    // Whether there is an internal subset is decided by the declaration tables alone. With all
    // five empty, the declaration closes without brackets.
    if (!d->entities && !d->elements && !d->attributes && !d->notations && !d->paramEntities) {
        put(">");
        return;
    }
    put(" [\n");
    // Notations are written from their table, ahead of the child list. This is done for a
    // document's internal subset or for a DTD that belongs to no document.
    if (d->notations && (!d->doc || d->doc->intSubset == d)) {
        dumpThroughBuffer(k, [d](xmlBuffer *b) {
            xmlDumpNotationTable(b, static_cast<xmlNotationTable *>(d->notations));
        });
    }
    // The nested walks copy level and format from the shared context when they start, so the
    // changes must be made before the loop and undone after it. Format 0 keeps indentation and
    // extra line breaks out of the declarations.
    int savedLevel = ctxt->level, savedFormat = ctxt->format;
    ctxt->level = -1;
    ctxt->format = 0;
    k.flush();  // the nested walks write to the stream themselves
    // Each child gets a walk of its own that ends at that child, so run does not move on to its
    // siblings and nothing is written twice.
    for (xmlNode *c = d->children; c; c = c->next) writeTree(ctxt, c, xhtml);
    ctxt->level = savedLevel;
    ctxt->format = savedFormat;
    put("]>");
}

// Elements that may be closed with " />" in XHTML when they have no children. The NULL at the end
// is what stops inList.
const char *const kXhtmlEmpty[] = {"area",    "br",   "base", "basefont", "col",
                                   "frame",   "hr",   "img",  "input",    "isindex",
                                   "link",    "meta", "param", nullptr};
// Elements whose name attribute is repeated as id when they carry no id of their own.
const char *const kXhtmlIdFrom[] = {"a",    "p",      "div",  "img",   "map",
                                    "applet", "form", "frame", "iframe", nullptr};

// The comparison is case-sensitive, so BR does not match br.
bool inList(const xmlChar *name, const char *const *list) {
    for (; *list; ++list)
        if (xmlStrEqual(name, ux(*list))) return true;
    return false;
}

const xmlAttr *plainAttr(const xmlNode *e, const char *name) {
    for (const xmlAttr *a = e->properties; a; a = a->next)
        if (!a->ns && xmlStrEqual(a->name, ux(name))) return a;
    return nullptr;
}

// Writes the XHTML compatibility attributes after the element's own.
bool Writer::xhtmlExtras(xmlNode *e) {
    // One pass notes the four attributes that matter. The extras are decided only afterwards,
    // because an id or lang may come later in the list than the attribute it would be derived
    // from.
    const xmlAttr *id = nullptr, *name = nullptr, *lang = nullptr, *xmlLang = nullptr;
    for (xmlAttr *a = e->properties; a; a = a->next) {
        if (!a->ns) {
            if (xmlStrEqual(a->name, ux("id"))) id = a;
            else if (xmlStrEqual(a->name, ux("name"))) name = a;
            else if (xmlStrEqual(a->name, ux("lang"))) lang = a;
        } else if (a->ns->prefix && xmlStrEqual(a->ns->prefix, ux("xml")) &&
                   xmlStrEqual(a->name, ux("lang"))) {
            xmlLang = a;
        }
    }
    // The label already holds the opening quote. The value goes through attrValue, so it is
    // escaped like the original, and the tree itself is not changed.
    auto extra = [&](const char *label, const xmlAttr *from) {
        put(label);
        attrValue(from);
        put("\"");
    };
    // The element is XHTML's own: in its namespace, or in none.
    bool xhtml = !e->ns || xmlStrEqual(e->ns->href, ux("http://www.w3.org/1999/xhtml"));
    // An a element with name="x" and no id is written with id="x" as well. The language rules
    // below work in both directions and apply to elements of any namespace.
    if (name && !id && xhtml && inList(e->name, kXhtmlIdFrom)) extra(" id=\"", name);
    if (lang && !xmlLang) extra(" xml:lang=\"", lang);
    if (xmlLang && !lang) extra(" lang=\"", xmlLang);
    return true;
}

bool Writer::xhtmlHeadNeedsMeta(const xmlNode *e) {
    // Only a head directly inside an html element that is the child of a document qualifies. A
    // head in a detached fragment or nested elsewhere gets no meta element.
    if (!xmlStrEqual(e->name, ux("head")) || !e->parent || e->parent->type != XML_ELEMENT_NODE ||
        !xmlStrEqual(e->parent->name, ux("html")) || !e->parent->parent ||
        (e->parent->parent->type != XML_DOCUMENT_NODE &&
         e->parent->parent->type != XML_HTML_DOCUMENT_NODE))
        return false;
    for (const xmlNode *c = e->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !xmlStrEqual(c->name, ux("meta"))) continue;
        const xmlAttr *he = plainAttr(c, "http-equiv");
        if (!he) continue;
        // Returns an allocated copy, so it is freed before the result is used. The value is
        // compared without regard to case, and one matching element is enough to suppress the
        // generated one.
        xmlChar *v = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(he));
        bool ct = v && !xmlStrcasecmp(v, ux("Content-Type"));
        xmlFree(v);
        if (ct) return false;
    }
    return true;
}

void Writer::xhtmlMeta(int level) {
    // The break comes before the element here, because run writes the break that follows it.
    if (format == 1) {
        put("\n");
        lead(level);
    }
    put("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=");
    // The charset is the one named in the context; the document's own encoding is not looked at,
    // and UTF-8 stands in when the context names none.
    put(ctxt->encoding ? ctxt->encoding : "UTF-8");
    put("\" />");
}

// Walks the subtree in a loop, following child, next and parent links, so deep nesting uses no
// call stack. Start tags are written on the way down and end tags on the way up. The walk ends
// when it is back at start, whose siblings and parent are never written.
void Writer::run(xmlNode *start) {
    int level = ctxt->level;
    xmlNode *unformatted = nullptr;  // the element that turned formatting off
    xmlNode *cur = start;
    while (cur) {
        bool entered = false;
        switch (cur->type) {
            case XML_DOCUMENT_NODE:
            case XML_HTML_DOCUMENT_NODE:
                // writeDoc writes to the stream itself, so what the sink still holds must go out
                // first to keep the order.
                k.flush();
                writeDoc(ctxt, reinterpret_cast<xmlDoc *>(cur));
                break;
            case XML_DOCUMENT_FRAG_NODE:
                // A fragment has no markup of its own: its children are written at the current
                // level, and the climb further down passes over it without an end tag.
                if (cur->children) {
                    cur = cur->children;
                    entered = true;
                }
                break;
            case XML_DTD_NODE:
                dtd(reinterpret_cast<xmlDtd *>(cur));
                break;
            case XML_ELEMENT_DECL:
            case XML_ATTRIBUTE_DECL:
            case XML_ENTITY_DECL:
                decl(cur);
                break;
            case XML_NAMESPACE_DECL:
                nsDecl(reinterpret_cast<xmlNs *>(cur), level);
                break;
            case XML_ATTRIBUTE_NODE:
                attr(reinterpret_cast<xmlAttr *>(cur), level);
                break;
            case XML_ELEMENT_NODE: {
                // The start node is not indented, because its position on the line belongs to the
                // caller.
                if (cur != start) lead(level);
                k.put('<');
                qname(cur->ns, cur->name);
                for (xmlNs *ns = cur->nsDefs; ns; ns = ns->next) nsDecl(ns, level + 2);
                // An html root without any namespace gets the XHTML one in the output only; the
                // tree is left without it.
                if (xhtml && !cur->ns && !cur->nsDefs && xmlStrEqual(cur->name, ux("html"))) {
                    put(" xmlns=\""), put(kXhtmlNamespace), put("\"");
                }
                for (xmlAttr *a = cur->properties; a; a = a->next) {
                    // A boolean attribute with no value or an empty one takes its own name as
                    // value, so checked="" becomes checked="checked". This changes the document
                    // being saved, not just the output.
                    if (xhtml && !a->ns && seam::htmlIsBooleanAttr(a->name) &&
                        (!a->children || (a->children->content && !a->children->content[0]) ||
                         (a->children->type == XML_TEXT_NODE && !a->children->content)))
                        xmlNodeSetContent(reinterpret_cast<xmlNode *>(a), a->name);
                    attr(a, level);
                }
                if (xhtml) xhtmlExtras(cur);
                bool meta = xhtml && xhtmlHeadNeedsMeta(cur);
                if (cur->children) {
                    // In format 2 the break goes inside the tag, before the closing bracket, so no
                    // white space is added to the content.
                    if (format == 2 && !xhtml) lineBreak(level + 1);
                    // Remembers which element switched formatting off. Mixed elements nested
                    // inside it find format already 0, so they cannot replace it and turn
                    // formatting on too early.
                    if (format == 1 && hasMixedChild(cur, xhtml)) {
                        format = 0;
                        unformatted = cur;
                    }
                    k.put('>');
                    if (meta) xhtmlMeta(level + 1);
                    if (format == 1) put("\n");
                    // Must be matched by the decrement at the end tag; the climb below does that
                    // once for each element left.
                    ++level;
                    cur = cur->children;
                    entered = true;
                } else if (xhtml) {
                    // The short form is limited to listed elements without a prefix, in the XHTML
                    // namespace or none, and to a head that needs no meta. So br becomes <br />,
                    // while an empty p becomes <p></p>.
                    bool emptyTag = !meta && (!cur->ns || !cur->ns->prefix) &&
                                    (!cur->ns || xmlStrEqual(cur->ns->href, ux(kXhtmlNamespace))) &&
                                    inList(cur->name, kXhtmlEmpty);
                    if (emptyTag) {
                        put(" />");
                    } else {
                        k.put('>');
                        if (meta) xhtmlMeta(level + 1);
                        if (meta && format == 1) put("\n"), lead(level);
                        put("</"), qname(cur->ns, cur->name), put(">");
                    }
                } else if (ctxt->options & XML_SAVE_NO_EMPTY_TAGS) {
                    // As with the other tags in format 2, the breaks fall inside the start and end
                    // tags, so the element still reads back as empty.
                    if (format == 2) lineBreak(level + 1);
                    put("></"), qname(cur->ns, cur->name);
                    if (format == 2) lineBreak(level);
                    k.put('>');
                } else {
                    if (format == 2) lineBreak(level);
                    put("/>");
                }
                break;
            }
            case XML_TEXT_NODE:
                text(cur);
                break;
            case XML_CDATA_SECTION_NODE:
                cdata(cur);
                break;
            case XML_ENTITY_REF_NODE:
                entityRef(cur);
                break;
            case XML_PI_NODE:
                if (cur != start && !xhtml) lead(level);
                pi(cur, level);
                break;
            case XML_COMMENT_NODE:
                if (cur != start && !xhtml) lead(level);
                // A comment without content is not written at all, while one with an empty string
                // gives an empty comment.
                if (cur->content) put("<!--"), put(cur->content), put("-->");
                break;
            default:
                break;
        }
        // A child was just selected and has not been written yet, so the step to the next sibling
        // must be skipped.
        if (entered) continue;
        // After the node: the line break, then the next sibling or the
        // parent's end tag.
        for (;;) {
            // Tested before the line break, so start is never followed by one here; writeDoc adds
            // its own after each top-level node.
            if (cur == start) return;
            if (format == 1 &&
                (xhtml || (cur->type != XML_XINCLUDE_START && cur->type != XML_XINCLUDE_END)))
                k.put('\n');
            if (cur->next) {
                cur = cur->next;
                break;
            }
            // No sibling is left, so the parent is finished: its end tag is written and the loop
            // repeats with the parent as the node just completed.
            cur = cur->parent;
            if (!cur) return;
            if (cur->type == XML_DOCUMENT_FRAG_NODE) continue;
            // Keeps the level from dropping below 0 when the walk began at a negative level.
            if (level > 0) --level;
            lead(level);
            put("</"), qname(cur->ns, cur->name);
            if (format == 2 && !xhtml) lineBreak(level);
            put(">");
            // Formatting returns only after the end tag. With format 1, a holding p with text x
            // gives <p>x</p> on one indented line: no break or indentation is added inside p, and
            // the next pass writes the break after it.
            if (cur == unformatted) {
                format = ctxt->format;
                unformatted = nullptr;
            }
        }
    }
}

// Puts an encoder on a stream that has none; -1 when none is known.
int switchEncoding(xmlOutputBuffer *out, const char *encoding) {
    // A stream that already converts is left as it is and counts as success. The caller tests for
    // this beforehand, so that it later drops only an encoder it attached itself.
    if (out->encoder || out->conv) return 0;
    xmlCharEncodingHandler *h = xmlFindCharEncodingHandler(encoding);
    if (!h) {
        __xmlSimpleError(XML_DOMAIN_OUTPUT, kErrUnknownEncoding, nullptr, "unknown encoding %s\n",
                         encoding);
        return -1;
    }
    // The conversion buffer is made before the encoder is installed, so a failure leaves the
    // stream with neither and the handler closed.
    out->conv = xmlBufCreate();
    if (!out->conv) {
        xmlCharEncCloseFunc(h);
        errMemory(XML_DOMAIN_OUTPUT, "creating encoding buffer");
        return -1;
    }
    out->encoder = h;
    // Runs the encoder once with its second argument set before any document text is written, so
    // whatever it emits at the start comes first.
    xmlCharEncOutput(out, 1);
    return 0;
}

void dropEncoding(xmlOutputBuffer *out) {
    // The flush must come first: text still waiting needs both the encoder and the conversion
    // buffer, which are released next. Clearing the pointers afterwards keeps closing the stream
    // from releasing them again.
    xmlOutputBufferFlush(out);
    if (out->conv) xmlBufFree(out->conv);
    if (out->encoder) xmlCharEncCloseFunc(out->encoder);
    out->conv = nullptr;
    out->encoder = nullptr;
}

}  // namespace

// Each call has a writer of its own that starts from the context's current level and format, which
// is how dtd and writeDoc control nested walks.
void writeTree(xmlSaveCtxt *ctxt, xmlNode *node, bool xhtml) {
    Writer w(ctxt, xhtml);
    w.run(node);
}

// Settles encoding, rules and declaration, then writes each top-level node as a separate walk.
// Returns -1 for a node that is not a document or when an encoder cannot be attached. Write errors
// stay recorded in the stream and are not part of the result.
int writeDoc(xmlSaveCtxt *ctxt, xmlDoc *doc) {
    if (doc->type != XML_DOCUMENT_NODE && doc->type != XML_HTML_DOCUMENT_NODE) return -1;
    xmlOutputBuffer *out = ctxt->output;
    const xmlChar *savedEnc = doc->encoding;
    // The document's own encoding comes back on every path out.
    ScopeGuard restore([&] { doc->encoding = savedEnc; });
    const xmlChar *encoding = savedEnc;
    if (ctxt->encoding) {
        encoding = ux(ctxt->encoding);
        // Set on the document itself because attrEscape and the HTML serializer consult the
        // document, not the context. The guard above puts the old pointer back.
        doc->encoding = encoding;
    }
    int opts = ctxt->options;
    // XML_SAVE_FORCE_HTML wins over the other two options here. Without it, an HTML document takes
    // this branch unless XML or XHTML rules are forced.
    if ((doc->type == XML_HTML_DOCUMENT_NODE && !(opts & (XML_SAVE_FORCE_XML | XML_SAVE_FORCE_XHTML))) ||
        (opts & XML_SAVE_FORCE_HTML)) {
        const xmlChar *enc = encoding;
        if (enc) seam::htmlSetMetaEncoding(doc, enc);
        else enc = seam::htmlGetMetaEncoding(doc);
        if (!enc) enc = ux("HTML");
        bool switched = false;
        // An encoder is attached only if neither the context nor the stream has settled the
        // encoding, and only then is it removed afterwards.
        if (!ctxt->encoding && !out->encoder && !out->conv) {
            if (switchEncoding(out, cs(enc)) < 0) return -1;
            switched = true;
        }
        seam::htmlDocDump(out, doc, cs(enc), ctxt->format);
        if (switched) dropEncoding(out);
        return 0;
    }
    bool switched = false;
    xmlCharEncodingOutputFunc savedEscape = ctxt->escape, savedAttr = ctxt->escapeAttr;
    // This is the case where the document's own encoding decides. Without a declaration a reader
    // would not learn the encoding, so no encoder is attached and text content keeps the escaper
    // it had.
    if (encoding && !ctxt->encoding && !out->encoder && !out->conv &&
        !(opts & XML_SAVE_NO_DECLARATION)) {
        // UTF-8 needs no conversion because the tree is already stored that way; an empty name is
        // not looked up.
        if (encoding[0] && xmlParseCharEncoding(cs(encoding)) != XML_CHAR_ENCODING_UTF8) {
            // This return needs no clean-up of the escapers, since they are changed only below.
            if (switchEncoding(out, cs(encoding)) < 0) return -1;
            switched = true;
        }
        // The ASCII escaper was the default for an unknown encoding. Now that the stream produces
        // the declared one, characters are copied and converted, not written as references.
        if (ctxt->escape == escapeAscii) ctxt->escape = nullptr;
        if (ctxt->escapeAttr == escapeAscii) ctxt->escapeAttr = nullptr;
    }
    if (!(opts & XML_SAVE_NO_DECLARATION)) {
        put(out, "<?xml version=");
        if (doc->version) writeQuoted(out, doc->version);
        else put(out, "\"1.0\"");
        if (encoding) put(out, " encoding="), writeQuoted(out, encoding);
        // Only 1 and 0 are written out; any other value means the document made no statement, and
        // the attribute is omitted.
        if (doc->standalone == 1) put(out, " standalone=\"yes\"");
        else if (doc->standalone == 0) put(out, " standalone=\"no\"");
        put(out, "?>\n");
    }
    bool xhtml = (opts & XML_SAVE_FORCE_XHTML) != 0;
    // The DTD identifiers turn on the XHTML rules by themselves unless XML_SAVE_NOT_XHTML is set.
    // The forcing option is tested first and overrides that flag.
    if (!xhtml && !(opts & XML_SAVE_NOT_XHTML) && doc->intSubset &&
        xmlIsXHTML(doc->intSubset->systemId, doc->intSubset->externalId) > 0)
        xhtml = true;
    for (xmlNode *c = doc->children; c; c = c->next) {
        // Set again for every child, so each top-level node starts at the margin whatever level
        // the caller had left in the context.
        ctxt->level = 0;
        writeTree(ctxt, c, xhtml);
        // The walk leaves no break after its start node, so it is added here. XInclude markers
        // produce no output and therefore get no empty line.
        if (c->type != XML_XINCLUDE_START && c->type != XML_XINCLUDE_END) put(out, "\n");
    }
    if (switched) dropEncoding(out);
    // Restored so that the same context can save another document, whose encoding may call for the
    // ASCII escaper again.
    ctxt->escape = savedEscape;
    ctxt->escapeAttr = savedAttr;
    return 0;
}

}  // namespace ostrel::save

// The attribute-rule entry points sit here, beside the escaper they share.
extern "C" {

// Appends the escaped value without surrounding quotes. The document's encoding decides whether
// non-ASCII characters are copied, and attr is used only to report bad bytes.
void xmlBufAttrSerializeTxtContent(xmlBufPtr buf, xmlDocPtr doc, xmlAttrPtr attr,
                                   const xmlChar *string) {
    if (!buf || !string) return;
    ostrel::save::attrEscape(doc, attr, string, [buf](const char *s, size_t n) {
        xmlBufAdd(buf, reinterpret_cast<const xmlChar *>(s), static_cast<int>(n));
    });
}

// The same rule for the older buffer type; a NULL buffer or string leaves everything unchanged.
void xmlAttrSerializeTxtContent(xmlBufferPtr buf, xmlDocPtr doc, xmlAttrPtr attr,
                                const xmlChar *string) {
    if (!buf || !string) return;
    ostrel::save::attrEscape(doc, attr, string, [buf](const char *s, size_t n) {
        xmlBufferAdd(buf, reinterpret_cast<const xmlChar *>(s), static_cast<int>(n));
    });
}

// Returns 1 on a match, 0 for other identifiers and -1 when both are NULL, so callers must test
// for greater than 0. Either identifier is enough by itself, and the comparison is exact: a
// different spelling of the address, or the identifier of another XHTML version, gives 0.
int xmlIsXHTML(const xmlChar *systemID, const xmlChar *publicID) {
    if (!systemID && !publicID) return -1;
    static const char *const pub[] = {"-//W3C//DTD XHTML 1.0 Strict//EN",
                                      "-//W3C//DTD XHTML 1.0 Frameset//EN",
                                      "-//W3C//DTD XHTML 1.0 Transitional//EN"};
    static const char *const sys[] = {"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd",
                                      "http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd",
                                      "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd"};
    for (int i = 0; i < 3; ++i) {
        if (publicID && xmlStrEqual(publicID, reinterpret_cast<const xmlChar *>(pub[i]))) return 1;
        if (systemID && xmlStrEqual(systemID, reinterpret_cast<const xmlChar *>(sys[i]))) return 1;
    }
    return 0;
}

}  // extern "C"
