// The generated corpora (tools/gen/gen_corpus.py) as the benchmarks see
// them: each file read once into memory and kept for the whole run.  The
// directory comes from OSTREL_CORPUS_DIR in the environment, else the one
// the build configured (<build>/corpus, where `make bench` writes them).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#ifndef OSTREL_CORPUS_DEFAULT_DIR
#define OSTREL_CORPUS_DEFAULT_DIR "corpus"
#endif

namespace bench {

inline const char *const kCorpora[] = {"records", "prose", "attributes", "namespaces",
                                       "utf16",   "dtd",   "deep"};
constexpr int kCorpusCount = 7;

inline std::string corpusPath(const char *name) {
    const char *dir = std::getenv("OSTREL_CORPUS_DIR");
    return std::string(dir && *dir ? dir : OSTREL_CORPUS_DEFAULT_DIR) + "/" + name + ".xml";
}

// The whole file, or an empty string when it cannot be read.
inline const std::string &corpus(const char *name) {
    static std::map<std::string, std::string> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string text;
    if (std::FILE *f = std::fopen(corpusPath(name).c_str(), "rb")) {
        char buf[1 << 16];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return cache.emplace(name, std::move(text)).first->second;
}

}  // namespace bench
