/** @file
 * Entity records, the predefined entities, entity tables on a DTD and the
 * escaping of text and attribute values. */
#ifndef OSTREL_ENTITIES_H
#define OSTREL_ENTITIES_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>

OSTREL_BEGIN_DECLS

/** The kind of an entity (xmlEntity.entityType). */
typedef enum OSTREL_ENUM_INT_BASE {
    XML_ENT_INTERNAL_GENERAL = 1, /**< internal general entity */
    XML_ENT_EXTERNAL_PARSED = 2, /**< external parsed general entity */
    XML_ENT_EXTERNAL_UNPARSED = 3, /**< external unparsed entity (has a notation) */
    XML_ENT_INTERNAL_PARAMETER = 4, /**< internal parameter entity */
    XML_ENT_EXTERNAL_PARAMETER = 5, /**< external parameter entity */
    XML_ENT_PREDEFINED = 6           /**< lt, gt, amp, apos, quot */
} xmlEntityType;

/** An entity declaration, owned by its DTD's entity table.  It is also a
 * tree node (type XML_ENTITY_DECL): the first nine fields are the common
 * node header. */
struct _xmlEntity {
    void *appPrivate; /**< application data */
    xmlElementType type; /**< XML_ENTITY_DECL */
    const xmlChar *name; /**< interned in the document's dictionary when it has one */
    struct _xmlNode *children; /**< parsed content, once built */
    struct _xmlNode *last; /**< last node of the parsed content */
    struct _xmlDtd *parent; /**< the declaring DTD */
    struct _xmlNode *next; /**< next sibling in the DTD */
    struct _xmlNode *prev; /**< previous sibling in the DTD */
    struct _xmlDoc *doc; /**< the document */

    xmlChar *orig; /**< the value as written, or NULL */
    xmlChar *content; /**< replacement text; the notation of an unparsed entity */
    int length; /**< bytes of content */
    xmlEntityType entityType; /**< the kind of entity */
    const xmlChar *publicId; /**< public identifier, or NULL */
    const xmlChar *systemId; /**< system identifier, or NULL */
    struct _xmlEntity *nextEntity; /**< unused, NULL */
    const xmlChar *URI; /**< systemId resolved against the base */
    int owner; /**< 1 when the entity owns its children */
    int expansionCount; /**< expansion accounting of the parser */
};

/** An entity table: entity name to xmlEntity. */
typedef xmlHashTable xmlEntitiesTable;
/** Pointer to an entity table. */
typedef xmlEntitiesTable *xmlEntitiesTablePtr;

/** The static record of "lt", "gt", "amp", "apos" or "quot"; NULL for any
 * other name and for NULL.  The records are never freed. */
OSTREL_PUBFUN xmlEntityPtr xmlGetPredefinedEntity(const xmlChar *name);

/** Declares an entity in the internal (Doc) or external (Dtd) subset of
 * doc and appends it to that DTD's children; the record is owned by the
 * DTD.  NULL on bad arguments, a refused redeclaration of a predefined
 * entity, a name already declared (the first declaration stays) or
 * allocation failure. @{ */
OSTREL_PUBFUN xmlEntityPtr xmlAddDocEntity(xmlDocPtr doc, const xmlChar *name, int type,
                                       const xmlChar *publicId, const xmlChar *systemId,
                                       const xmlChar *content);
OSTREL_PUBFUN xmlEntityPtr xmlAddDtdEntity(xmlDocPtr doc, const xmlChar *name, int type,
                                       const xmlChar *publicId, const xmlChar *systemId,
                                       const xmlChar *content);
/** @} */

/** xmlAddDocEntity when doc has an internal subset; otherwise a new record
 * attached to no DTD (doc may be NULL), which the caller owns. */
OSTREL_PUBFUN xmlEntityPtr xmlNewEntity(xmlDocPtr doc, const xmlChar *name, int type,
                                    const xmlChar *publicId, const xmlChar *systemId,
                                    const xmlChar *content);

/** General entity lookup: internal subset, then (unless the document is
 * standalone) the external subset, then the predefined entities.  The
 * record is owned by its DTD; NULL when not declared. */
OSTREL_PUBFUN xmlEntityPtr xmlGetDocEntity(const xmlDoc *doc, const xmlChar *name);
/** The external subset's general entities only; NULL when not declared. */
OSTREL_PUBFUN xmlEntityPtr xmlGetDtdEntity(xmlDocPtr doc, const xmlChar *name);
/** Parameter entities: internal subset, then external subset; NULL when
 * not declared. */
OSTREL_PUBFUN xmlEntityPtr xmlGetParameterEntity(xmlDocPtr doc, const xmlChar *name);

/** A new empty entity table; NULL on failure. */
OSTREL_PUBFUN xmlEntitiesTablePtr xmlCreateEntitiesTable(void);
/** Frees a table with every record in it. */
OSTREL_PUBFUN void xmlFreeEntitiesTable(xmlEntitiesTablePtr table);
/** A copy holding a copy of every record; NULL on allocation failure. */
OSTREL_PUBFUN xmlEntitiesTablePtr xmlCopyEntitiesTable(xmlEntitiesTablePtr table);

/** Appends the declaration text of one entity, or of every entity of a
 * table in scan order, to buf. @{ */
OSTREL_PUBFUN void xmlDumpEntityDecl(xmlBufferPtr buf, xmlEntityPtr ent);
OSTREL_PUBFUN void xmlDumpEntitiesTable(xmlBufferPtr buf, xmlEntitiesTablePtr table);
/** @} */

/** Escaped copies of text for element content and for attribute values
 * (markup characters as references; non-ASCII as character references
 * unless the document declares an encoding or is HTML).  The caller frees
 * the result with xmlFree; NULL for NULL input or allocation failure. @{ */
OSTREL_PUBFUN xmlChar *xmlEncodeEntitiesReentrant(xmlDocPtr doc, const xmlChar *input);
OSTREL_PUBFUN xmlChar *xmlEncodeAttributeEntities(xmlDocPtr doc, const xmlChar *input);
/** @} */
/** Escapes only <, >, &, " and carriage return; every other byte is
 * copied.  The document is not consulted.  The caller frees the result with
 * xmlFree; NULL for NULL input or allocation failure. */
OSTREL_PUBFUN xmlChar *xmlEncodeSpecialChars(const xmlDoc *doc, const xmlChar *input);

OSTREL_END_DECLS

#endif /* OSTREL_ENTITIES_H */
