// ostrel validate with --xsd, --dtd and --valid: the verdicts and exit
// statuses of check, streamed by default and the same with --tree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "run_tool.hpp"

using ostrel::test::runTool;
using ostrel::test::ToolRun;

namespace {

// Files that exist at the same time need different suffixes, because the process id is the same
// for all of them. The temporary stream closes at the end of its statement, so the text is on disk
// when the path is returned.
std::string writeTemp(const char *suffix, const std::string &text) {
    std::string path = "/tmp/ostrel-xsd-" + std::to_string(getpid()) + suffix;
    std::ofstream(path) << text;
    return path;
}

// Allows one or more `a` elements, each holding an integer. A non-numeric value therefore breaks
// the type and not the structure.
const char *kSchema =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
    "<xs:element name='r'><xs:complexType><xs:sequence>"
    "<xs:element name='a' type='xs:int' maxOccurs='unbounded'/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

}  // namespace

TEST(ToolValidate, XsdStreamAndTreeAgree) {
    std::string xsd = writeTemp(".xsd", kSchema);
    std::string good = writeTemp("-good.xml", "<r><a>1</a><a>2</a></r>");
    std::string bad = writeTemp("-bad.xml", "<r>\n<a>x</a>\n</r>\n");
    // `--quiet` fills the place of `--tree` in the argument list while leaving the default
    // streaming on. As it silences the verdict, standard output is not compared in this loop.
    for (const char *mode : {"--quiet", "--tree"}) {
        ToolRun ok = runTool({"validate", "--xsd", xsd, mode, good});
        EXPECT_EQ(ok.status, 0) << mode << ok.err;
        ToolRun no = runTool({"validate", "--xsd", xsd, mode, good, bad});
        // One bad file among good ones is enough for status 1.
        EXPECT_EQ(no.status, 1) << mode;
        EXPECT_NE(no.err.find(":2: "), std::string::npos) << no.err;
        EXPECT_NE(no.err.find("Element 'a': 'x' is not a valid value of the atomic type 'xs:int'."), std::string::npos)
            << no.err;
        EXPECT_NE(no.err.find(bad + ": invalid\n"), std::string::npos) << no.err;
        // Not well-formed and unreadable inputs: the statuses of check.
        EXPECT_EQ(runTool({"validate", "--xsd", xsd, mode, "-"}, "<r><a>1</a>").status, 1) << mode;
        EXPECT_EQ(runTool({"validate", "--xsd", xsd, mode, "/nonexistent.xml"}).status, 3) << mode;
    }
    ToolRun fromStdin = runTool({"validate", "--xsd", xsd, "-"}, "<r><a>3</a></r>");
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
    // Run without `--quiet`, so the verdict line can be checked here.
    EXPECT_EQ(fromStdin.out, "-: valid\n");
    EXPECT_EQ(runTool({"validate", "--xsd", "/nonexistent.xsd", good}).status, 3);
    EXPECT_EQ(runTool({"validate", "--xsd", good, good}).status, 1);  // not a schema
    // The second option names a file that exists, so the status comes from combining the two
    // options and not from a missing file.
    EXPECT_EQ(runTool({"validate", "--xsd", xsd, "--schematron", xsd, good}).status, 2);
    for (const std::string &f : {xsd, good, bad}) std::remove(f.c_str());
}

// `--valid` uses the DTD that the document declares, `--dtd` the file given. catalog.xml does not
// fit note.dtd and gives 1, while a DTD that cannot be read gives 3.
TEST(ToolValidate, DtdAndValidFoldedIn) {
    EXPECT_EQ(runTool({"validate", "--valid", "note.xml"}).status, 0);
    EXPECT_EQ(runTool({"validate", "--valid", "--tree", "note.xml"}).status, 0);
    EXPECT_EQ(runTool({"validate", "--valid", "invalid.xml"}).status, 1);
    EXPECT_EQ(runTool({"validate", "--dtd", "note.dtd", "note.xml"}).status, 0);
    EXPECT_EQ(runTool({"validate", "--dtd", "note.dtd", "catalog.xml"}).status, 1);
    EXPECT_EQ(runTool({"validate", "--dtd", "/nonexistent.dtd", "note.xml"}).status, 3);
    // check --valid keeps working.
    EXPECT_EQ(runTool({"check", "--valid", "invalid.xml"}).status, 1);
}
