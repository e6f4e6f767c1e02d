/* ostrel: DTD declaration tables (content models, element, attribute and
 * notation declarations, ID and reference tables) and DTD validation:
 * the validation context record and its callbacks. */
#ifndef OSTREL_VALID_H
#define OSTREL_VALID_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/list.h>

OSTREL_BEGIN_DECLS

/* printf-style receivers of validity errors and warnings; the first
 * argument is the context's callbackData. */
typedef void (*xmlValidityErrorFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
typedef void (*xmlValidityWarningFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);

/* Bits of xmlValidCtxt.flags. */
#define XML_VCTXT_DTD_DONE 1     /* one-time DTD checks have run */
#define XML_VCTXT_PARSER_OWNED 2 /* embedded in the parser context at callbackData */

/* One open element of push validation. */
struct _xmlValidState {
    xmlElementPtr element;  /* its declaration, NULL when undeclared */
    xmlNodePtr node;        /* the element node */
    xmlRegExecCtxtPtr exec; /* content-model run for element content */
};

/* The validation context, allocated alone or embedded in a parser
 * context. */
struct _xmlValidCtxt {
    void *callbackData;
    xmlValidityErrorFunc errorCallback;
    xmlValidityWarningFunc warningCallback;

    xmlNodePtr nodeTop;
    int nodeDepth;
    int nodeCapacity;
    xmlNodePtr *nodeStack;

    unsigned int flags;
    xmlDocPtr document;
    int isValid;

    xmlValidState *elementState;
    int stateDepth;
    int stateCapacity;
    xmlValidState *stateStack;

    xmlAutomataPtr automaton;
    xmlAutomataStatePtr buildState;
};

/* --- content models ------------------------------------------------------ */

/* Kind of a content-model node. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_CONTENT_PCDATA = 1,   /* #PCDATA */
    XML_CONTENT_ELEMENT = 2,  /* an element name */
    XML_CONTENT_SEQUENCE = 3, /* a , b */
    XML_CONTENT_CHOICE = 4    /* a | b */
} xmlElementContentType;

/* Occurrence suffix of a content-model node. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_OCCURS_ONCE = 1,         /* no suffix */
    XML_OCCURS_OPTIONAL = 2,     /* ? */
    XML_OCCURS_ZERO_OR_MORE = 3, /* * */
    XML_OCCURS_ONE_OR_MORE = 4   /* + */
} xmlElementContentOccur;

/* One node of a content model.  A group of more than two items is a
 * right-leaning chain of nodes of the group's type: each holds one item
 * in first and the rest of the chain in second; only the head carries
 * the group's occurrence. */
struct _xmlElementContent {
    xmlElementContentType type;
    xmlElementContentOccur occurrence;
    const xmlChar *name;                /* local name of an ELEMENT node */
    struct _xmlElementContent *first;
    struct _xmlElementContent *second;
    struct _xmlElementContent *parent;  /* NULL at the root (see xmlAddElementDecl) */
    const xmlChar *prefix;
};

/* --- declarations --------------------------------------------------------- */

/* Content type of an element declaration. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_DECL_UNDEFINED = 0, /* placeholder made by an attribute declaration */
    XML_DECL_EMPTY = 1,
    XML_DECL_ANY = 2,
    XML_DECL_MIXED = 3,
    XML_DECL_CHILDREN = 4
} xmlElementTypeVal;

/* Declared type of an attribute. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_ATYPE_CDATA = 1,
    XML_ATYPE_ID = 2,
    XML_ATYPE_IDREF = 3,
    XML_ATYPE_IDREFS = 4,
    XML_ATYPE_ENTITY = 5,
    XML_ATYPE_ENTITIES = 6,
    XML_ATYPE_NMTOKEN = 7,
    XML_ATYPE_NMTOKENS = 8,
    XML_ATYPE_ENUMERATION = 9,
    XML_ATYPE_NOTATION = 10
} xmlAttributeType;

/* Default kind of an attribute declaration. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_ADEF_NONE = 1,     /* a plain default value */
    XML_ADEF_REQUIRED = 2, /* #REQUIRED */
    XML_ADEF_IMPLIED = 3,  /* #IMPLIED */
    XML_ADEF_FIXED = 4     /* #FIXED */
} xmlAttributeDefault;

