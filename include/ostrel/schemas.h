/* ostrel: XML Schema.  The built-in datatypes (typed values, comparison,
 * facets, canonical text), the schema components a compiled schema is made
 * of, and the schema parser that compiles schema documents.
 *
 * Component records are plain records read by the validator and by
 * callers; every component begins with its kind.  Typed values
 * (xmlSchemaVal) are opaque and reached through the functions below. */
#ifndef OSTREL_SCHEMAS_H
#define OSTREL_SCHEMAS_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <ostrel/tree.h>
#include <ostrel/hash.h>
#include <ostrel/dict.h>
#include <ostrel/error.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/* The XML Schema namespace name. */
#define XML_XSD_NAMESPACE ((const xmlChar *)"http://www.w3.org/2001/XMLSchema")
/* The XML Schema instance namespace name. */
#define XML_XSD_INSTANCE_NAMESPACE ((const xmlChar *)"http://www.w3.org/2001/XMLSchema-instance")

/* Built-in type numbers: the value type of a parsed value.  0 means none
 * (or, when validating, any of the date and time types). */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_XSD_UNKNOWN = 0,
    XML_XSD_STRING = 1,
    XML_XSD_NORMSTRING = 2,
    XML_XSD_DECIMAL = 3,
    XML_XSD_TIME = 4,
    XML_XSD_GDAY = 5,
    XML_XSD_GMONTH = 6,
    XML_XSD_GMONTHDAY = 7,
    XML_XSD_GYEAR = 8,
    XML_XSD_GYEARMONTH = 9,
    XML_XSD_DATE = 10,
    XML_XSD_DATETIME = 11,
    XML_XSD_DURATION = 12,
    XML_XSD_FLOAT = 13,
    XML_XSD_DOUBLE = 14,
    XML_XSD_BOOLEAN = 15,
    XML_XSD_TOKEN = 16,
    XML_XSD_LANGUAGE = 17,
    XML_XSD_NMTOKEN = 18,
    XML_XSD_NMTOKENS = 19,
    XML_XSD_NAME = 20,
    XML_XSD_QNAME = 21,
    XML_XSD_NCNAME = 22,
    XML_XSD_ID = 23,
    XML_XSD_IDREF = 24,
    XML_XSD_IDREFS = 25,
    XML_XSD_ENTITY = 26,
    XML_XSD_ENTITIES = 27,
    XML_XSD_NOTATION = 28,
    XML_XSD_ANYURI = 29,
    XML_XSD_INTEGER = 30,
    XML_XSD_NPINTEGER = 31,
    XML_XSD_NINTEGER = 32,
    XML_XSD_NNINTEGER = 33,
    XML_XSD_PINTEGER = 34,
    XML_XSD_INT = 35,
    XML_XSD_UINT = 36,
    XML_XSD_LONG = 37,
    XML_XSD_ULONG = 38,
    XML_XSD_SHORT = 39,
    XML_XSD_USHORT = 40,
    XML_XSD_BYTE = 41,
    XML_XSD_UBYTE = 42,
    XML_XSD_HEXBINARY = 43,
    XML_XSD_BASE64BINARY = 44,
    XML_XSD_ANYTYPE = 45,
    XML_XSD_ANYSIMPLETYPE = 46
} xmlSchemaValType;

