// RELAX NG validation by derivatives.  The simplified grammar is turned
// into hash-consed patterns owned by the validation context; each event
// of the instance (start tag, attribute, end of start tag, text, end tag)
// replaces the current pattern by its derivative.  A pattern stands for
// the whole set of states the matching can be in, so choices and
// interleaves never multiply the work: identical states are one node,
// choices are kept as sorted, duplicate-free lists, and the derivatives
// of start and end tags are memoized.  The same engine serves the tree,
// the push interface and the text reader, so push validation needs no
// subtree for any content model and runs in memory bounded by the depth.
#include "valid/relaxng_internal.hpp"

#include "core/error.hpp"
#include "stream/reader_internal.hpp"
#include "text/chars.hpp"
#include "text/xstr.hpp"

#include <ostrel/parser.h>
#include <ostrel/valid.h>
#include <ostrel/tree.h>

#include <algorithm>
#include <cstring>

namespace ostrel::rng {

namespace {

using CStr = const xmlChar *;
inline const char *S(CStr s) { return s ? cs(s) : ""; }

enum PKind : uint8_t {
    pNotAllowed,
    pEmpty,
    pText,
    pChoice,
    pInterleave,
    pGroup,
    pOneOrMore,
    pList,
    pData,
    pDataExcept,
    pValue,
    pAttribute,
    pElement,
    pAfter,
};

struct Pat {
    uint8_t kind;
    uint8_t nullable;
    uint8_t attrs;  // an attribute pattern is reachable without entering an element
    uint32_t a, b;
    xmlRelaxNGDefinePtr def;
};

constexpr uint32_t kNA = 0, kEMPTY = 1, kTEXT = 2;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Work limits: patterns a context may create, recursion depth of one
// derivative.  Reaching either is reported instead of running away.
constexpr size_t kMaxPatterns = size_t(1) << 22;
constexpr int kMaxDepth = 20000;
// Push runs compact their tables past this many patterns.
constexpr size_t kCompactAt = size_t(1) << 16;

inline uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// Open-addressed map from a pair of 64-bit keys to a pattern index.
class Map {
public:
    struct Slot {
        uint64_t k1, k2;
        uint32_t v;
        uint32_t used;
    };
    uint32_t find(uint64_t k1, uint64_t k2) const {
        if (!slots_.size()) return kNone;
        size_t mask = slots_.size() - 1;
        for (size_t i = mix(k1 * 31 + k2) & mask;; i = (i + 1) & mask) {
            const Slot &s = slots_[i];
            if (!s.used) return kNone;
            if (s.k1 == k1 && s.k2 == k2) return s.v;
        }
    }
    bool put(uint64_t k1, uint64_t k2, uint32_t v) {
        if ((count_ + 1) * 2 > slots_.size() && !grow()) return false;
        size_t mask = slots_.size() - 1;
        for (size_t i = mix(k1 * 31 + k2) & mask;; i = (i + 1) & mask) {
            Slot &s = slots_[i];
            if (!s.used) {
                s = {k1, k2, v, 1};
                count_++;
                return true;
            }
            if (s.k1 == k1 && s.k2 == k2) {
                s.v = v;
                return true;
            }
        }
    }
    void clear() {
        slots_.reset();
        count_ = 0;
    }

private:
    Vec<Slot> slots_;
    size_t count_ = 0;
    bool grow() {
        Vec<Slot> old(std::move(slots_));
        if (!slots_.resize(old.size() ? old.size() * 2 : 256)) {
            slots_ = std::move(old);
            return false;
        }
        count_ = 0;
        for (const Slot &s : old)
            if (s.used) (void)put(s.k1, s.k2, s.v);
        return true;
    }
};

struct Frame {
    xmlNodePtr node;
    bool hadElement;
    bool refused;      // a child element was not allowed
    bool textRefused;  // text was not allowed (reported when pushed)
};

}  // namespace

// The engine behind a validation context.
class Engine {
public:
    xmlRelaxNGValidCtxtPtr v;
    xmlRelaxNGPtr schema;
    Vec<Pat> pats;
    Map intern, memo, trans;
    Vec<uint32_t> elemContent;
    bool broken = false;  // a limit or allocation failure stopped the run
    int depth = 0;
    // Push state.
    bool started = false;
    uint32_t cur = kNA;
    Vec<Frame> frames;
    int skip = 0;
    Vec<xmlChar> text;
    Vec<xmlChar> tbuf;  // text of the element being walked (tree mode)
    Vec<uint32_t> scratch;  // choice's merge
    bool lenientText = false;  // recovery: any text satisfies data, value and list
    // Tree mode with the ID datatypes in use: attribute values are checked
    // on their attribute nodes, so that IDs and references are registered.
    bool registerIds = false;
    // Recent (local name, namespace) pointer pairs and their memo keys.
    struct KeyCache {
        CStr local, ns, key;
    };
    KeyCache keys[64] = {};
    CStr keyFor(CStr ns, CStr local);
    void expected(uint32_t p, Vec<xmlRelaxNGDefinePtr> &out, size_t max);
    void reportUnexpected(uint32_t p, xmlNodePtr elem, CStr ns);
    const Pat *firstData(uint32_t p);

    bool init();
    void resetRun();
    void clearTables();
    uint32_t copyFrom(const Vec<Pat> &old, Map &seen, uint32_t x);
    void compact();
    uint32_t mk(uint8_t kind, uint32_t a, uint32_t b, xmlRelaxNGDefinePtr def);
    bool nullable(uint32_t p) const { return pats[p].nullable != 0; }
    uint32_t choice(uint32_t x, uint32_t y);
    // f applied to every alternative of the choice list p, the results
    // joined: a loop, not a recursion down the list, so a choice among any
    // number of alternatives is walked in constant stack.
    template <typename F>
    uint32_t mapChoice(uint32_t p, F f);
    uint32_t choiceOfMany(Vec<uint32_t> &items);
    // Long choice lists get an index from element name to alternatives, so
    // a start tag tries only the alternatives that can match it.
    struct IndexEntry {
        CStr key;
        uint32_t item;
    };
    struct ChoiceIndex {
        uint32_t begin, end;      // in indexEntries, sorted by key
        uint32_t obegin, oend;    // in indexOthers: alternatives not indexed by name
    };
    Vec<IndexEntry> indexEntries;
    Vec<uint32_t> indexOthers;
    Vec<ChoiceIndex> indexes;
    Map indexOf;  // choice pattern -> position in indexes
    const ChoiceIndex *choiceIndex(uint32_t p);
    uint32_t group(uint32_t x, uint32_t y);
    uint32_t interleave(uint32_t x, uint32_t y);
    uint32_t after(uint32_t x, uint32_t y);
    uint32_t oneOrMore(uint32_t x);
    uint32_t translate(xmlRelaxNGDefinePtr d);
    uint32_t contentOf(xmlRelaxNGDefinePtr elem);

