/*
 * Exercises an XPath context in isolation, then the value stack and core functions that run on it.
 * The first tests fill the function, variable and namespace tables of a context, look entries up,
 * remove them and clear the tables, and also follow result objects through the context's cache.
 * The later tests skip expression parsing: a helper pushes arguments on a parser context's stack,
 * calls a library function directly and pops its single result. Objects handed to a table or the
 * stack change owner, while objects returned by lookups and pops must be freed by the test.
 */
#include <gtest/gtest.h>
#include <ostrel/runtime.h>
#include <ostrel/xpath.h>

#include <cmath>

#include "alloc_fail.hpp"
#include "tree_helper.hpp"
#include "xpath/xpath_internal.hpp"

using namespace xptest;

namespace {

struct Ctxt {
    xmlXPathContextPtr c;
    // A null document is accepted, so the table and cache tests can work on a context with no tree
    // behind it.
    explicit Ctxt(xmlDocPtr doc = nullptr) : c(xmlXPathNewContext(doc)) {}
    ~Ctxt() { xmlXPathFreeContext(c); }
};

void dummyFn(xmlXPathParserContextPtr, int) {}
// The condition groups as (name matches or data is set), so a non-null data makes the hook claim
// every name. The test registers it with null data; it then answers only for "hooked" and returns
// null otherwise, which sends the lookup on to the table.
xmlXPathFunction hookFn(void *data, const xmlChar *name, const xmlChar *) {
    return xmlStrEqual(name, X("hooked")) || data ? dummyFn : nullptr;
}

TEST(XPathContext, NewContextRegistersTheCoreFunctions) {
    Tree t;
    Ctxt ctx(t.doc());
    ASSERT_NE(ctx.c, nullptr);
    EXPECT_EQ(ctx.c->doc, t.doc());
    // Minus one marks size and position as unset. The last() test below relies on it: with the
    // size still at -1 the call fails instead of returning a number.
    EXPECT_EQ(ctx.c->contextSize, -1);
    EXPECT_EQ(ctx.c->proximityPosition, -1);
    EXPECT_EQ(xmlXPathFunctionLookup(ctx.c, X("count")), xmlXPathCountFunction);
    EXPECT_EQ(xmlXPathFunctionLookup(ctx.c, X("true")), xmlXPathTrueFunction);
    // Registering count again fails until it is removed.
    EXPECT_EQ(xmlXPathRegisterFunc(ctx.c, X("count"), dummyFn), -1);
    // A null function means removal. The first removal succeeds, the second finds nothing and
    // returns -1, and only then is the name free for dummyFn.
    EXPECT_EQ(xmlXPathRegisterFunc(ctx.c, X("count"), nullptr), 0);
    EXPECT_EQ(xmlXPathRegisterFunc(ctx.c, X("count"), nullptr), -1);
    EXPECT_EQ(xmlXPathRegisterFunc(ctx.c, X("count"), dummyFn), 0);
    EXPECT_EQ(xmlXPathFunctionLookup(ctx.c, X("count")), dummyFn);
    // The namespace URI is part of the key, so f in urn:x stays invisible to the plain lookup two
    // lines on.
    EXPECT_EQ(xmlXPathRegisterFuncNS(ctx.c, X("f"), X("urn:x"), dummyFn), 0);
    EXPECT_EQ(xmlXPathFunctionLookupNS(ctx.c, X("f"), X("urn:x")), dummyFn);
    EXPECT_EQ(xmlXPathFunctionLookup(ctx.c, X("f")), nullptr);
    EXPECT_EQ(xmlXPathRegisterFunc(nullptr, X("f"), dummyFn), -1);
    // The hook answers first.
    xmlXPathRegisterFuncLookup(ctx.c, hookFn, nullptr);
    EXPECT_EQ(xmlXPathFunctionLookup(ctx.c, X("hooked")), dummyFn);
    EXPECT_EQ(xmlXPathFunctionLookup(ctx.c, X("true")), xmlXPathTrueFunction);
    xmlXPathRegisteredFuncsCleanup(ctx.c);
    EXPECT_EQ(ctx.c->functions, nullptr);
    // The hook has no answer for "true" either, so a null here shows that the table entry is gone.
    EXPECT_EQ(xmlXPathFunctionLookup(ctx.c, X("true")), nullptr);
}

// Returns a new object on a match, so whoever did the lookup has to free it. The data pointer
// serves only as a switch: it is tested for null but not read.
xmlXPathObjectPtr varHook(void *data, const xmlChar *name, const xmlChar *) {
    if (data && xmlStrEqual(name, X("h"))) return xmlXPathNewFloat(42);
    return nullptr;
}

TEST(XPathContext, VariablesAreCopiedOutAndOwnedByTheTable) {
    Ctxt ctx;
    // The table takes over the value passed in, so the test keeps no pointer to it and does not
    // free it.
    EXPECT_EQ(xmlXPathRegisterVariable(ctx.c, X("v"), xmlXPathNewCString("one")), 0);
    EXPECT_EQ(xmlXPathRegisterVariable(ctx.c, X("v"), xmlXPathNewCString("two")), 0);  // frees "one"
    xmlXPathObjectPtr got = xmlXPathVariableLookup(ctx.c, X("v"));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(S(got->stringValue), "two");
    xmlXPathObjectPtr again = xmlXPathVariableLookup(ctx.c, X("v"));
    // Both results are alive at this point, so different addresses prove that the lookup hands out
    // separate copies. Each one needs its own free.
    EXPECT_NE(got, again);
    xmlXPathFreeObject(got);
    xmlXPathFreeObject(again);
    EXPECT_EQ(xmlXPathRegisterVariableNS(ctx.c, X("v"), X("urn:x"), xmlXPathNewFloat(1)), 0);
    xmlXPathObjectPtr ns = xmlXPathVariableLookupNS(ctx.c, X("v"), X("urn:x"));
    EXPECT_EQ(ns->numberValue, 1);
    xmlXPathFreeObject(ns);
    // A null value removes the variable. Asking again returns -1 because there is nothing left to
    // remove, the same convention as for functions.
    EXPECT_EQ(xmlXPathRegisterVariable(ctx.c, X("v"), nullptr), 0);
    EXPECT_EQ(xmlXPathRegisterVariable(ctx.c, X("v"), nullptr), -1);
    EXPECT_EQ(xmlXPathVariableLookup(ctx.c, X("v")), nullptr);

    // With a hook, the plain lookup asks only the hook; the NS lookup falls
    // back to the table when the hook has no answer.
    xmlXPathRegisterVariable(ctx.c, X("w"), xmlXPathNewFloat(7));
    int on = 1;
    xmlXPathRegisterVariableLookup(ctx.c, varHook, &on);
    xmlXPathObjectPtr h = xmlXPathVariableLookup(ctx.c, X("h"));
    EXPECT_EQ(h->numberValue, 42);
    xmlXPathFreeObject(h);
    EXPECT_EQ(xmlXPathVariableLookup(ctx.c, X("w")), nullptr);
    // A null URI names the same entry that the plain registration created, which is how this call
    // reaches w.
    xmlXPathObjectPtr w = xmlXPathVariableLookupNS(ctx.c, X("w"), nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->numberValue, 7);
    xmlXPathFreeObject(w);
    xmlXPathRegisteredVariablesCleanup(ctx.c);
    EXPECT_EQ(ctx.c->variables, nullptr);
}

TEST(XPathContext, NamespacePrefixes) {
    Ctxt ctx;
    Tree t;
    xmlNsPtr given = t.nsDef(nullptr, "p", "urn:given");
    // The xml prefix resolves although nothing was registered for it.
    EXPECT_EQ(S(xmlXPathNsLookup(ctx.c, X("xml"))), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(xmlXPathNsLookup(ctx.c, X("p")), nullptr);
    EXPECT_EQ(xmlXPathRegisterNs(ctx.c, X(""), X("urn:x")), -1);
    EXPECT_EQ(xmlXPathRegisterNs(ctx.c, nullptr, X("urn:x")), -1);
    EXPECT_EQ(xmlXPathRegisterNs(ctx.c, X("p"), X("urn:one")), 0);
    // Registering a bound prefix again replaces its URI and succeeds, unlike a function name,
    // which must be removed first.
    EXPECT_EQ(xmlXPathRegisterNs(ctx.c, X("p"), X("urn:two")), 0);
    EXPECT_EQ(S(xmlXPathNsLookup(ctx.c, X("p"))), "urn:two");
    // A single pointer stands in for the array, so the count must be 1. The array is borrowed from
    // this stack frame; clearing both fields afterwards makes the registered table visible again,
    // still holding urn:two until the null URI removes it.
    ctx.c->namespaces = &given;  // the caller's array comes first
    ctx.c->namespaceCount = 1;
    EXPECT_EQ(S(xmlXPathNsLookup(ctx.c, X("p"))), "urn:given");
    ctx.c->namespaces = nullptr;
    ctx.c->namespaceCount = 0;
    EXPECT_EQ(xmlXPathRegisterNs(ctx.c, X("p"), nullptr), 0);
    EXPECT_EQ(xmlXPathNsLookup(ctx.c, X("p")), nullptr);
    xmlXPathRegisterNs(ctx.c, X("q"), X("urn:q"));
    xmlXPathRegisteredNsCleanup(ctx.c);
    EXPECT_EQ(xmlXPathNsLookup(ctx.c, X("q")), nullptr);
}

TEST(XPathContext, CacheSettingsAndReuse) {
    using namespace ostrel::xpath;
    Ctxt ctx;
    EXPECT_EQ(xmlXPathContextSetCache(nullptr, 1, 0, 0), -1);
    EXPECT_EQ(xmlXPathContextSetCache(ctx.c, 1, 5, 1), 0);  // options: maxima stay
    ASSERT_NE(ctx.c->cache, nullptr);
    EXPECT_EQ(ctx.c->cache->maxNodeset, 100);
    EXPECT_EQ(ctx.c->cache->maxMisc, 100);
    EXPECT_EQ(xmlXPathContextSetCache(ctx.c, 1, 5, 0), 0);
    EXPECT_EQ(ctx.c->cache->maxString, 5);
    // Minus one brings a maximum back to its default: the 5 set just above becomes 100 again.
    EXPECT_EQ(xmlXPathContextSetCache(ctx.c, 1, -1, 0), 0);
    EXPECT_EQ(ctx.c->cache->maxNumber, 100);

    EXPECT_EQ(xmlXPathContextSetCache(ctx.c, 1, 1, 0), 0);  // one entry per list
    xmlXPathObjectPtr n = xmlXPathNewFloat(1), m = xmlXPathNewFloat(5);
    releaseObject(ctx.c, n);  // the number list
    releaseObject(ctx.c, m);  // full: the misc list
    // The recycled object still carried 1, so checking for 2 proves that the value is rewritten on
    // reuse.
    xmlXPathObjectPtr n2 = cacheNewFloat(ctx.c, 2);
    EXPECT_EQ(n2, n);  // recycled
    EXPECT_EQ(n2->numberValue, 2);
    // An entry on the misc list can change type: m went in as a number and comes out as a boolean.
    xmlXPathObjectPtr b = cacheNewBoolean(ctx.c, 1);  // from the misc list
    EXPECT_EQ(b, m);
    EXPECT_EQ(b->type, XML_XPATH_BOOLEAN);
    EXPECT_EQ(b->boolValue, 1);
    releaseObject(ctx.c, n2);
    releaseObject(ctx.c, b);

    Tree t;
    xmlNodePtr e = t.elem(nullptr, "e");
    xmlXPathObjectPtr set = cacheNewNodeSet(ctx.c, e);
    // Remembered only for comparing addresses, since the set belongs to its object and goes back
    // to the cache with it.
    xmlNodeSetPtr kept = set->nodeSet;
    releaseObject(ctx.c, set);
    xmlXPathObjectPtr set2 = cacheNewNodeSet(ctx.c, e);
    EXPECT_EQ(set2, set);
    EXPECT_EQ(set2->nodeSet, kept);  // the small set travels with the object
    EXPECT_EQ(set2->nodeSet->nodeCount, 1);
    // A set over 40 slots is not kept with its object.
    for (int i = 0; i < 50; ++i) xmlXPathNodeSetAddUnique(set2->nodeSet, e);
    // Raising the maxima first makes sure that a full list is not the reason for the outcome. The
    // set now has 1 + 50 = 51 entries, over the 40 slots, so the object loses its set and goes to
    // the misc list although the node-set list has room.
    EXPECT_EQ(xmlXPathContextSetCache(ctx.c, 1, 10, 0), 0);
    releaseObject(ctx.c, set2);
    EXPECT_EQ(ctx.c->cache->nodesetObjects->count, 0);
    EXPECT_EQ(ctx.c->cache->miscObjects->count, 1);
    EXPECT_EQ(ctx.c->cache->miscObjects->items[0], set);

    xmlXPathObjectPtr s = cacheNewString(ctx.c, X("str"));
    EXPECT_EQ(S(s->stringValue), "str");
    xmlXPathObjectPtr copy = cacheObjectCopy(ctx.c, s);
    EXPECT_EQ(S(copy->stringValue), "str");
    releaseObject(ctx.c, s);
    releaseObject(ctx.c, copy);
    // Switching the cache off drops it whole. The string and its copy were released before this,
    // so the test holds no cached object any more.
    EXPECT_EQ(xmlXPathContextSetCache(ctx.c, 0, 0, 0), 0);
    EXPECT_EQ(ctx.c->cache, nullptr);
}

// The body runs again and again with allocations failing, so every call in it must cope with the
// failure of an earlier one. Return values are ignored on purpose: what counts is that no run
// leaks.
TEST(XPathContext, CreationFailsCleanlyWithoutMemory) {
    auto r = ostrel::test::allocFailSweep([](size_t) {
        xmlXPathContextPtr c = xmlXPathNewContext(nullptr);
        if (c) {
            xmlXPathContextSetCache(c, 1, 10, 0);
            xmlXPathRegisterNs(c, X("p"), X("urn:p"));
            // When the float cannot be allocated this passes null, which is a removal request for
            // a missing variable, and the lookup below then yields null as well.
            xmlXPathRegisterVariable(c, X("v"), xmlXPathNewFloat(3));
            xmlXPathFreeObject(xmlXPathVariableLookup(c, X("v")));
        }
        xmlXPathFreeContext(c);
    });
    // Guards against a sweep that ends after a few runs and would pass without having tested much.
    EXPECT_GT(r.runs, 5u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
    EXPECT_EQ(r.lastErrorCode, 2);
}

// ---- the stack and the core functions ------------------------------------------

struct Eval {
    // Members are built in this order because the context needs the document and the parser
    // context needs the context. Teardown runs backwards: the destructor body frees p first, then
    // ctx and t follow.
    Tree t;
    Ctxt ctx{t.doc()};
    xmlXPathParserContextPtr p = xmlXPathNewParserContext(X(""), ctx.c);
    ~Eval() { xmlXPathFreeParserContext(p); }

    // Calls f with the given arguments pushed; returns the result popped
    // (owned by the caller) or NULL with p->error set.
    xmlXPathObjectPtr call(xmlXPathFunction f, std::initializer_list<xmlXPathObjectPtr> args) {
        // Clears what an earlier failing call left behind; otherwise the check after f would
        // report an old error.
        p->error = 0;
        // The first argument ends up deepest, so a function popping its arguments meets the last
        // one first. Pushing hands each object to the stack, and callers must build new ones for
        // every call.
        for (xmlXPathObjectPtr a : args) valuePush(p, a);
        f(p, static_cast<int>(args.size()));
        if (p->error) {
            while (p->valueCount) xmlXPathFreeObject(valuePop(p));
            return nullptr;
        }
        // A core function must replace its arguments by exactly one result.
        EXPECT_EQ(p->valueCount, 1);
        return valuePop(p);
    }
    double num(xmlXPathFunction f, std::initializer_list<xmlXPathObjectPtr> args) {
        xmlXPathObjectPtr r = call(f, args);
        // An impossible result for these tests, so an unexpected error shows up as a failed
        // comparison and not as a crash.
        if (!r) return -999;
        EXPECT_EQ(r->type, XML_XPATH_NUMBER);
        double x = r->numberValue;
        xmlXPathFreeObject(r);
        return x;
    }
};

TEST(XPathStack, PushPopAndTheFrame) {
    Eval e;
    EXPECT_EQ(valuePop(e.p), nullptr);
    // The return value is the index of the new slot: 0 for the first value, 1 for the second.
    EXPECT_EQ(valuePush(e.p, xmlXPathNewFloat(1)), 0);
    EXPECT_EQ(valuePush(e.p, xmlXPathNewFloat(2)), 1);
    EXPECT_EQ(e.p->value->numberValue, 2);
    // Both values now lie below the frame, so a pop must fail although the stack is not empty. The
    // frame goes back to 0 before the stack is used again.
    e.p->valueFrame = 2;
    EXPECT_EQ(valuePop(e.p), nullptr);  // below the caller's frame
    EXPECT_EQ(e.p->error, XML_XPATH_ERR_STACK);
    e.p->valueFrame = 0;
    e.p->error = 0;
    // Null counts as the result of a failed allocation, so the push reports a memory error and
    // stores nothing. That is why the count below is 2 + 30 = 32.
    EXPECT_EQ(valuePush(e.p, nullptr), -1);
    EXPECT_EQ(e.p->error, XML_XPATH_ERR_MEMORY);
    e.p->error = 0;
    for (int i = 0; i < 30; ++i) valuePush(e.p, xmlXPathNewBoolean(i & 1));
    EXPECT_EQ(e.p->valueCount, 32);
    // The last three pushes were for i = 27, 28 and 29, that is true, false, true. Popping in
    // reverse gives 1, then 0, then "true".
    EXPECT_EQ(xmlXPathPopBoolean(e.p), 1);
    EXPECT_EQ(xmlXPathPopNumber(e.p), 0);  // false as a number
    EXPECT_EQ(Take(xmlXPathPopString(e.p)), "true");
    // Left on the stack: released with the parser context.
}

TEST(XPathStack, PopFunctionsCheckTheTop) {
    Eval e;
    EXPECT_EQ(xmlXPathPopNodeSet(e.p), nullptr);
    EXPECT_EQ(e.p->error, XML_XPATH_ERR_INVALID_OPERAND);
    valuePush(e.p, xmlXPathNewFloat(1));
    EXPECT_EQ(xmlXPathPopNodeSet(e.p), nullptr);
    EXPECT_EQ(e.p->error, XML_XPATH_ERR_INVALID_TYPE);
    EXPECT_EQ(xmlXPathPopExternal(e.p), nullptr);
    // The float refused by both typed pops is still on the stack and has to be taken off here.
    xmlXPathFreeObject(valuePop(e.p));
    int token;
    valuePush(e.p, xmlXPathWrapExternal(&token));
    EXPECT_EQ(xmlXPathPopExternal(e.p), &token);
    xmlNodePtr r = e.t.elem(nullptr, "r");
    valuePush(e.p, xmlXPathNewNodeSet(r));
    xmlNodeSetPtr set = xmlXPathPopNodeSet(e.p);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nodes[0], r);
    // The pop detaches the set from its wrapping object, so the set alone is freed.
    xmlXPathFreeNodeSet(set);
    e.p->error = 0;
    // Zero is also a valid answer, so only the error field tells an empty stack from false. It was
    // cleared just before for that reason.
    EXPECT_EQ(xmlXPathPopBoolean(e.p), 0);
    EXPECT_EQ(e.p->error, XML_XPATH_ERR_INVALID_OPERAND);
}

TEST(XPathCore, NumberFunctions) {
    Eval e;
    // Halves round towards positive infinity: 2.5 gives 3, but -2.5 gives -2 and -1.5 gives -1.
    // Inputs from -0.5 up to zero give negative zero.
    struct Case {
        double in, out;
    } rounds[] = {{2.5, 3}, {-2.5, -2}, {-0.4, -0.0}, {0.4, 0}, {-0.5, -0.0}, {1.49, 1}, {-1.5, -1}};
    for (const Case &c : rounds) {
        double got = e.num(xmlXPathRoundFunction, {xmlXPathNewFloat(c.in)});
        EXPECT_EQ(got, c.out) << c.in;
        // Negative and positive zero compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(got), std::signbit(c.out)) << c.in;
    }
    EXPECT_TRUE(std::isnan(e.num(xmlXPathRoundFunction, {xmlXPathNewFloat(xmlXPathNAN)})));
    EXPECT_EQ(e.num(xmlXPathFloorFunction, {xmlXPathNewCString("2.7")}), 2);
    EXPECT_EQ(e.num(xmlXPathCeilingFunction, {xmlXPathNewFloat(-2.7)}), -2);
    EXPECT_EQ(e.num(xmlXPathNumberFunction, {xmlXPathNewBoolean(1)}), 1);
    EXPECT_EQ(e.num(xmlXPathNumberFunction, {}), 0);  // no context node
    EXPECT_EQ(e.call(xmlXPathFloorFunction, {}), nullptr);
    EXPECT_EQ(e.p->error, XML_XPATH_ERR_INVALID_ARITY);
}

TEST(XPathCore, NodeSetAndContextFunctions) {
    Eval e;
    xmlNodePtr r = e.t.elem(nullptr, "r");
    xmlNodePtr a = e.t.elem(r, "a");
    e.t.text(a, "3");
    xmlNodePtr b = e.t.elem(r, "b");
    e.t.text(b, "4.5");
    // Puts b in before a, against document order, so that string() below has to look for the first
    // node. It builds a new object per use because the called function consumes its argument.
    auto both = [&] {
        xmlXPathObjectPtr o = xmlXPathNewNodeSet(b);
        xmlXPathNodeSetAdd(o->nodeSet, a);
        return o;
    };
    EXPECT_EQ(e.num(xmlXPathCountFunction, {both()}), 2);
    EXPECT_EQ(e.num(xmlXPathSumFunction, {both()}), 7.5);
    EXPECT_EQ(e.call(xmlXPathCountFunction, {xmlXPathNewCString("x")}), nullptr);
    EXPECT_EQ(e.p->error, XML_XPATH_ERR_INVALID_TYPE);

    xmlXPathObjectPtr s = e.call(xmlXPathStringFunction, {both()});
    EXPECT_EQ(S(s->stringValue), "3");  // first in document order
    xmlXPathFreeObject(s);
    // Five bytes but three characters, since each accented letter takes two bytes in UTF-8.
    EXPECT_EQ(e.num(xmlXPathStringLengthFunction, {xmlXPathNewCString("\xC3\xA9t\xC3\xA9")}), 3);
    e.ctx.c->node = r;
    // Without an argument the function uses the context node. The string value of r joins "3" and
    // "4.5" to "34.5", four characters long, which number() then reads as 34.5.
    EXPECT_EQ(e.num(xmlXPathStringLengthFunction, {}), 4);
    EXPECT_EQ(e.num(xmlXPathNumberFunction, {}), 34.5);

    EXPECT_EQ(e.call(xmlXPathLastFunction, {}), nullptr);
    EXPECT_EQ(e.p->error, XML_XPATH_ERR_INVALID_CONTEXT_SIZE);
    e.ctx.c->contextSize = 4;
    e.ctx.c->proximityPosition = 2;
    EXPECT_EQ(e.num(xmlXPathLastFunction, {}), 4);
    EXPECT_EQ(e.num(xmlXPathPositionFunction, {}), 2);

    // An empty node set converts to false, so not() turns it into true.
    xmlXPathObjectPtr t = e.call(xmlXPathNotFunction, {xmlXPathNewNodeSet(nullptr)});
    EXPECT_EQ(t->type, XML_XPATH_BOOLEAN);
    EXPECT_EQ(t->boolValue, 1);
    xmlXPathFreeObject(t);
    xmlXPathObjectPtr f = e.call(xmlXPathBooleanFunction, {xmlXPathNewCString("")});
    EXPECT_EQ(f->boolValue, 0);
    xmlXPathFreeObject(f);
}

}  // namespace
