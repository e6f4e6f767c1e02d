// The SAX2 builder's elements: the namespaced and SAX1 start and end
// callbacks, namespace declarations, attributes with DTD defaults, and
// ID and reference registration.
#include "parser/sax2.hpp"

#include "core/parser_errors.hpp"
#include "parser/parser_internal.hpp"
#include "parser/sax2_deps.hpp"
#include "save/html_seams.hpp"
#include "core/util.hpp"
#include "text/xstr.hpp"
#include "tree/tree.hpp"

#include <ostrel/dict.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>
#include <ostrel/valid.h>

#include <cstring>

using namespace ostrel;
using namespace ostrel::sax2;

namespace {


// "prefix:local", interned in the context's dictionary with dictNames,
// else a new heap string.  *owned tells which.
const xmlChar *qualifiedName(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *local,
                             bool *owned) {
    *owned = false;
    // A dictionary string lives as long as the dictionary and must not be freed, so owned stays
    // false here. With owned set, the caller either frees the name or hands it to a function that
    // eats it.
    if (ctxt->dictNames && ctxt->dict) return xmlDictQLookup(ctxt->dict, prefix, local);
    int lp = xmlStrlen(prefix), ll = xmlStrlen(local);
    // The two extra bytes hold the colon and the terminator. For "a" and "bc" that makes 1 + 2 + 2
    // = 5 bytes, and the second copy takes ll + 1 bytes so that it brings the terminator along.
    auto *s = static_cast<xmlChar *>(xmlMallocAtomic(size_t(lp) + size_t(ll) + 2));
    if (!s) return nullptr;
    std::memcpy(s, prefix, size_t(lp));
    s[lp] = ':';
    std::memcpy(s + lp + 1, local, size_t(ll) + 1);
    *owned = true;
    return s;
}

// Links a new element under the builder's position (or as the root).
void linkElement(xmlParserCtxtPtr ctxt, xmlNodePtr parent, xmlNodePtr node) {
    // Under an element, and under a document or fragment that content is
    // parsed into (xmlParseInNodeContext on a document node), a child.
    if (parent->type == XML_ELEMENT_NODE || parent->type == XML_DOCUMENT_NODE ||
        parent->type == XML_HTML_DOCUMENT_NODE || parent->type == XML_DOCUMENT_FRAG_NODE) {
        tree::appendChild(parent, node);
    } else {
        // Any other current node, such as a text node, is not given element children here, so the
        // new element goes beside it.
        xmlAddSibling(parent, node);
    }
    (void)ctxt;
}

// A node that could not be pushed (depth limit) leaves the tree.
bool pushElement(xmlParserCtxtPtr ctxt, xmlNodePtr node) {
    ctxt->textCapacity = -1;
    // A root element is already linked to the document when it is pushed, and so must be unlinked
    // before it is freed. A nested one is linked only after the push succeeds. After false the
    // node is gone and the caller must return at once.
    if (nodePush(ctxt, node) < 0) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
        return false;
    }
    return true;
}

// The element-end steps both forms share.
void endElement(xmlParserCtxtPtr ctxt) {
    xmlNodePtr cur = ctxt->currentNode;
    if (ctxt->recordNodeInfo && cur && ctxt->input) {
        // An existing record is copied first so that the start position noted earlier survives.
        // Only the node and the end fields are then written.
        xmlParserNodeInfo info{};
        if (const xmlParserNodeInfo *old = xmlParserFindNodeInfo(ctxt, cur)) info = *old;
        info.node = cur;
        // The position is the bytes already dropped from the buffer plus the offset inside it.
        // With 4096 consumed and cur 100 bytes past base, the element ends at 4196.
        info.endPos = ctxt->input->consumed +
                      static_cast<unsigned long>(ctxt->input->cur - ctxt->input->base);
        info.endLine = static_cast<unsigned long>(ctxt->input->line);
        xmlParserAddNodeInfo(ctxt, &info);
    }
    ctxt->textCapacity = -1;
    // The element is checked here because its attributes and content are now complete. It must
    // still be the current node, so the pop comes last.
    if (cur && checksDtd(ctxt))
        ctxt->valid &= xmlValidateOneElement(&ctxt->validationContext, ctxt->document, cur);
    nodePop(ctxt);
}

