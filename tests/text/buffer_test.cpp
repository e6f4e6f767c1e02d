// The two buffer families: growth by scheme, head consumption, detach,
// immutable buffers, overlapping sources, the BOUNDED limit, quoted
// literals, conversions and allocation failure.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/error.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "text/buf.hpp"
#include "text/buf_input.hpp"

namespace {

using ostrel::test::AllocFailHooks;
using ostrel::test::allocFailSweep;

// Lets the tests pass plain literals to functions that take xmlChar; nothing is copied.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// Content comes through the accessor, which gives null for a buffer in error, so such a buffer
// prints as "<null>" and differs from an empty one.
std::string str(const xmlBuf *b) {
    const xmlChar *c = xmlBufContent(b);
    return c ? std::string(reinterpret_cast<const char *>(c), b->used) : std::string("<null>");
}
// Reads the fields directly; "<null>" means that the buffer has no block.
std::string str(const xmlBuffer *b) {
    return b->content ? std::string(reinterpret_cast<const char *>(b->content), b->used)
                      : std::string("<null>");
}

// Runs body with stderr captured and returns what was reported.
template <typename F>
std::string reported(F body) {
    // Google Test allows one stderr capture at a time, so calls to this helper must not be nested.
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------- growth

struct GrowthCase {
    xmlBufferAllocationScheme scheme;
    size_t sizes[3];  // sizes after appending 5, 20, then 40 bytes to an unsized buffer
};

// The need at each step is the total so far plus one byte for the terminator: 5 + 1 = 6, 25 + 1 =
// 26, 65 + 1 = 66. DOUBLE goes from 32 past 64 to 128 in the last step, because 64 does not hold
// 66.
const GrowthCase kGrowth[] = {
    {XML_BUFFER_SCHEME_DOUBLE, {16, 32, 128}},   // 6 + 10, then doubling to 26 and 66
    {XML_BUFFER_SCHEME_EXACT, {16, 36, 76}},     // need + 10
    {XML_BUFFER_SCHEME_IO, {16, 32, 128}},       // as DOUBLE
    {XML_BUFFER_SCHEME_HYBRID, {6, 26, 66}},     // exactly the need below 4096 used
    {XML_BUFFER_SCHEME_BOUNDED, {16, 36, 76}},   // as EXACT
};
const size_t kAppend[] = {5, 20, 40};

// Runs both buffer families through the same appends and expects the same sizes, content and
// terminator after each step.
TEST(BufGrowth, EachSchemeGrowsAsItsRuleSays) {
    for (const auto &c : kGrowth) {
        SCOPED_TRACE(c.scheme);
        xmlBuf *buf = xmlBufCreateSize(0);
        ASSERT_NE(buf, nullptr);
        EXPECT_EQ(buf->content, nullptr);  // no block until the first write
        buf->scheme = c.scheme;
        xmlBuffer *buffer = xmlBufferCreateSize(0);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->content, nullptr);
        // The field is set directly because xmlBufferSetAllocationScheme ignores some of the
        // schemes in the table.
        buffer->scheme = c.scheme;
        std::string want;
        for (int i = 0; i < 3; ++i) {
            // Each piece has its own letter, so bytes lost or misplaced by a growth show in the
            // comparison.
            std::string piece(kAppend[i], static_cast<char>('a' + i));
            want += piece;
            ASSERT_EQ(xmlBufAdd(buf, X(piece.c_str()), static_cast<int>(piece.size())), 0);
            // A length of -1 means up to the terminator; the call above passes the length itself,
            // so both forms are covered.
            ASSERT_EQ(xmlBufferAdd(buffer, X(piece.c_str()), -1), 0);
            EXPECT_EQ(buf->size, c.sizes[i]);
            EXPECT_EQ(buffer->size, c.sizes[i]);
            // The 32-bit copy of the size has to follow each growth.
            EXPECT_EQ(buf->compatSize, c.sizes[i]);
            EXPECT_EQ(str(buf), want);
            EXPECT_EQ(str(buffer), want);
            EXPECT_EQ(buf->content[buf->used], 0);
            EXPECT_EQ(buffer->content[buffer->used], 0);
        }
        xmlBufFree(buf);
        xmlBufferFree(buffer);
    }
}

TEST(BufGrowth, HybridDoublesFrom4096BytesUsed) {
    for (size_t used : {4095u, 4096u}) {
        xmlBuf *buf = xmlBufCreateSize(0);
        xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_HYBRID);
        std::string fill(used, 'x');
        ASSERT_EQ(xmlBufAdd(buf, X(fill.c_str()), -1), 0);
        EXPECT_EQ(buf->size, used + 1);
        ASSERT_EQ(xmlBufCat(buf, X("0123456789")), 0);
        // The rule looks at the bytes used before the append. With 4095 used, the new size is
        // exactly 4095 + 10 + 1 = 4106; with 4096 used, the old size 4097 is doubled to 8194.
        EXPECT_EQ(buf->size, used == 4095 ? used + 11 : 2 * (used + 1));
        xmlBufFree(buf);
    }
}

TEST(BufGrowth, GrowAndResizeFollowTheGrowthRule) {
    xmlBuf *buf = xmlBufCreateSize(10);  // size 11
    // A negative request is an error, while zero is a request for nothing and returns 0 rather
    // than the room.
    EXPECT_EQ(xmlBufGrow(buf, -1), -1);
    EXPECT_EQ(xmlBufGrow(buf, 0), 0);
    EXPECT_EQ(xmlBufGrow(buf, 4), 10);   // room enough: the room left
    EXPECT_EQ(xmlBufGrow(buf, 11), 110);  // used + n + 100 = 111
    EXPECT_EQ(buf->size, 111u);
    ASSERT_EQ(xmlBufAdd(buf, X("abc"), 3), 0);
    // Three bytes are used, so 111 - 3 - 1 = 107 are free and 108 do not fit. The size doubles to
    // 222, which leaves 222 - 3 - 1 = 218.
    EXPECT_EQ(xmlBufGrow(buf, 108), 218);  // size > n: doubled
    EXPECT_EQ(xmlBufResize(buf, 100), 1);   // already larger
    EXPECT_EQ(buf->size, 222u);
    EXPECT_EQ(str(buf), "abc");
    EXPECT_EQ(xmlBufGrow(nullptr, 1), -1);
    EXPECT_EQ(xmlBufResize(nullptr, 1), 0);
    xmlBufFree(buf);

    xmlBuffer *buffer = xmlBufferCreateSize(10);
    // Here the families differ: xmlBufGrow reports the room when nothing had to be done,
    // xmlBufferGrow returns 0.
    EXPECT_EQ(xmlBufferGrow(buffer, 4), 0);  // room enough: nothing to do
    EXPECT_EQ(xmlBufferGrow(buffer, 11), 110);
    // The request is UINT_MAX - 9, which still fits an unsigned, but the size that the growth rule
    // makes of it does not. The refusal returns 0 and leaves the size at 111.
    std::string text = reported([&] { EXPECT_EQ(xmlBufferResize(buffer, 4294967286u), 0); });
    EXPECT_NE(text.find("growing buffer past UINT_MAX"), std::string::npos) << text;
    EXPECT_EQ(buffer->size, 111u);
    EXPECT_EQ(xmlBufferGrow(nullptr, 1), -1);
    xmlBufferFree(buffer);
}

