// Attribute validation: values and namespace declarations against their
// attribute declarations, attribute and notation declarations themselves,
// and the normalization of tokenized attribute values.
#include <ostrel/hash.h>

#include "valid/valid_check.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::vld;

namespace {

// Walks the linked list until a name matches. A null list has no entries, so the answer is false
// for each value.
bool inEnumeration(const xmlEnumeration *e, const xmlChar *value) {
    for (; e; e = e->next)
        if (same(e->name, value)) return true;
    return false;
}

// Codes that differ between attributes and namespace declarations.
struct ValueCodes {
    int syntax;   // bad lexical form
    int mustBe;   // FIXED value mismatch, second message
};

// The checks every attribute value and namespace declaration goes
// through; label is how the attribute is named in messages ("name", or
// "xmlns:prefix"); attr is the attribute node when there is one (IDs and
// references are only registered for those).
int checkValue(xmlValidCtxt *ctxt, xmlDoc *doc, xmlNode *elem, xmlAttr *attr,
               const xmlAttribute *decl, const xmlChar *label, const xmlChar *value,
               ValueCodes codes) {
    // The result starts at 1 and can only drop to 0. No failed check returns early, so one value
    // can bring several messages: with a FIXED enumeration (a|b) whose default is "a", the value
    // "c" is reported as different from the default, as outside the enumerated set, and again
    // through codes.mustBe.
    int ret = 1;
    const char *an = cs(label), *en = cs(elem->name);
    int type = decl->attributeType;
    if (!xmlValidateAttributeValue(decl->attributeType, value)) {
        error(ctxt, elem, codes.syntax, "Syntax of value for attribute %s of %s is not valid\n",
              an, en);
        ret = 0;
    }
    // Kept in a variable because the mismatch is reported twice, here with a shared code and near
    // the end with the caller's codes.mustBe, so that the enumeration messages come in between.
    bool fixedDiffers = decl->defaultKind == XML_ADEF_FIXED && !same(value, decl->defaultValue);
    if (fixedDiffers) {
        error(ctxt, elem, XML_VALID_ERR_ATTRIBUTE_DEFAULT,
              "Value for attribute %s of %s is different from default \"%s\"\n", an, en,
              cs(decl->defaultValue));
        ret = 0;
    }
    // Registration is part of the check: if xmlAddID hands back nothing, the value counts as
    // invalid. Namespace declarations pass a null attr and skip this step and the next.
    if (attr && type == XML_ATYPE_ID && !xmlAddID(ctxt, doc, value, attr)) ret = 0;
    if (attr && (type == XML_ATYPE_IDREF || type == XML_ATYPE_IDREFS) &&
        !xmlAddRef(ctxt, doc, value, attr))
        ret = 0;
    // A NOTATION value must pass two independent tests: the document declares a notation of that
    // name, and the attribute's own list includes it. Failing both gives two messages.
    if (type == XML_ATYPE_NOTATION) {
        if (!notationOf(doc, value)) {
            error(ctxt, elem, XML_VALID_ERR_UNKNOWN_NOTATION,
                  "Value \"%s\" for attribute %s of %s is not a declared Notation\n", cs(value), an,
                  en);
            ret = 0;
        }
        if (!inEnumeration(decl->enumeration, value)) {
            error(ctxt, elem, XML_VALID_ERR_NOTATION_VALUE,
                  "Value \"%s\" for attribute %s of %s is not among the enumerated notations\n",
                  cs(value), an, en);
            ret = 0;
        }
    }
    if (type == XML_ATYPE_ENUMERATION && !inEnumeration(decl->enumeration, value)) {
        error(ctxt, elem, XML_VALID_ERR_ATTRIBUTE_VALUE,
              "Value \"%s\" for attribute %s of %s is not among the enumerated set\n", cs(value),
              an, en);
        ret = 0;
    }
    if (fixedDiffers) {
        error(ctxt, elem, codes.mustBe, "Value for attribute %s of %s must be \"%s\"\n", an, en,
              cs(decl->defaultValue));
        ret = 0;
    }
    // Runs whatever the earlier outcome, and can only lower the result, never restore it.
    if (!checkValueReferences(ctxt, doc, label, type, value)) ret = 0;
    return ret;
}

// Collapses runs of spaces to one and strips them at both ends, in place.
void normalizeSpaces(xmlChar *s) {
    // dst never gets ahead of src, so writing in place cannot overwrite characters still to be
    // read, and the result is never longer than the input.
    xmlChar *src = s, *dst = s;
    while (*src == 0x20) ++src;
    while (*src) {
        // Only 0x20 counts as a space here; tabs and line breaks are copied like other characters.
        if (*src == 0x20) {
            while (*src == 0x20) ++src;
            // A run of spaces is written as one space only if something follows it, which is what
            // strips the tail. "  a   b " becomes "a b": the leading pair is skipped, the middle
            // three give one space, and the last meets the terminator and gives none.
            if (*src) *dst++ = 0x20;
        } else {
            *dst++ = *src++;
        }
    }
    *dst = 0;
}

// Accepts a null element and returns 0, so the result of a declaration lookup can be passed in
// directly.
int countIds(const xmlElement *elem) {
    int n = 0;
    for (const xmlAttribute *a = elem ? elem->attributes : nullptr; a; a = a->nextInElement)
        n += a->attributeType == XML_ATYPE_ID;
    return n;
}

// Hash scan callback doing the work of countIds when there is no element declaration to walk:
// payload is an attribute declaration, data points to the int counter.
void countIdEntry(void *payload, void *data, const xmlChar *) {
    if (static_cast<xmlAttribute *>(payload)->attributeType == XML_ATYPE_ID)
        ++*static_cast<int *>(data);
}

// Returns a new string that the caller must free, even when normalizing changed nothing. Null
// means there is no replacement value: missing arguments, no DTD, no declaration, a CDATA
// attribute, or an allocation failure, and only the last is reported.
xmlChar *normalize(xmlValidCtxt *ctxt, xmlDoc *doc, xmlNode *elem, const xmlChar *name,
                   const xmlChar *value, bool qualified) {
    if (!doc || !elem || !name || !value) return nullptr;
    if (!doc->intSubset && !doc->extSubset) return nullptr;
    bool external = false, ok = true;
    const xmlAttribute *decl = attrDeclOf(doc, elem, name, nullptr, qualified, &external, &ok);
    if (!ok) {
        memoryError(ctxt, "Normalizing attribute value");
        return nullptr;
    }
    // CDATA values keep their spaces; collapsing applies to the tokenized and enumerated types
    // only.
    if (!decl || decl->attributeType == XML_ATYPE_CDATA) return nullptr;
    xmlChar *ret = dupStr(value);
    if (!ret) {
        memoryError(ctxt, "malloc failed");
        return nullptr;
    }
    normalizeSpaces(ret);
    // Compares the copy with the original, so it has to come after normalizeSpaces. The message
    // does not stop the normalized copy from being returned.
    if (qualified && external && doc->standalone && !same(ret, value))
        error(ctxt, elem, XML_VALID_ERR_STANDALONE_NORMALIZED,
              "standalone: %s on %s value had to be normalized based on external subset "
              "declaration\n",
              cs(name), cs(elem->name));
    return ret;
}

}  // namespace

