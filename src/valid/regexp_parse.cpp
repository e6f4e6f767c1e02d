// Regular expressions: the construction context, its atoms, states,
// counters and transitions, and the parser of XML Schema patterns that
// builds a nondeterministic automaton over characters.
#include "valid/regexp.hpp"

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"

#include <climits>

namespace ostrel::rx {

// Compiles a pattern in one left-to-right recursive-descent pass, with no syntax tree: states and
// transitions go into the xmlAutomata while the text is being read. Parser walks the context's
// cursor; regExp, branch, piece and atom recurse through groups, and generateTransitions wires
// each finished atom from the state reached so far to the next. The context owns the states, atoms
// and counters, and transitions name states and counters by index. Progress travels through the
// shared currentState, currentAtom and endState fields, and failure through the context's error
// field, so parsing code tests that field after steps whose result it ignores. newParserCtxt comes
// first, then parsePattern, then freeParserCtxt, which also cleans up after a failed parse.
void compileError(xmlAutomata *ctxt, const char *text) {
    const char *pattern = nullptr;
    int offset = 0;
    if (ctxt) {
        ctxt->error = kCompileError;
        pattern = reinterpret_cast<const char *>(ctxt->pattern);
        if (ctxt->pattern && ctxt->cursor) offset = static_cast<int>(ctxt->cursor - ctxt->pattern);
    }
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_REGEXP, kCompileError,
                    XML_LEVEL_FATAL, nullptr, 0, text, pattern, nullptr, offset, 0,
                    "failed to compile: %s\n", text);
}

// A null ctxt is allowed, since newParserCtxt must report a failure before it has a context to
// record it in.
void memoryError(xmlAutomata *ctxt, const char *what) {
    if (ctxt) ctxt->error = XML_ERR_NO_MEMORY;
    errMemory(XML_DOMAIN_REGEXP, what);
}

// --- records -------------------------------------------------------------

xmlAutomata *newParserCtxt(const xmlChar *pattern) {
    // Returns NULL with the error raised when memory runs out. The pattern is copied, so the
    // caller keeps its own string. With a null pattern the cursor is null too, which compileError
    // checks before computing an offset.
    auto *ctxt = allocZeroed<xmlAutomata>();
    if (!ctxt) {
        memoryError(nullptr, "allocating regexp");
        return nullptr;
    }
    if (pattern) {
        ctxt->pattern = dupStr(pattern);
        if (!ctxt->pattern) {
            xmlFree(ctxt);
            memoryError(nullptr, "allocating regexp");
            return nullptr;
        }
    }
    ctxt->cursor = ctxt->pattern;
    ctxt->determinist = -1;
    return ctxt;
}

// Frees the atom with its ranges, their block names and its strings. Many transitions may point to
// one atom, so this must run once per atom, through its owner, and not once per transition.
void freeAtom(Atom *atom) {
    if (!atom) return;
    for (int i = 0; i < atom->rangeCount; i++) {
        if (atom->ranges[i]) {
            if (atom->ranges[i]->blockName) xmlFree(atom->ranges[i]->blockName);
            xmlFree(atom->ranges[i]);
        }
    }
    if (atom->ranges) xmlFree(atom->ranges);
    if (atom->value) xmlFree(atom->value);
    if (atom->negatedValue) xmlFree(atom->negatedValue);
    xmlFree(atom);
}

// Releases the state's own arrays only. The atoms its transitions point to belong to the context
// and outlive it.
void freeState(xmlAutomataState *state) {
    if (!state) return;
    if (state->transitions) xmlFree(state->transitions);
    if (state->incoming) xmlFree(state->incoming);
    if (state->duplicateIndex) xmlFree(state->duplicateIndex);
    xmlFree(state);
}

// Accepts a context at any stage of a parse, including one abandoned halfway, because each state
// is pushed as soon as it is made and an unfinished atom stays reachable through currentAtom.
void freeParserCtxt(xmlAutomata *ctxt) {
    if (!ctxt) return;
    if (ctxt->pattern) xmlFree(ctxt->pattern);
    for (int i = 0; i < ctxt->stateCount; i++) freeState(ctxt->states[i]);
    if (ctxt->states) xmlFree(ctxt->states);
    for (int i = 0; i < ctxt->atomCount; i++) freeAtom(ctxt->atoms[i]);
    if (ctxt->atoms) xmlFree(ctxt->atoms);
    // An atom being parsed is not yet in the array.
    freeAtom(ctxt->currentAtom);
    if (ctxt->counters) xmlFree(ctxt->counters);
    xmlFree(ctxt);
}

// The new atom belongs to the caller until pushAtom succeeds; number stays -1 until then. The
// context is used only to report a failure.
Atom *newAtom(xmlAutomata *ctxt, int type) {
    auto *atom = allocZeroed<Atom>();
    if (!atom) {
        memoryError(ctxt, "allocating atom");
        return nullptr;
    }
    atom->type = type;
    atom->quantifier = Q_ONCE;
    atom->number = -1;
    return atom;
}

xmlAutomataState *newState(xmlAutomata *ctxt) {
    auto *state = allocZeroed<xmlAutomataState>();
    if (!state) {
        memoryError(ctxt, "allocating state");
        return nullptr;
    }
    state->kind = ST_TRANS;
    state->number = -1;
    return state;
}

