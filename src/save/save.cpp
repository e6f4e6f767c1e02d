// The save contexts and the older entry points that build one on the
// spot: documents and subtrees to file descriptors, files, memory,
// buffers, standard I/O streams and caller streams.
#include <ostrel/buffer.h>
#include <ostrel/entities.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include <climits>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "io/encoding.hpp"
#include "save/html_seams.hpp"
#include "save/save.hpp"
#include "text/buf.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::save;

namespace {

using ostrel::ux;

// Reports through the output error domain and returns normally; the callers then decide whether an
// unknown name ends the save.
void unknownEncoding(const char *enc) {
    __xmlSimpleError(XML_DOMAIN_OUTPUT, kErrUnknownEncoding, nullptr, "unknown encoding %s\n", enc);
}

// The handler a stream for this output needs: none for UTF-8, whose
// built-in converter only copies.  Without it the stream takes the
// serializer's bytes as they are, and a memory dump is written in place.
xmlCharEncodingHandler *streamHandler(xmlCharEncodingHandler *h) {
    // A handler that is dropped here must also be closed here, because the caller overwrites its
    // only pointer with the result. NULL goes straight through, so callers need not test for it
    // first.
    if (h && h->output == enc::utf8Copy) {
        xmlCharEncCloseFunc(h);
        return nullptr;
    }
    return h;
}

// Builds a context without a stream: looks up the handler, copies the encoding name, then derives
// indentation, escaper and format. The public constructors pass the handler on to the stream they
// create and finish through withOutput. NULL means nothing is left allocated.
xmlSaveCtxt *newContext(const char *encoding, int options) {
    xmlSaveCtxt *ctxt = allocZeroed<xmlSaveCtxt>();
    if (!ctxt) {
        errMemory(XML_DOMAIN_OUTPUT, "creating saving context");
        return nullptr;
    }
    if (encoding) {
        ctxt->handler = xmlFindCharEncodingHandler(encoding);
        if (!ctxt->handler) {
            unknownEncoding(encoding);
            // A plain free is enough at this point: neither the encoding copy nor a stream exists
            // yet.
            xmlFree(ctxt);
            return nullptr;
        }
        ctxt->handler = streamHandler(ctxt->handler);
        ctxt->encoding = dupCStr(encoding);
        if (!ctxt->encoding) {
            if (ctxt->handler) xmlCharEncCloseFunc(ctxt->handler);
            xmlFree(ctxt);
            errMemory(XML_DOMAIN_OUTPUT, "creating saving context");
            return nullptr;
        }
    }
    // Must run after the encoding is stored, since initContext installs the ASCII escaper only
    // when encoding is NULL.
    initContext(ctxt);
    // The per-thread setting can only add the flag; it never clears one that the caller passed.
    if (*__xmlSaveNoEmptyTags()) options |= XML_SAVE_NO_EMPTY_TAGS;
    ctxt->options = options;
    // When both indent flags are given, XML_SAVE_INDENT wins and the format is 1, not 2.
    ctxt->format = (options & XML_SAVE_INDENT) ? 1 : (options & XML_SAVE_INDENT_IN_TAGS) ? 2 : 0;
    return ctxt;
}

// Leaves the handler alone: once a stream exists the handler belongs to it, and withOutput closes
// it beforehand when there is no stream.
void freeContext(xmlSaveCtxt *ctxt) {
    xmlFree(ctxt->encoding);
    xmlFree(ctxt);
}

// Attaches the stream made for ctxt, or releases ctxt (and the handler the
// stream did not take) when there is none.
xmlSaveCtxt *withOutput(xmlSaveCtxt *ctxt, xmlOutputBuffer *out) {
    if (!ctxt) return nullptr;
    if (!out) {
        if (ctxt->handler) xmlCharEncCloseFunc(ctxt->handler);
        freeContext(ctxt);
        return nullptr;
    }
    ctxt->output = out;
    return ctxt;
}

// A context on the stack for the older entry points.
struct StackContext {
    // Zeroed first, so initContext finds escape NULL and can choose the default. The encoding
    // below is borrowed from the caller despite the cast, so such a context must never reach
    // freeContext. XML_SAVE_FORCE_XML makes writeDoc use the XML rules for HTML documents as well.
    xmlSaveCtxt ctxt{};
    StackContext(xmlOutputBuffer *out, const char *encoding, int format) {
        ctxt.output = out;
        ctxt.encoding = const_cast<char *>(encoding);
        ctxt.options = XML_SAVE_FORCE_XML;
        ctxt.format = format ? 1 : 0;
        initContext(&ctxt);
    }
};

// The comparison with 0 matters: xmlIsXHTML answers -1 when the DTD has neither identifier, and
// that must not count as XHTML.
bool xhtmlDoc(const xmlDoc *doc) {
    return doc && doc->intSubset &&
           xmlIsXHTML(doc->intSubset->systemId, doc->intSubset->externalId) > 0;
}

}  // namespace

