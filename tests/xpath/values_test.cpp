/*
 * Checks XPath values without evaluating an expression: numbers to text and back, casts between
 * the types, string values of nodes, and how objects are copied and freed. The Cast functions read
 * their argument and leave it to the test, while the Convert functions consume it and return the
 * object to use from then on. Strings made by the library go through Take, directly or by way of
 * numStr, so that they are freed. Trees come from the helper and must outlive the objects that
 * refer to them.
 */
#include <gtest/gtest.h>
#include <ostrel/runtime.h>
#include <ostrel/xpath.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "alloc_fail.hpp"
#include "tree_helper.hpp"

using namespace xptest;

namespace {

std::string numStr(double x) { return Take(xmlXPathCastNumberToString(x)); }

TEST(XPathNumbers, SpecialValuesHaveTheirBitPatterns) {
    // The bits are copied out because NaN is unequal even to itself, so a comparison of doubles
    // could not check it.
    uint64_t bits;
    std::memcpy(&bits, &xmlXPathNAN, 8);
    EXPECT_EQ(bits, 0x7FF8000000000000ULL);
    std::memcpy(&bits, &xmlXPathPINF, 8);
    // Only the upper half is compared; it holds the sign and the exponent, which differ between
    // the two infinities in the top bit alone.
    EXPECT_EQ(bits >> 32, 0x7FF00000ULL);
    std::memcpy(&bits, &xmlXPathNINF, 8);
    EXPECT_EQ(bits >> 32, 0xFFF00000ULL);
    EXPECT_EQ(xmlXPathIsNaN(xmlXPathNAN), 1);
    EXPECT_EQ(xmlXPathIsNaN(1.0), 0);
    EXPECT_EQ(xmlXPathIsInf(xmlXPathPINF), 1);
    EXPECT_EQ(xmlXPathIsInf(xmlXPathNINF), -1);
    // Close to the largest double but still finite.
    EXPECT_EQ(xmlXPathIsInf(1e308), 0);
}

// The rows sit on both sides of the switch to exponent form: 2147483646 is written out but
// 2147483647 is not, and 0.00001 is but 0.000009 is not. Fractions keep 15 significant digits, so
// 0.1 + 0.2, which is slightly above 0.3, prints as "0.3".
TEST(XPathNumbers, NumberToStringTable) {
    struct Case {
        double x;
        const char *s;
    } cases[] = {
        {0.5, "0.5"},
        {123.456, "123.456"},
        {1e10, "1e+10"},
        {2147483647.0, "2.147483647e+09"},
        {2147483646.0, "2147483646"},
        {-2147483647.0, "-2147483647"},
        {-2147483648.0, "-2.147483648e+09"},
        {3e9, "3e+09"},
        {0.000001, "1e-06"},
        {0.00001, "0.00001"},
        {9e-6, "9e-06"},
        {-1.5, "-1.5"},
        {1234567890.0, "1234567890"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.1 + 0.2, "0.3"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {1e9, "1000000000"},
        {1000000000.5, "1.0000000005e+09"},
        {100, "100"},
        {-0.25, "-0.25"},
        {xmlXPathNAN, "NaN"},
        {xmlXPathPINF, "Infinity"},
        {xmlXPathNINF, "-Infinity"},
        {0.0, "0"},
        {-0.0, "0"},
    };
    for (const Case &c : cases) EXPECT_EQ(numStr(c.x), c.s) << c.x;
}

// White space around the number is allowed, inside it is not. A leading plus gives NaN, while an
// exponent letter with no digits after it is dropped, so "1e" is 1.
TEST(XPathNumbers, StringToNumberEdgeInputs) {
    struct Case {
        const char *s;
        double x;  // NaN means NaN expected
    } cases[] = {
        {" 12 ", 12},
        {"\t\n\r12\r", 12},
        {"+1", NAN},
        {".", NAN},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"1e", 1},
        {"1e+2", 100},
        {"1 2", NAN},
        {"", NAN},
        {"   ", NAN},
        {"-", NAN},
        {" - ", NAN},
        {"-.", NAN},
        {"-x", NAN},
        {"-3.25", -3.25},
        {"abc", NAN},
        {"12abc", NAN},
        {"0.1", 0.1},
        {"1e400", INFINITY},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    for (const Case &c : cases) {
        double got = xmlXPathStringEvalNumber(X(c.s));
        // NaN and infinity need branches of their own: NaN equals nothing, and the difference of
        // two infinities is NaN, which no tolerance accepts.
        if (std::isnan(c.x))
            EXPECT_TRUE(std::isnan(got)) << "'" << c.s << "' gave " << got;
        else if (std::isinf(c.x))
            EXPECT_EQ(got, c.x) << "'" << c.s << "'";
        else  // digits accumulate in double precision, as the rules say
            EXPECT_NEAR(got, c.x, std::fabs(c.x) * 1e-15) << "'" << c.s << "'";
    }
    // Null gives 0, while an empty string gives NaN.
    EXPECT_EQ(xmlXPathStringEvalNumber(nullptr), 0);
    // Zeros right after the point do not count toward the 20 fraction digits.
    std::string tiny = "." + std::string(26, '0') + "1";
    // The 1 follows 26 zeros and so stands in the 27th decimal place; counting the zeros toward
    // the limit would lose it.
    EXPECT_DOUBLE_EQ(xmlXPathStringEvalNumber(X(tiny.c_str())), 1e-27);
    // Digits past the twentieth significant fraction digit are skipped.
    EXPECT_NEAR(xmlXPathStringEvalNumber(X("0.123456789012345678901999")),
                0.12345678901234567890, 1e-16);
    // -0 and 0 compare equal, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(xmlXPathStringEvalNumber(X("-0"))));
}

// Selects a comma-decimal numeric locale: an installed one, or one built
// with localedef into the build tree.  false when neither works.
bool commaLocale() {
    // A successful call both finds the locale and selects it, so the first installed name wins.
    for (const char *n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, n)) return true;
    // glibc remembers a failed lookup, so the locale is built before the
    // first attempt to select it from there.
    std::string dir = std::string(OSTREL_BINARY_DIR) + "/xpath-locale";
    // The result stays in the build tree, so localedef runs only while it is not there yet.
    if (!std::filesystem::exists(dir + "/de_DE.UTF-8")) {
        std::string cmd = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                          "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return false;
    }
    // Replaces any earlier value and stays set for the rest of the process.
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(XPathNumbers, FormattingIgnoresTheProcessLocale) {
    if (!commaLocale()) GTEST_SKIP() << "no comma-decimal locale available";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the host's printf does use the comma
    EXPECT_EQ(numStr(0.5), "0.5");
    EXPECT_EQ(numStr(1e10), "1e+10");
    EXPECT_EQ(numStr(-1234.5678), "-1234.5678");
    EXPECT_EQ(numStr(1.0 / 3.0), "0.333333333333333");
    EXPECT_DOUBLE_EQ(xmlXPathStringEvalNumber(X("2.5")), 2.5);
    EXPECT_TRUE(std::isnan(xmlXPathStringEvalNumber(X("2,5"))));
    // The locale belongs to the whole process, so later tests would format with a comma. The
    // checks above are EXPECTs, which do not return early, so this line is reached even when they
    // fail.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(XPathCasts, BooleanNumberAndStringOfEachType) {
    xmlXPathObjectPtr t = xmlXPathNewBoolean(7);
    EXPECT_EQ(t->boolValue, 1);
    EXPECT_EQ(Take(xmlXPathCastToString(t)), "true");
    EXPECT_EQ(xmlXPathCastToNumber(t), 1.0);
    xmlXPathObjectPtr n = xmlXPathNewFloat(0);
    EXPECT_EQ(xmlXPathCastToBoolean(n), 0);
    // Changes the object in place to reuse it: NaN is false just like 0, and -2 is true.
    n->numberValue = xmlXPathNAN;
    EXPECT_EQ(xmlXPathCastToBoolean(n), 0);
    n->numberValue = -2;
    EXPECT_EQ(xmlXPathCastToBoolean(n), 1);
    xmlXPathObjectPtr s = xmlXPathNewString(nullptr);
    EXPECT_EQ(S(s->stringValue), "");
    EXPECT_EQ(xmlXPathCastToBoolean(s), 0);
    EXPECT_TRUE(std::isnan(xmlXPathCastToNumber(s)));
    xmlXPathObjectPtr e = xmlXPathNewNodeSet(nullptr);
    EXPECT_EQ(xmlXPathCastToBoolean(e), 0);
    EXPECT_EQ(Take(xmlXPathCastToString(e)), "");
    EXPECT_TRUE(std::isnan(xmlXPathCastToNumber(e)));
    // A null object casts like an empty node set: false, NaN and an empty string.
    EXPECT_EQ(xmlXPathCastToBoolean(nullptr), 0);
    EXPECT_TRUE(std::isnan(xmlXPathCastToNumber(nullptr)));
    EXPECT_EQ(Take(xmlXPathCastToString(nullptr)), "");
    for (auto *o : {t, n, s, e}) xmlXPathFreeObject(o);
}

TEST(XPathCasts, NodeSetStringSortsTheSetFirst) {
    Tree t;
    xmlNodePtr r = t.elem(nullptr, "r");
    xmlNodePtr a = t.elem(r, "a");
    t.text(a, "first");
    xmlNodePtr b = t.elem(r, "b");
    t.text(b, "2");
    // b goes in before a, against document order. Without sorting, the string would be "2" instead
    // of "first".
    xmlNodeSetPtr set = xmlXPathNodeSetCreate(b);
    xmlXPathNodeSetAdd(set, a);
    EXPECT_EQ(Take(xmlXPathCastNodeSetToString(set)), "first");
    EXPECT_EQ(set->nodes[0], a);  // left sorted
    EXPECT_TRUE(std::isnan(xmlXPathCastNodeSetToNumber(set)));
    EXPECT_EQ(xmlXPathCastNodeToNumber(b), 2);
    xmlXPathFreeNodeSet(set);
}

TEST(XPathCasts, StringValuesFollowTheContentRules) {
    Tree t;
    xmlNodePtr r = t.elem(nullptr, "r");
    t.text(r, "a");
    xmlNodePtr e = t.elem(r, "e");
    t.text(e, "b");
    t.comment(r, "not text");
    t.text(r, "c", XML_CDATA_SECTION_NODE);
    xmlNodePtr at = t.attr(r, "x", "v");
    // An entity reference contributes its declaration's content.
    xmlNodePtr ref = t.elem(r, "ent");
    // The helper builds no entity references, so an element is turned into one by hand.
    ref->type = XML_ENTITY_REF_NODE;
    auto *decl = static_cast<xmlNodePtr>(std::calloc(1, sizeof(xmlNode)));
    decl->type = XML_ENTITY_DECL;
    ref->children = decl;
    Tree et;
    xmlNodePtr holder = et.elem(nullptr, "h");
    et.text(holder, "&");
    // The declaration borrows the text node of the second tree, which still frees it.
    decl->children = holder->children;
    // "a", then "b" from inside e, "c" from the CDATA section and "&" through the reference. The
    // comment adds nothing here, though asked directly it returns its own text.
    EXPECT_EQ(Take(xmlXPathCastNodeToString(r)), "abc&");
    EXPECT_EQ(Take(xmlXPathCastNodeToString(t.docNode())), "abc&");
    EXPECT_EQ(Take(xmlXPathCastNodeToString(at)), "v");
    EXPECT_EQ(Take(xmlXPathCastNodeToString(r->children->next->next)), "not text");
    EXPECT_EQ(Take(xmlXPathCastNodeToString(ref)), "&");
    EXPECT_EQ(Take(xmlXPathCastNodeToString(nullptr)), "");
    // Unlinked before the declaration is freed, so the tree is not left pointing at it. The helper
    // never tracked it, hence the free by hand.
    ref->children = nullptr;
    std::free(decl);
}

TEST(XPathObjects, ConvertConsumesAndKeepsTheSameType) {
    xmlXPathObjectPtr b = xmlXPathNewBoolean(1);
    // The type already fits, so the same object comes back and stays valid; the next call consumes
    // it.
    EXPECT_EQ(xmlXPathConvertBoolean(b), b);
    xmlXPathObjectPtr s = xmlXPathConvertString(b);
    EXPECT_EQ(s->type, XML_XPATH_STRING);
    EXPECT_EQ(S(s->stringValue), "true");
    xmlXPathObjectPtr n = xmlXPathConvertNumber(s);
    // The text "true" is not a number, so it becomes NaN, and NaN becomes false: the chain starts
    // with 1 and ends with 0.
    EXPECT_TRUE(std::isnan(n->numberValue));
    xmlXPathObjectPtr b2 = xmlXPathConvertBoolean(n);
    EXPECT_EQ(b2->boolValue, 0);
    xmlXPathFreeObject(b2);
    // Converting null gives 0, unlike xmlXPathCastToNumber, which gives NaN for it.
    xmlXPathObjectPtr z = xmlXPathConvertNumber(nullptr);
    EXPECT_EQ(z->numberValue, 0);
    xmlXPathFreeObject(z);
    xmlXPathObjectPtr e = xmlXPathConvertString(nullptr);
    EXPECT_EQ(S(e->stringValue), "");
    xmlXPathFreeObject(e);
}

TEST(XPathObjects, CopyNeverOwnsNodesAndCopiesNamespaceNodes) {
    Tree t;
    xmlNodePtr r = t.elem(nullptr, "r");
    xmlNsPtr ns = t.nsDef(r, "p", "urn:p");
    xmlXPathObjectPtr o = xmlXPathNewNodeSet(r);
    xmlXPathNodeSetAddNs(o->nodeSet, r, ns);
    o->boolValue = 1;  // pretend it owns its nodes...
    xmlXPathObjectPtr c = xmlXPathObjectCopy(o);
    EXPECT_EQ(c->boolValue, 0);
    ASSERT_EQ(c->nodeSet->nodeCount, 2);
    EXPECT_EQ(c->nodeSet->nodes[0], r);
    // Ordinary nodes are shared between the sets, but a namespace node belongs to its set and is
    // duplicated. Contains still finds it, so it does not go by the pointer alone.
    EXPECT_NE(c->nodeSet->nodes[1], o->nodeSet->nodes[1]);
    EXPECT_TRUE(xmlXPathNodeSetContains(c->nodeSet, o->nodeSet->nodes[1]));
    // Must come before the free, which would otherwise release r although the tree owns it.
    o->boolValue = 0;  // ...but it does not: the tree is the helper's
    xmlXPathFreeObject(o);
    xmlXPathFreeObject(c);

    xmlXPathObjectPtr str = xmlXPathNewCString("x");
    xmlXPathObjectPtr sc = xmlXPathObjectCopy(str);
    EXPECT_NE(sc->stringValue, str->stringValue);
    EXPECT_EQ(S(sc->stringValue), "x");
    xmlXPathFreeObject(str);
    xmlXPathFreeObject(sc);
    EXPECT_EQ(xmlXPathObjectCopy(nullptr), nullptr);
}

TEST(XPathObjects, ValueTreeObjectFreesItsNodes) {
    // A detached fragment owned by the object.
    xmlNodePtr frag = xmlNewDocFragment(nullptr);
    // Made by the library rather than the helper, because freeing the object has to free these
    // nodes.
    xmlNodePtr e = xmlNewDocNode(nullptr, nullptr, X("e"), nullptr);
    xmlAddChild(frag, e);
    xmlAddChild(e, xmlNewText(X("hello")));
    xmlXPathObjectPtr vt = xmlXPathNewValueTree(frag);
    EXPECT_EQ(vt->type, XML_XPATH_VALUE_TREE);
    EXPECT_EQ(vt->user, frag);
    EXPECT_EQ(Take(xmlXPathCastToString(vt)), "hello");
    xmlXPathFreeObject(vt);  // ASan reports a leak if the nodes stay
}

TEST(XPathObjects, ConstructorsFailCleanlyWithoutMemory) {
    using ostrel::test::allocFailSweep;
    // Lives on the stack, which works because a node set only refers to it and does not free it.
    xmlNode node{};
    node.type = XML_ELEMENT_NODE;
    auto r = allocFailSweep([&](size_t) {
        xmlXPathFreeObject(xmlXPathNewString(X("abc")));
        xmlXPathFreeObject(xmlXPathNewNodeSet(&node));
        xmlXPathFreeObject(xmlXPathNewFloat(1));
        xmlFree(xmlXPathCastNumberToString(0.25));
        // When the inner constructor fails, the conversion receives null, so both steps are tried
        // without memory.
        xmlXPathFreeObject(xmlXPathConvertString(xmlXPathNewFloat(2)));
    });
    EXPECT_GT(r.runs, 4u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
    EXPECT_EQ(r.lastErrorCode, 2);
}

}  // namespace
