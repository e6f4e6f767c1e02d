/* ostrel: the structured error record, domains, levels and handlers. */
#ifndef OSTREL_ERROR_H
#define OSTREL_ERROR_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>

OSTREL_BEGIN_DECLS

typedef enum {
    XML_ERR_NONE = 0,
    XML_ERR_WARNING = 1,
    XML_ERR_ERROR = 2,
    XML_ERR_FATAL = 3
} xmlErrorLevel;

#define XML_LEVEL_NONE XML_ERR_NONE
#define XML_LEVEL_WARNING XML_ERR_WARNING
#define XML_LEVEL_ERROR XML_ERR_ERROR
#define XML_LEVEL_FATAL XML_ERR_FATAL

typedef enum {
    XML_DOMAIN_NONE = 0,
    XML_DOMAIN_PARSER = 1,
    XML_DOMAIN_TREE = 2,
    XML_DOMAIN_NAMESPACE = 3,
    XML_DOMAIN_DTD = 4,
    XML_DOMAIN_HTML = 5,
    XML_DOMAIN_MEMORY = 6,
    XML_DOMAIN_OUTPUT = 7,
    XML_DOMAIN_IO = 8,
    XML_DOMAIN_UNUSED = 9,
    XML_DOMAIN_HTTP = 10,
    XML_DOMAIN_XINCLUDE = 11,
    XML_DOMAIN_XPATH = 12,
    XML_DOMAIN_XPOINTER = 13,
    XML_DOMAIN_REGEXP = 14,
    XML_DOMAIN_DATATYPE = 15,
    XML_DOMAIN_SCHEMASP = 16,
    XML_DOMAIN_SCHEMASV = 17,
    XML_DOMAIN_RELAXNGP = 18,
    XML_DOMAIN_RELAXNGV = 19,
    XML_DOMAIN_CATALOG = 20,
    XML_DOMAIN_C14N = 21,
    XML_DOMAIN_XSLT = 22,
    XML_DOMAIN_VALID = 23,
    XML_DOMAIN_CHECK = 24,
    XML_DOMAIN_WRITER = 25,
    XML_DOMAIN_MODULE = 26,
    XML_DOMAIN_I18N = 27,
    XML_DOMAIN_SCHEMATRON = 28,
    XML_DOMAIN_BUFFER = 29,
    XML_DOMAIN_URI = 30
} xmlErrorDomain;

/* Error codes (the code field).  The numbers are stable: 0 marks an empty
 * record, 1..111 are the parser's, the families below keep their blocks. */
