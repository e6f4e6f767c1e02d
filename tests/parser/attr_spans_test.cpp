// Attribute values left in the input window while a start tag is read:
// when the window moves between two attributes, every value must still be
// read from where it now lies.  Long values in many tags make the window
// grow in the middle of tags; cutting the document at every byte of a
// stretch puts the end of input inside values too.
#include <gtest/gtest.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include <string>

#include "alloc_fail.hpp"
#include "reports.hpp"

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

std::string prop(xmlNodePtr n, const char *name) {
    xmlChar *v = xmlGetProp(n, X(name));
    std::string r = v ? reinterpret_cast<const char *>(v) : "<none>";
    xmlFree(v);
    return r;
}

std::string longTags(int count) {
    std::string doc = "<r>";
    for (int i = 0; i < count; ++i)
        doc += "<s a=\"" + std::string(300, 'p') + "\" u=\"f" + std::to_string(i) + ".dtd\" w=\"" +
               std::string(200 + i, 'q') + "\"/>";
    return doc + "</r>";
}

TEST(AttributeSpans, ValuesSurviveWindowMoves) {
    const std::string doc = longTags(40);
    xmlDocPtr d = xmlReadMemory(doc.data(), int(doc.size()), "spans.xml", nullptr, 0);
    ASSERT_NE(d, nullptr);
    int i = 0;
    for (xmlNodePtr n = xmlDocGetRootElement(d)->children; n; n = n->next, ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(prop(n, "a"), std::string(300, 'p'));
        EXPECT_EQ(prop(n, "u"), "f" + std::to_string(i) + ".dtd");
        EXPECT_EQ(prop(n, "w"), std::string(200 + i, 'q'));
    }
    EXPECT_EQ(i, 40);
    xmlFreeDoc(d);
}

TEST(AttributeSpans, EndOfInputInsideValues) {
    const std::string doc = longTags(16);
    ostrel::test::Reports quiet;
    for (size_t cut = 3000; cut < doc.size(); cut += 3) {
        xmlDocPtr d = xmlReadMemory(doc.data(), int(cut), "cut.xml", nullptr, 0);
        EXPECT_EQ(d, nullptr) << cut;
        xmlFreeDoc(d);
    }
}

// A tag that fails half way (any allocation, the dictionary's included)
// gives back its copied values and its namespace declarations.
TEST(AttributeSpans, FailedTagsReleaseWhatTheyHold) {
    // A namespace name too long for the dictionary's first pool makes
    // interning it allocate while the tag holds copied values.
    const std::string uri = "urn:" + std::string(20000, 'n');
    const std::string doc =
        "<r a='x&amp;y' xmlns:p='urn:p' b='&lt;' xmlns='urn:d'><p:c q='&gt;' xmlns:s='" + uri +
        "'/><t xmlns:p='urn:q' p:z='1&#65;' xmlns='" + uri + "2'/></r>";
    ostrel::test::Reports quiet;
    for (int options : {0, int(XML_PARSE_NO_DICT)}) {
        auto r = ostrel::test::allocFailSweep([&](size_t) {
            xmlFreeDoc(xmlReadMemory(doc.data(), int(doc.size()), "fail.xml", nullptr, options));
        });
        EXPECT_GE(r.runs, 10u) << options;
        EXPECT_EQ(r.leakyRuns, 0u) << options << " leaks at " << r.firstLeak;
    }
}

}  // namespace
