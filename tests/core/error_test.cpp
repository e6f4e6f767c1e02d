/*
 * Raises errors by hand, mostly through __xmlRaiseError or the parser's reporting functions, and
 * checks three results: the record kept as the last error, the text sent to the generic channel,
 * and the record given to a structured handler. GenericCapture collects the text, Received copies
 * the record, and FakeParser supplies a parser context with a known cursor, so no real parsing is
 * needed. Handlers, last error and warnings flag outlive a single test, which is why the ErrorTest
 * fixture resets them.
 */
#include <gtest/gtest.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>

#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "capture.hpp"
#include "core/parser_errors.hpp"

namespace {

using ostrel::test::FakeParser;
using ostrel::test::GenericCapture;

// Every test starts and ends with an empty last error and no structured
// handler on the main thread.
class ErrorTest : public ::testing::Test {
protected:
    // A structured handler left over from elsewhere would take the reports away from the generic
    // channel, and the captures would stay empty.
    void SetUp() override {
        xmlResetLastError();
        xmlSetStructuredErrorFunc(nullptr, nullptr);
    }
    // Many tests install a handler that points to a Received on their own stack, so it must be
    // removed before the next report. The warnings flag is set back to 1 here because the test
    // that clears it does not restore it.
    void TearDown() override {
        xmlResetLastError();
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        *__xmlGetWarningsDefaultValue() = 1;
    }
};

// Copies every field it needs out of the record during the callback, because the strings belong to
// the library and may be gone after the next report or reset. Null strings become empty ones,
// which keeps the comparisons simple.
struct Received {
    int calls = 0;
    void *data = nullptr;
    int domain = 0, code = 0, level = 0, line = 0, column = 0, extraInt = 0;
    std::string message, file, extra1, extra2;
    static void sink(void *data, xmlErrorPtr e) {
        auto *r = static_cast<Received *>(data);
        // Without a data pointer there is no object to write to, so the report is ignored.
        if (!r) return;
        r->calls++;
        // Kept so that a test can check which pointer the library passed to the handler.
        r->data = data;
        r->domain = e->domain;
        r->code = e->code;
        r->level = e->level;
        r->line = e->line;
        r->column = e->column;
        r->extraInt = e->extraInt;
        r->message = e->message ? e->message : "";
        r->file = e->file ? e->file : "";
        r->extra1 = e->extra1 ? e->extra1 : "";
        r->extra2 = e->extra2 ? e->extra2 : "";
    }
};

// --- default report layout ------------------------------------------------------

struct LayoutCase {
    const char *file;
    int domain;
    xmlErrorLevel level;
    int line;
    const char *message;
    const char *expected;
};

TEST_F(ErrorTest, DefaultLayoutByteForByte) {
    // Besides the location, the rows pin down the line ending: "bad thing" gains a newline, "odd
    // thing" already has one and gets no second, and an empty message gets none. A fatal level
    // prints the same word as an error, and level none prints no word at all.
    const LayoutCase cases[] = {
        {nullptr, XML_DOMAIN_PARSER, XML_LEVEL_WARNING, 3, "odd thing\n",
         "Entity: line 3: parser warning : odd thing\n"},
        {"doc.xml", XML_DOMAIN_PARSER, XML_LEVEL_WARNING, 3, "odd thing\n",
         "doc.xml:3: parser warning : odd thing\n"},
        {nullptr, XML_DOMAIN_PARSER, XML_LEVEL_ERROR, 4, "bad thing",
         "Entity: line 4: parser error : bad thing\n"},
        {"doc.xml", XML_DOMAIN_VALID, XML_LEVEL_FATAL, 4, "bad thing",
         "doc.xml:4: validity error : bad thing\n"},
        // No location for a tree error without file; "Entity" only for the
        // parser, DTD and schema domains.
        {nullptr, XML_DOMAIN_TREE, XML_LEVEL_ERROR, 4, "tree\n", "error : tree\n"},
        {nullptr, XML_DOMAIN_RELAXNGV, XML_LEVEL_ERROR, 9, "rng\n",
         "Entity: line 9: Relax-NG validity error : rng\n"},
        {nullptr, XML_DOMAIN_URI, XML_LEVEL_NONE, 0, "", "URI : "},
    };
    for (const auto &c : cases) {
        // A new capture for each row starts with empty text and gives the channel back at the end
        // of the pass.
        GenericCapture cap;
        // A non-parser domain gets no context; xmlParserError selects the
        // default layout through the generic channel.
        __xmlRaiseError(nullptr, xmlParserError, nullptr, nullptr, nullptr, c.domain, 5, c.level,
                        c.file, c.line, nullptr, nullptr, nullptr, 0, 0, "%s", c.message);
        EXPECT_EQ(cap.text, c.expected) << c.expected;
    }
}

TEST_F(ErrorTest, ParserErrorPrintsLocationMessageAndExcerpt) {
    // The second line starts at offset 4, so cursor 12 lies 8 characters into it, and the caret is
    // expected after 8 spaces.
    const char *text = "<a>\n  <b x='1'>text</b>\n</a>\n";
    FakeParser p("doc.xml", text, 12, 2);  // cursor on '1'
    GenericCapture cap;
    // With no extra information the message is just the table text for the code; the next test
    // shows the form with a suffix.
    ostrel::xmlFatalErrCode(&p.ctxt, XML_ERR_GT_REQUIRED, nullptr);
    EXPECT_EQ(cap.text,
              "doc.xml:2: parser error : expected '>'\n"
              "  <b x='1'>text</b>\n"
              "        ^\n");
    EXPECT_EQ(p.ctxt.lastErrorCode, XML_ERR_GT_REQUIRED);
    EXPECT_EQ(p.ctxt.wellFormed, 0);
    // A fatal error stops the SAX events because recovery is off in a new FakeParser. The recovery
    // test further down shows the other case.
    EXPECT_EQ(p.ctxt.saxDisabled, 1);
    // Recorded on the context and copied to the thread.
    ASSERT_NE(xmlCtxtGetLastError(&p.ctxt), nullptr);
    EXPECT_STREQ(p.ctxt.lastError.file, "doc.xml");
    EXPECT_EQ(p.ctxt.lastError.line, 2);
    ASSERT_NE(xmlGetLastError(), nullptr);
    // The thread's copy is separate from the context's record, but its context field still points
    // to the parser that raised the error.
    EXPECT_EQ(xmlGetLastError()->code, XML_ERR_GT_REQUIRED);
    EXPECT_EQ(xmlGetLastError()->context, &p.ctxt);
    // The reset clears the context's code as well as its record, and a record with code 0 is
    // reported as no error at all.
    xmlCtxtResetLastError(&p.ctxt);
    EXPECT_EQ(xmlCtxtGetLastError(&p.ctxt), nullptr);
    EXPECT_EQ(p.ctxt.lastErrorCode, 0);
}

TEST_F(ErrorTest, ErrorInsideAnEntityPrintsBothLocations) {
    // Cursor 3 is the ampersand in the document and cursor 8 the "<" in the entity, 4 characters
    // into its second line. This gives carets after 3 and 4 spaces.
    FakeParser p("doc.xml", "<a>&e;</a>", 3, 1);
    p.pushEntity("one\ntwo <x", 8, 2);
    GenericCapture cap;
    ostrel::xmlFatalErrCode(&p.ctxt, XML_ERR_GT_REQUIRED, "in entity");
    // The entity input has no file name, so the report is located in the document that refers to
    // it, and the entity's own line and excerpt follow.
    EXPECT_EQ(cap.text,
              "doc.xml:1: parser error : expected '>': in entity\n"
              "<a>&e;</a>\n"
              "   ^\n"
              "Entity: line 2: \n"
              "two <x\n"
              "    ^\n");
    // The additional text is also stored on its own, apart from the formatted message.
    EXPECT_STREQ(p.ctxt.lastError.extra1, "in entity");
}

TEST_F(ErrorTest, ExcerptCutsLongLinesKeepsTabsAndStepsOffLineEnds) {
    struct Case {
        std::string text;
        size_t cursor;
        std::string expected;
    };
    std::string longLine(100, 'x');
    // The 100 character line is cut to 80, with the caret under the last one shown. Tabs before
    // the cursor are repeated in the marker line so that the caret lines up at any tab width. A
    // cursor on a line end shows the line it closes, and empty text still gives an empty line and
    // a caret.
    const Case cases[] = {
        {longLine, 90, std::string(80, 'x') + "\n" + std::string(79, ' ') + "^\n"},
        {"\tfoo\tbar", 5, "\tfoo\tbar\n\t   \t^\n"},
        {"abc\ndef", 3, "abc\n   ^\n"},
        {"abc\r\ndef", 5, "def\n^\n"},
        {"", 0, "\n^\n"},
    };
    for (const auto &c : cases) {
        xmlParserInput in{};
        // The input only points into the string of the case, which must stay alive while the
        // excerpt is printed.
        FakeParser::fill(in, nullptr, c.text.c_str(), c.cursor, 1);
        GenericCapture cap;
        xmlParserPrintFileContext(&in);
        EXPECT_EQ(cap.text, c.expected) << c.text;
    }
    // A null input and one without any text both print nothing, not even a caret.
    GenericCapture cap;
    xmlParserPrintFileContext(nullptr);
    xmlParserInput empty{};
    xmlParserPrintFileContext(&empty);
    EXPECT_EQ(cap.text, "");
}

TEST_F(ErrorTest, FileInfoNamesTheFileOrTheEntityLine) {
    xmlParserInput in{};
    FakeParser::fill(in, "a.xml", "x", 0, 7);
    GenericCapture cap;
    xmlParserPrintFileInfo(&in);
    // The same input without a name falls back to the entity form with the same line number.
    // Neither form ends in a newline, because the message is meant to follow directly.
    in.filename = nullptr;
    xmlParserPrintFileInfo(&in);
    xmlParserPrintFileInfo(nullptr);
    EXPECT_EQ(cap.text, "a.xml:7: Entity: line 7: ");
}

TEST_F(ErrorTest, XPathErrorsMarkThePositionInTheExpression) {
    // Position 4 is the "f" and gets a caret. The expression is 8 characters long, so 8 is just
    // past its end and 100 far beyond it; both print the message alone.
    for (int pos : {4, 100, 8}) {
        GenericCapture cap;
        __xmlRaiseError(nullptr, xmlParserError, nullptr, nullptr, nullptr, XML_DOMAIN_XPATH, 1207,
                        XML_LEVEL_ERROR, nullptr, 0, "1 + foo(", nullptr, nullptr, pos, 0,
                        "Invalid expression\n");
        std::string expected = "XPath error : Invalid expression\n";
        if (pos == 4) expected += "1 + foo(\n    ^\n";
        EXPECT_EQ(cap.text, expected) << pos;
    }
}

TEST_F(ErrorTest, ElementNodesAreNamedAndLocatedThroughTheTree) {
    // The tree is built from zeroed stack objects that only point at each other and at literals,
    // so nothing in this test may be freed.
    xmlDoc doc{};
    doc.type = XML_DOCUMENT_NODE;
    doc.url = reinterpret_cast<const xmlChar *>("main.xml");
    xmlNode elem{};
    elem.type = XML_ELEMENT_NODE;
    elem.name = reinterpret_cast<const xmlChar *>("item");
    elem.doc = &doc;
    elem.line = 7;
    xmlNode text{};
    text.type = XML_TEXT_NODE;
    text.parent = &elem;
    text.doc = &doc;
    elem.children = elem.last = &text;

    GenericCapture cap;
    // File and line are passed as null and 0, so both have to come from the node: the name from
    // the document's url, the line from the element.
    __xmlRaiseError(nullptr, xmlParserError, nullptr, nullptr, &elem, XML_DOMAIN_TREE, 5,
                    XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "bad\n");
    EXPECT_EQ(cap.text, "main.xml:7: element item: error : bad\n");
    // A text node takes its element's line.
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, &text, XML_DOMAIN_TREE, 5, XML_LEVEL_ERROR,
                    nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "bad\n");
    // This report used no channel argument, so its result is read from the thread's last error.
    ASSERT_NE(xmlGetLastError(), nullptr);
    EXPECT_STREQ(xmlGetLastError()->file, "main.xml");
    EXPECT_EQ(xmlGetLastError()->line, 7);