TEST(BufGrowth, ResizeOfAMostlyEmptyBlockCopiesOnlyTheContent) {
    xmlBuf *buf = xmlBufCreateSize(200);
    buf->scheme = XML_BUFFER_SCHEME_EXACT;
    xmlBufCat(buf, X("kept"));
    // Kept for the comparison of addresses alone; after the resize it no longer points to a live
    // block.
    const xmlChar *before = buf->content;
    // Four of 201 bytes are used, so moving just the content is cheaper than a reallocation that
    // may copy the whole block. EXACT then gives 1000 + 10.
    ASSERT_EQ(xmlBufResize(buf, 1000), 1);
    EXPECT_NE(buf->content, before);  // a fresh block, not a reallocation
    EXPECT_EQ(buf->size, 1010u);
    EXPECT_EQ(str(buf), "kept");
    xmlBufFree(buf);
}

TEST(BufCreate, DefaultSizeOfZeroOrLessStillHoldsTheTerminator) {
    // The default size is a global setting, so it is saved here and put back after the loop.
    int saved = *__xmlDefaultBufferSize();
    for (int def : {0, -5}) {
        *__xmlDefaultBufferSize() = def;
        xmlBuf *buf = xmlBufCreate();
        xmlBuffer *buffer = xmlBufferCreate();
        ASSERT_NE(buf, nullptr);
        ASSERT_NE(buffer, nullptr);
        // One byte is the smallest block that can hold an empty, terminated string. It leaves no
        // room, so the first append below has to grow.
        EXPECT_EQ(buf->size, 1u);
        EXPECT_EQ(buffer->size, 1u);
        EXPECT_EQ(xmlBufContent(buf)[0], 0);
        EXPECT_EQ(xmlBufferContent(buffer)[0], 0);
        EXPECT_EQ(xmlBufAvail(buf), 0u);
        EXPECT_EQ(xmlBufCat(buf, X("grows")), 0);
        EXPECT_EQ(xmlBufferCat(buffer, X("grows")), 0);
        EXPECT_EQ(str(buf), "grows");
        EXPECT_EQ(str(buffer), "grows");
        xmlBufFree(buf);
        xmlBufferFree(buffer);
    }
    *__xmlDefaultBufferSize() = saved;

    xmlBuf *buf = xmlBufCreate();
    // With the default restored, its value is the whole block size; no extra byte is added for the
    // terminator, unlike with xmlBufCreateSize.
    EXPECT_EQ(buf->size, static_cast<size_t>(saved));
    EXPECT_EQ(xmlBufGetAllocationScheme(buf), static_cast<int>(*__xmlBufferAllocScheme()));
    EXPECT_EQ(buf->ioBase, nullptr);
    xmlBufFree(buf);
    // These sizes leave no number for the extra terminator byte: adding one would wrap to 0.
    // Creation is refused instead.
    EXPECT_EQ(xmlBufCreateSize(SIZE_MAX), nullptr);
    EXPECT_EQ(xmlBufferCreateSize(UINT_MAX), nullptr);
}

TEST(BufCounters, AvailAddLenAndTheCompatibilityCopies) {
    xmlBuf *buf = xmlBufCreateSize(5);  // size 6
    EXPECT_EQ(xmlBufIsEmpty(buf), 1);
    EXPECT_EQ(xmlBufAvail(buf), 5u);
    // Writing at xmlBufEnd does not change the length. The bytes count once xmlBufAddLen claims
    // them, so the order is write first, then add.
    std::memcpy(xmlBufEnd(buf), "abcde", 5);
    // Six bytes would take the place kept for the terminator, so the call fails and the length
    // stays 0.
    EXPECT_EQ(xmlBufAddLen(buf, 6), -1);  // more than the room
    EXPECT_EQ(xmlBufAddLen(buf, 5), 0);
    EXPECT_EQ(xmlBufAvail(buf), 0u);  // full: used = size - 1
    EXPECT_EQ(xmlBufUse(buf), 5u);
    EXPECT_EQ(xmlBufLength(buf), 5u);
    EXPECT_EQ(xmlBufIsEmpty(buf), 0);
    EXPECT_EQ(xmlBufEnd(buf) - xmlBufContent(buf), 5);
    EXPECT_EQ(buf->compatUsed, 5u);

    // Code that lowers the 32-bit copy from outside is taken at its word.
    buf->compatUsed = 2;
    // The accessor does more than read: it carries the lowered copy back into used, so both
    // counters say 2 afterwards.
    EXPECT_EQ(xmlBufUse(buf), 2u);
    EXPECT_EQ(buf->used, 2u);
    xmlBufFree(buf);
}

// ---------------------------------------------------------- shrink, head

