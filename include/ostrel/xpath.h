/** @file
 * XPath 1.0: values and node-sets, evaluation contexts with their
 * registries of functions, variables and namespace prefixes, the
 * expression compiler and evaluator, and the value stack, axis and
 * operator functions that extension functions use.
 *
 * A context, its object cache and everything evaluated with it belong to
 * one thread at a time; a compiled expression is evaluated by one thread
 * at a time too (evaluation writes its function cache and may reorder
 * union operands).  Different contexts and compiled expressions may be
 * used on different threads over a tree that nobody modifies. */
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

/* ---- error codes ------------------------------------------------------- */

/** XPath error codes.  The parser context's error field holds the code;
 * error records (domain XML_DOMAIN_XPATH) carry 1200 plus the code, with
 * the expression as first string and the error offset as first integer. */
typedef enum {
    XML_XPATH_ERR_OK = 0, /**< no error ("Ok") */
    XML_XPATH_ERR_NUMBER = 1, /**< malformed number ("Number encoding") */
    XML_XPATH_ERR_UNFINISHED_LITERAL = 2, /**< literal without its closing quote ("Unfinished literal") */
    XML_XPATH_ERR_START_LITERAL = 3, /**< a literal was expected ("Start of literal") */
    XML_XPATH_ERR_VARIABLE_REF = 4, /**< no name after $ ("Expected $ for variable reference") */
    XML_XPATH_ERR_UNDEFINED_VARIABLE = 5, /**< variable not found ("Undefined variable") */
    XML_XPATH_ERR_INVALID_PREDICATE = 6, /**< missing [ or ] ("Invalid predicate") */
    XML_XPATH_ERR_EXPRESSION = 7, /**< syntax error in the expression ("Invalid expression") */
    XML_XPATH_ERR_UNCLOSED = 8, /**< missing ) after a node type test ("Missing closing curly brace") */
    XML_XPATH_ERR_UNREGISTERED_FUNCTION = 9, /**< function not found ("Unregistered function") */
    XML_XPATH_ERR_INVALID_OPERAND = 10, /**< missing or bad operand ("Invalid operand") */
    XML_XPATH_ERR_INVALID_TYPE = 11, /**< operand of the wrong type ("Invalid type") */
    XML_XPATH_ERR_INVALID_ARITY = 12, /**< wrong number of arguments ("Invalid number of arguments") */
    XML_XPATH_ERR_INVALID_CONTEXT_SIZE = 13, /**< negative context size ("Invalid context size") */
    XML_XPATH_ERR_INVALID_CONTEXT_POSITION = 14, /**< negative context position ("Invalid context position") */
    XML_XPATH_ERR_MEMORY = 15, /**< allocation failure ("Memory allocation error") */
    XML_XPATH_ERR_SYNTAX = 16, /**< syntax error in XPointer scheme data ("Syntax error") */
    XML_XPATH_ERR_RESOURCE = 17, /**< for callers; never raised by the library ("Resource error") */
    XML_XPATH_ERR_SUB_RESOURCE = 18, /**< for callers; never raised by the library ("Sub resource error") */
    XML_XPATH_ERR_UNDEFINED_PREFIX = 19, /**< prefix without binding ("Undefined namespace prefix") */
    XML_XPATH_ERR_ENCODING = 20, /**< malformed UTF-8 in a name ("Encoding error") */
    XML_XPATH_ERR_INVALID_CHAR = 21, /**< character outside the XML range ("Char out of XML range") */
    XML_XPATH_ERR_INVALID_CONTEXT = 22, /**< for callers; never raised by the library ("Invalid or incomplete context") */
    XML_XPATH_ERR_STACK = 23, /**< value stack misuse by a function ("Stack usage error") */
    XML_XPATH_ERR_FORBIDDEN_VARIABLE = 24, /**< variable reference under XML_XPATH_FORBID_VARIABLES ("Forbidden variable") */
    XML_XPATH_ERR_OP_LIMIT = 25, /**< the context's opLimit was reached ("Operation limit exceeded") */
    XML_XPATH_ERR_RECURSION_LIMIT = 26, /**< nesting deeper than 5000 levels ("Recursion limit exceeded") */
    XML_XPATH_ERR_OTHER = 27 /**< any other code ("?? Unknown error ??") */
} xmlXPathError;

/* ---- values ----------------------------------------------------------- */

/** A node-set. */
typedef struct _xmlNodeSet xmlNodeSet;
/** Pointer to a node-set. */
typedef xmlNodeSet *xmlNodeSetPtr;
/** A node-set: an array of node pointers, in document order only after
 * sorting (xmlXPathNodeSetSort).  The nodes belong to their tree, except
 * namespace nodes: each is a copy of a namespace record whose next field
 * designates the element it belongs to, owned by the set.  A set grows by
 * doubling and holds at most 10,000,000 nodes. */
struct _xmlNodeSet {
    int nodeCount; /**< nodes in use */
    int nodeCapacity; /**< allocated slots */
    xmlNodePtr *nodes; /**< the slots; NULL until the first node is added */
};

/** The type of an XPath value (values 5 to 7 are never produced). */
typedef enum {
    XML_XPATH_UNDEFINED = 0, /**< no value */
    XML_XPATH_NODESET = 1, /**< a node-set */
    XML_XPATH_BOOLEAN = 2, /**< a boolean */
    XML_XPATH_NUMBER = 3, /**< an IEEE 754 double */
    XML_XPATH_STRING = 4, /**< a UTF-8 string */
    XML_XPATH_USER = 8, /**< an opaque pointer supplied by the caller */
    XML_XPATH_VALUE_TREE = 9 /**< a node-set holding a result tree fragment */
} xmlXPathObjectType;

/** An XPath value. */
typedef struct _xmlXPathObject xmlXPathObject;
/** Pointer to an XPath value. */
typedef xmlXPathObject *xmlXPathObjectPtr;
/** An XPath value: the field its type names holds it.  An object has one
 * owner at a time (the caller, a value stack, a variable table or a
 * compiled expression) and is freed with xmlXPathFreeObject. */
struct _xmlXPathObject {
    xmlXPathObjectType type; /**< which field holds the value */
    xmlNodeSetPtr nodeSet; /**< types 1 and 9: the node-set, owned; NULL counts as empty */
    int boolValue; /**< type 2: 0 or 1; types 1 and 9: 1 when the object also owns the nodes (a value tree) */
    double numberValue; /**< type 3: the number */
    xmlChar *stringValue; /**< type 4: the string, owned */
    void *user; /**< type 8: the caller's pointer; type 9: the root of the value tree */
    int userIndex; /**< unused, 0 */
    void *user2; /**< unused, NULL */
    int userIndex2; /**< unused, 0 */
};

/** A growable list of pointers (the lists of the object cache). */
typedef struct _xmlPointerList xmlPointerList;
/** Pointer to a pointer list. */
typedef xmlPointerList *xmlPointerListPtr;
/** A list of pointers: 10 entries at first, doubled when full. */
struct _xmlPointerList {
    void **items; /**< the entries, owned by the list */
    int count; /**< entries in use */
    int size; /**< allocated entries */
};