    // Behind an XInclude start marker the file is the marker's href; a
    // completed inclusion (end marker) in between is skipped.
    xmlNode start{}, endMark{}, inner{}, outerStart{};
    xmlAttr href{};
    xmlNode hrefText{};
    hrefText.type = XML_TEXT_NODE;
    hrefText.content = reinterpret_cast<xmlChar *>(const_cast<char *>("inc.xml"));
    href.type = XML_ATTRIBUTE_NODE;
    href.name = reinterpret_cast<const xmlChar *>("href");
    href.children = href.last = &hrefText;
    // Only the outer marker has an href, so the expected file name can come from nowhere else.
    outerStart.type = XML_XINCLUDE_START;
    outerStart.properties = &href;
    start.type = XML_XINCLUDE_START;  // its own inclusion has ended: no href needed
    endMark.type = XML_XINCLUDE_END;
    inner.type = XML_ELEMENT_NODE;
    inner.name = reinterpret_cast<const xmlChar *>("inner");
    inner.doc = &doc;
    inner.line = 3;
    // outerStart, start, endMark, inner are siblings in that order.
    outerStart.next = &start;
    // Going back from the inner element, the end marker closes the nearer start marker. That
    // leaves the outer one as the inclusion still open, and its href names the file.
    start.prev = &outerStart;
    start.next = &endMark;
    endMark.prev = &start;
    endMark.next = &inner;
    inner.prev = &endMark;
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, &inner, XML_DOMAIN_TREE, 5, XML_LEVEL_ERROR,
                    nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "bad\n");
    EXPECT_STREQ(xmlGetLastError()->file, "inc.xml");
    // The marker changes the file only; the line is still the element's own.
    EXPECT_EQ(xmlGetLastError()->line, 3);
}

