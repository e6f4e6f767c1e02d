// The thirteen XPath axes as "next node after cur" functions, the tree
// queries evaluation needs (root element, namespaces and language in
// scope), and the two-byte value hash of node-set equality.
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/util.hpp"
#include "tree/tree.hpp"
#include "xpath/xpath_eval.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {

// The namespace node of the prefix "xml": bound everywhere, declared nowhere.
xmlNs gXmlNs = {nullptr, XML_NAMESPACE_DECL, XML_XML_NAMESPACE,
                reinterpret_cast<const xmlChar *>("xml"), nullptr, nullptr};

// An xmlNs matches an xmlNode only in where its type sits; its other members are laid out
// differently. Walks therefore test this before they read children, next or parent through a node
// pointer.
inline bool isAttrOrNs(const xmlNode *n) {
    return n->type == XML_ATTRIBUTE_NODE || n->type == XML_NAMESPACE_DECL;
}

// Entity references keep their declaration as their only child: such a
// node is a leaf for every walk.
inline xmlNodePtr enterable(const xmlNode *n) {
    // DTD and entity declaration nodes count as leaves here too, so the following axis can land on
    // such a node but never goes below it.
    if (isAttrOrNs(n) || n->type == XML_DTD_NODE || n->type == XML_ENTITY_DECL) return nullptr;
    xmlNodePtr c = n->children;
    if (!c || c->type == XML_ENTITY_DECL) return nullptr;
    return c;
}


// Pre-order successor of cur below top, never climbing past top.
xmlNodePtr walkNext(const xmlNode *top, xmlNodePtr cur) { return descendantAfter(top, cur); }

// NULL covers a missing parser context, a missing context and a missing context node alike. A
// non-null result also proves that p->context may be dereferenced, which the axis functions rely
// on.
xmlNodePtr ctxNode(xmlXPathParserContextPtr p) {
    return p && p->context ? p->context->node : nullptr;
}

// The parent rule shared by the parent and ancestor axes; orphanGivesDoc
// selects the parent axis's answer for a node without parent.
xmlNodePtr parentOf(xmlXPathContextPtr ctxt, xmlNodePtr n, bool orphanGivesDoc) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
        case XML_NOTATION_NODE:
        case XML_DTD_NODE:
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END:
            // The context document stands in for the missing parent of a detached node, and may
            // itself be NULL.
            if (!n->parent) return orphanGivesDoc ? reinterpret_cast<xmlNodePtr>(ctxt->doc) : nullptr;
            // An element whose name starts with a space is treated as no parent at all, so neither
            // the parent nor the ancestor axis shows it.
            if (n->parent->type == XML_ELEMENT_NODE && n->parent->name && n->parent->name[0] == ' ')
                return nullptr;
            return n->parent;
        case XML_ATTRIBUTE_NODE: return reinterpret_cast<xmlAttrPtr>(n)->parent;
        // Only a namespace copy records the element it was found on; for any other namespace node
        // the parent is unknown and the result is NULL.
        case XML_NAMESPACE_DECL: return isNsCopy(n) ? nsOwner(n) : nullptr;
        default: return nullptr;
    }
}

// The element an attribute or namespace node hangs on, or the node itself.
xmlNodePtr anchorOf(xmlNodePtr x) {
    if (x->type == XML_ATTRIBUTE_NODE) return reinterpret_cast<xmlAttrPtr>(x)->parent;
    if (x->type == XML_NAMESPACE_DECL) return isNsCopy(x) ? nsOwner(x) : nullptr;
    return x;
}

// Gives the node that comes last in document order within n's subtree, or n itself when it has no
// children. Entity references are not entered, since only elements and fragments are.
xmlNodePtr lastDescendant(xmlNodePtr n) {
    while ((n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE) && n->last &&
           n->last->type != XML_ENTITY_DECL)
        n = n->last;
    return n;
}

// Strict test: a node is not its own ancestor. The cost grows with the depth of n, and the
// untracked preceding axis pays it at each climb.
bool isAncestor(const xmlNode *anc, const xmlNode *n) {
    for (const xmlNode *p = n->parent; p; p = p->parent)
        if (p == anc) return true;
    return false;
}

