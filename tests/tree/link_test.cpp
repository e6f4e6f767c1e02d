// Linking, text merging, unlinking, replacing and moving between
// documents.
#include <gtest/gtest.h>
#include <ostrel/dict.h>
#include <ostrel/tree.h>

#include "alloc_fail.hpp"
#include "tree_support.hpp"

using namespace ostrel::test;

namespace {

// Checks how the linking functions change parent, sibling, child and attribute links, when text is
// merged instead of linked, and what a move between documents does to strings held in a
// dictionary. The TreeLink tests work on a root without a document, which the fixture checks for
// consistency and frees after each test; nodes left outside that tree are freed by the test
// itself. Return values matter, because a merged text node is used up and the surviving node is
// the one returned. The TreeMove tests build their own documents and free the source early, so
// that a moved node must do without it.
xmlNode *textNoenc(const char *s) {
    xmlNode *t = xmlNewText(S(s));
    t->name = xmlStringTextNoenc;
    return t;
}

class TreeLink : public ::testing::Test {
protected:
    void SetUp() override { root = xmlNewNode(nullptr, S("root")); }
    // Frees everything still under root, so a test must not free such nodes itself and must leave
    // the links consistent, even after calls that were refused.
    void TearDown() override {
        EXPECT_EQ(checkTree(root), "");
        xmlFreeNode(root);
    }
    // Returns what xmlAddChild returns, which after a text merge is the older node and not n.
    // Callers must go on with the result.
    xmlNode *add(xmlNode *n) { return xmlAddChild(root, n); }
    xmlNode *root;
};

TEST_F(TreeLink, AddChildMergesTextOfTheSameKindOnly) {
    xmlNode *a = add(xmlNewText(S("a")));
    EXPECT_EQ(add(xmlNewText(S("b"))), a);  // merged: the old last child comes back
    EXPECT_EQ(str(a->content), "ab");
    xmlNode *raw = add(textNoenc("<raw>"));
    EXPECT_NE(raw, a);  // "textnoenc" never merges with "text"
    EXPECT_EQ(add(textNoenc("!")), raw);
    EXPECT_EQ(str(raw->content), "<raw>!");
    // The element ends the run of text: the last child is now e, so "c" has nothing to merge with
    // and becomes a node of its own.
    xmlNode *e = add(xmlNewNode(nullptr, S("e")));
    EXPECT_NE(add(xmlNewText(S("c"))), nullptr);
    EXPECT_EQ(shape(root->children), (std::vector<std::string>{"t:ab", "t:<raw>!", "e:e", "t:c"}));
    EXPECT_EQ(e->next, root->last);
}

TEST_F(TreeLink, AddChildIntoATextNodeAppendsToIt) {
    xmlNode *t = add(xmlNewText(S("x")));
    // With a text node as the parent, the content is appended, "x" and "y" giving "xy". The added
    // node is used up and the parent is returned.
    EXPECT_EQ(xmlAddChild(t, xmlNewText(S("y"))), t);
    EXPECT_EQ(str(t->content), "xy");
    EXPECT_EQ(t->children, nullptr);
}

TEST_F(TreeLink, AddChildRefusesBadPairsWithoutChangingAnything) {
    xmlNode *t = add(xmlNewText(S("x")));
    xmlNs *ns = xmlNewNs(root, S("urn:a"), S("a"));
    EXPECT_EQ(xmlAddChild(root, root), nullptr);
    // A namespace record is not a node and must stay in root's declarations, where it is freed
    // with root.
    EXPECT_EQ(xmlAddChild(root, reinterpret_cast<xmlNode *>(ns)), nullptr);
    EXPECT_EQ(xmlAddChild(nullptr, t), nullptr);
    EXPECT_EQ(xmlAddChild(root, nullptr), nullptr);
    xmlAttr *attr = xmlNewDocProp(nullptr, S("a"), S("v"));
    EXPECT_EQ(xmlAddChild(t, reinterpret_cast<xmlNode *>(attr)), nullptr);  // not an element
    EXPECT_EQ(attr->parent, nullptr);
    // A refused node still belongs to the caller, so it is freed here, as loose is below.
    xmlFreeProp(attr);
    xmlNode *ref = add(xmlNewReference(nullptr, S("r")));
    xmlNode *loose = xmlNewNode(nullptr, S("l"));
    EXPECT_EQ(xmlAddChild(ref, loose), nullptr);  // a reference's children are the entity's
    xmlFreeNode(loose);
    EXPECT_EQ(add(t), t);  // already there: returned as is
    // t is the first child and ref the last, so this shows that adding t again did not move it to
    // the end.
    EXPECT_EQ(root->children, t);
}

TEST_F(TreeLink, AttributeAddedAsChildReplacesTheOneOfSameNameAndNamespace) {
    xmlNs *ns = xmlNewNs(root, S("urn:a"), S("a"));
    xmlNewProp(root, S("k"), S("old"));
    xmlAttr *nsk = xmlNewNsProp(root, ns, S("k"), S("ns"));
    xmlAttr *fresh = xmlNewDocProp(nullptr, S("k"), S("new"));
    // Name and namespace must both match: fresh has no namespace, so it replaces the plain k and
    // leaves a:k alone. It is appended and does not take the old place, so the order becomes a:k,
    // k.
    EXPECT_EQ(add(reinterpret_cast<xmlNode *>(fresh)), reinterpret_cast<xmlNode *>(fresh));
    EXPECT_EQ(root->properties, nsk);  // the old "k" is gone, the namespaced one stays
    EXPECT_EQ(nsk->next, fresh);
    EXPECT_EQ(fresh->parent, root);
    EXPECT_EQ(root->children, nullptr);
}

TEST_F(TreeLink, NextSiblingTextJoinsTheFollowingText) {
    xmlNode *e = add(xmlNewNode(nullptr, S("e")));
    xmlNode *t = add(xmlNewText(S("old")));
    // The new text would stand between e and t, so it goes in front of t's content: "new " and
    // "old" give "new old".
    EXPECT_EQ(xmlAddNextSibling(e, xmlNewText(S("new "))), t);
    EXPECT_EQ(str(t->content), "new old");
    // After a text node, any text is appended (no kind check).
    EXPECT_EQ(xmlAddNextSibling(t, textNoenc("!")), t);
    EXPECT_EQ(str(t->content), "new old!");
    xmlNode *f = xmlAddNextSibling(t, xmlNewNode(nullptr, S("f")));
    EXPECT_EQ(root->last, f);
    EXPECT_EQ(shape(root->children), (std::vector<std::string>{"e:e", "t:new old!", "e:f"}));
}

TEST_F(TreeLink, PrevSiblingTextJoinsThePrecedingText) {
    xmlNode *t = add(xmlNewText(S("old")));
    xmlNode *e = add(xmlNewNode(nullptr, S("e")));
    // The node before e is the text t, so the new text is appended to it. Adding text before t
    // itself, as below, puts it in front instead.
    EXPECT_EQ(xmlAddPrevSibling(e, xmlNewText(S(" new"))), t);
    EXPECT_EQ(str(t->content), "old new");
    EXPECT_EQ(xmlAddPrevSibling(t, xmlNewText(S(">"))), t);
    EXPECT_EQ(str(t->content), ">old new");
    // An element cannot merge, so it becomes a real first child and the parent's children pointer
    // has to move to it.
    xmlNode *first = xmlAddPrevSibling(t, xmlNewNode(nullptr, S("first")));
    EXPECT_EQ(root->children, first);
}

TEST_F(TreeLink, AddSiblingAppendsAfterTheLastSibling) {
    xmlNode *a = add(xmlNewNode(nullptr, S("a")));
    add(xmlNewText(S("t")));
    // The given sibling a only names the list. The text is merged with the list's last node, "t",
    // not placed next to a.
    xmlNode *merged = xmlAddSibling(a, xmlNewText(S("u")));
    EXPECT_EQ(merged, root->last);
    EXPECT_EQ(str(merged->content), "tu");
    xmlNode *z = xmlAddSibling(a, xmlNewNode(nullptr, S("z")));
    EXPECT_EQ(root->last, z);
    // Without a parent the chain is walked.
    xmlNode *p = xmlNewNode(nullptr, S("p"));
    xmlNode *q = xmlAddNextSibling(p, xmlNewNode(nullptr, S("q")));
    xmlNode *r = xmlAddSibling(p, xmlNewNode(nullptr, S("r")));
    EXPECT_EQ(q->next, r);
    EXPECT_EQ(r->prev, q);
    // These three nodes have no parent, so TearDown does not reach them and the whole chain is
    // freed from its head.
    xmlFreeNodeList(p);
}

TEST_F(TreeLink, SiblingFunctionsRefuseMixingAttributesAndNodes) {
    xmlNode *e = add(xmlNewNode(nullptr, S("e")));
    xmlAttr *a = xmlNewProp(root, S("a"), S("1"));
    xmlNode *loose = xmlNewNode(nullptr, S("loose"));
    auto *an = reinterpret_cast<xmlNode *>(a);
    // The same nodes are used for every call, so a refusal that linked or freed one of them would
    // upset the calls after it.
    for (auto fn : {xmlAddNextSibling, xmlAddPrevSibling, xmlAddSibling}) {
        EXPECT_EQ(fn(an, loose), nullptr);
        EXPECT_EQ(fn(e, an), nullptr);
        EXPECT_EQ(fn(e, e), nullptr);
        EXPECT_EQ(fn(nullptr, loose), nullptr);
    }
    EXPECT_EQ(root->properties, a);  // nothing moved
    EXPECT_EQ(a->parent, root);
    xmlFreeNode(loose);
}

TEST_F(TreeLink, AttributeSiblingsReplaceTheirNamesakes) {
    xmlAttr *a = xmlNewProp(root, S("a"), S("1"));
    xmlAttr *b = xmlNewProp(root, S("b"), S("2"));
    auto node = [](xmlAttr *x) { return reinterpret_cast<xmlNode *>(x); };
    xmlAttr *b2 = xmlNewDocProp(nullptr, S("b"), S("3"));
    // The list is a, b before the call. b2 goes in front of a and its namesake b is dropped, which
    // leaves b2, a.
    EXPECT_EQ(xmlAddPrevSibling(node(a), node(b2)), node(b2));
    EXPECT_EQ(root->properties, b2);  // new first attribute; the old b is removed
    EXPECT_EQ(b2->next, a);
    EXPECT_EQ(a->next, nullptr);
    xmlAttr *c = xmlNewDocProp(nullptr, S("c"), S("4"));
    EXPECT_EQ(xmlAddSibling(node(b2), node(c)), node(c));
    EXPECT_EQ(a->next, c);
    xmlAttr *a2 = xmlNewDocProp(nullptr, S("a"), S("5"));
    // Here a is both the position and the attribute to be replaced, so a2 must get its place
    // before a is gone: b2, a, c becomes b2, a2, c.
    EXPECT_EQ(xmlAddNextSibling(node(a), node(a2)), node(a2));  // cur itself is the namesake
    EXPECT_EQ(b2->next, a2);
    EXPECT_EQ(a2->next, c);
    EXPECT_EQ(c->prev, a2);
    (void)b;
}

TEST_F(TreeLink, UnlinkAndRelinkKeepEveryLinkConsistent) {
    xmlNode *n[5];
    for (int i = 0; i < 5; ++i) {
        // The buffer lasts for one turn of the loop, so each node must hold a copy of its name;
        // the shape check below relies on that.
        char name[] = {char('a' + i), 0};
        n[i] = add(xmlNewNode(nullptr, S(name)));
    }
    xmlUnlinkNode(n[0]);  // first
    xmlUnlinkNode(n[4]);  // last
    xmlUnlinkNode(n[2]);  // middle
    EXPECT_EQ(checkTree(root), "");
    EXPECT_EQ(root->children, n[1]);
    EXPECT_EQ(root->last, n[3]);
    EXPECT_EQ(n[1]->next, n[3]);
    for (int i : {0, 2, 4}) {
        EXPECT_EQ(n[i]->parent, nullptr);
        EXPECT_EQ(n[i]->next, nullptr);
        EXPECT_EQ(n[i]->prev, nullptr);
    }
    // b and d are left at this point. Putting a before b, c after b and e at the end restores all
    // five in order.
    xmlAddPrevSibling(n[1], n[0]);
    xmlAddNextSibling(n[1], n[2]);
    xmlAddChild(root, n[4]);
    EXPECT_EQ(shape(root->children),
              (std::vector<std::string>{"e:a", "e:b", "e:c", "e:d", "e:e"}));
    // Moving a node under a new parent from a linked position.
    xmlAddChild(n[0], n[3]);
    EXPECT_EQ(n[0]->children, n[3]);
    EXPECT_EQ(n[2]->next, n[4]);
    EXPECT_EQ(checkTree(root), "");
    xmlAttr *a = xmlNewProp(root, S("a"), S("1"));
    xmlAttr *b = xmlNewProp(root, S("b"), S("2"));
    // Attributes go through the same unlink function, but the head to update is root->properties
    // and not root->children.
    xmlUnlinkNode(reinterpret_cast<xmlNode *>(a));
    EXPECT_EQ(root->properties, b);
    EXPECT_EQ(b->prev, nullptr);
    xmlFreeProp(a);
}

TEST_F(TreeLink, AddChildListMergesTheLeadingTextAndAdoptsTheRest) {
    add(xmlNewText(S("a")));
    xmlNode *list = xmlNewText(S("b"));
    xmlNode *e = xmlAddNextSibling(list, xmlNewNode(nullptr, S("e")));
    xmlNode *last = xmlAddNextSibling(e, xmlNewReference(nullptr, S("r")));
    // Only the head of the list can merge: "b" joins "a" as "ab" and its node is used up, so list
    // must not be used again. The others are linked as they are, and the last one is returned.
    EXPECT_EQ(xmlAddChildList(root, list), last);
    EXPECT_EQ(shape(root->children), (std::vector<std::string>{"t:ab", "e:e", "r:r"}));
    EXPECT_EQ(root->last, last);
    // A single text that merges returns the node it went into.
    EXPECT_EQ(xmlAddChildList(e, xmlNewText(S("x"))), e->children);
    EXPECT_EQ(xmlAddChildList(e, xmlNewText(S("y"))), e->children);
    EXPECT_EQ(str(e->children->content), "xy");
    EXPECT_EQ(xmlAddChildList(root, root), nullptr);
}

TEST_F(TreeLink, ReplaceNodeSwapsInPlaceAndRefusesMismatches) {
    xmlNode *a = add(xmlNewNode(nullptr, S("a")));
    xmlNode *b = add(xmlNewNode(nullptr, S("b")));
    xmlNode *c = add(xmlNewNode(nullptr, S("c")));
    xmlNode *x = xmlNewNode(nullptr, S("x"));
    // The replaced node comes back detached and now belongs to the caller, which is why b is freed
    // at the end.
    EXPECT_EQ(xmlReplaceNode(b, x), b);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(shape(root->children), (std::vector<std::string>{"e:a", "e:x", "e:c"}));
    // Replacing by a neighbour.
    EXPECT_EQ(xmlReplaceNode(x, c), x);
    EXPECT_EQ(shape(root->children), (std::vector<std::string>{"e:a", "e:c"}));
    EXPECT_EQ(root->last, c);
    xmlAttr *attr = xmlNewProp(root, S("k"), S("v"));
    EXPECT_EQ(xmlReplaceNode(a, reinterpret_cast<xmlNode *>(attr)), a);  // mismatch: no change
    EXPECT_EQ(root->children, a);
    EXPECT_EQ(root->properties, attr);
    EXPECT_EQ(xmlReplaceNode(b, x), nullptr);  // no parent
    EXPECT_EQ(xmlReplaceNode(a, a), nullptr);
    EXPECT_EQ(xmlReplaceNode(a, nullptr), a);  // just unlinked
    EXPECT_EQ(root->children, c);
    xmlAttr *attr2 = xmlNewDocProp(nullptr, S("k2"), S("w"));
    EXPECT_EQ(xmlReplaceNode(reinterpret_cast<xmlNode *>(attr), reinterpret_cast<xmlNode *>(attr2)),
              reinterpret_cast<xmlNode *>(attr));
    EXPECT_EQ(root->properties, attr2);
    EXPECT_EQ(attr2->parent, root);
    xmlFreeProp(attr);
    // These three were taken out of the tree above, while c is still under root and is freed by
    // TearDown.
    for (xmlNode *n : {a, b, x}) xmlFreeNode(n);
}

TEST(TreeMove, AddingANodeFromAnotherDocumentMovesItsStringsOutOfTheOldDictionary) {
    // Declared outside the inner block, so the live count is read after everything made in the
    // block has been freed.
    AllocFailHooks hooks;
    {
        xmlDoc *src = xmlNewDoc(nullptr);
        src->dict = xmlDictCreate();
        xmlDoc *dst = xmlNewDoc(nullptr);  // no dictionary
        xmlDoc *dst2 = xmlNewDoc(nullptr);
        dst2->dict = xmlDictCreate();

        xmlNode *tree = xmlNewDocNode(src, nullptr, S("moved"), nullptr);
        xmlNewProp(tree, S("attr"), S("v"));
        xmlNode *child = xmlNewChild(tree, nullptr, S("child"), nullptr);
        xmlNewChild(tree, nullptr, S("other"), S("text"));
        xmlNode *pi = xmlNewDocPI(src, S("pi"), nullptr);
        xmlAddChild(tree, pi);
        xmlNode *t = xmlNewDocText(src, nullptr);
        // Puts a dictionary string into the content directly, which is possible because the node
        // was made without content. The move must copy such content just as it does names.
        t->content = const_cast<xmlChar *>(xmlDictLookup(src->dict, S("dict text"), -1));
        xmlAddChild(child, t);
        // Without this the checks after the move would prove nothing, since a name that was never
        // in the dictionary is not owned by it either.
        ASSERT_EQ(xmlDictOwns(src->dict, tree->name), 1);

        xmlNode *droot = xmlNewDocNode(dst, nullptr, S("root"), nullptr);
        xmlAddChild(reinterpret_cast<xmlNode *>(dst), droot);
        xmlAddChild(droot, tree);
        EXPECT_EQ(tree->doc, dst);
        EXPECT_EQ(child->doc, dst);
        EXPECT_EQ(tree->properties->doc, dst);
        EXPECT_EQ(tree->properties->children->doc, dst);
        // The pointers have different types, const and not, so they are cast to one common type
        // for the list.
        for (const void *s : {static_cast<const void *>(tree->name),
                              static_cast<const void *>(child->name),
                              static_cast<const void *>(tree->properties->name),
                              static_cast<const void *>(pi->name),
                              static_cast<const void *>(t->content)})
            EXPECT_EQ(xmlDictOwns(src->dict, static_cast<const xmlChar *>(s)), 0);
        EXPECT_EQ(str(t->content), "dict text");
        EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(dst)), "");
        // Freed now, the source dictionary must not be needed any more.
        xmlFreeDoc(src);

