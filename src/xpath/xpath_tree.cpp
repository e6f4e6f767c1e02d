// What XPath needs from the tree: node string values.
//
// The string value follows the rules of the tree's content getter (text
// and CDATA descendants, attribute children, entity references followed
// to their declaration) and walks the records without recursion on the
// depth of the tree; it stands in for the content getter until that
// exists.
#include <ostrel/dict.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include "core/util.hpp"
#include "xpath/xpath_internal.hpp"

namespace ostrel::xpath {

namespace {

// Entity declarations nest through their content; a cycle or an absurd
// chain stops here rather than overflowing the stack.
constexpr int kMaxEntityDepth = 40;

struct TextSink {
    Vec<xmlChar> buf;
    bool failed = false;

    void append(const xmlChar *s) {
        if (!s || failed) return;
        size_t n = std::strlen(reinterpret_cast<const char *>(s));
        if (!n) return;
        size_t at = buf.size();
        if (!buf.resize(at + n)) {
            failed = true;
            return;
        }
        std::memcpy(buf.data() + at, s, n);
    }
    xmlChar *take() {
        if (failed) return nullptr;
        if (!buf.push(0)) return nullptr;
        return buf.release();
    }
};

void appendSubtree(TextSink &out, const xmlNode *first, int entityDepth);

// An entity reference carries its declaration as its child (the parser's
// link); the declaration's children hold the replacement content.
void appendEntity(TextSink &out, const xmlNode *ref, int entityDepth) {
    const xmlNode *decl = ref->children;
    if (!decl || decl->type != XML_ENTITY_DECL || entityDepth >= kMaxEntityDepth) return;
    appendSubtree(out, decl->children, entityDepth + 1);
}

// Text and CDATA of the list starting at first and of everything below
// its elements, in document order.
void appendSubtree(TextSink &out, const xmlNode *first, int entityDepth) {
    const xmlNode *cur = first;
    if (!cur) return;
    const xmlNode *top = first->parent;
    while (cur && !out.failed) {
        switch (cur->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE: out.append(cur->content); break;
            case XML_ENTITY_REF_NODE: appendEntity(out, cur, entityDepth); break;
            default: break;
        }
        cur = walkNext(cur, top, cur->type == XML_ELEMENT_NODE);
    }
}

}  // namespace

const xmlChar *borrowedValue(const xmlNode *node) {
    static const xmlChar kEmpty[] = "";
    if (!node) return nullptr;
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE: {
            const xmlNode *c = node->children;
            if (!c) return kEmpty;
            if (c->next || (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE)) return nullptr;
            return c->content ? c->content : kEmpty;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE: return node->content ? node->content : kEmpty;
        case XML_NAMESPACE_DECL: {
            const xmlChar *href = reinterpret_cast<const xmlNs *>(node)->href;
            return href ? href : kEmpty;
        }
        default: return nullptr;
    }
}

xmlChar *stringValue(const xmlNode *node, bool *failed) {
    if (failed) *failed = false;
    if (!node) return nullptr;
    xmlChar *ret = nullptr;
    TextSink out;
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            appendSubtree(out, node->children, 0);
            ret = out.take();
            break;
        case XML_ATTRIBUTE_NODE:
            appendSubtree(out, node->children, 0);
            ret = out.take();
            break;
        case XML_ENTITY_REF_NODE: {
            const xmlNode *decl = node->children;
            if (!decl || decl->type != XML_ENTITY_DECL) return nullptr;
            appendEntity(out, node, 0);
            ret = out.take();
            break;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            if (!node->content) return nullptr;
            ret = dupStr(node->content);
            break;
        case XML_NAMESPACE_DECL: {
            auto *ns = reinterpret_cast<const xmlNs *>(node);
            if (!ns->href) return nullptr;
            ret = dupStr(ns->href);
            break;
        }
        default: return nullptr;
    }
    if (!ret && failed) *failed = true;
    return ret;
}

}  // namespace ostrel::xpath
