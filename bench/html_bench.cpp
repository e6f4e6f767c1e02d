// HTML parsing and writing, against gumbo (Debian's libgumbo-dev, an HTML5
// parser) in the same run.
//
// BM_HtmlParse/<engine>/<input>: a full parse with the tree built and
// freed, per pass.  Inputs: "docs", every .html/.htm file under
// /usr/share/doc parsed one by one (a pass is the whole set); "page", a
// generated page of about 50 MB (deterministic: nested sections, tables,
// lists, links, entities, comments, scripts, unclosed paragraphs and list
// items).  ostrel runs htmlReadMemory with errors off; gumbo runs
// gumbo_parse_with_options with its defaults.  Reported as input bytes per
// second.  The gumbo benchmarks are absent when it is not installed.
//
// BM_HtmlSave/<serializer>: the generated page parsed once, then written
// unformatted into a UTF-8 memory stream per pass by the HTML serializer
// (htmlDocContentDumpFormatOutput) and by the XML serializer
// (xmlNodeDumpOutput of the root, the document typed as XML meanwhile).
// Output bytes per second; compare the times, the outputs differ a little
// in size (end tags, empty-element tags).
#include <benchmark/benchmark.h>
#include <ostrel/buffer.h>
#include <ostrel/html.h>
#include <ostrel/io.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef OSTREL_HAVE_GUMBO
#include <gumbo.h>
#endif

namespace {

const std::vector<std::string> &docsCorpus() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> v;
        namespace fs = std::filesystem;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(
                 "/usr/share/doc", fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            auto ext = it->path().extension();
            if (!it->is_regular_file(ec) || (ext != ".html" && ext != ".htm")) continue;
            std::ifstream f(it->path(), std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            if (!ss.str().empty()) v.push_back(ss.str());
        }
        return v;
    }();
    return pages;
}

// About 50 MB of page, the same bytes on every run.
const std::string &generatedPage() {
    static const std::string page = [] {
        std::string s;
        s.reserve(52u << 20);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        auto rnd = [&x](unsigned n) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            return static_cast<unsigned>(x % n);
        };
        static const char *const kWords[] = {"markup",      "tree",  "parser", "node",  "query",
                                             "caf&eacute;", "&amp;", "page",   "index", "text",
                                             "&#x2014;",    "link",  "table",  "value"};
        auto words = [&](int n) {
            for (int i = 0; i < n; i++) {
                s += kWords[rnd(14)];
                s += ' ';
            }
        };
        s += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head>"
             "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
             "<title>Generated</title><style>p { margin: 0 }</style></head><body>\n";
        int section = 0;
        while (s.size() < (50u << 20)) {
            s += "<div class=section id=s" + std::to_string(section++) + "><h2>";
            words(4);
            s += "</h2>\n";
            for (int p = 0; p < 6; p++) {
                s += "<p>";
                words(12 + static_cast<int>(rnd(20)));
                s += "<a href=\"/doc/page" + std::to_string(rnd(1000)) + ".html?q=a&amp;b=c\">";
                words(2);
                s += "</a> <b>";
                words(2);
                s += "</b> <i>";
                words(1);
                s += "</i>\n";  // paragraphs left open, as pages often do
            }
            s += "<ul>";
            for (int i = 0; i < 5; i++) {
                s += "<li>";
                words(5);
            }
            s += "</ul>\n<table border=1><tr><th>a<th>b<th>c\n";
            for (int r = 0; r < 4; r++) {
                s += "<tr>";
                for (int c = 0; c < 3; c++) {
                    s += "<td>";
                    words(2);
                }
                s += "\n";
            }
            s += "</table>\n<!-- section end -->\n";
            if (section % 10 == 0) s += "<script>var n = 1 < 2 && \"</p>\";</script>\n";
            s += "<img src=\"img.png\" alt=\"\"><br>\n</div>\n";
        }
        s += "</body></html>\n";
        return s;
    }();
    return page;
}

template <class Parse>
void runParse(benchmark::State &state, bool docs, Parse parse) {
    if (docs && docsCorpus().empty()) {
        state.SkipWithError("no HTML files under /usr/share/doc");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        if (docs) {
            for (const std::string &p : docsCorpus()) {
                parse(p);
                bytes += p.size();
            }
        } else {
            parse(generatedPage());
            bytes += generatedPage().size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void parseOstrel(const std::string &p) {
    htmlDocPtr doc =
        htmlReadMemory(p.data(), static_cast<int>(p.size()), nullptr, nullptr,
                       HTML_PARSE_NO_ERRORS | HTML_PARSE_NO_WARNINGS | HTML_PARSE_HUGE);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
}

void BM_HtmlParse_Ostrel_Docs(benchmark::State &state) { runParse(state, true, parseOstrel); }
void BM_HtmlParse_Ostrel_Page(benchmark::State &state) { runParse(state, false, parseOstrel); }
BENCHMARK(BM_HtmlParse_Ostrel_Docs)
    ->Name("BM_HtmlParse/ostrel/docs")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlParse_Ostrel_Page)
    ->Name("BM_HtmlParse/ostrel/page")
    ->Unit(benchmark::kMillisecond);

#ifdef OSTREL_HAVE_GUMBO
void parseGumbo(const std::string &p) {
    GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, p.data(), p.size());
    benchmark::DoNotOptimize(out);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
}
void BM_HtmlParse_Gumbo_Docs(benchmark::State &state) { runParse(state, true, parseGumbo); }
void BM_HtmlParse_Gumbo_Page(benchmark::State &state) { runParse(state, false, parseGumbo); }
BENCHMARK(BM_HtmlParse_Gumbo_Docs)->Name("BM_HtmlParse/gumbo/docs")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlParse_Gumbo_Page)->Name("BM_HtmlParse/gumbo/page")->Unit(benchmark::kMillisecond);
#endif

htmlDocPtr savedPageTree() {
    static htmlDocPtr doc = [] {
        const std::string &p = generatedPage();
        return htmlReadMemory(p.data(), static_cast<int>(p.size()), nullptr, nullptr,
                              HTML_PARSE_NO_ERRORS | HTML_PARSE_NO_WARNINGS | HTML_PARSE_HUGE);
    }();
    return doc;
}

template <class Write>
void runSave(benchmark::State &state, Write write) {
    htmlDocPtr doc = savedPageTree();
    size_t bytes = 0;
    for (auto _ : state) {
        xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
        write(out, doc);
        xmlOutputBufferFlush(out);
        bytes += xmlOutputBufferGetSize(out);
        xmlOutputBufferClose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_HtmlSave_Html(benchmark::State &state) {
    runSave(state, [](xmlOutputBufferPtr out, htmlDocPtr doc) {
        htmlDocContentDumpFormatOutput(out, doc, nullptr, 0);
    });
}
void BM_HtmlSave_Xml(benchmark::State &state) {
    runSave(state, [](xmlOutputBufferPtr out, htmlDocPtr doc) {
        // The same tree through the XML rules into the same kind of stream:
        // the document passes for an XML one while it is written.
        doc->type = XML_DOCUMENT_NODE;
        xmlNodeDumpOutput(out, doc, xmlDocGetRootElement(doc), 0, 0, "UTF-8");
        doc->type = XML_HTML_DOCUMENT_NODE;
    });
}
BENCHMARK(BM_HtmlSave_Html)->Name("BM_HtmlSave/html")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlSave_Xml)->Name("BM_HtmlSave/xml")->Unit(benchmark::kMillisecond);

}  // namespace