// An attribute record, recycled or carved from the pool, linked at the end
// of elem's list.  name is a dictionary string or, with owned, eaten.
xmlAttrPtr makeAttribute(xmlParserCtxtPtr ctxt, xmlNodePtr elem, xmlNsPtr ns,
                         const xmlChar *name, bool owned) {
    xmlDict *dict = tree::docDict(elem->doc);
    // An owned name is released on failure too, so the caller has nothing to free whatever the
    // result.
    if (elem->type != XML_ELEMENT_NODE) {
        if (owned) tree::freeOwned(dict, name);
        return nullptr;
    }
    // The free list is tried before the pool, so records released earlier in the parse are used
    // again before new ones are carved.
    xmlAttrPtr ret = recycledAttr(ctxt);
    bool recycled = ret != nullptr;
    if (!ret) ret = static_cast<xmlAttrPtr>(poolRecord(ctxt, sizeof(xmlAttr)));
    if (!ret) {
        if (owned) tree::freeOwned(dict, name);
        tree::memError("building attribute");
        return nullptr;
    }
    ret->type = XML_ATTRIBUTE_NODE;
    ret->doc = elem->doc;
    ret->ns = ns;
    // An owned or dictionary name is stored as it is. Any other name still belongs to the caller,
    // as with the split names of addAttribute1, so the attribute takes an interned string that
    // outlives it.
    ret->name = owned || tree::dictOwns(dict, name) ? name : tree::internName(elem->doc, name);
    if (!ret->name) {
        // Only an interned name can be NULL here, so there is no owned name to release along with
        // the record.
        tree::freeRecord(ret);
        if (!recycled) tree::memError("building attribute");
        return nullptr;
    }
    tree::appendAttr(elem, ret);
    tree::registerNode(ret);
    return ret;
}

// The same; tail, when given, holds elem's last attribute (NULL before the
// first) and is moved to the new one.  Linking behind a known tail keeps a
// tag with a million attributes linear: the list is hidden from the
// builder meanwhile, so it links the record as the only one.
xmlAttrPtr newAttribute(xmlParserCtxtPtr ctxt, xmlNodePtr elem, xmlNsPtr ns,
                        const xmlChar *name, bool owned, xmlAttrPtr *tail = nullptr) {
    // With attributes a1 and a2 and the tail at a2, properties is emptied, a3 is linked as if it
    // were the first, and then a1 is put back as head with a3 joined behind a2. With no tail yet,
    // the ordinary link does the work.
    xmlAttrPtr head = tail && *tail ? elem->properties : nullptr;
    if (head) elem->properties = nullptr;
    xmlAttrPtr ret = makeAttribute(ctxt, elem, ns, name, owned);
    if (head) {
        // The head is put back even when no attribute was made, or the element would lose the
        // attributes it already has.
        elem->properties = head;
        if (ret) {
            ret->prev = *tail;
            (*tail)->next = ret;
        }
    }
    if (tail && ret) *tail = ret;
    return ret;
}

// A registered element of doc named name (a dictionary string or, with
// owned, eaten): recycled from the context's free list when recycle is
// set and the list has one, else carved from the context's record pool.
// NULL after reporting the callback `what` on failure.
xmlNodePtr newElementNode(xmlParserCtxtPtr ctxt, xmlDocPtr doc, const xmlChar *name, bool owned,
                          bool recycle, const char *what) {
    // The namespaced callback asks for recycling, while the SAX1 one does not.
    xmlNodePtr ret = recycle ? recycledNode(ctxt) : nullptr;
    bool recycled = ret != nullptr;
    if (!ret) ret = static_cast<xmlNodePtr>(poolRecord(ctxt, sizeof(xmlNode)));
    if (ret) {
        ret->type = XML_ELEMENT_NODE;
        ret->doc = doc;
        // The same rule as for attributes: a name the node may keep is stored directly, and
        // anything else is interned so the caller's string can go.
        ret->name = (owned || tree::dictOwns(doc->dict, name)) ? name : tree::internName(doc, name);
        if (!ret->name) {
            tree::freeRecord(ret);
            ret = nullptr;
            owned = false;  // only a name that was not eaten is interned
        }
    }
    if (!ret) {
        // A name still owned here was not stored in a node, so it is freed. The caller need not
        // clean up after NULL.
        if (owned) tree::freeOwned(doc->dict, name);
        if (!recycled) tree::memError("building node");
        errMemory(ctxt, what);
        return nullptr;
    }
    tree::registerNode(ret);
    return ret;
}

// Makes list the attribute's value children.
void adoptValue(xmlAttrPtr attr, xmlNodePtr list) {
    // Meant for an attribute without children, as whatever was there is replaced and not freed. An
    // empty list leaves both children and last NULL.
    attr->children = list;
    attr->last = nullptr;
    // Nodes built apart from the attribute do not know their place yet, so the walk gives each its
    // parent and document. The last one visited becomes the attribute's last child.
    for (xmlNode *n = list; n; n = n->next) {
        n->parent = reinterpret_cast<xmlNodePtr>(attr);
        n->doc = attr->doc;
        attr->last = n;
    }
}

// A value as one text node; false after reporting.
bool valueAsText(xmlParserCtxtPtr ctxt, xmlAttrPtr attr, const xmlChar *value, int len) {
    xmlNodePtr t = textNode(ctxt, value, len);
    if (!t) return false;
    adoptValue(attr, t);
    return true;
}

