// Canonical XML: Canonical XML 1.0, Exclusive XML Canonicalization 1.0 and
// Canonical XML 1.1 over a whole document, a node-set or a caller's
// visibility callback.
//
// The walk over the tree is iterative (an explicit stack of open
// elements), so a tree of any depth costs no machine stack.  Namespaces in
// scope are tracked by the walk itself instead of being searched for from
// every element up to the root, and output goes through the serializer's
// window straight into the stream's buffer; normalized text is escaped
// run by run without an intermediate copy.
#include <ostrel/c14n.h>
#include <ostrel/error.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "save/save_sink.hpp"
#include "text/buf.hpp"
#include "tree/tree_content.hpp"
#include "text/xstr.hpp"

namespace ostrel::c14n {

namespace {

using save::Sink;
using save::scanRun;

using ostrel::cs;
using ostrel::ux;

// ---------------------------------------------------------------------------
// Reports

void report(int code, xmlNode *node, const char *fmt, const char *extra) {
    // extra is passed twice: once as the string stored in the error record and once as the
    // argument for the %s in fmt, so fmt must hold exactly one %s.
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, XML_DOMAIN_C14N, code, XML_LEVEL_ERROR,
                    nullptr, 0, extra, nullptr, nullptr, 0, 0, fmt, extra);
}
void errParam(const char *what) { report(XML_ERR_INTERNAL_ERROR, nullptr, "Invalid parameter : %s\n", what); }
void errInternal(const char *what) { report(XML_ERR_INTERNAL_ERROR, nullptr, "Internal error : %s\n", what); }
void errMem(const char *what) { report(XML_ERR_NO_MEMORY, nullptr, "Memory allocation failed : %s\n", what); }

void errInvalidNode(xmlNode *node, const char *type) {
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, XML_DOMAIN_C14N, XML_C14N_INVALID_NODE,
                    XML_LEVEL_ERROR, nullptr, 0, type, "processing node", nullptr, 0, 0,
                    "Node %s is invalid here : %s\n", type, "processing node");
}
void errUnknownNode(xmlNode *node) {
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, XML_DOMAIN_C14N, XML_C14N_UNKNOWN_NODE,
                    XML_LEVEL_ERROR, nullptr, 0, "processing node", nullptr, nullptr,
                    static_cast<int>(node->type), 0, "Unknown node type %d found : %s\n",
                    static_cast<int>(node->type), "processing node");
}

// ---------------------------------------------------------------------------
// Names

const xmlChar kEmpty[] = "";

inline const xmlChar *orEmpty(const xmlChar *s) { return s ? s : kEmpty; }
// Byte order; names are mostly interned and mostly differ in their first
// byte, so the pointer and that byte decide before strcmp is called.
inline int compare(const xmlChar *a, const xmlChar *b) {
    // Both pointers must be non-null here; callers either go through orEmpty or test for null
    // first. Two empty strings share the first byte 0 and reach strcmp, which returns 0.
    if (a == b) return 0;
    if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
    return std::strcmp(cs(a), cs(b));
}
// Treats a missing string and an empty one as equal, unlike samePrefix below, which keeps null and
// "" apart. The rendered stack is searched with this one and the scope list with samePrefix, so
// they are not interchangeable.
inline bool same(const xmlChar *a, const xmlChar *b) { return compare(orEmpty(a), orEmpty(b)) == 0; }
// Prefix equality as the namespace search sees it: both missing, or equal.
inline bool samePrefix(const xmlChar *a, const xmlChar *b) {
    // With one side null the pointers can be equal just when both are null, so this line settles
    // the missing cases before compare dereferences anything.
    if (!a || !b) return a == b;
    return compare(a, b) == 0;
}
inline bool isXmlPrefix(const xmlChar *p) {
    // The tests run left to right and stop at the first mismatch, so a prefix shorter than three
    // characters is never read past its terminator. The final test for 0 keeps "xmlfoo" from
    // matching.
    return p && p[0] == 'x' && p[1] == 'm' && p[2] == 'l' && p[3] == 0;
}
inline bool isXmlNs(const xmlNs *ns) {
    // Both the prefix and the name must match. A record with the prefix xml bound to something
    // else is therefore not treated as the built-in namespace.
    return ns && isXmlPrefix(ns->prefix) && ns->href && std::strcmp(cs(ns->href), cs(XML_XML_NAMESPACE)) == 0;
}

// The empty default declaration (no prefix, no name).
const xmlNs kEmptyDefault = {nullptr, XML_NAMESPACE_DECL, nullptr, nullptr, nullptr, nullptr};

// ---------------------------------------------------------------------------
// The visible namespace stack: the declarations rendered (or recorded) for
// the visible elements on the path from the root.

struct NsPos {
    // The three marks of NsStack, taken when an element starts and put back when it ends. The
    // entries themselves need no saving, because nothing below the saved curEnd is overwritten
    // while the element is open.
    size_t curEnd, prevStart, prevEnd;
};

struct NsStack {
    // Entries [0, curEnd) are live; the tables may be longer, since their size is capacity.
    // prevStart is where the entries of the nearest element that called shift begin, and prevEnd
    // is where they end.
    size_t curEnd = 0, prevStart = 0, prevEnd = 0;
    Vec<xmlNs *> nsTab;
    Vec<xmlNode *> nodeTab;
    // For each entry, one more than the index of the nearest entry at or
    // below it that has no prefix (0: none), so that searching the whole
    // stack for a default declaration takes one step however deep the
    // tree: entries above curEnd are only ever overwritten by add.
    Vec<size_t> defaultBelow;

