// Runs the W3C XInclude test suite (XIncl20060927): every applicable test
// is parsed, processed with XInclude, and compared with its expected
// result (an output document, or an error).  Failures are checked against
// xinclude_deviations.txt through the XML suite's deviation rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <ostrel/ostrel.h>

#include "xmlconf.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kHere = fs::path(__FILE__).parent_path();

std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : ""; }
const xmlChar *ux(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// One testcase element of the index. An empty output means that the index names no expected
// document.
struct XiTest {
    std::string id, type, features, collection;
    fs::path input, output;
};

// An index that cannot be parsed leaves the list empty and puts the reason in why; on success why
// is not touched.
std::vector<XiTest> readIndex(const fs::path &root, std::string &why) {
    std::vector<XiTest> out;
    fs::path index = root / "testdescr.xml";
    xmlDocPtr doc = xmlReadFile(index.c_str(), nullptr, XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS);
    if (!doc) {
        why = "cannot parse " + index.string();
        return out;
    }
    for (xmlNodePtr group = xmlDocGetRootElement(doc)->children; group; group = group->next) {
        if (group->type != XML_ELEMENT_NODE || str(group->name) != "testcases") continue;
        xmlChar *creator = xmlGetProp(group, ux("creator"));
        xmlChar *basedir = xmlGetProp(group, ux("basedir"));
        // Paths in the index are relative to the basedir of their group, which is itself relative
        // to the suite root.
        fs::path base = root / str(basedir);
        for (xmlNodePtr tc = group->children; tc; tc = tc->next) {
            if (tc->type != XML_ELEMENT_NODE || str(tc->name) != "testcase") continue;
            XiTest t;
            auto attr = [&](const char *name) {
                xmlChar *v = xmlGetProp(tc, ux(name));
                // The library allocates the attribute value, so it is copied into a std::string
                // before being freed.
                std::string s = str(v);
                xmlFree(v);
                return s;
            };
            t.id = attr("id");
            t.type = attr("type");
            t.features = attr("features");
            t.collection = str(creator);
            t.input = base / attr("href");
            for (xmlNodePtr k = tc->children; k; k = k->next)
                if (k->type == XML_ELEMENT_NODE && str(k->name) == "output") {
                    xmlChar *v = xmlNodeGetContent(k);
                    // Folds ".." by text alone, without touching the disk: a/b/../c.xml becomes
                    // a/c.xml.
                    t.output = (base / str(v)).lexically_normal();
                    xmlFree(v);
                }
            out.push_back(t);
        }
        xmlFree(creator);
        xmlFree(basedir);
    }
    xmlFreeDoc(doc);
    return out;
}

// Empty when the test applies, else why it is skipped.
std::string skipReason(const XiTest &t) {
    std::string text;
    xmlconf::readFile(t.input.string(), text);
    // A plain text search of the main input, not of the documents it includes; it finds an href
    // written with double quotes.
    if (text.find("href=\"http://") != std::string::npos) return "needs the network";
    // The runner reads with entity substitution, so there are no
    // unexpanded entity reference items for these tests to be about.
    if (t.features.find("unexpanded-entities") != std::string::npos) return "unexpanded entities";
    return "";
}

// The result compared as an infoset: elements and attributes by namespace
// name and local name, attributes sorted, namespace declarations left
// out, adjacent text merged, comments left out.  Expected outputs were
// written by several processors, so prefixes and where namespaces are
// declared differ while the information is the same.
void infoset(std::string &out, const xmlNode *n) {
    for (; n; n = n->next) {
        switch (n->type) {
        case XML_ELEMENT_NODE: {
            // The name is spelled {namespace}local, with empty braces when there is no namespace,
            // so the prefix never enters the comparison.
            std::string name = "{" + (n->ns ? str(n->ns->href) : "") + "}" + str(n->name);
            std::vector<std::string> atts;
            for (const xmlAttr *a = n->properties; a; a = a->next) {
                xmlChar *v = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a));
                std::string value = str(v);
                xmlFree(v);
                // For xml:base, "sub/inc.xml" is cut to "sub/". In "inc.xml" rfind finds no slash
                // and returns npos, npos + 1 wraps to 0, and the empty value makes the attribute
                // drop out.
                if (a->ns && str(a->ns->href) == str(XML_XML_NAMESPACE) && str(a->name) == "base") {
                    // Only the directory of a base decides how relative
                    // references resolve; a base naming a file in the
                    // directory of the document is no change.
                    value = value.substr(0, value.rfind('/') + 1);
                    if (value.empty()) continue;
                }
                atts.push_back("{" + (a->ns ? str(a->ns->href) : "") + "}" + str(a->name) + "=\"" +
                               value + "\"");
            }
            // Attribute order carries no meaning in XML and differs between writers, so a fixed
            // order is needed before the strings are compared.
            std::sort(atts.begin(), atts.end());
            out += "<" + name;
            for (auto &a : atts) out += " " + a;
            out += ">";
            infoset(out, n->children);
            out += "</" + name + ">";
            break;
        }
        case XML_TEXT_NODE:
        // CDATA counts as text, and nothing is put between neighbours, so text split over several
        // nodes gives the same string as one node.
        case XML_CDATA_SECTION_NODE:
            out += str(n->content);
            break;
        case XML_PI_NODE:
            out += "<?" + str(n->name) + " " + str(n->content) + "?>";
            break;
        case XML_ENTITY_REF_NODE:
            // The child of an entity reference is the entity declaration, and the replacement
            // content hangs below that, hence the two steps down.
            infoset(out, n->children ? n->children->children : nullptr);
            break;
        // Comments and the DTD end here, and so do the XInclude start and end nodes, which is why
        // a document processed with markers can equal one without.
        default:
            break;
        }
    }
}

