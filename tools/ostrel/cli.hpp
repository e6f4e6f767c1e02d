// What the subcommands share: option tables that also produce the --help
// text, reading inputs (files, http:// URLs, standard input) into memory
// with a progress bar for big ones, and parsing them.
#pragma once

#include <ostrel/ostrel.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::tool {

// One option of a subcommand.  `arg` names its value ("N", "FILE") or is
// null for a flag.  The table is both the parser's grammar and the help.
struct Option {
    const char *name;  // "--indent" (a one-letter alias may follow: "-o")
    const char *alias;
    const char *arg;
    const char *help;
};

struct Usage {
    const char *command;   // "check"
    const char *synopsis;  // "[options] FILE..."
    const char *summary;   // a sentence for --help
    std::vector<const std::vector<Option> *> tables;  // searched in order
};

struct Parsed {
    // (option, value or null), in command-line order.
    std::vector<std::pair<const Option *, const char *>> options;
    std::vector<const char *> operands;
};

// What parseArgs returns when the command should go on with its work.
constexpr int kProceed = -1;

// Parses argv against the usage's option tables.  "--name=value" and
// "--name value" both work; "--" ends the options; "-" is an operand.
// Returns kProceed, or the status to exit with: 0 once --help has printed
// the help, kUsageError once a complaint has gone to stderr.
int parseArgs(const Usage &usage, int argc, char **argv, Parsed &out);
void printHelp(const Usage &usage, FILE *out);
// Complains on stderr and returns kUsage.
int usageError(const Usage &usage, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The parse options every reading subcommand accepts.
const std::vector<Option> &parseOptionTable();
// Folds one parse option into XML_PARSE_* bits and the network switch;
// returns false when the option is not one of parseOptionTable().
bool applyParseOption(const Option *opt, int &xmlOptions, bool &net);

// Reads `name` ("-" for standard input, http:// only when `net`) into
// `data`.  Complains on stderr and returns kUnreadable on failure.
int loadInput(const char *name, bool net, std::string &data);

// Parses a loaded input with `name` as its URL, so the library's reports
// carry the file name.  Returns the document (or null) and sets
// `wellFormed`.
xmlDocPtr parseInput(const std::string &data, const char *name, int xmlOptions, bool &wellFormed);

// With XML_PARSE_XINCLUDE in xmlOptions (--xinclude), processes the
// document's XInclude elements (no network without `net`).  kOk, or
// kFailed once the failure is reported on stderr.
int processXInclude(xmlDocPtr doc, const char *name, int xmlOptions, bool net);

// Loads and parses in one step; `status` receives kUnreadable or kFailed
// when no usable document comes back.
xmlDocPtr readDocument(const char *name, int xmlOptions, bool net, int &status);

}  // namespace ostrel::tool