    uint32_t textDeriv(uint32_t p, CStr s, xmlNodePtr node);
    uint32_t listDeriv(uint32_t p, CStr s, xmlNodePtr node);
    uint32_t attDeriv(uint32_t p, CStr ns, CStr local, CStr value, xmlNodePtr node);
    bool valueMatch(uint32_t p, CStr s, xmlNodePtr node);
    uint32_t startOpen(uint32_t p, CStr ns, CStr local, CStr key);
    uint32_t applyAfter(int op, uint32_t other, uint32_t p);
    uint32_t startClose(uint32_t p, bool lenient);
    uint32_t endTag(uint32_t p, bool lenient);

    // Events with reports; each returns false when it reported.
    bool elementOpen(uint32_t &p, xmlNodePtr elem);
    bool elementText(uint32_t &p, xmlNodePtr elem, CStr s, bool whole);
    bool elementClose(uint32_t &p, xmlNodePtr elem, bool push = false, bool quiet = false);
    bool validateElement(uint32_t &p, xmlNodePtr elem);
    bool children(uint32_t &p, xmlNodePtr elem, bool &refused);
    bool refusedLast = false;  // the last element validateElement saw was not allowed

    void limit();

    // Counts the recursion of one derivative; ok is false (and the run
    // stopped) past the limit.
    struct Deeper {
        Engine *e;
        bool ok;
        explicit Deeper(Engine *en) : e(en), ok(++en->depth <= kMaxDepth) {
            if (!ok) e->limit();
        }
        ~Deeper() { --e->depth; }
    };
};

}  // namespace ostrel::rng

struct _xmlRelaxNGValidCtxt {
    void *userData;
    xmlGenericErrorFunc error;
    xmlGenericErrorFunc warning;
    xmlStructuredErrorFunc serror;
    xmlRelaxNGPtr schema;
    xmlDocPtr doc;
    int flags;
    int depth;
    int idref;
    int errNo;  // errorCode: first error of the run
    int nbErrors;
    ostrel::rng::Engine *engine;
    xmlDictPtr dict;
};

