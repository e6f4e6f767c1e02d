// The tree's narrow interface to the declaration records of its layer.
//
// Creating and freeing nodes touches records kept by the entity module
// (src/parser/entities.cpp) and the DTD declaration tables
// (src/valid/valid_tables.cpp): entity declarations and their tables, the
// DTD's element, attribute and notation tables, each document's ID and
// reference tables.  Those modules sit in the tree's own layer (see
// docs/architecture.md); the tree reaches them through the functions
// below, each defined next to the public function it forwards to
// (xmlGetDocEntity, xmlRemoveID, xmlFreeElementTable, ...), so that the
// tree's sources need none of those modules' internal headers.
#pragma once

#include <ostrel/tree.h>

namespace ostrel::seam {

// Entity kind of the five predefined entities.
inline constexpr int kPredefinedEntity = 6;

// xmlGetDocEntity: the internal subset's general entities, then the
// external subset's unless the document is standalone, then the
// predefined entities.
xmlEntity *getDocEntity(const xmlDoc *doc, const xmlChar *name);

// Frees one entity declaration that is no longer in any table (what
// xmlFreeNode does for type 17).
void freeEntity(xmlEntity *ent);

// xmlFreeEntitiesTable, xmlFreeNotationTable, xmlFreeElementTable,
// xmlFreeAttributeTable: free a DTD's table with every record.
void freeEntitiesTable(void *table);
void freeNotationTable(void *table);
void freeElementTable(void *table);
void freeAttributeTable(void *table);

// xmlIsID(doc, elem, attr).
int isID(xmlDoc *doc, xmlNode *elem, xmlAttr *attr);

// xmlAddID(NULL, doc, value, attr): 0 registered, 1 not registered
// (empty value, duplicate), -1 allocation failure.
int addID(xmlDoc *doc, const xmlChar *value, xmlAttr *attr);

// xmlRemoveID(doc, attr).
int removeID(xmlDoc *doc, xmlAttr *attr);

// Drops every reference record of doc's reference table that points at
// attr, so a later validation pass never reads a freed attribute.
void removeRefsTo(xmlDoc *doc, xmlAttr *attr);

// xmlFreeIDTable, xmlFreeRefTable.
void freeIDTable(void *table);
void freeRefTable(void *table);

}  // namespace ostrel::seam
