// Every tree walk on a chain of elements a hundred thousand levels deep:
// copying, text content, node paths, namespace repair, the DOM wrappers and
// saving must all work without using the stack for depth.
#include <gtest/gtest.h>
#include <ostrel/dict.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <string>

#include "tree_support.hpp"

using namespace ostrel::test;

namespace {

constexpr int kDepth = 100000;

// root (declaring p) > p:deeper > p:deeper ... each level with a p:level
// attribute and one text node "t" before the next level.
struct Deep {
    xmlDoc *doc = nullptr;
    xmlNode *root = nullptr;
    xmlNode *leaf = nullptr;
    explicit Deep(bool dict = true) {
        doc = xmlNewDoc(nullptr);
        if (dict) doc->dict = xmlDictCreate();
        root = xmlNewDocNode(doc, nullptr, S("root"), nullptr);
        xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
        xmlNs *p = xmlNewNs(root, S("urn:p"), S("p"));
        xmlNode *cur = root;
        for (int i = 0; i < kDepth; ++i) {
            xmlNewNsProp(cur, p, S("level"), S("x"));
            xmlAddChild(cur, xmlNewDocText(doc, S("t")));
            cur = xmlNewChild(cur, p, S("deeper"), nullptr);
        }
        leaf = cur;
    }
    ~Deep() { xmlFreeDoc(doc); }
};

// The depth of n below its top element, counting elements only.
int depthOf(const xmlNode *n) {
    int d = 0;
    for (; n && n->parent && n->parent->type == XML_ELEMENT_NODE; n = n->parent) ++d;
    return d;
}

const xmlNode *deepestOf(const xmlNode *top) {
    const xmlNode *cur = top;
    while (cur->last && cur->last->type == XML_ELEMENT_NODE) cur = cur->last;
    return cur;
}

TEST(TreeDeepWalk, CopyingNodesAndDocuments) {
    Deep d;
    xmlNode *c = xmlCopyNode(d.root, 1);
    ASSERT_NE(c, nullptr);
    const xmlNode *leaf = deepestOf(c);
    EXPECT_EQ(depthOf(leaf), kDepth);
    ASSERT_NE(leaf->ns, nullptr);
    EXPECT_EQ(leaf->ns, c->nsDefs);
    EXPECT_EQ(checkTree(c), "");
    xmlFreeNode(c);

    xmlDoc *other = xmlNewDoc(nullptr);
    other->dict = xmlDictCreate();
    c = xmlDocCopyNode(d.root, other, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(xmlDictOwns(other->dict, deepestOf(c)->name), 1);
    xmlAddChild(reinterpret_cast<xmlNode *>(other), c);
    EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(other)), "");
    xmlFreeDoc(other);

    xmlDoc *dup = xmlCopyDoc(d.doc, 1);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(depthOf(deepestOf(xmlDocGetRootElement(dup))), kDepth);
    EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(dup)), "");
    xmlFreeDoc(dup);
}

TEST(TreeDeepWalk, ContentAndListStrings) {
    Deep d;
    xmlChar *s = xmlNodeGetContent(d.root);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s)), std::string(kDepth, 't'));
    xmlFree(s);
    // The root's children are one text and the deep element, which a
    // list string skips.
    s = xmlNodeListGetString(d.doc, d.root->children, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s)), "t");  // elements are skipped
    xmlFree(s);
}

TEST(TreeDeepWalk, PathOfTheDeepestNode) {
    Deep d;
    xmlChar *p = xmlGetNodePath(d.leaf);
    ASSERT_NE(p, nullptr);
    std::string want = "/root";
    for (int i = 0; i < kDepth; ++i) want += "/p:deeper";
    EXPECT_EQ(std::string(reinterpret_cast<char *>(p)), want);
    xmlFree(p);
}

TEST(TreeDeepWalk, ReconcilingNamespaces) {
    Deep d;
    // Move the chain under a fresh top without the declaration: every
    // reference must be redeclared once on the new top.
    xmlNode *first = d.root->last;
    xmlUnlinkNode(first);
    xmlNode *top = xmlNewDocNode(d.doc, nullptr, S("top"), nullptr);
    xmlAddChild(top, first);
    xmlAddChild(d.root, top);
    xmlNs *old = d.root->nsDefs;
    d.root->nsDefs = nullptr;  // the references now dangle from top's view
    EXPECT_EQ(xmlReconciliateNs(d.doc, top), 0);
    ASSERT_NE(top->nsDefs, nullptr);
    EXPECT_EQ(top->nsDefs->next, nullptr);
    EXPECT_EQ(d.leaf->ns, top->nsDefs);
    d.root->nsDefs = old;
}

TEST(TreeDeepWalk, DomWrappers) {
    Deep d;
    xmlDoc *dst = xmlNewDoc(nullptr);
    dst->dict = xmlDictCreate();
    xmlNode *host = xmlNewDocNode(dst, nullptr, S("host"), nullptr);
    xmlAddChild(reinterpret_cast<xmlNode *>(dst), host);

    xmlNode *clone = nullptr;
    EXPECT_EQ(xmlDOMWrapCloneNode(nullptr, d.doc, d.root->last, &clone, dst, host, 1, 0), 0);
    ASSERT_NE(clone, nullptr);
    xmlAddChild(host, clone);
    EXPECT_EQ(deepestOf(clone)->ns, clone->nsDefs);
    EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(dst)), "");

    EXPECT_EQ(xmlDOMWrapReconcileNamespaces(nullptr, d.root, 1), 0);

    xmlNode *moved = d.root->last;
    EXPECT_EQ(xmlDOMWrapAdoptNode(nullptr, d.doc, moved, dst, host, 0), 0);
    xmlAddChild(host, moved);
    EXPECT_EQ(d.leaf->doc, dst);
    ASSERT_NE(d.leaf->ns, nullptr);
    EXPECT_EQ(d.leaf->ns, moved->nsDefs);
    EXPECT_EQ(xmlDOMWrapRemoveNode(nullptr, dst, moved, 0), 0);
    EXPECT_EQ(d.leaf->ns, moved->nsDefs);  // declared inside: kept as is
    xmlFreeNode(moved);
    xmlFreeDoc(dst);
}

TEST(TreeDeepWalk, Saving) {
    Deep d;
    for (int format : {0, 1}) {
        xmlChar *mem = nullptr;
        int size = 0;
        xmlDocDumpFormatMemory(d.doc, &mem, &size, format);
        ASSERT_NE(mem, nullptr);
        std::string out(reinterpret_cast<char *>(mem), size);
        xmlFree(mem);
        EXPECT_NE(out.find("<root xmlns:p=\"urn:p\" p:level=\"x\">t<p:deeper p:level=\"x\">"),
                  std::string::npos);
        size_t closes = 0;
        for (size_t at = out.find("</p:deeper>"); at != std::string::npos;
             at = out.find("</p:deeper>", at + 1))
            ++closes;
        EXPECT_EQ(closes, static_cast<size_t>(kDepth - 1));  // the leaf is empty
    }
    xmlBuffer *buf = xmlBufferCreate();
    EXPECT_GT(xmlNodeDump(buf, d.doc, d.root, 0, 0), 0);
    xmlBufferFree(buf);
}

}  // namespace
