// The library's internal buffer, xmlBuf: the record and the functions that
// other modules call but callers never see (they are hidden from the shared
// library's exports).  The public accessors are in <ostrel/buffer.h>.
#pragma once

#include <ostrel/buffer.h>

#include <cstddef>
#include <cstdio>

// Parser inputs are re-pointed at a buffer's content by the functions
// declared at the end; the record itself lives with the parser.
struct _xmlParserInput;

// Opaque to callers.  compatUsed and compatSize are 32-bit copies of the
// counters kept for code that adjusts them from outside: each operation
// takes their value when it differs (and fits), and refreshes them after.
struct _xmlBuf {
    xmlChar *content;
    unsigned int compatUsed;
    unsigned int compatSize;
    xmlBufferAllocationScheme scheme;
    xmlChar *ioBase;
    size_t used;
    size_t size;
    xmlBuffer *wrapped;  // the public buffer lent to this one, or NULL
    int error;           // 0, or the first error met; then all work is refused
};

namespace ostrel {

// Error code of a buffer whose counters or references went out of range.
// Not yet among the named codes of error.h.
inline constexpr int kErrBufOverflow = 7000;

// Appends len bytes (any length, unlike the int of xmlBufAdd): 0, -1 or 2
// as xmlBufAdd.
int bufAddBytes(xmlBuf *buf, const xmlChar *str, size_t len);

// The three window pointers of a parser input, as the input functions see
// them.  They are kept apart from the input record so that this module
// needs no parser header; buf_input.cpp passes the fields in.
struct InputWindow {
    const xmlChar *&base;
    const xmlChar *&cur;
    const xmlChar *&end;
};
int bufResetWindow(xmlBuf *buf, InputWindow in);
size_t bufWindowBase(xmlBuf *buf, const xmlChar *base);
int bufSetWindow(xmlBuf *buf, InputWindow in, size_t base, size_t cur);

}  // namespace ostrel

extern "C" {

xmlBuf *xmlBufCreate(void);
xmlBuf *xmlBufCreateSize(size_t size);
xmlBuf *xmlBufCreateStatic(void *mem, size_t size);
void xmlBufFree(xmlBuf *buf);
xmlChar *xmlBufDetach(xmlBuf *buf);

int xmlBufGetAllocationScheme(xmlBuf *buf);
int xmlBufSetAllocationScheme(xmlBuf *buf, xmlBufferAllocationScheme scheme);

void xmlBufEmpty(xmlBuf *buf);
int xmlBufGrow(xmlBuf *buf, int len);
int xmlBufResize(xmlBuf *buf, size_t size);
int xmlBufAdd(xmlBuf *buf, const xmlChar *str, int len);
int xmlBufCat(xmlBuf *buf, const xmlChar *str);
int xmlBufCCat(xmlBuf *buf, const char *str);
int xmlBufWriteQuotedString(xmlBuf *buf, const xmlChar *string);
int xmlBufAddLen(xmlBuf *buf, size_t len);

size_t xmlBufLength(xmlBuf *buf);
size_t xmlBufAvail(xmlBuf *buf);
int xmlBufIsEmpty(xmlBuf *buf);
size_t xmlBufDump(FILE *file, xmlBuf *buf);

// Lending an xmlBuffer to internal code: FromBuffer takes its block over,
// BackToBuffer returns it and frees the xmlBuf record, MergeBuffer appends
// the xmlBuffer's content and frees the xmlBuffer.
xmlBuf *xmlBufFromBuffer(xmlBuffer *buffer);
xmlBuffer *xmlBufBackToBuffer(xmlBuf *buf);
int xmlBufMergeBuffer(xmlBuf *buf, xmlBuffer *buffer);

// Parser input windows over a buffer (buf_input.cpp).
int xmlBufResetInput(xmlBuf *buf, struct _xmlParserInput *input);
size_t xmlBufGetInputBase(xmlBuf *buf, struct _xmlParserInput *input);
int xmlBufSetInputBaseCur(xmlBuf *buf, struct _xmlParserInput *input, size_t base, size_t cur);

}  // extern "C"
