// ostrel --version: the library version and the facilities built in.
#include <ostrel/ostrel.h>

#include <cstdio>

#include "commands.hpp"

namespace ostrel::tool {
namespace {

// Pairs a feature number with the word printed for it; runVersion prints the words in table order,
// so reordering the table changes the output.
struct Facility {
    xmlFeature number;
    const char *name;
};

// Every facility number xmlHasFeature answers for, in number order.
constexpr Facility kFacilities[] = {
    {XML_WITH_THREAD, "threads"},       {XML_WITH_TREE, "tree"},
    {XML_WITH_OUTPUT, "output"},        {XML_WITH_PUSH, "push"},
    {XML_WITH_READER, "reader"},        {XML_WITH_PATTERN, "patterns"},
    {XML_WITH_WRITER, "writer"},        {XML_WITH_SAX1, "sax1"},
    {XML_WITH_FTP, "ftp"},              {XML_WITH_HTTP, "http"},
    {XML_WITH_VALID, "dtdvalid"},       {XML_WITH_HTML, "html"},
    {XML_WITH_LEGACY, "legacy"},        {XML_WITH_C14N, "c14n"},
    {XML_WITH_CATALOG, "catalog"},      {XML_WITH_XPATH, "xpath"},
    {XML_WITH_XPTR, "xpointer"},        {XML_WITH_XINCLUDE, "xinclude"},
    {XML_WITH_ICONV, "iconv"},          {XML_WITH_ISO8859X, "iso8859x"},
    {XML_WITH_UNICODE, "unicode"},      {XML_WITH_REGEXP, "regexps"},
    {XML_WITH_AUTOMATA, "automata"},    {XML_WITH_EXPR, "expr"},
    {XML_WITH_SCHEMAS, "schemas"},      {XML_WITH_SCHEMATRON, "schematron"},
    {XML_WITH_MODULES, "modules"},      {XML_WITH_DEBUG, "debug"},
    {XML_WITH_DEBUG_MEM, "memdebug"},   {XML_WITH_DEBUG_RUN, "rundebug"},
    {XML_WITH_ZLIB, "zlib"},            {XML_WITH_ICU, "icu"},
    {XML_WITH_LZMA, "lzma"},
};

}  // namespace

// Takes the same parameters as the other commands but ignores them, and returns 0 whichever
// facilities are present.
int runVersion(int, char **) {
    // Compares the version of the headers this tool was compiled with against the library it is
    // running with, and lets the library complain if they do not match.
    xmlCheckVersion(OSTREL_VERSION);
    // The first version is fixed at compile time and the second comes from the library at run
    // time, so the two can differ.
    std::printf("ostrel %s (library %s)\n", OSTREL_DOTTED_VERSION, xmlParserVersion);
    std::printf("   compiled with:");
    for (const Facility &f : kFacilities)
        if (xmlHasFeature(f.number)) std::printf(" %s", f.name);
    // RELAX NG has no feature number of its own (it shares "schemas").
    if (xmlHasFeature(XML_WITH_SCHEMAS)) std::printf(" relaxng");
    // Ends the single line that the loop built up word by word, each with its own leading space.
    std::printf("\n");
    return 0;
}

}  // namespace ostrel::tool
