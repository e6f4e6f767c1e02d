// The HTML tables: lookups, the conformance queries, the entity table
// against its source list, and the entity-reference converters.
#include <gtest/gtest.h>

#include <ostrel/html.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Pins down the HTML element and entity tables through their public lookups, then the converters
// that turn UTF-8 text into entity references. An element record is first fetched by name and then
// handed to the queries about permitted children, attributes and status. The entity table is read
// both by name and by code point, and the two routes must lead to the same record. The tests share
// no variables, so their order does not matter.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

TEST(HtmlTables, ElementLookup) {
    // The mixed-case name must reach the td record, so element lookup ignores case; an unknown or
    // null name gives null.
    const htmlElemDesc *td = htmlTagLookup(X("Td"));
    ASSERT_NE(td, nullptr);
    EXPECT_STREQ(td->name, "td");
    EXPECT_EQ(htmlTagLookup(X("blink")), nullptr);
    EXPECT_EQ(htmlTagLookup(nullptr), nullptr);
    EXPECT_EQ(htmlTagLookup(X("br"))->empty, 1);
    EXPECT_EQ(htmlTagLookup(X("b"))->endTagKind, 3);
    EXPECT_STREQ(htmlTagLookup(X("ul"))->defaultChild, "li");
    // Every record is found by its own name: the table is sorted.
    for (const char *n : {"a", "abbr", "var", "tt", "h6", "noframes", "tbody"})
        EXPECT_STREQ(htmlTagLookup(X(n))->name, n);
}

TEST(HtmlTables, FieldsetChildrenAreElementsOnly) {
    const htmlElemDesc *fs = htmlTagLookup(X("fieldset"));
    EXPECT_EQ(htmlElementAllowedHere(fs, X("legend")), 1);
    EXPECT_EQ(htmlElementAllowedHere(fs, X("dir")), 1);  // the element
    // These are attribute names, and any that slipped into the fieldset's child list would answer
    // 1 here. The name dir is both an attribute and a permitted child, hence the opposite result
    // above.
    for (const char *attr : {"id", "class", "style", "title", "lang", "size", "color", "face"})
        EXPECT_EQ(htmlElementAllowedHere(fs, X(attr)), 0) << attr;
}

TEST(HtmlTables, ConformanceQueries) {
    const htmlElemDesc *img = htmlTagLookup(X("img"));
    EXPECT_EQ(htmlAttrAllowed(img, X("src"), 0), HTML_STATUS_REQUIRED);
    EXPECT_EQ(htmlAttrAllowed(img, X("width"), 0), HTML_STATUS_VALID);
    // The last argument admits deprecated attributes: align on img is DEPRECATED with 1 but
    // INVALID with 0, the same answer as for an unknown name.
    EXPECT_EQ(htmlAttrAllowed(img, X("align"), 1), HTML_STATUS_DEPRECATED);
    EXPECT_EQ(htmlAttrAllowed(img, X("align"), 0), HTML_STATUS_INVALID);
    EXPECT_EQ(htmlAttrAllowed(img, X("foo"), 0), HTML_STATUS_INVALID);
    const htmlElemDesc *body = htmlTagLookup(X("body"));
    EXPECT_EQ(htmlElementStatusHere(body, htmlTagLookup(X("center"))), HTML_STATUS_DEPRECATED);
    EXPECT_EQ(htmlElementStatusHere(body, htmlTagLookup(X("div"))), HTML_STATUS_VALID);
    // Status depends on the parent: the div that is valid under body is invalid directly under ul.
    EXPECT_EQ(htmlElementStatusHere(htmlTagLookup(X("ul")), htmlTagLookup(X("div"))),
              HTML_STATUS_INVALID);
    EXPECT_EQ(htmlIsScriptAttribute(X("onmousemove")), 1);
    // Script attribute names are matched with case, unlike the boolean attribute names below,
    // where CHECKED is found.
    EXPECT_EQ(htmlIsScriptAttribute(X("onMouseMove")), 0);
    EXPECT_EQ(htmlIsScriptAttribute(nullptr), 0);
    EXPECT_EQ(htmlIsBooleanAttr(X("CHECKED")), 1);
    EXPECT_EQ(htmlIsBooleanAttr(X("href")), 0);
}

TEST(HtmlTables, NodeStatusAndAutoClose) {
    xmlDocPtr doc = htmlReadDoc(X("<p>a<ul><li>x</ul>"), nullptr, nullptr, HTML_PARSE_NO_ERRORS);
    ASSERT_NE(doc, nullptr);
    // The input has no html or body tag; the parser supplies both, so the root's first child is
    // body and p sits beneath it.
    xmlNodePtr body = xmlDocGetRootElement(doc)->children;
    xmlNodePtr p = body->children;
    EXPECT_EQ(htmlNodeStatus(p, 0), HTML_STATUS_VALID);
    EXPECT_EQ(htmlNodeStatus(reinterpret_cast<xmlNodePtr>(doc), 0), HTML_STATUS_NOT_APPLICABLE);
    // (p, div) is a pair: a div start closes an open p; (div, p) is not.
    xmlNodePtr div = xmlNewDocNode(doc, nullptr, X("div"), nullptr);
    EXPECT_EQ(htmlAutoCloseTag(doc, X("p"), div), 1);
    EXPECT_EQ(htmlAutoCloseTag(doc, X("div"), p), 0);
    EXPECT_EQ(htmlAutoCloseTag(doc, X("p"), nullptr), 1);
    // The div was never linked into the tree, so freeing the document would not reach it. It goes
    // first, while the document it points to still exists.
    xmlFreeNode(div);
    xmlFreeDoc(doc);
}

