/** @file
 * Schematron rule sets (a subset of ISO Schematron and Schematron 1.5:
 * schema, title, ns, pattern, rule, let, assert, report, name, value-of)
 * compiled and checked against documents with XPath.  A compiled schema
 * is read-only while documents are validated; each thread validates with
 * its own validation context. */
#ifndef OSTREL_SCHEMATRON_H
#define OSTREL_SCHEMATRON_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/dict.h>
#include <ostrel/error.h>
#include <ostrel/pattern.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

OSTREL_BEGIN_DECLS

/** Validation options (xmlSchematronNewValidCtxt). */
typedef enum {
    XML_SCHEMATRON_QUIET = 1 << 0, /**< single pass; successful reports are only counted */
    XML_SCHEMATRON_TEXT = 1 << 1, /**< text output (the default form) */
    XML_SCHEMATRON_XML_OUTPUT = 1 << 2, /**< XML output: not available */
    XML_SCHEMATRON_RAISE_ERRORS = 1 << 3   /**< descriptions through the error system, not stderr */
} xmlSchematronValidOptions;

/** Kinds of test. */
typedef enum {
    XML_SCHEMATRON_TEST_ASSERT = 1, /**< an assert: fails when the test is false */
    XML_SCHEMATRON_TEST_REPORT = 2 /**< a report: fires when the test is true */
} xmlSchematronTestType;

/** An assert or a report of a rule. */
typedef struct _xmlSchematronTest xmlSchematronTest;
/** Pointer to a test. */
typedef xmlSchematronTest *xmlSchematronTestPtr;
/** A variable bound while a rule's tests run. */
typedef struct _xmlSchematronLet xmlSchematronLet;
/** Pointer to a let. */
typedef xmlSchematronLet *xmlSchematronLetPtr;
/** A rule: a context pattern with its tests. */
typedef struct _xmlSchematronRule xmlSchematronRule;
/** Pointer to a rule. */
typedef xmlSchematronRule *xmlSchematronRulePtr;
/** A pattern: a named group of rules. */
typedef struct _xmlSchematronPattern xmlSchematronPattern;
/** Pointer to a pattern. */
typedef xmlSchematronPattern *xmlSchematronPatternPtr;
/** A compiled schema. */
typedef struct _xmlSchematron xmlSchematron;
/** Pointer to a compiled schema. */
typedef xmlSchematron *xmlSchematronPtr;
/** One schema compilation. */
typedef struct _xmlSchematronParserCtxt xmlSchematronParserCtxt;
/** Pointer to a parser context. */
typedef xmlSchematronParserCtxt *xmlSchematronParserCtxtPtr;
/** A validation context over a compiled schema. */
typedef struct _xmlSchematronValidCtxt xmlSchematronValidCtxt;
/** Pointer to a validation context. */
typedef xmlSchematronValidCtxt *xmlSchematronValidCtxtPtr;

/** Test record. */
struct _xmlSchematronTest {
    xmlSchematronTestType kind; /**< assert or report */
    xmlNodePtr node; /**< the assert or report element: its children are the message */
    xmlChar *expression; /**< the test attribute */
    xmlXPathCompExprPtr compiled; /**< the compiled test */
    xmlChar *text; /**< the element's text content */
    xmlSchematronTestPtr next; /**< next test of the rule, in document order */
};

/** Let record. */
struct _xmlSchematronLet {
    xmlChar *name; /**< the variable name */
    xmlXPathCompExprPtr compiled; /**< the value attribute */
    xmlSchematronLetPtr next; /**< lets of the rule, most recent first */
};

/** Rule record. */
struct _xmlSchematronRule {
    xmlNodePtr node; /**< the rule element */
    xmlChar *context; /**< the context attribute */
    xmlPatternPtr matcher; /**< the compiled context, or NULL when it did not compile */
    xmlSchematronTestPtr tests; /**< in document order */
    xmlSchematronLetPtr lets; /**< most recent first */
    xmlSchematronRulePtr next; /**< next rule of the schema, in document order */
    xmlSchematronRulePtr patternNext; /**< next rule of the same pattern */
    xmlSchematronPatternPtr pattern; /**< the pattern the rule belongs to */
};

/** Pattern record. */
struct _xmlSchematronPattern {
    xmlChar *name; /**< the id attribute, else the name attribute */
    xmlSchematronRulePtr rules; /**< its rules, in document order */
    xmlSchematronPatternPtr next; /**< next pattern, in document order */
};

