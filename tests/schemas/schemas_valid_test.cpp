// XML Schema instance validation: a table of (schema, instance, first
// error code) per constraint family, each validated through the tree,
// through the stream and through the text reader, which must agree; then
// the context's interface, the reports' texts, defaults in the tree, the
// SAX plug, and allocation failures.
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"

namespace {

// Only changes the pointer type: xmlChar is an unsigned char, so a string literal needs this cast
// before it can be passed as a name, version or namespace. Nothing is copied, and the result lives
// as long as the argument does.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Has the variadic signature of the library's generic and validity error callbacks and drops what
// it gets. It serves as the process-wide generic handler in two tests and as a recognisable
// non-null function in the context test.
void quiet(void *, const char *, ...) {}

// Wraps the body of a test schema in a fixed xs:schema element. Because elementFormDefault is
// qualified, local elements belong to urn:t and match instances that declare xmlns='urn:t'.
// Attributes have no such default, so a plain a='1' matches a local attribute declaration, while a
// reference to a global one needs the t: prefix, as in t:g='x'. Inside the body, t: also names the
// schema's own types, keys and elements.
std::string schemaText(const std::string &body) {
    return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:t='urn:t' targetNamespace='urn:t' elementFormDefault='qualified'>" + body +
           "</xs:schema>";
}

// Compiles schema text from memory. A schema error is reported as a failure of the running test,
// so the expected codes in the tables can only concern instances. The result may be null and is
// not checked here; the caller owns it and releases it with xmlSchemaFree.
xmlSchemaPtr compile(const std::string &text) {
    xmlSchemaParserCtxtPtr p = xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size()));
    // The receiver is set before the parse because the reports are raised during it. The lambda
    // captures nothing, so it converts to the plain function pointer the interface wants.
    xmlSchemaSetParserStructuredErrors(p, [](void *, xmlErrorPtr e) { ADD_FAILURE() << e->message; }, nullptr);
    xmlSchemaPtr s = xmlSchemaParse(p);
    xmlSchemaFreeParserCtxt(p);
    return s;
}

// Collects the reports of one validation run. Nothing resets it, so a new object is needed for a
// run whose first code and count are to be looked at alone.
struct Seen {
    int first = 0;
    int count = 0;
    std::vector<std::string> messages;
};

// Structured error receiver; data must point to a Seen that outlives the context or reader it is
// registered with.
void record(void *data, xmlErrorPtr e) {
    auto *s = static_cast<Seen *>(data);
    // Keeps only errors from the schema validator. The reader's handler can also be given parser
    // reports, for example about the unbound prefix in <u:r>, and counting those would spoil the
    // comparison of codes and counts between the three routes. Warnings are dropped too.
    if (e->domain != XML_DOMAIN_SCHEMASV || e->level < XML_LEVEL_ERROR) return;
    // Zero means no error so far, so only the first code is kept; a run reporting 1834 and then
    // 1824 keeps 1834.
    if (!s->first) s->first = e->code;
    s->count++;
    // A null message is stored as an empty string, since a std::string must not be built from a
    // null pointer. The vector thus stays as long as count.
    s->messages.push_back(e->message ? e->message : "");
}

// What one route returned, with its reports. For the tree and the stream, result is the
// validator's own return value; viaReader makes one up from the reader's validity flag and the
// first code seen.
struct Outcome {
    int result;
    Seen seen;
};

// Parses the whole document first and then validates the finished tree. Parser options are 0, so
// entity references are not asked to be replaced while parsing, which leaves them to the tree
// walk. The options argument goes to the validator, not to the parser.
Outcome viaTree(xmlSchemaPtr s, const std::string &doc, int options = 0) {
    Outcome o{};
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "t.xml", nullptr, 0);
    EXPECT_NE(d, nullptr) << doc;
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
    // The context keeps the address of o.seen, a local, so it has to be freed before the function
    // returns.
    xmlSchemaSetValidStructuredErrors(v, record, &o.seen);
    xmlSchemaSetValidOptions(v, options);
    o.result = xmlSchemaValidateDoc(v, d);
    xmlSchemaFreeValidCtxt(v);
    xmlFreeDoc(d);
    return o;
}

// Validates while parsing, with no tree built by the test. It takes the same schema and the same
// receiver as viaTree, so that any difference in the result comes from the route.
Outcome viaStream(xmlSchemaPtr s, const std::string &doc) {
    Outcome o{};
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
    xmlSchemaSetValidStructuredErrors(v, record, &o.seen);
    xmlParserInputBufferPtr b =
        xmlParserInputBufferCreateMem(doc.data(), static_cast<int>(doc.size()), XML_CHAR_ENCODING_NONE);
    // The input buffer is handed over with this call and is not freed here. The allocation test
    // relies on the same rule, as it never frees its buffer and still expects no leak. The two
    // null arguments mean that no user SAX table and no user data are attached.
    o.result = xmlSchemaValidateStream(v, b, XML_CHAR_ENCODING_NONE, nullptr, nullptr);
    xmlSchemaFreeValidCtxt(v);
    return o;
}

// The reader's verdict: 0 valid, else the first error code.
Outcome viaReader(xmlSchemaPtr s, const std::string &doc) {
    Outcome o{};
    xmlTextReaderPtr r = xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), "t.xml", nullptr, 0);
    xmlTextReaderSetStructuredErrorHandler(r, record, &o.seen);
    // The schema has to be attached before the first read, because validation follows the parse
    // from the root element on.
    EXPECT_EQ(xmlTextReaderSetSchema(r, s), 0);
    int rc;
    // Reads to the end without looking at the nodes, since the verdict is only complete once the
    // root has been closed. Read returns 1 for a node, 0 at the end and a negative value on
    // failure, so the 0 expected after the loop means the document was well-formed, even where it
    // is invalid.
    while ((rc = xmlTextReaderRead(r)) == 1) {
    }
    EXPECT_EQ(rc, 0);
    o.result = xmlTextReaderIsValid(r) == 1 ? 0 : o.seen.first;
    xmlFreeTextReader(r);
    return o;
}

