// XPointer: shorthand pointers, child sequences, the element(), xmlns(),
// xpointer() and xpath1() schemes, and how errors end an evaluation.
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include <string>

#include "reports.hpp"

namespace {

const xmlChar *ux(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : ""; }

// IDs come from the DTD; comments and text between the children must not
// count in child sequences.
const char kDoc[] =
    "<!DOCTYPE r [<!ATTLIST e id ID #IMPLIED>]>"
    "<r xmlns:q='urn:x'>text<!--c--><e id='x'><f/><g/></e>more<a n='1'/>"
    "<?pi?><a n=')'/><q:a n='ns'/></r>";

class XPointer : public ::testing::Test {
protected:
    void SetUp() override {
        doc = xmlReadMemory(kDoc, sizeof kDoc - 1, "doc.xml", nullptr, 0);
        ASSERT_NE(doc, nullptr);
        ctx = xmlXPtrNewContext(doc, nullptr, nullptr);
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override {
        xmlXPathFreeContext(ctx);
        xmlFreeDoc(doc);
    }
    xmlDocPtr doc = nullptr;
    xmlXPathContextPtr ctx = nullptr;
};

struct Case {
    const char *pointer;
    int count;          // nodes selected; -1: NULL
    const char *first;  // name (or n attribute) of the first node, or ""
    int error;          // XPointer or XPath error code reported, or 0
};

TEST_F(XPointer, PointerForms) {
    const Case cases[] = {
        {"/1", 1, "r", 0},
        {"/1/3", 1, ")", 0},  // e, a, a: text, comment and PI not counted
        {" /1/1/2 ", 1, "g", 0},
        {"/1/0", 0, "", 0},
        {"/1/99", 0, "", 0},
        {"/1/99999999999999999999", 0, "", 0},
        {"/2", -1, "", XML_XPTR_CHILDSEQ_START},
        {"x", 1, "e", 0},
        {"x/2", 1, "g", 0},
        {"nosuch", 0, "", 0},
        {"x junk", -1, "", 1207},
        {"element(/1/2)", 1, "1", 0},
        {"element(x/1)", 1, "f", 0},
        {"element(x)", 1, "e", 0},
        {"element()", -1, "", 1207},
        {"xpointer(//a)", 2, "1", 0},
        {"xpath1(//f)", 1, "f", 0},
        {"foo(bar) xpointer(//f)", 1, "f", XML_XPTR_UNKNOWN_SCHEME},  // reported, then passed over
        {"foo(bar)", -1, "", XML_XPTR_UNKNOWN_SCHEME},
        {"xpointer(//nosuch) xpointer(//g)", 1, "g", 0},
        {"xpointer(count(//a))", -1, "", 0},  // not a node-set: falls through, nothing left
        {"xpointer(//a[@n='^)'])", 1, ")", 0},
        {"xpointer(//a[@n='^^'])", -1, "", 0},  // an empty set selects nothing
        {"xpointer(//a[@n=')'])", -1, "", 1202},  // the data ends at the first ")"
        {"xpointer(//a[", -1, "", 1216},
        {"xpointer(//a[) xpointer(//f)", -1, "", 1207},
        {"xpointer(1 +) xpointer(//f)", -1, "", 1207},  // an XPath error ends it
        {"xmlns(p=urn:x) xpointer(//p:a)", 1, "ns", 0},
        {"xmlns(p) xpointer(//f)", -1, "", 1216},
        {"xpointer(//f) element(^^^)", -1, "", 1216},  // later parts must be well-formed
        {"xpointer(//f) junk", -1, "", 1207},
        {"xpointer(//f) other(anything)", 1, "f", 0},
        {"", -1, "", 1207},
    };
    for (const Case &c : cases) {
        ostrel::test::Reports reports;
        xmlXPathObjectPtr res = xmlXPtrEval(ux(c.pointer), ctx);
        SCOPED_TRACE(c.pointer);
        if (c.count < 0) {
            EXPECT_EQ(res, nullptr);
        } else {
            ASSERT_NE(res, nullptr);
            ASSERT_EQ(res->type, XML_XPATH_NODESET);
            int n = res->nodeSet ? res->nodeSet->nodeCount : 0;
            EXPECT_EQ(n, c.count);
            if (n > 0 && c.first[0]) {
                xmlNodePtr first = res->nodeSet->nodes[0];
                xmlChar *attr = xmlGetProp(first, ux("n"));
                EXPECT_EQ(attr ? str(attr) : str(first->name), c.first);
                xmlFree(attr);
            }
        }
        xmlXPathFreeObject(res);
        if (c.error) EXPECT_TRUE(reports.has(c.error)) << reports.dump();
        else EXPECT_TRUE(reports.items.empty()) << reports.dump();
    }
}

TEST_F(XPointer, XmlnsBindingStaysAndSchemeSetsTheContext) {
    xmlXPathObjectPtr res = xmlXPtrEval(ux("xmlns(p=urn:x) xpointer(//p:a)"), ctx);
    xmlXPathFreeObject(res);
    EXPECT_EQ(str(xmlXPathNsLookup(ctx, ux("p"))), "urn:x");
    EXPECT_EQ(ctx->node, reinterpret_cast<xmlNodePtr>(doc));
    EXPECT_EQ(ctx->contextSize, 1);
    EXPECT_EQ(ctx->proximityPosition, 1);
}

// Errors of this module fill the context's record and go to its own
// receiver alone.
TEST_F(XPointer, ErrorsGoToTheContextReceiver) {
    struct Seen {
        int calls = 0, code = 0, domain = 0;
        std::string message, text;
    } seen;
    ctx->userData = &seen;
    ctx->error = [](void *data, xmlErrorPtr e) {
        auto *s = static_cast<Seen *>(data);
        ++s->calls;
        s->code = e->code;
        s->domain = e->domain;
        s->message = e->message ? e->message : "";
        s->text = e->extra1 ? e->extra1 : "";
    };
    ostrel::test::Reports thread;
    EXPECT_EQ(xmlXPtrEval(ux("zz(1)"), ctx), nullptr);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.domain, XML_DOMAIN_XPOINTER);
    EXPECT_EQ(seen.code, XML_XPTR_UNKNOWN_SCHEME);
    EXPECT_EQ(seen.message, "unsupported scheme 'zz'\n");
    EXPECT_EQ(seen.text, "zz(1)");
    EXPECT_EQ(ctx->lastError.code, XML_XPTR_UNKNOWN_SCHEME);
    EXPECT_TRUE(thread.items.empty());
}

TEST_F(XPointer, AttributesAndNamespacesAreSelectable) {
    xmlXPathObjectPtr res = xmlXPtrEval(ux("xpointer(//a/@n)"), ctx);
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(res->nodeSet->nodeCount, 2);
    EXPECT_EQ(res->nodeSet->nodes[0]->type, XML_ATTRIBUTE_NODE);
    xmlXPathFreeObject(res);
}

TEST(XPointerArgs, NullArgumentsAndNoDocument) {
    xmlXPathContextPtr ctx = xmlXPtrNewContext(nullptr, nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(xmlXPtrEval(ux("/1"), ctx), nullptr);
    EXPECT_EQ(xmlXPtrEval(nullptr, ctx), nullptr);
    EXPECT_EQ(xmlXPtrEval(ux("/1"), nullptr), nullptr);
    xmlXPathFreeContext(ctx);
}

}  // namespace
