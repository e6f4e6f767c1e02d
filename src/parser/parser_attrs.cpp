// Attribute values, start tags (namespaced and SAX1), the namespace stack
// and language tags.
#include <ostrel/dict.h>
#include <ostrel/entities.h>
#include <ostrel/hash.h>
#include <ostrel/uri.h>

#include <climits>

#include "core/util.hpp"
#include "parser/parser_dtd.hpp"
#include "parser/parser_internal.hpp"
#include "parser/parser_dtd_internal.hpp"
#include "text/chars.hpp"

namespace ostrel {
namespace {

// Reads attribute values and start tags, both for the namespace-aware path and for the older SAX1
// path, and keeps the namespace and xml:space stacks on the parser context. A value is first
// scanned in place in the input window; when that scan cannot finish, the text is read again from
// the opening quote and copied with its references decoded. parseStartTag2 collects declarations
// and attributes, adds the DTD's defaults, and only then resolves prefixes, drops duplicates and
// calls the SAX handler. Namespace pairs it pushes stay on the stack for the caller to pop. Names,
// prefixes and namespace URIs are mostly compared by pointer, so they have to be interned strings.
constexpr const char *kXmlnsNs = "http://www.w3.org/2000/xmlns/";

// The slow path of an attribute value: copies with references decoded.
xmlChar *attValueSlow(xmlParserCtxtPtr ctxt, unsigned quote, bool normalize, int *len) {
    ByteBuf buf(100);
    int maxLen = maxTextLength(ctxt);
    bool inSpace = normalize;  // leading blanks dropped when normalizing
    int l = 0, c;
    auto oom = [&]() {
        xmlErrMemory(ctxt, nullptr);
        return static_cast<xmlChar *>(nullptr);
    };
    for (;;) {
        grow(ctxt);
        if (isEof(ctxt)) return nullptr;
        c = currentChar(ctxt, &l);
        if (c == static_cast<int>(quote) || c == '<' || c == 0 || l == 0) break;
        if (!isCharCp(static_cast<uint32_t>(c))) break;
        if (c == '&') {
            inSpace = false;
            if (NXT(ctxt, 1) == '#') {
                int v = xmlParseCharRef(ctxt);
                if (v == '&' && !ctxt->substituteEntities) {
                    if (!buf.add(ux("&#38;"), 5)) return oom();
                } else if (v != 0) {
                    if (!buf.addChar(v)) return oom();
                }
            } else {
                xmlEntityPtr ent = parseEntityRef(ctxt);
                if (ent) ctxt->entityCount += 1 + static_cast<unsigned long>(ent->owner);
                if (ent && ent->entityType == XML_ENT_PREDEFINED) {
                    if (ent->content[0] == '&' && !ctxt->substituteEntities) {
                        if (!buf.add(ux("&#38;"), 5)) return oom();
                    } else if (!buf.add(ent->content, static_cast<size_t>(ent->length))) {
                        return oom();
                    }
                } else if (ent && ctxt->substituteEntities && ent->content) {
                    // Internal entities: their text with its own references
                    // expanded (and accounted for), blanks as spaces.
                    if (entityCheck(ctxt, 0, ent, 0)) return nullptr;
                    ctxt->entityDepth++;
                    xmlChar *rep = xmlStringLenDecodeEntities(ctxt, ent->content, ent->length,
                                                              XML_SUBSTITUTE_REF, 0, 0, 0);
                    ctxt->entityDepth--;
                    if (!rep) return nullptr;
                    ScopeGuard freeRep([&] { xmlFree(rep); });
                    for (const xmlChar *p = rep; *p;) {
                        size_t run = std::strcspn(cs(p), "\t\n\r");
                        if (run && !buf.add(p, run)) return oom();
                        p += run;
                        if (*p) {
                            const xmlChar sp = ' ';
                            if (!buf.add(&sp, 1)) return oom();
                            p++;
                        }
                    }
                } else if (ent) {
                    // The reference stays, but its expansion is measured
                    // once so that amplification is caught here too.
                    if (ent->content && ent->expansionCount == 0 && entityCheck(ctxt, 0, ent, 0))
                        return nullptr;
                    const xmlChar amp = '&', semi = ';';
                    if (!buf.add(&amp, 1) || !buf.add(ent->name, std::strlen(cs(ent->name))) ||
                        !buf.add(&semi, 1))
                        return oom();
                }
            }
        } else if (isBlankByte(c)) {
            if (!normalize || !inSpace) {
                const xmlChar sp = ' ';
                if (!buf.add(&sp, 1)) return oom();
            }
            inSpace = true;
            nextCharLen(ctxt, c, l);
        } else {
            inSpace = false;
            if (!buf.addChar(c)) return oom();
            nextCharLen(ctxt, c, l);
        }
        if (buf.size() > static_cast<size_t>(maxLen)) {
            xmlFatalErrText(ctxt, XML_ERR_ATTRIBUTE_NOT_FINISHED, "AttValue length too long\n");
            return nullptr;
        }
    }
    if (isEof(ctxt)) return nullptr;
    if (normalize) {
        size_t n = buf.size();
        while (n > 0 && buf.data()[n - 1] == ' ') n--;
        buf.setSize(n);
    }
    if (c == '<') {
        xmlFatalErrCode(ctxt, XML_ERR_LT_IN_ATTRIBUTE, nullptr);
    } else if (c != static_cast<int>(quote)) {
        if (c == 0 || l == 0 || isCharCp(static_cast<uint32_t>(c)))
            xmlFatalErrText(ctxt, XML_ERR_ATTRIBUTE_NOT_FINISHED, "AttValue: ' expected\n");
        else
            xmlFatalErrText(ctxt, XML_ERR_INVALID_CHAR, "invalid character in attribute value\n");
    } else {
        skipBytes(ctxt, 1);
    }
    if (!buf.data() && !buf.reserve(0)) return oom();
    *len = static_cast<int>(buf.size());
    return buf.detach();
}

// Pairs looked up by scanning the stack; past them through its index.
constexpr int kPairwiseNs = 8;

void nsUnindex(xmlParserCtxtPtr ctxt, int n);

// Pops n name/URI pairs.
// The namespace stack holds (prefix, URI) pairs.
inline bool nsStackSound(const xmlParserCtxt *ctxt) {
    return ctxt->nsCount >= 0 && ctxt->nsCount % 2 == 0 && ctxt->nsCount <= ctxt->nsCapacity &&
           (ctxt->nsCount == 0 || ctxt->nsStack);
}

void nsPopPairs(xmlParserCtxtPtr ctxt, int n) {
    OSTREL_ASSERT(n >= 0 && nsStackSound(ctxt));
    if (n > ctxt->nsCount / 2) n = ctxt->nsCount / 2;
    nsUnindex(ctxt, n);
    ctxt->nsCount -= 2 * n;
}

// Room for n attributes in the attribute array.
bool ensureAttrs(xmlParserCtxtPtr ctxt, int nbatts) {
    // nbatts counts array slots, five for each attribute, not attributes. The first allocation has
    // at least 55 slots, enough for 11 attributes; later ones take twice the need. An argument of
    // 55 gives needed = 60, a capacity of 120 slots and 25 ownership flags.
    int needed = nbatts + 5;
    if (ctxt->attributeArray && needed <= ctxt->attributeArrayCapacity) return true;
    // Keeps the doubling below within the range of int.
    if (needed > INT_MAX / 2) return false;
    int cap = ctxt->attributeArray ? needed * 2 : (needed > 55 ? needed * 2 : 55);
    auto *atts = static_cast<const xmlChar **>(
        xmlRealloc(const_cast<xmlChar **>(ctxt->attributeArray), cap * sizeof(xmlChar *)));
    if (!atts) return false;
    // Each pointer is stored as soon as its block has been resized, since the old block may be
    // gone. The capacity is raised last, so if the second resize fails the recorded capacity still
    // fits both arrays.
    ctxt->attributeArray = atts;
    auto *flags = static_cast<int *>(
        xmlRealloc(ctxt->attributeValueAllocated, (cap / 5 + 1) * sizeof(int)));
    if (!flags) return false;
    ctxt->attributeValueAllocated = flags;
    ctxt->attributeArrayCapacity = cap;
    return true;
}

// The first earlier attribute equal to attribute i by (name, key), where
// key is the prefix or the URI: pairwise for a few attributes, a hash of
// interned pointers beyond that.
class DupFinder {
public:
    explicit DupFinder(int n) : n_(n) {}
    ~DupFinder() {
        if (slots_) xmlFree(slots_);
    }
    DupFinder(const DupFinder &) = delete;
    DupFinder &operator=(const DupFinder &) = delete;
    // Whether (name, key) was seen; records it otherwise.
    bool seen(const xmlChar **atts, int i, int keySlot) {
        const xmlChar *name = atts[i * 5], *key = atts[i * 5 + keySlot];
        if (n_ <= kPairwise || !ensure()) {
            for (int j = 0; j < i; j++)
                if (atts[j * 5] == name && atts[j * 5 + keySlot] == key) return true;
            return false;
        }
        size_t mask = cap_ - 1;
        size_t h = (reinterpret_cast<uintptr_t>(name) * 31 + reinterpret_cast<uintptr_t>(key)) *
                   0x9E3779B97F4A7C15ull;
        for (size_t k = (h >> 20) & mask;; k = (k + 1) & mask) {
            int j = slots_[k];
            if (j < 0) {
                slots_[k] = i;
                return false;
            }
            if (atts[j * 5] == name && atts[j * 5 + keySlot] == key) return true;
        }
    }
    void reset() {
        if (slots_) std::memset(slots_, 0xFF, cap_ * sizeof(int));
    }

private:
    static constexpr int kPairwise = 8;
    bool ensure() {
        if (slots_) return true;
        // The capacity is a power of two so that masking can replace a modulo, and at least twice
        // n so that a free slot ends each probe. For n = 9 it goes from 16 to 32.
        cap_ = 16;
        while (cap_ < static_cast<size_t>(n_) * 2) cap_ *= 2;
        slots_ = static_cast<int *>(xmlMalloc(cap_ * sizeof(int)));
        // Filling with 0xFF bytes makes each int -1, which seen takes as an empty slot; zero would
        // not do, being the index of the first attribute.
        if (slots_) std::memset(slots_, 0xFF, cap_ * sizeof(int));
        return slots_ != nullptr;
    }
    int n_;
    size_t cap_ = 0;
    int *slots_ = nullptr;
};

// The prefixes a tag has declared so far: pairwise over the namespace
// stack for a few, a growing hash of interned pointers beyond that, so a
// tag with a million declarations is not checked in quadratic time.
class DeclaredPrefixes {
public:
    DeclaredPrefixes() = default;
    ~DeclaredPrefixes() { xmlFree(slots_); }
    DeclaredPrefixes(const DeclaredPrefixes &) = delete;
    DeclaredPrefixes &operator=(const DeclaredPrefixes &) = delete;
    // Whether prefix is among the nbNs pairs on top of the stack.
    bool has(xmlParserCtxtPtr ctxt, int nbNs, const xmlChar *prefix) {
        // Small counts are scanned straight on the stack. The same scan is the fallback when sync
        // cannot get memory, so running out changes the speed and not the answer.
        if (nbNs <= kPairwise || !sync(ctxt, nbNs)) {
            for (int j = ctxt->nsCount - 2 * nbNs; j < ctxt->nsCount; j += 2)
                if (ctxt->nsStack[j] == prefix) return true;
            return false;
        }
        for (size_t k = slot(prefix);; k = (k + 1) & (cap_ - 1)) {
            // An empty slot is a null pointer, which is why a null prefix cannot be stored in the
            // table or found through it.
            if (!slots_[k]) return false;
            if (slots_[k] == prefix) return true;
        }
    }

private:
    static constexpr int kPairwise = 8;
    size_t slot(const xmlChar *p) const {
        return ((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> 20) & (cap_ - 1);
    }
    void insert(const xmlChar *p) {
        size_t k = slot(p);
        while (slots_[k] && slots_[k] != p) k = (k + 1) & (cap_ - 1);
        slots_[k] = p;
    }
    // Brings the table up to the nbNs pairs on the stack (the default
    // declaration, a NULL prefix, is left to the caller's own flag).
    bool sync(xmlParserCtxtPtr ctxt, int nbNs) {
        // The table is replaced once the pairs would fill more than half of it. It starts at 64
        // slots when the ninth pair is on the stack; at 33 pairs, 66 exceeds 64, and doubling
        // until 132 is covered gives 256. The old table is freed only after the new one exists.
        if (static_cast<size_t>(nbNs) * 2 > cap_) {
            size_t cap = cap_ ? cap_ : 64;
            while (cap < static_cast<size_t>(nbNs) * 4) cap *= 2;
            auto *s = static_cast<const xmlChar **>(xmlMalloc(cap * sizeof(xmlChar *)));
            if (!s) return false;
            std::memset(s, 0, cap * sizeof(xmlChar *));
            xmlFree(slots_);
            slots_ = s;
            cap_ = cap;
            // The new table is empty, so the count goes back to zero and the loop below inserts
            // the tag's pairs again from the first.
            known_ = 0;
        }
        // Only pairs pushed since the last call are inserted, so the total work grows with the
        // number of declarations. This relies on the tag's first pair staying at nsCount - 2 *
        // nbNs, which holds as long as each push also adds one to nbNs.
        for (; known_ < nbNs; known_++) {
            const xmlChar *p = ctxt->nsStack[ctxt->nsCount - 2 * nbNs + 2 * known_];
            if (p) insert(p);
        }
        return true;
    }
    const xmlChar **slots_ = nullptr;
    size_t cap_ = 0;
    int known_ = 0;
};

// local is the name without its "xml:" part, and value must end in a zero byte. A bad xml:space
// value draws a warning and leaves the current setting alone; a good one overwrites the top of the
// space stack through currentSpace. Language tags are checked only in pedantic mode.
void checkXmlAttr(xmlParserCtxtPtr ctxt, const xmlChar *local, const xmlChar *value) {
    if (std::strcmp(cs(local), "lang") == 0) {
        if (ctxt->pedantic && !xmlCheckLanguageID(value))
            xmlWarnFormat(ctxt, XML_WAR_LANG_VALUE, "Malformed value for xml:lang : %s\n", value,
                          nullptr);
    } else if (std::strcmp(cs(local), "space") == 0) {
        if (std::strcmp(cs(value), "default") == 0)
            *ctxt->currentSpace = 0;
        else if (std::strcmp(cs(value), "preserve") == 0)
            *ctxt->currentSpace = 1;
        else
            xmlWarnFormat(ctxt, XML_WAR_SPACE_VALUE,
                          "Invalid value \"%s\" for xml:space : \"default\" or \"preserve\" expected\n",
                          value, nullptr);
    }
}

}  // namespace

// --- the namespace stack and its index ----------------------------------------
//
// The stack's block carries, after its nsCapacity prefix/URI entries, an
// index that finds the innermost binding of a prefix without scanning the
// stack: per pair, the pair that bound the same prefix before it; a hash
// table from interned prefix pointers to the innermost pair (the default
// namespace, a NULL prefix, kept in the header); and per pair the
// namespace record the tree builder made for the declaration, so that the
// builder resolves prefixes the same way.  A document that keeps hundreds
// of thousands of prefixes in scope then costs a probe per prefixed name,
// not a walk of the stack.  The index says how many pairs it describes; a
// stack changed behind its back (a context reset) is indexed again.

namespace {

struct NsIndexHeader {
    int indexed;     // pairs described
    int slots;       // hash slots, a power of two
    int defaultTop;  // innermost default-namespace pair, or -1
    int pad;
};

struct NsIndex {
    NsIndexHeader *h;
    int *prev;
    xmlNsPtr *recs;
    const xmlChar **keys;
    int *vals;
};

constexpr size_t align8(size_t n) { return (n + 7) & ~size_t(7); }

int slotsFor(int pairs) {
    int s = 16;
    while (s < 2 * pairs) s *= 2;
    return s;
}

size_t blockBytes(int entries) {
    int pairs = entries / 2;
    return static_cast<size_t>(entries) * sizeof(xmlChar *) + sizeof(NsIndexHeader) +
           align8(static_cast<size_t>(pairs) * sizeof(int)) +
           static_cast<size_t>(pairs) * sizeof(xmlNsPtr) +
           static_cast<size_t>(slotsFor(pairs)) * (sizeof(xmlChar *) + sizeof(int));
}

NsIndex indexOf(const xmlChar **stack, int entries) {
    int pairs = entries / 2;
    char *p = reinterpret_cast<char *>(stack) + static_cast<size_t>(entries) * sizeof(xmlChar *);
    NsIndex x;
    x.h = reinterpret_cast<NsIndexHeader *>(p);
    p += sizeof(NsIndexHeader);
    x.prev = reinterpret_cast<int *>(p);
    p += align8(static_cast<size_t>(pairs) * sizeof(int));
    x.recs = reinterpret_cast<xmlNsPtr *>(p);
    p += static_cast<size_t>(pairs) * sizeof(xmlNsPtr);
    x.keys = reinterpret_cast<const xmlChar **>(p);
    p += static_cast<size_t>(slotsFor(pairs)) * sizeof(xmlChar *);
    x.vals = reinterpret_cast<int *>(p);
    return x;
}

NsIndex indexOf(xmlParserCtxtPtr ctxt) { return indexOf(ctxt->nsStack, ctxt->nsCapacity); }

size_t slotOf(const NsIndex &x, const xmlChar *prefix) {
    return ((reinterpret_cast<uintptr_t>(prefix) * 0x9E3779B97F4A7C15ull) >> 24) &
           static_cast<size_t>(x.h->slots - 1);
}

int topOf(const NsIndex &x, const xmlChar *prefix) {
    if (!prefix) return x.h->defaultTop;
    size_t mask = static_cast<size_t>(x.h->slots - 1);
    for (size_t k = slotOf(x, prefix); x.keys[k]; k = (k + 1) & mask)
        if (x.keys[k] == prefix) return x.vals[k];
    return -1;
}

// Makes pair `top` (or none, -1) the innermost binding of prefix; a prefix
// left without one leaves the table (linear-probing deletion).
void setTop(const NsIndex &x, const xmlChar *prefix, int top) {
    if (!prefix) {
        x.h->defaultTop = top;
        return;
    }
    size_t mask = static_cast<size_t>(x.h->slots - 1);
    size_t k = slotOf(x, prefix);
    while (x.keys[k] && x.keys[k] != prefix) k = (k + 1) & mask;
    if (top >= 0) {
        x.keys[k] = prefix;
        x.vals[k] = top;
        return;
    }
    if (!x.keys[k]) return;
    x.keys[k] = nullptr;
    for (size_t j = (k + 1) & mask; x.keys[j]; j = (j + 1) & mask) {
        size_t home = slotOf(x, x.keys[j]);
        // Move j back into the hole when its home does not lie in (k, j].
        bool between = k <= j ? (home > k && home <= j) : (home > k || home <= j);
        if (between) continue;
        x.keys[k] = x.keys[j];
        x.vals[k] = x.vals[j];
        x.keys[j] = nullptr;
        k = j;
    }
}

void indexPair(xmlParserCtxtPtr ctxt, const NsIndex &x, int p) {
    const xmlChar *prefix = ctxt->nsStack[2 * p];
    x.prev[p] = topOf(x, prefix);
    setTop(x, prefix, p);
    x.h->indexed = p + 1;
}

// Describes the pairs on the stack again from scratch; the builder's
// records are kept.
void reindex(xmlParserCtxtPtr ctxt, const NsIndex &x) {
    std::memset(x.keys, 0, static_cast<size_t>(x.h->slots) * sizeof(xmlChar *));
    x.h->defaultTop = -1;
    x.h->indexed = 0;
    for (int p = 0; p < ctxt->nsCount / 2; p++) indexPair(ctxt, x, p);
}

// The index of the context's stack, brought up to date; NULL without one.
const NsIndex *syncedIndex(xmlParserCtxtPtr ctxt, NsIndex &x) {
    if (!ctxt->nsStack || ctxt->nsCapacity < 2) return nullptr;
    x = indexOf(ctxt);
    if (x.h->indexed != ctxt->nsCount / 2) reindex(ctxt, x);
    return &x;
}

// Gives the prefixes of the top n pairs their earlier bindings back.
void nsUnindex(xmlParserCtxtPtr ctxt, int n) {
    if (!ctxt->nsStack || ctxt->nsCapacity < 2) return;
    NsIndex x = indexOf(ctxt);
    int pairs = ctxt->nsCount / 2;
    if (x.h->indexed != pairs) return;  // indexed again on next use
    for (int p = pairs - 1; p >= pairs - n; p--) {
        setTop(x, ctxt->nsStack[2 * p], x.prev[p]);
        x.recs[p] = nullptr;
    }
    x.h->indexed = pairs - n;
}

}  // namespace

int nsPush(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *URL) {
    OSTREL_ASSERT(nsStackSound(ctxt));
    if (ctxt->nsCount + 2 > ctxt->nsCapacity) {
        if (ctxt->nsCapacity > INT_MAX / 4) {
            xmlErrMemory(ctxt, nullptr);
            return -1;
        }
        int cap = ctxt->nsCapacity ? ctxt->nsCapacity * 2 : 10;
        auto *block = static_cast<const xmlChar **>(xmlMalloc(blockBytes(cap)));
        if (!block) {
            xmlErrMemory(ctxt, nullptr);
            return -1;
        }
        NsIndex x = indexOf(block, cap);
        x.h->slots = slotsFor(cap / 2);
        std::memset(x.recs, 0, static_cast<size_t>(cap / 2) * sizeof(xmlNsPtr));
        if (ctxt->nsStack) {
            std::memcpy(block, ctxt->nsStack, static_cast<size_t>(ctxt->nsCount) * sizeof(xmlChar *));
            NsIndex old = indexOf(ctxt);
            std::memcpy(x.recs, old.recs, static_cast<size_t>(ctxt->nsCount / 2) * sizeof(xmlNsPtr));
            xmlFree(const_cast<xmlChar **>(ctxt->nsStack));
        }
        ctxt->nsStack = block;
        ctxt->nsCapacity = cap;
        reindex(ctxt, x);
    }
    NsIndex x = indexOf(ctxt);
    int p = ctxt->nsCount / 2;
    ctxt->nsStack[ctxt->nsCount++] = prefix;
    ctxt->nsStack[ctxt->nsCount++] = URL;
    x.recs[p] = nullptr;
    // A small stack is scanned and its index left to catch up when it
    // grows.
    if (p >= kPairwiseNs) {
        if (x.h->indexed != p) {
            ctxt->nsCount -= 2;
            reindex(ctxt, x);
            ctxt->nsCount += 2;
        }
        indexPair(ctxt, x, p);
    }
    return ctxt->nsCount;
}

// n is a number of pairs, as reported through nsNrOut by parseStartTag2, not a number of slots.
void nsPop(xmlParserCtxtPtr ctxt, int n) { nsPopPairs(ctxt, n); }

const xmlChar *nsLookup(xmlParserCtxtPtr ctxt, const xmlChar *prefix) {
    if (prefix == ctxt->nameXml) return ctxt->namespaceXml;
    if (ctxt->nsCount <= 2 * kPairwiseNs) {
        for (int i = ctxt->nsCount - 2; i >= 0; i -= 2) {
            if (ctxt->nsStack[i] == prefix) {
                if (!prefix && *ctxt->nsStack[i + 1] == 0) return nullptr;
                return ctxt->nsStack[i + 1];
            }
        }
        return nullptr;
    }
    NsIndex x;
    if (!syncedIndex(ctxt, x)) return nullptr;
    int p = topOf(x, prefix);
    if (p < 0) return nullptr;
    if (!prefix && *ctxt->nsStack[2 * p + 1] == 0) return nullptr;
    return ctxt->nsStack[2 * p + 1];
}

void nsRecordDeclarations(xmlParserCtxtPtr ctxt, const xmlChar **namespaces, xmlNsPtr first,
                          int count) {
    if (!namespaces || count <= 0 || !ctxt->nsStack || ctxt->nsCapacity < 2) return;
    NsIndex x = indexOf(ctxt);
    ptrdiff_t at = namespaces - ctxt->nsStack;
    if (at < 0 || at % 2 != 0 || at + 2 * count > ctxt->nsCount) return;
    xmlNsPtr ns = first;
    for (int i = 0; i < count && ns; i++, ns = ns->next) x.recs[at / 2 + i] = ns;
}

xmlNsPtr nsInScopeRecord(xmlParserCtxtPtr ctxt, const xmlChar *prefix) {
    NsIndex x;
    if (ctxt->nsCount <= 2 * kPairwiseNs || !syncedIndex(ctxt, x)) return nullptr;
    int p = topOf(x, prefix);
    if (p < 0) return nullptr;
    xmlNsPtr ns = x.recs[p];
    // A record is trusted only when it still says what the stack says.
    if (!ns || !xmlStrEqual(ns->prefix, prefix) || !xmlStrEqual(ns->href, ctxt->nsStack[2 * p + 1]))
        return nullptr;
    return ns;
}

xmlChar *parseAttValueInternal(xmlParserCtxtPtr ctxt, int *len, int *alloc, bool normalize) {
    grow(ctxt);
    unsigned quote = CUR(ctxt);
    if (quote != '"' && quote != '\'') {
        xmlFatalErrCode(ctxt, XML_ERR_ATTRIBUTE_NOT_STARTED, nullptr);
        return nullptr;
    }
    int savedState = ctxt->state;
    ctxt->state = XML_PARSER_ATTRIBUTE_VALUE;
    xmlParserInputPtr in = ctxt->input;
    const xmlChar *start = in->cur + 1, *p = start;
    int maxLen = maxTextLength(ctxt);
    xmlChar *ret = nullptr;
    // Fast path on the window.
    if (!normalize) {
        // Non-ASCII characters stay on the fast path only when they are
        // well-formed UTF-8 XML characters; anything else goes to the slow
        // path, which reports it.
        while (*p != quote && *p >= 0x20 && *p != '&' && *p != '<') {
            if (*p < 0x80) {
                p++;
                continue;
            }
            int n = utf8CharLen(p);
            if (!n) break;
            p += n;
        }
        if (*p == quote && p - start <= maxLen) {
            *len = static_cast<int>(p - start);
            *alloc = 0;
            advanceColumn(in, p - in->cur + 1);
            in->cur = p + 1;
            if (!isEof(ctxt)) ctxt->state = static_cast<xmlParserInputState>(savedState);
            return const_cast<xmlChar *>(start);
        }
    } else {
        while (*p == 0x20) p++;
        const xmlChar *vs = p;
        while (*p != quote && *p >= 0x20 && *p != '&' && *p != '<' &&
               !(*p == 0x20 && p[1] == 0x20)) {
            if (*p < 0x80) {
                p++;
                continue;
            }
            int n = utf8CharLen(p);
            if (!n) break;
            p += n;
        }
        const xmlChar *ve = p;
        while (ve > vs && ve[-1] == 0x20) ve--;
        while (*p == 0x20) p++;
        if (*p == quote && ve - vs <= maxLen && (ve == p || ve[0] == 0x20)) {
            // Only single spaces inside, leading and trailing ones dropped.
            *len = static_cast<int>(ve - vs);
            *alloc = 0;
            advanceColumn(in, p - in->cur + 1);
            in->cur = p + 1;
            if (!isEof(ctxt)) ctxt->state = static_cast<xmlParserInputState>(savedState);
            return const_cast<xmlChar *>(vs);
        }
    }
    skipBytes(ctxt, 1);
    ret = attValueSlow(ctxt, quote, normalize, len);
    *alloc = ret != nullptr;
    if (!isEof(ctxt)) ctxt->state = static_cast<xmlParserInputState>(savedState);
    return ret;
}

bool spaceGrow(xmlParserCtxtPtr ctxt) {
    int cap = ctxt->spaceCapacity ? ctxt->spaceCapacity * 2 : 10;
    auto *p = static_cast<int *>(xmlRealloc(ctxt->spaceStack, cap * sizeof(int)));
    if (!p) {
        xmlErrMemory(ctxt, nullptr);
        return false;
    }
    ctxt->spaceStack = p;
    ctxt->spaceCapacity = cap;
    return true;
}

namespace {

// What a start tag has gathered while it is read: its name, its
// attributes in the context's array (five slots each: local name, prefix,
// namespace name, value start, value end, with the value's ownership in
// attributeValueAllocated), the namespace declarations it pushed and the
// attributes the DTD defaulted.
struct StartTag {
    xmlParserCtxtPtr ctxt;
    const xmlChar *localname = nullptr;
    const xmlChar *prefix = nullptr;
    int nbatts = 0;           // slots of attributeArray in use
    int nbNs = 0;             // pairs pushed on the namespace stack
    int nbdef = 0;            // attributes added from DTD defaults
    bool sawDefault = false;  // a default namespace declaration was read
    // Values read on the fast path are spans of the window, and a grow may
    // move the window while the tag is read (a long name or value, many
    // attributes): every span is kept relative to the window it was read
    // from, and the spans recorded so far follow each move before the next
    // one is added, so each is rebased exactly once per move.
    uintptr_t base;

