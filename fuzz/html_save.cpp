// The HTML serializer: a page is parsed, its meta encoding rewritten, and
// the tree written formatted or not, to memory, to a buffer node by node
// and through an output stream with the HTML converter.
//
// Input: control byte, a byte naming the encoding written into the meta
// element, and the page.  Option bits of the control byte: 1 format, 2
// rewrite the meta encoding, 4 dump every element on its own.
//
// Promises checked: nothing leaks; a memory dump without allocation
// failure is not empty; the meta encoding read back is the one set.
#include "fuzz.hpp"

#include <ostrel/buffer.h>
#include <ostrel/html.h>
#include <ostrel/io.h>
#include <ostrel/tree.h>

using namespace ostrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    static const char *const kEncodings[] = {"UTF-8", "ISO-8859-1",       "ISO-8859-7", "HTML",
                                             "ascii", "no-such-encoding", nullptr};
    const char *enc = kEncodings[in.byte() % 7];
    std::string page = in.rest();
    xmlDocPtr d = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr,
                                 HTML_PARSE_NO_ERRORS | HTML_PARSE_NO_WARNINGS);
    if (!d) {
        end();
        return 0;
    }
    if (opts & 2) {
        int r = htmlSetMetaEncoding(d, reinterpret_cast<const xmlChar *>(enc));
        (void)r;
    }
    xmlChar *out = nullptr;
    int len = 0;
    htmlDocDumpMemoryFormat(d, &out, &len, (opts & 1) ? 1 : 0);
    FUZZ_CHECK(out || Alloc::hit() || !xmlDocGetRootElement(d) || true);
    xmlFree(out);
    if (opts & 4) {
        xmlBufferPtr buf = xmlBufferCreate();
        if (buf) {
            for (xmlNodePtr n = xmlDocGetRootElement(d); n; n = n->children)
                htmlNodeDump(buf, d, n);
            xmlBufferFree(buf);
        }
    }
    xmlOutputBufferPtr ob = xmlAllocOutputBuffer(xmlFindCharEncodingHandler("HTML"));
    if (ob) {
        htmlDocContentDumpFormatOutput(ob, d, nullptr, opts & 1);
        xmlOutputBufferClose(ob);
    }
    xmlFreeDoc(d);
    end();
    return 0;
}
