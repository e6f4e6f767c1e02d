// The serializer: exact bytes of hand-built trees, options, encodings,
// XHTML rules, and allocation failure.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <ostrel/entities.h>
#include <ostrel/parser.h>

#include "alloc_fail.hpp"

using namespace ostrel::test;

namespace {

// The cast copies nothing, so the result lives as long as the string passed in. A temporary's
// c_str() is good until the end of the full expression.
const xmlChar *S(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Null is mapped to a visible "(null)" because building a std::string from a null pointer is
// undefined; a missing value then shows up as a failed comparison.
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }

// The dump comes back as a string of exactly size bytes, so the comparison does not depend on a
// terminator. A dump that yields no memory becomes "(null)", which no expected document equals.
std::string dump(xmlDoc *doc, int format = 0, const char *enc = nullptr) {
    xmlChar *mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, enc, format);
    std::string r = mem ? std::string(reinterpret_cast<char *>(mem), size) : "(null)";
    xmlFree(mem);
    return r;
}

// Saves through a context instead of the memory dump, which is the way to pass XML_SAVE_* options.
// The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
std::string saveWith(xmlDoc *doc, int options, const char *enc = nullptr) {
    xmlBuffer *b = xmlBufferCreate();
    xmlSaveCtxt *c = xmlSaveToBuffer(b, enc, options);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(xmlSaveDoc(c, doc), 0);
    // Closed before the buffer is read, so that output still held by the context has reached the
    // buffer.
    xmlSaveClose(c);
    std::string r(reinterpret_cast<const char *>(xmlBufferContent(b)), xmlBufferLength(b));
    xmlBufferFree(b);
    return r;
}

// The root is attached before build runs, so the callback can add children, attributes or an
// internal subset to a document that is already connected. The caller owns the result and must
// free it with xmlFreeDoc.
xmlDoc *docWith(const std::function<void(xmlDoc *, xmlNode *)> &build, const char *root = "a") {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlNode *r = xmlNewDocNode(doc, nullptr, S(root), nullptr);
    xmlDocSetRootElement(doc, r);
    build(doc, r);
    return doc;
}

// One row of the table below. The expected string leaves out the XML declaration, which the loop
// puts in front.
struct Case {
    const char *what;
    std::function<void(xmlDoc *, xmlNode *)> build;
    int format;
    const char *expect;
};

