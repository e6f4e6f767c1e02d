/* ostrel: XPath 1.0 values, node-sets, evaluation contexts, the expression
 * compiler and the functions extension writers use. */
#ifndef OSTREL_XPATH_H
#define OSTREL_XPATH_H

#include <stdio.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/dict.h>
#include <ostrel/hash.h>
#include <ostrel/error.h>
#include <ostrel/pattern.h>

OSTREL_BEGIN_DECLS

/* ---- error codes ---------------------------------------------------------
 * Error records carry 1200 plus the code. */
typedef enum {
    XML_XPATH_ERR_OK = 0,
    XML_XPATH_ERR_NUMBER = 1,
    XML_XPATH_ERR_UNFINISHED_LITERAL = 2,
    XML_XPATH_ERR_START_LITERAL = 3,
    XML_XPATH_ERR_VARIABLE_REF = 4,
    XML_XPATH_ERR_UNDEFINED_VARIABLE = 5,
    XML_XPATH_ERR_INVALID_PREDICATE = 6,
    XML_XPATH_ERR_EXPRESSION = 7,
    XML_XPATH_ERR_UNCLOSED = 8,
    XML_XPATH_ERR_UNREGISTERED_FUNCTION = 9,
    XML_XPATH_ERR_INVALID_OPERAND = 10,
    XML_XPATH_ERR_INVALID_TYPE = 11,
    XML_XPATH_ERR_INVALID_ARITY = 12,
    XML_XPATH_ERR_INVALID_CONTEXT_SIZE = 13,
    XML_XPATH_ERR_INVALID_CONTEXT_POSITION = 14,
    XML_XPATH_ERR_MEMORY = 15,
    XML_XPATH_ERR_SYNTAX = 16,
    XML_XPATH_ERR_RESOURCE = 17,
    XML_XPATH_ERR_SUB_RESOURCE = 18,
    XML_XPATH_ERR_UNDEFINED_PREFIX = 19,
    XML_XPATH_ERR_ENCODING = 20,
    XML_XPATH_ERR_INVALID_CHAR = 21,
    XML_XPATH_ERR_INVALID_CONTEXT = 22,
    XML_XPATH_ERR_STACK = 23,
    XML_XPATH_ERR_FORBIDDEN_VARIABLE = 24,
    XML_XPATH_ERR_OP_LIMIT = 25,
    XML_XPATH_ERR_RECURSION_LIMIT = 26,
    XML_XPATH_ERR_OTHER = 27
} xmlXPathError;

/* ---- values ----------------------------------------------------------- */

/* A node-set: nodes in use, allocated slots, the slots.  In document order
 * only after sorting.  Namespace nodes are copies of namespace records
 * whose next designates their element; the set owns them. */
typedef struct _xmlNodeSet xmlNodeSet;
typedef xmlNodeSet *xmlNodeSetPtr;
struct _xmlNodeSet {
    int nodeCount;
    int nodeCapacity;
    xmlNodePtr *nodes;
};

typedef enum {
    XML_XPATH_UNDEFINED = 0,
    XML_XPATH_NODESET = 1,
    XML_XPATH_BOOLEAN = 2,
    XML_XPATH_NUMBER = 3,
    XML_XPATH_STRING = 4,
    XML_XPATH_USER = 8,
    XML_XPATH_VALUE_TREE = 9
} xmlXPathObjectType;

typedef struct _xmlXPathObject xmlXPathObject;
typedef xmlXPathObject *xmlXPathObjectPtr;
struct _xmlXPathObject {
    xmlXPathObjectType type;
    xmlNodeSetPtr nodeSet; /* types 1 and 9, owned; NULL counts as empty */
    int boolValue;         /* type 2; types 1 and 9: the object owns its nodes */
    double numberValue;    /* type 3 */
    xmlChar *stringValue;  /* type 4, owned */
    void *user;            /* type 8: the caller's value; type 9: the tree root */
    int userIndex;
    void *user2;
    int userIndex2;
};

/* A growable list of pointers (the object cache's lists). */
typedef struct _xmlPointerList xmlPointerList;
typedef xmlPointerList *xmlPointerListPtr;
struct _xmlPointerList {
    void **items;
    int count;
    int size;
};

