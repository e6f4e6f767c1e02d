// Runs the W3C XML conformance suite and checks the result against the
// committed deviation list, plus the runner's own pieces on small inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <ostrel/parser.h>
#include <ostrel/valid.h>

#include "xmlconf.hpp"

namespace fs = std::filesystem;
using namespace xmlconf;

namespace {

// Taken from the source path at compile time, so the deviation list is read from the source tree
// and not from the build directory.
const fs::path kHere = fs::path(__FILE__).parent_path();

// Parses from memory and returns the canonical text. A failed parse gives a marker that no
// canonical form can equal, so the caller's comparison fails with a readable message. Messages are
// silenced, since only the result matters here.
std::string canonicalOf(const std::string &xml, int options) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "mem.xml", nullptr,
                                  options | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
    if (doc == nullptr) return "<parse failed>";
    std::string out = canonical(doc);
    xmlFreeDoc(doc);
    return out;
}

// Unpacks the archive once per build directory; a stamp names the archive
// size so a new edition unpacks afresh.
std::string unpackedSuite(const std::string &zip, std::string &why) {
    fs::path dir = fs::path(OSTREL_BINARY_DIR) / "xmlconf-suite";
    std::string stamp = std::to_string(fs::file_size(zip));
    std::string have;
    // A matching stamp means that an earlier unpack ran to its end, because the stamp is written
    // last.
    if (readFile((dir / "stamp").string(), have) && have == stamp) return (dir / "xmlconf").string();
    // Clears leftovers of an interrupted or older unpack, which could otherwise mix with the new
    // files.
    fs::remove_all(dir);
    why = unzipTo(zip, dir.string());
    if (!why.empty()) return "";
    // The temporary stream closes at the end of this statement. Writing the stamp any earlier
    // would let a partial unpack pass for a complete one on the next run.
    std::ofstream(dir / "stamp") << stamp;
    return (dir / "xmlconf").string();
}

// Counts for one group of tests. Each test adds to exactly one of the three numbers, so their sum
// is the size of the group.
struct Tally {
    int passed = 0, failed = 0, skipped = 0;
    std::string line() const {
        return std::to_string(passed) + " passed, " + std::to_string(failed) + " failed, " +
               std::to_string(skipped) + " skipped";
    }
};

} // namespace

TEST(XmlConf, CanonicalFormSortsAttributesAndEscapesData) {
    // The comment and the line break before the root vanish, and a moves ahead of z. CDATA content
    // joins the text around it in escaped form. The parser drops the blanks between an
    // instruction's target and its data but keeps the trailing one, hence "<?pi data ?>".
    EXPECT_EQ(canonicalOf("<?xml version='1.0'?>\n<!-- c --><d z='1' a='&quot;&lt;&amp;&gt;&#9;&#10;&#13;'>"
                          "x&#13;\n\t<![CDATA[<&>\"]]><?pi  data ?><?x?><e/></d>",
                          XML_PARSE_SUBST_ENTITIES),
              "<d a=\"&quot;&lt;&amp;&gt;&#9;&#10;&#13;\" z=\"1\">x&#13;&#10;&#9;&lt;&amp;&gt;&quot;"
              "<?pi data ?><?x ?><e></e></d>");
}

