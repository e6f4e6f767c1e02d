// Parsing the generated corpora: our tree build (xmlReadMemory, default
// options), the same tree built by the push parser fed 64 KiB chunks, our
// SAX2 events into empty element and text handlers, and the same
// inputs through expat (empty handlers, namespace processing on, as our
// SAX2 resolves namespaces) and pugixml (DOM, default flags) when the
// build found them.  Two ceilings of the machine on the same buffers: a
// memchr scan for '<' and a memcpy.  All report bytes per second; the
// ratios are drawn by bench/ratios.py from the JSON output.
//
// Benchmarks are named BM_<Engine>/<corpus index>, the label names the
// corpus (records, prose, attributes, namespaces, utf16, dtd).
#include <benchmark/benchmark.h>
#include <ostrel/parser.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>

#include <cstring>
#include <memory>
#include <string>

#include "corpus.hpp"

#ifdef OSTREL_HAVE_EXPAT
#include <expat.h>
#endif
#ifdef OSTREL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

// The corpus for this run, or nullptr after marking the run skipped.
const std::string *input(benchmark::State &state) {
    const char *name = bench::kCorpora[state.range(0)];
    const std::string &text = bench::corpus(name);
    state.SetLabel(name);
    if (text.empty()) {
        state.SkipWithError(("missing corpus " + bench::corpusPath(name) +
                             " (run tools/gen/gen_corpus.py)").c_str());
        return nullptr;
    }
    return &text;
}

void finish(benchmark::State &state, const std::string &text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_OstrelTree(benchmark::State &state) {
    const std::string *text = input(state);
    if (!text) return;
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text->data(), static_cast<int>(text->size()), "bench.xml",
                                      nullptr, 0);
        if (!doc) {
            state.SkipWithError("xmlReadMemory failed");
            return;
        }
        benchmark::DoNotOptimize(doc);
        // Freed outside the timed region, as the peers' trees are.
        state.PauseTiming();
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
    finish(state, *text);
}

// xmlFreeDoc alone, on the tree of the timed parse above (built outside
// the timed region); bytes are the input's.
void BM_OstrelTreeFree(benchmark::State &state) {
    const std::string *text = input(state);
    if (!text) return;
    for (auto _ : state) {
        state.PauseTiming();
        xmlDocPtr doc = xmlReadMemory(text->data(), static_cast<int>(text->size()), "bench.xml",
                                      nullptr, 0);
        state.ResumeTiming();
        if (!doc) {
            state.SkipWithError("xmlReadMemory failed");
            return;
        }
        xmlFreeDoc(doc);
    }
    finish(state, *text);
}

// The tree through xmlCreatePushParserCtxt + xmlParseChunk, 64 KiB at a
// time, default options: what a caller reading a socket or a pipe gets.
constexpr size_t kPushChunk = 64 * 1024;

void BM_OstrelPush(benchmark::State &state) {
    const std::string *text = input(state);
    if (!text) return;
    for (auto _ : state) {
        const char *p = text->data();
        size_t left = text->size();
        size_t first = left < 4 ? left : 4;  // enough for the encoding guess
        xmlParserCtxtPtr ctxt =
            xmlCreatePushParserCtxt(nullptr, nullptr, p, static_cast<int>(first), "bench.xml");
        p += first, left -= first;
        int err = 0;
        while (left > 0 && err == 0) {
            size_t n = left < kPushChunk ? left : kPushChunk;
            err = xmlParseChunk(ctxt, p, static_cast<int>(n), 0);
            p += n, left -= n;
        }
        if (err == 0) err = xmlParseChunk(ctxt, nullptr, 0, 1);
        bool ok = err == 0 && ctxt->wellFormed && ctxt->document;
        if (ctxt->document) xmlFreeDoc(ctxt->document);
        ctxt->document = nullptr;
        xmlFreeParserCtxt(ctxt);
        if (!ok) {
            state.SkipWithError("push parse failed");
            return;
        }
    }
    finish(state, *text);
}

void noStart(void *, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **,
             int, int, const xmlChar **) {}
void noEnd(void *, const xmlChar *, const xmlChar *, const xmlChar *) {}
void noChars(void *, const xmlChar *, int) {}

