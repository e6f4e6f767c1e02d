// Attributes, content, namespaces in scope, xml:* inheritance, paths,
// line numbers and names.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/entities.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <string>

#include "alloc_fail.hpp"
#include "tree_support.hpp"

using namespace ostrel::test;

namespace {

// Exercises the tree API on small hand-built documents: attribute lookup and removal, text
// content, namespace search, node paths, line numbers and name checks. Tests written with TEST_F
// start from a document with a root element r, and anything they link below it is released when
// the fixture frees the document. Nodes that stay unlinked or get replaced are freed by the test
// itself. Strings returned by getters pass through take, which copies the text before freeing the
// original, so a result can be compared in one expression without leaking.
std::string take(xmlChar *s) {
    std::string r = str(s);
    xmlFree(s);
    return r;
}

struct DocFixture : ::testing::Test {
    // Members are initialised in declaration order, and root's initialiser uses doc, so doc has to
    // stay first.
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlNode *root = xmlNewDocNode(doc, nullptr, S("r"), nullptr);
    // Links root under doc; from then on the single xmlFreeDoc in TearDown releases both.
    void SetUp() override { xmlDocSetRootElement(doc, root); }
    void TearDown() override { xmlFreeDoc(doc); }
};

using Props = DocFixture;
using Content = DocFixture;
using Ns = DocFixture;
using Paths = DocFixture;

TEST_F(Props, GetFindsAnyNamespaceNoNsIgnoresNamespacedAndDtdDefaultsApply) {
    xmlNs *ns = xmlNewNs(root, S("urn:u"), S("p"));
    // The attribute exists only in urn:u, so a lookup by local name finds it while the
    // no-namespace lookup must return null.
    xmlNewNsProp(root, ns, S("a"), S("ns-value"));
    EXPECT_EQ(take(xmlGetProp(root, S("a"))), "ns-value");
    EXPECT_EQ(xmlGetNoNsProp(root, S("a")), nullptr);
    EXPECT_EQ(take(xmlGetNsProp(root, S("a"), S("urn:u"))), "ns-value");

    xmlDtd *dtd = xmlCreateIntSubset(doc, S("r"), nullptr, nullptr);
    // Gives d a default for element r without setting it on root, so the "dflt" read below can
    // only come from the declaration.
    ASSERT_NE(xmlAddAttributeDecl(nullptr, dtd, S("r"), S("d"), nullptr, XML_ATYPE_CDATA,
                                  XML_ADEF_NONE, S("dflt"), nullptr),
              nullptr);
    EXPECT_EQ(take(xmlGetProp(root, S("d"))), "dflt");
    EXPECT_EQ(take(xmlGetNoNsProp(root, S("d"))), "dflt");
    // For a defaulted attribute the result is the DTD declaration, not an attribute of root, so
    // callers must look at type before using the other fields.
    xmlAttr *decl = xmlHasProp(root, S("d"));
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->type, XML_ATTRIBUTE_DECL);
}

