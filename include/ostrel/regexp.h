/** @file
 * Regular expressions (XML Schema flavour) and finite automata.
 *
 * One compiled record, xmlRegexp, serves both uses: a pattern compiled with
 * xmlRegexpCompile and matched against whole strings (there are no
 * anchors: the whole string must match), and an automaton over strings
 * built transition by transition (xmlNewAutomata ... xmlAutomataCompile)
 * and then fed one value at a time through an execution context.  The
 * records are opaque.
 *
 * A compiled xmlRegexp is read-only and may be shared by threads; an
 * execution context and an automaton being built belong to one thread at
 * a time.  Compile errors are reported in domain XML_DOMAIN_REGEXP. */
#ifndef OSTREL_REGEXP_H
#define OSTREL_REGEXP_H

#include <ostrel/version.h>
#include <ostrel/types.h>
#include <ostrel/strings.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/** Called for each transition taken on a pushed value: exec is the data
 * pointer given to xmlRegNewExecCtxt (passed in that slot), token the
 * transition's string, transdata the data given when the transition was
 * built, inputdata the data given with the push. */
typedef void (*xmlRegExecCallbacks)(xmlRegExecCtxtPtr exec, const xmlChar *token,
                                    void *transdata, void *inputdata);

/** Compiles an XML Schema regular expression.  The caller frees the result
 * with xmlRegFreeRegexp; NULL on a syntax error (reported), for NULL, for a
 * pattern whose automaton would grow far beyond any real pattern's, or on
 * allocation failure. */
OSTREL_PUBFUN xmlRegexpPtr xmlRegexpCompile(const xmlChar *regexp);
/** Frees a compiled expression or automaton.  NULL is ignored. */
OSTREL_PUBFUN void xmlRegFreeRegexp(xmlRegexpPtr regexp);
/** Matches value against a compiled pattern: 1 when the whole string matches,
 * 0 when it does not, negative on error (NULL arguments, an automaton
 * compiled from xmlAutomataCompile into its table form, allocation failure). */
OSTREL_PUBFUN int xmlRegexpExec(xmlRegexpPtr comp, const xmlChar *value);
/** Writes a description of the compiled record (atoms, states, transitions)
 * to output, for debugging. */
OSTREL_PUBFUN void xmlRegexpPrint(FILE *output, xmlRegexpPtr regexp);
/** 1 when the compiled record is deterministic, 0 when not, -1 for NULL or
 * allocation failure. */
OSTREL_PUBFUN int xmlRegexpIsDeterminist(xmlRegexpPtr comp);

/** A new execution context running comp from its start state; callback (or
 * NULL) is called with data on the transitions taken.  The caller frees it
 * with xmlRegFreeExecCtxt, before comp; NULL for NULL comp or on allocation
 * failure. */
OSTREL_PUBFUN xmlRegExecCtxtPtr xmlRegNewExecCtxt(xmlRegexpPtr comp, xmlRegExecCallbacks callback,
                                              void *data);
/** Frees an execution context.  NULL is ignored. */
OSTREL_PUBFUN void xmlRegFreeExecCtxt(xmlRegExecCtxtPtr exec);
/** Feeds one value (NULL: the end of the input), with data handed to the
 * callback.  1 when the automaton is now in a final state, 0 when the value
 * was accepted but the state is not final, negative when it was rejected or
 * on error (later pushes return the same). */
OSTREL_PUBFUN int xmlRegExecPushString(xmlRegExecCtxtPtr exec, const xmlChar *value, void *data);
/** As xmlRegExecPushString for the pair value|value2 (a namespace-qualified
 * name); a NULL value2 pushes value alone. */
OSTREL_PUBFUN int xmlRegExecPushString2(xmlRegExecCtxtPtr exec, const xmlChar *value,
                                    const xmlChar *value2, void *data);
/** Lists the values acceptable in the current state: on entry *nbval is the
 * room in values; on return values holds *nbval acceptable strings followed
 * by *nbneg strings that lead nowhere, all owned by the compiled record, and
 * *terminal tells whether the state is final.  0, or -1 for bad arguments. */
OSTREL_PUBFUN int xmlRegExecNextValues(xmlRegExecCtxtPtr exec, int *nbval, int *nbneg,
                                   xmlChar **values, int *terminal);
/** As xmlRegExecNextValues for the state where the run failed; *string (when
 * string is not NULL) receives the value that failed, or NULL while the run
 * is fine.  0, or -1 for bad arguments. */
OSTREL_PUBFUN int xmlRegExecErrInfo(xmlRegExecCtxtPtr exec, const xmlChar **string, int *nbval,
                                int *nbneg, xmlChar **values, int *terminal);

/** A new automaton with a start state.  The caller frees it with
 * xmlFreeAutomata; NULL on allocation failure. */
OSTREL_PUBFUN xmlAutomataPtr xmlNewAutomata(void);
/** Frees an automaton and its states (not the regexp compiled from it).  NULL
 * is ignored. */
