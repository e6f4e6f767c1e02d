// The DOM-wrapper functions: detaching, adopting, cloning and namespace
// repair with a context.  This first form builds on the copier and the
// reconciler: namespace references that no longer resolve are given a
// declaration in scope (on the element holding them, or in the
// document's namespace list when the subtree has no parent).
#include <ostrel/tree.h>

#include "core/util.hpp"
#include "tree/tree.hpp"
#include "tree/tree_content.hpp"
#include "tree/tree_copy.hpp"

using namespace ostrel;
using namespace ostrel::tree;

namespace {

bool supported(const xmlNode *n) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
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

// Whether ns is declared on n or an ancestor up to stop (inclusive).
bool declaredWithin(const xmlNode *n, const xmlNode *stop, const xmlNs *ns) {
    for (; n; n = n->parent) {
        if (n->type == XML_ELEMENT_NODE)
            for (const xmlNs *d = n->nsDefs; d; d = d->next)
                if (d == ns) return true;
        if (n == stop) break;
    }
    return false;
}

// A record kept in doc's namespace list for a reference whose declaration
// stays behind.
xmlNs *keepInDoc(xmlDoc *doc, const xmlNs *ns) {
    if (!doc->xmlNamespace) doc->xmlNamespace = newXmlNs("alloc ns map item");
    if (!doc->xmlNamespace) return nullptr;
    xmlNs *last = doc->xmlNamespace;
    for (xmlNs *k = doc->xmlNamespace->next; k; k = k->next) {
        if (xmlStrEqual(k->prefix, ns->prefix) && xmlStrEqual(k->href, ns->href)) return k;
        last = k;
    }
    xmlNs *n = copyNsRecord(ns);
    if (n) last->next = n;
    return n;
}

// Visits every element and attribute namespace reference of the subtree.
template <typename Fn>
bool forEachRef(xmlNode *top, Fn fn) {
    if (top->type == XML_ATTRIBUTE_NODE) return fn(top, reinterpret_cast<xmlAttr *>(top)->ns);
    return forEachElement(top, [&](xmlNode *cur) {
        if (!fn(cur, cur->ns)) return false;
        for (xmlAttr *a = cur->properties; a; a = a->next)
            if (!fn(cur, a->ns)) return false;
        return true;
    });
}

// Gives every reference of the subtree that does not resolve to an
// in-scope declaration one that does.
int repairRefs(xmlDoc *doc, xmlNode *top, xmlNode *destParent) {
    bool ok = forEachRef(top, [&](xmlNode *holder, xmlNs *&ref) {
        if (!ref) return true;
        if (ref->prefix && xmlStrEqual(ref->prefix, reinterpret_cast<const xmlChar *>("xml"))) {
            xmlNs *x = xmlSearchNs(doc, holder, ref->prefix);
            if (!x) return false;
            ref = x;
            return true;
        }
        if (declaredWithin(holder, top, ref)) return true;
        if (destParent) {
            xmlNs *found = xmlSearchNs(doc, destParent, ref->prefix);
            if (found && xmlStrEqual(found->href, ref->href)) {
                ref = found;
                return true;
            }
        }
        xmlNs *n = holder->type == XML_ELEMENT_NODE && (destParent || holder != top)
                       ? reconciledNs(doc, holder, ref)
                       : keepInDoc(doc, ref);
        if (!n) return false;
        ref = n;
        return true;
    });
    return ok ? 0 : -1;
}

}  // namespace

extern "C" {

xmlDOMWrapCtxtPtr xmlDOMWrapNewCtxt(void) {
    xmlDOMWrapCtxt *c = allocZeroed<xmlDOMWrapCtxt>();
    if (!c) memError("allocating DOM-wrapper context");
    return c;
}

void xmlDOMWrapFreeCtxt(xmlDOMWrapCtxtPtr ctxt) { xmlFree(ctxt); }

int xmlDOMWrapRemoveNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr node, int) {
    if (!doc || !node || node->doc != doc) return -1;
    if (!node->parent) return 0;
    if (!supported(node)) return 1;
    xmlUnlinkNode(node);
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) return 0;
    bool ok = forEachRef(node, [&](xmlNode *holder, xmlNs *&ref) {
        if (!ref || declaredWithin(holder, node, ref)) return true;
        if (ctxt) {
            ref = nullptr;
            return true;
        }
        xmlNs *k = keepInDoc(doc, ref);
        if (!k) return false;
        ref = k;
        return true;
    });
    return ok ? 0 : -1;
}

int xmlDOMWrapReconcileNamespaces(xmlDOMWrapCtxtPtr, xmlNodePtr elem, int) {
    if (!elem || elem->type != XML_ELEMENT_NODE || !elem->doc) return -1;
    bool ok = forEachRef(elem, [&](xmlNode *holder, xmlNs *&ref) {
        if (!ref) return true;
        xmlNs *inScope = xmlSearchNs(elem->doc, holder, ref->prefix);
        if (inScope == ref) return true;
        if (inScope && xmlStrEqual(inScope->href, ref->href)) {
            ref = inScope;
            return true;
        }
        xmlNs *n = reconciledNs(elem->doc, elem, ref);
        if (!n) return false;
        ref = n;
        return true;
    });
    return ok ? 0 : -1;
}

int xmlDOMWrapAdoptNode(xmlDOMWrapCtxtPtr, xmlDocPtr sourceDoc, xmlNodePtr node, xmlDocPtr destDoc,
                        xmlNodePtr destParent, int) {
    if (!node || !destDoc || node->type == XML_NAMESPACE_DECL) return -1;
    if (destParent && destParent->doc != destDoc) return -1;
    if (sourceDoc && sourceDoc != node->doc) return -1;
    if (node->doc == destDoc) return -1;
    if (node->type == XML_DOCUMENT_FRAG_NODE) return 2;
    if (!supported(node)) return 1;
    if (node->parent != destParent) xmlUnlinkNode(node);
    // Moving forgets the source document's IDs and moves dictionary strings.
    if (!moveTree(node, destDoc)) return -1;
    if (node->type == XML_ELEMENT_NODE) {
        forEachElement(node, [](xmlNode *cur) {
            cur->psvi = nullptr;
            cur->line = 0;
            cur->extra = 0;
            for (xmlAttr *a = cur->properties; a; a = a->next) {
                a->attrType = 0;
                a->psvi = nullptr;
            }
            return true;
        });
    } else if (node->type == XML_ATTRIBUTE_NODE) {
        reinterpret_cast<xmlAttr *>(node)->attrType = 0;
        reinterpret_cast<xmlAttr *>(node)->psvi = nullptr;
    }
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE)
        return repairRefs(destDoc, node, destParent);
    return 0;
}

int xmlDOMWrapCloneNode(xmlDOMWrapCtxtPtr, xmlDocPtr sourceDoc, xmlNodePtr node,
                        xmlNodePtr *clonedNode, xmlDocPtr destDoc, xmlNodePtr destParent, int deep,
                        int) {
    if (!node || !clonedNode || !destDoc) return -1;
    *clonedNode = nullptr;
    if (sourceDoc && node->doc && sourceDoc != node->doc) return -1;
    if (!sourceDoc && !node->doc) return -1;
    if (node->type != XML_ELEMENT_NODE) return 1;
    xmlNode *clone = copyNode(node, destDoc, nullptr, deep ? 1 : 2);
    if (!clone) return -1;
    *clonedNode = clone;
    (void)destParent;
    return 0;
}

}  // extern "C"
