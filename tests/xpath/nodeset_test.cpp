/*
 * Exercises node sets, document-order comparison and sorting, and the set algebra by calling the
 * library directly instead of evaluating expressions. The tests build a tree or a pool of bare
 * nodes, fill sets with pointers to them, run an operation, and compare counts and pointers. A set
 * does not own the tree nodes it lists, so those must outlive it, but it does own the namespace
 * copies it makes. Some algebra calls hand back their input set instead of a new one, which
 * decides what a test may free. The later tests work at sizes where a set keeps an index for its
 * presence test, and others make allocations fail or count what is still held.
 */
#include <gtest/gtest.h>
#include <ostrel/runtime.h>
#include <ostrel/xpath.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "alloc_fail.hpp"
#include "tree_helper.hpp"

using namespace xptest;

namespace {

// Copies the pointers, not the nodes, so that a comparison checks count, order and identity at
// once. A null set reads as empty.
std::vector<xmlNodePtr> nodesOf(const xmlNodeSet *s) {
    return s ? std::vector<xmlNodePtr>(s->nodes, s->nodes + s->nodeCount) : std::vector<xmlNodePtr>{};
}

// <r xmlns:p="urn:p" xmlns:q="urn:q" x="1" y="2">
//   <a id="a1">t1<b/>t2</a><!--c--><a><b/><?pi x?></a>
// </r>
// with every node in document order, namespace nodes of r after r and
// before its attributes.
struct Doc {
    Tree t;
    // The members nsP and nsQ are namespace records cast to node pointers. Check the type before
    // reading any other field through them.
    xmlNodePtr r, a1, a2, b1, b2, t1, t2, c, pi, x, y, id, nsP, nsQ;
    xmlNsPtr p, q;
    std::vector<xmlNodePtr> order;

