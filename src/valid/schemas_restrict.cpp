// Particle Valid (Restriction): whether the content particle of a complex
// type derived by restriction is a valid restriction of its base type's,
// case by case over the kinds of the two particles (element, wildcard,
// all, choice, sequence), after pointless particles are set aside.
#include "valid/schemas_internal.hpp"

#include <cstdio>
#include <new>

namespace ostrel::xsd {

namespace {

constexpr long long kUnb = XML_XSD_UNBOUNDED;
// Reads the kind through a plain int pointer, so it relies on the kind being the first member of
// an element declaration, wildcard or model group record alike. A null term gives 0, which no
// branch of the comparison accepts.
int kindOf(const void *p) { return p ? *static_cast<const int *>(p) : 0; }
bool isGroup(int k) { return k == XML_XSD_KIND_SEQUENCE || k == XML_XSD_KIND_CHOICE || k == XML_XSD_KIND_ALL; }

// A particle view: the particle's occurrence and term, with the children
// of a group after pointless particles are removed.  Substitution group
// heads in a base read as a choice of their members.
struct View {
    // The defaults of one occurrence matter: the substitution group members made in view() and the
    // temporary group made in ok() are left at 1..1 and set just their kind, term or kids.
    int minO = 1;
    // Kept in 64 bits so that the products and sums of occurrence counts can be formed first and
    // cut back to kUnb afterwards.
    long long maxO = 1;
    // Borrowed from the schema and not freed here. For an expanded substitution group it still
    // points to the head's element declaration while kind says choice, so decide by kind before
    // casting it.
    void *term = nullptr;
    int kind = 0;
    // Plain pointers to views owned by Restriction::all_; destroying a view releases the vector
    // but not the kids.
    Vec<View *> kids;
};

// Holds everything one comparison needs. Build the views of both particles first, check oom(),
// then call ok(); the views live until the object goes, so a view dropped from the tree by a
// collapse needs no separate release.
class Restriction {
public:
    explicit Restriction(xmlSchemaParserCtxtPtr c) : c_(c) {}
    ~Restriction() {
        // The views were placed by hand in xmlMalloc memory, so the destructor must be run
        // explicitly to release the kids vector before the block itself is returned.
        for (View *v : all_) {
            v->~View();
            xmlFree(v);
        }
    }
    // Also true when view() met its nesting limit, so the caller reports over-deep particles the
    // same way as a failed allocation.
    bool oom() const { return oom_; }
    View *view(const xmlSchemaParticle *p, bool base, int depth);
    bool ok(const View *r, const View *b, int depth);
    // Reason for a negative answer, as a pointer to a string literal. Code that tries several base
    // particles in turn saves and restores it, so that a failed attempt leaves no reason behind.
    const char *why = nullptr;

private:
    xmlSchemaParserCtxtPtr c_;
    Vec<View *> all_;
    bool oom_ = false;