// Appends the state and numbers it by its position in the array. Transitions store that number as
// their target, so states must not be reordered or removed without renumbering. On failure the
// caller still owns the state.
bool pushState(xmlAutomata *ctxt, xmlAutomataState *state) {
    if (!state) {
        compileError(ctxt, "add state: state is NULL");
        return false;
    }
    if (!growArray(ctxt->states, ctxt->stateCapacity, ctxt->stateCount, 4)) {
        memoryError(ctxt, "adding state");
        return false;
    }
    state->number = ctxt->stateCount;
    ctxt->states[ctxt->stateCount++] = state;
    return true;
}

// A new state pushed into the context, or NULL (the error raised).
static xmlAutomataState *addNewState(xmlAutomata *ctxt) {
    xmlAutomataState *s = newState(ctxt);
    if (!s) return nullptr;
    // A state that could not be pushed is in no array, so freeParserCtxt would never find it; it
    // has to be freed here.
    if (!pushState(ctxt, s)) {
        freeState(s);
        return nullptr;
    }
    return s;
}

// On success the context takes ownership and the atom's number becomes its index. On failure
// ownership does not move, and an atom still held in currentAtom is freed from there.
bool pushAtom(xmlAutomata *ctxt, Atom *atom) {
    if (!atom) {
        compileError(ctxt, "atom push: atom is NULL");
        return false;
    }
    if (!growArray(ctxt->atoms, ctxt->atomCapacity, ctxt->atomCount, 4)) {
        memoryError(ctxt, "pushing atom");
        return false;
    }
    atom->number = ctxt->atomCount;
    ctxt->atoms[ctxt->atomCount++] = atom;
    return true;
}

// Returns the index of the new counter, or -1 on failure. Transitions also use -1 for "no
// counter", so the result must be checked before it is passed on.
int newCounter(xmlAutomata *ctxt) {
    if (!growArray(ctxt->counters, ctxt->counterCapacity, ctxt->counterCount, 4)) {
        memoryError(ctxt, "allocating counter");
        return -1;
    }
    // The bounds are placeholders; generateTransitions fills them in once it knows the quantifier.
    ctxt->counters[ctxt->counterCount] = Counter{0, 0};
    return ctxt->counterCount++;
}

namespace {

// States with few transitions are searched for a duplicate by a scan; past
// that through their index, so that the closures of epsilon reduction,
// which may give one state thousands of transitions, stay linear.
constexpr int kScannedTransitions = 16;

// Two transitions are equal when these four fields agree; the fifth field, which addTransition
// sets to 0, plays no part. transitionHash has to use the same fields, or equal transitions would
// probe from different slots and duplicates would slip in.
bool sameTransition(const Transition &a, const Transition &b) {
    return a.atom == b.atom && a.to == b.to && a.counter == b.counter && a.count == b.count;
}

bool hasTransition(const xmlAutomataState *s, const Transition &t) {
    for (int i = 0; i < s->transitionCount; i++)
        if (sameTransition(s->transitions[i], t)) return true;
    return false;
}

size_t transitionHash(const Transition &t) {
    // The low bits of a product depend only on the low bits of its factors, so the target number,
    // placed in the upper half, would not reach the bits the mask keeps. The final shift by 29
    // folds the upper bits down to them.
    uint64_t h = reinterpret_cast<uintptr_t>(t.atom) * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<uint64_t>(static_cast<uint32_t>(t.to)) << 32 |
          static_cast<uint32_t>(t.counter * 65599 + t.count)) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
}

// The index slot of t in s: the slot holding an equal transition, or the
// empty slot where it goes (with room for one more); NULL when s has no
// index, or it must grow first.
int *findTransition(xmlAutomataState *s, const Transition &t) {
    int cap = s->duplicateIndexCapacity;
    // Keeping the table at most half full guarantees an empty slot, which is what ends the probe
    // loop below. With 128 slots the index is used up to 63 transitions; at 64, 2 * 65 exceeds 128
    // and the caller falls back to a scan until the rebuild.
    if (!s->duplicateIndex || 2 * (s->transitionCount + 1) > cap) return nullptr;
    // The mask replaces a modulo, which works because the capacity is a power of two.
    size_t mask = static_cast<size_t>(cap - 1);
    for (size_t k = transitionHash(t) & mask;; k = (k + 1) & mask) {
        int *slot = &s->duplicateIndex[k];
        // Slots hold the transition's position plus one, so that 0 can mean empty. Positions
        // rather than pointers keep the index valid when the transitions array is reallocated.
        if (*slot == 0 || sameTransition(s->transitions[*slot - 1], t)) return slot;
    }
}

// (Re)builds the index of s at four times its transitions; false when out
// of memory.
bool indexTransitions(xmlAutomataState *s) {
    // Doubling from 64 keeps the capacity a power of two. At 17 transitions, 4 * 17 = 68 is over
    // 64, so the first index has 128 slots; the rebuild at 65 transitions needs 260 and takes 512.
    int cap = 64;
    while (cap < 4 * s->transitionCount) {
        // Stops the doubling at 2^29 slots, so that cap stays within an int.
        if (cap > (1 << 28)) return false;
        cap *= 2;
    }
    int *slots = static_cast<int *>(xmlMalloc(static_cast<size_t>(cap) * sizeof(int)));
    if (!slots) return false;
    std::memset(slots, 0, static_cast<size_t>(cap) * sizeof(int));
    // The old index is dropped only after the new one has been allocated, so a failure leaves the
    // state as it was.
    if (s->duplicateIndex) xmlFree(s->duplicateIndex);
    s->duplicateIndex = slots;
    s->duplicateIndexCapacity = cap;
    size_t mask = static_cast<size_t>(cap - 1);
    // No equality test is needed while refilling, because addTransition keeps the stored
    // transitions distinct.
    for (int i = 0; i < s->transitionCount; i++) {
        size_t k = transitionHash(s->transitions[i]) & mask;
        while (slots[k]) k = (k + 1) & mask;
        slots[k] = i + 1;
    }
    return true;
}

}  // namespace