    explicit StartTag(xmlParserCtxtPtr c)
        : ctxt(c), base(reinterpret_cast<uintptr_t>(c->input->base)) {}
    StartTag(const StartTag &) = delete;
    StartTag &operator=(const StartTag &) = delete;

    // The attribute array's stride and bounds.
    bool sound() const {
        return nbatts >= 0 && nbatts % 5 == 0 && nbatts <= ctxt->attributeArrayCapacity &&
               nbNs >= 0 && 2 * nbNs <= ctxt->nsCount && nbdef >= 0;
    }

    void followWindow() {
        uintptr_t now = reinterpret_cast<uintptr_t>(ctxt->input->base);
        if (now == base) return;
        for (int i = 0; i < nbatts; i += 5)
            if (!ctxt->attributeValueAllocated[i / 5])
                for (int k = 3; k <= 4; k++)
                    ctxt->attributeArray[i + k] = reinterpret_cast<const xmlChar *>(
                        reinterpret_cast<uintptr_t>(ctxt->attributeArray[i + k]) - base + now);
        base = now;
    }

    // Adds an attribute without namespace name; false (nothing added) when
    // the array cannot grow.
    bool append(const xmlChar *name, const xmlChar *pfx, const xmlChar *value,
                const xmlChar *end, int alloc) {
        OSTREL_ASSERT(sound());
        // ensureAttrs keeps room for one more beyond the one it is asked for.
        if (!(ctxt->attributeArray && nbatts + 10 <= ctxt->attributeArrayCapacity) &&
            !ensureAttrs(ctxt, nbatts + 5))
            return false;
        ctxt->attributeValueAllocated[nbatts / 5] = alloc;
        const xmlChar **a = &ctxt->attributeArray[nbatts];
        a[0] = name;
        a[1] = pfx;
        a[2] = nullptr;
        a[3] = value;
        a[4] = end;
        nbatts += 5;
        return true;
    }

    void freeValues() {
        for (int i = 0; i < nbatts; i += 5)
            if (ctxt->attributeValueAllocated[i / 5])
                xmlFree(const_cast<xmlChar *>(ctxt->attributeArray[i + 3]));
    }

    // Gives back what a failed tag holds: its copied values and its
    // namespace declarations.
    void abandon() {
        freeValues();
        nsPop(ctxt, nbNs);
        nbatts = nbNs = 0;
    }
};

// Whether URL (len bytes) is the name of the xmlns namespace itself.
bool isXmlnsNamespace(const xmlChar *URL, int len) {
    return len == 29 && std::strcmp(cs(URL), kXmlnsNs) == 0;
}

// What a namespace declaration did: nothing (refused, a duplicate, or
// already in scope under XML_PARSE_CLEAN_NS), taken (its binding stands
// for the tag, pushed or not), pushed.
enum class Decl { kNone, kTaken, kPushed };

// xmlns="URL": checks the name and pushes the default namespace (the
// tag's first one; sawDefault tells whether it had one).
[[gnu::noinline]] Decl declareDefaultNs(xmlParserCtxtPtr ctxt, bool sawDefault,
                                        const xmlChar *attname, const xmlChar *URL, int len) {
    if (*URL) {
        xmlURIPtr uri = xmlParseURI(cs(URL));
        if (!uri)
            xmlNsError(ctxt, XML_WAR_NS_URI, "xmlns: '%s' is not a valid URI\n", URL, nullptr,
                       nullptr);
        else {
            if (!uri->scheme) xmlNsWarning(ctxt, "xmlns: URI %s is not absolute\n", URL, nullptr);
            xmlFreeURI(uri);
        }
        if (URL == ctxt->namespaceXml) {
            xmlNsError(ctxt, XML_NS_ERR_XML_NAMESPACE,
                       "xml namespace URI cannot be the default namespace\n", nullptr, nullptr,
                       nullptr);
            return Decl::kNone;
        }
        if (isXmlnsNamespace(URL, len)) {
            xmlNsError(ctxt, XML_NS_ERR_XML_NAMESPACE,
                       "reuse of the xmlns namespace name is forbidden\n", nullptr, nullptr,
                       nullptr);
            return Decl::kNone;
        }
    }
    if (sawDefault) {
        xmlErrDuplicateAttribute(ctxt, nullptr, attname);
        return Decl::kNone;
    }
    if ((ctxt->options & XML_PARSE_CLEAN_NS) && nsLookup(ctxt, nullptr) == URL && *URL)
        return Decl::kNone;
    return nsPush(ctxt, nullptr, URL) > 0 ? Decl::kPushed : Decl::kTaken;
}

// xmlns:attname="URL" on the element prefix:localname, whose tag pushed
// nbNs pairs so far: checks the binding and pushes it.
[[gnu::noinline]] Decl declarePrefixedNs(xmlParserCtxtPtr ctxt, DeclaredPrefixes &declared,
                                         int nbNs, const xmlChar *prefix,
                                         const xmlChar *localname, const xmlChar *aprefix,
                                         const xmlChar *attname, const xmlChar *URL, int len) {
    if (attname == ctxt->nameXml) {
        if (URL != ctxt->namespaceXml)
            xmlNsError(ctxt, XML_NS_ERR_XML_NAMESPACE, "xml namespace prefix mapped to wrong URI\n",
                       nullptr, nullptr, nullptr);
        else
            checkXmlBindingDeclared(ctxt, prefix, localname);
        return Decl::kNone;
    }
    const char *refused = nullptr;
    if (URL == ctxt->namespaceXml)
        refused = "xml namespace URI mapped to wrong prefix\n";
    else if (attname == ctxt->nameXmlns)
        refused = "redefinition of the xmlns prefix is forbidden\n";
    else if (isXmlnsNamespace(URL, len))
        refused = "reuse of the xmlns namespace name is forbidden\n";
    if (refused) {
        xmlNsError(ctxt, XML_NS_ERR_XML_NAMESPACE, refused, nullptr, nullptr, nullptr);
        return Decl::kNone;
    }
    if (!*URL) {
        xmlNsError(ctxt, XML_NS_ERR_XML_NAMESPACE, "xmlns:%s: Empty XML namespace is not allowed\n",
                   attname, nullptr, nullptr);
        return Decl::kNone;
    }
    xmlURIPtr uri = xmlParseURI(cs(URL));
    if (!uri)
        xmlNsError(ctxt, XML_WAR_NS_URI, "xmlns:%s: '%s' is not a valid URI\n", attname, URL,
                   nullptr);
    else {
        if (ctxt->pedantic && !uri->scheme)
            xmlNsWarning(ctxt, "xmlns:%s: URI %s is not absolute\n", attname, URL);
        xmlFreeURI(uri);
    }
    if (declared.has(ctxt, nbNs, attname)) {
        xmlErrDuplicateAttribute(ctxt, aprefix, attname);
        return Decl::kNone;
    }
    if ((ctxt->options & XML_PARSE_CLEAN_NS) && nsLookup(ctxt, attname) == URL) return Decl::kNone;
    return nsPush(ctxt, attname, URL) > 0 ? Decl::kPushed : Decl::kTaken;
}

// One attribute's value, the tag's name and its declared type deciding
// normalization: a span of the window or a copy (*alloc 1); NULL on error.
[[gnu::always_inline]] inline xmlChar *readAttValue(StartTag &t, const xmlChar *aprefix,
                                                   const xmlChar *attname, int *len, int *alloc) {
    xmlParserCtxtPtr ctxt = t.ctxt;
    auto atype = reinterpret_cast<intptr_t>(
        ctxt->attributeTypes
            ? xmlHashQLookup2(ctxt->attributeTypes, t.prefix, t.localname, aprefix, attname)
            : nullptr);
    bool normalize = atype != 0;
    // A standalone document must not need normalization by external
    // declarations: such values are read as written and checked.
    bool standaloneCheck =
        normalize && (atype & kAttrTypeExternal) && ctxt->validate && ctxt->standalone == 1;
    skipBlanksInTag(ctxt);
    if (CUR(ctxt) != '=') {
        xmlFatalErrFormatStr(ctxt, XML_ERR_ATTRIBUTE_WITHOUT_VALUE,
                             "Specification mandates value for attribute %s\n", attname);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    skipBlanksInTag(ctxt);
    // A namespace declaration's value is the namespace name itself: its
    // references are always replaced (kept as "&#38;" for the tree, an
    // ampersand would become part of the name).
    bool isDecl = aprefix == ctxt->nameXmlns || (!aprefix && attname == ctxt->nameXmlns);
    int savedSubst = ctxt->substituteEntities;
    if (isDecl) ctxt->substituteEntities = 1;
    xmlChar *attvalue = parseAttValueInternal(ctxt, len, alloc, normalize && !standaloneCheck);
    ctxt->substituteEntities = savedSubst;
    if (attvalue && standaloneCheck) {
        xmlChar *norm = normalizeExternalValue(ctxt, attvalue, len, alloc, attname, t.localname);
        if (!norm && *alloc) xmlFree(attvalue);
        attvalue = norm;
    }
    if (attvalue && *alloc && normalize) {
        // A copied normalized value: collapse what the copy left.
        xmlChar *w = attvalue;
        const xmlChar *r = attvalue;
        while (*r == ' ') r++;
        for (; *r; r++)
            if (!(*r == ' ' && (r[1] == ' ' || r[1] == 0))) *w++ = *r;
        *w = 0;
        *len = static_cast<int>(w - attvalue);
    }
    return attvalue;
}

enum class Read { kMore, kEnd, kFailed };

// Reads one attribute at the cursor: a namespace declaration is pushed,
// anything else goes to the attribute array.  kEnd stops the tag's
// attributes (an error was reported, or an allocation failed), kFailed
// makes the whole tag fail.
[[gnu::always_inline]] inline Read readAttribute(StartTag &t, DeclaredPrefixes &declared) {
    xmlParserCtxtPtr ctxt = t.ctxt;
    grow(ctxt);
    const xmlChar *aprefix = nullptr;
    const xmlChar *attname = parseQName(ctxt, &aprefix);
    if (!attname) {
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "error parsing attribute name\n");
        return Read::kEnd;
    }
    int len = 0, alloc = 0;
    xmlChar *attvalue = readAttValue(t, aprefix, attname, &len, &alloc);
    if (!attvalue) return Read::kEnd;
    bool defaultNs = attname == ctxt->nameXmlns && !aprefix;
    if (defaultNs || aprefix == ctxt->nameXmlns) {
        const xmlChar *URL = xmlDictLookup(ctxt->dict, attvalue, len);
        if (alloc) xmlFree(attvalue);
        if (!URL) {
            xmlErrMemory(ctxt, "dictionary allocation failure");
            return Read::kFailed;
        }
        Decl d;
        if (defaultNs) {
            d = declareDefaultNs(ctxt, t.sawDefault, attname, URL, len);
            if (d != Decl::kNone) t.sawDefault = true;
        } else {
            d = declarePrefixedNs(ctxt, declared, t.nbNs, t.prefix, t.localname, aprefix, attname,
                                  URL, len);
        }
        if (d == Decl::kPushed) t.nbNs++;
        return Read::kMore;
    }
    if (aprefix == ctxt->nameXml) {
        xmlChar *tmp = dupBytes(attvalue, static_cast<size_t>(len));
        if (tmp) {
            checkXmlAttr(ctxt, attname, tmp);
            xmlFree(tmp);
        }
    }
    // Spans already recorded follow a move before this one is added.
    t.followWindow();
    if (!t.append(attname, aprefix, attvalue, attvalue + len, alloc)) {
        if (alloc) xmlFree(attvalue);
        xmlErrMemory(ctxt, nullptr);
        return Read::kEnd;
    }
    return Read::kMore;
}

// The attributes of the tag, up to '>' or "/>"; false when the tag fails.
[[gnu::always_inline]] inline bool readAttributes(StartTag &t, int inputId) {
    xmlParserCtxtPtr ctxt = t.ctxt;
    DeclaredPrefixes declared;
    while (!isEof(ctxt)) {
        unsigned c = CUR(ctxt);
        if (c == '>' || (c == '/' && NXT(ctxt, 1) == '>')) break;
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) break;
        // Where the attribute began, from the window's start (nothing
        // shrinks the window inside a tag, and moves keep offsets).
        const ptrdiff_t q = ctxt->input->cur - ctxt->input->base;
        Read r = readAttribute(t, declared);
        OSTREL_ASSERT(t.sound());
        if (r == Read::kFailed) return false;
        if (r == Read::kEnd) break;
        grow(ctxt);
        if (isEof(ctxt)) break;
        c = CUR(ctxt);
        if (c == '>' || (c == '/' && NXT(ctxt, 1) == '>')) break;
        if (skipBlanksInTag(ctxt) == 0) {
            xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "attributes construct error\n");
            break;
        }
        if (q == ctxt->input->cur - ctxt->input->base && inputId == ctxt->input->id) {
            xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR,
                            "xmlParseStartTag: problem parsing attributes\n");
            break;
        }
        grow(ctxt);
    }
    return true;
}

