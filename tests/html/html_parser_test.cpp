// The HTML parser: a table of inputs with the tree and the errors each
// must give, the same table through push parsing at every chunk size, and
// the cases a table cannot show (encodings, deep nesting, entry points).
#include <gtest/gtest.h>

#include <ostrel/html.h>
#include <ostrel/runtime.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "html_test_support.hpp"
#include "reports.hpp"

using ostrel::test::outline;
using ostrel::test::pushParse;
using ostrel::test::readMem;
using ostrel::test::Reports;

namespace {

// One row of kCases. The codes in errors must match the reported HTML-domain codes one for one, in
// order and with repeats, so an empty list means that no such code may appear. The push test uses
// input, tree and options but leaves errors unchecked.
struct Case {
    const char *input;
    const char *tree;
    std::vector<int> errors;  // HTML-domain codes in order
    // Both table tests OR HTML_PARSE_NO_DEFAULT_DTD into this value, so a row names just the
    // options it needs beyond that one.
    int options = 0;
};

// The tree strings use the notation of outline: name[attributes](children), text in double quotes,
// script and style text in braces. In the row where b and i are opened and only b is closed, the
// tree is b(i("x")) and the code is 76, because the end tag closes i along with b. Both table
// tests run a row added here, so its tree must hold for whole and for chunked input alike.
const Case kCases[] = {
    // implied elements
    {"hello", "html(body(p(\"hello\")))", {}},
    {"<title>t</title><p>a<p>b", "html(head(title(\"t\")),body(p(\"a\"),p(\"b\")))", {}},
    {"<meta charset=utf-8><p>x", "html(head(meta[charset=\"utf-8\"]),body(p(\"x\")))", {}},
    {"<frameset><frame src=a></frameset>", "html(frameset(frame[src=\"a\"]))", {}},
    {"<p>x", "p(\"x\")", {}, HTML_PARSE_NO_IMPLIED},
    {"x", "p(\"x\")", {}, HTML_PARSE_NO_IMPLIED},
    // auto-close rows
    {"<table><tr><td>1<td>2</table>", "html(body(table(tr(td(\"1\"),td(\"2\")))))", {}},
    {"<p>a<div>b</div>", "html(body(p(\"a\"),div(\"b\")))", {}},
    {"<ul><li>a<li>b</ul>", "html(body(ul(li(\"a\"),li(\"b\"))))", {}},
    {"<dl><dt>a<dd>b<dt>c</dl>", "html(body(dl(dt(\"a\"),dd(\"b\"),dt(\"c\"))))", {}},
    {"<select><option>a<option>b</select>", "html(body(select(option(\"a\"),option(\"b\"))))", {}},
    {"<a>1<a>2", "html(body(a(\"1\"),a(\"2\")))", {}},
    {"<form><form>x", "html(body(form,form(\"x\")))", {}},
    {"<h1>a<p>b", "html(body(h1(\"a\"),p(\"b\")))", {}},
    // end-tag priorities and mismatches
    {"<div><p>a</div>", "html(body(div(p(\"a\"))))", {}},
    {"<b><i>x</b>", "html(body(b(i(\"x\"))))", {76}},
    {"<div><table></div>", "html(body(div(table)))", {76}},
    {"<p>x</x>", "html(body(p(\"x\")))", {76}},
    {"</x>", "", {76}},
    {"<body><body>x</body></body>", "html(body(\"x\"))", {800}},
    {"<html><html>x", "html(body(p(\"x\")))", {800}},
    // script and style
    {"<script>if (a<b) x='</p>'</script>", "html(head(script({if (a<b) x=''})))", {76}},
    {"<script>if (a<b) x='</p>'</script>",
     "html(head(script({if (a<b) x='</p>'})))",
     {76},
     HTML_PARSE_RECOVER},
    {"<style>p{a:b}</style><p>x", "html(head(style({p{a:b}})),body(p(\"x\")))", {}},
    {"<textarea>&lt;</textarea>", "html(body(textarea(\"<\")))", {}},
    // attribute forms
    {"<a href=foo/bar title>", "html(body(a[href=\"foo/bar\" title]))", {}},
    {"<a b=1 b=2>", "html(body(a[b=\"1\"]))", {42}},
    {"<a title='x>y'>z</a>", "html(body(a[title=\"x>y\"](\"z\")))", {}},
    {"<input checked>", "html(body(input[checked=\"checked\"]))", {}},
    {"<a title=\"a&amp;b&lt;c &copy2\">", "html(body(a[title=\"a&b<c &copy2\"]))", {23}},
    {"<A HREF=\"x\">", "html(body(a[href=\"x\"]))", {}},
    {"<a \"q\"=1 b=2>", "html(body(a[b=\"2\"]))", {68}},
    {"<p title='open>x", "html(body(p[title=\"open>x\"]))", {40, 73}},
    // entities with and without semicolons
    {"AT&amp;T &foo; &#65; &#x41", "html(body(p(\"AT&T &foo; A A\")))", {6}},
    {"a&amp b", "html(body(p(\"a&amp b\")))", {23}},
    {"x&#0;y", "html(body(p(\"xy\")))", {9}},
    {"x&#x110000;y", "html(body(p(\"xy\")))", {9}},
    {"&eacute;&nbsp;", "html(body(p(\"\xC3\xA9\xC2\xA0\")))", {}},
    {"a & b", "html(body(p(\"a & b\")))", {68}},
    // comments, processing instructions, declarations
    {"<!-->", "<!---->", {112}},
    {"<!-- a --!>", "<!-- a -->", {45}},
    {"<p>x<!--c-->y</p>", "html(body(p(\"x\",<!--c-->,\"y\")))", {}},
    {"<?php echo 1 ?>", "<?php echo 1 ?>", {}},
    {"<!foo>x", "html(body(p(\"x\")))", {802}},
    {"<p>x<!DOCTYPE html>", "html(body(p(\"x\")))", {800}},
    {"<p>a<!-- never", "html(body(p(\"a\")))", {45}},
    // stray characters and odd markup
    {"a < b", "html(body(p(\"a < b\")))", {}},
    {"<br/>x<br>", "html(body(br,\"x\",br))", {}},
    {"<foo>x</foo>", "html(body(foo(\"x\")))", {801}},
    {"a\x01z", "html(body(p(\"az\")))", {9}},
    {"<p>a\r\nb", "html(body(p(\"a\r\nb\")))", {}},
};

// Filters by domain, so a report from another part of the library, such as an encoding report,
// does not disturb the comparison with a row's errors. The order of the reports is kept.
std::vector<int> htmlCodes(const Reports &r) {
    std::vector<int> v;
    for (const auto &i : r.items)
        if (i.domain == XML_DOMAIN_HTML) v.push_back(i.code);
    return v;
}

// Checks a row in three ways: the tree, the HTML-domain codes and the document type. Reports is
// made anew for each row, before the parse, so the codes of one row cannot end up in the next.
TEST(HtmlParser, TableOfCases) {
    for (const Case &c : kCases) {
        Reports r;
        xmlDocPtr doc = readMem(c.input, c.options | HTML_PARSE_NO_DEFAULT_DTD);
        // ASSERT leaves the whole test, so a null document ends the table here. The EXPECT checks
        // below let the remaining rows run. Even the row with a lone end tag, whose tree is empty,
        // must give a document.
        ASSERT_NE(doc, nullptr) << c.input;
        EXPECT_EQ(outline(doc), c.tree) << c.input;
        EXPECT_EQ(htmlCodes(r), c.errors) << c.input << "\n" << r.dump();
        EXPECT_EQ(doc->type, XML_HTML_DOCUMENT_NODE);
        xmlFreeDoc(doc);
    }
}

// Repeats the table through pushParse. A row of 4 bytes is parsed four times, with chunks of 1, 2,
// 3 and 4 bytes; the last pass sends the input in one piece. The number of parses for a row
// therefore grows with its length, which is a reason to keep inputs in the table short.
TEST(HtmlParser, PushAtEveryChunkSizeGivesTheSameTree) {
    for (const Case &c : kCases) {
        Reports quiet;
        std::string in = c.input;
        for (size_t n = 1; n <= in.size(); n++) {
            xmlDocPtr doc = pushParse(in, n, c.options | HTML_PARSE_NO_DEFAULT_DTD);
            ASSERT_NE(doc, nullptr) << c.input << " chunk " << n;
            EXPECT_EQ(outline(doc), c.tree) << c.input << " chunk " << n;
            xmlFreeDoc(doc);
        }
    }
}

TEST(HtmlParser, QuotedGreaterThanSplitAcrossChunks) {
    // Split right after the opening quote: the tag waits for its end.
    const std::string in = "<a title='x>y'>z</a>";
    // The context is made with no first bytes and no encoding, so the test alone decides where the
    // input is cut.
    htmlParserCtxtPtr ctxt =
        htmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
    ASSERT_NE(ctxt, nullptr);
    // The first 10 bytes are the tag name, the attribute name, the equals sign and the opening
    // quote. The other 10 hold the greater-than sign that belongs to the value as well as the one
    // that ends the tag.
    htmlParseChunk(ctxt, in.data(), 10, 0);
    // nameCount counts the open elements. Zero shows that neither the a element nor the implied
    // html and body were opened on half a tag.
    EXPECT_EQ(ctxt->nameCount, 0);  // nothing started yet
    // The final 1 tells the parser that no more input follows, so it must finish what it has held
    // back.
    htmlParseChunk(ctxt, in.data() + 10, static_cast<int>(in.size() - 10), 1);
    EXPECT_EQ(outline(ctxt->document).find("a[title=\"x>y\"](\"z\")") != std::string::npos, true)
        << outline(ctxt->document);
    // The tree is released separately from the context. Clearing the pointer first keeps the
    // context from holding an address of freed nodes while it is itself freed.
    xmlFreeDoc(ctxt->document);
    ctxt->document = nullptr;
    htmlFreeParserCtxt(ctxt);
}

// Text at the end of a chunk may go on in the next one, so the parser holds it back. After the
// first chunk the p element exists but is empty; after the last one there is a single text node
// "abcdef", not "abc" followed by "def".
TEST(HtmlParser, PushWaitsForTextEnd) {
    htmlParserCtxtPtr ctxt =
        htmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
    ASSERT_NE(ctxt, nullptr);
    htmlParseChunk(ctxt, "<p>abc", 6, 0);
    ASSERT_NE(ctxt->document, nullptr);
    EXPECT_EQ(outline(ctxt->document), "html(body(p))");
    // Here the terminate flag comes together with data, so the held text and the new bytes must be
    // joined before the end of input is handled.
    htmlParseChunk(ctxt, "def", 3, 1);
    EXPECT_EQ(outline(ctxt->document), "html(body(p(\"abcdef\")))");
    xmlFreeDoc(ctxt->document);
    ctxt->document = nullptr;
    htmlFreeParserCtxt(ctxt);
}

TEST(HtmlParser, DefaultDocumentType) {
    xmlDocPtr doc = readMem("<p>x");
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->intSubset, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(doc->intSubset->externalId),
                 "-//W3C//DTD HTML 4.0 Transitional//EN");
    xmlFreeDoc(doc);
    doc = readMem("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"u\"><p>x");
    ASSERT_NE(doc->intSubset, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(doc->intSubset->externalId),
                 "-//W3C//DTD HTML 4.01//EN");
    EXPECT_STREQ(reinterpret_cast<const char *>(doc->intSubset->systemId), "u");
    xmlFreeDoc(doc);
    doc = readMem("<p>x", HTML_PARSE_NO_DEFAULT_DTD);
    EXPECT_EQ(doc->intSubset, nullptr);
    xmlFreeDoc(doc);
}

