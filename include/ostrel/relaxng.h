/** @file
 * RELAX NG grammars in XML syntax: compiled from files, memory or
 * documents, and documents validated against them as trees, element by
 * element (push) or through the text reader.  A compiled grammar is
 * read-only while documents are validated; each thread validates with its
 * own validation context. */
#ifndef OSTREL_RELAXNG_H
#define OSTREL_RELAXNG_H

#include <stdio.h>

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/error.h>
#include <ostrel/tree.h>

OSTREL_BEGIN_DECLS

/** A grammar being compiled: its source and its error handlers. */
typedef struct _xmlRelaxNGParserCtxt xmlRelaxNGParserCtxt;
/** Pointer to a RELAX NG parser context. */
typedef xmlRelaxNGParserCtxt *xmlRelaxNGParserCtxtPtr;
/** One definition (pattern) of a compiled grammar; internal to the library. */
typedef struct _xmlRelaxNGDefine xmlRelaxNGDefine;
/** Pointer to a definition. */
typedef xmlRelaxNGDefine *xmlRelaxNGDefinePtr;

/** Codes of the reports raised while validating (domain
 * XML_DOMAIN_RELAXNGV); the error record's code field holds them. */
typedef enum {
    OSTREL_RNGV_OK = 0, /**< no error */
    OSTREL_RNGV_MEMORY = 1, /**< out of memory */
    OSTREL_RNGV_TYPE = 2, /**< a value failed to validate against its type */
    OSTREL_RNGV_TYPE_VALUE = 3, /**< a type does not allow the value */
    OSTREL_RNGV_DUP_ID = 4, /**< an ID defined twice */
    OSTREL_RNGV_TYPE_COMPARE = 5, /**< two values could not be compared */
    OSTREL_RNGV_NO_STATE = 6, /**< internal: no state */
    OSTREL_RNGV_NO_DEFINE = 7, /**< internal: no definition */
    OSTREL_RNGV_LIST_EXTRA = 8, /**< extra data in a list */
    OSTREL_RNGV_INTERLEAVE_NO_DATA = 10, /**< internal: interleave without partition data */
    OSTREL_RNGV_INTERLEAVE = 11, /**< invalid sequence in an interleave */
    OSTREL_RNGV_INTERLEAVE_EXTRA = 12, /**< an element left over by an interleave */
    OSTREL_RNGV_ELEM_NAME = 13, /**< an element of another name was expected */
    OSTREL_RNGV_ELEM_NO_NS = 15, /**< an element without the expected namespace */
    OSTREL_RNGV_ELEM_WRONG_NS = 17, /**< an element in the wrong namespace */
    OSTREL_RNGV_ELEM_EXTRA_NS = 19, /**< an element with an unexpected namespace */
    OSTREL_RNGV_NOT_EMPTY = 21, /**< an element expected to be empty */
    OSTREL_RNGV_NO_ELEM = 22, /**< content ended where more was expected */
    OSTREL_RNGV_NOT_ELEM = 23, /**< text where an element was expected */
    OSTREL_RNGV_ATTR_VALID = 24, /**< an element's attributes do not match */
    OSTREL_RNGV_CONTENT_VALID = 25, /**< an element's content does not match */
    OSTREL_RNGV_EXTRA_CONTENT = 26, /**< content left over in an element */
    OSTREL_RNGV_INVALID_ATTR = 27, /**< an attribute the element does not allow */
    OSTREL_RNGV_DATA_ELEM = 28, /**< data expected, child elements found */
    OSTREL_RNGV_VALUE_ELEM = 29, /**< a value expected, child elements found */
    OSTREL_RNGV_LIST_ELEM = 30, /**< a list expected, child elements found */
    OSTREL_RNGV_DATATYPE = 31, /**< text that its datatype refuses */
    OSTREL_RNGV_VALUE = 32, /**< text that differs from the expected value */
    OSTREL_RNGV_LIST = 33, /**< text that the list pattern refuses */
    OSTREL_RNGV_NO_GRAMMAR = 34, /**< the grammar has no start */
    OSTREL_RNGV_EXTRA_DATA = 35, /**< content after the matched document */
    OSTREL_RNGV_NO_DATA = 36, /**< data expected, none found */
    OSTREL_RNGV_INTERNAL = 37, /**< internal error, or the work limit reached */
    OSTREL_RNGV_ELEM_WRONG = 38, /**< an element not allowed where it stands */
    OSTREL_RNGV_TEXT_WRONG = 39 /**< text not allowed where it stands */
} xmlRelaxNGValidityCode;

