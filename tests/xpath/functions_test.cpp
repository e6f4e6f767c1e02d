// The core function library on edge inputs, id() with declared IDs,
// lang(), the name functions, escape-uri() and the registries.
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cmath>

#include "eval_helper.hpp"

using namespace xptest;

namespace {

// Fixture for the tests below: each test gets its own small document and an evaluation context on
// it. The elements r, n and l are made with no namespace, a is in urn:p and d in urn:d, so //n
// finds its nodes unprefixed while the other two need p:a and d:d. The inputs are chosen so that
// one document serves number, name and language tests.
class Functions : public EvalFixture {
protected:
    void SetUp() override {
        // The base set-up runs first, before the context is made and the prefixes are bound.
        EvalFixture::SetUp();
        xmlNsPtr xmlns = t.nsDef(nullptr, "xml", "http://www.w3.org/XML/1998/namespace");
        xmlNodePtr r = t.elem(nullptr, "r");
        xmlNsPtr p = t.nsDef(r, "p", "urn:p");
        xmlNsPtr dflt = t.nsDef(r, nullptr, "urn:d");
        // The two values meet in the expected results: the string value of r is 12.5, while the
        // sum over the n elements is 1 + 2.5 = 3.5.
        t.text(t.elem(r, "n"), "1");
        t.text(t.elem(r, "n"), "2.5");
        t.elem(r, "a", p);
        t.elem(r, "d", dflt);
        for (const char *lang : {"en", "EN", "en-US", "english"}) t.attr(t.elem(r, "l"), "lang", lang, xmlns);
        makeContext(t.doc());
        // Expressions resolve prefixes through the context, not through the declarations in the
        // document, so each one is bound again here. The document has urn:d as its default
        // namespace, yet a path must write d:d to reach it.
        xmlXPathRegisterNs(ctx, X("p"), X("urn:p"));
        xmlXPathRegisterNs(ctx, X("d"), X("urn:d"));
        xmlXPathRegisterNs(ctx, X("fn"), X("http://www.w3.org/2002/08/xquery-functions"));
    }
    // Owner of the document that the context works on, so it has to stay in place while a test
    // evaluates.
    Tree t;
};

// One expression and the text that eval is expected to return: strings stand in single quotes,
// numbers and booleans are bare, and an attribute node reads like @lang=english.
struct Case {
    const char *expr;
    const char *want;
};

TEST_F(Functions, StringFunctions) {
    // A substring keeps the positions p with p >= round(start) and p < round(start) +
    // round(length). For 1.5 and 2.6 that is 2 <= p < 5, hence 234; for 0 and 3 it is p < 3, hence
    // 12. Minus infinity plus infinity is NaN, which no position passes. Positions and lengths
    // count characters, so a two-byte letter is one. In translate the first mention of a letter
    // decides: 'aa' to 'xy' turns a into x. A percent sign without two hex digits after it is
    // itself escaped, as in x%254.
    const Case cases[] = {
        {"substring('12345', 1.5, 2.6)", "'234'"},
        {"substring('12345', 0, 3)", "'12'"},
        {"substring('12345', 0 div 0, 3)", "''"},
        {"substring('12345', 1, 0 div 0)", "''"},
        {"substring('12345', -42, 1 div 0)", "'12345'"},
        {"substring('12345', -1 div 0, 1 div 0)", "''"},
        {"substring('12345', 2)", "'2345'"},
        {"substring('12345', 9)", "''"},
        {"substring('h\xC3\xA9llo w\xC3\xB6rld', 2, 4)", "'\xC3\xA9llo'"},
        {"substring('\xE2\x82\xAC\xF0\x9F\x98\x80x', 2)", "'\xF0\x9F\x98\x80x'"},
        {"string-length('h\xC3\xA9llo')", "5"},
        {"string-length('')", "0"},
        {"translate('bar', 'abc', 'ABC')", "'BAr'"},
        {"translate('--aaa--', 'abc-', 'ABC')", "'AAA'"},
        {"translate('h\xC3\xA9llo', '\xC3\xA9', 'e')", "'hello'"},
        {"translate('abc', 'b', '\xC3\x9F')", "'a\xC3\x9F" "c'"},
        {"translate('abcabc', 'aa', 'xy')", "'xbcxbc'"},
        {"normalize-space('  a \t\n\r b  \t c ')", "'a b c'"},
        {"normalize-space('')", "''"},
        {"contains('abc', '')", "true"},
        {"contains('h\xC3\xA9llo', '\xC3\xA9l')", "true"},
        {"contains('abc', 'd')", "false"},
        {"starts-with('abc', '')", "true"},
        {"starts-with('abc', 'ab')", "true"},
        {"starts-with('ab', 'abc')", "false"},
        {"substring-before('abc', '')", "''"},
        {"substring-after('abc', '')", "'abc'"},
        {"substring-before('a/b/c', '/')", "'a'"},
        {"substring-after('a/b/c', '/')", "'b/c'"},
        {"substring-after('abc', 'x')", "''"},
        {"concat('a', 'b', 'c')", "'abc'"},
        {"concat('a', 1, true(), //n)", "'a1true1'"},
        {"string(1 div 0)", "'Infinity'"},
        {"string()", "'12.5'"},
        {"fn:escape-uri('a b/c', true())", "'a%20b%2Fc'"},
        {"fn:escape-uri('a b/c', false())", "'a%20b/c'"},
        {"fn:escape-uri('%41', true())", "'%41'"},
        {"fn:escape-uri('x%4', true())", "'x%254'"},
        {"fn:escape-uri('\xC3\xA9', false())", "'%C3%A9'"},
    };
    for (const Case &k : cases) EXPECT_EQ(eval(k.expr), k.want) << k.expr;
}

TEST_F(Functions, NumberAndBooleanFunctions) {
    // Ties round towards positive infinity, so 2.5 gives 3 but -2.5 gives -2. The sum converts the
    // string value of each node: //r is one node worth 12.5, and the l elements have no text, so
    // they turn the whole sum into NaN.
    const Case cases[] = {
        {"round(2.5)", "3"},
        {"round(-2.5)", "-2"},
        {"round(-0.4)", "0"},
        {"round(0 div 0)", "NaN"},
        {"round(1 div 0)", "Infinity"},
        {"floor(-1.5)", "-2"},
        {"ceiling(-1.5)", "-1"},
        {"floor(2)", "2"},
        {"ceiling(0.1)", "1"},
        {"sum(//n)", "3.5"},
        {"sum(//r)", "12.5"},
        {"sum(//n | //l)", "NaN"},
        {"sum(/none)", "0"},
        {"number('  12  ')", "12"},
        {"number('x')", "NaN"},
        {"number(true())", "1"},
        {"count(//n)", "2"},
        {"boolean('')", "false"},
        {"boolean(//n)", "true"},
        {"not(1)", "false"},
        {"not(/none)", "true"},
        {"true()", "true"},
        {"false()", "false"},
    };
    for (const Case &k : cases) EXPECT_EQ(eval(k.expr), k.want) << k.expr;
    // Negative zero prints as plain 0 and equals 0, so the text comparison above cannot tell it
    // apart; the sign bit is read from the result object itself.
    for (const char *e : {"round(-0.4)", "round(-0.5)", "ceiling(-0.5)"}) {
        xmlXPathObjectPtr o = xmlXPathEval(X(e), ctx);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->numberValue == 0 && std::signbit(o->numberValue)) << e;
        xmlXPathFreeObject(o);
    }
    // number() without a context node.
    ctx->node = nullptr;
    xmlXPathObjectPtr o = xmlXPathEval(X("number()"), ctx);
    // Having no node to convert gives 0 here, not the NaN that number('x') gives.
    EXPECT_EQ(describe(o), "0");
    xmlXPathFreeObject(o);
}

