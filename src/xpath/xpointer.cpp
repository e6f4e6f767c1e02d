// XPointer: shorthand pointers, child sequences and the element(),
// xmlns(), xpointer() and xpath1() schemes, evaluated on an XPath parser
// context whose value stack carries the intermediate node-sets.
#include <ostrel/xpointer.h>

#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/xpath.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"

using namespace ostrel;

namespace {

using P = xmlXPathParserContextPtr;


void skipBlanks(P p) {
    while (isBlankByte(*p->cur)) ++p->cur;
}

// One evaluation: the parser context and the whole pointer text, which
// reports quote even while the cursor walks a copy of a scheme's data.
struct Eval {
    P p;
    const xmlChar *text;
    int outerOffset;  // cursor offset in text where the current part began
};

// Reports an error of this module the way XPath errors are reported: into
// the evaluation context's record and its own receiver when it has one,
// else through the raising path.  scheme is the scheme name or NULL.
void report(Eval &e, int code, const char *msg, const char *scheme) {
    P p = e.p;
    p->error = code;
    int offset = p->base == e.text ? static_cast<int>(p->cur - p->base) : e.outerOffset;
    const char *text = reinterpret_cast<const char *>(e.text);
    xmlXPathContextPtr xc = p->context;
    if (xc) {
        xmlResetError(&xc->lastError);
        xc->lastError.domain = XML_DOMAIN_XPOINTER;
        xc->lastError.code = code;
        xc->lastError.level = XML_LEVEL_ERROR;
        size_t need = std::strlen(msg) + (scheme ? std::strlen(scheme) : 0) + 1;
        if (char *m = static_cast<char *>(xmlMalloc(need))) {
            std::snprintf(m, need, msg, scheme ? scheme : "");
            xc->lastError.message = m;
        }
        xc->lastError.extra1 = dupCStr(text);
        xc->lastError.extraInt = offset;
        xc->lastError.node = xc->debugNode;
        if (xc->error) {
            xc->error(xc->userData, &xc->lastError);
            return;
        }
    }
    size_t need = std::strlen(msg) + (scheme ? std::strlen(scheme) : 0) + 1;
    char buf[256];
    char *m = need <= sizeof buf ? buf : static_cast<char *>(xmlMalloc(need));
    if (m) std::snprintf(m, need, msg, scheme ? scheme : "");
    __xmlRaiseError(nullptr, nullptr, nullptr, xc, xc ? xc->debugNode : nullptr,
                    XML_DOMAIN_XPOINTER, code, XML_LEVEL_ERROR, nullptr, 0, text, scheme, nullptr,
                    offset, 0, "%s", m ? m : msg);
    if (m && m != buf) xmlFree(m);
}

constexpr const char *kChildSeqStart = "warning: ChildSeq not starting by /1\n";

// Replaces the node-set on top of the stack by the n-th child (counting
// elements and documents only) of its single node.
void childStep(P p, int n) {
    if (!p->value || p->value->type != XML_XPATH_NODESET) {
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
        return;
    }
    xmlXPathObjectPtr obj = valuePop(p);
    xmlNodeSetPtr set = obj->nodeSet;
    xmlNodePtr picked = nullptr;
    if (n > 0 && set && set->nodeCount == 1) {
        xmlNodePtr cur = set->nodes[0];
        if (cur->type == XML_NAMESPACE_DECL) {
            valuePush(p, obj);
            return;
        }
        // An entity reference's children are the declaration, not content.
        if (cur->type != XML_ENTITY_REF_NODE) {
            int k = 0;
            for (xmlNodePtr c = cur->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE && c->type != XML_DOCUMENT_NODE &&
                    c->type != XML_HTML_DOCUMENT_NODE)
                    continue;
                if (++k == n) {
                    picked = c;
                    break;
                }
            }
        }
    }
    xmlXPathFreeObject(obj);
    valuePush(p, xmlXPathNewNodeSet(picked));
}

// A child sequence, from the named element (an ID) or, without a name,
// from the node-set already on the stack.  name is consumed.
void childSeq(Eval &e, xmlChar *name) {
    P p = e.p;
    if (!name) {
        if (p->cur[0] == '/' && p->cur[1] != '1') {
            report(e, XML_XPTR_CHILDSEQ_START, kChildSeqStart, nullptr);
            return;
        }
    } else {
        int pushed = valuePush(p, xmlXPathNewString(name));
        xmlFree(name);
        if (pushed < 0) {
            xmlXPathErr(p, XML_XPATH_ERR_MEMORY);
            return;
        }
        xmlXPathIdFunction(p, 1);
        if (p->error) return;
    }
    while (*p->cur == '/') {
        ++p->cur;
        int n = 0;
        bool overflow = false;
        while (*p->cur >= '0' && *p->cur <= '9') {
            int d = *p->cur++ - '0';
            if (n > (INT_MAX - d) / 10) overflow = true;
            else n = n * 10 + d;
        }
        childStep(p, overflow ? 0 : n);
    }
}

