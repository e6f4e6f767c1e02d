// XML Schema compilation: component constraints and their error codes,
// content-model automata, inclusions and imports, the dump, the parser
// context entry points and allocation failures.
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "alloc_fail.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Casts a C string to the library's unsigned character type without copying it. The result points
// at the caller's characters, so these must live as long as the library uses them. The tests
// mostly pass literals, which last for the whole program.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// One diagnostic, copied out of the library's error record while the handler runs. The message is
// an owned string, so it can be read after the parser context that raised it is gone.
struct Report {
    int code, level;
    std::string message;
};

// Structured error handler shared by compile and compileFile. The data argument must be the
// address of a vector of Report, and entries are appended in the order of arrival, so reports[0]
// is the first one raised. A null message becomes an empty string, since a std::string can't be
// built from a null pointer.
void collect(void *data, xmlErrorPtr e) {
    static_cast<std::vector<Report> *>(data)->push_back({e->code, e->level, e->message ? e->message : ""});
}

// Puts body inside a schema root that binds both 't' and the target namespace to 'urn:t'. It sets
// no elementFormDefault, so local elements stay in no namespace unless they say form='qualified',
// while global components belong to 'urn:t'. That difference decides which namespace the tests
// below push into a content model.
std::string wrap(const std::string &body) {
    return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:t='urn:t' targetNamespace='urn:t'>" + body +
           "</xs:schema>";
}

// Compiles from memory; the schema (or NULL) and every report.
xmlSchemaPtr compile(const std::string &text, std::vector<Report> &reports) {
    // The context is given a pointer and a length, and text stays alive until the parse below has
    // ended.
    xmlSchemaParserCtxtPtr c = xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size()));
    EXPECT_NE(c, nullptr);
    // The handler must be in place before xmlSchemaParse, because the reports arrive during that
    // call.
    xmlSchemaSetParserStructuredErrors(c, collect, &reports);
    xmlSchemaPtr s = xmlSchemaParse(c);
    // The schema outlives the context that built it. The caller owns the returned pointer and
    // releases it with xmlSchemaFree, which also takes the NULL of a failed compile.
    xmlSchemaFreeParserCtxt(c);
    return s;
}

// Skips warnings, so a warning that precedes an error doesn't hide it: a list of warning 3083 then
// error 3050 gives 3050. An empty list, or one with warnings alone, gives 0, the same value that
// marks a compiling row in Case.
int firstErrorCode(const std::vector<Report> &r) {
    for (const Report &e : r)
        if (e.level >= XML_LEVEL_ERROR) return e.code;
    return 0;
}

// One row of the constraint table: a label for failure output, the children of the schema root,
// and the expected outcome.
struct Case {
    const char *what;
    // Content for wrap, without the root element. Names declared here are referred to with the
    // 't:' prefix.
    const char *body;
    int code;  // 0: the schema compiles
};

