// The HTML serializer: subtrees and documents by the HTML rules (no empty
// element form, no end tags for elements without content, minimized
// boolean attributes, escaped URI attributes, raw script and style text),
// to output streams, buffers, files and memory, and the Content-Type meta
// element that names a document's encoding.
#include <ostrel/encoding.h>
#include <ostrel/entities.h>
#include <ostrel/html.h>
#include <ostrel/io.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/error.hpp"
#include "core/util.hpp"
#include "html/html.hpp"
#include "save/html_seams.hpp"
#include "save/save.hpp"
#include "save/save_sink.hpp"
#include "text/buf.hpp"
#include "text/xstr.hpp"
#include "text/chars.hpp"

using namespace ostrel;

namespace {

using ostrel::cs;
using ostrel::ux;

constexpr int kErrUnknownEncoding = 1403;

// The walk writes many short pieces through the serializers' window:
// in place for a memory stream, staged in large blocks otherwise.
class Out {
public:
    // Both members refer to the same stream: sink_ stages the bytes and buf_ is kept for stream(),
    // which hands the stream to writers that bypass the window.
    explicit Out(xmlOutputBufferPtr buf) : buf_(buf), sink_(buf) {}
    Out(const Out &) = delete;
    Out &operator=(const Out &) = delete;

    void write(const char *s, size_t n) { sink_.put(s, n); }
    void name(const xmlChar *s) { sink_.putName(s); }
    // Marks the stream failed (what was written is handed over first).
    void fail(int code) { sink_.fail(code); }
    // The stream itself, for writers that do not go through the window.
    xmlOutputBufferPtr stream() {
        // Staged bytes must reach the stream before anyone writes to it directly, or the direct
        // output would land ahead of text written earlier.
        sink_.flush();
        return buf_;
    }

private:
    xmlOutputBufferPtr buf_;
    save::Sink sink_;
};

// N counts the terminating NUL, so put(o, "</") has N = 3 and writes 2 bytes. Pass string literals
// only: a partly filled char array would be written to its full size.
template <size_t N>
void put(Out &o, const char (&s)[N]) {
    o.write(s, N - 1);
}
void putz(Out &o, const char *s) { o.write(s, std::strlen(s)); }
void putx(Out &o, const xmlChar *s) { o.name(s); }
void putn(Out &o, const xmlChar *s, size_t n) {
    if (n) o.write(cs(s), n);
}

// A quoted value: double quotes, single quotes when it holds a double
// quote and no single one, else double quotes with &quot;.
void writeQuoted(Out &o, const xmlChar *v) {
    const char *s = cs(v);
    size_t n = 0;
    bool dq = false, sq = false;
    for (; s[n]; n++) {
        dq |= s[n] == '"';
        sq |= s[n] == '\'';
    }
    // True for a value without double quotes and for one holding both kinds. So say "hi" goes out
    // in single quotes unchanged, while it's "x" goes out as "it's &quot;x&quot;".
    if (!dq || sq) {
        o.write("\"", 1);
        if (!dq) {
            o.write(s, n);
        } else {
            // Each round writes the text up to the next double quote, then the entity, and moves s
            // past the quote. When none is left, s points at the tail, which still has to be
            // written.
            for (const char *q; (q = std::strchr(s, '"')); s = q + 1) {
                o.write(s, static_cast<size_t>(q - s));
                put(o, "&quot;");
            }
            putz(o, s);
        }
        o.write("\"", 1);
    } else {
        o.write("'", 1);
        o.write(s, n);
        o.write("'", 1);
    }
}

bool isUtf8(const char *encoding) {
    return xmlParseCharEncoding(encoding) == XML_CHAR_ENCODING_UTF8;
}

// The converter for an encoding name, or for none ("HTML", else "ascii").
// An unknown name is reported and gives UTF-8 output (NULL); *utf8 says
// whether the output is UTF-8.
xmlCharEncodingHandlerPtr pickHandler(const char *encoding, bool *utf8) {
    *utf8 = false;
    // A NULL result means UTF-8 output only when *utf8 is set. With no encoding given *utf8 stays
    // false, even if neither fallback converter exists.
    if (encoding) {
        if (isUtf8(encoding)) {
            *utf8 = true;
            return nullptr;
        }
        xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler(encoding);
        if (!h) {
            __xmlSimpleError(XML_DOMAIN_OUTPUT, kErrUnknownEncoding, nullptr,
                             "unknown encoding %s\n", encoding);
            *utf8 = true;
        }
        return h;
    }
    xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler("HTML");
    if (!h) h = xmlFindCharEncodingHandler("ascii");
    return h;
}

// A document without a Content-Type charset passes NULL on to pickHandler and so gets the "HTML"
// or "ascii" converter, not UTF-8.
xmlCharEncodingHandlerPtr metaHandler(xmlDocPtr doc) {
    bool utf8;
    return pickHandler(cs(htmlGetMetaEncoding(doc)), &utf8);
}

// NULL means an unknown element, and callers then add no line breaks and write a full end tag.
// Anything in a namespace counts as unknown, even if its local name is an HTML one.
const htmlElemDesc *descOf(const xmlNode *n) {
    if (n->type != XML_ELEMENT_NODE || n->ns || !n->name) return nullptr;
    // Parsed names are lower case: the exact index first.
    if (const htmlElemDesc *d = html::findElement(n->name)) return d;
    // Only a name with an upper case letter is worth the second lookup. The unsigned cast makes
    // one comparison do for the range: 'P' - 'A' is 15 and passes, 'p' - 'A' is 47 and fails, and
    // '1' - 'A' is negative and wraps to a huge value.
    for (const xmlChar *p = n->name; *p; p++)
        if (static_cast<unsigned>(*p - 'A') < 26u) return htmlTagLookup(n->name);
    return nullptr;
}

// Next to these nodes a line break would become part of the running text, so the formatting checks
// refuse to add one there.
bool textLike(const xmlNode *n) {
    return n->type == XML_TEXT_NODE || n->type == XML_ENTITY_REF_NODE;
}

// Only the first letter is tested, and only in lower case: p and pre match, and so does any other
// name beginning with p. Formatting adds no breaks directly inside such elements.
bool startsWithP(const xmlChar *name) { return name && name[0] == 'p'; }

// Escapes text of an HTML document: markup characters as entities,
// controls other than tab, line feed and carriage return dropped, the rest
// copied (the stream's converter handles what the encoding lacks).
// The first byte of [p, end) that text escaping does not copy: a markup
// character or a control other than tab, line feed and carriage return.
const xmlChar *textStop(const xmlChar *p, const xmlChar *end) {
    // Bytes from 0x80 up count as plain, so multi-byte UTF-8 sequences are copied whole. This
    // table and the vector code below must accept the same bytes, since the table finishes what
    // the blocks leave over.
    static constexpr auto kPlain = [] {
        std::array<bool, 256> t{};
        for (int c = 0x20; c < 256; c++) t[c] = c != '<' && c != '>' && c != '&';
        t['\t'] = t['\n'] = t['\r'] = true;
        return t;
    }();
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), amp = _mm_set1_epi8('&');
    const __m128i high = _mm_set1_epi8(static_cast<char>(0xE0)), zero = _mm_setzero_si128();
    const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    // A block is loaded only while 16 bytes remain, so the load never reads past end. Shorter
    // tails fall to the table loop.
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // A byte is below 0x20 exactly when its top three bits are zero: 0x1F & 0xE0 is 0, but
        // 0x20 & 0xE0 is 0x20.
        __m128i ctl = _mm_cmpeq_epi8(_mm_and_si128(v, high), zero);
        __m128i ws = _mm_or_si128(_mm_cmpeq_epi8(v, tab),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        // andnot takes tab, line feed and carriage return back out of the controls before the
        // three markup characters are added.
        __m128i stop =
            _mm_or_si128(_mm_andnot_si128(ws, ctl),
                         _mm_or_si128(_mm_cmpeq_epi8(v, lt),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, amp))));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(stop));
        // Bit i of the mask stands for byte i, so the lowest set bit is the first stop. For a
        // block starting "abc<" that is bit 3, and the result is p + 3.
        if (m) return p + __builtin_ctz(m);
        p += 16;
    }