/* Allowed values of an enumerated or NOTATION attribute. */
struct _xmlEnumeration {
    struct _xmlEnumeration *next;
    const xmlChar *name;
};

/* An element declaration (node type XML_ELEMENT_DECL, a child of its
 * DTD).  Its name and prefix are always owned copies. */
struct _xmlElement {
    void *userData;
    xmlElementType type;       /* XML_ELEMENT_DECL */
    const xmlChar *name;       /* local name */
    struct _xmlNode *children; /* NULL */
    struct _xmlNode *last;     /* NULL */
    struct _xmlDtd *parent;
    struct _xmlNode *next;
    struct _xmlNode *prev;
    struct _xmlDoc *doc;

    xmlElementTypeVal contentType;
    xmlElementContentPtr content;      /* NULL for EMPTY, ANY and undefined */
    struct _xmlAttribute *attributes;  /* linked through nextInElement */
    const xmlChar *prefix;
    xmlRegexpPtr contentAutomaton;     /* compiled on demand by validation */
};

/* An attribute declaration (node type XML_ATTRIBUTE_DECL, a child of its
 * DTD).  Strings are interned in the document's dictionary when it has
 * one. */
struct _xmlAttribute {
    void *userData;
    xmlElementType type;       /* XML_ATTRIBUTE_DECL */
    const xmlChar *name;       /* local name */
    struct _xmlNode *children; /* NULL */
    struct _xmlNode *last;     /* NULL */
    struct _xmlDtd *parent;
    struct _xmlNode *next;
    struct _xmlNode *prev;
    struct _xmlDoc *doc;

    struct _xmlAttribute *nextInElement;
    xmlAttributeType attributeType;
    xmlAttributeDefault defaultKind;
    const xmlChar *defaultValue;
    xmlEnumerationPtr enumeration; /* owned */
    const xmlChar *prefix;
    const xmlChar *elementName;    /* as written, possibly a QName */
};

/* A notation declaration; at least one identifier is set. */
struct _xmlNotation {
    const xmlChar *name;
    const xmlChar *publicId;
    const xmlChar *systemId;
};

/* A registered ID.  In streaming mode (the text reader) attribute is NULL
 * and attributeName holds the attribute's name. */
struct _xmlID {
    const xmlChar *value;
    xmlAttrPtr attribute;
    const xmlChar *attributeName;
    int line;
    xmlDocPtr document;
};

/* A registered ID reference; the reference table maps each value to an
 * xmlList of these. */
struct _xmlRef {
    const xmlChar *value;
    xmlAttrPtr attribute;
    const xmlChar *attributeName;
    int line;
};

/* The tables: hash tables keyed as noted. */
typedef xmlHashTable xmlElementTable;     /* (local name, prefix) -> xmlElement */
typedef xmlElementTable *xmlElementTablePtr;
typedef xmlHashTable xmlAttributeTable;   /* (name, prefix, element name) -> xmlAttribute */
typedef xmlAttributeTable *xmlAttributeTablePtr;
typedef xmlHashTable xmlNotationTable;    /* name -> xmlNotation */
typedef xmlNotationTable *xmlNotationTablePtr;
typedef xmlHashTable xmlIDTable;          /* ID value -> xmlID */
typedef xmlIDTable *xmlIDTablePtr;
typedef xmlHashTable xmlRefTable;         /* value -> xmlList of xmlRef */
typedef xmlRefTable *xmlRefTablePtr;

/* --- functions ------------------------------------------------------------ */