// Whether the tag itself declared the prefix pfx (NULL: the default
// namespace).
bool tagDeclares(const StartTag &t, const xmlChar *pfx) {
    const xmlParserCtxt *ctxt = t.ctxt;
    for (int j = ctxt->nsCount - 2 * t.nbNs; j < ctxt->nsCount; j += 2)
        if (ctxt->nsStack[j] == pfx) return true;
    return false;
}

// Attributes defaulted by the DTD's attribute-list declarations, after the
// ones written in the tag: namespace declarations the tag lacks are pushed,
// other attributes the tag lacks are appended.
void addDefaultedAttributes(StartTag &t) {
    xmlParserCtxtPtr ctxt = t.ctxt;
    auto *defs = static_cast<const DefaultAttrs *>(
        xmlHashLookup2(ctxt->attributeDefaults, t.localname, t.prefix));
    for (int i = 0; defs && i < defs->count; i++) {
        const xmlChar *const *d = &defs->values[i * 5];
        const xmlChar *aname = d[0], *apfx = d[1], *value = d[2];
        size_t bytes = static_cast<size_t>(d[3] - value);
        if (apfx == ctxt->nameXmlns || (!apfx && aname == ctxt->nameXmlns)) {
            const xmlChar *declPrefix = apfx ? aname : nullptr;
            const xmlChar *inScope = nsLookup(ctxt, declPrefix);
            if (!tagDeclares(t, declPrefix) && !(inScope && xmlStrEqual(inScope, value)) &&
                nsPush(ctxt, declPrefix, value) > 0) {
                t.nbNs++;
                if (countDefaultedBytes(ctxt, bytes)) break;
            }
            continue;
        }
        bool present = false;
        for (int j = 0; j < t.nbatts && !present; j += 5)
            present = ctxt->attributeArray[j] == aname && ctxt->attributeArray[j + 1] == apfx;
        if (present) continue;
        if (!t.append(aname, apfx, value, d[3], 0)) {
            xmlErrMemory(ctxt, nullptr);
            break;
        }
        t.nbdef++;
        if (countDefaultedBytes(ctxt, bytes)) break;
        if (d[4] && ctxt->document && ctxt->document->standalone == 1)
            xmlValidityErr(ctxt, XML_VALID_ERR_STANDALONE_DEFAULT,
                           "standalone: attribute %s on %s defaulted from external subset\n",
                           aname, t.localname);
    }
}

