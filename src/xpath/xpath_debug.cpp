// Debug dumps of XPath objects and compiled expressions.
#include <ostrel/debug.h>
#include <ostrel/xpath.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "xpath/xpath_internal.hpp"

namespace {

// Limit in levels, not columns: at two spaces a level, indentation stops growing at 50 columns,
// while the callers' own depth keeps counting.
constexpr int kMaxShift = 25;

// Depth 3 writes six spaces and depth 30 is cut to 25. A negative depth writes nothing, as the
// loop never runs.
void shift(FILE *out, int depth) {
    if (depth > kMaxShift) depth = kMaxShift;
    for (int i = 0; i < depth; ++i) std::fputs("  ", out);
}

// Attributes through the tree dumper's attribute dump, every other node
// through its one-node dump.
void dumpOneNode(FILE *out, const xmlNode *node, int depth) {
    xmlNode *n = const_cast<xmlNode *>(node);
    if (n->type == XML_ATTRIBUTE_NODE)
        xmlDebugDumpAttr(out, reinterpret_cast<xmlAttr *>(n), depth);
    else
        xmlDebugDumpOneNode(out, n, depth);
}

// NULL and document nodes are settled here, since dumpOneNode reads the type without a check. A
// document is shown only as " /", so its contents are not dumped. Each branch ends its own line.
void dumpNode(FILE *out, const xmlNode *node, int depth) {
    if (!node) {
        shift(out, depth);
        std::fputs("Node is NULL !\n", out);
        return;
    }
    if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE) {
        shift(out, depth);
        std::fputs(" /\n", out);
        return;
    }
    dumpOneNode(out, node, depth);
}

// The set must not be NULL; xmlXPathDebugDumpObject checks that first. Positions are printed from
// 1, as XPath counts them, and without a newline, so the node's text continues the line: a
// document first in a set at depth 0 gives "1   /".
void dumpSetNodes(FILE *out, const xmlNodeSet *set, int depth) {
    for (int i = 0; i < set->nodeCount; ++i) {
        shift(out, depth);
        std::fprintf(out, "%d", i + 1);
        dumpNode(out, set->nodes[i], depth + 1);
    }
}

// The special values are taken out before the formatting so that they get XPath's spellings. The
// zero test also catches negative zero, which compares equal to 0 and would otherwise come out as
// "-0".
void dumpNumber(FILE *out, double x) {
    if (std::isinf(x)) {
        std::fputs(x > 0 ? "Infinity\n" : "-Infinity\n", out);
    } else if (std::isnan(x)) {
        std::fputs("NaN\n", out);
    } else if (x == 0) {
        std::fputs("0\n", out);
    } else {
        // The "%g" form, without the locale's decimal point.
        char buf[64];
        // to_chars writes no terminator, so one byte is held back for it. Six significant digits
        // turn 1234567 into "1.23457e+06" and leave 0.1 as "0.1", both far shorter than the
        // buffer.
        auto r = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::general, 6);
        *r.ptr = 0;
        std::fprintf(out, "%s\n", buf);
    }
}

// Indexed directly by a COLLECT step's axis value, so the order must match the axis constants.
// Entry 0 is a filler: dumpStep looks up values from 1 to XML_XPATH_AXIS_SELF only.
const char *const kAxisWords[] = {
    "",
    " 'ancestors' ",
    " 'ancestors-or-self' ",
    " 'attributes' ",
    " 'child' ",
    " 'descendant' ",
    " 'descendant-or-self' ",
    " 'following' ",
    " 'following-siblings' ",
    " 'namespace' ",
    " 'parent' ",
    " 'preceding' ",
    " 'preceding-sibling' ",
    " 'self' ",
};
// Indexed by the node test value from 0 up to XML_XPATH_TEST_NAME; a test added beyond that needs
// a word here and a wider range check in dumpStep.
const char *const kTestWords[] = {"'none' ", "'type' ", "'PI' ", "'all' ", "'namespace' ", "'name' "};

