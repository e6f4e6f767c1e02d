// Streaming patterns: the compiler from text to steps and to a stream
// automaton, matching of a tree node against the steps, and the automaton
// driven by start and end events.
#include <ostrel/pattern.h>

#include <cstring>

#include "core/util.hpp"
#include "text/chars.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using ostrel::xpath::decodeUtf8;

namespace {

// Origin bits added to the caller's flags.
constexpr int kFromRoot = 0x100;
// Both origin bits live in the pattern's own flags. xmlPatterncompile masks the caller's flags
// with kNotPattern first, so a caller cannot set them; only path() and schemaPath() do.
constexpr int kFromCur = 0x200;
// The modes in which a relative path is tied to a context node. With none of these bits set, "a/b"
// may match at any depth.
constexpr int kNotPattern = XML_PATTERN_XPATH | XML_PATTERN_XSSEL | XML_PATTERN_XSFIELD;

// Bound to the prefix "xml" by Parser::resolve, so a caller need not list it among its namespaces.
const xmlChar kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";



// ---- pattern records ---------------------------------------------------------

void freeStreamComp(xmlStreamCompPtr comp) {
    // The names and namespaces in the steps are not freed here: they are the same pointers the
    // pattern's steps hold, and belong to the pattern or its dictionary. An automaton must
    // therefore not be used after its pattern is freed.
    if (!comp) return;
    if (comp->dict) xmlDictFree(comp->dict);
    xmlFree(comp->steps);
    xmlFree(comp);
}

// Frees one alternative and does not follow next. The dict field decides who owns the step
// strings: without a dictionary each value is a separate block, with one they are interned and
// must not be freed singly.
void freeOnePattern(xmlPatternPtr p) {
    freeStreamComp(p->stream);
    if (p->pattern) xmlFree(p->pattern);
    if (p->steps) {
        if (!p->dict) {
            for (int i = 0; i < p->nbStep; ++i) {
                xmlFree(const_cast<xmlChar *>(p->steps[i].value));
                xmlFree(const_cast<xmlChar *>(p->steps[i].value2));
            }
        }
        xmlFree(p->steps);
    }
    // The reference is given up only now because the dict field was still needed above, and
    // interned strings live as long as the dictionary.
    if (p->dict) xmlDictFree(p->dict);
    // After this no field can be read, next included, so a caller walking a list must fetch next
    // before the call.
    std::memset(p, 0xFF, sizeof *p);
    xmlFree(p);
}

// Makes an empty alternative with room for 10 steps; push() and reverse() double that as needed.
// NULL when memory runs out.
xmlPatternPtr newPattern(xmlDict *dict, int flags) {
    auto *p = allocZeroed<xmlPattern>();
    if (!p) return nullptr;
    p->steps = allocArray<xmlPatternStep>(10);
    if (!p->steps) {
        xmlFree(p);
        return nullptr;
    }
    p->maxStep = 10;
    p->flags = flags;
    // The reference is taken after the last allocation that can fail, so the error paths above
    // have none to give back.
    if (dict) {
        p->dict = dict;
        xmlDictReference(dict);
    }
    return p;
}

// ---- the compiler ------------------------------------------------------------

struct Parser {
    // The read position. It stands on the terminating zero at the end of the text, which is why
    // the lookahead in the methods below tests c() before nxt().
    const xmlChar *cur;
    const xmlChar *base;
    // Once set it stays set, and the whole compilation fails. Syntax errors and memory failures
    // share it.
    bool error = false;
    xmlDict *dict;
    xmlPatternPtr comp = nullptr;
    // Pairs of namespace name and prefix: entry 2*i is the name and 2*i+1 the prefix bound to it.
    // nbNamespaces counts pairs, not pointers.
    const xmlChar **namespaces;
    int nbNamespaces = 0;

    xmlChar c() const { return *cur; }
    xmlChar nxt(int i) const { return cur[i]; }
    void skipBlanks() {
        while (isBlankByte(*cur)) ++cur;
    }

    // A name string owned by the pattern: interned, or a copy.
    const xmlChar *own(const xmlChar *s, size_t len) {
        // With a dictionary the result is shared and release() leaves it alone; without one it is
        // a new block that must reach either push() or release().
        if (dict) {
            const xmlChar *r = xmlDictLookup(dict, s, static_cast<int>(len));
            if (!r) error = true;
            return r;
        }
        xmlChar *r = dupBytes(s, len);
        if (!r) error = true;
        return r;
    }
    void release(const xmlChar *s) {
        if (s && !dict) xmlFree(const_cast<xmlChar *>(s));
    }

    // Appends a step, taking the strings; false (strings released) on
    // failure.
    bool push(int op, const xmlChar *value, const xmlChar *value2) {
        // The strings pass to the pattern on success and are released on failure, so a caller must
        // not touch them after the call either way.
        if (comp->nbStep >= comp->maxStep) {
            auto *s = static_cast<xmlPatternStep *>(
                xmlRealloc(comp->steps, 2 * comp->maxStep * sizeof(xmlPatternStep)));
            if (!s) {
                release(value);
                release(value2);
                error = true;
                return false;
            }
            // The old array is kept until the resize has succeeded, so a failure leaves comp
            // intact for freeOnePattern. References into steps do not survive a push.
            comp->steps = s;
            comp->maxStep *= 2;
        }
        comp->steps[comp->nbStep++] = {op, value, value2};
        return true;
    }

