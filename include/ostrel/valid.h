/** @file
 * DTD declaration tables (content models, element, attribute and notation
 * declarations, ID and reference tables) and DTD validation: the
 * validation context record and its callbacks.  Every check takes the
 * validation context (messages and the isValid flag) and returns 1 when
 * valid, 0 when not, unless noted.  Declarations are owned by their DTD. */
#ifndef OSTREL_VALID_H
#define OSTREL_VALID_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/list.h>

OSTREL_BEGIN_DECLS

/** printf-style receivers of validity errors and warnings; the first
 * argument is the context's callbackData. @{ */
typedef void (*xmlValidityErrorFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
typedef void (*xmlValidityWarningFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
/** @} */

/** Bit of xmlValidCtxt.flags: the one-time DTD checks have run. */
#define XML_VCTXT_DTD_DONE 1     /* one-time DTD checks have run */
/** Bit of xmlValidCtxt.flags: embedded in the parser context at callbackData. */
#define XML_VCTXT_PARSER_OWNED 2 /* embedded in the parser context at callbackData */

/** One open element of push validation. */
struct _xmlValidState {
    xmlElementPtr element; /**< its declaration, NULL when undeclared */
    xmlNodePtr node; /**< the element node */
    xmlRegExecCtxtPtr exec; /**< content-model run for element content */
};

/** The validation context, allocated alone (xmlNewValidCtxt) or embedded in
 * a parser context.  Callers set callbackData and the two callbacks. */
struct _xmlValidCtxt {
    void *callbackData; /**< first argument of the callbacks */
    xmlValidityErrorFunc errorCallback; /**< receives validity errors, or NULL */
    xmlValidityWarningFunc warningCallback; /**< receives warnings, or NULL */

    xmlNodePtr nodeTop; /**< the current node */
    int nodeDepth; /**< nodes on the stack */
    int nodeCapacity; /**< allocated node slots */
    xmlNodePtr *nodeStack; /**< nodes being validated */

    unsigned int flags; /**< XML_VCTXT_* bits */
    xmlDocPtr document; /**< the document being validated */
    int isValid; /**< cleared by every validity error */

    xmlValidState *elementState; /**< top of the push-validation stack */
    int stateDepth; /**< entries on the state stack */
    int stateCapacity; /**< allocated state slots */
    xmlValidState *stateStack; /**< open elements of push validation */

    xmlAutomataPtr automaton; /**< automaton being built for a content model */
    xmlAutomataStatePtr buildState; /**< its current state */
};

/* --- content models ------------------------------------------------------ */

/** Kind of a content-model node. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_CONTENT_PCDATA = 1, /**< \#PCDATA */
    XML_CONTENT_ELEMENT = 2, /**< an element name */
    XML_CONTENT_SEQUENCE = 3, /**< a , b */
    XML_CONTENT_CHOICE = 4     /**< a | b */
} xmlElementContentType;

/** Occurrence suffix of a content-model node. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_OCCURS_ONCE = 1, /**< no suffix */
    XML_OCCURS_OPTIONAL = 2, /**< ? */
    XML_OCCURS_ZERO_OR_MORE = 3, /**< * */
    XML_OCCURS_ONE_OR_MORE = 4    /**< + */
} xmlElementContentOccur;

/** One node of a content model.  A group of more than two items is a
 * right-leaning chain of nodes of the group's type: each holds one item
 * in first and the rest of the chain in second; only the head carries
 * the group's occurrence. */
struct _xmlElementContent {
    xmlElementContentType type; /**< kind of node */
    xmlElementContentOccur occurrence; /**< occurrence suffix */
    const xmlChar *name; /**< local name of an ELEMENT node */
    struct _xmlElementContent *first; /**< first item of a group */
    struct _xmlElementContent *second; /**< rest of a group */
    struct _xmlElementContent *parent; /**< NULL at the root (see xmlAddElementDecl) */
    const xmlChar *prefix; /**< prefix of an ELEMENT node's name, or NULL */
};

