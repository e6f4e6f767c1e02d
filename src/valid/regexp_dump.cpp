// Regular expressions: the debug dump of a compiled record.
#include "valid/regexp.hpp"

#include <cstdio>

namespace ostrel::rx {
namespace {

// The names are found by position, so both tables must follow the order of the type enum: a
// constant added in the middle of a run needs its name at the same place. The null entry fills
// slot 0, which the range test below never selects.
const char *typeName(int type) {
    static const char *const kLow[] = {nullptr, "epsilon", "charval", "ranges", "subexpr", "string",
                                       "anychar", "anyspace", "notspace", "initname",
                                       "notinitname", "namechar", "notnamechar", "decimal",
                                       "notdecimal", "realchar", "notrealchar"};
    static const char *const kHigh[] = {
        "LETTER", "LETTER_UPPERCASE", "LETTER_LOWERCASE", "LETTER_TITLECASE", "LETTER_MODIFIER",
        "LETTER_OTHERS", "MARK", "MARK_NONSPACING", "MARK_SPACECOMBINING", "MARK_ENCLOSING",
        "NUMBER", "NUMBER_DECIMAL", "NUMBER_LETTER", "NUMBER_OTHERS", "PUNCT", "PUNCT_CONNECTOR",
        "PUNCT_DASH", "PUNCT_OPEN", "PUNCT_CLOSE", "PUNCT_INITQUOTE", "PUNCT_FINQUOTE",
        "PUNCT_OTHERS", "SEPAR", "SEPAR_SPACE", "SEPAR_LINE", "SEPAR_PARA", "SYMBOL",
        "SYMBOL_MATH", "SYMBOL_CURRENCY", "SYMBOL_MODIFIER", "SYMBOL_OTHERS", "OTHER",
        "OTHER_CONTROL", "OTHER_FORMAT", "OTHER_PRIVATE", "OTHER_NA", "BLOCK"};
    if (type >= EPSILON && type <= NOTREALCHAR) return kLow[type];
    if (type >= LETTER && type <= BLOCK) return kHigh[type - LETTER];
    return "unknown";
}

// Each name carries its own trailing space, so an unknown quantifier prints nothing at all, not
// even a gap.
const char *quantifierName(int q) {
    static const char *const kNames[] = {"epsilon ", "once ", "? ", "* ", "+ ", "onceonly ", "all ",
                                         "range "};
    return q >= Q_EPSILON && q <= Q_RANGE ? kNames[q - Q_EPSILON] : "";
}

// Each kind of atom ends its own line, the last branch serving those with no detail to add. A
// class takes several lines, one for each member after the entry count.
void printAtom(FILE *out, const Atom *atom) {
    std::fprintf(out, " atom: ");
    if (!atom) {
        std::fprintf(out, "NULL\n");
        return;
    }
    if (atom->negated) std::fprintf(out, "not ");
    std::fprintf(out, "%s ", typeName(atom->type));
    std::fprintf(out, "%s", quantifierName(atom->quantifier));
    if (atom->quantifier == Q_RANGE) std::fprintf(out, "%d-%d ", atom->min, atom->max);
    if (atom->type == STRING) std::fprintf(out, "'%s' ", reinterpret_cast<const char *>(atom->value));
    if (atom->type == SUBEXPR) {
        // The states are given by number, because eliminateEpsilons clears the atom's pointers to
        // them.
        std::fprintf(out, "start %d end %d\n", atom->startNumber, atom->stopNumber);
    } else if (atom->type == RANGES) {
        std::fprintf(out, "%d entries\n", atom->rangeCount);
        for (int i = 0; i < atom->rangeCount; i++) {
            const Range *r = atom->ranges[i];
            std::fprintf(out, "  range: ");
            if (r->negated) std::fprintf(out, "negative ");
            std::fprintf(out, "%s ", typeName(r->type));
            std::fprintf(out, "%c - %c\n", r->start, r->end);
        }
    } else if (atom->type == CHARVAL) {
        std::fprintf(out, "char %c\n", atom->codepoint);
    } else {
        std::fprintf(out, "\n");
    }
}

void printTransition(FILE *out, const Transition &t, const xmlRegexp *re) {
    std::fprintf(out, "  trans: ");
    // Covers both -1 for a dropped transition and -2 for an epsilon replaced by its closure; they
    // still occupy their places in the array.
    if (t.to < 0) {
        std::fprintf(out, "removed\n");
        return;
    }
    // The values are those set by computeDeterminism: 2 for the last overlapping transition of a
    // state, 1 for the others.
    if (t.nondeterministic == 2)
        std::fprintf(out, "last not determinist, ");
    else if (t.nondeterministic)
        std::fprintf(out, "not determinist, ");
    if (t.counter >= 0) std::fprintf(out, "counted %d, ", t.counter);
    // Tested before the plain case, since kCountAll is itself a positive value and would otherwise
    // be printed as a counter number.
    if (t.count == kCountAll || t.count == kCountAllLax)
        std::fprintf(out, "all transition, ");
    else if (t.count >= 0)
        std::fprintf(out, "count based %d, ", t.count);
    // In a finished graph this is a counter guard, as the plain epsilons are gone by then.
    if (!t.atom) {
        std::fprintf(out, "epsilon to %d\n", t.to);
        return;
    }
    if (t.atom->type == CHARVAL) std::fprintf(out, "char %c ", t.atom->codepoint);
    (void)re;
    // The number refers to the atom list printed earlier. Counter 0, atom 3 and target 5 give
    // "counted 0, atom 3, to 5".
    std::fprintf(out, "atom %d, to %d\n", t.atom->number, t.to);
}

void printState(FILE *out, const xmlAutomataState *s, const xmlRegexp *re) {
    std::fprintf(out, " state: ");
    // States freed as unreachable leave null slots, which are printed so that the lines still
    // match the state numbers.
    if (!s) {
        std::fprintf(out, "NULL\n");
        return;
    }
    // State 0 is the start whatever its kind, so a start that also accepts prints both START and
    // FINAL. The transition total includes the removed ones.
    if (s->kind == ST_START || s->number == 0) std::fprintf(out, "START ");
    if (s->kind == ST_FINAL) std::fprintf(out, "FINAL ");
    std::fprintf(out, "%d, %d transitions:\n", s->number, s->transitionCount);
    for (int i = 0; i < s->transitionCount; i++) printTransition(out, s->transitions[i], re);
}

}  // namespace
}  // namespace ostrel::rx

