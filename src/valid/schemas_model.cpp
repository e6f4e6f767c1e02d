// XML Schema content models: every complex type with element content gets
// an automaton (regexp_*.cpp) whose transitions carry the element
// declaration or wildcard that matched, so that the validator learns from
// the transition data which declaration governs a child.  A content model
// that compiles to a non-deterministic automaton violates Unique Particle
// Attribution; two declarations of one name with different types in one
// model violate Element Declarations Consistent.
#include "valid/schemas_internal.hpp"

#include "core/error.hpp"

#include <ostrel/regexp.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace ostrel::xsd {

namespace {

constexpr int kUnbounded = XML_XSD_UNBOUNDED;
// Reads the kind from the first int of whatever p points to, so any structure hung on a particle's
// term must keep its type field first, as xmlSchemaQNameRef does. A null pointer gives 0.
int kindOf(const void *p) { return p ? *static_cast<const int *>(p) : 0; }

// Turns one type's particle tree into an automaton. The step methods recurse through particle()
// and share state_ as a cursor: a step reads it as its entry point and moves it to its exit, so
// consecutive calls chain by themselves. A step that branches, such as choice(), has to put state_
// back to the branching point before each child.
class ModelBuilder {
public:
    ModelBuilder(xmlSchemaParserCtxtPtr ctxt, xmlSchemaTypePtr type) : c_(ctxt), t_(type) {}
    bool run();

private:
    xmlSchemaParserCtxtPtr c_;
    xmlSchemaTypePtr t_;
    xmlAutomataPtr am_ = nullptr;
    xmlAutomataStatePtr state_ = nullptr;
    int depth_ = 0;

    bool particle(xmlSchemaParticlePtr p);
    bool element(xmlSchemaParticlePtr p, xmlSchemaElementDeclPtr e);
    bool substGroup(xmlSchemaParticlePtr p, xmlSchemaElementDeclPtr head, int counter, xmlAutomataStatePtr end);
    bool wildcard(xmlSchemaParticlePtr p, xmlSchemaWildcardPtr w);
    bool sequence(xmlSchemaParticlePtr p, xmlSchemaModelGroupPtr g);
    bool choice(xmlSchemaParticlePtr p, xmlSchemaModelGroupPtr g);
    bool all(xmlSchemaParticlePtr p, xmlSchemaModelGroupPtr g);
    void wildcardTransitions(xmlAutomataStatePtr from, xmlAutomataStatePtr to, xmlSchemaWildcardPtr w);