// Starts a child sequence at the cursor: "/" from the document node, else
// a name that must be there.
void childSeqAtCursor(Eval &e) {
    P p = e.p;
    if (*p->cur == '/') {
        valuePush(p, xmlXPathNewNodeSet(reinterpret_cast<xmlNodePtr>(p->context->doc)));
        childSeq(e, nullptr);
        return;
    }
    xmlChar *name = xmlXPathParseName(p);
    if (!name) {
        xmlXPathErr(p, XML_XPATH_ERR_EXPRESSION);
        return;
    }
    childSeq(e, name);
}

// Compiles and runs an XPath expression over the evaluation context and
// leaves what it produced on the stack of p.  The expression gets a parser
// context of its own, so a compiled program or stream pattern of an
// earlier part never meets this one.
void evalXPath(P p, const xmlChar *expr) {
    P sub = xmlXPathNewParserContext(expr, p->context);
    if (!sub) {
        p->error = XML_XPATH_ERR_MEMORY;
        return;
    }
    xmlXPathEvalExpr(sub);
    if (sub->error) p->error = sub->error;
    int n = sub->valueCount;
    if (n > 0) {
        // Move the results over in stack order.
        xmlXPathObjectPtr *objs = sub->values;
        for (int i = 0; i < n; ++i) {
            if (valuePush(p, objs[i]) < 0) {
                for (int j = i + 1; j < n; ++j) xmlXPathFreeObject(objs[j]);
                p->error = XML_XPATH_ERR_MEMORY;
                break;
            }
        }
        sub->valueCount = 0;
        sub->value = nullptr;
    }
    xmlXPathFreeParserContext(sub);
}

// One scheme part "name(data)" with the cursor on "(".  name is consumed.
void schemePart(Eval &e, xmlChar *name) {
    P p = e.p;
    Owned<xmlChar> scheme(name);
    e.outerOffset = static_cast<int>(p->cur - e.text);
    ++p->cur;  // "("
    size_t len = std::strlen(reinterpret_cast<const char *>(p->cur));
    Owned<xmlChar> data(static_cast<xmlChar *>(xmlMallocAtomic(len + 1)));
    if (!data) {
        errMemory(XML_DOMAIN_XPOINTER, "allocating buffer");
        p->error = XML_XPATH_ERR_MEMORY;
        return;
    }
    // Copy the data up to the balancing ")": "^" escapes "(", ")" and "^".
    xmlChar *out = data.get();
    int level = 1;
    for (;;) {
        xmlChar c = *p->cur;
        if (c == 0) {
            xmlXPathErr(p, XML_XPATH_ERR_SYNTAX);
            return;
        }
        if (c == ')') {
            if (--level == 0) {
                ++p->cur;
                break;
            }
        } else if (c == '(') {
            ++level;
        } else if (c == '^' && (p->cur[1] == '(' || p->cur[1] == ')' || p->cur[1] == '^')) {
            c = *++p->cur;
        }
        *out++ = c;
        ++p->cur;
    }
    *out = 0;

    const char *s = reinterpret_cast<const char *>(scheme.get());
    xmlXPathContextPtr ctx = p->context;
    if (!std::strcmp(s, "xpointer") || !std::strcmp(s, "xpath1")) {
        ctx->node = reinterpret_cast<xmlNodePtr>(ctx->doc);
        ctx->contextSize = 1;
        ctx->proximityPosition = 1;
        evalXPath(p, data.get());
        return;
    }
    bool element = !std::strcmp(s, "element");
    bool xmlns = !std::strcmp(s, "xmlns");
    if (!element && !xmlns) {
        report(e, XML_XPTR_UNKNOWN_SCHEME, "unsupported scheme '%s'\n", s);
        return;
    }
    // Both read the copied data with the cursor; put it back afterwards.
    const xmlChar *oldBase = p->base, *oldCur = p->cur;
    p->base = p->cur = data.get();
    if (element) {
        childSeqAtCursor(e);
    } else {
        xmlChar *prefix = xmlXPathParseNCName(p);
        if (!prefix) {
            xmlXPathErr(p, XML_XPATH_ERR_SYNTAX);
        } else {
            skipBlanks(p);
            if (*p->cur != '=') {
                xmlXPathErr(p, XML_XPATH_ERR_SYNTAX);
            } else {
                ++p->cur;
                skipBlanks(p);
                if (xmlXPathRegisterNs(ctx, prefix, p->cur) < 0) xmlXPathErr(p, XML_XPATH_ERR_MEMORY);
            }
            xmlFree(prefix);
        }
    }
    p->base = oldBase;
    p->cur = oldCur;
}

