// Compile-time checks of the public record layouts that callers and the
// library's own modules rely on.
#include <ostrel/encoding.h>
#include <ostrel/parser.h>
#include <ostrel/pattern.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>
#include <ostrel/xpath.h>

#include <cstddef>

namespace {

// The nine-field header shared by every tree record.
template <typename T>
constexpr bool hasNodeHeader() {
    // Compares offsets field by field, so code holding an xmlNode pointer can read the type or
    // follow the links of any record that passes. A record lacking one of the names does not
    // compile at all.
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
// hasNodeHeader only compares with xmlNode; this pins the start. Together they put userData at
// offset 0 in attributes, documents and DTDs too.
static_assert(offsetof(xmlNode, userData) == 0);
static_assert(hasNodeHeader<xmlAttr>());
static_assert(hasNodeHeader<xmlDoc>());
static_assert(hasNodeHeader<xmlDtd>());
// A namespace record's type sits where a node's does, so code handed "a
// node" can tell the two apart.
static_assert(offsetof(xmlNs, type) == offsetof(xmlNode, type));
// Two bytes can hold 65,536 different values, so larger line numbers do not fit in the field
// itself. The operand of sizeof is not evaluated, so the null pointer is never followed.
static_assert(sizeof(((xmlNode *)nullptr)->line) == 2 && sizeof(((xmlNode *)nullptr)->extra) == 2);

// The SAX tables: 27 callbacks, the initialized word, then the SAX2 slots;
// the version 1 table is the first 28 slots.
static_assert(offsetof(xmlSAXHandler, initialized) == 27 * sizeof(void *));
// With equal offsets, code can test or set the initialized word without knowing which of the two
// table versions it was given.
static_assert(offsetof(xmlSAXHandlerV1, initialized) == offsetof(xmlSAXHandler, initialized));
// With 8-byte pointers, initialized sits at 27 * 8 = 216 and the version 1 table ends at 224.
// Copying a whole version 1 table over the start of a full one therefore cannot reach appPrivate.
static_assert(sizeof(xmlSAXHandlerV1) <= offsetof(xmlSAXHandler, appPrivate));
// Leaves room for exactly two pointers between appPrivate and structuredError. With 8-byte
// pointers the distance is 24 bytes.
static_assert(offsetof(xmlSAXHandler, structuredError) ==
              offsetof(xmlSAXHandler, appPrivate) + 3 * sizeof(void *));
// Four pointers and nothing else, one for each position callback that fillDefaultLocator stores. A
// fifth member would enlarge the locator embedded in each thread record and shift the fields
// behind it.
static_assert(sizeof(xmlSAXLocator) == 4 * sizeof(void *));

// The error record's order.
static_assert(offsetof(xmlError, domain) == 0);
// From here on the checks use less-than, not exact offsets: they fail when fields change places
// but accept padding or a new field in between.
static_assert(offsetof(xmlError, code) < offsetof(xmlError, message));
static_assert(offsetof(xmlError, message) < offsetof(xmlError, level));
static_assert(offsetof(xmlError, level) < offsetof(xmlError, file));
static_assert(offsetof(xmlError, file) < offsetof(xmlError, line));
static_assert(offsetof(xmlError, line) < offsetof(xmlError, extra1));
static_assert(offsetof(xmlError, extra3) < offsetof(xmlError, extraInt));
static_assert(offsetof(xmlError, extraInt) < offsetof(xmlError, column));
static_assert(offsetof(xmlError, column) < offsetof(xmlError, context));
// Closes the run: extraInt, column, context and node must follow one another in this order, though
// not necessarily side by side.
static_assert(offsetof(xmlError, context) < offsetof(xmlError, node));

// Parser records: first fields and the order of the groups.
static_assert(offsetof(xmlParserInput, buffer) == 0);
// Guards the reading position and the end of the input against being exchanged; other code would
// still compile after such a swap if both have the same type.
static_assert(offsetof(xmlParserInput, cur) < offsetof(xmlParserInput, end));
static_assert(offsetof(xmlParserInput, standalone) < offsetof(xmlParserInput, id));
static_assert(offsetof(xmlParserCtxt, saxHandler) == 0);
// An exact offset: userData is the second pointer of the context, with no room for a field between
// it and saxHandler.
static_assert(offsetof(xmlParserCtxt, userData) == sizeof(void *));
static_assert(offsetof(xmlParserCtxt, document) < offsetof(xmlParserCtxt, input));
// Combined with the line before, this fixes document, input and currentNode in that order, since
// less-than carries over from one pair to the next.
static_assert(offsetof(xmlParserCtxt, input) < offsetof(xmlParserCtxt, currentNode));
static_assert(offsetof(xmlParserCtxt, lastErrorCode) < offsetof(xmlParserCtxt, validationContext));
static_assert(offsetof(xmlParserCtxt, validationContext) < offsetof(xmlParserCtxt, state));
// The pairs from here to the last error stand alone; each fixes two fields relative to each other
// and says nothing about the distance between them.
static_assert(offsetof(xmlParserCtxt, spaceStack) < offsetof(xmlParserCtxt, entityDepth));
static_assert(offsetof(xmlParserCtxt, dict) < offsetof(xmlParserCtxt, nsStack));
static_assert(offsetof(xmlParserCtxt, freeAttrs) < offsetof(xmlParserCtxt, lastError));
static_assert(offsetof(xmlParserCtxt, lastError) < offsetof(xmlParserCtxt, entityCopyBytes));
// callbackData must come first, so the address of the validation context is also the address of
// that field.
static_assert(offsetof(xmlValidCtxt, callbackData) == 0);
static_assert(offsetof(xmlValidCtxt, flags) < offsetof(xmlValidCtxt, document));

// The per-thread record: the locator follows the version string, the
// last error comes after the node callbacks.
static_assert(offsetof(xmlGlobalState, xmlDefaultSAXLocator) == sizeof(void *));
// The allocation hooks are stored in the record but serve its layout, so removing them as unused
// would break this check.
static_assert(offsetof(xmlGlobalState, xmlMallocAtomic) < offsetof(xmlGlobalState, xmlLastError));
// The last error is embedded, not pointed to. If xmlError grows, xmlStructuredErrorContext moves
// with it, and this check still passes because it looks at order alone.
static_assert(offsetof(xmlGlobalState, xmlLastError) <
              offsetof(xmlGlobalState, xmlStructuredErrorContext));


// The records of the XPath, pattern, encoding and node-position families,
// field by field in the order callers rely on: each field after the one
// before it, the first at the start.
template <typename... O>
constexpr bool ascending(size_t first, O... rest) {
    // Each offset is compared with its predecessor and then becomes the predecessor. The comma
    // fold runs from left to right, which this depends on.
    size_t prev = first;
    // Once false it stays false: for 0, 16, 8, 24 the step to 8 fails, and the later 8 < 24 cannot
    // repair it. Equal offsets fail as well, so two members of one union would not pass.
    bool ok = true;
    ((ok = ok && prev < static_cast<size_t>(rest), prev = static_cast<size_t>(rest)), ...);
    return ok;
}
static_assert(offsetof(xmlXPathObject, type) == 0);
// A field added to the record but not to this list goes unchecked, so the list has to grow along
// with the record.
static_assert(ascending(offsetof(xmlXPathObject, type), offsetof(xmlXPathObject, nodeSet), offsetof(xmlXPathObject, boolValue), offsetof(xmlXPathObject, numberValue), offsetof(xmlXPathObject, stringValue), offsetof(xmlXPathObject, user), offsetof(xmlXPathObject, userIndex), offsetof(xmlXPathObject, user2), offsetof(xmlXPathObject, userIndex2)));
static_assert(offsetof(xmlNodeSet, nodeCount) == 0);
// The count and the capacity come before the array pointer. Exchanging the two numbers would
// change how callers read the set, and this stops the build.
static_assert(ascending(offsetof(xmlNodeSet, nodeCount), offsetof(xmlNodeSet, nodeCapacity), offsetof(xmlNodeSet, nodes)));
static_assert(offsetof(xmlXPathContext, doc) == 0);
// The reserved fields are listed too, because they hold places that later fields depend on.
// Deleting or renaming one breaks the build here, as offsetof needs the member to exist.
static_assert(ascending(offsetof(xmlXPathContext, doc), offsetof(xmlXPathContext, node), offsetof(xmlXPathContext, reserved1), offsetof(xmlXPathContext, reserved2), offsetof(xmlXPathContext, variables), offsetof(xmlXPathContext, reserved3), offsetof(xmlXPathContext, reserved4), offsetof(xmlXPathContext, reserved5), offsetof(xmlXPathContext, reserved6), offsetof(xmlXPathContext, reserved7), offsetof(xmlXPathContext, functions), offsetof(xmlXPathContext, reserved8), offsetof(xmlXPathContext, reserved9), offsetof(xmlXPathContext, reserved10), offsetof(xmlXPathContext, namespaces), offsetof(xmlXPathContext, namespaceCount), offsetof(xmlXPathContext, user), offsetof(xmlXPathContext, contextSize), offsetof(xmlXPathContext, proximityPosition), offsetof(xmlXPathContext, xpointerMode), offsetof(xmlXPathContext, here), offsetof(xmlXPathContext, origin), offsetof(xmlXPathContext, namespaceHash), offsetof(xmlXPathContext, variableLookup), offsetof(xmlXPathContext, variableLookupData), offsetof(xmlXPathContext, extra), offsetof(xmlXPathContext, function), offsetof(xmlXPathContext, functionURI), offsetof(xmlXPathContext, functionLookup), offsetof(xmlXPathContext, functionLookupData), offsetof(xmlXPathContext, tmpNamespaceList), offsetof(xmlXPathContext, tmpNamespaceCount), offsetof(xmlXPathContext, userData), offsetof(xmlXPathContext, error), offsetof(xmlXPathContext, lastError), offsetof(xmlXPathContext, debugNode), offsetof(xmlXPathContext, dict), offsetof(xmlXPathContext, flags), offsetof(xmlXPathContext, cache), offsetof(xmlXPathContext, opLimit), offsetof(xmlXPathContext, opCount), offsetof(xmlXPathContext, depth)));
static_assert(offsetof(xmlXPathParserContext, cur) == 0);
// The value fields are checked one by one: the current value, its count, the capacity and then the
// array.
static_assert(ascending(offsetof(xmlXPathParserContext, cur), offsetof(xmlXPathParserContext, base), offsetof(xmlXPathParserContext, error), offsetof(xmlXPathParserContext, context), offsetof(xmlXPathParserContext, value), offsetof(xmlXPathParserContext, valueCount), offsetof(xmlXPathParserContext, valueCapacity), offsetof(xmlXPathParserContext, values), offsetof(xmlXPathParserContext, comp), offsetof(xmlXPathParserContext, xpointerMode), offsetof(xmlXPathParserContext, ancestor), offsetof(xmlXPathParserContext, valueFrame)));
static_assert(offsetof(xmlXPathCompExpr, stepCount) == 0);
static_assert(ascending(offsetof(xmlXPathCompExpr, stepCount), offsetof(xmlXPathCompExpr, stepCapacity), offsetof(xmlXPathCompExpr, steps), offsetof(xmlXPathCompExpr, last), offsetof(xmlXPathCompExpr, expr), offsetof(xmlXPathCompExpr, dict), offsetof(xmlXPathCompExpr, stream)));
static_assert(offsetof(xmlPattern, data) == 0);
// The pattern's own text and step fields stand between the next link and the stream pointer;
// moving the link behind them would fail here.
static_assert(ascending(offsetof(xmlPattern, data), offsetof(xmlPattern, dict), offsetof(xmlPattern, next), offsetof(xmlPattern, pattern), offsetof(xmlPattern, flags), offsetof(xmlPattern, nbStep), offsetof(xmlPattern, maxStep), offsetof(xmlPattern, steps), offsetof(xmlPattern, stream)));
static_assert(offsetof(xmlStreamCtxt, next) == 0);
static_assert(ascending(offsetof(xmlStreamCtxt, next), offsetof(xmlStreamCtxt, comp), offsetof(xmlStreamCtxt, nbState), offsetof(xmlStreamCtxt, maxState), offsetof(xmlStreamCtxt, level), offsetof(xmlStreamCtxt, states), offsetof(xmlStreamCtxt, flags), offsetof(xmlStreamCtxt, blockLevel)));
static_assert(offsetof(xmlCharEncodingHandler, name) == 0);
// Input comes before output, so an initializer that lists the members by position puts each
// conversion function in its intended slot.
static_assert(ascending(offsetof(xmlCharEncodingHandler, name), offsetof(xmlCharEncodingHandler, input), offsetof(xmlCharEncodingHandler, output)));
static_assert(offsetof(xmlParserNodeInfo, node) == 0);
// The order alternates position and line, first for the beginning and then for the end. Grouping
// both positions together would look harmless but fails this check.
static_assert(ascending(offsetof(xmlParserNodeInfo, node), offsetof(xmlParserNodeInfo, beginPos), offsetof(xmlParserNodeInfo, beginLine), offsetof(xmlParserNodeInfo, endPos), offsetof(xmlParserNodeInfo, endLine)));

}  // namespace
