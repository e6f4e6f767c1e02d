// ostrel format: re-serialize a document, indented or compact, in any
// encoding the library knows.
#include <ostrel/ostrel.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli.hpp"
#include "commands.hpp"

namespace ostrel::tool {
namespace {

// Reads one document, drops its blank text nodes and writes it back indented or compact. runFormat
// settles all options before it touches the input, loads the document through readDocument, and
// serializes it into memory by one of three routes: HTML output, an HTML document as XML, or plain
// XML. The finished text goes to writeOutput in one piece, so a failure to serialize leaves an
// existing output file alone. The indent width is passed to the library through a global, which is
// put back afterwards.
const std::vector<Option> kFormatOptions = {
    {"--indent", nullptr, "N", "indent nested elements by N spaces (default 2)"},
    {"--compact", nullptr, nullptr, "no indentation and no line breaks between elements"},
    {"--encoding", nullptr, "NAME", "write in encoding NAME (default: the document's)"},
    {"--output", "-o", "OUT", "write to OUT instead of standard output"},
    {"--html-output", nullptr, nullptr, "write HTML (the HTML serializer) instead of XML"},
};

// The shared tables are reached through functions, so their addresses are valid here even though
// this object is itself initialized at program start.
const Usage kUsage = {
    "format",
    "[--indent N | --compact] [--encoding NAME] [-o OUT] FILE",
    "Re-serializes FILE (a path, an http:// URL with --net, or - for standard\n"
    "input), pretty-printed unless --compact.  Whitespace-only text between\n"
    "elements is dropped so the layout is the tool's own.",
    {&kFormatOptions, &parseOptionTable(), &htmlOptionTable()},
};

// An HTML document written as XML (the save functions would otherwise
// pick the HTML rules for it).
void dumpAsXml(xmlDocPtr doc, const char *encoding, bool compact, xmlChar **text, int *len) {
    *text = nullptr;
    *len = 0;
    xmlBufferPtr buf = xmlBufferCreate();
    // *text is still null at this point, and that is how runFormat learns of the failure.
    if (!buf) return;
    int options = XML_SAVE_FORCE_XML | (compact ? 0 : XML_SAVE_INDENT);
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, encoding ? encoding : "UTF-8", options);
    if (save && xmlSaveDoc(save, doc) >= 0 && xmlSaveClose(save) >= 0) {
        *len = xmlBufferLength(buf);
        *text = xmlStrndup(xmlBufferContent(buf), *len);
    } else if (save) {
        xmlSaveClose(save);
    }
    // *text is a copy of its own, so it survives the buffer; the caller releases it with xmlFree.
    xmlBufferFree(buf);
}

}  // namespace

int runFormat(int argc, char **argv) {
    Parsed args;
    if (int done = parseArgs(kUsage, argc, argv, args); done != kProceed) return done;
    // Blank nodes are dropped in --compact mode too; otherwise the input's own line breaks would
    // show up in the output.
    int xmlOptions = XML_PARSE_DROP_BLANKS;
    bool net = false, compact = false, indented = false, htmlOutput = false;
    long indent = 2;
    const char *encoding = nullptr, *out = nullptr;
    for (auto [opt, value] : args.options) {
        // Names are compared with opt->name, which is the long form even when the user typed the
        // alias, so "-o" arrives as "--output".
        if (applyParseOption(opt, xmlOptions, net)) continue;
        if (!std::strcmp(opt->name, "--compact")) compact = true;
        else if (!std::strcmp(opt->name, "--encoding")) encoding = value;
        else if (!std::strcmp(opt->name, "--output")) out = value;
        else if (!std::strcmp(opt->name, "--html-output")) htmlOutput = true;
        else if (!std::strcmp(opt->name, "--indent")) {
            char *end = nullptr;
            indent = std::strtol(value, &end, 10);
            // Refuses an empty value, trailing text ("4x" stops at the x) and anything outside 0
            // to 64. A number too big for a long comes back as the largest or smallest long and
            // fails the same range test.
            if (!*value || *end || indent < 0 || indent > 64)
                return usageError(kUsage, "--indent wants a number from 0 to 64, not '%s'", value);
            // The default width is 2, so the number alone cannot show whether --indent was given;
            // the check against --compact needs this flag.
            indented = true;
        }
    }
    if (compact && indented) return usageError(kUsage, "--indent and --compact exclude each other");
    if (args.operands.size() != 1) return usageError(kUsage, "exactly one input file, please");
    if (encoding) {
        // Looked up only to learn whether the name is known, so a misspelt encoding is a usage
        // error before any input is read. The handler is released at once.
        xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
        if (!handler) return usageError(kUsage, "unknown encoding '%s'", encoding);
        xmlCharEncCloseFunc(handler);
    }

    int status = kOk;
    xmlDocPtr doc = readDocument(args.operands[0], xmlOptions, net, status);
    if (!doc) return status;
    // Includes are processed only in a document that parsed cleanly; one rescued by --recover is
    // written with its XInclude elements as they are.
    if (status == kOk) status = processXInclude(doc, args.operands[0], xmlOptions, net);
    // With --recover a damaged document is still written, and the status
    // still says it was damaged.
    std::string spaces(size_t(indent), ' ');
    // The global holds only a pointer, so `spaces` must live until serialization is over, and the
    // old pointer must be back in place before `spaces` is destroyed.
    const char *savedIndent = xmlTreeIndentString;
    xmlTreeIndentString = spaces.c_str();
    xmlChar *text = nullptr;
    int len = 0;
    if (htmlOutput) {
        // The HTML serializer writes in the encoding its meta element names.
        if (encoding) htmlSetMetaEncoding(doc, reinterpret_cast<const xmlChar *>(encoding));
        htmlDocDumpMemoryFormat(doc, &text, &len, compact ? 0 : 1);
    } else if (doc->type == XML_HTML_DOCUMENT_NODE) {
        dumpAsXml(doc, encoding, compact, &text, &len);
    } else {
        xmlDocDumpFormatMemoryEnc(doc, &text, &len, encoding, compact ? 0 : 1);
    }
    xmlTreeIndentString = savedIndent;
    xmlFreeDoc(doc);
    if (!text) {
        std::fprintf(stderr, "ostrel: %s: could not serialize the document\n", args.operands[0]);
        return kFailed;
    }
    int written = writeOutput(out, text, size_t(len));
    xmlFree(text);
    // A write failure outranks the document's own status. Otherwise a kFailed from a recovered
    // parse or a failed include still reaches the shell.
    return written != kOk ? written : status;
}

}  // namespace ostrel::tool