// One row of the table. The members are pointers to string literals, so copying a Case into the
// test parameter is cheap and leaves nothing to free.
struct Case {
    const char *family;
    const char *schema;    // inside xs:schema, target namespace urn:t
    const char *instance;  // the root takes xmlns='urn:t'
    int firstError;        // 0: valid
};

// Starts with a space so that literal concatenation can put it straight after another attribute:
// "<r xmlns='urn:t'" XSI " xsi:nil='true'/>" becomes one start tag.
#define XSI " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"

// Neighbouring rows often share a schema and differ only in the instance, which pins down what
// triggers the code. Comparisons go by value, not by spelling: with an xs:int key, k='1' and
// k='01' are duplicates and give 1877, a='01' satisfies fixed='1', and the decimal 1 satisfies
// fixed='1.0'. An empty element takes the default 5 and is valid, but a single space counts as
// content, is checked as an xs:int and gives 1824. A new row needs only a body for schemaText and
// an instance.
const Case kCases[] = {
    // Content models through the automata.
    {"sequence", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'/><xs:element name='b' "
                 "maxOccurs='2'/></xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'><a/><b/><b/></r>", 0},
    {"sequence", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'/><xs:element name='b'/>"
                 "</xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'><b/></r>", 1871},
    {"sequence", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'/><xs:element name='b'/>"
                 "</xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'><a/></r>", 1871},
    {"all", "<xs:element name='r'><xs:complexType><xs:all><xs:element name='a'/><xs:element name='b'/></xs:all>"
            "</xs:complexType></xs:element>",
     "<r xmlns='urn:t'><b/><a/></r>", 0},
    {"substitution", "<xs:element name='h'/><xs:element name='m' substitutionGroup='t:h'/><xs:element name='r'>"
                     "<xs:complexType><xs:sequence><xs:element ref='t:h' maxOccurs='3'/></xs:sequence>"
                     "</xs:complexType></xs:element>",
     "<r xmlns='urn:t'><m/><h/></r>", 0},
    {"root", "<xs:element name='r'/>", "<q xmlns='urn:t'/>", 1845},
    // An unbound prefix stays in the name, in the stream as in the tree.
    {"root", "<xs:element name='r'><xs:complexType/></xs:element>", "<r xmlns='urn:t' u:a='1'/>", 1866},
    {"root", "<xs:element name='r'/>", "<u:r xmlns='urn:t'/>", 1845},
    {"text", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'/></xs:sequence>"
             "</xs:complexType></xs:element>",
     "<r xmlns='urn:t'>\n <a/>\n</r>", 0},
    {"text", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'/></xs:sequence>"
             "</xs:complexType></xs:element>",
     "<r xmlns='urn:t'>x<a/></r>", 1843},
    {"empty", "<xs:element name='r'><xs:complexType/></xs:element>", "<r xmlns='urn:t'><a/></r>", 1841},
    {"simple content", "<xs:element name='r'><xs:complexType><xs:simpleContent><xs:extension base='xs:int'/>"
                       "</xs:simpleContent></xs:complexType></xs:element>",
     "<r xmlns='urn:t'><a/></r>", 1842},
    {"simple type", "<xs:element name='r' type='xs:int'/>", "<r xmlns='urn:t'><a/></r>", 1828},
    {"simple type", "<xs:element name='r' type='xs:int'/>", "<r xmlns='urn:t' a='1'>1</r>", 1827},
    // Simple values and facets: the facet's code comes first.
    {"atomic", "<xs:element name='r' type='xs:int'/>", "<r xmlns='urn:t'> 12 </r>", 0},
    {"atomic", "<xs:element name='r' type='xs:int'/>", "<r xmlns='urn:t'>x</r>", 1824},
    {"facet", "<xs:element name='r'><xs:simpleType><xs:restriction base='xs:int'><xs:maxInclusive value='5'/>"
              "</xs:restriction></xs:simpleType></xs:element>",
     "<r xmlns='urn:t'>6</r>", 1834},
    {"facet", "<xs:element name='r'><xs:simpleType><xs:restriction base='xs:string'><xs:enumeration value='a'/>"
              "</xs:restriction></xs:simpleType></xs:element>",
     "<r xmlns='urn:t'>b</r>", 1840},
    {"list", "<xs:element name='r'><xs:simpleType><xs:restriction><xs:simpleType><xs:list itemType='xs:int'/>"
             "</xs:simpleType><xs:maxLength value='2'/></xs:restriction></xs:simpleType></xs:element>",
     "<r xmlns='urn:t'>1 2 3</r>", 1832},
    {"union", "<xs:element name='r'><xs:simpleType><xs:union memberTypes='xs:int xs:boolean'/></xs:simpleType>"
              "</xs:element>",
     "<r xmlns='urn:t'>maybe</r>", 1826},
    // Entity references: the tree walk validates their replacement, as the
    // stream sees it.
    {"entity", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int' "
               "maxOccurs='3'/></xs:sequence></xs:complexType></xs:element>",
     "<!DOCTYPE r [<!ENTITY e '<a>1</a><a>2</a>'>]><r xmlns='urn:t'>&e;<a>3</a></r>", 0},
    {"entity", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int' "
               "maxOccurs='3'/></xs:sequence></xs:complexType></xs:element>",
     "<!DOCTYPE r [<!ENTITY e '<a>x</a>'>]><r xmlns='urn:t'>&e;</r>", 1824},
    {"qname", "<xs:element name='r' type='xs:QName'/>", "<r xmlns='urn:t' xmlns:p='urn:p'>p:x</r>", 0},
    {"qname", "<xs:element name='r' type='xs:QName'/>", "<r xmlns='urn:t'>q:x</r>", 1824},
    // Attributes.
    {"attribute", "<xs:element name='r'><xs:complexType><xs:attribute name='a' use='required'/></xs:complexType>"
                  "</xs:element>",
     "<r xmlns='urn:t'/>", 1868},
    {"attribute", "<xs:element name='r'><xs:complexType/></xs:element>", "<r xmlns='urn:t' b='1'/>", 1866},
    {"attribute", "<xs:element name='r'><xs:complexType><xs:anyAttribute namespace='##other'/></xs:complexType>"
                  "</xs:element>",
     "<r xmlns='urn:t' b='1'/>", 1867},
    {"attribute", "<xs:element name='r'><xs:complexType><xs:attribute name='a' type='xs:int' fixed='1'/>"
                  "</xs:complexType></xs:element>",
     "<r xmlns='urn:t' a='01'/>", 0},
    {"attribute", "<xs:element name='r'><xs:complexType><xs:attribute name='a' type='xs:int' fixed='1'/>"
                  "</xs:complexType></xs:element>",
     "<r xmlns='urn:t' a='2'/>", 1874},
    {"attribute", "<xs:element name='r'><xs:complexType><xs:attribute name='a' type='xs:int'/></xs:complexType>"
                  "</xs:element>",
     "<r xmlns='urn:t' a='x'/>", 1824},
    {"attribute wildcard", "<xs:element name='r'><xs:complexType><xs:anyAttribute namespace='##other'/>"
                           "</xs:complexType></xs:element>",
     "<r xmlns='urn:t' xmlns:o='urn:o' o:b='1'/>", 1878},
    {"attribute wildcard", "<xs:element name='r'><xs:complexType><xs:anyAttribute namespace='##other' "
                           "processContents='lax'/></xs:complexType></xs:element>",
     "<r xmlns='urn:t' xmlns:o='urn:o' o:b='1'/>", 0},
    {"attribute wildcard", "<xs:attribute name='g' type='xs:int'/><xs:element name='r'><xs:complexType>"
                           "<xs:anyAttribute namespace='##targetNamespace'/></xs:complexType></xs:element>",
     "<r xmlns='urn:t' xmlns:t='urn:t' t:g='x'/>", 1824},
    // Element wildcards.
    {"wildcard", "<xs:element name='r'><xs:complexType><xs:sequence><xs:any namespace='##other'/></xs:sequence>"
                 "</xs:complexType></xs:element>",
     "<r xmlns='urn:t'><o xmlns='urn:o'/></r>", 1845},
    {"wildcard", "<xs:element name='r'><xs:complexType><xs:sequence><xs:any namespace='##other' "
                 "processContents='lax'/></xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'><o xmlns='urn:o'><x/></o></r>", 0},
    {"wildcard", "<xs:element name='r'><xs:complexType><xs:sequence><xs:any namespace='##other' "
                 "processContents='skip'/></xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'><o xmlns='urn:o' a='1'>anything<t:r xmlns:t='urn:t'/></o></r>", 0},
    {"wildcard", "<xs:element name='r'><xs:complexType><xs:sequence><xs:any namespace='##any' "
                 "processContents='lax'/></xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'><r>x</r></r>", 1843},  // the lax child takes the global declaration
    // xsi:nil.
    {"nil", "<xs:element name='r' nillable='true' type='xs:int'/>", "<r xmlns='urn:t'" XSI " xsi:nil='true'/>", 0},
    {"nil", "<xs:element name='r' nillable='true'><xs:complexType><xs:sequence><xs:element name='a'/>"
            "</xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'" XSI " xsi:nil='true'><a/></r>", 1848},
    {"nil", "<xs:element name='r' type='xs:int'/>", "<r xmlns='urn:t'" XSI " xsi:nil='true'/>", 1847},
    {"nil", "<xs:element name='r' nillable='true' type='xs:int' fixed='1'/>",
     "<r xmlns='urn:t'" XSI " xsi:nil='true'/>", 1849},
    // xsi:type.
    {"xsi:type", "<xs:complexType name='b'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
                 "<xs:complexType name='d'><xs:complexContent><xs:extension base='t:b'><xs:sequence>"
                 "<xs:element name='c'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>"
                 "<xs:element name='r' type='t:b'/>",
     "<r xmlns='urn:t' xmlns:t='urn:t'" XSI " xsi:type='t:d'><a/><c/></r>", 0},
    {"xsi:type", "<xs:element name='r' type='xs:int'/>", "<r xmlns='urn:t'" XSI " xsi:type='xs:nothing' "
                                                         "xmlns:xs='http://www.w3.org/2001/XMLSchema'>1</r>",
     1851},
    {"xsi:type", "<xs:element name='r' type='xs:int'/>",
     "<r xmlns='urn:t'" XSI " xsi:type='xs:string' xmlns:xs='http://www.w3.org/2001/XMLSchema'>1</r>", 1852},
    {"xsi:type", "<xs:element name='r' type='xs:int'/>", "<r xmlns='urn:t'" XSI " xsi:type='q:int'>1</r>", 1824},
    {"xsi:type", "<xs:complexType name='b' block='extension'><xs:sequence/></xs:complexType>"
                 "<xs:complexType name='d'><xs:complexContent><xs:extension base='t:b'/></xs:complexContent>"
                 "</xs:complexType><xs:element name='r' type='t:b'/>",
     "<r xmlns='urn:t' xmlns:t='urn:t'" XSI " xsi:type='t:d'/>", 1852},
    {"abstract", "<xs:element name='r' abstract='true'/>", "<r xmlns='urn:t'/>", 1846},
    {"abstract", "<xs:complexType name='a' abstract='true'/><xs:element name='r' type='t:a'/>", "<r xmlns='urn:t'/>",
     1876},
    // Values constraints of elements.
    {"fixed", "<xs:element name='r' type='xs:decimal' fixed='1.0'/>", "<r xmlns='urn:t'>1</r>", 0},
    {"fixed", "<xs:element name='r' type='xs:decimal' fixed='1.0'/>", "<r xmlns='urn:t'>2</r>", 1858},
    {"fixed", "<xs:element name='r' fixed='x'><xs:complexType mixed='true'><xs:sequence><xs:element name='a' "
              "minOccurs='0'/></xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'>y</r>", 1857},
    {"default", "<xs:element name='r' type='xs:int' default='5'/>", "<r xmlns='urn:t'/>", 0},
    {"default", "<xs:element name='r' type='xs:int' default='5'/>", "<r xmlns='urn:t'> </r>", 1824},
    // Identity constraints.
    {"key", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='9'><xs:complexType>"
            "<xs:attribute name='k' type='xs:int'/></xs:complexType></xs:element></xs:sequence></xs:complexType>"
            "<xs:key name='k'><xs:selector xpath='t:i'/><xs:field xpath='@k'/></xs:key></xs:element>",
     "<r xmlns='urn:t'><i k='1'/><i k='2'/></r>", 0},
    {"key", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='9'><xs:complexType>"
            "<xs:attribute name='k' type='xs:int'/></xs:complexType></xs:element></xs:sequence></xs:complexType>"
            "<xs:key name='k'><xs:selector xpath='t:i'/><xs:field xpath='@k'/></xs:key></xs:element>",
     "<r xmlns='urn:t'><i k='1'/><i k='01'/></r>", 1877},
    {"key", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='9'><xs:complexType>"
            "<xs:attribute name='k' type='xs:int'/></xs:complexType></xs:element></xs:sequence></xs:complexType>"
            "<xs:key name='k'><xs:selector xpath='t:i'/><xs:field xpath='@k'/></xs:key></xs:element>",
     "<r xmlns='urn:t'><i k='1'/><i/></r>", 1877},
    {"unique", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' type='xs:string' "
               "maxOccurs='9'/></xs:sequence></xs:complexType><xs:unique name='u'><xs:selector xpath='t:i'/>"
               "<xs:field xpath='.'/></xs:unique></xs:element>",
     "<r xmlns='urn:t'><i>a</i><i>b</i><i>a</i></r>", 1877},
    {"keyref", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='9'>"
               "<xs:complexType><xs:attribute name='k' type='xs:int'/><xs:attribute name='ref' type='xs:int'/>"
               "</xs:complexType></xs:element></xs:sequence></xs:complexType><xs:key name='k'>"
               "<xs:selector xpath='t:i'/><xs:field xpath='@k'/></xs:key><xs:keyref name='kr' refer='t:k'>"
               "<xs:selector xpath='t:i'/><xs:field xpath='@ref'/></xs:keyref></xs:element>",
     "<r xmlns='urn:t'><i k='1'/><i k='2' ref='1'/></r>", 0},
    {"keyref", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='9'>"
               "<xs:complexType><xs:attribute name='k' type='xs:int'/><xs:attribute name='ref' type='xs:int'/>"
               "</xs:complexType></xs:element></xs:sequence></xs:complexType><xs:key name='k'>"
               "<xs:selector xpath='t:i'/><xs:field xpath='@k'/></xs:key><xs:keyref name='kr' refer='t:k'>"
               "<xs:selector xpath='t:i'/><xs:field xpath='@ref'/></xs:keyref></xs:element>",
     "<r xmlns='urn:t'><i k='1'/><i k='2' ref='3'/></r>", 1877},
    // IDs and references.
    {"id", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='9'><xs:complexType>"
           "<xs:attribute name='id' type='xs:ID'/><xs:attribute name='to' type='xs:IDREFS'/></xs:complexType>"
           "</xs:element></xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t'><i id='a'/><i id='b' to='a b'/></r>", 0},
    {"id", "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='9'><xs:complexType>"
           "<xs:attribute name='id' type='xs:ID'/></xs:complexType></xs:element></xs:sequence></xs:complexType>"
           "</xs:element>",
     "<r xmlns='urn:t'><i id='a'/><i id='a'/></r>", 1824},
    {"id", "<xs:element name='r'><xs:complexType><xs:attribute name='to' type='xs:IDREF'/></xs:complexType>"
           "</xs:element>",
     "<r xmlns='urn:t' to='nowhere'/>", 1824},
    // A duplicate ID value matched through the attribute wildcard.
    {"id", "<xs:attribute name='gid' type='xs:ID'/><xs:element name='r'><xs:complexType><xs:sequence>"
           "<xs:element name='i' maxOccurs='9'><xs:complexType><xs:anyAttribute namespace='##targetNamespace'/>"
           "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>",
     "<r xmlns='urn:t' xmlns:t='urn:t'><i t:gid='a'/><i t:gid='a'/></r>", 1824},
    // Two ID attributes on one element, one of them through the wildcard.
    {"id", "<xs:attribute name='gid' type='xs:ID'/><xs:element name='r'><xs:complexType>"
           "<xs:attribute name='id' type='xs:ID'/><xs:anyAttribute namespace='##targetNamespace'/>"
           "</xs:complexType></xs:element>",
     "<r xmlns='urn:t' xmlns:t='urn:t' id='a' t:gid='b'/>", 1870},
    {"id", "<xs:attribute name='g1' type='xs:ID'/><xs:attribute name='g2' type='xs:ID'/><xs:element name='r'>"
           "<xs:complexType><xs:anyAttribute namespace='##targetNamespace'/></xs:complexType></xs:element>",
     "<r xmlns='urn:t' xmlns:t='urn:t' t:g1='a' t:g2='b'/>", 1869},
};