    Doc() {
        r = t.elem(nullptr, "r");
        // The declaration of q comes before that of p, while the expected order lists nsP before
        // nsQ: the sort does not follow the order of these calls.
        q = t.nsDef(r, "q", "urn:q");
        p = t.nsDef(r, "p", "urn:p");
        x = t.attr(r, "x", "1");
        y = t.attr(r, "y", "2");
        a1 = t.elem(r, "a");
        id = t.attr(a1, "id", "a1");
        t1 = t.text(a1, "t1");
        b1 = t.elem(a1, "b");
        t2 = t.text(a1, "t2");
        c = t.comment(r, "c");
        a2 = t.elem(r, "a", p);
        b2 = t.elem(a2, "b");
        pi = t.pi(a2, "pi", "x");
        // These copies hang outside the tree, so the tree does not release them; the destructor
        // does.
        nsP = nsNode(r, p);
        nsQ = nsNode(r, q);
        // The expected result of a full sort, 15 nodes. An attribute follows its element and
        // precedes the element's children, so id stands between a1 and t1.
        order = {t.docNode(), r, nsP, nsQ, x, y, a1, id, t1, b1, t2, c, a2, b2, pi};
    }
    ~Doc() {
        xmlXPathNodeSetFreeNs(reinterpret_cast<xmlNsPtr>(nsP));
        xmlXPathNodeSetFreeNs(reinterpret_cast<xmlNsPtr>(nsQ));
    }
};

TEST(NodeSet, AddKeepsOneEntryAndAddUniqueTwo) {
    Tree t;
    xmlNodePtr a = t.elem(nullptr, "a");
    // A set created from null has no array yet; the first add allocates room for 10.
    xmlNodeSetPtr s = xmlXPathNodeSetCreate(nullptr);
    EXPECT_EQ(s->nodes, nullptr);
    EXPECT_EQ(xmlXPathNodeSetAdd(s, a), 0);
    EXPECT_EQ(xmlXPathNodeSetAdd(s, a), 0);
    EXPECT_EQ(s->nodeCount, 1);
    EXPECT_EQ(s->nodeCapacity, 10);
    // This variant skips the presence test and appends even a node that is already there, so the
    // caller vouches for uniqueness.
    EXPECT_EQ(xmlXPathNodeSetAddUnique(s, a), 0);
    EXPECT_EQ(s->nodeCount, 2);
    EXPECT_EQ(xmlXPathNodeSetAdd(nullptr, a), -1);
    EXPECT_EQ(xmlXPathNodeSetAdd(s, nullptr), -1);
    // Two entries plus nine make eleven, one more than the first array holds, so the capacity
    // doubles to 20.
    for (int i = 0; i < 9; ++i) xmlXPathNodeSetAddUnique(s, a);
    EXPECT_EQ(s->nodeCapacity, 20);
    xmlXPathFreeNodeSet(s);
}

// Follows namespace nodes through add, merge and removal. Identity is the pair of element and
// prefix, not the address, because the set stores copies.
TEST(NodeSet, NamespaceNodesFollowTheCopyRules) {
    Tree t;
    xmlNodePtr e = t.elem(nullptr, "e");
    xmlNsPtr ns = t.nsDef(e, "p", "urn:p");
    xmlNodeSetPtr s = xmlXPathNodeSetCreate(nullptr);
    EXPECT_EQ(xmlXPathNodeSetAddNs(s, e, ns), 0);
    EXPECT_EQ(xmlXPathNodeSetAddNs(s, e, ns), 0);  // same element and prefix: no change
    EXPECT_EQ(s->nodeCount, 1);
    auto *copy = reinterpret_cast<xmlNsPtr>(s->nodes[0]);
    EXPECT_NE(copy, ns);
    // In a copy the next field points to the element the node belongs to, whereas in a tree record
    // it links to the next declaration. This is how the two kinds are told apart.
    EXPECT_EQ(copy->next, reinterpret_cast<xmlNsPtr>(e));
    EXPECT_EQ(S(copy->href), "urn:p");
    EXPECT_EQ(xmlXPathNodeSetAddNs(s, t.text(e, "x"), ns), -1);  // not an element
    // A tree namespace record is stored as itself, a copy is copied again.
    xmlXPathNodeSetAdd(s, reinterpret_cast<xmlNodePtr>(ns));
    EXPECT_EQ(s->nodes[1], reinterpret_cast<xmlNodePtr>(ns));
    xmlXPathNodeSetAddUnique(s, s->nodes[0]);
    // The set now holds a copy, the tree record itself, and a copy of the first copy.
    EXPECT_NE(s->nodes[2], s->nodes[0]);
    // Two separately made copies are one node.
    xmlNodePtr other = nsNode(e, ns);
    EXPECT_EQ(xmlXPathNodeSetContains(s, other), 1);
    xmlNodeSetPtr single = xmlXPathNodeSetCreate(other);
    xmlNodeSetPtr merged = xmlXPathNodeSetMerge(xmlXPathNodeSetCreate(nullptr), s);
    // All three entries arrive although two of them are the same node, because the target was
    // empty on entry.
    EXPECT_EQ(merged->nodeCount, 3);
    EXPECT_EQ(xmlXPathNodeSetMerge(merged, single), merged);
    EXPECT_EQ(merged->nodeCount, 3);  // the copy is already there
    // The sets made their own copies of this node, so the test frees its own one without touching
    // them.
    xmlXPathNodeSetFreeNs(reinterpret_cast<xmlNsPtr>(other));
    // Removing a copy frees it; the tree record is never freed (ASan).
    xmlXPathNodeSetDel(s, s->nodes[0]);
    EXPECT_EQ(s->nodeCount, 2);
    // The slot behind the last entry is cleared, so no stale pointer to the freed copy stays in
    // the array.
    EXPECT_EQ(s->nodes[2], nullptr);
    xmlXPathNodeSetRemove(s, 5);  // ignored
    xmlXPathNodeSetRemove(s, 0);
    EXPECT_EQ(s->nodeCount, 1);
    xmlXPathFreeNodeSet(s);
    xmlXPathFreeNodeSet(single);
    xmlXPathFreeNodeSet(merged);
}

TEST(NodeSet, MergeDropsOnlyNodesTheFirstSetHeld) {
    Doc d;
    xmlNodeSetPtr s1 = xmlXPathNodeSetCreate(d.a1);
    xmlXPathNodeSetAdd(s1, d.b1);
    xmlNodeSetPtr s2 = xmlXPathNodeSetCreate(d.b1);
    xmlXPathNodeSetAddUnique(s2, d.c);
    xmlXPathNodeSetAddUnique(s2, d.c);  // duplicates within set2 are kept
    xmlXPathNodeSetAddUnique(s2, d.a1);
    EXPECT_EQ(xmlXPathNodeSetMerge(s1, nullptr), s1);
    // The presence test looks at the entries s1 had on entry, a1 and b1. Those two are dropped
    // from s2, and both c entries pass because c was not there when the merge began.
    EXPECT_EQ(xmlXPathNodeSetMerge(s1, s2), s1);
    EXPECT_EQ(nodesOf(s1), (std::vector<xmlNodePtr>{d.a1, d.b1, d.c, d.c}));
    // Without a first set the merge makes a new one, which the caller has to free separately from
    // s2.
    xmlNodeSetPtr fresh = xmlXPathNodeSetMerge(nullptr, s2);
    EXPECT_EQ(nodesOf(fresh), nodesOf(s2));
    xmlXPathFreeNodeSet(s1);
    xmlXPathFreeNodeSet(s2);
    xmlXPathFreeNodeSet(fresh);
}

TEST(NodeSet, LargeMergeKeepsOrderAndRemovesDuplicates) {
    Tree t;
    xmlNodePtr r = t.elem(nullptr, "r");
    std::vector<xmlNodePtr> kids;
    for (int i = 0; i < 3000; ++i) kids.push_back(t.elem(r, "k"));
    xmlNodeSetPtr evens = xmlXPathNodeSetCreate(nullptr), all = xmlXPathNodeSetCreate(nullptr);
    // The children are distinct, so appending without the presence test still gives a set without
    // duplicates. The other set is filled backwards to make the order of appended nodes visible.
    for (int i = 0; i < 3000; i += 2) xmlXPathNodeSetAddUnique(evens, kids[i]);
    for (int i = 2999; i >= 0; --i) xmlXPathNodeSetAddUnique(all, kids[i]);
    xmlXPathNodeSetMerge(evens, all);
    ASSERT_EQ(evens->nodeCount, 3000);
    for (int i = 0; i < 1500; ++i) EXPECT_EQ(evens->nodes[i], kids[2 * i]);
    // The 1500 even children keep their places and the odd ones follow in the order of the second
    // set: 2999, 2997 and so on down to 1.
    for (int i = 0; i < 1500; ++i) EXPECT_EQ(evens->nodes[1500 + i], kids[2999 - 2 * i]);
    xmlXPathFreeNodeSet(evens);
    xmlXPathFreeNodeSet(all);
}

// The result is 1 when the first argument comes earlier, -1 when it comes later, 0 for the same
// node and -2 when no order exists, which is the case for a null argument or nodes of two
// documents.
TEST(NodeOrder, CmpNodesCases) {
    Doc d;
    EXPECT_EQ(xmlXPathCmpNodes(d.r, d.x), 1);  // an element precedes its attributes
    EXPECT_EQ(xmlXPathCmpNodes(d.x, d.r), -1);
    EXPECT_EQ(xmlXPathCmpNodes(d.x, d.y), 1);  // attribute list order
    EXPECT_EQ(xmlXPathCmpNodes(d.y, d.x), -1);
    EXPECT_EQ(xmlXPathCmpNodes(d.x, d.a1), 1);  // attributes precede children
    EXPECT_EQ(xmlXPathCmpNodes(d.id, d.t1), 1);
    // The two nodes have different parents, so the order of their ancestors a1 and a2 decides.
    EXPECT_EQ(xmlXPathCmpNodes(d.b1, d.pi), 1);
    EXPECT_EQ(xmlXPathCmpNodes(d.pi, d.t1), -1);
    EXPECT_EQ(xmlXPathCmpNodes(d.r, d.r), 0);
    EXPECT_EQ(xmlXPathCmpNodes(d.r, nullptr), -2);
    EXPECT_EQ(xmlXPathCmpNodes(d.nsP, d.x), 1);  // namespace nodes before attributes
    EXPECT_EQ(xmlXPathCmpNodes(d.r, d.nsP), 1);
    EXPECT_EQ(xmlXPathCmpNodes(d.nsQ, d.a1), 1);
    Tree other;
    EXPECT_EQ(xmlXPathCmpNodes(d.r, other.elem(nullptr, "z")), -2);
}

TEST(NodeOrder, SortPutsEverySetIntoDocumentOrder) {
    Doc d;
    // A fixed seed gives the same shuffles on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // The pass without the index must come first, because the ranks stay in the document once they
    // are written.
    for (bool indexed : {false, true}) {
        if (indexed) {
            // The five ranked nodes are the elements r, a1, b1, a2 and b2; the other kinds get no
            // rank.
            EXPECT_EQ(xmlXPathOrderDocElems(d.t.doc()), 5);
        }
        for (int round = 0; round < 20; ++round) {
            std::vector<xmlNodePtr> shuffled = d.order;
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            xmlNodeSetPtr s = xmlXPathNodeSetCreate(nullptr);
            for (xmlNodePtr n : shuffled) xmlXPathNodeSetAddUnique(s, n);
            xmlXPathNodeSetSort(s);
            // Namespace copies are copied into the set: compare by identity.
            ASSERT_EQ(s->nodeCount, static_cast<int>(d.order.size()));
            for (size_t i = 0; i < d.order.size(); ++i) {
                EXPECT_TRUE(s->nodes[i] == d.order[i] ||
                            (s->nodes[i]->type == XML_NAMESPACE_DECL &&
                             xmlXPathNodeSetContains(s, d.order[i])))
                    << "position " << i << (indexed ? " with the index" : "");
                // The membership test above would accept the two namespace nodes in swapped
                // places. Comparing prefixes pins p before q.
                if (d.order[i]->type == XML_NAMESPACE_DECL) {
                    EXPECT_EQ(S(reinterpret_cast<xmlNsPtr>(s->nodes[i])->prefix),
                              S(reinterpret_cast<xmlNsPtr>(d.order[i])->prefix));
                }
            }
            xmlXPathFreeNodeSet(s);
        }
    }
}

// A wide and deep tree whose elements and texts, reversed or shuffled in
// runs, go through the TimSort merges.
struct BigDoc {
    Tree t;
    std::vector<xmlNodePtr> order;
    // Each round adds four nodes in document order: e, its text, its child f, and a text after e.
    // With the root that makes 1 + 300 * 4 = 1201 entries.
    BigDoc() {
        xmlNodePtr r = t.elem(nullptr, "r");
        order.push_back(r);
        for (int i = 0; i < 300; ++i) {
            xmlNodePtr e = t.elem(r, "e");
            order.push_back(e);
            order.push_back(t.text(e, "x"));
            xmlNodePtr f = t.elem(e, "f");
            order.push_back(f);
            order.push_back(t.text(r, "y"));
        }
    }
    // Works on a copy, so order stays the reference result.
    std::vector<xmlNodePtr> scrambled(unsigned seed) const {
        std::vector<xmlNodePtr> v = order;
        std::mt19937 rng(seed);
        // Ascending runs, descending runs and shuffled stretches.
        for (size_t at = 0; at < v.size(); at += 97) {
            // Pieces are 97 entries long except the last: 1201 entries make twelve full pieces and
            // one of 37, which is why the end is capped.
            size_t end = std::min(v.size(), at + 97);
            switch (rng() % 3) {
                case 0: std::reverse(v.begin() + at, v.begin() + end); break;
                case 1: std::shuffle(v.begin() + at, v.begin() + end, rng); break;
                default: break;
            }
        }
        // The rotation starts the array at entry 400, so even pieces left alone above are out of
        // place and have to be merged.
        std::rotate(v.begin(), v.begin() + v.size() / 3, v.end());
        return v;
    }
};

TEST(NodeOrder, TimSortOfLargeSetsWithAndWithoutTheIndex) {
    BigDoc d;
    for (bool indexed : {false, true}) {
        if (indexed) xmlXPathOrderDocElems(d.t.doc());
        for (unsigned seed = 1; seed <= 4; ++seed) {
            std::vector<xmlNodePtr> v = d.scrambled(seed);
            // The sort takes a plain array of node pointers, so no set is involved and pointers
            // can be compared directly.
            ostrel_domnode_tim_sort(v.data(), v.size());
            EXPECT_EQ(v, d.order) << "seed " << seed;
        }
        std::vector<xmlNodePtr> v = d.scrambled(9);
        // The insertion sort must reach the same order by itself, since the other sort falls back
        // on it when memory runs out.
        ostrel_domnode_binary_insertion_sort(v.data(), v.size());
        EXPECT_EQ(v, d.order);
    }
}

TEST(NodeOrder, TimSortWithoutMemoryFinishesByInsertion) {
    BigDoc d;
    std::vector<xmlNodePtr> v = d.scrambled(3);
    {
        // The tree and the array are built before the hooks exist, so the failure hits the sort
        // and not the preparation.
        ostrel::test::AllocFailHooks hooks;
        hooks.failAt(1);
        ostrel_domnode_tim_sort(v.data(), v.size());
        // Shows that the sort did ask for memory. Without this check a sort that never allocated
        // would pass with nothing tested.
        EXPECT_TRUE(hooks.hitFailure());
        xmlErrorPtr e = xmlGetLastError();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->domain, XML_DOMAIN_XPATH);
        EXPECT_EQ(e->code, 2);
        // Clears the recorded error so that it does not carry over into a later test.
        xmlResetLastError();
    }
    EXPECT_EQ(v, d.order);
}