TEST(Save, HandBuiltTreesSerializeExactly) {
    const char *decl = "<?xml version=\"1.0\"?>\n";
    // No encoding is given in these cases, so non-ASCII text must come out as hex references: the
    // bytes C3 A9 become &#xE9;. A carriage return is &#xD; in text but &#13; in an attribute. The
    // CDATA content x]]>y is cut between "]]" and ">", since the whole sequence would end the
    // section early.
    std::vector<Case> cases = {
        {"empty root", [](xmlDoc *, xmlNode *) {}, 0, "<a/>\n"},
        {"attribute specials",
         [](xmlDoc *, xmlNode *r) { xmlNewProp(r, S("v"), S("q\"l\nt\t<&>\r'")); }, 0,
         "<a v=\"q&quot;l&#10;t&#9;&lt;&amp;&gt;&#13;'\"/>\n"},
        {"text specials and non-ASCII",
         [](xmlDoc *d, xmlNode *r) { xmlAddChild(r, xmlNewDocText(d, S("<&>\r\xC3\xA9\xE2\x82\xAC"))); },
         0, "<a>&lt;&amp;&gt;&#xD;&#xE9;&#x20AC;</a>\n"},
        {"cdata split",
         [](xmlDoc *d, xmlNode *r) { xmlAddChild(r, xmlNewCDataBlock(d, S("x]]>y"), 5)); }, 0,
         "<a><![CDATA[x]]]]><![CDATA[>y]]></a>\n"},
        {"comment and pi",
         [](xmlDoc *d, xmlNode *r) {
             xmlAddChild(r, xmlNewDocComment(d, S(" c ")));
             xmlAddChild(r, xmlNewDocPI(d, S("t"), S("data")));
             // With null content there is no space after the target: <?u?>, against <?t data?> for
             // the one before.
             xmlAddChild(r, xmlNewDocPI(d, S("u"), nullptr));
         },
         0, "<a><!-- c --><?t data?><?u?></a>\n"},
        {"namespaces",
         [](xmlDoc *, xmlNode *r) {
             // Declarations are written in the order they were added, so xmlns:p comes before the
             // default one. The child and its attribute are both given p and so carry the prefix.
             xmlNs *p = xmlNewNs(r, S("urn:p"), S("p"));
             xmlNewNs(r, S("urn:d"), nullptr);
             xmlNode *c = xmlNewChild(r, p, S("c"), nullptr);
             xmlNewNsProp(c, p, S("x"), S("1"));
         },
         0, "<a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:c p:x=\"1\"/></a>\n"},
        {"indent",
         [](xmlDoc *, xmlNode *r) {
             xmlNewChild(r, nullptr, S("b"), nullptr);
             // An element that holds just text stays on one line: its content gets no line break
             // or indent, as that would change the text.
             xmlNewChild(r, nullptr, S("d"), S("x"));
         },
         1, "<a>\n  <b/>\n  <d>x</d>\n</a>\n"},
        {"mixed content stays unindented",
         [](xmlDoc *d, xmlNode *r) {
             // One text child turns formatting off for the whole subtree. That is why <c/> stays
             // inline although its parent b has no text of its own.
             xmlAddChild(r, xmlNewDocText(d, S("t")));
             xmlNode *b = xmlNewChild(r, nullptr, S("b"), nullptr);
             xmlNewChild(b, nullptr, S("c"), nullptr);
         },
         1, "<a>t<b><c/></b></a>\n"},
        {"formatting returns after mixed content",
         [](xmlDoc *d, xmlNode *r) {
             // The text inside m must suspend formatting for m alone: its sibling n is again on a
             // line of its own with two spaces.
             xmlNode *m = xmlNewChild(r, nullptr, S("m"), nullptr);
             xmlAddChild(m, xmlNewDocText(d, S("t")));
             xmlNewChild(m, nullptr, S("i"), nullptr);
             xmlNewChild(r, nullptr, S("n"), nullptr);
         },
         1, "<a>\n  <m>t<i/></m>\n  <n/>\n</a>\n"},
        {"entity reference", [](xmlDoc *d, xmlNode *r) { xmlAddChild(r, xmlNewReference(d, S("e"))); },
         0, "<a>&e;</a>\n"},
        {"textnoenc raw",
         [](xmlDoc *d, xmlNode *r) {
             xmlNode *t = xmlNewDocText(d, S("<raw/>"));
             // The name is what marks this text node as raw. With the ordinary name the content
             // would be escaped to &lt;raw/&gt;.
             t->name = xmlStringTextNoenc;
             xmlAddChild(r, t);
         },
         0, "<a><raw/></a>\n"},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh document, so no case sees nodes left by another.
        xmlDoc *doc = docWith(c.build);
        EXPECT_EQ(dump(doc, c.format), decl + std::string(c.expect)) << c.what;
        xmlFreeDoc(doc);
    }
}

