// The step interpreter: evaluation of every operation of a compiled
// expression over the value stack, collection along the axes with node
// tests and predicates, the first/last/boolean shortcuts, the operation
// and recursion limits, and the public evaluation entry points.
#include <ostrel/runtime.h>
#include <ostrel/xpath.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/error.hpp"
#include "core/util.hpp"
#include "xpath/xpath_compile.hpp"
#include "xpath/xpath_eval.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {

using P = xmlXPathParserContextPtr;

// Evaluation reads this counter through functionRegistryGeneration and stores it next to a
// function pointer cached in a step. Once noteFunctionRegistryChange has raised it, the stored
// number no longer matches and evalFunction looks the function up again.
std::atomic<uint32_t> gFuncGeneration{1};

// Depth of nested step evaluations, held for the duration of one step.
class DepthGuard {
public:
    // At the limit the error is raised and the counter is left alone, so the caller has to test
    // ok() and return before evaluating anything deeper.
    explicit DepthGuard(P p) : c_(p->context) {
        if (c_->depth >= kMaxEvalDepth) {
            xmlXPathErr(p, XML_XPATH_ERR_RECURSION_LIMIT);
            ok_ = false;
        } else {
            ++c_->depth;
        }
    }
    // The decrement must pair with an increment that took place. A guard refused at the limit
    // would otherwise lower the count for the steps still running above it.
    ~DepthGuard() {
        if (ok_) --c_->depth;
    }
    bool ok() const { return ok_; }

private:
    // The counter lives in the XPath context rather than in the parser context, so a nested
    // evaluation that uses the same context counts towards the same limit.
    xmlXPathContextPtr c_;
    bool ok_ = true;
};

// The index is not checked. A child index of -1 means the child is absent, so a child that may be
// missing has to be tested before it is passed here.
inline xmlXPathStepPtr stepAt(P p, int i) { return &p->comp->steps[i]; }

// A null object is taken as a failed allocation, which lets callers hand over the result of a
// cacheNew call without testing it. The error code is set directly and nothing goes on the stack.
void push(P p, xmlXPathObjectPtr obj) {
    if (!obj) {
        p->error = XML_XPATH_ERR_MEMORY;
        return;
    }
    valuePush(p, obj);
}

// Null gives false, so an empty stack and a value of the wrong type end up on the same error path.
// A value tree does not count as a node-set here, unlike in xmlXPathEvalPredicate.
inline bool isNodeSetObj(const xmlXPathObject *o) { return o && o->type == XML_XPATH_NODESET; }

// A slot of a node-set may hold an xmlNs behind the xmlNodePtr type, and such an entry is a copy
// owned by the set. Tree nodes are borrowed, so dropping one needs no release; dropping a
// namespace entry does.
void freeNsNode(xmlNodePtr n) {
    if (n && n->type == XML_NAMESPACE_DECL) xmlXPathNodeSetFreeNs(reinterpret_cast<xmlNsPtr>(n));
}

// Keeps only the node at index keep of set.
void keepOnly(xmlNodeSetPtr set, int keep) {
    // The set must not be empty and keep must be a valid index. With nodes a, b, c and keep 2, a
    // and b are dropped, c moves to slot 0 and the count becomes 1. The presence index describes
    // the old contents, so it goes first.
    forgetPresenceIndex(set);
    for (int i = 0; i < set->nodeCount; ++i) {
        if (i == keep) continue;
        freeNsNode(set->nodes[i]);
        set->nodes[i] = nullptr;
    }
    // When the kept node is already in slot 0 the move has to be skipped, because clearing slot
    // keep afterwards would erase the node itself.
    if (keep != 0) {
        set->nodes[0] = set->nodes[keep];
        set->nodes[keep] = nullptr;
    }
    set->nodeCount = 1;
}

// ---- the collection's result set --------------------------------------------------

// Open-addressing index of the nodes gathered by one collection, so that
// merging each input node's matches with duplicate removal stays linear in
// the size of the result.  The index follows the result lazily.
class SeenSet {
public:
    SeenSet() = default;
    SeenSet(const SeenSet &) = delete;
    SeenSet &operator=(const SeenSet &) = delete;
    ~SeenSet() {
        if (slots_) xmlFree(slots_);
    }

    // Whether node is among the first `count` nodes of set; false on a memory
    // error with *failed set.
    bool contains(const xmlNodeSet *set, const xmlNode *node, bool *failed) {
        // A short result is scanned directly, so a collection whose result stays below 24 nodes
        // never allocates a table.
        if (set->nodeCount < kScanLimit) {
            for (int i = 0; i < set->nodeCount; ++i)
                if (sameNode(set->nodes[i], node)) return true;
            return false;
        }
        if (!catchUp(set)) {
            *failed = true;
            return false;
        }
        // The probe is sure to end: catchUp keeps the table at most half full, so an empty slot
        // exists. Entries are not removed one by one, so meeting an empty slot proves that the
        // node is absent.
        for (size_t i = hash(node) & mask_;; i = (i + 1) & mask_) {
            const xmlNode *s = slots_[i];
            if (!s) return false;
            if (sameNode(s, node)) return true;
        }
    }

private:
    static constexpr int kScanLimit = 24;

    // Node addresses are aligned and close together, so their low bits vary little. The shifts and
    // the multiplication bring the higher bits down to where mask_ picks the slot.
    static size_t mix(uintptr_t v) {
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdULL;
        v ^= v >> 33;
        return static_cast<size_t>(v);
    }
    static size_t hash(const xmlNode *node) {
        // Two copies of one namespace node have different addresses, so the address cannot serve
        // as the key. Copies with the same next link and the same prefix text get the same hash,
        // which lets the probe reach the entry that sameNode then compares. A null prefix adds
        // nothing to the hash.
        if (node->type == XML_NAMESPACE_DECL) {
            auto *ns = reinterpret_cast<const xmlNs *>(node);
            size_t h = mix(reinterpret_cast<uintptr_t>(ns->next));
            for (const xmlChar *c = ns->prefix; c && *c; ++c) h = h * 31 + *c;
            return mix(h);
        }
        return mix(reinterpret_cast<uintptr_t>(node));
    }
    // Neither duplicates nor a full table are checked for. catchUp must have made room first, or
    // the search for an empty slot would not end.
    void insert(xmlNodePtr n) {
        size_t i = hash(n) & mask_;
        while (slots_[i]) i = (i + 1) & mask_;
        slots_[i] = n;
    }
    bool catchUp(const xmlNodeSet *set) {
        // The capacity is a power of two, so that mask_ can stand in for a division, and at least
        // twice the node count. At 24 nodes the need is 48 and the first table has 64 slots; at 33
        // nodes the need is 66 and it becomes 128.
        if (static_cast<size_t>(set->nodeCount) * 2 > cap_) {
            size_t cap = cap_ ? cap_ : 64;
            while (cap < static_cast<size_t>(set->nodeCount) * 2) cap <<= 1;
            auto *s = allocArray<xmlNodePtr>(cap);
            // The old table is still in place at this point, so a failed allocation leaves the
            // object consistent and the destructor frees what it holds.
            if (!s) return false;
            std::memset(s, 0, cap * sizeof(xmlNodePtr));
            if (slots_) xmlFree(slots_);
            slots_ = s;
            cap_ = cap;
            mask_ = cap - 1;
            // A new mask puts nodes in other slots, so the nodes are hashed again from the start
            // of the set.
            indexed_ = 0;
        }
        // Only nodes appended since the last call are inserted. This relies on the set growing at
        // its end alone between calls, with no entry removed or moved, which is how mergeInto
        // treats out.
        for (; indexed_ < set->nodeCount; ++indexed_) insert(set->nodes[indexed_]);
        return true;
    }

    // The slots borrow their nodes from the result set; the table frees its own array and nothing
    // it points to. An empty slot is null.
    xmlNodePtr *slots_ = nullptr;
    size_t cap_ = 0;
    size_t mask_ = 0;
    // The number of leading nodes of the set that are already in the table.
    int indexed_ = 0;
};

// Moves the nodes of seq to the end of out (ownership of namespace copies
// moves too); with dedupe, nodes already in out are dropped.  seq is left
// empty.  False after a memory error.
bool mergeInto(xmlNodeSetPtr out, xmlNodeSetPtr seq, bool dedupe, SeenSet &seen) {
    bool ok = true;
    for (int i = 0; i < seq->nodeCount; ++i) {
        xmlNodePtr n = seq->nodes[i];
        // The slot is cleared as soon as the node is taken, so a namespace copy has one owner at a
        // time: the local pointer, and after that either out or freeNsNode.
        seq->nodes[i] = nullptr;
        // After a failure the loop keeps running to release the namespace copies still in seq,
        // which would leak if it stopped here.
        if (!ok) {
            freeNsNode(n);
            continue;
        }
        bool failed = false;
        if (dedupe && seen.contains(out, n, &failed)) {
            freeNsNode(n);
            continue;
        }
        // When contains fails, its false result does not mean that the node is new, so failed has
        // to be tested before the node may be appended.
        if (failed || (out->nodeCount >= out->nodeCapacity && !growSet(out, true))) {
            freeNsNode(n);
            ok = false;
            continue;
        }
        out->nodes[out->nodeCount++] = n;
    }
    seq->nodeCount = 0;
    return ok;
}

// ---- node tests ----------------------------------------------------------------------

bool nodeTest(const xmlNode *n, int axis, int kind, int type, const xmlChar *name,
              const xmlChar *uri, bool prefixed) {
    // Decides one candidate by kind. A prefixed test compares namespace URIs, since the same URI
    // may be bound to different prefixes in the document and in the expression; uri is therefore
    // the resolved address and not the prefix.
    switch (kind) {
        case XML_XPATH_TEST_TYPE:
            switch (type) {
                case XML_XPATH_TYPE_NODE:
                    // The accepted types are listed one by one, so a DTD or entity reference node
                    // met on the walk does not pass node().
                    switch (n->type) {
                        case XML_DOCUMENT_NODE:
                        case XML_HTML_DOCUMENT_NODE:
                        case XML_ELEMENT_NODE:
                        case XML_ATTRIBUTE_NODE:
                        case XML_PI_NODE:
                        case XML_COMMENT_NODE:
                        case XML_CDATA_SECTION_NODE:
                        case XML_TEXT_NODE:
                        case XML_NAMESPACE_DECL: return true;
                        default: return false;
                    }
                case XML_XPATH_TYPE_TEXT:
                    return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
                case XML_XPATH_TYPE_COMMENT: return n->type == XML_COMMENT_NODE;
                case XML_XPATH_TYPE_PI: return n->type == XML_PI_NODE;
                default: return false;
            }
        case XML_XPATH_TEST_PI: return n->type == XML_PI_NODE && xmlStrEqual(name, n->name);
        case XML_XPATH_TEST_ALL:
            if (axis == XML_XPATH_AXIS_ATTRIBUTE) {
                if (n->type != XML_ATTRIBUTE_NODE) return false;
            } else if (axis == XML_XPATH_AXIS_NAMESPACE) {
                // On the namespace axis the wildcard is decided by the type alone and returns
                // before the prefix check, because the entry is an xmlNs and has no ns field to
                // read.
                return n->type == XML_NAMESPACE_DECL;
            } else if (n->type != XML_ELEMENT_NODE) {
                return false;
            }
            if (!prefixed) return true;
            return n->ns && xmlStrEqual(uri, n->ns->href);
        case XML_XPATH_TEST_NAME:
            if (axis == XML_XPATH_AXIS_ATTRIBUTE) {
                if (n->type != XML_ATTRIBUTE_NODE || !xmlStrEqual(name, n->name)) return false;
                if (prefixed) return n->ns && xmlStrEqual(uri, n->ns->href);
                // An attribute without a prefix passes an unprefixed test when it has no namespace
                // or one without a prefix. Elements are held to a stricter rule below.
                return !n->ns || !n->ns->prefix;
            }
            if (axis == XML_XPATH_AXIS_NAMESPACE) {
                return n->type == XML_NAMESPACE_DECL &&
                       xmlStrEqual(reinterpret_cast<const xmlNs *>(n)->prefix, name);
            }
            if (n->type != XML_ELEMENT_NODE) return false;
            if (n->name != name && !xmlStrEqual(name, n->name)) return false;
            if (prefixed) return n->ns && xmlStrEqual(uri, n->ns->href);
            // An unprefixed name selects elements in no namespace at all. For <a xmlns="u"/> the
            // test a fails, because the default namespace of the document does not carry over to
            // names in the expression.
            return !n->ns;
        default: return false;
    }
}

