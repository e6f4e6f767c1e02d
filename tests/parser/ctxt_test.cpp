// The parser context and the input cursor.
#include <gtest/gtest.h>

#include <ostrel/dict.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>

#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "parser/cursor.hpp"

namespace {

// A copy of one report. The text is copied into a string because the library's error record does
// not outlast the callback in a form the tests can rely on; a null message becomes an empty
// string.
struct Captured {
    int code;
    int level;
    std::string message;
};

// Points at the error list of the running fixture and is null between tests, when the callback
// drops what it gets.
std::vector<Captured> *gErrors = nullptr;

void capture(void *, xmlErrorPtr err) {
    if (gErrors) gErrors->push_back({err->code, err->level, err->message ? err->message : ""});
}

// Each test gets a fresh context and an empty error list. Reports reach the list through the
// process-wide structured handler, so tests of this fixture cannot run in parallel within one
// process.
class CtxtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list and the handler are in place before the context is created, so a report raised
        // during creation is captured too.
        gErrors = &errors;
        xmlSetStructuredErrorFunc(nullptr, capture);
        ctxt = xmlNewParserCtxt();
        ASSERT_NE(ctxt, nullptr);
    }
    void TearDown() override {
        // The context goes first, while the handler and the list it writes to are still valid.
        xmlFreeParserCtxt(ctxt);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        gErrors = nullptr;
    }
    // Pushes a memory input (a byte stream, so it can grow and switch).
    xmlParserInputPtr pushMemory(const std::string &bytes) {
        xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem(
            bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
        // Ownership moves along a chain: the buffer belongs to the input, and the pushed input
        // belongs to the context, which frees both. The returned pointer is therefore only
        // borrowed.
        xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
        EXPECT_GE(inputPush(ctxt, in), 0);
        return in;
    }
    // Walks the whole input with the cursor, collecting code points.
    std::vector<int> walk() {
        std::vector<int> out;
        // The guard ends the loop if the cursor ever stops advancing, so such a failure shows as a
        // wrong result and not as a hang. It also caps the walk at 100000 characters.
        for (int guard = 0; guard < 100000; guard++) {
            int len = 0;
            int c = xmlCurrentChar(ctxt, &len);
            // Zero means the end of the input here, and also an incomplete last character.
            if (c == 0) break;
            out.push_back(c);
            xmlNextChar(ctxt);
        }
        return out;
    }

    xmlParserCtxtPtr ctxt = nullptr;
    std::vector<Captured> errors;
};

TEST_F(CtxtTest, NewContextHasTheDocumentedDefaults) {
    EXPECT_EQ(ctxt->userData, ctxt);
    EXPECT_EQ(ctxt->wellFormed, 1);
    EXPECT_EQ(ctxt->valid, 1);
    EXPECT_EQ(ctxt->standalone, -1);
    EXPECT_EQ(ctxt->inputCapacity, 5);
    EXPECT_EQ(ctxt->nodeCapacity, 10);
    EXPECT_EQ(ctxt->nameCapacity, 10);
    EXPECT_EQ(ctxt->spaceCount, 1);
    // The space stack starts with one entry, -1, which is why the count above is 1 and not 0.
    EXPECT_EQ(*ctxt->currentSpace, -1);
    EXPECT_EQ(ctxt->inputCharset, 1);
    EXPECT_EQ(ctxt->nextInputId, 1);
    ASSERT_NE(ctxt->dict, nullptr);
    ASSERT_NE(ctxt->saxHandler, nullptr);
    // Ids are handed out from the context's counter, starting at the 1 checked above. These inputs
    // are never pushed, so the context does not own them and the test frees them itself.
    xmlParserInputPtr a = xmlNewInputStream(ctxt), b = xmlNewInputStream(ctxt);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(a->line, 1);
    EXPECT_EQ(a->column, 1);
    xmlFreeInputStream(a);
    xmlFreeInputStream(b);
}

TEST_F(CtxtTest, NullContextIsRefused) {
    EXPECT_EQ(xmlInitParserCtxt(nullptr), -1);
    // The report arrives although there is no context to take a handler from, because the handler
    // is installed process-wide.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().message, "Got NULL parser context\n");
    EXPECT_EQ(inputPush(nullptr, nullptr), -1);
    EXPECT_EQ(nodePop(nullptr), nullptr);
    EXPECT_EQ(xmlCtxtUseOptions(nullptr, 0), -1);
}

