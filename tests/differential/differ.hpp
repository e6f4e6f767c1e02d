// Reading one document through every entry point of the parser, and
// through expat, down to comparable results: the verdict and James Clark's
// canonical form (as the conformance runner writes it), plus the stream of
// SAX events.  Shared by the differential test and the differential fuzz
// harness.  Test-only code: it may use the whole standard library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace differ {

// The options every reading uses: entities substituted and defaulted
// attributes added, which is what expat reports; never the network.
int readOptions();

struct Result {
    bool wellFormed = false;  // a document, and no error of level error or fatal
    std::string canonical;    // when well-formed
    std::string events;       // SAX readings: the event stream, text coalesced
    std::string markup;       // the same without the text: before a fatal error the
                              // push parser may have passed on text the pull parser
                              // still held (a CDATA section in pieces)
    std::string firstError;   // for the report
    int firstDomain = 0;      // the domain of the first error: a decoding error
                              // (XML_DOMAIN_I18N) is met sooner by the push parser,
                              // which decodes each chunk as it lands
};

// Tree readings.
Result readMemory(const std::string &bytes, const std::string &url);
Result readFile(const std::string &path);
Result readFd(const std::string &path);
// I/O callbacks that hand out the bytes in pieces of the given sizes, in
// turn (a size larger than asked for gives what was asked for).
Result readIO(const std::string &bytes, const std::string &url, const std::vector<int> &pieces);
// The same context for every call of the program (xmlCtxtRead*).
Result readMemoryReused(const std::string &bytes, const std::string &url);
Result readFileReused(const std::string &path);
// Push parsing in chunks of the given sizes, in turn.
Result readPush(const std::string &bytes, const std::string &url, const std::vector<int> &chunks);

// SAX readings: the canonical form is built from the events.
Result saxMemory(const std::string &bytes, const std::string &url);
Result saxPush(const std::string &bytes, const std::string &url, const std::vector<int> &chunks);

// expat over the same bytes.  available() is false when the test was built
// without it; skipped is set when expat could not see everything (an
// entity it skipped, an external subset), so no comparison is meaningful.
bool expatAvailable();
Result expatRead(const std::string &bytes, bool *skipped);

// Parse, save, parse the saved text again: its canonical form.
Result roundTrip(const std::string &bytes, const std::string &url);

// A seeded sequence of chunk sizes (1 to max), the same on every run.
std::vector<int> randomChunks(uint64_t seed, int count, int max);

}  // namespace differ
