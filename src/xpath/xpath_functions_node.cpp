// The node functions of the core library: id(), lang(), local-name(),
// namespace-uri() and name().
#include <ostrel/valid.h>
#include <ostrel/xpath.h>

#include <cstring>

#include "core/util.hpp"
#include "text/chars.hpp"
#include "xpath/xpath_eval.hpp"
#include "xpath/xpath_functions.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {

using P = xmlXPathParserContextPtr;


// Adds the elements whose ID is one of the blank-separated tokens of ids,
// in token order and each once.  False after a memory error.
bool idLookup(xmlDocPtr doc, const xmlChar *ids, xmlNodeSetPtr out) {
    // No document or no text is an empty lookup, not a failure; false is kept for memory errors.
    if (!ids || !doc) return true;
    const xmlChar *p = ids;
    while (*p) {
        while (isBlankByte(*p)) ++p;
        const xmlChar *start = p;
        while (*p && !isBlankByte(*p)) ++p;
        // Trailing blanks lead here: for "a b " the third round skips the blank, finds no token
        // and stops.
        if (p == start) break;
        xmlChar *token = dupBytes(start, static_cast<size_t>(p - start));
        if (!token) return false;
        xmlAttrPtr attr = xmlGetID(doc, token);
        xmlFree(token);
        // An unknown ID is skipped, and the remaining tokens are still looked up.
        if (!attr) continue;
        xmlNodePtr elem = nullptr;
        // The ID is normally found as its attribute, whose parent is the element wanted. A result
        // that is already an element is taken as it is; for any other type elem stays NULL and the
        // token adds nothing.
        if (attr->type == XML_ATTRIBUTE_NODE)
            elem = attr->parent;
        else if (attr->type == XML_ELEMENT_NODE)
            elem = reinterpret_cast<xmlNodePtr>(attr);
        if (elem && xmlXPathNodeSetAdd(out, elem) < 0) return false;
    }
    return true;
}

// 0 or 1 node-set argument (0: the context node), checked and popped.
// Returns the set object or NULL after an error.
xmlXPathObjectPtr nodeArgument(P ctxt, int nargs) {
    if (!ctxt) return nullptr;
    if (nargs == 0) {
        // Pushing the context node lets the form without arguments pass through the same checks
        // and the same pop as the form with one. The caller then owns the popped object and must
        // release it.
        push(ctxt, cacheNewNodeSet(ctxt->context, ctxt->context ? ctxt->context->node : nullptr));
        if (ctxt->error) return nullptr;
        nargs = 1;
    }
    if (!checkArity(ctxt, nargs, 1) || !topIsNodeSet(ctxt)) return nullptr;
    return valuePop(ctxt);
}

// A missing set and an empty one both give NULL, which the callers turn into the empty string.
xmlNodePtr firstNode(const xmlXPathObject *obj) {
    return obj->nodeSet && obj->nodeSet->nodeCount ? obj->nodeSet->nodes[0] : nullptr;
}

// NULL means that there is no name, and callers pass it through strOr(). A namespace node is
// really an xmlNs, so it has to be cast before its prefix, which serves as its name, can be read.
const xmlChar *localNameOf(const xmlNode *n) {
    if (!n) return nullptr;
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_PI_NODE:
            if (n->name && n->name[0] == ' ') return nullptr;
            return n->name;
        case XML_NAMESPACE_DECL: return reinterpret_cast<const xmlNs *>(n)->prefix;
        default: return nullptr;
    }
}

}  // namespace

// A node-set is looked up node by node, each string value being split into tokens of its own;
// another type is converted to one string first. All matches go into the same set, so an element
// named by two nodes appears once.
void xmlXPathIdFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 1)) return;
    xmlXPathObjectPtr obj = valuePop(ctxt);
    if (!obj) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_OPERAND);
        return;
    }
    xmlDocPtr doc = ctxt->context ? ctxt->context->doc : nullptr;
    xmlNodeSetPtr out = xmlXPathNodeSetCreate(nullptr);
    bool ok = out != nullptr;
    if (ok && (obj->type == XML_XPATH_NODESET || obj->type == XML_XPATH_VALUE_TREE)) {
        for (int i = 0; ok && obj->nodeSet && i < obj->nodeSet->nodeCount; ++i) {
            bool failed = false;
            xmlChar *s = stringValue(obj->nodeSet->nodes[i], &failed);
            // A NULL string counts as an error only when failed is set. Without that, idLookup()
            // treats it as having no tokens.
            ok = !failed && idLookup(doc, s, out);
            if (s) xmlFree(s);
        }
    } else if (ok) {
        xmlChar *s = xmlXPathCastToString(obj);
        ok = s && idLookup(doc, s, out);
        if (s) xmlFree(s);
    }
    // The argument is released before the outcome is tested, so the error path has only the output
    // set left to free.
    releaseObject(ctxt->context, obj);
    if (!ok) {
        if (out) xmlXPathFreeNodeSet(out);
        xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
        return;
    }
    push(ctxt, cacheWrapNodeSet(ctxt->context, out));
}