// Adds an edge unless the same one exists, in which case it succeeds and changes nothing. A null
// atom makes an epsilon move. The counter argument names a counter that the move advances, as on a
// group's loop edge, and count one whose bounds the move must satisfy, as on the group's exit; -1
// stands for neither.
bool addTransition(xmlAutomata *ctxt, xmlAutomataState *from, Atom *atom, xmlAutomataState *to,
                   int counter, int count) {
    if (!from) {
        compileError(ctxt, "add state: state is NULL");
        return false;
    }
    if (!to) {
        compileError(ctxt, "add state: target is NULL");
        return false;
    }
    const Transition fresh{atom, to->number, counter, count, 0};
    int *slot = findTransition(from, fresh);
    // Without a usable slot, because there is no index yet or it is due to grow, the duplicate
    // check falls back to a full scan, so it is never skipped.
    if (slot ? *slot != 0 : hasTransition(from, fresh)) return true;
    // Room is made in both arrays before either is written, so a failure here cannot leave a
    // transition without its matching incoming entry.
    if (!growArray(from->transitions, from->transitionCapacity, from->transitionCount, 8) ||
        !growArray(to->incoming, to->incomingCapacity, to->incomingCount, 8)) {
        memoryError(ctxt, "adding transition");
        return false;
    }
    if (atom && atom->negated && atom->type == STRING) ctxt->negatedTransitionCount++;
    from->transitions[from->transitionCount++] = fresh;
    // One entry is added per transition, so a source number appears several times when two states
    // are joined by several edges.
    to->incoming[to->incomingCount++] = from->number;
    // The slot is still valid here, since only the transition arrays were grown and not the index.
    // The count has already been incremented, so it equals the new position plus one, as the slots
    // require.
    if (slot) {
        *slot = from->transitionCount;
    } else if (from->transitionCount > kScannedTransitions && !indexTransitions(from)) {
        memoryError(ctxt, "adding transition");
        return false;
    }
    return true;
}

// A null target asks for a fresh state. On success the target becomes currentState, which is how
// atom and regExp move forward; callers that must not move the current state use addTransition
// with a null atom instead.
bool epsilonTransition(xmlAutomata *ctxt, xmlAutomataState *from, xmlAutomataState *to) {
    if (!to && !(to = addNewState(ctxt))) return false;
    if (!addTransition(ctxt, from, nullptr, to, -1, -1)) return false;
    ctxt->currentState = to;
    return true;
}

// Appends one member to a character class. The block name is copied, so the caller still has to
// free its own. The range is counted only once it is complete, so freeAtom never meets a
// half-built one.
static bool addRange(xmlAutomata *ctxt, Atom *atom, int negated, int type, int start, int end,
                     const xmlChar *blockName, int complement) {
    if (!atom) {
        compileError(ctxt, "add range: atom is NULL");
        return false;
    }
    if (atom->type != RANGES) {
        compileError(ctxt, "add range: atom is not ranges");
        return false;
    }
    if (!growArray(atom->ranges, atom->rangeCapacity, atom->rangeCount, 4)) {
        memoryError(ctxt, "adding ranges");
        return false;
    }
    auto *r = allocZeroed<Range>();
    if (!r) {
        memoryError(ctxt, "allocating range");
        return false;
    }
    r->negated = negated;
    r->type = type;
    r->start = start;
    r->end = end;
    r->complement = complement;
    if (blockName) {
        r->blockName = dupStr(blockName);
        if (!r->blockName) {
            xmlFree(r);
            memoryError(ctxt, "allocating range");
            return false;
        }
    }
    atom->ranges[atom->rangeCount++] = r;
    return true;
}

// --- the pattern parser ----------------------------------------------------

namespace {

// Holds nothing but the context pointer; the whole parse state lives in the context. Cursor
// movement is by bytes, and takeChar is used where a full character is needed.
struct Parser {
    xmlAutomata *ctxt;

    int cur() const { return *ctxt->cursor; }
    // Looks ahead without moving. Reading one byte ahead is valid only when the current byte is
    // not the terminating zero, so callers test cur() first.
    int nxt(int i) const { return ctxt->cursor[i]; }
    void next() { ctxt->cursor++; }
    bool failed() const { return ctxt->error != 0; }
    // Keeps the first error and drops later ones, so the message and offset describe the original
    // problem rather than its consequences.
    void error(const char *text) {
        if (!failed()) compileError(ctxt, text);
    }

    // Current character of the pattern as a code point, consumed.
    int takeChar() {
        int len;
        int c = decodeUtf8(ctxt->cursor, &len);
        ctxt->cursor += len;
        return c;
    }

    // Maps the letter after a backslash to a class type. The result 0 means the letter is no
    // multi-character escape, and callers go on to try the other kinds.
    static int multiEscapeType(int c) {
        switch (c) {
            case 's': return ANYSPACE;
            case 'S': return NOTSPACE;
            case 'i': return INITNAME;
            case 'I': return NOTINITNAME;
            case 'c': return NAMECHAR;
            case 'C': return NOTNAMECHAR;
            case 'd': return DECIMAL;
            case 'D': return NOTDECIMAL;
            case 'w': return REALCHAR;
            case 'W': return NOTREALCHAR;
            default: return 0;
        }
    }

