// Reading and changing a built tree without restructuring it: attributes
// (with DTD defaults), node content, text concatenation, element
// navigation, node paths, line numbers and qualified names.
//
// Every walk over a subtree or an entity chain is iterative; entity
// expansion keeps an explicit stack bounded by kMaxEntityDepth, so a
// declaration that (directly or not) refers to itself fails instead of
// exhausting the machine stack.
#include <ostrel/buffer.h>
#include <ostrel/entities.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstdio>
#include <cstring>

#include "core/init_seams.hpp"
#include "core/util.hpp"
#include "text/buf.hpp"
#include "text/xstr.hpp"
#include "tree/tree.hpp"
#include "tree/tree_content.hpp"
#include "tree/tree_seams.hpp"
#include "valid/valid_tables.hpp"

namespace ostrel::tree {

namespace {

// A NULL string counts as empty, so callers can measure optional content without a test of their
// own.
size_t slen(const xmlChar *s) { return s ? std::strlen(cs(s)) : 0; }

// The declared entity's record seen as the parent of its children.
xmlNode *entityNode(xmlEntity *ent) { return reinterpret_cast<xmlNode *>(ent); }

}  // namespace

// Appends the text below top in document order, without recursion: refs holds the entity
// references being expanded, and parent links lead back out of elements. Comments and processing
// instructions add nothing. It returns -1 on a failed append, on too deep a nesting or on lack of
// memory, and buf then keeps what was appended so far.
int appendSubtreeText(xmlBuf *buf, const xmlNode *top) {
    const xmlDoc *doc = top->doc;
    struct Frame {
        const xmlNode *ref;   // the reference being expanded
        const xmlNode *ent;   // its declaration, parent of the expanded nodes
    };
    Vec<Frame> refs;
    const xmlNode *cur = top->children;
    while (cur) {
        bool descended = false;
        switch (cur->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (cur->content && xmlBufCat(buf, cur->content) != 0) return -1;
                break;
            case XML_ELEMENT_NODE:
                if (cur->children) {
                    cur = cur->children;
                    descended = true;
                }
                break;
            case XML_ENTITY_REF_NODE: {
                // The declaration is looked up by name in top's document. An undeclared entity, or
                // one without children, is skipped without an error.
                xmlEntity *ent = seam::getDocEntity(doc, cur->name);
                xmlNode *kids = ent ? ent->children : nullptr;
                if (kids) {
                    // A self-referring entity pushes a frame on each round, so it ends here once
                    // kMaxEntityDepth frames are open.
                    if (refs.size() >= kMaxEntityDepth) return -1;
                    if (!refs.push(Frame{cur, entityNode(ent)})) {
                        memError("getting node content");
                        return -1;
                    }
                    cur = kids;
                    descended = true;
                }
                break;
            }
            default:
                break;
        }
        if (descended) continue;
        // Step to the next node in document order, leaving finished
        // elements and finished entity expansions.
        while (cur) {
            if (cur->next) {
                cur = cur->next;
                break;
            }
            const xmlNode *parent = cur->parent;
            // The children of a declaration have the declaration as parent, not the reference, so
            // climbing by parent alone would leave the tree being read. The walk returns to the
            // reference and goes on with its next sibling. This test must come before the one for
            // top: when top is itself an entity that is expanded again further in, reaching it
            // ends just the inner expansion.
            if (refs.size() > 0 && parent == refs[refs.size() - 1].ent) {
                cur = refs[refs.size() - 1].ref;
                refs.pop();
                continue;
            }
            // Reaching top ends the walk before top's own siblings are looked at. A missing parent
            // ends it too.
            if (!parent || parent == top) {
                cur = nullptr;
                break;
            }
            // A finished element is left by making it current again, so that the next turn of this
            // loop looks for its following sibling.
            cur = parent;
        }
    }
    return 0;
}

// Turns a sibling list, such as an attribute's children, into one string. With inLine, entity
// references are replaced by their text; otherwise they are written as "&name;" and text is
// escaped, so the result can be parsed again. Elements in the list are not entered. It returns 0
// with *out NULL when nothing was produced, so callers that need an empty string must supply it.
// The caller frees *out.
int listString(const xmlDoc *doc, const xmlNode *list, bool inLine, bool raw, xmlChar **out) {
    *out = nullptr;
    if (!list) return 0;
    xmlBuf *buf = xmlBufCreateSize(64);
    if (!buf) {
        memError("getting node list string");
        return -1;
    }
    // The guard covers the early error returns as well as success, where the string has already
    // been detached from the buffer before it is freed.
    ScopeGuard freeBuf([&] { xmlBufFree(buf); });
    // The first node's parent decides the escaping for the whole list, because attribute values
    // and element content need different escapes.
    bool inAttr = list->parent && list->parent->type == XML_ATTRIBUTE_NODE;
    Vec<const xmlNode *> refs;  // entity references being expanded in line
    const xmlNode *cur = list;
    while (cur) {
        if (cur->type == XML_TEXT_NODE || cur->type == XML_CDATA_SECTION_NODE) {
            if (cur->content) {
                if (inLine) {
                    if (xmlBufCat(buf, cur->content) != 0) return -1;
                } else {
                    // raw takes precedence over the attribute form, and the general entity encoder
                    // handles the rest. Each encoder returns a new string, which is released right
                    // after the append, before its result is tested.
                    xmlChar *esc =
                        raw ? xmlEncodeSpecialChars(doc, cur->content)
                        : inAttr
                            ? xmlEncodeAttributeEntities(const_cast<xmlDoc *>(doc), cur->content)
                            : xmlEncodeEntitiesReentrant(const_cast<xmlDoc *>(doc), cur->content);
                    if (!esc) return -1;
                    int r = xmlBufCat(buf, esc);
                    xmlFree(esc);
                    if (r != 0) return -1;
                }
            }
        } else if (cur->type == XML_ENTITY_REF_NODE) {
            if (inLine) {
                xmlEntity *ent = seam::getDocEntity(doc, cur->name);
                if (ent) {
                    xmlNode *kids = ent->children;
                    if (kids) {
                        // This is the same bound as in appendSubtreeText: an entity that contains
                        // itself gives -1 instead of a loop without end.
                        if (refs.size() >= kMaxEntityDepth) return -1;
                        if (!refs.push(cur)) {
                            memError("getting node list string");
                            return -1;
                        }
                        cur = kids;
                        continue;
                    }
                } else if (cur->content && xmlBufCat(buf, cur->content) != 0) {
                    return -1;
                }
            } else {
                if (xmlBufCat(buf, ux("&")) != 0 || xmlBufCat(buf, cur->name) != 0 ||
                    xmlBufCat(buf, ux(";")) != 0)
                    return -1;
            }
        }
        // At the end of an expansion the walk returns to the reference that opened it. It is a
        // loop because that reference may itself be the last node of an outer expansion, in which
        // case several levels close at once.
        while (!cur->next && refs.size() > 0) {
            cur = refs[refs.size() - 1];
            refs.pop();
        }
        cur = cur->next;
    }
    // An empty result is reported as success with *out still NULL, which keeps it apart from the
    // -1 of a failure.
    if (xmlBufUse(buf) == 0) return 0;
    *out = xmlBufDetach(buf);
    if (!*out) {
        memError("getting node list string");
        return -1;
    }
    return 0;
}

}  // namespace ostrel::tree

