// Runs James Clark's RELAX NG test suite (spectest.xml): each test case is
// written out as files (schema, instances, resources) under the build
// tree, every check is scored (a correct schema compiles, an incorrect
// one does not, a valid instance validates, an invalid one does not) and
// the failures are compared with the committed deviation list.  Every
// instance is validated twice, as a tree and through the text reader, and
// the two verdicts must agree.
//
// OSTREL_RNG_WRITE_DEVIATIONS=path writes the current failures with our
// first error, for a reviewer to curate into relaxng_deviations.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include <ostrel/ostrel.h>

#include "xmlconf.hpp"

namespace fs = std::filesystem;

namespace {

// The deviation list is looked up beside this source file, so the source tree must be present when
// the test runs.
const fs::path kHere = fs::path(__FILE__).parent_path();
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : ""; }

// Compares the local name alone; the namespace is not looked at.
bool is(xmlNodePtr n, const char *name) { return n->type == XML_ELEMENT_NODE && str(n->name) == name; }

xmlNodePtr firstElement(xmlNodePtr n) {
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

// Writes the single element child of wrapper (or its text) as a file.
void writeOut(xmlNodePtr wrapper, const fs::path &path) {
    fs::create_directories(path.parent_path());
    xmlNodePtr e = firstElement(wrapper);
    if (!e) {
        // A wrapper with no element child holds its file as text, which is written as it stands,
        // without an XML declaration.
        xmlChar *t = xmlNodeGetContent(wrapper);
        std::ofstream(path, std::ios::binary) << str(t);
        if (t) xmlFree(t);
        return;
    }
    // The element as written in the index (its namespaces are declared on
    // it: the index itself uses none).
    xmlBufferPtr buf = xmlBufferCreate();
    // Format 0 adds no indentation, which would otherwise turn into extra text nodes in the schema
    // or instance under test.
    xmlNodeDump(buf, e->doc, e, 0, 0);
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\"?>\n" << str(xmlBufferContent(buf)) << "\n";
    xmlBufferFree(buf);
}

// Mirrors nested dir elements as directories: a resource "x.rng" within a dir "sub" lands in
// dir/sub/x.rng.
void writeResources(xmlNodePtr parent, const fs::path &dir) {
    for (xmlNodePtr c = parent->children; c; c = c->next) {
        if (is(c, "resource")) {
            xmlChar *name = xmlGetNoNsProp(c, X("name"));
            writeOut(c, dir / str(name));
            if (name) xmlFree(name);
        } else if (is(c, "dir")) {
            xmlChar *name = xmlGetNoNsProp(c, X("name"));
            fs::create_directories(dir / str(name));
            writeResources(c, dir / str(name));
            if (name) xmlFree(name);
        }
    }
}

struct Errors {
    std::string first;
};

// Keeps the first message of error level or above and ignores warnings and later errors. Trailing
// newlines and spaces go, because the text ends a line of the deviation file.
void record(void *data, xmlErrorPtr e) {
    auto *r = static_cast<Errors *>(data);
    if (e && e->level >= XML_LEVEL_ERROR && r->first.empty() && e->message) {
        r->first = e->message;
        while (!r->first.empty() && (r->first.back() == '\n' || r->first.back() == ' ')) r->first.pop_back();
    }
}

// Tree verdict, and reader verdict (1 valid, 0 invalid, -1 failure).
int validateTree(xmlRelaxNGPtr schema, const std::string &path, Errors &errs) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
    if (!doc) {
        errs.first = "instance not well-formed";
        // -1 matches neither wanted verdict, so an instance that cannot be parsed fails whether it
        // was meant to be valid or invalid.
        return -1;
    }
    xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(schema);
    xmlRelaxNGSetValidStructuredErrors(v, record, &errs);
    int r = xmlRelaxNGValidateDoc(v, doc);
    xmlRelaxNGFreeValidCtxt(v);
    xmlFreeDoc(doc);
    // The library answers 0 for valid, a positive number for invalid and a negative one for an
    // internal failure; this turns them into 1, 0 and -1.
    return r == 0 ? 1 : r > 0 ? 0 : -1;
}

void quietStructured(void *, xmlErrorPtr) {}

int validateReader(xmlRelaxNGPtr schema, const std::string &path) {
    xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
    if (!reader) return -1;
    xmlTextReaderSetStructuredErrorHandler(reader, quietStructured, nullptr);
    if (xmlTextReaderRelaxNGSetSchema(reader, schema) != 0) {
        xmlFreeTextReader(reader);
        return -1;
    }
    int r;
    // Validation goes along with reading, so the verdict is complete only after the whole document
    // has been read. Read gives 1 per node, 0 at the end and a negative number on failure.
    while ((r = xmlTextReaderRead(reader)) == 1) {
    }
    // Asked before the reader is freed, since the verdict lives in it.
    int valid = xmlTextReaderIsValid(reader);
    xmlFreeTextReader(reader);
    if (r < 0) return -1;
    return valid == 1 ? 1 : 0;
}

void quiet(void *, const char *, ...) {}

}  // namespace

