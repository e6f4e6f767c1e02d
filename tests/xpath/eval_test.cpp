// The evaluator: axes, node tests, predicates and their shortcuts,
// comparisons and arithmetic, limits, entry points and streaming.
#include <cmath>

#include "alloc_fail.hpp"
#include "eval_helper.hpp"

using namespace xptest;

namespace {

// <r>
//   <a id="1" xml:lang="en-US">x<b>1</b><b>2</b><!--c--><?pi data?></a>
//   <a id="2" xmlns:p="urn:p"><b>3</b><p:c p:at="v" plain="w">y</p:c></a>
// </r>
class Eval : public EvalFixture {
protected:
    // The base class comes first because it starts the library and silences its error output. The
    // nodes are then added in document order, the order the expected strings follow. The context
    // is created last, over the finished tree.
    void SetUp() override {
        EvalFixture::SetUp();
        xmlNsPtr xmlns = t.nsDef(nullptr, "xml", "http://www.w3.org/XML/1998/namespace");
        r = t.elem(nullptr, "r");
        a1 = t.elem(r, "a");
        t.attr(a1, "id", "1");
        t.attr(a1, "lang", "en-US", xmlns);
        t.text(a1, "x");
        t.text(t.elem(a1, "b"), "1");
        t.text(t.elem(a1, "b"), "2");
        t.comment(a1, "c");
        t.pi(a1, "pi", "data");
        a2 = t.elem(r, "a");
        t.attr(a2, "id", "2");
        // Declared on the second a, so the namespace axis finds p there and on its child c but not
        // on the first a.
        xmlNsPtr p = t.nsDef(a2, "p", "urn:p");
        t.text(t.elem(a2, "b"), "3");
        c = t.elem(a2, "c", p);
        t.attr(c, "at", "v", p);
        t.attr(c, "plain", "w");
        t.text(c, "y");
        makeContext(t.doc());
        // Prefixes in an expression are resolved through the context, not through the declarations
        // in the tree, so p has to be bound here too.
        xmlXPathRegisterNs(ctx, X("p"), X("urn:p"));
    }
    // The base TearDown frees the context before the members are destroyed, so the tree outlives
    // the context that points to it. The raw node pointers below are borrowed from this tree.
    Tree t;
    xmlNodePtr r, a1, a2, c;
};

// The path in at is evaluated first and must select exactly one node, or eval returns "(bad
// context)"; an empty one means the document. The wanted text uses the notation of describe, so
// a#2 is the a element with id 2 and b(3) is a b holding the text 3.
struct Case {
    const char *expr;
    const char *at;
    const char *want;
};

// Results are listed in document order even for reverse axes, yet positions on those axes count
// outwards from the context node. So ancestor::* from p:c gives r before a#2, while ancestor::*[1]
// is a#2. Parentheses end the axis order: (preceding-sibling::*)[1] is b(1), where the form
// without them gives b(2). Names without a prefix match only nodes in no namespace, which is why
// //c and @at find nothing.
TEST_F(Eval, AxesAndNodeTests) {
    // The tree has 7 elements: r, two a, three b and c. Adding 5 texts, the comment and the
    // processing instruction gives the 14 of //node(); attributes and namespaces are not counted.
    const Case cases[] = {
        {"/", "", "/"},
        {"/r/a", "", "a#1 a#2"},
        {"/r/a[1]/node()", "", "'x' b(1) b(2) !c ?pi"},
        {"/r/a[1]/text()", "", "'x'"},
        {"/r/a[1]/comment()", "", "!c"},
        {"/r/a[1]/processing-instruction('pi')", "", "?pi"},
        {"/r/a[1]/processing-instruction('no')", "", ""},
        {"count(/descendant::*)", "", "7"},
        {"count(//node())", "", "14"},
        {"/r/a[2]/descendant-or-self::*", "", "a#2 b(3) c(y)"},
        {"/r/a[1]/b[1]/..", "", "a#1"},
        {"..", "/r/a[2]/@id", "a#2"},
        {"ancestor::*", "//p:c", "r a#2"},
        {"ancestor::*[1]", "//p:c", "a#2"},
        {"ancestor-or-self::node()", "//b[. = 3]", "/ r a#2 b(3)"},
        {"following-sibling::*", "/r/a[1]/b[1]", "b(2)"},
        {"preceding-sibling::node()", "/r/a[1]/comment()", "'x' b(1) b(2)"},
        {"preceding-sibling::*[1]", "/r/a[1]/comment()", "b(2)"},
        {"(preceding-sibling::*)[1]", "/r/a[1]/comment()", "b(1)"},
        {"following::node()", "/r/a[1]/b[2]", "!c ?pi a#2 b(3) '3' c(y) 'y'"},
        {"preceding::*", "//p:c", "a#1 b(1) b(2) b(3)"},
        {"preceding::node()", "//p:c", "a#1 'x' b(1) '1' b(2) '2' !c ?pi b(3) '3'"},
        {"preceding::*[1]", "//p:c", "b(3)"},
        {"following::*", "/r/a[2]/@id", "b(3) c(y)"},
        {"preceding::*", "/r/a[2]/@id", "a#1 b(1) b(2)"},
        {"attribute::*", "//p:c", "@at=v @plain=w"},
        {"@plain", "//p:c", "@plain=w"},
        {"@at", "//p:c", ""},
        {"@p:at", "//p:c", "@at=v"},
        {"@p:*", "//p:c", "@at=v"},
        {"//p:*", "", "c(y)"},
        {"//c", "", ""},
        {"count(namespace::*)", "/r/a[1]", "1"},
        {"namespace::*", "/r/a[1]", "ns:xml"},
        {"count(namespace::*)", "//p:c", "2"},
        {"namespace::p", "//p:c", "ns:p"},
        {"namespace::p/..", "//p:c", "c(y)"},
        {"self::a", "/r/a[1]", "a#1"},
        {"self::b", "/r/a[1]", ""},
        {"/r/a[1]/@xml:lang", "", "@lang=en-US"},
    };
    // The message names the context path too, because the same expression occurs with different
    // ones: count(namespace::*) is 1 on the first a, with xml alone, and 2 on p:c, with xml and p.
    for (const Case &k : cases) EXPECT_EQ(eval(k.expr, k.at), k.want) << k.expr << " at " << k.at;
}

// A predicate on a step counts within each parent, so //b[1] gives b(1) and b(3), while (//b)[1]
// counts over the whole set and gives b(1) alone. A number as predicate is compared with the
// position, so 0 and 1.5 match nothing. Each further predicate renumbers what the one before it
// left: after [. > 1], b(2) is first in its parent and [1] keeps it.
TEST_F(Eval, PredicatesAndPositions) {
    const Case cases[] = {
        {"//b[1]", "", "b(1) b(3)"},
        {"(//b)[1]", "", "b(1)"},
        {"//b[last()]", "", "b(2) b(3)"},
        {"//b[position() = last()]", "", "b(2) b(3)"},
        {"(//b)[last()]", "", "b(3)"},
        {"(//b)[position() < 3]", "", "b(1) b(2)"},
        {"//b[0]", "", ""},
        {"//b[1.5]", "", ""},
        {"//b[. > 1][1]", "", "b(2) b(3)"},
        {"//b[2][. = 2]", "", "b(2)"},
        {"//b[. = 2][1]", "", "b(2)"},
        {"//a[b = '2']", "", "a#1"},
        {"//*[@id = '2']", "", "a#2"},
        {"//a[2]/b", "", "b(3)"},
        {"//a[@id][last()]/@id", "", "@id=2"},
        {"(//b)[2][1]", "", "b(2)"},
        {"//p:c | //b", "", "b(1) b(2) b(3) c(y)"},
        {"(//p:c | //b)[1]", "", "b(1)"},
        {"(//p:c | //a)[last()]", "", "c(y)"},
        {"(//b | //b)[last()]", "", "b(3)"},
        {"count(//b | //a/b)", "", "3"},
        {"ancestor::*[last()]", "//p:c", "r"},
        {"//b[position() = 2]", "", "b(2)"},
        {"(/r/a)[2]/b[1]", "", "b(3)"},
    };
    for (const Case &k : cases) EXPECT_EQ(eval(k.expr, k.at), k.want) << k.expr;
}

// A node set compares true when some node in it does, so //b = 2 and //b != 2 both hold for the
// values 1, 2 and 3, and an empty set fails both tests against a string. Against a boolean the set
// is first converted as a whole: /r/none = false() holds, and //b < true() becomes 1 < 1, which is
// false. Ordering works on numbers, so '10' < '9' is false, and a text such as y becomes NaN and
// makes the comparison false.
TEST_F(Eval, ComparisonsBetweenEveryPairOfTypes) {
    const Case cases[] = {
        {"1 = 1.0", "", "true"},
        {"'1' = 1", "", "true"},
        {"true() = 1", "", "true"},
        {"true() = 'x'", "", "true"},
        {"false() = ''", "", "true"},
        {"'a' = 'a'", "", "true"},
        {"'a' != 'b'", "", "true"},
        {"0 div 0 = 0 div 0", "", "false"},
        {"0 div 0 != 0 div 0", "", "true"},
        {"1 div 0 = 2 div 0", "", "true"},
        {"//b = 2", "", "true"},
        {"//b != 2", "", "true"},
        {"//b = 4", "", "false"},
        {"2 = //b", "", "true"},
        {"/r/none = 'x'", "", "false"},
        {"/r/none != 'x'", "", "false"},
        {"//b = true()", "", "true"},
        {"/r/none = false()", "", "true"},
        {"//b != false()", "", "true"},
        {"//b = //a/b", "", "true"},
        {"//a[1]/b = //a[2]/b", "", "false"},
        {"//a[1]/b != //a[2]/b", "", "true"},
        {"//b = 'y'", "", "false"},
        {"//p:c = 'y'", "", "true"},
        {"//p:c != 'y'", "", "false"},
        {"/r/none = /r/none", "", "false"},
        {"//b < 2", "", "true"},
        {"//b > 3", "", "false"},
        {"2 > //b", "", "true"},
        {"//b >= //b", "", "true"},
        {"//b < //b", "", "true"},
        {"//a[1]/b > //a[2]/b", "", "false"},
        {"'10' < '9'", "", "false"},
        {"true() > false()", "", "true"},
        {"//b < true()", "", "false"},
        {"//b <= '1'", "", "true"},
        {"1 < 0 div 0", "", "false"},
        {"//p:c < 1", "", "false"},
        {"1 and 0", "", "false"},
        {"0 or 'x'", "", "true"},
        {"/r/none or //b", "", "true"},
        {"1 = 1 and 2 > 1", "", "true"},
    };
    for (const Case &k : cases) EXPECT_EQ(eval(k.expr, k.at), k.want) << k.expr;
}

// The result of mod takes the sign of the left operand: 5 mod -3 is 2 and -5 mod 3 is -2. A node
// set counts as the number of its first node in document order, so -//b is -1.
TEST_F(Eval, Arithmetic) {
    const Case cases[] = {
        {"1 div 0", "", "Infinity"},
        {"-1 div 0", "", "-Infinity"},
        {"0 div 0", "", "NaN"},
        {"5 mod 0", "", "NaN"},
        {"5 mod -3", "", "2"},
        {"-5 mod 3", "", "-2"},
        {"5.5 mod 2", "", "1.5"},
        {"-0", "", "0"},
        {"--1", "", "1"},
        {"---1", "", "-1"},
        {"2 + 3 * 4", "", "14"},
        {"10 - 2 - 3", "", "5"},
        {"7 div 2", "", "3.5"},
        {"//b[1] + 1", "", "2"},
        {"(//b)[1] + 1", "", "2"},
        {"'a' + 1", "", "NaN"},
        {"true() + true()", "", "2"},
        {"-//b", "", "-1"},
    };
    for (const Case &k : cases) EXPECT_EQ(eval(k.expr, k.at), k.want) << k.expr;
    // Negation turns zero into negative zero.
    xmlXPathObjectPtr o = xmlXPathEval(X("-0"), ctx);
    // The table shows "0" for this expression, because the text form drops the sign; only the
    // stored number can prove it.
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(std::signbit(o->numberValue));
    xmlXPathFreeObject(o);
}

TEST_F(Eval, ErrorsAtEvaluation) {
    // The codes are the XPath ones that failure derives from the reported error, so a case passes
    // only if the error also reached the context's handler.
    struct Fail {
        const char *expr;
        int code;
    } fails[] = {
        {"foo()", XML_XPATH_ERR_UNREGISTERED_FUNCTION},
        {"$x", XML_XPATH_ERR_UNDEFINED_VARIABLE},
        {"count('x')", XML_XPATH_ERR_INVALID_TYPE},
        {"concat('a')", XML_XPATH_ERR_INVALID_ARITY},
        {"//q:a", XML_XPATH_ERR_UNDEFINED_PREFIX},
        {"'a' | //b", XML_XPATH_ERR_INVALID_TYPE},
        {"(1)[1]", XML_XPATH_ERR_INVALID_TYPE},
        {"1/a", XML_XPATH_ERR_INVALID_TYPE},
        {"last(1)", XML_XPATH_ERR_INVALID_ARITY},
    };
    for (const Fail &f : fails) EXPECT_EQ(failure(f.expr), f.code) << f.expr;
    // Each call of failure empties the log first, so the last message belongs to this expression.
    failure("foo()");
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back(), "Unregistered function\n");
}

