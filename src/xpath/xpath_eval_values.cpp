// Equality, relational comparison and arithmetic over XPath values, with
// the node-set rules: value hashes before string values, each node's value
// fetched at most once.
#include <ostrel/xpath.h>

#include <cmath>

#include "core/error.hpp"
#include "core/util.hpp"
#include "xpath/xpath_eval.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {

using P = xmlXPathParserContextPtr;

// Both types keep their nodes in nodeSet, so the comparisons treat them alike.
inline bool isSet(const xmlXPathObject *o) {
    return o->type == XML_XPATH_NODESET || o->type == XML_XPATH_VALUE_TREE;
}
// A missing nodeSet counts as an empty one.
inline int setSize(const xmlXPathObject *o) { return o->nodeSet ? o->nodeSet->nodeCount : 0; }

void unimplemented(int line) { genericPrintf("Unimplemented block at %s:%d\n", __FILE__, line); }

double nodeNumber(const xmlNode *n) { return xmlXPathCastNodeToNumber(const_cast<xmlNodePtr>(n)); }

// "=" between two values neither of which is a node-set.
int equalPlain(xmlXPathObjectPtr a, xmlXPathObjectPtr b) {
    // This test comes before the conversions. The result is 0, and equalCommon does not negate it
    // for such operands, so "=" and "!=" both give false.
    if (a->type == XML_XPATH_USER || b->type == XML_XPATH_USER) {
        unimplemented(__LINE__);
        return 0;
    }
    // The order of the tests is the conversion rule: a boolean on either side wins over a number,
    // and a number over a string. Thus true() = "false" holds, because a non-empty string converts
    // to true, and "1.0" = 1 holds as numbers.
    if (a->type == XML_XPATH_BOOLEAN || b->type == XML_XPATH_BOOLEAN)
        return (xmlXPathCastToBoolean(a) != 0) == (xmlXPathCastToBoolean(b) != 0);
    if (a->type == XML_XPATH_NUMBER || b->type == XML_XPATH_NUMBER) {
        double x = xmlXPathCastToNumber(a), y = xmlXPathCastToNumber(b);
        // NaN equals nothing, itself included. equalCommon negates this result for "!=", so NaN !=
        // NaN is true.
        return !std::isnan(x) && !std::isnan(y) && x == y;
    }
    if (a->type == XML_XPATH_STRING && b->type == XML_XPATH_STRING)
        return xmlStrEqual(a->stringValue, b->stringValue);
    return 0;
}

// A node-set against a value that is not a node-set.
int equalSetValue(P p, xmlXPathObjectPtr set, xmlXPathObjectPtr v, bool neq) {
    // Against a number or string the answer is 1 as soon as one node satisfies the operator, so
    // "=" and "!=" can both hold for one set, and an empty set gives 0 for both.
    xmlNodeSetPtr ns = set->nodeSet;
    switch (v->type) {
        case XML_XPATH_BOOLEAN: {
            // A boolean is compared with the set as a whole, not node by node: an empty set
            // converts to false, so it equals false().
            bool b = setSize(set) != 0;
            return neq ? b != (v->boolValue != 0) : b == (v->boolValue != 0);
        }
        case XML_XPATH_NUMBER:
            for (int i = 0; ns && i < ns->nodeCount; ++i) {
                double x = nodeNumber(ns->nodes[i]);
                if (neq ? (std::isnan(x) || x != v->numberValue) : x == v->numberValue) return 1;
            }
            return 0;
        case XML_XPATH_STRING: {
            const xmlChar *s = v->stringValue ? v->stringValue : reinterpret_cast<const xmlChar *>("");
            unsigned h = stringValueHash(s);
            for (int i = 0; ns && i < ns->nodeCount; ++i) {
                // Different hashes prove different strings, which settles "!=" and rules this node
                // out for "=". Equal hashes prove nothing, so the strings are still compared
                // below.
                if (nodeValueHash(ns->nodes[i]) != h) {
                    if (neq) return 1;
                    continue;
                }
                // A borrowed value is compared in place and not freed, which avoids building a
                // copy.
                if (const xmlChar *b = borrowedValue(ns->nodes[i])) {
                    // Comparing the equality result with neq serves both operators: equal strings
                    // succeed when neq is false, unequal ones when it is true.
                    if (xmlStrEqual(b, s) != neq) return 1;
                    continue;
                }
                bool failed = false;
                xmlChar *str = stringValue(ns->nodes[i], &failed);
                if (failed) {
                    errMemory(p->context, "comparing nodesets\n");
                    p->error = XML_XPATH_ERR_MEMORY;
                    return 0;
                }
                // A null string without the failure flag stands for an empty value.
                bool eq = xmlStrEqual(str ? str : reinterpret_cast<const xmlChar *>(""), s);
                if (str) xmlFree(str);
                if (eq != neq) return 1;
            }
            return 0;
        }
        default: unimplemented(__LINE__); return 0;
    }
}

