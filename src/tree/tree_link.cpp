// Linking, unlinking, replacing and moving nodes between documents, with
// the merging of adjacent text nodes of the same kind.
#include <ostrel/tree.h>

#include <cstring>

#include "core/util.hpp"
#include "tree/tree.hpp"
#include "tree/tree_seams.hpp"

namespace ostrel::tree {

namespace {
// Counts NULL as an empty string, so text nodes without content can be measured and merged like
// the others.
size_t length(const xmlChar *s) { return s ? std::strlen(reinterpret_cast<const char *>(s)) : 0; }
}  // namespace

// Takes ownership of the block passed as owned and gives up the old content. Callers that still
// need the old text must copy it first, as appendContent and prependContent do: afterwards it may
// be freed or overwritten.
void setContent(xmlNode *node, xmlChar *owned) {
    // Compact text has its bytes inside the properties and nsDefs fields. Both are cleared, since
    // leftover characters would otherwise be read there as pointers.
    if (node->content && isCompactText(node)) {
        node->properties = nullptr;
        node->nsDefs = nullptr;
    } else if (node->content && hasInlineContent(node)) {
        // Part of the record's block: nothing to free.
    } else {
        freeOwned(docDict(node->doc), node->content);
    }
    node->content = owned;
}

// Adds n bytes of add, which need no terminator, and writes its own. Returns 0 when done or when n
// is 0, and -1 with the node's content unchanged on failure. The bytes must not lie in the node's
// own content, because the realloc below may move that block.
int appendContent(xmlNode *node, const xmlChar *add, size_t n) {
    if (!n) return 0;
    size_t old = length(node->content);
    // The sum of both lengths and the terminator can wrap around size_t; a wrapped sum is smaller
    // than n and is refused before anything is allocated.
    if (old + n + 1 < n) return -1;
    // Only a separate heap block that the dictionary does not own can be grown in place. Compact,
    // inline, dictionary-owned or absent content takes the second path, which builds a new block.
    if (node->content && !contentInNode(node) && !dictOwns(docDict(node->doc), node->content)) {
        auto *p = static_cast<xmlChar *>(xmlRealloc(node->content, old + n + 1));
        if (!p) {
            memError("merging text");
            return -1;
        }
        std::memcpy(p + old, add, n);
        p[old + n] = 0;
        node->content = p;
        return 0;
    }
    auto *p = static_cast<xmlChar *>(xmlMallocAtomic(old + n + 1));
    if (!p) {
        memError("merging text");
        return -1;
    }
    if (old) std::memcpy(p, node->content, old);
    std::memcpy(p + old, add, n);
    p[old + n] = 0;
    // The old text has been copied by now, so it can be released. With "ab" and "cde" the new
    // block has 6 bytes: 2 old, 3 added and the terminator.
    setContent(node, p);
    return 0;
}

// Builds a new block even when the old one could be grown, as the old text has to move behind the
// new. A NULL or empty add succeeds without a change; a failed allocation returns -1 and leaves
// the content alone.
int prependContent(xmlNode *node, const xmlChar *add) {
    size_t n = length(add);
    if (!n) return 0;
    size_t old = length(node->content);
    auto *p = static_cast<xmlChar *>(xmlMallocAtomic(n + old + 1));
    if (!p) {
        memError("merging text");
        return -1;
    }
    std::memcpy(p, add, n);
    if (old) std::memcpy(p + n, node->content, old);
    p[n + old] = 0;
    setContent(node, p);
    return 0;
}

// Matches by local name and namespace name, so the prefix plays no part. A NULL nsName finds only
// an attribute without a namespace, not one of that name in some namespace.
xmlAttr *findAttr(const xmlNode *elem, const xmlChar *name, const xmlChar *nsName) {
    for (xmlAttr *a = elem->properties; a; a = a->next) {
        if (!xmlStrEqual(a->name, name)) continue;
        if (!nsName) {
            if (!a->ns) return a;
        } else if (a->ns && xmlStrEqual(a->ns->href, nsName)) {
            return a;
        }
    }
    return nullptr;
}

}  // namespace ostrel::tree

using namespace ostrel;
using namespace ostrel::tree;

