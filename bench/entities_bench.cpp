// Escaping throughput: text and attribute values as the serializer sees
// them (mostly ordinary bytes with a few markup characters), and
// non-ASCII text without a declared encoding.
#include <benchmark/benchmark.h>
#include <ostrel/entities.h>
#include <ostrel/runtime.h>

#include <string>

namespace {

std::string sample(bool ascii) {
    std::string s;
    const char *word = ascii ? "lorem ipsum dolor " : "caf\xC3\xA9 na\xC3\xAFve ";
    while (s.size() < (1u << 16)) {
        s += word;
        if (s.size() % 7 == 0) s += "a<b & \"c\"\n";
    }
    return s;
}

void run(benchmark::State &state, xmlChar *(*f)(xmlDocPtr, const xmlChar *), bool ascii) {
    std::string in = sample(ascii);
    for (auto _ : state) {
        xmlChar *out = f(nullptr, reinterpret_cast<const xmlChar *>(in.c_str()));
        benchmark::DoNotOptimize(out);
        xmlFree(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void BM_EncodeText(benchmark::State &s) { run(s, xmlEncodeEntitiesReentrant, true); }
void BM_EncodeAttribute(benchmark::State &s) { run(s, xmlEncodeAttributeEntities, true); }
void BM_EncodeNonAscii(benchmark::State &s) { run(s, xmlEncodeEntitiesReentrant, false); }
void BM_EncodeSpecialChars(benchmark::State &s) {
    run(s, [](xmlDocPtr d, const xmlChar *t) { return xmlEncodeSpecialChars(d, t); }, true);
}

BENCHMARK(BM_EncodeText);
BENCHMARK(BM_EncodeAttribute);
BENCHMARK(BM_EncodeNonAscii);
BENCHMARK(BM_EncodeSpecialChars);

}  // namespace
