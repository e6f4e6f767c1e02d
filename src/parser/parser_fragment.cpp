// Fragments: well-balanced content parsed into a node list, under a
// temporary root or in the context of an existing node (its in-scope
// namespaces bound, its document's dictionary and subsets used).
#include <ostrel/dict.h>
#include <ostrel/encoding.h>
#include <ostrel/html.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include <cstring>

#include "parser/parser_entry.hpp"
#include "parser/parser_internal.hpp"

using namespace ostrel;

namespace {

// Greatest depth xmlParseBalancedChunkMemoryRecover accepts from its caller: 40 still parses, 41
// returns XML_ERR_ENTITY_LOOP before a context is created.
constexpr int kMaxChunkDepth = 40;

// The context shares the document's dictionary, so the nodes it builds
// can join that document.
void useDocumentDict(xmlParserCtxtPtr ctxt, xmlDocPtr doc) {
    // The context takes its own reference on the shared dictionary, so freeing the context later
    // leaves the document's reference standing. Names interned earlier belonged to the old
    // dictionary, which is why internNames runs after this.
    if (ctxt->dict) xmlDictFree(ctxt->dict);
    xmlDictReference(doc->dict);
    ctxt->dict = doc->dict;
    ctxt->dictNames = 1;
}

// Interns the fixed names in the dictionary the context holds now, since names and prefixes are
// compared by pointer, as in pushInScopeNamespaces. False means a lookup failed and the memory
// error has been raised.
bool internNames(xmlParserCtxtPtr ctxt) {
    ctxt->nameXml = xmlDictLookup(ctxt->dict, ux("xml"), 3);
    ctxt->nameXmlns = xmlDictLookup(ctxt->dict, ux("xmlns"), 5);
    ctxt->namespaceXml =
        xmlDictLookup(ctxt->dict, ux("http://www.w3.org/XML/1998/namespace"), 36);
    if (ctxt->nameXml && ctxt->nameXmlns && ctxt->namespaceXml) return true;
    xmlErrMemory(ctxt, nullptr);
    return false;
}

// A parse that is not well-formed but left no error code gives 1, so 0 stands for well-formed
// input alone.
int resultCode(xmlParserCtxtPtr ctxt) {
    if (ctxt->wellFormed) return 0;
    return ctxt->lastErrorCode ? ctxt->lastErrorCode : 1;
}

// Binds the namespaces declared on node and its element ancestors whose
// prefix is not bound yet; the number of bindings pushed, or -1.
int pushInScopeNamespaces(xmlParserCtxtPtr ctxt, xmlNodePtr node) {
    // Walks outwards from node, so the nearest declaration of a prefix is pushed first and hides
    // the outer ones. With p bound to "a" on node and to "b" on its parent, node's p is pushed,
    // the parent's is found bound and skipped, and the result is 1.
    int pushed = 0;
    for (xmlNodePtr cur = node; cur && cur->type == XML_ELEMENT_NODE; cur = cur->parent) {
        for (xmlNsPtr ns = cur->nsDefs; ns; ns = ns->next) {
            const xmlChar *prefix = nullptr;
            if (ns->prefix) {
                prefix = xmlDictLookup(ctxt->dict, ns->prefix, -1);
                if (!prefix) return -1;
            }
            bool bound = false;
            // nsStack holds prefix and namespace name in pairs, so the scan starts at the last
            // prefix, nsCount - 2, and steps by two. Comparing pointers works because the prefix
            // was interned above; the default namespace has the NULL prefix.
            for (int i = ctxt->nsCount - 2; i >= 0; i -= 2)
                if (ctxt->nsStack[i] == prefix) bound = true;
            if (bound) continue;
            const xmlChar *href = xmlDictLookup(ctxt->dict, ns->href ? ns->href : ux(""), -1);
            if (!href || nsPush(ctxt, prefix, href) < 0) return -1;
            pushed++;
        }
    }
    return pushed;
}

}  // namespace