// Two node-sets: pairs compared by hash, then by string value.
int equalSets(P p, xmlXPathObjectPtr a, xmlXPathObjectPtr b, bool neq) {
    xmlNodeSetPtr s1 = a->nodeSet, s2 = b->nodeSet;
    if (!s1 || !s2 || !s1->nodeCount || !s2->nodeCount) return 0;
    // A node present in both sets equals itself, so "=" can be answered without any string. This
    // says nothing about "!=", which needs a pair that differs.
    if (!neq)
        for (int i = 0; i < s1->nodeCount; ++i)
            for (int j = 0; j < s2->nodeCount; ++j)
                if (s1->nodes[i] == s2->nodes[j]) return 1;
    int n1 = s1->nodeCount, n2 = s2->nodeCount;
    unsigned *h1 = allocArray<unsigned>(n1), *h2 = allocArray<unsigned>(n2);
    xmlChar **v1 = allocArray<xmlChar *>(n1), **v2 = allocArray<xmlChar *>(n2);
    bool *got2 = allocArray<bool>(n2);
    // Runs on every exit, so it must cope with arrays that were not allocated. An entry of v2 is
    // freed only if got2 marks it as filled, since v2 is never cleared.
    ScopeGuard release([&] {
        for (int i = 0; v1 && i < n1; ++i) xmlFree(v1[i]);
        for (int j = 0; v2 && got2 && j < n2; ++j)
            if (got2[j]) xmlFree(v2[j]);
        xmlFree(h1), xmlFree(h2), xmlFree(v1), xmlFree(v2), xmlFree(got2);
    });
    if (!h1 || !h2 || !v1 || !v2 || !got2) {
        // The guard reads these two arrays even on this path, so whichever was allocated must be
        // cleared before returning.
        if (v1) std::memset(v1, 0, n1 * sizeof(xmlChar *));
        if (got2) std::memset(got2, 0, n2 * sizeof(bool));
        errMemory(p->context, "comparing nodesets\n");
        p->error = XML_XPATH_ERR_MEMORY;
        return 0;
    }
    std::memset(v1, 0, n1 * sizeof(xmlChar *));
    std::memset(got2, 0, n2 * sizeof(bool));
    // The second set's hashes are needed for every row, so they are computed up front; those of
    // the first set are computed row by row, as an early answer may make the rest needless.
    for (int j = 0; j < n2; ++j) h2[j] = nodeValueHash(s2->nodes[j]);
    // Stores an allocated empty string for an empty value, so that a null slot in v1 can only mean
    // not yet fetched.
    auto fetch = [&](const xmlNode *n, xmlChar **slot) {
        bool failed = false;
        xmlChar *s = stringValue(n, &failed);
        if (failed) return false;
        *slot = s ? s : dupBytes("", 0);
        return *slot != nullptr;
    };
    for (int i = 0; i < n1; ++i) {
        h1[i] = nodeValueHash(s1->nodes[i]);
        for (int j = 0; j < n2; ++j) {
            if (h1[i] != h2[j]) {
                if (neq) return 1;
                continue;
            }
            // Strings are built only when the hashes agree, then kept for later pairs. With hashes
            // {5, 7} and {7, 9}, only the pair 7 and 7 fetches anything for "=".
            if (!v1[i] && !fetch(s1->nodes[i], &v1[i])) goto oom;
            if (!got2[j]) {
                if (!fetch(s2->nodes[j], &v2[j])) goto oom;
                got2[j] = true;
            }
            if (xmlStrEqual(v1[i], v2[j]) != neq) return 1;
        }
    }
    return 0;
oom:
    errMemory(p->context, "comparing nodesets\n");
    p->error = XML_XPATH_ERR_MEMORY;
    return 0;
}

