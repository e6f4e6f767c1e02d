// Saving a large built tree to memory: 300,000 records in groups of 100,
// each with two attributes (one needing escaping now and then) and a
// text child, through xmlDocDumpFormatMemory unformatted and formatted.
// Reported as bytes of output per second.
#include <benchmark/benchmark.h>
#include <ostrel/dict.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <string>
#include <vector>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

constexpr int kRecords = 300000;
constexpr int kFanout = 100;

xmlDoc *build() {
    std::vector<std::string> values;
    for (int i = 0; i < 64; ++i)
        values.push_back(i % 8 == 0 ? "a<b & \"c\" " + std::to_string(i)
                                    : "value-" + std::to_string(i * 7919));
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    doc->dict = xmlDictCreate();
    xmlNode *root = xmlNewDocNode(doc, nullptr, X("records"), nullptr);
    xmlDocSetRootElement(doc, root);
    xmlNode *group = nullptr;
    for (int i = 0; i < kRecords; ++i) {
        if (i % kFanout == 0) group = xmlNewChild(root, nullptr, X("group"), nullptr);
        const xmlChar *v = X(values[i & 63].c_str());
        xmlNode *rec = xmlNewChild(group, nullptr, X("record"), nullptr);
        xmlNewProp(rec, X("id"), X(std::to_string(i).c_str()));
        xmlNewProp(rec, X("kind"), v);
        xmlAddChild(rec, xmlNewDocText(doc, v));
    }
    return doc;
}

void BM_SaveToMemory(benchmark::State &state) {
    static xmlDoc *doc = build();
    int format = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        xmlChar *mem = nullptr;
        int size = 0;
        xmlDocDumpFormatMemory(doc, &mem, &size, format);
        benchmark::DoNotOptimize(mem);
        bytes += static_cast<size_t>(size);
        xmlFree(mem);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetLabel(format ? "formatted" : "unformatted");
}
BENCHMARK(BM_SaveToMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