    // Counters count repetitions after the first pass, so both bounds drop by one: minOccurs 2 and
    // maxOccurs 5 become 1 to 4. minOccurs 0 and 1 both give 0; the builder steps add the zero
    // case as an epsilon that bypasses the loop. The unbounded marker passes through unchanged,
    // because subtracting from it would turn it into an ordinary limit.
    static int counterMin(int minO) { return minO > 1 ? minO - 1 : 0; }
    static int counterMax(int maxO) { return maxO == kUnbounded ? kUnbounded : maxO - 1; }
};

// Each builder step starts at state_, leaves state_ at its end and tells
// whether the particle can match nothing.
bool ModelBuilder::particle(xmlSchemaParticlePtr p) {
    if (!p || !p->term) return true;
    // depth_ counts nested calls, not particles, so each way out has to undo the increment;
    // otherwise later siblings would start with a count that is too high.
    if (++depth_ > 2000) {
        depth_--;
        return true;
    }
    bool r = true;
    switch (kindOf(p->term)) {
    case XML_XSD_KIND_ELEMENT: r = element(p, static_cast<xmlSchemaElementDeclPtr>(p->term)); break;
    case XML_XSD_KIND_ANY: r = wildcard(p, static_cast<xmlSchemaWildcardPtr>(p->term)); break;
    case XML_XSD_KIND_SEQUENCE: r = sequence(p, static_cast<xmlSchemaModelGroupPtr>(p->term)); break;
    case XML_XSD_KIND_CHOICE: r = choice(p, static_cast<xmlSchemaModelGroupPtr>(p->term)); break;
    case XML_XSD_KIND_ALL: r = all(p, static_cast<xmlSchemaModelGroupPtr>(p->term)); break;
    case XML_XSD_KIND_GROUP: r = true; break;  // unresolved definition
    default: {
        char d[300];
        describe(d, sizeof(d), p->term);
        schemaInternal(c_, "xmlSchemaBuildAContentModel", "found unexpected term of type");
        r = true;
    }
    }
    depth_--;
    return r;
}

// Adds one parallel branch for the head and one for each member, all meeting in the end state that
// the caller supplies. Each transition carries the declaration that really matched, not the head,
// so the validator gets the member's own type. Abstract declarations add no branch; if all of them
// are abstract, end cannot be reached from here. The member list is read flat, with no descent
// into members of members.
bool ModelBuilder::substGroup(xmlSchemaParticlePtr p, xmlSchemaElementDeclPtr head, int counter,
                              xmlAutomataStatePtr end) {
    xmlSchemaItemListPtr members = head->substMembers;
    if (!members) {
        schemaInternal(c_, "xmlSchemaBuildContentModelForSubstGroup",
                       "declaration is marked having a subst. group but none available");
        return false;
    }
    xmlAutomataStatePtr start = state_;
    auto trans = [&](xmlSchemaElementDeclPtr d) {
        if (d->flags & XML_XSD_ELEM_ABSTRACT) return;
        if (counter >= 0) {
            xmlAutomataStatePtr s = xmlAutomataNewTransition2(am_, start, nullptr, d->name, d->targetNamespace, d);
            xmlAutomataNewEpsilon(am_, s, end);
        } else {
            xmlAutomataStatePtr s = xmlAutomataNewTransition2(am_, start, nullptr, d->name, d->targetNamespace, d);
            xmlAutomataNewEpsilon(am_, s, end);
        }
    };
    trans(head);
    for (int i = 0; i < members->nbItems; i++) trans(static_cast<xmlSchemaElementDeclPtr>(members->items[i]));
    (void)p;
    return true;
}

bool ModelBuilder::element(xmlSchemaParticlePtr p, xmlSchemaElementDeclPtr e) {
    xmlAutomataStatePtr start = state_;
    int minO = p->minOccurs, maxO = p->maxOccurs;
    if (e->flags & XML_XSD_ELEM_SUBST_GROUP_HEAD) {
        if (maxO == 1) {
            xmlAutomataStatePtr end = xmlAutomataNewState(am_);
            if (!substGroup(p, e, -1, end)) return false;
            state_ = end;
        } else {
            // The branches of the group need one common state from which to repeat or leave, and
            // hop is that state. From hop, the counted transition goes back for another occurrence
            // and the counter transition leaves once the count lies within the bounds.
            int counter = xmlAutomataNewCounter(am_, counterMin(minO), counterMax(maxO));
            xmlAutomataStatePtr hop = xmlAutomataNewState(am_);
            if (!substGroup(p, e, counter, hop)) return false;
            xmlAutomataNewCountedTrans(am_, hop, start, counter);
            state_ = xmlAutomataNewCounterTrans(am_, hop, nullptr, counter);
        }
        if (minO == 0) {
            xmlAutomataNewEpsilon(am_, start, state_);
            return true;
        }
        return false;
    }
    // Tested only after the substitution group branch, because an abstract head can still be
    // matched through its members.
    if (e->flags & XML_XSD_ELEM_ABSTRACT) {
        // Nothing can stand for it: a dead end unless it may be absent.
        state_ = xmlAutomataNewState(am_);
        if (minO == 0) {
            xmlAutomataNewEpsilon(am_, start, state_);
            return true;
        }
        return false;
    }
    if (maxO == 1) {
        state_ = xmlAutomataNewTransition2(am_, start, nullptr, e->name, e->targetNamespace, e);
    } else if (maxO != kUnbounded || minO > 1) {
        // The repetition returns to a state of its own and not to start. Alternatives of a choice
        // all leave from the same start, so in (a{2,3} | b) a jump back to start would also offer
        // b after the first a.
        xmlAutomataStatePtr loop = xmlAutomataNewEpsilon(am_, start, nullptr);
        int counter = xmlAutomataNewCounter(am_, counterMin(minO), counterMax(maxO));
        xmlAutomataStatePtr t = xmlAutomataNewTransition2(am_, loop, nullptr, e->name, e->targetNamespace, e);
        xmlAutomataNewCountedTrans(am_, t, loop, counter);
        state_ = xmlAutomataNewCounterTrans(am_, t, nullptr, counter);
    } else {
        // a+ and a* need no counter: one transition reaches t and a loop on t takes the rest. For
        // a*, the epsilon added below lets start reach t without any a.
        xmlAutomataStatePtr t = xmlAutomataNewTransition2(am_, start, nullptr, e->name, e->targetNamespace, e);
        xmlAutomataNewTransition2(am_, t, t, e->name, e->targetNamespace, e);
        state_ = t;
    }
    if (minO == 0) {
        xmlAutomataNewEpsilon(am_, start, state_);
        return true;
    }
    return false;
}

// Adds the transitions for one occurrence, each carrying the wildcard as its data. An unrestricted
// wildcard takes two, one for names in some namespace and one for names in none. A namespace list
// takes one per entry, and a negated namespace takes a single negative transition. A wildcard with
// none of these set adds nothing, which leaves the target unreachable from here.
void ModelBuilder::wildcardTransitions(xmlAutomataStatePtr from, xmlAutomataStatePtr to, xmlSchemaWildcardPtr w) {
    const xmlChar *star = reinterpret_cast<const xmlChar *>("*");
    if (w->any) {
        xmlAutomataNewTransition2(am_, from, to, star, star, w);
        xmlAutomataNewTransition2(am_, from, to, star, nullptr, w);
    } else if (w->nsSet) {
        for (xmlSchemaWildcardNsPtr n = w->nsSet; n; n = n->next)
            xmlAutomataNewTransition2(am_, from, to, star, n->value, w);
    } else if (w->negNsSet) {
        xmlAutomataNewNegTrans(am_, from, to, star, w->negNsSet->value, w);
    }
}

bool ModelBuilder::wildcard(xmlSchemaParticlePtr p, xmlSchemaWildcardPtr w) {
    xmlAutomataStatePtr start = state_;
    int minO = p->minOccurs, maxO = p->maxOccurs;
    if (maxO == 1) {
        xmlAutomataStatePtr end = xmlAutomataNewState(am_);
        wildcardTransitions(start, end, w);
        state_ = end;
    } else {
        // Unlike a plain element, a wildcard uses a counter even when it is unbounded: minOccurs 0
        // without an upper limit gives a counter from 0 to kUnbounded plus the bypass below. As
        // wildcardTransitions() may add several parallel transitions, they need hop as a common
        // target before the loop back.
        int counter = xmlAutomataNewCounter(am_, counterMin(minO), counterMax(maxO));
        xmlAutomataStatePtr hop = xmlAutomataNewState(am_);
        wildcardTransitions(start, hop, w);
        xmlAutomataNewCountedTrans(am_, hop, start, counter);
        state_ = xmlAutomataNewCounterTrans(am_, hop, nullptr, counter);
    }
    if (minO == 0) {
        xmlAutomataNewEpsilon(am_, start, state_);
        return true;
    }
    return false;
}

bool ModelBuilder::sequence(xmlSchemaParticlePtr p, xmlSchemaModelGroupPtr g) {
    int minO = p->minOccurs, maxO = p->maxOccurs;
    if (minO == 1 && maxO == 1) {
        // With both bounds at 1 the children simply chain through state_. Every child has to be
        // visited even after one has turned out not to be emptiable, since the call to particle()
        // is what builds its part of the automaton.
        bool empt = true;
        for (xmlSchemaParticlePtr c = g->children; c; c = c->next)
            if (!particle(c)) empt = false;
        return empt;
    }
    xmlAutomataStatePtr start = state_;
    if (minO == 0 && maxO == 1) {
        for (xmlSchemaParticlePtr c = g->children; c; c = c->next) particle(c);
        // The bypass needs a fresh end state. In (b, a+)? the last child ends in a state that
        // loops on a; an epsilon from start straight to that state would accept a without b.
        xmlAutomataStatePtr end = xmlAutomataNewEpsilon(am_, state_, nullptr);
        xmlAutomataNewEpsilon(am_, start, end);
        state_ = end;
        return true;
    }
    // A repeated sequence loops back to s, not to start, so another round cannot enter transitions
    // that other particles hang on start.
    xmlAutomataStatePtr s = xmlAutomataNewEpsilon(am_, start, nullptr);
    state_ = s;
    bool empt = true;
    for (xmlSchemaParticlePtr c = g->children; c; c = c->next)
        if (!particle(c)) empt = false;
    if (maxO != kUnbounded && maxO > 1) {
        int counter = xmlAutomataNewCounter(am_, counterMin(minO), counterMax(maxO));
        xmlAutomataNewCountedTrans(am_, state_, s, counter);
        state_ = xmlAutomataNewCounterTrans(am_, state_, nullptr, counter);
    } else if (maxO == kUnbounded && minO > 1) {
        int counter = xmlAutomataNewCounter(am_, counterMin(minO), kUnbounded);
        xmlAutomataNewCountedTrans(am_, state_, s, counter);
        state_ = xmlAutomataNewCounterTrans(am_, state_, nullptr, counter);
    } else if (maxO == kUnbounded) {
        xmlAutomataNewEpsilon(am_, state_, s);
        state_ = xmlAutomataNewEpsilon(am_, state_, nullptr);
    } else {
        state_ = xmlAutomataNewEpsilon(am_, state_, nullptr);
    }
    // If one pass can be empty, missing rounds can be filled with empty ones, so s may leave
    // without consulting the counter. With (a?) and minOccurs 3, a single a is read, the counted
    // transition returns to s with count 1, and this epsilon leaves although the counter's minimum
    // is 2.
    if (minO == 0 || empt) {
        xmlAutomataNewEpsilon(am_, s, state_);
        if (minO == 0) xmlAutomataNewEpsilon(am_, start, state_);
        return true;
    }
    return false;
}

bool ModelBuilder::choice(xmlSchemaParticlePtr p, xmlSchemaModelGroupPtr g) {
    int minO = p->minOccurs, maxO = p->maxOccurs;
    xmlAutomataStatePtr start = state_;
    bool empt = false;
    if (maxO == 1) {
        // Every alternative starts at the same state and ends in this one. A choice without
        // children gives it no incoming transition, so the model cannot get past it unless
        // minOccurs is 0.
        xmlAutomataStatePtr end = xmlAutomataNewState(am_);
        for (xmlSchemaParticlePtr c = g->children; c; c = c->next) {
            state_ = start;
            if (particle(c)) empt = true;
            xmlAutomataNewEpsilon(am_, state_, end);
        }
        state_ = end;
        if (!g->children) empt = false;
        if (empt || minO == 0) {
            xmlAutomataNewEpsilon(am_, start, end);
            return true;
        }
        return false;
    }
    int counter = xmlAutomataNewCounter(am_, counterMin(minO), counterMax(maxO));
    // base is the point to which rounds return and hop the point where the alternatives meet.
    // Keeping base apart from start confines the loop to this choice.
    xmlAutomataStatePtr base = xmlAutomataNewEpsilon(am_, start, nullptr);
    xmlAutomataStatePtr hop = xmlAutomataNewState(am_);
    xmlAutomataStatePtr end = xmlAutomataNewState(am_);
    for (xmlSchemaParticlePtr c = g->children; c; c = c->next) {
        state_ = base;
        if (particle(c)) empt = true;
        xmlAutomataNewEpsilon(am_, state_, hop);
    }
    xmlAutomataNewCountedTrans(am_, hop, base, counter);
    xmlAutomataNewCounterTrans(am_, hop, end, counter);
    // An alternative that can be empty can stand in for any rounds still due, so base leads to the
    // end past the counter, as in a repeated sequence. The minOccurs 0 bypass starts from start
    // instead.
    if (empt) xmlAutomataNewEpsilon(am_, base, end);
    state_ = end;
    if (minO == 0) {
        xmlAutomataNewEpsilon(am_, start, end);
        return true;
    }
    return empt;
}

bool ModelBuilder::all(xmlSchemaParticlePtr p, xmlSchemaModelGroupPtr g) {
    xmlAutomataStatePtr start = state_;
    // allState is a hub: each child's transitions leave it and come back to it, which allows the
    // children in any order. How often each one may occur is held by the transitions themselves,
    // not by the shape of the automaton.
    xmlAutomataStatePtr allState = xmlAutomataNewEpsilon(am_, start, nullptr);
    for (xmlSchemaParticlePtr c = g->children; c; c = c->next) {
        auto *e = static_cast<xmlSchemaElementDeclPtr>(c->term);
        if (!e) {
            schemaInternal(c_, "xmlSchemaBuildAContentModel", "<element> particle has no term");
            return false;
        }
        if (kindOf(e) != XML_XSD_KIND_ELEMENT) continue;
        if (e->flags & XML_XSD_ELEM_SUBST_GROUP_HEAD) {
            // Here the bounds are used as they are, without counterMin() and counterMax(), because
            // the counted transition is taken on the way into the group and so counts the first
            // occurrence too. With bounds 0 and 1, one member brings the count to 1. The head and
            // its members share this counter, so an occurrence of one uses up the allowance of the
            // others.
            int counter = xmlAutomataNewCounter(am_, c->minOccurs, c->maxOccurs);
            xmlAutomataStatePtr hop = xmlAutomataNewState(am_);
            auto add = [&](xmlSchemaElementDeclPtr d) {
                if (d->flags & XML_XSD_ELEM_ABSTRACT) return;
                xmlAutomataStatePtr s = xmlAutomataNewTransition2(am_, hop, nullptr, d->name, d->targetNamespace, d);
                xmlAutomataNewEpsilon(am_, s, allState);
            };
            xmlAutomataNewCountedTrans(am_, allState, hop, counter);
            add(e);
            for (int i = 0; e->substMembers && i < e->substMembers->nbItems; i++)
                add(static_cast<xmlSchemaElementDeclPtr>(e->substMembers->items[i]));
            continue;
        }
        if (e->flags & XML_XSD_ELEM_ABSTRACT) continue;
        if (c->minOccurs == 1 && c->maxOccurs == 1)
            xmlAutomataNewOnceTrans2(am_, allState, allState, e->name, e->targetNamespace, 1, 1, e);
        else if (c->minOccurs == 0 && c->maxOccurs == 1)
            xmlAutomataNewCountTrans2(am_, allState, allState, e->name, e->targetNamespace, 0, 1, e);
    }
    state_ = xmlAutomataNewAllTrans(am_, allState, nullptr, 0);
    // The bypass runs from start and not from allState, so that an optional group can be absent as
    // a whole even when some of its children are required.
    if (p->minOccurs == 0) {
        xmlAutomataNewEpsilon(am_, start, state_);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Unique Particle Attribution, decided on the particles themselves: the
// positions (element and wildcard particles) of a content model, the
// positions that may come first and those that may follow each one, with
// repetition read as a loop whatever its bounds.  Two different positions
// that may match the same element in one of those sets violate it.  The
// automaton's own determinism is not the test: (a+ | b+)* reaches one
// particle along two paths, which the constraint allows.

struct UpaPos {
    // One position is made per visit of a leaf, so a leaf reached twice through a shared group
    // counts as two positions. Edges and sets refer to positions by their index in pos_.
    xmlSchemaParticlePtr particle;
    void *term;
};

// What visit() hands up for a particle: the positions that can open it, those that can close it,
// and whether it can match nothing. The defaults describe an empty match, which is the answer for
// a missing particle or term.
struct UpaInfo {
    bool nullable = true;
    Vec<int> first, last;
};

struct Edge {
    int from, to;
    bool own;  // the repetition of a leaf particle with a fixed count
};

// Decides the constraint in two stages: visit() walks the tree and gathers positions and follow
// edges, then run() tests the opening set and the follow set of each position with conflictIn().
// Failures during the walk are only noted in oom_ and tooBig_, so run() has to look at both flags
// before it trusts the gathered data.
class UpaChecker {
public:
    explicit UpaChecker(xmlSchemaParserCtxtPtr c) : c_(c) {}
    // 1 holds, 0 violated, -1 memory, 2 too large to decide here.
    int run(xmlSchemaParticlePtr root, int *a, int *b);
    const UpaPos &pos(int i) const { return pos_[static_cast<size_t>(i)]; }

private:
    xmlSchemaParserCtxtPtr c_;
    Vec<UpaPos> pos_;
    Vec<Edge> edges_;
    bool oom_ = false;
    bool tooBig_ = false;
    // A model whose follow relation grows past this (long runs of optional
    // particles make it quadratic) is left to the automaton's own
    // determinism test, which is conservative.
    static constexpr size_t kMaxEdges = size_t{1} << 21;

    bool addAll(Vec<int> &dst, const Vec<int> &src) {
        for (int v : src)
            if (!dst.push(v)) {
                oom_ = true;
                return false;
            }
        return true;
    }
    void edgesBetween(const Vec<int> &from, const Vec<int> &to, bool own = false) {
        for (int f : from) {
            for (int t : to) {
                // A sequence of n optional elements gives n(n-1)/2 edges: 2000 of them make
                // 1999000, below the limit of 2097152, while 2100 would make 2203950. Reaching the
                // limit makes run() answer 2.
                if (edges_.size() >= kMaxEdges) {
                    tooBig_ = true;
                    return;
                }
                if (!edges_.push({f, t, own})) oom_ = true;
            }
        }
    }
    UpaInfo visit(xmlSchemaParticlePtr p, int depth);
    bool overlap(int a, int b) const;
    int conflictIn(const int *set, size_t n, int *a, int *b) const;
};

// Works bottom up: the children's sets are combined into those of the group, while pairs of
// neighbouring positions go straight into the shared edges_. The particle's own occurrence bounds
// are applied last, on the finished sets.
UpaInfo UpaChecker::visit(xmlSchemaParticlePtr p, int depth) {
    UpaInfo info;
    if (!p || !p->term || depth > 2000 || oom_) return info;
    int k = kindOf(p->term);
    if (k == XML_XSD_KIND_ELEMENT || k == XML_XSD_KIND_ANY) {
        int idx = static_cast<int>(pos_.size());
        if (!pos_.push({p, p->term}) || !info.first.push(idx) || !info.last.push(idx)) oom_ = true;
        info.nullable = false;
    } else if (k == XML_XSD_KIND_SEQUENCE || k == XML_XSD_KIND_CHOICE || k == XML_XSD_KIND_ALL) {
        auto *g = static_cast<xmlSchemaModelGroupPtr>(p->term);
        size_t n = 0;
        for (xmlSchemaParticlePtr c = g->children; c; c = c->next) n++;
        auto *kids = static_cast<UpaInfo *>(xmlMalloc((n ? n : 1) * sizeof(UpaInfo)));
        if (!kids) {
            oom_ = true;
            return info;
        }
        size_t i = 0;
        // Raw memory is filled by placement new, so each entry must be destroyed by hand before
        // xmlFree. All n entries get constructed even after an allocation failure, because visit()
        // then returns a default result, and the destructor loop can therefore run over the whole
        // array.
        for (xmlSchemaParticlePtr c = g->children; c; c = c->next) new (&kids[i++]) UpaInfo(visit(c, depth + 1));
        if (k == XML_XSD_KIND_SEQUENCE) {
            info.nullable = true;
            for (i = 0; i < n; i++) {
                if (info.nullable) addAll(info.first, kids[i].first);
                info.nullable = info.nullable && kids[i].nullable;
            }
            bool tailNullable = true;
            for (size_t j = n; j-- > 0;) {
                if (tailNullable) addAll(info.last, kids[j].last);
                tailNullable = tailNullable && kids[j].nullable;
            }
            // A child can be followed by the first positions of the next child, and of later ones
            // as long as those in between can be empty. For (a, b?, c) this gives a to b, a to c
            // and b to c.
            for (i = 0; i < n; i++) {
                for (size_t j = i + 1; j < n; j++) {
                    edgesBetween(kids[i].last, kids[j].first);
                    if (!kids[j].nullable) break;
                }
            }
        } else {
            // The starting value matters for a group without children: an empty choice matches
            // nothing at all and is not nullable, whereas an empty all group is.
            info.nullable = k == XML_XSD_KIND_ALL;
            for (i = 0; i < n; i++) {
                addAll(info.first, kids[i].first);
                addAll(info.last, kids[i].last);
                if (k == XML_XSD_KIND_CHOICE) info.nullable = info.nullable || kids[i].nullable;
                else info.nullable = info.nullable && kids[i].nullable;
            }
            if (k == XML_XSD_KIND_ALL)
                for (i = 0; i < n; i++)
                    for (size_t j = 0; j < n; j++)
                        if (i != j) edgesBetween(kids[i].last, kids[j].first);
        }
        for (i = 0; i < n; i++) kids[i].~UpaInfo();
        xmlFree(kids);
    }
    // A leaf repeated a fixed number of times counts its way out: its loop
    // never competes with what follows it.
    bool fixedLeaf = (k == XML_XSD_KIND_ELEMENT || k == XML_XSD_KIND_ANY) && p->minOccurs == p->maxOccurs;
    // Another round goes from the closing positions to the opening ones. If a fixed leaf sits
    // inside a repeated group, the group adds the same edge again without the own mark, and run()
    // then keeps that target.
    if (p->maxOccurs > 1) edgesBetween(info.last, info.first, fixedLeaf);
    if (p->minOccurs == 0) info.nullable = true;
    return info;
}

namespace {
bool wildcardAllows(const xmlSchemaWildcard *w, const xmlChar *ns) {
    if (w->any) return true;
    // A negated wildcard refuses elements without a namespace as well as those in the namespace it
    // names.
    if (w->negNsSet) return ns != nullptr && !xmlStrEqual(ns, w->negNsSet->value);
    for (xmlSchemaWildcardNsPtr n = w->nsSet; n; n = n->next)
        if (xmlStrEqual(n->value, ns)) return true;
    return false;
}

bool wildcardsMeet(const xmlSchemaWildcard *a, const xmlSchemaWildcard *b) {
    if (a->any || b->any) return true;
    // Two negations always have common ground, since each leaves out just one namespace and the
    // absent one. With a single negation the arguments are swapped, so that the loop below walks
    // the listed namespaces; the swapped call cannot swap again.
    if (a->negNsSet && b->negNsSet) return true;
    if (a->negNsSet) return wildcardsMeet(b, a);
    for (xmlSchemaWildcardNsPtr n = a->nsSet; n; n = n->next)
        if (wildcardAllows(b, n->value)) return true;
    return false;
}

// Calls f(name, ns) for every element an element position may match.
template <typename F>
void namesOf(const xmlSchemaElementDecl *e, F f) {
    if (!(e->flags & XML_XSD_ELEM_ABSTRACT)) f(e->name, e->targetNamespace);
    if (!(e->flags & XML_XSD_ELEM_SUBST_GROUP_HEAD) || !e->substMembers) return;
    for (int i = 0; i < e->substMembers->nbItems; i++) {
        auto *m = static_cast<const xmlSchemaElementDecl *>(e->substMembers->items[i]);
        if (!(m->flags & XML_XSD_ELEM_ABSTRACT)) f(m->name, m->targetNamespace);
    }
}
}  // namespace

// Two wildcards meet if they share a namespace, and an element meets a wildcard by namespace
// alone. Two elements meet if any name either can stand for, substitution members included, is
// equal in both local name and namespace.
bool UpaChecker::overlap(int a, int b) const {
    void *ta = pos(a).term, *tb = pos(b).term;
    bool wa = kindOf(ta) == XML_XSD_KIND_ANY, wb = kindOf(tb) == XML_XSD_KIND_ANY;
    if (wa && wb) return wildcardsMeet(static_cast<xmlSchemaWildcardPtr>(ta), static_cast<xmlSchemaWildcardPtr>(tb));
    if (wa || wb) {
        auto *w = static_cast<const xmlSchemaWildcard *>(wa ? ta : tb);
        auto *e = static_cast<const xmlSchemaElementDecl *>(wa ? tb : ta);
        bool hit = false;
        namesOf(e, [&](const xmlChar *, const xmlChar *ns) { hit = hit || wildcardAllows(w, ns); });
        return hit;
    }
    auto *ea = static_cast<const xmlSchemaElementDecl *>(ta), *eb = static_cast<const xmlSchemaElementDecl *>(tb);
    bool hit = false;
    namesOf(ea, [&](const xmlChar *n1, const xmlChar *ns1) {
        namesOf(eb, [&](const xmlChar *n2, const xmlChar *ns2) {
            hit = hit || (xmlStrEqual(n1, n2) && xmlStrEqual(ns1, ns2));
        });
    });
    return hit;
}

// Returns 1 when no two different positions in the set compete, 0 with the pair in *a and *b, and
// -1 when memory runs out. The set may hold an index more than once.
int UpaChecker::conflictIn(const int *set, size_t n, int *a, int *b) const {
    // Plain elements without substitution groups compare by name through
    // a sort; the rest pairwise.
    Vec<int> simple, other;
    for (size_t i = 0; i < n; i++) {
        void *t = pos(set[i]).term;
        bool plain = kindOf(t) == XML_XSD_KIND_ELEMENT &&
                     !(static_cast<xmlSchemaElementDeclPtr>(t)->flags & (XML_XSD_ELEM_SUBST_GROUP_HEAD | XML_XSD_ELEM_ABSTRACT));
        if (!(plain ? simple.push(set[i]) : other.push(set[i]))) return -1;
    }
    auto key = [&](int i) {
        auto *e = static_cast<const xmlSchemaElementDecl *>(pos(i).term);
        return e;
    };
    std::sort(simple.begin(), simple.end(), [&](int x, int y) {
        int c = xmlStrcmp(key(x)->name, key(y)->name);
        if (c) return c < 0;
        c = xmlStrcmp(key(x)->targetNamespace, key(y)->targetNamespace);
        if (c) return c < 0;
        return x < y;
    });
    // Sorting puts equal names side by side, with the index as the last key, so neighbours are
    // enough: for positions 3, 3 and 7, all named a, the first pair is skipped as one position and
    // the second is reported.
    for (size_t i = 1; i < simple.size(); i++) {
        if (simple[i] == simple[i - 1]) continue;
        if (xmlStrEqual(key(simple[i])->name, key(simple[i - 1])->name) &&
            xmlStrEqual(key(simple[i])->targetNamespace, key(simple[i - 1])->targetNamespace)) {
            *a = simple[i - 1];
            *b = simple[i];
            return 0;
        }
    }
    // These are compared with the whole set, not just with each other, because a wildcard or a
    // substitution group can also compete with a plain element.
    for (size_t i = 0; i < other.size(); i++) {
        for (size_t j = 0; j < n; j++) {
            if (set[j] == other[i]) continue;
            if (overlap(other[i], set[j])) {
                *a = other[i];
                *b = set[j];
                return 0;
            }
        }
    }
    return 1;
}

int UpaChecker::run(xmlSchemaParticlePtr root, int *a, int *b) {
    UpaInfo info = visit(root, 0);
    if (oom_) return -1;
    if (tooBig_) return 2;
    // Duplicates in a set are one position met twice: harmless.
    std::sort(info.first.begin(), info.first.end());
    // The opening positions compete for the first child, which no edge describes, so they are
    // checked apart from the follow sets.
    int r = conflictIn(info.first.data(), info.first.size(), a, b);
    if (r != 1) return r;
    std::sort(edges_.begin(), edges_.end(), [](const Edge &x, const Edge &y) {
        return x.from != y.from ? x.from < y.from : x.to < y.to;
    });
    Vec<int> set;
    for (size_t i = 0; i < edges_.size();) {
        size_t j = i;
        set.clear();
        for (; j < edges_.size() && edges_[j].from == edges_[i].from;) {
            // Edges to one target sit together; a target reached only by a
            // fixed leaf's own loop is left out.
            size_t k = j;
            bool onlyOwn = true;
            for (; k < edges_.size() && edges_[k].from == edges_[i].from && edges_[k].to == edges_[j].to; k++)
                if (!edges_[k].own) onlyOwn = false;
            // For a{2,2} followed by another a, position 0 has its own loop and an edge to 1; only
            // 1 enters the set and nothing competes. With a{1,2} the loop is not marked own, the
            // set becomes 0 and 1, and the two collide.
            if (!onlyOwn && !set.push(edges_[j].to)) return -1;
            j = k;
        }
        r = conflictIn(set.data(), set.size(), a, b);
        if (r != 1) return r;
        i = j;
    }
    return 1;
}

}  // namespace

namespace {

// Element Declarations Consistent over one content model.
void collectElements(xmlSchemaParticlePtr p, Vec<xmlSchemaElementDeclPtr> &out, int depth, bool *ok) {
    // Follows the sibling chain itself and recurses only for groups, so a caller that wants a
    // single particle has to pass one whose next is null.
    for (; p && depth < 2000; p = p->next) {
        int k = kindOf(p->term);
        if (k == XML_XSD_KIND_ELEMENT) {
            auto *e = static_cast<xmlSchemaElementDeclPtr>(p->term);
            if (!out.push(e)) *ok = false;
            // Substitution members can appear wherever their head does, so they count as
            // declarations of this model although no particle names them.
            for (int i = 0; e->substMembers && i < e->substMembers->nbItems; i++)
                if (!out.push(static_cast<xmlSchemaElementDeclPtr>(e->substMembers->items[i]))) *ok = false;
        } else if (k == XML_XSD_KIND_SEQUENCE || k == XML_XSD_KIND_CHOICE || k == XML_XSD_KIND_ALL) {
            collectElements(static_cast<xmlSchemaModelGroupPtr>(p->term)->children, out, depth + 1, ok);
        }
    }
}

bool ModelBuilder::run() {
    auto *root = static_cast<xmlSchemaParticlePtr>(t_->subtypes);
    // A type without a particle, or with one that has no term, succeeds without touching
    // contentModel.
    if (!root || !root->term) return true;
    // Element Declarations Consistent.
    {
        Vec<xmlSchemaElementDeclPtr> els;
        bool ok = true;
        // The copy cuts the root off from its siblings, which collectElements() would otherwise
        // walk as part of this model.
        xmlSchemaParticle single = *root;
        single.next = nullptr;
        collectElements(&single, els, 0, &ok);
        if (!ok) {
            schemaMemory(c_, "checking element declarations");
            return false;
        }
        // Same names side by side, then each run compared with its first.
        std::sort(els.begin(), els.end(), [](xmlSchemaElementDeclPtr x, xmlSchemaElementDeclPtr y) {
            int c = xmlStrcmp(x->name, y->name);
            if (c) return c < 0;
            return xmlStrcmp(x->targetNamespace, y->targetNamespace) < 0;
        });
        for (size_t i = 1; i < els.size(); i++) {
            // Comparing neighbours is sufficient: if a run of equal names holds two different
            // types anywhere, as in T, T, U, then some adjacent pair differs. Types are compared
            // by pointer, so two separate definitions with the same content count as different.
            xmlSchemaElementDeclPtr a = els[i - 1], b = els[i];
            if (a == b || a->subtypes == b->subtypes) continue;
            if (xmlStrEqual(a->name, b->name) && xmlStrEqual(a->targetNamespace, b->targetNamespace)) {
                char d[400];
                describe(d, sizeof(d), t_);
                schemaError(c_, 3088, t_->node,
                            "%s: The content model has two element declarations named '%s' with different type "
                            "definitions (cos-element-consistent).\n", d, reinterpret_cast<const char *>(a->name));
                return false;
            }
        }
    }
    am_ = xmlNewAutomata();
    if (!am_) {
        ostrel::genericPrintf("Cannot create automata for complex type %s\n",
                              t_->name ? reinterpret_cast<const char *>(t_->name) : "(anonymous)");
        schemaMemory(c_, "creating a content model automaton");
        return false;
    }
    state_ = xmlAutomataGetInitState(am_);
    xmlSchemaParticle single = *root;
    single.next = nullptr;
    // The result can be dropped, because an empty match is already expressed by epsilon
    // transitions. What matters is that state_ now stands at the end of the model, ready to be
    // made final.
    particle(&single);
    xmlAutomataSetFinalState(am_, state_);
    xmlRegexpPtr re = xmlAutomataCompile(am_);
    xmlFreeAutomata(am_);
    am_ = nullptr;
    char d[400];
    if (!re) {
        // When an internal error is already recorded, the compile failure is not reported a second
        // time.
        if (c_->internalError) return false;
        describe(d, sizeof(d), t_);
        schemaError(c_, 3069, t_->node, "%s: Failed to compile the content model.\n", d);
        return false;
    }
    // From here on the type holds the compiled model, and the failing returns below leave it in
    // place. The automaton it was compiled from has already been freed.
    t_->contentModel = re;
    UpaChecker upa(c_);
    int a = -1, b = -1;
    int r = upa.run(&single, &a, &b);
    if (r < 0) {
        schemaMemory(c_, "checking unique particle attribution");
        return false;
    }
    // Only a clear yes from the determinism test counts as success; any other result, an error
    // included, is reported as a violation.
    if (r == 2) r = xmlRegexpIsDeterminist(re) == 1 ? 1 : 0;
    if (r == 0) {
        describe(d, sizeof(d), t_);
        schemaError(c_, 3070, t_->node, "%s: The content model is not determinist.\n", d);
        return false;
    }
    return true;
}

}  // namespace

bool buildContentModel(xmlSchemaParserCtxtPtr ctxt, xmlSchemaTypePtr type) {
    ModelBuilder b(ctxt, type);
    return b.run();
}

// Answers from the particle tree alone, so it needs no automaton. A sequence or all group is
// emptiable if every child is, which holds for one without children; a choice needs at least one
// emptiable child, so an empty choice is not emptiable.
bool particleEmptiable(const xmlSchemaParticle *p) {
    if (!p || !p->term) return true;
    if (p->minOccurs == 0) return true;
    int k = kindOf(p->term);
    if (k == XML_XSD_KIND_ELEMENT || k == XML_XSD_KIND_ANY) return false;
    auto *g = static_cast<const xmlSchemaModelGroup *>(p->term);
    if (k == XML_XSD_KIND_CHOICE) {
        if (!g->children) return false;
        for (const xmlSchemaParticle *c = g->children; c; c = c->next)
            if (particleEmptiable(c)) return true;
        return false;
    }
    for (const xmlSchemaParticle *c = g->children; c; c = c->next)
        if (!particleEmptiable(c)) return false;
    return true;
}

}  // namespace ostrel::xsd
