/** @file
 * Forward declarations of the records that several families point to.
 * Each family header that defines one of these records includes this file
 * instead of repeating the typedef (C89 and C99 forbid a repeated
 * typedef).  Each group of typedefs is guarded by an
 * OSTREL_HAVE_<NAME>_TYPEDEF macro, defined together with it, so that a
 * header that must declare one itself can test and define the macro
 * first.  The records themselves are documented with the family that
 * defines them. */
#ifndef OSTREL_TYPES_H
#define OSTREL_TYPES_H

#include <ostrel/version.h>

/** Base of the enumerations of declaration records (entity kinds, content,
 * attribute and default types): C++ callers and the library see an int
 * base, so that any int value (a corrupted record, a caller's cast) is a
 * valid value to test; C sees a plain enumeration of the same size. */
#ifndef OSTREL_ENUM_INT_BASE
#ifdef __cplusplus
#define OSTREL_ENUM_INT_BASE : int
#else
#define OSTREL_ENUM_INT_BASE
#endif
#endif

OSTREL_BEGIN_DECLS

/** The string dictionary (dict.h) and its pointer, with their guard. @{ */
#ifndef OSTREL_HAVE_XMLDICT_TYPEDEF
#define OSTREL_HAVE_XMLDICT_TYPEDEF
typedef struct _xmlDict xmlDict;
typedef xmlDict *xmlDictPtr;
#endif
/** @} */
/** The hash table (hash.h) and its pointer, with their guard. @{ */
#ifndef OSTREL_HAVE_XMLHASHTABLE_TYPEDEF
#define OSTREL_HAVE_XMLHASHTABLE_TYPEDEF
typedef struct _xmlHashTable xmlHashTable;
typedef xmlHashTable *xmlHashTablePtr;
#endif
/** @} */
/** The library's internal byte buffer (buffer.h) and its pointer, with their
 * guard. @{ */
#ifndef OSTREL_HAVE_XMLBUF_TYPEDEF
#define OSTREL_HAVE_XMLBUF_TYPEDEF
typedef struct _xmlBuf xmlBuf;
typedef xmlBuf *xmlBufPtr;
#endif
/** @} */
/** The public byte buffer (buffer.h) and its pointer, with their guard. @{ */
#ifndef OSTREL_HAVE_XMLBUFFER_TYPEDEF
#define OSTREL_HAVE_XMLBUFFER_TYPEDEF
typedef struct _xmlBuffer xmlBuffer;
typedef xmlBuffer *xmlBufferPtr;
#endif
/** @} */

/** How a buffer grows (buffer.h); runtime.h holds the per-thread default,
 * tree.h its setter.  With its guard. @{ */
#ifndef OSTREL_HAVE_XMLBUFFERALLOCATIONSCHEME_TYPEDEF
#define OSTREL_HAVE_XMLBUFFERALLOCATIONSCHEME_TYPEDEF
typedef enum {
    XML_BUFFER_SCHEME_DOUBLE = 0, /**< double the size until the need is met */
    XML_BUFFER_SCHEME_EXACT = 1, /**< grow to the size needed (plus a little) */
    XML_BUFFER_SCHEME_IMMUTABLE = 2, /**< caller's memory, never grown, written or freed */
    XML_BUFFER_SCHEME_IO = 3, /**< as DOUBLE; bytes consumed at the head are dropped by moving the content start */
    XML_BUFFER_SCHEME_HYBRID = 4, /**< exactly the size needed below 4096 bytes in use, then as DOUBLE */
    XML_BUFFER_SCHEME_BOUNDED = 5 /**< as EXACT, refusing to hold 10,000,000 bytes or more (parsing limits) */
} xmlBufferAllocationScheme;
#endif
/** @} */

/** An encoding converter (encoding.h) and its pointer, with their guard. @{ */
#ifndef OSTREL_HAVE_XMLCHARENCODINGHANDLER_TYPEDEF
#define OSTREL_HAVE_XMLCHARENCODINGHANDLER_TYPEDEF
typedef struct _xmlCharEncodingHandler xmlCharEncodingHandler;
typedef xmlCharEncodingHandler *xmlCharEncodingHandlerPtr;
#endif
/** @} */
/** An input byte stream (io.h) and its pointer, with their guard. @{ */
#ifndef OSTREL_HAVE_XMLPARSERINPUTBUFFER_TYPEDEF
#define OSTREL_HAVE_XMLPARSERINPUTBUFFER_TYPEDEF
typedef struct _xmlParserInputBuffer xmlParserInputBuffer;
typedef xmlParserInputBuffer *xmlParserInputBufferPtr;
#endif
/** @} */
/** An output byte stream (io.h) and its pointer, with their guard. @{ */
#ifndef OSTREL_HAVE_XMLOUTPUTBUFFER_TYPEDEF
#define OSTREL_HAVE_XMLOUTPUTBUFFER_TYPEDEF
typedef struct _xmlOutputBuffer xmlOutputBuffer;
typedef xmlOutputBuffer *xmlOutputBufferPtr;
#endif
/** @} */

