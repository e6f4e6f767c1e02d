// The evaluator's shortcuts against its general path: "//x[p]" walked as
// one descendant step when p cannot see the position, predicates decided
// during the walk or without building values, interned name tests, and
// results left unsorted because they come out in document order.  An
// operation limit turns every shortcut but the last off, so each query is
// run both ways on parsed documents (with and without a dictionary, with a
// context dictionary of its own) and must give the same nodes in the same
// order, that order being document order.
#include <gtest/gtest.h>
#include <ostrel/dict.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "eval_helper.hpp"

using namespace xptest;

namespace {

const char kDoc[] =
    "<!DOCTYPE r [<!ENTITY e 'v'>]>\n"
    "<r xmlns:p='urn:p'>\n"
    "  <x a='v' id='1'><y/><y/></x>\n"
    "  <x a='w' id='2'><x a='v' id='3'><y/></x><x id='3b'/></x>\n"
    "  <p:x a='v' id='4'><y/></p:x>\n"
    "  <x p:a='v' id='5'/>\n"
    "  <x a='v&amp;' id='6'>1</x>\n"
    "  <x a='&e;' id='7'>2</x>\n"
    "  <x a='' id='8'><![CDATA[1]]></x>\n"
    "  <z><x a='v' id='9'><y/><y/></x><x id='10'>1<q/></x><y/></z>\n"
    "</r>\n";

std::vector<xmlNodePtr> nodesOf(xmlXPathObjectPtr o) {
    if (!o || o->type != XML_XPATH_NODESET || !o->nodeSet) return {};
    return {o->nodeSet->nodes, o->nodeSet->nodes + o->nodeSet->nodeCount};
}

// A test function that reads the position: registered over a core name it
// must keep the general path.
void positionalNot(xmlXPathParserContextPtr p, int nargs) {
    for (int i = 0; i < nargs; ++i) xmlXPathFreeObject(valuePop(p));
    valuePush(p, xmlXPathNewBoolean(p->context->proximityPosition == 1));
}

struct Setup {
    const char *name;
    int options;
    bool ownDict;  // the context gets a dictionary of its own
};

class Plan : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override {
        xmlInitParser();
        xmlSetStructuredErrorFunc(nullptr, quietErrors);
        xmlSetGenericErrorFunc(nullptr, quietGeneric);
        doc = xmlReadMemory(kDoc, static_cast<int>(std::strlen(kDoc)), "plan.xml", nullptr,
                            GetParam().options);
        ASSERT_NE(doc, nullptr);
        ctx = xmlXPathNewContext(doc);
        ASSERT_EQ(xmlXPathRegisterNs(ctx, X("p"), X("urn:p")), 0);
        if (GetParam().ownDict) ctx->dict = xmlDictCreate();
        xmlXPathRegisterVariable(ctx, X("n"), xmlXPathNewFloat(2));
        xmlXPathRegisterVariable(ctx, X("s"), xmlXPathNewCString("yes"));
    }
    void TearDown() override {
        if (ctx && ctx->dict) xmlDictFree(ctx->dict);
        if (ctx) ctx->dict = nullptr;
        xmlXPathFreeContext(ctx);
        xmlFreeDoc(doc);
        xmlSetGenericErrorFunc(nullptr, nullptr);
    }

    // Compiled in the context (names interned in its dictionary, if any),
    // evaluated with the context node at the document, with or without
    // the operation limit.
    xmlXPathObjectPtr run(const char *expr, bool general) {
        ctx->node = reinterpret_cast<xmlNodePtr>(doc);
        ctx->opLimit = general ? ULONG_MAX / 2 : 0;
        ctx->opCount = 0;
        xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctx, X(expr));
        EXPECT_NE(comp, nullptr) << expr;
        xmlXPathObjectPtr r = xmlXPathCompiledEval(comp, ctx);
        xmlXPathFreeCompExpr(comp);
        ctx->opLimit = 0;
        return r;
    }

    // Both ways, compared; returns the described result of the fast way.
    std::string same(const char *expr) {
        xmlXPathObjectPtr fast = run(expr, false), slow = run(expr, true);
        EXPECT_NE(fast, nullptr) << expr;
        EXPECT_NE(slow, nullptr) << expr;
        std::string d = describe(fast);
        EXPECT_EQ(d, describe(slow)) << expr;
        if (fast && slow && fast->type == XML_XPATH_NODESET) {
            std::vector<xmlNodePtr> a = nodesOf(fast), b = nodesOf(slow);
            EXPECT_EQ(a, b) << expr;
            // And in document order.
            xmlNodeSetPtr copy = xmlXPathNodeSetMerge(nullptr, fast->nodeSet);
            xmlXPathNodeSetSort(copy);
            EXPECT_EQ(std::vector<xmlNodePtr>(copy->nodes, copy->nodes + copy->nodeCount), a) << expr;
            xmlXPathFreeNodeSet(copy);
        }
        ctx->node = reinterpret_cast<xmlNodePtr>(doc);
        xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctx, X(expr));
        int truth = xmlXPathCompiledEvalToBoolean(comp, ctx);
        xmlXPathFreeCompExpr(comp);
        EXPECT_EQ(truth, fast ? xmlXPathCastToBoolean(fast) : -1) << expr;
        xmlXPathFreeObject(fast);
        xmlXPathFreeObject(slow);
        return d;
    }

    std::string ids(const char *expr) {
        xmlXPathObjectPtr r = run(expr, false);
        std::string s;
        for (xmlNodePtr n : nodesOf(r)) {
            xmlChar *id = xmlGetProp(n, X("id"));
            s += (s.empty() ? "" : " ") + (id ? S(id) : S(n->name));
            xmlFree(id);
        }
        xmlXPathFreeObject(r);
        return s;
    }

    xmlDocPtr doc = nullptr;
    xmlXPathContextPtr ctx = nullptr;
};

