// The serializer: exact bytes of hand-built trees, options, encodings,
// XHTML rules, and allocation failure.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <functional>
#include <string>
#include <vector>

#include "alloc_fail.hpp"

using namespace ostrel::test;

namespace {

const xmlChar *S(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }

std::string dump(xmlDoc *doc, int format = 0, const char *enc = nullptr) {
    xmlChar *mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, enc, format);
    std::string r = mem ? std::string(reinterpret_cast<char *>(mem), size) : "(null)";
    xmlFree(mem);
    return r;
}

std::string saveWith(xmlDoc *doc, int options, const char *enc = nullptr) {
    xmlBuffer *b = xmlBufferCreate();
    xmlSaveCtxt *c = xmlSaveToBuffer(b, enc, options);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(xmlSaveDoc(c, doc), 0);
    xmlSaveClose(c);
    std::string r(reinterpret_cast<const char *>(xmlBufferContent(b)), xmlBufferLength(b));
    xmlBufferFree(b);
    return r;
}

xmlDoc *docWith(const std::function<void(xmlDoc *, xmlNode *)> &build, const char *root = "a") {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlNode *r = xmlNewDocNode(doc, nullptr, S(root), nullptr);
    xmlDocSetRootElement(doc, r);
    build(doc, r);
    return doc;
}

struct Case {
    const char *what;
    std::function<void(xmlDoc *, xmlNode *)> build;
    int format;
    const char *expect;
};

TEST(Save, HandBuiltTreesSerializeExactly) {
    const char *decl = "<?xml version=\"1.0\"?>\n";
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
             xmlAddChild(r, xmlNewDocPI(d, S("u"), nullptr));
         },
         0, "<a><!-- c --><?t data?><?u?></a>\n"},
        {"namespaces",
         [](xmlDoc *, xmlNode *r) {
             xmlNs *p = xmlNewNs(r, S("urn:p"), S("p"));
             xmlNewNs(r, S("urn:d"), nullptr);
             xmlNode *c = xmlNewChild(r, p, S("c"), nullptr);
             xmlNewNsProp(c, p, S("x"), S("1"));
         },
         0, "<a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:c p:x=\"1\"/></a>\n"},
        {"indent",
         [](xmlDoc *, xmlNode *r) {
             xmlNewChild(r, nullptr, S("b"), nullptr);
             xmlNewChild(r, nullptr, S("d"), S("x"));
         },
         1, "<a>\n  <b/>\n  <d>x</d>\n</a>\n"},
        {"mixed content stays unindented",
         [](xmlDoc *d, xmlNode *r) {
             xmlAddChild(r, xmlNewDocText(d, S("t")));
             xmlNode *b = xmlNewChild(r, nullptr, S("b"), nullptr);
             xmlNewChild(b, nullptr, S("c"), nullptr);
         },
         1, "<a>t<b><c/></b></a>\n"},
        {"formatting returns after mixed content",
         [](xmlDoc *d, xmlNode *r) {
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
             t->name = xmlStringTextNoenc;
             xmlAddChild(r, t);
         },
         0, "<a><raw/></a>\n"},
    };
    for (const Case &c : cases) {
        xmlDoc *doc = docWith(c.build);
        EXPECT_EQ(dump(doc, c.format), decl + std::string(c.expect)) << c.what;
        xmlFreeDoc(doc);
    }
}

