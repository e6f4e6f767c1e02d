// The text writer: construction, the XML declaration, elements,
// attributes and text.  Comments, PIs, CDATA sections, the document type
// declaration and the formatted variants are in writer_dtd.cpp.
#include <ostrel/encoding.h>
#include <ostrel/entities.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>
#include <ostrel/writer.h>

#include <climits>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "stream/writer_internal.hpp"
#include "text/buf.hpp"

using namespace ostrel;
using namespace ostrel::writer;

namespace ostrel::writer {

// Raises a fatal error in the writer's domain. The parser context goes along when there is one,
// and w may be null, so a constructor can report a failure before any writer exists.
void report(xmlTextWriter *w, int code, const char *msg) {
    void *ctxt = w ? w->parserContext : nullptr;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_WRITER, code,
                    XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "%s", msg);
}

// Hands bytes to the output stream and returns len itself, not what the stream call returned, so
// totals count the text before any encoding. A length above INT_MAX fails because the stream call
// takes an int; zero length succeeds without touching the stream.
int put(xmlTextWriter *w, const char *s, size_t len) {
    if (len == 0) return 0;
    if (len > INT_MAX) return -1;
    if (xmlOutputBufferWrite(w->out, static_cast<int>(len), s) < 0) return -1;
    return static_cast<int>(len);
}

int putQuote(xmlTextWriter *w) {
    char q = static_cast<char>(w->quoteChar);
    return put(w, &q, 1);
}

// Writes s between quotes without escaping it, so it must not contain the quote character. The
// chain stops at the first write that fails.
int putQuoted(xmlTextWriter *w, const xmlChar *s) {
    Count c;
    c.add(putQuote(w)) && c.add(put(w, s)) && c.add(putQuote(w));
    return c.result();
}

// Writes one indent string for each open item except the innermost. xmlTextWriterStartElement
// calls it after pushing the new item, so that item must not count: with three items open the
// string is written twice, and at the root not at all.
int putIndent(xmlTextWriter *w) {
    int open = 0;
    for (Item *i = w->openItems; i; i = i->next) ++open;
    Count c;
    size_t len = std::strlen(reinterpret_cast<const char *>(w->indentString));
    for (int n = 1; n < open && c.ok(); ++n)
        c.add(put(w, reinterpret_cast<const char *>(w->indentString), len));
    return c.result();
}

bool emptyName(const xmlChar *s) { return !s || !*s; }

// Puts a new item at the head of openItems, so the innermost item is always first and its parent
// follows through next. The name is copied and may be null. When memory runs out the stack is left
// as it was.
Item *pushItem(xmlTextWriter *w, const xmlChar *name, State state) {
    auto *item = allocZeroed<Item>();
    if (!item) return nullptr;
    if (name) {
        item->name = xmlStrdup(name);
        if (!item->name) {
            xmlFree(item);
            return nullptr;
        }
    }
    item->state = state;
    item->next = w->openItems;
    w->openItems = item;
    return item;
}

// Removes the innermost item without writing anything; the closing text has to be written before
// this call, as it frees the name that an end tag needs.
void popItem(xmlTextWriter *w) {
    Item *item = w->openItems;
    if (!item) return;
    w->openItems = item->next;
    // Declarations still queued for the item can no longer be written on
    // it; they must not surface on another element.
    for (PendingNs **p = &w->pendingNamespaces; *p;) {
        PendingNs *ns = *p;
        // Ownership is compared by address. An entry left behind after its item is freed could
        // match a later item allocated at the same place.
        if (ns->owner == item) {
            *p = ns->next;
            xmlFree(ns->attrName);
            xmlFree(ns->uri);
            xmlFree(ns);
        } else {
            p = &ns->next;
        }
    }
    xmlFree(item->name);
    xmlFree(item);
}

}  // namespace ostrel::writer