TEST(NodeOrder, OrderIndexRanksElementsOnly) {
    Tree t;
    EXPECT_EQ(xmlXPathOrderDocElems(nullptr), -1);
    EXPECT_EQ(xmlXPathOrderDocElems(t.doc()), 0);
    xmlNodePtr r = t.elem(nullptr, "r");
    xmlNodePtr a = t.elem(r, "a");
    xmlNodePtr txt = t.text(a, "x");
    xmlNodePtr b = t.elem(r, "b");
    EXPECT_EQ(xmlXPathOrderDocElems(t.doc()), 3);
    // The rank is kept as a negative number in the content pointer of the element: -1, -2, -3 in
    // document order. The text between a and b takes no number and keeps its own string.
    EXPECT_EQ(reinterpret_cast<intptr_t>(r->content), -1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(a->content), -2);
    EXPECT_EQ(reinterpret_cast<intptr_t>(b->content), -3);
    EXPECT_EQ(S(txt->content), "x");
    for (xmlNodePtr e : {r, a, b}) e->content = nullptr;  // the helper frees content
}

TEST(NodeSetAlgebra, DifferenceIntersectionAndDistinct) {
    Doc d;
    xmlNodeSetPtr s1 = xmlXPathNodeSetCreate(d.a1);
    xmlXPathNodeSetAdd(s1, d.b1);
    xmlXPathNodeSetAdd(s1, d.a2);
    xmlNodeSetPtr s2 = xmlXPathNodeSetCreate(d.b1);
    xmlNodeSetPtr empty = xmlXPathNodeSetCreate(nullptr);

    // With nothing to subtract the result is s1 itself, not a copy, so it must not be freed a
    // second time.
    EXPECT_EQ(xmlXPathDifference(s1, empty), s1);
    EXPECT_EQ(xmlXPathDifference(s1, nullptr), s1);
    xmlNodeSetPtr diff = xmlXPathDifference(s1, s2);
    EXPECT_EQ(nodesOf(diff), (std::vector<xmlNodePtr>{d.a1, d.a2}));
    xmlNodeSetPtr inter = xmlXPathIntersection(s1, s2);
    EXPECT_EQ(nodesOf(inter), (std::vector<xmlNodePtr>{d.b1}));
    // Unlike the difference, an intersection with null gives a new empty set that the caller
    // frees.
    xmlNodeSetPtr none = xmlXPathIntersection(s1, nullptr);
    EXPECT_EQ(none->nodeCount, 0);
    EXPECT_EQ(xmlXPathHasSameNodes(s1, s2), 1);
    EXPECT_EQ(xmlXPathHasSameNodes(s2, diff), 0);

    // Distinct keeps the first node of each string value: a1 and b1 and
    // b2 have "t1t2", "" and "" as their values.
    xmlNodeSetPtr mixed = xmlXPathNodeSetCreate(d.b2);
    xmlXPathNodeSetAdd(mixed, d.a1);
    xmlXPathNodeSetAdd(mixed, d.b1);
    xmlNodeSetPtr dist = xmlXPathDistinct(mixed);
    EXPECT_EQ(nodesOf(mixed), (std::vector<xmlNodePtr>{d.a1, d.b1, d.b2}));  // sorted in place
    // Sorting moves b1 before b2, so b1 is the one kept for their shared value although b2 was
    // added first.
    EXPECT_EQ(nodesOf(dist), (std::vector<xmlNodePtr>{d.a1, d.b1}));
    EXPECT_EQ(xmlXPathDistinctSorted(empty), empty);
    EXPECT_EQ(xmlXPathDistinctSorted(nullptr), nullptr);

    // Lists each separate set once. Results that were the input itself are left out, as freeing
    // them too would be a double free.
    for (auto *s : {s1, s2, empty, diff, inter, none, mixed, dist}) xmlXPathFreeNodeSet(s);
}

