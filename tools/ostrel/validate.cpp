// ostrel validate: documents checked against a schema: Schematron or RELAX NG.
#include <ostrel/ostrel.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {
namespace {

const std::vector<Option> kValidateOptions = {
    {"--schematron", nullptr, "SCHEMA", "check against the Schematron rules in SCHEMA"},
    {"--relaxng", nullptr, "SCHEMA", "check against the RELAX NG grammar in SCHEMA (streamed)"},
    {"--tree", nullptr, nullptr, "with --relaxng, build each document's tree and validate it whole"},
    {"--quiet", "-q", nullptr, "print nothing for inputs that pass"},
};

const Usage kUsage = {
    "validate",
    "(--schematron SCHEMA | --relaxng SCHEMA) [options] FILE...",
    "Validates each FILE (a path, an http:// URL with --net, or - for standard\n"
    "input) against SCHEMA.  With --schematron, every failed assert and every\n"
    "successful report is printed as FILE: PATH line N: message.  With\n"
    "--relaxng, each FILE is read through the text reader in constant memory\n"
    "(files and standard input; --tree reads the whole tree instead) and\n"
    "validity errors are reported in the library's format.",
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

// RELAX NG: one file through the text reader, validated as it is read.
int relaxngStream(xmlRelaxNGPtr schema, const char *name, int xmlOptions) {
    int fd;
    if (int status = openInputFd(name, fd); status != kOk) return status;
    // Big lines: reports on a long stream name lines past 65535.
    xmlTextReaderPtr reader =
        xmlReaderForFd(fd, name, nullptr, xmlOptions | XML_PARSE_NO_NETWORK | XML_PARSE_BIG_LINES);
    int ret = -1;
    if (reader && xmlTextReaderRelaxNGSetSchema(reader, schema) == 0) {
        while ((ret = xmlTextReaderRead(reader)) == 1) {
        }
        if (ret == 0 && xmlTextReaderIsValid(reader) != 1) ret = -2;
    }
    xmlFreeTextReader(reader);
    if (fd != 0) close(fd);
    if (ret == 0) return kOk;
    std::fprintf(stderr, "%s: %s\n", name, ret == -2 ? "invalid" : "not well-formed");
    return kFailed;
}

int relaxngTree(xmlRelaxNGPtr schema, const char *name, int xmlOptions, bool net) {
    int status = kOk;
    xmlDocPtr doc = readDocument(name, xmlOptions | XML_PARSE_BIG_LINES, net, status);
    if (status == kOk) {
        xmlRelaxNGValidCtxtPtr vctxt = xmlRelaxNGNewValidCtxt(schema);
        int r = vctxt ? xmlRelaxNGValidateDoc(vctxt, doc) : -1;
        xmlRelaxNGFreeValidCtxt(vctxt);
        if (r != 0) {
            std::fprintf(stderr, "%s: invalid\n", name);
            status = kFailed;
        }
    } else if (status == kFailed) {
        std::fprintf(stderr, "%s: not well-formed\n", name);
    }
    xmlFreeDoc(doc);
    return status;
}

int runRelaxNG(const Parsed &args, const char *schemaFile, int xmlOptions, bool net, bool quiet, bool tree) {
    if (!tree && net) return usageError(kUsage, "--net needs --tree with --relaxng");
    // The schema: a missing file is status 3; compile errors go to stderr.
    std::string text;
    if (int status = loadInput(schemaFile, net, text); status != kOk) return status;
    xmlRelaxNGParserCtxtPtr pctxt = std::strcmp(schemaFile, "-") == 0
                                        ? xmlRelaxNGNewMemParserCtxt(text.data(), int(text.size()))
                                        : xmlRelaxNGNewParserCtxt(schemaFile);
    xmlRelaxNGPtr schema = pctxt ? xmlRelaxNGParse(pctxt) : nullptr;
    xmlRelaxNGFreeParserCtxt(pctxt);
    if (!schema) {
        std::fprintf(stderr, "ostrel: %s: not a usable RELAX NG grammar\n", schemaFile);
        return kFailed;
    }
    int worst = kOk;
    for (const char *name : args.operands) {
        int status = tree ? relaxngTree(schema, name, xmlOptions, net) : relaxngStream(schema, name, xmlOptions);
        if (status == kOk && !quiet) std::printf("%s: valid\n", name);
        if (status > worst) worst = status;
    }
    xmlRelaxNGFree(schema);
    return worst;
}

}  // namespace

int runValidate(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    int xmlOptions = 0;
    bool net = false, quiet = false;
    const char *schematron = nullptr, *relaxng = nullptr;
    bool tree = false;
    for (auto [opt, value] : args.options) {
        if (applyParseOption(opt, xmlOptions, net)) continue;
        if (!std::strcmp(opt->name, "--schematron")) schematron = value;
        else if (!std::strcmp(opt->name, "--relaxng")) relaxng = value;
        else if (!std::strcmp(opt->name, "--tree")) tree = true;
        else if (!std::strcmp(opt->name, "--quiet")) quiet = true;
    }
    if (schematron && relaxng) return usageError(kUsage, "one schema at a time");
    if (!schematron && !relaxng) return usageError(kUsage, "which schema? (--schematron SCHEMA or --relaxng SCHEMA)");
    if (args.operands.empty()) return usageError(kUsage, "no input files");
    if (relaxng) return runRelaxNG(args, relaxng, xmlOptions, net, quiet, tree);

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