TEST_F(Eval, DeepExpressionsHitTheRecursionLimit) {
    // Addition groups to the left, so each further "+1" nests the tree one level deeper. The 6000
    // additions must exceed the limit, while the 1000 further down must pass and add up to 1001.
    std::string e = "1";
    for (int i = 0; i < 6000; ++i) e += "+1";
    EXPECT_EQ(failure(e.c_str()), XML_XPATH_ERR_RECURSION_LIMIT);
    // The depth must return to zero on the error path as well, or later evaluations on this
    // context would start closer to the limit.
    EXPECT_EQ(ctx->depth, 0);
    std::string ok = "1";
    for (int i = 0; i < 1000; ++i) ok += "+1";
    EXPECT_EQ(eval(ok.c_str()), "1001");
}

TEST_F(Eval, OperationBudget) {
    // The count lives in the context beside the limit, so it is reset by hand to start the
    // evaluation with the full budget.
    ctx->opLimit = 10;
    ctx->opCount = 0;
    EXPECT_EQ(failure("count(//node())"), XML_XPATH_ERR_OP_LIMIT);
    // An exceeded budget leaves the count exactly at the limit, not beyond it.
    EXPECT_EQ(ctx->opCount, 10u);
    EXPECT_EQ(log.messages.back(), "Operation limit exceeded\n");
    // The union charges its operands' sizes: both are released when it fails.
    ctx->opLimit = 40;
    ctx->opCount = 0;
    EXPECT_EQ(failure("count(//node() | //node())"), XML_XPATH_ERR_OP_LIMIT);
    // A limit of 0 means no limit. Both operands select the same 14 nodes, and the union keeps one
    // of each, so the count is 14 and not 28.
    ctx->opLimit = 0;
    EXPECT_EQ(eval("count(//node() | //node())"), "14");
}

