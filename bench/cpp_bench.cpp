// The C++ layer against the C calls it wraps, on the records corpus: a walk
// of every element reading its name and an attribute, and XPath queries
// (compiled once, evaluated per iteration).  The two forms should cost the
// same within noise.
#include <ostrel/ostrel.hpp>

#include <benchmark/benchmark.h>

#include "corpus.hpp"

namespace {

// Parsed on the first call and shared by the benchmarks for the rest of the run. A null from a
// missing corpus or a failed parse is kept as well, so later calls do not retry; haveCorpus turns
// it into a skipped benchmark.
xmlDocPtr recordsDoc() {
    static xmlDocPtr doc = [] {
        const std::string &text = bench::corpus("records");
        return text.empty() ? nullptr : xmlReadMemory(text.data(), int(text.size()), "records.xml", nullptr, 0);
    }();
    return doc;
}

bool haveCorpus(benchmark::State &state) {
    if (recordsDoc()) return true;
    state.SkipWithError("records corpus missing (make bench generates it)");
    return false;
}

// Pre-order walk by hand over the tree's fields.
size_t walkC(xmlNodePtr root) {
    size_t sum = 0;
    xmlNodePtr n = root;
    while (n) {
        if (n->type == XML_ELEMENT_NODE) {
            sum += xmlStrlen(n->name);
            if (xmlAttrPtr a = xmlHasNsProp(n, reinterpret_cast<const xmlChar *>("id"), nullptr))
                sum += a->children && a->children->content ? 1 : 0;
        }
        // Only elements are entered; the children of other node kinds stay out of the walk.
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        while (n && n != root && !n->next) n = n->parent;
        // The climb above stops at the nearest node with a next sibling, or at root. Root's own
        // siblings, such as a comment after the document element, are never visited, because
        // reaching root ends the walk.
        n = n && n != root ? n->next : nullptr;
    }
    return sum;
}

// Does the same work as walkC, so that the two timings can be compared.
size_t walkCpp(ostrel::node root) {
    size_t sum = 0;
    for (ostrel::node n : root.descendants()) {
        if (!n.is_element()) continue;
        sum += n.name().size();
        if (ostrel::attribute a = n.attribute("id")) sum += a.value_view().empty() ? 0 : 1;
    }
    return sum;
}

void BM_WalkC(benchmark::State &state) {
    if (!haveCorpus(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(walkC(xmlDocGetRootElement(recordsDoc())));
}
BENCHMARK(BM_WalkC);

void BM_WalkCpp(benchmark::State &state) {
    if (!haveCorpus(state)) return;
    ostrel::node root(xmlDocGetRootElement(recordsDoc()));
    for (auto _ : state) benchmark::DoNotOptimize(walkCpp(root));
}
BENCHMARK(BM_WalkCpp);

// Indexed by the benchmark argument, so a new query needs both DenseRange calls widened, and the
// index test in BM_XPathCpp must still match the one query that selects nodes.
const char *const kQueries[] = {"count(//record)", "//record[@id='r100']", "sum(//record/price)"};

void BM_XPathC(benchmark::State &state) {
    if (!haveCorpus(state)) return;
    xmlXPathCompExprPtr comp = xmlXPathCompile(reinterpret_cast<const xmlChar *>(kQueries[state.range(0)]));
    xmlXPathContextPtr ctxt = xmlXPathNewContext(recordsDoc());
    for (auto _ : state) {
        // Set before each evaluation so that every pass starts from the document node.
        ctxt->node = reinterpret_cast<xmlNodePtr>(recordsDoc());
        xmlXPathObjectPtr res = xmlXPathCompiledEval(comp, ctxt);
        benchmark::DoNotOptimize(res);
        xmlXPathFreeObject(res);
    }
    xmlXPathFreeContext(ctxt);
    xmlXPathFreeCompExpr(comp);
    state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_XPathC)->DenseRange(0, 2);

void BM_XPathCpp(benchmark::State &state) {
    if (!haveCorpus(state)) return;
    auto q = ostrel::xpath_query::compile(kQueries[state.range(0)]);
    ostrel::xpath_context ctxt(recordsDoc());
    for (auto _ : state) {
        // Query 1 yields a node-set and goes through select; the count and the sum yield numbers.
        if (state.range(0) == 1) benchmark::DoNotOptimize(ctxt.select(*q).ok());
        else benchmark::DoNotOptimize(ctxt.evaluate_number(*q).value_or(0));
    }
    state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_XPathCpp)->DenseRange(0, 2);

}  // namespace