// The SAX2 path: the default handler table with the element, character,
// reference and CDATA events emptied, so the grammar runs and reports but
// no element tree is built.  The DTD handlers stay the defaults, which keep
// the declarations (on a document node with no elements) so that entities
// and attribute defaults take effect as with the tree build.
void noComment(void *, const xmlChar *) {}
void noReference(void *, const xmlChar *) {}

void BM_OstrelSax2(benchmark::State &state) {
    const std::string *text = input(state);
    if (!text) return;
    for (auto _ : state) {
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        xmlSAXHandler *h = ctxt->saxHandler;
        xmlSAXVersion(h, 2);
        h->startElementNs = noStart;
        h->endElementNs = noEnd;
        h->characters = noChars;
        h->ignorableWhitespace = noChars;
        h->cdataBlock = noChars;
        h->comment = noComment;
        h->reference = noReference;
        xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text->data(), static_cast<int>(text->size()),
                                          "bench.xml", nullptr, 0);
        bool ok = ctxt->wellFormed != 0;
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        if (!ok) {
            state.SkipWithError("SAX2 parse not well-formed");
            return;
        }
    }
    finish(state, *text);
}

#ifdef OSTREL_HAVE_EXPAT
void XMLCALL exStart(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL exEnd(void *, const XML_Char *) {}
void XMLCALL exChars(void *, const XML_Char *, int) {}

void BM_Expat(benchmark::State &state) {
    const std::string *text = input(state);
    if (!text) return;
    for (auto _ : state) {
        XML_Parser p = XML_ParserCreateNS(nullptr, ' ');
        XML_SetElementHandler(p, exStart, exEnd);
        XML_SetCharacterDataHandler(p, exChars);
        int ok = XML_Parse(p, text->data(), static_cast<int>(text->size()), 1);
        XML_ParserFree(p);
        if (ok != XML_STATUS_OK) {
            state.SkipWithError("expat parse failed");
            return;
        }
    }
    finish(state, *text);
}
#endif

#ifdef OSTREL_HAVE_PUGIXML
void BM_Pugixml(benchmark::State &state) {
    const std::string *text = input(state);
    if (!text) return;
    for (auto _ : state) {
        auto doc = std::make_unique<pugi::xml_document>();
        pugi::xml_parse_result r = doc->load_buffer(text->data(), text->size());
        if (!r) {
            state.SkipWithError("pugixml parse failed");
            return;
        }
        benchmark::DoNotOptimize(doc->first_child());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    finish(state, *text);
}
#endif

// Ceiling 1: find every '<' with memchr (the cheapest thing a parser must do).
void BM_CeilingMemchr(benchmark::State &state) {
    const std::string *text = input(state);
    if (!text) return;
    for (auto _ : state) {
        const char *p = text->data();
        const char *end = p + text->size();
        size_t n = 0;
        while ((p = static_cast<const char *>(std::memchr(p, '<', static_cast<size_t>(end - p))))) {
            ++n;
            ++p;
        }
        benchmark::DoNotOptimize(n);
    }
    finish(state, *text);
}

// Ceiling 2: copy the buffer once (memory bandwidth over the same size).
void BM_CeilingMemcpy(benchmark::State &state) {
    const std::string *text = input(state);
    if (!text) return;
    std::unique_ptr<char[]> dst(new char[text->size()]);
    std::memset(dst.get(), 0, text->size());
    for (auto _ : state) {
        std::memcpy(dst.get(), text->data(), text->size());
        benchmark::ClobberMemory();
    }
    finish(state, *text);
}

#define CORPORA DenseRange(0, bench::kCorpusCount - 1)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OstrelTree)->CORPORA;
BENCHMARK(BM_OstrelTreeFree)->CORPORA;
BENCHMARK(BM_OstrelPush)->CORPORA;
BENCHMARK(BM_OstrelSax2)->CORPORA;
#ifdef OSTREL_HAVE_EXPAT
BENCHMARK(BM_Expat)->CORPORA;
#endif
#ifdef OSTREL_HAVE_PUGIXML
BENCHMARK(BM_Pugixml)->CORPORA;
#endif
BENCHMARK(BM_CeilingMemchr)->CORPORA;
BENCHMARK(BM_CeilingMemcpy)->CORPORA;

}  // namespace
