// Node-sets: growth, adding with the namespace-copy rules, merging with
// duplicate removal (linear through a pointer hash set for large sets),
// the node-set algebra, document-order comparison, the document-order
// index and the TimSort that puts sets into document order.
#include <ostrel/xpath.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/util.hpp"
#include "xpath/xpath_internal.hpp"

namespace ostrel::xpath {

namespace {

constexpr int kMaxNodeSetSize = 10000000;

size_t mix(uintptr_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return static_cast<size_t>(v);
}

// The hash of a namespace node of element with prefix: every namespace
// node that is the same node by the identity rule hashes alike.
size_t nsHash(const void *element, const xmlChar *prefix) {
    size_t h = mix(reinterpret_cast<uintptr_t>(element));
    if (prefix)
        for (const xmlChar *p = prefix; *p; ++p) h = h * 31 + *p;
    return mix(h);
}

size_t nodeHash(const xmlNode *node) {
    if (node->type == XML_NAMESPACE_DECL) {
        auto *ns = reinterpret_cast<const xmlNs *>(node);
        return nsHash(ns->next, ns->prefix);
    }
    return mix(reinterpret_cast<uintptr_t>(node));
}

// Open-addressing set of the nodes of one node-set, with the namespace
// node identity rule: a namespace copy is keyed by its element and prefix.
class NodeHashSet {
public:
    NodeHashSet() = default;
    NodeHashSet(const NodeHashSet &) = delete;
    NodeHashSet &operator=(const NodeHashSet &) = delete;
    ~NodeHashSet() {
        if (slots_) xmlFree(slots_);
    }

    // False when the table cannot be allocated; the caller then falls
    // back to scanning.
    bool build(const xmlNodeSet *set, int count) {
        size_t cap = 16;
        while (cap < static_cast<size_t>(count) * 2) cap <<= 1;
        slots_ = allocArray<xmlNodePtr>(cap);
        if (!slots_) return false;
        std::memset(slots_, 0, cap * sizeof(xmlNodePtr));
        mask_ = cap - 1;
        for (int i = 0; i < count; ++i) insert(set->nodes[i]);
        return true;
    }

    bool contains(const xmlNode *node) const {
        for (size_t i = hash(node) & mask_;; i = (i + 1) & mask_) {
            const xmlNode *s = slots_[i];
            if (!s) return false;
            if (sameNode(s, node)) return true;
        }
    }

private:
    static size_t hash(const xmlNode *node) { return nodeHash(node); }
    void insert(xmlNodePtr node) {
        if (!node) return;
        size_t i = hash(node) & mask_;
        while (slots_[i]) {
            if (sameNode(slots_[i], node)) return;
            i = (i + 1) & mask_;
        }
        slots_[i] = node;
    }

    xmlNodePtr *slots_ = nullptr;
    size_t mask_ = 0;
};

// Below this product of sizes a scan beats building the table.
constexpr long kHashThreshold = 256;

// Membership of node in the first count nodes of set.
bool scanContains(const xmlNodeSet *set, int count, const xmlNode *node) {
    for (int i = 0; i < count; ++i)
        if (sameNode(set->nodes[i], node)) return true;
    return false;
}

// ---- the presence index of large sets ------------------------------------------
//
// xmlXPathNodeSetAdd, xmlXPathNodeSetAddNs and xmlXPathNodeSetContains
// test presence before they act; over a large set a scan per call makes a
// loop of adds quadratic.  The set record has no room for an index, so each
// thread keeps a few, each tied to one set and following it as it grows:
// an entry stands while the set has the same array, at least the nodes it
// indexed, the same first and last indexed node, and no node has been
// deleted from a large set since it was built.  Nodes appended by any
// means are indexed on the next call; any other change the checks see
// (truncation, a new array, another first or last node, a deletion)
// rebuilds the entry.  What they cannot see is a caller overwriting a
// slot in the middle of the array by hand: then the answers follow the
// nodes the set held when they were indexed.

// Sets below this size are scanned.
constexpr int kIndexMin = 64;
constexpr int kIndexEntries = 4;

// Bumped when xmlXPathNodeSetDel or xmlXPathNodeSetRemove takes a node out
// of a set that may carry an index (one at least kIndexMin long): a set
// handed to another thread may be indexed there.  The evaluator's own
// clearing and filtering, and freeing, only drop this thread's entry, so
// that evaluations between adds do not cost a rebuild.
std::atomic<uint32_t> gShrinkEpoch{0};

struct PresenceIndex {
    const xmlNodeSet *set = nullptr;
    xmlNodePtr *nodes = nullptr;  // the set's array when last checked
    int count = 0;                // nodes indexed, the first count of the set
    xmlNodePtr first = nullptr, last = nullptr;
    uint32_t epoch = 0;
    unsigned age = 0;
    xmlNodePtr *slots = nullptr;  // open addressing, pointers keyed by nodeHash
    size_t mask = 0;
    size_t used = 0;

