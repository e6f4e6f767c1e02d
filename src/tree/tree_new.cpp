// Creating tree records: documents, DTDs, namespaces, elements, character
// data, references and attributes, plus the attribute-value scanner that
// turns text with references into a node list.
//
// Every constructor makes one zeroed record, interns names in the
// document's dictionary when it has one, and reports the finished record
// to the register callback last, so the callback sees it complete.  A
// failure releases whatever was built and returns NULL.
#include <ostrel/hash.h>
#include <ostrel/entities.h>
#include <ostrel/tree.h>

#include <algorithm>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"
#include "text/xstr.hpp"
#include "tree/tree.hpp"
#include "tree/tree_seams.hpp"

extern "C" {
// newText and xmlNewDocComment put these arrays into a node's name by address, with no interning
// and no copy. Such a name belongs to no dictionary and no node, so it must stay valid for the
// whole run and must not be freed with a node.
const xmlChar xmlStringText[] = {'t', 'e', 'x', 't', 0};
const xmlChar xmlStringTextNoenc[] = {'t', 'e', 'x', 't', 'n', 'o', 'e', 'n', 'c', 0};
const xmlChar xmlStringComment[] = {'c', 'o', 'm', 'm', 'e', 'n', 't', 0};
}

namespace ostrel::tree {

namespace {

size_t len(const xmlChar *s) { return std::strlen(cs(s)); }

// A zeroed node or attribute record in a heap block of its own; reports
// failure.
template <typename T>
T *newRecord(const char *what) {
    // Records made here go back through freeRecord. Documents and DTDs come from allocZeroed
    // instead and go back through xmlFree, so the two kinds of release must not be mixed.
    T *r = allocRecord<T>();
    if (!r) memError(what);
    return r;
}

xmlNode *allocNode(xmlElementType type, const char *what) {
    xmlNode *n = newRecord<xmlNode>(what);
    if (n) n->type = type;
    return n;
}

// A text-like node of doc with a copy of n bytes of content (none for a
// NULL content).  Not yet registered.
xmlNode *makeCharData(const xmlDoc *doc, xmlElementType type, const xmlChar *name,
                      const xmlChar *content, size_t n, const char *what) {
    // The name is stored as given and is not released on failure: a caller that passes an owned
    // name, as xmlNewDocPI does, has to free it when NULL comes back. A NULL content leaves the
    // field NULL, while a non-NULL content with n == 0 still gets a copy of its own.
    xmlNode *node = allocNode(type, what);
    if (!node) return nullptr;
    node->name = name;
    node->doc = const_cast<xmlDoc *>(doc);
    if (content) {
        node->content = dupBytes(content, n);
        if (!node->content) {
            freeRecord(node);
            memError(what);
            return nullptr;
        }
    }
    return node;
}

xmlNode *newCharData(const xmlDoc *doc, xmlElementType type, const xmlChar *name,
                     const xmlChar *content, size_t n, const char *what) {
    xmlNode *node = makeCharData(doc, type, name, content, n, what);
    if (node) registerNode(node);
    return node;
}

xmlNode *newText(const xmlDoc *doc, const xmlChar *content, size_t n) {
    return newCharData(doc, XML_TEXT_NODE, xmlStringText, content, n, "building text");
}

// Length of content for the *Len constructors: a NULL or negative length
// gives no content.
const xmlChar *lenContent(const xmlChar *content, int n) { return n >= 0 ? content : nullptr; }

// Makes list the children of parent (every node gets parent).
void adoptChildren(xmlNode *parent, xmlNode *list) {
    // The siblings must already be linked to each other; what is set here is their parent and the
    // two ends. The walk is needed because parseValue builds its top chain with a NULL parent, and
    // it finds the last node on the way. An empty list leaves both ends NULL.
    parent->children = list;
    xmlNode *last = list;
    for (xmlNode *n = list; n; n = n->next) {
        n->parent = parent;
        last = n;
    }
    parent->last = last;
}

// Releases a record that was never registered nor linked.
void discardElement(xmlNode *n) {
    // The name is released against the dictionary of the node's document, the same one internName
    // chose from, so an interned name and a private copy are each given up in the right way. The
    // doc field must therefore be set before this is called.
    freeOwned(docDict(n->doc), n->name);
    freeRecord(n);
}

// An element with the given (owned, interned or copied) name; takes
// ownership of an eaten name even on failure.
xmlNode *newElement(xmlDoc *doc, xmlNs *ns, const xmlChar *name, bool eat) {
    // The new element is neither registered nor linked, which lets newDocElement drop it with
    // discardElement if its content fails. An eaten name is stored as it is; otherwise internName
    // makes the stored string and the caller keeps its own.
    if (!name) return nullptr;
    xmlNode *n = allocNode(XML_ELEMENT_NODE, "building node");
    if (!n) {
        if (eat) freeOwned(docDict(doc), name);
        return nullptr;
    }
    n->doc = doc;
    n->ns = ns;
    n->name = eat ? name : internName(doc, name);
    // An eaten name is not NULL at this point, so this branch means that interning failed. There
    // is no name to release, just the record.
    if (!n->name) {
        freeRecord(n);
        memError("building node");
        return nullptr;
    }
    return n;
}

// Element whose content is parsed for references (raw: one literal text
// node).
xmlNode *newDocElement(xmlDoc *doc, xmlNs *ns, const xmlChar *name, const xmlChar *content,
                       bool eat, bool raw) {
    // Children are built and adopted before the element is registered, so their own callbacks run
    // before the element's. From here on the element owns its name, eaten or not, and both failure
    // paths give it up through discardElement.
    xmlNode *n = newElement(doc, ns, name, eat);
    if (!n) return nullptr;
    if (content) {
        xmlNode *list = nullptr;
        if (raw) {
            list = newText(doc, content, len(content));
            if (!list) {
                discardElement(n);
                return nullptr;
            }
        } else if (parseValue(doc, content, len(content), &list) < 0) {
            discardElement(n);
            return nullptr;
        }
        // Content that parses to nothing, such as an empty string, leaves the element without
        // children in the parsed case. In the raw case the same empty string gives one empty text
        // node.
        if (list) adoptChildren(n, list);
    }
    registerNode(n);
    return n;
}

// Appends a new element as parent's last child (no text merging is
// possible: the new node is an element).
xmlNode *newChildOf(xmlNode *parent, xmlNs *ns, const xmlChar *name, const xmlChar *content,
                    bool raw) {
    // The parent's type is checked before anything is allocated, so a refusal has nothing to undo.
    // An element parent hands down its namespace when ns is NULL; a document or fragment has none
    // to give. The child takes parent->doc, which for a document is the document itself because
    // xmlNewDoc sets that field.
    if (!parent || !name) return nullptr;
    switch (parent->type) {
        case XML_ELEMENT_NODE:
            if (!ns) ns = parent->ns;
            break;
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
        case XML_DOCUMENT_FRAG_NODE:
            break;
        default:
            return nullptr;
    }
    xmlNode *cur = newDocElement(parent->doc, ns, name, content, false, raw);
    if (!cur) return nullptr;
    appendChild(parent, cur);
    return cur;
}

// The stored name of a reference: without a leading '&' and, then, without
// a trailing ';'.
void referenceName(const xmlChar *name, const xmlChar **start, size_t *n) {
    // With "&amp;" the length goes from 5 to 4 as the '&' is skipped, then to 3 for the ';',
    // leaving "amp". With "amp;" there is no '&', so the ';' stays part of the name. The result
    // points into the caller's string and is not terminated at n.
    size_t l = len(name);
    if (name[0] == '&') {
        ++name;
        --l;
        if (l && name[l - 1] == ';') --l;
    }
    *start = name;
    *n = l;
}

// An entity reference node of doc pointing at ent (may be NULL).
xmlNode *newReference(const xmlDoc *doc, const xmlChar *name, size_t n, xmlEntity *ent,
                      bool lookup, const char *what) {
    // With lookup set, the ent argument is replaced by whatever the document's tables hold for the
    // name; without it, ent is used as passed. An unknown entity is no failure: the node is made
    // with its name and no children.
    xmlNode *ref = allocNode(XML_ENTITY_REF_NODE, what);
    if (!ref) return nullptr;
    ref->doc = const_cast<xmlDoc *>(doc);
    ref->name = internName(doc, name, static_cast<int>(n));
    if (!ref->name) {
        freeRecord(ref);
        memError(what);
        return nullptr;
    }
    // The lookup takes ref->name, not name, because the stored copy ends after n bytes while the
    // caller's string may run on, for example into a ';'.
    if (lookup) ent = seam::getDocEntity(doc, ref->name);
    if (ent) {
        // The reference borrows from the entity: children and last both point at the entity
        // record, and content is the entity's own string, not a copy. None of the three belongs to
        // the reference node.
        ref->children = reinterpret_cast<xmlNode *>(ent);
        ref->last = ref->children;
        ref->content = ent->content;
    }
    registerNode(ref);
    return ref;
}

// A sibling chain under construction.
struct Chain {
    xmlNode *first = nullptr;
    xmlNode *last = nullptr;
    xmlNode *parent = nullptr;
    // n must be a fresh node with NULL sibling links, since its next field is not touched. The
    // parent is whatever the chain carries at that moment, so it has to be set before the first
    // append.
    void append(xmlNode *n) {
        n->parent = parent;
        if (!first) {
            first = n;
        } else {
            last->next = n;
            n->prev = last;
        }
        last = n;
    }
};

// Marks an entity whose content is queued for parsing, so that a
// reference to it met meanwhile (itself included) is not queued again.
xmlNode gPendingEntity;


// Use is scan once for the value, then drain. Plain text, character references and predefined
// entities collect in buf_ and become one text node when another kind of reference or the end is
// met. Other entities become reference nodes, and those without children are queued in pending_
// for drain, which calls scan again for each.
class ValueScanner {
public:
    ValueScanner(const xmlDoc *doc) : doc_(doc) {}
    ~ValueScanner() {
        // Entities still queued (after a failure) get their children back.
        for (size_t i = next_; i < pending_.size(); ++i) pending_[i]->children = nullptr;
    }