TEST_P(Plan, ShortcutsSelectWhatTheGeneralPathSelects) {
    const char *exprs[] = {
        // Predicates that cannot see the position: walked as descendants.
        "//x[@a = 'v']", "//x['v' = @a]", "//x[@a != 'v']", "//x[@a]", "//x[not(@a)]", "//x[@a = '']",
        "//x[@a = 'v&']", "//x[y]", "//x[.//y]", "//x[@a][y]", "//x[@a = 'v' and y]", "//x[string(@a)]",
        "//x[count(y) = 2]", "//x[. = 1]", "//x[ancestor::z]", "//x[contains(@a, 'v')]", "//p:x[@a]",
        "//*[@a = 'v']", "//x//y[../@a = 'v']", "/r//x[@a]", "//z//x[@a]", "//self::x[@a]",
        "//descendant-or-self::x[@id]", "//text()[. = '1']", "//x[@p:a]", "count(//x[@a = 'v'])",
        "//x[y][1]", "//x[id('3')]",
        // A child's value against a literal, the simple values read in place.
        "//*[x = 1]", "//*[x > 1]", "//*[x >= 2]", "//*[1 < x]", "//*[2 <= x]", "//*[x != 1]",
        "//*[x = '1']", "//*[x != '1']", "//*[x = 'abc']", "//*[x > 'abc']", "//x[y = '']",
        "//x[y != 'a']", "//*[x = 1.0]", "//*[x < 0]", "/r[x <= 1]", "//z[x = 1]", "//*[p:x = '']",
        "//*[starts-with(x, '1')]", "//*[starts-with(x, '')]", "//*[contains(x, '2')]", "//*[contains(y, '')]",
        "//*[contains(nothing, '')]", "//*[starts-with(nothing, 'a')]", "//z[contains(x, '1')]",
        // Predicates that can: the children of every node, as written.
        "//x[@a][1]", "//x[1]", "//x[last()]", "//x[position() > 1]", "//x[count(y)]", "//x[@a and position() = 1]",
        "//x[.//y[1]]", "//x[number(@id)]", "//x[$n]", "//x[$s]", "//y[last()]/..",
        // Reverse axes, whose results come out in document order.
        "//y/ancestor::x", "//y/ancestor-or-self::*", "//y/ancestor::x[1]", "//y/ancestor::*[last()]",
        "//y/parent::x", "(//y)[3]/ancestor::*", "//q/ancestor::x/@id", "//x[@a = 'v']/ancestor::*",
        // Plain walks.
        "//x", "//y", "//x/y", "//q", "//nothing", "//p:x", "/r/x[3]", "/r/x[@a = 'v']", "//x/@a",
        "//y | //q", "boolean(//x[@a = 'w'])",
    };
    for (const char *e : exprs) same(e);
}

TEST_P(Plan, PredicatesKeepTheirMeaning) {
    EXPECT_EQ(ids("//x[@a = 'v']"), "1 3 7 9");
    EXPECT_EQ(ids("//x[@a != 'v']"), "2 6 8");
    EXPECT_EQ(ids("//x[@a = 'v&']"), "6");
    EXPECT_EQ(ids("//x[@a][1]"), "1 3 9");      // the first x with an a, per parent
    EXPECT_EQ(ids("//x[1]"), "1 3 9");
    EXPECT_EQ(ids("//x[last()]"), "3b 8 10");
    EXPECT_EQ(ids("//x[position() > 1]"), "2 3b 5 6 7 8 10");
    EXPECT_EQ(ids("//x[count(y) = 2]"), "1 9");
    EXPECT_EQ(ids("//x[. = 1]"), "6 8 10");
    EXPECT_EQ(ids("//x[$n]"), "2 3b 10");        // a number variable is a position
    EXPECT_EQ(ids("//p:x[@a]"), "4");
    EXPECT_EQ(ids("//x[@p:a]"), "5");
    EXPECT_EQ(ids("//y/ancestor::x"), "1 2 3 9");
    EXPECT_EQ(ids("//y/ancestor::x[1]"), "1 3 9");
    EXPECT_EQ(ids("//*[x > 1]"), "r");
    EXPECT_EQ(ids("//*[x = 1]"), "r z");         // z's x has mixed content
    EXPECT_EQ(ids("//*[2 > x]"), "r z");
    EXPECT_EQ(ids("//*[x != '1']"), "r 2 z");
    EXPECT_EQ(ids("//*[starts-with(x, '1')]"), "");  // the first x child decides: empty
    EXPECT_EQ(ids("//*[contains(x, '2')]"), "");
    EXPECT_EQ(ids("//*[contains(nothing, '')]").substr(0, 1), "r");
}