// Leaves two values where a call may leave one, which the evaluator must report as a stack error.
void pushTwo(xmlXPathParserContextPtr p, int) {
    valuePush(p, xmlXPathNewFloat(1));
    valuePush(p, xmlXPathNewFloat(2));
}
// The evaluator passes on the number of arguments without judging it, so a function checks it
// before popping. Without the check, twice() would pop from a stack that holds nothing for it.
void twice(xmlXPathParserContextPtr p, int nargs) {
    if (nargs != 1) {
        xmlXPathErr(p, XML_XPATH_ERR_INVALID_ARITY);
        return;
    }
    double x = xmlXPathPopNumber(p);
    valuePush(p, xmlXPathNewFloat(2 * x));
}
// The differing results of these two reveal which registration a compiled call really used.
void one(xmlXPathParserContextPtr p, int) { valuePush(p, xmlXPathNewFloat(1)); }
void two(xmlXPathParserContextPtr p, int) { valuePush(p, xmlXPathNewFloat(2)); }

TEST_F(Eval, UserFunctionsAndTheCallChecks) {
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("twice"), twice), 0);
    ASSERT_EQ(xmlXPathRegisterFuncNS(ctx, X("f"), X("urn:p"), twice), 0);
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("two-results"), pushTwo), 0);
    EXPECT_EQ(eval("twice(21)"), "42");
    // The prefix leads to urn:p through the context. There are three b elements, so the result is
    // 2 * 3 = 6.
    EXPECT_EQ(eval("p:f(count(//b))"), "6");
    // The inner call leaves 2 on the stack as the argument of the outer one, which gives 4, and
    // the addition makes 5.
    EXPECT_EQ(eval("twice(twice(1)) + 1"), "5");
    EXPECT_EQ(failure("two-results()"), XML_XPATH_ERR_STACK);
    EXPECT_EQ(log.messages.back(), "Stack usage error\n");
    EXPECT_EQ(failure("twice()"), XML_XPATH_ERR_INVALID_ARITY);
    EXPECT_EQ(failure("q:f(1)"), -1);  // unbound prefix: set without a report
}