/* Content-model nodes.  Names are interned in doc's dictionary when it has
 * one; a "prefix:local" name is stored split.  The forms without a
 * document use none. */
XMLPUBFUN xmlElementContentPtr xmlNewDocElementContent(xmlDocPtr doc, const xmlChar *name,
                                                       xmlElementContentType type);
XMLPUBFUN xmlElementContentPtr xmlNewElementContent(const xmlChar *name,
                                                    xmlElementContentType type);
/* A deep copy (for doc); NULL on failure at the top. */
XMLPUBFUN xmlElementContentPtr xmlCopyDocElementContent(xmlDocPtr doc, xmlElementContentPtr content);
XMLPUBFUN xmlElementContentPtr xmlCopyElementContent(xmlElementContentPtr content);
/* Frees the subtree at content, iteratively; content's parent is left
 * alone. */
XMLPUBFUN void xmlFreeDocElementContent(xmlDocPtr doc, xmlElementContentPtr content);
XMLPUBFUN void xmlFreeElementContent(xmlElementContentPtr content);
/* Appends the textual form of content to the zero-terminated buf of
 * total capacity size, truncating with " ..."; englob wraps it in
 * parentheses. */
XMLPUBFUN void xmlSnprintfElementContent(char *buf, int size, xmlElementContentPtr content,
                                         int englob);
/* Kept for compatibility; does nothing. */
XMLPUBFUN void xmlSprintfElementContent(char *buf, xmlElementContentPtr content, int englob);

/* Declarations.  The validation context (may be NULL) receives the
 * messages and has isValid cleared by validity errors. */
XMLPUBFUN xmlElementPtr xmlAddElementDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd,
                                          const xmlChar *name, xmlElementTypeVal type,
                                          xmlElementContentPtr content);
/* Takes ownership of tree (freed on every failure). */
XMLPUBFUN xmlAttributePtr xmlAddAttributeDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd,
                                              const xmlChar *elem, const xmlChar *name,
                                              const xmlChar *ns, xmlAttributeType type,
                                              xmlAttributeDefault def,
                                              const xmlChar *defaultValue,
                                              xmlEnumerationPtr tree);
XMLPUBFUN xmlNotationPtr xmlAddNotationDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd,
                                            const xmlChar *name, const xmlChar *publicId,
                                            const xmlChar *systemId);

/* Enumeration lists. */
XMLPUBFUN xmlEnumerationPtr xmlCreateEnumeration(const xmlChar *name);
XMLPUBFUN xmlEnumerationPtr xmlCopyEnumeration(xmlEnumerationPtr cur);
XMLPUBFUN void xmlFreeEnumeration(xmlEnumerationPtr cur);

/* Freeing tables with every entry; copying DTD tables (unlinked records
 * with owned strings). */
XMLPUBFUN void xmlFreeElementTable(xmlElementTablePtr table);
XMLPUBFUN void xmlFreeAttributeTable(xmlAttributeTablePtr table);
XMLPUBFUN void xmlFreeNotationTable(xmlNotationTablePtr table);
XMLPUBFUN void xmlFreeIDTable(xmlIDTablePtr table);
XMLPUBFUN void xmlFreeRefTable(xmlRefTablePtr table);
XMLPUBFUN xmlElementTablePtr xmlCopyElementTable(xmlElementTablePtr table);
XMLPUBFUN xmlAttributeTablePtr xmlCopyAttributeTable(xmlAttributeTablePtr table);
XMLPUBFUN xmlNotationTablePtr xmlCopyNotationTable(xmlNotationTablePtr table);

/* Declaration text appended to buf; the table forms in scan order. */
XMLPUBFUN void xmlDumpElementDecl(xmlBufferPtr buf, xmlElementPtr elem);
XMLPUBFUN void xmlDumpAttributeDecl(xmlBufferPtr buf, xmlAttributePtr attr);
XMLPUBFUN void xmlDumpNotationDecl(xmlBufferPtr buf, xmlNotationPtr nota);
XMLPUBFUN void xmlDumpElementTable(xmlBufferPtr buf, xmlElementTablePtr table);
XMLPUBFUN void xmlDumpAttributeTable(xmlBufferPtr buf, xmlAttributeTablePtr table);
XMLPUBFUN void xmlDumpNotationTable(xmlBufferPtr buf, xmlNotationTablePtr table);

