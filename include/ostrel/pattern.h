/* ostrel: streaming path patterns.
 *
 * A pattern is a restricted path (name tests joined by "/" and "//", an
 * optional attribute test at the end, alternatives separated by "|").  It
 * is compiled into two forms: a list of steps that tests a tree node from
 * the node upwards (xmlPatternMatch), and a small automaton that follows a
 * document read as start and end events (xmlStreamPush and friends). */
#ifndef OSTREL_PATTERN_H
#define OSTREL_PATTERN_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/dict.h>

OSTREL_BEGIN_DECLS

/* Compile flags. */
typedef enum {
    XML_PATTERN_DEFAULT = 0, /* a relative pattern matches at any depth */
    XML_PATTERN_XPATH = 1,   /* a relative path starts at the context node */
    XML_PATTERN_XSSEL = 2,   /* schema identity-constraint selector */
    XML_PATTERN_XSFIELD = 4  /* schema identity-constraint field */
} xmlPatternFlags;

/* Operations of a pattern step. */
typedef enum {
    XML_PATTERN_OP_END = 0,
    XML_PATTERN_OP_ROOT = 1,
    XML_PATTERN_OP_ELEM = 2,
    XML_PATTERN_OP_CHILD = 3,
    XML_PATTERN_OP_ATTR = 4,
    XML_PATTERN_OP_PARENT = 5,
    XML_PATTERN_OP_ANCESTOR = 6,
    XML_PATTERN_OP_NS = 7,
    XML_PATTERN_OP_ALL = 8
} xmlPatOp;

/* Automaton flags. */
#define XML_STREAM_FINAL_IS_ANY_NODE 0x4000
#define XML_STREAM_FROM_ROOT 0x8000
#define XML_STREAM_DESC 0x10000

/* Automaton step flags and the any-node type. */
#define XML_STREAM_STEP_DESC 1
#define XML_STREAM_STEP_FINAL 2
#define XML_STREAM_STEP_ROOT 4
#define XML_STREAM_STEP_ATTR 8
#define XML_STREAM_STEP_NODE 0x10
#define XML_STREAM_STEP_IN_SET 0x20
#define XML_STREAM_ANY_NODE 100

typedef struct _xmlPatternStep xmlPatternStep;
typedef xmlPatternStep *xmlPatternStepPtr;
struct _xmlPatternStep {
    int op;               /* an xmlPatOp */
    const xmlChar *value;  /* a name or a namespace name, or NULL */
    const xmlChar *value2; /* a namespace name or NULL */
};

typedef struct _xmlStreamStep xmlStreamStep;
typedef xmlStreamStep *xmlStreamStepPtr;
struct _xmlStreamStep {
    int flags;           /* XML_STREAM_STEP_* */
    const xmlChar *name; /* local name, NULL for any */
    const xmlChar *ns;   /* namespace name or NULL */
    int nodeType;        /* 1 element, 2 attribute, XML_STREAM_ANY_NODE */
};

typedef struct _xmlStreamComp xmlStreamComp;
typedef xmlStreamComp *xmlStreamCompPtr;
struct _xmlStreamComp {
    xmlDict *dict; /* referenced, or NULL */
    int nbStep;
    int maxStep;
    xmlStreamStepPtr steps;
    int flags; /* XML_STREAM_* */
};

typedef struct _xmlPattern xmlPattern;
typedef xmlPattern *xmlPatternPtr;
struct _xmlPattern {
    void *data;               /* the caller's pointer */
    xmlDict *dict;            /* referenced while the pattern lives, or NULL */
    struct _xmlPattern *next; /* next alternative */
    xmlChar *pattern;         /* freed with the record; left NULL here */
    int flags;                /* compile flags and origin bits */
    int nbStep;
    int maxStep;
    xmlPatternStepPtr steps;
    xmlStreamCompPtr stream; /* NULL when not streamable */
};

typedef struct _xmlStreamCtxt xmlStreamCtxt;
typedef xmlStreamCtxt *xmlStreamCtxtPtr;
struct _xmlStreamCtxt {
    struct _xmlStreamCtxt *next; /* context of the next alternative */
    xmlStreamCompPtr comp;       /* owned by the pattern */
    int nbState;
    int maxState;
    int level;   /* pushes not yet popped */
    int *states; /* (step index, level) pairs */
    int flags;   /* the pattern's flags */
    int blockLevel;
};

/* Compiles text into a list of alternatives; NULL for NULL or empty text
 * and on any error.  namespaces holds (namespace name, prefix) pairs ended
 * by a NULL namespace name; the prefix xml needs no entry. */
XMLPUBFUN xmlPatternPtr xmlPatterncompile(const xmlChar *pattern, xmlDict *dict, int flags,
                                          const xmlChar **namespaces);
XMLPUBFUN void xmlFreePattern(xmlPatternPtr comp);
XMLPUBFUN void xmlFreePatternList(xmlPatternPtr comp);
/* 1 when node matches an alternative, 0 when none does, -1 for NULL. */
XMLPUBFUN int xmlPatternMatch(xmlPatternPtr comp, xmlNodePtr node);
XMLPUBFUN int xmlPatternStreamable(xmlPatternPtr comp);
XMLPUBFUN int xmlPatternMaxDepth(xmlPatternPtr comp);
XMLPUBFUN int xmlPatternMinDepth(xmlPatternPtr comp);
XMLPUBFUN int xmlPatternFromRoot(xmlPatternPtr comp);

/* Streams: one context per alternative, fed with start and end events. */
XMLPUBFUN xmlStreamCtxtPtr xmlPatternGetStreamCtxt(xmlPatternPtr comp);
XMLPUBFUN void xmlFreeStreamCtxt(xmlStreamCtxtPtr stream);
/* An element starts; NULL name and ns: a document starts. */
XMLPUBFUN int xmlStreamPush(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns);
XMLPUBFUN int xmlStreamPushAttr(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns);
XMLPUBFUN int xmlStreamPushNode(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns,
                                int nodeType);
XMLPUBFUN int xmlStreamPop(xmlStreamCtxtPtr stream);
XMLPUBFUN int xmlStreamWantsAnyNode(xmlStreamCtxtPtr stream);

OSTREL_END_DECLS

#endif /* OSTREL_PATTERN_H */
