// Shared helpers of the DTD validator: message routing through the
// validation context, qualified names in scratch blocks, declaration
// lookups for nodes, and the walk over an element's children that enters
// entity references.
#pragma once

#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/util.hpp"
#include "text/xstr.hpp"
#include "text/chars.hpp"

namespace ostrel::vld {

// Equal strings, NULL equal only to NULL.
inline bool same(const xmlChar *a, const xmlChar *b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return std::strcmp(cs(a), cs(b)) == 0;
}
inline bool is(const xmlChar *a, const char *b) { return a && std::strcmp(cs(a), b) == 0; }


// A text or CDATA node without content or with blanks only.
inline bool isBlankNode(const xmlNode *n) {
    if (n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE) return false;
    if (!n->content) return true;
    for (const xmlChar *p = n->content; *p; ++p)
        if (!isBlankByte(*p)) return false;
    return true;
}

inline const xmlChar *prefixOf(const xmlNode *n) { return n->ns ? n->ns->prefix : nullptr; }

// The parser context a validation context is embedded in, if any: only
// then do messages carry the parse position.
xmlParserCtxt *parserOf(const xmlValidCtxt *ctxt);

// Raises a validity error (clearing isValid) or warning through the
// context's callbacks; without a context the library's default reporting
// applies.  The format's arguments follow msg.
template <class... A>
void raise(xmlValidCtxt *ctxt, const void *node, int code, xmlErrorLevel level, const char *msg,
           A... args) {
    xmlGenericErrorFunc channel = nullptr;
    void *data = nullptr;
    if (ctxt) {
        channel = level == XML_LEVEL_WARNING ? ctxt->warningCallback : ctxt->errorCallback;
        data = ctxt->callbackData;
        if (level != XML_LEVEL_WARNING) ctxt->isValid = 0;
    }
    __xmlRaiseError(nullptr, channel, data, parserOf(ctxt), const_cast<void *>(node),
                    XML_DOMAIN_VALID, code, level, nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
                    msg, args...);
}

template <class... A>
void error(xmlValidCtxt *ctxt, const void *node, int code, const char *msg, A... args) {
    raise(ctxt, node, code, XML_LEVEL_ERROR, msg, args...);
}

template <class... A>
void warning(xmlValidCtxt *ctxt, const void *node, int code, const char *msg, A... args) {
    raise(ctxt, node, code, XML_LEVEL_WARNING, msg, args...);
}

// Code 2 with the detail text.
void memoryError(xmlValidCtxt *ctxt, const char *what);

// prefix ":" name in a 50-byte scratch block, or a heap block when it does
// not fit; name itself without a prefix.  get() is NULL only when the heap
// block could not be had.
class QBuf {
public:
    QBuf(const xmlChar *name, const xmlChar *prefix) : text_(name) {
        if (!name || !prefix) return;
        size_t lp = std::strlen(cs(prefix)), ln = std::strlen(cs(name));
        xmlChar *out = small_;
        if (lp + ln + 2 > sizeof small_) {
            out = heap_ = static_cast<xmlChar *>(xmlMallocAtomic(lp + ln + 2));
            if (!heap_) {
                text_ = nullptr;
                return;
            }
        }
        std::memcpy(out, prefix, lp);
        out[lp] = ':';
        std::memcpy(out + lp + 1, name, ln + 1);
        text_ = out;
    }
    QBuf(const QBuf &) = delete;
    QBuf &operator=(const QBuf &) = delete;
    ~QBuf() {
        if (heap_) xmlFree(heap_);
    }
    const xmlChar *get() const { return text_; }

private:
    const xmlChar *text_;
    xmlChar small_[50];
    xmlChar *heap_ = nullptr;
};

// The declaration of an element node: (local name, prefix) when it has a
// prefix, then its name; internal subset before external.  *external
// tells where it came from.  Reports 534 when nothing is found.
xmlElement *elementDeclOf(xmlValidCtxt *ctxt, xmlDoc *doc, xmlNode *elem, bool *external);

// The attribute declaration for an attribute of elem named name (with
// attribute prefix aprefix when given): under the element's qualified name
// first, then its plain name; internal subset before external.  *ok turns
// false when a qualified name could not be built.
xmlAttribute *attrDeclOf(xmlDoc *doc, const xmlNode *elem, const xmlChar *name,
                         const xmlChar *aprefix, bool qualifiedFirst, bool *external, bool *ok);

// The notation named name in either subset.
xmlNotation *notationOf(const xmlDoc *doc, const xmlChar *name);

// The walk over children that enters entity references with content: the
// reference is kept on the context's node stack until its content is
// done.  The stack is emptied and released by the destructor.
class ChildWalk {
public:
    ChildWalk(xmlValidCtxt *ctxt, xmlNode *first) : ctxt_(ctxt) { cur_ = enter(first); }
    ChildWalk(const ChildWalk &) = delete;
    ChildWalk &operator=(const ChildWalk &) = delete;
    ~ChildWalk();
    xmlNode *node() const { return cur_; }
    void next();

private:
    xmlNode *enter(xmlNode *n);
    bool push(xmlNode *ref);
    xmlValidCtxt *ctxt_;
    xmlNode *cur_;
};

// The checks of values that name entities or notations (ENTITY, ENTITIES,
// NOTATION); other types pass.  1 valid, 0 not.
int checkValueReferences(xmlValidCtxt *ctxt, xmlDoc *doc, const xmlChar *name, int type,
                         const xmlChar *value);

// Calls fn on each token of value separated by space, tab, line feed or
// carriage return, as a zero-terminated copy; the result is the AND of
// fn's results (0 also when a copy could not be made: memory error what).
template <class F>
int forEachToken(xmlValidCtxt *ctxt, const xmlChar *value, const char *what, F fn) {
    int ret = 1;
    xmlChar small[64];
    for (const xmlChar *p = value; p && *p;) {
        while (isBlankByte(*p)) ++p;
        const xmlChar *start = p;
        while (*p && !isBlankByte(*p)) ++p;
        size_t n = size_t(p - start);
        if (n == 0) break;
        xmlChar *tok = small;
        if (n < sizeof small) {
            std::memcpy(small, start, n);
            small[n] = 0;
        } else if (!(tok = dupBytes(start, n))) {
            memoryError(ctxt, what);
            return 0;
        }
        ret &= fn(static_cast<const xmlChar *>(tok));
        if (tok != small) xmlFree(tok);
    }
    return ret;
}

// Whether a MIXED declaration's choice chain names the element: walks the
// chain, calling match on each name item; 519 on a corrupt chain.
template <class F>
bool mixedChainHas(xmlValidCtxt *ctxt, const xmlElementContent *cont, F match) {
    while (cont) {
        if (cont->type == XML_CONTENT_ELEMENT) {
            if (match(cont)) return true;
        } else if (cont->type == XML_CONTENT_CHOICE && cont->first &&
                   cont->first->type == XML_CONTENT_ELEMENT) {
            if (match(cont->first)) return true;
        } else if (cont->type != XML_CONTENT_CHOICE || !cont->first ||
                   cont->first->type != XML_CONTENT_PCDATA) {
            error(ctxt, nullptr, XML_VALID_ERR_MIXED_CORRUPT, "Internal: MIXED struct corrupted\n");
            return false;
        }
        cont = cont->second;
    }
    return false;
}

}  // namespace ostrel::vld
