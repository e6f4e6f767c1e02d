// The document grammar, driven through a recording SAX2 handler.
#include <gtest/gtest.h>

#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns a copy of the message, because the library's error record may be reused by the next report.
struct Err {
    int code;
    int domain;
    int level;
    std::string message;
};

// A parser may hand over one run of text in several calls, so pieces gather in text and become one
// event. Handlers that can follow text flush first, which keeps the text ahead of what comes after
// it.
struct Recorder {
    std::vector<std::string> events;
    std::vector<Err> errors;
    std::string text;  // pending characters, merged
    void flush() {
        if (!text.empty()) events.push_back("text(" + text + ")");
        text.clear();
    }
};

// The callbacks get the parser context, not the recorder, so they reach it through this pointer.
// It is set only while a fixture test runs; onError checks it for null, and the other handlers
// rely on it being set.
Recorder *gRec = nullptr;

// Null prints as "-" and an empty string as nothing, so the two can be told apart: xmlns="" shows
// as " ns -=", a null prefix with an empty name.
std::string s(const xmlChar *p) { return p ? reinterpret_cast<const char *>(p) : "-"; }

void onError(void *, xmlErrorPtr e) {
    if (gRec) gRec->errors.push_back({e->code, e->domain, e->level, e->message ? e->message : ""});
}
void startDoc(void *) { gRec->events.push_back("startDocument"); }
void endDoc(void *) {
    gRec->flush();
    gRec->events.push_back("endDocument");
}
// Stands in for the tree builder's current node, so that blank runs can
// be judged ignorable.
bool gTrackNodes = false;
xmlNode gNode{};

// Namespaces come as pairs of prefix and name, attributes as groups of five pointers: local name,
// prefix, namespace name, value start and value end.
void startNs(void *ctx, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri, int nbNs,
             const xmlChar **ns, int nbAtts, int nbDef, const xmlChar **atts) {
    gRec->flush();
    std::string e = "start(" + s(prefix) + ":" + s(local) + " {" + s(uri) + "}";
    for (int i = 0; i < nbNs; i++) e += " ns " + s(ns[2 * i]) + "=" + s(ns[2 * i + 1]);
    for (int i = 0; i < nbAtts; i++) {
        const xmlChar **a = &atts[5 * i];
        // The value is bounded by a[3] and a[4] and need not end in a 0 byte, so its length is
        // taken from the two pointers.
        e += " @" + s(a[1]) + ":" + s(a[0]) + "{" + s(a[2]) + "}=" +
             std::string(reinterpret_cast<const char *>(a[3]), static_cast<size_t>(a[4] - a[3]));
    }
    (void)nbDef;
    gRec->events.push_back(e + ")");
    if (gTrackNodes) {
        gNode.type = XML_ELEMENT_NODE;
        // The one shared node is its own first and last child, so the parser sees an element that
        // already has an element child and no text. It never owns anything, so nothing has to be
        // freed.
        gNode.children = &gNode;
        gNode.last = &gNode;
        gNode.name = local;
        nodePush(static_cast<xmlParserCtxtPtr>(ctx), &gNode);
    }
}
void endNs(void *ctx, const xmlChar *local, const xmlChar *prefix, const xmlChar *) {
    gRec->flush();
    // Undoes the push made in startNs, so the node stack stays in step with the open elements.
    if (gTrackNodes) nodePop(static_cast<xmlParserCtxtPtr>(ctx));
    gRec->events.push_back("end(" + s(prefix) + ":" + s(local) + ")");
}
void chars(void *, const xmlChar *t, int len) {
    gRec->text.append(reinterpret_cast<const char *>(t), static_cast<size_t>(len));
}
// Installed only when parse is called with dropBlanks; each call is an event of its own, so blanks
// judged ignorable stay apart from text.
void blanks(void *, const xmlChar *t, int len) {
    gRec->flush();
    gRec->events.push_back("blank(" + std::string(reinterpret_cast<const char *>(t), len) + ")");
}
void comment(void *, const xmlChar *t) {
    gRec->flush();
    gRec->events.push_back("comment(" + s(t) + ")");
}
void pi(void *, const xmlChar *target, const xmlChar *data) {
    gRec->flush();
    gRec->events.push_back("pi(" + s(target) + "," + s(data) + ")");
}
void cdata(void *, const xmlChar *t, int len) {
    gRec->flush();
    gRec->events.push_back("cdata(" + std::string(reinterpret_cast<const char *>(t), len) + ")");
}
void internalSubset(void *, const xmlChar *name, const xmlChar *pub, const xmlChar *sys) {
    gRec->events.push_back("doctype(" + s(name) + "," + s(pub) + "," + s(sys) + ")");
}

