// RELAX NG beyond the conformance suite: compile errors and their codes,
// datatype params through the XML Schema library, tree validation against
// the push interface and the text reader on the same documents, grammars
// that would make a naive matcher explode, the reader over a large
// generated stream in bounded memory, and allocation failures.
#include <gtest/gtest.h>
#include <ostrel/ostrel.h>

#include "alloc_fail.hpp"

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both constants are attribute text to be spliced into a start tag. They quote with single quotes
// so that the grammars can stay plain C++ string literals.
const char *kRng = "xmlns='http://relaxng.org/ns/structure/1.0'";
const char *kXsd = "datatypeLibrary='http://www.w3.org/2001/XMLSchema-datatypes'";

// The two vectors run in parallel: collect appends to both for each report, so messages[i] always
// belongs to codes[i].
struct Errors {
    std::vector<int> codes;
    std::vector<std::string> messages;
};

// The data pointer must be an Errors that outlives the context it is registered on. A null message
// is stored as an empty string, because building a std::string from a null pointer is undefined.
void collect(void *data, xmlErrorPtr e) {
    auto *r = static_cast<Errors *>(data);
    r->codes.push_back(e->code);
    r->messages.push_back(e->message ? e->message : "");
}

// Wraps one pattern as the start of a grammar. The datatype library stands on the root and is
// inherited, so a body can say type='int' without naming the library again.
std::string grammar(const std::string &body) {
    return std::string("<grammar ") + kRng + " " + kXsd + "><start>" + body + "</start></grammar>";
}

// Returns null when the grammar does not compile; otherwise the caller owns the result and frees
// it with xmlRelaxNGFree. The parser context is gone by then, so each test that uses the result
// also shows that a compiled grammar does not depend on it.
xmlRelaxNGPtr compile(const std::string &text, Errors *errs = nullptr) {
    xmlRelaxNGParserCtxtPtr p = xmlRelaxNGNewMemParserCtxt(text.data(), static_cast<int>(text.size()));
    Errors local;
    // A collector is installed even when the caller wants no reports, and local is declared
    // outside the context's lifetime so that the pointer stays good until the context is freed.
    xmlRelaxNGSetParserStructuredErrors(p, collect, errs ? errs : &local);
    xmlRelaxNGPtr s = xmlRelaxNGParse(p);
    xmlRelaxNGFreeParserCtxt(p);
    return s;
}

// 0 valid, 1 invalid, -1 failure: the tree's verdict.
int treeVerdict(xmlRelaxNGPtr s, const std::string &doc, Errors *errs = nullptr) {
    // A document that is not well-formed gives -1, which no expected verdict equals, so a typing
    // mistake in a test document cannot pass for an invalid one.
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "doc.xml", nullptr, 0);
    if (!d) return -1;
    xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(s);
    Errors local;
    xmlRelaxNGSetValidStructuredErrors(v, collect, errs ? errs : &local);
    int r = xmlRelaxNGValidateDoc(v, d);
    // The tree is left as found: a second run gives the same verdict.
    int again = xmlRelaxNGValidateDoc(v, d);
    // Only valid against not valid is compared. Since both runs report to the same Errors, a
    // caller that counts reports sees each fault twice.
    EXPECT_EQ(r == 0, again == 0) << doc;
    xmlRelaxNGFreeValidCtxt(v);
    xmlFreeDoc(d);
    // The library's 0 stays 0, a negative result becomes -1 and any positive one becomes 1, so
    // that the verdict can be compared with those of the push and reader helpers.
    return r < 0 ? -1 : (r == 0 ? 0 : 1);
}

// The push interface driven over the tree, element by element, text node
// by text node (an element refused a push goes whole to FullElement).
// With whole set, the root's child elements go to FullElement instead.
bool pushNode(xmlRelaxNGValidCtxtPtr v, xmlDocPtr d, xmlNodePtr n, bool whole = false) {
    // Results are gathered with &=, which does not short-circuit: after a failure the walk still
    // makes every later call, so each pushed element is also popped and the validator's nesting
    // stays in step with the tree.
    bool ok = true;
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            // With whole set, no push is tried; the 0 stands in for a refused push and leads to
            // the same FullElement branch.
            int r = whole ? 0 : xmlRelaxNGValidatePushElement(v, d, c);
            if (r == 0) {
                // FullElement deals with the element and all below it in one call, so there is
                // neither a descent nor a pop for it.
                ok &= xmlRelaxNGValidateFullElement(v, d, c) == 1;
                continue;
            }
            ok &= r == 1;
            // The flag is not passed on because this line is reached only when it is false: with
            // whole set, each element child has already left through the branch above.
            ok &= pushNode(v, d, c);
            ok &= xmlRelaxNGValidatePopElement(v, d, c) == 1;
        } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            // The length is in bytes, as strlen counts them. Comments and processing instructions
            // are skipped, so text with a comment in it, such as 4<!-- c -->5, reaches the
            // validator as two pushes with nothing between them.
            ok &= xmlRelaxNGValidatePushCData(v, c->content, static_cast<int>(std::strlen(
                                                                  reinterpret_cast<const char *>(c->content)))) == 1;
        }
    }
    return ok;
}

// Gives 0 or 1, and -1 only when the document does not parse; a failed push, a failed pop and an
// internal error all count as 1.
int pushVerdict(xmlRelaxNGPtr s, const std::string &doc, bool whole = false) {
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "doc.xml", nullptr, 0);
    if (!d) return -1;
    xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(s);
    Errors quiet;
    xmlRelaxNGSetValidStructuredErrors(v, collect, &quiet);
    xmlNodePtr root = xmlDocGetRootElement(d);
    bool ok;
    // pushNode looks only at the children of the node it is given, so the root is pushed and
    // popped here. It is pushed even with whole set, which affects its children alone.
    int r = xmlRelaxNGValidatePushElement(v, d, root);
    if (r == 0) {
        ok = xmlRelaxNGValidateFullElement(v, d, root) == 1;
    } else {
        ok = r == 1;
        ok &= pushNode(v, d, root, whole);
        ok &= xmlRelaxNGValidatePopElement(v, d, root) == 1;
    }
    xmlRelaxNGFreeValidCtxt(v);
    xmlFreeDoc(d);
    return ok ? 0 : 1;
}

