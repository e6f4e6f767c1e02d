// The HTML serializer: a table of trees and the text each gives, the meta
// encoding rules, the file entry points, and parse, save, parse again over
// the HTML pages installed on the machine.
#include <gtest/gtest.h>

#include <ostrel/buffer.h>
#include <ostrel/html.h>
#include <ostrel/save.h>
#include <ostrel/uri.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>

#include "html_test_support.hpp"
#include "reports.hpp"

using ostrel::test::outline;

namespace {

// Parses UTF-8 text (htmlReadMemory starts in UTF-8).
xmlDocPtr readMem(const std::string &in, int options = 0) {
    return htmlReadMemory(in.data(), static_cast<int>(in.size()), nullptr, nullptr, options);
}

// The first place two outlines differ, with some context.
std::string firstDifference(const std::string &a, const std::string &b) {
    // If one text is the start of the other, i stops at the length of the shorter one. It is thus
    // never beyond either size, and the substr calls below cannot throw.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
    // Shows up to 80 characters before the difference and the rest of 160 after it: a difference
    // at 200 prints from 120. The test for i > 80 keeps the unsigned subtraction from wrapping
    // around.
    size_t from = i > 80 ? i - 80 : 0;
    return "at " + std::to_string(i) + ":\n  " + a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// Writes one node and its content through a buffer without an encoder, so non-ASCII text comes out
// as UTF-8. dumpDoc goes through the document's output encoding instead and can give other bytes
// for the same text.
std::string dumpNode(xmlDocPtr doc, xmlNodePtr n, int format) {
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    htmlNodeDumpFormatOutput(out, doc, n, nullptr, format);
    // Pending output has to reach the buffer before its content and size are read. The string
    // takes a copy, since closing releases the buffer.
    xmlOutputBufferFlush(out);
    std::string s(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out)),
                  xmlOutputBufferGetSize(out));
    xmlOutputBufferClose(out);
    return s;
}

std::string dumpDoc(xmlDocPtr doc, int format = 0) {
    xmlChar *mem = nullptr;
    int size = 0;
    htmlDocDumpMemoryFormat(doc, &mem, &size, format);
    // A dump that gives no text leaves mem null, and with size 0 that becomes an empty string
    // rather than a read through a null pointer.
    std::string s(mem ? reinterpret_cast<const char *>(mem) : "", static_cast<size_t>(size));
    xmlFree(mem);
    return s;
}

// A format of 1 asks for line breaks where the serializer thinks them harmless; 0 writes the tree
// as it stands.
struct SaveCase {
    const char *input;  // parsed, then the body's first child is written
    const char *out;
    int format;
};