    // A name: a letter or '_', then name characters.  afterColon also
    // accepts ':' as the first character (the name after a prefix).
    const xmlChar *parseName(bool afterColon = false) {
        // On NULL the position has not moved, so the caller can still look for "*" there. NULL
        // with error unset means no name stands here; with error set, the copy failed.
        const xmlChar *p = cur;
        int len;
        int ch = decodeUtf8(p, &len);
        if (ch < 0) return nullptr;
        bool start = isNameStartOldCp(static_cast<uint32_t>(ch)) && (afterColon || ch != ':');
        if (!start) return nullptr;
        p += len;
        for (;;) {
            ch = decodeUtf8(p, &len);
            if (ch <= 0) break;
            auto u = static_cast<uint32_t>(ch);
            // A colon ends the name even though it may open one after a prefix. For "p:item" this
            // yields "p" and leaves cur on the colon, which the caller interprets.
            if (!isNameOldCp(u) || ch == ':') break;
            p += len;
        }
        const xmlChar *r = own(cur, static_cast<size_t>(p - cur));
        if (r) cur = p;
        return r;
    }

    // The namespace name bound to prefix (xml always bound); an error when
    // unbound.  The result belongs to the pattern.
    const xmlChar *resolve(const xmlChar *prefix) {
        // Takes over prefix and releases it whether or not a binding is found. The first matching
        // pair wins.
        const xmlChar *href = nullptr;
        if (xmlStrEqual(prefix, reinterpret_cast<const xmlChar *>("xml"))) {
            href = kXmlNamespace;
        } else {
            for (int i = 0; i < nbNamespaces; ++i) {
                if (xmlStrEqual(namespaces[2 * i + 1], prefix)) {
                    href = namespaces[2 * i];
                    break;
                }
            }
        }
        release(prefix);
        if (!href) {
            error = true;
            return nullptr;
        }
        // The caller's namespace array is not kept: the name is interned or copied, so the array
        // may go away after compilation.
        return own(href, std::strlen(reinterpret_cast<const char *>(href)));
    }

