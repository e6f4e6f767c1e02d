// RELAX NG: the restrictions on the simplified grammar (forbidden
// ancestor paths, content types, attribute and interleave conflicts),
// name-class tests and the datatype libraries.
#include "valid/relaxng_internal.hpp"

#include "core/error.hpp"
#include "text/xstr.hpp"

#include <ostrel/tree.h>

#include <algorithm>
#include <cstring>

namespace ostrel::rng {

namespace {

using CStr = const xmlChar *;
inline const char *S(CStr s) { return s ? cs(s) : ""; }

// A name that no instance can carry: stands for "any other name".
const xmlChar kOther[] = {0x01, 0};

bool streq(CStr a, CStr b) {
    // A null string and an empty one compare equal, so a name class without a namespace matches
    // whether it holds null or "".
    if (!a) a = ux("");
    if (!b) b = ux("");
    return std::strcmp(cs(a), cs(b)) == 0;
}

// Walk context bits.
enum : unsigned {
    // firstVisit packs these bits under the definition's address in a field of seven bits, which
    // the largest value, 64, just fills. A further bit needs a wider shift there, or two different
    // contexts could share a key and one of them go unchecked.
    kInAttr = 1,
    kInList = 2,
    kInExcept = 4,
    kInOneOrMore = 8,
    kInOneOrMoreGroup = 16,
    kInOneOrMoreInterleave = 32,
    kInStart = 64,
};

// Bound on the work of the checks, so that a grammar built to explode
// (a deep DAG of shared choices) is refused instead of hanging.
constexpr long kBudget = 20000000;

// Checks one simplified grammar. run walks the start pattern, then takes the elements met on the
// way from a work list; walk carries the ancestors down as context bits, contentType grades a
// content from the leaves up, and attrsOf and elemsOf gather the name classes that overlapAny
// compares. Reports go to the parser context, while failed_ decides the answer. An object serves
// one run, since its budget, visited set and failure mark are not reset; the marks left on the
// definitions outlive it.
class Checker {
public:
    Checker(xmlRelaxNGParserCtxtPtr c) : c_(c) {}
    bool run(xmlRelaxNGPtr s);

private:
    xmlRelaxNGParserCtxtPtr c_;
    long budget_ = kBudget;
    bool exhausted_ = false;
    // Also set, without a message, when a list cannot grow: a check that lost a name must not let
    // the grammar pass.
    bool failed_ = false;
    Vec<xmlRelaxNGDefinePtr> elements_;
    Vec<uint64_t> seen_;  // open-addressed set of (definition, context)
    size_t seenCount_ = 0;