TEST_F(Functions, NameFunctionsAndLang) {
    // With a node set as argument the first node in document order counts, and a namespace node is
    // named by its prefix. The name of d:d is plain d, because the prefix comes from the document
    // and not from the expression. The language test ignores case and accepts a longer tag only
    // after a hyphen: 'en' matches en, EN and en-US but not english, hence 3.
    const Case cases[] = {
        {"name(//p:a)", "'p:a'"},
        {"local-name(//p:a)", "'a'"},
        {"namespace-uri(//p:a)", "'urn:p'"},
        {"name(//d:d)", "'d'"},
        {"namespace-uri(//d:d)", "'urn:d'"},
        {"name(/none)", "''"},
        {"local-name(/r/l[1]/@xml:lang)", "'lang'"},
        {"name(/r/l[1]/@xml:lang)", "'xml:lang'"},
        {"local-name(//p:a/namespace::p)", "'p'"},
        {"name(//p:a/namespace::p)", "'p'"},
        {"namespace-uri(/r/n[1]/text())", "''"},
        {"count(/r/l[lang('en')])", "3"},
        {"count(/r/l[lang('EN-us')])", "1"},
        {"count(/r/n[lang('en')])", "0"},
        {"/r/l[lang('english')]/@xml:lang", "@lang=english"},
    };
    for (const Case &k : cases) EXPECT_EQ(eval(k.expr), k.want) << k.expr;
    // The second argument is a path to the context node, which the forms without arguments work
    // on.
    EXPECT_EQ(eval("local-name()", "/r/n[1]"), "'n'");
    EXPECT_EQ(eval("name()", "//p:a"), "'p:a'");
}