    // Reads exactly four hex digits: for 0041 the value runs 0, 0, 4, 65. Returns -1 on a bad
    // digit without consuming it, so the reported offset points at it.
    int hex4() {
        int v = 0;
        for (int i = 0; i < 4; i++) {
            int c = cur();
            int d = c < 0 ? -1 : charRefDigit(static_cast<unsigned>(c), true);
            if (d < 0) {
                error("Expecting hex digit");
                return -1;
            }
            v = v * 16 + d;
            next();
        }
        return v;
    }

    // At a backslash introducing a single-character escape (or \u): returns
    // the code point and sets *rangeEnd when the escape may end a range.
    int singleEscape(bool *rangeEnd) {
        next();  // the backslash
        int c = cur();
        *rangeEnd = false;
        switch (c) {
            case 'n': next(); *rangeEnd = true; return 0xA;
            case 'r': next(); *rangeEnd = true; return 0xD;
            case 't': next(); *rangeEnd = true; return 0x9;
            case 'u': {
                next();
                int v = hex4();
                if (v < 0) return -1;
                if (v >= 0xD800 && v <= 0xDBFF) {
                    int lo = -1;
                    if (cur() == '\\' && nxt(1) == 'u') {
                        next();
                        next();
                        lo = hex4();
                        if (lo < 0) return -1;
                    }
                    if (lo < 0xDC00 || lo > 0xDFFF) {
                        error("Invalid low surrogate pair code unit");
                        return -1;
                    }
                    v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                }
                *rangeEnd = true;
                return v;
            }
            default: break;
        }
        // The test for 0 is needed because strchr also finds the terminating zero of its string,
        // which would let a pattern ending in a backslash through and move the cursor past its
        // end.
        if (c != 0 && std::strchr("()*+-.?[\\]^{|}", c)) {
            next();
            *rangeEnd = true;
            return c;
        }
        // These escapes stand for themselves but leave *rangeEnd false, so \! is accepted alone in
        // a class while [\!-a] is refused by classItem.
        if (c != 0 && std::strchr("!\"#$%,/:;=>`~@", c)) {
            next();
            return c;
        }
        error("Wrong escape sequence, misuse of character '\\'");
        return -1;
    }

    // After "\p" or "\P": {property}.  Sets the type and, for blocks, a
    // newly allocated name.
    bool property(int *type, xmlChar **blockName) {
        *blockName = nullptr;
        if (cur() != '{') {
            error("Expecting '{'");
            return false;
        }
        next();
        int c = cur();
        struct Minor {
            char letter;
            int type;
        };
        // Consumes the major letter, then a minor one if it is in the list. {Lu} gives
        // LETTER_UPPERCASE and {L} gives LETTER; in {Lx} the x stays unread and the check for the
        // closing brace rejects it.
        auto minor = [&](int major, std::initializer_list<Minor> list) {
            next();
            for (const Minor &m : list)
                if (cur() == m.letter) {
                    next();
                    return m.type;
                }
            return major;
        };
        switch (c) {
            case 'L':
                *type = minor(LETTER, {{'u', LETTER_UPPERCASE}, {'l', LETTER_LOWERCASE},
                                       {'t', LETTER_TITLECASE}, {'m', LETTER_MODIFIER},
                                       {'o', LETTER_OTHERS}});
                break;
            case 'M':
                *type = minor(MARK, {{'n', MARK_NONSPACING}, {'c', MARK_SPACECOMBINING},
                                     {'e', MARK_ENCLOSING}});
                break;
            case 'N':
                *type = minor(NUMBER, {{'d', NUMBER_DECIMAL}, {'l', NUMBER_LETTER},
                                       {'o', NUMBER_OTHERS}});
                break;
            case 'P':
                *type = minor(PUNCT, {{'c', PUNCT_CONNECTOR}, {'d', PUNCT_DASH},
                                      {'s', PUNCT_OPEN}, {'e', PUNCT_CLOSE},
                                      {'i', PUNCT_INITQUOTE}, {'f', PUNCT_FINQUOTE},
                                      {'o', PUNCT_OTHERS}});
                break;
            case 'Z':
                *type = minor(SEPAR, {{'s', SEPAR_SPACE}, {'l', SEPAR_LINE}, {'p', SEPAR_PARA}});
                break;
            case 'S':
                *type = minor(SYMBOL, {{'m', SYMBOL_MATH}, {'c', SYMBOL_CURRENCY},
                                       {'k', SYMBOL_MODIFIER}, {'o', SYMBOL_OTHERS}});
                break;
            case 'C':
                *type = minor(OTHER, {{'c', OTHER_CONTROL}, {'f', OTHER_FORMAT},
                                      {'o', OTHER_PRIVATE}, {'n', OTHER_NA}});
                break;
            case 'I': {
                next();
                if (cur() != 's') {
                    error("IsXXXX expected");
                    return false;
                }
                next();
                const xmlChar *start = ctxt->cursor;
                while ((cur() >= 'a' && cur() <= 'z') || (cur() >= 'A' && cur() <= 'Z') ||
                       (cur() >= '0' && cur() <= '9') || cur() == '-')
                    next();
                *blockName = dupBytes(start, static_cast<size_t>(ctxt->cursor - start));
                if (!*blockName) {
                    memoryError(ctxt, "copying atom");
                    return false;
                }
                *type = BLOCK;
                break;
            }
            default:
                error("Unknown char property");
                return false;
        }
        if (cur() != '}') {
            error("Expecting '}'");
            // Callers free the name only after success, so it must be released on this path.
            if (*blockName) xmlFree(*blockName);
            *blockName = nullptr;
            return false;
        }
        next();
        return true;
    }

