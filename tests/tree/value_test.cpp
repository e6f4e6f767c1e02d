// Node lists from attribute-value text: character references, entity
// references, errors and entity chains.
#include <gtest/gtest.h>
#include <ostrel/tree.h>

#include <string>

#include "tree_support.hpp"

using namespace ostrel::test;
using V = std::vector<std::string>;

namespace {

// One row of the scan table. An empty `out` stands for a null list, because shape() gives one
// entry per node and so returns an empty vector only when there are no nodes.
struct ValueCase {
    const char *in;
    V out;
    int error;  // expected tree error code, 0 for none
};

// Gives each test a fresh, empty document. Entities made with declareEntity() hang off its
// internal subset and go with it in TearDown, while node lists are never linked into it, so each
// test frees its own.
class TreeValue : public ::testing::Test {
protected:
    void SetUp() override { doc = xmlNewDoc(nullptr); }
    void TearDown() override { xmlFreeDoc(doc); }
    xmlDoc *doc;
};

TEST_F(TreeValue, ScansCharacterAndEntityReferences) {
    // On an unterminated reference the text gathered since the last node is dropped:
    // `x&e;y&unterminated` yields `x` and the reference, but no `y`. A bad digit loses only what
    // was read of the reference, so `&#1a;` reports 1301 and goes on with `a;` as plain text.
    const ValueCase cases[] = {
        {"plain", {"t:plain"}, 0},
        {"a&#65;b", {"t:aAb"}, 0},
        {"&#x41;&#x3b1;&#x1F600;", {"t:A\xCE\xB1\xF0\x9F\x98\x80"}, 0},
        {"x&e;y", {"t:x", "r:e", "t:y"}, 0},
        {"&e;&f;", {"r:e", "r:f"}, 0},
        {"a&amp;b&lt;&#0;c", {"t:a&b<c"}, 0},  // predefined entities are text; #0 adds nothing
        {"a&;b", {"t:ab"}, 0},
        {"&#xZ1;", {"t:Z1;"}, 1300},  // resumes at the offending byte
        {"&#1a;", {"t:a;"}, 1301},
        {"a&b", {}, 1302},
        {"x&e;y&unterminated", {"t:x", "r:e"}, 1302},
        {"&#x", {}, 1300},
        // Digits saturate instead of overflowing; the value is no character.
        {"<&#99999999999999999999;>", {"t:<>"}, 1301},
        {"<&#xFFFFFFFFFFFFFFFFFFFF;>", {"t:<>"}, 1300},
        {"&#x110000;", {}, 1300},
        {"&#x10FFFF;", {"t:\xF4\x8F\xBF\xBF"}, 0},
    };
    for (const ValueCase &c : cases) {
        ErrorCapture errors;
        xmlNode *list = xmlStringGetNodeList(doc, S(c.in));
        EXPECT_EQ(shape(list), c.out) << c.in;
        // An error row must report exactly once; a second report for the same input would fail
        // here.
        if (c.error) {
            ASSERT_EQ(errors.items.size(), 1u) << c.in;
            EXPECT_EQ(errors.items[0].code, c.error) << c.in;
            EXPECT_EQ(errors.items[0].domain, XML_DOMAIN_TREE) << c.in;
        } else {
            EXPECT_TRUE(errors.items.empty()) << c.in;
        }
        // The nodes come back tied to the document but to no parent; the caller has to link or
        // free them.
        for (xmlNode *n = list; n; n = n->next) {
            EXPECT_EQ(n->doc, doc);
            EXPECT_EQ(n->parent, nullptr);
        }
        // Rows with an empty `out` pass null here.
        xmlFreeNodeList(list);
    }
}

TEST_F(TreeValue, ErrorMessagesCarryTheSpecText) {
    ErrorCapture errors;
    // Three errors from one scan: the first two references each stop at their `g` and scanning
    // resumes there, so the unterminated `&bc` is still reached.
    xmlFreeNodeList(xmlStringGetNodeList(doc, S("&#xg;&#g;a&bc")));
    ASSERT_EQ(errors.items.size(), 3u);
    EXPECT_EQ(errors.items[0].message, "invalid hexadecimal character value\n");
    EXPECT_EQ(errors.items[1].message, "invalid decimal character value\n");
    // %15s pads the rest of the text to fifteen columns.
    EXPECT_EQ(errors.items[2].message,
              "unterminated entity reference " + std::string(13, ' ') + "bc\n");
}

TEST_F(TreeValue, LengthFormStopsAtTheLengthAndAtZero) {
    ErrorCapture errors;
    xmlNode *l = xmlStringLenGetNodeList(doc, S("ab&e;cd"), 2);
    EXPECT_EQ(shape(l), (V{"t:ab"}));
    xmlFreeNodeList(l);
    // Five bytes end exactly after the semicolon of `&e;`, so the reference is complete and `cd`
    // is left out.
    l = xmlStringLenGetNodeList(doc, S("ab&e;cd"), 5);
    EXPECT_EQ(shape(l), (V{"t:ab", "r:e"}));
    xmlFreeNodeList(l);
    // Reads nothing past len, even where the text goes on.
    l = xmlStringLenGetNodeList(doc, S("&#x41;"), 4);
    // The four bytes are `&#x4`, with no semicolon in range. The result is one empty text node,
    // not null.
    EXPECT_EQ(shape(l), (V{"t:"}));
    xmlFreeNodeList(l);
    const xmlChar withZero[] = {'a', 0, 'b'};
    l = xmlStringLenGetNodeList(doc, withZero, 3);
    EXPECT_EQ(shape(l), (V{"t:a"}));
    xmlFreeNodeList(l);
}

TEST_F(TreeValue, EmptyResultsDifferBetweenTheTwoForms) {
    EXPECT_EQ(xmlStringGetNodeList(doc, S("")), nullptr);
    EXPECT_EQ(xmlStringGetNodeList(doc, nullptr), nullptr);
    // A zero or negative length gives a single empty text node, whereas the string form above
    // gives null for empty input.
    for (int len : {0, -3}) {
        xmlNode *l = xmlStringLenGetNodeList(doc, S(""), len);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->type, XML_TEXT_NODE);
        EXPECT_EQ(str(l->content), "");
        EXPECT_EQ(l->next, nullptr);
        xmlFreeNode(l);
    }
}