// A value with references as a text and entity-reference list.
bool valueAsList(xmlParserCtxtPtr ctxt, xmlAttrPtr attr, const xmlChar *value, int len) {
    xmlNodePtr list = xmlStringLenGetNodeList(ctxt->document, value, len);
    // An empty value yields no nodes and is no error. Only a NULL list for a value of some length
    // is treated as lack of memory.
    if (!list && len > 0) {
        errMemory(ctxt, "xmlSAX2AttributeNs");
        return false;
    }
    adoptValue(attr, list);
    return true;
}

// The push check of one attribute's value (validation on).
void validateAttribute(xmlParserCtxtPtr ctxt, xmlAttrPtr attr, const xmlChar *prefix,
                       const xmlChar *localname, const xmlChar *value, int len) {
    // The value may point into the input with no terminator after len bytes, so the checks below
    // work on a terminated copy. That copy is replaced by its expanded and then its normalized
    // form, and whichever is current is freed at the end.
    xmlChar *dup = xmlStrndup(value, len);
    if (!dup) {
        errMemory(ctxt, "xmlSAX2AttributeNs");
        return;
    }
    // Expansion is skipped when the value has no '&'. The depth counter is raised around the call
    // so that the expansion counts as one level of nesting, and if it fails the unexpanded text is
    // checked instead.
    if (!ctxt->substituteEntities && std::memchr(dup, '&', size_t(len))) {
        ctxt->entityDepth++;
        xmlChar *expanded = xmlStringDecodeEntities(ctxt, dup, 1, 0, 0, 0);
        ctxt->entityDepth--;
        if (expanded) {
            xmlFree(dup);
            dup = expanded;
        }
    }
    if (!ctxt->substituteEntities && ctxt->attributeTypes) {
        bool owned = false;
        // The normalizer finds the declaration by the name as written, so prefix "a" and local
        // name "b" are joined again to "a:b". If that join fails, the value is checked without
        // being normalized.
        const xmlChar *full = prefix ? qualifiedName(ctxt, prefix, localname, &owned) : localname;
        if (full) {
            // Raised first so that any other value afterwards is known to come from this
            // normalization, and then carried over to the document's flag.
            ctxt->validationContext.isValid = 1;
            xmlChar *norm = xmlValidCtxtNormalizeAttributeValue(
                &ctxt->validationContext, ctxt->document, ctxt->currentNode, full, dup);
            if (ctxt->validationContext.isValid != 1) ctxt->valid = 0;
            if (norm) {
                xmlFree(dup);
                dup = norm;
            }
            if (owned) xmlFree(const_cast<xmlChar *>(full));
        }
    }
    // The check reads the element from currentNode, which is why the start callbacks push an
    // element before they add its attributes.
    ctxt->valid &= xmlValidateOneAttribute(&ctxt->validationContext, ctxt->document,
                                           ctxt->currentNode, attr, dup);
    xmlFree(dup);
}

// The namespaced attribute step.  A built name (owned) is eaten.
// tail tracks the element's last attribute (see newAttribute).
void addAttributeNs(xmlParserCtxtPtr ctxt, const xmlChar *localname, const xmlChar *prefix,
                    const xmlChar *value, const xmlChar *valueend, bool owned, xmlAttrPtr *tail) {
    xmlNodePtr elem = ctxt->currentNode;
    xmlNsPtr ns = nullptr;
    // The parser's index answers first, and the walk up the tree is only a fallback. An attribute
    // without a prefix is in no namespace, so the default namespace is not looked up.
    if (prefix && !(ns = nsInScopeRecord(ctxt, prefix))) ns = xmlSearchNs(ctxt->document, elem, prefix);
    xmlAttrPtr ret = newAttribute(ctxt, elem, ns, localname, owned, tail);
    // The name has been eaten even though there is no attribute, so nothing is left to free here.
    if (!ret) {
        xmlErrMemory(ctxt, "xmlSAX2AttributeNs");
        return;
    }
    // The value runs from value up to but not including valueend, so its length is the difference
    // of the two pointers. Without both, it counts as empty.
    int len = value && valueend ? static_cast<int>(valueend - value) : 0;
    // With substitution on, references have already been replaced in the value, and HTML is
    // treated alike. One text node then holds it all.
    if (ctxt->substituteEntities || ctxt->htmlMode) {
        if (value && !valueAsText(ctxt, ret, value, len)) return;
    } else if (value && valueend) {
        // A value still in the input window holds no references; a copied
        // one ends with a terminator and may.
        bool ok = *valueend != 0 ? valueAsText(ctxt, ret, value, len)
                                 : valueAsList(ctxt, ret, value, len);
        if (!ok) return;
    }
    // A document being validated takes this branch and returns, so the registration below serves
    // only those that are not checked attribute by attribute.
    if (!ctxt->htmlMode && checksDtd(ctxt)) {
        if (value) validateAttribute(ctxt, ret, prefix, localname, value, len);
        return;
    }
    if (registersIds(ctxt)) registerIdOrRef(ctxt, ret, prefix, ret->name);
}

