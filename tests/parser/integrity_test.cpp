// Every entry point reads the same document the same way: values and
// names that straddle the input window's moves, pushed text cut inside a
// character or a line end, the size limits, the end of a document after a
// fatal error, the base of system identifiers, and a window that cannot
// grow.
#include <gtest/gtest.h>
#include <ostrel/error.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "parser/cursor.hpp"
#include "reports.hpp"

namespace {

const xmlChar *U(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

std::string repeat(const std::string &s, size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; i++) r += s;
    return r;
}

// A scratch file holding text, removed when it goes.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string &text, const char *name = "doc.xml") {
        char dir[] = "/tmp/ostrel-integrity-XXXXXX";
        path = std::string(mkdtemp(dir)) + "/" + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ~TempFile() {
        std::remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
};

enum class Entry { Memory, File, Push64K, Push7 };
const Entry kEntries[] = {Entry::Memory, Entry::File, Entry::Push64K, Entry::Push7};
const char *entryName(Entry e) {
    switch (e) {
        case Entry::Memory: return "memory";
        case Entry::File: return "file";
        case Entry::Push64K: return "push 65536";
        default: return "push 7";
    }
}

xmlDocPtr pushRead(const std::string &text, size_t chunk, int options) {
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "doc.xml");
    xmlCtxtUseOptions(ctxt, options);
    for (size_t i = 0; i < text.size(); i += chunk)
        if (xmlParseChunk(ctxt, text.data() + i, static_cast<int>(std::min(chunk, text.size() - i)), 0))
            break;
    xmlParseChunk(ctxt, nullptr, 0, 1);
    xmlDocPtr doc = ctxt->document;
    ctxt->document = nullptr;
    bool wf = ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    if (!wf) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

xmlDocPtr readBy(Entry e, const std::string &text, int options) {
    switch (e) {
        case Entry::Memory:
            return xmlReadMemory(text.data(), static_cast<int>(text.size()), "doc.xml", nullptr, options);
        case Entry::File: {
            TempFile f(text);
            return xmlReadFile(f.path.c_str(), nullptr, options);
        }
        case Entry::Push64K: return pushRead(text, 65536, options);
        default: return pushRead(text, 7, options);
    }
}

std::string prop(xmlDocPtr doc, const char *name) {
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    xmlChar *v = root ? xmlGetProp(root, U(name)) : nullptr;
    std::string s = v ? reinterpret_cast<char *>(v) : "(none)";
    xmlFree(v);
    return s;
}

// --- values and names across window moves -----------------------------------

struct WindowCase {
    const char *name;
    std::function<std::string()> doc;
    int options;
    const char *attr;      // the attribute read back
    std::string expected;  // its value
};

const std::string kEuro = "\xE2\x82\xAC";

const WindowCase kWindowCases[] = {
    // The value after a long one came back empty or wrong, then crashed.
    {"AfterValue5000", [] { return "<e d=\"" + std::string(5000, 'x') + "\" f=\"VALUE\"/>"; }, 0, "f", "VALUE"},
    {"AfterValue16000", [] { return "<e d=\"" + std::string(16000, 'x') + "\" f=\"VALUE\"/>"; }, 0, "f", "VALUE"},
    {"AfterValue100000", [] { return "<e d=\"" + std::string(100000, 'x') + "\" f=\"VALUE\"/>"; }, 0, "f", "VALUE"},
    {"AfterMultiByteValue5000", [] { return "<e d=\"" + repeat(kEuro, 1700) + "\" f=\"VALUE\"/>"; }, 0, "f", "VALUE"},
    {"AfterMultiByteValue12000", [] { return "<e d=\"" + repeat("\xC3\xA9", 6000) + "\" f=\"V" + kEuro + "\"/>"; }, 0, "f", "V" + kEuro},
    // Many attributes: the last one's value.
    {"ManyAttributes", [] {
         std::string s = "<e";
         for (int i = 0; i < 3000; i++) s += " a" + std::to_string(i) + "=\"value" + std::to_string(i) + "\"";
         return s + " f=\"LAST\"/>";
     }, 0, "f", "LAST"},
    // A long element name moves the window before the first value.
    {"AfterLongName", [] { return "<" + std::string(70000, 'n') + " f=\"VALUE\"/>"; }, XML_PARSE_HUGE, "f", "VALUE"},
    // Values that need copying (references) mixed with spans of the window.
    {"MixedValues", [] {
         std::string s = "<e";
         for (int i = 0; i < 400; i++) s += " a" + std::to_string(i) + "=\"" + std::string(40, 'v') + (i % 3 ? "&amp;" : "") + "\"";
         return s + " f=\"x&lt;y\"/>";
     }, 0, "f", "x<y"},
};

class WindowTable : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowTable, EveryEntryPointReadsTheValue) {
    const WindowCase &c = GetParam();
    std::string text = c.doc();
    for (Entry e : kEntries) {
        ostrel::test::Reports reports;
        xmlDocPtr doc = readBy(e, text, c.options);
        EXPECT_NE(doc, nullptr) << entryName(e) << ": " << reports.dump();
        EXPECT_EQ(prop(doc, c.attr), c.expected) << entryName(e);
        xmlFreeDoc(doc);
    }
}

