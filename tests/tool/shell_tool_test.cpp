// ostrel shell: the debug shell driven through standard input.
#include <gtest/gtest.h>

#include "run_tool.hpp"

namespace ostrel::test {
namespace {

TEST(ShellTool, ScriptOnStandardInput) {
    ToolRun run = runTool({"shell", "--load-dtd", "note.xml"},
                          "pwd\ncd /*\npwd\n  du\ngrep Ada\ncat to\nfrob\nbye\npwd\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // No prompts off a terminal: only what the commands write.
    EXPECT_EQ(run.out,
              "/\n/note\nnote\n  to\n  from\n  body\n"
              "/note/to : t--        3 Ada\n -------\n<to>Ada</to>\n");
    EXPECT_EQ(run.err, "Unknown command frob\n");
}

TEST(ShellTool, EndOfInputEndsTheShell) {
    ToolRun run = runTool({"shell", "note.xml"}, "xpath count(//*)");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Object is a number : 4\n");
}

TEST(ShellTool, UnusableInputs) {
    struct {
        std::vector<std::string> args;
        int status;
    } const cases[] = {
        {{"shell"}, 2},                  // no document
        {{"shell", "a.xml", "b.xml"}, 2},
        {{"shell", "-"}, 2},             // standard input carries the commands
        {{"shell", "missing.xml"}, 3},
        {{"shell", "broken.xml"}, 1},
    };
    for (const auto &c : cases) {
        ToolRun run = runTool(c.args, "pwd\n");
        EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.args.back();
    }
}

}  // namespace
}  // namespace ostrel::test
