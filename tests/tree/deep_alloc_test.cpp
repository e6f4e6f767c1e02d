// Very deep trees, and allocation failure in every constructor.
#include <gtest/gtest.h>
#include <ostrel/dict.h>
#include <ostrel/tree.h>

#include <functional>

#include "alloc_fail.hpp"
#include "tree_support.hpp"

using namespace ostrel::test;
namespace seam = ostrel::seam;

namespace {

// A chain of elements `depth` levels deep under a new document with a
// dictionary, each level with an attribute and a text node.
xmlDoc *deepDocument(int depth, xmlNode **leaf) {
    xmlDoc *doc = xmlNewDoc(nullptr);
    // Set before the first element so that the names, repeated at each level, are interned and the
    // moving test has dictionary strings to carry over.
    doc->dict = xmlDictCreate();
    xmlNode *cur = xmlNewDocNode(doc, nullptr, S("root"), nullptr);
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), cur);
    for (int i = 0; i < depth; ++i) {
        xmlNewProp(cur, S("level"), S("x"));
        xmlAddChild(cur, xmlNewDocText(doc, S("t")));
        // The text is linked before the next element, so each level above the leaf has two
        // children. The leaf itself gets neither attribute nor text, so tests look at its parent
        // for those.
        cur = xmlNewChild(cur, nullptr, S("deeper"), nullptr);
    }
    if (leaf) *leaf = cur;
    return doc;
}

// At this depth a walk that calls itself once per level would be likely to overflow a usual stack,
// so the tests fail by crashing if recursion comes back.
constexpr int kDepth = 100000;

TEST(TreeDeep, FreeingAHundredThousandLevelsNeedsNoStack) {
    xmlFreeDoc(deepDocument(kDepth, nullptr));
    xmlDoc *doc = deepDocument(kDepth, nullptr);
    xmlNode *root = doc->children;
    // Unlinking first keeps the document from pointing at freed nodes. The root goes before the
    // document because its names live in the document's dictionary.
    xmlUnlinkNode(root);
    xmlFreeNode(root);
    xmlFreeDoc(doc);
    doc = deepDocument(kDepth, nullptr);
    xmlFreeNodeList(doc->children);
    // xmlFreeNodeList does not know who held the list. Without clearing both ends, xmlFreeDoc
    // would free the same nodes again.
    doc->children = doc->last = nullptr;
    xmlFreeDoc(doc);
}

TEST(TreeDeep, MovingAHundredThousandLevelsToAnotherDocumentNeedsNoStack) {
    xmlNode *leaf;
    xmlDoc *src = deepDocument(kDepth, &leaf);
    xmlDoc *dst = xmlNewDoc(nullptr);
    // With a dictionary on each side, the move cannot keep the old name pointers; they have to be
    // interned anew in this one.
    dst->dict = xmlDictCreate();
    xmlNode *root = src->children;
    xmlUnlinkNode(root);
    xmlAddChild(reinterpret_cast<xmlNode *>(dst), root);
    // The far end of the chain is checked, because a walk that stops early would still have
    // updated the root. The parent's attribute shows that attributes are visited as well.
    EXPECT_EQ(leaf->doc, dst);
    EXPECT_EQ(leaf->parent->properties->doc, dst);
    EXPECT_EQ(xmlDictOwns(dst->dict, leaf->name), 1);
    xmlFreeDoc(src);  // the old dictionary goes; nothing in dst may point into it
    // Without a document there is no dictionary to rely on, so names become copies owned by the
    // nodes, as the ownership check below shows. The chain stays linked under dst throughout.
    xmlSetListDoc(root, nullptr);
    EXPECT_EQ(leaf->doc, nullptr);
    EXPECT_EQ(xmlDictOwns(dst->dict, leaf->name), 0);
    // Puts the document pointers and interned names back, so the tree agrees with the document it
    // hangs in before it is checked and freed.
    xmlSetTreeDoc(root, dst);
    EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(dst)), "");
    xmlFreeDoc(dst);
}