/* Component kinds: the first field of every component record. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_XSD_KIND_BASIC = 1,            /* built-in type */
    XML_XSD_KIND_ANY = 2,              /* wildcard of a particle */
    XML_XSD_KIND_FACET = 3,
    XML_XSD_KIND_SIMPLE = 4,           /* simple type definition */
    XML_XSD_KIND_COMPLEX = 5,          /* complex type definition */
    XML_XSD_KIND_SEQUENCE = 6,
    XML_XSD_KIND_CHOICE = 7,
    XML_XSD_KIND_ALL = 8,
    XML_XSD_KIND_SIMPLE_CONTENT = 9,
    XML_XSD_KIND_COMPLEX_CONTENT = 10,
    XML_XSD_KIND_UR = 11,
    XML_XSD_KIND_RESTRICTION = 12,
    XML_XSD_KIND_EXTENSION = 13,
    XML_XSD_KIND_ELEMENT = 14,
    XML_XSD_KIND_ATTRIBUTE = 15,
    XML_XSD_KIND_ATTRIBUTEGROUP = 16,
    XML_XSD_KIND_GROUP = 17,           /* model group definition */
    XML_XSD_KIND_NOTATION = 18,
    XML_XSD_KIND_LIST = 19,
    XML_XSD_KIND_UNION = 20,
    XML_XSD_KIND_ANY_ATTRIBUTE = 21,   /* attribute wildcard */
    XML_XSD_KIND_IDC_UNIQUE = 22,
    XML_XSD_KIND_IDC_KEY = 23,
    XML_XSD_KIND_IDC_KEYREF = 24,
    XML_XSD_KIND_PARTICLE = 25,
    XML_XSD_KIND_ATTRIBUTE_USE = 26,
    XML_XSD_KIND_FACET_MININCLUSIVE = 1000,
    XML_XSD_KIND_FACET_MINEXCLUSIVE = 1001,
    XML_XSD_KIND_FACET_MAXINCLUSIVE = 1002,
    XML_XSD_KIND_FACET_MAXEXCLUSIVE = 1003,
    XML_XSD_KIND_FACET_TOTALDIGITS = 1004,
    XML_XSD_KIND_FACET_FRACTIONDIGITS = 1005,
    XML_XSD_KIND_FACET_PATTERN = 1006,
    XML_XSD_KIND_FACET_ENUMERATION = 1007,
    XML_XSD_KIND_FACET_WHITESPACE = 1008,
    XML_XSD_KIND_FACET_LENGTH = 1009,
    XML_XSD_KIND_FACET_MAXLENGTH = 1010,
    XML_XSD_KIND_FACET_MINLENGTH = 1011,
    XML_XSD_KIND_QNAME_REF = 2000,     /* placeholder until resolved */
    XML_XSD_KIND_ATTRIBUTE_USE_PROHIB = 2001
} xmlSchemaTypeType;

/* Content types of type definitions. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_XSD_CONTENT_UNKNOWN = 0,
    XML_XSD_CONTENT_EMPTY = 1,
    XML_XSD_CONTENT_ELEMENTS = 2,
    XML_XSD_CONTENT_MIXED = 3,
    XML_XSD_CONTENT_SIMPLE = 4,
    XML_XSD_CONTENT_MIXED_OR_ELEMENTS = 5,
    XML_XSD_CONTENT_BASIC = 6,
    XML_XSD_CONTENT_ANY = 7
} xmlSchemaContentType;

/* Whitespace kinds of values and facets. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_XSD_WHITESPACE_UNKNOWN = 0,
    XML_XSD_WHITESPACE_PRESERVE = 1,
    XML_XSD_WHITESPACE_REPLACE = 2,
    XML_XSD_WHITESPACE_COLLAPSE = 3
} xmlSchemaWhitespaceValueType;

/* processContents of wildcards. */
#define XML_XSD_CONTENT_PROCESS_SKIP 1
#define XML_XSD_CONTENT_PROCESS_LAX 2
#define XML_XSD_CONTENT_PROCESS_STRICT 3

/* A particle's maxOccurs="unbounded". */
#define XML_XSD_UNBOUNDED (1 << 30)

