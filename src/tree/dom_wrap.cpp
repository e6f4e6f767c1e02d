// The DOM-wrapper functions: detaching, adopting, cloning and namespace
// repair with a context.
//
// All four walks share one namespace map: a stack of (old record, new
// record, depth) entries.  Entering an element pushes its declarations and
// shadows earlier entries with the same prefix; leaving it pops them and
// lifts the shadowing.  A reference is resolved by its old record first,
// then by namespace name among the unshadowed entries, then in scope at the
// destination parent, then by the context's acquireNs function, and only
// then by a new declaration.  The walks never recurse, so depth costs no
// stack.
#include <ostrel/entities.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstdio>
#include <cstring>

#include "core/util.hpp"
#include "text/xstr.hpp"
#include "tree/tree.hpp"
#include "tree/tree_content.hpp"
#include "tree/tree_copy.hpp"
#include "tree/tree_seams.hpp"

using namespace ostrel;
using namespace ostrel::tree;

namespace {


bool isXmlPrefix(const xmlChar *p) { return p && xmlStrEqual(p, ux("xml")); }

// The node types the wrappers move (cloning: the types met inside a
// cloned element, which include entities but not attributes).
bool supported(const xmlNode *n, bool inClone = false) {
    switch (n->type) {
        case XML_ATTRIBUTE_NODE:
            return !inClone;
        case XML_ENTITY_NODE:
            return inClone;
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            return true;
        default:
            return false;
    }
}

// ---- the namespace map ----------------------------------------------------

struct MapEntry {
    xmlNs *oldNs;
    xmlNs *newNs;
    int depth;    // depth of the declaring element; -1: not on an element
    int shadows;  // index of the entry this one shadows, or -1
    bool shadowed;
};

class NsMap {
public:
    // The entries of a call start empty; a context lends its storage so
    // repeated calls do not allocate again.
    explicit NsMap(xmlDOMWrapCtxt *ctxt) : ctxt_(ctxt) {
        if (ctxt && ctxt->namespaceMap) {
            auto *kept = static_cast<Vec<MapEntry> *>(ctxt->namespaceMap);
            v_ = static_cast<Vec<MapEntry> &&>(*kept);
        }
    }
    ~NsMap() {
        if (ctxt_) {
            if (!ctxt_->namespaceMap) ctxt_->namespaceMap = allocZeroed<Vec<MapEntry>>();
            if (ctxt_->namespaceMap) {
                v_.clear();
                *static_cast<Vec<MapEntry> *>(ctxt_->namespaceMap) = static_cast<Vec<MapEntry> &&>(v_);
            }
        }
    }
    NsMap(const NsMap &) = delete;
    NsMap &operator=(const NsMap &) = delete;

