// Entity records: the predefined entities, declaring and looking up
// entities in both subsets, table copies and frees, declaration output,
// and the three escapers with every special character.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/entities.h>
#include <ostrel/error.h>
#include <ostrel/hash.h>
#include <ostrel/tree.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "reports.hpp"

namespace {

using ostrel::test::allocFailSweep;

// A null pointer passes through as null, which the dump table relies on when it hands over absent
// public and system ids.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Null becomes the text "<null>", so a failed call shows up as a plain mismatch; building a
// std::string from null would be undefined. It also keeps null apart from an empty result.
std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "<null>"; }

// Collects structured reports while alive.
using ostrel::test::Reports;

// A document with an internal and an external subset.
struct Doc {
    // The order of these members matters: both subsets are created from doc, so doc has to be
    // initialized first.
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    xmlDtd *in = xmlCreateIntSubset(doc, X("r"), nullptr, nullptr);
    // Passing doc attaches the DTD as the external subset, which is where the xmlAddDtdEntity
    // calls below put their records.
    xmlDtd *ext = xmlNewDtd(doc, X("r"), nullptr, X("r.dtd"));
    // One call ends the document together with both subsets, so tests must not free in or ext
    // themselves.
    ~Doc() { xmlFreeDoc(doc); }
};

// Escapes with f and returns the text (the result freed).
template <typename F>
std::string escaped(F f, xmlDoc *doc, const char *in) {
    // The escaper hands back a new string that the caller owns. It is copied into s before being
    // freed, and doc may be null.
    xmlChar *r = f(doc, X(in));
    std::string s = S(r);
    if (r) xmlFree(r);
    return s;
}

// Serializes one declaration through a temporary buffer. The text is copied out before
// xmlBufferFree, because xmlBufferContent points into the buffer.
std::string dumped(xmlEntity *e) {
    xmlBuffer *b = xmlBufferCreate();
    xmlDumpEntityDecl(b, e);
    std::string s = S(xmlBufferContent(b));
    xmlBufferFree(b);
    return s;
}

TEST(PredefinedEntities, FiveStaticRecords) {
    const struct {
        const char *name, *content;
    } cases[] = {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""}};
    for (const auto &c : cases) {
        xmlEntity *e = xmlGetPredefinedEntity(X(c.name));
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->type, XML_ENTITY_DECL);
        EXPECT_EQ(e->entityType, XML_ENT_PREDEFINED);
        EXPECT_EQ(S(e->content), c.content);
        // This compares addresses, not text: both fields of a predefined record point at the same
        // string.
        EXPECT_EQ(e->orig, e->content);
        EXPECT_EQ(e->length, 1);
        EXPECT_EQ(e->expansionCount, 1);
        // With no document at all the lookup still ends at the predefined records, and it yields
        // the same record rather than a copy.
        EXPECT_EQ(xmlGetDocEntity(nullptr, X(c.name)), e);
    }
    EXPECT_EQ(xmlGetPredefinedEntity(X("nbsp")), nullptr);
    // A leading part of "lt" must not match; the name is compared in full.
    EXPECT_EQ(xmlGetPredefinedEntity(X("l")), nullptr);
    EXPECT_EQ(xmlGetPredefinedEntity(nullptr), nullptr);
}

