// The SAX2 tree builder: handler tables, the locator, the document
// questions, document start and end, and the builder's reporters.  The
// DTD, element and character-data callbacks live in sax2_dtd.cpp,
// sax2_elements.cpp and sax2_text.cpp.
#include "parser/sax2.hpp"

#include "core/init_seams.hpp"
#include "core/parser_errors.hpp"
#include "parser/sax2_deps.hpp"
#include "parser/sax2_seam.hpp"
#include "text/xstr.hpp"
#include "tree/record_pool.hpp"

#include <ostrel/dict.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>

#include <atomic>
#include <cstring>

namespace ostrel::sax2 {

namespace {


// The process-wide default version for xmlSAX2InitDefaultSAXHandler.
std::atomic<int> defaultVersion{2};

// The first 28 slots, shared by both layouts.  Version 1 and 2 tables
// differ only in the element slots and the initialized word.
template <class Table>
void fillCommon(Table *h) {
    h->internalSubset = xmlSAX2InternalSubset;
    h->isStandalone = xmlSAX2IsStandalone;
    h->hasInternalSubset = xmlSAX2HasInternalSubset;
    h->hasExternalSubset = xmlSAX2HasExternalSubset;
    h->resolveEntity = xmlSAX2ResolveEntity;
    h->getEntity = xmlSAX2GetEntity;
    h->entityDecl = xmlSAX2EntityDecl;
    h->notationDecl = xmlSAX2NotationDecl;
    h->attributeDecl = xmlSAX2AttributeDecl;
    h->elementDecl = xmlSAX2ElementDecl;
    h->unparsedEntityDecl = xmlSAX2UnparsedEntityDecl;
    h->setDocumentLocator = xmlSAX2SetDocumentLocator;
    h->startDocument = xmlSAX2StartDocument;
    h->endDocument = xmlSAX2EndDocument;
    h->reference = xmlSAX2Reference;
    h->characters = xmlSAX2Characters;
    // Whitespace the parser calls ignorable still goes through the ordinary text callback, so it
    // is kept in the tree. The HTML tables use a separate callback for this slot.
    h->ignorableWhitespace = xmlSAX2Characters;
    h->processingInstruction = xmlSAX2ProcessingInstruction;
    h->comment = xmlSAX2Comment;
    h->warning = xmlParserWarning;
    h->error = xmlParserError;
    h->fatalError = xmlParserError;
    h->getParameterEntity = xmlSAX2GetParameterEntity;
    h->cdataBlock = xmlSAX2CDataBlock;
    h->externalSubset = xmlSAX2ExternalSubset;
}

template <class Table>
void fillVersion1(Table *h) {
    // Sets no slot beyond the common ones, the two plain element slots and the initialized word.
    // In the larger xmlSAXHandler, startElementNs, endElementNs and structuredError therefore keep
    // what they held before.
    fillCommon(h);
    h->startElement = xmlSAX2StartElement;
    h->endElement = xmlSAX2EndElement;
    h->initialized = 1;
}

template <class Table>
void fillHtml(Table *h) {
    // Clears only the slots laid out before the initialized word, so slots not assigned below,
    // such as reference and entityDecl, end up null. Members placed after that word in a larger
    // Table are not touched.
    std::memset(h, 0, offsetof(Table, initialized));
    h->initialized = 1;
    h->internalSubset = xmlSAX2InternalSubset;
    h->getEntity = xmlSAX2GetEntity;
    h->setDocumentLocator = xmlSAX2SetDocumentLocator;
    h->startDocument = xmlSAX2StartDocument;
    h->endDocument = xmlSAX2EndDocument;
    h->startElement = xmlSAX2StartElement;
    h->endElement = xmlSAX2EndElement;
    h->characters = xmlSAX2Characters;
    h->cdataBlock = xmlSAX2CDataBlock;
    h->ignorableWhitespace = xmlSAX2IgnorableWhitespace;
    h->processingInstruction = xmlSAX2ProcessingInstruction;
    h->comment = xmlSAX2Comment;
    h->warning = xmlParserWarning;
    h->error = xmlParserError;
    h->fatalError = xmlParserError;
}

}  // namespace

// Reports an allocation failure and ends the parse. With a null context the error is still raised,
// but there is no state to update. A context that has already stopped gets no further report.
void errMemory(xmlParserCtxtPtr ctxt, const char *what) {
    if (parserStopped(ctxt)) return;
    if (ctxt) {
        ctxt->lastErrorCode = XML_ERR_NO_MEMORY;
        // What was built so far is incomplete: never hand it back as a
        // well-formed document.
        ctxt->wellFormed = 0;
        // The context is marked finished before the error is raised, so an error handler that
        // looks at it already sees the stopped state.
        ctxt->state = XML_PARSER_EOF;
        ctxt->saxDisabled = 1;
    }
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER,
                    XML_ERR_NO_MEMORY, XML_LEVEL_ERROR, nullptr, 0, what, "out of memory\n", nullptr,
                    0, 0, "%s: out of memory\n", what);
}

