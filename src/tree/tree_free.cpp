// Freeing tree records.  Subtrees are released by one iterative walk
// (down through first children, up through parents) so that no tree,
// however deep, costs stack.
#include <ostrel/hash.h>
#include <ostrel/tree.h>

#include "core/util.hpp"
#include "tree/tree.hpp"
#include "tree/tree_seams.hpp"

namespace ostrel::tree {

void forgetAttr(xmlDoc *doc, xmlAttr *attr) {
    if (!doc) return;
    if (attr->attrType == kAttrTypeID) seam::removeID(doc, attr);
    if (doc->refs) seam::removeRefsTo(doc, attr);
}

bool entityListed(xmlNode *ent, bool remove) {
    xmlDoc *doc = ent->doc;
    xmlDtd *dtds[3] = {doc ? doc->intSubset : nullptr, doc ? doc->extSubset : nullptr,
                       reinterpret_cast<xmlDtd *>(ent->parent)};
    bool found = false;
    for (xmlDtd *dtd : dtds) {
        if (!dtd || dtd->type != XML_DTD_NODE) continue;
        for (void *t : {dtd->entities, dtd->paramEntities}) {
            auto *table = static_cast<xmlHashTable *>(t);
            if (!table || xmlHashLookup(table, ent->name) != ent) continue;
            found = true;
            if (!remove) return true;
            xmlHashRemoveEntry(table, ent->name, nullptr);
        }
    }
    return found;
}

}  // namespace ostrel::tree

using namespace ostrel;
using namespace ostrel::tree;

namespace {

// Element and attribute declarations belong to their DTD's tables, which
// free them; freeing one through the tree would leave the table pointing
// at freed memory.
bool isTableDecl(const xmlNode *n) {
    return n->type == XML_ELEMENT_DECL || n->type == XML_ATTRIBUTE_DECL;
}

// Whether the list walk goes down into n's children: not into references
// (the entity's), attributes (freed by their own function) or the records
// freed whole.
bool walkInto(const xmlNode *n) {
    return n->children && n->type != XML_ENTITY_REF_NODE && n->type != XML_ATTRIBUTE_NODE &&
           !isFreedWhole(n->type);
}

void freeList(xmlNode *cur, RecordRelease &rel);

// Frees an attribute (see xmlFreeProp).
void freeProp(xmlAttr *cur, RecordRelease &rel) {
    deregisterNode(cur);
    forgetAttr(cur->doc, cur);
    if (cur->children) freeList(cur->children, rel);
    freeOwned(docDict(cur->doc), cur->name);
    rel.drop(cur);
}

// Frees the record of an ordinary node whose children are gone (or not
// its own): attributes, declarations and strings under the ownership
// rules.
void releaseNode(xmlNode *n, RecordRelease &rel) {
    xmlDict *dict = docDict(n->doc);
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END:
            for (xmlAttr *a = n->properties, *next; a; a = next) {
                next = a->next;
                freeProp(a, rel);
            }
            if (n->nsDefs) xmlFreeNsList(n->nsDefs);
            break;
        case XML_ENTITY_REF_NODE:
            break;
        default:
            if (!contentInNode(n)) freeOwned(dict, n->content);
            break;
    }
    if (n->type != XML_TEXT_NODE && n->type != XML_COMMENT_NODE && !isConstName(n->name))
        freeOwned(dict, n->name);
    rel.drop(n);
}

// An entity declaration still listed in a table is the table's to free.
void freeEntityDecl(xmlNode *n) {
    if (entityListed(n, false)) return;
    deregisterNode(n);
    seam::freeEntity(reinterpret_cast<xmlEntity *>(n));
}

// One node met by the list walk, its children already released.
void freeInList(xmlNode *n, RecordRelease &rel) {
    switch (n->type) {
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            xmlFreeDoc(reinterpret_cast<xmlDoc *>(n));
            return;
        case XML_DTD_NODE: {
            // A document's subset is freed by the document; any other DTD
            // would be lost.
            n->parent = n->next = n->prev = nullptr;
            xmlDoc *doc = n->doc;
            auto *dtd = reinterpret_cast<xmlDtd *>(n);
            if (!doc || (doc->intSubset != dtd && doc->extSubset != dtd)) xmlFreeDtd(dtd);
            return;
        }
        case XML_ATTRIBUTE_NODE:
            freeProp(reinterpret_cast<xmlAttr *>(n), rel);
            return;
        case XML_NAMESPACE_DECL:
            xmlFreeNs(reinterpret_cast<xmlNs *>(n));
            return;
        case XML_ENTITY_DECL:
            freeEntityDecl(n);
            return;
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
            return;
        default:
            deregisterNode(n);
            releaseNode(n, rel);
            return;
    }
}

// The list walk of xmlFreeNodeList (cur is not a namespace record).
void freeList(xmlNode *cur, RecordRelease &rel) {
    size_t depth = 0;
    for (;;) {
        while (walkInto(cur)) {
            cur = cur->children;
            ++depth;
        }
        // A parsed tree's records lie in memory in document order: the ones
        // the walk frees next are most likely just ahead (a prefetch never
        // faults).
        __builtin_prefetch(reinterpret_cast<const char *>(cur) + 384);
        xmlNode *next = cur->next;
        xmlNode *parent = cur->parent;
        freeInList(cur, rel);
        if (next) {
            cur = next;
            continue;
        }
        if (depth == 0 || !parent) return;
        --depth;
        // Every child of parent is gone: parent is now a leaf.
        cur = parent;
        cur->children = cur->last = nullptr;
    }
}

}  // namespace

