// Whole-document validation: the root name, the checks that need the whole
// DTD, every element and attribute of a subtree, and the resolution of ID
// references at the end.
#include <ostrel/entities.h>
#include <ostrel/list.h>
#include <ostrel/uri.h>

#include "valid/valid_check.hpp"
#include "valid/valid_deps.hpp"
#include "valid/valid_tables.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::vld;

namespace {

// Validates whole documents by running the DTD-wide checks, the root name check, a walk over the
// elements and finally the check of ID references. The hash table and list callbacks receive a
// small scan structure and report failure by clearing isValid in the shared context, while the
// tree walk combines return values. Both the DTD check and the reference check set isValid back to
// 1 when they start, so callers have to collect each result before the next step. ID and reference
// tables are dropped before the element walk, and references are resolved after it.
xmlNode *rootOf(const xmlDoc *doc) {
    for (xmlNode *n = doc->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

struct DtdScan {
    xmlValidCtxt *ctxt;
    xmlDoc *doc;
    xmlDtd *dtd;
};

// The whole-DTD checks of one attribute declaration.
void checkAttributeDecl(void *payload, void *data, const xmlChar *) {
    auto *attr = static_cast<xmlAttribute *>(payload);
    auto *scan = static_cast<DtdScan *>(data);
    xmlValidCtxt *ctxt = scan->ctxt;
    xmlDoc *doc = scan->doc;
    int type = attr->attributeType;
    if (type != XML_ATYPE_ENTITY && type != XML_ATYPE_ENTITIES && type != XML_ATYPE_NOTATION)
        return;
    if (attr->defaultValue &&
        !checkValueReferences(ctxt, doc, attr->name, type, attr->defaultValue))
        ctxt->isValid = 0;
    // For a NOTATION attribute this goes through the notation names listed in its declaration. A
    // bad name does not end the loop, so the others are still checked.
    for (const xmlEnumeration *e = attr->enumeration; e; e = e->next)
        if (!checkValueReferences(ctxt, doc, attr->name, type, e->name)) ctxt->isValid = 0;
    if (type != XML_ATYPE_NOTATION) return;
    if (!attr->elementName) {
        error(ctxt, attr, XML_ERR_INTERNAL_ERROR, "xmlValidateAttributeCallback(%s): internal error\n",
              cs(attr->name));
        return;
    }
    xmlElement *elem = xmlGetDtdElementDesc(doc->intSubset, attr->elementName);
    if (!elem) elem = xmlGetDtdElementDesc(doc->extSubset, attr->elementName);
    // Last resort when neither subset of the document has the element: the DTD that holds the
    // attribute declaration itself is asked.
    if (!elem && attr->parent && attr->parent->type == XML_DTD_NODE)
        elem = xmlGetDtdElementDesc(attr->parent, attr->elementName);
    if (!elem) {
        error(ctxt, attr, XML_VALID_ERR_UNKNOWN_ELEMENT, "attribute %s: could not find decl for element %s\n",
              cs(attr->name), cs(attr->elementName));
        return;
    }
    if (elem->contentType == XML_DECL_EMPTY)
        error(ctxt, attr, XML_VALID_ERR_NOTATION_ON_EMPTY, "NOTATION attribute %s declared for EMPTY element %s\n",
              cs(attr->name), cs(attr->elementName));
}

// Unparsed entities must name a declared notation.
void checkEntityNotation(void *payload, void *data, const xmlChar *) {
    auto *ent = static_cast<xmlEntity *>(payload);
    auto *scan = static_cast<DtdScan *>(data);
    // Parsed entities are skipped here; for an unparsed one, content is passed on as the notation
    // name.
    if (ent->entityType != XML_ENT_EXTERNAL_UNPARSED || !ent->content) return;
    if (xmlValidateNotationUse(scan->ctxt, scan->doc, ent->content) != 1) scan->ctxt->isValid = 0;
}

struct RefScan {
    xmlValidCtxt *ctxt;
    xmlDoc *doc;
};

// Returns 1 when the ID exists and 0 after reporting it missing, so the result reads as "reference
// is fine" and can be combined by forEachToken.
int missingId(xmlValidCtxt *ctxt, xmlDoc *doc, const xmlRef *ref, const xmlChar *token) {
    if (xmlGetID(doc, token)) return 1;
    // Without an attribute node the message relies on the name and line stored in the reference,
    // and the document stands in as the node reported.
    if (!ref->attribute)
        error(ctxt, doc, XML_VALID_ERR_UNKNOWN_ID, "attribute %s line %d references an unknown ID \"%s\"\n",
              cs(ref->attributeName), ref->line, cs(token));
    else if (ref->attribute->attrType == XML_ATYPE_IDREFS)
        error(ctxt, ref->attribute->parent, XML_VALID_ERR_UNKNOWN_ID,
              "IDREFS attribute %s references an unknown ID \"%s\"\n", cs(ref->attribute->name),
              cs(token));
    else
        error(ctxt, ref->attribute->parent, XML_VALID_ERR_UNKNOWN_ID,
              "IDREF attribute %s references an unknown ID \"%s\"\n", cs(ref->attribute->name),
              cs(token));
    return 0;
}

int checkRef(const void *data, void *user) {
    const auto *ref = static_cast<const xmlRef *>(data);
    auto *scan = static_cast<RefScan *>(user);
    // A reference with no value, or with neither attribute node nor name, has nothing to resolve
    // or report and is passed over.
    if (!ref->value || (!ref->attribute && !ref->attributeName)) return 1;
    int ok;
    // Only a reference with an attribute node of a type other than IDREFS is taken as one ID.
    // Without the node the type is not known here, so the value is split; a single ID then gives
    // just one token.
    if (ref->attribute && ref->attribute->attrType != XML_ATYPE_IDREFS)
        ok = missingId(scan->ctxt, scan->doc, ref, ref->value);
    else
        ok = forEachToken(scan->ctxt, ref->value, "IDREFS split", [&](const xmlChar *tok) {
            return missingId(scan->ctxt, scan->doc, ref, tok);
        });
    if (!ok) scan->ctxt->isValid = 0;
    // The result is 1 even after a failure, which travels through isValid instead, so the
    // remaining references of the list still get their turn.
    return 1;
}

void checkRefList(void *payload, void *data, const xmlChar *) {
    if (payload) xmlListWalk(static_cast<xmlList *>(payload), checkRef, data);
}

void discardIdsAndRefs(xmlDoc *doc) {
    if (doc->ids) xmlFreeIDTable(static_cast<xmlIDTable *>(doc->ids));
    // The pointers are cleared because the document lives on: a stale refs pointer would be
    // scanned by xmlValidateDocumentFinal.
    doc->ids = nullptr;
    if (doc->refs) xmlFreeRefTable(static_cast<xmlRefTable *>(doc->refs));
    doc->refs = nullptr;
}

// The checks of one node of a subtree walk with its attributes and
// namespace declarations.
int checkNode(xmlValidCtxt *ctxt, xmlDoc *doc, xmlNode *node) {
    int ret = 1;
    if (xmlValidateOneElement(ctxt, doc, node) == 0) ret = 0;
    if (node->type != XML_ELEMENT_NODE) return ret;
    for (xmlAttr *attr = node->properties; attr; attr = attr->next) {
        // The value as the document holds it, entities replaced: the
        // escaped form would never equal a #FIXED value with < or &.
        xmlChar *value = attr->children ? seam::nodeListText(doc, attr->children) : nullptr;
        // Children without a text mean that the text could not be built. An attribute without
        // children is different: it goes on to validation with a null value.
        if (attr->children && !value) {
            memoryError(ctxt, "Validating attribute");
            ret = 0;
            continue;
        }
        ret &= xmlValidateOneAttribute(ctxt, doc, node, attr, value);
        if (value) xmlFree(value);
    }
    for (xmlNs *ns = node->nsDefs; ns; ns = ns->next)
        ret &= xmlValidateOneNamespace(ctxt, doc, node, prefixOf(node), ns, ns->href);
    return ret;
}

}  // namespace

extern "C" {

int xmlValidateRoot(xmlValidCtxtPtr ctxt, xmlDocPtr doc) {
    if (!doc) return 0;
    xmlNode *root = rootOf(doc);
    if (!root || !root->name) {
        error(ctxt, doc, XML_VALID_ERR_NO_ROOT, "no root element\n");
        return 0;
    }
    xmlDtd *dtd = doc->intSubset;
    // Without an internal subset, or without a name in it, there is nothing to compare, so having
    // a root is enough.
    if (!dtd || !dtd->name || same(root->name, dtd->name)) return 1;
    if (const xmlChar *prefix = prefixOf(root)) {
        QBuf full(root->name, prefix);
        if (!full.get()) {
            memoryError(ctxt, "Validating root");
            return 0;
        }
        // A root with local name doc and prefix x also matches a DTD named "x:doc".
        if (same(full.get(), dtd->name)) return 1;
    }
    // Just this one pairing ignores case: DTD name "HTML" with root "html".
    if (is(dtd->name, "HTML") && is(root->name, "html")) return 1;
    error(ctxt, root, XML_VALID_ERR_ROOT_NAME, "root and DTD name do not match '%s' and '%s'\n", cs(root->name),
          cs(dtd->name));
    return 0;
}

int xmlValidateElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr root) {
    if (!root) return 0;
    if (root->type == XML_NAMESPACE_DECL || root->type == XML_XINCLUDE_START ||
        root->type == XML_XINCLUDE_END)
        return 1;
    if (!doc || (!doc->intSubset && !doc->extSubset)) return 0;
    if (root->type == XML_ENTITY_REF_NODE) return 1;
    // Depth first without recursion, so that deep documents cannot
    // exhaust the stack; entity references are not entered.
    int ret = 1;
    xmlNode *cur = root;
    while (cur) {
        bool descend = false;
        if (cur->type != XML_ENTITY_REF_NODE && cur->type != XML_NAMESPACE_DECL &&
            cur->type != XML_XINCLUDE_START && cur->type != XML_XINCLUDE_END) {
            // The result is combined with &=, so an invalid node does not keep later nodes from
            // being checked and reported.
            ret &= checkNode(ctxt, doc, cur);
            descend = cur->type == XML_ELEMENT_NODE && cur->children;
        }
        if (descend) {
            cur = cur->children;
            continue;
        }
        while (cur != root && !cur->next) cur = cur->parent;
        // The climb stops at root, whose own siblings are outside the subtree. For r with children
        // a and c, where a holds b, the walk goes r, a, b, climbs to a, moves to c, climbs to r
        // and ends.
        cur = cur == root ? nullptr : cur->next;
    }
    return ret;
}

int xmlValidateDtdFinal(xmlValidCtxtPtr ctxt, xmlDocPtr doc) {
    if (!ctxt || !doc || (!doc->intSubset && !doc->extSubset)) return 0;
    // Any earlier failure noted in the context is forgotten here, so a caller that needs it must
    // have saved it.
    ctxt->isValid = 1;
    ctxt->document = doc;
    for (xmlDtd *dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd) continue;
        DtdScan scan{ctxt, doc, dtd};
        if (dtd->attributes)
            xmlHashScan(static_cast<xmlHashTable *>(dtd->attributes), checkAttributeDecl, &scan);
        if (dtd->entities)
            xmlHashScan(static_cast<xmlHashTable *>(dtd->entities), checkEntityNotation, &scan);
    }
    return ctxt->isValid;
}

int xmlValidateDocumentFinal(xmlValidCtxtPtr ctxt, xmlDocPtr doc) {
    if (!ctxt) return 0;
    if (!doc) {
        error(ctxt, nullptr, XML_VALID_ERR_NO_DOCUMENT, "xmlValidateDocumentFinal: doc == NULL\n");
        return 0;
    }
    unsigned int saved = ctxt->flags;
    // Messages are about the references, not the parse position.
    ctxt->flags &= ~unsigned(XML_VCTXT_PARSER_OWNED);
    ctxt->isValid = 1;
    RefScan scan{ctxt, doc};
    if (doc->refs) xmlHashScan(static_cast<xmlHashTable *>(doc->refs), checkRefList, &scan);
    // The owner flag was cleared so that parserOf() finds no parser context for these messages. It
    // has to come back before returning, because the context may still be in use by its parser.
    ctxt->flags = saved;
    return ctxt->isValid;
}

int xmlValidateDocument(xmlValidCtxtPtr ctxt, xmlDocPtr doc) {
    if (!doc) return 0;
    xmlDtd *internal = doc->intSubset;
    if (!internal && !doc->extSubset) {
        error(ctxt, doc, XML_VALID_ERR_NO_DTD, "no DTD found!\n");
        return 0;
    }
    // An external subset is loaded only when the internal one names it and none is attached yet.
    if (internal && !doc->extSubset && (internal->systemId || internal->externalId)) {
        xmlDtd *ext = nullptr;
        if (internal->systemId) {
            xmlChar *uri = xmlBuildURI(internal->systemId, doc->url);
            if (!uri) {
                error(ctxt, doc, XML_VALID_ERR_SUBSET_LOAD, "Could not build URI for external subset \"%s\"\n",
                      cs(internal->systemId));
                return 0;
            }
            ext = seam::parseDtd(internal->externalId, uri, doc->parseFlags);
            xmlFree(uri);
        } else {
            ext = seam::parseDtd(internal->externalId, nullptr, doc->parseFlags);
        }
        if (!ext) {
            error(ctxt, doc, XML_VALID_ERR_SUBSET_LOAD, "Could not load the external subset \"%s\"\n",
                  cs(internal->systemId ? internal->systemId : internal->externalId));
            return 0;
        }
        ext->doc = doc;
        ext->parent = doc;
        // The loaded subset stays attached after validation, so a second call finds it and does
        // not load it again.
        doc->extSubset = ext;
    }
    // Tables from parsing or an earlier run go first, so that references are not resolved against
    // old entries.
    discardIdsAndRefs(doc);
    int ret = xmlValidateDtdFinal(ctxt, doc);
    // A root mismatch ends validation here, with elements and references left unchecked.
    if (!xmlValidateRoot(ctxt, doc)) return 0;
    ret &= xmlValidateElement(ctxt, doc, rootOf(doc));
    ret &= xmlValidateDocumentFinal(ctxt, doc);
    return ret;
}

int xmlValidateDtd(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlDtdPtr dtd) {
    if (!doc || !dtd) return 0;
    xmlDtd *oldExt = doc->extSubset, *oldInt = doc->intSubset;
    doc->extSubset = dtd;
    doc->intSubset = nullptr;
    // With intSubset null, the root check can only fail for a missing root: the name of dtd is not
    // compared.
    int ret = xmlValidateRoot(ctxt, doc);
    if (ret) {
        discardIdsAndRefs(doc);
        ret = xmlValidateElement(ctxt, doc, rootOf(doc));
        ret &= xmlValidateDocumentFinal(ctxt, doc);
    }
    // Both subsets go back on success and failure alike. An early return added above would leave
    // the caller's DTD attached to the document.
    doc->extSubset = oldExt;
    doc->intSubset = oldInt;
    return ret;
}

}  // extern "C"