/* Flags of type definitions (xmlSchemaType.flags). */
#define XML_XSD_TYPE_MIXED (1 << 0)
#define XML_XSD_TYPE_DERIVATION_EXTENSION (1 << 1)
#define XML_XSD_TYPE_DERIVATION_RESTRICTION (1 << 2)
#define XML_XSD_TYPE_GLOBAL (1 << 3)
#define XML_XSD_TYPE_VARIETY_ABSENT (1 << 5)
#define XML_XSD_TYPE_VARIETY_LIST (1 << 6)
#define XML_XSD_TYPE_VARIETY_UNION (1 << 7)
#define XML_XSD_TYPE_VARIETY_ATOMIC (1 << 8)
#define XML_XSD_TYPE_FINAL_EXTENSION (1 << 9)
#define XML_XSD_TYPE_FINAL_RESTRICTION (1 << 10)
#define XML_XSD_TYPE_FINAL_LIST (1 << 11)
#define XML_XSD_TYPE_FINAL_UNION (1 << 12)
#define XML_XSD_TYPE_FINAL_DEFAULT (1 << 13)
#define XML_XSD_TYPE_BUILTIN_PRIMITIVE (1 << 14)
#define XML_XSD_TYPE_MARKED (1 << 16)
#define XML_XSD_TYPE_BLOCK_DEFAULT (1 << 17)
#define XML_XSD_TYPE_BLOCK_EXTENSION (1 << 18)
#define XML_XSD_TYPE_BLOCK_RESTRICTION (1 << 19)
#define XML_XSD_TYPE_ABSTRACT (1 << 20)
#define XML_XSD_TYPE_FACETSNEEDVALUE (1 << 21)
#define XML_XSD_TYPE_INTERNAL_RESOLVED (1 << 22)
#define XML_XSD_TYPE_INTERNAL_INVALID (1 << 23)
#define XML_XSD_TYPE_WHITESPACE_PRESERVE (1 << 24)
#define XML_XSD_TYPE_WHITESPACE_REPLACE (1 << 25)
#define XML_XSD_TYPE_WHITESPACE_COLLAPSE (1 << 26)
#define XML_XSD_TYPE_HAS_FACETS (1 << 27)
#define XML_XSD_TYPE_NORMVALUENEEDED (1 << 28)
#define XML_XSD_TYPE_FIXUP_1 (1 << 29)
#define XML_XSD_TYPE_REDEFINED (1 << 30)

/* Flags of element declarations (xmlSchemaElementDecl.flags). */
#define XML_XSD_ELEM_NILLABLE (1 << 0)
#define XML_XSD_ELEM_GLOBAL (1 << 1)
#define XML_XSD_ELEM_DEFAULT (1 << 2)
#define XML_XSD_ELEM_FIXED (1 << 3)
#define XML_XSD_ELEM_ABSTRACT (1 << 4)
#define XML_XSD_ELEM_TOPLEVEL (1 << 5)
#define XML_XSD_ELEM_REF (1 << 6)
#define XML_XSD_ELEM_BLOCK_EXTENSION (1 << 10)
#define XML_XSD_ELEM_BLOCK_RESTRICTION (1 << 11)
#define XML_XSD_ELEM_BLOCK_SUBSTITUTION (1 << 12)
#define XML_XSD_ELEM_FINAL_EXTENSION (1 << 13)
#define XML_XSD_ELEM_FINAL_RESTRICTION (1 << 14)
#define XML_XSD_ELEM_SUBST_GROUP_HEAD (1 << 15)
#define XML_XSD_ELEM_INTERNAL_RESOLVED (1 << 16)
#define XML_XSD_ELEM_INTERNAL_CHECKED (1 << 17)

/* Flags of attribute declarations and uses. */
#define XML_XSD_ATTR_GLOBAL (1 << 0)
#define XML_XSD_ATTR_FIXED (1 << 1)
#define XML_XSD_ATTR_INTERNAL_RESOLVED (1 << 2)
#define XML_XSD_ATTR_USE_FIXED (1 << 0)

/* Attribute use occurrences. */
#define XML_XSD_ATTR_USE_REQUIRED 1
#define XML_XSD_ATTR_USE_OPTIONAL 2
#define XML_XSD_ATTR_USE_PROHIBITED 3

/* Flags of the compiled schema (xmlSchema.flags). */
#define XML_XSD_QUALIF_ELEM (1 << 0)
#define XML_XSD_QUALIF_ATTR (1 << 1)
#define XML_XSD_FINAL_DEFAULT_EXTENSION (1 << 2)
#define XML_XSD_FINAL_DEFAULT_RESTRICTION (1 << 3)
#define XML_XSD_FINAL_DEFAULT_LIST (1 << 4)
#define XML_XSD_FINAL_DEFAULT_UNION (1 << 5)
#define XML_XSD_BLOCK_DEFAULT_EXTENSION (1 << 6)
#define XML_XSD_BLOCK_DEFAULT_RESTRICTION (1 << 7)
#define XML_XSD_BLOCK_DEFAULT_SUBSTITUTION (1 << 8)

