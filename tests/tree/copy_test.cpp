// Copying nodes and documents, namespace reconciliation, DOM wrappers.
#include <gtest/gtest.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <string>

#include "alloc_fail.hpp"
#include "tree_support.hpp"

using namespace ostrel::test;

namespace {

// Copies nodes and documents, moves them between documents, and compares much of the outcome in
// serialised form, where a missing or needless namespace declaration becomes visible. Most tests
// start from one sample tree and reach its parts by position: the first child of the root is the
// prefixed element, the last is the raw text, so reordering the sample breaks them. The recurring
// concern is a node whose namespace is declared outside the copied part; the copy must end up with
// a declaration inside its own tree before the outside one is freed.
std::string dumpNode(xmlDoc *doc, xmlNode *n) {
    xmlBuffer *b = xmlBufferCreate();
    xmlNodeDump(b, doc, n, 0, 0);
    std::string r = str(xmlBufferContent(b));
    xmlBufferFree(b);
    return r;
}

std::string dumpDoc(xmlDoc *doc) {
    xmlChar *m = nullptr;
    int n = 0;
    // The dump allocates the buffer and hands it to the caller, hence the xmlFree below. The
    // string is built from the reported length, not from a terminator.
    xmlDocDumpMemory(doc, &m, &n);
    std::string r(reinterpret_cast<char *>(m), n);
    xmlFree(m);
    return r;
}

// Gives a subset followed by r, whose children are p:a holding p:c, a comment and a text node. The
// caller owns the document.
xmlDoc *sample() {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlCreateIntSubset(doc, S("r"), nullptr, S("r.dtd"));
    xmlNode *r = xmlNewDocNode(doc, nullptr, S("r"), nullptr);
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), r);
    // The prefix is declared on r and used further down, so a copy of p:a or p:c on its own leaves
    // its declaration behind.
    xmlNs *p = xmlNewNs(r, S("urn:u"), S("p"));
    xmlNode *a = xmlNewChild(r, p, S("a"), nullptr);
    xmlNode *c = xmlNewTextChild(a, p, S("c"), S("t<"));
    xmlNewNsProp(c, p, S("k"), S("v"));
    xmlAddChild(r, xmlNewDocComment(doc, S("x")));
    xmlNode *t = xmlNewDocText(doc, S("raw"));
    // The name is set to the library's static string, and its address marks text to be written
    // without escaping.
    t->name = xmlStringTextNoenc;
    xmlAddChild(r, t);
    return doc;
}

TEST(Copy, DepthsOfCopyNode) {
    xmlDoc *doc = sample();
    xmlNode *a = xmlDocGetRootElement(doc)->children;
    xmlNode *c = a->children;
    // The last argument picks the depth: 0 copies the bare element, 2 adds its attributes but no
    // children, and 1 takes the whole subtree.
    xmlNode *c0 = xmlCopyNode(c, 0);
    EXPECT_EQ(c0->properties, nullptr);
    EXPECT_EQ(c0->children, nullptr);
    xmlNode *c2 = xmlCopyNode(c, 2);
    EXPECT_NE(c2->properties, nullptr);
    EXPECT_EQ(c2->children, nullptr);
    xmlNode *c1 = xmlCopyNode(c, 1);
    ASSERT_NE(c1->children, nullptr);
    EXPECT_EQ(str(c1->children->content), "t<");
    EXPECT_EQ(checkTree(c1), "");
    xmlFreeNode(c0);
    xmlFreeNode(c2);
    xmlFreeNode(c1);
    xmlNode *noenc = xmlDocGetRootElement(doc)->last;
    xmlNode *cp = xmlCopyNode(noenc, 1);
    // The address must carry over, not just the text, or the copy would lose its no-escaping mark.
    EXPECT_EQ(cp->name, xmlStringTextNoenc);
    xmlFreeNode(cp);
    xmlFreeDoc(doc);
}

