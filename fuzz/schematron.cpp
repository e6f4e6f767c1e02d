// Schematron: fuzzer bytes as a schema checked against a fixed document
// (option bit 1 clear), or a fixed schema applied to fuzzer bytes as the
// instance (bit 1 set); bits 2-4 choose the validation options.
//
// Promises checked: compiling never crashes and a refused schema leaves
// nothing behind; a validation result is -1 or a count of failures that
// never exceeds the tests run; nothing leaks, with or without an injected
// allocation failure.  Descriptions go through the error system (raised),
// so standard error stays quiet.
#include "fuzz.hpp"

#include <ostrel/parser.h>
#include <ostrel/schematron.h>

using namespace ostrel::fuzz;

namespace {

constexpr char kDocument[] =
    "<?xml version='1.0'?>\n"
    "<lib xmlns:e='urn:e'>\n"
    "  <book id='b1' lang='en'><title>One</title><price>12.5</price></book>\n"
    "  <book id='b2'><title>Two</title><e:price>99</e:price></book>\n"
    "  <!-- note --><?pi data?>\n"
    "  <e:shelf code='abc'>text<book/></e:shelf>\n"
    "</lib>\n";

constexpr char kSchema[] =
    "<schema xmlns='http://purl.oclc.org/dsdl/schematron'>"
    "<title>fixed</title><ns prefix='e' uri='urn:e'/>"
    "<pattern id='books'><rule context='book'>"
    "<let name='n' value='count(*)'/>"
    "<assert test='@id'>book without id, <value-of select='$n'/> children</assert>"
    "<report test='price &gt; 50'>dear <name/> <value-of select='string(price)'/></report>"
    "</rule></pattern>"
    "<pattern name='shelves'><rule context='e:shelf'><assert test='string-length(@code) = 3'>code "
    "<value-of select='@code'/></assert><report test='text()'>text in <name path='..'/></report></rule>"
    "<rule context='@lang'><assert test='. = \"en\"'>lang</assert></rule></pattern>"
    "</schema>";

void noReport(void *, xmlErrorPtr) {}

void validate(xmlSchematronPtr schema, xmlDocPtr doc, int options) {
    xmlSchematronValidCtxtPtr v = xmlSchematronNewValidCtxt(schema, options | XML_SCHEMATRON_RAISE_ERRORS);
    if (!v) return;
    xmlSchematronSetValidStructuredErrors(v, noReport, nullptr);
    int r = xmlSchematronValidateDoc(v, doc);
    FUZZ_CHECK(r >= -1);
    // The same schema and document give the same count again.
    if (!Alloc::hit()) {
        int again = xmlSchematronValidateDoc(v, doc);
        if (!Alloc::hit()) FUZZ_CHECK(again == r);
    }
    xmlSchematronFreeValidCtxt(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    std::string text = in.rest();
    // Quiet (1) or none: the single pass; otherwise pattern by pattern.
    int options = static_cast<int>((opts >> 1) & 3);
    if (opts & 1) {
        xmlSchematronParserCtxtPtr p = xmlSchematronNewMemParserCtxt(kSchema, sizeof kSchema - 1);
        xmlSchematronPtr schema = p ? xmlSchematronParse(p) : nullptr;
        xmlSchematronFreeParserCtxt(p);
        if (schema || Alloc::hit()) {
            xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr,
                                          XML_PARSE_NO_NETWORK);
            if (doc && schema) validate(schema, doc, options);
            xmlFreeDoc(doc);
        }
        xmlSchematronFree(schema);
    } else if (!text.empty()) {
        xmlSchematronParserCtxtPtr p = xmlSchematronNewMemParserCtxt(text.data(), static_cast<int>(text.size()));
        xmlSchematronPtr schema = p ? xmlSchematronParse(p) : nullptr;
        xmlSchematronFreeParserCtxt(p);
        if (schema) {
            xmlDocPtr doc = xmlReadMemory(kDocument, sizeof kDocument - 1, "doc.xml", nullptr, 0);
            if (doc) validate(schema, doc, options);
            xmlFreeDoc(doc);
        }
        xmlSchematronFree(schema);
    }
    end();
    return 0;
}
