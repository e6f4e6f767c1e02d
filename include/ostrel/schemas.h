/** @file
 * XML Schema: the built-in datatypes (the type table, lexical parsing into
 * typed values, comparison, facet checks and canonical text), the component
 * records a compiled schema is made of, and the schema parser that compiles
 * a schema document, with the documents it imports, includes and
 * redefines, into an xmlSchema.
 *
 * Component records are plain records read by the validator and by
 * callers; every component begins with its kind (xmlSchemaTypeType).  The
 * components of a compiled schema, their strings (dictionary strings of the
 * schema's dict) and the schema documents their node fields point into
 * belong to the schema and go with xmlSchemaFree; a document handed over
 * with xmlSchemaNewDocParserCtxt stays the caller's and must outlive the
 * schema.  Typed values (xmlSchemaVal) are opaque, reached through the
 * functions below, and belong to whoever made them.
 *
 * The built-in type table is built once, under a lock, and read-only
 * afterwards: the datatype functions may be called from any thread.  A
 * parser context is used by one thread at a time; different threads may
 * compile with their own contexts at once.  A compiled schema is not
 * changed by reading it, so several threads may read or validate with it,
 * except for a validation that assembles further schema documents named by
 * the instance, which adds components to it. */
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

/** The XML Schema namespace name: the target namespace of the built-in types. */
#define XML_XSD_NAMESPACE ((const xmlChar *)"http://www.w3.org/2001/XMLSchema")
/** The XML Schema instance namespace name (xsi:type, xsi:nil and the schema location hints). */
#define XML_XSD_INSTANCE_NAMESPACE ((const xmlChar *)"http://www.w3.org/2001/XMLSchema-instance")

/** Built-in type numbers (xmlSchemaType.builtInType of a built-in type) and
 * the value type of a parsed value (xmlSchemaGetValType).  Each entry names
 * the type and its base type. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_XSD_UNKNOWN = 0, /**< no type: the value type of NULL */
    XML_XSD_STRING = 1, /**< string (base anySimpleType) */
    XML_XSD_NORMSTRING = 2, /**< normalizedString (base string) */
    XML_XSD_DECIMAL = 3, /**< decimal (base anySimpleType) */
    XML_XSD_TIME = 4, /**< time (base anySimpleType) */
    XML_XSD_GDAY = 5, /**< gDay (base anySimpleType) */
    XML_XSD_GMONTH = 6, /**< gMonth (base anySimpleType) */
    XML_XSD_GMONTHDAY = 7, /**< gMonthDay (base anySimpleType) */
    XML_XSD_GYEAR = 8, /**< gYear (base anySimpleType) */
    XML_XSD_GYEARMONTH = 9, /**< gYearMonth (base anySimpleType) */
    XML_XSD_DATE = 10, /**< date (base anySimpleType) */
    XML_XSD_DATETIME = 11, /**< dateTime (base anySimpleType) */
    XML_XSD_DURATION = 12, /**< duration (base anySimpleType) */
    XML_XSD_FLOAT = 13, /**< float (base anySimpleType) */
    XML_XSD_DOUBLE = 14, /**< double (base anySimpleType) */
    XML_XSD_BOOLEAN = 15, /**< boolean (base anySimpleType) */
    XML_XSD_TOKEN = 16, /**< token (base normalizedString) */
    XML_XSD_LANGUAGE = 17, /**< language (base token) */
    XML_XSD_NMTOKEN = 18, /**< NMTOKEN (base token) */
    XML_XSD_NMTOKENS = 19, /**< NMTOKENS: list of NMTOKEN (base anySimpleType) */
    XML_XSD_NAME = 20, /**< Name (base token) */
    XML_XSD_QNAME = 21, /**< QName (base anySimpleType) */
    XML_XSD_NCNAME = 22, /**< NCName (base Name) */
    XML_XSD_ID = 23, /**< ID (base NCName) */
    XML_XSD_IDREF = 24, /**< IDREF (base NCName) */
    XML_XSD_IDREFS = 25, /**< IDREFS: list of IDREF (base anySimpleType) */
    XML_XSD_ENTITY = 26, /**< ENTITY (base NCName) */
    XML_XSD_ENTITIES = 27, /**< ENTITIES: list of ENTITY (base anySimpleType) */
    XML_XSD_NOTATION = 28, /**< NOTATION (base anySimpleType) */
    XML_XSD_ANYURI = 29, /**< anyURI (base anySimpleType) */
    XML_XSD_INTEGER = 30, /**< integer (base decimal) */
    XML_XSD_NPINTEGER = 31, /**< nonPositiveInteger (base integer) */
    XML_XSD_NINTEGER = 32, /**< negativeInteger (base nonPositiveInteger) */
    XML_XSD_NNINTEGER = 33, /**< nonNegativeInteger (base integer) */
    XML_XSD_PINTEGER = 34, /**< positiveInteger (base nonNegativeInteger) */
    XML_XSD_INT = 35, /**< int (base long) */
    XML_XSD_UINT = 36, /**< unsignedInt (base unsignedLong) */
    XML_XSD_LONG = 37, /**< long (base integer) */
    XML_XSD_ULONG = 38, /**< unsignedLong (base nonNegativeInteger) */
    XML_XSD_SHORT = 39, /**< short (base int) */
    XML_XSD_USHORT = 40, /**< unsignedShort (base unsignedInt) */
    XML_XSD_BYTE = 41, /**< byte (base short) */
    XML_XSD_UBYTE = 42, /**< unsignedByte (base unsignedShort) */
    XML_XSD_HEXBINARY = 43, /**< hexBinary (base anySimpleType) */
    XML_XSD_BASE64BINARY = 44, /**< base64Binary (base anySimpleType) */
    XML_XSD_ANYTYPE = 45, /**< anyType, the ur-type (its own base) */
    XML_XSD_ANYSIMPLETYPE = 46 /**< anySimpleType (base anyType) */
} xmlSchemaValType;

/** Component kinds: the first field of every component record.  Kinds 3, 9
 * to 13, 19 and 20 name parsing steps and never head a record of a compiled
 * schema; 2000 and 2001 are helper records of the compiler. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_XSD_KIND_BASIC = 1,            /**< built-in type (xmlSchemaType) */
    XML_XSD_KIND_ANY = 2,              /**< element wildcard, the term of a particle (xmlSchemaWildcard) */
    XML_XSD_KIND_FACET = 3,            /**< facet in general; facet records carry kinds 1000 to 1011 */
    XML_XSD_KIND_SIMPLE = 4,           /**< simple type definition (xmlSchemaType) */
    XML_XSD_KIND_COMPLEX = 5,          /**< complex type definition (xmlSchemaType) */
    XML_XSD_KIND_SEQUENCE = 6,         /**< sequence model group (xmlSchemaModelGroup) */
    XML_XSD_KIND_CHOICE = 7,           /**< choice model group (xmlSchemaModelGroup) */
    XML_XSD_KIND_ALL = 8,              /**< all model group (xmlSchemaModelGroup) */
    XML_XSD_KIND_SIMPLE_CONTENT = 9,   /**< simpleContent (parsing step, not a component) */
    XML_XSD_KIND_COMPLEX_CONTENT = 10, /**< complexContent (parsing step, not a component) */
    XML_XSD_KIND_UR = 11,              /**< ur-type (not a component record) */
    XML_XSD_KIND_RESTRICTION = 12,     /**< restriction (parsing step, not a component) */
    XML_XSD_KIND_EXTENSION = 13,       /**< extension (parsing step, not a component) */
    XML_XSD_KIND_ELEMENT = 14,         /**< element declaration (xmlSchemaElementDecl) */
    XML_XSD_KIND_ATTRIBUTE = 15,       /**< attribute declaration (xmlSchemaAttributeDecl) */
    XML_XSD_KIND_ATTRIBUTEGROUP = 16,  /**< attribute group definition (xmlSchemaAttributeGroup) */
    XML_XSD_KIND_GROUP = 17,           /**< model group definition (xmlSchemaModelGroupDef) */
    XML_XSD_KIND_NOTATION = 18,        /**< notation declaration (xmlSchemaNotationDecl) */
    XML_XSD_KIND_LIST = 19,            /**< list (parsing step, not a component) */
    XML_XSD_KIND_UNION = 20,           /**< union (parsing step, not a component) */
    XML_XSD_KIND_ANY_ATTRIBUTE = 21,   /**< attribute wildcard (xmlSchemaWildcard) */
    XML_XSD_KIND_IDC_UNIQUE = 22,      /**< unique identity constraint (xmlSchemaIdentityConstraint) */
    XML_XSD_KIND_IDC_KEY = 23,         /**< key identity constraint (xmlSchemaIdentityConstraint) */
    XML_XSD_KIND_IDC_KEYREF = 24,      /**< keyref identity constraint (xmlSchemaIdentityConstraint) */
    XML_XSD_KIND_PARTICLE = 25,        /**< particle (xmlSchemaParticle) */
    XML_XSD_KIND_ATTRIBUTE_USE = 26,   /**< attribute use (xmlSchemaAttributeUse) */
    XML_XSD_KIND_FACET_MININCLUSIVE = 1000,   /**< minInclusive facet (xmlSchemaFacet) */
    XML_XSD_KIND_FACET_MINEXCLUSIVE = 1001,   /**< minExclusive facet */
    XML_XSD_KIND_FACET_MAXINCLUSIVE = 1002,   /**< maxInclusive facet */
    XML_XSD_KIND_FACET_MAXEXCLUSIVE = 1003,   /**< maxExclusive facet */
    XML_XSD_KIND_FACET_TOTALDIGITS = 1004,    /**< totalDigits facet */
    XML_XSD_KIND_FACET_FRACTIONDIGITS = 1005, /**< fractionDigits facet */
    XML_XSD_KIND_FACET_PATTERN = 1006,        /**< pattern facet */
    XML_XSD_KIND_FACET_ENUMERATION = 1007,    /**< enumeration facet */
    XML_XSD_KIND_FACET_WHITESPACE = 1008,     /**< whiteSpace facet */
    XML_XSD_KIND_FACET_LENGTH = 1009,         /**< length facet */
    XML_XSD_KIND_FACET_MAXLENGTH = 1010,      /**< maxLength facet */
    XML_XSD_KIND_FACET_MINLENGTH = 1011,      /**< minLength facet */
    XML_XSD_KIND_QNAME_REF = 2000,     /**< QName reference: stands for a referenced component until resolved */
    XML_XSD_KIND_ATTRIBUTE_USE_PROHIB = 2001 /**< attribute use prohibition (use="prohibited") */
} xmlSchemaTypeType;