// Reports a well-formedness error. Unlike errMemory it leaves the parser state alone, so parsing
// may go on; the format can use up to two strings, s1 and s2.
void errFatal(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
              const xmlChar *s2) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                    XML_LEVEL_FATAL, nullptr, 0, cs(s1), cs(s2), nullptr, 0, 0, fmt, cs(s1), cs(s2));
    if (ctxt) {
        ctxt->wellFormed = 0;
        ctxt->valid = 0;
        // In recovery mode the callbacks keep running, so a tree is still built past the error.
        // Otherwise they are switched off here, while wellFormed and valid are cleared in both
        // modes.
        if (!ctxt->recovery) ctxt->saxDisabled = 1;
    }
}

// Records the code in lastErrorCode but leaves wellFormed, valid and saxDisabled as they are, so a
// warning does not change the outcome of the parse.
void warnParser(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
                const xmlChar *s2) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                    XML_LEVEL_WARNING, nullptr, 0, cs(s1), cs(s2), nullptr, 0, 0, fmt, cs(s1),
                    cs(s2));
}

// Differs from warnParser in two ways: the error domain is the namespace one, and lastErrorCode is
// not set here.
void warnNs(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
            const xmlChar *s2) {
    if (parserStopped(ctxt)) return;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_NAMESPACE, code,
                    XML_LEVEL_WARNING, nullptr, 0, cs(s1), cs(s2), nullptr, 0, 0, fmt, cs(s1),
                    cs(s2));
}

// Calls the handler's warning slot directly instead of raising a structured error, and does not
// ask whether the parser has stopped. A null slot silences it, which is what
// xmlSAX2InitDefaultSAXHandler sets up when its warning argument is 0.
void warnSlot(xmlParserCtxtPtr ctxt, const char *fmt, const xmlChar *s) {
    if (ctxt && ctxt->saxHandler && ctxt->saxHandler->warning)
        ctxt->saxHandler->warning(ctxt->userData, fmt, cs(s));
}

// The context must not be null here, unlike in xmlSAX2GetLineNumber; only a missing input is
// handled, by returning 0.
int inputLine(const xmlParserCtxt *ctxt) { return ctxt->input ? ctxt->input->line : 0; }

}  // namespace ostrel::sax2

using namespace ostrel;
using namespace ostrel::sax2;

// --- the statically filled exported tables ---------------------------------