// Runs body over every allocation failure point; each failing run must
// raise code 2 and leave nothing allocated.
void sweep(const char *what, const std::function<void()> &body) {
    SCOPED_TRACE(what);
    auto r = allocFailSweep([&](size_t) {
        // A fresh capture for each run takes up the error reports that the injected failures
        // cause.
        ErrorCapture quiet;
        body();
    });
    // Without this, a sweep that injected no failure at all would pass as free of leaks.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at allocation " << r.firstLeak;
    EXPECT_EQ(r.lastErrorCode, 2);
}

// A document with a dictionary and a root element, or NULL when the
// set-up itself ran out of memory.
xmlDoc *fixture(bool dict) {
    xmlDoc *doc = xmlNewDoc(nullptr);
    if (!doc) return nullptr;
    // The assignment inside the condition is meant: it stores the dictionary and tests for failure
    // in one step. Each early exit frees what was built so far, since a leak here would be blamed
    // on the constructor under test.
    if (dict && !(doc->dict = xmlDictCreate())) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlNode *root = xmlNewDocNode(doc, nullptr, S("root"), nullptr);
    if (!root) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
    return doc;
}

TEST(TreeAllocFail, EveryConstructorFailsCleanly) {
    using Make = std::function<void *(xmlDoc *, xmlNode *)>;
    struct Ctor {
        const char *name;
        Make make;
    };
    // Gives the lambdas one common return type, void *, so node constructors fit the same table as
    // those returning other records.
    auto N = [](xmlNode *n) -> void * { return n; };
    const Ctor ctors[] = {
        {"xmlNewDoc", [](xmlDoc *, xmlNode *) -> void * { return xmlNewDoc(S("1.0")); }},
        {"xmlNewDtd",
         [](xmlDoc *, xmlNode *) -> void * { return xmlNewDtd(nullptr, S("n"), S("p"), S("s")); }},
        {"xmlCreateIntSubset",
         [](xmlDoc *, xmlNode *) -> void * {
             // Uses a document of its own because the fixture normally has an internal subset by
             // now, and a second one would be refused without trying to allocate. Returning NULL
             // tells the caller that nothing is left to free.
             xmlDoc *d = xmlNewDoc(nullptr);
             if (!d) return nullptr;
             if (xmlDtd *dtd = xmlCreateIntSubset(d, S("n"), S("p"), S("s")))
                 EXPECT_EQ(d->children, reinterpret_cast<xmlNode *>(dtd));
             else
                 EXPECT_EQ(d->children, nullptr);
             xmlFreeDoc(d);
             return nullptr;
         }},
        {"xmlNewNs", [](xmlDoc *, xmlNode *r) -> void * { return xmlNewNs(r, S("urn:x"), S("x")); }},
        {"xmlNewNode", [N](xmlDoc *, xmlNode *) { return N(xmlNewNode(nullptr, S("n"))); }},
        {"xmlNewNodeEatName",
         [N](xmlDoc *, xmlNode *) {
             // The name is consumed by the call even when it fails, so nothing frees it here. A
             // constructor that forgot it on an error path would show up as a leak.
             xmlChar *name = xmlStrdup(S("n"));
             return name ? N(xmlNewNodeEatName(nullptr, name)) : nullptr;
         }},
        {"xmlNewDocNode",
         [N](xmlDoc *d, xmlNode *) { return N(xmlNewDocNode(d, nullptr, S("n"), S("a&e;b&#65;&amp;"))); }},
        {"xmlNewDocNodeEatName",
         [N](xmlDoc *d, xmlNode *) {
             xmlChar *name = xmlStrdup(S("n"));
             return name ? N(xmlNewDocNodeEatName(d, nullptr, name, S("x&y;"))) : nullptr;
         }},
        {"xmlNewDocRawNode",
         [N](xmlDoc *d, xmlNode *) { return N(xmlNewDocRawNode(d, nullptr, S("n"), S("raw"))); }},
        {"xmlNewChild",
         [N](xmlDoc *, xmlNode *r) {
             // "v&e;" needs a text node and a reference besides the element, so there are several
             // places to fail. A half-built child must not stay linked under the root.
             xmlNode *c = xmlNewChild(r, nullptr, S("c"), S("v&e;"));
             if (!c) {
                 EXPECT_EQ(r->children, nullptr);
             }
             return N(c);
         }},
        {"xmlNewTextChild",
         [N](xmlDoc *, xmlNode *r) {
             xmlNode *c = xmlNewTextChild(r, nullptr, S("c"), S("v"));
             if (!c) {
                 EXPECT_EQ(r->children, nullptr);
             }
             return N(c);
         }},
        {"xmlNewDocFragment", [N](xmlDoc *d, xmlNode *) { return N(xmlNewDocFragment(d)); }},
        {"xmlNewDocText", [N](xmlDoc *d, xmlNode *) { return N(xmlNewDocText(d, S("t"))); }},
        {"xmlNewTextLen", [N](xmlDoc *, xmlNode *) { return N(xmlNewTextLen(S("text"), 2)); }},
        {"xmlNewDocComment", [N](xmlDoc *d, xmlNode *) { return N(xmlNewDocComment(d, S("c"))); }},
        {"xmlNewCDataBlock", [N](xmlDoc *d, xmlNode *) { return N(xmlNewCDataBlock(d, S("cd"), 2)); }},
        {"xmlNewDocPI", [N](xmlDoc *d, xmlNode *) { return N(xmlNewDocPI(d, S("pi"), S("c"))); }},
        {"xmlNewReference", [N](xmlDoc *d, xmlNode *) { return N(xmlNewReference(d, S("&e;"))); }},
        {"xmlNewCharRef", [N](xmlDoc *d, xmlNode *) { return N(xmlNewCharRef(d, S("#65"))); }},
        {"xmlNewProp",
         [](xmlDoc *, xmlNode *r) -> void * {
             // The same rule for attributes: a failure while storing the value must not leave the
             // name hanging on the element.
             xmlAttr *a = xmlNewProp(r, S("a"), S("v"));
             if (!a) {
                 EXPECT_EQ(r->properties, nullptr);
             }
             return a;
         }},
        {"xmlNewNsPropEatName",
         [](xmlDoc *, xmlNode *r) -> void * {
             xmlChar *name = xmlStrdup(S("a"));
             return name ? xmlNewNsPropEatName(r, nullptr, name, S("v")) : nullptr;
         }},
        {"xmlNewDocProp",
         [](xmlDoc *d, xmlNode *) -> void * { return xmlNewDocProp(d, S("a"), S("x&e;y&#66;")); }},
        {"xmlStringGetNodeList",
         [N](xmlDoc *d, xmlNode *) { return N(xmlStringGetNodeList(d, S("a&e;b&amp;c&f;&#67;"))); }},
        {"xmlStringLenGetNodeList",
         [N](xmlDoc *d, xmlNode *) { return N(xmlStringLenGetNodeList(d, S("a&e;b"), 5)); }},
    };
    // Both settings are needed because interned names and privately copied ones are allocated and
    // released in different ways.
    for (bool dict : {false, true}) {
        for (const Ctor &c : ctors) {
            sweep(c.name, [&] {
                // Built inside the body, so its own allocations are failed as well; those runs end
                // here with nothing to test.
                xmlDoc *doc = fixture(dict);
                if (!doc) return;
                // A declared entity, so reference parsing walks its content.
                xmlEntity *e = nullptr;
                if (xmlCreateIntSubset(doc, S("root"), nullptr, nullptr) &&
                    (doc->intSubset->entities = xmlHashCreate(0))) {
                    e = static_cast<xmlEntity *>(xmlMalloc(sizeof(xmlEntity)));
                    if (e) {
                        // xmlMalloc leaves the memory unset, and the fields not filled in below
                        // must read as NULL or zero.
                        std::memset(e, 0, sizeof(*e));
                        e->type = XML_ENTITY_DECL;
                        e->entityType = XML_ENT_INTERNAL_GENERAL;
                        e->doc = doc;
                        e->name = xmlStrdup(S("e"));
                        // The content names an undeclared entity and then itself. Parsing has to
                        // cope with the first and must not follow the second round in circles.
                        e->content = xmlStrdup(S("E&f;&e;"));
                        // Until the table accepts the entry, the entity is the test's own and is
                        // freed piece by piece. Once added, it goes with the document's subset.
                        if (xmlHashAddEntry(static_cast<xmlHashTable *>(doc->intSubset->entities),
                                            S("e"), e) < 0) {
                            xmlFree(const_cast<xmlChar *>(e->name));
                            xmlFree(e->content);
                            xmlFree(e);
                            e = nullptr;
                        }
                    }
                }
                // The subset is placed before the root. The root is therefore the second child
                // when the subset was made, and the first when that allocation failed.
                void *made = c.make(doc, doc->children->type == XML_ELEMENT_NODE
                                             ? doc->children
                                             : doc->children->next);
                if (made) {
                    auto *n = static_cast<xmlNode *>(made);
                    // The order of this test matters: a namespace record has no parent field, so
                    // its type must be ruled out before n->parent is read.
                    if (n->type == XML_NAMESPACE_DECL || n->parent) {
                        // Linked into the fixture: freed with it.
                    } else if (n->type == XML_DTD_NODE && n->doc) {
                        // A subset of the fixture.
                    } else {
                        // The list form is used because the string parsers return several
                        // siblings: "a&e;b" yields a text, a reference and a text. A single node
                        // is simply a list of one. It runs before the document goes, since names
                        // may lie in its dictionary.
                        xmlFreeNodeList(n);
                    }
                }
                xmlFreeDoc(doc);
            });
        }
    }
}

