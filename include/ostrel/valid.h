/* ostrel: DTD validation: the validation context record and its
 * callbacks. */
#ifndef OSTREL_VALID_H
#define OSTREL_VALID_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>

OSTREL_BEGIN_DECLS

/* printf-style receivers of validity errors and warnings; the first
 * argument is the context's callbackData. */
typedef void (*xmlValidityErrorFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
typedef void (*xmlValidityWarningFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);

/* Bits of xmlValidCtxt.flags. */
#define XML_VCTXT_DTD_DONE 1     /* one-time DTD checks have run */
#define XML_VCTXT_PARSER_OWNED 2 /* embedded in the parser context at callbackData */

/* One open element of push validation. */
struct _xmlValidState {
    xmlElementPtr element;  /* its declaration, NULL when undeclared */
    xmlNodePtr node;        /* the element node */
    xmlRegExecCtxtPtr exec; /* content-model run for element content */
};

/* The validation context, allocated alone or embedded in a parser
 * context. */
struct _xmlValidCtxt {
    void *callbackData;
    xmlValidityErrorFunc errorCallback;
    xmlValidityWarningFunc warningCallback;

    xmlNodePtr nodeTop;
    int nodeDepth;
    int nodeCapacity;
    xmlNodePtr *nodeStack;

    unsigned int flags;
    xmlDocPtr document;
    int isValid;

    xmlValidState *elementState;
    int stateDepth;
    int stateCapacity;
    xmlValidState *stateStack;

    xmlAutomataPtr automaton;
    xmlAutomataStatePtr buildState;
};

OSTREL_END_DECLS

#endif /* OSTREL_VALID_H */