    void drop() {
        if (slots) xmlFree(slots);
        *this = PresenceIndex();
    }

    bool fits(const xmlNodeSet *s) const {
        return s == set && s->nodes == nodes && count <= s->nodeCount && count > 0 &&
               s->nodes[0] == first && s->nodes[count - 1] == last &&
               epoch == gShrinkEpoch.load(std::memory_order_relaxed);
    }

    void place(xmlNodePtr n) {
        size_t i = nodeHash(n) & mask;
        for (; slots[i]; i = (i + 1) & mask)
            if (slots[i] == n) return;  // AddUnique may have stored it twice
        slots[i] = n;
        ++used;
    }

    // Rehashes into a table at least twice `need`; false after a memory
    // error (the entry is then unusable and dropped by the caller).
    bool reserve(size_t need) {
        if (slots && need * 2 <= mask + 1) return true;
        size_t cap = 128;
        while (cap < need * 2) cap <<= 1;
        xmlNodePtr *old = slots;
        size_t oldCap = slots ? mask + 1 : 0;
        slots = allocArray<xmlNodePtr>(cap);
        if (!slots) {
            slots = old;
            return false;
        }
        std::memset(slots, 0, cap * sizeof(xmlNodePtr));
        mask = cap - 1;
        used = 0;
        for (size_t i = 0; i < oldCap; ++i)
            if (old[i]) place(old[i]);
        if (old) xmlFree(old);
        return true;
    }

    // Indexes the nodes appended since the last call.
    bool catchUp(const xmlNodeSet *s) {
        if (!reserve(used + static_cast<size_t>(s->nodeCount - count))) return false;
        for (int i = count; i < s->nodeCount; ++i)
            if (s->nodes[i]) place(s->nodes[i]);
        nodes = s->nodes;
        count = s->nodeCount;
        first = s->nodes[0];
        last = s->nodes[count - 1];
        return true;
    }

