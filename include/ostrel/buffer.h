/** @file
 * Growable byte buffers.
 *
 * xmlBuffer is the public buffer an application hands to dump and content
 * functions; its record is open and its counters are 32-bit.  xmlBuf is the
 * buffer the library uses inside streams and serializers; its record is
 * opaque and only a few read accessors (and the head shrink used by input
 * consumers) are public.  Both keep their content zero-terminated, except a
 * buffer over caller memory (XML_BUFFER_SCHEME_IMMUTABLE), and grow by the
 * allocation scheme declared in types.h. */
#ifndef OSTREL_BUFFER_H
#define OSTREL_BUFFER_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <ostrel/runtime.h>
#include <stddef.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/** The public buffer.  Callers may read the fields; they change them only
 * through the functions below. */
struct _xmlBuffer {
    xmlChar *content; /**< first byte of the content */
    unsigned int used; /**< bytes of content, terminator excluded */
    unsigned int size; /**< bytes available from content, terminator included */
    xmlBufferAllocationScheme scheme; /**< how the buffer grows */
    xmlChar *ioBase; /**< IO scheme: start of the block; NULL otherwise */
};

/** Creation.  Create uses the calling thread's default size and scheme;
 * CreateSize(0) allocates no block until the first write; CreateStatic
 * wraps caller memory that is never written nor freed.  The caller frees
 * the buffer with xmlBufferFree; NULL on failure. @{ */
OSTREL_PUBFUN xmlBufferPtr xmlBufferCreate(void);
OSTREL_PUBFUN xmlBufferPtr xmlBufferCreateSize(size_t size);
OSTREL_PUBFUN xmlBufferPtr xmlBufferCreateStatic(void *mem, size_t size);
/** @} */
/** Frees a buffer and its content. */
OSTREL_PUBFUN void xmlBufferFree(xmlBufferPtr buf);
/** Hands the content to the caller (who frees it with xmlFree) and leaves
 * the buffer empty with no block.  NULL for an immutable buffer. */
OSTREL_PUBFUN xmlChar *xmlBufferDetach(xmlBufferPtr buf);

/** Sets how the buffer grows (0, 1, 2 or 4); ignored for immutable and
 * IO buffers. */
OSTREL_PUBFUN void xmlBufferSetAllocationScheme(xmlBufferPtr buf,
                                            xmlBufferAllocationScheme scheme);
/** Empties the content, keeping the block. */
OSTREL_PUBFUN void xmlBufferEmpty(xmlBufferPtr buf);
/** Drops len bytes from the head: len, 0 for len 0, -1 past the content. */
OSTREL_PUBFUN int xmlBufferShrink(xmlBufferPtr buf, unsigned int len);
/** Makes room for len more bytes: the room left, 0 when there was enough,
 * -1 on failure. */
OSTREL_PUBFUN int xmlBufferGrow(xmlBufferPtr buf, unsigned int len);
/** Ensures a size of at least size bytes: 1, or 0 on failure. */
OSTREL_PUBFUN int xmlBufferResize(xmlBufferPtr buf, unsigned int size);

/** Appending (AddHead: prepending).  len -1 takes the whole string; str may
 * point into the buffer itself.  0 on success, -1 for bad arguments, 2 when
 * the buffer could not grow. @{ */
OSTREL_PUBFUN int xmlBufferAdd(xmlBufferPtr buf, const xmlChar *str, int len);
OSTREL_PUBFUN int xmlBufferAddHead(xmlBufferPtr buf, const xmlChar *str, int len);
OSTREL_PUBFUN int xmlBufferCat(xmlBufferPtr buf, const xmlChar *str);
OSTREL_PUBFUN int xmlBufferCCat(xmlBufferPtr buf, const char *str);
/** @} */
/** Append a string, ignoring failures. @{ */
OSTREL_PUBFUN void xmlBufferWriteCHAR(xmlBufferPtr buf, const xmlChar *string);
OSTREL_PUBFUN void xmlBufferWriteChar(xmlBufferPtr buf, const char *string);
/** @} */
/** Appends string as an XML literal: in double quotes, in apostrophes when
 * it holds a double quote, in double quotes with &quot; when it holds both. */
OSTREL_PUBFUN void xmlBufferWriteQuotedString(xmlBufferPtr buf, const xmlChar *string);

/** The content (owned by the buffer), or NULL. */
OSTREL_PUBFUN const xmlChar *xmlBufferContent(const xmlBuffer *buf);
/** The content length in bytes, 0 for NULL. */
OSTREL_PUBFUN int xmlBufferLength(const xmlBuffer *buf);
/** Writes the content to file (standard output for NULL); the bytes written. */
OSTREL_PUBFUN int xmlBufferDump(FILE *file, xmlBufferPtr buf);

/* The library's internal buffer, seen by callers through output streams
 * and node dumps. */

/** The library's internal buffer, seen by callers through output streams
 * and node dumps: its content and the end of the content (owned by the
 * buffer); NULL for NULL or a buffer in error. @{ */
OSTREL_PUBFUN xmlChar *xmlBufContent(const xmlBuf *buf);
OSTREL_PUBFUN xmlChar *xmlBufEnd(xmlBufPtr buf);
/** @} */
/** Bytes of content; 0 for NULL or a buffer in error. */
OSTREL_PUBFUN size_t xmlBufUse(const xmlBufPtr buf);
/** Drops len bytes from the head; len, or 0 when nothing was dropped. */
OSTREL_PUBFUN size_t xmlBufShrink(xmlBufPtr buf, size_t len);

OSTREL_END_DECLS

#endif /* OSTREL_BUFFER_H */
