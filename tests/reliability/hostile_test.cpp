// Hostile inputs: documents built to exhaust memory or time (entity
// expansion attacks, deep nesting, huge values and names, tags with a
// million attributes), malformed UTF-8 at every position, and every
// truncation of a document that uses most of the grammar.  Each must end
// with the expected diagnostic (or parse, where the input is legitimate)
// within generous bounds on wall time and peak live memory, through the
// memory and the push parser, and leave nothing allocated.
#include <gtest/gtest.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "measure.hpp"

namespace {

using ostrel::test::ErrorLog;
using ostrel::test::PeakMemory;

constexpr size_t kMB = 1024 * 1024;

// Stream: the document read through I/O callbacks, as from a file or a
// pipe, so the parser holds only its window.
enum class Feed { Memory, Push, Stream };

// The outcome of one parse.
struct Outcome {
    bool parsed = false;  // a document came back (memory) / well-formed (push)
    double seconds = 0;
    size_t peakBytes = 0;
    long long leftBytes = 0;  // live after the document was freed
};

// Parses text with the memory parser or, in chunks of `chunk` bytes, with
// the push parser; frees the result.  Errors go to `log`, memory to `mem`.
Outcome parse(const std::string &text, int options, Feed feed, PeakMemory &mem,
              size_t chunk = 64 * 1024) {
    Outcome out;
    long long before = mem.live();
    mem.resetPeak();
    auto t0 = std::chrono::steady_clock::now();
    if (feed == Feed::Stream) {
        struct Source {
            const std::string *text;
            size_t pos;
        } src{&text, 0};
        auto read = [](void *ctx, char *buf, int len) {
            auto *s = static_cast<Source *>(ctx);
            size_t n = std::min(static_cast<size_t>(len), s->text->size() - s->pos);
            std::copy_n(s->text->data() + s->pos, n, buf);
            s->pos += n;
            return static_cast<int>(n);
        };
        xmlDocPtr d = xmlReadIO(read, nullptr, &src, "hostile.xml", nullptr, options);
        out.parsed = d != nullptr;
        xmlFreeDoc(d);
    } else if (feed == Feed::Memory) {
        xmlDocPtr d = xmlReadMemory(text.data(), static_cast<int>(text.size()), "hostile.xml",
                                    nullptr, options);
        out.parsed = d != nullptr;
        xmlFreeDoc(d);
    } else {
        xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, "hostile.xml");
        if (ctxt) {
            xmlCtxtUseOptions(ctxt, options);
            int rc = 0;
            for (size_t i = 0; i < text.size() && rc == 0; i += chunk) {
                size_t n = std::min(chunk, text.size() - i);
                rc = xmlParseChunk(ctxt, text.data() + i, static_cast<int>(n), 0);
            }
            if (rc == 0) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
            out.parsed = rc == 0 && ctxt->wellFormed;
            xmlFreeDoc(ctxt->document);
            ctxt->document = nullptr;
            xmlFreeParserCtxt(ctxt);
        }
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.peakBytes = mem.peak() - static_cast<size_t>(before);
    xmlResetLastError();
    out.leftBytes = mem.live() - before;
    return out;
}

// --- generators --------------------------------------------------------------

std::string repeat(const std::string &s, size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

// Ten entities, each referring ten times to the one before: 10^9 "lol"s.
std::string laughsDecls(const char *kind) {
    std::string d = std::string("<!ENTITY ") + kind + "a0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        std::string ref = (kind[0] == '%' ? "%a" : "&a") + std::to_string(i - 1) + ";";
        d += std::string("<!ENTITY ") + kind + "a" + std::to_string(i) + " \"" + repeat(ref, 10) +
             "\">\n";
    }
    return d;
}

std::string laughs(bool inAttribute) {
    std::string body = inAttribute ? "<r a=\"&a9;\"/>" : "<r>&a9;</r>";
    return "<!DOCTYPE r [\n" + laughsDecls("") + "]>\n" + body;
}

// One entity of 100,000 bytes referenced 100,000 times: 10 GB expanded.
std::string quadratic(bool inAttribute) {
    std::string refs = repeat("&e;", 100000);
    std::string body = inAttribute ? "<r a=\"" + refs + "\"/>" : "<r>" + refs + "</r>";
    return "<!DOCTYPE r [<!ENTITY e \"" + std::string(100000, 'x') + "\">]>\n" + body;
}

// The parameter-entity forms live in an external subset, where references
// inside entity values are allowed; the loader below serves it.
std::string gExternalSubset;

// The subset is read as a stream (as from a file, a pipe or the network),
// a few KB at a time.
size_t gSubsetPos = 0;
int subsetRead(void *, char *buf, int len) {
    size_t n = std::min(static_cast<size_t>(len), gExternalSubset.size() - gSubsetPos);
    std::copy_n(gExternalSubset.data() + gSubsetPos, n, buf);
    gSubsetPos += n;
    return static_cast<int>(n);
}

xmlParserInputPtr subsetLoader(const char *URL, const char *, xmlParserCtxtPtr ctxt) {
    std::string url = URL ? URL : "";
    if (url.size() < 11 || url.compare(url.size() - 11, 11, "hostile.dtd") != 0) return nullptr;
    gSubsetPos = 0;
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateIO(subsetRead, nullptr, nullptr, XML_CHAR_ENCODING_NONE);
    return buf ? xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE) : nullptr;
}

