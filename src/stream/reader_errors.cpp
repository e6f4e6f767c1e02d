// The text reader's error relays and locators, parser properties,
// preservation of subtrees, and the validation setups and hooks (DTD here;
// RELAX NG and XML Schema through the seams of reader_internal.hpp).
#include <ostrel/error.h>
#include <ostrel/pattern.h>
#include <ostrel/reader.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstdarg>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "stream/reader_internal.hpp"

using namespace ostrel;
using namespace ostrel::reader;

namespace {

// Carries parser and validator reports to the caller's handler, and sets up and drives validation
// for a reader. Parser reports arrive with the parser context and find the reader through
// appPrivate, schema reports arrive with the reader itself, and the printf-style ones meet in
// relay. The validation field decides whether the push, pop and character data hooks feed the DTD
// or the RELAX NG validator; XML Schema instead sits between the parser and its SAX handlers as a
// plug. The RELAX NG and schema setups first tear down the previous setup of their kind. Failures
// collect in valid or the error counters, which xmlTextReaderIsValid reads.
xmlTextReader *readerOfCtxt(void *ctx) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<xmlTextReader *>(ctxt->appPrivate) : nullptr;
}

// Formats and hands a message to the caller's printf-style handler.
void relay(void *ctx, xmlTextReader *reader, xmlReaderSeverity severity, const char *fmt,
           va_list ap) {
    // Without a printf-style handler the message is dropped before any formatting, so a relay may
    // be called with a null reader or after the handler was removed.
    if (!reader || !reader->errorHandler) return;
    char *msg = formatMessage(fmt, ap);
    if (!msg) {
        genericMessage("vsnprintf failed !\n");
        return;
    }
    // The handler gets ctx as its locator, which the xmlTextReaderLocator functions cast back to a
    // parser context. The text is freed as soon as the handler returns, so a handler that needs it
    // later must copy it.
    reader->errorHandler(reader->errorHandlerData, msg, severity, ctx);
    xmlFree(msg);
}

void relayError(void *ctx, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    relay(ctx, readerOfCtxt(ctx), XML_READER_SEVERITY_ERROR, fmt, ap);
    va_end(ap);
}

void relayWarning(void *ctx, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    relay(ctx, readerOfCtxt(ctx), XML_READER_SEVERITY_WARNING, fmt, ap);
    va_end(ap);
}

// Validity reports arrive in pieces; the location-only fragments are
// dropped.
void relayValidityError(void *ctx, const char *fmt, ...) {
    size_t len = fmt ? std::strlen(fmt) : 0;
    // The next-to-last character is tested, so a format that ends in a colon and one more
    // character is dropped: "%s:%d: " has length 7 and fmt[5] is the colon. The length test must
    // come first, because len - 2 would wrap round for lengths 0 and 1. A null fmt counts as
    // length 0.
    if (len < 2 || fmt[len - 2] == ':') return;
    va_list ap;
    va_start(ap, fmt);
    relay(ctx, readerOfCtxt(ctx), XML_READER_SEVERITY_VALIDITY_ERROR, fmt, ap);
    va_end(ap);
}

void relayValidityWarning(void *ctx, const char *fmt, ...) {
    size_t len = fmt ? std::strlen(fmt) : 0;
    // For warnings the last character itself is tested, so "%s:" is dropped. The zero test keeps
    // len - 1 from wrapping round.
    if (len == 0 || fmt[len - 1] == ':') return;
    va_list ap;
    va_start(ap, fmt);
    relay(ctx, readerOfCtxt(ctx), XML_READER_SEVERITY_VALIDITY_WARNING, fmt, ap);
    va_end(ap);
}

void relayStructured(void *ctx, xmlErrorPtr error) {
    xmlTextReader *reader = readerOfCtxt(ctx);
    // The error record goes through unchanged, with the caller's own data in place of ctx. Both
    // handler kinds share errorHandlerData, which works because the setters leave at most one of
    // them set.
    if (reader && reader->structuredErrorHandler)
        reader->structuredErrorHandler(reader->errorHandlerData, error);
}

