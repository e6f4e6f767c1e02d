// The text writer: exact output of call sequences (indentation,
// namespaces, the DTD calls, Base64), return values, the mended faults
// (apostrophe quoting, "]]>" in CDATA, formatted text, lost namespace
// declarations), the document writers, and output that re-parses to what
// was written.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/writer.h>

#include <cstdarg>
#include <functional>
#include <string>

#include "alloc_fail.hpp"

using namespace ostrel::test;

namespace {

// Each test drives a text writer through a sequence of calls and compares the exact bytes, or the
// return values, with what is expected. Most pass a lambda to written(), which owns the buffer and
// the writer around it, so every body starts from a fresh writer. Some tests then parse the output
// again and compare names, attributes and content with the input. The document, tree and file
// writers are created directly, since their results land in a tree or on disk. The last test
// repeats writer sequences while allocations are made to fail one at a time.
const xmlChar *S(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }

// Runs body on a memory writer and returns everything it wrote.
std::string written(const std::function<void(xmlTextWriterPtr)> &body) {
    // The buffer belongs to this function, not to the writer: it has to be created first and freed
    // last, after its content has been copied into the returned string.
    xmlBufferPtr buf = xmlBufferCreate();
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buf);
    EXPECT_NE(w, nullptr);
    body(w);
    // Many bodies never call xmlTextWriterEndDocument, so the content is read only after the
    // writer is freed and its pending output has reached the buffer.
    xmlFreeTextWriter(w);
    std::string r = str(xmlBufferContent(buf));
    xmlBufferFree(buf);
    return r;
}

// Encodes n bytes of the repeating alphabet inside an element b, so byte i is predictable: byte 54
// is 54 % 26 = 2, the letter 'c'.
std::string base64Of(int n) {
    std::string data;
    for (int i = 0; i < n; ++i) data += static_cast<char>('a' + i % 26);
    return written([&](xmlTextWriterPtr w) {
        xmlTextWriterStartElement(w, S("b"));
        xmlTextWriterWriteBase64(w, data.data(), 0, n);
        xmlTextWriterEndElement(w);
    });
}

TEST(Writer, IndentationGolden) {
    std::string out = written([](xmlTextWriterPtr w) {
        xmlTextWriterSetIndent(w, 1);
        xmlTextWriterStartDocument(w, nullptr, nullptr, nullptr);
        xmlTextWriterStartElement(w, S("a"));
        xmlTextWriterStartElement(w, S("b"));
        // Text inside b suppresses the line break before its end tag, so the element stays on one
        // line as <b>t</b>. Whitespace added there would become part of the content.
        xmlTextWriterWriteString(w, S("t"));
        xmlTextWriterEndElement(w);
        xmlTextWriterWriteComment(w, S("c"));
        xmlTextWriterStartElement(w, S("c"));
        xmlTextWriterStartElement(w, S("d"));
        // Nothing was written inside d, so its start tag is still open and the end call turns it
        // into <d/>. It sits two levels deep and gets two spaces.
        xmlTextWriterEndElement(w);
        xmlTextWriterEndElement(w);
        // The expected text has this PI at column 0, although the comment at the same depth is
        // indented by one space. Only the newline after it comes from indentation.
        xmlTextWriterWritePI(w, S("pi"), S("x"));
        // Element a is still open here. Ending the document closes whatever remains open, which is
        // where </a> comes from.
        xmlTextWriterEndDocument(w);
    });
    EXPECT_EQ(out,
              "<?xml version=\"1.0\"?>\n<a>\n <b>t</b>\n <!--c-->\n <c>\n  <d/>\n </c>\n"
              "<?pi x?>\n</a>\n");

    // A changed indentation string, and a full end of an empty element.
    out = written([](xmlTextWriterPtr w) {
        xmlTextWriterSetIndent(w, 1);
        xmlTextWriterSetIndentString(w, S("\t"));
        xmlTextWriterStartElement(w, S("a"));
        // The tab replaces the default single space and is written once per level: b is one level
        // deep and gets one tab.
        xmlTextWriterStartElement(w, S("b"));
        xmlTextWriterFullEndElement(w);
        xmlTextWriterEndDocument(w);
    });
    EXPECT_EQ(out, "<a>\n\t<b></b>\n</a>\n");
}