INSTANTIATE_TEST_SUITE_P(Integrity, WindowTable, ::testing::ValuesIn(kWindowCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- pushed text cut inside a character or a line end -----------------------

std::string textOf(xmlDocPtr doc) {
    xmlChar *t = doc ? xmlNodeGetContent(xmlDocGetRootElement(doc)) : nullptr;
    std::string s = t ? reinterpret_cast<char *>(t) : "(none)";
    xmlFree(t);
    return s;
}

TEST(IntegrityPush, TextCutInsideACharacterOrALineEndReadsAsInMemory) {
    const std::string line = "h\xC3\xA9llo w" + kEuro + "rld \xF0\x9F\x98\x80\r\nnext\rline\r\n";
    const std::string docs[] = {
        "<r>" + repeat(line, 6000) + "</r>",
        "<r><![CDATA[" + repeat(line, 3000) + "]]></r>",
        "<r a=\"" + repeat(line, 500) + "\">" + repeat(line, 500) + "</r>",
    };
    for (const std::string &text : docs) {
        xmlDocPtr ref = xmlReadMemory(text.data(), static_cast<int>(text.size()), "doc.xml", nullptr, 0);
        ASSERT_NE(ref, nullptr);
        for (size_t chunk : {1, 2, 3, 5, 64, 4096, 65536}) {
            ostrel::test::Reports reports;
            xmlDocPtr doc = pushRead(text, chunk, 0);
            EXPECT_NE(doc, nullptr) << "chunk " << chunk << ": " << reports.dump();
            EXPECT_EQ(textOf(doc), textOf(ref)) << "chunk " << chunk;
            EXPECT_EQ(prop(doc, "a"), prop(ref, "a")) << "chunk " << chunk;
            xmlFreeDoc(doc);
        }
        xmlFreeDoc(ref);
    }
}

// A large attribute-heavy document in memory, default options: no
// construct is near a limit, so it parses.
TEST(IntegrityLimits, LargeAttributeHeavyDocumentInMemoryParses) {
    std::string text = "<root>\n";
    for (int i = 0; text.size() < 12 * 1024 * 1024; i++)
        text += "<item id=\"" + std::to_string(i) + "\" v=\"" + std::string(200 + i % 600, 'a') +
                "\" w=\"" + kEuro + "\"/>\n";
    text += "</root>\n";
    ostrel::test::Reports reports;
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "big.xml", nullptr, 0);
    EXPECT_NE(doc, nullptr) << reports.dump();
    EXPECT_FALSE(reports.has(XML_ERR_INTERNAL_ERROR)) << reports.dump();
    xmlFreeDoc(doc);
}

// --- the limits hold the same through every entry point ---------------------

struct LimitCase {
    const char *name;
    std::function<std::string()> doc;
    int code;
    const char *message;  // the expected report, through memory and file
};

const LimitCase kLimitCases[] = {
    {"TextNode", [] { return "<r>" + std::string(10000001, 't') + "</r>"; }, XML_ERR_NO_MEMORY,
     "xmlSAX2Characters: huge text node: out of memory\n"},
    {"AttributeValue", [] { return "<r a=\"" + std::string(10000001, 'v') + "\"/>"; },
     XML_ERR_ATTRIBUTE_NOT_FINISHED, "AttValue length too long\n"},
};

class LimitTable : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitTable, RefusedThroughEveryEntryPoint) {
    const LimitCase &c = GetParam();
    std::string text = c.doc();
    for (Entry e : {Entry::Memory, Entry::File, Entry::Push64K}) {
        ostrel::test::Reports reports;
        xmlDocPtr doc = readBy(e, text, 0);
        EXPECT_EQ(doc, nullptr) << entryName(e);
        // The push parser waits for a whole tag and may refuse it sooner.
        if (e != Entry::Push64K || c.code == XML_ERR_NO_MEMORY) {
            EXPECT_TRUE(reports.has(c.code, c.message)) << entryName(e) << ": " << reports.dump();
        }
        xmlFreeDoc(doc);
        // The huge option lifts the limit everywhere.
        doc = readBy(e, text, XML_PARSE_HUGE);
        EXPECT_NE(doc, nullptr) << entryName(e) << " with the huge option";
        xmlFreeDoc(doc);
    }
}