// A core name registered again with code of the caller's that reads the
// position: the shortcut must not take it for the library's own.
TEST_P(Plan, ReplacedCoreFunctionsKeepTheGeneralPath) {
    EXPECT_EQ(ids("//x[not(@a)]"), "3b 5 10");
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("not"), nullptr), 0);
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("not"), positionalNot), 0);
    same("//x[not(@a)]");
    EXPECT_EQ(ids("//x[not(@a)]"), "1 3 9");
}

// Calls that read only the first node of a node-set argument, or only
// whether it is empty, stop at the first match; whether the first input
// node has a match or not, on forward and reverse axes alike, they give
// what the full sets give.
TEST_P(Plan, FirstNodeConsumersGiveWhatTheFullSetGives) {
    struct Case {
        const char *expr, *expected;
    } cases[] = {
        {"string(//x/@id)", "'1'"},
        {"string(//x[y]/@id)", "'1'"},
        {"string(/r/x/x/@id)", "'3'"},        // the first x has no x child
        {"local-name(//x/q)", "'q'"},          // nor a q, nor the next ones
        {"string(//z//x/@id)", "'9'"},
        {"string(//x[last()]/@id)", "'3b'"},
        {"string(//y/ancestor::x/@id)", "'1'"},
        {"string((//x)[last()]/@id)", "'10'"},
        {"string(//nothing)", "''"},
        {"number(//x[. = 1]/@id)", "6"},
        {"round(//x[. = 2])", "2"},
        {"local-name(//p:x)", "'x'"},
        {"namespace-uri(//p:x)", "'urn:p'"},
        {"concat(//x/@id, '-', //y/../@id)", "'1-1'"},
        {"contains(//x/@a, 'v')", "true"},
        {"starts-with(//x[@id = 2]//x/@id, '3')", "true"},
        {"substring(//x/@id, 1, //x[@id = '6'])", "'1'"},
        {"string-length(normalize-space(//x[@id = '6']/..))", "number"},
        {"string(//x[@a = 'v'][2]/@id)", "'7'"},
        {"boolean(//x[@a = 'zz'])", "false"},
        {"not(//q)", "false"},
        {"not(//nothing)", "true"},
        {"boolean(//x[@a = 'v']/y)", "true"},
        {"string(//y | //q)", "''"},
        {"string(//x[y] | //x[@id = '6'])", "''"},
        {"string((//x/@id)[1])", "'1'"},
        {"string((//x[y])[1]/@id)", "'1'"},
        {"string((//z//x | //q)[1]/@id)", "'9'"},
        {"string((//y/ancestor::x)[1]/@id)", "'1'"},
        {"string((/r/x/x)[1]/@id)", "'3'"},
        // Steps whose every match follows its input node: the earliest of all.
        {"local-name(//y/following::*)", "'y'"},
        {"local-name(//x[@id = '2']/following-sibling::*)", "'x'"},
        {"string(//x[@id = '3']/following::x/@id)", "'3b'"},
        {"string(//r/descendant::x[2]/@id)", "'2'"},
        {"string(//x/x[last()]/@id)", "'3b'"},
        {"string(//*/x[2]/@id)", "'2'"},
    };
    for (const Case &c : cases) {
        std::string got = same(c.expr);
        if (std::string(c.expected) != "number") {
            EXPECT_EQ(got, c.expected) << c.expr;
        }
    }
}

// A string() of the caller's that counts its argument: registered over
// the core name, it must still be handed the whole set.
void countingString(xmlXPathParserContextPtr p, int nargs) {
    double n = 0;
    if (nargs == 1) {
        xmlXPathObjectPtr o = valuePop(p);
        if (o && o->type == XML_XPATH_NODESET && o->nodeSet) n = o->nodeSet->nodeCount;
        xmlXPathFreeObject(o);
    }
    valuePush(p, xmlXPathNewFloat(n));
}

TEST_P(Plan, ReplacedFirstNodeFunctionsSeeTheWholeSet) {
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("string"), nullptr), 0);
    ASSERT_EQ(xmlXPathRegisterFunc(ctx, X("string"), countingString), 0);
    EXPECT_EQ(same("string(//y)"), "7");
    EXPECT_EQ(same("string(//x/@id)"), "10");  // p:x is not an x
}

const Setup kSetups[] = {
    {"Dictionary", 0, false},
    {"NoDictionary", XML_PARSE_NO_DICT, false},
    {"ContextDictionary", 0, true},
    {"NoDictionaryContextDictionary", XML_PARSE_NO_DICT, true},
    {"NoBlanks", XML_PARSE_DROP_BLANKS, false},
};

INSTANTIATE_TEST_SUITE_P(Docs, Plan, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<Setup> &i) { return std::string(i.param.name); });

}  // namespace
