// Every document of a corpus read through every entry point must give the
// same verdict and the same canonical form, and the form expat's events
// give over the same bytes.  The generated corpus (tools/gen/
// gen_differential.py) puts construct lengths at every buffer and window
// size of the reading code; the XML files under /usr/share are a second,
// real corpus.
//
// OSTREL_DIFF_LONG=1 reads every document with every chunk size (the CI
// run keeps the one-to-three byte chunks for documents up to 20 KB);
// OSTREL_DIFF_CORPUS names another generated corpus (gen_differential.py
// --long).
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../conformance/xmlconf.hpp"
#include "differ.hpp"

namespace fs = std::filesystem;
using differ::Result;

namespace {

bool longRun() {
    const char *v = std::getenv("OSTREL_DIFF_LONG");
    return v && *v && *v != '0';
}

std::string corpusDir() {
    const char *v = std::getenv("OSTREL_DIFF_CORPUS");
    return v && *v ? v : OSTREL_DIFF_CORPUS_DIR;
}

std::vector<std::string> xmlFilesUnder(const std::string &root) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".xml" && it->is_regular_file(ec) && !it->is_symlink(ec))
            out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The disagreements found, reported together at the end of a test.
struct Findings {
    std::vector<std::string> items;
    void check(const std::string &doc, const std::string &what, const Result &ref, const Result &r,
               bool compareEvents = false) {
        std::string why;
        if (r.wellFormed != ref.wellFormed)
            why = std::string("verdict ") + (r.wellFormed ? "well-formed" : "rejected: " + r.firstError) +
                  " where the reference is " +
                  (ref.wellFormed ? "well-formed" : "rejected: " + ref.firstError);
        else if (r.canonical != ref.canonical)
            why = "canonical form differs at byte " + std::to_string(firstDiff(r.canonical, ref.canonical));
        else if (compareEvents && ref.wellFormed && r.events != ref.events)
            why = "event stream differs at byte " + std::to_string(firstDiff(r.events, ref.events));
        else if (compareEvents && r.markup != ref.markup && r.firstDomain != XML_DOMAIN_I18N &&
                 ref.firstDomain != XML_DOMAIN_I18N)
            why = "markup events differ at byte " + std::to_string(firstDiff(r.markup, ref.markup));
        if (!why.empty()) items.push_back(doc + ": " + what + ": " + why);
    }
    static size_t firstDiff(const std::string &a, const std::string &b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
        return i;
    }
    void report(size_t docs) {
        std::string all;
        for (size_t i = 0; i < items.size() && i < 40; i++) all += "  " + items[i] + "\n";
        EXPECT_TRUE(items.empty()) << items.size() << " disagreements over " << docs
                                   << " documents:\n" << all;
    }
};

struct Reading {
    std::string name;
    std::function<Result()> run;
    size_t maxSize;  // documents above this size skip the reading
};

