// The W3C XML conformance runner's pieces: unpacking the suite's zip,
// reading its index, deciding which tests apply, running one test through
// the parser and validator, writing James Clark's canonical form from a
// tree, and comparing failures with the committed deviation list.
// Test-only code: it may use the whole standard library.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/tree.h>

namespace xmlconf {

// Unpacks every entry of a zip archive (stored or deflated) under dest.
// Returns an empty string on success, else what went wrong.
std::string unzipTo(const std::string &zipPath, const std::string &dest);

bool readFile(const std::string &path, std::string &out);

// One TEST element of the index, with the DTD's defaults applied.
struct TestCase {
    std::string id, type, uri, entities = "none", output, version, edition,
        recommendation = "XML1.0", ns = "yes", sections;
    std::string collection; // the group the test belongs to, e.g. "Sun"
    std::string file;       // absolute path of the input document
    std::string outputFile; // absolute path of OUTPUT, empty when none
};

// The attributes of every <TEST ...> tag in a catalogue's text, comments
// skipped, in document order.
std::vector<std::map<std::string, std::string>> scanTestTags(std::string_view text);

// Reads xmlconf.xml in root and the sub-catalogues its internal subset
// names, in the order the body references them.  URIs resolve against the
// sub-catalogue that holds each TEST.  Returns false with why on error.
bool readIndex(const std::string &root, std::vector<TestCase> &tests, std::string &why);

// The collection label for an index entity name ("sun-valid" -> "Sun").
std::string collectionOf(std::string_view entityName);

// Empty when the test applies to our processor (XML 1.0 fifth edition,
// namespace-aware), else the reason it is skipped.
std::string skipReason(const TestCase &t);

// What the parser and validator said about one document.
struct Outcome {
    bool parsed = false;      // a document came back
    bool wfError = false;     // a fatal parser or I/O error, or a namespace error, was raised
    bool xmlError = false;    // a parser error of level error: recoverable, not a wf error
    bool validError = false;  // a validity error was raised
    bool noDtd = false;       // the validator found no DTD to check against
    std::string firstError;   // text of the first error, for the report
    bool outputChecked = false, outputMatches = false;
    std::string canonical;    // our canonical form, when OUTPUT was checked
};

// The parse options for a test (the entity-loading policy).
int optionsFor(const TestCase &t);

Outcome runOne(const TestCase &t);

// Whether the outcome is what the test's TYPE expects.  "error" tests
// always pass; their outcome is only recorded.
bool passes(const TestCase &t, const Outcome &o);

// James Clark's canonical form (second form: notations in a DOCTYPE).
std::string canonical(const xmlDoc *doc);

// known_deviations.txt: "ID reason" per line, '#' comments, blank lines.
bool readDeviations(const std::string &path, std::map<std::string, std::string> &out,
                    std::string &why);

struct Comparison {
    std::vector<std::string> newFailures; // failed, not listed
    std::vector<std::string> nowPassing;  // listed, passed
    std::vector<std::string> unknownIds;  // listed, not a run test
};
Comparison compare(const std::map<std::string, std::string> &listed,
                   const std::set<std::string> &failed, const std::set<std::string> &passed);

} // namespace xmlconf