extern "C" {

// The entries are positional, so their order must follow the member order of xmlSAXHandlerV1. The
// closing 0 is the initialized word, which the fill functions set to 1.
xmlSAXHandlerV1 xmlDefaultSAXHandler = {
    xmlSAX2InternalSubset, xmlSAX2IsStandalone, xmlSAX2HasInternalSubset,
    xmlSAX2HasExternalSubset, xmlSAX2ResolveEntity, xmlSAX2GetEntity, xmlSAX2EntityDecl,
    xmlSAX2NotationDecl, xmlSAX2AttributeDecl, xmlSAX2ElementDecl, xmlSAX2UnparsedEntityDecl,
    xmlSAX2SetDocumentLocator, xmlSAX2StartDocument, xmlSAX2EndDocument, xmlSAX2StartElement,
    xmlSAX2EndElement, xmlSAX2Reference, xmlSAX2Characters, xmlSAX2Characters,
    xmlSAX2ProcessingInstruction, xmlSAX2Comment, xmlParserWarning, xmlParserError,
    xmlParserError, xmlSAX2GetParameterEntity, xmlSAX2CDataBlock, xmlSAX2ExternalSubset, 0,
};

xmlSAXLocator xmlDefaultSAXLocator = {xmlSAX2GetPublicId, xmlSAX2GetSystemId,
                                      xmlSAX2GetLineNumber, xmlSAX2GetColumnNumber};

// Holds the same callbacks as fillHtml sets, so a change to one must be made in the other. The
// null entries are mostly the DTD declaration and subset slots.
xmlSAXHandlerV1 htmlDefaultSAXHandler = {
    xmlSAX2InternalSubset, nullptr, nullptr, nullptr, nullptr, xmlSAX2GetEntity, nullptr,
    nullptr, nullptr, nullptr, nullptr, xmlSAX2SetDocumentLocator, xmlSAX2StartDocument,
    xmlSAX2EndDocument, xmlSAX2StartElement, xmlSAX2EndElement, nullptr, xmlSAX2Characters,
    xmlSAX2IgnorableWhitespace, xmlSAX2ProcessingInstruction, xmlSAX2Comment, xmlParserWarning,
    xmlParserError, xmlParserError, nullptr, xmlSAX2CDataBlock, nullptr, 0,
};

// --- table setup -----------------------------------------------------------

int xmlSAXDefaultVersion(int version) {
    if (version != 1 && version != 2) return -1;
    // The exchange returns the version it replaced in one atomic step. A first call with 1 returns
    // 2, and xmlSAX2InitDefaultSAXHandler then fills version 1 tables.
    return defaultVersion.exchange(version);
}

// Overwrites the table whatever its initialized word says, so custom callbacks have to be
// installed after this call. An unknown version returns -1 and leaves the table as it was.
int xmlSAXVersion(xmlSAXHandler *hdlr, int version) {
    if (!hdlr) return -1;
    if (version == 2) {
        fillCommon(hdlr);
        // Version 2 reports elements through the namespace-aware pair alone, so the plain slots
        // are cleared to drop any callbacks left from an earlier setup.
        hdlr->startElement = nullptr;
        hdlr->endElement = nullptr;
        hdlr->startElementNs = xmlSAX2StartElementNs;
        hdlr->endElementNs = xmlSAX2EndElementNs;
        hdlr->structuredError = nullptr;
        hdlr->initialized = XML_SAX2_MAGIC;
        return 0;
    }
    if (version == 1) {
        fillVersion1(hdlr);
        return 0;
    }
    return -1;
}

void xmlSAX2InitDefaultSAXHandler(xmlSAXHandler *hdlr, int warning) {
    // A nonzero initialized word means the table is already set up and keeps its callbacks. The
    // caller must therefore zero that word in a fresh table, or nothing is filled.
    if (!hdlr || hdlr->initialized != 0) return;
    xmlSAXVersion(hdlr, defaultVersion.load());
    // Must follow xmlSAXVersion, which always installs xmlParserWarning for a valid version.
    hdlr->warning = warning ? xmlParserWarning : nullptr;
}

void xmlSAX2InitHtmlDefaultSAXHandler(xmlSAXHandler *hdlr) {
    if (!hdlr || hdlr->initialized != 0) return;
    fillHtml(hdlr);
}

// Refills the table on each call, discarding any callbacks changed since. The HTML counterpart
// below fills its table only while the initialized word is 0.
void xmlDefaultSAXHandlerInit(void) { fillVersion1(__xmlDefaultSAXHandler()); }

void htmlDefaultSAXHandlerInit(void) {
    xmlSAXHandlerV1 *h = __htmlDefaultSAXHandler();
    if (h && h->initialized == 0) fillHtml(h);
}

// --- locator and questions -------------------------------------------------

const xmlChar *xmlSAX2GetPublicId(void *) { return nullptr; }

// Returns the input's own filename string, not a copy, so the caller must not free it.
const xmlChar *xmlSAX2GetSystemId(void *ctx) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !ctxt->input) return nullptr;
    return ux(ctxt->input->filename);
}

int xmlSAX2GetLineNumber(void *ctx) {
    xmlParserCtxtPtr ctxt = context(ctx);
    return ctxt && ctxt->input ? ctxt->input->line : 0;
}

int xmlSAX2GetColumnNumber(void *ctx) {
    xmlParserCtxtPtr ctxt = context(ctx);
    return ctxt && ctxt->input ? ctxt->input->column : 0;
}

// The locator is ignored, since the position functions above read straight from the context's
// input.
void xmlSAX2SetDocumentLocator(void *, xmlSAXLocatorPtr) {}

int xmlSAX2IsStandalone(void *ctx) {
    xmlParserCtxtPtr ctxt = context(ctx);
    // Only the value 1 counts as standalone; a missing document or any other value gives 0.
    return ctxt && ctxt->document && ctxt->document->standalone == 1;
}

int xmlSAX2HasInternalSubset(void *ctx) {
    xmlParserCtxtPtr ctxt = context(ctx);
    return ctxt && ctxt->document && ctxt->document->intSubset;
}

int xmlSAX2HasExternalSubset(void *ctx) {
    xmlParserCtxtPtr ctxt = context(ctx);
    return ctxt && ctxt->document && ctxt->document->extSubset;
}

// --- the document ----------------------------------------------------------