TEST(PredefinedEntities, RedeclarationRule) {
    // lt and amp are accepted only as character references, while gt, quot and apos may also be
    // the bare character. Hex digits can be in either case ("&#x3c;" and "&#x3C;"), but a capital
    // X or a leading zero ("&#062;") is refused. The last row has a good value and fails on its
    // type.
    const struct {
        const char *name, *value;
        int type;
        bool accepted;
    } cases[] = {
        {"lt", "&#60;", XML_ENT_INTERNAL_GENERAL, true},
        {"lt", "&#x3c;", XML_ENT_INTERNAL_GENERAL, true},
        {"lt", "&#x3C;", XML_ENT_INTERNAL_GENERAL, true},
        {"lt", "<", XML_ENT_INTERNAL_GENERAL, false},
        {"amp", "&", XML_ENT_INTERNAL_GENERAL, false},
        {"amp", "&#38;", XML_ENT_INTERNAL_GENERAL, true},
        {"gt", ">", XML_ENT_INTERNAL_GENERAL, true},
        {"quot", "\"", XML_ENT_INTERNAL_GENERAL, true},
        {"apos", "'", XML_ENT_INTERNAL_GENERAL, true},
        {"gt", "&#062;", XML_ENT_INTERNAL_GENERAL, false},
        {"gt", "&#X3E;", XML_ENT_INTERNAL_GENERAL, false},
        {"gt", ">", XML_ENT_EXTERNAL_PARSED, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // A fresh document for each row keeps an earlier accepted "lt" from turning the next one
        // into a duplicate, and lets the rejected rows check that no table was created.
        Doc d;
        Reports r;
        xmlEntity *e = xmlAddDocEntity(d.doc, X(c.name), c.type, nullptr, nullptr, X(c.value));
        EXPECT_EQ(e != nullptr, c.accepted);
        if (c.accepted) {
            // Once declared, the document's own record is found ahead of the predefined one.
            EXPECT_EQ(xmlGetDocEntity(d.doc, X(c.name)), e);
            EXPECT_TRUE(r.items.empty());
        } else {
            ASSERT_EQ(r.items.size(), 1u);
            EXPECT_EQ(r.items[0].domain, XML_DOMAIN_TREE);
            EXPECT_EQ(r.items[0].code, 104);
            EXPECT_EQ(r.items[0].level, XML_LEVEL_WARNING);
            EXPECT_EQ(r.items[0].extra1, c.name);
            EXPECT_EQ(r.items[0].message,
                      std::string("xmlAddEntity: invalid redeclaration of predefined entity '") +
                          c.name + "'");
            // A refused declaration stops before the table is created, so the pointer is still
            // null and not an empty table.
            EXPECT_EQ(d.in->entities, nullptr);
        }
    }
}

TEST(EntityTables, AddLinksRecordIntoItsDtd) {
    Doc d;
    xmlEntity *a = xmlAddDocEntity(d.doc, X("a"), XML_ENT_INTERNAL_GENERAL, nullptr, nullptr, X("A!"));
    xmlEntity *p = xmlAddDocEntity(d.doc, X("p"), XML_ENT_INTERNAL_PARAMETER, nullptr, nullptr, X("x"));
    ASSERT_TRUE(a && p);
    EXPECT_EQ(a->parent, d.in);
    EXPECT_EQ(a->doc, d.doc);
    // The length counts the bytes of the content: "A!" gives 2.
    EXPECT_EQ(a->length, 2);
    EXPECT_EQ(a->owner, 0);
    EXPECT_EQ(a->expansionCount, 0);
    // Besides sitting in a table, each record is a child of the DTD. The two kinds share one
    // sibling list in declaration order, so a is followed by p although their tables differ.
    EXPECT_EQ(d.in->children, reinterpret_cast<xmlNode *>(a));
    EXPECT_EQ(d.in->last, reinterpret_cast<xmlNode *>(p));
    EXPECT_EQ(a->next, reinterpret_cast<xmlNode *>(p));
    EXPECT_EQ(p->prev, reinterpret_cast<xmlNode *>(a));
    // Parameter entities live in their own table.
    EXPECT_EQ(xmlGetDocEntity(d.doc, X("p")), nullptr);
    // The same name that the general lookup just missed is found here, by address.
    EXPECT_EQ(xmlGetParameterEntity(d.doc, X("p")), p);
    // The first declaration wins, silently.
    Reports r;
    // A duplicate gives null without a report, unlike the bad redeclaration of a predefined name,
    // which warns. The caller can tell it from success only by the return value.
    EXPECT_EQ(xmlAddDocEntity(d.doc, X("a"), XML_ENT_INTERNAL_GENERAL, nullptr, nullptr, X("B")), nullptr);
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(S(xmlGetDocEntity(d.doc, X("a"))->content), "A!");
    // The name is new, so a duplicate can't be the cause of the null here; type 7 is what is
    // refused.
    EXPECT_EQ(xmlAddDocEntity(d.doc, X("bad"), 7, nullptr, nullptr, X("x")), nullptr);
}

TEST(EntityTables, ArgumentErrors) {
    // The reports are checked by position below, so the four failing calls must stay in this
    // order.
    Reports r;
    EXPECT_EQ(xmlAddDocEntity(nullptr, X("a"), 1, nullptr, nullptr, X("x")), nullptr);
    EXPECT_EQ(xmlAddDtdEntity(nullptr, X("a"), 1, nullptr, nullptr, X("x")), nullptr);
    // This document has neither subset, so the next two calls get past the null check and fail on
    // the missing DTD instead, with code 522 where the null document gave 521.
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    EXPECT_EQ(xmlAddDocEntity(doc, X("a"), 1, nullptr, nullptr, X("x")), nullptr);
    EXPECT_EQ(xmlAddDtdEntity(doc, X("a"), 1, nullptr, nullptr, X("x")), nullptr);
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.items[0].code, 521);
    EXPECT_EQ(r.items[0].message, "xmlAddDocEntity: document is NULL");
    EXPECT_EQ(r.items[1].message, "xmlAddDtdEntity: document is NULL");
    EXPECT_EQ(r.items[2].code, 522);
    EXPECT_EQ(r.items[2].message, "xmlAddDocEntity: document without internal subset");
    EXPECT_EQ(r.items[3].message, "xmlAddDtdEntity: document without external subset");
    // Without an internal subset xmlNewEntity makes a record of its own.
    xmlEntity *e = xmlNewEntity(doc, X("n"), XML_ENT_EXTERNAL_PARSED, X("pub"), X("sys"), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->doc, doc);
    EXPECT_EQ(e->parent, nullptr);
    EXPECT_EQ(e->length, 0);
    // With no parent the record is not in the document's tree, so xmlFreeDoc would not reach it.
    // It is freed by hand, and before the document its doc field points to.
    xmlFreeNode(reinterpret_cast<xmlNode *>(e));
    xmlFreeDoc(doc);
}

