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

#include <cstring>

namespace ostrel::xsd {

namespace {

constexpr int kUnbounded = XML_XSD_UNBOUNDED;
int kindOf(const void *p) { return p ? *static_cast<const int *>(p) : 0; }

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

    static int counterMin(int minO) { return minO > 1 ? minO - 1 : 0; }
    static int counterMax(int maxO) { return maxO == kUnbounded ? kUnbounded : maxO - 1; }
};

// Each builder step starts at state_, leaves state_ at its end and tells
// whether the particle can match nothing.
bool ModelBuilder::particle(xmlSchemaParticlePtr p) {
    if (!p || !p->term) return true;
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
        xmlAutomataStatePtr loop = xmlAutomataNewEpsilon(am_, start, nullptr);
        int counter = xmlAutomataNewCounter(am_, counterMin(minO), counterMax(maxO));
        xmlAutomataStatePtr t = xmlAutomataNewTransition2(am_, loop, nullptr, e->name, e->targetNamespace, e);
        xmlAutomataNewCountedTrans(am_, t, loop, counter);
        state_ = xmlAutomataNewCounterTrans(am_, t, nullptr, counter);
    } else {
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
        bool empt = true;
        for (xmlSchemaParticlePtr c = g->children; c; c = c->next)
            if (!particle(c)) empt = false;
        return empt;
    }
    xmlAutomataStatePtr start = state_;
    if (minO == 0 && maxO == 1) {
        for (xmlSchemaParticlePtr c = g->children; c; c = c->next) particle(c);
        xmlAutomataStatePtr end = xmlAutomataNewEpsilon(am_, state_, nullptr);
        xmlAutomataNewEpsilon(am_, start, end);
        state_ = end;
        return true;
    }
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
    xmlAutomataStatePtr allState = xmlAutomataNewEpsilon(am_, start, nullptr);
    for (xmlSchemaParticlePtr c = g->children; c; c = c->next) {
        auto *e = static_cast<xmlSchemaElementDeclPtr>(c->term);
        if (!e) {
            schemaInternal(c_, "xmlSchemaBuildAContentModel", "<element> particle has no term");
            return false;
        }
        if (kindOf(e) != XML_XSD_KIND_ELEMENT) continue;
        if (e->flags & XML_XSD_ELEM_SUBST_GROUP_HEAD) {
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
    if (p->minOccurs == 0) {
        xmlAutomataNewEpsilon(am_, start, state_);
        return true;
    }
    return false;
}

// Element Declarations Consistent over one content model.
void collectElements(xmlSchemaParticlePtr p, Vec<xmlSchemaElementDeclPtr> &out, int depth, bool *ok) {
    for (; p && depth < 2000; p = p->next) {
        int k = kindOf(p->term);
        if (k == XML_XSD_KIND_ELEMENT) {
            auto *e = static_cast<xmlSchemaElementDeclPtr>(p->term);
            if (!out.push(e)) *ok = false;
            for (int i = 0; e->substMembers && i < e->substMembers->nbItems; i++)
                if (!out.push(static_cast<xmlSchemaElementDeclPtr>(e->substMembers->items[i]))) *ok = false;
        } else if (k == XML_XSD_KIND_SEQUENCE || k == XML_XSD_KIND_CHOICE || k == XML_XSD_KIND_ALL) {
            collectElements(static_cast<xmlSchemaModelGroupPtr>(p->term)->children, out, depth + 1, ok);
        }
    }
}

bool ModelBuilder::run() {
    auto *root = static_cast<xmlSchemaParticlePtr>(t_->subtypes);
    if (!root || !root->term) return true;
    // Element Declarations Consistent.
    {
        Vec<xmlSchemaElementDeclPtr> els;
        bool ok = true;
        xmlSchemaParticle single = *root;
        single.next = nullptr;
        collectElements(&single, els, 0, &ok);
        if (!ok) {
            schemaMemory(c_, "checking element declarations");
            return false;
        }
        for (size_t i = 0; i < els.size(); i++) {
            for (size_t j = i + 1; j < els.size(); j++) {
                if (els[i] == els[j] || els[i]->subtypes == els[j]->subtypes) continue;
                if (xmlStrEqual(els[i]->name, els[j]->name) &&
                    xmlStrEqual(els[i]->targetNamespace, els[j]->targetNamespace)) {
                    char d[400];
                    describe(d, sizeof(d), t_);
                    schemaError(c_, 3088, t_->node,
                                "%s: The content model has two element declarations named '%s' with different type "
                                "definitions (cos-element-consistent).\n", d,
                                reinterpret_cast<const char *>(els[i]->name));
                    return false;
                }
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
    particle(&single);
    xmlAutomataSetFinalState(am_, state_);
    xmlRegexpPtr re = xmlAutomataCompile(am_);
    xmlFreeAutomata(am_);
    am_ = nullptr;
    char d[400];
    if (!re) {
        if (c_->internalError) return false;
        describe(d, sizeof(d), t_);
        schemaError(c_, 3069, t_->node, "%s: Failed to compile the content model.\n", d);
        return false;
    }
    t_->contentModel = re;
    int det = xmlRegexpIsDeterminist(re);
    if (det != 1) {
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