using namespace ostrel;
using namespace ostrel::tree;

namespace {


bool isElement(const xmlNode *n) { return n && n->type == XML_ELEMENT_NODE; }

// The attribute declaration for (elem, name, prefix) from the internal
// subset, else the external one, when it carries a default value.
xmlAttribute *dtdDefault(const xmlDoc *doc, const xmlChar *elem, const xmlChar *name,
                         const xmlChar *prefix) {
    // The internal subset goes first. A declaration found there without a default hides one in the
    // external subset, since the external subset is consulted only when the internal one has no
    // declaration at all.
    xmlAttribute *d = xmlGetDtdQAttrDesc(doc->intSubset, elem, name, prefix);
    if (!d && doc->extSubset) d = xmlGetDtdQAttrDesc(doc->extSubset, elem, name, prefix);
    return d && d->defaultValue ? d : nullptr;
}

// The attribute lookup shared by the namespace-aware attribute functions:
// an attribute, or (with useDTD) a declaration with a default value.
xmlAttr *lookupProp(const xmlNode *node, const xmlChar *name, const xmlChar *nsName, bool useDTD) {
    if (!isElement(node) || !name) return nullptr;
    if (xmlAttr *a = findAttr(node, name, nsName)) return a;
    const xmlDoc *doc = node->doc;
    if (!useDTD || !doc || !doc->intSubset) return nullptr;
    const xmlChar *elemName = node->name;
    xmlChar *qname = nullptr;
    // DTD declarations are listed under the name as written, prefix included, so a prefixed
    // element needs its qualified name for the lookup. No memory is passed in, so a result here is
    // a new string, which the guard below may free.
    if (node->ns && node->ns->prefix) {
        qname = xmlBuildQName(node->name, node->ns->prefix, nullptr, 0);
        if (!qname) return nullptr;
        elemName = qname;
    }
    ScopeGuard freeQ([&] {
        if (qname) xmlFree(qname);
    });
    xmlAttribute *decl = nullptr;
    if (!nsName) {
        decl = dtdDefault(doc, elemName, name, nullptr);
    } else if (xmlStrEqual(nsName, XML_XML_NAMESPACE)) {
        decl = dtdDefault(doc, elemName, name, ux("xml"));
    } else {
        // A declaration knows prefixes, not namespace names, so each prefix in scope that is bound
        // to nsName is tried until one yields a default. With p and q both bound to the same name,
        // a default declared for q:name is found even when p comes first.
        xmlNs **list = xmlGetNsList(doc, node);
        if (!list) return nullptr;
        for (xmlNs **p = list; *p && !decl; ++p)
            if (xmlStrEqual((*p)->href, nsName)) decl = dtdDefault(doc, elemName, name, (*p)->prefix);
        xmlFree(list);
    }
    return reinterpret_cast<xmlAttr *>(decl);
}

// The value of an attribute or of a declaration's default.
xmlChar *propValue(const xmlAttr *prop) {
    if (!prop) return nullptr;
    // The record may be a declaration handed out by lookupProp or xmlHasProp. Its value is in
    // defaultValue, and its children must not be read as attribute text.
    if (prop->type == XML_ATTRIBUTE_DECL)
        return dupStr(reinterpret_cast<const xmlAttribute *>(prop)->defaultValue);
    const xmlNode *kids = prop->children;
    // The usual value is a single text node, which is copied directly without building a buffer.
    if (kids && !kids->next &&
        (kids->type == XML_TEXT_NODE || kids->type == XML_CDATA_SECTION_NODE))
        return dupStr(kids->content ? kids->content : ux(""));
    if (kids) {
        xmlChar *s = nullptr;
        if (listString(prop->doc, kids, true, false, &s) < 0) return nullptr;
        // listString leaves s NULL for a value that expands to nothing, such as a reference to an
        // empty entity. That case falls through to the empty string below.
        if (s) return s;
    }
    return dupStr(ux(""));
}

// Replaces an element's, attribute's or fragment's children by the list
// parsed from content.  The old children go only once the new list exists.
void replaceChildren(xmlNode *node, const xmlChar *content, size_t len) {
    xmlNode *list = nullptr;
    // NULL content skips the parse and leaves list NULL, so the node simply loses its children.
    if (content && parseValue(node->doc, content, len, &list) < 0) return;
    xmlFreeNodeList(node->children);
    node->children = node->last = nullptr;
    // The parsed nodes still need their parent, and node->last has to end on the final one. For an
    // empty list both children and last stay NULL.
    for (xmlNode *c = list; c; c = c->next) {
        c->parent = node;
        node->last = c;
    }
    node->children = list;
}

// Sets a text-like node's content to a copy of len bytes (NULL allowed).
// An entity reference is left alone: its children and its content are
// the declaration's (the tree never frees either), so replacing them
// would free the entity's data or leak the new copy.
void setTextContent(xmlNode *node, const xmlChar *content, size_t len) {
    // xmlNodeSetContent and xmlNodeSetContentLen both reach this through setContentImpl, so for an
    // entity reference they change nothing.
    if (node->type == XML_ENTITY_REF_NODE) return;
    xmlChar *copy = nullptr;
    if (content) {
        // The copy is made before anything is released. A failure therefore leaves the node as it
        // was, and content may point into the node's present content.
        copy = dupBytes(content, len);
        if (!copy) {
            memError("setting node content");
            return;
        }
    }
    if (node->children) {
        xmlFreeNodeList(node->children);
        node->children = node->last = nullptr;
    }
    setContent(node, copy);
    // Compact text keeps its bytes in the storage of this field. Once the content lives elsewhere,
    // the field must not hold leftovers that could be taken for an attribute list.
    node->properties = nullptr;
}

// Splits nodes by where their content lives: elements, fragments and attributes get a list of
// child nodes parsed from the text, while text-like nodes get the bytes as they stand. An
// ampersand in content thus starts a reference in the first group and is plain text in the second.
// notation says whether notation nodes take part; other types are ignored.
void setContentImpl(xmlNode *cur, const xmlChar *content, size_t len, bool notation) {
    if (!cur) return;
    switch (cur->type) {
        case XML_DOCUMENT_FRAG_NODE:
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
            replaceChildren(cur, content, len);
            break;
        case XML_NOTATION_NODE:
            if (!notation) break;
            [[fallthrough]];
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            setTextContent(cur, content, len);
            break;
        default:
            break;
    }
}

// Names are compared as pointers because text and unescaped text are told apart by their constant
// name. Merging the two kinds would change how part of the text is written out.
bool mergeableText(const xmlNode *a, const xmlNode *b) {
    return a->type == XML_TEXT_NODE && b->type == XML_TEXT_NODE && a->name == b->name;
}

// The types whose children the element navigation functions may walk. An entity reference is left
// out because its children belong to the declaration, so it reports no child elements.
bool elementParentType(const xmlNode *n) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_ENTITY_NODE:
        case XML_DOCUMENT_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_HTML_DOCUMENT_NODE:
            return true;
        default:
            return false;
    }
}

