// Builds small document trees by hand (zeroed records linked by pointers)
// for the XPath and pattern tests, and frees them when it goes away.
#pragma once

#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace xptest {

// Initializes the library once and sends reports to a silent structured
// handler; tests read the last error instead.
inline void quiet(void *, xmlErrorPtr) {}
struct QuietInit {
    QuietInit() {
        xmlInitParser();
        xmlSetStructuredErrorFunc(nullptr, quiet);
    }
};
// An inline variable is one object for the whole program, however many sources include this
// header, so the setup runs once at start-up.
inline QuietInit quietInit;

// Only changes the pointer type; the bytes are neither copied nor owned.
inline const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Null becomes "(null)", so a missing string shows up in a comparison and stays distinct from an
// empty one.
inline std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }

// Takes a string the library returned and frees it.
inline std::string Take(xmlChar *s) {
    std::string r = S(s);
    if (s) xmlFree(s);
    return r;
}

// The copy comes from strdup and must be released with std::free, not xmlFree.
inline xmlChar *dup(const char *s) { return s ? reinterpret_cast<xmlChar *>(strdup(s)) : nullptr; }

// Each record and string is allocated on its own and noted in owned_, so freeing needs no walk
// along the links. Never hand these nodes to a library call that frees them, or they are freed
// twice.
class Tree {
public:
    Tree() {
        // calloc leaves unset links null, which the appending code below relies on.
        doc_ = static_cast<xmlDocPtr>(std::calloc(1, sizeof(xmlDoc)));
        doc_->type = XML_DOCUMENT_NODE;
        doc_->doc = doc_;
    }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
    ~Tree() {
        for (void *p : owned_) std::free(p);
        std::free(doc_);
    }

    xmlDocPtr doc() const { return doc_; }
    xmlNodePtr docNode() const { return reinterpret_cast<xmlNodePtr>(doc_); }

    xmlNodePtr elem(xmlNodePtr parent, const char *name, xmlNsPtr ns = nullptr) {
        xmlNodePtr n = node(XML_ELEMENT_NODE, parent);
        n->name = str(name);
        n->ns = ns;
        return n;
    }
    xmlNodePtr text(xmlNodePtr parent, const char *content, xmlElementType type = XML_TEXT_NODE) {
        xmlNodePtr n = node(type, parent);
        // A literal, not tracked and so never freed; comment() replaces it afterwards.
        n->name = X("text");
        n->content = const_cast<xmlChar *>(str(content));
        return n;
    }
    xmlNodePtr comment(xmlNodePtr parent, const char *content) {
        xmlNodePtr n = text(parent, content, XML_COMMENT_NODE);
        n->name = X("comment");
        return n;
    }
    xmlNodePtr pi(xmlNodePtr parent, const char *target, const char *content) {
        xmlNodePtr n = node(XML_PI_NODE, parent);
        n->name = str(target);
        n->content = const_cast<xmlChar *>(str(content));
        return n;
    }
    xmlNodePtr attr(xmlNodePtr elem, const char *name, const char *value, xmlNsPtr ns = nullptr) {
        auto *a = static_cast<xmlAttrPtr>(track(std::calloc(1, sizeof(xmlAttr))));
        a->type = XML_ATTRIBUTE_NODE;
        a->name = str(name);
        a->parent = elem;
        a->doc = doc_;
        a->ns = ns;
        if (!elem->properties) {
            elem->properties = a;
        } else {
            // An element keeps no pointer to its last attribute, so the list is walked to add at
            // the end and keep call order.
            xmlAttrPtr last = elem->properties;
            while (last->next) last = last->next;
            last->next = a;
            a->prev = last;
        }
        auto *an = reinterpret_cast<xmlNodePtr>(a);
        // The value becomes a text child of the attribute; a null value leaves it childless.
        if (value) text(an, value);
        return an;
    }
    xmlNsPtr nsDef(xmlNodePtr elem, const char *prefix, const char *href) {
        auto *ns = static_cast<xmlNsPtr>(track(std::calloc(1, sizeof(xmlNs))));
        ns->type = XML_NAMESPACE_DECL;
        ns->prefix = str(prefix);
        ns->href = str(href);
        // New declarations go to the front, unlike children and attributes. With no element the
        // record stays unattached.
        if (elem) {
            ns->next = elem->nsDefs;
            elem->nsDefs = ns;
        }
        return ns;
    }

private:
    void *track(void *p) {
        owned_.push_back(p);
        return p;
    }
    const xmlChar *str(const char *s) { return s ? static_cast<xmlChar *>(track(dup(s))) : nullptr; }
    xmlNodePtr node(xmlElementType type, xmlNodePtr parent) {
        auto *n = static_cast<xmlNodePtr>(track(std::calloc(1, sizeof(xmlNode))));
        n->type = type;
        n->doc = doc_;
        // Nodes without a parent become children of the document. This relies on xmlDoc and
        // xmlNode having their link fields in the same places.
        if (!parent) parent = docNode();
        n->parent = parent;
        if (!parent->children) {
            parent->children = n;
        } else {
            // last is set together with children, so it is not null here.
            parent->last->next = n;
            n->prev = parent->last;
        }
        parent->last = n;
        return n;
    }

    xmlDocPtr doc_;
    std::vector<void *> owned_;
};

// A namespace node as the namespace axis makes it: a copy of ns for elem.
inline xmlNodePtr nsNode(xmlNodePtr elem, xmlNsPtr ns) {
    xmlNodeSetPtr tmp = xmlXPathNodeSetCreate(nullptr);
    xmlXPathNodeSetAddNs(tmp, elem, ns);
    xmlNodePtr n = tmp->nodes[0];
    // The set would free its namespace copy, so the slot and the count are cleared first; the node
    // then belongs to the caller.
    tmp->nodes[0] = nullptr;
    tmp->nodeCount = 0;
    xmlXPathFreeNodeSet(tmp);
    return n;
}

}  // namespace xptest