    bool holdsPointer(const xmlNode *n) const {
        for (size_t i = nodeHash(n) & mask; slots[i]; i = (i + 1) & mask)
            if (slots[i] == n) return true;
        return false;
    }
    bool holdsSame(const xmlNode *n) const {
        for (size_t i = nodeHash(n) & mask; slots[i]; i = (i + 1) & mask)
            if (sameNode(slots[i], n)) return true;
        return false;
    }
    // A namespace node of element with prefix.
    bool holdsNsOf(const xmlNode *element, const xmlChar *prefix) const {
        for (size_t i = nsHash(element, prefix) & mask; slots[i]; i = (i + 1) & mask) {
            const xmlNode *h = slots[i];
            if (h->type != XML_NAMESPACE_DECL) continue;
            auto *ns = reinterpret_cast<const xmlNs *>(h);
            if (reinterpret_cast<const xmlNode *>(ns->next) == element && xmlStrEqual(ns->prefix, prefix))
                return true;
        }
        return false;
    }
};

// The thread's entries; their tables go back to the allocator when the
// thread ends rather than staying behind with it.
struct PresenceIndexes {
    PresenceIndex entries[kIndexEntries];
    PresenceIndexes() = default;
    PresenceIndexes(const PresenceIndexes &) = delete;
    PresenceIndexes &operator=(const PresenceIndexes &) = delete;
    ~PresenceIndexes() {
        for (PresenceIndex &e : entries) e.drop();
    }
    PresenceIndex *begin() { return entries; }
    PresenceIndex *end() { return entries + kIndexEntries; }
};

thread_local PresenceIndexes tIndexes;
thread_local unsigned tIndexClock = 0;

// Whether this thread keeps a usable index of set.
bool hasIndex(const xmlNodeSet *set) {
    for (const PresenceIndex &e : tIndexes)
        if (e.set == set) return e.fits(set);
    return false;
}

// The up-to-date index of set, or NULL when the set is small or no index
// can be had (the caller scans).
PresenceIndex *indexFor(const xmlNodeSet *set) {
    PresenceIndex *slot = nullptr;
    for (PresenceIndex &e : tIndexes) {
        if (e.set == set) {
            slot = &e;
            break;
        }
    }
    if (set->nodeCount < kIndexMin) {
        if (slot) slot->drop();
        return nullptr;
    }
    if (!slot || !slot->fits(set)) {
        if (!slot) {
            slot = tIndexes.begin();
            for (PresenceIndex &e : tIndexes) {
                if (!e.set) {
                    slot = &e;
                    break;
                }
                if (e.age < slot->age) slot = &e;
            }
        }
        slot->drop();
        slot->set = set;
        slot->nodes = set->nodes;
        slot->epoch = gShrinkEpoch.load(std::memory_order_relaxed);
    }
    if (slot->count != set->nodeCount && !slot->catchUp(set)) {
        slot->drop();
        return nullptr;
    }
    slot->age = ++tIndexClock;
    return slot;
}

}  // namespace

// Forgets set's index on this thread.
void forgetPresenceIndex(const xmlNodeSet *set) {
    for (PresenceIndex &e : tIndexes)
        if (e.set == set) e.drop();
}

bool sameNsNode(const xmlNode *a, const xmlNode *b) {
    if (a->type != XML_NAMESPACE_DECL || b->type != XML_NAMESPACE_DECL) return false;
    auto *na = reinterpret_cast<const xmlNs *>(a);
    auto *nb = reinterpret_cast<const xmlNs *>(b);
    return na->next == nb->next && xmlStrEqual(na->prefix, nb->prefix);
}

xmlNodePtr dupNs(xmlNodePtr element, const xmlNs *ns) {
    auto *cur = allocZeroed<xmlNs>();
    if (!cur) {
        errMemory(nullptr, "duplicating namespace\n");
        return nullptr;
    }
    cur->type = XML_NAMESPACE_DECL;
    cur->href = dupStr(ns->href);
    cur->prefix = dupStr(ns->prefix);
    if ((ns->href && !cur->href) || (ns->prefix && !cur->prefix)) {
        xmlFree(const_cast<xmlChar *>(cur->href));
        xmlFree(const_cast<xmlChar *>(cur->prefix));
        xmlFree(cur);
        errMemory(nullptr, "duplicating namespace\n");
        return nullptr;
    }
    cur->next = reinterpret_cast<xmlNsPtr>(element);
    return reinterpret_cast<xmlNodePtr>(cur);
}

bool growSet(xmlNodeSetPtr set, bool merging) {
    int cap = set->nodeCapacity;
    int newCap;
    if (!set->nodes || cap == 0) {
        newCap = 10;
    } else {
        if (cap >= kMaxNodeSetSize) {
            errMemory(nullptr, merging ? "merging nodeset hit limit\n" : "growing nodeset hit limit\n");
            return false;
        }
        newCap = cap * 2;
    }
    auto *p = static_cast<xmlNodePtr *>(xmlRealloc(set->nodes, newCap * sizeof(xmlNodePtr)));
    if (!p) {
        errMemory(nullptr, merging ? "merging nodeset\n" : "growing nodeset\n");
        return false;
    }
    std::memset(p + set->nodeCount, 0, (newCap - set->nodeCount) * sizeof(xmlNodePtr));
    set->nodes = p;
    set->nodeCapacity = newCap;
    return true;
}

int addUnique(xmlNodeSetPtr set, xmlNodePtr node, bool merging) {
    if (set->nodeCount >= set->nodeCapacity && !growSet(set, merging)) return -1;
    if (isNsCopy(node)) {
        xmlNodePtr copy = dupNs(nsOwner(node), reinterpret_cast<const xmlNs *>(node));
        if (!copy) return -1;
        node = copy;
    }
    set->nodes[set->nodeCount++] = node;
    return 0;
}

void clearSet(xmlNodeSetPtr set) {
    forgetPresenceIndex(set);
    const int count = set->nodeCount;
    for (int i = 0; i < count; ++i) {
        // Each node's type is read to find the namespace copies, and the
        // nodes of a large set are far apart: fetch ahead.
        if (i + 16 < count) __builtin_prefetch(set->nodes[i + 16]);
        xmlNodePtr n = set->nodes[i];
        if (n && n->type == XML_NAMESPACE_DECL) xmlXPathNodeSetFreeNs(reinterpret_cast<xmlNsPtr>(n));
        set->nodes[i] = nullptr;
    }
    set->nodeCount = 0;
}

}  // namespace ostrel::xpath

using namespace ostrel;
using namespace ostrel::xpath;

// ---- node-set functions ------------------------------------------------------

xmlNodeSetPtr xmlXPathNodeSetCreate(xmlNodePtr val) {
    auto *set = allocZeroed<xmlNodeSet>();
    if (!set) {
        errMemory(nullptr, "creating nodeset\n");
        return nullptr;
    }
    if (val) {
        set->nodes = allocArray<xmlNodePtr>(10);
        if (!set->nodes) {
            xmlFree(set);
            errMemory(nullptr, "creating nodeset\n");
            return nullptr;
        }
        std::memset(set->nodes, 0, 10 * sizeof(xmlNodePtr));
        set->nodeCapacity = 10;
        if (addUnique(set, val, false) < 0) {
            xmlFree(set->nodes);
            xmlFree(set);
            return nullptr;
        }
    }
    return set;
}