/* --- declarations --------------------------------------------------------- */

/** Content type of an element declaration. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_DECL_UNDEFINED = 0, /**< placeholder made by an attribute declaration */
    XML_DECL_EMPTY = 1, /**< EMPTY */
    XML_DECL_ANY = 2, /**< ANY */
    XML_DECL_MIXED = 3, /**< mixed content */
    XML_DECL_CHILDREN = 4 /**< element content */
} xmlElementTypeVal;

/** Declared type of an attribute. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_ATYPE_CDATA = 1, /**< CDATA */
    XML_ATYPE_ID = 2, /**< ID */
    XML_ATYPE_IDREF = 3, /**< IDREF */
    XML_ATYPE_IDREFS = 4, /**< IDREFS */
    XML_ATYPE_ENTITY = 5, /**< ENTITY */
    XML_ATYPE_ENTITIES = 6, /**< ENTITIES */
    XML_ATYPE_NMTOKEN = 7, /**< NMTOKEN */
    XML_ATYPE_NMTOKENS = 8, /**< NMTOKENS */
    XML_ATYPE_ENUMERATION = 9, /**< an enumeration */
    XML_ATYPE_NOTATION = 10 /**< NOTATION */
} xmlAttributeType;

/** Default kind of an attribute declaration. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_ADEF_NONE = 1, /**< a plain default value */
    XML_ADEF_REQUIRED = 2, /**< \#REQUIRED */
    XML_ADEF_IMPLIED = 3, /**< \#IMPLIED */
    XML_ADEF_FIXED = 4      /**< \#FIXED */
} xmlAttributeDefault;

/** Allowed values of an enumerated or NOTATION attribute. */
struct _xmlEnumeration {
    struct _xmlEnumeration *next; /**< next value */
    const xmlChar *name; /**< the value */
};

/** An element declaration (node type XML_ELEMENT_DECL, a child of its
 * DTD).  Its name and prefix are always owned copies. */
struct _xmlElement {
    void *userData; /**< free for applications */
    xmlElementType type; /**< XML_ELEMENT_DECL */
    const xmlChar *name; /**< local name */
    struct _xmlNode *children; /**< NULL */
    struct _xmlNode *last; /**< NULL */
    struct _xmlDtd *parent; /**< the DTD */
    struct _xmlNode *next; /**< next sibling in the DTD */
    struct _xmlNode *prev; /**< previous sibling in the DTD */
    struct _xmlDoc *doc; /**< the document */

    xmlElementTypeVal contentType; /**< the content type */
    xmlElementContentPtr content; /**< NULL for EMPTY, ANY and undefined */
    struct _xmlAttribute *attributes; /**< linked through nextInElement */
    const xmlChar *prefix; /**< prefix of the name, or NULL */
    xmlRegexpPtr contentAutomaton; /**< compiled on demand by validation */
};

/** An attribute declaration (node type XML_ATTRIBUTE_DECL, a child of its
 * DTD).  Strings are interned in the document's dictionary when it has
 * one. */
struct _xmlAttribute {
    void *userData; /**< free for applications */
    xmlElementType type; /**< XML_ATTRIBUTE_DECL */
    const xmlChar *name; /**< local name */
    struct _xmlNode *children; /**< NULL */
    struct _xmlNode *last; /**< NULL */
    struct _xmlDtd *parent; /**< the DTD */
    struct _xmlNode *next; /**< next sibling in the DTD */
    struct _xmlNode *prev; /**< previous sibling in the DTD */
    struct _xmlDoc *doc; /**< the document */

    struct _xmlAttribute *nextInElement; /**< next declaration of the same element */
    xmlAttributeType attributeType; /**< declared type */
    xmlAttributeDefault defaultKind; /**< default kind */
    const xmlChar *defaultValue; /**< default value, or NULL */
    xmlEnumerationPtr enumeration; /**< owned */
    const xmlChar *prefix; /**< prefix of the name, or NULL */
    const xmlChar *elementName; /**< as written, possibly a QName */
};

