// XML parsing: the memory entry point and the push parser, then saving and
// re-parsing what was built.
//
// Input: control byte, then a byte of parse options, a byte that sets the
// push chunk size, and the document.  Option bits of the control byte: 1
// parse with the push parser, 4 (without 1) read through I/O callbacks that
// hand out at most a chunk per call, 2 save the result and parse the saved
// text again.
//
// Promises checked: nothing leaks, whether or not a document comes back
// and whether or not an allocation was made to fail; a document that was
// saved without an allocation failure parses again.
#include "fuzz.hpp"

#include <ostrel/parser.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

using namespace ostrel::fuzz;

namespace {

// Option bits the harness may set: substitution, defaults, DTD loading and
// validation, recovery, blanks, CDATA merging, namespaces off, huge.  Never
// the network; external files are only whatever the input names on disk,
// so DTD loading stays off unless the low bit asks for it.
int optionsFrom(unsigned b) {
    int o = XML_PARSE_NO_NETWORK;
    if (b & 1) o |= XML_PARSE_SUBST_ENTITIES;
    if (b & 2) o |= XML_PARSE_DEFAULT_ATTRS;
    if (b & 4) o |= XML_PARSE_VALIDATE;
    if (b & 8) o |= XML_PARSE_RECOVER;
    if (b & 16) o |= XML_PARSE_DROP_BLANKS;
    if (b & 32) o |= XML_PARSE_CDATA_AS_TEXT;
    if (b & 64) o |= XML_PARSE_HUGE;
    return o;
}

xmlDocPtr pushParse(const std::string &doc, size_t chunk, int options) {
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "fuzz.xml");
    if (!ctxt) return nullptr;
    xmlCtxtUseOptions(ctxt, options);
    for (size_t i = 0; i < doc.size(); i += chunk)
        if (xmlParseChunk(ctxt, doc.data() + i, static_cast<int>(std::min(chunk, doc.size() - i)),
                          0) != 0)
            break;
    xmlParseChunk(ctxt, nullptr, 0, 1);
    xmlDocPtr d = ctxt->document;
    bool keep = ctxt->wellFormed || (options & XML_PARSE_RECOVER);
    ctxt->document = nullptr;
    xmlFreeParserCtxt(ctxt);
    if (d && !keep) {
        xmlFreeDoc(d);
        d = nullptr;
    }
    return d;
}

xmlDocPtr ioParse(const std::string &doc, size_t chunk, int options) {
    Pieces p{&doc, 0, chunk};
    return xmlReadIO(Pieces::read, nullptr, &p, "fuzz.xml", nullptr, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    int options = optionsFrom(in.byte());
    size_t chunk = 1 + in.byte() % 64;
    std::string doc = in.rest();

    xmlDocPtr d = (opts & 1)   ? pushParse(doc, chunk, options)
                  : (opts & 4) ? ioParse(doc, chunk * 64, options)
                               : xmlReadMemory(doc.data(), static_cast<int>(doc.size()),
                                               "fuzz.xml", nullptr, options);
    if (d && (opts & 2)) {
        xmlChar *out = nullptr;
        int len = 0;
        xmlDocDumpMemory(d, &out, &len);
        if (out && !Alloc::hit() && !(options & XML_PARSE_RECOVER)) {
            xmlDocPtr again =
                xmlReadMemory(reinterpret_cast<const char *>(out), len, "again.xml", nullptr,
                              XML_PARSE_NO_NETWORK | (options & XML_PARSE_HUGE));
            FUZZ_CHECK(again || Alloc::hit());
            xmlFreeDoc(again);
        }
        xmlFree(out);
    }
    xmlFreeDoc(d);
    end();
    return 0;
}