/** Content types of type definitions (xmlSchemaType.contentType). */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_XSD_CONTENT_UNKNOWN = 0, /**< not yet derived */
    XML_XSD_CONTENT_EMPTY = 1, /**< empty content */
    XML_XSD_CONTENT_ELEMENTS = 2, /**< element-only content */
    XML_XSD_CONTENT_MIXED = 3, /**< mixed content (also anyType) */
    XML_XSD_CONTENT_SIMPLE = 4, /**< simple content: simple types and complex types with simple content */
    XML_XSD_CONTENT_MIXED_OR_ELEMENTS = 5, /**< mixed or element-only, not yet decided; not produced by the compiler */
    XML_XSD_CONTENT_BASIC = 6, /**< the built-in simple types */
    XML_XSD_CONTENT_ANY = 7 /**< any content; not produced by the compiler */
} xmlSchemaContentType;

/** Whitespace kinds of values and facets: how a text is normalised
 * before it is parsed, compared or measured. */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_XSD_WHITESPACE_UNKNOWN = 0, /**< unspecified */
    XML_XSD_WHITESPACE_PRESERVE = 1, /**< preserve: the text as it is */
    XML_XSD_WHITESPACE_REPLACE = 2, /**< replace: each tab, line feed and carriage return becomes a space */
    XML_XSD_WHITESPACE_COLLAPSE = 3 /**< collapse: replace, then trim, then one space per inner run of spaces */
} xmlSchemaWhitespaceValueType;

/* processContents of wildcards (xmlSchemaWildcard.processContents). */
#define XML_XSD_CONTENT_PROCESS_SKIP 1 /**< processContents="skip": matched items are not assessed */
#define XML_XSD_CONTENT_PROCESS_LAX 2 /**< processContents="lax": assessed when a declaration is found */
#define XML_XSD_CONTENT_PROCESS_STRICT 3 /**< processContents="strict" (the default): a declaration is required */

/** A particle's maxOccurs="unbounded" (2 to the 30th power). */
#define XML_XSD_UNBOUNDED (1 << 30)

/* Flags of type definitions (xmlSchemaType.flags).  Marks described as
 * internal are the compiler's bookkeeping; flags described as not set are
 * never set by this library. */
#define XML_XSD_TYPE_MIXED (1 << 0) /**< complex type declared mixed="true" (also anyType) */
#define XML_XSD_TYPE_DERIVATION_EXTENSION (1 << 1) /**< derived by extension */
#define XML_XSD_TYPE_DERIVATION_RESTRICTION (1 << 2) /**< derived by restriction (also a complex type restricting anyType implicitly) */
#define XML_XSD_TYPE_GLOBAL (1 << 3) /**< a top-level (named) definition; every built-in type */
#define XML_XSD_TYPE_VARIETY_ABSENT (1 << 5) /**< variety absent; not set */
#define XML_XSD_TYPE_VARIETY_LIST (1 << 6) /**< simple type of variety list */
#define XML_XSD_TYPE_VARIETY_UNION (1 << 7) /**< simple type of variety union */
#define XML_XSD_TYPE_VARIETY_ATOMIC (1 << 8) /**< simple type of variety atomic */
#define XML_XSD_TYPE_FINAL_EXTENSION (1 << 9) /**< final contains extension (from final, else finalDefault) */
#define XML_XSD_TYPE_FINAL_RESTRICTION (1 << 10) /**< final contains restriction */
#define XML_XSD_TYPE_FINAL_LIST (1 << 11) /**< final contains list (simple types) */
#define XML_XSD_TYPE_FINAL_UNION (1 << 12) /**< final contains union (simple types) */
#define XML_XSD_TYPE_FINAL_DEFAULT (1 << 13) /**< final taken from finalDefault; not set (the default is folded into the bits above) */
#define XML_XSD_TYPE_BUILTIN_PRIMITIVE (1 << 14) /**< a built-in primitive type (string, decimal, the date and time types, duration, float, double, boolean, QName, NOTATION, anyURI, hexBinary, base64Binary) */
#define XML_XSD_TYPE_MARKED (1 << 16) /**< internal mark of the construction steps (cycle detection) */
#define XML_XSD_TYPE_BLOCK_DEFAULT (1 << 17) /**< block taken from blockDefault; not set (the default is folded into the bits below) */
#define XML_XSD_TYPE_BLOCK_EXTENSION (1 << 18) /**< complex type whose block contains extension (from block, else blockDefault) */
#define XML_XSD_TYPE_BLOCK_RESTRICTION (1 << 19) /**< complex type whose block contains restriction */
#define XML_XSD_TYPE_ABSTRACT (1 << 20) /**< complex type declared abstract="true" */
#define XML_XSD_TYPE_FACETSNEEDVALUE (1 << 21) /**< facets need the computed value; not set */
#define XML_XSD_TYPE_INTERNAL_RESOLVED (1 << 22) /**< references resolved; not set */
#define XML_XSD_TYPE_INTERNAL_INVALID (1 << 23) /**< internal mark: the definition was found faulty while parsing (the schema is then not built) */
#define XML_XSD_TYPE_WHITESPACE_PRESERVE (1 << 24) /**< whiteSpace preserve: built-in types by definition, derived simple types with a whiteSpace facet of their own */
#define XML_XSD_TYPE_WHITESPACE_REPLACE (1 << 25) /**< whiteSpace replace (same rule) */
#define XML_XSD_TYPE_WHITESPACE_COLLAPSE (1 << 26) /**< whiteSpace collapse (same rule) */
#define XML_XSD_TYPE_HAS_FACETS (1 << 27) /**< the type has facets of its own (facets is not NULL) */
#define XML_XSD_TYPE_NORMVALUENEEDED (1 << 28) /**< normalised value needed; not set */
#define XML_XSD_TYPE_FIXUP_1 (1 << 29) /**< internal mark: the construction steps have derived the type */
#define XML_XSD_TYPE_REDEFINED (1 << 30) /**< the original of a redefined type (a redefining type's redef points at it) */

/* Flags of element declarations (xmlSchemaElementDecl.flags). */
#define XML_XSD_ELEM_NILLABLE (1 << 0) /**< nillable="true" */
#define XML_XSD_ELEM_GLOBAL (1 << 1) /**< a top-level declaration */
#define XML_XSD_ELEM_DEFAULT (1 << 2) /**< value is a default value */
#define XML_XSD_ELEM_FIXED (1 << 3) /**< value is a fixed value */
#define XML_XSD_ELEM_ABSTRACT (1 << 4) /**< abstract="true" */
#define XML_XSD_ELEM_TOPLEVEL (1 << 5) /**< a top-level declaration (set together with XML_XSD_ELEM_GLOBAL) */
#define XML_XSD_ELEM_REF (1 << 6) /**< a reference; not set (a resolved reference is the global declaration itself) */
#define XML_XSD_ELEM_BLOCK_EXTENSION (1 << 10) /**< block contains extension (from block, else blockDefault) */
#define XML_XSD_ELEM_BLOCK_RESTRICTION (1 << 11) /**< block contains restriction */
#define XML_XSD_ELEM_BLOCK_SUBSTITUTION (1 << 12) /**< block contains substitution */
#define XML_XSD_ELEM_FINAL_EXTENSION (1 << 13) /**< final contains extension (global declarations; from final, else finalDefault) */
#define XML_XSD_ELEM_FINAL_RESTRICTION (1 << 14) /**< final contains restriction */
#define XML_XSD_ELEM_SUBST_GROUP_HEAD (1 << 15) /**< head of a substitution group: substMembers lists the members */
#define XML_XSD_ELEM_INTERNAL_RESOLVED (1 << 16) /**< references resolved; not set */
#define XML_XSD_ELEM_INTERNAL_CHECKED (1 << 17) /**< constraints checked; not set */

/* Flags of attribute declarations (xmlSchemaAttributeDecl.flags) and of
 * attribute uses (xmlSchemaAttributeUse.flags). */
#define XML_XSD_ATTR_GLOBAL (1 << 0) /**< declaration: a top-level declaration */
#define XML_XSD_ATTR_FIXED (1 << 1) /**< declaration: defValue is a fixed value */
#define XML_XSD_ATTR_INTERNAL_RESOLVED (1 << 2) /**< declaration: type resolved; not set */
#define XML_XSD_ATTR_USE_FIXED (1 << 0) /**< attribute use: its defValue is a fixed value */

/* Attribute use occurrences (xmlSchemaAttributeUse.occurs). */
#define XML_XSD_ATTR_USE_REQUIRED 1 /**< use="required" */
#define XML_XSD_ATTR_USE_OPTIONAL 2 /**< use="optional" (the default) */
#define XML_XSD_ATTR_USE_PROHIBITED 3 /**< use="prohibited": kept as a prohibition record (kind 2001), never as a use */

/* Flags of the compiled schema (xmlSchema.flags), from the attributes of
 * the main document's schema element. */
#define XML_XSD_QUALIF_ELEM (1 << 0) /**< elementFormDefault="qualified" */
#define XML_XSD_QUALIF_ATTR (1 << 1) /**< attributeFormDefault="qualified" */
#define XML_XSD_FINAL_DEFAULT_EXTENSION (1 << 2) /**< finalDefault contains extension */
#define XML_XSD_FINAL_DEFAULT_RESTRICTION (1 << 3) /**< finalDefault contains restriction */
#define XML_XSD_FINAL_DEFAULT_LIST (1 << 4) /**< finalDefault contains list */
#define XML_XSD_FINAL_DEFAULT_UNION (1 << 5) /**< finalDefault contains union */
#define XML_XSD_BLOCK_DEFAULT_EXTENSION (1 << 6) /**< blockDefault contains extension */
#define XML_XSD_BLOCK_DEFAULT_RESTRICTION (1 << 7) /**< blockDefault contains restriction */
#define XML_XSD_BLOCK_DEFAULT_SUBSTITUTION (1 << 8) /**< blockDefault contains substitution */

/** A typed value, opaque: made by the parsing functions and the value
 * constructors below, freed with xmlSchemaFreeValue. */
typedef struct _xmlSchemaVal xmlSchemaVal;
/** Pointer to a typed value. */
typedef xmlSchemaVal *xmlSchemaValPtr;
/** A schema parser context, opaque: the source of the main schema
 * document, the dictionary, the error handlers and the construction state. */
typedef struct _xmlSchemaParserCtxt xmlSchemaParserCtxt;
/** Pointer to a schema parser context. */
typedef xmlSchemaParserCtxt *xmlSchemaParserCtxtPtr;
/** One schema document of a compiled schema (main, imported, included or
 * redefined), opaque; owned by the schema. */
typedef struct _xmlSchemaBucket xmlSchemaBucket;
/** Pointer to a schema document record. */
typedef xmlSchemaBucket *xmlSchemaBucketPtr;
/** A type definition (built-in, simple or complex). */
typedef struct _xmlSchemaType xmlSchemaType;
/** Pointer to a type definition. */
typedef xmlSchemaType *xmlSchemaTypePtr;

/** A growable list of component pointers. */
typedef struct _xmlSchemaItemList xmlSchemaItemList;
/** Pointer to an item list. */
typedef xmlSchemaItemList *xmlSchemaItemListPtr;
/** A growable list of component pointers: 20 slots at first, doubled when
 * full.  The list and its array belong to the schema that made it. */
struct _xmlSchemaItemList {
    void **items; /**< the entries; NULL while empty */
    int nbItems; /**< entries in use */
    int sizeItems; /**< allocated entries */
};

/** An annotation. */
typedef struct _xmlSchemaAnnot xmlSchemaAnnot;
/** Pointer to an annotation. */
typedef xmlSchemaAnnot *xmlSchemaAnnotPtr;
/** An annotation: the annotation element of the schema document, kept as
 * a node of the document (appinfo and documentation are not interpreted). */
struct _xmlSchemaAnnot {
    struct _xmlSchemaAnnot *next; /**< unused; NULL (a component keeps one annotation) */
    xmlNodePtr content; /**< the annotation element */
};

/** A constraining facet. */
typedef struct _xmlSchemaFacet xmlSchemaFacet;
/** Pointer to a facet. */
typedef xmlSchemaFacet *xmlSchemaFacetPtr;
/** A constraining facet of a simple type.  value is set by the parser;
 * val, regexp and whitespace are computed by xmlSchemaCheckFacet (during
 * compilation, or by a caller for a facet of its own). */
struct _xmlSchemaFacet {
    xmlSchemaTypeType type;       /**< facet kind, 1000 to 1011 */
    struct _xmlSchemaFacet *next; /**< next facet of the same type, in document order */
    const xmlChar *value;         /**< the value as written */
    xmlSchemaValPtr val;          /**< the computed value: bounds and enumerations as values of the restricted type, digit and length facets as integers; NULL for pattern and whiteSpace */
    int fixed;                    /**< 1 for fixed="true" */
    xmlRegexpPtr regexp;          /**< pattern: the compiled regular expression */
    int whitespace;               /**< whiteSpace: the whitespace kind (xmlSchemaWhitespaceValueType) */
    xmlNodePtr node;              /**< the facet element of the schema document */
    const xmlChar *id;            /**< the id attribute, or NULL */
    xmlSchemaAnnotPtr annot;      /**< the annotation, or NULL */
};

/** One facet of a type's facet set. */
typedef struct _xmlSchemaFacetLink xmlSchemaFacetLink;
/** Pointer to a facet link. */
typedef xmlSchemaFacetLink *xmlSchemaFacetLinkPtr;
/** One facet of a derived type's facet set (xmlSchemaType.facetSet): the
 * facets in force for the type, its own and those inherited from its base
 * types. */
struct _xmlSchemaFacetLink {
    struct _xmlSchemaFacetLink *next; /**< next link, NULL at the end */
    xmlSchemaFacetPtr facet; /**< the facet, borrowed from the type that defines it */
};

/** A member of a union's member types. */
typedef struct _xmlSchemaTypeLink xmlSchemaTypeLink;
/** Pointer to a type link. */
typedef xmlSchemaTypeLink *xmlSchemaTypeLinkPtr;
/** A member of a union's member types (xmlSchemaType.memberTypes), in the
 * order of memberTypes followed by the anonymous simpleType children. */
struct _xmlSchemaTypeLink {
    struct _xmlSchemaTypeLink *next; /**< next member, NULL at the end */
    xmlSchemaTypePtr type; /**< the member type, borrowed */
};