/** The object cache of a context. */
typedef struct _xmlXPathObjectCache xmlXPathObjectCache;
/** Pointer to an object cache. */
typedef xmlXPathObjectCache *xmlXPathObjectCachePtr;
/** Released objects kept for reuse, by type, so that evaluation allocates
 * fewer short-lived objects.  Switched on and sized with
 * xmlXPathContextSetCache; owned by the context. */
struct _xmlXPathObjectCache {
    xmlPointerListPtr nodesetObjects; /**< node-set objects with small (at most 40 slot) sets, or NULL */
    xmlPointerListPtr stringObjects; /**< string objects, or NULL */
    xmlPointerListPtr booleanObjects; /**< boolean objects, or NULL */
    xmlPointerListPtr numberObjects; /**< number objects, or NULL */
    xmlPointerListPtr miscObjects; /**< cleared objects of any type, or NULL */
    int maxNodeset; /**< most entries kept in nodesetObjects (100 by default) */
    int maxString; /**< most entries kept in stringObjects */
    int maxBoolean; /**< most entries kept in booleanObjects */
    int maxNumber; /**< most entries kept in numberObjects */
    int maxMisc; /**< most entries kept in miscObjects */
};

/* ---- contexts ---------------------------------------------------------- */

/** An XPath evaluation context. */
typedef struct _xmlXPathContext xmlXPathContext;
/** Pointer to an evaluation context. */
typedef xmlXPathContext *xmlXPathContextPtr;
/** The state of one compilation or evaluation: cursor and value stack. */
typedef struct _xmlXPathParserContext xmlXPathParserContext;
/** Pointer to an XPath parser context. */
typedef xmlXPathParserContext *xmlXPathParserContextPtr;

/** A function callable from expressions: pops its nargs arguments from
 * ctxt's value stack (last argument first) and pushes exactly one result;
 * on failure it raises an error with xmlXPathErr and pushes nothing. */
typedef void (*xmlXPathFunction)(xmlXPathParserContextPtr ctxt, int nargs);
/** Caller hook consulted before the function table: given the hook's data,
 * a name and a namespace name (NULL for none), returns the function or
 * NULL to fall back to the table. */
typedef xmlXPathFunction (*xmlXPathFuncLookupFunc)(void *ctxt, const xmlChar *name,
                                                   const xmlChar *ns_uri);
/** Caller hook consulted before the variable table: given the hook's data,
 * a name and a namespace name (NULL for none), returns a new object owned
 * by the caller (the evaluator), or NULL when it has no such variable. */
typedef xmlXPathObjectPtr (*xmlXPathVariableLookupFunc)(void *ctxt, const xmlChar *name,
                                                        const xmlChar *ns_uri);

/** Context flag: a name test whose prefix has no binding at compile time
 * is an error (XML_XPATH_ERR_UNDEFINED_PREFIX). */
#define XML_XPATH_CHECK_PREFIXES (1 << 0)
/** Context flag: a variable reference is a compile error
 * (XML_XPATH_ERR_FORBIDDEN_VARIABLE). */
#define XML_XPATH_FORBID_VARIABLES (1 << 1)

/** An evaluation context, made by xmlXPathNewContext and freed with
 * xmlXPathFreeContext.  Callers set doc, node and, as needed, namespaces,
 * contextSize/proximityPosition, user, flags, opLimit and error/userData;
 * the other fields are managed by the library.  Evaluation changes node,
 * doc, contextSize, proximityPosition, function and functionURI and
 * restores them afterwards. */
struct _xmlXPathContext {
    xmlDocPtr doc; /**< the document queried: root of absolute paths, scope of id() */
    xmlNodePtr node; /**< the context node */
    int reserved1; /**< reserved, 0 */
    int reserved2; /**< reserved, 0 */
    xmlHashTablePtr variables; /**< (name, namespace name) to value, owning the values; NULL until the first registration */
    int reserved3; /**< reserved, 0 */
    int reserved4; /**< reserved, 0 */
    void *reserved5; /**< reserved, NULL */
    int reserved6; /**< reserved, 0 */
    int reserved7; /**< reserved, 0 */
    xmlHashTablePtr functions; /**< (name, namespace name) to xmlXPathFunction; holds the core library from creation */
    int reserved8; /**< reserved, 0 */
    int reserved9; /**< reserved, 0 */
    void *reserved10; /**< reserved, NULL */
    xmlNsPtr *namespaces; /**< in-scope namespaces supplied by the caller, borrowed; searched before namespaceHash */
    int namespaceCount; /**< entries in namespaces */
    void *user; /**< the caller's data; never read by the library */
    int contextSize; /**< the value of last(); -1 at creation */
    int proximityPosition; /**< the value of position(); -1 at creation */
    int xpointerMode; /**< reserved, 0 */
    xmlNodePtr here; /**< reserved, NULL */
    xmlNodePtr origin; /**< reserved, NULL */
    xmlHashTablePtr namespaceHash; /**< prefix to namespace name (owned copies), from xmlXPathRegisterNs */
    xmlXPathVariableLookupFunc variableLookup; /**< variable hook, or NULL */
    void *variableLookupData; /**< first argument of variableLookup */
    void *extra; /**< free for a processor layered on the engine */
    const xmlChar *function; /**< name of the function being called, borrowed */
    const xmlChar *functionURI; /**< its namespace name, borrowed */
    xmlXPathFuncLookupFunc functionLookup; /**< function hook, or NULL */
    void *functionLookupData; /**< first argument of functionLookup */
    xmlNsPtr *tmpNamespaceList; /**< scratch state of the namespace axis */
    int tmpNamespaceCount; /**< entries in tmpNamespaceList */
    void *userData; /**< first argument of error */
    xmlStructuredErrorFunc error; /**< when set, receives this context's errors instead of the usual channel */
    xmlError lastError; /**< the last error of this context */
    xmlNodePtr debugNode; /**< stored as the node of this context's error records */
    xmlDictPtr dict; /**< dictionary for names of expressions compiled with this context, or NULL */
    int flags; /**< XML_XPATH_CHECK_PREFIXES, XML_XPATH_FORBID_VARIABLES */
    xmlXPathObjectCachePtr cache; /**< the object cache, NULL while off */
    unsigned long opLimit; /**< operation budget of evaluations; 0 for none */
    unsigned long opCount; /**< operations used so far; never reset by the library */
    int depth; /**< recursion counter of compiler and evaluator */
};

/* ---- compiled expressions ---------------------------------------------- */

/** Operation codes of compiled steps; ch1 and ch2 are child step indexes
 * (-1 for none). */