// ---- forward declarations of the modes ---------------------------------------------------

int evalStep(P p, int op);
int evalFirst(P p, int op, xmlNodePtr *first);
int evalLast(P p, int op, xmlNodePtr *last);
int evalBoolean(P p, int op, bool predicate);
int collectFirst(P p, xmlXPathStepPtr s);
void applyPredicate(P p, xmlXPathStepPtr pred, xmlNodeSetPtr set, int minPos, int maxPos);
int quickPredicate(P p, int op, const xmlNode *node);

// ---- predicates ------------------------------------------------------------------------

// Filters set in place by the expression at filterOp, keeping the true
// nodes whose rank among the true nodes lies in [minPos, maxPos].
void filterSet(P p, xmlNodeSetPtr set, int filterOp, int minPos, int maxPos) {
    if (!set || set->nodeCount == 0) return;
    // With fewer nodes than minPos there cannot be a node of that rank, so the expression need not
    // run. For [5] on a set of three the answer is empty at once.
    if (set->nodeCount < minPos) {
        clearSet(set);
        return;
    }
    xmlXPathContextPtr c = p->context;
    // These four fields are shared with whatever expression encloses this one, and the loop
    // overwrites them for each node. A path that skipped the restoring lines at the end would
    // leave the outer expression on the wrong node.
    int oldSize = c->contextSize, oldPos = c->proximityPosition;
    xmlDocPtr oldDoc = c->doc;
    xmlNodePtr oldNode = c->node;
    forgetPresenceIndex(set);
    xmlXPathObjectCachePtr lent = set->nodeCount >= 8 ? lendCache(c) : nullptr;
    // The size stays that of the unfiltered set for the whole pass, so last() has the same value
    // for each node even though the set is being compacted meanwhile.
    c->contextSize = set->nodeCount;
    int n = set->nodeCount, kept = 0, truths = 0, i = 0;
    for (; i < n; ++i) {
        xmlNodePtr node = set->nodes[i];
        c->node = node;
        c->proximityPosition = i + 1;
        // A node may come from another tree than the context document, and an absolute path inside
        // the predicate starts at c->doc. Namespace entries are skipped because an xmlNs has no
        // doc field of this kind.
        if (node->type != XML_NAMESPACE_DECL && node->doc) c->doc = node->doc;
        // The quick path charges no operations, so it is bypassed when a limit is set and the
        // predicate goes through evalBoolean, which does.
        int res = c->opLimit ? -1 : quickPredicate(p, filterOp, node);
        if (res < 0) res = evalBoolean(p, filterOp, true);
        // Leaving here keeps i at the failing node, so the loop after this one releases that node
        // together with the untested rest.
        if (res < 0 || p->error) break;
        bool keep = false;
        if (res) {
            // The rank counts the true nodes, not the nodes looked at. With minPos and maxPos both
            // 2 and the first, third and fourth nodes true, the third has rank 2 and is kept, and
            // the fourth is not tested.
            ++truths;
            keep = truths >= minPos && truths <= maxPos;
        }
        if (keep) {
            // Kept nodes are packed to the front in their original order. kept does not exceed i,
            // so a move cannot overwrite a node that is still to be tested.
            if (i != kept) {
                set->nodes[kept] = node;
                set->nodes[i] = nullptr;
            }
            ++kept;
        } else {
            freeNsNode(node);
            set->nodes[i] = nullptr;
        }
        if (res && truths >= maxPos) {
            // The step past this node is needed because it may just have been kept in its own
            // slot; the cleanup loop would otherwise drop it.
            ++i;
            break;
        }
    }
    for (; i < n; ++i) {
        freeNsNode(set->nodes[i]);
        set->nodes[i] = nullptr;
    }
    set->nodeCount = kept;
    // A large array that is less than half used is cut back, with 10 slots as the floor: capacity
    // 40 with 3 nodes left becomes 10. If the reallocation fails, the old array remains valid and
    // the set still owns it.
    if (set->nodeCapacity > 10 && kept < set->nodeCapacity / 2) {
        int cap = kept > 10 ? kept : 10;
        auto *s = static_cast<xmlNodePtr *>(xmlRealloc(set->nodes, cap * sizeof(xmlNodePtr)));
        if (!s) {
            errMemory(c, "shrinking nodeset\n");
            p->error = XML_XPATH_ERR_MEMORY;
        } else {
            set->nodes = s;
            set->nodeCapacity = cap;
        }
    }
    takeBackCache(c, lent);
    c->contextSize = oldSize;
    c->proximityPosition = oldPos;
    c->doc = oldDoc;
    c->node = oldNode;
}

void applyPredicate(P p, xmlXPathStepPtr pred, xmlNodeSetPtr set, int minPos, int maxPos) {
    // Earlier predicates hang below ch1 and run first over the whole set, so the positions seen by
    // the outer one are ranks among their survivors. The range minPos to maxPos applies to the
    // outermost predicate alone; an inner one cut to it would drop nodes too soon.
    if (pred->ch1 != -1) {
        xmlXPathStepPtr inner = stepAt(p, pred->ch1);
        if (inner->op != XML_XPATH_OP_PREDICATE) {
            genericPrintf("xmlXPathCompOpEvalPredicate: Expected a predicate\n");
            p->error = XML_XPATH_ERR_INVALID_OPERAND;
            return;
        }
        DepthGuard depth(p);
        if (!depth.ok()) return;
        applyPredicate(p, inner, set, 1, set->nodeCount);
        if (p->error) return;
    }
    if (pred->ch2 != -1) filterSet(p, set, pred->ch2, minPos, maxPos);
}

// ---- collection ----------------------------------------------------------------------------

using NextFn = xmlNodePtr (*)(xmlXPathParserContextPtr, xmlNodePtr);

// An element name test, inlined for the descendant walk: the name compared
// by pointer first (both interned in one dictionary), then by its first
// byte before the whole string.
inline bool elementNamed(const xmlNode *n, const xmlChar *name, const xmlChar *uri, bool prefixed) {
    // name must not be null. collect takes the fast walk only for a non-empty name, which makes
    // reading its first byte valid.
    if (n->type != XML_ELEMENT_NODE) return false;
    const xmlChar *nn = n->name;
    if (nn != name && (!nn || nn[0] != name[0] || std::strcmp(reinterpret_cast<const char *>(nn),
                                                               reinterpret_cast<const char *>(name)) != 0))
        return false;
    if (prefixed) return n->ns && xmlStrEqual(uri, n->ns->href);
    return !n->ns;
}

// The descendant or descendant-or-self walk below top with an element name
// test, appending to seq the matches that keep() accepts (1; 0 drops the
// node, -1 ends the walk with an error); with `one`, stops at the first.
// Adds the nodes visited to *visited.  False after an error.
template <typename Keep>
bool walkNamed(xmlNodeSetPtr seq, xmlNodePtr top, bool self, const xmlChar *name, const xmlChar *uri,
               bool prefixed, bool one, int *visited, Keep keep) {
    int seen = 0;
    // 1 taken, 0 dropped, -1 failed.
    auto take = [&](xmlNodePtr n) {
        // keep runs before the set is grown, so a rejected node costs no memory. For predicates it
        // may change the context's node, document, size and position, which collect restores after
        // the walk.
        int k = keep(n);
        if (k <= 0) return k;
        if (seq->nodeCount >= seq->nodeCapacity && !growSet(seq, false)) return -1;
        seq->nodes[seq->nodeCount++] = n;  // an element: never a namespace copy
        return 1;
    };
    bool ok = true;
    if (self) {
        ++seen;
        if (elementNamed(top, name, uri, prefixed)) {
            int r = take(top);
            // The start node alone may settle the matter: with one set, a match here makes the
            // descent needless. The visit count is still added before returning.
            if (r < 0 || (r && one)) {
                *visited += seen;
                return r >= 0;
            }
        }
    }
    // Attributes and namespaces have no descendants in XPath. The text below an attribute must not
    // be walked, and an xmlNs has no child links to follow.
    if (top->type != XML_ATTRIBUTE_NODE && top->type != XML_NAMESPACE_DECL) {
        for (xmlNodePtr cur = descendantAfter(top, top); cur; cur = descendantAfter(top, cur)) {
            ++seen;
            if (!elementNamed(cur, name, uri, prefixed)) continue;
            int r = take(cur);
            if (r < 0) {
                ok = false;
                break;
            }
            if (r && one) break;
        }
    }
    *visited += seen;
    return ok;
}

// The name of a step along axis over the context node with a name test
// and without prefix or predicates ("@a" or "price" inside a predicate),
// or NULL.
const xmlChar *contextStep(P p, const xmlXPathStep *s, int axis) {
    if (s->op != XML_XPATH_OP_COLLECT || s->value != axis || s->value2 != XML_XPATH_TEST_NAME || s->value4 ||
        !s->value5 || s->ch2 != -1 || s->ch1 == -1)
        return nullptr;
    const xmlXPathStep *in = stepAt(p, s->ch1);
    if (in->op != XML_XPATH_OP_NODE || in->ch1 != -1 || in->ch2 != -1) return nullptr;
    return static_cast<const xmlChar *>(s->value5);
}

const xmlChar *contextAttributeStep(P p, const xmlXPathStep *s) {
    return contextStep(p, s, XML_XPATH_AXIS_ATTRIBUTE);
}