TEST(HtmlTables, EntityTable) {
    const htmlEntityEntry *apos = htmlEntityLookup(X("apos"));
    ASSERT_NE(apos, nullptr);
    EXPECT_EQ(apos->codePoint, 39u);
    // Entity names keep their case, unlike element names.
    EXPECT_EQ(htmlEntityLookup(X("AMP")), nullptr);
    EXPECT_EQ(htmlEntityValueLookup(9), nullptr);
    EXPECT_STREQ(htmlEntityValueLookup(160)->name, "nbsp");
    EXPECT_STREQ(htmlEntityValueLookup(9830)->name, "diams");
    // One past diams, so a search by value must miss here and not settle on the nearest entry.
    EXPECT_EQ(htmlEntityValueLookup(9831), nullptr);
}

// The table holds exactly the 252 entities of the source list plus apos.
TEST(HtmlTables, EntityTableMatchesSource) {
    FILE *f = popen(
        "python3 -c 'import html.entities as h\n"
        "for k, v in sorted(h.name2codepoint.items()): print(k, v)' 2>/dev/null",
        "r");
    if (!f) GTEST_SKIP() << "python3 not available";
    std::map<std::string, unsigned> src;
    char name[64];
    unsigned cp;
    while (std::fscanf(f, "%63s %u", name, &cp) == 2) src[name] = cp;
    pclose(f);
    // The shell starts even when python3 is missing, so popen succeeds and only the empty output
    // reveals it.
    if (src.empty()) GTEST_SKIP() << "python3 not available";
    ASSERT_EQ(src.size(), 252u);
    for (const auto &[n, c] : src) {
        const htmlEntityEntry *e = htmlEntityLookup(X(n.c_str()));
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(e->codePoint, c) << n;
        // Compares pointers, not contents: the name and the code point must lead to one and the
        // same record.
        EXPECT_EQ(htmlEntityValueLookup(c), e) << n;
    }
}

TEST(HtmlTables, Converters) {
    unsigned char out[64];
    // Both lengths work in two directions: room and input size going in, bytes written and bytes
    // consumed coming out. They must be set again before another conversion.
    int outlen = sizeof out, inlen;
    // C3 A9 is U+00E9, which has the name eacute; C4 80 is U+0100, which has none and becomes the
    // decimal 256. The ASCII < passes through, since this converter does not escape markup.
    const char *in = "a\xC3\xA9\xC4\x80<";
    inlen = static_cast<int>(std::strlen(in));
    ASSERT_EQ(UTF8ToHtml(out, &outlen, reinterpret_cast<const unsigned char *>(in), &inlen), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(outlen)),
              "a&eacute;&#256;<");
    EXPECT_EQ(inlen, static_cast<int>(std::strlen(in)));

    outlen = sizeof out;
    // With the single quote as the quote character only that quote is escaped; the double quote
    // stays as it is.
    inlen = 5;
    ASSERT_EQ(htmlEncodeEntities(out, &outlen, reinterpret_cast<const unsigned char *>("<&'\">"),
                                 &inlen, '\''),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(outlen)),
              "&lt;&amp;&apos;\"&gt;");

    // A reference that does not fit stops the conversion before it.
    outlen = 4;
    // After the a, 3 of the 4 output bytes are left, too few for the 8 of &eacute;. The call still
    // returns 0, and the counts of 1 tell the caller where to resume.
    inlen = 3;
    EXPECT_EQ(
        UTF8ToHtml(out, &outlen, reinterpret_cast<const unsigned char *>("a\xC3\xA9"), &inlen), 0);
    EXPECT_EQ(outlen, 1);
    EXPECT_EQ(inlen, 1);
    // A sequence cut short waits; a stray continuation byte is an error.
    outlen = sizeof out;
    // E2 opens a three-byte sequence, so it is left unconsumed for a later call.
    inlen = 2;
    EXPECT_EQ(UTF8ToHtml(out, &outlen, reinterpret_cast<const unsigned char *>("a\xE2"), &inlen),
              0);
    EXPECT_EQ(inlen, 1);
    outlen = sizeof out;
    inlen = 2;
    EXPECT_EQ(UTF8ToHtml(out, &outlen, reinterpret_cast<const unsigned char *>("a\x80"), &inlen),
              -2);
    EXPECT_EQ(UTF8ToHtml(nullptr, &outlen, X("a"), &inlen), -1);
    outlen = 5;
    // Null input is no error, unlike null output: it returns 0 and clears both counts.
    EXPECT_EQ(UTF8ToHtml(out, &outlen, nullptr, &inlen), 0);
    EXPECT_EQ(outlen, 0);
    EXPECT_EQ(inlen, 0);
}

TEST(HtmlTables, HtmlEncodingHandlerWritesEntities) {
    xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler("HTML");
    ASSERT_NE(h, nullptr);
    unsigned char out[32];
    int outlen = sizeof out, inlen = 3;
    // C2 A0 is U+00A0, decimal 160. The x also ends the hex escape; a letter from a to f there
    // would be read as part of it.
    ASSERT_EQ(h->output(out, &outlen, reinterpret_cast<const unsigned char *>("\xC2\xA0x"), &inlen),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(outlen)), "&nbsp;x");
    xmlCharEncCloseFunc(h);
}

}  // namespace
