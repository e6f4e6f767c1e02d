// Internal interface of the evaluator: the pieces the function library and
// the value operations share with the step interpreter.
#pragma once

#include <ostrel/xpath.h>

#include <cstdint>

namespace ostrel::xpath {

// Recursion limit of steps and predicates.
constexpr int kMaxEvalDepth = 5000;

// ---- the function cache ------------------------------------------------------

// Every change to a function registry (an entry added or removed, a lookup
// hook set, a table dropped, a context made or freed, a module unloaded)
// bumps this generation; a function-call step reuses its cached function
// only while the generation and the context it was found in are the same.
uint32_t functionRegistryGeneration();
void noteFunctionRegistryChange();

// ---- tree access ------------------------------------------------------------

// The first element child of a document, or NULL.
xmlNodePtr rootElement(const xmlDoc *doc);

// The xml:lang value in scope at node (a new string), or NULL.
xmlChar *inScopeLang(const xmlNode *node, bool *failed);

// The 16-bit value hash of a node's string value (its first two bytes),
// computed by the same content rules as the string value, entity
// references included.
unsigned nodeValueHash(const xmlNode *node);
unsigned stringValueHash(const xmlChar *s);

// The element-only child traversal (name tests on the child axis) and the
// preceding axis with the ancestor tracker in pctxt->ancestor.
xmlNodePtr nextChildElement(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);
xmlNodePtr nextPrecedingTracked(xmlXPathParserContextPtr ctxt, xmlNodePtr cur);

// ---- tree walks ----------------------------------------------------------------

// Entity references keep their declaration as their only child, and DTD
// and entity declaration nodes are never visited: the walk of the
// descendant axes steps over them.
inline bool skippedByWalk(const xmlNode *n) {
    return n->type == XML_DTD_NODE || n->type == XML_ENTITY_DECL;
}

// How far ahead of the node it visits a descendant walk prefetches.
inline constexpr size_t kWalkPrefetch = 384;

// Pre-order successor of cur below top for the descendant axes, never
// climbing past top; NULL at the end.
inline xmlNodePtr descendantAfter(const xmlNode *top, xmlNodePtr cur) {
    // A parsed tree's records lie in memory in document order (the SAX2
    // builder carves them so), so the nodes the walk meets next are most
    // likely just ahead of this one: fetching them early hides most of the
    // memory latency of a walk over a large tree (measured best at a few
    // hundred bytes; a prefetch never faults, whatever the address).
    __builtin_prefetch(reinterpret_cast<const char *>(cur) + kWalkPrefetch);
    xmlNodePtr c = nullptr;
    if (cur->type != XML_ATTRIBUTE_NODE && cur->type != XML_NAMESPACE_DECL && !skippedByWalk(cur)) {
        c = cur->children;
        if (c && c->type == XML_ENTITY_DECL) c = nullptr;
    }
    if (c) {
        if (!skippedByWalk(c)) return c;
        cur = c;
    } else if (cur == top) {
        return nullptr;
    }
    for (;;) {
        while (cur->next) {
            cur = cur->next;
            if (!skippedByWalk(cur)) return cur;
        }
        cur = cur->parent;
        if (!cur || cur == top) return nullptr;
    }
}

// ---- planning --------------------------------------------------------------------

// Whether the predicate chain starting at step pred (op 15 or 16, the
// earlier predicates in ch1) can neither see the context position or size
// nor yield a number: then filtering all descendants at once selects what
// filtering the children of each node would.
bool predicatesIgnorePosition(xmlXPathParserContextPtr pctxt, int pred);

// How a function reads a node-set argument: all of it, only its first node
// in document order (its string value, name or number), or only whether it
// is empty.  Decided by the function itself, so only the library's own
// core functions read less than all, whatever name they were found by.
enum class ArgUse { All, FirstNode, Existence };
ArgUse nodeSetArgUse(xmlXPathFunction fn);

// ---- evaluation --------------------------------------------------------------

// Charges n operations against the context's budget; false (with the
// operation-limit error raised) when it is exhausted.
bool chargeOps(xmlXPathParserContextPtr pctxt, unsigned long n);

// Runs the parser context's compiled expression: 0 with the result on the
// stack (object mode), the truth 0/1 (boolean mode), or -1 on error.
int runEval(xmlXPathParserContextPtr pctxt, bool toBool);

// Streaming evaluation of a pattern-compiled expression: in object mode
// *result receives a new node-set object.  Returns 0 or 1 (the boolean),
// -1 when the pattern cannot be streamed (the steps take over), -2 after
// an error that ends the evaluation.
int streamEval(xmlXPathParserContextPtr pctxt, xmlPatternPtr pattern, bool toBool,
               xmlXPathObjectPtr *result);

}  // namespace ostrel::xpath