// Built through the tree API, so the writer is checked whatever the DTD
// grammar can do yet.
TEST(XmlConf, CanonicalFormListsNotationsAndNamespaceDeclarations) {
    auto u = [](const char *s) { return reinterpret_cast<const xmlChar *>(s); };
    xmlDocPtr doc = xmlNewDoc(u("1.0"));
    xmlDtdPtr dtd = xmlCreateIntSubset(doc, u("r"), nullptr, nullptr);
    // Added in the order z, a, m and expected as a, m, z, which shows the sorting. The three also
    // cover each form of identifier: system only, both, and public only.
    xmlAddNotationDecl(nullptr, dtd, u("z"), nullptr, u("file:/z"));
    xmlAddNotationDecl(nullptr, dtd, u("a"), u("p"), u("s"));
    xmlAddNotationDecl(nullptr, dtd, u("m"), u("q"), nullptr);
    xmlNodePtr r = xmlNewDocNode(doc, nullptr, u("r"), nullptr);
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), r);
    xmlNewNs(r, u("u:d"), nullptr);
    xmlNsPtr p = xmlNewNs(r, u("u:p"), u("p"));
    xmlNewNsProp(r, p, u("b"), u("E\""));
    xmlAddChild(r, xmlNewDocText(doc, u("E\"")));
    EXPECT_EQ(canonical(doc),
              "<!DOCTYPE r [\n<!NOTATION a PUBLIC 'p' 's'>\n<!NOTATION m PUBLIC 'q'>\n"
              "<!NOTATION z SYSTEM 'file:/z'>\n]>\n"
              "<r p:b=\"E&quot;\" xmlns=\"u:d\" xmlns:p=\"u:p\">E&quot;</r>");
    // The subset, the root and its text are all linked into the document, so this one call
    // releases them.
    xmlFreeDoc(doc);
}

TEST(XmlConf, CanonicalFormPutsSubsetPIsFirstAndNormalizesPublicIds) {
    // The public identifier has blanks at both ends and a run with a newline inside, and must
    // shrink to 'a b'. The instruction moves ahead of the DOCTYPE although it stood inside it, and
    // the subset's comment is dropped.
    EXPECT_EQ(canonicalOf("<!DOCTYPE r [<?p d ?><!NOTATION n PUBLIC ' a \n  b '><!--c-->]><r/>", 0),
              "<?p d ?><!DOCTYPE r [\n<!NOTATION n PUBLIC 'a b'>\n]>\n<r></r>");
}

// Fills an Outcome by hand, so that only the rules in passes are under test and no parser
// behaviour can change the result.
TEST(XmlConf, RecoverableErrorsAreNotWellFormednessErrors) {
    TestCase invalid, valid, notwf;
    invalid.type = "invalid";
    valid.type = "valid";
    notwf.type = "not-wf";
    Outcome o;
    o.parsed = true;
    o.xmlError = true;  // e.g. 91, a system identifier that is not a URI
    o.validError = true;
    EXPECT_TRUE(passes(invalid, o));
    EXPECT_FALSE(passes(notwf, o));
    // With the validity error gone, xmlError is the only flag left, so it alone must make the
    // "valid" test fail.
    o.validError = false;
    EXPECT_FALSE(passes(valid, o));
}

TEST(XmlConf, CatalogueTagsTakeBothQuotesAndSkipComments) {
    // Five places begin with "<TEST", but only two count: one is inside a comment, and TESTCASES
    // and TESTS merely share the prefix. The second real tag has a tab after its name, and the
    // first spans two lines.
    auto tags = scanTestTags("<TESTCASES><!-- <TEST ID='no'> --><TEST ID=\"a\" URI='x&amp;y.xml'\n"
                             "TYPE=\"valid\">d</TEST><TESTS/><TEST\tID='b'/></TESTCASES>");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]["ID"], "a");
    EXPECT_EQ(tags[0]["URI"], "x&y.xml");
    EXPECT_EQ(tags[0]["TYPE"], "valid");
    EXPECT_EQ(tags[1]["ID"], "b");
}

TEST(XmlConf, SkipRulesKeepXml10FifthEdition) {
    struct Case {
        const char *version, *edition, *recommendation;
        bool runs;
    } cases[] = {
        {"", "", "XML1.0", true},       {"1.0", "", "XML1.0", true},
        {"1.1", "", "XML1.0", false},   {"1.0 1.1", "", "XML1.0", true},
        {"", "5", "XML1.0", true},      {"", "1 2 3 4", "XML1.0", false},
        {"", "3 4 5", "XML1.0", true},  {"", "", "XML1.1", false},
        {"", "", "NS1.1", false},       {"", "", "NS1.0", true},
        {"", "", "XML1.0-errata4e", true},
    };
    for (auto &c : cases) {
        TestCase t;
        t.version = c.version;
        t.edition = c.edition;
        t.recommendation = c.recommendation;
        EXPECT_EQ(skipReason(t).empty(), c.runs) << c.version << "|" << c.edition << "|" << c.recommendation;
    }
}

