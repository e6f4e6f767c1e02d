// Internal interface of the HTML modules: table lookups for the parser and
// the serializer, and the parser's entry into its engine.
#pragma once

#include <ostrel/html.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace ostrel::html {

// The process-wide implied-elements flag (htmlHandleOmittedElem).
extern std::atomic<int> gImpliedElements;

// Known names (the elements, and listing and xmp of the auto-close table)
// have a small index; -1 for any other name.  The indices of the names the
// parser tests most, checked against the table where it is defined:
inline constexpr int kIdxBase = 7, kIdxBody = 12, kIdxFrame = 33, kIdxFrameset = 34, kIdxHead = 41,
                     kIdxHtml = 43, kIdxLink = 54, kIdxMeta = 57, kIdxNoframes = 58, kIdxP = 64,
                     kIdxScript = 70, kIdxStyle = 76, kIdxTitle = 86;
int elementIndex(const xmlChar *lowerName, size_t len);
inline int elementIndex(const xmlChar *lowerName) {
    if (!lowerName) return -1;
    // Known names are short: no need to measure a long one to the end.
    size_t n = 0;
    while (n < 17 && lowerName[n]) n++;
    return elementIndex(lowerName, n);
}
// The element record of an index or of a lower-case name, or NULL.
const htmlElemDesc *elementAt(int index);
const htmlElemDesc *findElement(const xmlChar *lowerName);
// Whether a start tag next closes the open element open.
bool closesOnStart(int open, int next);
bool closesOnStart(const xmlChar *open, const xmlChar *next);
// The end-tag priority (100 for names without one).
int endPriority(int index);
int endPriority(const xmlChar *name);
// Whether the element accepts text directly (whitespace is significant).
bool acceptsText(int index);
bool acceptsText(const xmlChar *name);
// The entity named by len bytes at name (case-sensitive), or NULL.
const htmlEntityEntry *entityByName(const xmlChar *name, size_t len);

// The default document type of parsed documents and of htmlNewDoc.
inline constexpr const char *kDefaultPublicId = "-//W3C//DTD HTML 4.0 Transitional//EN";
inline constexpr const char *kDefaultSystemId = "http://www.w3.org/TR/REC-html40/loose.dtd";

// Limit on comments and attribute values without HTML_PARSE_HUGE (the
// XML parser's text limit).
inline constexpr size_t kMaxTextLength = 10000000;

// Runs the engine over a context whose document input is pushed: reads
// the input to its end (pull), then closes what is open.
void parseAll(xmlParserCtxtPtr ctxt);
// Runs the content loop only (no document events), to the end of input.
void parseContentOnly(xmlParserCtxtPtr ctxt);
// Parses one element from a start tag at the cursor, with its content.
void parseOneElement(xmlParserCtxtPtr ctxt);
// The push step of htmlParseChunk once the chunk is appended.
int parseChunkStep(xmlParserCtxtPtr ctxt, int terminate);
// The encoding named by a caller for a file read, as a meta element
// would name it (recorded on the input; later meta elements are ignored).
void useEncodingName(xmlParserCtxtPtr ctxt, const char *name);
// The converter for an encoding an HTML document or its caller names.
// ISO-8859-1 and its aliases read as windows-1252, as browsers read them:
// pages so labelled use 0x80-0x9F for the windows characters, never for C1
// controls.
xmlCharEncodingHandlerPtr findEncoding(const char *name);
// The character and entity reference readers at the cursor.
int parseCharRefAt(xmlParserCtxtPtr ctxt);
const htmlEntityEntry *parseEntityRefAt(xmlParserCtxtPtr ctxt, const xmlChar **name);
// Converts what a push input's converter still holds.  0 or -1.
int flushInput(xmlParserCtxtPtr ctxt, int terminate);
// Appends bytes to the document input, keeping the cursor.  0 or -1.
int appendToInput(xmlParserCtxtPtr ctxt, const char *chunk, int size);

}  // namespace ostrel::html
