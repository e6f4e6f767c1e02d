// XML Schema compilation: fuzzer bytes as a schema document.
//
// Input: control byte, then the main schema document up to the first NUL;
// the rest is served as the document of any schemaLocation ending in
// "b.xsd" (option bit 1), so that include, import and redefine run.  No
// other resource is read.
//
// Promises checked: a schema comes back only when no error was reported;
// the dump of any compiled schema completes; everything is freed.
#include "fuzz.hpp"

#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/schemas.h>

#include <cstring>

using namespace ostrel::fuzz;

namespace {

std::string gSecond;
bool gServe = false;

xmlParserInputPtr loader(const char *URL, const char *, xmlParserCtxtPtr ctxt) {
    size_t n = URL ? std::strlen(URL) : 0;
    if (!gServe || n < 5 || std::strcmp(URL + n - 5, "b.xsd") != 0) return nullptr;
    return xmlNewStringInputStream(ctxt, X(gSecond));
}

int gErrors;
void countErrors(void *, xmlErrorPtr e) {
    if (e->level >= XML_LEVEL_ERROR) gErrors++;
}

FILE *sink() {
    static FILE *f = std::fopen("/dev/null", "w");
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = (initOnce(), xmlSchemaInitTypes(), xmlSetExternalEntityLoader(loader), true);
    (void)once;
    Reader in(data, size);
    unsigned opts = begin(in);
    std::string main = in.str();
    gSecond = in.rest();
    gServe = opts & 1;
    gErrors = 0;
    if (!main.empty()) {
        xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewMemParserCtxt(main.data(), static_cast<int>(main.size()));
        if (ctxt) {
            xmlSchemaSetParserStructuredErrors(ctxt, countErrors, nullptr);
            xmlSchemaPtr schema = xmlSchemaParse(ctxt);
            if (schema) {
                FUZZ_CHECK(gErrors == 0);
                xmlSchemaDump(sink(), schema);
            }
            xmlSchemaFree(schema);
            xmlSchemaFreeParserCtxt(ctxt);
        }
    }
    gSecond.clear();
    gSecond.shrink_to_fit();
    end();
    return 0;
}
