// Runs the built ostrel tool as a child process and captures what it says.
#pragma once

#include <string>
#include <vector>

namespace ostrel::test {

struct ToolRun {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
    std::string firstErrLine() const { return err.substr(0, err.find('\n')); }
};

// The tool's path in the build tree.
std::string toolPath();
// The bundled samples, where every case runs.
std::string samplesDir();

// Runs `ostrel args...` in `cwd` (samplesDir() by default) with `input` on
// standard input; standard output and error go to files, so a chatty child
// never blocks.
ToolRun runTool(const std::vector<std::string> &args, const std::string &input = "",
                const std::string &cwd = "");

// Runs the tool with standard error on a pseudo-terminal, as a person at a
// terminal would see it; `err` holds what reached the terminal.
ToolRun runToolOnTerminal(const std::vector<std::string> &args, const std::string &cwd = "");

}  // namespace ostrel::test
