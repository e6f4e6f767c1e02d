// The text reader over a large generated document, against expat's SAX
// parse of the same bytes with empty handlers, in one run.
//
// The document (1 GiB by default; OSTREL_READER_BENCH_MB sets the size in
// MiB) is made on the fly by a read callback from one block of records,
// so it never sits in memory or on disk: the reader reads it through
// xmlReaderForIO, expat through XML_Parse in 64 KiB pieces of the same
// stream.  The reader's loop asks each node for its type and depth, what
// the cheapest real consumer does.  Counters: bytes per second, the
// process's peak resident memory after the run (VmHWM; the reader runs
// first, so its figure is its own), and the nodes read.
#include <benchmark/benchmark.h>
#include <ostrel/parser.h>
#include <ostrel/reader.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#ifdef OSTREL_HAVE_EXPAT
#include <expat.h>
#endif

namespace {

size_t documentBytes() {
    const char *mb = std::getenv("OSTREL_READER_BENCH_MB");
    long n = mb ? std::atol(mb) : 1024;
    return static_cast<size_t>(n > 0 ? n : 1024) << 20;
}

// Records of mixed shape: attributes, nesting, text with references,
// empty elements, comments.
const std::string &block() {
    static const std::string b = [] {
        std::string s;
        for (int i = 0; i < 400; ++i) {
            s += "  <record id=\"r" + std::to_string(i) + "\" kind=\"" +
                 (i % 3 ? "plain" : "special") + "\">\n";
            s += "    <name>Record number " + std::to_string(i) + " &amp; friends</name>\n";
            s += "    <value unit=\"kg\">" + std::to_string(i * 37 % 1000) + ".5</value>\n";
            s += "    <flag/>\n";
            if (i % 10 == 0) s += "    <!-- checkpoint -->\n";
            s += "    <note>Some longer text that a record carries along, to make the "
                 "character data count as it does in real documents.</note>\n";
            s += "  </record>\n";
        }
        return s;
    }();
    return b;
}

// The generated document as a stream: a head, copies of the block until
// the size is reached, a tail.
struct Generator {
    static constexpr const char *kHead = "<?xml version=\"1.0\"?>\n<records>\n";
    static constexpr const char *kTail = "</records>\n";
    size_t blocks, part = 0, pos = 0;  // part: 0 head, 1..blocks body, then tail

    explicit Generator(size_t bytes) : blocks(bytes / block().size() + 1) {}

    int read(char *buf, int len) {
        size_t out = 0;
        while (out < static_cast<size_t>(len) && part <= blocks + 1) {
            const char *src;
            size_t size;
            if (part == 0) {
                src = kHead;
                size = std::strlen(kHead);
            } else if (part <= blocks) {
                src = block().data();
                size = block().size();
            } else {
                src = kTail;
                size = std::strlen(kTail);
            }
            size_t n = std::min(static_cast<size_t>(len) - out, size - pos);
            std::memcpy(buf + out, src + pos, n);
            out += n;
            pos += n;
            if (pos == size) {
                pos = 0;
                ++part;
            }
        }
        return static_cast<int>(out);
    }
    static int callback(void *ctx, char *buf, int len) {
        return static_cast<Generator *>(ctx)->read(buf, len);
    }
};

long peakRssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void BM_Reader(benchmark::State &state) {
    size_t bytes = documentBytes();
    long nodes = 0;
    for (auto _ : state) {
        Generator gen(bytes);
        xmlTextReaderPtr r =
            xmlReaderForIO(Generator::callback, nullptr, &gen, "generated.xml", nullptr, 0);
        int ret;
        long depthSum = 0;
        while ((ret = xmlTextReaderRead(r)) == 1) {
            ++nodes;
            depthSum += xmlTextReaderDepth(r) + xmlTextReaderNodeType(r);
        }
        benchmark::DoNotOptimize(depthSum);
        xmlFreeTextReader(r);
        if (ret != 0) {
            state.SkipWithError("reader failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
    state.counters["peak_rss_mb"] = static_cast<double>(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

#ifdef OSTREL_HAVE_EXPAT
void XMLCALL exStart(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL exEnd(void *, const XML_Char *) {}
void XMLCALL exChars(void *, const XML_Char *, int) {}

void BM_ExpatSax(benchmark::State &state) {
    size_t bytes = documentBytes();
    static char buf[1 << 16];
    for (auto _ : state) {
        Generator gen(bytes);
        XML_Parser p = XML_ParserCreateNS(nullptr, ' ');
        XML_SetElementHandler(p, exStart, exEnd);
        XML_SetCharacterDataHandler(p, exChars);
        bool ok = true;
        for (;;) {
            int n = gen.read(buf, sizeof buf);
            if (XML_Parse(p, buf, n, n == 0) != XML_STATUS_OK) {
                ok = false;
                break;
            }
            if (n == 0) break;
        }
        XML_ParserFree(p);
        if (!ok) {
            state.SkipWithError("expat parse failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["peak_rss_mb"] = static_cast<double>(peakRssKb()) / 1024.0;
}
BENCHMARK(BM_ExpatSax)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
#endif

}  // namespace
