// The SAX2 builder's character data: text and CDATA runs merged into one
// node per run, the text-node step with its interned and compact forms,
// entity and character references, comments and PIs.
#include "parser/sax2.hpp"

#include "core/parser_errors.hpp"
#include "parser/sax2_deps.hpp"
#include "text/chars.hpp"
#include "tree/tree.hpp"

#include <ostrel/dict.h>
#include <ostrel/runtime.h>

#include <climits>
#include <cstdint>
#include <cstring>

using namespace ostrel;
using namespace ostrel::sax2;

namespace {


// Whether the input byte after a text run ends it at a tag or a quote:
// such short runs repeat across a document and are worth interning.
inline bool endsAtTag(const xmlChar *after) { return after[0] == '<' && after[1] != '!'; }

// Creates a CDATA node, or a text node through the text-node step.
xmlNode *newRunNode(xmlParserCtxtPtr ctxt, const xmlChar *ch, int len, xmlElementType type) {
    if (type == XML_TEXT_NODE) return textNode(ctxt, ch, len);
    xmlNode *n = xmlNewCDataBlock(ctxt->document, ch, len);
    if (!n) errMemory(ctxt, "xmlSAX2Characters");
    return n;
}

// Whether the node's content is one the builder must not grow in place:
// stored in the node (compact or inline) or a dictionary string.
bool sharedContent(xmlParserCtxtPtr ctxt, const xmlNode *node) {
    return tree::contentInNode(node) || tree::dictOwns(tree::docDict(node->doc), node->content) ||
           tree::dictOwns(ctxt->dict, node->content);
}

// The size limits on a text node about to reach total bytes.
bool withinLimits(xmlParserCtxtPtr ctxt, long long total) {
    if (total > INT_MAX) {
        errMemory(ctxt, "xmlSAX2Characters overflow prevented");
        return false;
    }
    if (total > kMaxTextLength && !(ctxt->options & kParseHuge)) {
        errMemory(ctxt, "xmlSAX2Characters: huge text node");
        return false;
    }
    return true;
}

// The capacity a text of total bytes grows to from capacity cap: twice
// (cap + len), capped at the largest int; 0 (after reporting) when even
// that leaves no room for the terminator.
int grownCapacity(xmlParserCtxtPtr ctxt, long long cap, int len, long long total) {
    long long size = 2LL * (cap + len);
    if (size > INT_MAX) size = INT_MAX;
    if (size <= total) {
        errMemory(ctxt, "xmlSAX2Characters overflow prevented");
        return 0;
    }
    return static_cast<int>(size);
}

// Appends a run to the text node the builder is extending.
void extendRun(xmlParserCtxtPtr ctxt, xmlNode *last, const xmlChar *ch, int len) {
    // In place only for a text node this run built (positive capacity)
    // whose length is still the one recorded: anything else (no node under
    // construction, unknown capacity, content changed behind the builder's
    // back) is concatenated.
    bool inPlace = ctxt->textCapacity > 0 && last->content &&
                   ctxt->textLength < ctxt->textCapacity && ctxt->textLength >= 0 &&
                   last->content[ctxt->textLength] == 0;
    if (inPlace) {
        if (sharedContent(ctxt, last)) {
            // A private copy, made at once with the room the growth below
            // would give a copy of exactly its length: one allocation
            // instead of a copy and a reallocation.
            int have = xmlStrlen(last->content);
            long long total = static_cast<long long>(have) + len;
            if (!withinLimits(ctxt, total)) return;
            int size = grownCapacity(ctxt, have + 1LL, len, total);
            if (!size) return;
            auto *copy = static_cast<xmlChar *>(xmlMallocAtomic(size_t(size)));
            if (!copy) {
                errMemory(ctxt, "xmlSAX2Characters: xmlStrdup returned NULL");
                return;
            }
            std::memcpy(copy, last->content, size_t(have));
            copy[have] = 0;
            tree::setContent(last, copy);
            ctxt->textLength = have;
            ctxt->textCapacity = size;
        }
        long long total = static_cast<long long>(ctxt->textLength) + len;
        if (!withinLimits(ctxt, total)) return;
        if (total >= ctxt->textCapacity) {
            int size = grownCapacity(ctxt, ctxt->textCapacity, len, total);
            if (!size) return;
            auto *grown = static_cast<xmlChar *>(xmlRealloc(last->content, size_t(size)));
            if (!grown) {
                errMemory(ctxt, "xmlSAX2Characters");
                return;
            }
            last->content = grown;
            ctxt->textCapacity = size;
        }
        std::memcpy(last->content + ctxt->textLength, ch, size_t(len));
        ctxt->textLength += len;
        last->content[ctxt->textLength] = 0;
        return;
    }
    int have = last->content ? xmlStrlen(last->content) : 0;
    if (!withinLimits(ctxt, static_cast<long long>(have) + len)) return;
    if (xmlTextConcat(last, ch, len) < 0) {
        errMemory(ctxt, "xmlSAX2Characters");
        return;
    }
    ctxt->textLength = have + len;
    ctxt->textCapacity = ctxt->textLength + 1;
}

void appendRun(xmlParserCtxtPtr ctxt, const xmlChar *ch, int len, xmlElementType type) {
    if (!ctxt || !ctxt->currentNode || !ch || len < 0) return;
    xmlNode *parent = ctxt->currentNode;
    xmlNode *last = parent->last;
    if (last && last->type == type && (type != XML_TEXT_NODE || last->name == xmlStringText)) {
        if (len > 0) extendRun(ctxt, last, ch, len);
        return;
    }
    // A run delivered in one piece meets the limits a run grown piece by
    // piece meets.
    if (!withinLimits(ctxt, len)) return;
    xmlNode *n = newRunNode(ctxt, ch, len, type);
    if (!n) return;
    // Never merges: the last child (if any) is not a run of this kind.
    n->doc = parent->doc;
    tree::appendChild(parent, n);
    ctxt->textLength = len;
    ctxt->textCapacity = len + 1;
}

}  // namespace