    // Adds a mapping; with shadow, the entry binds its prefix at depth and
    // hides the nearest visible entry with the same prefix.
    bool push(xmlNs *oldNs, xmlNs *newNs, int depth, bool shadow) {
        int hidden = -1;
        if (shadow)
            for (size_t i = v_.size(); i-- > 0;)
                if (!v_[i].shadowed && samePrefix(v_[i].newNs->prefix, newNs->prefix)) {
                    hidden = static_cast<int>(i);
                    break;
                }
        Vec<MapEntry> &to = shadow ? v_ : fixed_;
        if (!to.push(MapEntry{oldNs, newNs, shadow ? depth : -1, hidden, false})) {
            memError(to.capacity() ? "realloc ns map item" : "alloc ns map item");
            return false;
        }
        if (hidden >= 0) v_[hidden].shadowed = true;
        return true;
    }
    // Drops the entries of elements at depth or deeper.
    void leave(int depth) {
        while (!v_.empty() && v_.back().depth >= depth) {
            if (v_.back().shadows >= 0) v_[v_.back().shadows].shadowed = false;
            v_.pop();
        }
    }
    // The new record mapped from old: a visible declaration, else the
    // latest mapping that is not bound to a declaration (with visible, one
    // whose prefix is not bound here to another record).
    xmlNs *byOld(const xmlNs *old, bool visible = false) const {
        for (size_t i = v_.size(); i-- > 0;)
            if (v_[i].oldNs == old && !v_[i].shadowed) return v_[i].newNs;
        for (size_t i = fixed_.size(); i-- > 0;) {
            if (fixed_[i].oldNs != old) continue;
            xmlNs *n = fixed_[i].newNs;
            xmlNs *bound = visible ? byPrefix(n->prefix) : nullptr;
            if (!bound || bound == n) return n;
        }
        return nullptr;
    }
    // The visible declaration of prefix, or NULL.
    xmlNs *byPrefix(const xmlChar *prefix) const {
        for (size_t i = v_.size(); i-- > 0;)
            if (!v_[i].shadowed && samePrefix(v_[i].newNs->prefix, prefix)) return v_[i].newNs;
        return nullptr;
    }
    // A visible declaration of href (for attributes: with a prefix).
    xmlNs *byHref(const xmlChar *href, bool attr) const {
        for (size_t i = v_.size(); i-- > 0;) {
            const MapEntry &e = v_[i];
            if (e.shadowed) continue;
            if (attr && (!e.newNs->prefix || !e.newNs->href || !*e.newNs->href)) continue;
            if (xmlStrEqual(e.newNs->href, href)) return e.newNs;
        }
        return nullptr;
    }
    // Whether prefix is visibly bound in the map.
    bool binds(const xmlChar *prefix) const { return byPrefix(prefix) != nullptr; }

private:
    xmlDOMWrapCtxt *ctxt_;
    Vec<MapEntry> v_;      // declarations in scope, outermost first
    Vec<MapEntry> fixed_;  // mappings not tied to a depth
};

enum class Step { Fail, Descend, Skip };

// Walks top's subtree in document order without recursion; enter(node,
// depth) sees every node and says whether to descend into an element's
// children, leave(depth) runs when the walk is done with an element at
// that depth.  Entity references are not entered.
template <typename Enter, typename Leave>
bool walk(xmlNode *top, Enter enter, Leave leave) {
    int depth = 0;
    for (xmlNode *cur = top; cur;) {
        Step step = enter(cur, depth);
        if (step == Step::Fail) return false;
        if (cur->type == XML_ELEMENT_NODE && cur->children && step == Step::Descend) {
            cur = cur->children;
            ++depth;
            continue;
        }
        if (cur->type == XML_ELEMENT_NODE) leave(depth);
        if (cur == top) break;
        while (cur != top && !cur->next) {
            cur = cur->parent;
            --depth;
            leave(depth);
        }
        if (cur == top) break;
        cur = cur->next;
    }
    return true;
}

// A record kept in doc's namespace list for a reference whose declaration
// stays behind: an equal one already there, else a new one at the end.
xmlNs *keepInDoc(xmlDoc *doc, const xmlNs *ns) {
    if (!doc->xmlNamespace) doc->xmlNamespace = newXmlNs("alloc ns map item");
    if (!doc->xmlNamespace) return nullptr;
    xmlNs *last = doc->xmlNamespace;
    for (xmlNs *k = doc->xmlNamespace->next; k; k = k->next) {
        if (samePrefix(k->prefix, ns->prefix) && xmlStrEqual(k->href, ns->href)) return k;
        last = k;
    }
    xmlNs *n = copyNsRecord(ns);
    if (!n) memError("alloc ns map item");
    else last->next = n;
    return n;
}

bool declaresPrefix(const xmlNode *elem, const xmlChar *prefix) {
    for (const xmlNs *d = elem->nsDefs; d; d = d->next)
        if (samePrefix(d->prefix, prefix)) return true;
    return false;
}

// Whether prefix may be declared on holder for href: not declared there,
// not bound to another namespace by the walk so far, and not bound to
// another namespace in scope at scopeAt (the destination parent).
bool prefixFree(const xmlChar *prefix, const xmlChar *href, xmlNode *holder, const NsMap &map,
                xmlDoc *doc, xmlNode *scopeAt) {
    if (declaresPrefix(holder, prefix) || map.binds(prefix)) return false;
    if (!scopeAt) return true;
    xmlNs *found = xmlSearchNs(doc, scopeAt, prefix);
    return !found || xmlStrEqual(found->href, href);
}

// Declares ns's namespace on holder under its own prefix, or the first
// free one of "prefix_1", "prefix_2"... ("ns_1"... without a prefix).
// NULL after 1000 tries or on allocation failure.
xmlNs *declareOn(xmlNode *holder, const xmlNs *ns, NsMap &map, int depth, xmlDoc *doc,
                 xmlNode *scopeAt, bool scoped) {
    const xmlChar *prefix = ns->prefix;
    char buf[64];
    for (int i = 1; !prefixFree(prefix, ns->href, holder, map, doc, scopeAt); ++i) {
        if (i > 1000) return nullptr;
        if (ns->prefix)
            std::snprintf(buf, sizeof buf, "%.30s_%d", cs(ns->prefix), i);
        else
            std::snprintf(buf, sizeof buf, "ns_%d", i);
        prefix = ux(buf);
    }
    xmlNs *n = xmlNewNs(holder, ns->href, prefix);
    // On the element being entered the declaration is in scope from here
    // down; on an ancestor the map only remembers the choice.
    if (n && !map.push(scoped ? n : const_cast<xmlNs *>(ns), n, depth, scoped))
        return nullptr;
    return n;
}

// What the walks share to resolve one namespace reference.
struct Resolver {
    xmlDOMWrapCtxt *ctxt;
    xmlDoc *doc;         // the document the references end up in
    xmlNode *scopeAt;    // declarations in scope here count too (or NULL)
    NsMap &map;
    bool scoped = true;  // the holder is the element being entered

