// Copying nodes, attributes, namespaces, DTDs and documents, within a
// document or into another one, and repairing namespace references so
// every one points at a declaration in scope.
//
// Deep copies walk the source without recursion; a failing copy frees
// everything it built and returns NULL.
#include <ostrel/entities.h>
#include <ostrel/hash.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstdio>
#include <cstring>

#include "core/util.hpp"
#include "text/xstr.hpp"
#include "tree/tree.hpp"
#include "tree/tree_content.hpp"
#include "tree/tree_copy.hpp"
#include "tree/tree_seams.hpp"

namespace ostrel::tree {

namespace {


// The topmost element of node's tree: the document's child when the tree
// hangs under a document.
xmlNode *topOf(xmlNode *node) {
    // The climb ends at the first parent that is not an element, so a tree hanging under a
    // fragment gives its own topmost element, and a node without a parent gives itself.
    while (node->parent && node->parent->type != XML_DOCUMENT_NODE &&
           node->parent->type != XML_HTML_DOCUMENT_NODE && node->parent->type == XML_ELEMENT_NODE)
        node = node->parent;
    return node;
}

// A namespace reference for a copy placed under scope: the declaration in
// scope with the same prefix and href, else one copied from the source's
// scope onto the top of the copy's tree, else a reconciled one.
// forAttribute: the reference is an attribute's, which only a prefixed
// declaration can carry.
xmlNs *resolveCopiedNs(xmlDoc *doc, xmlNode *scope, xmlNode *srcScope, const xmlNs *ns,
                       bool forAttribute) {
    xmlNs *found = xmlSearchNs(doc, scope, ns->prefix);
    if (found && (!forAttribute || xmlStrEqual(found->href, ns->href))) return found;
    // Reached only for an attribute whose prefix is bound to a different href at scope. The prefix
    // cannot be reused there, so reconciledNs looks for another prefix of the same href or
    // declares a numbered one.
    if (found) return reconciledNs(doc, scope, ns, forAttribute);
    xmlNs *src = srcScope ? xmlSearchNs(srcScope->doc, srcScope, ns->prefix) : nullptr;
    if (src) {
        // Declaring on the top element rather than on scope lets later nodes of the same copy find
        // the declaration by prefix and share it, instead of each getting its own.
        xmlNode *top = topOf(scope);
        if (xmlNs *made = xmlNewNs(top, src->href, src->prefix)) return made;
        // The top already declares that prefix (another namespace).
    }
    return reconciledNs(doc, scope, ns, forAttribute);
}

}  // namespace

// A prefixed declaration of href in scope at elem (not hidden by a nearer
// declaration of its prefix), or NULL.
static xmlNs *prefixedNsByHref(xmlDoc *doc, xmlNode *elem, const xmlChar *href) {
    // The walk goes outward from elem, and the xmlSearchNs test drops hidden records. If an outer
    // element binds a to X and an inner one binds a to Y, a search for X meets the outer record,
    // but looking up a from elem gives the inner one, so the outer is passed over.
    for (xmlNode *n = elem; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        for (xmlNs *d = n->nsDefs; d; d = d->next)
            if (d->prefix && xmlStrEqual(d->href, href) && xmlSearchNs(doc, elem, d->prefix) == d)
                return d;
    return nullptr;
}

// Tries a declaration of the href already in scope first, then for attributes a prefixed one, and
// only then adds a new declaration to elem itself. NULL means a missing argument or href, no free
// prefix, or a failed xmlNewNs, and callers treat it as failure.
xmlNs *reconciledNs(xmlDoc *doc, xmlNode *elem, const xmlNs *ns, bool forAttribute) {
    if (!elem || !ns || !ns->href) return nullptr;
    if (xmlNs *def = xmlSearchNsByHref(doc, elem, ns->href)) {
        // An attribute in the default namespace would lose its namespace.
        if (!forAttribute || def->prefix) return def;
        if (xmlNs *named = prefixedNsByHref(doc, elem, ns->href)) return named;
    }
    // The longest name is 20 bytes of base, the four digits of 1000 and the terminator, 25 bytes
    // in all, so it fits.
    char prefix[50];
    const char *base = ns->prefix ? cs(ns->prefix) : "default";
    std::snprintf(prefix, sizeof prefix, "%.20s", base);
    // Looks for a prefix unused in scope, so that the new declaration hides no outer one that
    // nodes below may refer to. With a and a1 both taken, the tries are a, a1 and a2, and a2 is
    // used. After a1000 is found taken too, the search gives up.
    for (int counter = 1; xmlSearchNs(doc, elem, ux(prefix)); ++counter) {
        if (counter > 1000) return nullptr;
        std::snprintf(prefix, sizeof prefix, "%.20s%d", base, counter);
    }
    return xmlNewNs(elem, ns->href, ux(prefix));
}

// Makes a record that stands alone: its next link stays NULL, and the caller chains it or hands it
// on. Zeroed memory also lets xmlFreeNs take a half-filled record when a string copy fails.
xmlNs *copyNsRecord(const xmlNs *ns) {
    xmlNs *r = allocZeroed<xmlNs>();
    if (!r) {
        memError("copying namespace");
        return nullptr;
    }
    r->type = XML_NAMESPACE_DECL;
    r->href = ns->href ? dupStr(ns->href) : nullptr;
    r->prefix = ns->prefix ? dupStr(ns->prefix) : nullptr;
    // A NULL href or prefix in the source is legal and stays NULL; only a string that was present
    // and could not be duplicated counts as failure.
    if ((ns->href && !r->href) || (ns->prefix && !r->prefix)) {
        xmlFreeNs(r);
        memError("copying namespace");
        return nullptr;
    }
    return r;
}

// Returns an attribute whose parent is set but which is not in target's property list; linking it
// is left to the caller, as xmlCopyPropList does for its chain. The order matters: the document is
// settled first, because the name, the namespace and the value are all created against it.
xmlAttr *copyProp(xmlDoc *doc, xmlNode *target, const xmlAttr *attr) {
    if (!attr) return nullptr;
    // A copy for an element belongs to that element's document, even
    // none: an attribute of another document than its element's would
    // point into the wrong dictionary.
    if (target) doc = target->doc;
    else if (!doc && attr->parent) doc = attr->parent->doc;
    else if (!doc && attr->children) doc = attr->children->doc;
    xmlAttr *ret = xmlNewDocProp(doc, attr->name, nullptr);
    if (!ret) return nullptr;
    ret->parent = target;
    // Without a target there is no scope to resolve a prefix in, so a free-standing copy carries
    // no namespace.
    if (target && attr->ns) {
        ret->ns = resolveCopiedNs(doc, target, attr->parent, attr->ns, true);
        if (!ret->ns) {
            xmlFreeProp(ret);
            return nullptr;
        }
    }
    if (attr->children) {
        // Passing the new attribute as parent makes copyNode link each value node under it, so the
        // returned head serves only as a success test.
        xmlNode *list = copyList(attr->children, doc, reinterpret_cast<xmlNode *>(ret));
        if (!list) {
            xmlFreeProp(ret);
            return nullptr;
        }
    }
    // An attribute that is an ID in the source document is registered again under the target's
    // document, with its value flattened to one string. This comes after the children are copied,
    // once the attribute is complete. An empty value gives NULL here and is not registered.
    if (target && target->doc && attr->doc && attr->doc->ids && attr->parent &&
        seam::isID(attr->doc, attr->parent, const_cast<xmlAttr *>(attr))) {
        xmlChar *v = xmlNodeListGetString(attr->doc, attr->children, 1);
        if (v) {
            seam::addID(target->doc, v, ret);
            xmlFree(v);
        }
    }
    return ret;
}

namespace {

// Copies one node without its children (see copyNode).  With a parent the
// copy is linked there and may merge into a text sibling, which is then
// returned.
xmlNode *copyOne(const xmlNode *node, xmlDoc *doc, xmlNode *parent, int extended) {
    switch (node->type) {
        case XML_ATTRIBUTE_NODE:
            return reinterpret_cast<xmlNode *>(
                copyProp(doc, parent, reinterpret_cast<const xmlAttr *>(node)));
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            return reinterpret_cast<xmlNode *>(
                xmlCopyDoc(reinterpret_cast<xmlDoc *>(const_cast<xmlNode *>(node)), extended));
        // Declarations are not copied one at a time; xmlCopyDtd brings them over through its
        // tables. copyNode knows these types and takes their NULL as a skip, not a failure, so the
        // two lists must stay in step.
        case XML_DOCUMENT_TYPE_NODE:
        case XML_NOTATION_NODE:
        case XML_DTD_NODE:
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
            return nullptr;
        case XML_NAMESPACE_DECL:
            return reinterpret_cast<xmlNode *>(
                xmlCopyNamespaceList(reinterpret_cast<xmlNs *>(const_cast<xmlNode *>(node))));
        default:
            break;
    }
    xmlNode *ret = allocNodeRecord(node->type);
    if (!ret) {
        memError("copying node");
        return nullptr;
    }
    ret->doc = doc;
    ret->parent = parent;
    if (node->name) {
        // Constant names are shared by pointer, while others are interned for the destination
        // document, so the copy doesn't depend on the source's dictionary.
        if (isConstName(node->name)) {
            ret->name = node->name;
        } else if (!(ret->name = internName(doc, node->name))) {
            freeNodeRecord(ret);
            memError("copying node");
            return nullptr;
        }
    }
    if (node->type == XML_ELEMENT_NODE) {
        ret->line = node->line;
    } else if (node->type != XML_ENTITY_REF_NODE && node->type != XML_XINCLUDE_START &&
               node->type != XML_XINCLUDE_END && node->content) {
        ret->content = dupStr(node->content);
        if (!ret->content) {
            // The node is not in the parent's child list yet, so the back pointer is cleared
            // before it is freed.
            ret->parent = nullptr;
            xmlFreeNode(ret);
            memError("copying node");
            return nullptr;
        }
    }
    // Within one document the reference shares the source's entity; in another document the entity
    // is looked up by name there. With no document, or no such entity, children stays NULL. The
    // entity is only pointed at, never owned, so tree walks must not descend into it as if it were
    // a child.
    if (node->type == XML_ENTITY_REF_NODE) {
        xmlEntity *ent = nullptr;
        if (doc && doc == node->doc) ent = reinterpret_cast<xmlEntity *>(node->children);
        else if (doc) ent = seam::getDocEntity(doc, ret->name);
        if (ent) {
            ret->children = ret->last = reinterpret_cast<xmlNode *>(ent);
            ret->content = ent->content;
        }
    }
    // Linking comes before the namespace work because xmlSearchNs climbs from the copy through its
    // parents; an unlinked copy would miss declarations on its new ancestors.
    if (parent) {
        ret->parent = nullptr;
        registerNode(ret);
        xmlNode *got = xmlAddChild(parent, ret);
        // A different result means the text was merged into a neighbour, so ret must not be
        // touched any more. NULL comes back this way as well.
        if (got != ret) return got;
    }
    // With extended 0 the copy ends here, with no declarations, namespace or attributes. Both 1
    // and 2 go on; the difference between them is made in copyNode, which copies children only for
    // 1.
    if (extended == 0) {
        if (!parent) registerNode(ret);
        return ret;
    }
    bool fail = false;
    // The node's own declarations go first, since its namespace and then its attributes are
    // resolved against them.
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_XINCLUDE_START) && node->nsDefs) {
        ret->nsDefs = xmlCopyNamespaceList(node->nsDefs);
        fail = !ret->nsDefs;
    }
    if (!fail && node->ns) {
        xmlNs *ns = xmlSearchNs(doc, ret, node->ns->prefix);
        // Typical when a subtree is copied from below the element that declares its prefix: the
        // lookup in the copy finds nothing, so the source node is passed as the place to find the
        // original declaration.
        if (!ns) ns = resolveCopiedNs(doc, ret, const_cast<xmlNode *>(node), node->ns, false);
        ret->ns = ns;
        fail = !ns;
    }
    if (!fail && node->type == XML_ELEMENT_NODE && node->properties) {
        ret->properties = xmlCopyPropList(ret, node->properties);
        fail = !ret->properties;
    }
    if (fail) {
        // With a parent the copy is already in the child list, so it has to come out before it is
        // freed.
        if (parent) xmlUnlinkNode(ret);
        xmlFreeNode(ret);
        return nullptr;
    }
    if (!parent) registerNode(ret);
    return ret;
}

}  // namespace

