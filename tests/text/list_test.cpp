// The ordered linked list.
#include <gtest/gtest.h>
#include <ostrel/list.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>

#include <cstdarg>
#include <cstdio>

#include <string>
#include <vector>

#include "alloc_fail.hpp"

namespace {

// Elements are ints compared by value; `tag` tells equal keys apart.
struct Item {
    // The order looks at the key alone, so Items that share a key are equal to the list whatever
    // their tags say.
    int key;
    char tag;
};

// The difference of the keys gives the order: negative, zero or positive. It needs keys whose
// difference fits an int; the ones used here run from 0 to 100.
int byKey(const void *a, const void *b) {
    return static_cast<const Item *>(a)->key - static_cast<const Item *>(b)->key;
}

// Shared by every list created with countFree, so a test with two such lists would see their
// counts added together.
int gFreed = 0;
// Releases nothing, because the Items belong to the fixture or to a test's own stack. It checks
// that the link still carries its data when the deallocator runs; a failed ASSERT returns before
// the count goes up.
void countFree(xmlLinkPtr lk) {
    ASSERT_NE(xmlLinkGetData(lk), nullptr);
    ++gFreed;
}

// Appends the key, the tag if it is not zero, and a space, so key 2 with tag 'a' becomes "2a ".
// The result 1 tells the walk to go on; 0 would end it.
int collect(const void *data, void *user) {
    auto *out = static_cast<std::string *>(user);
    const auto *it = static_cast<const Item *>(data);
    *out += std::to_string(it->key);
    if (it->tag) *out += it->tag;
    *out += ' ';
    return 1;
}

std::string dump(xmlListPtr l) {
    std::string s;
    xmlListWalk(l, collect, &s);
    return s;
}

// Walks the links from the other end. Comparing it with dump shows that both directions of the
// links were kept in step.
std::string dumpBackward(xmlListPtr l) {
    std::string s;
    xmlListReverseWalk(l, collect, &s);
    return s;
}

class ListTest : public ::testing::Test {
protected:
    // The counter is a global and would otherwise carry over from the test before.
    void SetUp() override { gFreed = 0; }
    // The index is not the key: items[0] has key 5 and items[3] has key 2. Slots 0 to 4 hold the
    // keys 1 to 5 out of order, slots 5 and 6 are tagged duplicates of 2, and slot 9's role as
    // largest key falls to items[7].
    Item items[8] = {{5, 0}, {1, 0}, {4, 0}, {2, 0}, {3, 0}, {2, 'a'}, {2, 'b'}, {9, 0}};
};

TEST_F(ListTest, EmptyListAnswersItsSentinel) {
    xmlListPtr l = xmlListCreate(nullptr, byKey);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(xmlListEmpty(l), 1);
    EXPECT_EQ(xmlListSize(l), 0);
    // An empty list still has a link to hand out. Front and End both give that sentinel, and its
    // null data is what tells it from an element.
    ASSERT_NE(xmlListFront(l), nullptr);
    EXPECT_EQ(xmlListFront(l), xmlListEnd(l));
    EXPECT_EQ(xmlLinkGetData(xmlListFront(l)), nullptr);
    xmlListPopFront(l);  // nothing to do
    xmlListPopBack(l);
    xmlListReverse(l);
    xmlListSort(l);
    EXPECT_EQ(xmlListEmpty(l), 1);
    xmlListDelete(l);

    EXPECT_EQ(xmlListEmpty(nullptr), -1);
    EXPECT_EQ(xmlListSize(nullptr), -1);
    EXPECT_EQ(xmlListFront(nullptr), nullptr);
    EXPECT_EQ(xmlListEnd(nullptr), nullptr);
    EXPECT_EQ(xmlLinkGetData(nullptr), nullptr);
    // The failure values differ by family: Insert and Append return 0 for success and 1 for
    // failure, while PushFront and PushBack return 1 for success and 0 for failure.
    EXPECT_EQ(xmlListInsert(nullptr, items), 1);
    EXPECT_EQ(xmlListAppend(nullptr, items), 1);
    EXPECT_EQ(xmlListPushFront(nullptr, items), 0);
    EXPECT_EQ(xmlListPushBack(nullptr, items), 0);
    EXPECT_EQ(xmlListRemoveAll(nullptr, items), 0);
    EXPECT_EQ(xmlListCopy(nullptr, nullptr), 1);
    EXPECT_EQ(xmlListDup(nullptr), nullptr);
    xmlListDelete(nullptr);
    xmlListClear(nullptr);
    xmlListMerge(nullptr, nullptr);
    // collect would write through its null user pointer if it were called, so this also shows that
    // a null list calls no walker.
    xmlListWalk(nullptr, collect, nullptr);
}

TEST_F(ListTest, OrderedInsertionWithAComparator) {
    xmlListPtr l = xmlListCreate(countFree, byKey);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(xmlListInsert(l, &items[i]), 0);
    EXPECT_EQ(dump(l), "1 2 3 4 5 ");
    EXPECT_EQ(dumpBackward(l), "5 4 3 2 1 ");
    // Among equals, Insert puts the newcomer first, Append last.
    EXPECT_EQ(xmlListInsert(l, &items[5]), 0);   // 2a
    EXPECT_EQ(xmlListAppend(l, &items[6]), 0);   // 2b
    EXPECT_EQ(dump(l), "1 2a 2 2b 3 4 5 ");
    EXPECT_EQ(xmlListSize(l), 7);
    EXPECT_EQ(xmlLinkGetData(xmlListFront(l)), &items[1]);
    // On a list with elements, End gives the last element's link, not the sentinel.
    EXPECT_EQ(xmlLinkGetData(xmlListEnd(l)), &items[0]);

    // The probe is a separate object with an equal key. The searches return the stored pointer,
    // which shows which of the three equal elements was found.
    Item probe{2, 0};
    EXPECT_EQ(xmlListSearch(l, &probe), &items[5]);         // first equal
    EXPECT_EQ(xmlListReverseSearch(l, &probe), &items[6]);  // last equal
    Item missing{7, 0};
    EXPECT_EQ(xmlListSearch(l, &missing), nullptr);
    EXPECT_EQ(xmlListReverseSearch(l, &missing), nullptr);

    // Removing the last equal takes 2b and removing the first then takes 2a, so the untagged 2 in
    // the middle is left.
    EXPECT_EQ(xmlListRemoveLast(l, &probe), 1);
    EXPECT_EQ(dump(l), "1 2a 2 3 4 5 ");
    EXPECT_EQ(xmlListRemoveFirst(l, &probe), 1);
    EXPECT_EQ(dump(l), "1 2 3 4 5 ");
    EXPECT_EQ(xmlListRemoveFirst(l, &missing), 0);
    EXPECT_EQ(gFreed, 2);

    xmlListPopFront(l);
    xmlListPopBack(l);
    EXPECT_EQ(dump(l), "2 3 4 ");
    // Two removals by value and two pops make four. The three elements still in the list bring the
    // total to seven on deletion, one call for each insertion.
    EXPECT_EQ(gFreed, 4);
    xmlListDelete(l);
    EXPECT_EQ(gFreed, 7);
}

TEST_F(ListTest, DefaultComparisonOrdersByAddress) {
    xmlListPtr l = xmlListCreate(nullptr, nullptr);
    // With no comparator the pointers themselves are ordered. The keys in slots 0, 1, 3, 5 and 7
    // are 5, 1, 2, 2 and 9, so an order by key would give a different result.
    for (int i : {3, 0, 7, 5, 1}) xmlListInsert(l, &items[i]);
    std::vector<void *> seen;
    // Takes the front link's data, pops that link and fetches the new front. The old link must not
    // be used after the pop; the loop ends at the sentinel, whose data is null.
    for (xmlLinkPtr lk = xmlListFront(l); xmlLinkGetData(lk); ) {
        seen.push_back(xmlLinkGetData(lk));
        xmlListPopFront(l);
        lk = xmlListFront(l);
    }
    EXPECT_EQ(seen, (std::vector<void *>{&items[0], &items[1], &items[3], &items[5], &items[7]}));
    xmlListDelete(l);
}

TEST_F(ListTest, RemoveAllRunsTheDeallocatorOnEach) {
    Item same[3] = {{4, 'x'}, {4, 'y'}, {4, 'z'}};
    xmlListPtr l = xmlListCreate(countFree, byKey);
    xmlListInsert(l, &items[1]);
    for (auto &s : same) xmlListInsert(l, &s);
    xmlListInsert(l, &items[7]);
    // The argument is itself one of the stored elements, and it goes together with the two others
    // that compare equal to it.
    EXPECT_EQ(xmlListRemoveAll(l, &same[0]), 3);
    EXPECT_EQ(gFreed, 3);
    EXPECT_EQ(dump(l), "1 9 ");
    xmlListClear(l);
    // Clearing runs the deallocator on the two elements left, keys 1 and 9, and the list can still
    // be queried afterwards.
    EXPECT_EQ(gFreed, 5);
    EXPECT_EQ(xmlListEmpty(l), 1);
    xmlListDelete(l);
}

TEST_F(ListTest, PushReverseAndStableSort) {
    xmlListPtr l = xmlListCreate(countFree, byKey);
    // 2, 2a, 2b pushed in that order at the front come out b, a, plain.
    for (int i : {0, 3, 1, 5, 6, 4}) EXPECT_EQ(xmlListPushFront(l, &items[i]), 1);
    EXPECT_EQ(xmlListPushBack(l, &items[7]), 1);
    EXPECT_EQ(dump(l), "3 2b 2a 1 2 5 9 ");
    xmlListReverse(l);
    EXPECT_EQ(dump(l), "9 5 2 1 2a 2b 3 ");
    EXPECT_EQ(dumpBackward(l), "3 2b 2a 1 2 5 9 ");
    xmlListSort(l);
    EXPECT_EQ(dump(l), "1 2 2a 2b 3 5 9 ");  // equals keep their order
    EXPECT_EQ(dumpBackward(l), "9 5 3 2b 2a 2 1 ");
    EXPECT_EQ(gFreed, 0);
    // Searching works again after sorting.
    EXPECT_EQ(xmlListSearch(l, &items[7]), &items[7]);
    xmlListDelete(l);
}

TEST_F(ListTest, SortHandlesLongerLists) {
    std::vector<Item> many;
    // 7919 leaves 41 when divided by 101, so the keys run 0, 41, 82, 22 and so on. With 500 items
    // over 101 keys, each key turns up four or five times, which gives the stability check enough
    // duplicates.
    for (int i = 0; i < 500; ++i) many.push_back({(i * 7919) % 101, static_cast<char>(i % 3)});
    xmlListPtr l = xmlListCreate(nullptr, byKey);
    // The list keeps pointers into the vector, so the vector has to be complete first: a later
    // push_back could move the Items.
    for (auto &it : many) xmlListPushBack(l, &it);
    xmlListSort(l);
    EXPECT_EQ(xmlListSize(l), 500);
    const Item *prev = nullptr;
    for (xmlLinkPtr lk = xmlListFront(l); xmlLinkGetData(lk);) {
        auto *it = static_cast<const Item *>(xmlLinkGetData(lk));
        if (prev) {
            ASSERT_LE(prev->key, it->key);
            if (prev->key == it->key) {
                // The Items lie in one array and were pushed in index order, so a lower address
                // means an earlier push.
                ASSERT_LT(prev, it);  // stable: pushed order kept among equals
            }
        }
        prev = it;
        xmlListPopFront(l);
        lk = xmlListFront(l);
    }
    xmlListDelete(l);
}

TEST_F(ListTest, WalkersStopWhenTheWalkerSaysSo) {
    xmlListPtr l = xmlListCreate(nullptr, byKey);
    for (int i = 0; i < 5; ++i) xmlListInsert(l, &items[i]);
    struct Ctx {
        int calls = 0;
        int stopAt;
    };
    // Counts before it decides, so the element that stops the walk is included in calls. The
    // comparison gives 0 exactly when the key equals stopAt.
    auto walker = [](const void *data, void *user) -> int {
        auto *c = static_cast<Ctx *>(user);
        ++c->calls;
        return static_cast<const Item *>(data)->key != c->stopAt;
    };
    Ctx fwd{0, 1};
    xmlListWalk(l, walker, &fwd);
    EXPECT_EQ(fwd.calls, 1);  // stops at the first element
    Ctx back{0, 3};
    xmlListReverseWalk(l, walker, &back);
    EXPECT_EQ(back.calls, 3);  // 5, 4, 3
    xmlListWalk(l, nullptr, nullptr);
    xmlListDelete(l);
}

TEST_F(ListTest, CopyAndDupKeepTheSourceAndOrder) {
    xmlListPtr src = xmlListCreate(countFree, byKey);
    for (int i = 0; i < 5; ++i) xmlListInsert(src, &items[i]);
    xmlListPtr dst = xmlListCreate(nullptr, byKey);
    xmlListInsert(dst, &items[7]);
    xmlListInsert(dst, &items[5]);
    EXPECT_EQ(xmlListCopy(dst, src), 0);
    // The copied 2 lands before the 2a already there, as the newcomer does with Insert.
    EXPECT_EQ(dump(dst), "1 2 2a 3 4 5 9 ");
    EXPECT_EQ(dump(src), "1 2 3 4 5 ");
    EXPECT_EQ(xmlListCopy(dst, nullptr), 1);

    xmlListPtr dup = xmlListDup(src);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dump(dup), "1 2 3 4 5 ");
    xmlListDelete(dup);  // no deallocator on the copy
    xmlListDelete(dst);
    // Both lists were created or duplicated without a deallocator, so deleting them leaves the
    // elements to src, which counts all five below.
    EXPECT_EQ(gFreed, 0);
    xmlListDelete(src);
    EXPECT_EQ(gFreed, 5);
}