// These two drop reports in tests that look only at the verdict: the first has the signature of a
// structured handler, the second the printf-like one of a generic handler.
void quietStructured(void *, xmlErrorPtr) {}
void quietGeneric(void *, const char *, ...) {}

int readerVerdict(xmlRelaxNGPtr s, const std::string &doc) {
    xmlTextReaderPtr r = xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), "doc.xml", nullptr, 0);
    if (!r) return -1;
    xmlTextReaderSetStructuredErrorHandler(r, quietStructured, nullptr);
    int ret = -1;
    // The schema has to be set before the first read; once reading has started the reader refuses
    // a new setup, as SetupsFromPathSchemaAndContext checks.
    if (xmlTextReaderRelaxNGSetSchema(r, s) == 0) {
        int k;
        while ((k = xmlTextReaderRead(r)) == 1) {
        }
        // A read result of 0 means the end of the document, and only then is the verdict about all
        // of it. A negative one means that parsing failed, and ret stays -1.
        if (k == 0) ret = xmlTextReaderIsValid(r) == 1 ? 0 : 1;
    }
    xmlFreeTextReader(r);
    return ret;
}

TEST(RelaxNGCompile, ErrorsCarryTheirCodes) {
    // Each schema must fail to compile, and code must be among the reports it causes.
    struct Case {
        std::string schema;
        int code;
    };
    // This is only a start tag: each case adds the content and the closing tag. It names no
    // datatype library, so the cases that use XML Schema types put kXsd on their own data or value
    // element.
    const std::string e = std::string("<element name='a' ") + kRng + ">";
    const Case cases[] = {
        {std::string("<grammar ") + kRng + "><start combine='choice'><empty/></start>"
                                          "<start combine='interleave'><empty/></start></grammar>",
         1104},
        {std::string("<grammar ") + kRng + "><start><element name='a'><interleave>"
                                          "<element name='b'><empty/></element>"
                                          "<element name='b'><text/></element></interleave></element></start></grammar>",
         1021},
        {e + "<group><attribute name='x'/><attribute name='x'/></group></element>", 1040},
        {e + "<ref name='nowhere'/></element>", OSTREL_RNGP_UNDEFINED_REF},
        {std::string("<grammar ") + kRng + "><start><ref name='x'/></start><define name='x'><ref name='x'/>"
                                          "</define></grammar>",
         1099},
        {e + "<data type='string' datatypeLibrary=''><param name='length'>2</param></data></element>", 1058},
        {e + "<data type='nosuch' " + kXsd + "/></element>", 1111},
        {e + "<list><list><text/></list></list></element>", 1081},
        {e + "<attribute><anyName/></attribute></element>", 1000},
        {e + "<attribute name='xmlns'/></element>", 1121},
        {e + "<empty><empty/></empty></element>", 1025},
        {std::string("<grammar ") + kRng + "><define name='x'><empty/></define></grammar>", 1039},
        {e + "<group><data type='int' " + kXsd + "/><element name='b'><empty/></element></group></element>", 1016},
        {e + "<value type='int' " + kXsd + ">abc</value></element>", 1051},
        {e + "<data type='int' " + kXsd + "><param name='length'>2</param></data></element>", OSTREL_RNGP_BAD_PARAM},
        {e + "<empty foo='1'/></element>", OSTREL_RNGP_BAD_ATTRIBUTE},
    };
    for (const Case &c : cases) {
        Errors errs;
        xmlRelaxNGPtr s = compile(c.schema, &errs);
        EXPECT_EQ(s, nullptr) << c.schema;
        xmlRelaxNGFree(s);
        bool found = false;
        // One mistake may bring further reports with it, so the code may stand anywhere in the
        // list; the message below on a failure shows the first one as a hint.
        for (int code : errs.codes) found |= code == c.code;
        EXPECT_TRUE(found) << c.schema << " first code " << (errs.codes.empty() ? 0 : errs.codes[0]);
    }
    // The first schema is compiled once more to pin the exact wording of a message, including its
    // closing newline.
    Errors errs;
    compile(cases[0].schema, &errs);
    ASSERT_FALSE(errs.messages.empty());
    EXPECT_EQ(errs.messages[0], "<start> use both 'choice' and 'interleave'\n");
}

TEST(RelaxNGCompile, ContextsFromFileMemoryAndDocument) {
    std::string text = grammar("<element name='a'><text/></element>");
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "g.rng", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlRelaxNGParserCtxtPtr p = xmlRelaxNGNewDocParserCtxt(doc);
    xmlRelaxNGPtr s = xmlRelaxNGParse(p);
    xmlRelaxNGFreeParserCtxt(p);
    ASSERT_NE(s, nullptr);
    // The caller's document is untouched (the context works on a copy).
    EXPECT_NE(xmlDocGetRootElement(doc), nullptr);
    // The parser context is already freed here, so this shows that the grammar made from a
    // document can be used without it.
    EXPECT_EQ(treeVerdict(s, "<a>x</a>"), 0);
    xmlRelaxNGFree(s);
    xmlFreeDoc(doc);

    EXPECT_EQ(xmlRelaxNGNewParserCtxt(nullptr), nullptr);
    EXPECT_EQ(xmlRelaxNGNewMemParserCtxt(nullptr, 3), nullptr);
    EXPECT_EQ(xmlRelaxNGNewDocParserCtxt(nullptr), nullptr);
    Errors errs;
    // The default handler is silenced while a missing file is loaded, so that errs records what
    // reaches the parser context's own handler and nothing else is printed.
    xmlSetStructuredErrorFunc(nullptr, quietStructured);
    p = xmlRelaxNGNewParserCtxt("/nonexistent/g.rng");
    xmlRelaxNGSetParserStructuredErrors(p, collect, &errs);
    EXPECT_EQ(xmlRelaxNGParse(p), nullptr);
    // The flag call answers 0 for a value it accepts and -1 for one it does not know.
    EXPECT_EQ(xmlRelaxParserSetFlag(p, 1), 0);
    EXPECT_EQ(xmlRelaxParserSetFlag(p, 8), -1);
    xmlRelaxNGFreeParserCtxt(p);
    // The handler set above is not tied to this test's contexts, so it must be reset or later
    // tests on this thread would lose their reports.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    ASSERT_FALSE(errs.codes.empty());
    // The last report is checked rather than the first, which leaves room for reports from the
    // failed load before it.
    EXPECT_EQ(errs.codes.back(), 1065);
}

TEST(RelaxNGValidate, TreePushAndReaderAgree) {
    struct Case {
        std::string schema;
        std::vector<std::pair<std::string, int>> docs;  // document, expected verdict
    };
    // The cases lean on whitespace rules. A value without a type is a token, so " a b " matches "a
    // b" once spaces are collapsed, while type='string' keeps them and "c d" does not match "c
    // d". An empty pattern accepts an element that holds only white space, but not one that holds
    // x.
    const Case cases[] = {
        {grammar("<element name='r'><interleave><element name='a'><text/></element>"
                 "<zeroOrMore><element name='b'><empty/></element></zeroOrMore>"
                 "<optional><attribute name='n'><data type='int'/></attribute></optional></interleave></element>"),
         {{"<r><b/><a>x</a><b/></r>", 0}, {"<r n='3'><a/></r>", 0}, {"<r><b/></r>", 1},
          {"<r n='x'><a/></r>", 1}, {"<r><a/><a/></r>", 1}, {"<r><a/><c/></r>", 1}}},
        {grammar("<element name='r'><mixed><zeroOrMore><element name='i'><text/></element></zeroOrMore>"
                 "</mixed></element>"),
         {{"<r>one <i>two</i> three<!-- c --> four</r>", 0}, {"<r/>", 0}, {"<r><j/></r>", 1}}},
        {grammar("<element name='r'><list><oneOrMore><data type='int'/></oneOrMore></list></element>"),
         {{"<r> 1 2\n3 </r>", 0}, {"<r>1 x</r>", 1}, {"<r></r>", 1}, {"<r>4<!-- c -->5</r>", 0}}},
        {grammar("<element name='r'><choice><value>a  b</value><value type='string'>c  d</value></choice></element>"),
         {{"<r> a b </r>", 0}, {"<r>c  d</r>", 0}, {"<r>c d</r>", 1}}},
        {grammar("<element><anyName><except><nsName ns='urn:x'/></except></anyName>"
                 "<zeroOrMore><attribute><anyName/></attribute></zeroOrMore><text/></element>"),
         {{"<any a='1' b='2'>t</any>", 0}, {"<x:e xmlns:x='urn:x'/>", 1}}},
        {grammar("<element name='r'><data type='string'><except><value>no</value></except></data></element>"),
         {{"<r>yes</r>", 0}, {"<r>no</r>", 1}}},
        {grammar("<element name='r'><empty/></element>"),
         {{"<r><!-- comment --></r>", 0}, {"<r> </r>", 0}, {"<r>x</r>", 1}, {"<r/><!-- after -->", 0}}},
    };
    for (const Case &c : cases) {
        xmlRelaxNGPtr s = compile(c.schema);
        ASSERT_NE(s, nullptr) << c.schema;
        for (const auto &[doc, expected] : c.docs) {
            // The four calls give one document to the tree validator, to the push interface with a
            // full descent, to the push interface with the root's children handed over whole, and
            // to the reader. All must reach the same expected verdict with the same compiled
            // grammar.
            EXPECT_EQ(treeVerdict(s, doc), expected) << doc;
            EXPECT_EQ(pushVerdict(s, doc), expected) << "push: " << doc;
            EXPECT_EQ(pushVerdict(s, doc, true), expected) << "push, children whole: " << doc;
            EXPECT_EQ(readerVerdict(s, doc), expected) << "reader: " << doc;
        }
        xmlRelaxNGFree(s);
    }
}

TEST(RelaxNGValidate, ReportsNameTheFault) {
    // The grammar wants a, then perhaps an integer n, and a required attribute k whose value may
    // be any text, so k='' is enough. Each document below breaks one of these rules and nothing
    // else, which is why a single report per run can be demanded.
    xmlRelaxNGPtr s = compile(grammar("<element name='r'><element name='a'><empty/></element>"
                                      "<optional><element name='n'><data type='int'/></element></optional>"
                                      "<attribute name='k'/></element>"));
    ASSERT_NE(s, nullptr);
    struct Case {
        const char *doc;
        int code;
        const char *message;
    };
    const Case cases[] = {
        {"<r k=''><b/></r>", OSTREL_RNGV_ELEM_NAME, "Expecting element a, got b\n"},
        {"<r k=''><a xmlns='urn:x'/></r>", OSTREL_RNGV_ELEM_EXTRA_NS, "Expecting no namespace for element a\n"},
        {"<r k=''><a/><a/></r>", OSTREL_RNGV_ELEM_WRONG, "Did not expect element a there\n"},
        {"<r k='' z=''><a/></r>", OSTREL_RNGV_INVALID_ATTR, "Invalid attribute z for element r\n"},
        {"<r><a/></r>", OSTREL_RNGV_ATTR_VALID, "Element r failed to validate attributes\n"},
        {"<r k=''/>", OSTREL_RNGV_CONTENT_VALID, "Element r failed to validate content\n"},
        {"<r k=''><a>t</a></r>", OSTREL_RNGV_TEXT_WRONG, "Did not expect text in element a content\n"},
        {"<r k=''><a/><n>x</n></r>", OSTREL_RNGV_DATATYPE, "Error validating datatype int\n"},
    };
    for (const Case &c : cases) {
        Errors errs;
        EXPECT_EQ(treeVerdict(s, c.doc, &errs), 1) << c.doc;
        // One fault, one report (each run reports it once; two runs here).
        EXPECT_EQ(errs.codes.size(), 2u) << c.doc;
        ASSERT_FALSE(errs.codes.empty()) << c.doc;
        // Entry 0 comes from the first of the two runs; the second run's report follows it.
        EXPECT_EQ(errs.codes[0], c.code) << c.doc;
        EXPECT_EQ(errs.messages[0], c.message) << c.doc;
    }
    xmlRelaxNGFree(s);
}

// Push mode refuses text where no text may stand when it is pushed, and
// checks data once the element's text is complete (it may come in parts).
TEST(RelaxNGValidate, PushedTextIsCheckedAsSoonAsItCanBe) {
    xmlRelaxNGPtr s = compile(grammar("<element name='r'><element name='a'><empty/></element>"
                                      "<element name='n'><data type='int'/></element></element>"));
    ASSERT_NE(s, nullptr);
    std::string text = "<r><a/><n/></r>";
    xmlDocPtr d = xmlReadMemory(text.data(), static_cast<int>(text.size()), "d.xml", nullptr, 0);
    // The document has no white space between its elements, so the node after a is n and not a
    // text node. Both are empty in the tree: their text is supplied by hand through PushCData.
    xmlNodePtr r = xmlDocGetRootElement(d), a = r->children, n = a->next;
    // The bar only separates the parts and is never pushed: the characters at 0 and 2 go in one at
    // a time. "1|2" makes the valid integer 12, "1|x" makes 1x, which is not an integer.
    for (const char *parts : {"1|2", "1|x"}) {
        xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(s);
        Errors errs;
        xmlRelaxNGSetValidStructuredErrors(v, collect, &errs);
        EXPECT_EQ(xmlRelaxNGValidatePushElement(v, d, r), 1);
        EXPECT_EQ(xmlRelaxNGValidatePushElement(v, d, a), 1);
        EXPECT_EQ(xmlRelaxNGValidatePushCData(v, reinterpret_cast<const xmlChar *>("t"), 1), -1);
        EXPECT_EQ(errs.codes.size(), 1u);
        // The result is left unchecked because the element has already failed; what matters is
        // that popping it adds no second report.
        xmlRelaxNGValidatePopElement(v, d, a);
        EXPECT_EQ(errs.codes.size(), 1u) << "one report for the refused text";
        // A refused text does not end validation: the next sibling can still be pushed and is
        // judged by itself.
        EXPECT_EQ(xmlRelaxNGValidatePushElement(v, d, n), 1);
        EXPECT_EQ(xmlRelaxNGValidatePushCData(v, reinterpret_cast<const xmlChar *>(parts), 1), 1);
        // This push succeeds even for x, since more text could follow; the whole value is judged
        // only when n is popped.
        EXPECT_EQ(xmlRelaxNGValidatePushCData(v, reinterpret_cast<const xmlChar *>(parts + 2), 1), 1);
        bool good = parts[2] == '2';
        EXPECT_EQ(xmlRelaxNGValidatePopElement(v, d, n), good ? 1 : -1) << parts;
        // The root pops with 1 although a child has failed, so the root's result alone is not the
        // document's verdict. This is why pushNode combines the result of every call.
        EXPECT_EQ(xmlRelaxNGValidatePopElement(v, d, r), 1) << parts;
        // One report is for the text refused in a; a bad integer in n adds the second.
        EXPECT_EQ(errs.codes.size(), good ? 1u : 2u) << parts;
        xmlRelaxNGFreeValidCtxt(v);
    }
    xmlFreeDoc(d);
    xmlRelaxNGFree(s);
}

TEST(RelaxNGValidate, DatatypeParamsThroughXmlSchemaTypes) {
    struct Case {
        const char *type;
        const char *params;
        const char *value;
        int expected;
    };
    // Bounds are tried on both sides: 10 meets minInclusive 10 and 9 does not, while 1.5 fails
    // maxExclusive 1.5. The token "  abc  " is collapsed to three characters before its length is
    // compared with maxLength 3.
    const Case cases[] = {
        {"string", "<param name='pattern'>[a-z]{2}\\d</param>", "ab1", 0},
        {"string", "<param name='pattern'>[a-z]{2}\\d</param>", "abc", 1},
        {"string", "<param name='length'>3</param>", "abc", 0},
        {"string", "<param name='length'>3</param>", "abcd", 1},
        {"string", "<param name='minLength'>2</param><param name='maxLength'>3</param>", "a", 1},
        {"token", "<param name='maxLength'>3</param>", "  abc  ", 0},
        {"integer", "<param name='minInclusive'>10</param>", "10", 0},
        {"integer", "<param name='minInclusive'>10</param>", "9", 1},
        {"decimal", "<param name='maxExclusive'>1.5</param><param name='fractionDigits'>1</param>", "1.4", 0},
        {"decimal", "<param name='maxExclusive'>1.5</param>", "1.5", 1},
        {"date", "<param name='minInclusive'>2000-01-01</param>", "1999-12-31", 1},
        {"int", "", "12x", 1},
    };
    for (const Case &c : cases) {
        std::string schema = grammar(std::string("<element name='v'><data type='") + c.type + "'>" + c.params +
                                     "</data></element>");
        xmlRelaxNGPtr s = compile(schema);
        ASSERT_NE(s, nullptr) << schema;
        std::string doc = std::string("<v>") + c.value + "</v>";
        EXPECT_EQ(treeVerdict(s, doc), c.expected) << c.type << " " << c.params << " " << c.value;
        EXPECT_EQ(readerVerdict(s, doc), c.expected) << c.type << " " << c.params << " " << c.value;
        xmlRelaxNGFree(s);
    }
}

// A grammar using the IDREF datatype checks the references of the tree
// once the patterns have matched: one naming no ID makes it invalid.
TEST(RelaxNGValidate, IdReferencesMustNameAnId) {
    std::string schema = grammar(
        "<element name='r'><zeroOrMore><choice>"
        "<element name='t'><attribute name='id'><data type='ID'/></attribute></element>"
        "<element name='ref'><attribute name='to'><data type='IDREF'/></attribute></element>"
        "</choice></zeroOrMore></element>");
    xmlRelaxNGPtr s = compile(schema);
    ASSERT_NE(s, nullptr);
    // Several references may name one ID. As treeVerdict validates the tree twice, this also
    // demands that an ID met in the first run is not taken for a duplicate in the second.
    EXPECT_EQ(treeVerdict(s, "<r><t id='a'/><ref to='a'/><ref to='a'/></r>"), 0);
    Errors errs;
    EXPECT_EQ(treeVerdict(s, "<r><t id='a'/><ref to='b'/></r>", &errs), 1);
    EXPECT_EQ(treeVerdict(s, "<r><t id='a'/><t id='a'/></r>"), 1);  // an ID given twice
    xmlRelaxNGFree(s);
}

// Thirty interleaved elements, each optional and repeatable: the states
// of the interleave are one pattern each, so long documents in any order
// validate in time linear in their length (a matcher that tried the ways
// of splitting the children among the branches would never finish).
TEST(RelaxNGValidate, ManyInterleavedElementsStayLinear) {
    std::string body = "<element name='r'><interleave>";
    for (int i = 0; i < 30; ++i)
        body += "<zeroOrMore><element name='e" + std::to_string(i) + "'><empty/></element></zeroOrMore>";
    // This is the one required branch and it may occur only once, so the documents below can be
    // made invalid at their very end.
    body += "<element name='last'><empty/></element></interleave></element>";
    xmlRelaxNGPtr s = compile(grammar(body));
    ASSERT_NE(s, nullptr);
    std::string doc = "<r>";
    // Since 7 and 30 have no common factor, the names run 0, 7, 14, 21, 28, 5 and so on, and all
    // thirty occur before one repeats. Neighbours thus differ and follow no order of the grammar.
    for (int i = 0; i < 20000; ++i) doc += "<e" + std::to_string((i * 7) % 30) + "/>";
    std::string valid = doc + "<last/></r>";
    // The fault is the last element, so the matcher has to carry its states through all 20,000
    // others before it can refuse.
    std::string invalid = doc + "<last/><last/></r>";
    EXPECT_EQ(treeVerdict(s, valid), 0);
    EXPECT_EQ(treeVerdict(s, invalid), 1);
    EXPECT_EQ(readerVerdict(s, valid), 0);
    xmlRelaxNGFree(s);

    // A choice among many alternatives that all start alike: the state set
    // stays one entry per distinct remainder.
    body = "<element name='r'><oneOrMore><choice>";
    // After an a, all 200 groups are still possible, each waiting for its own b; the next element
    // leaves one of them. The document repeats this widening and narrowing 5,000 times.
    for (int i = 0; i < 200; ++i)
        body += "<group><element name='a'><empty/></element><element name='b" + std::to_string(i) +
                "'><empty/></element></group>";
    body += "</choice></oneOrMore></element>";
    s = compile(grammar(body));
    ASSERT_NE(s, nullptr);
    doc = "<r>";
    for (int i = 0; i < 5000; ++i) doc += "<a/><b" + std::to_string(i % 200) + "/>";
    EXPECT_EQ(treeVerdict(s, doc + "</r>"), 0);
    // The closing a starts a group that is never finished, so the document ends where the pattern
    // still needs a b.
    EXPECT_EQ(treeVerdict(s, doc + "<a/></r>"), 1);
    xmlRelaxNGFree(s);
}

// The reader's three ways in: a grammar file, a compiled grammar, a
// caller's validation context (which the reader never frees).
TEST(RelaxNGReader, SetupsFromPathSchemaAndContext) {
    std::string path = ::testing::TempDir() + "reader-setup.rng";
    {
        std::string g = grammar("<element name='r'><oneOrMore><element name='i'><data type='int'/></element>"
                                "</oneOrMore></element>");
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(g.c_str(), f);
        // The file is closed before it is parsed, so that all buffered text has reached it.
        std::fclose(f);
    }
    xmlRelaxNGParserCtxtPtr p = xmlRelaxNGNewParserCtxt(path.c_str());
    xmlRelaxNGPtr s = xmlRelaxNGParse(p);
    xmlRelaxNGFreeParserCtxt(p);
    ASSERT_NE(s, nullptr);
    // One context is used for all documents that go through the third way in, so a verdict left
    // over from one of them would show up in the next.
    xmlRelaxNGValidCtxtPtr mine = xmlRelaxNGNewValidCtxt(s);
    Errors quiet;
    xmlRelaxNGSetValidStructuredErrors(mine, collect, &quiet);
    for (int how = 0; how < 3; ++how) {
        for (const auto &[doc, valid] : {std::pair<std::string, int>{"<r><i>1</i><i>2</i></r>", 1},
                                         std::pair<std::string, int>{"<r><i>x</i></r>", 0}}) {
            // The reader works on the memory of doc, which therefore has to live until the reader
            // is freed.
            xmlTextReaderPtr r = xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), "d.xml", nullptr, 0);
            ASSERT_NE(r, nullptr);
            xmlTextReaderSetStructuredErrorHandler(r, quietStructured, nullptr);
            int set = how == 0 ? xmlTextReaderRelaxNGValidate(r, path.c_str())
                      : how == 1 ? xmlTextReaderRelaxNGSetSchema(r, s)
                                 : xmlTextReaderRelaxNGValidateCtxt(r, mine);
            ASSERT_EQ(set, 0) << how;
            while (xmlTextReaderRead(r) == 1) {
            }
            EXPECT_EQ(xmlTextReaderIsValid(r), valid) << how << " " << doc;
            // Once reading has started, no new setup.
            EXPECT_EQ(xmlTextReaderRelaxNGValidate(r, path.c_str()), -1);
            xmlFreeTextReader(r);
        }
    }
    // A document that stops half way leaves the caller's context ready
    // for the next one.
    for (const std::string doc : {"<r><i>1</i><i>", "<r><i>3</i></r>"}) {
        xmlTextReaderPtr r = xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), "d.xml", nullptr, 0);
        xmlTextReaderSetStructuredErrorHandler(r, quietStructured, nullptr);
        ASSERT_EQ(xmlTextReaderRelaxNGValidateCtxt(r, mine), 0);
        int k;
        while ((k = xmlTextReaderRead(r)) == 1) {
        }
        // The truncated document ends with a read error, so no verdict is asked of it. The second
        // one reads to its end and must be valid with the context the first left behind.
        if (k == 0) {
            EXPECT_EQ(xmlTextReaderIsValid(r), 1) << doc;
        }
        xmlFreeTextReader(r);
    }
    // The readers are gone by now, and the context goes before the grammar it was made from.
    xmlRelaxNGFreeValidCtxt(mine);
    xmlRelaxNGFree(s);
    std::remove(path.c_str());
}

// Grammars of extreme shape: wide choices validate quickly (an index by
// element name), long groups and choices are walked in bounded stack, and
// a chain of references deeper than the compiler's bound is refused with a
// report rather than exhausting the stack.
TEST(RelaxNGValidate, ExtremeGrammarShapes) {
    std::string body = "<element name='r'><zeroOrMore><choice>";
    for (int i = 0; i < 3000; ++i) body += "<element name='e" + std::to_string(i) + "'><empty/></element>";
    // The wildcard branch overlaps all 3,000 named ones: e1 may match its own entry, which must be
    // empty, or this one, which allows text. An index by name therefore has to keep the wildcard
    // as a candidate too.
    body += "<element><anyName/><text/></element></choice></zeroOrMore></element>";
    xmlRelaxNGPtr s = compile(grammar(body));
    ASSERT_NE(s, nullptr);
    std::string doc = "<r>";
    // 7919 shares no factor with 3000, so the 2,000 elements all have different names, starting
    // e0, e1919, e838.
    for (int i = 0; i < 2000; ++i) doc += "<e" + std::to_string(i * 7919 % 3000) + "/>";
    EXPECT_EQ(treeVerdict(s, doc + "<other>t</other></r>"), 0);
    // An element inside e1 fits neither the empty branch nor the text branch, so both candidates
    // have to fail.
    EXPECT_EQ(readerVerdict(s, doc + "<e1><x/></e1></r>"), 1);
    xmlRelaxNGFree(s);

    body = "<element name='r'><group>";
    for (int i = 0; i < 8000; ++i) body += "<optional><attribute name='a" + std::to_string(i) + "'/></optional>";
    body += "<text/></group></element>";
    s = compile(grammar(body));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(treeVerdict(s, "<r a7='' a7999=''>x</r>"), 0);
    EXPECT_EQ(readerVerdict(s, "<r b=''/>"), 1);
    xmlRelaxNGFree(s);

    // The definitions lead from d0 through d1 and on to d6000, which is plain text. The chain has
    // no cycle, so its depth is the only reason to refuse it.
    std::string chain = std::string("<grammar ") + kRng + "><start><element name='r'><ref name='d0'/></element></start>";
    for (int i = 0; i < 6000; ++i)
        chain += "<define name='d" + std::to_string(i) + "'><ref name='d" + std::to_string(i + 1) + "'/></define>";
    chain += "<define name='d6000'><text/></define></grammar>";
    Errors errs;
    EXPECT_EQ(compile(chain, &errs), nullptr);
    ASSERT_FALSE(errs.codes.empty());
    EXPECT_EQ(errs.codes[0], OSTREL_RNGP_FORBIDDEN);
}

// Peak bytes held through the allocation hooks.
std::atomic<long> gLive{0}, gPeak{0};
// Sizes are taken from malloc_usable_size, so countFree can later subtract the very amount added
// here without storing it with the block.
void *countMalloc(size_t n) {
    void *p = std::malloc(n);
    if (p) {
        long now = gLive += static_cast<long>(malloc_usable_size(p));
        long peak = gPeak.load();
        // A failed exchange loads the current peak into the local variable, so the loop ends as
        // soon as another thread has recorded a value at least as high.
        while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}
void *countRealloc(void *old, size_t n) {
    // The old size must be read first, because realloc may release that block. If realloc fails,
    // the old block stays allocated and the count is left as it was.
    long before = old ? static_cast<long>(malloc_usable_size(old)) : 0;
    void *p = std::realloc(old, n);
    if (p) {
        long now = gLive += static_cast<long>(malloc_usable_size(p)) - before;
        long peak = gPeak.load();
        while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}
void countFree(void *p) {
    // The size has to be read before the block is freed. Blocks made before these hooks were
    // installed are subtracted too, so the count can fall below its start, which is why it is
    // signed.
    if (p) gLive -= static_cast<long>(malloc_usable_size(p));
    std::free(p);
}
// Allocates through countMalloc so that the later countFree is balanced. The string must not be
// null.
char *countStrdup(const char *s) {
    size_t n = std::strlen(s) + 1;
    auto *d = static_cast<char *>(countMalloc(n));
    if (d) std::memcpy(d, s, n);
    return d;
}

// A records document generated piece by piece through read callbacks.
struct Stream {
    // The function is called once for each index, in rising order, and only when the reader asks
    // for more. Just the text not yet delivered is held in pending, so the source itself does not
    // grow with the document.
    Stream(size_t n, std::function<std::string(size_t i)> f) : records(n), record(std::move(f)) {}
    size_t records;
    std::function<std::string(size_t i)> record;
    size_t done = 0;
    std::string pending;
    size_t at = 0;
    bool ended = false;
};

// Fills the buffer as far as it can and returns the number of bytes written; 0 tells the reader
// that the input has ended.
int readStream(void *ctx, char *buf, int len) {
    auto *s = static_cast<Stream *>(ctx);
    int out = 0;
    while (out < len) {
        if (s->at == s->pending.size()) {
            s->pending.clear();
            s->at = 0;
            // The opening tag is put in front of the first record, and so leaves in the same
            // piece.
            if (s->done == 0 && s->records) s->pending = "<records>";
            if (s->done < s->records) {
                s->pending += s->record(s->done++);
            } else if (!s->ended) {
                // The ended flag lets the closing tag out once; when that text is used up, the
                // loop leaves with whatever is already in the buffer.
                s->pending = "</records>";
                s->ended = true;
            } else {
                break;
            }
        }
        // A piece may be longer than the space left: with 100 bytes pending and room for 30, 30
        // are copied, at moves to 30, and the next call goes on from there.
        size_t n = std::min(s->pending.size() - s->at, static_cast<size_t>(len - out));
        std::memcpy(buf + out, s->pending.data() + s->at, n);
        s->at += n;
        out += static_cast<int>(n);
    }
    return out;
}

// Reads the stream through the reader validating against s; returns the
// verdict and the peak bytes held meanwhile.
int streamVerdict(xmlRelaxNGPtr s, Stream &st, long &peak) {
    xmlFreeFunc f;
    xmlMallocFunc m;
    xmlReallocFunc r;
    xmlStrdupFunc d;
    // The hooks in force are saved and put back at the end. The grammar was allocated under them,
    // so both sets must work on the same heap.
    xmlMemGet(&f, &m, &r, &d);
    xmlMemSetup(countFree, countMalloc, countRealloc, countStrdup);
    // The count is not reset between runs. The peak starts at the current level and is reported
    // relative to it, so each run is measured by itself.
    long base = gLive.load();
    gPeak = base;
    int verdict = -1;
    xmlTextReaderPtr reader = xmlReaderForIO(readStream, nullptr, &st, "records.xml", nullptr, 0);
    if (reader) {
        xmlTextReaderSetStructuredErrorHandler(reader, quietStructured, nullptr);
        if (xmlTextReaderRelaxNGSetSchema(reader, s) == 0) {
            int k;
            while ((k = xmlTextReaderRead(reader)) == 1) {
            }
            if (k == 0) verdict = xmlTextReaderIsValid(reader) == 1 ? 0 : 1;
        }
        // The reader is freed while the counting hooks are still installed, so its blocks are
        // subtracted from the live count again.
        xmlFreeTextReader(reader);
    }
    peak = gPeak.load() - base;
    xmlMemSetup(f, m, r, d);
    return verdict;
}

TEST(RelaxNGReader, LargeStreamInBoundedMemory) {
    xmlRelaxNGPtr s = compile(grammar(
        "<element name='records'><zeroOrMore><element name='record'><attribute name='id'><data type='ID'/>"
        "</attribute><interleave><element name='name'><text/></element><element name='qty'>"
        "<data type='nonNegativeInteger'/></element><optional><element name='note'><text/></element></optional>"
        "</interleave></element></zeroOrMore></element>"));
    ASSERT_NE(s, nullptr);
    // A valid stream of 8,000 records (1 MB), then of 40,000 (5 MB), then
    // that one with its last record wrong: the peak does not grow with the
    // length of the document.
    long peaks[3] = {};
    const size_t sizes[3] = {8000, 40000, 40000};
    for (int run = 0; run < 3; ++run) {
        const size_t n = sizes[run];
        bool bad = run == 2;
        // The lambda holds n and bad by reference, which is sound because the stream is used up
        // within this pass of the loop.
        Stream st(n, [&](size_t i) {
                      bool wrong = bad && i + 1 == n;
                      return "<record id='r" + std::to_string(i) + "'><name>Name " + std::to_string(i) +
                             "</name><qty>" + (wrong ? std::string("many") : std::to_string(i % 97)) +
                             "</qty><note>some text for the note, long enough to fill lines</note></record>\n";
                  });
        EXPECT_EQ(streamVerdict(s, st, peaks[run]), bad ? 1 : 0) << n;
        // Confirms that the whole stream was generated, so that the measured peak covers the full
        // length and not an early stop.
        EXPECT_EQ(st.done, st.records);
        EXPECT_LT(peaks[run], 4L << 20) << "peak bytes " << peaks[run];
    }
    // The second document has 32,000 more records, and the allowance is 262,144 bytes. Keeping as
    // little as nine bytes for each record would already exceed it.
    EXPECT_LT(peaks[1], peaks[0] + (256L << 10)) << peaks[0] << " then " << peaks[1];
    xmlRelaxNGFree(s);
}

// Records that each hold another subset of twenty optional elements in
// any order: every record visits states no record visited before, and the
// push validator's tables are compacted instead of growing with them.
TEST(RelaxNGReader, ManyDistinctStatesStayBounded) {
    std::string body = "<element name='records'><zeroOrMore><element name='record'><interleave>";
    for (int i = 0; i < 20; ++i) body += "<optional><element name='e" + std::to_string(i) + "'><empty/></element></optional>";
    body += "</interleave></element></zeroOrMore></element>";
    xmlRelaxNGPtr s = compile(grammar(body));
    ASSERT_NE(s, nullptr);
    for (bool bad : {false, true}) {
        const size_t n = 12000;
        Stream st(n, [&](size_t i) {
                      std::string r = "<record>";
                      // The product is cut to 32 bits and its top 20 are kept, one for each
                      // optional element. Record 0 gets no bits and is empty; record 1 gets
                      // 648055, a scattered subset.
                      uint32_t bits = static_cast<uint32_t>(i * 2654435761u) >> 12;
                      // 7 and 20 share no factor, so different k give different names and no
                      // element occurs twice in a record. Adding i turns the order from one record
                      // to the next.
                      for (int k = 0; k < 20; ++k)
                          if (bits >> k & 1) r += "<e" + std::to_string((k * 7 + i) % 20) + "/>";
                      // Each element is allowed once at most, so two more e3 make the last record
                      // invalid whether or not it already had one.
                      if (bad && i + 1 == n) r += "<e3/><e3/>";
                      return r + "</record>";
                  });
        long peak = 0;
        EXPECT_EQ(streamVerdict(s, st, peak), bad ? 1 : 0);
        EXPECT_LT(peak, 16L << 20) << "peak bytes " << peak;
    }
    xmlRelaxNGFree(s);
}

TEST(RelaxNGAllocFail, CompileAndValidateLeakNothing) {
    const std::string schema = grammar(
        "<element name='r'><interleave><attribute name='n'><data type='int'><param name='minInclusive'>1</param>"
        "</data></attribute><zeroOrMore><element><anyName/><text/></element></zeroOrMore></interleave></element>");
    const std::string doc = "<r n='4'><a>x</a><b/></r>";
    // The document is parsed before the hooks are in place, so its allocations are not among those
    // made to fail, and every run validates the same tree.
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "doc.xml", nullptr, 0);
    ASSERT_NE(d, nullptr);
    // The datatype tables are process-wide, made once: not the sweep's.
    ASSERT_EQ(xmlRelaxNGInitTypes(), 0);
    xmlGenericErrorFunc saved = *__xmlGenericError();
    void *savedCtx = *__xmlGenericErrorContext();
    xmlSetGenericErrorFunc(nullptr, quietGeneric);
    ostrel::test::AllocFailHooks hooks;
    auto res = ostrel::test::allocFailSweep([&](size_t n) {
        hooks.failAt(n);
        Errors errs;
        xmlRelaxNGPtr s = compile(schema, &errs);
        // With a failed allocation, having no grammar is a proper outcome; compile has already
        // freed its parser context, so nothing remains to be released.
        if (!s) return;
        xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(s);
        if (v) {
            xmlRelaxNGSetValidStructuredErrors(v, collect, &errs);
            int r = xmlRelaxNGValidateDoc(v, d);
            // The document is valid, so a verdict of 1 is accepted only when an allocation really
            // failed in this run. A negative result is not accepted.
            EXPECT_TRUE(r == 0 || (r == 1 && hooks.hitFailure())) << n;
            xmlRelaxNGFreeValidCtxt(v);
        }
        xmlRelaxNGFree(s);
    });
    xmlSetGenericErrorFunc(savedCtx, saved);
    // Guards against a sweep that ends almost at once and would find no leaks because it tried
    // nothing.
    EXPECT_GT(res.runs, 50u);
    EXPECT_EQ(res.leakyRuns, 0u) << "first leak at " << res.firstLeak;
    xmlFreeDoc(d);
}

// A compiled grammar is only read while documents are validated: threads
// share it, each with its own validation context.
TEST(RelaxNGValidate, ThreadsShareOneGrammar) {
    // The library's shared state is set up here on one thread, before the others start to use it.
    xmlInitParser();
    xmlRelaxNGPtr s = compile(grammar("<element name='r'><oneOrMore><element name='i'><data type='int'>"
                                      "<param name='pattern'>[0-9]+</param></data></element></oneOrMore></element>"));
    ASSERT_NE(s, nullptr);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // The loop variable is captured by value because it changes while the threads run. The rest is
    // held by reference and stays alive until they are joined.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 50; ++k) {
                // Even k gives one integer and a valid document; odd k adds an item x and makes it
                // invalid. Each thread thus switches between the two verdicts while the others do
                // the same on the shared grammar.
                std::string doc = "<r><i>" + std::to_string(t * 100 + k) + "</i>" + (k % 2 ? "<i>x</i>" : "") + "</r>";
                int expected = k % 2 ? 1 : 0;
                if (treeVerdict(s, doc) != expected || readerVerdict(s, doc) != expected) wrong++;
            }
        });
    // All threads must have finished before the counter is read and the grammar they use is freed.
    for (std::thread &th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    xmlRelaxNGFree(s);
}

TEST(RelaxNGDump, ListsTheGrammar) {
    xmlRelaxNGPtr s = compile(grammar("<element name='r'><choice><text/><empty/></choice></element>"));
    ASSERT_NE(s, nullptr);
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    xmlRelaxNGDump(f, s);
    xmlRelaxNGDump(f, nullptr);
    // The buffer and its length are certain to be up to date only after the stream is flushed or
    // closed, so they are read after this. The buffer then belongs to the caller and is released
    // with free.
    std::fclose(f);
    std::string out(buf, len);
    std::free(buf);
    EXPECT_EQ(out,
              "RelaxNG: in_memory_buffer\n<grammar xmlns=\"http://relaxng.org/ns/structure/1.0\">\n<start>\n"
              "<element>\n<name>r</name>\n<choice>\n<text/>\n<empty/>\n</choice>\n</element>\n</start>\n"
              "</grammar>\nRelaxNG empty or failed to compile\n");
    xmlRelaxNGFree(s);
}

}  // namespace