TEST(Writer, WithoutIndentationOnlyTheDeclarationAndEndAddNewlines) {
    std::string out = written([](xmlTextWriterPtr w) {
        xmlTextWriterStartDocument(w, "1.0", nullptr, "yes");
        xmlTextWriterStartElement(w, S("a"));
        // Null content and empty content differ: null leaves the element untouched and gives <e/>,
        // while an empty string closes the start tag and gives <f></f>.
        xmlTextWriterWriteElement(w, S("e"), nullptr);
        xmlTextWriterWriteElement(w, S("f"), S(""));
        // The carriage return must come out as &#13;, because a parser turns a literal one into a
        // line feed. In text the double quote is escaped too.
        xmlTextWriterWriteElement(w, S("g"), S("x<&>\"\r"));
        xmlTextWriterEndDocument(w);
    });
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" standalone=\"yes\"?>\n<a><e/><f></f>"
              "<g>x&lt;&amp;&gt;&quot;&#13;</g></a>\n");
}

TEST(Writer, NamespaceDeclarationsGolden) {
    std::string out = written([](xmlTextWriterPtr w) {
        // The declaration for p is held back until the start tag closes. That is why the x
        // attribute, written later, appears before xmlns:p in the result.
        xmlTextWriterStartElementNS(w, S("p"), S("a"), S("urn:p"));
        xmlTextWriterWriteAttribute(w, S("x"), S("1"));
        // A null prefix with a URI declares the default namespace, so b carries xmlns="urn:d" and
        // no prefix.
        xmlTextWriterStartElementNS(w, nullptr, S("b"), S("urn:d"));
        xmlTextWriterEndElement(w);
        // A null URI writes the prefix alone and queues no declaration. The name p:c relies on the
        // binding made by the enclosing p:a.
        xmlTextWriterStartElementNS(w, S("p"), S("c"), nullptr);
        xmlTextWriterEndElement(w);
        xmlTextWriterEndElement(w);
    });
    EXPECT_EQ(out, "<p:a x=\"1\" xmlns:p=\"urn:p\"><b xmlns=\"urn:d\"/><p:c/></p:a>");

    // Two declarations for one start tag come newest first; a conflicting
    // prefix fails without writing anything; the same URI is declared once.
    out = written([](xmlTextWriterPtr w) {
        xmlTextWriterStartElementNS(w, S("p"), S("a"), S("urn:p"));
        EXPECT_GT(xmlTextWriterWriteAttributeNS(w, S("q"), S("y"), S("urn:q"), S("v")), 0);
        EXPECT_EQ(xmlTextWriterStartAttributeNS(w, S("p"), S("z"), S("urn:other")), -1);
        EXPECT_GT(xmlTextWriterWriteAttributeNS(w, S("p"), S("z"), S("urn:p"), S("w")), 0);
        xmlTextWriterEndElement(w);
    });
    EXPECT_EQ(out, "<p:a q:y=\"v\" p:z=\"w\" xmlns:q=\"urn:q\" xmlns:p=\"urn:p\"/>");
}