    NsPos save() const { return {curEnd, prevStart, prevEnd}; }
    void restore(const NsPos &p) { curEnd = p.curEnd, prevStart = p.prevStart, prevEnd = p.prevEnd; }
    // Called once an element's entries are in place. If a parent adds 3 entries to an empty stack,
    // shift gives prevStart 0 and prevEnd 3. A child adding 2 more then moves them to 3 and 5, so
    // a search from prevStart inside the grandchild sees the child's two entries and not the
    // parent's three.
    void shift() { prevStart = prevEnd, prevEnd = curEnd; }
    bool add(xmlNs *ns, xmlNode *node) {
        // Growth is tied to curEnd and not to a push, so slots freed by restore are reused. The
        // three tables grow together because one index addresses all of them: 16 slots first, then
        // doubling.
        if (curEnd == nsTab.size()) {
            size_t want = nsTab.size() ? nsTab.size() * 2 : 16;
            if (!nsTab.resize(want) || !nodeTab.resize(want) || !defaultBelow.resize(want)) {
                errMem("adding node to stack");
                return false;
            }
        }
        nsTab[curEnd] = ns;
        nodeTab[curEnd] = node;
        bool isDefault = !ns->prefix || !ns->prefix[0];
        // Entries with prefixes a, none, b, c store 0, 2, 2, 2. An entry with a prefix copies the
        // value of the one beneath it, which is right because that lower entry stays in place for
        // as long as this one is live.
        defaultBelow[curEnd] = isDefault ? curEnd + 1 : curEnd ? defaultBelow[curEnd - 1] : 0;
        ++curEnd;
        return true;
    }
    // The index of the nearest entry without prefix, or -1.
    long nearestDefault() const {
        // Stored values are one too high so that 0 can mean none. With the values 0, 2, 2, 2 and
        // curEnd 4 this gives 2 - 1 = 1, the entry without prefix; a stored 0 gives -1, as does an
        // empty stack.
        return curEnd ? static_cast<long>(defaultBelow[curEnd - 1]) - 1 : -1;
    }
};

// ---------------------------------------------------------------------------
// Namespaces in scope along the walk: every element pushes its
// declarations, and the record the namespace search would find for a
// prefix is the nearest one.  The search also consults each ancestor's own
// namespace after its declarations (never the starting element's), which a
// shadow entry reproduces.

struct ScopeEntry {
    // The record is borrowed from the tree, so the tree must not change during the walk. A shadow
    // entry is ignored while depth equals the current depth, that is for the element that caused
    // it, and takes effect for its descendants.
    xmlNs *ns;
    size_t depth;
    bool shadow;
};

// ---------------------------------------------------------------------------
// Attribute list entries.

struct AttrItem {
    // attr is null for a fixed-up xml:base, whose text is then in value. Otherwise value is null
    // and writeAttrs works out the text from attr when it writes the entry.
    const xmlAttr *attr;
    const xmlNs *ns;
    const xmlChar *name;
    const xmlChar *value;  // a value of our own (the fixed-up xml:base), or NULL
};

// Orders attributes in three groups: no namespace, a namespace record without prefix, and a
// prefixed one. The first group must come first whatever the names are, and the other two are kept
// apart before their URIs are compared.
int rankOf(const xmlNs *ns) {
    if (!ns) return 0;
    return ns->prefix && ns->prefix[0] ? 2 : 1;
}

// Within a group the namespace URI decides before the local name, and the prefix is not looked at.
// Given y, a:x bound to "urn:2" and b:x bound to "urn:1", the order is y, b:x, a:x.
bool attrLess(const AttrItem &a, const AttrItem &b) {
    int ra = rankOf(a.ns), rb = rankOf(b.ns);
    if (ra != rb) return ra < rb;
    if (ra) {
        int c = compare(orEmpty(a.ns->href), orEmpty(b.ns->href));
        if (c) return c < 0;
    }
    return compare(orEmpty(a.name), orEmpty(b.name)) < 0;
}

// A missing prefix compares as the empty string, so the default declaration sorts ahead of all
// prefixed ones.
bool nsLess(const xmlNs *a, const xmlNs *b) { return compare(orEmpty(a->prefix), orEmpty(b->prefix)) < 0; }

// Stable insertion sort: the lists are a handful of entries.
template <typename T, typename Less>
void sortSmall(Vec<T> &v, Less less) {
    // The part below i is already sorted. Larger entries move up one slot until x fits; because
    // less must be strict, an entry equal to x stops the loop and the two keep their order.
    for (size_t i = 1; i < v.size(); ++i) {
        T x = v[i];
        size_t j = i;
        while (j > 0 && less(x, v[j - 1])) {
            v[j] = v[j - 1];
            --j;
        }
        v[j] = x;
    }
}

// ---------------------------------------------------------------------------
// Escaping tables: a set entry ends a run copied as it is.

struct Stops {
    // Indexed by byte value. NUL and carriage return are set in all three tables: NUL ends the
    // string, and a carriage return has to be written as a character reference in every kind of
    // content.
    bool attr[256], text[256], other[256];
    constexpr Stops() : attr(), text(), other() {
        for (bool *t : {attr, text, other}) t[0] = t['\r'] = true;
        // Attribute values also stop at the double quote, because the value is written between
        // double quotes, and at tab and newline, which a parser would otherwise normalize to
        // spaces when the output is read back. The character > is not set here and is copied as it
        // is.
        attr['<'] = attr['&'] = attr['"'] = attr['\t'] = attr['\n'] = true;
        text['<'] = text['>'] = text['&'] = true;
    }
};
constexpr Stops kStops;

enum class Norm { Attr, Text, Other };


// ---------------------------------------------------------------------------
// The context.

struct Frame {
    // One open node on the explicit stack. saved and scopeEnd are the states of the two namespace
    // lists before the node added anything, so ending it is a matter of cutting both back.
    xmlNode *node;
    NsPos saved;
    size_t scopeEnd;
    bool visible;
    // False for a document or fragment node, which is pushed just so that the walk can find its
    // next sibling; such a frame writes no end tag and undoes no namespace state.
    bool element;
    bool wasParentIsDoc;
    bool shadowed;  // the element's own namespace is not among the declarations in scope
};

class Ctx {
public:
    // The prefix list is kept for the exclusive mode alone and dropped for the others, so later
    // code can test inclusive without looking at the mode.
    Ctx(xmlDoc *d, xmlC14NIsVisibleCallback cb, void *ud, int m, xmlChar **incl, int comments,
        xmlOutputBuffer *b)
        : doc(d), isVisible(cb), userData(ud), withComments(comments != 0), mode(m),
          inclusive(m == XML_C14N_EXCLUSIVE_1_0 ? incl : nullptr), out(b) {}
    ~Ctx() {
        // writeAttrs normally frees these strings itself. What is left here belongs to an element
        // whose attribute list failed before it was written.
        for (xmlChar *s : owned) xmlFree(s);
    }

    bool run();