const char kWithSubset[] = "<!DOCTYPE r SYSTEM \"hostile.dtd\">\n<r>&big;</r>";

std::string peLaughsSubset() { return laughsDecls("% ") + "<!ENTITY big \"%a9;\">\n"; }

std::string peQuadraticSubset() {
    return "<!ENTITY % x \"" + std::string(100000, 'x') + "\">\n<!ENTITY big \"" +
           repeat("%x;", 100000) + "\">\n";
}

std::string deep(size_t depth, bool closed) {
    std::string s = repeat("<a>", depth);
    if (closed) s += repeat("</a>", depth);
    return s;
}

std::string hugeAttribute() { return "<r a=\"" + std::string(100 * kMB, 'v') + "\"/>"; }
std::string hugeName() { return "<" + std::string(100 * kMB, 'n') + "/>"; }

std::string manyAttributes(const char *prefix) {
    std::string s = "<r";
    s.reserve(20 * 1000000);
    for (int i = 0; i < 1000000; ++i) {
        s += ' ';
        s += prefix;
        s += std::to_string(i);
        s += "=\"urn:";
        s += std::to_string(i);
        s += '"';
    }
    return s + "/>";
}

// 30 MB of blanks (spaces, tabs, line ends) at one place of a document.
std::string blankRun(const char *before, const char *after) {
    return before + repeat(" \t\r\n  \n ", 30 * kMB / 8) + after;
}

// --- the table ---------------------------------------------------------------

struct Hostile {
    const char *name;
    std::function<std::string()> document;
    std::function<std::string()> subset;  // external subset served as hostile.dtd, or empty
    int options;
    Feed feed;
    int domain, code;  // the expected diagnostic; code 0: the document parses
    double maxSeconds;
    size_t maxPeakMB;
};

void PrintTo(const Hostile &h, std::ostream *os) { *os << h.name; }

constexpr int P = XML_DOMAIN_PARSER;
constexpr int kNoEnt = XML_PARSE_NOENT;
constexpr int kLoad = XML_PARSE_DTDLOAD;

