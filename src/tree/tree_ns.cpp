// Namespace lookup in scope (by prefix, by namespace name, the whole
// list) and the inherited xml:lang, xml:space and xml:base values.
#include <ostrel/entities.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/util.hpp"
#include "text/xstr.hpp"
#include "tree/tree.hpp"
#include "tree/tree_content.hpp"

namespace ostrel::tree {

// Resolves namespace prefixes and names by walking from a node up through its parents, and reads
// or writes the inherited xml: attributes. Both lookups send the reserved xml binding to
// implicitXmlNs, which gets its record from newXmlNs and keeps it on the document or, when no
// document is passed, on the element, so a lookup can change the tree. The setters fetch that
// record before they store an attribute. Namespace records that come back still belong to the
// tree, whereas the string getters and the namespace list hand the caller memory to free.
xmlNs *newXmlNs(const char *what) {
    xmlNs *ns = allocZeroed<xmlNs>();
    if (ns) {
        ns->type = XML_NAMESPACE_DECL;
        ns->href = dupStr(XML_XML_NAMESPACE);
        ns->prefix = dupStr(ux("xml"));
        if (ns->href && ns->prefix) return ns;
        xmlFreeNs(ns);
    }
    memError(what);
    return nullptr;
}

// The in-scope namespaces of node, innermost declaration first for each
// prefix.  A few are deduplicated pairwise; past that a table of the
// prefixes seen (hashed by content: prefixes of different elements are
// separate strings) keeps the walk linear in the declarations, where
// pairwise checks would cost their square on a document that declares
// hundreds of thousands of prefixes.
xmlNs **inScopeNamespaces(const xmlNode *node, bool *failed) {
    *failed = false;
    Vec<xmlNs *> list;
    Vec<xmlNs *> table;  // open addressing over the prefixes listed
    constexpr size_t kPairwise = 16;
    // A null prefix hashes like an empty one. Equal hashes prove nothing by themselves, so seen
    // still compares with samePrefix.
    auto hashOf = [](const xmlChar *p) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (; p && *p; ++p) h = (h ^ *p) * 0x100000001b3ull;
        return h;
    };
    // Linear probing. The mask needs a power-of-two table, and the loop ends because the rebuild
    // rule below keeps free slots. The caller must have ruled out a duplicate prefix first.
    auto insert = [&](xmlNs *ns) {
        size_t mask = table.size() - 1;
        size_t k = hashOf(ns->prefix) & mask;
        while (table[k]) k = (k + 1) & mask;
        table[k] = ns;
    };
    auto seen = [&](const xmlNs *ns) {
        if (table.empty()) {
            for (size_t i = 0; i < list.size(); ++i)
                if (samePrefix(list[i]->prefix, ns->prefix)) return true;
            return false;
        }
        size_t mask = table.size() - 1;
        for (size_t k = hashOf(ns->prefix) & mask; table[k]; k = (k + 1) & mask)
            if (samePrefix(table[k]->prefix, ns->prefix)) return true;
        return false;
    };
    for (const xmlNode *n = node; n; n = n->parent) {
        if (n->type != XML_ELEMENT_NODE) continue;
        // The href is not looked at here, unlike in xmlSearchNs: a declaration without one is
        // still listed and hides outer declarations of its prefix.
        for (xmlNs *ns = n->nsDefs; ns; ns = ns->next) {
            if (seen(ns)) continue;
            if (!list.push(ns)) {
                *failed = true;
                return nullptr;
            }
            // Keeps the table at most half full. The 17th entry builds it with bit_ceil(68) = 128
            // slots; it then serves up to 64 entries, and the 65th rebuilds it with bit_ceil(260)
            // = 512. A rebuild already inserts the new entry, hence the else branch for the other
            // case.
            if (list.size() > kPairwise && list.size() * 2 > table.size()) {
                // (Re)build the table at four times the entries.
                table.reset();
                if (!table.resize(std::bit_ceil(list.size() * 4))) {
                    *failed = true;
                    return nullptr;
                }
                for (size_t i = 0; i < list.size(); ++i) insert(list[i]);
            } else if (!table.empty()) {
                insert(ns);
            }
        }
    }
    // No declarations gives NULL with failed still false, which is how a caller tells this from an
    // allocation failure.
    if (list.size() == 0) return nullptr;
    if (!list.push(nullptr)) {
        *failed = true;
        return nullptr;
    }
    // The caller takes over the NULL-terminated array, but the records in it remain those of the
    // elements.
    return list.release();
}

}  // namespace ostrel::tree

