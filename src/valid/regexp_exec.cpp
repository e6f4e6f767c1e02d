// Regular expressions: character checks, the whole-string matcher, and the
// execution contexts that are fed one value at a time (compact table or
// backtracking over the state graph).
#include "valid/regexp.hpp"

#include "core/error.hpp"
#include "core/util.hpp"

#include <ostrel/unicode.h>

#include "misc/unicode.hpp"
#include "text/chars.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <utility>

namespace ostrel::rx {
namespace {

using XmlRange = UcsRange;
#define OSTREL_REGEXP_XML_CLASSES_ONLY
#include "valid/regexp_tables.inc"

inline bool isInitName(int c) { return c == '_' || c == ':' || ucsInRanges(kXmlLetter, c); }
inline bool isNameChar(int c) { return ucsInRanges(kXmlNameChar, c); }
inline bool isRealChar(int c) {
    return !xmlUCSIsCatP(c) && !xmlUCSIsCatZ(c) && !xmlUCSIsCatC(c);
}

// Unassigned code points: in none of the assigned categories.
inline bool isUnassigned(int c) {
    return c >= 0 && c <= 0x10FFFF && !xmlUCSIsCatL(c) && !xmlUCSIsCatM(c) && !xmlUCSIsCatN(c) &&
           !xmlUCSIsCatP(c) && !xmlUCSIsCatS(c) && !xmlUCSIsCatZ(c) && !xmlUCSIsCatC(c);
}

int classMatch(const Atom *atom, int c) {
    int ret = 0;
    bool inSubtractedNegation = false, hasSubtractedNegation = false;
    for (int i = 0; i < atom->rangeCount; i++) {
        const Range *r = atom->ranges[i];
        int in;
        if (r->type == CHARVAL) {
            in = c >= r->start && c <= r->end;
        } else {
            in = checkCharType(r->type, c, r->blockName);
            if (in < 0) return -1;
            in ^= r->complement;
        }
        switch (r->negated) {
            case NEG_NONE:
                if (in) ret = 1;
                break;
            case NEG_CLASS:
                if (in) return 0;
                ret = 1;
                break;
            case NEG_SUBTRACT:
                if (in) return 0;
                break;
            default:
                hasSubtractedNegation = true;
                if (in) inSubtractedNegation = true;
                break;
        }
    }
    if (hasSubtractedNegation && !inSubtractedNegation) return 0;
    return ret;
}

}  // namespace

int checkCharType(int type, int c, const xmlChar *blockName) {
    switch (type) {
        case ANYCHAR: return c != 0xA && c != 0xD;
        case ANYSPACE: return isBlankByte(static_cast<unsigned>(c));
        case NOTSPACE: return !isBlankByte(static_cast<unsigned>(c));
        case INITNAME: return isInitName(c);
        case NOTINITNAME: return !isInitName(c);
        case NAMECHAR: return isNameChar(c);
        case NOTNAMECHAR: return !isNameChar(c);
        case DECIMAL: return xmlUCSIsCatNd(c);
        case NOTDECIMAL: return !xmlUCSIsCatNd(c);
        case REALCHAR: return isRealChar(c);
        case NOTREALCHAR: return !isRealChar(c);
        case LETTER: return xmlUCSIsCatL(c);
        case LETTER_UPPERCASE: return xmlUCSIsCatLu(c);
        case LETTER_LOWERCASE: return xmlUCSIsCatLl(c);
        case LETTER_TITLECASE: return xmlUCSIsCatLt(c);
        case LETTER_MODIFIER: return xmlUCSIsCatLm(c);
        case LETTER_OTHERS: return xmlUCSIsCatLo(c);
        case MARK: return xmlUCSIsCatM(c);
        case MARK_NONSPACING: return xmlUCSIsCatMn(c);
        case MARK_SPACECOMBINING: return xmlUCSIsCatMc(c);
        case MARK_ENCLOSING: return xmlUCSIsCatMe(c);
        case NUMBER: return xmlUCSIsCatN(c);
        case NUMBER_DECIMAL: return xmlUCSIsCatNd(c);
        case NUMBER_LETTER: return xmlUCSIsCatNl(c);
        case NUMBER_OTHERS: return xmlUCSIsCatNo(c);
        case PUNCT: return xmlUCSIsCatP(c);
        case PUNCT_CONNECTOR: return xmlUCSIsCatPc(c);
        case PUNCT_DASH: return xmlUCSIsCatPd(c);
        case PUNCT_OPEN: return xmlUCSIsCatPs(c);
        case PUNCT_CLOSE: return xmlUCSIsCatPe(c);
        case PUNCT_INITQUOTE: return xmlUCSIsCatPi(c);
        case PUNCT_FINQUOTE: return xmlUCSIsCatPf(c);
        case PUNCT_OTHERS: return xmlUCSIsCatPo(c);
        case SEPAR: return xmlUCSIsCatZ(c);
        case SEPAR_SPACE: return xmlUCSIsCatZs(c);
        case SEPAR_LINE: return xmlUCSIsCatZl(c);
        case SEPAR_PARA: return xmlUCSIsCatZp(c);
        case SYMBOL: return xmlUCSIsCatS(c);
        case SYMBOL_MATH: return xmlUCSIsCatSm(c);
        case SYMBOL_CURRENCY: return xmlUCSIsCatSc(c);
        case SYMBOL_MODIFIER: return xmlUCSIsCatSk(c);
        case SYMBOL_OTHERS: return xmlUCSIsCatSo(c);
        case OTHER: return xmlUCSIsCatC(c);
        case OTHER_CONTROL: return xmlUCSIsCatCc(c);
        case OTHER_FORMAT: return xmlUCSIsCatCf(c);
        case OTHER_PRIVATE: return xmlUCSIsCatCo(c);
        case OTHER_NA: return isUnassigned(c);
        case BLOCK:
            return xmlUCSIsBlock(c, reinterpret_cast<const char *>(blockName)) == 1;
        default: return -1;
    }
}

int checkCharAtom(const Atom *atom, int c) {
    int ret;
    switch (atom->type) {
        case EPSILON:
        case STRING:
        case SUBEXPR: return -1;
        case CHARVAL: ret = c == atom->codepoint; break;
        case RANGES:
            ret = classMatch(atom, c);
            if (ret < 0) return -1;
            break;
        default:
            ret = checkCharType(atom->type, c, atom->value);
            if (ret < 0) return -1;
            break;
    }
    return atom->negated ? !ret : ret;
}

bool stringsMatch(const xmlChar *a, const xmlChar *b) {
    if (a == b) return true;
    if (!a || !b) return false;
    while (*a && *b) {
        if (*a == *b) {
            a++;
            b++;
        } else if (*a == '*') {
            a++;
            while (*b && *b != '|') b++;
        } else if (*b == '*') {
            b++;
            while (*a && *a != '|') a++;
        } else {
            return false;
        }
    }
    return *a == *b;
}

namespace {

// --- configuration sets -----------------------------------------------------
//
// Both graph matchers simulate the automaton on the set of every
// configuration it can be in, instead of following one path and backing
// up.  A configuration is a state, a repetition in progress (the
// transition of a bounded atom and the characters it has taken so far) and
// the counter values, laid out as [state, repeated transition or -1,
// repetitions, counts...].  Each step maps the set at one input position
// (or before one pushed value) to the set at the next, and a set never
// holds a configuration twice, so the work per character or value is
// bounded by the number of distinct configurations of the expression,
// whatever the input: matching is linear in the input, where backtracking
// can replay every combination of choices.
//
// Values that cannot change the future are folded so that this number stays
// small: a counter or repetition without upper bound that has passed its
// minimum behaves the same at every higher value, so it is kept at the
// minimum.  An expression whose configurations still multiply (nested
// bounded counters) is stopped by a work budget, proportional to the input,
// and the match then fails with -1 as a search that gave up.

}  // namespace

// The budget, in configurations and transitions examined: a base per run
// or push context, and an allowance per character or value that grows
// with the automaton (every state live at once, each of its transitions
// examined and taken, with room to spare) within fixed bounds.
constexpr long long kBaseWork = 1LL << 20;
constexpr long long kMinWorkPerChar = 16, kMaxWorkPerChar = 128;
constexpr int kMaxWorkPerValue = 32;  // content models: few live paths


// A set of configurations in insertion order.  Small sets (the usual case:
// one or a few paths alive) live in the record itself and are searched
// linearly; past kLinear members an open-addressing index of (stamp, item
// number) pairs takes over, forgotten at once by a new stamp.
struct ConfigSet {
    static constexpr int kLinear = 8, kLocalInts = 64;
    int stride = 0;
    int count = 0, capacity = 0;
    int *items = nullptr;
    int *index = nullptr;
    int indexCapacity = 0;
    unsigned stamp = 1;
    bool indexed = false;
    int local[kLocalInts];

