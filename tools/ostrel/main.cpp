// ostrel: the toolkit from a shell.  Uses only the public C API.
//
// Subcommands are rows of kCommands; adding one is adding a row and a file.
#include <ostrel/ostrel.h>

#include <cstdio>
#include <cstring>

#include "commands.hpp"

namespace {

using ostrel::tool::Command;

constexpr Command kCommands[] = {
    {"check", "check well-formedness and DTD validity", ostrel::tool::runCheck},
    {"format", "re-serialize a document, indented or compact, re-encoded", ostrel::tool::runFormat},
    {"query", "evaluate an XPath expression and print what it selects", ostrel::tool::runQuery},
    {"validate", "validate documents against an XML Schema, RELAX NG, a DTD or Schematron", ostrel::tool::runValidate},
    {"catalog", "resolve identifiers and URIs through the catalogs", ostrel::tool::runCatalog},
    {"c14n", "write a document or a node-set as canonical XML", ostrel::tool::runC14n},
    {"shell", "browse a document with the interactive debug shell", ostrel::tool::runShell},
    {"--version", "print the version and the facilities built in", ostrel::tool::runVersion},
};

int usage(FILE *out) {
    std::fputs("Usage: ostrel COMMAND [ARGS...]\n\nCommands (each takes --help):\n", out);
    for (const Command &c : kCommands) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
    std::fprintf(out, "  %-12s %s\n", "--help", "print this text");
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage(stderr);
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) return usage(stdout);
    for (const Command &c : kCommands)
        if (!std::strcmp(argv[1], c.name)) {
            int status = c.run(argc - 2, argv + 2);
            xmlCleanupParser();
            // Output that never reached its destination (a full disk, a
            // closed pipe) fails the command.
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                std::fprintf(stderr, "ostrel: standard output: write failed\n");
                if (status < ostrel::tool::kUnreadable) status = ostrel::tool::kUnreadable;
            }
            return status;
        }
    std::fprintf(stderr, "ostrel: unknown command '%s'\n", argv[1]);
    return usage(stderr);
}