// Relays for the RELAX NG and schema validation contexts: their callback
// data is the reader itself.
void relaySchemaError(void *ctx, const char *fmt, ...) {
    auto *reader = static_cast<xmlTextReader *>(ctx);
    va_list ap;
    va_start(ap, fmt);
    // A handler expects a parser context as locator, so the reader's parser is passed instead of
    // ctx. It may be null, and the locator functions then answer -1 or a null pointer.
    relay(reader ? reader->parser : nullptr, reader, XML_READER_SEVERITY_VALIDITY_ERROR, fmt, ap);
    va_end(ap);
}

void relaySchemaWarning(void *ctx, const char *fmt, ...) {
    auto *reader = static_cast<xmlTextReader *>(ctx);
    va_list ap;
    va_start(ap, fmt);
    relay(reader ? reader->parser : nullptr, reader, XML_READER_SEVERITY_VALIDITY_WARNING, fmt,
          ap);
    va_end(ap);
}

void relaySchemaStructured(void *ctx, xmlErrorPtr error) {
    auto *reader = static_cast<xmlTextReader *>(ctx);
    if (reader && reader->structuredErrorHandler)
        reader->structuredErrorHandler(reader->errorHandlerData, error);
}

// Builds the callbacks for a validator from the handlers set at this moment; a slot without a
// handler stays null from the value initialization. The relays look up the handler again on each
// report, so exchanging one handler for another of the same kind needs no new setup.
seam::reader::Relays relaysOf(xmlTextReader *reader) {
    seam::reader::Relays r{};
    r.data = reader;
    if (reader->errorHandler) {
        r.error = relaySchemaError;
        r.warning = relaySchemaWarning;
    }
    if (reader->structuredErrorHandler) r.structured = relaySchemaStructured;
    return r;
}

// Where a schema validator's report is: the parser input's file and line,
// or, without input, the current node's.
int schemaLocator(void *ctx, const char **file, unsigned long *line) {
    auto *reader = static_cast<xmlTextReader *>(ctx);
    // The outputs are cleared before the first return, so a caller that ignores the result still
    // reads null and 0 and never stale values. Either pointer may be null. A file name handed out
    // is borrowed from the input or the document and must not be freed.
    if (file) *file = nullptr;
    if (line) *line = 0;
    if (!reader) return -1;
    xmlParserCtxtPtr ctxt = reader->parser;
    if (ctxt && ctxt->input) {
        if (file) *file = ctxt->input->filename;
        if (line) *line = static_cast<unsigned long>(ctxt->input->line);
        return 0;
    }
    if (reader->node) {
        long l = xmlGetLineNo(reader->node);
        // A line number that is zero or negative becomes 0, since a cast of -1 to unsigned long
        // would give a huge line.
        if (line) *line = l > 0 ? static_cast<unsigned long>(l) : 0;
        if (file && reader->node->doc)
            *file = reinterpret_cast<const char *>(reader->node->doc->url);
        return 0;
    }
    return -1;
}

const xmlChar *qualifiedName(xmlTextReader *reader, xmlNodePtr n) {
    // Prefix "a" and name "b" give "a:b" out of the reader's dictionary. The result belongs to the
    // dictionary or the node, so the callers don't free it.
    if (n->ns && n->ns->prefix) return xmlDictQLookup(reader->dict, n->ns->prefix, n->name);
    return n->name;
}

// Whether the reader has started reading (validation setups must come
// before).
bool started(const xmlTextReader *reader) { return reader->mode != XML_READER_MODE_INITIAL; }

}  // namespace