extern "C" {

// If the stream cannot be created, withOutput closes the handler and frees the context, so the
// caller gets NULL and has nothing to release.
xmlSaveCtxtPtr xmlSaveToFd(int fd, const char *encoding, int options) {
    xmlSaveCtxt *c = newContext(encoding, options);
    return c ? withOutput(c, xmlOutputBufferCreateFd(fd, c->handler)) : nullptr;
}

xmlSaveCtxtPtr xmlSaveToFilename(const char *filename, const char *encoding, int options) {
    xmlSaveCtxt *c = newContext(encoding, options);
    // The trailing 0 is the compression level: this path ignores the document's own compression
    // field, which xmlSaveFormatFileEnc honours.
    return c ? withOutput(c, xmlOutputBufferCreateFilename(filename, c->handler, 0)) : nullptr;
}

xmlSaveCtxtPtr xmlSaveToBuffer(xmlBufferPtr buffer, const char *encoding, int options) {
    xmlSaveCtxt *c = newContext(encoding, options);
    return c ? withOutput(c, xmlOutputBufferCreateBuffer(buffer, c->handler)) : nullptr;
}

xmlSaveCtxtPtr xmlSaveToIO(xmlOutputWriteCallback iowrite, xmlOutputCloseCallback ioclose,
                           void *ioctx, const char *encoding, int options) {
    xmlSaveCtxt *c = newContext(encoding, options);
    return c ? withOutput(c, xmlOutputBufferCreateIO(iowrite, ioclose, ioctx, c->handler)) : nullptr;
}

long xmlSaveDoc(xmlSaveCtxtPtr ctxt, xmlDocPtr doc) {
    if (!ctxt || !doc) return -1;
    return writeDoc(ctxt, doc) < 0 ? -1 : 0;
}

// Picks the rules in a fixed order: forced XHTML, then HTML (forced, or an HTML document without
// XML_SAVE_FORCE_XML), then XML. The document type declaration is not consulted here, so an XHTML
// subtree gets the XHTML rules only through the option. Returns 0 once writing was attempted;
// stream errors show up at flush or close.
long xmlSaveTree(xmlSaveCtxtPtr ctxt, xmlNodePtr node) {
    if (!ctxt || !node) return -1;
    int opts = ctxt->options;
    xmlDoc *doc = node->doc;
    if (opts & XML_SAVE_FORCE_XHTML) {
        writeTree(ctxt, node, true);
        return 0;
    }
    if ((opts & XML_SAVE_FORCE_HTML) ||
        (doc && doc->type == XML_HTML_DOCUMENT_NODE && !(opts & XML_SAVE_FORCE_XML))) {
        // The name is taken from the context, then the document, then the meta element, and falls
        // back to "HTML". A name found in the first two is also passed to htmlSetMetaEncoding,
        // which may change the tree being saved.
        const xmlChar *enc = ctxt->encoding ? ux(ctxt->encoding) : doc ? doc->encoding : nullptr;
        if (enc && doc) seam::htmlSetMetaEncoding(doc, enc);
        else if (doc) enc = seam::htmlGetMetaEncoding(doc);
        if (!enc) enc = ux("HTML");
        seam::htmlNodeDump(ctxt->output, doc, node, reinterpret_cast<const char *>(enc),
                           ctxt->format);
        return 0;
    }
    writeTree(ctxt, node, false);
    return 0;
}

int xmlSaveFlush(xmlSaveCtxtPtr ctxt) {
    if (!ctxt || !ctxt->output) return -1;
    return xmlOutputBufferFlush(ctxt->output);
}

// Flushes first, because the flush result is what the caller receives; the stream and the context
// are then released whatever that result was. The context is gone after this call, even when it
// returns -1.
int xmlSaveClose(xmlSaveCtxtPtr ctxt) {
    if (!ctxt) return -1;
    int ret = xmlSaveFlush(ctxt);
    if (ctxt->output) xmlOutputBufferClose(ctxt->output);
    freeContext(ctxt);
    return ret;
}

// A NULL escape selects the serializer's built-in content rule, which copies non-ASCII bytes. It
// replaces the ASCII escaper that a context without an encoding starts with.
int xmlSaveSetEscape(xmlSaveCtxtPtr ctxt, xmlCharEncodingOutputFunc escape) {
    if (!ctxt) return -1;
    ctxt->escape = escape;
    return 0;
}

int xmlSaveSetAttrEscape(xmlSaveCtxtPtr ctxt, xmlCharEncodingOutputFunc escape) {
    if (!ctxt) return -1;
    ctxt->escapeAttr = escape;
    return 0;
}

// ---- older entry points ----------------------------------------------------

void xmlDocDumpFormatMemoryEnc(xmlDocPtr doc, xmlChar **mem, int *size, const char *encoding,
                               int format) {
    // Both results are cleared before any check, so each early return and each later failure
    // leaves the caller with NULL and 0.
    if (mem) *mem = nullptr;
    if (size) *size = 0;
    if (!doc || !mem || !size) return;
    if (!encoding) encoding = reinterpret_cast<const char *>(doc->encoding);
    xmlCharEncodingHandler *h = nullptr;
    if (encoding) {
        h = xmlFindCharEncodingHandler(encoding);
        if (!h) {
            unknownEncoding(encoding);
            return;
        }
        // For UTF-8 this yields NULL, so the stream gets no conversion buffer and the text stays
        // in out->buffer.
        h = streamHandler(h);
    }
    xmlOutputBuffer *out = xmlAllocOutputBuffer(h);
    if (!out) {
        if (h) xmlCharEncCloseFunc(h);
        errMemory(XML_DOMAIN_OUTPUT, "creating output");
        return;
    }
    StackContext sc(out, encoding, format);
    writeDoc(&sc.ctxt, doc);
    // Pushes the remaining text through the encoder; without it conv could lack the tail of the
    // document when it is read below.
    xmlOutputBufferFlush(out);
    // With an encoder the finished bytes are in conv, otherwise the serializer's own buffer is the
    // result.
    xmlBuf *res = out->conv ? out->conv : out->buffer;
    // A buffer that failed to grow holds a cut-off document: that is a
    // failure, not a shorter result.
    if (!out->error && !out->buffer->error && !res->error) {
        size_t n = xmlBufUse(res);
        // The size is returned through an int, so a longer result is refused instead of being
        // reported with a wrapped length.
        if (n > INT_MAX) {
            errMemory(XML_DOMAIN_OUTPUT, "creating buffer");
        } else {
            // The result is the buffer's own block, taken over and trimmed
            // to its content, rather than a copy of it.
            xmlChar *block = xmlBufDetach(res);
            // Falls back to a copy when the buffer cannot give up its block. This has to happen
            // before the stream is closed below, while the content still exists.
            if (!block) block = dupBytes(xmlBufContent(res), n);
            if (block) {
                // The extra byte is for the terminator, which size does not count. If trimming
                // fails, the untrimmed block is still valid and is returned as it is.
                if (auto *trimmed = static_cast<xmlChar *>(xmlRealloc(block, n + 1))) block = trimmed;
                *mem = block;
                *size = static_cast<int>(n);
            } else {
                errMemory(XML_DOMAIN_OUTPUT, "creating buffer");
            }
        }
    }
    xmlOutputBufferClose(out);
}

void xmlDocDumpMemory(xmlDocPtr cur, xmlChar **mem, int *size) {
    xmlDocDumpFormatMemoryEnc(cur, mem, size, nullptr, 0);
}

void xmlDocDumpFormatMemory(xmlDocPtr cur, xmlChar **mem, int *size, int format) {
    xmlDocDumpFormatMemoryEnc(cur, mem, size, nullptr, format);
}

void xmlDocDumpMemoryEnc(xmlDocPtr doc, xmlChar **mem, int *size, const char *encoding) {
    xmlDocDumpFormatMemoryEnc(doc, mem, size, encoding, 0);
}

// An encoding without a handler does not stop this dump, unlike the memory and file name variants:
// the name is removed from the document for good and the text is written without it. With enc NULL
// the context then uses the ASCII escaper, so non-ASCII content becomes references.
int xmlDocFormatDump(FILE *f, xmlDocPtr cur, int format) {
    if (!cur) return -1;
    const char *enc = reinterpret_cast<const char *>(cur->encoding);
    xmlCharEncodingHandler *h = nullptr;
    if (enc) {
        h = xmlFindCharEncodingHandler(enc);
        if (!h) {
            xmlFree(const_cast<xmlChar *>(cur->encoding));
            cur->encoding = nullptr;
            enc = nullptr;
        }
        h = streamHandler(h);
    }
    xmlOutputBuffer *out = xmlOutputBufferCreateFile(f, h);
    if (!out) {
        if (h) xmlCharEncCloseFunc(h);
        return -1;
    }
    StackContext sc(out, enc, format);
    writeDoc(&sc.ctxt, cur);
    return xmlOutputBufferClose(out);
}

int xmlDocDump(FILE *f, xmlDocPtr cur) { return xmlDocFormatDump(f, cur, 0); }

// An unknown encoding gives -1 before the file is opened, and no error is raised here. On success
// the result is whatever closing the stream returns.
int xmlSaveFormatFileEnc(const char *filename, xmlDocPtr cur, const char *encoding, int format) {
    if (!cur) return -1;
    if (!encoding) encoding = reinterpret_cast<const char *>(cur->encoding);
    xmlCharEncodingHandler *h = nullptr;
    if (encoding) {
        h = xmlFindCharEncodingHandler(encoding);
        if (!h) return -1;
        h = streamHandler(h);
    }
    // A negative level means not set. The default is stored in the document, so later saves of the
    // same document keep using it even if the global mode changes.
    if (cur->compression < 0) cur->compression = xmlGetCompressMode();
    xmlOutputBuffer *out = xmlOutputBufferCreateFilename(filename, h, cur->compression);
    if (!out) {
        if (h) xmlCharEncCloseFunc(h);
        return -1;
    }
    StackContext sc(out, encoding, format);
    writeDoc(&sc.ctxt, cur);
    return xmlOutputBufferClose(out);
}

int xmlSaveFileEnc(const char *filename, xmlDocPtr cur, const char *encoding) {
    return xmlSaveFormatFileEnc(filename, cur, encoding, 0);
}

int xmlSaveFormatFile(const char *filename, xmlDocPtr cur, int format) {
    return xmlSaveFormatFileEnc(filename, cur, nullptr, format);
}

int xmlSaveFile(const char *filename, xmlDocPtr cur) {
    return xmlSaveFormatFileEnc(filename, cur, nullptr, 0);
}

// Takes over buf: once it is non-NULL it is closed on every path, including the rejected ones, so
// the caller must not use it again. The encoding given here names the output in the declaration
// but attaches no encoder; a stream that should convert must already have one.
int xmlSaveFormatFileTo(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding, int format) {
    if (!buf) return -1;
    if (!cur || (cur->type != XML_DOCUMENT_NODE && cur->type != XML_HTML_DOCUMENT_NODE)) {
        xmlOutputBufferClose(buf);
        return -1;
    }
    StackContext sc(buf, encoding, format);
    writeDoc(&sc.ctxt, cur);
    return xmlOutputBufferClose(buf);
}

// Consumes buf in the same way, without indentation. The document type is not tested here because
// writeDoc refuses other types itself, and the stream is closed either way.
int xmlSaveFileTo(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding) {
    if (!buf) return -1;
    if (!cur) {
        xmlOutputBufferClose(buf);
        return -1;
    }
    StackContext sc(buf, encoding, 0);
    writeDoc(&sc.ctxt, cur);
    return xmlOutputBufferClose(buf);
}

// Appends one subtree to a stream that stays open and remains the caller's. The XHTML rules apply
// when the DTD of doc, or of the node's own document, names XHTML.
void xmlNodeDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level,
                       int format, const char *encoding) {
    if (!buf || !cur) return;
    // Naming UTF-8 when no encoding is given keeps initContext from installing the ASCII escaper,
    // so non-ASCII content is copied and not turned into references.
    StackContext sc(buf, encoding ? encoding : "UTF-8", format);
    // Clears the forced XML rules that StackContext sets, so an HTML document passed as the node
    // is written by the HTML rules.
    sc.ctxt.options = 0;
    sc.ctxt.level = level;
    if (!doc) doc = cur->doc;
    writeTree(&sc.ctxt, cur, xhtmlDoc(doc));
}

