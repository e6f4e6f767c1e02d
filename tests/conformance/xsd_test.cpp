// Runs the schema tests of the W3C XML Schema test suite (the Microsoft
// collection) and checks each schema's expected validity against the
// committed deviation list, as the XML suite's runner does.
//
// The instance tests are scored the same way, each through tree validation
// and through stream validation, against xsd_instance_deviations.txt.
//
// OSTREL_XSD_WRITE_DEVIATIONS=path writes the current failures, each with
// its reason (our first error, or that a constraint went unchecked), for a
// reviewer to curate into xsd_deviations.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <ostrel/ostrel.h>

#include "xmlconf.hpp"

namespace fs = std::filesystem;

namespace {

// Directory of this source file as the compiler recorded it; both deviation lists are read from
// here, so the source tree must still be in place when the tests run.
const fs::path kHere = fs::path(__FILE__).parent_path();
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// A null pointer becomes an empty string, so callers can treat a missing attribute and an empty
// one alike.
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : ""; }

// One scored schema test. The flag holds the outcome the suite expects, not what our compiler
// said, and readSet stores a test only once that expectation is a clear valid or invalid.
struct SchemaTest {
    std::string id;   // set/group/test
    std::string set;  // test set file stem
    std::vector<std::string> documents;
    bool valid = false;
};

// Copies the attribute into a std::string and frees the library's own copy here, so callers have
// nothing to release. It finds only attributes without a namespace.
std::string attr(xmlNodePtr n, const char *name) {
    xmlChar *v = xmlGetNoNsProp(n, X(name));
    std::string s = str(v);
    if (v) xmlFree(v);
    return s;
}

// Whether a version attribute's tokens admit an XSD 1.0 processor.
bool appliesTo10(const std::string &version) {
    // An element without a version attribute applies to every version.
    if (version.empty()) return true;
    std::istringstream in(version);
    std::string tok;
    bool has11 = false, has10 = false;
    while (in >> tok) {
        if (tok == "1.1") has11 = true;
        if (tok == "1.0") has10 = true;
    }
    // Only a list that names 1.1 without 1.0 is turned away: "1.1" gives false, while "1.0 1.1"
    // gives true, and so does a list with neither token.
    return has10 || !has11;
}

// Compares the local name only and ignores the namespace. The type check comes first, so text and
// comment nodes between the elements are passed over.
bool isTs(xmlNodePtr n, const char *name) {
    return n->type == XML_ELEMENT_NODE && std::string(str(n->name)) == name;
}

// The href lives in the XLink namespace, so attr() would not find it.
std::string xlinkHref(xmlNodePtr n) {
    xmlChar *v = xmlGetNsProp(n, X("href"), X("http://www.w3.org/1999/xlink"));
    std::string s = str(v);
    if (v) xmlFree(v);
    return s;
}