namespace ostrel::rng {

namespace {

const char *nodeName(xmlNodePtr n) { return n && n->name ? S(n->name) : "noname"; }

void verr(xmlRelaxNGValidCtxtPtr v, xmlNodePtr node, int code, const char *fmt, ...) OSTREL_ATTR_FORMAT(4, 5);

void verr(xmlRelaxNGValidCtxtPtr v, xmlNodePtr node, int code, const char *fmt, ...) {
    v->nbErrors++;
    if (!v->errNo) v->errNo = code;
    if (v->flags & 8) return;
    va_list ap;
    va_start(ap, fmt);
    char *msg = formatMessage(fmt, ap);
    va_end(ap);
    __xmlRaiseError(v->serror, v->serror ? nullptr : v->error, v->userData, nullptr, node, XML_DOMAIN_RELAXNGV,
                    code, XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "%s", msg ? msg : fmt);
    if (msg) xmlFree(msg);
}

// A qualified key for the start-tag memo: the pair (namespace, local
// name) interned as one string.
CStr nameKey(xmlDictPtr dict, CStr ns, CStr local) {
    size_t ln = std::strlen(S(local)), nn = std::strlen(S(ns));
    char small[256];
    char *buf = ln + nn + 2 <= sizeof(small) ? small : static_cast<char *>(xmlMalloc(ln + nn + 2));
    if (!buf) return nullptr;
    std::memcpy(buf, S(local), ln);
    buf[ln] = '\x01';
    std::memcpy(buf + ln + 1, S(ns), nn);
    CStr r = xmlDictLookup(dict, ux(buf), static_cast<int>(ln + nn + 1));
    if (buf != small) xmlFree(buf);
    return r;
}

}  // namespace

void Engine::limit() {
    if (broken) return;
    broken = true;
    verr(v, nullptr, OSTREL_RNGV_INTERNAL, "Internal error: %s\n",
         "validation exceeds its work limit or ran out of memory");
}

bool Engine::init() {
    // Fixed patterns: notAllowed, empty, text.
    Pat na{pNotAllowed, 0, 0, 0, 0, nullptr}, em{pEmpty, 1, 0, 0, 0, nullptr}, tx{pText, 1, 0, 0, 0, nullptr};
    if (!pats.push(na) || !pats.push(em) || !pats.push(tx)) return false;
    if (!elemContent.resize(static_cast<size_t>(schema->elementCount))) return false;
    for (uint32_t &c : elemContent) c = kNone;
    return true;
}

void Engine::clearTables() {
    pats.clear();
    indexEntries.clear();
    indexOthers.clear();
    indexes.clear();
    indexOf.clear();
    intern.clear();
    memo.clear();
    trans.clear();
    Pat na{pNotAllowed, 0, 0, 0, 0, nullptr}, em{pEmpty, 1, 0, 0, 0, nullptr}, tx{pText, 1, 0, 0, 0, nullptr};
    // Cannot fail: the storage of the three is still there.
    (void)pats.push(na);
    (void)pats.push(em);
    (void)pats.push(tx);
    for (uint32_t &c : elemContent) c = kNone;
}

uint32_t Engine::copyFrom(const Vec<Pat> &old, Map &seen, uint32_t x) {
    if (x <= kTEXT || broken) return x <= kTEXT ? x : kNA;
    uint32_t hit = seen.find(x, 0);
    if (hit != kNone) return hit;
    Deeper deeper(this);
    if (!deeper.ok) return kNA;
    const Pat P = old[x];
    uint32_t r;
    if (P.kind == pChoice) {
        // Alternatives copied one by one; the list rebuilt sorted.
        Vec<uint32_t> items;
        for (uint32_t l = x;;) {
            bool more = old[l].kind == pChoice;
            if (!items.push(copyFrom(old, seen, more ? old[l].a : l))) {
                limit();
                return kNA;
            }
            if (!more) break;
            l = old[l].b;
        }
        r = choiceOfMany(items);
    } else {
        uint32_t a = copyFrom(old, seen, P.a);
        uint32_t b = copyFrom(old, seen, P.b);
        r = mk(P.kind, a, b, P.def);
    }
    if (!seen.put(x, 0, r)) limit();
    return r;
}

// Long push runs: once the tables have grown past a bound, the current
// state is copied into fresh tables and everything else dropped, so the
// memory of a stream is bounded by the states it is in, not by all the
// states it went through.
void Engine::compact() {
    Vec<Pat> old(std::move(pats));
    if (!pats.reserve(1024)) {
        pats = std::move(old);
        return;
    }
    clearTables();
    Map seen;
    cur = copyFrom(old, seen, cur);
}

void Engine::resetRun() {
    // Between runs the tables are kept for speed, unless they grew large.
    if (pats.size() > kCompactAt) clearTables();
    started = false;
    cur = kNA;
    frames.clear();
    skip = 0;
    text.clear();
    broken = false;
    depth = 0;
}

uint32_t Engine::mk(uint8_t kind, uint32_t a, uint32_t b, xmlRelaxNGDefinePtr def) {
    // Indexes stay below 2^24 (kMaxPatterns), so the key is exact.
    uint64_t k1 = (uint64_t(kind) << 48) | (uint64_t(a) << 24) | b;
    uint64_t k2 = reinterpret_cast<uintptr_t>(def);
    uint32_t hit = intern.find(k1, k2);
    if (hit != kNone) return hit;
    if (broken || pats.size() >= kMaxPatterns) {
        limit();
        return kNA;
    }
    uint8_t n = 0, at = 0;
    switch (kind) {
    case pChoice:
        n = pats[a].nullable | pats[b].nullable;
        at = pats[a].attrs | pats[b].attrs;
        break;
    case pGroup:
    case pInterleave:
        n = pats[a].nullable & pats[b].nullable;
        at = pats[a].attrs | pats[b].attrs;
        break;
    case pOneOrMore:
        n = pats[a].nullable;
        at = pats[a].attrs;
        break;
    case pAfter:
        at = pats[a].attrs;
        break;
    case pAttribute:
        at = 1;
        break;
    default:
        break;
    }
    uint32_t idx = static_cast<uint32_t>(pats.size());
    if (!pats.push(Pat{kind, n, at, a, b, def}) || !intern.put(k1, k2, idx)) {
        limit();
        return kNA;
    }
    return idx;
}

uint32_t Engine::choice(uint32_t x, uint32_t y) {
    if (x == kNA) return y;
    if (y == kNA) return x;
    if (x == y) return x;
    bool cx = pats[x].kind == pChoice, cy = pats[y].kind == pChoice;
    if (!cx && !cy) return x < y ? mk(pChoice, x, y, nullptr) : mk(pChoice, y, x, nullptr);
    // Both are sorted lists (a non-choice is a list of one): merge them
    // into the scratch list, then build the result from its end.  No
    // recursion, so a choice among any number of alternatives is fine.
    Vec<uint32_t> &m = scratch;
    m.clear();
    uint32_t a = x, b = y;
    auto head = [this](uint32_t l) { return pats[l].kind == pChoice ? pats[l].a : l; };
    auto rest = [this](uint32_t l) { return pats[l].kind == pChoice ? pats[l].b : kNA; };
    while (a != kNA || b != kNA) {
        uint32_t h;
        if (b == kNA || (a != kNA && head(a) < head(b))) {
            h = head(a);
            a = rest(a);
        } else if (a == kNA || head(b) < head(a)) {
            h = head(b);
            b = rest(b);
        } else {
            h = head(a);
            a = rest(a);
            b = rest(b);
        }
        if (!m.push(h)) {
            limit();
            return kNA;
        }
    }
    uint32_t r = m.back();
    for (size_t i = m.size() - 1; i-- > 0 && !broken;) r = mk(pChoice, m[i], r, nullptr);
    return broken ? kNA : r;
}

template <typename F>
uint32_t Engine::mapChoice(uint32_t p, F f) {
    // Short lists pairwise; long ones collected, sorted and built once.
    size_t n = 1;
    for (uint32_t l = p; pats[l].kind == pChoice && n <= 8; l = pats[l].b) ++n;
    if (n <= 8) {
        uint32_t acc = kNA, l = p;
        while (!broken) {
            bool more = pats[l].kind == pChoice;
            uint32_t item = more ? pats[l].a : l;
            uint32_t next = more ? pats[l].b : kNA;
            acc = choice(acc, f(item));
            if (!more) break;
            l = next;
        }
        return broken ? kNA : acc;
    }
    Vec<uint32_t> results;
    for (uint32_t l = p; !broken;) {
        bool more = pats[l].kind == pChoice;
        uint32_t item = more ? pats[l].a : l;
        uint32_t next = more ? pats[l].b : kNA;
        uint32_t r = f(item);
        if (r != kNA && !results.push(r)) limit();
        if (!more) break;
        l = next;
    }
    return broken ? kNA : choiceOfMany(results);
}

uint32_t Engine::choiceOfMany(Vec<uint32_t> &items) {
    Vec<uint32_t> heads;
    for (uint32_t r : items)
        for (uint32_t l = r;;) {
            bool more = pats[l].kind == pChoice;
            if (!heads.push(more ? pats[l].a : l)) {
                limit();
                return kNA;
            }
            if (!more) break;
            l = pats[l].b;
        }
    if (heads.empty()) return kNA;
    std::sort(heads.begin(), heads.end());
    size_t n = static_cast<size_t>(std::unique(heads.begin(), heads.end()) - heads.begin());
    uint32_t acc = heads[n - 1];
    for (size_t i = n - 1; i-- > 0 && !broken;) acc = mk(pChoice, heads[i], acc, nullptr);
    return broken ? kNA : acc;
}

const Engine::ChoiceIndex *Engine::choiceIndex(uint32_t p) {
    uint32_t at = indexOf.find(p, 0);
    if (at != kNone) return &indexes[at];
    ChoiceIndex ix{static_cast<uint32_t>(indexEntries.size()), 0, static_cast<uint32_t>(indexOthers.size()), 0};
    for (uint32_t l = p;;) {
        bool more = pats[l].kind == pChoice;
        uint32_t item = more ? pats[l].a : l;
        const Pat &I = pats[item];
        const NameClass *nc = I.kind == pElement ? I.def->nameClass : nullptr;
        bool ok;
        if (nc && nc->kind == kNcName) {
            CStr key = nameKey(v->dict, nc->ns ? nc->ns : ux(""), nc->local);
            ok = key && indexEntries.push(IndexEntry{key, item});
        } else {
            ok = indexOthers.push(item);
        }
        if (!ok) {
            limit();
            return nullptr;
        }
        if (!more) break;
        l = pats[l].b;
    }
    ix.end = static_cast<uint32_t>(indexEntries.size());
    ix.oend = static_cast<uint32_t>(indexOthers.size());
    std::sort(indexEntries.begin() + ix.begin, indexEntries.begin() + ix.end,
              [](const IndexEntry &a, const IndexEntry &b) { return a.key < b.key; });
    if (!indexes.push(ix) || !indexOf.put(p, 0, static_cast<uint32_t>(indexes.size() - 1))) {
        limit();
        return nullptr;
    }
    return &indexes.back();
}

uint32_t Engine::group(uint32_t x, uint32_t y) {
    if (x == kNA || y == kNA) return kNA;
    if (x == kEMPTY) return y;
    if (y == kEMPTY) return x;
    return mk(pGroup, x, y, nullptr);
}

uint32_t Engine::interleave(uint32_t x, uint32_t y) {
    if (x == kNA || y == kNA) return kNA;
    if (x == kEMPTY) return y;
    if (y == kEMPTY) return x;
    if (x > y) std::swap(x, y);  // interleave is commutative: one node for both orders
    return mk(pInterleave, x, y, nullptr);
}

uint32_t Engine::after(uint32_t x, uint32_t y) {
    if (x == kNA || y == kNA) return kNA;
    return mk(pAfter, x, y, nullptr);
}

uint32_t Engine::oneOrMore(uint32_t x) {
    if (x == kNA) return kNA;
    if (x == kEMPTY) return kEMPTY;
    return mk(pOneOrMore, x, 0, nullptr);
}

uint32_t Engine::translate(xmlRelaxNGDefinePtr d) {
    uint32_t hit = trans.find(reinterpret_cast<uintptr_t>(d), 0);
    if (hit != kNone) return hit;
    Deeper deeper(this);
    if (!deeper.ok) return kNA;
    uint32_t r = kNA;
    switch (d->type) {
    case kEmpty:
        r = kEMPTY;
        break;
    case kNotAllowed:
        r = kNA;
        break;
    case kText:
        r = kTEXT;
        break;
    case kChoice:
        r = choice(translate(d->content), translate(d->next));
        break;
    case kGroup:
        r = group(translate(d->content), translate(d->next));
        break;
    case kInterleave:
        r = interleave(translate(d->content), translate(d->next));
        break;
    case kOneOrMore:
        r = oneOrMore(translate(d->content));
        break;
    case kList:
        r = mk(pList, translate(d->content), 0, nullptr);
        break;
    case kData:
        r = d->except ? mk(pDataExcept, translate(d->except), 0, d) : mk(pData, 0, 0, d);
        break;
    case kValue:
        r = mk(pValue, 0, 0, d);
        break;
    case kAttribute:
        r = mk(pAttribute, translate(d->content), 0, d);
        break;
    case kElement:
        r = mk(pElement, 0, 0, d);
        break;
    default:
        r = kNA;
        break;
    }
    if (!trans.put(reinterpret_cast<uintptr_t>(d), 0, r)) limit();
    return r;
}

uint32_t Engine::contentOf(xmlRelaxNGDefinePtr e) {
    if (e->id < 0 || static_cast<size_t>(e->id) >= elemContent.size() || !e->simple) return kNA;
    uint32_t &slot = elemContent[static_cast<size_t>(e->id)];
    if (slot == kNone) slot = translate(e->simple);
    return slot;
}

// ---------------------------------------------------------------------------
// Derivatives.

uint32_t Engine::textDeriv(uint32_t p, CStr s, xmlNodePtr node) {
    if (broken) return kNA;
    Deeper deeper(this);
    if (!deeper.ok) return kNA;
    const Pat P = pats[p];
    uint32_t r = kNA;
    switch (P.kind) {
    case pChoice:
        r = mapChoice(p, [&](uint32_t q) { return textDeriv(q, s, node); });
        break;
    case pInterleave:
        r = choice(interleave(textDeriv(P.a, s, node), P.b), interleave(P.a, textDeriv(P.b, s, node)));
        break;
    case pGroup: {
        uint32_t x = group(textDeriv(P.a, s, node), P.b);
        r = nullable(P.a) ? choice(x, textDeriv(P.b, s, node)) : x;
        break;
    }
    case pAfter:
        r = after(textDeriv(P.a, s, node), P.b);
        break;
    case pOneOrMore:
        r = group(textDeriv(P.a, s, node), choice(p, kEMPTY));
        break;
    case pText:
        r = kTEXT;
        break;
    case pValue:
        r = (lenientText || valueEquals(P.def, s, node) == 1) ? kEMPTY : kNA;
        break;
    case pData:
        r = (lenientText || dataAllows(P.def, s, node) == 1) ? kEMPTY : kNA;
        break;
    case pDataExcept:
        r = (lenientText || (dataAllows(P.def, s, node) == 1 && !nullable(textDeriv(P.a, s, node)))) ? kEMPTY : kNA;
        break;
    case pList:
        r = (lenientText || nullable(listDeriv(P.a, s, node))) ? kEMPTY : kNA;
        break;
    default:
        r = kNA;
        break;
    }
    return r;
}

uint32_t Engine::listDeriv(uint32_t p, CStr s, xmlNodePtr node) {
    size_t len = std::strlen(S(s));
    xmlChar *buf = dupBytes(s, len);
    if (!buf) {
        limit();
        return kNA;
    }
    size_t i = 0;
    while (i < len && p != kNA) {
        while (i < len && isBlankByte(buf[i])) ++i;
        if (i >= len) break;
        size_t j = i;
        while (j < len && !isBlankByte(buf[j])) ++j;
        buf[j] = 0;
        p = textDeriv(p, buf + i, node);
        i = j + 1;
    }
    xmlFree(buf);
    return p;
}

static bool blankText(CStr s) {
    for (; *s; ++s)
        if (!isBlankByte(*s)) return false;
    return true;
}

bool Engine::valueMatch(uint32_t p, CStr s, xmlNodePtr node) {
    return (nullable(p) && blankText(s)) || nullable(textDeriv(p, s, node));
}

uint32_t Engine::attDeriv(uint32_t p, CStr ns, CStr local, CStr value, xmlNodePtr node) {
    if (broken || !pats[p].attrs) return kNA;
    Deeper deeper(this);
    if (!deeper.ok) return kNA;
    const Pat P = pats[p];
    uint32_t r = kNA;
    switch (P.kind) {
    case pAfter:
        r = after(attDeriv(P.a, ns, local, value, node), P.b);
        break;
    case pChoice:
        r = mapChoice(p, [&](uint32_t q) { return attDeriv(q, ns, local, value, node); });
        break;
    case pGroup:
        r = choice(group(attDeriv(P.a, ns, local, value, node), P.b),
                   group(P.a, attDeriv(P.b, ns, local, value, node)));
        break;
    case pInterleave:
        r = choice(interleave(attDeriv(P.a, ns, local, value, node), P.b),
                   interleave(P.a, attDeriv(P.b, ns, local, value, node)));
        break;
    case pOneOrMore:
        r = group(attDeriv(P.a, ns, local, value, node), choice(p, kEMPTY));
        break;
    case pAttribute:
        r = (ncContains(P.def->nameClass, ns, local) && valueMatch(P.a, value, node)) ? kEMPTY : kNA;
        break;
    default:
        r = kNA;
        break;
    }
    return r;
}

// applyAfter's operations: 0 group(x, other), 1 interleave(x, other),
// 2 interleave(other, x), 3 after(x, other).
uint32_t Engine::applyAfter(int op, uint32_t other, uint32_t p) {
    if (p == kNA || broken) return kNA;
    const Pat P = pats[p];
    if (P.kind == pAfter) {
        uint32_t y;
        switch (op) {
        case 0:
            y = group(P.b, other);
            break;
        case 1:
            y = interleave(P.b, other);
            break;
        case 2:
            y = interleave(other, P.b);
            break;
        default:
            y = after(P.b, other);
            break;
        }
        return after(P.a, y);
    }
    if (P.kind == pChoice) {
        Deeper deeper(this);
        if (!deeper.ok) return kNA;
        return mapChoice(p, [&](uint32_t q) { return applyAfter(op, other, q); });
    }
    return kNA;
}

uint32_t Engine::startOpen(uint32_t p, CStr ns, CStr local, CStr key) {
    if (broken) return kNA;
    uint64_t k1 = (uint64_t(p) << 4) | 1;
    uint64_t k2 = reinterpret_cast<uintptr_t>(key);
    uint32_t hit = memo.find(k1, k2);
    if (hit != kNone) return hit;
    Deeper deeper(this);
    if (!deeper.ok) return kNA;
    const Pat P = pats[p];
    uint32_t r = kNA;
    switch (P.kind) {
    case pChoice:
    {
        size_t n = 1;
        for (uint32_t l = p; pats[l].kind == pChoice && n <= 8; l = pats[l].b) ++n;
        const ChoiceIndex *ix = n > 8 ? choiceIndex(p) : nullptr;
        if (!ix) {
            r = mapChoice(p, [&](uint32_t q) { return startOpen(q, ns, local, key); });
            break;
        }
        // The alternatives named like the tag, and those not indexed.
        Vec<uint32_t> results;
        uint32_t ob = ix->obegin, oe = ix->oend;
        const IndexEntry *first = indexEntries.begin() + ix->begin, *last = indexEntries.begin() + ix->end;
        const IndexEntry *lo = std::lower_bound(first, last, key,
                                                [](const IndexEntry &e, CStr k) { return e.key < k; });
        Vec<uint32_t> items;
        for (; lo != last && lo->key == key; ++lo)
            if (!items.push(lo->item)) limit();
        for (uint32_t i = ob; i < oe; ++i)
            if (!items.push(indexOthers[i])) limit();
        for (uint32_t item : items) {
            uint32_t d = startOpen(item, ns, local, key);
            if (d != kNA && !results.push(d)) limit();
        }
        r = broken ? kNA : choiceOfMany(results);
    }
        break;
    case pElement:
        r = ncContains(P.def->nameClass, ns, local) ? after(contentOf(P.def), kEMPTY) : kNA;
        break;
    case pInterleave:
        r = choice(applyAfter(1, P.b, startOpen(P.a, ns, local, key)),
                   applyAfter(2, P.a, startOpen(P.b, ns, local, key)));
        break;
    case pOneOrMore:
        r = applyAfter(0, choice(p, kEMPTY), startOpen(P.a, ns, local, key));
        break;
    case pGroup: {
        uint32_t x = applyAfter(0, P.b, startOpen(P.a, ns, local, key));
        r = nullable(P.a) ? choice(x, startOpen(P.b, ns, local, key)) : x;
        break;
    }
    case pAfter:
        r = applyAfter(3, P.b, startOpen(P.a, ns, local, key));
        break;
    default:
        r = kNA;
        break;
    }
    if (!broken && !memo.put(k1, k2, r)) limit();
    return r;
}

uint32_t Engine::startClose(uint32_t p, bool lenient) {
    if (broken) return kNA;
    if (!pats[p].attrs) return p;
    uint64_t k1 = (uint64_t(p) << 4) | (lenient ? 3 : 2);
    uint32_t hit = memo.find(k1, 0);
    if (hit != kNone) return hit;
    Deeper deeper(this);
    if (!deeper.ok) return kNA;
    const Pat P = pats[p];
    uint32_t r;
    switch (P.kind) {
    case pAfter:
        r = after(startClose(P.a, lenient), P.b);
        break;
    case pChoice:
        r = mapChoice(p, [&](uint32_t q) { return startClose(q, lenient); });
        break;
    case pGroup:
        r = group(startClose(P.a, lenient), startClose(P.b, lenient));
        break;
    case pInterleave:
        r = interleave(startClose(P.a, lenient), startClose(P.b, lenient));
        break;
    case pOneOrMore:
        r = oneOrMore(startClose(P.a, lenient));
        break;
    case pAttribute:
        // Lenient: a missing attribute already reported counts as present.
        r = lenient ? kEMPTY : kNA;
        break;
    default:
        r = p;
        break;
    }
    if (!broken && !memo.put(k1, 0, r)) limit();
    return r;
}

uint32_t Engine::endTag(uint32_t p, bool lenient) {
    if (broken) return kNA;
    Deeper deeper(this);
    if (!deeper.ok) return kNA;
    const Pat P = pats[p];
    uint32_t r = kNA;
    if (P.kind == pChoice)
        r = mapChoice(p, [&](uint32_t q) { return endTag(q, lenient); });
    else if (P.kind == pAfter)
        r = (lenient || nullable(P.a)) ? P.b : kNA;
    return r;
}

// ---------------------------------------------------------------------------
// Events with reports and recovery: after a report the pattern goes on as
// if the offending item had matched, so one fault gives one report.

// The element patterns a start tag could match now (at most max of them;
// more gives max + 1).
void Engine::expected(uint32_t p, Vec<xmlRelaxNGDefinePtr> &out, size_t max) {
    if (out.size() > max || broken) return;
    Deeper deeper(this);
    if (!deeper.ok) return;
    const Pat P = pats[p];
    switch (P.kind) {
    case pElement:
        for (xmlRelaxNGDefinePtr d : out)
            if (d == P.def) return;
        if (!out.push(P.def)) limit();
        return;
    case pChoice:
        for (uint32_t l = p; out.size() <= max;) {
            bool more = pats[l].kind == pChoice;
            expected(more ? pats[l].a : l, out, max);
            if (!more) break;
            l = pats[l].b;
        }
        return;
    case pInterleave:
        expected(P.a, out, max);
        expected(P.b, out, max);
        return;
    case pGroup:
        expected(P.a, out, max);
        if (nullable(P.a)) expected(P.b, out, max);
        return;
    case pOneOrMore:
    case pAfter:
        expected(P.a, out, max);
        return;
    default:
        return;
    }
}

// The first data, value or list pattern the pattern could match text with.
const Pat *Engine::firstData(uint32_t p) {
    Deeper deeper(this);
    if (!deeper.ok) return nullptr;
    const Pat &P = pats[p];
    switch (P.kind) {
    case pData:
    case pDataExcept:
    case pValue:
    case pList:
        return &P;
    case pChoice:
        for (uint32_t l = p;;) {
            bool more = pats[l].kind == pChoice;
            if (const Pat *d = firstData(more ? pats[l].a : l)) return d;
            if (!more) return nullptr;
            l = pats[l].b;
        }
    case pInterleave: {
        const Pat *a = firstData(P.a);
        return a ? a : firstData(P.b);
    }
    case pGroup: {
        const Pat *a = firstData(P.a);
        return a || !nullable(P.a) ? a : firstData(P.b);
    }
    case pOneOrMore:
    case pAfter:
        return firstData(P.a);
    default:
        return nullptr;
    }
}

// An element the pattern refuses: when exactly one named element was
// possible, says how the names differ; otherwise that it is unexpected.
void Engine::reportUnexpected(uint32_t p, xmlNodePtr elem, CStr ns) {
    Vec<xmlRelaxNGDefinePtr> want;
    expected(p, want, 1);
    // Only when that element is the one thing that may come next.
    const NameClass *nc = want.size() == 1 && endTag(p, false) == kNA ? want[0]->nameClass : nullptr;
    if (!nc || nc->kind != kNcName) {
        verr(v, elem, OSTREL_RNGV_ELEM_WRONG, "Did not expect element %s there\n", nodeName(elem));
        return;
    }
    bool sameLocal = xmlStrEqual(nc->local, elem->name);
    bool wantNs = nc->ns && *nc->ns;
    if (!sameLocal)
        verr(v, elem, OSTREL_RNGV_ELEM_NAME, "Expecting element %s, got %s\n", S(nc->local), nodeName(elem));
    else if (wantNs && !*ns)
        verr(v, elem, OSTREL_RNGV_ELEM_NO_NS, "Expecting a namespace for element %s\n", nodeName(elem));
    else if (wantNs)
        verr(v, elem, OSTREL_RNGV_ELEM_WRONG_NS, "Element %s has wrong namespace: expecting %s\n", nodeName(elem),
             S(nc->ns));
    else
        verr(v, elem, OSTREL_RNGV_ELEM_EXTRA_NS, "Expecting no namespace for element %s\n", nodeName(elem));
}

CStr Engine::keyFor(CStr ns, CStr local) {
    size_t slot = (reinterpret_cast<uintptr_t>(local) >> 4 ^ reinterpret_cast<uintptr_t>(ns) >> 3) & 63;
    KeyCache &k = keys[slot];
    if (k.local == local && k.ns == ns && k.key) return k.key;
    CStr key = nameKey(v->dict, ns, local);
    if (key) k = {local, ns, key};
    return key;
}

bool Engine::elementOpen(uint32_t &p, xmlNodePtr elem) {
    CStr ns = elem->ns && elem->ns->href ? elem->ns->href : ux("");
    CStr key = keyFor(ns, elem->name);
    if (!key) {
        limit();
        return false;
    }
    uint32_t q = startOpen(p, ns, elem->name, key);
    if (broken) return false;
    if (q == kNA) {
        reportUnexpected(p, elem, ns);
        p = kNA;
        return false;
    }
    bool ok = true;
    for (xmlAttrPtr a = elem->properties; a && !broken; a = a->next) {
        CStr ans = a->ns && a->ns->href ? a->ns->href : ux("");
        // A value of one text node is read in place.
        xmlNodePtr vc = a->children;
        bool plain = !vc || (!vc->next && vc->type == XML_TEXT_NODE);
        xmlChar *value = plain ? nullptr : xmlNodeListGetString(elem->doc, vc, 1);
        CStr text = plain ? (vc && vc->content ? vc->content : ux("")) : (value ? value : ux(""));
        uint32_t r = attDeriv(q, ans, a->name, text, registerIds ? reinterpret_cast<xmlNodePtr>(a) : elem);
        if (value) xmlFree(value);
        if (r == kNA) {
            if (!broken)
                verr(v, elem, OSTREL_RNGV_INVALID_ATTR, "Invalid attribute %s for element %s\n", S(a->name),
                     nodeName(elem));
            ok = false;
        } else {
            q = r;
        }
    }
    uint32_t c = startClose(q, false);
    if (c == kNA && !broken) {
        // An attribute already refused may be the one missing: one report.
        if (ok)
            verr(v, elem, OSTREL_RNGV_ATTR_VALID, "Element %s failed to validate attributes\n", nodeName(elem));
        ok = false;
        c = startClose(q, true);
    }
    p = c;
    return ok && !broken;
}

bool Engine::elementText(uint32_t &p, xmlNodePtr elem, CStr s, bool whole) {
    // whole: the only content of the element (blank text may then match
    // a pattern that wants no text at all).
    bool blank = blankText(s);
    if (!whole && blank) return true;
    uint32_t q = textDeriv(p, s, elem);
    if (whole && blank) q = choice(p, q);
    if (broken) return false;
    if (q == kNA) {
        // Go on as if the text had been what the data patterns wanted; when
        // that is what made it fail, say which datatype or value refused it.
        lenientText = true;
        q = textDeriv(p, s, elem);
        lenientText = false;
        const Pat *d = q != kNA ? firstData(p) : nullptr;
        if (d && d->kind == pValue)
            verr(v, elem, OSTREL_RNGV_VALUE, "Error validating value %s\n", S(d->def->value));
        else if (d && d->kind == pList)
            verr(v, elem, OSTREL_RNGV_LIST, "Error validating list\n");
        else if (d)
            verr(v, elem, OSTREL_RNGV_DATATYPE, "Error validating datatype %s\n", S(d->def->name));
        else
            verr(v, elem, OSTREL_RNGV_TEXT_WRONG, "Did not expect text in element %s content\n", nodeName(elem));
        if (q != kNA && !broken) p = whole && blank ? choice(p, q) : q;
        return false;
    }
    p = q;
    return true;
}

bool Engine::elementClose(uint32_t &p, xmlNodePtr elem, bool push, bool quiet) {
    uint32_t q = endTag(p, false);
    if (broken) return false;
    if (q == kNA) {
        if (quiet) {
            p = endTag(p, true);
            return false;
        }
        if (push) {
            // Push mode names the element still wanted, when there is one.
            Vec<xmlRelaxNGDefinePtr> want;
            expected(p, want, 1);
            const char *name = want.size() == 1 && want[0]->name ? S(want[0]->name) : "";
            verr(v, elem, OSTREL_RNGV_NO_ELEM, "Expecting an element %s, got nothing\n", name);
        } else {
            verr(v, elem, OSTREL_RNGV_CONTENT_VALID, "Element %s failed to validate content\n", nodeName(elem));
        }
        p = endTag(p, true);
        return false;
    }
    p = q;
    return true;
}

namespace {

// Appends the text of a text-like node (entity references expanded).
bool appendText(Vec<xmlChar> &buf, xmlNodePtr n, int level) {
    if (level > 64) return true;
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        size_t len = n->content ? std::strlen(S(n->content)) : 0;
        size_t at = buf.size();
        if (!buf.resize(at + len)) return false;
        if (len) std::memcpy(buf.data() + at, n->content, len);
        return true;
    }
    if (n->type == XML_ENTITY_REF_NODE) {
        xmlNodePtr c = n->children;
        if (c && c->type == XML_ENTITY_DECL) c = c->children;
        for (; c; c = c->next)
            if (!appendText(buf, c, level + 1)) return false;
    }
    return true;
}

bool isTextLike(xmlNodePtr n) {
    return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_ENTITY_REF_NODE;
}

bool hasElementChild(xmlNodePtr n, int level) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) return true;
        if (c->type == XML_ENTITY_REF_NODE && level < 64) {
            xmlNodePtr e = c->children;
            if (e && e->type == XML_ENTITY_DECL && hasElementChild(e, level + 1)) return true;
        }
    }
    return false;
}

}  // namespace