// A namespace name's syntax warnings (SAX1 declarations).
void checkNsUri(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *val) {
    xmlURIPtr uri = xmlParseURI(cs(val));
    if (!uri) {
        if (prefix)
            warnNs(ctxt, XML_WAR_NS_URI, "xmlns:%s: %s not a valid URI\n", prefix, val);
        else
            warnNs(ctxt, XML_WAR_NS_URI, "xmlns: %s not a valid URI\n", val);
        return;
    }
    // A name that parses but has no scheme is relative: "urn:x" passes, while "x" draws the
    // warning. Both cases are warnings only, and the declaration is still made.
    if (!uri->scheme) {
        if (prefix)
            warnNs(ctxt, XML_WAR_NS_URI_RELATIVE, "xmlns:%s: URI %s is not absolute\n", prefix,
                   val);
        else
            warnNs(ctxt, XML_WAR_NS_URI_RELATIVE, "xmlns: URI %s is not absolute\n", val);
    }
    xmlFreeURI(uri);
}

// A SAX1 namespace declaration: prefix NULL for xmlns="...".
void declareNs(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *value) {
    // Namespace names are compared as plain strings, so references must be gone before the name is
    // stored. With substitution on they already are, and a copy is enough.
    xmlChar *val = ctxt->substituteEntities ? xmlStrdup(value)
                                            : xmlStringDecodeEntities(ctxt, value, 1, 0, 0, 0);
    if (!val) {
        errMemory(ctxt, "xmlSAX2StartElement");
        return;
    }
    // An empty name is an error only with a prefix, because xmlns="" is the legal way to cancel a
    // default namespace. The URI syntax is checked for default declarations, and for prefixed ones
    // only in pedantic mode.
    if (prefix && !val[0])
        xmlNsError(ctxt, XML_NS_ERR_EMPTY, "Empty namespace name for prefix %s\n", prefix, nullptr,
                   nullptr);
    else if (val[0] && (!prefix || ctxt->pedantic))
        checkNsUri(ctxt, prefix, val);
    // No record comes back when the element already declares this prefix, and then there is
    // nothing to validate.
    xmlNsPtr ns = xmlNewNs(ctxt->currentNode, val, prefix);
    if (ns && !ctxt->htmlMode && checksDtd(ctxt))
        ctxt->valid &= xmlValidateOneNamespace(&ctxt->validationContext, ctxt->document,
                                               ctxt->currentNode, prefix, ns, val);
    xmlFree(val);
}

bool isNsDecl(const xmlChar *name) {
    // Six characters are compared so that the colon is included. "xmlns" and "xmlns:a" are
    // declarations, while "xmlnsa" is an ordinary attribute.
    return xmlStrEqual(name, ux("xmlns")) || xmlStrncmp(name, ux("xmlns:"), 6) == 0;
}