    // None of the void methods below reports failure by a result. They leave error set, and
    // callers test it before reading on.
    void star(int op);
    bool separator(int op, int len);
    void prefixed(const xmlChar *prefix, int nameOp, bool blankBefore);
    void attributeTest();
    void step();
    void path();
    void schemaPath();
};

// A "/" or "//" of len bytes giving op; something must follow it.
bool Parser::separator(int op, int len) {
    if (!push(op, nullptr, nullptr)) return false;
    cur += len;
    skipBlanks();
    // Rejects a path that ends in a separator, such as "a/". The step is already pushed by then,
    // but error makes the caller discard the whole pattern.
    if (!c()) error = true;
    return !error;
}

// Where a name may stand and none did: "*" gives op, anything else is an
// error.
void Parser::star(int op) {
    // parseName also gives NULL when memory ran out, with error set; without this test a "*" could
    // be taken as if no name had been tried.
    if (error) return;
    if (c() == '*') {
        ++cur;
        push(op, nullptr, nullptr);
        return;
    }
    error = true;
}

// After "prefix:" (the colon consumed): a local name gives nameOp with the
// namespace name; "*" gives every attribute of the namespace (after an
// attribute test) or NS.  Blanks around the colon are an error.
void Parser::prefixed(const xmlChar *prefix, int nameOp, bool blankBefore) {
    // For "p :a" the caller passes blankBefore, and for "p: a" the blank is seen here. The prefix
    // is still owned at this point and has to be released.
    if (blankBefore || isBlankByte(c())) {
        release(prefix);
        error = true;
        return;
    }
    const xmlChar *url = resolve(prefix);
    // resolve() has already released the prefix and set error, so nothing is left to clean up.
    if (!url) return;
    if (const xmlChar *name = parseName(true)) {
        push(nameOp, name, url);
        return;
    }
    if (!error && c() == '*') {
        ++cur;
        // The namespace goes into a different slot in each case: "@p:*" stores it as value2 beside
        // an empty name, "p:*" stores it as value of an NS step. matchOne and streamCompile read
        // them from those slots.
        if (nameOp == XML_PATTERN_OP_ATTR)
            push(XML_PATTERN_OP_ATTR, nullptr, url);
        else
            push(XML_PATTERN_OP_NS, url, nullptr);
        return;
    }
    // No step took the namespace name, so it is still owned here.
    release(url);
    error = true;
}

// After "@" or "attribute::".
void Parser::attributeTest() {
    skipBlanks();
    const xmlChar *name = parseName();
    if (!name) {
        star(XML_PATTERN_OP_ATTR);
        return;
    }
    if (c() == ':') {
        ++cur;
        prefixed(name, XML_PATTERN_OP_ATTR, false);
        return;
    }
    push(XML_PATTERN_OP_ATTR, name, nullptr);
}

void Parser::step() {
    skipBlanks();
    // "." becomes an ELEM step with neither name nor namespace. streamCompile recognises it by
    // those two empty values, and matchOne lets it accept whichever element it stands on.
    if (c() == '.') {
        ++cur;
        push(XML_PATTERN_OP_ELEM, nullptr, nullptr);
        return;
    }
    if (c() == '@') {
        // Selector paths may not choose attributes. The same test guards the spelled-out attribute
        // axis further down.
        if (comp->flags & XML_PATTERN_XSSEL) {
            error = true;
            return;
        }
        ++cur;
        attributeTest();
        return;
    }
    const xmlChar *name = parseName();
    if (!name) {
        star(XML_PATTERN_OP_ALL);
        return;
    }
    // Remembered before the blanks are skipped, because they matter only if a single colon
    // follows: "p :a" is an error while "child ::a" is accepted.
    bool blanks = isBlankByte(c());
    skipBlanks();
    if (c() == ':') {
        ++cur;
        if (c() != ':') {
            // prefix:local or prefix:*
            prefixed(name, XML_PATTERN_OP_ELEM, blanks);
            return;
        }
        // An axis.
        ++cur;
        if (xmlStrEqual(name, reinterpret_cast<const xmlChar *>("child"))) {
            // The axis name was owned like any other name; it is released before name is reused
            // for the node test.
            release(name);
            skipBlanks();
            name = parseName();
            if (!name) {
                star(XML_PATTERN_OP_ALL);
                return;
            }
            if (c() == ':') {
                ++cur;
                prefixed(name, XML_PATTERN_OP_CHILD, false);
                return;
            }
            push(XML_PATTERN_OP_CHILD, name, nullptr);
            return;
        }
        if (xmlStrEqual(name, reinterpret_cast<const xmlChar *>("attribute"))) {
            release(name);
            if (comp->flags & XML_PATTERN_XSSEL) {
                error = true;
                return;
            }
            attributeTest();
            return;
        }
        release(name);
        error = true;
        return;
    }
    // Refuses a name directly followed by a star, such as "a*" or "a *".
    if (c() == '*') {
        release(name);
        error = true;
        return;
    }
    push(XML_PATTERN_OP_ELEM, name, nullptr);
}

// Pattern and XPath modes.
void Parser::path() {
    skipBlanks();
    // Records where the path is anchored. "/a" and "//a" count from the root, "./a" and, in the
    // restricted modes, a plain "a" count from the context node. A plain "a" in default mode gets
    // neither bit and can be combined with either kind.
    if (c() == '/')
        comp->flags |= kFromRoot;
    else if (c() == '.' || (comp->flags & kNotPattern))
        comp->flags |= kFromCur;
    if (c() == '/' && nxt(1) == '/') {
        if (!push(XML_PATTERN_OP_ANCESTOR, nullptr, nullptr)) return;
        // The "//" is consumed as a single ANCESTOR step, with no ROOT step before it. ".//" is
        // treated alike below, and its "." leaves no step, whereas "./a" goes through step() and
        // yields ELEM, PARENT, ELEM.
        cur += 2;
    } else if (c() == '.' && nxt(1) == '/' && nxt(2) == '/') {
        if (!push(XML_PATTERN_OP_ANCESTOR, nullptr, nullptr)) return;
        cur += 3;
        skipBlanks();
        if (!c()) {
            error = true;
            return;
        }
    }
    if (c() == '@') {
        ++cur;
        attributeTest();
        if (error) return;
        skipBlanks();
        if (c()) {
            step();
            if (error) return;
        }
    } else {
        if (c() == '/' && !separator(XML_PATTERN_OP_ROOT, 1)) return;
        step();
        if (error) return;
        skipBlanks();
        // Separators and steps alternate, so "a/b//c" is stored as ELEM a, PARENT, ELEM b,
        // ANCESTOR, ELEM c. separator() has made sure that something follows, which keeps a
        // separator from being the last step.
        while (c() == '/') {
            bool desc = nxt(1) == '/';
            if (!separator(desc ? XML_PATTERN_OP_ANCESTOR : XML_PATTERN_OP_PARENT, desc ? 2 : 1))
                return;
            step();
            if (error) return;
            skipBlanks();
        }
    }
    // Text left over after a complete path, as in "a b", makes the pattern invalid.
    if (c()) error = true;
}

// The restricted paths of schema identity constraints.
void Parser::schemaPath() {
    skipBlanks();
    // Identity-constraint paths are relative to the element that carries them, so an absolute path
    // is refused.
    if (c() == '/') {
        error = true;
        return;
    }
    comp->flags |= kFromCur;
    if (c() == '.') {
        ++cur;
        // A leading "." leaves a step only when it is the whole path. In "./a" it is dropped, so
        // the result is just ELEM a.
        skipBlanks();
        if (!c()) {
            push(XML_PATTERN_OP_ELEM, nullptr, nullptr);
            return;
        }
        if (c() != '/') {
            error = true;
            return;
        }
        ++cur;
        skipBlanks();
        if (c() == '/') {
            // The two slashes of ".//" must touch: ". //a" passes, "./ /a" does not. Looking back
            // one byte is within the text because a "/" was consumed just before.
            if (isBlankByte(cur[-1])) {
                error = true;
                return;
            }
            if (!push(XML_PATTERN_OP_ANCESTOR, nullptr, nullptr)) return;
            ++cur;
            skipBlanks();
        }
        if (!c()) {
            error = true;
            return;
        }
    }
    for (;;) {
        step();
        if (error) return;
        skipBlanks();
        if (c() != '/') break;
        if (!push(XML_PATTERN_OP_PARENT, nullptr, nullptr)) return;
        ++cur;
        skipBlanks();
        // Within the path only single slashes are allowed; "//" is accepted solely after the
        // leading "." handled above.
        if (c() == '/' || !c()) {
            error = true;
            return;
        }
    }
    if (c()) error = true;
}

// ---- the automaton compiler -----------------------------------------------------

// Adds an automaton step; its index, or -1 when memory runs out.
int streamAdd(xmlStreamCompPtr comp, const xmlChar *name, const xmlChar *ns, int nodeType,
              int flags) {
    // Growing may move the array, so callers keep the returned index and not a pointer to the
    // step. On failure the old array stays valid and owned by comp.
    if (comp->nbStep >= comp->maxStep) {
        auto *s = static_cast<xmlStreamStep *>(
            xmlRealloc(comp->steps, 2 * comp->maxStep * sizeof(xmlStreamStep)));
        if (!s) return -1;
        comp->steps = s;
        comp->maxStep *= 2;
    }
    comp->steps[comp->nbStep] = {flags, name, ns, nodeType};
    return comp->nbStep++;
}

xmlStreamCompPtr newStreamComp(int size, xmlDict *dict) {
    // The size is an estimate, not a limit, since streamAdd grows the array. The floor also keeps
    // maxStep above zero, which doubling depends on.
    if (size < 4) size = 4;
    auto *comp = allocZeroed<xmlStreamComp>();
    if (!comp) return nullptr;
    comp->steps = allocArray<xmlStreamStep>(static_cast<size_t>(size));
    if (!comp->steps) {
        xmlFree(comp);
        return nullptr;
    }
    comp->maxStep = size;
    if (dict) {
        comp->dict = dict;
        xmlDictReference(dict);
    }
    return comp;
}

// Builds p->stream from the steps in written order.  Leaves p without an
// automaton when the pattern cannot be streamed or memory runs out.
void streamCompile(xmlPatternPtr p) {
    // Has to run before reverse(), since it reads the steps left to right. Separators produce no
    // automaton step of their own: a "//" becomes a flag on the step after it, so "a//b" gives two
    // steps, the second marked as a descendant.
    if (p->stream) return;
    // A lone "." gets an automaton with no steps at all. xmlStreamPushNode takes nbStep == 0 as
    // this case.
    if (p->nbStep == 1 && p->steps[0].op == XML_PATTERN_OP_ELEM && !p->steps[0].value &&
        !p->steps[0].value2) {
        xmlStreamCompPtr comp = newStreamComp(0, p->dict);
        if (!comp) return;
        comp->flags |= XML_STREAM_FINAL_IS_ANY_NODE;
        p->stream = comp;
        return;
    }
    // About half of the steps are separators: "a/b/c" has 5 steps, giving 5 / 2 + 1 = 3 slots,
    // which newStreamComp raises to 4.
    xmlStreamCompPtr comp = newStreamComp(p->nbStep / 2 + 1, p->dict);
    if (!comp) return;
    if (p->flags & kFromRoot) comp->flags |= XML_STREAM_FROM_ROOT;
    // pending holds flags for the next automaton step, s the index of the step added last, and
    // prevs the last element step, or -1 when there is none that a trailing "//." could extend.
    int pending = 0, s = 0, prevs = -1;
    bool root = false;
    for (int i = 0; i < p->nbStep; ++i) {
        const xmlPatternStep &st = p->steps[i];
        switch (st.op) {
            case XML_PATTERN_OP_END:
            case XML_PATTERN_OP_PARENT: break;
            case XML_PATTERN_OP_ROOT:
                if (i != 0) goto fail;
                root = true;
                break;
            case XML_PATTERN_OP_NS:
                s = streamAdd(comp, nullptr, st.value, XML_ELEMENT_NODE, pending);
                if (s < 0) goto fail;
                prevs = s;
                pending = 0;
                break;
            case XML_PATTERN_OP_ATTR:
                s = streamAdd(comp, st.value, st.value2, XML_ATTRIBUTE_NODE,
                              pending | XML_STREAM_STEP_ATTR);
                if (s < 0) goto fail;
                prevs = -1;
                pending = 0;
                break;
            case XML_PATTERN_OP_ELEM:
                if (!st.value && !st.value2) {
                    // "." is dropped, except "//." at the end, which selects
                    // every node.
                    if (i == p->nbStep - 1 && (pending & XML_STREAM_STEP_DESC)) {
                        comp->flags |= XML_STREAM_FINAL_IS_ANY_NODE;
                        s = streamAdd(comp, nullptr, nullptr, XML_STREAM_ANY_NODE,
                                      pending | XML_STREAM_STEP_NODE);
                        if (s < 0) goto fail;
                        pending = 0;
                        // "a//." selects the a element as well as what lies below it. The any-node
                        // step covers the nodes below, and this flag on the step for a makes that
                        // element report a match itself.
                        if (prevs != -1) comp->steps[prevs].flags |= XML_STREAM_STEP_IN_SET;
                        prevs = -1;
                    }
                    break;
                }
                [[fallthrough]];
            case XML_PATTERN_OP_CHILD:
                s = streamAdd(comp, st.value, st.value2, XML_ELEMENT_NODE, pending);
                if (s < 0) goto fail;
                prevs = s;
                pending = 0;
                break;
            case XML_PATTERN_OP_ALL:
                s = streamAdd(comp, nullptr, nullptr, XML_ELEMENT_NODE, pending);
                if (s < 0) goto fail;
                prevs = s;
                pending = 0;
                break;
            case XML_PATTERN_OP_ANCESTOR:
                // The descendant flag waits in pending until the next step is added, so a "." in
                // between, as in "a//./b", does not lose it.
                if (!(pending & XML_STREAM_STEP_DESC)) {
                    pending |= XML_STREAM_STEP_DESC;
                    comp->flags |= XML_STREAM_DESC;
                }
                break;
            default: goto fail;
        }
    }
    // Paths made up of dots alone, such as "./.", leave nothing to drive the automaton with, so
    // they get none. The single "." was handled earlier.
    if (comp->nbStep == 0) goto fail;
    // An unanchored pattern in default mode may begin anywhere, so "a/b" is streamed as if it were
    // "//a/b".
    if (!root && !(p->flags & kNotPattern)) {
        comp->flags |= XML_STREAM_DESC;
        comp->steps[0].flags |= XML_STREAM_STEP_DESC;
    }
    // Marking by s rather than by the last pattern step makes "a/." end on the step for a, because
    // the dot added nothing.
    comp->steps[s].flags |= XML_STREAM_STEP_FINAL;
    if (root) comp->steps[0].flags |= XML_STREAM_STEP_ROOT;
    p->stream = comp;
    return;
fail:
    freeStreamComp(comp);
}

// Drops a leading "//", reverses the steps and appends END, so matching
// starts with the node itself and walks upwards.
bool reverse(xmlPatternPtr p) {
    // A leading "//" only says that the node may lie at any depth, which needs no test when
    // walking upwards from the node. The automaton has its own step array and is not affected by
    // this reordering.
    if (p->nbStep > 0 && p->steps[0].op == XML_PATTERN_OP_ANCESTOR) {
        std::memmove(p->steps, p->steps + 1, (p->nbStep - 1) * sizeof(xmlPatternStep));
        p->nbStep--;
    }
    // One doubling is enough, as a single END record is added.
    if (p->nbStep >= p->maxStep) {
        auto *s = static_cast<xmlPatternStep *>(
            xmlRealloc(p->steps, 2 * p->maxStep * sizeof(xmlPatternStep)));
        if (!s) return false;
        p->steps = s;
        p->maxStep *= 2;
    }
    // "/a/b" is stored as ROOT, ELEM a, PARENT, ELEM b and becomes ELEM b, PARENT, ELEM a, ROOT,
    // END. Matching then tests b, climbs to its parent, tests a, and finally requires a document
    // above it.
    for (int i = 0, j = p->nbStep - 1; i < j; ++i, --j) {
        xmlPatternStep t = p->steps[i];
        p->steps[i] = p->steps[j];
        p->steps[j] = t;
    }
    p->steps[p->nbStep++] = {XML_PATTERN_OP_END, nullptr, nullptr};
    return true;
}

}  // namespace