typedef struct _xmlSchemaVal xmlSchemaVal;
typedef xmlSchemaVal *xmlSchemaValPtr;
typedef struct _xmlSchemaParserCtxt xmlSchemaParserCtxt;
typedef xmlSchemaParserCtxt *xmlSchemaParserCtxtPtr;
typedef struct _xmlSchemaBucket xmlSchemaBucket;
typedef xmlSchemaBucket *xmlSchemaBucketPtr;
typedef struct _xmlSchemaType xmlSchemaType;
typedef xmlSchemaType *xmlSchemaTypePtr;

/* A growable list of component pointers: 20 slots at first, doubled. */
typedef struct _xmlSchemaItemList xmlSchemaItemList;
typedef xmlSchemaItemList *xmlSchemaItemListPtr;
struct _xmlSchemaItemList {
    void **items;
    int nbItems;
    int sizeItems;
};

/* An annotation: the annotation element of the schema document. */
typedef struct _xmlSchemaAnnot xmlSchemaAnnot;
typedef xmlSchemaAnnot *xmlSchemaAnnotPtr;
struct _xmlSchemaAnnot {
    struct _xmlSchemaAnnot *next;
    xmlNodePtr content;
};

/* A constraining facet. */
typedef struct _xmlSchemaFacet xmlSchemaFacet;
typedef xmlSchemaFacet *xmlSchemaFacetPtr;
struct _xmlSchemaFacet {
    xmlSchemaTypeType type;       /* facet kind, 1000 to 1011 */
    struct _xmlSchemaFacet *next; /* next facet of the same type, in document order */
    const xmlChar *value;         /* the value as written */
    xmlSchemaValPtr val;          /* the computed value */
    int fixed;
    xmlRegexpPtr regexp;          /* compiled pattern */
    int whitespace;               /* whitespace kind of a whiteSpace facet */
    xmlNodePtr node;
    const xmlChar *id;
    xmlSchemaAnnotPtr annot;
};

/* One facet of a derived type's facet set. */
typedef struct _xmlSchemaFacetLink xmlSchemaFacetLink;
typedef xmlSchemaFacetLink *xmlSchemaFacetLinkPtr;
struct _xmlSchemaFacetLink {
    struct _xmlSchemaFacetLink *next;
    xmlSchemaFacetPtr facet;
};

/* A member of a union's member types. */
typedef struct _xmlSchemaTypeLink xmlSchemaTypeLink;
typedef xmlSchemaTypeLink *xmlSchemaTypeLinkPtr;
struct _xmlSchemaTypeLink {
    struct _xmlSchemaTypeLink *next;
    xmlSchemaTypePtr type;
};

/* One namespace of a wildcard's set; value NULL stands for no namespace. */
typedef struct _xmlSchemaWildcardNs xmlSchemaWildcardNs;
typedef xmlSchemaWildcardNs *xmlSchemaWildcardNsPtr;
struct _xmlSchemaWildcardNs {
    struct _xmlSchemaWildcardNs *next;
    const xmlChar *value;
};

/* A wildcard (kind 2 in a particle, 21 for attributes). */
typedef struct _xmlSchemaWildcard xmlSchemaWildcard;
typedef xmlSchemaWildcard *xmlSchemaWildcardPtr;
struct _xmlSchemaWildcard {
    xmlSchemaTypeType type;
    int any;                         /* 1: every namespace */
    int processContents;             /* 1 skip, 2 lax, 3 strict */
    xmlSchemaWildcardNsPtr nsSet;    /* the namespaces allowed */
    xmlSchemaWildcardNsPtr negNsSet; /* the one namespace excluded by ##other */
    xmlNodePtr node;
    const xmlChar *id;
    xmlSchemaAnnotPtr annot;
};