TEST(TreeAllocFail, MergingAndMovingFailWithoutLosingNodes) {
    sweep("merge and move", [] {
        // One document has a dictionary and the other has none, so moving a node from a to b
        // forces its interned strings to be copied, and each copy can fail.
        xmlDoc *a = fixture(true);
        if (!a) return;
        xmlDoc *b = fixture(false);
        if (!b) {
            xmlFreeDoc(a);
            return;
        }
        xmlNode *ra = a->children;
        xmlNode *rb = b->children;
        if (xmlNode *t = xmlNewDocText(a, S("left"))) xmlAddChild(ra, t);
        if (xmlNode *t = xmlNewDocText(a, S(" right"))) {
            // Merging may fail: the text then stays the caller's.
            if (!xmlAddChild(ra, t)) xmlFreeNode(t);
        }
        if (xmlNode *t = xmlNewDocText(a, S("before "))) {
            // The root is still empty if both earlier texts failed, and then there is no sibling
            // to insert before. In that case, as when the insertion fails, the text is still the
            // caller's to free.
            if (!ra->children || !xmlAddPrevSibling(ra->children, t)) xmlFreeNode(t);
        }
        xmlNode *sub = xmlNewDocNode(a, nullptr, S("sub"), S("x"));
        if (sub) {
            // The result is ignored on purpose: without the attribute the move just has fewer
            // strings to carry.
            xmlNewProp(sub, S("attr"), S("v"));
            // Moves strings out of a's dictionary; a failed move leaves
            // sub unlinked, in a, and the caller's.
            if (!xmlAddChild(rb, sub)) {
                EXPECT_EQ(sub->doc, a);
                xmlFreeNode(sub);
            }
        }
        // Freeing a first takes its dictionary away, so the check and the release of b would run
        // into any string of sub still pointing there.
        xmlFreeDoc(a);
        EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(b)), "");
        xmlFreeDoc(b);
    });
}

}  // namespace
