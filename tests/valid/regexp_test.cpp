// Regular expressions and automata: pattern matching over the whole string,
// compile errors, determinism, compact and graph execution contexts,
// counters, and allocation failure.
#include <ostrel/error.h>
#include <ostrel/regexp.h>

#include "alloc_fail.hpp"
#include "valid/regexp.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Drives the regexp engine from two sides: pattern strings compiled and run over a complete input
// in one call, and automata built state by state and then fed one value at a time. Regexp and
// Automaton own the C handles and free them in their destructors, so a test that stops at a fatal
// assertion still releases them. Automaton tests keep a fixed order: add transitions, mark a final
// state, compile, then push. The file-scope pointers gSeen and gCallbackArg carry what the push
// callback observed back to the test. The allocation tests repeat whole build-and-run sequences
// under induced failures, and the last groups use inputs whose number of possible paths grows
// exponentially.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// Owns the compiled pattern. re is null when compilation fails, and the destructor then passes
// that null on. Copying an instance would free the same pointer twice, so keep it as a local.
struct Regexp {
    xmlRegexpPtr re;
    explicit Regexp(const char *p) : re(xmlRegexpCompile(X(p))) {}
    ~Regexp() { xmlRegFreeRegexp(re); }
};

// expected is the return value of xmlRegexpExec: 1 for a match of the complete input, 0 for none.
// The backtracking test at the end uses this type too.
struct MatchCase {
    const char *pattern;
    const char *input;
    int expected;
};

TEST(RegexpMatch, Table) {
    // Backslashes are doubled for C++, so "\\d" reaches the compiler as \d, and non-ASCII input is
    // spelled as UTF-8 bytes: "\xD9\xA3" is U+0663, a decimal digit outside ASCII. In "a{2,3}a"
    // against "aaa" the counted part must settle for two, because taking three leaves nothing for
    // the last a. In "[a-z-[^aeiou]]" the subtracted set is everything but the vowels, so only
    // vowels remain. An unknown block name such as IsNoSuchBlock still has to compile; it just
    // does not match "a".
    const MatchCase cases[] = {
        // whole-string matching, no anchors
        {"abc", "abc", 1}, {"abc", "ab", 0}, {"abc", "abcd", 0}, {"abc", "xabc", 0},
        {"^a$", "^a$", 1}, {"{a}", "{a}", 1}, {"", "", 1}, {"", "a", 0},
        // counted repetition
        {"a{2,3}", "aa", 1}, {"a{2,3}", "aaa", 1}, {"a{2,3}", "a", 0}, {"a{2,3}", "aaaa", 0},
        {"a{0,0}b", "b", 1}, {"a{0,0}b", "ab", 0}, {"a{3}", "aaa", 1}, {"a{3}", "aa", 0},
        {"x{3,}", "xx", 0}, {"x{3,}", "xxx", 1}, {"x{3,}", "xxxxxxx", 1},
        {"a{0,2}b", "b", 1}, {"a{0,2}b", "aab", 1}, {"a{0,2}b", "aaab", 0},
        {"a{2,3}a", "aaa", 1}, {"a{2,3}a", "aaaa", 1}, {"a{2,3}a", "aa", 0},
        {"(ab){2}", "abab", 1}, {"(ab){2}", "ab", 0}, {"(ab){2}", "ababab", 0},
        {"(ab){0,2}c", "c", 1}, {"(ab){0,2}c", "ababc", 1}, {"(ab){0,2}c", "abababc", 0},
        {"(ab){2,}", "ababab", 1}, {"(ab){2,}", "ab", 0}, {"(ab){0,0}c", "c", 1},
        {"[0-9]{2,4}-[0-9]{2}", "123-45", 1}, {"[0-9]{2,4}-[0-9]{2}", "1-45", 0},
        // repeated groups whose body can match nothing: the missing rounds
        // are empty ones, so only the maximum limits the run
        {"(a?){2}b", "b", 1}, {"(a?){2}b", "aab", 1}, {"(a?){2}b", "aaab", 0},
        {"(a?){3}a{3}", "aaa", 1}, {"(a?){3}a{3}", "aa", 0}, {"((a?){2}){2}b", "b", 1},
        {"((a?){2}){2}b", "aaaaab", 0}, {"(a*b?){2,3}c", "c", 1}, {"(a|b?){1,2}", "abb", 0},
        // quantifiers and groups
        {"a?b+c*", "b", 1}, {"a?b+c*", "abbbcc", 1}, {"a?b+c*", "ac", 0},
        {"((a|b)c)+", "acbc", 1}, {"((a|b)c)+", "", 0}, {"(a)*", "", 1}, {"(a)*", "aaa", 1},
        {"(a|ab)c", "abc", 1}, {"(a|ab)c", "ac", 1}, {"(a|ab)c", "abbc", 0},
        {"a|", "", 1}, {"a|", "a", 1}, {"a|", "b", 0},
        {"|a", "", 1}, {"|a", "a", 1}, {"|a", "aa", 0},
        {"(a)*|b", "aaa", 1}, {"(a)*|b", "b", 1}, {"(a)*|b", "ba", 0},
        {"(a+)+|b", "ab", 0}, {"(|a)b", "b", 1}, {"(|a)b", "ab", 1}, {"(|a)b", "aab", 0},
        // character classes and subtraction
        {"[a-z-[aeiou]]", "b", 1}, {"[a-z-[aeiou]]", "a", 0}, {"[a-z-[aeiou]]", "u", 0},
        {"[^ab]", "c", 1}, {"[^ab]", "a", 0}, {"[^ab]", "b", 0},
        {"[a-]", "a", 1}, {"[a-]", "-", 1}, {"[a-]", "b", 0}, {"[-a]", "-", 1},
        {"[a-c-e]", "e", 1}, {"[a-c-e]", "-", 0},
        {"[a-z-[^aeiou]]", "a", 1}, {"[a-z-[^aeiou]]", "b", 0},
        {"[\\p{Lu}\\d]", "A", 1}, {"[\\p{Lu}\\d]", "5", 1}, {"[\\p{Lu}\\d]", "a", 0},
        {"[\\P{Ll}a]", "a", 1}, {"[\\P{Ll}a]", "A", 1}, {"[\\P{Ll}a]", "b", 0},
        {"[^\\P{Lu}]", "A", 1}, {"[^\\P{Lu}]", "a", 0},
        {"[\\n\\t]", "\n", 1}, {"[\\-\\]]", "]", 1}, {"[.]", ".", 1}, {"[.]", "a", 0},
        {"[\\s\\d]+", " 1 2", 1}, {"[\\u0041-\\u0043]", "B", 1},
        // escapes
        {"\\p{Lu}", "A", 1}, {"\\p{Lu}", "a", 0}, {"\\P{Lu}", "A", 0}, {"\\P{Lu}", "a", 1},
        {"\\p{L}", "\xCE\xB1", 1}, {"\\p{N}", "\xD9\xA3", 1}, {"\\p{Pc}", "_", 1},
        {"\\p{IsBasicLatin}", "z", 1}, {"\\p{IsBasicLatin}", "\xC3\xA9", 0},
        {"\\P{IsBasicLatin}", "\xC3\xA9", 1}, {"\\P{IsBasicLatin}", "z", 0},
        {"\\p{IsGreek}", "\xCE\xB1", 1}, {"\\p{IsLatin-1Supplement}", "\xC3\xA9", 1},
        {"\\p{IsNoSuchBlock}", "a", 0},
        {"\\p{Cn}", "\xCD\xB8", 1}, {"\\p{Cn}", "a", 0}, {"\\P{Cn}", "a", 1},
        {"\\d+", "123", 1}, {"\\d+", "12a", 0}, {"\\d", "\xD9\xA3", 1}, {"\\D", "a", 1},
        {"\\D", "1", 0}, {"\\w+", "abc", 1}, {"\\w", " ", 0}, {"\\w", ".", 0}, {"\\W", ".", 1},
        {"\\W", "a", 0}, {"\\i\\c*", "_a1.-", 1}, {"\\i\\c*", ":x", 1}, {"\\i\\c*", "1a", 0},
        {"\\I", "1", 1}, {"\\C", " ", 1}, {"\\c", "\xCC\x80", 1},
        {"\\s", " ", 1}, {"\\s", "\t", 1}, {"\\s", "a", 0}, {"\\S", "a", 1}, {"\\S", "\r", 0},
        {".", "a", 1}, {".", "\n", 0}, {".", "\r", 0}, {"..", "\xE2\x82\xAC\xC3\xA9", 1},
        {"\\u0041", "A", 1}, {"\\uD834\\uDD1E", "\xF0\x9D\x84\x9E", 1},
        {"\\.\\*\\{\\}\\|", ".*{}|", 1}, {"\\!\\@", "!@", 1}, {"\\n\\r\\t", "\n\r\t", 1},
        // overlapping alternatives that need backtracking
        {"\\p{IsBasicLatin}b|\\p{L}c", "ac", 1}, {"\\i|\\p{Pc}x", "_x", 1},
        {"[a-c]x|[c-e]y", "cy", 1}, {"\\d{2}|\\d{3}", "123", 1},
    };
    for (const auto &c : cases) {
        Regexp r(c.pattern);
        // A pattern that fails to compile ends the test at this row, while a wrong verdict below
        // is only recorded and the remaining rows still run.
        ASSERT_NE(r.re, nullptr) << c.pattern;
        EXPECT_EQ(xmlRegexpExec(r.re, X(c.input)), c.expected)
            << "pattern " << c.pattern << " input " << c.input;
    }
}