#endif
    while (p < end && kPlain[*p]) p++;
    return p;
}

void writeHtmlText(Out &buf, const xmlChar *s) {
    const xmlChar *end = s + std::strlen(cs(s));
    // Alternates between a copied run and one stop byte. "a<b" gives the run "a", then "&lt;",
    // then the run "b", which reaches end and returns.
    while (s < end) {
        const xmlChar *stop = textStop(s, end);
        putn(buf, s, static_cast<size_t>(stop - s));
        if (stop == end) return;
        if (*stop == '<')
            put(buf, "&lt;");
        else if (*stop == '>')
            put(buf, "&gt;");
        else if (*stop == '&')
            put(buf, "&amp;");
        // A control character matched none of the branches above, so stepping over it here is what
        // drops it.
        s = stop + 1;
    }
}

void writeText(Out &buf, xmlDocPtr doc, const xmlNode *n) {
    if (!n->content) return;
    const xmlNode *parent = n->parent;
    // The name is compared by address with the shared marker for unescaped text, not by content.
    // The first-letter test, with 0x20 folding the case, spares most parents the two full
    // comparisons for script and style.
    if (n->name == xmlStringTextNoenc ||
        (parent && parent->name && (parent->name[0] | 0x20) == 's' &&
         (!xmlStrcasecmp(parent->name, ux("script")) || !xmlStrcasecmp(parent->name, ux("style"))))) {
        putx(buf, n->content);
        return;
    }
    // The document's type selects the escaping. dumpDocAsHtml sets it for whole-document saves; a
    // node dumped from a document of another type, or with no document, goes through the library's
    // entity encoder below.
    if (doc && doc->type == XML_HTML_DOCUMENT_NODE) {
        writeHtmlText(buf, n->content);
        return;
    }
    xmlChar *esc = xmlEncodeEntitiesReentrant(doc, n->content);
    if (esc) {
        putx(buf, esc);
        xmlFree(esc);
    }
}

