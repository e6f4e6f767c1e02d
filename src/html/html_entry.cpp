// The HTML entry points: contexts, options, the read functions over
// memory, files, descriptors and I/O callbacks, push parsing, and the HTML
// document constructors.
#include <ostrel/encoding.h>
#include <ostrel/html.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>

#include <climits>
#include <cstring>

#include "core/error.hpp"
#include "core/parser_errors.hpp"
#include "core/util.hpp"
#include "html/html.hpp"
#include "parser/parser_entry.hpp"
#include "text/buf.hpp"
#include "tree/tree.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::html;

namespace {

using ostrel::cs;
using ostrel::ux;

// Records an internal error on the context, marks it not well-formed and raises the message in the
// HTML domain. The context may be null, in which case only the raise happens; the entry points
// below rely on that, as they report a null context and a context without input through the same
// call.
void contextError(xmlParserCtxtPtr ctxt, const char *msg) {
    if (ctxt) {
        ctxt->lastErrorCode = XML_ERR_INTERNAL_ERROR;
        ctxt->wellFormed = 0;
    }
    // The message goes through a "%s" format, so a percent sign in it is printed as it stands.
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_HTML,
                    XML_ERR_INTERNAL_ERROR, XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0,
                    0, "%s", msg);
}

// The table is cleared before it is filled, so a slot the initializer leaves alone is null rather
// than a handler from the table's earlier contents. It must not be null.
void installHtmlSax(xmlSAXHandler *sax) {
    std::memset(sax, 0, sizeof *sax);
    xmlSAX2InitHtmlDefaultSAXHandler(sax);
}

// The validation reporters a context starts with.
void setupValidation(xmlParserCtxtPtr ctxt) {
    // The reporters receive the parser context as their callback data, so this has to be set along
    // with the callbacks.
    ctxt->validationContext.callbackData = ctxt;
    ctxt->validationContext.errorCallback = xmlParserValidityError;
    ctxt->validationContext.warningCallback = xmlParserValidityWarning;
    ctxt->validationContext.flags = 2;
}

// Parser sizes are int, so a text longer than INT_MAX yields -1 instead of a wrapped length:
// 3000000000 bytes give -1, 5 bytes give 5. Callers have to test the result before using it as a
// size.
int docLength(const xmlChar *text) {
    size_t n = std::strlen(cs(text));
    return n > INT_MAX ? -1 : static_cast<int>(n);
}

// The common read: options, the caller's encoding, the URL, the parse,
// and the document detached.  The context is freed unless it is the
// caller's.
htmlDocPtr commonRead(xmlParserCtxtPtr ctxt, const char *url, const char *encoding, int options,
                      bool keep) {
    // A null context is accepted, so the read functions can pass the result of a context
    // constructor straight in without testing it.
    if (!ctxt) return nullptr;
    htmlDocPtr doc = nullptr;
    // htmlCtxtUseOptions only adds bits to ctxt->options, so they are zeroed first; otherwise a
    // reused context would carry over the options of its previous read.
    ctxt->options = 0;
    // The dictionary limit is set on every read, in both directions, because a reused context may
    // still have the limit lifted by an earlier HTML_PARSE_HUGE read. htmlCtxtUseOptions can lift
    // the limit but does not put it back.
    if (ctxt->dict) xmlDictSetLimit(ctxt->dict, (options & HTML_PARSE_HUGE) ? 0 : 10000000);
    htmlCtxtUseOptions(ctxt, options);
    ctxt->htmlMode = 1;
    ctxt->progressive = 0;
    if (ctxt->input) {
        if (encoding) {
            // The switch happens before parsing so the converter applies from the first byte. An
            // encoding name without a converter is passed over silently here, whereas
            // htmlSAXParseDoc raises an error for it.
            if (xmlCharEncodingHandlerPtr h = findEncoding(encoding)) {
                xmlSwitchToEncoding(ctxt, h);
                if (!ctxt->input->encoding) ctxt->input->encoding = dupStr(ux(encoding));
            }
        }
        bool ok = true;
        // The URL only fills in a missing file name; one the input already has is kept. If the
        // copy cannot be allocated, the parse is skipped but the cleanup below still runs.
        if (url && !ctxt->input->filename) {
            ctxt->input->filename = dupCStr(url);
            if (!ctxt->input->filename) {
                xmlErrMemory(ctxt, nullptr);
                ok = false;
            }
        }
        // The return value is ignored on purpose of the read functions' contract: a document that
        // is not well-formed is still handed back.
        if (ok) htmlParseDocument(ctxt);
        doc = ctxt->document;
        // Detaching the document passes its ownership to the caller; left in place, it would still
        // be reachable from a context that is about to be freed or reused.
        ctxt->document = nullptr;
    }
    if (!keep) htmlFreeParserCtxt(ctxt);
    return doc;
}