namespace {

void freePending(xmlTextWriter *w) {
    while (PendingNs *ns = w->pendingNamespaces) {
        w->pendingNamespaces = ns->next;
        xmlFree(ns->attrName);
        xmlFree(ns->uri);
        xmlFree(ns);
    }
}

// Writes the declarations queued for the innermost item, newest first,
// taking each off the list; on a failure the remaining ones are dropped.
int writePending(xmlTextWriter *w) {
    // The item must still be in a state that takes attributes, as each declaration goes out
    // through xmlTextWriterWriteAttribute, which refuses any state other than StartTag or
    // Attribute. Callers therefore run this before they write the closing bracket.
    Count c;
    const Item *owner = w->openItems;
    for (PendingNs **p = &w->pendingNamespaces; *p;) {
        PendingNs *ns = *p;
        if (ns->owner != owner) {
            p = &ns->next;
            continue;
        }
        *p = ns->next;
        // After a failed write the loop goes on, but only to unlink and free the item's other
        // entries.
        if (c.ok()) c.add(xmlTextWriterWriteAttribute(w, ns->attrName, ns->uri));
        xmlFree(ns->attrName);
        xmlFree(ns->uri);
        xmlFree(ns);
    }
    return c.result();
}

// "xmlns" or "xmlns:prefix".
xmlChar *nsAttrName(const xmlChar *prefix) {
    if (!prefix) return xmlStrdup(reinterpret_cast<const xmlChar *>("xmlns"));
    return xmlStrncatNew(reinterpret_cast<const xmlChar *>("xmlns:"), prefix, -1);
}

// prefix:name, or a copy of name.
xmlChar *qualified(const xmlChar *prefix, const xmlChar *name) {
    if (!prefix) return xmlStrdup(name);
    // Built in two steps, each with a new allocation: prefix "p" and name "a" give "p:" and then
    // "p:a". The intermediate string is freed whether or not the second step succeeds.
    xmlChar *q = xmlStrncatNew(prefix, reinterpret_cast<const xmlChar *>(":"), 1);
    if (!q) return nullptr;
    xmlChar *r = xmlStrncatNew(q, name, -1);
    xmlFree(q);
    return r;
}

// Finds a declaration by attribute name on one given item. The same prefix queued for a different
// item does not match.
PendingNs *findPending(xmlTextWriter *w, const xmlChar *attrName, const Item *owner) {
    for (PendingNs *ns = w->pendingNamespaces; ns; ns = ns->next)
        if (ns->owner == owner && xmlStrEqual(ns->attrName, attrName)) return ns;
    return nullptr;
}

// Takes over attrName in every case: the list entry keeps it on success and it is freed here on
// failure, so the caller must not free it afterwards. The uri is copied. New entries go to the
// front, which is why writePending meets the newest first.
bool queuePending(xmlTextWriter *w, xmlChar *attrName, const xmlChar *uri, const Item *owner) {
    auto *ns = allocZeroed<PendingNs>();
    xmlChar *u = xmlStrdup(uri);
    if (!ns || !u) {
        xmlFree(ns);
        xmlFree(u);
        xmlFree(attrName);
        return false;
    }
    ns->attrName = attrName;
    ns->uri = u;
    ns->owner = owner;
    ns->next = w->pendingNamespaces;
    w->pendingNamespaces = ns;
    return true;
}

// The escaping of xmlEncodeSpecialChars, straight into the stream.
int putEscapedText(xmlTextWriter *w, const xmlChar *s) {
    Count c;
    // run marks the start of the text not yet written. Plain characters only move p; a special one
    // writes the run before it and then its replacement. For "a<b" the writes are "a", "&lt;" and
    // "b".
    const xmlChar *run = s;
    for (const xmlChar *p = s;; ++p) {
        const char *rep;
        switch (*p) {
            case 0:
                c.add(put(w, reinterpret_cast<const char *>(run), p - run));
                return c.result();
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            case '&': rep = "&amp;"; break;
            case '"': rep = "&quot;"; break;
            case '\r': rep = "&#13;"; break;
            // This continues the for loop, not the switch, so an ordinary character skips the
            // writes below.
            default: continue;
        }
        if (!c.add(put(w, reinterpret_cast<const char *>(run), p - run)) || !c.add(put(w, rep)))
            return -1;
        // The next run starts after the character just replaced, which must not be written itself.
        run = p + 1;
    }
}

// Attribute text by the serializer's attribute rule.  With the apostrophe
// as quote character an apostrophe in the value would end it: it is
// written as "&apos;".
void putAttrText(xmlTextWriter *w, const xmlChar *s) {
    // Attribute text is appended to the stream's buffer directly and not through put, so its
    // length does not appear in any count. The scratch document stands in for the document
    // argument that the serializer takes.
    xmlBufPtr buf = w->out->buffer;
    if (w->quoteChar != '\'') {
        xmlBufAttrSerializeTxtContent(buf, w->scratchDocument, nullptr, s);
        return;
    }
    // The loop cuts the text at each apostrophe by writing a terminator over it, so it works on a
    // copy and leaves the caller's string alone. For "it's" it serializes "it", adds "&apos;" and
    // then serializes "s".
    Owned<xmlChar> copy(xmlStrdup(s));
    if (!copy) {
        errMemory(XML_DOMAIN_WRITER, "escaping attribute text");
        return;
    }
    xmlChar *p = copy.get();
    for (;;) {
        xmlChar *apos = reinterpret_cast<xmlChar *>(std::strchr(reinterpret_cast<char *>(p), '\''));
        if (apos) *apos = 0;
        if (*p) xmlBufAttrSerializeTxtContent(buf, w->scratchDocument, nullptr, p);
        if (!apos) return;
        xmlBufAdd(buf, reinterpret_cast<const xmlChar *>("&apos;"), 6);
        p = apos + 1;
    }
}

// Text inside a CDATA section: "]]>" would end the section, so it is split
// into two sections between "]]" and ">", also across calls.
int putCData(xmlTextWriter *w, Item *item, const xmlChar *s) {
    Count c;
    const xmlChar *run = s;
    for (const xmlChar *p = s; *p; ++p) {
        if (*p == ']') {
            // The count stops at 2 because only the last two characters before ">" matter: "]]]>"
            // must be split just as "]]>" is. It is kept in the item, so "]]" at the end of one
            // call and ">" at the start of the next are still recognized.
            if (item->brackets < 2) ++item->brackets;
            continue;
        }
        if (*p == '>' && item->brackets == 2) {
            if (!c.add(put(w, reinterpret_cast<const char *>(run), p - run)) ||
                !c.add(put(w, "]]><![CDATA[")))
                return -1;
            // The ">" has not been written yet; it becomes the first character of the new section.
            // "a]]>b" comes out as "a]]", then the closing and reopening markers, then ">b".
            run = p;
        }
        item->brackets = 0;
    }
    c.add(put(w, reinterpret_cast<const char *>(run), std::strlen(reinterpret_cast<const char *>(run))));
    return c.result();
}

// The opening step of raw output on the innermost item.
int openForText(xmlTextWriter *w) {
    Item *item = w->openItems;
    if (!item) return 0;
    Count c;
    // Each "Before" state writes its separator and moves on to the matching content state, so the
    // separator appears once however many pieces of text follow. States that are already inside
    // content write nothing here.
    switch (item->state) {
        case State::StartTag:
            c.add(closeStartTag(w, false));
            break;
        case State::PIBefore:
            c.add(put(w, " "));
            item->state = State::PIContent;
            break;
        case State::DTDBefore:
            c.add(put(w, " ["));
            item->state = State::DTDSubset;
            break;
        case State::ElemDeclBefore:
            c.add(put(w, " "));
            item->state = State::ElemDeclContent;
            break;
        case State::AttlistBefore:
            c.add(put(w, " "));
            item->state = State::AttlistContent;
            break;
        case State::EntityBefore:
        case State::PEntityBefore:
            // An entity's value is quoted, so the opening quote goes out with the first piece of
            // text. The closing quote is left to whatever ends the declaration.
            c.add(put(w, " ")) && c.add(putQuote(w));
            item->state = State::EntityValue;
            break;
        default:
            break;
    }
    // Once text has been written in an element, a line of indentation before its end tag would
    // become part of that text. Clearing the flag makes endElement put the end tag directly after
    // it.
    if (w->indent) w->indentNext = 0;
    return c.result();
}

// Writes the closing quote and returns the item to StartTag, so more attributes or queued
// declarations can still follow. Fails unless an attribute is open on the innermost item.
int endAttribute(xmlTextWriter *w) {
    Item *item = w->openItems;
    if (!item || item->state != State::Attribute) return -1;
    int n = putQuote(w);
    if (n < 0) return -1;
    item->state = State::StartTag;
    return n;
}

// Ends the innermost element: an open start tag becomes "/>" or, for a
// full end, ">" followed by the end tag.
int endElement(xmlTextWriter *w, bool full) {
    if (!w) return -1;
    Item *item = w->openItems;
    if (!item) {
        if (!full) freePending(w);
        return -1;
    }
    Count c;
    switch (item->state) {
        case State::Attribute:
        case State::StartTag:
            if (full) {
                // A full end first closes the start tag, which also writes the queued declarations
                // and moves the item to Content. The end tag is then written by the shared code
                // below, on the same line since indentNext is cleared.
                if (!c.add(closeOpenTag(w, false))) return -1;
                if (w->indent) w->indentNext = 0;
                break;
            }
            if (item->state == State::Attribute && !c.add(endAttribute(w))) return -1;
            // Queued declarations have to come before "/>", while the tag can still take
            // attributes. An attribute still open was closed on the line above.
            if (!c.add(writePending(w)) || !c.add(put(w, "/>"))) return -1;
            if (w->indent) w->indentNext = 1;
            // The closer is null because "/>" is already written; finishItem adds the line end if
            // indenting is on and removes the item.
            return finishItem(w, c, nullptr);
        case State::Content:
            break;
        default:
            return -1;
    }
    // indentNext is 1 when the last thing inside was a child that ended on its own line, and 0
    // after text, so only the first case gets indentation in front of the end tag.
    if (w->indent && w->indentNext && !c.add(putIndent(w))) return -1;
    // Set again for the parent: after this element its end tag belongs on a line of its own,
    // unless text is written in between.
    w->indentNext = 1;
    if (!c.add(put(w, "</")) || !c.add(put(w, item->name))) return -1;
    return finishItem(w, c, ">");
}

// The document writers' start-document handler.
void writerStartDocument(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // The document constructors install a document before any parsing, and it must be kept, since
    // the caller may already hold a pointer to it. A new one is made only when the context has
    // none.
    if (!ctxt->document) {
        ctxt->document = xmlNewDoc(ctxt->xmlVersion);
        if (!ctxt->document) {
            if (ctxt->saxHandler && ctxt->saxHandler->error)
                ctxt->saxHandler->error(ctxt, "SAX.startDocument(): out of memory\n");
            ctxt->lastErrorCode = XML_ERR_NO_MEMORY;
            // Without a document there is nothing to build on, so further callbacks are switched
            // off and the parser is put in its end state.
            ctxt->saxDisabled = 1;
            ctxt->state = XML_PARSER_EOF;
            return;
        }
    }
    xmlDocPtr doc = ctxt->document;
    // Encoding and standalone are taken from the parsed declaration only while the document is
    // empty. A tree that already has content keeps its own values.
    if (!doc->children) {
        if (ctxt->declaredEncoding && !doc->encoding) doc->encoding = xmlStrdup(ctxt->declaredEncoding);
        doc->standalone = ctxt->standalone;
    }
    if (!doc->url && ctxt->input && ctxt->input->filename) {
        const auto *fn = reinterpret_cast<const xmlChar *>(ctxt->input->filename);
        doc->url = xmlCanonicPath(fn);
        if (!doc->url) doc->url = xmlStrdup(fn);
    }
}

int docWrite(void *ctx, const char *buf, int len) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // Each write of the stream becomes one more chunk for the push parser, with the last argument
    // 0 because more may follow. A parser error is returned as -1, which makes the stream's write
    // fail.
    int rc = xmlParseChunk(ctxt, buf, len, 0);
    if (rc != 0) {
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_WRITER, 1,
                        XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
                        "xmlTextWriterWriteDocCallback : XML error %d !\n", rc);
        return -1;
    }
    return len;
}