extern "C" {

// Returns 1 for a valid value and 0 otherwise, where 0 also covers a document without any DTD
// subset, missing arguments, a failed lookup and an undeclared attribute.
int xmlValidateOneAttribute(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem, xmlAttrPtr attr,
                            const xmlChar *value) {
    if (!doc || (!doc->intSubset && !doc->extSubset)) return 0;
    if (!elem || !elem->name || !attr || !attr->name) return 0;
    // A null value is checked as the empty string, so it still has to satisfy the declared type.
    if (!value) value = ux("");
    bool external = false, ok = true;
    const xmlAttribute *decl = attrDeclOf(doc, elem, attr->name, attr->ns ? attr->ns->prefix : nullptr,
                                          true, &external, &ok);
    // Tested before decl, so that a lookup that failed is not reported as an undeclared attribute.
    if (!ok) {
        memoryError(ctxt, "Validating attribute");
        return 0;
    }
    if (!decl) {
        error(ctxt, elem, XML_VALID_ERR_UNKNOWN_ATTRIBUTE, "No declaration for attribute %s of element %s\n",
              cs(attr->name), cs(elem->name));
        return 0;
    }
    // Recorded before the value is checked, so the node carries its declared type even if the
    // value turns out invalid.
    attr->attrType = decl->attributeType;
    return checkValue(ctxt, doc, elem, attr, decl, attr->name, value, {XML_VALID_ERR_ATTRIBUTE_VALUE, XML_VALID_ERR_ATTRIBUTE_VALUE});
}

int xmlValidateOneNamespace(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                            const xmlChar *prefix, xmlNsPtr ns, const xmlChar *value) {
    if (!doc || (!doc->intSubset && !doc->extSubset)) return 0;
    if (!elem || !elem->name || !ns) return 0;
    if (!value) value = ux("");
    // Looked up under the element's qualified name with the prefix given,
    // then its plain name.
    const xmlAttribute *decl = nullptr;
    // Maps the namespace node to the attribute name a DTD would declare: prefix "x" is looked up
    // as name "x" with prefix "xmlns", and a default namespace as plain "xmlns" without a prefix.
    const xmlChar *aname = ns->prefix ? ns->prefix : ux("xmlns");
    const xmlChar *aprefix = ns->prefix ? ux("xmlns") : nullptr;
    // The order matters: both loops below keep the first declaration found, so the internal subset
    // wins over the external one, and a match on the qualified element name wins over one on the
    // plain name.
    xmlDtd *subsets[2] = {doc->intSubset, doc->extSubset};
    if (prefix) {
        QBuf full(elem->name, prefix);
        if (!full.get()) {
            memoryError(ctxt, "Validating namespace");
            return 0;
        }
        for (xmlDtd *dtd : subsets)
            if (!decl && dtd) decl = xmlGetDtdQAttrDesc(dtd, full.get(), aname, aprefix);
    }
    for (xmlDtd *dtd : subsets)
        if (!decl && dtd) decl = xmlGetDtdQAttrDesc(dtd, elem->name, aname, aprefix);
    // The buffer must outlive checkValue, since shown may point into it. For a default namespace
    // it goes unused and the literal "xmlns" is shown.
    QBuf label(ns->prefix, ns->prefix ? ux("xmlns") : nullptr);
    const xmlChar *shown = ns->prefix ? label.get() : ux("xmlns");
    if (!shown) {
        memoryError(ctxt, "Validating namespace");
        return 0;
    }
    if (!decl) {
        error(ctxt, elem, XML_VALID_ERR_UNKNOWN_ATTRIBUTE, "No declaration for attribute %s of element %s\n",
              cs(shown), cs(elem->name));
        return 0;
    }
    // The null attr keeps ID and reference registration out, as a namespace declaration has no
    // attribute node.
    return checkValue(ctxt, doc, elem, nullptr, decl, shown, value, {XML_VALID_ERR_NS_VALUE, XML_VALID_ERR_NS_FIXED});
}

int xmlValidateAttributeDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlAttributePtr attr) {
    if (!doc || (!doc->intSubset && !doc->extSubset)) return 0;
    // With no declaration there is nothing to find wrong, so the result is 1, unlike the 0 for a
    // document without a DTD.
    if (!attr) return 1;
    int ret = 1;
    const char *an = cs(attr->name), *en = cs(attr->elementName);
    if (attr->defaultValue && !xmlValidateAttributeValue(attr->attributeType, attr->defaultValue)) {
        error(ctxt, attr, XML_VALID_ERR_ATTRIBUTE_DEFAULT, "Syntax of default value for attribute %s of %s is not valid\n",
              an, en);
        ret = 0;
    }
    if (attr->attributeType == XML_ATYPE_ID) {
        if (attr->defaultKind != XML_ADEF_IMPLIED && attr->defaultKind != XML_ADEF_REQUIRED) {
            error(ctxt, attr, XML_VALID_ERR_ID_DEFAULT,
                  "ID attribute %s of %s is not valid must be #IMPLIED or #REQUIRED\n", an, en);
            ret = 0;
        }
        // Counting IDs only warns the author: the result stays.
        int saved = ctxt ? ctxt->isValid : 0;
        // An existing element declaration supplies its own attribute list; without one, the
        // subset's whole attribute table is scanned, filtered by element name. With 2 IDs in the
        // internal subset the first message is given and the external subset is not looked at;
        // with 1 in each, the combined message is.
        int internal = 0;
        if (xmlElement *e = xmlGetDtdElementDesc(doc->intSubset, attr->elementName))
            internal = countIds(e);
        else if (doc->intSubset && doc->intSubset->attributes)
            xmlHashScan3(static_cast<xmlHashTable *>(doc->intSubset->attributes), nullptr, nullptr,
                         attr->elementName, countIdEntry, &internal);
        if (internal > 1) {
            error(ctxt, attr, XML_VALID_ERR_ID_SUBSET,
                  "Element %s has %d ID attribute defined in the internal subset : %s\n", en,
                  internal, an);
        } else if (doc->extSubset) {
            int ext = countIds(xmlGetDtdElementDesc(doc->extSubset, attr->elementName));
            if (ext > 1)
                error(ctxt, attr, XML_VALID_ERR_ID_SUBSET,
                      "Element %s has %d ID attribute defined in the external subset : %s\n", en,
                      ext, an);
            else if (ext + internal > 1)
                error(ctxt, attr, XML_VALID_ERR_ID_SUBSET,
                      "Element %s has ID attributes defined in the internal and external subset "
                      ": %s\n",
                      en, an);
        }
        // The saved flag was taken after the default value and #IMPLIED/#REQUIRED checks, so
        // failures from those stay recorded.
        if (ctxt) ctxt->isValid = saved;
    }
    // Both enumerated types, the NOTATION one included, fix the values a
    // default may take.
    bool enumerated = attr->attributeType == XML_ATYPE_ENUMERATION ||
                      attr->attributeType == XML_ATYPE_NOTATION;
    if (attr->defaultValue && enumerated && !inEnumeration(attr->enumeration, attr->defaultValue)) {
        error(ctxt, attr, XML_VALID_ERR_ATTRIBUTE_VALUE,
              "Default value \"%s\" for attribute %s of %s is not among the enumerated set\n",
              cs(attr->defaultValue), an, en);
        ret = 0;
    }
    return ret;
}

// Accepts every notation declaration; the arguments are not read.
int xmlValidateNotationDecl(xmlValidCtxtPtr, xmlDocPtr, xmlNotationPtr) { return 1; }

// Has three results: -1 when there is no document, name or DTD to check against, 0 for an
// undeclared notation that was reported, and 1 otherwise. As -1 is also true in a condition,
// callers need to compare with 1.
int xmlValidateNotationUse(xmlValidCtxtPtr ctxt, xmlDocPtr doc, const xmlChar *notationName) {
    // Either subset will do: a document validated against an external DTD
    // alone has no internal subset.
    if (!doc || !notationName || (!doc->intSubset && !doc->extSubset)) return -1;
    if (notationOf(doc, notationName)) return 1;
    if (!ctxt) return 1;
    error(ctxt, doc, XML_VALID_ERR_UNKNOWN_NOTATION, "NOTATION %s is not declared\n", cs(notationName));
    return 0;
}

xmlChar *xmlValidCtxtNormalizeAttributeValue(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                                             const xmlChar *name, const xmlChar *value) {
    return normalize(ctxt, doc, elem, name, value, true);
}

// Works without a context, and passing false for qualified also leaves out the standalone check.
xmlChar *xmlValidNormalizeAttributeValue(xmlDocPtr doc, xmlNodePtr elem, const xmlChar *name,
                                         const xmlChar *value) {
    return normalize(nullptr, doc, elem, name, value, false);
}

}  // extern "C"