    template <typename... A>
    void err(xmlNodePtr node, int code, const char *fmt, A... args) {
        failed_ = true;
        parseError(c_, node, code, fmt, args...);
    }
    int depth_ = 0;
    // Counts one level of recursion; false past the bound (the grammar is
    // refused once, as too complex).
    struct Nest {
        Checker *c;
        bool ok;
        explicit Nest(Checker *cc) : c(cc), ok(++cc->depth_ <= 4000) {
            // Emptying the budget makes the next spend fail, so the depth limit and the work limit
            // share one message and one way to stop. The method that made the Nest must still test
            // ok, spend and return.
            if (!ok) c->budget_ = 0;
        }
        // A refused level was counted too, so it is taken back the same way and depth_ stays
        // balanced.
        ~Nest() { --c->depth_; }
    };
    bool spend() {
        if (--budget_ > 0) return true;
        // The recursion unwinds through many callers that spend again, so this latch keeps the
        // report to one. Going through err also sets failed_, which lets the methods return
        // harmless defaults once the budget is gone.
        if (!exhausted_) {
            exhausted_ = true;
            err(nullptr, OSTREL_RNGP_FORBIDDEN, "Grammar too complex to check its restrictions\n");
        }
        return false;
    }
    bool firstVisit(xmlRelaxNGDefinePtr d, unsigned flags);
    void walk(xmlRelaxNGDefinePtr d, unsigned flags, xmlRelaxNGDefinePtr elem);
    int contentType(xmlRelaxNGDefinePtr d);
    void attrsOf(xmlRelaxNGDefinePtr d, Vec<const NameClass *> &out);
    void elemsOf(xmlRelaxNGDefinePtr d, Vec<const NameClass *> &out, bool &text);
    bool overlapAny(const Vec<const NameClass *> &a, const Vec<const NameClass *> &b);
    void forbid(xmlRelaxNGDefinePtr d, const char *path, int code) {
        err(d->node, code, "Found forbidden pattern %s\n", path);
    }
};

bool Checker::firstVisit(xmlRelaxNGDefinePtr d, unsigned flags) {
    uint64_t key = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(d)) << 7) | flags;
    // The top bit keeps a key from being zero, the value that marks a free slot.
    key |= 1ull << 63;
    // The table stays at most half full, so the probe loops below are sure to meet a free slot.
    // With 1024 slots and 512 keys, (512 + 1) * 2 = 1026 exceeds 1024 and the table doubles to
    // 2048.
    if ((seenCount_ + 1) * 2 > seen_.size()) {
        Vec<uint64_t> old(std::move(seen_));
        if (!seen_.resize(old.size() ? old.size() * 2 : 1024)) {
            // The old table goes back in place, so keys already recorded still stop repeated
            // walks.
            seen_ = std::move(old);
            return true;  // no memory for the set: walk again, correctness unaffected
        }
        for (uint64_t k : old) {
            if (!k) continue;
            // The shift binds tighter than the mask. Masking with size - 1 needs a power of two,
            // which holds because the size starts at 1024 and only doubles.
            size_t i = (k * 0x9E3779B97F4A7C15ull) >> 20 & (seen_.size() - 1);
            while (seen_[i]) i = (i + 1) & (seen_.size() - 1);
            seen_[i] = k;
        }
    }
    size_t i = (key * 0x9E3779B97F4A7C15ull) >> 20 & (seen_.size() - 1);
    while (seen_[i]) {
        if (seen_[i] == key) return false;
        i = (i + 1) & (seen_.size() - 1);
    }
    seen_[i] = key;
    seenCount_++;
    return true;
}

// Content types: 0 empty, 1 complex, 2 simple, -1 none.
int Checker::contentType(xmlRelaxNGDefinePtr d) {
    Nest nest(this);
    if (!nest.ok) { spend(); return 0; }
    if (!spend()) return 0;
    switch (d->type) {
    case kValue:
    // Data inside a list is not graded here, so a list of several values counts as one simple
    // content.
    case kData:
    case kList:
        return 2;
    case kText:
    // An element counts as complex whatever it holds; run grades its own content separately. In
    // the same way an attribute counts as empty here, and walk grades its value.
    case kElement:
        return 1;
    case kEmpty:
    case kNotAllowed:
    case kAttribute:
        return 0;
    default:
        break;
    }
    // The result is kept in depth, offset by 2 so that zero can mean not yet graded: -1 is stored
    // as 1, empty as 2, complex as 3, simple as 4. Shared patterns are thus graded once, provided
    // depth is zero before the checks.
    if (d->depth) return d->depth - 2;
    int r;
    int a = contentType(d->content);
    // Simple content cannot repeat outside a list: oneOrMore over data gives -1, over text it
    // stays 1.
    if (d->type == kOneOrMore) {
        r = (a < 0 || a == 2) ? -1 : a;
    } else {
        int b = contentType(d->next);
        // An error in either operand spreads upward. A choice takes the larger grade, so text or
        // data gives 2. A group or interleave accepts an empty side, so an attribute beside data
        // gives 2, but text beside data, 1 and 2, gives -1.
        if (a < 0 || b < 0)
            r = -1;
        else if (d->type == kChoice)
            r = a > b ? a : b;
        else if (a == 0 || b == 0)
            r = a > b ? a : b;
        else if (a == 1 && b == 1)
            r = 1;
        else
            r = -1;
    }
    d->depth = r + 2;
    return r;
}

// Collects the attributes that belong to the same element as d: it stops at elements, lists and
// data. Nothing is remembered between calls, so a pattern shared by several parents is spent for
// again on each path.
void Checker::attrsOf(xmlRelaxNGDefinePtr d, Vec<const NameClass *> &out) {
    Nest nest(this);
    if (!nest.ok) { spend(); return; }
    if (!spend()) return;
    switch (d->type) {
    case kAttribute:
        if (!out.push(d->nameClass)) failed_ = true;
        return;
    case kChoice:
    case kGroup:
    case kInterleave:
        // Both branches of a choice go into one list without being compared. Only the operands of
        // a group or interleave are, so a choice between two attributes of the same name is no
        // conflict.
        attrsOf(d->content, out);
        attrsOf(d->next, out);
        return;
    case kOneOrMore:
        attrsOf(d->content, out);
        return;
    default:
        return;
    }
}

