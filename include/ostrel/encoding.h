/** @file
 * Character encodings: their names and aliases, the registry of
 * conversion handlers, detection from the first bytes, and the chunked
 * conversion drivers.  The registry and the aliases are process-wide: set
 * them up before other threads start.  xmlCharEncoding, the encoding
 * numbers, is in types.h. */
#ifndef OSTREL_ENCODING_H
#define OSTREL_ENCODING_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <ostrel/buffer.h>

OSTREL_BEGIN_DECLS

/* xmlCharEncoding, the encoding numbers, is in types.h: the parser's
 * header needs it and cannot include this one. */

/** Conversion function: input functions decode into UTF-8, output functions
 * encode from UTF-8.  On entry *outlen is the room at out and *inlen the
 * bytes available at in; on return they hold the bytes written and
 * consumed.  Result: the bytes written (0 or more); -1 for bad arguments;
 * -2 when a character cannot be converted (the counts stop just before
 * it); -3 when the input ends inside a multi-byte sequence.  An output
 * function called with in = NULL initializes: it may write a prologue (a
 * byte order mark) and returns its length. @{ */
typedef int (*xmlCharEncodingInputFunc)(unsigned char *out, int *outlen,
                                        const unsigned char *in, int *inlen);
typedef int (*xmlCharEncodingOutputFunc)(unsigned char *out, int *outlen,
                                         const unsigned char *in, int *inlen);
/** @} */

/** A registered converter, owned by the registry. */
struct _xmlCharEncodingHandler {
    char *name; /**< the encoding name, in upper case */
    xmlCharEncodingInputFunc input; /**< decoder into UTF-8, or NULL */
    xmlCharEncodingOutputFunc output; /**< encoder from UTF-8, or NULL */
};

/** Initialization registers the 22 built-in handlers and does nothing when
 * the registry exists; cleanup frees every handler registered by the
 * application and the alias table.  Both are safe to call any number of
 * times. @{ */
OSTREL_PUBFUN void xmlInitCharEncodingHandlers(void);
OSTREL_PUBFUN void xmlCleanupCharEncodingHandlers(void);
/** @} */
/** Adds a handler to the registry, which takes it over (a full registry
 * frees it and raises an error). */
OSTREL_PUBFUN void xmlRegisterCharEncodingHandler(xmlCharEncodingHandlerPtr handler);
/** Creates and registers a handler for name; owned by the registry; NULL on
 * failure. */
OSTREL_PUBFUN xmlCharEncodingHandlerPtr xmlNewCharEncodingHandler(const char *name,
                                                              xmlCharEncodingInputFunc input,
                                                              xmlCharEncodingOutputFunc output);
/** The handler for an encoding number (owned by the registry), or NULL for
 * UTF-8 (no conversion needed) and unsupported encodings. */
OSTREL_PUBFUN xmlCharEncodingHandlerPtr xmlGetCharEncodingHandler(xmlCharEncoding enc);
/** The handler for an encoding name, resolving aliases and case (owned by
 * the registry), or NULL when there is none. */
OSTREL_PUBFUN xmlCharEncodingHandlerPtr xmlFindCharEncodingHandler(const char *name);
/** Releases a handler after use (handlers belong to the registry, so
 * nothing is freed); 0, or -1 for a NULL or unnamed handler. */
OSTREL_PUBFUN int xmlCharEncCloseFunc(xmlCharEncodingHandler *handler);

/** The encoding number of a name (aliases and case resolved);
 * XML_CHAR_ENCODING_NONE for NULL or "", XML_CHAR_ENCODING_ERROR when it is
 * not known. */
OSTREL_PUBFUN xmlCharEncoding xmlParseCharEncoding(const char *name);
/** The canonical name of an encoding number (a static string), or NULL. */
OSTREL_PUBFUN const char *xmlGetCharEncodingName(xmlCharEncoding enc);
/** The encoding guessed from the first len bytes (byte order mark or the
 * start of an XML declaration); XML_CHAR_ENCODING_NONE when they tell
 * nothing. */
OSTREL_PUBFUN xmlCharEncoding xmlDetectCharEncoding(const unsigned char *in, int len);

/** Registers alias (case-insensitive) for the encoding name, replacing an
 * earlier one; 0, or -1 on failure. */
OSTREL_PUBFUN int xmlAddEncodingAlias(const char *name, const char *alias);
/** Removes an alias given in upper case; 0, or -1 when there is none. */
OSTREL_PUBFUN int xmlDelEncodingAlias(const char *alias);
/** The name registered for alias (owned by the alias table), or NULL. */
OSTREL_PUBFUN const char *xmlGetEncodingAlias(const char *alias);
/** Frees the alias table. */
OSTREL_PUBFUN void xmlCleanupEncodingAliases(void);

/** Chunked drivers between xmlBuffers: convert the content of in, append
 * the result to out and remove what was consumed from in.  Input: the
 * bytes written if any, else 0 (nothing to do, or an incomplete sequence
 * waiting for more data) or -2 (bad input, raised as error 6003; the bad
 * bytes stay in in).  Output: characters the encoding cannot represent
 * are written as "&#N;"; in = NULL writes the prologue (a byte order mark)
 * and returns 0.  FirstLine converts at most 180 bytes, FirstLineInt at
 * most len (180 when len is negative).  -1 for NULL arguments. @{ */
OSTREL_PUBFUN int xmlCharEncInFunc(xmlCharEncodingHandler *handler, xmlBufferPtr out,
                               xmlBufferPtr in);
OSTREL_PUBFUN int xmlCharEncOutFunc(xmlCharEncodingHandler *handler, xmlBufferPtr out,
                                xmlBufferPtr in);
OSTREL_PUBFUN int xmlCharEncFirstLine(xmlCharEncodingHandler *handler, xmlBufferPtr out,
                                  xmlBufferPtr in);
OSTREL_PUBFUN int xmlCharEncFirstLineInt(xmlCharEncodingHandler *handler, xmlBufferPtr out,
                                     xmlBufferPtr in, int len);
/** @} */

/** The bytes of the current input a parser has consumed, counted in the
 * input's own encoding; -1 for a NULL context, no input, or text that
 * cannot be converted back. */
OSTREL_PUBFUN long xmlByteConsumed(xmlParserCtxtPtr ctxt);

/** ISO-8859-1 converters with the xmlCharEncodingInputFunc contract. @{ */
OSTREL_PUBFUN int isolat1ToUTF8(unsigned char *out, int *outlen,
                            const unsigned char *in, int *inlen);
OSTREL_PUBFUN int UTF8Toisolat1(unsigned char *out, int *outlen,
                            const unsigned char *in, int *inlen);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_ENCODING_H */
