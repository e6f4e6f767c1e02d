/** @file
 * Errors: the structured error record, domains, levels and codes, the
 * raising functions, the last-error records and the handlers.  Every
 * diagnostic goes through one raising point and reaches exactly one
 * receiver: a structured handler, or else a printf-style one.  Handlers
 * and last errors are per thread. */
#ifndef OSTREL_ERROR_H
#define OSTREL_ERROR_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>

OSTREL_BEGIN_DECLS

/** Severity of an error (the level field). */
typedef enum {
    XML_LEVEL_NONE = 0, /**< no error */
    XML_LEVEL_WARNING = 1, /**< a warning */
    XML_LEVEL_ERROR = 2, /**< a recoverable error */
    XML_LEVEL_FATAL = 3 /**< a fatal error */
} xmlErrorLevel;

/** Other names of the levels. @{ */

/** The module that raised an error (the domain field). */
typedef enum {
    XML_DOMAIN_NONE = 0, /**< no domain */
    XML_DOMAIN_PARSER = 1, /**< the XML parser */
    XML_DOMAIN_TREE = 2, /**< tree and entity functions */
    XML_DOMAIN_NAMESPACE = 3, /**< namespace checks while parsing */
    XML_DOMAIN_DTD = 4, /**< DTD checks made while parsing */
    XML_DOMAIN_HTML = 5, /**< the HTML parser */
    XML_DOMAIN_MEMORY = 6, /**< allocation failures */
    XML_DOMAIN_OUTPUT = 7, /**< the serializer and output buffers */
    XML_DOMAIN_IO = 8, /**< the I/O layer and entity loader */
    XML_DOMAIN_UNUSED = 9, /**< unused */
    XML_DOMAIN_HTTP = 10, /**< the HTTP client */
    XML_DOMAIN_XINCLUDE = 11, /**< XInclude */
    XML_DOMAIN_XPATH = 12, /**< XPath */
    XML_DOMAIN_XPOINTER = 13, /**< XPointer */
    XML_DOMAIN_REGEXP = 14, /**< regular expressions and automata */
    XML_DOMAIN_DATATYPE = 15, /**< XML Schema datatypes */
    XML_DOMAIN_SCHEMASP = 16, /**< the XML Schema parser (and the Schematron parser) */
    XML_DOMAIN_SCHEMASV = 17, /**< XML Schema validation */
    XML_DOMAIN_RELAXNGP = 18, /**< the RELAX NG parser */
    XML_DOMAIN_RELAXNGV = 19, /**< RELAX NG validation */
    XML_DOMAIN_CATALOG = 20, /**< catalogs */
    XML_DOMAIN_C14N = 21, /**< canonical XML */
    XML_DOMAIN_XSLT = 22, /**< reserved for an XSLT processor */
    XML_DOMAIN_VALID = 23, /**< the DTD validation module */
    XML_DOMAIN_CHECK = 24, /**< the debugging tree checker */
    XML_DOMAIN_WRITER = 25, /**< the text writer */
    XML_DOMAIN_MODULE = 26, /**< loadable modules */
    XML_DOMAIN_I18N = 27, /**< character encoding conversion */
    XML_DOMAIN_SCHEMATRON = 28, /**< Schematron validation */
    XML_DOMAIN_BUFFER = 29, /**< internal buffers */
    XML_DOMAIN_URI = 30 /**< URI parsing */
} xmlErrorDomain;
/** @} */

/** Error codes (the code field).  The numbers are stable: 0 marks an empty
 * record, 1..111 are the parser's, the families below keep their blocks;
 * other modules define their codes in their own headers. */
