// Buffer throughput: appending small pieces under each growth scheme, and
// consuming input from the head (the IO scheme only advances a pointer).
#include <benchmark/benchmark.h>
#include <ostrel/buffer.h>

#include <string>

#include "text/buf.hpp"

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

void BM_AppendPieces(benchmark::State &state) {
    auto scheme = static_cast<xmlBufferAllocationScheme>(state.range(0));
    const std::string piece(24, 'p');
    constexpr int kPieces = 40000;
    for (auto _ : state) {
        xmlBuf *buf = xmlBufCreateSize(0);
        xmlBufSetAllocationScheme(buf, scheme);
        for (int i = 0; i < kPieces; ++i) xmlBufAdd(buf, X(piece.c_str()), 24);
        benchmark::DoNotOptimize(xmlBufContent(buf));
        xmlBufFree(buf);
    }
    state.SetBytesProcessed(state.iterations() * kPieces * 24);
    state.SetLabel(scheme == XML_BUFFER_SCHEME_DOUBLE   ? "double"
                   : scheme == XML_BUFFER_SCHEME_EXACT  ? "exact"
                   : scheme == XML_BUFFER_SCHEME_HYBRID ? "hybrid"
                                                        : "other");
}
BENCHMARK(BM_AppendPieces)
    ->Arg(XML_BUFFER_SCHEME_DOUBLE)
    ->Arg(XML_BUFFER_SCHEME_EXACT)
    ->Arg(XML_BUFFER_SCHEME_HYBRID);

// Feed 4 KB chunks and consume 250-byte reads from the head, as an input
// stream does.
void BM_ConsumeHead(benchmark::State &state) {
    bool io = state.range(0) != 0;
    const std::string chunk(4096, 'c');
    constexpr int kChunks = 256;
    for (auto _ : state) {
        xmlBuf *buf = xmlBufCreateSize(8192);
        xmlBufSetAllocationScheme(buf, io ? XML_BUFFER_SCHEME_IO : XML_BUFFER_SCHEME_DOUBLE);
        for (int i = 0; i < kChunks; ++i) {
            xmlBufAdd(buf, X(chunk.c_str()), 4096);
            while (xmlBufUse(buf) >= 250) xmlBufShrink(buf, 250);
        }
        xmlBufFree(buf);
    }
    state.SetBytesProcessed(state.iterations() * kChunks * 4096);
    state.SetLabel(io ? "io" : "double");
}
BENCHMARK(BM_ConsumeHead)->Arg(0)->Arg(1);

}  // namespace