    // --- character classes ---

    // At a backslash inside a class: adds the member(s) for a multi-character
    // or property escape and returns true; false when it is a single-char
    // escape (left unconsumed) or on error.
    bool classEscape(Atom *atom, bool *handled) {
        *handled = false;
        int c = nxt(1);
        if (int t = multiEscapeType(c)) {
            next();
            next();
            *handled = true;
            // The current negation mode is stored with each range, because members of the class
            // and of a subtracted class end up in the same list.
            return addRange(ctxt, atom, ctxt->negation, t, 0, 0, nullptr, 0);
        }
        if (c == 'p' || c == 'P') {
            next();
            next();
            *handled = true;
            int type;
            xmlChar *name;
            if (!property(&type, &name)) return false;
            // The \P form is recorded as complement, apart from the negation mode, since both can
            // apply at once, as in [^\P{L}].
            bool ok = addRange(ctxt, atom, ctxt->negation, type, 0, 0, name, c == 'P');
            if (name) xmlFree(name);
            return ok;
        }
        // A single-character escape gives true with *handled still false and the cursor still on
        // the backslash, which tells classItem to call singleEscape. A false result means an error
        // was raised.
        return true;
    }

    // Adds one member: an escape, a single character or a range. It returns nothing; charGroup
    // learns of a failure through failed().
    void classItem(Atom *atom) {
        int c = cur();
        if (c == 0) {
            error("Expecting ']'");
            return;
        }
        // Both brackets must be escaped to be members. Since charGroup parses one item before it
        // looks for the end, this also rejects the empty class [].
        if (c == '[' || c == ']') {
            error("Expecting a char range");
            return;
        }
        int start;
        bool startOk = true;
        if (c == '\\') {
            bool handled;
            // A multi-character escape is complete in itself and cannot start a range, so the
            // hyphen handling below is skipped for it.
            if (!classEscape(atom, &handled) || handled) return;
            start = singleEscape(&startOk);
            if (start < 0) return;
        } else {
            start = takeChar();
        }
        if (cur() == '-' && nxt(1) == 0) {
            next();
            error("Expecting the end of a char range");
            return;
        }
        // A hyphen before a bracket is not a range operator. In [a-] the a is added alone and the
        // next call adds the hyphen as a character; in [a-z-[aeiou]] the second hyphen starts a
        // subtraction.
        if (cur() == '-' && nxt(1) != ']' && nxt(1) != '[') {
            next();
            int end;
            bool endOk = true;
            if (cur() == '\\')
                end = singleEscape(&endOk);
            else
                end = takeChar();
            if (end < 0) return;
            if (!startOk || !endOk) {
                error("Invalid escape value");
                return;
            }
            // Both ends are inclusive, so equal ends are valid and stand for one character.
            if (end < start) {
                error("End of range is before start of range");
                return;
            }
            addRange(ctxt, atom, ctxt->negation, CHARVAL, start, end, nullptr, 0);
            return;
        }
        addRange(ctxt, atom, ctxt->negation, CHARVAL, start, start, nullptr, 0);
    }

    // Parses the inside of a class and stops on the closing bracket without consuming it; the
    // caller does that. Subtracted classes recurse with the same atom, so the result is a flat
    // list in which each range carries its own mode.
    void charGroup(Atom *atom) {
        int saved = ctxt->negation;
        if (cur() == '^') {
            next();
            // The table is indexed by the numeric value of the current mode, so it depends on the
            // order of the NEG_ constants. It turns a plain class into a negated one and a
            // subtraction into a negated subtraction.
            static constexpr int kFlip[4] = {NEG_CLASS, NEG_NONE, NEG_SUBTRACT_NEGATED, NEG_SUBTRACT};
            ctxt->negation = kFlip[saved & 3];
        }
        classItem(atom);
        while (!failed()) {
            int c = cur();
            if (c == ']' || c == 0) break;
            if (c == '-') {
                if (nxt(1) == '[') {
                    next();
                    next();
                    ctxt->negation = NEG_SUBTRACT;
                    charGroup(atom);
                    if (failed()) break;
                    // This bracket closes the subtracted class. The break that follows leaves the
                    // cursor at the bracket of the enclosing class, so a subtraction can only be
                    // the last thing in it.
                    if (cur() == ']')
                        next();
                    else
                        error("charClassExpr: ']' expected");
                    break;
                }
                if (nxt(1) != ']') {  // a stray hyphen between items
                    next();
                    continue;
                }
            }
            classItem(atom);
        }
        // Restores the mode of the enclosing level, so that neither a caret nor a subtraction
        // leaks into what is parsed afterwards.
        ctxt->negation = saved;
    }

    // --- atoms, pieces, branches ---

    Atom *setAtom(int type) {
        // Storing the atom in currentAtom at once gives it an owner: if the rest of it fails to
        // parse, freeParserCtxt still frees it.
        Atom *a = newAtom(ctxt, type);
        ctxt->currentAtom = a;
        return a;
    }