typedef enum {
    XML_ERR_OK = 0,
    XML_ERR_INTERNAL_ERROR = 1,
    XML_ERR_NO_MEMORY = 2,
    XML_ERR_DOCUMENT_START = 3,
    XML_ERR_DOCUMENT_EMPTY = 4,
    XML_ERR_DOCUMENT_END = 5,
    XML_ERR_INVALID_HEX_CHARREF = 6,
    XML_ERR_INVALID_DEC_CHARREF = 7,
    XML_ERR_INVALID_CHARREF = 8,
    XML_ERR_INVALID_CHAR = 9,
    XML_ERR_CHARREF_AT_EOF = 10,
    XML_ERR_CHARREF_IN_PROLOG = 11,
    XML_ERR_CHARREF_IN_EPILOG = 12,
    XML_ERR_CHARREF_IN_DTD = 13,
    XML_ERR_ENTITYREF_AT_EOF = 14,
    XML_ERR_ENTITYREF_IN_PROLOG = 15,
    XML_ERR_ENTITYREF_IN_EPILOG = 16,
    XML_ERR_ENTITYREF_IN_DTD = 17,
    XML_ERR_PEREF_AT_EOF = 18,
    XML_ERR_PEREF_IN_PROLOG = 19,
    XML_ERR_PEREF_IN_EPILOG = 20,
    XML_ERR_PEREF_IN_INT_SUBSET = 21,
    XML_ERR_ENTITYREF_NO_NAME = 22,
    XML_ERR_ENTITYREF_SEMICOL_MISSING = 23,
    XML_ERR_PEREF_NO_NAME = 24,
    XML_ERR_PEREF_SEMICOL_MISSING = 25,
    XML_ERR_UNDECLARED_ENTITY = 26,
    XML_WAR_UNDECLARED_ENTITY = 27,
    XML_ERR_UNPARSED_ENTITY = 28,
    XML_ERR_ENTITY_IS_EXTERNAL = 29,
    XML_ERR_ENTITY_IS_PARAMETER = 30,
    XML_ERR_UNKNOWN_ENCODING = 31,
    XML_ERR_UNSUPPORTED_ENCODING = 32,
    XML_ERR_STRING_NOT_STARTED = 33,
    XML_ERR_STRING_NOT_CLOSED = 34,
    XML_ERR_NS_DECL_ERROR = 35,
    XML_ERR_ENTITY_NOT_STARTED = 36,
    XML_ERR_ENTITY_NOT_FINISHED = 37,
    XML_ERR_LT_IN_ATTRIBUTE = 38,
    XML_ERR_ATTRIBUTE_NOT_STARTED = 39,
    XML_ERR_ATTRIBUTE_NOT_FINISHED = 40,
    XML_ERR_ATTRIBUTE_WITHOUT_VALUE = 41,
    XML_ERR_ATTRIBUTE_REDEFINED = 42,
    XML_ERR_LITERAL_NOT_STARTED = 43,
    XML_ERR_LITERAL_NOT_FINISHED = 44,
    XML_ERR_COMMENT_NOT_FINISHED = 45,
    XML_ERR_PI_NOT_STARTED = 46,
    XML_ERR_PI_NOT_FINISHED = 47,
    XML_ERR_NOTATION_NOT_STARTED = 48,
    XML_ERR_NOTATION_NOT_FINISHED = 49,
    XML_ERR_ATTLIST_NOT_STARTED = 50,
    XML_ERR_ATTLIST_NOT_FINISHED = 51,
    XML_ERR_MIXED_NOT_STARTED = 52,
    XML_ERR_MIXED_NOT_FINISHED = 53,
    XML_ERR_ELEMCONTENT_NOT_STARTED = 54,
    XML_ERR_ELEMCONTENT_NOT_FINISHED = 55,
    XML_ERR_XMLDECL_NOT_STARTED = 56,
    XML_ERR_XMLDECL_NOT_FINISHED = 57,
    XML_ERR_CONDSEC_NOT_STARTED = 58,
    XML_ERR_CONDSEC_NOT_FINISHED = 59,
    XML_ERR_EXT_SUBSET_NOT_FINISHED = 60,
    XML_ERR_DOCTYPE_NOT_FINISHED = 61,
    XML_ERR_MISPLACED_CDATA_END = 62,
    XML_ERR_CDATA_NOT_FINISHED = 63,
    XML_ERR_RESERVED_XML_NAME = 64,
    XML_ERR_SPACE_REQUIRED = 65,
    XML_ERR_SEPARATOR_REQUIRED = 66,
    XML_ERR_NMTOKEN_REQUIRED = 67,
    XML_ERR_NAME_REQUIRED = 68,
    XML_ERR_PCDATA_REQUIRED = 69,
    XML_ERR_URI_REQUIRED = 70,
    XML_ERR_PUBID_REQUIRED = 71,
    XML_ERR_LT_REQUIRED = 72,
    XML_ERR_GT_REQUIRED = 73,
    XML_ERR_LTSLASH_REQUIRED = 74,
    XML_ERR_EQUAL_REQUIRED = 75,
    XML_ERR_TAG_NAME_MISMATCH = 76,
    XML_ERR_TAG_NOT_FINISHED = 77,
    XML_ERR_STANDALONE_VALUE = 78,
    XML_ERR_ENCODING_NAME = 79,
    XML_ERR_HYPHEN_IN_COMMENT = 80,
    XML_ERR_INVALID_ENCODING = 81,
    XML_ERR_EXT_ENTITY_STANDALONE = 82,
    XML_ERR_CONDSEC_INVALID = 83,
    XML_ERR_VALUE_REQUIRED = 84,
    XML_ERR_NOT_WELL_BALANCED = 85,
    XML_ERR_EXTRA_CONTENT = 86,
    XML_ERR_ENTITY_CHAR_ERROR = 87,
    XML_ERR_ENTITY_PE_INTERNAL = 88,
    XML_ERR_ENTITY_LOOP = 89,
    XML_ERR_ENTITY_BOUNDARY = 90,
    XML_ERR_INVALID_URI = 91,
    XML_ERR_URI_FRAGMENT = 92,
    XML_WAR_CATALOG_PI = 93,
    XML_ERR_NO_DTD = 94,
    XML_ERR_CONDSEC_INVALID_KEYWORD = 95,
    XML_ERR_VERSION_MISSING = 96,
    XML_WAR_UNKNOWN_VERSION = 97,
    XML_WAR_LANG_VALUE = 98,
    XML_WAR_NS_URI = 99,
    XML_WAR_NS_URI_RELATIVE = 100,
    XML_ERR_MISSING_ENCODING = 101,
    XML_WAR_SPACE_VALUE = 102,
    XML_ERR_NOT_STANDALONE = 103,
    XML_ERR_ENTITY_PROCESSING = 104,
    XML_ERR_NOTATION_PROCESSING = 105,
    XML_WAR_NS_COLUMN = 106,
    XML_WAR_ENTITY_REDEFINED = 107,
    XML_ERR_UNKNOWN_VERSION = 108,
    XML_ERR_VERSION_MISMATCH = 109,
    XML_ERR_NAME_TOO_LONG = 110,
    XML_ERR_USER_STOP = 111,
    /* namespaces */
    XML_NS_ERR_XML_NAMESPACE = 200,
    XML_NS_ERR_UNDEFINED_NAMESPACE = 201,
    XML_NS_ERR_QNAME = 202,
    XML_NS_ERR_ATTRIBUTE_REDEFINED = 203,
    XML_NS_ERR_EMPTY = 204,
    XML_NS_ERR_COLON = 205,
    /* XInclude */
    XML_XINCLUDE_RECURSION = 1600,
    XML_XINCLUDE_PARSE_VALUE = 1601,
    XML_XINCLUDE_ENTITY_DEF_MISMATCH = 1602,
    XML_XINCLUDE_NO_FALLBACK = 1604,
    XML_XINCLUDE_HREF_URI = 1605,
    XML_XINCLUDE_TEXT_FRAGMENT = 1606,
    XML_XINCLUDE_TEXT_DOCUMENT = 1607,
    XML_XINCLUDE_INVALID_CHAR = 1608,
    XML_XINCLUDE_BUILD_FAILED = 1609,
    XML_XINCLUDE_UNKNOWN_ENCODING = 1610,
    XML_XINCLUDE_MULTIPLE_ROOT = 1611,
    XML_XINCLUDE_XPTR_FAILED = 1612,
    XML_XINCLUDE_XPTR_RESULT = 1613,
    XML_XINCLUDE_INCLUDE_IN_INCLUDE = 1614,
    XML_XINCLUDE_FALLBACKS_IN_INCLUDE = 1615,
    XML_XINCLUDE_FALLBACK_NOT_IN_INCLUDE = 1616,
    XML_XINCLUDE_FRAGMENT_ID = 1618,
    /* catalogs */
    XML_CATALOG_ERR_LACKS_ATTR = 1650,
    XML_CATALOG_ERR_BROKEN_ENTRY = 1651,
    XML_CATALOG_ERR_PREFER_VALUE = 1652,
    XML_CATALOG_ERR_NOT_CATALOG = 1653,
    XML_CATALOG_ERR_RECURSION = 1654,
    XML_CATALOG_ERR_TOO_LONG = 1655,
    XML_CATALOG_ERR_SGML_SYNTAX = 1656,
    /* XPointer */
    XML_XPTR_UNKNOWN_SCHEME = 1900,
    XML_XPTR_CHILDSEQ_START = 1901,
    XML_XPTR_EVAL_FAILED = 1902,
    XML_XPTR_EXTRA_OBJECTS = 1903,
    /* canonical XML */
    XML_C14N_CREATE_CTXT = 1950,
    XML_C14N_REQUIRES_UTF8 = 1951,
    XML_C14N_CREATE_STACK = 1952,
    XML_C14N_INVALID_NODE = 1953,
    XML_C14N_UNKNOWN_NODE = 1954,
    XML_C14N_RELATIVE_NAMESPACE = 1955,
    /* loadable modules */
    XML_MODULE_ERR_OPEN = 4900,
    XML_MODULE_ERR_CLOSE = 4901
} xmlParserErrors;