// The types from which a walk to a sibling element may start. withDtd is set for the forward walk
// only: xmlNextElementSibling accepts a DTD node, xmlPreviousElementSibling does not.
bool siblingType(const xmlNode *n, bool withDtd) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END:
            return true;
        case XML_DTD_NODE:
            return withDtd;
        default:
            return false;
    }
}

// ---- node paths -----------------------------------------------------------

constexpr size_t kPathNameCut = 98;

// Prefixes are compared, not namespace names, because the path step is written with the prefix:
// two elements count as the same when their steps would read the same.
bool sameElementName(const xmlNode *a, const xmlNode *b) {
    if (!xmlStrEqual(a->name, b->name)) return false;
    if (a->ns == b->ns) return true;
    return a->ns && b->ns && xmlStrEqual(a->ns->prefix, b->ns->prefix);
}

// Whether sibling s counts for the index of n's step.
bool pathMatch(const xmlNode *n, const xmlNode *s, bool anyElement) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
            return s->type == XML_ELEMENT_NODE && (anyElement || sameElementName(n, s));
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            // Text and CDATA share one count because both are written as text() in the path.
            return s->type == XML_TEXT_NODE || s->type == XML_CDATA_SECTION_NODE;
        case XML_COMMENT_NODE:
            return s->type == XML_COMMENT_NODE;
        case XML_PI_NODE:
            return s->type == XML_PI_NODE && xmlStrEqual(s->name, n->name);
        default:
            return false;
    }
}

// Returns the 1-based position of n among its matching siblings, or 0 when it is the only match
// and needs no index. Among the siblings a, b, a the first a gets 1, since a match follows it, b
// gets 0 and the last a gets 2.
int pathIndex(const xmlNode *n, bool anyElement, ostrel::tree::PathCache *cache = nullptr) {
    int occ = -1;
    ostrel::tree::PathCache::Entry *e = nullptr;
    if (cache) {
        // The last node of this parent met by the caller's walk: when it
        // counts for n and lies before it, count on from there.
        e = &cache->slots[(reinterpret_cast<uintptr_t>(n->parent) >> 4) % ostrel::tree::PathCache::kSlots];
        if (e->parent == n->parent && e->last && e->last != n && e->any == anyElement &&
            pathMatch(n, e->last, anyElement)) {
            int between = 0;
            const xmlNode *s = e->last->next;
            for (; s && s != n; s = s->next)
                if (pathMatch(n, s, anyElement)) ++between;
            // The cached node matches too, hence the extra one. If it had 2 matches before it and
            // one more lies between it and n, then occ is 2 + 1 + 1 = 4 and the step reads [5].
            // When the walk runs off the end, n lies before the cached node, occ stays -1 and the
            // count below starts afresh.
            if (s == n) occ = e->occ + 1 + between;
        }
    }
    if (occ < 0) {
        occ = 0;
        for (const xmlNode *s = n->prev; s; s = s->prev)
            if (pathMatch(n, s, anyElement)) ++occ;
    }
    // Stored before the early returns, so the next sibling asked for can go on from n whichever
    // result n gets.
    if (e) *e = {n->parent, n, occ, anyElement};
    if (occ > 0) return occ + 1;
    // With no match before n, one later match is enough to make the index [1] necessary, so the
    // search stops at the first.
    for (const xmlNode *s = n->next; s; s = s->next)
        if (pathMatch(n, s, anyElement)) return 1;
    return 0;
}

// Writes "prefix:name" cut to kPathNameCut bytes into out (room for the
// cut plus the terminator).
void qualifiedStep(char *out, const xmlChar *prefix, const xmlChar *name) {
    std::snprintf(out, kPathNameCut + 1, "%s:%s", cs(prefix), cs(name));
}

