// Internal interface shared by the XPath modules (values, node-sets,
// contexts and cache, compiler, stack and core functions) and by the
// evaluator that builds on them.
#pragma once

#include <ostrel/xpath.h>

#include <cstddef>
#include <cstdint>

#include "text/utf8.hpp"

namespace ostrel::xpath {

// ---- text -----------------------------------------------------------------

// Decodes one UTF-8 character at p (never reading past a terminator) and
// stores its length; -1 for a malformed or overlong sequence.
inline int decodeUtf8(const xmlChar *p, int *len) {
    if (p[0] < 0x80) {
        *len = 1;
        return static_cast<int>(p[0]);
    }
    uint32_t cp;
    int n = decodeUtf8Seq(p, &cp);
    if (n <= 0 || !utf8Shortest(cp, n)) return -1;
    *len = n;
    return static_cast<int>(cp);
}

// ---- tree walks --------------------------------------------------------------

// The node after cur in a depth-first walk of the subtree below top: its
// first child when descend is set and it has one, else the next sibling of
// cur or of its nearest ancestor below top; NULL when the walk is over.
template <typename Node>
inline Node *walkNext(Node *cur, const xmlNode *top, bool descend) {
    if (descend && cur->children) return cur->children;
    while (cur && !cur->next) {
        cur = cur->parent;
        if (cur == top) return nullptr;
    }
    return cur ? cur->next : nullptr;
}

// ---- reporting ------------------------------------------------------------

// The memory-error reporter: with a context the record goes to the
// context's lastError and its error callback only; without one it is
// raised (domain XPath, code 2, fatal) with `what` as extra1.
void errMemory(xmlXPathContextPtr ctxt, const char *what);

// ---- tree access ------------------------------------------------------------

// A namespace record that a node-set holds for an XPath namespace node: its
// next designates the element it belongs to instead of another record.
inline bool isNsCopy(const xmlNode *node) {
    if (!node || node->type != XML_NAMESPACE_DECL) return false;
    auto *ns = reinterpret_cast<const xmlNs *>(node);
    return ns->next && ns->next->type != XML_NAMESPACE_DECL;
}

// The element a namespace copy belongs to.
inline xmlNodePtr nsOwner(const xmlNode *node) {
    return reinterpret_cast<xmlNodePtr>(reinterpret_cast<const xmlNs *>(node)->next);
}

// The second namespace-node identity rule: two namespace records with the
// same next and equal prefixes.
bool sameNsNode(const xmlNode *a, const xmlNode *b);

// The two namespace-node identity rules together: the same record, or two
// namespace records with the same next and equal prefixes.  Callers pass
// the node they hold first and the node they look for second: only a
// namespace node sought makes the held one be read, so probing a table of
// far-apart nodes touches none of them.
inline bool sameNode(const xmlNode *held, const xmlNode *sought) {
    if (held == sought) return true;
    if (!held || !sought || sought->type != XML_NAMESPACE_DECL) return false;
    return sameNsNode(held, sought);
}

// A fresh namespace copy of ns for element; NULL after a memory error.
xmlNodePtr dupNs(xmlNodePtr element, const xmlNs *ns);

// The string value of a node as a new string, or NULL when it has none:
// element and fragment subtrees concatenate their text and CDATA
// descendants (entity references contribute their declaration's content),
// attributes their children, documents their element, text and CDATA
// children; text, CDATA, comment and PI nodes copy their content;
// namespace records copy href.  *failed (optional) reports a memory error.
xmlChar *stringValue(const xmlNode *node, bool *failed = nullptr);

// The string value of node without a copy, when it is the content of a
// single record (a text node's content, the one text child of an element or
// attribute, "" for one without children); NULL when stringValue has to
// assemble it.
const xmlChar *borrowedValue(const xmlNode *node);

// Frees the nodes of a value tree's set (namespace copies included), then
// the set.
void freeValueTree(xmlNodeSetPtr set);

// ---- node-sets -----------------------------------------------------------------

// Grows set by doubling (10 slots at first); false after a memory error
// reported with the growing or merging texts.
bool growSet(xmlNodeSetPtr set, bool merging);

// Appends node without the presence test, applying the duplication rule
// for namespace copies.
int addUnique(xmlNodeSetPtr set, xmlNodePtr node, bool merging);

// To be called before nodes are removed from a set or its slots rewritten
// in place: drops the presence index that the adding functions may keep
// for it.
void forgetPresenceIndex(const xmlNodeSet *set);

// Frees the namespace copies of a set and empties it, keeping its array.
void clearSet(xmlNodeSetPtr set);

// Document-order comparison used for sorting (same results as
// xmlXPathCmpNodes).
int cmpNodesExt(xmlNodePtr node1, xmlNodePtr node2);

// ---- the object cache ----------------------------------------------------------

// Constructors and release through the context's cache; each falls back
// to the plain constructors when there is no context or no cache.
xmlXPathObjectPtr cacheNewNodeSet(xmlXPathContextPtr ctxt, xmlNodePtr node);
xmlXPathObjectPtr cacheWrapNodeSet(xmlXPathContextPtr ctxt, xmlNodeSetPtr set);
xmlXPathObjectPtr cacheNewString(xmlXPathContextPtr ctxt, const xmlChar *s);
xmlXPathObjectPtr cacheWrapString(xmlXPathContextPtr ctxt, xmlChar *s);
xmlXPathObjectPtr cacheNewBoolean(xmlXPathContextPtr ctxt, int b);
xmlXPathObjectPtr cacheNewFloat(xmlXPathContextPtr ctxt, double x);
xmlXPathObjectPtr cacheObjectCopy(xmlXPathContextPtr ctxt, xmlXPathObjectPtr obj);
void releaseObject(xmlXPathContextPtr ctxt, xmlXPathObjectPtr obj);
void freeCache(xmlXPathObjectCachePtr cache);

// A context without a cache gets one for the length of a loop that makes
// and drops objects per node (NULL when it has one already or none can be
// made, silently: the loop then runs without); takeBackCache frees it
// unless the caller's code switched it off or replaced it meanwhile.
xmlXPathObjectCachePtr lendCache(xmlXPathContextPtr ctxt);
void takeBackCache(xmlXPathContextPtr ctxt, xmlXPathObjectCachePtr lent);

// ---- functions ------------------------------------------------------------------

// Entries of the core registration table.
int coreFunctionCount();

// ---- numbers --------------------------------------------------------------------

// Writes the XPath string form of x into buf (at least 100 bytes) and
// returns its length.  Independent of the process locale.
size_t formatNumber(double x, char *buf, size_t size);

// Reads an unsigned XPath number at p (digits, an optional fraction of at
// most 20 significant digits after leading zeros, an optional exponent);
// advances p.  Returns false when no digit was found; *badPoint is set for
// a point that neither follows nor precedes a digit.
bool scanNumber(const xmlChar *&p, double *value, bool *badPoint);

}  // namespace ostrel::xpath