    // The record ref should become for a reference held by holder (an
    // element at depth; the attribute's element for attributes).  NULL on
    // failure.
    xmlNs *resolve(xmlNs *ref, xmlNode *holder, int depth, bool attr) {
        if (isXmlPrefix(ref->prefix) || xmlStrEqual(ref->href, XML_XML_NAMESPACE)) {
            if (!doc->xmlNamespace) doc->xmlNamespace = newXmlNs("allocating the XML namespace");
            return doc->xmlNamespace;
        }
        if (xmlNs *n = map.byOld(ref, !scoped)) return n;
        if (xmlNs *n = map.byHref(ref->href, attr)) return n;
        if (scopeAt) {
            xmlNs *n = xmlSearchNsByHref(doc, scopeAt, ref->href);
            if (n && !map.binds(n->prefix) && (!attr || (n->prefix && n->href && *n->href)))
                return n;
        }
        if (ctxt && ctxt->getNsForNodeFunc)
            return ctxt->getNsForNodeFunc(ctxt, holder, ref->href, ref->prefix);
        // A missing declaration goes on the holder, so the moved or cloned
        // tree serializes with every prefix declared even before it is
        // linked anywhere; only an attribute without a parent to be has its
        // record kept in the document.
        xmlNs *n = holder ? declareOn(holder, ref, map, depth, doc, scopeAt, scoped) : keepInDoc(doc, ref);
        if (n && !holder && !map.push(ref, n, -1, false)) return nullptr;
        return n;
    }