namespace {

bool isDocument(const xmlNode *n) {
    return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE;
}

bool isText(const xmlNode *n) { return n->type == XML_TEXT_NODE; }

// Two text nodes of the same kind ("text" and "textnoenc" never are).
bool sameKind(const xmlNode *a, const xmlNode *b) {
    // The names are compared by address, not by characters: both nodes must point at the same name
    // string to count as one kind.
    return isText(a) && isText(b) && a->name == b->name;
}

bool isLinked(const xmlNode *n) { return n->parent || n->prev || n->next; }

// Nodes that can never be linked into a tree as a child or sibling.
bool unlinkable(const xmlNode *n) { return n->type == XML_NAMESPACE_DECL || isDocument(n); }

// Moves n's subtree to doc; false (nothing changed) when a string could
// not be moved.  Every linking function moves before it links, so a
// failure leaves the tree as it was.
bool moveToDoc(xmlNode *n, xmlDoc *doc) { return n->doc == doc || moveTree(n, doc); }

const xmlChar *nsName(const xmlAttr *a) { return a->ns ? a->ns->href : nullptr; }

// Merges text elem into target (appending or prepending), then frees
// elem.  NULL (elem untouched) when the content cannot be grown.
xmlNode *mergeInto(xmlNode *target, xmlNode *elem, bool prepend) {
    // The content is grown first, so a failed allocation returns before elem is unlinked or freed.
    // On success elem is gone and callers must go on with the returned target.
    int rc = prepend ? prependContent(target, elem->content)
                     : appendContent(target, elem->content, length(elem->content));
    if (rc < 0) return nullptr;
    xmlUnlinkNode(elem);
    xmlFreeNode(elem);
    return target;
}

enum class Where { After, Before };

// Links attribute elem next to attribute cur, then removes the attribute
// of the same name and namespace the element had before.
xmlNode *insertAttr(xmlNode *cur, xmlNode *elem, Where where) {
    // elem must already be unlinked. The lookup runs before elem joins the list, because
    // afterwards it could find elem itself instead of the attribute to be replaced.
    auto *a = reinterpret_cast<xmlAttr *>(elem);
    xmlNode *owner = cur->parent;
    xmlAttr *old = owner ? findAttr(owner, a->name, nsName(a)) : nullptr;
    elem->parent = owner;
    if (where == Where::After) {
        elem->prev = cur;
        elem->next = cur->next;
        cur->next = elem;
        if (elem->next) elem->next->prev = elem;
    } else {
        elem->next = cur;
        elem->prev = cur->prev;
        cur->prev = elem;
        if (elem->prev)
            elem->prev->next = elem;
        else if (owner)
            owner->properties = a;
    }
    // The old attribute goes last because it may be cur, the anchor. Putting a new b after the old
    // b in the list a, b gives a, b, new b, and the removal then leaves a, new b.
    if (old && old != a) xmlRemoveProp(old);
    return elem;
}

// The common refusals of the sibling functions: NULLs, self-links,
// namespace records, documents, and an attribute paired with a
// non-attribute.
bool refuseSibling(const xmlNode *cur, const xmlNode *elem) {
    if (!cur || !elem || cur == elem) return true;
    if (cur->type == XML_NAMESPACE_DECL || unlinkable(elem)) return true;
    // Attributes are chained from properties and other nodes from children, so a mixed pair would
    // put a node into the wrong list.
    return (cur->type == XML_ATTRIBUTE_NODE) != (elem->type == XML_ATTRIBUTE_NODE);
}

}  // namespace