// One SAX1 attribute (a namespace declaration or an ordinary one).
void addAttribute1(xmlParserCtxtPtr ctxt, const xmlChar *fullname, const xmlChar *value) {
    xmlChar *nsPrefix = nullptr;
    xmlChar *name = nullptr;
    xmlChar *boolValue = nullptr;
    if (ctxt->htmlMode) {
        name = xmlStrdup(fullname);
        // An HTML attribute such as checked may stand without a value and then takes its own name
        // as the value. boolValue remembers the copy, since value may be pointed elsewhere before
        // it is freed.
        if (!value && ostrel::seam::htmlIsBooleanAttr(fullname)) value = boolValue = xmlStrdup(fullname);
    } else {
        int n = xmlStrlen(fullname);
        // A name with nothing after its colon cannot be split into prefix and local name, so after
        // the message it is kept whole and without a prefix.
        if (n > 0 && fullname[n - 1] == ':') {
            if (xmlStrEqual(fullname, ux("xmlns:")))
                xmlNsError(ctxt, XML_ERR_NS_DECL_ERROR, "invalid namespace declaration '%s'\n",
                           fullname, nullptr, nullptr);
            else
                warnNs(ctxt, XML_WAR_NS_COLUMN, "Avoid attribute ending with ':' like '%s'\n",
                       fullname);
            name = xmlStrdup(fullname);
        } else {
            name = xmlSplitQName(ctxt, fullname, &nsPrefix);
        }
    }
    if (!name) {
        // The cleanup guard does not exist yet, so this exit frees the copy by hand.
        xmlFree(boolValue);
        errMemory(ctxt, "xmlSAX2StartElement");
        return;
    }
    xmlChar *norm = nullptr;
    // Normalization depends on the attribute's declared type, so it is tried only when the
    // document has a DTD. value may then point at norm, which has to live until the function ends.
    if (!ctxt->htmlMode && value && ctxt->document &&
        (ctxt->document->intSubset || ctxt->document->extSubset)) {
        ctxt->validationContext.isValid = 1;
        norm = xmlValidCtxtNormalizeAttributeValue(&ctxt->validationContext, ctxt->document,
                                                   ctxt->currentNode, fullname, value);
        if (ctxt->validationContext.isValid != 1) ctxt->valid = 0;
        if (norm) value = norm;
    }
    // From here on each return frees all four strings. They are captured by reference, and xmlFree
    // accepts those that are still NULL.
    ScopeGuard cleanup([&] {
        xmlFree(name);
        xmlFree(nsPrefix);
        xmlFree(norm);
        xmlFree(boolValue);
    });

    if (!ctxt->htmlMode && !nsPrefix && xmlStrEqual(name, ux("xmlns"))) {
        declareNs(ctxt, nullptr, value ? value : ux(""));
        return;
    }
    // Splitting turns "xmlns:a" into prefix "xmlns" and name "a", so the local name is the prefix
    // being declared.
    if (!ctxt->htmlMode && nsPrefix && xmlStrEqual(nsPrefix, ux("xmlns"))) {
        declareNs(ctxt, name, value ? value : ux(""));
        return;
    }
    xmlNsPtr ns = nullptr;
    const xmlChar *attrName = name;
    if (nsPrefix) {
        ns = xmlSearchNs(ctxt->document, ctxt->currentNode, nsPrefix);
        if (!ns) {
            xmlNsError(ctxt, XML_NS_ERR_UNDEFINED_NAMESPACE,
                       "Namespace prefix %s of attribute %s is not defined\n", nsPrefix, name,
                       nullptr);
            // Unbound: the attribute keeps its whole name, as elements do.
            attrName = fullname;
        } else {
            // Two attributes clash when local name and namespace agree, even if their prefixes
            // differ. With a and b both bound to "urn:x", a:id and b:id are the same attribute, so
            // the hrefs are compared as well as the records.
            for (xmlAttrPtr p = ctxt->currentNode->properties; p; p = p->next) {
                if (xmlStrEqual(name, p->name) && p->ns &&
                    (p->ns == ns || xmlStrEqual(p->ns->href, ns->href))) {
                    errFatal(ctxt, XML_ERR_ATTRIBUTE_REDEFINED, "Attribute %s in %s redefined\n",
                             name, ns->href);
                    return;
                }
            }
        }
    }
    // The name is passed as not owned, so the attribute keeps an interned string and the guard can
    // free the split one. No tail is tracked on this path.
    xmlAttrPtr ret = newAttribute(ctxt, ctxt->currentNode, ns, attrName, false);
    if (!ret) {
        errMemory(ctxt, "xmlSAX2StartElement");
        return;
    }
    if (value) {
        bool ok;
        // Without substitution the value may still hold entity references, which have to become
        // nodes of their own. Otherwise it is plain text.
        if (!ctxt->substituteEntities && !ctxt->htmlMode) {
            ok = valueAsList(ctxt, ret, value, xmlStrlen(value));
        } else {
            ok = valueAsText(ctxt, ret, value, xmlStrlen(value));
        }
        if (!ok) return;
    }
    if (!ctxt->htmlMode && checksDtd(ctxt)) {
        if (value) validateAttribute(ctxt, ret, nsPrefix, name, value, xmlStrlen(value));
        return;
    }
    if (registersIds(ctxt)) registerIdOrRef(ctxt, ret, nsPrefix, name);
}

// Whether the tag's pairs already name the attribute.
bool pairsHave(const xmlChar **atts, const xmlChar *fullname) {
    if (!atts) return false;
    // Names sit at even positions and their values after them, and a NULL name ends the array.
    // Only names may end the loop, because a value can itself be NULL.
    for (int i = 0; atts[i]; i += 2)
        if (xmlStrEqual(atts[i], fullname)) return true;
    return false;
}