    bool outputFailed() {
        // The sink holds bytes back in its window, so it has to be flushed before its failure
        // state covers the whole output.
        out.flush();
        return out.failed();
    }

private:
    xmlDoc *doc;
    xmlC14NIsVisibleCallback isVisible;
    void *userData;
    bool withComments;
    // Where the walk stands relative to the document element: 0 before it, 1 inside, 2 after.
    // Comments and processing instructions use it to place their line breaks, so that one before
    // the element ends with a newline and one after it starts with one.
    int pos = 0;
    bool parentIsDoc = true;
    NsStack ns;
    int mode;
    xmlChar **inclusive;

    Sink out;
    Vec<ScopeEntry> scope;
    Vec<Frame> frames;
    Vec<xmlNs *> nsList;
    Vec<AttrItem> attrList;
    Vec<xmlChar *> owned;  // strings made for the attribute list, freed after writing
    size_t depth = 0;

    bool visible(void *node, xmlNode *parent) {
        // With no callback everything is visible. The node is passed as void * because attributes
        // and namespace records come through here too; a callback must look at the type field
        // before using the argument as a full node.
        return !isVisible || isVisible(userData, static_cast<xmlNode *>(node), parent) != 0;
    }

    // Writing.
    void put(const char *s, size_t n) { out.put(s, n); }
    void put(const char *s) { out.put(s, std::strlen(s)); }
    void putName(const xmlChar *s) { out.putName(s); }
    void putNormalized(const xmlChar *p, Norm kind);
    void putQuoted(const xmlChar *s);
    void putQName(const xmlNs *ns, const xmlChar *name) {
        // An empty prefix is treated like a missing one, so no name is ever written with a leading
        // colon.
        if (ns && ns->prefix && ns->prefix[0]) {
            putName(ns->prefix);
            put(":", 1);
        }
        putName(name);
    }
    void putNsDecl(const xmlNs *n) {
        if (n->prefix && n->prefix[0]) {
            put(" xmlns:", 7);
            putName(n->prefix);
            put("=", 1);
        } else {
            put(" xmlns=", 7);
        }
        if (n->href)
            putQuoted(n->href);
        else
            put("\"\"", 2);
    }

    // Namespaces in scope.
    bool enterScope(xmlNode *elem);
    xmlNs *inScope(const xmlChar *prefix) const;
    bool isInScope(const xmlNs *d, size_t at) const;

    // The steps of element processing.
    bool checkRelative(xmlNode *elem);
    bool findInclusive(const xmlNs *n) const;
    bool findExclusive(const xmlNs *n);
    bool nsAxis(xmlNode *elem, bool vis);
    bool excNsAxis(xmlNode *elem, bool vis);
    bool attrAxis(xmlNode *elem, bool vis);
    bool addAttr(const xmlAttr *a, const xmlChar *value = nullptr);
    bool fixupBase(const xmlAttr *base, const xmlNode *holder);
    bool writeAttrs();
    bool startElement(xmlNode *elem);
    void endElement(const Frame &f);
    bool processNode(xmlNode *cur);
};

void Ctx::putNormalized(const xmlChar *p, Norm kind) {
    // One switch can serve all three kinds because the table decides which bytes get that far. In
    // Norm::Other, < and & are not set, so comment and processing instruction text is copied with
    // just carriage returns replaced.
    const bool *stop = kind == Norm::Attr ? kStops.attr : kind == Norm::Text ? kStops.text : kStops.other;
    for (;;) {
        const xmlChar *run = p;
        p = scanRun(p, stop);
        if (p > run) put(cs(run), static_cast<size_t>(p - run));
        // Steps past the stop byte before the next run. For the text "a<b" the output is the run
        // "a", then "&lt;", then the run "b", and the terminating NUL returns.
        switch (*p++) {
            case 0: return;
            case '\r': put("&#xD;", 5); break;
            case '<': put("&lt;", 4); break;
            case '>': put("&gt;", 4); break;
            case '&': put("&amp;", 5); break;
            case '"': put("&quot;", 6); break;
            case '\t': put("&#x9;", 5); break;
            case '\n': put("&#xA;", 5); break;
            default: break;
        }
    }
}

// A quoted literal: double quotes unless the text holds one, then
// apostrophes unless it holds one too, then double quotes with &quot;.
void Ctx::putQuoted(const xmlChar *s) {
    size_t len = std::strlen(cs(s));
    if (!std::memchr(s, '"', len)) {
        put("\"", 1), put(cs(s), len), put("\"", 1);
    } else if (!std::memchr(s, '\'', len)) {
        put("'", 1), put(cs(s), len), put("'", 1);
    } else {
        put("\"", 1);
        for (const xmlChar *p = s; *p; ++p) {
            if (*p == '"')
                put("&quot;", 6);
            else
                put(cs(p), 1);
        }
        put("\"", 1);
    }
}

bool Ctx::enterScope(xmlNode *elem) {
    // Raised before any entry is pushed, so this element's entries carry its own depth. endElement
    // lowers it again; the two must stay paired, as inScope compares against it.
    ++depth;
    // The element's own namespace shadows what the ancestors declare, for
    // its descendants, unless it declares that prefix itself or its
    // namespace is the one in scope anyway (the usual case).
    xmlNs *own = elem->ns;
    // A namespace without a name, or with the prefix xml, never enters the scope list, here or in
    // the loop below. Searches for the prefix xml therefore find nothing, and the callers skip it.
    if (own && own->href && !isXmlPrefix(own->prefix)) {
        bool declared = false;
        for (xmlNs *d = elem->nsDefs; d && !declared; d = d->next)
            declared = d->href && samePrefix(d->prefix, own->prefix);
        // inScope is asked before this element's declarations are pushed, so it answers with what
        // the ancestors provide. Pointers are compared, not names: another record with the same
        // URI still leads to a shadow entry.
        if (!declared && inScope(own->prefix) != own && !scope.push({own, depth, true})) {
            errMem("adding node to stack");
            return false;
        }
    }
    // Pushed in reverse so that, read from the top, the first declaration
    // of a prefix on one element is met first.
    size_t start = scope.size();
    // start was taken after the shadow entry, so the reversal leaves that entry at the bottom of
    // this element's group. startElement relies on this when it looks at the first entry above the
    // old end to set shadowed.
    for (xmlNs *d = elem->nsDefs; d; d = d->next) {
        if (!d->href || isXmlPrefix(d->prefix)) continue;
        if (!scope.push({d, depth, false})) {
            errMem("adding node to stack");
            return false;
        }
    }
    std::reverse(scope.begin() + start, scope.end());
    return true;
}

