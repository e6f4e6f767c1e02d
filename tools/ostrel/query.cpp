// ostrel query: evaluate an XPath expression over documents and print what
// it selects.
#include <ostrel/ostrel.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {
namespace {

// Evaluates one XPath expression over a list of files and prints the results line by line.
// runQuery compiles the expression once, then for each file parses the document, sets up a fresh
// context with the --ns bindings and the operation limit, and evaluates. Results go to
// printResult, which prints string values or the serialized form of nodes; failed evaluations go
// to explainFailure for a hint. One bad file does not stop the rest, and the highest status seen
// becomes the exit status.
const std::vector<Option> kQueryOptions = {
    {"--ns", nullptr, "PREFIX=URI", "bind PREFIX to URI for the expression (repeatable)"},
    {"--value", nullptr, nullptr, "print string values, one per line, not serialized nodes"},
    {"--max-ops", nullptr, "N",
     "stop an evaluation after N operations (default 100000000; 0: no limit)"},
};

// Operations one evaluation may take unless --max-ops says otherwise: a few
// seconds of work, far more than any reasonable query over a large
// document, where an expression that is cubic in the nodes would otherwise
// run for hours.
constexpr unsigned long kDefaultMaxOps = 100000000;

const Usage kUsage = {
    "query",
    "[--ns PREFIX=URI]... [--value] [--max-ops N] EXPR FILE...",
    "Evaluates the XPath 1.0 expression EXPR over each FILE (a path, an\n"
    "http:// URL with --net, or - for standard input).  Selected nodes are\n"
    "printed serialized, one per line; numbers, strings and booleans as\n"
    "XPath writes them.  With several files each line starts with FILE: .",
    {&kQueryOptions, &parseOptionTable(), &htmlOptionTable()},
};

// Owns copies of both parts, as the prefix is cut out of the middle of an argument and has no
// terminator there.
struct Binding {
    std::string prefix, uri;
};

// The serialized form of one selected node.
std::string serialize(xmlNodePtr node) {
    std::string out;
    // Must come first: a namespace node in a node-set is really an xmlNs, which shares the type
    // field with xmlNode but lacks members such as doc. Prefix x bound to urn:a gives
    // xmlns:x="urn:a", a default namespace xmlns="urn:a".
    if (node->type == XML_NAMESPACE_DECL) {
        xmlNsPtr ns = reinterpret_cast<xmlNsPtr>(node);
        out = ns->prefix ? std::string("xmlns:") + reinterpret_cast<const char *>(ns->prefix) : "xmlns";
        out += "=\"";
        out += ns->href ? reinterpret_cast<const char *>(ns->href) : "";
        out += '"';
        return out;
    }
    // The expression "/" selects the document itself, which needs the whole-document serializer.
    // Its output ends in a newline, removed here because printLine adds one.
    if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE) {
        xmlChar *text = nullptr;
        int len = 0;
        xmlDocDumpMemory(reinterpret_cast<xmlDocPtr>(node), &text, &len);
        if (text) {
            out.assign(reinterpret_cast<const char *>(text), size_t(len));
            xmlFree(text);
        }
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf) return out;
    // Level 0 and format 0: the node is written as it stands, with no whitespace added.
    xmlNodeDump(buf, node->doc, node, 0, 0);
    out.assign(reinterpret_cast<const char *>(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    // An attribute dumps with the space that separates it in a start tag.
    if (node->type == XML_ATTRIBUTE_NODE && !out.empty() && out[0] == ' ') out.erase(0, 1);
    return out;
}

// Writes by length, not up to a terminator. `prefix` is null when only one file was given.
void printLine(const char *prefix, const std::string &line) {
    if (prefix) std::printf("%s: ", prefix);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// Takes ownership of `text` and frees it. A null string prints as an empty line, so the number of
// lines still matches the number of results.
void printValue(const char *prefix, xmlChar *text) {
    printLine(prefix, text ? reinterpret_cast<const char *>(text) : "");
    xmlFree(text);
}

void printResult(xmlXPathObjectPtr res, bool values, const char *prefix) {
    if (res->type == XML_XPATH_NODESET || res->type == XML_XPATH_VALUE_TREE) {
        xmlNodeSetPtr set = res->nodeSet;
        // An empty result can have a null set. Nothing is printed then, and the query still counts
        // as successful.
        for (int i = 0; set && i < set->nodeCount; ++i) {
            xmlNodePtr node = set->nodes[i];
            if (values) printValue(prefix, xmlXPathCastNodeToString(node));
            else printLine(prefix, serialize(node));
        }
        return;
    }
    printValue(prefix, xmlXPathCastToString(res));
}

// After a failed evaluation, a hint that names what the expression used
// and the command line did not provide: the first prefix (outside string
// literals) that no --ns binds.
void explainFailure(const char *expr, const std::vector<Binding> &bindings) {
    const xmlError *e = xmlGetLastError();
    // XPath errors carry their own number plus 1200 in the library's error record. Any other kind
    // of failure gets no hint from here.
    if (!e || e->domain != XML_DOMAIN_XPATH || e->code != 1200 + XML_XPATH_ERR_UNDEFINED_PREFIX) return;
    std::string_view s(expr);
    // Bytes from 0x80 up count as name characters, so prefixes with non-ASCII letters in UTF-8 are
    // taken whole.
    auto nameChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80; };
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            // Only the quote that opened the literal closes it, so an apostrophe between double
            // quotes is plain text.
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        // prefix:name, not the axis separator "::".
        if (c != ':' || (i + 1 < s.size() && s[i + 1] == ':') || (i > 0 && s[i - 1] == ':')) continue;
        size_t start = i;
        while (start > 0 && nameChar(static_cast<unsigned char>(s[start - 1]))) --start;
        // No name stands before this colon, so there is no prefix to report.
        if (start == i) continue;
        std::string prefix(s.substr(start, i - start));
        bool bound = false;
        for (const Binding &b : bindings) bound = bound || b.prefix == prefix;
        if (bound) continue;
        std::fprintf(stderr, "ostrel query: the prefix '%s' is not bound; bind it with --ns %s=URI\n",
                     prefix.c_str(), prefix.c_str());
        return;
    }
}

}  // namespace