// The attributes of node the step "@name" selects.
template <typename Visit>
bool anyNamedAttribute(const xmlNode *node, const xmlChar *name, Visit visit) {
    // properties may be read on elements only. The visitor ends the scan by returning true, and
    // that is also the result; a node without a matching attribute gives false.
    if (node->type != XML_ELEMENT_NODE) return false;
    for (const xmlAttr *a = node->properties; a; a = a->next) {
        if (a->type != XML_ATTRIBUTE_NODE || (a->name != name && !xmlStrEqual(name, a->name))) continue;
        // This is the rule nodeTest applies to an unprefixed attribute name. The two must stay in
        // agreement, or a predicate would change its answer depending on which path decides it.
        if (a->ns && a->ns->prefix) continue;
        if (visit(reinterpret_cast<const xmlNode *>(a))) return true;
    }
    return false;
}

// A child element step over the context node, sorted or not (see
// contextStep).
const xmlChar *contextChildStep(P p, const xmlXPathStep *s) {
    if (s->op == XML_XPATH_OP_SORT && s->ch1 != -1) s = stepAt(p, s->ch1);
    return contextStep(p, s, XML_XPATH_AXIS_CHILD);
}

// [child op literal] for a child element step and a string or number
// literal (on either side), "=" and "!=" as well as the four orders:
// whether some child of that name has a string value (or its number) that
// relates so to the literal.  1 or 0, or -1 for any other form or a value
// that would have to be assembled.
int quickChildCompare(P p, const xmlXPathStep *s, const xmlNode *node) {
    if ((s->op != XML_XPATH_OP_EQUAL && s->op != XML_XPATH_OP_CMP) || s->ch1 < 0 || s->ch2 < 0) return -1;
    const xmlXPathStep *l = stepAt(p, s->ch1), *r = stepAt(p, s->ch2);
    bool swapped = false;
    if (l->op == XML_XPATH_OP_VALUE) {
        std::swap(l, r);
        swapped = true;
    }
    auto *lit = r->op == XML_XPATH_OP_VALUE ? static_cast<const xmlXPathObject *>(r->value4) : nullptr;
    if (!lit || (lit->type != XML_XPATH_STRING && lit->type != XML_XPATH_NUMBER)) return -1;
    const xmlChar *child = contextChildStep(p, l);
    if (!child || node->type != XML_ELEMENT_NODE) return -1;
    const bool equality = s->op == XML_XPATH_OP_EQUAL, neq = equality && s->value == 0;
    // A literal on the left turns the order around.
    const bool inf = swapped ? !s->value : s->value != 0, strict = s->value2 != 0;
    const bool byString = equality && lit->type == XML_XPATH_STRING;
    const xmlChar *text = lit->stringValue ? lit->stringValue : reinterpret_cast<const xmlChar *>("");
    const double number = lit->type == XML_XPATH_NUMBER ? lit->numberValue : xmlXPathCastToNumber(
                                                                                 const_cast<xmlXPathObject *>(lit));
    for (const xmlNode *n = node->children; n; n = n->next) {
        if (!elementNamed(n, child, nullptr, false)) continue;
        const xmlChar *v = borrowedValue(n);
        if (!v) return -1;
        bool hit;
        if (byString) {
            hit = xmlStrEqual(v, text) != neq;
        } else {
            double x = xmlXPathStringEvalNumber(v);
            if (equality)
                hit = neq ? (std::isnan(x) || x != number) : x == number;
            else
                hit = !std::isnan(x) && !std::isnan(number) &&
                      (inf ? (strict ? x < number : x <= number) : (strict ? x > number : x >= number));
        }
        if (hit) return 1;
    }
    return 0;
}

xmlXPathFunction knownFunction(P p, xmlXPathStepPtr s);

// [starts-with(child, 'text')] and [contains(child, 'text')] for a child
// element step, when the call resolves to the library's own function:
// the first such child's value (none gives the empty string) against the
// literal.  1 or 0, or -1 for any other form or a value that would have
// to be assembled.
int quickStringCall(P p, xmlXPathStepPtr s, const xmlNode *node) {
    if (s->op != XML_XPATH_OP_FUNCTION || s->value != 2 || s->ch1 < 0 || node->type != XML_ELEMENT_NODE)
        return -1;
    const xmlXPathStep *outer = stepAt(p, s->ch1);
    if (outer->op != XML_XPATH_OP_ARG || outer->ch1 < 0 || outer->ch2 < 0) return -1;
    const xmlXPathStep *inner = stepAt(p, outer->ch1), *second = stepAt(p, outer->ch2);
    if (inner->op != XML_XPATH_OP_ARG || (inner->ch1 >= 0) == (inner->ch2 >= 0)) return -1;
    const xmlChar *child = contextChildStep(p, stepAt(p, inner->ch1 >= 0 ? inner->ch1 : inner->ch2));
    auto *lit = second->op == XML_XPATH_OP_VALUE ? static_cast<const xmlXPathObject *>(second->value4) : nullptr;
    if (!child || !lit || lit->type != XML_XPATH_STRING) return -1;
    xmlXPathFunction fn = knownFunction(p, s);
    const bool starts = fn == xmlXPathStartsWithFunction;
    if (!starts && fn != xmlXPathContainsFunction) return -1;
    const xmlChar *v = reinterpret_cast<const xmlChar *>("");
    for (const xmlNode *n = node->children; n; n = n->next) {
        if (!elementNamed(n, child, nullptr, false)) continue;
        if (!(v = borrowedValue(n))) return -1;
        break;
    }
    const char *text = lit->stringValue ? reinterpret_cast<const char *>(lit->stringValue) : "";
    const char *value = reinterpret_cast<const char *>(v);
    if (starts) return std::strncmp(value, text, std::strlen(text)) == 0 ? 1 : 0;
    return !*text || std::strstr(value, text) ? 1 : 0;
}

// The predicate forms [@a], [@a = 'text'] and [@a != 'text'] (the literal on
// either side), and those of quickChildCompare and quickStringCall,
// decided over the tree without building values: 1 or 0, or -1 for any
// other form or a value that would have to be assembled.
int quickPredicate(P p, int op, const xmlNode *node) {
    const xmlXPathStep *s = stepAt(p, op);
    if (const xmlChar *attr = contextAttributeStep(p, s))
        return anyNamedAttribute(node, attr, [](const xmlNode *) { return true; }) ? 1 : 0;
    if (s->op == XML_XPATH_OP_CMP || (s->op == XML_XPATH_OP_EQUAL && s->ch1 >= 0 && s->ch2 >= 0 &&
                                      !contextAttributeStep(p, stepAt(p, s->ch1)) &&
                                      !contextAttributeStep(p, stepAt(p, s->ch2))))
        return quickChildCompare(p, s, node);
    if (s->op == XML_XPATH_OP_FUNCTION) return quickStringCall(p, stepAt(p, op), node);
    if (s->op != XML_XPATH_OP_EQUAL || s->ch1 < 0 || s->ch2 < 0) return -1;
    const xmlXPathStep *l = stepAt(p, s->ch1), *r = stepAt(p, s->ch2);
    if (l->op == XML_XPATH_OP_VALUE) std::swap(l, r);
    auto *lit = r->op == XML_XPATH_OP_VALUE ? static_cast<const xmlXPathObject *>(r->value4) : nullptr;
    if (!lit || lit->type != XML_XPATH_STRING) return -1;
    const xmlChar *attr = contextAttributeStep(p, l);
    if (!attr) return -1;
    const xmlChar *text = lit->stringValue ? lit->stringValue : reinterpret_cast<const xmlChar *>("");
    const bool neq = s->value == 0;
    bool assembled = false;
    bool hit = anyNamedAttribute(node, attr, [&](const xmlNode *a) {
        const xmlChar *v = borrowedValue(a);
        if (!v) {
            assembled = true;
            return true;
        }
        return xmlStrEqual(v, text) != neq;
    });
    if (assembled) return -1;
    return hit ? 1 : 0;
}

// Whether node passes a predicate chain that cannot see the position or
// the size (so they are left at 1); -1 after an error.  The caller saves
// and restores the context's node, document, size and position.
int passesPredicates(P p, xmlXPathStepPtr pred, xmlNodePtr node) {
    xmlXPathContextPtr c = p->context;
    // Earlier predicates are decided first, and a 0 or -1 from them is returned at once, so later
    // ones do not run on a rejected node.
    if (pred->ch1 != -1) {
        DepthGuard depth(p);
        if (!depth.ok()) return -1;
        int r = passesPredicates(p, stepAt(p, pred->ch1), node);
        if (r <= 0) return r;
    }
    if (pred->ch2 == -1) return 1;
    c->node = node;
    c->contextSize = 1;
    c->proximityPosition = 1;
    if (node->type != XML_NAMESPACE_DECL && node->doc) c->doc = node->doc;
    // As in filterSet, an operation limit rules out the quick path, because that path charges
    // nothing.
    int r = c->opLimit ? -1 : quickPredicate(p, pred->ch2, node);
    if (r < 0) r = evalBoolean(p, pred->ch2, true);
    return p->error ? -1 : r;
}

// Turns the nearest-first order of an ancestor walk into root first. Nodes are exchanged in place,
// so ownership of the entries does not change.
void reverseSet(xmlNodeSetPtr set) {
    for (int i = 0, j = set->nodeCount - 1; i < j; ++i, --j) std::swap(set->nodes[i], set->nodes[j]);
}

// How a collection is asked for: whether its input is known to be in
// document order, the edge nodes of first and last modes (the step stops
// on reaching them), whether only emptiness matters (it stops at the
// first match), and where to report whether its result is in document
// order (NULL when nobody asks).
struct CollectMode {
    bool inputOrdered = false;
    xmlNodePtr *first = nullptr;
    xmlNodePtr *last = nullptr;
    bool toBool = false;
    bool *ordered = nullptr;
    // Only the first match in document order of all input nodes (in
    // document order) is wanted, on an axis whose matches all follow their
    // input node: the walk ends at the first input node past the earliest
    // match found, and the result holds that match alone.
    bool firstOfAll = false;
};

// The walk of one axis: its successor function, whether matches of
// several input nodes may repeat, and which edge node stops it.
struct AxisWalk {
    NextFn next = nullptr;
    bool dedupe = true, useFirst = false, useLast = false;
};