// A null encoding leaves the choice to the parser, which then goes by a byte order mark, a meta
// element or the default. The tree is written in UTF-8 whatever the input was.
struct EncCase {
    const char *input;
    const char *encoding;
    const char *tree;
};

TEST(HtmlParser, Encodings) {
    // The expected bytes follow from the chosen encoding. Without a declaration the bytes C3 A9
    // are two Latin-1 characters, U+00C3 and U+00A9, and come out as C3 83 C2 A9. The byte E9 is
    // U+00E9 in Latin-1 but the Greek iota U+03B9 in ISO-8859-7, hence CE B9 in the row with the
    // title before the meta.
    const EncCase cases[] = {
        {"<p>caf\xE9", nullptr, "html(body(p(\"caf\xC3\xA9\")))"},
        // Undeclared non-ASCII text is Latin-1, even when it would be UTF-8.
        {"<p>caf\xC3\xA9", nullptr, "html(body(p(\"caf\xC3\x83\xC2\xA9\")))"},
        {"<meta http-equiv=Content-Type content=text/html;charset=iso-8859-1><p>\xE9", nullptr,
         "html(head(meta[http-equiv=\"Content-Type\" content=\"text/html;charset=iso-8859-1\"]),"
         "body(p(\"\xC3\xA9\")))"},
        {"<meta charset=\"utf-8\"><p>\xC3\xA9", nullptr,
         "html(head(meta[charset=\"utf-8\"]),body(p(\"\xC3\xA9\")))"},
        {"<p>\xE9", "ISO-8859-1", "html(body(p(\"\xC3\xA9\")))"},
        // A Latin-1 label reads as windows-1252: 0x80 is the euro sign, 0x93
        // and 0x94 the curly quotes, whether the caller or a meta names it.
        {"<p>\x80\x93x\x94", "ISO-8859-1",
         "html(body(p(\"\xE2\x82\xAC\xE2\x80\x9Cx\xE2\x80\x9D\")))"},
        {"<meta charset=iso-8859-1><p>\x80", nullptr,
         "html(head(meta[charset=\"iso-8859-1\"]),body(p(\"\xE2\x82\xAC\")))"},
        {"<meta http-equiv=Content-Type content=text/html;charset=latin1><p>\x80", nullptr,
         "html(head(meta[http-equiv=\"Content-Type\" content=\"text/html;charset=latin1\"]),"
         "body(p(\"\xE2\x82\xAC\")))"},
        // Text before the meta: the meta found ahead names the encoding.
        {"<title>caf\xE9</title><meta http-equiv=Content-Type content='text/html; "
         "charset=ISO-8859-7'>",
         nullptr,
         "html(head(title(\"caf\xCE\xB9\"),meta[http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=ISO-8859-7\"]))"},
        {"\xEF\xBB\xBF<p>\xC3\xA9", nullptr, "html(body(p(\"\xC3\xA9\")))"},
    };
    for (const EncCase &c : cases) {
        Reports r;
        xmlDocPtr doc = readMem(c.input, HTML_PARSE_NO_DEFAULT_DTD, c.encoding);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(outline(doc), c.tree) << c.input;
        // Choosing or switching the encoding must be silent here, even for bytes that are not
        // valid UTF-8. BadUtf8IsReportedAndReadAsLatin1 covers the path on which a report is due.
        EXPECT_FALSE(r.has(XML_ERR_INVALID_ENCODING)) << c.input << r.dump();
        xmlFreeDoc(doc);
        // strlen gives the full length because no input in this table holds a zero byte. UTF-16
        // input would be cut short here, so it has a test of its own.
        for (size_t n = 1; n <= std::strlen(c.input); n++) {
            // pushParse is given no encoding name here, so a row that relies on one cannot be
            // repeated in chunks. The break leaves the loop on its first pass.
            if (c.encoding) break;
            xmlDocPtr p = pushParse(c.input, n, HTML_PARSE_NO_DEFAULT_DTD);
            EXPECT_EQ(outline(p), c.tree) << c.input << " chunk " << n;
            xmlFreeDoc(p);
        }
    }
}