TEST_F(ListTest, MergeMovesElementsWithoutRunningTheSecondDeallocator) {
    xmlListPtr a = xmlListCreate(nullptr, byKey);
    xmlListPtr b = xmlListCreate(countFree, byKey);
    xmlListInsert(a, &items[1]);  // 1
    xmlListInsert(a, &items[3]);  // 2
    xmlListPushBack(b, &items[6]);  // 2b
    xmlListPushBack(b, &items[4]);  // 3
    xmlListPushBack(b, &items[5]);  // 2a
    // Starting from "1 2", 2b goes in before 2, then 3 goes to the end, then 2a goes in before 2b.
    xmlListMerge(a, b);
    // Each element of b went in before its equals, in b's order.
    EXPECT_EQ(dump(a), "1 2a 2b 2 3 ");
    EXPECT_EQ(xmlListEmpty(b), 1);
    EXPECT_EQ(gFreed, 0);
    xmlListDelete(b);
    EXPECT_EQ(gFreed, 0);
    xmlListDelete(a);
}

/* ---- allocation failure -------------------------------------------------- */

TEST_F(ListTest, AllocationFailuresLeaveListsUsable) {
    using ostrel::test::allocFailSweep;
    auto r = allocFailSweep([&](size_t) {
        xmlListPtr l = xmlListCreate(nullptr, byKey);
        if (!l) return;
        int added = 0;
        // Insert and Append report success as 0, hence the comparison; the two push calls return 1
        // on success and can be added as they are. The sum must match the size whichever
        // allocation fails.
        for (int i = 0; i < 4; ++i) added += xmlListInsert(l, &items[i]) == 0;
        added += xmlListAppend(l, &items[4]) == 0;
        added += xmlListPushFront(l, &items[5]);
        added += xmlListPushBack(l, &items[6]);
        EXPECT_EQ(xmlListSize(l), added);
        xmlListDelete(l);
    });
    EXPECT_EQ(r.runs, 9u);  // list, sentinel, seven links
    EXPECT_EQ(r.leakyRuns, 0u);
}