int xmlXPathNodeSetAdd(xmlNodeSetPtr cur, xmlNodePtr val) {
    if (!cur || !val) return -1;
    if (PresenceIndex *index = indexFor(cur)) {
        if (index->holdsPointer(val)) return 0;
        int r = addUnique(cur, val, false);
        if (r == 0 && !index->catchUp(cur)) index->drop();
        return r;
    }
    for (int i = 0; i < cur->nodeCount; ++i)
        if (cur->nodes[i] == val) return 0;
    return addUnique(cur, val, false);
}

int xmlXPathNodeSetAddUnique(xmlNodeSetPtr cur, xmlNodePtr val) {
    if (!cur || !val) return -1;
    return addUnique(cur, val, false);
}

int xmlXPathNodeSetAddNs(xmlNodeSetPtr cur, xmlNodePtr node, xmlNsPtr ns) {
    if (!cur || !node || !ns || ns->type != XML_NAMESPACE_DECL || node->type != XML_ELEMENT_NODE)
        return -1;
    PresenceIndex *index = indexFor(cur);
    if (index) {
        if (index->holdsNsOf(node, ns->prefix)) return 0;
    } else {
        for (int i = 0; i < cur->nodeCount; ++i) {
            xmlNodePtr n = cur->nodes[i];
            if (n && n->type == XML_NAMESPACE_DECL) {
                auto *held = reinterpret_cast<xmlNsPtr>(n);
                if (held->next == reinterpret_cast<xmlNsPtr>(node) && xmlStrEqual(held->prefix, ns->prefix))
                    return 0;
            }
        }
    }
    if (cur->nodeCount >= cur->nodeCapacity && !growSet(cur, false)) return -1;
    xmlNodePtr copy = dupNs(node, ns);
    if (!copy) return -1;
    cur->nodes[cur->nodeCount++] = copy;
    if (index && !index->catchUp(cur)) index->drop();
    return 0;
}

xmlNodeSetPtr xmlXPathNodeSetMerge(xmlNodeSetPtr val1, xmlNodeSetPtr val2) {
    if (!val2) return val1;
    bool created = false;
    if (!val1) {
        val1 = xmlXPathNodeSetCreate(nullptr);
        if (!val1) return nullptr;
        created = true;
    }
    int initCount = val1->nodeCount;
    // Merging a small set into a large one uses (and keeps) the large set's
    // presence index, so that many such merges stay linear; it is brought
    // up to date only after the merge, which tests against the entry nodes.
    // A one-off merge of comparable sets hashes the first set for itself.
    PresenceIndex *kept = nullptr;
    if (initCount >= kIndexMin && (static_cast<long>(val2->nodeCount) * 8 < initCount || hasIndex(val1)))
        kept = indexFor(val1);
    NodeHashSet index;
    bool hashed = !kept && static_cast<long>(initCount) * val2->nodeCount > kHashThreshold &&
                  index.build(val1, initCount);
    for (int j = 0; j < val2->nodeCount; ++j) {
        xmlNodePtr n = val2->nodes[j];
        if (!n) continue;
        if (initCount) {
            bool dup = kept     ? kept->holdsSame(n)
                       : hashed ? index.contains(n)
                                : scanContains(val1, initCount, n);
            if (dup) continue;
        }
        if (addUnique(val1, n, true) < 0) {
            if (kept) kept->drop();
            if (created) xmlXPathFreeNodeSet(val1);
            return nullptr;
        }
    }
    if (kept && !kept->catchUp(val1)) kept->drop();
    return val1;
}

static void removeAt(xmlNodeSetPtr cur, int i) {
    if (cur->nodeCount >= kIndexMin) gShrinkEpoch.fetch_add(1, std::memory_order_relaxed);
    forgetPresenceIndex(cur);
    xmlNodePtr n = cur->nodes[i];
    if (n && n->type == XML_NAMESPACE_DECL) xmlXPathNodeSetFreeNs(reinterpret_cast<xmlNsPtr>(n));
    cur->nodeCount--;
    std::memmove(cur->nodes + i, cur->nodes + i + 1, (cur->nodeCount - i) * sizeof(xmlNodePtr));
    cur->nodes[cur->nodeCount] = nullptr;
}

void xmlXPathNodeSetDel(xmlNodeSetPtr cur, xmlNodePtr val) {
    if (!cur || !val) return;
    for (int i = 0; i < cur->nodeCount; ++i) {
        if (cur->nodes[i] == val) {
            removeAt(cur, i);
            return;
        }
    }
}

void xmlXPathNodeSetRemove(xmlNodeSetPtr cur, int val) {
    if (!cur || val < 0 || val >= cur->nodeCount) return;
    removeAt(cur, val);
}

int xmlXPathNodeSetContains(xmlNodeSetPtr cur, xmlNodePtr val) {
    if (!cur || !val) return 0;
    if (PresenceIndex *index = indexFor(cur)) return index->holdsSame(val) ? 1 : 0;
    return scanContains(cur, cur->nodeCount, val) ? 1 : 0;
}