    // Scans v[0, n) into out; -1 on allocation failure (out then holds
    // what was built, for the caller to free).
    int scan(const xmlChar *v, size_t n, Chain &out) {
        // i is the reading position and q the start of the text not yet copied to buf_, so v[q, i)
        // is the open span whenever a '&' is found. For "a&#65;b" the 'a' is added, the reference
        // adds 'A' and sets q to 6, and the tail 'b' completes a single node "aAb".
        size_t i = 0, q = 0;
        buf_.clear();
        while (i < n) {
            const void *amp = std::memchr(v + i, '&', n - i);
            if (!amp) break;
            i = static_cast<size_t>(static_cast<const xmlChar *>(amp) - v);
            if (!add(v + q, i - q)) return -1;
            uint32_t charval = 0;
            if (i + 2 < n && v[i + 1] == '#' && v[i + 2] == 'x') {
                // i is passed by reference and first moved past "&#x", so charRef starts on the
                // first digit. For "&#x41;" it starts at 3, yields 65 and leaves i at 6. After a
                // bad digit i stays on it, and q = i makes the rest of the reference ordinary
                // text.
                charval = charRef(v, n, i += 3, 16);
                q = i;
            } else if (i + 1 < n && v[i + 1] == '#') {
                charval = charRef(v, n, i += 2, 10);
                q = i;
            } else {
                // q now marks the first byte of the name, and i runs on to the ';'.
                q = ++i;
                while (i < n && v[i] != ';') ++i;
                if (i >= n) {
                    unterminated(v + q, n - q);
                    buf_.clear();
                    return 0;
                }
                // An empty name, as in "&;", is passed over: nothing is looked up and nothing is
                // added.
                if (i > q && entityRef(v + q, i - q, out) < 0) return -1;
                q = ++i;
            }
            // Zero stands for no character, so it adds nothing and the scan goes on behind the
            // reference.
            if (charval) {
                xmlChar tmp[8];
                int l = xmlCopyCharMultiByte(tmp, static_cast<int>(charval));
                if (!add(tmp, static_cast<size_t>(l))) return -1;
            }
        }
        // With nothing buffered the tail goes straight from the input into its node, which saves a
        // copy through buf_. Otherwise it must join the buffered text, so that what lies between
        // two reference nodes stays one text node.
        if (buf_.empty() && q < n) return flushSpan(v + q, n - q, out);
        if (!add(v + q, n - q)) return -1;
        return flush(out);
    }