using namespace ostrel::rx;

// Prints the graph first and then the compact table. After a successful buildCompact the graph's
// counts are zero, so the dump shows 0 atoms, 0 states and 0 counters, and the table carries the
// content. A null record prints NULL, and a null output stream prints nothing.
extern "C" void xmlRegexpPrint(FILE *output, xmlRegexpPtr regexp) {
    if (!output) return;
    std::fprintf(output, " regexp: ");
    if (!regexp) {
        std::fprintf(output, "NULL\n");
        return;
    }
    std::fprintf(output, "'%s' ", regexp->pattern ? reinterpret_cast<const char *>(regexp->pattern)
                                                  : "(null)");
    std::fprintf(output, "\n");
    std::fprintf(output, "%d atoms:\n", regexp->atomCount);
    for (int i = 0; i < regexp->atomCount; i++) {
        std::fprintf(output, " %02d ", i);
        printAtom(output, regexp->atoms[i]);
    }
    std::fprintf(output, "%d states:", regexp->stateCount);
    std::fprintf(output, "\n");
    for (int i = 0; i < regexp->stateCount; i++) printState(output, regexp->states[i], regexp);
    std::fprintf(output, "%d counters:\n", regexp->counterCount);
    for (int i = 0; i < regexp->counterCount; i++)
        std::fprintf(output, " %d: min %d max %d\n", i, regexp->counters[i].min,
                     regexp->counters[i].max);
    // The compact table, when the graph gave way to it.
    if (regexp->compact) {
        int m = regexp->stringCount;
        std::fprintf(output, "%d compact states, %d strings:\n", regexp->compactStateCount, m);
        for (int r = 0; r < regexp->compactStateCount; r++) {
            // Row r starts with the kind, followed by one cell per string. A zero cell is skipped
            // and others hold the target plus one: a 3 in the second string's cell prints that
            // string with "to 2".
            const int *row = regexp->compact + r * (m + 1);
            std::fprintf(output, " state %d kind %d:", r, row[0]);
            for (int i = 0; i < m; i++)
                if (row[i + 1])
                    std::fprintf(output, " '%s' to %d", reinterpret_cast<const char *>(regexp->strings[i]),
                                 row[i + 1] - 1);
            std::fprintf(output, "\n");
        }
    }
}