// Begins with the children of the document, so processing instructions outside the root element
// are compared too.
std::string infosetOf(xmlDocPtr doc) {
    std::string out;
    infoset(out, doc->children);
    return out;
}

// What one run produced. The defaults describe an input that did not parse; matches can turn true
// only when an expected document is named, and got and want are kept for the trace.
struct Outcome {
    bool parsed = false, processed = false, matches = false;
    int result = 0;
    std::string firstError, got, want;
};

// Error callback that keeps the first report of error level or above as "domain/code message";
// later ones are often consequences of it.
void keepFirst(void *data, xmlError *e) {
    auto *o = static_cast<Outcome *>(data);
    if (o->firstError.empty() && e->level >= XML_LEVEL_ERROR)
        o->firstError = std::to_string(e->domain) + "/" + std::to_string(e->code) + " " +
                        str(reinterpret_cast<const xmlChar *>(e->message));
}

// Shared by the input, the XInclude step and the expected document, so entities and DTDs are
// treated alike on both sides of the comparison.
constexpr int kReadOptions = XML_PARSE_NO_NETWORK | XML_PARSE_LOAD_DTD | XML_PARSE_SUBST_ENTITIES;

// Processes the input with markers or without; the outcome must be the
// same either way.
Outcome runWith(const XiTest &t, int markerFlag) {
    Outcome o;
    // The handler is global and holds the address of the local o, so it must be removed before
    // this function returns.
    xmlSetStructuredErrorFunc(&o, keepFirst);
    xmlDocPtr doc = xmlReadFile(t.input.c_str(), nullptr, kReadOptions);
    if (doc) {
        o.parsed = true;
        o.result = xmlXIncludeProcessFlags(doc, kReadOptions | markerFlag);
        // The result is the number of inclusions done, or negative on failure. Zero therefore
        // counts as processed: the document had nothing to include.
        o.processed = o.result >= 0;
        if (o.processed && !t.output.empty()) {
            o.got = infosetOf(doc);
            // If the expected file cannot be read, want stays empty and cannot equal the form of a
            // document that has a root element.
            xmlDocPtr want = xmlReadFile(t.output.c_str(), nullptr, kReadOptions);
            if (want) {
                o.want = infosetOf(want);
                xmlFreeDoc(want);
            }
            o.matches = o.got == o.want;
        }
        xmlFreeDoc(doc);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return o;
}

// Declared ahead because runOne judges both of its runs with it.
bool passes(const XiTest &t, const Outcome &o);

// Returns the run without markers, unless that one passes and the one with markers does not. Then
// the marked run is returned with a prefix on its error, so the test counts as failed and the
// detail line tells which run broke.
Outcome runOne(const XiTest &t) {
    Outcome plain = runWith(t, XML_PARSE_NO_XINCLUDE_MARKERS);
    Outcome marked = runWith(t, 0);
    if (passes(t, plain) && !passes(t, marked)) {
        marked.firstError = "with markers only: " + marked.firstError;
        return marked;
    }
    return plain;
}

bool passes(const XiTest &t, const Outcome &o) {
    // An error test passes when the parse or the XInclude step fails; which error was raised is
    // not compared. A success test without an expected document needs only to be processed.
    if (t.type == "error") return !o.parsed || !o.processed;
    return o.processed && (t.output.empty() || o.matches);
}

} // namespace

TEST(XIncludeConf, InfosetIgnoresPrefixesAndDeclarations) {
    // The pair differs in prefixes, attribute order, a comment and an unused declaration, none of
    // which may show in the infoset.
    const char *a = "<a:r xmlns:a='u:1' xmlns:b='u:2' b:x='1' y='2'><!--c-->t<a:e/>u</a:r>";
    const char *b = "<r xmlns='u:1' y='2' xmlns:q='u:2' q:x='1'>t<e xmlns:z='u:9'/>u</r>";
    xmlDocPtr da = xmlReadDoc(ux(a), nullptr, nullptr, 0), db = xmlReadDoc(ux(b), nullptr, nullptr, 0);
    ASSERT_TRUE(da && db);
    EXPECT_EQ(infosetOf(da), infosetOf(db));
    // The literal guards against both sides being wrong in the same way. {u:2}x sorts before {}y
    // because 'u' comes before '}' in byte order.
    EXPECT_EQ(infosetOf(da), "<{u:1}r {u:2}x=\"1\" {}y=\"2\">t<{u:1}e></{u:1}e>u</{u:1}r>");
    xmlFreeDoc(da);
    xmlFreeDoc(db);
}

