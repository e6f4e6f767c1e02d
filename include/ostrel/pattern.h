/** @file
 * Streaming path patterns.
 *
 * A pattern is a restricted path (name tests joined by "/" and "//", an
 * optional attribute test at the end, alternatives separated by "|").  It
 * is compiled into two forms: a list of steps that tests a tree node from
 * the node upwards (xmlPatternMatch), and a small automaton that follows a
  * document read as start and end events (xmlStreamPush and friends).  A
 * compiled pattern may be shared by threads; a stream context is used by
 * one thread at a time. */
#ifndef OSTREL_PATTERN_H
#define OSTREL_PATTERN_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/dict.h>

OSTREL_BEGIN_DECLS

/** Compile flags. */
typedef enum {
    XML_PATTERN_DEFAULT = 0, /**< a relative pattern matches at any depth */
    XML_PATTERN_XPATH = 1, /**< a relative path starts at the context node */
    XML_PATTERN_XSSEL = 2, /**< schema identity-constraint selector */
    XML_PATTERN_XSFIELD = 4   /**< schema identity-constraint field */
} xmlPatternFlags;

/** Operations of a pattern step. */
typedef enum {
    XML_PATTERN_OP_END = 0, /**< end of the steps */
    XML_PATTERN_OP_ROOT = 1, /**< a leading "/" */
    XML_PATTERN_OP_ELEM = 2, /**< a name test, or "." */
    XML_PATTERN_OP_CHILD = 3, /**< a step written child::name */
    XML_PATTERN_OP_ATTR = 4, /**< an attribute test */
    XML_PATTERN_OP_PARENT = 5, /**< a "/" between steps */
    XML_PATTERN_OP_ANCESTOR = 6, /**< "//" */
    XML_PATTERN_OP_NS = 7, /**< p:* */
    XML_PATTERN_OP_ALL = 8 /**< "*" or child::* */
} xmlPatOp;

/** Automaton flag: the final step selects nodes of any type. */
#define XML_STREAM_FINAL_IS_ANY_NODE 0x4000
/** Automaton flag: the pattern is anchored at the root. */
#define XML_STREAM_FROM_ROOT 0x8000
/** Automaton flag: some step is reached through "//". */
#define XML_STREAM_DESC 0x10000

/** Automaton step flag: reached through "//". */
#define XML_STREAM_STEP_DESC 1
/** Automaton step flag: the last step of an alternative. */
#define XML_STREAM_STEP_FINAL 2
/** Automaton step flag: the first step of a pattern anchored at "/". */
#define XML_STREAM_STEP_ROOT 4
/** Automaton step flag: an attribute test. */
#define XML_STREAM_STEP_ATTR 8
/** Automaton step flag: a "." step after "//". */
#define XML_STREAM_STEP_NODE 0x10
/** Automaton step flag: a match of this step also selects the node. */
#define XML_STREAM_STEP_IN_SET 0x20
/** The node type that matches any node. */
#define XML_STREAM_ANY_NODE 100

/** One step of the tree-matching form. */
typedef struct _xmlPatternStep xmlPatternStep;
/** Pointer to a pattern step. */
typedef xmlPatternStep *xmlPatternStepPtr;
/** Pattern step record. */
struct _xmlPatternStep {
    int op; /**< an xmlPatOp */
    const xmlChar *value; /**< a name or a namespace name, or NULL */
    const xmlChar *value2; /**< a namespace name or NULL */
};

/** One step of the streaming automaton. */
typedef struct _xmlStreamStep xmlStreamStep;
/** Pointer to an automaton step. */
typedef xmlStreamStep *xmlStreamStepPtr;
/** Automaton step record. */
struct _xmlStreamStep {
    int flags; /**< XML_STREAM_STEP_* bits */
    const xmlChar *name; /**< local name, NULL for any */
    const xmlChar *ns; /**< namespace name or NULL */
    int nodeType; /**< 1 element, 2 attribute, XML_STREAM_ANY_NODE */
};

/** The streaming automaton of one alternative, owned by its pattern. */
typedef struct _xmlStreamComp xmlStreamComp;
/** Pointer to an automaton. */
typedef xmlStreamComp *xmlStreamCompPtr;
/** Automaton record. */
struct _xmlStreamComp {
    xmlDict *dict; /**< referenced, or NULL */
    int nbStep; /**< steps in use */
    int maxStep; /**< allocated steps */
    xmlStreamStepPtr steps; /**< the steps */
    int flags; /**< XML_STREAM_* bits */
};