// ---- compilation entry point --------------------------------------------------

xmlPatternPtr xmlPatterncompile(const xmlChar *pattern, xmlDict *dict, int flags,
                                const xmlChar **namespaces) {
    if (!pattern || !*pattern) return nullptr;
    flags &= kNotPattern;
    int nbNs = 0;
    // The array ends at the first pair whose namespace name is NULL.
    if (namespaces)
        while (namespaces[2 * nbNs]) ++nbNs;

    xmlPatternPtr ret = nullptr;
    int kind = 0;  // the origin bits of the first anchored alternative
    bool streamable = true;
    const xmlChar *or_ = pattern;
    // Each round compiles one alternative between "|" signs. An empty one at the front or in the
    // middle fails in the parser; a "|" at the very end starts no further round.
    while (*or_) {
        const xmlChar *start = or_;
        while (*or_ && *or_ != '|') ++or_;
        size_t len = static_cast<size_t>(or_ - start);
        if (*or_) ++or_;

        xmlChar *piece = dupBytes(start, len);
        xmlPatternPtr cur = piece ? newPattern(dict, flags) : nullptr;
        if (!cur) {
            if (piece) xmlFree(piece);
            goto fail;
        }
        {
            Parser p;
            p.cur = p.base = piece;
            p.dict = dict;
            p.comp = cur;
            p.namespaces = namespaces;
            p.nbNamespaces = nbNs;
            if (flags & (XML_PATTERN_XSSEL | XML_PATTERN_XSFIELD))
                p.schemaPath();
            else
                p.path();
            // The text can go as soon as parsing ends, since the steps hold interned or copied
            // names and never point into it.
            xmlFree(piece);
            if (p.error) {
                // cur is not in the list yet, so the cleanup at fail would miss it. After it is
                // linked below, freeing ret covers it too.
                freeOnePattern(cur);
                goto fail;
            }
        }
        if (!ret) {
            ret = cur;
        } else {
            // New alternatives go in right behind the first, so "a|b|c" is stored as a, c, b. The
            // first one remains the head that is returned.
            cur->next = ret->next;
            ret->next = cur;
        }
        int origin = cur->flags & (kFromRoot | kFromCur);
        // Alternatives without an origin fit either kind. "/a|b" stays streamable, while "/a|./b"
        // mixes the root with the context node and does not.
        if (streamable && origin) {
            if (!kind)
                kind = origin;
            else if (kind != origin)
                streamable = false;
        }
        // This must come before reverse(), which turns the steps round. Failing to get an
        // automaton is not an error: the pattern can still be matched against tree nodes.
        if (streamable) streamCompile(cur);
        if (!reverse(cur)) goto fail;
    }
    if (!streamable) {
        // Alternatives compiled before the conflict was noticed may already have an automaton; all
        // are dropped so that the list is consistently not streamable.
        for (xmlPatternPtr p = ret; p; p = p->next) {
            freeStreamComp(p->stream);
            p->stream = nullptr;
        }
    }
    return ret;
fail:
    xmlFreePatternList(ret);
    return nullptr;
}