// Copies the root with copyOne, then, for extended 1 only, walks the source below it with two
// cursors. The rule kept throughout is that dst is the copy of src's parent, so each new node can
// be added straight to dst.
xmlNode *copyNode(const xmlNode *node, xmlDoc *doc, xmlNode *parent, int extended) {
    if (!node) return nullptr;
    xmlNode *root = copyOne(node, doc, parent, extended);
    if (!root || extended != 1 || root->type == XML_ENTITY_REF_NODE ||
        node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE ||
        node->type == XML_HTML_DOCUMENT_NODE || node->type == XML_NAMESPACE_DECL || !node->children ||
        node->type == XML_ENTITY_REF_NODE)
        return root;
    const xmlNode *src = node->children;
    xmlNode *dst = root;
    while (src) {
        // The 2 asks for namespaces and attributes but no children, as this loop supplies those
        // itself.
        xmlNode *c = copyOne(src, doc, dst, 2);
        if (!c && src->type != XML_DTD_NODE && src->type != XML_ELEMENT_DECL &&
            src->type != XML_ATTRIBUTE_DECL && src->type != XML_ENTITY_DECL &&
            src->type != XML_NOTATION_NODE && src->type != XML_DOCUMENT_TYPE_NODE) {
            if (parent) xmlUnlinkNode(root);
            xmlFreeNode(root);
            return nullptr;
        }
        // An entity reference's children pointer leads to the declaration, whose parent is not the
        // reference, so going down there would break the climb back up.
        if (c && src->children && src->type != XML_ENTITY_REF_NODE &&
            src->type != XML_ATTRIBUTE_NODE) {
            src = src->children;
            dst = c;
            continue;
        }
        // Moves to the next sibling, or climbs until there is one, with dst climbing in step. For
        // A holding B and D, with C inside B: after C, src rises to B and dst to A's copy, then
        // src moves on to D, which is added under A's copy. Reaching node itself ends the walk.
        while (src) {
            if (src->next) {
                src = src->next;
                break;
            }
            src = src->parent;
            if (src == node) {
                src = nullptr;
                break;
            }
            dst = dst->parent;
        }
    }
    return root;
}

