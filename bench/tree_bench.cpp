// Building and freeing a tree of a million elements through the public
// constructors: each element gets two attributes and a text child, the
// way a data-oriented document looks.  Measured with and without a
// document dictionary (a parsed document always has one).
#include <benchmark/benchmark.h>
#include <ostrel/dict.h>
#include <ostrel/tree.h>

#include <string>
#include <vector>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

constexpr int kElements = 1000000;
constexpr int kFanout = 100;  // records per group element

// Attribute values and texts drawn from a small rotating pool, as data
// documents repeat values.
std::vector<std::string> pool() {
    std::vector<std::string> v;
    for (int i = 0; i < 64; ++i) v.push_back("value-" + std::to_string(i * 7919));
    return v;
}

xmlDoc *build(bool dict, const std::vector<std::string> &values) {
    xmlDoc *doc = xmlNewDoc(nullptr);
    if (dict) doc->dict = xmlDictCreate();
    xmlNode *root = xmlNewDocNode(doc, nullptr, X("records"), nullptr);
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
    xmlNode *group = nullptr;
    for (int i = 0; i < kElements; ++i) {
        if (i % kFanout == 0) group = xmlNewChild(root, nullptr, X("group"), nullptr);
        const xmlChar *v = X(values[i & 63].c_str());
        xmlNode *rec = xmlNewChild(group, nullptr, X("record"), nullptr);
        xmlNewProp(rec, X("id"), v);
        xmlNewProp(rec, X("kind"), X("item"));
        xmlAddChild(rec, xmlNewDocText(doc, v));
    }
    return doc;
}

void BM_BuildAndFree(benchmark::State &state) {
    bool dict = state.range(0) != 0;
    auto values = pool();
    for (auto _ : state) {
        xmlDoc *doc = build(dict, values);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    state.SetLabel(dict ? "dictionary" : "no dictionary");
}
BENCHMARK(BM_BuildAndFree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Freeing alone, on a prebuilt tree.
void BM_Free(benchmark::State &state) {
    bool dict = state.range(0) != 0;
    auto values = pool();
    for (auto _ : state) {
        state.PauseTiming();
        xmlDoc *doc = build(dict, values);
        state.ResumeTiming();
        xmlFreeDoc(doc);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    state.SetLabel(dict ? "dictionary" : "no dictionary");
}
BENCHMARK(BM_Free)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Moving a whole subtree into another document re-interns every name.
void BM_MoveBetweenDocuments(benchmark::State &state) {
    auto values = pool();
    for (auto _ : state) {
        state.PauseTiming();
        xmlDoc *src = build(true, values);
        xmlDoc *dst = xmlNewDoc(nullptr);
        dst->dict = xmlDictCreate();
        xmlNode *root = src->children;
        xmlUnlinkNode(root);
        state.ResumeTiming();
        xmlAddChild(reinterpret_cast<xmlNode *>(dst), root);
        state.PauseTiming();
        xmlFreeDoc(src);
        xmlFreeDoc(dst);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_MoveBetweenDocuments)->Unit(benchmark::kMillisecond);

}  // namespace
