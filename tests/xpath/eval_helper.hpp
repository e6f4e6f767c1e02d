// Evaluation helpers for the evaluator and function-library tests: a
// context over a hand-built tree, and a compact text form of results.
#pragma once

#include <gtest/gtest.h>
#include <ostrel/runtime.h>
#include <ostrel/xpath.h>

#include <string>
#include <vector>

#include "tree_helper.hpp"

namespace xptest {

inline void quietErrors(void *, xmlErrorPtr) {}
inline void quietGeneric(void *, const char *, ...) {}

// Element: name, "#id" when it has an id attribute, "(text)" when its only
// child is text.  Attribute "@name=value", text 'content', comment !c,
// PI ?target, namespace ns:prefix, document "/".
inline std::string describe(xmlNodePtr n) {
    switch (n->type) {
        case XML_ELEMENT_NODE: {
            std::string s = S(n->name);
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                if (S(a->name) == "id" && a->children) s += "#" + S(a->children->content);
            if (n->children && !n->children->next && n->children->type == XML_TEXT_NODE)
                s += "(" + S(n->children->content) + ")";
            return s;
        }
        case XML_ATTRIBUTE_NODE:
            return "@" + S(n->name) + "=" + (n->children ? S(n->children->content) : "");
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: return "'" + S(n->content) + "'";
        case XML_COMMENT_NODE: return "!" + S(n->content);
        case XML_PI_NODE: return "?" + S(n->name);
        case XML_NAMESPACE_DECL: {
            auto *ns = reinterpret_cast<xmlNsPtr>(n);
            return "ns:" + (ns->prefix ? S(ns->prefix) : std::string());
        }
        case XML_DOCUMENT_NODE: return "/";
        default: return "?type" + std::to_string(n->type);
    }
}

inline std::string describe(xmlXPathObjectPtr o) {
    if (!o) return "(error)";
    switch (o->type) {
        case XML_XPATH_NODESET: {
            std::string s;
            for (int i = 0; o->nodeSet && i < o->nodeSet->nodeCount; ++i) {
                if (i) s += " ";
                s += describe(o->nodeSet->nodes[i]);
            }
            return s;
        }
        case XML_XPATH_BOOLEAN: return o->boolValue ? "true" : "false";
        case XML_XPATH_NUMBER: return Take(xmlXPathCastNumberToString(o->numberValue));
        case XML_XPATH_STRING: return "'" + S(o->stringValue) + "'";
        default: return "?object";
    }
}

// Collects the structured errors raised against a context.
struct ErrorLog {
    std::vector<int> codes;
    std::vector<std::string> messages;
    static void handler(void *data, xmlErrorPtr e) {
        auto *log = static_cast<ErrorLog *>(data);
        log->codes.push_back(e->code);
        log->messages.push_back(e->message ? e->message : "");
    }
};

class EvalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        xmlInitParser();
        xmlSetStructuredErrorFunc(nullptr, quietErrors);
        xmlSetGenericErrorFunc(nullptr, quietGeneric);
    }
    void TearDown() override {
        if (ctx) xmlXPathFreeContext(ctx);
        xmlSetGenericErrorFunc(nullptr, nullptr);
    }
    void makeContext(xmlDocPtr doc) {
        ctx = xmlXPathNewContext(doc);
        ASSERT_NE(ctx, nullptr);
        ctx->error = ErrorLog::handler;
        ctx->userData = &log;
    }
    // Evaluates expr with the context node given by the path at (the
    // document when empty) and describes the result.
    std::string eval(const char *expr, const char *at = "") {
        ctx->node = reinterpret_cast<xmlNodePtr>(ctx->doc);
        if (*at) {
            xmlXPathObjectPtr o = xmlXPathEval(X(at), ctx);
            if (!o || o->type != XML_XPATH_NODESET || !o->nodeSet || o->nodeSet->nodeCount != 1) {
                xmlXPathFreeObject(o);
                return "(bad context)";
            }
            ctx->node = o->nodeSet->nodes[0];
            xmlXPathFreeObject(o);
        }
        xmlXPathObjectPtr r = xmlXPathEval(X(expr), ctx);
        std::string s = describe(r);
        xmlXPathFreeObject(r);
        return s;
    }
    // The XPath error code of a failing evaluation (0 when it succeeds).
    int failure(const char *expr) {
        log.codes.clear();
        log.messages.clear();
        xmlXPathObjectPtr r = xmlXPathEval(X(expr), ctx);
        bool ok = r != nullptr;
        xmlXPathFreeObject(r);
        if (ok) return 0;
        return log.codes.empty() ? -1 : log.codes.back() - 1200;
    }

    xmlXPathContextPtr ctx = nullptr;
    ErrorLog log;
};

}  // namespace xptest