// The steps of a node path, collected from the node up to the root and
// joined in reverse at the end: prepending each step to the whole path
// would copy the path once per level, quadratic on deep trees.
struct PathSteps {
    Vec<char> text;     // the steps one after the other, leaf first
    Vec<size_t> start;  // where each step begins in text

    // Appends sep, name and, for idx above 0, "[idx]" as one step. False means out of memory,
    // possibly with the step half written, so the caller must give up the whole collection.
    bool add(const char *sep, const char *name, int idx) {
        char num[16] = "";
        if (idx > 0) std::snprintf(num, sizeof num, "[%d]", idx);
        // The offset is recorded before the bytes are added, since join relies on it to find where
        // the step begins.
        if (!start.push(text.size())) return false;
        for (const char *part : {sep, name, static_cast<const char *>(num)}) {
            size_t n = std::strlen(part), at = text.size();
            // Grow by doubling: resize alone reserves the exact size.
            if (at + n > text.capacity() && !text.reserve(2 * (at + n) + 120)) return false;
            if (!text.resize(at + n)) return false;
            std::memcpy(text.data() + at, part, n);
        }
        return true;
    }
    // The joined path, root first; NULL on allocation failure.
    xmlChar *join() const {
        auto *p = static_cast<xmlChar *>(xmlMallocAtomic(text.size() + 1));
        if (!p) return nullptr;
        size_t out = 0, end = text.size();
        // Walks the starts backwards, copying each step from its start to the start of the one
        // stored after it. For the text "/text()[2]/b/a" with starts 0, 10, 12 and end 14, it
        // copies bytes 12 to 14, then 10 to 12, then 0 to 10, which gives "/a/b/text()[2]".
        for (size_t i = start.size(); i-- > 0;) {
            std::memcpy(p + out, text.data() + start[i], end - start[i]);
            out += end - start[i];
            end = start[i];
        }
        p[out] = 0;
        return p;
    }
};

// ---- name productions -----------------------------------------------------

enum class Prod { NCName, QName, Name, NMToken };

bool isBlankByte(xmlChar c) { return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD; }

bool isLetter(unsigned c) { return xmlIsBaseChar(c) || xmlIsIdeographic(c); }

// ASCII is decided by plain comparisons and the character tables are asked only from 0x80 up.
// colon is false for the parts of a QName, where a colon is a separator and not part of the name.
bool isNameChar(unsigned c, bool colon) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_' || (colon && c == ':');
    }
    return isLetter(c) || xmlIsDigit(c) || xmlIsCombining(c) || xmlIsExtender(c);
}

// Stricter than isNameChar: digits, '.', '-', combining characters and extenders may continue a
// name but not begin one.
bool isNameStart(unsigned c, bool colon) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colon && c == ':');
    return isLetter(c);
}

// Decodes the character at p: its value and byte length, or -1 for a
// malformed sequence.
int charAt(const xmlChar *p, int *len) {
    if (*p < 0x80) {
        *len = 1;
        return *p;
    }
    *len = 4;
    // len goes in as the number of bytes the decoder may look at, four being the longest UTF-8
    // form, and comes back as the number the character takes.
    int c = xmlGetUTF8Char(p, len);
    return c;
}

// Scans one NCName (or Name with colon) from p; NULL when none starts
// there or a malformed character is met.
const xmlChar *scanName(const xmlChar *p, bool colon, bool token) {
    int len;
    int c = charAt(p, &len);
    if (c < 0 || c == 0) return nullptr;
    if (token ? !isNameChar(static_cast<unsigned>(c), colon)
              : !isNameStart(static_cast<unsigned>(c), colon))
        return nullptr;
    p += len;
    for (;;) {
        c = charAt(p, &len);
        if (c < 0) return nullptr;
        if (c == 0 || !isNameChar(static_cast<unsigned>(c), colon)) return p;
        p += len;
    }
}

// Returns 0 for a match, 1 for a mismatch and -1 for a NULL value. A nonzero space allows blanks
// at both ends, but not inside. An empty value does not match, because scanName needs at least one
// character.
int validateProd(const xmlChar *value, int space, Prod prod) {
    if (!value) return -1;
    const xmlChar *p = value;
    if (space)
        while (isBlankByte(*p)) ++p;
    switch (prod) {
        case Prod::NCName:
            p = scanName(p, false, false);
            break;
        case Prod::QName:
            p = scanName(p, false, false);
            // The scan of the prefix stops at the colon, and a second name must follow it. "a:b"
            // passes, "a:" fails because no name starts at the terminator, and "a:b:c" fails at
            // the end test because the second colon is left over.
            if (p && *p == ':') p = scanName(p + 1, false, false);
            break;
        case Prod::Name:
            p = scanName(p, true, false);
            break;
        case Prod::NMToken:
            p = scanName(p, true, true);
            break;
    }
    if (!p) return 1;
    if (space)
        while (isBlankByte(*p)) ++p;
    // The scan stops at the first foreign character without complaint, so the value is valid only
    // if nothing remains. This is where "a b" is turned down.
    return *p == 0 ? 0 : 1;
}

