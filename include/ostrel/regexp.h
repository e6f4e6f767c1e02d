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
XMLPUBFUN xmlRegexpPtr xmlRegexpCompile(const xmlChar *regexp);
XMLPUBFUN void xmlRegFreeRegexp(xmlRegexpPtr regexp);
/* 1 when the whole string matches, 0 when not, negative on error. */
XMLPUBFUN int xmlRegexpExec(xmlRegexpPtr comp, const xmlChar *value);
XMLPUBFUN void xmlRegexpPrint(FILE *output, xmlRegexpPtr regexp);
/* 1 deterministic, 0 not, -1 on a NULL argument or memory failure. */
XMLPUBFUN int xmlRegexpIsDeterminist(xmlRegexpPtr comp);

/* Execution contexts: values pushed one at a time; NULL ends the input. */
XMLPUBFUN xmlRegExecCtxtPtr xmlRegNewExecCtxt(xmlRegexpPtr comp, xmlRegExecCallbacks callback,
                                              void *data);
XMLPUBFUN void xmlRegFreeExecCtxt(xmlRegExecCtxtPtr exec);
XMLPUBFUN int xmlRegExecPushString(xmlRegExecCtxtPtr exec, const xmlChar *value, void *data);
XMLPUBFUN int xmlRegExecPushString2(xmlRegExecCtxtPtr exec, const xmlChar *value,
                                    const xmlChar *value2, void *data);
XMLPUBFUN int xmlRegExecNextValues(xmlRegExecCtxtPtr exec, int *nbval, int *nbneg,
                                   xmlChar **values, int *terminal);
XMLPUBFUN int xmlRegExecErrInfo(xmlRegExecCtxtPtr exec, const xmlChar **string, int *nbval,
                                int *nbneg, xmlChar **values, int *terminal);

/* Building automata. */
XMLPUBFUN xmlAutomataPtr xmlNewAutomata(void);
XMLPUBFUN void xmlFreeAutomata(xmlAutomataPtr am);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataGetInitState(xmlAutomataPtr am);
XMLPUBFUN int xmlAutomataSetFinalState(xmlAutomataPtr am, xmlAutomataStatePtr state);
XMLPUBFUN void xmlAutomataSetFlags(xmlAutomataPtr am, int flags);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewState(xmlAutomataPtr am);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewTransition(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token, void *data);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewTransition2(xmlAutomataPtr am,
                                                        xmlAutomataStatePtr from,
                                                        xmlAutomataStatePtr to,
                                                        const xmlChar *token,
                                                        const xmlChar *token2, void *data);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewNegTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                     xmlAutomataStatePtr to, const xmlChar *token,
                                                     const xmlChar *token2, void *data);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewCountTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token, int min, int max,
                                                       void *data);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewCountTrans2(xmlAutomataPtr am,
                                                        xmlAutomataStatePtr from,
                                                        xmlAutomataStatePtr to,
                                                        const xmlChar *token,
                                                        const xmlChar *token2, int min, int max,
                                                        void *data);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewOnceTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                      xmlAutomataStatePtr to,
                                                      const xmlChar *token, int min, int max,
                                                      void *data);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewOnceTrans2(xmlAutomataPtr am,
                                                       xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token,
                                                       const xmlChar *token2, int min, int max,
                                                       void *data);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewAllTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                     xmlAutomataStatePtr to, int lax);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewEpsilon(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                    xmlAutomataStatePtr to);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewCountedTrans(xmlAutomataPtr am,
                                                         xmlAutomataStatePtr from,
                                                         xmlAutomataStatePtr to, int counter);
XMLPUBFUN xmlAutomataStatePtr xmlAutomataNewCounterTrans(xmlAutomataPtr am,
                                                         xmlAutomataStatePtr from,
                                                         xmlAutomataStatePtr to, int counter);
XMLPUBFUN int xmlAutomataNewCounter(xmlAutomataPtr am, int min, int max);
XMLPUBFUN xmlRegexpPtr xmlAutomataCompile(xmlAutomataPtr am);
XMLPUBFUN int xmlAutomataIsDeterminist(xmlAutomataPtr am);

OSTREL_END_DECLS

#endif /* OSTREL_REGEXP_H */
