// Link detection: XLink simple and extended links in either namespace
// name, attributes that only look like links, HTML anchors built with the
// tree API, and the two process-wide slots.
#include <gtest/gtest.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/xlink.h>

#include <string>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// One row of the detection table. The name becomes part of the test name, so it must be unique in
// the table and hold only letters, digits and underscores.
struct LinkCase {
    const char *name;
    const char *xml;  // the root element is examined
    int expected;
};

// The expected value is 1 for a simple link, 2 for an extended one and 0 for no link. Matching is
// exact: 'Simple' with a capital gives 0, and so does the newer namespace name with a slash added
// at its end. The older name, which ends in a slash of its own, still gives 2.
const LinkCase kCases[] = {
    {"simple", "<a xmlns:xl='http://www.w3.org/1999/xlink' xl:type='simple' xl:href='t.xml'/>", 1},
    {"extended",
     "<links xmlns:xlink='http://www.w3.org/1999/xlink' xlink:type='extended'>"
     "<loc xlink:type='locator' xlink:href='a.xml' xlink:label='a'/>"
     "<go xlink:type='arc' xlink:from='a' xlink:to='a'/></links>", 2},
    {"legacy_namespace",
     "<a xmlns:x='http://www.w3.org/1999/xlink/namespace/' x:type='extended'/>", 2},
    {"locator_is_not_a_link", "<l xmlns:x='http://www.w3.org/1999/xlink' x:type='locator'/>", 0},
    {"unknown_type", "<l xmlns:x='http://www.w3.org/1999/xlink' x:type='Simple'/>", 0},
    {"type_without_namespace", "<l type='simple'/>", 0},
    {"type_in_other_namespace", "<l xmlns:x='http://www.w3.org/1999/xlink/' x:type='simple'/>", 0},
    {"href_alone", "<l xmlns:x='http://www.w3.org/1999/xlink' x:href='t.xml'/>", 0},
};

class LinkTable : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkTable, Detects) {
    const LinkCase &c = GetParam();
    xmlDocPtr doc = xmlReadMemory(c.xml, int(std::string(c.xml).size()), "l.xml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // The same node is asked about twice, with its document and with none, because the answer must
    // not depend on the document argument.
    EXPECT_EQ(xlinkIsLink(doc, root), c.expected);
    EXPECT_EQ(xlinkIsLink(nullptr, root), c.expected);
    xmlFreeDoc(doc);
}

// The lambda names each case after its row, so a failure shows the row's name and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Xlink, LinkTable, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The root only declares the namespace and has no type attribute, so it gives 0. Its children are
// the comment, the element and the text in that order, which the pointer steps below rely on.
TEST(Xlink, ChildrenAndNonElements) {
    const char *xml = "<r xmlns:x='http://www.w3.org/1999/xlink'><!--c--><e x:type='simple'/>text</r>";
    xmlDocPtr doc = xmlReadMemory(xml, int(std::string(xml).size()), "l.xml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    EXPECT_EQ(xlinkIsLink(doc, root), 0);
    EXPECT_EQ(xlinkIsLink(doc, root->children), 0);        // the comment
    EXPECT_EQ(xlinkIsLink(doc, root->children->next), 1);  // the element
    EXPECT_EQ(xlinkIsLink(doc, root->last), 0);            // the text
    EXPECT_EQ(xlinkIsLink(doc, nullptr), 0);
    xmlFreeDoc(doc);
}

// An HTML document gives anchors no special treatment: only the XLink
// attribute decides.
TEST(Xlink, HtmlAnchors) {
    xmlDocPtr doc = xmlNewDoc(nullptr);
    ASSERT_NE(doc, nullptr);
    // Overwriting the type makes this an HTML document without running an HTML parser.
    doc->type = XML_HTML_DOCUMENT_NODE;
    xmlNodePtr html = xmlNewDocNode(doc, nullptr, X("html"), nullptr);
    xmlDocSetRootElement(doc, html);
    xmlNodePtr body = xmlNewChild(html, nullptr, X("body"), nullptr);
    xmlNodePtr plain = xmlNewChild(body, nullptr, X("a"), X("plain"));
    xmlSetProp(plain, X("href"), X("http://example.org/"));
    xmlNodePtr linked = xmlNewChild(body, nullptr, X("a"), X("linked"));
    xmlSetProp(linked, X("href"), X("http://example.org/"));
    // The namespace is declared on the html element, above both anchors, but only the second one
    // gets a type attribute in it. Their href attributes are the same, so the type alone makes the
    // difference between 0 and 1.
    xmlNsPtr xl = xmlNewNs(html, XLINK_NAMESPACE_NAME, X("xlink"));
    xmlSetNsProp(linked, xl, X("type"), X("simple"));
    EXPECT_EQ(xlinkIsLink(doc, plain), 0);
    EXPECT_EQ(xlinkIsLink(doc, linked), 1);
    EXPECT_EQ(xlinkIsLink(nullptr, linked), 1);
    xmlFreeDoc(doc);
}

// These two stubs do nothing and exist to give the slots distinct addresses to hold.
void detect(void *, xmlNodePtr) {}
void onSimple(void *, xmlNodePtr, const xmlChar *, const xmlChar *, const xmlChar *) {}

TEST(Xlink, DefaultSlots) {
    EXPECT_EQ(xlinkGetDefaultHandler(), nullptr);
    EXPECT_EQ(xlinkGetDefaultDetect(), nullptr);
    xlinkHandler handler = {onSimple, nullptr};
    xlinkSetDefaultHandler(&handler);
    xlinkSetDefaultDetect(detect);
    EXPECT_EQ(xlinkGetDefaultHandler(), &handler);
    EXPECT_EQ(xlinkGetDefaultDetect(), &detect);
    // The handler is a local variable and the slot holds its address, so both slots are cleared
    // before the test returns. Otherwise the process would keep a dangling pointer, and a later
    // run of this test would fail its opening null checks.
    xlinkSetDefaultHandler(nullptr);
    xlinkSetDefaultDetect(nullptr);
    EXPECT_EQ(xlinkGetDefaultHandler(), nullptr);
}

}  // namespace