// Dumps into a private stream first and appends the result only if that stream has no error, so a
// failed dump adds nothing to buf. Returns the number of bytes added, or the largest size_t on
// failure.
size_t xmlBufNodeDump(xmlBufPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level, int format) {
    if (!buf || !cur) return static_cast<size_t>(-1);
    xmlOutputBuffer *out = xmlAllocOutputBuffer(nullptr);
    if (!out) {
        errMemory(XML_DOMAIN_OUTPUT, "creating buffer");
        return static_cast<size_t>(-1);
    }
    xmlNodeDumpOutput(out, doc, cur, level, format, nullptr);
    // Reads out->buffer directly: this stream has no encoder and the context names an encoding, so
    // writeDoc never attaches one.
    size_t n = xmlBufUse(out->buffer);
    int bad = out->error || bufAddBytes(buf, xmlBufContent(out->buffer), n) != 0;
    xmlOutputBufferClose(out);
    return bad ? static_cast<size_t>(-1) : n;
}

int xmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level, int format) {
    if (!buf || !cur) return -1;
    xmlBuf *b = xmlBufFromBuffer(buf);
    if (!b) return -1;
    size_t n = xmlBufNodeDump(b, doc, cur, level, format);
    // The wrapper must be turned back before n is examined, otherwise a failed dump would leave
    // the caller's buffer detached from its contents.
    if (!xmlBufBackToBuffer(b)) return -1;
    if (n == static_cast<size_t>(-1) || n > INT32_MAX) return -1;
    return static_cast<int>(n);
}