// With a parent, copies are linked by xmlAddChild inside copyOne; without one, this function
// chains the siblings itself. The result is the first copy, and NULL stands for both an empty
// source list and a failure, so callers test the source list before calling.
xmlNode *copyList(const xmlNode *first, xmlDoc *doc, xmlNode *parent) {
    xmlNode *head = nullptr, *prev = nullptr;
    auto fail = [&] {
        for (xmlNode *c = head; c;) {
            // The next pointer is read before the unlink, which clears it.
            xmlNode *next = c->next;
            xmlUnlinkNode(c);
            xmlFreeNode(c);
            c = next;
        }
        return nullptr;
    };
    for (const xmlNode *n = first; n; n = n->next) {
        xmlNode *q;
        if (n->type == XML_DTD_NODE) {
            if (!doc) continue;
            // When xmlCopyDoc calls, the subset has already been copied and set on doc, so it is
            // not copied again, only placed at its position among the children.
            xmlDtd *dtd = doc->intSubset;
            if (!dtd) {
                dtd = xmlCopyDtd(reinterpret_cast<xmlDtd *>(const_cast<xmlNode *>(n)));
                if (!dtd) return fail();
                dtd->doc = doc;
                dtd->parent = doc;
                doc->intSubset = dtd;
            }
            q = reinterpret_cast<xmlNode *>(dtd);
            // The DTD is linked by hand, and its parent field is a document pointer, so parent has
            // to be the document node here.
            if (parent) {
                q->prev = parent->last;
                q->next = nullptr;
                if (parent->last) parent->last->next = q;
                else parent->children = q;
                parent->last = q;
                reinterpret_cast<xmlDtd *>(q)->parent = reinterpret_cast<xmlDoc *>(parent);
            } else if (prev) {
                prev->next = q;
                q->prev = prev;
            }
        } else {
            q = copyNode(n, doc, parent, 1);
            if (!q) return fail();
            if (!parent && prev) {
                prev->next = q;
                q->prev = prev;
            }
        }
        if (!head) head = q;
        prev = q;
    }
    return head;
}

}  // namespace ostrel::tree

