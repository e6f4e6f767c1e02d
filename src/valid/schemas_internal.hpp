// Internal interface of the XML Schema compiler: the construction state
// shared by the document parser (schemas_parse.cpp), the construction
// steps (schemas_fixup.cpp), the content-model builder (schemas_model.cpp)
// and the dump (schemas_dump.cpp).
#pragma once

#include "valid/schemas_types.hpp"

#include "core/util.hpp"

#include <ostrel/schemas.h>

#include <cstdarg>

// A QName reference waiting for resolution (kind 2000): the term of a
// particle (element or group reference) or an entry of an attribute use
// list (attribute group reference).
typedef struct _xmlSchemaQNameRef xmlSchemaQNameRef;
typedef xmlSchemaQNameRef *xmlSchemaQNameRefPtr;
struct _xmlSchemaQNameRef {
    xmlSchemaTypeType type;  // XML_XSD_KIND_QNAME_REF
    xmlSchemaTypeType itemType;  // kind of the component referred to
    const xmlChar *name;
    const xmlChar *targetNamespace;
    void *item;              // the resolved component
    xmlNodePtr node;
};

// An attribute use prohibition (kind 2001).
typedef struct _xmlSchemaAttributeUseProhib xmlSchemaAttributeUseProhib;
typedef xmlSchemaAttributeUseProhib *xmlSchemaAttributeUseProhibPtr;
struct _xmlSchemaAttributeUseProhib {
    xmlSchemaTypeType type;  // XML_XSD_KIND_ATTRIBUTE_USE_PROHIB
    xmlNodePtr node;
    const xmlChar *name;
    const xmlChar *targetNamespace;
    int isRef;
};

// One schema document.
struct _xmlSchemaBucket {
    int type;  // 0 main, 1 import, 2 include, 3 redefine
    const xmlChar *schemaLocation;
    const xmlChar *origTargetNamespace;  // as the document says
    const xmlChar *targetNamespace;      // as its components get it (chameleons take the includer's)
    xmlDocPtr doc;
    int preserveDoc;  // the caller's document
    int parsed;
    int imported;     // reached through an import
    int included;     // reached through an include or redefine
    xmlSchemaItemListPtr globals;   // global components it defines
    xmlSchemaItemListPtr imports;   // namespace names it imports (dictionary strings, NULL for none)
    xmlSchemaItemListPtr redefines; // buckets it redefines
    xmlSchemaPtr schema;            // for imports: the schema record of that namespace
    // Document settings.
    int flags;  // XML_XSD_QUALIF_*, finalDefault and blockDefault bits
    int chameleon;
};

namespace ostrel::xsd {

// Tags of the blocks a schema owns (beyond component kinds).
enum BlockTag : int {
    kTagPlain = -1,    // freed with xmlFree
    kTagList = -2,     // xmlSchemaItemList: items array and record
    kTagSelect = -3,   // identity constraint selector or field
    kTagBucket = -4,   // xmlSchemaBucket (its document may be owned)
};

struct OwnedBlock {
    void *p;
    int tag;
};

// A pending redefinition: the redefining component and the bucket it
// redefines.
struct Redef {
    void *item;
    xmlSchemaBucketPtr target;
    const xmlChar *name;
    int kind;
    void *original;  // found in step 1
    int selfRefs;    // references to the original from the redefining group
};

// What the construction steps walk: every owned block, the documents, and
// the components, references and particles made while parsing.
struct Construction {
    Vec<OwnedBlock> owned;        // every block the schema owns
    Vec<xmlSchemaBucketPtr> buckets;
    Vec<void *> locals;      // every component made (global and local), in order
    Vec<Redef> redefs;
    Vec<xmlSchemaParticlePtr> particles;
    Vec<xmlSchemaQNameRefPtr> refs;
    Vec<void *> idcs;
};

// The library's construction data hanging off xmlSchema.internals.
struct SchemaData {
    Construction c;
};

inline SchemaData *dataOf(xmlSchemaPtr s) { return static_cast<SchemaData *>(s->internals); }

}  // namespace ostrel::xsd

struct _xmlSchemaParserCtxt {
    const xmlChar *URL;
    const char *buffer;
    int size;
    xmlDocPtr doc;
    int preserve;  // doc stays the caller's
    xmlDictPtr dict;
    xmlSchemaValidityErrorFunc error;
    xmlSchemaValidityWarningFunc warning;
    xmlStructuredErrorFunc serror;
    void *errCtxt;
    int nberrors;
    int err;
    int internalError;
    xmlSchemaPtr schema;  // being built
    xmlSchemaBucketPtr mainBucket;
    int depth;            // nesting of documents being parsed
    int counter;          // names of anonymous components
};