// --- dispatch ---------------------------------------------------------------------

TEST_F(ErrorTest, CodeZeroStoresNothingAndCallsNoHandler) {
    // Both kinds of receiver are installed, so a call through either path would be noticed.
    Received r;
    xmlSetStructuredErrorFunc(&r, Received::sink);
    GenericCapture cap;
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_TREE, 0,
                    XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "nothing\n");
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(cap.calls, 0);
    EXPECT_EQ(xmlGetLastError(), nullptr);
}

TEST_F(ErrorTest, WarningsOffSuppressesWarningsOnly) {
    *__xmlGetWarningsDefaultValue() = 0;
    // The same handler serves both reports. The count of 1 at the end shows that it worked all
    // along and that the warning alone was held back, which was not stored as last error either.
    Received r;
    xmlSetStructuredErrorFunc(&r, Received::sink);
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_TREE, 5,
                    XML_LEVEL_WARNING, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "warn\n");
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(xmlGetLastError(), nullptr);
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_TREE, 5, XML_LEVEL_ERROR,
                    nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "err\n");
    EXPECT_EQ(r.calls, 1);
}

TEST_F(ErrorTest, StructuredHandlerReceivesTheRecord) {
    Received r;
    xmlSetStructuredErrorFunc(&r, Received::sink);
    GenericCapture cap;
    // The two integers before the format are the extra number and the column, here 33 and 5. The
    // arguments after the format are merged into the message before the handler sees it.
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_XPATH, 1204,
                    XML_LEVEL_ERROR, "f.xml", 12, "e1", "e2", nullptr, 33, 5, "value %d\n", 42);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.data, &r);
    EXPECT_EQ(r.domain, XML_DOMAIN_XPATH);
    EXPECT_EQ(r.code, 1204);
    EXPECT_EQ(r.level, XML_LEVEL_ERROR);
    EXPECT_EQ(r.message, "value 42\n");
    EXPECT_EQ(r.file, "f.xml");
    EXPECT_EQ(r.line, 12);
    EXPECT_EQ(r.column, 5);
    EXPECT_EQ(r.extraInt, 33);
    EXPECT_EQ(r.extra1, "e1");
    EXPECT_EQ(r.extra2, "e2");
    EXPECT_EQ(cap.calls, 0);  // exactly one receiver
}