TEST(BufShrink, DropsTheHeadAndRefusesMoreThanTheContent) {
    xmlBuf *buf = xmlBufCreateSize(0);
    xmlBufCat(buf, X("hello world"));
    // Zero is both the result of dropping nothing and the sign of refusal. Twelve is more than the
    // eleven bytes held, so that call leaves the content whole.
    EXPECT_EQ(xmlBufShrink(buf, 0), 0u);
    EXPECT_EQ(xmlBufShrink(buf, 12), 0u);
    EXPECT_EQ(xmlBufShrink(buf, 6), 6u);
    EXPECT_EQ(str(buf), "world");
    EXPECT_EQ(buf->content[5], 0);
    xmlBufFree(buf);

    xmlBuffer *buffer = xmlBufferCreate();
    xmlBufferCat(buffer, X("hello world"));
    // This family reports too large a cut as -1, so a caller can tell it from a cut of 0.
    EXPECT_EQ(xmlBufferShrink(buffer, 12), -1);
    EXPECT_EQ(xmlBufferShrink(buffer, 0), 0);
    EXPECT_EQ(xmlBufferShrink(buffer, 6), 6);
    EXPECT_EQ(str(buffer), "world");
    EXPECT_EQ(xmlBufferAddHead(buffer, X("a new "), -1), 0);
    EXPECT_EQ(str(buffer), "a new world");
    // An empty string measured with -1 is an error, but an explicit length of 0 succeeds and
    // changes nothing.
    EXPECT_EQ(xmlBufferAddHead(buffer, X(""), -1), -1);
    EXPECT_EQ(xmlBufferAddHead(buffer, X("x"), 0), 0);
    EXPECT_EQ(xmlBufferShrink(nullptr, 1), -1);
    xmlBufferFree(buffer);
}

// Under the IO scheme a cut moves the content pointer forward and keeps the block's start in
// ioBase. The size counts from the content pointer, so it shrinks along with each cut.
TEST(BufShrink, IoSchemeAdvancesThenSlidesBackWhenTheHeadOutweighsTheRoom) {
    xmlBuf *buf = xmlBufCreateSize(15);  // size 16
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_IO), 0);
    EXPECT_EQ(buf->ioBase, buf->content);
    xmlBufCat(buf, X("0123456789"));
    EXPECT_EQ(xmlBufShrink(buf, 3), 3u);
    EXPECT_EQ(buf->content, buf->ioBase + 3);  // only the pointer moved
    EXPECT_EQ(buf->size, 13u);
    EXPECT_EQ(str(buf), "3456789");
    // The two cuts add up to 3 + 5 = 8 bytes, and 16 - 8 = 8 remain. At that balance the content
    // moves back to the start and the full 16 bytes are usable again.
    EXPECT_EQ(xmlBufShrink(buf, 5), 5u);  // 8 consumed >= 8 left: slide back
    EXPECT_EQ(buf->content, buf->ioBase);
    EXPECT_EQ(buf->size, 16u);
    EXPECT_EQ(str(buf), "89");

    // Growth keeps the consumed head in the same block.
    xmlBufShrink(buf, 1);
    std::string more(40, 'm');
    ASSERT_EQ(xmlBufCat(buf, X(more.c_str())), 0);
    EXPECT_EQ(str(buf), "9" + more);
    EXPECT_EQ(buf->content, buf->ioBase + 1);
    xmlBufEmpty(buf);
    // Emptying also gives up the consumed head, so the whole block is available again.
    EXPECT_EQ(buf->content, buf->ioBase);
    EXPECT_EQ(xmlBufUse(buf), 0u);
    xmlBufFree(buf);
}

// An xmlBuffer of the IO scheme, made the way the library makes one: by
// lending it to an xmlBuf that switches the scheme.
xmlBuffer *ioBuffer(const char *text) {
    // The block has 32 bytes, enough for the short texts used here without growing. The caller
    // owns the result and frees it with xmlBufferFree.
    xmlBuffer *buffer = xmlBufferCreateSize(31);
    xmlBuf *buf = xmlBufFromBuffer(buffer);
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_IO), 0);
    EXPECT_EQ(xmlBufCat(buf, X(text)), 0);
    // Ends the loan: buf must not be used after this call, and the same xmlBuffer comes back with
    // the IO scheme and its base pointer set.
    EXPECT_EQ(xmlBufBackToBuffer(buf), buffer);
    EXPECT_EQ(buffer->scheme, XML_BUFFER_SCHEME_IO);
    EXPECT_EQ(buffer->ioBase, buffer->content);
    return buffer;
}

TEST(BufShrink, AddHeadReusesTheConsumedHeadOfAnIoBuffer) {
    xmlBuffer *buffer = ioBuffer("abcdefghij");
    EXPECT_EQ(xmlBufferShrink(buffer, 4), 4);
    EXPECT_EQ(buffer->content, buffer->ioBase + 4);
    // Installed after the buffer exists, so the count covers just what xmlBufferAddHead allocates,
    // which has to be nothing.
    AllocFailHooks hooks;
    EXPECT_EQ(xmlBufferAddHead(buffer, X("XY"), 2), 0);
    EXPECT_EQ(hooks.allocations(), 0u);
    // Of the four consumed bytes, two are taken for "XY", so the content now starts at offset 2
    // instead of 4.
    EXPECT_EQ(buffer->content, buffer->ioBase + 2);
    EXPECT_EQ(str(buffer), "XYefghij");
    // No room left before the content for 3 more: the bytes move up.
    EXPECT_EQ(xmlBufferAddHead(buffer, X("123"), -1), 0);
    EXPECT_EQ(str(buffer), "123XYefghij");
    xmlBufferSetAllocationScheme(buffer, XML_BUFFER_SCHEME_EXACT);  // ignored for IO
    EXPECT_EQ(buffer->scheme, XML_BUFFER_SCHEME_IO);
    xmlBufferFree(buffer);
}

// ---------------------------------------------------------------- detach

TEST(BufDetach, HandsOutTheContentAndLeavesAnEmptyBuffer) {
    xmlBuf *buf = xmlBufCreate();
    xmlBufCat(buf, X("taken"));
    // Ownership of the block passes to the caller, who frees it with xmlFree. The buffer keeps no
    // pointer to it and falls back to size 0.
    xmlChar *c = xmlBufDetach(buf);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(c), "taken");
    xmlFree(c);
    EXPECT_EQ(xmlBufContent(buf), nullptr);
    EXPECT_EQ(xmlBufUse(buf), 0u);
    EXPECT_EQ(buf->size, 0u);
    EXPECT_EQ(xmlBufCat(buf, X("again")), 0);  // a new block on the next write
    EXPECT_EQ(str(buf), "again");
    xmlBufFree(buf);

    xmlBuffer *buffer = xmlBufferCreate();
    xmlBufferCat(buffer, X("taken"));
    c = xmlBufferDetach(buffer);
    EXPECT_STREQ(reinterpret_cast<char *>(c), "taken");
    xmlFree(c);
    EXPECT_EQ(buffer->content, nullptr);
    EXPECT_EQ(buffer->used, 0u);
    EXPECT_EQ(buffer->size, 0u);
    xmlBufferFree(buffer);
}