// The line field holds at most 65535, so that value means "this line or a later one" and the
// search goes on to nearby nodes. depth bounds the recursion to five nodes, which also stops two
// siblings from asking each other for ever. -1 means that no line is known.
long lineNo(const xmlNode *node, int depth) {
    if (!node || depth >= 5) return -1;
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE: {
            if (node->line != 65535) return node->line;
            // A text node can carry its full line number in psvi, stored as an integer in the
            // pointer. An element at the limit whose first child is such a text node with 70000
            // therefore reports 70000.
            if (node->type == XML_TEXT_NODE && node->psvi)
                return static_cast<long>(reinterpret_cast<intptr_t>(node->psvi));
            long r = -1;
            if (node->type == XML_ELEMENT_NODE && node->children)
                r = lineNo(node->children, depth + 1);
            else if (node->next)
                r = lineNo(node->next, depth + 1);
            else if (node->prev)
                r = lineNo(node->prev, depth + 1);
            // When the neighbours know no better, the answer is the limit itself and not -1,
            // because the node does have a line, just one too large for the field.
            return r == -1 || r == 65535 ? 65535 : r;
        }
        // Other node types give no line of their own here, so the previous sibling's is taken if
        // it is of one of the four types above, else that of a parent element.
        default: {
            const xmlNode *p = node->prev;
            if (p && (p->type == XML_ELEMENT_NODE || p->type == XML_TEXT_NODE ||
                      p->type == XML_COMMENT_NODE || p->type == XML_PI_NODE))
                return lineNo(p, depth + 1);
            if (node->parent && node->parent->type == XML_ELEMENT_NODE)
                return lineNo(node->parent, depth + 1);
            return -1;
        }
    }
}

}  // namespace

// The strong forms of the seams the error path and the DTD tables use.
namespace ostrel::seam {
long nodeLine(const xmlNode *node) { return xmlGetLineNo(node); }
// The error path asks XInclude start markers for their "href": markers carry
// the included element's attributes but are not elements, so the property
// getters would refuse them.
xmlChar *nodeProp(const xmlNode *node, const char *name) {
    if (node && node->type == XML_XINCLUDE_START) {
        // Only attributes without a namespace are considered, and an entity reference in the value
        // is expanded. The caller frees the result.
        for (const xmlAttr *a = node->properties; a; a = a->next)
            if (!a->ns && xmlStrEqual(a->name, ux(name)))
                return xmlNodeListGetString(node->doc, a->children, 1);
        return nullptr;
    }
    return xmlGetProp(node, ux(name));
}
xmlChar *nodeListText(xmlDoc *doc, const xmlNode *list) { return xmlNodeListGetString(doc, list, 1); }
}  // namespace ostrel::seam

extern "C" {

// ---- attributes -----------------------------------------------------------

xmlAttrPtr xmlHasProp(const xmlNode *node, const xmlChar *name) {
    if (!isElement(node) || !name) return nullptr;
    for (xmlAttr *a = node->properties; a; a = a->next)
        if (xmlStrEqual(a->name, name)) return a;
    const xmlDoc *doc = node->doc;
    if (!doc || !doc->intSubset) return nullptr;
    xmlAttribute *d = xmlGetDtdAttrDesc(doc->intSubset, node->name, name);
    if (!d && doc->extSubset) d = xmlGetDtdAttrDesc(doc->extSubset, node->name, name);
    return d && d->defaultValue ? reinterpret_cast<xmlAttr *>(d) : nullptr;
}

// A NULL nameSpace asks for an attribute in no namespace, unlike xmlHasProp, which ignores
// namespaces. As there, a declaration with a default may come back in place of an attribute.
xmlAttrPtr xmlHasNsProp(const xmlNode *node, const xmlChar *name, const xmlChar *nameSpace) {
    return lookupProp(node, name, nameSpace, true);
}

// The string is a copy for the caller to free. NULL stands both for a missing attribute and for a
// failed allocation, while an empty value gives "".
xmlChar *xmlGetProp(const xmlNode *node, const xmlChar *name) {
    return propValue(xmlHasProp(node, name));
}

xmlChar *xmlGetNsProp(const xmlNode *node, const xmlChar *name, const xmlChar *nameSpace) {
    return propValue(lookupProp(node, name, nameSpace, true));
}

xmlChar *xmlGetNoNsProp(const xmlNode *node, const xmlChar *name) {
    return propValue(lookupProp(node, name, nullptr, true));
}

// Sets the value as literal text: it becomes one text node and is not parsed for references. An
// existing attribute is found by namespace name, keeps its place in the list and takes over ns, so
// its prefix may change. NULL value leaves it without children. Returns NULL, with an existing
// attribute unchanged, on failure.
xmlAttrPtr xmlSetNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name, const xmlChar *value) {
    if (!isElement(node) || !name) return nullptr;
    // Without an href the lookup below would search for an attribute in no namespace and could
    // change the wrong one.
    if (ns && !ns->href) return nullptr;
    xmlAttr *prop = findAttr(node, name, ns ? ns->href : nullptr);
    if (!prop) return xmlNewNsProp(node, ns, name, value);
    // Build the new value first so a failure leaves the attribute intact.
    xmlNode *text = nullptr;
    if (value) {
        text = xmlNewDocText(node->doc, value);
        if (!text) return nullptr;
    }
    bool isId = prop->attrType == kAttrTypeID;
    // The ID entry is removed while the attribute still has its old value. The type is then set
    // again, so the attribute stays marked as an ID whatever the removal did to the mark.
    if (isId) {
        seam::removeID(node->doc, prop);
        prop->attrType = kAttrTypeID;
    }
    xmlFreeNodeList(prop->children);
    prop->children = prop->last = nullptr;
    prop->ns = ns;
    if (text) {
        text->parent = reinterpret_cast<xmlNode *>(prop);
        text->doc = prop->doc;
        prop->children = prop->last = text;
    }
    // Registration waits until the new text is in place, so the table and the attribute agree on
    // the value.
    if (isId && value) seam::addID(node->doc, value, prop);
    return prop;
}

// Accepts a qualified name: "xlink:href" is split at the first colon and set as href in the
// namespace bound to xlink at this node. If the prefix is not bound, the attribute is stored in no
// namespace under the full name, colon included.
xmlAttrPtr xmlSetProp(xmlNodePtr node, const xmlChar *name, const xmlChar *value) {
    if (!isElement(node) || !name) return nullptr;
    const xmlChar *colon = xmlStrchr(name, ':');
    // A leading colon leaves no prefix to look up, so such a name is used whole.
    if (colon && colon != name) {
        xmlChar *prefix = xmlStrndup(name, static_cast<int>(colon - name));
        if (!prefix) {
            memError("setting property");
            return nullptr;
        }
        xmlNs *ns = xmlSearchNs(node->doc, node, prefix);
        xmlFree(prefix);
        if (ns) return xmlSetNsProp(node, ns, colon + 1, value);
    }
    return xmlSetNsProp(node, nullptr, name, value);
}