void xmlXPathNodeSetFreeNs(xmlNsPtr ns) {
    if (!ns || ns->type != XML_NAMESPACE_DECL) return;
    if (!ns->next || ns->next->type == XML_NAMESPACE_DECL) return;
    xmlFree(const_cast<xmlChar *>(ns->href));
    xmlFree(const_cast<xmlChar *>(ns->prefix));
    xmlFree(ns);
}

void xmlXPathFreeNodeSet(xmlNodeSetPtr obj) {
    if (!obj) return;
    forgetPresenceIndex(obj);
    if (obj->nodes) {
        clearSet(obj);
        xmlFree(obj->nodes);
    }
    xmlFree(obj);
}

void xmlXPathNodeSetSort(xmlNodeSetPtr set) {
    if (!set || set->nodeCount < 2) return;
    ostrel_domnode_tim_sort(set->nodes, static_cast<size_t>(set->nodeCount));
}

// ---- algebra -------------------------------------------------------------------

// Membership test over one set, hashed when the caller will ask often.
namespace {
class Membership {
public:
    Membership(const xmlNodeSet *set, long queries) : set_(set) {
        hashed_ = set && static_cast<long>(set->nodeCount) * queries > kHashThreshold &&
                  index_.build(set, set->nodeCount);
    }
    bool operator()(const xmlNode *node) const {
        if (!set_) return false;
        return hashed_ ? index_.contains(node) : scanContains(set_, set_->nodeCount, node);
    }

private:
    const xmlNodeSet *set_;
    NodeHashSet index_;
    bool hashed_ = false;
};

// A new set of the nodes of from for which keep() holds, in order.
template <typename Keep>
xmlNodeSetPtr filtered(xmlNodeSetPtr from, Keep keep) {
    xmlNodeSetPtr ret = xmlXPathNodeSetCreate(nullptr);
    if (!ret || !from) return ret;
    for (int i = 0; i < from->nodeCount; ++i) {
        if (!keep(from->nodes[i])) continue;
        if (addUnique(ret, from->nodes[i], false) < 0) {
            xmlXPathFreeNodeSet(ret);
            return nullptr;
        }
    }
    return ret;
}

bool isEmpty(const xmlNodeSet *s) { return !s || s->nodeCount == 0; }
}  // namespace

xmlNodeSetPtr xmlXPathDifference(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2) {
    if (isEmpty(nodes2)) return nodes1;
    Membership in2(nodes2, nodes1 ? nodes1->nodeCount : 0);
    return filtered(nodes1, [&](xmlNodePtr n) { return !in2(n); });
}

xmlNodeSetPtr xmlXPathIntersection(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2) {
    if (isEmpty(nodes1) || isEmpty(nodes2)) return xmlXPathNodeSetCreate(nullptr);
    Membership in2(nodes2, nodes1->nodeCount);
    return filtered(nodes1, [&](xmlNodePtr n) { return in2(n); });
}

int xmlXPathHasSameNodes(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2) {
    if (isEmpty(nodes1) || isEmpty(nodes2)) return 0;
    Membership in2(nodes2, nodes1->nodeCount);
    for (int i = 0; i < nodes1->nodeCount; ++i)
        if (in2(nodes1->nodes[i])) return 1;
    return 0;
}

xmlNodeSetPtr xmlXPathDistinctSorted(xmlNodeSetPtr nodes) {
    if (!nodes) return nullptr;
    if (nodes->nodeCount == 0) return nodes;
    xmlNodeSetPtr ret = xmlXPathNodeSetCreate(nullptr);
    if (!ret) return nullptr;
    xmlHashTablePtr seen = xmlHashCreate(nodes->nodeCount);
    if (!seen) {
        xmlXPathFreeNodeSet(ret);
        errMemory(nullptr, "creating hash table\n");
        return nullptr;
    }
    static char present;
    for (int i = 0; i < nodes->nodeCount; ++i) {
        xmlNodePtr n = nodes->nodes[i];
        bool failed = false;
        xmlChar *s = stringValue(n, &failed);
        if (failed) goto fail;
        {
            const xmlChar *key = s ? s : reinterpret_cast<const xmlChar *>("");
            if (!xmlHashLookup(seen, key)) {
                if (xmlHashAddEntry(seen, key, &present) < 0 || addUnique(ret, n, false) < 0) {
                    if (s) xmlFree(s);
                    goto fail;
                }
            }
        }
        if (s) xmlFree(s);
    }
    xmlHashFree(seen, nullptr);
    return ret;
fail:
    xmlHashFree(seen, nullptr);
    xmlXPathFreeNodeSet(ret);
    errMemory(nullptr, "distinct nodeset\n");
    return nullptr;
}