// Frees the alternatives chained through next as well, not just the record passed in.
void xmlFreePattern(xmlPatternPtr comp) { xmlFreePatternList(comp); }

void xmlFreePatternList(xmlPatternPtr comp) {
    while (comp) {
        // Read first because freeOnePattern overwrites the record.
        xmlPatternPtr next = comp->next;
        comp->next = nullptr;
        freeOnePattern(comp);
        comp = next;
    }
}

// ---- matching a tree node ---------------------------------------------------------

namespace {

inline bool isDocument(const xmlNode *n) {
    return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE;
}

// The element test of ELEM (and of CHILD): local name, then namespace.
bool elementFits(const xmlNode *node, const xmlPatternStep &st) {
    if (!xmlStrEqual(st.value, node->name)) return false;
    // An unprefixed step matches an element outside any namespace: "a" does not accept an a
    // element that has a namespace name.
    if (!node->ns) return st.value2 == nullptr;
    if (node->ns->href) return st.value2 && xmlStrEqual(st.value2, node->ns->href);
    return true;
}

struct Backtrack {
    // The index of the ANCESTOR step to take up again.
    int step;
    // The ancestor accepted last time; the renewed search starts at its parent.
    xmlNodePtr node;
};

// Follows the reversed steps from node upwards: 1 for a match, 0 for none, -1 on failure. Tests
// look at the current node, PARENT and ROOT climb one level, and ANCESTOR climbs to the nearest
// fitting element and remembers the choice.
int matchOne(xmlPatternPtr comp, xmlNodePtr node) {
    Vec<Backtrack> stack;
    int i = 0;
    for (;;) {
        bool ok = true;
        const xmlPatternStep &st = comp->steps[i];
        switch (st.op) {
            case XML_PATTERN_OP_END: return 1;
            case XML_PATTERN_OP_ROOT:
                // Namespace declarations are turned away before parent is read; PARENT and
                // ANCESTOR make the same check.
                if (node->type == XML_NAMESPACE_DECL) {
                    ok = false;
                    break;
                }
                node = node->parent;
                ok = node && isDocument(node);
                break;
            case XML_PATTERN_OP_ELEM:
                // An ELEM step without a name comes from "." and accepts any element.
                if (node->type != XML_ELEMENT_NODE)
                    ok = false;
                else if (st.value)
                    ok = elementFits(node, st);
                break;
            case XML_PATTERN_OP_CHILD:
                // child::name tests the node itself, with its namespace,
                // exactly as the element step does.
                ok = node->type == XML_ELEMENT_NODE && st.value && elementFits(node, st);
                break;
            case XML_PATTERN_OP_ATTR:
                if (node->type != XML_ATTRIBUTE_NODE) {
                    ok = false;
                    break;
                }
                if (st.value && !xmlStrEqual(st.value, node->name)) {
                    ok = false;
                    break;
                }
                // A step that names a namespace needs an attribute that has one. Without one in
                // the step, a namespaced attribute is judged by its local name alone.
                if (!node->ns)
                    ok = st.value2 == nullptr;
                else if (st.value2)
                    ok = xmlStrEqual(st.value2, node->ns->href);
                break;
            case XML_PATTERN_OP_PARENT:
                if (isDocument(node) || node->type == XML_NAMESPACE_DECL) {
                    ok = false;
                    break;
                }
                node = node->parent;
                if (!node) {
                    ok = false;
                    break;
                }
                if (st.value) ok = elementFits(node, st);
                break;
            case XML_PATTERN_OP_ANCESTOR: {
                // Reading one step ahead stays inside the array because reverse() ends the steps
                // with END.
                const xmlPatternStep &next = comp->steps[i + 1];
                if (next.op == XML_PATTERN_OP_ROOT) return 1;
                if (next.op != XML_PATTERN_OP_ELEM) {
                    ok = false;
                    break;
                }
                // A "." above a "//", as in "x/.//a", offers no name to search for, so the result
                // is -1 and not a plain mismatch.
                if (!next.value) return -1;
                if (isDocument(node) || node->type == XML_NAMESPACE_DECL) {
                    ok = false;
                    break;
                }
                xmlNodePtr found = nullptr;
                for (xmlNodePtr a = node->parent; a && !isDocument(a); a = a->parent) {
                    if (a->type != XML_ELEMENT_NODE || !xmlStrEqual(next.value, a->name)) continue;
                    bool fits;
                    if (!a->ns)
                        fits = next.value2 == nullptr;
                    else if (a->ns->href)
                        fits = next.value2 && xmlStrEqual(next.value2, a->ns->href);
                    else
                        fits = false;
                    if (fits) {
                        found = a;
                        break;
                    }
                }
                if (!found) {
                    ok = false;
                    break;
                }
                // The nearest ancestor may prove wrong later. For "a/b//c" and the nesting a, b,
                // x, b, c, the inner b is tried first and fails because its parent is x; the
                // search resumes above it, finds the outer b and then a.
                if (!stack.push({i, found})) return -1;
                node = found;
                ++i;  // the element step is consumed
                break;
            }
            case XML_PATTERN_OP_NS:
                if (node->type != XML_ELEMENT_NODE)
                    ok = false;
                else if (!node->ns)
                    ok = st.value == nullptr;
                else if (node->ns->href)
                    ok = st.value && xmlStrEqual(st.value, node->ns->href);
                break;
            case XML_PATTERN_OP_ALL: ok = node->type == XML_ELEMENT_NODE; break;
            default: return -1;
        }
        if (ok) {
            ++i;
            continue;
        }
        // With no earlier choice left to revise, the mismatch is final. Otherwise the latest
        // choice is undone, and each retry starts higher in the tree, so the loop ends.
        if (stack.empty()) return 0;
        Backtrack b = stack.back();
        stack.pop();
        i = b.step;
        node = b.node;
    }
}

}  // namespace

