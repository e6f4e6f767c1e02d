// Building automata over strings transition by transition, as the DTD,
// XML Schema and RELAX NG validators do for content models.
#include "valid/regexp.hpp"
#include "valid/valid_tables.hpp"

#include "core/error.hpp"
#include "core/util.hpp"

#include <cstdio>

namespace ostrel::rx {
namespace {

// Builds an automaton over string tokens, then compiles it into a regexp. The public transition
// functions check their arguments, make an atom if they need one, and pass it to a helper that
// gives it to the automaton, links from to the target (a new state when to is NULL), makes the
// target current and returns it, so calls can be chained. Repetition uses numbered counters that
// transitions increment or test. Once the automaton's error is set, building and compiling return
// failure. The start state exists from creation; final states must be marked before compiling.
xmlAutomataState *newPushedState(xmlAutomata *am) {
    xmlAutomataState *s = newState(am);
    // The automaton owns a state once it is pushed, so one that could not be pushed is freed here.
    if (s && !pushState(am, s)) {
        freeState(s);
        return nullptr;
    }
    return s;
}

// A string atom for token, or "token|token2" when token2 is non-empty.
Atom *stringAtom(xmlAutomata *am, const xmlChar *token, const xmlChar *token2, void *data) {
    Atom *atom = newAtom(am, STRING);
    if (!atom) return nullptr;
    if (token2 && *token2) {
        size_t l1 = std::strlen(reinterpret_cast<const char *>(token));
        size_t l2 = std::strlen(reinterpret_cast<const char *>(token2));
        // Room for both tokens, the separator and the terminator: "ab" and "c" take 2 + 1 + 2 = 5
        // bytes. The second copy brings the terminator along.
        atom->value = static_cast<xmlChar *>(xmlMallocAtomic(l1 + l2 + 2));
        if (atom->value) {
            std::memcpy(atom->value, token, l1);
            atom->value[l1] = '|';
            std::memcpy(atom->value + l1 + 1, token2, l2 + 1);
        }
    } else {
        atom->value = dupStr(token);
    }
    // One check covers both ways of making the value.
    if (!atom->value) {
        freeAtom(atom);
        memoryError(am, "allocating atom");
        return nullptr;
    }
    // The caller's pointer is stored as it is, without a copy.
    atom->data = data;
    return atom;
}

// Hands the atom to the automaton; it is freed on failure.
bool adopt(xmlAutomata *am, Atom *atom) {
    // A NULL atom counts as failure, which lets callers pass the result of stringAtom straight in.
    if (!atom) return false;
    if (!pushAtom(am, atom)) {
        freeAtom(atom);
        return false;
    }
    return true;
}

bool usable(xmlAutomata *am, xmlAutomataState *from) { return am && from && !am->error; }

xmlAutomataState *targetOrNew(xmlAutomata *am, xmlAutomataState *to) {
    return to ? to : newPushedState(am);
}

xmlAutomataState *plainTransition(xmlAutomata *am, xmlAutomataState *from, xmlAutomataState *to,
                                  Atom *atom) {
    // Adoption comes first: from here on the automaton owns the atom, so the later failures return
    // without freeing it. A target state created before such a failure likewise stays with the
    // automaton.
    if (!adopt(am, atom)) return nullptr;
    if (!(to = targetOrNew(am, to))) return nullptr;
    if (!addTransition(am, from, atom, to, -1, -1)) return nullptr;
    am->currentState = to;
    return to;
}

// A run of min..max values equal to the atom, from `from` to `to`.  With
// from == to the counter alone limits the repetitions (the "all" groups
// loop on one state).  Otherwise a repetition state M carries the run:
// from -atom-> M, M -atom-> M, and M leaves for `to` once the counter is
// within its bounds, so that successive pushes can continue the run.
// `once` adds a second counter (1, 1) that lets the run happen only once.
xmlAutomataState *repeatedTransition(xmlAutomata *am, xmlAutomataState *from,
                                     xmlAutomataState *to, Atom *atom, int min, int max,
                                     bool once) {
    // The atom's own minimum is at least 1; the empty run is handled by the epsilon at the end.
    atom->min = min == 0 ? 1 : min;
    atom->max = max;
    atom->quantifier = once ? Q_ONCEONLY : Q_RANGE;
    if (!adopt(am, atom)) return nullptr;
    if (!(to = targetOrNew(am, to))) return nullptr;
    int run = newCounter(am);
    if (run < 0) return nullptr;
    // With `once` this (1, 1) setting stays in force for the single-transition case, while the
    // requested bounds are kept in the atom. The longer form below overwrites it.
    am->counters[run] = Counter{once ? 1 : min, once ? 1 : max};
    // A loop on one state, or at most one value, needs no state M: a single counted transition
    // does.
    if (from == to || max == 1) {
        if (!addTransition(am, from, atom, to, run, -1)) return nullptr;
    } else {
        // Without `once`, entry and loop share one counter. For 2..4, from -> M brings it to 1,
        // each turn on M adds one, and the exit opens at 2 and stays open through 4.
        int first = run;
        if (once) {
            // The once-counter guards entry; the run counter counts values.
            first = newCounter(am);
            if (first < 0) return nullptr;
            am->counters[first] = Counter{1, 1};
            // Entry is counted on the other counter, so the run sees one value fewer: 2..4 becomes
            // 1..3 turns on M after the first value. Neither bound goes negative, because `once`
            // callers require min >= 1 and this branch has max above 1.
            am->counters[run] = Counter{min - 1, max - 1};
        }
        xmlAutomataState *m = newPushedState(am);
        // The exit is an epsilon that tests the run counter without incrementing it; both atom
        // transitions increment and test nothing.
        if (!m || !addTransition(am, from, atom, m, first, -1) ||
            !addTransition(am, m, atom, m, run, -1) ||
            !addTransition(am, m, nullptr, to, -1, run))
            return nullptr;
    }
    // Zero occurrences: an unguarded epsilon goes past the run and touches no counter.
    if (min == 0 && !addTransition(am, from, nullptr, to, -1, -1)) return nullptr;
    am->currentState = to;
    return to;
}

// The last two arguments differ in effect: counter is incremented when the transition is taken,
// count is a guard on taking it, and -1 means none.
xmlAutomataState *epsilonTo(xmlAutomata *am, xmlAutomataState *from, xmlAutomataState *to,
                            int counter, int count) {
    if (!(to = targetOrNew(am, to))) return nullptr;
    if (!addTransition(am, from, nullptr, to, counter, count)) return nullptr;
    am->currentState = to;
    return to;
}

}  // namespace
}  // namespace ostrel::rx