/** One namespace of a wildcard's set. */
typedef struct _xmlSchemaWildcardNs xmlSchemaWildcardNs;
/** Pointer to a wildcard namespace entry. */
typedef xmlSchemaWildcardNs *xmlSchemaWildcardNsPtr;
/** One namespace of a wildcard's set; value NULL stands for no namespace. */
struct _xmlSchemaWildcardNs {
    struct _xmlSchemaWildcardNs *next; /**< next entry, NULL at the end */
    const xmlChar *value; /**< the namespace name, or NULL for no namespace */
};

/** A wildcard. */
typedef struct _xmlSchemaWildcard xmlSchemaWildcard;
/** Pointer to a wildcard. */
typedef xmlSchemaWildcard *xmlSchemaWildcardPtr;
/** A wildcard: kind 2 (any, the term of a particle) or 21 (anyAttribute).
 * Exactly one of any, nsSet and negNsSet says which namespaces it allows. */
struct _xmlSchemaWildcard {
    xmlSchemaTypeType type;          /**< XML_XSD_KIND_ANY or XML_XSD_KIND_ANY_ATTRIBUTE */
    int any;                         /**< 1: every namespace (namespace absent or the any-namespace keyword) */
    int processContents;             /**< 1 skip, 2 lax, 3 strict (XML_XSD_CONTENT_PROCESS_...) */
    xmlSchemaWildcardNsPtr nsSet;    /**< the namespaces allowed, or NULL */
    xmlSchemaWildcardNsPtr negNsSet; /**< the one namespace excluded by the other-namespaces keyword, or NULL */
    xmlNodePtr node;                 /**< the any or anyAttribute element */
    const xmlChar *id;               /**< the id attribute, or NULL */
    xmlSchemaAnnotPtr annot;         /**< the annotation, or NULL */
};

/** A type definition: built-in (kind 1), simple (4) or complex (5).  The
 * built-in records come from the type table and are never changed; the
 * others belong to their schema. */
struct _xmlSchemaType {
    xmlSchemaTypeType type;        /**< XML_XSD_KIND_BASIC, XML_XSD_KIND_SIMPLE or XML_XSD_KIND_COMPLEX */
    struct _xmlSchemaType *next;   /**< unused; NULL (global types are found in xmlSchema.typeDecl) */
    const xmlChar *name;           /**< the name; NULL for an anonymous type */
    const xmlChar *targetNamespace; /**< the target namespace, or NULL */
    xmlNodePtr node;               /**< the simpleType or complexType element; NULL for built-in types */
    int flags;                     /**< XML_XSD_TYPE_... flags */
    xmlSchemaContentType contentType; /**< the content type */
    const xmlChar *base;           /**< base type name, until resolved */
    const xmlChar *baseNs;         /**< base type namespace name, until resolved */
    struct _xmlSchemaType *baseType; /**< the base type (anyType's is itself) */
    void *subtypes;                /**< complex type: the content particle (xmlSchemaParticle) or NULL for empty content; list type: the item type (xmlSchemaType) */
    xmlSchemaTypeLinkPtr memberTypes; /**< union type: the member types */
    xmlSchemaFacetPtr facets;      /**< the type's own facets, in document order */
    xmlSchemaFacetLinkPtr facetSet; /**< every facet in force (several pattern facets of one type are joined into one alternation) */
    xmlSchemaItemListPtr attrUses; /**< complex type: the attribute uses (xmlSchemaAttributeUse) once built; attribute uses, group references and prohibitions while parsing */
    xmlSchemaWildcardPtr attributeWildcard; /**< complex type: the complete attribute wildcard, or NULL */
    int builtInType;               /**< built-in type: its number (xmlSchemaValType); 0 otherwise */
    struct _xmlSchemaType *contentTypeDefinition; /**< complex type with simple content: the simple type of that content */
    xmlRegexpPtr contentModel;     /**< complex type with element-only or mixed content: the compiled content model, whose transitions carry the element declaration or wildcard matched */
    xmlSchemaAnnotPtr annot;       /**< the annotation, or NULL */
    struct _xmlSchemaType *redef;  /**< the type this one redefines, or NULL */
    const xmlChar *id;             /**< the id attribute, or NULL */
};

/** An element declaration. */
typedef struct _xmlSchemaElementDecl xmlSchemaElementDecl;
/** Pointer to an element declaration. */
typedef xmlSchemaElementDecl *xmlSchemaElementDeclPtr;
/** An element declaration (kind 14), global or local.  An element
 * reference in a content model resolves to the global declaration itself. */
struct _xmlSchemaElementDecl {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_ELEMENT */
    struct _xmlSchemaElementDecl *next; /**< unused; NULL */
    const xmlChar *name;            /**< the local name */
    const xmlChar *targetNamespace; /**< the namespace name, or NULL (unqualified local declarations) */
    xmlSchemaTypePtr subtypes;      /**< the type definition */
    const xmlChar *namedType;       /**< type name, until resolved */
    const xmlChar *namedTypeNs;     /**< type namespace name, until resolved */
    const xmlChar *substGroup;      /**< head name, until resolved */
    const xmlChar *substGroupNs;    /**< head namespace name, until resolved */
    struct _xmlSchemaElementDecl *refDecl; /**< the resolved substitution group head, or NULL */
    const xmlChar *value;           /**< default or fixed value (see the flags), or NULL */
    xmlSchemaValPtr defVal;         /**< its computed value, or NULL */
    void *idcs;                     /**< first identity constraint (xmlSchemaIdentityConstraint), or NULL */
    xmlNodePtr node;                /**< the element element of the schema document */
    int flags;                      /**< XML_XSD_ELEM_... flags */
    xmlSchemaItemListPtr substMembers; /**< the members (xmlSchemaElementDecl), for a substitution group head */
    xmlSchemaAnnotPtr annot;        /**< the annotation, or NULL */
    const xmlChar *id;              /**< the id attribute, or NULL */
};

/** An attribute declaration. */
typedef struct _xmlSchemaAttributeDecl xmlSchemaAttributeDecl;
/** Pointer to an attribute declaration. */
typedef xmlSchemaAttributeDecl *xmlSchemaAttributeDeclPtr;
/** An attribute declaration (kind 15), global or local.  The value
 * constraint of a local declaration is kept on its attribute use. */
struct _xmlSchemaAttributeDecl {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_ATTRIBUTE */
    struct _xmlSchemaAttributeDecl *next; /**< unused; NULL */
    const xmlChar *name;            /**< the local name */
    const xmlChar *targetNamespace; /**< the namespace name, or NULL */
    const xmlChar *typeName;        /**< type name, until resolved */
    const xmlChar *typeNs;          /**< type namespace name, until resolved */
    xmlSchemaTypePtr subtypes;      /**< the simple type (anySimpleType when none is given) */
    const xmlChar *defValue;        /**< default or fixed value (see the flags), or NULL */
    xmlSchemaValPtr defVal;         /**< its computed value, or NULL */
    int flags;                      /**< XML_XSD_ATTR_... flags */
    xmlNodePtr node;                /**< the attribute element; NULL for the built-in xml: attributes */
    xmlSchemaAnnotPtr annot;        /**< the annotation, or NULL */
    const xmlChar *id;              /**< the id attribute, or NULL */
};

/** An attribute use. */
typedef struct _xmlSchemaAttributeUse xmlSchemaAttributeUse;
/** Pointer to an attribute use. */
typedef xmlSchemaAttributeUse *xmlSchemaAttributeUsePtr;
/** An attribute use (kind 26): an attribute declaration as used by a
 * complex type or an attribute group, with its own occurrence and value
 * constraint. */
struct _xmlSchemaAttributeUse {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_ATTRIBUTE_USE */
    struct _xmlSchemaAttributeUse *next; /**< unused; NULL */
    xmlSchemaAttributeDeclPtr attrDecl; /**< the declaration (for a reference, the global one once resolved) */
    int occurs;                     /**< XML_XSD_ATTR_USE_REQUIRED or XML_XSD_ATTR_USE_OPTIONAL */
    const xmlChar *defValue;        /**< the use's default or fixed value, or NULL */
    xmlSchemaValPtr defVal;         /**< its computed value, or NULL */
    int flags;                      /**< XML_XSD_ATTR_USE_FIXED */
    xmlNodePtr node;                /**< the attribute element */
};