    // Parses the content of every entity queued by scan (and those they
    // queue in turn) into the entity's children; the queue replaces the
    // recursion a chain of entities would otherwise need.
    int drain() {
        // pending_ can grow while the loop runs, so its size is read again on each round. If a
        // holds "&b;" and b holds "&a;", parsing a queues b; when b is parsed, a already has
        // children and is not queued again, so the loop ends.
        while (next_ < pending_.size()) {
            xmlEntity *e = pending_[next_];
            Chain sub;
            sub.parent = reinterpret_cast<xmlNode *>(e);
            // An entity without content gets an empty chain, which also takes the marker out of
            // its children field below.
            int rc = e->content ? scan(e->content, len(e->content), sub) : 0;
            if (rc < 0) {
                // The entity has not received this partial chain yet, so it is freed here. next_
                // still points at the entity, and the destructor resets its children along with
                // those of the entities behind it.
                xmlFreeNodeList(sub.first);
                return -1;
            }
            // next_ moves on just before the real children replace the marker; from then on the
            // destructor leaves this entity alone, and it keeps its children even if a later one
            // fails.
            ++next_;
            e->children = sub.first;
            e->last = sub.last;
            // owner is set when the parse produced nodes, which now hang below the entity and have
            // it as their parent.
            if (sub.first) e->owner = 1;
        }
        return 0;
    }

private:
    bool add(const xmlChar *s, size_t n) {
        if (!n) return true;
        size_t old = buf_.size();
        if (!buf_.resize(old + n)) {
            memError("building text");
            return false;
        }
        std::memcpy(buf_.data() + old, s, n);
        return true;
    }