namespace ostrel::xsd {

// ---- reporting (schemas_parse.cpp)
void schemaError(xmlSchemaParserCtxtPtr ctxt, int code, xmlNodePtr node, const char *fmt, ...)
    OSTREL_ATTR_FORMAT(4, 5);
void schemaWarning(xmlSchemaParserCtxtPtr ctxt, int code, xmlNodePtr node, const char *fmt, ...)
    OSTREL_ATTR_FORMAT(4, 5);
void schemaMemory(xmlSchemaParserCtxtPtr ctxt, const char *what);
void schemaInternal(xmlSchemaParserCtxtPtr ctxt, const char *where, const char *what);

// ---- ownership
// Allocates a zeroed block the schema owns; reports and returns NULL on
// failure.
void *ownBlock(xmlSchemaParserCtxtPtr ctxt, size_t size, int tag, const char *what);
template <typename T>
T *own(xmlSchemaParserCtxtPtr ctxt, int tag, const char *what) {
    return static_cast<T *>(ownBlock(ctxt, sizeof(T), tag, what));
}
xmlSchemaItemListPtr newList(xmlSchemaParserCtxtPtr ctxt);
bool listAdd(xmlSchemaParserCtxtPtr ctxt, xmlSchemaItemListPtr list, void *item);
void freeSchemaData(xmlSchemaPtr schema);

// ---- names
const xmlChar *intern(xmlSchemaParserCtxtPtr ctxt, const xmlChar *s);
// "{ns}local" or "local", for messages (into a caller buffer).
const char *qnameText(char *buf, size_t n, const xmlChar *ns, const xmlChar *local);
// A component's description for messages.
const char *describe(char *buf, size_t n, const void *item);

// ---- construction steps (schemas_fixup.cpp)
bool construct(xmlSchemaParserCtxtPtr ctxt);
int facetCheck(xmlSchemaFacetPtr facet, xmlSchemaTypePtr type, xmlSchemaParserCtxtPtr ctxt, bool report);

// ---- type helpers (schemas_fixup.cpp)
bool isAnyType(const xmlSchemaType *t);
bool isAnySimpleType(const xmlSchemaType *t);
bool isSimpleType(const xmlSchemaType *t);
bool isComplexType(const xmlSchemaType *t);
// The built-in primitive (or anySimpleType) an atomic type derives from.
xmlSchemaTypePtr primitiveOf(xmlSchemaTypePtr t);
// The nearest built-in ancestor.
xmlSchemaTypePtr builtinAncestor(xmlSchemaTypePtr t);
// Resolves a QName prefix (NULL for the default namespace) for values
// checked without a tree node: *found tells whether it is bound; the result
// is the namespace name (NULL for none).
struct NsResolver {
    const xmlChar *(*lookup)(void *data, const xmlChar *prefix, bool *found);
    void *data;
};
// Validates a text against a simple type (facets, list, union).  0 valid.
// With a resolver, QName and NOTATION prefixes are resolved through it
// instead of nsNode; failed, when given, receives the facet that refused
// the value (NULL when the lexical check failed).
int validateSimpleValue(xmlSchemaParserCtxtPtr ctxt, xmlSchemaTypePtr type, const xmlChar *text,
                        xmlNodePtr nsNode, xmlSchemaValPtr *val, const NsResolver *ns = nullptr,
                        xmlSchemaFacetPtr *failed = nullptr);

// Whether t is base or derives from it (cos-st-derived-ok for simple
// types, union members included); derivedFrom follows base types only.
bool derivedFrom(xmlSchemaTypePtr t, xmlSchemaTypePtr base);

// Whether a pattern facet keeps to XML Schema's regular-expression grammar
// (narrower than what xmlRegexpCompile reads).
bool patternSyntaxOk(const xmlChar *pattern);
bool simpleDerivedOk(xmlSchemaTypePtr t, xmlSchemaTypePtr base, int depth = 0);
bool sameValueConstraint(xmlSchemaParserCtxtPtr ctxt, xmlSchemaTypePtr type, const xmlChar *a, const xmlChar *b,
                         xmlNodePtr nsNode);

// ---- content models (schemas_model.cpp)
bool buildContentModel(xmlSchemaParserCtxtPtr ctxt, xmlSchemaTypePtr type);
bool particleEmptiable(const xmlSchemaParticle *p);

// ---- particle restriction (schemas_restrict.cpp)
// 1 when r is a valid restriction of b, 0 when not (*why says why), -1 on
// memory failure.
int particleRestrictionOk(xmlSchemaParserCtxtPtr ctxt, const xmlSchemaParticle *r, const xmlSchemaParticle *b,
                          const char **why);

}  // namespace ostrel::xsd