bool Engine::children(uint32_t &p, xmlNodePtr elem, bool &refused) {
    // The common shapes first: no content, or one text node.
    xmlNodePtr only = elem->children;
    if (!only) return elementText(p, elem, ux(""), true);
    if (!only->next && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE))
        return elementText(p, elem, only->content ? only->content : ux(""), true);
    bool ok = true;
    bool mixed = hasElementChild(elem, 0);
    // One buffer serves every level: it is empty whenever a child element
    // is entered, and left empty when the child is done.
    Vec<xmlChar> &buf = tbuf;
    buf.clear();
    auto flush = [&](bool whole) {
        if (!buf.push(0)) {
            limit();
            return;
        }
        if (!elementText(p, elem, buf.data(), whole)) ok = false;
        buf.clear();
    };
    // Walk the children, entity references expanded in place.
    struct Level {
        xmlNodePtr next;
    };
    Vec<Level> stack;
    xmlNodePtr c = elem->children;
    while (!broken) {
        if (!c) {
            if (stack.empty()) break;
            c = stack.back().next;
            stack.pop();
            continue;
        }
        xmlNodePtr next = c->next;
        if (c->type == XML_ELEMENT_NODE) {
            if (buf.size()) flush(false);
            if (!validateElement(p, c)) ok = false;
            refused |= refusedLast;
            buf.clear();
        } else if (c->type == XML_ENTITY_REF_NODE &&
                   hasElementChild(c->children && c->children->type == XML_ENTITY_DECL ? c->children : c, 0) &&
                   stack.size() < 64) {
            if (!stack.push({next})) {
                limit();
                break;
            }
            xmlNodePtr e = c->children;
            next = e && e->type == XML_ENTITY_DECL ? e->children : e;
        } else if (isTextLike(c)) {
            if (!appendText(buf, c, 0)) {
                limit();
                break;
            }
        }
        c = next;
    }
    if (broken) return false;
    if (!mixed)
        flush(true);
    else if (buf.size())
        flush(false);
    return ok && !broken;
}

