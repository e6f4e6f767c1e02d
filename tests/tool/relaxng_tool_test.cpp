// ostrel validate --relaxng: streamed and tree validation of the bundled
// catalogue, the reports, and the exit statuses (as check's: 0 valid, 1
// invalid or not well-formed, 2 usage, 3 unreadable).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "run_tool.hpp"

using ostrel::test::runTool;
using ostrel::test::ToolRun;

namespace {

// The limit is pasted in as text and becomes the highest price the grammar accepts. The stream
// closes when the function returns, so the whole grammar is on disk before a tool run opens it.
std::string writeGrammar(const char *maxPrice) {
    std::string path = "/tmp/ostrel-rng-" + std::to_string(getpid()) + ".rng";
    std::ofstream g(path);
    g << "<element name='catalog' xmlns='http://relaxng.org/ns/structure/1.0'"
         " datatypeLibrary='http://www.w3.org/2001/XMLSchema-datatypes'>"
         "<oneOrMore><element name='book'><attribute name='id'><data type='ID'/></attribute>"
         "<attribute name='lang'><choice><value>en</value><value>fr</value></choice></attribute>"
         "<element name='dc:title' xmlns:dc='http://purl.org/dc/elements/1.1/'><text/></element>"
         "<element name='price'><data type='decimal'><param name='maxInclusive'>"
      << maxPrice << "</param></data></element></element></oneOrMore></element>";
    return path;
}

TEST(ToolRelaxNG, StreamAndTreeGiveTheSameVerdicts) {
    std::string loose = writeGrammar("100");
    for (const char *mode : {"", "--tree"}) {
        std::vector<std::string> args = {"validate", "--relaxng", loose, "catalog.xml"};
        // An empty mode means the default, streamed run and must not reach the tool as an empty
        // argument. Otherwise the flag goes in at index 1, right after the command name.
        if (*mode) args.insert(args.begin() + 1, mode);
        ToolRun ok = runTool(args);
        EXPECT_EQ(ok.status, 0) << mode << ok.err;
        EXPECT_EQ(ok.out, "catalog.xml: valid\n") << mode;
    }
    std::string strict = writeGrammar("20");
    for (const char *mode : {"", "--tree"}) {
        std::vector<std::string> args = {"validate", "--relaxng", strict, "catalog.xml", "note.xml"};
        if (*mode) args.insert(args.begin() + 1, mode);
        ToolRun bad = runTool(args);
        EXPECT_EQ(bad.status, 1) << mode;
        // Invalid verdicts go to standard error, so standard output must stay empty.
        EXPECT_EQ(bad.out, "") << mode;
        EXPECT_NE(bad.err.find("catalog.xml:6: element price: Relax-NG validity error : Error validating datatype "
                               "decimal\n"),
                  std::string::npos)
            << mode << bad.err;
        EXPECT_NE(bad.err.find("catalog.xml: invalid\n"), std::string::npos) << mode << bad.err;
        EXPECT_NE(bad.err.find("note.xml: invalid\n"), std::string::npos) << mode << bad.err;
    }
    // An empty catalog breaks the `oneOrMore` rule, whatever the price limit is.
    EXPECT_EQ(runTool({"validate", "--relaxng", loose, "-q", "-"}, "<catalog/>").status, 1);
    EXPECT_EQ(runTool({"validate", "--relaxng", loose, "broken.xml"}).status, 1);
    EXPECT_EQ(runTool({"validate", "--relaxng", loose, "/nonexistent.xml"}).status, 3);
    // An unreadable grammar gives the same status as an unreadable document.
    EXPECT_EQ(runTool({"validate", "--relaxng", "/nonexistent.rng", "catalog.xml"}).status, 3);
    // Asking for two schema languages at once is a usage error.
    EXPECT_EQ(runTool({"validate", "--relaxng", loose, "--schematron", loose, "catalog.xml"}).status, 2);
    // catalog.xml can be read and is well-formed, but it is no grammar, so the status is 1 and not
    // 3.
    ToolRun notGrammar = runTool({"validate", "--relaxng", "catalog.xml", "catalog.xml"});
    EXPECT_EQ(notGrammar.status, 1);
    EXPECT_NE(notGrammar.err.find("ostrel: catalog.xml: not a usable RELAX NG grammar\n"), std::string::npos)
        << notGrammar.err;
    std::remove(loose.c_str());
    std::remove(strict.c_str());
}

TEST(ToolRelaxNG, VersionListsRelaxNG) {
    ToolRun run = runTool({"--version"});
    EXPECT_NE(run.out.find(" relaxng"), std::string::npos) << run.out;
}

}  // namespace