// Reaches only attributes without a namespace, since a NULL ns is passed on. The name is not split
// at a colon as xmlSetProp does.
int xmlUnsetProp(xmlNodePtr node, const xmlChar *name) {
    return xmlUnsetNsProp(node, nullptr, name);
}

int xmlUnsetNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name) {
    if (!isElement(node) || !name) return -1;
    // findAttr does not look at DTD declarations, so a default cannot be removed: an element that
    // has nothing but the default gives -1.
    xmlAttr *prop = findAttr(node, name, ns ? ns->href : nullptr);
    if (!prop) return -1;
    return xmlRemoveProp(prop);
}

// ---- content --------------------------------------------------------------

int xmlBufGetNodeContent(xmlBufPtr buf, const xmlNode *cur) {
    if (!buf || !cur) return -1;
    switch (cur->type) {
        case XML_ELEMENT_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            return appendSubtreeText(buf, cur);
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            if (cur->content && xmlBufCat(buf, cur->content) != 0) return -1;
            return 0;
        case XML_ENTITY_REF_NODE: {
            xmlEntity *ent = seam::getDocEntity(cur->doc, cur->name);
            if (!ent) return -1;
            // The declaration is the parent of its nodes, so it can serve as the top of the walk,
            // which ends on returning to it.
            return appendSubtreeText(buf, reinterpret_cast<xmlNode *>(ent));
        }
        case XML_NAMESPACE_DECL: {
            const xmlNs *ns = reinterpret_cast<const xmlNs *>(cur);
            if (ns->href && xmlBufCat(buf, ns->href) != 0) return -1;
            return 0;
        }
        default:
            return 0;
    }
}

int xmlNodeBufGetContent(xmlBufferPtr buffer, const xmlNode *cur) {
    if (!buffer || !cur) return -1;
    xmlBuf *buf = xmlBufFromBuffer(buffer);
    if (!buf) return -1;
    // The result is kept until the content is back in the caller's buffer. The hand-back must also
    // happen after a failure, or the caller's buffer would lose its content.
    int ret = xmlBufGetNodeContent(buf, cur);
    if (!xmlBufBackToBuffer(buf)) return -1;
    return ret;
}

// Returns a new string for the caller to free, or NULL on error, for an undeclared entity and for
// types without content.
xmlChar *xmlNodeGetContent(const xmlNode *cur) {
    if (!cur) return nullptr;
    switch (cur->type) {
        case XML_ELEMENT_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE: {
            // Checking the declaration first avoids building a buffer for a reference that cannot
            // be expanded.
            if (cur->type == XML_ENTITY_REF_NODE && !seam::getDocEntity(cur->doc, cur->name))
                return nullptr;
            bool small = cur->type == XML_ELEMENT_NODE || cur->type == XML_DOCUMENT_FRAG_NODE;
            xmlBuf *buf = small ? xmlBufCreateSize(64) : xmlBufCreate();
            if (!buf) {
                memError("getting node content");
                return nullptr;
            }
            // Text arrives in many small pieces, and doubling keeps the total copying in
            // proportion to the length of the result.
            xmlBufSetAllocationScheme(buf, XML_BUFFER_SCHEME_DOUBLE);
            xmlChar *ret = nullptr;
            // Detaching takes the string out of the buffer, so freeing the buffer afterwards does
            // not free the result. After a failure the partial text goes with the buffer.
            if (xmlBufGetNodeContent(buf, cur) == 0) ret = xmlBufDetach(buf);
            xmlBufFree(buf);
            return ret;
        }
        case XML_ATTRIBUTE_NODE:
            return propValue(reinterpret_cast<const xmlAttr *>(cur));
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            return cur->content ? dupStr(cur->content) : nullptr;
        case XML_NAMESPACE_DECL:
            return dupStr(reinterpret_cast<const xmlNs *>(cur)->href);
        default:
            return nullptr;
    }
}

// For elements, fragments and attributes the text is parsed for references, so a literal ampersand
// has to be escaped by the caller. NULL content empties the node. Notation nodes are left alone
// here, but not in xmlNodeSetContentLen.
void xmlNodeSetContent(xmlNodePtr cur, const xmlChar *content) {
    setContentImpl(cur, content, slen(content), false);
}

void xmlNodeSetContentLen(xmlNodePtr cur, const xmlChar *content, int len) {
    if (len < 0) return;
    // NULL content clears the node whatever len says, so the length is forced to 0 to match.
    setContentImpl(cur, content, content ? static_cast<size_t>(len) : 0, true);
}

// Unlike xmlNodeSetContent, this adds the bytes to an element as literal text, without parsing
// references. Attributes fall under the default case and are not changed.
void xmlNodeAddContentLen(xmlNodePtr cur, const xmlChar *content, int len) {
    if (!cur || !content || len <= 0) return;
    switch (cur->type) {
        case XML_DOCUMENT_FRAG_NODE:
        case XML_ELEMENT_NODE: {
            xmlNode *last = cur->last;
            xmlNode *text = xmlNewDocTextLen(cur->doc, content, len);
            if (!text) return;
            // xmlAddChild may merge the text into the last child and free it, so text must not be
            // read afterwards until got shows that it survived. On NULL it was not taken over and
            // still has to be freed here.
            xmlNode *got = xmlAddChild(cur, text);
            if (!got) {
                xmlFreeNode(text);
                return;
            }
            // If the text was linked as a node of its own right behind the former last child, the
            // two are joined now. xmlTextMerge does nothing unless both are text of the same kind.
            if (got == text && last && last->next == text) xmlTextMerge(last, text);
            break;
        }
        case XML_ENTITY_REF_NODE:
            break;  // the content is the declaration's: never grown in place
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
        case XML_NOTATION_NODE:
            // properties is cleared only after success: on failure the content is unchanged and
            // compact text may still live in that field.
            if (appendContent(cur, content, static_cast<size_t>(len)) == 0) cur->properties = nullptr;
            break;
        default:
            break;
    }
}

