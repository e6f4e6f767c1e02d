// Regular expressions: matching a pattern with counted repetition over many
// strings, compiling, and pushing element names through content-model
// automata (compact table and graph form).
#include <ostrel/regexp.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Times three uses of the regexp library: matching compiled patterns against strings, compiling a
// pattern, and feeding element names one at a time into a content-model automaton. The matching
// benchmarks compile their pattern before the timed loop, so only execution is measured there. The
// two push benchmarks share one driver and differ only in how the automaton expresses the repeated
// author element.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// Deterministic inputs: identifiers like "abcd-12-345", some malformed.
std::vector<std::string> makeInputs(size_t n) {
    std::mt19937 rng(42);
    std::vector<std::string> out;
    for (size_t i = 0; i < n; i++) {
        std::string s;
        // rng() % 7 is 0 to 6, giving 2 to 8 letters; the group and digit counts are likewise 1 to
        // 3 and 1 to 4. These are the bounds of the counted pattern, so only the tail added below
        // makes a string fail.
        int letters = 2 + static_cast<int>(rng() % 7);
        for (int k = 0; k < letters; k++) s += static_cast<char>('a' + rng() % 26);
        int groups = 1 + static_cast<int>(rng() % 3);
        for (int g = 0; g < groups; g++) {
            s += '-';
            int digits = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < digits; k++) s += static_cast<char>('0' + rng() % 10);
        }
        if (rng() % 8 == 0) s += 'x';  // a failing tail
        out.push_back(s);
    }
    return out;
}

void BM_RegexpCountedMatch(benchmark::State &state) {
    xmlRegexpPtr re = xmlRegexpCompile(X("[a-z]{2,8}(-[0-9]{1,4}){1,3}"));
    auto inputs = makeInputs(1000);
    size_t bytes = 0;
    for (const auto &s : inputs) bytes += s.size();
    int matched = 0;
    for (auto _ : state) {
        for (const auto &s : inputs) matched += xmlRegexpExec(re, X(s.c_str()));
    }
    benchmark::DoNotOptimize(matched);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * inputs.size()));
    xmlRegFreeRegexp(re);
}
BENCHMARK(BM_RegexpCountedMatch);

void BM_RegexpClassesMatch(benchmark::State &state) {
    xmlRegexpPtr re = xmlRegexpCompile(X("\\i\\c{0,30}(\\s\\p{L}+){0,5}\\d{1,3}"));
    std::string s = "name_1.x more words here 123";
    for (auto _ : state) benchmark::DoNotOptimize(xmlRegexpExec(re, X(s.c_str())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    xmlRegFreeRegexp(re);
}
BENCHMARK(BM_RegexpClassesMatch);

// The free sits inside the loop, so the reported time covers a compile and its release together.
void BM_RegexpCompile(benchmark::State &state) {
    for (auto _ : state) {
        xmlRegexpPtr re = xmlRegexpCompile(X("([a-z]{2,8}|\\p{Lu}+)(-[0-9]{1,4}){1,3}[^\\s]*"));
        benchmark::DoNotOptimize(re);
        xmlRegFreeRegexp(re);
    }
}
BENCHMARK(BM_RegexpCompile);

// (title, author+, chapter*) as a DTD would build it: compact table.
xmlRegexpPtr buildContentModel(bool counted) {
    xmlAutomataPtr am = xmlNewAutomata();
    xmlAutomataStatePtr s0 = xmlAutomataGetInitState(am);
    xmlAutomataStatePtr s1 = xmlAutomataNewTransition(am, s0, nullptr, X("title"), nullptr);
    xmlAutomataStatePtr s2;
    if (counted) {
        // One counted transition carries the whole repetition, with its bounds 1 and 1000000 kept
        // as a counter.
        s2 = xmlAutomataNewCountTrans(am, s1, nullptr, X("author"), 1, 1000000, nullptr);
    } else {
        // Without a counter, one or more authors becomes a mandatory step from s1 to s2 plus a
        // loop on s2.
        s2 = xmlAutomataNewTransition(am, s1, nullptr, X("author"), nullptr);
        xmlAutomataNewTransition(am, s2, s2, X("author"), nullptr);
    }
    xmlAutomataNewTransition(am, s2, s2, X("chapter"), nullptr);
    xmlAutomataSetFinalState(am, s2);
    xmlRegexpPtr re = xmlAutomataCompile(am);
    // The compiled regexp outlives the automaton it came from; the caller must release it with
    // xmlRegFreeRegexp.
    xmlFreeAutomata(am);
    return re;
}

void pushContent(benchmark::State &state, bool counted) {
    xmlRegexpPtr re = buildContentModel(counted);
    const int chapters = 100;
    for (auto _ : state) {
        // The context holds the position reached in the automaton, so each pass needs a new one to
        // start again from the initial state.
        xmlRegExecCtxtPtr exec = xmlRegNewExecCtxt(re, nullptr, nullptr);
        int r = xmlRegExecPushString(exec, X("title"), nullptr);
        r += xmlRegExecPushString(exec, X("author"), nullptr);
        r += xmlRegExecPushString(exec, X("author"), nullptr);
        for (int i = 0; i < chapters; i++) r += xmlRegExecPushString(exec, X("chapter"), nullptr);
        // A null string marks the end of the input.
        r += xmlRegExecPushString(exec, nullptr, nullptr);
        benchmark::DoNotOptimize(r);
        xmlRegFreeExecCtxt(exec);
    }
    // Title, two authors and the end marker make the 4 pushes added to the chapters, 104 per pass.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (chapters + 4)));
    xmlRegFreeRegexp(re);
}

void BM_PushCompact(benchmark::State &state) { pushContent(state, false); }
void BM_PushGraphCounted(benchmark::State &state) { pushContent(state, true); }
BENCHMARK(BM_PushCompact);
BENCHMARK(BM_PushGraphCounted);

}  // namespace