TEST(Save, DeclarationDoctypeAndOptions) {
    // The subset is created after the root is in place, yet the DOCTYPE must still be written
    // ahead of the root element.
    xmlDoc *doc = docWith([](xmlDoc *d, xmlNode *) {
        d->standalone = 1;
        xmlCreateIntSubset(d, S("a"), S("-//P//EN"), S("a.dtd"));
    });
    EXPECT_EQ(dump(doc),
              "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
              "<!DOCTYPE a PUBLIC \"-//P//EN\" \"a.dtd\">\n<a/>\n");
    // Dropping the declaration leaves the DOCTYPE in place, and the empty root is written as a
    // start and end tag pair.
    EXPECT_EQ(saveWith(doc, XML_SAVE_NO_DECLARATION | XML_SAVE_NO_EMPTY_TAGS),
              "<!DOCTYPE a PUBLIC \"-//P//EN\" \"a.dtd\">\n<a></a>\n");
    xmlFreeDoc(doc);
    xmlDoc *d2 = docWith([](xmlDoc *, xmlNode *r) { xmlNewProp(r, S("k"), S("v")); });
    // Each attribute goes on its own line, two indent units (four spaces) deep for the root, and
    // the closing /> returns to the element's own level.
    EXPECT_EQ(saveWith(d2, XML_SAVE_NO_DECLARATION | XML_SAVE_INDENT_IN_TAGS),
              "<a\n    k=\"v\"\n/>\n");
    // xmlSaveNoEmptyTags is a global default that works without the matching option. It is put
    // back afterwards so that later tests in the same process see the old value.
    int old = xmlSaveNoEmptyTags;
    xmlSaveNoEmptyTags = 1;
    EXPECT_EQ(saveWith(d2, XML_SAVE_NO_DECLARATION), "<a k=\"v\"></a>\n");
    xmlSaveNoEmptyTags = old;
    xmlFreeDoc(d2);
}