// The defaults the DTD gives an element's SAX1 start tag.
void addDefaults(xmlParserCtxtPtr ctxt, const xmlChar *name, const xmlChar *prefix,
                 const xmlChar **atts) {
    xmlDocPtr doc = ctxt->document;
    // The internal subset is handled before the external one, and either may lack a declaration
    // for this element.
    for (int pass = 0; pass < 2; pass++) {
        xmlDtdPtr dtd = pass == 0 ? doc->intSubset : doc->extSubset;
        if (!dtd) continue;
        xmlElementPtr decl = xmlGetDtdQElementDesc(dtd, name, prefix);
        if (!decl) continue;
        for (xmlAttributePtr a = decl->attributes; a; a = a->nextInElement) {
            if (!a->defaultValue) continue;
            bool owned = false;
            const xmlChar *full = a->prefix ? nullptr : a->name;
            xmlChar *built = nullptr;
            if (a->prefix) {
                built = xmlStrdup(a->prefix);
                built = xmlStrcat(built, ux(":"));
                built = xmlStrcat(built, a->name);
                if (!built) {
                    errMemory(ctxt, "xmlSAX2StartElement");
                    return;
                }
                full = built;
                owned = true;
            }
            // An attribute written in the tag takes precedence over its default.
            bool present = pairsHave(atts, full);
            // A standalone document must not depend on defaults from outside. The error is raised
            // only when the external subset alone declares the attribute, and it does not hang on
            // whether the default is then added.
            if (pass == 1 && !present && ctxt->validate && doc->standalone == 1 &&
                !xmlGetDtdQAttrDesc(doc->intSubset, a->elementName, a->name, a->prefix))
                xmlValidityErr(ctxt, XML_VALID_ERR_STANDALONE_DEFAULT,
                               "standalone: attribute %s on %s defaulted from external subset\n",
                               full, a->elementName);
            // Defaulted namespace declarations are added whatever the flags say, since prefixes
            // could not be resolved without them. Other defaults are added only when attribute
            // completion was asked for.
            bool wanted = (a->prefix && xmlStrEqual(a->prefix, ux("xmlns"))) ||
                          (!a->prefix && xmlStrEqual(a->name, ux("xmlns"))) ||
                          (ctxt->loadSubsetFlags & kCompleteAttrs);
            if (wanted && !present) {
                // A redeclaration in the internal subset wins over the
                // external one.
                xmlAttributePtr tst = xmlGetDtdQAttrDesc(doc->intSubset, a->elementName, a->name, a->prefix);
                // On the first pass the lookup finds the declaration itself, so tst == a holds. On
                // the second, any hit means the internal subset declares the attribute too, and
                // the external default is dropped.
                if (!tst || tst == a) addAttribute1(ctxt, full, a->defaultValue);
            }
            if (owned) xmlFree(built);
        }
    }
}

}  // namespace

namespace ostrel::sax2 {

bool registersIds(const xmlParserCtxt *ctxt) {
    if (ctxt->loadSubsetFlags & kSkipIds) return false;
    // Without substitution the parsingExternal state decides. With it, attributes met while a
    // subset is being read are left out.
    if (!ctxt->substituteEntities) return ctxt->parsingExternal != 2;
    return ctxt->inSubset == 0;
}

void registerIdOrRef(xmlParserCtxtPtr ctxt, xmlAttrPtr attr, const xmlChar *prefix,
                     const xmlChar *localname) {
    xmlNodePtr text = attr->children;
    // Only a value that is one text node can be registered. An empty value has no child, and one
    // with entity references has several nodes or a node of another type.
    if (!text || text->type != XML_TEXT_NODE || text->next || !text->content) return;
    xmlDocPtr doc = ctxt->document;
    const xmlChar *content = text->content;
    // xml:id is an ID by its name alone, with no declaration needed. The first characters are
    // compared before the full strings, which spares most attributes the two calls. A value that
    // is no NCName, such as "1a", is reported but still registered.
    if (prefix && prefix[0] == 'x' && xmlStrEqual(prefix, ux("xml")) && localname[0] == 'i' &&
        xmlStrEqual(localname, ux("id"))) {
        if (xmlValidateNCName(content, 1) != 0)
            xmlValidityErr(ctxt, XML_VALID_ERR_XML_ID_VALUE, "xml:id : attribute value %s is not an NCName\n",
                           content, nullptr);
        xmlAddID(&ctxt->validationContext, doc, content, attr);
    } else if (xmlIsID(doc, attr->parent, attr)) {
        // For other names the DTD decides, and an attribute is tried as a reference only when it
        // is not an ID.
        xmlAddID(&ctxt->validationContext, doc, content, attr);
    } else if (xmlIsRef(doc, attr->parent, attr)) {
        xmlAddRef(&ctxt->validationContext, doc, content, attr);
    }
}

void checkDtdPresent(xmlParserCtxtPtr ctxt, int code) {
    xmlDocPtr doc = ctxt->document;
    if (!ctxt->validate || !doc || doc->extSubset) return;
    xmlDtdPtr dtd = doc->intSubset;
    // An internal subset counts only if it declares something. A bare document type with a name
    // and nothing else leaves all four tables empty and is treated like no DTD.
    if (dtd && (dtd->elements || dtd->attributes || dtd->entities || dtd->notations)) return;
    xmlValidityErr(ctxt, code, "Validation failed: no DTD found !", nullptr, nullptr);
    // Turning validation off keeps the message from being repeated at each following element, and
    // makes validateDtdOnce return at once.
    ctxt->validate = 0;
}

void validateDtdOnce(xmlParserCtxtPtr ctxt) {
    // The flag is set after the first run whatever its outcome, so later start tags pass straight
    // through.
    if (!ctxt->validate || (ctxt->validationContext.flags & XML_VCTXT_DTD_DONE)) return;
    int chk = xmlValidateDtdFinal(&ctxt->validationContext, ctxt->document);
    // Zero means the DTD is invalid, and a negative result also clears wellFormed. The root check
    // follows either way, and needs the root element to be in the tree by now.
    if (chk <= 0) ctxt->valid = 0;
    if (chk < 0) ctxt->wellFormed = 0;
    ctxt->valid &= xmlValidateRoot(&ctxt->validationContext, ctxt->document);
    ctxt->validationContext.flags |= XML_VCTXT_DTD_DONE;
}

}  // namespace ostrel::sax2

