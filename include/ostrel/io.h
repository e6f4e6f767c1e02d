/* ostrel: input and output byte streams, the registries of I/O handlers
 * that open them by name, the external-entity loader and the reports of
 * the I/O domain. */
#ifndef OSTREL_IO_H
#define OSTREL_IO_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <ostrel/buffer.h>
#include <ostrel/encoding.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/* Handler functions.  Match: non-zero when the handler takes the name.
 * Open: a context, or NULL.  Read: bytes read into buffer, 0 at the end,
 * negative on error.  Write: bytes written, negative on error.  Close: 0,
 * or negative on error. */
typedef int (*xmlInputMatchCallback)(const char *filename);
typedef void *(*xmlInputOpenCallback)(const char *filename);
typedef int (*xmlInputReadCallback)(void *context, char *buffer, int len);
typedef int (*xmlInputCloseCallback)(void *context);
typedef int (*xmlOutputMatchCallback)(const char *filename);
typedef void *(*xmlOutputOpenCallback)(const char *filename);
typedef int (*xmlOutputWriteCallback)(void *context, const char *buffer, int len);
typedef int (*xmlOutputCloseCallback)(void *context);

/* An input stream: bytes read from the context, decoded into UTF-8. */
struct _xmlParserInputBuffer {
    void *context;
    xmlInputReadCallback readCallback;   /* NULL for memory-only streams */
    xmlInputCloseCallback closeCallback; /* or NULL */
    xmlCharEncodingHandlerPtr encoder;   /* converter to UTF-8, or NULL */
    xmlBufPtr buffer;                    /* decoded text for the parser */
    xmlBufPtr raw;                       /* undecoded bytes (with an encoder only) */
    int compressed;                      /* -1 unknown, 0 plain, 1 compressed */
    int error;                           /* 0, or the first error code */
    unsigned long rawConsumed;           /* undecoded bytes converted so far */
};

/* An output stream: UTF-8 text encoded and handed to the context. */
struct _xmlOutputBuffer {
    void *context;
    xmlOutputWriteCallback writeCallback; /* NULL: output stays in buffer */
    xmlOutputCloseCallback closeCallback; /* or NULL */
    xmlCharEncodingHandlerPtr encoder;    /* converter from UTF-8, or NULL */
    xmlBufPtr buffer;                     /* UTF-8 text pending */
    xmlBufPtr conv;                       /* encoded bytes pending (with an encoder) */
    int written;                          /* bytes written, saturating at INT_MAX */
    int error;                            /* 0, or the first error code */
};

/* Opens the external entity URL (public identifier ID) for ctxt. */
typedef xmlParserInputPtr (*xmlExternalEntityLoader)(const char *URL, const char *ID,
                                                     xmlParserCtxtPtr context);

/* Registries: at most 15 entries each, tried newest first.  Register
 * returns the index or -1; Pop returns the new count or -1. */
XMLPUBFUN int xmlRegisterInputCallbacks(xmlInputMatchCallback matchFunc,
                                        xmlInputOpenCallback openFunc,
                                        xmlInputReadCallback readFunc,
                                        xmlInputCloseCallback closeFunc);
XMLPUBFUN int xmlRegisterOutputCallbacks(xmlOutputMatchCallback matchFunc,
                                         xmlOutputOpenCallback openFunc,
                                         xmlOutputWriteCallback writeFunc,
                                         xmlOutputCloseCallback closeFunc);
XMLPUBFUN void xmlRegisterDefaultInputCallbacks(void);
XMLPUBFUN void xmlRegisterDefaultOutputCallbacks(void);
XMLPUBFUN void xmlRegisterHTTPPostCallbacks(void);
XMLPUBFUN int xmlPopInputCallbacks(void);
XMLPUBFUN int xmlPopOutputCallbacks(void);
XMLPUBFUN void xmlCleanupInputCallbacks(void);
XMLPUBFUN void xmlCleanupOutputCallbacks(void);

/* Input streams. */
XMLPUBFUN xmlParserInputBufferPtr xmlAllocParserInputBuffer(xmlCharEncoding enc);
XMLPUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateFilename(const char *URI,
                                                                     xmlCharEncoding enc);
XMLPUBFUN xmlParserInputBufferPtr __xmlParserInputBufferCreateFilename(const char *URI,
                                                                       xmlCharEncoding enc);
XMLPUBFUN xmlParserInputBufferCreateFilenameFunc
xmlParserInputBufferCreateFilenameDefault(xmlParserInputBufferCreateFilenameFunc func);
XMLPUBFUN xmlOutputBufferCreateFilenameFunc
xmlOutputBufferCreateFilenameDefault(xmlOutputBufferCreateFilenameFunc func);
XMLPUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateFile(FILE *file, xmlCharEncoding enc);
XMLPUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateFd(int fd, xmlCharEncoding enc);
XMLPUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateMem(const char *mem, int size,
                                                                xmlCharEncoding enc);
/* Copies mem like xmlParserInputBufferCreateMem: the stream's text is
 * always zero-terminated. */
XMLPUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateStatic(const char *mem, int size,
                                                                   xmlCharEncoding enc);
XMLPUBFUN xmlParserInputBufferPtr xmlParserInputBufferCreateIO(xmlInputReadCallback ioread,
                                                               xmlInputCloseCallback ioclose,
                                                               void *ioctx, xmlCharEncoding enc);