TEST(Save, EncodingsAndReferences) {
    auto build = [](xmlDoc *d, xmlNode *r) {
        xmlAddChild(r, xmlNewDocText(d, S("\xC3\xA9\xE2\x82\xAC")));
        xmlNewProp(r, S("v"), S("\xC3\xA9"));
    };
    xmlDoc *doc = docWith(build);
    // U+00E9 exists in Latin-1 and becomes the single byte E9. U+20AC does not, so it becomes a
    // decimal reference, 0x20AC being 8364; the hex form belongs to output without an encoding.
    EXPECT_EQ(dump(doc, 0, "ISO-8859-1"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a v=\"\xE9\">\xE9&#8364;</a>\n");
    EXPECT_EQ(dump(doc, 0, "UTF-8"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a v=\"\xC3\xA9\">\xC3\xA9\xE2\x82\xAC</a>\n");
    // A document that declares its encoding: the context switches the
    // stream and the encoder writes references for what it cannot hold.
    doc->encoding = xmlStrdup(S("ISO-8859-1"));
    EXPECT_EQ(saveWith(doc, 0),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a v=\"\xE9\">\xE9&#8364;</a>\n");
    // Saving must leave the document's own encoding field as it was.
    EXPECT_EQ(str(doc->encoding), "ISO-8859-1");
    xmlFreeDoc(doc);

    std::vector<int> codes;
    // A lambda without captures converts to the plain function pointer the handler needs, so the
    // vector travels through the context pointer.
    xmlSetStructuredErrorFunc(&codes, [](void *c, xmlError *e) {
        static_cast<std::vector<int> *>(c)->push_back(e->code);
    });
    xmlDoc *bad = docWith([](xmlDoc *d, xmlNode *r) {
        // Two bytes that are not valid UTF-8: 80 is a continuation byte with no lead, and C3 is a
        // lead byte followed by z. Each is written as a reference to its byte value and reported
        // once, while the characters around them survive.
        xmlAddChild(r, xmlNewDocText(d, S("x\x80y\xC3z")));
    });
    EXPECT_EQ(dump(bad), "<?xml version=\"1.0\"?>\n<a>x&#x80;y&#xC3;z</a>\n");
    EXPECT_EQ(codes, (std::vector<int>{1400, 1401}));
    // Cleared so that the next comparison sees just the report for the unknown encoding.
    codes.clear();
    xmlChar *mem = nullptr;
    int size = -1;
    // An encoding name that is not known must give no output and a single report, with no fallback
    // to another encoding.
    xmlDocDumpFormatMemoryEnc(bad, &mem, &size, "no-such-encoding", 0);
    EXPECT_EQ(mem, nullptr);
    EXPECT_EQ(codes, (std::vector<int>{1403}));
    // The handler holds a pointer to the local vector, so it has to be removed before the test
    // returns.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeDoc(bad);
}

// The innermost of ten nested elements would need 10 * 7 = 70 columns, but indentation stops
// growing at eight units, 8 * 7 = 56.
TEST(Save, IndentUnitOfSevenFillsEightUnits) {
    const char *old = xmlTreeIndentString;
    xmlTreeIndentString = "1234567";
    xmlDoc *doc = docWith([](xmlDoc *, xmlNode *r) {
        xmlNode *c = r;
        for (int i = 0; i < 10; ++i) c = xmlNewChild(c, nullptr, S("e"), nullptr);
    });
    std::string out = dump(doc, 1);
    // Restored right after the dump, ahead of the ASSERT below, which would leave the function
    // early and keep the changed global.
    xmlTreeIndentString = old;
    // Only the innermost element is empty, so this finds the deepest line; the outer ones are
    // written as <e>.
    size_t pos = out.find("<e/>");
    ASSERT_NE(pos, std::string::npos);
    size_t lineStart = out.rfind('\n', pos) + 1;
    EXPECT_EQ(pos - lineStart, 56u);
    xmlFreeDoc(doc);
}

TEST(Save, XhtmlRules) {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    // The XHTML identifiers in the DOCTYPE are enough to switch the serializer to its XHTML rules;
    // no save option asks for them.
    xmlCreateIntSubset(doc, S("html"), S("-//W3C//DTD XHTML 1.0 Strict//EN"),
                       S("http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"));
    xmlNode *html = xmlNewDocNode(doc, nullptr, S("html"), nullptr);
    xmlDocSetRootElement(doc, html);
    // An empty head receives a generated Content-Type meta, with UTF-8 as charset because the
    // document names no encoding.
    xmlNewChild(html, nullptr, S("head"), nullptr);
    xmlNode *body = xmlNewChild(html, nullptr, S("body"), nullptr);
    xmlNewChild(body, nullptr, S("br"), nullptr);
    xmlNode *p = xmlNewChild(body, nullptr, S("p"), nullptr);
    // A name also yields an id and a lang also yields an xml:lang. Both are added after the
    // existing attributes, and the copied id is escaped like the original.
    xmlNewProp(p, S("name"), S("a&b"));
    xmlNewProp(p, S("lang"), S("en"));
    xmlNode *in = xmlNewChild(body, nullptr, S("input"), nullptr);
    // An empty checked attribute is written with its own name as value.
    xmlNewProp(in, S("checked"), S(""));
    std::string out = saveWith(doc, XML_SAVE_NO_DECLARATION);
    EXPECT_NE(out.find("<html xmlns=\"http://www.w3.org/1999/xhtml\">"), std::string::npos) << out;
    EXPECT_NE(out.find("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" /></head>"),
              std::string::npos)
        << out;
    // An empty br uses the short form with a space before the slash, while the empty p below keeps
    // separate start and end tags.
    EXPECT_NE(out.find("<br />"), std::string::npos);
    EXPECT_NE(out.find("<p name=\"a&amp;b\" lang=\"en\" id=\"a&amp;b\" xml:lang=\"en\"></p>"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<input checked=\"checked\" />"), std::string::npos) << out;
    xmlFreeDoc(doc);
    // With neither identifier the answer is -1, which is distinct from 0 for an identifier that is
    // not an XHTML one.
    EXPECT_EQ(xmlIsXHTML(nullptr, nullptr), -1);
    EXPECT_EQ(xmlIsXHTML(S("x"), nullptr), 0);
}

// Real XHTML documents put their elements in the XHTML namespace; the
// name-to-id rule holds there too, and not for other vocabularies.
TEST(Save, XhtmlIdFromNameInTheXhtmlNamespace) {
    const char text[] =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:o=\"urn:other\"><body>"
        "<a name=\"top\"/><o:a name=\"other\"/><div name=\"d\" id=\"kept\"/></body></html>";
    xmlDoc *doc = xmlReadMemory(text, sizeof text - 1, "x.xhtml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    std::string out = saveWith(doc, XML_SAVE_NO_DECLARATION);
    EXPECT_NE(out.find("<a name=\"top\" id=\"top\"></a>"), std::string::npos) << out;
    EXPECT_NE(out.find("<o:a name=\"other\"></o:a>"), std::string::npos) << out;
    // An element that already has an id keeps it and gets no second one from its name.
    EXPECT_NE(out.find("<div name=\"d\" id=\"kept\"></div>"), std::string::npos) << out;
    xmlFreeDoc(doc);
}

TEST(Save, XhtmlKeepsAnExistingContentTypeMeta) {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlNode *html = xmlNewDocNode(doc, nullptr, S("html"), nullptr);
    xmlDocSetRootElement(doc, html);
    xmlNode *head = xmlNewChild(html, nullptr, S("head"), nullptr);
    xmlNode *meta = xmlNewChild(head, nullptr, S("meta"), nullptr);
    // The lower-case value must still be recognised as a Content-Type meta. There is no DOCTYPE
    // here, so the XHTML rules are forced by option.
    xmlNewProp(meta, S("http-equiv"), S("content-type"));
    std::string out = saveWith(doc, XML_SAVE_NO_DECLARATION | XML_SAVE_FORCE_XHTML);
    EXPECT_EQ(out.find("charset="), std::string::npos) << out;
    xmlFreeDoc(doc);
}

TEST(Save, NodeDumpAndAttributeText) {
    xmlDoc *doc = docWith([](xmlDoc *, xmlNode *r) { xmlNewChild(r, nullptr, S("b"), S("\xC3\xA9")); });
    xmlBuffer *b = xmlBufferCreate();
    // The return value is the number of bytes written: 3 for <b>, 2 for the UTF-8 character and 4
    // for </b>. The character stays raw here, whereas the attribute call below turns it into a
    // reference.
    EXPECT_EQ(xmlNodeDump(b, doc, doc->children->children, 0, 0), 9);
    EXPECT_EQ(str(xmlBufferContent(b)), "<b>\xC3\xA9</b>");
    xmlBufferEmpty(b);
    xmlAttrSerializeTxtContent(b, doc, nullptr, S("\"\xC3\xA9"));
    EXPECT_EQ(str(xmlBufferContent(b)), "&quot;&#xE9;");
    xmlBufferFree(b);
    xmlFreeDoc(doc);
}

// The escaping rules written out one character at a time, as the
// reference for the serializer's run-at-a-time loops.
std::string hexRef(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "&#x%X;", v);
    return b;
}

// Decodes one UTF-8 character of s at i (the test only builds valid ones).
unsigned decode(const std::string &s, size_t &i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The mask strips the length bits of the lead byte. For C3 A9, n is 2 and the mask 1F, leaving
    // 3; then (3 << 6) | 29 hex gives E9.
    unsigned v = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<size_t>(n);
    return v;
}

// With ascii set, as for output without an encoding, non-ASCII characters become hex references
// and a carriage return is written in hex instead of decimal. Tabs, newlines and quotes stay as
// they are in text.
std::string expectText(const std::string &s, bool ascii) {
    std::string r;
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == '<') r += "&lt;", ++i;
        else if (c == '>') r += "&gt;", ++i;
        else if (c == '&') r += "&amp;", ++i;
        else if (c == '\r') r += ascii ? "&#xD;" : "&#13;", ++i;
        else if (ascii && static_cast<unsigned char>(c) >= 0x80) r += hexRef(decode(s, i));
        else r += c, ++i;
    }
    return r;
}

// Tabs and newlines need references here because a parser normalizes literal ones in attribute
// values to spaces. The apostrophe can stay, as values are written in double quotes. A carriage
// return is decimal with or without refs, unlike in text.
std::string expectAttr(const std::string &s, bool refs) {
    std::string r;
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        const char *rep = c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : c == '\r' ? "&#13;"
                        : c == '"' ? "&quot;" : c == '&' ? "&amp;" : c == '<' ? "&lt;"
                        : c == '>' ? "&gt;" : nullptr;
        if (rep) r += rep, ++i;
        else if (refs && static_cast<unsigned char>(c) >= 0x80) r += hexRef(decode(s, i));
        else r += c, ++i;
    }
    return r;
}