TEST_F(Eval, CachedFunctionFollowsTheRegistry) {
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("f"), one), 0);
    // Compiled once and reused below, so a function remembered from an earlier run has to be
    // checked against the registry before it is called again.
    xmlXPathCompExprPtr comp = xmlXPathCompile(X("f()"));
    ASSERT_NE(comp, nullptr);
    xmlXPathObjectPtr o = xmlXPathCompiledEval(comp, ctx);
    EXPECT_EQ(describe(o), "1");
    xmlXPathFreeObject(o);
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("f"), nullptr), 0);
    o = xmlXPathCompiledEval(comp, ctx);
    EXPECT_EQ(o, nullptr);  // unregistered: no stale call
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("f"), two), 0);
    o = xmlXPathCompiledEval(comp, ctx);
    EXPECT_EQ(describe(o), "2");
    xmlXPathFreeObject(o);
    // Another context with another f.
    xmlXPathContextPtr other = xmlXPathNewContext(t.doc());
    xmlXPathRegisterFunc(other, X("f"), one);
    // The expression last ran with two in the first context. A result of 1 shows that the
    // remembered function does not carry over to another context.
    o = xmlXPathCompiledEval(comp, other);
    EXPECT_EQ(describe(o), "1");
    xmlXPathFreeObject(o);
    xmlXPathFreeContext(other);
    xmlXPathFreeCompExpr(comp);
}