// The record the namespace search finds for prefix at the current element.
xmlNs *Ctx::inScope(const xmlChar *prefix) const {
    // Read from the top, so the nearest declaration wins. The size_t loop tests i before lowering
    // it and ends properly on an empty list.
    for (size_t i = scope.size(); i-- > 0;) {
        const ScopeEntry &e = scope[i];
        if (e.shadow && e.depth == depth) continue;
        if (samePrefix(e.ns->prefix, prefix)) return e.ns;
    }
    return nullptr;
}

// Whether the declaration at scope index `at` is the one in scope.
bool Ctx::isInScope(const xmlNs *d, size_t at) const {
    // at must be a valid index. The entries above it are searched from the top; the first with the
    // same prefix decides, and if there is none the entry at `at` is itself the nearest. A shadow
    // entry that holds the same record as d keeps d in scope, even when another declaration lies
    // between them.
    for (size_t i = scope.size(); --i > at;) {
        const ScopeEntry &e = scope[i];
        if (e.shadow && e.depth == depth) continue;
        if (samePrefix(e.ns->prefix, d->prefix)) return e.ns == d;
    }
    return true;
}

bool Ctx::checkRelative(xmlNode *elem) {
    for (xmlNs *d = elem->nsDefs; d; d = d->next) {
        // An empty name is the xmlns="" form that cancels a default namespace; it is no URI and is
        // not checked.
        if (!d->href || !d->href[0]) continue;
        xmlURI *uri = xmlParseURI(cs(d->href));
        if (!uri) {
            errInternal("parsing namespace uri");
            errInternal("checking for relative namespaces");
            return false;
        }
        // A name without a scheme counts as relative: "urn:x" passes and "foo/bar" fails the whole
        // canonicalization. startElement makes this check before it writes anything for the
        // element.
        bool relative = !uri->scheme;
        xmlFreeURI(uri);
        if (relative) {
            __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, elem, XML_DOMAIN_C14N,
                            XML_C14N_RELATIVE_NAMESPACE, XML_LEVEL_ERROR, nullptr, 0, cs(d->href),
                            nullptr, nullptr, 0, 0, "Relative namespace UR is invalid here : %s\n",
                            cs(d->href));
            errInternal("checking for relative namespaces");
            return false;
        }
    }
    return true;
}

bool Ctx::findInclusive(const xmlNs *n) const {
    const xmlChar *prefix = orEmpty(n->prefix), *href = orEmpty(n->href);
    // The empty default counts as rendered when no default was ever recorded, or when the nearest
    // one is empty too. So xmlns="" is written just where a non-empty default has to be cancelled.
    if (!prefix[0] && !href[0]) {
        long i = ns.nearestDefault();
        return i < 0 || same(ns.nsTab[static_cast<size_t>(i)]->href, href);
    }
    // Searching from prevStart is enough because nsAxis records all visible namespaces in scope
    // for a visible element, not just the new ones. The first entry with the prefix decides: with
    // p bound to "urn:1" below and "urn:2" above, asking for "urn:1" gives false and it is
    // declared again.
    for (size_t i = ns.curEnd; i-- > ns.prevStart;) {
        const xmlNs *e = ns.nsTab[i];
        if (same(e->prefix, prefix)) return same(e->href, href);
    }
    return false;
}

bool Ctx::findExclusive(const xmlNs *n) {
    const xmlChar *prefix = orEmpty(n->prefix), *href = orEmpty(n->href);
    if (!prefix[0]) {
        // Without any recorded default, an empty name is already in effect and a real one is not.
        // Otherwise the nearest default must carry the same name and be visible on the element
        // that recorded it.
        long i = ns.nearestDefault();
        if (i < 0) return !href[0];
        size_t k = static_cast<size_t>(i);
        return same(ns.nsTab[k]->href, href) && visible(ns.nsTab[k], ns.nodeTab[k]);
    }
    // The whole stack is searched, not just the window from prevStart, because the exclusive mode
    // records the namespaces an element uses and its parent may not have used this one. An
    // ancestor further up may have rendered it.
    for (size_t i = ns.curEnd; i-- > 0;) {
        xmlNs *e = ns.nsTab[i];
        if (same(e->prefix, prefix)) {
            if (!same(e->href, href)) return false;
            return visible(e, ns.nodeTab[i]);
        }
    }
    return false;
}

bool Ctx::nsAxis(xmlNode *elem, bool vis) {
    nsList.clear();
    bool defaultPresent = false;
    for (size_t i = scope.size(); i-- > 0;) {
        const ScopeEntry &e = scope[i];
        // Shadow entries influence which declaration is in scope but are never written, since no
        // element on the path declares them. The isInScope test leaves at most one record for a
        // prefix.
        if (e.shadow || !isInScope(e.ns, i)) continue;
        xmlNs *d = e.ns;
        if (isXmlNs(d) || !visible(d, elem)) continue;
        // The search has to come before ns.add below, or the record would find itself and never be
        // written. The record is added even if it was found, so that the next level can rely on
        // the parent's window being complete.
        if (!findInclusive(d) && !nsList.push(d)) {
            errMem("creating namespaces list (c14n)");
            return false;
        }
        if (vis && !ns.add(d, elem)) return false;
        if (!d->prefix || !d->prefix[0]) defaultPresent = true;
    }
    // Written directly and not through the list, which keeps it ahead of the sorted declarations;
    // the empty prefix would sort first anyway.
    if (vis && !defaultPresent && !findInclusive(&kEmptyDefault)) putNsDecl(&kEmptyDefault);
    sortSmall(nsList, nsLess);
    // The list is written whatever vis is: a node-set can select a namespace node while leaving
    // out its element.
    for (xmlNs *d : nsList) putNsDecl(d);
    return true;
}