// One step of the preceding axis; tracked selects the evaluator's form,
// which remembers the next ancestor to skip in pctxt->ancestor.
xmlNodePtr precedingStep(xmlXPathParserContextPtr p, xmlNodePtr cur, bool tracked) {
    xmlNodePtr x = ctxNode(p);
    if (!x) return nullptr;
    xmlNodePtr start = anchorOf(x);
    if (!start) return nullptr;
    if (!cur) {
        cur = start;
        // The tracker is set only on the first call, so a tracked walk must start with a NULL cur
        // and must not share its parser context's ancestor field with another walk in progress.
        if (tracked) p->ancestor = cur->parent;
    }
    if (cur->type == XML_NAMESPACE_DECL) return nullptr;
    // Moving onto the DTD node makes the step look at what stands before it, so the DTD itself is
    // not returned.
    if (cur->prev && cur->prev->type == XML_DTD_NODE) cur = cur->prev;
    while (!cur->prev) {
        cur = cur->parent;
        if (!cur) return nullptr;
        xmlDocPtr doc = p->context->doc;
        if (doc && cur == doc->children) return nullptr;
        bool anc = tracked ? cur == p->ancestor : isAncestor(cur, start);
        // A parent that is no ancestor of the start lies wholly before it and is returned after
        // its content. An ancestor is skipped, and the tracker moves up to the next one expected.
        if (!anc) return cur;
        if (tracked) p->ancestor = cur->parent;
        if (cur->type == XML_NAMESPACE_DECL) return nullptr;
        if (cur->prev && cur->prev->type == XML_DTD_NODE) cur = cur->prev;
    }
    return lastDescendant(cur->prev);
}

// Documents are left out because nextChildElement finds their element through rootElement instead.
bool elementParent(const xmlNode *n) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE:
        case XML_DOCUMENT_FRAG_NODE: return true;
        default: return false;
    }
}

bool mayStepOn(const xmlNode *n) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
        case XML_XINCLUDE_END: return true;
        default: return false;
    }
}

// Returns n itself if it is already an element, so callers pass the first candidate, not the node
// before it. NULL passes through.
xmlNodePtr nextElement(xmlNodePtr n) {
    while (n && n->type != XML_ELEMENT_NODE) {
        // Siblings with small subtrees lie just ahead (see descendantAfter).
        __builtin_prefetch(reinterpret_cast<const char *>(n) + kWalkPrefetch);
        n = n->next;
    }
    return n;
}

}  // namespace

namespace ostrel::xpath {

xmlNodePtr rootElement(const xmlDoc *doc) { return xmlDocGetRootElement(doc); }

xmlChar *inScopeLang(const xmlNode *node, bool *failed) {
    *failed = false;
    // The nearest element wins: the climb starts at the node itself and stops at the first
    // xml:lang found, even if reading its value fails.
    for (const xmlNode *n = node; n; n = n->parent) {
        if (n->type != XML_ELEMENT_NODE) continue;
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            // Both the namespace and the local name must match, so a plain lang attribute without
            // the XML namespace is ignored.
            if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) ||
                !xmlStrEqual(a->name, reinterpret_cast<const xmlChar *>("lang")))
                continue;
            xmlChar *v = stringValue(reinterpret_cast<xmlNodePtr>(a), failed);
            return v;
        }
    }
    return nullptr;
}

// The first byte is the low one: "a" gives 97 and "ab" gives 97 + 256 * 98 = 25185. Different
// hashes prove that two strings differ, but equal ones prove nothing, as "abc" and "abd" show.
// Must stay in step with nodeValueHash, whose results are comparable with these.
unsigned stringValueHash(const xmlChar *s) {
    if (!s || !s[0]) return 0;
    if (!s[1]) return s[0];
    return s[0] + 256u * s[1];
}

namespace {

// Bounds the recursion in hashBytes when entities refer to each other in a cycle; a reference met
// at this depth adds no bytes.
constexpr int kMaxEntityDepth = 40;

// Collects up to two bytes of the text below first (a sibling list),
// following entity references to their declaration's content exactly as
// the string value does.
void hashBytes(const xmlNode *first, unsigned char *out, int *n, int entityDepth) {
    const xmlNode *cur = first;
    if (!cur) return;
    const xmlNode *top = first->parent;
    while (cur && *n < 2) {
        if (cur->type == XML_TEXT_NODE || cur->type == XML_CDATA_SECTION_NODE) {
            for (const xmlChar *c = cur->content; c && *c && *n < 2; ++c) out[(*n)++] = *c;
        } else if (cur->type == XML_ENTITY_REF_NODE) {
            const xmlNode *decl = cur->children;
            if (decl && decl->type == XML_ENTITY_DECL && entityDepth < kMaxEntityDepth)
                hashBytes(decl->children, out, n, entityDepth + 1);
        }
        // Only elements are entered. Comments and processing instructions below the start add
        // nothing, as they are not part of an element's string value.
        if (cur->type == XML_ELEMENT_NODE && cur->children) {
            cur = cur->children;
            continue;
        }
        // Climbs until some node has a next sibling. Reaching the parent of the starting list ends
        // the walk, so it never strays into the siblings of that parent.
        while (cur && !cur->next) {
            cur = cur->parent;
            if (cur == top) cur = nullptr;
        }
        if (cur) cur = cur->next;
    }
}

}  // namespace

