// XInclude: process a fuzzer-chosen document that includes others from a
// small in-memory set served by the entity loader, so documents, XPointer
// selections, text in any encoding, fallbacks, loops and nested inclusion
// all meet fuzzed data without touching the file system.
//
// Input: control byte, then up to six resources separated by NUL bytes:
// the first is the main document "mem/a.xml", the others are served as
// "mem/b.xml", "mem/c.xml", "mem/d.txt", "mem/e.txt" and "mem/sub/f.xml"
// (found by their last path segment; anything else is a missing resource).
// Option bits of the control byte: 1 no XInclude markers, 2 no xml:base
// fix-up, 4 entity substitution in every parse, 8 process the root's first
// child with a caller's context (xmlXIncludeProcessNode) instead of the
// whole document, 16 process a second time.
//
// Promises checked: a run that succeeds without an injected allocation
// failure leaves no include element to process (outside entity
// references), the result serializes, and nothing leaks with or without an
// injected allocation failure.
#include "fuzz.hpp"

#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/xinclude.h>

#include <string>

using namespace ostrel::fuzz;

namespace {

constexpr const char *kNames[] = {"a.xml", "b.xml", "c.xml", "d.txt", "e.txt", "f.xml"};
constexpr int kCount = sizeof kNames / sizeof kNames[0];
std::string gResources[kCount];

xmlParserInputPtr loader(const char *url, const char *, xmlParserCtxtPtr ctxt) {
    if (!url) return nullptr;
    std::string u(url);
    std::string last = u.substr(u.rfind('/') + 1);
    for (int i = 0; i < kCount; ++i) {
        if (last != kNames[i]) continue;
        const std::string &r = gResources[i];
        xmlParserInputBufferPtr buf =
            xmlParserInputBufferCreateMem(r.data(), static_cast<int>(r.size()), XML_CHAR_ENCODING_NONE);
        if (!buf) return nullptr;
        xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
        if (!in) {
            xmlFreeParserInputBuffer(buf);
            return nullptr;
        }
        in->filename = reinterpret_cast<const char *>(xmlStrdup(reinterpret_cast<const xmlChar *>(url)));
        if (!in->filename) {
            xmlFreeInputStream(in);
            return nullptr;
        }
        return in;
    }
    return nullptr;
}

bool isInclude(const xmlNode *n) {
    if (n->type != XML_ELEMENT_NODE || !n->ns || !n->ns->href || !n->name) return false;
    std::string ns(reinterpret_cast<const char *>(n->ns->href));
    return (ns == "http://www.w3.org/2001/XInclude" || ns == "http://www.w3.org/2003/XInclude") &&
           std::string(reinterpret_cast<const char *>(n->name)) == "include";
}

bool anyInclude(const xmlNode *n) {
    for (; n; n = n->next) {
        if (isInclude(n)) return true;
        if (n->type != XML_ENTITY_REF_NODE && n->type != XML_DTD_NODE && anyInclude(n->children))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool installed = [] {
        xmlSetExternalEntityLoader(loader);
        return true;
    }();
    (void)installed;
    Reader in(data, size);
    unsigned opts = begin(in);
    for (int i = 0; i < kCount; ++i) gResources[i] = in.str();
    int parseFlags = XML_PARSE_NO_NETWORK | ((opts & 4) ? XML_PARSE_SUBST_ENTITIES : 0);
    int flags = parseFlags | ((opts & 1) ? XML_PARSE_NO_XINCLUDE_MARKERS : 0) |
                ((opts & 2) ? XML_PARSE_NO_BASE_FIX : 0);
    const std::string &main = gResources[0];
    xmlDocPtr doc = xmlReadMemory(main.data(), static_cast<int>(main.size()), "mem/a.xml", nullptr,
                                  parseFlags);
    if (doc) {
        int r;
        if (opts & 8) {
            xmlXIncludeCtxtPtr ctxt = xmlXIncludeNewContext(doc);
            xmlNodePtr root = xmlDocGetRootElement(doc);
            r = -1;
            if (ctxt && root) {
                xmlXIncludeSetFlags(ctxt, flags);
                r = xmlXIncludeProcessNode(ctxt, root->children ? root->children : root);
            }
            xmlXIncludeFreeContext(ctxt);
        } else {
            r = xmlXIncludeProcessFlags(doc, flags);
            if (!Alloc::hit() && r >= 0) FUZZ_CHECK(!anyInclude(doc->children));
            if (opts & 16) xmlXIncludeProcessFlags(doc, flags);
        }
        xmlChar *out = nullptr;
        int len = 0;
        xmlDocDumpMemory(doc, &out, &len);
        if (!Alloc::hit()) FUZZ_CHECK(out != nullptr);
        xmlFree(out);
        xmlFreeDoc(doc);
    }
    for (auto &r : gResources) r.clear();
    end();
    return 0;
}