// Bounds are about ten times the figures of an ASan/UBSan debug build
// (docs/reliability.md lists them), so a slow machine does not flake.
const Hostile kHostile[] = {
    {"BillionLaughs", [] { return laughs(false); }, nullptr, 0, Feed::Memory,
     P, XML_ERR_ENTITY_LOOP, 5, 16},
    {"BillionLaughsSubstituted", [] { return laughs(false); }, nullptr, kNoEnt, Feed::Memory,
     P, XML_ERR_ENTITY_LOOP, 5, 16},
    {"BillionLaughsPush", [] { return laughs(false); }, nullptr, kNoEnt, Feed::Push,
     P, XML_ERR_ENTITY_LOOP, 5, 16},
    {"BillionLaughsInAttribute", [] { return laughs(true); }, nullptr, 0, Feed::Memory,
     P, XML_ERR_ENTITY_LOOP, 5, 16},
    {"QuadraticSubstituted", [] { return quadratic(false); }, nullptr, kNoEnt, Feed::Memory,
     P, XML_ERR_ENTITY_LOOP, 10, 64},
    {"QuadraticPush", [] { return quadratic(false); }, nullptr, kNoEnt, Feed::Push,
     P, XML_ERR_ENTITY_LOOP, 10, 64},
    {"BillionLaughsInAttributeSubstituted", [] { return laughs(true); }, nullptr, kNoEnt,
     Feed::Memory, P, XML_ERR_ENTITY_LOOP, 5, 16},
    {"QuadraticInAttribute", [] { return quadratic(true); }, nullptr, kNoEnt, Feed::Memory,
     P, XML_ERR_ENTITY_LOOP, 5, 128},
    {"QuadraticInAttributeAsReferences", [] { return quadratic(true); }, nullptr, 0,
     Feed::Memory, 0, 0, 20, 256},
    // Without substitution the references stay references: a small tree.
    {"QuadraticAsReferences", [] { return quadratic(false); }, nullptr, 0, Feed::Memory,
     0, 0, 20, 256},
    {"ParameterLaughs", [] { return std::string(kWithSubset); }, peLaughsSubset, kLoad,
     Feed::Memory, P, XML_ERR_ENTITY_LOOP, 5, 16},
    {"ParameterLaughsPush", [] { return std::string(kWithSubset); }, peLaughsSubset, kLoad,
     Feed::Push, P, XML_ERR_ENTITY_LOOP, 5, 16},
    {"ParameterQuadratic", [] { return std::string(kWithSubset); }, peQuadraticSubset, kLoad,
     Feed::Memory, P, XML_ERR_ENTITY_LOOP, 10, 64},
    {"ParameterQuadraticPush", [] { return std::string(kWithSubset); }, peQuadraticSubset, kLoad,
     Feed::Push, P, XML_ERR_ENTITY_LOOP, 10, 64},
    {"MillionDeep", [] { return deep(1000000, false); }, nullptr, 0, Feed::Memory,
     P, XML_ERR_INTERNAL_ERROR, 5, 64},
    {"MillionDeepPush", [] { return deep(1000000, false); }, nullptr, 0, Feed::Push,
     P, XML_ERR_INTERNAL_ERROR, 5, 64},
    // With the huge option the nesting is legal: building and freeing a
    // million-deep tree must not recurse.
    {"MillionDeepHuge", [] { return deep(1000000, true); }, nullptr, XML_PARSE_HUGE,
     Feed::Memory, 0, 0, 60, 2048},
    {"HugeAttributeValue", hugeAttribute, nullptr, 0, Feed::Memory,
     P, XML_ERR_ATTRIBUTE_NOT_FINISHED, 40, 512},
    // The push parser waits for the tag's '>' and refuses the pending
    // input once it passes 10 MB.
    {"HugeAttributeValuePush", hugeAttribute, nullptr, 0, Feed::Push,
     P, XML_ERR_INTERNAL_ERROR, 20, 512},
    {"HugeName", hugeName, nullptr, 0, Feed::Memory, P, XML_ERR_NAME_TOO_LONG, 20, 512},
    {"HugeNamePush", hugeName, nullptr, 0, Feed::Push, P, XML_ERR_INTERNAL_ERROR, 20, 512},
    // A start tag longer than the 10 MB look-up limit needs the huge
    // option; with it, a million attributes or declarations on one tag
    // cost linear time (duplicates are found by hashing).
    {"MillionAttributes", [] { return manyAttributes("a"); }, nullptr, XML_PARSE_HUGE,
     Feed::Memory, 0, 0, 60, 2048},
    {"MillionAttributesLimited", [] { return manyAttributes("a"); }, nullptr, 0, Feed::Memory,
     P, XML_ERR_INTERNAL_ERROR, 20, 512},
    {"MillionNamespaces", [] { return manyAttributes("xmlns:p"); }, nullptr, XML_PARSE_HUGE,
     Feed::Memory, 0, 0, 80, 2048},
    // Runs of blanks stop at the look-up limit wherever they stand and
    // however the document arrives; read from a stream, the window does
    // not grow with the run.
    {"BlankRunProlog", [] { return blankRun("<?xml version='1.0'?>", "<r/>"); }, nullptr, 0,
     Feed::Stream, P, XML_ERR_INTERNAL_ERROR, 20, 16},
    {"BlankRunPrologMemory", [] { return blankRun("<?xml version='1.0'?>", "<r/>"); }, nullptr, 0,
     Feed::Memory, P, XML_ERR_INTERNAL_ERROR, 20, 128},
    {"BlankRunPrologPush", [] { return blankRun("<?xml version='1.0'?>", "<r/>"); }, nullptr, 0,
     Feed::Push, P, XML_ERR_INTERNAL_ERROR, 20, 128},
    {"BlankRunInTag", [] { return blankRun("<r a='1'", "/>"); }, nullptr, 0, Feed::Stream,
     P, XML_ERR_INTERNAL_ERROR, 20, 64},
    {"BlankRunInSubset", [] { return blankRun("<!DOCTYPE r [", "]><r/>"); }, nullptr, 0,
     Feed::Stream, P, XML_ERR_INTERNAL_ERROR, 20, 16},
    {"BlankRunAfterRoot", [] { return blankRun("<r/>", ""); }, nullptr, 0, Feed::Stream,
     P, XML_ERR_INTERNAL_ERROR, 20, 16},
    {"BlankRunInExternalSubset", [] { return std::string(kWithSubset); },
     [] { return "<!ENTITY big 'x'>" + blankRun("", "<!ENTITY other 'y'>"); }, kLoad, Feed::Memory,
     P, XML_ERR_INTERNAL_ERROR, 20, 64},
    // With the huge option the run is legal, and the window stays small.
    {"BlankRunPrologHuge", [] { return blankRun("<?xml version='1.0'?>", "<r/>"); }, nullptr,
     XML_PARSE_HUGE, Feed::Stream, 0, 0, 20, 16},
};