TEST(NodeSetAlgebra, LeadingAndTrailing) {
    Doc d;
    xmlNodeSetPtr s = xmlXPathNodeSetCreate(d.pi);
    // Added out of order on purpose; sorted, the set reads r, a1, b1, c, pi.
    for (xmlNodePtr n : {d.a1, d.c, d.b1, d.r}) xmlXPathNodeSetAdd(s, n);
    xmlNodeSetPtr at = xmlXPathNodeSetCreate(d.c);
    xmlNodeSetPtr lead = xmlXPathLeading(s, at);  // sorts s first
    // Everything before c in document order counts, nested or not, and c itself belongs to neither
    // half.
    EXPECT_EQ(nodesOf(lead), (std::vector<xmlNodePtr>{d.r, d.a1, d.b1}));
    xmlNodeSetPtr trail = xmlXPathTrailing(s, at);
    EXPECT_EQ(nodesOf(trail), (std::vector<xmlNodePtr>{d.pi}));
    EXPECT_EQ(xmlXPathNodeLeadingSorted(s, nullptr), s);
    // The Sorted variants do not sort, so this relies on s being in order from the calls above. A
    // node that is not in the set gives an empty result.
    xmlNodeSetPtr absent = xmlXPathNodeTrailingSorted(s, d.x);
    EXPECT_EQ(absent->nodeCount, 0);
    EXPECT_EQ(xmlXPathLeading(s, nullptr), s);
    xmlNodeSetPtr fromEmpty = xmlXPathTrailing(nullptr, at);
    EXPECT_EQ(fromEmpty->nodeCount, 0);
    for (auto *x : {s, at, lead, trail, absent, fromEmpty}) xmlXPathFreeNodeSet(x);
}