TEST(EntityTables, LookupOrderAndStandalone) {
    Doc d;
    // "both" is declared in each subset with different content, so the lookups below can show
    // which record was found.
    xmlEntity *ie = xmlAddDocEntity(d.doc, X("both"), 1, nullptr, nullptr, X("int"));
    xmlAddDtdEntity(d.doc, X("both"), 1, nullptr, nullptr, X("ext"));
    xmlEntity *xe = xmlAddDtdEntity(d.doc, X("extonly"), 1, nullptr, nullptr, X("e"));
    xmlEntity *ip = xmlAddDocEntity(d.doc, X("pe"), 4, nullptr, nullptr, X("1"));
    xmlEntity *xp = xmlAddDtdEntity(d.doc, X("pe2"), 5, nullptr, X("pe.ent"), nullptr);
    EXPECT_EQ(xmlGetDocEntity(d.doc, X("both")), ie);
    EXPECT_EQ(xmlGetDocEntity(d.doc, X("extonly")), xe);
    EXPECT_EQ(xmlGetDtdEntity(d.doc, X("extonly")), xe);
    // The first letter is enough to tell the external "ext" from the internal "int".
    EXPECT_EQ(xmlGetDtdEntity(d.doc, X("both"))->content[0], 'e');
    EXPECT_EQ(xmlGetParameterEntity(d.doc, X("pe")), ip);
    EXPECT_EQ(xmlGetParameterEntity(d.doc, X("pe2")), xp);
    EXPECT_EQ(xmlGetDocEntity(d.doc, X("lt")), xmlGetPredefinedEntity(X("lt")));
    // A standalone document ignores its external subset: "extonly", found a moment ago, now gives
    // null, while the internal "both" is unaffected.
    d.doc->standalone = 1;
    EXPECT_EQ(xmlGetDocEntity(d.doc, X("extonly")), nullptr);
    EXPECT_EQ(xmlGetDocEntity(d.doc, X("both")), ie);
}