TEST(HtmlSave, TableOfNodes) {
    // The rows pin down several rules. A URI value loses its leading blanks and has spaces
    // escaped, and name counts as a URI on an a element while title does not. A value with double
    // quotes is put in single quotes. With format 1, ul and div get line breaks between their
    // children, but p and span do not, since a break there would show as a space.
    const SaveCase cases[] = {
        {"<p>x</p>", "<p>x</p>", 0},
        {"<p></p>", "<p></p>", 0},
        {"<ul><li></ul>", "<ul><li></ul>", 0},
        {"<input checked=checked name=a>", "<input checked name=\"a\">", 0},
        {"<option selected=yes>x", "<option selected>x</option>", 0},
        {"<a href='a b'>x</a>", "<a href=\"a%20b\">x</a>", 0},
        {"<a href='  /x?q=1&amp;r=2#f'>x</a>", "<a href=\"/x?q=1&amp;r=2#f\">x</a>", 0},
        {"<a name='a b' title='a b'>x</a>", "<a name=\"a%20b\" title=\"a b\">x</a>", 0},
        {"<p>a &lt; &amp; &gt; b</p>", "<p>a &lt; &amp; &gt; b</p>", 0},
        {"<p>caf\xC3\xA9</p>", "<p>caf\xC3\xA9</p>", 0},
        {"<div title='say \"hi\"'></div>", "<div title='say \"hi\"'></div>", 0},
        {"<ul><li>a</li><li>b</li></ul>", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>", 1},
        {"<div><p>a</p><p>b</p></div>", "<div>\n<p>a</p>\n<p>b</p>\n</div>", 1},
        {"<p><b>a</b><i>b</i></p>", "<p><b>a</b><i>b</i></p>", 1},
        {"<span><b>a</b><i>b</i></span>", "<span><b>a</b><i>b</i></span>", 1},
        {"<p>a<!--c-->b</p>", "<p>a<!--c-->b</p>", 0},
        {"<table><tr><td>1</td></tr></table>", "<table><tr><td>1</td></tr></table>", 0},
    };
    for (const SaveCase &c : cases) {
        xmlDocPtr doc = readMem(c.input, HTML_PARSE_NO_ERRORS);
        ASSERT_NE(doc, nullptr);
        // Takes the last child of html, so body is found whether or not a head comes before it.
        xmlNodePtr body = xmlDocGetRootElement(doc)->last;
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(dumpNode(doc, body->children, c.format), c.out) << c.input;
        xmlFreeDoc(doc);
    }
}

// Builds by hand what the parser would not give, such as a child inside br or a second body, so
// that the serializer is tested apart from the parser. The same text goes into script and p: it
// must stay raw in the first and be escaped in the second.
TEST(HtmlSave, BuiltTrees) {
    htmlDocPtr doc = htmlNewDocNoDtD(nullptr, nullptr);
    xmlNodePtr html = xmlNewDocNode(doc, nullptr, X("html"), nullptr);
    xmlDocSetRootElement(doc, html);
    xmlNodePtr body = xmlNewChild(html, nullptr, X("body"), nullptr);
    xmlNodePtr br = xmlNewChild(body, nullptr, X("br"), nullptr);
    xmlNewChild(br, nullptr, X("i"), X("lost"));  // an empty element keeps no content
    xmlNodePtr script = xmlNewChild(body, nullptr, X("script"), nullptr);
    xmlAddChild(script, xmlNewText(X("a < b && c")));
    xmlNodePtr p = xmlNewChild(body, nullptr, X("p"), nullptr);
    xmlAddChild(p, xmlNewText(X("a < b && c")));
    xmlNodePtr ns = xmlNewChild(body, nullptr, X("x"), nullptr);
    // The declaration makes the serializer write xmlns:q, and xmlSetNs below puts the element
    // itself under the prefix. With a namespace the element is no longer taken as HTML, so its
    // href keeps the space that an HTML href would have escaped.
    xmlNsPtr n = xmlNewNs(ns, X("urn:x"), X("q"));
    xmlSetNs(ns, n);
    xmlSetProp(ns, X("href"), X("a b"));
    xmlNewChild(body, nullptr, X("li"), nullptr);
    xmlNewChild(html, nullptr, X("body"), nullptr);
    EXPECT_EQ(dumpNode(doc, html, 0),
              "<html><body><br><script>a < b && c</script><p>a &lt; b &amp;&amp; c</p>"
              "<q:x xmlns:q=\"urn:x\" href=\"a b\"></q:x><li></body><body></body></html>");
    xmlFreeDoc(doc);
}

// The system identifier about:legacy-compat is left out on writing, which gives the short
// declaration. The default declaration is written with both of its identifiers.
TEST(HtmlSave, DocumentType) {
    xmlDocPtr doc = readMem("<!DOCTYPE html SYSTEM \"about:legacy-compat\"><p>x");
    EXPECT_EQ(dumpDoc(doc), "<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n");
    xmlFreeDoc(doc);
    doc = readMem("<p>x");
    EXPECT_EQ(dumpDoc(doc),
              "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
              "\"http://www.w3.org/TR/REC-html40/loose.dtd\">\n"
              "<html><body><p>x</p></body></html>\n");
    xmlFreeDoc(doc);
}

TEST(HtmlSave, MetaEncoding) {
    xmlDocPtr doc = readMem("<html><head><title>t</title></head><body>x</body></html>",
                            HTML_PARSE_NO_DEFAULT_DTD);
    EXPECT_EQ(htmlGetMetaEncoding(doc), nullptr);
    // Creates the missing meta and puts it first in head, before the title, so that a reader meets
    // the encoding ahead of any text.
    EXPECT_EQ(htmlSetMetaEncoding(doc, X("ISO-8859-1")), 0);
    xmlNodePtr head = xmlDocGetRootElement(doc)->children;
    ASSERT_STREQ(reinterpret_cast<const char *>(head->children->name), "meta");
    EXPECT_EQ(outline(doc),
              "html(head(meta[http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=ISO-8859-1\"],title(\"t\")),body(\"x\"))");
    EXPECT_STREQ(reinterpret_cast<const char *>(htmlGetMetaEncoding(doc)), "ISO-8859-1");
    // The whole charset is compared: ISO-8859-15 is not ISO-8859-1.
    EXPECT_EQ(htmlSetMetaEncoding(doc, X("ISO-8859-15")), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(htmlGetMetaEncoding(doc)), "ISO-8859-15");
    // The name "html" is refused with -1. The null name below is valid and means removal: it
    // returns 0, and afterwards no encoding is found.
    EXPECT_EQ(htmlSetMetaEncoding(doc, X("html")), -1);
    EXPECT_EQ(htmlSetMetaEncoding(doc, nullptr), 0);
    EXPECT_EQ(htmlGetMetaEncoding(doc), nullptr);
    xmlFreeDoc(doc);

    // The lookup ignores the case of Content-Type and charset and accepts blanks around the equals
    // sign.
    doc = readMem("<meta http-equiv=content-type content='text/html; Charset = utf-8'>");
    EXPECT_STREQ(reinterpret_cast<const char *>(htmlGetMetaEncoding(doc)), "utf-8");
    xmlFreeDoc(doc);
    EXPECT_EQ(htmlSetMetaEncoding(nullptr, X("UTF-8")), -1);
}

TEST(HtmlSave, OutputEncodingFollowsTheMeta) {
    xmlDocPtr doc = readMem(
        "<meta http-equiv=Content-Type content='text/html; charset=ISO-8859-1'>"
        "<p>caf\xE9 \xE2\x82\xAC",
        HTML_PARSE_NO_DEFAULT_DTD);
    // Text was Latin-1; the euro sign was read as three Latin-1 letters.
    std::string s = dumpDoc(doc);
    // The letter was read as U+00E9 and is written back as the single byte E9, because the meta
    // asks for Latin-1.
    EXPECT_NE(s.find("<p>caf\xE9 "), std::string::npos) << s;
    xmlFreeDoc(doc);
    // Without a meta, the HTML converter writes entity references.
    doc = htmlReadMemory("<p>caf\xC3\xA9", 8, nullptr, nullptr, HTML_PARSE_NO_DEFAULT_DTD);
    // The same letter becomes a named reference here, so the output is plain ASCII and can be read
    // under any ASCII-based encoding.
    EXPECT_EQ(dumpDoc(doc), "<html><body><p>caf&eacute;</p></body></html>\n");
    xmlFreeDoc(doc);
}

TEST(HtmlSave, FilesAndBuffers) {
    xmlDocPtr doc = readMem("<title>t</title><p>x", HTML_PARSE_NO_DEFAULT_DTD);
    char path[] = "/tmp/ostrel_html_save_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed from here on, as the save functions open the path themselves.
    close(fd);
    EXPECT_GT(htmlSaveFile(path, doc), 0);
    EXPECT_GT(htmlSaveFileEnc(path, doc, "ISO-8859-1"), 0);
    {
        // The block closes the stream before the next save writes to the same path.
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        EXPECT_NE(ss.str().find("charset=ISO-8859-1"), std::string::npos) << ss.str();
    }
    {
        // An encoding without converter: UTF-8 output, and the meta says so.
        ostrel::test::Reports r;
        // Saving with an encoding name also changes the document: the meta checked below is read
        // from the tree, not from the file. The unknown name is reported as 1403, yet the page is
        // still written.
        EXPECT_GT(htmlSaveFileFormat(path, doc, "no-such-enc", 0), 0);
        EXPECT_TRUE(r.has(1403));
        EXPECT_STREQ(reinterpret_cast<const char *>(htmlGetMetaEncoding(doc)), "UTF-8");
    }
    // Files that cannot be opened are failures.
    EXPECT_EQ(htmlSaveFile("/nonexistent/dir/x.html", doc), -1);
    EXPECT_EQ(htmlSaveFileFormat("/nonexistent/dir/x.html", doc, nullptr, 1), -1);
    EXPECT_EQ(htmlSaveFile(nullptr, doc), -1);
    unlink(path);

    xmlBufferPtr buf = xmlBufferCreate();
    int n = htmlNodeDump(buf, doc, xmlDocGetRootElement(doc));
    EXPECT_GT(n, 0);
    EXPECT_EQ(htmlNodeDump(buf, doc, nullptr), -1);
    xmlBufferFree(buf);

    FILE *f = tmpfile();
    EXPECT_GT(htmlDocDump(f, doc), 0);
    EXPECT_EQ(htmlDocDump(nullptr, doc), -1);
    fclose(f);

    // Starts from values that are neither null nor zero, so the checks prove that the call sets
    // both outputs even without a document. The pointer is never followed or freed.
    xmlChar *mem = reinterpret_cast<xmlChar *>(1);
    int size = 5;
    htmlDocDumpMemory(nullptr, &mem, &size);
    EXPECT_EQ(mem, nullptr);
    EXPECT_EQ(size, 0);
    xmlFreeDoc(doc);
}

// The XML serializer hands HTML documents to the HTML rules.
TEST(HtmlSave, XmlSaveOfHtmlDocument) {
    xmlDocPtr doc = readMem("<p>a<br>b", HTML_PARSE_NO_DEFAULT_DTD);
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf, "UTF-8", 0);
    xmlSaveDoc(ctxt, doc);
    // Closing the save context writes out what it still holds, so the buffer may be read only
    // after this.
    xmlSaveClose(ctxt);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(xmlBufferContent(buf))),
              "<html><body><p>a<br>b</p></body></html>\n");
    xmlBufferFree(buf);
    xmlFreeDoc(doc);
}

