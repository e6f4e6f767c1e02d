// The text reader's view of the current node: its attribute sequence
// (namespace declarations first, then attributes), the node accessors,
// and the serialization of the current node.
#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/reader.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <cstring>

#include "core/error.hpp"
#include "stream/reader_internal.hpp"
#include "text/buf.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::reader;

namespace {


// Presents the reader's current position as a node with a name, value, attributes and serialized
// form. Accessors look at attributeCursor if it is set, else at node; the move functions change
// only that cursor, and xmlTextReaderMoveToElement clears it. Attributes exist only while the
// cursor stands on an element's start, so the end and backtrack states hide them from lookups and
// moves. Const accessors return borrowed strings from the dictionary, the tree or a scratch
// buffer, while the others return copies the caller frees. Functions that need a whole subtree
// call xmlTextReaderExpand first, as parts of it may not be read yet.
bool isElementView(const xmlTextReader *r) {
    return r->node && r->node->type == XML_ELEMENT_NODE && r->state != kEnd &&
           r->state != kBacktrack;
}

// Namespace declarations travel as node pointers but are xmlNs records, so only type may be read
// through such a pointer. Code has to ask isDecl, or switch on type, before it touches another
// field; asNs then gives the real view.
bool isDecl(const xmlNode *n) { return n && n->type == XML_NAMESPACE_DECL; }
const xmlNs *asNs(const xmlNode *n) { return reinterpret_cast<const xmlNs *>(n); }
xmlNodePtr nsAsNode(xmlNs *ns) { return reinterpret_cast<xmlNodePtr>(ns); }
xmlNodePtr attrAsNode(xmlAttr *a) { return reinterpret_cast<xmlNodePtr>(a); }

// The no-th entry of the element's attribute sequence, or NULL.
xmlNodePtr attributeAt(xmlTextReader *r, int no) {
    if (!isElementView(r) || no < 0) return nullptr;
    int i = 0;
    // The index runs on from the declarations into the attributes. With two declarations and three
    // attributes, 0 and 1 are declarations, 2 is the first attribute and 5 gives null.
    for (xmlNs *ns = r->node->nsDefs; ns; ns = ns->next, ++i)
        if (i == no) return nsAsNode(ns);
    for (xmlAttr *a = r->node->properties; a; a = a->next, ++i)
        if (i == no) return attrAsNode(a);
    return nullptr;
}

// The declaration of prefix (NULL: the default namespace) on the element.
xmlNs *declarationOf(xmlTextReader *r, const xmlChar *prefix) {
    for (xmlNs *ns = r->node->nsDefs; ns; ns = ns->next)
        if (prefix ? xmlStrEqual(ns->prefix, prefix) : !ns->prefix) return ns;
    return nullptr;
}

// The attribute a qualified or plain name selects, as a node (namespace
// declarations included).
xmlNodePtr findByName(xmlTextReader *r, const xmlChar *name, bool plainNoNs) {
    if (!isElementView(r) || !name) return nullptr;
    // The bare name xmlns selects the default namespace declaration, which is not in the attribute
    // list.
    if (xmlStrEqual(name, ux("xmlns"))) return nsAsNode(declarationOf(r, nullptr));
    int len = 0;
    const xmlChar *local = xmlSplitQName3(name, &len);
    // A name without a colon is compared with local names. With plainNoNs set, a prefixed
    // attribute is passed over: for p:id="1", the name "id" finds the value through
    // xmlTextReaderGetAttribute, while xmlTextReaderMoveToAttribute returns 0.
    if (!local) {
        for (xmlAttr *a = r->node->properties; a; a = a->next)
            if (xmlStrEqual(a->name, name) && (!plainNoNs || !a->ns || !a->ns->prefix))
                return attrAsNode(a);
        return nullptr;
    }
    // The split gives the prefix length: for "p:id", len is 1 and local points at "id". The prefix
    // has to be copied because it is not terminated inside name.
    xmlChar *prefix = xmlStrndup(name, len);
    if (!prefix) return nullptr;
    xmlNodePtr found = nullptr;
    if (xmlStrEqual(prefix, ux("xmlns"))) {
        found = nsAsNode(declarationOf(r, local));
    } else if (xmlNs *ns = xmlSearchNs(r->node->doc, r->node, prefix)) {
        // Namespaces are compared by URI and not by prefix, so "p:id" also finds q:id if both
        // prefixes are bound to the same URI.
        for (xmlAttr *a = r->node->properties; a; a = a->next)
            if (xmlStrEqual(a->name, local) && a->ns && xmlStrEqual(a->ns->href, ns->href)) {
                found = attrAsNode(a);
                break;
            }
    }
    xmlFree(prefix);
    return found;
}

xmlNodePtr findByNs(xmlTextReader *r, const xmlChar *local, const xmlChar *uri) {
    if (!isElementView(r) || !local) return nullptr;
    if (xmlStrEqual(uri, ux(kXmlnsNamespace))) {
        // Within the xmlns namespace the local name is the declared prefix, and "xmlns" itself
        // stands for the default declaration.
        bool dflt = xmlStrEqual(local, ux("xmlns"));
        return nsAsNode(declarationOf(r, dflt ? nullptr : local));
    }
    for (xmlAttr *a = r->node->properties; a; a = a->next) {
        if (!xmlStrEqual(a->name, local)) continue;
        // A null URI asks for attributes in no namespace and does not mean that any namespace will
        // do.
        if (uri ? (a->ns && xmlStrEqual(a->ns->href, uri)) : !a->ns) return attrAsNode(a);
    }
    return nullptr;
}

// The value of an attribute-sequence entry, allocated.
xmlChar *valueOf(xmlNodePtr n) {
    if (isDecl(n)) return xmlStrdup(asNs(n)->href);
    if (!n) return nullptr;
    xmlChar *v = xmlNodeListGetString(n->doc, n->children, 1);
    // An attribute with an empty value has to give an empty string, because callers take null to
    // mean that the attribute is absent.
    return v ? v : xmlStrdup(ux(""));
}

// xml:space in effect at an element: 1 "preserve", 0 "default", -1 none
// (the rule of xmlNodeGetSpacePreserve, checked here without building
// strings: blank text asks it of its parent for every node).
int spacePreserve(const xmlNode *n) {
    for (; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        for (const xmlAttr *a = n->properties; a; a = a->next) {
            // The first letter is compared before the string calls, which rejects other attributes
            // cheaply.
            if (!a->ns || a->name[0] != 's' || !xmlStrEqual(a->name, ux("space")) ||
                !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE))
                continue;
            const xmlNode *t = a->children;
            if (t && t->type == XML_TEXT_NODE && !t->next) {
                // A single text child can be compared in place. A value that is neither word
                // decides nothing, and the search goes on to the parent element.
                if (xmlStrEqual(t->content, ux("preserve"))) return 1;
                if (xmlStrEqual(t->content, ux("default"))) return 0;
            } else {
                return xmlNodeGetSpacePreserve(n);  // a value in pieces
            }
        }
    }
    return -1;
}

