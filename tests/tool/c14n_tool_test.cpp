// ostrel c14n run as a subprocess: each form, node-set selection, output
// to a file, and failures that leave nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "run_tool.hpp"

namespace ostrel::test {
namespace {

// Runs the c14n command once per table row and compares the exit status, standard output and first
// error line with that row. A row carries its own arguments and standard input, so a new case
// needs only a new row. A separate test covers output to a named file, which the table cannot
// check because it sees only the process streams.
struct C14nCase {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string firstErr;
};

class C14nTool : public testing::TestWithParam<C14nCase> {};

TEST_P(C14nTool, StatusOutputAndFirstErrorLine) {
    const C14nCase &c = GetParam();
    ToolRun run = runTool(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    // An empty firstErr is compared too, so a successful row also demands an empty first error
    // line.
    EXPECT_EQ(run.firstErrLine(), c.firstErr) << run.err;
}

// The DTD supplies the default d='v' and the entity e, and q is declared but never used, which is
// what tells inclusive output from exclusive.
const char kDoc[] =
    "<?xml version='1.0'?>\n<!DOCTYPE a [<!ATTLIST p:b d CDATA 'v'><!ENTITY e 'ent'>]>\n"
    "<!--c--><a xmlns:p='u:p' xmlns:q='u:q'><p:b z='&e;'/><!--in--></a>";

// Status 1 is a failure while processing, 2 a bad option combination. In Select, neither a nor the
// attribute d is in the node-set, so just p:b with z remains. The 20000 characters ahead of the
// relative namespace give plenty to emit before the error, yet standard output must stay empty.
const C14nCase kCases[] = {
    {"Inclusive10", {"c14n", "-"}, kDoc, 0,
     "<a xmlns:p=\"u:p\" xmlns:q=\"u:q\"><p:b d=\"v\" z=\"ent\"></p:b></a>", ""},
    {"WithComments", {"c14n", "--with-comments", "-"}, kDoc, 0,
     "<!--c-->\n<a xmlns:p=\"u:p\" xmlns:q=\"u:q\"><p:b d=\"v\" z=\"ent\"></p:b><!--in--></a>", ""},
    {"Exclusive", {"c14n", "--exc", "-"}, kDoc, 0, "<a><p:b xmlns:p=\"u:p\" d=\"v\" z=\"ent\"></p:b></a>", ""},
    {"ExclusiveInclusivePrefixes", {"c14n", "--exc", "--inclusive", "q,#default", "-"}, kDoc, 0,
     "<a xmlns:q=\"u:q\"><p:b xmlns:p=\"u:p\" d=\"v\" z=\"ent\"></p:b></a>", ""},
    {"Version11", {"c14n", "--1.1", "-"}, "<a xml:id='x'/>", 0, "<a xml:id=\"x\"></a>", ""},
    {"Select", {"c14n", "--exc", "--ns", "n=u:p", "--select", "//n:b | //n:b/@z | //n:b/namespace::*", "-"}, kDoc, 0,
     "<p:b xmlns:p=\"u:p\" z=\"ent\"></p:b>", ""},
    {"EmptySelection", {"c14n", "--select", "//none", "-"}, kDoc, 0, "", ""},
    {"SelectNotANodeSet", {"c14n", "--select", "1+1", "-"}, kDoc, 1, "",
     "ostrel: -: --select does not give a node-set"},
    {"RelativeNamespaceWritesNothing", {"c14n", "-"},
     "<a>" + std::string(20000, 'x') + "<b xmlns:p='rel'/></a>", 1, "",
     "-:1: element b: C14N error : Relative namespace UR is invalid here : rel"},
    {"ExcAnd11", {"c14n", "--exc", "--1.1", "-"}, "<a/>", 2, "",
     "ostrel c14n: --exc and --1.1 exclude each other"},
    {"InclusiveWithoutExc", {"c14n", "--inclusive", "p", "-"}, "<a/>", 2, "",
     "ostrel c14n: --inclusive goes with --exc"},
};

INSTANTIATE_TEST_SUITE_P(Cases, C14nTool, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<C14nCase> &i) { return std::string(i.param.name); });

TEST(C14nToolFile, WritesTheOutputFile) {
    // mkstemp overwrites the X's in place, so this has to be a writable array.
    char path[] = "/tmp/ostrel-c14n-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ToolRun run = runTool({"c14n", "-o", path, "-"}, "<a  b='1'/>");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "<a b=\"1\"></a>");
    std::remove(path);
}

}  // namespace
}  // namespace ostrel::test