TEST_F(Eval, VariablesAndTheirHooks) {
    ASSERT_EQ(xmlXPathRegisterVariable(ctx, X("v"), xmlXPathNewFloat(3)), 0);
    ASSERT_EQ(xmlXPathRegisterVariableNS(ctx, X("w"), X("urn:p"), xmlXPathNewCString("pw")), 0);
    // The variable holds a set that points to a2 in the tree, so it can start a path: $set/b steps
    // from there to b(3).
    ASSERT_EQ(xmlXPathRegisterVariable(ctx, X("set"), xmlXPathNewNodeSet(a2)), 0);
    EXPECT_EQ(eval("$v * 2"), "6");
    EXPECT_EQ(eval("$p:w"), "'pw'");
    EXPECT_EQ(eval("$set/b"), "b(3)");
    EXPECT_EQ(eval("$v"), "3");  // each use takes a copy
    EXPECT_EQ(failure("$q:w"), -1);
    // The variable w exists only in urn:p, so the plain name is undefined.
    EXPECT_EQ(failure("$w"), XML_XPATH_ERR_UNDEFINED_VARIABLE);
}

TEST_F(Eval, EntryPoints) {
    EXPECT_EQ(xmlXPathEval(X("1"), nullptr), nullptr);
    EXPECT_EQ(xmlXPathCompiledEval(nullptr, ctx), nullptr);
    xmlXPathCompExprPtr comp = xmlXPathCompile(X("//b[. = 3]"));
    xmlXPathCompExprPtr none = xmlXPathCompile(X("//b[. = 4]"));
    // This compiles without trouble; the wrong argument type shows only when the function runs.
    xmlXPathCompExprPtr bad = xmlXPathCompile(X("count(1)"));
    ctx->node = reinterpret_cast<xmlNodePtr>(t.doc());
    EXPECT_EQ(xmlXPathCompiledEvalToBoolean(comp, ctx), 1);
    EXPECT_EQ(xmlXPathCompiledEvalToBoolean(none, ctx), 0);
    // The result has three states. Minus one means failure and would count as true in a plain
    // condition, so callers must test for it separately.
    EXPECT_EQ(xmlXPathCompiledEvalToBoolean(bad, ctx), -1);
    EXPECT_EQ(xmlXPathCompiledEvalToBoolean(comp, nullptr), -1);
    xmlXPathFreeCompExpr(comp);
    xmlXPathFreeCompExpr(none);
    xmlXPathFreeCompExpr(bad);

    xmlXPathObjectPtr o = xmlXPathNodeEval(a2, X("string(@id)"), ctx);
    EXPECT_EQ(describe(o), "'2'");
    xmlXPathFreeObject(o);
    // Evaluating on a given node changes the context for good: the node stays set after the call.
    EXPECT_EQ(ctx->node, a2);
    Tree other;
    // A node from another document is refused, so the context's node and document cannot drift
    // apart by this route.
    EXPECT_EQ(xmlXPathSetContextNode(other.elem(nullptr, "z"), ctx), -1);
    EXPECT_EQ(xmlXPathSetContextNode(a1, ctx), 0);

    xmlXPathObjectPtr two = xmlXPathNewFloat(2);
    ctx->proximityPosition = 2;
    // A numeric predicate holds when it equals the current position: 2 matches position 2 but not
    // 1. The object is only read, so one serves all three calls and is freed here.
    EXPECT_EQ(xmlXPathEvalPredicate(ctx, two), 1);
    ctx->proximityPosition = 1;
    EXPECT_EQ(xmlXPathEvalPredicate(ctx, two), 0);
    EXPECT_EQ(xmlXPathEvalPredicate(nullptr, two), 0);
    xmlXPathFreeObject(two);

    o = xmlXPathEvalExpression(X("name(/r/a[2]/*[2])"), ctx);
    EXPECT_EQ(describe(o), "'p:c'");
    xmlXPathFreeObject(o);
}

