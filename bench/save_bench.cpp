// Saving trees to memory, unformatted.
//
// BM_OstrelSave/<corpus> and BM_PugixmlSave/<corpus>: each corpus of
// tools/gen/gen_corpus.py parsed once by each engine, then written to a
// new memory block per pass: ours through xmlDocDumpMemory (in the
// document's own encoding, as a caller gets it), pugixml's through
// xml_document::save with a writer appending to a std::string, format_raw.
// pugixml parses with parse_ws_pcdata, parse_declaration and
// parse_doctype on top of its defaults so that it keeps what our tree
// keeps (the indentation text, the declaration, the DOCTYPE) and both
// write about the same bytes; the UTF-16 corpus is written as UTF-16LE by
// both.  Reported as bytes of output per second.
//
// BM_SaveToMemory/<format>: a tree built through the API (300,000 records
// in groups of 100, each with two attributes, one needing escaping now and
// then, and a text child), no declared encoding, so the ASCII escaper runs;
// xmlDocDumpFormatMemory unformatted and formatted.
#include <benchmark/benchmark.h>
#include <ostrel/dict.h>
#include <ostrel/parser.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "corpus.hpp"

#ifdef OSTREL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// One parsed corpus at a time: the families run corpus by corpus, and six
// trees of 20 MB documents would not all fit comfortably.
template <typename Doc, typename Parse>
Doc *cached(int index, Parse parse) {
    static int current = -1;
    static std::unique_ptr<Doc> doc;
    if (current != index) {
        doc.reset();
        doc = parse(bench::corpus(bench::kCorpora[index]));
        current = index;
    }
    return doc.get();
}

struct OstrelDoc {
    xmlDocPtr doc;
    explicit OstrelDoc(xmlDocPtr d) : doc(d) {}
    ~OstrelDoc() { xmlFreeDoc(doc); }
};

bool missing(benchmark::State &state) {
    const char *name = bench::kCorpora[state.range(0)];
    state.SetLabel(name);
    if (!bench::corpus(name).empty()) return false;
    state.SkipWithError(("missing corpus " + bench::corpusPath(name) +
                         " (run tools/gen/gen_corpus.py)").c_str());
    return true;
}

void BM_OstrelSave(benchmark::State &state) {
    if (missing(state)) return;
    OstrelDoc *d = cached<OstrelDoc>(static_cast<int>(state.range(0)),
                                     [](const std::string &text) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xml",
                                      nullptr, 0);
        return doc ? std::make_unique<OstrelDoc>(doc) : nullptr;
    });
    if (!d) {
        state.SkipWithError("xmlReadMemory failed");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        xmlChar *mem = nullptr;
        int size = 0;
        xmlDocDumpMemory(d->doc, &mem, &size);
        if (!mem) {
            state.SkipWithError("xmlDocDumpMemory failed");
            return;
        }
        benchmark::DoNotOptimize(mem);
        bytes += static_cast<size_t>(size);
        xmlFree(mem);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

#ifdef OSTREL_HAVE_PUGIXML
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void *data, size_t size) override {
        out.append(static_cast<const char *>(data), size);
    }
};

void BM_PugixmlSave(benchmark::State &state) {
    if (missing(state)) return;
    int index = static_cast<int>(state.range(0));
    pugi::xml_document *doc = cached<pugi::xml_document>(index, [](const std::string &text) {
        auto doc = std::make_unique<pugi::xml_document>();
        unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                         pugi::parse_doctype;
        if (!doc->load_buffer(text.data(), text.size(), flags)) doc.reset();
        return doc;
    });
    if (!doc) {
        state.SkipWithError("pugixml parse failed");
        return;
    }
    pugi::xml_encoding enc = std::string(bench::kCorpora[index]) == "utf16"
                                 ? pugi::encoding_utf16_le
                                 : pugi::encoding_utf8;
    size_t bytes = 0;
    for (auto _ : state) {
        StringWriter w;
        doc->save(w, "", pugi::format_raw, enc);
        benchmark::DoNotOptimize(w.out.data());
        bytes += w.out.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
#endif

// Corpus by corpus, ours then pugixml's, so that both see the same load
// on a shared machine and one parsed tree of each is alive at a time.
[[maybe_unused]] const bool kRegistered = [] {
    for (int i = 0; i < bench::kCorpusCount; ++i) {
        benchmark::RegisterBenchmark("BM_OstrelSave", BM_OstrelSave)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
#ifdef OSTREL_HAVE_PUGIXML
        benchmark::RegisterBenchmark("BM_PugixmlSave", BM_PugixmlSave)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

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