    // Makes one text node and puts it at the end of out. newText has already reported a failure,
    // so this adds no second report.
    int flushSpan(const xmlChar *s, size_t n, Chain &out) {
        xmlNode *t = newText(doc_, s, n);
        if (!t) return -1;
        out.append(t);
        return 0;
    }

    // Buffered text becomes a node and the buffer is emptied whether or not that worked. An empty
    // buffer makes no node, so two adjacent references get no empty text between them.
    int flush(Chain &out) {
        if (buf_.empty()) return 0;
        int rc = flushSpan(buf_.data(), buf_.size(), out);
        buf_.clear();
        return rc;
    }

    // Reads the digits of a character reference starting at i, leaves i
    // after the ';' or at the offending byte; 0 when nothing is produced.
    uint32_t charRef(const xmlChar *v, size_t n, size_t &i, uint32_t base) {
        // The end of the input reads as a zero byte, which is no digit, so a reference cut off
        // before its ';' is reported like one with a bad character.
        uint32_t val = 0;
        for (;;) {
            xmlChar c = i < n ? v[i] : 0;
            if (c == ';') {
                ++i;
                break;
            }
            int d = charRefDigit(c, base == 16);
            if (d < 0) {
                badChar(base);
                return 0;
            }
            // Saturates just past the last code point: reported like a bad digit.
            val = charRefAccumulate(val, d, base == 16);
            ++i;
        }
        // The limit is tested once, after the ';'. This works because the accumulated value
        // saturates, so a very long run of digits cannot wrap round to a small, valid number.
        if (val >= kCharRefLimit) {
            badChar(base);
            return 0;
        }
        return val;
    }

    void badChar(uint32_t base) {
        if (base == 16)
            __xmlSimpleError(XML_DOMAIN_TREE, kErrInvalidHex, const_cast<xmlDoc *>(doc_),
                             "invalid hexadecimal character value\n", nullptr);
        else
            __xmlSimpleError(XML_DOMAIN_TREE, kErrInvalidDec, const_cast<xmlDoc *>(doc_),
                             "invalid decimal character value\n", nullptr);
    }

    void unterminated(const xmlChar *rest, size_t n) {
        // The name is not terminated at n in the input, so a terminated copy is made for the
        // message. If the copy fails, the error is still reported, with an empty text.
        Owned<xmlChar> text(dupBytes(rest, n));
        __xmlSimpleError(XML_DOMAIN_TREE, kErrUnterminatedEntity, const_cast<xmlDoc *>(doc_),
                         "unterminated entity reference %15s\n",
                         text ? cs(text.get()) : "");
    }

    int entityRef(const xmlChar *name, size_t n, Chain &out) {
        // The extra byte is for the terminator: the entity lookup takes a C string, while the name
        // in the value is followed by ';'. name_ is reused from one reference to the next.
        if (!name_.resize(n + 1)) {
            memError("building text");
            return -1;
        }
        std::memcpy(name_.data(), name, n);
        name_[n] = 0;
        xmlEntity *ent = seam::getDocEntity(doc_, name_.data());
        xmlEntity *e = ent;
        // A predefined entity adds its content to the buffer and makes no node, so "a&lt;b" ends
        // up as the single text "a<b".
        if (e && e->entityType == seam::kPredefinedEntity)
            return add(e->content, e->content ? len(e->content) : 0) ? 0 : -1;
        // Text read before the reference must become a node first, or it would land behind the
        // reference in the chain.
        if (flush(out) < 0) return -1;
        xmlNode *ref = newReference(doc_, name_.data(), n, ent, false, "building reference");
        if (!ref) return -1;
        out.append(ref);
        // Children that are already there mean the entity was parsed before or is waiting in the
        // queue. The marker is set after the push has succeeded, since the destructor restores
        // just the entities it finds in pending_.
        if (e && !e->children) {
            if (!pending_.push(e)) {
                memError("building reference");
                return -1;
            }
            e->children = &gPendingEntity;
        }
        return 0;
    }