int docClose(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // An empty chunk with the terminate argument set ends the parse. It runs when the stream is
    // closed, so a document built through the parser is complete only after xmlFreeTextWriter.
    int rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    if (rc != 0) {
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_WRITER, 1,
                        XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
                        "xmlTextWriterCloseDocCallback : XML error %d !\n", rc);
        return -1;
    }
    return 0;
}

// The parser context of a document writer.
xmlParserCtxtPtr docParser() {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof(sax));
    xmlSAX2InitDefaultSAXHandler(&sax, 1);
    // Replaces the default start-document handler, so that the document installed by the
    // constructor is kept when parsing starts.
    sax.startDocument = writerStartDocument;
    sax.startElement = xmlSAX2StartElement;
    sax.endElement = xmlSAX2EndElement;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (ctxt) ctxt->dictNames = 0;
    return ctxt;
}

}  // namespace

namespace ostrel::writer {

int closeStartTag(xmlTextWriter *w, bool newline) {
    Count c;
    // The declarations go first because they are attributes, and the state may change to Content
    // only after them: xmlTextWriterWriteAttribute would refuse them in that state.
    c.add(writePending(w)) && c.add(put(w, ">"));
    if (c.ok() && newline && w->indent) c.add(put(w, "\n"));
    if (w->openItems) w->openItems->state = State::Content;
    return c.result();
}

// Closes a start tag that may still have an attribute open. closeStartTag does not look for an
// open attribute by itself, so the closing quote has to be written here first.
int closeOpenTag(xmlTextWriter *w, bool newline) {
    Count c;
    if (w->openItems && w->openItems->state == State::Attribute) c.add(endAttribute(w));
    c.ok() && c.add(closeStartTag(w, newline));
    return c.result();
}

// The common end of an item: optional closing text, a line end when indenting, then removal. c
// already holds what the caller has written, so the result covers the whole end. If a write fails
// the item stays on the stack.
int finishItem(xmlTextWriter *w, Count &c, const char *closer) {
    if (closer && !c.add(put(w, closer))) return -1;
    if (w->indent && !c.add(put(w, "\n"))) return -1;
    popItem(w);
    return c.result();
}

}  // namespace ostrel::writer