int depthOf(const xmlTextReader *r) {
    xmlNodePtr c = r->attributeCursor;
    if (!c) return r->depth;
    // An attribute counts as a child of its element and its value text as a child of the
    // attribute: at element depth 3 they report 4 and 5.
    if (c->type == XML_ATTRIBUTE_NODE || c->type == XML_NAMESPACE_DECL) return r->depth + 1;
    return r->depth + 2;
}

xmlChar *dupOrNull(const xmlChar *s) { return s ? xmlStrdup(s) : nullptr; }

// Serializes a copy of node (in doc) into buf.
bool dumpCopy(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr node) {
    // A DTD has its own copy function, and the result is cast back so that both kinds can be
    // dumped and freed alike.
    xmlNodePtr copy = node->type == XML_DTD_NODE
                          ? reinterpret_cast<xmlNodePtr>(xmlCopyDtd(reinterpret_cast<xmlDtdPtr>(node)))
                          : xmlDocCopyNode(node, doc, 1);
    if (!copy) return false;
    // A copy without a document of its own is dumped against doc. The copy is temporary and freed
    // whether or not the dump succeeded.
    int rc = xmlNodeDump(buf, copy->doc ? copy->doc : doc, copy, 0, 0);
    xmlFreeNode(copy);
    return rc >= 0;
}

