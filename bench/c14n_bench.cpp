// Canonical XML beside the serializer, on the same parsed tree.
//
// For the records and namespaces corpora of tools/gen/gen_corpus.py, parsed
// once: BM_Save writes the tree with xmlDocDumpMemory (the serializer's
// figure), BM_C14N canonicalizes the whole document (Canonical XML 1.0),
// BM_C14NExclusiveElements writes the exclusive form of the node-set of
// every element (//*), evaluated once outside the timed loop, through the
// node-set path.  Reported as bytes of output per second.
#include <benchmark/benchmark.h>
#include <ostrel/c14n.h>
#include <ostrel/parser.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <memory>
#include <string>

#include "corpus.hpp"

namespace {

const char *const kCorpora[] = {"records", "namespaces"};

struct Parsed {
    xmlDocPtr doc = nullptr;
    xmlXPathObjectPtr elements = nullptr;
    ~Parsed() {
        xmlXPathFreeObject(elements);
        xmlFreeDoc(doc);
    }
};

// One parsed corpus at a time.
Parsed *parsed(benchmark::State &state) {
    static int current = -1;
    static std::unique_ptr<Parsed> p;
    int index = static_cast<int>(state.range(0));
    const char *name = kCorpora[index];
    state.SetLabel(name);
    if (current != index) {
        p.reset();
        current = index;
        const std::string &text = bench::corpus(name);
        if (text.empty()) {
            state.SkipWithError(("missing corpus " + bench::corpusPath(name) +
                                 " (run tools/gen/gen_corpus.py)").c_str());
            return nullptr;
        }
        p = std::make_unique<Parsed>();
        p->doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xml", nullptr, 0);
        if (p->doc) {
            xmlXPathContextPtr xp = xmlXPathNewContext(p->doc);
            p->elements = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>("//*"), xp);
            xmlXPathFreeContext(xp);
        }
    }
    if (!p || !p->doc || !p->elements) {
        state.SkipWithError("parse or selection failed");
        return nullptr;
    }
    return p.get();
}

void BM_Save(benchmark::State &state) {
    Parsed *p = parsed(state);
    if (!p) return;
    size_t bytes = 0;
    for (auto _ : state) {
        xmlChar *mem = nullptr;
        int size = 0;
        xmlDocDumpMemory(p->doc, &mem, &size);
        benchmark::DoNotOptimize(mem);
        bytes += static_cast<size_t>(size);
        xmlFree(mem);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void canonical(benchmark::State &state, int mode, bool elementsOnly) {
    Parsed *p = parsed(state);
    if (!p) return;
    xmlNodeSetPtr set = elementsOnly ? p->elements->nodeSet : nullptr;
    size_t bytes = 0;
    for (auto _ : state) {
        xmlChar *mem = nullptr;
        int size = xmlC14NDocDumpMemory(p->doc, set, mode, nullptr, 0, &mem);
        if (size < 0) {
            state.SkipWithError("xmlC14NDocDumpMemory failed");
            return;
        }
        benchmark::DoNotOptimize(mem);
        bytes += static_cast<size_t>(size);
        xmlFree(mem);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_C14N(benchmark::State &state) { canonical(state, XML_C14N_1_0, false); }
void BM_C14NExclusiveElements(benchmark::State &state) {
    canonical(state, XML_C14N_EXCLUSIVE_1_0, true);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (int i = 0; i < 2; ++i) {
        benchmark::RegisterBenchmark("BM_Save", BM_Save)->Arg(i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_C14N", BM_C14N)->Arg(i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_C14NExclusiveElements", BM_C14NExclusiveElements)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