// A value of one text node that attribute escaping would leave as it is.
bool plainAttrText(const xmlAttr *a) {
    // The attribute must have a child, since t is used unchecked; writeAttr returns earlier for
    // one without.
    const xmlNode *t = a->children;
    if (t->next || t->type != XML_TEXT_NODE || !t->content) return false;
    // Unlike in element text, a carriage return is not plain here, so a value holding one takes
    // the route through xmlNodeListGetString.
    for (const xmlChar *p = t->content; *p; p++)
        if (*p == '<' || *p == '>' || *p == '&' || (*p < 0x20 && *p != '\t' && *p != '\n'))
            return false;
    return true;
}

// Whether URI escaping (with the characters kept for HTML attributes)
// would leave v as it is: the common case costs no copy.
bool uriSafe(const xmlChar *v) {
    // The accepted set is letters, digits, the marks -_.!~*'() and the characters writeAttr tells
    // xmlURIEscapeStr to keep. Change the two lists together, or this shortcut and the escaper
    // will disagree. Spaces and bytes from 0x80 up are not in it and force escaping.
    static constexpr auto kSafe = [] {
        std::array<bool, 256> t{};
        for (int c = 'a'; c <= 'z'; c++) t[c] = t[c - 32] = true;
        for (int c = '0'; c <= '9'; c++) t[c] = true;
        // The percent sign is included so that a value already escaped, such as a%20b, is not
        // escaped a second time.
        for (const char *p = "-_.!~*'()@/:=?;#%&,+<>"; *p; p++)
            t[static_cast<unsigned char>(*p)] = true;
        return t;
    }();
    for (; *v; v++)
        if (!kSafe[*v]) return false;
    return true;
}

bool isUriAttr(const xmlAttr *a) {
    const xmlNode *e = a->parent;
    // The letters are the initials of href, action, src and name in both cases, a cheap way to
    // turn down most attributes. An attribute or element in a namespace is never treated as
    // holding a URI.
    if (a->ns || (e && e->ns) || !std::strchr("hasnHASN", a->name[0])) return false;
    if (!xmlStrcasecmp(a->name, ux("href")) || !xmlStrcasecmp(a->name, ux("action")) ||
        !xmlStrcasecmp(a->name, ux("src")))
        return true;
    // name counts as a URI only on an a element, where it is a link target; on an input, for
    // example, it is written as ordinary text.
    return !xmlStrcasecmp(a->name, ux("name")) && e && !xmlStrcasecmp(e->name, ux("a"));
}

void writeAttr(Out &buf, xmlDocPtr doc, const xmlAttr *a) {
    put(buf, " ");
    if (a->ns && a->ns->prefix) {
        putx(buf, a->ns->prefix);
        put(buf, ":");
    }
    putx(buf, a->name);
    // Boolean attributes lose their value, so checked="checked" becomes just checked. An attribute
    // without children is written the same way.
    if (!a->children || htmlIsBooleanAttr(a->name)) return;
    // A plain text value is written from the node itself.
    bool plain = plainAttrText(a);
    // value either borrows the node's text or points at the copy in owned. owned stays NULL in the
    // borrowed case, so the xmlFree at the end never touches the tree.
    xmlChar *owned = plain ? nullptr : xmlNodeListGetString(doc, a->children, 0);
    const xmlChar *value = plain ? a->children->content : owned;
    if (!value) {
        // Nothing from a value that has text means the copy failed: the
        // stream fails rather than carry a cut-off page.
        for (const xmlNode *c = a->children; c; c = c->next)
            if (c->content && *c->content) {
                buf.fail(XML_ERR_NO_MEMORY);
                return;
            }
        // Children exist but hold no text, so the attribute is written as explicitly empty, unlike
        // the bare name written when there are no children.
        put(buf, "=\"\"");
        return;
    }
    put(buf, "=");
    // Leading blanks are skipped for URIs only: href="  a b" is written as href="a%20b".
    if (isUriAttr(a)) {
        const xmlChar *v = value;
        while (isBlankByte(*v)) v++;
        if (uriSafe(v)) {
            writeQuoted(buf, v);
        } else {
            // & and ; are among the kept characters so that entity references already present in
            // the value survive. If the escaped copy cannot be made, the unescaped value is
            // written instead.
            xmlChar *esc = xmlURIEscapeStr(v, ux("@/:=?;#%&,+<>"));
            writeQuoted(buf, esc ? esc : v);
            xmlFree(esc);
        }
    } else {
        writeQuoted(buf, value);
    }
    xmlFree(owned);
}