    const xmlDoc *doc_;
    Vec<xmlChar> buf_;
    Vec<xmlChar> name_;
    Vec<xmlEntity *> pending_;
    // Entities before this index are finished; those from it on still carry the marker in their
    // children field.
    size_t next_ = 0;
};

}  // namespace

void memError(const char *what) { errMemory(XML_DOMAIN_TREE, what); }

// A negative n takes the whole terminated string. The result is a dictionary string or a private
// copy depending on the document, so it has to be released with freeOwned and the same document's
// dictionary. NULL means out of memory and is reported by the caller, not here.
const xmlChar *internName(const xmlDoc *doc, const xmlChar *name, int n) {
    if (doc && doc->dict) return xmlDictLookup(doc->dict, name, n);
    return n < 0 ? dupStr(name) : dupBytes(name, static_cast<size_t>(n));
}

int parseValue(const xmlDoc *doc, const xmlChar *value, size_t n, xmlNode **out) {
    *out = nullptr;
    // The value ends at its first zero byte even if n is larger: "abc" passed with n = 10 is
    // handled as 3 bytes. An empty value succeeds with a NULL list, so callers must not take NULL
    // alone as a failure.
    n = strnlen(cs(value), n);
    if (n == 0) return 0;
    if (!std::memchr(value, '&', n)) {
        // The common value: one text node, one copy.
        *out = newText(doc, value, n);
        return *out ? 0 : -1;
    }
    ValueScanner scanner(doc);
    Chain top;
    // drain must follow a successful scan, because until then queued entities hold the marker
    // instead of children. On failure the nodes built so far are freed here and out stays NULL, so
    // the caller has just its own record to undo.
    if (scanner.scan(value, n, top) < 0 || scanner.drain() < 0) {
        xmlFreeNodeList(top.first);
        return -1;
    }
    *out = top.first;
    return 0;
}

}  // namespace ostrel::tree

using namespace ostrel;
using namespace ostrel::tree;

namespace {
int gCompressMode = 0;

// Levels are held to 0 through 9: 12 becomes 9 and -3 becomes 0.
int clampLevel(int mode) { return std::clamp(mode, 0, 9); }

// Copies of up to three optional strings into a DTD; false on failure.
bool fillDtd(xmlDtd *dtd, const xmlChar *name, const xmlChar *externalId,
             const xmlChar *systemId) {
    // All three copies are tried before the result is judged, and a string that was not given does
    // not count as a failure. On false some fields may hold copies, which discardDtd releases.
    dtd->type = XML_DTD_NODE;
    dtd->name = dupStr(name);
    dtd->externalId = dupStr(externalId);
    dtd->systemId = dupStr(systemId);
    return (!name || dtd->name) && (!externalId || dtd->externalId) &&
           (!systemId || dtd->systemId);
}

void discardDtd(xmlDtd *dtd) {
    // DTD strings are private copies even when the document has a dictionary, so they are freed
    // directly and not through freeOwned.
    xmlFree(const_cast<xmlChar *>(dtd->name));
    xmlFree(const_cast<xmlChar *>(dtd->externalId));
    xmlFree(const_cast<xmlChar *>(dtd->systemId));
    xmlFree(dtd);
}

xmlDtd *newDtd(xmlDoc *doc, const xmlChar *name, const xmlChar *externalId,
               const xmlChar *systemId, const char *what) {
    auto *dtd = allocZeroed<xmlDtd>();
    if (!dtd) {
        memError(what);
        return nullptr;
    }
    if (!fillDtd(dtd, name, externalId, systemId)) {
        discardDtd(dtd);
        memError(what);
        return nullptr;
    }
    // The DTD knows its document but is not linked to it and not registered; both are left to the
    // two public constructors, which attach it in different places.
    dtd->doc = doc;
    return dtd;
}

bool sameString(const xmlChar *a, const xmlChar *b) { return xmlStrEqual(a, b) != 0; }

// The value is stored as one literal text node, so a '&' in it stays as it is; xmlNewDocProp is
// the one that parses references. An eaten name is released on each failure path, including the
// refusal of a node that is not an element. Without a node there is no document, so the name
// becomes a private copy.
xmlAttr *newProp(xmlNode *node, xmlNs *ns, const xmlChar *name, const xmlChar *value, bool eat) {
    if (!name) return nullptr;
    xmlDoc *doc = node ? node->doc : nullptr;
    if (node && node->type != XML_ELEMENT_NODE) {
        if (eat) freeOwned(docDict(doc), name);
        return nullptr;
    }
    auto *attr = allocRecord<xmlAttr>();
    if (!attr) {
        if (eat) freeOwned(docDict(doc), name);
        memError("building attribute");
        return nullptr;
    }
    attr->type = XML_ATTRIBUTE_NODE;
    attr->name = eat ? name : internName(doc, name);
    if (!attr->name) {
        freeRecord(attr);
        memError("building attribute");
        return nullptr;
    }
    attr->ns = ns;
    attr->doc = doc;
    if (value) {
        // Even an empty value gets a text node, so an attribute with the value "" differs from one
        // made with a NULL value, which has no children.
        xmlNode *text = newText(doc, value, len(value));
        if (!text) {
            freeOwned(docDict(doc), attr->name);
            freeRecord(attr);
            return nullptr;
        }
        attr->children = attr->last = text;
        text->parent = reinterpret_cast<xmlNode *>(attr);
    }
    if (node) {
        // The attribute is linked before the ID test, which is given both the element and the
        // attribute. That is why a failing addID has to unlink it again; as the last in the list,
        // it just needs its predecessor or the list head cleared.
        appendAttr(node, attr);
        if (value && seam::isID(doc, node, attr) == 1 && seam::addID(doc, value, attr) < 0) {
            // Keeping an attribute the ID table does not know would
            // break later lookups: give it up whole.
            if (attr->prev)
                attr->prev->next = nullptr;
            else
                node->properties = nullptr;
            xmlFreeNodeList(attr->children);
            freeOwned(docDict(doc), attr->name);
            freeRecord(attr);
            memError("building attribute");
            return nullptr;
        }
    }
    registerNode(attr);
    return attr;
}

}  // namespace