unsigned nodeValueHash(const xmlNode *node) {
    if (!node) return 0;
    switch (node->type) {
        // These nodes hold their string value directly in content, so a comment asked for by
        // itself does have a hash, although hashBytes passes over it inside an element.
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE: return stringValueHash(node->content);
        case XML_NAMESPACE_DECL: return stringValueHash(reinterpret_cast<const xmlNs *>(node)->href);
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_ENTITY_REF_NODE: {
            unsigned char b[2];
            int n = 0;
            // Starts at depth 1 because one entity has already been followed, just as when
            // hashBytes meets the reference itself.
            if (node->type == XML_ENTITY_REF_NODE) {
                const xmlNode *decl = node->children;
                if (decl && decl->type == XML_ENTITY_DECL) hashBytes(decl->children, b, &n, 1);
            } else {
                hashBytes(node->children, b, &n, 0);
            }
            // The buffer is not initialised, so only the n bytes actually stored may be read.
            if (n == 0) return 0;
            if (n == 1) return b[0];
            return b[0] + 256u * b[1];
        }
        default: return 0;
    }
}

}  // namespace ostrel::xpath

// ---- the exported axis functions ---------------------------------------------------

xmlNodePtr xmlXPathNextSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    return cur ? nullptr : ctxNode(ctxt);
}

xmlNodePtr xmlXPathNextChild(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x) return nullptr;
    if (cur) return cur->next;
    // Attributes fall to the default: they hold text nodes in the tree, but in XPath an attribute
    // has no children.
    switch (x->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
        case XML_NOTATION_NODE:
        case XML_DTD_NODE:
        case XML_DOCUMENT_NODE:
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_HTML_DOCUMENT_NODE: return x->children;
        default: return nullptr;
    }
}

namespace ostrel::xpath {
// The element-only child traversal used for name tests on the child axis.
xmlNodePtr nextChildElement(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x) return nullptr;
    if (!cur) {
        if (elementParent(x)) return nextElement(x->children);
        if (x->type == XML_DOCUMENT_NODE || x->type == XML_HTML_DOCUMENT_NODE)
            return rootElement(reinterpret_cast<xmlDocPtr>(x));
        return nullptr;
    }
    if (!mayStepOn(cur)) return nullptr;
    return nextElement(cur->next);
}

xmlNodePtr nextPrecedingTracked(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    return precedingStep(ctxt, cur, true);
}
}  // namespace ostrel::xpath

xmlNodePtr xmlXPathNextDescendant(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x || isAttrOrNs(x)) return nullptr;
    // Starting the walk at x itself yields its first descendant, so x is not part of the result.
    return walkNext(x, cur ? cur : x);
}

xmlNodePtr xmlXPathNextDescendantOrSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x) return nullptr;
    if (!cur) return x;
    // Tested only after x has been returned: an attribute or namespace node is on its own
    // descendant-or-self axis but has nothing below it.
    if (isAttrOrNs(x)) return nullptr;
    return walkNext(x, cur);
}

xmlNodePtr xmlXPathNextParent(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    // The axis holds at most one node, so any non-null cur ends it.
    if (!x || cur) return nullptr;
    return parentOf(ctxt->context, x, true);
}

static xmlNodePtr ancestorAfter(xmlXPathContextPtr c, xmlNodePtr cur) {
    if (cur->type == XML_DOCUMENT_NODE || cur->type == XML_HTML_DOCUMENT_NODE) return nullptr;
    // The first top-level node leads straight to the context document, without consulting its
    // parent link.
    if (c->doc && cur == c->doc->children) return reinterpret_cast<xmlNodePtr>(c->doc);
    // Unlike the first step, a parentless node met on the way up ends the axis. A detached x
    // therefore gives the document, while x inside a detached r gives r and then nothing.
    return parentOf(c, cur, false);
}