TEST(EntityTables, DictionaryNamesAndCopies) {
    Doc d;
    // The dictionary has to be in place before the entity is declared, otherwise the name would
    // not be interned in it.
    d.doc->dict = xmlDictCreate();
    // For an unparsed entity the last argument is the notation name, stored as content; "gif"
    // gives the length 3 checked on the copy.
    xmlEntity *e = xmlAddDocEntity(d.doc, X("e"), XML_ENT_EXTERNAL_UNPARSED, X("-//P"), X("s.gif"), X("gif"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(xmlDictOwns(d.doc->dict, e->name), 1);
    // Declaring an entity this way leaves orig unset, so it is filled in by hand to see whether
    // the copy carries it. It is a heap string because it is left to the record and not freed
    // here.
    e->orig = reinterpret_cast<xmlChar *>(strdup("orig"));
    xmlEntitiesTable *copy = xmlCopyEntitiesTable(static_cast<xmlHashTable *>(d.in->entities));
    ASSERT_NE(copy, nullptr);
    auto *c = static_cast<xmlEntity *>(xmlHashLookup(copy, X("e")));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, e);
    // The copied name lives outside the dictionary, so the copy does not depend on the dictionary
    // of the source document.
    EXPECT_EQ(xmlDictOwns(d.doc->dict, c->name), 0);
    EXPECT_EQ(S(c->publicId), "-//P");
    EXPECT_EQ(S(c->systemId), "s.gif");
    EXPECT_EQ(S(c->content), "gif");
    EXPECT_EQ(S(c->orig), "orig");
    EXPECT_EQ(c->length, 3);
    // A copied record starts detached: it belongs to no document or DTD until someone links it.
    EXPECT_EQ(c->doc, nullptr);
    EXPECT_EQ(c->parent, nullptr);
    // The copy is in no DTD, so the document's destructor would not free it.
    xmlFreeEntitiesTable(copy);
}

TEST(EntityTables, FreeingATableLeavesNoDanglingChild) {
    Doc d;
    xmlAddDocEntity(d.doc, X("a"), 1, nullptr, nullptr, X("1"));
    xmlNode *comment = xmlNewDocComment(d.doc, X("c"));
    // The comment goes between the two declarations, making the child list a, comment, b. Freeing
    // the table must then repair links on both sides of a node that stays.
    xmlAddChild(reinterpret_cast<xmlNode *>(d.in), comment);
    xmlAddDocEntity(d.doc, X("b"), 1, nullptr, nullptr, X("2"));
    xmlFreeEntitiesTable(static_cast<xmlHashTable *>(d.in->entities));
    // The table is gone, so the pointer has to be cleared; otherwise the destructor of d would
    // free it a second time.
    d.in->entities = nullptr;
    // With a and b unlinked, the comment is both first and last child and has no neighbours.
    EXPECT_EQ(d.in->children, comment);
    EXPECT_EQ(d.in->last, comment);
    EXPECT_EQ(comment->prev, nullptr);
    EXPECT_EQ(comment->next, nullptr);
}

TEST(EntityDump, EachKind) {
    Doc d;
    // Quoting depends on the value. Plain text gets double quotes, and a value holding double
    // quotes gets single ones. A value with a percent sign takes another path: 50% "off" stays in
    // double quotes, with the percent sign written as &#x25; and each inner quote as &quot;.
    struct Case {
        const char *name;
        int type;
        const char *pub, *sys, *content, *want;
    } cases[] = {
        {"i", 1, nullptr, nullptr, "v", "<!ENTITY i \"v\">\n"},
        {"q", 1, nullptr, nullptr, "say \"hi\"", "<!ENTITY q 'say \"hi\"'>\n"},
        {"pc", 1, nullptr, nullptr, "50% \"off\"", "<!ENTITY pc \"50&#x25; &quot;off&quot;\">\n"},
        {"p", 4, nullptr, nullptr, "x", "<!ENTITY % p \"x\">\n"},
        {"s", 2, nullptr, "s.xml", nullptr, "<!ENTITY s SYSTEM \"s.xml\">\n"},
        {"u", 2, "-//P", "u.xml", nullptr, "<!ENTITY u PUBLIC \"-//P\" \"u.xml\">\n"},
        {"n", 3, nullptr, "n.gif", "gif", "<!ENTITY n SYSTEM \"n.gif\" NDATA gif>\n"},
        {"xp", 5, nullptr, "x.ent", nullptr, "<!ENTITY % xp SYSTEM \"x.ent\">\n"},
    };
    for (const auto &c : cases) {
        xmlEntity *e = xmlAddDocEntity(d.doc, X(c.name), c.type, X(c.pub), X(c.sys), X(c.content));
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(dumped(e), c.want);
    }
    // The original text wins over the replacement text.
    xmlEntity *o = xmlAddDocEntity(d.doc, X("o"), 1, nullptr, nullptr, X("&"));
    // The content is "&" but the output shows "&#38;", so the declaration is written as it was
    // spelled and can be parsed again.
    o->orig = reinterpret_cast<xmlChar *>(strdup("&#38;"));
    EXPECT_EQ(dumped(o), "<!ENTITY o \"&#38;\">\n");
    Reports r;
    // A predefined record has no declaration to write: the buffer stays empty and one report is
    // raised.
    EXPECT_EQ(dumped(xmlGetPredefinedEntity(X("lt"))), "");
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].code, 535);
    // The table form writes every record.
    xmlBuffer *b = xmlBufferCreate();
    xmlDumpEntitiesTable(b, static_cast<xmlHashTable *>(d.in->entities));
    std::string all = S(xmlBufferContent(b));
    xmlBufferFree(b);
    EXPECT_NE(all.find("<!ENTITY n SYSTEM"), std::string::npos);
    // Eight table rows plus o make 9 records. p and xp are parameter entities in the other table,
    // which leaves 7 declarations of one line each.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 7);  // 9 records, 2 parameter ones apart
}

