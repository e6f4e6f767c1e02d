// xmlSchemaDump: a debug listing of a compiled schema's global types and
// element declarations.
#include "text/xstr.hpp"
#include "valid/schemas_internal.hpp"

#include <cstdio>

namespace {

using namespace ostrel::xsd;
using ostrel::cs;

// Prints a compiled schema as text to a stdio stream: a header line, then its global types, then
// its global element declarations. xmlSchemaDump walks the schema's buckets and hands each entry
// to dumpType or dumpElement according to kindOf. kindOf reads the leading int of a component, so
// it works just for structures that begin with their kind; a null pointer gives 0. An element with
// an anonymous type goes on into dumpType, and a complex type into its attributes, annotation and
// particle tree. The schema itself stays unchanged.
int kindOf(const void *p) { return p ? *static_cast<const int *>(p) : 0; }

void dumpAnnot(FILE *out, xmlSchemaAnnotPtr annot) {
    if (!annot) return;
    // The node's text comes back as an allocated string that belongs to this function, so it is
    // freed below even when it is empty. An empty string prints the same line as a missing one.
    xmlChar *content = annot->content ? xmlNodeGetContent(annot->content) : nullptr;
    if (content && *content) std::fprintf(out, "  Annot: %s\n", cs(content));
    else std::fprintf(out, "  Annot: empty\n");
    if (content) xmlFree(content);
}

void dumpParticle(FILE *out, xmlSchemaParticlePtr p, int depth) {
    for (; p; p = p->next) {
        // Depth starts at 1 and each nested group adds two columns: depth 1 gives 2, depth 3 gives
        // 6. Depth 25 reaches 50, and deeper levels stay there so that long lines don't run away.
        int indent = 2 + 2 * (depth - 1);
        if (indent > 50) indent = 50;
        std::fprintf(out, "%*s", indent, "");
        void *term = p->term;
        switch (kindOf(term)) {
        // A null term has kind 0. The continue belongs to the for loop, not the switch, so it goes
        // on to the next sibling and skips the occurrence text, the line end and the descent into
        // children; the message therefore carries its own line end.
        case 0: std::fprintf(out, "MISSING particle term\n"); continue;
        case XML_XSD_KIND_ANY: std::fprintf(out, "ANY"); break;
        case XML_XSD_KIND_SEQUENCE: std::fprintf(out, "SEQUENCE"); break;
        case XML_XSD_KIND_CHOICE: std::fprintf(out, "CHOICE"); break;
        case XML_XSD_KIND_ALL: std::fprintf(out, "ALL"); break;
        case XML_XSD_KIND_ELEMENT: {
            auto *e = static_cast<xmlSchemaElementDeclPtr>(term);
            char q[400];
            std::fprintf(out, "ELEM '%s'", qnameText(q, sizeof(q), e->targetNamespace, e->name));
            break;
        }
        default: std::fprintf(out, "UNKNOWN\n"); continue;
        }
        if (p->minOccurs != 1) std::fprintf(out, " min: %d", p->minOccurs);
        if (p->maxOccurs >= XML_XSD_UNBOUNDED) std::fprintf(out, " max: unbounded");
        else if (p->maxOccurs != 1) std::fprintf(out, " max: %d", p->maxOccurs);
        std::fprintf(out, "\n");
        int k = kindOf(term);
        // The cast to a model group holds just for these three kinds. Elements are listed by name
        // and their types are not entered here, so an element whose type contains the element
        // itself doesn't send the recursion round in circles.
        if (k == XML_XSD_KIND_SEQUENCE || k == XML_XSD_KIND_CHOICE || k == XML_XSD_KIND_ALL)
            dumpParticle(out, static_cast<xmlSchemaModelGroupPtr>(term)->children, depth + 1);
    }
}

void dumpAttrUses(FILE *out, xmlSchemaItemListPtr uses) {
    if (!uses || uses->nbItems == 0) return;
    std::fprintf(out, "  attributes:\n");
    for (int i = 0; i < uses->nbItems; i++) {
        void *it = uses->items[i];
        char q[400];
        switch (kindOf(it)) {
        // attributeUses in schemas_fixup.cpp replaces a type's list by one of plain attribute
        // uses, with groups expanded and prohibitions applied. References and prohibitions
        // therefore show up here for a type that did not get through that step.
        case XML_XSD_KIND_QNAME_REF: {
            auto *r = static_cast<xmlSchemaQNameRefPtr>(it);
            std::fprintf(out, "  [reference] '%s'\n", qnameText(q, sizeof(q), r->targetNamespace, r->name));
            break;
        }
        case XML_XSD_KIND_ATTRIBUTE_USE_PROHIB: {
            auto *p = static_cast<xmlSchemaAttributeUseProhibPtr>(it);
            std::fprintf(out, "  [prohibition] '%s'\n", qnameText(q, sizeof(q), p->targetNamespace, p->name));
            break;
        }
        case XML_XSD_KIND_ATTRIBUTE_USE: {
            auto *u = static_cast<xmlSchemaAttributeUsePtr>(it);
            // attrDecl can still hold an unresolved QName reference under the declaration's
            // pointer type, so the kind is checked before the name fields are read.
            if (u->attrDecl && kindOf(u->attrDecl) == XML_XSD_KIND_ATTRIBUTE)
                std::fprintf(out, "  [use] '%s'\n",
                             qnameText(q, sizeof(q), u->attrDecl->targetNamespace, u->attrDecl->name));
            else
                std::fprintf(out, "  [use] '(unknown)'\n");
            break;
        }
        default:
            break;
        }
    }
}

void dumpType(FILE *out, xmlSchemaTypePtr t) {
    std::fprintf(out, "Type: ");
    if (t->name) std::fprintf(out, "'%s' ", cs(t->name));
    else std::fprintf(out, "(no name) ");
    if (t->targetNamespace) std::fprintf(out, "ns '%s' ", cs(t->targetNamespace));
    switch (t->type) {
    case XML_XSD_KIND_BASIC: std::fprintf(out, "[basic] "); break;
    case XML_XSD_KIND_SIMPLE: std::fprintf(out, "[simple] "); break;
    case XML_XSD_KIND_COMPLEX: std::fprintf(out, "[complex] "); break;
    case XML_XSD_KIND_SEQUENCE: std::fprintf(out, "[sequence] "); break;
    case XML_XSD_KIND_CHOICE: std::fprintf(out, "[choice] "); break;
    case XML_XSD_KIND_ALL: std::fprintf(out, "[all] "); break;
    case XML_XSD_KIND_UR: std::fprintf(out, "[ur] "); break;
    case XML_XSD_KIND_RESTRICTION: std::fprintf(out, "[restriction] "); break;
    case XML_XSD_KIND_EXTENSION: std::fprintf(out, "[extension] "); break;
    default: std::fprintf(out, "[unknown type %d] ", t->type); break;
    }
    std::fprintf(out, "content: ");
    switch (t->contentType) {
    case XML_XSD_CONTENT_UNKNOWN: std::fprintf(out, "[unknown] "); break;
    case XML_XSD_CONTENT_EMPTY: std::fprintf(out, "[empty] "); break;
    case XML_XSD_CONTENT_ELEMENTS: std::fprintf(out, "[element] "); break;
    case XML_XSD_CONTENT_MIXED: std::fprintf(out, "[mixed] "); break;
    case XML_XSD_CONTENT_SIMPLE: std::fprintf(out, "[simple] "); break;
    case XML_XSD_CONTENT_BASIC: std::fprintf(out, "[basic] "); break;
    case XML_XSD_CONTENT_ANY: std::fprintf(out, "[any] "); break;
    default: break;
    }
    std::fprintf(out, "\n");
    // The resolved base type is preferred. Without one, or when it has no name, the QName recorded
    // in base and baseNs is printed instead.
    if (t->baseType && t->baseType->name) {
        std::fprintf(out, "  base type: '%s'", cs(t->baseType->name));
        if (t->baseType->targetNamespace) std::fprintf(out, " ns '%s'\n", cs(t->baseType->targetNamespace));
        else std::fprintf(out, "\n");
    } else if (t->base) {
        std::fprintf(out, "  base type: '%s'", cs(t->base));
        if (t->baseNs) std::fprintf(out, " ns '%s'\n", cs(t->baseNs));
        else std::fprintf(out, "\n");
    }
    dumpAttrUses(out, t->attrUses);
    dumpAnnot(out, t->annot);
    if (t->type == XML_XSD_KIND_COMPLEX && kindOf(t->subtypes) == XML_XSD_KIND_PARTICLE) {
        // dumpParticle follows the next pointers. A shallow copy with next cleared limits the
        // listing to this one particle and leaves the type's own particle as it is.
        xmlSchemaParticle single = *static_cast<xmlSchemaParticlePtr>(t->subtypes);
        single.next = nullptr;
        dumpParticle(out, &single, 1);
    }
}

void dumpElement(FILE *out, xmlSchemaElementDeclPtr e) {
    std::fprintf(out, "Element");
    if (e->flags & XML_XSD_ELEM_GLOBAL) std::fprintf(out, " (global)");
    std::fprintf(out, ": '%s' ", cs(e->name));
    if (e->targetNamespace) std::fprintf(out, "ns '%s'", cs(e->targetNamespace));
    std::fprintf(out, "\n");
    if (e->flags & (XML_XSD_ELEM_FIXED | XML_XSD_ELEM_DEFAULT | XML_XSD_ELEM_ABSTRACT | XML_XSD_ELEM_NILLABLE)) {
        std::fprintf(out, "  props: ");
        if (e->flags & XML_XSD_ELEM_FIXED) std::fprintf(out, "[fixed] ");
        if (e->flags & XML_XSD_ELEM_DEFAULT) std::fprintf(out, "[default] ");
        if (e->flags & XML_XSD_ELEM_ABSTRACT) std::fprintf(out, "[abstract] ");
        if (e->flags & XML_XSD_ELEM_NILLABLE) std::fprintf(out, "[nillable] ");
        std::fprintf(out, "\n");
    }
    if (e->value) std::fprintf(out, "  value: '%s'\n", cs(e->value));
    if (e->namedType) {
        std::fprintf(out, "  type: '%s' ", cs(e->namedType));
        if (e->namedTypeNs) std::fprintf(out, "ns '%s'\n", cs(e->namedTypeNs));
        else std::fprintf(out, "\n");
    } else if (e->subtypes && !(e->subtypes->flags & XML_XSD_TYPE_GLOBAL) && e->subtypes->type != XML_XSD_KIND_BASIC) {
        // Reached when no type name is recorded and the type is neither global nor built-in, so an
        // anonymous type is listed in full under its element. Global types already have an entry
        // of their own from the first pass.
        dumpType(out, e->subtypes);
    }
    if (e->substGroup) {
        std::fprintf(out, "  substitutionGroup: '%s' ", cs(e->substGroup));
        if (e->substGroupNs) std::fprintf(out, "ns '%s'\n", cs(e->substGroupNs));
        else std::fprintf(out, "\n");
    }
}

}  // namespace

