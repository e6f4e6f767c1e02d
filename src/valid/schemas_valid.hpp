// Internal interface of the XML Schema instance validator: the validation
// context and the event engine shared by the tree walk
// (schemas_valid.cpp), the SAX plug and stream entry points
// (schemas_valid_sax.cpp) and identity constraints (schemas_valid_idc.cpp).
//
// Both feeding modes drive the same three events (element start with its
// attributes, text, element end), so a tree and a stream of the same
// document get the same verdict and the same error codes.  The only
// difference is where a QName prefix is resolved: the tree node in tree
// mode, the bindings the parser reported in stream mode.
#pragma once

#include "valid/schemas_internal.hpp"

#include <ostrel/pattern.h>
#include <ostrel/regexp.h>

namespace ostrel::xsd {

// Element info flags.
enum : int {
    kElemNilled = 1 << 0,
    kElemXsiType = 1 << 1,
    kElemEmpty = 1 << 2,
    kElemHasElemContent = 1 << 3,
    kElemContentInvalid = 1 << 4,
    kElemNotExpected = 1 << 5,
    kElemTypeUnusable = 1 << 6,
    kElemSkipEnd = 1 << 7,    // nothing is assessed at its end
    kElemGather = 1 << 8,     // character content is kept
    kElemFieldTarget = 1 << 9,
    kElemIdcPushed = 1 << 10,  // the element went into the constraint streams
};

// Attribute meta types and states.
enum : int {
    kMetaNone = 0,
    kMetaXsiType = 1,
    kMetaXsiNil = 2,
    kMetaSchemaLoc = 3,
    kMetaNoNsSchemaLoc = 4,
    kMetaXmlns = 5,
};
enum : int {
    kAttrUnassessed = 0,
    kAttrAssessed,
    kAttrMissing,
    kAttrInvalid,
    kAttrNoType,
    kAttrFixedMismatch,
    kAttrDefault,
    kAttrWildStrictNoDecl,
    kAttrWildLaxNoDecl,
    kAttrWildSkipped,
    kAttrMeta,
};

struct AttrInfo {
    xmlNodePtr node;  // tree attribute, or NULL
    const xmlChar *localName;
    const xmlChar *nsName;
    xmlChar *value;  // in the context's attribute text, or owned (defaults)
    size_t offset;   // of the value in the attribute text
    bool owned;
    xmlSchemaValPtr val;
    xmlSchemaTypePtr type;
    xmlSchemaAttributeDeclPtr decl;
    xmlSchemaAttributeUsePtr use;
    int metaType;
    int state;
    bool viaWildcard;
};

struct ElemInfo {
    xmlNodePtr node;
    int line;
    const xmlChar *localName;
    const xmlChar *nsName;
    xmlChar *value;  // gathered character content (owned)
    size_t valueLen;
    size_t valueCap;
    xmlSchemaValPtr val;  // computed value of the simple content
    xmlSchemaTypePtr type;
    void *decl;  // element declaration or wildcard
    int flags;
    xmlRegExecCtxtPtr exec;
    size_t nsBase;  // bindings of this element start here
    size_t idcBase; // matchers of this element start here
};

struct Binding {
    const xmlChar *prefix;
    const xmlChar *uri;
};

struct IdcState;  // schemas_valid_idc.cpp

}  // namespace ostrel::xsd

struct _xmlSchemaValidCtxt {
    xmlSchemaPtr schema;
    int options;
    void *userData;
    xmlSchemaValidityErrorFunc error;
    xmlSchemaValidityWarningFunc warning;
    xmlStructuredErrorFunc serror;
    int errorCode;
    int errorCount;
    int internalFailure;
    xmlDocPtr document;
    xmlNodePtr validationRoot;
    xmlParserCtxtPtr parserContext;
    xmlSchemaSAXPlugPtr plug;
    char *fileName;
    xmlSchemaValidityLocatorFunc locator;
    void *locatorData;
    int depth;
    int skipDepth;
    ostrel::Vec<ostrel::xsd::ElemInfo *> elementInfos;
    ostrel::Vec<ostrel::xsd::AttrInfo> attributeInfos;
    ostrel::Vec<xmlChar> attributeText;  // the values of the current start tag, each terminated
    ostrel::Vec<ostrel::xsd::Binding> bindings;
    ostrel::xsd::ElemInfo *currentInfo;
    ostrel::xsd::AttrInfo *currentAttr;
    xmlSchemaParserCtxtPtr schemaParser;
    xmlSchemaPtr assembled;  // schema built from instance attributes (owned)
    xmlSchemaPtr augmented;  // the given schema with documents the instance named (owned, one validation)
    xmlSchemaPtr givenSchema;  // the schema to restore after that validation
    ostrel::Vec<ostrel::xsd::Binding> locations;  // namespace -> schema document named for it (interned)
    ostrel::Vec<const xmlChar *> seenNamespaces;  // namespaces of the items assessed so far (interned)
    int assembleFromInstance;
    int assemblyTried;
    xmlDictPtr dict;
    xmlDictPtr ids;  // ID values seen in this validation
    ostrel::Vec<xmlChar *> idrefs;  // IDREF values to resolve at the end
    ostrel::xsd::IdcState *idc;
    xmlSchemaParserCtxt pseudo;  // carries the schema to the datatype checks
};

namespace ostrel::xsd {

// ---- engine (schemas_valid.cpp)
void startValidation(xmlSchemaValidCtxtPtr c);
void finishValidation(xmlSchemaValidCtxtPtr c);
// Element start: the attributes are in attributeInfos, the bindings of the
// element already pushed (stream mode).  Returns 0, or -1 on an internal
// failure; skipping() then tells whether the subtree is assessed.
int elementStart(xmlSchemaValidCtxtPtr c, xmlNodePtr node, int line, const xmlChar *localName,
                 const xmlChar *nsName, size_t nsBase);
int elementText(xmlSchemaValidCtxtPtr c, const xmlChar *text, size_t len);
int elementEnd(xmlSchemaValidCtxtPtr c);
bool skipping(xmlSchemaValidCtxtPtr c);
// Adds one attribute of the current start tag (value copied).
bool pushAttribute(xmlSchemaValidCtxtPtr c, xmlNodePtr node, const xmlChar *localName, const xmlChar *nsName,
                   const xmlChar *value, size_t len);

void vError(xmlSchemaValidCtxtPtr c, int code, ElemInfo *e, AttrInfo *a, const char *fmt, ...)
    OSTREL_ATTR_FORMAT(5, 6);
void vWarning(xmlSchemaValidCtxtPtr c, int code, ElemInfo *e, const char *fmt, ...) OSTREL_ATTR_FORMAT(4, 5);
void vInternal(xmlSchemaValidCtxtPtr c, const char *where, const char *what);
void vMemory(xmlSchemaValidCtxtPtr c, const char *what);

// ---- identity constraints (schemas_valid_idc.cpp)
bool idcStartElement(xmlSchemaValidCtxtPtr c, ElemInfo *e, xmlSchemaElementDeclPtr decl);
void idcAttribute(xmlSchemaValidCtxtPtr c, ElemInfo *e, AttrInfo *a);
void idcEndElement(xmlSchemaValidCtxtPtr c, ElemInfo *e);
void idcFree(xmlSchemaValidCtxtPtr c);
// Whether any constraint is active (attribute values must then be kept).
bool idcActive(xmlSchemaValidCtxtPtr c);

}  // namespace ostrel::xsd