// Writes with format 1. Only the doc argument can select the HTML rules; with doc NULL the node
// goes through xmlNodeDumpOutput.
void xmlElemDump(FILE *f, xmlDocPtr doc, xmlNodePtr cur) {
    if (!f || !cur) return;
    xmlOutputBuffer *out = xmlOutputBufferCreateFile(f, nullptr);
    if (!out) return;
    if (doc && doc->type == XML_HTML_DOCUMENT_NODE)
        seam::htmlNodeDump(out, doc, cur, nullptr, 1);
    else
        xmlNodeDumpOutput(out, doc, cur, 0, 1, nullptr);
    xmlOutputBufferClose(out);
}

void xmlNsListDumpOutput(xmlOutputBufferPtr buf, xmlNsPtr cur) {
    if (!buf) return;
    for (; cur; cur = cur->next) {
        // The xml prefix is bound by the standard and needs no declaration. An entry without a
        // name has nothing to write. A remaining prefix a with name u gives a leading space and
        // then xmlns:a="u".
        if (!cur->href || (cur->prefix && xmlStrEqual(cur->prefix, ux("xml")))) continue;
        xmlOutputBufferWrite(buf, 1, " ");
        if (cur->prefix) {
            xmlOutputBufferWriteString(buf, "xmlns:");
            xmlOutputBufferWriteString(buf, reinterpret_cast<const char *>(cur->prefix));
        } else {
            xmlOutputBufferWriteString(buf, "xmlns");
        }
        xmlOutputBufferWrite(buf, 1, "=");
        writeQuotedNamespace(buf, cur->href);
    }
}

}  // extern "C"