extern "C" void xmlSchemaDump(FILE *output, xmlSchemaPtr schema) {
    if (!output) return;
    if (!schema) {
        std::fprintf(output, "Schemas: NULL\n");
        return;
    }
    std::fprintf(output, "Schemas: ");
    if (schema->name) std::fprintf(output, "%s, ", cs(schema->name));
    else std::fprintf(output, "no name, ");
    if (schema->targetNamespace) std::fprintf(output, "%s", cs(schema->targetNamespace));
    else std::fprintf(output, "no target namespace");
    std::fprintf(output, "\n");
    if (schema->annot) dumpAnnot(output, schema->annot);
    // Document order of the main schema's buckets makes the listing stable.
    if (!schema->buckets) return;
    // Pass 0 prints types and pass 1 prints elements, so the types of every bucket come before the
    // first element. Other kinds of globals match neither test and are left out.
    for (int pass = 0; pass < 2; pass++) {
        for (int b = 0; b < schema->buckets->nbItems; b++) {
            auto *bucket = static_cast<xmlSchemaBucketPtr>(schema->buckets->items[b]);
            for (int i = 0; bucket->globals && i < bucket->globals->nbItems; i++) {
                void *it = bucket->globals->items[i];
                int k = kindOf(it);
                if (pass == 0 && (k == XML_XSD_KIND_SIMPLE || k == XML_XSD_KIND_COMPLEX)) {
                    auto *t = static_cast<xmlSchemaTypePtr>(it);
                    // A redefined original is still in its bucket next to the type that replaces
                    // it under the same name. Skipping it keeps the name from being listed twice.
                    if (!(t->flags & XML_XSD_TYPE_REDEFINED)) dumpType(output, t);
                } else if (pass == 1 && k == XML_XSD_KIND_ELEMENT) {
                    dumpElement(output, static_cast<xmlSchemaElementDeclPtr>(it));
                }
            }
        }
    }
}