xmlChar *takeBuffer(xmlBufferPtr buf, bool ok) {
    // Consumes buf in every case, so the caller must not use or free it afterwards. A false ok
    // throws away partial output and returns null.
    xmlChar *r = ok ? xmlStrdup(xmlBufferContent(buf)) : nullptr;
    xmlBufferFree(buf);
    return r;
}

// Text and CDATA content of node's descendants appended to buf.
void collectText(xmlBufPtr buf, xmlNodePtr node) {
    xmlNodePtr n = node->children;
    // Walks in document order without recursion, so deep nesting costs no stack. For an element
    // holding x, a child with y, and z, the buffer receives xyz. An empty element leaves the loop
    // at once, as n starts out null.
    while (n && n != node) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            xmlBufCat(buf, n->content);
        } else if (n->children && n->type != XML_ENTITY_REF_NODE) {
            n = n->children;
            continue;
        }
        while (n != node && !n->next) n = n->parent;
        // The climb above stops either at a node with a next sibling or back at node, and in the
        // second case the loop condition ends the walk.
        if (n != node) n = n->next;
    }
}

}  // namespace

extern "C" {

// --- attributes ---------------------------------------------------------------

int xmlTextReaderAttributeCount(xmlTextReaderPtr r) {
    if (!r || !isElementView(r)) return 0;
    // Counts the same sequence that attributeAt indexes, so valid indexes run from 0 to this count
    // minus 1.
    int n = 0;
    for (xmlNs *ns = r->node->nsDefs; ns; ns = ns->next) ++n;
    for (xmlAttr *a = r->node->properties; a; a = a->next) ++n;
    return n;
}

int xmlTextReaderHasAttributes(xmlTextReaderPtr r) {
    if (!r || !r->node) return 0;
    xmlNodePtr n = inspected(r);
    // Only the node is examined and not the cursor state, so an element with attributes still
    // answers 1 at its end. With the cursor on an attribute the answer is 0.
    return n->type == XML_ELEMENT_NODE && (n->properties || n->nsDefs) ? 1 : 0;
}

xmlChar *xmlTextReaderGetAttributeNo(xmlTextReaderPtr r, int no) {
    // The value getters work only from the element itself. Once the cursor is on an attribute they
    // return null until xmlTextReaderMoveToElement is called.
    if (!r || r->attributeCursor) return nullptr;
    return valueOf(attributeAt(r, no));
}

xmlChar *xmlTextReaderGetAttribute(xmlTextReaderPtr r, const xmlChar *name) {
    if (!r || r->attributeCursor) return nullptr;
    return valueOf(findByName(r, name, false));
}

xmlChar *xmlTextReaderGetAttributeNs(xmlTextReaderPtr r, const xmlChar *localName,
                                     const xmlChar *namespaceURI) {
    if (!r || r->attributeCursor) return nullptr;
    return valueOf(findByNs(r, localName, namespaceURI));
}

int xmlTextReaderMoveToAttributeNo(xmlTextReaderPtr r, int no) {
    if (!r) return -1;
    xmlNodePtr n = attributeAt(r, no);
    // On a miss the cursor stays where it was, so the caller can go on from the old position. The
    // other move functions do the same.
    if (!n) return 0;
    r->attributeCursor = n;
    return 1;
}

int xmlTextReaderMoveToAttribute(xmlTextReaderPtr r, const xmlChar *name) {
    if (!r || !name) return -1;
    xmlNodePtr n = findByName(r, name, true);
    if (!n) return 0;
    r->attributeCursor = n;
    return 1;
}

int xmlTextReaderMoveToAttributeNs(xmlTextReaderPtr r, const xmlChar *localName,
                                   const xmlChar *namespaceURI) {
    if (!r || !localName) return -1;
    xmlNodePtr n = findByNs(r, localName, namespaceURI);
    if (!n) return 0;
    r->attributeCursor = n;
    return 1;
}

int xmlTextReaderMoveToFirstAttribute(xmlTextReaderPtr r) {
    if (!r) return -1;
    xmlNodePtr n = attributeAt(r, 0);
    if (!n) return 0;
    r->attributeCursor = n;
    return 1;
}

int xmlTextReaderMoveToNextAttribute(xmlTextReaderPtr r) {
    if (!r) return -1;
    if (!isElementView(r)) return 0;
    xmlNodePtr c = r->attributeCursor;
    // From the element itself, the next attribute is the first one, so a loop over this call alone
    // visits the whole sequence.
    if (!c) return xmlTextReaderMoveToFirstAttribute(r);
    xmlNodePtr next = nullptr;
    if (isDecl(c)) {
        xmlNs *ns = reinterpret_cast<xmlNs *>(c);
        // After the last declaration the sequence continues with the first attribute. If there is
        // none, next is null and the cursor stays on the declaration.
        next = ns->next ? nsAsNode(ns->next) : attrAsNode(r->node->properties);
    } else if (c->type == XML_ATTRIBUTE_NODE) {
        next = attrAsNode(reinterpret_cast<xmlAttr *>(c)->next);
    }
    if (!next) return 0;
    r->attributeCursor = next;
    return 1;
}

int xmlTextReaderMoveToElement(xmlTextReaderPtr r) {
    if (!r) return -1;
    if (!r->node || r->node->type != XML_ELEMENT_NODE) return 0;
    // Returns 0 when the cursor was on the element already, so 1 tells that it has moved.
    if (!r->attributeCursor) return 0;
    r->attributeCursor = nullptr;
    return 1;
}

int xmlTextReaderReadAttributeValue(xmlTextReaderPtr r) {
    if (!r) return -1;
    xmlNodePtr c = r->attributeCursor;
    if (!c || !r->node) return 0;
    if (isDecl(c)) {
        const xmlNs *ns = asNs(c);
        // A declaration has no child nodes to step into, so one text node is made to carry its
        // URI. The reader keeps that node and refills it for the next declaration, which replaces
        // the content read from it before.
        if (r->fakeText) {
            xmlNodeSetContent(r->fakeText, ns->href);
        } else {
            r->fakeText = xmlNewDocText(r->node->doc, ns->href);
            if (!r->fakeText) return -1;
        }
        // The text stands for the declaration's value; it hangs under no
        // node, so walks from it stop at once.
        r->attributeCursor = r->fakeText;
        return 1;
    }
    // The first call steps from the attribute to its first child, the later ones to the next
    // sibling. A value made of three nodes gives 1, 1, 1 and then 0; an empty value gives 0 at
    // once.
    if (c->type == XML_ATTRIBUTE_NODE) {
        if (!c->children) return 0;
        r->attributeCursor = c->children;
        return 1;
    }
    if (c == r->fakeText) return 0;
    if (!c->next) return 0;
    r->attributeCursor = c->next;
    return 1;
}

int xmlTextReaderIsNamespaceDecl(xmlTextReaderPtr r) {
    if (!r || !r->node) return -1;
    return isDecl(inspected(r)) ? 1 : 0;
}

xmlChar *xmlTextReaderLookupNamespace(xmlTextReaderPtr r, const xmlChar *prefix) {
    if (!r || !r->node) return nullptr;
    // A null prefix asks for the default namespace. The search starts at the element and covers
    // its ancestors, even when the cursor is on an attribute.
    xmlNs *ns = xmlSearchNs(r->node->doc, r->node, prefix);
    return ns ? xmlStrdup(ns->href) : nullptr;
}

// --- node information -------------------------------------------------------------

int xmlTextReaderNodeType(xmlTextReaderPtr r) {
    if (!r || !r->node) return XML_READER_NODE_NONE;
    xmlNodePtr n = inspected(r);
    switch (n->type) {
        case XML_ELEMENT_NODE:
            // One element is visited twice, and only the cursor state tells its start from its
            // end.
            return r->state == kEnd || r->state == kBacktrack ? XML_READER_NODE_END_ELEMENT
                                                               : XML_READER_NODE_ELEMENT;
        case XML_NAMESPACE_DECL:
        case XML_ATTRIBUTE_NODE:
            return XML_READER_NODE_ATTRIBUTE;
        case XML_TEXT_NODE:
            // Blank text is significant only where xml:space is "preserve"; "default" (0) and no
            // setting (-1) both give plain whitespace. Blank text in an attribute value is plain
            // too, since its parent is no element and the search ends at once.
            if (xmlIsBlankNode(n))
                return spacePreserve(n->parent) == 1 ? XML_READER_NODE_SIGNIFICANT_WHITESPACE
                                                       : XML_READER_NODE_WHITESPACE;
            return XML_READER_NODE_TEXT;
        case XML_CDATA_SECTION_NODE: return XML_READER_NODE_CDATA;
        case XML_ENTITY_REF_NODE: return XML_READER_NODE_ENTITY_REFERENCE;
        case XML_ENTITY_NODE: return XML_READER_NODE_ENTITY;
        case XML_PI_NODE: return XML_READER_NODE_PROCESSING_INSTRUCTION;
        case XML_COMMENT_NODE: return XML_READER_NODE_COMMENT;
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            return XML_READER_NODE_DOCUMENT;
        case XML_DOCUMENT_FRAG_NODE: return XML_READER_NODE_DOCUMENT_FRAGMENT;
        case XML_NOTATION_NODE: return XML_READER_NODE_NOTATION;
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DTD_NODE:
            return XML_READER_NODE_DOCUMENT_TYPE;
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END:
            return XML_READER_NODE_NONE;
        default:
            return -1;
    }
}

int xmlTextReaderIsEmptyElement(xmlTextReaderPtr r) {
    if (!r || !r->node || r->attributeCursor) return 0;
    xmlNodePtr n = r->node;
    if (n->type != XML_ELEMENT_NODE || n->children || r->state == kEnd) return 0;
    // When walking a tree or inside included content, having no children is enough, so a start and
    // end tag with nothing between them also count as empty. When reading input, a missing child
    // may just not have arrived, so the mark on the node decides.
    if (r->walkDocument || r->inXInclude > 0) return 1;
    return (n->extra & kMarkEmpty) ? 1 : 0;
}

int xmlTextReaderDepth(xmlTextReaderPtr r) {
    if (!r || !r->node) return -1;
    return depthOf(r);
}

int xmlTextReaderHasValue(xmlTextReaderPtr r) {
    if (!r || !r->node) return -1;
    switch (inspected(r)->type) {
        case XML_ATTRIBUTE_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
        case XML_NAMESPACE_DECL:
            return 1;
        default:
            return 0;
    }
}

// These three answers are fixed for any reader; only a null reader gives -1.
int xmlTextReaderIsDefault(xmlTextReaderPtr r) { return r ? 0 : -1; }
int xmlTextReaderQuoteChar(xmlTextReaderPtr r) { return r ? '"' : -1; }
int xmlTextReaderNormalization(xmlTextReaderPtr r) { return r ? 1 : -1; }

const xmlChar *xmlTextReaderConstLocalName(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlNodePtr n = inspected(r);
    if (isDecl(n)) {
        const xmlNs *ns = asNs(n);
        return intern(r, ns->prefix ? ns->prefix : ux("xmlns"));
    }
    // Other node types have no prefix to strip, so their local name is the full name, such as
    // "#text".
    if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE)
        return xmlTextReaderConstName(r);
    return intern(r, n->name);
}

