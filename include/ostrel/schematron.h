/* ostrel: Schematron rule sets (a subset of ISO Schematron and
 * Schematron 1.5: schema, title, ns, pattern, rule, let, assert, report,
 * name, value-of) compiled and checked against documents with XPath. */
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

/* Validation options (xmlSchematronNewValidCtxt). */
typedef enum {
    XML_SCHEMATRON_QUIET = 1 << 0,        /* single pass; successful reports are only counted */
    XML_SCHEMATRON_TEXT = 1 << 1,         /* text output (the default form) */
    XML_SCHEMATRON_XML_OUTPUT = 1 << 2,   /* XML output: not available */
    XML_SCHEMATRON_RAISE_ERRORS = 1 << 3  /* descriptions through the error system, not stderr */
} xmlSchematronValidOptions;

/* Kinds of test. */
typedef enum {
    XML_SCHEMATRON_TEST_ASSERT = 1,
    XML_SCHEMATRON_TEST_REPORT = 2
} xmlSchematronTestType;

typedef struct _xmlSchematronTest xmlSchematronTest;
typedef xmlSchematronTest *xmlSchematronTestPtr;
typedef struct _xmlSchematronLet xmlSchematronLet;
typedef xmlSchematronLet *xmlSchematronLetPtr;
typedef struct _xmlSchematronRule xmlSchematronRule;
typedef xmlSchematronRule *xmlSchematronRulePtr;
typedef struct _xmlSchematronPattern xmlSchematronPattern;
typedef xmlSchematronPattern *xmlSchematronPatternPtr;
typedef struct _xmlSchematron xmlSchematron;
typedef xmlSchematron *xmlSchematronPtr;
typedef struct _xmlSchematronParserCtxt xmlSchematronParserCtxt;
typedef xmlSchematronParserCtxt *xmlSchematronParserCtxtPtr;
typedef struct _xmlSchematronValidCtxt xmlSchematronValidCtxt;
typedef xmlSchematronValidCtxt *xmlSchematronValidCtxtPtr;

/* An assert or a report of a rule. */
struct _xmlSchematronTest {
    xmlSchematronTestType kind;
    xmlNodePtr node;            /* the assert or report element: its children are the message */
    xmlChar *expression;        /* the test attribute */
    xmlXPathCompExprPtr compiled;
    xmlChar *text;              /* the element's text content */
    xmlSchematronTestPtr next;  /* next test of the rule, in document order */
};

/* A variable bound while a rule's tests run. */
struct _xmlSchematronLet {
    xmlChar *name;
    xmlXPathCompExprPtr compiled; /* the value attribute */
    xmlSchematronLetPtr next;     /* lets of the rule, most recent first */
};

struct _xmlSchematronRule {
    xmlNodePtr node;              /* the rule element */
    xmlChar *context;             /* the context attribute */
    xmlPatternPtr matcher;        /* the compiled context, or NULL when it did not compile */
    xmlSchematronTestPtr tests;   /* in document order */
    xmlSchematronLetPtr lets;     /* most recent first */
    xmlSchematronRulePtr next;    /* next rule of the schema, in document order */
    xmlSchematronRulePtr patternNext; /* next rule of the same pattern */
    xmlSchematronPatternPtr pattern;  /* the pattern the rule belongs to */
};

struct _xmlSchematronPattern {
    xmlChar *name;                /* the id attribute, else the name attribute */
    xmlSchematronRulePtr rules;   /* its rules, in document order */
    xmlSchematronPatternPtr next; /* next pattern, in document order */
};

/* A compiled schema: read-only while documents are validated against it. */
struct _xmlSchematron {
    xmlDocPtr document;           /* the schema document (tests and rules point into it) */
    int preserveDocument;         /* 1: the document belongs to the caller */
    const xmlChar *title;         /* dictionary copy of the title, or NULL */
    int patternCount;             /* pattern elements seen */
    xmlSchematronPatternPtr patterns;
    xmlSchematronRulePtr rules;   /* every rule of every pattern, in document order */
    int namespaceCount;
    const xmlChar **namespaces;   /* (namespace name, prefix) pairs, then (NULL, NULL) */
    xmlDictPtr dict;
};

/* One schema compilation. */
struct _xmlSchematronParserCtxt {
    const xmlChar *URL;           /* schema location; "in_memory_buffer" after a memory schema */
    xmlDocPtr document;           /* a caller's schema document, or NULL */
    int preserveDocument;
    const char *buffer;           /* a caller's schema text (not copied) */
    int size;
    xmlDictPtr dict;
    int errorCount;               /* errors reported while parsing */
    xmlXPathContextPtr xpathContext; /* ns elements register their prefixes here */
    xmlSchematronPtr schema;      /* the schema under construction */
    int namespaceCount;
    int namespaceCapacity;
    const xmlChar **namespaces;   /* (namespace name, prefix) pairs, then (NULL, NULL) */
};

/* One validation context over a compiled schema. */
struct _xmlSchematronValidCtxt {
    int flags;                    /* xmlSchematronValidOptions */
    int errorCount;               /* failures counted by the last validation */
    xmlSchematronPtr schema;      /* not owned */
    xmlXPathContextPtr xpathContext;
    void *userData;
    xmlGenericErrorFunc error;
    xmlGenericErrorFunc warning;
    xmlStructuredErrorFunc serror;
};

/* Parser contexts over a file or URL, a caller's text (not copied) and a
 * caller's document (kept by the caller).  NULL for bad arguments or
 * failed allocation.  Freed with xmlSchematronFreeParserCtxt. */
XMLPUBFUN xmlSchematronParserCtxtPtr xmlSchematronNewParserCtxt(const char *URL);
XMLPUBFUN xmlSchematronParserCtxtPtr xmlSchematronNewMemParserCtxt(const char *buffer, int size);
XMLPUBFUN xmlSchematronParserCtxtPtr xmlSchematronNewDocParserCtxt(xmlDocPtr doc);
XMLPUBFUN void xmlSchematronFreeParserCtxt(xmlSchematronParserCtxtPtr ctxt);

/* Compiles the schema: the schema (freed with xmlSchematronFree), or NULL
 * after reporting every problem found. */
XMLPUBFUN xmlSchematronPtr xmlSchematronParse(xmlSchematronParserCtxtPtr ctxt);
XMLPUBFUN void xmlSchematronFree(xmlSchematronPtr schema);

/* Validation contexts; options are xmlSchematronValidOptions bits. */
XMLPUBFUN xmlSchematronValidCtxtPtr xmlSchematronNewValidCtxt(xmlSchematronPtr schema, int options);
XMLPUBFUN void xmlSchematronFreeValidCtxt(xmlSchematronValidCtxtPtr ctxt);
/* Raised descriptions (XML_SCHEMATRON_RAISE_ERRORS) go to serror. */
XMLPUBFUN void xmlSchematronSetValidStructuredErrors(xmlSchematronValidCtxtPtr ctxt,
                                                         xmlStructuredErrorFunc serror, void *ctx);
/* The number of failed asserts and successful reports (0: valid), or -1
 * for bad arguments, a schema without rules, or a let that cannot be
 * bound. */
XMLPUBFUN int xmlSchematronValidateDoc(xmlSchematronValidCtxtPtr ctxt, xmlDocPtr instance);

OSTREL_END_DECLS

#endif /* OSTREL_SCHEMATRON_H */
