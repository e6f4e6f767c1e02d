// XPath queries over a generated records document built through the tree
// API: counting the elements of a name, a predicate on an attribute value,
// a positional predicate, a sum over numeric text, descendant then
// ancestor, and a union.  (The pugixml side of the comparison joins once
// the parser can read the generated document from text.)
#include <benchmark/benchmark.h>
#include <ostrel/dict.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <cstdio>
#include <string>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

constexpr int kRecords = 200000;

// <records><record id="r1" kind="a|b|c"><name>n1</name><price>1.25</price></record>...
xmlDoc *records() {
    static xmlDoc *doc = [] {
        xmlDoc *d = xmlNewDoc(nullptr);
        d->dict = xmlDictCreate();
        xmlNode *root = xmlNewDocNode(d, nullptr, X("records"), nullptr);
        xmlAddChild(reinterpret_cast<xmlNode *>(d), root);
        static const char *kinds[] = {"a", "b", "c"};
        char buf[32];
        for (int i = 0; i < kRecords; ++i) {
            xmlNode *rec = xmlNewChild(root, nullptr, X("record"), nullptr);
            std::snprintf(buf, sizeof buf, "r%d", i);
            xmlNewProp(rec, X("id"), X(buf));
            xmlNewProp(rec, X("kind"), X(kinds[i % 3]));
            std::snprintf(buf, sizeof buf, "n%d", i);
            xmlNewChild(rec, nullptr, X("name"), X(buf));
            std::snprintf(buf, sizeof buf, "%d.25", i % 1000);
            xmlNewChild(rec, nullptr, X("price"), X(buf));
        }
        return d;
    }();
    return doc;
}

const char *const kQueries[] = {
    "count(//record)",
    "//record[@kind = 'b']",
    "/records/record[150000]",
    "sum(//price)",
    "//name/ancestor::record",
    "//name | //price",
};

void BM_Query(benchmark::State &state) {
    xmlDoc *doc = records();
    const char *q = kQueries[state.range(0)];
    xmlXPathContext *ctxt = xmlXPathNewContext(doc);
    ctxt->node = reinterpret_cast<xmlNode *>(doc);
    xmlXPathCompExpr *comp = xmlXPathCtxtCompile(ctxt, X(q));
    for (auto _ : state) {
        xmlXPathObject *res = xmlXPathCompiledEval(comp, ctxt);
        benchmark::DoNotOptimize(res);
        xmlXPathFreeObject(res);
    }
    state.SetLabel(q);
    state.SetItemsProcessed(state.iterations() * kRecords);
    xmlXPathFreeCompExpr(comp);
    xmlXPathFreeContext(ctxt);
}
BENCHMARK(BM_Query)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