/** A notation declaration; at least one identifier is set. */
struct _xmlNotation {
    const xmlChar *name; /**< notation name */
    const xmlChar *publicId; /**< public identifier, or NULL */
    const xmlChar *systemId; /**< system identifier, or NULL */
};

/** A registered ID.  In streaming mode (the text reader) attribute is NULL
 * and attributeName holds the attribute's name. */
struct _xmlID {
    const xmlChar *value; /**< the ID value */
    xmlAttrPtr attribute; /**< the attribute, NULL in streaming mode */
    const xmlChar *attributeName; /**< the attribute's name in streaming mode */
    int line; /**< line of the attribute */
    xmlDocPtr document; /**< the document */
};

/** A registered ID reference; the reference table maps each value to an
 * xmlList of these. */
struct _xmlRef {
    const xmlChar *value; /**< the referenced value */
    xmlAttrPtr attribute; /**< the attribute, NULL in streaming mode */
    const xmlChar *attributeName; /**< the attribute's name in streaming mode */
    int line; /**< line of the attribute */
};

/** Element declarations, keyed by (local name, prefix). */
typedef xmlHashTable xmlElementTable;
/** Pointer to an element table. */
typedef xmlElementTable *xmlElementTablePtr;
/** Attribute declarations, keyed by (name, prefix, element name). */
typedef xmlHashTable xmlAttributeTable;
/** Pointer to an attribute table. */
typedef xmlAttributeTable *xmlAttributeTablePtr;
/** Notation declarations, keyed by name. */
typedef xmlHashTable xmlNotationTable;
/** Pointer to a notation table. */
typedef xmlNotationTable *xmlNotationTablePtr;
/** Registered IDs, keyed by value. */
typedef xmlHashTable xmlIDTable;
/** Pointer to an ID table. */
typedef xmlIDTable *xmlIDTablePtr;
/** Registered references: value to an xmlList of xmlRef. */
typedef xmlHashTable xmlRefTable;
/** Pointer to a reference table. */
typedef xmlRefTable *xmlRefTablePtr;

/* --- functions ------------------------------------------------------------ */

/** A new content-model node.  Names are interned in doc's dictionary when
 * it has one; a "prefix:local" name is stored split.  The forms without a
 * document use none.  The caller frees it with xmlFreeDocElementContent;
 * NULL on failure. @{ */
OSTREL_PUBFUN xmlElementContentPtr xmlNewDocElementContent(xmlDocPtr doc, const xmlChar *name,
                                                       xmlElementContentType type);
OSTREL_PUBFUN xmlElementContentPtr xmlNewElementContent(const xmlChar *name,
                                                    xmlElementContentType type);
/** @} */
/** A deep copy (for doc); NULL on failure at the top. @{ */
OSTREL_PUBFUN xmlElementContentPtr xmlCopyDocElementContent(xmlDocPtr doc, xmlElementContentPtr content);
OSTREL_PUBFUN xmlElementContentPtr xmlCopyElementContent(xmlElementContentPtr content);
/** @} */
/** Frees the subtree at content, iteratively; content's parent is left
 * alone. @{ */
OSTREL_PUBFUN void xmlFreeDocElementContent(xmlDocPtr doc, xmlElementContentPtr content);
OSTREL_PUBFUN void xmlFreeElementContent(xmlElementContentPtr content);
/** @} */
/** Appends the textual form of content to the zero-terminated buf of
 * total capacity size, truncating with " ..."; englob wraps it in
 * parentheses. */
OSTREL_PUBFUN void xmlSnprintfElementContent(char *buf, int size, xmlElementContentPtr content,
                                         int englob);
/** Kept for compatibility; does nothing. */
OSTREL_PUBFUN void xmlSprintfElementContent(char *buf, xmlElementContentPtr content, int englob);