void xmlSAX2StartDocument(void *ctx) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt) return;
    xmlDocPtr doc = ctxt->document;
    if (ctxt->htmlMode) {
        if (!doc) doc = ctxt->document = htmlNewDocNoDtD(nullptr, nullptr);
        if (!doc) {
            errMemory(ctxt, "xmlSAX2StartDocument");
            return;
        }
        // Set on a document that was already there as well as on a new one. The XML branch, by
        // contrast, sets these fields only on a document it has just created.
        doc->docProperties = XML_DOC_HTML;
        doc->parseFlags = ctxt->options;
    } else if (!doc) {
        // A document already there (a caller's) is kept rather than leaked.
        doc = xmlNewDoc(ctxt->xmlVersion);
        if (!doc) {
            errMemory(ctxt, "xmlSAX2StartDocument");
            return;
        }
        // The document is attached before the encoding is copied, so if that copy fails the
        // context still holds the document and it is not lost.
        ctxt->document = doc;
        doc->docProperties = (ctxt->options & kParseOldNameRules) ? XML_DOC_OLD_NAME_RULES : 0;
        doc->parseFlags = ctxt->options;
        if (ctxt->declaredEncoding) {
            doc->encoding = xmlStrdup(ctxt->declaredEncoding);
            if (!doc->encoding) {
                errMemory(ctxt, "xmlSAX2StartDocument");
                return;
            }
        }
        doc->standalone = ctxt->standalone;
        if (ctxt->dictNames && ctxt->dict && !doc->dict) {
            doc->dict = ctxt->dict;
            // The document now shares the context's dictionary and takes its own reference, so
            // names stored there stay valid after the context lets go of it.
            xmlDictReference(ctxt->dict);
        }
    }
    // Runs for new and existing documents alike, but a URL that is already set is kept.
    if (!doc->url && ctxt->input && ctxt->input->filename) {
        doc->url = xmlPathToURI(ux(ctxt->input->filename));
        if (!doc->url) errMemory(ctxt, "xmlSAX2StartDocument");
    }
}

void xmlSAX2EndDocument(void *ctx) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt) return;
    // The tree is complete: its last chunk belongs to its nodes alone.
    tree::pool::release(ctxt);
    xmlDocPtr doc = ctxt->document;
    // The final checks need the whole tree, so they run only here, and only for a well-formed
    // document with an internal subset. The &= can lower valid but not raise it: an earlier 0
    // stays 0.
    if (ctxt->validate && ctxt->wellFormed && doc && doc->intSubset)
        ctxt->valid &= xmlValidateDocumentFinal(&ctxt->validationContext, doc);
    if (!doc) return;
    // Fills the encoding only if it is still unset, as when xmlSAX2StartDocument kept an existing
    // document. A declared encoding wins over the one recorded on an input.
    if (!doc->encoding) {
        if (ctxt->declaredEncoding) {
            // The string moves to the document; one the context's dictionary
            // holds is copied instead, since the document frees its own.
            if (ctxt->dict && xmlDictOwns(ctxt->dict, ctxt->declaredEncoding) == 1) {
                doc->encoding = xmlStrdup(ctxt->declaredEncoding);
            } else {
                doc->encoding = ctxt->declaredEncoding;
                // Clearing the field leaves the document as the string's only owner; otherwise
                // both sides would hold the same pointer.
                ctxt->declaredEncoding = nullptr;
            }
        } else if (ctxt->inputStack && ctxt->inputCount > 0 && ctxt->inputStack[0] &&
                   ctxt->inputStack[0]->encoding) {
            // Entry 0 is the bottom of the input stack, the first input opened, so an entity
            // pushed later does not decide the document's encoding.
            doc->encoding = xmlStrdup(ctxt->inputStack[0]->encoding);
        }
    }
    if (doc->charset == 0) doc->charset = ctxt->inputCharset;
}

}  // extern "C"

// --- the frame's and the grammar's seams -----------------------------------

namespace ostrel::seam {

void initDefaultSaxHandler() { xmlDefaultSAXHandlerInit(); }
void initHtmlDefaultSaxHandler() { htmlDefaultSAXHandlerInit(); }
void fillDefaultLocator(xmlSAXLocator *loc) {
    // Copies the four function pointers, so later changes to the caller's locator do not reach the
    // shared default.
    if (loc) *loc = xmlDefaultSAXLocator;
}
// Always asks for version 2, whatever xmlSAXDefaultVersion has chosen.
void initSax2Handler(xmlSAXHandler *h) { xmlSAXVersion(h, 2); }

}  // namespace ostrel::seam