TEST_F(ErrorTest, ThreadStructuredHandlerWinsOverTheSaxWarningSlot) {
    // The context's warning slot holds xmlParserWarning, which would print to the generic channel.
    // The capture stays empty because the thread's handler is asked first.
    FakeParser p("doc.xml", "<a/>", 0, 1);
    Received r;
    xmlSetStructuredErrorFunc(&r, Received::sink);
    GenericCapture cap;
    ostrel::xmlWarnFormat(&p.ctxt, XML_WAR_UNKNOWN_VERSION, "Unsupported version '%s'\n",
                          reinterpret_cast<const xmlChar *>("1.1"), nullptr);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.message, "Unsupported version '1.1'\n");
    EXPECT_EQ(cap.calls, 0);
    EXPECT_EQ(p.ctxt.lastErrorCode, 0);  // warnings do not store the code
}

TEST_F(ErrorTest, Sax2StructuredSlotGetsTheContextsUserData) {
    FakeParser p("doc.xml", "<a/>", 0, 1);
    Received r;
    // FakeParser sets up a version 1 table. The magic value marks it as SAX2, and only such a
    // table has its structured slot used.
    p.sax.initialized = XML_SAX2_MAGIC;
    p.sax.structuredError = Received::sink;
    // The slot is called with the user data and not with the parser context. Received::sink casts
    // that pointer, so it has to be a Received before anything is raised.
    p.ctxt.userData = &r;
    ostrel::xmlNsError(&p.ctxt, XML_NS_ERR_UNDEFINED_NAMESPACE, "Namespace prefix %s on %s is not defined\n",
                       reinterpret_cast<const xmlChar *>("p"), reinterpret_cast<const xmlChar *>("e"),
                       nullptr);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.domain, XML_DOMAIN_NAMESPACE);
    EXPECT_EQ(r.file, "doc.xml");
    // A namespace error has a flag of its own, separate from general well-formedness.
    EXPECT_EQ(p.ctxt.nsWellFormed, 0);
    EXPECT_EQ(p.ctxt.lastErrorCode, XML_NS_ERR_UNDEFINED_NAMESPACE);
}

TEST_F(ErrorTest, ClearedSaxSlotsSilenceTheParser) {
    FakeParser p("doc.xml", "<a/>", 0, 1);
    // The fatalError slot keeps its function, so the silence shows that even fatal errors are
    // delivered through the error slot. The record is stored on the context all the same.
    p.sax.error = nullptr;
    GenericCapture cap;
    ostrel::xmlFatalErrCode(&p.ctxt, XML_ERR_DOCUMENT_EMPTY, nullptr);
    EXPECT_EQ(cap.calls, 0);
    EXPECT_EQ(p.ctxt.lastError.code, XML_ERR_DOCUMENT_EMPTY);
}

// Globals, because the handler below ignores its context argument. A test that reads them must
// reset the counter first.
int customCalls;
std::string customText;
// Reads the first variable argument as a string, which is correct only because the library passes
// the finished message under the format "%s". The expectation on the format guards that agreement.
void custom(void *, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    customCalls++;
    customText = va_arg(ap, const char *);
    EXPECT_STREQ(fmt, "%s");
    va_end(ap);
}

TEST_F(ErrorTest, OtherPrintfHandlersGetTheBareMessage) {
    customCalls = 0;
    // The custom function gets no file, line or domain text, although a file and a line are given.
    // That layout is reserved for the library's own reporters.
    __xmlRaiseError(nullptr, custom, nullptr, nullptr, nullptr, XML_DOMAIN_IO, 1549,
                    XML_LEVEL_ERROR, "x.xml", 1, nullptr, nullptr, nullptr, 0, 0, "failed %s\n",
                    "here");
    EXPECT_EQ(customCalls, 1);
    EXPECT_EQ(customText, "failed here\n");
}

TEST_F(ErrorTest, MessagesAreFormattedWholeUpToTheCap) {
    Received r;
    xmlSetStructuredErrorFunc(&r, Received::sink);
    // Messages of up to 63999 characters arrive whole; 70000 is cut to 63999.
    for (size_t len : {149u, 150u, 151u, 5000u, 63999u, 70000u}) {
        std::string m(len, 'm');
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_TREE, 5,
                        XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "%s",
                        m.c_str());
        EXPECT_EQ(r.message.size(), std::min<size_t>(len, 63999)) << len;
    }
    // A null format is allowed and yields a fixed text in place of a message.
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_TREE, 5,
                    XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, nullptr);
    EXPECT_EQ(r.message, "No error message provided");
}

// --- records -----------------------------------------------------------------------