void popAll(P p) {
    while (p->valueCount > 0) xmlXPathFreeObject(valuePop(p));
}

bool nonEmptySetOnTop(P p) {
    return p->value && p->value->type == XML_XPATH_NODESET && p->value->nodeSet &&
           p->value->nodeSet->nodeCount > 0;
}

// The parts after the one that selected nodes are not evaluated, but a
// pointer is only good when all of it is well-formed: each part a name
// and balanced data.
void checkRest(P p) {
    for (;;) {
        skipBlanks(p);
        if (!*p->cur) return;
        xmlChar *name = xmlXPathParseName(p);
        if (!name || *p->cur != '(') {
            xmlFree(name);
            xmlXPathErr(p, XML_XPATH_ERR_EXPRESSION);
            return;
        }
        xmlFree(name);
        ++p->cur;
        for (int level = 1; level > 0; ++p->cur) {
            xmlChar c = *p->cur;
            if (c == 0) {
                xmlXPathErr(p, XML_XPATH_ERR_SYNTAX);
                return;
            }
            if (c == '(') ++level;
            else if (c == ')') --level;
            else if (c == '^' && (p->cur[1] == '(' || p->cur[1] == ')' || p->cur[1] == '^')) ++p->cur;
        }
    }
}

// A full pointer: scheme parts tried in order until one selects nodes.
void fullPointer(Eval &e, xmlChar *name) {
    P p = e.p;
    while (name) {
        p->error = 0;
        schemePart(e, name);
        if (p->error && p->error != XML_XPTR_UNKNOWN_SCHEME) return;
        if (nonEmptySetOnTop(p)) {
            checkRest(p);
            return;
        }
        popAll(p);
        skipBlanks(p);
        name = xmlXPathParseName(p);
        if (name && *p->cur != '(') {
            xmlFree(name);
            xmlXPathErr(p, XML_XPATH_ERR_EXPRESSION);
            return;
        }
    }
}

void evalPointer(Eval &e) {
    P p = e.p;
    skipBlanks(p);
    if (*p->cur == '/') {
        childSeqAtCursor(e);
    } else {
        xmlChar *name = xmlXPathParseName(p);
        if (!name) {
            xmlXPathErr(p, XML_XPATH_ERR_EXPRESSION);
            return;
        }
        if (*p->cur == '(') {
            fullPointer(e, name);
            return;  // text after the last part tried is not examined
        }
        childSeq(e, name);
    }
    if (p->error) return;
    skipBlanks(p);
    if (*p->cur) xmlXPathErr(p, XML_XPATH_ERR_EXPRESSION);
}

}  // namespace

xmlXPathContextPtr xmlXPtrNewContext(xmlDocPtr doc, xmlNodePtr, xmlNodePtr) {
    return xmlXPathNewContext(doc);
}

xmlXPathObjectPtr xmlXPtrEval(const xmlChar *str, xmlXPathContextPtr ctx) {
    xmlInitParser();
    if (!str || !ctx || !ctx->doc) return nullptr;
    P p = xmlXPathNewParserContext(str, ctx);
    if (!p) return nullptr;
    if (!p->values) {
        p->values = allocArray<xmlXPathObjectPtr>(10);
        if (!p->values) {
            errMemory(XML_DOMAIN_XPOINTER, "allocating evaluation context");
            xmlXPathFreeParserContext(p);
            return nullptr;
        }
        p->valueCapacity = 10;
        p->valueCount = 0;
        p->value = nullptr;
    }
    Eval e{p, str, 0};
    evalPointer(e);

    xmlXPathObjectPtr res = nullptr;
    if (p->value && p->value->type != XML_XPATH_NODESET)
        report(e, XML_XPTR_EVAL_FAILED, "xmlXPtrEval: evaluation failed to return a node set\n",
               nullptr);
    else if (p->value)
        res = valuePop(p);
    bool extra = false;
    while (p->valueCount > 0) {
        xmlXPathObjectPtr o = valuePop(p);
        if (!o) break;
        if (o->type != XML_XPATH_NODESET || !o->nodeSet || o->nodeSet->nodeCount != 1 ||
            o->nodeSet->nodes[0] != reinterpret_cast<xmlNodePtr>(ctx->doc))
            extra = true;
        xmlXPathFreeObject(o);
    }
    if (extra)
        report(e, XML_XPTR_EXTRA_OBJECTS, "xmlXPtrEval: object(s) left on the eval stack\n",
               nullptr);
    if (p->error && res) {
        xmlXPathFreeObject(res);
        res = nullptr;
    }
    xmlXPathFreeParserContext(p);
    return res;
}