TEST(Writer, NamespaceDeclarationIsWrittenOnItsElementOrRefused) {
    std::string out = written([](xmlTextWriterPtr w) {
        xmlTextWriterStartElement(w, S("a"));
        xmlTextWriterWriteString(w, S("t"));
        // The start tag is closed: the attribute and its declaration are
        // refused instead of surfacing on the next element.
        EXPECT_EQ(xmlTextWriterStartAttributeNS(w, S("p"), S("x"), S("urn:p")), -1);
        // Element b must come out bare as <b/>. A declaration left in the queue by the refused
        // call would show up on this start tag.
        xmlTextWriterStartElement(w, S("b"));
        xmlTextWriterEndElement(w);
        xmlTextWriterEndElement(w);
        // With nothing open as well.
        EXPECT_EQ(xmlTextWriterWriteAttributeNS(w, S("q"), S("y"), S("urn:q"), S("v")), -1);
        xmlTextWriterStartElement(w, S("c"));
        xmlTextWriterEndElement(w);
    });
    EXPECT_EQ(out, "<a>t<b/></a><c/>");

    // Queued on an element, written when a child, a comment or a PI closes
    // its start tag.
    out = written([](xmlTextWriterPtr w) {
        xmlTextWriterStartElement(w, S("a"));
        // The attribute is started and never given a value or ended. Starting b has to close it as
        // p:x="", then write the queued declaration, then the ">".
        xmlTextWriterStartAttributeNS(w, S("p"), S("x"), S("urn:p"));
        xmlTextWriterStartElement(w, S("b"));
        xmlTextWriterStartAttributeNS(w, S("q"), S("x"), S("urn:q"));
        // Null content gives <?t?> without a trailing space. The PI also forces the start tag of b
        // to finish first, with its own declaration.
        xmlTextWriterWritePI(w, S("t"), nullptr);
        xmlTextWriterEndDocument(w);
    });
    EXPECT_EQ(out, "<a p:x=\"\" xmlns:p=\"urn:p\"><b q:x=\"\" xmlns:q=\"urn:q\"><?t?></b></a>\n");
}

TEST(Writer, DtdGolden) {
    auto body = [](xmlTextWriterPtr w) {
        xmlTextWriterStartDTD(w, S("r"), S("-//P"), S("r.dtd"));
        // The first declaration opens the internal subset, so " [" appears here and not when the
        // DTD is started. Ending the DTD then has to write "]>".
        xmlTextWriterWriteDTDElement(w, S("r"), S("(#PCDATA)"));
        xmlTextWriterWriteDTDAttlist(w, S("r"), S("id ID #IMPLIED"));
        xmlTextWriterWriteDTDInternalEntity(w, 0, S("e"), S("v"));
        // The second argument selects a parameter entity when it is 1, which adds the "% " before
        // the name. The markup in the value is written as given, without escaping.
        xmlTextWriterWriteDTDInternalEntity(w, 1, S("pe"), S("<!ELEMENT x EMPTY>"));
        // With no public identifier the entity uses SYSTEM. The last argument names a notation and
        // makes the entity unparsed, adding NDATA gif.
        xmlTextWriterWriteDTDExternalEntity(w, 0, S("u"), nullptr, S("u.bin"), S("gif"));
        xmlTextWriterWriteDTDExternalEntity(w, 0, S("x"), S("-//X"), S("x.xml"), nullptr);
        xmlTextWriterWriteDTDNotation(w, S("gif"), nullptr, S("gif.exe"));
        xmlTextWriterEndDTD(w);
    };
    EXPECT_EQ(written(body),
              "<!DOCTYPE r PUBLIC \"-//P\" \"r.dtd\" [<!ELEMENT r (#PCDATA)>"
              "<!ATTLIST r id ID #IMPLIED><!ENTITY e \"v\"><!ENTITY % pe \"<!ELEMENT x EMPTY>\">"
              "<!ENTITY u SYSTEM \"u.bin\" NDATA gif><!ENTITY x PUBLIC \"-//X\" \"x.xml\">"
              "<!NOTATION gif SYSTEM \"gif.exe\">]>");
    EXPECT_EQ(written([&](xmlTextWriterPtr w) {
                  xmlTextWriterSetIndent(w, 1);
                  // The same calls with indentation on: the identifiers move to lines of their
                  // own, and the declarations are indented by one space. The notation is the
                  // exception, with neither an indent before it nor a newline after it.
                  body(w);
              }),
              "<!DOCTYPE r\nPUBLIC \"-//P\"\n       \"r.dtd\" [\n <!ELEMENT r (#PCDATA)>\n"
              " <!ATTLIST r id ID #IMPLIED>\n <!ENTITY e \"v\">\n"
              " <!ENTITY % pe \"<!ELEMENT x EMPTY>\">\n <!ENTITY u SYSTEM \"u.bin\" NDATA gif>\n"
              " <!ENTITY x PUBLIC \"-//X\" \"x.xml\">\n<!NOTATION gif SYSTEM \"gif.exe\">]>\n");

    // A PI in the DOCTYPE goes into the internal subset.
    EXPECT_EQ(written([](xmlTextWriterPtr w) {
                  xmlTextWriterStartDTD(w, S("r"), nullptr, S("r.dtd"));
                  xmlTextWriterWritePI(w, S("pi"), S("d"));
                  xmlTextWriterEndDTD(w);
                  xmlTextWriterWriteElement(w, S("r"), nullptr);
              }),
              "<!DOCTYPE r SYSTEM \"r.dtd\" [<?pi d?>]><r/>");

    // The misuse the DTD calls refuse.
    written([](xmlTextWriterPtr w) {
        // No DTD has been started yet, so there is nothing to put an element declaration in.
        EXPECT_EQ(xmlTextWriterStartDTDElement(w, S("x")), -1);
        // In a DOCTYPE the PUBLIC form needs a system identifier after the public one, so a public
        // identifier alone is refused.
        EXPECT_EQ(xmlTextWriterStartDTD(w, S("r"), S("-//P"), nullptr), -1);
        EXPECT_EQ(xmlTextWriterStartDTD(w, S("r2"), nullptr, nullptr), -1);
        // A parameter entity cannot be unparsed, so combining the flag 1 with a notation name
        // fails.
        EXPECT_EQ(xmlTextWriterWriteDTDExternalEntity(w, 1, S("p"), nullptr, S("s"), S("n")), -1);
        // Without a value or any identifier there is nothing to declare the entity as.
        EXPECT_EQ(xmlTextWriterWriteDTDEntity(w, 0, S("p"), nullptr, nullptr, nullptr, nullptr), -1);
    });
}