typedef enum {
    XML_ERR_OK = 0, /**< no error */
    XML_ERR_INTERNAL_ERROR = 1, /**< internal error */
    XML_ERR_NO_MEMORY = 2, /**< allocation failed */
    XML_ERR_DOCUMENT_START = 3, /**< nothing that starts a document */
    XML_ERR_DOCUMENT_EMPTY = 4, /**< the document is empty */
    XML_ERR_DOCUMENT_END = 5, /**< extra content at the end of the document */
    XML_ERR_INVALID_HEX_CHARREF = 6, /**< invalid hexadecimal character reference */
    XML_ERR_INVALID_DEC_CHARREF = 7, /**< invalid decimal character reference */
    XML_ERR_INVALID_CHARREF = 8, /**< character reference to a forbidden character */
    XML_ERR_INVALID_CHAR = 9, /**< character not allowed in XML, or bad UTF-8 */
    XML_ERR_CHARREF_AT_EOF = 10, /**< character reference at the end of input */
    XML_ERR_CHARREF_IN_PROLOG = 11, /**< character reference in the prolog */
    XML_ERR_CHARREF_IN_EPILOG = 12, /**< character reference after the root */
    XML_ERR_CHARREF_IN_DTD = 13, /**< character reference in the DTD */
    XML_ERR_ENTITYREF_AT_EOF = 14, /**< entity reference at the end of input */
    XML_ERR_ENTITYREF_IN_PROLOG = 15, /**< entity reference in the prolog */
    XML_ERR_ENTITYREF_IN_EPILOG = 16, /**< entity reference after the root */
    XML_ERR_ENTITYREF_IN_DTD = 17, /**< entity reference in the DTD */
    XML_ERR_PEREF_AT_EOF = 18, /**< parameter entity reference at the end of input */
    XML_ERR_PEREF_IN_PROLOG = 19, /**< parameter entity reference in the prolog */
    XML_ERR_PEREF_IN_EPILOG = 20, /**< parameter entity reference after the root */
    XML_ERR_PEREF_IN_INT_SUBSET = 21, /**< PE reference inside an internal-subset declaration */
    XML_ERR_ENTITYREF_NO_NAME = 22, /**< entity reference without a name */
    XML_ERR_ENTITYREF_SEMICOL_MISSING = 23, /**< entity reference without ';' */
    XML_ERR_PEREF_NO_NAME = 24, /**< parameter entity reference without a name */
    XML_ERR_PEREF_SEMICOL_MISSING = 25, /**< parameter entity reference without ';' */
    XML_ERR_UNDECLARED_ENTITY = 26, /**< reference to an undeclared entity */
    XML_WAR_UNDECLARED_ENTITY = 27, /**< reference to an undeclared entity (warning) */
    XML_ERR_UNPARSED_ENTITY = 28, /**< reference to an unparsed entity */
    XML_ERR_ENTITY_IS_EXTERNAL = 29, /**< external entity referenced in an attribute value */
    XML_ERR_ENTITY_IS_PARAMETER = 30, /**< parameter entity referenced as a general one */
    XML_ERR_UNKNOWN_ENCODING = 31, /**< unknown encoding */
    XML_ERR_UNSUPPORTED_ENCODING = 32, /**< encoding not supported */
    XML_ERR_STRING_NOT_STARTED = 33, /**< quote expected to start a string */
    XML_ERR_STRING_NOT_CLOSED = 34, /**< string not closed */
    XML_ERR_NS_DECL_ERROR = 35, /**< malformed namespace declaration */
    XML_ERR_ENTITY_NOT_STARTED = 36, /**< quote expected to start an entity value */
    XML_ERR_ENTITY_NOT_FINISHED = 37, /**< entity value not closed */
    XML_ERR_LT_IN_ATTRIBUTE = 38, /**< unescaped '<' in an attribute value */
    XML_ERR_ATTRIBUTE_NOT_STARTED = 39, /**< quote expected to start an attribute value */
    XML_ERR_ATTRIBUTE_NOT_FINISHED = 40, /**< attribute value not closed */
    XML_ERR_ATTRIBUTE_WITHOUT_VALUE = 41, /**< attribute without a value */
    XML_ERR_ATTRIBUTE_REDEFINED = 42, /**< attribute given twice */
    XML_ERR_LITERAL_NOT_STARTED = 43, /**< quote expected to start a literal */
    XML_ERR_LITERAL_NOT_FINISHED = 44, /**< literal not closed */
    XML_ERR_COMMENT_NOT_FINISHED = 45, /**< comment not closed */
    XML_ERR_PI_NOT_STARTED = 46, /**< processing instruction without a target */
    XML_ERR_PI_NOT_FINISHED = 47, /**< processing instruction not closed */
    XML_ERR_NOTATION_NOT_STARTED = 48, /**< name expected in a notation declaration */
    XML_ERR_NOTATION_NOT_FINISHED = 49, /**< notation declaration not closed */
    XML_ERR_ATTLIST_NOT_STARTED = 50, /**< '(' expected to start an enumeration */
    XML_ERR_ATTLIST_NOT_FINISHED = 51, /**< attribute-list declaration not closed */
    XML_ERR_MIXED_NOT_STARTED = 52, /**< malformed mixed content model */
    XML_ERR_MIXED_NOT_FINISHED = 53, /**< mixed content model not closed */
    XML_ERR_ELEMCONTENT_NOT_STARTED = 54, /**< name or '(' expected in a content model */
    XML_ERR_ELEMCONTENT_NOT_FINISHED = 55, /**< content model not closed */
    XML_ERR_XMLDECL_NOT_STARTED = 56, /**< XML or text declaration expected */
    XML_ERR_XMLDECL_NOT_FINISHED = 57, /**< XML declaration not closed */
    XML_ERR_CONDSEC_NOT_STARTED = 58, /**< conditional section not started */
    XML_ERR_CONDSEC_NOT_FINISHED = 59, /**< conditional section not closed */
    XML_ERR_EXT_SUBSET_NOT_FINISHED = 60, /**< content error in the external subset */
    XML_ERR_DOCTYPE_NOT_FINISHED = 61, /**< DOCTYPE declaration not closed */
    XML_ERR_MISPLACED_CDATA_END = 62, /**< "]]>" in content */
    XML_ERR_CDATA_NOT_FINISHED = 63, /**< CDATA section not closed */
    XML_ERR_RESERVED_XML_NAME = 64, /**< reserved name such as a PI target "xml" */
    XML_ERR_SPACE_REQUIRED = 65, /**< white space required */
    XML_ERR_SEPARATOR_REQUIRED = 66, /**< separator required in a content model */
    XML_ERR_NMTOKEN_REQUIRED = 67, /**< Nmtoken expected */
    XML_ERR_NAME_REQUIRED = 68, /**< name expected */
    XML_ERR_PCDATA_REQUIRED = 69, /**< \#PCDATA expected */
    XML_ERR_URI_REQUIRED = 70, /**< system identifier expected */
    XML_ERR_PUBID_REQUIRED = 71, /**< public identifier expected */
    XML_ERR_LT_REQUIRED = 72, /**< '<' expected */
    XML_ERR_GT_REQUIRED = 73, /**< '>' expected */
    XML_ERR_LTSLASH_REQUIRED = 74, /**< "</" expected */
    XML_ERR_EQUAL_REQUIRED = 75, /**< '=' expected */
    XML_ERR_TAG_NAME_MISMATCH = 76, /**< end tag does not match the start tag */
    XML_ERR_TAG_NOT_FINISHED = 77, /**< element not closed at the end of input */
    XML_ERR_STANDALONE_VALUE = 78, /**< standalone is neither "yes" nor "no" */
    XML_ERR_ENCODING_NAME = 79, /**< malformed encoding name */
    XML_ERR_HYPHEN_IN_COMMENT = 80, /**< "--" inside a comment */
    XML_ERR_INVALID_ENCODING = 81, /**< input not in the declared encoding */
    XML_ERR_EXT_ENTITY_STANDALONE = 82, /**< standalone in an external entity */
    XML_ERR_CONDSEC_INVALID = 83, /**< '[' expected in a conditional section */
    XML_ERR_VALUE_REQUIRED = 84, /**< entity value required */
    XML_ERR_NOT_WELL_BALANCED = 85, /**< chunk is not well balanced */
    XML_ERR_EXTRA_CONTENT = 86, /**< extra content after a well-balanced chunk */
    XML_ERR_ENTITY_CHAR_ERROR = 87, /**< invalid character in an entity */
    XML_ERR_ENTITY_PE_INTERNAL = 88, /**< parameter entity reference in the internal subset */
    XML_ERR_ENTITY_LOOP = 89, /**< entity reference loop or too deep nesting */
    XML_ERR_ENTITY_BOUNDARY = 90, /**< construct crosses an entity boundary */
    XML_ERR_INVALID_URI = 91, /**< invalid URI */
    XML_ERR_URI_FRAGMENT = 92, /**< fragment identifier not allowed */
    XML_WAR_CATALOG_PI = 93, /**< malformed oasis-xml-catalog PI */
    XML_ERR_NO_DTD = 94, /**< validation requested without a DTD */
    XML_ERR_CONDSEC_INVALID_KEYWORD = 95, /**< INCLUDE or IGNORE expected */
    XML_ERR_VERSION_MISSING = 96, /**< version missing in the XML declaration */
    XML_WAR_UNKNOWN_VERSION = 97, /**< unknown XML version */
    XML_WAR_LANG_VALUE = 98, /**< malformed xml:lang value */
    XML_WAR_NS_URI = 99, /**< namespace name is not a valid URI */
    XML_WAR_NS_URI_RELATIVE = 100, /**< relative namespace name */
    XML_ERR_MISSING_ENCODING = 101, /**< text declaration without an encoding */
    XML_WAR_SPACE_VALUE = 102, /**< xml:space neither "default" nor "preserve" */
    XML_ERR_NOT_STANDALONE = 103, /**< standalone document uses an externally declared entity */
    XML_ERR_ENTITY_PROCESSING = 104, /**< entity processing failed */
    XML_ERR_NOTATION_PROCESSING = 105, /**< notation processing failed */
    XML_WAR_NS_COLUMN = 106, /**< name with a colon is not namespace-well-formed */
    XML_WAR_ENTITY_REDEFINED = 107, /**< entity declared twice */
    XML_ERR_UNKNOWN_VERSION = 108, /**< unsupported XML version */
    XML_ERR_VERSION_MISMATCH = 109, /**< version of an external entity does not match */
    XML_ERR_NAME_TOO_LONG = 110, /**< name longer than the limit */
    XML_ERR_USER_STOP = 111, /**< the parser was stopped by xmlStopParser */
    /* namespaces */
    XML_NS_ERR_XML_NAMESPACE = 200, /**< misuse of the xml or xmlns prefix or namespace */
    XML_NS_ERR_UNDEFINED_NAMESPACE = 201, /**< undeclared namespace prefix */
    XML_NS_ERR_QNAME = 202, /**< malformed qualified name */
    XML_NS_ERR_ATTRIBUTE_REDEFINED = 203, /**< attribute given twice in one namespace */
    XML_NS_ERR_EMPTY = 204, /**< empty namespace name for a prefix */
    XML_NS_ERR_COLON = 205, /**< name with a colon where an NCName is required */
    /* DTD declarations and validity (domains XML_DOMAIN_VALID, XML_DOMAIN_DTD, XML_DOMAIN_TREE) */
    XML_VALID_ERR_ATTRIBUTE_DEFAULT = 500, /**< default value invalid, or a fixed value differs */
    XML_VALID_ERR_ATTRIBUTE_REDEFINED = 501, /**< attribute declared twice (warning) */
    XML_VALID_ERR_ATTRIBUTE_VALUE = 502, /**< attribute value of the wrong syntax or not allowed */
    XML_VALID_ERR_MIXED_DUPLICATE = 503, /**< a name repeated in a mixed content model */
    XML_VALID_ERR_CONTENT = 504, /**< element content does not follow its declaration */
    XML_VALID_ERR_CONTENT_NOT_DETERMINIST = 505, /**< content model is not deterministic */
    XML_VALID_ERR_DIFFERENT_PREFIX = 506, /**< required attribute with another prefix (warning) */
    XML_VALID_ERR_DEFAULT_NS_FIXED = 507, /**< default namespace differs from the fixed one */
    XML_VALID_ERR_NS_FIXED = 508, /**< namespace declaration differs from the fixed one */
    XML_VALID_ERR_ELEMENT_REDEFINED = 509, /**< element declared twice */
    XML_VALID_ERR_NOTATION_ON_EMPTY = 510, /**< NOTATION attribute declared for an EMPTY element */
    XML_VALID_ERR_ENTITY_TYPE = 511, /**< ENTITY value names an entity of the wrong type */
    XML_VALID_ERR_ID_DEFAULT = 512, /**< ID attribute neither \#IMPLIED nor \#REQUIRED */
    XML_VALID_ERR_ID_REDEFINED = 513, /**< ID value given twice */
    XML_VALID_ERR_ID_SUBSET = 514, /**< several ID attributes declared for one element */
    XML_VALID_ERR_INVALID_CHILD = 515, /**< child not allowed by a mixed content model */
    XML_VALID_ERR_NS_VALUE = 516, /**< namespace declaration of the wrong syntax */
    XML_VALID_ERR_SUBSET_LOAD = 517, /**< external subset could not be loaded */
    XML_VALID_ERR_MISSING_ATTRIBUTE = 518, /**< required attribute missing */
    XML_VALID_ERR_MIXED_CORRUPT = 519, /**< malformed mixed content model record */
    XML_VALID_ERR_MULTIPLE_ID = 520, /**< more than one ID attribute declared */
    XML_VALID_ERR_NO_DOCUMENT = 521, /**< no document given */
    XML_VALID_ERR_NO_DTD = 522, /**< no DTD to validate against */
    XML_VALID_ERR_NO_PREFIX = 524, /**< required attribute without a prefix (warning) */
    XML_VALID_ERR_NO_ROOT = 525, /**< document without a root element */
    XML_VALID_ERR_NOTATION_REDEFINED = 526, /**< notation declared twice */
    XML_VALID_ERR_NOTATION_VALUE = 527, /**< value not among the enumerated notations */
    XML_VALID_ERR_NOT_EMPTY = 528, /**< element declared EMPTY has content */
    XML_VALID_ERR_NOT_PCDATA = 529, /**< element declared \#PCDATA holds elements */
    XML_VALID_ERR_STANDALONE_NORMALIZED = 530, /**< standalone: value normalized by an external declaration */
    XML_VALID_ERR_ROOT_NAME = 531, /**< root element and DTD name differ */
    XML_VALID_ERR_STANDALONE_BLANKS = 532, /**< standalone: blanks in externally declared element content */
    XML_VALID_ERR_UNKNOWN_ATTRIBUTE = 533, /**< attribute not declared */
    XML_VALID_ERR_UNKNOWN_ELEMENT = 534, /**< element not declared */
    XML_VALID_ERR_UNKNOWN_ENTITY = 535, /**< value names an undeclared entity */
    XML_VALID_ERR_UNKNOWN_ID = 536, /**< reference to an ID no element carries */
    XML_VALID_ERR_UNKNOWN_NOTATION = 537, /**< reference to an undeclared notation */
    XML_VALID_ERR_STANDALONE_DEFAULT = 538, /**< standalone: attribute defaulted from the external subset */
    XML_VALID_ERR_XML_ID_VALUE = 539, /**< xml:id value is not an NCName */
    XML_VALID_ERR_XML_ID_TYPE = 540, /**< xml:id declared with a type other than ID */
    XML_VALID_ERR_DUPLICATE_TOKEN = 541, /**< token repeated in an enumerated attribute type */
    /* XInclude */
    XML_XINCLUDE_RECURSION = 1600, /**< inclusion loop */
    XML_XINCLUDE_PARSE_VALUE = 1601, /**< invalid parse attribute */
    XML_XINCLUDE_ENTITY_DEF_MISMATCH = 1602, /**< conflicting entity declarations */
    XML_XINCLUDE_NO_FALLBACK = 1604, /**< resource failed and no fallback */
    XML_XINCLUDE_HREF_URI = 1605, /**< invalid href */
    XML_XINCLUDE_TEXT_FRAGMENT = 1606, /**< fragment identifier with parse="text" */
    XML_XINCLUDE_TEXT_DOCUMENT = 1607, /**< text inclusion failed */
    XML_XINCLUDE_INVALID_CHAR = 1608, /**< invalid character in included text */
    XML_XINCLUDE_BUILD_FAILED = 1609, /**< could not build the inclusion */
    XML_XINCLUDE_UNKNOWN_ENCODING = 1610, /**< unknown encoding of included text */
    XML_XINCLUDE_MULTIPLE_ROOT = 1611, /**< inclusion gives several roots */
    XML_XINCLUDE_XPTR_FAILED = 1612, /**< XPointer evaluation failed */
    XML_XINCLUDE_XPTR_RESULT = 1613, /**< XPointer result cannot be included */
    XML_XINCLUDE_INCLUDE_IN_INCLUDE = 1614, /**< include inside an include */
    XML_XINCLUDE_FALLBACKS_IN_INCLUDE = 1615, /**< several fallbacks in one include */
    XML_XINCLUDE_FALLBACK_NOT_IN_INCLUDE = 1616, /**< fallback outside an include */
    XML_XINCLUDE_FRAGMENT_ID = 1618, /**< fragment identifier in href */
    /* catalogs */
    XML_CATALOG_ERR_LACKS_ATTR = 1650, /**< catalog entry lacks an attribute */
    XML_CATALOG_ERR_BROKEN_ENTRY = 1651, /**< malformed catalog entry */
    XML_CATALOG_ERR_PREFER_VALUE = 1652, /**< invalid prefer value */
    XML_CATALOG_ERR_NOT_CATALOG = 1653, /**< file is not a catalog */
    XML_CATALOG_ERR_RECURSION = 1654, /**< catalog delegation loop */
    XML_CATALOG_ERR_TOO_LONG = 1655, /**< catalog name too long */
    XML_CATALOG_ERR_SGML_SYNTAX = 1656, /**< SGML catalog syntax error */
    /* XPointer */
    XML_XPTR_UNKNOWN_SCHEME = 1900, /**< unknown XPointer scheme */
    XML_XPTR_CHILDSEQ_START = 1901, /**< child sequence must start with /1 */
    XML_XPTR_EVAL_FAILED = 1902, /**< XPointer evaluation failed */
    XML_XPTR_EXTRA_OBJECTS = 1903, /**< extra objects left on the XPointer stack */
    /* canonical XML */
    XML_C14N_CREATE_CTXT = 1950, /**< could not create the canonicalization context */
    XML_C14N_REQUIRES_UTF8 = 1951, /**< canonical output must be UTF-8 */
    XML_C14N_CREATE_STACK = 1952, /**< could not create the namespace stack */
    XML_C14N_INVALID_NODE = 1953, /**< node not allowed in canonical output */
    XML_C14N_UNKNOWN_NODE = 1954, /**< unknown node type */
    XML_C14N_RELATIVE_NAMESPACE = 1955, /**< relative namespace name */
    /* loadable modules */
    XML_MODULE_ERR_OPEN = 4900, /**< module could not be opened */
    XML_MODULE_ERR_CLOSE = 4901 /**< module could not be closed */
} xmlParserErrors;