// Routes structured errors to onError and gives each test a fresh recorder. The hook is global to
// the library, so TearDown removes it before the recorder goes away.
class GrammarTest : public ::testing::Test {
protected:
    void SetUp() override {
        gRec = &rec;
        xmlSetStructuredErrorFunc(nullptr, onError);
    }
    void TearDown() override {
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        gRec = nullptr;
    }
    // Parses text with the recording handler; returns xmlParseDocument's result.
    int parse(const std::string &text, int options = 0, bool dropBlanks = false) {
        // Each call has its own context, but rec is not cleared here: a test that parses twice and
        // wants the second result alone must reset rec in between.
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        xmlSAXHandler *h = ctxt->saxHandler;
        *h = xmlSAXHandler{};
        // The namespace-aware start and end callbacks are used only when this mark is set. The
        // handler was cleared just before, so every callback not set below stays null and its
        // events are dropped.
        h->initialized = XML_SAX2_MAGIC;
        h->startDocument = startDoc;
        h->endDocument = endDoc;
        h->startElementNs = startNs;
        h->endElementNs = endNs;
        h->characters = chars;
        // When both pointers are the same function the parser does not sort blanks from text, so
        // they all arrive as characters. Only a separate handler makes it judge them.
        h->ignorableWhitespace = dropBlanks ? blanks : chars;
        h->comment = comment;
        h->processingInstruction = pi;
        h->cdataBlock = cdata;
        h->internalSubset = internalSubset;
        xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem(
            text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE);
        inputPush(ctxt, xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE));
        xmlCtxtUseOptions(ctxt, options);
        int r = xmlParseDocument(ctxt);
        // Copied out now because the context is freed on the next line.
        wellFormed = ctxt->wellFormed;
        xmlFreeParserCtxt(ctxt);
        return r;
    }
    // An empty msg matches on the code alone; otherwise the whole text must be equal, including
    // the final line end.
    bool hasError(int code, const std::string &msg) const {
        for (const Err &e : rec.errors)
            if (e.code == code && (msg.empty() || e.message == msg)) return true;
        return false;
    }
    Recorder rec;
    int wellFormed = 0;
};

TEST_F(GrammarTest, EventsInOrderForASmallDocument) {
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- prolog -->\n"
        "<?style href=\"a\"?>\n"
        "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY x \"]>\">]>\n"
        "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"1&amp;2&#x41;&#38;\" p:b='x&lt;y'>"
        "t&gt;<p:c/><![CDATA[<raw>]]><d xmlns=\"\">e</d><?pi data?><!--c--></r>\n"
        "<!-- tail -->";
    ASSERT_EQ(parse(doc), 0);
    // In attribute values a literal ampersand is passed on as "&#38;", while &#x41; and &lt;
    // arrive decoded as "A" and "<". The "]>" inside the entity's quoted value does not end the
    // subset, and the blanks between prolog items give no events.
    std::vector<std::string> want = {
        "startDocument",
        "comment( prolog )",
        "pi(style,href=\"a\")",
        "doctype(r,-,r.dtd)",
        "start(-:r {urn:d} ns -=urn:d ns p=urn:p @-:a{-}=1&#38;2A&#38; @p:b{urn:p}=x<y)",
        "text(t>)",
        "start(p:c {urn:p})",
        "end(p:c)",
        "cdata(<raw>)",
        "start(-:d {-} ns -=)",
        "text(e)",
        "end(-:d)",
        "pi(pi,data)",
        "comment(c)",
        "end(-:r)",
        "comment( tail )",
        "endDocument",
    };
    EXPECT_EQ(rec.events, want);
    // The streamed part runs only when the check fails, and then errors[0] exists.
    EXPECT_TRUE(rec.errors.empty()) << rec.errors[0].message;
}