// Rows are independent, except that AllGroupLimitText uses kCases[0] and needs the unbounded 'all'
// particle to stay first. Neighbouring rows often show both sides of a rule: minOccurs 0 with
// maxOccurs 0 compiles, 2 with 1 gives 3043, and maxOccurs 0 with the default minimum of 1 gives
// 3044. The 3070 rows are ambiguous models: after an optional 'a' followed by a required 'a', the
// first 'a' read could belong to either particle, and nothing read so far decides it.
const Case kCases[] = {
    {"all particle unbounded", "<xs:complexType name='c'><xs:all><xs:element name='a' maxOccurs='unbounded'/></xs:all></xs:complexType>", 3037},
    {"min and max 0 is no occurrence error", "<xs:complexType name='c'><xs:sequence><xs:element name='a' minOccurs='0' maxOccurs='0'/></xs:sequence></xs:complexType>", 0},
    {"max below min", "<xs:complexType name='c'><xs:sequence><xs:element name='a' minOccurs='2' maxOccurs='1'/></xs:sequence></xs:complexType>", 3043},
    {"max 0 with min 1", "<xs:complexType name='c'><xs:sequence><xs:element name='a' maxOccurs='0'/></xs:sequence></xs:complexType>", 3044},
    {"choice of one name twice", "<xs:complexType name='c'><xs:choice><xs:element name='a'/><xs:element name='a'/></xs:choice></xs:complexType>", 3070},
    {"optional then required of one name", "<xs:complexType name='c'><xs:sequence><xs:element name='a' minOccurs='0'/><xs:element name='a'/></xs:sequence></xs:complexType>", 3070},
    {"repeated choice of repeated elements is deterministic", "<xs:complexType name='c'><xs:choice maxOccurs='unbounded'><xs:element name='a' maxOccurs='unbounded'/><xs:element name='b' maxOccurs='unbounded'/></xs:choice></xs:complexType>", 0},
    {"wildcard overlapping an element", "<xs:complexType name='c'><xs:sequence><xs:any namespace='##targetNamespace' minOccurs='0'/><xs:element name='a' form='qualified'/></xs:sequence></xs:complexType>", 3070},
    {"same name, different types", "<xs:complexType name='c'><xs:sequence><xs:element name='a' type='xs:int'/><xs:element name='a' type='xs:string'/></xs:sequence></xs:complexType>", 3088},
    {"unresolved type", "<xs:element name='e' type='t:missing'/>", 3004},
    {"prefix not declared", "<xs:element name='e' type='q:x'/>", 3004},
    {"namespace not imported", "<xs:element name='e' xmlns:o='urn:o' type='o:x'/>", 3004},
    {"duplicate global", "<xs:element name='e'/><xs:element name='e'/>", 3018},
    {"circular group", "<xs:group name='g'><xs:sequence><xs:group ref='t:g'/></xs:sequence></xs:group>", 3075},
    {"circular attribute group", "<xs:attributeGroup name='g'><xs:attributeGroup ref='t:g'/></xs:attributeGroup>", 3073},
    {"attribute named xmlns", "<xs:attribute name='xmlns'/>", 3056},
    {"attribute not allowed", "<xs:element name='e' bogus='1'/>", 3035},
    {"content not allowed", "<xs:element name='e'><xs:sequence/></xs:element>", 3033},
    {"default and fixed", "<xs:element name='e' default='a' fixed='a'/>", 3011},
    {"default not valid for the type", "<xs:element name='e' type='xs:int' default='x'/>", 3086},
    {"default beyond a facet", "<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:maxInclusive value='5'/></xs:restriction></xs:simpleType><xs:element name='e' type='t:s' default='7'/>", 3086},
    {"default outside an enumeration of a derived type", "<xs:simpleType name='s'><xs:restriction base='xs:token'><xs:enumeration value='a'/><xs:enumeration value='b'/></xs:restriction></xs:simpleType><xs:simpleType name='r'><xs:restriction base='t:s'><xs:pattern value='[a-z]'/></xs:restriction></xs:simpleType><xs:attribute name='a' type='t:r' default='c'/>", 3086},
    {"list default with a bad item", "<xs:simpleType name='l'><xs:list itemType='xs:int'/></xs:simpleType><xs:element name='e' type='t:l' default='1 2 x'/>", 3086},
    {"list default within its length", "<xs:simpleType name='l'><xs:restriction><xs:simpleType><xs:list itemType='xs:int'/></xs:simpleType><xs:maxLength value='3'/></xs:restriction></xs:simpleType><xs:element name='e' type='t:l' default=' 1  2 3 '/>", 0},
    {"union default taken by its second member", "<xs:simpleType name='u'><xs:union memberTypes='xs:int xs:date'/></xs:simpleType><xs:element name='e' type='t:u' fixed='2001-01-01'/>", 0},
    {"union default of no member", "<xs:simpleType name='u'><xs:union memberTypes='xs:int xs:date'/></xs:simpleType><xs:element name='e' type='t:u' fixed='x'/>", 3086},
    {"facet value not of the base type", "<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:maxInclusive value='abc'/></xs:restriction></xs:simpleType>", 3038},
    {"facet not allowed on the type", "<xs:simpleType name='s'><xs:restriction base='xs:string'><xs:totalDigits value='3'/></xs:restriction></xs:simpleType>", 3039},
    {"length with maxLength", "<xs:simpleType name='s'><xs:restriction base='xs:string'><xs:length value='3'/><xs:maxLength value='4'/></xs:restriction></xs:simpleType>", 3038},
    {"fractionDigits of integer is fixed", "<xs:simpleType name='s'><xs:restriction base='xs:integer'><xs:fractionDigits value='1'/></xs:restriction></xs:simpleType>", 3038},
    {"bound beyond the base type's", "<xs:simpleType name='s'><xs:restriction base='xs:byte'><xs:maxInclusive value='200'/></xs:restriction></xs:simpleType>", 3038},
    {"invalid pattern", "<xs:simpleType name='s'><xs:restriction base='xs:string'><xs:pattern value='(a'/></xs:restriction></xs:simpleType>", 3038},
    {"list of a list", "<xs:simpleType name='s'><xs:list itemType='xs:NMTOKENS'/></xs:simpleType>", 3058},
    {"union without members", "<xs:simpleType name='s'><xs:union/></xs:simpleType>", 3031},
    {"circular union", "<xs:simpleType name='u'><xs:union memberTypes='t:v'/></xs:simpleType><xs:simpleType name='v'><xs:union memberTypes='t:u'/></xs:simpleType>", 3076},
    {"complexContent over a simple type", "<xs:complexType name='c'><xs:complexContent><xs:extension base='xs:int'/></xs:complexContent></xs:complexType>", 3078},
    {"simpleContent extension", "<xs:complexType name='c'><xs:simpleContent><xs:extension base='xs:int'><xs:attribute name='a'/></xs:extension></xs:simpleContent></xs:complexType>", 0},
    {"restriction adds an element", "<xs:complexType name='b'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType><xs:complexType name='c'><xs:complexContent><xs:restriction base='t:b'><xs:sequence><xs:element name='a'/><xs:element name='x'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>", 3079},
    {"restriction narrows occurrences", "<xs:complexType name='b'><xs:sequence><xs:element name='a' maxOccurs='5'/><xs:element name='o' minOccurs='0'/></xs:sequence></xs:complexType><xs:complexType name='c'><xs:complexContent><xs:restriction base='t:b'><xs:sequence><xs:element name='a' maxOccurs='2'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>", 0},
    {"restriction drops a required attribute", "<xs:complexType name='b'><xs:attribute name='a' use='required'/></xs:complexType><xs:complexType name='c'><xs:complexContent><xs:restriction base='t:b'><xs:attribute name='a' use='prohibited'/></xs:restriction></xs:complexContent></xs:complexType>", 3079},
    {"extension of a final type", "<xs:complexType name='b' final='extension'/><xs:complexType name='c'><xs:complexContent><xs:extension base='t:b'/></xs:complexContent></xs:complexType>", 3079},
    {"two ID attributes", "<xs:complexType name='c'><xs:attribute name='a' type='xs:ID'/><xs:attribute name='b' type='xs:ID'/></xs:complexType>", 3085},
    {"substitution by an unrelated type", "<xs:element name='h' type='xs:int'/><xs:element name='m' type='xs:string' substitutionGroup='t:h'/>", 3087},
    {"substitution group member", "<xs:complexType name='c'><xs:sequence><xs:element ref='t:h'/></xs:sequence></xs:complexType><xs:element name='h' type='xs:decimal'/><xs:element name='m' type='xs:int' substitutionGroup='t:h'/>", 0},
    {"duplicate id", "<xs:element name='e' id='x'/><xs:element name='f' id='x'/>", 3037},
    {"keyref to a keyref", "<xs:element name='e'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='unbounded'/></xs:sequence></xs:complexType><xs:keyref name='a' refer='t:b'><xs:selector xpath='t:i'/><xs:field xpath='@v'/></xs:keyref><xs:keyref name='b' refer='t:a'><xs:selector xpath='t:i'/><xs:field xpath='@v'/></xs:keyref></xs:element>", 3080},
    {"selector that does not compile", "<xs:element name='e'><xs:key name='k'><xs:selector xpath='a[1]'/><xs:field xpath='@v'/></xs:key></xs:element>", 3037},
    {"import of the own namespace", "<xs:import namespace='urn:t'/>", 3064},
    {"attribute wildcards intersect", "<xs:attributeGroup name='a'><xs:anyAttribute namespace='urn:x urn:y'/></xs:attributeGroup><xs:complexType name='c'><xs:attributeGroup ref='t:a'/><xs:anyAttribute namespace='urn:y urn:z'/></xs:complexType>", 0},
    {"wildcard of a restriction wider than the base's", "<xs:complexType name='b'><xs:anyAttribute namespace='urn:x'/></xs:complexType><xs:complexType name='c'><xs:complexContent><xs:restriction base='t:b'><xs:anyAttribute namespace='##any'/></xs:restriction></xs:complexContent></xs:complexType>", 3079},
    {"element wildcard restricting a wider one", "<xs:complexType name='b'><xs:sequence><xs:any namespace='##any' maxOccurs='3'/></xs:sequence></xs:complexType><xs:complexType name='c'><xs:complexContent><xs:restriction base='t:b'><xs:sequence><xs:any namespace='urn:x' processContents='strict'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>", 0},
    {"element where the base wildcard excludes its namespace", "<xs:complexType name='b'><xs:sequence><xs:any namespace='##other'/></xs:sequence></xs:complexType><xs:complexType name='c'><xs:complexContent><xs:restriction base='t:b'><xs:sequence><xs:element name='x' form='qualified'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>", 3079},
    {"xml:lang needs no schema of its own", "<xs:import namespace='http://www.w3.org/XML/1998/namespace'/><xs:complexType name='c'><xs:attribute ref='xml:lang'/></xs:complexType>", 0},
};