/** One diagnostic.  The strings belong to the record and are released by
 * xmlResetError; context and node are borrowed. */
typedef struct _xmlError xmlError;
/** Pointer to an error record. */
typedef xmlError *xmlErrorPtr;
/** The error record. */
struct _xmlError {
    int domain; /**< module that raised it (xmlErrorDomain) */
    int code; /**< error number; 0 marks an empty record */
    char *message; /**< the formatted message */
    xmlErrorLevel level; /**< severity */
    char *file; /**< file name or URI of the document, or NULL */
    int line; /**< line number, 0 if unknown */
    char *extra1; /**< extra information (a name or value), or NULL */
    char *extra2; /**< extra information, or NULL */
    char *extra3; /**< extra information, or NULL */
    int extraInt; /**< extra number (XPath: position in the expression) */
    int column; /**< column number, 0 if unknown */
    void *context; /**< context of the raising module (parser context, XPath context...) */
    void *node; /**< the node concerned, or NULL */
};

/** A printf-style error handler; ctx is the context registered with it. */
typedef void (*xmlGenericErrorFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
/** A structured error handler; error is valid only during the call. */
typedef void (*xmlStructuredErrorFunc)(void *userData, xmlErrorPtr error);

/** The single raising point of the library: builds the record, stores it as
 * the thread's (and a parser context's) last error and hands it to exactly
 * one receiver.  Code 0 does nothing, and warnings are dropped while
 * xmlGetWarningsDefaultValue is 0. */
OSTREL_PUBFUN void __xmlRaiseError(xmlStructuredErrorFunc schannel,
                               xmlGenericErrorFunc channel, void *data,
                               void *ctx, void *node, int domain, int code,
                               xmlErrorLevel level, const char *file, int line,
                               const char *extra1, const char *extra2,
                               const char *extra3, int extraInt, int column,
                               const char *msg, ...) OSTREL_ATTR_FORMAT(16, 17);

/** Raises code 2 as a fatal "Memory allocation failed" report, any other
 * code at level 2 with msg applied to extra. */
OSTREL_PUBFUN void __xmlSimpleError(int domain, int code, void *node,
                                const char *msg, const char *extra);

/** A fatal parser-domain error with two strings; silent on a stopped
 * context.  Clears wellFormed and, outside recovery, stops the events. */
OSTREL_PUBFUN void __xmlErrEncoding(xmlParserCtxtPtr ctxt, xmlParserErrors code,
                                const char *msg, const xmlChar *str1,
                                const xmlChar *str2);

/** The calling thread's last error (owned by the library, valid until the
 * next error), or NULL when there is none. */
OSTREL_PUBFUN xmlErrorPtr xmlGetLastError(void);
/** Clears the calling thread's last error. */
OSTREL_PUBFUN void xmlResetLastError(void);
/** A parser context's last error (owned by the context), or NULL. */
OSTREL_PUBFUN xmlErrorPtr xmlCtxtGetLastError(void *ctx);
/** Clears a parser context's last error and lastErrorCode. */
OSTREL_PUBFUN void xmlCtxtResetLastError(void *ctx);
/** Frees the strings of a non-empty record and zeroes it. */
OSTREL_PUBFUN void xmlResetError(xmlErrorPtr err);
/** Deep copy; 0, or -1 when either is NULL.  Copying a record onto itself
 * is safe. */
OSTREL_PUBFUN int xmlCopyError(xmlErrorPtr from, xmlErrorPtr to);

/** The default printf-style handler: prints to the registered stream,
 * standard error by default. */
OSTREL_PUBFUN void xmlGenericErrorDefaultFunc(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
/** Sets the calling thread's printf-style handler and its ctx (NULL
 * handler: the default one). */
OSTREL_PUBFUN void xmlSetGenericErrorFunc(void *ctx, xmlGenericErrorFunc handler);
/** Sets the calling thread's structured handler and its ctx; NULL removes
 * it.  A structured handler takes precedence over the printf-style one. */
OSTREL_PUBFUN void xmlSetStructuredErrorFunc(void *ctx, xmlStructuredErrorFunc handler);
/** Sets the calling thread's printf-style handler to *handler (NULL: the
 * default one). */
OSTREL_PUBFUN void initGenericErrorDefaultFunc(xmlGenericErrorFunc *handler);

/** Prints the location ("file:line: ") of a parser input through the
 * thread's generic handler. */
OSTREL_PUBFUN void xmlParserPrintFileInfo(xmlParserInputPtr input);
/** Prints the source excerpt around a parser input's cursor, with a caret
 * under the position, through the thread's generic handler. */
OSTREL_PUBFUN void xmlParserPrintFileContext(xmlParserInputPtr input);

/** printf-style reporters that the default SAX tables install; ctx is a
 * parser context or NULL.  Each prints the location, a level word and the
 * message through the thread's generic handler. @{ */
OSTREL_PUBFUN void xmlParserError(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN void xmlParserWarning(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN void xmlParserValidityError(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN void xmlParserValidityWarning(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_ERROR_H */