TEST_F(ErrorTest, CopyAndResetOwnTheirStrings) {
    __xmlRaiseError(nullptr, custom, nullptr, nullptr, nullptr, XML_DOMAIN_IO, 7, XML_LEVEL_ERROR,
                    "a.xml", 3, "one", "two", "three", 4, 5, "msg\n");
    xmlErrorPtr last = xmlGetLastError();
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(xmlCopyError(last, last), 0);  // onto itself: intact
    EXPECT_STREQ(last->message, "msg\n");
    EXPECT_STREQ(last->extra3, "three");

    xmlError copy{};
    ASSERT_EQ(xmlCopyError(last, &copy), 0);
    // Different pointers prove a deep copy, so resetting the copy below cannot free strings that
    // the last error still uses.
    EXPECT_NE(copy.message, last->message);
    EXPECT_STREQ(copy.message, "msg\n");
    EXPECT_STREQ(copy.file, "a.xml");
    EXPECT_EQ(copy.line, 3);
    EXPECT_EQ(copy.extraInt, 4);
    EXPECT_EQ(copy.column, 5);
    // Resetting frees the strings and zeroes the record, which makes it ready for another copy.
    xmlResetError(&copy);
    EXPECT_EQ(copy.code, 0);
    EXPECT_EQ(copy.message, nullptr);
    // Either side being null is refused with -1, and nothing is copied.
    EXPECT_EQ(xmlCopyError(nullptr, &copy), -1);
    EXPECT_EQ(xmlCopyError(last, nullptr), -1);

    // A record with code 0 is left alone (its pointers are not freed).
    char dummy[] = "not heap";
    xmlError empty{};
    empty.message = dummy;
    xmlResetError(&empty);
    EXPECT_EQ(empty.message, dummy);
    xmlResetError(nullptr);

    xmlResetLastError();
    EXPECT_EQ(xmlGetLastError(), nullptr);
}

TEST_F(ErrorTest, SimpleErrorReportsMemoryFailuresAsFatal) {
    Received r;
    xmlSetStructuredErrorFunc(&r, Received::sink);
    // For this code the function writes the message itself and raises the level to fatal, so no
    // format is passed. The last argument is appended after a colon and also kept as the first
    // extra string.
    __xmlSimpleError(XML_DOMAIN_TREE, XML_ERR_NO_MEMORY, nullptr, nullptr, "building doc");
    EXPECT_EQ(r.level, XML_LEVEL_FATAL);
    EXPECT_EQ(r.message, "Memory allocation failed : building doc\n");
    EXPECT_EQ(r.extra1, "building doc");
    __xmlSimpleError(XML_DOMAIN_TREE, XML_ERR_NO_MEMORY, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.message, "Memory allocation failed\n");
    // Any other code uses the caller's format and stays an ordinary error.
    __xmlSimpleError(XML_DOMAIN_IO, 1500, nullptr, "bad %s\n", "thing");
    EXPECT_EQ(r.level, XML_LEVEL_ERROR);
    EXPECT_EQ(r.message, "bad thing\n");
}

TEST_F(ErrorTest, RaisingUnderAllocationFailureLeaksNothing) {
    Received r;
    xmlSetStructuredErrorFunc(&r, Received::sink);
    auto result = ostrel::test::allocFailSweep([&](size_t) {
        std::string longMsg(400, 'z');
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_TREE, 5,
                        XML_LEVEL_ERROR, "f.xml", 1, "e1", "e2", "e3", 0, 0, "%s", longMsg.c_str());
        // Starts zeroed because the copy may fail in a run where an allocation fails. A record
        // with code 0 is then left alone by the reset that follows.
        xmlError copy{};
        xmlCopyError(xmlGetLastError(), &copy);
        xmlResetError(&copy);
        // The stored record must go before the body ends, or its strings would count as a leak of
        // the run.
        xmlResetLastError();
    });
    // Makes sure the sweep really covered several allocations, since a zero leak count over one or
    // two runs would say little.
    EXPECT_GT(result.runs, 5u);
    EXPECT_EQ(result.leakyRuns, 0u);
    // A failed message buffer prints the fallback text.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    GenericCapture cap;
    {
        // The inner block limits the failure to this one report, and the reset inside it frees the
        // record while the same hooks are in place.
        ostrel::test::AllocFailHooks hooks;
        hooks.failAt(1);
        __xmlRaiseError(nullptr, xmlParserError, nullptr, nullptr, nullptr, XML_DOMAIN_TREE, 5,
                        XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "lost\n");
        xmlResetLastError();
    }
    // The level prefix survives, while the text "lost" gives way to the fallback.
    EXPECT_EQ(cap.text, "error : out of memory error\n");
}

// --- the parser's reporting family ---------------------------------------------------

TEST(ParserErrorTable, KnownCodesAndTheRest) {
    EXPECT_STREQ(ostrel::parserErrorText(1), "internal error");
    EXPECT_STREQ(ostrel::parserErrorText(4), "Document is empty");
    EXPECT_STREQ(ostrel::parserErrorText(80), "Comment must not contain '--' (double-hyphen)");
    EXPECT_STREQ(ostrel::parserErrorText(110), "Name too long");
    // Negative codes, gaps inside the table and codes past its end all get the same text, so a
    // caller can print the result without a check.
    for (int code : {-1, 0, 2, 3, 9, 100, 111, 200})
        EXPECT_STREQ(ostrel::parserErrorText(code), "Unregistered error message") << code;
}

