// ostrel catalog: what public and system identifiers and URIs resolve to
// through the catalogs; and the --catalog / --no-catalogs options every
// reading command takes.
#include <ostrel/ostrel.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {

namespace {

// The catalog files named so far; they stand in for the default list.
std::string gCatalogFiles;

const char *cs(const xmlChar *s) { return reinterpret_cast<const char *>(s); }
const xmlChar *ux(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

const std::vector<Option> kCatalogOptions = {
    {"--catalog", nullptr, "FILE", "resolve through catalog FILE (repeatable)"},
};

const Usage kUsage = {
    "catalog",
    "resolve [--catalog FILE]... ID... | dump [--catalog FILE]...",
    "resolve prints, one line each, what every public identifier, system\n"
    "identifier or URI resolves to through the catalogs (those of --catalog,\n"
    "else XML_CATALOG_FILES, else /etc/xml/catalog); an ID that resolves to\n"
    "nothing is reported on standard error and makes the status 1.\n"
    "dump writes the catalogs in XML catalog form.",
    {&kCatalogOptions},
};

// Public identifiers first (a string that is not one cannot match a
// public entry), then system identifiers, then URIs.
xmlChar *resolveAny(const char *id) {
    if (xmlChar *r = xmlCatalogResolvePublic(ux(id))) return r;
    if (xmlChar *r = xmlCatalogResolveSystem(ux(id))) return r;
    return xmlCatalogResolveURI(ux(id));
}

}  // namespace

bool isCatalogOption(const Option *opt) {
    return !std::strcmp(opt->name, "--catalog") || !std::strcmp(opt->name, "--no-catalogs");
}

void applyCatalogOption(const Option *opt, const char *value) {
    if (!std::strcmp(opt->name, "--no-catalogs")) {
        xmlCatalogSetDefaults(XML_CATALOGS_NONE);
        return;
    }
    if (!value || !*value) return;
    if (!gCatalogFiles.empty()) gCatalogFiles += ' ';
    gCatalogFiles += value;
    // Read when the catalogs are first used; nothing has used them yet
    // while the command line is parsed, and a stale default is dropped.
    setenv("XML_CATALOG_FILES", gCatalogFiles.c_str(), 1);
    xmlCatalogCleanup();
}

int runCatalog(int argc, char **argv) {
    // Public identifiers start with "-//": they are operands, not options.
    // Each stands in the argument list as a marker that parses as an
    // operand, so the identifiers keep their order.
    std::vector<char *> argList(argv, argv + argc);
    std::vector<std::string> markers;
    markers.reserve(size_t(argc));
    for (char *&a : argList)
        if (!std::strncmp(a, "-//", 3)) {
            markers.push_back("\x01" + std::to_string(&a - argList.data()));
            a = markers.back().data();
        }
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argList.data(), args); done != kProceed) return done;
    for (const char *&op : args.operands)
        if (op[0] == '\x01') op = argv[std::atoi(op + 1)];
    if (args.operands.empty()) return usageError(kUsage, "no action (resolve or dump)");
    const char *action = args.operands[0];
    if (!std::strcmp(action, "dump")) {
        if (args.operands.size() > 1) return usageError(kUsage, "dump takes no operands");
        xmlCatalogDump(stdout);
        return std::fflush(stdout) == 0 ? kOk : kUnreadable;
    }
    if (std::strcmp(action, "resolve") != 0) return usageError(kUsage, "unknown action '%s'", action);
    if (args.operands.size() < 2) return usageError(kUsage, "no identifiers to resolve");
    int worst = kOk;
    for (size_t i = 1; i < args.operands.size(); ++i) {
        const char *id = args.operands[i];
        xmlChar *r = resolveAny(id);
        if (r) {
            std::printf("%s\n", cs(r));
            xmlFree(r);
        } else {
            std::fprintf(stderr, "ostrel catalog: no entry for '%s'\n", id);
            worst = kFailed;
        }
    }
    return worst;
}

}  // namespace ostrel::tool