extern "C" {

// --- documents and DTDs ---------------------------------------------------

xmlDocPtr xmlNewDoc(const xmlChar *version) {
    auto *doc = allocZeroed<xmlDoc>();
    if (!doc) {
        memError("building doc");
        return nullptr;
    }
    doc->type = XML_DOCUMENT_NODE;
    doc->version = dupStr(version ? version : ux("1.0"));
    if (!doc->version) {
        xmlFree(doc);
        memError("building doc");
        return nullptr;
    }
    // Both fields start at -1 for not set, since 0 is a real value for them. The process-wide
    // level from xmlSetCompressMode is not copied in here.
    doc->standalone = -1;
    doc->compression = -1;
    // The document is its own doc, so code that reads parent->doc, such as newChildOf, works the
    // same for a document as for an element.
    doc->doc = doc;
    doc->charset = 1;
    doc->docProperties = XML_DOC_USER_BUILT;
    registerNode(doc);
    return doc;
}

xmlDtdPtr xmlNewDtd(xmlDocPtr doc, const xmlChar *name, const xmlChar *ExternalID,
                    const xmlChar *SystemID) {
    // A document that already has an external subset is refused. The new DTD is held by extSubset
    // alone and does not join the document's children, unlike an internal subset.
    if (doc && doc->extSubset) return nullptr;
    xmlDtd *dtd = newDtd(doc, name, ExternalID, SystemID, "building DTD");
    if (!dtd) return nullptr;
    if (doc) doc->extSubset = dtd;
    registerNode(dtd);
    return dtd;
}

// A DTD found among the children wins over the intSubset field, which is the answer when the child
// list holds none.
xmlDtdPtr xmlGetIntSubset(const xmlDoc *doc) {
    if (!doc) return nullptr;
    for (xmlNode *c = doc->children; c; c = c->next)
        if (c->type == XML_DTD_NODE) return reinterpret_cast<xmlDtd *>(c);
    return doc->intSubset;
}

xmlDtdPtr xmlCreateIntSubset(xmlDocPtr doc, const xmlChar *name, const xmlChar *ExternalID,
                             const xmlChar *SystemID) {
    // The test uses the lookup above, so a DTD node that is merely present among the children also
    // blocks a second one. Without a document the DTD is returned unlinked, and the caller owns
    // it.
    if (doc && xmlGetIntSubset(doc)) return nullptr;
    xmlDtd *dtd = newDtd(doc, name, ExternalID, SystemID, "building internal subset");
    if (!dtd) return nullptr;
    if (doc) {
        auto *node = reinterpret_cast<xmlNode *>(dtd);
        doc->intSubset = dtd;
        dtd->parent = doc;
        // Before the first element child (first of all in an HTML
        // document), or at the end.
        xmlNode *before = doc->children;
        if (doc->type != XML_HTML_DOCUMENT_NODE)
            while (before && before->type != XML_ELEMENT_NODE) before = before->next;
        // With children comment and root, the DTD goes between them; in an HTML document it goes
        // before the comment. There is always a node behind it in this branch, so the document's
        // last pointer needs no change.
        if (before) {
            node->next = before;
            node->prev = before->prev;
            before->prev = node;
            if (node->prev)
                node->prev->next = node;
            else
                doc->children = node;
        } else {
            appendChild(reinterpret_cast<xmlNode *>(doc), node);
        }
    }
    registerNode(dtd);
    return dtd;
}

// --- namespaces -------------------------------------------------------------

xmlNsPtr xmlNewNs(xmlNodePtr node, const xmlChar *href, const xmlChar *prefix) {
    if (node && node->type != XML_ELEMENT_NODE) return nullptr;
    // The xml prefix is bound implicitly.
    if (prefix && sameString(prefix, ux("xml")) && sameString(href, XML_XML_NAMESPACE))
        return nullptr;
    xmlNs *last = nullptr;
    if (node) {
        // One walk does two jobs: it refuses a prefix already declared on this element and leaves
        // last at the tail, where the new declaration is linked. Order of declaration is thereby
        // kept. Ancestors are not looked at, so a child may declare a prefix again.
        for (xmlNs *p = node->nsDefs; p; p = p->next) {
            if (sameString(p->prefix, prefix)) return nullptr;
            last = p;
        }
    }
    auto *ns = allocZeroed<xmlNs>();
    if (!ns) {
        memError("building namespace");
        return nullptr;
    }
    ns->type = XML_NAMESPACE_DECL;
    ns->href = dupStr(href);
    ns->prefix = dupStr(prefix);
    if ((href && !ns->href) || (prefix && !ns->prefix)) {
        xmlFreeNs(ns);
        memError("building namespace");
        return nullptr;
    }
    if (last)
        last->next = ns;
    else if (node)
        node->nsDefs = ns;
    // Without a node the namespace is linked nowhere and belongs to the caller.
    return ns;
}

void xmlSetNs(xmlNodePtr node, xmlNsPtr ns) {
    if (!node) return;
    if (node->type == XML_ELEMENT_NODE)
        node->ns = ns;
    else if (node->type == XML_ATTRIBUTE_NODE)
        reinterpret_cast<xmlAttr *>(node)->ns = ns;
}

// --- elements -----------------------------------------------------------------

xmlNodePtr xmlNewNode(xmlNsPtr ns, const xmlChar *name) {
    return newDocElement(nullptr, ns, name, nullptr, false, false);
}

// The name is taken over even when NULL is returned, so the caller must not use or free it after
// the call. With no document it is released as a private string, not as a dictionary one.
xmlNodePtr xmlNewNodeEatName(xmlNsPtr ns, xmlChar *name) {
    return newDocElement(nullptr, ns, name, nullptr, true, false);
}

xmlNodePtr xmlNewDocNode(xmlDocPtr doc, xmlNsPtr ns, const xmlChar *name,
                         const xmlChar *content) {
    return newDocElement(doc, ns, name, content, false, false);
}

xmlNodePtr xmlNewDocNodeEatName(xmlDocPtr doc, xmlNsPtr ns, xmlChar *name,
                                const xmlChar *content) {
    return newDocElement(doc, ns, name, content, true, false);
}

// Content is kept literally: "a&amp;b" stays seven characters in one text node, where
// xmlNewDocNode would resolve the reference.
xmlNodePtr xmlNewDocRawNode(xmlDocPtr doc, xmlNsPtr ns, const xmlChar *name,
                            const xmlChar *content) {
    return newDocElement(doc, ns, name, content, false, true);
}

xmlNodePtr xmlNewChild(xmlNodePtr parent, xmlNsPtr ns, const xmlChar *name,
                       const xmlChar *content) {
    return newChildOf(parent, ns, name, content, false);
}

xmlNodePtr xmlNewTextChild(xmlNodePtr parent, xmlNsPtr ns, const xmlChar *name,
                           const xmlChar *content) {
    return newChildOf(parent, ns, name, content, true);
}

xmlNodePtr xmlNewDocFragment(xmlDocPtr doc) {
    xmlNode *n = allocNode(XML_DOCUMENT_FRAG_NODE, "building fragment");
    if (!n) return nullptr;
    n->doc = doc;
    registerNode(n);
    return n;
}

// --- character data -----------------------------------------------------------

xmlNodePtr xmlNewText(const xmlChar *content) { return xmlNewDocText(nullptr, content); }

xmlNodePtr xmlNewDocText(const xmlDoc *doc, const xmlChar *content) {
    return newText(doc, content, content ? len(content) : 0);
}

xmlNodePtr xmlNewTextLen(const xmlChar *content, int n) {
    return xmlNewDocTextLen(nullptr, content, n);
}

xmlNodePtr xmlNewDocTextLen(xmlDocPtr doc, const xmlChar *content, int n) {
    // A negative n gives a node with NULL content, while n == 0 gives one with an empty string.
    // The length is raised to 0 before the cast, as a negative int would turn into a huge size.
    return newText(doc, lenContent(content, n), static_cast<size_t>(std::max(n, 0)));
}

xmlNodePtr xmlNewComment(const xmlChar *content) { return xmlNewDocComment(nullptr, content); }

xmlNodePtr xmlNewDocComment(xmlDocPtr doc, const xmlChar *content) {
    return newCharData(doc, XML_COMMENT_NODE, xmlStringComment, content,
                       content ? len(content) : 0, "building comment");
}

xmlNodePtr xmlNewCDataBlock(xmlDocPtr doc, const xmlChar *content, int n) {
    return newCharData(doc, XML_CDATA_SECTION_NODE, nullptr, lenContent(content, n),
                       static_cast<size_t>(std::max(n, 0)), "building CDATA");
}

xmlNodePtr xmlNewPI(const xmlChar *name, const xmlChar *content) {
    return xmlNewDocPI(nullptr, name, content);
}

xmlNodePtr xmlNewDocPI(xmlDocPtr doc, const xmlChar *name, const xmlChar *content) {
    if (!name) return nullptr;
    // The name is made before the node, so if the node fails it has no owner yet and is released
    // here.
    const xmlChar *stored = internName(doc, name);
    if (!stored) {
        memError("building PI");
        return nullptr;
    }
    xmlNode *n = makeCharData(doc, XML_PI_NODE, stored, content, content ? len(content) : 0,
                              "building PI");
    if (!n) {
        freeOwned(docDict(doc), stored);
        return nullptr;
    }
    registerNode(n);
    return n;
}

xmlNodePtr xmlNewReference(const xmlDoc *doc, const xmlChar *name) {
    if (!name) return nullptr;
    const xmlChar *start;
    size_t n;
    referenceName(name, &start, &n);
    return newReference(doc, start, n, nullptr, true, "building reference");
}

xmlNodePtr xmlNewCharRef(xmlDocPtr doc, const xmlChar *name) {
    if (!name) return nullptr;
    const xmlChar *start;
    size_t n;
    referenceName(name, &start, &n);
    // No entity is looked up, so the node carries its name alone, for example "#65" for "&#65;".
    return newReference(doc, start, n, nullptr, false, "building character reference");
}

// --- attributes -----------------------------------------------------------------

xmlAttrPtr xmlNewProp(xmlNodePtr node, const xmlChar *name, const xmlChar *value) {
    return newProp(node, nullptr, name, value, false);
}

xmlAttrPtr xmlNewNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name,
                        const xmlChar *value) {
    return newProp(node, ns, name, value, false);
}