TEST(NodeSet, MergeAndAlgebraFailCleanlyWithoutMemory) {
    Doc d;
    xmlNodeSetPtr s1 = xmlXPathNodeSetCreate(nullptr);
    // The set includes the two namespace nodes, so copying it allocates for them as well as for
    // the array.
    for (xmlNodePtr n : d.order) xmlXPathNodeSetAddUnique(s1, n);
    xmlNodeSetPtr s2 = xmlXPathNodeSetCreate(d.a2);
    auto r = ostrel::test::allocFailSweep([&](size_t) {
        xmlXPathFreeNodeSet(xmlXPathNodeSetMerge(nullptr, s1));
        // Freeing the result directly works because s2 is not empty. With an empty second set the
        // result would be s1 itself, and the free would destroy the input of the next run.
        xmlXPathFreeNodeSet(xmlXPathDifference(s1, s2));
        xmlXPathFreeNodeSet(xmlXPathDistinctSorted(s1));
        xmlXPathFreeNodeSet(xmlXPathNodeTrailingSorted(s1, d.b1));
    });
    // Guards against a sweep that ended before it reached the allocations of all four calls.
    EXPECT_GT(r.runs, 5u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
    EXPECT_EQ(r.lastErrorCode, 2);
    xmlXPathFreeNodeSet(s1);
    xmlXPathFreeNodeSet(s2);
}

}  // namespace