TEST(Save, DeclarationDoctypeAndOptions) {
    xmlDoc *doc = docWith([](xmlDoc *d, xmlNode *) {
        d->standalone = 1;
        xmlCreateIntSubset(d, S("a"), S("-//P//EN"), S("a.dtd"));
    });
    EXPECT_EQ(dump(doc),
              "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
              "<!DOCTYPE a PUBLIC \"-//P//EN\" \"a.dtd\">\n<a/>\n");
    EXPECT_EQ(saveWith(doc, XML_SAVE_NO_DECLARATION | XML_SAVE_NO_EMPTY_TAGS),
              "<!DOCTYPE a PUBLIC \"-//P//EN\" \"a.dtd\">\n<a></a>\n");
    xmlFreeDoc(doc);
    xmlDoc *d2 = docWith([](xmlDoc *, xmlNode *r) { xmlNewProp(r, S("k"), S("v")); });
    EXPECT_EQ(saveWith(d2, XML_SAVE_NO_DECLARATION | XML_SAVE_INDENT_IN_TAGS),
              "<a\n    k=\"v\"\n/>\n");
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
    EXPECT_EQ(dump(doc, 0, "ISO-8859-1"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a v=\"\xE9\">\xE9&#8364;</a>\n");
    EXPECT_EQ(dump(doc, 0, "UTF-8"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a v=\"\xC3\xA9\">\xC3\xA9\xE2\x82\xAC</a>\n");
    // A document that declares its encoding: the context switches the
    // stream and the encoder writes references for what it cannot hold.
    doc->encoding = xmlStrdup(S("ISO-8859-1"));
    EXPECT_EQ(saveWith(doc, 0),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a v=\"\xE9\">\xE9&#8364;</a>\n");
    EXPECT_EQ(str(doc->encoding), "ISO-8859-1");
    xmlFreeDoc(doc);

    std::vector<int> codes;
    xmlSetStructuredErrorFunc(&codes, [](void *c, xmlError *e) {
        static_cast<std::vector<int> *>(c)->push_back(e->code);
    });
    xmlDoc *bad = docWith([](xmlDoc *d, xmlNode *r) {
        xmlAddChild(r, xmlNewDocText(d, S("x\x80y\xC3z")));
    });
    EXPECT_EQ(dump(bad), "<?xml version=\"1.0\"?>\n<a>x&#x80;y&#xC3;z</a>\n");
    EXPECT_EQ(codes, (std::vector<int>{1400, 1401}));
    codes.clear();
    xmlChar *mem = nullptr;
    int size = -1;
    xmlDocDumpFormatMemoryEnc(bad, &mem, &size, "no-such-encoding", 0);
    EXPECT_EQ(mem, nullptr);
    EXPECT_EQ(codes, (std::vector<int>{1403}));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeDoc(bad);
}

TEST(Save, IndentUnitOfSevenFillsEightUnits) {
    const char *old = xmlTreeIndentString;
    xmlTreeIndentString = "1234567";
    xmlDoc *doc = docWith([](xmlDoc *, xmlNode *r) {
        xmlNode *c = r;
        for (int i = 0; i < 10; ++i) c = xmlNewChild(c, nullptr, S("e"), nullptr);
    });
    std::string out = dump(doc, 1);
    xmlTreeIndentString = old;
    size_t pos = out.find("<e/>");
    ASSERT_NE(pos, std::string::npos);
    size_t lineStart = out.rfind('\n', pos) + 1;
    EXPECT_EQ(pos - lineStart, 56u);
    xmlFreeDoc(doc);
}

TEST(Save, XhtmlRules) {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlCreateIntSubset(doc, S("html"), S("-//W3C//DTD XHTML 1.0 Strict//EN"),
                       S("http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"));
    xmlNode *html = xmlNewDocNode(doc, nullptr, S("html"), nullptr);
    xmlDocSetRootElement(doc, html);
    xmlNewChild(html, nullptr, S("head"), nullptr);
    xmlNode *body = xmlNewChild(html, nullptr, S("body"), nullptr);
    xmlNewChild(body, nullptr, S("br"), nullptr);
    xmlNode *p = xmlNewChild(body, nullptr, S("p"), nullptr);
    xmlNewProp(p, S("name"), S("a&b"));
    xmlNewProp(p, S("lang"), S("en"));
    xmlNode *in = xmlNewChild(body, nullptr, S("input"), nullptr);
    xmlNewProp(in, S("checked"), S(""));
    std::string out = saveWith(doc, XML_SAVE_NO_DECLARATION);
    EXPECT_NE(out.find("<html xmlns=\"http://www.w3.org/1999/xhtml\">"), std::string::npos) << out;
    EXPECT_NE(out.find("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" /></head>"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<br />"), std::string::npos);
    EXPECT_NE(out.find("<p name=\"a&amp;b\" lang=\"en\" id=\"a&amp;b\" xml:lang=\"en\"></p>"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<input checked=\"checked\" />"), std::string::npos) << out;
    xmlFreeDoc(doc);
    EXPECT_EQ(xmlIsXHTML(nullptr, nullptr), -1);
    EXPECT_EQ(xmlIsXHTML(S("x"), nullptr), 0);
}

TEST(Save, XhtmlKeepsAnExistingContentTypeMeta) {
    xmlDoc *doc = xmlNewDoc(S("1.0"));
    xmlNode *html = xmlNewDocNode(doc, nullptr, S("html"), nullptr);
    xmlDocSetRootElement(doc, html);
    xmlNode *head = xmlNewChild(html, nullptr, S("head"), nullptr);
    xmlNode *meta = xmlNewChild(head, nullptr, S("meta"), nullptr);
    xmlNewProp(meta, S("http-equiv"), S("content-type"));
    std::string out = saveWith(doc, XML_SAVE_NO_DECLARATION | XML_SAVE_FORCE_XHTML);
    EXPECT_EQ(out.find("charset="), std::string::npos) << out;
    xmlFreeDoc(doc);
}

TEST(Save, NodeDumpAndAttributeText) {
    xmlDoc *doc = docWith([](xmlDoc *, xmlNode *r) { xmlNewChild(r, nullptr, S("b"), S("\xC3\xA9")); });
    xmlBuffer *b = xmlBufferCreate();
    EXPECT_EQ(xmlNodeDump(b, doc, doc->children->children, 0, 0), 9);
    EXPECT_EQ(str(xmlBufferContent(b)), "<b>\xC3\xA9</b>");
    xmlBufferEmpty(b);
    xmlAttrSerializeTxtContent(b, doc, nullptr, S("\"\xC3\xA9"));
    EXPECT_EQ(str(xmlBufferContent(b)), "&quot;&#xE9;");
    xmlBufferFree(b);
    xmlFreeDoc(doc);
}

TEST(Save, DumpsSurviveAllocationFailure) {
    xmlDoc *doc = docWith([](xmlDoc *d, xmlNode *r) {
        xmlNewNs(r, S("urn:x"), S("x"));
        xmlNewTextChild(r, nullptr, S("b"), S("text & more"));
        xmlAddChild(r, xmlNewCDataBlock(d, S("c"), 1));
        xmlNewProp(r, S("k"), S("v\xC3\xA9"));
    });
    auto res = allocFailSweep([&](size_t) {
        xmlChar *mem = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &mem, &size, nullptr, 1);
        xmlFree(mem);
        xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "ISO-8859-1", 0);
        xmlFree(mem);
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
    EXPECT_GT(res.runs, 0u);
    EXPECT_EQ(res.leakyRuns, 0u) << res.firstLeak;
    EXPECT_EQ(res.lastErrorCode, 2);
    xmlFreeDoc(doc);
}

}  // namespace