// Returning len tells the writer that the whole block was taken.
int appendTo(void *ctx, const char *b, int len) {
    static_cast<std::string *>(ctx)->append(b, static_cast<size_t>(len));
    return len;
}

// Texts and attribute values of every length up to 40 (specials falling at
// every offset of a run), then long ones that cross the writer's staging
// block and the in-place window's growth, in a document with an internal
// subset (written by a nested walk) and the other node kinds.  Every output
// path must write the bytes the reference rules give, and the output must
// parse back to the same values.
TEST(Save, EscapingRoundTripsOnEveryOutputPath) {
    // Every piece is a whole character or more, so any sequence of them is valid UTF-8, as decode
    // needs. The 14 in the draws below is the number of pieces and must follow this list.
    static const char *const kPieces[] = {"a", "b", "<", ">", "&", "\r", "\t", "\n", "\"", "'",
                                          "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "xyz"};
    std::vector<std::string> values;
    // The fixed seed makes the values the same on each run, so a failure can be repeated.
    unsigned seed = 7;
    // Unsigned overflow wraps by definition. The upper 16 bits are used because the low bits of
    // such a generator repeat after short cycles.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // A value may overshoot len by up to three bytes, since the last piece can be four bytes long.
    // Length 0 gives an empty text node, and the tags must still be written as a pair.
    for (size_t len = 0; len <= 40; ++len) {
        std::string v;
        while (v.size() < len) v += kPieces[next() % 14];
        values.push_back(v);
    }
    // About one draw in fifty is a piece from the table and the rest are plain text, which gives
    // long runs without specials.
    for (size_t len : {20000u, 70000u, 150000u}) {
        std::string v;
        while (v.size() < len) v += next() % 50 ? "plain text " : kPieces[next() % 14];
        values.push_back(v);
    }
    // Without an encoding the references apply; with UTF-8 the same characters pass through as
    // bytes. That is why the reference functions are called with !enc.
    for (const char *enc : {static_cast<const char *>(nullptr), "UTF-8"}) {
        xmlDoc *doc = docWith([&](xmlDoc *d, xmlNode *r) {
            if (enc) d->encoding = xmlStrdup(S(enc));
            xmlCreateIntSubset(d, S("a"), nullptr, nullptr);
            xmlAddDocEntity(d, S("e"), XML_ENT_INTERNAL_GENERAL, nullptr, nullptr, S("v"));
            xmlAddChild(r, xmlNewDocComment(d, S(" c ")));
            for (const std::string &v : values) {
                xmlNode *t = xmlNewChild(r, nullptr, S("t"), nullptr);
                xmlNewProp(t, S("v"), S(v.c_str()));
                xmlAddChild(t, xmlNewDocText(d, S(v.c_str())));
            }
            xmlAddChild(r, xmlNewReference(d, S("e")));
        });
        std::string expect = std::string("<?xml version=\"1.0\"") +
                             (enc ? " encoding=\"UTF-8\"" : "") +
                             "?>\n<!DOCTYPE a [\n<!ENTITY e \"v\">\n]>\n<a><!-- c -->";
        for (const std::string &v : values)
            expect += "<t v=\"" + expectAttr(v, !enc) + "\">" + expectText(v, !enc) + "</t>";
        expect += "&e;</a>\n";

        EXPECT_EQ(dump(doc), expect) << "memory dump, encoding " << (enc ? enc : "none");
        EXPECT_EQ(saveWith(doc, 0), expect) << "xmlSaveToBuffer";
        if (enc) {
            EXPECT_EQ(saveWith(doc, 0, enc), expect) << "xmlSaveToBuffer with the encoding";
        }
        std::string viaIO;
        // There is no close callback, since the string is a local that needs no closing.
        xmlSaveCtxt *c = xmlSaveToIO(appendTo, nullptr, &viaIO, nullptr, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(xmlSaveDoc(c, doc), 0);
        xmlSaveClose(c);
        EXPECT_EQ(viaIO, expect) << "write callback";

        // Parsing the expected string covers every path at once, because each output was compared
        // with it above.
        xmlDoc *back = xmlReadMemory(expect.data(), static_cast<int>(expect.size()), "rt.xml",
                                     nullptr, 0);
        ASSERT_NE(back, nullptr);
        size_t i = 0;
        for (xmlNode *t = xmlDocGetRootElement(back)->children; t; t = t->next) {
            // The comment and the entity reference are siblings of the t elements; skipping them
            // keeps i in step with values.
            if (t->type != XML_ELEMENT_NODE) continue;
            ASSERT_LT(i, values.size());
            xmlChar *text = xmlNodeGetContent(t);
            xmlChar *attr = xmlGetProp(t, S("v"));
            EXPECT_EQ(str(text), values[i]) << "text " << i;
            EXPECT_EQ(str(attr), values[i]) << "attribute " << i;
            xmlFree(text);
            xmlFree(attr);
            ++i;
        }
        // Catches elements missing at the end, which the loop alone would not notice.
        EXPECT_EQ(i, values.size());
        xmlFreeDoc(back);
        xmlFreeDoc(doc);
    }
}

TEST(Save, DumpsSurviveAllocationFailure) {
    xmlDoc *doc = docWith([](xmlDoc *d, xmlNode *r) {
        xmlNewNs(r, S("urn:x"), S("x"));
        xmlNewTextChild(r, nullptr, S("b"), S("text & more"));
        xmlAddChild(r, xmlNewCDataBlock(d, S("c"), 1));
        xmlNewProp(r, S("k"), S("v\xC3\xA9"));
        // Long enough that the output buffer has to grow on the way.
        xmlNewTextChild(r, nullptr, S("long"), S(std::string(9000, 'x').c_str()));
    });
    // A dump either fails or is whole: never a cut-off document.
    const std::string full1 = dump(doc, 1), fullLatin = dump(doc, 0, "ISO-8859-1"),
                      fullUtf8 = dump(doc, 0, "UTF-8");
    // Null is an accepted outcome here, as the allocation may have failed; anything returned must
    // equal the dump made before the sweep.
    auto check = [](xmlChar *mem, int size, const std::string &full) {
        if (mem) {
            EXPECT_EQ(std::string(reinterpret_cast<char *>(mem), size), full);
        }
        xmlFree(mem);
    };
    auto res = allocFailSweep([&](size_t) {
        xmlChar *mem = nullptr;
        int size = 0;
        // The three dumps share mem, so each call has to set it even on failure; a pointer left
        // from the previous dump would be checked and freed again.
        xmlDocDumpFormatMemoryEnc(doc, &mem, &size, nullptr, 1);
        check(mem, size, full1);
        xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "ISO-8859-1", 0);
        check(mem, size, fullLatin);
        xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "UTF-8", 0);
        check(mem, size, fullUtf8);
        // Under the sweep either creation can fail, so each step runs only if the one before gave
        // an object. The output is not compared on this path.
        xmlBuffer *b = xmlBufferCreate();
        if (b) {
            xmlSaveCtxt *c = xmlSaveToBuffer(b, nullptr, XML_SAVE_INDENT);
            if (c) {
                xmlSaveDoc(c, doc);
                xmlSaveClose(c);
            }
            xmlBufferFree(b);
        }
    });
    // Guards against a sweep that ran nothing and would pass the leak check trivially.
    EXPECT_GT(res.runs, 0u);
    EXPECT_EQ(res.leakyRuns, 0u) << res.firstLeak;
    EXPECT_EQ(res.lastErrorCode, 2);
    xmlFreeDoc(doc);
}

}  // namespace