TEST(BufDetach, IoContentPastItsBaseComesBackAsAFreeableBlock) {
    xmlBuffer *buffer = ioBuffer("consumed:kept");
    // Cuts the nine bytes of "consumed:". That is less than the 23 left of 32, so the content is
    // not moved back and really starts inside the block, as the next check confirms.
    xmlBufferShrink(buffer, 9);
    ASSERT_NE(buffer->content, buffer->ioBase);
    // A pointer into the middle of a block cannot be freed, so detaching has to bring the content
    // to an address that can.
    xmlChar *c = xmlBufferDetach(buffer);
    EXPECT_STREQ(reinterpret_cast<char *>(c), "kept");
    xmlFree(c);  // the sanitizer rejects a pointer into the block
    EXPECT_EQ(buffer->ioBase, nullptr);
    xmlBufferFree(buffer);

    xmlBuf *buf = xmlBufCreateSize(31);
    xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_IO);
    xmlBufCat(buf, X("consumed:kept"));
    xmlBufShrink(buf, 9);
    ASSERT_NE(buf->content, buf->ioBase);
    c = xmlBufDetach(buf);
    EXPECT_STREQ(reinterpret_cast<char *>(c), "kept");
    xmlFree(c);
    xmlBufFree(buf);
}

TEST(BufDetach, RefusedForImmutableAndLentBuffers) {
    char mem[] = "caller";
    xmlBuf *buf = xmlBufCreateStatic(mem, 6);
    // The memory belongs to the caller. Handing it out as detached would invite an xmlFree on
    // something that was not allocated.
    EXPECT_EQ(xmlBufDetach(buf), nullptr);
    xmlBufFree(buf);
    xmlBuffer *buffer = xmlBufferCreateStatic(mem, 6);
    EXPECT_EQ(xmlBufferDetach(buffer), nullptr);
    xmlBufferFree(buffer);

    buffer = xmlBufferCreate();
    buf = xmlBufFromBuffer(buffer);
    // While on loan the block still belongs to the xmlBuffer, so it cannot be given away. The
    // refusal leaves the loan intact and it can be ended as usual.
    EXPECT_EQ(xmlBufDetach(buf), nullptr);
    EXPECT_EQ(xmlBufBackToBuffer(buf), buffer);
    xmlBufferFree(buffer);
}

// ------------------------------------------------------------- immutable

TEST(BufImmutable, StaticBuffersRefuseEveryWrite) {
    // Real read-only storage: a function that wrote before checking the scheme would crash here
    // instead of failing a comparison.
    static const char kText[] = "read only";
    void *mem = const_cast<char *>(kText);  // writing would fault
    xmlBuf *buf = xmlBufCreateStatic(mem, 9);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(xmlBufGetAllocationScheme(buf), XML_BUFFER_SCHEME_IMMUTABLE);
    EXPECT_EQ(xmlBufUse(buf), 9u);
    EXPECT_EQ(xmlBufAdd(buf, X("x"), 1), -1);
    EXPECT_EQ(xmlBufCat(buf, X("x")), -1);
    EXPECT_EQ(xmlBufCCat(buf, "x"), -1);
    EXPECT_EQ(xmlBufWriteQuotedString(buf, X("x")), -1);
    // Grow and resize answer with 0, not with the -1 that the writing calls give.
    EXPECT_EQ(xmlBufGrow(buf, 10), 0);
    EXPECT_EQ(xmlBufResize(buf, 100), 0);
    // Refused even for zero bytes, since the scheme is checked and not just the room.
    EXPECT_EQ(xmlBufAddLen(buf, 0), -1);
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_DOUBLE), -1);
    // Dropping the head moves a pointer and writes nothing: five bytes, "read ", are skipped.
    EXPECT_EQ(xmlBufShrink(buf, 5), 5u);  // reading on is allowed
    EXPECT_EQ(str(buf), "only");
    // The memory cannot take a terminator, so emptying has to show an empty string without writing
    // to it. The xmlBuffer made from the same bytes below still reads "read only".
    xmlBufEmpty(buf);
    EXPECT_EQ(xmlBufUse(buf), 0u);
    EXPECT_STREQ(reinterpret_cast<char *>(xmlBufContent(buf)), "");
    xmlBufFree(buf);  // frees the record only
    EXPECT_EQ(xmlBufCreateStatic(nullptr, 3), nullptr);

    xmlBuffer *buffer = xmlBufferCreateStatic(mem, 9);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(xmlBufferAdd(buffer, X("x"), 1), -1);
    EXPECT_EQ(xmlBufferAddHead(buffer, X("x"), 1), -1);
    EXPECT_EQ(xmlBufferCat(buffer, X("x")), -1);
    EXPECT_EQ(xmlBufferGrow(buffer, 10), 0);
    EXPECT_EQ(xmlBufferResize(buffer, 100), 0);
    // These three writers return nothing, so the unchanged content afterwards is the proof that
    // they did nothing.
    xmlBufferWriteChar(buffer, "x");
    xmlBufferWriteCHAR(buffer, X("x"));
    xmlBufferWriteQuotedString(buffer, X("x"));
    EXPECT_EQ(str(buffer), "read only");
    xmlBufferFree(buffer);
    EXPECT_EQ(xmlBufferCreateStatic(mem, 0), nullptr);
    EXPECT_EQ(xmlBufferCreateStatic(nullptr, 3), nullptr);
}