        // Into a document with a dictionary: names are interned there,
        // content stays private.
        xmlUnlinkNode(tree);
        // Changes the document of the subtree without linking it anywhere, so tree is unlinked
        // from dst before and freed on its own afterwards.
        xmlSetTreeDoc(tree, dst2);
        EXPECT_EQ(tree->doc, dst2);
        // dst has no dictionary, so the names became private copies on the first move. They are
        // not owned by an old dictionary any more, and this second move leaves them as they are.
        EXPECT_EQ(xmlDictOwns(dst2->dict, tree->name), 0);  // private copies stay private
        xmlFreeNode(tree);
        xmlFreeDoc(dst);
        xmlFreeDoc(dst2);
    }
    EXPECT_EQ(hooks.live(), 0);
}

TEST(TreeMove, NamesOwnedByTheOldDictionaryAreInternedInTheNewOne) {
    xmlDoc *src = xmlNewDoc(nullptr);
    src->dict = xmlDictCreate();
    xmlDoc *dst = xmlNewDoc(nullptr);
    dst->dict = xmlDictCreate();
    xmlNode *e = xmlNewDocNode(src, nullptr, S("e"), S("text"));
    xmlNode *ref = xmlNewReference(src, S("&amp;"));
    xmlAddChild(e, ref);
    xmlSetTreeDoc(e, dst);
    EXPECT_EQ(xmlDictOwns(dst->dict, e->name), 1);
    EXPECT_EQ(xmlDictOwns(dst->dict, ref->name), 1);
    EXPECT_EQ(ref->children, nullptr);  // the old document's entity is out of reach
    EXPECT_EQ(ref->content, nullptr);
    xmlFreeDoc(src);
    // Freed before dst, because the names now lie in its dictionary, which must still exist to
    // tell that they are not to be freed one by one.
    xmlFreeNode(e);
    xmlFreeDoc(dst);
}

}  // namespace
