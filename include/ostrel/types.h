/* ostrel: forward declarations of the records that several families point
 * to.  Each family header that defines one of these records includes this
 * file instead of repeating the typedef (C99 forbids a repeated typedef);
 * each typedef is also guarded by an OSTREL_HAVE_<NAME>_TYPEDEF macro so a
 * header that must declare one itself can define the macro first. */
#ifndef OSTREL_TYPES_H
#define OSTREL_TYPES_H

#include <ostrel/version.h>

/* Base of the enumerations of declaration records (entity kinds, content,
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

/* Text and containers. */
#ifndef OSTREL_HAVE_XMLDICT_TYPEDEF
#define OSTREL_HAVE_XMLDICT_TYPEDEF
typedef struct _xmlDict xmlDict;
typedef xmlDict *xmlDictPtr;
#endif
#ifndef OSTREL_HAVE_XMLHASHTABLE_TYPEDEF
#define OSTREL_HAVE_XMLHASHTABLE_TYPEDEF
typedef struct _xmlHashTable xmlHashTable;
typedef xmlHashTable *xmlHashTablePtr;
#endif
#ifndef OSTREL_HAVE_XMLBUF_TYPEDEF
#define OSTREL_HAVE_XMLBUF_TYPEDEF
typedef struct _xmlBuf xmlBuf;
typedef xmlBuf *xmlBufPtr;
#endif
#ifndef OSTREL_HAVE_XMLBUFFER_TYPEDEF
#define OSTREL_HAVE_XMLBUFFER_TYPEDEF
typedef struct _xmlBuffer xmlBuffer;
typedef xmlBuffer *xmlBufferPtr;
#endif

/* How a buffer grows (see buffer.h); runtime.h holds the per-thread
 * default, tree.h its setter. */
#ifndef OSTREL_HAVE_XMLBUFFERALLOCATIONSCHEME_TYPEDEF
#define OSTREL_HAVE_XMLBUFFERALLOCATIONSCHEME_TYPEDEF
typedef enum {
    XML_BUFFER_SCHEME_DOUBLE = 0,
    XML_BUFFER_SCHEME_EXACT = 1,
    XML_BUFFER_SCHEME_IMMUTABLE = 2,
    XML_BUFFER_SCHEME_IO = 3,
    XML_BUFFER_SCHEME_HYBRID = 4,
    XML_BUFFER_SCHEME_BOUNDED = 5
} xmlBufferAllocationScheme;
#endif

/* Encodings and I/O. */
#ifndef OSTREL_HAVE_XMLCHARENCODINGHANDLER_TYPEDEF
#define OSTREL_HAVE_XMLCHARENCODINGHANDLER_TYPEDEF
typedef struct _xmlCharEncodingHandler xmlCharEncodingHandler;
typedef xmlCharEncodingHandler *xmlCharEncodingHandlerPtr;
#endif
#ifndef OSTREL_HAVE_XMLPARSERINPUTBUFFER_TYPEDEF
#define OSTREL_HAVE_XMLPARSERINPUTBUFFER_TYPEDEF
typedef struct _xmlParserInputBuffer xmlParserInputBuffer;
typedef xmlParserInputBuffer *xmlParserInputBufferPtr;
#endif
#ifndef OSTREL_HAVE_XMLOUTPUTBUFFER_TYPEDEF
#define OSTREL_HAVE_XMLOUTPUTBUFFER_TYPEDEF
typedef struct _xmlOutputBuffer xmlOutputBuffer;
typedef xmlOutputBuffer *xmlOutputBufferPtr;
#endif

/* Replacement constructors for file-name streams (the I/O family).  The
 * encoding number is passed as an int: the encoding enumeration's
 * compatible type. */
#ifndef OSTREL_HAVE_XMLPARSERINPUTBUFFERCREATEFILENAMEFUNC_TYPEDEF
#define OSTREL_HAVE_XMLPARSERINPUTBUFFERCREATEFILENAMEFUNC_TYPEDEF
typedef xmlParserInputBufferPtr (*xmlParserInputBufferCreateFilenameFunc)(const char *URI,
                                                                         int enc);
#endif
#ifndef OSTREL_HAVE_XMLOUTPUTBUFFERCREATEFILENAMEFUNC_TYPEDEF
#define OSTREL_HAVE_XMLOUTPUTBUFFERCREATEFILENAMEFUNC_TYPEDEF
typedef xmlOutputBufferPtr (*xmlOutputBufferCreateFilenameFunc)(
    const char *URI, xmlCharEncodingHandlerPtr encoder, int compression);
#endif