xmlAttrPtr xmlNewNsPropEatName(xmlNodePtr node, xmlNsPtr ns, xmlChar *name,
                               const xmlChar *value) {
    return newProp(node, ns, name, value, true);
}

// The attribute belongs to no element, so nothing is linked and no ID is recorded. Its value is
// parsed for references and may become several child nodes; if that fails, parseValue has freed
// them and just the name and the record remain.
xmlAttrPtr xmlNewDocProp(xmlDocPtr doc, const xmlChar *name, const xmlChar *value) {
    if (!name) return nullptr;
    auto *attr = newRecord<xmlAttr>("building attribute");
    if (!attr) return nullptr;
    attr->type = XML_ATTRIBUTE_NODE;
    attr->doc = doc;
    attr->name = internName(doc, name);
    if (!attr->name) {
        freeRecord(attr);
        memError("building attribute");
        return nullptr;
    }
    if (value) {
        xmlNode *list = nullptr;
        if (parseValue(doc, value, len(value), &list) < 0) {
            freeOwned(docDict(doc), attr->name);
            freeRecord(attr);
            return nullptr;
        }
        if (list) adoptChildren(reinterpret_cast<xmlNode *>(attr), list);
    }
    registerNode(attr);
    return attr;
}

// --- value text -----------------------------------------------------------------