// UTF-8 right after markup ends, at every chunk size: a character cut by
// a chunk boundary is never split or replaced.
TEST(HtmlParser, PushUtf8AfterMarkup) {
    // The literal is split before the letter b because a hex escape takes every hex digit that
    // follows it: without the split, A9 and b would be read as one escape. The same holds for the
    // expected tree below.
    const std::string in =
        "<p>a<!--x-->\xC3\xA9"
        "b<br>\xE2\x82\xAC</p>";
    const std::string want =
        "html(body(p(\"a\",<!--x-->,\"\xC3\xA9"
        "b\",br,\"\xE2\x82\xAC\")))";
    // With n = 13 the first chunk ends between C3 and A9, right after the comment. With n = 20 or
    // 21 it ends inside the three bytes of the euro sign.
    for (size_t n = 1; n <= in.size(); n++) {
        // The context is told UTF-8 from the start. Undeclared non-ASCII text would be read as
        // Latin-1, as the Encodings test shows, and no character could then be cut by a chunk
        // boundary.
        htmlParserCtxtPtr ctxt =
            htmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
        // The options must be in place before the first chunk, since parsing begins with it.
        htmlCtxtUseOptions(ctxt, HTML_PARSE_NO_DEFAULT_DTD);
        // The last chunk may be shorter: the 26 bytes with n = 4 make six chunks of 4 and one of
        // 2. std::min keeps the read inside the string.
        for (size_t i = 0; i < in.size(); i += n)
            htmlParseChunk(ctxt, in.data() + i, static_cast<int>(std::min(n, in.size() - i)), 0);
        // The end is announced by an empty chunk, so the chunk with the last bytes is handled
        // without knowing that it is the last.
        htmlParseChunk(ctxt, nullptr, 0, 1);
        EXPECT_EQ(outline(ctxt->document), want) << "chunk " << n;
        xmlFreeDoc(ctxt->document);
        ctxt->document = nullptr;
        htmlFreeParserCtxt(ctxt);
    }
}