/* A type definition: built-in (kind 1), simple (4) or complex (5). */
struct _xmlSchemaType {
    xmlSchemaTypeType type;
    struct _xmlSchemaType *next;   /* next type of the same document */
    const xmlChar *name;
    const xmlChar *targetNamespace;
    xmlNodePtr node;
    int flags;
    xmlSchemaContentType contentType;
    const xmlChar *base;           /* base type name, until resolved */
    const xmlChar *baseNs;
    struct _xmlSchemaType *baseType;
    void *subtypes;                /* content particle, or the item type of a list */
    xmlSchemaTypeLinkPtr memberTypes;
    xmlSchemaFacetPtr facets;
    xmlSchemaFacetLinkPtr facetSet;
    xmlSchemaItemListPtr attrUses; /* attribute uses and use prohibitions */
    xmlSchemaWildcardPtr attributeWildcard;
    int builtInType;               /* the built-in number, for built-in types */
    struct _xmlSchemaType *contentTypeDefinition; /* simple type of simple content */
    xmlRegexpPtr contentModel;     /* compiled content model */
    xmlSchemaAnnotPtr annot;
    struct _xmlSchemaType *redef;  /* the type this one redefines */
    const xmlChar *id;
};

/* An element declaration (kind 14). */
typedef struct _xmlSchemaElementDecl xmlSchemaElementDecl;
typedef xmlSchemaElementDecl *xmlSchemaElementDeclPtr;
struct _xmlSchemaElementDecl {
    xmlSchemaTypeType type;
    struct _xmlSchemaElementDecl *next;
    const xmlChar *name;
    const xmlChar *targetNamespace;
    xmlSchemaTypePtr subtypes;      /* the type definition */
    const xmlChar *namedType;       /* type name, until resolved */
    const xmlChar *namedTypeNs;
    const xmlChar *substGroup;      /* head name, until resolved */
    const xmlChar *substGroupNs;
    struct _xmlSchemaElementDecl *refDecl; /* the resolved head */
    const xmlChar *value;           /* default or fixed value */
    xmlSchemaValPtr defVal;         /* its computed value */
    void *idcs;                     /* first identity constraint */
    xmlNodePtr node;
    int flags;
    xmlSchemaItemListPtr substMembers; /* members, for a substitution group head */
    xmlSchemaAnnotPtr annot;
    const xmlChar *id;
};

/* An attribute declaration (kind 15). */
typedef struct _xmlSchemaAttributeDecl xmlSchemaAttributeDecl;
typedef xmlSchemaAttributeDecl *xmlSchemaAttributeDeclPtr;
struct _xmlSchemaAttributeDecl {
    xmlSchemaTypeType type;
    struct _xmlSchemaAttributeDecl *next;
    const xmlChar *name;
    const xmlChar *targetNamespace;
    const xmlChar *typeName;        /* until resolved */
    const xmlChar *typeNs;
    xmlSchemaTypePtr subtypes;      /* the simple type */
    const xmlChar *defValue;        /* default or fixed value */
    xmlSchemaValPtr defVal;
    int flags;
    xmlNodePtr node;
    xmlSchemaAnnotPtr annot;
    const xmlChar *id;
};

/* An attribute use (kind 26). */
typedef struct _xmlSchemaAttributeUse xmlSchemaAttributeUse;
typedef xmlSchemaAttributeUse *xmlSchemaAttributeUsePtr;
struct _xmlSchemaAttributeUse {
    xmlSchemaTypeType type;
    struct _xmlSchemaAttributeUse *next;
    xmlSchemaAttributeDeclPtr attrDecl;
    int occurs;                     /* 1 required, 2 optional */
    const xmlChar *defValue;
    xmlSchemaValPtr defVal;
    int flags;                      /* XML_XSD_ATTR_USE_FIXED */
    xmlNodePtr node;
};

/* A particle (kind 25). */
typedef struct _xmlSchemaParticle xmlSchemaParticle;
typedef xmlSchemaParticle *xmlSchemaParticlePtr;
struct _xmlSchemaParticle {
    xmlSchemaTypeType type;
    int minOccurs;
    int maxOccurs;                  /* XML_XSD_UNBOUNDED for unbounded */
    void *term;                     /* element declaration, model group or wildcard */
    struct _xmlSchemaParticle *next;
    xmlNodePtr node;
};