INSTANTIATE_TEST_SUITE_P(Integrity, LimitTable, ::testing::ValuesIn(kLimitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Bytes after the root element that begin with a 0 byte are content, not
// the end of the document, through every entry point.
TEST(IntegrityLimits, ContentAfterANulByteIsNotIgnored) {
    const std::string text("<r>t</r>\0<x/>", 14);
    for (Entry e : kEntries) {
        ostrel::test::Reports reports;
        xmlDocPtr doc = readBy(e, text, 0);
        EXPECT_EQ(doc, nullptr) << entryName(e);
        EXPECT_TRUE(reports.has(XML_ERR_DOCUMENT_END)) << entryName(e) << ": " << reports.dump();
        xmlFreeDoc(doc);
    }
}

// --- the event stream after a fatal error ----------------------------------

struct Counts {
    int start = 0, end = 0;
    std::string text;
};
void countText(void *ctx, const xmlChar *ch, int len) {
    static_cast<Counts *>(static_cast<xmlParserCtxtPtr>(ctx)->appPrivate)->text.append(
        reinterpret_cast<const char *>(ch), static_cast<size_t>(len));
}
void countStart(void *ctx) {
    static_cast<Counts *>(static_cast<xmlParserCtxtPtr>(ctx)->appPrivate)->start++;
    xmlSAX2StartDocument(ctx);
}
void countEnd(void *ctx) {
    static_cast<Counts *>(static_cast<xmlParserCtxtPtr>(ctx)->appPrivate)->end++;
    xmlSAX2EndDocument(ctx);
}

// The same events from the pull and the push parser when a fatal error
// stops the parse: no text after the error, and the end of a document that
// was begun, once.
TEST(IntegrityPush, FatalErrorGivesTheSameEventsPulledOrPushed) {
    const std::string docs[] = {
        "<a><b>text</a><c/>",
        std::string("<e>abc\0def</e>", 15),
        std::string("\0\0\0<e/>", 7),  // never begun
        "",
        "<e>text]]>more</e>",
        // Pushed text is parsed once 300 bytes wait: in 1-byte chunks, the
        // first parse ends between "]]" and ">".
        "<e>" + std::string(298, 't') + "]]>more</e>",
    };
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    xmlSAXVersion(&h, 2);
    h.startDocument = countStart;
    h.endDocument = countEnd;
    h.characters = countText;
    ostrel::test::Reports quiet;
    for (const std::string &text : docs) {
        Counts pulled;
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        *ctxt->saxHandler = h;
        ctxt->appPrivate = &pulled;
        xmlFreeDoc(xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), "doc.xml", nullptr, 0));
        xmlFreeParserCtxt(ctxt);
        EXPECT_LE(pulled.end, 1);
        for (size_t chunk : {1, 4, 100}) {
            Counts pushed;
            ctxt = xmlCreatePushParserCtxt(&h, nullptr, nullptr, 0, "doc.xml");
            ctxt->userData = ctxt;
            ctxt->appPrivate = &pushed;
            for (size_t i = 0; i < text.size(); i += chunk)
                xmlParseChunk(ctxt, text.data() + i, static_cast<int>(std::min(chunk, text.size() - i)), 0);
            xmlParseChunk(ctxt, nullptr, 0, 1);
            xmlParseChunk(ctxt, nullptr, 0, 1);  // a second final call ends nothing more
            xmlFreeDoc(ctxt->document);
            ctxt->document = nullptr;
            xmlFreeParserCtxt(ctxt);
            SCOPED_TRACE(std::to_string(chunk) + "-byte chunks of " + text);
            EXPECT_EQ(pushed.start, pulled.start);
            EXPECT_EQ(pushed.end, pulled.end);
            EXPECT_EQ(pushed.text, pulled.text);
        }
    }
}

// --- the serializer reads back what it wrote ---------------------------------

