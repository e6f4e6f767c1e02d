// ostrel c14n: write a document, or the nodes an XPath expression selects,
// in canonical form.
#include <ostrel/ostrel.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {
namespace {

// Parses the command line into a mode, an optional XPath selection and a set of namespace
// bindings, then reads one document and writes its canonical form. Option conflicts and a bad
// expression are rejected before the input is read. The selection is evaluated on the parsed tree,
// and its node-set is handed to the canonicalizer, whose output is built in memory and then
// written in one go. The returned status is the worst one met along the way.
const std::vector<Option> kC14nOptions = {
    {"--exc", nullptr, nullptr, "exclusive canonical XML 1.0"},
    {"--inclusive", nullptr, "PREFIXES", "with --exc: prefixes (comma-separated) kept inclusive"},
    {"--1.1", nullptr, nullptr, "canonical XML 1.1"},
    {"--with-comments", nullptr, nullptr, "keep comments"},
    {"--select", nullptr, "XPATH", "canonicalize the node-set XPATH selects, not the whole document"},
    {"--ns", nullptr, "PREFIX=URI", "bind PREFIX to URI for --select (repeatable)"},
    {"--output", "-o", "OUT", "write to OUT instead of standard output"},
};

const Usage kUsage = {
    "c14n",
    "[--exc [--inclusive PREFIXES] | --1.1] [--with-comments] [--select XPATH] [--ns PREFIX=URI]... [-o OUT] FILE",
    "Writes FILE (a path, an http:// URL with --net, or - for standard input)\n"
    "as canonical XML: 1.0 by default, exclusive 1.0 with --exc, 1.1 with\n"
    "--1.1.  Attribute defaults and entities are applied as canonical XML\n"
    "requires.  --select evaluates XPATH from the document node and writes\n"
    "exactly the nodes it selects (attributes and namespace nodes included:\n"
    "use (//. | //@* | //namespace::*)[...] for whole subtrees).",
    {&kC14nOptions, &parseOptionTable()},
};

struct Binding {
    std::string prefix, uri;
};

// Splits the inclusive prefix list at commas and blanks.
std::vector<std::string> splitPrefixes(const char *list) {
    std::vector<std::string> out;
    std::string cur;
    // The loop has no end condition because the terminating NUL must still pass through the body:
    // it closes the last prefix before the break. Empty pieces are dropped, so "a,,b c" gives a, b
    // and c.
    for (const char *p = list;; ++p) {
        if (!*p || *p == ',' || *p == ' ' || *p == '\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

}  // namespace

int runC14n(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    // Canonical XML contains entity replacement text and defaulted attributes, so the parse has to
    // put both into the tree.
    int xmlOptions = XML_PARSE_SUBST_ENTITIES | XML_PARSE_DEFAULT_ATTRS;
    bool net = false, exc = false, v11 = false, comments = false, haveInclusive = false;
    const char *select = nullptr, *out = nullptr;
    std::vector<std::string> inclusive;
    std::vector<Binding> bindings;
    for (auto [opt, value] : args.options) {
        if (applyParseOption(opt, xmlOptions, net)) continue;
        if (!std::strcmp(opt->name, "--exc")) exc = true;
        else if (!std::strcmp(opt->name, "--1.1")) v11 = true;
        else if (!std::strcmp(opt->name, "--with-comments")) comments = true;
        else if (!std::strcmp(opt->name, "--select")) select = value;
        else if (!std::strcmp(opt->name, "--output")) out = value;
        else if (!std::strcmp(opt->name, "--inclusive")) {
            haveInclusive = true;
            // Appending lets a repeated --inclusive add to the list rather than replace it.
            for (std::string &p : splitPrefixes(value)) inclusive.push_back(p);
        } else if (!std::strcmp(opt->name, "--ns")) {
            const char *eq = std::strchr(value, '=');
            // The split is at the first '=', so "p=urn:x=y" binds p to "urn:x=y". An empty prefix
            // is refused, an empty URI is not.
            if (!eq || eq == value) return usageError(kUsage, "--ns wants PREFIX=URI, not '%s'", value);
            bindings.push_back({std::string(value, eq), eq + 1});
        }
    }
    if (exc && v11) return usageError(kUsage, "--exc and --1.1 exclude each other");
    if (haveInclusive && !exc) return usageError(kUsage, "--inclusive goes with --exc");
    if (args.operands.size() != 1) return usageError(kUsage, "exactly one input file, please");
    int mode = exc ? XML_C14N_EXCLUSIVE_1_0 : v11 ? XML_C14N_1_1 : XML_C14N_1_0;

    // Compiled without a context, before any prefix is bound; the bindings only have to be
    // registered before the evaluation below.
    xmlXPathCompExprPtr comp = nullptr;
    if (select) {
        comp = xmlXPathCompile(reinterpret_cast<const xmlChar *>(select));
        if (!comp) return usageError(kUsage, "cannot compile the expression '%s'", select);
    }

    const char *name = args.operands[0];
    int status = kOk;
    xmlDocPtr doc = readDocument(name, xmlOptions, net, status);
    if (!doc) {
        xmlXPathFreeCompExpr(comp);
        return status;
    }

    xmlXPathContextPtr ctxt = nullptr;
    xmlXPathObjectPtr sel = nullptr;
    xmlNodeSetPtr nodes = nullptr;
    // Starts from the read status, so a problem reported along with a usable document still
    // reaches the exit status.
    int worst = status;
    if (comp) {
        ctxt = xmlXPathNewContext(doc);
        for (const Binding &b : bindings)
            if (ctxt)
                xmlXPathRegisterNs(ctxt, reinterpret_cast<const xmlChar *>(b.prefix.c_str()),
                                   reinterpret_cast<const xmlChar *>(b.uri.c_str()));
        sel = ctxt ? xmlXPathCompiledEval(comp, ctxt) : nullptr;
        if (!sel || sel->type != XML_XPATH_NODESET) {
            std::fprintf(stderr, "ostrel: %s: --select does not give a node-set\n", name);
            worst = kFailed;
        } else if (!(nodes = sel->nodeSet) || nodes->nodeCount == 0) {
            // An empty selection has an empty canonical form; a NULL set
            // would mean the whole document.
            nodes = nullptr;
        }
    }

    // sel tells two null node-sets apart: without --select it is null too and the whole document
    // is written, while a selection that matched nothing takes the branch below. A failed
    // selection writes nothing at all.
    if (worst != kFailed && !(sel && !nodes)) {
        std::vector<xmlChar *> prefixes;
        // These pointers borrow the storage of the strings in inclusive, which must stay unchanged
        // until the dump returns.
        for (std::string &p : inclusive) prefixes.push_back(reinterpret_cast<xmlChar *>(p.data()));
        // The list carries no count; the null entry marks its end.
        prefixes.push_back(nullptr);
        xmlChar **incl = haveInclusive ? prefixes.data() : nullptr;
        // Into memory first, so that a failure leaves nothing half written.
        xmlChar *text = nullptr;
        int len = xmlC14NDocDumpMemory(doc, nodes, mode, incl, comments, &text);
        if (len < 0) {
            std::fprintf(stderr, "ostrel: %s: canonicalization failed\n", name);
            worst = kFailed;
        } else {
            int written = writeOutput(out, text, size_t(len));
            if (written > worst) worst = written;
        }
        if (text) xmlFree(text);
    } else if (worst != kFailed) {
        int written = writeOutput(out, "", 0);  // an empty selection: an empty file
        if (written > worst) worst = written;
    }
    // nodes belongs to sel and points into the tree, so it goes with sel, and the document is
    // freed last.
    xmlXPathFreeObject(sel);
    xmlXPathFreeContext(ctxt);
    xmlXPathFreeCompExpr(comp);
    xmlFreeDoc(doc);
    return worst;
}

}  // namespace ostrel::tool