// Adding with the presence test stays linear over large sets (a scan per
// add would take minutes here) and still gives the same set and order,
// also after the set is changed behind the index's back.
TEST(NodeSet, AddToLargeSetsKeepsResultsAndOrder) {
    constexpr int kNodes = 200000;
    // Bare nodes with just the type set are enough here and spare the cost of a tree. The set
    // keeps their addresses, so the vector must not grow afterwards.
    std::vector<xmlNode> pool(kNodes);
    for (xmlNode &n : pool) n.type = XML_ELEMENT_NODE;
    xmlNodeSetPtr s = xmlXPathNodeSetCreate(nullptr);
    // The second round finds each node present and must leave count and order as they are.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kNodes; ++i) ASSERT_EQ(xmlXPathNodeSetAdd(s, &pool[i]), 0);
    ASSERT_EQ(s->nodeCount, kNodes);
    for (int i = 0; i < kNodes; ++i) ASSERT_EQ(s->nodes[i], &pool[i]);
    for (int i = 0; i < kNodes; i += 7) ASSERT_EQ(xmlXPathNodeSetContains(s, &pool[i]), 1);

    // Nodes appended without the test are seen by the next add.
    xmlNode extra[3] = {};
    for (xmlNode &n : extra) n.type = XML_ELEMENT_NODE;
    xmlXPathNodeSetAddUnique(s, &extra[0]);
    EXPECT_EQ(xmlXPathNodeSetAdd(s, &extra[0]), 0);
    EXPECT_EQ(s->nodeCount, kNodes + 1);

    // A removed node can be added again, at the end.
    xmlXPathNodeSetDel(s, &pool[5]);
    EXPECT_EQ(xmlXPathNodeSetContains(s, &pool[5]), 0);
    EXPECT_EQ(xmlXPathNodeSetAdd(s, &pool[5]), 0);
    EXPECT_EQ(s->nodeCount, kNodes + 1);
    // The set had kNodes + 1 entries, the removal closed the gap, and the node went to the last
    // index, kNodes, instead of its former place 5.
    EXPECT_EQ(s->nodes[kNodes], &pool[5]);

    // A caller that rewrites the record directly: truncating, then
    // overwriting a slot in place.
    s->nodeCount = kNodes / 2;
    // This node stood in the half that was cut off, so it counts as absent and is appended. An
    // index that still trusted the old count would report it as present.
    EXPECT_EQ(xmlXPathNodeSetAdd(s, &pool[kNodes - 1]), 0);
    EXPECT_EQ(s->nodeCount, kNodes / 2 + 1);
    s->nodes[s->nodeCount - 1] = &extra[1];
    // The count did not change this time, so the overwritten slot has to be noticed by its
    // content.
    EXPECT_EQ(xmlXPathNodeSetContains(s, &pool[kNodes - 1]), 0);
    EXPECT_EQ(xmlXPathNodeSetAdd(s, &extra[1]), 0);
    EXPECT_EQ(s->nodeCount, kNodes / 2 + 1);

    // Two large sets used in turn each keep their own answers.
    xmlNodeSetPtr t = xmlXPathNodeSetCreate(nullptr);
    // Alternating the calls makes each set use its index right after the other one did.
    for (int i = 0; i < kNodes; i += 2) {
        ASSERT_EQ(xmlXPathNodeSetAdd(t, &pool[i]), 0);
        ASSERT_EQ(xmlXPathNodeSetAdd(s, &pool[i]), 0);
    }
    EXPECT_EQ(t->nodeCount, kNodes / 2);
    EXPECT_EQ(xmlXPathNodeSetContains(t, &pool[1]), 0);
    EXPECT_EQ(xmlXPathNodeSetContains(s, &pool[1]), 1);
    // The same pointer set freed and made again starts from nothing.
    xmlXPathFreeNodeSet(t);
    t = xmlXPathNodeSetCreate(nullptr);
    for (int i = 0; i < 100; ++i) xmlXPathNodeSetAdd(t, &pool[i]);
    // The freed set did hold pool[100], as 100 is even. An index left over for the same address
    // would therefore answer 1 here.
    EXPECT_EQ(xmlXPathNodeSetContains(t, &pool[100]), 0);
    EXPECT_EQ(t->nodeCount, 100);
    xmlXPathFreeNodeSet(t);
    xmlXPathFreeNodeSet(s);
}