// Gives each prefixed attribute its namespace name and drops the
// duplicates: the same name and prefix is an error and the later one goes
// (its copied value freed), the same name and namespace name under two
// prefixes is reported and both stay.
[[gnu::always_inline]] inline void resolveAttributes(StartTag &t) {
    xmlParserCtxtPtr ctxt = t.ctxt;
    int n = t.nbatts / 5;
    if (n == 0) return;
    const xmlChar **atts = ctxt->attributeArray;
    DupFinder byPrefix(n), byUri(n);
    int out = 0;
    for (int i = 0; i < n; i++) {
        const xmlChar **a = &atts[i * 5];
        const xmlChar *ap = a[1];
        if (ap) {
            if (ap == ctxt->nameXml)
                a[2] = ctxt->namespaceXml;
            else {
                a[2] = nsLookup(ctxt, ap);
                if (!a[2])
                    xmlNsError(ctxt, XML_NS_ERR_UNDEFINED_NAMESPACE,
                               "Namespace prefix %s for %s on %s is not defined\n", ap, a[0],
                               t.localname);
            }
        }
        // Compact as we go so the finders see the kept attributes.
        if (out != i) {
            std::memmove(&atts[out * 5], a, 5 * sizeof(xmlChar *));
            ctxt->attributeValueAllocated[out] = ctxt->attributeValueAllocated[i];
        }
        const xmlChar **kept = &atts[out * 5];
        if (byPrefix.seen(atts, out, 1)) {
            xmlErrDuplicateAttribute(ctxt, kept[1], kept[0]);
            if (ctxt->attributeValueAllocated[out]) xmlFree(const_cast<xmlChar *>(kept[3]));
            continue;
        }
        if (kept[2] && byUri.seen(atts, out, 2))
            xmlNsError(ctxt, XML_NS_ERR_ATTRIBUTE_REDEFINED,
                       "Namespaced Attribute %s in '%s' redefined\n", kept[0], kept[2], nullptr);
        out++;
    }
    t.nbatts = out * 5;
}

// The start-element event.
[[gnu::always_inline]] inline void reportStartTag(const StartTag &t, const xmlChar *nsname) {
    xmlParserCtxtPtr ctxt = t.ctxt;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (!saxOn(ctxt) || !sax->startElementNs) return;
    OSTREL_ASSERT(t.sound() && t.nbdef <= t.nbatts / 5);
    const xmlChar **pairs = t.nbNs > 0 ? &ctxt->nsStack[ctxt->nsCount - 2 * t.nbNs] : nullptr;
    sax->startElementNs(ctxt->userData, t.localname, t.prefix, nsname, t.nbNs, pairs,
                        t.nbatts / 5, t.nbdef, ctxt->attributeArray);
}

}  // namespace

const xmlChar *parseStartTag2(xmlParserCtxtPtr ctxt, const xmlChar **pref, const xmlChar **URI,
                              int *nsNrOut, QNameLen *lens) {
    *nsNrOut = 0;
    skipBytes(ctxt, 1);  // '<'
    shrink(ctxt);
    StartTag t(ctxt);
    int inputId = ctxt->input->id;
    // The tag's length: nothing shrinks the window inside a tag, and moves
    // keep offsets from the window's start.
    const ptrdiff_t tagStart = ctxt->input->cur - ctxt->input->base;
    // The name goes through a local: the record's address stays private,
    // so its counters can live in registers.
    const xmlChar *prefix = nullptr;
    t.localname = parseQName(ctxt, &prefix, lens);
    t.prefix = prefix;
    if (!t.localname) {
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "StartTag: invalid element name\n");
        return nullptr;
    }
    skipBlanksInTag(ctxt);
    grow(ctxt);
    if (!readAttributes(t, inputId)) {
        t.abandon();
        return nullptr;
    }
    if (ctxt->input->id != inputId) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "Unexpected change of input\n");
        t.abandon();
        return nullptr;
    }
    // A tag longer than the look-up limit needs the huge option, read from
    // memory as much as from a stream, which would have to hold it whole.
    if (ctxt->input->cur - ctxt->input->base - tagStart > kMaxLookup && !isHuge(ctxt) &&
        !isEof(ctxt)) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "Huge input lookup");
        haltParser(ctxt);
        t.abandon();
        return nullptr;
    }
    t.followWindow();
    if (ctxt->attributeDefaults) addDefaultedAttributes(t);
    resolveAttributes(t);
    OSTREL_ASSERT(t.sound());

    const xmlChar *nsname = nsLookup(ctxt, t.prefix);
    if (t.prefix && !nsname)
        xmlNsError(ctxt, XML_NS_ERR_UNDEFINED_NAMESPACE, "Namespace prefix %s on %s is not defined\n",
                   t.prefix, t.localname, nullptr);
    *pref = t.prefix;
    *URI = nsname;
    reportStartTag(t, nsname);
    t.freeValues();
    *nsNrOut = t.nbNs;
    return t.localname;
}

}  // namespace ostrel