// False for an axis the evaluator does not know.
bool axisWalk(int axis, int kind, AxisWalk *w) {
    switch (axis) {
        case XML_XPATH_AXIS_ANCESTOR: w->next = xmlXPathNextAncestor, w->useLast = true; break;
        case XML_XPATH_AXIS_ANCESTOR_OR_SELF: w->next = xmlXPathNextAncestorOrSelf, w->useLast = true; break;
        case XML_XPATH_AXIS_ATTRIBUTE: w->next = xmlXPathNextAttribute, w->dedupe = false; break;
        case XML_XPATH_AXIS_CHILD:
            w->dedupe = false, w->useFirst = true;
            w->next = (kind == XML_XPATH_TEST_NAME || kind == XML_XPATH_TEST_ALL) ? nextChildElement
                                                                                 : xmlXPathNextChild;
            break;
        case XML_XPATH_AXIS_DESCENDANT: w->next = xmlXPathNextDescendant, w->useFirst = true; break;
        case XML_XPATH_AXIS_DESCENDANT_OR_SELF: w->next = xmlXPathNextDescendantOrSelf, w->useFirst = true; break;
        case XML_XPATH_AXIS_FOLLOWING: w->next = xmlXPathNextFollowing, w->useFirst = true; break;
        case XML_XPATH_AXIS_FOLLOWING_SIBLING: w->next = xmlXPathNextFollowingSibling, w->useFirst = true; break;
        case XML_XPATH_AXIS_NAMESPACE: w->next = xmlXPathNextNamespace, w->dedupe = false; break;
        case XML_XPATH_AXIS_PARENT: w->next = xmlXPathNextParent, w->useLast = true; break;
        case XML_XPATH_AXIS_PRECEDING: w->next = nextPrecedingTracked, w->useLast = true; break;
        case XML_XPATH_AXIS_PRECEDING_SIBLING: w->next = xmlXPathNextPrecedingSibling, w->useLast = true; break;
        case XML_XPATH_AXIS_SELF: w->next = xmlXPathNextSelf, w->dedupe = false; break;
        default: return false;
    }
    return true;
}

// Axes whose matches all follow the input node they are found from, each
// input node's in document order; not the namespace axis, whose nodes are
// copies.
bool matchesFollowInput(int axis) {
    switch (axis) {
        case XML_XPATH_AXIS_CHILD:
        case XML_XPATH_AXIS_DESCENDANT:
        case XML_XPATH_AXIS_DESCENDANT_OR_SELF:
        case XML_XPATH_AXIS_ATTRIBUTE:
        case XML_XPATH_AXIS_SELF:
        case XML_XPATH_AXIS_FOLLOWING:
        case XML_XPATH_AXIS_FOLLOWING_SIBLING: return true;
        default: return false;
    }
}

// Whether the result comes out in document order: a forward axis from one
// node, or a reverse axis towards the root from nodes in document order
// (each node's ancestors not met before all follow those met before; its
// own are put root first, which *rootFirst asks for).
bool resultInOrder(int axis, bool inputOrdered, int inputCount, bool *rootFirst) {
    *rootFirst = false;
    switch (axis) {
        case XML_XPATH_AXIS_ANCESTOR:
        case XML_XPATH_AXIS_ANCESTOR_OR_SELF:
            *rootFirst = inputOrdered || inputCount == 1;
            return *rootFirst;
        case XML_XPATH_AXIS_PARENT: return inputCount == 1;
        default: return matchesFollowInput(axis) && inputCount == 1;
    }
}

// The predicates of a step with a literal integer as the outermost one
// taken out: the position it picks (0 for none; negative or zero picks
// nothing, *empty), the predicates left, and whether no predicate is left
// so the walk itself counts the position (axisRange).
struct Predicates {
    xmlXPathStepPtr pred = nullptr;
    int wanted = 0;
    bool axisRange = false;
    bool empty = false;
};

Predicates stepPredicates(P p, xmlXPathStepPtr op) {
    Predicates r;
    r.pred = op->ch2 != -1 ? stepAt(p, op->ch2) : nullptr;
    xmlXPathStepPtr pred = r.pred;
    if (!pred || (pred->op != XML_XPATH_OP_PREDICATE && pred->op != XML_XPATH_OP_FILTER) || pred->ch2 == -1)
        return r;
    xmlXPathStepPtr v = stepAt(p, pred->ch2);
    auto *num = static_cast<xmlXPathObjectPtr>(v->value4);
    if (v->op != XML_XPATH_OP_VALUE || !num || num->type != XML_XPATH_NUMBER) return r;
    double f = num->numberValue;
    if (!(f > INT_MIN && f < INT_MAX && f == static_cast<double>(static_cast<int>(f)))) return r;
    r.wanted = static_cast<int>(f);
    if (pred->ch1 != -1) {
        r.pred = stepAt(p, pred->ch1);
    } else {
        r.pred = nullptr;
        r.axisRange = true;
    }
    r.empty = r.wanted <= 0;
    return r;
}

// A name test's name as the tree stores it where the dictionaries allow:
// interned names then compare by pointer first.
const xmlChar *testName(xmlXPathContextPtr c, int kind, const xmlChar *name, bool prefixed) {
    if (kind != XML_XPATH_TEST_NAME || !name) return name;
    if (c->dict && !prefixed) {
        if (const xmlChar *d = xmlDictLookup(c->dict, name, -1)) name = d;
    }
    if (c->doc && c->doc->dict && c->doc->dict != c->dict) {
        // The document's own dictionary, without adding to it.
        if (const xmlChar *d = xmlDictExists(c->doc->dict, name, -1)) name = d;
    }
    return name;
}

// One op 10 step's walk from one input node after another: the axis, the
// node test, the position the walk counts and the stop rules, gathering
// each input node's matches into a set.
class StepWalk {
public:
    StepWalk(P p, xmlXPathStepPtr op, int axis, const AxisWalk &w, const Predicates &preds,
             const CollectMode &mode, const xmlChar *uri)
        : p_(p), c_(p->context), axis_(axis), kind_(op->value2), type_(op->value3),
          prefixed_(op->value4 != nullptr), uri_(uri), w_(w), preds_(preds),
          boolStop_(mode.toBool && !preds.pred), toBool_(mode.toBool),
          stopFirst_(w.useFirst && mode.first ? *mode.first : nullptr),
          stopLast_(w.useLast && mode.last ? *mode.last : nullptr) {
        name_ = testName(c_, kind_, static_cast<const xmlChar *>(op->value5), prefixed_);
        fast_ = kind_ == XML_XPATH_TEST_NAME && name_ && name_[0] && !preds.axisRange && !stopFirst_ &&
                !stopLast_ && !c_->opLimit &&
                (axis == XML_XPATH_AXIS_DESCENDANT || axis == XML_XPATH_AXIS_DESCENDANT_OR_SELF);
        // Predicates that cannot see the position are decided as the walk
        // meets each node, while it is still in the cache, instead of in a
        // second pass.
        walkPred_ = fast_ && preds.pred && !preds.wanted && predicatesIgnorePosition(p, op->ch2) ? preds.pred
                                                                                                 : nullptr;
    }

    // The predicates the caller still applies to each input node's matches.
    xmlXPathStepPtr laterPredicates() const { return walkPred_ ? nullptr : preds_.pred; }
    bool decidesPredicates() const { return walkPred_ != nullptr; }
    int visited() const { return total_; }

    // Adds the matches of the context node to seq; false on failure.
    bool gather(xmlNodeSetPtr seq) {
        if (fast_) return gatherNamed(seq);
        int pos = 0;
        for (xmlNodePtr cur = w_.next(p_, nullptr); cur; cur = w_.next(p_, cur)) {
            if (c_->opLimit && !chargeOps(p_, 1)) return false;
            if (stopFirst_) {
                if (cur == stopFirst_) break;
                if (total_ % 256 == 0 && cmpNodesExt(stopFirst_, cur) == 1) break;
            } else if (stopLast_) {
                if (cur == stopLast_) break;
                if (total_ % 256 == 0 && cmpNodesExt(cur, stopLast_) == 1) break;
            }
            ++total_;
            if (!nodeTest(cur, axis_, kind_, type_, name_, uri_, prefixed_)) continue;
            if (preds_.axisRange && ++pos != preds_.wanted) continue;
            int r = axis_ == XML_XPATH_AXIS_NAMESPACE
                        ? xmlXPathNodeSetAddNs(seq, c_->node, reinterpret_cast<xmlNsPtr>(cur))
                        : addUnique(seq, cur, false);
            if (r < 0) return false;
            if (preds_.axisRange || boolStop_) break;
        }
        return true;
    }

private:
    // The inline descendant walk for a name test.
    bool gatherNamed(xmlNodeSetPtr seq) {
        const bool self = axis_ == XML_XPATH_AXIS_DESCENDANT_OR_SELF;
        if (!walkPred_)
            return walkNamed(seq, c_->node, self, name_, uri_, prefixed_, boolStop_, &total_,
                             [](xmlNodePtr) { return 1; });
        xmlNodePtr from = c_->node;
        xmlDocPtr doc = c_->doc;
        const int size = c_->contextSize, pos = c_->proximityPosition;
        // Decided during the walk, emptiness is known at the first node
        // that passes the predicates.
        bool ok = walkNamed(seq, from, self, name_, uri_, prefixed_, toBool_, &total_,
                            [&](xmlNodePtr n) { return passesPredicates(p_, walkPred_, n); });
        c_->node = from;
        c_->doc = doc;
        c_->contextSize = size;
        c_->proximityPosition = pos;
        return ok;
    }
    P p_;
    xmlXPathContextPtr c_;
    int axis_, kind_, type_;
    bool prefixed_;
    const xmlChar *uri_, *name_ = nullptr;
    AxisWalk w_;
    Predicates preds_;
    bool boolStop_, toBool_, fast_ = false;
    xmlNodePtr stopFirst_, stopLast_;
    xmlXPathStepPtr walkPred_ = nullptr;
    int total_ = 0;
};

// Checks a collection's step and pops its input: NULL (after reporting or
// pushing the empty result) when the step cannot run.  *uri is the test's
// namespace name when it has a prefix.
xmlXPathObjectPtr collectInput(P p, xmlXPathStepPtr op, const xmlChar **uri) {
    xmlXPathContextPtr c = p->context;
    auto *prefix = static_cast<const xmlChar *>(op->value4);
    if (!isNodeSetObj(p->value)) {
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
        return nullptr;
    }
    xmlXPathObjectPtr obj = valuePop(p);
    *uri = nullptr;
    if (prefix) {
        *uri = xmlXPathNsLookup(c, prefix);
        if (!*uri) {
            releaseObject(c, obj);
            xmlXPathErr(p, XML_XPATH_ERR_UNDEFINED_PREFIX);
            return nullptr;
        }
    }
    if (op->value2 == XML_XPATH_TEST_NONE) {
        genericPrintf("Internal error at %s:%d\n", __FILE__, __LINE__);
        releaseObject(c, obj);
        return nullptr;
    }
    if (op->value2 == XML_XPATH_TEST_NS) {
        genericPrintf("Unimplemented block at %s:%d\n", __FILE__, __LINE__);
        releaseObject(c, obj);
        push(p, cacheNewNodeSet(c, nullptr));
        return nullptr;
    }
    return obj;
}

// Fetches a few input nodes ahead, and the link the axis reads first of
// those fetched earlier: input nodes are far apart.
void prefetchInput(const xmlNodeSet *in, int i, int axis) {
    if (i + 16 < in->nodeCount) __builtin_prefetch(in->nodes[i + 16]);
    if (i + 8 >= in->nodeCount) return;
    const xmlNode *ahead = in->nodes[i + 8];
    if (ahead->type == XML_NAMESPACE_DECL) return;
    const bool upward = axis == XML_XPATH_AXIS_PARENT || axis == XML_XPATH_AXIS_ANCESTOR ||
                        axis == XML_XPATH_AXIS_ANCESTOR_OR_SELF;
    __builtin_prefetch(axis == XML_XPATH_AXIS_ATTRIBUTE ? static_cast<const void *>(ahead->properties)
                       : upward                         ? static_cast<const void *>(ahead->parent)
                                                        : static_cast<const void *>(ahead->children));
}