xmlNodeSetPtr xmlXPathDistinct(xmlNodeSetPtr nodes) {
    if (isEmpty(nodes)) return nodes;
    xmlXPathNodeSetSort(nodes);
    return xmlXPathDistinctSorted(nodes);
}

xmlNodeSetPtr xmlXPathNodeLeadingSorted(xmlNodeSetPtr nodes, xmlNodePtr node) {
    if (!node) return nodes;
    if (!xmlXPathNodeSetContains(nodes, node)) return xmlXPathNodeSetCreate(nullptr);
    bool before = true;
    return filtered(nodes, [&](xmlNodePtr n) {
        if (n == node) before = false;
        return before;
    });
}

xmlNodeSetPtr xmlXPathNodeLeading(xmlNodeSetPtr nodes, xmlNodePtr node) {
    xmlXPathNodeSetSort(nodes);
    return xmlXPathNodeLeadingSorted(nodes, node);
}

xmlNodeSetPtr xmlXPathLeadingSorted(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2) {
    if (isEmpty(nodes2)) return nodes1;
    return xmlXPathNodeLeadingSorted(nodes1, nodes2->nodes[0]);
}

// The unsorted two-set forms: both sets sorted in place, then the sorted
// form against the first node of nodes2.
static xmlNodeSetPtr againstFirst(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2,
                                  xmlNodeSetPtr (*sorted)(xmlNodeSetPtr, xmlNodePtr)) {
    if (isEmpty(nodes2)) return nodes1;
    if (isEmpty(nodes1)) return xmlXPathNodeSetCreate(nullptr);
    xmlXPathNodeSetSort(nodes1);
    xmlXPathNodeSetSort(nodes2);
    return sorted(nodes1, nodes2->nodes[0]);
}

xmlNodeSetPtr xmlXPathLeading(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2) {
    return againstFirst(nodes1, nodes2, xmlXPathNodeLeadingSorted);
}

xmlNodeSetPtr xmlXPathNodeTrailingSorted(xmlNodeSetPtr nodes, xmlNodePtr node) {
    if (!node) return nodes;
    xmlNodeSetPtr ret = xmlXPathNodeSetCreate(nullptr);
    if (!ret || !xmlXPathNodeSetContains(nodes, node)) return ret;
    for (int i = nodes->nodeCount - 1; i >= 0; --i) {
        xmlNodePtr n = nodes->nodes[i];
        if (n == node) break;
        if (addUnique(ret, n, false) < 0) {
            xmlXPathFreeNodeSet(ret);
            return nullptr;
        }
    }
    xmlXPathNodeSetSort(ret);
    return ret;
}

xmlNodeSetPtr xmlXPathNodeTrailing(xmlNodeSetPtr nodes, xmlNodePtr node) {
    xmlXPathNodeSetSort(nodes);
    return xmlXPathNodeTrailingSorted(nodes, node);
}

xmlNodeSetPtr xmlXPathTrailingSorted(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2) {
    if (isEmpty(nodes2)) return nodes1;
    return xmlXPathNodeTrailingSorted(nodes1, nodes2->nodes[0]);
}

xmlNodeSetPtr xmlXPathTrailing(xmlNodeSetPtr nodes1, xmlNodeSetPtr nodes2) {
    return againstFirst(nodes1, nodes2, xmlXPathNodeTrailingSorted);
}

// ---- document order -----------------------------------------------------------

long xmlXPathOrderDocElems(xmlDocPtr doc) {
    if (!doc) return -1;
    xmlNodePtr cur = doc->children;
    if (!cur) return 0;
    long count = 0;
    auto *top = reinterpret_cast<xmlNodePtr>(doc);
    while (cur) {
        bool element = cur->type == XML_ELEMENT_NODE;
        if (element) {
            ++count;
            cur->content = reinterpret_cast<xmlChar *>(static_cast<intptr_t>(-count));
        }
        cur = walkNext(cur, top, element);
    }
    return count;
}

