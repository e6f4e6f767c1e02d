// Internal interface between the DTD modules: declarations, parameter
// entities and the input stack, entity expansion and its accounting.
#pragma once

#include <ostrel/entities.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>

#include <cstdint>

#include "parser/parser_internal.hpp"

namespace ostrel {

// Prints through the generic error function when entity debugging is on.
template <typename... A>
inline void debugEntities(const char *fmt, A... args) {
    if (*__xmlParserDebugEntities()) (*__xmlGenericError())(*__xmlGenericErrorContext(), fmt, args...);
}

// Limits of entity handling, normal and with the huge option.
inline constexpr int kMaxEntityDepth = 40;
inline constexpr int kMaxHugeEntityDepth = 1024;
inline constexpr int kMaxModelDepth = 128;
inline constexpr int kMaxHugeModelDepth = 2048;
inline constexpr int kMaxEntityValue = 10000000;
inline constexpr int kMaxHugeEntityValue = 1000000000;
inline int maxEntityDepth(const xmlParserCtxt *c) {
    return isHuge(c) ? kMaxHugeEntityDepth : kMaxEntityDepth;
}
inline int maxEntityValue(const xmlParserCtxt *c) {
    return isHuge(c) ? kMaxHugeEntityValue : kMaxEntityValue;
}

// Option bits that make the parser read external parameter entities.
inline constexpr int kLoadsExternal = XML_PARSE_SUBST_ENTITIES | XML_PARSE_LOAD_DTD | XML_PARSE_DEFAULT_ATTRS |
                                      XML_PARSE_VALIDATE;

// The default-attribute record of one element: count, capacity, then per
// attribute local name, prefix, value start, value end and the external
// flag.
struct DefaultAttrs {
    int count;
    int capacity;
    const xmlChar *values[1];
};

// Skips blanks in the DTD: expands parameter-entity references outside
// the main document's internal subset and pops finished entity inputs.
int skipBlanksDtd(xmlParserCtxtPtr ctxt);

// A conditional section, the cursor on "<![".
void parseConditionalSections(xmlParserCtxtPtr ctxt);

// The accounting check: 1 when the document must be rejected (fatal 89
// raised).  size is a length that grew, replacement a size of copied
// text; either may be 0.
int entityCheck(xmlParserCtxtPtr ctxt, size_t size, xmlEntityPtr ent, size_t replacement);

// Counts n bytes of an attribute default copied into a start tag with the
// substituted text: a long default over many short tags amplifies like an
// entity.  True when the document is rejected (reported, parser halted).
bool countDefaultedBytes(xmlParserCtxtPtr ctxt, size_t n);

// Whether a system identifier just read must not be declared: it would be
// fetched over the network and the declaration comes from a parameter
// entity whose text was read from another resource (a file's content
// built into a URL).  Raises the loader's network error when it refuses.
bool refuseForeignNetworkId(xmlParserCtxtPtr ctxt, const xmlChar *systemId);

// Looks up a general entity the way references do (getEntity, the
// predefined entities with the old SAX option, then the builder's
// lookup when the user data is the context).
xmlEntityPtr lookupEntity(xmlParserCtxtPtr ctxt, const xmlChar *name);

// The rules for a found or missing general entity shared by references in
// the input and in strings; ent may be NULL.
void checkEntityRef(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlEntityPtr ent, bool inDtd);

// The rules for a missing or wrong parameter entity shared by references
// in the input and in strings; returns ent when usable.
xmlEntityPtr checkPERef(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlEntityPtr ent);

// Reads the content of an external parameter entity into it; -1 on error.
int loadEntityContent(xmlParserCtxtPtr ctxt, xmlEntityPtr ent);

// Whether the parser reads external parameter entities.
inline bool readsExternalPE(const xmlParserCtxt *c) {
    return (c->options & kLoadsExternal) || c->substituteEntities || c->validate;
}

// Parses a text declaration when "<?xml" and a blank start the input.
void maybeTextDecl(xmlParserCtxtPtr ctxt);

// Records a default attribute and an attribute type of an ATTLIST.
void addDefaultAttr(xmlParserCtxtPtr ctxt, const xmlChar *elem, const xmlChar *name,
                    const xmlChar *value);
void addAttrType(xmlParserCtxtPtr ctxt, const xmlChar *elem, const xmlChar *name, int type);

// The attribute-type table holds the declared type, with kAttrTypeExternal
// set when the declaration is external markup (the external subset or a
// parameter entity), which the standalone checks need.
constexpr intptr_t kAttrTypeMask = 0xff;
constexpr intptr_t kAttrTypeExternal = 0x100;

// Whether a declaration being parsed now is external markup.
inline bool declaredExternally(const xmlParserCtxt *ctxt) {
    return ctxt->inSubset == 2 || ctxt->parsingExternal || ctxt->inputCount > 1;
}

// The binding of the prefix xml to its own namespace is no namespace
// declaration to the tree, but validation sees it as the attribute
// xmlns:xml, which must be declared for the element.
void checkXmlBindingDeclared(xmlParserCtxtPtr ctxt, const xmlChar *prefix,
                             const xmlChar *localname);

// Trims and collapses the spaces of a non-CDATA value in place.
void normalizeSpaces(xmlChar *s);

// For a standalone document: a value (len bytes, *alloc when owned) whose
// non-CDATA normalization comes from an external declaration must not need
// it; when it does, raises validity error 530 and returns the normalized
// value (owned, *alloc and *len updated).  NULL on allocation failure.
xmlChar *normalizeExternalValue(xmlParserCtxtPtr ctxt, xmlChar *value, int *len, int *alloc,
                                const xmlChar *attname, const xmlChar *elemname);

// The same-entity check of a declaration's end.
inline bool sameEntity(xmlParserCtxtPtr ctxt, int startId, const char *msg) {
    if (ctxt->input->id != startId) {
        xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY, msg);
        return false;
    }
    return true;
}

// Parses an entity's replacement text as content under the current node
// (internal entities) or loads and parses an external parsed entity; the
// nodes built come back in *list when list is not NULL.  Returns 0 or an
// error code.
int parseEntityContent(xmlParserCtxtPtr ctxt, xmlEntityPtr ent, xmlNodePtr *list);

}  // namespace ostrel
