/*
 * Exercises the debugging allocator through its xmlMem* and *Loc entry points, checking returned
 * pointers, the byte and block counters and the exact text on the generic error channel. The
 * counters belong to the whole process, so most tests take a Counts snapshot and compare later
 * totals as differences from it. Environment triggers are read at initialisation, so the fixture
 * clears them and restarts the allocator around each test, and a test that sets one must restart
 * it again. Some tests replace the platform functions below the allocator to force failures or
 * fixed addresses; blocks made there are released before the default platform returns.
 */
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/runtime.h>
#include <ostrel/strings.h>

#include "alloc_fail.hpp"
#include "capture.hpp"
#include "core/debugmem.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using ostrel::test::GenericCapture;

// Distance from the start of a block's header to the client pointer. Tests use it to reach the
// tag, to predict client addresses and to build the smallest request whose total wraps around.
const size_t H = ostrel::detail::debugHeaderSize();

// The spelling of %p depends on the platform, so expected reports are built with the same
// conversion instead of a fixed hexadecimal form.
std::string ptrText(const void *p) {
    char b[64];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}
// Subtracts on integers because some callers pass addresses that belong to no live block, where
// pointer arithmetic would be undefined.
const void *headerAddr(const void *p) {
    return reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(p) - H);
}
// The tag report names the header address, H bytes below the pointer handed in, while freeError
// names the client pointer itself.
std::string tagError(const void *p) {
    return "Memory tag error occurs :" + ptrText(headerAddr(p)) + " \n\t bye\n";
}
// A refused release also passes through the breakpoint function. The number is 0 here because the
// tests using this text run with no breakpoint set.
std::string freeError(const void *p) {
    return "xmlMemFree(" + ptrText(p) + ") error\nxmlMallocBreakpoint reached on block 0\n";
}
const std::string kBreak0 = "xmlMallocBreakpoint reached on block 0\n";
const std::string kNoList = "Memory list not compiled (MEM_LIST not defined !)\n";

// Re-reads the environment into the allocator.
void reinit() {
    // Cleanup has to come first: xmlInitMemory returns -1 while the allocator is already running,
    // and the changed environment would stay unread.
    xmlCleanupMemory();
    ASSERT_EQ(xmlInitMemory(), 0);
}

// Everything written to a temporary stream by fn.
std::string captureStream(const std::function<void(FILE *)> &fn) {
    // When no temporary file can be made, the marker text is returned, so the caller's comparison
    // fails with a readable reason.
    FILE *f = std::tmpfile();
    if (!f) return "<no tmpfile>";
    fn(f);
    // A stream that was just written must be flushed or repositioned before it is read.
    std::fflush(f);
    std::rewind(f);
    std::string out;
    char b[256];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
    std::fclose(f);
    return out;
}

// The member initialisers read the counters when the object is created, so the place of the
// declaration in a test decides which blocks belong to the baseline.
struct Counts {
    int used = xmlMemUsed();
    int blocks = xmlMemBlocks();
};

// Each test starts with no trigger set and the platform allocator below.
class DebugMem : public ::testing::Test {
protected:
    void SetUp() override { clearTriggers(); }
    // An ASSERT that returns early can leave a test's own platform table installed, and that table
    // may be a local. The default platform is put back first, so that the restart in
    // clearTriggers() runs on it.
    void TearDown() override {
        ostrel::detail::setDebugPlatform(nullptr);
        clearTriggers();
    }
    // Unsetting the variables is not enough, because values read earlier stay in force until the
    // restart.
    static void clearTriggers() {
        unsetenv("XML_MEM_BREAKPOINT");
        unsetenv("XML_MEM_TRACE");
        reinit();
    }
    // The byte delta covers client sizes only, without headers: one request for 10 bytes is
    // expected as +10 and +1 block.
    static void expectCounts(const Counts &c, int usedDelta, int blocksDelta) {
        EXPECT_EQ(xmlMemUsed(), c.used + usedDelta);
        EXPECT_EQ(xmlMemBlocks(), c.blocks + blocksDelta);
    }
};