// The first alternative with a result other than 0 decides, and that includes -1; later ones are
// then not tried.
int xmlPatternMatch(xmlPatternPtr comp, xmlNodePtr node) {
    if (!comp || !node) return -1;
    for (; comp; comp = comp->next) {
        int r = matchOne(comp, node);
        if (r != 0) return r;
    }
    return 0;
}

// 1 only if each alternative has its automaton, which is also what xmlPatternGetStreamCtxt
// requires.
int xmlPatternStreamable(xmlPatternPtr comp) {
    if (!comp) return -1;
    for (; comp; comp = comp->next)
        if (!comp->stream) return 0;
    return 1;
}

int xmlPatternMaxDepth(xmlPatternPtr comp) {
    if (!comp) return -1;
    int ret = 0;
    for (; comp; comp = comp->next) {
        if (!comp->stream) return -1;
        // A descendant step has no depth limit, reported as -2. "/a/b" gives 2, whereas a plain
        // "a/b" in default mode gives -2 because streamCompile marks its first step as a
        // descendant.
        for (int i = 0; i < comp->stream->nbStep; ++i)
            if (comp->stream->steps[i].flags & XML_STREAM_STEP_DESC) return -2;
        if (comp->stream->nbStep > ret) ret = comp->stream->nbStep;
    }
    return ret;
}

int xmlPatternMinDepth(xmlPatternPtr comp) {
    if (!comp) return -1;
    int ret = 12345678;
    for (; comp; comp = comp->next) {
        if (!comp->stream) return -1;
        // Each automaton step needs at least one level, so the shortest alternative sets the
        // minimum: "/a|/b/c" gives 1. A lone "." has no steps and gives 0, which nothing can
        // undercut.
        if (comp->stream->nbStep < ret) ret = comp->stream->nbStep;
        if (ret == 0) return 0;
    }
    return ret;
}