TEST_F(Functions, ArgumentErrors) {
    // An expression that must fail and the error code it must leave. Invalid arity means a wrong
    // number of arguments; invalid type means the number was right but a node set was required.
    struct Fail {
        const char *expr;
        int code;
    } fails[] = {
        {"count('x')", XML_XPATH_ERR_INVALID_TYPE},
        {"concat('a')", XML_XPATH_ERR_INVALID_ARITY},
        {"substring('a')", XML_XPATH_ERR_INVALID_ARITY},
        {"translate('a', 'b')", XML_XPATH_ERR_INVALID_ARITY},
        {"sum(1)", XML_XPATH_ERR_INVALID_TYPE},
        {"local-name(1)", XML_XPATH_ERR_INVALID_TYPE},
        {"lang()", XML_XPATH_ERR_INVALID_ARITY},
        {"true(1)", XML_XPATH_ERR_INVALID_ARITY},
        {"escape-uri('a', true())", XML_XPATH_ERR_UNREGISTERED_FUNCTION},
    };
    for (const Fail &f : fails) EXPECT_EQ(failure(f.expr), f.code) << f.expr;
    // The loop ended on a different error, so both expressions are run again to make their message
    // the newest in the log.
    failure("count('x')");
    EXPECT_EQ(log.messages.back(), "Invalid type\n");
    failure("concat('a')");
    EXPECT_EQ(log.messages.back(), "Invalid number of arguments\n");
}