/* IDs: registering (NULL on failure or duplicate), removing the entry of
 * this very attribute (0, or -1), finding the attribute of an ID (the
 * document itself when it was registered in streaming mode), and deciding
 * whether an attribute is an ID. */
XMLPUBFUN xmlIDPtr xmlAddID(xmlValidCtxtPtr ctxt, xmlDocPtr doc, const xmlChar *value,
                            xmlAttrPtr attr);
XMLPUBFUN int xmlRemoveID(xmlDocPtr doc, xmlAttrPtr attr);
XMLPUBFUN xmlAttrPtr xmlGetID(xmlDocPtr doc, const xmlChar *ID);
XMLPUBFUN int xmlIsID(xmlDocPtr doc, xmlNodePtr elem, xmlAttrPtr attr);

/* References, likewise; xmlGetRefs gives the list of xmlRef of a value. */
XMLPUBFUN xmlRefPtr xmlAddRef(xmlValidCtxtPtr ctxt, xmlDocPtr doc, const xmlChar *value,
                              xmlAttrPtr attr);
XMLPUBFUN int xmlRemoveRef(xmlDocPtr doc, xmlAttrPtr attr);
XMLPUBFUN xmlListPtr xmlGetRefs(xmlDocPtr doc, const xmlChar *ID);
XMLPUBFUN int xmlIsRef(xmlDocPtr doc, xmlNodePtr elem, xmlAttrPtr attr);

/* Lookups; NULL when the DTD or its table is missing or nothing matches.
 * Names without a prefix argument may be QNames. */
XMLPUBFUN xmlElementPtr xmlGetDtdElementDesc(xmlDtdPtr dtd, const xmlChar *name);
XMLPUBFUN xmlElementPtr xmlGetDtdQElementDesc(xmlDtdPtr dtd, const xmlChar *name,
                                              const xmlChar *prefix);
XMLPUBFUN xmlAttributePtr xmlGetDtdAttrDesc(xmlDtdPtr dtd, const xmlChar *elem,
                                            const xmlChar *name);
XMLPUBFUN xmlAttributePtr xmlGetDtdQAttrDesc(xmlDtdPtr dtd, const xmlChar *elem,
                                             const xmlChar *name, const xmlChar *prefix);
XMLPUBFUN xmlNotationPtr xmlGetDtdNotationDesc(xmlDtdPtr dtd, const xmlChar *name);
/* 1 when text may appear in the element (EMPTY, ANY, MIXED), 0 for
 * element content, -1 when unknown. */
XMLPUBFUN int xmlIsMixedElement(xmlDocPtr doc, const xmlChar *name);

/* Lexical checks: 1 when valid, 0 otherwise (NULL is invalid). */
XMLPUBFUN int xmlValidateNameValue(const xmlChar *value);
XMLPUBFUN int xmlValidateNamesValue(const xmlChar *value);
XMLPUBFUN int xmlValidateNmtokenValue(const xmlChar *value);
XMLPUBFUN int xmlValidateNmtokensValue(const xmlChar *value);
XMLPUBFUN int xmlValidateAttributeValue(xmlAttributeType type, const xmlChar *value);

/* Validation contexts: a zeroed one (NULL on failure); freeing one with
 * its stacks. */
XMLPUBFUN xmlValidCtxtPtr xmlNewValidCtxt(void);
XMLPUBFUN void xmlFreeValidCtxt(xmlValidCtxtPtr ctxt);

/* --- validation ------------------------------------------------------------ */