TEST_F(ListTest, FailedCopyLeavesTheTargetAsItWas) {
    xmlListPtr src = xmlListCreate(nullptr, byKey);
    for (int i = 0; i < 4; ++i) xmlListInsert(src, &items[i]);
    xmlListPtr dst = xmlListCreate(countFree, byKey);
    xmlListInsert(dst, &items[7]);
    auto r = ostrel::test::allocFailSweep([&](size_t) {
        if (xmlListCopy(dst, src) != 0) {
            // The target is still the caller's, unchanged and usable.
            EXPECT_EQ(dump(dst), "9 ");
            // Links undone after a partial copy must not reach the target's deallocator, because
            // their elements belong to the source.
            EXPECT_EQ(gFreed, 0);
            return;
        }
        EXPECT_EQ(dump(dst), "1 2 4 5 9 ");
        // Put it back for the next run: remove the copies.
        gFreed = 0;
        // The target has countFree, so taking out the four copies raises the counter; it is set
        // back to zero afterwards or the next failing run would trip over it.
        for (int i = 0; i < 4; ++i) xmlListRemoveFirst(dst, &items[i]);
        gFreed = 0;
    });
    // One allocation for each of the four links copied.
    EXPECT_EQ(r.runs, 4u);
    EXPECT_EQ(r.leakyRuns, 0u);
    xmlListDelete(dst);
    xmlListDelete(src);

    auto d = ostrel::test::allocFailSweep([&](size_t) {
        xmlListPtr s = xmlListCreate(nullptr, byKey);
        if (!s) return;
        xmlListInsert(s, &items[0]);
        xmlListInsert(s, &items[1]);
        xmlListPtr copy = xmlListDup(s);
        if (copy) {
            // The insertions above are unchecked and may have failed, so the size is compared with
            // the source and not with 2.
            EXPECT_EQ(xmlListSize(copy), xmlListSize(s));
        }
        xmlListDelete(copy);
        xmlListDelete(s);
    });
    EXPECT_EQ(d.leakyRuns, 0u);
}

}  // namespace