const char *typeTestWord(int t) {
    switch (t) {
        case XML_XPATH_TYPE_NODE: return "'node' ";
        case XML_XPATH_TYPE_TEXT: return "'text' ";
        case XML_XPATH_TYPE_PI: return "'PI' ";
        case XML_XPATH_TYPE_COMMENT: return "'comment' ";
        default: return "";
    }
}

// false after an unknown op, which ends the dump.
bool dumpStep(FILE *out, const xmlXPathCompExpr *comp, int i, int depth) {
    shift(out, depth);
    // A bad index is reported but returns true, so the rest of the tree is still dumped. Negative
    // child indexes are filtered out before the recursion, so a negative one can only come from
    // the starting index.
    if (i < 0 || i >= comp->stepCount) {
        std::fputs("Step is NULL\n", out);
        return true;
    }
    const xmlXPathStep &s = comp->steps[i];
    switch (s.op) {
        case XML_XPATH_OP_END: std::fputs("END", out); break;
        case XML_XPATH_OP_AND: std::fputs("AND", out); break;
        case XML_XPATH_OP_OR: std::fputs("OR", out); break;
        case XML_XPATH_OP_EQUAL: std::fputs(s.value ? "EQUAL =" : "EQUAL !=", out); break;
        // value picks the direction and a zero value2 adds the equality: value 1 with value2 0
        // prints "CMP <=".
        case XML_XPATH_OP_CMP:
            std::fputs(s.value ? "CMP <" : "CMP >", out);
            if (!s.value2) std::fputs("=", out);
            break;
        // value selects the form, 0 and 1 being binary and 2 and 3 unary. Outside that range the
        // bare operator name is printed rather than reading past the table.
        case XML_XPATH_OP_PLUS: {
            static const char *const w[] = {"PLUS -", "PLUS +", "PLUS unary -", "PLUS unary - -"};
            std::fputs(s.value >= 0 && s.value <= 3 ? w[s.value] : "PLUS", out);
            break;
        }
        case XML_XPATH_OP_MULT: {
            static const char *const w[] = {"MULT *", "MULT div", "MULT mod"};
            std::fputs(s.value >= 0 && s.value <= 2 ? w[s.value] : "MULT", out);
            break;
        }
        case XML_XPATH_OP_UNION: std::fputs("UNION", out); break;
        case XML_XPATH_OP_ROOT: std::fputs("ROOT", out); break;
        case XML_XPATH_OP_NODE: std::fputs("NODE", out); break;
        // The axis, test and type come from value, value2 and value3, then an optional prefix in
        // value4 and name in value5. A child step testing the name p:item with the node type
        // prints "COLLECT  'child' 'name' 'node' p:item".
        case XML_XPATH_OP_COLLECT: {
            std::fputs("COLLECT ", out);
            if (s.value >= 1 && s.value <= XML_XPATH_AXIS_SELF) std::fputs(kAxisWords[s.value], out);
            if (s.value2 >= 0 && s.value2 <= XML_XPATH_TEST_NAME) std::fputs(kTestWords[s.value2], out);
            std::fputs(typeTestWord(s.value3), out);
            if (s.value4) std::fprintf(out, "%s:", static_cast<const char *>(s.value4));
            if (s.value5) std::fputs(static_cast<const char *>(s.value5), out);
            break;
        }
        case XML_XPATH_OP_VALUE:
            std::fputs("ELEM ", out);
            // Depth 0 keeps the object's first line next to "ELEM ". The object dump ends its own
            // line, so this returns before the shared newline, and the child indexes are not
            // followed.
            xmlXPathDebugDumpObject(out, static_cast<xmlXPathObjectPtr>(s.value4), 0);
            return true;
        // Here and for functions the prefix is value5 and the name value4, the reverse of COLLECT.
        case XML_XPATH_OP_VARIABLE:
            if (s.value5)
                std::fprintf(out, "VARIABLE %s:%s", static_cast<const char *>(s.value5),
                             static_cast<const char *>(s.value4));
            else
                std::fprintf(out, "VARIABLE %s", static_cast<const char *>(s.value4));
            break;
        case XML_XPATH_OP_FUNCTION:
            if (s.value5)
                std::fprintf(out, "FUNCTION %s:%s(%d args)", static_cast<const char *>(s.value5),
                             static_cast<const char *>(s.value4), s.value);
            else
                std::fprintf(out, "FUNCTION %s(%d args)", static_cast<const char *>(s.value4), s.value);
            break;
        case XML_XPATH_OP_ARG: std::fputs("ARG", out); break;
        case XML_XPATH_OP_PREDICATE: std::fputs("PREDICATE", out); break;
        case XML_XPATH_OP_FILTER: std::fputs("FILTER", out); break;
        case XML_XPATH_OP_SORT: std::fputs("SORT", out); break;
        // This line carries its own newline because it skips the shared one below.
        default: std::fprintf(out, "UNKNOWN %d\n", static_cast<int>(s.op)); return false;
    }
    std::fputc('\n', out);
    // A negative index means no child. Operands print one level deeper, first before second, and a
    // false from either passes straight up, so no later sibling is printed.
    if (s.ch1 >= 0 && !dumpStep(out, comp, s.ch1, depth + 1)) return false;
    if (s.ch2 >= 0 && !dumpStep(out, comp, s.ch2, depth + 1)) return false;
    return true;
}

}  // namespace