using namespace ostrel;
using namespace ostrel::rx;

extern "C" {

xmlAutomataPtr xmlNewAutomata(void) {
    // The same context record serves the pattern parser; with no pattern, the graph comes from the
    // calls below.
    xmlAutomata *am = newParserCtxt(nullptr);
    if (!am) return nullptr;
    xmlAutomataState *init = newPushedState(am);
    if (!init) {
        freeParserCtxt(am);
        return nullptr;
    }
    init->kind = ST_START;
    am->initState = am->currentState = init;
    return am;
}

void xmlFreeAutomata(xmlAutomataPtr am) { freeParserCtxt(am); }

xmlAutomataStatePtr xmlAutomataGetInitState(xmlAutomataPtr am) { return am ? am->initState : nullptr; }

int xmlAutomataSetFinalState(xmlAutomataPtr am, xmlAutomataStatePtr state) {
    if (!am || !state) return -1;
    // Replaces the state's kind, so the initial state loses ST_START when marked; initState still
    // identifies it.
    state->kind = ST_FINAL;
    return 0;
}

void xmlAutomataSetFlags(xmlAutomataPtr am, int flags) {
    // Flags accumulate; a bit once set cannot be cleared through this call.
    if (am) am->flags |= flags;
}

xmlAutomataStatePtr xmlAutomataNewState(xmlAutomataPtr am) {
    if (!am || am->error) return nullptr;
    // The state starts unconnected and does not become the current one, unlike the target of a new
    // transition.
    return newPushedState(am);
}

xmlAutomataStatePtr xmlAutomataNewTransition(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                             xmlAutomataStatePtr to, const xmlChar *token,
                                             void *data) {
    if (!usable(am, from) || !token) return nullptr;
    return plainTransition(am, from, to, stringAtom(am, token, nullptr, data));
}

xmlAutomataStatePtr xmlAutomataNewTransition2(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                              xmlAutomataStatePtr to, const xmlChar *token,
                                              const xmlChar *token2, void *data) {
    if (!usable(am, from) || !token) return nullptr;
    // The two tokens become one value, "a|b"; an empty or NULL token2 gives the same atom as the
    // single-token form.
    return plainTransition(am, from, to, stringAtom(am, token, token2, data));
}

xmlAutomataStatePtr xmlAutomataNewNegTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                           xmlAutomataStatePtr to, const xmlChar *token,
                                           const xmlChar *token2, void *data) {
    if (!usable(am, from) || !token) return nullptr;
    Atom *atom = stringAtom(am, token, token2, data);
    if (!atom) return nullptr;
    atom->negated = 1;
    char text[200];
    std::snprintf(text, sizeof(text), "not %s", reinterpret_cast<const char *>(atom->value));
    // The readable form of the negation, "not a|b" for tokens a and b, is kept beside the plain
    // value.
    atom->negatedValue = dupStr(reinterpret_cast<const xmlChar *>(text));
    if (!atom->negatedValue) {
        // The atom has not been adopted yet, so it must be freed here.
        freeAtom(atom);
        memoryError(am, "allocating atom");
        return nullptr;
    }
    return plainTransition(am, from, to, atom);
}