TEST_F(Eval, AxisFunctionsWalkFromTheContextNode) {
    // The expression is not evaluated. The parser context is needed only because the axis
    // functions find the starting node through it.
    xmlXPathParserContextPtr p = xmlXPathNewParserContext(X("."), ctx);
    ctx->node = a1;
    std::string s;
    // Null starts the walk, and after that each returned node is passed back in to get the next,
    // until null ends it.
    for (xmlNodePtr n = xmlXPathNextDescendant(p, nullptr); n; n = xmlXPathNextDescendant(p, n))
        s += describe(n) + " ";
    EXPECT_EQ(s, "'x' b(1) '1' b(2) '2' !c ?pi ");
    ctx->node = c;
    s.clear();
    for (xmlNodePtr n = xmlXPathNextPreceding(p, nullptr); n; n = xmlXPathNextPreceding(p, n))
        s += describe(n) + " ";
    // This is reverse document order, so a text comes before the element that holds it. The
    // ancestors a#2 and r are left out, since they belong to the ancestor axis.
    EXPECT_EQ(s, "'3' b(3) ?pi !c '2' b(2) '1' b(1) 'x' a#1 ");
    s.clear();
    for (xmlNodePtr n = xmlXPathNextAncestor(p, nullptr); n; n = xmlXPathNextAncestor(p, n))
        s += describe(n) + " ";
    EXPECT_EQ(s, "a#2 r / ");
    EXPECT_EQ(xmlXPathNextChild(nullptr, nullptr), nullptr);
    // Pushes its result on the value stack, where it stays until the parser context is freed
    // below.
    xmlXPathRoot(p);
    ASSERT_NE(p->value, nullptr);
    EXPECT_EQ(describe(p->value), "/");
    xmlXPathFreeParserContext(p);
}