// --- escaping

TEST(Escape, TextEverySpecialCharacter) {
    // Quotes, tab and newline pass unchanged, a carriage return becomes &#13;, and the control
    // characters 0x0C and 0x01 are dropped. With no document, characters beyond ASCII become hex
    // references: the bytes C3 A9 decode to (3 << 6) + 0x29 = 0xE9.
    const struct {
        const char *in, *want;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a<b>c&d", "a&lt;b&gt;c&amp;d"},
        {"q\"'", "q\"'"},
        {"t\tl\nr\r.", "t\tl\nr&#13;."},
        {"f\x0C" "x\x01", "fx"},
        {"\xC3\xA9", "&#xE9;"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "&#x20AC;&#x1F600;"},
        {"<!--c-->&{m}", "&lt;!--c--&gt;&amp;{m}"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(escaped(xmlEncodeEntitiesReentrant, nullptr, c.in), c.want) << c.in;
        // Without an HTML document the attribute escaper treats comments and script macros like
        // other text, so one table serves both functions.
        EXPECT_EQ(escaped(xmlEncodeAttributeEntities, nullptr, c.in), c.want) << c.in;
    }
    EXPECT_EQ(xmlEncodeEntitiesReentrant(nullptr, nullptr), nullptr);
}

TEST(Escape, DeclaredEncodingAndHtmlCopyBytes) {
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    // A declared encoding changes the rule for characters beyond ASCII: they are copied as bytes
    // instead of becoming references. The string is duplicated because the document frees it.
    doc->encoding = xmlStrdup(X("UTF-8"));
    EXPECT_EQ(escaped(xmlEncodeEntitiesReentrant, doc, "\xC3\xA9<"), "\xC3\xA9&lt;");
    xmlFreeDoc(doc);

    xmlDoc *html = xmlNewDoc(X("1.0"));
    // Changing the type field is enough to select the HTML rules; no HTML parser is involved.
    html->type = XML_HTML_DOCUMENT_NODE;
    // No encoding is set here, yet the two bytes of the accented letter are copied, and the
    // carriage return also stays raw, unlike in XML.
    EXPECT_EQ(escaped(xmlEncodeEntitiesReentrant, html, "\xC3\xA9\r<"), "\xC3\xA9\r&lt;");
    // Only HTML attribute values keep comments and script macros.
    const char *in = "a<!-- x < y -->b&{f(1)}c";
    // Both blocks are copied whole, including the "<" inside the comment, so the output equals the
    // input.
    EXPECT_EQ(escaped(xmlEncodeAttributeEntities, html, in), in);
    EXPECT_EQ(escaped(xmlEncodeEntitiesReentrant, html, in),
              "a&lt;!-- x &lt; y --&gt;b&amp;{f(1)}c");
    // Unterminated: escaped as usual.
    EXPECT_EQ(escaped(xmlEncodeAttributeEntities, html, "<!-- open &{ x"), "&lt;!-- open &amp;{ x");
    xmlFreeDoc(html);
}

TEST(Escape, HtmlBlocksLongerThanTheBufferGrowIt) {
    // A block copied whole must make room for itself at once.
    xmlDoc *html = xmlNewDoc(X("1.0"));
    html->type = XML_HTML_DOCUMENT_NODE;
    // The comment is 5007 bytes and the macro 3003, each handled as one block, so growing by a
    // small step after the copy would be too late.
    std::string comment = "<!--" + std::string(5000, 'c') + "-->";
    std::string macro = "&{" + std::string(3000, 'm') + "}";
    // The ordinary characters at both ends check that the write position is still right after the
    // growth: the last "<" must come out as "&lt;".
    std::string in = "x" + comment + macro + "<";
    EXPECT_EQ(escaped(xmlEncodeAttributeEntities, html, in.c_str()), "x" + comment + macro + "&lt;");
    xmlFreeDoc(html);
}

TEST(Escape, MalformedUtf8SwitchesTheDocumentToLatin1) {
    Reports r;
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    // The byte FF can't start a UTF-8 sequence, so it is written as &#255; and the document's
    // encoding is set. From then on the document has an encoding, so C3 A9 is copied as two bytes,
    // and only one report is raised.
    EXPECT_EQ(escaped(xmlEncodeEntitiesReentrant, doc, "a\xFF\xC3\xA9"), "a&#255;\xC3\xA9");
    EXPECT_EQ(S(doc->encoding), "ISO-8859-1");
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].code, 5032);
    EXPECT_EQ(r.items[0].message, "xmlEncodeEntities: input not UTF-8");
    xmlFreeDoc(doc);
    // Without a document every bad byte is reported and referenced.
    r.items.clear();
    // C3 must be followed by a continuation byte but meets "(", so it alone is written as &#195;.
    // The later C3 A9 is valid and is still decoded, as there is no document whose encoding could
    // have changed.
    EXPECT_EQ(escaped(xmlEncodeEntitiesReentrant, nullptr, "\xC3(\xC3\xA9"), "&#195;(&#xE9;");
    EXPECT_EQ(r.items.size(), 1u);
    r.items.clear();
    // A surrogate is not an XML character.
    EXPECT_EQ(escaped(xmlEncodeEntitiesReentrant, nullptr, "\xED\xA0\x80"), "&#237;&#160;&#128;");
    // The number of reports is left open here; only the first is pinned down.
    ASSERT_GE(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].code, XML_ERR_INVALID_CHAR);
    EXPECT_EQ(r.items[0].message, "xmlEncodeEntities: char out of range\n");
}