/** Declares an element in dtd (content is copied unless ctxt belongs to a
 * parser); the declaration, owned by the DTD, or NULL on failure or a
 * redefinition in the same subset.  The validation context
 * (may be NULL) receives the messages and has isValid cleared by validity
 * errors. */
OSTREL_PUBFUN xmlElementPtr xmlAddElementDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd,
                                          const xmlChar *name, xmlElementTypeVal type,
                                          xmlElementContentPtr content);
/** Declares an attribute in dtd; the declaration, owned by the DTD, or NULL
 * (also for an attribute already declared).  Takes ownership of tree
 * (freed on every failure). */
OSTREL_PUBFUN xmlAttributePtr xmlAddAttributeDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd,
                                              const xmlChar *elem, const xmlChar *name,
                                              const xmlChar *ns, xmlAttributeType type,
                                              xmlAttributeDefault def,
                                              const xmlChar *defaultValue,
                                              xmlEnumerationPtr tree);
/** Declares a notation in dtd; the declaration, owned by the DTD, or NULL. */
OSTREL_PUBFUN xmlNotationPtr xmlAddNotationDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd,
                                            const xmlChar *name, const xmlChar *publicId,
                                            const xmlChar *systemId);

/** A new enumeration value, or a copy of a list; the caller frees it with
 * xmlFreeEnumeration; NULL on failure. @{ */
OSTREL_PUBFUN xmlEnumerationPtr xmlCreateEnumeration(const xmlChar *name);
OSTREL_PUBFUN xmlEnumerationPtr xmlCopyEnumeration(xmlEnumerationPtr cur);
/** @} */
/** Frees an enumeration list. */
OSTREL_PUBFUN void xmlFreeEnumeration(xmlEnumerationPtr cur);

/** Freeing tables with every entry; copying DTD tables (unlinked records
 * with owned strings; NULL on failure). @{ */
OSTREL_PUBFUN void xmlFreeElementTable(xmlElementTablePtr table);
OSTREL_PUBFUN void xmlFreeAttributeTable(xmlAttributeTablePtr table);
OSTREL_PUBFUN void xmlFreeNotationTable(xmlNotationTablePtr table);
OSTREL_PUBFUN void xmlFreeIDTable(xmlIDTablePtr table);
OSTREL_PUBFUN void xmlFreeRefTable(xmlRefTablePtr table);
OSTREL_PUBFUN xmlElementTablePtr xmlCopyElementTable(xmlElementTablePtr table);
OSTREL_PUBFUN xmlAttributeTablePtr xmlCopyAttributeTable(xmlAttributeTablePtr table);
OSTREL_PUBFUN xmlNotationTablePtr xmlCopyNotationTable(xmlNotationTablePtr table);
/** @} */

/** Declaration text appended to buf; the table forms in scan order. @{ */
OSTREL_PUBFUN void xmlDumpElementDecl(xmlBufferPtr buf, xmlElementPtr elem);
OSTREL_PUBFUN void xmlDumpAttributeDecl(xmlBufferPtr buf, xmlAttributePtr attr);
OSTREL_PUBFUN void xmlDumpNotationDecl(xmlBufferPtr buf, xmlNotationPtr nota);
OSTREL_PUBFUN void xmlDumpElementTable(xmlBufferPtr buf, xmlElementTablePtr table);
OSTREL_PUBFUN void xmlDumpAttributeTable(xmlBufferPtr buf, xmlAttributeTablePtr table);
OSTREL_PUBFUN void xmlDumpNotationTable(xmlBufferPtr buf, xmlNotationTablePtr table);
/** @} */

/** IDs: registering (the entry, owned by the document's ID table, or NULL
 * on failure or duplicate), removing the entry of this very attribute (0,
 * or -1), finding the attribute of an ID (the document itself when it was
 * registered in streaming mode; NULL when unknown), and deciding whether
 * an attribute is an ID (1 or 0). @{ */