class HostileTable : public ::testing::TestWithParam<Hostile> {
protected:
    static void SetUpTestSuite() { xmlInitParser(); }
};

TEST_P(HostileTable, EndsAsExpectedWithinBounds) {
    const Hostile &h = GetParam();
    std::string doc = h.document();
    gExternalSubset = h.subset ? h.subset() : "";
    xmlExternalEntityLoader old = xmlGetExternalEntityLoader();
    if (h.subset) xmlSetExternalEntityLoader(subsetLoader);
    Outcome out;
    std::string errors;
    bool raised;
    {
        PeakMemory mem;
        ErrorLog log;
        out = parse(doc, h.options, h.feed, mem);
        errors = log.summary();
        raised = h.code ? log.has(h.domain, h.code) : log.total == 0;
    }
    xmlSetExternalEntityLoader(old);
    std::printf("[ measure  ] %-26s %8.3f s %9.1f MB peak\n", h.name, out.seconds,
                static_cast<double>(out.peakBytes) / kMB);
    std::fflush(stdout);
    EXPECT_EQ(out.parsed, h.code == 0) << errors;
    EXPECT_TRUE(raised) << errors;
    EXPECT_LT(out.seconds, h.maxSeconds);
    EXPECT_LT(out.peakBytes, h.maxPeakMB * kMB);
    EXPECT_EQ(out.leftBytes, 0);
}

INSTANTIATE_TEST_SUITE_P(Reliability, HostileTable, ::testing::ValuesIn(kHostile),
                         [](const auto &info) { return std::string(info.param.name); });

// An entity substituted into an attribute value brings its own references
// expanded, and an unsubstituted one is still measured.
TEST(HostileEntities, AttributeValuesExpandNestedEntities) {
    const char doc[] =
        "<!DOCTYPE r [<!ENTITY a 'x&#9;y'><!ENTITY b '&a;-&a;'>]><r v='&b;'/>";
    xmlDocPtr d = xmlReadMemory(doc, sizeof doc - 1, nullptr, nullptr, XML_PARSE_NOENT);
    ASSERT_NE(d, nullptr);
    xmlChar *v = xmlGetProp(xmlDocGetRootElement(d), reinterpret_cast<const xmlChar *>("v"));
    EXPECT_STREQ(reinterpret_cast<const char *>(v), "x y-x y");
    xmlFree(v);
    xmlFreeDoc(d);
}

// --- malformed UTF-8 ---------------------------------------------------------

const char kShort[] =
    "<?xml version=\"1.0\"?>\n<r a=\"vvv\" b='www'>ttt<b/><!--ccc--><?p ddd?><![CDATA[xxx]]>"
    "&#65;<q:e xmlns:q=\"urn:q\">zzz</q:e></r>\n";

