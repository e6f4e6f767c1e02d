// XInclude: documents, XPointer selections and text included between
// markers or without them, fallbacks, loops and bounds, base and language
// fix-up, encodings of included text, and allocation failures.
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "reports.hpp"

namespace fs = std::filesystem;

namespace {

// xmlChar is unsigned char in this API, so literals need a cast at the call. Nothing is copied, so
// the result lives as long as its argument.
const xmlChar *ux(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Null becomes an empty string, so a missing value and an empty one compare alike. The result is a
// copy, which lets callers free the source afterwards.
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : ""; }

// inc() puts this declaration on each include it builds, so the root of a test document need not
// carry it. Tests that write xi: elements by hand put it on the root or rely on an enclosing
// include.
const char kXi[] = "xmlns:xi='http://www.w3.org/2001/XInclude'";

// A generic error handler that drops its message. The allocation sweep installs it, since its many
// failing runs could print.
void silent(void *, const char *, ...) {}

// A fresh directory of small documents per test.
class XInclude : public ::testing::Test {
protected:
    // The directory is named after the running test, so tests don't see each other's files. It is
    // removed before it is created because a run that was killed never reached TearDown and may
    // have left old documents behind.
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(OSTREL_BINARY_DIR) / "xinclude-tests" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs after a failed ASSERT too, so a test that stops early still gives up its document.
    // xmlFreeDoc takes null, which covers tests that never set doc.
    void TearDown() override {
        xmlFreeDoc(doc);
        fs::remove_all(dir);
    }
    // Parent directories are created first, so a name such as 'sub/b.xml' works. An existing file
    // is replaced, which lets a test rewrite doc.xml for each case. Binary mode and the string's
    // own length keep NUL and invalid bytes as given, and the temporary stream closes at the end
    // of the statement, before a later process() opens the file.
    void write(const std::string &name, const std::string &bytes) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // Reads name and processes it; the document stays in `doc`.
    int process(const std::string &name, int flags = 0) {
        // The former document goes first, so a test may call this repeatedly. Node pointers taken
        // from it are invalid from here on.
        xmlFreeDoc(doc);
        // The parse itself runs with no options; flags reach only the XInclude step below.
        doc = xmlReadFile((dir / name).c_str(), nullptr, 0);
        EXPECT_NE(doc, nullptr) << name;
        // -2 marks a document that could not be read. It keeps that case apart from -1, which the
        // tests expect when inclusion fails.
        return doc ? xmlXIncludeProcessFlags(doc, flags) : -2;
    }
    // Dumps the root element without indentation, so the prolog and DOCTYPE are not part of the
    // result. The serializer writes attributes in double quotes, which is why expected strings use
    // them although the files are written with single quotes.
    std::string root() {
        xmlBufferPtr b = xmlBufferCreate();
        xmlNodeDump(b, doc, xmlDocGetRootElement(doc), 0, 0);
        std::string s = str(xmlBufferContent(b));
        xmlBufferFree(b);
        return s;
    }
    // The node types of the root's children, as letters: e element, t text,
    // s and E XInclude start and end markers, c comment, p PI.
    std::string shape() {
        // Only direct children are visited. The markers are siblings of the material they enclose,
        // not its parents, so one include of a lone element reads as "seE".
        std::string s;
        for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
            switch (n->type) {
            case XML_ELEMENT_NODE: s += 'e'; break;
            case XML_TEXT_NODE: s += 't'; break;
            case XML_XINCLUDE_START: s += 's'; break;
            case XML_XINCLUDE_END: s += 'E'; break;
            case XML_COMMENT_NODE: s += 'c'; break;
            case XML_PI_NODE: s += 'p'; break;
            default: s += '?'; break;
            }
        }
        return s;
    }
    // An empty body gives a self-closing element, otherwise body becomes the content, usually a
    // fallback. Attribute values are passed in single quotes, and neither argument is escaped.
    std::string inc(const std::string &attrs, const std::string &body = "") {
        return "<xi:include " + std::string(kXi) + " " + attrs + (body.empty() ? "/>" : ">" + body + "</xi:include>");
    }
    fs::path dir;
    // Owned by the fixture: process() replaces it and TearDown frees it. A test that assigns it
    // directly must free the former document first, unless none has been loaded yet.
    xmlDocPtr doc = nullptr;
};