TEST(HtmlParser, Utf16ByteOrderMark) {
    // Little-endian UTF-16 after the mark FF FE, with the low byte of each unit first: E9 00 is
    // U+00E9, which is C3 A9 in the tree. The size must come from sizeof, less the terminator,
    // which gives 10 bytes; strlen would stop after 3.
    const char bytes[] = "\xFF\xFE<\0p\0>\0\xE9\0";
    Reports r;
    xmlDocPtr doc =
        htmlReadMemory(bytes, sizeof bytes - 1, nullptr, nullptr, HTML_PARSE_NO_DEFAULT_DTD);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(outline(doc), "html(body(p(\"\xC3\xA9\")))");
    xmlFreeDoc(doc);
}

// In UTF-8 the byte E9 opens a sequence of three bytes, but a space follows, so the sequence is
// invalid. The parser must report that and then go on with the byte as U+00E9, keeping the text
// after it.
TEST(HtmlParser, BadUtf8IsReportedAndReadAsLatin1) {
    // htmlReadMemory starts in UTF-8: the stray byte is reported first.
    Reports r;
    const char text[] = "<p>caf\xE9 ok";
    xmlDocPtr doc =
        htmlReadMemory(text, sizeof text - 1, nullptr, nullptr, HTML_PARSE_NO_DEFAULT_DTD);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(outline(doc), "html(body(p(\"caf\xC3\xA9 ok\")))");
    EXPECT_TRUE(r.has(XML_ERR_INVALID_ENCODING)) << r.dump();
    xmlFreeDoc(doc);
}