extern "C" {

void xmlSAX2StartElementNs(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                           const xmlChar *URI, int nb_namespaces, const xmlChar **namespaces,
                           int nb_attributes, int nb_defaulted, const xmlChar **attributes) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !localname || !ctxt->document) return;
    xmlDocPtr doc = ctxt->document;
    xmlNodePtr parent = ctxt->currentNode;
    checkDtdPresent(ctxt, XML_VALID_ERR_NO_DTD);

    // An unbound prefix stays part of the element's name.
    bool owned = false;
    const xmlChar *name = localname;
    // A prefix without a URI was not bound to a namespace. The joined name may be a heap string,
    // which newElementNode eats.
    if (prefix && !URI) {
        name = qualifiedName(ctxt, prefix, localname, &owned);
        if (!name) {
            errMemory(ctxt, "xmlSAX2StartElementNs");
            return;
        }
    }
    xmlNodePtr ret = newElementNode(ctxt, doc, name, owned, true, "xmlSAX2StartElementNs");
    if (!ret) return;
    if (ctxt->recordLineNumbers) ret->line = cappedLine(inputLine(ctxt));
    // A root is attached to the document at once, while a nested element waits until the push has
    // succeeded. The failure paths below unlink according to this difference.
    if (!parent) tree::appendChild(reinterpret_cast<xmlNodePtr>(doc), ret);

    xmlNs *lastNs = nullptr;
    for (int i = 0; i < nb_namespaces; i++) {
        // The array holds pairs, so declaration i has its prefix at 2i and its URI at 2i + 1.
        const xmlChar *pref = namespaces[2 * i];
        const xmlChar *uri = namespaces[2 * i + 1];
        // Made without an owner and chained by hand, which keeps the declarations in document
        // order and avoids a walk through the list for each new one.
        xmlNsPtr ns = xmlNewNs(nullptr, uri, pref);
        if (!ns) {
            // Only a root is in the tree at this point. Freeing the element also releases the
            // declarations already chained to it.
            if (!parent) xmlUnlinkNode(ret);
            xmlFreeNode(ret);
            errMemory(ctxt, "xmlSAX2StartElementNs");
            return;
        }
        if (lastNs)
            lastNs->next = ns;
        else
            ret->nsDefs = ns;
        lastNs = ns;
        // The first declaration with the element's own prefix gives its namespace. Two NULL
        // prefixes compare as equal, so a default declaration matches an unprefixed element.
        if (URI && !ret->ns && xmlStrEqual(pref, prefix)) ret->ns = ns;
        if (!ctxt->htmlMode && checksDtd(ctxt))
            ctxt->valid &= xmlValidateOneNamespace(&ctxt->validationContext, doc, ret, prefix, ns,
                                                   uri);
    }
    if (!pushElement(ctxt, ret)) return;
    if (parent) linkElement(ctxt, parent, ret);
    // The parser's namespace index remembers these records, so prefixes
    // below resolve without walking the ancestors' declarations.
    nsRecordDeclarations(ctxt, namespaces, ret->nsDefs, nb_namespaces);

    // Defaulted attributes stand at the end of the array, so lowering the count drops them: of 5
    // attributes with 2 defaulted, the first 3 remain.
    if (nb_defaulted > 0 && !(ctxt->loadSubsetFlags & kCompleteAttrs))
        nb_attributes -= nb_defaulted;

    if (URI && !ret->ns) {
        // The prefix was not declared on this tag, so it must come from an ancestor. The index is
        // asked first and then the tree, starting at the parent. Only the built-in xml prefix is
        // also looked up from the element itself, which works for a root without a parent.
        xmlNsPtr ns = nsInScopeRecord(ctxt, prefix);
        if (!ns) ns = xmlSearchNs(doc, parent, prefix);
        if (!ns && xmlStrEqual(prefix, ux("xml"))) ns = xmlSearchNs(doc, ret, prefix);
        if (ns) {
            ret->ns = ns;
        } else {
            xmlNewNs(ret, nullptr, prefix);
            if (prefix)
                warnNs(ctxt, XML_NS_ERR_UNDEFINED_NAMESPACE,
                       "Namespace prefix %s was not found\n", prefix);
            else
                warnNs(ctxt, XML_NS_ERR_UNDEFINED_NAMESPACE,
                       "Namespace default prefix was not found\n", nullptr);
        }
    }

    xmlAttrPtr tail = ret->properties;
    while (tail && tail->next) tail = tail->next;
    // A failure that disables SAX during one attribute also stops the rest.
    for (int j = 0; j < nb_attributes && !ctxt->saxDisabled; j++) {
        // Each attribute takes five slots: local name, prefix, URI, start of value and end of
        // value. The third one (j = 2) therefore begins at slot 10.
        const xmlChar **a = attributes + 5 * j;
        if (a[1] && !a[2]) {
            bool built = false;
            const xmlChar *full = qualifiedName(ctxt, a[1], a[0], &built);
            if (!full) {
                errMemory(ctxt, "xmlSAX2StartElementNs");
                return;
            }
            // An unbound prefix becomes part of the name, and NULL is passed as the prefix so that
            // no namespace is searched for.
            addAttributeNs(ctxt, full, nullptr, a[3], a[4], built, &tail);
        } else {
            addAttributeNs(ctxt, a[0], a[1], a[3], a[4], false, &tail);
        }
    }
    // This comes last because the root check needs the root in place.
    validateDtdOnce(ctxt);
}