OSTREL_PUBFUN xmlIDPtr xmlAddID(xmlValidCtxtPtr ctxt, xmlDocPtr doc, const xmlChar *value,
                            xmlAttrPtr attr);
OSTREL_PUBFUN int xmlRemoveID(xmlDocPtr doc, xmlAttrPtr attr);
OSTREL_PUBFUN xmlAttrPtr xmlGetID(xmlDocPtr doc, const xmlChar *ID);
OSTREL_PUBFUN int xmlIsID(xmlDocPtr doc, xmlNodePtr elem, xmlAttrPtr attr);
/** @} */

/** References, likewise; xmlGetRefs gives the list of xmlRef of a value,
 * owned by the reference table. @{ */
OSTREL_PUBFUN xmlRefPtr xmlAddRef(xmlValidCtxtPtr ctxt, xmlDocPtr doc, const xmlChar *value,
                              xmlAttrPtr attr);
OSTREL_PUBFUN int xmlRemoveRef(xmlDocPtr doc, xmlAttrPtr attr);
OSTREL_PUBFUN xmlListPtr xmlGetRefs(xmlDocPtr doc, const xmlChar *ID);
OSTREL_PUBFUN int xmlIsRef(xmlDocPtr doc, xmlNodePtr elem, xmlAttrPtr attr);
/** @} */

/** Lookups, returning declarations owned by the DTD; NULL when the DTD or
 * its table is missing or nothing matches.  Names without a prefix
 * argument may be QNames. @{ */
OSTREL_PUBFUN xmlElementPtr xmlGetDtdElementDesc(xmlDtdPtr dtd, const xmlChar *name);
OSTREL_PUBFUN xmlElementPtr xmlGetDtdQElementDesc(xmlDtdPtr dtd, const xmlChar *name,
                                              const xmlChar *prefix);
OSTREL_PUBFUN xmlAttributePtr xmlGetDtdAttrDesc(xmlDtdPtr dtd, const xmlChar *elem,
                                            const xmlChar *name);
OSTREL_PUBFUN xmlAttributePtr xmlGetDtdQAttrDesc(xmlDtdPtr dtd, const xmlChar *elem,
                                             const xmlChar *name, const xmlChar *prefix);
OSTREL_PUBFUN xmlNotationPtr xmlGetDtdNotationDesc(xmlDtdPtr dtd, const xmlChar *name);
/** @} */
/** 1 when text may appear in the element (EMPTY, ANY, MIXED), 0 for
 * element content, -1 when unknown. */
OSTREL_PUBFUN int xmlIsMixedElement(xmlDocPtr doc, const xmlChar *name);

/** Lexical checks of a Name, Names, Nmtoken, Nmtokens or a value of a
 * declared type: 1 when valid, 0 otherwise (NULL is invalid). @{ */
OSTREL_PUBFUN int xmlValidateNameValue(const xmlChar *value);
OSTREL_PUBFUN int xmlValidateNamesValue(const xmlChar *value);
OSTREL_PUBFUN int xmlValidateNmtokenValue(const xmlChar *value);
OSTREL_PUBFUN int xmlValidateNmtokensValue(const xmlChar *value);
OSTREL_PUBFUN int xmlValidateAttributeValue(xmlAttributeType type, const xmlChar *value);
/** @} */

/** A zeroed validation context; the caller frees it with xmlFreeValidCtxt;
 * NULL on failure. */
OSTREL_PUBFUN xmlValidCtxtPtr xmlNewValidCtxt(void);
/** Frees a validation context with its stacks. */
OSTREL_PUBFUN void xmlFreeValidCtxt(xmlValidCtxtPtr ctxt);

/* --- validation ------------------------------------------------------------ */

/* Every check takes the validation context (messages and the isValid
 * flag) and returns 1 when valid, 0 when not, unless noted. */

/** Whole documents: the external subset is loaded when the internal one
 * names it; the ID and reference tables are rebuilt from the tree. */