// Compiles each row on its own and checks both the result pointer and, for failing rows, the code
// of the first error. Later errors of the same row aren't compared, so a change in the order of
// checks can change the outcome.
TEST(SchemaParse, ConstraintTable) {
    for (const Case &c : kCases) {
        // Adds the row's label to a failure, as the assertions in the loop share the same source
        // lines for all rows.
        SCOPED_TRACE(c.what);
        // A new list per row keeps the previous row's errors out of firstErrorCode.
        std::vector<Report> reports;
        xmlSchemaPtr s = compile(wrap(c.body), reports);
        // The expectations here don't return from the test, so one bad row still lets the
        // remaining rows run.
        if (c.code == 0) {
            // The first message is printed when the compile fails unexpectedly; the empty check
            // keeps reports[0] from being read when nothing was reported.
            EXPECT_NE(s, nullptr) << (reports.empty() ? "" : reports[0].message);
        } else {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(firstErrorCode(reports), c.code) << (reports.empty() ? "" : reports[0].message);
        }
        // For a failing row s is NULL, which xmlSchemaFree accepts.
        xmlSchemaFree(s);
    }
}

// Pointless prohibitions are dropped with a warning, the schema compiles.
TEST(SchemaParse, PointlessProhibitionsWarn) {
    // Three places where a prohibition has no effect: in an attribute group, in an extension, and
    // as the second of two equal prohibitions in a restriction. In the last, the first prohibition
    // does count, since it removes the optional 'a' inherited from 't:b'.
    const char *bodies[] = {
        "<xs:attributeGroup name='g'><xs:attribute name='a' use='prohibited'/></xs:attributeGroup>",
        "<xs:complexType name='b'><xs:attribute name='a'/></xs:complexType><xs:complexType name='c'>"
        "<xs:complexContent><xs:extension base='t:b'><xs:attribute name='x' use='prohibited'/></xs:extension>"
        "</xs:complexContent></xs:complexType>",
        "<xs:complexType name='b'><xs:attribute name='a'/></xs:complexType><xs:complexType name='c'>"
        "<xs:complexContent><xs:restriction base='t:b'><xs:attribute name='a' use='prohibited'/>"
        "<xs:attribute name='a' use='prohibited'/></xs:restriction></xs:complexContent></xs:complexType>",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        std::vector<Report> reports;
        xmlSchemaPtr s = compile(wrap(body), reports);
        EXPECT_NE(s, nullptr);
        // Stops the test before reports[0] is read from an empty list.
        ASSERT_FALSE(reports.empty());
        // The level matters as much as the text: at error level firstErrorCode would return a code
        // instead of 0.
        EXPECT_EQ(reports[0].level, XML_LEVEL_WARNING);
        EXPECT_NE(reports[0].message.find("Skipping"), std::string::npos) << reports[0].message;
        xmlSchemaFree(s);
    }
}