bool Ctx::excNsAxis(xmlNode *elem, bool vis) {
    nsList.clear();
    bool defaultPresent = false, defaultRequested = false, usesEmptyDefault = false;
    // Compares records by pointer. It keeps a namespace from being written twice when it is named
    // in the prefix list and also used by the element or by one of its attributes.
    auto listed = [this](xmlNs *d) {
        for (xmlNs *x : nsList)
            if (x == d) return true;
        return false;
    };
    if (inclusive) {
        for (xmlChar **p = inclusive; *p; ++p) {
            const xmlChar *prefix = *p;
            // Both "#default" and an empty string stand for the default namespace, which inScope
            // looks up with a null prefix.
            if (!std::strcmp(cs(prefix), "#default") || !prefix[0]) {
                prefix = nullptr;
                defaultRequested = true;
            }
            if (isXmlPrefix(prefix)) continue;
            xmlNs *d = inScope(prefix);
            if (!d || isXmlNs(d) || !visible(d, elem)) continue;
            // Prefixes from the caller's list follow the inclusive rule, hence findInclusive here
            // and findExclusive for the namespaces that the element and its attributes use.
            if (!findInclusive(d) && !listed(d) && !nsList.push(d)) {
                errMem("creating namespaces list (exc c14n)");
                return false;
            }
            if (vis && !ns.add(d, elem)) return false;
            if (!d->prefix || !d->prefix[0]) defaultPresent = true;
        }
    }
    xmlNs *own = elem->ns;
    if (!own) {
        // An element without a namespace of its own still uses the default, so the declaration in
        // scope without prefix is handled as if it were the element's. If there is none,
        // usesEmptyDefault leads to the check for xmlns="" at the end.
        own = inScope(nullptr);
        usesEmptyDefault = true;
    }
    if (own && !isXmlNs(own)) {
        if (vis && visible(own, elem) && !findExclusive(own) && !listed(own) && !nsList.push(own)) {
            errMem("creating namespaces list (exc c14n)");
            return false;
        }
        if (vis && !ns.add(own, elem)) return false;
        if (!own->prefix || !own->prefix[0]) defaultPresent = true;
    }
    for (xmlAttr *a = elem->properties; a; a = a->next) {
        xmlNs *an = a->ns;
        if (!an || isXmlNs(an) || !visible(a, elem)) continue;
        // As above, the lookup precedes ns.add. Two attributes with one namespace therefore give
        // one declaration: the first adds it to the stack, where the second finds it.
        if (!findExclusive(an) && vis && !listed(an) && !nsList.push(an)) {
            errMem("creating namespaces list (exc c14n)");
            return false;
        }
        if (!ns.add(an, elem)) return false;
        if (!an->prefix || !an->prefix[0]) {
            defaultPresent = true;
            if (!an->href || !an->href[0]) usesEmptyDefault = true;
        }
    }
    if (vis) {
        // The two branches differ in the search alone. If the caller listed the default prefix,
        // the inclusive rule decides whether xmlns="" is needed; otherwise the exclusive rule
        // does, and just if the element or an attribute has no namespace name. Either way nothing
        // is written when a default was already handled above.
        if (usesEmptyDefault && !defaultPresent && !defaultRequested) {
            if (!findExclusive(&kEmptyDefault)) putNsDecl(&kEmptyDefault);
        } else if (!defaultPresent && defaultRequested) {
            if (!findInclusive(&kEmptyDefault)) putNsDecl(&kEmptyDefault);
        }
    }
    sortSmall(nsList, nsLess);
    for (xmlNs *d : nsList) putNsDecl(d);
    return true;
}

bool Ctx::addAttr(const xmlAttr *a, const xmlChar *value) {
    if (!attrList.push({a, a ? a->ns : nullptr, a ? a->name : ux("base"), value})) {
        errMem("creating attributes list");
        return false;
    }
    return true;
}

inline bool isXmlAttr(const xmlAttr *a, const char *name) {
    // Needs an attribute name that is not null. The namespace test runs first and rejects a plain
    // attribute that is merely called base or lang.
    return isXmlNs(a->ns) && std::strcmp(cs(a->name), name) == 0;
}

const xmlAttr *findXmlAttr(const xmlNode *n, const char *name) {
    for (const xmlAttr *a = n->properties; a; a = a->next)
        if (isXmlAttr(a, name)) return a;
    return nullptr;
}

// An attribute's value with entity references substituted.  *owned is set
// when the value is a new string; *failed when it could not be made (no
// memory, or an entity chain deeper than the tree's limit, which is how a
// chain that refers to itself ends).
xmlChar *attrValue(xmlDoc *doc, const xmlAttr *a, bool *owned, bool *failed) {
    *owned = false;
    *failed = false;
    const xmlNode *c = a->children;
    if (!c) return const_cast<xmlChar *>(kEmpty);
    // The usual case, a single text child: the tree's own string is returned and nothing is
    // allocated. *owned stays false, and the caller must not free it.
    if (!c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE))
        return c->content ? c->content : const_cast<xmlChar *>(kEmpty);
    xmlChar *v = nullptr;
    if (tree::listString(doc, c, true, false, &v) < 0) {
        *failed = true;
        return const_cast<xmlChar *>(kEmpty);
    }
    if (!v) return const_cast<xmlChar *>(kEmpty);
    *owned = true;
    // The caller has to release this string with xmlFree. In every other return the string belongs
    // to the tree or is the static empty one.
    return v;
}

