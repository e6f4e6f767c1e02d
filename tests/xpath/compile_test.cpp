/*
 * Checks the XPath compiler by turning compiled expressions back into short text and comparing
 * that with expected strings. The main path builds a parser context, runs the grammar on it and
 * walks the resulting step tree from its last step; a failure becomes an error number and offset
 * taken from the context's callback. Other tests go through the public compile calls, where a
 * simple path may become a streaming pattern with no steps, and look at dumps, name readers, error
 * routing and failing allocations. Callbacks write into records owned by the tests, so each record
 * must outlive its registration.
 */
#include <gtest/gtest.h>
#include <ostrel/runtime.h>
#include <ostrel/xpath.h>

#include <cstdio>
#include <string>

#include "alloc_fail.hpp"
#include "tree_helper.hpp"
#include "xpath/xpath_compile.hpp"

using namespace xptest;

namespace {

// Indexed directly by a COLLECT step's `value`, so the order must follow the axis numbering. Entry
// 0 is a placeholder that shows up as "?" in a rendering.
const char *const kAxes[] = {"?",         "ancestor",  "ancestor-or-self",   "attribute",
                             "child",     "descendant", "descendant-or-self", "following",
                             "following-sibling", "namespace", "parent", "preceding",
                             "preceding-sibling", "self"};

// Maps null to an empty string, because building a `std::string` from a null pointer is undefined.
std::string str(const void *p) { return p ? static_cast<const char *>(p) : ""; }

// A compact rendering of the step tree from step i.
std::string render(const xmlXPathCompExpr *c, int i) {
    // A negative index means the step has no such operand. It also ends the recursion.
    if (i < 0) return "-";
    const xmlXPathStep &s = c->steps[i];
    auto R = [&](int j) { return render(c, j); };
    // Parentheses are put round every binary operator, so the text shows how operands were
    // grouped: "1 + 2 * 3" gives "(1 + (2 * 3))".
    auto bin = [&](const char *op) { return "(" + R(s.ch1) + " " + op + " " + R(s.ch2) + ")"; };
    switch (s.op) {
        case XML_XPATH_OP_AND: return bin("and");
        case XML_XPATH_OP_OR: return bin("or");
        case XML_XPATH_OP_EQUAL: return bin(s.value ? "=" : "!=");
        case XML_XPATH_OP_CMP:
            // `value` picks less-than over greater-than and `value2` marks the strict form, so
            // ">=" is the case where both are zero.
            return bin(s.value ? (s.value2 ? "<" : "<=") : (s.value2 ? ">" : ">="));
        case XML_XPATH_OP_PLUS:
            // The values 2 and 3 are unary forms that use `ch1` alone, so they are handled before
            // the nonzero test below would render them as a binary "+". Pairs of minus signs
            // cancel: "---1" gives "neg(1)", while "--1" gives "num(1)".
            if (s.value == 2) return "neg(" + R(s.ch1) + ")";
            if (s.value == 3) return "num(" + R(s.ch1) + ")";
            return bin(s.value ? "+" : "-");
        case XML_XPATH_OP_MULT: return bin(s.value == 0 ? "*" : s.value == 1 ? "div" : "mod");
        case XML_XPATH_OP_UNION: return bin("|");
        case XML_XPATH_OP_ROOT: return "root";
        case XML_XPATH_OP_NODE: return "node";
        // Here `value` is the axis, `value2` the kind of test, `value3` the node type, `value4`
        // the prefix and `value5` the name. `ch1` is the step that supplies the input nodes.
        case XML_XPATH_OP_COLLECT: {
            std::string test;
            std::string prefix = s.value4 ? str(s.value4) + ":" : "";
            switch (s.value2) {
                case XML_XPATH_TEST_TYPE:
                    test = s.value3 == XML_XPATH_TYPE_TEXT      ? "text()"
                           : s.value3 == XML_XPATH_TYPE_COMMENT ? "comment()"
                           : s.value3 == XML_XPATH_TYPE_PI      ? "processing-instruction()"
                                                                : "node()";
                    break;
                case XML_XPATH_TEST_PI: test = "processing-instruction('" + str(s.value5) + "')"; break;
                case XML_XPATH_TEST_ALL: test = prefix + "*"; break;
                case XML_XPATH_TEST_NAME: test = prefix + str(s.value5); break;
                default: test = "?";
            }
            std::string r = R(s.ch1) + "/" + kAxes[s.value] + "::" + test;
            // The outer brackets are added here and the inner ones by the PREDICATE case, so a
            // chain holding 1 and 2 renders as "1][2" and ends up as "[1][2]".
            if (s.ch2 >= 0) r += "[" + R(s.ch2) + "]";
            return r;
        }
        case XML_XPATH_OP_VALUE: {
            // The constant is an object held in `value4`. Anything that is not a string is read as
            // a number, so "1.5e2" comes out as "150".
            auto *o = static_cast<xmlXPathObjectPtr>(s.value4);
            if (o->type == XML_XPATH_STRING) return "'" + S(o->stringValue) + "'";
            return Take(xmlXPathCastNumberToString(o->numberValue));
        }
        // Variables and functions keep the name in `value4` and the prefix in `value5`, the
        // reverse of a COLLECT step.
        case XML_XPATH_OP_VARIABLE: return "$" + (s.value5 ? str(s.value5) + ":" : "") + str(s.value4);
        case XML_XPATH_OP_FUNCTION:
            return (s.value5 ? str(s.value5) + ":" : "") + str(s.value4) + "(" +
                   (s.ch1 >= 0 ? R(s.ch1) : "") + ")";
        // Arguments form a chain: `ch1` leads to the earlier ones and `ch2` holds this one, so
        // recursing into `ch1` first restores source order, as in "p:f(1,'a')".
        case XML_XPATH_OP_ARG: return (s.ch1 >= 0 ? R(s.ch1) + "," : "") + R(s.ch2);
        case XML_XPATH_OP_PREDICATE: return (s.ch1 >= 0 ? R(s.ch1) + "][" : "") + R(s.ch2);
        case XML_XPATH_OP_FILTER: return "filter(" + R(s.ch1) + "," + R(s.ch2) + ")";
        case XML_XPATH_OP_SORT: return "sort(" + R(s.ch1) + ")";
        // An operation without a case keeps its number in the text, so a mismatch shows which one
        // turned up.
        default: return "?op" + std::to_string(s.op);
    }
}

// Errors of a context, with the reported offset.
struct Captured {
    int code = 0;
    // Stays -1 until an error is delivered, which tells "nothing reported" from an error at offset
    // 0.
    int offset = -1;
    int count = 0;
};
// `data` must point to a `Captured`. A later error overwrites the code and offset of an earlier
// one; only the count accumulates.
void capture(void *data, xmlErrorPtr e) {
    auto *c = static_cast<Captured *>(data);
    c->code = e->code;
    c->offset = e->extraInt;
    ++c->count;
}

// Owns an XPath context whose errors land in its own `errors` member. The context holds a pointer
// to that member, so the object has to stay where it was built for as long as the context is used.
struct Ctxt {
    Captured errors;
    xmlXPathContextPtr c = xmlXPathNewContext(nullptr);
    Ctxt() {
        c->error = capture;
        c->userData = &errors;
    }
    ~Ctxt() { xmlXPathFreeContext(c); }
};

// Compiles through the grammar alone and renders the program, or "error N@offset".
std::string compile(const char *expr, xmlXPathContextPtr ctxt = nullptr) {
    Ctxt own;
    if (!ctxt) ctxt = own.c;
    // The cast is unchecked, so a context passed in must have a `Captured` as its `userData`, as
    // `Ctxt` sets up.
    auto *errs = static_cast<Captured *>(ctxt->userData);
    xmlXPathParserContextPtr p = xmlXPathNewParserContext(X(expr), ctxt);
    std::string out;
    // The root of the program is the step at `last`, not the first one. On failure 1200 is
    // subtracted from the code, so 1207 reads as "error 7". Either text is built before the parser
    // context is freed.
    if (ostrel::xpath::compileGrammar(p))
        out = render(p->comp, p->comp->last);
    else
        out = "error " + std::to_string(errs->code - 1200) + "@" + std::to_string(errs->offset);
    xmlXPathFreeParserContext(p);
    return out;
}

// Bare constants and variables used as filter input get no sort step, while paths, calls and
// operators are wrapped in one. "child" is an element name unless "::" follows it. The argument of
// count() loses its sort, since order cannot change a count, whereas string() keeps it because its
// result depends on the first node in document order. "//a" folds into a single descendant step,
// but "//a[1]" must not: its position counts among the children of each parent.
TEST(XPathCompile, ExpressionsCompileToTheirPrograms) {
    struct Case {
        const char *expr, *program;
    } cases[] = {
        {"1 + 2 * 3", "sort((1 + (2 * 3)))"},
        {"--1", "sort(num(1))"},
        {"---1", "sort(neg(1))"},
        {"- - 1", "sort(num(1))"},
        {"1.5e2", "150"},
        {".5", "0.5"},
        {"'lit'", "'lit'"},
        {"\"dq\"", "'dq'"},
        {"child", "sort(node/child::child)"},
        {"child::child", "sort(node/child::child)"},
        {"child :: a", "sort(node/child::a)"},
        {"text()", "sort(node/child::text())"},
        {"text ()", "sort(node/child::text())"},
        {"comment()", "sort(node/child::comment())"},
        {"processing-instruction('x')", "sort(node/child::processing-instruction('x'))"},
        {"processing-instruction()", "sort(node/child::processing-instruction())"},
        {"foo()", "sort(foo())"},
        {"p:f(1, 'a')", "sort(p:f(1,'a'))"},
        {"/", "sort(root)"},
        {".", "sort(node)"},
        {"..", "sort(node/parent::node())"},
        {"@*", "sort(node/attribute::*)"},
        {"@p:a", "sort(node/attribute::p:a)"},
        {"p:*", "sort(node/child::p:*)"},
        {"p:a/b", "sort(node/child::p:a/child::b)"},
        {"ancestor-or-self::*", "sort(node/ancestor-or-self::*)"},
        {"a | b", "sort((node/child::a | node/child::b))"},
        {"a or b and c", "sort((node/child::a or (node/child::b and node/child::c)))"},
        {"1 < 2", "sort((1 < 2))"},
        {"1 >= 2", "sort((1 >= 2))"},
        {"1 != 2", "sort((1 != 2))"},
        {"a div b mod 2", "sort(((node/child::a div node/child::b) mod 2))"},
        {"$x", "sort($x)"},
        {"$p:x", "sort($p:x)"},
        {"a[. = 'x']/b", "sort(node/child::a[(node = 'x')]/child::b)"},
        {"a[1][2]", "sort(node/child::a[1][2])"},
        {"(a)[2]", "sort(filter(sort(node/child::a),2))"},
        {"$x[1]/b", "sort(filter($x,1)/child::b)"},
        // The "//" rewrite, and where it does not apply.
        {"//a", "sort(root/descendant::a)"},
        {"count(//a)", "sort(count(root/descendant::a))"},
        {"count(a|b)", "sort(count((node/child::a | node/child::b)))"},
        {"string(a|b)", "sort(string(sort((node/child::a | node/child::b))))"},
        {"//a[1]", "sort(root/descendant-or-self::node()/child::a[1])"},
        {"a//b", "sort(node/child::a/descendant::b)"},
        {"//self::a", "sort(root/descendant-or-self::a)"},
        {"//.", "sort(root/descendant-or-self::node())"},
        {"//@a", "sort(root/descendant-or-self::node()/attribute::a)"},
        {"$x//a", "sort($x/descendant::a)"},
        {"/a/b", "sort(root/child::a/child::b)"},
        {"a/.", "sort(node/child::a)"},
    };
    for (const Case &c : cases) EXPECT_EQ(compile(c.expr), c.program) << c.expr;
}

// The offset counts bytes from the start and usually marks where parsing stopped: in
// "processing-instruction(x)" the x is at 23. Bad encodings and the overlong name are reported at
// 0 instead.
TEST(XPathCompile, BadExpressionsFailWithCodeAndPosition) {
    std::string longName(50001, 'n');
    struct Case {
        std::string expr;
        const char *result;
    } cases[] = {
        {"1 1", "error 7@2"},
        {"$", "error 4@1"},
        {"'abc", "error 2@4"},
        {"'a\x01'", "error 2@2"},
        {"a[1", "error 6@3"},
        {"(1", "error 7@2"},
        {"count(a", "error 7@7"},
        {"count(a,", "error 7@8"},
        {"foo(", "error 7@4"},
        {"comment('x')", "error 8@8"},
        {"processing-instruction(x)", "error 3@23"},
        {"foo()x", "error 7@5"},
        {"a/", "error 7@2"},
        {"@", "error 7@1"},
        {"a b", "error 7@2"},
        {"1 +", "error 7@3"},
        {"a[]", "error 7@2"},
        {"\xC3", "error 20@0"},
        {"a\xEF\xBF\xBE", "error 21@0"},
        {"ab" + longName, "error 7@0"},
        {"", "error 7@0"},
    };
    // Cutting the expression to 40 bytes keeps a failure on the 50003-byte name readable.
    for (const Case &c : cases) EXPECT_EQ(compile(c.expr.c_str()), c.result) << c.expr.substr(0, 40);
}

// Pins both sides of the limit: 499 nested parentheses compile and 500 fail at offset 500, just
// past the last opening one. The second half repeats this through the public call, where the code
// appears in full as 1226.
TEST(XPathCompile, RecursionLimitAppliesOnEntry) {
    auto nested = [](int n) { return std::string(n, '(') + "1" + std::string(n, ')'); };
    EXPECT_EQ(compile(nested(499).c_str()), "1");
    EXPECT_EQ(compile(nested(500).c_str()), "error 26@500");
    // Without a context the compilation counts on its own.
    xmlXPathCompExprPtr c = xmlXPathCompile(X(nested(499).c_str()));
    EXPECT_NE(c, nullptr);
    xmlXPathFreeCompExpr(c);
    EXPECT_EQ(xmlXPathCompile(X(nested(500).c_str())), nullptr);
    EXPECT_EQ(xmlGetLastError()->code, 1226);
}

TEST(XPathCompile, ContextFlagsForbidVariablesAndCheckPrefixes) {
    Ctxt ctx;
    ctx.c->flags = XML_XPATH_FORBID_VARIABLES;
    EXPECT_EQ(compile("$x", ctx.c), "error 24@2");
    // Assigning replaces the earlier flag, so from here only prefixes are checked. The prefix
    // "xml" passes below without being registered, and with the flags cleared an unknown prefix
    // compiles too.
    ctx.c->flags = XML_XPATH_CHECK_PREFIXES;
    EXPECT_EQ(compile("p:a", ctx.c), "error 19@3");
    EXPECT_EQ(compile("p:*", ctx.c), "error 19@3");
    xmlXPathRegisterNs(ctx.c, X("p"), X("urn:p"));
    EXPECT_EQ(compile("p:a", ctx.c), "sort(node/child::p:a)");
    EXPECT_EQ(compile("xml:lang", ctx.c), "sort(node/child::xml:lang)");
    ctx.c->flags = 0;
    EXPECT_EQ(compile("q:a", ctx.c), "sort(node/child::q:a)");
}

TEST(XPathCompile, ContextCompileRecordsTheTextAndSharesTheDictionary) {
    Ctxt ctx;
    ctx.c->dict = xmlDictCreate();
    xmlXPathCompExprPtr c = xmlXPathCtxtCompile(ctx.c, X("a[1]/b"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(S(c->expr), "a[1]/b");
    EXPECT_EQ(c->dict, ctx.c->dict);
    EXPECT_EQ(c->stream, nullptr);
    // The last step is the SORT, and its `ch1` is the COLLECT for "b", the end of the path. The
    // predicate on "a" keeps the expression from becoming a stream, so there are steps to look at.
    const xmlXPathStep &b = c->steps[c->steps[c->last].ch1];
    ASSERT_EQ(b.op, XML_XPATH_OP_COLLECT);
    EXPECT_TRUE(xmlDictOwns(ctx.c->dict, static_cast<xmlChar *>(b.value5)));
    xmlXPathFreeCompExpr(c);
    // The test created the dictionary, so it frees it, after the expression that refers to it, and
    // clears the field before the context is destroyed.
    xmlDictFree(ctx.c->dict);
    ctx.c->dict = nullptr;
}

TEST(XPathCompile, SimplePathsCompileAsStreamingPatterns) {
    // Reports which form the compiler chose. A streamed expression must hold no steps at all.
    auto streamed = [](const char *e, xmlXPathContextPtr ctxt) {
        xmlXPathCompExprPtr c = xmlXPathCtxtCompile(ctxt, X(e));
        if (!c) return std::string("error");
        std::string r = c->stream ? "stream" : "steps";
        if (c->stream) {
            EXPECT_EQ(c->stepCount, 0);
        }
        xmlXPathFreeCompExpr(c);
        return r;
    };
    Ctxt ctx;
    EXPECT_EQ(streamed("/a/b", nullptr), "stream");
    EXPECT_EQ(streamed("//a", ctx.c), "stream");
    EXPECT_EQ(streamed("a/b", ctx.c), "stream");
    EXPECT_EQ(streamed("a[1]", ctx.c), "steps");
    EXPECT_EQ(streamed("@a", ctx.c), "steps");
    EXPECT_EQ(streamed("count(a)", ctx.c), "steps");
    EXPECT_EQ(streamed("/a|b", ctx.c), "steps");  // mixed origins
    EXPECT_EQ(streamed("/", ctx.c), "steps");
    EXPECT_EQ(streamed("child::a", ctx.c), "steps");  // an axis
    EXPECT_EQ(streamed("p:a", ctx.c), "steps");       // no namespaces given
    Tree t;
    xmlNsPtr ns = t.nsDef(nullptr, "p", "urn:p");
    // The context is given a pointer to the local `ns`, which goes out of scope before `ctx`,
    // hence the reset once the prefix cases are done.
    ctx.c->namespaces = &ns;
    ctx.c->namespaceCount = 1;
    EXPECT_EQ(streamed("p:a", ctx.c), "stream");
    EXPECT_EQ(streamed("q:a", ctx.c), "steps");  // unbound in the pattern
    ctx.c->namespaces = nullptr;
    ctx.c->namespaceCount = 0;

    xmlXPathCompExprPtr c = xmlXPathCompile(X("//a"));
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    xmlXPathDebugDumpCompExpr(f, c, 0);
    // Closing the stream is what makes `buf` and `len` final, so it comes before the comparison.
    // The buffer then belongs to the caller.
    std::fclose(f);
    EXPECT_EQ(std::string(buf, len), "Streaming Expression\n");
    std::free(buf);
    xmlXPathFreeCompExpr(c);
}

TEST(XPathCompile, DebugDumpShowsTheStepTree) {
    xmlXPathCompExprPtr c = xmlXPathCompile(X("count(a[@x]) > -1"));
    ASSERT_NE(c, nullptr);
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    // Depth 1 indents the heading by two spaces and the steps start one level deeper. The 11
    // elements are the lines below the heading, one for each step.
    xmlXPathDebugDumpCompExpr(f, c, 1);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, len),
              "  Compiled Expression : 11 elements\n"
              "    SORT\n"
              "      CMP >\n"
              "        FUNCTION count(1 args)\n"
              "          ARG\n"
              "            COLLECT  'child' 'name' 'node' a\n"
              "              NODE\n"
              "              PREDICATE\n"
              "                COLLECT  'attributes' 'name' 'node' x\n"
              "                  NODE\n"
              "        PLUS unary -\n"
              "          ELEM Object is a number : 1\n");
    std::free(buf);
    xmlXPathFreeCompExpr(c);
}

TEST(XPathCompile, NameReadersAndNodeTypes) {
    xmlXPathParserContextPtr p = xmlXPathNewParserContext(X("ab-c.d:e_f rest"), nullptr);
    EXPECT_EQ(Take(xmlXPathParseNCName(p)), "ab-c.d");
    // Rewinds so that both readers start on the same text: the first stops at the colon, the
    // second takes it in. Each leaves `cur` after what it read, and at the space no name can
    // start, so the result is null.
    p->cur = p->base;
    EXPECT_EQ(Take(xmlXPathParseName(p)), "ab-c.d:e_f");
    EXPECT_EQ(*p->cur, ' ');
    EXPECT_EQ(xmlXPathParseNCName(p), nullptr);
    xmlXPathFreeParserContext(p);
    p = xmlXPathNewParserContext(X("\xC3\xA9t\xC3\xA9/x"), nullptr);  // "été/x"
    EXPECT_EQ(Take(xmlXPathParseName(p)), "\xC3\xA9t\xC3\xA9");
    xmlXPathFreeParserContext(p);
    EXPECT_EQ(xmlXPathIsNodeType(X("processing-instruction")), 1);
    EXPECT_EQ(xmlXPathIsNodeType(X("element")), 0);
    EXPECT_EQ(xmlXPathIsNodeType(nullptr), 0);
}

TEST(XPathCompile, ErrorReportsGoThroughTheRaisingPath) {
    Captured seen;
    // The handler is global and keeps a pointer to the local `seen`, so it has to be replaced
    // before the test returns.
    xmlSetStructuredErrorFunc(&seen, capture);
    EXPECT_EQ(xmlXPathCompile(X("a[")), nullptr);
    EXPECT_EQ(seen.code, 1207);
    xmlErrorPtr e = xmlGetLastError();
    EXPECT_EQ(e->domain, XML_DOMAIN_XPATH);
    EXPECT_EQ(e->level, XML_LEVEL_ERROR);
    EXPECT_EQ(S(reinterpret_cast<xmlChar *>(e->extra1)), "a[");
    EXPECT_EQ(S(reinterpret_cast<xmlChar *>(e->message)), "Invalid expression\n");
    xmlXPathErr(nullptr, 99);  // out of range: reported as 27
    EXPECT_EQ(seen.code, 1227);
    // A context's own callback receives its errors alone.
    Ctxt ctx;
    // Clearing the count lets the check below prove that the global handler was not called for the
    // context's error.
    seen.count = 0;
    EXPECT_EQ(xmlXPathCtxtCompile(ctx.c, X("a[")), nullptr);
    EXPECT_EQ(seen.count, 0);
    EXPECT_EQ(ctx.errors.code, 1207);
    EXPECT_EQ(ctx.c->lastError.extraInt, 2);
    xmlSetStructuredErrorFunc(nullptr, quiet);
}

TEST(XPathCompile, CompilationFailsCleanlyWithoutMemory) {
    Ctxt ctx;
    // The expressions differ so that failures hit different allocations: steps with predicates, a
    // union and a variable, then a union of rooted paths, then a call with constants. Each is
    // compiled with and without a context, as errors are recorded in different places.
    for (const char *e : {"a[1]/b | count(//c) + $v - 'x'", "/a/b|//c", "substring('abc', 2)"}) {
        for (xmlXPathContextPtr c : {static_cast<xmlXPathContextPtr>(nullptr), ctx.c}) {
            auto r = ostrel::test::allocFailSweep([&](size_t) {
                xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(c, X(e));
                xmlXPathFreeCompExpr(comp);
                if (c) xmlResetError(&c->lastError);  // the context's record, not a leak
            });
            // Requiring several runs keeps a sweep that ended at once from passing as leak-free.
            EXPECT_GT(r.runs, 3u) << e;
            EXPECT_EQ(r.leakyRuns, 0u) << e << ": first leak at " << r.firstLeak;
        }
    }
}

}  // namespace