TEST_F(XInclude, DocumentsWithoutAndWithIncludes) {
    write("plain.xml", "<r><a/></r>");
    ostrel::test::Reports reports;
    EXPECT_EQ(process("plain.xml"), 0);
    EXPECT_EQ(root(), "<r><a/></r>");
    // The processing instruction and the comment stand outside the root element, to show that
    // including a whole document brings its prolog nodes along.
    write("b.xml", "<?pi x?><!--c--><b>B</b>");
    write("two.xml", "<r>" + inc("href='b.xml'") + inc("href='b.xml'") + "</r>");
    EXPECT_EQ(process("two.xml"), 2);
    // Each include gives start marker, PI, comment, element, end marker, and the two groups follow
    // each other in document order.
    EXPECT_EQ(shape(), "spceEspceE");
    // The start marker keeps the attributes of the include it stands for, so the source of the
    // material can still be found in the tree.
    xmlNodePtr start = xmlDocGetRootElement(doc)->children;
    ASSERT_TRUE(start->properties && start->properties->children);
    EXPECT_EQ(str(start->properties->name), "href");
    EXPECT_EQ(str(start->properties->children->content), "b.xml");
    EXPECT_EQ(process("two.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 2);
    EXPECT_EQ(root(), "<r><?pi x?><!--c--><b>B</b><?pi x?><!--c--><b>B</b></r>");
    EXPECT_TRUE(reports.items.empty()) << reports.dump();
}

TEST_F(XInclude, TextInclusion) {
    write("t.txt", "a < b");
    // The hex escape ends at 'y', which is no hex digit, so the file holds x, the control byte
    // 0x01, then yzw.
    write("bad.txt", std::string("x\x01yzw"));
    write("badend.txt", std::string("xyz\x01"));
    write("cut.txt", "ab\xE2\x82");  // the last character is cut short
    write("doc.xml", "<r>" + inc("href='t.txt' parse='text'") + "</r>");
    // The '<' arrives as character data and not as markup. The check below reads the node's
    // content because a dump would show it as &lt;.
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 1);
    EXPECT_EQ(shape(), "t");
    EXPECT_EQ(str(xmlDocGetRootElement(doc)->children->content), "a < b");
    // Invalid characters anywhere, even at the very end, are errors: no
    // text is silently cut short.
    for (const char *file : {"bad.txt", "badend.txt", "cut.txt"}) {
        SCOPED_TRACE(file);
        write("doc.xml", "<r>" + inc(std::string("href='") + file + "' parse='text'") + "</r>");
        ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
        EXPECT_EQ(process("doc.xml"), -1);
        EXPECT_TRUE(reports.has(XML_XINCLUDE_INVALID_CHAR)) << reports.dump();
        EXPECT_TRUE(reports.has(XML_XINCLUDE_NO_FALLBACK)) << reports.dump();
        EXPECT_EQ(shape(), "e");  // the include element stays
        write("doc.xml", "<r>" + inc(std::string("href='") + file + "' parse='text'",
                                     "<xi:fallback>fb</xi:fallback>") + "</r>");
        // The same unreadable text with a fallback counts as one successful include, so an invalid
        // character is recoverable in the same way as a missing resource.
        EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 1);
        EXPECT_EQ(root(), "<r>fb</r>");
    }
}