/** Codes of the reports raised while compiling (domain
 * XML_DOMAIN_RELAXNGP) that have no other number: syntax of the grammar
 * elements, references and loading. */
typedef enum {
    OSTREL_RNGP_BAD_ATTRIBUTE = 1200, /**< an attribute a grammar element does not allow */
    OSTREL_RNGP_BAD_CHILD = 1201, /**< a child a grammar element does not allow */
    OSTREL_RNGP_TEXT = 1202, /**< text where only elements are allowed */
    OSTREL_RNGP_UNDEFINED_REF = 1203, /**< a reference without definition */
    OSTREL_RNGP_PARENTREF_TOP = 1204, /**< parentRef outside a nested grammar */
    OSTREL_RNGP_RECURSION = 1205, /**< an include or externalRef that loads itself */
    OSTREL_RNGP_BAD_PARAM = 1206, /**< a param its datatype does not accept */
    OSTREL_RNGP_ANYNAME_EXCEPT = 1207, /**< anyName inside the except of anyName or nsName */
    OSTREL_RNGP_FORBIDDEN = 1208, /**< another forbidden combination of patterns */
    OSTREL_RNGP_BAD_NAME = 1209 /**< a name that is not a QName */
} xmlRelaxNGParserCode;

/** Registers the datatype libraries (the XML Schema datatypes and the
 * built-in string/token library); idempotent.  0 on success, -1 when the
 * table could not be allocated. */
OSTREL_PUBFUN int xmlRelaxNGInitTypes(void);
/** Releases the datatype libraries; idempotent. */
OSTREL_PUBFUN void xmlRelaxNGCleanupTypes(void);

/** Parser contexts over a file or URL (copied), a caller's text (read
 * when parsing, not copied) and a copy of a caller's document (the
 * caller's tree is never changed).  NULL for bad arguments or failed
 * allocation.  Freed with xmlRelaxNGFreeParserCtxt. @{ */
OSTREL_PUBFUN xmlRelaxNGParserCtxtPtr xmlRelaxNGNewParserCtxt(const char *URL);
OSTREL_PUBFUN xmlRelaxNGParserCtxtPtr xmlRelaxNGNewMemParserCtxt(const char *buffer, int size);
OSTREL_PUBFUN xmlRelaxNGParserCtxtPtr xmlRelaxNGNewDocParserCtxt(xmlDocPtr doc);
/** @} */
/** Frees a parser context and what it still owns (not the schema it built). */
OSTREL_PUBFUN void xmlRelaxNGFreeParserCtxt(xmlRelaxNGParserCtxtPtr ctxt);
/** Records the flag bits 1 and 2: -1 when another bit is present (after
 * recording the known ones) or for NULL, else 0. */
OSTREL_PUBFUN int xmlRelaxParserSetFlag(xmlRelaxNGParserCtxtPtr ctxt, int flags);

/** Printf-style handlers for compile errors and warnings, with their
 * first argument; NULL handlers report on the generic error channel. */
OSTREL_PUBFUN void xmlRelaxNGSetParserErrors(xmlRelaxNGParserCtxtPtr ctxt, xmlGenericErrorFunc err,
                                             xmlGenericErrorFunc warn, void *ctx);
/** Reads the handlers back through the non-NULL pointers: 0, or -1 for a
 * NULL context. */
OSTREL_PUBFUN int xmlRelaxNGGetParserErrors(xmlRelaxNGParserCtxtPtr ctxt, xmlGenericErrorFunc *err,
                                            xmlGenericErrorFunc *warn, void **ctx);