TEST(BufScheme, SettingTheSchemeFollowsTheRules) {
    xmlBuf *buf = xmlBufCreate();
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_HYBRID), 0);
    EXPECT_EQ(xmlBufGetAllocationScheme(buf), XML_BUFFER_SCHEME_HYBRID);
    // A number that names no scheme is refused and leaves the buffer as it was.
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, static_cast<xmlBufferAllocationScheme>(6)), -1);
    // An owned block may not become immutable: nothing would free it.
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_IMMUTABLE), -1);
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_IO), 0);
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_DOUBLE), -1);  // IO stays
    EXPECT_EQ(xmlBufGetAllocationScheme(nullptr), -1);
    EXPECT_EQ(xmlBufSetAllocationScheme(nullptr, XML_BUFFER_SCHEME_EXACT), -1);
    xmlBufFree(buf);

    xmlBuffer *buffer = xmlBufferCreate();
    xmlBufferSetAllocationScheme(buffer, XML_BUFFER_SCHEME_DOUBLE);
    EXPECT_EQ(buffer->scheme, XML_BUFFER_SCHEME_DOUBLE);
    // This setter has no return value: values it does not accept are dropped silently, and the
    // earlier scheme has to stay in force.
    for (int s : {2, 3, 5, 9}) {
        xmlBufferSetAllocationScheme(buffer, static_cast<xmlBufferAllocationScheme>(s));
        EXPECT_EQ(buffer->scheme, XML_BUFFER_SCHEME_DOUBLE) << s;
    }
    xmlBufferSetAllocationScheme(nullptr, XML_BUFFER_SCHEME_EXACT);
    xmlBufferFree(buffer);
}

// --------------------------------------------------------------- overlap

TEST(BufOverlap, AddingTheBuffersOwnBytesSurvivesTheGrowth) {
    // The source lies inside the buffer that has to grow. Growing may move or free the old block,
    // so the source position must be kept as an offset, or the copy would read released memory.
    for (auto scheme : {XML_BUFFER_SCHEME_EXACT, XML_BUFFER_SCHEME_DOUBLE}) {
        xmlBuf *buf = xmlBufCreateSize(4);
        buf->scheme = scheme;
        xmlBufCat(buf, X("abcd"));
        // Five bytes are full with "abcd" and its terminator. The length -1 is measured from the
        // second byte, giving "bcd".
        ASSERT_EQ(xmlBufAdd(buf, xmlBufContent(buf) + 1, -1), 0);  // must grow
        EXPECT_EQ(str(buf), "abcdbcd");
        xmlBufFree(buf);

        xmlBuffer *buffer = xmlBufferCreateSize(4);
        buffer->scheme = scheme;
        xmlBufferCat(buffer, X("abcd"));
        ASSERT_EQ(xmlBufferAdd(buffer, buffer->content, 4), 0);
        EXPECT_EQ(str(buffer), "abcdabcd");
        // The source is "bcd" at offset 5 of "abcdabcd". Making room at the front moves those
        // bytes by three, so the copy has to follow them to their new place.
        ASSERT_EQ(xmlBufferAddHead(buffer, buffer->content + 5, 3), 0);
        EXPECT_EQ(str(buffer), "bcdabcdabcd");
        xmlBufferFree(buffer);
    }

    // The copying path: a roomy block replaced by a fresh one while the
    // source lies in the old one.
    xmlBuf *buf = xmlBufCreateSize(0);
    buf->scheme = XML_BUFFER_SCHEME_EXACT;
    std::string head(200, 'h');
    // A distinct first byte shows whether the copy started at the right offset; a run of equal
    // letters would hide that.
    head[0] = 'H';
    ASSERT_EQ(xmlBufCat(buf, X(head.c_str())), 0);
    ASSERT_EQ(xmlBufResize(buf, 305), 1);  // size 315: room 115
    // 200 + 150 + 1 = 351 bytes do not fit in 315, so the block is replaced.
    ASSERT_EQ(xmlBufAdd(buf, xmlBufContent(buf), 150), 0);
    EXPECT_EQ(str(buf), head + head.substr(0, 150));
    xmlBufFree(buf);
}

// --------------------------------------------------------------- bounded

TEST(BufBounded, RefusesToHoldTenMillionBytesAndStaysInError) {
    xmlBuf *buf = xmlBufCreateSize(0);
    ASSERT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_BOUNDED), 0);
    // With its terminator this text needs exactly 10,000,000 bytes, which already counts as too
    // long; one byte less needs 9,999,999 and is accepted below.
    std::string big(9999999, 'b');
    std::string text = reported([&] {
        EXPECT_EQ(xmlBufAdd(buf, X(big.c_str()), static_cast<int>(big.size())), -1);
    });
    EXPECT_NE(text.find("buffer error: text too long"), std::string::npos) << text;
    EXPECT_EQ(buf->error, XML_ERR_NO_MEMORY);
    EXPECT_EQ(xmlBufContent(buf), nullptr);
    // The error is sticky: even one byte that would easily fit is refused from now on.
    EXPECT_EQ(xmlBufCat(buf, X("x")), -1);
    xmlBufFree(buf);

    // One byte less fits.
    buf = xmlBufCreateSize(0);
    xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_BOUNDED);
    EXPECT_EQ(xmlBufAdd(buf, X(big.c_str()), static_cast<int>(big.size() - 1)), 0);
    EXPECT_EQ(xmlBufUse(buf), 9999998u);
    EXPECT_EQ(buf->error, 0);
    xmlBufFree(buf);

    // Grow caps the size at the limit, then refuses to pass it.
    buf = xmlBufCreateSize(6000000);
    xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_BOUNDED);
    // Claims three million bytes without writing them; this test looks at counters, not at
    // content.
    ASSERT_EQ(xmlBufAddLen(buf, 3000000), 0);
    // The size is 6,000,001, so exactly 3,000,000 bytes are free and the request is one too many.
    // Doubling would give 12,000,002, which is cut to the limit.
    EXPECT_EQ(xmlBufGrow(buf, 3000001), 10000000 - 3000000 - 1);  // doubling capped
    EXPECT_EQ(buf->size, 10000000u);
    reported([&] { EXPECT_EQ(xmlBufGrow(buf, 10000000), -1); });
    EXPECT_EQ(buf->error, XML_ERR_NO_MEMORY);
    xmlBufFree(buf);

    buf = xmlBufCreateSize(0);
    xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_BOUNDED);
    // The limit itself is out of reach for a resize, which reports failure as 0.
    reported([&] { EXPECT_EQ(xmlBufResize(buf, 10000000), 0); });
    xmlBufFree(buf);
}