    // Resolves the references of element e and its attributes; missing
    // declarations go on holder.
    bool element(xmlNode *e, int depth, xmlNode *holder) {
        if (e->ns && !(e->ns = resolve(e->ns, holder, depth, false))) return false;
        for (xmlAttr *a = e->properties; a; a = a->next)
            if (a->ns && !(a->ns = resolve(a->ns, holder, depth, true))) return false;
        return true;
    }
};

// Enters an element's own declarations in the map (mapping to themselves).
bool enterDecls(NsMap &map, xmlNode *e, int depth) {
    for (xmlNs *d = e->nsDefs; d; d = d->next)
        if (!map.push(d, d, depth, true)) return false;
    return true;
}

// Forgets the ID-ness of an adopted attribute in its old document.
void resetAttr(xmlDoc *src, xmlAttr *a) {
    if (a->attrType == kAttrTypeID && src) forgetAttr(src, a);
    a->attrType = 0;
    a->psvi = nullptr;
}

// ---- cloning --------------------------------------------------------------

// A string for destDoc: its dictionary's own pointer, interned, or copied.
bool cloneString(xmlDoc *doc, const xmlChar *s, const xmlChar **out) {
    if (!s) {
        *out = nullptr;
        return true;
    }
    if (dictOwns(docDict(doc), s)) {
        *out = s;
        return true;
    }
    *out = internName(doc, s);
    return *out != nullptr;
}

// A zeroed record of n's type with n's name and content, for destDoc.
xmlNode *cloneOne(const xmlNode *n, xmlDoc *doc, xmlDoc *srcDoc) {
    xmlNode *c = allocNodeRecord(n->type);
    if (!c) {
        memError("xmlDOMWrapCloneNode(): allocating a node");
        return nullptr;
    }
    c->doc = doc;
    bool ok = true;
    if (n->name) {
        if (isConstName(n->name)) c->name = n->name;
        else ok = cloneString(doc, n->name, &c->name);
    }
    switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE: {
            const xmlChar *s = nullptr;
            if (ok && (ok = cloneString(doc, n->content, &s))) c->content = const_cast<xmlChar *>(s);
            break;
        }
        case XML_ELEMENT_NODE:
            c->line = n->line;
            break;
        case XML_ENTITY_REF_NODE: {
            xmlEntity *ent = nullptr;
            if (doc == srcDoc) {
                c->children = c->last = n->children;
                c->content = n->content;
            } else if (doc->intSubset || doc->extSubset) {
                ent = seam::getDocEntity(doc, c->name);
            }
            if (ent) {
                c->children = c->last = reinterpret_cast<xmlNode *>(ent);
                c->content = ent->content;
            }
            break;
        }
        default:
            break;
    }
    if (!ok) {
        memError("xmlDOMWrapCloneNode(): allocating a node");
        xmlFreeNode(c);
        return nullptr;
    }
    registerNode(c);
    return c;
}

// Clones an attribute and its value children onto the cloned element.
xmlAttr *cloneAttr(const xmlAttr *a, xmlNode *elem, xmlDoc *doc, xmlDoc *srcDoc) {
    xmlAttr *c = allocRecord<xmlAttr>();
    if (!c) {
        memError("xmlDOMWrapCloneNode(): allocating an attr-node");
        return nullptr;
    }
    c->type = XML_ATTRIBUTE_NODE;
    c->doc = doc;
    appendAttr(elem, c);
    if (!cloneString(doc, a->name, &c->name)) {
        memError("xmlDOMWrapCloneNode(): allocating an attr-node");
        return nullptr;
    }
    registerNode(c);
    c->ns = a->ns;  // resolved by the caller
    for (const xmlNode *v = a->children; v; v = v->next) {
        xmlNode *vc = cloneOne(v, doc, srcDoc);
        if (!vc) return nullptr;
        appendChild(reinterpret_cast<xmlNode *>(c), vc);
    }
    return c;
}

}  // namespace

extern "C" {

xmlDOMWrapCtxtPtr xmlDOMWrapNewCtxt(void) {
    xmlDOMWrapCtxt *c = allocZeroed<xmlDOMWrapCtxt>();
    if (!c) memError("allocating DOM-wrapper context");
    return c;
}

void xmlDOMWrapFreeCtxt(xmlDOMWrapCtxtPtr ctxt) {
    if (!ctxt) return;
    if (auto *kept = static_cast<Vec<MapEntry> *>(ctxt->namespaceMap)) {
        kept->reset();
        xmlFree(kept);
    }
    xmlFree(ctxt);
}

int xmlDOMWrapRemoveNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr node, int) {
    if (!doc || !node || node->doc != doc) return -1;
    if (!node->parent) return 0;
    if (!supported(node)) return 1;
    xmlUnlinkNode(node);
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) return 0;
    NsMap map(ctxt);
    // References to declarations left behind: kept in the document, or
    // dropped when the caller's context will repair them.
    auto fix = [&](xmlNs *&ref) {
        if (!ref) return true;
        if (xmlNs *n = map.byOld(ref)) {
            ref = n;
            return true;
        }
        if (ctxt) {
            ref = nullptr;
            return true;
        }
        xmlNs *k = keepInDoc(doc, ref);
        if (!k || !map.push(ref, k, -1, false)) return false;
        ref = k;
        return true;
    };
    if (node->type == XML_ATTRIBUTE_NODE) return fix(reinterpret_cast<xmlAttr *>(node)->ns) ? 0 : -1;
    bool ok = walk(
        node,
        [&](xmlNode *cur, int depth) {
            if (cur->type != XML_ELEMENT_NODE) return Step::Skip;
            if (!enterDecls(map, cur, depth) || !fix(cur->ns)) return Step::Fail;
            for (xmlAttr *a = cur->properties; a; a = a->next)
                if (!fix(a->ns)) return Step::Fail;
            return Step::Descend;
        },
        [&](int depth) { map.leave(depth); });
    return ok ? 0 : -1;
}

