// The DTD grammar and entity handling: declarations reported into the
// DTD tables, parameter entities, conditional sections, substitution,
// the errors of the grammar, and the limits that stop entity loops and
// expansion attacks.
#include <gtest/gtest.h>

#include <ostrel/entities.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "reports.hpp"

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Turns a null string into a visible marker, so that a failed comparison prints something instead
// of crashing.
std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "<null>"; }

using ostrel::test::Reports;

// The length is passed explicitly and comes from the string. The caller owns the returned
// document, which is null when parsing fails without recovery.
xmlDocPtr read(const std::string &s, int options = 0, const char *url = "test.xml") {
    return xmlReadMemory(s.data(), static_cast<int>(s.size()), url, nullptr, options);
}

std::string fixture(const char *name) { return std::string(OSTREL_FIXTURES_DIR "/parser/") + name; }

xmlNodePtr root(xmlDocPtr doc) {
    // The DTD and comments can be siblings of the root element, so the first child is not
    // necessarily the root. A null document gives null.
    for (xmlNodePtr n = doc ? doc->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

// The text of a node's children, with entity references as &name;.
std::string flat(xmlNodePtr n) {
    std::string out;
    // Elements are followed recursively, but a reference is written by name without entering the
    // entity. Attributes and other node kinds are left out, and an empty element appears as a
    // start and an end tag, so the result shows whether substitution took place.
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE)
            out += S(c->content);
        else if (c->type == XML_ENTITY_REF_NODE)
            out += "&" + S(c->name) + ";";
        else if (c->type == XML_ELEMENT_NODE)
            out += "<" + S(c->name) + ">" + flat(c) + "</" + S(c->name) + ">";
    }
    return out;
}

// A document shared by several tests. The entity n contains both a reference to e and an element,
// and the element y is declared only in the replacement text of the parameter entity pe, so both
// need their references to be expanded.
const char kInternal[] =
    "<!DOCTYPE r [\n"
    "<!ELEMENT r (#PCDATA|x)*>\n"
    "<!ELEMENT x EMPTY>\n"
    "<!ATTLIST r tok NMTOKEN '  a  ' cd CDATA '  a  ' req CDATA #REQUIRED>\n"
    "<!ENTITY e 'hello'>\n"
    "<!ENTITY n 'a&e;<x/>b'>\n"
    "<!ENTITY % pe '<!ELEMENT y ANY>'>\n"
    "%pe;\n"
    "<!NOTATION gif SYSTEM 'image/gif'>\n"
    "<!-- a comment --><?pi data?>\n"
    "]>\n"
    "<r req='1'>&e;|&n;</r>";

