/*
 * Exercises the replaceable allocation hooks, then the test helpers built on them that make a
 * chosen allocation fail and count live blocks. The hooks are process-wide, so a test that
 * installs its own must save the old set first and restore it.
 */
#include <gtest/gtest.h>
#include <ostrel/runtime.h>

#include <cstdlib>

#include "alloc_fail.hpp"

namespace {

void *myMalloc(size_t n) { return std::malloc(n); }

TEST(MemSetup, RejectsAnyNullHookAndKeepsTheOldOnes) {
    xmlFreeFunc f0;
    xmlMallocFunc m0;
    xmlReallocFunc r0;
    xmlStrdupFunc s0;
    ASSERT_EQ(xmlMemGet(&f0, &m0, &r0, &s0), 0);
    // Except where malloc itself is null, each call offers myMalloc, so a partly applied set would
    // show up as m1 differing from m0.
    EXPECT_EQ(xmlMemSetup(nullptr, myMalloc, r0, s0), -1);
    EXPECT_EQ(xmlMemSetup(f0, nullptr, r0, s0), -1);
    EXPECT_EQ(xmlMemSetup(f0, myMalloc, nullptr, s0), -1);
    EXPECT_EQ(xmlMemSetup(f0, myMalloc, r0, nullptr), -1);
    EXPECT_EQ(xmlGcMemSetup(f0, myMalloc, nullptr, r0, s0), -1);
    xmlFreeFunc f1;
    xmlMallocFunc m1;
    xmlReallocFunc r1;
    xmlStrdupFunc s1;
    xmlMemGet(&f1, &m1, &r1, &s1);
    EXPECT_EQ(f1, f0);
    EXPECT_EQ(m1, m0);
    EXPECT_EQ(r1, r0);
    EXPECT_EQ(s1, s0);
}

TEST(MemSetup, InstallsMallocAsBothAllocators) {
    xmlFreeFunc f0;
    xmlMallocFunc m0, a0;
    xmlReallocFunc r0;
    xmlStrdupFunc s0;
    xmlGcMemGet(&f0, &m0, &a0, &r0, &s0);
    ASSERT_EQ(xmlMemSetup(f0, myMalloc, r0, s0), 0);
    EXPECT_EQ(xmlMalloc, myMalloc);
    EXPECT_EQ(xmlMallocAtomic, myMalloc);
    // Restoring takes the five-hook form because xmlMemSetup would put one function in both malloc
    // slots and lose a0.
    ASSERT_EQ(xmlGcMemSetup(f0, m0, a0, r0, s0), 0);
    EXPECT_EQ(xmlMalloc, m0);
}

TEST(AllocFail, HelperFailsTheNthAllocationAndCountsLiveBlocks) {
    ostrel::test::AllocFailHooks hooks;
    // The first request succeeds and the second returns null without counting as live. The failure
    // happens once, so the later string copy succeeds and counts as one block.
    hooks.failAt(2);
    void *a = xmlMalloc(8);
    void *b = xmlMalloc(8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(hooks.hitFailure());
    EXPECT_EQ(hooks.live(), 1);
    xmlFree(a);
    EXPECT_EQ(hooks.live(), 0);
    char *s = xmlMemStrdup("abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(hooks.live(), 1);
    xmlFree(s);
}

TEST(AllocFail, SweepFindsALeakOnTheFailurePath) {
    // A body that "leaks" its first block when the second allocation fails;
    // the block is parked and released through the real allocator afterwards
    // so the sanitizer's leak check stays quiet.
    static void *parked = nullptr;
    auto r = ostrel::test::allocFailSweep([](size_t) {
        void *a = xmlMalloc(4);
        void *b = xmlMalloc(4);
        if (!b) {
            parked = a;
            return;
        }
        xmlFree(b);
        xmlFree(a);
    });
    std::free(parked);
    // Failing allocation 1 leaves a null and nothing behind. Failing allocation 2 parks a, which
    // is still live when the body returns, so the first leak is reported at 2.
    EXPECT_EQ(r.runs, 2u);
    EXPECT_EQ(r.leakyRuns, 1u);
    EXPECT_EQ(r.firstLeak, 2u);
}

}  // namespace
