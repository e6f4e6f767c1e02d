// What the subcommands share: option tables that also produce the --help
// text, and streaming inputs (files, http:// URLs, standard input) through
// the parser with a progress bar for big ones.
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
// --html: read inputs with the HTML parser.  applyParseOption records it
// as kReadAsHtml in the option bits (a bit no XML_PARSE_* option uses).
const std::vector<Option> &htmlOptionTable();
constexpr int kReadAsHtml = 1 << 30;
// Folds one parse option into XML_PARSE_* bits and the network switch;
// returns false when the option is not one of parseOptionTable() or
// htmlOptionTable().
bool applyParseOption(const Option *opt, int &xmlOptions, bool &net);
// --catalog FILE (the files given replace the default catalogs, in
// order) and --no-catalogs, applied by parseArgs as they are read, so
// every command that takes them needs nothing more.  In catalog.cpp.
bool isCatalogOption(const Option *opt);
void applyCatalogOption(const Option *opt, const char *value);

// Reads `name` ("-" for standard input, http:// only when `net`; gzip and
// xz files decompressed) into `data`.  Complains on stderr and returns
// kUnreadable on failure.
int loadInput(const char *name, bool net, std::string &data);

// Opens `name` ("-": standard input, descriptor 0) for a reader that reads
// it itself.  Complains on stderr and returns kUnreadable for a directory
// or a file that cannot be opened; kOk with `fd` set otherwise (the caller
// closes it unless it is 0).
int openInputFd(const char *name, int &fd);

// Streams `name` through the parser (read piece by piece, never whole),
// with `name` as the document's URL so the library's reports carry it.  Returns the document (null when
// it is not well-formed, unless XML_PARSE_RECOVER is among the options);
// `status` receives kOk, kFailed (not well-formed, namespace errors
// included) or kUnreadable.  Without `tree` nothing of the content is
// kept: the document then holds at most its DTD, and memory stays flat
// whatever the input's size.
xmlDocPtr readDocument(const char *name, int xmlOptions, bool net, int &status, bool tree = true);

// Writes len bytes to the file out ("-" or null: standard output).
// Complains on stderr and returns kUnreadable when they cannot all be
// written; kOk otherwise.
int writeOutput(const char *out, const void *data, size_t len);

// With XML_PARSE_XINCLUDE in xmlOptions (--xinclude), processes the
// document's XInclude elements (no network without `net`).  kOk, or
// kFailed once the failure is reported on stderr.
int processXInclude(xmlDocPtr doc, const char *name, int xmlOptions, bool net);


}  // namespace ostrel::tool