TEST(RelaxNGConformance, SpecTestSuiteMatchesTheDeviationList) {
    fs::path suite = fs::path(OSTREL_TESTDATA_DIR) / "relaxng" / "spectest.xml";
    if (!fs::exists(suite)) GTEST_SKIP() << "suite absent: " << suite;
    xmlDocPtr index = xmlReadFile(suite.string().c_str(), nullptr, XML_PARSE_SUBST_ENTITIES);
    ASSERT_NE(index, nullptr);
    fs::path work = fs::path(OSTREL_BINARY_DIR) / "relaxng-suite";
    // Starts from an empty tree, so that files left by an earlier run cannot satisfy a reference
    // in this one.
    fs::remove_all(work);

    // The error handlers are global to the library. The generic one and its context are saved here
    // and put back after the loop; the structured one is reset to none.
    xmlGenericErrorFunc savedGeneric = *__xmlGenericError();
    void *savedCtx = *__xmlGenericErrorContext();
    xmlSetGenericErrorFunc(nullptr, quiet);
    xmlSetStructuredErrorFunc(nullptr, quietStructured);

    std::set<std::string> passed, failed;
    std::map<std::string, std::string> firstErrors;
    std::vector<std::string> disagreements;
    int caseNo = 0;
    // Test cases in document order.
    std::vector<xmlNodePtr> cases;
    // A std::function because the lambda calls itself for nested suites. It does not descend into
    // a testCase.
    std::function<void(xmlNodePtr)> collect = [&](xmlNodePtr n) {
        for (xmlNodePtr c = n->children; c; c = c->next) {
            if (is(c, "testCase")) cases.push_back(c);
            else if (is(c, "testSuite")) collect(c);
        }
    };
    collect(xmlDocGetRootElement(index));
    for (xmlNodePtr tc : cases) {
        char num[16];
        // Ids come from the position in the document: the seventh case is "007". Adding a case to
        // the index shifts all later ids and with them the entries of the deviation list.
        std::snprintf(num, sizeof(num), "%03d", ++caseNo);
        fs::path dir = work / num;
        fs::create_directories(dir);
        // Written before the schema is parsed, because the schema may refer to these files by
        // relative path.
        writeResources(tc, dir);
        xmlNodePtr schemaWrap = nullptr;
        bool correct = false;
        std::vector<std::pair<xmlNodePtr, bool>> instances;
        for (xmlNodePtr c = tc->children; c; c = c->next) {
            if (is(c, "correct") || is(c, "incorrect")) {
                schemaWrap = c;
                correct = is(c, "correct");
            } else if (is(c, "valid") || is(c, "invalid")) {
                instances.push_back({c, is(c, "valid")});
            }
        }
        // A case without a schema adds no checks, yet it has already used up its number.
        if (!schemaWrap) continue;
        std::string schemaFile = (dir / (correct ? "c.rng" : "i.rng")).string();
        writeOut(schemaWrap, schemaFile);
        Errors errs;
        xmlRelaxNGParserCtxtPtr pc = xmlRelaxNGNewParserCtxt(schemaFile.c_str());
        xmlRelaxNGSetParserStructuredErrors(pc, record, &errs);
        xmlRelaxNGPtr schema = xmlRelaxNGParse(pc);
        xmlRelaxNGFreeParserCtxt(pc);
        std::string id = std::string(num) + (correct ? "/c.rng" : "/i.rng");
        // One test covers both directions: a correct schema must compile and an incorrect one must
        // yield null.
        if ((schema != nullptr) == correct) {
            passed.insert(id);
        } else {
            failed.insert(id);
            firstErrors[id] = correct ? errs.first : "accepted";
        }
        int k = 0;
        // Valid and invalid instances share the counter k, so valid, invalid, valid become
        // 1.v.xml, 2.i.xml and 3.v.xml.
        for (auto &[node, valid] : instances) {
            std::string name = std::to_string(++k) + (valid ? ".v.xml" : ".i.xml");
            std::string file = (dir / name).string();
            writeOut(node, file);
            std::string iid = std::string(num) + "/" + name;
            // Instances of a schema that did not compile still count as failed, which keeps the
            // total the same however many schemas compile.
            if (!schema) {
                failed.insert(iid);
                firstErrors[iid] = "schema did not compile";
                continue;
            }
            Errors ierr;
            int tree = validateTree(schema, file, ierr);
            int reader = validateReader(schema, file);
            // Noted apart from the score: the tree verdict alone decides whether the check passed.
            if (tree != reader) disagreements.push_back(iid);
            if (tree == (valid ? 1 : 0)) {
                passed.insert(iid);
            } else {
                failed.insert(iid);
                firstErrors[iid] = valid ? ierr.first : "accepted";
            }
        }
        xmlRelaxNGFree(schema);
    }
    xmlFreeDoc(index);
    xmlSetGenericErrorFunc(savedCtx, savedGeneric);
    xmlSetStructuredErrorFunc(nullptr, nullptr);

    std::cout << "relaxng-spectest: " << passed.size() << " passed, " << failed.size() << " failed, 0 skipped ("
              << caseNo << " test cases)\n";
    // Pins the number of checks, so that a change in how the index is read cannot drop some
    // unnoticed.
    EXPECT_EQ(passed.size() + failed.size(), 965u);
    // Comes before the deviation list is read, so a first list can be produced while none exists.
    // The set gives the ids in sorted order.
    if (const char *out = std::getenv("OSTREL_RNG_WRITE_DEVIATIONS")) {
        std::ofstream f(out);
        for (const std::string &id : failed) f << id << " " << firstErrors[id] << "\n";
    }
    std::map<std::string, std::string> listed;
    std::string why;
    ASSERT_TRUE(xmlconf::readDeviations((kHere / "relaxng_deviations.txt").string(), listed, why)) << why;
    xmlconf::Comparison cmp = xmlconf::compare(listed, failed, passed);
    for (const std::string &id : cmp.newFailures)
        ADD_FAILURE() << "new failure: " << id << " (" << firstErrors[id] << ")";
    for (const std::string &id : cmp.nowPassing) ADD_FAILURE() << "passes now, remove from the list: " << id;
    for (const std::string &id : cmp.unknownIds) ADD_FAILURE() << "listed but not a check: " << id;
    // Reported whatever the deviation list says; an entry there does not excuse a disagreement.
    for (const std::string &id : disagreements) ADD_FAILURE() << "tree and reader disagree on " << id;
}