// Axis, node test and predicates of an op 10 step over the node-set on top
// of the stack, walking `axis` (the step's own, or descendant in place of
// child after "//" when the predicates allow); see CollectMode.  With
// mode.ordered, the reverse axes give their nodes in document order.
// Returns the number of candidates visited.
int collect(P p, xmlXPathStepPtr op, int axis, const CollectMode &mode) {
    xmlXPathContextPtr c = p->context;
    if (mode.ordered) *mode.ordered = false;
    const xmlChar *uri;
    xmlXPathObjectPtr obj = collectInput(p, op, &uri);
    if (!obj) return 0;
    AxisWalk w;
    if (!axisWalk(axis, op->value2, &w)) {
        releaseObject(c, obj);
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_OPERAND);
        return 0;
    }
    xmlNodeSetPtr in = obj->nodeSet;
    if (!in || in->nodeCount == 0) {
        releaseObject(c, obj);
        push(p, cacheNewNodeSet(c, nullptr));
        if (mode.ordered) *mode.ordered = true;
        return 0;
    }
    bool rootFirst = false;
    const bool inOrder = mode.ordered && resultInOrder(axis, mode.inputOrdered, in->nodeCount, &rootFirst);
    Predicates preds = stepPredicates(p, op);
    if (preds.empty) {
        releaseObject(c, obj);
        push(p, cacheNewNodeSet(c, nullptr));
        return 0;
    }
    StepWalk walk(p, op, axis, w, preds, mode, uri);
    xmlXPathObjectCachePtr lent = walk.decidesPredicates() ? lendCache(c) : nullptr;
    xmlNodePtr oldNode = c->node;
    // The result object comes first (from the cache when there is one): its
    // set gathers the first input node's matches and becomes the result.
    xmlXPathObjectPtr res = nullptr;
    xmlNodeSetPtr out = nullptr, seq = nullptr;
    SeenSet seen;
    bool failed = false;
    xmlXPathStepPtr later = walk.laterPredicates();
    for (int i = 0; i < in->nodeCount; ++i) {
        if (mode.firstOfAll && out && cmpNodesExt(out->nodes[0], in->nodes[i]) == 1) break;
        c->node = in->nodes[i];
        prefetchInput(in, i, axis);
        if (!seq) {
            if (!res) {
                res = cacheNewNodeSet(c, nullptr);
                if (res && !res->nodeSet) res->nodeSet = xmlXPathNodeSetCreate(nullptr);
                seq = res ? res->nodeSet : nullptr;
            } else {
                seq = xmlXPathNodeSetCreate(nullptr);
            }
            if (!seq) {
                failed = true;
                break;
            }
        }
        if (!walk.gather(seq) || p->error) {
            failed = true;
            break;
        }
        if (seq->nodeCount == 0) continue;
        if (later) {
            if (preds.axisRange || preds.wanted)
                applyPredicate(p, later, seq, preds.wanted, preds.wanted);
            else
                applyPredicate(p, later, seq, 1, seq->nodeCount);
            if (p->error) {
                failed = true;
                break;
            }
            if (seq->nodeCount == 0) continue;
        }
        if (rootFirst) reverseSet(seq);
        if (mode.firstOfAll) {
            // One input node's matches come in document order: its first
            // is its candidate.
            if (!out) {
                keepOnly(seq, 0);
                out = seq;
                seq = nullptr;
            } else {
                if (cmpNodesExt(seq->nodes[0], out->nodes[0]) == 1) out->nodes[0] = seq->nodes[0];
                clearSet(seq);
            }
            continue;
        }
        if (!out) {
            out = seq;
            seq = nullptr;
        } else if (!mergeInto(out, seq, w.dedupe, seen)) {
            failed = true;
            break;
        }
        if (mode.toBool) break;
    }
    c->node = oldNode;
    takeBackCache(c, lent);
    if (c->tmpNamespaceList) {
        xmlFree(c->tmpNamespaceList);
        c->tmpNamespaceList = nullptr;
        c->tmpNamespaceCount = 0;
    }
    releaseObject(c, obj);
    if (seq && (!res || seq != res->nodeSet)) xmlXPathFreeNodeSet(seq);
    if (failed) {
        releaseObject(c, res);  // with out, its set
        if (!p->error) p->error = XML_XPATH_ERR_MEMORY;
        return walk.visited();
    }
    if (!out && !c->cache && res->nodeSet->nodes) {
        // Nothing came through the predicates: an empty set as a new one is.
        xmlFree(res->nodeSet->nodes);
        res->nodeSet->nodes = nullptr;
        res->nodeSet->nodeCapacity = 0;
    }
    push(p, res);
    if (mode.ordered) *mode.ordered = inOrder;
    return walk.visited();
}

// The "//" rewrite the compiler leaves to evaluation: a child (or
// descendant) step with predicates over descendant-or-self::node() walks
// the descendants of that step's input once, when no predicate can tell
// the two walks apart; self and descendant-or-self likewise become
// descendant-or-self.  Sets *input to the step whose result feeds the walk
// and returns the axis to walk.
int plannedAxis(P p, xmlXPathStepPtr s, int *input) {
    *input = s->ch1;
    // Without predicates there is nothing to plan. Under an operation limit the two steps also
    // stay separate, so the charges follow the steps as they were compiled.
    if (s->ch2 == -1 || s->ch1 == -1 || p->context->opLimit) return s->value;
    const xmlXPathStep *prev = stepAt(p, s->ch1);
    if (prev->op != XML_XPATH_OP_COLLECT || prev->value != XML_XPATH_AXIS_DESCENDANT_OR_SELF ||
        prev->ch2 != -1 || prev->ch1 == -1 || prev->value2 != XML_XPATH_TEST_TYPE ||
        prev->value3 != XML_XPATH_TYPE_NODE)
        return s->value;
    int axis;
    switch (s->value) {
        case XML_XPATH_AXIS_CHILD:
        case XML_XPATH_AXIS_DESCENDANT: axis = XML_XPATH_AXIS_DESCENDANT; break;
        case XML_XPATH_AXIS_SELF:
        case XML_XPATH_AXIS_DESCENDANT_OR_SELF: axis = XML_XPATH_AXIS_DESCENDANT_OR_SELF; break;
        default: return s->value;
    }
    // For //a[@x] the descendants are walked once and tested in place. For //a[1] the steps must
    // stay apart, because it asks for the first a of each parent, whereas a single descendant walk
    // would return just the first a below the input.
    if (!predicatesIgnorePosition(p, s->ch2)) return s->value;
    *input = prev->ch1;
    return axis;
}

int evalStepOrdered(P p, int op, bool *ordered);

// An op 10 step: its input, then the walk.
int evalCollect(P p, xmlXPathStepPtr s, xmlNodePtr *first, xmlNodePtr *last, bool toBool, bool *ordered) {
    int input;
    int axis = plannedAxis(p, s, &input);
    bool inputOrdered = false;
    int total = evalStepOrdered(p, input, ordered ? &inputOrdered : nullptr);
    if (p->error) return total;
    CollectMode mode;
    mode.inputOrdered = inputOrdered;
    mode.first = first;
    mode.last = last;
    mode.toBool = toBool;
    mode.ordered = ordered;
    return total + collect(p, s, axis, mode);
}

// ---- unions ------------------------------------------------------------------------------

// Pops the two operands of a union, checks and charges them, and pushes
// their merge.  Both operands are released on every failure.
void finishUnion(P p) {
    xmlXPathContextPtr c = p->context;
    // The right operand was pushed last and therefore comes off first.
    xmlXPathObjectPtr right = valuePop(p);
    xmlXPathObjectPtr left = valuePop(p);
    if (!isNodeSetObj(left) || !isNodeSetObj(right)) {
        releaseObject(c, left);
        releaseObject(c, right);
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
        return;
    }
    if (c->opLimit) {
        unsigned long n = (left->nodeSet ? left->nodeSet->nodeCount : 0) +
                          (right->nodeSet ? right->nodeSet->nodeCount : 0);
        if (!chargeOps(p, n)) {
            releaseObject(c, left);
            releaseObject(c, right);
            return;
        }
    }
    // An empty right side adds nothing, so left goes back as it is. Otherwise the left object is
    // reused and takes the merged set, which may have to be created when left had none.
    if (!left->nodeSet || (right->nodeSet && right->nodeSet->nodeCount)) {
        xmlNodeSetPtr merged = xmlXPathNodeSetMerge(left->nodeSet, right->nodeSet);
        if (!merged) {
            releaseObject(c, left);
            releaseObject(c, right);
            p->error = XML_XPATH_ERR_MEMORY;
            return;
        }
        left->nodeSet = merged;
    }
    releaseObject(c, right);
    valuePush(p, left);
}

void sortTop(P p) {
    xmlXPathObjectPtr v = p->value;
    // Values that are not node-sets pass through untouched, because a SORT step may wrap an
    // expression of another type, such as the function call isLastCall looks for.
    if (isNodeSetObj(v) && v->nodeSet && v->nodeSet->nodeCount > 1) xmlXPathNodeSetSort(v->nodeSet);
}

xmlNodeSetPtr topSet(P p) {
    xmlXPathObjectPtr v = p->value;
    return isNodeSetObj(v) ? v->nodeSet : nullptr;
}

// The call has to have no arguments, held in value, and no prefix, held in value5. A prefixed
// function that is also named last is thus not mistaken for the built-in one.
bool isLastCall(P p, int op) {
    xmlXPathStepPtr s = stepAt(p, op);
    if (s->op != XML_XPATH_OP_SORT || s->ch1 == -1) return false;
    xmlXPathStepPtr f = stepAt(p, s->ch1);
    return f->op == XML_XPATH_OP_FUNCTION && f->value == 0 && !f->value5 && f->value4 &&
           xmlStrEqual(static_cast<const xmlChar *>(f->value4), reinterpret_cast<const xmlChar *>("last"));
}

// The [last()] filter case: ch1 and ch2 both sorted, ch2 a bare last().
bool isLastFilter(P p, xmlXPathStepPtr s) {
    return s->ch1 != -1 && s->ch2 != -1 && stepAt(p, s->ch1)->op == XML_XPATH_OP_SORT &&
           isLastCall(p, s->ch2);
}

bool isFirstFilter(P p, xmlXPathStepPtr s) {
    // Matches a literal 1 over a filtered or sorted input. A computed 1 does not qualify, since
    // its value is not known before evaluation.
    if (s->ch1 == -1 || s->ch2 == -1) return false;
    int in = stepAt(p, s->ch1)->op;
    if (in != XML_XPATH_OP_FILTER && in != XML_XPATH_OP_SORT) return false;
    xmlXPathStepPtr v = stepAt(p, s->ch2);
    auto *num = static_cast<xmlXPathObjectPtr>(v->value4);
    return v->op == XML_XPATH_OP_VALUE && num && num->type == XML_XPATH_NUMBER && num->numberValue == 1.0;
}

