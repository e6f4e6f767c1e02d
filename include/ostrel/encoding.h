/* ostrel: character encodings, their names and aliases, the registry of
 * conversion handlers, detection from the first bytes, and the chunked
 * conversion drivers. */
#ifndef OSTREL_ENCODING_H
#define OSTREL_ENCODING_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <ostrel/buffer.h>

OSTREL_BEGIN_DECLS

/* xmlCharEncoding, the encoding numbers, is in types.h: the parser's
 * header needs it and cannot include this one. */

/* Conversion function, both directions.  On entry *outlen is the room at
 * out and *inlen the bytes available at in; on return they hold the bytes
 * written and consumed.  Result: the bytes written (0 or more); -1 for bad
 * arguments; -2 when a character cannot be converted (the counts stop just
 * before it); -3 when the input ends inside a multi-byte sequence.  An
 * output function called with in = NULL initializes: it may write a
 * prologue (a byte order mark) and returns its length. */
typedef int (*xmlCharEncodingInputFunc)(unsigned char *out, int *outlen,
                                        const unsigned char *in, int *inlen);
typedef int (*xmlCharEncodingOutputFunc)(unsigned char *out, int *outlen,
                                         const unsigned char *in, int *inlen);

/* A registered converter.  The name is stored in upper case. */
struct _xmlCharEncodingHandler {
    char *name;
    xmlCharEncodingInputFunc input;
    xmlCharEncodingOutputFunc output;
};

/* The registry.  Initialization registers the 22 built-in handlers and
 * does nothing when the registry exists; cleanup frees every handler
 * registered by the application and the alias table.  Both are safe to call
 * any number of times. */
XMLPUBFUN void xmlInitCharEncodingHandlers(void);
XMLPUBFUN void xmlCleanupCharEncodingHandlers(void);
XMLPUBFUN void xmlRegisterCharEncodingHandler(xmlCharEncodingHandlerPtr handler);
XMLPUBFUN xmlCharEncodingHandlerPtr xmlNewCharEncodingHandler(const char *name,
                                                              xmlCharEncodingInputFunc input,
                                                              xmlCharEncodingOutputFunc output);
XMLPUBFUN xmlCharEncodingHandlerPtr xmlGetCharEncodingHandler(xmlCharEncoding enc);
XMLPUBFUN xmlCharEncodingHandlerPtr xmlFindCharEncodingHandler(const char *name);
XMLPUBFUN int xmlCharEncCloseFunc(xmlCharEncodingHandler *handler);

/* Names and detection. */
XMLPUBFUN xmlCharEncoding xmlParseCharEncoding(const char *name);
XMLPUBFUN const char *xmlGetCharEncodingName(xmlCharEncoding enc);
XMLPUBFUN xmlCharEncoding xmlDetectCharEncoding(const unsigned char *in, int len);

/* Aliases: alternative names resolved before every lookup. */
XMLPUBFUN int xmlAddEncodingAlias(const char *name, const char *alias);
XMLPUBFUN int xmlDelEncodingAlias(const char *alias);
XMLPUBFUN const char *xmlGetEncodingAlias(const char *alias);
XMLPUBFUN void xmlCleanupEncodingAliases(void);

/* Chunked drivers between xmlBuffers: convert the content of in, append
 * the result to out and remove what was consumed from in.  Input: the
 * bytes written if any, else 0 (nothing to do, or an incomplete sequence
 * waiting for more data) or -2 (bad input, raised as error 6003; the bad
 * bytes stay in in).  Output: characters the encoding cannot represent
 * are written as "&#N;"; in = NULL writes the prologue (a byte order mark)
 * and returns 0.  FirstLine converts at most 180 bytes, FirstLineInt at
 * most len (180 when len is negative).  -1 for NULL arguments. */
XMLPUBFUN int xmlCharEncInFunc(xmlCharEncodingHandler *handler, xmlBufferPtr out,
                               xmlBufferPtr in);
XMLPUBFUN int xmlCharEncOutFunc(xmlCharEncodingHandler *handler, xmlBufferPtr out,
                                xmlBufferPtr in);
XMLPUBFUN int xmlCharEncFirstLine(xmlCharEncodingHandler *handler, xmlBufferPtr out,
                                  xmlBufferPtr in);
XMLPUBFUN int xmlCharEncFirstLineInt(xmlCharEncodingHandler *handler, xmlBufferPtr out,
                                     xmlBufferPtr in, int len);

/* The bytes of the current input a parser has consumed, counted in the
 * input's own encoding; -1 for a NULL context, no input, or text that
 * cannot be converted back. */
XMLPUBFUN long xmlByteConsumed(xmlParserCtxtPtr ctxt);

/* ISO-8859-1 converters. */
XMLPUBFUN int isolat1ToUTF8(unsigned char *out, int *outlen,
                            const unsigned char *in, int *inlen);
XMLPUBFUN int UTF8Toisolat1(unsigned char *out, int *outlen,
                            const unsigned char *in, int *inlen);

OSTREL_END_DECLS

#endif /* OSTREL_ENCODING_H */