int runQuery(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    int xmlOptions = 0;
    bool net = false, values = false;
    std::vector<Binding> bindings;
    unsigned long maxOps = kDefaultMaxOps;
    for (auto [opt, value] : args.options) {
        if (applyParseOption(opt, xmlOptions, net)) continue;
        if (!std::strcmp(opt->name, "--value")) values = true;
        else if (!std::strcmp(opt->name, "--max-ops")) {
            char *end = nullptr;
            // strtoul reports overflow only through errno and does not reset it on success, so a
            // value left by an earlier call would be mistaken for an error.
            errno = 0;
            maxOps = std::strtoul(value, &end, 10);
            if (!*value || *end || *value == '-' || errno == ERANGE)
                return usageError(kUsage, "--max-ops wants a count of operations, not '%s'", value);
        }
        else if (!std::strcmp(opt->name, "--ns")) {
            // Splits at the first '=', so the URI may contain more of them: "x=urn:a=b" binds x to
            // "urn:a=b". An empty prefix is refused.
            const char *eq = std::strchr(value, '=');
            if (!eq || eq == value) return usageError(kUsage, "--ns wants PREFIX=URI, not '%s'", value);
            bindings.push_back({std::string(value, eq), eq + 1});
        }
    }
    if (args.operands.size() < 2) return usageError(kUsage, "an expression and at least one file, please");

    // Compile once, before reading anything: a bad expression is a usage
    // error whatever the files hold.
    const xmlChar *expr = reinterpret_cast<const xmlChar *>(args.operands[0]);
    xmlXPathCompExprPtr comp = xmlXPathCompile(expr);
    if (!comp) return usageError(kUsage, "cannot compile the expression '%s'", args.operands[0]);

    // Operand 0 is the expression, so more than two operands means at least two files.
    bool prefixed = args.operands.size() > 2;
    int worst = kOk;
    for (size_t i = 1; i < args.operands.size(); ++i) {
        const char *name = args.operands[i];
        int status = kOk;
        xmlDocPtr doc = readDocument(name, xmlOptions, net, status);
        // `doc` may be null here only together with a status other than kOk, or processXInclude
        // returns at once; either way the call does no harm.
        if (status == kOk) status = processXInclude(doc, name, xmlOptions, net);
        // Tests the document and not the status: one rescued by --recover is queried and its
        // results printed, while status stays kFailed.
        if (doc) {
            // A context is tied to one document, so each file gets its own, with the bindings
            // registered again. If it cannot be created, `res` stays null and the file counts as
            // failed.
            xmlXPathContextPtr ctxt = xmlXPathNewContext(doc);
            for (const Binding &b : bindings)
                if (ctxt)
                    xmlXPathRegisterNs(ctxt, reinterpret_cast<const xmlChar *>(b.prefix.c_str()),
                                       reinterpret_cast<const xmlChar *>(b.uri.c_str()));
            if (ctxt) ctxt->opLimit = maxOps;
            xmlXPathObjectPtr res = ctxt ? xmlXPathCompiledEval(comp, ctxt) : nullptr;
            if (res) printResult(res, values, prefixed ? name : nullptr);
            else if (status == kOk) status = kFailed;
            // A failed evaluation whose count has reached the limit was stopped by it. maxOps is
            // tested first because 0 means no limit, and every count would reach that.
            if (!res && ctxt && maxOps && ctxt->opCount >= maxOps)
                std::fprintf(stderr,
                             "ostrel query: %s: stopped after %lu operations; raise the limit "
                             "with --max-ops N (0 for none)\n",
                             name, maxOps);
            if (!res) explainFailure(args.operands[0], bindings);
            // The result goes before the document, because its node-set points at nodes that the
            // document owns.
            xmlXPathFreeObject(res);
            xmlXPathFreeContext(ctxt);
            xmlFreeDoc(doc);
        }
        // Works because the Status values rise with severity: one malformed file (1) and one
        // unreadable file (3) give 3.
        if (status > worst) worst = status;
    }
    xmlXPathFreeCompExpr(comp);
    std::fflush(stdout);
    return worst;
}

}  // namespace ostrel::tool