xmlNodePtr xmlXPathNextAncestor(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x) return nullptr;
    if (!cur) return parentOf(ctxt->context, x, true);
    return ancestorAfter(ctxt->context, cur);
}

xmlNodePtr xmlXPathNextAncestorOrSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x) return nullptr;
    if (!cur) return x;
    // The step from x follows the same rule as the first step of the ancestor axis, so the two
    // axes agree apart from x itself.
    if (cur == x) return parentOf(ctxt->context, x, true);
    return ancestorAfter(ctxt->context, cur);
}

xmlNodePtr xmlXPathNextFollowingSibling(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    // Attributes are chained through next in the tree, but XPath gives them no siblings, so the
    // links must not be followed here.
    if (!x || isAttrOrNs(x)) return nullptr;
    return cur ? cur->next : x->next;
}

xmlNodePtr xmlXPathNextPrecedingSibling(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x || isAttrOrNs(x)) return nullptr;
    if (!cur) return x->prev;
    cur = cur->prev;
    if (cur && cur->type == XML_DTD_NODE) cur = cur->prev;
    return cur;
}

// In <a><b x=""><c/></b><d/></a>, starting from b gives d, since b's own descendants are not on
// the axis, while starting from its attribute x gives c and then d. Later steps enter each node's
// content before moving to its next sibling.
xmlNodePtr xmlXPathNextFollowing(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x) return nullptr;
    if (!cur) {
        xmlNodePtr s = anchorOf(x);
        if (!s) return nullptr;
        // From an attribute or namespace node the element's content follows.
        if (s != x) {
            if (xmlNodePtr c = enterable(s)) return c;
        }
        cur = s;
    } else if (xmlNodePtr c = enterable(cur)) {
        return c;
    }
    xmlNodePtr docNode = reinterpret_cast<xmlNodePtr>(ctxt->context->doc);
    for (;;) {
        if (cur->next) return cur->next;
        cur = cur->parent;
        if (!cur || cur == docNode) return nullptr;
    }
}

xmlNodePtr xmlXPathNextPreceding(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    return precedingStep(ctxt, cur, false);
}

// The cursor lives in the context, not in cur, which is only tested for NULL. With bindings p and
// q listed in that order, the calls give the xml node, then q, then p, then NULL. Two namespace
// walks on one context cannot be interleaved, because starting one replaces the list of the other.
xmlNodePtr xmlXPathNextNamespace(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x || x->type != XML_ELEMENT_NODE) return nullptr;
    xmlXPathContextPtr c = ctxt->context;
    if (!cur) {
        // A walk abandoned before its end leaves its list behind; it is released here when the
        // next walk starts.
        if (c->tmpNamespaceList) xmlFree(c->tmpNamespaceList);
        bool failed;
        c->tmpNamespaceList = tree::inScopeNamespaces(x, &failed);
        c->tmpNamespaceCount = 0;
        if (failed) {
            errMemory(c, "getting namespace list\n");
            // NULL also means the end of the axis, so the error code is what tells a caller that
            // the walk failed.
            ctxt->error = XML_XPATH_ERR_MEMORY;
            return nullptr;
        }
        if (c->tmpNamespaceList)
            while (c->tmpNamespaceList[c->tmpNamespaceCount]) ++c->tmpNamespaceCount;
        return reinterpret_cast<xmlNodePtr>(&gXmlNs);
    }
    // The count doubles as the position: it is lowered before use, so the list is read from its
    // last entry down to index 0.
    if (c->tmpNamespaceCount > 0)
        return reinterpret_cast<xmlNodePtr>(c->tmpNamespaceList[--c->tmpNamespaceCount]);
    // Frees the array alone, not the namespaces it points to. Clearing the pointer afterwards
    // keeps the next start from freeing it twice.
    if (c->tmpNamespaceList) xmlFree(c->tmpNamespaceList);
    c->tmpNamespaceList = nullptr;
    return nullptr;
}

xmlNodePtr xmlXPathNextAttribute(xmlXPathParserContextPtr ctxt, xmlNodePtr cur) {
    xmlNodePtr x = ctxNode(ctxt);
    if (!x || x->type != XML_ELEMENT_NODE) return nullptr;
    // The cast relies on xmlAttr and xmlNode sharing their leading members, which is why cur->next
    // steps along the attribute list.
    return cur ? cur->next : reinterpret_cast<xmlNodePtr>(x->properties);
}