TEST(RegexpMatch, LongCountedRuns) {
    // Tests both sides of the upper bound: 100 letters fit and 101 do not. The temporary strings
    // live until the end of the full expression, so the pointers from c_str() stay valid during
    // the call.
    Regexp r("[a-z]{1,100}");
    EXPECT_EQ(xmlRegexpExec(r.re, X(std::string(100, 'q').c_str())), 1);
    EXPECT_EQ(xmlRegexpExec(r.re, X(std::string(101, 'q').c_str())), 0);
    // The group takes one word plus its space. "one two three" gives two rounds and a closing
    // word, "one two" gives only one round, and "a b c d e f" would need five rounds where four
    // are allowed. \w does not match a space, so one round cannot swallow two words.
    Regexp words("(\\w+ ){2,4}\\w+");
    EXPECT_EQ(xmlRegexpExec(words.re, X("one two three")), 1);
    EXPECT_EQ(xmlRegexpExec(words.re, X("one two")), 0);
    EXPECT_EQ(xmlRegexpExec(words.re, X("a b c d e f")), 0);
    // A null regexp or a null input gives -1, which keeps misuse apart from 0, an ordinary
    // mismatch.
    EXPECT_EQ(xmlRegexpExec(nullptr, X("a")), -1);
    EXPECT_EQ(xmlRegexpExec(words.re, nullptr), -1);
}

// message holds only the part that varies; the test adds the common prefix and the trailing
// newline before comparing.
struct ErrorCase {
    const char *pattern;
    const char *message;
};

