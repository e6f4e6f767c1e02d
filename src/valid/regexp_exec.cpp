// Regular expressions: character checks, the whole-string matcher, and the
// execution contexts that are fed one value at a time (compact table or
// backtracking over the state graph).
#include "valid/regexp.hpp"

#include "core/error.hpp"
#include "core/util.hpp"

#include <ostrel/unicode.h>

#include "misc/unicode.hpp"

#include <cstdio>

namespace ostrel::rx {
namespace {

using XmlRange = UcsRange;
#define OSTREL_REGEXP_XML_CLASSES_ONLY
#include "valid/regexp_tables.inc"

inline bool isSpace(int c) { return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD; }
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
        case ANYSPACE: return isSpace(c);
        case NOTSPACE: return !isSpace(c);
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

// --- save points ----------------------------------------------------------

void saveError(xmlRegExecCtxt *exec) {
    memoryError(nullptr, "saving regexp");
    exec->status = -5;
}

void save(xmlRegExecCtxt *exec, xmlAutomataState *state, int index, int nextTransition) {
    if (exec->pushCount >= kMaxSavePoints) return;
    exec->pushCount++;
    exec->determinist = 0;
    if (exec->saveCount >= exec->saveCapacity) {
        int old = exec->saveCapacity;
        if (!growArray(exec->saves, exec->saveCapacity, exec->saveCount, 4)) {
            saveError(exec);
            return;
        }
        std::memset(static_cast<void *>(exec->saves + old), 0,
                    static_cast<size_t>(exec->saveCapacity - old) * sizeof(SavePoint));
    }
    SavePoint &sp = exec->saves[exec->saveCount];
    int nc = exec->regexp->counterCount;
    if (nc > 0) {
        if (!sp.counts) {
            sp.counts = allocN<int>(static_cast<size_t>(nc));
            if (!sp.counts) {
                saveError(exec);
                return;
            }
        }
        std::memcpy(sp.counts, exec->counts, static_cast<size_t>(nc) * sizeof(int));
    }
    sp.state = state;
    sp.inputIndex = index;
    sp.nextTransition = nextTransition;
    exec->saveCount++;
}

// Pops the newest save point into the context; false when there is none
// (or it cannot be restored, the status then set).
bool rollback(xmlRegExecCtxt *exec) {
    if (exec->saveCount == 0) return false;
    SavePoint &sp = exec->saves[--exec->saveCount];
    exec->state = sp.state;
    exec->inputIndex = sp.inputIndex;
    exec->transitionIndex = sp.nextTransition;
    int nc = exec->regexp->counterCount;
    if (nc > 0) {
        if (!sp.counts) {
            std::fprintf(stderr, "exec save: allocation failed");
            exec->status = -6;
            return false;
        }
        std::memcpy(exec->counts, sp.counts, static_cast<size_t>(nc) * sizeof(int));
    }
    return true;
}

// --- visited configurations ------------------------------------------------
//
// Two paths of the backtracking search that reach the same state with the
// same counter values at the same input position have the same future, so
// the second one is dropped.  If the first is still being explored, the
// second closed a cycle of moves that consumed nothing; if it is done,
// everything reachable from it has failed already.  Either way nothing is
// lost, and each configuration is expanded once: the work is bounded by
// the number of configurations times the transitions, where plain
// backtracking could replay every combination of choices (up to the save
// point limit) and go round an epsilon cycle once per save point.
//
// A counter that only caps the transitions it counts (never read by a guard
// nor by an "all" exit) gives more freedom the lower it is: a configuration
// that differs from a finished one only by higher values of such counters
// can do nothing the finished one could not, so it is dropped too (and
// recorded, so that the next one up finds it).  That keeps a run of
// counted self-loops from exploring every mix of counter values.
//
// Open addressing over slots of [generation, state, position, counts...]:
// a slot is live when it carries the current generation, so forgetting
// everything costs one increment.

int visitStride(const xmlRegExecCtxt *exec) { return 3 + exec->regexp->counterCount; }

uint32_t hashConfig(int state, int pos, const int *counts, int nc) {
    uint32_t h = 0x811C9DC5u;
    auto mix = [&h](int v) {
        h = (h ^ static_cast<uint32_t>(v)) * 0x9E3779B1u;
        h ^= h >> 15;
    };
    mix(state);
    mix(pos);
    for (int i = 0; i < nc; i++) mix(counts[i]);
    return h;
}

int *findSlot(int *slots, int capacity, int stride, unsigned gen, int state, int pos,
              const int *counts, int nc, bool *found) {
    uint32_t mask = static_cast<uint32_t>(capacity - 1);
    for (uint32_t i = hashConfig(state, pos, counts, nc) & mask;; i = (i + 1) & mask) {
        int *slot = slots + static_cast<size_t>(i) * static_cast<size_t>(stride);
        if (static_cast<unsigned>(slot[0]) != gen) {
            *found = false;
            return slot;
        }
        if (slot[1] == state && slot[2] == pos &&
            (nc == 0 || std::memcmp(slot + 3, counts, static_cast<size_t>(nc) * sizeof(int)) == 0)) {
            *found = true;
            return slot;
        }
    }
}

// The table's memory per context.  Past it configurations go unrecorded
// (which costs pruning, never a result) and the save point limit bounds
// the work as it would without the table.
constexpr size_t kMaxVisitBytes = size_t{32} << 20;

// Rebuilds the table with room to spare, keeping only the configurations at
// or after `minPos`: no rollback goes back before the oldest save point.
// 1 when rebuilt, 0 when what is kept would not fit, -1 when out of memory.
int rehashVisits(xmlRegExecCtxt *exec, int minPos) {
    int stride = visitStride(exec), nc = exec->regexp->counterCount;
    unsigned gen = exec->visitGeneration;
    int live = 0;
    for (int i = 0; i < exec->visitCapacity; i++) {
        const int *slot = exec->visits + static_cast<size_t>(i) * static_cast<size_t>(stride);
        if (static_cast<unsigned>(slot[0]) == gen && slot[2] >= minPos) live++;
    }
    int limit = 64;
    while (static_cast<size_t>(limit) * 2 * static_cast<size_t>(stride) * sizeof(int) <= kMaxVisitBytes)
        limit *= 2;
    int capacity = 64;
    while (capacity / 4 <= live && capacity < limit) capacity *= 2;
    if ((live + 1) * 2 > capacity) return 0;
    size_t ints = static_cast<size_t>(capacity) * static_cast<size_t>(stride);
    int *slots = allocN<int>(ints);
    if (!slots) return -1;
    std::memset(slots, 0, ints * sizeof(int));
    for (int i = 0; i < exec->visitCapacity; i++) {
        const int *slot = exec->visits + static_cast<size_t>(i) * static_cast<size_t>(stride);
        if (static_cast<unsigned>(slot[0]) != gen || slot[2] < minPos) continue;
        bool found;
        int *to = findSlot(slots, capacity, stride, 1, slot[1], slot[2], slot + 3, nc, &found);
        std::memcpy(to + 1, slot + 1, static_cast<size_t>(stride - 1) * sizeof(int));
        to[0] = 1;
    }
    if (exec->visits) xmlFree(exec->visits);
    exec->visits = slots;
    exec->visitCapacity = capacity;
    exec->visitCount = live;
    exec->visitGeneration = 1;
    return 1;
}

// Forgets every configuration (a push that starts with no save point can
// never be rolled back into an earlier one).
void forgetVisits(xmlRegExecCtxt *exec) {
    exec->visitCount = 0;
    exec->visitPause = 0;
    if (!exec->visits) return;
    if (++exec->visitGeneration == 0) {
        std::memset(exec->visits, 0,
                    static_cast<size_t>(exec->visitCapacity) *
                        static_cast<size_t>(visitStride(exec)) * sizeof(int));
        exec->visitGeneration = 1;
    }
}

// Lists the counters that are only capped (see above), and among them the
// parallel ones: each counts a single transition, and those transitions
// differ in nothing else (same states, same string).  One of a group can
// be taken exactly while the group's total is below the sum of its maxima,
// and taking any of them adds one to the total, so the total is all that
// tells such configurations apart: the table keys them by it.  A mix of
// counted self-loops then costs its totals, not every mix of values.
// False when out of memory.
bool findCapCounters(xmlRegExecCtxt *exec) {
    const xmlRegexp *re = exec->regexp;
    int nc = re->counterCount;
    exec->capCounterCount = 0;
    exec->symCounterCount = 0;
    if (nc == 0) return true;
    // caps, symmetric counters, group ends, key, and two scratch rows.
    int *block = allocN<int>(static_cast<size_t>(nc) * 6);
    if (!block) return false;
    exec->capCounters = block;
    exec->symCounters = block + nc;
    exec->symGroupEnd = block + 2 * nc;
    exec->visitKey = block + 3 * nc;
    int *flags = block + 4 * nc;  // 1: capped only
    int *use = block + 5 * nc;    // the single transition counted, as state * 65536 + index; -1 none, -2 several
    for (int c = 0; c < nc; c++) {
        flags[c] = 1;
        use[c] = -1;
    }
    for (int i = 0; i < re->stateCount; i++) {
        const xmlAutomataState *s = re->states[i];
        if (!s) continue;
        bool all = false;
        for (int k = 0; k < s->transitionCount; k++) {
            const Transition &t = s->transitions[k];
            if (t.to < 0) continue;
            if (t.count >= 0 && t.count < nc) flags[t.count] = 0;
            if (t.count == kCountAll) all = true;
            if (t.counter >= 0)
                use[t.counter] = use[t.counter] == -1 && i < 32768 && k < 65536 ? i * 65536 + k : -2;
        }
        for (int k = 0; all && k < s->transitionCount; k++)
            if (s->transitions[k].counter >= 0) flags[s->transitions[k].counter] = 0;
    }
    auto transitionOf = [&](int c) -> const Transition * {
        if (!flags[c] || use[c] < 0) return nullptr;
        const Transition &t = re->states[use[c] / 65536]->transitions[use[c] % 65536];
        return t.atom && t.atom->type == STRING && t.count < 0 ? &t : nullptr;
    };
    auto same = [&](int c, int d) {
        const Transition *t = transitionOf(c), *u = transitionOf(d);
        if (!t || !u || use[c] / 65536 != use[d] / 65536 || t->to != u->to) return false;
        const Atom *x = t->atom, *y = u->atom;
        return x->negated == y->negated &&
               (x->value == y->value || (x->value && y->value && xmlStrEqual(x->value, y->value)));
    };
    int n = 0, m = 0;
    for (int c = 0; c < nc; c++) {
        if (!flags[c]) continue;
        exec->capCounters[n++] = c;
        if (flags[c] != 1 || !transitionOf(c)) continue;
        // c opens a group: gather the later counters like it.
        int start = m;
        exec->symCounters[m++] = c;
        for (int d = c + 1; d < nc; d++)
            if (flags[d] == 1 && same(c, d)) {
                exec->symCounters[m++] = d;
                flags[d] = 2;  // placed
            }
        if (m - start == 1) {
            m = start;
            continue;
        }
        for (int i = start; i < m; i++) exec->symGroupEnd[i] = m;
    }
    exec->capCounterCount = n;
    exec->symCounterCount = m;
    return true;
}

// The table's key for the current counter values: each group of parallel
// counters holds its total in its first counter and zeros in the others.
const int *visitKey(xmlRegExecCtxt *exec) {
    if (exec->symCounterCount == 0) return exec->counts;
    int nc = exec->regexp->counterCount;
    int *key = exec->visitKey;
    std::memcpy(key, exec->counts, static_cast<size_t>(nc) * sizeof(int));
    for (int i = 0; i < exec->symCounterCount; i = exec->symGroupEnd[i]) {
        // Each count grows only with a value consumed, so the total stays
        // below the number of values pushed.
        unsigned total = 0;
        for (int j = i; j < exec->symGroupEnd[i]; j++) {
            total += static_cast<unsigned>(key[exec->symCounters[j]]);
            key[exec->symCounters[j]] = 0;
        }
        key[exec->symCounters[i]] = static_cast<int>(total);
    }
    return key;
}

// Records the context's configuration at input position `pos`: 1 when it
// is new, 0 when it was reached before or is covered by one that was, -1
// when out of memory (status set).
int visit(xmlRegExecCtxt *exec, int pos) {
    if (exec->capCounterCount < 0 && !findCapCounters(exec)) {
        memoryError(nullptr, "running regexp");
        exec->status = -5;
        return -1;
    }
    if (exec->visitPause > 0) {
        // Full: the runs that fill the table are the ones with too many
        // configurations for it to help, so it is left alone for a while.
        exec->visitPause--;
        return 1;
    }
    if ((exec->visitCount + 1) * 2 > exec->visitCapacity) {
        int minPos = pos;
        for (int i = 0; i < exec->saveCount; i++)
            if (exec->saves[i].inputIndex < minPos) minPos = exec->saves[i].inputIndex;
        int r = rehashVisits(exec, minPos);
        if (r < 0) {
            memoryError(nullptr, "running regexp");
            exec->status = -5;
            return -1;
        }
        if (r == 0) {
            // Try again once the oldest save points may have gone, late
            // enough for the scans of the table and the save points to
            // cost nothing per visit.
            exec->visitPause = exec->visitCapacity > exec->saveCount ? exec->visitCapacity : exec->saveCount;
            return 1;
        }
    }
    bool found;
    int nc = exec->regexp->counterCount;
    int *slot = findSlot(exec->visits, exec->visitCapacity, visitStride(exec), exec->visitGeneration,
                         exec->state->number, pos, visitKey(exec), nc, &found);
    if (found) return 0;
    bool covered = false;
    for (int i = 0; i < exec->capCounterCount && !covered; i++) {
        int c = exec->capCounters[i];
        if (exec->counts[c] == 0) continue;
        exec->counts[c]--;
        findSlot(exec->visits, exec->visitCapacity, visitStride(exec), exec->visitGeneration,
                 exec->state->number, pos, visitKey(exec), nc, &covered);
        exec->counts[c]++;
    }
    slot[0] = static_cast<int>(exec->visitGeneration);
    slot[1] = exec->state->number;
    slot[2] = pos;
    if (nc > 0) std::memcpy(slot + 3, visitKey(exec), static_cast<size_t>(nc) * sizeof(int));
    exec->visitCount++;
    return covered ? 0 : 1;
}

void freeExecState(xmlRegExecCtxt *exec) {
    if (exec->visits) xmlFree(exec->visits);
    if (exec->capCounters) xmlFree(exec->capCounters);
    for (int i = 0; i < exec->saveCapacity; i++)
        if (exec->saves[i].counts) xmlFree(exec->saves[i].counts);
    if (exec->saves) xmlFree(exec->saves);
    if (exec->counts) xmlFree(exec->counts);
    for (int i = 0; i < exec->inputCount; i++)
        if (exec->inputs[i].value) xmlFree(exec->inputs[i].value);
    if (exec->inputs) xmlFree(exec->inputs);
    if (exec->errorString) xmlFree(exec->errorString);
    if (exec->errorCounts) xmlFree(exec->errorCounts);
}

bool counterInBounds(const xmlRegexp *re, const int *counts, int c) {
    return counts[c] >= re->counters[c].min && counts[c] <= re->counters[c].max;
}

// --- whole-string matching --------------------------------------------------

int execGraph(xmlRegexp *re, const xmlChar *value) {
    xmlRegExecCtxt exec;
    std::memset(&exec, 0, sizeof(exec));
    exec.capCounterCount = -1;
    exec.regexp = re;
    exec.determinist = 1;
    exec.inputString = value;
    exec.state = re->states[0];
    if (re->counterCount > 0) {
        exec.counts = allocN<int>(static_cast<size_t>(re->counterCount));
        if (!exec.counts) {
            memoryError(nullptr, "running regexp");
            return -1;
        }
        std::memset(exec.counts, 0, static_cast<size_t>(re->counterCount) * sizeof(int));
    }
    // Moves without input are bounded per path so that a cycle of guarded
    // epsilons cannot spin forever.
    const int epsilonLimit = 2 * re->stateCount + 8;
    int epsilonRun = 0;
    int result = 0;
    for (;;) {
        xmlAutomataState *s = exec.state;
        bool atEnd = value[exec.inputIndex] == 0;
        if (atEnd && s->kind == ST_FINAL) {
            result = 1;
            break;
        }
        if (exec.transitionIndex == 0) {
            int fresh = visit(&exec, exec.inputIndex);
            if (fresh < 0) {
                result = exec.status;
                break;
            }
            if (fresh == 0) exec.transitionIndex = s->transitionCount;
        }
        bool taken = false;
        if (atEnd && !exec.counts) {
            // Only a skippable atom can still move; anything else backs up.
            bool may = false;
            for (int k = exec.transitionIndex; k < s->transitionCount && !may; k++) {
                const Transition &t = s->transitions[k];
                may = t.to >= 0 && t.atom && t.atom->min == 0 && t.atom->max > 0;
            }
            if (!may) exec.transitionIndex = s->transitionCount;
        }
        for (; exec.transitionIndex < s->transitionCount; exec.transitionIndex++) {
            int transno = exec.transitionIndex;
            const Transition &t = s->transitions[transno];
            if (t.to < 0) continue;
            const Atom *a = t.atom;
            bool deter = true, saved = false;
            int len = 0, ret;
            if (t.count >= 0) {
                if (t.count >= kCountAll) continue;
                ret = counterInBounds(re, exec.counts, t.count);
                if (ret && re->counters[t.count].min != re->counters[t.count].max) deter = false;
            } else if (!a) {
                std::fprintf(stderr, "epsilon transition left at runtime\n");
                exec.status = -2;
                break;
            } else if (!atEnd) {
                int cp = decodeUtf8(value + exec.inputIndex, &len);
                ret = checkCharAtom(a, cp);
                if (ret < 0) {
                    exec.status = -4;
                    break;
                }
                if (ret == 1 && a->max >= 1 && a->min >= 0) {
                    // Bounded repetition: greedy, with a save point for every
                    // shorter run that already satisfies the minimum.
                    if (transno + 1 < s->transitionCount) {
                        save(&exec, s, exec.inputIndex, transno + 1);
                        saved = true;
                    }
                    xmlAutomataState *target = re->states[t.to];
                    int reps = 1, pos = exec.inputIndex + len;
                    while (reps < a->max && value[pos] != 0 && exec.status == 0) {
                        int l;
                        int r = checkCharAtom(a, decodeUtf8(value + pos, &l));
                        if (r < 0) exec.status = -4;
                        if (r != 1) break;
                        if (reps >= a->min) save(&exec, target, pos, 0);
                        pos += l;
                        reps++;
                    }
                    if (exec.status != 0) break;
                    if (reps < a->min) {
                        exec.transitionIndex = s->transitionCount;
                        break;
                    }
                    len = pos - exec.inputIndex;
                } else if (ret == 0 && a->min == 0 && a->max > 0) {
                    ret = 1;
                    len = 0;
                }
            } else {
                ret = a->min == 0 && a->max > 0;
            }
            if (ret != 1) continue;
            if (t.counter >= 0 && exec.counts[t.counter] >= re->counters[t.counter].max) continue;
            if (!saved && (t.nondeterministic || (t.count >= 0 && !deter)) &&
                transno + 1 < s->transitionCount)
                save(&exec, s, exec.inputIndex, transno + 1);
            if (exec.status != 0) break;
            if (t.counter >= 0) exec.counts[t.counter]++;
            if (t.count >= 0) exec.counts[t.count] = 0;
            exec.state = re->states[t.to];
            exec.inputIndex += len;
            exec.transitionIndex = 0;
            epsilonRun = (a && len > 0) ? 0 : epsilonRun + 1;
            taken = true;
            break;
        }
        if (exec.status != 0) {
            result = exec.status;
            break;
        }
        if (taken && epsilonRun <= epsilonLimit) continue;
        epsilonRun = 0;
        if (!rollback(&exec)) {
            result = exec.status != 0 ? exec.status : (exec.pushCount >= kMaxSavePoints ? -1 : 0);
            break;
        }
    }
    freeExecState(&exec);
    return result;
}

// --- pushing values -------------------------------------------------------

void recordError(xmlRegExecCtxt *exec, xmlAutomataState *state, const xmlChar *value) {
    exec->errorState = state;
    if (exec->errorString) xmlFree(exec->errorString);
    exec->errorString = value ? dupStr(value) : nullptr;
    int nc = exec->regexp->counterCount;
    if (nc > 0 && exec->counts) {
        if (!exec->errorCounts) exec->errorCounts = allocN<int>(static_cast<size_t>(nc));
        if (exec->errorCounts)
            std::memcpy(exec->errorCounts, exec->counts, static_cast<size_t>(nc) * sizeof(int));
    }
}

bool recordInput(xmlRegExecCtxt *exec, const xmlChar *value, void *data, int compound) {
    if (!growArray(exec->inputs, exec->inputCapacity, exec->inputCount, 4)) {
        memoryError(nullptr, "pushing input string");
        return false;
    }
    xmlChar *copy = nullptr;
    if (value && !(copy = dupStr(value))) {
        memoryError(nullptr, "pushing input string");
        return false;
    }
    exec->inputs[exec->inputCount++] = InputItem{copy, data, compound};
    return true;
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

int pushGraph(xmlRegExecCtxt *exec, const xmlChar *value, void *data, int compound) {
    xmlRegexp *re = exec->regexp;
    bool recording = exec->saveCount > 0;
    if (recording) {
        if (!recordInput(exec, value, data, compound)) {
            exec->status = -5;
            return exec->status;
        }
        exec->inputIndex = exec->inputCount - 1;
    }
    exec->transitionIndex = 0;
    // With no save point left nothing can lead back before this value.
    if (exec->saveCount == 0) forgetVisits(exec);
    bool errorRecorded = false;
    const int epsilonLimit = 2 * re->stateCount + 8;
    int epsilonRun = 0;
    for (;;) {
        xmlAutomataState *s = exec->state;
        if (!value && s->kind == ST_FINAL) {
            if (!recording || exec->inputIndex + 1 >= exec->inputCount) return 1;
            // A recorded end of input met again while replaying: it holds
            // here as it did then, and the values pushed after it follow.
            const InputItem &in = exec->inputs[++exec->inputIndex];
            value = in.value;
            data = in.data;
            compound = in.compound;
            exec->transitionIndex = 0;
            continue;
        }
        if (exec->transitionIndex == 0) {
            // Unrecorded, the value is the one about to take the next slot.
            int fresh = visit(exec, recording ? exec->inputIndex : exec->inputCount);
            if (fresh < 0) return exec->status;
            if (fresh == 0) exec->transitionIndex = s->transitionCount;
        }
        bool taken = false, consumed = false;
        for (; exec->transitionIndex < s->transitionCount; exec->transitionIndex++) {
            int transno = exec->transitionIndex;
            const Transition &t = s->transitions[transno];
            if (t.to < 0) continue;
            Atom *a = t.atom;
            bool possible;
            if (t.count == kCountAllLax) {
                possible = value == nullptr;
            } else if (t.count == kCountAll) {
                possible = allCountersInBounds(re, exec->counts, s);
            } else if (t.count >= 0) {
                possible = counterInBounds(re, exec->counts, t.count);
            } else if (!a || !value) {
                continue;
            } else {
                if (t.counter >= 0 && exec->counts[t.counter] >= re->counters[t.counter].max)
                    continue;
                possible = stringsMatch(a->value, value);
                if (a->negated) possible = !possible && compound;
            }
            if (!possible) continue;
            if (transno + 1 < s->transitionCount) {
                if (!recording) {
                    if (!recordInput(exec, value, data, compound)) {
                        exec->status = -5;
                        return exec->status;
                    }
                    recording = true;
                    exec->inputIndex = exec->inputCount - 1;
                }
                save(exec, s, exec->inputIndex, transno + 1);
                if (exec->status != 0) return exec->status;
            }
            if (a && exec->callback && data)
                exec->callback(static_cast<xmlRegExecCtxtPtr>(exec->callbackData), value, a->data, data);
            if (t.counter >= 0) exec->counts[t.counter]++;
            if (t.count >= 0 && t.count < kCountAll) exec->counts[t.count] = 0;
            xmlAutomataState *target = re->states[t.to];
            if (target->kind == ST_SINK) recordError(exec, s, value);
            exec->state = target;
            exec->transitionIndex = 0;
            taken = true;
            consumed = a != nullptr;
            break;
        }
        if (taken && !consumed && ++epsilonRun <= epsilonLimit) continue;
        if (taken && consumed) {
            epsilonRun = 0;
            if (recording && exec->inputIndex + 1 < exec->inputCount) {
                // Replaying values recorded after a save point.
                const InputItem &in = exec->inputs[++exec->inputIndex];
                value = in.value;
                data = in.data;
                compound = in.compound;
                continue;
            }
            return exec->state->kind == ST_FINAL ? 1 : 0;
        }
        epsilonRun = 0;
        if (!errorRecorded) {
            recordError(exec, s, value);
            errorRecorded = true;
        }
        if (!rollback(exec)) {
            if (exec->status == 0) exec->status = -1;
            return exec->status;
        }
        const InputItem &in = exec->inputs[exec->inputIndex];
        value = in.value;
        data = in.data;
        compound = in.compound;
    }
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
                ok = counts && counts[t.counter] < re->counters[t.counter].max;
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
    exec->capCounterCount = -1;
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