    View *newView() {
        auto *v = static_cast<View *>(xmlMalloc(sizeof(View)));
        // The pointer is registered before the object is constructed. Nothing between the push and
        // the placement new can fail, so the destructor meets constructed views; when the push
        // fails the raw block is freed without a destructor call.
        if (!v || !all_.push(v)) {
            if (v) xmlFree(v);
            oom_ = true;
            return nullptr;
        }
        new (v) View();
        return v;
    }
    void addKids(View *g, const xmlSchemaModelGroup *mg, bool base, int depth);
    // The restricting range must lie inside the base range: 1..3 fits 0..5, while 1..unbounded
    // fits only a base maximum that is unbounded too. A maximum at or above kUnb counts as
    // unbounded.
    static bool rangeOk(long long rmin, long long rmax, long long bmin, long long bmax) {
        return rmin >= bmin && (bmax >= kUnb || (rmax < kUnb && rmax <= bmax));
    }
    static void totalRange(const View *v, long long *mn, long long *mx);
    static bool emptiable(const View *v);
    bool elemOk(const View *r, const View *b);
    bool elemAnyOk(const View *r, const View *b);
    bool anyAnyOk(const View *r, const View *b);
    bool recurseAny(const View *r, const View *b, int depth);
    bool recurse(const View *r, const View *b, bool lax, int depth);
    bool unordered(const View *r, const View *b, int depth);
    bool mapAndSum(const View *r, const View *b, int depth);
    bool fail(const char *w) {
        // The first reason wins, so the innermost check that failed is what the user sees, not the
        // more general message of a group around it.
        if (!why) why = w;
        return false;
    }
};

void Restriction::addKids(View *g, const xmlSchemaModelGroup *mg, bool base, int depth) {
    for (const xmlSchemaParticle *c = mg->children; c && !oom_; c = c->next) {
        int k = kindOf(c->term);
        if (!c->term) continue;
        if (isGroup(k)) {
            auto *sub = static_cast<const xmlSchemaModelGroup *>(c->term);
            // A group of the same kind occurring once adds its particles.
            if (c->minOccurs == 1 && c->maxOccurs == 1 && k == g->kind && k != XML_XSD_KIND_ALL) {
                // The nested particles go straight into g and no view is made for the inner group:
                // (a, (b, c)) is compared as (a, b, c). Without this, recurse() would look for a
                // counterpart to the inner sequence itself.
                addKids(g, sub, base, depth + 1);
                continue;
            }
            // An empty sequence or all in a sequence matches nothing.
            if (!sub->children && g->kind == XML_XSD_KIND_SEQUENCE && k != XML_XSD_KIND_CHOICE) continue;
        }
        View *v = view(c, base, depth + 1);
        // A null view means view() has already set oom_, and the loop condition then stops the
        // walk.
        if (v && !g->kids.push(v)) oom_ = true;
    }
}

View *Restriction::view(const xmlSchemaParticle *p, bool base, int depth) {
    // Bounds the recursion through view() and addKids(). The result is a null view with oom_ set,
    // which ends as -1 and not as a verdict on the schema.
    if (depth > 500) {
        oom_ = true;
        return nullptr;
    }
    View *v = newView();
    if (!v) return nullptr;
    v->minO = p->minOccurs;
    v->maxO = p->maxOccurs;
    v->term = p->term;
    v->kind = kindOf(p->term);
    if (isGroup(v->kind)) {
        // If memory runs out in here the view is returned half filled, so oom() has to be asked
        // before the tree is compared.
        addKids(v, static_cast<const xmlSchemaModelGroup *>(p->term), base, depth);
        // A group occurring once with one particle is that particle.
        if (v->minO == 1 && v->maxO == 1 && v->kids.size() == 1) return v->kids[0];
        return v;
    }
    // Expanded on the base side only, so that a restricting element may match any member of the
    // base's substitution group. The particle's own range stays on the choice: a head with 0..3
    // becomes a choice 0..3 of single elements.
    if (v->kind == XML_XSD_KIND_ELEMENT && base) {
        auto *e = static_cast<xmlSchemaElementDeclPtr>(p->term);
        if ((e->flags & XML_XSD_ELEM_SUBST_GROUP_HEAD) && e->substMembers && e->substMembers->nbItems) {
            // head | member | ...
            View *ch = v;
            ch->kind = XML_XSD_KIND_CHOICE;
            auto addElem = [&](xmlSchemaElementDeclPtr d) {
                View *m = newView();
                if (!m) return;
                m->term = d;
                // The member keeps the default range 1..1, because the repetition is already
                // carried by the surrounding choice.
                m->kind = XML_XSD_KIND_ELEMENT;
                if (!ch->kids.push(m)) oom_ = true;
            };
            addElem(e);
            for (int i = 0; i < e->substMembers->nbItems; i++)
                addElem(static_cast<xmlSchemaElementDeclPtr>(e->substMembers->items[i]));
        }
    }
    return v;
}

void Restriction::totalRange(const View *v, long long *mn, long long *mx) {
    if (!isGroup(v->kind)) {
        *mn = v->minO;
        *mx = v->maxO;
        return;
    }
    // Gives how many elements the view can match in total. A choice takes the smallest minimum and
    // largest maximum of its kids, other groups add them up, and the group's own range multiplies
    // the result. A choice 1..2 of a{1,1} and b{2,3} has 1..3 per pass and so 1..6 in total.
    long long lo = 0, hi = 0;
    bool first = true;
    for (const View *k : v->kids) {
        long long a, b;
        totalRange(k, &a, &b);
        if (v->kind == XML_XSD_KIND_CHOICE) {
            // The first kid has to set both limits; starting the comparison from lo = 0 would make
            // the minimum of every choice zero.
            if (first || a < lo) lo = a;
            if (first || b > hi) hi = b;
        } else {
            lo += a;
            // Unbounded is sticky: once one kid has no upper limit, later finite kids cannot bring
            // the sum back below kUnb.
            hi = (hi >= kUnb || b >= kUnb) ? kUnb : hi + b;
        }
        first = false;
    }
    *mn = lo * v->minO;
    *mx = (hi >= kUnb || v->maxO >= kUnb) ? (hi == 0 ? 0 : kUnb) : hi * v->maxO;
    // A large finite product is cut back to kUnb, so an enclosing group starts its own sum from a
    // value no greater than the unbounded mark.
    if (*mx > kUnb) *mx = kUnb;
}

// Tells whether the view can match nothing, which is what lets recurse() and unordered() pass over
// a base particle. One emptiable kid is enough for a choice, a sequence or all needs every kid
// emptiable, and a group without kids counts as emptiable.
bool Restriction::emptiable(const View *v) {
    if (v->minO == 0) return true;
    if (!isGroup(v->kind)) return false;
    if (v->kind == XML_XSD_KIND_CHOICE) {
        for (const View *k : v->kids)
            if (emptiable(k)) return true;
        return v->kids.empty();
    }
    for (const View *k : v->kids)
        if (!emptiable(k)) return false;
    return true;
}

// Type derivation by restriction only (extension, list and union blocked).
bool restrictsType(xmlSchemaTypePtr t, xmlSchemaTypePtr base) {
    // Climbs the base type chain from t until base is met. The step limit makes a circular chain
    // end in false instead of looping.
    for (int n = 0; t && n < 10000; n++) {
        if (t == base) return true;
        // Tested before the extension flag, so a type derived by extension is still accepted when
        // the base element has anyType.
        if (isAnyType(base)) return true;
        // The built-in anyType is its own base type, so climbing on from it would just use up the
        // step limit.
        if (isAnyType(t)) return false;
        if (t->type == XML_XSD_KIND_COMPLEX && (t->flags & XML_XSD_TYPE_DERIVATION_EXTENSION)) return false;
        if (isSimpleType(t) && isSimpleType(base)) return simpleDerivedOk(t, base);
        if (t->type == XML_XSD_KIND_BASIC && isAnySimpleType(base)) return true;
        t = t->baseType;
    }
    return false;
}

// Both terms must be element declarations, which ok() has established by kind. The checks run from
// names to types, and the first one that fails supplies the reason.
bool Restriction::elemOk(const View *r, const View *b) {
    auto *er = static_cast<xmlSchemaElementDeclPtr>(r->term);
    auto *eb = static_cast<xmlSchemaElementDeclPtr>(b->term);
    if (!xmlStrEqual(er->name, eb->name) || !xmlStrEqual(er->targetNamespace, eb->targetNamespace))
        return fail("the element names differ");
    if (!rangeOk(r->minO, r->maxO, b->minO, b->maxO)) return fail("the occurrence range is not a restriction");
    if ((er->flags & XML_XSD_ELEM_NILLABLE) && !(eb->flags & XML_XSD_ELEM_NILLABLE))
        return fail("the element is nillable but the base element is not");
    if (eb->flags & XML_XSD_ELEM_FIXED) {
        if (!(er->flags & XML_XSD_ELEM_FIXED)) return fail("the base element has a fixed value");
        // The values are compared under the base element's type: the type itself when simple, else
        // the simple type of its content, or null when there is neither.
        xmlSchemaTypePtr vt = eb->subtypes && isSimpleType(eb->subtypes) ? eb->subtypes
                            : eb->subtypes ? eb->subtypes->contentTypeDefinition : nullptr;
        bool same = sameValueConstraint(c_, vt, er->value, eb->value, er->node);
        if (!same) return fail("the fixed values differ");
    }
    int blocks = XML_XSD_ELEM_BLOCK_EXTENSION | XML_XSD_ELEM_BLOCK_RESTRICTION | XML_XSD_ELEM_BLOCK_SUBSTITUTION;
    // Keeps the bits that are set in B and missing in R. If the base blocks extension and
    // restriction and R blocks only extension, the restriction bit is left over and the check
    // fails; extra blocks in R are fine.
    if ((eb->flags & blocks) & ~(er->flags & blocks)) return fail("the disallowed substitutions are not a superset");
    // Identity constraints: R's must be a subset of B's.
    for (auto *ci = static_cast<xmlSchemaIdentityConstraintPtr>(er->idcs); ci; ci = ci->next) {
        bool found = false;
        for (auto *cb = static_cast<xmlSchemaIdentityConstraintPtr>(eb->idcs); cb; cb = cb->next)
            if (ci == cb || (xmlStrEqual(ci->name, cb->name) && xmlStrEqual(ci->targetNamespace, cb->targetNamespace)))
                found = true;
        if (!found) return fail("the identity constraints are not a subset");
    }
    // The same declaration on both sides needs no type check, and a declaration whose type is
    // missing is passed over.
    if (er->subtypes && eb->subtypes && er != eb && !restrictsType(er->subtypes, eb->subtypes))
        return fail("the element's type is not derived by restriction from the base element's type");
    return true;
}

bool wildcardAllows(const xmlSchemaWildcard *w, const xmlChar *ns) {
    if (w->any) return true;
    // A negated wildcard refuses the namespace it names and also elements without a namespace.
    if (w->negNsSet) return ns != nullptr && !xmlStrEqual(ns, w->negNsSet->value);
    for (xmlSchemaWildcardNsPtr n = w->nsSet; n; n = n->next)
        if (xmlStrEqual(n->value, ns)) return true;
    return false;
}

bool Restriction::elemAnyOk(const View *r, const View *b) {
    auto *er = static_cast<xmlSchemaElementDeclPtr>(r->term);
    auto *wb = static_cast<xmlSchemaWildcardPtr>(b->term);
    if (!wildcardAllows(wb, er->targetNamespace)) return fail("the element's namespace is not allowed by the wildcard");
    if (!rangeOk(r->minO, r->maxO, b->minO, b->maxO)) return fail("the occurrence range is not a restriction");
    return true;
}

bool wildcardSubset(const xmlSchemaWildcard *r, const xmlSchemaWildcard *b) {
    if (b->any) return true;
    if (r->any) return false;
    if (r->negNsSet) {
        // "Everything but X" can only lie within another negation: one of the same namespace, or
        // one that excludes just the absent namespace, since R's negation excludes that as well. A
        // base with a finite namespace list cannot hold it.
        return b->negNsSet && (xmlStrEqual(r->negNsSet->value, b->negNsSet->value) || !b->negNsSet->value);
    }
    for (xmlSchemaWildcardNsPtr n = r->nsSet; n; n = n->next)
        if (!wildcardAllows(b, n->value)) return false;
    return true;
}

bool Restriction::anyAnyOk(const View *r, const View *b) {
    auto *wr = static_cast<xmlSchemaWildcardPtr>(r->term);
    auto *wb = static_cast<xmlSchemaWildcardPtr>(b->term);
    if (!rangeOk(r->minO, r->maxO, b->minO, b->maxO)) return fail("the occurrence range is not a restriction");
    if (!wildcardSubset(wr, wb)) return fail("the wildcard is not a subset of the base wildcard");
    // A larger processContents value counts as the stricter one, and R must not be less strict
    // than B. A base of skip asks for nothing, so it accepts all settings.
    if (wb->processContents != XML_XSD_CONTENT_PROCESS_SKIP && wr->processContents < wb->processContents)
        return fail("the wildcard's process contents are weaker than the base wildcard's");
    return true;
}

// NSRecurseCheckCardinality: a group restricting a wildcard.
bool Restriction::recurseAny(const View *r, const View *b, int depth) {
    long long mn, mx;
    totalRange(r, &mn, &mx);
    if (!rangeOk(mn, mx, b->minO, b->maxO)) return fail("the group's total range is not a restriction of the wildcard's");
    // The total has been checked, so each kid is now compared with a copy of the wildcard that
    // allows 0..unbounded. With (a, b{0,2}) against a wildcard 1..3 the total 1..3 fits, but b
    // alone, having minimum 0, would fail against the original range.
    View wide;
    wide.minO = 0;
    wide.maxO = kUnb;
    wide.term = b->term;
    wide.kind = b->kind;
    for (const View *k : r->kids)
        if (!ok(k, &wide, depth + 1)) return false;
    return true;
}

// Recurse (ordered; lax for choice:choice): an order-preserving mapping of
// R's particles onto B's, with B's unmapped particles emptiable unless lax.
bool Restriction::recurse(const View *r, const View *b, bool lax, int depth) {
    if (!rangeOk(r->minO, r->maxO, b->minO, b->maxO)) return fail("the occurrence range is not a restriction");
    // j moves forward only, which keeps the mapping in order and uses each base particle at most
    // once. For base (a, b?, c) and R (a, c), a takes a, b is passed over because it is emptiable,
    // and c takes c.
    size_t j = 0;
    for (size_t i = 0; i < r->kids.size(); i++) {
        bool mapped = false;
        while (j < b->kids.size()) {
            const char *saved = why;
            if (ok(r->kids[i], b->kids[j], depth + 1)) {
                why = saved;
                mapped = true;
                j++;
                break;
            }
            // Drops the reason left by the failed attempt, so that the message recorded is about
            // the missing counterpart.
            why = saved;
            if (!lax && !emptiable(b->kids[j])) return fail("a particle of the base group that is not emptiable has no counterpart");
            j++;
        }
        if (!mapped) return fail("a particle has no counterpart in the base group");
    }
    // Base particles after the last match must be emptiable too, or the base would demand content
    // that R never supplies.
    if (!lax)
        for (; j < b->kids.size(); j++)
            if (!emptiable(b->kids[j])) return fail("a particle of the base group that is not emptiable has no counterpart");
    return true;
}

// RecurseUnordered: a sequence restricting an all group.
bool Restriction::unordered(const View *r, const View *b, int depth) {
    if (!rangeOk(r->minO, r->maxO, b->minO, b->maxO)) return fail("the occurrence range is not a restriction");
    Vec<char> used;
    if (!used.resize(b->kids.size())) {
        oom_ = true;
        return false;
    }
    // Order is ignored: each particle of R takes the first free base particle it restricts. The
    // used flags stop two particles of R from claiming the same one.
    for (const View *k : r->kids) {
        bool mapped = false;
        for (size_t j = 0; j < b->kids.size() && !mapped; j++) {
            if (used[j]) continue;
            const char *saved = why;
            if (ok(k, b->kids[j], depth + 1)) {
                used[j] = 1;
                mapped = true;
            }
            why = saved;
        }
        // A particle that may repeat is refused even if it found a counterpart.
        if (!mapped || k->maxO > 1) return fail("a particle has no counterpart in the base all group");
    }
    for (size_t j = 0; j < b->kids.size(); j++)
        if (!used[j] && !emptiable(b->kids[j])) return fail("a particle of the base all group that is not emptiable has no counterpart");
    return true;
}

// MapAndSum: a sequence restricting a choice.
bool Restriction::mapAndSum(const View *r, const View *b, int depth) {
    // Each particle of the sequence counts as one pass through the choice, so the range is
    // multiplied by the number of kids. A sequence 1..2 of three particles needs 3..6 passes,
    // which fits a choice 0..unbounded but not one of 1..5.
    long long n = static_cast<long long>(r->kids.size());
    long long mn = r->minO * n, mx = r->maxO >= kUnb ? kUnb : r->maxO * n;
    if (mx > kUnb) mx = kUnb;
    if (!rangeOk(mn, mx, b->minO, b->maxO)) return fail("the occurrence range is not a restriction");
    // Unlike in unordered(), several particles of R may map to the same branch, because the choice
    // is entered anew on each pass.
    for (const View *k : r->kids) {
        bool mapped = false;
        for (const View *bk : b->kids) {
            const char *saved = why;
            if (ok(k, bk, depth + 1)) mapped = true;
            why = saved;
            if (mapped) break;
        }
        if (!mapped) return fail("a particle has no counterpart in the base choice");
    }
    return true;
}

bool Restriction::ok(const View *r, const View *b, int depth) {
    // Running into the depth limit here gives a plain negative answer with no reason recorded;
    // particleRestrictionOk() then fills in its general text.
    if (oom_ || depth > 500) return false;
    int rk = r->kind, bk = b->kind;
    if (rk == XML_XSD_KIND_ELEMENT) {
        if (bk == XML_XSD_KIND_ELEMENT) return elemOk(r, b);
        if (bk == XML_XSD_KIND_ANY) return elemAnyOk(r, b);
        if (isGroup(bk)) {
            // As if a group of B's kind held the element once.
            View g;
            g.kind = bk;
            g.term = b->term;
            // The wrapper lives on the stack and borrows r, which stays owned by all_. The
            // const_cast is needed by the type of kids alone, as nothing on this path writes to
            // the view.
            if (!g.kids.push(const_cast<View *>(r))) {
                oom_ = true;
                return false;
            }
            // The wrapper has B's kind, so this call ends in recurse(). An element a against the
            // choice (a | b) with 0..1 is checked as a choice 1..1 of a: the range fits, then a is
            // matched with a.
            return ok(&g, b, depth + 1);
        }
        return fail("no valid restriction");
    }
    if (rk == XML_XSD_KIND_ANY) {
        if (bk == XML_XSD_KIND_ANY) return anyAnyOk(r, b);
        return fail("a wildcard can only restrict a wildcard");
    }
    if (!isGroup(rk)) return fail("no valid restriction");
    if (bk == XML_XSD_KIND_ANY) return recurseAny(r, b, depth);
    if (bk == XML_XSD_KIND_ELEMENT) return fail("a model group cannot restrict an element");
    if (rk == bk) {
        if (rk == XML_XSD_KIND_CHOICE) return recurse(r, b, true, depth);
        return recurse(r, b, false, depth);
    }
    if (rk == XML_XSD_KIND_SEQUENCE && bk == XML_XSD_KIND_ALL) return unordered(r, b, depth);
    if (rk == XML_XSD_KIND_SEQUENCE && bk == XML_XSD_KIND_CHOICE) return mapAndSum(r, b, depth);
    // Reached by the pairs not handled above, such as an all or a choice restricting a sequence.
    return fail("the model groups' kinds make no valid restriction");
}

}  // namespace

// 1 valid restriction, 0 not (reason in *why), -1 on memory failure.
int particleRestrictionOk(xmlSchemaParserCtxtPtr ctxt, const xmlSchemaParticle *r, const xmlSchemaParticle *b,
                          const char **why) {
    Restriction rs(ctxt);
    View *vr = rs.view(r, false, 0);
    View *vb = rs.view(b, true, 0);
    if (rs.oom() || !vr || !vb) return -1;
    bool ok = rs.ok(vr, vb, 0);
    // Asked again because the comparison allocates as well, and a failure there makes ok() return
    // false, which must not be read as a verdict.
    if (rs.oom()) return -1;
    // The text is a literal and outlives rs. *why is written only for the result 0, so callers
    // should not read it for 1 or -1.
    if (!ok) *why = rs.why ? rs.why : "no valid restriction";
    return ok ? 1 : 0;
}

}  // namespace ostrel::xsd