void xmlNodeAddContent(xmlNodePtr cur, const xmlChar *content) {
    size_t n = slen(content);
    // The length is passed on as an int, so a longer string is refused rather than cut or turned
    // negative. NULL content has length 0 and is ignored by the callee.
    if (n > INT32_MAX) return;
    xmlNodeAddContentLen(cur, content, static_cast<int>(n));
}

// Returns 0 both after appending and when there is nothing to add, and -1 for other node types or
// lack of memory. Entity references are refused because their content is the declaration's.
int xmlTextConcat(xmlNodePtr node, const xmlChar *content, int len) {
    if (!node) return -1;
    if (node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE &&
        node->type != XML_PI_NODE && node->type != XML_COMMENT_NODE)
        return -1;
    if (!content || len <= 0) return 0;
    if (appendContent(node, content, static_cast<size_t>(len)) < 0) return -1;
    node->properties = nullptr;
    return 0;
}

// On success second is unlinked and freed, so the caller must drop its pointer. If the nodes do
// not match or memory runs out, first is returned as well, but second stays alive and linked where
// it was.
xmlNodePtr xmlTextMerge(xmlNodePtr first, xmlNodePtr second) {
    if (!first) return second;
    if (!second) return first;
    if (!mergeableText(first, second)) return first;
    // The text is appended before second is touched, so a failure loses nothing.
    if (second->content && appendContent(first, second->content, slen(second->content)) < 0)
        return first;
    xmlUnlinkNode(second);
    xmlFreeNode(second);
    return first;
}

xmlChar *xmlNodeListGetString(xmlDocPtr doc, const xmlNode *list, int inLine) {
    xmlChar *s;
    // The status is dropped because listString sets s to NULL before anything else. The caller
    // therefore gets NULL for an empty list, an empty result and an error alike.
    listString(doc, list, inLine != 0, false, &s);
    return s;
}

// raw matters only when inLine is 0: it selects xmlEncodeSpecialChars for the text. With inLine
// set, the result is the same as that of xmlNodeListGetString.
xmlChar *xmlNodeListGetRawString(const xmlDoc *doc, const xmlNode *list, int inLine) {
    xmlChar *s;
    listString(doc, list, inLine != 0, true, &s);
    return s;
}

int xmlNodeIsText(const xmlNode *node) { return node && node->type == XML_TEXT_NODE ? 1 : 0; }

int xmlIsBlankNode(const xmlNode *node) {
    if (!node || (node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE)) return 0;
    // Missing content counts as blank, as does an empty string, for which the loop below does not
    // run.
    if (!node->content) return 1;
    for (const xmlChar *p = node->content; *p; ++p)
        if (!isBlankByte(*p)) return 0;
    return 1;
}

void xmlNodeSetName(xmlNodePtr cur, const xmlChar *name) {
    if (!cur || !name) return;
    switch (cur->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_NOTATION_NODE:
        case XML_HTML_DOCUMENT_NODE:
        case XML_NAMESPACE_DECL:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END:
            return;
        default:
            break;
    }
    // When the node is the document itself, the dictionary that owns its name is its own, so the
    // record is used directly as the document.
    xmlDoc *doc = cur->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDoc *>(cur) : cur->doc;
    const xmlChar *fresh = internName(doc, name);
    if (!fresh) {
        memError("setting node name");
        return;
    }
    const xmlChar *old = cur->name;
    // The new name is made before the old one is released, so name may be the node's present name.
    // A name held by the dictionary or one of the shared constants is not freed.
    cur->name = fresh;
    if (!isConstName(old)) freeOwned(docDict(doc), old);
}

xmlNodePtr xmlGetLastChild(const xmlNode *parent) {
    // A namespace record has a different layout from a node, so its memory must not be read
    // through the last field.
    if (!parent || parent->type == XML_NAMESPACE_DECL) return nullptr;
    return parent->last;
}

// ---- navigation -----------------------------------------------------------