extern "C" {

// --- construction ------------------------------------------------------------

xmlTextWriterPtr xmlNewTextWriter(xmlOutputBufferPtr out) {
    // The writer starts zeroed: no open items, no queued declarations, indenting off. On success
    // it owns out and closes it when freed; on failure out is left open for the caller to deal
    // with.
    auto *w = allocZeroed<xmlTextWriter>();
    if (!w) {
        report(nullptr, XML_ERR_NO_MEMORY, "xmlNewTextWriter : out of memory!\n");
        return nullptr;
    }
    w->indentString = xmlStrdup(reinterpret_cast<const xmlChar *>(" "));
    w->scratchDocument = xmlNewDoc(nullptr);
    if (!w->indentString || !w->scratchDocument) {
        xmlFree(w->indentString);
        if (w->scratchDocument) xmlFreeDoc(w->scratchDocument);
        xmlFree(w);
        report(nullptr, XML_ERR_NO_MEMORY, "xmlNewTextWriter : out of memory!\n");
        return nullptr;
    }
    w->out = out;
    w->quoteChar = '"';
    return w;
}

xmlTextWriterPtr xmlNewTextWriterFilename(const char *uri, int compression) {
    xmlOutputBufferPtr out = xmlOutputBufferCreateFilename(uri, nullptr, compression);
    if (!out) {
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_WRITER,
                        1516, XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
                        "%s", "xmlNewTextWriterFilename : cannot open uri\n");
        return nullptr;
    }
    xmlTextWriterPtr w = xmlNewTextWriter(out);
    if (!w) {
        report(nullptr, XML_ERR_NO_MEMORY, "xmlNewTextWriterFilename : out of memory!\n");
        // xmlNewTextWriter does not close the stream when it fails, so it is closed here.
        xmlOutputBufferClose(out);
        return nullptr;
    }
    w->indent = 0;
    w->indentNext = 0;
    return w;
}

