// Link detection: the type attribute of an element in the XLink namespace,
// and the two process-wide slots for an application's handler and
// detection callback.
#include <ostrel/runtime.h>
#include <ostrel/xlink.h>

#include <atomic>

#include "text/xstr.hpp"

namespace {

// Atomic so that threads reading a slot while another sets it see one of
// the two pointers, never a torn one.
std::atomic<xlinkHandlerPtr> gHandler{nullptr};
std::atomic<xlinkDetectFunc> gDetect{nullptr};

using ostrel::ux;

}  // namespace

extern "C" {

xlinkLinkKind xlinkIsLink(xmlDocPtr doc, xmlNodePtr node) {
    (void)doc;  // the attribute alone decides, whatever the document
    if (!node || node->type != XML_ELEMENT_NODE) return XLINK_NOT_A_LINK;
    // The XLink recommendation's namespace name, and the longer one early
    // drafts used, which documents still carry.
    xmlChar *type = xmlGetNsProp(node, ux("type"), XLINK_NAMESPACE_NAME);
    if (!type) type = xmlGetNsProp(node, ux("type"), XLINK_LEGACY_NAMESPACE_NAME);
    if (!type) return XLINK_NOT_A_LINK;
    xlinkLinkKind kind = XLINK_NOT_A_LINK;
    if (xmlStrEqual(type, ux("simple")))
        kind = XLINK_SIMPLE_LINK;
    else if (xmlStrEqual(type, ux("extended")))
        kind = XLINK_EXTENDED_LINK;
    xmlFree(type);
    return kind;
}

xlinkHandlerPtr xlinkGetDefaultHandler(void) { return gHandler.load(std::memory_order_acquire); }

void xlinkSetDefaultHandler(xlinkHandlerPtr handler) { gHandler.store(handler, std::memory_order_release); }

xlinkDetectFunc xlinkGetDefaultDetect(void) { return gDetect.load(std::memory_order_acquire); }

void xlinkSetDefaultDetect(xlinkDetectFunc detect) { gDetect.store(detect, std::memory_order_release); }

}  // extern "C"