/* A model group (kinds 6 to 8). */
typedef struct _xmlSchemaModelGroup xmlSchemaModelGroup;
typedef xmlSchemaModelGroup *xmlSchemaModelGroupPtr;
struct _xmlSchemaModelGroup {
    xmlSchemaTypeType type;
    xmlSchemaParticlePtr children;  /* first particle */
    xmlNodePtr node;
    xmlSchemaAnnotPtr annot;
};

/* A model group definition (kind 17). */
typedef struct _xmlSchemaModelGroupDef xmlSchemaModelGroupDef;
typedef xmlSchemaModelGroupDef *xmlSchemaModelGroupDefPtr;
struct _xmlSchemaModelGroupDef {
    xmlSchemaTypeType type;
    const xmlChar *name;
    const xmlChar *targetNamespace;
    xmlSchemaModelGroupPtr children;
    xmlNodePtr node;
    int flags;
    xmlSchemaAnnotPtr annot;
};

/* An attribute group definition (kind 16). */
typedef struct _xmlSchemaAttributeGroup xmlSchemaAttributeGroup;
typedef xmlSchemaAttributeGroup *xmlSchemaAttributeGroupPtr;
struct _xmlSchemaAttributeGroup {
    xmlSchemaTypeType type;
    const xmlChar *name;
    const xmlChar *targetNamespace;
    xmlSchemaItemListPtr attrUses;
    xmlSchemaWildcardPtr attributeWildcard;
    xmlNodePtr node;
    int flags;
    xmlSchemaAnnotPtr annot;
};

/* A notation declaration (kind 18). */
typedef struct _xmlSchemaNotationDecl xmlSchemaNotationDecl;
typedef xmlSchemaNotationDecl *xmlSchemaNotationDeclPtr;
struct _xmlSchemaNotationDecl {
    xmlSchemaTypeType type;
    const xmlChar *name;
    const xmlChar *targetNamespace;
    const xmlChar *publicId;
    const xmlChar *systemId;
    xmlNodePtr node;
    xmlSchemaAnnotPtr annot;
};

/* The selector or one field of an identity constraint. */
typedef struct _xmlSchemaIDCSelect xmlSchemaIDCSelect;
typedef xmlSchemaIDCSelect *xmlSchemaIDCSelectPtr;
struct _xmlSchemaIDCSelect {
    struct _xmlSchemaIDCSelect *next;
    const xmlChar *xpath;
    void *xpathComp;                /* compiled streaming pattern (xmlPatternPtr) */
    xmlNodePtr node;
};

/* An identity constraint (kinds 22 to 24). */
typedef struct _xmlSchemaIdentityConstraint xmlSchemaIdentityConstraint;
typedef xmlSchemaIdentityConstraint *xmlSchemaIdentityConstraintPtr;
struct _xmlSchemaIdentityConstraint {
    xmlSchemaTypeType type;
    struct _xmlSchemaIdentityConstraint *next; /* next constraint of the same element */
    const xmlChar *name;
    const xmlChar *targetNamespace;
    xmlSchemaIDCSelectPtr selector;
    xmlSchemaIDCSelectPtr fields;
    int nbFields;
    const xmlChar *referName;       /* keyref: the referenced constraint, until resolved */
    const xmlChar *referNs;
    struct _xmlSchemaIdentityConstraint *refer;
    xmlNodePtr node;
    xmlSchemaAnnotPtr annot;
};

/* A compiled schema. */
struct _xmlSchema {
    const xmlChar *targetNamespace;
    int flags;
    xmlHashTablePtr typeDecl;
    xmlHashTablePtr attrDecl;
    xmlHashTablePtr attrgrpDecl;
    xmlHashTablePtr elemDecl;
    xmlHashTablePtr notaDecl;
    xmlHashTablePtr groupDecl;
    xmlHashTablePtr idcDef;
    xmlHashTablePtr schemasImports; /* namespace name ("##" for none) to bucket */
    xmlSchemaItemListPtr buckets;
    xmlSchemaAnnotPtr annot;
    xmlDictPtr dict;
    int preserve;                   /* the main document is the caller's */
    const xmlChar *name;
    const xmlChar *id;
    const xmlChar *version;
    void *internals;                /* the library's construction data */
};