// Needs no state of its own; it only carries the row through GetParam.
class Families : public testing::TestWithParam<Case> {};

// Compiles the row's schema once and runs the three routes on it in turn, so it also shows that a
// compiled schema can be used again after a failed validation. The tree is checked against the
// table and the other two routes against the tree, so an error in the table shows up once, while a
// disagreement names the route that differs.
TEST_P(Families, TreeStreamAndReaderAgree) {
    const Case &c = GetParam();
    xmlSchemaPtr s = compile(schemaText(c.schema));
    // Stops here on a null schema, because the routes would otherwise run with no schema at all,
    // which the validator accepts as a different mode of working.
    ASSERT_NE(s, nullptr) << c.schema;
    Outcome tree = viaTree(s, c.instance);
    Outcome stream = viaStream(s, c.instance);
    Outcome reader = viaReader(s, c.instance);
    // On a mismatch the first message is printed as well, if there is one; a row that wrongly
    // passes has no message to show.
    EXPECT_EQ(tree.seen.first, c.firstError) << c.family << ": " << c.instance
                                             << (tree.seen.messages.empty() ? "" : "\n" + tree.seen.messages[0]);
    EXPECT_EQ(tree.result == 0, c.firstError == 0);
    // An invalid document gives a positive code. This separates it from the -1 that stands for a
    // wrong call or an internal failure, which the check above would let through as merely
    // non-zero.
    if (c.firstError) {
        EXPECT_GT(tree.result, 0);
    }
    EXPECT_EQ(stream.result, tree.result) << c.instance;
    EXPECT_EQ(stream.seen.first, tree.seen.first) << c.instance;
    // Comparing the counts catches a route that finds the right first error but then reports more
    // or fewer of those that follow.
    EXPECT_EQ(stream.seen.count, tree.seen.count) << c.instance;
    // The reader is held to the first code and the verdict only, as viaReader's result is not a
    // return value of the validator.
    EXPECT_EQ(reader.seen.first, tree.seen.first) << c.instance;
    EXPECT_EQ(reader.result == 0, tree.result == 0) << c.instance;
    xmlSchemaFree(s);
}

