// Attribute-value normalization against the DTD, and the validity checks
// the parser makes itself because the finished tree cannot show them:
// standalone values normalized by external declarations, references in
// EMPTY elements and in element content, and the xmlns:xml binding.
#include <gtest/gtest.h>

#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include <string>

#include "alloc_fail.hpp"
#include "reports.hpp"

namespace {

using ostrel::test::Reports;

// Default options of parse(): references are replaced by their text, the DTD's validity rules are
// enforced, and nothing is fetched. The value tests pass XML_PARSE_SUBST_ENTITIES alone, because
// their documents declare attributes without declaring the element, which validation would report.
constexpr int kValidating = XML_PARSE_SUBST_ENTITIES | XML_PARSE_VALIDATE | XML_PARSE_NO_NETWORK;

// The caller owns the result and frees it with xmlFreeDoc. It is null when no document could be
// built.
xmlDoc *parse(const std::string &s, int options = kValidating) {
    return xmlReadMemory(s.data(), static_cast<int>(s.size()), "doc.xml", nullptr, options);
}

std::string attr(xmlDoc *doc, const char *name) {
    xmlChar *v = xmlGetProp(xmlDocGetRootElement(doc), reinterpret_cast<const xmlChar *>(name));
    std::string s = v ? reinterpret_cast<const char *>(v) : "<none>";
    xmlFree(v);
    return s;
}

// Adds 1 for a report at error level or above, so warnings do not fail a test.
int errorsOf(const Reports &r) {
    int n = 0;
    for (const auto &i : r.items) n += i.level >= XML_LEVEL_ERROR;
    return n;
}

struct ValueCase {
    const char *name;
    const char *doc;
    const char *value;  // of the root's attribute a
};

// With CDATA, "1  2" keeps both spaces; had the later NMTOKENS declaration won, it would read "1
// 2". The references in '&#13;&#10;' are expanded when the entity is declared, so its text holds a
// real CR and LF, and each becomes one space: "x", two spaces, "y".
TEST(AttributeNormalization, ValuesAsTheDtdTypesThem) {
    const ValueCase cases[] = {
        {"cdata keeps its spaces", "<!DOCTYPE d [<!ATTLIST d a CDATA #IMPLIED>]><d a=' x  y '/>",
         " x  y "},
        {"nmtokens trims and collapses",
         "<!DOCTYPE d [<!ATTLIST d a NMTOKENS #IMPLIED>]><d a='  x   y  '/>", "x y"},
        {"the first declaration wins",
         "<!DOCTYPE d [<!ATTLIST d a CDATA #IMPLIED><!ATTLIST d a NMTOKENS #IMPLIED>]>"
         "<d a='1  2'/>",
         "1  2"},
        {"nested references expand",
         "<!DOCTYPE d [<!ENTITY b 'B'><!ENTITY e '&b;c'><!ATTLIST d a CDATA #IMPLIED>]>"
         "<d a='&e;'/>",
         "Bc"},
        {"blanks of replacement text become spaces",
         "<!DOCTYPE d [<!ENTITY e '&#13;&#10;'><!ATTLIST d a CDATA #IMPLIED>]><d a='x&e;y'/>",
         "x  y"},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the parse, since it has to be in place when messages are raised.
        Reports reports;
        xmlDoc *doc = parse(c.doc, XML_PARSE_SUBST_ENTITIES);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(attr(doc, "a"), c.value);
        EXPECT_EQ(errorsOf(reports), 0) << reports.dump();
        xmlFreeDoc(doc);
    }
}

// The tab becomes a space and &i; expands to " id42 ", so the raw value has blanks on both sides.
// Checked before trimming, it would fail as an ID, because a name cannot start with a space.
// Entity n may be declared after i, as it is only looked up when i is used.
TEST(AttributeNormalization, IdBuiltFromEntitiesIsNormalizedBeforeItsSyntaxCheck) {
    Reports reports;
    xmlDoc *doc = parse(
        "<!DOCTYPE d [<!ELEMENT d EMPTY><!ATTLIST d id ID #IMPLIED>"
        "<!ENTITY i ' id&n; '><!ENTITY n '42'>]><d id='\t&i; '/>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(attr(doc, "id"), "id42");
    EXPECT_EQ(errorsOf(reports), 0) << reports.dump();
    xmlFreeDoc(doc);
}

// The message is compared in full, including its final newline. With code 0 the text is not looked
// at.
struct CheckCase {
    const char *name;
    const char *doc;
    int code;          // 0: no error expected
    const char *text;  // the message of that code
};

// Walks the half-open range [begin, end). A validity error is not fatal, so a document is required
// even from the cases that expect a report. A failed ASSERT leaves only this function; the calling
// test carries on.
void runChecks(const CheckCase *begin, const CheckCase *end) {
    for (const CheckCase *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        Reports reports;
        xmlDoc *doc = parse(c->doc);
        ASSERT_NE(doc, nullptr) << reports.dump();
        if (c->code == 0) {
            EXPECT_EQ(errorsOf(reports), 0) << reports.dump();
        } else {
            const Reports::Item *item = reports.find(c->code);
            ASSERT_NE(item, nullptr) << reports.dump();
            EXPECT_EQ(item->domain, XML_DOMAIN_VALID);
            EXPECT_EQ(item->level, XML_LEVEL_ERROR);
            EXPECT_EQ(item->message, c->text);
        }
        xmlFreeDoc(doc);
    }
}

// A declaration read from a parameter entity is external markup, which a
// standalone document must not depend on.
#define SA_DECL(sa)                                                                  \
    "<?xml version='1.0' standalone='" sa "'?><!DOCTYPE d [<!ELEMENT d EMPTY>"       \
    "<!ENTITY % decl '<!ATTLIST d t NMTOKEN #IMPLIED>'>%decl;]>"

// Each of the last three cases removes one condition of the first: a value that changes,
// standalone='yes', or a declaration from outside the internal subset. Only ' v ' turning into "v"
// with the other two in force is reported.
TEST(StandaloneValues, NormalizationByAnExternalDeclarationIsReported) {
    const CheckCase cases[] = {
        {"standalone, needs normalization", SA_DECL("yes") "<d t=' v '/>", 530,
         "standalone: t on d value had to be normalized based on external subset "
         "declaration\n"},
        {"standalone, already normal", SA_DECL("yes") "<d t='v'/>", 0, ""},
        {"not standalone", SA_DECL("no") "<d t=' v '/>", 0, ""},
        {"declared in the internal subset itself",
         "<?xml version='1.0' standalone='yes'?><!DOCTYPE d [<!ELEMENT d EMPTY>"
         "<!ATTLIST d t NMTOKEN #IMPLIED>]><d t=' v '/>",
         0, ""},
    };
    runChecks(std::begin(cases), std::end(cases));
    // The value still reaches the tree normalized.
    Reports reports;
    xmlDoc *doc = parse(SA_DECL("yes") "<d t='  v  '/>");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(attr(doc, "t"), "v");
    xmlFreeDoc(doc);
}

// An empty &e; adds no node, so <d>&e;</d> and <d/> give the same tree, yet only the second is
// valid. Likewise &#32; leaves the same text as a typed space, which is allowed between child
// elements. '&#38;#x9;' is stored as "&#x9;", so the reference to the tab is met only when &s; is
// used.
TEST(ReferenceChecks, ReferencesTheTreeCannotShow) {
    const CheckCase cases[] = {
        {"empty entity in an EMPTY element",
         "<!DOCTYPE d [<!ELEMENT d EMPTY><!ENTITY e ''>]><d>&e;</d>", 528,
         "Element d was declared EMPTY this one has content\n"},
        {"EMPTY element without content", "<!DOCTYPE d [<!ELEMENT d EMPTY><!ENTITY e ''>]><d/>",
         0, ""},
        {"character reference to a space in element content",
         "<!DOCTYPE d [<!ELEMENT d (d*)>]><d><d/>&#32;<d/></d>", 504,
         "Element d content does not follow the DTD, Text not allowed\n"},
        {"entity whose text is such a reference",
         "<!DOCTYPE d [<!ELEMENT d (d*)><!ENTITY s '&#38;#x9;'>]><d><d/>&s;<d/></d>", 504,
         "Element d content does not follow the DTD, Text not allowed\n"},
        {"literal white space in element content",
         "<!DOCTYPE d [<!ELEMENT d (d*)>]><d><d/> \n<d/></d>", 0, ""},
        {"character reference to a space in mixed content",
         "<!DOCTYPE d [<!ELEMENT d (#PCDATA)>]><d>&#32;</d>", 0, ""},
    };
    runChecks(std::begin(cases), std::end(cases));
}

// The two documents differ only in the ATTLIST, so the declaration alone must silence the report.
TEST(NamespaceChecks, TheXmlBindingIsAnAttributeToDeclare) {
    const CheckCase cases[] = {
        {"undeclared",
         "<!DOCTYPE x [<!ELEMENT x EMPTY>]><x xmlns:xml='http://www.w3.org/XML/1998/namespace'/>",
         533, "No declaration for attribute xmlns:xml of element x\n"},
        {"declared",
         "<!DOCTYPE x [<!ELEMENT x EMPTY><!ATTLIST x xmlns:xml CDATA #IMPLIED>]>"
         "<x xmlns:xml='http://www.w3.org/XML/1998/namespace'/>",
         0, ""},
    };
    runChecks(std::begin(cases), std::end(cases));
}

// The entity's stored text holds a real CR. Treating it as a line end of the input would turn it
// into "\n". The expected "a\rb\r" joins the text of d with that of the nested i, so both depths
// are covered.
TEST(EntityContent, CarriageReturnFromACharacterReferenceStaysData) {
    Reports reports;
    xmlDoc *doc = parse("<!DOCTYPE d [<!ENTITY e 'a&#13;b<i>&#13;</i>'>]><d>&e;</d>",
                        XML_PARSE_SUBST_ENTITIES);
    ASSERT_NE(doc, nullptr);
    xmlChar *text = xmlNodeGetContent(xmlDocGetRootElement(doc));
    EXPECT_STREQ(reinterpret_cast<const char *>(text), "a\rb\r");
    xmlFree(text);
    EXPECT_EQ(errorsOf(reports), 0) << reports.dump();
    xmlFreeDoc(doc);
}

TEST(ValidityChecksAllocFail, FailuresLeakNothing) {
    Reports quiet;
    // Combines a value normalized by an external declaration with an entity holding a CR, so the
    // sweep passes through both paths.
    const std::string text =
        "<?xml version='1.0' standalone='yes'?><!DOCTYPE d [<!ELEMENT d (#PCDATA)>"
        "<!ENTITY % decl '<!ATTLIST d t NMTOKEN #IMPLIED>'>%decl;<!ENTITY cr 'x&#13;y'>]>"
        "<d t=' v '>&cr;</d>";
    auto r = ostrel::test::allocFailSweep([&](size_t) { xmlFreeDoc(parse(text)); });
    // A minimum number of runs keeps a sweep that ended at once from passing as leak free.
    EXPECT_GT(r.runs, 5u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace
