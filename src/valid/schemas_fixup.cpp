// XML Schema construction steps after parsing: redefinitions, the global
// tables, QName resolution, circularity checks, simple and complex type
// derivation with their constraints, value constraints, substitution
// groups and finally the content models.
#include "valid/schemas_internal.hpp"

#include "core/error.hpp"
#include "text/xstr.hpp"

#include <ostrel/pattern.h>
#include <ostrel/regexp.h>

#include <cstdio>
#include <cstring>

namespace ostrel::xsd {

namespace {

// Turns parsed schema components into ones that can be validated against. construct runs a
// Builder, whose run method calls the steps in a fixed order and stops at the first that fails,
// because later steps rely on earlier ones: names are resolved, cycles are ruled out, and a base
// type is finished before what derives from it. The steps share the context's component lists, its
// error count and flags on the components. Simple types end with a facet set, complex types with a
// content type, attribute uses and a content model. validateSimpleValue serves both facet checks
// and value constraints.
enum : int {
    kErrSrcResolve = 3004,
    kErrRedefine = 3081,
    kErrDuplicate = 3018,
    kErrCircularAttrGroup = 3073,
    kErrCircularGroup = 3075,
    kErrCircularUnion = 3076,
    kErrCircularType = 3077,
    kErrAllGroup = 3091,
    kErrKeyref = 3080,
    kErrSimpleType = 3058,
    kErrFacet = 3038,
    kErrFacetNotAllowed = 3039,
    kErrComplexType = 3078,
    kErrDerivation = 3079,
    kErrAttrUse = 3085,
    kErrValueConstraint = 3086,
    kErrSubstGroup = 3087,
    kErrElemConsistent = 3088,
    kErrWildcard = 3089,
};

// Passing a null pointer to a %s conversion is undefined, so messages send optional names through
// here. An anonymous type, for example, is reported as (NULL).
const char *S(const xmlChar *s) { return s ? cs(s) : "(NULL)"; }
// Reads the leading int of a component, so it is valid just for structures that begin with their
// kind. Null gives 0, which lets callers test for a missing component and for its kind in one
// comparison.
int kindOf(const void *p) { return p ? *static_cast<const int *>(p) : 0; }

// Simple, complex and built-in types share one phrase, as do the three identity constraint kinds.
// The text goes into the redefinition and duplicate messages.
const char *kindName(int kind) {
    switch (kind) {
    case XML_XSD_KIND_SIMPLE: case XML_XSD_KIND_COMPLEX: case XML_XSD_KIND_BASIC: return "type definition";
    case XML_XSD_KIND_ELEMENT: return "element declaration";
    case XML_XSD_KIND_ATTRIBUTE: return "attribute declaration";
    case XML_XSD_KIND_ATTRIBUTEGROUP: return "attribute group definition";
    case XML_XSD_KIND_GROUP: return "model group definition";
    case XML_XSD_KIND_NOTATION: return "notation declaration";
    case XML_XSD_KIND_IDC_UNIQUE: case XML_XSD_KIND_IDC_KEY: case XML_XSD_KIND_IDC_KEYREF:
        return "identity constraint definition";
    default: return "component";
    }
}

// The table of a kind of global component.
xmlHashTablePtr *tableOf(xmlSchemaPtr s, int kind) {
    // Returns the address of the table pointer, not the table, so that registerGlobals can create
    // a table in place on first use. Simple and complex types share one table, and so do the three
    // identity constraint kinds. A lookup by one kind can therefore return a sibling kind, and two
    // such components with the same name collide.
    switch (kind) {
    case XML_XSD_KIND_SIMPLE: case XML_XSD_KIND_COMPLEX: return &s->typeDecl;
    case XML_XSD_KIND_ELEMENT: return &s->elemDecl;
    case XML_XSD_KIND_ATTRIBUTE: return &s->attrDecl;
    case XML_XSD_KIND_ATTRIBUTEGROUP: return &s->attrgrpDecl;
    case XML_XSD_KIND_GROUP: return &s->groupDecl;
    case XML_XSD_KIND_NOTATION: return &s->notaDecl;
    case XML_XSD_KIND_IDC_UNIQUE: case XML_XSD_KIND_IDC_KEY: case XML_XSD_KIND_IDC_KEYREF: return &s->idcDef;
    default: return nullptr;
    }
}

// Name and namespace of a global component.
void nameOf(const void *item, const xmlChar **name, const xmlChar **ns) {
    // Both outputs are set for whatever kind comes in. Kinds without a case get null for both, so
    // a caller may read them without a check of its own.
    switch (kindOf(item)) {
    case XML_XSD_KIND_SIMPLE: case XML_XSD_KIND_COMPLEX: case XML_XSD_KIND_BASIC: {
        auto *t = static_cast<const xmlSchemaType *>(item);
        *name = t->name; *ns = t->targetNamespace; return;
    }
    case XML_XSD_KIND_ELEMENT: {
        auto *e = static_cast<const xmlSchemaElementDecl *>(item);
        *name = e->name; *ns = e->targetNamespace; return;
    }
    case XML_XSD_KIND_ATTRIBUTE: {
        auto *a = static_cast<const xmlSchemaAttributeDecl *>(item);
        *name = a->name; *ns = a->targetNamespace; return;
    }
    case XML_XSD_KIND_ATTRIBUTEGROUP: {
        auto *g = static_cast<const xmlSchemaAttributeGroup *>(item);
        *name = g->name; *ns = g->targetNamespace; return;
    }
    case XML_XSD_KIND_GROUP: {
        auto *g = static_cast<const xmlSchemaModelGroupDef *>(item);
        *name = g->name; *ns = g->targetNamespace; return;
    }
    case XML_XSD_KIND_NOTATION: {
        auto *n = static_cast<const xmlSchemaNotationDecl *>(item);
        *name = n->name; *ns = n->targetNamespace; return;
    }
    case XML_XSD_KIND_IDC_UNIQUE: case XML_XSD_KIND_IDC_KEY: case XML_XSD_KIND_IDC_KEYREF: {
        auto *c = static_cast<const xmlSchemaIdentityConstraint *>(item);
        *name = c->name; *ns = c->targetNamespace; return;
    }
    default:
        *name = *ns = nullptr;
    }
}

// Built-in types have no case here and give null, as do facets and particles. componentError uses
// this as its fallback position when the caller passes no node.
xmlNodePtr nodeOf(const void *item) {
    switch (kindOf(item)) {
    case XML_XSD_KIND_SIMPLE: case XML_XSD_KIND_COMPLEX: return static_cast<const xmlSchemaType *>(item)->node;
    case XML_XSD_KIND_ELEMENT: return static_cast<const xmlSchemaElementDecl *>(item)->node;
    case XML_XSD_KIND_ATTRIBUTE: return static_cast<const xmlSchemaAttributeDecl *>(item)->node;
    case XML_XSD_KIND_ATTRIBUTEGROUP: return static_cast<const xmlSchemaAttributeGroup *>(item)->node;
    case XML_XSD_KIND_GROUP: return static_cast<const xmlSchemaModelGroupDef *>(item)->node;
    case XML_XSD_KIND_NOTATION: return static_cast<const xmlSchemaNotationDecl *>(item)->node;
    case XML_XSD_KIND_ATTRIBUTE_USE: return static_cast<const xmlSchemaAttributeUse *>(item)->node;
    case XML_XSD_KIND_QNAME_REF: return static_cast<const xmlSchemaQNameRef *>(item)->node;
    case XML_XSD_KIND_IDC_UNIQUE: case XML_XSD_KIND_IDC_KEY: case XML_XSD_KIND_IDC_KEYREF:
        return static_cast<const xmlSchemaIdentityConstraint *>(item)->node;
    default: return nullptr;
    }
}

// Reports a problem with a component, prefixed with its description.
void componentError(xmlSchemaParserCtxtPtr ctxt, int code, const void *item, xmlNodePtr node, const char *fmt, ...)
    OSTREL_ATTR_FORMAT(5, 6);
// The caller's message is formatted first and then passed on as an argument of "%s: %s", so
// percent signs that came from schema text are not read as conversions. An explicit node wins over
// the component's own. If formatting yields null, the raw format string is printed; otherwise the
// message is freed here.
void componentError(xmlSchemaParserCtxtPtr ctxt, int code, const void *item, xmlNodePtr node, const char *fmt, ...) {
    char desc[600];
    describe(desc, sizeof(desc), item);
    va_list ap;
    va_start(ap, fmt);
    char *msg = formatMessage(fmt, ap);
    va_end(ap);
    schemaError(ctxt, code, node ? node : nodeOf(item), "%s: %s", desc, msg ? msg : fmt);
    if (msg) xmlFree(msg);
}

// The construction.
class Builder {
public:
    // The context must already have its schema, since both the schema pointer and its data are
    // taken from it here. The builder has no destructor and borrows all three, so they have to
    // outlive it.
    explicit Builder(xmlSchemaParserCtxtPtr ctxt) : c_(ctxt), s_(ctxt->schema), d_(dataOf(ctxt->schema)) {}
    bool run();

private:
    xmlSchemaParserCtxtPtr c_;
    xmlSchemaPtr s_;
    SchemaData *d_;

    // This is the count of the whole context, not of one step. An error reported before the
    // builder started also makes a step return false, and a step that reports several problems can
    // go on and fail once at its end.
    bool errors() const { return c_->nberrors != 0; }
    // Set apart from schema errors because a helper that returns null may have run out of memory
    // or may have met a schema that breaks a rule; callers ask this to decide whether a message is
    // still needed.
    bool internal() const { return c_->internalError != 0; }

    // Types in the XSD namespace are tried as built-ins first, then in the schema's own tables.
    // Since simple and complex types share a table, asking for a simple type can return a complex
    // one, and callers that need a simple type must check with isSimpleType. Null means not found;
    // reporting that is the caller's task.
    void *lookup(int kind, const xmlChar *name, const xmlChar *ns) {
        if (kind == XML_XSD_KIND_SIMPLE || kind == XML_XSD_KIND_COMPLEX) {
            if (xmlStrEqual(ns, XML_XSD_NAMESPACE)) {
                xmlSchemaTypePtr t = xmlSchemaGetPredefinedType(name, XML_XSD_NAMESPACE);
                if (t) return t;
            }
        }
        xmlHashTablePtr *t = tableOf(s_, kind);
        void *found = t && *t ? xmlHashLookup2(*t, name, ns) : nullptr;
        // The fallback comes after the table, so a declaration loaded from a real schema for the
        // XML namespace wins over the ones made here.
        if (!found && kind == XML_XSD_KIND_ATTRIBUTE && xmlStrEqual(ns, kXmlNs)) found = xmlAttribute(name);
        return found;
    }
    // The attributes of the XML namespace (lang, space, base, id), declared
    // on first reference when no schema for that namespace was loaded.
    static inline const xmlChar *const kXmlNs = ux("http://www.w3.org/XML/1998/namespace");
    // One slot for each row of kAttrs, in the same order. Keeping the declaration means that
    // repeated references to xml:lang in one construction get the same pointer instead of a new
    // component each time.
    xmlSchemaAttributeDeclPtr xmlAttrs_[4] = {};
    xmlSchemaAttributeDeclPtr xmlAttribute(const xmlChar *name) {
        static const struct {
            const char *name;
            int type;
        } kAttrs[] = {{"lang", XML_XSD_LANGUAGE}, {"space", XML_XSD_NCNAME}, {"base", XML_XSD_ANYURI}, {"id", XML_XSD_ID}};
        // The loop index picks both the table row and the cache slot, so a row added to kAttrs
        // needs a wider xmlAttrs_ and a higher limit here. A name outside the table ends in null
        // and is reported as unresolved by the caller.
        for (int i = 0; i < 4; i++) {
            if (!xmlStrEqual(name, ux(kAttrs[i].name))) continue;
            if (xmlAttrs_[i]) return xmlAttrs_[i];
            auto *a = own<xmlSchemaAttributeDecl>(c_, XML_XSD_KIND_ATTRIBUTE, "allocating attribute");
            if (!a) return nullptr;
            a->type = XML_XSD_KIND_ATTRIBUTE;
            a->name = intern(c_, name);
            a->targetNamespace = intern(c_, kXmlNs);
            a->flags = XML_XSD_ATTR_GLOBAL;
            a->subtypes = xmlSchemaGetBuiltInType(static_cast<xmlSchemaValType>(kAttrs[i].type));
            xmlAttrs_[i] = a;
            return a;
        }
        return nullptr;
    }
    // Only reports. The caller stores the null result and carries on, so one run can list several
    // bad references; resolveReferences then returns false before the nulls can reach the later
    // steps.
    void unresolved(const void *owner, xmlNodePtr node, const char *attr, const xmlChar *ns, const xmlChar *name,
                    const char *what) {
        char q[400];
        qnameText(q, sizeof(q), ns, name);
        char desc[600];
        describe(desc, sizeof(desc), owner);
        schemaError(c_, kErrSrcResolve, node, "%s, attribute '%s': The QName value '%s' does not resolve to a(n) %s.\n",
                    desc, attr, q, what);
    }

    bool redefinitions();
    bool registerGlobals();
    bool resolveReferences();
    void resolveType(xmlSchemaTypePtr t);
    bool circularity();
    bool checkGroupCycle(xmlSchemaModelGroupPtr g, xmlSchemaModelGroupDefPtr target, int depth);
    bool attrGroupCycle(xmlSchemaAttributeGroupPtr g, xmlSchemaAttributeGroupPtr target, int depth);
    bool typeCycles();

    bool fixupSimple(xmlSchemaTypePtr t);
    xmlSchemaFacetPtr implicitFacet(xmlSchemaTypePtr builtin, int kind);
    // Cache of implicitFacet, indexed by built-in type number 0 to 46 and by facet kind counted
    // from minInclusive, 0 to 11. The range checks at the top of that method keep the indexes
    // inside these bounds.
    xmlSchemaFacetPtr implicit_[47][12] = {};
    bool checkFacets(xmlSchemaTypePtr t);
    bool buildFacetSet(xmlSchemaTypePtr t);
    bool fixupComplex(xmlSchemaTypePtr t);
    bool complexContent(xmlSchemaTypePtr t);
    bool simpleContentType(xmlSchemaTypePtr t);
    bool attributeUses(xmlSchemaTypePtr t);
    bool expandAttrUses(xmlSchemaItemListPtr src, xmlSchemaItemListPtr out, xmlSchemaWildcardPtr *wild,
                        const void *owner, int depth);
    bool valueConstraints();
    bool redefinitionRestrictions();
    bool elements();
    bool substitutionGroups();
    void elementTypes();
    bool contentModels();