// Whether two trees hold the same nodes (types, names, contents and
// attribute texts), walked side by side without recursion.
bool sameTree(const xmlNode *a, const xmlNode *b) {
    auto same = [](const xmlChar *x, const xmlChar *y) { return xmlStrEqual(x, y) != 0; };
    // Remembers where the walk began, so that climbing up stops there and does not go on to
    // siblings of the starting node.
    const xmlNode *ra = a;
    while (a && b) {
        if (a->type != b->type || !same(a->name, b->name)) return false;
        // Content is compared for text, comments and similar nodes. Elements, documents and
        // document types are left to the checks on names, attributes and children.
        if (a->type != XML_ELEMENT_NODE && a->type != XML_DOCUMENT_NODE &&
            a->type != XML_HTML_DOCUMENT_NODE && a->type != XML_DTD_NODE &&
            !same(a->content, b->content))
            return false;
        if (a->type == XML_ELEMENT_NODE) {
            const xmlAttr *x = a->properties, *y = b->properties;
            // Attributes are compared pairwise, so the same ones in another order count as a
            // difference. The check after the loop catches a list that is longer on one side.
            for (; x && y; x = x->next, y = y->next) {
                if (!same(x->name, y->name)) return false;
                const xmlNode *tx = x->children, *ty = y->children;
                for (; tx && ty; tx = tx->next, ty = ty->next)
                    if (tx->type != ty->type || !same(tx->content, ty->content)) return false;
                if (tx || ty) return false;
            }
            if (x || y) return false;
        }
        if (a->type != XML_DTD_NODE && (a->children || b->children)) {
            if (!a->children || !b->children) return false;
            a = a->children;
            b = b->children;
            continue;
        }
        // Climbs in both trees together until a has a next sibling. If b still has one at a level
        // that a has finished, b holds more nodes. The opposite case is caught after the loop.
        while (a != ra && !a->next) {
            if (b->next) return false;
            a = a->parent;
            b = b->parent;
        }
        if (a == ra) return true;
        if (!b->next) return false;
        a = a->next;
        b = b->next;
    }
    // Reached only when the function was called with a null node; two nulls count as equal.
    return !a && !b;
}