int xmlPatternFromRoot(xmlPatternPtr comp) {
    if (!comp) return -1;
    for (; comp; comp = comp->next) {
        if (!comp->stream) return -1;
        // Patterns that begin with "//" count as well, since path() sets the bit for any leading
        // slash.
        if (comp->flags & kFromRoot) return 1;
    }
    return 0;
}

// ---- stream contexts --------------------------------------------------------------

namespace {

// The context borrows comp, so the pattern must outlive it. States are stored as pairs of ints,
// the step expected next and the level at which it is expected; 2 * 4 ints hold four of them.
xmlStreamCtxtPtr newStreamCtxt(xmlStreamCompPtr comp, int flags) {
    auto *s = allocZeroed<xmlStreamCtxt>();
    if (!s) return nullptr;
    s->states = allocArray<int>(2 * 4);
    if (!s->states) {
        xmlFree(s);
        return nullptr;
    }
    s->maxState = 4;
    s->comp = comp;
    s->flags = flags;
    // -1 means not blocked. Any other value is the level whose matching pop lifts the block.
    s->blockLevel = -1;
    return s;
}

// Reuses the first dead state, else appends; the state's index or -1.
int addState(xmlStreamCtxtPtr s, int idx, int level) {
    for (int i = 0; i < s->nbState; ++i) {
        if (s->states[2 * i] < 0) {
            s->states[2 * i] = idx;
            s->states[2 * i + 1] = level;
            return i;
        }
    }
    if (s->nbState >= s->maxState) {
        // Twice the states at two ints each makes 4 * maxState ints: from 4 states in 8 ints to 8
        // states in 16.
        auto *p = static_cast<int *>(xmlRealloc(s->states, 4 * s->maxState * sizeof(int)));
        if (!p) return -1;
        s->states = p;
        s->maxState *= 2;
    }
    s->states[2 * s->nbState] = idx;
    s->states[2 * s->nbState + 1] = level;
    return s->nbState++;
}

// The name check shared by the state walk and the fresh comparison.
bool nameFits(const xmlStreamStep &st, const xmlChar *name, const xmlChar *ns) {
    if (st.nodeType == XML_STREAM_ANY_NODE) return true;
    // Without a name the step stands for "*" or "p:*": any name passes, and just the namespace, if
    // the step has one, is compared.
    if (!st.name) {
        if (!st.ns) return true;
        return ns && (st.ns == ns || xmlStrEqual(st.ns, ns));
    }
    // A named step and the node must agree on having a namespace, so "a" does not match a
    // namespaced a. The pointer comparison below also settles the case where both are NULL.
    if ((st.ns != nullptr) != (ns != nullptr)) return false;
    if (!name || !xmlStrEqual(st.name, name)) return false;
    return st.ns == ns || xmlStrEqual(st.ns, ns);
}

}  // namespace

xmlStreamCtxtPtr xmlPatternGetStreamCtxt(xmlPatternPtr comp) {
    if (!comp) return nullptr;
    xmlStreamCtxtPtr head = nullptr, tail = nullptr;
    for (; comp; comp = comp->next) {
        // One context per alternative, in list order. If any alternative has no automaton the ones
        // already made are freed, as a partial set would miss matches.
        xmlStreamCtxtPtr s = comp->stream ? newStreamCtxt(comp->stream, comp->flags) : nullptr;
        if (!s) {
            xmlFreeStreamCtxt(head);
            return nullptr;
        }
        if (tail)
            tail->next = s;
        else
            head = s;
        tail = s;
    }
    return head;
}

void xmlFreeStreamCtxt(xmlStreamCtxtPtr stream) {
    while (stream) {
        xmlStreamCtxtPtr next = stream->next;
        // The automaton in comp is left alone, because it belongs to the pattern.
        xmlFree(stream->states);
        xmlFree(stream);
        stream = next;
    }
}