/** A structured handler for compile reports; it takes precedence over the
 * printf-style ones. */
OSTREL_PUBFUN void xmlRelaxNGSetParserStructuredErrors(xmlRelaxNGParserCtxtPtr ctxt,
                                                       xmlStructuredErrorFunc serror, void *ctx);

/** Compiles the grammar: the schema (freed with xmlRelaxNGFree), or NULL
 * after reporting every problem found. */
OSTREL_PUBFUN xmlRelaxNGPtr xmlRelaxNGParse(xmlRelaxNGParserCtxtPtr ctxt);
/** Frees a compiled schema with its documents and definitions. */
OSTREL_PUBFUN void xmlRelaxNGFree(xmlRelaxNGPtr schema);
/** Writes a listing of the compiled grammar to output. */
OSTREL_PUBFUN void xmlRelaxNGDump(FILE *output, xmlRelaxNGPtr schema);
/** Writes the simplified schema document to output ("no document" when
 * there is none). */
OSTREL_PUBFUN void xmlRelaxNGDumpTree(FILE *output, xmlRelaxNGPtr schema);

/** A validation context over schema (not owned).  NULL on failure; freed
 * with xmlRelaxNGFreeValidCtxt. */
OSTREL_PUBFUN xmlRelaxNGValidCtxtPtr xmlRelaxNGNewValidCtxt(xmlRelaxNGPtr schema);
/** Frees a validation context. */
OSTREL_PUBFUN void xmlRelaxNGFreeValidCtxt(xmlRelaxNGValidCtxtPtr ctxt);
/** Printf-style handlers for validity errors and warnings, with their
 * first argument; NULL handlers report on the generic error channel. */
OSTREL_PUBFUN void xmlRelaxNGSetValidErrors(xmlRelaxNGValidCtxtPtr ctxt, xmlGenericErrorFunc err,
                                            xmlGenericErrorFunc warn, void *ctx);
/** Reads the handlers back through the non-NULL pointers: 0, or -1 for a
 * NULL context. */
OSTREL_PUBFUN int xmlRelaxNGGetValidErrors(xmlRelaxNGValidCtxtPtr ctxt, xmlGenericErrorFunc *err,
                                           xmlGenericErrorFunc *warn, void **ctx);
/** A structured handler for validity reports; it takes precedence over
 * the printf-style ones. */
OSTREL_PUBFUN void xmlRelaxNGSetValidStructuredErrors(xmlRelaxNGValidCtxtPtr ctxt,
                                                      xmlStructuredErrorFunc serror, void *ctx);

/** Validates a whole document: 0 valid, a positive number when invalid,
 * -1 for bad arguments.  The tree is left as it was found. */
OSTREL_PUBFUN int xmlRelaxNGValidateDoc(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc);

/** Push validation, one element at a time: the element is entered with
 * its attributes.  1 when it is validated by pushes, 0 when the caller
 * must hand it whole to xmlRelaxNGValidateFullElement, -1 when it is not
 * allowed where it stands. */
OSTREL_PUBFUN int xmlRelaxNGValidatePushElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc,
                                                xmlNodePtr elem);
/** Text of the current element (len bytes of data; several calls add up):
 * 1 when it may stand there, -1 when not. */
OSTREL_PUBFUN int xmlRelaxNGValidatePushCData(xmlRelaxNGValidCtxtPtr ctxt, const xmlChar *data,
                                              int len);
/** Leaves the current element: 1 when its content was complete, -1 when
 * not. */
OSTREL_PUBFUN int xmlRelaxNGValidatePopElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc,
                                               xmlNodePtr elem);
/** Validates a complete element that xmlRelaxNGValidatePushElement
 * returned 0 for: 1 valid, -1 invalid. */
OSTREL_PUBFUN int xmlRelaxNGValidateFullElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc,
                                                xmlNodePtr elem);

OSTREL_END_DECLS

#endif /* OSTREL_RELAXNG_H */