// One row of the table: name becomes part of the test's name, and message is compared whole.
struct WfCase {
    const char *name;
    const char *doc;
    int code;
    const char *message;
};

class WellFormedness : public GrammarTest, public ::testing::WithParamInterface<WfCase> {};

TEST_P(WellFormedness, ReportsCodeAndText) {
    const WfCase &c = GetParam();
    // Namespace errors (2xx) leave the document well-formed.
    bool fatal = c.code < 200;
    // The row with code 201 expects a result of 0 and wellFormed 1; the others expect -1 and 0.
    EXPECT_EQ(parse(c.doc), fatal ? -1 : 0);
    EXPECT_EQ(wellFormed, fatal ? 0 : 1);
    // The expected report may stand anywhere in the list, as one mistake can lead to further
    // reports.
    EXPECT_TRUE(hasError(c.code, c.message)) << c.name << ": " << (rec.errors.empty() ? "no error" : rec.errors[0].message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WellFormedness,
    ::testing::Values(
        WfCase{"unclosed", "<a><b></b>", 77, "Premature end of data in tag a line 1\n"},
        WfCase{"mismatch", "<a>\n<b></c></a>", 76,
               "Opening and ending tag mismatch: b line 2 and c\n"},
        WfCase{"duplicate", "<a x='1' x='2'/>", 42, "Attribute x redefined\n"},
        WfCase{"lt in value", "<a x='<'/>", 38, "Unescaped '<' not allowed in attributes values\n"},
        WfCase{"unbound prefix", "<p:a/>", 201, "Namespace prefix p on a is not defined\n"},
        WfCase{"cdata end", "<a>x]]>y</a>", 62, "Sequence ']]>' not allowed in content\n"},
        WfCase{"invalid char", "<a>\x01</a>", 9, "PCDATA invalid Char value 1\n"},
        WfCase{"bad char ref", "<a>&#xZ;</a>", 6, "CharRef: invalid hexadecimal value\n"},
        WfCase{"misplaced decl", "<a/><?xml version='1.0'?>", 64,
               "XML declaration allowed only at the start of the document\n"},
        WfCase{"junk after root", "<a/><b/>", 5, "Extra content at the end of the document\n"},
        WfCase{"empty", "", 4, "Document is empty\n"},
        WfCase{"no root", "  hello", 4, "Start tag expected, '<' not found\n"},
        WfCase{"double hyphen", "<a><!-- x -- y --></a>", 80,
               "Double hyphen within comment: <!-- x \n"},
        WfCase{"ref out of range", "<a>&#1114112;</a>", 9,
               "xmlParseCharRef: character reference out of bounds\n"},
        WfCase{"version 2.0", "<?xml version='2.0'?><a/>", 108, "Unsupported version '2.0'\n"},
        WfCase{"no value", "<a x/>", 41, "Specification mandates value for attribute x\n"}),
    [](const ::testing::TestParamInfo<WfCase> &i) {
        // Test names may hold only letters, digits and underscores, so "lt in value" becomes
        // "lt_in_value". Rows must still differ after this.
        std::string n = i.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Both p and q stand for 'u', so p:b and q:b are one name spelled two ways and give the namespace
// error 203. The second p:c repeats the same spelling and gives the plain error 42.
TEST_F(GrammarTest, NamespacedDuplicatesAndRedefinitions) {
    parse("<a xmlns:p='u' xmlns:q='u' p:b='1' q:b='2' p:c='1' p:c='2'/>");
    EXPECT_TRUE(hasError(203, "Namespaced Attribute b in 'u' redefined\n"));
    EXPECT_TRUE(hasError(42, "Attribute p:c redefined\n"));
}

TEST_F(GrammarTest, DuplicateAmongManyAttributesIsFoundByTheHash) {
    std::string doc = "<a";
    // Names a0 to a4999 are all different, so the a4321 added after them is the only repeat and
    // must give exactly one report.
    for (int i = 0; i < 5000; i++) doc += " a" + std::to_string(i) + "='v'";
    doc += " a4321='again'/>";
    parse(doc);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].message, "Attribute a4321 redefined\n");
}

TEST_F(GrammarTest, UnboundPrefixOnEmptyElementStillStarts) {
    parse("<p:a/>");
    ASSERT_GE(rec.events.size(), 2u);
    // The prefix is passed on although it has no binding, and the namespace name is null. Event 0
    // is startDocument.
    EXPECT_EQ(rec.events[1], "start(p:a {-})");
}

TEST_F(GrammarTest, Version11WarnsAndParses) {
    EXPECT_EQ(parse("<?xml version='1.1'?><a/>"), 0);
    EXPECT_TRUE(hasError(97, "Unsupported version '1.1'\n"));
    // Drops the first parse's reports, so that the next check sees only the second parse. There
    // the old name rules turn the accepted version 1.1 into the fatal error 108.
    rec = Recorder{};
    EXPECT_EQ(parse("<?xml version='1.1'?><a/>", XML_PARSE_OLD_NAME_RULES), -1);
    EXPECT_TRUE(hasError(108, ""));
}

TEST_F(GrammarTest, Utf16LabelOnUtf8Content) {
    EXPECT_EQ(parse("<?xml version='1.0' encoding='UTF-16'?><a/>"), -1);
    EXPECT_TRUE(hasError(81, "Document labelled UTF-16 but has UTF-8 content\n"));
}

TEST_F(GrammarTest, LineEndsAreNormalizedInText) {
    parse("<a>x\r\ny\rz</a>");
    // "\r\n" becomes one "\n" and a lone "\r" becomes "\n" too. Events 0 and 1 are startDocument
    // and the start tag.
    EXPECT_EQ(rec.events[2], "text(x\ny\nz)");
}

TEST_F(GrammarTest, BlankRunInPreserveIsCharacters) {
    // Judging blanks needs a current node, which startNs supplies only while this is on. It is a
    // global, so it is turned off again right after the parse. The blank after <b/> is then
    // ignorable, while the same blank under xml:space='preserve' is text.
    gTrackNodes = true;
    parse("<a><b/> <c xml:space='preserve'> </c></a>", 0, true);
    gTrackNodes = false;
    std::vector<std::string> want = {"startDocument", "start(-:a {-})", "start(-:b {-})",
                                     "end(-:b)", "blank( )", "start(-:c {-} @xml:space{http://www.w3.org/XML/1998/namespace}=preserve)",
                                     "text( )", "end(-:c)", "end(-:a)", "endDocument"};
    EXPECT_EQ(rec.events, want);
}

// Only xml-foo is reported; xml-stylesheet is a known name. The code, 64, is also that of the
// fatal misplaced declaration, so the level is checked too: 1 is a warning.
TEST_F(GrammarTest, PiNamesWithTheXmlPrefix) {
    parse("<?xml-stylesheet href='a'?><?xml-foo x?><a/>");
    int warnings = 0;
    for (const Err &e : rec.errors)
        if (e.code == 64) {
            warnings++;
            EXPECT_EQ(e.level, 1);
            EXPECT_EQ(e.message, "xmlParsePITarget: invalid name prefix 'xml'\n");
        }
    EXPECT_EQ(warnings, 1);
}

TEST_F(GrammarTest, NormalizedAttributeValueFromTheWindow) {
    // Leading, trailing and doubled spaces: the copy path collapses them.
    parse("<a b='\tx\ny'/>");
    // The tab and the line end each turn into one space, and the leading one stays: four
    // characters in, four out.
    EXPECT_EQ(rec.events[1], "start(-:a {-} @-:b{-}= x y)");
}

TEST_F(GrammarTest, Utf8ContentAndNamesTakeTheSlowPaths) {
    // Covers UTF-8 sequences of two, three and four bytes: U+00E9 in the names, U+20AC in the
    // value and U+1D11E in the text.
    parse("<\xC3\xA9l\xC3\xA9ment a='\xE2\x82\xAC'>caf\xC3\xA9 \xF0\x9D\x84\x9E</\xC3\xA9l\xC3\xA9ment>");
    EXPECT_EQ(rec.events[1], "start(-:\xC3\xA9l\xC3\xA9ment {-} @-:a{-}=\xE2\x82\xAC)");
    EXPECT_EQ(rec.events[2], "text(caf\xC3\xA9 \xF0\x9D\x84\x9E)");
    EXPECT_TRUE(rec.errors.empty());
}

TEST_F(GrammarTest, Latin1ByteWithoutDeclarationIsOneErrorThenLatin1) {
    // 0xE9 would begin a three-byte sequence, but '<' (0x3C) follows, so it cannot be UTF-8. The
    // report shows that byte and the next three. The parser then reads the byte as Latin-1,
    // U+00E9, which arrives as C3 A9. Recovery keeps the events coming, but the result is still
    // -1.
    EXPECT_EQ(parse("<a>\xE9</a>", XML_PARSE_RECOVER), -1);
    ASSERT_GE(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].message,
              "Input is not proper UTF-8, indicate encoding !\nBytes: 0xE9 0x3C 0x2F 0x61\n");
    EXPECT_EQ(rec.events[2], "text(\xC3\xA9)");
}