// Feeds one start event to every alternative and returns 1 if any selects the node, 0 if none
// does, -1 on failure. Each push needs a matching xmlStreamPop when the node ends, since states
// and blocks are tied to the level.
int xmlStreamPushNode(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns,
                      int nodeType) {
    if (!stream || stream->nbState < 0) return -1;
    int ret = 0, err = 0;
    for (xmlStreamCtxtPtr s = stream; s; s = s->next) {
        xmlStreamCompPtr comp = s->comp;
        const int notPattern = s->flags & kNotPattern;

        // 1. A document starts.
        if (nodeType == XML_ELEMENT_NODE && !name && !ns) {
            // An element event with neither name nor namespace stands for the document and resets
            // the context. The level stays 0, so the root element is then tested at level 0.
            s->nbState = 0;
            s->level = 0;
            s->blockLevel = -1;
            if (comp->flags & XML_STREAM_FROM_ROOT) {
                if (comp->nbStep == 0) {
                    ret = 1;
                } else if (comp->nbStep == 1 && comp->steps[0].nodeType == XML_STREAM_ANY_NODE &&
                           (comp->steps[0].flags & XML_STREAM_STEP_DESC)) {
                    // "//." selects every node, the document included.
                    ret = 1;
                } else if (comp->steps[0].flags & XML_STREAM_STEP_ROOT) {
                    // The first step of "/a" is expected at level 0. Step 7 refuses fresh matches
                    // for such patterns, so without the document event they can never match.
                    if (addState(s, 0, 0) < 0) ++err;
                }
            }
            continue;
        }

        // 2. ".": the context node alone.
        if (comp->nbStep == 0) {
            if (s->flags & XML_PATTERN_XPATH) continue;
            // In the schema modes just the first node pushed is the context node; in default mode
            // "." accepts nodes at any depth. Attributes never match it.
            if (nodeType != XML_ATTRIBUTE_NODE && (!notPattern || s->level == 0)) ret = 1;
            s->level++;
            continue;
        }

        // 3, 4. Switched off below this level, or a node type nobody wants.
        if (s->blockLevel != -1 ||
            (nodeType != XML_ELEMENT_NODE && nodeType != XML_ATTRIBUTE_NODE &&
             !(comp->flags & XML_STREAM_FINAL_IS_ANY_NODE))) {
            // The level is counted even when nothing is tested, so that the matching pop brings it
            // back to the right value.
            s->level++;
            continue;
        }

        // 5. The states reached so far.
        const bool desc = comp->flags & XML_STREAM_DESC;
        // The end is fixed before the walk: states added for this node are meant for its children
        // and must not be tested against the node itself.
        int first = 0, end = s->nbState;
        if (!desc) {
            // Only the newest state counts; there may be none yet.
            if (s->nbState > 0) {
                if (s->states[2 * (s->nbState - 1) + 1] < s->level) return -1;
                first = s->nbState - 1;
            }
        }
        for (int i = first; i < end; ++i) {
            int idx = s->states[2 * i], lvl = s->states[2 * i + 1];
            if (desc) {
                if (idx < 0 || lvl > s->level) continue;
                // A state from a higher level survives only if its step is a descendant step. For
                // "//a/b" and the nesting a, x, b, the state for b waits at level 1, b arrives at
                // level 2 and is skipped; with "//a//b" it would match.
                if (lvl < s->level && !(comp->steps[idx].flags & XML_STREAM_STEP_DESC)) continue;
            }
            const xmlStreamStep &st = comp->steps[idx];
            if (st.nodeType != nodeType) {
                if (st.nodeType == XML_ATTRIBUTE_NODE) {
                    // The step wants an attribute of the parent, and an element came instead.
                    // Nothing below that element can match, so its whole subtree is switched off.
                    if (!desc) s->blockLevel = s->level + 1;
                    continue;
                }
                if (st.nodeType != XML_STREAM_ANY_NODE) continue;
            }
            bool match = nameFits(st, name, ns);
            bool final = st.flags & XML_STREAM_STEP_FINAL;
            if (match) {
                if (final)
                    ret = 1;
                else if (addState(s, idx + 1, s->level + 1) < 0)
                    ++err;
                // For "a//." the a element is reported here in addition to leaving a state for the
                // nodes below it.
                if (st.flags & XML_STREAM_STEP_IN_SET) ret = 1;
            }
            // Without descendant steps, a mismatch or a completed match rules out the whole
            // subtree. The value is the level after the increment below, so the pop of this same
            // node clears it.
            if (!desc && (!match || final)) s->blockLevel = s->level + 1;
        }

        // 6.
        s->level++;

        // 7. Whether the first step may match afresh at this depth.
        const xmlStreamStep &st = comp->steps[0];
        if (st.flags & XML_STREAM_STEP_ROOT) continue;
        if (notPattern) {
            bool schema = s->flags & (XML_PATTERN_XSSEL | XML_PATTERN_XSFIELD);
            // The level has been raised already, so 1 is the first node pushed. In the schema
            // modes that is the context node and is passed over, its children at level 2 being the
            // first candidates; in XPath mode the first node itself is compared.
            if (s->level == 1) {
                if (schema) continue;
            } else if (!(st.flags & XML_STREAM_STEP_DESC) && !(s->level == 2 && schema)) {
                continue;
            }
        }

        // 8. Comparison with the first step.
        if (nodeType == XML_ATTRIBUTE_NODE && st.nodeType != XML_ATTRIBUTE_NODE) continue;
        if (st.nodeType != nodeType && st.nodeType != XML_STREAM_ANY_NODE) continue;
        bool match = nameFits(st, name, ns);
        bool final = st.flags & XML_STREAM_STEP_FINAL;
        if (match) {
            if (final)
                ret = 1;
            else if (addState(s, 1, s->level) < 0)
                ++err;
            if (st.flags & XML_STREAM_STEP_IN_SET) ret = 1;
        }
        if (!desc && (!match || final)) s->blockLevel = s->level;
    }
    // A state that could not be stored does not stop the loop, so the other alternatives still
    // count their levels, but it outweighs any match found.
    return err ? -1 : ret;
}

int xmlStreamPush(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns) {
    return xmlStreamPushNode(stream, name, ns, XML_ELEMENT_NODE);
}

int xmlStreamPushAttr(xmlStreamCtxtPtr stream, const xmlChar *name, const xmlChar *ns) {
    return xmlStreamPushNode(stream, name, ns, XML_ATTRIBUTE_NODE);
}

int xmlStreamPop(xmlStreamCtxtPtr stream) {
    if (!stream) return -1;
    for (xmlStreamCtxtPtr s = stream; s; s = s->next) {
        // Tested before the level drops, since a block carries the level its node had after the
        // push.
        if (s->blockLevel == s->level) s->blockLevel = -1;
        // The document push does not raise the level, so its pop arrives at 0 and must not go
        // below.
        if (s->level) s->level--;
        while (s->nbState > 0 && s->states[2 * (s->nbState - 1) + 1] > s->level) s->nbState--;
    }
    return 0;
}

// Tells the caller whether to push nodes other than elements and attributes as well. When the
// answer is 0 such nodes cannot match, and xmlStreamPushNode would merely count their level.
int xmlStreamWantsAnyNode(xmlStreamCtxtPtr stream) {
    if (!stream) return -1;
    for (; stream; stream = stream->next)
        if (stream->comp->flags & XML_STREAM_FINAL_IS_ANY_NODE) return 1;
    return 0;
}