int xmlDOMWrapReconcileNamespaces(xmlDOMWrapCtxtPtr ctxt, xmlNodePtr elem, int options) {
    if (!elem || elem->type != XML_ELEMENT_NODE || !elem->doc) return -1;
    NsMap map(ctxt);
    xmlNode *above = elem->parent && elem->parent->type == XML_ELEMENT_NODE ? elem->parent : nullptr;
    // The declarations of elem's ancestors, each prefix once, at depth 0;
    // the subtree's elements start at 1.
    if (above) {
        xmlNs **list = xmlGetNsList(elem->doc, above);
        bool ok = true;
        for (xmlNs **p = list; ok && p && *p; ++p) ok = map.push(*p, *p, 0, true);
        xmlFree(list);
        if (!ok) return -1;
    }
    // Missing declarations go on elem, so their prefixes must be free at
    // elem's ancestors too; the map remembers each choice.
    Resolver r{ctxt, elem->doc, above, map, false};
    // Redundant declarations taken off their elements, freed at the end.
    xmlNs *removed = nullptr;
    bool ok = walk(
        elem,
        [&](xmlNode *cur, int depth) {
            if (cur->type != XML_ELEMENT_NODE) return Step::Skip;
            ++depth;
            for (xmlNs **link = &cur->nsDefs; *link;) {
                xmlNs *d = *link;
                xmlNs *same = (options & 1) ? map.byPrefix(d->prefix) : nullptr;
                if (same && xmlStrEqual(same->href, d->href)) {
                    *link = d->next;
                    d->next = removed;
                    removed = d;
                    if (!map.push(d, same, -1, false)) return Step::Fail;
                    continue;
                }
                if (!map.push(d, d, depth, true)) return Step::Fail;
                link = &d->next;
            }
            return r.element(cur, depth, elem) ? Step::Descend : Step::Fail;
        },
        [&](int depth) { map.leave(depth + 1); });
    while (removed) {
        xmlNs *next = removed->next;
        xmlFreeNs(removed);
        removed = next;
    }
    return ok ? 0 : -1;
}

int xmlDOMWrapAdoptNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr sourceDoc, xmlNodePtr node, xmlDocPtr destDoc,
                        xmlNodePtr destParent, int) {
    if (!node || !destDoc || node->type == XML_NAMESPACE_DECL) return -1;
    if (destParent && destParent->doc != destDoc) return -1;
    if (sourceDoc && sourceDoc != node->doc) return -1;
    if (node->doc == destDoc) return -1;
    if (node->type == XML_DOCUMENT_FRAG_NODE) return 2;
    if (!supported(node)) return 1;
    xmlDoc *src = node->doc;
    if (node->parent != destParent) xmlUnlinkNode(node);
    // Forget IDs in the old document (they are not registered in the new
    // one) before the strings move.
    if (node->type == XML_ELEMENT_NODE) {
        forEachElement(node, [&](xmlNode *cur) {
            cur->psvi = nullptr;
            cur->line = 0;
            cur->extra = 0;
            for (xmlAttr *a = cur->properties; a; a = a->next) resetAttr(src, a);
            return true;
        });
    } else if (node->type == XML_ATTRIBUTE_NODE) {
        resetAttr(src, reinterpret_cast<xmlAttr *>(node));
    }
    // Sets doc everywhere, moves strings out of the old dictionary and
    // re-links entity references.
    if (!moveTree(node, destDoc)) return -1;
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) return 0;
    NsMap map(ctxt);
    Resolver r{ctxt, destDoc, destParent, map};
    if (node->type == XML_ATTRIBUTE_NODE) {
        // Alone, the attribute's declaration goes on destParent itself.
        xmlAttr *a = reinterpret_cast<xmlAttr *>(node);
        if (a->ns && !(a->ns = r.resolve(a->ns, destParent, 0, true))) return -1;
        return 0;
    }
    bool ok = walk(
        node,
        [&](xmlNode *cur, int depth) {
            if (cur->type != XML_ELEMENT_NODE) return Step::Skip;
            return enterDecls(map, cur, depth) && r.element(cur, depth, cur) ? Step::Descend
                                                                            : Step::Fail;
        },
        [&](int depth) { map.leave(depth); });
    return ok ? 0 : -1;
}

int xmlDOMWrapCloneNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr sourceDoc, xmlNodePtr node,
                        xmlNodePtr *clonedNode, xmlDocPtr destDoc, xmlNodePtr destParent, int deep,
                        int) {
    if (!node || !clonedNode || !destDoc) return -1;
    *clonedNode = nullptr;
    if (sourceDoc && node->doc && sourceDoc != node->doc) return -1;
    if (!sourceDoc && !node->doc) return -1;
    if (node->type != XML_ELEMENT_NODE) return 1;
    xmlDoc *srcDoc = sourceDoc ? sourceDoc : node->doc;
    bool useAcquire = ctxt && ctxt->getNsForNodeFunc;
    NsMap map(ctxt);
    // Declarations in scope at destParent count, unless a context decides.
    if (destParent && !ctxt) {
        xmlNs **list = xmlGetNsList(destDoc, destParent);
        bool ok = true;
        for (xmlNs **p = list; ok && p && *p; ++p) ok = map.push(*p, *p, 0, true);
        xmlFree(list);
        if (!ok) return -1;
    }
    Resolver r{ctxt, destDoc, nullptr, map};
    xmlNode *parentClone = nullptr;  // the clone whose children are being made
    int parentDepth = -1;            // the walk depth of its source
    bool ok = walk(
        node,
        [&](xmlNode *cur, int depth) {
            if (!supported(cur, true)) return Step::Fail;
            xmlNode *c = cloneOne(cur, destDoc, srcDoc);
            if (!c) return Step::Fail;
            if (parentClone) appendChild(parentClone, c);
            else *clonedNode = c;
            if (cur->type != XML_ELEMENT_NODE) return Step::Skip;
            int level = depth + 1;  // destParent's declarations sit at 0
            xmlNs **tail = &c->nsDefs;
            for (const xmlNs *d = cur->nsDefs; d; d = d->next) {
                xmlNs *nd = copyNsRecord(d);
                if (!nd) {
                    memError("xmlDOMWrapCloneNode(): allocating namespace");
                    return Step::Fail;
                }
                *tail = nd;
                tail = &nd->next;
                if (!map.push(const_cast<xmlNs *>(d), nd, level, !useAcquire))
                    return Step::Fail;
            }
            c->ns = cur->ns;
            for (const xmlAttr *a = cur->properties; a; a = a->next)
                if (!cloneAttr(a, c, destDoc, srcDoc)) return Step::Fail;
            if (!r.element(c, level, c)) return Step::Fail;
            for (xmlAttr *a = c->properties; a; a = a->next) {
                if (!a->children || xmlIsID(destDoc, c, a) != 1) continue;
                xmlChar *v = xmlNodeListGetString(destDoc, a->children, 1);
                bool added = v && xmlAddID(nullptr, destDoc, v, a);
                xmlFree(v);
                if (!added) return Step::Fail;
            }
            if (!deep || !cur->children) return Step::Skip;
            parentClone = c;
            parentDepth = depth;
            return Step::Descend;
        },
        [&](int depth) {
            map.leave(depth + 1);
            if (parentClone && depth == parentDepth) {
                parentClone = parentClone->parent;
                --parentDepth;
            }
        });
    return ok ? 0 : -1;
}

}  // extern "C"
