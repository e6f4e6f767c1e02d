/** @file
 * Input and output byte streams, the registries of I/O handlers that open
 * them by name, the external-entity loader and the reports of the I/O
 * domain.  The registries and the loader are process-wide: set them up
 * before other threads start. */
#ifndef OSTREL_IO_H
#define OSTREL_IO_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <ostrel/buffer.h>
#include <ostrel/encoding.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/** Non-zero when the input handler takes the name. */
typedef int (*xmlInputMatchCallback)(const char *filename);
/** Opens the name for reading: a context, or NULL. */
typedef void *(*xmlInputOpenCallback)(const char *filename);
/** Reads up to len bytes into buffer: the count, 0 at the end, negative on
 * error. */
typedef int (*xmlInputReadCallback)(void *context, char *buffer, int len);
/** Closes an input context: 0, or negative on error. */
typedef int (*xmlInputCloseCallback)(void *context);
/** Non-zero when the output handler takes the name. */
typedef int (*xmlOutputMatchCallback)(const char *filename);
/** Opens the name for writing: a context, or NULL. */
typedef void *(*xmlOutputOpenCallback)(const char *filename);
/** Writes len bytes: the count written, negative on error. */
typedef int (*xmlOutputWriteCallback)(void *context, const char *buffer, int len);
/** Closes an output context: 0, or negative on error. */
typedef int (*xmlOutputCloseCallback)(void *context);

/** An input stream: bytes read from the context, decoded into UTF-8.  The
 * caller frees it with xmlFreeParserInputBuffer unless a parser input
 * took it over. */
struct _xmlParserInputBuffer {
    void *context; /**< the handler's context */
    xmlInputReadCallback readCallback; /**< NULL for memory-only streams */
    xmlInputCloseCallback closeCallback; /**< or NULL */
    xmlCharEncodingHandlerPtr encoder; /**< converter to UTF-8, or NULL */
    xmlBufPtr buffer; /**< decoded text for the parser */
    xmlBufPtr raw; /**< undecoded bytes (with an encoder only) */
    int compressed; /**< -1 unknown, 0 plain, 1 compressed */
    int error; /**< 0, or the first error code */
    unsigned long rawConsumed; /**< undecoded bytes converted so far */
};

/** An output stream: UTF-8 text encoded and handed to the context.  Ended
 * with xmlOutputBufferClose. */
struct _xmlOutputBuffer {
    void *context; /**< the handler's context */
    xmlOutputWriteCallback writeCallback; /**< NULL: output stays in buffer */
    xmlOutputCloseCallback closeCallback; /**< or NULL */
    xmlCharEncodingHandlerPtr encoder; /**< converter from UTF-8, or NULL */
    xmlBufPtr buffer; /**< UTF-8 text pending */
    xmlBufPtr conv; /**< encoded bytes pending (with an encoder) */
    int written; /**< bytes written, saturating at INT_MAX */
    int error; /**< 0, or the first error code */
};

/** Opens the external entity URL (public identifier ID) for ctxt: a new
 * input the parser takes over, or NULL. */
typedef xmlParserInputPtr (*xmlExternalEntityLoader)(const char *URL, const char *ID,
                                                     xmlParserCtxtPtr context);

/** Add a handler to the input or output registry (at most 15 entries each,
 * tried newest first); the new entry's index, or -1 when full. @{ */
OSTREL_PUBFUN int xmlRegisterInputCallbacks(xmlInputMatchCallback matchFunc,
                                        xmlInputOpenCallback openFunc,
                                        xmlInputReadCallback readFunc,
                                        xmlInputCloseCallback closeFunc);
OSTREL_PUBFUN int xmlRegisterOutputCallbacks(xmlOutputMatchCallback matchFunc,
                                         xmlOutputOpenCallback openFunc,
                                         xmlOutputWriteCallback writeFunc,
                                         xmlOutputCloseCallback closeFunc);
