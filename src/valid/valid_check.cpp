// Shared helpers of the DTD validator (see valid_check.hpp).
#include "valid/valid_check.hpp"

#include <ostrel/entities.h>

#include "valid/valid_deps.hpp"
#include "text/xstr.hpp"

namespace ostrel::vld {

// Routes validation messages through a context's callbacks, finds the declarations that apply to
// nodes, walks children through entity references and checks attribute values that name entities
// or notations. Lookups ask the internal subset first and turn to the external one after a miss.
// The child walk keeps its open references on a stack stored in the validation context, so two
// walks must not overlap on one context. A parser context goes along with a message only if the
// owner flag, the callback data and the address of the embedded member agree.
xmlParserCtxt *parserOf(const xmlValidCtxt *ctxt) {
    if (!ctxt || !(ctxt->flags & XML_VCTXT_PARSER_OWNED) || !ctxt->callbackData) return nullptr;
    // Steps back from the embedded member to where its parser context would start. The sum is done
    // on integers, so no pointer to a parser context is formed until the address has matched
    // callbackData.
    auto at = reinterpret_cast<uintptr_t>(ctxt) - offsetof(xmlParserCtxt, validationContext);
    if (at != reinterpret_cast<uintptr_t>(ctxt->callbackData)) return nullptr;
    return static_cast<xmlParserCtxt *>(ctxt->callbackData);
}

void memoryError(xmlValidCtxt *ctxt, const char *what) {
    xmlGenericErrorFunc channel = ctxt ? ctxt->errorCallback : nullptr;
    void *data = ctxt ? ctxt->callbackData : nullptr;
    // Raises directly instead of through error(), so isValid keeps its value here. Callers have to
    // signal the failure through their own result.
    __xmlRaiseError(nullptr, channel, data, parserOf(ctxt), nullptr, XML_DOMAIN_VALID,
                    XML_ERR_NO_MEMORY, XML_LEVEL_FATAL, nullptr, 0, what, nullptr, nullptr, 0, 0,
                    "Memory allocation failed : %s\n", what);
}

xmlElement *elementDeclOf(xmlValidCtxt *ctxt, xmlDoc *doc, xmlNode *elem, bool *external) {
    *external = false;
    if (!doc || !elem || !elem->name) return nullptr;
    xmlElement *decl = nullptr;
    if (const xmlChar *prefix = prefixOf(elem)) {
        decl = xmlGetDtdQElementDesc(doc->intSubset, elem->name, prefix);
        if (!decl && doc->extSubset) {
            decl = xmlGetDtdQElementDesc(doc->extSubset, elem->name, prefix);
            *external = decl != nullptr;
        }
    }
    // Reached without a prefix or after both qualified lookups missed: x:a is sought as (a, x) in
    // both subsets, then as plain a in both.
    if (!decl) {
        decl = xmlGetDtdElementDesc(doc->intSubset, elem->name);
        if (!decl && doc->extSubset) {
            decl = xmlGetDtdElementDesc(doc->extSubset, elem->name);
            *external = decl != nullptr;
        }
    }
    if (!decl) error(ctxt, elem, XML_VALID_ERR_UNKNOWN_ELEMENT, "No declaration for element %s\n", cs(elem->name));
    return decl;
}

namespace {

xmlAttribute *attrIn(xmlDtd *dtd, const xmlChar *elem, const xmlChar *name,
                     const xmlChar *aprefix) {
    if (!dtd) return nullptr;
    return aprefix ? xmlGetDtdQAttrDesc(dtd, elem, name, aprefix) : xmlGetDtdAttrDesc(dtd, elem, name);
}

xmlAttribute *attrInSubsets(xmlDoc *doc, const xmlChar *elem, const xmlChar *name,
                            const xmlChar *aprefix, bool *external) {
    xmlAttribute *decl = attrIn(doc->intSubset, elem, name, aprefix);
    if (!decl) {
        // external is written only after an internal miss, so attrDeclOf has to preset it to
        // false.
        decl = attrIn(doc->extSubset, elem, name, aprefix);
        *external = decl != nullptr;
    }
    return decl;
}

}  // namespace

xmlAttribute *attrDeclOf(xmlDoc *doc, const xmlNode *elem, const xmlChar *name,
                         const xmlChar *aprefix, bool qualifiedFirst, bool *external, bool *ok) {
    *external = false;
    xmlAttribute *decl = nullptr;
    if (qualifiedFirst && prefixOf(elem)) {
        QBuf full(elem->name, prefixOf(elem));
        if (!full.get()) {
            *ok = false;
            return nullptr;
        }
        // For an element x:a the declarations filed under "x:a" are tried first. A miss here leads
        // to the lookup under "a" below.
        decl = attrInSubsets(doc, full.get(), name, aprefix, external);
    }
    if (!decl) decl = attrInSubsets(doc, elem->name, name, aprefix, external);
    return decl;
}

xmlNotation *notationOf(const xmlDoc *doc, const xmlChar *name) {
    xmlNotation *nota = xmlGetDtdNotationDesc(doc->intSubset, name);
    if (!nota) nota = xmlGetDtdNotationDesc(doc->extSubset, name);
    return nota;
}

// --- the child walk ----------------------------------------------------------------

ChildWalk::~ChildWalk() {
    if (!ctxt_) return;
    if (ctxt_->nodeStack) xmlFree(ctxt_->nodeStack);
    // Clearing the pointer together with the counts lets the next walk on this context start with
    // a fresh allocation instead of the freed block.
    ctxt_->nodeStack = nullptr;
    ctxt_->nodeCapacity = ctxt_->nodeDepth = 0;
    ctxt_->nodeTop = nullptr;
}

bool ChildWalk::push(xmlNode *ref) {
    if (!ctxt_) return false;
    // An entity already being walked would never end: its reference is
    // then treated as a plain node.
    for (int i = 0; i < ctxt_->nodeDepth; ++i)
        if (ctxt_->nodeStack[i]->children == ref->children) return false;
    if (ctxt_->nodeDepth >= ctxt_->nodeCapacity) {
        int cap = ctxt_->nodeCapacity ? ctxt_->nodeCapacity * 2 : 4;
        // The result goes to a separate pointer, so after a failure the old block is still held by
        // the context and the destructor can free it. Capacity grows 4, 8, 16 and so on.
        void *p = xmlRealloc(ctxt_->nodeStack, size_t(cap) * sizeof(xmlNode *));
        if (!p) {
            memoryError(ctxt_, "realloc failed");
            return false;
        }
        ctxt_->nodeStack = static_cast<xmlNode **>(p);
        ctxt_->nodeCapacity = cap;
    }
    ctxt_->nodeStack[ctxt_->nodeDepth++] = ref;
    ctxt_->nodeTop = ref;
    return true;
}

xmlNode *ChildWalk::enter(xmlNode *n) {
    // push() comes last because it changes the stack: a reference is stacked only once it is known
    // to have content. The loop repeats because that content may itself begin with a reference; if
    // push() refuses, the reference becomes the current node.
    while (n && n->type == XML_ENTITY_REF_NODE && n->children &&
           n->children->type == XML_ENTITY_DECL && n->children->children && push(n))
        n = n->children->children;
    return n;
}

void ChildWalk::next() {
    xmlNode *n = cur_;
    // A node without a next sibling ends the content it belongs to, so the reference that led
    // there is popped and the walk goes on after it. With children &e; and b, where e holds a
    // single a, the walk gives a, pops &e; and then gives b. Several levels can end at once.
    while (n && !n->next) {
        if (!ctxt_ || ctxt_->nodeDepth == 0) {
            cur_ = nullptr;
            return;
        }
        n = ctxt_->nodeStack[--ctxt_->nodeDepth];
        ctxt_->nodeTop = ctxt_->nodeDepth ? ctxt_->nodeStack[ctxt_->nodeDepth - 1] : nullptr;
    }
    cur_ = n ? enter(n->next) : nullptr;
}

// --- references of values ------------------------------------------------------------

namespace {

// The entity named name, looked up as for a document that is not
// standalone when a standalone one finds none.
xmlEntity *entityFor(xmlDoc *doc, const xmlChar *name) {
    xmlEntity *ent = xmlGetDocEntity(doc, name);
    if (!ent && doc->standalone == 1) {
        // The flag is changed on the document itself for a single lookup and must go back to 1,
        // the one value that leads into this branch.
        doc->standalone = 0;
        ent = xmlGetDocEntity(doc, name);
        doc->standalone = 1;
    }
    return ent;
}

int checkEntity(xmlValidCtxt *ctxt, xmlDoc *doc, const xmlChar *name, const xmlChar *value,
                bool several) {
    xmlEntity *ent = entityFor(doc, value);
    if (!ent) {
        error(ctxt, nullptr, XML_VALID_ERR_UNKNOWN_ENTITY,
              several ? "ENTITIES attribute %s reference an unknown entity \"%s\"\n"
                      : "ENTITY attribute %s reference an unknown entity \"%s\"\n",
              cs(name), cs(value));
        return 0;
    }
    if (ent->entityType != XML_ENT_EXTERNAL_UNPARSED) {
        error(ctxt, nullptr, XML_VALID_ERR_ENTITY_TYPE,
              several ? "ENTITIES attribute %s reference an entity \"%s\" of wrong type\n"
                      : "ENTITY attribute %s reference an entity \"%s\" of wrong type\n",
              cs(name), cs(value));
        return 0;
    }
    return 1;
}

}  // namespace

int checkValueReferences(xmlValidCtxt *ctxt, xmlDoc *doc, const xmlChar *name, int type,
                         const xmlChar *value) {
    if (!doc || !value) return 1;
    switch (type) {
        case XML_ATYPE_ENTITY: return checkEntity(ctxt, doc, name, value, false);
        case XML_ATYPE_ENTITIES:
            // A failing token does not stop the split, so each bad name in the list gets its own
            // message.
            return forEachToken(ctxt, value, "ENTITIES split", [&](const xmlChar *tok) {
                return checkEntity(ctxt, doc, name, tok, true);
            });
        case XML_ATYPE_NOTATION:
            if (!notationOf(doc, value)) {
                error(ctxt, nullptr, XML_VALID_ERR_UNKNOWN_NOTATION,
                      "NOTATION attribute %s reference an unknown notation \"%s\"\n", cs(name),
                      cs(value));
                return 0;
            }
            return 1;
        default: return 1;
    }
}

}  // namespace ostrel::vld
