// RELAX NG validation of the records corpus (records.xml from
// tools/gen/gen_corpus.py) against bench/relaxng_records.rng: the tree
// validation of a parsed document, parsing and validating, and the text
// reader validating as it reads; beside jing (Debian's jing, when found at
// configure time) on the same files.  Jing's steady state is measured in
// one JVM per run, over repeated validations: the time of a run over 8
// copies of the file minus that of a run over 2, divided by 6, so JVM
// start-up and warm-up are left out.
//
// BM_RngValidateTree, BM_RngParseAndValidate, BM_RngReader, BM_Jing, and
// for reference BM_ParseOnly and BM_ReaderOnly (no validation);
// bytes are the document's.
#include <benchmark/benchmark.h>
#include <ostrel/ostrel.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "corpus.hpp"

extern char **environ;

namespace {

xmlRelaxNGPtr grammar() {
    static xmlRelaxNGPtr g = [] {
        xmlRelaxNGParserCtxtPtr p = xmlRelaxNGNewParserCtxt(OSTREL_RNG_GRAMMAR);
        xmlRelaxNGPtr s = xmlRelaxNGParse(p);
        xmlRelaxNGFreeParserCtxt(p);
        return s;
    }();
    return g;
}

const std::string &records() { return bench::corpus("records"); }

bool ready(benchmark::State &state) {
    if (records().empty() || !grammar()) {
        state.SkipWithError("records corpus or grammar missing (cmake --build <dir> --target bench_corpus)");
        return false;
    }
    return true;
}

void BM_RngValidateTree(benchmark::State &state) {
    if (!ready(state)) return;
    const std::string &text = records();
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "records.xml", nullptr, 0);
    xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(grammar());
    for (auto _ : state) {
        int r = xmlRelaxNGValidateDoc(v, doc);
        if (r != 0) state.SkipWithError("records.xml does not validate");
        benchmark::DoNotOptimize(r);
    }
    xmlRelaxNGFreeValidCtxt(v);
    xmlFreeDoc(doc);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RngValidateTree)->Unit(benchmark::kMillisecond);

void BM_RngParseAndValidate(benchmark::State &state) {
    if (!ready(state)) return;
    const std::string &text = records();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "records.xml", nullptr, 0);
        xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(grammar());
        int r = xmlRelaxNGValidateDoc(v, doc);
        if (r != 0) state.SkipWithError("records.xml does not validate");
        xmlRelaxNGFreeValidCtxt(v);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RngParseAndValidate)->Unit(benchmark::kMillisecond);

// The parse alone, for reference: what the two above spend outside the
// validator.
void BM_ParseOnly(benchmark::State &state) {
    if (!ready(state)) return;
    const std::string &text = records();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "records.xml", nullptr, 0);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// The reader alone, for reference.
void BM_ReaderOnly(benchmark::State &state) {
    if (!ready(state)) return;
    const std::string &text = records();
    for (auto _ : state) {
        xmlTextReaderPtr r = xmlReaderForMemory(text.data(), int(text.size()), "records.xml", nullptr, 0);
        while (xmlTextReaderRead(r) == 1) {
        }
        xmlFreeTextReader(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReaderOnly)->Unit(benchmark::kMillisecond);

void BM_RngReader(benchmark::State &state) {
    if (!ready(state)) return;
    const std::string &text = records();
    for (auto _ : state) {
        xmlTextReaderPtr r = xmlReaderForMemory(text.data(), int(text.size()), "records.xml", nullptr, 0);
        xmlTextReaderRelaxNGSetSchema(r, grammar());
        while (xmlTextReaderRead(r) == 1) {
        }
        if (xmlTextReaderIsValid(r) != 1) state.SkipWithError("records.xml does not validate");
        xmlFreeTextReader(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RngReader)->Unit(benchmark::kMillisecond);

#ifdef OSTREL_JING
// Seconds one jing process takes to validate `copies` copies of the file.
double jingRun(const std::string &file, int copies) {
    std::vector<std::string> args = {OSTREL_JING, OSTREL_RNG_GRAMMAR};
    for (int i = 0; i < copies; ++i) args.push_back(file);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, OSTREL_JING, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_Jing(benchmark::State &state) {
    if (!ready(state)) return;
    std::string file = bench::corpusPath("records");
    for (auto _ : state) {
        double two = jingRun(file, 2), eight = jingRun(file, 8);
        if (two < 0 || eight < 0) {
            state.SkipWithError("jing failed or refused records.xml");
            return;
        }
        state.SetIterationTime((eight - two) / 6);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(records().size()));
}
BENCHMARK(BM_Jing)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