TEST(XIncludeConf, Suite) {
    fs::path root = fs::path(OSTREL_TESTDATA_DIR) / "xinclude" / "XIncl20060927";
    if (!fs::exists(root / "testdescr.xml")) GTEST_SKIP() << "no suite at " << root;
    // Plain paths, so relative xml:base values do not climb through "..".
    root = fs::canonical(root);
    std::string why;
    std::vector<XiTest> tests = readIndex(root, why);
    ASSERT_TRUE(why.empty()) << why;
    // Checked before anything runs, so an index read only in part cannot pass with fewer tests.
    ASSERT_EQ(tests.size(), 163u) << "the index lists the 163 cases of the four collections present";

    struct Tally {
        int passed = 0, failed = 0, skipped = 0;
    };
    std::map<std::string, std::map<std::string, Tally>> byCollection;
    std::set<std::string> failed, passed;
    std::map<std::string, std::string> detailOf;
    std::ostringstream details;
    // OSTREL_XINCLUDE_TRACE=text prints both forms of every test whose ID has it.
    const char *trace = std::getenv("OSTREL_XINCLUDE_TRACE");
    for (const XiTest &t : tests) {
        // Each test is counted four times: under its type and under "all", for its own collection
        // and for the total row. References into a std::map stay valid while other keys are added,
        // so all four can be held together.
        Tally &a = byCollection[t.collection][t.type], &b = byCollection[t.collection]["all"];
        Tally &c = byCollection["**all**"][t.type], &d = byCollection["**all**"]["all"];
        // A skipped test goes into neither passed nor failed, so the comparison with the deviation
        // list does not see its id.
        if (!skipReason(t).empty()) {
            a.skipped++, b.skipped++, c.skipped++, d.skipped++;
            continue;
        }
        Outcome o = runOne(t);
        // An empty value of the variable is found in each id and so traces all the tests that run.
        if (trace && t.id.find(trace) != std::string::npos)
            std::cout << "trace " << t.id << " " << t.input << ": parsed " << o.parsed << " result "
                      << o.result << " | " << o.firstError << "\ngot:  " << o.got
                      << "\nwant: " << o.want << "\n";
        if (passes(t, o)) {
            a.passed++, b.passed++, c.passed++, d.passed++;
            passed.insert(t.id);
        } else {
            a.failed++, b.failed++, c.failed++, d.failed++;
            failed.insert(t.id);
            // The order of the conditions names the stage reached: not parsed, parsed but not
            // processed, then an error test that went through, and last a result that differs.
            std::string line = t.id + "\t" + t.type + "\t" +
                               (!o.parsed ? "rejected" : !o.processed ? "failed" : t.type == "error" ? "accepted" : "output-differs") +
                               "\t" + t.input.lexically_relative(root).string() + "\t" + o.firstError;
            detailOf[t.id] = line;
            details << line << "\n";
        }
    }

    std::ostringstream table;
    table << "| collection | success | error | all |\n|---|---|---|---|\n";
    // Skipped tests stay out of the denominator: 12 passed, 3 failed and 2 skipped print as "12/15
    // (2 skipped)".
    auto cell = [](const Tally &t) {
        return std::to_string(t.passed) + "/" + std::to_string(t.passed + t.failed) +
               (t.skipped ? " (" + std::to_string(t.skipped) + " skipped)" : "");
    };
    for (auto &[name, types] : byCollection) {
        table << "| " << name;
        // Indexing creates an empty tally for a type the collection lacks, which prints as "0/0"
        // and keeps the columns aligned.
        for (const char *type : {"success", "error", "all"}) table << " | " << cell(types[type]);
        table << " |\n";
    }
    Tally all = byCollection["**all**"]["all"];
    std::cout << "xinclude: " << all.passed << " passed, " << all.failed << " failed, " << all.skipped
              << " skipped\n"
              << table.str();
    // Both reports are written before the deviation check, so they are there to consult when that
    // check fails.
    std::ofstream(fs::path(OSTREL_BINARY_DIR) / "xinclude-results.md") << table.str();
    std::ofstream(fs::path(OSTREL_BINARY_DIR) / "xinclude-failures.tsv") << details.str();

    std::map<std::string, std::string> listed;
    ASSERT_TRUE(xmlconf::readDeviations((kHere / "xinclude_deviations.txt").string(), listed, why))
        << why;
    xmlconf::Comparison cmp = xmlconf::compare(listed, failed, passed);
    for (auto &id : cmp.newFailures) ADD_FAILURE() << "new failure: " << detailOf[id];
    for (auto &id : cmp.nowPassing)
        ADD_FAILURE() << "passes now, remove it from xinclude_deviations.txt: " << id;
    for (auto &id : cmp.unknownIds) ADD_FAILURE() << "listed but not a test that runs: " << id;
}