// Union in first or last mode: each branch's edge node narrows the other.
int evalUnionEdge(P p, xmlXPathStepPtr s, xmlNodePtr *edge, bool lastMode) {
    // The same edge variable goes to both branches. In first mode, if the left branch finds a
    // node, forward walks in the right branch may stop on reaching it, since later nodes cannot be
    // first in the union.
    auto branch = [&](int op) { return lastMode ? evalLast(p, op, edge) : evalFirst(p, op, edge); };
    int total = branch(s->ch1);
    if (p->error) return total;
    if (xmlNodeSetPtr set = topSet(p); set && set->nodeCount) {
        // The branch result need not be in document order, so it is sorted before its end is taken
        // as the edge.
        if (set->nodeCount > 1) xmlXPathNodeSetSort(set);
        *edge = lastMode ? set->nodes[set->nodeCount - 1] : set->nodes[0];
    }
    int cur = branch(s->ch2);
    if (p->error) return total + cur;
    finishUnion(p);
    // If the second branch visited fewer nodes, the children change places in the compiled step,
    // so the next evaluation runs the cheaper one first and can narrow the other. A union gives
    // the same nodes either way, but evaluation does modify the expression here.
    if (cur < total) std::swap(s->ch1, s->ch2);
    return total + cur;
}

// First and last modes share everything but the filter case, which only
// first mode narrows.
int evalEdge(P p, int op, xmlNodePtr *edge, bool lastMode) {
    if (p->error) return 0;
    DepthGuard depth(p);
    if (!depth.ok()) return 0;
    xmlXPathStepPtr s = stepAt(p, op);
    switch (s->op) {
        case XML_XPATH_OP_END: return 0;
        case XML_XPATH_OP_UNION: return evalUnionEdge(p, s, edge, lastMode);
        case XML_XPATH_OP_COLLECT:
            if (s->ch1 == -1) return 0;
            // Nothing to narrow by yet: the first match is all first mode needs.
            if (!lastMode && !*edge && !p->context->opLimit) return collectFirst(p, s);
            return evalCollect(p, s, lastMode ? nullptr : edge, lastMode ? edge : nullptr, false, nullptr);
        case XML_XPATH_OP_SORT: {
            if (s->ch1 == -1) return 0;
            int total = evalEdge(p, s->ch1, edge, lastMode);
            if (!p->error) sortTop(p);
            return total;
        }
        case XML_XPATH_OP_FILTER: {
            if (lastMode) break;
            int total;
            if (isLastFilter(p, s)) {
                xmlNodePtr last = nullptr;
                total = evalLast(p, s->ch1, &last);
                if (p->error) return total;
                if (xmlNodeSetPtr set = topSet(p); set && set->nodeCount) {
                    if (set->nodeCount > 1) keepOnly(set, set->nodeCount - 1);
                    *edge = set->nodes[0];
                }
                return total;
            }
            total = evalStep(p, s->ch1);
            if (p->error) return total;
            if (s->ch2 != -1 && isNodeSetObj(p->value)) {
                xmlNodeSetPtr set = p->value->nodeSet;
                filterSet(p, set, s->ch2, 1, 1);
                if (set && set->nodeCount) *edge = set->nodes[0];
            }
            return total;
        }
        default: break;
    }
    return evalStep(p, op);
}

int evalFirst(P p, int op, xmlNodePtr *first) { return evalEdge(p, op, first, false); }
int evalLast(P p, int op, xmlNodePtr *last) { return evalEdge(p, op, last, true); }

// ---- first-node evaluation -------------------------------------------------------------------

// Leaves only the first node in document order of the node-set on top.
void keepFirstTop(P p) {
    xmlNodeSetPtr set = topSet(p);
    if (!set || set->nodeCount <= 1) return;
    xmlXPathNodeSetSort(set);
    keepOnly(set, 0);
}

// Whether, over input nodes in document order, the first input node with
// a match holds the first match of all.  On the descendant axes every
// later input node is either inside the first one's subtree (so its
// matches are the first one's too) or after all of it, as long as no
// predicate picks by position within one node's matches; attributes come
// before the children they precede, and self is the input itself.  Not
// the child axis: a later input node inside the first one's subtree may
// have children before the first one's match.
bool firstMatchComesFirst(P p, const xmlXPathStep *s, int axis) {
    switch (axis) {
        case XML_XPATH_AXIS_DESCENDANT:
        case XML_XPATH_AXIS_DESCENDANT_OR_SELF:
            return s->ch2 == -1 || predicatesIgnorePosition(p, s->ch2);
        case XML_XPATH_AXIS_ATTRIBUTE:
        case XML_XPATH_AXIS_SELF: return true;
        default: return false;
    }
}

int evalFirstNode(P p, int op);

// Input in document order, stopping at the first match.
CollectMode firstMatchMode() {
    CollectMode m;
    m.inputOrdered = true;
    m.toBool = true;
    return m;
}

// An op 10 step for a consumer of its first node: the step over the first
// input node alone, and over the whole input (in document order) only when
// that node has no match.  Each collection stops at its first match.
// The whole input in document order, then the step keeping the earliest
// match of all (see CollectMode::firstOfAll).
int collectFirstOfAll(P p, xmlXPathStepPtr s, int input, int axis) {
    bool ordered = false;
    int total = evalStepOrdered(p, input, &ordered);
    if (p->error) return total;
    if (!ordered) sortTop(p);
    CollectMode m;
    m.inputOrdered = true;
    m.firstOfAll = true;
    return total + collect(p, s, axis, m);
}

int collectFirst(P p, xmlXPathStepPtr s) {
    int input;
    int axis = plannedAxis(p, s, &input);
    if (!firstMatchComesFirst(p, s, axis)) {
        if (matchesFollowInput(axis)) return collectFirstOfAll(p, s, input, axis);
        return evalCollect(p, s, nullptr, nullptr, false, nullptr);
    }
    int total = evalFirstNode(p, input);
    if (p->error) return total;
    xmlNodeSetPtr in = topSet(p);
    bool tryAll = in && in->nodeCount > 0;
    keepFirstTop(p);
    total += collect(p, s, axis, firstMatchMode());
    if (p->error) return total;
    xmlNodeSetPtr got = topSet(p);
    if (!tryAll || !got || got->nodeCount) {
        keepFirstTop(p);
        return total;
    }
    releaseObject(p->context, valuePop(p));
    bool ordered = false;
    total += evalStepOrdered(p, input, &ordered);
    if (p->error) return total;
    if (!ordered) sortTop(p);
    total += collect(p, s, axis, firstMatchMode());
    if (!p->error) keepFirstTop(p);
    return total;
}

// Evaluates the expression at op for a consumer that reads no more of a
// node-set result than its first node in document order: a node-set
// result holds that node alone.  Other results are as evalStep gives them.
int evalFirstNode(P p, int op) {
    if (p->error) return 0;
    xmlXPathStepPtr s = stepAt(p, op);
    if (s->ch1 == -1 || p->context->opLimit ||
        (s->op != XML_XPATH_OP_COLLECT && s->op != XML_XPATH_OP_SORT))
        return evalStep(p, op);
    DepthGuard depth(p);
    if (!depth.ok()) return 0;
    if (s->op == XML_XPATH_OP_COLLECT) return collectFirst(p, s);
    int total = evalFirstNode(p, s->ch1);
    if (!p->error) keepFirstTop(p);
    return total;
}

// The arguments of a call (the op 14 chain at op), each evaluated for the
// way the function reads it.
int evalArguments(P p, int op, ArgUse use) {
    if (use == ArgUse::All) return evalStep(p, op);
    xmlXPathStepPtr s = stepAt(p, op);
    if (s->op == XML_XPATH_OP_ARG) {
        int total = 0;
        if (s->ch1 != -1) total = evalArguments(p, s->ch1, use);
        if (p->error) return total;
        if (s->ch2 != -1) total += evalArguments(p, s->ch2, use);
        return total;
    }
    if (use == ArgUse::FirstNode) return evalFirstNode(p, op);
    // Only emptiness matters: the boolean the function would derive.
    int r = evalBoolean(p, op, false);
    if (r >= 0 && !p->error) push(p, cacheNewBoolean(p->context, r));
    return 0;
}

// ---- function calls --------------------------------------------------------------------------

uint32_t contextTag(const xmlXPathContext *c) {
    // Folds the address of the context into 32 bits so that it fits into the value3 field of a
    // function step.
    auto v = reinterpret_cast<uintptr_t>(c);
    return static_cast<uint32_t>(v ^ (v >> 32));
}

// Whether a call step's cached function stands: no registry changed and
// the context is the one it was found in.
bool cacheStands(P p, const xmlXPathStep *s) {
    return s->cachedFunction && static_cast<uint32_t>(s->value2) == functionRegistryGeneration() &&
           static_cast<uint32_t>(s->value3) == contextTag(p->context);
}

void cacheFunction(P p, xmlXPathStepPtr s, xmlXPathFunction fn, const xmlChar *uri) {
    s->cachedFunction = fn;
    s->cachedFunctionURI = uri;
    s->value2 = static_cast<int>(functionRegistryGeneration());
    s->value3 = static_cast<int>(contextTag(p->context));
}

// The function a call step names, known before its arguments are
// evaluated: the cached one, or an unprefixed name found in the context's
// tables (no caller's lookup hook runs earlier than it would).  NULL when
// not known yet.
xmlXPathFunction knownFunction(P p, xmlXPathStepPtr s) {
    if (cacheStands(p, s)) return s->cachedFunction;
    if (s->value5 || p->context->functionLookup || !s->value4) return nullptr;
    xmlXPathFunction fn = xmlXPathFunctionLookup(p->context, static_cast<const xmlChar *>(s->value4));
    if (fn) cacheFunction(p, s, fn, nullptr);
    return fn;
}