using namespace ostrel;

extern "C" {

// Gives the caller a heap string to free in each successful case: a value found in place in the
// window is copied, and one that was already copied is passed on as it is.
xmlChar *xmlParseAttValue(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    int len = 0, alloc = 0;
    xmlChar *v = parseAttValueInternal(ctxt, &len, &alloc, false);
    if (v && !alloc) {
        v = dupBytes(v, static_cast<size_t>(len));
        if (!v) xmlErrMemory(ctxt, nullptr);
    }
    return v;
}

// A name can come back with a null value when the value itself could not be read, so callers must
// test both. The name is the whole qualified name, prefix included, and the value is the caller's
// to free.
const xmlChar *xmlParseAttribute(xmlParserCtxtPtr ctxt, xmlChar **value) {
    if (!value) return nullptr;
    *value = nullptr;
    if (!ctxt || !ctxt->input) return nullptr;
    grow(ctxt);
    const xmlChar *name = xmlParseName(ctxt);
    if (!name) {
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "error parsing attribute name\n");
        return nullptr;
    }
    xmlSkipBlankChars(ctxt);
    if (CUR(ctxt) != '=') {
        xmlFatalErrFormatStr(ctxt, XML_ERR_ATTRIBUTE_WITHOUT_VALUE,
                             "Specification mandates value for attribute %s\n", name);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    xmlSkipBlankChars(ctxt);
    xmlChar *val = xmlParseAttValue(ctxt);
    // The prefix is still part of the name here, so four characters are skipped to pass "lang" or
    // "space" to the check.
    if (val && std::strncmp(cs(name), "xml:", 4) == 0) checkXmlAttr(ctxt, name + 4, val);
    *value = val;
    return name;
}

const xmlChar *xmlParseStartTag(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || CUR(ctxt) != '<') return nullptr;
    CallScope scope(ctxt);
    skipBytes(ctxt, 1);
    const xmlChar *name = xmlParseName(ctxt);
    if (!name) {
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "xmlParseStartTag: invalid element name\n");
        return nullptr;
    }
    xmlSkipBlankChars(ctxt);
    Vec<const xmlChar *> atts;
    auto freeAtts = [&]() {
        for (size_t i = 1; i < atts.size(); i += 2) xmlFree(const_cast<xmlChar *>(atts[i]));
    };
    while (!isEof(ctxt)) {
        unsigned c = CUR(ctxt);
        if (c == '>' || (c == '/' && NXT(ctxt, 1) == '>')) break;
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) break;
        CursorMark q(ctxt->input);
        xmlChar *value = nullptr;
        const xmlChar *attname = xmlParseAttribute(ctxt, &value);
        if (attname && value) {
            bool dup = false;
            for (size_t i = 0; i < atts.size(); i += 2)
                if (atts[i] == attname) dup = true;
            if (dup) {
                xmlErrDuplicateAttribute(ctxt, nullptr, attname);
                xmlFree(value);
            } else if (!atts.push(attname) || !atts.push(value)) {
                xmlFree(value);
                xmlErrMemory(ctxt, nullptr);
                break;
            }
        } else {
            xmlFree(value);
        }
        grow(ctxt);
        c = CUR(ctxt);
        if (c == '>' || (c == '/' && NXT(ctxt, 1) == '>')) break;
        if (xmlSkipBlankChars(ctxt) == 0) {
            xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "attributes construct error\n");
            break;
        }
        if (q.same(ctxt->input) && !attname) {
            xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR,
                            "xmlParseStartTag: problem parsing attributes\n");
            break;
        }
    }
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (saxOn(ctxt) && sax->startElement) {
        if (atts.size() > 0 && (!atts.push(nullptr) || !atts.push(nullptr))) {
            xmlErrMemory(ctxt, nullptr);
        } else {
            sax->startElement(ctxt->userData, name, atts.size() ? atts.data() : nullptr);
        }
    }
    freeAtts();
    return name;
}

