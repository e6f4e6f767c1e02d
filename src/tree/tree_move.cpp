// Moving subtrees between documents.
//
// A node's strings may live in its document's dictionary, which dies with
// that document, so a moved node must take them along: names into the new
// document's dictionary (or private copies without one), text content
// into private copies.  The move is done in two passes so that it is all
// or nothing: the first walk makes every new string (and can fail without
// having changed a thing), the second sets the documents and stores them.
#include <ostrel/dict.h>
#include <ostrel/tree.h>

#include "core/util.hpp"
#include "tree/tree.hpp"

namespace ostrel::tree {

namespace {

bool isDocument(const xmlNode *n) {
    return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE;
}

bool isElementLike(const xmlNode *n) {
    return n->type == XML_ELEMENT_NODE || n->type == XML_XINCLUDE_START ||
           n->type == XML_XINCLUDE_END;
}

// Declarations are keyed by their names in the DTD's tables: only their
// document changes.
bool isDecl(const xmlNode *n) {
    return n->type == XML_ELEMENT_DECL || n->type == XML_ATTRIBUTE_DECL ||
           n->type == XML_ENTITY_DECL || n->type == XML_NOTATION_NODE;
}

bool hasTextContent(const xmlNode *n) {
    switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            return true;
        default:
            return false;
    }
}

// Calls f on every record of the subtree at tree that is not yet in doc,
// attributes of elements included, parents before children; a subtree
// already in doc is skipped.  Iterative over the depth of the tree.
template <typename F>
void forEachMoving(xmlNode *tree, xmlDoc *doc, F &f) {
    xmlNode *cur = tree;
    size_t depth = 0;
    for (;;) {
        if (cur->doc != doc && cur->type != XML_NAMESPACE_DECL && !isDocument(cur)) {
            f(cur);
            if (isElementLike(cur)) {
                for (xmlAttr *a = cur->properties; a; a = a->next) {
                    if (a->doc != doc) f(reinterpret_cast<xmlNode *>(a));
                    for (xmlNode *c = a->children; c; c = c->next) forEachMoving(c, doc, f);
                }
            }
            if (cur->children && cur->type != XML_ENTITY_REF_NODE) {
                cur = cur->children;
                ++depth;
                continue;
            }
        }
        while (depth && !cur->next) {
            cur = cur->parent;
            --depth;
        }
        if (!depth) return;
        cur = cur->next;
    }
}

// A string slot and the value it gets once the move commits.
struct Pending {
    const xmlChar **slot;
    const xmlChar *value;
    bool privateCopy;
};

class Mover {
public:
    explicit Mover(xmlDoc *doc) : doc_(doc), to_(docDict(doc)) {}

    // First pass: the new strings.
    bool ok = true;
    void operator()(xmlNode *n) {
        if (!ok || isDecl(n)) return;
        xmlDict *from = docDict(n->doc);
        if (!from || from == to_) return;
        want(&n->name, from, to_);
        if (hasTextContent(n)) want(const_cast<const xmlChar **>(&n->content), from, nullptr);
    }

    // Second pass, after a successful first one.
    void commit(xmlNode *tree) {
        auto set = [this](xmlNode *n) {
            if (n->type == XML_ATTRIBUTE_NODE) {
                forgetAttr(n->doc, reinterpret_cast<xmlAttr *>(n));
            } else if (n->type == XML_ENTITY_REF_NODE) {
                // The old document's entity, and the content it shares,
                // are out of reach from the new document.
                n->children = n->last = nullptr;
                n->content = nullptr;
            }
            n->doc = doc_;
        };
        forEachMoving(tree, doc_, set);
        for (Pending &p : moves_) *p.slot = p.value;
        moves_.clear();
    }

    ~Mover() {
        // Moves that never committed: their private copies go.
        for (Pending &p : moves_)
            if (p.privateCopy) xmlFree(const_cast<xmlChar *>(p.value));
    }

private:
    void want(const xmlChar **slot, xmlDict *from, xmlDict *to) {
        const xmlChar *s = *slot;
        if (!s || isConstName(s) || xmlDictOwns(from, s) != 1) return;
        const xmlChar *moved = to ? xmlDictLookup(to, s, -1) : dupStr(s);
        if (!moved) {
            ok = false;
            return;
        }
        if (!moves_.push({slot, moved, !to})) {
            if (!to) xmlFree(const_cast<xmlChar *>(moved));
            ok = false;
        }
    }

    xmlDoc *doc_;
    xmlDict *to_;
    Vec<Pending> moves_;
};

}  // namespace

bool moveTree(xmlNode *tree, xmlDoc *doc) {
    if (!tree || tree->type == XML_NAMESPACE_DECL || isDocument(tree) || tree->doc == doc)
        return true;
    Mover mover(doc);
    forEachMoving(tree, doc, mover);
    if (!mover.ok) {
        memError("moving a node");
        return false;
    }
    mover.commit(tree);
    return true;
}

}  // namespace ostrel::tree

extern "C" {

void xmlSetTreeDoc(xmlNodePtr tree, xmlDocPtr doc) { ostrel::tree::moveTree(tree, doc); }

void xmlSetListDoc(xmlNodePtr list, xmlDocPtr doc) {
    for (xmlNode *n = list; n; n = n->next)
        if (n->doc != doc) ostrel::tree::moveTree(n, doc);
}

}  // extern "C"
