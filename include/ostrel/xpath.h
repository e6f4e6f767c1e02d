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

/* Carries an XPath 1.0 expression from source text to a typed value. Compilation turns the text
   into an array of steps that refer to each other by index. A parser context ties that array to a
   value stack and to an xmlXPathContext, which supplies the document, the current node and the
   registered variables, functions and prefixes. A function called from an expression pops its
   arguments from the stack, converts them as needed and pushes one result. Ownership differs
   between neighbouring functions, so check whether a call copies, takes over or consumes what it
   is given. */
OSTREL_BEGIN_DECLS

/* ---- error codes ---------------------------------------------------------
 * Error records carry 1200 plus the code. */
typedef enum {
    /* The same number is the argument of xmlXPathErr and the offset inside error records, so
       changing one changes both: XML_XPATH_ERR_SYNTAX, 16, appears in a record as 1216. */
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
    /* The highest code. A new one needs a number above 27, and the range stated for xmlXPathErr
       has to grow with it. */
    XML_XPATH_ERR_OTHER = 27
} xmlXPathError;

/* ---- values ----------------------------------------------------------- */

/* A node-set: nodes in use, allocated slots, the slots.  In document order
 * only after sorting.  Namespace nodes are copies of namespace records
 * whose next designates their element; the set owns them. */
typedef struct _xmlNodeSet xmlNodeSet;
typedef xmlNodeSet *xmlNodeSetPtr;
struct _xmlNodeSet {
    /* Slots 0 to nodeCount - 1 hold nodes. With a count of 3 and a capacity of 10, nodes[3] to
       nodes[9] are spare and must not be read. */
    int nodeCount;
    int nodeCapacity;
    /* Ordinary entries point into a tree that the set does not own. A namespace entry is really an
       xmlNs behind an xmlNodePtr, so tell the two apart before reading fields that only xmlNode
       has. */
    xmlNodePtr *nodes;
};

/* The tag tells which fields of xmlXPathObject carry meaning. The numbers are not contiguous (5 to
   7 are unassigned), so they do not suit a dense table index. */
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
/* A tagged record with separate fields, not a union: a field that does not go with the current
   type may hold leftovers, so test type before reading a payload. */