// A namespace name built through references holds markup characters; the
// saved document must read back with the same name.
TEST(IntegritySave, NamespaceNamesWithMarkupReadBack) {
    const std::string text = "<p:a xmlns:p='u&lt;1&amp;2&#10;' xmlns='d&quot;&apos;'><p:b/></p:a>";
    ostrel::test::Reports quiet;
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "doc.xml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlChar *out = nullptr;
    int len = 0;
    xmlDocDumpMemory(doc, &out, &len);
    xmlDocPtr again = xmlReadMemory(reinterpret_cast<char *>(out), len, "again.xml", nullptr, 0);
    ASSERT_NE(again, nullptr) << reinterpret_cast<char *>(out);
    const xmlNs *a = xmlDocGetRootElement(doc)->nsDefs, *b = xmlDocGetRootElement(again)->nsDefs;
    for (; a && b; a = a->next, b = b->next)
        EXPECT_STREQ(reinterpret_cast<const char *>(a->href), reinterpret_cast<const char *>(b->href));
    EXPECT_FALSE(a || b);
    xmlFree(out);
    xmlFreeDoc(again);
    xmlFreeDoc(doc);
}

// --- the base of a system identifier declared inside entities --------------

// An external entity declared in the replacement text of an internal
// parameter entity resolves against the document that references it,
// through every entry point, with absolute and relative file names.
TEST(IntegrityBase, IdentifierFromAnInternalEntityResolvesAgainstTheDocument) {
    char tmpl[] = "/tmp/ostrel-base-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    auto write = [&](const std::string &rel, const std::string &text) {
        FILE *f = std::fopen((dir + "/" + rel).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    mkdir((dir + "/sub1").c_str(), 0700);
    mkdir((dir + "/sub2").c_str(), 0700);
    write("main.xml",
          "<!DOCTYPE foo [\n<!ELEMENT foo ANY>\n<!ENTITY % pe SYSTEM \"sub1/pe\">\n%pe;\n%intpe;\n]>\n"
          "<foo>&ent;</foo>");
    write("sub1/pe", "<!ENTITY % extpe SYSTEM \"../sub2/extpe\">\n<!ENTITY % intpe \"%extpe;\">\n");
    write("sub2/extpe", "<!ENTITY ent SYSTEM 'ent'>\n");
    write("ent", "from the main directory");
    write("sub2/ent", "from sub2");
    const int options = XML_PARSE_SUBST_ENTITIES | XML_PARSE_LOAD_DTD;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);

    std::vector<std::pair<std::string, std::function<xmlDocPtr()>>> reads = {
        {"xmlReadFile absolute", [&] { return xmlReadFile((dir + "/main.xml").c_str(), nullptr, options); }},
        {"xmlCtxtReadFile absolute", [&] {
             xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
             xmlDocPtr d = xmlCtxtReadFile(ctxt, (dir + "/main.xml").c_str(), nullptr, options);
             xmlFreeParserCtxt(ctxt);
             return d;
         }},
        {"xmlCtxtReadFile relative", [&] {
             EXPECT_EQ(chdir(dir.c_str()), 0);
             xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
             xmlDocPtr d = xmlCtxtReadFile(ctxt, "main.xml", nullptr, options);
             xmlFreeParserCtxt(ctxt);
             EXPECT_EQ(chdir(cwd), 0);
             return d;
         }},
    };
    for (auto &[what, read] : reads) {
        ostrel::test::Reports reports;
        xmlDocPtr doc = read();
        EXPECT_EQ(textOf(doc), "from the main directory") << what << ": " << reports.dump();
        xmlFreeDoc(doc);
    }
    for (const char *f : {"main.xml", "sub1/pe", "sub2/extpe", "ent", "sub2/ent"})
        std::remove((dir + "/" + f).c_str());
    rmdir((dir + "/sub1").c_str());
    rmdir((dir + "/sub2").c_str());
    rmdir(dir.c_str());
}

// --- a window that cannot grow ----------------------------------------------

// Allocation hooks that refuse any block above a size.
size_t gCap = 0;
xmlMallocFunc gMalloc;
xmlReallocFunc gRealloc;
xmlFreeFunc gFree;
xmlStrdupFunc gStrdup;
void *cappedMalloc(size_t n) { return n > gCap ? nullptr : gMalloc(n); }
void *cappedRealloc(void *p, size_t n) { return n > gCap ? nullptr : gRealloc(p, n); }

struct Stream {
    const std::string *text;
    size_t pos = 0;
    static int read(void *ctx, char *buf, int len) {
        auto *s = static_cast<Stream *>(ctx);
        size_t n = std::min(static_cast<size_t>(len), s->text->size() - s->pos);
        std::memcpy(buf, s->text->data() + s->pos, n);
        s->pos += n;
        return static_cast<int>(n);
    }
};