extern "C" {

// The result is the node that now holds cur's content, which need not be cur: when text is merged,
// cur is freed and the surviving text node is returned. NULL means refusal or failure, and cur
// then still belongs to the caller.
xmlNodePtr xmlAddChild(xmlNodePtr parent, xmlNodePtr cur) {
    if (!parent || !cur || parent == cur) return nullptr;
    if (parent->type == XML_NAMESPACE_DECL || unlinkable(cur)) return nullptr;
    // A reference's children are the entity's declaration.
    if (parent->type == XML_ENTITY_REF_NODE) return nullptr;
    // A node already under parent keeps its place; it is not moved to the end.
    if (cur->parent == parent) return cur;
    if (cur->type == XML_ATTRIBUTE_NODE && parent->type != XML_ELEMENT_NODE) return nullptr;
    if (!moveToDoc(cur, parent->doc)) return nullptr;
    if (isLinked(cur)) xmlUnlinkNode(cur);

    if (isText(cur)) {
        if (isText(parent) && parent->content && sameKind(parent, cur))
            return mergeInto(parent, cur, false);
        // With a last child "ab", adding the text "cd" leaves one node "abcd", provided both are
        // of the same kind.
        if (parent->last && parent->last != cur && sameKind(parent->last, cur))
            return mergeInto(parent->last, cur, false);
    }
    if (cur->type == XML_ATTRIBUTE_NODE) {
        auto *a = reinterpret_cast<xmlAttr *>(cur);
        // An element keeps one attribute per name and namespace. The earlier one is unlinked
        // before it is freed, since xmlFreeProp does not repair the neighbours' links.
        xmlAttr *old = findAttr(parent, a->name, nsName(a));
        if (old && old != a) {
            xmlUnlinkNode(reinterpret_cast<xmlNode *>(old));
            xmlFreeProp(old);
        }
        appendAttr(parent, a);
        return cur;
    }
    if (isText(parent) && parent->content) return mergeInto(parent, cur, false);

    appendChild(parent, cur);
    return cur;
}

// Takes cur and the siblings after it, but not those before it, and returns the last child of
// parent afterwards. Only the first node of the list can merge with existing text; adjacent texts
// within the list stay separate.
xmlNodePtr xmlAddChildList(xmlNodePtr parent, xmlNodePtr cur) {
    if (!parent || !cur) return nullptr;
    if (parent->type == XML_NAMESPACE_DECL || parent->type == XML_ENTITY_REF_NODE) return nullptr;
    // The whole list is checked before any node is moved, so one unsuitable member refuses it all
    // with nothing changed.
    for (xmlNode *n = cur; n; n = n->next)
        if (n == parent || n->parent == parent || unlinkable(n) || n->type == XML_ATTRIBUTE_NODE)
            return nullptr;
    for (xmlNode *n = cur; n; n = n->next)
        if (!moveToDoc(n, parent->doc)) return nullptr;

    // A list cut from the middle of another chain leaves that chain first.
    if (cur->prev) {
        // The list runs to the end of its chain, so the node before cur becomes the old parent's
        // last child. Cutting A, B, C, D at C leaves A, B with B as last.
        xmlNode *old = cur->parent;
        if (old && old->last && old->last->parent == old) old->last = cur->prev;
        cur->prev->next = nullptr;
        cur->prev = nullptr;
    } else if (cur->parent && cur->parent != parent && cur->parent->children == cur) {
        // cur was the first child, so the old parent loses all its children.
        cur->parent->children = cur->parent->last = nullptr;
    }

    if (!parent->children) {
        parent->children = cur;
    } else {
        xmlNode *prev = parent->last;
        if (sameKind(prev, cur)) {
            if (appendContent(prev, cur->content, length(cur->content)) < 0) return nullptr;
            // The rest of the list is detached before the merged head is freed. Without a rest,
            // prev is still the last child and parent needs no update.
            xmlNode *rest = cur->next;
            cur->next = nullptr;
            if (rest) rest->prev = nullptr;
            cur->parent = nullptr;
            xmlFreeNode(cur);
            if (!rest) return prev;
            cur = rest;
        }
        prev->next = cur;
        cur->prev = prev;
    }
    // Sets the parent of each added node and stops at the final one, which parent->last needs.
    xmlNode *n = cur;
    for (;; n = n->next) {
        n->parent = parent;
        if (!n->next) break;
    }
    parent->last = n;
    return n;
}

xmlNodePtr xmlAddNextSibling(xmlNodePtr cur, xmlNodePtr elem) {
    if (refuseSibling(cur, elem) || !moveToDoc(elem, cur->doc)) return nullptr;
    // elem may be next to cur already. Unlinking it first keeps cur->next, read below, from
    // pointing back at elem.
    xmlUnlinkNode(elem);
    if (isText(elem)) {
        if (isText(cur)) return mergeInto(cur, elem, false);
        // elem would stand just before the next node, so its text goes in front: "ab" placed
        // before "cd" gives "abcd" in the node that held "cd".
        if (cur->next && sameKind(cur->next, elem)) return mergeInto(cur->next, elem, true);
    } else if (elem->type == XML_ATTRIBUTE_NODE) {
        return insertAttr(cur, elem, Where::After);
    }
    elem->parent = cur->parent;
    elem->prev = cur;
    elem->next = cur->next;
    cur->next = elem;
    if (elem->next)
        elem->next->prev = elem;
    else if (elem->parent && elem->parent->last == cur)
        elem->parent->last = elem;
    return elem;
}

// Mirrors xmlAddNextSibling: a text cur gets elem's text in front of its own, while a text node
// before cur gets it at the end. Here too the returned node replaces elem after a merge.
xmlNodePtr xmlAddPrevSibling(xmlNodePtr cur, xmlNodePtr elem) {
    if (refuseSibling(cur, elem) || !moveToDoc(elem, cur->doc)) return nullptr;
    xmlUnlinkNode(elem);
    if (isText(elem)) {
        if (isText(cur)) return mergeInto(cur, elem, true);
        if (cur->prev && sameKind(cur->prev, elem)) return mergeInto(cur->prev, elem, false);
    } else if (elem->type == XML_ATTRIBUTE_NODE) {
        return insertAttr(cur, elem, Where::Before);
    }
    elem->parent = cur->parent;
    elem->next = cur;
    elem->prev = cur->prev;
    cur->prev = elem;
    // Without a previous sibling elem becomes the first child, but only if the parent's list
    // really began with cur; a free chain has no parent to update.
    if (elem->prev)
        elem->prev->next = elem;
    else if (elem->parent && elem->parent->children == cur)
        elem->parent->children = elem;
    return elem;
}

xmlNodePtr xmlAddSibling(xmlNodePtr cur, xmlNodePtr elem) {
    if (refuseSibling(cur, elem) || !moveToDoc(elem, cur->doc)) return nullptr;
    xmlUnlinkNode(elem);
    xmlNode *parent = cur->parent;
    xmlNode *last = nullptr;
    // The parent's last pointer saves the walk, but only when it names a true child at the end of
    // its chain. Attributes must walk, because last belongs to the child list and not to the
    // attribute list.
    if (cur->type != XML_ATTRIBUTE_NODE && parent && parent->last &&
        parent->last->parent == parent && !parent->last->next)
        last = parent->last;
    else
        for (last = cur; last->next; last = last->next) {
        }
    if (sameKind(last, elem)) return mergeInto(last, elem, false);
    if (elem->type == XML_ATTRIBUTE_NODE) return insertAttr(last, elem, Where::After);
    elem->parent = parent;
    elem->prev = last;
    last->next = elem;
    if (parent) parent->last = elem;
    return elem;
}

// Takes cur out of its surroundings without freeing it. Its own children and its doc pointer stay,
// so the caller holds a complete subtree that still refers to the document.
void xmlUnlinkNode(xmlNodePtr cur) {
    if (!cur || cur->type == XML_NAMESPACE_DECL) return;
    if (cur->type == XML_DTD_NODE) {
        if (xmlDoc *doc = cur->doc) {
            auto *dtd = reinterpret_cast<xmlDtd *>(cur);
            if (doc->intSubset == dtd) doc->intSubset = nullptr;
            if (doc->extSubset == dtd) doc->extSubset = nullptr;
        }
    } else if (cur->type == XML_ENTITY_DECL) {
        // This has to come before the links are cleared, since entityListed also looks in the DTD
        // that parent points at. Once off the tables, the declaration can be freed through the
        // tree by xmlFreeNode.
        entityListed(cur, true);
    }
    if (xmlNode *parent = cur->parent) {
        if (cur->type == XML_ATTRIBUTE_NODE) {
            if (parent->properties == reinterpret_cast<xmlAttr *>(cur))
                parent->properties = reinterpret_cast<xmlAttr *>(cur->next);
        } else {
            if (parent->children == cur) parent->children = cur->next;
            if (parent->last == cur) parent->last = cur->prev;
        }
    }
    if (cur->next) cur->next->prev = cur->prev;
    if (cur->prev) cur->prev->next = cur->next;
    cur->parent = cur->next = cur->prev = nullptr;
}

// Returns old, unlinked but not freed, so the caller has to release it. An absent cur just removes
// old. When only one of the two is an attribute, old is returned still in place.
xmlNodePtr xmlReplaceNode(xmlNodePtr old, xmlNodePtr cur) {
    if (!old || old == cur || !old->parent || old->type == XML_NAMESPACE_DECL) return nullptr;
    if (!cur || cur->type == XML_NAMESPACE_DECL) {
        xmlUnlinkNode(old);
        return old;
    }
    if (isDocument(cur)) return nullptr;
    bool attr = old->type == XML_ATTRIBUTE_NODE;
    if (attr != (cur->type == XML_ATTRIBUTE_NODE)) return old;
    if (!moveToDoc(cur, old->doc)) return nullptr;
    // cur may be old's neighbour: take it out before reading old's links.
    xmlUnlinkNode(cur);
    // For the children A, old, cur the unlinking above makes old->next NULL. Read earlier, it
    // would be cur, and cur would end up as its own next sibling.
    xmlNode *parent = old->parent;
    xmlNode *prev = old->prev;
    xmlNode *next = old->next;
    xmlUnlinkNode(old);
    cur->parent = parent;
    cur->prev = prev;
    cur->next = next;
    if (prev)
        prev->next = cur;
    else if (attr)
        parent->properties = reinterpret_cast<xmlAttr *>(cur);
    else
        parent->children = cur;
    // Only the child list has a last pointer to move; an attribute list ends with a NULL next and
    // nothing else.
    if (next)
        next->prev = cur;
    else if (!attr)
        parent->last = cur;
    return old;
}

}  // extern "C"