TEST(RegexpCompile, ErrorsAreReported) {
    // Near neighbours pin down which check fires: "[" and "[a" fail with different texts, as do
    // "a{2" and "a{x}". A count too large to accept, as in "a{99999999999}", is reported like the
    // inverted bounds of "a{3,2}", not clipped to some maximum.
    const ErrorCase cases[] = {
        {"\\p{Xx}", "Unknown char property"},
        {"\\p{Ix}", "IsXXXX expected"},
        {"\\pL", "Expecting '{'"},
        {"\\p{Lu", "Expecting '}'"},
        {"(a", "xmlFAParseAtom: expecting ')'"},
        {"[a", "xmlFAParseCharClass: ']' expected"},
        {"[", "Expecting ']'"},
        {"[]", "Expecting a char range"},
        {"a)", "xmlFAParseRegExp: extra characters"},
        {"*a", "xmlFAParseRegExp: extra characters"},
        {"a**", "xmlFAParseRegExp: extra characters"},
        {"\\q", "Wrong escape sequence, misuse of character '\\'"},
        {"\\u12G4", "Expecting hex digit"},
        {"\\uD800x", "Invalid low surrogate pair code unit"},
        {"\\uD800\\u0041", "Invalid low surrogate pair code unit"},
        {"[z-a]", "End of range is before start of range"},
        {"[\\!-z]", "Invalid escape value"},
        {"[a-", "Expecting the end of a char range"},
        {"[a-z-[b]c]", "xmlFAParseCharClass: ']' expected"},
        {"[a-z-[b", "charClassExpr: ']' expected"},
        {"a{2", "Unterminated quantifier"},
        {"a{x}", "Improper quantifier"},
        {"a{99999999999}", "Improper quantifier"},
        {"a{3,2}", "Improper quantifier"},
    };
    // Local to this test, and a different type from the Seen declared later for callbacks. The
    // member defaults let Seen{} put it back to a blank state.
    struct Seen {
        int domain = 0, level = 0, code = 0;
        std::string message;
    } seen;
    // The lambda captures nothing because it must convert to a plain C function pointer, so the
    // result travels through the data argument. It overwrites its target at each call, which means
    // the last error raised is the one compared. The message is copied into a std::string so that
    // it can be read after the handler returns.
    xmlSetStructuredErrorFunc(&seen, [](void *data, xmlErrorPtr e) {
        auto *s = static_cast<Seen *>(data);
        s->domain = e->domain;
        s->level = e->level;
        s->code = e->code;
        s->message = e->message ? e->message : "";
    });
    // Keep the checks in this loop non-fatal. An early return would skip the reset after it and
    // leave the library holding a pointer to seen, which is on this stack frame.
    for (const auto &c : cases) {
        // Blanks the record first, so a pattern that reports nothing cannot pass on the values
        // left by the row before it.
        seen = Seen{};
        xmlRegexpPtr re = xmlRegexpCompile(X(c.pattern));
        EXPECT_EQ(re, nullptr) << c.pattern;
        // Null is the expected value here; the call only has something to release if a pattern
        // compiles when it should not.
        xmlRegFreeRegexp(re);
        EXPECT_EQ(seen.domain, XML_DOMAIN_REGEXP) << c.pattern;
        EXPECT_EQ(seen.level, XML_LEVEL_FATAL) << c.pattern;
        EXPECT_EQ(seen.code, 1450) << c.pattern;
        EXPECT_EQ(seen.message, std::string("failed to compile: ") + c.message + "\n")
            << c.pattern;
    }
    // Uninstalls the handler before seen goes out of scope. The nesting test also relies on no
    // handler being set, since it looks for its error on stderr.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    EXPECT_EQ(xmlRegexpCompile(nullptr), nullptr);
}