namespace ostrel::reader {

// Has to run again after each change of the handlers, because the callbacks are chosen here from
// which handler is set. A structured handler is tested first and wins. A reader without a parser
// or handler table is left alone, as its handlers are still found through the reader's fields.
void installRelays(xmlTextReader *reader) {
    xmlParserCtxtPtr ctxt = reader->parser;
    if (!ctxt || !ctxt->saxHandler) return;
    xmlSAXHandlerPtr sax = ctxt->saxHandler;
    xmlValidCtxt &v = ctxt->validationContext;
    if (reader->structuredErrorHandler) {
        sax->error = xmlParserError;
        sax->warning = xmlParserWarning;
        // The structuredError slot is written only when the table is marked as SAX2; tables
        // without that mark are not assumed to use the slot.
        if (sax->initialized == XML_SAX2_MAGIC) sax->structuredError = relayStructured;
        v.errorCallback = xmlParserValidityError;
        v.warningCallback = xmlParserValidityWarning;
    } else if (reader->errorHandler) {
        sax->error = relayError;
        sax->fatalError = relayError;
        sax->warning = relayWarning;
        // A structured relay from an earlier call has to be cleared, or it would stay in the table
        // beside the printf-style relays.
        if (sax->initialized == XML_SAX2_MAGIC) sax->structuredError = nullptr;
        v.errorCallback = relayValidityError;
        v.warningCallback = relayValidityWarning;
    } else {
        // With no handler set, the parser's default callbacks go back in, so removing a handler
        // undoes the relays.
        sax->error = xmlParserError;
        sax->fatalError = xmlParserError;
        sax->warning = xmlParserWarning;
        if (sax->initialized == XML_SAX2_MAGIC) sax->structuredError = nullptr;
        v.errorCallback = xmlParserValidityError;
        v.warningCallback = xmlParserValidityWarning;
    }
}

// Serves as the reset before a new setup, the undo of a half-made one and the removal of an old
// one, so every pointer may be null. Each pointer and flag is cleared after use, which makes a
// second call harmless.
void teardownValidation(xmlTextReader *reader, bool rng, bool xsd) {
    if (rng) {
        // The validation context goes before the schema it was built from. One supplied by the
        // caller is only forgotten, and so is a schema without the owned flag.
        if (reader->rngValidCtxt && !reader->rngCtxtFromCaller)
            seam::reader::freeRngValidation(reader->rngValidCtxt);
        reader->rngValidCtxt = nullptr;
        reader->rngCtxtFromCaller = 0;
        if (reader->rngSchema && reader->rngSchemaOwned) seam::reader::freeRng(reader->rngSchema);
        reader->rngSchema = nullptr;
        reader->rngSchemaOwned = 0;
        reader->rngFullNode = nullptr;
        // Only this validator's own mode is reset; if validation is 1 or 4 by now, that other mode
        // stays active.
        if (reader->validation == 2) reader->validation = 0;
    }
    if (xsd) {
        // The plug was made over the validation context and the parser's handler table, so it is
        // taken out while both still exist.
        if (reader->xsdPlug) seam::reader::unplugSchema(reader->xsdPlug);
        reader->xsdPlug = nullptr;
        if (reader->xsdValidCtxt && !reader->xsdCtxtFromCaller)
            seam::reader::freeSchemaValidation(reader->xsdValidCtxt);
        reader->xsdValidCtxt = nullptr;
        reader->xsdCtxtFromCaller = 0;
        if (reader->xsdSchema && reader->xsdSchemaOwned) seam::reader::freeSchema(reader->xsdSchema);
        reader->xsdSchema = nullptr;
        reader->xsdSchemaOwned = 0;
        if (reader->validation == 4) reader->validation = 0;
    }
}

// Reports the start of the current element to the active validator. In mode 4 nothing happens
// here, since the schema plug sees the SAX events itself.
void validatePush(xmlTextReader *reader) {
    xmlNodePtr n = reader->node;
    xmlParserCtxtPtr ctxt = reader->parser;
    if (reader->validation == 1 && ctxt && ctxt->validate) {
        int ok = xmlValidatePushElement(&ctxt->validationContext, ctxt->document, n,
                                        qualifiedName(reader, n));
        // The and makes a failure stick: once valid is 0, later elements that return 1 cannot
        // raise it again.
        ctxt->valid &= ok;
    } else if (reader->validation == 2 && reader->rngValidCtxt && !reader->rngFullNode) {
        int ok = seam::reader::rngPushElement(reader->rngValidCtxt, n->doc, n);
        // Zero is no error but a request for the whole element. The rest of its subtree is read in
        // first, and a failure to do so counts as one validation error.
        if (ok == 0) {
            // The element needs its whole subtree.
            if (!xmlTextReaderExpand(reader)) {
                reader->rngErrorCount++;
                return;
            }
            ok = seam::reader::rngFullElement(reader->rngValidCtxt, n->doc, n);
            // Remembering the element makes the hooks skip everything below it, which the full
            // check has already covered. It is set whatever the result, so a bad subtree is
            // counted once and not again for each descendant.
            reader->rngFullNode = n;
        }
        if (ok != 1) reader->rngErrorCount++;
    }
}

void validatePop(xmlTextReader *reader) {
    xmlNodePtr n = reader->node;
    xmlParserCtxtPtr ctxt = reader->parser;
    if (reader->validation == 1 && ctxt && ctxt->validate) {
        int ok = xmlValidatePopElement(&ctxt->validationContext, ctxt->document, n,
                                       qualifiedName(reader, n));
        ctxt->valid &= ok;
    } else if (reader->validation == 2 && reader->rngValidCtxt) {
        if (reader->rngFullNode) {
            // Pops inside a fully checked element are ignored until that element itself is popped;
            // then step-by-step validation resumes with what follows it. The pop itself is skipped
            // too, as the element was never pushed step by step.
            if (reader->rngFullNode == n) reader->rngFullNode = nullptr;
            return;
        }
        if (seam::reader::rngPopElement(reader->rngValidCtxt, n->doc, n) != 1)
            reader->rngErrorCount++;
    }
}

// Text inside a fully checked element is skipped, because rngFullElement already saw it with the
// subtree. Outside one, a result other than 1 counts as an error.
void validateCData(xmlTextReader *reader, const xmlChar *data, int len) {
    xmlParserCtxtPtr ctxt = reader->parser;
    if (reader->validation == 1 && ctxt && ctxt->validate) {
        ctxt->valid &= xmlValidatePushCData(&ctxt->validationContext, data, len);
    } else if (reader->validation == 2 && reader->rngValidCtxt && !reader->rngFullNode) {
        if (seam::reader::rngPushCData(reader->rngValidCtxt, data, len) != 1)
            reader->rngErrorCount++;
    }
}

void refreshSchemaErrors(xmlTextReader *reader) {
    // The validator's state is sampled, so one error adds 1 on each later call while the context
    // stays invalid. The counter is therefore no number of errors; only its being zero has a
    // meaning.
    if (reader->xsdValidCtxt && seam::reader::schemaIsValid(reader->xsdValidCtxt) != 1)
        reader->xsdErrorCount++;
}

}  // namespace ostrel::reader