const xmlChar *xmlTextReaderConstName(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlNodePtr n = inspected(r);
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
            if (!n->ns || !n->ns->prefix) return intern(r, n->name);
            // The joined name exists nowhere in the tree, so the dictionary builds and keeps it.
            // That makes it a borrowed string which the caller must not free.
            return xmlDictQLookup(r->dict, n->ns->prefix, n->name);
        case XML_TEXT_NODE: return intern(r, ux("#text"));
        case XML_CDATA_SECTION_NODE: return intern(r, ux("#cdata-section"));
        case XML_COMMENT_NODE: return intern(r, ux("#comment"));
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            return intern(r, ux("#document"));
        case XML_DOCUMENT_FRAG_NODE: return intern(r, ux("#document-fragment"));
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE:
        case XML_PI_NODE:
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DTD_NODE:
        case XML_NOTATION_NODE:
            return intern(r, n->name);
        case XML_NAMESPACE_DECL: {
            const xmlNs *ns = asNs(n);
            if (!ns->prefix) return intern(r, ux("xmlns"));
            // A declaration of prefix p is named "xmlns:p"; the default one is just "xmlns".
            return xmlDictQLookup(r->dict, ux("xmlns"), ns->prefix);
        }
        default:
            return nullptr;
    }
}

const xmlChar *xmlTextReaderConstPrefix(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlNodePtr n = inspected(r);
    if (isDecl(n)) return asNs(n)->prefix ? intern(r, ux("xmlns")) : nullptr;
    if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE) return nullptr;
    // An element in a default namespace has ns set but no prefix, and intern passes that null
    // through.
    return n->ns ? intern(r, n->ns->prefix) : nullptr;
}