// Also reached from dumpStep for constants held in an expression. A NULL object is reported in the
// output, whereas a NULL stream makes the call do nothing.
void xmlXPathDebugDumpObject(FILE *output, xmlXPathObjectPtr cur, int depth) {
    if (!output) return;
    if (depth < 0) depth = 0;
    shift(output, depth);
    if (!cur) {
        std::fputs("Object is empty (NULL)\n", output);
        return;
    }
    switch (cur->type) {
        case XML_XPATH_UNDEFINED: std::fputs("Object is uninitialized\n", output); break;
        case XML_XPATH_NODESET:
            std::fputs("Object is a Node Set :\n", output);
            shift(output, depth);
            // A NULL set is told apart from an empty one, which prints "Set contains 0 nodes:" and
            // no entries. The value tree case below treats both alike.
            if (!cur->nodeSet) {
                std::fputs("NodeSet is NULL !\n", output);
                break;
            }
            std::fprintf(output, "Set contains %d nodes:\n", cur->nodeSet->nodeCount);
            dumpSetNodes(output, cur->nodeSet, depth);
            break;
        case XML_XPATH_VALUE_TREE:
            std::fputs("Object is an XSLT value tree :\n", output);
            if (!cur->nodeSet || cur->nodeSet->nodeCount == 0) {
                shift(output, depth);
                std::fputs("Value Tree is NULL !\n", output);
                break;
            }
            dumpSetNodes(output, cur->nodeSet, depth);
            break;
        case XML_XPATH_BOOLEAN:
            std::fputs("Object is a Boolean : ", output);
            std::fputs(cur->boolValue ? "true\n" : "false\n", output);
            break;
        case XML_XPATH_NUMBER:
            std::fputs("Object is a number : ", output);
            dumpNumber(output, cur->numberValue);
            break;
        case XML_XPATH_STRING:
            std::fputs("Object is a string : ", output);
            // A NULL string prints as an empty line, since "%s" must not be given a null pointer.
            std::fprintf(output, "%s\n", cur->stringValue ? (const char *)cur->stringValue : "");
            break;
        case XML_XPATH_USER: std::fputs("Object is user defined\n", output); break;
        default: break;
    }
}

void xmlXPathDebugDumpCompExpr(FILE *output, xmlXPathCompExprPtr comp, int depth) {
    if (!output || !comp) return;
    if (depth < 0) depth = 0;
    shift(output, depth);
    // An expression with a streaming pattern is reported by this line alone; its steps are not
    // looked at.
    if (comp->stream) {
        std::fputs("Streaming Expression\n", output);
        return;
    }
    std::fprintf(output, "Compiled Expression : %d elements\n", comp->stepCount);
    // The walk starts at last, the root of the step tree, not at index 0, and reaches other steps
    // through their child indexes. The result can be dropped because nothing is printed
    // afterwards.
    dumpStep(output, comp, comp->last, depth + 1);
}