namespace {

// The rank of an ordered element, 0 otherwise.
inline intptr_t rankOf(const xmlNode *n) {
    if (n->type != XML_ELEMENT_NODE) return 0;
    auto v = reinterpret_cast<intptr_t>(n->content);
    return v < 0 ? -v : 0;
}

// Where a node sits relative to an element of the tree: attributes and
// namespace nodes stand for their element, after it (namespace nodes
// before attributes, as XPath orders them).
struct Located {
    const xmlNode *base;
    int kind;  // 0 the node itself, 1 namespace node, 2 attribute
};

inline Located locate(const xmlNode *n) {
    if (n->type == XML_ATTRIBUTE_NODE && n->parent) return {n->parent, 2};
    if (isNsCopy(n)) return {nsOwner(n), 1};
    return {n, 0};
}

// Order of two distinct tree nodes, neither an attribute nor a namespace
// node: the walk over ancestors and siblings.
int cmpStructural(const xmlNode *node1, const xmlNode *node2) {
    if (node1 == node2->prev) return 1;
    if (node1 == node2->next) return -1;
    intptr_t r1 = rankOf(node1), r2 = rankOf(node2);
    if (r1 && r2 && node1->doc == node2->doc) return r1 < r2 ? 1 : -1;

    int depth1 = 0, depth2 = 0;
    const xmlNode *root1 = node1, *root2 = node2;
    for (const xmlNode *cur = node2->parent; cur; cur = cur->parent) {
        if (cur == node1) return 1;
        ++depth2;
        root2 = cur;
    }
    for (const xmlNode *cur = node1->parent; cur; cur = cur->parent) {
        if (cur == node2) return -1;
        ++depth1;
        root1 = cur;
    }
    if (root1 != root2) return -2;
    while (depth1 > depth2) {
        node1 = node1->parent;
        --depth1;
    }
    while (depth2 > depth1) {
        node2 = node2->parent;
        --depth2;
    }
    while (node1->parent != node2->parent) {
        node1 = node1->parent;
        node2 = node2->parent;
        if (!node1 || !node2) return -2;
    }
    if (node1 == node2->prev) return 1;
    if (node1 == node2->next) return -1;
    r1 = rankOf(node1);
    r2 = rankOf(node2);
    if (r1 && r2 && node1->doc == node2->doc) return r1 < r2 ? 1 : -1;
    for (const xmlNode *cur = node1->next; cur; cur = cur->next)
        if (cur == node2) return 1;
    return -1;
}

}  // namespace

// Document order, with namespace nodes placed between their element and
// its attributes.  A tree namespace record (not a node-set copy) has no
// place in the tree and compares as "first".
int xmlXPathCmpNodes(xmlNodePtr node1, xmlNodePtr node2) {
    if (!node1 || !node2) return -2;
    if (node1 == node2) return 0;
    if (node1->type == XML_ELEMENT_NODE && node2->type == XML_ELEMENT_NODE) {
        intptr_t r1 = rankOf(node1), r2 = rankOf(node2);
        if (r1 && r2 && node1->doc == node2->doc) return r1 < r2 ? 1 : r1 > r2 ? -1 : 0;
        return cmpStructural(node1, node2);
    }
    Located a = locate(node1), b = locate(node2);
    if ((a.kind == 0 && node1->type == XML_NAMESPACE_DECL) ||
        (b.kind == 0 && node2->type == XML_NAMESPACE_DECL))
        return 1;
    if (a.base == b.base) {
        if (a.kind != b.kind) return a.kind < b.kind ? 1 : -1;
        if (a.kind == 2) {
            for (const xmlNode *cur = node2->prev; cur; cur = cur->prev)
                if (cur == node1) return 1;
            return -1;
        }
        if (a.kind == 1) {
            if (sameNode(node1, node2)) return 0;
            // Namespace nodes of one element have no order of their own;
            // the prefixes give a stable one.
            int c = xmlStrcmp(reinterpret_cast<xmlNsPtr>(node1)->prefix,
                              reinterpret_cast<xmlNsPtr>(node2)->prefix);
            return c < 0 ? 1 : -1;
        }
        return 0;
    }
    return cmpStructural(a.base, b.base);
}

namespace ostrel::xpath {
int cmpNodesExt(xmlNodePtr node1, xmlNodePtr node2) { return xmlXPathCmpNodes(node1, node2); }
}  // namespace ostrel::xpath

// ---- sorting --------------------------------------------------------------------

namespace {

// a must follow b: the comparison says b comes first.  A pair that cannot
// be compared (-2) counts as in order.
inline bool after(xmlNodePtr a, xmlNodePtr b) { return xmlXPathCmpNodes(a, b) == -1; }

// Binary insertion of [start, n) into the sorted prefix [0, start).
void binaryInsertion(xmlNodePtr *a, size_t start, size_t n) {
    for (size_t i = start; i < n; ++i) {
        xmlNodePtr x = a[i];
        size_t lo = 0, hi = i;
        while (lo < hi) {  // first position whose node must follow x
            size_t mid = lo + (hi - lo) / 2;
            if (after(a[mid], x))
                hi = mid;
            else
                lo = mid + 1;
        }
        std::memmove(a + lo + 1, a + lo, (i - lo) * sizeof(xmlNodePtr));
        a[lo] = x;
    }
}

size_t minRun(size_t n) {
    size_t r = 0;
    while (n >= 64) {
        r |= n & 1;
        n >>= 1;
    }
    return n + r;
}

struct Run {
    size_t start;
    size_t len;
};

class TimSort {
public:
    TimSort(xmlNodePtr *a, size_t n) : a_(a), n_(n) {}
    ~TimSort() {
        if (tmp_) xmlFree(tmp_);
    }