/** @} */
/** Add the built-in handlers (files, compressed files, HTTP) unless the
 * registry is already set up. @{ */
OSTREL_PUBFUN void xmlRegisterDefaultInputCallbacks(void);
OSTREL_PUBFUN void xmlRegisterDefaultOutputCallbacks(void);
/** @} */
/** Adds the output handler that uploads documents with HTTP POST. */
OSTREL_PUBFUN void xmlRegisterHTTPPostCallbacks(void);
/** Remove the newest handler; the new count, or -1 when the registry is
 * empty or not set up. @{ */
OSTREL_PUBFUN int xmlPopInputCallbacks(void);
OSTREL_PUBFUN int xmlPopOutputCallbacks(void);
/** @} */
/** Empty a registry. @{ */
OSTREL_PUBFUN void xmlCleanupInputCallbacks(void);
OSTREL_PUBFUN void xmlCleanupOutputCallbacks(void);
/** @} */

/** An empty input stream for enc; the caller frees it with
 * xmlFreeParserInputBuffer; NULL on failure. */
OSTREL_PUBFUN xmlParserInputBufferPtr xmlAllocParserInputBuffer(xmlCharEncoding enc);
/** An input stream for a file or URL through the registry (or the
 * replacement constructor when one is set); NULL when nothing opens it. */
OSTREL_PUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateFilename(const char *URI,
                                                                     xmlCharEncoding enc);
/** The default constructor behind xmlParserInputBufferCreateFilename. */
OSTREL_PUBFUN xmlParserInputBufferPtr __xmlParserInputBufferCreateFilename(const char *URI,
                                                                       xmlCharEncoding enc);
OSTREL_PUBFUN xmlParserInputBufferCreateFilenameFunc
/** Set the calling thread's replacement for the by-name constructors;
 * return the previous one (the default function when none was set). @{ */
xmlParserInputBufferCreateFilenameDefault(xmlParserInputBufferCreateFilenameFunc func);
OSTREL_PUBFUN xmlOutputBufferCreateFilenameFunc
xmlOutputBufferCreateFilenameDefault(xmlOutputBufferCreateFilenameFunc func);
/** @} */
/** An input stream over a standard I/O stream, which closing only flushes;
 * NULL on failure. */
OSTREL_PUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateFile(FILE *file, xmlCharEncoding enc);
/** An input stream over a descriptor, closed with the stream; NULL for a
 * negative fd or on failure. */
OSTREL_PUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateFd(int fd, xmlCharEncoding enc);
/** An input stream over a copy of size bytes of mem; NULL on failure. */
OSTREL_PUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateMem(const char *mem, int size,
                                                                xmlCharEncoding enc);
/** Copies mem like xmlParserInputBufferCreateMem: the stream's text is
 * always zero-terminated.  NULL on failure. */
OSTREL_PUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateStatic(const char *mem, int size,
                                                                   xmlCharEncoding enc);
/** An input stream over caller callbacks; NULL when ioread is NULL or on
 * failure. */
OSTREL_PUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateIO(xmlInputReadCallback ioread,
                                                               xmlInputCloseCallback ioclose,
                                                               void *ioctx, xmlCharEncoding enc);
/** Reads about len more bytes and decodes them; the bytes added, 0 at the
 * end, -1 on error. */
OSTREL_PUBFUN int xmlParserInputBufferGrow(xmlParserInputBufferPtr in, int len);
/** xmlParserInputBufferGrow for streams with a read function; -1 on error. */
OSTREL_PUBFUN int xmlParserInputBufferRead(xmlParserInputBufferPtr in, int len);
/** Appends len bytes supplied by the caller (push parsing), decoding them;
 * the bytes added, or -1 on error. */
OSTREL_PUBFUN int xmlParserInputBufferPush(xmlParserInputBufferPtr in, int len, const char *buf);
/** Closes the context and frees an input stream. */
OSTREL_PUBFUN void xmlFreeParserInputBuffer(xmlParserInputBufferPtr in);

