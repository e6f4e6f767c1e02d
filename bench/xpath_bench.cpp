// XPath queries over the generated records document (records.xml from
// tools/gen/gen_corpus.py, parsed once with xmlReadMemory): counting the
// elements of a name, a predicate on an attribute value, a positional
// predicate, a sum over numeric text, descendant then ancestor, a union,
// and questions that need only the first match in document order (a
// string value, existence, a comparison of a path with a value).  The same queries run through pugixml's XPath over the same text
// when the build found pugixml; before timing, both sides' results are
// compared (node counts, numbers, booleans, string lengths) so the two
// engines do the same work.
// BM_OstrelNoBlanks runs our queries over the same text parsed with
// XML_PARSE_DROP_BLANKS: without the whitespace-only text nodes, like
// pugixml's default tree, which shows how much of the gap is the size of
// the tree rather than the engine.
//
// BM_Ostrel/<query>, BM_OstrelNoBlanks/<query> and BM_Pugixml/<query>;
// items are records.
#include <benchmark/benchmark.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <cmath>
#include <string>

#include "corpus.hpp"

#ifdef OSTREL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

struct Records {
    xmlDocPtr doc = nullptr;
    xmlDocPtr lean = nullptr;  // the same text without whitespace-only text nodes
    int count = 0;            // number of record elements
    std::string queries[12];  // the positional one depends on the count
};

// The parsed document, or nullptr when the corpus is missing or unreadable.
const Records *records() {
    static Records r = [] {
        Records out;
        const std::string &text = bench::corpus("records");
        if (text.empty()) return out;
        out.doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "records.xml",
                                nullptr, 0);
        if (!out.doc) return out;
        out.lean = xmlReadMemory(text.data(), static_cast<int>(text.size()), "records.xml", nullptr,
                                 XML_PARSE_DROP_BLANKS);
        for (xmlNodePtr n = xmlDocGetRootElement(out.doc)->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE) ++out.count;
        out.queries[0] = "count(//record)";
        out.queries[1] = "//record[@kind = 'b']";
        out.queries[2] = "/records/record[" + std::to_string(out.count * 3 / 4) + "]";
        out.queries[3] = "sum(//price)";
        out.queries[4] = "//name/ancestor::record";
        out.queries[5] = "//name | //price";
        // Questions about the first node or about existence, which need
        // not look past the first match in document order.
        out.queries[6] = "string-length(normalize-space(//note))";
        out.queries[7] = "boolean(//record[city = 'Cork'])";
        out.queries[8] = "string(//record[qty > 45]/name)";
        out.queries[9] = "//record[price > 990]";
        out.queries[10] = "count(//record[@kind = 'a']/city)";
        out.queries[11] = "//record[starts-with(note, 'lorem')]/@id";
        return out;
    }();
    return r.doc ? &r : nullptr;
}

const Records *setup(benchmark::State &state) {
    const Records *r = records();
    if (!r) {
        state.SkipWithError(("cannot parse " + bench::corpusPath("records") +
                             " (run tools/gen/gen_corpus.py)").c_str());
        return nullptr;
    }
    state.SetLabel(r->queries[state.range(0)]);
    return r;
}

// A result reduced to one number for the cross-check: the node count of a
// set, the value of a number or a boolean, the length of a string.
double summary(const xmlXPathObject *res) {
    if (!res) return NAN;
    if (res->type == XML_XPATH_NUMBER) return res->numberValue;
    if (res->type == XML_XPATH_BOOLEAN) return res->boolValue;
    if (res->type == XML_XPATH_STRING) return static_cast<double>(xmlStrlen(res->stringValue));
    if (res->type == XML_XPATH_NODESET) return res->nodeSet ? res->nodeSet->nodeCount : 0;
    return NAN;
}

double ostrelSummary(const Records &r, int q, xmlDocPtr doc = nullptr) {
    xmlXPathContextPtr ctxt = xmlXPathNewContext(doc ? doc : r.doc);
    xmlXPathObjectPtr res = xmlXPathEvalExpression(X(r.queries[q].c_str()), ctxt);
    double s = summary(res);
    xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctxt);
    return s;
}

void run(benchmark::State &state, const Records *r, xmlDocPtr doc) {
    xmlXPathContextPtr ctxt = xmlXPathNewContext(doc);
    ctxt->node = reinterpret_cast<xmlNodePtr>(doc);
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctxt, X(r->queries[state.range(0)].c_str()));
    for (auto _ : state) {
        xmlXPathObjectPtr res = xmlXPathCompiledEval(comp, ctxt);
        benchmark::DoNotOptimize(res);
        xmlXPathFreeObject(res);
    }
    state.SetItemsProcessed(state.iterations() * r->count);
    xmlXPathFreeCompExpr(comp);
    xmlXPathFreeContext(ctxt);
}

void BM_Ostrel(benchmark::State &state) {
    if (const Records *r = setup(state)) run(state, r, r->doc);
}
BENCHMARK(BM_Ostrel)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

void BM_OstrelNoBlanks(benchmark::State &state) {
    const Records *r = setup(state);
    if (!r) return;
    const int q = static_cast<int>(state.range(0));
    double full = ostrelSummary(*r, q), lean = r->lean ? ostrelSummary(*r, q, r->lean) : NAN;
    if (!(std::fabs(full - lean) <= 1e-6 * std::fabs(full))) {
        state.SkipWithError("the tree without blanks gives another result");
        return;
    }
    run(state, r, r->lean);
}
BENCHMARK(BM_OstrelNoBlanks)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

#ifdef OSTREL_HAVE_PUGIXML
const pugi::xml_document *pugiRecords() {
    static pugi::xml_document doc;
    static bool ok = [] {
        const std::string &text = bench::corpus("records");
        return !text.empty() && doc.load_buffer(text.data(), text.size());
    }();
    return ok ? &doc : nullptr;
}

void BM_Pugixml(benchmark::State &state) {
    const Records *r = setup(state);
    const pugi::xml_document *doc = pugiRecords();
    if (!r) return;
    if (!doc) {
        state.SkipWithError("pugixml cannot parse records.xml");
        return;
    }
    const int q = static_cast<int>(state.range(0));
    pugi::xpath_query query(r->queries[q].c_str());
    const pugi::xpath_value_type type = query.return_type();
    auto evaluate = [&]() -> double {
        switch (type) {
            case pugi::xpath_type_number: return query.evaluate_number(*doc);
            case pugi::xpath_type_boolean: return query.evaluate_boolean(*doc);
            case pugi::xpath_type_string: return static_cast<double>(query.evaluate_string(*doc).size());
            default: return static_cast<double>(query.evaluate_node_set(*doc).size());
        }
    };
    // Same work on both sides, or the ratio means nothing.
    double theirs = evaluate();
    double ours = ostrelSummary(*r, q);
    if (!(std::fabs(theirs - ours) <= 1e-6 * std::fabs(ours))) {
        state.SkipWithError(("results differ: ostrel " + std::to_string(ours) + ", pugixml " +
                             std::to_string(theirs)).c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(evaluate());
    state.SetItemsProcessed(state.iterations() * r->count);
}
BENCHMARK(BM_Pugixml)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