// A thread that indexed a large set and ended before the set was freed
// leaves no index table behind.
TEST(NodeSet, IndexOfAThreadThatEndsIsReleased) {
    std::vector<xmlNode> pool(500);
    for (xmlNode &n : pool) n.type = XML_ELEMENT_NODE;
    // Installed after the pool and before the set, so that the library's allocations for the set
    // are counted from the start.
    ostrel::test::AllocFailHooks hooks;
    xmlNodeSetPtr s = xmlXPathNodeSetCreate(nullptr);
    std::thread t([&] {
        for (xmlNode &n : pool) xmlXPathNodeSetAdd(s, &n);
    });
    // The join ends the thread while the set still exists; the set is then freed from a different
    // thread than the one that filled it.
    t.join();
    EXPECT_EQ(s->nodeCount, 500);
    xmlXPathFreeNodeSet(s);
    // Zero means that the set, its array and whatever the ended thread allocated for it have been
    // given back.
    EXPECT_EQ(hooks.live(), 0);
}

TEST(NodeSet, AddNsToLargeSetsTestsElementAndPrefix) {
    constexpr int kElems = 50000;
    Tree t;
    xmlNodePtr root = t.elem(nullptr, "r");
    xmlNsPtr p = t.nsDef(root, "p", "urn:p");
    xmlNsPtr q = t.nsDef(root, "q", "urn:q");
    std::vector<xmlNode> elems(kElems);
    for (xmlNode &e : elems) e.type = XML_ELEMENT_NODE;
    xmlNodeSetPtr s = xmlXPathNodeSetCreate(nullptr);
    // Two prefixes on one element are two nodes, so the first round stores 2 * 50000 entries. The
    // second repeats the same pairs and adds nothing.
    for (int round = 0; round < 2; ++round) {
        for (xmlNode &e : elems) {
            ASSERT_EQ(xmlXPathNodeSetAddNs(s, &e, p), 0);
            ASSERT_EQ(xmlXPathNodeSetAddNs(s, &e, q), 0);
        }
    }
    ASSERT_EQ(s->nodeCount, 2 * kElems);
    xmlNodePtr copy = nsNode(&elems[7], q);
    EXPECT_EQ(xmlXPathNodeSetContains(s, copy), 1);  // another copy is the same node
    // The lookup does not take over the copy, so the test releases it.
    xmlXPathNodeSetFreeNs(reinterpret_cast<xmlNsPtr>(copy));
    // The last entry comes from the last element with prefix q, since p is added before q in each
    // step.
    auto *held = reinterpret_cast<xmlNsPtr>(s->nodes[2 * kElems - 1]);
    EXPECT_EQ(held->next, reinterpret_cast<xmlNsPtr>(&elems[kElems - 1]));
    EXPECT_EQ(S(held->prefix), "q");
    xmlXPathFreeNodeSet(s);
}