TEST_F(ErrorTest, StoppedParserIsSilentAndRecoveryKeepsEvents) {
    FakeParser p("doc.xml", "<a/>", 0, 1);
    GenericCapture cap;
    // With recovery on, a fatal error still marks the document as not well-formed, but the SAX
    // events keep coming.
    p.ctxt.recovery = 1;
    ostrel::xmlFatalErrFormatInt(&p.ctxt, XML_ERR_INVALID_CHAR, "Char 0x%X out of allowed range\n", 1);
    EXPECT_EQ(p.ctxt.wellFormed, 0);
    EXPECT_EQ(p.ctxt.saxDisabled, 0);
    EXPECT_EQ(p.ctxt.lastError.extraInt, 1);

    // Running out of memory is stronger than recovery: it ends the parser state and disables SAX
    // even with the flag set.
    ostrel::xmlErrMemory(&p.ctxt, "cannot grow");
    EXPECT_EQ(p.ctxt.lastErrorCode, XML_ERR_NO_MEMORY);
    EXPECT_EQ(p.ctxt.state, XML_PARSER_EOF);
    EXPECT_EQ(p.ctxt.saxDisabled, 1);
    EXPECT_STREQ(p.ctxt.lastError.message, "Memory allocation failed : cannot grow\n");

    // Remembers the count so far. The four reports after it must add nothing, and the stored code
    // has to remain that of the memory failure, because the parser has already stopped.
    int calls = cap.calls;
    ostrel::xmlErrMemory(&p.ctxt, "again");
    ostrel::xmlFatalErrCode(&p.ctxt, XML_ERR_DOCUMENT_END, nullptr);
    ostrel::xmlValidityErr(&p.ctxt, 500, "v %s %s\n", nullptr, nullptr);
    __xmlErrEncoding(&p.ctxt, XML_ERR_INVALID_ENCODING, "enc %s%s\n", nullptr, nullptr);
    EXPECT_EQ(cap.calls, calls);
    EXPECT_EQ(p.ctxt.lastErrorCode, XML_ERR_NO_MEMORY);
}

TEST_F(ErrorTest, DuplicateAttributeAndEncodingReports) {
    FakeParser p("doc.xml", "<a b='1' b='2'/>", 9, 1);
    Received r;
    xmlSetStructuredErrorFunc(&r, Received::sink);
    const auto *b = reinterpret_cast<const xmlChar *>("b");
    // A null prefix gives the plain name, while the second call joins prefix and name with a
    // colon.
    ostrel::xmlErrDuplicateAttribute(&p.ctxt, nullptr, b);
    EXPECT_EQ(r.message, "Attribute b redefined\n");
    EXPECT_EQ(r.code, XML_ERR_ATTRIBUTE_REDEFINED);
    ostrel::xmlErrDuplicateAttribute(&p.ctxt, reinterpret_cast<const xmlChar *>("p"), b);
    EXPECT_EQ(r.message, "Attribute p:b redefined\n");
    EXPECT_EQ(r.level, XML_LEVEL_FATAL);

    // A second parser, because the first has already recorded fatal errors and its flags would
    // prove nothing. The thread's handler is unchanged and receives these reports too.
    FakeParser q("doc.xml", "<a/>", 0, 1);
    __xmlErrEncoding(&q.ctxt, XML_ERR_UNSUPPORTED_ENCODING, "encoding not supported: %s\n",
                     reinterpret_cast<const xmlChar *>("EBCDIC-X"), nullptr);
    EXPECT_EQ(r.message, "encoding not supported: EBCDIC-X\n");
    EXPECT_EQ(r.extra1, "EBCDIC-X");
    EXPECT_EQ(q.ctxt.lastErrorCode, XML_ERR_UNSUPPORTED_ENCODING);
    EXPECT_EQ(q.ctxt.wellFormed, 0);
    EXPECT_EQ(q.ctxt.saxDisabled, 1);
}

