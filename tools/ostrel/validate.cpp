// ostrel validate: documents checked against a schema: XML Schema or RELAX
// NG (streamed through the text reader), DTD, Schematron.
#include <ostrel/ostrel.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {
namespace {

// The long names here are matched again by strcmp in applyGrammarOption and runValidate, so a
// renamed option has to change in both places; one that neither recognizes is passed over
// silently. The options with a metavariable such as SCHEMA are those whose value is stored, and
// the rest only set a flag.
const std::vector<Option> kValidateOptions = {
    {"--schematron", nullptr, "SCHEMA", "check against the Schematron rules in SCHEMA"},
    {"--xsd", nullptr, "SCHEMA", "check against the XML Schema in SCHEMA"},
    {"--relaxng", nullptr, "SCHEMA", "check against the RELAX NG grammar in SCHEMA"},
    {"--dtd", nullptr, "FILE", "check against the DTD in FILE"},
    {"--valid", nullptr, nullptr, "check against the document's own DTD"},
    {"--tree", nullptr, nullptr, "validate a tree in memory instead of streaming (--xsd, --relaxng, --valid)"},
    {"--quiet", "-q", nullptr, "print nothing for inputs that pass"},
};

const Usage kUsage = {
    "validate",
    "(--xsd SCHEMA | --relaxng SCHEMA | --dtd FILE | --valid | --schematron SCHEMA) [options] FILE...",
    "Validates each FILE (a path, an http:// URL with --net, or - for standard\n"
    "input) against SCHEMA.  With --xsd, --relaxng and --valid the file is\n"
    "streamed through the text reader in constant memory (--tree reads it\n"
    "whole); --dtd reads a tree.  Errors are reported in the library's format.\n"
    "With --schematron, every failed assert and every successful report is\n"
    "printed as FILE: PATH line N: message.  Exit status as for check: 0 all\n"
    "valid, 1 an input is invalid or not well-formed, 3 an input cannot be read.",
    {&kValidateOptions, &parseOptionTable()},
};

// User data for printFailure, which gets nothing but the error and this pointer and so could not
// otherwise tell which input is being checked.
struct Report {
    const char *file;
};

// Error callback for Schematron validation. The message is expected to bring its own line end, so
// none is added, and a null message becomes a bare newline to keep the next report on its own
// line. Output goes to stdout, while the summary for an invalid file goes to stderr.
void printFailure(void *data, xmlErrorPtr e) {
    const auto *r = static_cast<const Report *>(data);
    // The library's line (path, line, message) after the file's name.
    std::printf("%s: %s", r->file, e->message ? e->message : "\n");
}

// What --xsd, --relaxng, --dtd and --valid ask for.
struct GrammarChecks {
    // A null pointer means the check was not asked for. The strings are kept as pointers, not
    // copied, so they must outlive this struct.
    const char *xsd = nullptr;
    const char *rng = nullptr;
    const char *dtd = nullptr;
    bool valid = false;
    bool tree = false;
    // The tree flag is left out because it selects how to validate, not against what: --tree alone
    // still ends in the "which schema?" usage error.
    bool any() const { return xsd || rng || dtd || valid; }
};

// Returns false for an option that is not a grammar option, leaving g untouched so the caller can
// go on trying other names. A repeated option overwrites the earlier value, so the last --xsd
// wins.
bool applyGrammarOption(const Option *opt, const char *value, GrammarChecks &g) {
    if (!std::strcmp(opt->name, "--xsd")) g.xsd = value;
    else if (!std::strcmp(opt->name, "--relaxng")) g.rng = value;
    else if (!std::strcmp(opt->name, "--dtd")) g.dtd = value;
    else if (!std::strcmp(opt->name, "--valid")) g.valid = true;
    else if (!std::strcmp(opt->name, "--tree")) g.tree = true;
    else return false;
    return true;
}

// Compiled grammars, held until the last file is checked.
struct Grammars {
    xmlSchemaPtr xsd = nullptr;
    xmlRelaxNGPtr rng = nullptr;
    xmlDtdPtr dtd = nullptr;
    // Runs on every return from runGrammarChecks, including when a later grammar fails to load
    // after an earlier one compiled; the free functions accept the members still null. A copy of
    // this struct would free the same grammars twice, so it is passed by reference.
    ~Grammars() {
        xmlSchemaFree(xsd);
        xmlRelaxNGFree(rng);
        xmlFreeDtd(dtd);
    }
};

int loadGrammars(const GrammarChecks &g, bool net, Grammars &out) {
    // Each is read once first: a missing file is an unreadable input
    // (status 3), not a faulty grammar (status 1).
    std::string probe;
    if (g.xsd) {
        if (int status = loadInput(g.xsd, net, probe); status != kOk) return status;
        // A named schema is parsed from its path, which gives the library a base for relative
        // includes. Standard input was already used up by loadInput, so for "-" the bytes held in
        // probe are parsed instead.
        xmlSchemaParserCtxtPtr p = std::strcmp(g.xsd, "-") ? xmlSchemaNewParserCtxt(g.xsd)
                                                            : xmlSchemaNewMemParserCtxt(probe.data(), int(probe.size()));
        out.xsd = p ? xmlSchemaParse(p) : nullptr;
        xmlSchemaFreeParserCtxt(p);
        if (!out.xsd) {
            std::fprintf(stderr, "ostrel: %s: not a usable XML Schema\n", g.xsd);
            return kFailed;
        }
    }
    if (g.rng) {
        if (int status = loadInput(g.rng, net, probe); status != kOk) return status;
        xmlRelaxNGParserCtxtPtr p = std::strcmp(g.rng, "-") ? xmlRelaxNGNewParserCtxt(g.rng)
                                                             : xmlRelaxNGNewMemParserCtxt(probe.data(), int(probe.size()));
        out.rng = p ? xmlRelaxNGParse(p) : nullptr;
        xmlRelaxNGFreeParserCtxt(p);
        if (!out.rng) {
            std::fprintf(stderr, "ostrel: %s: not a usable RELAX NG grammar\n", g.rng);
            return kFailed;
        }
    }
    if (g.dtd) {
        if (int status = loadInput(g.dtd, net, probe); status != kOk) return status;
        out.dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar *>(g.dtd));
        if (!out.dtd) {
            std::fprintf(stderr, "ostrel: %s: could not load the DTD\n", g.dtd);
            return kFailed;
        }
    }
    return kOk;
}

// One input through the text reader, validating as it is read: only the
// open elements are held, whatever the document's size.  kOk, kFailed
// (invalid or not well-formed, said on stderr) or kUnreadable.
int streamValidate(const char *name, int xmlOptions, const GrammarChecks &g, const Grammars &gr) {
    // The descriptor stays this function's to close, since the reader does not close one it was
    // handed.
    int fd;
    if (int status = openInputFd(name, fd); status != kOk) return status;
    // Validation has to happen during parsing here, as no whole tree is left to check afterwards.
    if (g.valid) xmlOptions |= XML_PARSE_VALIDATE | XML_PARSE_LOAD_DTD;
    // Big lines: reports on a long stream name lines past 65535.
    xmlTextReaderPtr reader =
        xmlReaderForFd(fd, name, nullptr, xmlOptions | XML_PARSE_NO_NETWORK | XML_PARSE_BIG_LINES);
    // Starts as a failure, so a reader that cannot be created or a schema that cannot be attached
    // skips the loop and ends in kFailed.
    int ret = -1;
    // Schemas must be attached before the first read; the reader does not take them once parsing
    // has begun.
    if (reader && (!gr.xsd || xmlTextReaderSetSchema(reader, gr.xsd) == 0) &&
        (!gr.rng || xmlTextReaderRelaxNGSetSchema(reader, gr.rng) == 0)) {
        // The empty body is deliberate: each read advances one node and validates it on the way. 1
        // means more to come, 0 the end, -1 a parse error.
        while ((ret = xmlTextReaderRead(reader)) == 1) {
        }
        // Reaching the end proves only well-formedness. An invalid but well-formed file gives ret
        // 0 with a validity other than 1, becomes -2, and is reported as "invalid" rather than
        // "not well-formed".
        if (ret == 0 && xmlTextReaderIsValid(reader) != 1) ret = -2;
    }
    xmlFreeTextReader(reader);
    // Descriptor 0 is standard input, which is left open.
    if (fd != 0) close(fd);
    if (ret == 0) return kOk;
    std::fprintf(stderr, "%s: %s\n", name, ret == -2 ? "invalid" : "not well-formed");
    return kFailed;
}

// One input read whole, then checked against each grammar asked for.
int treeValidate(const char *name, int xmlOptions, bool net, const GrammarChecks &g, const Grammars &gr) {
    // Only loading the DTD is requested, because xmlValidateDocument does the checking once the
    // tree is complete.
    if (g.valid) xmlOptions |= XML_PARSE_LOAD_DTD;
    int status = kOk;
    xmlDocPtr doc = readDocument(name, xmlOptions | XML_PARSE_BIG_LINES, net, status);
    if (status != kOk) {
        if (status == kFailed) std::fprintf(stderr, "%s: not well-formed\n", name);
        xmlFreeDoc(doc);
        return status;
    }
    // A failed check clears this without stopping the others, so one run reports the errors from
    // each grammar asked for. A context that cannot be allocated counts as a failure, never as a
    // pass.
    bool ok = true;
    if (g.valid || gr.dtd) {
        xmlValidCtxtPtr v = xmlNewValidCtxt();
        // Return conventions differ: the DTD functions give 1 for valid, while the XML Schema and
        // RELAX NG ones below give 0.
        if (!v || (g.valid && xmlValidateDocument(v, doc) != 1)) ok = false;
        if (v && gr.dtd && xmlValidateDtd(v, doc, gr.dtd) != 1) ok = false;
        xmlFreeValidCtxt(v);
    }
    if (gr.xsd) {
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(gr.xsd);
        if (!v || xmlSchemaValidateDoc(v, doc) != 0) ok = false;
        xmlSchemaFreeValidCtxt(v);
    }
    if (gr.rng) {
        xmlRelaxNGValidCtxtPtr v = xmlRelaxNGNewValidCtxt(gr.rng);
        if (!v || xmlRelaxNGValidateDoc(v, doc) != 0) ok = false;
        xmlRelaxNGFreeValidCtxt(v);
    }
    xmlFreeDoc(doc);
    if (ok) return kOk;
    std::fprintf(stderr, "%s: invalid\n", name);
    return kFailed;
}