extern "C" {

// --- errors ----------------------------------------------------------------------

void xmlTextReaderSetErrorHandler(xmlTextReaderPtr reader, xmlReaderErrorHandler f, void *arg) {
    if (!reader) return;
    reader->errorHandler = f;
    // The data is dropped together with the handler, so no pointer of the caller stays behind
    // after a removal. The other handler kind is cleared as well, since both use this one field.
    reader->errorHandlerData = f ? arg : nullptr;
    reader->structuredErrorHandler = nullptr;
    installRelays(reader);
}

void xmlTextReaderSetStructuredErrorHandler(xmlTextReaderPtr reader, xmlStructuredErrorFunc f,
                                            void *arg) {
    if (!reader) return;
    reader->structuredErrorHandler = f;
    reader->errorHandler = nullptr;
    reader->errorHandlerData = f ? arg : nullptr;
    installRelays(reader);
}

void xmlTextReaderGetErrorHandler(xmlTextReaderPtr reader, xmlReaderErrorHandler *f,
                                  void **arg) {
    if (f) *f = reader ? reader->errorHandler : nullptr;
    if (arg) *arg = reader ? reader->errorHandlerData : nullptr;
}

int xmlTextReaderLocatorLineNumber(xmlReaderLocatorPtr locator) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(locator);
    if (!ctxt) return -1;
    // A current node has precedence over the input position, as a report about a node concerns
    // where that node stands and not how far the parser has read.
    if (ctxt->currentNode) return static_cast<int>(xmlGetLineNo(ctxt->currentNode));
    xmlParserInputPtr in = ctxt->input;
    if (!in) return -1;
    // An input without a file name, such as entity text, is replaced by the one below it on the
    // stack. With inputCount 2 that is index 0, since the current input is at index 1.
    if (!in->filename && ctxt->inputCount > 1) in = ctxt->inputStack[ctxt->inputCount - 2];
    return in ? in->line : -1;
}