// An entity reference's text belongs to the string value; the equality
// prefilter must see it too.
TEST_F(Eval, EqualityHashFollowsEntityReferences) {
    Tree d;
    xmlNodePtr root = d.elem(nullptr, "a");
    xmlNodePtr ref = d.text(root, nullptr, XML_ENTITY_REF_NODE);
    // Built by hand and zeroed, so the links not set here are null. The declaration and its text
    // are freed explicitly at the end, after the context that evaluated over them.
    auto *decl = static_cast<xmlNodePtr>(std::calloc(1, sizeof(xmlNode)));
    decl->type = XML_ENTITY_DECL;
    // The reference leads to the declaration, and the declaration to the text. A string value that
    // stopped at the reference itself would come out without "xy".
    ref->children = ref->last = decl;
    xmlNodePtr txt = static_cast<xmlNodePtr>(std::calloc(1, sizeof(xmlNode)));
    txt->type = XML_TEXT_NODE;
    txt->content = dup("xy");
    txt->parent = decl;
    decl->children = decl->last = txt;
    xmlXPathContextPtr c2 = xmlXPathNewContext(d.doc());
    c2->node = reinterpret_cast<xmlNodePtr>(d.doc());
    // The first expression converts to a string before comparing; the others compare the node set
    // itself. All four must agree that the value is "xy".
    for (const char *e : {"string(/a) = 'xy'", "/a = 'xy'", "/a = string(/a)", "/a != 'xz'"}) {
        xmlXPathObjectPtr o = xmlXPathEval(X(e), c2);
        EXPECT_EQ(describe(o), "true") << e;
        xmlXPathFreeObject(o);
    }
    xmlXPathFreeContext(c2);
    std::free(txt->content);
    std::free(txt);
    std::free(decl);
}