TEST(Writer, Base64LinesAndBinHex) {
    std::string b54 = base64Of(54);
    // The length is "<b>" (3), then 54 / 3 * 4 = 72 Base64 characters, then "</b>" (4). A line
    // that is exactly full gets no break after it.
    ASSERT_EQ(b54.size(), 3 + 72 + 4u);
    EXPECT_EQ(b54.find('\r'), std::string::npos);
    std::string b55 = base64Of(55);
    // One more byte starts a second line: "\r\n" (2) and the padded group for 'c' (4). The break
    // is written before the new line's data, not after the full line.
    ASSERT_EQ(b55.size(), 3 + 72 + 2 + 4 + 4u);
    EXPECT_EQ(b55.substr(3 + 72, 6), "\r\nYw==");
    // Writing zero bytes still closes the start tag, so the result is <b></b> and not <b/>.
    EXPECT_EQ(base64Of(0), "<b></b>");
    EXPECT_EQ(base64Of(2).substr(3, 4), "YWI=");

    EXPECT_EQ(written([](xmlTextWriterPtr w) {
                  xmlTextWriterStartElement(w, S("h"));
                  // Two digits come out for each byte, in upper case and with leading zeros kept:
                  // 0x01 gives 01 and 0xab gives AB.
                  xmlTextWriterWriteBinHex(w, "\x01\xab\xff", 0, 3);
                  xmlTextWriterEndElement(w);
              }),
              "<h>01ABFF</h>");
}