// ---------------------------------------------------------------- quoted

struct QuotedCase {
    const char *in;
    const char *out;
};

// Double quotes are the first choice. A text with double quotes but no single ones is put in
// single quotes. When both appear, double quotes are used and the inner ones become &quot;, so
// "a\"b'c" keeps its apostrophe as it is.
const QuotedCase kQuoted[] = {
    {"abc", "\"abc\""},
    {"", "\"\""},
    {"it's", "\"it's\""},
    {"say \"hi\"", "'say \"hi\"'"},
    {"a\"b'c", "\"a&quot;b'c\""},
    {"\"'\"", "\"&quot;'&quot;\""},
};

TEST(BufQuoted, PicksTheQuoteOrEscapesWhenBothAppear) {
    for (const auto &c : kQuoted) {
        SCOPED_TRACE(c.in);
        xmlBuf *buf = xmlBufCreateSize(0);
        EXPECT_EQ(xmlBufWriteQuotedString(buf, X(c.in)), 0);
        EXPECT_EQ(str(buf), c.out);
        xmlBufFree(buf);
        xmlBuffer *buffer = xmlBufferCreateSize(0);
        // The xmlBuffer form returns nothing, so its result is judged by the content alone, and
        // the null call at the end just has to come back.
        xmlBufferWriteQuotedString(buffer, X(c.in));
        EXPECT_EQ(str(buffer), c.out);
        xmlBufferFree(buffer);
    }
    EXPECT_EQ(xmlBufWriteQuotedString(nullptr, X("x")), -1);
    xmlBufferWriteQuotedString(nullptr, X("x"));
}

// ------------------------------------------------------------ conversion

TEST(BufConvert, LendingABufferAndTakingItBack) {
    xmlBuffer *buffer = xmlBufferCreateSize(3);
    xmlBufferCat(buffer, X("abc"));
    // The xmlBuf works on the xmlBuffer's own block and remembers its owner in wrapped. Until it
    // is handed back, changes should go through buf.
    xmlBuf *buf = xmlBufFromBuffer(buffer);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(buf->wrapped, buffer);
    EXPECT_EQ(str(buf), "abc");
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_DOUBLE), 0);
    EXPECT_EQ(buffer->scheme, XML_BUFFER_SCHEME_DOUBLE);  // follows at once
    std::string more(100, 'd');
    // The need is 3 + 100 + 1 = 104 and the block may move. The xmlBuffer learns the new address
    // and counters when it is taken back on the next line.
    ASSERT_EQ(xmlBufCat(buf, X(more.c_str())), 0);
    ASSERT_EQ(xmlBufBackToBuffer(buf), buffer);
    EXPECT_EQ(str(buffer), "abc" + more);
    EXPECT_EQ(buffer->size, 128u);  // 4 doubled up to 104
    EXPECT_EQ(xmlBufferLength(buffer), 103);

    // Merging appends the content and always frees the xmlBuffer.
    buf = xmlBufCreateSize(0);
    xmlBufCat(buf, X(">"));
    // The xmlBuffer is consumed here and must not be used or freed again.
    EXPECT_EQ(xmlBufMergeBuffer(buf, buffer), 0);
    EXPECT_EQ(str(buf), ">abc" + more);
    EXPECT_EQ(xmlBufMergeBuffer(buf, xmlBufferCreateSize(0)), 0);
    // The temporary is given up even though there is nothing to merge into, so the test has
    // nothing left to free.
    EXPECT_EQ(xmlBufMergeBuffer(nullptr, xmlBufferCreate()), -1);
    EXPECT_EQ(xmlBufMergeBuffer(buf, nullptr), 0);

    // A buffer that wraps nothing is freed.
    EXPECT_EQ(xmlBufBackToBuffer(buf), nullptr);
    EXPECT_EQ(xmlBufBackToBuffer(nullptr), nullptr);
    EXPECT_EQ(xmlBufFromBuffer(nullptr), nullptr);
}

TEST(BufConvert, AFailedLoanStillReturnsTheBlock) {
    xmlBuffer *buffer = xmlBufferCreateSize(3);
    xmlBufferCat(buffer, X("abc"));
    xmlBuf *buf = xmlBufFromBuffer(buffer);
    {
        AllocFailHooks hooks;
        // Four bytes hold "abc" and the terminator, so appending five more needs an allocation,
        // and that first attempt is made to fail. The hooks end with this scope, so the later
        // append works again.
        hooks.failAt(1);
        reported([&] { EXPECT_EQ(xmlBufCat(buf, X("defgh")), XML_ERR_NO_MEMORY); });
    }
    EXPECT_EQ(buf->error, XML_ERR_NO_MEMORY);
    // Null reports that the loan went wrong, yet the block goes back to its owner. Without that,
    // the xmlBuffer would keep a stale pointer or the block would leak.
    EXPECT_EQ(xmlBufBackToBuffer(buf), nullptr);
    EXPECT_EQ(str(buffer), "abc");  // the xmlBuffer owns a live block
    EXPECT_EQ(xmlBufferCat(buffer, X("defgh")), 0);
    EXPECT_EQ(str(buffer), "abcdefgh");
    xmlBufferFree(buffer);
}

TEST(BufConvert, CountersTooBigForTheBufferAreClamped) {
    xmlBuffer *buffer = xmlBufferCreateSize(3);
    xmlBuf *buf = xmlBufFromBuffer(buffer);
    // Just the counters are forged; the real block has four bytes. The checks therefore compare
    // numbers and do not read the content through them. The 32-bit copies are set to INT_MAX, the
    // highest value they can show.
    buf->size = 3000000000u;  // as if the block were that large
    buf->compatSize = INT_MAX;
    std::string text = reported([&] { EXPECT_EQ(xmlBufBackToBuffer(buf), buffer); });
    EXPECT_NE(text.find("Allocated size too big for xmlBuffer"), std::string::npos) << text;
    EXPECT_EQ(buffer->size, static_cast<unsigned>(INT_MAX));
    EXPECT_EQ(buffer->used, 0u);

    buf = xmlBufFromBuffer(buffer);
    // Now the used count is too large as well, which has a message of its own. Both counters come
    // back as INT_MAX.
    buf->used = buf->size = 3000000000u;
    buf->compatUsed = buf->compatSize = INT_MAX;
    text = reported([&] { EXPECT_EQ(xmlBufBackToBuffer(buf), buffer); });
    EXPECT_NE(text.find("Used size too big for xmlBuffer"), std::string::npos) << text;
    EXPECT_EQ(buffer->used, static_cast<unsigned>(INT_MAX));
    EXPECT_EQ(buffer->size, static_cast<unsigned>(INT_MAX));
    xmlBufferFree(buffer);
}