const xmlChar *xmlTextReaderConstNamespaceUri(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlNodePtr n = inspected(r);
    if (isDecl(n)) return intern(r, ux(kXmlnsNamespace));
    if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE) return nullptr;
    return n->ns ? intern(r, n->ns->href) : nullptr;
}

const xmlChar *xmlTextReaderConstBaseUri(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlChar *base = xmlNodeGetBase(nullptr, r->node);
    if (!base) return nullptr;
    // The base is a fresh allocation, so it is interned to give the caller a borrowed string, and
    // the original can then be freed at once.
    const xmlChar *s = intern(r, base);
    xmlFree(base);
    return s;
}

const xmlChar *xmlTextReaderConstXmlLang(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlChar *lang = xmlNodeGetLang(r->node);
    if (!lang) return nullptr;
    const xmlChar *s = intern(r, lang);
    xmlFree(lang);
    return s;
}

const xmlChar *xmlTextReaderConstString(xmlTextReaderPtr r, const xmlChar *str) {
    if (!r) return nullptr;
    return intern(r, str);
}

const xmlChar *xmlTextReaderConstValue(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlNodePtr n = inspected(r);
    switch (n->type) {
        case XML_NAMESPACE_DECL:
            return asNs(n)->href;
        case XML_ATTRIBUTE_NODE: {
            // A value in a single text node is returned straight from the tree, without a copy.
            if (n->children && n->children->type == XML_TEXT_NODE && !n->children->next)
                return n->children->content ? n->children->content : ux("");
            // A value in several pieces is assembled in the scratch buffer, which the next such
            // call empties. The pointer is therefore good only until then, and the buffer must be
            // emptied first or the values would run together.
            xmlBufEmpty(r->scratchBuffer);
            xmlChar *v = xmlNodeListGetString(n->doc, n->children, 1);
            if (v) {
                xmlBufCat(r->scratchBuffer, v);
                xmlFree(v);
            }
            const xmlChar *s = xmlBufContent(r->scratchBuffer);
            return s ? s : ux("");
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            return n->content;
        default:
            return nullptr;
    }
}

// Generates the allocating form of a const accessor: a null stays null, anything else is copied
// for the caller to free.
#define OSTREL_READER_DUP(NAME, CONST) \
    xmlChar *NAME(xmlTextReaderPtr r) { return dupOrNull(CONST(r)); }

OSTREL_READER_DUP(xmlTextReaderName, xmlTextReaderConstName)
OSTREL_READER_DUP(xmlTextReaderLocalName, xmlTextReaderConstLocalName)
OSTREL_READER_DUP(xmlTextReaderPrefix, xmlTextReaderConstPrefix)
OSTREL_READER_DUP(xmlTextReaderNamespaceUri, xmlTextReaderConstNamespaceUri)

xmlChar *xmlTextReaderBaseUri(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    // The library call already returns an allocated string, so it goes straight to the caller
    // without passing through the dictionary.
    return xmlNodeGetBase(nullptr, r->node);
}

xmlChar *xmlTextReaderXmlLang(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    return xmlNodeGetLang(r->node);
}

xmlChar *xmlTextReaderValue(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlNodePtr n = inspected(r);
    // Attributes bypass the const accessor, which spares a second copy and leaves the scratch
    // buffer untouched, so a value returned earlier by xmlTextReaderConstValue survives.
    if (n->type == XML_ATTRIBUTE_NODE) return valueOf(n);
    return dupOrNull(xmlTextReaderConstValue(r));
}

namespace {

xmlDocPtr documentOf(xmlTextReaderPtr r) {
    // A walker has its document from the start. A reader of input has one only once the parser has
    // created it, so callers must expect null.
    if (r->walkDocument) return r->walkDocument;
    return r->parser ? r->parser->document : nullptr;
}

}  // namespace

const xmlChar *xmlTextReaderConstEncoding(xmlTextReaderPtr r) {
    if (!r) return nullptr;
    xmlDocPtr doc = documentOf(r);
    return doc && doc->encoding ? intern(r, doc->encoding) : nullptr;
}

const xmlChar *xmlTextReaderConstXmlVersion(xmlTextReaderPtr r) {
    if (!r) return nullptr;
    xmlDocPtr doc = documentOf(r);
    return doc && doc->version ? intern(r, doc->version) : nullptr;
}

int xmlTextReaderStandalone(xmlTextReaderPtr r) {
    if (!r) return -1;
    xmlDocPtr doc = documentOf(r);
    return doc ? doc->standalone : -1;
}

xmlNodePtr xmlTextReaderCurrentNode(xmlTextReaderPtr r) {
    if (!r) return nullptr;
    return inspected(r);
}

xmlDocPtr xmlTextReaderCurrentDoc(xmlTextReaderPtr r) {
    if (!r) return nullptr;
    xmlDocPtr doc = documentOf(r);
    // Records that the caller now holds the document. The flag is set only if there is one to hand
    // out, so a call made too early changes nothing.
    if (doc) r->keepDocument = 1;
    return doc;
}

xmlChar *xmlTextReaderReadInnerXml(xmlTextReaderPtr r) {
    if (!r) return nullptr;
    xmlNodePtr node = xmlTextReaderExpand(r);
    if (!node) return nullptr;
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf) return nullptr;
    bool ok = true;
    // The children are dumped one after the other without the element's own tags. The first
    // failure ends the loop, and takeBuffer then discards what was written.
    for (xmlNodePtr c = node->children; c && ok; c = c->next) ok = dumpCopy(buf, node->doc, c);
    return takeBuffer(buf, ok);
}