// Uses a document and context of its own, since the fixture's tree has no registered IDs.
TEST_F(Functions, IdFindsDeclaredElementsOnce) {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, X("r"), nullptr);
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), root);
    for (const char *id : {"a", "b", "c"}) {
        xmlNodePtr e = xmlNewChild(root, nullptr, X("e"), nullptr);
        xmlAttrPtr at = xmlNewProp(e, X("id"), X(id));
        // No DTD declares the attribute, so each one is registered by hand before id() can find
        // its element.
        ASSERT_NE(xmlAddID(nullptr, doc, X(id), at), nullptr);
    }
    xmlNodePtr refs = xmlNewChild(root, nullptr, X("refs"), X("c a"));
    ASSERT_NE(refs, nullptr);
    xmlXPathContextPtr c = xmlXPathNewContext(doc);
    c->node = root;
    // The argument is split at white space, unknown tokens such as zz are skipped, and a repeated
    // token yields its element once. Results come in document order: refs holds "c a", yet the
    // answer is a and then c.
    struct {
        const char *expr;
        const char *want;
    } cases[] = {
        {"id('a b a')", "e#a e#b"},
        {"id('  b\t\nzz a ')", "e#a e#b"},
        {"id(//refs)", "e#a e#c"},
        {"id('none')", ""},
        {"count(id('a b c'))", "3"},
        {"id('b')/@id", "@id=b"},
    };
    for (auto &k : cases) {
        xmlXPathObjectPtr o = xmlXPathEval(X(k.expr), c);
        EXPECT_EQ(describe(o), k.want) << k.expr;
        xmlXPathFreeObject(o);
    }
    // The context refers to the document and to root, so it goes first.
    xmlXPathFreeContext(c);
    xmlFreeDoc(doc);
}

// Variable hook that reads a double through data, so the caller must keep that double alive while
// the hook is set. A new object is made per call, and null means the name is unknown.
xmlXPathObjectPtr varHook(void *data, const xmlChar *name, const xmlChar *) {
    if (xmlStrEqual(name, X("hooked"))) return xmlXPathNewFloat(*static_cast<double *>(data));
    return nullptr;
}

TEST_F(Functions, RegistriesAndHooks) {
    // A core name cannot be registered twice until it is removed.
    EXPECT_EQ(xmlXPathRegisterFunc(ctx, X("count"), xmlXPathSumFunction), -1);
    // A null function removes the entry, which frees the name for the next registration.
    EXPECT_EQ(xmlXPathRegisterFunc(ctx, X("count"), nullptr), 0);
    EXPECT_EQ(failure("count(//n)"), XML_XPATH_ERR_UNREGISTERED_FUNCTION);
    EXPECT_EQ(xmlXPathRegisterFunc(ctx, X("count"), xmlXPathSumFunction), 0);
    // The name count now runs the sum function: 1 + 2.5 instead of 2 nodes.
    EXPECT_EQ(eval("count(//n)"), "3.5");

    double seven = 7;
    ASSERT_EQ(xmlXPathRegisterVariable(ctx, X("v"), xmlXPathNewFloat(1)), 0);
    xmlXPathRegisterVariableLookup(ctx, varHook, &seven);
    // The plain lookup asks the hook alone; the namespaced one falls back.
    xmlXPathObjectPtr o = xmlXPathVariableLookup(ctx, X("v"));
    EXPECT_EQ(o, nullptr);
    o = xmlXPathVariableLookupNS(ctx, X("v"), nullptr);
    EXPECT_EQ(describe(o), "1");
    xmlXPathFreeObject(o);
    EXPECT_EQ(eval("$hooked + 1"), "8");
    // While a hook is set, evaluation does not fall back to the registered v, so the hook's null
    // makes it undefined. Clearing the hook below brings the value 1 back.
    EXPECT_EQ(failure("$v"), XML_XPATH_ERR_UNDEFINED_VARIABLE);
    xmlXPathRegisterVariableLookup(ctx, nullptr, nullptr);
    EXPECT_EQ(eval("$v"), "1");

    // Namespace bindings: xml is always bound; removal unbinds.
    EXPECT_EQ(S(xmlXPathNsLookup(ctx, X("xml"))), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(xmlXPathRegisterNs(ctx, X("p"), nullptr), 0);
    // The document still declares p, but the expression no longer has a binding for it.
    EXPECT_EQ(failure("//p:a"), XML_XPATH_ERR_UNDEFINED_PREFIX);
    EXPECT_EQ(xmlXPathRegisterNs(ctx, X(""), X("urn:x")), -1);
}

}  // namespace