using namespace ostrel;
using namespace ostrel::tree;

namespace {


// Entity nodes cut a namespace lookup off from whatever lies above them: the searches return NULL
// on reaching one.
bool endsSearch(const xmlNode *n) {
    return n->type == XML_ENTITY_REF_NODE || n->type == XML_ENTITY_NODE ||
           n->type == XML_ENTITY_DECL;
}

// The implicit xml namespace record as seen from node (see xmlSearchNs).
xmlNs *implicitXmlNs(xmlDoc *doc, xmlNode *node) {
    if (!doc && node->type == XML_ELEMENT_NODE) {
        // Kept on the element itself; one record is enough however often
        // the question is asked.
        for (xmlNs *ns = node->nsDefs; ns; ns = ns->next)
            if (ns->prefix && xmlStrEqual(ns->prefix, ux("xml")) && xmlStrEqual(ns->href, XML_XML_NAMESPACE))
                return ns;
        xmlNs *ns = newXmlNs("searching namespace");
        if (!ns) return nullptr;
        // Linked in front of the element's own declarations, so the loop above finds it next time
        // and inScopeNamespaces lists it too.
        ns->next = node->nsDefs;
        node->nsDefs = ns;
        return ns;
    }
    if (!doc) doc = node->doc;
    if (!doc) return nullptr;
    // Created on first use and then shared by the whole document. After a failed allocation the
    // field stays NULL, so the next lookup tries again.
    if (!doc->xmlNamespace) doc->xmlNamespace = newXmlNs("allocating the XML namespace");
    return doc->xmlNamespace;
}

// Whether the declaration of prefix found on element decl is in scope at
// node: no element on the way from node up to decl redeclares it.
bool inScope(const xmlNode *node, const xmlNode *decl, const xmlChar *prefix) {
    // The declaring element itself is not examined, since its own declaration would count as a
    // redeclaration. Running out of parents before decl also gives false.
    const xmlNode *cur = node;
    while (cur && cur != decl) {
        if (endsSearch(cur)) return false;
        if (cur->type == XML_ELEMENT_NODE)
            for (const xmlNs *ns = cur->nsDefs; ns; ns = ns->next)
                if (samePrefix(ns->prefix, prefix)) return false;
        cur = cur->parent;
    }
    return cur == decl;
}

// The nearest xml:NAME value on node or an ancestor element, reading DTD
// defaults too; NULL when none.
xmlChar *inheritedXmlAttr(const xmlNode *node, const char *name, bool skipOther,
                          const char *const *accepted) {
    for (const xmlNode *cur = node; cur; cur = cur->parent) {
        if (cur->type != XML_ELEMENT_NODE) continue;
        xmlChar *v = xmlGetNsProp(cur, ux(name), XML_XML_NAMESPACE);
        if (!v) continue;
        // Without skipOther the nearest value wins whatever it says, and accepted is not read, so
        // it may be NULL. With it, an unlisted value is freed and the walk goes on to the
        // ancestors.
        if (!skipOther) return v;
        for (const char *const *a = accepted; *a; ++a)
            if (xmlStrEqual(v, ux(*a))) return v;
        xmlFree(v);
    }
    return nullptr;
}

void setXmlAttr(xmlNode *node, const char *name, const xmlChar *value) {
    if (!node || node->type != XML_ELEMENT_NODE) return;
    // The attribute needs a namespace record to point at. On an element without a document this
    // lookup adds the declaration to the element.
    xmlNs *ns = xmlSearchNsByHref(node->doc, node, XML_XML_NAMESPACE);
    if (!ns) return;
    xmlSetNsProp(node, ns, ux(name), value);
}

// A case-sensitive test of the prefix that decides when xmlNodeGetBase may stop climbing. Another
// scheme, such as https, does not stop it, and the value goes on to xmlBuildURI with the outer
// bases.
bool absoluteBase(const xmlChar *s) {
    return !xmlStrncmp(s, ux("http://"), 7) || !xmlStrncmp(s, ux("ftp://"), 6) ||
           !xmlStrncmp(s, ux("urn:"), 4);
}

}  // namespace