TEST(Writer, ReturnValuesCountBytesHandedToTheStream) {
    written([](xmlTextWriterPtr w) {
        // Only "<ab" is counted. The closing ">" or "/>" is written by a later call and belongs to
        // that call's result.
        EXPECT_EQ(xmlTextWriterStartElement(w, S("ab")), 3);
        // The text  x="1" with its leading space is six bytes, but the result is 5 because the
        // value's single byte is left out.
        EXPECT_EQ(xmlTextWriterWriteAttribute(w, S("x"), S("1")), 5);  // the value counts 0
        EXPECT_EQ(xmlTextWriterEndElement(w), 2);                     // "/>"
        EXPECT_EQ(xmlTextWriterStartElement(w, S("c")), 2);
        EXPECT_EQ(xmlTextWriterWriteString(w, S("t&")), 1 + 1 + 5);   // ">", "t", "&amp;"
        EXPECT_EQ(xmlTextWriterEndElement(w), 4);                     // "</c>"
        EXPECT_EQ(xmlTextWriterEndElement(w), -1);                    // nothing open
        EXPECT_EQ(xmlTextWriterEndCDATA(w), -1);
        // Ending a PI when none is open returns 0, unlike the CDATA call above, which returns -1.
        // Callers cannot treat the two alike.
        EXPECT_EQ(xmlTextWriterEndPI(w), 0);
        EXPECT_EQ(xmlTextWriterStartCDATA(w), 9);
        EXPECT_EQ(xmlTextWriterEndCDATA(w), 3);
    });
    written([](xmlTextWriterPtr w) {
        // The stream ends up holding <a><b/></a> and a newline: 3 + 4 + 4 + 1 = 12 bytes. The
        // flush part of the result therefore includes bytes from these two calls, and the total of
        // 19 exceeds the 7 bytes that ending the document adds.
        xmlTextWriterStartElement(w, S("a"));
        xmlTextWriterStartElement(w, S("b"));
        // "/>", "</a>", the final newline, plus the flush result: the 12
        // bytes the memory stream holds.
        EXPECT_EQ(xmlTextWriterEndDocument(w), 2 + 4 + 1 + 12);
    });
}