xmlNodePtr xmlStringGetNodeList(const xmlDoc *doc, const xmlChar *value) {
    if (!value) return nullptr;
    xmlNode *list = nullptr;
    // The result code can be ignored because list stays NULL on failure. An empty value gives NULL
    // as well, unlike in xmlStringLenGetNodeList, so the caller cannot tell the two apart.
    parseValue(doc, value, len(value), &list);
    return list;
}

xmlNodePtr xmlStringLenGetNodeList(const xmlDoc *doc, const xmlChar *value, int n) {
    if (!value) return nullptr;
    xmlNode *list = nullptr;
    // A length of zero or less skips the parse and ends in the empty text node below. A failed
    // parse must return here, or it would look like an empty value.
    if (n > 0 && parseValue(doc, value, static_cast<size_t>(n), &list) < 0) return nullptr;
    // An empty result is one empty text node.
    return list ? list : newText(doc, ux(""), 0);
}

// --- settings ---------------------------------------------------------------------

int xmlGetDocCompressMode(const xmlDoc *doc) { return doc ? doc->compression : -1; }

void xmlSetDocCompressMode(xmlDocPtr doc, int mode) {
    // Clamping means that the -1 of a new document cannot be set again through this call.
    if (doc) doc->compression = clampLevel(mode);
}

int xmlGetCompressMode(void) { return gCompressMode; }

void xmlSetCompressMode(int mode) { gCompressMode = clampLevel(mode); }

void xmlSetBufferAllocationScheme(xmlBufferAllocationScheme scheme) {
    // A scheme other than these three is ignored without a report, and the current one stays in
    // force.
    if (scheme == XML_BUFFER_SCHEME_DOUBLE || scheme == XML_BUFFER_SCHEME_EXACT ||
        scheme == XML_BUFFER_SCHEME_HYBRID)
        *__xmlBufferAllocScheme() = scheme;
}

xmlBufferAllocationScheme xmlGetBufferAllocationScheme(void) { return *__xmlBufferAllocScheme(); }

}  // extern "C"
