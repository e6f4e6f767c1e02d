// The tree module's internal interface: the ownership rules, the node
// callbacks and the small content edits that linking needs.  The copy and
// content functions, the SAX2 builder and the reader share these so that
// every module frees, interns and merges strings the same way.
#pragma once

#include <ostrel/dict.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include <cstddef>

#include "tree/record_pool.hpp"

namespace ostrel::tree {

// Error codes of the attribute-value scanner (domain tree).
inline constexpr int kErrInvalidHex = 1300;
inline constexpr int kErrInvalidDec = 1301;
inline constexpr int kErrUnterminatedEntity = 1302;

// attrType of an attribute registered in its document's ID table.
inline constexpr int kAttrTypeID = 2;

// The tree's out-of-memory report: domain tree, code 2, `what` names the
// action.
void memError(const char *what);

// The register and deregister callbacks run only once some callback was
// ever installed; the process-wide flag keeps the common case to one load.
inline void registerNode(void *node) {
    if (__xmlRegisterCallbacks) {
        xmlRegisterNodeFunc f = *__xmlRegisterNodeDefaultValue();
        if (f) f(static_cast<xmlNodePtr>(node));
    }
}
inline void deregisterNode(void *node) {
    if (__xmlRegisterCallbacks) {
        xmlDeregisterNodeFunc f = *__xmlDeregisterNodeDefaultValue();
        if (f) f(static_cast<xmlNodePtr>(node));
    }
}

// The dictionary of the document a node belongs to, or NULL.
inline xmlDict *docDict(const xmlDoc *doc) { return doc ? doc->dict : nullptr; }

// Whether dict owns s (a NULL dictionary owns nothing).
inline bool dictOwns(xmlDict *dict, const void *s) {
    return dict && s && xmlDictOwns(dict, static_cast<const xmlChar *>(s)) == 1;
}

// Frees a string a record owns: never one the dictionary holds.
inline void freeOwned(xmlDict *dict, const void *s) {
    if (s && !dictOwns(dict, s)) xmlFree(const_cast<void *>(s));
}

// Content kept inside the node's own block, never freed on its own: the
// compact form (in the storage of properties and nsDefs) or inline content
// right after the record (both made by the SAX2 builder).  Any change of
// such content first replaces it by an allocated string (setContent).
inline bool isCompactText(const xmlNode *n) {
    return n->content == reinterpret_cast<const xmlChar *>(&n->properties);
}
inline bool contentInNode(const xmlNode *n) {
    return n->content && (isCompactText(n) || hasInlineContent(n));
}

// The constant names of text, unescaped text and comment nodes.
inline bool isConstName(const xmlChar *name) {
    return name == xmlStringText || name == xmlStringTextNoenc || name == xmlStringComment;
}

// Links an unlinked node as parent's last child (no text merging).
inline void appendChild(xmlNode *parent, xmlNode *cur) {
    cur->parent = parent;
    if (!parent->children) {
        parent->children = cur;
    } else {
        cur->prev = parent->last;
        parent->last->next = cur;
    }
    parent->last = cur;
}

// Links an unlinked attribute at the end of elem's attribute list.
inline void appendAttr(xmlNode *elem, xmlAttr *attr) {
    attr->parent = elem;
    xmlAttr *prev = elem->properties;
    if (!prev) {
        elem->properties = attr;
        return;
    }
    while (prev->next) prev = prev->next;
    prev->next = attr;
    attr->prev = prev;
}

// A name interned in doc's dictionary, or a private copy without one
// (len < 0: up to the terminator).  NULL on allocation failure.
const xmlChar *internName(const xmlDoc *doc, const xmlChar *name, int len = -1);

// Replaces the content of a text-like node (text, CDATA, PI, comment,
// entity reference) by owned, releasing the old one under the ownership
// rules and leaving the compact form.  Takes owned in every case.
void setContent(xmlNode *node, xmlChar *owned);

// Appends len bytes to a text-like node's content: in place when the
// node owns an allocated string, else by building a new one.  -1 (content
// unchanged) on allocation failure.
int appendContent(xmlNode *node, const xmlChar *add, size_t len);

// Puts the bytes of add in front of a text-like node's content.  -1
// (content unchanged) on allocation failure.
int prependContent(xmlNode *node, const xmlChar *add);

// The first attribute of elem with that name and namespace name (NULL
// nsName: an attribute without namespace).  Declarations are not
// consulted.
xmlAttr *findAttr(const xmlNode *elem, const xmlChar *name, const xmlChar *nsName);

// Parses attribute-value text into a node list (see xmlStringGetNodeList).
// Returns 0 with *out set (possibly NULL when nothing was produced), or -1
// on allocation failure with nothing left allocated.
int parseValue(const xmlDoc *doc, const xmlChar *value, size_t len, xmlNode **out);

// Whether an entity declaration is what its document's subsets (or its
// own DTD) list under its name, general or parameter; with remove, also
// takes it out of those tables.
bool entityListed(xmlNode *ent, bool remove);

// Moves a subtree to doc (see xmlSetTreeDoc).  All or nothing: false,
// with the subtree unchanged, when a string could not be moved.
bool moveTree(xmlNode *tree, xmlDoc *doc);

// Drops an attribute's entries from its document's ID and reference
// tables (before it is freed or moves to another document).
void forgetAttr(xmlDoc *doc, xmlAttr *attr);

// Index memory for node paths asked for again and again during one walk
// of a tree that does not change meanwhile (a validator reporting many
// failures): each parent's last indexed child, so a run of siblings is
// counted once instead of once per sibling.
struct PathCache {
    struct Entry {
        const xmlNode *parent = nullptr;
        const xmlNode *last = nullptr;
        int occ = 0;  // matching siblings before last
        bool any = false;
    };
    static constexpr size_t kSlots = 64;
    Entry slots[kSlots];
};

// xmlGetNodePath, with the cache (or without, for NULL).
xmlChar *nodePath(const xmlNode *node, PathCache *cache);

// The namespace declarations in scope at node, innermost first, one per
// prefix, as a NULL-terminated array from xmlMalloc (NULL when there are
// none; *failed reports a memory error, not raised here).  Linear in the
// declarations however many prefixes a document declares.
xmlNs **inScopeNamespaces(const xmlNode *node, bool *failed);

}  // namespace ostrel::tree