XMLPUBFUN int xmlParserInputBufferGrow(xmlParserInputBufferPtr in, int len);
XMLPUBFUN int xmlParserInputBufferRead(xmlParserInputBufferPtr in, int len);
XMLPUBFUN int xmlParserInputBufferPush(xmlParserInputBufferPtr in, int len, const char *buf);
XMLPUBFUN void xmlFreeParserInputBuffer(xmlParserInputBufferPtr in);

/* Output streams. */
XMLPUBFUN xmlOutputBufferPtr xmlAllocOutputBuffer(xmlCharEncodingHandlerPtr encoder);
XMLPUBFUN xmlOutputBufferPtr xmlAllocOutputBufferInternal(xmlCharEncodingHandlerPtr encoder);
XMLPUBFUN xmlOutputBufferPtr xmlOutputBufferCreateFilename(const char *URI,
                                                           xmlCharEncodingHandlerPtr encoder,
                                                           int compression);
XMLPUBFUN xmlOutputBufferPtr __xmlOutputBufferCreateFilename(const char *URI,
                                                             xmlCharEncodingHandlerPtr encoder,
                                                             int compression);
XMLPUBFUN xmlOutputBufferPtr xmlOutputBufferCreateFile(FILE *file,
                                                       xmlCharEncodingHandlerPtr encoder);
XMLPUBFUN xmlOutputBufferPtr xmlOutputBufferCreateFd(int fd, xmlCharEncodingHandlerPtr encoder);
XMLPUBFUN xmlOutputBufferPtr xmlOutputBufferCreateBuffer(xmlBufferPtr buffer,
                                                         xmlCharEncodingHandlerPtr encoder);
XMLPUBFUN xmlOutputBufferPtr xmlOutputBufferCreateIO(xmlOutputWriteCallback iowrite,
                                                     xmlOutputCloseCallback ioclose, void *ioctx,
                                                     xmlCharEncodingHandlerPtr encoder);
XMLPUBFUN int xmlOutputBufferWrite(xmlOutputBufferPtr out, int len, const char *buf);
XMLPUBFUN int xmlOutputBufferWriteString(xmlOutputBufferPtr out, const char *str);
XMLPUBFUN int xmlOutputBufferWriteEscape(xmlOutputBufferPtr out, const xmlChar *str,
                                         xmlCharEncodingOutputFunc escaping);
XMLPUBFUN int xmlOutputBufferFlush(xmlOutputBufferPtr out);
XMLPUBFUN int xmlOutputBufferClose(xmlOutputBufferPtr out);
XMLPUBFUN const xmlChar *xmlOutputBufferGetContent(xmlOutputBufferPtr out);
XMLPUBFUN size_t xmlOutputBufferGetSize(xmlOutputBufferPtr out);

/* The stream conversion drivers of the encoding family, over the stream
 * records above. */
XMLPUBFUN int xmlCharEncInput(xmlParserInputBufferPtr input, int flush);
XMLPUBFUN int xmlCharEncFirstLineInput(xmlParserInputBufferPtr input, int len);
XMLPUBFUN int xmlCharEncOutput(xmlOutputBufferPtr output, int init);

/* Files and HTTP. */
XMLPUBFUN int xmlCheckFilename(const char *path);
XMLPUBFUN int xmlFileMatch(const char *filename);
XMLPUBFUN void *xmlFileOpen(const char *filename);
XMLPUBFUN int xmlFileRead(void *context, char *buffer, int len);
XMLPUBFUN int xmlFileClose(void *context);
XMLPUBFUN int xmlInputReadCallbackNop(void *context, char *buffer, int len);
XMLPUBFUN int xmlIOHTTPMatch(const char *filename);
XMLPUBFUN void *xmlIOHTTPOpen(const char *filename);
XMLPUBFUN int xmlIOHTTPRead(void *context, char *buffer, int len);
XMLPUBFUN int xmlIOHTTPClose(void *context);
XMLPUBFUN void *xmlIOHTTPOpenW(const char *post_uri, int compression);
XMLPUBFUN char *xmlParserGetDirectory(const char *filename);
XMLPUBFUN xmlChar *xmlNormalizeWindowsPath(const xmlChar *path);
XMLPUBFUN xmlParserInputPtr xmlCheckHTTPInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr ret);

/* The external-entity loader. */
XMLPUBFUN void xmlSetExternalEntityLoader(xmlExternalEntityLoader f);
XMLPUBFUN xmlExternalEntityLoader xmlGetExternalEntityLoader(void);
XMLPUBFUN xmlParserInputPtr xmlLoadExternalEntity(const char *URL, const char *ID,
                                                  xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlParserInputPtr xmlNoNetExternalEntityLoader(const char *URL, const char *ID,
                                                         xmlParserCtxtPtr ctxt);

/* Reports of the I/O domain.  __xmlIOErr: code 0 takes the code from
 * errno; the message is the code's text with extra as its argument.
 * __xmlLoaderErr: code 1549 through the parser context's channels. */
XMLPUBFUN void __xmlIOErr(int domain, int code, const char *extra);
XMLPUBFUN void __xmlLoaderErr(void *ctx, const char *msg, const char *filename);

OSTREL_END_DECLS

#endif /* OSTREL_IO_H */