TEST_F(XInclude, TextEncodings) {
    // The literal is split after the byte order mark because 'c' is a hex digit and would
    // otherwise join the \xFE escape. The length is given because of the NUL bytes: two for the
    // mark and two for each of four characters make 10.
    write("utf16.txt", std::string("\xFF\xFE" "c\0a\0f\0\xE9\0", 10));
    write("latin1.txt", "caf\xE9");
    write("both.txt", "\xC3\xA9");
    struct Case {
        const char *attrs, *text;
    } cases[] = {
        {"href='utf16.txt' encoding='UTF-16'", "caf\xC3\xA9"},
        {"href='utf16.txt'", "caf\xC3\xA9"},  // the byte order mark says it
        {"href='latin1.txt' encoding='ISO-8859-1'", "caf\xC3\xA9"},
        {"href='both.txt'", "\xC3\xA9"},
        {"href='both.txt' encoding='ISO-8859-1'", "\xC3\x83\xC2\xA9"},
    };
    // The last case shows that the encoding attribute decides how the bytes are read. C3 A9 taken
    // as ISO-8859-1 is U+00C3 and U+00A9, which in UTF-8 become C3 83 and C2 A9. Without the
    // attribute the same two bytes are a single é.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attrs);
        write("doc.xml", "<r>" + inc(std::string(c.attrs) + " parse='text'") + "</r>");
        EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 1);
        EXPECT_EQ(str(xmlDocGetRootElement(doc)->children->content), c.text);
    }
    // One resource read twice with different encodings gives two texts.
    write("doc.xml", "<r>" + inc("href='both.txt' parse='text'") + "|" +
                         inc("href='both.txt' parse='text' encoding='ISO-8859-1'") + "</r>");
    // Text remembered by its URL alone would appear here twice in the same form. The '|' between
    // the includes keeps the two results apart in the dump.
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 2);
    EXPECT_EQ(root(), "<r>\xC3\xA9|\xC3\x83\xC2\xA9</r>");
    ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
    write("doc.xml", "<r>" + inc("href='both.txt' parse='text' encoding='no-such'") + "</r>");
    EXPECT_EQ(process("doc.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_UNKNOWN_ENCODING, "encoding no-such not supported\n"));
}

TEST_F(XInclude, XPointerSelections) {
    // The internal subset gives id the type ID, which the bare name 'one' needs to find its
    // element. Child sequences count elements only: /1 is b, /1/2 is q and /1/3 is the second p.
    write("b.xml", "<!DOCTYPE b [<!ATTLIST p id ID #IMPLIED>]><b><p id='one'>1</p><q/><p>2</p></b>");
    struct Case {
        const char *attrs, *result;
        int error;
    } cases[] = {
        {"href='b.xml' xpointer='one'", "<r><p id=\"one\">1</p></r>", 0},
        {"href='b.xml' xpointer='/1/2'", "<r><q/></r>", 0},
        {"href='b.xml' xpointer='element(/1/3)'", "<r><p>2</p></r>", 0},
        {"href='b.xml' xpointer='xpointer(//p)'", "<r><p id=\"one\">1</p><p>2</p></r>", 0},
        {"href='b.xml' xpointer='xpointer(//p/@id)'", nullptr, XML_XINCLUDE_XPTR_RESULT},
        {"href='b.xml' xpointer='nosuch(x)'", nullptr, XML_XINCLUDE_XPTR_FAILED},
        {"href='b.xml#one'", nullptr, XML_XINCLUDE_FRAGMENT_ID},
    };
    // A null result marks a case that must fail with the given error. The return value counts
    // includes and not selected nodes, so xpointer(//p) yields two elements and still returns 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attrs);
        write("doc.xml", "<r>" + inc(c.attrs) + "</r>");
        ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
        int r = process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS);
        if (c.result) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(root(), c.result);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_TRUE(reports.has(c.error)) << reports.dump();
        }
    }
    // The loop checked only the code; this repeats the attribute case for the exact message, which
    // names the selection with a leading '#'.
    ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
    write("doc.xml", "<r>" + inc("href='b.xml' xpointer='xpointer(//p/@id)'") + "</r>");
    process("doc.xml");
    EXPECT_TRUE(reports.has(XML_XINCLUDE_XPTR_RESULT, "XPointer selects an attribute: #xpointer(//p/@id)\n"));
}

// The namespace of the working drafts keeps their rule: a fragment in
// href is the XPointer.
TEST_F(XInclude, DraftNamespaceTakesFragmentsInHref) {
    // The include below is written out because inc() would use the 2001 namespace, where the same
    // href is an error, as the selection cases above show.
    write("b.xml", "<!DOCTYPE b [<!ATTLIST p id ID #IMPLIED>]><b><p id='one'/></b>");
    write("doc.xml",
          "<r><xi:include xmlns:xi='http://www.w3.org/2003/XInclude' href='b.xml#one'/></r>");
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 1);
    EXPECT_EQ(root(), "<r><p id=\"one\"/></r>");
}