bool Engine::validateElement(uint32_t &p, xmlNodePtr elem) {
    Deeper deeper(this);
    if (!deeper.ok) return false;
    uint32_t q = p;
    bool ok = elementOpen(q, elem);
    refusedLast = q == kNA;
    if (q == kNA && !broken) return false;  // not allowed here: skipped, the pattern stays
    bool refused = false;
    if (!children(q, elem, refused)) ok = false;
    // Content left incomplete by a refused child was reported with it.
    if (!elementClose(q, elem, false, refused)) ok = false;
    refusedLast = false;
    if (!broken) p = q;
    return ok && !broken;
}

namespace {

Engine *engineOf(xmlRelaxNGValidCtxtPtr ctxt) { return ctxt ? ctxt->engine : nullptr; }

}  // namespace

}  // namespace ostrel::rng

using namespace ostrel;
using namespace ostrel::rng;

extern "C" xmlRelaxNGValidCtxtPtr xmlRelaxNGNewValidCtxt(xmlRelaxNGPtr schema) {
    auto *v = allocZeroed<xmlRelaxNGValidCtxt>();
    if (!v) {
        errMemory(XML_DOMAIN_RELAXNGV, "building context\n");
        return nullptr;
    }
    v->schema = schema;
    v->idref = schema ? schema->idref : 0;
    void *mem = xmlMalloc(sizeof(Engine));
    v->dict = xmlDictCreate();
    if (!mem || !v->dict) {
        if (mem) xmlFree(mem);
        if (v->dict) xmlDictFree(v->dict);
        xmlFree(v);
        errMemory(XML_DOMAIN_RELAXNGV, "building context\n");
        return nullptr;
    }
    v->engine = new (mem) Engine();
    v->engine->v = v;
    v->engine->schema = schema;
    if (schema && !v->engine->init()) {
        xmlRelaxNGFreeValidCtxt(v);
        errMemory(XML_DOMAIN_RELAXNGV, "building context\n");
        return nullptr;
    }
    return v;
}

