// Weak stand-ins for the modules the frame calls (see init_seams.hpp).
// A module replaces one by defining the same function without the weak
// attribute in its own file.
#include "core/init_seams.hpp"

#include "core/util.hpp"

#include <cstring>

#define OSTREL_WEAK __attribute__((weak))

namespace ostrel::seam {

OSTREL_WEAK void initMemory() {}
OSTREL_WEAK void cleanupMemory() {}
OSTREL_WEAK void initDictOnce() {}
OSTREL_WEAK void initDict() {}
OSTREL_WEAK void cleanupDict() {}
OSTREL_WEAK void initEncodings() {}
OSTREL_WEAK void cleanupEncodings() {}
OSTREL_WEAK void initDefaultSaxHandler() {}
OSTREL_WEAK void initHtmlDefaultSaxHandler() {}
OSTREL_WEAK void fillDefaultLocator(xmlSAXLocator *loc) {
    if (loc) std::memset(loc, 0, sizeof(*loc));
}
OSTREL_WEAK void registerDefaultInputCallbacks() {}
OSTREL_WEAK void registerDefaultOutputCallbacks() {}
OSTREL_WEAK void cleanupInputCallbacks() {}
OSTREL_WEAK void cleanupOutputCallbacks() {}
OSTREL_WEAK xmlParserInputBufferCreateFilenameFunc builtinInputBufferCreateFilename() {
    return nullptr;
}
OSTREL_WEAK xmlOutputBufferCreateFilenameFunc builtinOutputBufferCreateFilename() {
    return nullptr;
}
OSTREL_WEAK void initHtmlAutoClose() {}
OSTREL_WEAK void initXPath() {}
OSTREL_WEAK void cleanupCatalogs() {}
OSTREL_WEAK void cleanupSchemaTypes() {}
OSTREL_WEAK void cleanupRelaxNGTypes() {}

OSTREL_WEAK long nodeLine(const xmlNode *node) {
    if (!node) return -1;
    if (node->type == XML_ELEMENT_NODE || node->type == XML_TEXT_NODE ||
        node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE)
        return node->line;
    return -1;
}

OSTREL_WEAK xmlChar *nodeProp(const xmlNode *node, const char *name) {
    if (!node || !name) return nullptr;
    if (node->type != XML_ELEMENT_NODE && node->type != XML_XINCLUDE_START &&
        node->type != XML_XINCLUDE_END)
        return nullptr;
    for (const xmlAttr *a = node->properties; a; a = a->next) {
        if (a->ns || !a->name || std::strcmp(reinterpret_cast<const char *>(a->name), name))
            continue;
        const xmlNode *t = a->children;
        if (!t) return dupStr(reinterpret_cast<const xmlChar *>(""));
        if (t->type == XML_TEXT_NODE && !t->next && t->content) return dupStr(t->content);
        return nullptr;
    }
    return nullptr;
}

}  // namespace ostrel::seam