TEST(Escape, LongInputGrowsRepeatedly) {
    // Each "<" takes four bytes, so 5000 bytes of input become 20000 of output and the buffer has
    // to grow more than once.
    std::string in(5000, '<');
    std::string want;
    for (int i = 0; i < 5000; ++i) want += "&lt;";
    EXPECT_EQ(escaped(xmlEncodeEntitiesReentrant, nullptr, in.c_str()), want);
    std::string mixed;
    // Plain and special characters alternate so that growth can fall at different places in a
    // replacement. Five input bytes become 18, which makes 54000 bytes in all.
    for (int i = 0; i < 3000; ++i) mixed += "ab\"&\r";
    std::string wantSpecial;
    for (int i = 0; i < 3000; ++i) wantSpecial += "ab&quot;&amp;&#13;";
    EXPECT_EQ(escaped(xmlEncodeSpecialChars, nullptr, mixed.c_str()), wantSpecial);
}

TEST(Escape, SpecialCharsOnly) {
    // This escaper replaces just five characters and copies the rest. Control characters that the
    // text escaper drops stay, the apostrophe stays, and the stray byte FF passes without being
    // decoded or reported.
    const struct {
        const char *in, *want;
    } cases[] = {
        {"<>&\"\r", "&lt;&gt;&amp;&quot;&#13;"},
        {"f\x0C\x01'\t\n", "f\x0C\x01'\t\n"},
        {"\xC3\xA9\xFF", "\xC3\xA9\xFF"},
    };
    for (const auto &c : cases) EXPECT_EQ(escaped(xmlEncodeSpecialChars, nullptr, c.in), c.want);
    EXPECT_EQ(xmlEncodeSpecialChars(nullptr, nullptr), nullptr);
}

