// Seams between the tree and the modules built on it.
//
// Creating and freeing nodes touches records that other modules own: the
// entity declarations and their tables, the DTD declaration tables, and
// each document's ID and reference tables.  The tree reaches them only
// through the internal functions below, each defined by the owning
// module next to the public function it forwards to (xmlGetDocEntity,
// xmlRemoveID, xmlFreeElementTable, ...), so the tree names none of those
// modules' headers.
//
// The strong definition must sit in the same source file as the public
// function it forwards to: a static link only pulls an archive member for
// a symbol still undefined, so a seam defined alone in its own file would
// never replace the weak form there.
#pragma once

#include <ostrel/tree.h>

namespace ostrel::seam {

// The entity record's layout, as far as the tree reads it.  An entity
// declaration is a tree node (type 17) sharing the node header; the
// entity module's record must keep exactly this field order.
struct EntityRecord {
    void *appPrivate;
    xmlElementType type;
    const xmlChar *name;
    xmlNode *children;
    xmlNode *last;
    xmlDtd *parent;
    xmlNode *next;
    xmlNode *prev;
    xmlDoc *doc;
    xmlChar *orig;
    xmlChar *content;
    int length;
    int entityType;
    const xmlChar *publicId;
    const xmlChar *systemId;
    void *nextEntity;
    const xmlChar *URI;
    int owner;
    int expansionCount;
};

inline EntityRecord *entityRecord(xmlEntity *e) { return reinterpret_cast<EntityRecord *>(e); }

// Entity kind of the five predefined entities.
inline constexpr int kPredefinedEntity = 6;

// xmlGetDocEntity: the internal subset's general entities, then the
// external subset's unless the document is standalone, then the
// predefined entities.  Weak form: the same lookup over the subsets'
// entity tables and five static predefined records.
xmlEntity *getDocEntity(const xmlDoc *doc, const xmlChar *name);

// Frees one entity declaration that is no longer in any table (what
// xmlFreeNode does for type 17).  Weak form: frees the strings of
// EntityRecord and, when the entity owns them, its children.
void freeEntity(xmlEntity *ent);

// xmlFreeEntitiesTable, xmlFreeNotationTable, xmlFreeElementTable,
// xmlFreeAttributeTable: free a DTD's table with every record.  Weak
// forms: entity tables through freeEntity; the others only the table
// (nothing but the DTD module fills them).
void freeEntitiesTable(void *table);
void freeNotationTable(void *table);
void freeElementTable(void *table);
void freeAttributeTable(void *table);

// xmlIsID(doc, elem, attr).  Weak form: 0.
int isID(xmlDoc *doc, xmlNode *elem, xmlAttr *attr);

// xmlAddID(NULL, doc, value, attr): 0 registered, 1 not registered
// (empty value, duplicate), -1 allocation failure.  Weak form: 1.
int addID(xmlDoc *doc, const xmlChar *value, xmlAttr *attr);

// xmlRemoveID(doc, attr).  Weak form: resets attr's type to 0, -1.
int removeID(xmlDoc *doc, xmlAttr *attr);

// Drops every reference record of doc's reference table that points at
// attr, so a later validation pass never reads a freed attribute.  Weak
// form: nothing (no reference table exists without the DTD module).
void removeRefsTo(xmlDoc *doc, xmlAttr *attr);

// xmlFreeIDTable, xmlFreeRefTable.  Weak forms: free the table only.
void freeIDTable(void *table);
void freeRefTable(void *table);

}  // namespace ostrel::seam