// Every byte replaced in turn by each of three bytes that cannot stand
// there in UTF-8: the parse fails cleanly.  Inside character data, values,
// comments, PI data and CDATA, where the grammar decodes characters, the
// failure is the encoding error; where it expects a particular ASCII byte
// (a quote, a bracket, a name start) it reports that syntax error first.
TEST(HostileUtf8, EveryBadByteAtEveryPositionFails) {
    xmlInitParser();
    const std::string good = kShort;
    std::vector<bool> decoded(good.size(), false);
    for (const char *payload : {"vvv", "www", "ttt", "ccc", "ddd", "xxx", "zzz"}) {
        size_t at = good.find(payload);
        ASSERT_NE(at, std::string::npos);
        for (size_t k = at; k < at + 3; ++k) decoded[k] = true;
    }
    int encodingErrors = 0;
    for (Feed feed : {Feed::Memory, Feed::Push}) {
        for (unsigned char bad : {0xFF, 0xC0, 0x80}) {
            for (size_t i = 0; i < good.size(); ++i) {
                std::string doc = good;
                doc[i] = static_cast<char>(bad);
                PeakMemory mem;
                ErrorLog log;
                Outcome out = parse(doc, 0, feed, mem, 7);
                SCOPED_TRACE("byte " + std::to_string(i) + " = " + std::to_string(bad) +
                             (feed == Feed::Push ? " push" : " memory"));
                EXPECT_FALSE(out.parsed);
                EXPECT_GT(log.total, 0);
                bool encoding = log.has(XML_DOMAIN_PARSER, XML_ERR_INVALID_CHAR);
                encodingErrors += encoding;
                if (decoded[i]) {
                    EXPECT_TRUE(encoding) << log.summary();
                }
                EXPECT_EQ(out.leftBytes, 0);
            }
        }
    }
    std::printf("[ measure  ] %d of %zu corrupted documents raised the encoding error\n",
                encodingErrors, 6 * good.size());
}

// --- truncation --------------------------------------------------------------

const char kProlog[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE r [\n"
    "<!ELEMENT r ANY>\n"
    "<!ATTLIST r d CDATA \"dv\" xmlns:q CDATA #FIXED \"urn:q\">\n"
    "<!ENTITY e \"ent <i>x</i> &#233;\">\n"
    "<!ENTITY % p \"<!ENTITY f 'F'>\">\n"
    "%p;\n"
    "<!NOTATION n SYSTEM \"n\">\n"
    "<!-- dtd comment --><?dtd-pi data?>\n"
    "]>\n"
    "<!-- before --><?pi x?>\n";
const char kRoot[] =
    "<r xmlns=\"urn:a\" xmlns:p=\"urn:p\" a=\"1\" p:b=\"&amp;&#x41;\">t&#65;"
    "<![CDATA[c<d>]]>&e;&f;<p:x y='z'>\xC3\xA9</p:x><!-- in --><?q?><e/></r>";
// Each piece of the epilogue ends a well-formed prefix.
const char *const kEpilog[] = {"\n", "<!-- after -->", "\n", "<?end?>", "\n"};

// Every prefix of the document fails cleanly, except those that are
// themselves documents: the root and any whole run of the epilogue.
TEST(HostileTruncation, EveryPrefixFailsUnlessWellFormed) {
    xmlInitParser();
    std::string full = std::string(kProlog) + kRoot;
    std::set<size_t> wellFormed = {full.size()};
    for (const char *piece : kEpilog) {
        full += piece;
        wellFormed.insert(full.size());
    }
    for (int options : {0, int(XML_PARSE_NOENT | XML_PARSE_DTDATTR)}) {
        for (Feed feed : {Feed::Memory, Feed::Push}) {
            for (size_t n = 0; n <= full.size(); ++n) {
                PeakMemory mem;
                ErrorLog log;
                Outcome out = parse(full.substr(0, n), options, feed, mem, 5);
                bool expected = wellFormed.count(n) != 0;
                SCOPED_TRACE("prefix " + std::to_string(n) + (feed == Feed::Push ? " push" : "") +
                             " options " + std::to_string(options));
                EXPECT_EQ(out.parsed, expected) << log.summary();
                if (!expected) {
                    EXPECT_GT(log.total, 0);
                }
                EXPECT_EQ(out.leftBytes, 0);
            }
        }
    }
}

}  // namespace