// The table checks numbers, this test the wording. It compiles the first row, where 'unbounded'
// stands on an element inside 'all', and looks for the allowed range in the message.
TEST(SchemaParse, AllGroupLimitText) {
    std::vector<Report> reports;
    xmlSchemaPtr s = compile(wrap(kCases[0].body), reports);
    ASSERT_EQ(s, nullptr);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].message.find("Invalid value for maxOccurs (must be 0 or 1)"), std::string::npos)
        << reports[0].message;
}

// Counts how many a's the content model of type 'c' accepts.
std::vector<int> acceptedCounts(xmlSchemaPtr s, int upTo) {
    // Declarations are keyed by local name and namespace, so the global type 'c' from wrap is
    // found under 'c' and 'urn:t'.
    auto *t = static_cast<xmlSchemaTypePtr>(xmlHashLookup2(s->typeDecl, X("c"), X("urn:t")));
    std::vector<int> ok;
    // A missing type or a type without an automaton gives an empty list, so the caller's
    // comparison fails instead of a null pointer being followed.
    if (!t || !t->contentModel) return ok;
    for (int n = 0; n <= upTo; n++) {
        // Pushing moves the execution context forward, so each count starts from a new one.
        xmlRegExecCtxtPtr exec = xmlRegNewExecCtxt(t->contentModel, nullptr, nullptr);
        int r = 0;
        // A negative result means the automaton has rejected the input, and pushing stops there.
        // The namespace is null because 'a' is a local, unqualified element.
        for (int i = 0; i < n && r >= 0; i++) r = xmlRegExecPushString2(exec, X("a"), nullptr, nullptr);
        // A null value marks the end of the input. For n = 0 this is the sole push, which tests
        // whether the empty sequence is accepted. After a rejection it is skipped, so r keeps its
        // negative value.
        if (r >= 0) r = xmlRegExecPushString(exec, nullptr, nullptr);
        // Just 1 counts as accepted: 0 means that the input was possible so far but ended before a
        // final state.
        if (r == 1) ok.push_back(n);
        xmlRegFreeExecCtxt(exec);
    }
    return ok;
}