xmlChar *xmlTextReaderLocatorBaseURI(xmlReaderLocatorPtr locator) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(locator);
    if (!ctxt) return nullptr;
    if (ctxt->currentNode) {
        // A node without a base falls through to the input's file name. In both cases the caller
        // receives an allocated string and has to free it.
        if (xmlChar *base = xmlNodeGetBase(nullptr, ctxt->currentNode)) return base;
    }
    xmlParserInputPtr in = ctxt->input;
    if (!in) return nullptr;
    if (!in->filename && ctxt->inputCount > 1) in = ctxt->inputStack[ctxt->inputCount - 2];
    return in && in->filename ? xmlStrdup(reinterpret_cast<const xmlChar *>(in->filename))
                              : nullptr;
}

// --- parser properties ---------------------------------------------------------------

int xmlTextReaderSetParserProp(xmlTextReaderPtr reader, int prop, int value) {
    if (!reader || !reader->parser) return -1;
    xmlParserCtxtPtr ctxt = reader->parser;
    switch (prop) {
        case XML_READER_PROP_LOAD_DTD:
            if (value) {
                // Loading can be switched on only before reading starts, but if a flag is already
                // set the call succeeds at any time and changes nothing. With flags 4, for
                // example, they stay 4.
                if (ctxt->loadSubsetFlags == 0) {
                    if (reader->mode != XML_READER_MODE_INITIAL) return -1;
                    ctxt->loadSubsetFlags = 2;
                }
            } else {
                // All bits are cleared, including the 4 of default attributes: flags 6 become 0,
                // and both properties then read as off.
                ctxt->loadSubsetFlags = 0;
            }
            return 0;
        case XML_READER_PROP_DEFAULT_ATTRS:
            // Only bit 4 changes, so flags 2 become 6 and go back to 2.
            if (value) ctxt->loadSubsetFlags |= 4;
            else ctxt->loadSubsetFlags &= ~4;
            return 0;
        case XML_READER_PROP_VALIDATE:
            if (value) {
                // The option bit and the context field are changed together, because both record
                // the same setting.
                ctxt->options |= XML_PARSE_VALIDATE;
                ctxt->validate = 1;
                reader->validation = 1;
            } else {
                ctxt->options &= ~XML_PARSE_VALIDATE;
                ctxt->validate = 0;
            }
            return 0;
        case XML_READER_PROP_SUBST_ENTITIES:
            if (value) {
                ctxt->options |= XML_PARSE_SUBST_ENTITIES;
                ctxt->substituteEntities = 1;
            } else {
                ctxt->options &= ~XML_PARSE_SUBST_ENTITIES;
                ctxt->substituteEntities = 0;
            }
            return 0;
        default:
            return -1;
    }
}

int xmlTextReaderGetParserProp(xmlTextReaderPtr reader, int prop) {
    if (!reader || !reader->parser) return -1;
    xmlParserCtxtPtr ctxt = reader->parser;
    switch (prop) {
        case XML_READER_PROP_LOAD_DTD:
            // Validation needs the DTD, so loading is reported as on while validating even with no
            // load flag set.
            return ctxt->loadSubsetFlags != 0 || ctxt->validate ? 1 : 0;
        case XML_READER_PROP_DEFAULT_ATTRS:
            return (ctxt->loadSubsetFlags & 4) ? 1 : 0;
        case XML_READER_PROP_VALIDATE:
            // The answer is the mode number and not a plain yes or no: 2 stands for RELAX NG and 4
            // for XML Schema.
            return reader->validation;
        case XML_READER_PROP_SUBST_ENTITIES:
            return ctxt->substituteEntities ? 1 : 0;
        default:
            return -1;
    }
}

// --- preservation ------------------------------------------------------------------