TEST_F(XInclude, LocalReferences) {
    // An include without href selects from the document that holds it. The selected para is
    // copied, so the original stays where it was.
    write("doc.xml", "<r><para>1</para><s>" + inc("xpointer='xpointer(//para)'") + "</s></r>");
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 1);
    EXPECT_EQ(root(), "<r><para>1</para><s><para>1</para></s></r>");
    // The same from memory, where the document has no URL.
    std::string mem = "<r><para>1</para><s>" + inc("xpointer='xpointer(//para)'") + "</s></r>";
    // process() always reads a file, so this part replaces doc by hand and has to free the former
    // one itself.
    xmlFreeDoc(doc);
    doc = xmlReadMemory(mem.data(), int(mem.size()), nullptr, nullptr, 0);
    EXPECT_EQ(xmlXIncludeProcessFlags(doc, XML_PARSE_NO_XINCLUDE_MARKERS), 1);
    EXPECT_EQ(root(), "<r><para>1</para><s><para>1</para></s></r>");
    ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
    // With neither href nor xpointer the include asks for the whole of its own document, itself
    // included, which can only be a loop.
    write("doc.xml", "<r>" + inc("") + "</r>");
    EXPECT_EQ(process("doc.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_RECURSION)) << reports.dump();
    // An include selecting an element that holds it is a loop.
    reports.clear();
    // element(/1/1) is the first child element of the root: the s around this include.
    write("doc.xml", "<r><s>" + inc("xpointer='element(/1/1)'") + "</s></r>");
    EXPECT_EQ(process("doc.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_RECURSION)) << reports.dump();
}

TEST_F(XInclude, LoopsAndDeepChainsStop) {
    ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
    write("a.xml", "<a>" + inc("href='b.xml'") + "</a>");
    write("b.xml", "<b>" + inc("href='a.xml'") + "</b>");
    EXPECT_EQ(process("a.xml"), -1);  // the loop below fails the whole inclusion
    EXPECT_TRUE(reports.has(XML_XINCLUDE_RECURSION)) << reports.dump();
    // A loop through fallbacks: each fallback is processed in a nested
    // context that still sees the documents above it.
    reports.clear();
    write("a.xml", "<a>" + inc("href='none1.xml'", "<xi:fallback>" + inc("href='b.xml'") + "</xi:fallback>") + "</a>");
    write("b.xml", "<b>" + inc("href='none2.xml'", "<xi:fallback>" + inc("href='a.xml'") + "</xi:fallback>") + "</b>");
    EXPECT_EQ(process("a.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_RECURSION)) << reports.dump();
    // A chain of distinct documents ends at the depth limit.
    reports.clear();
    // c0 to c59 each include the next one and c60 ends the chain. No document repeats, so only the
    // depth can stop it.
    for (int i = 0; i < 60; ++i)
        write("c" + std::to_string(i) + ".xml",
              "<c>" + inc("href='c" + std::to_string(i + 1) + ".xml'") + "</c>");
    write("c60.xml", "<end/>");
    EXPECT_EQ(process("c0.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_RECURSION)) << reports.dump();
    // Cutting the chain at c10 leaves ten levels, which must pass; the limit therefore lies
    // somewhere between the two lengths tried here. The result is 1 because includes inside
    // included documents are not added to the count.
    write("c10.xml", "<end/>");
    EXPECT_EQ(process("c0.xml"), 1);
}

// Documents that include each other twice over multiply their size at each
// level; the copies stop at a bound on the material.
TEST_F(XInclude, NestedDoublingIsBounded) {
    // Thirty levels that each double would ask for 2^30 copies of the leaf, over a thousand
    // million, from 31 tiny files.
    for (int i = 0; i < 30; ++i) {
        std::string next = "href='d" + std::to_string(i + 1) + ".xml'";
        write("d" + std::to_string(i) + ".xml", "<d>" + inc(next) + inc(next) + "</d>");
    }
    write("d30.xml", "<leaf>0123456789</leaf>");
    ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
    EXPECT_EQ(process("d0.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_RECURSION)) << reports.dump();
    // Text counts by its length: 64 KiB included 2,000 times would make
    // 128 MiB out of a 64 KiB file and a 60 KiB document.
    write("big.txt", std::string(65536, 'x'));
    std::string body = "<r " + std::string(kXi) + ">";
    for (int i = 0; i < 2000; ++i) body += "<xi:include href='big.txt' parse='text'/>";
    // The namespace is declared once on the root and the includes are bare, so the document stays
    // small and its size comes almost entirely from the repeated text.
    write("many.xml", body + "</r>");
    reports.clear();
    EXPECT_EQ(process("many.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_RECURSION)) << reports.dump().substr(0, 300);
    // XML_PARSE_HUGE lifts the bound. The same document then succeeds with its 2,000 includes,
    // which shows that the failure above came from the amount of material alone.
    EXPECT_EQ(process("many.xml", XML_PARSE_HUGE), 2000);
}

TEST_F(XInclude, Fallbacks) {
    ostrel::test::Reports quiet;
    write("doc.xml", "<r>" + inc("href='missing.xml'", "<xi:fallback>text</xi:fallback>") + "</r>");
    EXPECT_EQ(process("doc.xml"), 1);
    EXPECT_EQ(shape(), "stE");
    EXPECT_EQ(xmlHasProp(xmlDocGetRootElement(doc)->children, ux("href")), nullptr);
    write("doc.xml", "<r>" + inc("href='missing.xml'", "<xi:fallback/>") + "</r>");
    // An empty fallback is still a fallback: the include succeeds and leaves two markers with
    // nothing between them.
    EXPECT_EQ(process("doc.xml"), 1);
    EXPECT_EQ(shape(), "sE");
    write("doc.xml", "<r>" + inc("href='missing.xml'") + "</r>");
    ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
    EXPECT_EQ(process("doc.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_NO_FALLBACK)) << reports.dump();
    EXPECT_EQ(shape(), "e");
    // A fallback's own includes are processed, and the marked result is
    // copied into place (markers and all) although the namespace is
    // declared on the outer include only.
    write("b.xml", "<b/>");
    write("doc.xml", "<r>" + inc("href='missing.xml'", "<xi:fallback><xi:include href='b.xml'/></xi:fallback>") + "</r>");
    // Two includes take effect here but the result is 1, since the one inside the fallback is not
    // counted separately.
    EXPECT_EQ(process("doc.xml"), 1);
    EXPECT_EQ(shape(), "sseEE");  // outer start, inner start, b, inner end, outer end
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 1);
    EXPECT_EQ(root(), "<r><b/></r>");
    // A fallback that fails itself is no fallback.
    reports.clear();
    write("doc.xml", "<r>" + inc("href='missing.xml'", "<xi:fallback>" + inc("href='gone.xml'") + "</xi:fallback>") + "</r>");
    EXPECT_EQ(process("doc.xml"), -1);
    // One report is for gone.xml, which has no fallback, and one for missing.xml, whose fallback
    // was lost with it.
    EXPECT_EQ(reports.count(XML_XINCLUDE_NO_FALLBACK), 2) << reports.dump();
}

TEST_F(XInclude, StructureErrors) {
    write("b.xml", "<b/>");
    write("two.xml", "<t/>");
    write("pair.xml", "<p/>");
    // Each case is a complete document. A code of 0 means it must succeed: there the include is
    // itself the root, and the union /b|/b is a node set holding b once, so exactly one element
    // takes the root's place.
    struct Case {
        std::string doc;
        int code;
    } cases[] = {
        {"<r>" + inc("href='b.xml' parse='html'") + "</r>", XML_XINCLUDE_PARSE_VALUE},
        {"<r>" + inc("href='b.xml'", "<xi:include href='b.xml'/>") + "</r>", XML_XINCLUDE_INCLUDE_IN_INCLUDE},
        {"<r>" + inc("href='b.xml'", "<xi:fallback/><xi:fallback/>") + "</r>", XML_XINCLUDE_FALLBACKS_IN_INCLUDE},
        {"<r " + std::string(kXi) + "><xi:fallback/></r>", XML_XINCLUDE_FALLBACK_NOT_IN_INCLUDE},
        {"<r>" + inc("href='b.xml' parse='text' xpointer='x'") + "</r>", XML_XINCLUDE_TEXT_FRAGMENT},
        {"<r>" + inc("href='a%zz.xml'") + "</r>", XML_XINCLUDE_HREF_URI},
        {inc("href='b.xml' xpointer='xpointer(/b|/b)' parse='xml'"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.doc);
        write("doc.xml", c.doc);
        ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
        int r = process("doc.xml");
        if (c.code) {
            EXPECT_EQ(r, -1);
            EXPECT_TRUE(reports.has(c.code)) << reports.dump();
        } else {
            EXPECT_EQ(r, 1);
        }
    }
    // At the top, the material must be exactly one element.
    write("pi.xml", "<?pi?><x/>");
    // The selection holds only the processing instruction, so the result would have no root
    // element. That is reported with the same code as having too many.
    write("doc.xml", "<?xml version='1.0'?>" + inc("href='pi.xml' xpointer='xpointer(//processing-instruction())'"));
    ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
    EXPECT_EQ(process("doc.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_MULTIPLE_ROOT)) << reports.dump();
    write("many.xml", "<m><x/><y/></m>");
    write("doc.xml", inc("href='many.xml' xpointer='xpointer(/m/*)'"));
    reports.clear();
    EXPECT_EQ(process("doc.xml"), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_MULTIPLE_ROOT,
                            "XInclude error: would result in multiple root nodes\n"));
}

TEST_F(XInclude, BaseAndLanguageFixUp) {
    write("sub/b.xml", "<b><c/></b>");
    write("same.xml", "<s/>");
    write("fr.xml", "<t xml:lang='fr'><u>x</u></t>");
    write("doc.xml", "<r xml:lang='en'>" + inc("href='sub/b.xml'") + inc("href='same.xml'") +
                         inc("href='fr.xml' xpointer='element(/1/1)'") + "</r>");
    // The three results differ by where the material came from. b has no language of its own, so
    // an empty xml:lang stops 'en' from applying to it, and its subdirectory calls for xml:base. s
    // needs only the language, as it lies beside doc.xml. u was selected without its parent t, so
    // the 'fr' it inherited there is written onto it.
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 3);
    EXPECT_EQ(root(), "<r xml:lang=\"en\"><b xml:lang=\"\" xml:base=\"sub/b.xml\"><c/></b>"
                      "<s xml:lang=\"\"/><u xml:lang=\"fr\">x</u></r>");
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS | XML_PARSE_NO_BASE_FIX), 3);
    EXPECT_EQ(str(xmlGetNsProp(xmlDocGetRootElement(doc)->children, ux("base"), XML_XML_NAMESPACE)), "");
}

// Entities the included document declares come with it; an unparsed entity
// declared differently in both is an error.
TEST_F(XInclude, EntitiesAreMerged) {
    // Both documents declare the notation n, because each has an unparsed entity that refers to
    // it. The two declarations of u differ only in their system identifier, and that alone is a
    // mismatch.
    write("b.xml", "<!DOCTYPE b [<!ENTITY e 'E'><!NOTATION n SYSTEM 'n'>"
                   "<!ENTITY u SYSTEM 'u.bin' NDATA n>]><b>&e;</b>");
    write("doc.xml", "<!DOCTYPE r [<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'other.bin' NDATA n>]>"
                     "<r>" + inc("href='b.xml'") + "</r>");
    ostrel::test::Reports reports(XML_DOMAIN_XINCLUDE);
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), -1);
    EXPECT_TRUE(reports.has(XML_XINCLUDE_ENTITY_DEF_MISMATCH, "mismatch in redefinition of entity u\n"));
    // The clash over u fails the process but does not undo or prevent the merge of e, which the
    // including document did not declare.
    xmlEntityPtr e = xmlGetDocEntity(doc, ux("e"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(str(e->content), "E");
}

// One document included ten thousand times is read once, and the work
// grows with the number of includes (see bench for the timing).
TEST_F(XInclude, ManyIncludesReadTheResourceOnce) {
    write("b.xml", "<b/>");
    std::string body = "<r " + std::string(kXi) + ">";
    for (int i = 0; i < 10000; ++i) body += "<xi:include href='b.xml'/>";
    write("doc.xml", body + "</r>");
    // The loader is a plain function pointer, so the lambda below can't capture anything; static
    // variables are how it reaches the counter and the former loader. The counter is reset by hand
    // because a static keeps its value when the test is repeated in one process.
    static int loads;
    static xmlExternalEntityLoader previous;
    loads = 0;
    previous = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader([](const char *url, const char *id, xmlParserCtxtPtr ctxt) {
        if (std::string(url).find("b.xml") != std::string::npos) ++loads;
        return previous(url, id, ctxt);
    });
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_XINCLUDE_MARKERS), 10000);
    // The loader is global to the process, so it is put back before the checks; later tests would
    // otherwise go on calling this one.
    xmlSetExternalEntityLoader(previous);
    EXPECT_EQ(loads, 1);
    int n = 0;
    // Without markers the root's children are just the included elements, so this count confirms
    // that sharing one loaded resource still gives each include its own copy.
    for (xmlNodePtr k = xmlDocGetRootElement(doc)->children; k; k = k->next) n += k->type == XML_ELEMENT_NODE;
    EXPECT_EQ(n, 10000);
}

TEST_F(XInclude, NetworkRefusedWithoutTheNetworkOption) {
    write("doc.xml", "<r>" + inc("href='http://127.0.0.1:9/x.xml'") + inc("href='http://127.0.0.1:9/t.txt' parse='text'") + "</r>");
    // No domain is given, unlike in most tests here, because the second count below looks for the
    // refused load itself and not for an XInclude error. Each of the two includes, XML and text,
    // must give one report of either kind.
    ostrel::test::Reports reports;
    EXPECT_EQ(process("doc.xml", XML_PARSE_NO_NETWORK), -1);
    EXPECT_EQ(reports.count(XML_XINCLUDE_NO_FALLBACK), 2) << reports.dump();
    EXPECT_EQ(reports.count(1543), 2) << reports.dump();  // "Attempt to load network entity"
}

TEST_F(XInclude, ContextApi) {
    // Null arguments are refused with null or -1, and freeing a null context does nothing.
    EXPECT_EQ(xmlXIncludeNewContext(nullptr), nullptr);
    EXPECT_EQ(xmlXIncludeSetFlags(nullptr, 0), -1);
    EXPECT_EQ(xmlXIncludeProcessNode(nullptr, nullptr), -1);
    EXPECT_EQ(xmlXIncludeProcess(nullptr), -1);
    EXPECT_EQ(xmlXIncludeProcessTree(nullptr), -1);
    xmlXIncludeFreeContext(nullptr);

    // The text reader's way: one context for the document, one call per
    // include element met.
    write("b.xml", "<b/>");
    write("doc.xml", "<r>" + inc("href='b.xml'") + "<s/>" + inc("href='b.xml'") + "</r>");
    doc = xmlReadFile((dir / "doc.xml").c_str(), nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlXIncludeCtxtPtr ctxt = xmlXIncludeNewContext(doc);
    ASSERT_NE(ctxt, nullptr);
    EXPECT_EQ(xmlXIncludeSetFlags(ctxt, XML_PARSE_NO_XINCLUDE_MARKERS), 0);
    // Both pointers are taken before any processing. Replacing the first include must leave its
    // siblings in place, or last would no longer be valid for the second call.
    xmlNodePtr first = xmlDocGetRootElement(doc)->children, last = xmlDocGetRootElement(doc)->last;
    EXPECT_EQ(xmlXIncludeProcessNode(ctxt, first), 1);
    EXPECT_EQ(xmlXIncludeProcessNode(ctxt, last), 1);
    // Each call returns its own count of 1, while the context adds them up over its lifetime.
    EXPECT_EQ(ctxt->incCount, 2);
    // The context goes before the tree is dumped, which shows that the included nodes belong to
    // the document and outlive the context.
    xmlXIncludeFreeContext(ctxt);
    EXPECT_EQ(root(), "<r><b/><s/><b/></r>");
}

TEST_F(XInclude, AllocationFailuresLeakNothing) {
    write("b.xml", "<!DOCTYPE b [<!ENTITY e 'E'>]><b>&e;<c/></b>");
    write("sub/t.txt", "text");
    write("l.txt", "caf\xE9");
    // The includes are mixed so that one document exercises many paths: an XPointer selection,
    // plain text from a subdirectory, text that needs conversion, a whole document with an entity,
    // a fallback and a local reference.
    write("doc.xml", "<r>" + inc("href='b.xml' xpointer='xpointer(//c)'") + inc("href='sub/t.txt' parse='text'") +
                         inc("href='l.txt' parse='text' encoding='ISO-8859-1'") +
                         inc("href='b.xml'") + inc("href='none.xml'", "<xi:fallback><f/></xi:fallback>") +
                         inc("xpointer='element(/1/1)'") + "</r>");
    std::string path = (dir / "doc.xml").string();
    xmlSetGenericErrorFunc(nullptr, silent);
    ostrel::test::Reports quiet;
    // Each run parses, processes and frees a document of its own, leaving the fixture's doc alone.
    // Any step may fail here, so the result of the processing is ignored and a failed parse simply
    // ends the run; what counts is that nothing stays allocated.
    ostrel::test::SweepResult r = ostrel::test::allocFailSweep([&](size_t) {
        xmlDocPtr d = xmlReadFile(path.c_str(), nullptr, 0);
        if (!d) return;
        xmlXIncludeProcess(d);
        xmlFreeDoc(d);
    });
    xmlSetGenericErrorFunc(nullptr, nullptr);
    // Guards against an empty success: with only a few runs, the absence of leaks would say little
    // about the inclusion code.
    EXPECT_GT(r.runs, 100u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at allocation " << r.firstLeak;
}

}  // namespace