// Covers each outcome of a listed ID: "fixed" passes now, "still" fails as expected and is not
// reported, and "gone" did not run. "fresh" fails without being listed, while "other" passes
// unlisted and is of no interest.
TEST(XmlConf, DeviationListNeedsReasonsAndOnlyShrinks) {
    fs::path p = fs::path(OSTREL_BINARY_DIR) / "xmlconf-deviation-sample.txt";
    std::map<std::string, std::string> listed;
    std::string why;
    std::ofstream(p) << "# comment\n\nfixed  grammar not yet done\nstill reason two\ngone reason\n";
    ASSERT_TRUE(readDeviations(p.string(), listed, why)) << why;
    EXPECT_EQ(listed["fixed"], "grammar not yet done");
    Comparison c = compare(listed, {"still", "fresh"}, {"fixed", "other"});
    EXPECT_EQ(c.newFailures, std::vector<std::string>{"fresh"});
    EXPECT_EQ(c.nowPassing, std::vector<std::string>{"fixed"});
    EXPECT_EQ(c.unknownIds, std::vector<std::string>{"gone"});

    for (const char *bad : {"lonely\n", "a r\na again\n"}) {
        // readDeviations adds to the map it is given, so clearing it makes each refusal come from
        // the sample alone: the first lacks a reason, the second lists a twice.
        listed.clear();
        std::ofstream(p) << bad;
        EXPECT_FALSE(readDeviations(p.string(), listed, why)) << bad;
    }
    fs::remove(p);
}