extern "C" {

int xmlParseBalancedChunkMemory(xmlDocPtr doc, xmlSAXHandlerPtr sax, void *userData, int depth,
                                const xmlChar *string, xmlNodePtr *lst) {
    return xmlParseBalancedChunkMemoryRecover(doc, sax, userData, depth, string, lst, 0);
}

// Parses string as the children of a scratch element in a scratch document, then detaches them for
// the caller. When doc is given, the context works on doc itself: its subsets are lent to the
// scratch document and its child list is set aside, and both steps are undone before the scratch
// document is freed. Returns 0, a parser error code, or -1 for a NULL string or a failed setup.
int xmlParseBalancedChunkMemoryRecover(xmlDocPtr doc, xmlSAXHandlerPtr sax, void *userData,
                                       int depth, const xmlChar *string, xmlNodePtr *lst,
                                       int recover) {
    if (depth > kMaxChunkDepth) return XML_ERR_ENTITY_LOOP;
    if (lst) *lst = nullptr;
    if (!string) return -1;
    if (*string == 0) return 0;  // empty content is balanced
    xmlParserCtxtPtr ctxt = xmlCreateDocParserCtxt(string);
    if (!ctxt) return -1;
    xmlDocPtr tmp = xmlNewDoc(ux("1.0"));
    xmlNodePtr root = tmp ? xmlNewDocNode(tmp, nullptr, ux("pseudoroot"), nullptr) : nullptr;
    if (!root) {
        if (tmp) xmlFreeDoc(tmp);
        xmlFreeParserCtxt(ctxt);
        ostrel::xmlErrMemory(nullptr, nullptr);
        return -1;
    }
    tmp->docProperties |= XML_DOC_INTERNAL;
    xmlAddChild(reinterpret_cast<xmlNodePtr>(tmp), root);
    int ret;
    {
        // The inner block ends the swap before xmlFreeParserCtxt runs, so the context has its own
        // handler table back by then.
        SaxSwap swap(ctxt, sax, userData);
        if (doc && doc->dict) {
            useDocumentDict(ctxt, doc);
        } else {
            // The nodes outlive the context, so without a document dictionary their strings must
            // not live in the context's own. The flags below are set after the options call so
            // that it cannot overwrite them.
            xmlCtxtUseOptions(ctxt, XML_PARSE_NO_DICT);
            ctxt->recovery = ctxt->pedantic = ctxt->substituteEntities = 0;
            ctxt->validate = ctxt->loadSubsetFlags = 0;
            ctxt->keepBlanks = 1;
            ctxt->recordLineNumbers = 1;
        }
        if (doc) {
            tmp->intSubset = doc->intSubset;
            tmp->extSubset = doc->extSubset;
        }
        xmlNodePtr savedChildren = doc ? doc->children : nullptr;
        xmlNodePtr savedLast = doc ? doc->last : nullptr;
        ctxt->document = doc ? doc : tmp;
        if (internNames(ctxt) && nodePush(ctxt, root) >= 0) {
            if (doc) {
                root->doc = doc;
                doc->children = doc->last = nullptr;
            }
            detectSax2(ctxt);
            ctxt->entityDepth = depth;
            ctxt->nextInputId = 2;
            ctxt->state = XML_PARSER_CONTENT;
            ctxt->loadSubsetFlags = 0;
            ctxt->validate = 0;
            ctxt->recovery = recover ? 1 : 0;
            xmlParseContent(ctxt);
            reportLeftover(ctxt);
            // If the root is not the current node again, an element opened in the chunk was left
            // open.
            if (ctxt->currentNode != root) xmlFatalErrCode(ctxt, XML_ERR_NOT_WELL_BALANCED, nullptr);
            if (doc) {
                doc->children = savedChildren;
                doc->last = savedLast;
            }
        }
        ret = resultCode(ctxt);
        // Without recovery a failed parse hands out nothing: the children stay under root and are
        // freed with the scratch document.
        if (lst && (ret == 0 || recover) && root->children) {
            xmlNodePtr list = root->children;
            for (xmlNodePtr cur = list; cur; cur = cur->next) {
                cur->parent = nullptr;
                // Without a document the nodes must not keep pointing at
                // the temporary one, which is freed below.
                xmlSetTreeDoc(cur, doc);
            }
            root->children = root->last = nullptr;
            *lst = list;
        }
        // The root goes back to the scratch document and the lent subsets are taken out of it;
        // otherwise xmlFreeDoc would free the DTDs that still belong to doc.
        root->doc = tmp;
        tmp->intSubset = tmp->extSubset = nullptr;
        ctxt->document = nullptr;
    }
    xmlFreeDoc(tmp);
    xmlFreeParserCtxt(ctxt);
    return ret;
}

// Parses data as if it stood at the end of node's content. A marker comment is appended to node,
// the parser adds its nodes behind it, and the new nodes are then cut off, so node ends with the
// children it had before.
xmlParserErrors xmlParseInNodeContext(xmlNodePtr node, const char *data, int datalen, int options,
                                      xmlNodePtr *lst) {
    if (!lst || !node || !data || datalen < 0) return XML_ERR_INTERNAL_ERROR;
    *lst = nullptr;
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            break;
        default:
            return XML_ERR_INTERNAL_ERROR;
    }
    // A node that cannot hold content stands for its nearest element or document ancestor: for a
    // text node inside an element, the data is parsed in the context of that element.
    while (node && node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE &&
           node->type != XML_HTML_DOCUMENT_NODE)
        node = node->parent;
    if (!node) return XML_ERR_INTERNAL_ERROR;
    xmlDocPtr doc = node->type == XML_ELEMENT_NODE ? node->doc : reinterpret_cast<xmlDocPtr>(node);
    // HTML content is read by the HTML grammar, without implied elements.
    bool html = doc && doc->type == XML_HTML_DOCUMENT_NODE;
    if (!doc || (doc->type != XML_DOCUMENT_NODE && !html)) return XML_ERR_INTERNAL_ERROR;
    if (datalen == 0) return XML_ERR_OK;  // nothing to parse: an empty list
    xmlParserCtxtPtr ctxt = html ? htmlCreateMemoryParserCtxt(data, datalen)
                                 : xmlCreateMemoryParserCtxt(data, datalen);
    if (!ctxt) return XML_ERR_NO_MEMORY;
    if (html) options |= HTML_PARSE_NO_IMPLIED;
    if (doc->dict)
        useDocumentDict(ctxt, doc);
    else
        options |= XML_PARSE_NO_DICT;
    // The bytes are read in the document's declared encoding, so an encoding without a handler
    // fails here rather than being read as something else.
    if (doc->encoding) {
        setDeclaredEncoding(ctxt, cs(doc->encoding));
        xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler(cs(doc->encoding));
        if (!h) {
            xmlFreeParserCtxt(ctxt);
            return XML_ERR_UNSUPPORTED_ENCODING;
        }
        xmlSwitchToEncoding(ctxt, h);
    }
    if (html)
        htmlCtxtUseOptions(ctxt, options);
    else
        xmlCtxtUseOptions(ctxt, options);
    detectSax2(ctxt);
    ctxt->nextInputId = 2;
    ctxt->state = XML_PARSER_CONTENT;
    ctxt->document = doc;
    // Stays in force on the paths below that fail before the content is parsed.
    int ret = XML_ERR_NO_MEMORY;
    xmlNodePtr marker = xmlNewDocComment(doc, nullptr);
    if (marker && internNames(ctxt)) {
        xmlAddChild(node, marker);
        int pushed = 0;
        if (nodePush(ctxt, node) >= 0 &&
            (node->type != XML_ELEMENT_NODE ||
             (pushed = pushInScopeNamespaces(ctxt, node)) >= 0)) {
            if (ctxt->validate || ctxt->substituteEntities) ctxt->loadSubsetFlags |= 8;
            if (html)
                __htmlParseContent(ctxt);
            else
                xmlParseContent(ctxt);
            nsPop(ctxt, pushed);
            reportLeftover(ctxt);
            if (ctxt->currentNode != node) {
                xmlFatalErrCode(ctxt, XML_ERR_NOT_WELL_BALANCED, nullptr);
                ctxt->wellFormed = 0;
            }
            ret = resultCode(ctxt);
        } else {
            ostrel::xmlErrMemory(nullptr, nullptr);
        }
        // What follows the marker is the new content.
        xmlNodePtr list = marker->next;
        // The list is cut on both sides before the marker is unlinked, because xmlUnlinkNode joins
        // a node's neighbours and would otherwise tie the new nodes to node's old children.
        marker->next = nullptr;
        node->last = marker;
        for (xmlNodePtr cur = list; cur; cur = cur->next) cur->parent = nullptr;
        if (list) list->prev = nullptr;
        xmlUnlinkNode(marker);
        xmlFreeNode(marker);
        // Any error discards the list, even when options ask for recovery, since resultCode looks
        // at well-formedness alone.
        if (ret != 0)
            xmlFreeNodeList(list);
        else
            *lst = list;
    } else {
        if (marker) xmlFreeNode(marker);
        ostrel::xmlErrMemory(nullptr, nullptr);
    }
    ctxt->document = nullptr;
    xmlFreeParserCtxt(ctxt);
    return static_cast<xmlParserErrors>(ret);
}

}  // extern "C"