/** A compiled schema: read-only while documents are validated against it. */
struct _xmlSchematron {
    xmlDocPtr document; /**< the schema document (tests and rules point into it) */
    int preserveDocument; /**< 1: the document belongs to the caller */
    const xmlChar *title; /**< dictionary copy of the title, or NULL */
    int patternCount; /**< pattern elements seen */
    xmlSchematronPatternPtr patterns; /**< the patterns, in document order */
    xmlSchematronRulePtr rules; /**< every rule of every pattern, in document order */
    int namespaceCount; /**< namespace pairs */
    const xmlChar **namespaces; /**< (namespace name, prefix) pairs, then (NULL, NULL) */
    xmlDictPtr dict; /**< dictionary of the names */
};

/** Parser context record. */
struct _xmlSchematronParserCtxt {
    const xmlChar *URL; /**< schema location; "in_memory_buffer" after a memory schema */
    xmlDocPtr document; /**< a caller's schema document, or NULL */
    int preserveDocument; /**< 1: the document belongs to the caller */
    const char *buffer; /**< a caller's schema text (not copied) */
    int size; /**< bytes of buffer */
    xmlDictPtr dict; /**< dictionary of the names */
    int errorCount; /**< errors reported while parsing */
    xmlXPathContextPtr xpathContext; /**< ns elements register their prefixes here */
    xmlSchematronPtr schema; /**< the schema under construction */
    int namespaceCount; /**< namespace pairs */
    int namespaceCapacity; /**< allocated pairs */
    const xmlChar **namespaces; /**< (namespace name, prefix) pairs, then (NULL, NULL) */
};

/** Validation context record. */
struct _xmlSchematronValidCtxt {
    int flags; /**< xmlSchematronValidOptions */
    int errorCount; /**< failures counted by the last validation */
    xmlSchematronPtr schema; /**< not owned */
    xmlXPathContextPtr xpathContext; /**< evaluation context of the tests */
    void *userData; /**< passed to the handlers */
    xmlGenericErrorFunc error; /**< printf-style error handler, or NULL */
    xmlGenericErrorFunc warning; /**< printf-style warning handler, or NULL */
    xmlStructuredErrorFunc serror; /**< structured handler, or NULL */
};

/** Parser contexts over a file or URL, a caller's text (not copied) and a
 * caller's document (kept by the caller).  NULL for bad arguments or
 * failed allocation.  Freed with xmlSchematronFreeParserCtxt. @{ */
OSTREL_PUBFUN xmlSchematronParserCtxtPtr xmlSchematronNewParserCtxt(const char *URL);
OSTREL_PUBFUN xmlSchematronParserCtxtPtr xmlSchematronNewMemParserCtxt(const char *buffer, int size);
OSTREL_PUBFUN xmlSchematronParserCtxtPtr xmlSchematronNewDocParserCtxt(xmlDocPtr doc);
/** @} */
/** Frees a parser context (not the schema it built). */
OSTREL_PUBFUN void xmlSchematronFreeParserCtxt(xmlSchematronParserCtxtPtr ctxt);

/** Compiles the schema: the schema (freed with xmlSchematronFree), or NULL
 * after reporting every problem found. */
OSTREL_PUBFUN xmlSchematronPtr xmlSchematronParse(xmlSchematronParserCtxtPtr ctxt);
/** Frees a compiled schema (and its document unless the caller keeps it). */
OSTREL_PUBFUN void xmlSchematronFree(xmlSchematronPtr schema);

/** A validation context over schema (not owned); options are
 * xmlSchematronValidOptions bits.  Freed with xmlSchematronFreeValidCtxt;
 * NULL on failure. */
OSTREL_PUBFUN xmlSchematronValidCtxtPtr xmlSchematronNewValidCtxt(xmlSchematronPtr schema, int options);
/** Frees a validation context. */
OSTREL_PUBFUN void xmlSchematronFreeValidCtxt(xmlSchematronValidCtxtPtr ctxt);
/** Raised descriptions (XML_SCHEMATRON_RAISE_ERRORS) go to serror with ctx. */
OSTREL_PUBFUN void xmlSchematronSetValidStructuredErrors(xmlSchematronValidCtxtPtr ctxt,
                                                         xmlStructuredErrorFunc serror, void *ctx);
/** The number of failed asserts and successful reports (0: valid), or -1
 * for bad arguments, a schema without rules, or a let that cannot be
 * bound. */
OSTREL_PUBFUN int xmlSchematronValidateDoc(xmlSchematronValidCtxtPtr ctxt, xmlDocPtr instance);

OSTREL_END_DECLS

#endif /* OSTREL_SCHEMATRON_H */
