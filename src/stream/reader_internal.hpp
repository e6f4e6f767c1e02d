// The text reader's record and what its source files share:
// reader.cpp (creation, setup, feeding the push parser, cursor movement,
// the walker, closing), reader_nodes.cpp (attributes and node accessors,
// serialization of the current node), reader_errors.cpp (error relays,
// parser properties, preservation and the validation setups), and the
// seams to the validators and XInclude that later modules fill.
#pragma once

#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/pattern.h>
#include <ostrel/reader.h>
#include <ostrel/tree.h>

#include <cstddef>

struct _xmlTextReader {
    int mode;                  // xmlReaderMode
    xmlDocPtr walkDocument;    // walker mode; NULL when reading input
    int validation;            // 0 none, 1 DTD, 2 RELAX NG, 4 XML Schema
    int owns;                  // 1 the input buffer, 2 the parser context
    int state;                 // ostrel::reader::Cursor
    xmlParserCtxtPtr parser;
    xmlSAXHandlerPtr saxHandler;
    xmlParserInputBufferPtr input;

    // The handlers the reader's wrappers stand in front of.
    startElementSAXFunc startElement;
    endElementSAXFunc endElement;
    startElementNsSAX2Func startElementNs;
    endElementNsSAX2Func endElementNs;
    charactersSAXFunc characters;
    cdataBlockSAXFunc cdataBlock;

    size_t base;
    size_t consumed;  // bytes of the input buffer handed to the parser

    xmlNodePtr node;
    xmlNodePtr attributeCursor;
    int depth;
    xmlNodePtr fakeText;
    int keepDocument;
    xmlBufPtr scratchBuffer;
    xmlDictPtr dict;

    xmlNodePtr entity;
    int entityDepth;
    int entityCapacity;
    xmlNodePtr *entityStack;

    xmlReaderErrorHandler errorHandler;
    void *errorHandlerData;

    xmlRelaxNGPtr rngSchema;
    xmlRelaxNGValidCtxtPtr rngValidCtxt;
    int rngCtxtFromCaller;
    int rngErrorCount;
    xmlNodePtr rngFullNode;

    xmlSchemaPtr xsdSchema;
    xmlSchemaValidCtxtPtr xsdValidCtxt;
    int xsdCtxtFromCaller;
    int xsdErrorCount;
    void *xsdPlug;

    int xinclude;
    const xmlChar *xincludeName;
    xmlXIncludeCtxtPtr xincludeCtxt;
    int inXInclude;

    int patternCount;
    int patternCapacity;
    xmlPatternPtr *patterns;

    int preserveCount;
    int parserFlags;
    xmlStructuredErrorFunc structuredErrorHandler;

    // Past the fields of the design: whether the final chunk was handed
    // to the parser, whether the RELAX NG and schema setups were
    // allocated by the reader, and a dictionary kept for strings handed
    // out.
    int finished;
    int rngSchemaOwned;
    int xsdSchemaOwned;
    // The walker's dictionary once a parser brought its own: strings the
    // const accessors handed out from it stay valid until the reader is
    // freed.
    xmlDictPtr retiredDict;
};

namespace ostrel::reader {

// Where the cursor stands relative to the current node.
enum Cursor : int {
    kNone = -1,  // only while input is pushed
    kStart = 0,
    kElement = 1,
    kEnd = 2,
    kBacktrack = 4,
    kDone = 5,
    kError = 6,
};

// Node marks in the extra field.
inline constexpr unsigned short kMarkEmpty = 1;
inline constexpr unsigned short kMarkPreserved = 2;
inline constexpr unsigned short kMarkPreserveRoot = 4;

// The namespace name of xmlns declarations.
inline constexpr const char *kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Prints through the generic error function.
void genericMessage(const char *msg);

// Hands more input to the parser (see the pushing algorithm); 0, or -1
// when the document is no longer well-formed or the input failed.
int pushData(xmlTextReader *reader);

// Pushes until the current node's subtree is complete; 0 or -1.
int expandCurrent(xmlTextReader *reader);

// The node accessors look at: the attribute under inspection, else the
// current node.
inline xmlNodePtr inspected(const xmlTextReader *r) {
    return r->attributeCursor ? r->attributeCursor : r->node;
}

// str interned in the reader's dictionary (NULL stays NULL).
const xmlChar *intern(xmlTextReader *reader, const xmlChar *str);

// Error relays: installs or removes the reader's relays on the parser
// context for the handlers the caller set.
void installRelays(xmlTextReader *reader);

// Frees the validation setups the reader made (not contexts from the
// caller) and unplugs the schema plug.
void teardownValidation(xmlTextReader *reader, bool rng, bool xsd);

// Validation hooks called while reading.
void validatePush(xmlTextReader *reader);
void validatePop(xmlTextReader *reader);
void validateCData(xmlTextReader *reader, const xmlChar *data, int len);
void refreshSchemaErrors(xmlTextReader *reader);

}  // namespace ostrel::reader

// Seams to the modules the reader drives but does not contain: XML
// Schema (src/valid/schemas_valid_sax.cpp), RELAX NG
// (src/valid/relaxng_valid.cpp) and XInclude (src/process/), which define
// these functions; the reader calls them only through this interface.
namespace ostrel::seam::reader {

// Printf-style and structured relays a validator context is given.
struct Relays {
    xmlGenericErrorFunc error;    // severity 2
    xmlGenericErrorFunc warning;  // severity 1
    xmlStructuredErrorFunc structured;
    void *data;
};

// RELAX NG.  parseRng: the compiled grammar of the schema at path (NULL
// on failure); newRngValidation: a validation context for it; the push
// calls return 1 for valid, 0 (push only) when the element needs its
// whole subtree for fullRngElement, anything else for an error.
xmlRelaxNGPtr parseRng(const char *path, const Relays *relays);
void freeRng(xmlRelaxNGPtr schema);
xmlRelaxNGValidCtxtPtr newRngValidation(xmlRelaxNGPtr schema, const Relays *relays);
void freeRngValidation(xmlRelaxNGValidCtxtPtr ctxt);
int rngPushElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem);
int rngPushCData(xmlRelaxNGValidCtxtPtr ctxt, const xmlChar *data, int len);
int rngPopElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem);
int rngFullElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem);

// XML Schema.  plugSchema puts the validation context between the parser
// and its handlers (xmlSchemaSAXPlug over *sax and *userData) and returns
// the plug, or NULL; locator answers file name and line for reports.
xmlSchemaPtr parseSchema(const char *path, const Relays *relays);
void freeSchema(xmlSchemaPtr schema);
xmlSchemaValidCtxtPtr newSchemaValidation(xmlSchemaPtr schema, const Relays *relays);
void freeSchemaValidation(xmlSchemaValidCtxtPtr ctxt);
void *plugSchema(xmlSchemaValidCtxtPtr ctxt, xmlSAXHandlerPtr *sax, void **userData,
                 int (*locator)(void *ctx, const char **file, unsigned long *line), void *ctx);
void unplugSchema(void *plug);
// 1 while no error was seen.
int schemaIsValid(xmlSchemaValidCtxtPtr ctxt);

// XInclude: a context over doc with the given parse options, the
// processing of one include element, and the context's release.
xmlXIncludeCtxtPtr newXInclude(xmlDocPtr doc, int flags);
int xincludeProcessNode(xmlXIncludeCtxtPtr ctxt, xmlNodePtr node);
void freeXInclude(xmlXIncludeCtxtPtr ctxt);

}  // namespace ostrel::seam::reader