TEST(Writer, ApostropheQuoteEscapesApostrophes) {
    std::string out = written([](xmlTextWriterPtr w) {
        // The rejected character must leave the writer usable, and the next call then switches to
        // the apostrophe.
        EXPECT_EQ(xmlTextWriterSetQuoteChar(w, 'x'), -1);
        EXPECT_EQ(xmlTextWriterSetQuoteChar(w, '\''), 0);
        xmlTextWriterStartElement(w, S("a"));
        // Both kinds of quote are escaped whichever one delimits the value, so &quot; appears here
        // although a plain double quote would be legal.
        xmlTextWriterWriteAttribute(w, S("v"), S("it's \"q\"'"));
        xmlTextWriterEndElement(w);
    });
    EXPECT_EQ(out, "<a v='it&apos;s &quot;q&quot;&apos;'/>");
    xmlDocPtr doc = xmlReadMemory(out.data(), static_cast<int>(out.size()), nullptr, nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlChar *v = xmlGetProp(xmlDocGetRootElement(doc), S("v"));
    EXPECT_EQ(str(v), "it's \"q\"'");
    xmlFree(v);
    xmlFreeDoc(doc);
}

TEST(Writer, CDataEndMarkerIsSplit) {
    std::string out = written([](xmlTextWriterPtr w) {
        xmlTextWriterStartElement(w, S("a"));
        // The marker is cut between "]]" and ">": the first section ends after "x]]" and a new one
        // starts with ">y". Neither section then contains the marker as content.
        xmlTextWriterWriteCDATA(w, S("x]]>y"));
        xmlTextWriterStartCDATA(w);
        xmlTextWriterWriteString(w, S("]"));  // the marker across three calls
        xmlTextWriterWriteString(w, S("]"));
        // The leading ">" completes the marker begun by the two earlier calls, so the writer has
        // to remember trailing brackets between calls. The "]]]>" that follows needs a second
        // split, after its third bracket.
        xmlTextWriterWriteString(w, S(">]]]>"));
        xmlTextWriterEndCDATA(w);
        xmlTextWriterEndElement(w);
    });
    EXPECT_EQ(out,
              "<a><![CDATA[x]]]]><![CDATA[>y]]><![CDATA[]]]]><![CDATA[>]]]]]><![CDATA[>]]></a>");
    xmlDocPtr doc = xmlReadMemory(out.data(), static_cast<int>(out.size()), nullptr, nullptr,
                                  XML_PARSE_CDATA_AS_TEXT);
    ASSERT_NE(doc, nullptr);
    xmlChar *t = xmlNodeGetContent(xmlDocGetRootElement(doc));
    // The adjoining sections read back as one string: "x]]>y" from the first call, then "]]>]]]>"
    // from the three pieces.
    EXPECT_EQ(str(t), "x]]>y]]>]]]>");
    xmlFree(t);
    xmlFreeDoc(doc);
}

// Builds a real va_list from variadic arguments, which is the only way to call the V form of the
// function. The list is ended here, after the writer has finished with it.
int formatted(xmlTextWriterPtr w, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = xmlTextWriterWriteVFormatElement(w, S("e"), fmt, ap);
    va_end(ap);
    return rc;
}

TEST(Writer, FormattedVariants) {
    // The long text followed by "|7" shows that the output is not truncated and that the argument
    // after the long one is still read correctly.
    std::string big(5000, 'z');
    std::string out = written([&](xmlTextWriterPtr w) {
        xmlTextWriterStartElement(w, S("a"));
        xmlTextWriterWriteFormatAttribute(w, S("n"), "%d-%s", 42, "x");
        EXPECT_GT(formatted(w, "%s|%d", big.c_str(), 7), 0);  // one va_list, two passes
        xmlTextWriterWriteFormatComment(w, "%03d", 5);
        xmlTextWriterWriteFormatRaw(w, "<%s/>", "r");
        xmlTextWriterWriteFormatCDATA(w, "%c", 'c');
        xmlTextWriterWriteFormatPI(w, S("t"), "%s", "d");
        EXPECT_EQ(xmlTextWriterWriteFormatString(w, nullptr), -1);
        // A conversion error makes vsnprintf fail: the call fails once.
        EXPECT_EQ(formatted(w, "%ls", L"\xD800\xDFFF"), -1);
        // Element a is ended normally after the two failures, and the expected output shows no
        // trace of them, not even an empty <e>.
        xmlTextWriterEndElement(w);
    });
    EXPECT_EQ(out, "<a n=\"42-x\"><e>" + big + "|7</e><!--005--><r/><![CDATA[c]]><?t d?></a>");
}

TEST(Writer, MisuseFailsWithoutOutput) {
    std::string out = written([](xmlTextWriterPtr w) {
        EXPECT_EQ(xmlTextWriterStartElement(w, S("")), -1);
        // An attribute needs an open start tag, and no element has been started.
        EXPECT_EQ(xmlTextWriterStartAttribute(w, S("a")), -1);
        // The target "xml" is reserved in any mix of upper and lower case.
        EXPECT_EQ(xmlTextWriterStartPI(w, S("XmL")), -1);
        EXPECT_EQ(xmlTextWriterEndComment(w), -1);
        // An unknown encoding fails before the declaration is written and also records an error,
        // whose code and domain are checked next.
        EXPECT_EQ(xmlTextWriterStartDocument(w, nullptr, "no-such-encoding", nullptr), -1);
        EXPECT_EQ(xmlGetLastError()->code, XML_ERR_UNSUPPORTED_ENCODING);
        EXPECT_EQ(xmlGetLastError()->domain, XML_DOMAIN_WRITER);
        xmlTextWriterStartPI(w, S("p"));
        EXPECT_EQ(xmlTextWriterStartPI(w, S("q")), -1);  // nested
        // A PI can hold only character data, so an element cannot start until the PI is ended.
        EXPECT_EQ(xmlTextWriterStartElement(w, S("e")), -1);
        xmlTextWriterEndPI(w);
        EXPECT_EQ(xmlTextWriterSetIndent(w, -1), -1);
    });
    // The one PI that was properly started and ended is all that remains; every refused call left
    // no bytes behind.
    EXPECT_EQ(out, "<?p?>");
    EXPECT_EQ(xmlTextWriterStartElement(nullptr, S("a")), -1);
    EXPECT_EQ(xmlTextWriterWriteRawLen(nullptr, S("a"), 1), -1);
    EXPECT_EQ(xmlTextWriterEndDocument(nullptr), -1);
    xmlFreeTextWriter(nullptr);
}

TEST(Writer, EncodingDeclarationNamesTheHandler) {
    std::string out = written([](xmlTextWriterPtr w) {
        // The declaration carries the handler's name, ISO-8859-1, and not the alias passed in.
        // From here on the UTF-8 input is converted, so the bytes C3 A9 become the single byte E9
        // in both the attribute and the text.
        EXPECT_GT(xmlTextWriterStartDocument(w, nullptr, "ISO-LATIN-1", nullptr), 0);
        xmlTextWriterStartElement(w, S("a"));
        xmlTextWriterWriteAttribute(w, S("v"), S("\xc3\xa9"));
        xmlTextWriterWriteString(w, S("\xc3\xa9"));
        xmlTextWriterEndDocument(w);
    });
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a v=\"\xe9\">\xe9</a>\n");
}