    void run() {
        size_t minr = minRun(n_);
        size_t lo = 0;
        while (lo < n_) {
            size_t len = countRun(lo);
            if (len < minr) {
                size_t force = n_ - lo < minr ? n_ - lo : minr;
                binaryInsertion(a_ + lo, len, force);
                len = force;
            }
            runs_[depth_++] = {lo, len};
            if (!collapse()) return fallback();
            lo += len;
        }
        while (depth_ > 1) {
            size_t i = depth_ >= 3 && runs_[depth_ - 3].len < runs_[depth_ - 1].len ? depth_ - 3
                                                                                     : depth_ - 2;
            if (!mergeAt(i)) return fallback();
        }
    }

private:
    size_t countRun(size_t lo) {
        size_t hi = lo + 1;
        if (hi == n_) return 1;
        if (after(a_[lo], a_[hi])) {  // strictly descending
            while (hi + 1 < n_ && after(a_[hi], a_[hi + 1])) ++hi;
            for (size_t i = lo, j = hi; i < j; ++i, --j) {
                xmlNodePtr t = a_[i];
                a_[i] = a_[j];
                a_[j] = t;
            }
        } else {
            while (hi + 1 < n_ && !after(a_[hi], a_[hi + 1])) ++hi;
        }
        return hi - lo + 1;
    }

    // The usual invariants on the run stack: each run longer than the next
    // two together and than the next one.
    bool collapse() {
        while (depth_ > 1) {
            size_t n = depth_ - 2;
            if ((n > 0 && runs_[n - 1].len <= runs_[n].len + runs_[n + 1].len) ||
                (n > 1 && runs_[n - 2].len <= runs_[n - 1].len + runs_[n].len)) {
                if (runs_[n - 1].len < runs_[n + 1].len) --n;
            } else if (runs_[n].len > runs_[n + 1].len) {
                break;
            }
            if (!mergeAt(n)) return false;
        }
        return true;
    }

    bool reserve(size_t n) {
        if (n <= tmpCap_) return true;
        auto *p = static_cast<xmlNodePtr *>(xmlRealloc(tmp_, n * sizeof(xmlNodePtr)));
        if (!p) return false;
        tmp_ = p;
        tmpCap_ = n;
        return true;
    }

    bool mergeAt(size_t i) {
        Run &r1 = runs_[i];
        Run r2 = runs_[i + 1];
        size_t total = r1.len + r2.len;
        if (!merge(r1.start, r1.len, r2.len)) return false;
        r1.len = total;
        for (size_t j = i + 1; j + 1 < depth_; ++j) runs_[j] = runs_[j + 1];
        --depth_;
        return true;
    }

    // Stable merge of the adjacent runs [lo, lo+n1) and [lo+n1, lo+n1+n2)
    // through a buffer the size of the smaller one.
    bool merge(size_t lo, size_t n1, size_t n2) {
        xmlNodePtr *left = a_ + lo, *right = a_ + lo + n1;
        // Already in order: nothing to move.
        if (!after(left[n1 - 1], right[0])) return true;
        if (!reserve(n1 <= n2 ? n1 : n2)) return false;
        if (n1 <= n2) {
            std::memcpy(tmp_, left, n1 * sizeof(xmlNodePtr));
            size_t i = 0, j = 0, k = 0;
            while (i < n1 && j < n2) left[k++] = after(tmp_[i], right[j]) ? right[j++] : tmp_[i++];
            while (i < n1) left[k++] = tmp_[i++];
        } else {
            std::memcpy(tmp_, right, n2 * sizeof(xmlNodePtr));
            size_t i = n1, j = n2, k = n1 + n2;
            while (i > 0 && j > 0) left[--k] = after(left[i - 1], tmp_[j - 1]) ? left[--i] : tmp_[--j];
            while (j > 0) left[--k] = tmp_[--j];
        }
        return true;
    }

    // Out of memory for the merge buffer: report it and finish with the
    // insertion sort, which needs no allocation.  The runs are sorted
    // already, so the work left is the final merges done by insertion.
    void fallback() {
        errMemory(nullptr, "allocating temporary storage for tim sort\n");
        binaryInsertion(a_, 1, n_);
    }

    xmlNodePtr *a_;
    size_t n_;
    xmlNodePtr *tmp_ = nullptr;
    size_t tmpCap_ = 0;
    Run runs_[96] = {};
    size_t depth_ = 0;
};

}  // namespace

void ostrel_domnode_binary_insertion_sort(xmlNodePtr *dst, size_t size) {
    if (!dst || size < 2) return;
    binaryInsertion(dst, 1, size);
}

void ostrel_domnode_tim_sort(xmlNodePtr *dst, size_t size) {
    if (!dst || size < 2) return;
    if (size < 64) {
        binaryInsertion(dst, 1, size);
        return;
    }
    TimSort(dst, size).run();
}