// Runs the whole suite in index order, tallies the results by type and by collection, writes the
// reports, and only then compares with the deviation list. A single failing test does not fail
// this one at once; a difference from the list does.
TEST(XmlConf, Suite) {
    std::string zip = std::string(OSTREL_TESTDATA_DIR) + "/xmlconf/xmlts20130923.zip";
    if (!fs::exists(zip)) GTEST_SKIP() << "no suite at " << zip;
    std::string why;
    std::string root = unpackedSuite(zip, why);
    ASSERT_TRUE(why.empty()) << why;
    std::vector<TestCase> tests;
    ASSERT_TRUE(readIndex(root, tests, why)) << why;
    // Guards the index reader: if a change there lost or invented tests, the pass counts below
    // would still look plausible.
    ASSERT_EQ(tests.size(), 2585u) << "the index lists every TEST of the 2013-09-23 edition";

    std::map<std::string, Tally> byType;
    std::map<std::string, std::map<std::string, Tally>> byCollection;
    std::set<std::string> failed, passed;
    std::ostringstream details;
    std::map<std::string, std::string> detailOf;
    int errorsReported = 0;
    // OSTREL_XMLCONF_TRACE=text prints the outcome of every test whose ID has it.
    const char *trace = std::getenv("OSTREL_XMLCONF_TRACE");
    for (const TestCase &t : tests) {
        // Four tallies are updated for each test. Holding references while more keys are inserted
        // works because std::map never moves its elements; a container that reallocates would
        // break this.
        Tally &a = byType[t.type], &b = byCollection[t.collection][t.type];
        Tally &all = byType["all"], &ball = byCollection[t.collection]["all"];
        if (std::string skip = skipReason(t); !skip.empty()) {
            // Skipped tests enter neither set, so an ID that is listed but skipped is later
            // reported as not a test that runs.
            a.skipped++, b.skipped++, all.skipped++, ball.skipped++;
            continue;
        }
        Outcome o = runOne(t);
        if (trace && t.id.find(trace) != std::string::npos)
            std::cout << "trace " << t.id << " " << t.file << ": parsed " << o.parsed << " wf-error "
                      << o.wfError << " valid-error " << o.validError << " no-dtd " << o.noDtd
                      << " | " << o.firstError << "\n"
                      << (o.outputChecked && !o.outputMatches ? "canonical:\n" + o.canonical + "\n" : "");
        // Tests of type "error" always pass, so this count is the only trace of how the parser
        // reacted to them.
        if (t.type == "error" && (!o.parsed || o.wfError || o.validError)) errorsReported++;
        if (passes(t, o)) {
            a.passed++, b.passed++, all.passed++, ball.passed++;
            passed.insert(t.id);
        } else {
            a.failed++, b.failed++, all.failed++, ball.failed++;
            failed.insert(t.id);
            std::ostringstream d;
            // One tab-separated line for each failure. Cutting root.size() + 1 characters removes
            // the root and its slash from the path; that relies on root already having the
            // normalized form that readIndex gives t.file.
            d << t.id << "\t" << t.type << "\t" << t.entities << "\t"
                    << (o.parsed ? "parsed" : "rejected") << (o.validError ? " invalid" : "") << (o.noDtd ? " no-dtd" : "")
                    << (o.outputChecked && !o.outputMatches ? " output-differs" : "") << "\t"
                    << t.file.substr(root.size() + 1) << "\t" << o.firstError;
            // Kept by ID as well as in index order: the file lists all failures, while the
            // messages at the end look up only the new ones.
            detailOf[t.id] = d.str();
            details << d.str() << "\n";
        }
    }

    for (const char *type : {"valid", "invalid", "not-wf", "error", "all"})
        std::cout << (std::string(type) == "all" ? "overall" : type) << ": " << byType[type].line()
                  << (std::string(type) == "error"
                          ? " (" + std::to_string(errorsReported) + " reported an error)"
                          : "")
                  << "\n";

    // The results table for docs/conformance.md, written beside the build.
    std::ostringstream table;
    table << "| collection | valid | invalid | not-wf | error | all |\n|---|---|---|---|---|---|\n";
    // Shows passed over run, with skipped tests left out of the total: 3 passed, 1 failed and 2
    // skipped give "3/4 (2 skipped)".
    auto cell = [](const Tally &t) {
        return std::to_string(t.passed) + "/" + std::to_string(t.passed + t.failed) +
               (t.skipped ? " (" + std::to_string(t.skipped) + " skipped)" : "");
    };
    // The asterisks make the row bold in Markdown, and they sort before letters, so the totals
    // head the table.
    byCollection["**all**"] = {};
    for (auto &[type, t] : byType) byCollection["**all**"][type] = t;
    for (auto &[name, types] : byCollection) {
        table << "| " << name;
        for (const char *type : {"valid", "invalid", "not-wf", "error", "all"})
            table << " | " << cell(types[type]);
        table << " |\n";
    }
    // Both reports are written before the deviation check, so they exist even when that check
    // fails the test.
    std::ofstream(fs::path(OSTREL_BINARY_DIR) / "xmlconf-results.md") << table.str();
    std::ofstream(fs::path(OSTREL_BINARY_DIR) / "xmlconf-failures.tsv") << details.str();
    std::cout << table.str();

    std::map<std::string, std::string> listed;
    ASSERT_TRUE(readDeviations((kHere / "known_deviations.txt").string(), listed, why)) << why;
    Comparison c = compare(listed, failed, passed);
    // ADD_FAILURE does not stop the test, so one run reports every difference of all three kinds.
    for (auto &id : c.newFailures) ADD_FAILURE() << "new failure: " << detailOf[id];
    for (auto &id : c.nowPassing)
        ADD_FAILURE() << "passes now, remove it from known_deviations.txt: " << id;
    for (auto &id : c.unknownIds)
        ADD_FAILURE() << "listed but not a test that runs: " << id;
}
