// Helpers for the tree tests: string shorthands, a structural checker, a
// structured-error capture, node-callback recording and hand-made entity
// declarations.
#pragma once

#include <ostrel/error.h>
#include <ostrel/hash.h>
#include <ostrel/runtime.h>
#include <ostrel/entities.h>
#include <ostrel/tree.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tree/tree_seams.hpp"

namespace ostrel::test {

inline const xmlChar *S(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
inline std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }

// Checks the invariants of the subtree at root without recursion: each
// child chain is doubly linked, every member names its parent, the
// parent's last is the chain's end, attributes point at their element,
// and doc is inherited.  Returns "" or the first fault found.
inline std::string checkTree(const xmlNode *root) {
    std::vector<const xmlNode *> stack{root};
    while (!stack.empty()) {
        const xmlNode *n = stack.back();
        stack.pop_back();
        if (n->type == XML_ENTITY_REF_NODE) continue;
        if (n->type == XML_ELEMENT_NODE) {
            const xmlAttr *prev = nullptr;
            for (const xmlAttr *a = n->properties; a; a = a->next) {
                if (a->parent != n) return "attribute " + str(a->name) + " has the wrong parent";
                if (a->prev != prev) return "attribute " + str(a->name) + " has the wrong prev";
                if (a->doc != n->doc) return "attribute " + str(a->name) + " has the wrong doc";
                prev = a;
            }
        }
        const xmlNode *prev = nullptr;
        for (const xmlNode *c = n->children; c; c = c->next) {
            if (c->parent != n) return "child of " + str(n->name) + " has the wrong parent";
            if (c->prev != prev) return "child of " + str(n->name) + " has the wrong prev";
            if (c->doc != n->doc && n->type != XML_DOCUMENT_NODE)
                return "child of " + str(n->name) + " has the wrong doc";
            prev = c;
            stack.push_back(c);
        }
        if (n->last != prev) return "last of " + str(n->name) + " is not the chain's end";
    }
    return "";
}

// The text content of a sibling chain, one entry per node: "t:abc" for
// text, "r:name" for references, "e:name" for elements.
inline std::vector<std::string> shape(const xmlNode *first) {
    std::vector<std::string> out;
    for (const xmlNode *n = first; n; n = n->next) {
        switch (n->type) {
            case XML_TEXT_NODE: out.push_back("t:" + str(n->content)); break;
            case XML_ENTITY_REF_NODE: out.push_back("r:" + str(n->name)); break;
            case XML_ELEMENT_NODE: out.push_back("e:" + str(n->name)); break;
            default: out.push_back("?" + std::to_string(n->type)); break;
        }
    }
    return out;
}

// Collects structured errors reported on this thread while alive.
class ErrorCapture {
public:
    struct Item {
        int domain;
        int code;
        std::string message;
    };
    ErrorCapture() {
        xmlResetLastError();
        xmlSetStructuredErrorFunc(this, &ErrorCapture::sink);
    }
    ~ErrorCapture() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    std::vector<Item> items;

private:
    static void sink(void *ctx, xmlError *err) {
        static_cast<ErrorCapture *>(ctx)->items.push_back(
            {err->domain, err->code, err->message ? err->message : ""});
    }
};

// Records every record the register and deregister callbacks see.
class CallbackLog {
public:
    CallbackLog() {
        self() = this;
        oldReg_ = *__xmlRegisterNodeDefaultValue();
        oldDereg_ = *__xmlDeregisterNodeDefaultValue();
        *__xmlRegisterNodeDefaultValue() = onRegister;
        *__xmlDeregisterNodeDefaultValue() = onDeregister;
        __xmlRegisterCallbacks = 1;
    }
    ~CallbackLog() {
        *__xmlRegisterNodeDefaultValue() = oldReg_;
        *__xmlDeregisterNodeDefaultValue() = oldDereg_;
        self() = nullptr;
    }
    std::vector<void *> registered, deregistered;
    std::vector<int> registeredTypes;
    // Every registered record was deregistered exactly once, and nothing
    // else was.
    bool balanced() const {
        std::multiset<void *> a(registered.begin(), registered.end());
        std::multiset<void *> b(deregistered.begin(), deregistered.end());
        return a == b && a.size() == registered.size() &&
               std::set<void *>(registered.begin(), registered.end()).size() == registered.size();
    }

private:
    static CallbackLog *&self() {
        static CallbackLog *p = nullptr;
        return p;
    }
    static void onRegister(xmlNodePtr n) {
        self()->registered.push_back(n);
        self()->registeredTypes.push_back(n->type);
    }
    static void onDeregister(xmlNodePtr n) { self()->deregistered.push_back(n); }
    xmlRegisterNodeFunc oldReg_;
    xmlDeregisterNodeFunc oldDereg_;
};

// Declares an entity in doc's internal subset (created when missing) by
// hand, so these tests need no parser: a record in the subset's general or
// parameter table.  The document frees it.
inline xmlEntity *declareEntity(xmlDoc *doc, const char *name, const char *content,
                                         int kind = 1) {
    xmlDtd *dtd = xmlGetIntSubset(doc);
    if (!dtd) dtd = xmlCreateIntSubset(doc, S("root"), nullptr, nullptr);
    void *&slot = kind == 4 ? dtd->paramEntities : dtd->entities;
    if (!slot) slot = xmlHashCreate(0);
    auto *e = static_cast<xmlEntity *>(xmlMalloc(sizeof(xmlEntity)));
    std::memset(e, 0, sizeof(*e));
    e->type = XML_ENTITY_DECL;
    e->name = xmlStrdup(S(name));
    e->content = content ? xmlStrdup(S(content)) : nullptr;
    e->length = content ? static_cast<int>(std::strlen(content)) : 0;
    e->entityType = static_cast<xmlEntityType>(kind);
    e->doc = doc;
    e->parent = dtd;
    xmlHashAddEntry(static_cast<xmlHashTable *>(slot), e->name, e);
    // Declarations are children of their DTD, after the others.
    auto *node = reinterpret_cast<xmlNode *>(e);
    node->prev = dtd->last;
    if (dtd->last)
        dtd->last->next = node;
    else
        dtd->children = node;
    dtd->last = node;
    return e;
}

}  // namespace ostrel::test