xmlTextWriterPtr xmlNewTextWriterMemory(xmlBufferPtr buf) {
    xmlOutputBufferPtr out = xmlOutputBufferCreateBuffer(buf, nullptr);
    if (!out) {
        report(nullptr, XML_ERR_NO_MEMORY, "xmlNewTextWriterMemory : out of memory!\n");
        return nullptr;
    }
    xmlTextWriterPtr w = xmlNewTextWriter(out);
    if (!w) {
        report(nullptr, XML_ERR_NO_MEMORY, "xmlNewTextWriterMemory : out of memory!\n");
        xmlOutputBufferClose(out);
    }
    return w;
}

xmlTextWriterPtr xmlNewTextWriterPushParser(xmlParserCtxtPtr ctxt) {
    if (!ctxt) {
        report(nullptr, 1, "xmlNewTextWriterPushParser : invalid context!\n");
        return nullptr;
    }
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(docWrite, docClose, ctxt, nullptr);
    if (!out) {
        report(nullptr, 1, "xmlNewTextWriterPushParser : error at xmlOutputBufferCreateIO!\n");
        return nullptr;
    }
    xmlTextWriterPtr w = xmlNewTextWriter(out);
    if (!w) {
        report(nullptr, 1, "xmlNewTextWriterPushParser : error at xmlNewTextWriter!\n");
        // Closing the stream would end the caller's parse: only release it.
        out->closeCallback = nullptr;
        xmlOutputBufferClose(out);
        return nullptr;
    }
    // From here the writer owns the context, and xmlFreeTextWriter frees it along with its
    // document unless keepDocument is set. On the failures above the context still belongs to the
    // caller.
    w->parserContext = ctxt;
    return w;
}

xmlTextWriterPtr xmlNewTextWriterDoc(xmlDocPtr *docOut, int compression) {
    xmlParserCtxtPtr ctxt = docParser();
    if (!ctxt) {
        report(nullptr, 1, "xmlNewTextWriterDoc : error at xmlCreatePushParserCtxt!\n");
        return nullptr;
    }
    ctxt->document = xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
    if (!ctxt->document) {
        xmlFreeParserCtxt(ctxt);
        report(nullptr, 1, "xmlNewTextWriterDoc : error at xmlNewDoc!\n");
        return nullptr;
    }
    xmlDocPtr doc = ctxt->document;
    xmlTextWriterPtr w = xmlNewTextWriterPushParser(ctxt);
    if (!w) {
        // xmlNewTextWriterPushParser leaves the context alone when it fails, so both the document
        // and the context are released here. The pointer is cleared so that the context does not
        // refer to freed memory.
        xmlFreeDoc(doc);
        ctxt->document = nullptr;
        xmlFreeParserCtxt(ctxt);
        report(nullptr, 1, "xmlNewTextWriterDoc : error at xmlNewTextWriterPushParser!\n");
        return nullptr;
    }
    xmlSetDocCompressMode(doc, compression);
    if (docOut) {
        *docOut = doc;
        // With docOut given, the document belongs to the caller and outlives the writer. Without
        // it the document is freed together with the writer.
        w->keepDocument = 1;
    }
    return w;
}