// Nested occurrence bounds must multiply rather than overwrite one another, and a minimum must
// hold when the maximum is huge.
TEST(SchemaParse, NestedCountersCountElements) {
    std::vector<Report> reports;
    // Each of one to three rounds of the sequence takes one or two elements, so the total runs
    // from 1 to 3 * 2 = 6.
    xmlSchemaPtr s = compile(wrap("<xs:complexType name='c'><xs:sequence maxOccurs='3'>"
                                  "<xs:element name='a' maxOccurs='2'/></xs:sequence></xs:complexType>"),
                             reports);
    ASSERT_NE(s, nullptr);
    // Counts 0 to 8 are tried. 0 fails because both minimums are 1, and 7 and 8 lie beyond the
    // product, which shows that the upper bound is enforced.
    EXPECT_EQ(acceptedCounts(s, 8), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    xmlSchemaFree(s);
    // A large bound compiles to a counter, not to copies.
    s = compile(wrap("<xs:complexType name='c'><xs:sequence><xs:element name='a' minOccurs='2' "
                     "maxOccurs='100000000'/></xs:sequence></xs:complexType>"),
                reports);
    ASSERT_NE(s, nullptr);
    // Trying 0 to 3 is enough to see the lower bound: 0 and 1 are refused, 2 and 3 accepted. The
    // upper bound isn't reached here.
    EXPECT_EQ(acceptedCounts(s, 3), (std::vector<int>{2, 3}));
    xmlSchemaFree(s);
}

// Whether the content model of type 'c' accepts the children named by
// the letters of seq (no namespace).
bool accepts(xmlSchemaPtr s, const std::string &seq) {
    auto *t = static_cast<xmlSchemaTypePtr>(xmlHashLookup2(s->typeDecl, X("c"), X("urn:t")));
    // A missing type or model counts as not accepting, so a test that expects a rejection needs
    // its own check that the schema compiled.
    if (!t || !t->contentModel) return false;
    xmlRegExecCtxtPtr exec = xmlRegNewExecCtxt(t->contentModel, nullptr, nullptr);
    int r = 0;
    for (char ch : seq) {
        // The push takes a null-terminated string, so the letter is turned into a one-character
        // name first.
        std::string name(1, ch);
        // Once r is negative the remaining letters are passed over, and the rejection survives to
        // the return.
        if (r >= 0) r = xmlRegExecPushString2(exec, X(name.c_str()), nullptr, nullptr);
    }
    // End of input, needed to tell a complete sequence from a mere prefix of one: with 'a'
    // required, an empty seq is refused here.
    if (r >= 0) r = xmlRegExecPushString(exec, nullptr, nullptr);
    xmlRegFreeExecCtxt(exec);
    return r == 1;
}

// Checks two models whose accepted input isn't plain from the order of the particles: 'all', which
// permits any order, and a reference to a head element, which other elements may replace.
TEST(SchemaParse, AllGroupsAndSubstitutionGroupsInContentModels) {
    std::vector<Report> reports;
    xmlSchemaPtr s = compile(wrap("<xs:complexType name='c'><xs:all><xs:element name='a'/>"
                                  "<xs:element name='b' minOccurs='0'/></xs:all></xs:complexType>"),
                             reports);
    ASSERT_NE(s, nullptr);
    // 'a' is required and 'b' optional, in either order.
    for (const char *ok : {"a", "ab", "ba"}) EXPECT_TRUE(accepts(s, ok)) << ok;
    // The empty string and "b" lack the required 'a'; "aa" and "abb" repeat an element that may
    // occur once.
    for (const char *bad : {"", "b", "aa", "abb"}) EXPECT_FALSE(accepts(s, bad)) << bad;
    xmlSchemaFree(s);
    // A head stands for its members; an abstract head only for them.
    s = compile("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:t='urn:t' targetNamespace='urn:t'>"
                "<xs:complexType name='c'><xs:sequence><xs:element ref='t:h' maxOccurs='2'/></xs:sequence>"
                "</xs:complexType><xs:element name='h' abstract='true'/>"
                "<xs:element name='m' substitutionGroup='t:h'/><xs:element name='n' substitutionGroup='t:m'/>"
                "</xs:schema>",
                reports);
    ASSERT_NE(s, nullptr);
    auto *t = static_cast<xmlSchemaTypePtr>(xmlHashLookup2(s->typeDecl, X("c"), X("urn:t")));
    ASSERT_NE(t, nullptr);
    // Counterpart of accepts for whole names in 'urn:t'. The model refers to global elements,
    // which are qualified, so pushing them with a null namespace as accepts does wouldn't match.
    auto push = [&](std::initializer_list<const char *> names) {
        xmlRegExecCtxtPtr exec = xmlRegNewExecCtxt(t->contentModel, nullptr, nullptr);
        int r = 0;
        for (const char *n : names)
            if (r >= 0) r = xmlRegExecPushString2(exec, X(n), X("urn:t"), nullptr);
        if (r >= 0) r = xmlRegExecPushString(exec, nullptr, nullptr);
        xmlRegFreeExecCtxt(exec);
        return r == 1;
    };
    EXPECT_TRUE(push({"m"}));
    // Substitution is transitive: 'n' names 'm' as its head and 'm' names 'h', so both may stand
    // where 'h' is referenced. Two elements also use up maxOccurs='2'.
    EXPECT_TRUE(push({"n", "m"}));
    // The head is abstract, so it can't appear itself even though the model names it.
    EXPECT_FALSE(push({"h"}));
    // Each of the three names is permitted, but together they exceed the maximum of two.
    EXPECT_FALSE(push({"m", "m", "n"}));
    xmlSchemaFree(s);
}

// Someone running the automaton needs to know which declaration an element matched. This test
// checks that the matched transition hands over the same declaration object that the schema's
// element table holds.
TEST(SchemaParse, TransitionsCarryTheDeclaration) {
    std::vector<Report> reports;
    xmlSchemaPtr s = compile(wrap("<xs:complexType name='c'><xs:sequence><xs:element ref='t:e'/></xs:sequence>"
                                  "</xs:complexType><xs:element name='e' type='xs:int'/>"),
                             reports);
    ASSERT_NE(s, nullptr);
    auto *t = static_cast<xmlSchemaTypePtr>(xmlHashLookup2(s->typeDecl, X("c"), X("urn:t")));
    auto *e = static_cast<xmlSchemaElementDeclPtr>(xmlHashLookup2(s->elemDecl, X("e"), X("urn:t")));
    // Both lookups must succeed before their fields are read below.
    ASSERT_TRUE(t && e);
    // Compares pointers: a reference to xs:int resolves to the shared built-in type object, not to
    // a copy.
    EXPECT_EQ(e->subtypes, xmlSchemaGetBuiltInType(XML_XSD_INT));
    void *seen = nullptr;
    // The callback runs when a transition is taken. It gets the data attached to that transition
    // and writes it through its last argument, which here is the address of seen.
    xmlRegExecCtxtPtr exec = xmlRegNewExecCtxt(
        t->contentModel, [](xmlRegExecCtxtPtr, const xmlChar *, void *transdata, void *data) {
            *static_cast<void **>(data) = transdata;
        }, &seen);
    // One 'e' completes the sequence, so the push itself already reports a final state with 1.
    EXPECT_EQ(xmlRegExecPushString2(exec, X("e"), X("urn:t"), &seen), 1);
    // If the callback had not run, seen would still be null and this would fail.
    EXPECT_EQ(seen, e);
    xmlRegFreeExecCtxt(exec);
    xmlSchemaFree(s);
}

// Captures the dump in memory and compares fragments of it, spacing and line breaks included, so a
// change of layout in the dump breaks this test.
TEST(SchemaParse, DumpListsTheParticleTree) {
    std::vector<Report> reports;
    xmlSchemaPtr s = compile(wrap("<xs:complexType name='c'><xs:sequence maxOccurs='3'><xs:element name='a' "
                                  "maxOccurs='2'/><xs:choice minOccurs='0'><xs:any namespace='##other' maxOccurs='unbounded'/>"
                                  "</xs:choice></xs:sequence></xs:complexType><xs:element name='r' type='t:c' "
                                  "nillable='true'/>"),
                             reports);
    ASSERT_NE(s, nullptr);
    char *buf = nullptr;
    size_t len = 0;
    // The stream allocates and grows buf by itself. Both buf and len are dependable once the
    // stream has been flushed or closed, and the buffer then belongs to the caller.
    FILE *f = open_memstream(&buf, &len);
    xmlSchemaDump(f, s);
    // Closing comes before the copy into out, as it brings buf and len up to date.
    std::fclose(f);
    std::string out(buf, len);
    std::free(buf);
    // rfind with position 0 can match at the start alone, so this is a prefix test, not a search
    // through the text.
    EXPECT_EQ(out.rfind("Schemas: no name, urn:t\n", 0), 0u) << out;
    EXPECT_NE(out.find("Type: 'c' ns 'urn:t' [complex] content: [element] \n"), std::string::npos) << out;
    // Each nesting level adds two spaces, and a bound is printed when it differs from 1: the
    // sequence shows just its maximum of 3 and the choice just its minimum of 0.
    EXPECT_NE(out.find("\n  SEQUENCE max: 3\n    ELEM 'a' max: 2\n    CHOICE min: 0\n      ANY max: unbounded\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("Element (global): 'r' ns 'urn:t'\n  props: [nillable] \n  type: 'c' ns 'urn:t'\n"),
              std::string::npos) << out;
    xmlSchemaFree(s);
    // The first buffer has been freed, so the two variables can serve the second stream, which
    // sets them anew.
    f = open_memstream(&buf, &len);
    // A null schema still yields one line of output.
    xmlSchemaDump(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, len), "Schemas: NULL\n");
    std::free(buf);
}

// Gives each test its own directory for schemas that refer to one another. The files lie side by
// side, so a schemaLocation can be a bare file name, resolved against the document that contains
// it.
class SchemaFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time from
        // using one another's files.
        dir = fs::temp_directory_path() / ("ostrel-xsd-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Removes the directory with whatever the test wrote into it.
    void TearDown() override { fs::remove_all(dir); }
    // Writes one schema and returns its full path. The stream is a temporary, destroyed at the end
    // of its statement, so the text is flushed and the file closed before the path is handed out.
    std::string write(const char *name, const std::string &text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // Works like compile, but starts from a path, which gives relative locations a base to be
    // resolved against. The schema belongs to the caller.
    xmlSchemaPtr compileFile(const std::string &path, std::vector<Report> &reports) {
        xmlSchemaParserCtxtPtr c = xmlSchemaNewParserCtxt(path.c_str());
        xmlSchemaSetParserStructuredErrors(c, collect, &reports);
        xmlSchemaPtr s = xmlSchemaParse(c);
        xmlSchemaFreeParserCtxt(c);
        return s;
    }
};

// The file's only content is an include of its own name. The compile must end with an error rather
// than recurse.
TEST_F(SchemaFiles, IncludingItselfIsAnError) {
    std::vector<Report> reports;
    std::string p = write("a.xsd", wrap("<xs:include schemaLocation='a.xsd'/>"));
    EXPECT_EQ(compileFile(p, reports), nullptr);
    EXPECT_EQ(firstErrorCode(reports), 3050);
}

// The included document has no target namespace, so its components take the one of the including
// document. Its unprefixed type='s' has to follow, or it would point at a name in no namespace.
TEST_F(SchemaFiles, ChameleonIncludeTakesTheNamespace) {
    write("c.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:simpleType name='s'>"
                   "<xs:restriction base='xs:int'/></xs:simpleType><xs:element name='e' type='s'/></xs:schema>");
    std::string p = write("a.xsd", wrap("<xs:include schemaLocation='c.xsd'/><xs:element name='f' type='t:s'/>"));
    std::vector<Report> reports;
    xmlSchemaPtr s = compileFile(p, reports);
    ASSERT_NE(s, nullptr) << (reports.empty() ? "" : reports[0].message);
    auto *e = static_cast<xmlSchemaElementDeclPtr>(xmlHashLookup2(s->elemDecl, X("e"), X("urn:t")));
    ASSERT_NE(e, nullptr);
    // Both the element and the type are found under 'urn:t', and the element's reference leads to
    // that very type object.
    EXPECT_EQ(e->subtypes, xmlHashLookup2(s->typeDecl, X("s"), X("urn:t")));
    xmlSchemaFree(s);
}

// The first import of a namespace wins. The second names a different file for 'urn:b', which is
// reported as a warning, so the schema still compiles.
TEST_F(SchemaFiles, SecondImportOfANamespaceIsSkippedWithAWarning) {
    write("b1.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:b'>"
                    "<xs:element name='one'/></xs:schema>");
    write("b2.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:b'>"
                    "<xs:element name='two'/></xs:schema>");
    std::string p = write("a.xsd", wrap("<xs:import namespace='urn:b' schemaLocation='b1.xsd'/>"
                                        "<xs:import namespace='urn:b' schemaLocation='b2.xsd'/>"));
    std::vector<Report> reports;
    xmlSchemaPtr s = compileFile(p, reports);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].code, 3083);
    EXPECT_EQ(reports[0].level, XML_LEVEL_WARNING);
    EXPECT_NE(xmlHashLookup2(s->elemDecl, X("one"), X("urn:b")), nullptr);
    // The element from b2.xsd is absent, which shows that the second document was left out and not
    // merged with the first.
    EXPECT_EQ(xmlHashLookup2(s->elemDecl, X("two"), X("urn:b")), nullptr);
    xmlSchemaFree(s);
}