    ConfigSet() = default;
    ConfigSet(const ConfigSet &) = delete;
    ConfigSet &operator=(const ConfigSet &) = delete;

    void init(int ints) {
        stride = ints;
        items = local;
        capacity = kLocalInts / ints;
    }
    int *at(int i) { return items + static_cast<size_t>(i) * static_cast<size_t>(stride); }
    void release() {
        if (items && items != local) xmlFree(items);
        if (index) xmlFree(index);
        items = index = nullptr;
        count = capacity = indexCapacity = 0;
    }
    void clear() {
        count = 0;
        indexed = false;
    }
    bool same(int i, const int *c) {
        const int *x = at(i);
        for (int k = 0; k < stride; k++)
            if (x[k] != c[k]) return false;
        return true;
    }
    uint32_t hash(const int *c) const {
        uint32_t h = 0x811C9DC5u;
        for (int i = 0; i < stride; i++) {
            h = (h ^ static_cast<uint32_t>(c[i])) * 0x9E3779B1u;
            h ^= h >> 15;
        }
        return h;
    }
    int *slotFor(const int *c, bool *found) {
        uint32_t mask = static_cast<uint32_t>(indexCapacity - 1);
        for (uint32_t i = hash(c) & mask;; i = (i + 1) & mask) {
            int *slot = index + 2 * static_cast<size_t>(i);
            if (static_cast<unsigned>(slot[0]) != stamp) {
                *found = false;
                return slot;
            }
            if (same(slot[1], c)) {
                *found = true;
                return slot;
            }
        }
    }
    // Indexes every item under a new stamp, in a table of at least `want`
    // slots; false when out of memory.
    bool reindex(int want) {
        if (want > indexCapacity) {
            int cap = indexCapacity ? indexCapacity : 64;
            while (cap < want) {
                if (cap > (INT_MAX >> 3)) return false;
                cap *= 2;
            }
            int *fresh = allocN<int>(static_cast<size_t>(cap) * 2);
            if (!fresh) return false;
            std::memset(fresh, 0, static_cast<size_t>(cap) * 2 * sizeof(int));
            if (index) xmlFree(index);
            index = fresh;
            indexCapacity = cap;
            stamp = 0;
        }
        if (++stamp == 0) {
            std::memset(index, 0, static_cast<size_t>(indexCapacity) * 2 * sizeof(int));
            stamp = 1;
        }
        for (int i = 0; i < count; i++) {
            bool found;
            int *slot = slotFor(at(i), &found);
            slot[0] = static_cast<int>(stamp);
            slot[1] = i;
        }
        indexed = true;
        return true;
    }
    bool contains(const int *c) {
        if (!indexed) {
            for (int i = 0; i < count; i++)
                if (same(i, c)) return true;
            return false;
        }
        bool found;
        slotFor(c, &found);
        return found;
    }
    // Indexes the items again after they were moved.
    bool restamp() { return count < kLinear ? (indexed = false, true) : reindex(0); }
    // Adds a copy of c unless present: 1 added, 0 present, -1 out of memory.
    int add(const int *c) {
        int *slot = nullptr;
        if (!indexed) {
            for (int i = 0; i < count; i++)
                if (same(i, c)) return 0;
            if (count + 1 >= kLinear && !reindex(4 * kLinear)) return -1;
        } else if ((count + 1) * 2 > indexCapacity && !reindex(indexCapacity * 2)) {
            return -1;
        }
        if (indexed) {
            bool found;
            slot = slotFor(c, &found);
            if (found) return 0;
        }
        if (count == capacity) {
            int cap = capacity ? capacity * 2 : 16;
            if (cap <= capacity || static_cast<size_t>(cap) > SIZE_MAX / sizeof(int) / static_cast<size_t>(stride))
                return -1;
            size_t bytes = static_cast<size_t>(cap) * static_cast<size_t>(stride) * sizeof(int);
            void *p;
            if (items == local) {
                p = xmlMalloc(bytes);
                if (p) std::memcpy(p, local, static_cast<size_t>(count) * static_cast<size_t>(stride) * sizeof(int));
            } else {
                p = xmlRealloc(items, bytes);
            }
            if (!p) return -1;
            items = static_cast<int *>(p);
            capacity = cap;
        }
        if (slot) {
            slot[0] = static_cast<int>(stamp);
            slot[1] = count;
        }
        std::memcpy(at(count), c, static_cast<size_t>(stride) * sizeof(int));
        count++;
        return 1;
    }
};


// Result codes of a simulation step besides 0 (went on) and 1 (accepted).
constexpr int kStepMemory = -5, kStepEpsilon = -2, kStepCheck = -4, kStepBudget = -1;

// One simulation: the sets before and after the step, a scratch
// configuration, the work done against the budget, and what the counters
// are (see "counter roles" below).
struct Simulation {
    const xmlRegexp *re = nullptr;
    int nc = 0;
    ConfigSet sets[2];
    ConfigSet *cur = &sets[0], *next = &sets[1];
    int *scratch = nullptr;
    long long work = 0, budget = 0;
    // Per counter: where its value lives (itself, or the first counter of
    // its group) and, for that one, the cap, whether the counter is only
    // capped and its floor; the list of counters that hold values.
    const int *lead = nullptr, *cap = nullptr, *capOnly = nullptr, *capped = nullptr;
    const int *floor = nullptr;
    int cappedCount = 0;
    unsigned char *dead = nullptr;
    int deadCapacity = 0;
    static constexpr int kLocalScratch = 16;
    int localScratch[kLocalScratch];