/* printf-style receivers of schema parser errors and warnings. */
typedef void (*xmlSchemaValidityErrorFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
typedef void (*xmlSchemaValidityWarningFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);

/* ---- Datatypes -------------------------------------------------------- */

/* The built-in type table: created once, read-only afterwards. */
OSTREL_PUBFUN int xmlSchemaInitTypes(void);
OSTREL_PUBFUN void xmlSchemaCleanupTypes(void);
OSTREL_PUBFUN xmlSchemaTypePtr xmlSchemaGetBuiltInType(xmlSchemaValType type);
OSTREL_PUBFUN xmlSchemaTypePtr xmlSchemaGetPredefinedType(const xmlChar *name, const xmlChar *ns);
OSTREL_PUBFUN xmlSchemaTypePtr xmlSchemaGetBuiltInListSimpleTypeItemType(xmlSchemaTypePtr type);
/* 1 when the built-in type accepts the facet kind, 0 when not, -1 for a
 * type that is not built in. */
OSTREL_PUBFUN int xmlSchemaIsBuiltInTypeFacet(xmlSchemaTypePtr type, int facetType);

/* Parsing a lexical value: 0 valid, positive invalid, -1 internal error.
 * val, when given, receives a new value record. */
OSTREL_PUBFUN int xmlSchemaValidatePredefinedType(xmlSchemaTypePtr type, const xmlChar *value,
                                              xmlSchemaValPtr *val);
OSTREL_PUBFUN int xmlSchemaValPredefTypeNode(xmlSchemaTypePtr type, const xmlChar *value,
                                         xmlSchemaValPtr *val, xmlNodePtr node);
OSTREL_PUBFUN int xmlSchemaValPredefTypeNodeNoNorm(xmlSchemaTypePtr type, const xmlChar *value,
                                               xmlSchemaValPtr *val, xmlNodePtr node);

/* Values. */
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaNewStringValue(xmlSchemaValType type, const xmlChar *value);
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaNewQNameValue(const xmlChar *namespaceName,
                                                 const xmlChar *localName);
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaNewNOTATIONValue(const xmlChar *name, const xmlChar *ns);
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaCopyValue(xmlSchemaValPtr val);
OSTREL_PUBFUN void xmlSchemaFreeValue(xmlSchemaValPtr val);
OSTREL_PUBFUN int xmlSchemaValueAppend(xmlSchemaValPtr prev, xmlSchemaValPtr cur);
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaValueGetNext(xmlSchemaValPtr cur);
OSTREL_PUBFUN const xmlChar *xmlSchemaValueGetAsString(xmlSchemaValPtr val);
OSTREL_PUBFUN int xmlSchemaValueGetAsBoolean(xmlSchemaValPtr val);
OSTREL_PUBFUN xmlSchemaValType xmlSchemaGetValType(xmlSchemaValPtr val);

/* Whitespace: a new string, or NULL when the text needs no change. */
OSTREL_PUBFUN xmlChar *xmlSchemaWhiteSpaceReplace(const xmlChar *value);
OSTREL_PUBFUN xmlChar *xmlSchemaCollapseString(const xmlChar *value);

/* Comparison: -1, 0, 1, 2 (incomparable), -2 (error). */
OSTREL_PUBFUN int xmlSchemaCompareValues(xmlSchemaValPtr x, xmlSchemaValPtr y);
OSTREL_PUBFUN int xmlSchemaCompareValuesWhtsp(xmlSchemaValPtr x, xmlSchemaWhitespaceValueType xws,
                                          xmlSchemaValPtr y, xmlSchemaWhitespaceValueType yws);

/* Facets: 0 satisfied, a positive code when not, -1 on error. */
OSTREL_PUBFUN int xmlSchemaValidateFacet(xmlSchemaTypePtr base, xmlSchemaFacetPtr facet,
                                     const xmlChar *value, xmlSchemaValPtr val);
OSTREL_PUBFUN int xmlSchemaValidateFacetWhtsp(xmlSchemaFacetPtr facet,
                                          xmlSchemaWhitespaceValueType fws,
                                          xmlSchemaValType valType, const xmlChar *value,
                                          xmlSchemaValPtr val, xmlSchemaWhitespaceValueType ws);
OSTREL_PUBFUN int xmlSchemaValidateLengthFacet(xmlSchemaTypePtr type, xmlSchemaFacetPtr facet,
                                           const xmlChar *value, xmlSchemaValPtr val,
                                           unsigned long *length);
OSTREL_PUBFUN int xmlSchemaValidateLengthFacetWhtsp(xmlSchemaFacetPtr facet,
                                                xmlSchemaValType valType,
                                                const xmlChar *value, xmlSchemaValPtr val,
                                                unsigned long *length,
                                                xmlSchemaWhitespaceValueType ws);
OSTREL_PUBFUN int xmlSchemaValidateListSimpleTypeFacet(xmlSchemaFacetPtr facet, const xmlChar *value,
                                                   unsigned long actualLen,
                                                   unsigned long *expectedLen);
/* The facet's value as an unsigned long, saturating at ULONG_MAX. */
OSTREL_PUBFUN unsigned long xmlSchemaGetFacetValueAsULong(xmlSchemaFacetPtr facet);

/* Canonical text: 0 success (the caller frees *retValue), 1 no canonical
 * form ("???"), -1 failure. */
OSTREL_PUBFUN int xmlSchemaGetCanonValue(xmlSchemaValPtr val, const xmlChar **retValue);
OSTREL_PUBFUN int xmlSchemaGetCanonValueWhtsp(xmlSchemaValPtr val, const xmlChar **retValue,
                                          xmlSchemaWhitespaceValueType ws);

/* ---- Components and schema parsing ------------------------------------ */

/* Component utilities for records a caller builds; the components of a
 * compiled schema belong to it and go with xmlSchemaFree.  xmlSchemaFreeType
 * ignores built-in types. */
OSTREL_PUBFUN xmlSchemaFacetPtr xmlSchemaNewFacet(void);
OSTREL_PUBFUN void xmlSchemaFreeFacet(xmlSchemaFacetPtr facet);
OSTREL_PUBFUN void xmlSchemaFreeWildcard(xmlSchemaWildcardPtr wildcard);
OSTREL_PUBFUN void xmlSchemaFreeType(xmlSchemaTypePtr type);
/* Checks a facet's value against the type it restricts: 0 valid, a
 * positive code when not, -1 for a NULL facet or type or an internal
 * failure.  Reports only when a parser context is given. */
OSTREL_PUBFUN int xmlSchemaCheckFacet(xmlSchemaFacetPtr facet, xmlSchemaTypePtr typeDecl,
                                  xmlSchemaParserCtxtPtr ctxt);

OSTREL_PUBFUN xmlSchemaParserCtxtPtr xmlSchemaNewParserCtxt(const char *URL);
OSTREL_PUBFUN xmlSchemaParserCtxtPtr xmlSchemaNewMemParserCtxt(const char *buffer, int size);
OSTREL_PUBFUN xmlSchemaParserCtxtPtr xmlSchemaNewDocParserCtxt(xmlDocPtr doc);
OSTREL_PUBFUN void xmlSchemaFreeParserCtxt(xmlSchemaParserCtxtPtr ctxt);
OSTREL_PUBFUN void xmlSchemaSetParserErrors(xmlSchemaParserCtxtPtr ctxt,
                                        xmlSchemaValidityErrorFunc err,
                                        xmlSchemaValidityWarningFunc warn, void *ctx);
OSTREL_PUBFUN void xmlSchemaSetParserStructuredErrors(xmlSchemaParserCtxtPtr ctxt,
                                                  xmlStructuredErrorFunc serror, void *ctx);
OSTREL_PUBFUN int xmlSchemaGetParserErrors(xmlSchemaParserCtxtPtr ctxt,
                                       xmlSchemaValidityErrorFunc *err,
                                       xmlSchemaValidityWarningFunc *warn, void **ctx);
OSTREL_PUBFUN xmlSchemaPtr xmlSchemaParse(xmlSchemaParserCtxtPtr ctxt);
OSTREL_PUBFUN void xmlSchemaFree(xmlSchemaPtr schema);
OSTREL_PUBFUN void xmlSchemaDump(FILE *output, xmlSchemaPtr schema);

OSTREL_END_DECLS

#endif /* OSTREL_SCHEMAS_H */