// The serializer escapes URI attributes; the first tree is given the
// same escaping so that the trees compare.
void escapeUriAttributes(xmlDocPtr doc) {
    for (xmlNodePtr n = xmlDocGetRootElement(doc); n;) {
        // Elements with a namespace are passed over, because the serializer writes their
        // attributes unescaped, as BuiltTrees shows.
        if (n->type == XML_ELEMENT_NODE && !n->ns) {
            for (xmlAttrPtr a = n->properties; a; a = a->next) {
                bool uri = !xmlStrcasecmp(a->name, X("href")) ||
                           !xmlStrcasecmp(a->name, X("src")) ||
                           !xmlStrcasecmp(a->name, X("action")) ||
                           (!xmlStrcasecmp(a->name, X("name")) && !xmlStrcasecmp(n->name, X("a")));
                if (!uri || a->ns || !a->children || htmlIsBooleanAttr(a->name)) continue;
                xmlChar *v = xmlNodeListGetString(doc, a->children, 1);
                if (!v) continue;
                // t moves past the leading blanks inside v, so v must live until the escaped copy
                // is made, and it is v that gets freed.
                const xmlChar *t = v;
                while (*t == ' ' || *t == '\t' || *t == '\n' || *t == '\r') t++;
                // The second argument lists characters to leave alone. A space is not among them,
                // so "a b" becomes "a%20b". The percent sign is, so a value already escaped does
                // not change again.
                xmlChar *e = xmlURIEscapeStr(t, X("@/:=?;#%&,+<>"));
                xmlSetProp(n, a->name, e);
                xmlFree(e);
                xmlFree(v);
            }
        }
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        while (n && !n->next) n = n->parent;
        // Climbing ends with null once no ancestor has a next sibling, and that ends the outer
        // loop.
        if (n) n = n->next;
    }
}