// Reads one testSet file; false when it does not apply at all.
void readSet(const fs::path &file, std::vector<SchemaTest> &out) {
    xmlDocPtr doc = xmlReadFile(file.string().c_str(), nullptr, XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
    // A fatal assertion leaves only this function. The calling test records the failure and goes
    // on with the next set file.
    ASSERT_NE(doc, nullptr) << file;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    std::string setName = file.stem().string();
    if (!appliesTo10(attr(root, "version"))) {
        xmlFreeDoc(doc);
        return;
    }
    for (xmlNodePtr g = root->children; g; g = g->next) {
        // The version filter is applied at each level, from set to group to test to expected
        // outcome, because any of them may restrict itself to 1.1.
        if (!isTs(g, "testGroup") || !appliesTo10(attr(g, "version"))) continue;
        for (xmlNodePtr t = g->children; t; t = t->next) {
            if (!isTs(t, "schemaTest") || !appliesTo10(attr(t, "version"))) continue;
            SchemaTest st;
            st.set = setName;
            st.id = setName + "/" + attr(g, "name") + "/" + attr(t, "name");
            std::string validity;
            for (xmlNodePtr c = t->children; c; c = c->next) {
                if (isTs(c, "schemaDocument"))
                    st.documents.push_back((file.parent_path() / xlinkHref(c)).lexically_normal().string());
                // A test may state one outcome per version. Those meant for 1.1 alone are skipped,
                // and if several still apply the last one wins.
                if (isTs(c, "expected") && appliesTo10(attr(c, "version"))) validity = attr(c, "validity");
            }
            // A test with no applicable outcome still has an empty string here and is dropped as
            // well.
            if (validity != "valid" && validity != "invalid") continue;  // indeterminate: scored apart
            st.valid = validity == "valid";
            out.push_back(st);
        }
    }
    xmlFreeDoc(doc);
}

// The defaults describe a failure, so compile() can return the untouched value when it gets no
// parser context.
struct Result {
    bool compiled = false;
    std::string firstError;
};

// Structured error handler whose data pointer must be a live Result. Warnings are ignored and only
// the first error is kept, as later ones often just follow from it. Trailing newlines and spaces
// are removed so that the text fits on one line of a deviation file.
void recordError(void *data, xmlErrorPtr e) {
    auto *r = static_cast<Result *>(data);
    if (e->level >= XML_LEVEL_ERROR && r->firstError.empty() && e->message) {
        r->firstError = e->message;
        while (!r->firstError.empty() && (r->firstError.back() == '\n' || r->firstError.back() == ' '))
            r->firstError.pop_back();
    }
}

// Several documents load together through a wrapper that includes the
// no-namespace ones and imports the others.
Result compile(const SchemaTest &t) {
    Result r;
    xmlSchemaParserCtxtPtr ctxt = nullptr;
    // Declared outside the branch so that the bytes given to the memory parser context stay alive
    // until xmlSchemaParse has finished.
    std::string wrapper;
    // A single document is compiled from its own path. Any other count takes the wrapper branch,
    // and an empty list gives a wrapper with no content.
    if (t.documents.size() == 1) {
        ctxt = xmlSchemaNewParserCtxt(t.documents[0].c_str());
    } else {
        wrapper = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>";
        for (const std::string &d : t.documents) {
            // This first read only finds the target namespace, and the tree is freed at once. A
            // document that cannot be read leaves the namespace empty and is therefore written as
            // an include.
            xmlDocPtr doc = xmlReadFile(d.c_str(), nullptr, XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
            std::string tns;
            if (doc && xmlDocGetRootElement(doc)) tns = attr(xmlDocGetRootElement(doc), "targetNamespace");
            if (doc) xmlFreeDoc(doc);
            // The wrapper has no target namespace, and XSD lets a schema include only documents of
            // its own namespace or of none. A document with target namespace "urn:a" must
            // therefore be imported under that name.
            if (tns.empty()) wrapper += "<xs:include schemaLocation='" + d + "'/>";
            else wrapper += "<xs:import namespace='" + tns + "' schemaLocation='" + d + "'/>";
        }
        wrapper += "</xs:schema>";
        ctxt = xmlSchemaNewMemParserCtxt(wrapper.data(), static_cast<int>(wrapper.size()));
    }
    if (!ctxt) return r;
    // Has to come before the parse, since the errors are raised while it runs.
    xmlSchemaSetParserStructuredErrors(ctxt, recordError, &r);
    xmlSchemaPtr s = xmlSchemaParse(ctxt);
    // The verdict rests on whether a schema came back. Recorded errors only explain it and do not
    // change it.
    r.compiled = s != nullptr;
    xmlSchemaFree(s);
    xmlSchemaFreeParserCtxt(ctxt);
    return r;
}

// Unpacks the suite below the build directory and returns its root. Later runs reuse the files as
// long as the stamp equals the archive's size in bytes. On failure the result is empty and the out
// parameter holds the reason, so callers test that first.
std::string unpacked(const std::string &zip, std::string &why) {
    fs::path dir = fs::path(OSTREL_BINARY_DIR) / "xsts-suite";
    std::string stamp = std::to_string(fs::file_size(zip));
    std::string have;
    if (xmlconf::readFile((dir / "stamp").string(), have) && have == stamp) return (dir / "xsts").string();
    // Clears whatever an earlier archive or a broken run left behind, so that old files cannot mix
    // with new ones.
    fs::remove_all(dir);
    why = xmlconf::unzipTo(zip, dir.string());
    if (!why.empty()) return "";
    // Written last on purpose: an unpacking that fails or is interrupted leaves no stamp, and the
    // next run starts again from an empty directory.
    std::ofstream(dir / "stamp") << stamp;
    return (dir / "xsts").string();
}

// Generic error handler that drops its message. Thousands of schemas are meant to fail, and their
// reports would bury the summary.
void quiet(void *, const char *, ...) {}

}  // namespace

// Compiles each schema test once and compares the sets of passed and failed ids with the committed
// list. A listed failure is accepted, while an unlisted failure, a listed test that passes and a
// listed id that never ran each fail the test.
TEST(XsdConformance, SchemaTestsMatchTheDeviationList) {
    fs::path zip = fs::path(OSTREL_TESTDATA_DIR) / "xsd" / "xsts-ms.zip";
    if (!fs::exists(zip)) GTEST_SKIP() << "suite absent: " << zip;
    std::string why;
    std::string root = unpacked(zip.string(), why);
    ASSERT_TRUE(why.empty()) << why;
    std::vector<SchemaTest> tests;
    std::vector<fs::path> sets;
    for (const auto &e : fs::directory_iterator(fs::path(root) / "msMeta"))
        if (e.path().extension() == ".xml") sets.push_back(e.path());
    // Directory iteration has no defined order; sorting keeps the run order the same on every
    // machine.
    std::sort(sets.begin(), sets.end());
    for (const fs::path &s : sets) readSet(s, tests);
    // Catches a run in which most tests were not found, for example after a change in the suite's
    // layout. It also keeps the total above zero for the percentage below.
    ASSERT_GT(tests.size(), 9000u);

    std::map<std::string, std::string> listed;
    // Read before the generic handler is replaced, so that a failed assertion here cannot leave
    // the silent handler installed.
    ASSERT_TRUE(xmlconf::readDeviations((kHere / "xsd_deviations.txt").string(), listed, why)) << why;

    xmlSetGenericErrorFunc(nullptr, quiet);
    std::set<std::string> failed, passed;
    std::map<std::string, std::pair<int, int>> bySet;  // passed, total
    std::map<std::string, std::string> reasons;
    for (const SchemaTest &t : tests) {
        Result r = compile(t);
        // Compares the verdicts only: an invalid schema counts as passed when it is rejected,
        // whatever error was given.
        bool ok = r.compiled == t.valid;
        // The first access for a set creates the pair with both counts at zero.
        auto &tally = bySet[t.set];
        tally.second++;
        if (ok) {
            tally.first++;
            passed.insert(t.id);
        } else {
            failed.insert(t.id);
            reasons[t.id] = t.valid ? "rejected a valid schema: " + r.firstError
                                    : "accepted an invalid schema: constraint not checked";
        }
    }
    // A null function puts the library's default handler back for the tests that follow.
    xmlSetGenericErrorFunc(nullptr, nullptr);

    int total = static_cast<int>(tests.size());
    std::cout << "XSD 1.0 schema tests by set (passed / run):\n";
    for (const auto &[set, tally] : bySet)
        std::cout << "  " << set << " " << tally.first << " / " << tally.second << "\n";
    std::cout << "xsd-schema: " << passed.size() << " passed, " << failed.size() << " failed ("
              << (100.0 * static_cast<double>(passed.size()) / total) << " %)\n";

    // Written before the comparison, so the file is there even when the run then fails. The map
    // keeps its lines sorted by id.
    if (const char *out = std::getenv("OSTREL_XSD_WRITE_DEVIATIONS")) {
        std::ofstream f(out);
        for (const auto &[id, reason] : reasons) f << id << " " << reason << "\n";
    }

    xmlconf::Comparison cmp = xmlconf::compare(listed, failed, passed);
    // These failures are not fatal, so one run lists every id that needs attention.
    for (const std::string &id : cmp.newFailures) ADD_FAILURE() << "new failure: " << id << " (" << reasons[id] << ")";
    for (const std::string &id : cmp.nowPassing) ADD_FAILURE() << "passes now, drop it from the list: " << id;
    for (const std::string &id : cmp.unknownIds) ADD_FAILURE() << "listed but not run: " << id;
}

namespace {

struct InstanceTest {
    std::string id;  // set/group/test
    std::string set;
    std::string document;
    bool valid = false;
};

// The schema documents belong to the group, not to a single test, so they are compiled once and
// shared by all its instances.
struct InstanceGroup {
    std::string id;
    std::vector<std::string> schemas;
    std::vector<InstanceTest> tests;
};

// Walks a set file as readSet does, but gathers the schema documents of a whole group before its
// instances are validated, so their order inside the group does not matter.
void readInstanceSet(const fs::path &file, std::vector<InstanceGroup> &out) {
    xmlDocPtr doc = xmlReadFile(file.string().c_str(), nullptr, XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
    ASSERT_NE(doc, nullptr) << file;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    std::string setName = file.stem().string();
    if (!appliesTo10(attr(root, "version"))) {
        xmlFreeDoc(doc);
        return;
    }
    for (xmlNodePtr g = root->children; g; g = g->next) {
        if (!isTs(g, "testGroup") || !appliesTo10(attr(g, "version"))) continue;
        InstanceGroup group;
        group.id = setName + "/" + attr(g, "name");
        for (xmlNodePtr t = g->children; t; t = t->next) {
            // Schema documents are collected whatever version or validity their own test states;
            // only the instance tests are filtered.
            if (isTs(t, "schemaTest")) {
                for (xmlNodePtr c = t->children; c; c = c->next)
                    if (isTs(c, "schemaDocument"))
                        group.schemas.push_back((file.parent_path() / xlinkHref(c)).lexically_normal().string());
                continue;
            }
            if (!isTs(t, "instanceTest") || !appliesTo10(attr(t, "version"))) continue;
            InstanceTest it;
            it.set = setName;
            it.id = setName + "/" + attr(g, "name") + "/" + attr(t, "name");
            std::string validity;
            for (xmlNodePtr c = t->children; c; c = c->next) {
                if (isTs(c, "instanceDocument"))
                    it.document = (file.parent_path() / xlinkHref(c)).lexically_normal().string();
                if (isTs(c, "expected") && appliesTo10(attr(c, "version"))) validity = attr(c, "validity");
            }
            if (validity != "valid" && validity != "invalid") continue;
            it.valid = validity == "valid";
            group.tests.push_back(it);
        }
        // A group without scored instances is dropped, which saves compiling its schemas. Moving
        // is fine because each pass of the loop builds a new group.
        if (!group.tests.empty()) out.push_back(std::move(group));
    }
    xmlFreeDoc(doc);
}

// Builds the same kind of wrapper as compile() but hands the schema itself to the caller, who owns
// it and must free it after the last validation. Null means that nothing compiled, and the out
// parameter then holds the first recorded error, if there was one.
xmlSchemaPtr compileGroup(const std::vector<std::string> &docs, std::string &firstError) {
    SchemaTest t;
    t.documents = docs;
    Result r;
    xmlSchemaParserCtxtPtr ctxt = nullptr;
    std::string wrapper;
    if (docs.size() == 1) {
        ctxt = xmlSchemaNewParserCtxt(docs[0].c_str());
    } else {
        wrapper = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>";
        for (const std::string &d : docs) {
            xmlDocPtr doc = xmlReadFile(d.c_str(), nullptr, XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
            std::string tns;
            if (doc && xmlDocGetRootElement(doc)) tns = attr(xmlDocGetRootElement(doc), "targetNamespace");
            if (doc) xmlFreeDoc(doc);
            if (tns.empty()) wrapper += "<xs:include schemaLocation='" + d + "'/>";
            else wrapper += "<xs:import namespace='" + tns + "' schemaLocation='" + d + "'/>";
        }
        wrapper += "</xs:schema>";
        ctxt = xmlSchemaNewMemParserCtxt(wrapper.data(), static_cast<int>(wrapper.size()));
    }
    if (!ctxt) return nullptr;
    xmlSchemaSetParserStructuredErrors(ctxt, recordError, &r);
    xmlSchemaPtr s = xmlSchemaParse(ctxt);
    xmlSchemaFreeParserCtxt(ctxt);
    firstError = r.firstError;
    return s;
}

// Validates one instance: the result code and the first error text.
int validateInstance(xmlSchemaPtr schema, const std::string &file, bool stream, std::string &firstError) {
    Result r;
    // The schema may be null here, namely for a group that lists no schema documents.
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
    if (!v) return -1;
    xmlSchemaSetValidStructuredErrors(v, recordError, &r);
    int ret;
    if (stream) {
        // Stream mode hands over the path and builds no tree in this function, while the other
        // branch parses the document first and validates the tree.
        ret = xmlSchemaValidateFile(v, file.c_str(), 0);
    } else {
        xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
        // A document that cannot be parsed gets 1, which the caller reads as not valid, like any
        // other result except 0.
        ret = doc ? xmlSchemaValidateDoc(v, doc) : 1;
        if (doc) xmlFreeDoc(doc);
    }
    xmlSchemaFreeValidCtxt(v);
    firstError = r.firstError;
    return ret;
}

}  // namespace

// Validates each instance twice, once per mode, against its group's schema and scores both runs
// separately. Totals, ids and reasons are kept per mode, so a test can pass as a tree and still
// fail as a stream.
TEST(XsdConformance, InstanceTestsMatchTheDeviationList) {
    fs::path zip = fs::path(OSTREL_TESTDATA_DIR) / "xsd" / "xsts-ms.zip";
    if (!fs::exists(zip)) GTEST_SKIP() << "suite absent: " << zip;
    std::string why;
    std::string root = unpacked(zip.string(), why);
    ASSERT_TRUE(why.empty()) << why;
    std::vector<fs::path> sets;
    for (const auto &e : fs::directory_iterator(fs::path(root) / "msMeta"))
        if (e.path().extension() == ".xml") sets.push_back(e.path());
    std::sort(sets.begin(), sets.end());
    std::vector<InstanceGroup> groups;
    for (const fs::path &s : sets) readInstanceSet(s, groups);

    std::map<std::string, std::string> listed;
    ASSERT_TRUE(xmlconf::readDeviations((kHere / "xsd_instance_deviations.txt").string(), listed, why)) << why;

    xmlSetGenericErrorFunc(nullptr, quiet);
    std::set<std::string> failed, passed;
    std::map<std::string, std::string> reasons;
    // Index 0 counts tree validation and index 1 stream validation, matching the loop variable
    // below.
    int total[2] = {0, 0}, ok[2] = {0, 0};
    for (const InstanceGroup &g : groups) {
        std::string schemaError;
        // Null can mean two things here, that the group names no schemas or that they did not
        // compile. The check inside the loop tells them apart by looking at the list again.
        xmlSchemaPtr schema = g.schemas.empty() ? nullptr : compileGroup(g.schemas, schemaError);
        for (const InstanceTest &t : g.tests) {
            for (int mode = 0; mode < 2; mode++) {
                // The suffix gives each mode its own entry in the deviation list, such as
                // "set/group/test:tree" and "set/group/test:stream".
                std::string id = t.id + (mode ? ":stream" : ":tree");
                std::string err;
                int ret;
                // Without a compiled schema every instance of the group counts as not valid: those
                // expected to be valid fail with the schema's error as the reason, and the others
                // pass.
                if (!g.schemas.empty() && !schema) {
                    ret = 1;
                    err = "the schema did not compile: " + schemaError;
                } else {
                    ret = validateInstance(schema, t.document, mode == 1, err);
                }
                // Zero means valid. A result of 1 for an instance expected to be invalid compares
                // false with false and is good.
                bool good = (ret == 0) == t.valid;
                total[mode]++;
                if (good) {
                    ok[mode]++;
                    passed.insert(id);
                } else {
                    failed.insert(id);
                    reasons[id] = t.valid ? "rejected a valid instance: " + err
                                          : "accepted an invalid instance: constraint not checked";
                }
            }
        }
        // Freed only after both modes of all the group's tests, since each validation context used
        // it.
        xmlSchemaFree(schema);
    }
    xmlSetGenericErrorFunc(nullptr, nullptr);
    for (int mode = 0; mode < 2; mode++)
        std::cout << "xsd-instance " << (mode ? "stream" : "tree") << ": " << ok[mode] << " passed, "
                  << (total[mode] - ok[mode]) << " failed ("
                  << (total[mode] ? 100.0 * ok[mode] / total[mode] : 0.0) << " %)\n";

    if (const char *out = std::getenv("OSTREL_XSD_WRITE_INSTANCE_DEVIATIONS")) {
        std::ofstream f(out);
        for (const auto &[id, reason] : reasons) f << id << " " << reason << "\n";
    }

    // As with the schema tests, the list must match exactly, here with the mode suffix as part of
    // each id.
    xmlconf::Comparison cmp = xmlconf::compare(listed, failed, passed);
    for (const std::string &id : cmp.newFailures) ADD_FAILURE() << "new failure: " << id << " (" << reasons[id] << ")";
    for (const std::string &id : cmp.nowPassing) ADD_FAILURE() << "passes now, drop it from the list: " << id;
    for (const std::string &id : cmp.unknownIds) ADD_FAILURE() << "listed but not run: " << id;
}
