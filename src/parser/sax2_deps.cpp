// Weak stand-ins for the functions of sax2_deps.hpp (see there).
#include "parser/sax2_deps.hpp"

#include "core/parser_errors.hpp"
#include "tree/tree.hpp"

#include <ostrel/io.h>
#include <ostrel/runtime.h>

#define OSTREL_WEAK __attribute__((weak))


extern "C" {

OSTREL_WEAK xmlChar *xmlStringDecodeEntities(xmlParserCtxtPtr, const xmlChar *str, int, xmlChar,
                                             xmlChar, xmlChar) {
    return str ? xmlStrdup(str) : nullptr;
}
OSTREL_WEAK void xmlParseExternalSubset(xmlParserCtxtPtr, const xmlChar *, const xmlChar *) {}
OSTREL_WEAK int xmlPushInput(xmlParserCtxtPtr, xmlParserInputPtr) { return -1; }
OSTREL_WEAK xmlChar xmlPopInput(xmlParserCtxtPtr) { return 0; }

OSTREL_WEAK xmlDocPtr htmlNewDocNoDtD(const xmlChar *, const xmlChar *) { return nullptr; }

}  // extern "C"
