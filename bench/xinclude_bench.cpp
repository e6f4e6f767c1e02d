// XInclude processing of documents with many include elements: the time
// per include should not grow with their number.  The included resources
// are served from memory by the entity loader, so the file system is not
// measured.  Arguments: the number of includes.
#include <benchmark/benchmark.h>
#include <ostrel/ostrel.h>

#include <string>

namespace {

// Generates a book with n sibling include elements, then times their expansion while a custom
// entity loader answers each request from these two strings. The loader is process-wide state, so
// the common driver installs it before its loop and puts the previous one back at the end. Three
// thin wrappers choose XML or text inclusion and the processing flags.
const std::string kPart = "<part><title>T</title><p>Some text of the part.</p></part>";
const std::string kText = "A line of included text.\n";

// A url containing "part.xml" gets the XML fragment; anything else, a null url included, gets the
// text line.
xmlParserInputPtr memoryLoader(const char *url, const char *, xmlParserCtxtPtr ctxt) {
    std::string u(url ? url : "");
    const std::string &body = u.find("part.xml") != std::string::npos ? kPart : kText;
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateMem(body.data(), int(body.size()), XML_CHAR_ENCODING_NONE);
    xmlParserInputPtr in = buf ? xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE) : nullptr;
    if (!in) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    // The input receives its own copy of the url, independent of the caller's string.
    in->filename = reinterpret_cast<const char *>(xmlStrdup(reinterpret_cast<const xmlChar *>(url)));
    return in;
}

std::string document(int n, bool text) {
    std::string d = "<book xmlns:xi='http://www.w3.org/2001/XInclude'>";
    for (int i = 0; i < n; ++i)
        d += text ? "<xi:include href='note.txt' parse='text'/>" : "<xi:include href='part.xml'/>";
    return d + "</book>";
}

void run(benchmark::State &state, bool text, int flags) {
    xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(memoryLoader);
    int n = int(state.range(0));
    std::string src = document(n, text);
    for (auto _ : state) {
        state.PauseTiming();
        // Processing changes the tree in place, so each pass needs a freshly parsed document;
        // parsing and freeing stay outside the timed part.
        xmlDocPtr doc = xmlReadMemory(src.data(), int(src.size()), "mem/book.xml", nullptr, 0);
        state.ResumeTiming();
        int r = xmlXIncludeProcessFlags(doc, flags);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        // The result counts the substitutions made. The included part holds no includes of its
        // own, so n elements must give exactly n.
        if (r != n) state.SkipWithError("an include failed");
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    xmlSetExternalEntityLoader(previous);
}

void BM_IncludeDocument(benchmark::State &s) { run(s, false, 0); }
void BM_IncludeDocumentNoMarkers(benchmark::State &s) { run(s, false, XML_PARSE_NO_XINCLUDE_MARKERS); }
void BM_IncludeText(benchmark::State &s) { run(s, true, 0); }

// With a constant cost per include, each tenfold step takes about ten times as long and items per
// second stay level.
BENCHMARK(BM_IncludeDocument)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncludeDocumentNoMarkers)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncludeText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