// Makes one test per row, named by its index in the table, so inserting a row in the middle
// renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Constraints, Families, testing::ValuesIn(kCases));

// Schema shared by the interface, defaults and SAX tests. The defaults are chosen to show
// something: ' x  y ' has to be collapsed by xs:token, q lives in the target namespace because of
// form='qualified', and a is an optional xs:int that may occur twice. The caller frees the result.
xmlSchemaPtr simpleSchema() {
    return compile(schemaText("<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' "
                              "type='xs:int' default='5' minOccurs='0' maxOccurs='2'/></xs:sequence>"
                              "<xs:attribute name='d' default=' x  y '><xs:simpleType><xs:restriction "
                              "base='xs:token'/></xs:simpleType></xs:attribute><xs:attribute name='q' "
                              "form='qualified' default='z'/></xs:complexType></xs:element>"));
}

// Takes one context through its setters, getters and several validations in a row, so the order of
// the steps matters: later checks depend on the receiver and options set earlier.
TEST(SchemaValid, ContextInterface) {
    xmlSchemaPtr s = simpleSchema();
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(xmlSchemaSetValidOptions(v, XML_SCHEMA_VALIDATE_CREATE_DEFAULTS), 0);
    // An unknown option is refused, and the getter on the next line shows that the refused call
    // leaves the earlier setting in place.
    EXPECT_EQ(xmlSchemaSetValidOptions(v, 2), -1);
    EXPECT_EQ(xmlSchemaValidCtxtGetOptions(v), XML_SCHEMA_VALIDATE_CREATE_DEFAULTS);
    EXPECT_EQ(xmlSchemaValidCtxtGetOptions(nullptr), -1);
    EXPECT_EQ(xmlSchemaIsValid(nullptr), -1);
    EXPECT_EQ(xmlSchemaGetValidErrors(nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(xmlSchemaValidCtxtGetParserCtxt(v), nullptr);
    xmlSchemaValidityErrorFunc err = nullptr;
    xmlSchemaValidityWarningFunc warn = nullptr;
    void *data = nullptr;
    // The context itself is passed as user data merely to have a pointer that can be recognised
    // when it is read back.
    xmlSchemaSetValidErrors(v, quiet, nullptr, v);
    EXPECT_EQ(xmlSchemaGetValidErrors(v, &err, &warn, &data), 0);
    EXPECT_NE(err, nullptr);
    EXPECT_EQ(data, v);
    Seen seen;
    xmlSchemaSetValidStructuredErrors(v, record, &seen);
    EXPECT_EQ(xmlSchemaGetValidErrors(v, &err, &warn, &data), 0);
    EXPECT_EQ(err, nullptr);  // the structured receiver replaces them
    // No document element.
    xmlDocPtr empty = xmlNewDoc(X("1.0"));
    // A document without a root gives a positive code, not -1: the call was correct and the
    // document is what fails. xmlSchemaIsValid then answers for this latest run.
    EXPECT_EQ(xmlSchemaValidateDoc(v, empty), 1872);
    EXPECT_EQ(xmlSchemaIsValid(v), 0);
    // The document node is cast to a plain node on purpose; validating one element requires an
    // element node, so the call is refused.
    EXPECT_EQ(xmlSchemaValidateOneElement(v, reinterpret_cast<xmlNodePtr>(empty)), -1);
    xmlFreeDoc(empty);
    // The file name given appears in reports; the context is reusable.
    xmlSchemaValidateSetFilename(v, "named.xml");
    // The length is given by hand and must match the literal: 17 bytes for the start tag, 4 for
    // <b/> and 4 for </r> make 25. The document is read with a null URL, so it brings no file name
    // of its own.
    xmlDocPtr d = xmlReadMemory("<r xmlns='urn:t'><b/></r>", 25, nullptr, nullptr, 0);
    EXPECT_EQ(xmlSchemaValidateDoc(v, d), 1871);
    xmlFreeDoc(d);
    // A valid document straight after a failing one on the same context: the result must be 0 and
    // the validity flag must go back to 1, so no error state may be carried over.
    d = xmlReadMemory("<r xmlns='urn:t'><a>1</a></r>", 29, nullptr, nullptr, 0);
    EXPECT_EQ(xmlSchemaValidateDoc(v, d), 0);
    EXPECT_EQ(xmlSchemaIsValid(v), 1);
    EXPECT_EQ(xmlSchemaValidateOneElement(v, xmlDocGetRootElement(d)), 0);
    xmlFreeDoc(d);
    xmlSchemaFreeValidCtxt(v);
    // A context can be created without a schema. Validating a single element with it is refused,
    // whereas validating a whole document falls back on the schema locations in the instance, as
    // the last test shows.
    xmlSchemaValidCtxtPtr none = xmlSchemaNewValidCtxt(nullptr);
    d = xmlReadMemory("<r/>", 4, nullptr, nullptr, 0);
    EXPECT_EQ(xmlSchemaValidateOneElement(none, xmlDocGetRootElement(d)), -1);  // no schema
    xmlFreeDoc(d);
    xmlSchemaFreeValidCtxt(none);
    xmlSchemaFree(s);
}

// Compares the first message of a run byte for byte, including the final newline. Names appear as
// {namespace}local, and an attribute without a namespace as its bare name.
TEST(SchemaValid, ReportTexts) {
    struct Text {
        // The rows are picked for the parts that vary: the expected-children list, facet numbers,
        // the enumeration set, and a value with a percent sign. '%x' must come out unchanged,
        // which shows that the instance's text is not used as a format string.
        const char *schema, *instance, *message;
    } texts[] = {
        {"<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'/><xs:element name='b'/>"
         "</xs:sequence></xs:complexType></xs:element>",
         "<r xmlns='urn:t'><a/></r>",
         "Element '{urn:t}r': Missing child element(s). Expected is ( {urn:t}b ).\n"},
        {"<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'/></xs:sequence>"
         "</xs:complexType></xs:element>",
         "<r xmlns='urn:t'><c/>text<d/></r>",
         "Element '{urn:t}c': This element is not expected. Expected is ( {urn:t}a ).\n"},
        {"<xs:element name='r'><xs:complexType><xs:attribute name='a' use='required'/></xs:complexType>"
         "</xs:element>",
         "<r xmlns='urn:t'/>", "Element '{urn:t}r': The attribute 'a' is required but missing.\n"},
        {"<xs:element name='r'><xs:simpleType><xs:restriction><xs:simpleType><xs:list itemType='xs:int'/>"
         "</xs:simpleType><xs:maxLength value='2'/></xs:restriction></xs:simpleType></xs:element>",
         "<r xmlns='urn:t'>1 2 3</r>",
         "Element '{urn:t}r': [facet 'maxLength'] The value has a length of '3'; this exceeds the allowed maximum "
         "length of '2'.\n"},
        {"<xs:element name='r'><xs:simpleType><xs:restriction base='xs:string'><xs:enumeration value='a'/>"
         "<xs:enumeration value='b'/></xs:restriction></xs:simpleType></xs:element>",
         "<r xmlns='urn:t'>c</r>",
         "Element '{urn:t}r': [facet 'enumeration'] The value 'c' is not an element of the set {'a', 'b'}.\n"},
        {"<xs:element name='r' type='xs:int'/>", "<r xmlns='urn:t'>%x</r>",
         "Element '{urn:t}r': '%x' is not a valid value of the atomic type 'xs:int'.\n"},
    };
    // Every row gets a new schema and a new Outcome, so the counts are those of a single run.
    for (const Text &t : texts) {
        xmlSchemaPtr s = compile(schemaText(t.schema));
        Outcome o = viaTree(s, t.instance);
        // Guards the access to messages[0] below; an empty vector would make that undefined.
        ASSERT_FALSE(o.seen.messages.empty()) << t.instance;
        EXPECT_EQ(o.seen.messages[0], t.message);
        // An unexpected child is reported once: not its siblings, nor the
        // parent's missing children.
        EXPECT_EQ(o.seen.count, std::strstr(t.message, "facet") ? 2 : 1) << t.instance;
        xmlSchemaFree(s);
    }
}

// Validation changes the document here. The root has neither d nor q, and its first a is empty, so
// two attributes and one text have to be added, while the second a already has the value 3 and
// needs nothing.
TEST(SchemaValid, DefaultsCreatedInTheTree) {
    xmlSchemaPtr s = simpleSchema();
    std::string doc = "<r xmlns='urn:t'><a/><a>3</a></r>";
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, 0);
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
    // Has to be set before the validation, since the defaults are added while the tree is walked.
    xmlSchemaSetValidOptions(v, XML_SCHEMA_VALIDATE_CREATE_DEFAULTS);
    EXPECT_EQ(xmlSchemaValidateDoc(v, d), 0);
    xmlNodePtr r = xmlDocGetRootElement(d);
    // The lookups return a copy that the caller must release with xmlFree, here and for the two
    // values below. The ASSERT comes first because comparing a null pointer as a string would
    // report the loss of the attribute less clearly.
    xmlChar *dv = xmlGetNoNsProp(r, X("d"));
    ASSERT_NE(dv, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(dv), "x y");  // normalised by the type
    xmlFree(dv);
    // Looked up by namespace, because form='qualified' puts the attribute in urn:t; a default
    // created without a namespace would not be found this way.
    xmlChar *qv = xmlGetNsProp(r, X("q"), X("urn:t"));
    ASSERT_NE(qv, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(qv), "z");
    xmlFree(qv);
    // xmlFirstElementChild returns a node that still belongs to the tree, so only the content
    // string is freed. The default has become the element's text.
    xmlChar *first = xmlNodeGetContent(xmlFirstElementChild(r));
    EXPECT_STREQ(reinterpret_cast<char *>(first), "5");
    xmlFree(first);
    // The defaulted tree is valid again.
    EXPECT_EQ(xmlSchemaValidateDoc(v, d), 0);
    xmlSchemaFreeValidCtxt(v);
    xmlFreeDoc(d);
    xmlSchemaFree(s);
}

// A global counter, because the stream validation below passes null as user data and the callback
// has no other place to count. It has to be set to 0 before a run that is to be checked.
int gStarts = 0;
// Matches the startElementNs signature and ignores its arguments; it counts calls, whatever the
// element's name or validity.
void countStart(void *, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **, int, int,
                const xmlChar **) {
    gStarts++;
}

// Goes from refused SAX tables to a plug placed by the stream validation and then to one placed by
// hand. The same context serves throughout, so a plug has to be taken out before the context is
// used for the next document.
TEST(SchemaValid, SaxPlug) {
    xmlSchemaPtr s = simpleSchema();
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
    // A SAX1 table is refused.
    xmlSAXHandler sax1{};
    // Any value other than XML_SAX2_MAGIC marks a table without the namespace-aware callbacks that
    // the validator needs to see elements with their namespaces.
    sax1.initialized = 1;
    xmlSAXHandlerPtr p1 = &sax1;
    void *data = nullptr;
    EXPECT_EQ(xmlSchemaSAXPlug(v, &p1, &data), nullptr);
    xmlSAXHandler sax2{};
    sax2.initialized = XML_SAX2_MAGIC;
    // This table carries the SAX2 mark but sets only the old startElement callback, so the mark
    // alone is not enough to be accepted.
    sax2.startElement = [](void *, const xmlChar *, const xmlChar **) {};
    xmlSAXHandlerPtr p2 = &sax2;
    EXPECT_EQ(xmlSchemaSAXPlug(v, &p2, &data), nullptr);  // SAX1 element callbacks only
    EXPECT_EQ(xmlSchemaSAXUnplug(nullptr), -1);
    // Plugged, the user's callbacks still run with the user's data.
    xmlSAXHandler user{};
    user.initialized = XML_SAX2_MAGIC;
    user.startElementNs = countStart;
    gStarts = 0;
    std::string doc = "<r xmlns='urn:t'><a>x</a></r>";
    Seen seen;
    xmlSchemaSetValidStructuredErrors(v, record, &seen);
    xmlParserInputBufferPtr b =
        xmlParserInputBufferCreateMem(doc.data(), static_cast<int>(doc.size()), XML_CHAR_ENCODING_NONE);
    // The x in <a> is not an xs:int, hence 1824. The count of 2 checked next covers r and a, so
    // the user's callbacks run alongside the validator's for an invalid document too.
    EXPECT_EQ(xmlSchemaValidateStream(v, b, XML_CHAR_ENCODING_NONE, &user, nullptr), 1824);
    EXPECT_EQ(gStarts, 2);
    // A plug placed by hand and taken out again restores the table.
    xmlSAXHandlerPtr table = &user;
    // The address of the counter is only a value to recognise afterwards; countStart does not read
    // it.
    void *userData = &gStarts;
    // The plug takes the addresses of both variables and replaces the table pointer in place. They
    // must therefore stay alive until the unplug, which writes the former values back through
    // them.
    xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(v, &table, &userData);
    ASSERT_NE(plug, nullptr);
    EXPECT_NE(table, &user);
    EXPECT_EQ(xmlSchemaSAXUnplug(plug), 0);
    EXPECT_EQ(table, &user);
    EXPECT_EQ(userData, &gStarts);
    // A well-formedness error gives the parser's code.
    b = xmlParserInputBufferCreateMem("<r", 2, XML_CHAR_ENCODING_NONE);
    // The input breaks off inside the start tag, so the document is not well-formed. The result is
    // positive, as for an invalid document, while the two calls after it give -1: one has neither
    // context nor input, the other a file that cannot be opened.
    EXPECT_GT(xmlSchemaValidateStream(v, b, XML_CHAR_ENCODING_NONE, nullptr, nullptr), 0);
    EXPECT_EQ(xmlSchemaValidateStream(nullptr, nullptr, XML_CHAR_ENCODING_NONE, nullptr, nullptr), -1);
    EXPECT_EQ(xmlSchemaValidateFile(v, "/nonexistent.xml", 0), -1);
    xmlSchemaFreeValidCtxt(v);
    xmlSchemaFree(s);
}

// Repeats a validation with an allocation made to fail at changing points and requires that no run
// leaks. The schema combines a key, a keyref, IDs, a default attribute and simple content, so that
// failures also fall into the code behind those features.
TEST(SchemaValid, AllocationFailures) {
    xmlSchemaPtr s = compile(schemaText(
        "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='i' maxOccurs='9'><xs:complexType>"
        "<xs:simpleContent><xs:extension base='xs:string'><xs:attribute name='k' type='xs:int'/>"
        "<xs:attribute name='id' type='xs:ID'/><xs:attribute name='d' default='1'/></xs:extension>"
        "</xs:simpleContent></xs:complexType></xs:element></xs:sequence></xs:complexType>"
        "<xs:key name='k'><xs:selector xpath='t:i'/><xs:field xpath='@k'/></xs:key>"
        "<xs:keyref name='kr' refer='t:k'><xs:selector xpath='t:i'/><xs:field xpath='.'/></xs:keyref>"
        "</xs:element>"));
    ASSERT_NE(s, nullptr);
    // The third i repeats the key value 2, so a run that is not disturbed returns 1877. An invalid
    // document is used because the reporting of errors then comes under test as well.
    std::string doc = "<r xmlns='urn:t'><i k='1' id='a'>1</i><i k='2' id='b'>1</i><i k='2'>x</i></r>";
    // The schema and this tree are built before the hooks exist, so in tree mode only the
    // validator's own allocations can fail. In stream mode the parse happens inside the sweep and
    // is covered too.
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, 0);
    // These handlers are global to the library and would otherwise print for the many runs that
    // fail on purpose. They must be put back to null at the end, or later tests in the same
    // process would lose their messages.
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    xmlSetGenericErrorFunc(nullptr, quiet);
    // Mode 0 validates the tree, mode 1 the stream.
    for (int mode = 0; mode < 2; mode++) {
        // Declared inside the loop, so the first mode's hooks are destroyed before the second mode
        // makes its own, and before the document and schema are freed at the end.
        ostrel::test::AllocFailHooks hooks;
        auto r = ostrel::test::allocFailSweep([&](size_t n) {
            // Armed before the first allocation of the run, so creating the context can be what
            // fails.
            hooks.failAt(n);
            xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
            // A failed creation leaves nothing to free, so this run simply ends.
            if (!v) return;
            xmlSchemaSetValidStructuredErrors(v, [](void *, xmlErrorPtr) {}, nullptr);
            int ret;
            if (mode == 0) {
                ret = xmlSchemaValidateDoc(v, d);
            } else {
                xmlParserInputBufferPtr b =
                    xmlParserInputBufferCreateMem(doc.data(), static_cast<int>(doc.size()), XML_CHAR_ENCODING_NONE);
                ret = xmlSchemaValidateStream(v, b, XML_CHAR_ENCODING_NONE, nullptr, nullptr);
            }
            // The code is only checked when no allocation failed. After a failure the return value
            // is left open; what counts then is that the run ends and leaks nothing.
            if (!hooks.hitFailure()) {
                EXPECT_EQ(ret, 1877);
            }
            xmlSchemaFreeValidCtxt(v);
        });
        // Guards against a sweep that passes because it hardly ran: a validation of this size has
        // to go through more than 20 runs.
        EXPECT_GT(r.runs, 20u);
        EXPECT_EQ(r.leakyRuns, 0u) << "mode " << mode << ": first leak at " << r.firstLeak;
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlFreeDoc(d);
    xmlSchemaFree(s);
}

}  // namespace