// True when the language in scope equals the argument, ignoring ASCII case, or continues it with a
// '-'. For "en", the value "EN-us" matches since the comparison ends at the '-', while "eng" does
// not. Without a language in scope the result is false.
void xmlXPathLangFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 1) || !castTopToString(ctxt)) return;
    xmlXPathObjectPtr arg = valuePop(ctxt);
    bool failed = false;
    xmlChar *lang = ctxt->context && ctxt->context->node ? inScopeLang(ctxt->context->node, &failed) : nullptr;
    bool r = false;
    if (lang) {
        const xmlChar *want = strOr(arg->stringValue);
        // The loop cannot run past the end of lang: its terminator differs from every nonzero byte
        // of want and breaks the loop.
        size_t i = 0;
        for (; want[i]; ++i) {
            xmlChar a = want[i], b = lang[i];
            if (a >= 'A' && a <= 'Z') a = static_cast<xmlChar>(a + 32);
            if (b >= 'A' && b <= 'Z') b = static_cast<xmlChar>(b + 32);
            if (a != b) break;
        }
        r = !want[i] && (lang[i] == 0 || lang[i] == '-');
        xmlFree(lang);
    }
    releaseObject(ctxt->context, arg);
    // A failed lookup also leaves lang NULL, so the flag is what tells it from a node with no
    // language. It is tested after the argument has been released.
    if (failed) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
        return;
    }
    pushBoolean(ctxt, r);
}

void xmlXPathLocalNameFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    xmlXPathObjectPtr obj = nodeArgument(ctxt, nargs);
    if (!obj) return;
    // The name is copied before the set is released, so the result does not depend on the set or
    // its nodes.
    xmlChar *r = dupStr(strOr(localNameOf(firstNode(obj))));
    releaseObject(ctxt->context, obj);
    pushString(ctxt, r);
}

void xmlXPathNamespaceURIFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    xmlXPathObjectPtr obj = nodeArgument(ctxt, nargs);
    if (!obj) return;
    xmlNodePtr n = firstNode(obj);
    const xmlChar *uri = nullptr;
    // The type is tested before ns is read because a namespace node is an xmlNs and has no such
    // field.
    if (n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns) uri = n->ns->href;
    xmlChar *r = dupStr(strOr(uri));
    releaseObject(ctxt->context, obj);
    pushString(ctxt, r);
}

namespace ostrel::xpath {

// Builds "prefix:name" for elements and attributes that have a prefixed namespace. Other nodes,
// and those without a prefix, give the same text as local-name().
void nameFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    xmlXPathObjectPtr obj = nodeArgument(ctxt, nargs);
    if (!obj) return;
    xmlNodePtr n = firstNode(obj);
    xmlChar *r;
    if (n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE)) {
        if (n->name && n->name[0] == ' ') {
            r = dupBytes("", 0);
        } else if (n->ns && n->ns->prefix) {
            size_t lp = std::strlen(reinterpret_cast<const char *>(n->ns->prefix));
            size_t ln = std::strlen(reinterpret_cast<const char *>(n->name));
            // Two extra bytes, for the colon and the terminator: "svg" and "rect" need 3 + 4 + 2 =
            // 9. The second copy takes ln + 1 bytes and so brings the terminator along.
            r = static_cast<xmlChar *>(xmlMallocAtomic(lp + ln + 2));
            if (r) {
                std::memcpy(r, n->ns->prefix, lp);
                r[lp] = ':';
                std::memcpy(r + lp + 1, n->name, ln + 1);
            }
        } else {
            r = dupStr(strOr(n->name));
        }
    } else {
        r = dupStr(strOr(localNameOf(n)));
    }
    releaseObject(ctxt->context, obj);
    pushString(ctxt, r);
}

}  // namespace ostrel::xpath