// Reads one document every way and records every disagreement with the
// memory reading.  full adds the readings the real corpus skips in CI.
void readEveryWay(const std::string &path, bool full, bool withExpat, Findings &f) {
    std::string bytes;
    if (!xmlconf::readFile(path, bytes)) {
        f.items.push_back(path + ": unreadable");
        return;
    }
    const std::string name = fs::path(path).filename().string();
    const bool limit = name.find(".limit.") != std::string::npos;
    const size_t all = static_cast<size_t>(-1);
    const size_t small = longRun() ? all : 20000, medium = longRun() ? all : 400000;
    Result ref = differ::readMemory(bytes, path);
    if (limit && ref.wellFormed) f.items.push_back(name + ": accepted past a limit");

    std::vector<Reading> readings = {
        {"file", [&] { return differ::readFile(path); }, all},
        {"reused context, memory", [&] { return differ::readMemoryReused(bytes, path); }, all},
        {"push 4096", [&] { return differ::readPush(bytes, path, {4096}); }, all},
        {"push random", [&] { return differ::readPush(bytes, path, differ::randomChunks(bytes.size(), 4096, 70000)); }, all},
        {"SAX memory", [&] { return differ::saxMemory(bytes, path); }, all},
    };
    if (full) {
        std::vector<Reading> more = {
            {"descriptor", [&] { return differ::readFd(path); }, all},
            {"I/O callbacks", [&] { return differ::readIO(bytes, path, {1, 7, 4096, 100, 65536, 3}); }, medium},
            {"reused context, file", [&] { return differ::readFileReused(path); }, all},
            {"push 1", [&] { return differ::readPush(bytes, path, {1}); }, small},
            {"push 2", [&] { return differ::readPush(bytes, path, {2}); }, small},
            {"push 3", [&] { return differ::readPush(bytes, path, {3}); }, small},
            {"push 7", [&] { return differ::readPush(bytes, path, {7}); }, medium},
            {"push 64", [&] { return differ::readPush(bytes, path, {64}); }, all},
            {"push 65536", [&] { return differ::readPush(bytes, path, {65536}); }, all},
        };
        readings.insert(readings.end(), more.begin(), more.end());
    }
    for (const Reading &r : readings)
        if (bytes.size() <= r.maxSize) f.check(name, r.name, ref, r.run());

    // The SAX streams of the memory and push readings, events included.
    Result saxRef = differ::saxMemory(bytes, path);
    f.check(name, "SAX push random (events)", saxRef,
            differ::saxPush(bytes, path, differ::randomChunks(bytes.size() * 7 + 1, 4096, 9000)), true);
    if (full) f.check(name, "SAX push 64 (events)", saxRef, differ::saxPush(bytes, path, {64}), true);

    if (withExpat && !limit && differ::expatAvailable()) {
        bool skipped = false;
        Result ex = differ::expatRead(bytes, &skipped);
        if (!skipped) f.check(name, "expat", ex, ref);
    }
}

TEST(Differential, GeneratedCorpusReadsTheSameEveryWay) {
    std::vector<std::string> docs = xmlFilesUnder(corpusDir());
    if (docs.empty()) GTEST_SKIP() << "no corpus in " << corpusDir();
    Findings f;
    for (const std::string &d : docs) readEveryWay(d, true, true, f);
    f.report(docs.size());
}

// The real corpus: the files expat accepts (and reads completely).
std::vector<std::string> systemDocs() {
    std::vector<std::string> out;
    for (const std::string &p : xmlFilesUnder("/usr/share")) {
        std::string bytes;
        if (!xmlconf::readFile(p, bytes)) continue;
        bool skipped = true;
        if (differ::expatAvailable() && !differ::expatRead(bytes, &skipped).wellFormed) continue;
        out.push_back(p);
    }
    return out;
}

TEST(Differential, SystemXmlFilesReadTheSameEveryWay) {
    std::vector<std::string> docs = systemDocs();
    if (docs.empty()) GTEST_SKIP() << "no XML files under /usr/share";
    Findings f;
    for (const std::string &d : docs) readEveryWay(d, longRun(), true, f);
    f.report(docs.size());
}

// Saving a document and reading the saved text gives the same canonical
// form, over both corpora.
TEST(Differential, SavedDocumentsReadBackTheSame) {
    std::vector<std::string> docs = xmlFilesUnder(corpusDir());
    std::vector<std::string> sys = systemDocs();
    docs.insert(docs.end(), sys.begin(), sys.end());
    if (docs.empty()) GTEST_SKIP() << "no documents";
    Findings f;
    for (const std::string &d : docs) {
        std::string bytes;
        if (!xmlconf::readFile(d, bytes)) continue;
        Result ref = differ::readMemory(bytes, d);
        if (!ref.wellFormed) continue;
        f.check(fs::path(d).filename().string(), "saved and read again", ref, differ::roundTrip(bytes, d));
    }
    f.report(docs.size());
}

}  // namespace