/** Replacement constructor for input streams from a file name or URI (io.h):
 * returns a new stream the caller owns, or NULL.  The encoding number is
 * passed as an int, the encoding enumeration's compatible type.  With its
 * guard. @{ */
#ifndef OSTREL_HAVE_XMLPARSERINPUTBUFFERCREATEFILENAMEFUNC_TYPEDEF
#define OSTREL_HAVE_XMLPARSERINPUTBUFFERCREATEFILENAMEFUNC_TYPEDEF
typedef xmlParserInputBufferPtr (*xmlParserInputBufferCreateFilenameFunc)(const char *URI,
                                                                         int enc);
#endif
/** @} */
/** Replacement constructor for output streams to a file name or URI (io.h),
 * with an encoder and a compression level: returns a new stream the caller
 * owns, or NULL.  With its guard. @{ */
#ifndef OSTREL_HAVE_XMLOUTPUTBUFFERCREATEFILENAMEFUNC_TYPEDEF
#define OSTREL_HAVE_XMLOUTPUTBUFFERCREATEFILENAMEFUNC_TYPEDEF
typedef xmlOutputBufferPtr (*xmlOutputBufferCreateFilenameFunc)(
    const char *URI, xmlCharEncodingHandlerPtr encoder, int compression);
#endif
/** @} */

/** The tree records (tree.h): namespace, node, attribute, document and DTD,
 * each with its pointer, and their guard. @{ */
#ifndef OSTREL_HAVE_XMLNODE_TYPEDEF
#define OSTREL_HAVE_XMLNODE_TYPEDEF
typedef struct _xmlNs xmlNs;
typedef xmlNs *xmlNsPtr;
typedef struct _xmlNode xmlNode;
typedef xmlNode *xmlNodePtr;
typedef struct _xmlAttr xmlAttr;
typedef xmlAttr *xmlAttrPtr;
typedef struct _xmlDoc xmlDoc;
typedef xmlDoc *xmlDocPtr;
typedef struct _xmlDtd xmlDtd;
typedef xmlDtd *xmlDtdPtr;
#endif
/** @} */
/** An entity declaration (entities.h) and its pointer, with their guard. @{ */
#ifndef OSTREL_HAVE_XMLENTITY_TYPEDEF
#define OSTREL_HAVE_XMLENTITY_TYPEDEF
typedef struct _xmlEntity xmlEntity;
typedef xmlEntity *xmlEntityPtr;
#endif
/** @} */

/** The DTD declaration records (valid.h): element content, enumeration,
 * element, attribute, notation, ID and reference, each with its pointer, and
 * their guard. @{ */
#ifndef OSTREL_HAVE_XMLDTDDECL_TYPEDEF
#define OSTREL_HAVE_XMLDTDDECL_TYPEDEF
typedef struct _xmlElementContent xmlElementContent;
typedef xmlElementContent *xmlElementContentPtr;
typedef struct _xmlEnumeration xmlEnumeration;
typedef xmlEnumeration *xmlEnumerationPtr;
typedef struct _xmlElement xmlElement;
typedef xmlElement *xmlElementPtr;
typedef struct _xmlAttribute xmlAttribute;
typedef xmlAttribute *xmlAttributePtr;
typedef struct _xmlNotation xmlNotation;
typedef xmlNotation *xmlNotationPtr;
typedef struct _xmlID xmlID;
typedef xmlID *xmlIDPtr;
typedef struct _xmlRef xmlRef;
typedef xmlRef *xmlRefPtr;
#endif
/** @} */
/** The DTD validation state and context (valid.h) with their pointers and
 * guard. @{ */
#ifndef OSTREL_HAVE_XMLVALIDCTXT_TYPEDEF
#define OSTREL_HAVE_XMLVALIDCTXT_TYPEDEF
typedef struct _xmlValidState xmlValidState;
typedef xmlValidState *xmlValidStatePtr;
typedef struct _xmlValidCtxt xmlValidCtxt;
typedef xmlValidCtxt *xmlValidCtxtPtr;
#endif
/** @} */

/** A compiled regular expression or automaton and an execution context
 * (regexp.h), with their pointers and guard. @{ */
#ifndef OSTREL_HAVE_XMLREGEXP_TYPEDEF
#define OSTREL_HAVE_XMLREGEXP_TYPEDEF
typedef struct _xmlRegexp xmlRegexp;
typedef xmlRegexp *xmlRegexpPtr;
typedef struct _xmlRegExecCtxt xmlRegExecCtxt;
typedef xmlRegExecCtxt *xmlRegExecCtxtPtr;
#endif
/** @} */
/** An automaton under construction and one of its states (regexp.h), with
 * their pointers and guard. @{ */
#ifndef OSTREL_HAVE_XMLAUTOMATA_TYPEDEF
#define OSTREL_HAVE_XMLAUTOMATA_TYPEDEF
typedef struct _xmlAutomata xmlAutomata;
typedef xmlAutomata *xmlAutomataPtr;
typedef struct _xmlAutomataState xmlAutomataState;
typedef xmlAutomataState *xmlAutomataStatePtr;
#endif
/** @} */

/** The parser records (parser.h): input, context, locator and the SAX handler
 * tables, each with its pointer, and their guard. @{ */
#ifndef OSTREL_HAVE_XMLPARSER_TYPEDEF
#define OSTREL_HAVE_XMLPARSER_TYPEDEF
typedef struct _xmlParserInput xmlParserInput;
typedef xmlParserInput *xmlParserInputPtr;
typedef struct _xmlParserCtxt xmlParserCtxt;
typedef xmlParserCtxt *xmlParserCtxtPtr;
typedef struct _xmlSAXLocator xmlSAXLocator;
typedef xmlSAXLocator *xmlSAXLocatorPtr;
typedef struct _xmlSAXHandler xmlSAXHandler;
typedef xmlSAXHandler *xmlSAXHandlerPtr;
typedef struct _xmlSAXHandlerV1 xmlSAXHandlerV1;
typedef xmlSAXHandlerV1 *xmlSAXHandlerV1Ptr;
#endif
/** @} */

/** A compiled XML Schema and a schema validation context (schemas.h), with
 * their pointers and guard. @{ */
#ifndef OSTREL_HAVE_XMLSCHEMA_TYPEDEF
#define OSTREL_HAVE_XMLSCHEMA_TYPEDEF
typedef struct _xmlSchema xmlSchema;
typedef xmlSchema *xmlSchemaPtr;
typedef struct _xmlSchemaValidCtxt xmlSchemaValidCtxt;
typedef xmlSchemaValidCtxt *xmlSchemaValidCtxtPtr;
#endif
/** @} */
/** A compiled RELAX NG schema and a RELAX NG validation context, with their
 * pointers and guard. @{ */
#ifndef OSTREL_HAVE_XMLRELAXNG_TYPEDEF
#define OSTREL_HAVE_XMLRELAXNG_TYPEDEF
typedef struct _xmlRelaxNG xmlRelaxNG;
typedef xmlRelaxNG *xmlRelaxNGPtr;
typedef struct _xmlRelaxNGValidCtxt xmlRelaxNGValidCtxt;
typedef xmlRelaxNGValidCtxt *xmlRelaxNGValidCtxtPtr;
#endif
/** @} */
/** An XInclude processing context (xinclude.h) and its pointer, with their
 * guard. @{ */
#ifndef OSTREL_HAVE_XMLXINCLUDECTXT_TYPEDEF
#define OSTREL_HAVE_XMLXINCLUDECTXT_TYPEDEF
typedef struct _xmlXIncludeCtxt xmlXIncludeCtxt;
typedef xmlXIncludeCtxt *xmlXIncludeCtxtPtr;
#endif
/** @} */

OSTREL_END_DECLS

OSTREL_BEGIN_DECLS
/** Encoding numbers (encoding.h): the encodings the parser can detect or be
 * told by number. */
typedef enum {
    XML_CHAR_ENCODING_ERROR = -1, /**< no encoding could be determined */
    XML_CHAR_ENCODING_NONE = 0, /**< unknown: detect it */
    XML_CHAR_ENCODING_UTF8 = 1, /**< UTF-8 */
    XML_CHAR_ENCODING_UTF16LE = 2, /**< UTF-16 little endian */
    XML_CHAR_ENCODING_UTF16BE = 3, /**< UTF-16 big endian */
    XML_CHAR_ENCODING_UCS4LE = 4, /**< UCS-4 little endian */
    XML_CHAR_ENCODING_UCS4BE = 5, /**< UCS-4 big endian */
    XML_CHAR_ENCODING_EBCDIC = 6, /**< an EBCDIC code page */
    XML_CHAR_ENCODING_UCS4_2143 = 7, /**< UCS-4 in the unusual byte order 2143 */
    XML_CHAR_ENCODING_UCS4_3412 = 8, /**< UCS-4 in the unusual byte order 3412 */
    XML_CHAR_ENCODING_UCS2 = 9, /**< UCS-2 */
    XML_CHAR_ENCODING_8859_1 = 10, /**< ISO-8859-1 (Latin-1) */
    XML_CHAR_ENCODING_8859_2 = 11, /**< ISO-8859-2 */
    XML_CHAR_ENCODING_8859_3 = 12, /**< ISO-8859-3 */
    XML_CHAR_ENCODING_8859_4 = 13, /**< ISO-8859-4 */
    XML_CHAR_ENCODING_8859_5 = 14, /**< ISO-8859-5 */
    XML_CHAR_ENCODING_8859_6 = 15, /**< ISO-8859-6 */
    XML_CHAR_ENCODING_8859_7 = 16, /**< ISO-8859-7 */
    XML_CHAR_ENCODING_8859_8 = 17, /**< ISO-8859-8 */
    XML_CHAR_ENCODING_8859_9 = 18, /**< ISO-8859-9 */
    XML_CHAR_ENCODING_2022_JP = 19, /**< ISO-2022-JP */
    XML_CHAR_ENCODING_SHIFT_JIS = 20, /**< Shift_JIS */
    XML_CHAR_ENCODING_EUC_JP = 21 /**< EUC-JP */
} xmlCharEncoding;
OSTREL_END_DECLS

#endif /* OSTREL_TYPES_H */