/** A compiled pattern: one record per alternative, linked through next. */
typedef struct _xmlPattern xmlPattern;
/** Pointer to a compiled pattern. */
typedef xmlPattern *xmlPatternPtr;
/** Pattern record. */
struct _xmlPattern {
    void *data; /**< the caller's pointer */
    xmlDict *dict; /**< referenced while the pattern lives, or NULL */
    struct _xmlPattern *next; /**< next alternative */
    xmlChar *pattern; /**< freed with the record; left NULL here */
    int flags; /**< compile flags and origin bits */
    int nbStep; /**< steps in use */
    int maxStep; /**< allocated steps */
    xmlPatternStepPtr steps; /**< the tree-matching steps */
    xmlStreamCompPtr stream; /**< NULL when not streamable */
};

/** The state of one alternative while a document streams past. */
typedef struct _xmlStreamCtxt xmlStreamCtxt;
/** Pointer to a stream context. */
typedef xmlStreamCtxt *xmlStreamCtxtPtr;
/** Stream context record. */
struct _xmlStreamCtxt {
    struct _xmlStreamCtxt *next; /**< context of the next alternative */
    xmlStreamCompPtr comp; /**< owned by the pattern */
    int nbState; /**< states in use */
    int maxState; /**< allocated states */
    int level; /**< pushes not yet popped */
    int *states; /**< (step index, level) pairs */
    int flags; /**< the pattern's flags */
    int blockLevel; /**< -1, or the level from which this alternative is switched off */
};

/** Compiles text into a list of alternatives; the caller frees it with
 * xmlFreePattern; NULL for NULL or empty text and on any error.
 * namespaces holds (namespace name, prefix) pairs ended by a NULL
 * namespace name; the prefix xml needs no entry. */
OSTREL_PUBFUN xmlPatternPtr xmlPatterncompile(const xmlChar *pattern, xmlDict *dict, int flags,
                                          const xmlChar **namespaces);
/** Free a compiled pattern with all its alternatives. @{ */
OSTREL_PUBFUN void xmlFreePattern(xmlPatternPtr comp);
OSTREL_PUBFUN void xmlFreePatternList(xmlPatternPtr comp);
/** @} */
/** 1 when node matches an alternative, 0 when none does, -1 for NULL. */
OSTREL_PUBFUN int xmlPatternMatch(xmlPatternPtr comp, xmlNodePtr node);
/** 1 when every alternative can be streamed, 0 when one cannot, -1 for NULL. */
OSTREL_PUBFUN int xmlPatternStreamable(xmlPatternPtr comp);
/** The largest number of levels a match spans, -2 when unbounded ("//"),
 * -1 for NULL or a pattern that cannot be streamed. */
OSTREL_PUBFUN int xmlPatternMaxDepth(xmlPatternPtr comp);
/** The smallest number of levels a match spans, -1 for NULL or a pattern
 * that cannot be streamed. */
OSTREL_PUBFUN int xmlPatternMinDepth(xmlPatternPtr comp);
/** 1 when an alternative is anchored at the root, 0 when none is, -1 for
 * NULL or a pattern that cannot be streamed. */
OSTREL_PUBFUN int xmlPatternFromRoot(xmlPatternPtr comp);

/** Stream contexts, one per alternative, fed with start and end events; the
 * caller frees them with xmlFreeStreamCtxt; NULL when the pattern cannot
 * be streamed or on failure. */
OSTREL_PUBFUN xmlStreamCtxtPtr xmlPatternGetStreamCtxt(xmlPatternPtr comp);
/** Frees a stream context and those of the following alternatives. */
OSTREL_PUBFUN void xmlFreeStreamCtxt(xmlStreamCtxtPtr stream);
/** An element starts (NULL name and ns: a document starts); 1 when it is
 * selected, 0 when not, -1 on error. */
OSTREL_PUBFUN int xmlStreamPush(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns);
/** An attribute is presented; 1 when it is selected, 0 when not, -1 on error. */
OSTREL_PUBFUN int xmlStreamPushAttr(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns);
/** A node of nodeType starts; 1 when it is selected, 0 when not, -1 on error. */
OSTREL_PUBFUN int xmlStreamPushNode(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns,
                                int nodeType);
/** The last pushed node ends; 0, or -1 for NULL. */
OSTREL_PUBFUN int xmlStreamPop(xmlStreamCtxtPtr stream);
/** 1 when nodes of every type (text, comments...) must be pushed too, 0
 * when only elements and attributes matter, -1 for NULL. */
OSTREL_PUBFUN int xmlStreamWantsAnyNode(xmlStreamCtxtPtr stream);

OSTREL_END_DECLS

#endif /* OSTREL_PATTERN_H */
