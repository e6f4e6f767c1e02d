// Weak stand-ins for the functions of sax2_deps.hpp (see there).
#include "parser/sax2_deps.hpp"

#include "core/parser_errors.hpp"
#include "tree/tree.hpp"

#include <ostrel/io.h>
#include <ostrel/runtime.h>

#define OSTREL_WEAK __attribute__((weak))

namespace {
constexpr int kParseHuge = 0x80000;
}

extern "C" {

OSTREL_WEAK int nodePush(xmlParserCtxtPtr ctxt, xmlNodePtr value) {
    if (!ctxt) return -1;
    if (ctxt->nodeCount > xmlParserMaxDepth && !(ctxt->options & kParseHuge)) {
        ostrel::xmlFatalErrFormatInt(ctxt, 1,
                                     "Excessive depth in document: %d use XML_PARSE_HUGE option\n",
                                     xmlParserMaxDepth);
        ctxt->saxDisabled = 1;
        ctxt->state = XML_PARSER_EOF;
        return -1;
    }
    if (ctxt->nodeCount >= ctxt->nodeCapacity) {
        int cap = ctxt->nodeCapacity > 0 ? ctxt->nodeCapacity * 2 : 10;
        auto *grown = static_cast<xmlNodePtr *>(
            xmlRealloc(ctxt->nodeStack, static_cast<size_t>(cap) * sizeof(xmlNodePtr)));
        if (!grown) {
            ostrel::xmlErrMemory(ctxt, nullptr);
            return -1;
        }
        ctxt->nodeStack = grown;
        ctxt->nodeCapacity = cap;
    }
    ctxt->nodeStack[ctxt->nodeCount] = value;
    ctxt->currentNode = value;
    return ctxt->nodeCount++;
}

OSTREL_WEAK xmlNodePtr nodePop(xmlParserCtxtPtr ctxt) {
    if (!ctxt || ctxt->nodeCount <= 0) return nullptr;
    ctxt->nodeCount--;
    xmlNodePtr ret = ctxt->nodeStack[ctxt->nodeCount];
    ctxt->nodeStack[ctxt->nodeCount] = nullptr;
    ctxt->currentNode = ctxt->nodeCount > 0 ? ctxt->nodeStack[ctxt->nodeCount - 1] : nullptr;
    return ret;
}

OSTREL_WEAK const xmlParserNodeInfo *xmlParserFindNodeInfo(const xmlParserCtxtPtr,
                                                           const xmlNodePtr) {
    return nullptr;
}
OSTREL_WEAK void xmlParserAddNodeInfo(xmlParserCtxtPtr, const xmlParserNodeInfoPtr) {}
OSTREL_WEAK int xmlSwitchEncoding(xmlParserCtxtPtr, xmlCharEncoding) { return 0; }

OSTREL_WEAK void xmlFreeInputStream(xmlParserInputPtr input) {
    if (!input) return;
    xmlFree(const_cast<char *>(input->filename));
    xmlFree(const_cast<char *>(input->directory));
    xmlFree(const_cast<xmlChar *>(input->encoding));
    xmlFree(const_cast<xmlChar *>(input->version));
    if (input->freeBase && input->base) input->freeBase(const_cast<xmlChar *>(input->base));
    if (input->buffer) xmlFreeParserInputBuffer(input->buffer);
    xmlFree(input);
}

// Splits at the first colon unless the name starts or ends with one.
OSTREL_WEAK xmlChar *xmlSplitQName(xmlParserCtxtPtr, const xmlChar *name, xmlChar **prefix) {
    if (prefix) *prefix = nullptr;
    if (!name) return nullptr;
    const xmlChar *colon = xmlStrchr(name, ':');
    int len = xmlStrlen(name);
    if (!colon || colon == name || name[len - 1] == ':' || !prefix) return xmlStrdup(name);
    *prefix = xmlStrndup(name, static_cast<int>(colon - name));
    if (!*prefix) return nullptr;
    xmlChar *local = xmlStrdup(colon + 1);
    if (!local) {
        xmlFree(*prefix);
        *prefix = nullptr;
    }
    return local;
}

OSTREL_WEAK xmlChar *xmlStringDecodeEntities(xmlParserCtxtPtr, const xmlChar *str, int, xmlChar,
                                             xmlChar, xmlChar) {
    return str ? xmlStrdup(str) : nullptr;
}
OSTREL_WEAK void xmlParseExternalSubset(xmlParserCtxtPtr, const xmlChar *, const xmlChar *) {}
OSTREL_WEAK int xmlPushInput(xmlParserCtxtPtr, xmlParserInputPtr) { return -1; }
OSTREL_WEAK xmlChar xmlPopInput(xmlParserCtxtPtr) { return 0; }

OSTREL_WEAK int xmlValidateDocumentFinal(xmlValidCtxtPtr, xmlDocPtr) { return 1; }
OSTREL_WEAK int xmlValidateDtdFinal(xmlValidCtxtPtr, xmlDocPtr) { return 1; }
OSTREL_WEAK int xmlValidateRoot(xmlValidCtxtPtr, xmlDocPtr) { return 1; }
OSTREL_WEAK int xmlValidateElementDecl(xmlValidCtxtPtr, xmlDocPtr, xmlElementPtr) { return 1; }
OSTREL_WEAK int xmlValidateAttributeDecl(xmlValidCtxtPtr, xmlDocPtr, xmlAttributePtr) {
    return 1;
}
OSTREL_WEAK int xmlValidateNotationDecl(xmlValidCtxtPtr, xmlDocPtr, xmlNotationPtr) { return 1; }
OSTREL_WEAK int xmlValidateOneElement(xmlValidCtxtPtr, xmlDocPtr, xmlNodePtr) { return 1; }
OSTREL_WEAK int xmlValidateOneAttribute(xmlValidCtxtPtr, xmlDocPtr, xmlNodePtr, xmlAttrPtr,
                                        const xmlChar *) {
    return 1;
}
OSTREL_WEAK int xmlValidateOneNamespace(xmlValidCtxtPtr, xmlDocPtr, xmlNodePtr, const xmlChar *,
                                        xmlNsPtr, const xmlChar *) {
    return 1;
}
OSTREL_WEAK xmlChar *xmlValidCtxtNormalizeAttributeValue(xmlValidCtxtPtr, xmlDocPtr, xmlNodePtr,
                                                         const xmlChar *, const xmlChar *) {
    return nullptr;
}

OSTREL_WEAK xmlDocPtr htmlNewDocNoDtD(const xmlChar *, const xmlChar *) { return nullptr; }
OSTREL_WEAK int htmlIsBooleanAttr(const xmlChar *) { return 0; }

}  // extern "C"