xmlNodePtr xmlTextReaderPreserve(xmlTextReaderPtr reader) {
    if (!reader || !reader->node) return nullptr;
    xmlNodePtr cur = reader->attributeCursor ? reader->attributeCursor : reader->node;
    if (cur->type == XML_DOCUMENT_NODE || cur->type == XML_HTML_DOCUMENT_NODE ||
        cur->type == XML_DTD_NODE)
        return nullptr;
    // Attributes and declarations live with their element.
    if (cur->type == XML_ATTRIBUTE_NODE || cur->type == XML_NAMESPACE_DECL) cur = reader->node;
    // The root mark guards the counter, so preserving the same node twice counts once. The root
    // ends up with marks 2 and 4, its element ancestors with 2 only, which keeps the path to it
    // without making them roots.
    if (!(cur->extra & kMarkPreserveRoot)) reader->preserveCount++;
    cur->extra |= kMarkPreserved | kMarkPreserveRoot;
    for (xmlNodePtr p = cur->parent; p; p = p->parent)
        if (p->type == XML_ELEMENT_NODE) p->extra |= kMarkPreserved;
    return cur;
}

int xmlTextReaderPreservePattern(xmlTextReaderPtr reader, const xmlChar *pattern,
                                 const xmlChar **namespaces) {
    if (!reader || !pattern) return -1;
    xmlPatternPtr comp = xmlPatterncompile(pattern, reader->dict, 0, namespaces);
    if (!comp) return -1;
    if (reader->patternCount >= reader->patternCapacity) {
        // The capacity runs 0, 4, 8, 16. On failure the old array is still valid and still the
        // reader's; only the new pattern has to be freed.
        int cap = reader->patternCapacity ? reader->patternCapacity * 2 : 4;
        void *p = xmlRealloc(reader->patterns, static_cast<size_t>(cap) * sizeof(xmlPatternPtr));
        if (!p) {
            genericMessage(reader->patternCapacity ? "xmlRealloc failed !\n"
                                                   : "xmlMalloc failed !\n");
            xmlFreePattern(comp);
            return -1;
        }
        reader->patterns = static_cast<xmlPatternPtr *>(p);
        reader->patternCapacity = cap;
    }
    reader->patterns[reader->patternCount] = comp;
    // The index before the increment is returned, so the first pattern is 0 and any negative
    // result is an error. From here on the reader holds the compiled pattern.
    return reader->patternCount++;
}

// --- validation ------------------------------------------------------------------------

int xmlTextReaderIsValid(xmlTextReaderPtr reader) {
    if (!reader) return -1;
    switch (reader->validation) {
        case 1:
            // Turning the parser's validation off makes the answer 0, whatever valid holds.
            return reader->parser && reader->parser->validate ? reader->parser->valid : 0;
        case 2:
            return reader->rngErrorCount == 0 ? 1 : 0;
        case 4:
            return reader->xsdErrorCount == 0 ? 1 : 0;
        default:
            return 0;
    }
}

int xmlTextReaderRelaxNGSetSchema(xmlTextReaderPtr reader, xmlRelaxNGPtr schema) {
    if (!reader) return -1;
    // A null schema removes the setup and is accepted even while reading; only installing one
    // requires an unstarted reader.
    if (!schema) {
        teardownValidation(reader, true, false);
        return 0;
    }
    if (started(reader)) return -1;
    teardownValidation(reader, true, false);
    seam::reader::Relays relays = relaysOf(reader);
    reader->rngValidCtxt = seam::reader::newRngValidation(schema, &relays);
    if (!reader->rngValidCtxt) return -1;
    // The schema stays the caller's, because the teardown above left rngSchemaOwned at 0. It has
    // to outlive the validation.
    reader->rngSchema = schema;
    reader->rngErrorCount = 0;
    reader->validation = 2;
    return 0;
}