xmlTextWriterPtr xmlNewTextWriterTree(xmlDocPtr doc, xmlNodePtr node, int compression) {
    if (!doc) {
        report(nullptr, 1, "xmlNewTextWriterTree : invalid document tree!\n");
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = docParser();
    if (!ctxt) {
        report(nullptr, 1, "xmlNewTextWriterTree : error at xmlCreatePushParserCtxt!\n");
        return nullptr;
    }
    ctxt->document = doc;
    // Parsing starts with node as the current node, so the output goes into a tree that already
    // exists.
    ctxt->currentNode = node;
    xmlTextWriterPtr w = xmlNewTextWriterPushParser(ctxt);
    if (!w) {
        // The document belongs to the caller, so it is detached before the context is freed. The
        // error has already been reported by xmlNewTextWriterPushParser.
        ctxt->document = nullptr;
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    xmlSetDocCompressMode(doc, compression);
    w->keepDocument = 1;
    return w;
}

void xmlFreeTextWriter(xmlTextWriterPtr w) {
    if (!w) return;
    // Closing comes first, because it can still push buffered output through docWrite and then
    // calls docClose, and both need the parser context that is freed below. Open elements are
    // dropped without end tags; xmlTextWriterEndDocument has to be called beforehand to get them.
    if (w->out) xmlOutputBufferClose(w->out);
    while (w->openItems) popItem(w);
    freePending(w);
    if (w->parserContext) {
        xmlParserCtxtPtr ctxt = w->parserContext;
        if (ctxt->document && !w->keepDocument) xmlFreeDoc(ctxt->document);
        ctxt->document = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
    if (w->scratchDocument) xmlFreeDoc(w->scratchDocument);
    xmlFree(w->indentString);
    xmlFree(w);
}

// --- document ----------------------------------------------------------------

int xmlTextWriterStartDocument(xmlTextWriterPtr w, const char *version, const char *encoding,
                               const char *standalone) {
    if (!w || !w->out) {
        report(w, 1, "xmlTextWriterStartDocument : invalid writer!\n");
        return -1;
    }
    // The declaration must stand before everything else, so it is refused while any item is open.
    if (w->openItems) {
        report(w, 1, "xmlTextWriterStartDocument : not allowed in this context!\n");
        return -1;
    }
    xmlCharEncodingHandlerPtr handler = nullptr;
    if (encoding) {
        handler = xmlFindCharEncodingHandler(encoding);
        if (!handler) {
            report(w, XML_ERR_UNSUPPORTED_ENCODING,
                   "xmlTextWriterStartDocument : unsupported encoding\n");
            return -1;
        }
    }
    xmlOutputBufferPtr out = w->out;
    if (handler) {
        // The conversion buffer is needed before an encoder is attached. If it cannot be made, the
        // handler just looked up is closed and the stream keeps its earlier encoder.
        if (!out->conv) {
            out->conv = xmlBufCreateSize(4000);
            if (!out->conv) {
                xmlCharEncCloseFunc(handler);
                errMemory(XML_DOMAIN_WRITER, "creating conversion buffer");
                return -1;
            }
        }
        if (out->encoder && out->encoder != handler) xmlCharEncCloseFunc(out->encoder);
        out->encoder = handler;
        // This first call initializes the encoder, which lets one such as UTF-16 put its byte
        // order mark ahead of the declaration.
        xmlCharEncOutput(out, 1);
        if (w->scratchDocument && !w->scratchDocument->encoding)
            w->scratchDocument->encoding = xmlStrdup(reinterpret_cast<xmlChar *>(handler->name));
    } else if (out->encoder) {
        // No encoding was asked for, so an encoder already on the stream is removed. The
        // declaration then carries no encoding either.
        xmlCharEncCloseFunc(out->encoder);
        out->encoder = nullptr;
    }
    Count c;
    c.add(put(w, "<?xml version=")) && c.add(putQuote(w)) &&
        c.add(put(w, version ? version : "1.0")) && c.add(putQuote(w));
    // The name comes from the encoder in use and not from the argument, so the declaration names
    // the handler that converts the output. The order is fixed by XML: version, encoding,
    // standalone.
    if (c.ok() && out->encoder)
        c.add(put(w, " encoding=")) &&
            c.add(putQuoted(w, reinterpret_cast<xmlChar *>(out->encoder->name)));
    if (c.ok() && standalone)
        c.add(put(w, " standalone=")) &&
            c.add(putQuoted(w, reinterpret_cast<const xmlChar *>(standalone)));
    if (c.ok()) c.add(put(w, "?>\n"));
    return c.result();
}

int xmlTextWriterEndDocument(xmlTextWriterPtr w) {
    if (!w) {
        report(w, 1, "xmlTextWriterEndDocument : invalid writer!\n");
        return -1;
    }
    Count c;
    // Each end call removes the innermost item, which is what brings the loop to its end. A
    // failing call may leave its item in place, so the loop must stop there.
    while (Item *item = w->openItems) {
        int n;
        switch (item->state) {
            case State::StartTag:
            case State::Attribute:
            case State::Content:
                n = xmlTextWriterEndElement(w);
                break;
            case State::PIBefore:
            case State::PIContent:
                n = xmlTextWriterEndPI(w);
                break;
            case State::CData:
                n = xmlTextWriterEndCDATA(w);
                break;
            case State::Comment:
                n = xmlTextWriterEndComment(w);
                break;
            default:
                // The remaining states belong to the document type declaration and what is nested
                // in it, which xmlTextWriterEndDTD ends.
                n = xmlTextWriterEndDTD(w);
                break;
        }
        if (!c.add(n)) return -1;
    }
    // With indenting on, finishItem has already ended the last line; otherwise the final line end
    // is written here.
    if (!w->indent && !c.add(put(w, "\n"))) return -1;
    c.add(xmlTextWriterFlush(w));
    return c.result();
}

int xmlTextWriterFlush(xmlTextWriterPtr w) {
    if (!w) return -1;
    if (!w->out) return 0;
    return xmlOutputBufferFlush(w->out);
}

// --- elements and attributes ---------------------------------------------------

int xmlTextWriterStartElement(xmlTextWriterPtr w, const xmlChar *name) {
    if (!w || emptyName(name)) return -1;
    Count c;
    if (Item *item = w->openItems) {
        switch (item->state) {
            case State::PIBefore:
            case State::PIContent:
                return -1;
            case State::Attribute:
            case State::StartTag:
                // The parent's start tag has to be finished before the push, because closeOpenTag
                // works on the innermost item. States not listed here need nothing written first.
                if (!c.add(closeOpenTag(w, true))) return -1;
                break;
            default:
                break;
        }
    }
    if (!pushItem(w, name, State::StartTag)) {
        report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartElement : out of memory!\n");
        return -1;
    }
    if (w->indent) c.add(putIndent(w));
    // The tag is left without its closing bracket so that attributes can follow. The next child,
    // text or end call closes it.
    c.ok() && c.add(put(w, "<")) && c.add(put(w, name));
    return c.result();
}

int xmlTextWriterStartElementNS(xmlTextWriterPtr w, const xmlChar *prefix, const xmlChar *name,
                                const xmlChar *namespaceURI) {
    if (!w || emptyName(name)) return -1;
    Owned<xmlChar> qname(qualified(prefix, name));
    if (!qname) {
        report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartElementNS : out of memory!\n");
        return -1;
    }
    int n = xmlTextWriterStartElement(w, qname.get());
    if (n < 0) return -1;
    if (namespaceURI) {
        // Queued after the start call, so that openItems is the new element and becomes the owner.
        // The declaration is written when the tag closes, and its length is counted by that later
        // call, not in n.
        xmlChar *attr = nsAttrName(prefix);
        // A declaration that cannot be queued would leave the element
        // without its namespace: the call fails instead.
        if (!attr || !queuePending(w, attr, namespaceURI, w->openItems)) {
            report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartElementNS : out of memory!\n");
            return -1;
        }
    }
    return n;
}

int xmlTextWriterEndElement(xmlTextWriterPtr w) { return endElement(w, false); }

int xmlTextWriterFullEndElement(xmlTextWriterPtr w) { return endElement(w, true); }

int xmlTextWriterStartAttribute(xmlTextWriterPtr w, const xmlChar *name) {
    if (!w || emptyName(name)) return -1;
    Item *item = w->openItems;
    if (!item) return -1;
    Count c;
    // Starting an attribute ends one that is still open, so callers may leave out the end call
    // between two attributes.
    if (item->state == State::Attribute) {
        if (!c.add(endAttribute(w))) return -1;
    } else if (item->state != State::StartTag) {
        return -1;
    }
    c.add(put(w, " ")) && c.add(put(w, name)) && c.add(put(w, "=")) && c.add(putQuote(w));
    if (!c.ok()) return -1;
    item->state = State::Attribute;
    return c.result();
}

int xmlTextWriterStartAttributeNS(xmlTextWriterPtr w, const xmlChar *prefix, const xmlChar *name,
                                  const xmlChar *namespaceURI) {
    if (!w || emptyName(name)) return -1;
    Item *item = w->openItems;
    // A declaration queued where no start tag can take it would be lost or
    // land on a later element: refuse before queuing anything.
    if (!item || (item->state != State::StartTag && item->state != State::Attribute)) return -1;
    Owned<xmlChar> qname(qualified(prefix, name));
    if (!qname) {
        report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartAttributeNS : out of memory!\n");
        return -1;
    }
    if (namespaceURI) {
        Owned<xmlChar> attr(nsAttrName(prefix));
        if (!attr) {
            report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartAttributeNS : out of memory!\n");
            return -1;
        }
        // A prefix can be declared only once on an element. If "p" is already queued with "u",
        // asking for "u" again reuses that entry, while asking for "v" fails before anything is
        // written.
        if (PendingNs *ns = findPending(w, attr.get(), item)) {
            if (!xmlStrEqual(ns->uri, namespaceURI)) return -1;
        } else if (!queuePending(w, attr.release(), namespaceURI, item)) {
            report(w, XML_ERR_NO_MEMORY, "xmlTextWriterStartAttributeNS : out of memory!\n");
            return -1;
        }
    }
    return xmlTextWriterStartAttribute(w, qname.get());
}

int xmlTextWriterEndAttribute(xmlTextWriterPtr w) {
    if (!w) return -1;
    return endAttribute(w);
}

int xmlTextWriterWriteAttribute(xmlTextWriterPtr w, const xmlChar *name, const xmlChar *content) {
    Count c;
    c.add(xmlTextWriterStartAttribute(w, name)) && c.add(xmlTextWriterWriteString(w, content)) &&
        c.add(xmlTextWriterEndAttribute(w));
    return c.result();
}

int xmlTextWriterWriteAttributeNS(xmlTextWriterPtr w, const xmlChar *prefix, const xmlChar *name,
                                  const xmlChar *namespaceURI, const xmlChar *content) {
    if (!w || emptyName(name)) return -1;
    Count c;
    c.add(xmlTextWriterStartAttributeNS(w, prefix, name, namespaceURI)) &&
        c.add(xmlTextWriterWriteString(w, content)) && c.add(xmlTextWriterEndAttribute(w));
    return c.result();
}

int xmlTextWriterWriteElement(xmlTextWriterPtr w, const xmlChar *name, const xmlChar *content) {
    Count c;
    if (!c.add(xmlTextWriterStartElement(w, name))) return -1;
    // Null and empty content differ. Null writes no text, so the start tag is still open and ends
    // as "/>"; an empty string closes the start tag and gives a separate end tag.
    if (content && !c.add(xmlTextWriterWriteString(w, content))) return -1;
    c.add(xmlTextWriterEndElement(w));
    return c.result();
}

int xmlTextWriterWriteElementNS(xmlTextWriterPtr w, const xmlChar *prefix, const xmlChar *name,
                                const xmlChar *namespaceURI, const xmlChar *content) {
    if (!w || emptyName(name)) return -1;
    Count c;
    c.add(xmlTextWriterStartElementNS(w, prefix, name, namespaceURI)) &&
        c.add(xmlTextWriterWriteString(w, content)) && c.add(xmlTextWriterEndElement(w));
    return c.result();
}

// --- text --------------------------------------------------------------------

int xmlTextWriterWriteString(xmlTextWriterPtr w, const xmlChar *content) {
    if (!w || !content) return -1;
    Item *item = w->openItems;
    if (item) {
        // The state selects the escaping: element text, attribute value or CDATA. Anything else,
        // including text with no item open, goes out unchanged through xmlTextWriterWriteRaw.
        switch (item->state) {
            case State::StartTag:
            case State::Content: {
                Count c;
                c.add(openForText(w)) && c.add(putEscapedText(w, content));
                return c.result();
            }
            case State::Attribute:
                putAttrText(w, content);
                // putAttrText gives no count, so the length of a value is not part of the result.
                return 0;
            case State::CData: {
                Count c;
                c.add(openForText(w)) && c.add(putCData(w, item, content));
                return c.result();
            }
            default:
                break;
        }
    }
    return xmlTextWriterWriteRaw(w, content);
}

int xmlTextWriterWriteRawLen(xmlTextWriterPtr w, const xmlChar *content, int len) {
    if (!w) {
        report(w, 1, "xmlTextWriterWriteRawLen : invalid writer!\n");
        return -1;
    }
    if (!content || len < 0) {
        report(w, 1, "xmlTextWriterWriteRawLen : invalid content!\n");
        return -1;
    }
    Count c;
    c.add(openForText(w)) && c.add(put(w, reinterpret_cast<const char *>(content), len));
    return c.result();
}

int xmlTextWriterWriteRaw(xmlTextWriterPtr w, const xmlChar *content) {
    // Null gets length 0 and is passed on, so that xmlTextWriterWriteRawLen reports the invalid
    // content.
    int len = content ? xmlStrlen(content) : 0;
    return xmlTextWriterWriteRawLen(w, content, len);
}

int xmlTextWriterWriteBase64(xmlTextWriterPtr w, const char *data, int start, int len) {
    if (!w || !data || start < 0 || len < 0) return -1;
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Count c;
    if (!c.add(openForText(w))) return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(data) + start;
    // Encoded in blocks so that the stream sees few, larger writes.
    char block[1024];
    size_t used = 0;
    int lineLen = 0;
    for (int i = 0; i < len; i += 3) {
        // The break is written before a group, never after the last one. A line holds 72
        // characters, which is 18 groups or 54 input bytes.
        if (lineLen >= 72) {
            block[used++] = '\r';
            block[used++] = '\n';
            lineLen = 0;
        }
        unsigned b0 = p[i];
        // Bytes past the end count as zero, and their output positions become "=". "Man" gives
        // "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==".
        unsigned b1 = i + 1 < len ? p[i + 1] : 0;
        unsigned b2 = i + 2 < len ? p[i + 2] : 0;
        block[used++] = kAlphabet[b0 >> 2];
        block[used++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        block[used++] = i + 1 < len ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        block[used++] = i + 2 < len ? kAlphabet[b2 & 63] : '=';
        lineLen += 4;
        // One round adds at most 6 characters, a line break and a group. Flushing above 1016 means
        // a round starts with at most 1016 used and ends within 1022, inside the 1024 available.
        if (used > sizeof(block) - 8) {
            if (!c.add(put(w, block, used))) return -1;
            used = 0;
        }
    }
    c.add(put(w, block, used));
    return c.result();
}

int xmlTextWriterWriteBinHex(xmlTextWriterPtr w, const char *data, int start, int len) {
    if (!w || !data || start < 0 || len < 0) return -1;
    static constexpr char kHex[] = "0123456789ABCDEF";
    Count c;
    if (!c.add(openForText(w))) return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(data) + start;
    char block[1024];
    size_t used = 0;
    for (int i = 0; i < len; ++i) {
        block[used++] = kHex[p[i] >> 4];
        block[used++] = kHex[p[i] & 15];
        // Each byte adds two characters, for example 0x3F gives "3F", and the block size is even,
        // so used reaches it exactly and this equality test cannot be stepped over.
        if (used == sizeof(block)) {
            if (!c.add(put(w, block, used))) return -1;
            used = 0;
        }
    }
    c.add(put(w, block, used));
    return c.result();
}

// --- settings ------------------------------------------------------------------

int xmlTextWriterSetIndent(xmlTextWriterPtr w, int indent) {
    if (!w || indent < 0) return -1;
    // The functions here test only whether indent is zero; the width of a level comes from
    // indentString and the number of open items.
    w->indent = indent;
    w->indentNext = 1;
    return 0;
}

int xmlTextWriterSetIndentString(xmlTextWriterPtr w, const xmlChar *str) {
    if (!w || !str) return -1;
    // The copy is made before the old string is freed, so a failed allocation keeps the current
    // setting, and str may even be the writer's own string. An empty string gives line breaks
    // without indentation.
    xmlChar *copy = xmlStrdup(str);
    if (!copy) return -1;
    xmlFree(w->indentString);
    w->indentString = copy;
    return 0;
}

int xmlTextWriterSetQuoteChar(xmlTextWriterPtr w, xmlChar quotechar) {
    if (!w || (quotechar != '\'' && quotechar != '"')) return -1;
    // Both quotes of an attribute are written from this field, each at its own time, so change it
    // only while no attribute or other quoted value is open.
    w->quoteChar = quotechar;
    return 0;
}

}  // extern "C"