typedef enum {
    XML_XPATH_OP_END = 0, /**< nothing */
    XML_XPATH_OP_AND = 1, /**< ch1 and ch2 */
    XML_XPATH_OP_OR = 2, /**< ch1 or ch2 */
    XML_XPATH_OP_EQUAL = 3, /**< value 1 for "=", 0 for "!=" */
    XML_XPATH_OP_CMP = 4, /**< value 1 for "<" and "<=", 0 for ">" and ">="; value2 1 for the strict forms */
    XML_XPATH_OP_PLUS = 5, /**< value 0 subtract, 1 add, 2 negate ch1, 3 convert ch1 to a number */
    XML_XPATH_OP_MULT = 6, /**< value 0 "*", 1 "div", 2 "mod" */
    XML_XPATH_OP_UNION = 7, /**< union of the paths ch1 and ch2 */
    XML_XPATH_OP_ROOT = 8, /**< pushes the document node */
    XML_XPATH_OP_NODE = 9, /**< pushes the context node */
    XML_XPATH_OP_COLLECT = 10, /**< axis step over ch1 with predicates ch2: value axis, value2 test kind, value3 node type, value4 prefix, value5 name */
    XML_XPATH_OP_VALUE = 11, /**< pushes a copy of the literal object in value4 */
    XML_XPATH_OP_VARIABLE = 12, /**< variable reference: value4 name, value5 prefix */
    XML_XPATH_OP_FUNCTION = 13, /**< function call: ch1 last argument, value argument count, value4 name, value5 prefix */
    XML_XPATH_OP_ARG = 14, /**< argument chain: ch1 previous argument, ch2 this argument */
    XML_XPATH_OP_PREDICATE = 15, /**< step predicate chain: ch1 previous predicate, ch2 the expression */
    XML_XPATH_OP_FILTER = 16, /**< filter expression: ch1 the filtered expression, ch2 the predicate */
    XML_XPATH_OP_SORT = 17 /**< sorts the node-set of ch1 into document order */
} xmlXPathOp;

/** Axes (value of an XML_XPATH_OP_COLLECT step). */
typedef enum {
    XML_XPATH_AXIS_ANCESTOR = 1, /**< ancestor */
    XML_XPATH_AXIS_ANCESTOR_OR_SELF = 2, /**< ancestor-or-self */
    XML_XPATH_AXIS_ATTRIBUTE = 3, /**< attribute */
    XML_XPATH_AXIS_CHILD = 4, /**< child */
    XML_XPATH_AXIS_DESCENDANT = 5, /**< descendant */
    XML_XPATH_AXIS_DESCENDANT_OR_SELF = 6, /**< descendant-or-self */
    XML_XPATH_AXIS_FOLLOWING = 7, /**< following */
    XML_XPATH_AXIS_FOLLOWING_SIBLING = 8, /**< following-sibling */
    XML_XPATH_AXIS_NAMESPACE = 9, /**< namespace */
    XML_XPATH_AXIS_PARENT = 10, /**< parent */
    XML_XPATH_AXIS_PRECEDING = 11, /**< preceding */
    XML_XPATH_AXIS_PRECEDING_SIBLING = 12, /**< preceding-sibling */
    XML_XPATH_AXIS_SELF = 13 /**< self */
} xmlXPathAxisVal;

/** Node test kinds (value2 of an XML_XPATH_OP_COLLECT step). */
typedef enum {
    XML_XPATH_TEST_NONE = 0, /**< never compiled */
    XML_XPATH_TEST_TYPE = 1, /**< a node type test (value3) */
    XML_XPATH_TEST_PI = 2, /**< processing-instruction() with a target (value5) */
    XML_XPATH_TEST_ALL = 3, /**< "*" or "prefix:*" */
    XML_XPATH_TEST_NS = 4, /**< reserved, never compiled */
    XML_XPATH_TEST_NAME = 5 /**< a name or prefix:name */
} xmlXPathTestVal;

/** Node types of a type test (value3 of an XML_XPATH_OP_COLLECT step). */
typedef enum {
    XML_XPATH_TYPE_NODE = 0, /**< node() */
    XML_XPATH_TYPE_TEXT = 3, /**< text() */
    XML_XPATH_TYPE_PI = 7, /**< processing-instruction() */
    XML_XPATH_TYPE_COMMENT = 8 /**< comment() */
} xmlXPathTypeVal;

/** One step of a compiled expression. */
typedef struct _xmlXPathStep xmlXPathStep;
/** Pointer to a step. */
typedef xmlXPathStep *xmlXPathStepPtr;
/** One step of a compiled expression; steps refer to each other by index
 * and form the expression tree.  The operands' meaning depends on op. */
struct _xmlXPathStep {
    xmlXPathOp op; /**< the operation */
    int ch1; /**< index of the first child step, -1 for none */
    int ch2; /**< index of the second child step, -1 for none */
    int value; /**< first integer operand */
    int value2; /**< second integer operand */
    int value3; /**< third integer operand */
    void *value4; /**< an owned literal object (XML_XPATH_OP_VALUE) or a name */
    void *value5; /**< a prefix or a name */
    xmlXPathFunction cachedFunction; /**< function found at the first call, reused afterwards */
    const xmlChar *cachedFunctionURI; /**< its namespace name, borrowed */
};

/** A compiled expression. */
typedef struct _xmlXPathCompExpr xmlXPathCompExpr;
/** Pointer to a compiled expression. */
typedef xmlXPathCompExpr *xmlXPathCompExprPtr;
/** A compiled expression, made by xmlXPathCompile or xmlXPathCtxtCompile
 * and freed with xmlXPathFreeCompExpr.  It may be evaluated any number of
 * times against any context, by one thread at a time. */
struct _xmlXPathCompExpr {
    int stepCount; /**< steps in use */
    int stepCapacity; /**< allocated steps */
    xmlXPathStepPtr steps; /**< the steps (at most 1,000,000) */
    int last; /**< index of the root step; -1 while empty */
    xmlChar *expr; /**< copy of the source text, owned */
    xmlDictPtr dict; /**< dictionary holding the step names (referenced), or NULL */
    xmlPatternPtr stream; /**< a simple path compiled as a streaming pattern (then there are no steps), or NULL */
};

/** The state of one compilation or evaluation: the text cursor, the error
 * code and the value stack.  Extension functions receive it and work on
 * the stack through valuePop, valuePush and the xmlXPathPop functions. */
struct _xmlXPathParserContext {
    const xmlChar *cur; /**< current position in the text */
    const xmlChar *base; /**< start of the text */
    int error; /**< current XPath error code, 0 while all is well */
    xmlXPathContextPtr context; /**< the evaluation context, borrowed; may be NULL */
    xmlXPathObjectPtr value; /**< top of the stack, NULL when empty */
    int valueCount; /**< objects on the stack */
    int valueCapacity; /**< allocated stack slots (at most 1,000,000) */
    xmlXPathObjectPtr *values; /**< the stack */
    xmlXPathCompExprPtr comp; /**< the expression compiled or evaluated, owned */
    int xpointerMode; /**< reserved, 0 */
    xmlNodePtr ancestor; /**< state of the preceding axis */
    int valueFrame; /**< stack height where the running function's arguments start */
};

/* ---- numbers ----------------------------------------------------------- */

/** The quiet NaN of XPath numbers; set by xmlXPathInit. */
OSTREL_PUBVAR double xmlXPathNAN;
/** Positive infinity; set by xmlXPathInit. */
OSTREL_PUBVAR double xmlXPathPINF;
/** Negative infinity; set by xmlXPathInit. */
OSTREL_PUBVAR double xmlXPathNINF;