extern "C" void xmlRelaxNGFreeValidCtxt(xmlRelaxNGValidCtxtPtr ctxt) {
    if (!ctxt) return;
    if (ctxt->engine) {
        ctxt->engine->~Engine();
        xmlFree(ctxt->engine);
    }
    if (ctxt->dict) xmlDictFree(ctxt->dict);
    xmlFree(ctxt);
}

extern "C" void xmlRelaxNGSetValidErrors(xmlRelaxNGValidCtxtPtr ctxt, xmlGenericErrorFunc err, xmlGenericErrorFunc warn,
                                          void *ctx) {
    setHandlers(ctxt, err, warn, nullptr, ctx);
}

extern "C" int xmlRelaxNGGetValidErrors(xmlRelaxNGValidCtxtPtr ctxt, xmlGenericErrorFunc *err, xmlGenericErrorFunc *warn,
                                         void **ctx) {
    return getHandlers(ctxt, err, warn, ctx);
}

extern "C" void xmlRelaxNGSetValidStructuredErrors(xmlRelaxNGValidCtxtPtr ctxt, xmlStructuredErrorFunc serror, void *ctx) {
    setHandlers(ctxt, nullptr, nullptr, serror, ctx);
}

extern "C" int xmlRelaxNGValidateDoc(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc) {
    if (!ctxt || !doc) return -1;
    Engine *e = engineOf(ctxt);
    ctxt->doc = doc;
    ctxt->nbErrors = 0;
    ctxt->errNo = 0;
    if (!ctxt->schema || !ctxt->schema->topgrammar || !ctxt->schema->start) {
        verr(ctxt, nullptr, OSTREL_RNGV_NO_GRAMMAR, "No top grammar defined\n");
        return 1;
    }
    e->resetRun();
    uint32_t p = e->translate(ctxt->schema->start);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) {
        verr(ctxt, reinterpret_cast<xmlNodePtr>(doc), OSTREL_RNGV_NO_ELEM, "Expecting an element %s, got nothing\n",
             "");
        return 1;
    }
    e->registerIds = ctxt->idref != 0;
    bool matched = e->validateElement(p, root);
    e->registerIds = false;
    if (matched && !e->nullable(p))
        verr(ctxt, root, OSTREL_RNGV_EXTRA_DATA, "Extra data in the document\n");
    // The XML Schema ID and IDREF datatypes registered the document's IDs
    // and references while values were checked; every reference must now
    // name an ID.
    if (ctxt->idref) {
        xmlValidCtxt ids{};
        ids.callbackData = ctxt->userData;
        ids.errorCallback = ctxt->error;
        ids.warningCallback = ctxt->warning;
        if (xmlValidateDocumentFinal(&ids, doc) != 1) {
            ctxt->nbErrors++;
            if (!ctxt->errNo) ctxt->errNo = XML_VALID_ERR_UNKNOWN_ID;
        }
    }
    return ctxt->nbErrors ? 1 : 0;
}

