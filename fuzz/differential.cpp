// Differential reading: the same bytes through the memory parser, the push
// parser in fuzzer-chosen chunks (tree and SAX events) and expat.
//
// Input: control byte, a byte choosing the largest push chunk, two bytes
// seeding the chunk sequence, then the document.
//
// Promises checked: the memory and push readings agree on the verdict, the
// canonical form and the SAX event stream (for a document that is not
// well-formed, the events other than text: text before the error may go
// out in different pieces, and nothing is compared after a decoding error,
// which the push parser meets as soon as the bad bytes land); when expat also accepts the
// document (and saw all of it), its events give the same canonical form.
// Verdicts may differ from expat's: its limits and checks are its own.
// No allocation is made to fail here (the parse harness does that).
#include "fuzz.hpp"

#include <ostrel/io.h>
#include <ostrel/parser.h>

#include "../tests/differential/differ.hpp"

using namespace ostrel::fuzz;

namespace {

const int kMaxChunks[] = {1, 2, 3, 7, 64, 300, 4096, 65536};

// External entities are never read: a name such as /dev/stdin would stall
// the run, and expat reads none either.
xmlParserInputPtr noLoader(const char *, const char *, xmlParserCtxtPtr) { return nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    initOnce();
    xmlSetExternalEntityLoader(noLoader);
    in.byte();  // the control byte: no allocation failures in this harness
    Alloc::arm(0);
    int maxChunk = kMaxChunks[in.byte() % 8];
    unsigned seed = in.u16();
    std::string doc = in.rest();
    std::vector<int> chunks = differ::randomChunks(seed + 1, 64, maxChunk);

    differ::Result mem = differ::readMemory(doc, "fuzz.xml");
    differ::Result push = differ::readPush(doc, "fuzz.xml", chunks);
    FUZZ_CHECK(mem.wellFormed == push.wellFormed);
    FUZZ_CHECK(mem.canonical == push.canonical);

    differ::Result saxMem = differ::saxMemory(doc, "fuzz.xml");
    differ::Result saxPush = differ::saxPush(doc, "fuzz.xml", chunks);
    FUZZ_CHECK(saxMem.wellFormed == mem.wellFormed);
    FUZZ_CHECK(saxMem.wellFormed == saxPush.wellFormed);
    FUZZ_CHECK(saxMem.canonical == mem.canonical);
    if (saxMem.firstDomain != XML_DOMAIN_I18N && saxPush.firstDomain != XML_DOMAIN_I18N)
        FUZZ_CHECK(saxMem.markup == saxPush.markup);
    if (saxMem.wellFormed) FUZZ_CHECK(saxMem.events == saxPush.events);

    if (mem.wellFormed && differ::expatAvailable()) {
        bool skipped = false;
        differ::Result ex = differ::expatRead(doc, &skipped);
        if (ex.wellFormed && !skipped) FUZZ_CHECK(ex.canonical == mem.canonical);
    }
    end();
    return 0;
}