/* One diagnostic.  The strings belong to the record and are released by
 * xmlResetError; context and node are borrowed. */
typedef struct _xmlError xmlError;
typedef xmlError *xmlErrorPtr;
struct _xmlError {
    int domain;
    int code;
    char *message;
    xmlErrorLevel level;
    char *file;
    int line;
    char *extra1;
    char *extra2;
    char *extra3;
    int extraInt;
    int column;
    void *context;
    void *node;
};

typedef void (*xmlGenericErrorFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
typedef void (*xmlStructuredErrorFunc)(void *userData, xmlErrorPtr error);

/* The single raising point of the library: builds the record, stores it as
 * the thread's (and a parser context's) last error and hands it to exactly
 * one receiver.  Code 0 does nothing. */
XMLPUBFUN void __xmlRaiseError(xmlStructuredErrorFunc schannel,
                               xmlGenericErrorFunc channel, void *data,
                               void *ctx, void *node, int domain, int code,
                               xmlErrorLevel level, const char *file, int line,
                               const char *extra1, const char *extra2,
                               const char *extra3, int extraInt, int column,
                               const char *msg, ...) OSTREL_ATTR_FORMAT(16, 17);

/* Raises code 2 as a fatal "Memory allocation failed" report, any other
 * code at level 2 with msg applied to extra. */
XMLPUBFUN void __xmlSimpleError(int domain, int code, void *node,
                                const char *msg, const char *extra);

/* A fatal parser-domain error with two strings; silent on a stopped
 * context.  Clears wellFormed and, outside recovery, stops the events. */
XMLPUBFUN void __xmlErrEncoding(xmlParserCtxtPtr ctxt, xmlParserErrors code,
                                const char *msg, const xmlChar *str1,
                                const xmlChar *str2);

/* Last-error records. */
XMLPUBFUN xmlErrorPtr xmlGetLastError(void);
XMLPUBFUN void xmlResetLastError(void);
XMLPUBFUN xmlErrorPtr xmlCtxtGetLastError(void *ctx);
XMLPUBFUN void xmlCtxtResetLastError(void *ctx);
/* Frees the strings of a non-empty record and zeroes it. */
XMLPUBFUN void xmlResetError(xmlErrorPtr err);
/* Deep copy; -1 when either is NULL.  Copying a record onto itself is safe. */
XMLPUBFUN int xmlCopyError(xmlErrorPtr from, xmlErrorPtr to);

/* Handlers of the calling thread. */
XMLPUBFUN void xmlGenericErrorDefaultFunc(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
XMLPUBFUN void xmlSetGenericErrorFunc(void *ctx, xmlGenericErrorFunc handler);
XMLPUBFUN void xmlSetStructuredErrorFunc(void *ctx, xmlStructuredErrorFunc handler);
XMLPUBFUN void initGenericErrorDefaultFunc(xmlGenericErrorFunc *handler);

/* Location and source excerpt of a parser input, through the thread's
 * generic handler. */
XMLPUBFUN void xmlParserPrintFileInfo(xmlParserInputPtr input);
XMLPUBFUN void xmlParserPrintFileContext(xmlParserInputPtr input);

/* printf-style reporters that the default SAX tables install; ctx is a
 * parser context or NULL. */
XMLPUBFUN void xmlParserError(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
XMLPUBFUN void xmlParserWarning(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
XMLPUBFUN void xmlParserValidityError(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
XMLPUBFUN void xmlParserValidityWarning(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);

OSTREL_END_DECLS

#endif /* OSTREL_ERROR_H */
