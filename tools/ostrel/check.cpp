// ostrel check: well-formedness, and DTD validity on request.
#include <ostrel/ostrel.h>

#include <cstring>
#include <string>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {
namespace {

const std::vector<Option> kCheckOptions = {
    {"--valid", nullptr, nullptr, "also check validity against the document's DTD"},
    {"--dtd", nullptr, "FILE", "check validity against the DTD in FILE instead"},
    {"--quiet", "-q", nullptr, "print nothing for inputs that pass"},
};

const Usage kUsage = {
    "check",
    "[options] FILE...",
    "Checks that each FILE (a path, an http:// URL with --net, or - for\n"
    "standard input) is well-formed XML and, with --valid or --dtd, valid.\n"
    "Errors are reported in the library's format: FILE:LINE: domain error : text.",
    {&kCheckOptions, &parseOptionTable()},
};

// A DTD read on its own for --dtd; owned until the last file is checked.
struct LoadedDtd {
    xmlDtdPtr dtd = nullptr;
    ~LoadedDtd() { xmlFreeDtd(dtd); }
};

int loadDtd(const char *file, bool net, LoadedDtd &out) {
    // Read it once ourselves first: a missing file or a refused URL is an
    // unreadable input (status 3), not a faulty DTD (status 1).
    std::string probe;
    if (int status = loadInput(file, net, probe); status != kOk) return status;
    out.dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar *>(file));
    if (!out.dtd) {
        std::fprintf(stderr, "ostrel: %s: could not load the DTD\n", file);
        return kFailed;
    }
    return kOk;
}

}  // namespace

int runCheck(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    int xmlOptions = 0;
    bool net = false, valid = false, quiet = false;
    const char *dtdFile = nullptr;
    for (auto [opt, value] : args.options) {
        if (applyParseOption(opt, xmlOptions, net)) continue;
        if (!std::strcmp(opt->name, "--valid")) valid = true;
        else if (!std::strcmp(opt->name, "--dtd")) dtdFile = value;
        else if (!std::strcmp(opt->name, "--quiet")) quiet = true;
    }
    if (args.operands.empty()) return usageError(kUsage, "no input files");
    // Validation against the document's own DTD needs its external subset.
    if (valid && !dtdFile) xmlOptions |= XML_PARSE_DTDLOAD;

    LoadedDtd dtd;
    if (dtdFile)
        if (int status = loadDtd(dtdFile, net, dtd); status != kOk) return status;

    int worst = kOk;
    for (const char *name : args.operands) {
        int status = kOk;
        xmlDocPtr doc = readDocument(name, xmlOptions, net, status);
        bool included = status == kOk && processXInclude(doc, name, xmlOptions, net) != kOk;
        if (included) status = kFailed;
        bool validating = valid || dtdFile, validated = false;
        if (status == kOk && validating) {
            validated = true;
            xmlValidCtxtPtr vctxt = xmlNewValidCtxt();
            int ok = !vctxt ? 0 : dtdFile ? xmlValidateDtd(vctxt, doc, dtd.dtd) : xmlValidateDocument(vctxt, doc);
            xmlFreeValidCtxt(vctxt);
            status = ok == 1 ? kOk : kFailed;
        }
        xmlFreeDoc(doc);
        // A document that is not well-formed never reaches validation.
        if (status == kOk && !quiet) std::printf("%s: %s\n", name, validating ? "valid" : "well-formed");
        if (status == kFailed && !included)
            std::fprintf(stderr, "%s: %s\n", name, validated ? "invalid" : "not well-formed");
        if (status > worst) worst = status;
    }
    return worst;
}

}  // namespace ostrel::tool