namespace {
std::string gGeneric;
void captureGeneric(void *, const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // Appends instead of assigning, and adds a newline of its own, so a second report for the same
    // failure would show up as extra text.
    gGeneric += buf;
    gGeneric += '\n';
}
}  // namespace

// Allocation failures are reported through the thread's generic error
// function, one line each, naming what could not be allocated.
TEST_F(ListTest, AllocationFailuresReachTheGenericErrorFunction) {
    xmlSetGenericErrorFunc(nullptr, captureGeneric);
    const char *const expected[] = {"Cannot initialize memory for list\n",
                                    "Cannot initialize memory for sentinel\n",
                                    "Cannot initialize memory for new link\n"};
    // The number of the failing allocation picks the message: 1 is the list, 2 the sentinel, 3 the
    // first link. In the last case the list exists and the insertion is what fails.
    for (size_t n = 1; n <= 3; ++n) {
        gGeneric.clear();
        ostrel::test::AllocFailHooks hooks;
        hooks.failAt(n);
        xmlListPtr l = xmlListCreate(nullptr, byKey);
        if (l) {
            EXPECT_EQ(xmlListInsert(l, &items[0]), 1);
            xmlListDelete(l);
        }
        EXPECT_EQ(gGeneric, expected[n - 1]) << n;
    }
    // The setting outlives this test, so the capturing function is taken out again.
    xmlSetGenericErrorFunc(nullptr, nullptr);
}