extern "C" {

xmlNsPtr xmlSearchNs(xmlDocPtr doc, xmlNodePtr node, const xmlChar *nameSpace) {
    // An xmlNs record can arrive cast to a node, recognizable by its type; it has no parent chain
    // to walk.
    if (!node || node->type == XML_NAMESPACE_DECL) return nullptr;
    // Tested before the walk, so the xml prefix resolves even below an entity reference.
    if (nameSpace && samePrefix(nameSpace, ux("xml"))) return implicitXmlNs(doc, node);
    for (xmlNode *cur = node; cur; cur = cur->parent) {
        if (endsSearch(cur)) return nullptr;
        if (cur->type != XML_ELEMENT_NODE) continue;
        for (xmlNs *ns = cur->nsDefs; ns; ns = ns->next)
            if (ns->href && samePrefix(ns->prefix, nameSpace)) return ns;
        // A namespace an ancestor uses counts as in scope even if no declaration list holds it.
        // The start node's own ns is not consulted.
        if (cur != node && cur->ns && cur->ns->href && samePrefix(cur->ns->prefix, nameSpace))
            return cur->ns;
    }
    return nullptr;
}

xmlNsPtr xmlSearchNsByHref(xmlDocPtr doc, xmlNodePtr node, const xmlChar *href) {
    if (!node || node->type == XML_NAMESPACE_DECL || !href) return nullptr;
    if (xmlStrEqual(href, XML_XML_NAMESPACE)) return implicitXmlNs(doc, node);
    // An unprefixed attribute is in no namespace, so a default declaration cannot serve one and is
    // passed over in both tests below.
    bool isAttr = node->type == XML_ATTRIBUTE_NODE;
    for (xmlNode *cur = node; cur; cur = cur->parent) {
        if (endsSearch(cur)) return nullptr;
        if (cur->type != XML_ELEMENT_NODE) continue;
        // A matching name is not enough, as its prefix may be rebound further down. With a bound
        // to "u" on the outer element and to "v" on the inner one, a search for "u" from inside
        // the inner one rejects the outer declaration and keeps looking.
        for (xmlNs *ns = cur->nsDefs; ns; ns = ns->next)
            if (ns->href && xmlStrEqual(ns->href, href) && (!isAttr || ns->prefix) &&
                inScope(node, cur, ns->prefix))
                return ns;
        if (cur != node) {
            xmlNs *ns = cur->ns;
            if (ns && ns->href && xmlStrEqual(ns->href, href) && (!isAttr || ns->prefix) &&
                inScope(node, cur, ns->prefix))
                return ns;
        }
    }
    return nullptr;
}

xmlNsPtr *xmlGetNsList(const xmlDoc *, const xmlNode *node) {
    if (!node || node->type == XML_NAMESPACE_DECL) return nullptr;
    bool failed = false;
    xmlNs **list = tree::inScopeNamespaces(node, &failed);
    // NULL alone is ambiguous, so the error is raised just when the walk ran out of memory.
    if (failed) memError("getting namespace list");
    return list;
}

xmlChar *xmlNodeGetLang(const xmlNode *cur) {
    if (!cur || cur->type == XML_NAMESPACE_DECL) return nullptr;
    return inheritedXmlAttr(cur, "lang", false, nullptr);
}

void xmlNodeSetLang(xmlNodePtr cur, const xmlChar *lang) { setXmlAttr(cur, "lang", lang); }

// Gives 1 for preserve, 0 for default and -1 when neither is found. An unknown value is skipped:
// xml:space="other" inside an element with "preserve" still gives 1.
int xmlNodeGetSpacePreserve(const xmlNode *cur) {
    if (!cur || cur->type != XML_ELEMENT_NODE) return -1;
    static const char *const accepted[] = {"preserve", "default", nullptr};
    xmlChar *v = inheritedXmlAttr(cur, "space", true, accepted);
    if (!v) return -1;
    int r = xmlStrEqual(v, ux("preserve")) ? 1 : 0;
    xmlFree(v);
    return r;
}

void xmlNodeSetSpacePreserve(xmlNodePtr cur, int val) {
    // Values other than 0 and 1 leave the attribute untouched.
    if (val == 0) setXmlAttr(cur, "space", ux("default"));
    else if (val == 1) setXmlAttr(cur, "space", ux("preserve"));
}

xmlChar *xmlNodeGetBase(const xmlDoc *doc, const xmlNode *cur) {
    if (!doc && !cur) return nullptr;
    if (cur && cur->type == XML_NAMESPACE_DECL) return nullptr;
    if (!doc) doc = cur->doc;
    if (doc && doc->type == XML_HTML_DOCUMENT_NODE) {
        // HTML documents answer from the base element, whatever cur is. The walk steps into html
        // and head without coming back out, so the end of head's children ends the search with
        // NULL.
        for (const xmlNode *n = doc->children; n && n->name;) {
            if (n->type != XML_ELEMENT_NODE) {
                n = n->next;
                continue;
            }
            if (!xmlStrcasecmp(n->name, ux("html")) || !xmlStrcasecmp(n->name, ux("head"))) {
                n = n->children;
                continue;
            }
            if (!xmlStrcasecmp(n->name, ux("base"))) return xmlGetProp(n, ux("href"));
            n = n->next;
        }
        return nullptr;
    }
    xmlChar *collected = nullptr;
    for (const xmlNode *n = cur; n; n = n->parent) {
        // An entity declaration ends the climb: its URI is the answer and what was collected below
        // it is dropped.
        if (n->type == XML_ENTITY_DECL) {
            xmlFree(collected);
            return dupStr(reinterpret_cast<const xmlEntity *>(n)->URI);
        }
        if (n->type != XML_ELEMENT_NODE) continue;
        xmlChar *base = xmlGetNsProp(n, ux("base"), XML_XML_NAMESPACE);
        if (!base) continue;
        if (collected) {
            // The walk runs from inner to outer, so what is collected so far is the reference and
            // the new value its base: "c/" inside "a/b/" becomes "a/b/c/".
            xmlChar *combined = xmlBuildURI(collected, base);
            xmlFree(collected);
            xmlFree(base);
            if (!combined) return nullptr;
            collected = combined;
        } else {
            collected = base;
        }
        if (absoluteBase(collected)) return collected;
    }
    // The document's URL is the outermost base, reached when no absolute base stopped the climb;
    // with no cur it is the whole answer.
    if (doc && doc->url) {
        if (!collected) return dupStr(doc->url);
        xmlChar *r = xmlBuildURI(collected, doc->url);
        xmlFree(collected);
        return r;
    }
    return collected;
}

void xmlNodeSetBase(xmlNodePtr cur, const xmlChar *uri) {
    if (!cur) return;
    if (cur->type == XML_DOCUMENT_NODE || cur->type == XML_HTML_DOCUMENT_NODE) {
        xmlDoc *doc = reinterpret_cast<xmlDoc *>(cur);
        xmlChar *fresh = uri ? xmlPathToURI(uri) : nullptr;
        // The new URL is made before the old one is freed, so a failed conversion leaves the
        // document as it was. A NULL uri clears it.
        if (uri && !fresh) return;
        xmlFree(const_cast<xmlChar *>(doc->url));
        doc->url = fresh;
        return;
    }
    if (cur->type != XML_ELEMENT_NODE) return;
    xmlNs *ns = xmlSearchNsByHref(cur->doc, cur, XML_XML_NAMESPACE);
    if (!ns) return;
    xmlChar *fixed = uri ? xmlPathToURI(uri) : nullptr;
    // Here a failed conversion does not stop the change; the text is stored as given.
    xmlSetNsProp(cur, ns, ux("base"), fixed ? fixed : uri);
    xmlFree(fixed);
}

}  // extern "C"
