// Internal records and helpers of the regular-expression engine, shared by
// the parser (regexp_parse.cpp), the compiler (regexp_compile.cpp), the
// matchers (regexp_exec.cpp), the automaton builder (regexp_automata.cpp)
// and the dump (regexp_dump.cpp).
#pragma once

#include <ostrel/regexp.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>

#include <cstdint>
#include <cstring>

#include "text/utf8.hpp"

namespace ostrel::rx {

// Atom types; the numbers are part of the dump format and of the
// determinism rules.
enum AtomType : int {
    EPSILON = 1, CHARVAL, RANGES, SUBEXPR, STRING, ANYCHAR,
    ANYSPACE, NOTSPACE, INITNAME, NOTINITNAME, NAMECHAR, NOTNAMECHAR,
    DECIMAL, NOTDECIMAL, REALCHAR, NOTREALCHAR,
    LETTER = 100, LETTER_UPPERCASE, LETTER_LOWERCASE, LETTER_TITLECASE,
    LETTER_MODIFIER, LETTER_OTHERS,
    MARK, MARK_NONSPACING, MARK_SPACECOMBINING, MARK_ENCLOSING,
    NUMBER, NUMBER_DECIMAL, NUMBER_LETTER, NUMBER_OTHERS,
    PUNCT, PUNCT_CONNECTOR, PUNCT_DASH, PUNCT_OPEN, PUNCT_CLOSE,
    PUNCT_INITQUOTE, PUNCT_FINQUOTE, PUNCT_OTHERS,
    SEPAR, SEPAR_SPACE, SEPAR_LINE, SEPAR_PARA,
    SYMBOL, SYMBOL_MATH, SYMBOL_CURRENCY, SYMBOL_MODIFIER, SYMBOL_OTHERS,
    OTHER, OTHER_CONTROL, OTHER_FORMAT, OTHER_PRIVATE, OTHER_NA,
    BLOCK
};

enum Quantifier : int { Q_EPSILON = 1, Q_ONCE, Q_OPT, Q_MULT, Q_PLUS, Q_ONCEONLY, Q_ALL, Q_RANGE };

enum StateKind : int { ST_START = 1, ST_FINAL, ST_TRANS, ST_SINK, ST_REMOVED };

// Class member negation: 0 positive, 1 under a leading circumflex, 2 in a
// subtracted group, 3 in a subtracted group that is itself negated.
enum MemberNegation : int { NEG_NONE = 0, NEG_CLASS = 1, NEG_SUBTRACT = 2, NEG_SUBTRACT_NEGATED = 3 };

// Markers for the `count` of an "all" transition; above any counter number.
constexpr int kCountAll = 0x7FFFFFF0;
constexpr int kCountAllLax = 0x7FFFFFF1;

constexpr int kCompileError = 1450;  // domain 14: "failed to compile"
constexpr int kMaxDepth = 50;

struct Range {
    int negated;        // MemberNegation
    int type;           // CHARVAL for [start, end], else a class type
    int start, end;
    xmlChar *blockName;
    int complement;     // \P inside a class: the member stands for the complement
};

struct Atom {
    int number;
    int type;
    int quantifier;
    int min, max;
    xmlChar *value;          // STRING value, BLOCK name
    xmlChar *negatedValue;   // "not <value>" for negated strings
    int negated;
    int codepoint;
    xmlAutomataState *start, *groupEntry, *stop;
    int rangeCapacity, rangeCount;
    Range **ranges;
    void *data;
    // Group ends by number: the state pointers above do not survive epsilon
    // reduction, which frees unreachable states; the dump uses these.
    int startNumber, stopNumber;
};

struct Counter {
    int min, max;
};

struct Transition {
    Atom *atom;    // NULL: epsilon
    int to;        // -1 removed, -2 removed by epsilon reduction
    int counter;   // incremented when taken, or -1
    int count;     // guard counter, kCountAll/kCountAllLax, or -1
    int nondeterministic;
};

struct Simulation;

}  // namespace ostrel::rx

struct _xmlAutomataState {
    int kind;
    int mark;
    int markDeterminism;
    int reached;
    int number;
    int transitionCapacity, transitionCount;
    ostrel::rx::Transition *transitions;
    int incomingCapacity, incomingCount;
    int *incoming;
    // Past a few transitions, an open-addressing index of them (numbers
    // + 1, 0 empty) that finds an exact duplicate without a scan
    // (regexp_parse.cpp, addTransition).
    int *duplicateIndex;
    int duplicateIndexCapacity;
};

struct _xmlRegexp {
    xmlChar *pattern;
    int stateCount;
    xmlAutomataState **states;
    int atomCount;
    ostrel::rx::Atom **atoms;
    int counterCount;
    ostrel::rx::Counter *counters;
    int determinist;
    int flags;
    int compactStateCount;
    int *compact;
    void **transitionData;
    int stringCount;
    xmlChar **strings;
    // What the graph matchers need to know of the counters, worked out at
    // compile time (regexp_exec.cpp, "counter roles"): per counter its
    // lead, the lead's cap, whether it is only capped, then the capped-only
    // leads; and the work allowed per input character.
    int *counterRoles;
    int cappedCount;
    int workPerChar;
};

