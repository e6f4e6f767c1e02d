// The subcommands of the ostrel tool.  Each lives in its own file and is
// one entry of the table in main.cpp.
#pragma once

#include <cstdio>

namespace ostrel::tool {

// Exit statuses shared by every subcommand.
enum Status : int {
    kOk = 0,          // every input passed
    kFailed = 1,      // an input failed the check, or the work failed
    kUsageError = 2,       // bad command line
    kUnreadable = 3,  // an input (or output) could not be read (or written)
};

// A subcommand receives the arguments after its name and returns the exit
// status.
struct Command {
    const char *name;     // as typed: "--version", "check", ...
    const char *summary;  // one line for the usage text
    int (*run)(int argc, char **argv);
};

int runVersion(int argc, char **argv);
int runCheck(int argc, char **argv);
int runFormat(int argc, char **argv);
int runQuery(int argc, char **argv);
int runValidate(int argc, char **argv);
int runCatalog(int argc, char **argv);
int runC14n(int argc, char **argv);
int runShell(int argc, char **argv);

}  // namespace ostrel::tool