    // 1 an atom was parsed into ctxt->currentAtom, 0 no atom here, -1 error.
    int atom() {
        int c = cur();
        if (c == '(') {
            next();
            // Each open group adds a round of recursion through regExp, branch, piece and atom, so
            // this limit bounds the call stack.
            if (ctxt->depth >= kMaxDepth) {
                error("xmlFAParseAtom: maximum nesting depth exceeded");
                return -1;
            }
            // Two fresh states are put before the group. The loops of a repeated group return to
            // the inner one, start, so they cannot reach other edges of the state before the
            // group; the outer one, entry, carries the edge that skips a {0,n} group and is not
            // re-entered by the loop.
            if (!epsilonTransition(ctxt, ctxt->currentState, nullptr)) return -1;
            xmlAutomataState *entry = ctxt->currentState;
            if (!epsilonTransition(ctxt, entry, nullptr)) return -1;
            xmlAutomataState *start = ctxt->currentState;
            // The nested regExp overwrites endState, so the outer value is kept here and put back
            // when the group is done.
            xmlAutomataState *oldEnd = ctxt->endState;
            ctxt->endState = nullptr;
            ctxt->currentAtom = nullptr;
            ctxt->depth++;
            bool ok = regExp(false);
            ctxt->depth--;
            if (!ok || failed()) return -1;
            if (cur() != ')') {
                error("xmlFAParseAtom: expecting ')'");
                return -1;
            }
            next();
            Atom *a = setAtom(SUBEXPR);
            if (!a) return -1;
            a->start = start;
            a->groupEntry = entry;
            // regExp leaves the group's last state in currentState. The group's inner edges
            // already exist at this point; only its quantifier remains to be wired.
            a->stop = ctxt->currentState;
            a->startNumber = start->number;
            a->stopNumber = a->stop->number;
            ctxt->endState = oldEnd;
            return 1;
        }
        if (c == '.') {
            next();
            return setAtom(ANYCHAR) ? 1 : -1;
        }
        if (c == '[') {
            next();
            Atom *a = setAtom(RANGES);
            if (!a) return -1;
            charGroup(a);
            if (failed()) return -1;
            if (cur() != ']') {
                error("xmlFAParseCharClass: ']' expected");
                return -1;
            }
            next();
            return 1;
        }
        if (c == '\\') {
            int e = nxt(1);
            if (int t = multiEscapeType(e)) {
                next();
                next();
                return setAtom(t) ? 1 : -1;
            }
            if (e == 'p' || e == 'P') {
                next();
                next();
                int type;
                xmlChar *name;
                if (!property(&type, &name)) return -1;
                Atom *a = setAtom(type);
                if (!a) {
                    if (name) xmlFree(name);
                    return -1;
                }
                // The atom takes over the name without a copy, and freeAtom releases it.
                a->value = name;
                a->negated = e == 'P';
                return 1;
            }
            bool rangeOk;
            int cp = singleEscape(&rangeOk);
            if (cp < 0) return -1;
            Atom *a = setAtom(CHARVAL);
            if (!a) return -1;
            a->codepoint = cp;
            return 1;
        }
        // These characters end the piece and are left unread for the caller. In a pattern such as
        // *a the branch is therefore empty, and parsePattern then reports extra characters. Braces
        // are not in the list, so one that does not follow an atom is a literal.
        if (c == 0 || std::strchr("()*+.?[\\]|", c)) return 0;
        int cp = takeChar();
        Atom *a = setAtom(CHARVAL);
        if (!a) return -1;
        a->codepoint = cp;
        return 1;
    }

    // A decimal bound: the value, -1 when there are no digits; a value that
    // does not fit an int is reported and taken as 0.
    int quantBound() {
        long long v = 0;
        bool any = false, overflow = false;
        while (cur() >= '0' && cur() <= '9') {
            any = true;
            // The value is at most INT_MAX before each multiplication, so the long long cannot
            // overflow. After an overflow the remaining digits are still consumed but no longer
            // added.
            if (!overflow) {
                v = v * 10 + (cur() - '0');
                if (v > INT_MAX) overflow = true;
            }
            next();
        }
        if (overflow) {
            error("Improper quantifier");
            return 0;
        }
        return any ? static_cast<int>(v) : -1;
    }

    // Applies to the atom in currentAtom, so it must run right after atom(). With no quantifier
    // present the atom keeps Q_ONCE. One quantifier at most is read; the second star of a** stays
    // unread and is refused later.
    void quantifier() {
        Atom *a = ctxt->currentAtom;
        int c = cur();
        if (c == '?' || c == '*' || c == '+') {
            next();
            a->quantifier = c == '?' ? Q_OPT : c == '*' ? Q_MULT : Q_PLUS;
            return;
        }
        if (c != '{') return;
        next();
        int min = quantBound();
        if (failed()) return;
        // The lower bound is required, so {,3} is an error.
        if (min < 0) {
            error("Improper quantifier");
            return;
        }
        int max = min;
        if (cur() == ',') {
            next();
            if (cur() == '}') {
                // An open upper bound, as in {2,}, is represented by INT_MAX.
                max = INT_MAX;
            } else {
                max = quantBound();
                if (failed()) return;
                if (max < 0) {
                    error("Improper quantifier");
                    return;
                }
                if (max == 0) max = min;
                // {n,m} with m < n can match nothing: refuse it rather than
                // compile a dead branch.
                if (max < min) {
                    error("Improper quantifier");
                    return;
                }
            }
        }
        if (cur() != '}') {
            error("Unterminated quantifier");
            return;
        }
        // The atom is changed only once the closing brace has been seen.
        next();
        a->quantifier = Q_RANGE;
        a->min = min;
        a->max = max;
    }