/* Per-context cache of released objects. */
typedef struct _xmlXPathObjectCache xmlXPathObjectCache;
typedef xmlXPathObjectCache *xmlXPathObjectCachePtr;
struct _xmlXPathObjectCache {
    xmlPointerListPtr nodesetObjects;
    xmlPointerListPtr stringObjects;
    xmlPointerListPtr booleanObjects;
    xmlPointerListPtr numberObjects;
    xmlPointerListPtr miscObjects;
    int maxNodeset;
    int maxString;
    int maxBoolean;
    int maxNumber;
    int maxMisc;
};

/* ---- contexts ---------------------------------------------------------- */

typedef struct _xmlXPathContext xmlXPathContext;
typedef xmlXPathContext *xmlXPathContextPtr;
typedef struct _xmlXPathParserContext xmlXPathParserContext;
typedef xmlXPathParserContext *xmlXPathParserContextPtr;

/* A function callable from expressions: pops its nargs arguments from the
 * parser context's stack and pushes one result. */
typedef void (*xmlXPathFunction)(xmlXPathParserContextPtr ctxt, int nargs);
typedef xmlXPathFunction (*xmlXPathFuncLookupFunc)(void *ctxt, const xmlChar *name,
                                                   const xmlChar *ns_uri);
/* Returns a new object owned by the caller, or NULL. */
typedef xmlXPathObjectPtr (*xmlXPathVariableLookupFunc)(void *ctxt, const xmlChar *name,
                                                        const xmlChar *ns_uri);

/* Context flags. */
#define XML_XPATH_CHECK_PREFIXES (1 << 0)
#define XML_XPATH_FORBID_VARIABLES (1 << 1)

struct _xmlXPathContext {
    xmlDocPtr doc;   /* the document queried */
    xmlNodePtr node; /* the context node */
    int reserved1;
    int reserved2;
    xmlHashTablePtr variables; /* (name, namespace name) -> object, owned */
    int reserved3;
    int reserved4;
    void *reserved5;
    int reserved6;
    int reserved7;
    xmlHashTablePtr functions; /* (name, namespace name) -> xmlXPathFunction */
    int reserved8;
    int reserved9;
    void *reserved10;
    xmlNsPtr *namespaces; /* borrowed in-scope namespaces */
    int namespaceCount;
    void *user; /* never read by the engine */
    int contextSize;       /* last() */
    int proximityPosition; /* position() */
    int xpointerMode;
    xmlNodePtr here;
    xmlNodePtr origin;
    xmlHashTablePtr namespaceHash; /* prefix -> namespace name, owned copies */
    xmlXPathVariableLookupFunc variableLookup;
    void *variableLookupData;
    void *extra;
    const xmlChar *function; /* the function being called */
    const xmlChar *functionURI;
    xmlXPathFuncLookupFunc functionLookup;
    void *functionLookupData;
    xmlNsPtr *tmpNamespaceList;
    int tmpNamespaceCount;
    void *userData;               /* first argument of error */
    xmlStructuredErrorFunc error; /* receives this context's errors alone */
    xmlError lastError;
    xmlNodePtr debugNode;
    xmlDictPtr dict;
    int flags;
    xmlXPathObjectCachePtr cache;
    unsigned long opLimit;
    unsigned long opCount;
    int depth;
};

/* ---- compiled expressions ---------------------------------------------- */

typedef enum {
    XML_XPATH_OP_END = 0,
    XML_XPATH_OP_AND = 1,
    XML_XPATH_OP_OR = 2,
    XML_XPATH_OP_EQUAL = 3,
    XML_XPATH_OP_CMP = 4,
    XML_XPATH_OP_PLUS = 5,
    XML_XPATH_OP_MULT = 6,
    XML_XPATH_OP_UNION = 7,
    XML_XPATH_OP_ROOT = 8,
    XML_XPATH_OP_NODE = 9,
    XML_XPATH_OP_COLLECT = 10,
    XML_XPATH_OP_VALUE = 11,
    XML_XPATH_OP_VARIABLE = 12,
    XML_XPATH_OP_FUNCTION = 13,
    XML_XPATH_OP_ARG = 14,
    XML_XPATH_OP_PREDICATE = 15,
    XML_XPATH_OP_FILTER = 16,
    XML_XPATH_OP_SORT = 17
} xmlXPathOp;