// Fixes the limit exactly: 50 nested groups compile and match, and 51 are refused.
TEST(RegexpCompile, NestingDepthLimit) {
    std::string ok = std::string(50, '(') + "a" + std::string(50, ')');
    Regexp r(ok.c_str());
    ASSERT_NE(r.re, nullptr);
    EXPECT_EQ(xmlRegexpExec(r.re, X("a")), 1);
    std::string deep = std::string(51, '(') + "a" + std::string(51, ')');
    // No structured handler is installed here, so the message goes to stderr. The test searches
    // for a fragment because the printed text may have more around it.
    testing::internal::CaptureStderr();
    xmlRegexpPtr bad = xmlRegexpCompile(X(deep.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bad, nullptr);
    EXPECT_NE(err.find("maximum nesting depth exceeded"), std::string::npos);
}

// Runs of optional parts give the epsilon-free graph a square number of
// transitions: a pattern past the bound is refused, one well below it
// compiles and matches.
TEST(RegexpCompile, GraphSizeLimit) {
    // Repeats "a?" n times, so run(3) is "a?a?a?" and matches from zero to three letters.
    auto run = [](int n) {
        std::string p;
        for (int i = 0; i < n; i++) p += "a?";
        return p;
    };
    std::string small = run(60);
    Regexp r(small.c_str());
    ASSERT_NE(r.re, nullptr);
    // With 60 optional parts, 60 letters use up every one of them and a 61st has nothing left to
    // match it.
    EXPECT_EQ(xmlRegexpExec(r.re, X(std::string(60, 'a').c_str())), 1);
    EXPECT_EQ(xmlRegexpExec(r.re, X(std::string(61, 'a').c_str())), 0);
    std::string message;
    // message is a local, so the handler has to be cleared before the test returns. The only fatal
    // assertion of this test comes before this call.
    xmlSetStructuredErrorFunc(&message, [](void *data, xmlErrorPtr e) {
        *static_cast<std::string *>(data) = e->message ? e->message : "";
    });
    std::string big = run(2000);
    EXPECT_EQ(xmlRegexpCompile(X(big.c_str())), nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    EXPECT_EQ(message, "failed to compile: expression too complex\n");
}

TEST(RegexpDeterminism, Patterns) {
    // The flag is 1 when no character can start two different ways forward. "[a-c]|[c-f]" shares
    // c, and "\\p{Lu}|\\P{Ll}" overlaps because an uppercase letter is also a character that is
    // not lowercase. "\\d|\\P{Nd}" is a set beside its complement, so the two cannot meet. In
    // "(a|ab)c" both alternatives begin with a.
    const std::pair<const char *, int> cases[] = {
        {"abc", 1}, {"a|b", 1}, {"(a|ab)c", 0}, {"\\p{Lu}|\\p{Ll}", 1}, {"\\p{L}|a", 0},
        {"[a-c]|[d-f]", 1}, {"[a-c]|[c-f]", 0}, {"\\i|\\d", 1}, {"\\i|\\p{Pc}", 0},
        {"\\d|\\P{Nd}", 1}, {"\\p{Lu}|\\P{L}", 1}, {"\\p{Lu}|\\P{Ll}", 0}, {".|a", 0},
        {"\\s|\\p{Zs}", 0}, {"\\s|\\p{L}", 1}, {"\\p{IsBasicLatin}|\\p{L}", 0},
    };
    for (const auto &c : cases) {
        Regexp r(c.first);
        ASSERT_NE(r.re, nullptr) << c.first;
        EXPECT_EQ(xmlRegexpIsDeterminist(r.re), c.second) << c.first;
    }
    EXPECT_EQ(xmlRegexpIsDeterminist(nullptr), -1);
}

TEST(RegexpPrint, DumpFormat) {
    Regexp r("a|[b-c]{2,3}");
    char *buf = nullptr;
    size_t len = 0;
    // open_memstream grows a heap buffer and brings buf and len up to date on flush or close. They
    // must therefore be read only after fclose, and the buffer must be released with free.
    FILE *f = open_memstream(&buf, &len);
    xmlRegexpPrint(f, r.re);
    xmlRegexpPrint(f, nullptr);
    std::fclose(f);
    std::string out(buf, len);
    free(buf);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the dump
    // begins with this text.
    EXPECT_EQ(out.rfind(" regexp: 'a|[b-c]{2,3}' \n", 0), 0u) << out;
    EXPECT_NE(out.find("2 atoms:\n 00  atom: charval once char a\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 01  atom: ranges range 2-3 1 entries\n  range: charval b - c\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" state: START 0, "), std::string::npos) << out;
    EXPECT_NE(out.find("FINAL "), std::string::npos) << out;
    EXPECT_NE(out.find("  trans: char a atom 0, to "), std::string::npos) << out;
    // The {2,3} on a single character class is shown as a range on the atom itself, as checked
    // above, so the dump lists no counters for it.
    EXPECT_NE(out.find("0 counters:\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" regexp: NULL\n"), std::string::npos) << out;
}

// --- automata -------------------------------------------------------------

struct Seen {
    // A copy, so the recorded name does not depend on how long the string handed to the callback
    // lives.
    std::string token;
    // transdata is the pointer given when the transition was built, and inputdata is the one given
    // with the pushed value.
    void *transdata;
    void *inputdata;
};

// Must point at a live vector before anything is pushed into a context created with record, which
// writes through it without a check.
std::vector<Seen> *gSeen;
void *gCallbackArg;

// Despite its declared type, arg is the user pointer given to xmlRegNewExecCtxt. The compact-form
// test confirms this by comparing it with the address of cbArg.
void record(xmlRegExecCtxtPtr arg, const xmlChar *token, void *transdata, void *inputdata) {
    gCallbackArg = arg;
    gSeen->push_back({reinterpret_cast<const char *>(token), transdata, inputdata});
}

// Holds an automaton, the regexp compiled from it and one run over that regexp, and frees them in
// the reverse order, the run before the regexp it works on. re and exec stay null until compile()
// is called, and the destructor passes them on as they are. Pass it by reference, because a copy
// would free all three handles again.
struct Automaton {
    xmlAutomataPtr am = xmlNewAutomata();
    xmlRegexpPtr re = nullptr;
    xmlRegExecCtxtPtr exec = nullptr;
    ~Automaton() {
        xmlRegFreeExecCtxt(exec);
        xmlRegFreeRegexp(re);
        xmlFreeAutomata(am);
    }
    xmlAutomataStatePtr init() { return xmlAutomataGetInitState(am); }
    // Call it once, after the last transition and final state are in place; a second call would
    // overwrite re and exec without freeing them. The function returns void because fatal gtest
    // assertions require it, and such an assertion leaves only this function, not the test that
    // called it.
    void compile(xmlRegExecCallbacks cb = nullptr, void *data = nullptr) {
        re = xmlAutomataCompile(am);
        ASSERT_NE(re, nullptr);
        exec = xmlRegNewExecCtxt(re, cb, data);
        ASSERT_NE(exec, nullptr);
    }
    // A null v stands for the end of input. The result is negative on rejection, 1 when the values
    // so far are accepted in a final state, and 0 when more are needed.
    int push(const char *v, void *data = nullptr) {
        return xmlRegExecPushString(exec, v ? X(v) : nullptr, data);
    }
    int push2(const char *v, const char *ns) { return xmlRegExecPushString2(exec, X(v), X(ns), nullptr); }
};

// Only the addresses of these are used, as markers that can be recognised when they come back
// through the callback.
int tag1, tag2, pushTag, cbArg;

TEST(Automata, CompactFormPushAndErrorInfo) {
    Automaton a;
    // A null target asks the builder for a new state, which it returns. Chaining these results
    // gives start -a-> s1 -b-> s2.
    xmlAutomataStatePtr s1 = xmlAutomataNewTransition(a.am, a.init(), nullptr, X("a"), &tag1);
    xmlAutomataStatePtr s2 = xmlAutomataNewTransition(a.am, s1, nullptr, X("b"), &tag2);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(xmlAutomataSetFinalState(a.am, s2), 0);
    EXPECT_EQ(xmlAutomataSetFinalState(a.am, nullptr), -1);
    EXPECT_EQ(xmlAutomataIsDeterminist(a.am), 1);
    std::vector<Seen> seen;
    gSeen = &seen;
    a.compile(record, &cbArg);
    // This automaton is deterministic and has no counters, and it compiles to the table form:
    // compact is set and the state list is gone. Whole-string matching cannot run on that form,
    // hence the -1 from xmlRegexpExec below.
    EXPECT_NE(a.re->compact, nullptr);
    EXPECT_EQ(a.re->states, nullptr);
    EXPECT_EQ(xmlRegexpIsDeterminist(a.re), 1);
    EXPECT_EQ(xmlRegexpExec(a.re, X("ab")), -1);

    EXPECT_EQ(a.push(nullptr), 0);  // not final yet
    EXPECT_EQ(a.push("a", &pushTag), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].token, "a");
    EXPECT_EQ(seen[0].transdata, &tag1);
    EXPECT_EQ(seen[0].inputdata, &pushTag);
    EXPECT_EQ(gCallbackArg, static_cast<void *>(&cbArg));

    xmlChar *values[4];
    // nbval works both ways: it goes in as the capacity of values and comes out as the number
    // filled. That is why it is set again before each later call. The strings stored in values are
    // not freed here.
    int nbval = 4, nbneg = 0, terminal = -1;
    ASSERT_EQ(xmlRegExecNextValues(a.exec, &nbval, &nbneg, values, &terminal), 0);
    ASSERT_EQ(nbval, 1);
    EXPECT_STREQ(reinterpret_cast<char *>(values[0]), "b");
    // After "a" the run is at s1, which is not final, so terminal is 0 and "b" is the one value
    // that can follow.
    EXPECT_EQ(terminal, 0);

    EXPECT_EQ(a.push("c"), -1);
    EXPECT_EQ(a.push("b"), -1);  // the status sticks
    const xmlChar *err = nullptr;
    nbval = 4;
    // The error record keeps the first rejected value: it names "c" although "b" was pushed
    // afterwards, and the expected list still describes the state where "c" failed.
    ASSERT_EQ(xmlRegExecErrInfo(a.exec, &err, &nbval, &nbneg, values, &terminal), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(err), "c");
    ASSERT_EQ(nbval, 1);
    EXPECT_STREQ(reinterpret_cast<char *>(values[0]), "b");
    EXPECT_EQ(nbneg, 0);
    EXPECT_EQ(terminal, 0);
    // With no room for a single value the call is refused instead of reporting an empty list.
    nbval = 0;
    EXPECT_EQ(xmlRegExecNextValues(a.exec, &nbval, &nbneg, values, &terminal), -1);
}

TEST(Automata, SingleTransitionThenReject) {
    Automaton a;
    xmlAutomataStatePtr s = xmlAutomataNewTransition(a.am, a.init(), nullptr, X("a"), nullptr);
    xmlAutomataSetFinalState(a.am, s);
    a.compile();
    ASSERT_NE(a.re->compact, nullptr);
    EXPECT_EQ(a.push("a"), 1);
    // Signalling the end in a final state confirms acceptance. The "a" pushed next is rejected
    // because the state has no way out.
    EXPECT_EQ(a.push(nullptr), 1);
    EXPECT_EQ(a.push("a"), -1);
    EXPECT_EQ(a.push("a"), -1);
    const xmlChar *err = nullptr;
    xmlChar *values[2];
    int nbval = 2, nbneg = 0, terminal = 0;
    ASSERT_EQ(xmlRegExecErrInfo(a.exec, &err, &nbval, &nbneg, values, &terminal), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(err), "a");
    // Nothing could have followed the first "a", so the expected list is empty, while terminal is
    // 1 because the run had stopped in a final state.
    EXPECT_EQ(nbval, 0);
    EXPECT_EQ(terminal, 1);
}

// One transition from the start to a final state, built by `make`, then a
// single compound push of (name, ns).
int pushOneQualified(xmlAutomataStatePtr (*make)(xmlAutomataPtr, xmlAutomataStatePtr,
                                                 xmlAutomataStatePtr, const xmlChar *,
                                                 const xmlChar *, void *),
                     const char *token, const char *token2, const char *name, const char *ns) {
    Automaton a;
    xmlAutomataStatePtr s = make(a.am, a.init(), nullptr, X(token), X(token2), nullptr);
    xmlAutomataSetFinalState(a.am, s);
    a.re = xmlAutomataCompile(a.am);
    a.exec = xmlRegNewExecCtxt(a.re, nullptr, nullptr);
    // -100 lies outside the results the table expects, so a failed build cannot be mistaken for a
    // rejection. A failed compile ends here too, since a null regexp yields a null context.
    if (!a.exec) return -100;
    return ns ? a.push2(name, ns) : a.push(name);
}

TEST(Automata, QualifiedNamesAndWildcards) {
    struct Case {
        bool negated;
        const char *token, *token2, *name, *ns;
        int expected;
    };
    // Has to outlive cases, which stores pointers into it.
    std::string longName(200, 'n');
    // Token and name are compared half by half. With the token "*" and "urn", the star accepts any
    // first half, but the second half still has to be "urn", so x with "other" gives -1.
    const Case cases[] = {
        {false, "x", "urn", "x", "urn", 1},
        {false, "*", "urn", "x", "urn", 1},
        {false, "*", "urn", "x", "other", -1},
        {false, "x", "", "x", nullptr, 1},  // an empty second name is absent
        // a long qualified name takes the allocated path of the join
        {false, longName.c_str(), "urn", longName.c_str(), "urn", 1},
        // negated: any qualified name outside urn:a; unqualified names are
        // not compound and never match
        {true, "*", "urn:a", "x", "urn:b", 1},
        {true, "*", "urn:a", "x", "urn:a", -1},
        {true, "*", "urn:a", "x", nullptr, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pushOneQualified(c.negated ? xmlAutomataNewNegTrans : xmlAutomataNewTransition2,
                                   c.token, c.token2, c.name, c.ns),
                  c.expected)
            << c.token << "|" << c.token2 << " <- " << c.name << "|" << (c.ns ? c.ns : "(none)");

    Automaton a;
    xmlAutomataStatePtr s =
        xmlAutomataNewNegTrans(a.am, a.init(), nullptr, X("*"), X("urn:a"), nullptr);
    xmlAutomataSetFinalState(a.am, s);
    a.compile();
    EXPECT_EQ(a.re->compact, nullptr);  // negations keep the graph
    xmlChar *values[2];
    int nbval = 2, nbneg = 0, terminal = 0;
    // Asked before any push, so the answer describes the start state. The negated transition takes
    // up a slot in values like any other, with "not " in front of its joined name.
    ASSERT_EQ(xmlRegExecNextValues(a.exec, &nbval, &nbneg, values, &terminal), 0);
    ASSERT_EQ(nbval, 1);
    EXPECT_STREQ(reinterpret_cast<char *>(values[0]), "not *|urn:a");
}

// (a, c) | (a, d) built without factoring: the graph matcher backs up.
TEST(Automata, NondeterministicGraphBacktracks) {
    for (const char *second : {"c", "d"}) {
        Automaton a;
        // Both transitions leave the start on "a", so that value alone cannot settle the branch.
        // With "c" the first choice holds; with "d" the run has to return to the start, take "a"
        // again through s2 and then go on.
        xmlAutomataStatePtr s1 = xmlAutomataNewTransition(a.am, a.init(), nullptr, X("a"), &tag1);
        xmlAutomataStatePtr s2 = xmlAutomataNewTransition(a.am, a.init(), nullptr, X("a"), &tag2);
        xmlAutomataStatePtr f = xmlAutomataNewState(a.am);
        xmlAutomataNewTransition(a.am, s1, f, X("c"), nullptr);
        xmlAutomataNewTransition(a.am, s2, f, X("d"), nullptr);
        xmlAutomataSetFinalState(a.am, f);
        EXPECT_EQ(xmlAutomataIsDeterminist(a.am), 0);
        std::vector<Seen> seen;
        gSeen = &seen;
        a.compile(record, nullptr);
        EXPECT_EQ(a.re->compact, nullptr);
        EXPECT_EQ(xmlRegexpIsDeterminist(a.re), 0);
        EXPECT_EQ(a.push("a", &pushTag), 0);
        EXPECT_EQ(a.push(second, &pushTag), 1) << second;
        EXPECT_EQ(a.push(nullptr), 1);
        // The callback saw the transitions taken, including replays.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().token, second);
        // The transition added first is tried first, so tag1 opens the record even in the round
        // where "d" proves that branch wrong.
        EXPECT_EQ(seen[0].transdata, &tag1);
    }
}

TEST(Automata, CountTransitionsAcrossPushes) {
    auto build = [](Automaton &a) {
        xmlAutomataStatePtr s =
            xmlAutomataNewCountTrans(a.am, a.init(), nullptr, X("a"), 2, 3, nullptr);
        xmlAutomataStatePtr f = xmlAutomataNewTransition(a.am, s, nullptr, X("b"), nullptr);
        xmlAutomataSetFinalState(a.am, f);
        a.compile();
    };
    // Each value is paired with the result its push must give. One "a" is below the minimum of
    // two, so "b" fails straight after it, and a fourth "a" goes past the maximum of three.
    const std::pair<std::vector<const char *>, std::vector<int>> runs[] = {
        {{"a", "a", "b"}, {0, 0, 1}},
        {{"a", "a", "a", "b"}, {0, 0, 0, 1}},
        {{"a", "b"}, {0, -1}},
        {{"a", "a", "a", "a"}, {0, 0, 0, -1}},
        {{"b"}, {-1}},
    };
    for (const auto &run : runs) {
        // A new automaton for each run, because the context remembers its position and a rejection
        // is permanent.
        Automaton a;
        build(a);
        for (size_t i = 0; i < run.first.size(); i++)
            EXPECT_EQ(a.push(run.first[i]), run.second[i]) << "value " << i;
    }
    // Zero minimum: the run may be skipped.
    Automaton z;
    xmlAutomataStatePtr s = xmlAutomataNewCountTrans(z.am, z.init(), nullptr, X("a"), 0, 2, nullptr);
    xmlAutomataSetFinalState(z.am, s);
    z.compile();
    EXPECT_EQ(z.push(nullptr), 1);
    // Bad bounds.
    Automaton bad;
    // Refused bounds give a null state: a maximum below the minimum, or a maximum of zero. The
    // once form also refuses a minimum of zero, which the count form accepts just above.
    EXPECT_EQ(xmlAutomataNewCountTrans(bad.am, bad.init(), nullptr, X("a"), 2, 1, nullptr), nullptr);
    EXPECT_EQ(xmlAutomataNewCountTrans(bad.am, bad.init(), nullptr, X("a"), 0, 0, nullptr), nullptr);
    EXPECT_EQ(xmlAutomataNewOnceTrans(bad.am, bad.init(), nullptr, X("a"), 0, 1, nullptr), nullptr);
}

// The loop DTD and schema content models use: a counter, a counted epsilon
// back to the start and a counter-guarded exit.  a{2,3}.
TEST(Automata, CountedLoop) {
    auto build = [](Automaton &a) {
        // The counter counts returns to the start, not values. The first "a" needs no return, so 1
        // to 2 returns make 2 to 3 values: one "a" leaves the count at 0 and the exit closed, and
        // four would need three returns.
        int c = xmlAutomataNewCounter(a.am, 1, 2);
        ASSERT_GE(c, 0);
        xmlAutomataStatePtr hop = xmlAutomataNewTransition(a.am, a.init(), nullptr, X("a"), nullptr);
        ASSERT_NE(xmlAutomataNewCountedTrans(a.am, hop, a.init(), c), nullptr);
        xmlAutomataStatePtr end = xmlAutomataNewCounterTrans(a.am, hop, nullptr, c);
        ASSERT_NE(end, nullptr);
        xmlAutomataSetFinalState(a.am, end);
        // Only one counter was created, so index 7 does not exist and the builder refuses it.
        EXPECT_EQ(xmlAutomataNewCountedTrans(a.am, hop, nullptr, 7), nullptr);
        a.compile();
    };
    const std::pair<int, int> runs[] = {{1, -1}, {2, 1}, {3, 1}, {4, -1}};
    for (auto [n, expected] : runs) {
        Automaton a;
        build(a);
        int last = 0;
        for (int i = 0; i < n && last >= 0; i++) last = a.push("a");
        // A push result of 0 only means that the input is not complete yet. The end of input turns
        // it into a verdict, and is skipped when a value has already been rejected.
        if (last >= 0) last = a.push(nullptr);
        EXPECT_EQ(last, expected) << n << " values";
    }
}

// An "all" group: a exactly once, b at most once, in any order.
TEST(Automata, AllTransition) {
    auto build = [](Automaton &a) {
        xmlAutomataStatePtr all = a.init();
        // Both transitions loop on the start state, which is what leaves the order free, and each
        // has a count of its own. The exit added by xmlAutomataNewAllTrans opens only when the
        // counts satisfy their bounds: "b" alone leaves a at 0, below its minimum of 1, and a
        // second "a" goes over its maximum.
        xmlAutomataNewOnceTrans2(a.am, all, all, X("a"), nullptr, 1, 1, nullptr);
        xmlAutomataNewCountTrans2(a.am, all, all, X("b"), nullptr, 0, 1, nullptr);
        xmlAutomataStatePtr end = xmlAutomataNewAllTrans(a.am, all, nullptr, 0);
        xmlAutomataSetFinalState(a.am, end);
        a.compile();
    };
    const std::pair<std::vector<const char *>, int> runs[] = {
        {{"b", "a"}, 1}, {{"a"}, 1}, {{"a", "b"}, 1}, {{"b"}, -1}, {{"a", "a"}, -1},
        {{}, -1}, {{"b", "b", "a"}, -1},
    };
    for (const auto &run : runs) {
        Automaton a;
        build(a);
        int last = 0;
        for (const char *v : run.first)
            if (last >= 0) last = a.push(v);
        if (last >= 0) last = a.push(nullptr);
        EXPECT_EQ(last, run.second) << run.first.size() << " values";
    }
}

TEST(Automata, BadArguments) {
    EXPECT_EQ(xmlAutomataGetInitState(nullptr), nullptr);
    EXPECT_EQ(xmlRegNewExecCtxt(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(xmlRegExecPushString(nullptr, X("a"), nullptr), -1);
    EXPECT_EQ(xmlAutomataCompile(nullptr), nullptr);
    EXPECT_EQ(xmlAutomataNewCounter(nullptr, 0, 1), -1);
    // Never compiled, so the destructor also runs with re and exec still null.
    Automaton a;
    EXPECT_EQ(xmlAutomataNewTransition(a.am, nullptr, nullptr, X("a"), nullptr), nullptr);
    // A null token is an error, whereas a null target, used throughout these tests, means a new
    // state.
    EXPECT_EQ(xmlAutomataNewTransition(a.am, a.init(), nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(xmlAutomataNewEpsilon(a.am, nullptr, nullptr), nullptr);
    xmlAutomataSetFlags(a.am, 1);
    EXPECT_EQ(a.am->flags, 1);
}

// --- allocation failure ----------------------------------------------------

TEST(RegexpAllocFail, CompileAndExec) {
    ostrel::test::AllocFailHooks hooks;
    // The body runs again for different n, so each early return must leave nothing allocated;
    // leakyRuns checks that over the complete sweep.
    auto r = ostrel::test::allocFailSweep([&](size_t n) {
        hooks.failAt(n);
        xmlRegexpPtr re = xmlRegexpCompile(X("(a|ab){1,3}[\\p{Lu}-[B]]\\d*|x\\p{IsGreek}"));
        if (!re) return;
        // The input does match: "a", "ab", "ab" are the three rounds allowed, "A" is an uppercase
        // letter other than B, and "12" goes to \d*. Under a failed allocation the call may report
        // an error, but a 0 would be a false mismatch.
        int ret = xmlRegexpExec(re, X("aababA12"));
        EXPECT_TRUE(ret == 1 || ret < 0) << ret;
        xmlRegFreeRegexp(re);
    });
    EXPECT_GT(r.runs, 10u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

TEST(RegexpAllocFail, AutomataBuildCompileAndPush) {
    ostrel::test::AllocFailHooks hooks;
    auto r = ostrel::test::allocFailSweep([&](size_t n) {
        hooks.failAt(n);
        xmlAutomataPtr am = xmlNewAutomata();
        if (!am) return;
        xmlAutomataStatePtr init = xmlAutomataGetInitState(am);
        // Two transitions on the same "a" make the automaton nondeterministic, so the run has to
        // remember the alternative. Any builder here may return null when its allocation fails.
        xmlAutomataStatePtr s1 = xmlAutomataNewTransition(am, init, nullptr, X("a"), nullptr);
        xmlAutomataStatePtr s2 = xmlAutomataNewTransition(am, init, nullptr, X("a"), nullptr);
        xmlAutomataStatePtr f = xmlAutomataNewCountTrans2(am, s1, nullptr, X("b"), X("urn"), 1, 3, nullptr);
        if (s2 && f) xmlAutomataNewTransition(am, s2, f, X("c"), nullptr);
        if (f) xmlAutomataSetFinalState(am, f);
        // Compiles whatever was built, even if some transitions are absent. The regexp has to stay
        // usable after the automaton is freed on the next line.
        xmlRegexpPtr re = xmlAutomataCompile(am);
        xmlFreeAutomata(am);
        if (!re) return;
        xmlRegExecCtxtPtr exec = xmlRegNewExecCtxt(re, nullptr, nullptr);
        if (exec) {
            // The results are ignored because they depend on which allocation failed. With
            // everything in place the values fit the path through s1: "a", then b|urn twice,
            // within its bounds of 1 to 3.
            xmlRegExecPushString(exec, X("a"), nullptr);
            xmlRegExecPushString2(exec, X("b"), X("urn"), nullptr);
            xmlRegExecPushString2(exec, X("b"), X("urn"), nullptr);
            xmlRegExecPushString(exec, nullptr, nullptr);
            xmlRegFreeExecCtxt(exec);
        }
        xmlRegFreeRegexp(re);
    });
    EXPECT_GT(r.runs, 10u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace

// --- many paths ---------------------------------------------------------------
//
// Automata with many paths to the same configuration: the runs keep one
// copy of each configuration (and drop those a lower capped counter
// dominates), so they finish well inside the work budget, which would
// otherwise end them with -1 and the wrong verdict.

// A cycle of two count-guarded epsilons (each resetting the counter) beside
// the real transitions: the run must not go round it once per save point.
TEST(AutomataBacktracking, EpsilonCycleThroughCounter) {
    auto build = [](Automaton &a) {
        // With a minimum of 0 both guards are open from the outset, so the run can pass between
        // the start and side without consuming anything.
        int c = xmlAutomataNewCounter(a.am, 0, 1);
        xmlAutomataStatePtr side = xmlAutomataNewState(a.am);
        xmlAutomataStatePtr f = xmlAutomataNewState(a.am);
        xmlAutomataNewCounterTrans(a.am, a.init(), side, c);
        xmlAutomataNewCounterTrans(a.am, side, a.init(), c);
        xmlAutomataNewTransition(a.am, a.init(), a.init(), X("a"), nullptr);
        xmlAutomataNewTransition(a.am, a.init(), f, X("a"), nullptr);
        xmlAutomataNewTransition(a.am, side, f, X("b"), nullptr);
        xmlAutomataSetFinalState(a.am, f);
        a.compile();
    };
    struct Run {
        int as;
        const char *last;
        int expected;
    };
    // The start state is not final, so an empty input is rejected, while a single "b" is accepted
    // by way of side. With 30 times "a", the last one has to take the transition to f for the end
    // to be accepted, and "c" fits no transition at all.
    const Run runs[] = {{30, nullptr, 1}, {30, "b", 1}, {30, "c", -1}, {0, "b", 1}, {0, nullptr, -1}};
    for (const Run &run : runs) {
        Automaton a;
        build(a);
        for (int i = 0; i < run.as; i++) ASSERT_GE(a.push("a"), 0) << i;
        EXPECT_EQ(a.push(run.last), run.expected) << run.as << " then " << (run.last ? run.last : "end");
    }
}

// One final state whose self-loops all accept the values: a rejection at
// the end used to replay every combination of loops for the values before.
TEST(AutomataBacktracking, SelfLoopsAcceptingEveryValue) {
    // Only whether last is null matters here; the name is pushed below as two separate halves. The
    // cast gives both list elements the same type, which the braced list needs.
    for (const char *last : {"b|urn", static_cast<const char *>(nullptr)}) {
        Automaton a;
        for (const char *loop : {"a", "a", "*", "a", "a", "*"})
            xmlAutomataNewTransition(a.am, a.init(), a.init(), X(loop), nullptr);
        xmlAutomataSetFinalState(a.am, a.init());
        a.compile();
        // The only state is both start and final, so each push already returns 1. With six loops
        // to choose from, 40 values can be taken in 6 to the power of 40 ways.
        for (int i = 0; i < 40; i++) ASSERT_EQ(a.push("a"), 1) << i;
        // "*" does not cross the bar of a qualified name: no loop takes it.
        int r = last ? a.push2("b", "urn") : a.push(nullptr);
        EXPECT_EQ(r, last ? -1 : 1);
    }
}

// Counted self-loops after a plain one: a higher count of a counter that
// only caps its loop can do nothing a lower one could not, so once the
// plain loop's path (all counters at zero) has failed, the mixes of counter
// values are dropped instead of explored one by one.
TEST(AutomataBacktracking, CountedSelfLoopsRejectAtTheEnd) {
    for (bool final : {false, true}) {
        Automaton a;
        // This loop takes any unqualified value without counting, so 30 times "b" cannot be
        // rejected along the way even though each counted loop stops at four. Only the end of
        // input decides, by whether the state is final.
        xmlAutomataNewTransition(a.am, a.init(), a.init(), X("*"), nullptr);
        for (int i = 0; i < 8; i++)
            xmlAutomataNewCountTrans(a.am, a.init(), a.init(), X("b"), 0, 4, nullptr);
        if (final) xmlAutomataSetFinalState(a.am, a.init());
        a.compile();
        for (int i = 0; i < 30; i++) ASSERT_GE(a.push("b"), 0) << i;
        EXPECT_EQ(a.push(nullptr), final ? 1 : -1);
    }
    // Only parallel counted loops: six times four values at most, so the
    // 25th is refused, after a search that tells the loops' counters apart
    // only by their total.
    for (int n : {24, 25}) {
        Automaton a;
        for (int i = 0; i < 6; i++)
            xmlAutomataNewCountTrans(a.am, a.init(), a.init(), X("b"), 0, 4, nullptr);
        xmlAutomataSetFinalState(a.am, a.init());
        a.compile();
        int last = 0;
        // No end of input is pushed: the state is final, so the result of the last value is
        // already the verdict, 1 after 24 values and -1 for the 25th.
        for (int i = 0; i < n && last >= 0; i++) last = a.push("b");
        EXPECT_EQ(last, n == 24 ? 1 : -1) << n;
    }
}

// An end of input recorded for a later rollback is not a success when the
// rollback replays it: the value pushed after it must still be consumed.
TEST(AutomataBacktracking, ReplayedEndOfInputDoesNotAcceptLaterValue) {
    Automaton a;
    xmlAutomataNewTransition(a.am, a.init(), a.init(), X("a"), nullptr);
    xmlAutomataNewTransition(a.am, a.init(), a.init(), X("*"), nullptr);
    xmlAutomataSetFinalState(a.am, a.init());
    a.compile();
    // Either loop can take "a", which leaves an untried alternative behind for a later rollback.
    EXPECT_EQ(a.push("a"), 1);
    EXPECT_EQ(a.push(nullptr), 1);
    EXPECT_EQ(a.push("c"), 1);
    // Neither loop takes a qualified name, so this push fails and sends the run back through the
    // saved alternative, past the recorded end of input. The answer must still be -1, not the 1
    // which that end gave earlier.
    EXPECT_EQ(a.push2("c", "urn"), -1);
}

// Whole-string matching prunes the same way: a run of "a" splits into
// pieces in exponentially many ways, and a missing "b" used to try them all.
TEST(RegexpBacktracking, AlternativeSplitsOfOneRun) {
    // The length is tied to the patterns below: 30 rounds of at most two letters cover exactly 60,
    // so run followed by "b" matches the capped pattern only if each round takes two. Cut into
    // pieces of one or two, the run can be split in about 2.5 trillion ways.
    const std::string run(60, 'a');
    const MatchCase cases[] = {
        {"(a|aa)*b", "", 0}, {"(a|aa)*b", "b", 1}, {"(a|aa)*b", "aaab", 1},
        {"(a{1,2}){1,30}b", "ab", 1}, {"(a{1,2}){1,30}b", "b", 0},
    };
    for (const MatchCase &c : cases) {
        Regexp r(c.pattern);
        ASSERT_NE(r.re, nullptr) << c.pattern;
        EXPECT_EQ(xmlRegexpExec(r.re, X(c.input)), c.expected) << c.pattern << " on " << c.input;
        // The costly case: every split reaches the end of the run and finds no "b", so no early
        // success can cut the search short.
        EXPECT_EQ(xmlRegexpExec(r.re, X(run.c_str())), 0) << c.pattern;
        EXPECT_EQ(xmlRegexpExec(r.re, X((run + "b").c_str())), 1) << c.pattern;
    }
}