TEST_F(ErrorTest, ValidityReportsGoThroughTheValidationContext) {
    FakeParser p("doc.xml", "<a/>\n", 1, 1);
    GenericCapture cap;
    const auto *a = reinterpret_cast<const xmlChar *>("a");
    // FakeParser wires its validation context to xmlParserValidityError, with the parser context
    // as callback data. That pair is what leads this report to the generic channel.
    ostrel::xmlValidityErr(&p.ctxt, 534, "No declaration for element %s\n", a, nullptr);
    EXPECT_EQ(p.ctxt.valid, 0);
    EXPECT_EQ(p.ctxt.lastErrorCode, 534);
    // Raised errors print a space before the colon, unlike the direct calls to
    // xmlParserValidityError in the next test.
    EXPECT_EQ(cap.text, "doc.xml:1: validity error : No declaration for element a\n<a/>\n ^\n");
}

TEST_F(ErrorTest, ValidityErrorContinuationsSuppressTheNextLocation) {
    FakeParser p("doc.xml", "<a/>\n", 1, 1);
    GenericCapture cap;
    xmlParserValidityError(&p.ctxt, "first %d\n", 1);
    // A message that ends in a colon and a newline is printed bare. The message after it still has
    // its prefix and excerpt but lacks the file and line, so the reporter carries state from one
    // call to the next.
    xmlParserValidityError(&p.ctxt, "cont:\n");
    xmlParserValidityError(&p.ctxt, "after\n");
    EXPECT_EQ(cap.text,
              "doc.xml:1: validity error: first 1\n<a/>\n ^\n"
              "cont:\n"
              "validity error: after\n<a/>\n ^\n");
    cap.text.clear();
    xmlParserValidityWarning(&p.ctxt, "careful\n");
    // Without a context there is neither a location nor an excerpt, only the prefix and the
    // message.
    xmlParserValidityWarning(nullptr, "bare\n");
    EXPECT_EQ(cap.text,
              "doc.xml:1: validity warning: careful\n<a/>\n ^\n"
              "validity warning: bare\n");
}

TEST_F(ErrorTest, ParserWarningReporterWithAndWithoutContext) {
    FakeParser p("doc.xml", "<a/>", 2, 1);
    // The nameless entity on top of the stack brings the two-part output: first the document with
    // its excerpt, caret after 2 spaces, then the entity with a caret after 1.
    p.pushEntity("ent", 1, 4);
    GenericCapture cap;
    xmlParserWarning(&p.ctxt, "w %s\n", "x");
    EXPECT_EQ(cap.text, "doc.xml:1: warning: w x\n<a/>\n  ^\nEntity: line 4: \nent\n ^\n");
    cap.text.clear();
    xmlParserError(nullptr, "plain\n");
    EXPECT_EQ(cap.text, "error: plain\n");
}

// --- handlers ------------------------------------------------------------------------

TEST_F(ErrorTest, GenericHandlerSettersAndDefault) {
    // The test replaces both the function and its context, so the pair is saved here and put back
    // at the end.
    xmlGenericErrorFunc oldFn = *__xmlGenericError();
    void *oldCtx = *__xmlGenericErrorContext();
    xmlSetGenericErrorFunc(nullptr, nullptr);
    // Setting a null function selects the default one; the slot itself does not become null.
    EXPECT_EQ(*__xmlGenericError(), xmlGenericErrorDefaultFunc);
    // The default function prints to the thread's context, standard error
    // when none was set.
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    xmlSetGenericErrorFunc(f, nullptr);
    // The null passed as first argument shows that the function takes its stream from the thread's
    // context and not from this parameter.
    xmlGenericErrorDefaultFunc(nullptr, "to %s\n", "file");
    // A C stream needs a repositioning call between writing and reading, and the text starts at
    // offset 0.
    std::rewind(f);
    char buf[32] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "to file\n");
    std::fclose(f);

    // The context still points to the file just closed, so it has to be cleared before anything
    // else is printed.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    testing::internal::CaptureStderr();
    xmlGenericErrorDefaultFunc(nullptr, "to %s\n", "stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
    // The context was null before the call, so the default function has stored the stream it fell
    // back to.
    EXPECT_EQ(*__xmlGenericErrorContext(), stderr);

    xmlGenericErrorFunc mine = GenericCapture::sink;
    // Takes the address of a function pointer, hence the local variable. A null address selects
    // the default function again.
    initGenericErrorDefaultFunc(&mine);
    EXPECT_EQ(*__xmlGenericError(), mine);
    initGenericErrorDefaultFunc(nullptr);
    EXPECT_EQ(*__xmlGenericError(), xmlGenericErrorDefaultFunc);
    *__xmlGenericError() = oldFn;
    *__xmlGenericErrorContext() = oldCtx;
}

}  // namespace