TEST(DtdDecls, InternalSubsetFillsTheTables) {
    Reports reports;
    xmlDocPtr doc = read(kInternal);
    ASSERT_NE(doc, nullptr);
    // The message on the right is evaluated only when the check fails, that is, when there is a
    // first item to read.
    EXPECT_TRUE(reports.items.empty()) << reports.items[0].message;
    xmlDtdPtr dtd = doc->intSubset;
    ASSERT_NE(dtd, nullptr);
    EXPECT_EQ(S(dtd->name), "r");
    xmlElementPtr r = xmlGetDtdElementDesc(dtd, X("r"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->contentType, XML_DECL_MIXED);
    EXPECT_NE(xmlGetDtdElementDesc(dtd, X("y")), nullptr) << "declared through %pe;";
    xmlAttributePtr tok = xmlGetDtdAttrDesc(dtd, X("r"), X("tok"));
    xmlAttributePtr cd = xmlGetDtdAttrDesc(dtd, X("r"), X("cd"));
    ASSERT_TRUE(tok && cd);
    // The two defaults are written the same way, with blanks around the a. A value of type NMTOKEN
    // is trimmed, while a CDATA value keeps its blanks.
    EXPECT_EQ(S(tok->defaultValue), "a");
    EXPECT_EQ(S(cd->defaultValue), "  a  ");
    xmlEntityPtr e = xmlGetDocEntity(doc, X("e"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(S(e->content), "hello");
    EXPECT_EQ(S(e->orig), "hello");
    // Substitution off: references stay references.
    EXPECT_EQ(flat(root(doc)), "&e;|&n;");
    xmlFreeDoc(doc);
}

TEST(DtdDecls, SubstitutionBuildsTheEntityNodes) {
    xmlDocPtr doc = read(kInternal, XML_PARSE_SUBST_ENTITIES);
    ASSERT_NE(doc, nullptr);
    // The entity n expands to a, then the text of e, then the element x, then b. The inner
    // reference is replaced as well, which gives ahello before the element.
    EXPECT_EQ(flat(root(doc)), "hello|ahello<x></x>b");
    xmlFreeDoc(doc);
}

TEST(DtdDecls, ExternalSubsetWithParameterEntitiesAndConditionalSections) {
    Reports reports;
    std::string doc = "<!DOCTYPE root SYSTEM '" + fixture("dtd_ext.dtd") +
                      "'>\n<root><leaf>&ext;</leaf></root>";
    // Loading the external subset has to be asked for; the substitution option then puts the
    // entity's text into the leaf.
    xmlDocPtr d = read(doc, XML_PARSE_LOAD_DTD | XML_PARSE_SUBST_ENTITIES);
    ASSERT_NE(d, nullptr);
    // Each report becomes a failure of its own, so an unexpected one shows its code and text.
    for (const auto &i : reports.items) ADD_FAILURE() << i.code << " " << i.message;
    ASSERT_NE(d->extSubset, nullptr);
    EXPECT_NE(xmlGetDtdElementDesc(d->extSubset, X("leaf")), nullptr);
    EXPECT_NE(xmlGetDtdElementDesc(d->extSubset, X("root")), nullptr);
    EXPECT_EQ(xmlGetDtdElementDesc(d->extSubset, X("other")), nullptr) << "inside IGNORE";
    xmlAttributePtr kind = xmlGetDtdAttrDesc(d->extSubset, X("root"), X("kind"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(S(kind->defaultValue), "plain");
    EXPECT_EQ(flat(root(d)), "<leaf>from the external subset</leaf>");
    xmlFreeDoc(d);
}

TEST(DtdDecls, ParseDtdOnItsOwn) {
    xmlDtdPtr dtd = xmlParseDTD(nullptr, X(fixture("dtd_ext.dtd").c_str()));
    // A DTD parsed this way belongs to no document, so the test frees it directly.
    ASSERT_NE(dtd, nullptr);
    EXPECT_NE(xmlGetDtdElementDesc(dtd, X("root")), nullptr);
    xmlFreeDtd(dtd);
    // With neither a public nor a system identifier there is nothing to load, and the result is
    // null.
    EXPECT_EQ(xmlParseDTD(nullptr, nullptr), nullptr);
}

// One faulty document with the options to read it under and the code it must raise. An empty
// message means that only the code is checked.
struct ErrorCase {
    const char *doc;
    int options;
    int code;
    const char *message;  // a prefix of the message, or ""
};

// Wraps one name in the given number of parentheses: a depth of 2 gives ((a)).
std::string nestedModel(int depth) {
    std::string m = "<!DOCTYPE r [<!ELEMENT r ";
    for (int i = 0; i < depth; i++) m += "(";
    m += "a";
    for (int i = 0; i < depth; i++) m += ")";
    return m + ">]><r/>";
}

TEST(DtdErrors, CodesAndTexts) {
    // Some rows differ from valid input by a single rule. The entities a and b refer to each
    // other, which is a loop (89); a parameter entity used inside an entity value of the internal
    // subset is refused (88); and &a without its semicolon gives 23.
    const ErrorCase cases[] = {
        {"<!DOCTYPE r [<!ENTITY a 'x'>]><r>&b;</r>", 0, 26, "Entity 'b' not defined\n"},
        {"<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><r>&a;</r>", 0, 89, ""},
        {"<!DOCTYPE r [<!ENTITY a '&a;'>]><r>&a;</r>", XML_PARSE_SUBST_ENTITIES, 89, ""},
        {"<!DOCTYPE r [<!ENTITY % p 'x'><!ENTITY a '%p;'>]><r/>", 0, 88, ""},
        {"<!DOCTYPE r [<!ENTITY a 'x'>]><r a='&a'/>", 0, 23, ""},
        {"<!DOCTYPE r [<!ELEMENT>]><r/>", 0, 65, "Space required after 'ELEMENT'\n"},
        {"<!DOCTYPE r [<!ELEMENT r (a,b|c)>]><r/>", 0, 66,
         "xmlParseElementChildrenContentDecl : ',' expected\n"},
        {"<!DOCTYPE r [<!ELEMENT r FOO>]><r/>", 0, 54,
         "xmlParseElementDecl: 'EMPTY', 'ANY' or '(' expected\n"},
        {"<!DOCTYPE r [<!ATTLIST r a (x|x) 'x'>]><r/>", 0, 541,
         "standalone: attribute enumeration value token x duplicated\n"},
        {"<!DOCTYPE r [<!ENTITY a 'x' junk>]><r/>", 0, 37,
         "xmlParseEntityDecl: entity a not terminated\n"},
        {"<!DOCTYPE r [<!ENTITY a:b 'x'>]><r/>", 0, 205, "colons are forbidden from entities names"},
        {"<!DOCTYPE r [<!ENTITY a SYSTEM 'u#f'>]><r/>", 0, 92, ""},
        {"<!DOCTYPE r [<!ENTITY u SYSTEM 'u.xml' NDATA gif>]><r>&u;</r>", 0, 28,
         "Entity reference to unparsed entity u\n"},
        {"<!DOCTYPE r [<!ENTITY a '<x/>'>]><r b='&a;'/>", 0, 38,
         "'<' in entity 'a' is not allowed in attributes values\n"},
        {"<!DOCTYPE r [<!ENTITY a SYSTEM 'a.xml'>]><r b='&a;'/>", 0, 29,
         "Attribute references external entity 'a'\n"},
        {"<!DOCTYPE r [<!ENTITY % p 'x'>]><r>&p;</r>", 0, 26, ""},
        {"<!DOCTYPE r [<!ENTITY e \"x%y\">]><r/>", 0, 87,
         "EntityValue: '%' forbidden except for entities references\n"},
        {"<!DOCTYPE r [%undefined;]><r/>", 0, 26, "PEReference: %undefined; not found\n"},
        {"<!DOCTYPE r [<!NOTATION n>]><r/>", 0, 65, ""},
    };
    for (const ErrorCase &c : cases) {
        // A new collector for each row, so a report from one document cannot satisfy the check of
        // the next.
        Reports reports;
        xmlDocPtr doc = read(c.doc, c.options);
        // The item is looked up by code, because one fault can raise further reports after it.
        const Reports::Item *item = reports.find(c.code);
        EXPECT_NE(item, nullptr) << c.doc;
        if (item && *c.message) {
            // Only the first characters are compared, as many as the expected text has, so a row
            // may give just the beginning of a long message.
            EXPECT_EQ(item->message.compare(0, std::strlen(c.message), c.message), 0)
                << c.doc << ": " << item->message;
        }
        xmlFreeDoc(doc);
    }
}

TEST(DtdErrors, UndeclaredWithExternalSubsetIsAWarningWithAReference) {
    Reports reports;
    // The external subset is named but not loaded, as the option for it is not set. The missing
    // entity might be declared there, so this is code 27 and not the 26 of a document without such
    // a subset.
    xmlDocPtr doc = read("<!DOCTYPE r SYSTEM 'missing.dtd'><r>&u;</r>", XML_PARSE_RECOVER);
    ASSERT_NE(doc, nullptr);
    const Reports::Item *item = reports.find(27);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->level, 2);
    EXPECT_FALSE(reports.has(26));
    // The reference stays in the tree under its name although no declaration was found.
    EXPECT_EQ(flat(root(doc)), "&u;");
    xmlFreeDoc(doc);
}

TEST(DtdErrors, ContentModelDepth) {
    Reports reports;
    // A depth of 129 is refused by default and accepted with the huge option, but that option only
    // raises the limit: 2049 levels still fail below. The bound matters because nested input could
    // otherwise drive the parser arbitrarily deep.
    xmlDocPtr doc = read(nestedModel(129));
    EXPECT_EQ(doc, nullptr);
    const Reports::Item *item = reports.find(55);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->message,
              "xmlParseElementChildrenContentDecl : depth 129 too deep, use XML_PARSE_HUGE\n");
    // A second collector starts empty, so the 55 raised by the first parse does not count against
    // the next one.
    Reports again;
    doc = read(nestedModel(129), XML_PARSE_HUGE);
    EXPECT_NE(doc, nullptr);
    EXPECT_FALSE(again.has(55));
    xmlFreeDoc(doc);
    doc = read(nestedModel(2049), XML_PARSE_HUGE);
    EXPECT_EQ(doc, nullptr);
    EXPECT_TRUE(again.has(55));
}

TEST(DtdErrors, TextDeclarationWithoutEncoding) {
    Reports reports;
    std::string doc = "<!DOCTYPE r [<!ENTITY t SYSTEM '" + fixture("dtd_nodecl.ent") +
                      "'>]><r>&t;</r>";
    // Substitution makes the parser open the external entity, and only then is its text
    // declaration read.
    xmlDocPtr d = read(doc, XML_PARSE_SUBST_ENTITIES);
    const Reports::Item *item = reports.find(101);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->message, "Missing encoding in text declaration\n");
    xmlFreeDoc(d);
}

// --- hostile input ----------------------------------------------------------------

std::string laughs(int levels, int fanout) {
    // Builds a chain in which each entity refers to the one before it fanout times. The full text
    // has 3 times fanout to the power of levels characters: 3 levels of 10 give 3000, and 9 levels
    // of 10 give three thousand million.
    std::string s = "<!DOCTYPE r [\n<!ENTITY l0 'lol'>\n";
    for (int i = 1; i <= levels; i++) {
        s += "<!ENTITY l" + std::to_string(i) + " '";
        for (int j = 0; j < fanout; j++) s += "&l" + std::to_string(i - 1) + ";";
        s += "'>\n";
    }
    return s + "]>\n<r>&l" + std::to_string(levels) + ";</r>";
}

// One long entity referred to many times, with no nesting. The expansion has size times refs
// characters, while the document grows only by their sum: 50000 and 2000 give 100 million
// characters from a document of about 56 KB.
std::string quadratic(int size, int refs, bool inAttribute) {
    std::string s = "<!DOCTYPE r [<!ENTITY a '" + std::string(static_cast<size_t>(size), 'x') +
                    "'>]>\n<r";
    std::string r;
    for (int i = 0; i < refs; i++) r += "&a;";
    // The same references go either into an attribute value or into the element's content, since
    // the limit has to hold in both places.
    return inAttribute ? s + " v='" + r + "'/>" : s + ">" + r + "</r>";
}

TEST(DtdHostile, BillionLaughsStopsWithTheLoopError) {
    // Both modes are tried, because the limit must also hold when references are kept in the tree
    // and not replaced.
    for (int options : {0, static_cast<int>(XML_PARSE_SUBST_ENTITIES)}) {
        Reports reports;
        xmlDocPtr doc = read(laughs(9, 10), options);
        EXPECT_EQ(doc, nullptr) << options;
        EXPECT_TRUE(reports.has(XML_ERR_ENTITY_LOOP)) << options;
    }
    // Without substitution the huge option keeps one expansion per entity.
    Reports reports;
    xmlDocPtr doc = read(laughs(9, 10), XML_PARSE_HUGE);
    EXPECT_NE(doc, nullptr);
    EXPECT_FALSE(reports.has(XML_ERR_ENTITY_LOOP));
    xmlFreeDoc(doc);
    // And a small amplification is expanded in full.
    doc = read(laughs(3, 10), XML_PARSE_HUGE | XML_PARSE_SUBST_ENTITIES);
    ASSERT_NE(doc, nullptr);
    // Each lol has three characters, and three levels of ten make a thousand of them.
    EXPECT_EQ(flat(root(doc)).size(), 3000u);
    xmlFreeDoc(doc);
}

TEST(DtdHostile, QuadraticBlowupStops) {
    for (bool attr : {false, true}) {
        Reports reports;
        xmlDocPtr doc = read(quadratic(50000, 2000, attr), XML_PARSE_SUBST_ENTITIES);
        EXPECT_EQ(doc, nullptr) << attr;
        EXPECT_TRUE(reports.has(XML_ERR_ENTITY_LOOP)) << attr;
    }
    Reports reports;
    // This expands to two million characters from a document of about 7 KB, which the huge option
    // lets through.
    xmlDocPtr doc = read(quadratic(1000, 2000, false), XML_PARSE_SUBST_ENTITIES | XML_PARSE_HUGE);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(reports.has(XML_ERR_ENTITY_LOOP));
    xmlFreeDoc(doc);
}

TEST(DtdHostile, ParameterEntityAmplificationStops) {
    // Each level declares a value ten times the one before, through
    // parameter-entity references in entity values (allowed in an
    // external subset).
    std::string path = testing::TempDir() + "dtd_pe_amp.dtd";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The first value has 10 characters and each level multiplies that by ten, so p9 would reach
    // ten thousand million if it were built in full.
    std::fputs("<!ENTITY % p0 'xxxxxxxxxx'>\n", f);
    for (int i = 1; i <= 9; i++) {
        std::string d = "<!ENTITY % p" + std::to_string(i) + " '";
        for (int j = 0; j < 10; j++) d += "%p" + std::to_string(i - 1) + ";";
        d += "'>\n";
        std::fputs(d.c_str(), f);
    }
    // The file has to be closed before parsing, or the parser could read it before the buffered
    // text is written out.
    std::fclose(f);
    Reports reports;
    std::string doc = "<!DOCTYPE r SYSTEM '" + path + "'><r/>";
    // Without this option the external subset would not be read and the amplification would never
    // start.
    xmlDocPtr d = read(doc, XML_PARSE_LOAD_DTD);
    EXPECT_EQ(d, nullptr);
    EXPECT_TRUE(reports.has(XML_ERR_ENTITY_LOOP));
    std::remove(path.c_str());
}

TEST(DtdHostile, StringDecodingIsBounded) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    ASSERT_NE(ctxt, nullptr);
    // The character reference 65 becomes A and the predefined amp becomes an ampersand; no
    // document is needed for either. The caller frees the result.
    xmlChar *r = xmlStringDecodeEntities(ctxt, X("a&#65;b&amp;"), XML_SUBSTITUTE_REF, 0, 0, 0);
    EXPECT_EQ(S(r), "aAb&");
    xmlFree(r);
    // The fourth argument is an end character: decoding stops before the first semicolon, so the
    // rest of the text is not included.
    r = xmlStringDecodeEntities(ctxt, X("stop;here"), XML_SUBSTITUTE_REF, ';', 0, 0);
    EXPECT_EQ(S(r), "stop");
    xmlFree(r);
    // A negative length is refused with null and is not taken to mean that the text ends at a
    // zero.
    EXPECT_EQ(xmlStringLenDecodeEntities(ctxt, X("x"), -1, 0, 0, 0, 0), nullptr);
    xmlFreeParserCtxt(ctxt);
}

// --- allocation failures ------------------------------------------------------------

TEST(DtdAlloc, ReadMemoryUnderEveryFailure) {
    std::string doc = std::string(kInternal);
    // The sweep runs the lambda again and again with a different allocation failing, and counts
    // the runs that leave memory behind. Both modes are read in each run, so a failure in the
    // first is followed by a read that may succeed.
    auto result = ostrel::test::allocFailSweep([&](size_t) {
        for (int options : {0, static_cast<int>(XML_PARSE_SUBST_ENTITIES)}) {
            // The document may be null here, which is an accepted outcome; only leaks are checked.
            xmlDocPtr d = read(doc, options);
            xmlFreeDoc(d);
        }
    });
    EXPECT_GT(result.runs, 0u);
    EXPECT_EQ(result.leakyRuns, 0u) << "first leak at " << result.firstLeak;
}

}  // namespace