TEST(Copy, DocumentCopyIsByteIdentical) {
    xmlDoc *doc = sample();
    xmlDoc *flat = xmlCopyDoc(doc, 0);
    EXPECT_EQ(flat->children, nullptr);
    EXPECT_EQ(flat->intSubset, nullptr);
    xmlFreeDoc(flat);
    xmlDoc *deep = xmlCopyDoc(doc, 1);
    ASSERT_NE(deep, nullptr);
    // The subset is reachable both as intSubset and as first child. The copy must have one subset
    // serving both links, not two.
    EXPECT_EQ(reinterpret_cast<xmlNode *>(deep->intSubset), deep->children);
    EXPECT_EQ(dumpDoc(deep), dumpDoc(doc));
    EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(deep)), "");
    xmlFreeDoc(deep);
    xmlFreeDoc(doc);
}

TEST(Copy, SubtreeIntoAnotherDocumentDeclaresItsPrefixes) {
    xmlDoc *doc = sample();
    xmlNode *c = xmlDocGetRootElement(doc)->children->children;  // p:c under p:a
    xmlDoc *dst = xmlNewDoc(S("1.0"));
    xmlNode *top = xmlNewDocNode(dst, nullptr, S("top"), nullptr);
    xmlDocSetRootElement(dst, top);
    xmlNode *mid = xmlNewChild(top, nullptr, S("mid"), nullptr);
    // The copy is made before it has a parent, so no ancestor in dst can supply "p". It declares
    // the prefix on itself, which is why xmlns:p appears on p:c in the expected output.
    xmlNode *cp = xmlDocCopyNode(c, dst, 1);
    ASSERT_NE(cp, nullptr);
    xmlAddChild(mid, cp);
    EXPECT_EQ(dumpNode(dst, top),
              "<top><mid><p:c xmlns:p=\"urn:u\" p:k=\"v\">t&lt;</p:c></mid></top>");
    // Reconciling the tree with the prefix taken by another namespace.
    xmlNode *other = xmlNewChild(top, nullptr, S("o"), nullptr);
    xmlNs *q = xmlNewNs(nullptr, S("urn:q"), S("p"));
    xmlNode *e = xmlNewChild(other, nullptr, S("e"), nullptr);
    e->ns = q;
    xmlNewNs(other, S("urn:z"), S("p"));
    // e uses "p" for urn:q through a detached namespace, but its ancestor has bound "p" to urn:z.
    // Reusing the prefix would change the meaning, so a number is appended and p1 is declared.
    EXPECT_EQ(xmlReconciliateNs(dst, other), 0);
    EXPECT_EQ(str(e->ns->prefix), "p1");
    EXPECT_EQ(str(e->ns->href), "urn:q");
    // Possible only after reconciling, when e->ns points at a declaration inside the tree; before
    // that, e would be left with a dangling pointer.
    xmlFreeNs(q);
    xmlFreeDoc(dst);
    xmlFreeDoc(doc);
}

TEST(Copy, DefaultNamespaceReconcilesAsDefault) {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlNode *r = xmlNewDocNode(doc, nullptr, S("r"), nullptr);
    xmlDocSetRootElement(doc, r);
    xmlNewNs(r, S("urn:taken"), S("default"));
    xmlNs *d = xmlNewNs(nullptr, S("urn:d"), nullptr);
    xmlNode *e = xmlNewChild(r, nullptr, S("e"), nullptr);
    e->ns = d;
    // A namespace without a prefix gets one based on the word "default". That is already bound to
    // urn:taken here, so the next candidate, default1, is used.
    EXPECT_EQ(xmlReconciliateNs(doc, r), 0);
    EXPECT_EQ(str(e->ns->prefix), "default1");
    xmlFreeNs(d);
    xmlFreeDoc(doc);
}