// Merging many small sets into one large set: each merge drops the nodes
// the large set held on entry, keeps duplicates within the small set.
TEST(NodeSet, MergeIntoLargeSetRepeatedly) {
    constexpr int kNodes = 100000;
    std::vector<xmlNode> pool(kNodes);
    for (xmlNode &n : pool) n.type = XML_ELEMENT_NODE;
    xmlNodeSetPtr big = xmlXPathNodeSetCreate(nullptr);
    xmlNodeSetPtr small = xmlXPathNodeSetCreate(nullptr);
    for (int i = 0; i < kNodes; ++i) {
        // Resetting the count reuses the array. This works because the entries are plain nodes the
        // set does not own; namespace copies would be lost this way.
        small->nodeCount = 0;
        xmlXPathNodeSetAddUnique(small, &pool[i]);
        xmlXPathNodeSetAddUnique(small, &pool[i / 2]);  // present unless i is 0
        // For i = 0 both entries are pool[0] and big is empty, so both go in. For i = 5 the new
        // pool[5] is added and pool[2] is dropped.
        ASSERT_EQ(xmlXPathNodeSetMerge(big, small), big);
    }
    ASSERT_EQ(big->nodeCount, kNodes + 1);  // pool[0] twice from the first merge
    EXPECT_EQ(big->nodes[0], &pool[0]);
    EXPECT_EQ(big->nodes[1], &pool[0]);
    // The doubled first node shifts the rest by one, so pool[i] stands at index i + 1.
    for (int i = 1; i < kNodes; ++i) ASSERT_EQ(big->nodes[i + 1], &pool[i]);
    xmlXPathFreeNodeSet(small);
    xmlXPathFreeNodeSet(big);
}