    bool init(const xmlRegexp *r);
    void release() {
        sets[0].release();
        sets[1].release();
        if (scratch && scratch != localScratch) xmlFree(scratch);
        if (dead) xmlFree(dead);
        scratch = nullptr;
        dead = nullptr;
    }
    void swap() { std::swap(cur, next); }
    xmlAutomataState *stateOf(const int *c) const { return re->states[c[0]]; }
    // Whether counter c may still be incremented with these counts.
    bool open(const int *counts, int c) const { return counts[lead[c]] < cap[lead[c]]; }

    // Builds in scratch the configuration reached from c over t (counter
    // effects applied, values folded) at `to`, rest or repeating; false
    // when t's counter is at its maximum.
    bool move(const int *c, const Transition &t, int to, int rep, int reps) {
        std::memcpy(scratch + 3, c + 3, static_cast<size_t>(nc) * sizeof(int));
        int *counts = scratch + 3;
        if (t.counter >= 0) {
            int v = lead[t.counter];
            if (counts[v] >= cap[v]) return false;
            counts[v]++;
            if (cap[v] >= INT_MAX - 1) {
                // Without an upper bound only the guard's minimum matters,
                // and nothing reads a counter that is only capped.
                if (counts[v] > floor[v]) counts[v] = floor[v];
            }
        }
        if (t.count >= 0 && t.count < kCountAll) counts[t.count] = 0;
        scratch[0] = to;
        scratch[1] = rep;
        scratch[2] = reps;
        return true;
    }
    int addTo(ConfigSet &set) {
        if (spent(1)) return kStepBudget;
        return set.add(scratch) < 0 ? kStepMemory : 0;
    }
    bool spent(long long n) { return (work += n) > budget; }
    int prune();
};

// --- counter roles -----------------------------------------------------------
//
// Every test of a counter asks whether it is within its bounds (guards and
// "all" exits) or below its maximum (before an increment), and a reset sets
// it to zero whatever it was.  So once a counter is at or past its minimum,
// a lower value can do everything a higher one can: a configuration that
// differs from another of the same set only by a counter one higher, at or
// past the minimum, is dropped after each step.  A counter that only caps
// the transitions it counts (no guard reads it, and no "all" exit of a
// state it counts on) has no minimum that matters, so the floor is zero.
// That keeps runs of counted loops from holding every mix of values.
//
// Among the capped-only counters, parallel ones each count a single
// transition, and those transitions differ in nothing else (same states,
// same string).  One of a group can be taken exactly while the group's
// total is below the sum of its maxima, and taking any of them adds one to
// the total, so the total is all that tells such configurations apart:
// the group's first counter holds it and the others stay at zero.

bool Simulation::init(const xmlRegexp *r) {
    re = r;
    nc = r->counterCount;
    sets[0].init(3 + nc);
    sets[1].init(3 + nc);
    scratch = 3 + nc <= kLocalScratch ? localScratch : allocN<int>(static_cast<size_t>(3 + nc));
    if (!scratch || (nc > 0 && !r->counterRoles)) return false;
    std::memset(scratch, 0, static_cast<size_t>(3 + nc) * sizeof(int));
    scratch[1] = -1;
    if (nc > 0) {
        lead = r->counterRoles;
        cap = lead + nc;
        capOnly = lead + 2 * nc;
        capped = lead + 3 * nc;
        floor = lead + 4 * nc;
        cappedCount = r->cappedCount;
    }
    return cur->add(scratch) >= 0;
}

bool analyzeGraph(xmlRegexp *r) {
    long long size = 0;
    for (int i = 0; i < r->stateCount; i++)
        if (r->states[i]) size += 1 + r->states[i]->transitionCount;
    r->workPerChar = static_cast<int>(std::clamp(4 * size, kMinWorkPerChar, kMaxWorkPerChar));
    int nc = r->counterCount;
    r->cappedCount = 0;
    if (nc == 0) return true;
    // lead, cap, capOnly, capped, and the transition each counts.
    int *lead = allocN<int>(static_cast<size_t>(nc) * 5);
    if (!lead) return false;
    if (r->counterRoles) xmlFree(r->counterRoles);
    r->counterRoles = lead;
    int *cap = lead + nc, *capOnly = lead + 2 * nc, *capped = lead + 3 * nc;
    int *use = lead + 4 * nc;  // state * 65536 + index; -1 none, -2 several
    for (int c = 0; c < nc; c++) {
        lead[c] = c;
        cap[c] = r->counters[c].max;
        capOnly[c] = 1;
        use[c] = -1;
    }
    for (int i = 0; i < r->stateCount; i++) {
        const xmlAutomataState *s = r->states[i];
        if (!s) continue;
        bool all = false;
        for (int k = 0; k < s->transitionCount; k++) {
            const Transition &t = s->transitions[k];
            if (t.to < 0) continue;
            if (t.count >= 0 && t.count < nc) capOnly[t.count] = 0;
            if (t.count == kCountAll) all = true;
            if (t.counter >= 0)
                use[t.counter] = use[t.counter] == -1 && i < 32768 && k < 65536 ? i * 65536 + k : -2;
        }
        for (int k = 0; all && k < s->transitionCount; k++)
            if (s->transitions[k].counter >= 0) capOnly[s->transitions[k].counter] = 0;
    }
    auto transitionOf = [&](int c) -> const Transition * {
        if (!capOnly[c] || use[c] < 0) return nullptr;
        const Transition &t = r->states[use[c] / 65536]->transitions[use[c] % 65536];
        return t.atom && t.atom->type == STRING && t.count < 0 ? &t : nullptr;
    };
    auto parallel = [&](int c, int d) {
        const Transition *t = transitionOf(c), *u = transitionOf(d);
        if (!t || !u || use[c] / 65536 != use[d] / 65536 || t->to != u->to) return false;
        const Atom *x = t->atom, *y = u->atom;
        return x->negated == y->negated &&
               (x->value == y->value || (x->value && y->value && xmlStrEqual(x->value, y->value)));
    };
    int n = 0;
    for (int c = 0; c < nc; c++) {
        if (lead[c] != c) continue;
        capped[n++] = c;
        if (!capOnly[c] || !transitionOf(c)) continue;
        for (int d = c + 1; d < nc; d++) {
            if (lead[d] != d || !parallel(c, d)) continue;
            lead[d] = c;
            long long sum = static_cast<long long>(cap[c]) + r->counters[d].max;
            cap[c] = sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
        }
    }
    r->cappedCount = n;
    // The transitions are no longer needed: the same room holds each
    // counter's floor, the value from which one lower dominates.
    for (int c = 0; c < nc; c++) use[c] = capOnly[c] ? 0 : std::max(r->counters[c].min, 0);
    return true;
}

// Drops from `next` every configuration that one with a counter one lower
// dominates (see above); 0, or a negative step code.
int Simulation::prune() {
    if (next->count < 2) return 0;
    if (spent(static_cast<long long>(next->count) * (2 + cappedCount))) return kStepBudget;
    if (next->count > deadCapacity) {
        int capacity = next->count * 2;
        void *p = xmlRealloc(dead, static_cast<size_t>(capacity));
        if (!p) return kStepMemory;
        dead = static_cast<unsigned char *>(p);
        deadCapacity = capacity;
    }
    int ndead = 0;
    for (int i = 0; i < next->count; i++) {
        dead[i] = 0;
        std::memcpy(scratch, next->at(i), static_cast<size_t>(next->stride) * sizeof(int));
        // A repetition past its minimum is dominated by one a character
        // shorter in the same way.
        if (scratch[1] >= 0 && scratch[2] > 1 &&
            scratch[2] > stateOf(scratch)->transitions[scratch[1]].atom->min) {
            scratch[2]--;
            dead[i] = next->contains(scratch);
            scratch[2]++;
        }
        for (int j = 0; j < cappedCount && !dead[i]; j++) {
            int *v = scratch + 3 + capped[j];
            if (*v <= floor[capped[j]]) continue;
            --*v;
            dead[i] = next->contains(scratch);
            ++*v;
        }
        ndead += dead[i];
    }
    if (ndead == 0) return 0;
    int kept = 0;
    for (int i = 0; i < next->count; i++) {
        if (dead[i]) continue;
        if (kept != i)
            std::memcpy(next->at(kept), next->at(i), static_cast<size_t>(next->stride) * sizeof(int));
        kept++;
    }
    next->count = kept;
    return next->restamp() ? 0 : kStepMemory;
}

namespace {

bool counterInBounds(const xmlRegexp *re, const int *counts, int c) {
    return counts[c] >= re->counters[c].min && counts[c] <= re->counters[c].max;
}

// Whether every counter-incrementing transition of s has its counter within
// its bounds (the condition of an "all" transition).
bool allCountersInBounds(const xmlRegexp *re, const int *counts, const xmlAutomataState *s) {
    for (int k = 0; k < s->transitionCount; k++) {
        const Transition &t = s->transitions[k];
        if (t.counter >= 0 && !counterInBounds(re, counts, t.counter)) return false;
    }
    return true;
}

// --- whole-string matching --------------------------------------------------

// One step of entry i of sim.cur: the configurations it reaches without
// consuming input (count-guarded moves, skipped optional atoms, the end of
// a repetition) join sim.cur, which is being scanned, and those it reaches
// by consuming cp join sim.next.  1 when i accepts at the end of the
// input, 0, or a negative step code.
int stepExec(Simulation &sim, int i, bool atEnd, int cp) {
    const xmlRegexp *re = sim.re;
    const int *c = sim.cur->at(i);
    xmlAutomataState *s = sim.stateOf(c);
    if (c[1] >= 0) {
        const Transition &t = s->transitions[c[1]];
        const Atom *a = t.atom;
        int reps = c[2];
        if (sim.spent(1)) return kStepBudget;
        if (reps >= a->min) {
            std::memcpy(sim.scratch, c, static_cast<size_t>(sim.cur->stride) * sizeof(int));
            sim.scratch[0] = t.to;
            sim.scratch[1] = -1;
            sim.scratch[2] = 0;
            if (int r = sim.addTo(*sim.cur)) return r;
        }
        if (atEnd || reps >= a->max) return 0;
        int m = checkCharAtom(a, cp);
        if (m < 0) return kStepCheck;
        if (m != 1) return 0;
        std::memcpy(sim.scratch, sim.cur->at(i), static_cast<size_t>(sim.cur->stride) * sizeof(int));
        if (a->max == INT_MAX && reps + 1 > a->min) reps = a->min - 1;
        sim.scratch[2] = reps + 1;
        return sim.addTo(*sim.next);
    }
    if (atEnd && s->kind == ST_FINAL) return 1;
    if (sim.spent(1 + s->transitionCount)) return kStepBudget;
    for (int k = 0; k < s->transitionCount; k++) {
        const Transition &t = s->transitions[k];
        if (t.to < 0) continue;
        const Atom *a = t.atom;
        if (t.count >= 0) {
            c = sim.cur->at(i);
            if (t.count >= kCountAll || !counterInBounds(re, c + 3, t.count)) continue;
            if (!sim.move(c, t, t.to, -1, 0)) continue;
            if (int r = sim.addTo(*sim.cur)) return r;
            continue;
        }
        if (!a) {
            std::fprintf(stderr, "epsilon transition left at runtime\n");
            return kStepEpsilon;
        }
        int m = atEnd ? 0 : checkCharAtom(a, cp);
        if (m < 0) return kStepCheck;
        c = sim.cur->at(i);
        if (m != 1) {
            // An optional bounded atom that does not match is passed over.
            if (a->min != 0 || a->max <= 0 || !sim.move(c, t, t.to, -1, 0)) continue;
            if (int r = sim.addTo(*sim.cur)) return r;
            continue;
        }
        bool ok = a->max > 1 || a->min > 1
                      ? sim.move(c, t, s->number, k, 1)  // a bounded repetition begins
                      : sim.move(c, t, t.to, -1, 0);
        if (!ok) continue;
        if (int r = sim.addTo(*sim.next)) return r;
    }
    return 0;
}

int execGraph(xmlRegexp *re, const xmlChar *value) {
    Simulation sim;
    ScopeGuard done([&] { sim.release(); });
    if (!sim.init(re)) {
        memoryError(nullptr, "running regexp");
        return -1;
    }
    sim.budget = kBaseWork + static_cast<long long>(re->workPerChar) *
                                 static_cast<long long>(std::strlen(reinterpret_cast<const char *>(value)));
    const xmlChar *p = value;
    for (;;) {
        bool atEnd = *p == 0;
        int len = 0, cp = atEnd ? 0 : decodeUtf8(p, &len);
        sim.next->clear();
        // The set grows while it is scanned: moves without input append.
        for (int i = 0; i < sim.cur->count; i++) {
            int r = stepExec(sim, i, atEnd, cp);
            if (r == 1) return 1;
            if (r == kStepMemory) memoryError(nullptr, "running regexp");
            if (r < 0) return r == kStepMemory || r == kStepBudget ? -1 : r;
        }
        if (atEnd) return 0;
        if (int r = sim.prune()) {
            if (r == kStepMemory) memoryError(nullptr, "running regexp");
            return -1;
        }
        if (sim.next->count == 0) return 0;
        sim.swap();
        p += len;
    }
}

// --- pushing values -------------------------------------------------------

void recordError(xmlRegExecCtxt *exec, xmlAutomataState *state, const xmlChar *value,
                 const int *counts) {
    exec->errorState = state;
    if (exec->errorString) xmlFree(exec->errorString);
    exec->errorString = value ? dupStr(value) : nullptr;
    int nc = exec->regexp->counterCount;
    if (nc > 0 && counts) {
        if (!exec->errorCounts) exec->errorCounts = allocN<int>(static_cast<size_t>(nc));
        if (exec->errorCounts)
            std::memcpy(exec->errorCounts, counts, static_cast<size_t>(nc) * sizeof(int));
    }
}

// Adds to sim.cur the configurations entry i reaches without a value:
// count-guarded moves, "all" exits (and, at the end of input, lax ones).
int closePush(Simulation &sim, int i, bool atEnd) {
    const xmlRegexp *re = sim.re;
    xmlAutomataState *s = sim.stateOf(sim.cur->at(i));
    if (sim.spent(1 + s->transitionCount)) return kStepBudget;
    for (int k = 0; k < s->transitionCount; k++) {
        const Transition &t = s->transitions[k];
        if (t.to < 0 || t.count < 0 || (t.atom && t.count < kCountAll)) continue;
        const int *c = sim.cur->at(i);
        bool possible = t.count == kCountAllLax ? atEnd
                        : t.count == kCountAll  ? allCountersInBounds(re, c + 3, s)
                                                : counterInBounds(re, c + 3, t.count);
        if (!possible || !sim.move(c, t, t.to, -1, 0)) continue;
        if (int r = sim.addTo(*sim.cur)) return r;
    }
    return 0;
}

// Adds to sim.next the configurations entry i reaches by taking value.
int consumePush(xmlRegExecCtxt *exec, Simulation &sim, int i, const xmlChar *value, void *data,
                int compound) {
    const xmlRegexp *re = sim.re;
    xmlAutomataState *s = sim.stateOf(sim.cur->at(i));
    if (sim.spent(s->transitionCount)) return kStepBudget;
    for (int k = 0; k < s->transitionCount; k++) {
        const Transition &t = s->transitions[k];
        Atom *a = t.atom;
        if (t.to < 0 || !a) continue;
        const int *c = sim.cur->at(i);
        bool possible;
        if (t.count >= kCountAll) {
            continue;
        } else if (t.count >= 0) {
            // A guarded transition that carries an atom takes the value on
            // its guard alone.
            possible = counterInBounds(re, c + 3, t.count);
        } else {
            possible = stringsMatch(a->value, value);
            if (a->negated) possible = !possible && compound;
        }
        if (!possible || !sim.move(c, t, t.to, -1, 0)) continue;
        if (exec->callback && data)
            exec->callback(static_cast<xmlRegExecCtxtPtr>(exec->callbackData), value, a->data, data);
        if (re->states[t.to]->kind == ST_SINK) recordError(exec, s, value, c + 3);
        if (int r = sim.addTo(*sim.next)) return r;
    }
    return 0;
}

// The context's state and counts show the first configuration of the set:
// the one the value lists describe.
void showFirst(xmlRegExecCtxt *exec, Simulation &sim) {
    if (sim.cur->count > 1) exec->determinist = 0;
    const int *c = sim.cur->at(0);
    exec->state = sim.stateOf(c);
    if (sim.nc > 0 && exec->counts)
        std::memcpy(exec->counts, c + 3, static_cast<size_t>(sim.nc) * sizeof(int));
}

int failPush(xmlRegExecCtxt *exec, Simulation &sim, const xmlChar *value, int r) {
    if (r == kStepMemory) memoryError(nullptr, "running regexp");
    const int *c = sim.cur->count > 0 ? sim.cur->at(0) : nullptr;
    if (c) recordError(exec, sim.stateOf(c), value, c + 3);
    exec->status = r == kStepMemory ? -5 : -1;
    return exec->status;
}

int pushGraph(xmlRegExecCtxt *exec, const xmlChar *value, void *data, int compound) {
    if (!exec->sim) {
        void *mem = xmlMalloc(sizeof(Simulation));
        Simulation *sim = mem ? new (mem) Simulation() : nullptr;
        if (!sim || !sim->init(exec->regexp)) {
            if (sim) {
                sim->release();
                xmlFree(sim);
            }
            memoryError(nullptr, "running regexp");
            exec->status = -5;
            return exec->status;
        }
        exec->sim = sim;
    }
    // The budget runs over the context's life: a base, and an allowance
    // for each value pushed.
    Simulation &sim = *exec->sim;
    if (sim.budget == 0) sim.budget = kBaseWork;
    sim.budget += std::min(exec->regexp->workPerChar, kMaxWorkPerValue);
    if (!value) {
        for (int i = 0; i < sim.cur->count; i++)
            if (sim.stateOf(sim.cur->at(i))->kind == ST_FINAL) return 1;
        sim.next->clear();
        for (int i = 0; i < sim.cur->count; i++) {
            if (int r = closePush(sim, i, true)) return failPush(exec, sim, value, r);
            if (sim.stateOf(sim.cur->at(i))->kind == ST_FINAL) {
                std::memcpy(sim.scratch, sim.cur->at(i), static_cast<size_t>(sim.cur->stride) * sizeof(int));
                if (int r = sim.addTo(*sim.next)) return failPush(exec, sim, value, r);
            }
        }
        if (sim.next->count == 0) return failPush(exec, sim, value, kStepBudget);
        // Values pushed after the end go on from where it was accepted.
        sim.swap();
        showFirst(exec, sim);
        return 1;
    }
    for (int i = 0; i < sim.cur->count; i++)
        if (int r = closePush(sim, i, false)) return failPush(exec, sim, value, r);
    sim.next->clear();
    for (int i = 0; i < sim.cur->count; i++)
        if (int r = consumePush(exec, sim, i, value, data, compound))
            return failPush(exec, sim, value, r);
    if (int r = sim.prune()) return failPush(exec, sim, value, r);
    if (sim.next->count == 0) return failPush(exec, sim, value, kStepBudget);
    sim.swap();
    showFirst(exec, sim);
    for (int i = 0; i < sim.cur->count; i++)
        if (sim.stateOf(sim.cur->at(i))->kind == ST_FINAL) return 1;
    return 0;
}

void freeExecState(xmlRegExecCtxt *exec) {
    if (exec->sim) {
        exec->sim->release();
        xmlFree(exec->sim);
    }
    if (exec->counts) xmlFree(exec->counts);
    if (exec->errorString) xmlFree(exec->errorString);
    if (exec->errorCounts) xmlFree(exec->errorCounts);
}

int pushCompact(xmlRegExecCtxt *exec, const xmlChar *value, void *data) {
    const xmlRegexp *re = exec->regexp;
    int m = re->stringCount;
    int state = exec->inputIndex;
    const int *row = re->compact + state * (m + 1);
    if (!value) return row[0] == ST_FINAL ? 1 : 0;
    for (int i = 0; i < m; i++) {
        int target = row[i + 1];
        if (target == 0 || !stringsMatch(re->strings[i], value)) continue;
        target--;
        if (exec->callback && re->transitionData)
            exec->callback(static_cast<xmlRegExecCtxtPtr>(exec->callbackData), re->strings[i],
                           re->transitionData[state * m + i], data);
        int kind = re->compact[target * (m + 1)];
        if (kind == ST_SINK) break;
        exec->inputIndex = target;
        return kind == ST_FINAL ? 1 : 0;
    }
    if (exec->errorString) xmlFree(exec->errorString);
    exec->errorString = dupStr(value);
    exec->errorStateNumber = state;
    exec->status = -1;
    return -1;
}

int push(xmlRegExecCtxt *exec, const xmlChar *value, void *data, int compound) {
    if (exec->regexp->compact) return pushCompact(exec, value, data);
    return pushGraph(exec, value, data, compound);
}

// Lists the values acceptable in a state (compact row or graph state).
int listValues(xmlRegExecCtxt *exec, bool atError, int *nbval, int *nbneg, xmlChar **values,
               int *terminal) {
    if (!exec || !nbval || !nbneg || !values || *nbval <= 0) return -1;
    const xmlRegexp *re = exec->regexp;
    int cap = *nbval;
    int nv = 0, nn = 0;
    if (re->compact) {
        int state = atError && exec->status != 0 ? exec->errorStateNumber : exec->inputIndex;
        if (state < 0) state = exec->inputIndex;
        int m = re->stringCount;
        const int *row = re->compact + state * (m + 1);
        if (terminal) *terminal = row[0] == ST_FINAL;
        for (int i = 0; i < m && nv < cap; i++)
            if (row[i + 1] && re->compact[(row[i + 1] - 1) * (m + 1)] != ST_SINK)
                values[nv++] = re->strings[i];
        for (int i = 0; i < m && nv + nn < cap; i++)
            if (row[i + 1] && re->compact[(row[i + 1] - 1) * (m + 1)] == ST_SINK)
                values[nv + nn++] = re->strings[i];
    } else {
        const xmlAutomataState *s = exec->state;
        const int *counts = exec->counts;
        if (atError && exec->status != 0 && exec->errorState) {
            s = exec->errorState;
            if (exec->errorCounts) counts = exec->errorCounts;
        }
        if (terminal) *terminal = s && s->kind == ST_FINAL;
        for (int k = 0; s && k < s->transitionCount && nv < cap; k++) {
            const Transition &t = s->transitions[k];
            const Atom *a = t.atom;
            if (t.to < 0 || !a || a->type != STRING) continue;
            bool ok;
            if (t.counter >= 0)
                ok = counts && (exec->sim ? exec->sim->open(counts, t.counter)
                                          : counts[t.counter] < re->counters[t.counter].max);
            else
                ok = re->states[t.to] && re->states[t.to]->kind != ST_SINK;
            if (ok) values[nv++] = a->negated && a->negatedValue ? a->negatedValue : a->value;
        }
        for (int k = 0; s && k < s->transitionCount && nv + nn < cap; k++) {
            const Transition &t = s->transitions[k];
            const Atom *a = t.atom;
            if (t.to < 0 || !a || a->type != STRING || t.counter >= 0) continue;
            if (re->states[t.to] && re->states[t.to]->kind == ST_SINK) values[nv + nn++] = a->value;
        }
    }
    *nbval = nv;
    *nbneg = nn;
    return 0;
}

}  // namespace
}  // namespace ostrel::rx