TEST_F(CtxtTest, CursorDecodesOneToFourByteCharacters) {
    // The literal is split before the last letter because b is a hex digit and would otherwise be
    // read as part of the \x9E escape.
    pushMemory("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "b");
    struct Step {
        int c, len;
    } want[] = {{'a', 1}, {0xE9, 2}, {0x20AC, 3}, {0x1D11E, 4}, {'b', 1}};
    for (const Step &s : want) {
        int len = 0;
        EXPECT_EQ(xmlCurrentChar(ctxt, &len), s.c);
        EXPECT_EQ(len, s.len);
        xmlNextChar(ctxt);
    }
    // Columns count characters, not bytes.
    EXPECT_EQ(ctxt->input->column, 6);
    // The column starts at 1 and five characters were passed, which gives 6; counting the 11 bytes
    // would give 12.
    EXPECT_TRUE(errors.empty());
}

// A read callback that hands out one byte per call, so every multi-byte
// character is split across grow boundaries.
struct Trickle {
    // The unread rest of the text: the next byte and how many bytes remain. The text itself
    // belongs to the test and must outlive the input.
    const char *p;
    size_t left;
};
int trickleRead(void *ctx, char *buf, int len) {
    auto *t = static_cast<Trickle *>(ctx);
    // Returning 0 tells the buffer that the stream has ended.
    if (t->left == 0 || len <= 0) return 0;
    *buf = *t->p++;
    t->left--;
    return 1;
}

TEST_F(CtxtTest, CharacterSplitAcrossGrowBoundaries) {
    std::string text = "x\xE2\x82\xAC\xF0\x9D\x84\x9E\xC3\xA9z";
    // The text is 11 bytes long for five characters, so the reader is called once per byte and the
    // euro sign alone takes three calls.
    Trickle t{text.data(), text.size()};
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateIO(trickleRead, nullptr, &t, XML_CHAR_ENCODING_NONE);
    xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
    inputPush(ctxt, in);
    // The first grow is asked for by hand, so that the window has data before the walk begins.
    xmlParserInputGrow(in, INPUT_CHUNK);
    EXPECT_EQ(walk(), (std::vector<int>{'x', 0x20AC, 0x1D11E, 0xE9, 'z'}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CtxtTest, InvalidUtf8IsReportedOnceThenReadAsLatin1) {
    // The literal is split after \xE9 because the c that follows is a hex digit. In UTF-8 the byte
    // 0xE9 opens a three-byte sequence, but 0x63 cannot continue one.
    pushMemory("ab\xE9" "cdef");
    std::vector<int> got = walk();
    EXPECT_EQ(got, (std::vector<int>{'a', 'b', 0xE9, 'c', 'd', 'e', 'f'}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 9);
    EXPECT_EQ(errors[0].level, 3);
    // The message quotes four bytes from the bad one on: 0xE9 and then c, d, e.
    EXPECT_EQ(errors[0].message,
              "Input is not proper UTF-8, indicate encoding !\nBytes: 0xE9 0x63 0x64 0x65\n");
    // The charset change is what keeps it to one report: from here on bytes are read as Latin-1,
    // where 0xE9 is a character in its own right.
    EXPECT_EQ(ctxt->inputCharset, 10);
    EXPECT_EQ(ctxt->wellFormed, 0);
}

TEST_F(CtxtTest, SequenceCutAtTheEndWaitsForMoreInput) {
    // 0xE2 announces three bytes and only two are there, so the character is unfinished and not
    // malformed.
    pushMemory("ab\xE2\x82");
    xmlNextChar(ctxt);
    xmlNextChar(ctxt);
    // The length starts at 7 so that the check below proves the call wrote 0 to it.
    int len = 7;
    EXPECT_EQ(xmlCurrentChar(ctxt, &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CtxtTest, OverlongPairFailsCurrentCharButNotNextChar) {
    // The pair C1 81 would decode to 0x41, a value that fits in one byte, so it is overlong. The
    // next-character call steps over both bytes without a report, while the current-character call
    // below rejects them and returns the first byte alone with length 1.
    pushMemory("\xC1\x81xyzw");
    xmlNextChar(ctxt);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(*ctxt->input->cur, 'x');
    // The reset drops the first input, so the same bytes can be read again from a clean state.
    xmlCtxtReset(ctxt);
    pushMemory("\xC1\x81xyzw");
    int len = 0;
    EXPECT_EQ(xmlCurrentChar(ctxt, &len), 0xC1);
    EXPECT_EQ(len, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 9);
}

TEST_F(CtxtTest, OutOfRangeCharacterIsReportedAndReturned) {
    // The three bytes are well-formed UTF-8, but the value is outside the characters XML allows.
    // The caller gets the report and still receives the value and its length, so it can step on.
    pushMemory("\xEF\xBF\xBEzzzz");  // U+FFFE
    int len = 0;
    EXPECT_EQ(xmlCurrentChar(ctxt, &len), 0xFFFE);
    EXPECT_EQ(len, 3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Char 0xFFFE out of allowed range\n");
}

TEST_F(CtxtTest, LineEndsCountOnceAndComeOutAsLineFeeds) {
    pushMemory("a\nb\r\nc\rd");
    std::vector<int> chars, lines;
    for (;;) {
        int len = 0;
        int c = xmlCurrentChar(ctxt, &len);
        if (c == 0) break;
        chars.push_back(c);
        lines.push_back(ctxt->input->line);
        xmlNextChar(ctxt);
    }
    EXPECT_EQ(chars, (std::vector<int>{'a', '\n', 'b', '\n', 'c', '\n', 'd'}));
    EXPECT_EQ(lines, (std::vector<int>{1, 1, 2, 2, 3, 3, 4}));
    // The column went back to 1 after the last line end, and passing d made it 2.
    EXPECT_EQ(ctxt->input->column, 2);
}

TEST_F(CtxtTest, SkipBlankCharsCountsLinesAndColumns) {
    pushMemory(" \t\n\n  x");
    // Six blanks are skipped: a space, a tab, two line feeds and two spaces. The line feeds move
    // the line from 1 to 3, and the two spaces after them move the column from 1 to 3.
    EXPECT_EQ(xmlSkipBlankChars(ctxt), 6);
    EXPECT_EQ(*ctxt->input->cur, 'x');
    EXPECT_EQ(ctxt->input->line, 3);
    EXPECT_EQ(ctxt->input->column, 3);
}

TEST_F(CtxtTest, ShrinkKeepsTheWindowBoundedOnALongStream) {
    std::string text(200000, 'a');
    // A line feed at offsets 0, 97, 194 and so on, so the line count is tested across window moves
    // as well.
    for (size_t i = 0; i < text.size(); i += 97) text[i] = '\n';
    Trickle t{text.data(), text.size()};
    // One byte per read is slow; hand out big chunks instead.
    auto chunkRead = [](void *ctx, char *buf, int len) -> int {
        auto *tr = static_cast<Trickle *>(ctx);
        // The copy is limited to the smaller of what is left and what the buffer asks for; at the
        // end this is 0, which ends the stream.
        size_t n = std::min<size_t>(tr->left, static_cast<size_t>(len));
        std::memcpy(buf, tr->p, n);
        tr->p += n;
        tr->left -= n;
        return static_cast<int>(n);
    };
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateIO(chunkRead, nullptr, &t, XML_CHAR_ENCODING_NONE);
    xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
    inputPush(ctxt, in);
    ostrel::grow(ctxt);
    // The line count starts at 1, as the input's own line number does.
    size_t seen = 0, lines = 1;
    ptrdiff_t widest = 0;
    for (;;) {
        ostrel::grow(ctxt);
        // Shrinking may move the window's contents, so nothing here keeps a pointer into the
        // window across rounds; positions are read from the input again each time.
        ostrel::shrink(ctxt);
        int len = 0;
        int c = ostrel::currentChar(ctxt, &len);
        if (c == 0) break;
        if (c == '\n') lines++;
        seen++;
        widest = std::max(widest, in->end - in->base);
        xmlNextChar(ctxt);
    }
    EXPECT_EQ(seen, text.size());
    EXPECT_EQ(static_cast<size_t>(in->line), lines);
    // More than half of the 200000 bytes must have been dropped from the front of the window, and
    // the widest window seen must stay under a tenth of the text.
    EXPECT_GT(in->consumed, 100000u);
    EXPECT_LT(widest, 20000);
}

TEST_F(CtxtTest, StopInsideACallDefersReleasingTheWindow) {
    xmlParserInputPtr in = pushMemory("<doc>some text</doc>");
    // Skips the five bytes of the start tag, so the held pointer stands at the s of some.
    in->cur += 5;
    const xmlChar *held = in->cur;
    {
        // While this object lives, stopping only marks the context as finished. The window is
        // released when the inner block ends, which the checks after it show.
        ostrel::CallScope scope(ctxt);
        xmlStopParser(ctxt);
        EXPECT_EQ(ctxt->state, XML_PARSER_EOF);
        EXPECT_EQ(ctxt->lastErrorCode, 111);
        // Still readable by a grammar routine holding this pointer.
        EXPECT_EQ(in->cur, held);
        EXPECT_EQ(std::memcmp(held, "some", 4), 0);
        EXPECT_NE(in->buffer, nullptr);
    }
    // The input structure itself survives with an empty window: the cursor sits on a zero byte at
    // the end, so a later read returns 0 and does not touch released memory.
    EXPECT_EQ(in->buffer, nullptr);
    EXPECT_EQ(*in->cur, 0);
    EXPECT_EQ(in->cur, in->end);
    int len = 0;
    EXPECT_EQ(xmlCurrentChar(ctxt, &len), 0);
}

TEST_F(CtxtTest, StopOutsideACallReleasesAtOnceKeepingTheBottomInput) {
    pushMemory("<a/>");
    pushMemory("<b/>");
    xmlStopParser(ctxt);
    // Of the two pushed inputs the upper one is removed. The bottom one stays, so the context's
    // input pointer remains usable, but its window is empty.
    EXPECT_EQ(ctxt->inputCount, 1);
    EXPECT_EQ(ctxt->input->buffer, nullptr);
    EXPECT_EQ(ctxt->input->base, ctxt->input->end);
}

TEST_F(CtxtTest, StringInputsCannotSwitchEncoding) {
    static const xmlChar text[] = "<a/>";
    xmlParserInputPtr in = xmlNewStringInputStream(ctxt, text);
    inputPush(ctxt, in);
    // The length is measured from the zero-terminated text. This input has no byte buffer behind
    // it, so there is nothing a decoder could be attached to.
    EXPECT_EQ(in->length, 4);
    EXPECT_EQ(xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF16LE), -1);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].message, "static memory buffer doesn't support encoding\n");
}

TEST_F(CtxtTest, SwitchToUtf16DecodesTheBufferedBytes) {
    // The length is given explicitly because the bytes contain zeros that would end a plain C
    // string: two for the byte order mark and two for each of eight characters make 18.
    std::string bytes("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18);
    pushMemory(bytes);
    ASSERT_EQ(xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF16LE), 0);
    xmlParserInputGrow(ctxt->input, INPUT_CHUNK);
    std::vector<int> got = walk();
    // The byte order mark is consumed by the switch and does not show up as a character.
    EXPECT_EQ(got, (std::vector<int>{'<', 'a', '>', 0xE9, '<', '/', 'a', '>'}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CtxtTest, Utf8SwitchSkipsTheByteOrderMark) {
    pushMemory("\xEF\xBB\xBFz");
    // The switch moves the cursor past the three bytes of the mark.
    EXPECT_EQ(xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8), 0);
    EXPECT_EQ(*ctxt->input->cur, 'z');
    EXPECT_EQ(xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_ERROR), -1);
    EXPECT_EQ(errors.back().code, 31);
}

TEST_F(CtxtTest, ResetKeepsTheDictionary) {
    // The pointer is kept to compare after the reset: the dictionary must still own it, and
    // looking up the same word must return the same address.
    const xmlChar *name = xmlDictLookup(ctxt->dict, reinterpret_cast<const xmlChar *>("kept"), -1);
    pushMemory("<a/>");
    ctxt->wellFormed = 0;
    xmlCtxtReset(ctxt);
    EXPECT_EQ(ctxt->inputCount, 0);
    EXPECT_EQ(ctxt->wellFormed, 1);
    EXPECT_TRUE(xmlDictOwns(ctxt->dict, name));
    EXPECT_EQ(xmlDictLookup(ctxt->dict, reinterpret_cast<const xmlChar *>("kept"), -1), name);
}

TEST_F(CtxtTest, NodeStackDepthLimitAndHugeOption) {
    pushMemory("<a/>");
    xmlNode dummy{};
    int i = 0, rc = 0;
    for (; i < 300 && rc >= 0; i++) rc = nodePush(ctxt, &dummy);
    // The loop also counts the call that failed, so 257 pushes succeeded and the 258th was
    // refused.
    EXPECT_EQ(i, 258);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().message, "Excessive depth in document: 256 use XML_PARSE_HUGE option\n");
    EXPECT_EQ(ctxt->state, XML_PARSER_EOF);

    xmlCtxtReset(ctxt);
    xmlCtxtUseOptions(ctxt, XML_PARSE_HUGE);
    // The initial capacity is 10, so a thousand pushes also make the stack grow several times.
    for (i = 0; i < 1000; i++) ASSERT_GE(nodePush(ctxt, &dummy), 0);
    EXPECT_EQ(ctxt->nodeCount, 1000);
}

TEST_F(CtxtTest, OptionsReportTheBitsNotApplied) {
    // The return value holds the bits that were not taken, so 0 below means the whole set was
    // applied.
    EXPECT_EQ(xmlCtxtUseOptions(ctxt, XML_PARSE_XINCLUDE), XML_PARSE_XINCLUDE);
    EXPECT_EQ(xmlCtxtUseOptions(ctxt, XML_PARSE_RECOVER | XML_PARSE_SUBST_ENTITIES | XML_PARSE_DROP_BLANKS),
              0);
    EXPECT_EQ(ctxt->recovery, 1);
    EXPECT_EQ(ctxt->substituteEntities, 1);
    EXPECT_EQ(ctxt->keepBlanks, 0);
    EXPECT_EQ(ctxt->recordLineNumbers, 1);
    EXPECT_NE(ctxt->options & XML_PARSE_DROP_BLANKS, 0);
}

TEST_F(CtxtTest, NodeInfoIsKeptSortedByNode) {
    xmlNode nodes[5]{};
    // The nodes are added out of order, and the array must come out ordered by address, as the
    // elements of one C++ array are.
    for (int i : {3, 0, 4, 1, 2}) {
        xmlParserNodeInfo info{&nodes[i], static_cast<unsigned long>(i), 1, 0, 0};
        xmlParserAddNodeInfo(ctxt, &info);
    }
    // A second record for the same node replaces the first: the length stays 5 and the lookup
    // finds position 42.
    xmlParserNodeInfo again{&nodes[2], 42, 1, 0, 0};
    xmlParserAddNodeInfo(ctxt, &again);
    ASSERT_EQ(ctxt->nodeInfoSequence.length, 5u);
    for (int i = 0; i < 5; i++) EXPECT_EQ(ctxt->nodeInfoSequence.array[i].node, &nodes[i]);
    const xmlParserNodeInfo *found = xmlParserFindNodeInfo(ctxt, &nodes[2]);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->beginPos, 42u);
    xmlNode other{};
    EXPECT_EQ(xmlParserFindNodeInfo(ctxt, &other), nullptr);
}

TEST_F(CtxtTest, IsLetterFollowsTheOlderNameRules) {
    EXPECT_EQ(xmlIsLetter('A'), 1);
    // 0xD7 is the multiplication sign, which lies among the Latin-1 letters but is not one.
    EXPECT_EQ(xmlIsLetter(0xD7), 0);
    EXPECT_EQ(xmlIsLetter(0x4E00), 1);
    EXPECT_EQ(xmlIsLetter(0x3007), 1);
    EXPECT_EQ(xmlIsLetter('1'), 0);
}

TEST(CtxtAlloc, NewContextAndInputsSurviveAllocationFailure) {
    auto r = ostrel::test::allocFailSweep([](size_t) {
        xmlParserCtxtPtr c = xmlNewParserCtxt();
        if (!c) return;
        xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem("<a/>", 4, XML_CHAR_ENCODING_NONE);
        xmlParserInputPtr in = buf ? xmlNewIOInputStream(c, buf, XML_CHAR_ENCODING_NONE) : nullptr;
        // Each step hands ownership on only when it succeeds: the buffer is freed here if no input
        // was made from it, and the input if the push failed. After a successful push, freeing the
        // context is enough.
        if (buf && !in) xmlFreeParserInputBuffer(buf);
        if (in && inputPush(c, in) < 0) xmlFreeInputStream(in);
        xmlFreeParserCtxt(c);
    });
    EXPECT_GT(r.runs, 3u);
    EXPECT_EQ(r.leakyRuns, 0u);
}

}  // namespace