// --- allocation failure

TEST(EntitiesAllocFail, EveryEntryPointFailsCleanly) {
    // Failed allocations can raise reports; the collector takes them for the length of the sweep.
    Reports quiet;
    // Every "&" grows to five bytes, 15000 in all, so the sweep also hits the allocations that
    // enlarge the output.
    std::string big(3000, '&');
    auto r = allocFailSweep([&](size_t) {
        xmlChar *a = xmlEncodeEntitiesReentrant(nullptr, X(big.c_str()));
        xmlChar *b = xmlEncodeSpecialChars(nullptr, X(big.c_str()));
        // In a failing run either result may be null while the other succeeded, so each is freed
        // separately.
        if (a) xmlFree(a);
        if (b) xmlFree(b);
        xmlDoc *doc = xmlNewDoc(X("1.0"));
        if (!doc) return;
        // Without an internal subset the declarations would be refused as argument errors and
        // would not reach the allocations under test.
        if (xmlCreateIntSubset(doc, X("r"), nullptr, nullptr)) {
            xmlAddDocEntity(doc, X("e"), 2, X("p"), X("s"), nullptr);
            xmlAddDocEntity(doc, X("f"), 1, nullptr, nullptr, X("v"));
            xmlAddDocEntity(doc, X("g"), 4, nullptr, nullptr, X("w"));
            // The table is created on demand, so it may still be null when declaring e and f
            // failed. g is a parameter entity and does not count here.
            if (doc->intSubset->entities) {
                xmlEntitiesTable *t = xmlCopyEntitiesTable(static_cast<xmlHashTable *>(doc->intSubset->entities));
                xmlFreeEntitiesTable(t);
            }
        }
        xmlFreeDoc(doc);
    });
    // A sweep that ended after a few runs would have tested little, and its zero leaks would mean
    // nothing.
    EXPECT_GT(r.runs, 5u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace
