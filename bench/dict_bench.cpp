// Dictionary interning and hash-table lookups over a realistic name mix:
// mostly short ASCII element and attribute names (many prefixed), a tail
// of generated names, and a few long namespace URIs, drawn with a skewed
// (Zipf-like) frequency the way names repeat in real documents.
#include <benchmark/benchmark.h>
#include <ostrel/dict.h>
#include <ostrel/hash.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/dict.hpp"

namespace {

const xmlChar *X(const std::string &s) { return reinterpret_cast<const xmlChar *>(s.c_str()); }

const char *kCommon[] = {
    "a", "p", "b", "i", "li", "ul", "td", "tr", "th", "div", "span", "img", "table", "body",
    "head", "html", "title", "meta", "link", "script", "style", "form", "input", "label",
    "id", "class", "href", "src", "alt", "name", "type", "value", "width", "height", "lang",
    "xmlns", "xml:lang", "xml:space", "xmlns:xsi", "xsi:type", "xsi:schemaLocation",
    "xsl:template", "xsl:value-of", "xsl:apply-templates", "xsl:for-each", "xsl:if",
    "xsl:choose", "xsl:when", "xsl:otherwise", "xsl:variable", "xsl:param", "select", "match",
    "mode", "svg:path", "svg:g", "svg:rect", "d", "fill", "stroke", "transform", "viewBox",
    "soap:Envelope", "soap:Body", "soap:Header", "wsa:Action", "wsa:To", "ds:Signature",
    "ds:SignedInfo", "ds:Reference", "DigestValue", "entry", "author", "updated", "content",
    "para", "section", "chapter", "emphasis", "itemizedlist", "listitem", "programlisting",
};

const char *kLong[] = {
    "http://www.w3.org/2001/XMLSchema-instance",
    "http://www.w3.org/1999/XSL/Transform",
    "urn:oasis:names:tc:SAML:2.0:assertion:AuthenticationContextDeclarationReference",
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd",
};

struct Mix {
    std::vector<std::string> names;  // distinct
    std::vector<int> seq;            // indices, skewed
    Mix() {
        for (auto *s : kCommon) names.emplace_back(s);
        for (int i = 0; i < 400; ++i)
            names.push_back((i % 3 ? "item" : "ns" + std::to_string(i % 5) + ":field") +
                            std::to_string(i));
        for (auto *s : kLong) names.emplace_back(s);
        std::mt19937 rng(42);
        std::vector<double> w(names.size());
        for (size_t i = 0; i < w.size(); ++i) w[i] = 1.0 / std::pow(double(i + 1), 0.9);
        for (size_t i = names.size() - std::size(kLong); i < names.size(); ++i) w[i] = 0.01;
        std::discrete_distribution<int> pick(w.begin(), w.end());
        seq.resize(8192);
        for (auto &s : seq) s = pick(rng);
    }
};

const Mix &mix() {
    static Mix m;
    return m;
}

// How the hit benchmarks ask: the public call with the length or with a
// zero-terminated name, or the inlined entry point the parser uses.
enum class Ask { Length, ZeroTerminated, Inlined };

void internHits(benchmark::State &state, Ask ask) {
    const Mix &m = mix();
    xmlDictPtr d = xmlDictCreate();
    for (auto &n : m.names) xmlDictLookup(d, X(n), -1);
    for (auto _ : state) {
        for (int i : m.seq) {
            const std::string &n = m.names[i];
            if (ask == Ask::Inlined)
                benchmark::DoNotOptimize(ostrel::dictLookup(d, X(n), n.size()));
            else
                benchmark::DoNotOptimize(
                    xmlDictLookup(d, X(n), ask == Ask::Length ? int(n.size()) : -1));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.seq.size()));
    xmlDictFree(d);
}

void BM_DictInternHit(benchmark::State &s) { internHits(s, Ask::Length); }
void BM_DictInternHitZeroTerminated(benchmark::State &s) { internHits(s, Ask::ZeroTerminated); }
// The parser's entry point: the hit path inlined into the caller's loop.
void BM_DictInternHitInlined(benchmark::State &s) { internHits(s, Ask::Inlined); }
BENCHMARK(BM_DictInternHit);
BENCHMARK(BM_DictInternHitZeroTerminated);
BENCHMARK(BM_DictInternHitInlined);

// The loop of the hit benchmarks without the lookup (reading each name's
// first byte stands in for it): what the figures above include besides
// the dictionary.
void BM_DictInternHitLoopAlone(benchmark::State &state) {
    const Mix &m = mix();
    for (auto _ : state) {
        for (int i : m.seq) {
            const std::string &n = m.names[i];
            benchmark::DoNotOptimize(n.data()[0] + n.size());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.seq.size()));
}
BENCHMARK(BM_DictInternHitLoopAlone);

// A fresh dictionary per pass: the first sight of each name is a miss
// (store), the rest are hits, as when parsing one document.
void BM_DictInternFreshDocument(benchmark::State &state) {
    const Mix &m = mix();
    for (auto _ : state) {
        xmlDictPtr d = xmlDictCreate();
        for (int i : m.seq) {
            const std::string &n = m.names[i];
            benchmark::DoNotOptimize(xmlDictLookup(d, X(n), int(n.size())));
        }
        xmlDictFree(d);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.seq.size()));
}
BENCHMARK(BM_DictInternFreshDocument);