void writeDocType(Out &buf, const xmlDtd *dtd) {
    put(buf, "<!DOCTYPE ");
    if (dtd->name) putx(buf, dtd->name);
    // A public identifier may stand alone or be followed by the system one. A lone system
    // identifier is left out when it is about:legacy-compat, so that doctype shrinks to <!DOCTYPE
    // html>.
    if (dtd->externalId) {
        put(buf, " PUBLIC ");
        writeQuoted(buf, dtd->externalId);
        if (dtd->systemId) {
            put(buf, " ");
            writeQuoted(buf, dtd->systemId);
        }
    } else if (dtd->systemId && xmlStrcmp(dtd->systemId, ux("about:legacy-compat"))) {
        put(buf, " SYSTEM ");
        writeQuoted(buf, dtd->systemId);
    }
    put(buf, ">\n");
}

void writeStartTag(Out &buf, xmlDocPtr doc, const xmlNode *e) {
    put(buf, "<");
    if (e->ns && e->ns->prefix) {
        putx(buf, e->ns->prefix);
        put(buf, ":");
    }
    putx(buf, e->name);
    // The library writes the namespace declarations straight to the stream. Going through stream()
    // first pushes out the tag name, so the declarations follow it.
    if (e->nsDefs) xmlNsListDumpOutput(buf.stream(), e->nsDefs);
    for (const xmlAttr *a = e->properties; a; a = a->next) writeAttr(buf, doc, a);
}

void writeEndTag(Out &buf, const xmlNode *e) {
    put(buf, "</");
    if (e->ns && e->ns->prefix) {
        putx(buf, e->ns->prefix);
        put(buf, ":");
    }
    putx(buf, e->name);
    put(buf, ">");
}

// Whether a known block element puts its children on lines of their own.
bool breaksInside(const xmlNode *e, const htmlElemDesc *d, const xmlNode *edge) {
    // edge is the first child when asking about a break after the start tag and the last child
    // when asking about one before the end tag. Two li elements in a ul give a break at both ends;
    // a single child gives none.
    return d && d->inlineKind == 0 && !textLike(edge) && e->children != e->last &&
           !startsWithP(e->name);
}

// Separates e from its next sibling. The break goes into the parent's content, so the parent's
// name is checked as well as e itself, and a last child gets nothing here.
void afterElement(Out &buf, const xmlNode *e, int format) {
    if (!format || !e->next) return;
    const htmlElemDesc *d = descOf(e);
    if (d && d->inlineKind == 0 && !textLike(e->next) && e->parent && e->parent->name &&
        !startsWithP(e->parent->name))
        put(buf, "\n");
}

// Writes one node that has no children to descend into (or whose children
// are not written here); returns whether the walk should enter children.
bool writeOpen(Out &buf, xmlDocPtr doc, xmlNodePtr cur, int format) {
    switch (cur->type) {
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE: {
            auto *d = reinterpret_cast<xmlDocPtr>(cur);
            // The doctype is written from intSubset, ahead of all children.
            if (d->intSubset) writeDocType(buf, d->intSubset);
            // Returning false means writeClose is not called for this node, so the document's
            // closing line feed has to be written here.
            if (!cur->children) {
                put(buf, "\n");
                return false;
            }
            return true;
        }
        case XML_ELEMENT_NODE: {
            const htmlElemDesc *d = descOf(cur);
            writeStartTag(buf, doc, cur);
            // Elements the table marks as empty get a start tag only, and any children they have
            // in the tree are not written.
            if (d && d->empty) {
                put(buf, ">");
                return false;
            }
            if (!cur->children) {
                // With no children, the element's table entry decides whether the end tag may be
                // left out. html and body are excepted, so an empty body is still written as
                // <body></body>.
                if (d && d->saveEndTag && xmlStrcmp(cur->name, ux("html")) &&
                    xmlStrcmp(cur->name, ux("body"))) {
                    put(buf, ">");
                } else {
                    put(buf, "></");
                    if (cur->ns && cur->ns->prefix) {
                        putx(buf, cur->ns->prefix);
                        put(buf, ":");
                    }
                    putx(buf, cur->name);
                    put(buf, ">");
                }
                // The end tag, where one is needed, is already out, and the walk does not call
                // writeClose for a node it did not enter.
                return false;
            }
            put(buf, ">");
            if (format && breaksInside(cur, d, cur->children)) put(buf, "\n");
            return true;
        }
        case XML_ATTRIBUTE_NODE:
            writeAttr(buf, doc, reinterpret_cast<xmlAttrPtr>(cur));
            return false;
        case XML_TEXT_NODE:
            writeText(buf, doc, cur);
            return false;
        case XML_CDATA_SECTION_NODE:
            if (cur->content) putx(buf, cur->content);
            return false;
        case XML_ENTITY_REF_NODE:
            put(buf, "&");
            putx(buf, cur->name);
            put(buf, ";");
            return false;
        case XML_PI_NODE:
            if (!cur->name) return false;
            put(buf, "<?");
            putx(buf, cur->name);
            if (cur->content) {
                put(buf, " ");
                putx(buf, cur->content);
            }
            // An HTML processing instruction ends with a plain ">", not with the "?>" of XML.
            put(buf, ">");
            return false;
        case XML_COMMENT_NODE:
            if (!cur->content) return false;
            put(buf, "<!--");
            putx(buf, cur->content);
            put(buf, "-->");
            return false;
        // Other node types write nothing. That covers a DTD node among the document's children,
        // whose doctype has already been written.
        default:
            return false;
    }
}

