// External parsed entities parsed on their own into node lists, with and
// without a caller's context.
#include <ostrel/dict.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// The file name depends only on the process id, so just one of these may be alive at a time: a
// second would write over the first, and whichever went first would remove the file for both. The
// text goes through fputs, so it ends at its first 0 byte.
struct EntityFile {
    std::string path;
    explicit EntityFile(const char *text) {
        path = "/tmp/ostrel-extent-" + std::to_string(getpid()) + ".ent";
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fputs(text, f);
        std::fclose(f);
    }
    ~EntityFile() { std::remove(path.c_str()); }
};

// Walks only the sibling chain and never goes down, so "<x>one</x>two<y/>" gives "<x>,two,<y>"
// with the inner "one" left out. An empty list gives an empty string.
std::string outline(xmlNodePtr list) {
    std::string s;
    for (xmlNodePtr n = list; n; n = n->next) {
        if (!s.empty()) s += ",";
        if (n->type == XML_ELEMENT_NODE) s += std::string("<") + reinterpret_cast<const char *>(n->name) + ">";
        else if (n->type == XML_TEXT_NODE) s += reinterpret_cast<const char *>(n->content);
        // Nodes at the top of the list must hang under no parent, since the caller owns the list
        // and frees it apart from the document.
        EXPECT_EQ(n->parent, nullptr);
    }
    return s;
}

TEST(ExternalEntity, ParsesIntoAList) {
    EntityFile ent("<?xml version='1.0' encoding='UTF-8'?><x>one</x>two<y/>");
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr list = nullptr;
    ASSERT_EQ(xmlParseExternalEntity(doc, nullptr, nullptr, 0, X(ent.path.c_str()), nullptr, &list), 0);
    EXPECT_EQ(outline(list), "<x>,two,<y>");
    EXPECT_EQ(list->doc, doc);
    xmlFreeNodeList(list);

    // The context form, for the context's document (which shares the
    // context's dictionary, as a parsed document does).
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    doc->dict = ctxt->dict;
    // The document now holds the dictionary as well as the context, so it needs its own reference.
    // Without it, freeing the context first would leave the document with a dead dictionary.
    xmlDictReference(doc->dict);
    ctxt->document = doc;
    ASSERT_EQ(xmlParseCtxtExternalEntity(ctxt, X(ent.path.c_str()), nullptr, &list), 0);
    EXPECT_EQ(outline(list), "<x>,two,<y>");
    xmlFreeNodeList(list);
    // The document stays the test's to free, so the context lets go of it first.
    ctxt->document = nullptr;
    xmlFreeParserCtxt(ctxt);
    xmlFreeDoc(doc);
}

void quiet(void *, const char *, ...) {}

TEST(ExternalEntity, Failures) {
    EntityFile bad("<x>unclosed");
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    // A junk value that is not null, so that the null check below shows the failed call itself
    // cleared the list.
    xmlNodePtr list = reinterpret_cast<xmlNodePtr>(1);
    xmlSetGenericErrorFunc(nullptr, quiet);
    EXPECT_NE(xmlParseExternalEntity(doc, nullptr, nullptr, 0, X(bad.path.c_str()), nullptr, &list), 0);
    EXPECT_EQ(list, nullptr);
    // This call differs from the first only in passing 41 instead of 0, and must give exactly 89,
    // not just some failure.
    EXPECT_EQ(xmlParseExternalEntity(doc, nullptr, nullptr, 41, X(bad.path.c_str()), nullptr, &list), 89);
    EXPECT_EQ(xmlParseExternalEntity(nullptr, nullptr, nullptr, 0, X(bad.path.c_str()), nullptr, &list), 1);
    EXPECT_EQ(xmlParseExternalEntity(doc, nullptr, nullptr, 0, nullptr, nullptr, &list), 1);
    EXPECT_NE(xmlParseExternalEntity(doc, nullptr, nullptr, 0, X("/nonexistent/e.ent"), nullptr, &list), 0);
    EXPECT_EQ(xmlParseCtxtExternalEntity(nullptr, X(bad.path.c_str()), nullptr, &list), -1);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlFreeDoc(doc);
}

}  // namespace