TEST_F(TreeValue, DeclaredEntityContentBecomesTheEntitysChildren) {
    // The content refers to `f` before `f` is declared. That works because declareEntity() only
    // stores the string; it is parsed when a reference to `e` is first built.
    xmlEntity *e = declareEntity(doc, "e", "in &f; and &e; again");
    xmlEntity *f = declareEntity(doc, "f", "F&#33;");
    xmlNode *list = xmlStringGetNodeList(doc, S("<&e;>"));
    EXPECT_EQ(shape(list), (V{"t:<", "r:e", "t:>"}));
    // The reference node points at the declaration itself, not at a copy, so a walk that descends
    // through references would leave the list.
    EXPECT_EQ(list->next->children, reinterpret_cast<xmlNode *>(e));
    // The self-reference is kept as a reference, not expanded again.
    EXPECT_EQ(shape(e->children), (V{"t:in ", "r:f", "t: and ", "r:e", "t: again"}));
    EXPECT_EQ(e->owner, 1);
    for (xmlNode *c = e->children; c; c = c->next) EXPECT_EQ(c->parent, reinterpret_cast<xmlNode *>(e));
    EXPECT_EQ(e->last->next, nullptr);
    // `f` is named only inside the content of `e`, so its children show that expansion follows
    // nested references too.
    EXPECT_EQ(shape(f->children), (V{"t:F!"}));
    // Parsed once: a second use reuses the children.
    xmlNode *first = e->children;
    xmlFreeNodeList(list);
    list = xmlStringGetNodeList(doc, S("&e;"));
    // Comparing pointers also shows that freeing the first list left the entity's children alone.
    EXPECT_EQ(e->children, first);
    xmlFreeNodeList(list);
}

// A chain of entities, each referring to the next, is expanded without
// recursion however long it is.
TEST_F(TreeValue, LongEntityChainNeedsNoStack) {
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        std::string content = "v" + std::to_string(i);
        // Each content is like `v0&e1;`, and only the last, `v99999`, has no reference, which ends
        // the chain.
        if (i + 1 < n) content += "&e" + std::to_string(i + 1) + ";";
        declareEntity(doc, ("e" + std::to_string(i)).c_str(), content.c_str());
    }
    xmlNode *list = xmlStringGetNodeList(doc, S("&e0;"));
    ASSERT_NE(list, nullptr);
    auto *last = (reinterpret_cast<xmlEntity *>(xmlHashLookup(static_cast<xmlHashTable *>(doc->intSubset->entities),
                                                    S("e99999"))));
    // The last entity has children only if the expansion went through every link from `e0`.
    EXPECT_EQ(shape(last->children), (V{"t:v99999"}));
    xmlFreeNodeList(list);
}

TEST_F(TreeValue, NewDocNodeAndDocPropParseTheirValue) {
    declareEntity(doc, "e", "E");
    xmlNode *n = xmlNewDocNode(doc, nullptr, S("n"), S("a&e;&#x42;"));
    EXPECT_EQ(shape(n->children), (V{"t:a", "r:e", "t:B"}));
    EXPECT_EQ(checkTree(n), "");
    xmlAttr *a = xmlNewDocProp(doc, S("p"), S("&e;"));
    EXPECT_EQ(shape(a->children), (V{"r:e"}));
    // Unlike the bare lists above, value nodes built for an attribute have it as their parent.
    EXPECT_EQ(a->children->parent, reinterpret_cast<xmlNode *>(a));
    // The attribute was created without an element, so freeing `n` would not release it.
    xmlFreeProp(a);
    xmlFreeNode(n);
}

}  // namespace