namespace {

// Attribute-list defaults reach the tree with XML_PARSE_DEFAULT_ATTRS, after the
// attributes written in the tag, and never replace a written one.
TEST(DtdDefaults, DefaultedAttributesAreAddedOnRequest) {
    const char doc[] =
        "<!DOCTYPE d [<!ATTLIST e a CDATA 'x' b CDATA 'y' xmlns:p CDATA 'urn:p'>]>"
        "<d><e b='w'/></d>";
    for (int opts : {0, int(XML_PARSE_DEFAULT_ATTRS)}) {
        // One is taken off the array size because the terminating zero is not part of the
        // document.
        xmlDocPtr d = xmlReadMemory(doc, sizeof doc - 1, "defaults.xml", nullptr, opts);
        ASSERT_NE(d, nullptr);
        // There is no white space between the two start tags, so the first child of the root is
        // the element e.
        xmlNodePtr e = xmlDocGetRootElement(d)->children;
        ASSERT_NE(e, nullptr);
        // The attribute records themselves (the property getters would
        // answer DTD defaults either way).
        std::string names;
        for (xmlAttrPtr at = e->properties; at; at = at->next)
            names += std::string(reinterpret_cast<const char *>(at->name)) + " ";
        // The written b comes first and the default a follows only when the option is set. The
        // default for b is not added because the tag already has one, and the namespace
        // declaration is not listed among the attributes in either mode.
        EXPECT_EQ(names, opts ? "b a " : "b ");
        xmlChar *a = xmlGetProp(e, BAD_CAST "a");
        xmlChar *b = xmlGetProp(e, BAD_CAST "b");
        // The written value w wins over the default y, while a is answered with its default x even
        // when no attribute record exists for it.
        EXPECT_STREQ(reinterpret_cast<char *>(b), "w");
        EXPECT_STREQ(reinterpret_cast<char *>(a), "x");
        // The defaulted namespace declaration is in scope either way.
        ASSERT_NE(e->nsDefs, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char *>(e->nsDefs->href), "urn:p");
        // The getter returns copies that belong to the caller, so they are freed separately from
        // the document.
        xmlFree(a);
        xmlFree(b);
        xmlFreeDoc(d);
    }
}

}  // namespace