// Inside a redefinition, base='t:s' means the original type although the new one has the same
// name. References elsewhere, even in the original file, must end up at the new type.
TEST_F(SchemaFiles, RedefinitionRestrictsTheOriginal) {
    write("o.xsd", wrap("<xs:simpleType name='s'><xs:restriction base='xs:int'/></xs:simpleType>"
                        "<xs:element name='e' type='t:s'/>"));
    std::string p = write("a.xsd", wrap("<xs:redefine schemaLocation='o.xsd'><xs:simpleType name='s'>"
                                        "<xs:restriction base='t:s'><xs:maxInclusive value='5'/></xs:restriction>"
                                        "</xs:simpleType></xs:redefine>"));
    std::vector<Report> reports;
    xmlSchemaPtr s = compileFile(p, reports);
    ASSERT_NE(s, nullptr) << (reports.empty() ? "" : reports[0].message);
    auto *t = static_cast<xmlSchemaTypePtr>(xmlHashLookup2(s->typeDecl, X("s"), X("urn:t")));
    ASSERT_NE(t, nullptr);
    // The next line goes two steps up the chain, so the first step is checked here.
    ASSERT_NE(t->baseType, nullptr);
    // The chain runs from the new 's' to the original 's' and then to xs:int. If the new type had
    // replaced its own base, the second step wouldn't arrive at xs:int.
    EXPECT_EQ(t->baseType->baseType, xmlSchemaGetBuiltInType(XML_XSD_INT));
    auto *e = static_cast<xmlSchemaElementDeclPtr>(xmlHashLookup2(s->elemDecl, X("e"), X("urn:t")));
    // 'e' is declared in o.xsd next to the original type, yet it has to use the restricted one.
    EXPECT_EQ(e->subtypes, t);
    xmlSchemaFree(s);
}