void writeClose(Out &buf, xmlNodePtr cur, int format) {
    if (cur->type == XML_DOCUMENT_NODE || cur->type == XML_HTML_DOCUMENT_NODE) {
        put(buf, "\n");
        return;
    }
    if (cur->type != XML_ELEMENT_NODE) return;
    // Mirrors the break after the start tag in writeOpen, but judged by the last child, so an
    // element can have a break at one end only.
    if (format && breaksInside(cur, descOf(cur), cur->last)) put(buf, "\n");
    writeEndTag(buf, cur);
}

// The walk: iterative over well-linked children; a child list whose
// parent links point elsewhere is written node by node.
void dumpTree(Out &buf, xmlDocPtr doc, xmlNodePtr root, int format) {
    // For a ul holding one li with the text a, the loop opens ul, li and the text, then climbs: it
    // closes li, finds no sibling, closes ul and stops at the root. Depth costs no stack as long
    // as parent links are sound.
    xmlNodePtr cur = root;
    for (;;) {
        bool enter = writeOpen(buf, doc, cur, format);
        // Climbing follows parent links, so entering a list that belongs to another parent would
        // lead out of this subtree. Each such child is walked as a root of its own instead, and
        // cur is closed here because the climb will not come back to it. writeOpen returns true
        // only when children exist, so the access is valid.
        if (enter && cur->children->parent != cur) {
            for (xmlNodePtr c = cur->children; c; c = c->next) dumpTree(buf, doc, c, format);
            enter = false;
            writeClose(buf, cur, format);
            if (cur->type == XML_ELEMENT_NODE) afterElement(buf, cur, format);
        } else if (enter) {
            cur = cur->children;
            continue;
        } else if (cur->type == XML_ELEMENT_NODE && cur != root) {
            afterElement(buf, cur, format);
        }
        // Climb until a next sibling (or the root) is found.
        while (cur != root && !cur->next) {
            cur = cur->parent;
            if (!cur) return;
            writeClose(buf, cur, format);
            if (cur != root && cur->type == XML_ELEMENT_NODE) afterElement(buf, cur, format);
        }
        // Without this check the walk would go on to the root's own siblings.
        if (cur == root) return;
        cur = cur->next;
    }
}

// The window lives for one walk only. It is gone before the callers flush, measure or close the
// stream, and that order must be kept.
void dumpTree(xmlOutputBufferPtr stream, xmlDocPtr doc, xmlNodePtr root, int format) {
    Out o(stream);
    dumpTree(o, doc, root, format);
}

void dumpDocAsHtml(xmlOutputBufferPtr buf, xmlDocPtr doc, int format) {
    // writeText looks at the document's type, so an XML document is made to pass as HTML during
    // the walk and gets its type back afterwards. The tree is modified meanwhile and must not be
    // in use on another thread.
    xmlElementType saved = doc->type;
    doc->type = XML_HTML_DOCUMENT_NODE;
    dumpTree(buf, doc, reinterpret_cast<xmlNodePtr>(doc), format);
    doc->type = saved;
}

// Closes the stream; the close result, or -1 when it could not be made.
int closeResult(xmlOutputBufferPtr out) { return out ? xmlOutputBufferClose(out) : -1; }

// Finds the head or meta sequence of a document: *start is the first
// node to examine, *holder the head (or html) a new meta would go into.
// false when neither html, head nor meta is found.
bool metaArea(xmlDocPtr doc, xmlNodePtr *start, xmlNodePtr *holder) {
    *start = nullptr;
    *holder = nullptr;
    xmlNodePtr cur = doc->children;
    xmlNodePtr html = nullptr;
    // The first html, head or meta at the top level decides. A bare meta there leaves *holder
    // NULL: it can be read and changed, but there is no place to insert a new one.
    for (; cur; cur = cur->next) {
        if (cur->type != XML_ELEMENT_NODE || !cur->name) continue;
        if (!xmlStrcasecmp(cur->name, ux("html"))) {
            html = cur;
            break;
        }
        if (!xmlStrcasecmp(cur->name, ux("head"))) {
            *holder = cur;
            *start = cur->children;
            return true;
        }
        if (!xmlStrcasecmp(cur->name, ux("meta"))) {
            *start = cur;
            return true;
        }
    }
    if (!html) return false;
    // A meta found before any head makes html itself the holder. An empty head still returns true,
    // with *start NULL, so callers have to check start.
    for (cur = html->children; cur; cur = cur->next) {
        if (cur->type != XML_ELEMENT_NODE || !cur->name) continue;
        if (!xmlStrcasecmp(cur->name, ux("head"))) {
            *holder = cur;
            *start = cur->children;
            return true;
        }
        if (!xmlStrcasecmp(cur->name, ux("meta"))) {
            *holder = html;
            *start = cur;
            return true;
        }
    }
    return false;
}

// The value of an attribute made of a single text node, or NULL.
const xmlChar *plainValue(const xmlAttr *a) {
    if (!a->children || a->children->next || a->children->type != XML_TEXT_NODE) return nullptr;
    return a->children->content;
}

// The Content-Type meta from start on: its content attribute, or NULL.
xmlAttrPtr contentTypeMeta(xmlNodePtr start, xmlNodePtr *meta) {
    for (xmlNodePtr cur = start; cur; cur = cur->next) {
        if (cur->type != XML_ELEMENT_NODE || !cur->name || xmlStrcasecmp(cur->name, ux("meta")))
            continue;
        // Both values are reset for each meta, so http-equiv and content must be on the same
        // element. They may come in either order, as the pair is tested after each attribute.
        bool http = false;
        xmlAttrPtr content = nullptr;
        for (xmlAttrPtr a = cur->properties; a; a = a->next) {
            const xmlChar *v = plainValue(a);
            if (!v || !a->name) continue;
            if (!xmlStrcasecmp(a->name, ux("http-equiv")) && !xmlStrcasecmp(v, ux("Content-Type")))
                http = true;
            else if (!xmlStrcasecmp(a->name, ux("content")))
                content = a;
            if (http && content) {
                *meta = cur;
                return content;
            }
        }
    }
    return nullptr;
}

// Returns a pointer into value, not a copy, and the result runs to the end of the string.
// "text/html; charset= utf-8" gives "utf-8".
const xmlChar *charsetIn(const xmlChar *value) {
    if (!value) return nullptr;
    const xmlChar *p = nullptr;
    size_t skip = 0;
    for (const char *k : {"charset=", "Charset=", "CHARSET="})
        if ((p = xmlStrstr(value, ux(k)))) {
            skip = 8;
            break;
        }
    // The forms with a blank before the equals sign are tried only when none of the tight ones is
    // found; they are one character longer, hence a skip of 9 instead of 8.
    if (!p)
        for (const char *k : {"charset =", "Charset =", "CHARSET ="})
            if ((p = xmlStrstr(value, ux(k)))) {
                skip = 9;
                break;
            }
    if (!p) return nullptr;
    p += skip;
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

}  // namespace

extern "C" {

// The encoding argument is ignored: the bytes written depend on the converter the caller attached
// to the stream.
void htmlNodeDumpFormatOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, const char *,
                              int format) {
    if (!buf || !cur) return;
    xmlInitParser();
    dumpTree(buf, doc, cur, format);
}

void htmlNodeDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur,
                        const char *encoding) {
    htmlNodeDumpFormatOutput(buf, doc, cur, encoding, 1);
}

void htmlDocContentDumpFormatOutput(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *,
                                    int format) {
    if (!buf || !cur) return;
    xmlInitParser();
    dumpDocAsHtml(buf, cur, format);
}

// The document is walked as a plain node here, so its type is not switched: one not typed as HTML
// has its text escaped by the library's entity encoder.
void htmlDocContentDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding) {
    htmlNodeDumpFormatOutput(buf, cur, reinterpret_cast<xmlNodePtr>(cur), encoding, 1);
}

int htmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur) {
    if (!buf || !cur) return -1;
    xmlInitParser();
    // The output is collected in a temporary stream without a converter, so buf is left alone if
    // the dump fails.
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    if (!out) {
        errMemory(XML_DOMAIN_OUTPUT, "allocating HTML output buffer");
        return -1;
    }
    dumpTree(out, doc, cur, 1);
    xmlOutputBufferFlush(out);
    int ret = -1;
    if (!out->error && !out->buffer->error) {
        size_t n = xmlBufUse(out->buffer);
        // The length is passed and returned as an int, so larger output is refused and -1 comes
        // back. Otherwise the result is the number of bytes appended.
        if (n <= INT_MAX && xmlBufferAdd(buf, xmlBufContent(out->buffer), static_cast<int>(n)) == 0)
            ret = static_cast<int>(n);
    }
    xmlOutputBufferClose(out);
    return ret;
}

int htmlNodeDumpFileFormat(FILE *file, xmlDocPtr doc, xmlNodePtr cur, const char *encoding,
                           int format) {
    if (!file) return -1;
    xmlInitParser();
    bool utf8;
    xmlCharEncodingHandlerPtr h = pickHandler(encoding, &utf8);
    xmlOutputBufferPtr out = xmlOutputBufferCreateFile(file, h);
    if (!out) {
        // No stream was created to take over the converter, so it is closed here.
        if (h) xmlCharEncCloseFunc(h);
        return 0;
    }
    // With no node the stream is still opened and closed, and the result is that of closing it.
    if (cur) dumpTree(out, doc, cur, format);
    return xmlOutputBufferClose(out);
}

void htmlNodeDumpFile(FILE *out, xmlDocPtr doc, xmlNodePtr cur) {
    htmlNodeDumpFileFormat(out, doc, cur, nullptr, 1);
}

int htmlDocDump(FILE *f, xmlDocPtr cur) {
    if (!f || !cur) return -1;
    xmlInitParser();
    xmlCharEncodingHandlerPtr h = metaHandler(cur);
    xmlOutputBufferPtr out = xmlOutputBufferCreateFile(f, h);
    if (!out) {
        if (h) xmlCharEncCloseFunc(h);
        return -1;
    }
    dumpDocAsHtml(out, cur, 1);
    return closeResult(out);
}

int htmlSaveFile(const char *filename, xmlDocPtr cur) {
    if (!filename || !cur) return -1;
    xmlInitParser();
    xmlCharEncodingHandlerPtr h = metaHandler(cur);
    // The document's own compression setting applies here, whereas htmlSaveFileFormat passes 0.
    xmlOutputBufferPtr out = xmlOutputBufferCreateFilename(filename, h, cur->compression);
    // A file that cannot be opened is a failure, never a save of 0 bytes.
    if (!out) return -1;
    dumpDocAsHtml(out, cur, 1);
    return closeResult(out);
}

// Changes the document as well as writing it: the Content-Type meta is set before the dump, so
// that the output carries it, and stays in the tree afterwards.
int htmlSaveFileFormat(const char *file, xmlDocPtr cur, const char *encoding, int format) {
    if (!file || !cur) return -1;
    xmlInitParser();
    xmlCharEncodingHandlerPtr h;
    if (encoding) {
        bool utf8;
        // This has to come before the meta is set, because utf8 tells whether the name was usable.
        // A spelling that already means UTF-8 is kept as the caller gave it.
        h = pickHandler(encoding, &utf8);
        // The meta element names what the output really is: UTF-8 when
        // the encoding has no converter.
        htmlSetMetaEncoding(cur, ux(utf8 && !isUtf8(encoding) ? "UTF-8" : encoding));
    } else {
        htmlSetMetaEncoding(cur, ux("UTF-8"));
        bool utf8;
        h = pickHandler(nullptr, &utf8);
    }
    xmlOutputBufferPtr out = xmlOutputBufferCreateFilename(file, h, 0);
    if (!out) return -1;
    dumpDocAsHtml(out, cur, format);
    return closeResult(out);
}

int htmlSaveFileEnc(const char *file, xmlDocPtr cur, const char *encoding) {
    return htmlSaveFileFormat(file, cur, encoding, 1);
}

void htmlDocDumpMemoryFormat(xmlDocPtr cur, xmlChar **mem, int *size, int format) {
    if (!mem || !size) return;
    *mem = nullptr;
    *size = 0;
    // Both results are cleared before this check, so the caller sees NULL and 0 after any later
    // failure too.
    if (!cur) return;
    xmlInitParser();
    xmlCharEncodingHandlerPtr h = metaHandler(cur);
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(h);
    if (!out) {
        if (h) xmlCharEncCloseFunc(h);
        errMemory(XML_DOMAIN_OUTPUT, "allocating HTML output buffer");
        return;
    }
    dumpDocAsHtml(out, cur, format);
    // The pending text must be through the converter before the result is measured and copied.
    xmlOutputBufferFlush(out);
    // With a converter the encoded bytes collect in conv; without one the text in buffer is
    // already the result.
    xmlBuf *res = out->conv ? out->conv : out->buffer;
    if (!out->error && !out->buffer->error && !res->error) {
        size_t n = xmlBufUse(res);
        // Output too long for the int size counts as a failed copy and is reported in the same
        // way. The copy is needed because the stream's buffers go when it is closed.
        xmlChar *copy = n <= INT_MAX ? dupBytes(xmlBufContent(res), n) : nullptr;
        if (copy) {
            *mem = copy;
            *size = static_cast<int>(n);
        } else {
            errMemory(XML_DOMAIN_OUTPUT, "creating output");
        }
    }
    xmlOutputBufferClose(out);
}

void htmlDocDumpMemory(xmlDocPtr cur, xmlChar **mem, int *size) {
    htmlDocDumpMemoryFormat(cur, mem, size, 1);
}

// The result points into the meta's attribute text, so it holds only until that attribute is
// changed or freed.
const xmlChar *htmlGetMetaEncoding(htmlDocPtr doc) {
    if (!doc) return nullptr;
    xmlNodePtr start, holder, meta = nullptr;
    if (!metaArea(doc, &start, &holder) || !start) return nullptr;
    xmlAttrPtr content = contentTypeMeta(start, &meta);
    return content ? charsetIn(plainValue(content)) : nullptr;
}

int htmlSetMetaEncoding(htmlDocPtr doc, const xmlChar *encoding) {
    if (!doc) return -1;
    // "HTML" names a converter, as in pickHandler, not a charset a page could declare, so the
    // document is left unchanged.
    if (encoding && !xmlStrcasecmp(encoding, ux("html"))) return -1;
    char value[100];
    // The buffer holds 99 characters, and the fixed part takes 19, which leaves 80 for the
    // encoding name; a longer one is cut off.
    if (encoding) std::snprintf(value, sizeof value, "text/html; charset=%s", cs(encoding));
    xmlNodePtr start, holder, meta = nullptr;
    bool found = metaArea(doc, &start, &holder);
    // Without html, head or meta there is nothing to change and nowhere to insert.
    if (!found && !holder) return -1;
    xmlAttrPtr content = start ? contentTypeMeta(start, &meta) : nullptr;
    if (content) {
        if (!encoding) {
            // Unlinking first takes the element out of its parent's child list, so no neighbour is
            // left pointing at freed memory.
            xmlUnlinkNode(meta);
            xmlFreeNode(meta);
            return 0;
        }
        // The charset named now is compared whole: "ISO-8859-1" must not
        // pass for "ISO-8859-15".
        const xmlChar *old = charsetIn(plainValue(content));
        // The same charset in another case counts as equal, and the existing attribute keeps its
        // spelling. Otherwise the whole content value is replaced, not just the charset part.
        if (old && !xmlStrcasecmp(old, encoding)) return 0;
        return xmlSetProp(meta, ux("content"), ux(value)) ? 0 : -1;
    }
    // Either there was no meta to remove, or the area has no holder for a new one; both count as
    // success.
    if (!encoding || !holder) return 0;
    xmlNodePtr m = xmlNewDocNode(doc, nullptr, ux("meta"), nullptr);
    if (!m) return -1;
    if (!xmlNewProp(m, ux("http-equiv"), ux("Content-Type")) ||
        !xmlNewProp(m, ux("content"), ux(value))) {
        // The element is not yet part of the tree, so it has to be freed here.
        xmlFreeNode(m);
        return -1;
    }
    // The new meta goes first, so the encoding is named before the rest of the holder's content.
    // An empty holder has no sibling to insert before and needs xmlAddChild.
    if (holder->children)
        xmlAddPrevSibling(holder->children, m);
    else
        xmlAddChild(holder, m);
    return 0;
}

}  // extern "C"

namespace ostrel::seam {

// The leading :: picks the global function. Without it the name would resolve to this wrapper,
// which would call itself without end.
const xmlChar *htmlGetMetaEncoding(xmlDoc *doc) { return ::htmlGetMetaEncoding(doc); }
int htmlSetMetaEncoding(xmlDoc *doc, const xmlChar *encoding) {
    return ::htmlSetMetaEncoding(doc, encoding);
}
void htmlDocDump(xmlOutputBuffer *out, xmlDoc *doc, const char *encoding, int format) {
    htmlDocContentDumpFormatOutput(out, doc, encoding, format);
}
void htmlNodeDump(xmlOutputBuffer *out, xmlDoc *doc, xmlNode *node, const char *encoding,
                  int format) {
    htmlNodeDumpFormatOutput(out, doc, node, encoding, format);
}

}  // namespace ostrel::seam