void xmlSAX2EndElementNs(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    xmlParserCtxtPtr ctxt = context(ctx);
    // The names passed in are ignored. The element that ends is the context's current node, so
    // starts and ends must be balanced.
    if (ctxt) endElement(ctxt);
}

void xmlSAX2StartElement(void *ctx, const xmlChar *fullname, const xmlChar **atts) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !fullname || !ctxt->document) return;
    xmlDocPtr doc = ctxt->document;
    xmlNodePtr parent = ctxt->currentNode;
    checkDtdPresent(ctxt, XML_ERR_NO_DTD);

    xmlChar *prefix = nullptr;
    // HTML names are not split, so a colon stays in the name. For XML both parts are heap strings:
    // the name is eaten by newElementNode and the prefix is freed by the guard.
    xmlChar *name = ctxt->htmlMode ? xmlStrdup(fullname) : xmlSplitQName(ctxt, fullname, &prefix);
    if (!name) {
        errMemory(ctxt, "xmlSAX2StartElement");
        return;
    }
    ScopeGuard prefixGuard([&] { xmlFree(prefix); });
    xmlNodePtr ret = newElementNode(ctxt, doc, name, true, false, "xmlSAX2StartElement");
    if (!ret) return;
    if (!parent) tree::appendChild(reinterpret_cast<xmlNodePtr>(doc), ret);
    if (ctxt->recordLineNumbers) ret->line = cappedLine(inputLine(ctxt));
    // The push comes before the attributes because addAttribute1 and declareNs work on the
    // context's current node.
    if (!pushElement(ctxt, ret)) return;
    if (parent) linkElement(ctxt, parent, ret);

    if (!ctxt->htmlMode) {
        // Defaults are added before the tag's own attributes, and atts is passed along so that
        // those the tag writes itself are skipped. Defaulted declarations are then in place for
        // the prefix lookups below.
        if (doc->intSubset || doc->extSubset) addDefaults(ctxt, ret->name, prefix, atts);
        // Declarations first, so the element's and attributes' prefixes
        // resolve against them.
        if (atts)
            for (int i = 0; atts[i] && !ctxt->saxDisabled; i += 2)
                if (isNsDecl(atts[i])) addAttribute1(ctxt, atts[i], atts[i + 1]);
        // A NULL prefix finds the default namespace in scope. The second search begins at the
        // parent and is made only for a prefixed name.
        xmlNsPtr ns = xmlSearchNs(doc, ret, prefix);
        if (!ns && prefix && parent) ns = xmlSearchNs(doc, parent, prefix);
        if (!ns && prefix) {
            // An unknown prefix is declared on the element without a URI and draws a warning. The
            // test below then leaves the element without a namespace, because that record has no
            // href.
            ns = xmlNewNs(ret, nullptr, prefix);
            warnNs(ctxt, XML_NS_ERR_UNDEFINED_NAMESPACE, "Namespace prefix %s is not defined\n",
                   prefix);
        }
        // An empty href without a prefix comes from xmlns="", which cancels the default namespace,
        // so the element is given none.
        if (ns && ns->href && (ns->href[0] || ns->prefix)) xmlSetNs(ret, ns);
    }
    // Declarations were handled above for XML and are skipped here. HTML has no namespace step, so
    // all of its attributes are added in this loop, those named like declarations included.
    if (atts)
        for (int i = 0; atts[i] && !ctxt->saxDisabled; i += 2)
            if (ctxt->htmlMode || !isNsDecl(atts[i])) addAttribute1(ctxt, atts[i], atts[i + 1]);
    validateDtdOnce(ctxt);
}

void xmlSAX2EndElement(void *ctx, const xmlChar *) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (ctxt) endElement(ctxt);
}

}  // extern "C"