using namespace ostrel;
using namespace ostrel::tree;

namespace {

// The declaration of the copy's table that stands for a source child.
xmlNode *copiedDecl(xmlDtd *copy, const xmlNode *c) {
    // Finds the record by the same keys its table uses: name and prefix for an element, plus the
    // owning element's name for an attribute. Entities of types 4 and 5 are looked up in
    // paramEntities, the others in entities, and a missing table gives NULL.
    switch (c->type) {
        case XML_ELEMENT_DECL: {
            auto *e = reinterpret_cast<const xmlElement *>(c);
            return reinterpret_cast<xmlNode *>(xmlGetDtdQElementDesc(copy, e->name, e->prefix));
        }
        case XML_ATTRIBUTE_DECL: {
            auto *a = reinterpret_cast<const xmlAttribute *>(c);
            return reinterpret_cast<xmlNode *>(
                xmlGetDtdQAttrDesc(copy, a->elementName, a->name, a->prefix));
        }
        case XML_ENTITY_DECL: {
            auto *e = reinterpret_cast<const xmlEntity *>(c);
            void *table = e->entityType == 4 || e->entityType == 5 ? copy->paramEntities : copy->entities;
            return table ? static_cast<xmlNode *>(xmlHashLookup(static_cast<xmlHashTable *>(table), e->name))
                         : nullptr;
        }
        default:
            return nullptr;
    }
}

}  // namespace