extern "C" {

void xmlFreeNodeList(xmlNodePtr cur) {
    if (!cur) return;
    if (cur->type == XML_NAMESPACE_DECL) {
        xmlFreeNsList(reinterpret_cast<xmlNs *>(cur));
        return;
    }
    RecordRelease rel;
    freeList(cur, rel);
}

void xmlFreeNode(xmlNodePtr cur) {
    if (!cur) return;
    switch (cur->type) {
        case XML_DTD_NODE:
            xmlFreeDtd(reinterpret_cast<xmlDtd *>(cur));
            return;
        case XML_NAMESPACE_DECL:
            xmlFreeNs(reinterpret_cast<xmlNs *>(cur));
            return;
        case XML_ATTRIBUTE_NODE:
            xmlFreeProp(reinterpret_cast<xmlAttr *>(cur));
            return;
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            xmlFreeDoc(reinterpret_cast<xmlDoc *>(cur));
            return;
        case XML_ENTITY_DECL:
            freeEntityDecl(cur);
            return;
        default:
            break;
    }
    if (isTableDecl(cur)) return;
    deregisterNode(cur);
    RecordRelease rel;
    if (cur->children && cur->type != XML_ENTITY_REF_NODE) freeList(cur->children, rel);
    releaseNode(cur, rel);
}

void xmlFreeProp(xmlAttrPtr cur) {
    if (!cur) return;
    RecordRelease rel;
    freeProp(cur, rel);
}

void xmlFreePropList(xmlAttrPtr cur) {
    RecordRelease rel;
    while (cur) {
        xmlAttr *next = cur->next;
        freeProp(cur, rel);
        cur = next;
    }
}

int xmlRemoveProp(xmlAttrPtr cur) {
    if (!cur || !cur->parent) return -1;
    xmlNode *parent = cur->parent;
    xmlAttr *a = parent->properties;
    while (a && a != cur) a = a->next;
    if (!a) return -1;
    if (cur->prev)
        cur->prev->next = cur->next;
    else
        parent->properties = cur->next;
    if (cur->next) cur->next->prev = cur->prev;
    xmlFreeProp(cur);
    return 0;
}

void xmlFreeNs(xmlNsPtr cur) {
    if (!cur) return;
    xmlFree(const_cast<xmlChar *>(cur->href));
    xmlFree(const_cast<xmlChar *>(cur->prefix));
    xmlFree(cur);
}

void xmlFreeNsList(xmlNsPtr cur) {
    while (cur) {
        xmlNs *next = cur->next;
        xmlFreeNs(cur);
        cur = next;
    }
}

void xmlFreeDtd(xmlDtdPtr cur) {
    if (!cur) return;
    deregisterNode(cur);
    // Declarations stay linked: their tables free them below.
    for (xmlNode *c = cur->children; c;) {
        xmlNode *next = c->next;
        if (c->type != XML_NOTATION_NODE && c->type != XML_ELEMENT_DECL &&
            c->type != XML_ATTRIBUTE_DECL && c->type != XML_ENTITY_DECL) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
    xmlDict *dict = docDict(cur->doc);
    freeOwned(dict, cur->name);
    freeOwned(dict, cur->systemId);
    freeOwned(dict, cur->externalId);
    if (cur->notations) seam::freeNotationTable(cur->notations);
    if (cur->elements) seam::freeElementTable(cur->elements);
    if (cur->attributes) seam::freeAttributeTable(cur->attributes);
    if (cur->entities) seam::freeEntitiesTable(cur->entities);
    if (cur->paramEntities) seam::freeEntitiesTable(cur->paramEntities);
    xmlFree(cur);
}

void xmlFreeDoc(xmlDocPtr cur) {
    if (!cur) return;
    deregisterNode(cur);
    xmlDict *dict = cur->dict;
    // The ID and reference tables go first: attributes freed below then
    // find nothing to remove.
    if (cur->ids) seam::freeIDTable(cur->ids);
    if (cur->refs) seam::freeRefTable(cur->refs);
    cur->ids = cur->refs = nullptr;
    xmlDtd *ext = cur->extSubset;
    xmlDtd *in = cur->intSubset;
    if (ext && ext != in) {
        xmlUnlinkNode(reinterpret_cast<xmlNode *>(ext));
        cur->extSubset = nullptr;
        xmlFreeDtd(ext);
    }
    if (in) {
        xmlUnlinkNode(reinterpret_cast<xmlNode *>(in));
        cur->intSubset = cur->extSubset = nullptr;
        xmlFreeDtd(in);
    }
    if (cur->children) xmlFreeNodeList(cur->children);
    if (cur->xmlNamespace) xmlFreeNsList(cur->xmlNamespace);
    freeOwned(dict, cur->version);
    freeOwned(dict, cur->name);
    freeOwned(dict, cur->encoding);
    freeOwned(dict, cur->url);
    xmlFree(cur);
    if (dict) xmlDictFree(dict);
}

}  // extern "C"