typedef enum {
    XML_XPATH_AXIS_ANCESTOR = 1,
    XML_XPATH_AXIS_ANCESTOR_OR_SELF = 2,
    XML_XPATH_AXIS_ATTRIBUTE = 3,
    XML_XPATH_AXIS_CHILD = 4,
    XML_XPATH_AXIS_DESCENDANT = 5,
    XML_XPATH_AXIS_DESCENDANT_OR_SELF = 6,
    XML_XPATH_AXIS_FOLLOWING = 7,
    XML_XPATH_AXIS_FOLLOWING_SIBLING = 8,
    XML_XPATH_AXIS_NAMESPACE = 9,
    XML_XPATH_AXIS_PARENT = 10,
    XML_XPATH_AXIS_PRECEDING = 11,
    XML_XPATH_AXIS_PRECEDING_SIBLING = 12,
    XML_XPATH_AXIS_SELF = 13
} xmlXPathAxisVal;

typedef enum {
    XML_XPATH_TEST_NONE = 0,
    XML_XPATH_TEST_TYPE = 1,
    XML_XPATH_TEST_PI = 2,
    XML_XPATH_TEST_ALL = 3,
    XML_XPATH_TEST_NS = 4,
    XML_XPATH_TEST_NAME = 5
} xmlXPathTestVal;

typedef enum {
    XML_XPATH_TYPE_NODE = 0,
    XML_XPATH_TYPE_TEXT = 3,
    XML_XPATH_TYPE_PI = 7,
    XML_XPATH_TYPE_COMMENT = 8
} xmlXPathTypeVal;

/* One step of a compiled expression; steps refer to each other by index. */
typedef struct _xmlXPathStep xmlXPathStep;
typedef xmlXPathStep *xmlXPathStepPtr;
struct _xmlXPathStep {
    xmlXPathOp op;
    int ch1;
    int ch2;
    int value;
    int value2;
    int value3;
    void *value4;
    void *value5;
    xmlXPathFunction cachedFunction;
    const xmlChar *cachedFunctionURI;
};

typedef struct _xmlXPathCompExpr xmlXPathCompExpr;
typedef xmlXPathCompExpr *xmlXPathCompExprPtr;
struct _xmlXPathCompExpr {
    int stepCount;
    int stepCapacity;
    xmlXPathStepPtr steps;
    int last;           /* root step; -1 while empty */
    xmlChar *expr;      /* the source text */
    xmlDictPtr dict;    /* referenced, or NULL */
    xmlPatternPtr stream; /* set for expressions compiled as patterns */
};

/* Shared by compilation and evaluation. */
struct _xmlXPathParserContext {
    const xmlChar *cur;
    const xmlChar *base;
    int error;
    xmlXPathContextPtr context;
    xmlXPathObjectPtr value; /* top of the stack */
    int valueCount;
    int valueCapacity;
    xmlXPathObjectPtr *values;
    xmlXPathCompExprPtr comp;
    int xpointerMode;
    xmlNodePtr ancestor;
    int valueFrame;
};

/* ---- numbers ----------------------------------------------------------- */

OSTREL_PUBVAR double xmlXPathNAN;
OSTREL_PUBVAR double xmlXPathPINF;
OSTREL_PUBVAR double xmlXPathNINF;

OSTREL_PUBFUN void xmlXPathInit(void);
OSTREL_PUBFUN int xmlXPathIsNaN(double val);
/* 1 for +infinity, -1 for -infinity, else 0. */
OSTREL_PUBFUN int xmlXPathIsInf(double val);

/* ---- objects ----------------------------------------------------------- */

OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewNodeSet(xmlNodePtr val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewValueTree(xmlNodePtr val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewNodeSetList(xmlNodeSetPtr val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathWrapNodeSet(xmlNodeSetPtr val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewFloat(double val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewBoolean(int val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewString(const xmlChar *val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewCString(const char *val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathWrapString(xmlChar *val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathWrapCString(char *val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathWrapExternal(void *val);
OSTREL_PUBFUN void xmlXPathFreeObject(xmlXPathObjectPtr obj);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathObjectCopy(xmlXPathObjectPtr val);
/* Frees the record only; its node-set stays with the caller. */
OSTREL_PUBFUN void xmlXPathFreeNodeSetList(xmlXPathObjectPtr obj);

/* ---- node-sets --------------------------------------------------------- */

OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeSetCreate(xmlNodePtr val);
OSTREL_PUBFUN int xmlXPathNodeSetAdd(xmlNodeSetPtr cur, xmlNodePtr val);
OSTREL_PUBFUN int xmlXPathNodeSetAddUnique(xmlNodeSetPtr cur, xmlNodePtr val);
OSTREL_PUBFUN int xmlXPathNodeSetAddNs(xmlNodeSetPtr cur, xmlNodePtr node, xmlNsPtr ns);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeSetMerge(xmlNodeSetPtr val1, xmlNodeSetPtr val2);
OSTREL_PUBFUN void xmlXPathNodeSetDel(xmlNodeSetPtr cur, xmlNodePtr val);
OSTREL_PUBFUN void xmlXPathNodeSetRemove(xmlNodeSetPtr cur, int val);
OSTREL_PUBFUN int xmlXPathNodeSetContains(xmlNodeSetPtr cur, xmlNodePtr val);
OSTREL_PUBFUN void xmlXPathNodeSetFreeNs(xmlNsPtr ns);
OSTREL_PUBFUN void xmlXPathFreeNodeSet(xmlNodeSetPtr obj);
OSTREL_PUBFUN void xmlXPathNodeSetSort(xmlNodeSetPtr set);

/* Algebra; no function frees its arguments. */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathDifference(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathIntersection(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN int xmlXPathHasSameNodes(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathDistinctSorted(xmlNodeSetPtr nodes);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathDistinct(xmlNodeSetPtr nodes);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeLeadingSorted(xmlNodeSetPtr nodes, xmlNodePtr node);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeLeading(xmlNodeSetPtr nodes, xmlNodePtr node);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathLeadingSorted(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathLeading(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeTrailingSorted(xmlNodeSetPtr nodes, xmlNodePtr node);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeTrailing(xmlNodeSetPtr nodes, xmlNodePtr node);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathTrailingSorted(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathTrailing(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);

/* ---- conversions ------------------------------------------------------- */

OSTREL_PUBFUN int xmlXPathCastToBoolean(xmlXPathObjectPtr val);
OSTREL_PUBFUN double xmlXPathCastToNumber(xmlXPathObjectPtr val);
OSTREL_PUBFUN xmlChar *xmlXPathCastToString(xmlXPathObjectPtr val);
OSTREL_PUBFUN xmlChar *xmlXPathCastNodeSetToString(xmlNodeSetPtr ns);
OSTREL_PUBFUN xmlChar *xmlXPathCastNodeToString(xmlNodePtr node);
OSTREL_PUBFUN double xmlXPathCastNodeSetToNumber(xmlNodeSetPtr ns);
OSTREL_PUBFUN double xmlXPathCastNodeToNumber(xmlNodePtr node);
OSTREL_PUBFUN int xmlXPathCastNodeSetToBoolean(xmlNodeSetPtr ns);
OSTREL_PUBFUN int xmlXPathCastStringToBoolean(const xmlChar *val);
OSTREL_PUBFUN int xmlXPathCastNumberToBoolean(double val);
OSTREL_PUBFUN double xmlXPathCastBooleanToNumber(int val);
OSTREL_PUBFUN xmlChar *xmlXPathCastBooleanToString(int val);
OSTREL_PUBFUN double xmlXPathCastStringToNumber(const xmlChar *val);
OSTREL_PUBFUN xmlChar *xmlXPathCastNumberToString(double val);
OSTREL_PUBFUN double xmlXPathStringEvalNumber(const xmlChar *str);
/* These consume their argument. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathConvertBoolean(xmlXPathObjectPtr val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathConvertNumber(xmlXPathObjectPtr val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathConvertString(xmlXPathObjectPtr val);

/* ---- contexts ---------------------------------------------------------- */

OSTREL_PUBFUN xmlXPathContextPtr xmlXPathNewContext(xmlDocPtr doc);
OSTREL_PUBFUN void xmlXPathFreeContext(xmlXPathContextPtr ctxt);
OSTREL_PUBFUN int xmlXPathContextSetCache(xmlXPathContextPtr ctxt, int active, int value,
                                      int options);

/* ---- document order ---------------------------------------------------- */

/* Writes -rank into the content field of every element; returns the
 * number of elements ranked, -1 for NULL. */
OSTREL_PUBFUN long xmlXPathOrderDocElems(xmlDocPtr doc);
/* 1: node1 first, -1: node2 first, 0: same node, -2: not comparable. */
OSTREL_PUBFUN int xmlXPathCmpNodes(xmlNodePtr node1, xmlNodePtr node2);
OSTREL_PUBFUN void ostrel_domnode_tim_sort(xmlNodePtr *dst, size_t size);
OSTREL_PUBFUN void ostrel_domnode_binary_insertion_sort(xmlNodePtr *dst, size_t size);

/* ---- debug output ------------------------------------------------------ */

OSTREL_PUBFUN void xmlXPathDebugDumpObject(FILE *output, xmlXPathObjectPtr cur, int depth);
OSTREL_PUBFUN void xmlXPathDebugDumpCompExpr(FILE *output, xmlXPathCompExprPtr comp, int depth);

/* ---- the compiler ------------------------------------------------------ */

OSTREL_PUBFUN xmlXPathCompExprPtr xmlXPathCompile(const xmlChar *str);
OSTREL_PUBFUN xmlXPathCompExprPtr xmlXPathCtxtCompile(xmlXPathContextPtr ctxt, const xmlChar *str);
OSTREL_PUBFUN void xmlXPathFreeCompExpr(xmlXPathCompExprPtr comp);
OSTREL_PUBFUN xmlXPathParserContextPtr xmlXPathNewParserContext(const xmlChar *str,
                                                            xmlXPathContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathFreeParserContext(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlXPathParseNCName(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlXPathParseName(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN int xmlXPathIsNodeType(const xmlChar *name);
/* Reports an XPath error (code 0-27) against the parser context. */
OSTREL_PUBFUN void xmlXPathErr(xmlXPathParserContextPtr ctxt, int error);
OSTREL_PUBFUN void xmlXPatherror(xmlXPathParserContextPtr ctxt, const char *file, int line, int no);

/* ---- the value stack and argument functions ---------------------------- */

/* The stack owns value from the call on: it is released when the push
 * fails.  Returns the value's index, or -1. */
OSTREL_PUBFUN int valuePush(xmlXPathParserContextPtr ctxt, xmlXPathObjectPtr value);
OSTREL_PUBFUN xmlXPathObjectPtr valuePop(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN int xmlXPathPopBoolean(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN double xmlXPathPopNumber(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlXPathPopString(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathPopNodeSet(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void *xmlXPathPopExternal(xmlXPathParserContextPtr ctxt);

/* ---- registries -------------------------------------------------------- */

OSTREL_PUBFUN int xmlXPathRegisterFunc(xmlXPathContextPtr ctxt, const xmlChar *name,
                                   xmlXPathFunction f);
OSTREL_PUBFUN int xmlXPathRegisterFuncNS(xmlXPathContextPtr ctxt, const xmlChar *name,
                                     const xmlChar *ns_uri, xmlXPathFunction f);
OSTREL_PUBFUN void xmlXPathRegisterFuncLookup(xmlXPathContextPtr ctxt, xmlXPathFuncLookupFunc f,
                                          void *funcCtxt);
OSTREL_PUBFUN xmlXPathFunction xmlXPathFunctionLookup(xmlXPathContextPtr ctxt, const xmlChar *name);
OSTREL_PUBFUN xmlXPathFunction xmlXPathFunctionLookupNS(xmlXPathContextPtr ctxt,
                                                    const xmlChar *name,
                                                    const xmlChar *ns_uri);
OSTREL_PUBFUN void xmlXPathRegisteredFuncsCleanup(xmlXPathContextPtr ctxt);
/* The table owns value from the call on; it is freed when registration
 * fails.  A NULL value removes the entry. */
OSTREL_PUBFUN int xmlXPathRegisterVariable(xmlXPathContextPtr ctxt, const xmlChar *name,
                                       xmlXPathObjectPtr value);
OSTREL_PUBFUN int xmlXPathRegisterVariableNS(xmlXPathContextPtr ctxt, const xmlChar *name,
                                         const xmlChar *ns_uri, xmlXPathObjectPtr value);
OSTREL_PUBFUN void xmlXPathRegisterVariableLookup(xmlXPathContextPtr ctxt,
                                              xmlXPathVariableLookupFunc f, void *data);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathVariableLookup(xmlXPathContextPtr ctxt,
                                                   const xmlChar *name);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathVariableLookupNS(xmlXPathContextPtr ctxt,
                                                     const xmlChar *name,
                                                     const xmlChar *ns_uri);
OSTREL_PUBFUN void xmlXPathRegisteredVariablesCleanup(xmlXPathContextPtr ctxt);
OSTREL_PUBFUN int xmlXPathRegisterNs(xmlXPathContextPtr ctxt, const xmlChar *prefix,
                                 const xmlChar *ns_uri);
OSTREL_PUBFUN const xmlChar *xmlXPathNsLookup(xmlXPathContextPtr ctxt, const xmlChar *prefix);
OSTREL_PUBFUN void xmlXPathRegisteredNsCleanup(xmlXPathContextPtr ctxt);
OSTREL_PUBFUN int xmlXPathRegisterAllFunctions(xmlXPathContextPtr ctxt);

/* ---- core functions ---------------------------------------------------- */

OSTREL_PUBFUN void xmlXPathBooleanFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathCeilingFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathCountFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathFalseFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathFloorFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathLastFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathNotFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathNumberFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathPositionFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathRoundFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathStringFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathStringLengthFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathSumFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathTrueFunction(xmlXPathParserContextPtr ctxt, int nargs);

/* ==== evaluation and the function library ==================================== */

/* ---- evaluation entry points ------------------------------------------- */

/* Compile and evaluate text against ctx; the result belongs to the caller
 * (NULL on error). */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathEval(const xmlChar *str, xmlXPathContextPtr ctx);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathEvalExpression(const xmlChar *str, xmlXPathContextPtr ctxt);
/* Compiles the parser context's text and runs it, leaving the result on
 * its stack. */
OSTREL_PUBFUN void xmlXPathEvalExpr(xmlXPathParserContextPtr ctxt);
/* Sets the context node for good, then evaluates. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNodeEval(xmlNodePtr node, const xmlChar *str,
                                             xmlXPathContextPtr ctx);
OSTREL_PUBFUN int xmlXPathSetContextNode(xmlNodePtr node, xmlXPathContextPtr ctx);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathCompiledEval(xmlXPathCompExprPtr comp, xmlXPathContextPtr ctx);
/* 1 or 0, -1 on error. */
OSTREL_PUBFUN int xmlXPathCompiledEvalToBoolean(xmlXPathCompExprPtr comp, xmlXPathContextPtr ctxt);
/* The truth of a predicate result: a number is true when it equals the
 * context position. */
OSTREL_PUBFUN int xmlXPathEvalPredicate(xmlXPathContextPtr ctxt, xmlXPathObjectPtr res);
OSTREL_PUBFUN int xmlXPathEvaluatePredicateResult(xmlXPathParserContextPtr ctxt,
                                              xmlXPathObjectPtr res);
/* Pushes a node-set holding the context's document. */
OSTREL_PUBFUN void xmlXPathRoot(xmlXPathParserContextPtr ctxt);

/* ---- axes: the node after cur (the first when cur is NULL) ------------- */

OSTREL_PUBFUN xmlNodePtr xmlXPathNextSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextChild(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextDescendant(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextDescendantOrSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextParent(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextAncestor(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextAncestorOrSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextFollowingSibling(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextPrecedingSibling(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextFollowing(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextPreceding(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextNamespace(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlXPathNextAttribute(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);

/* ---- value operations on the stack ------------------------------------- */

/* Pop two objects and return the truth. */
OSTREL_PUBFUN int xmlXPathEqualValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN int xmlXPathNotEqualValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN int xmlXPathCompareValues(xmlXPathParserContextPtr ctxt, int inf, int strict);
/* Pop the right operand and replace the left one. */
OSTREL_PUBFUN void xmlXPathValueFlipSign(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathAddValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathSubValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathMultValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathDivValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathModValues(xmlXPathParserContextPtr ctxt);

/* ---- the rest of the core function library ----------------------------- */

OSTREL_PUBFUN void xmlXPathConcatFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathContainsFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathIdFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathLangFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathLocalNameFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathNamespaceURIFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathNormalizeFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathStartsWithFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathSubstringFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathSubstringBeforeFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathSubstringAfterFunction(xmlXPathParserContextPtr ctxt, int nargs);
OSTREL_PUBFUN void xmlXPathTranslateFunction(xmlXPathParserContextPtr ctxt, int nargs);

OSTREL_END_DECLS

#endif /* OSTREL_XPATH_H */
