// The SAX2 builder's internal interface: its reporters and the helpers
// its callback families (tables and documents, DTD events, elements,
// character data) share.
#pragma once

#include <ostrel/parser.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>

#include <cstddef>

namespace ostrel::sax2 {

// Option bits the builder reads from the context's options.
inline constexpr int kParseNoNetwork = 0x800;
inline constexpr int kParseCompactText = 0x10000;
inline constexpr int kParseOldNameRules = 0x20000;
inline constexpr int kParseHuge = 0x80000;
inline constexpr int kParseBigLines = 0x400000;

// Bits of loadSubsetFlags.
inline constexpr int kCompleteAttrs = 4;
inline constexpr int kSkipIds = 8;

// Largest text node without the huge option.
inline constexpr int kMaxTextLength = 10000000;

inline xmlParserCtxtPtr context(void *ctx) { return static_cast<xmlParserCtxtPtr>(ctx); }

// Out of memory in callback `what`: code 2, SAX disabled, parser halted.
void errMemory(xmlParserCtxtPtr ctxt, const char *what);

// A fatal error of the builder: domain parser, level 3; clears wellFormed
// and valid and, outside recovery, disables SAX.
void errFatal(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
              const xmlChar *s2 = nullptr);

// A warning in the parser or namespace domain with its code.
void warnParser(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
                const xmlChar *s2 = nullptr);
void warnNs(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
            const xmlChar *s2 = nullptr);

// Calls the table's warning slot directly with one string argument.
void warnSlot(xmlParserCtxtPtr ctxt, const char *fmt, const xmlChar *s);

// The line a new node records: the current input's line, capped at 65535.
int inputLine(const xmlParserCtxt *ctxt);
inline unsigned short cappedLine(int line) {
    return static_cast<unsigned short>(line < 65535 ? line : 65535);
}

// Whether the context validates a well-formed document with an internal
// subset (the condition of every push check).
inline bool checksDtd(const xmlParserCtxt *ctxt) {
    return ctxt->validate && ctxt->wellFormed && ctxt->document && ctxt->document->intSubset;
}

// Records for the builder, zeroed, with the tree's record header: one
// recycled from the context's free list (NULL when the list is empty), or
// one carved from the context's record pool with inlineBytes more bytes
// after it (NULL on allocation failure, not reported).
xmlNodePtr recycledNode(xmlParserCtxtPtr ctxt);
xmlAttrPtr recycledAttr(xmlParserCtxtPtr ctxt);
void *poolRecord(xmlParserCtxtPtr ctxt, size_t size, size_t inlineBytes = 0);

// The text-node step shared by character data and attribute values: a
// text node over len bytes of str, whose following input bytes (str[len],
// str[len + 1]) choose interning.  NULL after reporting on failure.
xmlNodePtr textNode(xmlParserCtxtPtr ctxt, const xmlChar *str, int len);

// Links a PI or comment where the builder is: a subset, the document, the
// current element, or after a non-element current node.  Frees the node
// when it cannot be linked.
void linkMisc(xmlParserCtxtPtr ctxt, xmlNodePtr node);

// The document-level DTD checks, once per parse (validation on).
void validateDtdOnce(xmlParserCtxtPtr ctxt);

// The "no DTD found" check at the first element: raises code and turns
// validation off when the document has nothing to validate against.
void checkDtdPresent(xmlParserCtxtPtr ctxt, int code);

// The ID/reference registration of an attribute whose value is its only
// text child (prefix: the attribute's namespace prefix).
void registerIdOrRef(xmlParserCtxtPtr ctxt, xmlAttrPtr attr, const xmlChar *prefix,
                     const xmlChar *localname);

// Whether registration applies in the current state of the context.
bool registersIds(const xmlParserCtxt *ctxt);

}  // namespace ostrel::sax2
