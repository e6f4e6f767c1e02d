// The subcommands of the ostrel tool.  Each lives in its own file and is
// one entry of the table in main.cpp.
#pragma once

#include <cstdio>

namespace ostrel::tool {

// A subcommand receives the arguments after its name and returns the exit
// status (0 success, 1 failure of the work, 2 bad usage).
struct Command {
    const char *name;     // as typed: "--version", "check", ...
    const char *summary;  // one line for the usage text
    int (*run)(int argc, char **argv);
};

int runVersion(int argc, char **argv);

}  // namespace ostrel::tool