namespace ostrel::sax2 {

namespace {

// Takes the first record of a context free list, zeroed.
template <typename T>
T *popRecycled(T *&list, int &count) {
    T *ret = list;
    if (!ret) return nullptr;
    list = ret->next;
    count--;
    std::memset(ret, 0, sizeof(*ret));
    return ret;
}

}  // namespace

xmlNodePtr recycledNode(xmlParserCtxtPtr ctxt) {
    return popRecycled(ctxt->freeElems, ctxt->freeElemsCount);
}

xmlAttrPtr recycledAttr(xmlParserCtxtPtr ctxt) {
    return popRecycled(ctxt->freeAttrs, ctxt->freeAttrsCount);
}

void *poolRecord(xmlParserCtxtPtr ctxt, size_t size, size_t inlineBytes) {
    return tree::pool::carve(ctxt, size, inlineBytes);
}

xmlNodePtr textNode(xmlParserCtxtPtr ctxt, const xmlChar *str, int len) {
    // The content's form first: it decides the size of the record.
    bool compact = false;
    xmlChar *interned = nullptr;
    if (ctxt->dictNames && ctxt->dict && str) {
        if (len < 8 && (ctxt->options & kParseCompactText)) {
            compact = true;
        } else {
            xmlChar after = str[len];
            bool intern = false;
            if (len <= 3 && (after == '"' || after == '\'' || endsAtTag(str + len))) {
                intern = true;
            } else if (len < 60 && len > 0 && isBlankByte(str[0]) && endsAtTag(str + len)) {
                intern = true;
                for (int i = 1; i < len; i++)
                    if (!isBlankByte(str[i])) {
                        intern = false;
                        break;
                    }
            }
            if (intern) {
                interned = const_cast<xmlChar *>(xmlDictLookup(ctxt->dict, str, len));
                if (!interned) {
                    errMemory(ctxt, "xmlSAX2TextNode");
                    return nullptr;
                }
            }
        }
    }
    size_t n = str ? size_t(len) : 0;
    xmlNode *ret = recycledNode(ctxt);
    // A copied content short enough goes right after the record, in the
    // same pool block: one carve instead of two allocations.
    bool inlined = !ret && !compact && !interned &&
                   tree::pool::fits(sizeof(xmlNode), n + 1);
    if (!ret) {
        ret = static_cast<xmlNode *>(poolRecord(ctxt, sizeof(xmlNode), inlined ? n + 1 : 0));
        if (!ret) {
            xmlErrMemory(ctxt, "xmlSAX2Characters");
            return nullptr;
        }
        // A heap record (no chunk could be had) has no room after it.
        if (inlined && !tree::isPooled(ret)) inlined = false;
    }
    ret->type = XML_TEXT_NODE;
    ret->name = xmlStringText;
    ret->doc = ctxt->document;

    if (compact) {
        // Kept inside the node, in the storage of properties and nsDefs
        // (at least eight bytes on every target).
        static_assert(sizeof(ret->properties) + sizeof(ret->nsDefs) >= 8);
        auto *inside = reinterpret_cast<xmlChar *>(&ret->properties);
        std::memcpy(inside, str, n);
        inside[n] = 0;
        ret->content = inside;
    } else if (interned) {
        ret->content = interned;
    } else if (inlined) {
        xmlChar *inside = tree::inlineStorage(ret);
        if (n) std::memcpy(inside, str, n);
        inside[n] = 0;
        ret->content = inside;
    } else {
        ret->content = str ? xmlStrndup(str, len) : xmlStrdup(reinterpret_cast<const xmlChar *>(""));
        if (!ret->content) {
            tree::freeRecord(ret);
            errMemory(ctxt, "xmlSAX2TextNode");
            return nullptr;
        }
    }
    if (ctxt->recordLineNumbers) {
        int line = inputLine(ctxt);
        ret->line = cappedLine(line);
        // The full number of a line past the 16-bit field lives in psvi,
        // where line lookups find it.
        if (line >= 65535 && (ctxt->options & kParseBigLines))
            ret->psvi = reinterpret_cast<void *>(static_cast<intptr_t>(line));
    }
    tree::registerNode(ret);
    return ret;
}

void linkMisc(xmlParserCtxtPtr ctxt, xmlNodePtr node) {
    xmlDocPtr doc = ctxt->document;
    xmlNodePtr parent = ctxt->currentNode;
    xmlNodePtr linked = nullptr;
    if (ctxt->inSubset == 1)
        linked = doc ? xmlAddChild(reinterpret_cast<xmlNodePtr>(doc->intSubset), node) : nullptr;
    else if (ctxt->inSubset == 2)
        linked = doc ? xmlAddChild(reinterpret_cast<xmlNodePtr>(doc->extSubset), node) : nullptr;
    else if (!parent)
        linked = doc ? xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), node) : nullptr;
    else if (parent->type == XML_ELEMENT_NODE)
        linked = xmlAddChild(parent, node);
    else
        linked = xmlAddSibling(parent, node);
    if (!linked) xmlFreeNode(node);
}

}  // namespace ostrel::sax2