// ------------------------------------------------------------------ dump

TEST(BufDump, WritesTheContentToAFile) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    xmlBuf *buf = xmlBufCreateSize(0);
    // Nothing has been appended yet, so there is no block and nothing is written.
    EXPECT_EQ(xmlBufDump(f, buf), 0u);  // no block
    xmlBufCat(buf, X("one,"));
    xmlBuffer *buffer = xmlBufferCreate();
    xmlBufferCat(buffer, X("two"));
    EXPECT_EQ(xmlBufDump(f, buf), 4u);
    EXPECT_EQ(xmlBufferDump(f, buffer), 3);
    EXPECT_EQ(xmlBufDump(f, nullptr), 0u);
    EXPECT_EQ(xmlBufferDump(f, nullptr), 0);
    std::rewind(f);
    // Zero-filled, so the seven bytes read back, 4 + 3, are followed by a terminator for the
    // string comparison.
    char got[16] = {};
    EXPECT_EQ(std::fread(got, 1, sizeof got, f), 7u);
    EXPECT_STREQ(got, "one,two");
    std::fclose(f);
    xmlBufFree(buf);
    xmlBufferFree(buffer);
}

// ---------------------------------------------------------------- errors

TEST(BufError, AFailedGrowthLeavesTheBufferInErrorForGood) {
    xmlBuf *buf = xmlBufCreateSize(2);
    xmlBufCat(buf, X("ab"));
    {
        AllocFailHooks hooks;
        // Growing by 50 from a block of three bytes needs an allocation, and this makes it fail.
        hooks.failAt(1);
        std::string text = reported([&] { EXPECT_EQ(xmlBufGrow(buf, 50), -1); });
        EXPECT_NE(text.find("growing buffer"), std::string::npos) << text;
    }
    EXPECT_EQ(buf->error, XML_ERR_NO_MEMORY);
    // Looks at the fields because the accessors hide the content of a buffer in error. The old
    // block and its text are still there and are released at the end.
    EXPECT_EQ(buf->used, 2u);  // unchanged
    EXPECT_STREQ(reinterpret_cast<char *>(buf->content), "ab");
    EXPECT_EQ(xmlBufGrow(buf, 1), -1);
    // From here on each call has to notice the error first: pointers come back null, counts 0,
    // writes fail, and xmlBufIsEmpty says -1 because neither yes nor no would be true.
    EXPECT_EQ(xmlBufContent(buf), nullptr);
    EXPECT_EQ(xmlBufEnd(buf), nullptr);
    EXPECT_EQ(xmlBufUse(buf), 0u);
    EXPECT_EQ(xmlBufAvail(buf), 0u);
    EXPECT_EQ(xmlBufIsEmpty(buf), -1);
    EXPECT_EQ(xmlBufAdd(buf, X("x"), 0), -1);
    EXPECT_EQ(xmlBufCat(buf, X("x")), -1);
    EXPECT_EQ(xmlBufAddLen(buf, 0), -1);
    EXPECT_EQ(xmlBufShrink(buf, 1), 0u);
    EXPECT_EQ(xmlBufResize(buf, 100), 0);
    EXPECT_EQ(xmlBufDetach(buf), nullptr);
    EXPECT_EQ(xmlBufWriteQuotedString(buf, X("x")), -1);
    EXPECT_EQ(xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_EXACT), -1);
    EXPECT_EQ(xmlBufDump(stdout, buf), 0u);
    xmlBufFree(buf);  // the content is still released
}