// Parse, save, parse again over every HTML page installed under
// /usr/share/doc: the same tree, no error stronger than the page deserves.
// (Pages over 2 MB are concatenations of smaller ones and are left out to
// keep the sanitizer build fast.)
TEST(HtmlSave, RoundTripOverInstalledPages) {
    {
        // The comparison itself tells trees apart.
        xmlDocPtr x = readMem("<p a=1>a<b>c</b>"), y = readMem("<p a=1>a<b>d</b>"),
                  z = readMem("<p a=2>a<b>c</b>"), w = readMem("<p a=1>a<b>c</b>");
        // The start nodes are the documents themselves, so document types and comments outside the
        // root are compared too. y differs from x in a text and z in an attribute value.
        EXPECT_FALSE(sameTree(reinterpret_cast<xmlNodePtr>(x), reinterpret_cast<xmlNodePtr>(y)));
        EXPECT_FALSE(sameTree(reinterpret_cast<xmlNodePtr>(x), reinterpret_cast<xmlNodePtr>(z)));
        EXPECT_TRUE(sameTree(reinterpret_cast<xmlNodePtr>(x), reinterpret_cast<xmlNodePtr>(w)));
        for (xmlDocPtr d : {x, y, z, w}) xmlFreeDoc(d);
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory("/usr/share/doc", ec)) GTEST_SKIP() << "no /usr/share/doc";
    int pages = 0;
    for (auto it = fs::recursive_directory_iterator(
             "/usr/share/doc", fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // An error while stepping through the directories ends the walk without failing the test;
        // the pages read until then still count.
        if (ec) break;
        const fs::path &p = it->path();
        if (!it->is_regular_file(ec) || (p.extension() != ".html" && p.extension() != ".htm") ||
            it->file_size(ec) > 2000000)
            continue;
        ostrel::test::Reports r;
        xmlDocPtr a = htmlReadFile(p.c_str(), nullptr, 0);
        ASSERT_NE(a, nullptr) << p;
        for (const auto &i : r.items) EXPECT_LT(i.level, XML_LEVEL_FATAL) << p << ": " << i.message;
        xmlChar *mem = nullptr;
        int size = 0;
        // Format 0 matters: added line breaks would be read back as text nodes and the trees would
        // differ.
        htmlDocDumpMemoryFormat(a, &mem, &size, 0);
        ASSERT_NE(mem, nullptr) << p;
        xmlDocPtr b = htmlReadMemory(reinterpret_cast<const char *>(mem), size, nullptr, nullptr,
                                     HTML_PARSE_NO_ERRORS | HTML_PARSE_NO_WARNINGS);
        xmlFree(mem);
        ASSERT_NE(b, nullptr) << p;
        // Done after the dump, so the serializer had the original values to work on. Only the
        // first tree needs it, since the second was read from text already escaped.
        escapeUriAttributes(a);
        // The outlines are built just for a failing page, and ADD_FAILURE lets the walk go on to
        // the next one.
        if (!sameTree(reinterpret_cast<xmlNodePtr>(a), reinterpret_cast<xmlNodePtr>(b)))
            ADD_FAILURE() << p << " " << firstDifference(outline(a), outline(b));
        xmlFreeDoc(a);
        xmlFreeDoc(b);
        pages++;
    }
    // A run that found no page is marked as skipped, so it cannot pass for a successful round
    // trip.
    if (!pages) GTEST_SKIP() << "no HTML pages under /usr/share/doc";
    std::printf("round trip: %d pages\n", pages);
}

}  // namespace