// Counterpart of attrsOf for child elements. Text has no name class, so it comes back through the
// flag, which is only ever raised and must start out false.
void Checker::elemsOf(xmlRelaxNGDefinePtr d, Vec<const NameClass *> &out, bool &text) {
    Nest nest(this);
    if (!nest.ok) { spend(); return; }
    if (!spend()) return;
    switch (d->type) {
    case kElement:
        if (!out.push(d->nameClass)) failed_ = true;
        return;
    case kText:
        text = true;
        return;
    case kChoice:
    case kGroup:
    case kInterleave:
        elemsOf(d->content, out, text);
        elemsOf(d->next, out, text);
        return;
    case kOneOrMore:
        elemsOf(d->content, out, text);
        return;
    default:
        return;
    }
}

// Whether a class of a and a class of b share a name.  Plain names meet
// through a sorted list (names are interned, so pointers compare); the
// open classes are tested against every class of the other side.
bool Checker::overlapAny(const Vec<const NameClass *> &a, const Vec<const NameClass *> &b) {
    struct Key {
        const xmlChar *local, *ns;
        bool operator<(const Key &o) const { return local != o.local ? local < o.local : ns < o.ns; }
        bool operator==(const Key &o) const { return local == o.local && ns == o.ns; }
    };
    auto plain = [](const NameClass *nc) { return nc && nc->kind == kNcName; };
    // An empty namespace string becomes null, since the keys compare pointers and the two forms of
    // "no namespace" would otherwise differ.
    auto key = [](const NameClass *nc) { return Key{nc->local, nc->ns && *nc->ns ? nc->ns : nullptr}; };
    Vec<Key> names;
    for (const NameClass *x : a)
        if (plain(x) && !names.push(key(x))) failed_ = true;
    std::sort(names.begin(), names.end());
    for (const NameClass *y : b) {
        // False here means the work was cut short, not that the classes are disjoint; the run has
        // failed by then.
        if (!spend()) return false;
        if (plain(y)) {
            Key k = key(y);
            const Key *at = std::lower_bound(names.begin(), names.end(), k);
            if (at != names.end() && *at == k) return true;
        }
    }
    for (const NameClass *x : a)
        for (const NameClass *y : b) {
            // Two plain names were settled by the sorted list. Skipping them before spending keeps
            // large lists of simple names from using up the budget.
            if (plain(x) && plain(y)) continue;
            if (!spend()) return false;
            if (ncOverlap(x, y)) return true;
        }
    return false;
}

// Decides by kind alone: an except part removes names but still leaves the class open, and one
// open branch is enough to make a choice open.
bool infinite(const NameClass *nc) {
    if (!nc) return false;
    if (nc->kind == kNcAnyName || nc->kind == kNcNsName) return true;
    if (nc->kind == kNcChoice) return infinite(nc->left) || infinite(nc->right);
    return false;
}
bool hasAnyName(const NameClass *nc) {
    if (!nc) return false;
    if (nc->kind == kNcAnyName) return true;
    if (nc->kind == kNcChoice) return hasAnyName(nc->left) || hasAnyName(nc->right);
    return false;
}