OSTREL_PUBFUN void xmlFreeAutomata(xmlAutomataPtr am);
/** The start state of am (owned by am), or NULL for NULL. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataGetInitState(xmlAutomataPtr am);
/** Marks state as final; 0, or -1 for NULL arguments. */
OSTREL_PUBFUN int xmlAutomataSetFinalState(xmlAutomataPtr am, xmlAutomataStatePtr state);
/** Adds flags to am (1: transition strings are unique and may be compared by
 * address). */
OSTREL_PUBFUN void xmlAutomataSetFlags(xmlAutomataPtr am, int flags);
/** A new state of am (owned by am), or NULL on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewState(xmlAutomataPtr am);
/** Adds a transition from from on the string token (copied); data is handed
 * back to the execution callback. Goes to to, or to a new state when to is
 * NULL; returns the target state (owned by am), or NULL for bad arguments or
 * on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewTransition(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token, void *data);
/** Adds a transition from from on token and token2 joined as token|token2 (a
 * namespace-qualified name; a NULL or empty token2 counts as absent). Goes
 * to to, or to a new state when to is NULL; returns the target state (owned
 * by am), or NULL for bad arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewTransition2(xmlAutomataPtr am,
                                                        xmlAutomataStatePtr from,
                                                        xmlAutomataStatePtr to,
                                                        const xmlChar *token,
                                                        const xmlChar *token2, void *data);
/** Adds a transition from from on any value except token (joined with token2
 * as for xmlAutomataNewTransition2). Goes to to, or to a new state when to
 * is NULL; returns the target state (owned by am), or NULL for bad arguments
 * or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewNegTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                     xmlAutomataStatePtr to, const xmlChar *token,
                                                     const xmlChar *token2, void *data);
/** Adds a transition from from on token that may be taken min to max times (0
 * <= min <= max, max >= 1), through a new counter. Goes to to, or to a new
 * state when to is NULL; returns the target state (owned by am), or NULL for
 * bad arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewCountTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token, int min, int max,
                                                       void *data);
/** As xmlAutomataNewCountTrans on token|token2. Goes to to, or to a new state
 * when to is NULL; returns the target state (owned by am), or NULL for bad
 * arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewCountTrans2(xmlAutomataPtr am,
                                                        xmlAutomataStatePtr from,
                                                        xmlAutomataStatePtr to,
                                                        const xmlChar *token,
                                                        const xmlChar *token2, int min, int max,
                                                        void *data);
/** As xmlAutomataNewCountTrans, but the whole repetition is taken at once (1
 * <= min <= max). Goes to to, or to a new state when to is NULL; returns the
 * target state (owned by am), or NULL for bad arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewOnceTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                      xmlAutomataStatePtr to,
                                                      const xmlChar *token, int min, int max,
                                                      void *data);
/** As xmlAutomataNewOnceTrans on token|token2. Goes to to, or to a new state
 * when to is NULL; returns the target state (owned by am), or NULL for bad
 * arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewOnceTrans2(xmlAutomataPtr am,
                                                       xmlAutomataStatePtr from,
                                                       xmlAutomataStatePtr to,
                                                       const xmlChar *token,
                                                       const xmlChar *token2, int min, int max,
                                                       void *data);
/** Adds the exit of an all group from from: an epsilon transition allowed
 * once every counter of the state is within its bounds (lax nonzero:
 * allowed at the end of the input instead).  Goes to to, or to a new state
 * when to is NULL; returns the target state (owned by am), or NULL for bad
 * arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewAllTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                     xmlAutomataStatePtr to, int lax);
/** Adds an epsilon transition from from. Goes to to, or to a new state when
 * to is NULL; returns the target state (owned by am), or NULL for bad
 * arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewEpsilon(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                                    xmlAutomataStatePtr to);
/** Adds an epsilon transition from from that increments counter. Goes to to,
 * or to a new state when to is NULL; returns the target state (owned by am),
 * or NULL for bad arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewCountedTrans(xmlAutomataPtr am,
                                                         xmlAutomataStatePtr from,
                                                         xmlAutomataStatePtr to, int counter);
/** Adds an epsilon transition from from allowed only while counter is within
 * its bounds; taking it resets the counter. Goes to to, or to a new state
 * when to is NULL; returns the target state (owned by am), or NULL for bad
 * arguments or on failure. */
OSTREL_PUBFUN xmlAutomataStatePtr xmlAutomataNewCounterTrans(xmlAutomataPtr am,
                                                         xmlAutomataStatePtr from,
                                                         xmlAutomataStatePtr to, int counter);
/** A new counter of am allowing min to max passes; its number, or -1 on
 * failure. */
OSTREL_PUBFUN int xmlAutomataNewCounter(xmlAutomataPtr am, int min, int max);
/** Compiles the automaton into a new record the caller frees with
 * xmlRegFreeRegexp (am stays the caller's).  NULL when am carries an error
 * or on allocation failure. */
OSTREL_PUBFUN xmlRegexpPtr xmlAutomataCompile(xmlAutomataPtr am);
/** 1 when the automaton built so far is deterministic, 0 when not, -1 for
 * NULL or failure. */
OSTREL_PUBFUN int xmlAutomataIsDeterminist(xmlAutomataPtr am);

OSTREL_END_DECLS

#endif /* OSTREL_REGEXP_H */
