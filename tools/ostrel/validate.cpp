// ostrel validate: documents checked against a schema; Schematron for now.
#include <ostrel/ostrel.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {
namespace {

const std::vector<Option> kValidateOptions = {
    {"--schematron", nullptr, "SCHEMA", "check against the Schematron rules in SCHEMA"},
    {"--quiet", "-q", nullptr, "print nothing for inputs that pass"},
};

const Usage kUsage = {
    "validate",
    "--schematron SCHEMA [options] FILE...",
    "Validates each FILE (a path, an http:// URL with --net, or - for standard\n"
    "input) against SCHEMA.  With --schematron, every failed assert and every\n"
    "successful report is printed as FILE: PATH line N: message.",
    {&kValidateOptions, &parseOptionTable()},
};

struct Report {
    const char *file;
};

void printFailure(void *data, xmlErrorPtr e) {
    const auto *r = static_cast<const Report *>(data);
    // The library's line (path, line, message) after the file's name.
    std::printf("%s: %s", r->file, e->message ? e->message : "\n");
}

}  // namespace

int runValidate(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    int xmlOptions = 0;
    bool net = false, quiet = false;
    const char *schematron = nullptr;
    for (auto [opt, value] : args.options) {
        if (applyParseOption(opt, xmlOptions, net)) continue;
        if (!std::strcmp(opt->name, "--schematron")) schematron = value;
        else if (!std::strcmp(opt->name, "--quiet")) quiet = true;
    }
    if (!schematron) return usageError(kUsage, "which schema? (--schematron SCHEMA)");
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
            Report report{name};
            xmlSchematronValidCtxtPtr vctxt = xmlSchematronNewValidCtxt(schema, XML_SCHEMATRON_RAISE_ERRORS);
            xmlSchematronSetValidStructuredErrors(vctxt, printFailure, &report);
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
    xmlSchematronFree(schema);
    return worst;
}

}  // namespace ostrel::tool