/* Every check takes the validation context (messages and the isValid
 * flag) and returns 1 when valid, 0 when not, unless noted. */

/* Whole documents: the external subset is loaded when the internal one
 * names it; the ID and reference tables are rebuilt from the tree. */
XMLPUBFUN int xmlValidateDocument(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
/* doc against dtd alone, as if it were its only (external) subset. */
XMLPUBFUN int xmlValidateDtd(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlDtdPtr dtd);
/* The checks that need the whole DTD (ENTITY, ENTITIES and NOTATION
 * defaults, NOTATION attributes of EMPTY elements, notations of unparsed
 * entities); sets isValid to 1 first. */
XMLPUBFUN int xmlValidateDtdFinal(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
/* Every IDREF and IDREFS value recorded must name an ID. */
XMLPUBFUN int xmlValidateDocumentFinal(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
/* The root element's name against the DTD's name. */
XMLPUBFUN int xmlValidateRoot(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
/* The subtree at elem: each node, attribute and namespace declaration. */
XMLPUBFUN int xmlValidateElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem);

/* Single declarations.  xmlValidateNotationDecl always succeeds;
 * xmlValidateNotationUse gives -1 on missing arguments. */
XMLPUBFUN int xmlValidateElementDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlElementPtr elem);
XMLPUBFUN int xmlValidateAttributeDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlAttributePtr attr);
XMLPUBFUN int xmlValidateNotationDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNotationPtr nota);
XMLPUBFUN int xmlValidateNotationUse(xmlValidCtxtPtr ctxt, xmlDocPtr doc,
                                     const xmlChar *notationName);

/* Single nodes: an element's content and required attributes (content is
 * left to push validation while it runs); one attribute value (also
 * registering IDs and references); one namespace declaration, looked up
 * with the element's prefix. */
XMLPUBFUN int xmlValidateOneElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem);
XMLPUBFUN int xmlValidateOneAttribute(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                      xmlAttrPtr attr, const xmlChar *value);
XMLPUBFUN int xmlValidateOneNamespace(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                      const xmlChar *prefix, xmlNsPtr ns, const xmlChar *value);

/* Compiles elem's content model into its contentAutomaton: 1 when it is
 * (or now is) deterministic, 0 otherwise. */
XMLPUBFUN int xmlValidBuildContentModel(xmlValidCtxtPtr ctxt, xmlElementPtr elem);

/* A new copy of value with spaces collapsed and trimmed when the declared
 * type is not CDATA; NULL when no normalization applies. */
XMLPUBFUN xmlChar *xmlValidCtxtNormalizeAttributeValue(xmlValidCtxtPtr ctxt, xmlDocPtr doc,
                                                       xmlNodePtr elem, const xmlChar *name,
                                                       const xmlChar *value);
XMLPUBFUN xmlChar *xmlValidNormalizeAttributeValue(xmlDocPtr doc, xmlNodePtr elem,
                                                   const xmlChar *name, const xmlChar *value);

/* Push validation: start tags, character data and end tags reported as
 * they come, checked against the open element on the state stack. */
XMLPUBFUN int xmlValidatePushElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                     const xmlChar *qname);
XMLPUBFUN int xmlValidatePushCData(xmlValidCtxtPtr ctxt, const xmlChar *data, int len);
XMLPUBFUN int xmlValidatePopElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                    const xmlChar *qname);

/* Editing help.  The names a content model mentions, appended to names
 * (count in *len, at most max): the new count, or -1.  The elements that
 * may go between prev and next keeping their parent valid: the count
 * written to names (at most max), or -1. */
XMLPUBFUN int xmlValidGetPotentialChildren(xmlElementContent *ctree, const xmlChar **names,
                                           int *len, int max);
XMLPUBFUN int xmlValidGetValidElements(xmlNode *prev, xmlNode *next, const xmlChar **names,
                                       int max);

OSTREL_END_DECLS

#endif /* OSTREL_VALID_H */
