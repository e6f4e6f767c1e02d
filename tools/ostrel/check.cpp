// ostrel check: well-formedness, and DTD validity on request.
#include <ostrel/ostrel.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    {"--debug-check", nullptr, nullptr, "also run the tree consistency checker on each document"},
    {"--stream", nullptr, nullptr, "read through the text reader in constant memory (no tree)"},
};

const Usage kUsage = {
    "check",
    "[options] FILE...",
    "Checks that each FILE (a path, an http:// URL with --net, or - for\n"
    "standard input) is well-formed XML and, with --valid or --dtd, valid.\n"
    "Errors are reported in the library's format: FILE:LINE: domain error : text.",
    {&kCheckOptions, &parseOptionTable(), &htmlOptionTable()},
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

// Checks one input through the text reader: the document is parsed as it
// is read, nodes are dropped behind the cursor, nothing is held in memory
// but the open elements.  Files and standard input only.
int streamOne(const char *name, int xmlOptions, bool valid) {
    int fd;
    if (int status = openInputFd(name, fd); status != kOk) return status;
    if (valid) xmlOptions |= XML_PARSE_VALIDATE;
    xmlTextReaderPtr reader = xmlReaderForFd(fd, name, nullptr, xmlOptions | XML_PARSE_NO_NETWORK);
    int ret = -1;
    if (reader) {
        while ((ret = xmlTextReaderRead(reader)) == 1) {
        }
        if (ret == 0 && valid && xmlTextReaderIsValid(reader) != 1) ret = -2;
        xmlFreeTextReader(reader);
    }
    if (fd != 0) close(fd);
    if (ret == 0) return kOk;
    std::fprintf(stderr, "%s: %s\n", name, ret == -2 ? "invalid" : "not well-formed");
    return kFailed;
}

}  // namespace

int runCheck(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    int xmlOptions = 0;
    bool net = false, valid = false, quiet = false, debugCheck = false, stream = false;
    const char *dtdFile = nullptr;
    for (auto [opt, value] : args.options) {
        if (applyParseOption(opt, xmlOptions, net)) continue;
        if (!std::strcmp(opt->name, "--valid")) valid = true;
        else if (!std::strcmp(opt->name, "--dtd")) dtdFile = value;
        else if (!std::strcmp(opt->name, "--quiet")) quiet = true;
        else if (!std::strcmp(opt->name, "--debug-check")) debugCheck = true;
        else if (!std::strcmp(opt->name, "--stream")) stream = true;
    }
    if (args.operands.empty()) return usageError(kUsage, "no input files");
    // Validation against the document's own DTD needs its external subset.
    if (valid && !dtdFile) xmlOptions |= XML_PARSE_LOAD_DTD;

    if (stream) {
        if (dtdFile) return usageError(kUsage, "--dtd cannot be used with --stream");
        if (net) return usageError(kUsage, "--net cannot be used with --stream");
        int worst = kOk;
        for (const char *name : args.operands) {
            int status = streamOne(name, xmlOptions, valid);
            if (status == kOk && !quiet) std::printf("%s: %s\n", name, valid ? "valid" : "well-formed");
            if (status > worst) worst = status;
        }
        return worst;
    }

    LoadedDtd dtd;
    if (dtdFile)
        if (int status = loadDtd(dtdFile, net, dtd); status != kOk) return status;

    int worst = kOk;
    for (const char *name : args.operands) {
        int status = kOk;
        bool validating = valid || dtdFile, validated = false;
        // Well-formedness alone needs no tree: memory stays flat.
        bool include = xmlOptions & XML_PARSE_XINCLUDE;
        xmlDocPtr doc = readDocument(name, xmlOptions, net, status, validating || debugCheck || include);
        bool included = status == kOk && processXInclude(doc, name, xmlOptions, net) != kOk;
        if (included) status = kFailed;
        if (status == kOk && validating) {
            validated = true;
            xmlValidCtxtPtr vctxt = xmlNewValidCtxt();
            int ok = !vctxt ? 0 : dtdFile ? xmlValidateDtd(vctxt, doc, dtd.dtd) : xmlValidateDocument(vctxt, doc);
            xmlFreeValidCtxt(vctxt);
            status = ok == 1 ? kOk : kFailed;
        }
        // The checker reports each problem through the error channel.
        int problems = status == kOk && debugCheck ? xmlDebugCheckDocument(stderr, doc) : 0;
        xmlFreeDoc(doc);
        // A document that is not well-formed never reaches validation.
        if (status == kOk && problems > 0) {
            std::fprintf(stderr, "%s: %d tree inconsistencies\n", name, problems);
            status = kFailed;
        } else if (status == kOk && !quiet) {
            std::printf("%s: %s\n", name, validating ? "valid" : "well-formed");
        } else if (status == kFailed && !included) {
            std::fprintf(stderr, "%s: %s\n", name, validated ? "invalid" : "not well-formed");
        }
        if (status > worst) worst = status;
    }
    return worst;
}

}  // namespace ostrel::tool