struct _xmlXPathObject {
    xmlXPathObjectType type;
    xmlNodeSetPtr nodeSet; /* types 1 and 9, owned; NULL counts as empty */
    /* On a node-set this is an ownership flag, not a truth value. Use xmlXPathCastToBoolean for
       the truth of an object whose type is not known to be boolean. */
    int boolValue;         /* type 2; types 1 and 9: the object owns its nodes */
    /* Can be NaN or an infinity, so check for those before casting it to an integer type; C leaves
       that conversion undefined. */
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
    /* Each limit pairs with the list of the same kind above, so a new list needs a limit of its
       own. */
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
/* The first parameter is an untyped pointer, not a parser context; xmlXPathRegisterFuncLookup
   accepts such a pointer along with the hook. */
typedef xmlXPathFunction (*xmlXPathFuncLookupFunc)(void *ctxt, const xmlChar *name,
                                                   const xmlChar *ns_uri);
/* Returns a new object owned by the caller, or NULL. */
typedef xmlXPathObjectPtr (*xmlXPathVariableLookupFunc)(void *ctxt, const xmlChar *name,
                                                        const xmlChar *ns_uri);

/* Context flags. */
#define XML_XPATH_CHECK_PREFIXES (1 << 0)
/* Flags are single bits that combine with |, both together giving 3. The next free bit is 1 << 2. */
#define XML_XPATH_FORBID_VARIABLES (1 << 1)

/* The environment of an evaluation. The node, size and position are plain mutable fields, so two
   threads evaluating with one context would overwrite each other's state. */
struct _xmlXPathContext {
    xmlDocPtr doc;   /* the document queried */
    xmlNodePtr node; /* the context node */
    /* The reserved fields take up space in a public struct. Removing or resizing one shifts the
       fields after it and breaks programs already compiled against this layout. */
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
    /* The array and the records it points to must stay alive while the context uses them, since
       nothing here is copied. namespaceCount gives its length. */
    xmlNsPtr *namespaces; /* borrowed in-scope namespaces */
    int namespaceCount;
    void *user; /* never read by the engine */
    /* Together with proximityPosition this drives predicates. For item[position() = last()] over
       three nodes the size is 3 while the position goes 1, 2, 3, so just the third node passes.
       Positions count from 1. */
    int contextSize;       /* last() */
    int proximityPosition; /* position() */
    int xpointerMode;
    xmlNodePtr here;
    xmlNodePtr origin;
    xmlHashTablePtr namespaceHash; /* prefix -> namespace name, owned copies */
    xmlXPathVariableLookupFunc variableLookup;
    void *variableLookupData;
    void *extra;
    /* Lets one C function registered under several names find out which of them the expression
       used. */
    const xmlChar *function; /* the function being called */
    const xmlChar *functionURI;
    xmlXPathFuncLookupFunc functionLookup;
    void *functionLookupData;
    xmlNsPtr *tmpNamespaceList;
    int tmpNamespaceCount;
    void *userData;               /* first argument of error */
    xmlStructuredErrorFunc error; /* receives this context's errors alone */
    /* Stored by value inside the context, so a pointer to it becomes invalid once the context is
       freed. */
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
    /* A zero-filled step reads as END. Its ch1 and ch2 would then be 0, which is the index of the
       first step and not a mark for "no child". */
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

/* Ancestor, ancestor-or-self, preceding and preceding-sibling are reverse axes: positions count
   away from the context node, so preceding-sibling::*[1] is the nearest sibling, not the first in
   the document. */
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

/* The values 3, 7 and 8 equal the DOM numbers for text, processing-instruction and comment nodes.
   No DOM node type is 0, so node() cannot be confused with one of them. */
typedef enum {
    XML_XPATH_TYPE_NODE = 0,
    XML_XPATH_TYPE_TEXT = 3,
    XML_XPATH_TYPE_PI = 7,
    XML_XPATH_TYPE_COMMENT = 8
} xmlXPathTypeVal;

/* One step of a compiled expression; steps refer to each other by index. */
typedef struct _xmlXPathStep xmlXPathStep;
typedef xmlXPathStep *xmlXPathStepPtr;
/* Links are indices because the array of steps can move when it grows. An index survives that,
   while an xmlXPathStepPtr kept across an addition may dangle. */
struct _xmlXPathStep {
    xmlXPathOp op;
    int ch1;
    int ch2;
    int value;
    int value2;
    int value3;
    void *value4;
    void *value5;
    /* Belongs to the compiled expression and not to a context, so a value stored here is still
       present when the same expression is next evaluated, even with another context. */
    xmlXPathFunction cachedFunction;
    const xmlChar *cachedFunctionURI;
};

typedef struct _xmlXPathCompExpr xmlXPathCompExpr;
typedef xmlXPathCompExpr *xmlXPathCompExprPtr;
struct _xmlXPathCompExpr {
    int stepCount;
    int stepCapacity;
    xmlXPathStepPtr steps;
    /* The root need not be steps[0]: start here and follow ch1 and ch2. Test for -1 before using
       it as an index. */
    int last;           /* root step; -1 while empty */
    xmlChar *expr;      /* the source text */
    /* Holding a reference keeps interned strings valid even if the context that supplied the
       dictionary is freed first. */
    xmlDictPtr dict;    /* referenced, or NULL */
    xmlPatternPtr stream; /* set for expressions compiled as patterns */
};

/* Shared by compilation and evaluation. */
struct _xmlXPathParserContext {
    const xmlChar *cur;
    const xmlChar *base;
    int error;
    xmlXPathContextPtr context;
    /* Duplicates the top entry of values. Writing to values or valueCount directly would leave it
       stale, so go through valuePush and valuePop. */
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

XMLPUBVAR double xmlXPathNAN;
XMLPUBVAR double xmlXPathPINF;
XMLPUBVAR double xmlXPathNINF;

XMLPUBFUN void xmlXPathInit(void);
/* Needed because NaN is unequal to itself: val == xmlXPathNAN is false even when val is NaN. */
XMLPUBFUN int xmlXPathIsNaN(double val);
/* 1 for +infinity, -1 for -infinity, else 0. */
XMLPUBFUN int xmlXPathIsInf(double val);

/* ---- objects ----------------------------------------------------------- */

XMLPUBFUN xmlXPathObjectPtr xmlXPathNewNodeSet(xmlNodePtr val);
XMLPUBFUN xmlXPathObjectPtr xmlXPathNewValueTree(xmlNodePtr val);
XMLPUBFUN xmlXPathObjectPtr xmlXPathNewNodeSetList(xmlNodeSetPtr val);
/* Takes over the set itself where xmlXPathNewNodeSetList copies it, so the caller must not free
   val afterwards. */
XMLPUBFUN xmlXPathObjectPtr xmlXPathWrapNodeSet(xmlNodeSetPtr val);
XMLPUBFUN xmlXPathObjectPtr xmlXPathNewFloat(double val);
XMLPUBFUN xmlXPathObjectPtr xmlXPathNewBoolean(int val);
/* The object owns its string and val is const, so the text is copied and the caller keeps val. */
XMLPUBFUN xmlXPathObjectPtr xmlXPathNewString(const xmlChar *val);
XMLPUBFUN xmlXPathObjectPtr xmlXPathNewCString(const char *val);
/* The block itself becomes stringValue and is released with the object. It must come from the
   library's allocator, and the caller must not free it. */
XMLPUBFUN xmlXPathObjectPtr xmlXPathWrapString(xmlChar *val);
XMLPUBFUN xmlXPathObjectPtr xmlXPathWrapCString(char *val);
/* The pointer remains the caller's and has to outlive the objects that hold it. */
XMLPUBFUN xmlXPathObjectPtr xmlXPathWrapExternal(void *val);
/* Also releases the string or node-set the object owns, so pointers read from those fields earlier
   become invalid. */
XMLPUBFUN void xmlXPathFreeObject(xmlXPathObjectPtr obj);
XMLPUBFUN xmlXPathObjectPtr xmlXPathObjectCopy(xmlXPathObjectPtr val);
/* Frees the record only; its node-set stays with the caller. */
XMLPUBFUN void xmlXPathFreeNodeSetList(xmlXPathObjectPtr obj);

/* ---- node-sets --------------------------------------------------------- */

XMLPUBFUN xmlNodeSetPtr xmlXPathNodeSetCreate(xmlNodePtr val);
XMLPUBFUN int xmlXPathNodeSetAdd(xmlNodeSetPtr cur, xmlNodePtr val);
/* Skips the duplicate search that xmlXPathNodeSetAdd makes. The caller must know the node is
   absent, otherwise count() would count it twice. */
XMLPUBFUN int xmlXPathNodeSetAddUnique(xmlNodeSetPtr cur, xmlNodePtr val);
/* Takes the element as well because the stored copy records it in next, which is how the namespace
   node finds its parent. */
XMLPUBFUN int xmlXPathNodeSetAddNs(xmlNodeSetPtr cur, xmlNodePtr node, xmlNsPtr ns);
XMLPUBFUN xmlNodeSetPtr xmlXPathNodeSetMerge(xmlNodeSetPtr val1, xmlNodeSetPtr val2);
XMLPUBFUN void xmlXPathNodeSetDel(xmlNodeSetPtr cur, xmlNodePtr val);
/* val is a slot index here, whereas xmlXPathNodeSetDel takes the node. Indices saved before the
   call may be wrong after it. */
XMLPUBFUN void xmlXPathNodeSetRemove(xmlNodeSetPtr cur, int val);
XMLPUBFUN int xmlXPathNodeSetContains(xmlNodeSetPtr cur, xmlNodePtr val);
/* Meant for the copies a set holds, not for declarations still linked into a tree. */
XMLPUBFUN void xmlXPathNodeSetFreeNs(xmlNsPtr ns);
XMLPUBFUN void xmlXPathFreeNodeSet(xmlNodeSetPtr obj);
XMLPUBFUN void xmlXPathNodeSetSort(xmlNodeSetPtr set);

/* Algebra; no function frees its arguments. */
XMLPUBFUN xmlNodeSetPtr xmlXPathDifference(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
XMLPUBFUN xmlNodeSetPtr xmlXPathIntersection(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
/* True as soon as the two sets share one node; they need not be equal. */
XMLPUBFUN int xmlXPathHasSameNodes(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
/* Nodes count as equal when their string values match, so texts a, b, a give two nodes. The Sorted
   forms expect input already in document order. */
XMLPUBFUN xmlNodeSetPtr xmlXPathDistinctSorted(xmlNodeSetPtr nodes);
XMLPUBFUN xmlNodeSetPtr xmlXPathDistinct(xmlNodeSetPtr nodes);
XMLPUBFUN xmlNodeSetPtr xmlXPathNodeLeadingSorted(xmlNodeSetPtr nodes, xmlNodePtr node);
XMLPUBFUN xmlNodeSetPtr xmlXPathNodeLeading(xmlNodeSetPtr nodes, xmlNodePtr node);
/* The first node of nodes2 is the dividing point. For {a, b, c, d} and {c} the leading nodes are
   {a, b}, and the trailing functions give {d}. */
XMLPUBFUN xmlNodeSetPtr xmlXPathLeadingSorted(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
XMLPUBFUN xmlNodeSetPtr xmlXPathLeading(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
XMLPUBFUN xmlNodeSetPtr xmlXPathNodeTrailingSorted(xmlNodeSetPtr nodes, xmlNodePtr node);
XMLPUBFUN xmlNodeSetPtr xmlXPathNodeTrailing(xmlNodeSetPtr nodes, xmlNodePtr node);
XMLPUBFUN xmlNodeSetPtr xmlXPathTrailingSorted(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
XMLPUBFUN xmlNodeSetPtr xmlXPathTrailing(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);

/* ---- conversions ------------------------------------------------------- */

XMLPUBFUN int xmlXPathCastToBoolean(xmlXPathObjectPtr val);
/* The Cast functions leave their argument with the caller, unlike the Convert functions below. A
   returned xmlChar string is a new block the caller frees. */
XMLPUBFUN double xmlXPathCastToNumber(xmlXPathObjectPtr val);
XMLPUBFUN xmlChar *xmlXPathCastToString(xmlXPathObjectPtr val);
XMLPUBFUN xmlChar *xmlXPathCastNodeSetToString(xmlNodeSetPtr ns);
XMLPUBFUN xmlChar *xmlXPathCastNodeToString(xmlNodePtr node);
/* Uses the string value of the first node in document order: nodes with texts 12 and 30 give 12,
   whereas sum() gives 42. */
XMLPUBFUN double xmlXPathCastNodeSetToNumber(xmlNodeSetPtr ns);
XMLPUBFUN double xmlXPathCastNodeToNumber(xmlNodePtr node);
/* Tests for at least one node, not for content, so a set holding one element with the text "false"
   is true. */
XMLPUBFUN int xmlXPathCastNodeSetToBoolean(xmlNodeSetPtr ns);
/* Depends on length alone: "0" and "false" are both true, and just the empty string is false. */
XMLPUBFUN int xmlXPathCastStringToBoolean(const xmlChar *val);
XMLPUBFUN int xmlXPathCastNumberToBoolean(double val);
XMLPUBFUN double xmlXPathCastBooleanToNumber(int val);
XMLPUBFUN xmlChar *xmlXPathCastBooleanToString(int val);
/* Text that is not a number, the empty string included, gives NaN and not 0. */
XMLPUBFUN double xmlXPathCastStringToNumber(const xmlChar *val);
XMLPUBFUN xmlChar *xmlXPathCastNumberToString(double val);
XMLPUBFUN double xmlXPathStringEvalNumber(const xmlChar *str);
/* These consume their argument. */
XMLPUBFUN xmlXPathObjectPtr xmlXPathConvertBoolean(xmlXPathObjectPtr val);
/* The argument may be freed or returned, so continue with the result only, as in obj =
   xmlXPathConvertNumber(obj). */
XMLPUBFUN xmlXPathObjectPtr xmlXPathConvertNumber(xmlXPathObjectPtr val);
XMLPUBFUN xmlXPathObjectPtr xmlXPathConvertString(xmlXPathObjectPtr val);

/* ---- contexts ---------------------------------------------------------- */

XMLPUBFUN xmlXPathContextPtr xmlXPathNewContext(xmlDocPtr doc);
XMLPUBFUN void xmlXPathFreeContext(xmlXPathContextPtr ctxt);
XMLPUBFUN int xmlXPathContextSetCache(xmlXPathContextPtr ctxt, int active, int value,
                                      int options);

/* ---- document order ---------------------------------------------------- */

/* Writes -rank into the content field of every element; returns the
 * number of elements ranked, -1 for NULL. */
XMLPUBFUN long xmlXPathOrderDocElems(xmlDocPtr doc);
/* 1: node1 first, -1: node2 first, 0: same node, -2: not comparable. */
XMLPUBFUN int xmlXPathCmpNodes(xmlNodePtr node1, xmlNodePtr node2);
/* Sorts the array in place; size counts pointers, not bytes. */
XMLPUBFUN void ostrel_domnode_tim_sort(xmlNodePtr *dst, size_t size);
XMLPUBFUN void ostrel_domnode_binary_insertion_sort(xmlNodePtr *dst, size_t size);

/* ---- debug output ------------------------------------------------------ */

XMLPUBFUN void xmlXPathDebugDumpObject(FILE *output, xmlXPathObjectPtr cur, int depth);
XMLPUBFUN void xmlXPathDebugDumpCompExpr(FILE *output, xmlXPathCompExprPtr comp, int depth);

/* ---- the compiler ------------------------------------------------------ */

XMLPUBFUN xmlXPathCompExprPtr xmlXPathCompile(const xmlChar *str);
XMLPUBFUN xmlXPathCompExprPtr xmlXPathCtxtCompile(xmlXPathContextPtr ctxt, const xmlChar *str);
XMLPUBFUN void xmlXPathFreeCompExpr(xmlXPathCompExprPtr comp);
XMLPUBFUN xmlXPathParserContextPtr xmlXPathNewParserContext(const xmlChar *str,
                                                            xmlXPathContextPtr ctxt);
/* The xmlXPathContext it refers to came from the caller and still needs its own
   xmlXPathFreeContext. */
XMLPUBFUN void xmlXPathFreeParserContext(xmlXPathParserContextPtr ctxt);
/* An NCName stops at a colon: on "a:b" this gives "a" and leaves the colon unread, while
   xmlXPathParseName takes in the whole "a:b". */
XMLPUBFUN xmlChar *xmlXPathParseNCName(xmlXPathParserContextPtr ctxt);
XMLPUBFUN xmlChar *xmlXPathParseName(xmlXPathParserContextPtr ctxt);
/* Names such as text and comment look like function calls when "(" follows, so the parser has to
   ask this before treating a name as a function. */
XMLPUBFUN int xmlXPathIsNodeType(const xmlChar *name);
/* Reports an XPath error (code 0-27) against the parser context. */
XMLPUBFUN void xmlXPathErr(xmlXPathParserContextPtr ctxt, int error);
XMLPUBFUN void xmlXPatherror(xmlXPathParserContextPtr ctxt, const char *file, int line, int no);

/* ---- the value stack and argument functions ---------------------------- */

/* The stack owns value from the call on: it is released when the push
 * fails.  Returns the value's index, or -1. */
XMLPUBFUN int valuePush(xmlXPathParserContextPtr ctxt, xmlXPathObjectPtr value);
/* Ownership passes to the caller. Arguments come off in reverse: for f(a, b) the first pop gives
   b. */
XMLPUBFUN xmlXPathObjectPtr valuePop(xmlXPathParserContextPtr ctxt);
/* The plain result has no spare value to signal a failed pop or conversion, so check the context's
   error field before relying on it. */
XMLPUBFUN int xmlXPathPopBoolean(xmlXPathParserContextPtr ctxt);
XMLPUBFUN double xmlXPathPopNumber(xmlXPathParserContextPtr ctxt);
XMLPUBFUN xmlChar *xmlXPathPopString(xmlXPathParserContextPtr ctxt);
/* The set is detached from its object and becomes the caller's, to be released with
   xmlXPathFreeNodeSet. */
XMLPUBFUN xmlNodeSetPtr xmlXPathPopNodeSet(xmlXPathParserContextPtr ctxt);
XMLPUBFUN void *xmlXPathPopExternal(xmlXPathParserContextPtr ctxt);

/* ---- registries -------------------------------------------------------- */

XMLPUBFUN int xmlXPathRegisterFunc(xmlXPathContextPtr ctxt, const xmlChar *name,
                                   xmlXPathFunction f);
XMLPUBFUN int xmlXPathRegisterFuncNS(xmlXPathContextPtr ctxt, const xmlChar *name,
                                     const xmlChar *ns_uri, xmlXPathFunction f);
XMLPUBFUN void xmlXPathRegisterFuncLookup(xmlXPathContextPtr ctxt, xmlXPathFuncLookupFunc f,
                                          void *funcCtxt);
XMLPUBFUN xmlXPathFunction xmlXPathFunctionLookup(xmlXPathContextPtr ctxt, const xmlChar *name);
XMLPUBFUN xmlXPathFunction xmlXPathFunctionLookupNS(xmlXPathContextPtr ctxt,
                                                    const xmlChar *name,
                                                    const xmlChar *ns_uri);
XMLPUBFUN void xmlXPathRegisteredFuncsCleanup(xmlXPathContextPtr ctxt);
/* The table owns value from the call on; it is freed when registration
 * fails.  A NULL value removes the entry. */
XMLPUBFUN int xmlXPathRegisterVariable(xmlXPathContextPtr ctxt, const xmlChar *name,
                                       xmlXPathObjectPtr value);
XMLPUBFUN int xmlXPathRegisterVariableNS(xmlXPathContextPtr ctxt, const xmlChar *name,
                                         const xmlChar *ns_uri, xmlXPathObjectPtr value);
XMLPUBFUN void xmlXPathRegisterVariableLookup(xmlXPathContextPtr ctxt,
                                              xmlXPathVariableLookupFunc f, void *data);
XMLPUBFUN xmlXPathObjectPtr xmlXPathVariableLookup(xmlXPathContextPtr ctxt,
                                                   const xmlChar *name);
XMLPUBFUN xmlXPathObjectPtr xmlXPathVariableLookupNS(xmlXPathContextPtr ctxt,
                                                     const xmlChar *name,
                                                     const xmlChar *ns_uri);
XMLPUBFUN void xmlXPathRegisteredVariablesCleanup(xmlXPathContextPtr ctxt);
/* In XPath 1.0 an unprefixed name means no namespace. To select by name an element under a default
   namespace, register a prefix such as x for it and write x:item. */
XMLPUBFUN int xmlXPathRegisterNs(xmlXPathContextPtr ctxt, const xmlChar *prefix,
                                 const xmlChar *ns_uri);
/* The result is borrowed from the context, so do not free it or keep it past a cleanup of the
   registered prefixes. */
XMLPUBFUN const xmlChar *xmlXPathNsLookup(xmlXPathContextPtr ctxt, const xmlChar *prefix);
XMLPUBFUN void xmlXPathRegisteredNsCleanup(xmlXPathContextPtr ctxt);
XMLPUBFUN int xmlXPathRegisterAllFunctions(xmlXPathContextPtr ctxt);

/* ---- core functions ---------------------------------------------------- */

XMLPUBFUN void xmlXPathBooleanFunction(xmlXPathParserContextPtr ctxt, int nargs);
/* As with the other core functions, nargs must be checked before popping; one pop too many would
   take a value belonging to the enclosing expression. */
XMLPUBFUN void xmlXPathCeilingFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathCountFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathFalseFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathFloorFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathLastFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathNotFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathNumberFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathPositionFunction(xmlXPathParserContextPtr ctxt, int nargs);
/* Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where C's round() would give
   -3. */
XMLPUBFUN void xmlXPathRoundFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathStringFunction(xmlXPathParserContextPtr ctxt, int nargs);
/* Counts characters, not bytes, so a letter stored as two UTF-8 bytes adds 1. */
XMLPUBFUN void xmlXPathStringLengthFunction(xmlXPathParserContextPtr ctxt, int nargs);
/* Each node is converted to a number on its own, so one non-numeric node makes the whole sum NaN. */
XMLPUBFUN void xmlXPathSumFunction(xmlXPathParserContextPtr ctxt, int nargs);
XMLPUBFUN void xmlXPathTrueFunction(xmlXPathParserContextPtr ctxt, int nargs);

OSTREL_END_DECLS

#endif /* OSTREL_XPATH_H */
