// XML Schema validation of the records corpus (tools/gen/gen_corpus.py)
// against the schema below, which describes it: the tree (parse, then
// xmlSchemaValidateDoc; and validation of a tree already read), the stream
// (xmlSchemaValidateStream over the bytes in memory), the text reader with
// its schema hook, and Xerces-C's validating SAX2 parser (grammar loaded
// and cached before timing) when it is installed.  Bytes per second are
// the corpus' bytes.
#include <benchmark/benchmark.h>

#include <ostrel/ostrel.h>

#include <cstring>
#include <string>

#include "corpus.hpp"

#ifdef OSTREL_HAVE_XERCES
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>
#endif

namespace {

const char kRecordsXsd[] = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="records">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="record" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="name" type="xs:string"/>
              <xs:element name="price">
                <xs:simpleType><xs:restriction base="xs:decimal"><xs:minInclusive value="0"/>
                  <xs:fractionDigits value="2"/></xs:restriction></xs:simpleType>
              </xs:element>
              <xs:element name="qty" type="xs:nonNegativeInteger"/>
              <xs:element name="city" type="xs:token"/>
              <xs:element name="note" type="xs:string"/>
            </xs:sequence>
            <xs:attribute name="id" type="xs:ID" use="required"/>
            <xs:attribute name="kind" type="xs:NCName" use="required"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

xmlSchemaPtr recordsSchema() {
    static xmlSchemaPtr s = [] {
        xmlSchemaParserCtxtPtr p = xmlSchemaNewMemParserCtxt(kRecordsXsd, static_cast<int>(sizeof(kRecordsXsd) - 1));
        xmlSchemaPtr r = xmlSchemaParse(p);
        xmlSchemaFreeParserCtxt(p);
        return r;
    }();
    return s;
}

const std::string *records(benchmark::State &state) {
    const std::string &text = bench::corpus("records");
    if (text.empty()) {
        state.SkipWithError("records corpus missing (make bench generates it)");
        return nullptr;
    }
    if (!recordsSchema()) {
        state.SkipWithError("the records schema does not compile");
        return nullptr;
    }
    return &text;
}

void done(benchmark::State &state, const std::string &text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_XsdTreeParseAndValidate(benchmark::State &state) {
    const std::string *text = records(state);
    if (!text) return;
    for (auto _ : state) {
        xmlDocPtr d = xmlReadMemory(text->data(), static_cast<int>(text->size()), "records.xml", nullptr, 0);
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(recordsSchema());
        if (xmlSchemaValidateDoc(v, d) != 0) state.SkipWithError("invalid");
        xmlSchemaFreeValidCtxt(v);
        xmlFreeDoc(d);
    }
    done(state, *text);
}
BENCHMARK(BM_XsdTreeParseAndValidate)->Unit(benchmark::kMillisecond);

void BM_XsdTreeValidateOnly(benchmark::State &state) {
    const std::string *text = records(state);
    if (!text) return;
    xmlDocPtr d = xmlReadMemory(text->data(), static_cast<int>(text->size()), "records.xml", nullptr, 0);
    for (auto _ : state) {
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(recordsSchema());
        if (xmlSchemaValidateDoc(v, d) != 0) state.SkipWithError("invalid");
        xmlSchemaFreeValidCtxt(v);
    }
    xmlFreeDoc(d);
    done(state, *text);
}
BENCHMARK(BM_XsdTreeValidateOnly)->Unit(benchmark::kMillisecond);

void BM_XsdStream(benchmark::State &state) {
    const std::string *text = records(state);
    if (!text) return;
    for (auto _ : state) {
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(recordsSchema());
        xmlParserInputBufferPtr b =
            xmlParserInputBufferCreateMem(text->data(), static_cast<int>(text->size()), XML_CHAR_ENCODING_NONE);
        if (xmlSchemaValidateStream(v, b, XML_CHAR_ENCODING_NONE, nullptr, nullptr) != 0)
            state.SkipWithError("invalid");
        xmlSchemaFreeValidCtxt(v);
    }
    done(state, *text);
}
BENCHMARK(BM_XsdStream)->Unit(benchmark::kMillisecond);

void BM_XsdReader(benchmark::State &state) {
    const std::string *text = records(state);
    if (!text) return;
    for (auto _ : state) {
        xmlTextReaderPtr r = xmlReaderForMemory(text->data(), static_cast<int>(text->size()), "records.xml", nullptr, 0);
        xmlTextReaderSetSchema(r, recordsSchema());
        while (xmlTextReaderRead(r) == 1) {
        }
        if (xmlTextReaderIsValid(r) != 1) state.SkipWithError("invalid");
        xmlFreeTextReader(r);
    }
    done(state, *text);
}
BENCHMARK(BM_XsdReader)->Unit(benchmark::kMillisecond);

// The parse alone, events to an empty SAX2 table: the floor under the
// stream figure.
void BM_ParseOnlyBaseline(benchmark::State &state) {
    const std::string *text = records(state);
    if (!text) return;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    for (auto _ : state) {
        xmlParserCtxtPtr p = xmlCreateMemoryParserCtxt(text->data(), static_cast<int>(text->size()));
        std::memcpy(p->saxHandler, &sax, sizeof(sax));
        xmlParseDocument(p);
        if (!p->wellFormed) state.SkipWithError("not well-formed");
        if (p->document) xmlFreeDoc(p->document);
        xmlFreeParserCtxt(p);
    }
    done(state, *text);
}
BENCHMARK(BM_ParseOnlyBaseline)->Unit(benchmark::kMillisecond);

#ifdef OSTREL_HAVE_XERCES
namespace xc = XERCES_CPP_NAMESPACE;

struct CountErrors : xc::DefaultHandler {
    int errors = 0;
    void error(const xc::SAXParseException &) override { errors++; }
    void fatalError(const xc::SAXParseException &) override { errors++; }
};

void BM_XercesSax2Validating(benchmark::State &state) {
    const std::string *text = records(state);
    if (!text) return;
    static bool init = (xc::XMLPlatformUtils::Initialize(), true);
    (void)init;
    xc::SAX2XMLReader *parser = xc::XMLReaderFactory::createXMLReader();
    parser->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, true);
    parser->setFeature(xc::XMLUni::fgSAX2CoreValidation, true);
    parser->setFeature(xc::XMLUni::fgXercesDynamic, false);
    parser->setFeature(xc::XMLUni::fgXercesSchema, true);
    parser->setFeature(xc::XMLUni::fgXercesUseCachedGrammarInParse, true);
    CountErrors handler;
    parser->setErrorHandler(&handler);
    xc::MemBufInputSource xsd(reinterpret_cast<const XMLByte *>(kRecordsXsd), sizeof(kRecordsXsd) - 1, "records.xsd");
    if (!parser->loadGrammar(xsd, xc::Grammar::SchemaGrammarType, true)) state.SkipWithError("grammar not loaded");
    for (auto _ : state) {
        handler.errors = 0;
        xc::MemBufInputSource in(reinterpret_cast<const XMLByte *>(text->data()), text->size(), "records.xml");
        parser->parse(in);
        if (handler.errors) state.SkipWithError("invalid");
    }
    delete parser;
    done(state, *text);
}
BENCHMARK(BM_XercesSax2Validating)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