int evalFunction(P p, xmlXPathStepPtr s) {
    xmlXPathContextPtr c = p->context;
    int frame = p->valueFrame;
    p->valueFrame = p->valueCount;
    int total = 0;
    if (s->ch1 != -1) {
        xmlXPathFunction known = knownFunction(p, s);
        total = evalArguments(p, s->ch1, known ? nodeSetArgUse(known) : ArgUse::All);
        if (p->error) {
            if (p->valueCount < p->valueFrame) xmlXPathErr(p, XML_XPATH_ERR_STACK);
            p->valueFrame = frame;
            return total;
        }
    }
    bool argsOk = p->valueCount >= p->valueFrame + s->value;
    for (int i = 0; argsOk && i < s->value; ++i)
        if (!p->values[p->valueCount - 1 - i]) argsOk = false;
    if (!argsOk) {
        genericPrintf("xmlXPathCompOpEval: parameter error\n");
        p->error = XML_XPATH_ERR_INVALID_OPERAND;
        p->valueFrame = frame;
        return total;
    }
    auto *name = static_cast<const xmlChar *>(s->value4);
    auto *prefix = static_cast<const xmlChar *>(s->value5);
    // The cached function stands only while no registry changed and the
    // context is the one it was found in.
    xmlXPathFunction fn = nullptr;
    const xmlChar *uri = nullptr;
    if (cacheStands(p, s)) {
        fn = s->cachedFunction;
        uri = s->cachedFunctionURI;
    } else {
        s->cachedFunction = nullptr;
        if (prefix) {
            uri = xmlXPathNsLookup(c, prefix);
            if (!uri) {
                genericPrintf("xmlXPathCompOpEval: function %s bound to undefined prefix %s\n",
                              reinterpret_cast<const char *>(name), reinterpret_cast<const char *>(prefix));
                p->error = XML_XPATH_ERR_UNDEFINED_PREFIX;
                p->valueFrame = frame;
                return total;
            }
            fn = xmlXPathFunctionLookupNS(c, name, uri);
        } else {
            fn = xmlXPathFunctionLookup(c, name);
        }
        if (!fn) {
            genericPrintf("xmlXPathCompOpEval: function %s not found\n", reinterpret_cast<const char *>(name));
            xmlXPathErr(p, XML_XPATH_ERR_UNREGISTERED_FUNCTION);
            p->valueFrame = frame;
            return total;
        }
        cacheFunction(p, s, fn, uri);
    }
    const xmlChar *oldFn = c->function, *oldUri = c->functionURI;
    c->function = name;
    c->functionURI = uri;
    fn(p, s->value);
    c->function = oldFn;
    c->functionURI = oldUri;
    if (!p->error && p->valueCount != p->valueFrame + 1) xmlXPathErr(p, XML_XPATH_ERR_STACK);
    if (p->valueCount < p->valueFrame) xmlXPathErr(p, XML_XPATH_ERR_STACK);
    p->valueFrame = frame;
    return total;
}

// ---- step evaluation -----------------------------------------------------------------------

void toBooleanTop(P p) {
    if (p->value && p->value->type != XML_XPATH_BOOLEAN) xmlXPathBooleanFunction(p, 1);
}

int evalLogic(P p, xmlXPathStepPtr s, bool isAnd) {
    int total = evalStep(p, s->ch1);
    if (p->error) return total;
    toBooleanTop(p);
    if (p->error || !p->value || p->value->type != XML_XPATH_BOOLEAN) {
        if (!p->error) xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
        return total;
    }
    // The left value settles the matter when it is false for and, or true for or. It stays on the
    // stack as the result and the right side is not evaluated.
    if (p->value->boolValue != (isAnd ? 1 : 0)) return total;
    // Popping the left value first leaves the right one on top, where toBooleanTop and the type
    // check look. This function owns left from then on and releases it on the error path as well.
    xmlXPathObjectPtr left = valuePop(p);
    total += evalStep(p, s->ch2);
    if (!p->error) toBooleanTop(p);
    if (p->error || !p->value || p->value->type != XML_XPATH_BOOLEAN) {
        if (!p->error) xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
        releaseObject(p->context, left);
        return total;
    }
    if (isAnd)
        p->value->boolValue &= left->boolValue;
    else
        p->value->boolValue |= left->boolValue;
    releaseObject(p->context, left);
    return total;
}

int evalFilter(P p, xmlXPathStepPtr s) {
    // For a leading literal 1 the input is evaluated in first mode, which may cut walks short. The
    // set can still hold several nodes, so it is reduced to the one in slot 0.
    if (isFirstFilter(p, s)) {
        xmlNodePtr first = nullptr;
        int total = evalFirst(p, s->ch1, &first);
        if (p->error) return total;
        if (xmlNodeSetPtr set = topSet(p); set && set->nodeCount > 1) keepOnly(set, 0);
        return total;
    }
    if (isLastFilter(p, s)) {
        xmlNodePtr last = nullptr;
        int total = evalLast(p, s->ch1, &last);
        if (p->error) return total;
        if (xmlNodeSetPtr set = topSet(p); set && set->nodeCount > 1) keepOnly(set, set->nodeCount - 1);
        return total;
    }
    int total = s->ch1 != -1 ? evalStep(p, s->ch1) : 0;
    if (p->error || s->ch2 == -1 || !p->value) return total;
    if (!isNodeSetObj(p->value)) {
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
        return total;
    }
    xmlNodeSetPtr set = p->value->nodeSet;
    // The range 1 to nodeCount puts no limit on the rank, so each node for which the expression is
    // true stays.
    if (set) filterSet(p, set, s->ch2, 1, set->nodeCount);
    return total;
}

int evalStep(P p, int op) { return evalStepOrdered(p, op, nullptr); }

// One step; with `ordered`, reports whether a node-set result is known to
// be in document order already (only then may collection reorder what the
// reverse axes give, for the sort that follows).
int evalStepOrdered(P p, int op, bool *ordered) {
    if (ordered) *ordered = false;
    if (p->error) return 0;
    xmlXPathContextPtr c = p->context;
    // One operation is charged per step evaluated, on top of what collect and finishUnion charge
    // for the nodes they handle.
    if (c->opLimit && !chargeOps(p, 1)) return 0;
    DepthGuard depth(p);
    if (!depth.ok()) return 0;
    xmlXPathStepPtr s = stepAt(p, op);
    int total = 0;
    switch (s->op) {
        case XML_XPATH_OP_END: return 0;
        case XML_XPATH_OP_AND: return evalLogic(p, s, true);
        case XML_XPATH_OP_OR: return evalLogic(p, s, false);
        case XML_XPATH_OP_EQUAL:
        case XML_XPATH_OP_CMP: {
            // The left operand goes on the stack first. The comparison functions take both from
            // there, and a second evaluation after an error would work on a stack that lacks a
            // value.
            total = evalStep(p, s->ch1);
            if (p->error) return total;
            total += evalStep(p, s->ch2);
            if (p->error) return total;
            int r;
            if (s->op == XML_XPATH_OP_EQUAL)
                r = s->value ? xmlXPathEqualValues(p) : xmlXPathNotEqualValues(p);
            else
                r = xmlXPathCompareValues(p, s->value, s->value2);
            if (!p->error) push(p, cacheNewBoolean(c, r));
            return total;
        }
        case XML_XPATH_OP_PLUS: {
            total = evalStep(p, s->ch1);
            if (p->error) return total;
            if (s->ch2 != -1) {
                total += evalStep(p, s->ch2);
                if (p->error) return total;
            }
            // The same step covers unary forms, which have no ch2: 0 subtracts, 1 adds, 2 flips
            // the sign of the top value and 3 converts it to a number.
            switch (s->value) {
                case 0: xmlXPathSubValues(p); break;
                case 1: xmlXPathAddValues(p); break;
                case 2: xmlXPathValueFlipSign(p); break;
                case 3:
                    if (p->value && p->value->type != XML_XPATH_NUMBER) xmlXPathNumberFunction(p, 1);
                    if (!p->error && (!p->value || p->value->type != XML_XPATH_NUMBER))
                        xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
                    break;
                default: break;
            }
            return total;
        }
        case XML_XPATH_OP_MULT: {
            total = evalStep(p, s->ch1);
            if (p->error) return total;
            total += evalStep(p, s->ch2);
            if (p->error) return total;
            if (s->value == 0)
                xmlXPathMultValues(p);
            else if (s->value == 1)
                xmlXPathDivValues(p);
            else
                xmlXPathModValues(p);
            return total;
        }
        case XML_XPATH_OP_UNION: {
            total = evalStep(p, s->ch1);
            if (p->error) return total;
            total += evalStep(p, s->ch2);
            if (p->error) return total;
            finishUnion(p);
            return total;
        }
        case XML_XPATH_OP_ROOT:
            push(p, cacheNewNodeSet(c, reinterpret_cast<xmlNodePtr>(c->doc)));
            if (ordered) *ordered = true;
            return 0;
        case XML_XPATH_OP_NODE:
            if (s->ch1 != -1) total += evalStep(p, s->ch1);
            if (p->error) return total;
            if (s->ch2 != -1) total += evalStep(p, s->ch2);
            if (p->error) return total;
            // A set of one node is trivially in document order, so the order can be reported as
            // known here and for the root step.
            push(p, cacheNewNodeSet(c, c->node));
            if (ordered) *ordered = true;
            return total;
        case XML_XPATH_OP_COLLECT:
            if (s->ch1 == -1) return 0;
            return evalCollect(p, s, nullptr, nullptr, false, ordered);
        case XML_XPATH_OP_VALUE:
            // Steps further up may change the top value in place, as evalLogic does with
            // boolValue, so the literal is copied and the compiled expression keeps its own.
            push(p, cacheObjectCopy(c, static_cast<xmlXPathObjectPtr>(s->value4)));
            return 0;
        case XML_XPATH_OP_VARIABLE: {
            auto *name = static_cast<const xmlChar *>(s->value4);
            auto *prefix = static_cast<const xmlChar *>(s->value5);
            xmlXPathObjectPtr v;
            if (prefix) {
                const xmlChar *uri = xmlXPathNsLookup(c, prefix);
                if (!uri) {
                    genericPrintf("xmlXPathCompOpEval: variable %s bound to undefined prefix %s\n",
                                  reinterpret_cast<const char *>(name),
                                  reinterpret_cast<const char *>(prefix));
                    p->error = XML_XPATH_ERR_UNDEFINED_PREFIX;
                    return 0;
                }
                v = xmlXPathVariableLookupNS(c, name, uri);
            } else {
                v = xmlXPathVariableLookup(c, name);
            }
            if (!v) {
                xmlXPathErr(p, XML_XPATH_ERR_UNDEFINED_VARIABLE);
                return 0;
            }
            valuePush(p, v);
            return 0;
        }
        case XML_XPATH_OP_FUNCTION: return evalFunction(p, s);
        case XML_XPATH_OP_ARG:
            // ch1 carries the arguments before this one, so evaluating it first puts them on the
            // stack from left to right and leaves the last argument on top.
            if (s->ch1 != -1) total = evalStep(p, s->ch1);
            if (p->error) return total;
            if (s->ch2 != -1) total += evalStep(p, s->ch2);
            return total;
        case XML_XPATH_OP_PREDICATE:
        case XML_XPATH_OP_FILTER: return evalFilter(p, s);
        case XML_XPATH_OP_SORT: {
            bool sorted = false;
            // The input is asked whether it came out in document order, which saves the sort for
            // cases such as a child step from a single node.
            if (s->ch1 != -1) total = evalStepOrdered(p, s->ch1, &sorted);
            if (!p->error && !sorted) sortTop(p);
            // Not claimed ordered: a sorted set may hold nodes of several
            // trees, which the sort leaves as they came.
            return total;
        }
        default:
            genericPrintf("XPath: unknown precompiled operation %d\n", static_cast<int>(s->op));
            p->error = XML_XPATH_ERR_INVALID_OPERAND;
            return 0;
    }
}

// ---- boolean evaluation ---------------------------------------------------------------------

