// HTML parsing: the memory entry point and the push parser (random chunk
// sizes), then saving what was built and parsing the saved text again.
//
// Input: control byte, a byte of parse options, two bytes that set the
// push chunk size (1 to 65536, so chunks cross every window and look-ahead
// boundary), and the page.  Option bits of the control byte: 1 parse with
// the push parser, 2 save the result and parse the saved text again, 4
// compare the push tree with the memory tree.
//
// Promises checked: nothing leaks; every parse returns a document unless
// an allocation failed; push and memory parses build the same tree; saved
// HTML parses again.
#include "fuzz.hpp"

#include <ostrel/html.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

using namespace ostrel::fuzz;

namespace {

int optionsFrom(unsigned b) {
    int o = HTML_PARSE_NO_ERRORS | HTML_PARSE_NO_WARNINGS;
    if (b & 1) o |= HTML_PARSE_RECOVER;
    if (b & 2) o |= HTML_PARSE_NO_DEFAULT_DTD;
    if (b & 4) o |= HTML_PARSE_DROP_BLANKS;
    if (b & 8) o |= HTML_PARSE_NO_IMPLIED;
    if (b & 16) o |= HTML_PARSE_HUGE;
    if (b & 32) o |= HTML_PARSE_IGNORE_ENCODING;
    if (b & 64) o |= HTML_PARSE_COMPACT_TEXT;
    return o;
}

// *clean: every chunk was taken (an undecodable chunk stops the push
// parser's events, by design, where a pull parse reads on).
xmlDocPtr pushParse(const std::string &doc, size_t chunk, int options, bool *clean = nullptr) {
    if (clean) *clean = true;
    htmlParserCtxtPtr ctxt =
        htmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "fuzz.html", XML_CHAR_ENCODING_NONE);
    if (!ctxt) return nullptr;
    htmlCtxtUseOptions(ctxt, options);
    for (size_t i = 0; i < doc.size(); i += chunk)
        if (htmlParseChunk(ctxt, doc.data() + i, static_cast<int>(std::min(chunk, doc.size() - i)),
                           0) < 0) {
            if (clean) *clean = false;
            break;
        }
    if (htmlParseChunk(ctxt, nullptr, 0, 1) == XML_ERR_INVALID_ENCODING && clean) *clean = false;
    if (ctxt->input && ctxt->input->buffer && ctxt->input->buffer->error && clean) *clean = false;
    xmlDocPtr d = ctxt->document;
    ctxt->document = nullptr;
    htmlFreeParserCtxt(ctxt);
    return d;
}

std::string dump(xmlDocPtr d) {
    xmlChar *out = nullptr;
    int len = 0;
    htmlDocDumpMemoryFormat(d, &out, &len, 0);
    std::string s(out ? reinterpret_cast<const char *>(out) : "",
                  out ? static_cast<size_t>(len) : 0);
    xmlFree(out);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    int options = optionsFrom(in.byte());
    size_t chunk = 1 + in.u16();
    std::string doc = in.rest();

    xmlDocPtr d = (opts & 1) ? pushParse(doc, chunk, options)
                             : htmlReadMemory(doc.data(), static_cast<int>(doc.size()), "fuzz.html",
                                              nullptr, options);
    FUZZ_CHECK(d || doc.empty() || Alloc::hit());
    if (d && (opts & 4) && !(opts & 1)) {
        // The pull reference starts, like the push parser, with the
        // encoding open (htmlReadMemory starts in UTF-8).
        bool clean;
        xmlDocPtr p = pushParse(doc, chunk, options, &clean);
        htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
        xmlDocPtr q = ctxt ? htmlCtxtReadMemory(ctxt, doc.data(), static_cast<int>(doc.size()),
                                                "fuzz.html", nullptr, options)
                           : nullptr;
        htmlFreeParserCtxt(ctxt);
        if (p && q && clean && !Alloc::hit()) {
            std::string a = dump(p), b = dump(q);
            // The dumps allocate too: an injected failure there proves nothing.
            FUZZ_CHECK(a == b || Alloc::hit());
        }
        xmlFreeDoc(p);
        xmlFreeDoc(q);
    }
    if (d && (opts & 2)) {
        xmlChar *out = nullptr;
        int len = 0;
        htmlDocDumpMemory(d, &out, &len);
        if (out && len > 0 && !Alloc::hit()) {
            xmlDocPtr again = htmlReadMemory(reinterpret_cast<const char *>(out), len, "again.html",
                                             nullptr, options);
            FUZZ_CHECK(again || Alloc::hit());
            xmlFreeDoc(again);
        }
        xmlFree(out);
    }
    xmlFreeDoc(d);
    end();
    return 0;
}