// Returns 1 for an accepted tag and 0 otherwise, null included. It checks the shape of the tag,
// meaning the length and order of its parts, and does not look codes up.
int xmlCheckLanguageID(const xmlChar *lang) {
    if (!lang) return 0;
    const xmlChar *cur = lang;
    auto alpha = [](xmlChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Moves cur over a run of letters or digits and returns its length, so that the length rules
    // below can be tested after the text is consumed.
    auto run = [&](bool digits) {
        const xmlChar *s = cur;
        while (digits ? (*cur >= '0' && *cur <= '9') : alpha(*cur)) cur++;
        return static_cast<int>(cur - s);
    };
    // Tags starting with i- or x- follow a rule of their own: one run of letters must reach the
    // end of the string.
    if ((cur[0] == 'i' || cur[0] == 'I' || cur[0] == 'x' || cur[0] == 'X') && cur[1] == '-') {
        cur += 2;
        run(false);
        return *cur == 0;
    }
    int n = run(false);
    // A first part of four to eight letters has to stand alone; only one of two or three letters
    // may be followed by subtags.
    if (n >= 4 && n <= 8) return *cur == 0;
    if (n < 2 || n > 3) return 0;
    // Optional subtags, in order: extension language, script, region,
    // then a variant that ends the check.
    int stage = 0;
    // stage records the last kind of subtag seen, and each kind needs a lower stage, which
    // enforces the order and forbids repeats. "zh-Hant-TW" goes to 2 and then 3 and passes; in
    // "en-US-Latn" the region sets 3, so the four-letter script is refused. Digits are tried only
    // when no letters were found, which lets "es-419" through as a region.
    while (*cur == '-') {
        cur++;
        int a = run(false), d = a == 0 ? run(true) : 0;
        if (a == 3 && stage < 1)
            stage = 1;
        else if (a == 4 && stage < 2)
            stage = 2;
        else if ((a == 2 || (a == 0 && d == 3)) && stage < 3)
            stage = 3;
        else if (a >= 5 && a <= 8)
            return *cur == 0 || *cur == '-';
        else
            return 0;
    }
    return *cur == 0;
}

}  // extern "C"