/** Stores the three special numbers.  The library initializer calls it once;
 * callers need not. */
OSTREL_PUBFUN void xmlXPathInit(void);
/** 1 when val is a NaN, else 0. */
OSTREL_PUBFUN int xmlXPathIsNaN(double val);
/** 1 for positive infinity, -1 for negative infinity, else 0. */
OSTREL_PUBFUN int xmlXPathIsInf(double val);

/* ---- objects ----------------------------------------------------------- */

/** A new node-set object holding val (empty when val is NULL).  The caller
 * frees it with xmlXPathFreeObject; NULL on allocation failure. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewNodeSet(xmlNodePtr val);
/** A new value tree object (type 9) whose set holds val and which owns the
 * nodes: freeing the object frees the tree under val.  NULL on allocation
 * failure. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewValueTree(xmlNodePtr val);
/** A new node-set object holding the nodes of val in order (val itself is not
 * taken).  NULL for NULL or on allocation failure. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewNodeSetList(xmlNodeSetPtr val);
/** A new node-set object taking val (which may be NULL).  Takes val even on
 * failure: NULL after freeing it. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathWrapNodeSet(xmlNodeSetPtr val);
/** A new number object; NULL on allocation failure. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewFloat(double val);
/** A new boolean object holding val != 0; NULL on allocation failure. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewBoolean(int val);
/** A new string object holding a copy of val ("" for NULL).  The caller frees
 * it with xmlXPathFreeObject; NULL on allocation failure. @{ */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewString(const xmlChar *val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNewCString(const char *val);
/** @} */
/** A new string object taking val, which must come from xmlMalloc.  Takes val
 * even on failure: NULL after freeing it. @{ */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathWrapString(xmlChar *val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathWrapCString(char *val);
/** @} */
/** A new object of type XML_XPATH_USER holding the caller's pointer val,
 * which the object never frees.  NULL on allocation failure. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathWrapExternal(void *val);
/** Frees an object with its node-set or string.  A value tree (boolValue set)
 * also frees its nodes; other node-sets never free their tree nodes.  NULL
 * is ignored. */
OSTREL_PUBFUN void xmlXPathFreeObject(xmlXPathObjectPtr obj);
/** A new copy of val: a node-set gets its own set of the same nodes and never
 * owns them (boolValue 0), a string its own string, a user object shares the
 * pointer.  NULL for NULL or on allocation failure. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathObjectCopy(xmlXPathObjectPtr val);
/** Frees the object record only; its node-set stays with the caller. */
OSTREL_PUBFUN void xmlXPathFreeNodeSetList(xmlXPathObjectPtr obj);

/* ---- node-sets --------------------------------------------------------- */

/** A new node-set holding val, or empty for NULL.  A namespace node taken
 * from another set (a copy whose next is its element) is copied again for
 * this set; the tree's namespace records are stored as they are.  The
 * caller frees the set with xmlXPathFreeNodeSet; NULL on allocation
 * failure. */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeSetCreate(xmlNodePtr val);
/** Appends val unless the set already holds that pointer.  0 on success (also
 * when already present), -1 for NULL arguments or when the set cannot grow. */
OSTREL_PUBFUN int xmlXPathNodeSetAdd(xmlNodeSetPtr cur, xmlNodePtr val);
/** Appends val without checking for duplicates; 0, or -1 for NULL arguments
 * or when the set cannot grow. */
OSTREL_PUBFUN int xmlXPathNodeSetAddUnique(xmlNodeSetPtr cur, xmlNodePtr val);
/** Appends a namespace node for ns on the element node, as a copy owned by
 * the set, unless the set already holds one of node with an equal prefix.  0
 * on success, -1 for bad arguments (ns must be a namespace record, node an
 * element) or allocation failure. */
OSTREL_PUBFUN int xmlXPathNodeSetAddNs(xmlNodeSetPtr cur, xmlNodePtr node, xmlNsPtr ns);
/** Appends to val1 every node of val2 it did not hold (namespace nodes
 * compared by element and prefix).  A NULL val1 makes a new set.  Returns
 * val1 (or the new set), val1 itself when val2 is NULL, and NULL on failure.
 * val2 is left alone. */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeSetMerge(xmlNodeSetPtr val1, xmlNodeSetPtr val2);
/** Removes the first occurrence of val, freeing it when it is a namespace
 * copy; later nodes move down. */
OSTREL_PUBFUN void xmlXPathNodeSetDel(xmlNodeSetPtr cur, xmlNodePtr val);
/** Removes the node at index val like xmlXPathNodeSetDel; an index past the
 * end is ignored. */
OSTREL_PUBFUN void xmlXPathNodeSetRemove(xmlNodeSetPtr cur, int val);
/** 1 when the set holds val (the same pointer, or for a namespace node one of
 * the same element and prefix), 0 otherwise and for NULL arguments. */
OSTREL_PUBFUN int xmlXPathNodeSetContains(xmlNodeSetPtr cur, xmlNodePtr val);
/** Frees ns when it is a namespace copy made for a node-set (its next
 * designates an element); does nothing for the tree's own namespace records. */
OSTREL_PUBFUN void xmlXPathNodeSetFreeNs(xmlNsPtr ns);
/** Frees a node-set with its namespace copies; the tree nodes stay.  NULL is
 * ignored. */
OSTREL_PUBFUN void xmlXPathFreeNodeSet(xmlNodeSetPtr obj);
/** Sorts the set in place into document order (stable; xmlXPathOrderDocElems
 * makes it faster).  If the merge buffer cannot be allocated, a memory error
 * is reported and the sort finishes by insertion. */
OSTREL_PUBFUN void xmlXPathNodeSetSort(xmlNodeSetPtr set);

/** Difference (nodes of nodes1 not in nodes2) and intersection (nodes of
 * nodes1 also in nodes2), in the order of nodes1.  A new set owned by the
 * caller; xmlXPathDifference returns nodes1 itself when nodes2 is NULL or
 * empty.  No function of this family frees its arguments; a result may be
 * one of them, so compare before freeing.  NULL on allocation failure. @{ */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathDifference(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathIntersection(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
/** @} */
/** 1 when some node of nodes1 is in nodes2, else 0. */
OSTREL_PUBFUN int xmlXPathHasSameNodes(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
/** A new set keeping the first node of each distinct string value
 * (xmlXPathDistinct sorts nodes in place first).  nodes itself when empty,
 * NULL for NULL or on allocation failure. @{ */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathDistinctSorted(xmlNodeSetPtr nodes);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathDistinct(xmlNodeSetPtr nodes);
/** @} */
/** A new set of the nodes that come before node in nodes (empty when nodes
 * does not hold node); nodes itself when node is NULL.  The unsuffixed form
 * sorts nodes in place first.  NULL on allocation failure. @{ */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeLeadingSorted(xmlNodeSetPtr nodes, xmlNodePtr node);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeLeading(xmlNodeSetPtr nodes, xmlNodePtr node);
/** @} */
/** As xmlXPathNodeLeadingSorted with the first node of nodes2; nodes1 itself
 * when nodes2 is NULL or empty.  The unsuffixed form sorts both sets in
 * place first. @{ */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathLeadingSorted(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathLeading(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
/** @} */
/** A new set, in document order, of the nodes that come after node in nodes
 * (empty when nodes does not hold node); nodes itself when node is NULL.
 * The unsuffixed form sorts nodes in place first.  NULL on allocation
 * failure. @{ */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeTrailingSorted(xmlNodeSetPtr nodes, xmlNodePtr node);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathNodeTrailing(xmlNodeSetPtr nodes, xmlNodePtr node);
/** @} */
/** As xmlXPathNodeTrailingSorted with the first node of nodes2; nodes1 itself
 * when nodes2 is NULL or empty.  The unsuffixed form sorts both sets in
 * place first. @{ */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathTrailingSorted(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathTrailing(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2);
/** @} */

/* ---- conversions ------------------------------------------------------- */

/** The XPath boolean of val: a non-empty node-set, a true boolean, a number
 * neither 0 nor NaN, a non-empty string.  0 for NULL and unsupported types. */
OSTREL_PUBFUN int xmlXPathCastToBoolean(xmlXPathObjectPtr val);
/** The XPath number of val (node-sets through the string value of their first
 * node); NaN for NULL and unsupported types. */
OSTREL_PUBFUN double xmlXPathCastToNumber(xmlXPathObjectPtr val);
/** The XPath string of val as a new string the caller frees with xmlFree: a
 * node-set gives the string value of its first node in document order (the
 * set is sorted in place), a boolean "true" or "false", a number its XPath
 * form.  "" for NULL; NULL on allocation failure. */
OSTREL_PUBFUN xmlChar *xmlXPathCastToString(xmlXPathObjectPtr val);
/** The string value of the first node of ns in document order (ns is sorted
 * in place), as a new string the caller frees; "" for NULL or an empty set;
 * NULL on allocation failure. */
OSTREL_PUBFUN xmlChar *xmlXPathCastNodeSetToString(xmlNodeSetPtr ns);
/** The string value of node (xmlNodeGetContent) as a new string the caller
 * frees; "" when it has none; NULL on allocation failure. */
OSTREL_PUBFUN xmlChar *xmlXPathCastNodeToString(xmlNodePtr node);
/** The number of the string value (of the first node in document order); NaN
 * for NULL. @{ */
OSTREL_PUBFUN double xmlXPathCastNodeSetToNumber(xmlNodeSetPtr ns);
OSTREL_PUBFUN double xmlXPathCastNodeToNumber(xmlNodePtr node);
/** @} */
/** 1 when ns is given and not empty. */
OSTREL_PUBFUN int xmlXPathCastNodeSetToBoolean(xmlNodeSetPtr ns);
/** 1 when val is given and not empty. */
OSTREL_PUBFUN int xmlXPathCastStringToBoolean(const xmlChar *val);
/** 1 when val is neither zero nor NaN. */
OSTREL_PUBFUN int xmlXPathCastNumberToBoolean(double val);
/** 1.0 when val is nonzero, else 0.0. */
OSTREL_PUBFUN double xmlXPathCastBooleanToNumber(int val);
/** "true" or "false" as a new string the caller frees; NULL on allocation
 * failure. */
OSTREL_PUBFUN xmlChar *xmlXPathCastBooleanToString(int val);
/** xmlXPathStringEvalNumber(val). */
OSTREL_PUBFUN double xmlXPathCastStringToNumber(const xmlChar *val);
/** The XPath text of val as a new string the caller frees: "NaN", "Infinity",
 * "-Infinity", "0" for either zero, an integer without fraction, up to 15
 * significant digits otherwise, and exponent form below 1e-5 or above 1e9
 * (1e+10).  NULL on allocation failure. */
OSTREL_PUBFUN xmlChar *xmlXPathCastNumberToString(double val);
/** The XPath number of a text: optional blanks, an optional '-', digits with
 * an optional fraction and exponent, optional blanks.  NaN for anything else
 * (including a leading '+' and the empty text); 0 for NULL. */
OSTREL_PUBFUN double xmlXPathStringEvalNumber(const xmlChar *str);
/** Convert an object to a boolean, number or string, consuming it: returns
 * val itself when it already has the type, else a new object after freeing
 * val.  NULL gives a new false, 0 or "" object.  NULL on allocation failure.
 * @{ */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathConvertBoolean(xmlXPathObjectPtr val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathConvertNumber(xmlXPathObjectPtr val);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathConvertString(xmlXPathObjectPtr val);
/** @} */

/* ---- contexts ---------------------------------------------------------- */

/** A new evaluation context on doc (which may be NULL) with the core function
 * library registered, no context node, and contextSize and proximityPosition
 * -1.  The caller frees it with xmlXPathFreeContext; NULL on allocation
 * failure. */
OSTREL_PUBFUN xmlXPathContextPtr xmlXPathNewContext(xmlDocPtr doc);
/** Frees a context with its cache, registered namespaces and variables (with
 * their values) and its function table (not the functions).  Not the
 * document.  NULL is ignored. */
OSTREL_PUBFUN void xmlXPathFreeContext(xmlXPathContextPtr ctxt);
/** Switches the object cache on (active nonzero) or off (active 0, freeing
 * what it holds).  When options is 0, value sets how many objects of each
 * type the cache keeps (a negative value: 100, the default).  0 on success,
 * -1 for NULL or allocation failure. */
OSTREL_PUBFUN int xmlXPathContextSetCache(xmlXPathContextPtr ctxt, int active, int value,
                                      int options);

/* ---- document order ---------------------------------------------------- */

/** Builds the document-order index: writes -rank into the content field of
 * every element, which speeds up comparisons and sorting.  The index is not
 * kept up to date: rebuild it after changing the tree.  Returns the number
 * of elements ranked, 0 for a document without children, -1 for NULL.
 * Writes into the tree: not while another thread reads it. */
OSTREL_PUBFUN long xmlXPathOrderDocElems(xmlDocPtr doc);
/** Compares two nodes in document order: 1 when node1 comes first, -1 when
 * node2 does, 0 for the same node, -2 when either is NULL or they are not in
 * one tree. */
OSTREL_PUBFUN int xmlXPathCmpNodes(xmlNodePtr node1, xmlNodePtr node2);
/** Sort an array of size node pointers into document order in place, by a
 * stable TimSort or by binary insertion.  When the TimSort merge buffer
 * cannot be allocated, a memory error is reported and the sort finishes by
 * insertion. @{ */
OSTREL_PUBFUN void ostrel_domnode_tim_sort(xmlNodePtr *dst, size_t size);
OSTREL_PUBFUN void ostrel_domnode_binary_insertion_sort(xmlNodePtr *dst, size_t size);
/** @} */

/* ---- debug output ------------------------------------------------------ */

/** Writes an indented description of cur (two spaces a level of depth, at
 * most 25 levels) to output; nodes are dumped with the tree dumper.  Nothing
 * when output is NULL. */
OSTREL_PUBFUN void xmlXPathDebugDumpObject(FILE *output, xmlXPathObjectPtr cur, int depth);
/** Writes the step tree of comp to output, one line per step, indented from
 * depth, or "Streaming Expression" for a pattern-compiled expression.
 * Nothing when output or comp is NULL. */
OSTREL_PUBFUN void xmlXPathDebugDumpCompExpr(FILE *output, xmlXPathCompExprPtr comp, int depth);

/* ---- the compiler ------------------------------------------------------ */

/** Compiles an expression with no context (names are not interned, prefixes
 * are resolved at evaluation).  The caller frees the result with
 * xmlXPathFreeCompExpr; NULL on a syntax error (reported as an XPath error)
 * or allocation failure. */
OSTREL_PUBFUN xmlXPathCompExprPtr xmlXPathCompile(const xmlChar *str);
/** Compiles an expression for ctxt (which may be NULL): names go into the
 * context's dictionary and its flags apply.  Simple paths are compiled as
 * streaming patterns when possible.  The caller frees the result with
 * xmlXPathFreeCompExpr; NULL on an error, which goes to the context's
 * lastError and error callback or the usual error channel. */
OSTREL_PUBFUN xmlXPathCompExprPtr xmlXPathCtxtCompile(xmlXPathContextPtr ctxt, const xmlChar *str);
/** Frees a compiled expression with its literals and names.  NULL is ignored. */
OSTREL_PUBFUN void xmlXPathFreeCompExpr(xmlXPathCompExprPtr comp);
/** A new parser context over the text str for the evaluation context ctxt,
 * with an empty compiled expression and no value stack yet.  The caller
 * frees it with xmlXPathFreeParserContext; NULL on allocation failure. */
OSTREL_PUBFUN xmlXPathParserContextPtr xmlXPathNewParserContext(const xmlChar *str,
                                                            xmlXPathContextPtr ctxt);
/** Frees a parser context with the objects left on its stack and its compiled
 * expression. */
OSTREL_PUBFUN void xmlXPathFreeParserContext(xmlXPathParserContextPtr ctxt);
/** Read an NCName, or a Name that may contain ':', at ctxt's cursor and
 * advance past it.  A new string the caller frees; NULL when no name is
 * there, for a name over 50,000 bytes, malformed UTF-8 or allocation failure
 * (the last three also raise an XPath error). @{ */
OSTREL_PUBFUN xmlChar *xmlXPathParseNCName(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlXPathParseName(xmlXPathParserContextPtr ctxt);
/** @} */
/** 1 when name is "node", "text", "comment" or "processing-instruction", 0
 * otherwise and for NULL. */
OSTREL_PUBFUN int xmlXPathIsNodeType(const xmlChar *name);
/** Raises XPath error code error (0 to 27; other values count as 27) for
 * ctxt: sets ctxt->error, and fills the context's lastError and calls its
 * error callback when there is one, else reports through the usual error
 * channel.  The record holds the expression text and the cursor offset. */
OSTREL_PUBFUN void xmlXPathErr(xmlXPathParserContextPtr ctxt, int error);
/** xmlXPathErr(ctxt, no); file and line are ignored. */
OSTREL_PUBFUN void xmlXPatherror(xmlXPathParserContextPtr ctxt, const char *file, int line, int no);

/* ---- the value stack and argument functions ---------------------------- */

/** Pushes value onto ctxt's stack, which owns it from the call on (it is
 * released when the push fails).  Returns the value's index, or -1 for NULL
 * arguments, a full stack (1,000,000 objects) or allocation failure, which
 * set ctxt->error to XML_XPATH_ERR_MEMORY. */
OSTREL_PUBFUN int valuePush(xmlXPathParserContextPtr ctxt, xmlXPathObjectPtr value);
/** Pops the top object; the caller owns it.  NULL when the stack is empty;
 * below the running function's arguments it also raises XML_XPATH_ERR_STACK. */
OSTREL_PUBFUN xmlXPathObjectPtr valuePop(xmlXPathParserContextPtr ctxt);
/** Pop the top object and return its boolean or number value (converted when
 * needed).  An empty stack raises XML_XPATH_ERR_INVALID_OPERAND and gives 0.
 * @{ */
OSTREL_PUBFUN int xmlXPathPopBoolean(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN double xmlXPathPopNumber(xmlXPathParserContextPtr ctxt);
/** @} */
/** Pops the top object and returns its string value as a new string the
 * caller frees.  An empty stack raises XML_XPATH_ERR_INVALID_OPERAND and
 * gives NULL. */
OSTREL_PUBFUN xmlChar *xmlXPathPopString(xmlXPathParserContextPtr ctxt);
/** Pops a node-set object and returns its node-set, detached: the caller
 * frees it with xmlXPathFreeNodeSet.  NULL for NULL ctxt, an empty stack
 * (XML_XPATH_ERR_INVALID_OPERAND) or another type
 * (XML_XPATH_ERR_INVALID_TYPE, nothing popped); the set itself may be NULL. */
OSTREL_PUBFUN xmlNodeSetPtr xmlXPathPopNodeSet(xmlXPathParserContextPtr ctxt);
/** Pops an XML_XPATH_USER object and returns its pointer.  NULL for an empty
 * stack (XML_XPATH_ERR_INVALID_OPERAND) or another type
 * (XML_XPATH_ERR_INVALID_TYPE). */
OSTREL_PUBFUN void *xmlXPathPopExternal(xmlXPathParserContextPtr ctxt);

/* ---- registries -------------------------------------------------------- */

/** Register f under name (and namespace name ns_uri), or remove the entry
 * when f is NULL.  A registered name cannot be replaced: remove it first.  0
 * on success, -1 for NULL ctxt or name, a name already registered, a removal
 * of a missing name or allocation failure. @{ */
OSTREL_PUBFUN int xmlXPathRegisterFunc(xmlXPathContextPtr ctxt, const xmlChar *name,
                                   xmlXPathFunction f);
OSTREL_PUBFUN int xmlXPathRegisterFuncNS(xmlXPathContextPtr ctxt, const xmlChar *name,
                                     const xmlChar *ns_uri, xmlXPathFunction f);
/** @} */
/** Installs a hook asked before the function table, with funcCtxt as its
 * first argument; NULL removes it. */
OSTREL_PUBFUN void xmlXPathRegisterFuncLookup(xmlXPathContextPtr ctxt, xmlXPathFuncLookupFunc f,
                                          void *funcCtxt);
/** Find a function by name (and namespace name): the hook first, then the
 * table.  NULL when not found or for NULL arguments. @{ */
OSTREL_PUBFUN xmlXPathFunction xmlXPathFunctionLookup(xmlXPathContextPtr ctxt, const xmlChar *name);
OSTREL_PUBFUN xmlXPathFunction xmlXPathFunctionLookupNS(xmlXPathContextPtr ctxt,
                                                    const xmlChar *name,
                                                    const xmlChar *ns_uri);
/** @} */
/** Frees the function table (not the functions); the context then knows no
 * functions. */
OSTREL_PUBFUN void xmlXPathRegisteredFuncsCleanup(xmlXPathContextPtr ctxt);
/** Bind value to the variable name (and namespace name ns_uri), replacing and
 * freeing an earlier value; a NULL value removes the binding.  The table
 * owns value from the call on and frees it when registration fails.  0 on
 * success, -1 for NULL ctxt or name, a removal of a missing name or
 * allocation failure. @{ */
OSTREL_PUBFUN int xmlXPathRegisterVariable(xmlXPathContextPtr ctxt, const xmlChar *name,
                                       xmlXPathObjectPtr value);
OSTREL_PUBFUN int xmlXPathRegisterVariableNS(xmlXPathContextPtr ctxt, const xmlChar *name,
                                         const xmlChar *ns_uri, xmlXPathObjectPtr value);
/** @} */
/** Installs a hook asked before the variable table, with data as its first
 * argument; NULL removes it. */
OSTREL_PUBFUN void xmlXPathRegisterVariableLookup(xmlXPathContextPtr ctxt,
                                              xmlXPathVariableLookupFunc f, void *data);
/** The value of the unprefixed variable name: with a hook set, the hook's
 * answer alone; else a copy of the registered value.  A new object the
 * caller frees; NULL when not found. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathVariableLookup(xmlXPathContextPtr ctxt,
                                                   const xmlChar *name);
/** The value of the variable name in namespace ns_uri: the hook's answer when
 * not NULL, else a copy of the registered value.  A new object the caller
 * frees; NULL when not found. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathVariableLookupNS(xmlXPathContextPtr ctxt,
                                                     const xmlChar *name,
                                                     const xmlChar *ns_uri);
/** Frees the variable table with all values. */
OSTREL_PUBFUN void xmlXPathRegisteredVariablesCleanup(xmlXPathContextPtr ctxt);
/** Binds prefix to the namespace name ns_uri (copied) for expressions
 * evaluated with ctxt; a NULL ns_uri removes the binding.  0 on success, -1
 * for NULL ctxt, a NULL or empty prefix, a removal of a missing prefix or
 * allocation failure. */
OSTREL_PUBFUN int xmlXPathRegisterNs(xmlXPathContextPtr ctxt, const xmlChar *prefix,
                                 const xmlChar *ns_uri);
/** The namespace name bound to prefix: "xml" always gives the XML namespace,
 * then the context's namespaces array, then registered prefixes.  Borrowed
 * from the context; NULL when unbound or for NULL arguments. */
OSTREL_PUBFUN const xmlChar *xmlXPathNsLookup(xmlXPathContextPtr ctxt, const xmlChar *prefix);
/** Frees all registered prefixes. */
OSTREL_PUBFUN void xmlXPathRegisteredNsCleanup(xmlXPathContextPtr ctxt);
/** Registers the XPath core function library (and escape-uri in the
 * XQuery functions namespace); xmlXPathNewContext has done so already.
 * Returns the result of the last registration: 0, or -1 (for instance
 * when the name is taken). */
OSTREL_PUBFUN int xmlXPathRegisterAllFunctions(xmlXPathContextPtr ctxt);

/* ---- core functions ---------------------------------------------------- */

/** The XPath function boolean(object): the boolean value of its argument.
 * Pops its arguments from ctxt and pushes the result, or raises an XPath
 * error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathBooleanFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function ceiling(number): the smallest integer not below the
 * number. Pops its arguments from ctxt and pushes the result, or raises an
 * XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathCeilingFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function count(node-set): the number of nodes; another argument
 * type raises XML_XPATH_ERR_INVALID_TYPE. Pops its arguments from ctxt and
 * pushes the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathCountFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function false(): false. Pops its arguments from ctxt and pushes
 * the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathFalseFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function floor(number): the largest integer not above the
 * number. Pops its arguments from ctxt and pushes the result, or raises an
 * XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathFloorFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function last(): the context size. Pops its arguments from ctxt
 * and pushes the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathLastFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function not(boolean): the negation. Pops its arguments from
 * ctxt and pushes the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathNotFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function number(object?): the number value of the argument, or
 * of the context node's string value (0 without a context node). Pops its
 * arguments from ctxt and pushes the result, or raises an XPath error and
 * pushes nothing. */
OSTREL_PUBFUN void xmlXPathNumberFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function position(): the context position. Pops its arguments
 * from ctxt and pushes the result, or raises an XPath error and pushes
 * nothing. */
OSTREL_PUBFUN void xmlXPathPositionFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function round(number): the nearest integer, halves up; a result
 * of zero keeps the sign (round(-0.4) is -0); NaN and infinities unchanged.
 * Pops its arguments from ctxt and pushes the result, or raises an XPath
 * error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathRoundFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function string(object?): the string value of the argument or of
 * the context node. Pops its arguments from ctxt and pushes the result, or
 * raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathStringFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function string-length(string?): the length in characters of the
 * argument or of the context node's string value. Pops its arguments from
 * ctxt and pushes the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathStringLengthFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function sum(node-set): the sum of the number values of the
 * nodes (NaN when one is NaN). Pops its arguments from ctxt and pushes the
 * result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathSumFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function true(): true. Pops its arguments from ctxt and pushes
 * the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathTrueFunction(xmlXPathParserContextPtr ctxt, int nargs);

/* ==== evaluation and the function library ==================================== */

/* ---- evaluation entry points ------------------------------------------- */

/** Compile str and evaluate it against ctx.  The result is a new object the
 * caller frees with xmlXPathFreeObject; NULL on a syntax or evaluation error
 * (reported as an XPath error) or for a NULL argument. @{ */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathEval(const xmlChar *str, xmlXPathContextPtr ctx);
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathEvalExpression(const xmlChar *str, xmlXPathContextPtr ctxt);
/** @} */
/** Compiles ctxt's text into its compiled expression and runs it, leaving the
 * result on ctxt's stack; errors are left in ctxt->error. */
OSTREL_PUBFUN void xmlXPathEvalExpr(xmlXPathParserContextPtr ctxt);
/** Makes node the context node of ctx (it stays so afterwards) and evaluates
 * str as xmlXPathEval does.  NULL when an argument is NULL or node is not in
 * ctx's document. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathNodeEval(xmlNodePtr node, const xmlChar *str,
                                             xmlXPathContextPtr ctx);
/** Makes node the context node of ctx; 0, or -1 when an argument is NULL or
 * node is not in ctx's document. */
OSTREL_PUBFUN int xmlXPathSetContextNode(xmlNodePtr node, xmlXPathContextPtr ctx);
/** Evaluates comp against ctx.  The result is a new object the caller frees
 * with xmlXPathFreeObject; NULL on error or for a NULL argument.  comp stays
 * with the caller. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPathCompiledEval(xmlXPathCompExprPtr comp, xmlXPathContextPtr ctx);
/** Evaluates comp against ctxt as a boolean, stopping at the first node
 * found: 1 or 0, -1 on error or for a NULL argument. */
OSTREL_PUBFUN int xmlXPathCompiledEvalToBoolean(xmlXPathCompExprPtr comp, xmlXPathContextPtr ctxt);
/** The truth of res as a predicate result: a number is true when it equals
 * the context position, other values by their boolean value.  0 for NULL
 * arguments and unsupported types.  res stays with the caller. @{ */
OSTREL_PUBFUN int xmlXPathEvalPredicate(xmlXPathContextPtr ctxt, xmlXPathObjectPtr res);
OSTREL_PUBFUN int xmlXPathEvaluatePredicateResult(xmlXPathParserContextPtr ctxt,
                                              xmlXPathObjectPtr res);
/** @} */
/** Pushes a node-set holding the context's document. */
OSTREL_PUBFUN void xmlXPathRoot(xmlXPathParserContextPtr ctxt);

/* ---- axes --------------------------------------------------------------
 * Each returns the node of its axis that comes after cur, or the first one
 * (from ctxt's context node) when cur is NULL; NULL at the end of the axis
 * or for a NULL ctxt or context.  The nodes belong to the tree. */

/** The self axis: the context node, once. cur NULL starts the axis; NULL at
 * its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The child axis: the children of the context node in order (none for
 * attributes and namespace nodes). cur NULL starts the axis; NULL at its
 * end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextChild(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The descendant axis: the nodes below the context node in document order,
 * not entering entity references or DTDs. cur NULL starts the axis; NULL at
 * its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextDescendant(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The descendant-or-self axis: the context node, then its descendants. cur
 * NULL starts the axis; NULL at its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextDescendantOrSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The parent axis: the parent of the context node (the element of an
 * attribute or namespace node; the document for a node without parent). cur
 * NULL starts the axis; NULL at its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextParent(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The ancestor axis: the parent, its parent and so on up to the document,
 * nearest first. cur NULL starts the axis; NULL at its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextAncestor(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The ancestor-or-self axis: the context node, then its ancestors, nearest
 * first. cur NULL starts the axis; NULL at its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextAncestorOrSelf(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The following-sibling axis: the siblings after the context node (none for
 * attributes and namespace nodes). cur NULL starts the axis; NULL at its
 * end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextFollowingSibling(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The preceding-sibling axis: the siblings before the context node, nearest
 * first. cur NULL starts the axis; NULL at its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextPrecedingSibling(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The following axis: the nodes after the context node in document order,
 * excluding its descendants (for an attribute or namespace node, starting
 * with its element's descendants). cur NULL starts the axis; NULL at its
 * end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextFollowing(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The preceding axis: the nodes before the context node in reverse document
 * order, excluding its ancestors. cur NULL starts the axis; NULL at its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextPreceding(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The namespace axis of an element: the namespace records in scope (the xml
 * namespace first); the list is kept in the context until the axis ends. cur
 * NULL starts the axis; NULL at its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextNamespace(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
/** The attribute axis of an element: its attributes in order. cur NULL starts
 * the axis; NULL at its end. */
OSTREL_PUBFUN xmlNodePtr xmlXPathNextAttribute(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);

/* ---- value operations on the stack ------------------------------------- */

/** Pop two objects and return the truth of "=" or "!=" under the XPath
 * comparison rules (node-sets compare by their nodes' string values).  0
 * with XML_XPATH_ERR_INVALID_OPERAND when an operand is missing. @{ */
OSTREL_PUBFUN int xmlXPathEqualValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN int xmlXPathNotEqualValues(xmlXPathParserContextPtr ctxt);
/** @} */
/** Pops two objects and returns the truth of left < right (inf 1) or left >
 * right (inf 0), or the non-strict forms when strict is 0.  0 with
 * XML_XPATH_ERR_INVALID_OPERAND when an operand is missing. */
OSTREL_PUBFUN int xmlXPathCompareValues(xmlXPathParserContextPtr ctxt, int inf, int strict);
/** Converts the top object to a number in place and negates it (0 becomes
 * -0). */
OSTREL_PUBFUN void xmlXPathValueFlipSign(xmlXPathParserContextPtr ctxt);
/** Pop the right operand and replace the left one by left + right, left -
 * right, left * right, left div right or left mod right, both converted to
 * numbers, with IEEE 754 results (mod: the remainder of truncating division,
 * NaN for a zero divisor).  A missing operand raises
 * XML_XPATH_ERR_INVALID_OPERAND or XML_XPATH_ERR_INVALID_TYPE. @{ */
OSTREL_PUBFUN void xmlXPathAddValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathSubValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathMultValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathDivValues(xmlXPathParserContextPtr ctxt);
OSTREL_PUBFUN void xmlXPathModValues(xmlXPathParserContextPtr ctxt);
/** @} */

/* ---- the rest of the core function library ----------------------------- */

/** The XPath function concat(string, string, ...): the concatenation of two
 * or more strings. Pops its arguments from ctxt and pushes the result, or
 * raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathConcatFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function contains(a, b): whether b occurs in a (the empty b
 * always does). Pops its arguments from ctxt and pushes the result, or
 * raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathContainsFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function id(object): the elements of the context's document
 * whose ID is one of the blank-separated tokens of the argument (of each
 * node's string value for a node-set). Pops its arguments from ctxt and
 * pushes the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathIdFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function lang(string): whether the xml:lang in scope at the
 * context node is that language or a sub-language of it, ignoring ASCII
 * case. Pops its arguments from ctxt and pushes the result, or raises an
 * XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathLangFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function local-name(node-set?): the local name of the first node
 * of the argument or of the context node ("" for an empty set). Pops its
 * arguments from ctxt and pushes the result, or raises an XPath error and
 * pushes nothing. */
OSTREL_PUBFUN void xmlXPathLocalNameFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function namespace-uri(node-set?): the namespace name of the
 * first node of the argument or of the context node ("" when none). Pops its
 * arguments from ctxt and pushes the result, or raises an XPath error and
 * pushes nothing. */
OSTREL_PUBFUN void xmlXPathNamespaceURIFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function normalize-space(string?): the argument or the context
 * node's string value with leading and trailing blanks removed and inner
 * runs of blanks made one space. Pops its arguments from ctxt and pushes the
 * result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathNormalizeFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function starts-with(a, b): whether a starts with b. Pops its
 * arguments from ctxt and pushes the result, or raises an XPath error and
 * pushes nothing. */
OSTREL_PUBFUN void xmlXPathStartsWithFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function substring(string, start, length?): the characters from
 * position start (rounded, from 1) on, length of them when given, as XPath
 * 1.0 defines it for NaN and infinities. Pops its arguments from ctxt and
 * pushes the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathSubstringFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function substring-before(a, b): the part of a before the first
 * occurrence of b, "" when b does not occur. Pops its arguments from ctxt
 * and pushes the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathSubstringBeforeFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function substring-after(a, b): the part of a after the first
 * occurrence of b, "" when b does not occur. Pops its arguments from ctxt
 * and pushes the result, or raises an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathSubstringAfterFunction(xmlXPathParserContextPtr ctxt, int nargs);
/** The XPath function translate(s, from, to): s with each character found in
 * from replaced by the character at the same place in to, or dropped when to
 * is shorter. Pops its arguments from ctxt and pushes the result, or raises
 * an XPath error and pushes nothing. */
OSTREL_PUBFUN void xmlXPathTranslateFunction(xmlXPathParserContextPtr ctxt, int nargs);

OSTREL_END_DECLS

#endif /* OSTREL_XPATH_H */
