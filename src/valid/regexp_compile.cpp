// Regular expressions: epsilon reduction, the determinism check with its
// atom-overlap rules, the compact transition table, and the compile entry
// points.
#include "valid/regexp.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"

namespace ostrel::rx {
namespace {

constexpr long long kClosureBudget = 1 << 18;

#define OSTREL_REGEXP_RELATIONS_ONLY
#include "valid/regexp_tables.inc"

// One position per generated class type. Going by the name table of the dump, that is ten types
// from ANYSPACE to NOTREALCHAR and thirty-six from LETTER to OTHER_NA, 46 in all.
constexpr int kTypeCount = sizeof(kClassTypes) / sizeof(kClassTypes[0]);
// The relation rows are bit masks read by shifting by a type's position, so positions have to stay
// within 0 to 63.
static_assert(kTypeCount <= 64);

// Position of a class type in the generated relation tables, or -1.
int typeIndex(int type) {
    if (type >= ANYSPACE && type <= NOTREALCHAR) return type - ANYSPACE;
    if (type >= LETTER && type <= OTHER_NA) return type - LETTER + (NOTREALCHAR - ANYSPACE + 1);
    return -1;
}

// Whether class types t1 (complemented when c1) and t2 (when c2) share a
// code point.  Exact from the generated relations; blocks and double
// complements are answered "yes", which only costs a save point.
bool typesOverlap(int t1, int c1, int t2, int c2) {
    int i = typeIndex(t1), j = typeIndex(t2);
    if (i < 0 || j < 0 || (c1 && c2)) return true;
    if (!c1 && !c2) return (kTypeOverlap[i] >> j) & 1;
    if (c1) return !((kTypeSubset[j] >> i) & 1);  // t2 not inside t1
    // Only t2 is complemented here. t1 misses the complement of t2 exactly when t1 lies wholly
    // inside t2, which is bit j of row i.
    return !((kTypeSubset[i] >> j) & 1);
}

// Two intervals are compared by their ends: a-c and c-e meet at c, a-c and d-f do not. An interval
// against a class type is tried one code point at a time, and two class types go to the relation
// tables.
bool memberOverlap(const Range *m1, const Range *m2) {
    if (m1->type == CHARVAL && m2->type == CHARVAL)
        return m1->start <= m2->end && m2->start <= m1->end;
    // Overlap is symmetric, so swapping puts the interval, if there is one, in m1 and leaves one
    // mixed case to handle.
    if (m2->type == CHARVAL) std::swap(m1, m2);
    if (m1->type == CHARVAL) {
        // Test the interval's code points; huge intervals are taken as
        // overlapping rather than scanned.
        if (m1->end - m1->start > 0x10000) return true;
        for (int c = m1->start; c <= m1->end; c++) {
            int r = checkCharType(m2->type, c, m2->blockName);
            if (r < 0) return true;
            // The exclusive or applies the member's complement: for 0-9 against a complemented
            // DECIMAL each digit gives 1 ^ 1 = 0, so the loop ends with no overlap.
            if (r ^ m2->complement) return true;
        }
        return false;
    }
    return typesOverlap(m1->type, m1->complement, m2->type, m2->complement);
}

bool hasClassNegation(const Atom *a) {
    for (int i = 0; i < a->rangeCount; i++)
        if (a->ranges[i]->negated == NEG_CLASS) return true;
    return false;
}

// A class is contained in the union of its positive members (subtractions
// only remove code points), so comparing those members over-approximates.
bool classMemberOverlap(const Atom *cls, const Range *other) {
    // With negation in play the positive members no longer bound what the class accepts, so the
    // answer falls back to "may overlap".
    if (cls->negated || hasClassNegation(cls)) return true;
    for (int i = 0; i < cls->rangeCount; i++) {
        const Range *m = cls->ranges[i];
        if (m->negated == NEG_NONE && memberOverlap(m, other)) return true;
    }
    return false;
}

// The bar is what xmlRegExecPushString2 puts between two joined values; a null string counts as
// having none.
bool hasBar(const xmlChar *s) { return s && std::strchr(reinterpret_cast<const char *>(s), '|'); }

// Equality strict enough to drop one of two transitions as a duplicate. Only single characters and
// strings are compared by content. Other atoms, classes included, are equal only when they are the
// same object, so two identical classes stay two transitions.
bool atomsEqual(const Atom *a1, const Atom *a2, int flags) {
    if (a1 == a2) return true;
    if (!a1 || !a2 || a1->type != a2->type || a1->negated != a2->negated) return false;
    if (a1->type == CHARVAL) return a1->codepoint == a2->codepoint;
    if (a1->type == STRING) {
        // With this flag bit set, strings are compared by pointer alone, so equal text held at two
        // addresses counts as different.
        if (flags & 1) return a1->value == a2->value;
        return a1->value && a2->value &&
               std::strcmp(reinterpret_cast<const char *>(a1->value),
                           reinterpret_cast<const char *>(a2->value)) == 0;
    }
    return false;
}

}  // namespace

// Answers 0 only when the rules below find no common input, and 1 in the cases they do not work
// out, such as two negated atoms. A needless 1 makes the automaton count as nondeterministic,
// which costs save points and the compact table; a wrong 0 would let the matcher skip an
// alternative.
int atomsMayOverlap(Atom *a1, Atom *a2, int flags) {
    (void)flags;
    if (a1 == a2) return 1;
    if (!a1 || !a2) return 0;
    if (a1->type == ANYCHAR || a2->type == ANYCHAR) return 1;
    // Ordering the pair by type value means each combination is handled once below: a1 always has
    // the lower type.
    if (a1->type > a2->type) std::swap(a1, a2);
    bool oneNegated = a1->negated != a2->negated;
    bool bothNegated = a1->negated && a2->negated;
    if (a1->type == STRING || a2->type == STRING) {
        if (a1->type != a2->type || bothNegated) return 1;
        int ret;
        // If only one of the two values holds a bar they count as different, without asking
        // stringsMatch.
        if (hasBar(a1->value) != hasBar(a2->value))
            ret = 0;
        else
            ret = stringsMatch(a1->value, a2->value);
        return oneNegated ? !ret : ret;
    }
    if (a1->type == CHARVAL) {
        if (a2->type == CHARVAL) {
            if (bothNegated) return 1;
            int ret = a1->codepoint == a2->codepoint;
            return oneNegated ? !ret : ret;
        }
        // A negated character accepts nearly everything, so testing its one code point against a2
        // would say nothing about the rest.
        if (a1->negated) return 1;
        int r = checkCharAtom(a2, a1->codepoint);
        // A result of -1, meaning the atom cannot be tested against a character, counts as an
        // overlap too.
        return r != 0;
    }
    if (a1->type == RANGES) {
        if (a2->type == RANGES) {
            if (a1->negated || a2->negated || hasClassNegation(a1) || hasClassNegation(a2)) return 1;
            for (int i = 0; i < a1->rangeCount; i++) {
                // Subtracted members only shrink a1, so skipping them can add a false overlap but
                // cannot hide a real one.
                if (a1->ranges[i]->negated != NEG_NONE) continue;
                if (classMemberOverlap(a2, a1->ranges[i])) return 1;
            }
            return 0;
        }
        if (a2->type < ANYSPACE) return 1;
        // Dresses the class-type atom up as a positive class member, with the atom's negation as
        // the member's complement, so that memberOverlap can compare it. The block name is only
        // borrowed from the atom.
        Range pseudo{NEG_NONE, a2->type, 0, 0, a2->value, a2->negated};
        return classMemberOverlap(a1, &pseudo);
    }
    if (a1->type < ANYSPACE) return 1;  // subexpr, epsilon: conservative
    if (a1->type == BLOCK || a2->type == BLOCK) return 1;
    return typesOverlap(a1->type, a1->negated, a2->type, a2->negated);
}

// --- epsilon reduction ----------------------------------------------------

namespace {

// Counts the transitions not yet marked as removed. `only` receives the index of the last live
// one, so it identifies a single transition when the result is 1, and is left untouched when the
// result is 0.
int liveTransitions(const xmlAutomataState *s, int *only) {
    int n = 0;
    for (int i = 0; i < s->transitionCount; i++)
        if (s->transitions[i].to >= 0) {
            n++;
            *only = i;
        }
    return n;
}

// A state that is neither start nor final and whose only way out is a plain
// epsilon is bypassed: its incoming transitions go straight to the target.
void bypassSimpleEpsilons(xmlAutomata *ctxt) {
    for (int i = 0; i < ctxt->stateCount && !ctxt->error; i++) {
        xmlAutomataState *s = ctxt->states[i];
        if (!s || s == ctxt->initState || s->kind == ST_FINAL || s->kind == ST_START ||
            s->kind == ST_REMOVED)
            continue;
        int k = -1;
        if (liveTransitions(s, &k) != 1) continue;
        Transition t = s->transitions[k];
        // A transition that counts or tests a counter has an effect that bypassing would lose, and
        // a state whose epsilon leads to itself has no other target to offer.
        if (t.atom || t.counter >= 0 || t.count >= 0 || t.to == s->number) continue;
        xmlAutomataState *target = ctxt->states[t.to];
        for (int j = 0; j < s->incomingCount && !ctxt->error; j++) {
            xmlAutomataState *src = ctxt->states[s->incoming[j]];
            if (!src) continue;
            for (int m = 0; m < src->transitionCount; m++) {
                // Taken by value, since addTransition appends to the same array and may move it.
                Transition in = src->transitions[m];
                if (in.to != s->number) continue;
                // Marking the old transition first also covers a source listed twice among the
                // incoming states: the second pass finds nothing left that leads to s.
                src->transitions[m].to = -1;
                if (!addTransition(ctxt, src, in.atom, target, in.counter, in.count)) return;
            }
        }
        s->transitions[k].to = -1;
        // No live transition leads here any more, so the reachability pass in eliminateEpsilons
        // will free the state.
        s->kind = ST_REMOVED;
    }
}

// Copies into `from` every transition reachable from state `toNo` through
// plain epsilons, carrying `counter` onto transitions that have none.  The
// states it marks are listed in `marked`, so that only they are unmarked
// afterwards (unmarking every state per epsilon would make the reduction
// quadratic in the pattern).
void closure(xmlAutomata *ctxt, xmlAutomataState *from, int toNo, int counter,
             Vec<xmlAutomataState *> &marked) {
    xmlAutomataState *to = ctxt->states[toNo];
    if (!to || to->mark == 2 || ctxt->error) return;
    if (!marked.push(to)) {
        memoryError(ctxt, "compiling regexp");
        return;
    }
    to->mark = 2;
    if (to->kind == ST_FINAL) from->kind = ST_FINAL;
    for (int k = 0; k < to->transitionCount && !ctxt->error; k++) {
        Transition t = to->transitions[k];
        if (t.to < 0) continue;
        if (!t.atom) {
            if (t.count >= 0)
                addTransition(ctxt, from, nullptr, ctxt->states[t.to], -1, t.count);
            else
                closure(ctxt, from, t.to, counter >= 0 ? counter : t.counter, marked);
        } else {
            if (ctxt->closureBudget && --ctxt->closureBudget == 0) {
                compileError(ctxt, "expression too complex");
                return;
            }
            addTransition(ctxt, from, t.atom, ctxt->states[t.to], t.counter >= 0 ? t.counter : counter,
                          t.count);
        }
    }
}

}  // namespace

void eliminateEpsilons(xmlAutomata *ctxt) {
    bypassSimpleEpsilons(ctxt);
    if (ctxt->error) return;
    // Marks start clear and are cleared after each closure.
    for (int i = 0; i < ctxt->stateCount; i++)
        if (ctxt->states[i]) ctxt->states[i]->mark = 0;
    Vec<xmlAutomataState *> marked;

    for (int i = ctxt->stateCount - 1; i >= 0 && !ctxt->error; i--) {
        xmlAutomataState *s = ctxt->states[i];
        if (!s || s->kind == ST_REMOVED) continue;
        for (int k = 0; k < s->transitionCount && !ctxt->error; k++) {
            Transition t = s->transitions[k];
            if (t.atom || t.to < 0) continue;
            if (t.to == i) {
                s->transitions[k].to = -1;
                continue;
            }
            if (t.count >= 0) continue;
            s->transitions[k].to = -2;
            s->mark = 2;
            marked.clear();
            closure(ctxt, s, t.to, t.counter, marked);
            s->mark = 0;
            for (xmlAutomataState *m : marked) m->mark = 0;
        }
    }
    if (ctxt->error) return;

    // Plain epsilons left over are dead now; then drop what the start
    // state cannot reach.
    for (int i = 0; i < ctxt->stateCount; i++) {
        xmlAutomataState *s = ctxt->states[i];
        if (!s) continue;
        for (int k = 0; k < s->transitionCount; k++) {
            Transition &t = s->transitions[k];
            if (!t.atom && t.count < 0 && t.to >= 0) t.to = -1;
        }
        s->reached = 0;
    }
    Vec<int> stack;
    if (!stack.push(0)) {
        memoryError(ctxt, "compiling regexp");
        return;
    }
    ctxt->states[0]->reached = 1;
    while (!stack.empty()) {
        xmlAutomataState *s = ctxt->states[stack.back()];
        stack.pop();
        for (int k = 0; k < s->transitionCount; k++) {
            const Transition &t = s->transitions[k];
            if (t.to < 0 || (!t.atom && t.count < 0)) continue;
            xmlAutomataState *target = ctxt->states[t.to];
            if (target && !target->reached) {
                target->reached = 1;
                if (!stack.push(t.to)) {
                    memoryError(ctxt, "compiling regexp");
                    return;
                }
            }
        }
    }
    for (int i = 0; i < ctxt->stateCount; i++) {
        xmlAutomataState *s = ctxt->states[i];
        if (!s) continue;
        if (!s->reached) {
            freeState(s);
            ctxt->states[i] = nullptr;
            continue;
        }
        int k;
        if (s->kind != ST_FINAL && liveTransitions(s, &k) == 0) s->kind = ST_SINK;
    }
    if (ctxt->states[0] && ctxt->states[0]->kind == ST_TRANS) ctxt->states[0]->kind = ST_START;
    // Group atoms keep their ends by number only.
    for (int i = 0; i < ctxt->atomCount; i++) {
        Atom *a = ctxt->atoms[i];
        a->start = a->groupEntry = a->stop = nullptr;
    }
    ctxt->initState = ctxt->states[0];
    ctxt->currentState = ctxt->endState = nullptr;
}

// --- determinism ----------------------------------------------------------

namespace {

// A transition the determinism check buckets instead of comparing pair by
// pair: a single character, not negated.  Two of them are equal, and
// overlap, exactly when their code points are; with anything else they are
// never equal.  Patterns with long alternations of characters put
// thousands of such transitions on one state, where the pairwise check
// would cost their square.
bool plainChar(const Transition &t) {
    return t.atom && t.atom->type == CHARVAL && !t.atom->negated;
}

// Indices of the live plain-character transitions of s in `plain`, the
// others in `others`; false for a small state (compared pair by pair) or
// when out of memory (the pairwise check gives the same verdict).
bool splitTransitions(const xmlAutomataState *s, Vec<int> &plain, Vec<int> &others) {
    if (s->transitionCount <= 32) return false;
    plain.clear();
    others.clear();
    for (int k = 0; k < s->transitionCount; k++) {
        if (s->transitions[k].to < 0) continue;
        if (!(plainChar(s->transitions[k]) ? plain.push(k) : others.push(k))) return false;
    }
    return true;
}

// Step 1 for one state: an earlier duplicate of a transition is removed,
// which keeps the last of each set of equal transitions.
void dropDuplicates(xmlAutomataState *s, int flags, Vec<int> &plain, Vec<int> &others) {
    Transition *tr = s->transitions;
    auto duplicate = [&](const Transition &t1, const Transition &t2) {
        return t2.to == t1.to && t2.counter == t1.counter && t2.count == t1.count &&
               atomsEqual(t1.atom, t2.atom, flags);
    };
    if (!splitTransitions(s, plain, others)) {
        for (int a = 0; a < s->transitionCount; a++)
            for (int b = 0; b < a && tr[a].to >= 0; b++)
                if (duplicate(tr[a], tr[b])) tr[b].to = -1;
        return;
    }
    // Other kinds meet their own kind only (a plain character never equals
    // another kind of atom).
    for (size_t i = 0; i < others.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (tr[others[j]].to >= 0 && duplicate(tr[others[i]], tr[others[j]])) tr[others[j]].to = -1;
    auto key = [&](int k) {
        const Transition &t = tr[k];
        return std::array<long long, 5>{t.to, t.counter, t.count, t.atom->codepoint, k};
    };
    std::sort(plain.begin(), plain.end(), [&](int x, int y) { return key(x) < key(y); });
    for (size_t i = 0; i + 1 < plain.size(); i++) {
        const Transition &t = tr[plain[i]], &u = tr[plain[i + 1]];
        if (t.to == u.to && t.counter == u.counter && t.count == u.count &&
            t.atom->codepoint == u.atom->codepoint)
            tr[plain[i]].to = -1;
    }
}

// Step 2 for one state: marks the conflicting transitions; false when the
// state has any.
bool markConflicts(xmlAutomataState *s, int flags, Vec<int> &plain, Vec<int> &others) {
    Transition *tr = s->transitions;
    int last = -1;
    auto conflict = [&](int a, int b) {
        tr[a].nondeterministic = tr[b].nondeterministic = 1;
        if (a > last) last = a;
        if (b > last) last = b;
    };
    if (!splitTransitions(s, plain, others)) {
        for (int a = 0; a < s->transitionCount; a++) {
            if (tr[a].to < 0 || !tr[a].atom) continue;
            for (int b = 0; b < a; b++)
                if (tr[b].to >= 0 && tr[b].atom && atomsMayOverlap(tr[a].atom, tr[b].atom, flags))
                    conflict(a, b);
        }
    } else {
        std::sort(plain.begin(), plain.end(), [&](int x, int y) {
            int cx = tr[x].atom->codepoint, cy = tr[y].atom->codepoint;
            return cx != cy ? cx < cy : x < y;
        });
        // Pairs with at least one other atom: with each other, in full;
        // with plain characters once per code point (whether an atom can
        // match a character depends on the character alone).
        for (size_t i = 0; i < others.size(); i++) {
            int a = others[i];
            if (!tr[a].atom) continue;
            for (size_t j = 0; j < i; j++) {
                int b = others[j];
                if (tr[b].atom && atomsMayOverlap(tr[a].atom, tr[b].atom, flags)) conflict(a, b);
            }
            for (size_t g = 0; g < plain.size();) {
                size_t end = g + 1;
                while (end < plain.size() &&
                       tr[plain[end]].atom->codepoint == tr[plain[g]].atom->codepoint)
                    end++;
                if (atomsMayOverlap(tr[a].atom, tr[plain[g]].atom, flags))
                    for (size_t k = g; k < end; k++) conflict(a, plain[k]);
                g = end;
            }
        }
        // Plain characters conflict exactly with the same code point.
        for (size_t i = 0; i < plain.size();) {
            size_t j = i + 1;
            while (j < plain.size() && tr[plain[j]].atom->codepoint == tr[plain[i]].atom->codepoint)
                j++;
            for (size_t k = i + 1; k < j; k++) conflict(plain[k], plain[i]);
            i = j;
        }
    }
    if (last >= 0) tr[last].nondeterministic = 2;
    return last < 0;
}

}  // namespace

int computeDeterminism(xmlAutomata *ctxt) {
    if (ctxt->determinist != -1) return ctxt->determinist;
    Vec<int> plain, others;
    for (int i = 0; i < ctxt->stateCount; i++) {
        xmlAutomataState *s = ctxt->states[i];
        if (s && s->transitionCount >= 2) dropDuplicates(s, ctxt->flags, plain, others);
    }
    int ret = 1;
    for (int i = 0; i < ctxt->stateCount; i++) {
        xmlAutomataState *s = ctxt->states[i];
        if (s && s->transitionCount >= 2 && !markConflicts(s, ctxt->flags, plain, others)) ret = 0;
    }
    ctxt->determinist = ret;
    return ret;
}

// --- the compiled record --------------------------------------------------

namespace {

void freeGraph(xmlRegexp *re) {
    for (int i = 0; i < re->stateCount; i++) freeState(re->states[i]);
    if (re->states) xmlFree(re->states);
    for (int i = 0; i < re->atomCount; i++) freeAtom(re->atoms[i]);
    if (re->atoms) xmlFree(re->atoms);
    if (re->counters) xmlFree(re->counters);
    if (re->counterRoles) xmlFree(re->counterRoles);
    re->counterRoles = nullptr;
    re->states = nullptr;
    re->atoms = nullptr;
    re->counters = nullptr;
    re->stateCount = re->atomCount = re->counterCount = 0;
}

// Also used on a half-built table: stringCount covers only the strings that were really copied.
void freeCompact(xmlRegexp *re) {
    if (re->compact) xmlFree(re->compact);
    if (re->transitionData) xmlFree(re->transitionData);
    for (int i = 0; i < re->stringCount; i++) xmlFree(re->strings[i]);
    if (re->strings) xmlFree(re->strings);
    re->compact = nullptr;
    re->transitionData = nullptr;
    re->strings = nullptr;
    re->stringCount = re->compactStateCount = 0;
}

// Builds the compact table of a deterministic string automaton.  false on
// memory failure (raised); a cell claimed by two targets leaves the graph
// in place with the verdict 0.
bool buildCompact(xmlRegexp *re) {
    for (int i = 0; i < re->atomCount; i++) {
        const Atom *a = re->atoms[i];
        // Anything but plain strings keeps the graph matcher.
        if (a->type != STRING || a->quantifier != Q_ONCE || !a->value) return true;
    }
    int n = 0;
    Owned<int> stateMap(allocN<int>(static_cast<size_t>(re->stateCount)));
    Owned<int> stringMap(allocN<int>(static_cast<size_t>(re->atomCount)));
    if (!stateMap || !stringMap) {
        memoryError(nullptr, "compiling regexp");
        return false;
    }
    // Numbers the surviving states without gaps: with states 0 and 2 present and 1 freed, the map
    // is 0, -1, 1 and n is 2.
    for (int i = 0; i < re->stateCount; i++) stateMap.get()[i] = re->states[i] ? n++ : -1;
    // Sized for the case where each atom has a different string; equal strings then share one
    // entry and one column.
    re->strings = allocN<xmlChar *>(static_cast<size_t>(re->atomCount));
    if (!re->strings) {
        memoryError(nullptr, "compiling regexp");
        return false;
    }
    bool anyData = false;
    for (int i = 0; i < re->atomCount; i++) {
        const Atom *a = re->atoms[i];
        anyData |= a->data != nullptr;
        int j = 0;
        while (j < re->stringCount &&
               std::strcmp(reinterpret_cast<const char *>(re->strings[j]),
                           reinterpret_cast<const char *>(a->value)) != 0)
            j++;
        if (j == re->stringCount) {
            re->strings[j] = dupStr(a->value);
            if (!re->strings[j]) {
                memoryError(nullptr, "compiling regexp");
                return false;
            }
            re->stringCount++;
        }
        stringMap.get()[i] = j;
    }
    int m = re->stringCount;
    // A row is the state's kind followed by one cell per string, hence m + 1 columns. The data
    // table has no kind column and is indexed with a width of m.
    size_t cells = static_cast<size_t>(n + 1) * static_cast<size_t>(m + 1);
    re->compact = allocN<int>(cells);
    if (re->compact) std::memset(re->compact, 0, cells * sizeof(int));
    if (anyData) {
        size_t dcells = static_cast<size_t>(n + 1) * static_cast<size_t>(m ? m : 1);
        re->transitionData = allocN<void *>(dcells);
        if (re->transitionData) std::memset(re->transitionData, 0, dcells * sizeof(void *));
    }
    if (!re->compact || (anyData && !re->transitionData)) {
        memoryError(nullptr, "compiling regexp");
        return false;
    }
    re->compactStateCount = n;
    for (int i = 0; i < re->stateCount; i++) {
        const xmlAutomataState *s = re->states[i];
        if (!s) continue;
        int row = stateMap.get()[i];
        re->compact[row * (m + 1)] = s->kind;
        for (int k = 0; k < s->transitionCount; k++) {
            const Transition &t = s->transitions[k];
            if (t.to < 0 || !t.atom) continue;
            int col = stringMap.get()[t.atom->number];
            // Targets are stored plus one, so that the zeroed cell can mean "no transition":
            // compact state 0 is written as 1.
            int target = stateMap.get()[t.to] + 1;
            int &cell = re->compact[row * (m + 1) + col + 1];
            if (cell != 0 && cell != target) {
                re->determinist = 0;
                freeCompact(re);
                return true;
            }
            cell = target;
            if (re->transitionData) re->transitionData[row * m + col] = t.atom->data;
        }
    }
    // The table replaces the graph from here on, so a record holds one or the other.
    freeGraph(re);
    return true;
}

}  // namespace

xmlRegexp *regexpFromContext(xmlAutomata *ctxt) {
    computeDeterminism(ctxt);
    auto *re = allocZeroed<xmlRegexp>();
    if (!re) {
        memoryError(ctxt, "compiling regexp");
        return nullptr;
    }
    re->pattern = ctxt->pattern;
    re->stateCount = ctxt->stateCount;
    re->states = ctxt->states;
    re->atomCount = ctxt->atomCount;
    re->atoms = ctxt->atoms;
    re->counterCount = ctxt->counterCount;
    re->counters = ctxt->counters;
    re->determinist = ctxt->determinist;
    re->flags = ctxt->flags;
    ctxt->pattern = nullptr;
    ctxt->states = nullptr;
    ctxt->atoms = nullptr;
    ctxt->counters = nullptr;
    ctxt->stateCount = ctxt->stateCapacity = 0;
    ctxt->atomCount = ctxt->atomCapacity = 0;
    ctxt->counterCount = ctxt->counterCapacity = 0;
    ctxt->initState = ctxt->currentState = ctxt->endState = nullptr;

    if (re->determinist == 1 && re->counterCount == 0 && ctxt->negatedTransitionCount == 0 &&
        re->atomCount > 0 && re->atoms[0]->type == STRING) {
        if (!buildCompact(re)) {
            ctxt->error = XML_ERR_NO_MEMORY;
            xmlRegFreeRegexp(re);
            return nullptr;
        }
    }
    if (!re->compact && !analyzeGraph(re)) {
        memoryError(ctxt, "compiling regexp");
        ctxt->error = XML_ERR_NO_MEMORY;
        xmlRegFreeRegexp(re);
        return nullptr;
    }
    return re;
}

}  // namespace ostrel::rx

using namespace ostrel::rx;

extern "C" {

xmlRegexpPtr xmlRegexpCompile(const xmlChar *regexp) {
    if (!regexp) return nullptr;
    xmlAutomata *ctxt = newParserCtxt(regexp);
    if (!ctxt) return nullptr;
    xmlRegexp *ret = nullptr;
    if (parsePattern(ctxt)) {
        // The epsilon-free graph of a pattern can grow with the square of
        // its length (long runs of optional parts); past a bound far above
        // any real pattern's the expression is refused instead of built.
        size_t len = std::strlen(reinterpret_cast<const char *>(regexp));
        ctxt->closureBudget = std::max<long long>(kClosureBudget, 8 * static_cast<long long>(len));
        eliminateEpsilons(ctxt);
        if (!ctxt->error) ret = regexpFromContext(ctxt);
    }
    freeParserCtxt(ctxt);
    return ret;
}

void xmlRegFreeRegexp(xmlRegexpPtr regexp) {
    if (!regexp) return;
    if (regexp->pattern) xmlFree(regexp->pattern);
    freeGraph(regexp);
    freeCompact(regexp);
    xmlFree(regexp);
}

// Returns 1 or 0, or -1 for a null record. Records from regexpFromContext already carry their
// verdict, so the check below runs only while the field is still -1.
int xmlRegexpIsDeterminist(xmlRegexpPtr comp) {
    if (!comp) return -1;
    if (comp->determinist != -1) return comp->determinist;
    // Borrow the graph into a scratch context to run the check.
    xmlAutomata scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    scratch.stateCount = comp->stateCount;
    scratch.states = comp->states;
    scratch.atomCount = comp->atomCount;
    scratch.atoms = comp->atoms;
    scratch.flags = comp->flags;
    // Needed after the memset: a 0 here would be taken for a finished verdict of "not
    // deterministic".
    scratch.determinist = -1;
    // The scratch context is not freed, as its arrays belong to comp. The duplicate pass and the
    // overlap marks therefore act on comp's own transitions.
    comp->determinist = computeDeterminism(&scratch);
    return comp->determinist;
}

}  // extern "C"