// Reports the patterns that may not stand under the ancestors recorded in flags. It follows
// content within one element and stops at child elements; elem is the element being walked, null
// for the start, and serves only the messages.
void Checker::walk(xmlRelaxNGDefinePtr d, unsigned flags, xmlRelaxNGDefinePtr elem) {
    Nest nest(this);
    if (!nest.ok) { spend(); return; }
    // The visited test includes the context: a pattern shared by a list and a group must be walked
    // under both, because what is forbidden depends on the ancestors.
    if (!spend() || !firstVisit(d, flags)) return;
    switch (d->type) {
    case kAttribute: {
        if (flags & kInAttr) forbid(d, "attribute//attribute", 1067);
        if (flags & kInExcept) forbid(d, "data/except//attribute", 1069);
        if (flags & kInList) forbid(d, "list//attribute", 1078);
        // The order of the ancestors matters. In oneOrMore over group over attribute the bits grow
        // from 8 to 24 and this test fires; in group over oneOrMore over attribute only 8 is set
        // and the attribute is allowed.
        if (flags & kInOneOrMoreGroup) forbid(d, "oneOrMore//group//attribute", 1086);
        if (flags & kInOneOrMoreInterleave) forbid(d, "oneOrMore//interleave//attribute", 1087);
        if (flags & kInStart) forbid(d, "start//attribute", 1088);
        // An open name class can match many attributes, so it is accepted only where repetition is
        // possible.
        if (!(flags & kInOneOrMore) && infinite(d->nameClass)) {
            if (hasAnyName(d->nameClass))
                err(d->node, 1000, "Found anyName attribute without oneOrMore ancestor\n");
            else
                err(d->node, 1056, "Found nsName attribute without oneOrMore ancestor\n");
        }
        // The attribute itself grades as empty in contentType, so an error inside its value would
        // go unnoticed without this test.
        if (contentType(d->content) < 0)
            err(d->node, 1015, "Element %s attributes have a content type error\n",
                elem && elem->name ? S(elem->name) : "?");
        walk(d->content, flags | kInAttr, elem);
        return;
    }
    case kElement:
        if (flags & kInAttr) forbid(d, "attribute//element(ref)", 1068);
        if (flags & kInExcept) forbid(d, "data/except//element(ref)", 1070);
        if (flags & kInList) forbid(d, "list//element(ref)", 1079);
        // The mark is set before queueing, so an element reached by several paths, or from its own
        // content, is queued once. This is what ends the loop in run for recursive grammars.
        if (!(d->flags & kFlagCheckedNone)) {
            d->flags |= kFlagCheckedNone;
            if (!elements_.push(d)) failed_ = true;
        }
        return;
    case kList:
        if (flags & kInExcept) forbid(d, "data/except//list", 1074);
        if (flags & kInList) forbid(d, "list//list", 1081);
        if (flags & kInStart) forbid(d, "start//list", 1093);
        walk(d->content, flags | kInList, elem);
        return;
    case kText:
        if (flags & kInExcept) forbid(d, "data/except//text", 1077);
        if (flags & kInList) forbid(d, "list//text", 1083);
        if (flags & kInStart) forbid(d, "start//text", 1095);
        return;
    case kData:
        if (flags & kInStart) forbid(d, "start//data", OSTREL_RNGP_FORBIDDEN);
        // The start bit is dropped because start//data was reported just above; keeping it would
        // add a second report for the patterns inside the except.
        if (d->except) walk(d->except, (flags & ~kInStart) | kInExcept, elem);
        return;
    case kValue:
        if (flags & kInStart) forbid(d, "start//value", OSTREL_RNGP_FORBIDDEN);
        return;
    case kEmpty:
        if (flags & kInExcept) forbid(d, "data/except//empty", 1071);
        if (flags & kInStart) forbid(d, "start//empty", 1090);
        return;
    case kNotAllowed:
        return;
    case kChoice:
        walk(d->content, flags, elem);
        walk(d->next, flags, elem);
        return;
    case kOneOrMore:
        if (flags & kInExcept) forbid(d, "data/except//oneOrMore", 1075);
        if (flags & kInStart) forbid(d, "start//oneOrMore", 1094);
        walk(d->content, flags | kInOneOrMore, elem);
        return;
    case kGroup:
    case kInterleave: {
        bool group = d->type == kGroup;
        if (flags & kInExcept) forbid(d, group ? "data/except//group" : "data/except//interleave", group ? 1072 : 1073);
        if (!group && (flags & kInList)) forbid(d, "list//interleave", 1080);
        if (flags & kInStart)
            forbid(d, group ? "start//group" : "start//interleave", group ? 1091 : OSTREL_RNGP_FORBIDDEN);
        unsigned f = flags;
        // Only a group or interleave that already lies under a oneOrMore sets its bit, which then
        // stays set for everything below it.
        if (flags & kInOneOrMore) f |= group ? kInOneOrMoreGroup : kInOneOrMoreInterleave;
        walk(d->content, f, elem);
        walk(d->next, f, elem);
        // Attributes of the two operands must not overlap.
        Vec<const NameClass *> a, b;
        // The operands are gathered apart, so a clash shows only across them: a choice of a and b
        // grouped with another a gives the lists {a, b} and {a}, which conflict.
        attrsOf(d->content, a);
        attrsOf(d->next, b);
        if (overlapAny(a, b)) {
            if (group)
                err(d->node, 1040, "Attributes conflicts in group\n");
            else
                err(d->node, 1001, "Attributes conflicts in interleave\n");
        }
        if (!group) {
            Vec<const NameClass *> ea, eb;
            bool ta = false, tb = false;
            elemsOf(d->content, ea, ta);
            elemsOf(d->next, eb, tb);
            // Text may occur in one operand only. With text on both sides the name comparison is
            // skipped, as the conflict is already certain.
            if ((ta && tb) || overlapAny(ea, eb)) err(d->node, 1021, "Element or text conflicts in interleave\n");
        }
        return;
    }
    default:
        return;
    }
}