// xml:base fixed up over the invisible ancestors above holder.  Any
// failure fails the element: leaving the attribute out would give wrong
// canonical bytes as if they were right.
bool Ctx::fixupBase(const xmlAttr *base, const xmlNode *holder) {
    // Releases the value built so far and returns false, so each error exit below is one
    // statement. The temporary strings of the current round must be freed before it is called.
    auto fail = [](const char *what, xmlChar *running) {
        if (running) xmlFree(running);
        errInternal(what);
        return false;
    };
    bool own = false, failed = false;
    xmlChar *v = attrValue(doc, base, &own, &failed);
    if (failed) return fail("processing xml:base attribute - can't get attr value", nullptr);
    // running is always a string of our own, copied if the tree owns the value, because the loop
    // frees and replaces it.
    xmlChar *running = own ? v : dupStr(v);
    if (!running) return fail("processing xml:base attribute - can't get attr value", nullptr);
    // Each round resolves the value so far against the base of the next invisible ancestor. With
    // "c/" on the element and "b/" and "a/" on two invisible ancestors above it, running becomes
    // "b/c/" and then "a/b/c/". A visible ancestor ends the loop, as its base is written in the
    // output itself.
    for (xmlNode *p = holder->parent; p && p->type == XML_ELEMENT_NODE && !visible(p, p->parent);
         p = p->parent) {
        const xmlAttr *pb = findXmlAttr(p, "base");
        if (!pb) continue;
        bool pown = false, pfailed = false;
        xmlChar *pv = attrValue(doc, pb, &pown, &pfailed);
        if (pfailed) return fail("processing xml:base attribute - can't get attr value", running);
        // A base ending in ".." names a directory.
        size_t len = std::strlen(cs(pv));
        xmlChar *grown = nullptr;
        if (len >= 2 && pv[len - 2] == '.') {
            grown = static_cast<xmlChar *>(xmlMallocAtomic(len + 2));
            if (!grown) {
                if (pown) xmlFree(pv);
                return fail("processing xml:base attribute - can't modify uri", running);
            }
            std::memcpy(grown, pv, len);
            grown[len] = '/', grown[len + 1] = 0;
        }
        xmlChar *next = xmlBuildURI(running, grown ? grown : pv);
        if (grown) xmlFree(grown);
        if (pown) xmlFree(pv);
        if (!next) return fail("processing xml:base attribute - can't construct uri", running);
        xmlFree(running);
        running = next;
    }
    // An empty result means no xml:base attribute is written; this is success, not failure.
    if (!running[0]) {
        xmlFree(running);
        return true;
    }
    // Ownership passes to the owned list here. If the push fails, running is still ours and fail
    // frees it; if the next push fails, it must not be freed again, since the list already holds
    // it.
    if (!owned.push(running))
        return fail("processing xml:base attribute - can't construct attribute", running);
    if (!attrList.push({nullptr, base->ns, ux("base"), running})) {
        errMem("creating attributes list");
        return false;
    }
    return true;
}

bool Ctx::attrAxis(xmlNode *elem, bool vis) {
    attrList.clear();
    if (mode == XML_C14N_1_1) {
        const xmlAttr *lang = nullptr, *space = nullptr, *base = nullptr;
        for (xmlAttr *a = elem->properties; a; a = a->next) {
            // On a visible element the first xml:lang, xml:space and xml:base are held back,
            // because a missing one may be inherited and the base may need joining. Other xml
            // attributes, such as xml:id, take the ordinary path and are not inherited.
            if (vis && isXmlNs(a->ns)) {
                if (!lang && !std::strcmp(cs(a->name), "lang")) { lang = a; continue; }
                if (!space && !std::strcmp(cs(a->name), "space")) { space = a; continue; }
                if (!base && !std::strcmp(cs(a->name), "base")) { base = a; continue; }
            }
            if (visible(a, elem) && !addAttr(a)) return false;
        }
        if (vis) {
            const xmlNode *baseHolder = elem;
            // The nearest invisible ancestors, up to the first visible one.
            for (xmlNode *p = elem->parent; p && p->type == XML_ELEMENT_NODE && (!lang || !space || !base);
                 p = p->parent) {
                // Stopping at the first visible ancestor matters: what it carries is written on it
                // and must not be repeated here. Going upwards, the nearest invisible ancestor
                // with an attribute supplies it, as later ones are not asked once it is set.
                if (visible(p, p->parent)) break;
                if (!lang) lang = findXmlAttr(p, "lang");
                if (!space) space = findXmlAttr(p, "space");
                // Remembers where the base was found, so that fixupBase starts joining above that
                // element and does not apply its base twice.
                if (!base && (base = findXmlAttr(p, "base"))) baseHolder = p;
            }
            if (lang && !addAttr(lang)) return false;
            if (space && !addAttr(space)) return false;
            if (base && !fixupBase(base, baseHolder)) return false;
        }
    } else {
        for (xmlAttr *a = elem->properties; a; a = a->next)
            if (visible(a, elem) && !addAttr(a)) return false;
        // For Canonical XML 1.0 a visible element whose parent is left out takes over the xml
        // attributes of its ancestors. The exclusive mode skips this. The walk goes up to the
        // root, not just to the first visible ancestor.
        if (mode == XML_C14N_1_0 && vis && isVisible && elem->parent &&
            !visible(elem->parent, elem->parent->parent)) {
            for (xmlNode *p = elem->parent; p && p->type == XML_ELEMENT_NODE; p = p->parent) {
                for (xmlAttr *a = p->properties; a; a = a->next) {
                    if (!isXmlNs(a->ns)) continue;
                    bool present = false;
                    // Nearer attributes win because they are listed first. With xml:lang "fr" on
                    // the parent and "en" on the grandparent, "fr" is added and "en" is then found
                    // present and dropped.
                    for (size_t i = 0; i < attrList.size() && !present; ++i)
                        present = isXmlNs(attrList[i].ns) && same(attrList[i].name, a->name);
                    if (!present && !addAttr(a)) return false;
                }
            }
        }
    }
    return writeAttrs();
}

bool Ctx::writeAttrs() {
    sortSmall(attrList, attrLess);
    bool ok = true;
    for (const AttrItem &it : attrList) {
        bool own = false, failed = false;
        const xmlChar *v = it.value;
        if (!v) {
            // attrValue reports failure without a cause. If the count of memory reports rose
            // during the call, the failure was a lack of memory; otherwise the entity substitution
            // itself failed.
            unsigned long before = noMemoryReports();
            v = attrValue(doc, it.attr, &own, &failed);
            if (failed) {
                if (noMemoryReports() != before)
                    errMem("allocating buffer");
                else
                    errInternal("substituting entities in an attribute value");
                ok = false;
                break;
            }
        }
        put(" ", 1);
        putQName(it.ns, it.name);
        put("=\"", 2);
        putNormalized(v, Norm::Attr);
        put("\"", 1);
        if (own) xmlFree(const_cast<xmlChar *>(v));
    }
    // Reached after a failure as well, as the loop breaks instead of returning. From here on the
    // value pointers in attrList are dangling; attrAxis clears the list before using it again.
    for (xmlChar *s : owned) xmlFree(s);
    owned.clear();
    return ok;
}