int runGrammarChecks(const Parsed &args, int xmlOptions, bool net, bool quiet, const GrammarChecks &g) {
    if (args.operands.empty()) return usageError(kUsage, "no input files");
    // streamValidate has no step for a separate DTD, so --dtd forces the tree route even without
    // --tree.
    bool tree = g.tree || g.dtd;
    // The streaming route takes no net flag and always sets XML_PARSE_NO_NETWORK.
    if (!tree && net) return usageError(kUsage, "--net needs --tree");
    Grammars gr;
    // Grammars are compiled once, before the first input, and reused for all of them; a bad
    // grammar stops the run before any file is read.
    if (int status = loadGrammars(g, net, gr); status != kOk) return status;
    int worst = kOk;
    for (const char *name : args.operands) {
        int status = tree ? treeValidate(name, xmlOptions, net, g, gr) : streamValidate(name, xmlOptions, g, gr);
        if (status == kOk && !quiet) std::printf("%s: valid\n", name);
        // The exit status is the highest seen, and a failure does not stop the loop: files giving
        // 0, 3 and 1 yield 3.
        if (status > worst) worst = status;
    }
    return worst;
}

}  // namespace

int runValidate(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    int xmlOptions = 0;
    bool net = false, quiet = false;
    const char *schematron = nullptr;
    GrammarChecks grammars;
    // Each option is offered to the shared parse options first, then to the grammar options, and
    // what remains is compared by name.
    for (auto [opt, value] : args.options) {
        if (applyParseOption(opt, xmlOptions, net)) continue;
        if (applyGrammarOption(opt, value, grammars)) continue;
        if (!std::strcmp(opt->name, "--schematron")) schematron = value;
        else if (!std::strcmp(opt->name, "--quiet")) quiet = true;
    }
    if (grammars.any() && schematron) return usageError(kUsage, "--schematron goes alone");
    if (grammars.any()) return runGrammarChecks(args, xmlOptions, net, quiet, grammars);
    if (!schematron)
        return usageError(kUsage, "which schema? (--xsd SCHEMA, --relaxng SCHEMA, --dtd FILE, --valid, --schematron SCHEMA)");
    if (args.operands.empty()) return usageError(kUsage, "no input files");

    // The schema: read like any input, so a missing file is status 3.
    std::string text;
    if (int status = loadInput(schematron, net, text); status != kOk) return status;
    xmlSchematronParserCtxtPtr pctxt = xmlSchematronNewMemParserCtxt(text.data(), int(text.size()));
    xmlSchematronPtr schema = pctxt ? xmlSchematronParse(pctxt) : nullptr;
    xmlSchematronFreeParserCtxt(pctxt);
    if (!schema) {
        std::fprintf(stderr, "ostrel: %s: not a usable Schematron schema\n", schematron);
        return kFailed;
    }

    int worst = kOk;
    for (const char *name : args.operands) {
        int status = kOk;
        xmlDocPtr doc = readDocument(name, xmlOptions, net, status);
        if (status == kOk) {
            // Lives on the stack for one document; the validation context holds its address, so it
            // must stay in scope until that context is freed.
            Report report{name};
            // The flag sends failures to the structured error callback, so they come out through
            // printFailure with the file's name in front.
            xmlSchematronValidCtxtPtr vctxt = xmlSchematronNewValidCtxt(schema, XML_SCHEMATRON_RAISE_ERRORS);
            xmlSchematronSetValidStructuredErrors(vctxt, printFailure, &report);
            // Negative means the check could not be carried out, 0 a pass, and a positive value
            // the number of failures: 2 prints "invalid (2 failures)", 1 prints "invalid (1
            // failure)".
            int failures = vctxt ? xmlSchematronValidateDoc(vctxt, doc) : -1;
            xmlSchematronFreeValidCtxt(vctxt);
            if (failures < 0) {
                std::fprintf(stderr, "ostrel: %s: the schema has no rules to check\n", schematron);
                status = kFailed;
            } else if (failures > 0) {
                std::fprintf(stderr, "%s: invalid (%d failure%s)\n", name, failures, failures == 1 ? "" : "s");
                status = kFailed;
            } else if (!quiet) {
                std::printf("%s: valid\n", name);
            }
        } else if (status == kFailed) {
            std::fprintf(stderr, "%s: not well-formed\n", name);
        }
        xmlFreeDoc(doc);
        if (status > worst) worst = status;
    }
    // Released only after the last document, since each validation context was built on this
    // schema.
    xmlSchematronFree(schema);
    return worst;
}

}  // namespace ostrel::tool