/** An output stream without destination (the text stays in its buffer),
 * encoding with encoder, which it takes over; NULL on failure. @{ */
OSTREL_PUBFUN xmlOutputBufferPtr xmlAllocOutputBuffer(xmlCharEncodingHandlerPtr encoder);
OSTREL_PUBFUN xmlOutputBufferPtr xmlAllocOutputBufferInternal(xmlCharEncodingHandlerPtr encoder);
/** @} */
/** An output stream to a file or URL through the registry (or the
 * replacement constructor when one is set), gzip-compressed at level
 * compression (0: plain); ended with xmlOutputBufferClose; NULL on failure. */
OSTREL_PUBFUN xmlOutputBufferPtr xmlOutputBufferCreateFilename(const char *URI,
                                                           xmlCharEncodingHandlerPtr encoder,
                                                           int compression);
/** The default constructor behind xmlOutputBufferCreateFilename. */
OSTREL_PUBFUN xmlOutputBufferPtr __xmlOutputBufferCreateFilename(const char *URI,
                                                             xmlCharEncodingHandlerPtr encoder,
                                                             int compression);
/** An output stream to a standard I/O stream, which closing only flushes;
 * NULL on failure. */
OSTREL_PUBFUN xmlOutputBufferPtr xmlOutputBufferCreateFile(FILE *file,
                                                       xmlCharEncodingHandlerPtr encoder);
/** An output stream to a descriptor, never closed by the stream; NULL for a
 * negative fd or on failure. */
OSTREL_PUBFUN xmlOutputBufferPtr xmlOutputBufferCreateFd(int fd, xmlCharEncodingHandlerPtr encoder);
/** An output stream appending to a caller's buffer; NULL on failure. */
OSTREL_PUBFUN xmlOutputBufferPtr xmlOutputBufferCreateBuffer(xmlBufferPtr buffer,
                                                         xmlCharEncodingHandlerPtr encoder);
/** An output stream over caller callbacks; NULL when iowrite is NULL or on
 * failure. */
OSTREL_PUBFUN xmlOutputBufferPtr xmlOutputBufferCreateIO(xmlOutputWriteCallback iowrite,
                                                     xmlOutputCloseCallback ioclose, void *ioctx,
                                                     xmlCharEncodingHandlerPtr encoder);
/** Write len bytes (or a string); the count handled, or -1 on error.
 * Output is passed on in blocks, so nothing may reach the destination
 * before a flush. @{ */
OSTREL_PUBFUN int xmlOutputBufferWrite(xmlOutputBufferPtr out, int len, const char *buf);
OSTREL_PUBFUN int xmlOutputBufferWriteString(xmlOutputBufferPtr out, const char *str);
/** @} */
/** Writes str through an escaping function (NULL: the default XML text
 * escaping); the count handled, or -1 on error. */
OSTREL_PUBFUN int xmlOutputBufferWriteEscape(xmlOutputBufferPtr out, const xmlChar *str,
                                         xmlCharEncodingOutputFunc escaping);
/** Encodes and hands everything pending to the destination; the bytes
 * written, or -1 on error. */
OSTREL_PUBFUN int xmlOutputBufferFlush(xmlOutputBufferPtr out);
/** Flushes, closes the destination and frees the stream; the bytes written,
 * or -1 when the stream had an error. */
OSTREL_PUBFUN int xmlOutputBufferClose(xmlOutputBufferPtr out);
/** The pending UTF-8 text (owned by the stream) and its length; NULL and 0
 * for NULL. @{ */
OSTREL_PUBFUN const xmlChar *xmlOutputBufferGetContent(xmlOutputBufferPtr out);
OSTREL_PUBFUN size_t xmlOutputBufferGetSize(xmlOutputBufferPtr out);
/** @} */