bool Ctx::startElement(xmlNode *elem) {
    if (!checkRelative(elem)) return false;
    // Taken before enterScope and the namespace axis change anything, so that the frame holds the
    // state to return to. If a later step fails the frame is never pushed and nothing is undone,
    // since run gives up the whole walk.
    Frame f{elem, ns.save(), scope.size(), visible(elem, elem->parent), true, false, false};
    if (!enterScope(elem)) return false;
    f.shadowed = scope.size() > f.scopeEnd && scope[f.scopeEnd].shadow;
    if (f.visible) {
        if (parentIsDoc) {
            // Marks the element that moved the walk from before the document element to inside it,
            // so that its end, and not that of a nested element, moves it on to after.
            f.wasParentIsDoc = true;
            parentIsDoc = false;
            pos = 1;
        }
        put("<", 1);
        putQName(elem->ns, elem->name);
    }
    // Every node visible and nothing declared here: the declarations in
    // scope are the parent's, which the parent's entries on the stack
    // already render, so the axis writes nothing, and leaving the stack as
    // the parent left it gives the children the same entries to search.
    const Frame *parent = frames.empty() ? nullptr : &frames.back();
    // A shadowed parent rules this out: its shadow entry did not count for the parent itself but
    // does for its children, so the two see different declarations. The exclusive mode is ruled
    // out because there the output depends on the namespaces each element uses.
    bool inherit = !isVisible && mode != XML_C14N_EXCLUSIVE_1_0 && !elem->nsDefs && parent &&
                   parent->element && parent->node == elem->parent && !parent->shadowed;
    if (!inherit) {
        bool ok = mode == XML_C14N_EXCLUSIVE_1_0 ? excNsAxis(elem, f.visible) : nsAxis(elem, f.visible);
        if (!ok) {
            errInternal("processing namespaces axis");
            return false;
        }
        // An invisible element leaves the window where it was, so its children are still compared
        // with the nearest visible ancestor.
        if (f.visible) ns.shift();
    }
    if (!attrAxis(elem, f.visible)) {
        errInternal("processing attributes axis");
        return false;
    }
    if (f.visible) put(">", 1);
    if (!frames.push(f)) {
        errMem("adding node to stack");
        return false;
    }
    return true;
}

void Ctx::endElement(const Frame &f) {
    xmlNode *elem = f.node;
    // Uses the visibility stored at the start and does not ask the callback again, so start and
    // end tags always match.
    if (f.visible) {
        put("</", 2);
        putQName(elem->ns, elem->name);
        put(">", 1);
        if (f.wasParentIsDoc) {
            parentIsDoc = true;
            pos = 2;
        }
    }
    // Comes after the end tag and runs for invisible elements too, since enterScope pushed their
    // declarations whether or not they are written.
    ns.restore(f.saved);
    (void)scope.resize(f.scopeEnd);
    --depth;
}

// One node of a list that is not an element; false on failure.
bool Ctx::processNode(xmlNode *cur) {
    switch (cur->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            // Character data sections go through the same path as text: the markers disappear and
            // the content is escaped.
            if (cur->content && visible(cur, cur->parent)) putNormalized(cur->content, Norm::Text);
            return true;
        case XML_PI_NODE:
            if (!visible(cur, cur->parent)) return true;
            // The newline separates top-level nodes from the document element without adding one
            // inside it: before the element it follows the instruction, after the element it comes
            // first.
            put(pos == 2 ? "\n<?" : "<?");
            putName(cur->name);
            // The space after the target is written just when there is content, so an empty
            // instruction comes out as "<?name?>".
            if (cur->content && cur->content[0]) {
                put(" ", 1);
                putNormalized(cur->content, Norm::Other);
            }
            put(pos == 0 ? "?>\n" : "?>");
            return true;
        case XML_COMMENT_NODE:
            if (!withComments || !visible(cur, cur->parent)) return true;
            put(pos == 2 ? "\n<!--" : "<!--");
            if (cur->content) putNormalized(cur->content, Norm::Other);
            put(pos == 0 ? "-->\n" : "-->");
            return true;
        case XML_ATTRIBUTE_NODE: errInvalidNode(cur, "XML_ATTRIBUTE_NODE"); return false;
        // Entity references must have been replaced in the tree beforehand; one met in element
        // content fails the canonicalization. In attribute values they are substituted by
        // attrValue.
        case XML_ENTITY_REF_NODE: errInvalidNode(cur, "XML_ENTITY_REF_NODE"); return false;
        case XML_ENTITY_NODE: errInvalidNode(cur, "XML_ENTITY_NODE"); return false;
        case XML_NAMESPACE_DECL: errInvalidNode(cur, "XML_NAMESPACE_DECL"); return false;
        case XML_DOCUMENT_TYPE_NODE:
        case XML_NOTATION_NODE:
        case XML_DTD_NODE:
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END:
            // The document type and its declarations are not part of the canonical form and are
            // skipped without a report, as are the XInclude markers.
            return true;
        default:
            errUnknownNode(cur);
            return false;
    }
}

bool Ctx::run() {
    pos = 0;
    parentIsDoc = true;
    xmlNode *cur = doc->children;
    for (;;) {
        // The end of a sibling list. The innermost open node is closed and the walk goes on with
        // its next sibling; with no open node left, the document is done. The frame is copied out
        // because pop ends its life on the stack.
        if (!cur) {
            if (frames.empty()) return true;
            Frame f = frames.back();
            frames.pop();
            if (f.element) endElement(f);
            cur = f.node->next;
            continue;
        }
        switch (cur->type) {
            case XML_ELEMENT_NODE:
                if (!startElement(cur)) {
                    errInternal("processing childrens list");
                    return false;
                }
                // A null child list is fine: the next round closes the element at once, which
                // gives a start and an end tag for an empty element.
                cur = cur->children;
                continue;
            case XML_DOCUMENT_NODE:
            case XML_DOCUMENT_FRAG_NODE:
            case XML_HTML_DOCUMENT_NODE:
                pos = 0;
                parentIsDoc = true;
                if (!frames.push({cur, ns.save(), scope.size(), false, false, false, false})) {
                    errMem("adding node to stack");
                    return false;
                }
                cur = cur->children;
                continue;
            default:
                if (!processNode(cur)) {
                    // At the top level execute adds the closing report itself, so this one is
                    // raised just for nodes below an open one.
                    if (!frames.empty()) errInternal("processing childrens list");
                    return false;
                }
                cur = cur->next;
        }
    }
}

}  // namespace