xmlChar *xmlTextReaderReadOuterXml(xmlTextReaderPtr r) {
    if (!r) return nullptr;
    xmlNodePtr node = xmlTextReaderExpand(r);
    if (!node) return nullptr;
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf) return nullptr;
    return takeBuffer(buf, dumpCopy(buf, node->doc, node));
}

xmlChar *xmlTextReaderReadString(xmlTextReaderPtr r) {
    if (!r || !r->node) return nullptr;
    xmlNodePtr n = r->attributeCursor ? r->attributeCursor : r->node;
    switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            return dupOrNull(n->content);
        case XML_ELEMENT_NODE: {
            // The subtree must be complete before its text is collected, or the result would end
            // where reading has got to. Here n is the current node itself, since the attribute
            // cursor never points at an element.
            if (!xmlTextReaderExpand(r)) return nullptr;
            xmlBufPtr buf = xmlBufCreateSize(100);
            if (!buf) return nullptr;
            collectText(buf, n);
            xmlChar *s = xmlBufContent(buf) ? xmlStrdup(xmlBufContent(buf)) : nullptr;
            xmlBufFree(buf);
            return s;
        }
        case XML_ATTRIBUTE_NODE:
            genericPrintf("Unimplemented block at %s:%d\n", __FILE__, __LINE__);
            return nullptr;
        default:
            return nullptr;
    }
}

int xmlTextReaderGetParserLineNumber(xmlTextReaderPtr r) {
    // Without a parser or input the answer is 0 and not -1; a walker has no parser position to
    // report.
    if (!r || !r->parser || !r->parser->input) return 0;
    return r->parser->input->line;
}

int xmlTextReaderGetParserColumnNumber(xmlTextReaderPtr r) {
    if (!r || !r->parser || !r->parser->input) return 0;
    return r->parser->input->column;
}

long xmlTextReaderByteConsumed(xmlTextReaderPtr r) {
    if (!r || !r->parser || !r->parser->input) return -1;
    // Decoded bytes: the same as source bytes for UTF-8 input.
    xmlParserInputPtr in = r->parser->input;
    // Adds the bytes already dropped from the front of the input buffer to the position within it:
    // 4000 consumed and a cursor 120 past the base give 4120.
    return static_cast<long>(in->consumed) + static_cast<long>(in->cur - in->base);
}

}  // extern "C"