TEST_F(GrammarTest, DepthLimitAndHugeOption) {
    auto nested = [](int n) {
        std::string d;
        for (int i = 0; i < n; i++) d += "<a>";
        for (int i = 0; i < n; i++) d += "</a>";
        return d;
    };
    // Pins the exact edge: 257 nested elements pass and 258 fail, while the message names 256.
    EXPECT_EQ(parse(nested(257)), 0);
    EXPECT_EQ(parse(nested(258)), -1);
    EXPECT_TRUE(hasError(1, "Excessive depth in document: 256 use XML_PARSE_HUGE option\n"));
    rec = Recorder{};
    EXPECT_EQ(parse(nested(2000), XML_PARSE_HUGE), 0);
    EXPECT_TRUE(rec.errors.empty());
}

TEST_F(GrammarTest, RecoveryKeepsDeliveringEvents) {
    // </c> meets the open b and is reported, yet the "y" after it must still be delivered and the
    // document still be ended.
    parse("<a><b>x</c>y</a>", XML_PARSE_RECOVER);
    EXPECT_TRUE(hasError(76, ""));
    EXPECT_EQ(rec.events.back(), "endDocument");
    EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "text(y)"), rec.events.end());
}

TEST_F(GrammarTest, LanguageTags) {
    // A region is two letters or three digits, so "en-US" and "de-419" pass and "en-U" fails. A
    // lone four-letter language such as "abcd" passes, a single letter does not, and null gives 0.
    struct {
        const char *tag;
        int ok;
    } cases[] = {{"en", 1}, {"en-US", 1}, {"zh-Hant-TW", 1}, {"x-klingon", 1}, {"de-419", 1},
                 {"sl-rozaj", 1}, {"abcd", 1}, {"e", 0}, {"en-", 0}, {"en-U", 0}, {"123", 0}};
    for (auto &c : cases)
        EXPECT_EQ(xmlCheckLanguageID(reinterpret_cast<const xmlChar *>(c.tag)), c.ok) << c.tag;
    EXPECT_EQ(xmlCheckLanguageID(nullptr), 0);
}

// Both ways in must refuse a negative size with a null document. The context passed to the second
// stays the caller's to free.
TEST_F(GrammarTest, NegativeSizeIsAnError) {
    EXPECT_EQ(xmlReadMemory("<a/>", -1, nullptr, nullptr, 0), nullptr);
    ASSERT_FALSE(rec.errors.empty());
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    EXPECT_EQ(xmlCtxtReadMemory(ctxt, "<a/>", -5, nullptr, nullptr, 0), nullptr);
    xmlFreeParserCtxt(ctxt);
}

// Stopping from a callback: the grammar keeps its window until it returns.
void stopInChars(void *ctx, const xmlChar *, int) { xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx)); }
// Stops while the parser still holds the attributes of the tag it is reporting.
void stopInStart(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **,
                 int, int, const xmlChar **) {
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

TEST_F(GrammarTest, StoppingFromACallbackIsSafe) {
    // The first pass stops inside the text, the second inside the start tag. Only that one
    // callback is installed, and much of the input is still unread in either case.
    for (int which = 0; which < 2; which++) {
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        xmlSAXHandler *h = ctxt->saxHandler;
        *h = xmlSAXHandler{};
        h->initialized = XML_SAX2_MAGIC;
        if (which == 0) h->characters = stopInChars;
        if (which == 1) h->startElementNs = stopInStart;
        std::string doc = "<r a='1' b='2'>" + std::string(2000, 'x') + "<c/></r>";
        xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem(
            doc.data(), static_cast<int>(doc.size()), XML_CHAR_ENCODING_NONE);
        inputPush(ctxt, xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE));
        // A stop asked for by a callback is not an error, so the result is 0 in both passes.
        EXPECT_EQ(xmlParseDocument(ctxt), which == 1 ? 0 : 0) << which;
        EXPECT_EQ(ctxt->state, XML_PARSER_EOF);
        // Stopping detaches the buffer but leaves the input itself on the context, to be freed
        // with it.
        EXPECT_EQ(ctxt->input->buffer, nullptr);
        xmlFreeParserCtxt(ctxt);
    }
}

}  // namespace