// The right operand is on top of the stack and is popped first. Both operands are consumed and
// released here, also when one of them is missing.
int equalCommon(P p, bool neq) {
    if (!p) return 0;
    xmlXPathObjectPtr b = valuePop(p);
    xmlXPathObjectPtr a = valuePop(p);
    if (!a || !b) {
        releaseObject(p->context, a);
        releaseObject(p->context, b);
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_OPERAND);
        return 0;
    }
    int r;
    // The same object may have been on the stack twice; it must then be released only once.
    if (a == b) {
        r = neq ? 0 : 1;
        releaseObject(p->context, a);
        return r;
    }
    if (isSet(a) && isSet(b))
        r = equalSets(p, a, b, neq);
    else if (isSet(a))
        r = equalSetValue(p, a, b, neq);
    else if (isSet(b))
        r = equalSetValue(p, b, a, neq);
    else if (a->type == XML_XPATH_USER || b->type == XML_XPATH_USER)
        r = equalPlain(a, b);
    else
        r = neq ? !equalPlain(a, b) : equalPlain(a, b);
    releaseObject(p->context, a);
    releaseObject(p->context, b);
    return r;
}

// inf selects "less" over "greater", and strict excludes equality: 2 and 2 give false for inf with
// strict, true for inf alone. NaN on either side makes each of the four relations false.
inline bool relation(double x, double y, bool inf, bool strict) {
    if (std::isnan(x) || std::isnan(y)) return false;
    if (inf) return strict ? x < y : x <= y;
    return strict ? x > y : x >= y;
}

// Numbers of every node of a set; NULL with an empty set or a memory error.
double *setNumbers(const xmlNodeSet *s) {
    // The caller frees the array. compareSets turns empty sets away first, so there a null return
    // means memory ran out.
    double *v = allocArray<double>(s->nodeCount);
    if (!v) return nullptr;
    for (int i = 0; i < s->nodeCount; ++i) v[i] = nodeNumber(s->nodes[i]);
    return v;
}

int compareSets(P p, xmlXPathObjectPtr a, xmlXPathObjectPtr b, bool inf, bool strict) {
    xmlNodeSetPtr s1 = a->nodeSet, s2 = b->nodeSet;
    if (!s1 || !s2 || !s1->nodeCount || !s2->nodeCount) return 0;
    // The right-hand numbers are used again for each left node, so they are converted once; left
    // ones are converted as the loop reaches them.
    double *v2 = setNumbers(s2);
    if (!v2) {
        errMemory(p->context, "comparing nodesets\n");
        p->error = XML_XPATH_ERR_MEMORY;
        return 0;
    }
    int r = 0;
    for (int i = 0; i < s1->nodeCount && !r; ++i) {
        double x = nodeNumber(s1->nodes[i]);
        // NaN is in no relation to any number, so the inner loop can be skipped.
        if (std::isnan(x)) continue;
        for (int j = 0; j < s2->nodeCount && !r; ++j) r = relation(x, v2[j], inf, strict);
    }
    xmlFree(v2);
    return r;
}

// set REL v, the set on the left.
int compareSetValue(P p, xmlXPathObjectPtr set, xmlXPathObjectPtr v, bool inf, bool strict) {
    xmlNodeSetPtr ns = set->nodeSet;
    switch (v->type) {
        case XML_XPATH_NUMBER:
        case XML_XPATH_STRING: {
            // Strings are ordered as numbers, so a string that is no number becomes NaN and
            // relates to no node.
            double y = xmlXPathCastToNumber(v);
            for (int i = 0; ns && i < ns->nodeCount; ++i)
                if (relation(nodeNumber(ns->nodes[i]), y, inf, strict)) return 1;
            return 0;
        }
        case XML_XPATH_BOOLEAN:
            // The set counts as one boolean, 1 if it has nodes and 0 if not: an empty set < true()
            // becomes 0 < 1 and holds.
            return relation(setSize(set) ? 1.0 : 0.0, v->boolValue ? 1.0 : 0.0, inf, strict);
        case XML_XPATH_NODESET:
        case XML_XPATH_VALUE_TREE: return compareSets(p, set, v, inf, strict);
        default:
            genericPrintf("xmlXPathCompareNodeSetValue: Can't compare node set and object of type %d\n",
                          static_cast<int>(v->type));
            xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
            return 0;
    }
}