TEST_F(Props, SetPropWithUndeclaredPrefixKeepsTheLiteralName) {
    // No p is in scope here, so the name is not split. Further down q is declared before q:b is
    // set, and that name does split into b plus the namespace.
    xmlAttr *a = xmlSetProp(root, S("p:a"), S("v"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(str(a->name), "p:a");
    EXPECT_EQ(a->ns, nullptr);
    xmlNs *ns = xmlNewNs(root, S("urn:q"), S("q"));
    xmlAttr *b = xmlSetProp(root, S("q:b"), S("w"));
    EXPECT_EQ(str(b->name), "b");
    EXPECT_EQ(b->ns, ns);
    // Setting again replaces the value in place.
    EXPECT_EQ(xmlSetProp(root, S("q:b"), S("x&y")), b);
    // The ampersand comes back unchanged: xmlSetProp takes the value as literal text and does not
    // parse references in it.
    EXPECT_EQ(take(xmlGetNsProp(root, S("b"), S("urn:q"))), "x&y");
    // The first call removes the attribute and returns 0; the second finds nothing left and
    // returns -1. The unsplit attribute must then be removed under its full name p:a, which
    // empties the list.
    EXPECT_EQ(xmlUnsetNsProp(root, ns, S("b")), 0);
    EXPECT_EQ(xmlUnsetNsProp(root, ns, S("b")), -1);
    EXPECT_EQ(xmlUnsetProp(root, S("p:a")), 0);
    EXPECT_EQ(root->properties, nullptr);
}

TEST_F(Props, SetNsPropReRegistersAnId) {
    xmlAttr *id = xmlSetProp(root, S("id"), S("one"));
    ASSERT_NE(xmlAddID(nullptr, doc, S("one"), id), nullptr);
    ASSERT_EQ(xmlGetID(doc, S("one")), id);
    // Changing the value must drop the old ID entry and enter the new one for the same attribute;
    // otherwise "one" would still lead to an element that no longer carries it.
    xmlSetProp(root, S("id"), S("two"));
    EXPECT_EQ(xmlGetID(doc, S("one")), nullptr);
    EXPECT_EQ(xmlGetID(doc, S("two")), id);
}

TEST_F(Content, ConcatenatesTextOfTheSubtree) {
    xmlNodeAddContent(root, S("a"));
    xmlNewTextChild(root, nullptr, S("e"), S("b"));
    xmlAddChild(root, xmlNewCDataBlock(doc, S("c"), 1));
    // Comments do not count as content, so text a, element text b and CDATA c add up to "abc".
    xmlAddChild(root, xmlNewDocComment(doc, S("not me")));
    EXPECT_EQ(take(xmlNodeGetContent(root)), "abc");
    EXPECT_EQ(take(xmlNodeGetContent(reinterpret_cast<xmlNode *>(doc))), "abc");
    // This variant writes into a buffer the caller owns, so the buffer is freed here and only a
    // status comes back.
    xmlBuffer *b = xmlBufferCreate();
    EXPECT_EQ(xmlNodeBufGetContent(b, root), 0);
    EXPECT_EQ(str(xmlBufferContent(b)), "abc");
    xmlBufferFree(b);
}

TEST_F(Content, ExpandsEntitiesAndFailsOnSelfReference) {
    xmlCreateIntSubset(doc, S("r"), nullptr, nullptr);
    xmlEntity *e = xmlAddDocEntity(doc, S("e"), 1, nullptr, nullptr, S("E"));
    ASSERT_NE(e, nullptr);
    xmlNode *kid = xmlNewDocText(doc, S("inner"));
    // The entity's child list is wired by hand, so children, last and the child's parent must all
    // be set to agree. The test does not free kid, which belongs to the entity from here on.
    e->children = e->last = kid;
    e->owner = 1;
    kid->parent = reinterpret_cast<xmlNode *>(e);
    xmlAddChild(root, xmlNewDocText(doc, S("<")));
    xmlAddChild(root, xmlNewReference(doc, S("e")));
    xmlAddChild(root, xmlNewDocText(doc, S(">")));
    // Expansion uses the entity's child nodes, not its content string: the result holds "inner"
    // rather than "E".
    EXPECT_EQ(take(xmlNodeGetContent(root)), "<inner>");
    EXPECT_EQ(take(xmlNodeListGetString(doc, root->children, 1)), "<inner>");
    // With the last argument 0 the reference stays as &e; and the angle brackets are escaped; with
    // 1 the entity is expanded and the text is left raw.
    EXPECT_EQ(take(xmlNodeListGetString(doc, root->children, 0)), "&lt;&e;&gt;");

    // An entity whose content refers to itself: a bounded failure.
    xmlNode *self = xmlNewReference(doc, S("e"));
    // The entity now contains a reference to itself, so expanding it can never finish. Both
    // getters must return null rather than recurse or hand back partial text.
    xmlAddChild(reinterpret_cast<xmlNode *>(e), self);
    EXPECT_EQ(xmlNodeGetContent(root), nullptr);
    EXPECT_EQ(xmlNodeListGetString(doc, root->children, 1), nullptr);
}

TEST_F(Content, SetContentOnAReferenceKeepsTheEntitysChildren) {
    xmlCreateIntSubset(doc, S("r"), nullptr, nullptr);
    xmlEntity *e = xmlAddDocEntity(doc, S("e"), 1, nullptr, nullptr, S("E"));
    xmlNode *kid = xmlNewDocText(doc, S("inner"));
    e->children = e->last = kid;
    e->owner = 1;
    kid->parent = reinterpret_cast<xmlNode *>(e);
    xmlNode *ref = xmlNewReference(doc, S("e"));
    xmlAddChild(root, ref);
    // Keeps the pointer, not a copy of the text, so the later comparison proves the reference's
    // content was not even reallocated.
    const xmlChar *shared = ref->content;
    // A reference shares its entity's children. Treating them as its own here would free or alter
    // kid, which other references to e also use.
    xmlNodeSetContent(ref, S("x"));
    xmlNodeAddContent(ref, S("y"));
    EXPECT_EQ(ref->content, shared);
    EXPECT_EQ(str(e->content), "E");
    EXPECT_EQ(e->children, kid);
    EXPECT_EQ(str(kid->content), "inner");
}

TEST_F(Content, SetAndAddContentParseAndMerge) {
    // Content set this way is parsed, so &amp; is stored as a single ampersand.
    xmlNodeSetContent(root, S("a&amp;b"));
    EXPECT_EQ(take(xmlNodeGetContent(root)), "a&b");
    // Only the first 2 bytes, "cd", are added. The first and last child being equal shows they
    // were merged into the existing text node instead of forming a second one.
    xmlNodeAddContentLen(root, S("cdef"), 2);
    EXPECT_EQ(root->children, root->last);
    EXPECT_EQ(take(xmlNodeGetContent(root)), "a&bcd");
    xmlNode *t = root->children;
    EXPECT_EQ(xmlTextConcat(t, S("!"), 1), 0);
    // Only the call on the text node may append; on an element the function returns -1, so t ends
    // with one exclamation mark.
    EXPECT_EQ(xmlTextConcat(root, S("!"), 1), -1);
    EXPECT_EQ(str(t->content), "a&bcd!");
    xmlAttr *a = xmlSetProp(root, S("x"), S("<"));
    EXPECT_EQ(take(xmlNodeListGetString(doc, a->children, 0)), "&lt;");
    EXPECT_EQ(xmlIsBlankNode(t), 0);
    xmlNode *blank = xmlNewDocText(doc, S(" \t\r\n"));
    EXPECT_EQ(xmlIsBlankNode(blank), 1);
    // This node was never linked into the document, so TearDown would not release it.
    xmlFreeNode(blank);
}

TEST_F(Ns, SearchByPrefixAndHrefAcrossRedeclarations) {
    xmlNs *outer = xmlNewNs(root, S("urn:a"), S("p"));
    xmlNs *outerDefault = xmlNewNs(root, S("urn:d"), nullptr);
    xmlNode *mid = xmlNewChild(root, nullptr, S("m"), nullptr);
    xmlNs *inner = xmlNewNs(mid, S("urn:b"), S("p"));
    xmlNs *innerDefault = xmlNewNs(mid, S("urn:e"), nullptr);
    xmlNode *leaf = xmlNewChild(mid, nullptr, S("l"), nullptr);
    // The search climbs from the given node and stops at the nearest declaration of the prefix, so
    // mid's p hides root's p for leaf but not for root itself.
    EXPECT_EQ(xmlSearchNs(doc, leaf, S("p")), inner);
    EXPECT_EQ(xmlSearchNs(doc, root, S("p")), outer);
    EXPECT_EQ(xmlSearchNs(doc, leaf, nullptr), innerDefault);
    EXPECT_EQ(xmlSearchNsByHref(doc, leaf, S("urn:b")), inner);
    EXPECT_EQ(xmlSearchNsByHref(doc, leaf, S("urn:a")), nullptr);  // p redeclared between
    EXPECT_EQ(xmlSearchNsByHref(doc, root, S("urn:a")), outer);
    // Each prefix appears once, nearest declaration first, and a null ends the list. The array is
    // the caller's to free; the namespaces in it still belong to the elements.
    xmlNs **list = xmlGetNsList(doc, leaf);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], inner);
    EXPECT_EQ(list[1], innerDefault);
    EXPECT_EQ(list[2], nullptr);  // outer p and outer default are shadowed
    xmlFree(list);
    (void)outerDefault;
    // Nothing declares xml in this tree; the lookup returns a namespace kept on the document.
    xmlNs *x = xmlSearchNs(doc, leaf, S("xml"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(str(x->prefix), "xml");
    EXPECT_EQ(x, doc->xmlNamespace);
}

TEST(NsNoDoc, ImplicitXmlGoesOnTheElementOnce) {
    xmlNode *e = xmlNewNode(nullptr, S("e"));
    // Without a document to hold it, the implicit xml namespace is put on the element. The search
    // by URI must then find that same record, so next stays null.
    xmlNs *x = xmlSearchNs(nullptr, e, S("xml"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(e->nsDefs, x);
    EXPECT_EQ(xmlSearchNsByHref(nullptr, e, XML_XML_NAMESPACE), x);
    EXPECT_EQ(x->next, nullptr);
    xmlFreeNode(e);
}

TEST_F(Ns, XmlAttributesInheritAndBaseResolvesUpTheTree) {
    // The string is allocated because xmlFreeDoc will free the url field.
    doc->url = xmlStrdup(S("file:///d/doc.xml"));
    xmlNode *parent = xmlNewChild(root, nullptr, S("p"), nullptr);
    xmlNode *node = xmlNewChild(parent, nullptr, S("n"), nullptr);
    xmlNodeSetBase(parent, S("sub/"));
    xmlNodeSetBase(node, S("x.xml"));
    EXPECT_EQ(take(xmlNodeGetBase(doc, node)), "file:///d/sub/x.xml");
    EXPECT_EQ(take(xmlNodeGetBase(doc, root)), "file:///d/doc.xml");
    // An absolute base on parent makes the document's own URL irrelevant for everything below it.
    xmlNodeSetBase(parent, S("http://h/a/"));
    EXPECT_EQ(take(xmlNodeGetBase(doc, node)), "http://h/a/x.xml");

    xmlNodeSetLang(root, S("en"));
    EXPECT_EQ(take(xmlNodeGetLang(node)), "en");
    // -1 means neither the node nor an ancestor sets xml:space. Once both ancestors do, the nearer
    // one wins, so node reads parent's 0 and not root's 1.
    EXPECT_EQ(xmlNodeGetSpacePreserve(node), -1);
    xmlNodeSetSpacePreserve(root, 1);
    xmlNodeSetSpacePreserve(parent, 0);
    EXPECT_EQ(xmlNodeGetSpacePreserve(node), 0);
    EXPECT_EQ(xmlNodeGetSpacePreserve(root), 1);
}

TEST_F(Paths, NodePathsForEveryKind) {
    xmlNode *b1 = xmlNewChild(root, nullptr, S("b"), nullptr);
    xmlNode *b2 = xmlNewChild(root, nullptr, S("b"), nullptr);
    xmlNode *c = xmlNewChild(b2, nullptr, S("c"), nullptr);
    xmlNs *ns = xmlNewNs(root, S("urn:u"), S("p"));
    xmlNode *pe = xmlNewChild(root, ns, S("q"), nullptr);
    xmlNewNs(root, S("urn:d"), nullptr);
    // The namespace with prefix p was declared first, so next is the default one.
    xmlNode *star = xmlNewChild(root, root->nsDefs->next, S("s"), nullptr);
    xmlAttr *at = xmlNewNsProp(c, ns, S("at"), S("v"));
    xmlAttr *plain = xmlNewProp(c, S("plain"), S("v"));
    xmlNode *cm = xmlNewDocComment(doc, S("x"));
    xmlAddChild(c, cm);
    xmlNode *pi = xmlNewDocPI(doc, S("tgt"), nullptr);
    xmlAddChild(c, pi);
    EXPECT_EQ(take(xmlGetNodePath(reinterpret_cast<xmlNode *>(doc))), "/");
    EXPECT_EQ(take(xmlGetNodePath(root)), "/r");
    // A position is added only when siblings share the name: the two b elements get [1] and [2],
    // while the single c gets none.
    EXPECT_EQ(take(xmlGetNodePath(b1)), "/r/b[1]");
    EXPECT_EQ(take(xmlGetNodePath(b2)), "/r/b[2]");
    EXPECT_EQ(take(xmlGetNodePath(c)), "/r/b[2]/c");
    EXPECT_EQ(take(xmlGetNodePath(pe)), "/r/p:q");
    // An element in a default namespace has no prefix to write, so the step becomes * and counts
    // every element sibling: b, b, q, s makes it the fourth.
    EXPECT_EQ(take(xmlGetNodePath(star)), "/r/*[4]");
    EXPECT_EQ(take(xmlGetNodePath(reinterpret_cast<xmlNode *>(at))), "/r/b[2]/c/@p:at");
    EXPECT_EQ(take(xmlGetNodePath(reinterpret_cast<xmlNode *>(plain))), "/r/b[2]/c/@plain");
    EXPECT_EQ(take(xmlGetNodePath(cm)), "/r/b[2]/c/comment()");
    EXPECT_EQ(take(xmlGetNodePath(pi)), "/r/b[2]/c/processing-instruction('tgt')");

    xmlNode *r2 = xmlNewNode(nullptr, S("t"));
    for (int i = 0; i < 3; ++i) {
        xmlAddChild(r2, xmlNewText(S("x")));
        xmlAddChild(r2, xmlNewComment(S("sep")));  // keeps the texts apart
    }
    // The last child is a separator comment, so the node before it is the third text.
    EXPECT_EQ(take(xmlGetNodePath(r2->last->prev)), "/t/text()[3]");
    xmlFreeNode(r2);
}

TEST_F(Paths, LongNamesDoNotOverflowThePath) {
    std::string longName(3000, 'n');
    xmlNode *cur = root;
    for (int i = 0; i < 3; ++i) cur = xmlNewChild(cur, nullptr, S(longName.c_str()), nullptr);
    std::string expect = "/r";
    // Three names of 3000 characters with their slashes plus "/r" give 9005 characters, so the
    // path has to grow several times over a small starting buffer.
    for (int i = 0; i < 3; ++i) expect += "/" + longName;
    EXPECT_EQ(take(xmlGetNodePath(cur)), expect);
}

TEST_F(Paths, LineNumbersFallBackToNeighbours) {
    xmlNode *a = xmlNewChild(root, nullptr, S("a"), nullptr);
    a->line = 7;
    xmlAttr *at = xmlNewProp(a, S("x"), S("1"));
    EXPECT_EQ(xmlGetLineNo(a), 7);
    EXPECT_EQ(xmlGetLineNo(reinterpret_cast<xmlNode *>(at)), 7);  // from the owning element
    xmlNode *t = xmlNewDocText(doc, S("t"));
    xmlAddChild(a, t);
    // A line of 65535 sends the lookup elsewhere: for this text node the real number, 70000, is
    // carried in psvi as an integer cast to a pointer.
    t->line = 65535;
    t->psvi = reinterpret_cast<void *>(static_cast<intptr_t>(70000));
    EXPECT_EQ(xmlGetLineNo(t), 70000);
    a->line = 65535;
    // The element has no usable number of its own now, so the answer comes from its text child.
    EXPECT_EQ(xmlGetLineNo(a), 70000);
    EXPECT_EQ(xmlGetLineNo(nullptr), -1);
}

TEST(Names, QualifiedNamesAndProductions) {
    xmlChar *p = nullptr;
    // An empty prefix is not a split: the result is null and p keeps its null.
    EXPECT_EQ(xmlSplitQName2(S(":a"), &p), nullptr);
    EXPECT_EQ(p, nullptr);
    // The split is at the first colon, leaving "b:c" as the local part. Both halves are allocated
    // and freed by the caller.
    EXPECT_EQ(take(xmlSplitQName2(S("a:b:c"), &p)), "b:c");
    EXPECT_EQ(take(p), "a");
    int len = 0;
    // Here the result points into the input and len receives the prefix length, so nothing is
    // freed.
    EXPECT_EQ(str(xmlSplitQName3(S("pre:loc"), &len)), "loc");
    EXPECT_EQ(len, 3);
    xmlChar mem[8];
    // "a:b" and its terminator need 4 bytes and fit in mem. "aaaa:bbbb" needs 10, more than the 8
    // available, so that result is allocated and must be freed.
    EXPECT_EQ(xmlBuildQName(S("b"), S("a"), mem, 8), mem);
    EXPECT_EQ(str(mem), "a:b");
    EXPECT_EQ(take(xmlBuildQName(S("bbbb"), S("aaaa"), mem, 8)), "aaaa:bbbb");
    struct Case {
        int (*fn)(const xmlChar *, int);
        const char *v;
        // A non-zero space allows blanks around the name; want is 0 for an accepted name and 1 for
        // a rejected one.
        int space, want;
    } cases[] = {
        {xmlValidateNCName, "a:b", 0, 1},  {xmlValidateQName, "a:b", 0, 0},
        {xmlValidateQName, "a:", 0, 1},    {xmlValidateName, " a ", 1, 0},
        {xmlValidateName, " a ", 0, 1},    {xmlValidateNMToken, "-1", 0, 0},
        {xmlValidateName, "-1", 0, 1},     {xmlValidateName, "", 0, 1},
        {xmlValidateNCName, "\xC3\xA9t\xC3\xA9", 0, 0},
        {xmlValidateNCName, "\xFF", 0, 1},
    };
    for (const Case &c : cases) EXPECT_EQ(c.fn(S(c.v), c.space), c.want) << c.v;
    EXPECT_EQ(xmlValidateName(nullptr, 0), -1);
}

TEST_F(Content, NavigationAndRootReplacement) {
    xmlNode *a = xmlNewChild(root, nullptr, S("a"), nullptr);
    xmlAddChild(root, xmlNewDocText(doc, S("t")));
    xmlNode *b = xmlNewChild(root, nullptr, S("b"), nullptr);
    // The text node between a and b is skipped by the count and by the sibling steps.
    EXPECT_EQ(xmlChildElementCount(root), 2u);
    EXPECT_EQ(xmlFirstElementChild(root), a);
    EXPECT_EQ(xmlLastElementChild(root), b);
    EXPECT_EQ(xmlNextElementSibling(a), b);
    EXPECT_EQ(xmlPreviousElementSibling(b), a);
    xmlNode *fresh = xmlNewNode(nullptr, S("fresh"));
    // The old root comes back unlinked and is the caller's to free, while fresh takes on the
    // document and parent it lacked.
    EXPECT_EQ(xmlDocSetRootElement(doc, fresh), root);
    EXPECT_EQ(xmlDocGetRootElement(doc), fresh);
    EXPECT_EQ(fresh->doc, doc);
    EXPECT_EQ(fresh->parent, reinterpret_cast<xmlNode *>(doc));
    xmlFreeNode(root);
    // Keeps the fixture's pointer from dangling after the old root was freed.
    root = fresh;
}

TEST(ContentAlloc, GettersFailCleanly) {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlNode *r = xmlNewDocNode(doc, nullptr, S("r"), nullptr);
    xmlDocSetRootElement(doc, r);
    xmlNode *c = xmlNewChild(r, nullptr, S("c"), S("text"));
    xmlNewNs(r, S("urn:a"), S("a"));
    xmlSetProp(c, S("k"), S("v"));
    // The document is built before the sweep, so the failures hit the getters alone, and each run
    // sees the same tree.
    auto res = allocFailSweep([&](size_t) {
        xmlFree(xmlNodeGetContent(r));
        xmlFree(xmlGetNodePath(c));
        xmlFree(xmlGetNsList(doc, c));
        xmlFree(xmlGetProp(c, S("k")));
    });
    // Without a run that actually failed, the leak check below would pass without testing
    // anything.
    EXPECT_GT(res.runs, 0u);
    EXPECT_EQ(res.leakyRuns, 0u) << res.firstLeak;
    EXPECT_EQ(res.lastErrorCode, 2);
    xmlFreeDoc(doc);
}

}  // namespace
