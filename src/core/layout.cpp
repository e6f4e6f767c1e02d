// Compile-time checks of the public record layouts that callers and the
// library's own modules rely on.
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstddef>

namespace {

// The nine-field header shared by every tree record.
template <typename T>
constexpr bool hasNodeHeader() {
    return offsetof(T, userData) == offsetof(xmlNode, userData) &&
           offsetof(T, type) == offsetof(xmlNode, type) &&
           offsetof(T, name) == offsetof(xmlNode, name) &&
           offsetof(T, children) == offsetof(xmlNode, children) &&
           offsetof(T, last) == offsetof(xmlNode, last) &&
           offsetof(T, parent) == offsetof(xmlNode, parent) &&
           offsetof(T, next) == offsetof(xmlNode, next) &&
           offsetof(T, prev) == offsetof(xmlNode, prev) &&
           offsetof(T, doc) == offsetof(xmlNode, doc);
}
static_assert(offsetof(xmlNode, userData) == 0);
static_assert(hasNodeHeader<xmlAttr>());
static_assert(hasNodeHeader<xmlDoc>());
static_assert(hasNodeHeader<xmlDtd>());
// A namespace record's type sits where a node's does, so code handed "a
// node" can tell the two apart.
static_assert(offsetof(xmlNs, type) == offsetof(xmlNode, type));
static_assert(sizeof(((xmlNode *)nullptr)->line) == 2 && sizeof(((xmlNode *)nullptr)->extra) == 2);

// The SAX tables: 27 callbacks, the initialized word, then the SAX2 slots;
// the version 1 table is the first 28 slots.
static_assert(offsetof(xmlSAXHandler, initialized) == 27 * sizeof(void *));
static_assert(offsetof(xmlSAXHandlerV1, initialized) == offsetof(xmlSAXHandler, initialized));
static_assert(sizeof(xmlSAXHandlerV1) <= offsetof(xmlSAXHandler, appPrivate));
static_assert(offsetof(xmlSAXHandler, structuredError) ==
              offsetof(xmlSAXHandler, appPrivate) + 3 * sizeof(void *));
static_assert(sizeof(xmlSAXLocator) == 4 * sizeof(void *));

// The error record's order.
static_assert(offsetof(xmlError, domain) == 0);
static_assert(offsetof(xmlError, code) < offsetof(xmlError, message));
static_assert(offsetof(xmlError, message) < offsetof(xmlError, level));
static_assert(offsetof(xmlError, level) < offsetof(xmlError, file));
static_assert(offsetof(xmlError, file) < offsetof(xmlError, line));
static_assert(offsetof(xmlError, line) < offsetof(xmlError, extra1));
static_assert(offsetof(xmlError, extra3) < offsetof(xmlError, extraInt));
static_assert(offsetof(xmlError, extraInt) < offsetof(xmlError, column));
static_assert(offsetof(xmlError, column) < offsetof(xmlError, context));
static_assert(offsetof(xmlError, context) < offsetof(xmlError, node));

// Parser records: first fields and the order of the groups.
static_assert(offsetof(xmlParserInput, buffer) == 0);
static_assert(offsetof(xmlParserInput, cur) < offsetof(xmlParserInput, end));
static_assert(offsetof(xmlParserInput, standalone) < offsetof(xmlParserInput, id));
static_assert(offsetof(xmlParserCtxt, saxHandler) == 0);
static_assert(offsetof(xmlParserCtxt, userData) == sizeof(void *));
static_assert(offsetof(xmlParserCtxt, document) < offsetof(xmlParserCtxt, input));
static_assert(offsetof(xmlParserCtxt, input) < offsetof(xmlParserCtxt, currentNode));
static_assert(offsetof(xmlParserCtxt, lastErrorCode) < offsetof(xmlParserCtxt, validationContext));
static_assert(offsetof(xmlParserCtxt, validationContext) < offsetof(xmlParserCtxt, state));
static_assert(offsetof(xmlParserCtxt, spaceStack) < offsetof(xmlParserCtxt, entityDepth));
static_assert(offsetof(xmlParserCtxt, dict) < offsetof(xmlParserCtxt, nsStack));
static_assert(offsetof(xmlParserCtxt, freeAttrs) < offsetof(xmlParserCtxt, lastError));
static_assert(offsetof(xmlParserCtxt, lastError) < offsetof(xmlParserCtxt, entityCopyBytes));
static_assert(offsetof(xmlValidCtxt, callbackData) == 0);
static_assert(offsetof(xmlValidCtxt, flags) < offsetof(xmlValidCtxt, document));

// The per-thread record: the locator follows the version string, the
// last error comes after the node callbacks.
static_assert(offsetof(xmlGlobalState, xmlDefaultSAXLocator) == sizeof(void *));
static_assert(offsetof(xmlGlobalState, xmlMallocAtomic) < offsetof(xmlGlobalState, xmlLastError));
static_assert(offsetof(xmlGlobalState, xmlLastError) <
              offsetof(xmlGlobalState, xmlStructuredErrorContext));

}  // namespace