// Blanks inside a tag keep the values before them, so the window grows
// with the run; when the grow is refused the parse stops with the memory
// error instead of reading an emptied buffer.
TEST(IntegrityWindow, RefusedGrowHaltsWithTheMemoryError) {
    std::string text = "<r a='1'" + std::string(24 * 1024 * 1024, ' ') + "/>";
    xmlMemGet(&gFree, &gMalloc, &gRealloc, &gStrdup);
    gCap = 4 * 1024 * 1024;
    xmlMemSetup(gFree, cappedMalloc, cappedRealloc, gStrdup);
    ostrel::test::Reports reports;
    Stream s{&text};
    xmlDocPtr doc = xmlReadIO(Stream::read, nullptr, &s, "doc.xml", nullptr, XML_PARSE_HUGE);
    xmlMemSetup(gFree, gMalloc, gRealloc, gStrdup);
    EXPECT_EQ(doc, nullptr);
    EXPECT_TRUE(reports.has(XML_ERR_NO_MEMORY)) << reports.dump();
    xmlFreeDoc(doc);
}

// A declaration cut off inside its encoding literal, naming an encoding in
// which later bytes cannot be converted: the failed conversion halts the
// parser while the declaration's recovery loop skips to '>', and that loop
// must end.  (The input is a fuzzer finding, read through callbacks.)
TEST(IntegrityWindow, ConversionFailureInsideTheXmlDeclarationEnds) {
    const std::string text(
        "\x3C\x3F\x78\x6D\x6C\x20\x76\x65\x72\x73\x69\x6F\x6E\x3D\x22\x31\x2E\x37\x32\x65\x6E\x63\x6F\x64"
        "\x69\x6E\x67\x3D\x22\x49\x53\x4F\x2D\x38\x38\x35\x39\x2D\x38\x95\x95\x95\x95\x95\x95\x95\x95\x95"
        "\x95\x95\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF"
        "\xEF\xEF\xEF\xEF\xC5\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF\xEF"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x26\x67\x74\x3B\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x3F\x7F\x4D\x54"
        , 158);
    ostrel::test::Reports reports;
    Stream s{&text};
    xmlDocPtr doc = xmlReadIO(Stream::read, nullptr, &s, "doc.xml", nullptr, 0);
    EXPECT_EQ(doc, nullptr);
    EXPECT_TRUE(reports.has(XML_ERR_INVALID_ENCODING)) << reports.dump();
    xmlFreeDoc(doc);
}

// Blanks elsewhere drop what lies behind as they go: with the huge option
// a long run reads through a small window.
TEST(IntegrityWindow, LongBlankRunsReadThroughASmallWindow) {
    for (const char *where : {"prolog", "subset", "epilog"}) {
        std::string blanks(24 * 1024 * 1024, '\n');
        std::string text = std::string(where) == "prolog"   ? "<?xml version='1.0'?>" + blanks + "<r/>"
                           : std::string(where) == "subset" ? "<!DOCTYPE r [" + blanks + "]><r/>"
                                                            : "<r/>" + blanks;
        xmlMemGet(&gFree, &gMalloc, &gRealloc, &gStrdup);
        gCap = 1024 * 1024;
        xmlMemSetup(gFree, cappedMalloc, cappedRealloc, gStrdup);
        ostrel::test::Reports reports;
        Stream s{&text};
        xmlDocPtr doc = xmlReadIO(Stream::read, nullptr, &s, "doc.xml", nullptr, XML_PARSE_HUGE);
        xmlMemSetup(gFree, gMalloc, gRealloc, gStrdup);
        EXPECT_NE(doc, nullptr) << where << ": " << reports.dump();
        xmlFreeDoc(doc);
    }
}

TEST(IntegrityWindow, ColumnsStopAtTheLargestInt) {
    EXPECT_EQ(ostrel::addColumn(5, 10), 15);
    EXPECT_EQ(ostrel::addColumn(INT_MAX - 1, 1), INT_MAX);
    EXPECT_EQ(ostrel::addColumn(INT_MAX - 1, 5), INT_MAX);
    EXPECT_EQ(ostrel::addColumn(INT_MAX, 1), INT_MAX);
    EXPECT_EQ(ostrel::addColumn(1, static_cast<ptrdiff_t>(1) << 40), INT_MAX);
}

}  // namespace