struct _xmlAutomata {
    xmlChar *pattern;
    const xmlChar *cursor;
    int error;
    int negation;
    xmlAutomataState *initState, *endState, *currentState;
    ostrel::rx::Atom *currentAtom;
    int atomCapacity, atomCount;
    ostrel::rx::Atom **atoms;
    int stateCapacity, stateCount;
    xmlAutomataState **states;
    int counterCapacity, counterCount;
    ostrel::rx::Counter *counters;
    int determinist;
    int negatedTransitionCount;
    int flags;
    int depth;
    // Transitions epsilon reduction may still copy for a pattern (0: no
    // limit, as for automata built through the API).
    long long closureBudget;
};

struct _xmlRegExecCtxt {
    int status;
    int determinist;
    xmlRegexp *regexp;
    xmlRegExecCallbacks callback;
    void *callbackData;
    xmlAutomataState *state;
    int transitionIndex;
    int repeatCount;
    int *counts;
    int inputIndex;
    const xmlChar *inputString;
    int errorStateNumber;
    xmlAutomataState *errorState;
    xmlChar *errorString;
    int *errorCounts;
    int pushCount;
    // The set of configurations of a graph-form run (regexp_exec.cpp,
    // "configuration sets"), made on the first push.
    ostrel::rx::Simulation *sim;
};

namespace ostrel::rx {

// --- errors ---------------------------------------------------------------
void compileError(xmlAutomata *ctxt, const char *text);
void memoryError(xmlAutomata *ctxt, const char *what);

// n uninitialized objects from xmlMalloc (at least one byte), or NULL.
template <typename T>
T *allocN(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) return nullptr;
    size_t bytes = n * sizeof(T);
    return static_cast<T *>(xmlMalloc(bytes > 0 ? bytes : 1));
}

// --- construction (regexp_parse.cpp) --------------------------------------
// Doubles a plain array's capacity from `initial` when full.
template <typename T>
bool growArray(T *&items, int &capacity, int count, int initial) {
    if (count < capacity) return true;
    int cap = capacity ? capacity * 2 : initial;
    if (cap <= capacity) return false;
    void *p = xmlRealloc(items, static_cast<size_t>(cap) * sizeof(T));
    if (!p) return false;
    items = static_cast<T *>(p);
    capacity = cap;
    return true;
}

xmlAutomata *newParserCtxt(const xmlChar *pattern);
void freeParserCtxt(xmlAutomata *ctxt);
Atom *newAtom(xmlAutomata *ctxt, int type);
void freeAtom(Atom *atom);
xmlAutomataState *newState(xmlAutomata *ctxt);
void freeState(xmlAutomataState *state);
bool pushState(xmlAutomata *ctxt, xmlAutomataState *state);
bool pushAtom(xmlAutomata *ctxt, Atom *atom);
int newCounter(xmlAutomata *ctxt);
bool addTransition(xmlAutomata *ctxt, xmlAutomataState *from, Atom *atom,
                   xmlAutomataState *to, int counter, int count);
// Adds an epsilon from `from` to `to` (a new state when NULL) and makes
// the target current; false on failure.
bool epsilonTransition(xmlAutomata *ctxt, xmlAutomataState *from, xmlAutomataState *to);
// Parses ctxt->pattern into the context's graph; false on error.
bool parsePattern(xmlAutomata *ctxt);

// --- compilation (regexp_compile.cpp) -------------------------------------
void eliminateEpsilons(xmlAutomata *ctxt);
int computeDeterminism(xmlAutomata *ctxt);
// Moves the context's graph into a new compiled record (or its compact
// table); NULL on failure, the context then still owns what is left.
xmlRegexp *regexpFromContext(xmlAutomata *ctxt);
int atomsMayOverlap(Atom *a1, Atom *a2, int flags);

// --- matching (regexp_exec.cpp) -------------------------------------------
// Works out the counter roles and the work allowance of a graph-form
// regexp (fields counterRoles..workPerChar); false when out of memory.
bool analyzeGraph(xmlRegexp *re);
// Whether `atom` accepts code point c: 1, 0, or -1 on a check error.
int checkCharAtom(const Atom *atom, int c);
// Whether class type `type` accepts c (types 6..16, 100..136).
int checkCharType(int type, int c, const xmlChar *blockName);
// Whole-string wildcard comparison used for string transitions.
bool stringsMatch(const xmlChar *pattern, const xmlChar *value);

// Decodes one UTF-8 character at s (not at its end); an invalid sequence
// yields its first byte as the code point, length 1.
inline int decodeUtf8(const xmlChar *s, int *len) {
    unsigned c = s[0];
    uint32_t cp;
    int n;
    if (c >= 0x80 && (n = decodeUtf8Seq(s, &cp)) > 0 && utf8Shortest(cp, n)) {
        *len = n;
        return static_cast<int>(cp);
    }
    *len = 1;
    return static_cast<int>(c);
}

}  // namespace ostrel::rx