namespace {

// The setup shared by the path and context forms of RELAX NG validation.
int rngValidate(xmlTextReaderPtr reader, const char *path, xmlRelaxNGValidCtxtPtr ctxt) {
    // Giving both forms is refused before the teardown, so an existing setup survives that call,
    // as it does when reading has started.
    if (!reader || (path && ctxt)) return -1;
    if (started(reader) || !reader->parser) return -1;
    teardownValidation(reader, true, false);
    if (!path && !ctxt) return 0;
    seam::reader::Relays relays = relaysOf(reader);
    if (path) {
        reader->rngSchema = seam::reader::parseRng(path, &relays);
        if (!reader->rngSchema) return -1;
        // Ownership is recorded before the context is made, so that the teardown on failure also
        // frees the grammar just parsed.
        reader->rngSchemaOwned = 1;
        reader->rngValidCtxt = seam::reader::newRngValidation(reader->rngSchema, &relays);
        if (!reader->rngValidCtxt) {
            teardownValidation(reader, true, false);
            return -1;
        }
    } else {
        reader->rngValidCtxt = ctxt;
        // The flag keeps teardownValidation from freeing a context that belongs to the caller.
        reader->rngCtxtFromCaller = 1;
    }
    reader->rngErrorCount = 0;
    reader->validation = 2;
    return 0;
}

int xsdValidate(xmlTextReaderPtr reader, const char *path, xmlSchemaValidCtxtPtr ctxt,
                xmlSchemaPtr schema) {
    // The three callers have already checked for a parser and an unstarted reader and removed the
    // old schema setup. They pass exactly one of path, ctxt and schema, and both ownership flags
    // are 0 on entry.
    seam::reader::Relays relays = relaysOf(reader);
    if (path) {
        reader->xsdSchema = seam::reader::parseSchema(path, &relays);
        if (!reader->xsdSchema) return -1;
        reader->xsdSchemaOwned = 1;
        schema = reader->xsdSchema;
    } else if (schema) {
        reader->xsdSchema = schema;
    }
    if (ctxt) {
        reader->xsdValidCtxt = ctxt;
        reader->xsdCtxtFromCaller = 1;
    } else {
        reader->xsdValidCtxt = seam::reader::newSchemaValidation(schema, &relays);
        if (!reader->xsdValidCtxt) {
            teardownValidation(reader, false, true);
            return -1;
        }
    }
    xmlParserCtxtPtr p = reader->parser;
    // The addresses of the parser's handler and user data are passed, so the plug can put itself
    // in their place. The reader goes along as the locator's context, which schemaLocator casts
    // back.
    reader->xsdPlug = seam::reader::plugSchema(reader->xsdValidCtxt, &p->saxHandler, &p->userData,
                                               schemaLocator, reader);
    if (!reader->xsdPlug) {
        teardownValidation(reader, false, true);
        return -1;
    }
    reader->xsdErrorCount = 0;
    // The mode is set last, so a failed setup never leaves mode 4 behind.
    reader->validation = 4;
    return 0;
}

}  // namespace

int xmlTextReaderRelaxNGValidate(xmlTextReaderPtr reader, const char *rng) {
    return rngValidate(reader, rng, nullptr);
}

int xmlTextReaderRelaxNGValidateCtxt(xmlTextReaderPtr reader, xmlRelaxNGValidCtxtPtr ctxt) {
    return rngValidate(reader, nullptr, ctxt);
}

int xmlTextReaderSetSchema(xmlTextReaderPtr reader, xmlSchemaPtr schema) {
    if (!reader) return -1;
    // Removal needs neither a parser nor an unstarted reader, unlike the installation below.
    if (!schema) {
        teardownValidation(reader, false, true);
        return 0;
    }
    if (started(reader) || !reader->parser) return -1;
    teardownValidation(reader, false, true);
    return xsdValidate(reader, nullptr, nullptr, schema);
}

int xmlTextReaderSchemaValidate(xmlTextReaderPtr reader, const char *xsd) {
    if (!reader || started(reader) || !reader->parser) return -1;
    teardownValidation(reader, false, true);
    // The old setup is already gone here, so a null path amounts to a removal, though only before
    // reading starts.
    if (!xsd) return 0;
    return xsdValidate(reader, xsd, nullptr, nullptr);
}

int xmlTextReaderSchemaValidateCtxt(xmlTextReaderPtr reader, xmlSchemaValidCtxtPtr ctxt) {
    if (!reader || started(reader) || !reader->parser) return -1;
    teardownValidation(reader, false, true);
    if (!ctxt) return 0;
    return xsdValidate(reader, nullptr, ctxt, nullptr);
}

}  // extern "C"