// Builds a new HTML context around an input buffer and returns null on failure. A null buffer is
// reported as an allocation failure, so callers can nest the buffer constructor in the call. If no
// context can be made, the buffer is freed here, because nothing else holds it yet.
xmlParserCtxtPtr contextWith(xmlParserInputBufferPtr buf) {
    if (!buf) {
        xmlErrMemory(nullptr, "creating input buffer");
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    if (pushNewInput(ctxt, buf) < 0) {
        htmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    return ctxt;
}

// Counterpart of contextWith for a context the caller already owns: on failure it reports and
// returns false, but leaves the context alive.
bool pushBuffer(xmlParserCtxtPtr ctxt, xmlParserInputBufferPtr buf) {
    if (!buf) {
        xmlErrMemory(ctxt, "creating input buffer");
        return false;
    }
    return pushNewInput(ctxt, buf) == 0;
}

// Used by both htmlReadFd and htmlCtxtReadFd, so neither closes the descriptor when its input is
// freed.
xmlParserInputBufferPtr fdBuffer(int fd) {
    xmlParserInputBufferPtr buf = xmlParserInputBufferCreateFd(fd, XML_CHAR_ENCODING_NONE);
    if (buf) buf->closeCallback = nullptr;  // the descriptor stays the caller's
    return buf;
}

// If no buffer could be made, nothing is left to close the caller's I/O context later, so it is
// closed here. Callers must therefore not close it again when they get null.
xmlParserInputBufferPtr ioBuffer(xmlInputReadCallback ioread, xmlInputCloseCallback ioclose,
                                 void *ioctx) {
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateIO(ioread, ioclose, ioctx, XML_CHAR_ENCODING_NONE);
    if (!buf && ioclose) ioclose(ioctx);
    return buf;
}

// Parses with a caller's handler table in place for the parse.
htmlDocPtr saxParse(xmlParserCtxtPtr ctxt, htmlSAXHandlerPtr sax, void *userData) {
    if (!ctxt) return nullptr;
    htmlDocPtr doc;
    {
        // The inner block makes swap's destructor run while ctxt still exists. Without the braces
        // it would run at the end of the function, after the context has been freed.
        SaxSwap swap(ctxt, sax, userData);
        htmlParseDocument(ctxt);
        doc = ctxt->document;
        ctxt->document = nullptr;
    }
    htmlFreeParserCtxt(ctxt);
    return doc;
}

}  // namespace

extern "C" {

// --- contexts -------------------------------------------------------------------

htmlParserCtxtPtr htmlNewParserCtxt(void) {
    // Starts from the general parser setup of xmlInitParserCtxt and then overrides what HTML
    // needs, so the assignments have to come after that call. Returns null on failure; on success
    // the caller frees the context with htmlFreeParserCtxt.
    xmlInitParser();
    auto *ctxt = allocZeroed<xmlParserCtxt>();
    if (!ctxt) {
        xmlErrMemory(nullptr, "NewParserCtxt: out of memory\n");
        return nullptr;
    }
    if (xmlInitParserCtxt(ctxt) < 0) {
        xmlErrMemory(nullptr, "htmlInitParserCtxt: out of memory\n");
        // The context was allocated zeroed, so fields that the failed setup never reached are null
        // when it is freed.
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    installHtmlSax(ctxt->saxHandler);
    ctxt->userData = ctxt;
    ctxt->document = nullptr;
    ctxt->wellFormed = 1;
    ctxt->substituteEntities = 0;
    ctxt->htmlMode = 1;
    ctxt->standalone = -1;
    ctxt->inputCharset = 0;
    ctxt->recordNodeInfo = 0;
    ctxt->validate = 0;
    ctxt->loadSubsetFlags = 0;
    ctxt->pedantic = 0;
    ctxt->options = 0;
    ctxt->dictNames = 0;
    ctxt->entityCopyBytes = 0;
    // Comes after installHtmlSax, which rewrites the whole table and would discard this handler.
    if (!ctxt->keepBlanks) ctxt->saxHandler->ignorableWhitespace = xmlSAX2IgnorableWhitespace;
    setupValidation(ctxt);
    return ctxt;
}

void htmlFreeParserCtxt(htmlParserCtxtPtr ctxt) { xmlFreeParserCtxt(ctxt); }

// Readies a context for another document. The general reset runs first and the HTML values are set
// over it. The htmlCtxtRead functions call this before pushing their input, so it must not be
// called between the push and the parse.
void htmlCtxtReset(htmlParserCtxtPtr ctxt) {
    if (!ctxt) return;
    xmlInitParser();
    xmlCtxtReset(ctxt);
    // The name may be a string owned by the dictionary, which must not be freed separately; only a
    // separately allocated one is released.
    if (ctxt->internalSubsetName &&
        !(ctxt->dict && xmlDictOwns(ctxt->dict, ctxt->internalSubsetName)))
        xmlFree(const_cast<xmlChar *>(ctxt->internalSubsetName));
    ctxt->internalSubsetName = nullptr;
    ctxt->htmlMode = 1;
    ctxt->inputCharset = 0;
    ctxt->entityDepth = 0;
    ctxt->entityCopyBytes = 0;
    ctxt->lastErrorCode = 0;
    ctxt->nodeInfoCount = 0;
    ctxt->catalogs = nullptr;
    // Puts back the validation reporters, which HTML_PARSE_NO_ERRORS or HTML_PARSE_NO_WARNINGS may
    // have cleared during the previous read.
    setupValidation(ctxt);
}

// Applies each known option, removes its bit and returns what is left, so 0 means every option was
// recognized, and -1 means a null context. For example, HTML_PARSE_RECOVER together with one
// unknown bit sets recovery and returns just the unknown bit. Pedantic, blank handling and
// recovery are also switched back when their bits are absent, while handlers that were cleared are
// not reinstalled.
int htmlCtxtUseOptions(htmlParserCtxtPtr ctxt, int options) {
    if (!ctxt) return -1;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (options & HTML_PARSE_NO_WARNINGS) {
        if (sax) sax->warning = nullptr;
        ctxt->validationContext.warningCallback = nullptr;
        options &= ~HTML_PARSE_NO_WARNINGS;
        ctxt->options |= HTML_PARSE_NO_WARNINGS;
    }
    if (options & HTML_PARSE_NO_ERRORS) {
        if (sax) {
            sax->error = nullptr;
            sax->fatalError = nullptr;
        }
        ctxt->validationContext.errorCallback = nullptr;
        options &= ~HTML_PARSE_NO_ERRORS;
        ctxt->options |= HTML_PARSE_NO_ERRORS;
    }
    if (options & HTML_PARSE_PEDANTIC) {
        ctxt->pedantic = 1;
        options &= ~HTML_PARSE_PEDANTIC;
        ctxt->options |= HTML_PARSE_PEDANTIC;
    } else {
        ctxt->pedantic = 0;
    }
    if (options & HTML_PARSE_DROP_BLANKS) {
        ctxt->keepBlanks = 0;
        if (sax) sax->ignorableWhitespace = xmlSAX2IgnorableWhitespace;
        options &= ~HTML_PARSE_DROP_BLANKS;
        ctxt->options |= HTML_PARSE_DROP_BLANKS;
    } else {
        ctxt->keepBlanks = 1;
    }
    if (options & HTML_PARSE_RECOVER) {
        // Unlike the other options, this one is kept only in ctxt->recovery and is not recorded in
        // ctxt->options.
        ctxt->recovery = 1;
        options &= ~HTML_PARSE_RECOVER;
    } else {
        ctxt->recovery = 0;
    }
    // These options need no handler change here; their bits are stored in ctxt->options to be
    // consulted later.
    static constexpr int kRecorded[] = {HTML_PARSE_NO_DEFAULT_DTD, HTML_PARSE_NO_IMPLIED,
                                        HTML_PARSE_COMPACT_TEXT, HTML_PARSE_HUGE,
                                        HTML_PARSE_IGNORE_ENCODING};
    for (int bit : kRecorded) {
        if (options & bit) {
            ctxt->options |= bit;
            options &= ~bit;
        }
    }
    // Tests the accumulated options rather than the argument, so a HTML_PARSE_HUGE bit recorded by
    // an earlier call counts too. A limit of 0 means no limit.
    if ((ctxt->options & HTML_PARSE_HUGE) && ctxt->dict) xmlDictSetLimit(ctxt->dict, 0);
    ctxt->dictNames = 0;
    return options;
}

// An empty buffer is refused along with a null one, so reading an empty string through htmlReadDoc
// gives null.
htmlParserCtxtPtr htmlCreateMemoryParserCtxt(const char *buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    return contextWith(xmlParserInputBufferCreateMem(buffer, size, XML_CHAR_ENCODING_NONE));
}

// Loads the file through xmlLoadExternalEntity under its canonical path and pushes it as the
// document input. Each failure frees the context and returns null.
htmlParserCtxtPtr htmlCreateFileParserCtxt(const char *filename, const char *encoding) {
    if (!filename) return nullptr;
    xmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt) return nullptr;
    xmlChar *canonic = xmlCanonicPath(ux(filename));
    if (!canonic) {
        xmlErrMemory(ctxt, nullptr);
        htmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    xmlParserInputPtr in = xmlLoadExternalEntity(cs(canonic), nullptr, ctxt);
    xmlFree(canonic);
    if (!in) {
        htmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    // A failed push leaves the stream outside the context, so it has to be freed separately.
    if (inputPush(ctxt, in) < 0) {
        xmlFreeInputStream(in);
        htmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    // Applied after the push because the name is recorded on the input. Names of 1000 characters
    // or more are ignored, and the file is then read as if no encoding had been given.
    if (encoding && std::strlen(encoding) < 1000) useEncodingName(ctxt, encoding);
    return ctxt;
}

// Creates a context that is fed by htmlParseChunk. Until the buffer is attached to the input
// stream, each failure path has to free the buffer, the stream and the context separately;
// afterwards the buffer goes with the stream, and after the push the stream goes with the context.
htmlParserCtxtPtr htmlCreatePushParserCtxt(htmlSAXHandlerPtr sax, void *userData, const char *chunk,
                                           int size, const char *filename, xmlCharEncoding enc) {
    xmlInitParser();
    xmlParserInputBufferPtr buf = xmlAllocParserInputBuffer(enc);
    if (!buf) return nullptr;
    xmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    if (enc == XML_CHAR_ENCODING_UTF8 || buf->encoder) ctxt->inputCharset = 1;
    if (sax) {
        if (installSaxCopy(ctxt, sax) < 0) {
            xmlFreeParserInputBuffer(buf);
            htmlFreeParserCtxt(ctxt);
            return nullptr;
        }
        // The caller's data is used only together with a caller's handler table; without one, the
        // handlers keep receiving the context itself.
        if (userData) ctxt->userData = userData;
    }
    if (filename) ctxt->baseDirectory = xmlParserGetDirectory(filename);
    xmlParserInputPtr in = xmlNewInputStream(ctxt);
    if (!in) {
        xmlFreeParserInputBuffer(buf);
        htmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    if (filename) {
        in->filename = reinterpret_cast<char *>(xmlCanonicPath(ux(filename)));
        if (!in->filename) {
            xmlErrMemory(ctxt, "couldn't allocate a new input stream\n");
            xmlFreeInputStream(in);
            xmlFreeParserInputBuffer(buf);
            htmlFreeParserCtxt(ctxt);
            return nullptr;
        }
    }
    in->buffer = buf;
    // Points the stream's cursor at the attached buffer, which the stream needs before it is
    // pushed and bytes are appended.
    xmlBufResetInput(buf->buffer, in);
    if (inputPush(ctxt, in) < 0) {
        xmlFreeInputStream(in);
        htmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    ctxt->progressive = 1;
    // The first chunk is only stored here. Nothing is parsed until the first htmlParseChunk call.
    if (chunk && size > 0 && appendToInput(ctxt, chunk, size) < 0) {
        xmlErrMemory(ctxt, "couldn't allocate a new input stream\n");
        htmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    return ctxt;
}

// Adds bytes to the input, or flushes the converter when there are none, and then runs one parsing
// step. The usual last call passes a null chunk, size 0 and terminate 1. Once the state is
// XML_PARSER_EOF, further bytes are not appended, but the step still runs.
int htmlParseChunk(htmlParserCtxtPtr ctxt, const char *chunk, int size, int terminate) {
    if (!ctxt || !ctxt->input) {
        contextError(ctxt, "htmlParseChunk: context error\n");
        return XML_ERR_INTERNAL_ERROR;
    }
    if (chunk && size > 0 && ctxt->state != XML_PARSER_EOF) {
        if (appendToInput(ctxt, chunk, size) < 0) {
            ctxt->lastErrorCode = -1;
            // After a failed append the input has a gap, so the handlers are disabled rather than
            // given content from beyond it.
            ctxt->saxDisabled = 1;
            return -1;
        }
    } else if ((!chunk || size <= 0) && flushInput(ctxt, terminate) < 0) {
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_HTML,
                        XML_ERR_INVALID_ENCODING, XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr,
                        nullptr, 0, 0, "encoder error\n");
        ctxt->lastErrorCode = XML_ERR_INVALID_ENCODING;
        ctxt->wellFormed = 0;
        // What was decoded is still parsed, and a final call still ends
        // the document.
        if (!terminate) return XML_ERR_INVALID_ENCODING;
    }
    return parseChunkStep(ctxt, terminate);
}

// --- parsing --------------------------------------------------------------------

int htmlParseDocument(htmlParserCtxtPtr ctxt) {
    xmlInitParser();
    htmlDefaultSAXHandlerInit();
    if (!ctxt || !ctxt->input) {
        contextError(ctxt, "htmlParseDocument: context error\n");
        return XML_ERR_INTERNAL_ERROR;
    }
    ctxt->recordLineNumbers = 1;
    ctxt->htmlMode = 1;
    parseAll(ctxt);
    return ctxt->wellFormed ? 0 : -1;
}

void htmlParseElement(htmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) {
        contextError(ctxt, "htmlParseElement: context error\n");
        return;
    }
    parseOneElement(ctxt);
}

void __htmlParseContent(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt) parseContentOnly(ctxt);
}

// Returns 0 when the context is null or has no input, after reporting the error.
int htmlParseCharRef(htmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) {
        contextError(ctxt, "htmlParseCharRef: context error\n");
        return 0;
    }
    return parseCharRefAt(ctxt);
}

const htmlEntityEntry *htmlParseEntityRef(htmlParserCtxtPtr ctxt, const xmlChar **str) {
    // Cleared before the context is checked, so the caller never sees a stale name when the call
    // returns early.
    if (str) *str = nullptr;
    if (!ctxt || !ctxt->input) return nullptr;
    return parseEntityRefAt(ctxt, str);
}

// Swaps the flag in one atomic step and returns the previous value, which lets a caller restore it
// later. The flag is shared by the whole process, so a change reaches parses in other threads as
// well.
int htmlHandleOmittedElem(int val) { return gImpliedElements.exchange(val); }

// --- read functions ---------------------------------------------------------------

htmlDocPtr htmlReadDoc(const xmlChar *cur, const char *URL, const char *encoding, int options) {
    if (!cur) return nullptr;
    int len = docLength(cur);
    if (len < 0) return nullptr;
    return commonRead(htmlCreateMemoryParserCtxt(cs(cur), len), URL, encoding, options, false);
}

htmlDocPtr htmlReadFile(const char *filename, const char *encoding, int options) {
    // The encoding was already applied when the context was created, so null is passed here to
    // avoid switching a second time.
    return commonRead(htmlCreateFileParserCtxt(filename, encoding), nullptr, nullptr, options,
                      false);
}

htmlDocPtr htmlReadMemory(const char *buffer, int size, const char *URL, const char *encoding,
                          int options) {
    xmlInitParser();
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(buffer, size);
    if (!ctxt) return nullptr;
    // This context comes from the XML constructor, so the HTML handlers are copied over its table.
    // That has to precede commonRead, whose options may clear the warning and error handlers; a
    // later copy would bring them back.
    htmlDefaultSAXHandlerInit();
    if (ctxt->saxHandler)
        std::memcpy(ctxt->saxHandler, __htmlDefaultSAXHandler(), sizeof(xmlSAXHandlerV1));
    ctxt->htmlMode = 1;
    ctxt->validate = 0;
    ctxt->substituteEntities = 0;
    return commonRead(ctxt, URL, encoding, options, false);
}

htmlDocPtr htmlReadFd(int fd, const char *URL, const char *encoding, int options) {
    if (fd < 0) return nullptr;
    xmlInitParser();
    return commonRead(contextWith(fdBuffer(fd)), URL, encoding, options, false);
}

htmlDocPtr htmlReadIO(xmlInputReadCallback ioread, xmlInputCloseCallback ioclose, void *ioctx,
                      const char *URL, const char *encoding, int options) {
    if (!ioread) return nullptr;
    xmlInitParser();
    xmlParserInputBufferPtr buf = ioBuffer(ioread, ioclose, ioctx);
    // ioBuffer has already closed the I/O context by now, and returning here also keeps
    // contextWith from reporting a null buffer.
    if (!buf) return nullptr;
    return commonRead(contextWith(buf), URL, encoding, options, false);
}

htmlDocPtr htmlCtxtReadDoc(htmlParserCtxtPtr ctxt, const xmlChar *cur, const char *URL,
                           const char *encoding, int options) {
    if (!ctxt || !cur) return nullptr;
    int len = docLength(cur);
    if (len < 0) return nullptr;
    return htmlCtxtReadMemory(ctxt, cs(cur), len, URL, encoding, options);
}

// The context stays the caller's on success and on failure. Unlike htmlCreateMemoryParserCtxt, a
// size of 0 passes the check here.
htmlDocPtr htmlCtxtReadMemory(htmlParserCtxtPtr ctxt, const char *buffer, int size, const char *URL,
                              const char *encoding, int options) {
    if (!ctxt || !buffer || size < 0) return nullptr;
    htmlCtxtReset(ctxt);
    if (!pushBuffer(ctxt, xmlParserInputBufferCreateMem(buffer, size, XML_CHAR_ENCODING_NONE)))
        return nullptr;
    return commonRead(ctxt, URL, encoding, options, true);
}

// The encoding goes through commonRead here, unlike htmlReadFile, where it is applied at context
// creation. With no URL passed, the input keeps the file name it was loaded with.
htmlDocPtr htmlCtxtReadFile(htmlParserCtxtPtr ctxt, const char *filename, const char *encoding,
                            int options) {
    if (!ctxt || !filename) return nullptr;
    htmlCtxtReset(ctxt);
    xmlParserInputPtr in = xmlLoadExternalEntity(filename, nullptr, ctxt);
    if (!in) return nullptr;
    if (inputPush(ctxt, in) < 0) {
        xmlFreeInputStream(in);
        return nullptr;
    }
    return commonRead(ctxt, nullptr, encoding, options, true);
}

htmlDocPtr htmlCtxtReadFd(htmlParserCtxtPtr ctxt, int fd, const char *URL, const char *encoding,
                          int options) {
    if (!ctxt || fd < 0) return nullptr;
    htmlCtxtReset(ctxt);
    if (!pushBuffer(ctxt, fdBuffer(fd))) return nullptr;
    return commonRead(ctxt, URL, encoding, options, true);
}

htmlDocPtr htmlCtxtReadIO(htmlParserCtxtPtr ctxt, xmlInputReadCallback ioread,
                          xmlInputCloseCallback ioclose, void *ioctx, const char *URL,
                          const char *encoding, int options) {
    if (!ctxt || !ioread) return nullptr;
    htmlCtxtReset(ctxt);
    xmlParserInputBufferPtr buf = ioBuffer(ioread, ioclose, ioctx);
    if (!pushBuffer(ctxt, buf)) return nullptr;
    return commonRead(ctxt, URL, encoding, options, true);
}

htmlDocPtr htmlSAXParseDoc(const xmlChar *cur, const char *encoding, htmlSAXHandlerPtr sax,
                           void *userData) {
    if (!cur) return nullptr;
    xmlInitParser();
    int len = docLength(cur);
    // Covers both an empty text (0) and one that is too long (-1): neither gets a context, and the
    // result is null.
    xmlParserCtxtPtr ctxt = len > 0 ? htmlCreateMemoryParserCtxt(cs(cur), len) : nullptr;
    if (!ctxt) return nullptr;
    if (encoding) {
        // The name is recorded even when no converter is found for it. In that case an error is
        // raised and the parse goes on without a switch.
        if (!ctxt->input->encoding) ctxt->input->encoding = dupStr(ux(encoding));
        if (xmlCharEncodingHandlerPtr h = findEncoding(encoding))
            xmlSwitchToEncoding(ctxt, h);
        else
            __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_HTML,
                            XML_ERR_UNSUPPORTED_ENCODING, XML_LEVEL_ERROR, nullptr, 0, encoding,
                            nullptr, nullptr, 0, 0, "Unsupported encoding %s\n", encoding);
    }
    return saxParse(ctxt, sax, userData);
}

htmlDocPtr htmlParseDoc(const xmlChar *cur, const char *encoding) {
    return htmlSAXParseDoc(cur, encoding, nullptr, nullptr);
}

htmlDocPtr htmlSAXParseFile(const char *filename, const char *encoding, htmlSAXHandlerPtr sax,
                            void *userData) {
    xmlInitParser();
    return saxParse(htmlCreateFileParserCtxt(filename, encoding), sax, userData);
}

htmlDocPtr htmlParseFile(const char *filename, const char *encoding) {
    return htmlSAXParseFile(filename, encoding, nullptr, nullptr);
}

// --- documents --------------------------------------------------------------------

htmlDocPtr htmlNewDocNoDtD(const xmlChar *URI, const xmlChar *ExternalID) {
    auto *doc = allocZeroed<xmlDoc>();
    if (!doc) {
        errMemory(XML_DOMAIN_TREE, "HTML document creation failed\n");
        return nullptr;
    }
    doc->type = XML_HTML_DOCUMENT_NODE;
    doc->doc = doc;
    doc->standalone = 1;
    doc->compression = -1;
    doc->charset = XML_CHAR_ENCODING_UTF8;
    doc->docProperties = XML_DOC_USER_BUILT | 128;
    if (URI || ExternalID) {
        if (!xmlCreateIntSubset(doc, ux("html"), ExternalID, URI)) {
            xmlFree(doc);
            errMemory(XML_DOMAIN_TREE, "HTML document creation failed\n");
            return nullptr;
        }
    }
    // Registration comes last, so the failure path above can release the bare structure without
    // having announced a node that never came to be.
    tree::registerNode(doc);
    return doc;
}

htmlDocPtr htmlNewDoc(const xmlChar *URI, const xmlChar *ExternalID) {
    // The defaults apply only when both identifiers are null; with just one given, the other stays
    // null instead of being filled in.
    if (!URI && !ExternalID) return htmlNewDocNoDtD(ux(kDefaultSystemId), ux(kDefaultPublicId));
    return htmlNewDocNoDtD(URI, ExternalID);
}

}  // extern "C"
