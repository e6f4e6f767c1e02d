// The public read functions: documents from memory, strings, files, URLs,
// descriptors and caller callbacks, the context constructors behind them,
// and the older SAX-era entry points.
//
// Every read goes through one step (readStep): the options are set to
// exactly the bits the caller passed, the input is opened, the grammar
// runs, and the document is kept or dropped by the well-formedness rule.
// A reused context never inherits bits from an earlier read: a read that
// did not ask for XML_PARSE_HUGE or external-entity loading does not get
// them because the context once had them.
#include <ostrel/encoding.h>
#include <ostrel/dict.h>
#include <ostrel/io.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>

#include <cstring>

#include "core/util.hpp"
#include "parser/parser_entry.hpp"
#include "parser/parser_internal.hpp"

namespace ostrel {

// Works on a copy, so the caller may free its string as soon as the call returns. The copy is made
// before the old value is touched, so when memory runs out the context keeps the encoding it had.
void setDeclaredEncoding(xmlParserCtxtPtr ctxt, const char *encoding) {
    if (!encoding) return;
    xmlChar *e = dupStr(ux(encoding));
    if (!e) {
        xmlErrMemory(ctxt, nullptr);
        return;
    }
    // The old string may live in the context's dictionary, which owns its strings. Passing such a
    // pointer to xmlFree would corrupt the heap, so only a separately allocated string is freed
    // here.
    if (ctxt->declaredEncoding && !(ctxt->dict && xmlDictOwns(ctxt->dict, ctxt->declaredEncoding)))
        xmlFree(const_cast<xmlChar *>(ctxt->declaredEncoding));
    ctxt->declaredEncoding = e;
}

int setExactOptions(xmlParserCtxtPtr ctxt, int options, const char *encoding) {
    setDeclaredEncoding(ctxt, encoding);
    // The huge option lifts the dictionary limit; a read without it gets
    // the limit back, whatever an earlier read asked for.
    ctxt->options = 0;
    // A limit of 0 means no limit. This runs on each call, so two reads on one context, the first
    // with XML_PARSE_HUGE and the second without, set the limit to 0 and then back to kDictLimit.
    if (ctxt->dict) xmlDictSetLimit(ctxt->dict, (options & XML_PARSE_HUGE) ? 0 : kDictLimit);
    return xmlCtxtUseOptions(ctxt, options);
}

void switchToNamedEncoding(xmlParserCtxtPtr ctxt, const char *encoding) {
    // The switch acts on the current input, so the call has an effect only once an input has been
    // pushed.
    if (!encoding || !ctxt->input) return;
    if (xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler(encoding))
        xmlSwitchToEncoding(ctxt, h);
}

void detectSax2(xmlParserCtxtPtr ctxt) {
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (!sax) return;
    // Three things lead to 1: the magic word together with a namespace-aware element callback, or
    // the magic word with no element callback at all. A table with the magic word and only
    // startElement set gets 0, so its older callback is the one in use. Without the magic word the
    // result is 0 whatever else is filled in.
    ctxt->sax2 = sax->initialized == XML_SAX2_MAGIC &&
                         (sax->startElementNs || sax->endElementNs ||
                          (!sax->startElement && !sax->endElement))
                     ? 1
                     : 0;
}

xmlDocPtr takeDocument(xmlParserCtxtPtr ctxt) {
    xmlDocPtr doc = ctxt->document;
    // Clearing the field hands ownership to the caller: a later reset or free of the context can't
    // reach the returned document.
    ctxt->document = nullptr;
    // A broken document survives only when the context's recovery flag is set. The result is also
    // null when the handler table built no tree, so null alone does not prove a syntax error.
    if (doc && !ctxt->wellFormed && !ctxt->recovery) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

int pushNewInput(xmlParserCtxtPtr ctxt, xmlParserInputBufferPtr buf) {
    // Callers pass the result of a stream constructor straight in, so a null stream is taken as a
    // failed allocation and reported here once for all of them.
    if (!buf) {
        xmlErrMemory(ctxt, nullptr);
        return -1;
    }
    xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
    if (!in) {
        xmlFreeParserInputBuffer(buf);
        return -1;
    }
    // From here on the input holds the stream, so a failed push frees only the input. Freeing buf
    // as well would release it twice.
    if (inputPush(ctxt, in) < 0) {
        xmlFreeInputStream(in);
        return -1;
    }
    return 0;
}

int installSaxCopy(xmlParserCtxtPtr ctxt, const xmlSAXHandler *sax) {
    auto *table = allocZeroed<xmlSAXHandler>();
    if (!table) {
        xmlErrMemory(ctxt, nullptr);
        return -1;
    }
    // A caller without the magic word may have allocated only the shorter version 1 struct, and
    // copying the full size would read past its end. The fields after that part stay null because
    // the table was allocated zeroed.
    if (sax->initialized == XML_SAX2_MAGIC)
        std::memcpy(table, sax, sizeof *table);
    else
        std::memcpy(table, sax, sizeof(xmlSAXHandlerV1));
    // The library's default table is shared and was not allocated for this context, so it must not
    // go to xmlFree. Any other table in the context is taken as its own and is replaced.
    if (ctxt->saxHandler && ctxt->saxHandler != reinterpret_cast<xmlSAXHandler *>(
                                                    __xmlDefaultSAXHandler()))
        xmlFree(ctxt->saxHandler);
    ctxt->saxHandler = table;
    return 0;
}

void reportLeftover(xmlParserCtxtPtr ctxt) {
    // A zero byte at the cursor counts as the end of the input, and a stopped parser reports
    // nothing more.
    if (isEof(ctxt) || !ctxt->input || CUR(ctxt) == 0) return;
    // The content loop stops at an end tag it has no open element for. For "a</b>" the cursor
    // rests on "</" and the error is the balance one; other leftover text gives the extra content
    // error.
    if (CUR(ctxt) == '<' && NXT(ctxt, 1) == '/')
        xmlFatalErrCode(ctxt, XML_ERR_NOT_WELL_BALANCED, nullptr);
    else
        xmlFatalErrCode(ctxt, XML_ERR_EXTRA_CONTENT, nullptr);
}

// With a null table nothing is swapped and userData is ignored, so the context goes on with its
// own handlers. The object keeps a bare pointer to the context, which must therefore outlive it.
SaxSwap::SaxSwap(xmlParserCtxtPtr ctxt, xmlSAXHandlerPtr sax, void *userData)
    : ctxt_(ctxt), saved_(ctxt->saxHandler), savedUser_(ctxt->userData), active_(sax != nullptr) {
    if (!sax) return;
    ctxt->saxHandler = sax;
    // The context stays the user data unless the caller gives one, so a
    // table built on the SAX2 builder still builds the tree.
    ctxt->userData = userData ? userData : ctxt;
}

SaxSwap::~SaxSwap() {
    if (!active_) return;
    ctxt_->saxHandler = saved_;
    ctxt_->userData = savedUser_;
}

}  // namespace ostrel

using namespace ostrel;

namespace {

// The common read step on a context whose input is pushed.  reuse: the
// context is the caller's and stays open.
xmlDocPtr readStep(xmlParserCtxtPtr ctxt, const char *URL, const char *encoding, bool reuse) {
    xmlDocPtr doc = nullptr;
    // Without an input nothing is parsed and the result is null, but the context is still released
    // below when it belongs to this read.
    if (ctxt->input) {
        // The named encoding has to be in force before xmlParseDocument consumes the first
        // characters, since text already converted would not be decoded again.
        switchToNamedEncoding(ctxt, encoding);
        bool ok = true;
        // The URL only fills a gap: an input that came with its own name, such as a loaded file,
        // keeps it. The name is copied, so the caller's string need not outlive the call.
        if (URL && !ctxt->input->filename) {
            ctxt->input->filename = dupCStr(URL);
            if (!ctxt->input->filename) {
                xmlErrMemory(ctxt, nullptr);
                ok = false;
            }
        }
        if (ok) {
            xmlParseDocument(ctxt);
            doc = takeDocument(ctxt);
        }
    }
    // The document was detached by takeDocument, so releasing the context here leaves the returned
    // tree alone.
    if (!reuse) xmlFreeParserCtxt(ctxt);
    return doc;
}

// A fresh context with exactly these options and a stream pushed as its
// input; NULL (the stream freed) on failure.
xmlParserCtxtPtr newReadContext(xmlParserInputBufferPtr buf, int options, const char *encoding) {
    // This function takes over the stream: each failure path below releases it, so callers must
    // not free it themselves. A null stream means its constructor failed, which is reported
    // without a context because none exists yet.
    if (!buf) {
        ostrel::xmlErrMemory(nullptr, "creating input buffer");
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    setExactOptions(ctxt, options, encoding);
    // On failure pushNewInput has already freed the stream, which leaves only the context to
    // release.
    if (pushNewInput(ctxt, buf) < 0) {
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    return ctxt;
}

// Resets a caller's context for a new read with exactly these options.
void resetForRead(xmlParserCtxtPtr ctxt, int options, const char *encoding) {
    xmlInitParser();
    // The reset comes before the options, so that what the caller asks for is set on the cleared
    // context and not wiped by it. The input must be pushed after this call for the same reason.
    xmlCtxtReset(ctxt);
    setExactOptions(ctxt, options, encoding);
}

bool badSize(xmlParserCtxtPtr ctxt, int size) {
    // Zero passes this test, while memoryContext refuses it. So an empty buffer reaches the parser
    // through xmlReadMemory, but the older memory constructors return null for it.
    if (size >= 0) return false;
    // A negative size is a caller's error, never a huge length.
    if (ctxt)
        xmlFatalErrText(ctxt, XML_ERR_INTERNAL_ERROR, "negative size for a memory input\n");
    else
        __xmlSimpleError(XML_DOMAIN_PARSER, XML_ERR_INTERNAL_ERROR, nullptr,
                         "negative size for a memory input\n", nullptr);
    return true;
}

xmlParserInputBufferPtr fdStream(int fd) {
    xmlParserInputBufferPtr buf = xmlParserInputBufferCreateFd(fd, XML_CHAR_ENCODING_NONE);
    // Freeing the stream normally runs its close callback. With the callback removed, the
    // descriptor is still open after the read, whether the read worked or not, and the caller has
    // to close it.
    if (buf) buf->closeCallback = nullptr;  // the descriptor stays the caller's
    return buf;
}

xmlParserInputBufferPtr ioStream(xmlInputReadCallback read, xmlInputCloseCallback close,
                                 void *ioctx) {
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateIO(read, close, ioctx, XML_CHAR_ENCODING_NONE);
    // Once the stream exists, freeing it runs the close callback. When it could not be created
    // nothing else would do so, so ioctx is closed here and the caller need not track which step
    // failed.
    if (!buf && close) close(ioctx);
    return buf;
}

// Sets baseDirectory from a file name when none is set.
void setBaseDirectory(xmlParserCtxtPtr ctxt, const char *filename) {
    if (ctxt->baseDirectory || !filename) return;
    ctxt->baseDirectory = xmlParserGetDirectory(filename);
}

xmlParserCtxtPtr memoryContext(const char *buffer, int size) {
    // This also catches the -1 that docLength returns for a string that is too long, so
    // xmlCreateDocParserCtxt needs no check of its own.
    if (!buffer || size <= 0) return nullptr;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return nullptr;
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateMem(buffer, size, XML_CHAR_ENCODING_NONE);
    if (pushNewInput(ctxt, buf) < 0) {
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    return ctxt;
}

int docLength(const xmlChar *text) {
    size_t n = std::strlen(cs(text));
    // Sizes are passed on as int. A text of 2147483648 bytes is one over INT32_MAX and yields -1,
    // which badSize and memoryContext both refuse; a plain cast could wrap to a wrong length.
    return n > INT32_MAX ? -1 : static_cast<int>(n);
}

// The older entry points: parse, keep the document when well-formed or
// recovering.  The caller's table is put back out of the context before
// the context is freed.
xmlDocPtr saxParse(xmlParserCtxtPtr ctxt, xmlSAXHandlerPtr sax, void *userData, int recovery,
                   void *appData) {
    // Callers pass a constructor's result without testing it, so a failed constructor ends here as
    // a null document.
    if (!ctxt) return nullptr;
    xmlDocPtr doc;
    {
        SaxSwap swap(ctxt, sax, userData);
        // With a caller's table the callbacks receive the context as their user data, because
        // SaxSwap gets a null userData from these entry points. The application's own pointer
        // travels in appPrivate, where a callback can fetch it through the context.
        if (appData) ctxt->appPrivate = appData;
        ctxt->recovery = recovery ? 1 : 0;
        xmlParseDocument(ctxt);
        doc = ctxt->document;
        ctxt->document = nullptr;
        // The test uses the recovery argument of this call and not the context's flag, which
        // callbacks can reach and change during the parse.
        if (doc && !ctxt->wellFormed && !recovery) {
            xmlFreeDoc(doc);
            doc = nullptr;
        }
    }
    // The inner block has ended, so the swap is already undone. Freeing the context inside the
    // block would release the caller's table and then write to freed memory in the destructor.
    xmlFreeParserCtxt(ctxt);
    return doc;
}

// xmlSAXUserParse*: the result code of a parse through the caller's table.
int userParse(xmlParserCtxtPtr ctxt, xmlSAXHandlerPtr sax, void *userData) {
    if (!ctxt) return -1;
    int ret;
    {
        SaxSwap swap(ctxt, sax, userData);
        // The sax2 flag was worked out for the context's own table, so it is computed again now
        // that the caller's table is in place.
        detectSax2(ctxt);
        xmlParseDocument(ctxt);
        // A failed parse must never look like success: if the document is not well-formed but no
        // error code was recorded, the result is -1 instead of 0.
        ret = ctxt->wellFormed ? 0 : (ctxt->lastErrorCode ? ctxt->lastErrorCode : -1);
        // Only the code is returned. A table that uses the tree builder may have made a document,
        // which no one would receive, so it is freed.
        if (ctxt->document) xmlFreeDoc(ctxt->document);
        ctxt->document = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return ret;
}

xmlDocPtr parseEntityFile(xmlSAXHandlerPtr sax, const char *filename) {
    xmlParserCtxtPtr ctxt = xmlCreateFileParserCtxt(filename);
    if (!ctxt) return nullptr;
    xmlDocPtr doc;
    {
        SaxSwap swap(ctxt, sax, nullptr);
        // The return code is not used, because wellFormed decides below whether the tree is kept.
        // Unlike saxParse there is no recovery exception, so a broken entity gives null.
        xmlParseExtParsedEnt(ctxt);
        doc = ctxt->document;
        ctxt->document = nullptr;
        if (doc && !ctxt->wellFormed) {
            xmlFreeDoc(doc);
            doc = nullptr;
        }
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

}  // namespace

extern "C" {

// --- context constructors -----------------------------------------------------------

xmlParserCtxtPtr xmlCreateMemoryParserCtxt(const char *buffer, int size) {
    xmlInitParser();
    return memoryContext(buffer, size);
}

xmlParserCtxtPtr xmlCreateDocParserCtxt(const xmlChar *text) {
    xmlInitParser();
    if (!text) return nullptr;
    return memoryContext(cs(text), docLength(text));
}

xmlParserCtxtPtr xmlCreateURLParserCtxt(const char *filename, int options) {
    xmlInitParser();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        ostrel::xmlErrMemory(nullptr, "cannot allocate parser context");
        return nullptr;
    }
    // Set before the load, because the loader reads the options from the context. Zero is not
    // applied here, so the context keeps the settings xmlNewParserCtxt gave it; xmlReadFile
    // applies the zero itself.
    if (options) setExactOptions(ctxt, options, nullptr);
    ctxt->recordLineNumbers = 1;
    // A null filename is treated like a failed load: the context is freed and null is returned.
    xmlParserInputPtr in = filename ? xmlLoadExternalEntity(filename, nullptr, ctxt) : nullptr;
    if (!in || inputPush(ctxt, in) < 0) {
        if (in) xmlFreeInputStream(in);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    setBaseDirectory(ctxt, filename);
    return ctxt;
}

xmlParserCtxtPtr xmlCreateFileParserCtxt(const char *filename) {
    return xmlCreateURLParserCtxt(filename, 0);
}

xmlParserCtxtPtr xmlCreateIOParserCtxt(xmlSAXHandlerPtr sax, void *userData,
                                       xmlInputReadCallback ioread, xmlInputCloseCallback ioclose,
                                       void *ioctx, xmlCharEncoding enc) {
    xmlInitParser();
    if (!ioread) return nullptr;
    xmlParserInputBufferPtr buf = ioStream(ioread, ioclose, ioctx);
    if (!buf) return nullptr;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    // The context gets a copy of the table, so the caller's may be freed or reused after this
    // call. Until an input is made from it, the stream has to be freed by hand on each failure
    // path.
    if (sax && installSaxCopy(ctxt, sax) < 0) {
        xmlFreeParserInputBuffer(buf);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    // Set only when given; a null userData leaves the value the new context came with.
    if (userData) ctxt->userData = userData;
    xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, enc);
    if (!in) {
        xmlFreeParserInputBuffer(buf);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    if (inputPush(ctxt, in) < 0) {
        xmlFreeInputStream(in);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    return ctxt;
}

xmlParserCtxtPtr xmlCreateEntityParserCtxt(const xmlChar *URL, const xmlChar *ID,
                                           const xmlChar *base) {
    xmlInitParser();
    if (!URL) return nullptr;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return nullptr;
    // The name "-" conventionally means standard input to the library's file opener. Writing it as
    // "./-" makes it an ordinary file name.
    const xmlChar *url = std::strcmp(cs(URL), "-") == 0 ? ux("./-") : URL;
    xmlChar *uri = xmlBuildURI(url, base);
    // If no URI can be built, the unresolved name is tried as it is. target may point into uri, so
    // uri is freed only after setBaseDirectory has used it.
    const char *target = uri ? cs(uri) : cs(url);
    xmlParserInputPtr in = xmlLoadExternalEntity(target, cs(ID), ctxt);
    if (!in || inputPush(ctxt, in) < 0) {
        if (in) xmlFreeInputStream(in);
        xmlFree(uri);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    setBaseDirectory(ctxt, target);
    xmlFree(uri);
    return ctxt;
}

void xmlSetupParserForBuffer(xmlParserCtxtPtr ctxt, const xmlChar *buffer, const char *filename) {
    if (!ctxt || !buffer) return;
    xmlClearParserCtxt(ctxt);
    xmlParserInputPtr in = xmlNewStringInputStream(ctxt, buffer);
    if (!in) {
        ostrel::xmlErrMemory(nullptr, "parsing new buffer: out of memory\n");
        return;
    }
    if (filename) {
        // The input gets a newly allocated canonical path and not the caller's pointer, so the
        // caller's string need not outlive the call.
        in->filename = cs(xmlCanonicPath(ux(filename)));
        if (!in->filename) {
            xmlFreeInputStream(in);
            ostrel::xmlErrMemory(nullptr, "parsing new buffer: out of memory\n");
            return;
        }
    }
    if (inputPush(ctxt, in) < 0) xmlFreeInputStream(in);
}

// --- read functions ---------------------------------------------------------------

xmlDocPtr xmlReadDoc(const xmlChar *text, const char *URL, const char *encoding, int options) {
    xmlInitParser();
    if (!text) return nullptr;
    return xmlReadMemory(cs(text), docLength(text), URL, encoding, options);
}

xmlDocPtr xmlReadMemory(const char *buffer, int size, const char *URL, const char *encoding,
                        int options) {
    xmlInitParser();
    if (!buffer || badSize(nullptr, size)) return nullptr;
    xmlParserCtxtPtr ctxt = newReadContext(
        xmlParserInputBufferCreateMem(buffer, size, XML_CHAR_ENCODING_NONE), options, encoding);
    if (!ctxt) return nullptr;
    return readStep(ctxt, URL, encoding, false);
}

xmlDocPtr xmlReadFile(const char *filename, const char *encoding, int options) {
    xmlInitParser();
    if (!filename) return nullptr;
    xmlParserCtxtPtr ctxt = xmlCreateURLParserCtxt(filename, options);
    if (!ctxt) return nullptr;
    // xmlCreateURLParserCtxt applies only nonzero options, so zero has to be applied here or the
    // context would keep its starting settings. With nonzero options only the encoding is still to
    // be set, since the constructor was given none.
    if (!options) setExactOptions(ctxt, 0, encoding);
    else setDeclaredEncoding(ctxt, encoding);
    return readStep(ctxt, nullptr, encoding, false);
}

xmlDocPtr xmlReadFd(int fd, const char *URL, const char *encoding, int options) {
    xmlInitParser();
    if (fd < 0) return nullptr;
    xmlParserCtxtPtr ctxt = newReadContext(fdStream(fd), options, encoding);
    if (!ctxt) return nullptr;
    return readStep(ctxt, URL, encoding, false);
}

xmlDocPtr xmlReadIO(xmlInputReadCallback ioread, xmlInputCloseCallback ioclose, void *ioctx,
                    const char *URL, const char *encoding, int options) {
    xmlInitParser();
    if (!ioread) return nullptr;
    // After this line the close callback runs on all paths: ioStream calls it if it fails, and
    // newReadContext or readStep frees the stream otherwise.
    xmlParserInputBufferPtr buf = ioStream(ioread, ioclose, ioctx);
    if (!buf) return nullptr;
    xmlParserCtxtPtr ctxt = newReadContext(buf, options, encoding);
    if (!ctxt) return nullptr;
    return readStep(ctxt, URL, encoding, false);
}

xmlDocPtr xmlCtxtReadDoc(xmlParserCtxtPtr ctxt, const xmlChar *text, const char *URL,
                         const char *encoding, int options) {
    if (!ctxt || !text) return nullptr;
    return xmlCtxtReadMemory(ctxt, cs(text), docLength(text), URL, encoding, options);
}

xmlDocPtr xmlCtxtReadMemory(xmlParserCtxtPtr ctxt, const char *buffer, int size, const char *URL,
                            const char *encoding, int options) {
    // The size is checked before the reset, so a refused call leaves the context's earlier state
    // in place apart from the error recorded on it.
    if (!ctxt || !buffer || badSize(ctxt, size)) return nullptr;
    resetForRead(ctxt, options, encoding);
    if (pushNewInput(ctxt, xmlParserInputBufferCreateMem(buffer, size, XML_CHAR_ENCODING_NONE)) < 0)
        return nullptr;
    return readStep(ctxt, URL, encoding, true);
}

xmlDocPtr xmlCtxtReadFile(xmlParserCtxtPtr ctxt, const char *filename, const char *encoding,
                          int options) {
    if (!ctxt || !filename) return nullptr;
    resetForRead(ctxt, options, encoding);
    // The options are in place first: the loader obeys XML_PARSE_NO_NETWORK.
    xmlParserInputPtr in = xmlLoadExternalEntity(filename, nullptr, ctxt);
    if (!in) return nullptr;
    if (inputPush(ctxt, in) < 0) {
        xmlFreeInputStream(in);
        return nullptr;
    }
    return readStep(ctxt, nullptr, encoding, true);
}

xmlDocPtr xmlCtxtReadFd(xmlParserCtxtPtr ctxt, int fd, const char *URL, const char *encoding,
                        int options) {
    if (!ctxt || fd < 0) return nullptr;
    resetForRead(ctxt, options, encoding);
    if (pushNewInput(ctxt, fdStream(fd)) < 0) return nullptr;
    return readStep(ctxt, URL, encoding, true);
}

xmlDocPtr xmlCtxtReadIO(xmlParserCtxtPtr ctxt, xmlInputReadCallback ioread,
                        xmlInputCloseCallback ioclose, void *ioctx, const char *URL,
                        const char *encoding, int options) {
    if (!ioread) return nullptr;
    if (!ctxt) {
        // Without a context no stream is ever made to own ioctx, so it is closed here. The caller
        // can then treat ioctx as closed whenever it passed a read callback.
        if (ioclose) ioclose(ioctx);
        return nullptr;
    }
    resetForRead(ctxt, options, encoding);
    xmlParserInputBufferPtr buf = ioStream(ioread, ioclose, ioctx);
    if (!buf) return nullptr;
    if (pushNewInput(ctxt, buf) < 0) return nullptr;
    return readStep(ctxt, URL, encoding, true);
}

// --- older entry points --------------------------------------------------------------

xmlDocPtr xmlSAXParseDoc(xmlSAXHandlerPtr sax, const xmlChar *text, int recovery) {
    xmlInitParser();
    return saxParse(xmlCreateDocParserCtxt(text), sax, nullptr, recovery, nullptr);
}

xmlDocPtr xmlParseDoc(const xmlChar *text) { return xmlSAXParseDoc(nullptr, text, 0); }

xmlDocPtr xmlRecoverDoc(const xmlChar *text) { return xmlSAXParseDoc(nullptr, text, 1); }

xmlDocPtr xmlSAXParseMemoryWithData(xmlSAXHandlerPtr sax, const char *buffer, int size,
                                    int recovery, void *data) {
    xmlInitParser();
    return saxParse(xmlCreateMemoryParserCtxt(buffer, size), sax, nullptr, recovery, data);
}

xmlDocPtr xmlSAXParseMemory(xmlSAXHandlerPtr sax, const char *buffer, int size, int recovery) {
    return xmlSAXParseMemoryWithData(sax, buffer, size, recovery, nullptr);
}

xmlDocPtr xmlParseMemory(const char *buffer, int size) {
    return xmlSAXParseMemory(nullptr, buffer, size, 0);
}

xmlDocPtr xmlRecoverMemory(const char *buffer, int size) {
    return xmlSAXParseMemory(nullptr, buffer, size, 1);
}

xmlDocPtr xmlSAXParseFileWithData(xmlSAXHandlerPtr sax, const char *filename, int recovery,
                                  void *data) {
    xmlInitParser();
    xmlParserCtxtPtr ctxt = xmlCreateFileParserCtxt(filename);
    if (!ctxt) return nullptr;
    setBaseDirectory(ctxt, filename);
    // Read before the parse because saxParse frees the context. The value -1 stands for an input
    // without a stream, where nothing is known about compression.
    int compressed = ctxt->input && ctxt->input->buffer ? ctxt->input->buffer->compressed : -1;
    xmlDocPtr doc = saxParse(ctxt, sax, nullptr, recovery, data);
    // A stream flagged 1 gives level 9, one flagged 0 gives level 0, and with -1 the document
    // keeps the level it was created with.
    if (doc && compressed >= 0) doc->compression = compressed > 0 ? 9 : 0;
    return doc;
}

xmlDocPtr xmlSAXParseFile(xmlSAXHandlerPtr sax, const char *filename, int recovery) {
    return xmlSAXParseFileWithData(sax, filename, recovery, nullptr);
}

xmlDocPtr xmlParseFile(const char *filename) { return xmlSAXParseFile(nullptr, filename, 0); }

xmlDocPtr xmlRecoverFile(const char *filename) { return xmlSAXParseFile(nullptr, filename, 1); }

int xmlSAXUserParseFile(xmlSAXHandlerPtr sax, void *userData, const char *filename) {
    xmlInitParser();
    return userParse(xmlCreateFileParserCtxt(filename), sax, userData);
}

int xmlSAXUserParseMemory(xmlSAXHandlerPtr sax, void *userData, const char *buffer, int size) {
    xmlInitParser();
    return userParse(xmlCreateMemoryParserCtxt(buffer, size), sax, userData);
}

int xmlParseExtParsedEnt(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return -1;
    CallScope scope(ctxt);
    detectSax2(ctxt);
    grow(ctxt);
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (sax && sax->setDocumentLocator)
        sax->setDocumentLocator(ctxt->userData, __xmlDefaultSAXLocator());
    xmlParserInputPtr in = ctxt->input;
    // Detection looks at four bytes, so an entity of three bytes is left undetected. An encoding
    // the caller has declared takes precedence, and the bytes are then not examined.
    if (!ctxt->declaredEncoding && in->end - in->cur >= 4) {
        xmlCharEncoding enc = xmlDetectCharEncoding(in->cur, 4);
        if (enc != XML_CHAR_ENCODING_NONE) xmlSwitchEncoding(ctxt, enc);
    }
    if (CUR(ctxt) == 0) xmlFatalErrCode(ctxt, XML_ERR_DOCUMENT_EMPTY, nullptr);
    // The blank after "<?xml" matters: "<?xml-stylesheet" starts with the same five characters but
    // is an ordinary processing instruction and is left to the content loop.
    if (CMPN(ctxt, "<?xml", 5) && isBlankByte(NXT(ctxt, 5))) {
        xmlParseXMLDecl(ctxt);
        if (ctxt->lastErrorCode == XML_ERR_UNSUPPORTED_ENCODING) return -1;
        xmlSkipBlankChars(ctxt);
    } else if (!ctxt->xmlVersion) {
        // A text declaration is optional in an entity, so version 1.0 is assumed when none is
        // present and no version is set yet.
        ctxt->xmlVersion = dupStr(ux("1.0"));
        if (!ctxt->xmlVersion) {
            xmlErrMemory(ctxt, nullptr);
            return -1;
        }
    }
    if (saxOn(ctxt) && sax->startDocument) sax->startDocument(ctxt->userData);
    if (isEof(ctxt)) return -1;
    ctxt->loadSubsetFlags = 0;
    ctxt->validate = 0;
    ctxt->entityDepth = 0;
    // The parser starts directly in content, with no prolog or single root needed, so "a<b/>c" is
    // accepted here though it is not a document.
    ctxt->state = XML_PARSER_CONTENT;
    xmlParseContent(ctxt);
    reportLeftover(ctxt);
    if (sax && sax->endDocument) sax->endDocument(ctxt->userData);
    return ctxt->wellFormed ? 0 : -1;
}

xmlDocPtr xmlSAXParseEntity(xmlSAXHandlerPtr sax, const char *filename) {
    xmlInitParser();
    return parseEntityFile(sax, filename);
}

xmlDocPtr xmlParseEntity(const char *filename) { return xmlSAXParseEntity(nullptr, filename); }

}  // extern "C"