    // Returns 1 when an atom with its quantifier is ready in currentAtom, 0 when no piece starts
    // here, and -1 on error.
    int piece() {
        ctxt->currentAtom = nullptr;
        int ret = atom();
        if (ret <= 0) return ret;
        if (!ctxt->currentAtom) {
            error("internal: no atom generated");
            return -1;
        }
        quantifier();
        return failed() ? -1 : 1;
    }

    bool lastPiece() const { return cur() == '|' || cur() == ')' || cur() == 0; }

    // Parses a sequence of pieces from currentState. With a target the sequence must end there;
    // with null it ends in whatever state the last piece reached. Either way the end is left in
    // currentState.
    bool branch(xmlAutomataState *to) {
        xmlAutomataState *from = ctxt->currentState;
        int ret = piece();
        if (ret < 0) return false;
        if (ret == 0) {  // an empty branch matches the empty string
            if (to && from != to) return epsilonTransition(ctxt, from, to);
            return true;
        }
        while (ret > 0) {
            Atom *a = ctxt->currentAtom;
            // Only the last piece is aimed at the target; earlier ones get states of their own.
            // The test works because the piece's quantifier has already been consumed, so cur() is
            // whatever follows it.
            if (!generateTransitions(from, lastPiece() ? to : nullptr, a)) return false;
            from = ctxt->currentState;
            ret = piece();
            if (ret < 0) return false;
        }
        return true;
    }

    // For ab|cd starting at state 0, the first branch makes states 1 and 2, an epsilon leads from
    // 2 to the join state 3, and the second branch goes through state 4 to 3. The join is left as
    // both currentState and endState.
    bool regExp(bool top) {
        xmlAutomataState *start = ctxt->currentState;
        ctxt->endState = nullptr;
        if (!branch(nullptr)) return false;
        xmlAutomataState *end = ctxt->currentState;
        // Alternatives join in a state of their own: the first branch may end
        // on its start or inside a loop, which the other branches must not
        // enter.
        if (cur() == '|') {
            if (!epsilonTransition(ctxt, end, nullptr)) return false;
            end = ctxt->currentState;
        }
        // Marked after the join state is chosen, so that a top-level pattern has one final state.
        // For an empty pattern that is the initial state itself, whose kind becomes ST_FINAL;
        // initState still identifies it.
        if (top) end->kind = ST_FINAL;
        while (cur() == '|' && !failed()) {
            next();
            // Every alternative starts from the same state, so currentState has to be rewound
            // before each branch.
            ctxt->currentState = start;
            ctxt->endState = nullptr;
            if (!branch(end)) return false;
        }
        ctxt->currentState = end;
        ctxt->endState = end;
        return !failed();
    }

    // Whether `to` is reachable from `from` by moves that consume nothing:
    // plain and counting epsilons, and exits whose counter may stay at
    // zero.  1 or 0; -1 when out of memory.
    int matchesEmpty(xmlAutomataState *from, xmlAutomataState *to) {
        // Depth-first search with an explicit stack. States are marked when pushed, so each is
        // visited at most once and epsilon loops terminate.
        Vec<unsigned char> seen;
        Vec<int> stack;
        if (!seen.resize(static_cast<size_t>(ctxt->stateCount)) || !stack.push(from->number)) {
            memoryError(ctxt, "compiling regexp");
            return -1;
        }
        seen[static_cast<size_t>(from->number)] = 1;
        while (!stack.empty()) {
            const xmlAutomataState *s = ctxt->states[stack.back()];
            stack.pop();
            if (s == to) return 1;
            for (int k = 0; s && k < s->transitionCount; k++) {
                const Transition &t = s->transitions[k];
                if (t.atom || t.to < 0 || seen[static_cast<size_t>(t.to)]) continue;
                // An exit that requires at least one counted round cannot be taken at once. Inner
                // groups are wired before the group around them, so their counter bounds are
                // already set when this is read.
                if (t.count >= 0 && ctxt->counters[t.count].min > 0) continue;
                seen[static_cast<size_t>(t.to)] = 1;
                if (!stack.push(t.to)) {
                    memoryError(ctxt, "compiling regexp");
                    return -1;
                }
            }
        }
        return 0;
    }

