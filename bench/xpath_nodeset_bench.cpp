// Node-set work that every XPath evaluation does: sorting a set into
// document order (elements and text nodes, mostly ordered runs with
// reversed and shuffled stretches, as axis traversals produce), with and
// without the document-order index, merging two large overlapping sets
// with duplicate removal, and building a set node by node through the
// adding functions that test presence (each node added twice), or by
// merging one-node sets into it.
#include <benchmark/benchmark.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// 200 groups of 250 elements, each with one text child: 100,000 nodes.
struct Fixture {
    xmlDoc *doc = xmlNewDoc(nullptr);
    std::vector<xmlNode *> order;
    Fixture() {
        xmlNode *root = xmlNewDocNode(doc, nullptr, X("r"), nullptr);
        xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
        for (int g = 0; g < 200; ++g) {
            xmlNode *group = xmlNewChild(root, nullptr, X("g"), nullptr);
            order.push_back(group);
            for (int i = 0; i < 249; ++i) {
                xmlNode *e = xmlNewChild(group, nullptr, X("e"), nullptr);
                order.push_back(e);
                xmlNode *t = xmlNewText(X("x"));
                xmlAddChild(e, t);
                order.push_back(t);
            }
        }
    }
    ~Fixture() { xmlFreeDoc(doc); }
    std::vector<xmlNode *> scrambled() const {
        std::vector<xmlNode *> v = order;
        std::mt19937 rng(1);
        for (size_t at = 0; at < v.size(); at += 1000) {
            size_t end = std::min(v.size(), at + 1000);
            if (rng() % 4 == 0) std::reverse(v.begin() + at, v.begin() + end);
            if (rng() % 4 == 1) std::shuffle(v.begin() + at, v.begin() + at + 50, rng);
        }
        std::rotate(v.begin(), v.begin() + v.size() / 2, v.end());
        return v;
    }
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

void BM_Sort(benchmark::State &state) {
    Fixture &f = fixture();
    bool indexed = state.range(0);
    // The index lives in the elements' content field; only elements carry it.
    if (indexed)
        xmlXPathOrderDocElems(f.doc);
    else
        for (xmlNode *n : f.order)
            if (n->type == XML_ELEMENT_NODE) n->content = nullptr;
    std::vector<xmlNode *> src = f.scrambled(), work;
    for (auto _ : state) {
        work = src;
        ostrel_domnode_tim_sort(work.data(), work.size());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(src.size()));
    state.SetLabel(indexed ? "indexed" : "no index");
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Merge(benchmark::State &state) {
    Fixture &f = fixture();
    xmlNodeSet *a = xmlXPathNodeSetCreate(nullptr), *b = xmlXPathNodeSetCreate(nullptr);
    // Two halves overlapping by a third.
    size_t n = f.order.size();
    for (size_t i = 0; i < n * 2 / 3; ++i) xmlXPathNodeSetAddUnique(a, f.order[i]);
    for (size_t i = n / 3; i < n; ++i) xmlXPathNodeSetAddUnique(b, f.order[i]);
    for (auto _ : state) {
        xmlNodeSet *m = xmlXPathNodeSetMerge(nullptr, a);
        xmlXPathNodeSetMerge(m, b);
        benchmark::DoNotOptimize(m->nodeCount);
        xmlXPathFreeNodeSet(m);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(a->nodeCount + b->nodeCount));
    xmlXPathFreeNodeSet(a);
    xmlXPathFreeNodeSet(b);
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

void BM_AddWithPresenceTest(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        xmlNodeSet *s = xmlXPathNodeSetCreate(nullptr);
        for (int round = 0; round < 2; ++round)
            for (xmlNode *n : f.order) xmlXPathNodeSetAdd(s, n);
        benchmark::DoNotOptimize(s->nodeCount);
        xmlXPathFreeNodeSet(s);
    }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(f.order.size()));
}
BENCHMARK(BM_AddWithPresenceTest)->Unit(benchmark::kMillisecond);

void BM_MergeOneByOne(benchmark::State &state) {
    Fixture &f = fixture();
    xmlNodeSet *one = xmlXPathNodeSetCreate(f.order[0]);
    for (auto _ : state) {
        xmlNodeSet *s = xmlXPathNodeSetCreate(nullptr);
        for (xmlNode *n : f.order) {
            one->nodes[0] = n;
            xmlXPathNodeSetMerge(s, one);
        }
        benchmark::DoNotOptimize(s->nodeCount);
        xmlXPathFreeNodeSet(s);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.order.size()));
    xmlXPathFreeNodeSet(one);
}
BENCHMARK(BM_MergeOneByOne)->Unit(benchmark::kMillisecond);

}  // namespace
