// ostrel shell: the library's debug shell over one document.  Commands are
// read from standard input line by line; on a terminal the shell's prompt
// is shown first, elsewhere nothing but the commands' output is written,
// so scripts can drive it.
#include <ostrel/ostrel.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {
namespace {

const Usage kUsage = {
    "shell",
    "[options] FILE",
    "Reads FILE (a path, or an http:// URL with --net) and runs the debug\n"
    "shell on it: commands such as ls, cd, cat, xpath and grep, one a line,\n"
    "are read from standard input until bye, exit, quit or the end of input.\n"
    "On a terminal each line is prompted for; 'help' lists the commands.",
    {&parseOptionTable(), &htmlOptionTable()},
};

bool gPrompt = false;

// The shell's line reader: one line of standard input, allocated with
// malloc as the shell expects, or null at the end.
char *readCommand(char *prompt) {
    if (gPrompt) {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
    }
    char *line = nullptr;
    size_t cap = 0;
    if (getline(&line, &cap, stdin) < 0) {
        std::free(line);
        return nullptr;
    }
    return line;
}

}  // namespace

int runShell(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    int xmlOptions = 0;
    bool net = false;
    for (auto [opt, value] : args.options) applyParseOption(opt, xmlOptions, net);
    if (args.operands.size() != 1) return usageError(kUsage, "exactly one input file, please");
    const char *name = args.operands[0];
    if (!std::strcmp(name, "-"))
        return usageError(kUsage, "the commands come from standard input; the document must be a file");

    int status = kOk;
    xmlDocPtr doc = readDocument(name, xmlOptions, net, status);
    if (!doc) return status;
    if (status == kOk) status = processXInclude(doc, name, xmlOptions, net);
    gPrompt = isatty(STDIN_FILENO) == 1;
    xmlShell(doc, name, readCommand, stdout);
    if (gPrompt) std::fputs("\n", stdout);
    xmlFreeDoc(doc);
    return status;
}

}  // namespace ostrel::tool