/** A particle. */
typedef struct _xmlSchemaParticle xmlSchemaParticle;
/** Pointer to a particle. */
typedef xmlSchemaParticle *xmlSchemaParticlePtr;
/** A particle (kind 25): a term with its occurrence range. */
struct _xmlSchemaParticle {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_PARTICLE */
    int minOccurs;                  /**< minOccurs */
    int maxOccurs;                  /**< maxOccurs; XML_XSD_UNBOUNDED for unbounded */
    void *term;                     /**< element declaration, model group or wildcard (a group reference takes the referenced definition's model group) */
    struct _xmlSchemaParticle *next; /**< next particle of the same model group, NULL at the end */
    xmlNodePtr node;                /**< the schema element it comes from */
};

/** A model group. */
typedef struct _xmlSchemaModelGroup xmlSchemaModelGroup;
/** Pointer to a model group. */
typedef xmlSchemaModelGroup *xmlSchemaModelGroupPtr;
/** A model group (kinds 6 to 8: sequence, choice, all). */
struct _xmlSchemaModelGroup {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_SEQUENCE, XML_XSD_KIND_CHOICE or XML_XSD_KIND_ALL */
    xmlSchemaParticlePtr children;  /**< first particle, or NULL for an empty group */
    xmlNodePtr node;                /**< the sequence, choice or all element, or NULL */
    xmlSchemaAnnotPtr annot;        /**< the annotation, or NULL */
};

/** A model group definition. */
typedef struct _xmlSchemaModelGroupDef xmlSchemaModelGroupDef;
/** Pointer to a model group definition. */
typedef xmlSchemaModelGroupDef *xmlSchemaModelGroupDefPtr;
/** A model group definition (kind 17): a named, global model group. */
struct _xmlSchemaModelGroupDef {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_GROUP */
    const xmlChar *name;            /**< the name */
    const xmlChar *targetNamespace; /**< the namespace name, or NULL */
    xmlSchemaModelGroupPtr children; /**< the model group, or NULL when the definition has none */
    xmlNodePtr node;                /**< the group element */
    int flags;                      /**< internal marks of the compiler (redefinition) */
    xmlSchemaAnnotPtr annot;        /**< the annotation, or NULL */
};

/** An attribute group definition. */
typedef struct _xmlSchemaAttributeGroup xmlSchemaAttributeGroup;
/** Pointer to an attribute group definition. */
typedef xmlSchemaAttributeGroup *xmlSchemaAttributeGroupPtr;
/** An attribute group definition (kind 16): a named, global set of
 * attribute uses with an optional wildcard. */
struct _xmlSchemaAttributeGroup {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_ATTRIBUTEGROUP */
    const xmlChar *name;            /**< the name */
    const xmlChar *targetNamespace; /**< the namespace name, or NULL */
    xmlSchemaItemListPtr attrUses;  /**< the attribute uses and references to other attribute groups, or NULL */
    xmlSchemaWildcardPtr attributeWildcard; /**< the attribute wildcard, or NULL */
    xmlNodePtr node;                /**< the attributeGroup element */
    int flags;                      /**< internal marks of the compiler (redefinition) */
    xmlSchemaAnnotPtr annot;        /**< the annotation, or NULL */
};

/** A notation declaration. */
typedef struct _xmlSchemaNotationDecl xmlSchemaNotationDecl;
/** Pointer to a notation declaration. */
typedef xmlSchemaNotationDecl *xmlSchemaNotationDeclPtr;
/** A notation declaration (kind 18). */
struct _xmlSchemaNotationDecl {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_NOTATION */
    const xmlChar *name;            /**< the name */
    const xmlChar *targetNamespace; /**< the namespace name, or NULL */
    const xmlChar *publicId;        /**< the public attribute, or NULL */
    const xmlChar *systemId;        /**< the system attribute, or NULL */
    xmlNodePtr node;                /**< the notation element */
    xmlSchemaAnnotPtr annot;        /**< the annotation, or NULL */
};

/** The selector or a field of an identity constraint. */
typedef struct _xmlSchemaIDCSelect xmlSchemaIDCSelect;
/** Pointer to a selector or field. */
typedef xmlSchemaIDCSelect *xmlSchemaIDCSelectPtr;
/** The selector or one field of an identity constraint: its XPath text and
 * the streaming pattern compiled from it with the namespaces in scope. */
struct _xmlSchemaIDCSelect {
    struct _xmlSchemaIDCSelect *next; /**< next field, NULL at the end (and for the selector) */
    const xmlChar *xpath;           /**< the xpath attribute */
    void *xpathComp;                /**< compiled streaming pattern (xmlPatternPtr), owned by the schema */
    xmlNodePtr node;                /**< the selector or field element */
};

/** An identity constraint. */
typedef struct _xmlSchemaIdentityConstraint xmlSchemaIdentityConstraint;
/** Pointer to an identity constraint. */
typedef xmlSchemaIdentityConstraint *xmlSchemaIdentityConstraintPtr;
/** An identity constraint (kinds 22 to 24: unique, key, keyref), declared on
 * an element declaration. */
struct _xmlSchemaIdentityConstraint {
    xmlSchemaTypeType type;         /**< XML_XSD_KIND_IDC_UNIQUE, XML_XSD_KIND_IDC_KEY or XML_XSD_KIND_IDC_KEYREF */
    struct _xmlSchemaIdentityConstraint *next; /**< next constraint of the same element */
    const xmlChar *name;            /**< the name */
    const xmlChar *targetNamespace; /**< the namespace name, or NULL */
    xmlSchemaIDCSelectPtr selector; /**< the selector */
    xmlSchemaIDCSelectPtr fields;   /**< the first field */
    int nbFields;                   /**< the number of fields */
    const xmlChar *referName;       /**< keyref: the referenced constraint, until resolved */
    const xmlChar *referNs;         /**< keyref: its namespace name, until resolved */
    struct _xmlSchemaIdentityConstraint *refer; /**< keyref: the referenced key or unique */
    xmlNodePtr node;                /**< the unique, key or keyref element */
    xmlSchemaAnnotPtr annot;        /**< the annotation, or NULL */
};

/** A compiled schema, made by xmlSchemaParse and freed with xmlSchemaFree.
 * The tables of global components are keyed by (local name, namespace
 * name) and cover every namespace of the schema, imported ones included:
 * xmlHashLookup2(schema->elemDecl, name, ns) finds a global element
 * declaration.  They hold borrowed pointers; the schema owns the records. */
struct _xmlSchema {
    const xmlChar *targetNamespace; /**< target namespace of the main document, or NULL */
    int flags;                      /**< XML_XSD_QUALIF_..., XML_XSD_FINAL_DEFAULT_... and XML_XSD_BLOCK_DEFAULT_... flags */
    xmlHashTablePtr typeDecl;       /**< global type definitions (xmlSchemaType) */
    xmlHashTablePtr attrDecl;       /**< global attribute declarations (xmlSchemaAttributeDecl) */
    xmlHashTablePtr attrgrpDecl;    /**< attribute group definitions (xmlSchemaAttributeGroup) */
    xmlHashTablePtr elemDecl;       /**< global element declarations (xmlSchemaElementDecl) */
    xmlHashTablePtr notaDecl;       /**< notation declarations (xmlSchemaNotationDecl) */
    xmlHashTablePtr groupDecl;      /**< model group definitions (xmlSchemaModelGroupDef) */
    xmlHashTablePtr idcDef;         /**< identity constraints (xmlSchemaIdentityConstraint) */
    xmlHashTablePtr schemasImports; /**< namespace name ("##" for none) to bucket */
    xmlSchemaItemListPtr buckets;   /**< every schema document (xmlSchemaBucket), the main one first */
    xmlSchemaAnnotPtr annot;        /**< the first annotation of the main document, or NULL */
    xmlDictPtr dict;                /**< the dictionary of the schema's strings, shared with the parser context */
    int preserve;                   /**< the main document is the caller's */
    const xmlChar *name;            /**< unused; NULL */
    const xmlChar *id;              /**< the id attribute of the main document's schema element, or NULL */
    const xmlChar *version;         /**< its version attribute, or NULL */
    void *internals;                /**< the library's construction data */
};

/** printf-style receiver of schema parser errors: ctx is the pointer given
 * to xmlSchemaSetParserErrors, msg the format of the report. */
typedef void (*xmlSchemaValidityErrorFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
/** printf-style receiver of schema parser warnings, called like
 * xmlSchemaValidityErrorFunc. */
typedef void (*xmlSchemaValidityWarningFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);

/* ---- Datatypes -------------------------------------------------------- */

/** Builds the built-in type table (46 type records, looked up by number or
 * by name) if it does not exist yet; the lookups and parsers below call it
 * on demand.  Safe to call from several threads at once.  0 on success
 * (also when the table exists), -1 when it cannot be built (an
 * out-of-memory report in domain XML_DOMAIN_DATATYPE). */
OSTREL_PUBFUN int xmlSchemaInitTypes(void);
/** Frees the built-in type table (xmlCleanupParser calls it).  Every record
 * obtained from it, and every compiled schema, which refers to it, becomes
 * invalid: free schemas first and call it only when no other thread uses
 * the datatypes.  A later lookup builds the table again. */
OSTREL_PUBFUN void xmlSchemaCleanupTypes(void);
/** The built-in type record of a number (XML_XSD_STRING to
 * XML_XSD_ANYSIMPLETYPE), owned by the library and read-only.  NULL for a
 * number outside that range or when the table cannot be built. */
OSTREL_PUBFUN xmlSchemaTypePtr xmlSchemaGetBuiltInType(xmlSchemaValType type);
/** The built-in type record named name in the namespace ns, which must be
 * XML_XSD_NAMESPACE; owned by the library.  NULL for a NULL name, an unknown
 * name or another namespace. */
OSTREL_PUBFUN xmlSchemaTypePtr xmlSchemaGetPredefinedType(const xmlChar *name, const xmlChar *ns);
/** The item type of a built-in list type: NMTOKEN for NMTOKENS, IDREF for
 * IDREFS, ENTITY for ENTITIES.  NULL for any other type and for NULL. */
OSTREL_PUBFUN xmlSchemaTypePtr xmlSchemaGetBuiltInListSimpleTypeItemType(xmlSchemaTypePtr type);
/** Whether a built-in type accepts a facet kind (XML_XSD_KIND_FACET_...):
 * string, QName, NOTATION, anyURI and the binary types accept pattern,
 * enumeration, whiteSpace and the length facets; decimal the bounds,
 * totalDigits, fractionDigits, pattern, enumeration and whiteSpace; the date
 * and time types, duration, float and double the bounds, pattern,
 * enumeration and whiteSpace; boolean pattern and whiteSpace; the derived
 * built-in types none.  1 when the built-in type accepts the facet kind, 0
 * when not, -1 for NULL or a type that is not built in. */
OSTREL_PUBFUN int xmlSchemaIsBuiltInTypeFacet(xmlSchemaTypePtr type, int facetType);

/** Parses value as a value of the built-in type (a NULL value counts as "").
 * The text is first whitespace-replaced for normalizedString and collapsed
 * for every type but string, anyType and anySimpleType.  Without a node,
 * QName prefixes are not resolved (the value keeps the name as written)
 * and ENTITY, ENTITIES and NOTATION are invalid (3).  0 valid, a positive
 * number when invalid, -1 for NULL, a type that is not built in, or an
 * allocation failure.  val, when given, is set to NULL and then receives a
 * new value record the caller frees with xmlSchemaFreeValue; no record is
 * made for xs:string (see xmlSchemaValPredefTypeNodeNoNorm). */
OSTREL_PUBFUN int xmlSchemaValidatePredefinedType(xmlSchemaTypePtr type, const xmlChar *value,
                                              xmlSchemaValPtr *val);
/** As xmlSchemaValidatePredefinedType, for the text of node (an element or
 * attribute of a document, may be NULL).  The node resolves QName and
 * NOTATION prefixes (an unbound prefix is invalid, 1).  On an attribute, ID
 * and IDREF values are registered in the document's ID and reference tables
 * (a duplicate ID gives 2) and the attribute is typed ID, IDREF, IDREFS,
 * ENTITY or ENTITIES accordingly.  ENTITY and ENTITIES need a node in a
 * document (else 3) whose DTD declares the entity as unparsed (else 4);
 * NOTATION needs a node in a document (else 3) and a declared notation. */
OSTREL_PUBFUN int xmlSchemaValPredefTypeNode(xmlSchemaTypePtr type, const xmlChar *value,
                                         xmlSchemaValPtr *val, xmlNodePtr node);
/** As xmlSchemaValPredefTypeNode, for a text the caller has already
 * normalised: no whitespace processing is applied, and val also receives a
 * record for xs:string. */
OSTREL_PUBFUN int xmlSchemaValPredefTypeNodeNoNorm(xmlSchemaTypePtr type, const xmlChar *value,
                                               xmlSchemaValPtr *val, xmlNodePtr node);

/* Values. */
/** A new value of type XML_XSD_STRING (any other type gives NULL) holding
 * value, which it takes over: value must come from the allocation hooks and
 * is freed with the record (xmlSchemaFreeValue).  NULL on allocation
 * failure, value then staying the caller's. */
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaNewStringValue(xmlSchemaValType type, const xmlChar *value);
/** A new QName value taking over localName and namespaceName (NULL for no
 * namespace), both from the allocation hooks and freed with the record.
 * NULL on allocation failure, the strings then staying the caller's. */
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaNewQNameValue(const xmlChar *namespaceName,
                                                 const xmlChar *localName);
/** A new NOTATION value taking over name and ns (NULL for no namespace), as
 * xmlSchemaNewQNameValue does. */
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaNewNOTATIONValue(const xmlChar *name, const xmlChar *ns);
/** A copy of val and of the values chained after it, with their strings,
 * which the caller frees with xmlSchemaFreeValue.  NULL for NULL, when the
 * chain holds a value of a list type or of anyType (these cannot be copied),
 * or on allocation failure. */
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaCopyValue(xmlSchemaValPtr val);
/** Frees val, its strings and every value chained after it; NULL is
 * ignored. */
OSTREL_PUBFUN void xmlSchemaFreeValue(xmlSchemaValPtr val);
/** Chains cur after prev (replacing, without freeing, what followed prev);
 * freeing the head then frees both.  0, or -1 when either is NULL. */
OSTREL_PUBFUN int xmlSchemaValueAppend(xmlSchemaValPtr prev, xmlSchemaValPtr cur);
/** The value chained after cur, or NULL at the end and for NULL. */
OSTREL_PUBFUN xmlSchemaValPtr xmlSchemaValueGetNext(xmlSchemaValPtr cur);
/** The text of a value of the string family (string, normalizedString,
 * token, language, NMTOKEN, Name, NCName, ID, IDREF, ENTITY, anyURI,
 * anySimpleType), owned by the value.  NULL for other types and for NULL. */
OSTREL_PUBFUN const xmlChar *xmlSchemaValueGetAsString(xmlSchemaValPtr val);
/** 1 for a true boolean value; 0 for a false one, other types and NULL. */
OSTREL_PUBFUN int xmlSchemaValueGetAsBoolean(xmlSchemaValPtr val);
/** The built-in type number of val; XML_XSD_UNKNOWN for NULL. */
OSTREL_PUBFUN xmlSchemaValType xmlSchemaGetValType(xmlSchemaValPtr val);

/** Whitespace replace: a new copy of value with each tab, line feed and
 * carriage return turned into a space, which the caller frees with xmlFree.
 * NULL when the text needs no change, for NULL and on allocation failure. */
OSTREL_PUBFUN xmlChar *xmlSchemaWhiteSpaceReplace(const xmlChar *value);
/** Whitespace collapse: a new copy of value without leading and trailing
 * spaces, tabs, line feeds and carriage returns, each inner run of them
 * turned into one space, which the caller frees with xmlFree.  NULL when
 * the text needs no change, for NULL and on allocation failure. */
OSTREL_PUBFUN xmlChar *xmlSchemaCollapseString(const xmlChar *value);

/** Compares two values, each under the whitespace kind of its type
 * (preserve for string and anySimpleType, replace for normalizedString,
 * collapse for the others): -1 when x is less than y, 0 when equal, 1 when
 * greater, 2 when incomparable, -2 on error (NULL, values of unrelated types,
 * values of list types).  Strings both under preserve are only equal (0) or
 * not (2); QName and NOTATION values likewise; decimal and integer values
 * compare with each other, float and double values too; durations and
 * dates may be incomparable (2), for instance a time with and one without
 * timezone that are less than 14 hours apart. */
OSTREL_PUBFUN int xmlSchemaCompareValues(xmlSchemaValPtr x, xmlSchemaValPtr y);
/** As xmlSchemaCompareValues, with the whitespace kinds xws of x and yws of
 * y given by the caller (they matter for the string family only). */
OSTREL_PUBFUN int xmlSchemaCompareValuesWhtsp(xmlSchemaValPtr x, xmlSchemaWhitespaceValueType xws,
                                          xmlSchemaValPtr y, xmlSchemaWhitespaceValueType yws);

/** Checks a value against a facet: value is its lexical text, val its
 * computed value (as parsed for the type), base the type whose values are
 * checked (its nearest built-in ancestor decides how length facets
 * measure).  Bounds compare val with the facet's computed value, digit
 * facets need a decimal val, pattern matches the facet's compiled
 * expression (set by xmlSchemaCheckFacet) against the value's text,
 * enumeration compares value with the facet's text, whiteSpace always
 * passes.  0 when satisfied; when not, the code of the facet: 1830 length,
 * 1831 minLength, 1832 maxLength, 1833 minInclusive, 1834 maxInclusive, 1835
 * minExclusive, 1836 maxExclusive, 1837 totalDigits, 1838 fractionDigits,
 * 1839 pattern, 1840 enumeration; -1 on error (NULL base or facet, a
 * missing computed value or expression, bounds of an unrelated type, an unknown
 * facet kind; a failing pattern match returns its own negative code). */
OSTREL_PUBFUN int xmlSchemaValidateFacet(xmlSchemaTypePtr base, xmlSchemaFacetPtr facet,
                                     const xmlChar *value, xmlSchemaValPtr val);
/** As xmlSchemaValidateFacet, with the value type valType given directly and
 * the whitespace kinds of the facet (fws) and of the value (ws): bounds
 * compare under these kinds, and when both are known an enumeration
 * compares val with the facet's computed value instead of the texts. */
OSTREL_PUBFUN int xmlSchemaValidateFacetWhtsp(xmlSchemaFacetPtr facet,
                                          xmlSchemaWhitespaceValueType fws,
                                          xmlSchemaValType valType, const xmlChar *value,
                                          xmlSchemaValPtr val, xmlSchemaWhitespaceValueType ws);
/** Checks a value against a length, minLength or maxLength facet whose
 * value is an integer.  The length is the byte count for hexBinary and
 * base64Binary (from val), the number of characters after collapsing for
 * token and its derived types and anyURI, the number of characters for
 * string, and the collapsed character count for normalizedString; QName
 * and NOTATION always pass; other types count as length 0.  length, when
 * given, receives the length measured.  0, 1830, 1831 or 1832 (see
 * xmlSchemaValidateFacet), or -1 for NULL, another facet kind, a facet
 * without integral value or a binary value without val. */
OSTREL_PUBFUN int xmlSchemaValidateLengthFacet(xmlSchemaTypePtr type, xmlSchemaFacetPtr facet,
                                           const xmlChar *value, xmlSchemaValPtr val,
                                           unsigned long *length);
/** As xmlSchemaValidateLengthFacet, with the value type valType given
 * directly and the whitespace kind ws of the value: a string under
 * collapse counts its collapsed characters, a normalizedString under
 * preserve or replace all its characters. */
OSTREL_PUBFUN int xmlSchemaValidateLengthFacetWhtsp(xmlSchemaFacetPtr facet,
                                                xmlSchemaValType valType,
                                                const xmlChar *value, xmlSchemaValPtr val,
                                                unsigned long *length,
                                                xmlSchemaWhitespaceValueType ws);
/** Checks the item count actualLen of a list value against a length,
 * minLength or maxLength facet (value is not used).  0 when satisfied;
 * 1830, 1831 or 1832 when not, expectedLen (when given) then receiving the
 * facet's value; -1 for a NULL facet or another facet kind. */
OSTREL_PUBFUN int xmlSchemaValidateListSimpleTypeFacet(xmlSchemaFacetPtr facet, const xmlChar *value,
                                                   unsigned long actualLen,
                                                   unsigned long *expectedLen);
/** The facet's computed value as an unsigned long, saturating at ULONG_MAX;
 * 0 for NULL, a facet without computed value, or a value that is not a
 * non-negative integer. */
OSTREL_PUBFUN unsigned long xmlSchemaGetFacetValueAsULong(xmlSchemaFacetPtr facet);

/** The canonical text of val (only val, not the values chained after it),
 * as a new string in *retValue that the caller frees with xmlFree.  0 on
 * success; 1 for a value type without canonical form (the list types,
 * anyType, anySimpleType), *retValue then holding a new "???"; -1 for NULL
 * arguments or on allocation failure (*retValue NULL). */
OSTREL_PUBFUN int xmlSchemaGetCanonValue(xmlSchemaValPtr val, const xmlChar **retValue);
/** As xmlSchemaGetCanonValue, with string and normalizedString values
 * whitespace-processed by ws (preserve, replace or collapse; a
 * normalizedString is replaced at least); -1 for a ws outside these
 * three. */
OSTREL_PUBFUN int xmlSchemaGetCanonValueWhtsp(xmlSchemaValPtr val, const xmlChar **retValue,
                                          xmlSchemaWhitespaceValueType ws);

/* ---- Components and schema parsing ------------------------------------ */

/* Component utilities for records a caller builds; the components of a
 * compiled schema belong to it and go with xmlSchemaFree only. */
/** A new facet record, zeroed (set its kind and value, then compute it with
 * xmlSchemaCheckFacet), which the caller frees with xmlSchemaFreeFacet.
 * NULL on allocation failure. */
OSTREL_PUBFUN xmlSchemaFacetPtr xmlSchemaNewFacet(void);
/** Frees a facet record with its computed value and compiled expression;
 * its strings and annotation stay.  NULL is ignored. */
OSTREL_PUBFUN void xmlSchemaFreeFacet(xmlSchemaFacetPtr facet);
/** Frees a wildcard record with its namespace entries; the strings and the
 * annotation stay.  NULL is ignored. */
OSTREL_PUBFUN void xmlSchemaFreeWildcard(xmlSchemaWildcardPtr wildcard);
/** Frees a type record with its facets (xmlSchemaFreeFacet), facet links,
 * member type links, attribute use list (not the uses) and compiled content
 * model; the types, particles, wildcard and strings it points to stay.  NULL
 * and built-in types are ignored. */
OSTREL_PUBFUN void xmlSchemaFreeType(xmlSchemaTypePtr type);
/** Checks a facet's value against the type it restricts and computes the
 * facet (replacing any earlier result): bounds are parsed as values of the
 * type's nearest built-in ancestor and enumerations as values of the type
 * into val; totalDigits as a positiveInteger and fractionDigits and the
 * length facets as nonNegativeIntegers into val; a pattern is compiled into
 * regexp; whiteSpace must be preserve, replace or collapse (into
 * whitespace).  0 valid (also for other facet kinds), 3038 when the value is
 * not valid, -1 for a NULL facet or type or an internal failure.  Errors are
 * reported only when a parser context is given, through its handlers and
 * counted as its errors. */
OSTREL_PUBFUN int xmlSchemaCheckFacet(xmlSchemaFacetPtr facet, xmlSchemaTypePtr typeDecl,
                                  xmlSchemaParserCtxtPtr ctxt);

/** A parser context for the schema document at URL (a file name or URI, read
 * through the I/O layer with entity substitution), with a new dictionary.
 * The caller frees it with xmlSchemaFreeParserCtxt.  NULL for a NULL URL or
 * on allocation failure. */
OSTREL_PUBFUN xmlSchemaParserCtxtPtr xmlSchemaNewParserCtxt(const char *URL);
/** A parser context for the schema document in buffer (size bytes), which
 * is read, not copied, by xmlSchemaParse and must stay valid while the
 * context parses; the document's URL becomes "in_memory_buffer".  NULL for
 * a NULL buffer, a size of 0 or less, or on allocation failure. */
OSTREL_PUBFUN xmlSchemaParserCtxtPtr xmlSchemaNewMemParserCtxt(const char *buffer, int size);
/** A parser context for a schema document the caller has parsed.  The
 * document stays the caller's: it is not modified, not freed with the
 * context or the schema, and must outlive every schema compiled from it
 * (their node fields point into it).  NULL for NULL or on allocation
 * failure. */
OSTREL_PUBFUN xmlSchemaParserCtxtPtr xmlSchemaNewDocParserCtxt(xmlDocPtr doc);
/** Frees a parser context and releases its reference to the dictionary
 * (schemas compiled with it keep theirs).  NULL is ignored. */
OSTREL_PUBFUN void xmlSchemaFreeParserCtxt(xmlSchemaParserCtxtPtr ctxt);
/** Sets printf-style receivers of the context's errors and warnings and the
 * pointer ctx they are given (shared with the structured receiver:
 * setting either replaces it).  A structured receiver, when set, takes
 * precedence; without any receiver reports go to the thread's handlers
 * (xmlSetGenericErrorFunc, xmlSetStructuredErrorFunc).  NULL ctxt is
 * ignored. */
OSTREL_PUBFUN void xmlSchemaSetParserErrors(xmlSchemaParserCtxtPtr ctxt,
                                        xmlSchemaValidityErrorFunc err,
                                        xmlSchemaValidityWarningFunc warn, void *ctx);
/** Sets a structured receiver of the context's reports, given ctx and the
 * error record (domain XML_DOMAIN_SCHEMASP, the schema node concerned, level
 * error or warning); it takes precedence over the printf-style receivers.
 * NULL ctxt is ignored. */
OSTREL_PUBFUN void xmlSchemaSetParserStructuredErrors(xmlSchemaParserCtxtPtr ctxt,
                                                  xmlStructuredErrorFunc serror, void *ctx);
/** Stores the context's printf-style receivers and their pointer in the
 * locations given (each may be NULL).  0, or -1 for a NULL context. */
OSTREL_PUBFUN int xmlSchemaGetParserErrors(xmlSchemaParserCtxtPtr ctxt,
                                       xmlSchemaValidityErrorFunc *err,
                                       xmlSchemaValidityWarningFunc *warn, void **ctx);
/** Compiles the context's schema document, with every document it imports,
 * includes or redefines, into a schema: parses the components, resolves
 * their references, checks the schema component constraints, derives the
 * facets and builds the content models.  Problems are reported through the
 * context's receivers (domain XML_DOMAIN_SCHEMASP; warnings do not fail the
 * build).  The schema, which the caller frees with xmlSchemaFree and which
 * may outlive the context (it holds its own reference to the shared
 * dictionary); NULL for NULL, after any error (what was built is freed), or
 * when the built-in types cannot be initialised.  A context may compile
 * again; each call reads its source anew. */
OSTREL_PUBFUN xmlSchemaPtr xmlSchemaParse(xmlSchemaParserCtxtPtr ctxt);
/** Frees a compiled schema: its components, documents (not a caller's) and
 * its reference to the dictionary.  NULL is ignored. */
OSTREL_PUBFUN void xmlSchemaFree(xmlSchemaPtr schema);
/** Writes a debugging listing of the schema to output: its name and target
 * namespace, then each global type (kind, content type, base type,
 * attribute uses and, for complex types, the particle tree) and each
 * global element declaration.  "Schemas: NULL" for a NULL schema; nothing
 * for a NULL output. */
OSTREL_PUBFUN void xmlSchemaDump(FILE *output, xmlSchemaPtr schema);

/* ---- Validating instances --------------------------------------------- */

/** Option bits of a validation context. */
typedef enum {
    XML_SCHEMA_VALIDATE_CREATE_DEFAULTS = 1 << 0 /**< add defaulted attributes and element values to the tree */
} xmlSchemaValidOption;

/** Answers the file name and line of the event being validated: 0 on
 * success, -1 when unknown. */
typedef int (*xmlSchemaValidityLocatorFunc)(void *ctx, const char **file, unsigned long *line);

/** The link a SAX plug puts between a parser and its original handlers. */
typedef struct _xmlSchemaSAXPlug xmlSchemaSAXPlugStruct;
/** A plug made by xmlSchemaSAXPlug, removed with xmlSchemaSAXUnplug. */
typedef xmlSchemaSAXPlugStruct *xmlSchemaSAXPlugPtr;

/** A new validation context over schema (not owned; NULL: the schema is
 * assembled from the instance's schema location attributes).  Free it with
 * xmlSchemaFreeValidCtxt; NULL on allocation failure. */
OSTREL_PUBFUN xmlSchemaValidCtxtPtr xmlSchemaNewValidCtxt(xmlSchemaPtr schema);
/** Frees a validation context and everything it owns (not the schema it
 * was given). */
OSTREL_PUBFUN void xmlSchemaFreeValidCtxt(xmlSchemaValidCtxtPtr ctxt);
/** Sets the printf-style error and warning receivers (also on the
 * context's schema parser). */
OSTREL_PUBFUN void xmlSchemaSetValidErrors(xmlSchemaValidCtxtPtr ctxt, xmlSchemaValidityErrorFunc err,
                                       xmlSchemaValidityWarningFunc warn, void *ctx);
/** Sets the structured receiver and clears the printf-style ones. */
OSTREL_PUBFUN void xmlSchemaSetValidStructuredErrors(xmlSchemaValidCtxtPtr ctxt, xmlStructuredErrorFunc serror,
                                                 void *ctx);
/** Reads the printf-style receivers; 0 on success, -1 for a NULL context. */
OSTREL_PUBFUN int xmlSchemaGetValidErrors(xmlSchemaValidCtxtPtr ctxt, xmlSchemaValidityErrorFunc *err,
                                      xmlSchemaValidityWarningFunc *warn, void **ctx);
/** Sets the option bits (xmlSchemaValidOption); -1 for an unknown bit or a
 * NULL context, leaving the options unchanged. */
OSTREL_PUBFUN int xmlSchemaSetValidOptions(xmlSchemaValidCtxtPtr ctxt, int options);
/** The option bits, or -1 for a NULL context. */
OSTREL_PUBFUN int xmlSchemaValidCtxtGetOptions(xmlSchemaValidCtxtPtr ctxt);
/** 1 when the last validation found no error, 0 when it did, -1 for NULL. */
OSTREL_PUBFUN int xmlSchemaIsValid(xmlSchemaValidCtxtPtr ctxt);
/** Sets the file name used in reports (copied; NULL clears it). */
OSTREL_PUBFUN void xmlSchemaValidateSetFilename(xmlSchemaValidCtxtPtr vctxt, const char *filename);
/** Sets the function that gives the position of the current event. */
OSTREL_PUBFUN void xmlSchemaValidateSetLocator(xmlSchemaValidCtxtPtr vctxt, xmlSchemaValidityLocatorFunc f,
                                           void *ctxt);
/** The parser context of a running stream validation, or NULL (borrowed). */
OSTREL_PUBFUN xmlParserCtxtPtr xmlSchemaValidCtxtGetParserCtxt(xmlSchemaValidCtxtPtr ctxt);
/** Validates a document tree: 0 valid, the code of the last error, or -1
 * on an internal or API error. */
OSTREL_PUBFUN int xmlSchemaValidateDoc(xmlSchemaValidCtxtPtr ctxt, xmlDocPtr instance);
/** Validates one element and its subtree: 0, an error code, or -1. */
OSTREL_PUBFUN int xmlSchemaValidateOneElement(xmlSchemaValidCtxtPtr ctxt, xmlNodePtr elem);
/** Parses input (consumed in every case) while validating, relaying the
 * events to sax with user_data: 0, the last validation error code, the
 * parser's error when the document is not well-formed, or -1. */
OSTREL_PUBFUN int xmlSchemaValidateStream(xmlSchemaValidCtxtPtr ctxt, xmlParserInputBufferPtr input,
                                      xmlCharEncoding enc, xmlSAXHandlerPtr sax, void *user_data);
/** xmlSchemaValidateStream over the file, without handlers. */
OSTREL_PUBFUN int xmlSchemaValidateFile(xmlSchemaValidCtxtPtr ctxt, const char *filename, int options);
/** Puts the validator between a parser and its handlers: *sax and
 * *user_data are replaced by the plug's.  The plug is freed by
 * xmlSchemaSAXUnplug; NULL when the table cannot be plugged. */
OSTREL_PUBFUN xmlSchemaSAXPlugPtr xmlSchemaSAXPlug(xmlSchemaValidCtxtPtr ctxt, xmlSAXHandlerPtr *sax,
                                               void **user_data);
/** Restores the handlers and frees the plug: 0, or -1 for a non-plug. */
OSTREL_PUBFUN int xmlSchemaSAXUnplug(xmlSchemaSAXPlugPtr plug);

OSTREL_END_DECLS

#endif /* OSTREL_SCHEMAS_H */
