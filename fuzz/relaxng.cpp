// RELAX NG: fuzzer bytes as a grammar checked against a fixed instance
// (option bit 1 clear), or a fixed grammar applied to fuzzer bytes as the
// instance (bit 1 set).  In the first form the input is the grammar up to
// the first NUL, and the rest is served as the document of any include or
// externalRef whose URL ends in "b.rng"; no other resource is read.
//
// Promises checked: a grammar comes back only when no error was reported;
// its dumps complete; a tree validation gives the same verdict twice and
// the same verdict as the text reader's push validation; nothing leaks,
// with or without an injected allocation failure.
#include "fuzz.hpp"

#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/reader.h>
#include <ostrel/relaxng.h>

#include <cstring>

using namespace ostrel::fuzz;

namespace {

constexpr char kDocument[] =
    "<?xml version='1.0'?>\n"
    "<lib xmlns:e='urn:e' version='2'>\n"
    "  <book id='b1' lang='en'><title>One</title><price>12.5</price></book>\n"
    "  <book id='b2'><title>Two</title><e:price>99</e:price><tag>a b c</tag></book>\n"
    "  <!-- note --><?pi data?>\n"
    "  <e:shelf code='abc'>text<book/>more</e:shelf>\n"
    "</lib>\n";

constexpr char kGrammar[] =
    "<grammar xmlns='http://relaxng.org/ns/structure/1.0' ns='urn:d'"
    " datatypeLibrary='http://www.w3.org/2001/XMLSchema-datatypes'>"
    "<start><element name='lib'><optional><attribute name='version'><data type='int'>"
    "<param name='minInclusive'>1</param></data></attribute></optional>"
    "<zeroOrMore><choice><ref name='book'/><ref name='shelf'/></choice></zeroOrMore></element></start>"
    "<define name='book'><element name='book'><interleave>"
    "<optional><attribute name='id'><data type='NCName'/></attribute></optional>"
    "<optional><attribute name='lang'><choice><value>en</value><value type='string'>fr</value></choice>"
    "</attribute></optional>"
    "<optional><element name='title'><text/></element></optional>"
    "<optional><element><anyName><except><nsName/></except></anyName><data type='decimal'/></element></optional>"
    "<zeroOrMore><element name='tag'><list><oneOrMore><data type='token'>"
    "<param name='pattern'>[a-z]+</param></data></oneOrMore></list></element></zeroOrMore>"
    "</interleave></element></define>"
    "<define name='shelf'><element ns='urn:e' name='shelf'><attribute name='code'><data type='string'>"
    "<param name='length'>3</param></data></attribute><mixed><zeroOrMore><ref name='book'/></zeroOrMore>"
    "</mixed></element></define>"
    "</grammar>";

std::string gSecond;

xmlParserInputPtr loader(const char *URL, const char *, xmlParserCtxtPtr ctxt) {
    size_t n = URL ? std::strlen(URL) : 0;
    if (n < 5 || std::strcmp(URL + n - 5, "b.rng") != 0) return nullptr;
    return xmlNewStringInputStream(ctxt, X(gSecond));
}

int gErrors;
void countErrors(void *, xmlErrorPtr e) {
    if (e->level >= XML_LEVEL_ERROR) gErrors++;
}
void noReport(void *, xmlErrorPtr) {}

FILE *sink() {
    static FILE *f = std::fopen("/dev/null", "w");
    return f;
}

xmlRelaxNGPtr compile(const char *text, size_t len) {
    xmlRelaxNGParserCtxtPtr p = xmlRelaxNGNewMemParserCtxt(text, static_cast<int>(len));
    if (!p) return nullptr;
    gErrors = 0;
    xmlRelaxNGSetParserStructuredErrors(p, countErrors, nullptr);
    xmlRelaxNGPtr schema = xmlRelaxNGParse(p);
    xmlRelaxNGFreeParserCtxt(p);
    if (schema) {
        FUZZ_CHECK(gErrors == 0);
        xmlRelaxNGDump(sink(), schema);
        xmlRelaxNGDumpTree(sink(), schema);
    }
    return schema;
}

// Tree verdict (0 valid, 1 invalid, -1 failure).
int treeVerdict(xmlRelaxNGPtr schema, xmlDocPtr doc) {
    xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(schema);
    if (!v) return -1;
    xmlRelaxNGSetValidStructuredErrors(v, noReport, nullptr);
    int r = xmlRelaxNGValidateDoc(v, doc);
    if (r >= 0 && !Alloc::hit()) {
        int again = xmlRelaxNGValidateDoc(v, doc);
        if (!Alloc::hit()) FUZZ_CHECK((again == 0) == (r == 0));
    }
    xmlRelaxNGFreeValidCtxt(v);
    return r < 0 ? -1 : (r == 0 ? 0 : 1);
}

// Reader verdict, same scale; -1 also for a document the reader refuses.
int readerVerdict(xmlRelaxNGPtr schema, const char *text, size_t len) {
    xmlTextReaderPtr r = xmlReaderForMemory(text, static_cast<int>(len), "in.xml", nullptr, XML_PARSE_NO_NETWORK);
    if (!r) return -1;
    xmlTextReaderSetStructuredErrorHandler(r, noReport, nullptr);
    int ret = -1;
    if (xmlTextReaderRelaxNGSetSchema(r, schema) == 0) {
        int k;
        while ((k = xmlTextReaderRead(r)) == 1) {
        }
        if (k == 0) ret = xmlTextReaderIsValid(r) == 1 ? 0 : 1;
    }
    xmlFreeTextReader(r);
    return ret;
}

void check(xmlRelaxNGPtr schema, const char *text, size_t len) {
    xmlDocPtr doc = xmlReadMemory(text, static_cast<int>(len), "in.xml", nullptr, XML_PARSE_NO_NETWORK);
    if (!doc) return;
    int tree = treeVerdict(schema, doc);
    xmlFreeDoc(doc);
    int reader = readerVerdict(schema, text, len);
    if (tree >= 0 && reader >= 0 && !Alloc::hit()) FUZZ_CHECK(tree == reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = (initOnce(), xmlRelaxNGInitTypes(), xmlSetExternalEntityLoader(loader), true);
    (void)once;
    Reader in(data, size);
    unsigned opts = begin(in);
    if (opts & 1) {
        std::string text = in.rest();
        xmlRelaxNGPtr schema = compile(kGrammar, sizeof kGrammar - 1);
        FUZZ_CHECK(schema || Alloc::hit());
        if (schema) check(schema, text.data(), text.size());
        xmlRelaxNGFree(schema);
    } else {
        std::string grammar = in.str();
        gSecond = in.rest();
        if (!grammar.empty()) {
            xmlRelaxNGPtr schema = compile(grammar.data(), grammar.size());
            if (schema) check(schema, kDocument, sizeof kDocument - 1);
            xmlRelaxNGFree(schema);
        }
    }
    end();
    return 0;
}