extern "C" {

void xmlSAX2Characters(void *ctx, const xmlChar *ch, int len) {
    appendRun(context(ctx), ch, len, XML_TEXT_NODE);
}

void xmlSAX2CDataBlock(void *ctx, const xmlChar *value, int len) {
    appendRun(context(ctx), value, len, XML_CDATA_SECTION_NODE);
}

void xmlSAX2IgnorableWhitespace(void *, const xmlChar *, int) {}

void xmlSAX2Reference(void *ctx, const xmlChar *name) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !name) return;
    xmlNodePtr ret = name[0] == '#' ? xmlNewCharRef(ctxt->document, name)
                                    : xmlNewReference(ctxt->document, name);
    if (!ret) {
        errMemory(ctxt, "xmlSAX2Reference");
        return;
    }
    if (!xmlAddChild(ctxt->currentNode, ret)) xmlFreeNode(ret);
}

void xmlSAX2ProcessingInstruction(void *ctx, const xmlChar *target, const xmlChar *data) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !target) return;
    xmlNodePtr ret = xmlNewDocPI(ctxt->document, target, data);
    if (!ret) {
        errMemory(ctxt, "xmlSAX2ProcessingInstruction");
        return;
    }
    if (ctxt->recordLineNumbers) ret->line = cappedLine(inputLine(ctxt));
    linkMisc(ctxt, ret);
}

void xmlSAX2Comment(void *ctx, const xmlChar *value) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt) return;
    xmlNodePtr ret = xmlNewDocComment(ctxt->document, value);
    if (!ret) {
        errMemory(ctxt, "xmlSAX2Comment");
        return;
    }
    if (ctxt->recordLineNumbers) ret->line = cappedLine(inputLine(ctxt));
    linkMisc(ctxt, ret);
}

}  // extern "C"
