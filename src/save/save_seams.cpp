// Weak stand-ins for the HTML modules (see html_seams.hpp).
#include <ostrel/tree.h>

#include "save/html_seams.hpp"
#include "save/save.hpp"

namespace ostrel::seam {

// Provides fallback HTML behaviour that the linker replaces when strong definitions of the same
// functions exist. Boolean attributes come from a fixed list compared without regard to case, the
// meta encoding functions do nothing, and the two dumpers run the XML walk on a zeroed stack
// context. That context only borrows the stream, which stays open for the caller.
__attribute__((weak)) int htmlIsBooleanAttr(const xmlChar *name) {
    static const char *const kBoolean[] = {"checked", "compact",  "declare",  "defer",
                                           "disabled", "ismap",   "multiple", "nohref",
                                           "noresize", "noshade", "nowrap",   "readonly",
                                           "selected", nullptr};
    if (!name) return 0;
    for (const char *const *p = kBoolean; *p; ++p)
        if (!xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>(*p))) return 1;
    return 0;
}

__attribute__((weak)) const xmlChar *htmlGetMetaEncoding(xmlDoc *) { return nullptr; }

__attribute__((weak)) int htmlSetMetaEncoding(xmlDoc *, const xmlChar *) { return 0; }

__attribute__((weak)) void htmlDocDump(xmlOutputBuffer *out, xmlDoc *doc, const char *, int format) {
    xmlSaveCtxt ctxt{};
    ctxt.output = out;
    // Forcing XML is essential: without it writeDoc would send an HTML document straight back to
    // this function, without end.
    ctxt.options = XML_SAVE_NO_DECLARATION | XML_SAVE_FORCE_XML;
    ctxt.format = format ? 1 : 0;
    ctxt.encoding = const_cast<char *>("UTF-8");
    save::initContext(&ctxt);
    save::writeDoc(&ctxt, doc);
}

__attribute__((weak)) void htmlNodeDump(xmlOutputBuffer *out, xmlDoc *, xmlNode *node, const char *,
                                        int format) {
    xmlSaveCtxt ctxt{};
    ctxt.output = out;
    ctxt.options = XML_SAVE_FORCE_XML;
    ctxt.format = format ? 1 : 0;
    // Naming an encoding keeps initContext from choosing the ASCII escaper.
    ctxt.encoding = const_cast<char *>("UTF-8");
    save::initContext(&ctxt);
    save::writeTree(&ctxt, node, false);
}

}  // namespace ostrel::seam
