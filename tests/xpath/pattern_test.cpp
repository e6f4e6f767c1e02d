/*
 * Compiles location patterns and checks the result in three ways: by its compiled form, by asking
 * about nodes of a hand-built tree, and by following a stream of push and pop events. Pat and
 * Stream own the library objects, so a test that leaves early through an ASSERT still frees them.
 * MatchDoc supplies the tree, and feed turns a short event list into stream calls and collects the
 * answers of the pushes. The last test repeats compiling and streaming while allocations fail.
 */
#include <gtest/gtest.h>
#include <ostrel/dict.h>
#include <ostrel/pattern.h>
#include <ostrel/runtime.h>

#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "tree_helper.hpp"

using namespace xptest;

namespace {

// Pairs of namespace name and then prefix, closed by a null. Prefix z is left out on purpose of
// the "z:a" row, while xml resolves without being listed here.
const xmlChar *kNs[] = {X("urn:p"), X("p"), X("urn:q"), X("q"), nullptr};

struct Pat {
    xmlPatternPtr p;
    Pat(const char *text, int flags = 0, xmlDictPtr dict = nullptr)
        : p(xmlPatterncompile(X(text), dict, flags, kNs)) {}
    // Runs for patterns that failed to compile too, so xmlFreePattern is also called with null.
    ~Pat() { xmlFreePattern(p); }
    operator xmlPatternPtr() const { return p; }
};

// The alternatives of a "|" pattern form a list linked through next, so its length is their
// number; null counts as 0.
int alternatives(xmlPatternPtr p) {
    int n = 0;
    for (; p; p = p->next) ++n;
    return n;
}

TEST(PatternCompile, CompileTable) {
    struct Case {
        const char *text;
        int flags;
        int alts;  // 0: must fail
        // Rows that must fail leave these out, since the loop goes on before reading them. A
        // maxDepth of -2 means no upper limit. So "a/@x" needs at least 2 levels either way, but
        // its maximum is -2 with flags 0 and exactly 2 with XML_PATTERN_XPATH. "/a|b" mixes an
        // anchored and a free alternative and gets -1 for the last three.
        int streamable = 0, minDepth = 0, maxDepth = 0, fromRoot = 0;
    } cases[] = {
        {"a|b", 0, 2, 1, 1, -2, 0},  // pattern semantics: any depth
        {"a||b", 0, 0},
        {"a|", 0, 1, 1, 1, -2, 0},
        {"|a", 0, 0},
        {"/", XML_PATTERN_XPATH, 0},
        {".", XML_PATTERN_XPATH, 1, 1, 0, 0, 0},
        {"//a", XML_PATTERN_XPATH, 1, 1, 1, -2, 1},
        {"/a|b", XML_PATTERN_XPATH, 2, 0, -1, -1, -1},
        {"/a|/b", XML_PATTERN_XPATH, 2, 1, 1, 1, 1},
        {"$x", XML_PATTERN_XPATH, 0},
        {"a/b/c", XML_PATTERN_XPATH, 1, 1, 3, 3, 0},
        {"a//b", 0, 1, 1, 2, -2, 0},
        {"a/@x", 0, 1, 1, 2, -2, 0},  // pattern semantics: any depth
        {"a/@x", XML_PATTERN_XPATH, 1, 1, 2, 2, 0},
        {"/", 0, 0},
        {"p:a", 0, 1, 1, 1, -2, 0},
        {"z:a", 0, 0},  // unbound prefix
        {"@xml:lang", 0, 1, 1, 1, -2, 0},
        {"p:*", XML_PATTERN_XPATH, 1, 1, 1, 1, 0},
        {"child::a", XML_PATTERN_XPATH, 1, 1, 1, 1, 0},
        {"child::*", XML_PATTERN_XPATH, 1, 1, 1, 1, 0},
        {"attribute::a", XML_PATTERN_XPATH, 1, 1, 1, 1, 0},
        {"foo::a", 0, 0},
        {"a*", 0, 0},
        {"a :b", 0, 0},
        {"p: b", 0, 0},
        {"a/", 0, 0},
        {".//", 0, 0},
        {" a / b ", XML_PATTERN_XPATH, 1, 1, 2, 2, 0},
        {"@a", XML_PATTERN_XSSEL, 0},
        {".//a", XML_PATTERN_XSSEL, 1, 1, 1, -2, 0},
        {"a//b", XML_PATTERN_XSSEL, 0},
        {"a//b", XML_PATTERN_XSFIELD, 0},
        {"./ /a", XML_PATTERN_XSSEL, 0},
        {"/a", XML_PATTERN_XSSEL, 0},
        {"@a", XML_PATTERN_XSFIELD, 1, 1, 1, 1, 0},
        {"a/b", XML_PATTERN_XSFIELD, 1, 1, 2, 2, 0},
        {".", XML_PATTERN_XSFIELD, 1, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        Pat p(c.text, c.flags);
        SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
        if (!c.alts) {
            EXPECT_EQ(p.p, nullptr);
            continue;
        }
        // Ends the whole test at the first row that wrongly fails to compile, so later rows are
        // then not tried.
        ASSERT_NE(p.p, nullptr);
        EXPECT_EQ(alternatives(p), c.alts);
        EXPECT_EQ(xmlPatternStreamable(p), c.streamable);
        EXPECT_EQ(xmlPatternMinDepth(p), c.minDepth);
        EXPECT_EQ(xmlPatternMaxDepth(p), c.maxDepth);
        EXPECT_EQ(xmlPatternFromRoot(p), c.fromRoot);
    }
    EXPECT_EQ(xmlPatterncompile(nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(xmlPatterncompile(X(""), nullptr, 0, nullptr), nullptr);
    // Queries without a pattern answer -1, which keeps a wrong call apart from a plain "no", which
    // is 0.
    EXPECT_EQ(xmlPatternStreamable(nullptr), -1);
    EXPECT_EQ(xmlPatternMatch(nullptr, nullptr), -1);
}

// The order is what results when each further alternative is linked in right behind the first: a,
// then a b, then a c b. Code that walks next must not expect the order of the text.
TEST(PatternCompile, AlternativesAreListedFirstThenLastToSecond) {
    Pat p("a|b|c");
    std::vector<std::string> names;
    for (xmlPatternPtr q = p; q; q = q->next) names.push_back(S(q->steps[0].value));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b"}));
}

TEST(PatternCompile, NamesComeFromTheDictionary) {
    xmlDictPtr dict = xmlDictCreate();
    {
        // The inner block ends the pattern's life before xmlDictFree, because the strings in its
        // steps belong to the dictionary.
        Pat p("p:a/@b", 0, dict);
        ASSERT_NE(p.p, nullptr);
        EXPECT_EQ(p.p->dict, dict);
        for (int i = 0; i < p.p->nbStep; ++i) {
            // Some steps carry no name and have a null value, which the dictionary cannot own.
            if (p.p->steps[i].value) {
                EXPECT_TRUE(xmlDictOwns(dict, p.p->steps[i].value));
            }
        }
    }
    xmlDictFree(dict);
}

// doc > r > a[@x, @xml:lang] > b ; r > c > b ; r > p:a ; r > a > a > c > b
struct MatchDoc {
    // Owns the records; the pointers below only borrow from it. Elements are appended to their
    // parent, so the order of the calls in the constructor is document order.
    Tree t;
    xmlNsPtr p, xmlns;
    xmlNodePtr r, a, x, lang, ab, c, cb, pa, a3, a4, c4, b4;
    MatchDoc() {
        r = t.elem(nullptr, "r");
        p = t.nsDef(r, "p", "urn:p");
        // Attached to no element: only the lang attribute refers to it.
        xmlns = t.nsDef(nullptr, "xml", "http://www.w3.org/XML/1998/namespace");
        a = t.elem(r, "a");
        x = t.attr(a, "x", "1");
        lang = t.attr(a, "lang", "en", xmlns);
        ab = t.elem(a, "b");
        c = t.elem(r, "c");
        cb = t.elem(c, "b");
        // Shares its local name with a, so only the namespace can tell the rows for "a" and "p:a"
        // apart.
        pa = t.elem(r, "a", p);
        a3 = t.elem(r, "a");
        a4 = t.elem(a3, "a");
        c4 = t.elem(a4, "c");
        b4 = t.elem(c4, "b");
    }
};

// Names without a prefix act differently by kind: "a" does not match the element in urn:p, yet
// "@lang" does match the attribute in the xml namespace.
TEST(PatternMatch, MatchTable) {
    MatchDoc d;
    struct Case {
        const char *text;
        int flags;
        xmlNodePtr node;
        int expect;
    } cases[] = {
        {"a", 0, d.a, 1},
        {"a", 0, d.a4, 1},
        {"a", 0, d.pa, 0},  // a name without prefix is not in a namespace
        {"a", 0, d.x, 0},
        {"/r", 0, d.r, 1},
        {"/a", 0, d.a, 0},
        {"a/b", 0, d.ab, 1},
        {"a/b", 0, d.cb, 0},
        {"r/c/b", 0, d.cb, 1},
        {"a//b", 0, d.ab, 1},
        {"a//b", 0, d.b4, 1},
        {"a//b", 0, d.cb, 0},
        // The nearest a fails (its parent is not r); the search goes on above it.
        {"r/a//b", 0, d.b4, 1},
        {"/r/a//c", 0, d.c4, 1},
        {"*//a", 0, d.a4, 0},
        {"child::a", XML_PATTERN_XPATH, d.a, 1},
        {"child::a", XML_PATTERN_XPATH, d.r, 0},
        {"child::a", XML_PATTERN_XPATH, d.pa, 0},
        {"child::p:a", XML_PATTERN_XPATH, d.pa, 1},
        {"p:a", 0, d.pa, 1},
        {"p:a", 0, d.a, 0},
        {"p:*", 0, d.pa, 1},
        {"p:*", 0, d.a, 0},
        {"*", 0, d.c, 1},
        {"*", 0, d.x, 0},
        {"@x", 0, d.x, 1},
        {"a/@x", 0, d.x, 1},
        {"c/@x", 0, d.x, 0},
        {"@*", 0, d.lang, 1},
        {"@xml:lang", 0, d.lang, 1},
        {"@xml:lang", 0, d.x, 0},
        {"@lang", 0, d.lang, 1},
        {".", XML_PATTERN_XPATH, d.c, 1},
        {"b|c", 0, d.c, 1},
        {"b|c", 0, d.a, 0},
        {"//a", 0, d.a4, 1},
    };
    for (const Case &c : cases) {
        Pat p(c.text, c.flags);
        ASSERT_NE(p.p, nullptr) << c.text;
        EXPECT_EQ(xmlPatternMatch(p, c.node), c.expect) << c.text << " on " << S(c.node->name);
    }
}

// Pushes a sequence of events; "+name" starts an element, "@name" presents
// an attribute and "#" a text node (both popped at once), "-" ends the newest node,
// "^" starts a document.  Returns the push results.
std::vector<int> feed(xmlStreamCtxtPtr s, const std::vector<std::string> &events) {
    // Gets one entry for each push and none for a pop, so expected lists are shorter than event
    // lists: "+a", "@id", "-" gives two entries.
    std::vector<int> out;
    for (const std::string &e : events) {
        switch (e[0]) {
            // The name starts after the mark. The namespace is null throughout, which is why
            // NamespacedSteps calls xmlStreamPush itself.
            case '+': out.push_back(xmlStreamPush(s, X(e.c_str() + 1), nullptr)); break;
            case '@':
                out.push_back(xmlStreamPushAttr(s, X(e.c_str() + 1), nullptr));
                xmlStreamPop(s);
                break;
            case '#':
                // xmlStreamPush takes no node type, so a text node has to go through this call.
                out.push_back(xmlStreamPushNode(s, nullptr, nullptr, XML_TEXT_NODE));
                xmlStreamPop(s);
                break;
            case '^': out.push_back(xmlStreamPush(s, nullptr, nullptr)); break;
            case '-': xmlStreamPop(s); break;
        }
    }
    return out;
}

using Ints = std::vector<int>;

// pat must be declared before s, which is made from it. The destructor body runs before the
// members go, so the context is freed ahead of its pattern.
struct Stream {
    Pat pat;
    xmlStreamCtxtPtr s;
    Stream(const char *text, int flags) : pat(text, flags), s(xmlPatternGetStreamCtxt(pat)) {}
    ~Stream() { xmlFreeStreamCtxt(s); }
};

TEST(PatternStream, ChildPathSwitchesOffUnderAMismatch) {
    Stream st("a/b", XML_PATTERN_XPATH);
    ASSERT_NE(st.s, nullptr);
    // The b under c gives 0 because c took the place of a child b. Once both are popped, the next
    // b is a child of a again and gives 1.
    EXPECT_EQ(feed(st.s, {"+a", "+b", "-", "+c", "+b", "-", "-", "+b", "-", "-"}), (Ints{0, 1, 0, 0, 1}));
}

TEST(PatternStream, FirstPushWithNoStateIsSafe) {
    // A push before any state exists must not read a state that is not there.
    Stream st("x/y", XML_PATTERN_XPATH);
    EXPECT_EQ(feed(st.s, {"+q", "-", "+x", "+y"}), (Ints{0, 0, 1}));
}

TEST(PatternStream, DescendantOrSelfSelectsEveryNodeButAttributes) {
    Stream st("//.", XML_PATTERN_XPATH);
    ASSERT_NE(st.s, nullptr);
    // 1 tells the caller to present text and similar nodes too, not just elements and attributes.
    EXPECT_EQ(xmlStreamWantsAnyNode(st.s), 1);
    EXPECT_EQ(feed(st.s, {"^", "+a", "@id", "#", "+b", "#", "-", "-"}), (Ints{1, 1, 0, 1, 1, 1}));
}

TEST(PatternStream, RootAnchoredPathsNeedTheDocumentStart) {
    Stream st("/a/b", XML_PATTERN_XPATH);
    EXPECT_EQ(xmlStreamWantsAnyNode(st.s), 0);
    // The inner a and its b give 0, since /a/b fits only at depths 1 and 2. The second "^" starts
    // afresh without a pop for the first, and b under x then fails.
    EXPECT_EQ(feed(st.s, {"^", "+a", "+b", "-", "+a", "+b", "-", "-", "-", "^", "+x", "+b"}),
              (Ints{0, 0, 1, 0, 0, 0, 0, 0}));
}

TEST(PatternStream, PatternModeMatchesAtAnyDepth) {
    Stream st("b", XML_PATTERN_DEFAULT);
    // Both nested b elements match, at depths 2 and 3, but "@b" does not, as the pattern names an
    // element.
    EXPECT_EQ(feed(st.s, {"+a", "+b", "+b", "@b", "-", "-", "+c", "+b"}), (Ints{0, 1, 1, 0, 0, 1}));
    Stream desc("a//b", XML_PATTERN_DEFAULT);
    // The first b comes before any a and gives 0; below a, both the b inside x and the direct
    // child give 1.
    EXPECT_EQ(feed(desc.s, {"+b", "+a", "+x", "+b", "-", "-", "+b"}), (Ints{0, 0, 0, 1, 1}));
}

TEST(PatternStream, AttributesAndAlternatives) {
    Stream attr("e/@id", XML_PATTERN_XPATH);
    EXPECT_EQ(feed(attr.s, {"+e", "@id", "@other", "+f", "@id", "-", "-"}), (Ints{0, 1, 0, 0, 0}));
    Stream alt("a|b", XML_PATTERN_XPATH);
    // One context follows both alternatives at once, so b and a each give 1.
    EXPECT_EQ(feed(alt.s, {"+b", "-", "+a", "-", "+c"}), (Ints{1, 1, 0}));
    EXPECT_EQ(xmlStreamPush(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(xmlStreamPop(nullptr), -1);
    EXPECT_EQ(xmlStreamWantsAnyNode(nullptr), -1);
}

TEST(PatternStream, NamespacedSteps) {
    Stream st("p:a/q:*", XML_PATTERN_XPATH);
    EXPECT_EQ(xmlStreamPush(st.s, X("a"), X("urn:p")), 0);
    EXPECT_EQ(xmlStreamPush(st.s, X("z"), X("urn:q")), 1);
    // Brings the stream back to a. Without it the next z would be a grandchild and give 0 whatever
    // its namespace.
    xmlStreamPop(st.s);
    EXPECT_EQ(xmlStreamPush(st.s, X("z"), nullptr), 0);
}

TEST(PatternStream, SchemaSelectorStartsBelowTheContextElement) {
    Stream st(".//b", XML_PATTERN_XSSEL);
    // The first element pushed is the context element and is not selected itself, even when its
    // name fits, as the b that opens the second list shows.
    EXPECT_EQ(feed(st.s, {"+ctx", "+b", "+x", "+b"}), (Ints{0, 1, 0, 1}));
    Stream child("b", XML_PATTERN_XSSEL);
    EXPECT_EQ(feed(child.s, {"+b", "+b", "+x", "+b"}), (Ints{0, 1, 0, 0}));
}

TEST(PatternStream, NotStreamableGivesNoContext) {
    Pat p("/a|b", XML_PATTERN_XPATH);
    ASSERT_NE(p.p, nullptr);
    // The pattern compiles and can still be used on a tree; only streaming is refused.
    EXPECT_EQ(xmlPatternGetStreamCtxt(p), nullptr);
    EXPECT_EQ(xmlPatternGetStreamCtxt(nullptr), nullptr);
}

TEST(PatternCompile, CompilationFailsCleanlyWithoutMemory) {
    xmlDictPtr dict = xmlDictCreate();
    const xmlChar *text = X("/r/p:a//b|c/@q:x|//d");
    // The dictionary keeps what it interned; fill it first so that the
    // sweep only sees the pattern's own blocks.
    xmlFreePattern(xmlPatterncompile(text, dict, 0, kNs));
    for (xmlDictPtr d : {static_cast<xmlDictPtr>(nullptr), dict}) {
        // Nothing is checked between the calls, so after a failed allocation the later ones
        // receive null and have to put up with it.
        auto r = ostrel::test::allocFailSweep([&](size_t) {
            xmlPatternPtr p = xmlPatterncompile(text, d, 0, kNs);
            xmlStreamCtxtPtr s = xmlPatternGetStreamCtxt(p);
            xmlStreamPush(s, X("r"), nullptr);
            xmlFreeStreamCtxt(s);
            xmlFreePattern(p);
        });
        // Guards against a sweep that ends after a few runs and reports no leak only because it
        // tried so little.
        EXPECT_GT(r.runs, 5u);
        EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
    }
    xmlDictFree(dict);
}

}  // namespace