// A zero byte inside the given length does not end the input: it is reported and becomes a space.
// That differs from the byte 01 in kCases, which is reported and dropped. The explicit length of 6
// is what lets the parser see the b.
TEST(HtmlParser, ZeroByteReadAsSpace) {
    Reports r;
    const char text[] = "<p>a\0b";
    xmlDocPtr doc =
        htmlReadMemory(text, sizeof text - 1, nullptr, nullptr, HTML_PARSE_NO_DEFAULT_DTD);
    EXPECT_EQ(outline(doc), "html(body(p(\"a b\")))");
    EXPECT_TRUE(r.has(XML_ERR_INVALID_CHAR));
    xmlFreeDoc(doc);
}

// The name ends after 100 characters, and the other 50 are then read as an attribute without a
// value. So 150 letters give an element named by the first 100 with one attribute named by the
// rest.
TEST(HtmlParser, LongTagNameIsCut) {
    std::string name(150, 'q');
    Reports r;
    xmlDocPtr doc = readMem("<" + name + ">", HTML_PARSE_NO_DEFAULT_DTD);
    EXPECT_EQ(outline(doc), "html(body(" + name.substr(0, 100) + "[" + name.substr(100) + "]))");
    xmlFreeDoc(doc);
}

// 100,000 unclosed elements: no recursion on depth, linear time.
TEST(HtmlParser, DeepNestingNeedsNoStack) {
    for (const char *tag : {"<div>", "<b>"}) {
        std::string in;
        for (int i = 0; i < 100000; i++) in += tag;
        in += "x";
        // The tree builder's depth limit applies without HTML_PARSE_HUGE.
        xmlDocPtr doc = readMem(in, HTML_PARSE_NO_DEFAULT_DTD | HTML_PARSE_NO_ERRORS);
        // Without HTML_PARSE_HUGE the test asks only for a document, not for a given depth.
        ASSERT_NE(doc, nullptr);
        xmlFreeDoc(doc);
        doc = readMem(in, HTML_PARSE_NO_DEFAULT_DTD | HTML_PARSE_HUGE);
        ASSERT_NE(doc, nullptr);
        int depth = 0;
        // Follows first children only. Each element's first child is the next one opened, so this
        // counts the whole chain. It is a loop because a recursive walk would need a stack frame
        // for each level.
        for (xmlNodePtr n = xmlDocGetRootElement(doc); n; n = n->children) depth++;
        // The comparison is not exact because the implied html and body add to the 100,000
        // elements of the input.
        EXPECT_GE(depth, 100000);
        EXPECT_EQ(htmlIsAutoClosed(doc, xmlDocGetRootElement(doc)), 0);
        xmlFreeDoc(doc);
        // The div input of 500,001 bytes arrives in 123 chunks, so the open-element stack has to
        // survive many calls at great depth. xmlFreeDoc then has to release a tree just as deep.
        xmlDocPtr p = pushParse(in, 4096, HTML_PARSE_NO_DEFAULT_DTD | HTML_PARSE_HUGE);
        ASSERT_NE(p, nullptr);
        xmlFreeDoc(p);
    }
}

// htmlHandleOmittedElem sets a default that lies outside any context and returns the previous
// value. The test must put it back, or later parses in the same process would build trees without
// html and body. It uses EXPECT throughout, since a failing ASSERT would return before that.
TEST(HtmlParser, ImpliedElementsFlag) {
    int old = htmlHandleOmittedElem(0);
    EXPECT_EQ(old, 1);
    xmlDocPtr doc = readMem("<title>t</title>x", HTML_PARSE_NO_DEFAULT_DTD);
    EXPECT_EQ(outline(doc), "title(\"t\"),p(\"x\")");
    xmlFreeDoc(doc);
    // Restores the old value and, by the returned 0, shows that the first call took effect.
    EXPECT_EQ(htmlHandleOmittedElem(old), 0);
}