// The node-set rule: a NULL set or node is visible; a namespace declaration
// is tested as the XPath namespace node of its element.
int nodeSetVisible(void *user, xmlNode *node, xmlNode *parent) {
    auto *set = static_cast<xmlNodeSet *>(user);
    // A null set selects everything. xmlC14NDocSaveTo avoids the callback in that case, but the
    // rule also holds for a caller who passes this function directly.
    if (!set || !node) return 1;
    if (node->type != XML_NAMESPACE_DECL) return xmlXPathNodeSetContains(set, node);
    auto *decl = reinterpret_cast<xmlNs *>(node);
    xmlNs copy = *decl;
    xmlNode *elem = parent;
    if (elem && elem->type == XML_ATTRIBUTE_NODE) elem = elem->parent;
    // In an XPath node-set a namespace node is a copy of the declaration whose next field points
    // to its element, so one is built in that form for the lookup. It lives on the stack and is
    // used for this call alone; the tree's record is not changed.
    copy.next = reinterpret_cast<xmlNs *>(elem);
    copy.type = XML_NAMESPACE_DECL;
    return xmlXPathNodeSetContains(set, reinterpret_cast<xmlNode *>(&copy));
}

int execute(xmlDoc *doc, xmlC14NIsVisibleCallback cb, void *user, int mode, xmlChar **incl,
            int withComments, xmlOutputBuffer *buf) {
    if (!doc || !buf) {
        errParam("executing c14n");
        return -1;
    }
    if (mode < 0 || mode > XML_C14N_1_1) {
        errParam("invalid mode for executing c14n");
        return -1;
    }
    // Canonical XML is defined as UTF-8, so a buffer that would convert the bytes is refused
    // before anything is written.
    if (buf->encoder) {
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_C14N,
                        XML_C14N_REQUIRES_UTF8, XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0,
                        0, "xmlC14NExecute: output buffer encoder != NULL but C14N requires UTF8 output\n");
        return -1;
    }
    bool ok, lost;
    {
        // The inner block ends the context, and with it the sink, before the buffer is used
        // directly again. outputFailed is called even if the walk failed, so the sink's window is
        // always flushed.
        Ctx ctx(doc, cb, user, mode, incl, withComments, buf);
        ok = ctx.run();
        lost = ctx.outputFailed();
    }
    if (!ok) {
        errInternal("processing docs children list");
        return -1;
    }
    int ret = xmlOutputBufferFlush(buf);
    // A failed write can show up in three places: the flush just made, the sink during the walk,
    // or the buffer's own error field. Any of them turns the result into -1.
    if (ret < 0 || lost || buf->error) {
        errInternal("flushing output buffer");
        return -1;
    }
    return ret;
}

}  // namespace ostrel::c14n

using namespace ostrel;

extern "C" {

int xmlC14NExecute(xmlDocPtr doc, xmlC14NIsVisibleCallback is_visible_callback,
                             void *user_data, int mode, xmlChar **inclusive_ns_prefixes,
                             int with_comments, xmlOutputBufferPtr buf) {
    xmlInitParser();
    return c14n::execute(doc, is_visible_callback, user_data, mode, inclusive_ns_prefixes,
                         with_comments, buf);
}

int xmlC14NDocSaveTo(xmlDocPtr doc, xmlNodeSetPtr nodes, int mode,
                               xmlChar **inclusive_ns_prefixes, int with_comments,
                               xmlOutputBufferPtr buf) {
    // Without a set every node is visible, which needs no callback.
    return xmlC14NExecute(doc, nodes ? c14n::nodeSetVisible : nullptr, nodes, mode,
                          inclusive_ns_prefixes, with_comments, buf);
}

int xmlC14NDocDumpMemory(xmlDocPtr doc, xmlNodeSetPtr nodes, int mode,
                                   xmlChar **inclusive_ns_prefixes, int with_comments,
                                   xmlChar **doc_txt_ptr) {
    // Checked before anything else, because the result pointer is cleared next; on every later
    // failure the caller finds null there.
    if (!doc_txt_ptr) {
        c14n::errParam("dumping doc to memory");
        return -1;
    }
    *doc_txt_ptr = nullptr;
    xmlOutputBuffer *buf = xmlAllocOutputBuffer(nullptr);
    if (!buf) {
        c14n::errMem("creating output buffer");
        return -1;
    }
    int ret = xmlC14NDocSaveTo(doc, nodes, mode, inclusive_ns_prefixes, with_comments, buf);
    if (ret < 0) {
        xmlOutputBufferClose(buf);
        return -1;
    }
    size_t size = xmlOutputBufferGetSize(buf);
    const xmlChar *content = xmlOutputBufferGetContent(buf);
    // The length is returned as an int, so a larger result is refused instead of being cut short.
    if (size > INT_MAX || !content) {
        xmlOutputBufferClose(buf);
        c14n::errMem("copying canonicalized document");
        return -1;
    }
    *doc_txt_ptr = dupBytes(content, size);
    // The content belongs to the buffer, so it is copied before this call releases it. The copy is
    // then the caller's to free.
    xmlOutputBufferClose(buf);
    if (!*doc_txt_ptr) {
        c14n::errMem("copying canonicalized document");
        return -1;
    }
    return static_cast<int>(size);
}

int xmlC14NDocSave(xmlDocPtr doc, xmlNodeSetPtr nodes, int mode,
                             xmlChar **inclusive_ns_prefixes, int with_comments,
                             const char *filename, int compression) {
    if (!filename) {
        c14n::errParam("saving doc");
        return -1;
    }
    // A negative level asks for the library's global default.
    if (compression < 0) compression = xmlGetCompressMode();
    xmlOutputBuffer *buf = xmlOutputBufferCreateFilename(filename, nullptr, compression);
    if (!buf) {
        c14n::errInternal("creating output buffer");
        return -1;
    }
    int ret = xmlC14NDocSaveTo(doc, nodes, mode, inclusive_ns_prefixes, with_comments, buf);
    // Closed on failure as well, so the buffer is released either way. Bytes may be written as
    // late as this call, which is why its result is checked and returned instead of the one from
    // the save.
    int closed = xmlOutputBufferClose(buf);
    if (ret < 0 || closed < 0) return -1;
    return closed;
}

}  // extern "C"