// The path is never written. The failure must reach the handler, which is set after the context is
// created, so it has to be reported during the parse.
TEST_F(SchemaFiles, MissingMainDocument) {
    std::vector<Report> reports;
    EXPECT_EQ(compileFile((dir / "none.xsd").string(), reports), nullptr);
    EXPECT_EQ(firstErrorCode(reports), 1757);
}

// Covers null and empty arguments, the error handler accessors, and who owns a document that the
// caller parsed.
TEST(SchemaParse, ContextEntryPoints) {
    EXPECT_EQ(xmlSchemaNewParserCtxt(nullptr), nullptr);
    EXPECT_EQ(xmlSchemaNewMemParserCtxt(nullptr, 3), nullptr);
    // A length of 0 is refused even with a valid pointer.
    EXPECT_EQ(xmlSchemaNewMemParserCtxt("x", 0), nullptr);
    EXPECT_EQ(xmlSchemaNewDocParserCtxt(nullptr), nullptr);
    EXPECT_EQ(xmlSchemaParse(nullptr), nullptr);
    EXPECT_EQ(xmlSchemaGetParserErrors(nullptr, nullptr, nullptr, nullptr), -1);
    // Both release functions accept null, which lets callers free a failed result without a test.
    xmlSchemaFree(nullptr);
    xmlSchemaFreeParserCtxt(nullptr);

    // The caller's document stays the caller's, through the schema's life.
    std::string text = wrap("<xs:element name='e' type='xs:int'/>");
    // Parsed by the test itself, so it has to be freed here and not by the schema.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "d.xsd", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    xmlSchemaParserCtxtPtr c = xmlSchemaNewDocParserCtxt(doc);
    xmlSchemaValidityErrorFunc err = nullptr;
    xmlSchemaValidityWarningFunc warn = nullptr;
    void *data = nullptr;
    int token = 0;
    // With both handlers null, the address of token can still be recognised when the getter
    // returns the user data.
    xmlSchemaSetParserErrors(c, nullptr, nullptr, &token);
    EXPECT_EQ(xmlSchemaGetParserErrors(c, &err, &warn, &data), 0);
    EXPECT_EQ(data, &token);
    xmlSchemaPtr s = xmlSchemaParse(c);
    xmlSchemaFreeParserCtxt(c);
    ASSERT_NE(s, nullptr);
    // Marks the document as not owned by the schema, so that freeing the schema leaves it alone.
    EXPECT_EQ(s->preserve, 1);
    EXPECT_NE(xmlHashLookup2(s->elemDecl, X("e"), X("urn:t")), nullptr);
    // The order is deliberate: the schema goes first, and the document is then read to show that
    // it has survived.
    xmlSchemaFree(s);
    EXPECT_NE(xmlDocGetRootElement(doc), nullptr);
    xmlFreeDoc(doc);

    // Not a schema.
    std::vector<Report> reports;
    // The input is well-formed XML, so the error concerns its root element, not the syntax.
    EXPECT_EQ(compile("<doc/>", reports), nullptr);
    EXPECT_EQ(firstErrorCode(reports), 3028);
}