/* Tree. */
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
#ifndef OSTREL_HAVE_XMLENTITY_TYPEDEF
#define OSTREL_HAVE_XMLENTITY_TYPEDEF
typedef struct _xmlEntity xmlEntity;
typedef xmlEntity *xmlEntityPtr;
#endif

/* DTD declarations. */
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
#ifndef OSTREL_HAVE_XMLVALIDCTXT_TYPEDEF
#define OSTREL_HAVE_XMLVALIDCTXT_TYPEDEF
typedef struct _xmlValidState xmlValidState;
typedef xmlValidState *xmlValidStatePtr;
typedef struct _xmlValidCtxt xmlValidCtxt;
typedef xmlValidCtxt *xmlValidCtxtPtr;
#endif

/* Regular expressions and automata. */
#ifndef OSTREL_HAVE_XMLREGEXP_TYPEDEF
#define OSTREL_HAVE_XMLREGEXP_TYPEDEF
typedef struct _xmlRegexp xmlRegexp;
typedef xmlRegexp *xmlRegexpPtr;
typedef struct _xmlRegExecCtxt xmlRegExecCtxt;
typedef xmlRegExecCtxt *xmlRegExecCtxtPtr;
#endif
#ifndef OSTREL_HAVE_XMLAUTOMATA_TYPEDEF
#define OSTREL_HAVE_XMLAUTOMATA_TYPEDEF
typedef struct _xmlAutomata xmlAutomata;
typedef xmlAutomata *xmlAutomataPtr;
typedef struct _xmlAutomataState xmlAutomataState;
typedef xmlAutomataState *xmlAutomataStatePtr;
#endif

/* Parser. */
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

/* Validation and processing contexts the reader can be given (the XML
 * Schema, RELAX NG and XInclude families define them). */
#ifndef OSTREL_HAVE_XMLSCHEMA_TYPEDEF
#define OSTREL_HAVE_XMLSCHEMA_TYPEDEF
typedef struct _xmlSchema xmlSchema;
typedef xmlSchema *xmlSchemaPtr;
typedef struct _xmlSchemaValidCtxt xmlSchemaValidCtxt;
typedef xmlSchemaValidCtxt *xmlSchemaValidCtxtPtr;
#endif
#ifndef OSTREL_HAVE_XMLRELAXNG_TYPEDEF
#define OSTREL_HAVE_XMLRELAXNG_TYPEDEF
typedef struct _xmlRelaxNG xmlRelaxNG;
typedef xmlRelaxNG *xmlRelaxNGPtr;
typedef struct _xmlRelaxNGValidCtxt xmlRelaxNGValidCtxt;
typedef xmlRelaxNGValidCtxt *xmlRelaxNGValidCtxtPtr;
#endif
#ifndef OSTREL_HAVE_XMLXINCLUDECTXT_TYPEDEF
#define OSTREL_HAVE_XMLXINCLUDECTXT_TYPEDEF
typedef struct _xmlXIncludeCtxt xmlXIncludeCtxt;
typedef xmlXIncludeCtxt *xmlXIncludeCtxtPtr;
#endif

OSTREL_END_DECLS

/* Encoding numbers (the encodings family). */
OSTREL_BEGIN_DECLS
typedef enum {
    XML_CHAR_ENCODING_ERROR = -1,
    XML_CHAR_ENCODING_NONE = 0,
    XML_CHAR_ENCODING_UTF8 = 1,
    XML_CHAR_ENCODING_UTF16LE = 2,
    XML_CHAR_ENCODING_UTF16BE = 3,
    XML_CHAR_ENCODING_UCS4LE = 4,
    XML_CHAR_ENCODING_UCS4BE = 5,
    XML_CHAR_ENCODING_EBCDIC = 6,
    XML_CHAR_ENCODING_UCS4_2143 = 7,
    XML_CHAR_ENCODING_UCS4_3412 = 8,
    XML_CHAR_ENCODING_UCS2 = 9,
    XML_CHAR_ENCODING_8859_1 = 10,
    XML_CHAR_ENCODING_8859_2 = 11,
    XML_CHAR_ENCODING_8859_3 = 12,
    XML_CHAR_ENCODING_8859_4 = 13,
    XML_CHAR_ENCODING_8859_5 = 14,
    XML_CHAR_ENCODING_8859_6 = 15,
    XML_CHAR_ENCODING_8859_7 = 16,
    XML_CHAR_ENCODING_8859_8 = 17,
    XML_CHAR_ENCODING_8859_9 = 18,
    XML_CHAR_ENCODING_2022_JP = 19,
    XML_CHAR_ENCODING_SHIFT_JIS = 20,
    XML_CHAR_ENCODING_EUC_JP = 21
} xmlCharEncoding;
OSTREL_END_DECLS

#endif /* OSTREL_TYPES_H */