// Returns true only if nothing was reported and no list failed to grow.
bool Checker::run(xmlRelaxNGPtr s) {
    walk(s->start, kInStart, nullptr);
    // Contents are walked from this list rather than by recursion, so nested elements do not add
    // to the depth count.
    while (!elements_.empty() && !exhausted_) {
        xmlRelaxNGDefinePtr e = elements_.back();
        elements_.pop();
        if (!e->simple) continue;
        if (contentType(e->simple) < 0)
            err(e->node, 1016, "Element %s has a content type error\n", e->name ? S(e->name) : "?");
        // The context starts again at zero: a oneOrMore, list or start outside an element places
        // no restriction on what the element contains.
        walk(e->simple, 0, e);
    }
    return !failed_;
}

// Representative names of a class: each named name, and for the open
// classes a name that no instance has, in the class's namespace or none.
void representatives(const NameClass *nc, Vec<const NameClass *> &out, Vec<CStr> &ns, Vec<CStr> &local) {
    if (!nc) return;
    switch (nc->kind) {
    case kNcName:
        (void)ns.push(nc->ns);
        (void)local.push(nc->local);
        break;
    case kNcNsName:
        (void)ns.push(nc->ns);
        (void)local.push(kOther);
        // The excepted names are candidates too, because another class may contain just those;
        // ncOverlap then tests each candidate against both classes.
        representatives(nc->except, out, ns, local);
        break;
    case kNcAnyName:
        (void)ns.push(kOther);
        (void)local.push(kOther);
        representatives(nc->except, out, ns, local);
        break;
    case kNcChoice:
        representatives(nc->left, out, ns, local);
        representatives(nc->right, out, ns, local);
        break;
    default:
        break;
    }
}

}  // namespace

bool checkRestrictions(xmlRelaxNGParserCtxtPtr ctxt, xmlRelaxNGPtr schema) {
    Checker c(ctxt);
    return c.run(schema);
}

// Decides membership from the class tree, taking an except part as a subtraction: anyName except x
// contains y but not x. A null class contains nothing.
bool ncContains(const NameClass *nc, const xmlChar *ns, const xmlChar *local) {
    if (!nc) return false;
    switch (nc->kind) {
    case kNcName:
        return streq(nc->local, local) && streq(nc->ns, ns);
    case kNcAnyName:
        return !nc->except || !ncContains(nc->except, ns, local);
    case kNcNsName:
        return streq(nc->ns, ns) && (!nc->except || !ncContains(nc->except, ns, local));
    case kNcChoice:
        return ncContains(nc->left, ns, local) || ncContains(nc->right, ns, local);
    default:
        return false;
    }
}