// Checks facets directly, without a schema around them. One facet object is reused, with its kind
// and value replaced before a check, so each result depends on the last values assigned.
TEST(SchemaParse, CheckFacet) {
    xmlSchemaFacetPtr f = xmlSchemaNewFacet();
    f->type = XML_XSD_KIND_FACET_TOTALDIGITS;
    f->value = X("0");
    // totalDigits must be positive, so 0 is refused while 3 below is accepted.
    EXPECT_NE(xmlSchemaCheckFacet(f, xmlSchemaGetBuiltInType(XML_XSD_DECIMAL), nullptr), 0);
    f->value = X("3");
    EXPECT_EQ(xmlSchemaCheckFacet(f, xmlSchemaGetBuiltInType(XML_XSD_DECIMAL), nullptr), 0);
    // The check has also computed the value, which can now be read as a number. It therefore has
    // to come after a successful check.
    EXPECT_EQ(xmlSchemaGetFacetValueAsULong(f), 3u);
    f->type = XML_XSD_KIND_FACET_WHITESPACE;
    f->value = X("collapse");
    EXPECT_EQ(xmlSchemaCheckFacet(f, xmlSchemaGetBuiltInType(XML_XSD_STRING), nullptr), 0);
    // For whiteSpace the check turns the word into an enum value stored in the facet itself.
    EXPECT_EQ(f->whitespace, XML_XSD_WHITESPACE_COLLAPSE);
    f->value = X("squash");
    // 'squash' isn't one of preserve, replace and collapse.
    EXPECT_NE(xmlSchemaCheckFacet(f, xmlSchemaGetBuiltInType(XML_XSD_STRING), nullptr), 0);
    f->type = XML_XSD_KIND_FACET_MAXINCLUSIVE;
    f->value = X("2001-01-01");
    // A bound is read as a value of the given type, so the same text is valid for a date and, on
    // the next line, invalid for an integer.
    EXPECT_EQ(xmlSchemaCheckFacet(f, xmlSchemaGetBuiltInType(XML_XSD_DATE), nullptr), 0);
    EXPECT_NE(xmlSchemaCheckFacet(f, xmlSchemaGetBuiltInType(XML_XSD_INT), nullptr), 0);
    // A null facet gives -1, which keeps a bad call apart from a bad facet value.
    EXPECT_EQ(xmlSchemaCheckFacet(nullptr, xmlSchemaGetBuiltInType(XML_XSD_INT), nullptr), -1);
    xmlSchemaFreeFacet(f);
}

// Swallows messages during the allocation sweep. An actual function is needed, because passing
// null to xmlSetGenericErrorFunc brings back the default handler, which prints.
void quietGeneric(void *, const char *, ...) {}

// Compiles one schema repeatedly while allocations are made to fail, and checks that no run leaves
// memory behind. The schema mixes facets, a pattern, wildcards, an extension, a substitution group
// and a key, so that failures land in many different stages of the compile.
TEST(SchemaParse, AllocationFailures) {
    std::string text = wrap(
        "<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:maxInclusive value='9'/>"
        "<xs:pattern value='[0-9]'/><xs:enumeration value='1'/></xs:restriction></xs:simpleType>"
        "<xs:complexType name='b'><xs:sequence><xs:element name='a' type='t:s' maxOccurs='3'/>"
        "<xs:any namespace='##other' minOccurs='0'/></xs:sequence><xs:attribute name='x' default='1'/>"
        "</xs:complexType><xs:complexType name='c'><xs:complexContent><xs:extension base='t:b'>"
        "<xs:choice><xs:element ref='t:h'/></xs:choice></xs:extension></xs:complexContent></xs:complexType>"
        "<xs:element name='h'/><xs:element name='m' substitutionGroup='t:h'/>"
        "<xs:element name='r' type='t:c'><xs:key name='k'><xs:selector xpath='t:a'/><xs:field xpath='.'/></xs:key></xs:element>");
    // The built-in types are shared and outlive a single compile. Creating them before the hooks
    // are installed keeps their memory from being counted as a leak of the first run.
    xmlSchemaInitTypes();
    // The sweep's reports (the document parser's too) stay off stderr.
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    xmlSetGenericErrorFunc(nullptr, quietGeneric);
    // Installed after the setup above, so that text and the built-in types are allocated without
    // interference.
    ostrel::test::AllocFailHooks hooks;
    auto r = ostrel::test::allocFailSweep([&](size_t n) {
        hooks.failAt(n);
        xmlSchemaParserCtxtPtr c = xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size()));
        // Creating the context may be what fails, and then there is nothing to free.
        if (!c) return;
        xmlSchemaSetParserStructuredErrors(c, [](void *, xmlErrorPtr) {}, nullptr);
        xmlSchemaPtr s = xmlSchemaParse(c);
        // s is NULL when the compile failed. Schema and context are both released within the run,
        // so whatever remains afterwards counts as leaked.
        xmlSchemaFree(s);
        xmlSchemaFreeParserCtxt(c);
    });
    // The two handlers are library-wide settings, not part of a context. Without this reset, later
    // tests in the same process would run with their messages suppressed.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    // Guards against a sweep that ends early: without enough runs, zero leaks would prove little.
    EXPECT_GT(r.runs, 100u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace
