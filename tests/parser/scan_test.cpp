// The grammar's block scans and name shortcuts at their edges: a special
// byte at every offset of a text run (so that it falls before, on and
// after each 16-byte block boundary), the 300-byte deliveries of decoded
// text, line ends at block ends, the cached names of a document's tags and
// the end tag compared against the open element's name.
#include <gtest/gtest.h>

#include <ostrel/dict.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include <algorithm>
#include <string>
#include <vector>

#include "alloc_fail.hpp"

namespace {

// Every callback as it came, text runs unmerged, with the cursor's
// position at the time of the call.
struct Log {
    xmlParserCtxtPtr ctxt = nullptr;
    std::vector<std::string> chunks;  // characters, one entry per call
    std::vector<std::string> events;  // element events and errors, in order
    std::vector<int> errorColumns;    // column of each error, in order
    int endLine = 0, endColumn = 0;   // cursor at the last end tag
    bool foreignName = false;         // a name not owned by the context's dictionary
};
Log *gLog = nullptr;

std::string str(const xmlChar *p) { return p ? reinterpret_cast<const char *>(p) : "-"; }

void onStart(void *, const xmlChar *local, const xmlChar *prefix, const xmlChar *, int, const xmlChar **,
             int nbAtts, int, const xmlChar **atts) {
    std::string e = "<" + (prefix ? str(prefix) + ":" : "") + str(local);
    for (int i = 0; i < nbAtts; i++) e += " " + str(atts[5 * i]);
    gLog->events.push_back(e + ">");
    if (!xmlDictOwns(gLog->ctxt->dict, local)) gLog->foreignName = true;
    for (int i = 0; i < nbAtts; i++)
        if (!xmlDictOwns(gLog->ctxt->dict, atts[5 * i])) gLog->foreignName = true;
}
void onEnd(void *, const xmlChar *local, const xmlChar *prefix, const xmlChar *) {
    gLog->events.push_back("</" + (prefix ? str(prefix) + ":" : "") + str(local) + ">");
    gLog->endLine = gLog->ctxt->input->line;
    gLog->endColumn = gLog->ctxt->input->column;
}
void onChars(void *, const xmlChar *t, int len) {
    gLog->chunks.emplace_back(reinterpret_cast<const char *>(t), static_cast<size_t>(len));
}
void onError(void *, xmlErrorPtr e) {
    gLog->events.push_back("error " + std::to_string(e->code));
    gLog->errorColumns.push_back(e->column);
}

void install(xmlParserCtxtPtr ctxt, Log &log) {
    xmlSAXHandler *h = ctxt->saxHandler;
    *h = xmlSAXHandler{};
    h->initialized = XML_SAX2_MAGIC;
    h->startElementNs = onStart;
    h->endElementNs = onEnd;
    h->characters = onChars;
    h->ignorableWhitespace = onChars;
    h->structuredError = onError;
    log.ctxt = ctxt;
    gLog = &log;
}

Log parse(const std::string &doc, int options = 0) {
    Log log;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    install(ctxt, log);
    xmlDocPtr d = xmlCtxtReadMemory(ctxt, doc.data(), static_cast<int>(doc.size()), "scan.xml",
                                    nullptr, options);
    xmlFreeDoc(d);
    xmlFreeParserCtxt(ctxt);
    gLog = nullptr;
    return log;
}

// The same document pushed one byte at a time.
Log pushBytewise(const std::string &doc) {
    Log log;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "scan.xml");
    install(ctxt, log);
    for (char c : doc) xmlParseChunk(ctxt, &c, 1, 0);
    xmlParseChunk(ctxt, nullptr, 0, 1);
    xmlFreeDoc(ctxt->document);
    xmlFreeParserCtxt(ctxt);
    gLog = nullptr;
    return log;
}

std::vector<std::string> pieces(const std::string &s, size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size(); i += n) out.push_back(s.substr(i, n));
    return out;
}