    // Turns the atom just parsed into transitions from `from` toward `to`
    // (a new state when NULL); the target becomes current.
    bool generateTransitions(xmlAutomataState *from, xmlAutomataState *to, Atom *a) {
        if (!a) {
            error("generate transition: atom == NULL");
            return false;
        }
        if (a->type == SUBEXPR) {
            if (!pushAtom(ctxt, a)) return false;
            // Cleared only after the push succeeded, so that the atom has exactly one owner at any
            // time.
            ctxt->currentAtom = nullptr;
            // A {n,m} group is excluded because its exit must test the counter; a plain epsilon
            // beside it would let a match leave without enough rounds.
            if (to && a->stop != to && a->quantifier != Q_RANGE &&
                !addTransition(ctxt, a->stop, nullptr, to, -1, -1))
                return false;
            xmlAutomataState *current = to ? to : a->stop;
            switch (a->quantifier) {
                case Q_OPT:
                    // Once the repetition is expressed by edges the atom is reset to Q_ONCE, so
                    // that it is not applied a second time.
                    a->quantifier = Q_ONCE;
                    if (to) {
                        if (!addTransition(ctxt, a->start, nullptr, to, -1, -1)) return false;
                    } else {
                        // The skip and the body meet in a new state. Skipping to stop instead
                        // could enter a loop attached there: in (b(a)+)? a lone a would then
                        // match.
                        if (!(current = addNewState(ctxt))) return false;
                        if (!addTransition(ctxt, a->start, nullptr, current, -1, -1) ||
                            !addTransition(ctxt, a->stop, nullptr, current, -1, -1))
                            return false;
                    }
                    break;
                case Q_MULT:
                    a->quantifier = Q_ONCE;
                    if (!addTransition(ctxt, a->start, nullptr, a->stop, -1, -1) ||
                        !addTransition(ctxt, a->stop, nullptr, a->start, -1, -1))
                        return false;
                    break;
                case Q_PLUS:
                    a->quantifier = Q_ONCE;
                    if (!addTransition(ctxt, a->stop, nullptr, a->start, -1, -1)) return false;
                    break;
                case Q_RANGE: {
                    int empty = matchesEmpty(a->start, a->stop);
                    if (empty < 0) return false;
                    if (!to && !(to = addNewState(ctxt))) return false;
                    current = to;
                    // The counter counts trips along the loop edge, which is one less than the
                    // number of repetitions. For (ab){2,5} the bounds are 1 and 4: the exit opens
                    // after one trip, and the fifth round is the last.
                    int c = newCounter(ctxt);
                    if (c < 0) return false;
                    // A body that matches the empty string can make up any
                    // missing repetitions, so only the maximum binds: the
                    // graph loses those empty rounds when its epsilons go.
                    ctxt->counters[c].min = empty ? 0 : a->min - 1;
                    ctxt->counters[c].max = a->max - 1;
                    if (!addTransition(ctxt, a->stop, nullptr, to, -1, c) ||
                        !addTransition(ctxt, a->stop, nullptr, a->start, c, -1))
                        return false;
                    // Zero repetitions are a separate edge from the group's entry, taken before
                    // any round begins. As it does not leave from start, a match that has looped
                    // back cannot use it to get around the counter.
                    if (a->min == 0 && !addTransition(ctxt, a->groupEntry, nullptr, to, -1, -1))
                        return false;
                    a->quantifier = Q_ONCE;
                    break;
                }
                default:
                    break;
            }
            ctxt->currentState = current;
            return true;
        }
        if (a->quantifier == Q_RANGE && a->min == 0 && a->max == 0) {
            // x{0,0} matches the empty string only: the atom is dropped.
            freeAtom(a);
            // The atom was never pushed, so currentAtom was the context's only reference to it;
            // left set, it would be freed a second time by freeParserCtxt.
            ctxt->currentAtom = nullptr;
            return epsilonTransition(ctxt, from, to);
        }
        if (!pushAtom(ctxt, a)) return false;
        ctxt->currentAtom = nullptr;
        if (!to && !(to = addNewState(ctxt))) return false;
        switch (a->quantifier) {
            case Q_MULT:
            case Q_PLUS: {
                // The self-loop gets a state of its own, because the target may be shared with
                // other branches that must not enter the loop. For a+ the edges are from to e on
                // a, e to e on a, and an epsilon from e to the target; a* adds an epsilon from the
                // start to e. Both a edges share one atom.
                xmlAutomataState *e = addNewState(ctxt);
                if (!e || !addTransition(ctxt, from, a, e, -1, -1) ||
                    !addTransition(ctxt, e, nullptr, to, -1, -1) ||
                    !addTransition(ctxt, e, a, e, -1, -1))
                    return false;
                if (a->quantifier == Q_MULT && !addTransition(ctxt, from, nullptr, e, -1, -1))
                    return false;
                break;
            }
            case Q_OPT:
                if (!addTransition(ctxt, from, a, to, -1, -1) ||
                    !addTransition(ctxt, from, nullptr, to, -1, -1))
                    return false;
                break;
            case Q_RANGE:
                // Unlike a group, a repeated single atom gets one edge and no counter; its bounds
                // stay in the atom's min and max.
                if (!addTransition(ctxt, from, a, to, -1, -1)) return false;
                if (a->min == 0) {
                    // Zero occurrences are covered by the epsilon added below, so the atom itself
                    // then needs at least one: a{0,3} becomes an epsilon beside a{1,3}, and a{0,1}
                    // is simply an optional atom.
                    a->min = 1;
                    if (a->max == 1) a->quantifier = Q_OPT;
                    if (!addTransition(ctxt, from, nullptr, to, -1, -1)) return false;
                }
                break;
            default:
                if (!addTransition(ctxt, from, a, to, -1, -1)) return false;
                break;
        }
        ctxt->currentState = to;
        return true;
    }
};

}  // namespace

// Expects a context made with a non-null pattern, because the parser reads through the cursor at
// once. When it returns false the context holds a partial automaton, fit only to be freed.
bool parsePattern(xmlAutomata *ctxt) {
    xmlAutomataState *init = addNewState(ctxt);
    if (!init) return false;
    init->kind = ST_START;
    // regExp takes its starting point from currentState, so this must be set before the parse
    // begins.
    ctxt->initState = ctxt->currentState = init;
    Parser p{ctxt};
    if (!p.regExp(true)) return false;
    // regExp stops without complaint at a character it cannot use, such as the unmatched
    // parenthesis in a)b, so reaching the end of the text has to be checked here.
    if (p.cur() != 0) {
        p.error("xmlFAParseRegExp: extra characters");
        return false;
    }
    ctxt->endState = ctxt->currentState;
    return !p.failed();
}

}  // namespace ostrel::rx