using namespace ostrel;
using namespace ostrel::rx;

extern "C" {

int xmlRegexpExec(xmlRegexpPtr comp, const xmlChar *value) {
    if (!comp || !value) return -1;
    // Compact tables come from automata over whole strings, never from a
    // pattern over characters: there is nothing to match a string with.
    if (comp->compact || !comp->states || !comp->states[0]) return -1;
    return execGraph(comp, value);
}

xmlRegExecCtxtPtr xmlRegNewExecCtxt(xmlRegexpPtr comp, xmlRegExecCallbacks callback, void *data) {
    if (!comp) return nullptr;
    if (!comp->compact && (!comp->states || comp->stateCount == 0 || !comp->states[0]))
        return nullptr;
    auto *exec = allocZeroed<xmlRegExecCtxt>();
    if (!exec) {
        memoryError(nullptr, "creating execution context");
        return nullptr;
    }
    exec->regexp = comp;
    exec->callback = callback;
    exec->callbackData = data;
    exec->determinist = 1;
    exec->errorStateNumber = -1;
    if (!comp->compact) {
        exec->state = comp->states[0];
        if (comp->counterCount > 0) {
            exec->counts = allocN<int>(static_cast<size_t>(comp->counterCount));
            if (!exec->counts) {
                xmlFree(exec);
                memoryError(nullptr, "creating execution context");
                return nullptr;
            }
            std::memset(exec->counts, 0, static_cast<size_t>(comp->counterCount) * sizeof(int));
        }
    }
    return exec;
}

void xmlRegFreeExecCtxt(xmlRegExecCtxtPtr exec) {
    if (!exec) return;
    freeExecState(exec);
    xmlFree(exec);
}

int xmlRegExecPushString(xmlRegExecCtxtPtr exec, const xmlChar *value, void *data) {
    if (!exec || !exec->regexp) return -1;
    if (exec->status != 0) return exec->status;
    return push(exec, value, data, 0);
}

int xmlRegExecPushString2(xmlRegExecCtxtPtr exec, const xmlChar *value, const xmlChar *value2,
                          void *data) {
    if (!exec || !exec->regexp) return -1;
    if (exec->status != 0) return exec->status;
    if (!value2 || !value) return push(exec, value, data, 0);
    size_t lenp = std::strlen(reinterpret_cast<const char *>(value));
    size_t lenn = std::strlen(reinterpret_cast<const char *>(value2));
    xmlChar local[150];
    xmlChar *joined = local;
    if (lenp + 1 + lenn >= 149) {
        joined = static_cast<xmlChar *>(xmlMallocAtomic(lenp + lenn + 2));
        if (!joined) {
            memoryError(nullptr, "pushing input string");
            exec->status = -1;
            return -1;
        }
    }
    std::memcpy(joined, value, lenp);
    joined[lenp] = '|';
    std::memcpy(joined + lenp + 1, value2, lenn);
    joined[lenp + 1 + lenn] = 0;
    int ret = push(exec, joined, data, 1);
    if (joined != local) xmlFree(joined);
    return ret;
}

int xmlRegExecNextValues(xmlRegExecCtxtPtr exec, int *nbval, int *nbneg, xmlChar **values,
                         int *terminal) {
    return listValues(exec, false, nbval, nbneg, values, terminal);
}

int xmlRegExecErrInfo(xmlRegExecCtxtPtr exec, const xmlChar **string, int *nbval, int *nbneg,
                      xmlChar **values, int *terminal) {
    if (!exec) return -1;
    if (string) *string = exec->status != 0 ? exec->errorString : nullptr;
    return listValues(exec, true, nbval, nbneg, values, terminal);
}

}  // extern "C"
