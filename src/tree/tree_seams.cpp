// Weak stand-ins for the entity, DTD-table and ID-table functions the tree
// calls (see tree_seams.hpp).  The owning module replaces each one by
// defining the same function without the weak attribute.
#include "tree/tree_seams.hpp"

#include <ostrel/hash.h>

#include "tree/tree.hpp"

// Looks up and frees entities, and frees the declaration, ID and reference tables, with little
// more than hash-table calls. Lookup goes through the subsets' tables and ends at a static array
// of predefined records, which it hands out like ordinary entities. Freeing therefore has to
// recognise those records and leave them alone. Entity tables are released entry by entry through
// freeEntity, the other tables without a per-entry callback, and the ID functions keep no records.
#define OSTREL_WEAK __attribute__((weak))

namespace ostrel::seam {

namespace {

// The five predefined entities: static, never freed.
EntityRecord predefined(const char *name, const char *content) {
    EntityRecord e{};
    e.type = XML_ENTITY_DECL;
    e.name = reinterpret_cast<const xmlChar *>(name);
    e.content = reinterpret_cast<xmlChar *>(const_cast<char *>(content));
    // orig and content share one string literal, so freeEntity would pass xmlFree the same
    // unallocated pointer twice if isStatic did not stop it first.
    e.orig = e.content;
    e.length = 1;
    e.entityType = kPredefinedEntity;
    e.expansionCount = 1;
    return e;
}

EntityRecord gPredefined[] = {
    predefined("lt", "<"),     predefined("gt", ">"),   predefined("amp", "&"),
    predefined("apos", "'"),   predefined("quot", "\""),
};

// Tests the address, not entityType, so a heap record marked as predefined is still freed.
bool isStatic(const EntityRecord *e) {
    return e >= gPredefined && e < gPredefined + sizeof(gPredefined) / sizeof(gPredefined[0]);
}

xmlEntity *lookupIn(const xmlDtd *dtd, const xmlChar *name) {
    if (!dtd || !dtd->entities) return nullptr;
    return static_cast<xmlEntity *>(
        xmlHashLookup(static_cast<xmlHashTable *>(dtd->entities), name));
}

void freeEntityEntry(void *payload, const xmlChar *) {
    freeEntity(static_cast<xmlEntity *>(payload));
}

}  // namespace

OSTREL_WEAK xmlEntity *getDocEntity(const xmlDoc *doc, const xmlChar *name) {
    if (!name) return nullptr;
    if (doc) {
        if (xmlEntity *e = lookupIn(doc->intSubset, name)) return e;
        if (doc->standalone != 1)
            if (xmlEntity *e = lookupIn(doc->extSubset, name)) return e;
    }
    // Reached last, and directly when doc is null, so a document's own declaration of "lt" wins
    // over this one.
    for (EntityRecord &e : gPredefined)
        if (xmlStrEqual(e.name, name)) return reinterpret_cast<xmlEntity *>(&e);
    return nullptr;
}

OSTREL_WEAK void freeEntity(xmlEntity *ent) {
    EntityRecord *e = entityRecord(ent);
    if (!e || isStatic(e)) return;
    xmlDict *dict = tree::docDict(e->doc);
    // The list is freed only if its first node also names this entity as parent; children linked
    // in from elsewhere stay untouched.
    if (e->children && e->owner == 1 && e->children->parent == reinterpret_cast<xmlNode *>(e))
        xmlFreeNodeList(e->children);
    // The name may belong to the document's dictionary, so it goes through freeOwned with that
    // dictionary instead of straight to xmlFree.
    tree::freeOwned(dict, e->name);
    xmlFree(e->orig);
    xmlFree(e->content);
    xmlFree(const_cast<xmlChar *>(e->publicId));
    xmlFree(const_cast<xmlChar *>(e->systemId));
    xmlFree(const_cast<xmlChar *>(e->URI));
    xmlFree(e);
}

OSTREL_WEAK void freeEntitiesTable(void *table) {
    xmlHashFree(static_cast<xmlHashTable *>(table), freeEntityEntry);
}
OSTREL_WEAK void freeNotationTable(void *table) {
    xmlHashFree(static_cast<xmlHashTable *>(table), nullptr);
}
OSTREL_WEAK void freeElementTable(void *table) {
    xmlHashFree(static_cast<xmlHashTable *>(table), nullptr);
}
OSTREL_WEAK void freeAttributeTable(void *table) {
    xmlHashFree(static_cast<xmlHashTable *>(table), nullptr);
}

OSTREL_WEAK int isID(xmlDoc *, xmlNode *, xmlAttr *) { return 0; }
OSTREL_WEAK int addID(xmlDoc *, const xmlChar *, xmlAttr *) { return 1; }
OSTREL_WEAK int removeID(xmlDoc *, xmlAttr *attr) {
    if (attr) attr->attrType = 0;
    return -1;
}
OSTREL_WEAK void removeRefsTo(xmlDoc *, xmlAttr *) {}

OSTREL_WEAK void freeIDTable(void *table) {
    xmlHashFree(static_cast<xmlHashTable *>(table), nullptr);
}
OSTREL_WEAK void freeRefTable(void *table) {
    xmlHashFree(static_cast<xmlHashTable *>(table), nullptr);
}

}  // namespace ostrel::seam