TEST(BufError, CreationGrowthAndAddUnderAllocationFailure) {
    // Wraps a sweep body so that the error output of each run is captured and dropped. The body is
    // copied into the returned function, so it can outlive this call.
    auto quiet = [](auto body) { return [body](size_t n) { reported([&] { body(n); }); }; };

    // Creation: NULL and nothing left behind.
    auto r = allocFailSweep(quiet([](size_t) {
        if (xmlBuf *b = xmlBufCreate()) xmlBufFree(b);
        if (xmlBuf *b = xmlBufCreateSize(10)) xmlBufFree(b);
        if (xmlBuf *b = xmlBufCreateSize(0)) xmlBufFree(b);
        if (xmlBuffer *b = xmlBufferCreate()) xmlBufferFree(b);
        if (xmlBuffer *b = xmlBufferCreateSize(10)) xmlBufferFree(b);
        static char mem[] = "m";
        if (xmlBuffer *b = xmlBufferCreateStatic(mem, 1)) xmlBufferFree(b);
        if (xmlBuf *b = xmlBufCreateStatic(mem, 1)) xmlBufFree(b);
        if (xmlBuffer *b = xmlBufferCreate()) {
            // Whether or not the loan can be made, the xmlBuffer stays with the caller, so it is
            // freed on the next line in both cases.
            if (xmlBuf *w = xmlBufFromBuffer(b)) xmlBufBackToBuffer(w);
            xmlBufferFree(b);
        }
    }));
    // A lower bound on the number of allocations that were made to fail, so the test cannot pass
    // by creating less than it lists.
    EXPECT_GE(r.runs, 13u);
    EXPECT_EQ(r.leakyRuns, 0u);

    // Growth and add, through every path a resize takes: the first block,
    // reallocation, the fresh copy of a roomy block and an IO block.
    for (bool io : {false, true}) {
        SCOPED_TRACE(io ? "IO block" : "plain block");
        r = allocFailSweep(quiet([io](size_t) {
            xmlBuf *b = xmlBufCreateSize(io ? 8 : 0);
            if (!b) return;
            if (io) xmlBufSetAllocationScheme(b, XML_BUFFER_SCHEME_IO);
            std::string big(300, 'q'), bigger(1700, 'Q');
            // rc carries the first failure through the chain, and each later step is skipped once
            // it is set. Whichever allocation fails, the checks below see the state it left
            // behind.
            int rc = xmlBufCat(b, X("first"));
            if (rc == 0) xmlBufShrink(b, 2);
            if (rc == 0) rc = xmlBufCat(b, X("second and longer"));
            if (rc == 0) rc = xmlBufCat(b, X(big.c_str()));
            // Resize signals success with 1 and grow with a count of 0 or more; both are mapped to
            // rc so that one test covers the whole chain.
            if (rc == 0 && xmlBufResize(b, 2000) != 1) rc = -1;
            if (rc == 0) rc = xmlBufCat(b, X(bigger.c_str()));  // roomy: a fresh copy
            if (rc == 0 && xmlBufGrow(b, 5000) < 0) rc = -1;
            if (rc != 0) {
                EXPECT_EQ(b->error, XML_ERR_NO_MEMORY);  // sticky
                EXPECT_EQ(xmlBufCat(b, X("x")), -1);
                EXPECT_EQ(xmlBufContent(b), nullptr);
            } else {
                // 5 bytes less the 2 cut leave 3, then 17 make 20, 300 make 320 and 1700 make
                // 2020. The resize and the final growth add no content.
                EXPECT_EQ(xmlBufUse(b), 2020u);
            }
            xmlBufFree(b);
        }));
        EXPECT_GE(r.runs, 5u);
        EXPECT_EQ(r.leakyRuns, 0u);
    }

    r = allocFailSweep(quiet([](size_t) {
        xmlBuffer *b = xmlBufferCreateSize(0);
        if (!b) return;
        // As in the chain above, a failed step stops the rest, here through the short-circuit of
        // &&.
        bool ok = xmlBufferCat(b, X("tail")) == 0;
        ok = ok && xmlBufferAddHead(b, X("head and more "), -1) == 0;
        std::string big(300, 'q');
        ok = ok && xmlBufferCat(b, X(big.c_str())) == 0;
        ok = ok && xmlBufferGrow(b, 1000) > 0;
        if (ok) {
            EXPECT_EQ(str(b), "head and more tail" + big);
        }
        // Unlike an xmlBuf, this family hides nothing after a failure: the old block has to stay
        // readable, with the terminator right after the used bytes.
        if (b->content) {
            EXPECT_EQ(b->content[b->used], 0);  // intact after a failure
        }
        xmlBufferFree(b);
    }));
    EXPECT_GE(r.runs, 4u);
    EXPECT_EQ(r.leakyRuns, 0u);
}

// --------------------------------------------------------- input windows

TEST(BufInput, WindowsFollowTheContent) {
    xmlBuf *buf = xmlBufCreateSize(0);
    xmlBufCat(buf, X("<doc/>"));
    _xmlParserInput in{};
    // Points the window at the whole content with the cursor at its start; end lies just past the
    // six bytes, on the terminator.
    EXPECT_EQ(xmlBufResetInput(buf, &in), 0);
    EXPECT_EQ(in.base, xmlBufContent(buf));
    EXPECT_EQ(in.cur, in.base);
    EXPECT_EQ(in.end, in.base + 6);

    in.cur += 2;
    // The window is saved as offsets before the append, because its pointers go stale when the
    // block moves. The base is at offset 0 and the cursor two bytes after it.
    size_t base = xmlBufGetInputBase(buf, &in);
    EXPECT_EQ(base, 0u);
    std::string more(500, ' ');
    xmlBufCat(buf, X(more.c_str()));  // the block moves
    // Rebuilds all three pointers from the saved offsets. The end now takes in the 500 appended
    // bytes as well.
    EXPECT_EQ(xmlBufSetInputBaseCur(buf, &in, base, 2), 0);
    EXPECT_EQ(in.base, xmlBufContent(buf));
    EXPECT_EQ(in.cur, in.base + 2);
    EXPECT_EQ(in.end, xmlBufEnd(buf));

    EXPECT_EQ(xmlBufResetInput(nullptr, &in), -1);
    EXPECT_EQ(xmlBufResetInput(buf, nullptr), -1);
    EXPECT_EQ(xmlBufGetInputBase(buf, nullptr), static_cast<size_t>(-1));
    EXPECT_EQ(xmlBufSetInputBaseCur(buf, nullptr, 0, 0), -1);

    // A cursor past the content is refused and leaves an empty window.
    reported([&] { EXPECT_EQ(xmlBufSetInputBaseCur(buf, &in, 2, 600), -1); });
    EXPECT_EQ(buf->error, ostrel::kErrBufOverflow);
    EXPECT_EQ(in.base, in.end);
    EXPECT_EQ(*in.cur, 0);
    xmlBufFree(buf);

    buf = xmlBufCreateSize(0);
    xmlBufCat(buf, X("abc"));
    static const xmlChar elsewhere[] = "x";
    // A base that does not point into the buffer cannot be turned into an offset. The call returns
    // 0, but it also puts the buffer in error, so the result must not be taken for a real offset.
    in.base = elsewhere;
    std::string text = reported([&] { EXPECT_EQ(xmlBufGetInputBase(buf, &in), 0u); });
    EXPECT_NE(text.find("Input reference outside of the buffer"), std::string::npos) << text;
    EXPECT_EQ(buf->error, ostrel::kErrBufOverflow);
    // The buffer is already in error, so even the offsets 0 and 0 are refused, and the window
    // again ends up on an empty string instead of keeping the foreign pointer.
    EXPECT_EQ(xmlBufSetInputBaseCur(buf, &in, 0, 0), -1);
    EXPECT_EQ(*in.base, 0);
    xmlBufFree(buf);

    // A buffer without a block still gives a terminated window.
    buf = xmlBufCreateSize(0);
    // Succeeds although no block exists. The window is empty but not null, so a parser can read
    // the terminator at the cursor without a special case.
    EXPECT_EQ(xmlBufResetInput(buf, &in), 0);
    ASSERT_NE(in.base, nullptr);
    EXPECT_EQ(*in.cur, 0);
    EXPECT_EQ(in.end, in.base);
    xmlBufFree(buf);
}

}  // namespace