// Tests a finite set of sample names instead of comparing the classes as sets. For nsName u except
// x against the name x in u, the samples are the unnamed other in u, which only the first class
// contains, and x, which only the second does, so there is no overlap.
bool ncOverlap(const NameClass *a, const NameClass *b) {
    Vec<const NameClass *> unused;
    Vec<CStr> ns, local;
    representatives(a, unused, ns, local);
    representatives(b, unused, ns, local);
    // The two lists run in parallel: entry i of each forms one sample name.
    for (size_t i = 0; i < ns.size() && i < local.size(); ++i)
        if (ncContains(a, ns[i], local[i]) && ncContains(b, ns[i], local[i])) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Datatype libraries.

int dataAllows(xmlRelaxNGDefinePtr d, const xmlChar *text, xmlNodePtr node) {
    if (d->library == kLibBuiltin) return 1;
    if (d->library != kLibXsd || !d->xsdType) return 0;
    // Every text is a string, a normalizedString and a token.
    int bt = d->xsdType->builtInType;
    // Facets rule out this shortcut, since a length or pattern can still refuse the text.
    if (!d->facets && (bt == XML_XSD_STRING || bt == XML_XSD_NORMSTRING || bt == XML_XSD_TOKEN)) return 1;
    xmlSchemaValPtr val = nullptr;
    int r = xmlSchemaValPredefTypeNode(d->xsdType, text, &val, node);
    if (r != 0) {
        if (val) xmlSchemaFreeValue(val);
        // A negative result is an internal failure and stays apart from a text that merely does
        // not fit the type.
        return r < 0 ? -1 : 0;
    }
    int ok = 1;
    // The facets are joined by "and", so the first refusal or failure ends the loop and fixes the
    // result.
    for (xmlSchemaFacetPtr f = d->facets; f && ok == 1; f = f->next) {
        int fr;
        if (f->type == XML_XSD_KIND_FACET_WHITESPACE) continue;
        if (f->type == XML_XSD_KIND_FACET_LENGTH || f->type == XML_XSD_KIND_FACET_MINLENGTH ||
            f->type == XML_XSD_KIND_FACET_MAXLENGTH) {
            unsigned long len = 0;
            // Length facets have their own call, which also reports the measured length; only its
            // verdict is used here.
            fr = xmlSchemaValidateLengthFacet(d->xsdType, f, text, val, &len);
        } else {
            fr = xmlSchemaValidateFacet(d->xsdType, f, text, val);
        }
        if (fr != 0) ok = fr < 0 ? -1 : 0;
    }
    if (val) xmlSchemaFreeValue(val);
    return ok;
}

int valueEquals(xmlRelaxNGDefinePtr d, const xmlChar *text, xmlNodePtr node) {
    if (d->library == kLibBuiltin) {
        // The built-in string type compares the text exactly. Otherwise blanks are collapsed
        // first, so " a  b " equals "a b", and a failed allocation gives -1 rather than a
        // mismatch.
        if (xmlStrEqual(d->name, ux("string")))
            return streq(d->value, text) ? 1 : 0;
        xmlChar *a = collapse(d->value);
        xmlChar *b = collapse(text);
        int r = (a && b) ? (streq(a, b) ? 1 : 0) : -1;
        if (a) xmlFree(a);
        if (b) xmlFree(b);
        return r;
    }
    if (d->library != kLibXsd || !d->xsdType) return 0;
    xmlSchemaValPtr val = nullptr;
    int r = xmlSchemaValPredefTypeNode(d->xsdType, text, &val, node);
    // Text that is not valid for the type cannot equal the value, so it answers 0 before any
    // comparison.
    if (r != 0) {
        if (val) xmlSchemaFreeValue(val);
        return r < 0 ? -1 : 0;
    }
    int eq;
    if (d->val && val) {
        // Compares the computed values, not their spelling. Any result other than zero, including
        // one for values that cannot be ordered, counts as different.
        eq = xmlSchemaCompareValues(d->val, val) == 0 ? 1 : 0;
    } else {
        // Types without a value record compare by their text, whitespace
        // handled as the type's whiteSpace facet says.
        int bt = XML_XSD_STRING + 1;
        for (xmlSchemaTypePtr ty = d->xsdType; ty; ty = ty->baseType)
            if (ty->builtInType == XML_XSD_STRING || ty->builtInType == XML_XSD_NORMSTRING) {
                bt = ty->builtInType;
                break;
            }
        xmlChar *a = bt == XML_XSD_STRING ? xmlStrdup(d->value)
                     : bt == XML_XSD_NORMSTRING ? xmlSchemaWhiteSpaceReplace(d->value) : collapse(d->value);
        xmlChar *b = bt == XML_XSD_STRING ? xmlStrdup(text)
                     : bt == XML_XSD_NORMSTRING ? xmlSchemaWhiteSpaceReplace(text) : collapse(text);
        // xmlSchemaWhiteSpaceReplace answers NULL when nothing changes.
        const xmlChar *ca = a ? a : d->value, *cb = b ? b : text;
        eq = streq(ca, cb) ? 1 : 0;
        if (a) xmlFree(a);
        if (b) xmlFree(b);
    }
    if (val) xmlSchemaFreeValue(val);
    return eq;
}

}  // namespace ostrel::rng