// Pops the right operand as a number and converts the left one in place.
bool arithOperands(P p, double *right) {
    if (!p) return false;
    xmlXPathObjectPtr r = valuePop(p);
    if (!r) {
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_OPERAND);
        return false;
    }
    *right = r->type == XML_XPATH_NUMBER ? r->numberValue : xmlXPathCastToNumber(r);
    releaseObject(p->context, r);
    // Popping the right operand has left the left one on top, where the number function replaces
    // it with its numeric value.
    if (p->value && p->value->type != XML_XPATH_NUMBER) xmlXPathNumberFunction(p, 1);
    if (p->error) return false;
    // Checked again after the conversion because the callers write straight into numberValue of
    // the stack top.
    if (!p->value || p->value->type != XML_XPATH_NUMBER) {
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_TYPE);
        return false;
    }
    return true;
}

}  // namespace

int xmlXPathEqualValues(xmlXPathParserContextPtr ctxt) { return equalCommon(ctxt, false); }

int xmlXPathNotEqualValues(xmlXPathParserContextPtr ctxt) { return equalCommon(ctxt, true); }

// Computes a REL b, with b on top of the stack: inf chooses < or <= over > or >=, and strict the
// form without equality. Both operands are popped and released.
int xmlXPathCompareValues(xmlXPathParserContextPtr ctxt, int inf, int strict) {
    if (!ctxt) return 0;
    xmlXPathObjectPtr b = valuePop(ctxt);
    xmlXPathObjectPtr a = valuePop(ctxt);
    if (!a || !b) {
        releaseObject(ctxt->context, a);
        releaseObject(ctxt->context, b);
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_OPERAND);
        return 0;
    }
    int r;
    // When only the right operand is a set, the sides are swapped and inf is inverted while strict
    // stays: 3 < set is evaluated as set > 3.
    if (isSet(a))
        r = isSet(b) ? compareSets(ctxt, a, b, inf, strict) : compareSetValue(ctxt, a, b, inf, strict);
    else if (isSet(b))
        r = compareSetValue(ctxt, b, a, !inf, strict);
    else if (a->type == XML_XPATH_USER || b->type == XML_XPATH_USER) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_OPERAND);
        r = 0;
    } else
        r = relation(xmlXPathCastToNumber(a), xmlXPathCastToNumber(b), inf, strict);
    releaseObject(ctxt->context, a);
    releaseObject(ctxt->context, b);
    return r;
}

// Works in place on the stack top, converting it to a number first if needed; nothing is popped
// for good.
void xmlXPathValueFlipSign(xmlXPathParserContextPtr ctxt) {
    if (!ctxt || !ctxt->context) return;
    if (ctxt->value && ctxt->value->type != XML_XPATH_NUMBER) xmlXPathNumberFunction(ctxt, 1);
    if (ctxt->error) return;
    if (!ctxt->value || ctxt->value->type != XML_XPATH_NUMBER) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_TYPE);
        return;
    }
    ctxt->value->numberValue = -ctxt->value->numberValue;
}

void xmlXPathAddValues(xmlXPathParserContextPtr ctxt) {
    double r;
    // The result overwrites the left operand's object, so two stack entries become one. When
    // arithOperands fails, r may be unset and must not be read.
    if (arithOperands(ctxt, &r)) ctxt->value->numberValue += r;
}

void xmlXPathSubValues(xmlXPathParserContextPtr ctxt) {
    double r;
    // The popped value is the right operand: with 7 pushed before 2 the result is 7 - 2 = 5.
    if (arithOperands(ctxt, &r)) ctxt->value->numberValue -= r;
}

void xmlXPathMultValues(xmlXPathParserContextPtr ctxt) {
    double r;
    if (arithOperands(ctxt, &r)) ctxt->value->numberValue *= r;
}

void xmlXPathDivValues(xmlXPathParserContextPtr ctxt) {
    double r;
    // Division by zero needs no special case, as floating-point division gives an infinity for 1
    // div 0 and NaN for 0 div 0.
    if (arithOperands(ctxt, &r)) ctxt->value->numberValue /= r;
}

void xmlXPathModValues(xmlXPathParserContextPtr ctxt) {
    double r;
    if (!arithOperands(ctxt, &r)) return;
    double &l = ctxt->value->numberValue;
    // The result takes the sign of the left operand, as fmod truncates the quotient: 5 mod -2 is 1
    // and -5 mod 2 is -1. A zero divisor gives NaN.
    l = r == 0 ? xmlXPathNAN : std::fmod(l, r);
}