int evalBoolean(P p, int op, bool predicate) {
    xmlXPathContextPtr c = p->context;
    // Loops instead of recursing for SORT steps: the order of the nodes does not change whether
    // there are any, so the sort is skipped and its child is evaluated in its place.
    for (;;) {
        if (p->error) return -1;
        if (c->opLimit && !chargeOps(p, 1)) return -1;
        xmlXPathStepPtr s = stepAt(p, op);
        switch (s->op) {
            case XML_XPATH_OP_END: return 0;
            case XML_XPATH_OP_VALUE: {
                auto *v = static_cast<xmlXPathObjectPtr>(s->value4);
                // The literal is only read, so no copy goes on the stack. As a predicate, 2 is
                // true at position 2 alone; as a plain boolean it is true everywhere, being
                // non-zero.
                return predicate ? xmlXPathEvaluatePredicateResult(p, v) : xmlXPathCastToBoolean(v);
            }
            case XML_XPATH_OP_SORT:
                if (s->ch1 == -1) return 0;
                op = s->ch1;
                continue;
            case XML_XPATH_OP_COLLECT:
                if (s->ch1 == -1) return 0;
                // Passing true for toBool lets the collection stop as soon as one node is certain
                // to be in the result.
                evalCollect(p, s, nullptr, nullptr, true, nullptr);
                break;
            default: evalStep(p, op); break;
        }
        if (p->error) return -1;
        xmlXPathObjectPtr res = valuePop(p);
        if (!res) {
            if (!p->error) xmlXPathErr(p, XML_XPATH_ERR_STACK);
            return -1;
        }
        int r;
        if (res->type == XML_XPATH_BOOLEAN)
            r = res->boolValue;
        else if (predicate)
            r = xmlXPathEvaluatePredicateResult(p, res);
        else
            r = xmlXPathCastToBoolean(res);
        releaseObject(c, res);
        return r;
    }
}

void raiseNullContext(int line) {
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_XPATH, XML_ERR_INTERNAL_ERROR,
                    XML_LEVEL_FATAL, __FILE__, line, nullptr, nullptr, nullptr, 0, 0, "%s",
                    "NULL context pointer\n");
}

// Pops the result of a finished evaluation and reports what was left.
xmlXPathObjectPtr takeResult(P p, bool reportEmpty) {
    // The caller receives the object and has to take it before the parser context is freed, since
    // the release covers what is still on the stack. Remaining values are reported and left there.
    xmlXPathObjectPtr res = valuePop(p);
    if (!res) {
        if (reportEmpty) genericPrintf("xmlXPathCompiledEval: No result on the stack.\n");
    } else if (p->valueCount > 0) {
        genericPrintf("xmlXPathCompiledEval: %d object(s) left on the stack.\n", p->valueCount);
    }
    return res;
}

// A parser context around an existing compiled expression, stack ready.
P newEvalContext(xmlXPathCompExprPtr comp, xmlXPathContextPtr ctxt) {
    auto *p = allocZeroed<xmlXPathParserContext>();
    if (p) p->values = allocArray<xmlXPathObjectPtr>(10);
    if (!p || !p->values) {
        // A failure of the second allocation must also release the first, as the caller sees just
        // the null result.
        if (p) xmlFree(p);
        errMemory(ctxt, "creating evaluation context\n");
        return nullptr;
    }
    p->valueCapacity = 10;
    p->comp = comp;
    p->context = ctxt;
    return p;
}

void freeEvalContext(P p) {
    // The compiled expression belongs to the caller and may be evaluated again, so it is detached
    // before the parser context is released.
    p->comp = nullptr;
    xmlXPathFreeParserContext(p);
}

}  // namespace

// ---- internal interface ----------------------------------------------------------------------

namespace ostrel::xpath {

// Relaxed ordering is enough for a number that is compared for equality and gives access to no
// other data.
uint32_t functionRegistryGeneration() { return gFuncGeneration.load(std::memory_order_relaxed); }
void noteFunctionRegistryChange() { gFuncGeneration.fetch_add(1, std::memory_order_relaxed); }

bool chargeOps(xmlXPathParserContextPtr p, unsigned long n) {
    xmlXPathContextPtr c = p->context;
    if (!c->opLimit) return true;
    // Comparing with the remaining amount avoids an addition that could wrap. With a limit of 100
    // and a count of 90, a charge of 10 brings the count to 100, and a charge of 11 fails.
    if (c->opCount <= c->opLimit && n <= c->opLimit - c->opCount) {
        c->opCount += n;
        return true;
    }
    // The count is pinned to the limit, so after one refusal a later charge of one or more in the
    // same context fails as well.
    c->opCount = c->opLimit;
    xmlXPathErr(p, XML_XPATH_ERR_OP_LIMIT);
    return false;
}

int runEval(xmlXPathParserContextPtr p, bool toBool) {
    // In boolean mode the return value is the answer, 1 or 0, and otherwise 0 stands for success
    // with the result on the stack; -1 is failure in both modes.
    if (!p || !p->comp) return -1;
    if (!p->values) {
        p->values = allocArray<xmlXPathObjectPtr>(10);
        if (!p->values) {
            errMemory(p->context, "creating evaluation context\n");
            p->error = XML_XPATH_ERR_MEMORY;
            return -1;
        }
        p->valueCapacity = 10;
        p->valueCount = 0;
        p->value = nullptr;
    }
    if (p->comp->stream) {
        xmlXPathObjectPtr res = nullptr;
        int r = streamEval(p, p->comp->stream, toBool, &res);
        // From the streaming evaluator -2 is a failure and -1 means that it did not handle the
        // expression, in which case the steps below do the work. Other values are its answer.
        if (r == -2) return -1;
        if (r != -1) {
            if (toBool) return r;
            valuePush(p, res);
            return p->error ? -1 : 0;
        }
    }
    if (p->comp->last < 0) {
        genericPrintf("xmlXPathRunEval: last is less than zero\n");
        return -1;
    }
    if (toBool) return evalBoolean(p, p->comp->last, false);
    // The depth found on entry is put back after the evaluation, which keeps the counter right for
    // an enclosing evaluation in the same context.
    int oldDepth = p->context->depth;
    evalStep(p, p->comp->last);
    p->context->depth = oldDepth;
    return p->error ? -1 : 0;
}

}  // namespace ostrel::xpath

// ---- entry points ---------------------------------------------------------------------------------

void xmlXPathEvalExpr(xmlXPathParserContextPtr ctxt) {
    if (!ctxt || !ctxt->comp) return;
    if (!compileParserContext(ctxt)) {
        // A failed compilation must not look like success to callers that test only the error
        // field, so a general expression error fills the gap.
        if (!ctxt->error) ctxt->error = XML_XPATH_ERR_EXPRESSION;
        return;
    }
    runEval(ctxt, false);
}

xmlXPathObjectPtr xmlXPathEval(const xmlChar *str, xmlXPathContextPtr ctx) {
    if (!ctx) {
        raiseNullContext(__LINE__);
        return nullptr;
    }
    if (!str) return nullptr;
    xmlInitParser();
    P p = xmlXPathNewParserContext(str, ctx);
    if (!p) return nullptr;
    xmlXPathEvalExpr(p);
    // The result leaves the stack before the parser context is freed. After an error it is not
    // taken, and null is returned in its place.
    xmlXPathObjectPtr res = p->error ? nullptr : takeResult(p, true);
    xmlXPathFreeParserContext(p);
    return res;
}

xmlXPathObjectPtr xmlXPathEvalExpression(const xmlChar *str, xmlXPathContextPtr ctxt) {
    return xmlXPathEval(str, ctxt);
}

xmlXPathObjectPtr xmlXPathNodeEval(xmlNodePtr node, const xmlChar *str, xmlXPathContextPtr ctx) {
    if (!node || !str || !ctx) return nullptr;
    // The context keeps node as its context node after this call, so later evaluations with the
    // same context start from it.
    if (xmlXPathSetContextNode(node, ctx) < 0) return nullptr;
    return xmlXPathEval(str, ctx);
}

int xmlXPathSetContextNode(xmlNodePtr node, xmlXPathContextPtr ctx) {
    // The node must belong to the document of the context; otherwise -1 is returned and the
    // context is unchanged.
    if (!node || !ctx || node->doc != ctx->doc) return -1;
    ctx->node = node;
    return 0;
}

xmlXPathObjectPtr xmlXPathCompiledEval(xmlXPathCompExprPtr comp, xmlXPathContextPtr ctx) {
    if (!ctx) {
        raiseNullContext(__LINE__);
        return nullptr;
    }
    if (!comp) return nullptr;
    xmlInitParser();
    P p = newEvalContext(comp, ctx);
    if (!p) return nullptr;
    // The return value can be ignored because failures are read from p->error, and an evaluation
    // that produced nothing shows up as an empty stack in takeResult.
    runEval(p, false);
    xmlXPathObjectPtr res = p->error ? nullptr : takeResult(p, true);
    freeEvalContext(p);
    return res;
}

int xmlXPathCompiledEvalToBoolean(xmlXPathCompExprPtr comp, xmlXPathContextPtr ctxt) {
    if (!ctxt) {
        raiseNullContext(__LINE__);
        return -1;
    }
    if (!comp) return -1;
    xmlInitParser();
    P p = newEvalContext(comp, ctxt);
    if (!p) return -1;
    int r = runEval(p, true);
    // An error recorded in the parser context overrides whatever answer was returned, so -1 stays
    // distinct from false.
    if (p->error) r = -1;
    if (p->valueCount > 0)
        genericPrintf("xmlXPathCompiledEval: %d object(s) left on the stack.\n", p->valueCount);
    freeEvalContext(p);
    return r;
}

int xmlXPathEvalPredicate(xmlXPathContextPtr ctxt, xmlXPathObjectPtr res) {
    if (!ctxt || !res) return 0;
    switch (res->type) {
        case XML_XPATH_BOOLEAN: return res->boolValue;
        // A number is true when it equals the position of the node: [last()] over five nodes gives
        // 5 and holds for the fifth. The other types follow the usual rules, where a non-empty set
        // or string is true.
        case XML_XPATH_NUMBER: return res->numberValue == ctxt->proximityPosition;
        case XML_XPATH_NODESET:
        case XML_XPATH_VALUE_TREE: return res->nodeSet && res->nodeSet->nodeCount != 0;
        case XML_XPATH_STRING: return res->stringValue && res->stringValue[0];
        default: genericPrintf("Internal error at %s:%d\n", __FILE__, __LINE__); return 0;
    }
}

int xmlXPathEvaluatePredicateResult(xmlXPathParserContextPtr ctxt, xmlXPathObjectPtr res) {
    if (!ctxt || !res) return 0;
    return xmlXPathEvalPredicate(ctxt->context, res);
}

void xmlXPathRoot(xmlXPathParserContextPtr ctxt) {
    if (!ctxt || !ctxt->context) return;
    // A context without a document hands a null node to cacheNewNodeSet, the same as the ROOT step
    // does; the two have to agree on what the root of an expression is.
    push(ctxt, cacheNewNodeSet(ctxt->context, reinterpret_cast<xmlNodePtr>(ctxt->context->doc)));
}