// Everything a document holds, written and parsed back.
TEST(Writer, OutputReparsesToWhatWasWritten) {
    // Tab, line feed and carriage return are included because a parser turns them into spaces in
    // an attribute value unless they are written as character references. The last two characters
    // take two and three bytes in UTF-8.
    const char *value = "tab\tlf\ncr\r<&>\"' \xc3\xa9\xe2\x82\xac";
    for (xmlChar quote : {'"', '\''}) {
        std::string out = written([&](xmlTextWriterPtr w) {
            xmlTextWriterSetQuoteChar(w, quote);
            xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
            xmlTextWriterStartElementNS(w, S("p"), S("root"), S("urn:p"));
            xmlTextWriterWriteAttribute(w, S("v"), S(value));
            xmlTextWriterWriteElement(w, S("t"), S("a<b>&c\"d'e]]>"));
            xmlTextWriterWriteCDATA(w, S("]]>x"));
            xmlTextWriterWriteComment(w, S("note"));
            xmlTextWriterEndDocument(w);
        });
        // CDATA is read as text. Indentation was left off, so no whitespace nodes appear and the
        // children are exactly t, the CDATA text and the comment, in that order. The steps through
        // children and next below depend on this.
        xmlDocPtr doc = xmlReadMemory(out.data(), static_cast<int>(out.size()), nullptr, nullptr,
                                      XML_PARSE_CDATA_AS_TEXT);
        ASSERT_NE(doc, nullptr) << out;
        xmlNodePtr root = xmlDocGetRootElement(doc);
        EXPECT_EQ(str(root->name), "root");
        ASSERT_NE(root->ns, nullptr);
        EXPECT_EQ(str(root->ns->href), "urn:p");
        xmlChar *v = xmlGetProp(root, S("v"));
        EXPECT_EQ(str(v), value) << out;
        xmlFree(v);
        xmlChar *t = xmlNodeGetContent(root->children);
        EXPECT_EQ(str(t), "a<b>&c\"d'e]]>");
        xmlFree(t);
        t = xmlNodeGetContent(root->children->next);
        EXPECT_EQ(str(t), "]]>x");
        xmlFree(t);
        EXPECT_EQ(root->last->type, XML_COMMENT_NODE);
        xmlFreeDoc(doc);
    }
}

// Writer output (a DOCTYPE, then text of four-byte characters) that once
// met the memory parser's window edge: it reads as the push parser does.
TEST(Writer, OutputTheMemoryParserRefuses) {
    // Only a successful read is checked, not the content of the tree.
    std::string path = std::string(OSTREL_FIXTURES_DIR) + "/stream/memory_parser_window_edge.xml";
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NO_NETWORK);
    EXPECT_NE(doc, nullptr);
    xmlFreeDoc(doc);
}

// Copies the serialized document into a string and frees the memory it was handed. If nothing was
// allocated, the result is "(null)", so a comparison fails visibly.
std::string dumpDoc(xmlDocPtr doc) {
    xmlChar *mem = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &mem, &size);
    std::string r = mem ? reinterpret_cast<char *>(mem) : "(null)";
    xmlFree(mem);
    return r;
}

