/* ostrel: regular expressions (XML Schema flavour) and finite automata.
 *
 * One compiled record, xmlRegexp, serves both uses: a pattern compiled with
 * xmlRegexpCompile and matched against whole strings, and an automaton over
 * strings built transition by transition (xmlNewAutomata ...
 * xmlAutomataCompile) and then fed one value at a time through an execution
 * context.  The records are opaque. */
#ifndef OSTREL_REGEXP_H
#define OSTREL_REGEXP_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/* Called for each transition taken on a pushed value.  The first argument
 * is the data pointer given to xmlRegNewExecCtxt; token is the transition
 * string, transdata the data given when the transition was built, inputdata
 * the data given with the push. */
typedef void (*xmlRegExecCallbacks)(xmlRegExecCtxtPtr exec, const xmlChar *token,
                                    void *transdata, void *inputdata);

/* Patterns. */
OSTREL_PUBFUN xmlRegexpPtr xmlRegexpCompile(const xmlChar *regexp);
OSTREL_PUBFUN void xmlRegFreeRegexp(xmlRegexpPtr regexp);
/* 1 when the whole string matches, 0 when not, negative on error. */
OSTREL_PUBFUN int xmlRegexpExec(xmlRegexpPtr comp, const xmlChar *value);
OSTREL_PUBFUN void xmlRegexpPrint(FILE *output, xmlRegexpPtr regexp);
/* 1 deterministic, 0 not, -1 on a NULL argument or memory failure. */
OSTREL_PUBFUN int xmlRegexpIsDeterminist(xmlRegexpPtr comp);

/* Execution contexts: values pushed one at a time; NULL ends the input. */
OSTREL_PUBFUN xmlRegExecCtxtPtr xmlRegNewExecCtxt(xmlRegexpPtr comp, xmlRegExecCallbacks callback,
                                              void *data);
OSTREL_PUBFUN void xmlRegFreeExecCtxt(xmlRegExecCtxtPtr exec);
OSTREL_PUBFUN int xmlRegExecPushString(xmlRegExecCtxtPtr exec, const xmlChar *value, void *data);
OSTREL_PUBFUN int xmlRegExecPushString2(xmlRegExecCtxtPtr exec, const xmlChar *value,
                                    const xmlChar *value2, void *data);
OSTREL_PUBFUN int xmlRegExecNextValues(xmlRegExecCtxtPtr exec, int *nbval, int *nbneg,
                                   xmlChar **values, int *terminal);
OSTREL_PUBFUN int xmlRegExecErrInfo(xmlRegExecCtxtPtr exec, const xmlChar **string, int *nbval,
                                int *nbneg, xmlChar **values, int *terminal);

/* Building automata. */
OSTREL_PUBFUN xmlAutomataPtr xmlNewAutomata(void);
OSTREL_PUBFUN void xmlFreeAutomata(xmlAutomataPtr am);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataGetInitState(xmlAutomataPtr am);
OSTREL_PUBFUN int xmlAutomataSetFinalState(xmlAutomataPtr am, xmlAutomataStatePtr state);
OSTREL_PUBFUN void xmlAutomataSetFlags(xmlAutomataPtr am, int flags);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewState(xmlAutomataPtr am);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewTransition(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token, void *data);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewTransition2(xmlAutomataPtr am,
                                                        xmlAutomataStatePtr from,
                                                        xmlAutomataStatePtr to,
                                                        const xmlChar *token,
                                                        const xmlChar *token2, void *data);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewNegTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                     xmlAutomataStatePtr to, const xmlChar *token,
                                                     const xmlChar *token2, void *data);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewCountTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token, int min, int max,
                                                       void *data);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewCountTrans2(xmlAutomataPtr am,
                                                        xmlAutomataStatePtr from,
                                                        xmlAutomataStatePtr to,
                                                        const xmlChar *token,
                                                        const xmlChar *token2, int min, int max,
                                                        void *data);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewOnceTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                      xmlAutomataStatePtr to,
                                                      const xmlChar *token, int min, int max,
                                                      void *data);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewOnceTrans2(xmlAutomataPtr am,
                                                       xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token,
                                                       const xmlChar *token2, int min, int max,
                                                       void *data);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewAllTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                     xmlAutomataStatePtr to, int lax);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewEpsilon(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                    xmlAutomataStatePtr to);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewCountedTrans(xmlAutomataPtr am,
                                                         xmlAutomataStatePtr from,
                                                         xmlAutomataStatePtr to, int counter);
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewCounterTrans(xmlAutomataPtr am,
                                                         xmlAutomataStatePtr from,
                                                         xmlAutomataStatePtr to, int counter);
OSTREL_PUBFUN int xmlAutomataNewCounter(xmlAutomataPtr am, int min, int max);
OSTREL_PUBFUN xmlRegexpPtr xmlAutomataCompile(xmlAutomataPtr am);
OSTREL_PUBFUN int xmlAutomataIsDeterminist(xmlAutomataPtr am);

OSTREL_END_DECLS

#endif /* OSTREL_REGEXP_H */