    xmlSchemaWildcardPtr copyWildcard(const xmlSchemaWildcard *w);
    xmlSchemaWildcardPtr intersectWildcards(const xmlSchemaWildcard *a, const xmlSchemaWildcard *b);
    xmlSchemaWildcardPtr unionWildcards(const xmlSchemaWildcard *a, const xmlSchemaWildcard *b);
};

// ---------------------------------------------------------------------------
// Step 1: redefinitions.

int redefKindMatch(int want, int have) {
    // Simple and complex count as one kind here because they share one symbol space. Other kinds
    // must match exactly.
    if (want == XML_XSD_KIND_SIMPLE || want == XML_XSD_KIND_COMPLEX)
        return have == XML_XSD_KIND_SIMPLE || have == XML_XSD_KIND_COMPLEX;
    return want == have;
}

// Counts references to (name, ns) of the given kind among a model group's
// particles, recursively; sets them to the original.
void groupSelfRefs(xmlSchemaModelGroupPtr g, const xmlChar *name, const xmlChar *ns, void *original, int *count,
                   bool *badOccurs, int depth) {
    // The depth limit ends the descent on very deep nesting. Only groups written in place are
    // entered; a reference to another group is compared by name but not followed, since references
    // are not resolved at this point.
    if (!g || depth > 1000) return;
    for (xmlSchemaParticlePtr p = g->children; p; p = p->next) {
        int k = kindOf(p->term);
        if (k == XML_XSD_KIND_QNAME_REF) {
            auto *r = static_cast<xmlSchemaQNameRefPtr>(p->term);
            if (r->itemType == XML_XSD_KIND_GROUP && xmlStrEqual(r->name, name) && xmlStrEqual(r->targetNamespace, ns)) {
                (*count)++;
                // Occurrence limits matter just for the self reference. A group that refers to its
                // original with maxOccurs 2 sets the flag, and redefinitions turns that into an
                // error.
                if (p->minOccurs != 1 || p->maxOccurs != 1) *badOccurs = true;
                // Presetting item is what ties the reference to the original. resolveReferences
                // skips references that have an item; a lookup by name would return the redefining
                // group instead and make it contain itself.
                r->item = original;
            }
        } else if (k == XML_XSD_KIND_SEQUENCE || k == XML_XSD_KIND_CHOICE || k == XML_XSD_KIND_ALL) {
            groupSelfRefs(static_cast<xmlSchemaModelGroupPtr>(p->term), name, ns, original, count, badOccurs, depth + 1);
        }
    }
}

bool Builder::redefinitions() {
    // Pairs each redefinition with the component it replaces, found in the redefined schema's
    // bucket by kind, name and target namespace. This has to run before registerGlobals, which
    // leaves out the originals by the flags set here, and before resolveReferences, which would
    // bind the self references to the new component.
    for (Redef &r : d_->c.redefs) {
        void *orig = nullptr;
        xmlSchemaItemListPtr g = r.target->globals;
        for (int i = 0; i < g->nbItems && !orig; i++) {
            const xmlChar *n, *ns;
            nameOf(g->items[i], &n, &ns);
            // A redefining component may sit in the searched list itself, so it is excluded by
            // pointer; it would otherwise match its own name. The search ends with the first
            // match.
            if (redefKindMatch(r.kind, kindOf(g->items[i])) && xmlStrEqual(n, r.name) &&
                xmlStrEqual(ns, r.target->targetNamespace) && g->items[i] != r.item)
                orig = g->items[i];
        }
        if (!orig) {
            componentError(c_, kErrRedefine, r.item, nullptr,
                           "The %s '%s' to be redefined could not be found in the redefined schema.\n",
                           kindName(r.kind), S(r.name));
            continue;
        }
        r.original = orig;
        switch (r.kind) {
        case XML_XSD_KIND_SIMPLE:
        case XML_XSD_KIND_COMPLEX: {
            auto *t = static_cast<xmlSchemaTypePtr>(r.item);
            auto *o = static_cast<xmlSchemaTypePtr>(orig);
            if (o->flags & XML_XSD_TYPE_REDEFINED) {
                componentError(c_, kErrRedefine, t, nullptr,
                               "The referenced %s was already redefined. Multiple redefinition of the same component "
                               "is not supported.\n", kindName(r.kind));
                continue;
            }
            // The flag has two uses: a second redefinition of the same original is caught by the
            // test above, and registerGlobals leaves the original out of the type table so that
            // the name is free for its replacement.
            o->flags |= XML_XSD_TYPE_REDEFINED;
            // A base in the XSD namespace whose string the dictionary does not own is taken as the
            // sign that the complexType has no restriction or extension child. It gets this
            // message instead of the plain name mismatch below.
            if (t->type == XML_XSD_KIND_COMPLEX && t->base && xmlStrEqual(t->baseNs, XML_XSD_NAMESPACE) &&
                !xmlDictOwns(c_->dict, t->base)) {
                componentError(c_, kErrRedefine, t, nullptr,
                               "This is a redefinition, thus the <complexType> must have a <restriction> or "
                               "<extension> grand-child.\n");
                continue;
            }
            // A redefining type has to name itself as its base: type T of namespace N needs base T
            // in N. Here that QName stands for the original, which the two assignments below make
            // explicit.
            if (!xmlStrEqual(t->base, t->name) || !xmlStrEqual(t->baseNs, t->targetNamespace)) {
                char q1[300], q2[300];
                componentError(c_, kErrRedefine, t, nullptr,
                               "This is a redefinition, but the QName value '%s' of the 'base' attribute does not "
                               "match the type's designation '%s'.\n",
                               qnameText(q1, sizeof(q1), t->baseNs, t->base),
                               qnameText(q2, sizeof(q2), t->targetNamespace, t->name));
                continue;
            }
            t->redef = o;
            // Setting the base now keeps resolveType from looking it up. The table holds the new
            // type under this name, so a lookup would make the type its own base and typeCycles
            // would reject it.
            t->baseType = o;
            break;
        }
        case XML_XSD_KIND_GROUP: {
            auto *gd = static_cast<xmlSchemaModelGroupDefPtr>(r.item);
            auto *o = static_cast<xmlSchemaModelGroupDefPtr>(orig);
            if (o->flags & 1) {
                componentError(c_, kErrRedefine, gd, nullptr, "The referenced %s was already redefined. Multiple "
                               "redefinition of the same component is not supported.\n", kindName(r.kind));
                continue;
            }
            // Bit 1 marks a model group as redefined, as XML_XSD_TYPE_REDEFINED does for types.
            // registerGlobals tests the same bit.
            o->flags |= 1;
            int count = 0;
            bool bad = false;
            groupSelfRefs(gd->children, gd->name, gd->targetNamespace, o, &count, &bad, 0);
            // The count is read again by redefinitionRestrictions. One reference means the new
            // group builds on the original; zero means it has to be a restriction of it, which can
            // be checked only after types and references are settled.
            r.selfRefs = count;
            if (count > 1)
                componentError(c_, kErrRedefine, gd, nullptr,
                               "The redefining model group definition '%s' must not contain more than one reference "
                               "to the redefined definition.\n", S(gd->name));
            else if (bad)
                componentError(c_, kErrRedefine, gd, nullptr,
                               "The redefining model group definition '%s' must not contain a reference to the "
                               "redefined definition with a maxOccurs/minOccurs other than 1.\n", S(gd->name));
            break;
        }
        case XML_XSD_KIND_ATTRIBUTEGROUP: {
            auto *ag = static_cast<xmlSchemaAttributeGroupPtr>(r.item);
            auto *o = static_cast<xmlSchemaAttributeGroupPtr>(orig);
            if (o->flags & 1) {
                componentError(c_, kErrRedefine, ag, nullptr, "The referenced %s was already redefined. Multiple "
                               "redefinition of the same component is not supported.\n", kindName(r.kind));
                continue;
            }
            o->flags |= 1;
            int count = 0;
            for (int i = 0; ag->attrUses && i < ag->attrUses->nbItems; i++) {
                void *it = ag->attrUses->items[i];
                // Attribute uses and prohibitions share this list with group references, so the
                // kind is checked before the cast.
                if (kindOf(it) != XML_XSD_KIND_QNAME_REF) continue;
                auto *ref = static_cast<xmlSchemaQNameRefPtr>(it);
                if (ref->itemType == XML_XSD_KIND_ATTRIBUTEGROUP && xmlStrEqual(ref->name, ag->name) &&
                    xmlStrEqual(ref->targetNamespace, ag->targetNamespace)) {
                    count++;
                    // As with model groups, the preset item stops the later lookup by name, which
                    // would find the redefining attribute group and make it refer to itself.
                    ref->item = o;
                }
            }
            r.selfRefs = count;
            if (count > 1)
                componentError(c_, kErrRedefine, ag, nullptr,
                               "The redefining attribute group definition '%s' must not contain more than one "
                               "reference to the redefined definition.\n", S(ag->name));
            break;
        }
        default:
            break;
        }
    }
    return !errors();
}

// ---------------------------------------------------------------------------
// Step 2: global tables.

bool Builder::registerGlobals() {
    // Enters the globals of every bucket into the schema's tables. Duplicates are reported one by
    // one and the walk goes on, whereas running out of memory ends it at once.
    for (xmlSchemaBucketPtr b : d_->c.buckets) {
        for (int i = 0; i < b->globals->nbItems; i++) {
            void *item = b->globals->items[i];
            int kind = kindOf(item);
            // Redefined originals stay out of the tables.
            if ((kind == XML_XSD_KIND_SIMPLE || kind == XML_XSD_KIND_COMPLEX) &&
                (static_cast<xmlSchemaTypePtr>(item)->flags & XML_XSD_TYPE_REDEFINED))
                continue;
            // Redefined groups carry bit 1, set in redefinitions. If they were added, the
            // redefining group of the same name would be reported as a duplicate.
            if (kind == XML_XSD_KIND_GROUP && (static_cast<xmlSchemaModelGroupDefPtr>(item)->flags & 1)) continue;
            if (kind == XML_XSD_KIND_ATTRIBUTEGROUP && (static_cast<xmlSchemaAttributeGroupPtr>(item)->flags & 1))
                continue;
            xmlHashTablePtr *t = tableOf(s_, kind);
            if (!t) continue;
            // Tables are created with the first component of their kind, so a schema without
            // notations, say, has a null notation table. Code that reads these pointers has to
            // allow for that, as lookup does.
            if (!*t && !(*t = xmlHashCreateDict(10, c_->dict))) {
                schemaMemory(c_, "allocating a component table");
                return false;
            }
            const xmlChar *name, *ns;
            nameOf(item, &name, &ns);
            // The first component keeps the name and later ones are reported. Since types share a
            // table, a simple type and a complex type with the same QName also end up here.
            if (xmlHashLookup2(*t, name, ns)) {
                char q[400];
                componentError(c_, kErrDuplicate, item, nullptr, "A global %s '%s' does already exist.\n",
                               kindName(kind), qnameText(q, sizeof(q), ns, name));
                continue;
            }
            // Duplicates were ruled out just above, so a failure at this point is treated as lack
            // of memory and not as a schema error.
            if (xmlHashAddEntry2(*t, name, ns, item) != 0) {
                schemaMemory(c_, "adding a global component");
                return false;
            }
        }
    }
    return !errors();
}

// ---------------------------------------------------------------------------
// Step 3: references.

void Builder::resolveType(xmlSchemaTypePtr t) {
    // A base type that is already set is left alone; for a redefining type it points at the
    // original, which a lookup by name can't find. An unresolved base stays null and is reported.
    if (t->base && !t->baseType) {
        auto *b = static_cast<xmlSchemaTypePtr>(lookup(XML_XSD_KIND_SIMPLE, t->base, t->baseNs));
        if (!b) unresolved(t, t->node, "base", t->baseNs, t->base, "type definition");
        t->baseType = b;
    }
    // For a simple type, subtypes holds the list's item type, either as a type or as a reference
    // still to be resolved. A complex type keeps its particle in the same field, hence the second
    // test.
    if (kindOf(t->subtypes) == XML_XSD_KIND_QNAME_REF && t->type == XML_XSD_KIND_SIMPLE) {
        auto *r = static_cast<xmlSchemaQNameRefPtr>(t->subtypes);
        auto *it = static_cast<xmlSchemaTypePtr>(lookup(XML_XSD_KIND_SIMPLE, r->name, r->targetNamespace));
        if (!it) unresolved(t, r->node, "itemType", r->targetNamespace, r->name, "simple type definition");
        t->subtypes = it;
    }
    for (xmlSchemaTypeLinkPtr l = t->memberTypes; l; l = l->next) {
        // A member link can hold a QName reference behind the type pointer. The leading kind tells
        // the two apart, and only references are replaced. A member that can't be found becomes
        // null, which is why later loops over memberTypes test the pointer.
        if (kindOf(l->type) != XML_XSD_KIND_QNAME_REF) continue;
        auto *r = reinterpret_cast<xmlSchemaQNameRefPtr>(l->type);
        auto *m = static_cast<xmlSchemaTypePtr>(lookup(XML_XSD_KIND_SIMPLE, r->name, r->targetNamespace));
        if (!m) unresolved(t, r->node, "memberTypes", r->targetNamespace, r->name, "simple type definition");
        l->type = m;
    }
}

bool Builder::resolveReferences() {
    // Replaces QNames by pointers, first in types, elements, attributes and attribute uses, then
    // in the remaining references, the keyrefs and last the particles' checks. Failures are
    // collected, so the user sees more than the first one.
    for (void *item : d_->c.locals) {
        switch (kindOf(item)) {
        case XML_XSD_KIND_SIMPLE:
        case XML_XSD_KIND_COMPLEX:
            resolveType(static_cast<xmlSchemaTypePtr>(item));
            break;
        case XML_XSD_KIND_ELEMENT: {
            auto *e = static_cast<xmlSchemaElementDeclPtr>(item);
            // The lookup asks for a simple type but also finds complex ones, because they share a
            // table. An element may have either, so no further check is needed here, unlike for
            // attributes below.
            if (e->namedType) {
                auto *t = static_cast<xmlSchemaTypePtr>(lookup(XML_XSD_KIND_SIMPLE, e->namedType, e->namedTypeNs));
                if (!t) unresolved(e, e->node, "type", e->namedTypeNs, e->namedType, "type definition");
                e->subtypes = t;
            }
            if (e->substGroup) {
                auto *h = static_cast<xmlSchemaElementDeclPtr>(lookup(XML_XSD_KIND_ELEMENT, e->substGroup, e->substGroupNs));
                if (!h) unresolved(e, e->node, "substitutionGroup", e->substGroupNs, e->substGroup, "element declaration");
                // refDecl holds the head of the substitution group. elementTypes reads it to
                // inherit a type, substitutionGroups to collect members, and elements to check
                // that the types fit.
                e->refDecl = h;
            }
            break;
        }
        case XML_XSD_KIND_ATTRIBUTE: {
            auto *a = static_cast<xmlSchemaAttributeDeclPtr>(item);
            if (a->typeName) {
                auto *t = static_cast<xmlSchemaTypePtr>(lookup(XML_XSD_KIND_SIMPLE, a->typeName, a->typeNs));
                // The shared type table may return a complex type, which an attribute can't have.
                // That case gets its own message, and the type is dropped.
                if (!t) unresolved(a, a->node, "type", a->typeNs, a->typeName, "simple type definition");
                else if (!isSimpleType(t)) {
                    char q[300];
                    componentError(c_, kErrSrcResolve, a, nullptr,
                                   "The type definition '%s' of attribute 'type' is not a simple type definition.\n",
                                   qnameText(q, sizeof(q), a->typeNs, a->typeName));
                    t = nullptr;
                }
                a->subtypes = t;
            } else if (!a->subtypes) {
                // An attribute with neither a type name nor an inline type falls back to the
                // simple ur-type, which accepts whatever text it is given.
                a->subtypes = xmlSchemaGetBuiltInType(XML_XSD_ANYSIMPLETYPE);
            }
            break;
        }
        case XML_XSD_KIND_ATTRIBUTE_USE: {
            auto *u = static_cast<xmlSchemaAttributeUsePtr>(item);
            // Until now attrDecl may have held a reference in place of a declaration. Afterwards
            // it is a declaration or null, and expandAttrUses leaves out uses without one.
            if (kindOf(u->attrDecl) == XML_XSD_KIND_QNAME_REF) {
                auto *r = reinterpret_cast<xmlSchemaQNameRefPtr>(u->attrDecl);
                auto *a = static_cast<xmlSchemaAttributeDeclPtr>(lookup(XML_XSD_KIND_ATTRIBUTE, r->name, r->targetNamespace));
                if (!a) {
                    unresolved(u, r->node, "ref", r->targetNamespace, r->name, "attribute declaration");
                    u->attrDecl = nullptr;
                } else {
                    u->attrDecl = a;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    for (xmlSchemaQNameRefPtr r : d_->c.refs) {
        // References with an item were bound during redefinitions and must keep it. Attribute
        // references are resolved through their uses above, and simple type references through the
        // types that own them.
        if (r->item || r->itemType == XML_XSD_KIND_ATTRIBUTE) continue;
        if (r->itemType == XML_XSD_KIND_SIMPLE) continue;  // resolved with its type
        void *it = lookup(r->itemType, r->name, r->targetNamespace);
        if (!it) {
            const char *what = r->itemType == XML_XSD_KIND_ELEMENT ? "element declaration"
                             : r->itemType == XML_XSD_KIND_GROUP ? "model group definition"
                             : "attribute group definition";
            char q[400], desc[64];
            std::snprintf(desc, sizeof(desc), "%s", "Element reference");
            (void)desc;
            schemaError(c_, kErrSrcResolve, r->node, "%s, attribute 'ref': The QName value '%s' does not resolve to a(n) %s.\n",
                        r->itemType == XML_XSD_KIND_ELEMENT ? "element decl." : r->itemType == XML_XSD_KIND_GROUP
                            ? "group reference" : "attribute group reference",
                        qnameText(q, sizeof(q), r->targetNamespace, r->name), what);
        }
        r->item = it;
    }
    // keyref refer.
    for (void *p : d_->c.idcs) {
        // Keys, uniques and keyrefs share a table, so this lookup can return another keyref, which
        // is refused below. The field counts must agree because the values are matched field by
        // field: a keyref with two fields can't refer to a key with one.
        auto *idc = static_cast<xmlSchemaIdentityConstraintPtr>(p);
        if (idc->type != XML_XSD_KIND_IDC_KEYREF || !idc->referName) continue;
        auto *r = static_cast<xmlSchemaIdentityConstraintPtr>(lookup(XML_XSD_KIND_IDC_KEY, idc->referName, idc->referNs));
        if (!r) {
            unresolved(idc, idc->node, "refer", idc->referNs, idc->referName, "identity constraint definition");
            continue;
        }
        if (r->type == XML_XSD_KIND_IDC_KEYREF) {
            componentError(c_, kErrKeyref, idc, nullptr, "The keyref references a keyref.\n");
            continue;
        }
        if (r->nbFields != idc->nbFields) {
            char q[300];
            componentError(c_, kErrKeyref, idc, nullptr,
                           "The cardinality of the keyref differs from the cardinality of the referenced key/unique "
                           "'%s'.\n", qnameText(q, sizeof(q), r->targetNamespace, r->name));
            continue;
        }
        idc->refer = r;
    }
    // The particle loop below reads r->item without testing it, so construction has to stop here
    // if a reference was left unresolved.
    if (errors()) return false;
    // Particles whose term is a reference take the referenced component.
    for (xmlSchemaParticlePtr p : d_->c.particles) {
        if (kindOf(p->term) != XML_XSD_KIND_QNAME_REF) continue;
        auto *r = static_cast<xmlSchemaQNameRefPtr>(p->term);
        if (r->itemType == XML_XSD_KIND_GROUP) {
            auto *gd = static_cast<xmlSchemaModelGroupDefPtr>(r->item);
            // The reference is looked through here because the particle's term is still the
            // reference. An all group may be referred to with maxOccurs 1, but not with 2 or
            // unbounded.
            if (gd->children && gd->children->type == XML_XSD_KIND_ALL && p->maxOccurs != 1) {
                schemaError(c_, kErrAllGroup, p->node,
                            "The particle's {max occurs} must be 1, since the reference resolves to an 'all' model "
                            "group.\n");
            }
        }
    }
    return !errors();
}

// ---------------------------------------------------------------------------
// Step 4: circularity.

bool Builder::checkGroupCycle(xmlSchemaModelGroupPtr g, xmlSchemaModelGroupDefPtr target, int depth) {
    // Tells whether target can be reached from g through group references and nested groups. More
    // than 200 levels also count as a cycle, which ends the walk when it has entered a loop that
    // doesn't pass through target. A redefining group that refers to its original is no cycle,
    // since the original is a different object.
    if (!g || depth > 200) return depth > 200;
    for (xmlSchemaParticlePtr p = g->children; p; p = p->next) {
        int k = kindOf(p->term);
        if (k == XML_XSD_KIND_QNAME_REF) {
            auto *r = static_cast<xmlSchemaQNameRefPtr>(p->term);
            if (r->itemType != XML_XSD_KIND_GROUP || !r->item) continue;
            auto *gd = static_cast<xmlSchemaModelGroupDefPtr>(r->item);
            if (gd == target) return true;
            if (checkGroupCycle(gd->children, target, depth + 1)) return true;
        } else if (k == XML_XSD_KIND_SEQUENCE || k == XML_XSD_KIND_CHOICE || k == XML_XSD_KIND_ALL) {
            if (checkGroupCycle(static_cast<xmlSchemaModelGroupPtr>(p->term), target, depth + 1)) return true;
        }
    }
    return false;
}

bool Builder::attrGroupCycle(xmlSchemaAttributeGroupPtr g, xmlSchemaAttributeGroupPtr target, int depth) {
    // The same search for attribute groups, with the same limit of 200 levels. Group references
    // are the sole entries followed; attribute uses and prohibitions can't lead back to a group.
    if (!g || !g->attrUses || depth > 200) return depth > 200;
    for (int i = 0; i < g->attrUses->nbItems; i++) {
        void *it = g->attrUses->items[i];
        if (kindOf(it) != XML_XSD_KIND_QNAME_REF) continue;
        auto *r = static_cast<xmlSchemaQNameRefPtr>(it);
        auto *ag = static_cast<xmlSchemaAttributeGroupPtr>(r->item);
        if (!ag) continue;
        if (ag == target) return true;
        if (attrGroupCycle(ag, target, depth + 1)) return true;
    }
    return false;
}

bool Builder::typeCycles() {
    // Checks simple and complex types for definitions that reach themselves, and cuts the link
    // that closes the loop so that later walks end. An error has been reported by then, so the
    // construction stops after this step.
    for (void *item : d_->c.locals) {
        int k = kindOf(item);
        if (k != XML_XSD_KIND_SIMPLE && k != XML_XSD_KIND_COMPLEX) continue;
        auto *t = static_cast<xmlSchemaTypePtr>(item);
        // Derivation chain.
        int n = 0;
        for (xmlSchemaTypePtr b = t->baseType; b && b->type != XML_XSD_KIND_BASIC; b = b->baseType) {
            // Meeting t again is the plain case. The step limit catches a chain such as t to a to
            // b to a, which runs forever without coming back to t.
            if (b == t || ++n > 10000) {
                componentError(c_, kErrCircularType, t, nullptr, "The definition is circular.\n");
                t->baseType = nullptr;
                break;
            }
        }
        // Unions and lists reaching themselves through member or item types.
        if (t->type == XML_XSD_KIND_SIMPLE && (t->flags & (XML_XSD_TYPE_VARIETY_UNION | XML_XSD_TYPE_VARIETY_LIST))) {
            // A depth-first search with its own stack, so nesting depth does not use up the call
            // stack. It looks for t among its members, item types and their bases.
            Vec<xmlSchemaTypePtr> stack;
            Vec<xmlSchemaTypePtr> seen;
            bool circular = false;
            auto pushMembers = [&](xmlSchemaTypePtr x) {
                // Built-in types end a branch, since they can't lead back to a type of the schema.
                // The base is pushed as well because a restricted union or list gets its members
                // from there.
                if (!x || x->type == XML_XSD_KIND_BASIC) return;
                for (xmlSchemaTypeLinkPtr l = x->memberTypes; l; l = l->next) (void)stack.push(l->type);
                if (x->flags & XML_XSD_TYPE_VARIETY_LIST) (void)stack.push(static_cast<xmlSchemaTypePtr>(x->subtypes));
                if (x->baseType && x->baseType->type != XML_XSD_KIND_BASIC) (void)stack.push(x->baseType);
            };
            pushMembers(t);
            while (!stack.empty() && !circular) {
                xmlSchemaTypePtr x = stack.back();
                stack.pop();
                if (!x) continue;
                if (x == t) {
                    circular = true;
                    break;
                }
                bool was = false;
                // Types already expanded are passed over, so the search ends even when it meets a
                // loop that does not contain t. The size limit bounds the linear scan of this
                // list.
                for (xmlSchemaTypePtr y : seen)
                    if (y == x) was = true;
                if (was || seen.size() > 10000) continue;
                (void)seen.push(x);
                pushMembers(x);
            }
            if (circular) {
                componentError(c_, kErrCircularUnion, t, nullptr,
                               (t->flags & XML_XSD_TYPE_VARIETY_UNION) ? "The union type definition is circular.\n"
                                                                       : "The list type definition is circular.\n");
                t->memberTypes = nullptr;
                t->subtypes = nullptr;
            }
        }
    }
    return !errors();
}

bool Builder::circularity() {
    // Runs while particles still hold their group references, since checkGroupCycle recognises a
    // cycle by them. Once the references have been replaced by the groups, a cycle would be an
    // endless tree for the code that walks it.
    for (xmlSchemaBucketPtr b : d_->c.buckets) {
        for (int i = 0; i < b->globals->nbItems; i++) {
            void *item = b->globals->items[i];
            if (kindOf(item) == XML_XSD_KIND_GROUP) {
                auto *gd = static_cast<xmlSchemaModelGroupDefPtr>(item);
                if (checkGroupCycle(gd->children, gd, 0))
                    componentError(c_, kErrCircularGroup, gd, nullptr,
                                   "Circular reference to the model group definition '%s' defined.\n", S(gd->name));
            } else if (kindOf(item) == XML_XSD_KIND_ATTRIBUTEGROUP) {
                auto *ag = static_cast<xmlSchemaAttributeGroupPtr>(item);
                if (attrGroupCycle(ag, ag, 0))
                    componentError(c_, kErrCircularAttrGroup, ag, nullptr,
                                   "Circular reference to the attribute group '%s' defined.\n", S(ag->name));
            }
        }
    }
    if (errors()) return false;
    if (!typeCycles()) return false;
    // Group references become the referenced model group.
    for (xmlSchemaParticlePtr p : d_->c.particles) {
        if (kindOf(p->term) != XML_XSD_KIND_QNAME_REF) continue;
        auto *r = static_cast<xmlSchemaQNameRefPtr>(p->term);
        if (r->itemType == XML_XSD_KIND_GROUP) {
            auto *gd = static_cast<xmlSchemaModelGroupDefPtr>(r->item);
            // An empty group definition leaves a null term, which particleIsEmpty and kindOf both
            // accept. From here on a particle's term is the model group or the element declaration
            // itself.
            p->term = gd ? gd->children : nullptr;
        } else if (r->itemType == XML_XSD_KIND_ELEMENT) {
            p->term = r->item;
        }
    }
    // An all group stands alone: never inside another model group.
    for (xmlSchemaParticlePtr p : d_->c.particles) {
        int k = kindOf(p->term);
        if (k != XML_XSD_KIND_SEQUENCE && k != XML_XSD_KIND_CHOICE && k != XML_XSD_KIND_ALL) continue;
        // This comes after the replacement above, so an all group that arrived through a reference
        // is seen as well as one written in place. One message for each enclosing group is enough,
        // hence the break.
        for (xmlSchemaParticlePtr c = static_cast<xmlSchemaModelGroupPtr>(p->term)->children; c; c = c->next) {
            if (kindOf(c->term) == XML_XSD_KIND_ALL) {
                schemaError(c_, kErrAllGroup, c->node,
                            "A model group definition is referenced, but it contains an 'all' model group, which "
                            "cannot be contained by model groups.\n");
                break;
            }
        }
    }
    return !errors();
}

}  // namespace

// ---------------------------------------------------------------------------
// Type helpers.

bool isAnyType(const xmlSchemaType *t) {
    // anyType is stored with the built-in kind, yet it is a complex type. The predicates below
    // rely on this test to put it on the right side.
    return t && t->type == XML_XSD_KIND_BASIC && t->builtInType == XML_XSD_ANYTYPE;
}
bool isAnySimpleType(const xmlSchemaType *t) {
    return t && t->type == XML_XSD_KIND_BASIC && t->builtInType == XML_XSD_ANYSIMPLETYPE;
}
bool isSimpleType(const xmlSchemaType *t) {
    // Covers the built-ins, including the simple ur-type, but not anyType, which shares their
    // kind. isComplexType is the counterpart, so a non-null simple, complex or built-in type
    // satisfies exactly one of the two.
    return t && (t->type == XML_XSD_KIND_SIMPLE || (t->type == XML_XSD_KIND_BASIC && !isAnyType(t)));
}
bool isComplexType(const xmlSchemaType *t) { return t && (t->type == XML_XSD_KIND_COMPLEX || isAnyType(t)); }

xmlSchemaTypePtr builtinAncestor(xmlSchemaTypePtr t) {
    // Climbs the base chain to the first built-in type and returns null when the chain ends early,
    // for instance at a base that was cut or never resolved. The limit guards against loops in
    // types that typeCycles has not checked.
    int n = 0;
    while (t && t->type != XML_XSD_KIND_BASIC && n++ < 10000) t = t->baseType;
    return t && t->type == XML_XSD_KIND_BASIC ? t : nullptr;
}

xmlSchemaTypePtr primitiveOf(xmlSchemaTypePtr t) {
    t = builtinAncestor(t);
    int n = 0;
    // Goes on from the nearest built-in type up to a primitive one: a type derived from xs:byte
    // passes through the integer types and ends at xs:decimal. The two ur-types also end the
    // climb, and the result can be null.
    while (t && !(t->flags & XML_XSD_TYPE_BUILTIN_PRIMITIVE) && !isAnySimpleType(t) && !isAnyType(t) && n++ < 100)
        t = t->baseType;
    return t;
}

namespace {

int whitespaceOf(const xmlSchemaType *t) {
    // The nearest type that states its whitespace handling decides, so a restriction overrides
    // what it inherits. buildFacetSet sets these flags from the whiteSpace facet. Lists and unions
    // without a flag collapse, and so does a chain that says nothing.
    for (int n = 0; t && n < 10000; n++, t = t->baseType) {
        if (t->flags & XML_XSD_TYPE_WHITESPACE_COLLAPSE) return XML_XSD_WHITESPACE_COLLAPSE;
        if (t->flags & XML_XSD_TYPE_WHITESPACE_REPLACE) return XML_XSD_WHITESPACE_REPLACE;
        if (t->flags & XML_XSD_TYPE_WHITESPACE_PRESERVE) return XML_XSD_WHITESPACE_PRESERVE;
        if (t->flags & (XML_XSD_TYPE_VARIETY_LIST | XML_XSD_TYPE_VARIETY_UNION)) return XML_XSD_WHITESPACE_COLLAPSE;
    }
    return XML_XSD_WHITESPACE_COLLAPSE;
}

bool isList(const xmlSchemaType *t) { return t && (t->flags & XML_XSD_TYPE_VARIETY_LIST); }
bool isUnion(const xmlSchemaType *t) { return t && (t->flags & XML_XSD_TYPE_VARIETY_UNION); }

xmlSchemaFacetPtr findFacet(const xmlSchemaType *t, int kind) {
    // Returns the first facet of the kind. buildFacetSet puts a type's own facets before the
    // inherited ones, so the first hit comes from the most derived step.
    for (xmlSchemaFacetLinkPtr l = t ? t->facetSet : nullptr; l; l = l->next)
        if (l->facet->type == kind) return l->facet;
    return nullptr;
}

}  // namespace

// Validates text against a simple type: built-in lexical space, then each
// facet of the facet set; lists item by item; unions by the first member
// that accepts the text.  0 valid, positive invalid, -1 internal error.
namespace {

// A QName checked against a resolver: syntax, prefix bound, value record.
int resolvedQName(const xmlChar *text, const NsResolver *ns, xmlSchemaValPtr *val) {
    // Collapsing gives null when it has no new string to return, and the original text is used
    // then. Results are 0 for a good QName, 1 for bad syntax or an unbound prefix, and -1 for
    // failed allocation.
    xmlChar *c = xmlSchemaCollapseString(text);
    const xmlChar *t = c ? c : text;
    int ret = 0;
    if (xmlValidateQName(t, 0) != 0) {
        ret = 1;
    } else {
        const xmlChar *colon = xmlStrchr(t, ':');
        // Without a colon the prefix stays null and the resolver is asked for the default
        // namespace. For "p:item" the prefix is "p". An unknown default namespace is acceptable,
        // whereas an unknown prefix makes the value invalid.
        xmlChar *prefix = colon ? xmlStrndup(t, static_cast<int>(colon - t)) : nullptr;
        bool found = false;
        const xmlChar *uri = ns->lookup(ns->data, prefix, &found);
        if (colon && !prefix) ret = -1;
        else if (colon && !found) ret = 1;
        else if (val) {
            // The value record takes over both strings.
            xmlChar *u = uri ? xmlStrdup(uri) : nullptr;
            xmlChar *l = xmlStrdup(colon ? colon + 1 : t);
            *val = (l && (u || !uri)) ? xmlSchemaNewQNameValue(u, l) : nullptr;
            // If no record was made, the two strings still belong to this function and have to be
            // freed here.
            if (!*val) {
                if (u) xmlFree(u);
                if (l) xmlFree(l);
                ret = -1;
            }
        }
        if (prefix) xmlFree(prefix);
    }
    if (c) xmlFree(c);
    return ret;
}

}  // namespace

// Built-in types are answered directly. For other types the text is normalised, checked against
// the list's items, the union's members or the built-in ancestor, and then run through the type's
// facet set once. The type must have been through fixupSimple, which provides variety and facet
// set. On success *val may receive a value that the caller must free; for lists it stays null.
// failed receives the facet that refused the text.
int validateSimpleValue(xmlSchemaParserCtxtPtr ctxt, xmlSchemaTypePtr type, const xmlChar *text, xmlNodePtr nsNode,
                        xmlSchemaValPtr *val, const NsResolver *nsr, xmlSchemaFacetPtr *failed) {
    // The outputs are cleared before the first return, so a caller can free or test them whatever
    // the result. A missing type is an internal error, while missing text counts as the empty
    // string.
    if (val) *val = nullptr;
    if (failed) *failed = nullptr;
    if (!type) return -1;
    if (!text) text = ux("");
    if (type->type == XML_XSD_KIND_BASIC) {
        int bt = type->builtInType;
        bool needsNode = bt == XML_XSD_QNAME || bt == XML_XSD_NOTATION;
        if (bt == XML_XSD_NOTATION) {
            // Schema notations: a QName naming a declared notation.
            xmlSchemaValPtr v = nullptr;
            int r = nsr ? resolvedQName(text, nsr, &v)
                        : xmlSchemaValPredefTypeNode(xmlSchemaGetBuiltInType(XML_XSD_QNAME), text, &v, nsNode);
            if (r != 0) return r;
            // Good syntax is not enough for a notation: the QName must be declared in this schema.
            // Without a context, or with no notation table, the value is refused.
            bool found = ctxt && ctxt->schema && ctxt->schema->notaDecl &&
                         xmlHashLookup2(ctxt->schema->notaDecl, v->localName, v->namespaceName);
            if (!found) {
                xmlSchemaFreeValue(v);
                return 1;
            }
            if (val) {
                // The value was parsed as a QName, so its type is corrected before the caller gets
                // it.
                v->type = XML_XSD_NOTATION;
                *val = v;
            } else {
                xmlSchemaFreeValue(v);
            }
            return 0;
        }
        if (isListType(bt) || bt == XML_XSD_ID || bt == XML_XSD_IDREF || bt == XML_XSD_ENTITY) needsNode = false;
        if (bt == XML_XSD_ENTITY || bt == XML_XSD_ENTITIES) {
            // No document to find entities in: the NCName syntax decides.
            xmlSchemaTypePtr n = xmlSchemaGetBuiltInType(XML_XSD_NCNAME);
            if (bt == XML_XSD_ENTITY) return xmlSchemaValidatePredefinedType(n, text, val) == 0 ? 0 : 1;
            xmlChar *c = xmlSchemaCollapseString(text);
            const xmlChar *p = c ? c : text;
            // The list must have at least one name, so empty text starts out invalid. After
            // collapsing, names are parted by single spaces: "a b" is checked as "a", then "b".
            // One bad name ends the loop.
            int r = *p ? 0 : 1;
            while (*p && r == 0) {
                const xmlChar *e = p;
                while (*e && *e != ' ') e++;
                xmlChar *tok = xmlStrndup(p, static_cast<int>(e - p));
                if (!tok || xmlValidateNCName(tok, 0) != 0) r = 1;
                if (tok) xmlFree(tok);
                p = *e ? e + 1 : e;
            }
            if (c) xmlFree(c);
            return r;
        }
        if (bt == XML_XSD_QNAME && nsr) return resolvedQName(text, nsr, val);
        // The node is passed on for QNames, whose prefix has to be looked up in its scope; other
        // built-in types get null.
        return xmlSchemaValPredefTypeNode(type, text, val, needsNode ? nsNode : nullptr);
    }
    // Normalisation comes first because items, patterns and enumerations are judged on the
    // normalised text. With preserve, or when the helper returns null, the text is used as it
    // came.
    int ws = whitespaceOf(type);
    xmlChar *norm = nullptr;
    if (ws == XML_XSD_WHITESPACE_COLLAPSE) norm = xmlSchemaCollapseString(text);
    else if (ws == XML_XSD_WHITESPACE_REPLACE) norm = xmlSchemaWhiteSpaceReplace(text);
    const xmlChar *t = norm ? norm : text;
    int ret = 0;
    xmlSchemaValPtr v = nullptr;
    unsigned long items = 0;
    if (isList(type)) {
        auto *item = static_cast<xmlSchemaTypePtr>(type->subtypes);
        if (!item) {
            ret = -1;
        } else {
            const xmlChar *p = t;
            // Splits the text at spaces and checks each item by recursion, stopping at the first
            // that fails. "1 2 3" leaves items at 3, which is what the length facets measure for a
            // list. The items' values are not kept, so v stays null for lists.
            while (*p && ret == 0) {
                while (*p == ' ') p++;
                if (!*p) break;
                const xmlChar *e = p;
                while (*e && *e != ' ') e++;
                xmlChar *tok = xmlStrndup(p, static_cast<int>(e - p));
                if (!tok) {
                    ret = -1;
                    break;
                }
                ret = validateSimpleValue(ctxt, item, tok, nsNode, nullptr, nsr);
                xmlFree(tok);
                items++;
                p = e;
            }
        }
    } else if (isUnion(type)) {
        // A restricted union may have no members of its own, in which case the nearest base that
        // has some provides them.
        xmlSchemaTypeLinkPtr members = type->memberTypes;
        for (xmlSchemaTypePtr b = type; !members && b && b->type != XML_XSD_KIND_BASIC; b = b->baseType)
            members = b->memberTypes;
        // Starting from invalid makes a union without usable members refuse the text. Members get
        // the original text, not the normalised one, because each has its own whitespace rule. The
        // first that accepts also supplies the value; an internal error ends the search.
        ret = 1;
        for (xmlSchemaTypeLinkPtr l = members; l && ret != 0; l = l->next) {
            if (!l->type) continue;
            ret = validateSimpleValue(ctxt, l->type, text, nsNode, &v, nsr);
            if (ret < 0) break;
        }
    } else {
        // Asking the built-in ancestor is sufficient, as the facet set built by buildFacetSet
        // already contains the facets inherited from the types in between.
        xmlSchemaTypePtr b = builtinAncestor(type);
        if (!b) ret = -1;
        else ret = validateSimpleValue(ctxt, b, t, nsNode, &v, nsr);
    }
    if (ret == 0) {
        // The length and bound helpers need the built-in type of the value. A union takes it from
        // the value of the member that matched; an atomic type uses its built-in ancestor, set
        // just below.
        int valType = v ? v->type : (builtinAncestor(type) ? builtinAncestor(type)->builtInType : 0);
        if (!isList(type) && !isUnion(type)) {
            xmlSchemaTypePtr b = builtinAncestor(type);
            if (b) valType = b->builtInType;
        }
        bool enumSeen = false, enumOk = false;
        // Patterns of one derivation step are one facet; enumerations are
        // alternatives.
        xmlSchemaFacetPtr cur = nullptr, firstEnum = nullptr;
        // Facets are tested in order until one fails, except enumerations, whose verdict has to
        // wait until the whole set has been seen. whiteSpace was applied above and is skipped.
        for (xmlSchemaFacetLinkPtr l = type->facetSet; l && ret == 0; l = l->next) {
            xmlSchemaFacetPtr f = l->facet;
            cur = f;
            if (f->type == XML_XSD_KIND_FACET_ENUMERATION && !firstEnum) firstEnum = f;
            if (f->type == XML_XSD_KIND_FACET_WHITESPACE) continue;
            if (f->type == XML_XSD_KIND_FACET_PATTERN && !f->regexp) continue;
            if (f->type == XML_XSD_KIND_FACET_ENUMERATION) {
                enumSeen = true;
                // One matching enumeration is enough, so later ones are not compared. Where both
                // sides have values they are compared as values: for xs:decimal the text "1.0"
                // matches an enumeration of "1". Lists, and types without a value, are compared as
                // text.
                if (!enumOk) {
                    int r;
                    if (isList(type) || isUnion(type) || !v || !f->val)
                        r = xmlStrEqual(f->value, t) ? 0 : 1840;
                    else
                        r = xmlSchemaCompareValuesWhtsp(f->val, static_cast<xmlSchemaWhitespaceValueType>(ws), v,
                                                        static_cast<xmlSchemaWhitespaceValueType>(ws)) == 0 ? 0 : 1840;
                    if (r == 0) enumOk = true;
                    // Union members may compare by value too.
                    if (r != 0 && f->val && v && isUnion(type) &&
                        xmlSchemaCompareValues(f->val, v) == 0)
                        enumOk = true;
                }
                continue;
            }
            // For a list, length means the number of items and not of characters, so "ab cd" has
            // length 2. These three facets therefore take a separate helper that is given the item
            // count.
            if (isList(type) && (f->type == XML_XSD_KIND_FACET_LENGTH || f->type == XML_XSD_KIND_FACET_MINLENGTH ||
                                 f->type == XML_XSD_KIND_FACET_MAXLENGTH)) {
                unsigned long expected;
                ret = xmlSchemaValidateListSimpleTypeFacet(f, t, items, &expected);
                continue;
            }
            if (f->type == XML_XSD_KIND_FACET_LENGTH || f->type == XML_XSD_KIND_FACET_MINLENGTH ||
                f->type == XML_XSD_KIND_FACET_MAXLENGTH) {
                unsigned long len;
                ret = xmlSchemaValidateLengthFacetWhtsp(f, static_cast<xmlSchemaValType>(valType), t, v, &len,
                                                        static_cast<xmlSchemaWhitespaceValueType>(ws));
                continue;
            }
            if (f->type == XML_XSD_KIND_FACET_PATTERN) {
                int r = xmlRegexpExec(f->regexp, t);
                // The matcher returns 1 for a match and 0 for none; another result is passed on as
                // an internal error. Patterns inherited from a base have entries of their own in
                // the set, so each step's expression has to match.
                ret = r == 1 ? 0 : (r == 0 ? 1839 : -1);
                continue;
            }
            // Bounds and digit counts have no meaning for lists and unions, so what remains at
            // this point applies to atomic types.
            if (isList(type) || isUnion(type)) continue;
            ret = xmlSchemaValidateFacetWhtsp(f, static_cast<xmlSchemaWhitespaceValueType>(ws),
                                              static_cast<xmlSchemaValType>(valType), t, v,
                                              static_cast<xmlSchemaWhitespaceValueType>(ws));
            // Once the built-in check has accepted the text, a facet that can't be evaluated makes
            // it invalid instead of raising an internal error.
            if (ret < 0) ret = 1;
        }
        // The loop ends as soon as a facet fails, so cur is still the one that refused the text.
        if (ret > 0 && failed) *failed = cur;
        // Enumerations are alternatives, so the text fails only if there were some and none
        // matched. The first of them is named as the failed facet, since no single one is to
        // blame.
        if (ret == 0 && enumSeen && !enumOk) {
            ret = 1840;
            if (failed) *failed = firstEnum;
        }
    }
    if (norm) xmlFree(norm);
    // The value goes to the caller on success and is freed in the other cases, including a
    // successful call that did not ask for it.
    if (ret == 0 && val) *val = v;
    else xmlSchemaFreeValue(v);
    return ret;
}

namespace {

// ---------------------------------------------------------------------------
// Step 5: simple types.

const char *facetName(int kind) {
    // The order must follow the facet kinds from minInclusive to minLength, because the name is
    // found by subtraction from the first. Kinds outside that range give "unknown".
    static const char *kNames[] = {"minInclusive", "minExclusive", "maxInclusive", "maxExclusive", "totalDigits",
                                   "fractionDigits", "pattern", "enumeration", "whiteSpace", "length",
                                   "maxLength", "minLength"};
    if (kind < XML_XSD_KIND_FACET_MININCLUSIVE || kind > XML_XSD_KIND_FACET_MINLENGTH) return "unknown";
    return kNames[kind - XML_XSD_KIND_FACET_MININCLUSIVE];
}

// The variety decides first: lists take length, pattern, enumeration and whitespace facets, unions
// just pattern and enumeration. For atomic types the primitive ancestor decides, so totalDigits is
// judged for xs:decimal when the type derives from xs:int. A type without a primitive ancestor
// takes none.
bool facetAllowed(xmlSchemaTypePtr t, int kind) {
    if (isList(t))
        return kind == XML_XSD_KIND_FACET_LENGTH || kind == XML_XSD_KIND_FACET_MINLENGTH ||
               kind == XML_XSD_KIND_FACET_MAXLENGTH || kind == XML_XSD_KIND_FACET_PATTERN ||
               kind == XML_XSD_KIND_FACET_ENUMERATION || kind == XML_XSD_KIND_FACET_WHITESPACE;
    if (isUnion(t)) return kind == XML_XSD_KIND_FACET_PATTERN || kind == XML_XSD_KIND_FACET_ENUMERATION;
    xmlSchemaTypePtr p = primitiveOf(t);
    if (!p || isAnySimpleType(p)) return false;
    return xmlSchemaIsBuiltInTypeFacet(p, kind) == 1;
}

// Checks a simple type's definition, takes over its variety and builds its facet set, finishing
// the types it depends on first. Since it calls itself for them, the order of types in the schema
// doesn't matter.
bool Builder::fixupSimple(xmlSchemaTypePtr t) {
    if (!t || t->type != XML_XSD_KIND_SIMPLE) return true;
    if (t->flags & XML_XSD_TYPE_FIXUP_1) return true;
    // MARKED is set on entry, before the recursion, so a type met again while it is still being
    // worked on returns at once.
    if (t->flags & XML_XSD_TYPE_MARKED) return true;  // cycles were reported
    t->flags |= XML_XSD_TYPE_MARKED;
    bool ok = true;
    xmlSchemaTypePtr base = t->baseType;
    // The base must be complete, because a restriction copies its variety, item type or members
    // below, and buildFacetSet copies its facet set.
    if (base && base->type == XML_XSD_KIND_SIMPLE) ok = fixupSimple(base);
    // This branch is for a list defined by an item type. A restriction of a list also has the list
    // flag on some paths, but belongs to the restriction branch further down.
    if (isList(t) && !(t->flags & XML_XSD_TYPE_DERIVATION_RESTRICTION)) {
        auto *item = static_cast<xmlSchemaTypePtr>(t->subtypes);
        if (item) {
            fixupSimple(item);
            // The tests form one chain, so an item type is reported for the first rule it breaks.
            // An item can be atomic or a union, but not a list, because spaces could not separate
            // the two levels.
            if (!isSimpleType(item)) {
                componentError(c_, kErrSimpleType, t, nullptr, "The item type '%s' is not a simple type.\n", S(item->name));
            } else if (isList(item) || (item->type == XML_XSD_KIND_BASIC && isListType(item->builtInType))) {
                componentError(c_, kErrSimpleType, t, nullptr,
                               "The item type '%s' does not have a variety of atomic or union.\n", S(item->name));
            } else if (isUnion(item)) {
                // A union may serve as an item type only if none of its members is a list. The
                // direct members are looked at here, both schema types and built-in list types.
                for (xmlSchemaTypeLinkPtr l = item->memberTypes; l; l = l->next)
                    if (l->type && (isList(l->type) || (l->type->type == XML_XSD_KIND_BASIC && isListType(l->type->builtInType))))
                        componentError(c_, kErrSimpleType, t, nullptr,
                                       "The item type '%s' does not have a variety of atomic or union.\n", S(item->name));
            } else if (item->flags & XML_XSD_TYPE_FINAL_LIST) {
                componentError(c_, kErrSimpleType, t, nullptr,
                               "The final of its item type '%s' must not contain 'list'.\n", S(item->name));
            } else if (isAnySimpleType(item)) {
                componentError(c_, kErrSimpleType, t, nullptr,
                               "The item type must not be the simple ur-type definition.\n");
            }
        }
    } else if (isUnion(t) && !(t->flags & XML_XSD_TYPE_DERIVATION_RESTRICTION)) {
        for (xmlSchemaTypeLinkPtr l = t->memberTypes; l; l = l->next) {
            // Members that could not be resolved are null and have been reported already.
            if (!l->type) continue;
            fixupSimple(l->type);
            if (!isSimpleType(l->type)) {
                componentError(c_, kErrSimpleType, t, nullptr, "The member type '%s' is not a simple type.\n",
                               S(l->type->name));
            } else if (l->type->flags & XML_XSD_TYPE_FINAL_UNION) {
                componentError(c_, kErrSimpleType, t, nullptr,
                               "The 'final' of member type '%s' contains 'union'.\n", S(l->type->name));
            }
        }
    } else if (base) {
        // Restriction.
        if (!isSimpleType(base)) {
            componentError(c_, kErrSimpleType, t, nullptr, "The base type '%s' is not a simple type.\n", S(base->name));
            ok = false;
        } else if (isAnySimpleType(base)) {
            componentError(c_, kErrSimpleType, t, nullptr,
                           "A type, derived by restriction, must not have the simple ur-type definition as base "
                           "type.\n");
            ok = false;
        } else if (base->flags & XML_XSD_TYPE_FINAL_RESTRICTION) {
            // A forbidden restriction is reported but leaves ok as it is; the error count then
            // keeps the facet checks from running.
            componentError(c_, kErrSimpleType, t, nullptr,
                           "The 'final' of its base type '%s' must not contain 'restriction'.\n", S(base->name));
        }
        if (ok) {
            // The variety of a restriction is that of its base, whatever was set before, so the
            // three flags are cleared first and one is set again.
            t->flags &= ~(XML_XSD_TYPE_VARIETY_ATOMIC | XML_XSD_TYPE_VARIETY_LIST | XML_XSD_TYPE_VARIETY_UNION);
            if (isList(base) || (base->type == XML_XSD_KIND_BASIC && isListType(base->builtInType))) {
                t->flags |= XML_XSD_TYPE_VARIETY_LIST;
                // Built-in lists do not carry their item type in subtypes, so it is asked for
                // separately; for xs:NMTOKENS it is xs:NMTOKEN. A schema type's item type is
                // shared by pointer.
                t->subtypes = base->type == XML_XSD_KIND_BASIC ? xmlSchemaGetBuiltInListSimpleTypeItemType(base)
                                                               : base->subtypes;
            } else if (isUnion(base)) {
                t->flags |= XML_XSD_TYPE_VARIETY_UNION;
                t->memberTypes = base->memberTypes;
            } else {
                t->flags |= XML_XSD_TYPE_VARIETY_ATOMIC;
            }
        }
    } else {
        ok = false;
    }
    // The facet checks compare with the base type's facets, so they run only when nothing has
    // failed so far. checkFacets comes first because it parses the facet values and compiles the
    // patterns.
    if (ok && !errors()) {
        checkFacets(t);
        buildFacetSet(t);
    }
    // Set after failure as well, so the type isn't examined and reported a second time.
    t->flags |= XML_XSD_TYPE_FIXUP_1;
    return ok;
}

}  // namespace

// Checks one facet's value against the type it restricts (its base type).
int facetCheck(xmlSchemaFacetPtr facet, xmlSchemaTypePtr type, xmlSchemaParserCtxtPtr ctxt, bool report) {
    // Returns 0 for a good value, 3038 for a bad one, and -1 for missing arguments or an internal
    // error. Parsed values and compiled patterns are stored in the facet for later use.
    if (!facet || !type) return -1;
    int ret = 0;
    // All three strings are passed to snprintf whatever the format uses; printf ignores surplus
    // arguments, so a format may have fewer than three conversions but not more. The result is set
    // even when reporting is off, as it is for checkFacets, which writes its own messages.
    auto fail = [&](const char *fmt, const char *a, const char *b, const char *c) {
        if (report && ctxt) {
            char m[700];
            std::snprintf(m, sizeof(m), fmt, a, b, c);
            char where[300] = "facet";
            if (facet->node && facet->node->type == XML_ELEMENT_NODE) {
                char q[250];
                std::snprintf(where, sizeof(where), "Element '%s'",
                              qnameText(q, sizeof(q), facet->node->ns ? facet->node->ns->href : nullptr,
                                        facet->node->name));
            }
            schemaError(ctxt, 3038, facet->node, "%s: %s", where, m);
        }
        ret = 3038;
    };
    switch (facet->type) {
    case XML_XSD_KIND_FACET_MININCLUSIVE: case XML_XSD_KIND_FACET_MINEXCLUSIVE:
    case XML_XSD_KIND_FACET_MAXINCLUSIVE: case XML_XSD_KIND_FACET_MAXEXCLUSIVE:
    case XML_XSD_KIND_FACET_ENUMERATION: {
        // Frees the value of an earlier check, so the same facet can be checked more than once
        // without leaking.
        if (facet->val) {
            xmlSchemaFreeValue(facet->val);
            facet->val = nullptr;
        }
        xmlSchemaTypePtr base = type;
        int r;
        // An enumeration must be a valid value of the base type with all its facets. A bound is
        // parsed against the built-in ancestor instead, since checkFacets compares it with the
        // base's bounds and can say which one it crosses.
        if (facet->type == XML_XSD_KIND_FACET_ENUMERATION) {
            r = validateSimpleValue(ctxt, base, facet->value, facet->node, &facet->val);
        } else {
            xmlSchemaTypePtr b = builtinAncestor(base);
            r = b ? validateSimpleValue(ctxt, b, facet->value, facet->node, &facet->val) : -1;
        }
        if (r != 0) {
            if (r < 0) return -1;
            fail("The value '%s' of the facet does not validate against the base type '%s'.\n",
                 S(facet->value), S(type->name), "");
        }
        break;
    }
    case XML_XSD_KIND_FACET_PATTERN:
        // The old expression is released before the new one is compiled. patternSyntaxOk has to
        // accept the text before the compiler sees it, and either refusal leaves regexp null.
        if (facet->regexp) xmlRegFreeRegexp(facet->regexp);
        facet->regexp = patternSyntaxOk(facet->value) ? xmlRegexpCompile(facet->value) : nullptr;
        if (!facet->regexp) fail("The value '%s' of the facet 'pattern' is not a valid regular expression.\n",
                                 S(facet->value), "", "");
        break;
    case XML_XSD_KIND_FACET_TOTALDIGITS: case XML_XSD_KIND_FACET_FRACTIONDIGITS:
    case XML_XSD_KIND_FACET_LENGTH: case XML_XSD_KIND_FACET_MAXLENGTH: case XML_XSD_KIND_FACET_MINLENGTH: {
        if (facet->val) {
            xmlSchemaFreeValue(facet->val);
            facet->val = nullptr;
        }
        // totalDigits must be at least 1, while the others may be 0: "0" is refused for
        // totalDigits but fine for fractionDigits or minLength.
        int bt = facet->type == XML_XSD_KIND_FACET_TOTALDIGITS ? XML_XSD_PINTEGER : XML_XSD_NNINTEGER;
        int r = xmlSchemaValidatePredefinedType(xmlSchemaGetBuiltInType(static_cast<xmlSchemaValType>(bt)),
                                                facet->value, &facet->val);
        if (r != 0) {
            if (r < 0) return -1;
            static const char *kNames[] = {"totalDigits", "fractionDigits"};
            const char *fname = facet->type == XML_XSD_KIND_FACET_TOTALDIGITS ? kNames[0]
                              : facet->type == XML_XSD_KIND_FACET_FRACTIONDIGITS ? kNames[1]
                              : facet->type == XML_XSD_KIND_FACET_LENGTH ? "length"
                              : facet->type == XML_XSD_KIND_FACET_MAXLENGTH ? "maxLength" : "minLength";
            fail("The value '%s' of the facet '%s' is not a valid '%s'.\n", S(facet->value), fname,
                 bt == XML_XSD_PINTEGER ? "positiveInteger" : "nonNegativeInteger");
        }
        break;
    }
    case XML_XSD_KIND_FACET_WHITESPACE:
        // The comparison is exact and the text is not trimmed, so " collapse " with spaces around
        // it is refused. The result goes into whitespace, and val is not set for this facet.
        if (xmlStrEqual(facet->value, ux("preserve"))) facet->whitespace = XML_XSD_WHITESPACE_PRESERVE;
        else if (xmlStrEqual(facet->value, ux("replace"))) facet->whitespace = XML_XSD_WHITESPACE_REPLACE;
        else if (xmlStrEqual(facet->value, ux("collapse"))) facet->whitespace = XML_XSD_WHITESPACE_COLLAPSE;
        else fail("The value '%s' of the facet 'whitespace' is not valid.\n", S(facet->value), "", "");
        break;
    default:
        break;
    }
    return ret;
}

namespace {

int cmpFacets(xmlSchemaFacetPtr a, xmlSchemaFacetPtr b) {
    // The result -2 says that one side has no parsed value. Otherwise it is the comparison result:
    // -1, 0 or 1 for less, equal and greater, and 2 for values without an order.
    if (!a->val || !b->val) return -2;
    return xmlSchemaCompareValues(a->val, b->val);
}

// The facets the built-in derived types carry by definition (bounds of the
// integer types, fractionDigits 0 of integer, minLength 1 of the lists),
// made once per schema for the derivation checks.
xmlSchemaFacetPtr Builder::implicitFacet(xmlSchemaTypePtr b, int kind) {
    // These checks protect the array access below: type numbers run up to 46 in 47 rows, and the
    // facet kinds fill 12 columns.
    if (!b || b->type != XML_XSD_KIND_BASIC || b->builtInType < 1 || b->builtInType > 46) return nullptr;
    if (kind < XML_XSD_KIND_FACET_MININCLUSIVE || kind > XML_XSD_KIND_FACET_MINLENGTH) return nullptr;
    int bt = b->builtInType;
    // A reference into the cache, so the assignment at the end fills it. Requests that end in null
    // leave the slot empty and are worked out again next time.
    xmlSchemaFacetPtr &slot = implicit_[bt][kind - XML_XSD_KIND_FACET_MININCLUSIVE];
    if (slot) return slot;
    struct Bounds {
        int type;
        const char *min, *max;
    };
    // Bounds are kept as text and parsed by the type's own validator, which avoids squeezing the
    // unsigned long limit into a signed number. A null entry means that side is open:
    // xs:positiveInteger has a minimum of 1 and no maximum.
    static const Bounds kBounds[] = {
        {XML_XSD_NPINTEGER, nullptr, "0"},
        {XML_XSD_NINTEGER, nullptr, "-1"},
        {XML_XSD_NNINTEGER, "0", nullptr},
        {XML_XSD_PINTEGER, "1", nullptr},
        {XML_XSD_LONG, "-9223372036854775808", "9223372036854775807"},
        {XML_XSD_INT, "-2147483648", "2147483647"},
        {XML_XSD_SHORT, "-32768", "32767"},
        {XML_XSD_BYTE, "-128", "127"},
        {XML_XSD_ULONG, "0", "18446744073709551615"},
        {XML_XSD_UINT, "0", "4294967295"},
        {XML_XSD_USHORT, "0", "65535"},
        {XML_XSD_UBYTE, "0", "255"},
    };
    const char *value = nullptr;
    int valType = bt;
    bool fixed = false;
    // The range test depends on the type numbers of the integer family being consecutive from
    // INTEGER to UBYTE. Such types can't have fraction digits, so the facet is fixed at 0, and a
    // restriction asking for 2 is refused.
    if (kind == XML_XSD_KIND_FACET_FRACTIONDIGITS && bt >= XML_XSD_INTEGER && bt <= XML_XSD_UBYTE) {
        value = "0";
        fixed = true;
        valType = XML_XSD_NNINTEGER;
    } else if (kind == XML_XSD_KIND_FACET_MINLENGTH && isListType(bt)) {
        value = "1";
        valType = XML_XSD_NNINTEGER;
    } else if (kind == XML_XSD_KIND_FACET_MININCLUSIVE || kind == XML_XSD_KIND_FACET_MAXINCLUSIVE) {
        for (const Bounds &bd : kBounds)
            if (bd.type == bt) value = kind == XML_XSD_KIND_FACET_MININCLUSIVE ? bd.min : bd.max;
    }
    if (!value) return nullptr;
    auto *f = own<xmlSchemaFacet>(c_, XML_XSD_KIND_FACET, "allocating facet");
    if (!f) return nullptr;
    f->type = static_cast<xmlSchemaTypeType>(kind);
    // Points at a string literal and not at a copy, so it must not be freed.
    f->value = ux(value);
    f->fixed = fixed;
    // The slot is filled only after the value has been parsed, so a cached facet has a value to
    // compare with.
    if (xmlSchemaValidatePredefinedType(xmlSchemaGetBuiltInType(static_cast<xmlSchemaValType>(valType)), f->value,
                                        &f->val) != 0)
        return nullptr;
    slot = f;
    return f;
}

bool Builder::checkFacets(xmlSchemaTypePtr t) {
    // Checks in three rounds: each facet by itself, the facets of this type against each other,
    // and then against those of the base. A restriction may narrow the base type but not widen it.
    xmlSchemaTypePtr base = t->baseType;
    if (!base) return true;
    // Each facet against the base type.
    for (xmlSchemaFacetPtr f = t->facets; f; f = f->next) {
        if (!facetAllowed(t, f->type)) {
            char bd[300];
            componentError(c_, kErrFacetNotAllowed, t, f->node, "The facet '%s' is not allowed on types derived from the type %s.\n",
                           facetName(f->type), describe(bd, sizeof(bd), primitiveOf(t) ? primitiveOf(t) : base));
            continue;
        }
        // facetCheck is called without reporting, as the messages here name the type as well. An
        // internal failure counts as a bad facet too, since its result isn't 0 either.
        if (facetCheck(f, base, c_, false) != 0) {
            char bd[300];
            if (f->type == XML_XSD_KIND_FACET_PATTERN)
                componentError(c_, kErrFacet, t, f->node,
                               "The value '%s' of the facet 'pattern' is not a valid regular expression.\n", S(f->value));
            else if (f->type == XML_XSD_KIND_FACET_WHITESPACE)
                componentError(c_, kErrFacet, t, f->node, "The value '%s' of the facet 'whitespace' is not valid.\n",
                               S(f->value));
            else
                componentError(c_, kErrFacet, t, f->node,
                               "The value '%s' of the facet '%s' does not validate against the base type %s.\n",
                               S(f->value), facetName(f->type), describe(bd, sizeof(bd), base));
        }
    }
    // The comparisons below need the parsed values, so they wait until each facet has passed on
    // its own.
    if (errors()) return false;
    // Combinations on this type.
    xmlSchemaFacetPtr len = nullptr, minL = nullptr, maxL = nullptr, minI = nullptr, minE = nullptr, maxI = nullptr,
                      maxE = nullptr, td = nullptr, fd = nullptr, ws = nullptr;
    // Gathers one facet of each kind that may appear once and reports a second one. Pattern and
    // enumeration have no slot because they may be repeated. The first facet of a kind stays the
    // one that is compared.
    for (xmlSchemaFacetPtr f = t->facets; f; f = f->next) {
        xmlSchemaFacetPtr *slot = nullptr;
        switch (f->type) {
        case XML_XSD_KIND_FACET_LENGTH: slot = &len; break;
        case XML_XSD_KIND_FACET_MINLENGTH: slot = &minL; break;
        case XML_XSD_KIND_FACET_MAXLENGTH: slot = &maxL; break;
        case XML_XSD_KIND_FACET_MININCLUSIVE: slot = &minI; break;
        case XML_XSD_KIND_FACET_MINEXCLUSIVE: slot = &minE; break;
        case XML_XSD_KIND_FACET_MAXINCLUSIVE: slot = &maxI; break;
        case XML_XSD_KIND_FACET_MAXEXCLUSIVE: slot = &maxE; break;
        case XML_XSD_KIND_FACET_TOTALDIGITS: slot = &td; break;
        case XML_XSD_KIND_FACET_FRACTIONDIGITS: slot = &fd; break;
        case XML_XSD_KIND_FACET_WHITESPACE: slot = &ws; break;
        default: break;
        }
        if (!slot) continue;
        if (*slot) {
            componentError(c_, kErrFacet, t, f->node, "The facet '%s' is specified more than once.\n", facetName(f->type));
            continue;
        }
        *slot = f;
    }
    // Applies to facets on the same definition. A type may give a length when its base has
    // minLength or maxLength; that case is judged by range further down.
    if (len && (minL || maxL))
        componentError(c_, kErrFacet, t, len->node,
                       "It is an error for both 'length' and either of 'minLength' or 'maxLength' to be specified on "
                       "the same type definition.\n");
    if (minI && minE)
        componentError(c_, kErrFacet, t, minI->node,
                       "It is an error for both 'minInclusive' and 'minExclusive' to be specified on the same type "
                       "definition.\n");
    if (maxI && maxE)
        componentError(c_, kErrFacet, t, maxI->node,
                       "It is an error for both 'maxInclusive' and 'maxExclusive' to be specified on the same type "
                       "definition.\n");
    auto ul = [](xmlSchemaFacetPtr f) { return xmlSchemaGetFacetValueAsULong(f); };
    // For example, minLength 5 with maxLength 3 leaves no possible value. Equal values are fine
    // and mean one fixed length.
    if (minL && maxL && ul(minL) > ul(maxL))
        componentError(c_, kErrFacet, t, minL->node, "The value of 'minLength' must be less than or equal to 'maxLength'.\n");
    if (td && fd && ul(fd) > ul(td))
        componentError(c_, kErrFacet, t, fd->node,
                       "The value of 'fractionDigits' must be less than or equal to the value of 'totalDigits'.\n");
    auto order = [&](xmlSchemaFacetPtr lo, xmlSchemaFacetPtr hi, bool strictOk) {
        if (!lo || !hi) return;
        // strictOk says whether equal bounds are acceptable. minInclusive 5 with maxInclusive 5
        // leaves one value, so equality passes; minInclusive 5 with maxExclusive 5 leaves none and
        // is reported. Bounds that have no order between them are reported too.
        int r = cmpFacets(lo, hi);
        if (r == 1 || (r == 0 && !strictOk) || r == 2)
            componentError(c_, kErrFacet, t, lo->node,
                           "The value of '%s' must be less than%s the value of '%s'.\n", facetName(lo->type),
                           strictOk ? " or equal to" : "", facetName(hi->type));
    };
    order(minI, maxI, true);
    order(minE, maxE, true);
    order(minI, maxE, false);
    order(minE, maxI, false);
    // Against the base type's facets.
    auto baseFacet = [&](int kind) {
        // Looks in the base type's facet set first, then among the facets that its built-in
        // ancestor has by definition. That way a direct restriction of xs:byte with maxInclusive
        // 200 is measured against 127.
        xmlSchemaFacetPtr f = findFacet(base, kind);
        return f ? f : implicitFacet(builtinAncestor(base), kind);
    };
    // A fixed facet may be repeated with an equal value but not changed. Values are compared, not
    // texts, so "05" and "5" count as the same number.
    auto fixedChange = [&](xmlSchemaFacetPtr f, xmlSchemaFacetPtr bf) {
        if (f && bf && bf->fixed && cmpFacets(f, bf) != 0 &&
            !(f->type == XML_XSD_KIND_FACET_WHITESPACE && f->whitespace == bf->whitespace))
            componentError(c_, kErrFacet, t, f->node,
                           "The base type's facet is 'fixed', thus the value must not differ.\n");
    };
    if (len) {
        xmlSchemaFacetPtr b = baseFacet(XML_XSD_KIND_FACET_LENGTH);
        if (b && ul(b) != ul(len))
            componentError(c_, kErrFacet, t, len->node, "The 'length' value has to be equal to the value of the base type.\n");
        // A new length must also fit a range set by the base: with minLength 2 and maxLength 5 in
        // the base, a length of 6 is refused and 4 is accepted.
        xmlSchemaFacetPtr bmin = baseFacet(XML_XSD_KIND_FACET_MINLENGTH), bmax = baseFacet(XML_XSD_KIND_FACET_MAXLENGTH);
        if ((bmin && ul(len) < ul(bmin)) || (bmax && ul(len) > ul(bmax)))
            componentError(c_, kErrFacet, t, len->node, "The 'length' value is out of the base type's length range.\n");
        fixedChange(len, b);
    }
    // minLength may rise but not fall, and it must stay within the base's maxLength or length. If
    // the base has minLength 2 and maxLength 5, then 3 is fine, while 1 and 6 are reported.
    if (minL) {
        xmlSchemaFacetPtr b = baseFacet(XML_XSD_KIND_FACET_MINLENGTH);
        xmlSchemaFacetPtr bmax = baseFacet(XML_XSD_KIND_FACET_MAXLENGTH), blen = baseFacet(XML_XSD_KIND_FACET_LENGTH);
        if (b && ul(minL) < ul(b))
            componentError(c_, kErrFacet, t, minL->node,
                           "The 'minLength' value has to be greater than or equal to the 'minLength' value of the base "
                           "type.\n");
        if (bmax && ul(minL) > ul(bmax))
            componentError(c_, kErrFacet, t, minL->node,
                           "The 'minLength' value has to be less than or equal to the 'maxLength' value of the base type.\n");
        if (blen && ul(minL) > ul(blen))
            componentError(c_, kErrFacet, t, minL->node, "The 'minLength' value conflicts with the base type's 'length'.\n");
        fixedChange(minL, b);
    }
    // The mirror image of minLength: the value may fall but not rise, and must not drop below the
    // base's minLength or length.
    if (maxL) {
        xmlSchemaFacetPtr b = baseFacet(XML_XSD_KIND_FACET_MAXLENGTH);
        xmlSchemaFacetPtr bmin = baseFacet(XML_XSD_KIND_FACET_MINLENGTH), blen = baseFacet(XML_XSD_KIND_FACET_LENGTH);
        if (b && ul(maxL) > ul(b))
            componentError(c_, kErrFacet, t, maxL->node,
                           "The 'maxLength' value has to be less than or equal to the 'maxLength' value of the base type.\n");
        if (bmin && ul(maxL) < ul(bmin))
            componentError(c_, kErrFacet, t, maxL->node,
                           "The 'maxLength' value has to be greater than or equal to the 'minLength' value of the base "
                           "type.\n");
        if (blen && ul(maxL) < ul(blen))
            componentError(c_, kErrFacet, t, maxL->node, "The 'maxLength' value conflicts with the base type's 'length'.\n");
        fixedChange(maxL, b);
    }
    if (td) {
        xmlSchemaFacetPtr b = baseFacet(XML_XSD_KIND_FACET_TOTALDIGITS);
        if (b && ul(td) > ul(b))
            componentError(c_, kErrFacet, t, td->node,
                           "The 'totalDigits' value has to be less than or equal to the value of the base type.\n");
        // The inherited fractionDigits matters only if this type has none of its own. With its
        // own, the pair was compared earlier.
        xmlSchemaFacetPtr bfd = baseFacet(XML_XSD_KIND_FACET_FRACTIONDIGITS);
        if (bfd && !fd && ul(bfd) > ul(td))
            componentError(c_, kErrFacet, t, td->node,
                           "The 'totalDigits' value has to be greater than or equal to the base type's 'fractionDigits'.\n");
        fixedChange(td, b);
    }
    if (fd) {
        // For the integer types this finds the implicit, fixed 0, so a restriction of xs:int with
        // fractionDigits 1 is both too large and a change to a fixed facet.
        xmlSchemaFacetPtr b = baseFacet(XML_XSD_KIND_FACET_FRACTIONDIGITS);
        if (b && ul(fd) > ul(b))
            componentError(c_, kErrFacet, t, fd->node,
                           "The 'fractionDigits' value has to be less than or equal to the value of the base type.\n");
        xmlSchemaFacetPtr btd = baseFacet(XML_XSD_KIND_FACET_TOTALDIGITS);
        if (btd && !td && ul(fd) > ul(btd))
            componentError(c_, kErrFacet, t, fd->node,
                           "The 'fractionDigits' value has to be less than or equal to the base type's 'totalDigits'.\n");
        fixedChange(fd, b);
    }
    if (ws) {
        int bws = whitespaceOf(base);
        // The whitespace values grow from preserve over replace to collapse, so a smaller number
        // means weaker normalisation than the base already applies. Going from replace to preserve
        // is refused, while replace to collapse is allowed.
        if (ws->whitespace && ws->whitespace < bws)
            componentError(c_, kErrFacet, t, ws->node,
                           "The 'whitespace' value has to be equal to or stronger than the 'whitespace' value of the "
                           "base type.\n");
        if (isList(t) && ws->whitespace != XML_XSD_WHITESPACE_COLLAPSE)
            componentError(c_, kErrFacet, t, ws->node, "The 'whitespace' value of a list type must be 'collapse'.\n");
        xmlSchemaFacetPtr b = baseFacet(XML_XSD_KIND_FACET_WHITESPACE);
        if (b && b->fixed && b->whitespace != ws->whitespace)
            componentError(c_, kErrFacet, t, ws->node, "The base type's facet is 'fixed', thus the value must not differ.\n");
    }
    // Bounds within the base type's bounds.
    auto bound = [&](xmlSchemaFacetPtr f, int bkind, int ok1, int ok2, const char *rel) {
        // ok1 and ok2 are the comparison results that are accepted; passing the same number twice
        // allows just that one. Nothing is checked if either bound is missing. With a base
        // maxExclusive of 10, a new minInclusive of 10 compares as 0 where -1 is wanted, so it is
        // reported.
        xmlSchemaFacetPtr b = baseFacet(bkind);
        if (!f || !b) return;
        int r = cmpFacets(f, b);
        if (r != ok1 && r != ok2)
            componentError(c_, kErrFacet, t, f->node,
                           "The '%s' value has to be %s the '%s' value of the base type.\n", facetName(f->type), rel,
                           facetName(bkind));
    };
    // minInclusive
    bound(minI, XML_XSD_KIND_FACET_MININCLUSIVE, 0, 1, "greater than or equal to");
    // Equality is refused here because the base's exclusive bound shuts out the very value that
    // the new inclusive bound would let in.
    bound(minI, XML_XSD_KIND_FACET_MINEXCLUSIVE, 1, 1, "greater than");
    bound(minI, XML_XSD_KIND_FACET_MAXINCLUSIVE, -1, 0, "less than or equal to");
    bound(minI, XML_XSD_KIND_FACET_MAXEXCLUSIVE, -1, -1, "less than");
    // maxInclusive
    bound(maxI, XML_XSD_KIND_FACET_MAXINCLUSIVE, -1, 0, "less than or equal to");
    bound(maxI, XML_XSD_KIND_FACET_MAXEXCLUSIVE, -1, -1, "less than");
    bound(maxI, XML_XSD_KIND_FACET_MININCLUSIVE, 0, 1, "greater than or equal to");
    bound(maxI, XML_XSD_KIND_FACET_MINEXCLUSIVE, 1, 1, "greater than");
    // minExclusive
    bound(minE, XML_XSD_KIND_FACET_MINEXCLUSIVE, 0, 1, "greater than or equal to");
    // Equality is fine here: over a base minInclusive of 5, a new minExclusive of 5 just removes
    // the value 5.
    bound(minE, XML_XSD_KIND_FACET_MININCLUSIVE, 0, 1, "greater than or equal to");
    bound(minE, XML_XSD_KIND_FACET_MAXINCLUSIVE, -1, -1, "less than");
    bound(minE, XML_XSD_KIND_FACET_MAXEXCLUSIVE, -1, -1, "less than");
    // maxExclusive
    bound(maxE, XML_XSD_KIND_FACET_MAXEXCLUSIVE, -1, 0, "less than or equal to");
    // Likewise, maxExclusive 10 over a base maxInclusive of 10 only narrows the range. A
    // maxExclusive of 11 is reported.
    bound(maxE, XML_XSD_KIND_FACET_MAXINCLUSIVE, -1, 0, "less than or equal to");
    bound(maxE, XML_XSD_KIND_FACET_MININCLUSIVE, 1, 1, "greater than");
    bound(maxE, XML_XSD_KIND_FACET_MINEXCLUSIVE, 1, 1, "greater than");
    // The bounds are tested against the base's facet of the same kind; a fixed minInclusive
    // doesn't take part in the test of a minExclusive.
    for (xmlSchemaFacetPtr f : {minI, maxI, minE, maxE}) {
        if (!f) continue;
        fixedChange(f, baseFacet(f->type));
    }
    // Bounds and enumerations must lie in the base type's value space.
    for (xmlSchemaFacetPtr f : {minI, maxI, minE, maxE}) {
        if (!f || !f->val) continue;
        if (base->type == XML_XSD_KIND_BASIC) continue;
        if (validateSimpleValue(c_, base, f->value, f->node, nullptr) > 0) {
            // Only the base's own bounds decide for bound facets: the checks
            // above did that.
        }
    }
    return !errors();
}

// The facet set: this type's facets, then the base type's not overridden.
// Several patterns of one type are one facet whose expression is their
// alternation.
bool Builder::buildFacetSet(xmlSchemaTypePtr t) {
    // Appends links to facets that remain shared with the type or its base, and keeps their order:
    // own facets first, then inherited ones. findFacet relies on this. The result is false when
    // memory runs out.
    xmlSchemaFacetLinkPtr last = nullptr;
    auto add = [&](xmlSchemaFacetPtr f) {
        auto *l = own<xmlSchemaFacetLink>(c_, kTagPlain, "allocating a facet link");
        if (!l) return false;
        l->facet = f;
        if (last) last->next = l;
        else t->facetSet = l;
        last = l;
        return true;
    };
    // Several patterns on one type are alternatives, but each link is tested as a condition of its
    // own. So only the first pattern is linked, and it later receives the combined expression.
    xmlSchemaFacetPtr firstPattern = nullptr;
    int patterns = 0;
    bool hasEnum = false;
    for (xmlSchemaFacetPtr f = t->facets; f; f = f->next) {
        if (f->type == XML_XSD_KIND_FACET_PATTERN) {
            patterns++;
            if (!firstPattern) {
                firstPattern = f;
                if (!add(f)) return false;
            }
            continue;
        }
        if (f->type == XML_XSD_KIND_FACET_ENUMERATION) hasEnum = true;
        if (f->type == XML_XSD_KIND_FACET_WHITESPACE) {
            // The type's own whiteSpace facet replaces what the flags said before. whitespaceOf
            // reads these flags and stops at this type.
            t->flags &= ~(XML_XSD_TYPE_WHITESPACE_PRESERVE | XML_XSD_TYPE_WHITESPACE_REPLACE | XML_XSD_TYPE_WHITESPACE_COLLAPSE);
            t->flags |= f->whitespace == XML_XSD_WHITESPACE_PRESERVE ? XML_XSD_TYPE_WHITESPACE_PRESERVE
                      : f->whitespace == XML_XSD_WHITESPACE_REPLACE ? XML_XSD_TYPE_WHITESPACE_REPLACE
                      : XML_XSD_TYPE_WHITESPACE_COLLAPSE;
        }
        if (!add(f)) return false;
    }
    if (patterns > 1) {
        // "(p1)|(p2)|...".
        size_t n = 1;
        // Space for each pattern's text plus a bar and two parentheses, on top of one byte for the
        // terminator. For "a" and "bc" that is 1 + 4 + 5 = 10 bytes, while "(a)|(bc)" needs 9, as
        // the first one has no bar.
        for (xmlSchemaFacetPtr f = t->facets; f; f = f->next)
            if (f->type == XML_XSD_KIND_FACET_PATTERN) n += std::strlen(S(f->value)) + 3;
        auto *buf = static_cast<char *>(xmlMallocAtomic(n));
        if (!buf) {
            schemaMemory(c_, "combining patterns");
            return false;
        }
        buf[0] = 0;
        size_t o = 0;
        for (xmlSchemaFacetPtr f = t->facets; f; f = f->next) {
            if (f->type != XML_XSD_KIND_FACET_PATTERN) continue;
            // o is the length written so far and also tells the first pattern from the others,
            // which get a leading bar. The parentheses keep a bar inside one pattern from mixing
            // with the bars between them.
            o += static_cast<size_t>(std::snprintf(buf + o, n - o, "%s(%s)", o ? "|" : "", S(f->value)));
        }
        xmlRegexpPtr re = xmlRegexpCompile(ux(buf));
        xmlFree(buf);
        if (re) {
            // The first pattern's own expression is released only once the combined one exists, so
            // the facet is not left pointing at freed memory.
            if (firstPattern->regexp) xmlRegFreeRegexp(firstPattern->regexp);
            firstPattern->regexp = re;
        }
    }
    xmlSchemaTypePtr base = t->baseType;
    // The base has been fixed up already and its set includes what it inherited, so copying one
    // level brings in the whole ancestry.
    if (base && base->type == XML_XSD_KIND_SIMPLE) {
        for (xmlSchemaFacetLinkPtr l = base->facetSet; l; l = l->next) {
            xmlSchemaFacetPtr f = l->facet;
            if (f->type == XML_XSD_KIND_FACET_PATTERN) {
                // Inherited patterns are kept next to the type's own. Within one type patterns are
                // alternatives, but across derivation steps the text has to match each step's
                // expression.
                if (!add(f)) return false;
                continue;
            }
            // The type's own enumerations replace the inherited ones as a whole. Each of them was
            // validated against the base type, so the new list can't add values that the base
            // refuses. Without own enumerations the base's are all taken over.
            if (f->type == XML_XSD_KIND_FACET_ENUMERATION && hasEnum) continue;
            bool overridden = false;
            for (xmlSchemaFacetPtr g = t->facets; g; g = g->next)
                if (g->type == f->type && f->type != XML_XSD_KIND_FACET_ENUMERATION) overridden = true;
            // minInclusive replaces an inherited minExclusive and the like.
            auto other = [&](int a, int b) {
                // Tells whether f is of kind a while this type has a facet of kind b. With an
                // inherited minExclusive 0 and a new minInclusive 5, the old bound is dropped even
                // though the kinds differ.
                if (f->type != a) return false;
                for (xmlSchemaFacetPtr g = t->facets; g; g = g->next)
                    if (g->type == b) return true;
                return false;
            };
            if (other(XML_XSD_KIND_FACET_MINEXCLUSIVE, XML_XSD_KIND_FACET_MININCLUSIVE) ||
                other(XML_XSD_KIND_FACET_MININCLUSIVE, XML_XSD_KIND_FACET_MINEXCLUSIVE) ||
                other(XML_XSD_KIND_FACET_MAXEXCLUSIVE, XML_XSD_KIND_FACET_MAXINCLUSIVE) ||
                other(XML_XSD_KIND_FACET_MAXINCLUSIVE, XML_XSD_KIND_FACET_MAXEXCLUSIVE))
                overridden = true;
            if (!overridden && !add(f)) return false;
        }
    } else if (base && base->type == XML_XSD_KIND_BASIC) {
        // minLength 1 of the built-in list types.
        for (xmlSchemaFacetPtr f = base->facets; f; f = f->next) {
            // A length facet on this type drops the inherited facet as well, since an exact item
            // count already settles the minimum.
            bool overridden = false;
            for (xmlSchemaFacetPtr g = t->facets; g; g = g->next)
                if (g->type == f->type || (g->type == XML_XSD_KIND_FACET_LENGTH)) overridden = true;
            if (!overridden && !add(f)) return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace ostrel::xsd

namespace ostrel::xsd {
namespace {

// ---------------------------------------------------------------------------
// Step 6: complex types.

// A model group particle with no content, per the rules that make a
// complex type's explicit content empty.
bool particleIsEmpty(const xmlSchemaParticle *p) {
    // A missing particle or term counts as empty; a reference to a group definition without
    // content leaves such a null term. An empty sequence or all group is empty whatever its
    // occurrence limits are.
    if (!p || !p->term) return true;
    int k = kindOf(p->term);
    if (k == XML_XSD_KIND_SEQUENCE || k == XML_XSD_KIND_ALL) {
        return static_cast<const xmlSchemaModelGroup *>(p->term)->children == nullptr;
    }
    // A choice without alternatives can't be satisfied, so it counts as empty content only when it
    // may be left out, with minOccurs 0.
    if (k == XML_XSD_KIND_CHOICE)
        return static_cast<const xmlSchemaModelGroup *>(p->term)->children == nullptr && p->minOccurs == 0;
    return false;
}

}  // namespace

bool derivedFrom(xmlSchemaTypePtr t, xmlSchemaTypePtr base) {
    // Follows the base chain from t upwards and accepts t itself. Equality is tested before the
    // anyType stop, so asking whether a type derives from anyType works. The step limit and the
    // test for a type that is its own base keep the loop finite.
    for (int n = 0; t && n < 10000; n++) {
        if (t == base) return true;
        if (isAnyType(t)) return false;
        // Once the chain has reached a built-in simple type, the simple ur-type is known to lie
        // above it, so no further steps are needed.
        if (t->type == XML_XSD_KIND_BASIC && isAnySimpleType(base)) return true;
        xmlSchemaTypePtr next = t->baseType;
        // Lists and unions may have no base recorded. They derive from the simple ur-type, which
        // is supplied here to complete the chain.
        if (!next && t->type == XML_XSD_KIND_SIMPLE) next = xmlSchemaGetBuiltInType(XML_XSD_ANYSIMPLETYPE);
        if (next == t) return false;
        t = next;
    }
    return false;
}

// Simple type derivation (cos-st-derived-ok): t equals base, or t's base
// chain reaches it, or base is a union with a member t derives from.
bool simpleDerivedOk(xmlSchemaTypePtr t, xmlSchemaTypePtr base, int depth) {
    // The depth limit is for unions nested in unions. Both ur-types accept whatever derives from
    // them without a walk.
    if (!t || !base || depth > 100) return false;
    if (t == base || isAnySimpleType(base) || isAnyType(base)) return true;
    if (derivedFrom(t, base)) return true;
    // A type can stand for a union if it fits one of the members: with a union of xs:int and
    // xs:token, a type restricting xs:int is accepted by way of the first.
    if (isUnion(base)) {
        xmlSchemaTypeLinkPtr members = base->memberTypes;
        for (xmlSchemaTypeLinkPtr l = members; l; l = l->next)
            if (simpleDerivedOk(t, l->type, depth + 1)) return true;
    }
    return false;
}


// Whether two value constraint texts denote the same value of the type:
// by value where the type gives values, else by their whitespace-collapsed
// texts (lists).
bool sameValueConstraint(xmlSchemaParserCtxtPtr ctxt, xmlSchemaTypePtr type, const xmlChar *a, const xmlChar *b,
                         xmlNodePtr nsNode) {
    // Two missing constraints are the same, and a missing one differs from a present one;
    // comparing the pointers gives both answers.
    if (!a || !b) return a == b;
    if (xmlStrEqual(a, b)) return true;
    bool same = false;
    if (type) {
        xmlSchemaValPtr va = nullptr, vb = nullptr;
        int ra = validateSimpleValue(ctxt, type, a, nsNode, &va);
        int rb = validateSimpleValue(ctxt, type, b, nsNode, &vb);
        if (ra == 0 && rb == 0 && va && vb) same = xmlSchemaCompareValues(va, vb) == 0;
        xmlSchemaFreeValue(va);
        xmlSchemaFreeValue(vb);
        if (same) return true;
        // When both texts gave values, the comparison of the values is final and the text is not
        // consulted. Under xs:decimal "1.0" equals "1", although the texts differ.
        if (ra == 0 && rb == 0 && va && vb) return false;
    }
    // Reached when a text has no value record, as with lists. "a  b" and "a b" become equal after
    // collapsing.
    xmlChar *ca = xmlSchemaCollapseString(a), *cb = xmlSchemaCollapseString(b);
    same = xmlStrEqual(ca ? ca : a, cb ? cb : b);
    if (ca) xmlFree(ca);
    if (cb) xmlFree(cb);
    return same;
}

bool Builder::simpleContentType(xmlSchemaTypePtr t) {
    // Determines the simple type that governs the text of a complex type with simple content and
    // stores it in contentTypeDefinition. The base must already be fixed up, since its own
    // contentTypeDefinition is read.
    xmlSchemaTypePtr base = t->baseType;
    bool ext = t->flags & XML_XSD_TYPE_DERIVATION_EXTENSION;
    if (ext) {
        if (isSimpleType(base)) {
            t->contentTypeDefinition = base;
        } else if (base->contentType == XML_XSD_CONTENT_SIMPLE && base->contentTypeDefinition) {
            t->contentTypeDefinition = base->contentTypeDefinition;
        } else {
            componentError(c_, kErrComplexType, t, nullptr,
                           "If <simpleContent> and <extension> is used, the base type must be a simple type or a complex "
                           "type with simple content. The base type '%s' is a complex type.\n", S(base->name));
            return false;
        }
        // An extension takes the text type over unchanged and can only add attributes, so there is
        // nothing that facets could restrict.
        if (t->facets) {
            componentError(c_, kErrComplexType, t, nullptr, "Facets are not allowed in an extension.\n");
            return false;
        }
        return true;
    }
    // Restriction.
    if (isSimpleType(base)) {
        componentError(c_, kErrComplexType, t, nullptr,
                       "If <simpleContent> and <restriction> is used, the base type must be a complex type. The base "
                       "type '%s' is a simple type.\n", S(base->name));
        return false;
    }
    xmlSchemaTypePtr contentBase = nullptr;
    if (base->contentType == XML_XSD_CONTENT_SIMPLE) {
        contentBase = base->contentTypeDefinition;
    } else if (base->contentType == XML_XSD_CONTENT_MIXED && particleEmptiable(static_cast<xmlSchemaParticlePtr>(base->subtypes))) {
        // contentTypeDefinition still holds the simpleType child from parsing, if there was one.
        // Mixed content has no simple type to restrict, so that child must supply it, and it
        // becomes its own starting point.
        if (!t->contentTypeDefinition) {
            componentError(c_, kErrComplexType, t, nullptr,
                           "A <simpleType> child is required when restricting a mixed content type.\n");
            return false;
        }
        contentBase = t->contentTypeDefinition;
    } else {
        componentError(c_, kErrComplexType, t, nullptr,
                       "The content type of the base type '%s' is neither simple nor mixed with an emptiable particle.\n",
                       S(base->name));
        return false;
    }
    xmlSchemaTypePtr anon = t->contentTypeDefinition;
    if (anon && anon != contentBase) {
        // The child may come later in the list than this type, so it is finished here before its
        // derivation is judged. It must narrow the base's content type and then takes its place as
        // the type to restrict.
        fixupSimple(anon);
        if (contentBase && !simpleDerivedOk(anon, contentBase)) {
            componentError(c_, kErrComplexType, t, nullptr,
                           "The <simpleType> child is not validly derived from the base type's content type.\n");
            return false;
        }
        contentBase = anon;
    }
    if (t->facets) {
        // The facets restrict the content type: a local simple type of
        // its own.
        auto *st = own<xmlSchemaType>(c_, XML_XSD_KIND_SIMPLE, "allocating type");
        if (!st) return false;
        st->type = XML_XSD_KIND_SIMPLE;
        st->targetNamespace = t->targetNamespace;
        st->node = t->node;
        st->baseType = contentBase;
        // The facet list is shared with the complex type and not copied. fixupSimple then checks
        // these facets against contentBase and builds the facet set, as it does for a declared
        // simple type.
        st->facets = t->facets;
        st->flags = XML_XSD_TYPE_DERIVATION_RESTRICTION | XML_XSD_TYPE_HAS_FACETS;
        st->contentType = XML_XSD_CONTENT_SIMPLE;
        fixupSimple(st);
        t->contentTypeDefinition = st;
    } else {
        t->contentTypeDefinition = contentBase;
    }
    return !errors();
}

// Sets the content type and final particle of a type with complex content. A restriction keeps its
// own particle after a check against the base; an extension gets the base's particle followed by
// its own. The base has to be finished, because its final particle is read.
bool Builder::complexContent(xmlSchemaTypePtr t) {
    xmlSchemaTypePtr base = t->baseType;
    bool ext = t->flags & XML_XSD_TYPE_DERIVATION_EXTENSION;
    bool mixed = t->flags & XML_XSD_TYPE_MIXED;
    auto *explicitP = static_cast<xmlSchemaParticlePtr>(t->subtypes);
    if (isSimpleType(base)) {
        componentError(c_, kErrComplexType, t, nullptr,
                       "If using <complexContent>, the base type is expected to be a complex type. The base type '%s' "
                       "is a simple type.\n", S(base->name));
        return false;
    }
    // Worked out once from the explicit particle; it decides whether the type adds content of its
    // own in both the restriction and the extension branch.
    bool empty = particleIsEmpty(explicitP);
    // A group reference to an all group, or an all group, must stand alone.
    if (explicitP && kindOf(explicitP->term) == XML_XSD_KIND_ALL && !empty) {
        if (explicitP->maxOccurs != 1 || explicitP->minOccurs > 1) {
            componentError(c_, 3091, t, explicitP->node, "The {max occurs} of an 'all' model group must be 1.\n");
            return false;
        }
    }
    if (!ext) {
        // Restriction (also the shorthand form).
        if (empty) {
            // Dropping the particle gives empty content one form, null, whether the schema had an
            // empty sequence or nothing at all.
            t->subtypes = nullptr;
            if (mixed) {
                t->contentType = XML_XSD_CONTENT_MIXED;
            } else {
                t->contentType = XML_XSD_CONTENT_EMPTY;
            }
        } else {
            t->contentType = mixed ? XML_XSD_CONTENT_MIXED : XML_XSD_CONTENT_ELEMENTS;
        }
        // anyType allows whatever content there is, so a restriction of it needs no comparison.
        // This also covers types written without an explicit base.
        if (!isAnyType(base)) {
            if (mixed && base->contentType != XML_XSD_CONTENT_MIXED && !isAnyType(base)) {
                componentError(c_, kErrDerivation, t, nullptr,
                               "The content type is mixed but the base type's content type is not.\n");
                return false;
            }
            if (base->contentType == XML_XSD_CONTENT_SIMPLE) {
                componentError(c_, kErrDerivation, t, nullptr,
                               "A complex type with complex content cannot restrict one with simple content.\n");
                return false;
            }
            if (base->contentType == XML_XSD_CONTENT_EMPTY && !empty) {
                componentError(c_, kErrDerivation, t, nullptr,
                               "The content type is not validly derived from the empty content of the base type.\n");
                return false;
            }
            // Removing all content is a valid restriction only if the base's content could already
            // be empty. A base that requires an element can't be restricted to nothing.
            if (empty && !mixed && base->contentType != XML_XSD_CONTENT_EMPTY &&
                !particleEmptiable(static_cast<xmlSchemaParticlePtr>(base->subtypes))) {
                componentError(c_, kErrDerivation, t, nullptr,
                               "The empty content type is not validly derived, since the base type's content is not "
                               "emptiable.\n");
                return false;
            }
            auto *baseP = static_cast<xmlSchemaParticlePtr>(base->subtypes);
            if (!empty && baseP && base->contentType != XML_XSD_CONTENT_EMPTY) {
                const char *why = nullptr;
                // The helper returns 1 for a valid restriction, 0 for an invalid one with the
                // reason in why, and a negative number when memory ran out. The last is no schema
                // error and is reported separately.
                int r = particleRestrictionOk(c_, explicitP, baseP, &why);
                if (r < 0) {
                    schemaMemory(c_, "checking a particle restriction");
                    return false;
                }
                if (r == 0) {
                    componentError(c_, kErrDerivation, t, nullptr,
                                   "The content type is not a valid restriction of the base type's content type: %s.\n",
                                   why);
                    return false;
                }
            }
        }
        return true;
    }
    // Extension.
    if (base->contentType == XML_XSD_CONTENT_SIMPLE) {
        // Elements can't be added to a type whose content is text. If only attributes are added,
        // the base's simple content is passed on below.
        if (!empty || mixed) {
            componentError(c_, kErrDerivation, t, nullptr,
                           "The content type of a complex type with simple content cannot be extended by elements.\n");
            return false;
        }
        // Nothing added to the content: it stays the base's simple content.
        t->contentType = XML_XSD_CONTENT_SIMPLE;
        t->contentTypeDefinition = base->contentTypeDefinition;
        t->subtypes = nullptr;
        return true;
    }
    auto *baseP = static_cast<xmlSchemaParticlePtr>(base->subtypes);
    // A base without a particle has nothing to put in front, so the extension's own particle can
    // be used alone.
    bool baseEmpty = base->contentType == XML_XSD_CONTENT_EMPTY || !baseP;
    if (empty) {
        // With nothing added, the base's particle is shared by pointer. Code that works on a
        // type's particle must not change it in place, or the base type would change too.
        t->subtypes = baseP;
        t->contentType = base->contentType;
        if (base->contentType == XML_XSD_CONTENT_EMPTY && mixed) t->contentType = XML_XSD_CONTENT_MIXED;
        if (isAnyType(base)) t->contentType = XML_XSD_CONTENT_MIXED;
        // Without content of its own the type takes the base's content
        // type; only asking for mixed content over element-only content
        // contradicts it.
        if (mixed && !baseEmpty && base->contentType != XML_XSD_CONTENT_MIXED && !isAnyType(base)) {
            componentError(c_, kErrDerivation, t, nullptr,
                           "The content type of both, the type and its base type, must either 'mixed' or "
                           "'element-only'.\n");
            return false;
        }
        return true;
    }
    t->contentType = mixed ? XML_XSD_CONTENT_MIXED : XML_XSD_CONTENT_ELEMENTS;
    if (baseEmpty) return true;
    // Both must be mixed or both element-only. Otherwise text between the children would be
    // allowed in one part of the sequence and not in the other.
    if (mixed != (base->contentType == XML_XSD_CONTENT_MIXED)) {
        componentError(c_, kErrDerivation, t, nullptr,
                       "The content type of both, the type and its base type, must either 'mixed' or 'element-only'.\n");
        return false;
    }
    // The result is a sequence of both particles, and an all group isn't allowed inside another
    // group. This applies to whichever side brings it.
    if (kindOf(baseP->term) == XML_XSD_KIND_ALL || kindOf(explicitP->term) == XML_XSD_KIND_ALL) {
        componentError(c_, kErrDerivation, t, nullptr,
                       "A type cannot be derived by extension from a type which has an 'all' model group in its "
                       "{content type}, since this would produce a 'sequence' model group containing the 'all' model "
                       "group; 'all' model groups are not allowed to appear inside other model groups.\n");
        return false;
    }
    // sequence(base particle, explicit particle).
    auto *seq = own<xmlSchemaModelGroup>(c_, kTagPlain, "allocating model group component");
    auto *p1 = own<xmlSchemaParticle>(c_, kTagPlain, "allocating particle component");
    auto *p2 = own<xmlSchemaParticle>(c_, kTagPlain, "allocating particle component");
    auto *outer = own<xmlSchemaParticle>(c_, kTagPlain, "allocating particle component");
    if (!seq || !p1 || !p2 || !outer) return false;
    *p1 = *baseP;
    *p2 = *explicitP;
    // p1 and p2 are copies because the links between siblings are set here; linking the originals
    // would add the new content to the base type itself. A base with (a, b) extended by (c)
    // becomes a sequence of those two groups, in that order.
    p1->next = p2;
    p2->next = nullptr;
    seq->type = XML_XSD_KIND_SEQUENCE;
    seq->children = p1;
    seq->node = t->node;
    outer->type = XML_XSD_KIND_PARTICLE;
    outer->minOccurs = outer->maxOccurs = 1;
    outer->term = seq;
    outer->node = t->node;
    t->subtypes = outer;
    return true;
}

// Attribute uses: a list of xmlSchemaAttributeUse, attribute group
// references expanded, prohibitions applied.
bool Builder::expandAttrUses(xmlSchemaItemListPtr src, xmlSchemaItemListPtr out, xmlSchemaWildcardPtr *wild,
                             const void *owner, int depth) {
    // Appends the uses of src to out and follows group references by recursion. Cycles were
    // refused in circularity, so the depth limit is just a backstop. False means memory ran out or
    // two wildcards could not be combined.
    if (!src || depth > 100) return true;
    for (int i = 0; i < src->nbItems; i++) {
        void *it = src->items[i];
        int k = kindOf(it);
        if (k == XML_XSD_KIND_QNAME_REF) {
            auto *ag = static_cast<xmlSchemaAttributeGroupPtr>(static_cast<xmlSchemaQNameRefPtr>(it)->item);
            if (!ag) continue;
            if (!expandAttrUses(ag->attrUses, out, wild, owner, depth + 1)) return false;
            if (ag->attributeWildcard) {
                if (*wild) {
                    // Wildcards from several attribute groups are intersected, so an attribute has
                    // to be allowed by each of them. Null has two meanings here: lack of memory,
                    // already recorded in the context, or a result that no wildcard can express,
                    // which is reported.
                    xmlSchemaWildcardPtr w = intersectWildcards(*wild, ag->attributeWildcard);
                    if (!w) {
                        if (!internal())
                            componentError(c_, kErrWildcard, owner, nullptr,
                                           "The intersection of the wildcard is not expressible.\n");
                        return false;
                    }
                    *wild = w;
                } else {
                    *wild = ag->attributeWildcard;
                }
            }
        } else if (k == XML_XSD_KIND_ATTRIBUTE_USE) {
            auto *u = static_cast<xmlSchemaAttributeUsePtr>(it);
            if (!u->attrDecl) continue;
            // Two uses are the same attribute if the name and namespace of their declarations
            // agree. The kind test skips prohibitions, which share the output list.
            for (int j = 0; j < out->nbItems; j++) {
                auto *o = static_cast<xmlSchemaAttributeUsePtr>(out->items[j]);
                if (kindOf(o) != XML_XSD_KIND_ATTRIBUTE_USE) continue;
                if (xmlStrEqual(o->attrDecl->name, u->attrDecl->name) &&
                    xmlStrEqual(o->attrDecl->targetNamespace, u->attrDecl->targetNamespace)) {
                    // The same use object can arrive twice when one group is reached by two paths.
                    // That is no conflict and is passed over without a message.
                    if (o == u) goto next;
                    char d[600];
                    componentError(c_, kErrAttrUse, owner, u->node, "Duplicate %s.\n", describe(d, sizeof(d), u));
                    goto next;
                }
            }
            if (!listAdd(c_, out, u)) return false;
        } else if (k == XML_XSD_KIND_ATTRIBUTE_USE_PROHIB) {
            if (!listAdd(c_, out, it)) return false;
        }
    next:;
    }
    return true;
}

bool Builder::attributeUses(xmlSchemaTypePtr t) {
    // Builds the complete attribute list in a new one: own uses first, then what the base
    // contributes. The base must have been through this method, since its list is read as flat and
    // complete.
    xmlSchemaItemListPtr out = newList(c_);
    if (!out) return false;
    xmlSchemaWildcardPtr wild = t->attributeWildcard;
    xmlSchemaWildcardPtr localWild = nullptr;
    // The complete wildcard of this type's own declarations.
    {
        xmlSchemaWildcardPtr w = nullptr;
        if (!expandAttrUses(t->attrUses, out, &w, t, 0)) return false;
        if (w && wild) {
            // The type's own anyAttribute and the one collected from its groups must both allow an
            // attribute. With only one of them present, that one is used as it is.
            localWild = intersectWildcards(wild, w);
            if (!localWild) {
                if (!internal())
                    componentError(c_, kErrWildcard, t, nullptr, "The intersection of the wildcard is not expressible.\n");
                return false;
            }
        } else {
            localWild = w ? w : wild;
        }
    }
    xmlSchemaTypePtr base = t->baseType;
    bool ext = t->flags & XML_XSD_TYPE_DERIVATION_EXTENSION;
    // Prohibitions apart; they only remove inherited uses.
    xmlSchemaItemListPtr uses = newList(c_);
    if (!uses) return false;
    // Prohibitions are kept apart because they take effect only when the base's uses are merged.
    // uses thus holds nothing but real attribute uses, and the loops below cast its entries
    // without looking at the kind.
    Vec<xmlSchemaAttributeUseProhibPtr> prohibs;
    for (int i = 0; i < out->nbItems; i++) {
        if (kindOf(out->items[i]) == XML_XSD_KIND_ATTRIBUTE_USE_PROHIB) {
            if (ext) {
                schemaWarning(c_, 3035, static_cast<xmlSchemaAttributeUseProhibPtr>(out->items[i])->node,
                              "Skipping attribute use prohibition, since it is pointless when extending a type.\n");
                continue;
            }
            auto *pro = static_cast<xmlSchemaAttributeUseProhibPtr>(out->items[i]);
            bool dup = false;
            for (xmlSchemaAttributeUseProhibPtr q : prohibs)
                if (xmlStrEqual(q->name, pro->name) && xmlStrEqual(q->targetNamespace, pro->targetNamespace)) dup = true;
            if (dup) {
                schemaWarning(c_, 3035, pro->node, "Skipping duplicate attribute use prohibition '%s'.\n",
                              cs(pro->name));
                continue;
            }
            (void)prohibs.push(pro);
        } else if (!listAdd(c_, uses, out->items[i])) {
            return false;
        }
    }
    // A prohibition of an attribute the type itself uses says nothing.
    for (size_t k = 0; k < prohibs.size();) {
        xmlSchemaAttributeUseProhibPtr pro = prohibs[k];
        bool used = false;
        for (int j = 0; j < uses->nbItems; j++) {
            auto *u = static_cast<xmlSchemaAttributeUsePtr>(uses->items[j]);
            if (xmlStrEqual(u->attrDecl->name, pro->name) && xmlStrEqual(u->attrDecl->targetNamespace, pro->targetNamespace))
                used = true;
        }
        if (!used) {
            k++;
            continue;
        }
        schemaWarning(c_, 3035, pro->node,
                      "Skipping pointless attribute use prohibition '%s', since a corresponding attribute use exists "
                      "already in the type definition.\n", cs(pro->name));
        // The last prohibition fills the gap and k does not advance, so the moved one is examined
        // next. The order of prohibitions has no meaning, which makes this cheap removal
        // acceptable.
        prohibs[k] = prohibs.back();
        prohibs.pop();
    }
    if (base && isComplexType(base) && base->attrUses) {
        for (int i = 0; i < base->attrUses->nbItems; i++) {
            auto *bu = static_cast<xmlSchemaAttributeUsePtr>(base->attrUses->items[i]);
            if (kindOf(bu) != XML_XSD_KIND_ATTRIBUTE_USE) continue;
            // Finds this type's own use of the same attribute. In an extension that is a
            // duplicate; in a restriction it replaces the base's use and must be compatible with
            // it.
            xmlSchemaAttributeUsePtr mine = nullptr;
            for (int j = 0; j < uses->nbItems; j++) {
                auto *u = static_cast<xmlSchemaAttributeUsePtr>(uses->items[j]);
                if (xmlStrEqual(u->attrDecl->name, bu->attrDecl->name) &&
                    xmlStrEqual(u->attrDecl->targetNamespace, bu->attrDecl->targetNamespace))
                    mine = u;
            }
            if (ext) {
                if (mine) {
                    componentError(c_, kErrAttrUse, t, mine->node,
                                   "Duplicate attribute use '%s': the base type already has it.\n",
                                   S(mine->attrDecl->name));
                    continue;
                }
                // Inherited uses are shared by pointer with the base type, not copied.
                if (!listAdd(c_, uses, bu)) return false;
                continue;
            }
            bool prohibited = false;
            for (xmlSchemaAttributeUseProhibPtr p : prohibs)
                if (xmlStrEqual(p->name, bu->attrDecl->name) && xmlStrEqual(p->targetNamespace, bu->attrDecl->targetNamespace))
                    prohibited = true;
            if (mine) {
                // derivation-ok-restriction 2.1 and 3.
                if (bu->occurs == XML_XSD_ATTR_USE_REQUIRED && mine->occurs != XML_XSD_ATTR_USE_REQUIRED)
                    componentError(c_, kErrDerivation, t, mine->node,
                                   "The 'optional' attribute use is inconsistent with the corresponding 'required' "
                                   "attribute use of the base type.\n");
                // The types are compared only when both are known. The restricted attribute may
                // keep the type or narrow it.
                if (mine->attrDecl->subtypes && bu->attrDecl->subtypes &&
                    !simpleDerivedOk(mine->attrDecl->subtypes, bu->attrDecl->subtypes))
                    componentError(c_, kErrDerivation, t, mine->node,
                                   "The attribute declaration's type is not validly derived from the type of the "
                                   "corresponding attribute use of the base type.\n");
                // The effective fixed value comes from the use if that has one, and from the
                // declaration otherwise. If the base fixes a value, this type must fix the same
                // one; sameValueConstraint compares by value, so "1" and "1.0" agree for
                // xs:decimal.
                const xmlChar *bfixed = (bu->flags & XML_XSD_ATTR_USE_FIXED) ? bu->defValue
                                      : (bu->attrDecl->flags & XML_XSD_ATTR_FIXED) ? bu->attrDecl->defValue : nullptr;
                const xmlChar *mfixed = (mine->flags & XML_XSD_ATTR_USE_FIXED) ? mine->defValue
                                      : (mine->attrDecl->flags & XML_XSD_ATTR_FIXED) ? mine->attrDecl->defValue : nullptr;
                if (bfixed && (!mfixed || !sameValueConstraint(c_, bu->attrDecl->subtypes, bfixed, mfixed, mine->node)))
                    componentError(c_, kErrDerivation, t, mine->node,
                                   "The effective value constraint of the attribute use is inconsistent with its "
                                   "correspondent in the base type.\n");
                continue;
            }
            if (prohibited) {
                // Only an optional attribute can be removed by a prohibition. For a required one,
                // instances of the restricted type would no longer be valid for the base.
                if (bu->occurs == XML_XSD_ATTR_USE_REQUIRED)
                    componentError(c_, kErrDerivation, t, nullptr,
                                   "A matching attribute use for the 'required' attribute use '%s' of the base type is "
                                   "missing.\n", S(bu->attrDecl->name));
                continue;
            }
            if (!listAdd(c_, uses, bu)) return false;
        }
    }
    // New attributes of a restriction must be allowed by the base.
    if (!ext && base && isComplexType(base) && !isAnyType(base)) {
        for (int j = 0; j < uses->nbItems; j++) {
            auto *u = static_cast<xmlSchemaAttributeUsePtr>(uses->items[j]);
            bool inBase = false;
            for (int i = 0; base->attrUses && i < base->attrUses->nbItems; i++) {
                // Uses inherited unchanged are found by pointer, and redeclared ones by name. What
                // is left is new in this type and needs the base's wildcard to allow it.
                auto *bu = static_cast<xmlSchemaAttributeUsePtr>(base->attrUses->items[i]);
                if (bu == u || (xmlStrEqual(u->attrDecl->name, bu->attrDecl->name) &&
                                xmlStrEqual(u->attrDecl->targetNamespace, bu->attrDecl->targetNamespace)))
                    inBase = true;
            }
            if (inBase) continue;
            xmlSchemaWildcardPtr bw = base->attributeWildcard;
            bool allowed = false;
            if (bw) {
                const xmlChar *ns = u->attrDecl->targetNamespace;
                // The three forms of a wildcard: any accepts everything, a negated one accepts a
                // namespace that is present and differs from the excluded one, and a set accepts
                // its listed members, where null stands for no namespace.
                if (bw->any) allowed = true;
                else if (bw->negNsSet) allowed = ns && !xmlStrEqual(ns, bw->negNsSet->value);
                else
                    for (xmlSchemaWildcardNsPtr n = bw->nsSet; n; n = n->next)
                        if (xmlStrEqual(n->value, ns)) allowed = true;
            }
            if (!allowed)
                componentError(c_, kErrDerivation, t, u->node,
                               "Neither a matching attribute use, nor a matching wildcard exists in the base type.\n");
        }
        // The wildcard must be a subset of the base's.
        if (localWild) {
            xmlSchemaWildcardPtr bw = base->attributeWildcard;
            // Without a wildcard in the base, a restriction can't introduce one. If the base
            // accepts any namespace, each local form is a subset.
            bool subset = bw != nullptr;
            if (bw && !bw->any) {
                if (localWild->any) subset = false;
                else if (localWild->negNsSet) {
                    // A negated wildcard covers endlessly many namespaces, so it fits neither into
                    // a set nor into a different negation.
                    subset = bw->negNsSet && xmlStrEqual(bw->negNsSet->value, localWild->negNsSet->value);
                } else {
                    for (xmlSchemaWildcardNsPtr n = localWild->nsSet; n && subset; n = n->next) {
                        bool in = false;
                        // A listed namespace fits a negated base if it is present and not the
                        // excluded one. For a base excluding "u", the set {"v"} is a subset, while
                        // {"u"} and the absent namespace are not.
                        if (bw->negNsSet) in = n->value && !xmlStrEqual(n->value, bw->negNsSet->value);
                        else
                            for (xmlSchemaWildcardNsPtr m = bw->nsSet; m; m = m->next)
                                if (xmlStrEqual(m->value, n->value)) in = true;
                        if (!in) subset = false;
                    }
                }
            }
            // processContents is ordered as a number, and the restriction may not have a lower one
            // than the base.
            if (subset && bw && localWild->processContents < bw->processContents) subset = false;
            if (!subset)
                componentError(c_, kErrDerivation, t, nullptr,
                               "The attribute wildcard is not a valid subset of the wildcard in the base type.\n");
        }
    }
    // Extension: the wildcard is the union of the base's and the local.
    if (ext && base && isComplexType(base) && base->attributeWildcard) {
        if (localWild) {
            // An extension accepts what either wildcard accepts. Null again means failed
            // allocation or a union that can't be written as one wildcard, and internal tells them
            // apart.
            xmlSchemaWildcardPtr w = unionWildcards(localWild, base->attributeWildcard);
            if (!w) {
                if (!internal())
                    componentError(c_, kErrWildcard, t, nullptr, "The union of the wildcard is not expressible.\n");
                return false;
            }
            localWild = w;
        } else {
            localWild = base->attributeWildcard;
        }
    }
    // The finished list replaces the raw one only here, after the checks. Types derived from this
    // one read the result as their base's list.
    t->attributeWildcard = localWild;
    t->attrUses = uses;
    // At most one ID attribute.
    int ids = 0;
    for (int j = 0; j < uses->nbItems; j++) {
        auto *u = static_cast<xmlSchemaAttributeUsePtr>(uses->items[j]);
        xmlSchemaTypePtr at = u->attrDecl->subtypes;
        // The message appears when the count reaches 2, so a third ID attribute adds no further
        // one. Types derived from xs:ID count as well, and inherited uses are part of the list.
        if (at && derivedFrom(at, xmlSchemaGetBuiltInType(XML_XSD_ID)) && ++ids == 2) {
            char d[300];
            componentError(c_, kErrAttrUse, t, u->node,
                           "There must not exist more than one attribute declaration of type 'xs:ID' (or derived from "
                           "'xs:ID'). The %s violates this constraint.\n", describe(d, sizeof(d), u));
        }
    }
    return !errors();
}

bool Builder::fixupComplex(xmlSchemaTypePtr t) {
    if (!t || t->type != XML_XSD_KIND_COMPLEX || (t->flags & XML_XSD_TYPE_FIXUP_1)) return true;
    // A type that is still being worked on, met again through the recursion, returns here. FIXUP_1
    // marks a finished type, MARKED one that has been started.
    if (t->flags & XML_XSD_TYPE_MARKED) return true;
    t->flags |= XML_XSD_TYPE_MARKED;
    xmlSchemaTypePtr base = t->baseType;
    if (!base) {
        t->flags |= XML_XSD_TYPE_FIXUP_1;
        return false;
    }
    // Finishing the base first makes its content type, particle and attribute uses final before
    // they are read. This allows types to be visited in whatever order the list has.
    if (base->type == XML_XSD_KIND_COMPLEX) fixupComplex(base);
    else if (base->type == XML_XSD_KIND_SIMPLE) fixupSimple(base);
    bool ext = t->flags & XML_XSD_TYPE_DERIVATION_EXTENSION;
    if (isComplexType(base)) {
        // The base's final flags forbid a derivation method. The violation is reported and the
        // content is still examined, but the attribute uses are left out once errors exist.
        if (ext && (base->flags & XML_XSD_TYPE_FINAL_EXTENSION))
            componentError(c_, kErrDerivation, t, nullptr, "The 'final' of the base type definition contains 'extension'.\n");
        if (!ext && (base->flags & XML_XSD_TYPE_FINAL_RESTRICTION))
            componentError(c_, kErrDerivation, t, nullptr,
                           "The 'final' of the base type definition contains 'restriction'.\n");
    } else if (ext && (base->flags & XML_XSD_TYPE_FINAL_EXTENSION)) {
        componentError(c_, kErrDerivation, t, nullptr, "The 'final' of the base type definition contains 'extension'.\n");
    }
    bool ok;
    if (t->contentType == XML_XSD_CONTENT_SIMPLE) ok = simpleContentType(t);
    else ok = complexContent(t);
    // Attribute uses come last, since their checks make sense only for a type whose content
    // derivation is sound.
    if (ok && !errors()) attributeUses(t);
    t->flags |= XML_XSD_TYPE_FIXUP_1;
    return !errors();
}

// ---------------------------------------------------------------------------
// Wildcards.

namespace {
// The namespace test used for intersections and redefined attribute groups. A null ns is an
// attribute without a namespace: a negated wildcard refuses it, a set accepts it if it lists null.
bool nsIn(const xmlSchemaWildcard *w, const xmlChar *ns) {
    if (w->any) return true;
    if (w->negNsSet) return ns && !xmlStrEqual(ns, w->negNsSet->value);
    for (xmlSchemaWildcardNsPtr n = w->nsSet; n; n = n->next)
        if (xmlStrEqual(n->value, ns)) return true;
    return false;
}
}  // namespace

xmlSchemaWildcardPtr Builder::copyWildcard(const xmlSchemaWildcard *w) {
    // Copies the kind, node and processContents but not the namespace part, which callers fill in.
    // Until they do, the new wildcard accepts nothing.
    auto *r = own<xmlSchemaWildcard>(c_, kTagPlain, "allocating wildcard component");
    if (!r) return nullptr;
    r->type = w->type;
    r->node = w->node;
    r->processContents = w->processContents;
    return r;
}

xmlSchemaWildcardPtr Builder::intersectWildcards(const xmlSchemaWildcard *a, const xmlSchemaWildcard *b) {
    // The result takes processContents from a, so the order of the arguments matters:
    // attributeUses passes the type's own wildcard first. Null means either no memory or an
    // intersection that can't be expressed.
    xmlSchemaWildcardPtr r = copyWildcard(a);
    if (!r) return nullptr;
    if (a->any && b->any) {
        r->any = 1;
        return r;
    }
    if (a->any || b->any) {
        // With one side accepting everything, the other side is the answer. Its namespace lists
        // are shared, not copied, so they must not be changed through the result.
        const xmlSchemaWildcard *o = a->any ? b : a;
        r->negNsSet = o->negNsSet;
        r->nsSet = o->nsSet;
        return r;
    }
    if (a->negNsSet && b->negNsSet) {
        if (xmlStrEqual(a->negNsSet->value, b->negNsSet->value)) {
            r->negNsSet = a->negNsSet;
            return r;
        }
        // not(x) and not(y), both named: not expressible unless one is absent.
        if (!a->negNsSet->value) {
            // A wildcard that excludes a named namespace also refuses absent ones, as nsIn shows.
            // So not(absent) adds no further limit, and the one with the name is the result.
            r->negNsSet = b->negNsSet;
            return r;
        }
        if (!b->negNsSet->value) {
            r->negNsSet = a->negNsSet;
            return r;
        }
        return nullptr;
    }
    // At least one is a set: the members of the set the other allows.
    const xmlSchemaWildcard *set = a->nsSet || !a->negNsSet ? a : b;
    // A plain set meets a set or a negation. Filtering the set by the other side gives the answer:
    // {"u", "v"} with not("u") leaves {"v"}. If nothing is left, the result is an empty set that
    // accepts no namespace.
    const xmlSchemaWildcard *other = set == a ? b : a;
    xmlSchemaWildcardNsPtr last = nullptr;
    for (xmlSchemaWildcardNsPtr n = set->nsSet; n; n = n->next) {
        if (!nsIn(other, n->value)) continue;
        auto *m = own<xmlSchemaWildcardNs>(c_, kTagPlain, "allocating wildcard component");
        if (!m) return nullptr;
        m->value = n->value;
        if (last) last->next = m;
        else r->nsSet = m;
        last = m;
    }
    return r;
}

xmlSchemaWildcardPtr Builder::unionWildcards(const xmlSchemaWildcard *a, const xmlSchemaWildcard *b) {
    // As in the intersection, processContents comes from a, which is the local wildcard when
    // attributeUses calls this.
    xmlSchemaWildcardPtr r = copyWildcard(a);
    if (!r) return nullptr;
    if (a->any || b->any) {
        r->any = 1;
        return r;
    }
    if (!a->negNsSet && !b->negNsSet) {
        xmlSchemaWildcardNsPtr last = nullptr;
        // Joins both sets and drops repeats, so {x, y} and {y, z} give {x, y, z}. New nodes are
        // made for the result, leaving the lists of a and b unchanged.
        for (const xmlSchemaWildcard *w : {a, b}) {
            for (xmlSchemaWildcardNsPtr n = w->nsSet; n; n = n->next) {
                bool dup = false;
                for (xmlSchemaWildcardNsPtr m = r->nsSet; m; m = m->next)
                    if (xmlStrEqual(m->value, n->value)) dup = true;
                if (dup) continue;
                auto *m = own<xmlSchemaWildcardNs>(c_, kTagPlain, "allocating wildcard component");
                if (!m) return nullptr;
                m->value = n->value;
                if (last) last->next = m;
                else r->nsSet = m;
                last = m;
            }
        }
        return r;
    }
    if (a->negNsSet && b->negNsSet) {
        if (xmlStrEqual(a->negNsSet->value, b->negNsSet->value)) r->negNsSet = a->negNsSet;
        else {
            auto *m = own<xmlSchemaWildcardNs>(c_, kTagPlain, "allocating wildcard component");
            // Of two different negations, each accepts what the other excludes by name, but both
            // refuse the absent namespace. Their union is therefore everything with a namespace,
            // written as a negation with a null value.
            if (!m) return nullptr;
            m->value = nullptr;  // not(absent)
            r->negNsSet = m;
        }
        return r;
    }
    // not(x) with a set S.
    const xmlSchemaWildcard *neg = a->negNsSet ? a : b;
    const xmlSchemaWildcard *set = neg == a ? b : a;
    const xmlChar *x = neg->negNsSet->value;
    bool hasX = false, hasAbsent = false;
    // Two facts about the set decide the outcome: whether it lists the excluded namespace and
    // whether it lists the absent one. Other members are already covered by the negation.
    for (xmlSchemaWildcardNsPtr n = set->nsSet; n; n = n->next) {
        if (n->value == nullptr) hasAbsent = true;
        else if (xmlStrEqual(n->value, x)) hasX = true;
    }
    if (x) {
        // not(x) leaves out just x and the absent namespace. A set with both fills both gaps, so
        // the union accepts everything.
        if (hasX && hasAbsent) {
            r->any = 1;
            return r;
        }
        // Only x is filled in, so the absent namespace is all that remains excluded.
        if (hasX) {
            auto *m = own<xmlSchemaWildcardNs>(c_, kTagPlain, "allocating wildcard component");
            if (!m) return nullptr;
            m->value = nullptr;
            r->negNsSet = m;
            return r;
        }
        // The union would be everything except x with the absent namespace included, a form the
        // wildcard structure can't hold. Null without an internal error tells the caller to report
        // it.
        if (hasAbsent) return nullptr;
        r->negNsSet = neg->negNsSet;
        return r;
    }
    // Here the negation excludes only the absent namespace. A set that lists it closes that gap;
    // another set adds nothing.
    if (hasAbsent) {
        r->any = 1;
        return r;
    }
    r->negNsSet = neg->negNsSet;
    return r;
}

// ---------------------------------------------------------------------------
// Steps 7, 8: value constraints and element declarations.

// A redefinition that does not refer to the original must restrict it:
// model groups as particles, attribute groups as attribute uses.
bool Builder::redefinitionRestrictions() {
    for (Redef &r : d_->c.redefs) {
        // Redefinitions with a self reference build on the original and are free to extend it.
        // Types don't reach the checks below, because a redefining type must derive from its
        // original and is checked as a derived type.
        if (!r.original || r.selfRefs != 0) continue;
        if (r.kind == XML_XSD_KIND_GROUP) {
            auto *gd = static_cast<xmlSchemaModelGroupDefPtr>(r.item);
            auto *o = static_cast<xmlSchemaModelGroupDefPtr>(r.original);
            if (!gd->children || !o->children) continue;
            // particleRestrictionOk compares particles, but a group definition holds a bare model
            // group. Two temporary particles that occur once wrap the groups for the call; both
            // live on the stack, so nothing may keep a pointer to them.
            xmlSchemaParticle pr{}, pb{};
            pr.type = pb.type = XML_XSD_KIND_PARTICLE;
            pr.minOccurs = pr.maxOccurs = pb.minOccurs = pb.maxOccurs = 1;
            pr.term = gd->children;
            pb.term = o->children;
            const char *why = nullptr;
            int res = particleRestrictionOk(c_, &pr, &pb, &why);
            if (res < 0) {
                schemaMemory(c_, "checking a particle restriction");
                return false;
            }
            if (res == 0)
                componentError(c_, kErrRedefine, gd, nullptr,
                               "The redefining model group definition is not a valid restriction of the redefined "
                               "one: %s.\n", why);
        } else if (r.kind == XML_XSD_KIND_ATTRIBUTEGROUP) {
            auto *ag = static_cast<xmlSchemaAttributeGroupPtr>(r.item);
            auto *o = static_cast<xmlSchemaAttributeGroupPtr>(r.original);
            xmlSchemaItemListPtr mine = newList(c_), theirs = newList(c_);
            if (!mine || !theirs) return false;
            // Both sides start with their own wildcard, and expandAttrUses narrows it by those of
            // the groups they refer to. The original's result is needed below to judge added
            // attributes.
            xmlSchemaWildcardPtr wm = ag->attributeWildcard, wo = o->attributeWildcard;
            if (!expandAttrUses(ag->attrUses, mine, &wm, ag, 0) || !expandAttrUses(o->attrUses, theirs, &wo, o, 0))
                return false;
            auto same = [](xmlSchemaAttributeUsePtr a, xmlSchemaAttributeUsePtr b) {
                return xmlStrEqual(a->attrDecl->name, b->attrDecl->name) &&
                       xmlStrEqual(a->attrDecl->targetNamespace, b->attrDecl->targetNamespace);
            };
            for (int i = 0; i < theirs->nbItems; i++) {
                auto *ou = static_cast<xmlSchemaAttributeUsePtr>(theirs->items[i]);
                if (kindOf(ou) != XML_XSD_KIND_ATTRIBUTE_USE) continue;
                xmlSchemaAttributeUsePtr m = nullptr;
                for (int j = 0; j < mine->nbItems; j++) {
                    auto *u = static_cast<xmlSchemaAttributeUsePtr>(mine->items[j]);
                    // The expanded lists may contain prohibitions, which have a different layout,
                    // so the kind is tested before the declarations are compared.
                    if (kindOf(u) == XML_XSD_KIND_ATTRIBUTE_USE && same(u, ou)) m = u;
                }
                // A required attribute of the original must still exist and still be required. An
                // optional one may be dropped.
                if (ou->occurs == XML_XSD_ATTR_USE_REQUIRED && (!m || m->occurs != XML_XSD_ATTR_USE_REQUIRED))
                    componentError(c_, kErrRedefine, ag, nullptr,
                                   "The redefining attribute group definition drops the required attribute use "
                                   "'%s'.\n", S(ou->attrDecl->name));
                if (m) {
                    const xmlChar *of = (ou->flags & XML_XSD_ATTR_USE_FIXED) ? ou->defValue : nullptr;
                    const xmlChar *mf = (m->flags & XML_XSD_ATTR_USE_FIXED) ? m->defValue : nullptr;
                    if (of && !xmlStrEqual(of, mf))
                        componentError(c_, kErrRedefine, ag, nullptr,
                                       "The 'fixed' value constraint of the attribute use '%s' must stay.\n",
                                       S(ou->attrDecl->name));
                    if (m->attrDecl->subtypes && ou->attrDecl->subtypes &&
                        !simpleDerivedOk(m->attrDecl->subtypes, ou->attrDecl->subtypes))
                        componentError(c_, kErrRedefine, ag, nullptr,
                                       "The type of the attribute use '%s' is not derived from the redefined one's.\n",
                                       S(ou->attrDecl->name));
                }
            }
            for (int j = 0; j < mine->nbItems; j++) {
                auto *u = static_cast<xmlSchemaAttributeUsePtr>(mine->items[j]);
                if (kindOf(u) != XML_XSD_KIND_ATTRIBUTE_USE) continue;
                bool found = false;
                for (int i = 0; i < theirs->nbItems; i++) {
                    auto *ou = static_cast<xmlSchemaAttributeUsePtr>(theirs->items[i]);
                    if (kindOf(ou) == XML_XSD_KIND_ATTRIBUTE_USE && same(u, ou)) found = true;
                }
                // An attribute that the original did not list is acceptable only if the original's
                // wildcard would have let it through.
                if (!found && !(wo && nsIn(wo, u->attrDecl->targetNamespace)))
                    componentError(c_, kErrRedefine, ag, nullptr,
                                   "The redefining attribute group definition adds the attribute use '%s', which the "
                                   "redefined one does not allow.\n", S(u->attrDecl->name));
            }
        }
    }
    return !errors();
}

// Checks default and fixed values of attribute declarations and uses against their types and
// stores the parsed value in defVal. The types must have their facet sets by now, since
// validateSimpleValue reads them.
bool Builder::valueConstraints() {
    for (void *item : d_->c.locals) {
        if (kindOf(item) == XML_XSD_KIND_ATTRIBUTE) {
            auto *a = static_cast<xmlSchemaAttributeDeclPtr>(item);
            if (!a->defValue || !a->subtypes) continue;
            // An ID has to be unique in a document, whereas a default or fixed value would repeat
            // in each element that uses it.
            if (derivedFrom(a->subtypes, xmlSchemaGetBuiltInType(XML_XSD_ID))) {
                componentError(c_, kErrValueConstraint, a, nullptr,
                               "Value constraints are not allowed if the type definition is or is derived from xs:ID.\n");
                continue;
            }
            int r = validateSimpleValue(c_, a->subtypes, a->defValue, a->node, &a->defVal);
            if (r > 0)
                componentError(c_, kErrValueConstraint, a, nullptr, "The value of the value constraint is not valid.\n");
        } else if (kindOf(item) == XML_XSD_KIND_ATTRIBUTE_USE) {
            auto *u = static_cast<xmlSchemaAttributeUsePtr>(item);
            if (!u->attrDecl) continue;
            xmlSchemaAttributeDeclPtr a = u->attrDecl;
            // A use that refers to a global declaration with a fixed value may leave the value out
            // or repeat it as fixed. Giving it as a default would allow other values, so that is
            // reported.
            if ((a->flags & XML_XSD_ATTR_FIXED) && (a->flags & XML_XSD_ATTR_GLOBAL)) {
                if (u->defValue && !(u->flags & XML_XSD_ATTR_USE_FIXED)) {
                    componentError(c_, kErrValueConstraint, u, nullptr,
                                   "The attribute declaration has a 'fixed' value constraint , thus the attribute use "
                                   "must also have a 'fixed' value constraint.\n");
                    continue;
                }
                if (u->defValue && a->subtypes) {
                    xmlSchemaValPtr v1 = nullptr, v2 = nullptr;
                    validateSimpleValue(c_, a->subtypes, u->defValue, u->node, &v1);
                    validateSimpleValue(c_, a->subtypes, a->defValue, a->node, &v2);
                    // Compared by value if both texts gave one, so "1" agrees with "1.0" for
                    // xs:decimal. Without values, as for lists, the texts must be equal.
                    bool same = v1 && v2 ? xmlSchemaCompareValues(v1, v2) == 0 : xmlStrEqual(u->defValue, a->defValue);
                    xmlSchemaFreeValue(v1);
                    xmlSchemaFreeValue(v2);
                    if (!same) {
                        componentError(c_, kErrValueConstraint, u, nullptr,
                                       "The 'fixed' value constraint of the attribute use must match the attribute "
                                       "declaration's value constraint '%s'.\n", S(a->defValue));
                        continue;
                    }
                }
            }
            if (u->defValue && a->subtypes) {
                if (derivedFrom(a->subtypes, xmlSchemaGetBuiltInType(XML_XSD_ID))) {
                    componentError(c_, kErrValueConstraint, u, nullptr,
                                   "Value constraints are not allowed if the type definition is or is derived from "
                                   "xs:ID.\n");
                    continue;
                }
                int r = validateSimpleValue(c_, a->subtypes, u->defValue, u->node, &u->defVal);
                if (r > 0)
                    componentError(c_, kErrValueConstraint, u, nullptr, "The value of the value constraint is not valid.\n");
            }
        }
    }
    return !errors();
}

namespace {
// Type derivation for substitution groups (cos-derived-ok), with the set
// of blocked methods.
bool typeDerivedOk(xmlSchemaTypePtr t, xmlSchemaTypePtr base, int blocked) {
    if (!t || !base) return false;
    if (t == base) return true;
    // Whatever type an element has, a head of type anyType accepts it, and the blocked methods are
    // not looked at in that case.
    if (isAnyType(base)) return true;
    for (int n = 0; t && n < 10000; n++) {
        if (t == base) return true;
        if (isAnyType(t)) return false;
        if (t->type != XML_XSD_KIND_COMPLEX) {
            // Every simple derivation step is a restriction here.
            if ((blocked & 2) && t != base && t->type == XML_XSD_KIND_SIMPLE) return false;
            return simpleDerivedOk(t, base);
        }
        // blocked has bit 1 for extension and bit 2 for restriction. Each step from t up to the
        // base is tested, so with extension blocked one extension anywhere on the way is enough to
        // refuse the type.
        int method = (t->flags & XML_XSD_TYPE_DERIVATION_EXTENSION) ? 1 : 2;
        if ((method == 1 && (blocked & 1)) || (method == 2 && (blocked & 2))) return false;
        t = t->baseType;
    }
    return false;
}
}  // namespace

bool Builder::elements() {
    // Checks each element's default or fixed value and then whether its type fits the head of its
    // substitution group. It needs finished complex types, because it reads their content type and
    // particle.
    for (void *item : d_->c.locals) {
        if (kindOf(item) != XML_XSD_KIND_ELEMENT) continue;
        auto *e = static_cast<xmlSchemaElementDeclPtr>(item);
        xmlSchemaTypePtr t = e->subtypes;
        // Value constraint.
        if (e->value && t) {
            xmlSchemaTypePtr st = nullptr;
            if (isSimpleType(t)) st = t;
            else if (t->contentType == XML_XSD_CONTENT_SIMPLE) st = t->contentTypeDefinition;
            else if (t->contentType == XML_XSD_CONTENT_MIXED &&
                     particleEmptiable(static_cast<xmlSchemaParticlePtr>(t->subtypes)))
                st = nullptr;
            else {
                componentError(c_, kErrValueConstraint, e, nullptr,
                               "For a string to be a valid default, the type definition must be a simple type or a "
                               "complex type with mixed content and a particle emptiable.\n");
                continue;
            }
            // st stays null for mixed content that may be empty. Such an element takes its value
            // as plain text, so there is no simple type to validate it with.
            if (st) {
                if (derivedFrom(st, xmlSchemaGetBuiltInType(XML_XSD_ID))) {
                    componentError(c_, kErrValueConstraint, e, nullptr,
                                   "The type definition (or type definition's content type) is or is derived from ID; "
                                   "value constraints are not allowed in conjunction with such a type definition.\n");
                    continue;
                }
                int r = validateSimpleValue(c_, st, e->value, e->node, &e->defVal);
                if (r > 0) {
                    componentError(c_, kErrValueConstraint, e, nullptr,
                                   "The value of the value constraint is not valid.\n");
                    continue;
                }
            }
        }
        // Substitution group affiliation.
        xmlSchemaElementDeclPtr head = e->refDecl;
        if (!head) continue;
        // This uses the head's final flags, which decide whether joining the group is an error in
        // the schema. The block flags, which merely keep members from being substituted, are
        // handled in substitutable.
        int blocked = ((head->flags & XML_XSD_ELEM_FINAL_EXTENSION) ? 1 : 0) |
                      ((head->flags & XML_XSD_ELEM_FINAL_RESTRICTION) ? 2 : 0);
        if (!typeDerivedOk(e->subtypes, head->subtypes, blocked)) {
            componentError(c_, kErrSubstGroup, e, nullptr,
                           "The type definition '%s' was either rejected by the substitution group affiliation '%s', "
                           "or not validly derived from its type definition '%s'.\n",
                           S(e->subtypes ? e->subtypes->name : nullptr), S(head->name),
                           S(head->subtypes ? head->subtypes->name : nullptr));
        }
    }
    if (errors()) return false;
    return !errors();
}

namespace {
// Whether e may stand for the head h: h does not block substitution, and
// e's type reaches h's without a derivation method h blocks.
bool substitutable(xmlSchemaElementDeclPtr h, xmlSchemaElementDeclPtr e) {
    if (h->flags & XML_XSD_ELEM_BLOCK_SUBSTITUTION) return false;
    int blocked = ((h->flags & XML_XSD_ELEM_BLOCK_EXTENSION) ? 1 : 0) |
                  ((h->flags & XML_XSD_ELEM_BLOCK_RESTRICTION) ? 2 : 0);
    xmlSchemaTypePtr ht = h->subtypes;
    // The head's type can block derivation methods too, and these are added to what the element
    // itself blocks.
    if (ht && ht->type == XML_XSD_KIND_COMPLEX) {
        if (ht->flags & XML_XSD_TYPE_BLOCK_EXTENSION) blocked |= 1;
        if (ht->flags & XML_XSD_TYPE_BLOCK_RESTRICTION) blocked |= 2;
    }
    if (!blocked) return true;
    xmlSchemaTypePtr t = e->subtypes;
    // Walks from the member's type up to the head's type and refuses on the first blocked step. If
    // the head blocks extension and the member's type extends the head's, m is 1 and the answer is
    // no; a restriction gives 2 and passes.
    for (int n = 0; t && t != ht && n < 10000; n++) {
        if (isAnyType(t)) break;
        if (t->type == XML_XSD_KIND_COMPLEX) {
            int m = (t->flags & XML_XSD_TYPE_DERIVATION_EXTENSION) ? 1 : 2;
            if (m & blocked) return false;
        } else if (t->type == XML_XSD_KIND_SIMPLE && (blocked & 2)) {
            return false;
        }
        t = t->baseType;
    }
    return true;
}
}  // namespace

// Element declarations without a type take their head's, or anyType.
void Builder::elementTypes() {
    // Types: declared, the head's, or anyType.
    for (int pass = 0; pass < 2; pass++) {
        for (void *item : d_->c.locals) {
            if (kindOf(item) != XML_XSD_KIND_ELEMENT) continue;
            auto *e = static_cast<xmlSchemaElementDeclPtr>(item);
            // Declared types stay as they are; only elements without one are filled in here.
            if (e->subtypes) continue;
            if (e->refDecl) {
                // Follow the head chain (bounded).
                xmlSchemaElementDeclPtr h = e->refDecl;
                // Looks past heads that have no type yet but have a head themselves. The limit
                // matters because circular affiliations are found only in substitutionGroups,
                // which runs after this method.
                for (int n = 0; h && !h->subtypes && h->refDecl && n < 1000; n++) h = h->refDecl;
                // An element may come before its head in the list, and the head may get its type
                // only in the first pass. The second pass then finds that type, and falls back to
                // anyType if the chain still gives none.
                if (h && h->subtypes) e->subtypes = h->subtypes;
                else if (pass == 1) e->subtypes = xmlSchemaGetBuiltInType(XML_XSD_ANYTYPE);
            } else {
                e->subtypes = xmlSchemaGetBuiltInType(XML_XSD_ANYTYPE);
            }
        }
    }
}

bool Builder::substitutionGroups() {
    // Circular affiliations first, so that the chains below end.
    for (void *item : d_->c.locals) {
        if (kindOf(item) != XML_XSD_KIND_ELEMENT) continue;
        auto *e = static_cast<xmlSchemaElementDeclPtr>(item);
        int n = 0;
        for (xmlSchemaElementDeclPtr h = e->refDecl; h; h = h->refDecl) {
            // The first test finds a chain that returns to e. The second finds one that runs into
            // a loop further up, which never comes back to e.
            if (h == e || ++n > 10000) {
                componentError(c_, kErrSubstGroup, e, nullptr,
                               "The element declaration '%s' defines a circular substitution group to element "
                               "declaration '%s'.\n", S(e->name), S(e->refDecl->name));
                // Cutting the affiliation makes the chain end, so the member loop below and the
                // loops for the other elements of the cycle can finish.
                e->refDecl = nullptr;
                break;
            }
        }
    }
    // Members: every declaration whose head chain reaches the head.
    for (void *item : d_->c.locals) {
        if (kindOf(item) != XML_XSD_KIND_ELEMENT) continue;
        auto *e = static_cast<xmlSchemaElementDeclPtr>(item);
        int n = 0;
        // An element joins the group of its head and of each head above: if c names b and b names
        // a, then c becomes a member of both b and a.
        for (xmlSchemaElementDeclPtr h = e->refDecl; h && n < 1000; h = h->refDecl, n++) {
            // A head that blocks substitution keeps e out of its group and so
            // out of every group above it.
            if (h->flags & XML_XSD_ELEM_BLOCK_SUBSTITUTION) break;
            // A blocked derivation method concerns only this head, so the walk goes on to the next
            // one. Blocking substitution as such ends it, as the test above does.
            if (!substitutable(h, e)) continue;
            if (!h->substMembers && !(h->substMembers = newList(c_))) return false;
            bool dup = false;
            for (int i = 0; i < h->substMembers->nbItems; i++)
                if (h->substMembers->items[i] == e) dup = true;
            // The list is created with the first member and checked for repeats by pointer. A
            // failure here is lack of memory and ends the step.
            if (!dup && !listAdd(c_, h->substMembers, e)) return false;
            h->flags |= XML_XSD_ELEM_SUBST_GROUP_HEAD;
        }
    }
    return !errors();
}

// ---------------------------------------------------------------------------
// Step 10 and the driver.

bool Builder::contentModels() {
    for (void *item : d_->c.locals) {
        if (kindOf(item) != XML_XSD_KIND_COMPLEX) continue;
        auto *t = static_cast<xmlSchemaTypePtr>(item);
        // A type that already has a content model keeps it, so the models are built once.
        if (t->contentModel) continue;
        // Types with empty or simple content have no child elements to match and need no model.
        if (t->contentType != XML_XSD_CONTENT_ELEMENTS && t->contentType != XML_XSD_CONTENT_MIXED) continue;
        // This must be the last step: the models are made from the final particles, in which
        // references are replaced, extensions are joined and substitution groups are known.
        if (!buildContentModel(c_, t)) return false;
        if (internal()) return false;
    }
    return !errors();
}

bool Builder::run() {
    // Each step is followed by a look at the internal error flag as well as its result, because
    // memory failures are recorded in the context and need not show in the return value.
    if (!redefinitions() || internal()) return false;
    if (!registerGlobals() || internal()) return false;
    if (!resolveReferences() || internal()) return false;
    if (!circularity() || internal()) return false;
    // fixupSimple finishes base, item and member types by itself, so the list order doesn't
    // matter. Its results are ignored here; the error count after the loop decides.
    for (void *item : d_->c.locals)
        if (kindOf(item) == XML_XSD_KIND_SIMPLE) fixupSimple(static_cast<xmlSchemaTypePtr>(item));
    if (errors() || internal()) return false;
    // Needs the heads found by resolveReferences and must come before substitutionGroups, which
    // compares the types of members and heads.
    elementTypes();
    if (!substitutionGroups() || internal()) return false;
    // Complex types follow the simple ones because their attributes and simple content refer to
    // them.
    for (void *item : d_->c.locals)
        if (kindOf(item) == XML_XSD_KIND_COMPLEX) fixupComplex(static_cast<xmlSchemaTypePtr>(item));
    if (errors() || internal()) return false;
    // These checks need finished types: both compare attribute types through their base chains,
    // and valueConstraints validates with the facet sets.
    if (!redefinitionRestrictions() || internal()) return false;
    if (!valueConstraints() || internal()) return false;
    if (!elements() || internal()) return false;
    return contentModels();
}

}  // namespace ostrel::xsd

namespace ostrel::xsd {
bool construct(xmlSchemaParserCtxtPtr ctxt) {
    // The builder exists for this one call, and its caches of implicit facets and XML attributes
    // go with it. A second construction starts with empty ones.
    Builder b(ctxt);
    return b.run() && ctxt->nberrors == 0;
}
}  // namespace ostrel::xsd

using namespace ostrel::xsd;

extern "C" int xmlSchemaCheckFacet(xmlSchemaFacetPtr facet, xmlSchemaTypePtr typeDecl, xmlSchemaParserCtxtPtr ctxt) {
    // Problems are reported only when there is a context to report to; without one the caller has
    // just the result: 0 for a good facet, 3038 for a bad one, -1 for a missing argument or an
    // internal error.
    return facetCheck(facet, typeDecl, ctxt, ctxt != nullptr);
}