// Keeps a running total across every way of making a block, then releases them all and expects the
// baseline again.
TEST_F(DebugMem, CountsFollowEveryAllocationResizeAndRelease) {
    Counts c;
    GenericCapture cap;
    void *a = xmlMallocLoc(10, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    expectCounts(c, 10, 1);
    a = xmlReallocLoc(a, 30, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    expectCounts(c, 30, 1);
    // The copy counts its terminator: "hello" takes 6 bytes, so 30 + 6 = 36.
    char *s = xmlMemStrdupLoc("hello", __FILE__, __LINE__);
    ASSERT_STREQ(s, "hello");
    expectCounts(c, 36, 2);
    void *t = xmlMallocAtomicLoc(7, __FILE__, __LINE__);
    void *u = xmlReallocLoc(nullptr, 5, __FILE__, __LINE__);  // allocates
    // A request for zero bytes still yields a non-null pointer that counts as a block and has to
    // be released.
    void *z = xmlMemMalloc(0);
    ASSERT_TRUE(t && u && z);
    // 36 + 7 + 5 + 0 = 48 bytes in five blocks.
    expectCounts(c, 48, 5);
    // Client areas keep the platform's alignment and hold their bytes
    // across a resize.
    for (void *p : {a, static_cast<void *>(s), t, u, z})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    // Fills the old contents before growing from 5 to 4000 bytes, so that a move to a new address
    // must carry them over.
    std::memset(u, 'x', 5);
    u = xmlMemRealloc(u, 4000);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(std::memcmp(u, "xxxxx", 5), 0);
    expectCounts(c, 48 - 5 + 4000, 5);
    for (void *p : {a, static_cast<void *>(s), t, u, z}) xmlMemFree(p);
    // Releasing null and duplicating null are both silent; the empty capture below confirms that
    // neither is reported.
    xmlMemFree(nullptr);
    EXPECT_EQ(xmlMemoryStrdup(nullptr), nullptr);
    expectCounts(c, 0, 0);
    EXPECT_EQ(cap.text, "");
}

TEST_F(DebugMem, ShowAndDisplayWriteTheirFixedTexts) {
    void *a = xmlMemMalloc(100);
    std::string shown = captureStream([](FILE *f) { xmlMemShow(f, 5); });
    unsigned long used = 0, peak = 0;
    // Reads the two numbers out first, since earlier tests affect them. sscanf returns 2 even if
    // the text after the last number is wrong, so the whole string is rebuilt and compared next.
    ASSERT_EQ(std::sscanf(shown.c_str(), "      MEMORY ALLOCATED : %lu, MAX was %lu\n", &used, &peak),
              2)
        << shown;
    EXPECT_EQ(shown, "      MEMORY ALLOCATED : " + std::to_string(used) + ", MAX was " +
                         std::to_string(peak) + "\n");
    EXPECT_EQ(used, static_cast<unsigned long>(xmlMemUsed()));
    // The peak covers the whole process, so only a lower bound holds here; freshProcessNumbering
    // checks an exact value.
    EXPECT_GE(peak, used);
    xmlMemFree(a);
    xmlMemShow(nullptr, 0);  // nothing to write to

    EXPECT_EQ(captureStream([](FILE *f) { xmlMemDisplay(f); }), kNoList);
    // A count of zero or below writes nothing, whereas a count of 1 writes the notice.
    EXPECT_EQ(captureStream([](FILE *f) { xmlMemDisplayLast(f, 0); }), "");
    EXPECT_EQ(captureStream([](FILE *f) { xmlMemDisplayLast(f, -7); }), "");
    EXPECT_EQ(captureStream([](FILE *f) { xmlMemDisplayLast(f, 1); }), kNoList);
    xmlMemoryDump();
}

TEST_F(DebugMem, DisplayWithoutAStreamWritesTheListFileInTheCurrentDirectory) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time apart. The working
    // directory is shared by the whole process, so it is saved and put back.
    fs::path dir = fs::temp_directory_path() / ("ostrel_memlist_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    // A count of zero must not even create the file. The finding is stored and asserted after the
    // directory is restored, so that a failure cannot skip the cleanup.
    xmlMemDisplayLast(nullptr, 0);
    bool createdByZero = fs::exists(".memorylist");
    xmlMemDisplay(nullptr);
    std::ifstream in(".memorylist");
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::current_path(old);
    fs::remove_all(dir);
    EXPECT_FALSE(createdByZero);
    EXPECT_EQ(got, kNoList);
}

// Releases and resizes of pointers that are not live blocks are reported
// and change nothing; the allocator never reads memory it does not own.
TEST_F(DebugMem, BadReleasesAreReportedAndReleaseNothing) {
    // From here on this pointer serves as an address only; its memory has already been given back.
    void *freed = xmlMemMalloc(16);
    xmlMemFree(freed);
    void *foreign = std::malloc(64);
    char *block = static_cast<char *>(xmlMemMalloc(32));
    void *inside = block + 16;
    // The all-ones address gets its own first line in place of the tag report, so its expected
    // text is not built with tagError.
    void *ones = reinterpret_cast<void *>(UINTPTR_MAX);
    struct Case {
        const char *what;
        void *ptr;
        std::string report;
    } cases[] = {
        {"second release", freed, tagError(freed) + freeError(freed)},
        {"platform block", foreign, tagError(foreign) + freeError(foreign)},
        {"inside a block", inside, tagError(inside) + freeError(inside)},
        {"wiped pointer", ones, "trying to free pointer from freed area\n" + freeError(ones)},
    };
    // Taken while the 32-byte block is live, which is why its release at the end shows as -32
    // bytes and -1 block.
    Counts c;
    for (const Case &k : cases) {
        GenericCapture cap;
        xmlMemFree(k.ptr);
        EXPECT_EQ(cap.text, k.report) << k.what;
        expectCounts(c, 0, 0);
    }
    // A refused resize prints the tag line alone, without the two lines that a refused release
    // adds. The all-ones pointer is left out of this loop.
    for (const Case &k : {cases[0], cases[1], cases[2]}) {
        GenericCapture cap;
        EXPECT_EQ(xmlMemRealloc(k.ptr, 8), nullptr) << k.what;
        EXPECT_EQ(cap.text, tagError(k.ptr)) << k.what;
        expectCounts(c, 0, 0);
    }
    std::free(foreign);
    xmlMemFree(block);
    expectCounts(c, -32, -1);
}

TEST_F(DebugMem, AnOverwrittenHeaderIsCaughtByItsTag) {
    char *p = static_cast<char *>(xmlMemMalloc(8));
    uint32_t tag;
    // The tag is the first four bytes of the header. memcpy reads it without assuming alignment or
    // type at that address.
    std::memcpy(&tag, p - H, sizeof tag);
    EXPECT_EQ(tag, 0x5AA5u);
    uint32_t smashed = 0x41414141;
    std::memcpy(p - H, &smashed, sizeof smashed);
    Counts c;
    {
        GenericCapture cap;
        // With the wrong tag the block is neither released nor resized, so it stays in the counts.
        xmlMemFree(p);
        EXPECT_EQ(cap.text, tagError(p) + freeError(p));
        EXPECT_EQ(xmlMemRealloc(p, 100), nullptr);
    }
    expectCounts(c, 0, 0);
    // Putting the saved tag back makes the same block releasable, which shows that the refused
    // calls left the rest of its bookkeeping intact.
    std::memcpy(p - H, &tag, sizeof tag);
    xmlMemFree(p);
    expectCounts(c, -8, -1);
}

// SIZE_MAX - H + 1 is the smallest size that overflows once the header is added: with H at 32, for
// instance, the sum wraps to exactly 0. An unchecked sum would then ask the platform for far too
// little.
TEST_F(DebugMem, OversizedRequestsAreRefused) {
    char *keep = static_cast<char *>(xmlMemMalloc(4));
    std::memcpy(keep, "abc", 4);
    struct Case {
        std::function<void *()> call;
        const char *report;
    } cases[] = {
        {[] { return xmlMallocLoc(SIZE_MAX, "f", 1); }, "xmlMallocLoc : Unsigned overflow\n"},
        {[] { return xmlMemMalloc(SIZE_MAX - H + 1); }, "xmlMallocLoc : Unsigned overflow\n"},
        {[] { return xmlMallocAtomicLoc(SIZE_MAX - H + 1, "f", 1); },
         "xmlMallocAtomicLoc : Unsigned overflow\n"},
        {[keep] { return xmlReallocLoc(keep, SIZE_MAX, "f", 1); },
         "xmlReallocLoc : Unsigned overflow\n"},
        {[keep] { return xmlMemRealloc(keep, SIZE_MAX - H + 1); },
         "xmlReallocLoc : Unsigned overflow\n"},
    };
    Counts c;
    for (const Case &k : cases) {
        GenericCapture cap;
        EXPECT_EQ(k.call(), nullptr);
        EXPECT_EQ(cap.text, k.report);
        expectCounts(c, 0, 0);
    }
    // A refused resize leaves the old block live with its contents, so the caller still owns it.
    EXPECT_STREQ(keep, "abc");
    xmlMemFree(keep);
}

// Platform functions that fail every time, whatever the size.
void *noMemory(size_t) { return nullptr; }
void *noResize(void *, size_t) { return nullptr; }

TEST_F(DebugMem, PlatformFailureReturnsNullAndAFailedResizeKeepsTheBlock) {
    char *keep = xmlMemoryStrdup("kept");
    Counts c;
    // The release entry is null, so no block may be freed while this table is installed.
    ostrel::detail::DebugPlatform fail{noMemory, noResize, nullptr};
    ostrel::detail::setDebugPlatform(&fail);
    GenericCapture cap;
    EXPECT_EQ(xmlMallocLoc(8, "f", 1), nullptr);
    EXPECT_EQ(cap.text, "xmlMallocLoc : Out of free space\n");
    cap.text.clear();
    EXPECT_EQ(xmlMallocAtomicLoc(8, "f", 1), nullptr);
    EXPECT_EQ(cap.text, "xmlMallocAtomicLoc : Out of free space\n");
    cap.text.clear();
    // Duplicating a string and resizing fail without a message, unlike the two allocation calls
    // above; the capture was cleared just before and must stay empty.
    EXPECT_EQ(xmlMemoryStrdup("x"), nullptr);
    EXPECT_EQ(xmlMemRealloc(keep, 1000), nullptr);
    EXPECT_EQ(cap.text, "");
    expectCounts(c, 0, 0);
    ostrel::detail::setDebugPlatform(nullptr);
    // Still live and intact: it resizes and releases normally.
    EXPECT_STREQ(keep, "kept");
    keep = static_cast<char *>(xmlMemRealloc(keep, 1000));
    ASSERT_NE(keep, nullptr);
    EXPECT_STREQ(keep, "kept");
    // "kept" occupied 5 bytes in the snapshot, so growing it to 1000 adds 995, and releasing it
    // leaves -5.
    expectCounts(c, 995, 0);
    xmlMemFree(keep);
    expectCounts(c, -5, -1);
    EXPECT_EQ(cap.text, "");
}

// The allocator's entry points under the shared failure helper, with the
// helper's hooks standing in for the platform beneath the debug blocks.
TEST_F(DebugMem, FailingPlatformAllocationsLeakNothing) {
    // Static storage lets the capture-less lambda below use the table. The entries call the
    // library's allocation hooks, so a failure injected there reaches the debugging allocator as a
    // platform failure.
    static const ostrel::detail::DebugPlatform viaHooks{
        [](size_t n) { return xmlMalloc(n); }, [](void *p, size_t n) { return xmlRealloc(p, n); },
        [](void *p) { xmlFree(p); }};
    Counts c;
    GenericCapture cap;
    auto r = ostrel::test::allocFailSweep([](size_t) {
        ostrel::detail::setDebugPlatform(&viaHooks);
        void *a = xmlMemMalloc(10);
        void *b = xmlMallocAtomicLoc(20, "f", 2);
        char *s = xmlMemoryStrdup("abc");
        // Resizing null would allocate a fresh block, so the resize is skipped when the first
        // request failed. A failed resize leaves the old block live, hence the pointer is replaced
        // on success only.
        void *a2 = a ? xmlMemRealloc(a, 300) : nullptr;
        if (a2) a = a2;
        xmlMemFree(a);
        xmlMemFree(b);
        xmlMemFree(s);
        ostrel::detail::setDebugPlatform(nullptr);
    });
    // The body makes up to four platform requests, three allocations and one resize, matching the
    // four runs.
    EXPECT_EQ(r.runs, 4u);
    EXPECT_EQ(r.leakyRuns, 0u);
    expectCounts(c, 0, 0);
    EXPECT_NE(cap.text.find("xmlMallocLoc : Out of free space\n"), std::string::npos);
    // The reports for bad releases contain the word "error", so its absence shows that every
    // release was accepted.
    EXPECT_EQ(cap.text.find("error"), std::string::npos);
}

TEST_F(DebugMem, InitIsOnceUntilCleanupAndRereadsTheEnvironment) {
    // The fixture has already started the allocator, so a second start is refused.
    EXPECT_EQ(xmlInitMemory(), -1);
    setenv("XML_MEM_BREAKPOINT", "77", 1);
    {
        // Setting the variable has no effect until the next start; the breakpoint still reports 0.
        GenericCapture cap;
        xmlMallocBreakpoint();
        EXPECT_EQ(cap.text, kBreak0);  // not read yet
    }
    xmlCleanupMemory();
    xmlCleanupMemory();  // a second cleanup is harmless
    EXPECT_EQ(xmlInitMemory(), 0);
    EXPECT_EQ(xmlInitMemory(), -1);
    GenericCapture cap;
    xmlMallocBreakpoint();
    EXPECT_EQ(cap.text, "xmlMallocBreakpoint reached on block 77\n");
    cap.text.clear();
    // Text that is not a number and twenty digits, more than 64 bits can hold, both leave the
    // breakpoint at 0.
    for (const char *bad : {"", "abc", "99999999999999999999"}) {
        setenv("XML_MEM_BREAKPOINT", bad, 1);
        reinit();
        xmlMallocBreakpoint();
        EXPECT_EQ(cap.text, kBreak0) << bad;
        cap.text.clear();
    }
    // Blocks keep working across cleanup and a new start.
    void *p = xmlMemMalloc(3);
    xmlCleanupMemory();
    // Allocated after cleanup with no explicit start in between. Its release, and that of the
    // block from before the cleanup, must both be accepted without a report.
    void *q = xmlMemMalloc(3);
    xmlMemFree(p);
    xmlMemFree(q);
    EXPECT_EQ(cap.text, "");
}

// A fixed arena under the allocator makes the client address known, so
// XML_MEM_TRACE can name it before the block exists.
alignas(64) unsigned char arena[512];
// Returns the same address every time, so only one block may be live while the arena is installed.
void *arenaMalloc(size_t n) { return n <= sizeof arena ? arena : nullptr; }
// Resizes in place, which keeps the traced address the same before and after.
void *arenaRealloc(void *p, size_t n) { return p == arena && n <= sizeof arena ? p : nullptr; }
void arenaFree(void *) {}

TEST_F(DebugMem, TracedAddressIsAnnouncedOnEveryOperation) {
    ostrel::detail::DebugPlatform inArena{arenaMalloc, arenaRealloc, arenaFree};
    ostrel::detail::setDebugPlatform(&inArena);
    // The header sits at the start of the arena, so the client area begins H bytes in.
    void *client = arena + H;
    std::string at = ptrText(client);
    setenv("XML_MEM_TRACE", at.c_str(), 1);
    // The variable was set after the fixture's start, so the allocator needs another one to pick
    // up the address.
    reinit();
    GenericCapture cap;
    void *p = xmlMallocLoc(12, "f", 3);
    ASSERT_EQ(p, client);
    // A traced operation prints its own line and then calls the breakpoint function, which reports
    // block 0 because only the trace is set.
    EXPECT_EQ(cap.text, at + " : Malloc(12) Ok\n" + kBreak0);
    cap.text.clear();
    p = xmlReallocLoc(p, 20, "f", 4);
    ASSERT_EQ(p, client);
    EXPECT_EQ(cap.text, at + " : Realloced(12 -> 20) Ok\n" + kBreak0);
    cap.text.clear();
    xmlMemFree(p);
    EXPECT_EQ(cap.text, at + " : Freed()\n" + kBreak0);
    cap.text.clear();
    char *s = xmlMemStrdupLoc("traced", "f", 5);
    ASSERT_EQ(static_cast<void *>(s), client);
    EXPECT_EQ(cap.text, at + " : Strdup() Ok\n" + kBreak0);
    // This release is traced as well, so the capture is cleared after it and not before.
    xmlMemFree(s);
    cap.text.clear();
    p = xmlMallocAtomicLoc(1, "f", 6);
    EXPECT_EQ(cap.text, at + " : Malloc(1) Ok\n" + kBreak0);
    xmlMemFree(p);
}

// Runs in a fresh process (the death-test child), where the first block the
// allocator hands out is number 1: a resize keeps its number, and
// XML_MEM_BREAKPOINT=2 announces block 2 when it is made, resized and
// released.
bool freshProcessNumbering(std::string &why) {
    // Set before the restart so that the number is known before any block is made. Problems are
    // collected in a string because an expectation that fails in the child would not reach the
    // parent's results.
    setenv("XML_MEM_BREAKPOINT", "2", 1);
    xmlCleanupMemory();
    xmlInitMemory();
    GenericCapture cap;
    void *d = xmlMemMalloc(10);  // block 1
    d = xmlMemRealloc(d, 30);
    if (xmlMemUsed() != 30 || xmlMemBlocks() != 1) why += "counts after resize; ";
    xmlMemFree(d);
    std::string shown = captureStream([](FILE *f) { xmlMemShow(f, 0); });
    // The peak is 30, not 40: a resize from 10 to 30 replaces the old size instead of adding to
    // it.
    if (shown != "      MEMORY ALLOCATED : 0, MAX was 30\n") why += "show: " + shown;
    if (!cap.text.empty()) why += "block 1 announced; ";
    const std::string hit = "xmlMallocBreakpoint reached on block 2\n";
    void *a = xmlMemMalloc(8);  // block 2
    char *b = xmlMemoryStrdup("b");  // block 3
    // Block 3 exists by now, and the text still holds a single hit, for block 2.
    if (cap.text != hit) why += "on allocation: " + cap.text;
    a = xmlMemRealloc(a, 20);
    if (cap.text != hit + hit) why += "on resize: " + cap.text;
    xmlMemFree(b);
    xmlMemFree(a);
    if (cap.text != hit + hit + hit) why += "on release: " + cap.text;
    return why.empty();
}

TEST(DebugMemDeathTest, NumbersStartAtOneAndTheBreakpointNamesABlock) {
    // This style runs the test binary again for the child, so its block numbers and peak do not
    // include blocks made by other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit skips destructors and exit handlers, so the fixed exit code carries the verdict and
    // stderr is flushed by hand first.
    EXPECT_EXIT(
        {
            std::string why;
            bool ok = freshProcessNumbering(why);
            if (!ok) std::fprintf(stderr, "%s\n", why.c_str());
            std::fflush(stderr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DebugMem, ManyBlocksReleasedInAnyOrderBalance) {
    Counts c;
    std::vector<void *> blocks;
    // Sizes run from 0 to 96, so zero-byte blocks are part of the mix.
    for (int i = 0; i < 5000; ++i) blocks.push_back(xmlMemMalloc(static_cast<size_t>(i % 97)));
    // A fixed seed repeats the same order on each run, which keeps a failure reproducible.
    std::mt19937 rng(7);
    std::shuffle(blocks.begin(), blocks.end(), rng);
    GenericCapture cap;
    for (size_t i = 0; i < blocks.size(); i += 2) xmlMemFree(blocks[i]);
    // The 2500 odd positions that remain all become 3 bytes, some growing and most shrinking, for
    // 7500 bytes in total.
    for (size_t i = 1; i < blocks.size(); i += 2) blocks[i] = xmlMemRealloc(blocks[i], 3);
    expectCounts(c, 2500 * 3, 2500);
    for (size_t i = 1; i < blocks.size(); i += 2) xmlMemFree(blocks[i]);
    expectCounts(c, 0, 0);
    EXPECT_EQ(cap.text, "");
}

TEST_F(DebugMem, ThreadsShareTheCountsUnderTheLock) {
    Counts c;
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([t] {
            std::vector<void *> mine;
            for (int i = 0; i < 2000; ++i) {
                // Sizes range from 0 to 15. Every third block is then resized to 64 and every
                // fifth released at once, so the threads mix all three operations.
                mine.push_back(xmlMemMalloc(static_cast<size_t>(t + i % 13)));
                if (i % 3 == 0) mine.back() = xmlMemRealloc(mine.back(), 64);
                if (i % 5 == 0) {
                    xmlMemFree(mine.back());
                    mine.pop_back();
                }
            }
            for (void *p : mine) xmlMemFree(p);
        });
    // The counters are compared after all threads have finished; before that, the other threads'
    // live blocks would show up in them.
    for (auto &th : pool) th.join();
    expectCounts(c, 0, 0);
}

// The library itself runs on the debugging allocator once it is installed,
// and gives back every block it took.
TEST_F(DebugMem, LibraryCodeRunsOnItAndLeavesNothing) {
    // Start-up data and the old error record are dealt with before the switch, so that blocks from
    // one allocator do not reach the other's release function.
    xmlInitParser();
    xmlResetLastError();
    xmlFreeFunc f0;
    xmlMallocFunc m0, a0;
    xmlReallocFunc r0;
    xmlStrdupFunc s0;
    // Saves all five hooks, including the separate one for atomic blocks, so that the exact set
    // can be put back.
    xmlGcMemGet(&f0, &m0, &a0, &r0, &s0);
    Counts c;
    ASSERT_EQ(xmlMemSetup(xmlMemFree, xmlMemMalloc, xmlMemRealloc, xmlMemoryStrdup), 0);
    GenericCapture cap;
    int peakBlocks = 0;
    {
        xmlDictPtr dict = xmlDictCreate();
        ASSERT_NE(dict, nullptr);
        xmlDictPtr sub = xmlDictCreateSub(dict);
        for (int i = 0; i < 300; ++i) {
            std::string name = "name" + std::to_string(i);
            const xmlChar *n = xmlDictLookup(sub, reinterpret_cast<const xmlChar *>(name.c_str()), -1);
            ASSERT_NE(n, nullptr);
        }
        xmlBufferPtr buf = xmlBufferCreate();
        for (int i = 0; i < 500; ++i) xmlBufferCCat(buf, "some text that grows the buffer ");
        xmlChar *s = xmlStrdup(xmlBufferContent(buf));
        // Appending may move the string, so the returned pointer replaces the old one.
        s = xmlStrcat(s, reinterpret_cast<const xmlChar *>(" and more"));
        xmlChar *t = xmlStrncatNew(s, reinterpret_cast<const xmlChar *>("tail"), -1);
        char *u = xmlMemStrdup("hook");
        // Measured while everything is live. Without a clear rise, balanced counts would prove
        // nothing, since the library might not be using this allocator at all.
        peakBlocks = xmlMemBlocks() - c.blocks;
        xmlFree(u);
        xmlFree(t);
        xmlFree(s);
        xmlBufferFree(buf);
        xmlDictFree(sub);
        xmlDictFree(dict);
    }
    xmlResetLastError();
    // The old hooks return after every library object is gone: a debugging block handed to another
    // release function would carry an address that function never gave out.
    ASSERT_EQ(xmlGcMemSetup(f0, m0, a0, r0, s0), 0);
    EXPECT_GT(peakBlocks, 5);
    expectCounts(c, 0, 0);
    EXPECT_EQ(cap.text, "");
}

}  // namespace
