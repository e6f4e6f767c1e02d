// ostrel check --stream: the same verdicts and exit statuses as the tree
// check, through the text reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "run_tool.hpp"

using namespace ostrel::test;

namespace {

// Runs the check command in streaming mode once per table row and compares status, standard output
// and, where given, the first error line. A last test generates a large document on disk and
// checks only that it is accepted.
struct StreamCase {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out, firstErr;
};

class CheckStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(CheckStream, Runs) {
    const StreamCase &c = GetParam();
    ToolRun run = runTool(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    // An empty firstErr means the error text is not checked, so rows such as stdin_broken fail
    // with status 1 without fixing a message.
    if (!c.firstErr.empty()) {
        EXPECT_EQ(run.firstErrLine(), c.firstErr);
    }
}

// Status 1 means not well-formed or not valid, 2 a usage error, 3 an unreadable input. When inputs
// fail differently the higher one is kept: nope.xml gives 3 and broken.xml gives 1, so the run
// ends with 3.
const StreamCase kCases[] = {
    {"ok", {"check", "--stream", "catalog.xml"}, "", 0, "catalog.xml: well-formed\n", ""},
    {"valid", {"check", "--stream", "--valid", "note.xml"}, "", 0, "note.xml: valid\n", ""},
    {"invalid", {"check", "--stream", "--valid", "-q", "invalid.xml"}, "", 1, "", ""},
    {"broken", {"check", "--stream", "broken.xml"}, "", 1, "",
     "broken.xml:4: parser error : Opening and ending tag mismatch: item line 4 and itme"},
    {"stdin", {"check", "--stream", "-"}, "<a><b/></a>", 0, "-: well-formed\n", ""},
    {"stdin_broken", {"check", "--stream", "-"}, "<a>", 1, "", ""},
    {"missing", {"check", "--stream", "nope.xml"}, "", 3, "",
     "ostrel: nope.xml: No such file or directory"},
    {"directory", {"check", "--stream", "."}, "", 3, "", "ostrel: .: Is a directory"},
    {"missing_outranks_broken", {"check", "--stream", "nope.xml", "broken.xml"}, "", 3, "", ""},
    {"no_dtd_file", {"check", "--stream", "--dtd", "note.dtd", "note.xml"}, "", 2, "",
     "ostrel check: --dtd cannot be used with --stream"},
};

// gtest requires these names to be unique and made of letters, digits or underscores, so row names
// must follow that.
INSTANTIATE_TEST_SUITE_P(Cases, CheckStream, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A document larger than the reader's buffers, checked as it is read.
TEST(CheckStreamLarge, ManyElements) {
    std::string path = std::string(OSTREL_BINARY_DIR) + "/check-stream-large.xml";
    {
        // The inner block closes the stream, flushing the closing tag to disk before the tool
        // opens the file.
        std::ofstream out(path);
        out << "<r>";
        // With 20000 elements of up to 28 bytes each, the file comes to roughly half a megabyte.
        for (int i = 0; i < 20000; ++i) out << "<e n='" << i << "'>text " << i << "</e>\n";
        out << "</r>";
    }
    ToolRun run = runTool({"check", "--stream", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