TEST(Writer, DocumentAndTreeWriters) {
    xmlDocPtr doc = nullptr;
    // The writer stores the new document through the pointer. Because the caller asked for it, the
    // caller owns it: it outlives the writer and is freed separately.
    xmlTextWriterPtr w = xmlNewTextWriterDoc(&doc, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(doc, nullptr);
    xmlTextWriterStartDocument(w, nullptr, nullptr, nullptr);
    xmlTextWriterStartElement(w, S("r"));
    xmlTextWriterWriteAttribute(w, S("a"), S("1"));
    xmlTextWriterWriteElement(w, S("c"), S("t"));
    xmlTextWriterEndDocument(w);
    xmlFreeTextWriter(w);
    EXPECT_EQ(dumpDoc(doc), "<?xml version=\"1.0\"?>\n<r a=\"1\"><c>t</c></r>\n");

    // Appending under an existing node.
    xmlNodePtr c = xmlDocGetRootElement(doc)->children;
    // The new element goes after the existing text of c, giving t<n>m</n>. The document stays with
    // the caller when this writer is freed.
    w = xmlNewTextWriterTree(doc, c, 0);
    ASSERT_NE(w, nullptr);
    xmlTextWriterWriteElement(w, S("n"), S("m"));
    xmlFreeTextWriter(w);
    EXPECT_EQ(dumpDoc(doc), "<?xml version=\"1.0\"?>\n<r a=\"1\"><c>t<n>m</n></c></r>\n");
    xmlFreeDoc(doc);

    // A document the writer owns is freed with it.
    w = xmlNewTextWriterDoc(nullptr, 0);
    ASSERT_NE(w, nullptr);
    xmlTextWriterWriteElement(w, S("x"), S("y"));
    xmlFreeTextWriter(w);
    // A tree writer cannot exist without a document, nor a push-parser writer without a context;
    // both return null.
    EXPECT_EQ(xmlNewTextWriterTree(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(xmlNewTextWriterPushParser(nullptr), nullptr);
}

TEST(Writer, FileWriter) {
    std::string path = std::string(OSTREL_BINARY_DIR) + "/writer_test_out.xml";
    xmlTextWriterPtr w = xmlNewTextWriterFilename(path.c_str(), 0);
    ASSERT_NE(w, nullptr);
    xmlTextWriterWriteElement(w, S("f"), S("g"));
    xmlTextWriterEndDocument(w);
    // The writer must be freed before the file is read, so that the output is flushed and the file
    // closed.
    xmlFreeTextWriter(w);
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(str(xmlDocGetRootElement(doc)->name), "f");
    xmlFreeDoc(doc);
    std::remove(path.c_str());
    EXPECT_EQ(xmlNewTextWriterFilename("/nonexistent-dir/x/y.xml", 0), nullptr);
}

// Swallows error messages, since the sweep below would otherwise print one for many of the
// injected failures.
void quiet(void *, const char *, ...) {}

TEST(Writer, AllocationFailureLeaksNothing) {
    xmlSetGenericErrorFunc(nullptr, quiet);
    // The body ignores return values on purpose: after a failed allocation the remaining calls
    // still run, so the writer has to cope with use after an error and still free everything.
    SweepResult r = allocFailSweep([](size_t) {
        xmlBufferPtr buf = xmlBufferCreate();
        if (!buf) return;
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buf);
        if (w) {
            xmlTextWriterSetIndent(w, 1);
            xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
            xmlTextWriterStartElementNS(w, S("p"), S("a"), S("urn:p"));
            xmlTextWriterWriteAttributeNS(w, S("q"), S("b"), S("urn:q"), S("v"));
            xmlTextWriterWriteFormatElement(w, S("e"), "%d", 1);
            xmlTextWriterWriteCDATA(w, S("]]>"));
            // No matching end call follows, so any state this leaves behind has to be released by
            // ending the document or freeing the writer.
            xmlTextWriterStartDTDEntity(w, 0, S("x"));
            xmlTextWriterEndDocument(w);
            xmlFreeTextWriter(w);
        }
        // The buffer is freed here whether or not the writer was created, because the writer never
        // owns it.
        xmlBufferFree(buf);
    });
    // Guards against an empty sweep: if hardly any allocation were reached, the leak check would
    // pass without proving anything.
    EXPECT_GT(r.runs, 5u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;

    r = allocFailSweep([](size_t) {
        xmlDocPtr doc = nullptr;
        xmlTextWriterPtr w = xmlNewTextWriterDoc(&doc, 0);
        // When creation fails the body returns without freeing doc, so the constructor itself must
        // release a document it had already made.
        if (!w) return;
        xmlTextWriterWriteElement(w, S("x"), S("y"));
        xmlFreeTextWriter(w);
        xmlFreeDoc(doc);
    });
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
    // Restores the default error handler, which is process or thread state that later tests would
    // otherwise inherit.
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

}  // namespace