#include <ostrel/save.h>
#include <ostrel/tree.h>

namespace {

TEST(ReadMemory, BuildsTheTreeAndSerializesBack) {
    std::string doc =
        "<?xml version=\"1.0\"?>\n"
        "<!--c--><?p d?>\n"
        "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"1&amp;2&#65;\" p:b=\"&lt;\">"
        "<p:x xmlns:p=\"urn:q\"/><y xmlns=\"\">t</y><![CDATA[<c>]]></r>\n";
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "mem.xml", nullptr, 0);
    ASSERT_NE(d, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(d);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(root->name), "r");
    ASSERT_NE(root->ns, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(root->ns->href), "urn:d");
    EXPECT_EQ(xmlGetLineNo(root), 3);
    xmlChar *out = nullptr;
    int size = 0;
    xmlDocDumpMemory(d, &out, &size);
    ASSERT_NE(out, nullptr);
    // The output differs from the input in two places: the comment and the processing instruction
    // get a line each, and &#65; is written as a plain "A". The empty xmlns="" and the CDATA
    // section must survive.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(size)),
              "<?xml version=\"1.0\"?>\n"
              "<!--c-->\n<?p d?>\n"
              "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"1&amp;2A\" p:b=\"&lt;\">"
              "<p:x xmlns:p=\"urn:q\"/><y xmlns=\"\">t</y><![CDATA[<c>]]></r>\n");
    // The dump allocates the text with the library's allocator, so it goes back through xmlFree.
    xmlFree(out);
    xmlFreeDoc(d);
}

TEST(ReadMemory, NotWellFormedGivesNullUnlessRecovering) {
    const char *bad = "<a><b></a>";
    EXPECT_EQ(xmlReadMemory(bad, 10, nullptr, nullptr, XML_PARSE_NO_ERRORS), nullptr);
    // This test has no fixture, so it silences reports itself and removes the hook right after the
    // parse. XML_PARSE_NO_ERRORS did that job for the first call.
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    xmlDocPtr d = xmlReadMemory(bad, 10, nullptr, nullptr, XML_PARSE_RECOVER);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(xmlDocGetRootElement(d)->name), "a");
    xmlFreeDoc(d);
}

}  // namespace

namespace {

// Attribute values on the fast path still refuse what is not an XML
// character: U+FFFF, a surrogate written as UTF-8, a stray continuation byte.
TEST(AttributeValues, NonCharactersAreRejected) {
    // The last entry is a two-byte spelling of '/' (0x2F), which UTF-8 forbids because one byte is
    // enough.
    const char *bad[] = {"<d a=\"\xEF\xBF\xBF\"/>", "<d a=\"\xED\xA0\x80\"/>", "<d a=\"x\x80y\"/>",
                         "<d a=\"\xC0\xAF\"/>"};
    for (const char *doc : bad) {
        xmlDocPtr d = xmlReadMemory(doc, static_cast<int>(std::strlen(doc)), "a.xml", nullptr, 0);
        EXPECT_EQ(d, nullptr) << doc;
        if (d) xmlFreeDoc(d);
    }
    // Clears the error left by the rejected documents before the good one is read.
    xmlResetLastError();
    const char good[] = "<d a=\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"/>";
    // The size leaves out the closing 0 byte, which would otherwise count as content after the
    // root.
    xmlDocPtr d = xmlReadMemory(good, sizeof good - 1, "a.xml", nullptr, 0);
    ASSERT_NE(d, nullptr);
    xmlFreeDoc(d);
}

}  // namespace