// The tree from readMem is the reference, and each other way of reading the same page must give an
// equal outline: memory, callback, reused context, string, descriptor and path.
TEST(HtmlParser, EntryPointsAgree) {
    const std::string page =
        "<html><head><title>T</title></head><body><p class=a>x&amp;y</p></body></html>";
    xmlDocPtr ref = readMem(page);
    ASSERT_NE(ref, nullptr);
    std::string want = outline(ref);
    xmlFreeDoc(ref);

    xmlDocPtr m =
        htmlReadMemory(page.data(), static_cast<int>(page.size()), "mem.html", nullptr, 0);
    EXPECT_EQ(outline(m), want);
    EXPECT_STREQ(reinterpret_cast<const char *>(m->url), "mem.html");
    xmlFreeDoc(m);

    // The reading position for the callback below. It points at page without owning it, so page
    // must outlive the parse.
    struct Src {
        const std::string *s;
        size_t at;
    } src{&page, 0};
    // A lambda without captures converts to a plain function pointer, so its state has to come in
    // through the void pointer.
    auto rd = [](void *c, char *buf, int len) -> int {
        auto *s = static_cast<Src *>(c);
        // Gives at most 7 bytes a call, so tags and the entity reference get cut between reads. If
        // the parser asks for 7 or more each time, the 77 bytes come as eleven reads, and then the
        // remaining length of 0 is returned to signal the end.
        int n = std::min<int>(len, 7);  // short reads
        n = std::min<int>(n, static_cast<int>(s->s->size() - s->at));
        std::memcpy(buf, s->s->data() + s->at, static_cast<size_t>(n));
        s->at += static_cast<size_t>(n);
        return n;
    };
    xmlDocPtr io = htmlReadIO(rd, nullptr, &src, nullptr, nullptr, 0);
    EXPECT_EQ(outline(io), want);
    xmlFreeDoc(io);

    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    // The second round shows that htmlCtxtReadDoc resets the context: open elements or input left
    // over from the first page would change the outline.
    for (int round = 0; round < 2; round++) {
        xmlDocPtr d = htmlCtxtReadDoc(ctxt, reinterpret_cast<const xmlChar *>(page.c_str()),
                                      nullptr, nullptr, 0);
        EXPECT_EQ(outline(d), want);
        xmlFreeDoc(d);
    }
    htmlFreeParserCtxt(ctxt);

    xmlDocPtr pd = htmlParseDoc(reinterpret_cast<const xmlChar *>(page.c_str()), nullptr);
    EXPECT_EQ(outline(pd), want);
    xmlFreeDoc(pd);

    // mkstemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/ostrel_html_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
    // Writing left the offset at the end of the file. Without the rewind htmlReadFd would find no
    // bytes to parse.
    lseek(fd, 0, SEEK_SET);
    xmlDocPtr f = htmlReadFd(fd, nullptr, nullptr, 0);
    EXPECT_EQ(outline(f), want);
    xmlFreeDoc(f);
    close(fd);
    xmlDocPtr rf = htmlReadFile(path, nullptr, 0);
    EXPECT_EQ(outline(rf), want);
    xmlFreeDoc(rf);
    xmlDocPtr pf = htmlParseFile(path, nullptr);
    EXPECT_EQ(outline(pf), want);
    xmlFreeDoc(pf);
    unlink(path);

    // Input that cannot be had gives a null document. htmlParseDocument reports through its return
    // value instead: 1 for a null context, where a good parse gives 0.
    EXPECT_EQ(htmlReadDoc(nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(htmlReadFd(-1, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(htmlReadFile("/nonexistent/x.html", nullptr, 0), nullptr);
    EXPECT_EQ(htmlParseDocument(nullptr), 1);
}

// A handler table that writes the element and text events into s.
struct EventLog {
    std::string s;
    // The braces set every other callback to null, so other events leave no trace in the log. The
    // functions find their log through the user pointer, so a caller must pass an EventLog as the
    // user data along with this table. Attributes are not written.
    static htmlSAXHandler handler() {
        htmlSAXHandler sax{};
        sax.startElement = [](void *u, const xmlChar *n, const xmlChar **) {
            static_cast<EventLog *>(u)->s +=
                "<" + std::string(reinterpret_cast<const char *>(n)) + ">";
        };
        sax.endElement = [](void *u, const xmlChar *n) {
            static_cast<EventLog *>(u)->s +=
                "</" + std::string(reinterpret_cast<const char *>(n)) + ">";
        };
        sax.characters = [](void *u, const xmlChar *c, int len) {
            static_cast<EventLog *>(u)->s.append(reinterpret_cast<const char *>(c),
                                                 static_cast<size_t>(len));
        };
        return sax;
    }
};

// A caller's table receives the events; no tree is built.
TEST(HtmlParser, SaxEvents) {
    EventLog log;
    htmlSAXHandler sax = EventLog::handler();
    xmlDocPtr doc =
        htmlSAXParseDoc(reinterpret_cast<const xmlChar *>("<p>a<b>b</p>"), nullptr, &sax, &log);
    EXPECT_EQ(doc, nullptr);
    // The events include the implied html and body. The end tag of p first closes the open b, and
    // the end of the input closes body and html, so each start has its end in nested order.
    EXPECT_EQ(log.s, "<html><body><p>a<b>b</b></p></body></html>");
}

TEST(HtmlParser, TextArrivesInChunksOfAThousand) {
    struct Log {
        std::vector<int> lens;
    } log;
    htmlSAXHandler sax{};
    sax.characters = [](void *u, const xmlChar *, int len) {
        static_cast<Log *>(u)->lens.push_back(len);
    };
    std::string in = "<p>" + std::string(2500, 'x');
    htmlSAXParseDoc(reinterpret_cast<const xmlChar *>(in.c_str()), nullptr, &sax, &log);
    // Long text is handed over in pieces of at most 1000 bytes, so 2500 bytes make three calls. A
    // handler must be ready to join them.
    EXPECT_EQ(log.lens, (std::vector<int>{1000, 1000, 500}));
}

TEST(HtmlParser, ReferenceReaders) {
    // The 18 bytes are three references of 6, 5 and 7 bytes. Each reader continues where the one
    // before it stopped, so the calls below must stay in this order.
    htmlParserCtxtPtr ctxt = htmlCreateMemoryParserCtxt("&#x41;&amp;&bogus;", 18);
    ASSERT_NE(ctxt, nullptr);
    EXPECT_EQ(htmlParseCharRef(ctxt), 0x41);
    const xmlChar *name = nullptr;
    const htmlEntityEntry *e = htmlParseEntityRef(ctxt, &name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->codePoint, 38u);
    // An unknown name gives no entry, but name is still set, so a caller can write the reference
    // out as plain text.
    EXPECT_EQ(htmlParseEntityRef(ctxt, &name), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(name), "bogus");
    htmlFreeParserCtxt(ctxt);
}

}  // namespace

namespace {

// Content parsed into an element of an HTML document: the HTML grammar,
// no implied elements, the element as the context.
TEST(HtmlParser, ParseInNodeContext) {
    xmlDocPtr doc = readMem("<div id=d></div>", HTML_PARSE_NO_DEFAULT_DTD);
    // The steps go from html to body to div, the implied elements being there because readMem ran
    // without HTML_PARSE_NO_IMPLIED. The name check below guards this path.
    xmlNodePtr div = xmlDocGetRootElement(doc)->children->children;
    ASSERT_STREQ(reinterpret_cast<const char *>(div->name), "div");
    const char data[] = "text <b>bold<i>x</i></b> <br> &eacute;";
    xmlNodePtr list = nullptr;
    EXPECT_EQ(xmlParseInNodeContext(div, data, sizeof data - 1, HTML_PARSE_NO_ERRORS, &list), 0);
    ASSERT_NE(list, nullptr);
    std::string got;
    for (xmlNodePtr n = list; n; n = n->next) {
        if (n != list) got += ",";
        ostrel::test::outlineNode(n, got);
    }
    EXPECT_EQ(got, "\"text \",b(\"bold\",i(\"x\")),\" \",br,\" \xC3\xA9\"");
    EXPECT_EQ(div->children, nullptr);  // the list is the caller's, not linked
    // The list hangs on no parent, so xmlFreeDoc would not reach it and it has to be freed by
    // itself.
    xmlFreeNodeList(list);
    // HTML errors fail the fragment, as well-formedness errors do in XML.
    list = nullptr;
    // This is the mismatched end tag from kCases. HTML_PARSE_NO_ERRORS silences the report, but
    // the code still comes back as the result, and list stays null, so there is nothing to free.
    EXPECT_EQ(xmlParseInNodeContext(div, "<b><i>x</b>", 11, HTML_PARSE_NO_ERRORS, &list), 76);
    EXPECT_EQ(list, nullptr);
    xmlFreeDoc(doc);
}

}  // namespace

namespace {

// A caller's context over a string input: the input gets a stream of its
// own, so the encoding can still switch (here to Latin-1).
TEST(HtmlParser, ParseDocumentOverStringInput) {
    static const char text[] = "<p>caf\xE9";
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    ASSERT_NE(ctxt, nullptr);
    xmlParserInputPtr in = xmlNewStringInputStream(ctxt, reinterpret_cast<const xmlChar *>(text));
    ASSERT_NE(in, nullptr);
    ASSERT_GE(inputPush(ctxt, in), 0);
    EXPECT_EQ(htmlParseDocument(ctxt), 0);
    EXPECT_EQ(outline(ctxt->document).find("p(\"caf\xC3\xA9\")") != std::string::npos, true)
        << outline(ctxt->document);
    xmlFreeDoc(ctxt->document);
    ctxt->document = nullptr;
    htmlFreeParserCtxt(ctxt);
}

}  // namespace

namespace {

// htmlParseElement reads one element with its content and stops after it.
TEST(HtmlParser, ParseOneElement) {
    EventLog log;
    htmlSAXHandler sax = EventLog::handler();
    const char text[] = "<div><p>a<br>b</div>after";
    htmlParserCtxtPtr ctxt = htmlCreateMemoryParserCtxt(text, sizeof text - 1);
    ASSERT_NE(ctxt, nullptr);
    // The context's own table is kept aside while the local one stands in for it. It must be back
    // before htmlFreeParserCtxt, which would otherwise be left with a pointer to an object on the
    // stack.
    xmlSAXHandlerPtr own = ctxt->saxHandler;
    ctxt->saxHandler = &sax;
    ctxt->userData = &log;
    // Keeps html and body from being added around the div, so the log holds just the one element.
    ctxt->options |= HTML_PARSE_NO_IMPLIED;
    htmlParseElement(ctxt);
    EXPECT_EQ(log.s, "<div><p>a<br></br>b</p></div>");
    // The end tag of div also ends the open p, and the input position is then right behind it,
    // with the rest of the text unread.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(ctxt->input->cur)), "after");
    ctxt->saxHandler = own;
    htmlFreeParserCtxt(ctxt);
}

}  // namespace

namespace {

// With node positions recorded, each element knows where it began and
// ended in the source.
TEST(HtmlParser, NodePositions) {
    const char text[] = "<html><body><p>ab</p><div>c</div></body></html>";
    htmlParserCtxtPtr ctxt = htmlCreateMemoryParserCtxt(text, sizeof text - 1);
    ASSERT_NE(ctxt, nullptr);
    // Has to be set before parsing, because positions are noted while the elements are read.
    ctxt->recordNodeInfo = 1;
    htmlParseDocument(ctxt);
    xmlNodePtr body = xmlDocGetRootElement(ctxt->document)->children;
    xmlNodePtr p = body->children, div = p->next;
    const xmlParserNodeInfo *ip = xmlParserFindNodeInfo(ctxt, p);
    const xmlParserNodeInfo *id = xmlParserFindNodeInfo(ctxt, div);
    ASSERT_NE(ip, nullptr);
    ASSERT_NE(id, nullptr);
    // Offsets count bytes from 0, and the end is the offset just after the end tag. The html and
    // body tags take 12 bytes, p with its content takes 9 and ends at 21, and div begins there and
    // ends 12 bytes later at 33.
    EXPECT_EQ(ip->beginPos, 12u);
    EXPECT_EQ(ip->endPos, 21u);
    EXPECT_EQ(id->beginPos, 21u);
    EXPECT_EQ(id->endPos, 33u);
    EXPECT_EQ(ip->beginLine, 1u);
    xmlFreeDoc(ctxt->document);
    ctxt->document = nullptr;
    htmlFreeParserCtxt(ctxt);
}

}  // namespace

namespace {

// Start tags inside a deep stack cost no walk over it: 100,000 unknown
// elements inside head, then 100,000 misplaced body tags.
TEST(HtmlParser, DeepHeadAndBodyTagsStayLinear) {
    std::string in = "<html><head>";
    for (int i = 0; i < 100000; i++) in += "<foo>";
    xmlDocPtr doc = readMem(in, HTML_PARSE_NO_DEFAULT_DTD | HTML_PARSE_HUGE | HTML_PARSE_NO_ERRORS);
    ASSERT_NE(doc, nullptr);
    xmlFreeDoc(doc);
    in = "<body>";
    // Repeated body tags open nothing, so the tree stays at html(body) and the parse needs no
    // HTML_PARSE_HUGE, unlike the nested elements above.
    for (int i = 0; i < 100000; i++) in += "<body>";
    doc = readMem(in, HTML_PARSE_NO_DEFAULT_DTD | HTML_PARSE_NO_ERRORS);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(outline(doc), "html(body)");
    xmlFreeDoc(doc);
}

}  // namespace