TEST_F(Eval, StreamedPathsMatchTheStepResults) {
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctx, X("/r/a/b"));
    ASSERT_NE(comp, nullptr);
    // Makes sure that a streaming form exists; without it the results below would say nothing
    // about streaming.
    EXPECT_NE(comp->stream, nullptr);
    ctx->node = reinterpret_cast<xmlNodePtr>(t.doc());
    xmlXPathObjectPtr o = xmlXPathCompiledEval(comp, ctx);
    EXPECT_EQ(describe(o), "b(1) b(2) b(3)");
    xmlXPathFreeObject(o);
    EXPECT_EQ(xmlXPathCompiledEvalToBoolean(comp, ctx), 1);
    xmlXPathFreeCompExpr(comp);

    comp = xmlXPathCtxtCompile(ctx, X("a/b"));
    ASSERT_NE(comp, nullptr);
    // A text node has no element children, so the relative path must give an empty set. That reads
    // as an empty text here, while a failed evaluation would read "(error)".
    ctx->node = a1->children;  // a text node
    o = xmlXPathCompiledEval(comp, ctx);
    EXPECT_EQ(describe(o), "");
    xmlXPathFreeObject(o);
    ctx->node = r;
    o = xmlXPathCompiledEval(comp, ctx);
    EXPECT_EQ(describe(o), "b(1) b(2) b(3)");
    xmlXPathFreeObject(o);
    xmlXPathFreeCompExpr(comp);
}

// A streamed descendant search has no depth cap.
TEST_F(Eval, StreamedSearchReachesDeepNodes) {
    Tree d;
    xmlNodePtr cur = d.elem(nullptr, "x");
    // Starts at 1 because the root is already there, so the chain is 12000 elements deep and cur
    // ends as the innermost.
    for (int i = 1; i < 12000; ++i) cur = d.elem(cur, "x");
    xmlXPathContextPtr c2 = xmlXPathNewContext(d.doc());
    c2->node = reinterpret_cast<xmlNodePtr>(d.doc());
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(c2, X("//x"));
    ASSERT_NE(comp, nullptr);
    xmlXPathObjectPtr o = xmlXPathCompiledEval(comp, c2);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->nodeSet, nullptr);
    EXPECT_EQ(o->nodeSet->nodeCount, 12000);
    // The deepest node must come last, which checks document order as well as reach.
    EXPECT_EQ(o->nodeSet->nodes[11999], cur);
    xmlXPathFreeObject(o);
    xmlXPathFreeCompExpr(comp);
    xmlXPathFreeContext(c2);
}

TEST_F(Eval, AllocationFailuresLeakNothing) {
    const char *exprs[] = {
        "//a[@id = '2']/b",
        "count(//b) + sum(//b) * 2",
        "(//b | //p:c)[last()]",
        "concat(name(//p:c), substring('h\xC3\xA9llo', 2), translate('abc', 'b', 'B'))",
        "//b[. > 1][1] = 2",
        "/r/a/b",
        "//*[namespace::p]/namespace::*",
        "//p:c/following::node() | //p:c/preceding::*",
        "id('1') | //a[lang('en')]",
        "//b/ancestor-or-self::*[@id]",
        "count(//a[b][@id != '9'])",
    };
    for (const char *e : exprs) {
        // A new context is built in every run, so its creation falls under the failing allocations
        // too. The fixture's tree was built beforehand and is shared by the runs.
        auto r = ostrel::test::allocFailSweep([&](size_t) {
            xmlXPathContextPtr c2 = xmlXPathNewContext(t.doc());
            if (!c2) return;
            // Evaluation makes sense only if the prefix was bound, since several expressions use
            // p.
            if (xmlXPathRegisterNs(c2, X("p"), X("urn:p")) == 0) {
                c2->node = reinterpret_cast<xmlNodePtr>(t.doc());
                xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(c2, X(e));
                // A failed compile gives null, and evaluating null returns null, so a single line
                // covers both outcomes.
                xmlXPathFreeObject(xmlXPathCompiledEval(comp, c2));
                xmlXPathFreeCompExpr(comp);
                // Runs the same text once more through the one-call entry point, so its own
                // compile and cleanup are swept as well.
                xmlXPathFreeObject(xmlXPathEval(X(e), c2));
            }
            xmlXPathFreeContext(c2);
        });
        EXPECT_GT(r.runs, 3u) << e;
        EXPECT_EQ(r.leakyRuns, 0u) << e << ": first leak at " << r.firstLeak;
    }
}

}  // namespace
