// Content parsed in the context of a document node comes back as the list,
// and the document keeps only what it had.
#include <ostrel/parser.h>
#include <ostrel/tree.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InNodeContext, DocumentNode) {
    xmlDocPtr doc = xmlReadMemory("<r/>", 4, "d.xml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr list = nullptr;
    ASSERT_EQ(xmlParseInNodeContext(reinterpret_cast<xmlNodePtr>(doc), "<a/>t<b/>", 9, 0, &list), XML_ERR_OK);
    std::string names;
    for (xmlNodePtr n = list; n; n = n->next) {
        names += n->type == XML_ELEMENT_NODE ? reinterpret_cast<const char *>(n->name) : "#text";
        names += " ";
        EXPECT_EQ(n->parent, nullptr);
    }
    EXPECT_EQ(names, "a #text b ");
    ASSERT_NE(doc->children, nullptr);
    EXPECT_EQ(doc->children, doc->last);  // still only the root
    EXPECT_STREQ(reinterpret_cast<const char *>(doc->children->name), "r");
    xmlFreeNodeList(list);
    xmlFreeDoc(doc);
}

}  // namespace
