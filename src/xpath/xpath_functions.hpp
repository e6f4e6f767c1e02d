// The common checks of the core functions, shared by the modules of the
// function library.
#pragma once

#include <ostrel/xpath.h>

#include "core/util.hpp"
#include "xpath/xpath_internal.hpp"

namespace ostrel::xpath {

inline xmlXPathContextPtr ctxOf(xmlXPathParserContextPtr p) { return p ? p->context : nullptr; }

// Arity, then the stack above the caller's frame.
inline bool checkArity(xmlXPathParserContextPtr ctxt, int nargs, int want) {
    if (!ctxt) return false;
    if (nargs != want) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_ARITY);
        return false;
    }
    if (ctxt->valueCount < ctxt->valueFrame + want) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_STACK);
        return false;
    }
    return true;
}

inline bool checkTop(xmlXPathParserContextPtr ctxt, xmlXPathObjectType type) {
    if (!ctxt->value || ctxt->value->type != type) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_TYPE);
        return false;
    }
    return true;
}

inline bool topIsNodeSet(xmlXPathParserContextPtr ctxt) {
    xmlXPathObjectPtr v = ctxt->value;
    if (!v || (v->type != XML_XPATH_NODESET && v->type != XML_XPATH_VALUE_TREE)) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_TYPE);
        return false;
    }
    return true;
}

inline void push(xmlXPathParserContextPtr ctxt, xmlXPathObjectPtr obj) {
    if (!obj) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
        return;
    }
    valuePush(ctxt, obj);
}

inline void pushNumber(xmlXPathParserContextPtr ctxt, double x) {
    push(ctxt, cacheNewFloat(ctxt->context, x));
}

inline void pushBoolean(xmlXPathParserContextPtr ctxt, bool b) {
    push(ctxt, cacheNewBoolean(ctxt->context, b ? 1 : 0));
}

// Takes s (a new string) as the result; a NULL s is a memory error.
inline void pushString(xmlXPathParserContextPtr ctxt, xmlChar *s) {
    if (!s) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
        return;
    }
    push(ctxt, cacheWrapString(ctxt->context, s));  // the wrapper owns s even when failing
}

// Converts the top object to a number in place, as number() would.
inline void castTopToNumber(xmlXPathParserContextPtr ctxt) {
    if (ctxt->value && ctxt->value->type != XML_XPATH_NUMBER) xmlXPathNumberFunction(ctxt, 1);
}

// Converts the top object to a string in place and checks it; false after
// an error.
inline bool castTopToString(xmlXPathParserContextPtr ctxt) {
    if (ctxt->value && ctxt->value->type != XML_XPATH_STRING) xmlXPathStringFunction(ctxt, 1);
    return !ctxt->error && checkTop(ctxt, XML_XPATH_STRING);
}

// The string value of the context node as a new string ("" without one).
inline xmlChar *contextNodeString(xmlXPathParserContextPtr ctxt) {
    xmlNodePtr node = ctxt->context ? ctxt->context->node : nullptr;
    if (!node) return dupBytes("", 0);
    return xmlXPathCastNodeToString(node);
}

inline const xmlChar *strOr(const xmlChar *s) {
    return s ? s : reinterpret_cast<const xmlChar *>("");
}

}  // namespace ostrel::xpath

namespace ostrel::xpath {
// name() and escape-uri(), registered but not exported.
void nameFunction(xmlXPathParserContextPtr ctxt, int nargs);
void escapeUriFunction(xmlXPathParserContextPtr ctxt, int nargs);
}  // namespace ostrel::xpath