// Pure misses: every lookup stores a new string (index growth included).
void BM_DictInternMiss(benchmark::State &state) {
    std::vector<std::string> fresh;
    for (int i = 0; i < 100000; ++i) fresh.push_back("n" + std::to_string(i * 7919));
    for (auto _ : state) {
        xmlDictPtr d = xmlDictCreate();
        for (auto &n : fresh) benchmark::DoNotOptimize(xmlDictLookup(d, X(n), int(n.size())));
        xmlDictFree(d);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fresh.size()));
}
BENCHMARK(BM_DictInternMiss);

void BM_DictQLookupHit(benchmark::State &state) {
    const Mix &m = mix();
    std::vector<std::pair<std::string, std::string>> q;
    for (auto &n : m.names) {
        auto c = n.find(':');
        if (c != std::string::npos && n.find('/') == std::string::npos)
            q.emplace_back(n.substr(0, c), n.substr(c + 1));
    }
    xmlDictPtr d = xmlDictCreate();
    for (auto &[p, n] : q) xmlDictQLookup(d, X(p), X(n));
    for (auto _ : state)
        for (auto &[p, n] : q) benchmark::DoNotOptimize(xmlDictQLookup(d, X(p), X(n)));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(q.size()));
    xmlDictFree(d);
}
BENCHMARK(BM_DictQLookupHit);

void BM_HashLookup1(benchmark::State &state) {
    const Mix &m = mix();
    xmlHashTablePtr t = xmlHashCreate(0);
    for (auto &n : m.names) xmlHashAddEntry(t, X(n), const_cast<std::string *>(&n));
    for (auto _ : state)
        for (int i : m.seq) benchmark::DoNotOptimize(xmlHashLookup(t, X(m.names[i])));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.seq.size()));
    xmlHashFree(t, nullptr);
}
BENCHMARK(BM_HashLookup1);

// Keys shaped like DTD attribute declarations: (attribute, element, prefix).
void BM_HashLookup3(benchmark::State &state) {
    const Mix &m = mix();
    xmlHashTablePtr t = xmlHashCreate(0);
    const std::string elems[] = {"div", "xsl:template", "svg:path", "para"};
    const std::string prefixes[] = {"xml", "xsi"};
    for (size_t i = 0; i < m.names.size(); ++i)
        xmlHashAddEntry3(t, X(m.names[i]), X(elems[i % 4]), X(prefixes[i % 2]),
                         const_cast<std::string *>(&m.names[i]));
    for (auto _ : state)
        for (int i : m.seq)
            benchmark::DoNotOptimize(
                xmlHashLookup3(t, X(m.names[i]), X(elems[i % 4]), X(prefixes[i % 2])));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.seq.size()));
    xmlHashFree(t, nullptr);
}
BENCHMARK(BM_HashLookup3);

// The parser's case: a dictionary-backed table looked up with interned names.
void BM_HashLookup1DictKeys(benchmark::State &state) {
    const Mix &m = mix();
    xmlDictPtr d = xmlDictCreate();
    xmlHashTablePtr t = xmlHashCreateDict(0, d);
    std::vector<const xmlChar *> interned;
    for (auto &n : m.names) {
        interned.push_back(xmlDictLookup(d, X(n), -1));
        xmlHashAddEntry(t, interned.back(), const_cast<std::string *>(&n));
    }
    for (auto _ : state)
        for (int i : m.seq) benchmark::DoNotOptimize(xmlHashLookup(t, interned[i]));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.seq.size()));
    xmlHashFree(t, nullptr);
    xmlDictFree(d);
}
BENCHMARK(BM_HashLookup1DictKeys);

}  // namespace