OSTREL_PUBFUN int xmlValidateDocument(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
/** doc against dtd alone, as if it were its only (external) subset. */
OSTREL_PUBFUN int xmlValidateDtd(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlDtdPtr dtd);
/** The checks that need the whole DTD (ENTITY, ENTITIES and NOTATION
 * defaults, NOTATION attributes of EMPTY elements, notations of unparsed
 * entities); sets isValid to 1 first. */
OSTREL_PUBFUN int xmlValidateDtdFinal(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
/** Every IDREF and IDREFS value recorded must name an ID. */
OSTREL_PUBFUN int xmlValidateDocumentFinal(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
/** The root element's name against the DTD's name. */
OSTREL_PUBFUN int xmlValidateRoot(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
/** The subtree at elem: each node, attribute and namespace declaration. */
OSTREL_PUBFUN int xmlValidateElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem);

/** Single declarations.  xmlValidateNotationDecl always succeeds;
 * xmlValidateNotationUse gives -1 on missing arguments. @{ */
OSTREL_PUBFUN int xmlValidateElementDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlElementPtr elem);
OSTREL_PUBFUN int xmlValidateAttributeDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlAttributePtr attr);
OSTREL_PUBFUN int xmlValidateNotationDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNotationPtr nota);
OSTREL_PUBFUN int xmlValidateNotationUse(xmlValidCtxtPtr ctxt, xmlDocPtr doc,
                                     const xmlChar *notationName);
/** @} */

/** One element's content and required attributes (content is left to push
 * validation while it runs). */
OSTREL_PUBFUN int xmlValidateOneElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem);
/** One attribute value, also registering IDs and references. */
OSTREL_PUBFUN int xmlValidateOneAttribute(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                      xmlAttrPtr attr, const xmlChar *value);
/** One namespace declaration, looked up with the element's prefix. */
OSTREL_PUBFUN int xmlValidateOneNamespace(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                      const xmlChar *prefix, xmlNsPtr ns, const xmlChar *value);

/** Compiles elem's content model into its contentAutomaton: 1 when it is
 * (or now is) deterministic, 0 otherwise. */
OSTREL_PUBFUN int xmlValidBuildContentModel(xmlValidCtxtPtr ctxt, xmlElementPtr elem);

/** A new copy of value with spaces collapsed and trimmed when the declared
 * type is not CDATA, which the caller frees with xmlFree; NULL when no
 * normalization applies. @{ */
OSTREL_PUBFUN xmlChar *xmlValidCtxtNormalizeAttributeValue(xmlValidCtxtPtr ctxt, xmlDocPtr doc,
                                                       xmlNodePtr elem, const xmlChar *name,
                                                       const xmlChar *value);
OSTREL_PUBFUN xmlChar *xmlValidNormalizeAttributeValue(xmlDocPtr doc, xmlNodePtr elem,
                                                   const xmlChar *name, const xmlChar *value);
/** @} */

/** Push validation: start tags, character data and end tags reported as
 * they come, checked against the open element on the state stack. @{ */
OSTREL_PUBFUN int xmlValidatePushElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                     const xmlChar *qname);
OSTREL_PUBFUN int xmlValidatePushCData(xmlValidCtxtPtr ctxt, const xmlChar *data, int len);
OSTREL_PUBFUN int xmlValidatePopElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                    const xmlChar *qname);
/** @} */

/** The names a content model mentions, appended to names (count in *len, at
 * most max; the strings are owned by the model): the new count, or -1. */
OSTREL_PUBFUN int xmlValidGetPotentialChildren(xmlElementContent *ctree, const xmlChar **names,
                                           int *len, int max);
/** The elements that may go between prev and next keeping their parent
 * valid: the count written to names (at most max; the strings are owned by
 * the DTD), or -1. */
OSTREL_PUBFUN int xmlValidGetValidElements(xmlNode *prev, xmlNode *next, const xmlChar **names,
                                       int max);

OSTREL_END_DECLS

#endif /* OSTREL_VALID_H */