extern "C" {

// With no destination document, entity references in the copy stay unresolved and names are
// interned without a document.
xmlNodePtr xmlCopyNode(xmlNodePtr node, int extended) { return copyNode(node, nullptr, nullptr, extended); }

xmlNodePtr xmlDocCopyNode(xmlNodePtr node, xmlDocPtr doc, int extended) {
    return copyNode(node, doc, nullptr, extended);
}

// A DTD node in the list is left out, because copyList has no document to attach it to.
xmlNodePtr xmlCopyNodeList(xmlNodePtr node) { return copyList(node, nullptr, nullptr); }

xmlNodePtr xmlDocCopyNodeList(xmlDocPtr doc, xmlNodePtr node) { return copyList(node, doc, nullptr); }

xmlAttrPtr xmlCopyProp(xmlNodePtr target, xmlAttrPtr cur) { return copyProp(nullptr, target, cur); }

// Builds the chain in source order without attaching it; the caller stores the head in target's
// properties. A NULL target is accepted, but one that is not an element is refused. One failed
// attribute frees the whole chain.
xmlAttrPtr xmlCopyPropList(xmlNodePtr target, xmlAttrPtr cur) {
    if (target && target->type != XML_ELEMENT_NODE) return nullptr;
    xmlAttr *head = nullptr, *prev = nullptr;
    for (; cur; cur = cur->next) {
        xmlAttr *q = copyProp(nullptr, target, cur);
        if (!q) {
            xmlFreePropList(head);
            return nullptr;
        }
        if (prev) {
            prev->next = q;
            q->prev = prev;
        } else {
            head = q;
        }
        prev = q;
    }
    return head;
}

xmlNsPtr xmlCopyNamespace(xmlNsPtr cur) {
    if (!cur || cur->type != XML_NAMESPACE_DECL) return nullptr;
    return copyNsRecord(cur);
}

// All or nothing: if one record fails, the part already built is freed. NULL for a non-empty list
// therefore means failure, which copyOne and xmlCopyDoc rely on.
xmlNsPtr xmlCopyNamespaceList(xmlNsPtr cur) {
    xmlNs *head = nullptr, *prev = nullptr;
    for (; cur; cur = cur->next) {
        xmlNs *q = xmlCopyNamespace(cur);
        if (!q) {
            xmlFreeNsList(head);
            return nullptr;
        }
        if (prev) prev->next = q;
        else head = q;
        prev = q;
    }
    return head;
}

// The tables are copied first and own the new declarations. The child list is then rebuilt in
// source order by finding each declaration's counterpart in those tables, so list and tables share
// the same records.
xmlDtdPtr xmlCopyDtd(xmlDtdPtr dtd) {
    if (!dtd) return nullptr;
    xmlDtd *ret = xmlNewDtd(nullptr, dtd->name, dtd->externalId, dtd->systemId);
    if (!ret) return nullptr;
    auto bad = [ret] {
        xmlFreeDtd(ret);
        return nullptr;
    };
    if (dtd->entities && !(ret->entities = xmlCopyEntitiesTable(static_cast<xmlEntitiesTable *>(dtd->entities))))
        return bad();
    if (dtd->notations &&
        !(ret->notations = xmlCopyNotationTable(static_cast<xmlNotationTable *>(dtd->notations))))
        return bad();
    if (dtd->elements &&
        !(ret->elements = xmlCopyElementTable(static_cast<xmlElementTable *>(dtd->elements))))
        return bad();
    if (dtd->attributes &&
        !(ret->attributes = xmlCopyAttributeTable(static_cast<xmlAttributeTable *>(dtd->attributes))))
        return bad();
    if (dtd->paramEntities &&
        !(ret->paramEntities = xmlCopyEntitiesTable(static_cast<xmlEntitiesTable *>(dtd->paramEntities))))
        return bad();
    xmlNode *self = reinterpret_cast<xmlNode *>(ret);
    for (const xmlNode *c = dtd->children; c; c = c->next) {
        xmlNode *q = nullptr;
        if (c->type == XML_COMMENT_NODE) {
            // Comments are in no table, so they need a fresh copy.
            q = copyNode(c, nullptr, nullptr, 0);
            if (!q) return bad();
        } else {
            q = copiedDecl(ret, c);
            // A record whose parent is already this DTD was linked by an earlier child with the
            // same key. Appending it again would reset its links and corrupt the list.
            if (!q || q->parent == self) continue;
        }
        q->parent = self;
        q->next = nullptr;
        q->prev = ret->last;
        if (ret->last) ret->last->next = q;
        else ret->children = q;
        ret->last = q;
    }
    return ret;
}

xmlDocPtr xmlCopyDoc(xmlDocPtr doc, int recursive) {
    if (!doc) return nullptr;
    xmlDoc *ret = xmlNewDoc(doc->version);
    if (!ret) return nullptr;
    // Each part is attached to ret as soon as it exists, so xmlFreeDoc can release everything
    // built so far.
    auto bad = [ret] {
        xmlFreeDoc(ret);
        return nullptr;
    };
    // The copies below report their own failures; these string copies don't.
    auto badString = [&bad] {
        memError("copying document");
        return bad();
    };
    ret->type = doc->type;
    if (doc->name && !(ret->name = cs(dupStr(ux(doc->name)))))
        return badString();
    if (doc->encoding && !(ret->encoding = dupStr(doc->encoding))) return badString();
    if (doc->url && !(ret->url = dupStr(doc->url))) return badString();
    ret->charset = doc->charset;
    ret->compression = doc->compression;
    ret->standalone = doc->standalone;
    if (!recursive) return ret;
    // The subset must be in place before the children: entity references in them are resolved by
    // name in the new document, and copyList expects to find the DTD there.
    if (doc->intSubset) {
        xmlDtd *sub = xmlCopyDtd(doc->intSubset);
        if (!sub) return bad();
        ret->intSubset = sub;
        // xmlCopyDtd builds without a document, so the declarations and comments below the DTD are
        // given their new owner here.
        xmlSetTreeDoc(reinterpret_cast<xmlNode *>(sub), ret);
        sub->doc = ret;
        sub->parent = ret;
    }
    if (doc->xmlNamespace && !(ret->xmlNamespace = xmlCopyNamespaceList(doc->xmlNamespace))) return bad();
    if (doc->children && !copyList(doc->children, ret, reinterpret_cast<xmlNode *>(ret))) return bad();
    return ret;
}

// Looks up or declares each namespace at tree itself, so new declarations land on that element.
// The old records are still read for href and prefix and must be alive during the call. A failed
// reference is left unchanged and the walk goes on, with -1 returned at the end.
int xmlReconciliateNs(xmlDocPtr doc, xmlNodePtr tree) {
    if (!tree || tree->type != XML_ELEMENT_NODE || !doc || doc->type != XML_DOCUMENT_NODE ||
        tree->doc != doc)
        return -1;
    struct Pair {
        xmlNs *oldNs, *newNs;
    };
    Vec<Pair> cache;
    if (!cache.reserve(10)) {
        memError("fixing namespaces");
        return -1;
    }
    int ret = 0;
    // Elements and attributes keep separate pairs: an element may take the
    // default declaration where an attribute needs a prefixed one.
    Vec<Pair> attrCache;
    auto fix = [&](xmlNs *&ref, bool forAttribute) {
        if (!ref) return;
        Vec<Pair> &pairs = forAttribute ? attrCache : cache;
        // Pairs are matched by record address, not by text. If ten elements share one old record,
        // the first goes through reconciledNs and the other nine take its result from here.
        for (const Pair &p : pairs)
            if (p.oldNs == ref) {
                ref = p.newNs;
                return;
            }
        xmlNs *n = reconciledNs(doc, tree, ref, forAttribute);
        if (!n) {
            ret = -1;
            return;
        }
        // If the pair can't be stored the reference is still updated below; the call reports -1,
        // and a later use of the same record is simply resolved again.
        if (!pairs.push(Pair{ref, n})) {
            memError("fixing namespaces");
            ret = -1;
        }
        ref = n;
    };
    forEachElement(tree, [&](xmlNode *cur) {
        fix(cur->ns, false);
        for (xmlAttr *a = cur->properties; a; a = a->next) fix(a->ns, true);
        return true;
    });
    return ret;
}

}  // extern "C"