xmlAutomataStatePtr xmlAutomataNewCountTrans2(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                              xmlAutomataStatePtr to, const xmlChar *token,
                                              const xmlChar *token2, int min, int max,
                                              void *data) {
    // A minimum of 0 is allowed, but the maximum must be at least 1. Checking before the atom is
    // made leaves nothing to free.
    if (!usable(am, from) || !token || min < 0 || max < min || max < 1) return nullptr;
    Atom *atom = stringAtom(am, token, token2, data);
    if (!atom) return nullptr;
    return repeatedTransition(am, from, to, atom, min, max, false);
}

xmlAutomataStatePtr xmlAutomataNewCountTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                             xmlAutomataStatePtr to, const xmlChar *token,
                                             int min, int max, void *data) {
    return xmlAutomataNewCountTrans2(am, from, to, token, nullptr, min, max, data);
}

xmlAutomataStatePtr xmlAutomataNewOnceTrans2(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                             xmlAutomataStatePtr to, const xmlChar *token,
                                             const xmlChar *token2, int min, int max,
                                             void *data) {
    // Stricter than the counted form: a minimum of 0 is refused, since the once form subtracts 1
    // from both bounds. max >= min then also keeps max at 1 or more.
    if (!usable(am, from) || !token || min < 1 || max < min) return nullptr;
    Atom *atom = stringAtom(am, token, token2, data);
    if (!atom) return nullptr;
    return repeatedTransition(am, from, to, atom, min, max, true);
}

xmlAutomataStatePtr xmlAutomataNewOnceTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                            xmlAutomataStatePtr to, const xmlChar *token,
                                            int min, int max, void *data) {
    return xmlAutomataNewOnceTrans2(am, from, to, token, nullptr, min, max, data);
}

xmlAutomataStatePtr xmlAutomataNewAllTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                           xmlAutomataStatePtr to, int lax) {
    if (!usable(am, from)) return nullptr;
    // The marker takes the place of a guard counter's number in count. It lies above the counter
    // numbers, so the two cannot be confused.
    return epsilonTo(am, from, to, -1, lax ? kCountAllLax : kCountAll);
}

xmlAutomataStatePtr xmlAutomataNewEpsilon(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                          xmlAutomataStatePtr to) {
    if (!usable(am, from)) return nullptr;
    return epsilonTo(am, from, to, -1, -1);
}

xmlAutomataStatePtr xmlAutomataNewCountedTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                               xmlAutomataStatePtr to, int counter) {
    if (!usable(am, from) || counter < 0 || counter >= am->counterCount) return nullptr;
    // Taking this epsilon increments the counter. Its near-namesake xmlAutomataNewCounterTrans
    // tests the counter instead; swapping them changes what the automaton accepts.
    return epsilonTo(am, from, to, counter, -1);
}

xmlAutomataStatePtr xmlAutomataNewCounterTrans(xmlAutomataPtr am, xmlAutomataStatePtr from,
                                               xmlAutomataStatePtr to, int counter) {
    if (!usable(am, from) || counter < 0 || counter >= am->counterCount) return nullptr;
    // The guard side: the epsilon is open while the counter is within its bounds, and taking it
    // does not count.
    return epsilonTo(am, from, to, -1, counter);
}

// Returns the number that the two functions above take. The bounds are stored as given, with no
// check.
int xmlAutomataNewCounter(xmlAutomataPtr am, int min, int max) {
    if (!am || am->error) return -1;
    int c = newCounter(am);
    if (c < 0) return -1;
    am->counters[c] = Counter{min, max};
    return c;
}

xmlRegexpPtr xmlAutomataCompile(xmlAutomataPtr am) {
    if (!am || am->error || am->stateCount == 0) return nullptr;
    // Reduction frees states that become unreachable, so state pointers obtained while building
    // must not be used after this call.
    eliminateEpsilons(am);
    // The reduction returns nothing, so the error field is the way to learn that it failed.
    if (am->error) return nullptr;
    // The graph changed: a verdict taken before the reduction is stale.
    am->determinist = -1;
    // The graph moves into the result, so am is no longer a base for further building.
    return regexpFromContext(am);
}

int xmlAutomataIsDeterminist(xmlAutomataPtr am) {
    if (!am) return -1;
    // Checked on the graph as built so far; the verdict is not kept, since
    // more transitions may follow and compilation rechecks after reduction.
    int ret = computeDeterminism(am);
    am->determinist = -1;
    return ret;
}

}  // extern "C"