// An attribute keeps its namespace when the default declaration names the
// same URI: only a prefixed declaration can carry it.
TEST(Copy, AttributeReconcilesToAPrefixedDeclaration) {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlNode *r = xmlNewDocNode(doc, nullptr, S("r"), nullptr);
    xmlDocSetRootElement(doc, r);
    xmlNewNs(r, S("urn:u"), nullptr);
    xmlNs *outside = xmlNewNs(nullptr, S("urn:u"), S("n1"));
    xmlNode *e = xmlNewChild(r, nullptr, S("e"), nullptr);
    e->ns = outside;
    xmlAttr *a = xmlNewNsProp(e, outside, S("a1"), S("v"));
    // An unprefixed attribute is in no namespace, so the default declaration on r serves e but not
    // a1. A new xmlns:n1 is added on r for the attribute.
    EXPECT_EQ(xmlReconciliateNs(doc, r), 0);
    ASSERT_NE(a->ns, nullptr);
    EXPECT_EQ(str(a->ns->prefix), "n1");
    EXPECT_EQ(e->ns->prefix, nullptr);  // the element may use the default
    EXPECT_EQ(dumpNode(doc, r), "<r xmlns=\"urn:u\" xmlns:n1=\"urn:u\"><e n1:a1=\"v\"/></r>");
    // A second pass reuses the prefixed declaration.
    xmlNewNs(r, S("urn:u"), S("p"));
    // r now has three declarations for urn:u: the default, n1 and p. The attribute already points
    // at n1 and must stay there.
    EXPECT_EQ(xmlReconciliateNs(doc, r), 0);
    EXPECT_EQ(str(a->ns->prefix), "n1");
    xmlFreeNs(outside);
    xmlFreeDoc(doc);
}

TEST(Copy, DomWrapCloneAndAdopt) {
    xmlDoc *doc = sample();
    xmlDoc *dst = xmlNewDoc(S("1.0"));
    xmlNode *text = xmlDocGetRootElement(doc)->last;
    xmlNode *out = nullptr;
    // Starting from a text node is answered with 1 instead of the 0 of a completed clone.
    EXPECT_EQ(xmlDOMWrapCloneNode(nullptr, doc, text, &out, dst, nullptr, 1, 0), 1);
    xmlNode *a = xmlDocGetRootElement(doc)->children;
    EXPECT_EQ(xmlDOMWrapCloneNode(nullptr, doc, a, &out, dst, nullptr, 1, 0), 0);
    ASSERT_NE(out, nullptr);
    xmlDocSetRootElement(dst, out);
    EXPECT_EQ(dumpNode(dst, out), "<p:a xmlns:p=\"urn:u\"><p:c p:k=\"v\">t&lt;</p:c></p:a>");
    xmlDoc *dst2 = xmlNewDoc(S("1.0"));
    xmlNode *host = xmlNewDocNode(dst2, nullptr, S("host"), nullptr);
    xmlDocSetRootElement(dst2, host);
    // Adoption moves the node to dst2 and uses host to resolve namespaces, but does not link it
    // there; xmlAddChild does that next.
    EXPECT_EQ(xmlDOMWrapAdoptNode(nullptr, doc, a, dst2, host, 0), 0);
    xmlAddChild(host, a);
    EXPECT_EQ(a->doc, dst2);
    std::string s = dumpNode(dst2, host);
    EXPECT_NE(s.find("xmlns:p=\"urn:u\""), std::string::npos) << s;
    xmlFreeDoc(dst2);
    xmlFreeDoc(dst);
    xmlFreeDoc(doc);
}

TEST(CopyAlloc, CopiesFailCleanly) {
    xmlDoc *doc = sample();
    // The sample is built outside the sweep, so the injected failures hit just the copying. A
    // failed copy comes back as NULL, which both free functions accept.
    auto res = allocFailSweep([&](size_t) {
        xmlFreeDoc(xmlCopyDoc(doc, 1));
        xmlFreeNode(xmlCopyNode(xmlDocGetRootElement(doc), 1));
    });
    EXPECT_GT(res.runs, 0u);
    EXPECT_EQ(res.leakyRuns, 0u) << res.firstLeak;
    xmlFreeDoc(doc);
}

}  // namespace