// What a text run "y..y" SPECIAL "z..z" delivers.  ASCII runs go out as
// they were scanned; a byte that needs decoding moves the rest of the run
// to the decoding loop, which delivers 300 bytes at a time.
struct SpecialCase {
    const char *name;
    std::string special;
    std::string decodedAs;  // what the special byte(s) read as
    bool endsAsciiRun;      // the run before it is delivered on its own
    bool decodesRest;       // the rest of the run goes through the decoding loop
    bool newline;
    int chars;              // characters in the special, for the column
};

const SpecialCase kSpecials[] = {
    {"tab", "\t", "\t", false, false, false, 1},
    {"line feed", "\n", "\n", false, false, true, 1},
    {"bracket", "]", "]", false, false, false, 1},
    {"two brackets", "]]", "]]", false, false, false, 2},
    {"CR LF", "\r\n", "\n", true, false, true, 1},
    {"lone CR", "\r", "\n", true, true, true, 1},
    {"e acute", "\xC3\xA9", "\xC3\xA9", true, true, false, 1},
    {"euro", "\xE2\x82\xAC", "\xE2\x82\xAC", true, true, false, 1},
    {"emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true, true, false, 1},
    {"DEL", "\x7F", "\x7F", false, false, false, 1},
};

TEST(TextScan, SpecialByteAtEveryOffset) {
    for (const SpecialCase &sc : kSpecials) {
        for (size_t off = 0; off <= 40; off++) {
            for (size_t tail : {3u, 29u, 400u}) {
                std::string before(off, 'y'), after(tail, 'z');
                Log log = parse("<a>" + before + sc.special + after + "</a>");
                std::vector<std::string> want;
                std::string rest = sc.decodedAs + after;
                if (!sc.endsAsciiRun) {
                    want.push_back(before + rest);
                } else {
                    if (off) want.push_back(before);
                    if (sc.decodesRest)
                        for (const std::string &p : pieces(rest, 300)) want.push_back(p);
                    else
                        want.push_back(rest);
                }
                SCOPED_TRACE(std::string(sc.name) + " at " + std::to_string(off) + ", tail " +
                             std::to_string(tail));
                EXPECT_EQ(log.chunks, want);
                EXPECT_EQ(log.events, (std::vector<std::string>{"<a>", "</a>"}));
                // Columns count characters: each special is one.
                EXPECT_EQ(log.endLine, sc.newline ? 2 : 1);
                int column = sc.newline ? static_cast<int>(tail) + 1
                                        : 4 + static_cast<int>(off) + sc.chars + static_cast<int>(tail);
                EXPECT_EQ(log.endColumn, column + 4);
            }
        }
    }
}

// Markup after a text run: the run ends exactly before it wherever it
// falls in a block.
TEST(TextScan, MarkupAtEveryOffset) {
    for (size_t off = 0; off <= 40; off++) {
        std::string before(off, 'y');
        Log tag = parse("<a>" + before + "<b/>zz</a>");
        Log ref = parse("<a>" + before + "&amp;zz</a>");
        std::vector<std::string> head;
        if (off) head.push_back(before);
        std::vector<std::string> wantTag = head, wantRef = head;
        wantTag.push_back("zz");
        wantRef.push_back("&");
        wantRef.push_back("zz");
        SCOPED_TRACE(off);
        EXPECT_EQ(tag.chunks, wantTag);
        EXPECT_EQ(tag.events, (std::vector<std::string>{"<a>", "<b>", "</b>", "</a>"}));
        EXPECT_EQ(ref.chunks, wantRef);
    }
}

// "]]>" in text is an error wherever it falls and the text before it is
// delivered; the scan resumes after the first bracket, but delivers no
// more, as the push parser, which stops at the error, delivers no more.
TEST(TextScan, CdataEndAtEveryOffset) {
    for (size_t off = 0; off <= 40; off++) {
        std::string before(off, 'y');
        Log log = parse("<a>" + before + "]]>zz</a>");
        std::vector<std::string> want;
        if (off) want.push_back(before);
        SCOPED_TRACE(off);
        EXPECT_EQ(log.chunks, want);
        ASSERT_GE(log.events.size(), 2u);
        EXPECT_EQ(log.events[1], "error 62");
        EXPECT_EQ(log.errorColumns[0], static_cast<int>(4 + off));
    }
}

// A byte that is no character (a C0 control) or no UTF-8 (a lone 0xFF)
// stops the run wherever it falls; the ASCII before it is delivered first.
TEST(TextScan, BadByteAtEveryOffset) {
    for (const char *bad : {"\x01", "\xFF"}) {
        for (size_t off = 0; off <= 40; off++) {
            std::string before(off, 'y');
            Log log = parse("<a>" + before + bad + "zz</a>");
            SCOPED_TRACE(off);
            ASSERT_FALSE(log.chunks.empty() && off);
            if (off) {
                EXPECT_EQ(log.chunks[0], before);
            }
            ASSERT_GE(log.events.size(), 2u);
            EXPECT_EQ(log.events[1], "error 9");
            EXPECT_EQ(log.errorColumns[0], static_cast<int>(4 + off));
        }
    }
}

// A delivery of decoded text ends after the character that reaches 300
// bytes, so a multibyte character is never split.
TEST(TextScan, DecodedDeliveriesEndOnCharacterBoundaries) {
    std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC";
    std::string text = e + std::string(297, 'z') + euro + std::string(10, 'w');
    Log log = parse("<a>" + text + "</a>");
    ASSERT_EQ(log.chunks.size(), 2u);
    EXPECT_EQ(log.chunks[0].size(), 302u);  // 2 + 297 + 3
    EXPECT_EQ(log.chunks[0] + log.chunks[1], text);

    // Line ends spread over blocks and deliveries are counted once each.
    std::string lines;
    for (int i = 0; i < 150; i++) lines += (i % 3 ? "ab\n" : "\xC3\xA9\r\n");
    Log many = parse("<a>x" + lines + "q</a>");
    EXPECT_EQ(many.endLine, 151);
    EXPECT_EQ(many.endColumn, 6);  // "q</a>" then the cursor
}

// A reader handing out a few bytes per call, so that the window's end
// (where the decoding loop keeps the window up to date) keeps moving.
struct Dribble {
    const std::string *doc;
    size_t at;
};
int dribbleRead(void *ctx, char *buf, int len) {
    auto *d = static_cast<Dribble *>(ctx);
    size_t n = std::min<size_t>({static_cast<size_t>(len), 7, d->doc->size() - d->at});
    d->doc->copy(buf, n, d->at);
    d->at += n;
    return static_cast<int>(n);
}

// Long decoded text delivers the same 300-byte pieces whether the whole
// document is in the window or arrives a few bytes at a time.
TEST(TextScan, DecodedDeliveriesDoNotDependOnTheWindow) {
    std::string text;
    for (int i = 0; i < 60; i++) text += "\xC3\xA9" + std::string(40 + i % 17, 'a' + i % 26) + (i % 9 ? "" : "\n");
    const std::string doc = "<a>x" + text + "</a>";
    Log whole = parse(doc);

    Log streamed;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    install(ctxt, streamed);
    Dribble d{&doc, 0};
    xmlFreeDoc(xmlCtxtReadIO(ctxt, dribbleRead, nullptr, &d, "scan.xml", nullptr, 0));
    xmlFreeParserCtxt(ctxt);
    gLog = nullptr;

    ASSERT_GE(whole.chunks.size(), 3u);
    EXPECT_EQ(whole.chunks[0], "x");
    std::string joined;
    for (size_t i = 1; i < whole.chunks.size(); i++) {
        if (i + 1 < whole.chunks.size()) {
            EXPECT_GE(whole.chunks[i].size(), 300u) << i;
            EXPECT_LT(whole.chunks[i].size(), 304u) << i;
        }
        joined += whole.chunks[i];
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(streamed.chunks, whole.chunks);
    EXPECT_EQ(streamed.endLine, whole.endLine);
    EXPECT_EQ(streamed.endColumn, whole.endColumn);
}

// Names that share a slot of the tag-name cache (same length, first and
// last bytes) stay distinct, whatever their length.
TEST(NameCache, CollidingNamesStayDistinct) {
    for (size_t len : {1u, 3u, 5u, 9u, 16u, 17u, 40u}) {
        std::string a(len, 'n'), b(len, 'n');
        if (len > 2) {
            b[len / 2] = 'm';
        } else {
            b = "m";
        }
        std::string doc = "<r><" + a + "/><" + b + " " + b + "='1'/><" + a + " " + a + "='2'></" + a +
                          "><" + b + "/></r>";
        Log log = parse(doc);
        SCOPED_TRACE(len);
        EXPECT_EQ(log.events, (std::vector<std::string>{"<r>", "<" + a + ">", "</" + a + ">",
                                                        "<" + b + " " + b + ">", "</" + b + ">",
                                                        "<" + a + " " + a + ">", "</" + a + ">",
                                                        "<" + b + ">", "</" + b + ">", "</r>"}));
        EXPECT_FALSE(log.foreignName);
    }
}

// A context reused for a second document with a new dictionary hands out
// that dictionary's names only.
TEST(NameCache, NewDictionaryBetweenDocuments) {
    Log log;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    install(ctxt, log);
    const std::string doc = "<r><item k='1'/><item k='2'/><p:x xmlns:p='u'/></r>";
    xmlFreeDoc(xmlCtxtReadMemory(ctxt, doc.data(), static_cast<int>(doc.size()), "a.xml", nullptr, 0));
    xmlCtxtReset(ctxt);
    xmlDictFree(ctxt->dict);
    ctxt->dict = xmlDictCreate();
    log.events.clear();
    xmlFreeDoc(xmlCtxtReadMemory(ctxt, doc.data(), static_cast<int>(doc.size()), "b.xml", nullptr, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"<r>", "<item k>", "</item>", "<item k>",
                                                    "</item>", "<p:x>", "</p:x>", "</r>"}));
    EXPECT_FALSE(log.foreignName);
    xmlFreeParserCtxt(ctxt);
    gLog = nullptr;
}

// End tags: the open name is compared with the window, with and without a
// prefix, followed by '>' or blanks, and a near miss is still a mismatch
// (a fatal error, after which no more element events go out).
TEST(EndTag, ComparedWithTheOpenName) {
    struct Case {
        const char *doc;
        std::vector<std::string> events;
    } cases[] = {
        {"<abc>t</abc>", {"<abc>", "</abc>"}},
        {"<abc>t</abc \n >", {"<abc>", "</abc>"}},
        {"<p:abc xmlns:p='u'>t</p:abc>", {"<p:abc>", "</p:abc>"}},
        {"<p:abc xmlns:p='u'>t</p:abc\t>", {"<p:abc>", "</p:abc>"}},
        {"<abc>t</abcd>", {"<abc>", "error 76"}},
        {"<abc>t</ab>", {"<abc>", "error 76"}},
        {"<p:abc xmlns:p='u'>t</q:abc>", {"<p:abc>", "error 76"}},
        {"<p:abc xmlns:p='u'>t</abc>", {"<p:abc>", "error 76"}},
    };
    for (const Case &c : cases) {
        Log log = parse(c.doc);
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(log.events, c.events);
        Log pushed = pushBytewise(c.doc);
        EXPECT_EQ(pushed.events, log.events);
        EXPECT_EQ(pushed.chunks, log.chunks);
    }
}

// Deep nesting grows the tag stack (and its name cache) while names keep
// matching their end tags; every allocation failure on the way is clean.
TEST(EndTag, DeepNestingAcrossStackGrowth) {
    std::string open, close;
    std::vector<std::string> want;
    for (int i = 0; i < 100; i++) {
        std::string n = "e" + std::to_string(i % 7);
        open += "<" + n + ">";
        close = "</" + n + ">" + close;
        want.push_back("<" + n + ">");
    }
    for (int i = 99; i >= 0; i--) want.push_back("</e" + std::to_string(i % 7) + ">");
    Log log = parse(open + close);
    EXPECT_EQ(log.events, want);

    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    auto result = ostrel::test::allocFailSweep([&](size_t) {
        std::string doc = open + "x" + close;
        xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "deep.xml", nullptr, 0);
        xmlFreeDoc(d);
    });
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    EXPECT_GT(result.runs, 0u);
    EXPECT_EQ(result.leakyRuns, 0u) << "first leak at " << result.firstLeak;
}

}  // namespace