xmlNodePtr xmlDocGetRootElement(const xmlDoc *doc) {
    if (!doc) return nullptr;
    for (xmlNode *c = doc->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

// Returns the former root, unlinked and now the caller's to free, or NULL when there was none.
// NULL also stands for bad arguments.
xmlNodePtr xmlDocSetRootElement(xmlDocPtr doc, xmlNodePtr root) {
    if (!doc || !root || root->type == XML_NAMESPACE_DECL) return nullptr;
    // Unlinking first means that a node already serving as the document's root is not found below
    // as its own predecessor.
    xmlUnlinkNode(root);
    xmlSetTreeDoc(root, doc);
    xmlNode *old = xmlDocGetRootElement(doc);
    if (old) {
        xmlReplaceNode(old, root);
        return old;
    }
    if (doc->children) {
        // The document may already hold comments, processing instructions or a DTD. The new root
        // goes after them, at the end of the list.
        xmlAddSibling(doc->children, root);
    } else {
        root->parent = reinterpret_cast<xmlNode *>(doc);
        doc->children = doc->last = root;
    }
    return nullptr;
}

unsigned long xmlChildElementCount(xmlNodePtr parent) {
    if (!parent || !elementParentType(parent)) return 0;
    unsigned long n = 0;
    for (xmlNode *c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) ++n;
    return n;
}

xmlNodePtr xmlFirstElementChild(xmlNodePtr parent) {
    if (!parent || !elementParentType(parent)) return nullptr;
    for (xmlNode *c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

xmlNodePtr xmlLastElementChild(xmlNodePtr parent) {
    if (!parent || !elementParentType(parent)) return nullptr;
    for (xmlNode *c = parent->last; c; c = c->prev)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

xmlNodePtr xmlNextElementSibling(xmlNodePtr node) {
    if (!node || !siblingType(node, true)) return nullptr;
    for (xmlNode *c = node->next; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

xmlNodePtr xmlPreviousElementSibling(xmlNodePtr node) {
    if (!node || !siblingType(node, false)) return nullptr;
    for (xmlNode *c = node->prev; c; c = c->prev)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

// ---- paths, lines, names --------------------------------------------------

xmlChar *xmlGetNodePath(const xmlNode *node) { return ostrel::tree::nodePath(node, nullptr); }

}  // extern "C"

// Climbs from node to the top, storing one step per level, and lets join turn the order round. A
// detached tree gives a path starting at its topmost node. With a cache, the tree must not change
// between calls, since cached entries hold plain node pointers.
xmlChar *ostrel::tree::nodePath(const xmlNode *node, PathCache *cache) {
    if (!node || node->type == XML_NAMESPACE_DECL) return nullptr;
    PathSteps steps;
    xmlChar *path = nullptr;
    char name[kPathNameCut + 40];
    for (const xmlNode *cur = node; cur;) {
        const char *sep = "/";
        const char *step = name;  // the step's name: name[] or the node's own
        int idx = 0;
        const xmlNode *next = cur->parent;
        switch (cur->type) {
            case XML_DOCUMENT_NODE:
            case XML_HTML_DOCUMENT_NODE:
                // Every step starts with a slash: the root adds one only
                // when the path is still empty.
                if (steps.start.empty() && !steps.add("/", "", 0)) goto oom;
                goto done;
            case XML_ELEMENT_NODE: {
                bool any = false;
                if (cur->ns && cur->ns->prefix) {
                    qualifiedStep(name, cur->ns->prefix, cur->name);
                } else if (cur->ns) {
                    std::strcpy(name, "*");
                    any = true;
                } else {
                    // The node's own string is used in place, so an unprefixed name is not
                    // shortened to the cut.
                    step = cs(cur->name);
                }
                idx = pathIndex(cur, any, cache);
                break;
            }
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                std::strcpy(name, "text()");
                idx = pathIndex(cur, false, cache);
                break;
            case XML_COMMENT_NODE:
                std::strcpy(name, "comment()");
                idx = pathIndex(cur, false, cache);
                break;
            case XML_PI_NODE:
                std::snprintf(name, kPathNameCut + 1, "processing-instruction('%s')",
                              cs(cur->name));
                idx = pathIndex(cur, false, cache);
                break;
            case XML_ATTRIBUTE_NODE: {
                sep = "/@";
                const xmlAttr *a = reinterpret_cast<const xmlAttr *>(cur);
                if (a->ns && a->ns->prefix)
                    qualifiedStep(name, a->ns->prefix, a->name);
                else
                    step = cs(a->name);
                next = a->parent;
                break;
            }
            default:
                // A type that has no step here, such as a document fragment or a declaration,
                // makes the whole path NULL, even when it is an ancestor of node. No memory error
                // is raised for this.
                return nullptr;
        }
        if (!steps.add(sep, step, idx)) goto oom;
        cur = next;
    }
done:
    if ((path = steps.join())) return path;
oom:
    memError("getting node path");
    return nullptr;
}

extern "C" {

long xmlGetLineNo(const xmlNode *node) { return lineNo(node, 0); }

// The result can be one of three things: ncname itself when there is no prefix, the caller's
// memory, or a new block. A caller must free it only when it is neither of the first two.
xmlChar *xmlBuildQName(const xmlChar *ncname, const xmlChar *prefix, xmlChar *memory, int len) {
    if (!ncname) return nullptr;
    if (!prefix) return const_cast<xmlChar *>(ncname);
    size_t ln = slen(ncname), lp = slen(prefix);
    xmlChar *ret;
    // The two extra bytes are the colon and the terminator: prefix "a" and name "bc" need 1 + 2 +
    // 2 = 5 bytes. If memory is smaller, a block is allocated instead.
    if (memory && len >= 0 && static_cast<size_t>(len) >= ln + lp + 2) {
        ret = memory;
    } else {
        ret = static_cast<xmlChar *>(xmlMallocAtomic(ln + lp + 2));
        if (!ret) {
            memError("building QName");
            return nullptr;
        }
    }
    std::memcpy(ret, prefix, lp);
    ret[lp] = ':';
    std::memcpy(ret + lp + 1, ncname, ln + 1);
    return ret;
}

// Splits at the first colon into two new strings, both for the caller to free. NULL with *prefix
// NULL usually means that there is nothing to split, but lack of memory looks the same to the
// caller apart from the report.
xmlChar *xmlSplitQName2(const xmlChar *name, xmlChar **prefix) {
    if (!prefix) return nullptr;
    *prefix = nullptr;
    if (!name || name[0] == ':') return nullptr;
    const xmlChar *colon = xmlStrchr(name, ':');
    if (!colon) return nullptr;
    xmlChar *local = dupStr(colon + 1);
    xmlChar *pre = dupBytes(name, static_cast<size_t>(colon - name));
    // The two parts are handed out together or not at all, so whichever copy succeeded is freed.
    if (!local || !pre) {
        xmlFree(local);
        xmlFree(pre);
        memError("QName split");
        return nullptr;
    }
    *prefix = pre;
    return local;
}

// Splits without allocating: the result points into name and lives as long as name does. For
// "svg:rect" it points at "rect" and *len is 3, the prefix length. When NULL is returned, *len is
// left unchanged.
const xmlChar *xmlSplitQName3(const xmlChar *name, int *len) {
    if (!name || !len || name[0] == ':') return nullptr;
    const xmlChar *colon = xmlStrchr(name, ':');
    if (!colon) return nullptr;
    *len = static_cast<int>(colon - name);
    return colon + 1;
}

int xmlValidateNCName(const xmlChar *value, int space) { return validateProd(value, space, Prod::NCName); }
int xmlValidateQName(const xmlChar *value, int space) { return validateProd(value, space, Prod::QName); }
int xmlValidateName(const xmlChar *value, int space) { return validateProd(value, space, Prod::Name); }
int xmlValidateNMToken(const xmlChar *value, int space) {
    return validateProd(value, space, Prod::NMToken);
}

}  // extern "C"