namespace {

// Bridges the two buffer types: the declaration writers fill an xmlBuffer, while these entry
// points are given an xmlBuf. The temporary is handed to xmlBufMergeBuffer and is not freed here.
template <typename Fn>
void dumpInto(xmlBuf *buf, Fn fn) {
    if (!buf) return;
    xmlBuffer *b = xmlBufferCreate();
    if (!b) {
        errMemory(XML_DOMAIN_OUTPUT, "creating buffer");
        return;
    }
    xmlBufferSetAllocationScheme(b, XML_BUFFER_SCHEME_DOUBLE);
    fn(b);
    xmlBufMergeBuffer(buf, b);
}

}  // namespace

extern "C" {

// This and the three functions below differ only in the writer they run; a NULL buf is ignored by
// dumpInto before the writer is called.
void xmlBufDumpNotationTable(xmlBufPtr buf, xmlNotationTablePtr table) {
    dumpInto(buf, [table](xmlBuffer *b) { xmlDumpNotationTable(b, table); });
}
void xmlBufDumpElementDecl(xmlBufPtr buf, xmlElementPtr elem) {
    dumpInto(buf, [elem](xmlBuffer *b) { xmlDumpElementDecl(b, elem); });
}
void xmlBufDumpAttributeDecl(xmlBufPtr buf, xmlAttributePtr attr) {
    dumpInto(buf, [attr](xmlBuffer *b) { xmlDumpAttributeDecl(b, attr); });
}
void xmlBufDumpEntityDecl(xmlBufPtr buf, xmlEntityPtr ent) {
    dumpInto(buf, [ent](xmlBuffer *b) { xmlDumpEntityDecl(b, ent); });
}

}  // extern "C"