namespace {

// Push mode: starts the run on its first element.  False after a report.
bool isRoot(xmlNodePtr elem) {
    return elem->parent &&
           (elem->parent->type == XML_DOCUMENT_NODE || elem->parent->type == XML_HTML_DOCUMENT_NODE);
}

bool startPush(xmlRelaxNGValidCtxtPtr ctxt, Engine *e, xmlNodePtr elem) {
    // A document's root starts a new run, even when an earlier document
    // stopped half way.
    if (isRoot(elem)) {
        e->started = false;
        e->skip = 0;
    }
    if (e->started) return true;
    e->resetRun();
    ctxt->nbErrors = 0;
    ctxt->errNo = 0;
    if (!ctxt->schema || !ctxt->schema->start) {
        verr(ctxt, elem, OSTREL_RNGV_NO_GRAMMAR, "No top grammar defined\n");
        return false;
    }
    e->started = true;
    e->cur = e->translate(ctxt->schema->start);
    return true;
}

// Push mode: an element child comes; the text pushed before it is checked
// as text between elements.  False after a report.
bool textBeforeChild(Engine *e) {
    if (e->frames.empty()) return true;
    Frame &top = e->frames.back();
    top.hadElement = true;
    if (top.textRefused) e->text.clear();
    if (!e->text.size()) return true;
    if (!e->text.push(0)) {
        e->limit();
        return false;
    }
    bool ok = e->elementText(e->cur, top.node, e->text.data(), false);
    e->text.clear();
    return ok;
}

}  // namespace

extern "C" int xmlRelaxNGValidatePushElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem) {
    (void)doc;
    Engine *e = engineOf(ctxt);
    if (!e || !elem) return -1;
    if (e->skip && !isRoot(elem)) {
        e->skip++;
        return 1;
    }
    if (!startPush(ctxt, e, elem)) return -1;
    if (e->broken) return -1;
    bool ok = textBeforeChild(e);
    if (e->pats.size() > kCompactAt) e->compact();
    uint32_t q = e->cur;
    bool opened = e->elementOpen(q, elem);
    if (q == kNA) {
        e->skip = 1;
        if (!e->frames.empty()) e->frames.back().refused = true;
        return -1;
    }
    if (!e->frames.push(Frame{elem, false, false, false})) {
        e->limit();
        return -1;
    }
    e->cur = q;
    return (opened && ok) ? 1 : -1;
}

extern "C" int xmlRelaxNGValidatePushCData(xmlRelaxNGValidCtxtPtr ctxt, const xmlChar *data, int len) {
    Engine *e = engineOf(ctxt);
    if (!e || !data || len < 0) return -1;
    if (e->broken) return -1;
    if (e->skip || len == 0) return 1;
    if (e->frames.empty()) return 1;
    Frame &top = e->frames.back();
    if (top.textRefused) return 1;
    size_t at = e->text.size();
    if (!e->text.resize(at + static_cast<size_t>(len)) || !e->text.push(0)) {
        e->limit();
        return -1;
    }
    std::memcpy(e->text.data() + at, data, static_cast<size_t>(len));
    bool blank = allBlank(data, static_cast<size_t>(len));
    if (!blank) {
        // Whether text may stand here at all does not depend on the rest
        // of it: ask now, with any text taken as good data.
        e->lenientText = true;
        uint32_t q = e->textDeriv(e->cur, e->text.data(), top.node);
        e->lenientText = false;
        if (e->broken) return -1;
        if (q == kNA) {
            verr(ctxt, top.node, OSTREL_RNGV_TEXT_WRONG, "Did not expect text in element %s content\n",
                 nodeName(top.node));
            top.textRefused = true;
            e->text.clear();
            return -1;
        }
    }
    e->text.pop();  // the terminator; the text goes on with the next push
    return 1;
}

extern "C" int xmlRelaxNGValidatePopElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem) {
    (void)doc;
    Engine *e = engineOf(ctxt);
    if (!e || !elem) return -1;
    if (e->broken) return -1;
    if (e->skip) {
        e->skip--;
        return 1;
    }
    if (e->frames.empty()) return -1;
    Frame top = e->frames.back();
    bool ok = true;
    if (top.textRefused) {
        e->text.clear();
    } else if (!top.hadElement || e->text.size()) {
        if (!e->text.push(0)) {
            e->limit();
            return -1;
        }
        if (!e->elementText(e->cur, top.node, e->text.data(), !top.hadElement)) ok = false;
    }
    e->text.clear();
    if (!e->elementClose(e->cur, top.node, true, top.refused || top.textRefused)) ok = false;
    e->frames.pop();
    if (e->frames.empty()) {
        if (ok && !e->broken && !e->nullable(e->cur)) {
            verr(ctxt, top.node, OSTREL_RNGV_EXTRA_DATA, "Extra data in the document\n");
            ok = false;
        }
        e->started = false;
    }
    return (ok && !e->broken) ? 1 : -1;
}

extern "C" int xmlRelaxNGValidateFullElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem) {
    (void)doc;
    Engine *e = engineOf(ctxt);
    if (!e || !elem) return -1;
    bool root = !e->started || isRoot(elem);
    if (!root && (e->broken || e->skip)) return -1;
    if (!startPush(ctxt, e, elem)) return -1;
    if (e->broken) return -1;
    bool ok = textBeforeChild(e);
    ok &= e->validateElement(e->cur, elem);
    if (!e->frames.empty() && e->refusedLast) e->frames.back().refused = true;
    if (root) {
        // The whole document came in one piece.
        if (ok && !e->nullable(e->cur)) {
            verr(ctxt, elem, OSTREL_RNGV_EXTRA_DATA, "Extra data in the document\n");
            ok = false;
        }
        e->started = false;
    }
    return ok && !e->broken ? 1 : -1;
}

// ---------------------------------------------------------------------------
// The text reader's hooks.

namespace ostrel::seam::reader {

xmlRelaxNGPtr parseRng(const char *path, const Relays *relays) {
    xmlRelaxNGParserCtxtPtr pc = xmlRelaxNGNewParserCtxt(path);
    if (!pc) return nullptr;
    if (relays && relays->structured)
        xmlRelaxNGSetParserStructuredErrors(pc, relays->structured, relays->data);
    else if (relays && (relays->error || relays->warning))
        xmlRelaxNGSetParserErrors(pc, relays->error, relays->warning, relays->data);
    xmlRelaxNGPtr s = xmlRelaxNGParse(pc);
    xmlRelaxNGFreeParserCtxt(pc);
    return s;
}

void freeRng(xmlRelaxNGPtr schema) { xmlRelaxNGFree(schema); }

xmlRelaxNGValidCtxtPtr newRngValidation(xmlRelaxNGPtr schema, const Relays *relays) {
    xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(schema);
    if (!v) return nullptr;
    if (relays && relays->structured)
        xmlRelaxNGSetValidStructuredErrors(v, relays->structured, relays->data);
    else if (relays && (relays->error || relays->warning))
        xmlRelaxNGSetValidErrors(v, relays->error, relays->warning, relays->data);
    return v;
}

void freeRngValidation(xmlRelaxNGValidCtxtPtr ctxt) { xmlRelaxNGFreeValidCtxt(ctxt); }
int rngPushElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem) {
    return xmlRelaxNGValidatePushElement(ctxt, doc, elem);
}
int rngPushCData(xmlRelaxNGValidCtxtPtr ctxt, const xmlChar *data, int len) {
    return xmlRelaxNGValidatePushCData(ctxt, data, len);
}
int rngPopElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem) {
    return xmlRelaxNGValidatePopElement(ctxt, doc, elem);
}
int rngFullElement(xmlRelaxNGValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem) {
    return xmlRelaxNGValidateFullElement(ctxt, doc, elem);
}

}  // namespace ostrel::seam::reader