/** The stream conversion drivers of the encoding family, over the stream
 * records above: decode raw input into the text buffer (the First Line
 * form at most len bytes), or encode pending output.  The bytes produced,
 * or a negative value on error. @{ */
OSTREL_PUBFUN int xmlCharEncInput(xmlParserInputBufferPtr input, int flush);
OSTREL_PUBFUN int xmlCharEncFirstLineInput(xmlParserInputBufferPtr input, int len);
OSTREL_PUBFUN int xmlCharEncOutput(xmlOutputBufferPtr output, int init);
/** @} */

/** 1 for an existing file, 2 for a directory, 0 when NULL or it cannot be
 * examined. */
OSTREL_PUBFUN int xmlCheckFilename(const char *path);
/** The built-in file handler: matches every name; opens a path or file URL
 * ("-": standard input); reads; closes (0, or -1 on error). @{ */
OSTREL_PUBFUN int xmlFileMatch(const char *filename);
OSTREL_PUBFUN void *xmlFileOpen(const char *filename);
OSTREL_PUBFUN int xmlFileRead(void *context, char *buffer, int len);
OSTREL_PUBFUN int xmlFileClose(void *context);
/** @} */
/** A read function that always returns 0. */
OSTREL_PUBFUN int xmlInputReadCallbackNop(void *context, char *buffer, int len);
/** The built-in HTTP input handler: matches "http://" names, opens a GET
 * request, reads its body, closes it. @{ */
OSTREL_PUBFUN int xmlIOHTTPMatch(const char *filename);
OSTREL_PUBFUN void *xmlIOHTTPOpen(const char *filename);
OSTREL_PUBFUN int xmlIOHTTPRead(void *context, char *buffer, int len);
OSTREL_PUBFUN int xmlIOHTTPClose(void *context);
/** @} */
/** An output context collecting a document to upload to post_uri. */
OSTREL_PUBFUN void *xmlIOHTTPOpenW(const char *post_uri, int compression);
/** The directory part of a file name (the current directory when it has
 * none); the caller frees it with xmlFree; NULL on failure. */
OSTREL_PUBFUN char *xmlParserGetDirectory(const char *filename);
/** xmlCanonicPath(path); the caller frees the result with xmlFree. */
OSTREL_PUBFUN xmlChar *xmlNormalizeWindowsPath(const xmlChar *path);
/** Checks the response of an input opened over HTTP: applies the charset
 * it names and takes the final URL of a redirect as the file name.
 * Returns the input, or NULL (the input freed) for a status of 400 or
 * more. */
OSTREL_PUBFUN xmlParserInputPtr xmlCheckHTTPInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr ret);

/** Set and get the process-wide external-entity loader. @{ */
OSTREL_PUBFUN void xmlSetExternalEntityLoader(xmlExternalEntityLoader f);
OSTREL_PUBFUN xmlExternalEntityLoader xmlGetExternalEntityLoader(void);
/** @} */
/** Opens an external entity through the current loader; a new input the
 * caller pushes or frees, or NULL. */
OSTREL_PUBFUN xmlParserInputPtr xmlLoadExternalEntity(const char *URL, const char *ID,
                                                  xmlParserCtxtPtr ctxt);
/** A loader that resolves through the catalogs and refuses network
 * resources (error 1543). */
OSTREL_PUBFUN xmlParserInputPtr xmlNoNetExternalEntityLoader(const char *URL, const char *ID,
                                                         xmlParserCtxtPtr ctxt);

/** Raises an I/O-domain error: code 0 takes the code from errno; the
 * message is the code's text with extra as its argument. */
OSTREL_PUBFUN void __xmlIOErr(int domain, int code, const char *extra);
/** Reports a failure to load an external entity (code 1549) through the
 * parser context's channels. */
OSTREL_PUBFUN void __xmlLoaderErr(void *ctx, const char *msg, const char *filename);

OSTREL_END_DECLS

#endif /* OSTREL_IO_H */