namespace {

// Unlike record, this keeps warnings and stores their code negated, so one list of integers shows
// both level and order: {-1879, 1845} is a warning 1879 followed by an error 1845. Reports from
// other domains are left out.
void recordWarnings(void *data, xmlErrorPtr e) {
    auto *codes = static_cast<std::vector<int> *>(data);
    if (e->domain == XML_DOMAIN_SCHEMASV) codes->push_back(e->level == XML_LEVEL_WARNING ? -e->code : e->code);
}

// Without a schema, the instance's schema locations are compiled; a
// location that cannot be read is a warning, and a location's text never
// becomes markup of the generated schema document.
TEST(SchemaValid, SchemaFromInstanceLocations) {
    // The process id keeps test processes that run at the same time from writing to, or removing,
    // each other's schema file.
    std::string xsd = "/tmp/ostrel-valid-" + std::to_string(getpid()) + ".xsd";
    {
        std::FILE *f = std::fopen(xsd.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The schema has no target namespace, which is what xsi:noNamespaceSchemaLocation requires
        // and why the instances below have no xmlns.
        std::fputs("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r' type='xs:int'/>"
                   "</xs:schema>", f);
        // Closed before the first validation, since the text may still sit in the stream's buffer
        // until then.
        std::fclose(f);
    }
    // The instances are std::string, not literals, because they contain the path made at run time.
    // In the third row the file is missing, so a warning comes first, r then has no declaration
    // and 1845 follows; the warning does not become the result. In the last row the real path
    // stands inside the attribute's value. If it were taken as an include, r would be declared, 1
    // would be a valid xs:int and the result would be 0, so 1845 shows that the value stayed one
    // location.
    struct Run {
        std::string instance;
        int result;
        std::vector<int> codes;  // warnings negative
    } runs[] = {
        {"<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='" + xsd + "'>1</r>",
         0, {}},
        {"<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='" + xsd + "'>x</r>",
         1824, {1824}},
        {"<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
         "xsi:noNamespaceSchemaLocation='/nonexistent/none.xsd'/>",
         1845, {-1879, 1845}},
        // The quote ends nothing: no include of the real schema is smuggled in.
        {"<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
         "xsi:noNamespaceSchemaLocation=\"/nonexistent/a'/&gt;&lt;xs:include schemaLocation='" + xsd + "\">1</r>",
         1845, {-1879, 1845}},
    };
    // Reports that reach no receiver of their own go to the generic handler, which prints to
    // stderr unless it is replaced. It is a global setting and is restored after the loop.
    xmlSetGenericErrorFunc(nullptr, quiet);
    for (const Run &r : runs) {
        // Runs the instance as a tree and then as a stream against the same expected result and
        // codes.
        for (int mode = 0; mode < 2; mode++) {
            std::vector<int> codes;
            // A new context per run, as the schema compiled from one instance's location must not
            // serve the next one. The null schema is what makes the validator look at the
            // locations.
            xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(nullptr);
            xmlSchemaSetValidStructuredErrors(v, recordWarnings, &codes);
            int ret;
            if (mode == 0) {
                // The tree is given a URL but the stream below is not, so the locations in the
                // table are absolute paths and do not depend on a base.
                xmlDocPtr d = xmlReadMemory(r.instance.data(), static_cast<int>(r.instance.size()), "/tmp/i.xml",
                                            nullptr, XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
                ret = xmlSchemaValidateDoc(v, d);
                xmlFreeDoc(d);
            } else {
                xmlParserInputBufferPtr b = xmlParserInputBufferCreateMem(
                    r.instance.data(), static_cast<int>(r.instance.size()), XML_CHAR_ENCODING_NONE);
                ret = xmlSchemaValidateStream(v, b, XML_CHAR_ENCODING_NONE, nullptr, nullptr);
            }
            xmlSchemaFreeValidCtxt(v);
            EXPECT_EQ(ret, r.result) << r.instance;
            // Compares the whole list, so a missing warning, an additional report or a changed
            // order fails even when the result is right.
            EXPECT_EQ(codes, r.codes) << r.instance;
        }
    }
    xmlSetGenericErrorFunc(nullptr, nullptr);
    // Removes the schema file only after the last run, because the contexts read it again for each
    // document that names it.
    std::remove(xsd.c_str());
}

}  // namespace
