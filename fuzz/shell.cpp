// The debug shell: the fuzzer's bytes are a command script, one command a
// line, run over a fixed small document parsed afresh each run (elements in
// a prefixed and a default namespace, attributes, an internal subset with
// an entity, text, CDATA, a comment, a PI and an entity reference).
//
// Input: control byte, then the script.  Option bit 1 of the control byte
// runs the script over an HTML document instead.
//
// Files stay in a scratch directory made once per process: the argument of
// every command that names a file (write, save, load, validate, relaxng) is
// replaced by one of four names in it, chosen by the argument's first
// byte, and the directory is emptied before each run, so a run may save,
// reload and validate against its own output and nothing else.  Listings
// go to /dev/null.
//
// Promises checked: nothing leaks, with or without an injected allocation
// failure; after a run without one, the consistency checker finds nothing
// wrong in the fixture the script browsed and edited.
#include "fuzz.hpp"

#include <ostrel/debug.h>
#include <ostrel/html.h>
#include <ostrel/parser.h>
#include <ostrel/relaxng.h>
#include <ostrel/tree.h>

#include <unistd.h>

#include <vector>

using namespace ostrel::fuzz;

namespace {

const char kXml[] =
    "<?xml version='1.0'?>\n"
    "<!DOCTYPE p:doc [<!ELEMENT p:doc ANY><!ENTITY e 'ent<i>x</i>'>]>\n"
    "<p:doc xmlns:p='urn:p' xml:base='http://e.org/d/'>"
    "<a id='1' p:q='v'>hello &e;</a><b xmlns='urn:d'><c>world</c></b>"
    "<!--say hello--><?pi data?><![CDATA[<raw>]]></p:doc>";

const char kHtml[] =
    "<html><head><title>t</title></head><body><p class=x>one<br>two</p>"
    "<!-- note --><a href='u'>link</a></body></html>";

const char *const kFileNames[] = {"f0", "f1", "f2", "f3"};

std::string gDir;
std::vector<std::string> gLines;
size_t gNext = 0;

void removeScratch();

const std::string &scratchDir() {
    if (gDir.empty()) {
        char tmpl[] = "/tmp/ostrel-fuzz-shell-XXXXXX";
        const char *made = mkdtemp(tmpl);
        FUZZ_CHECK(made);
        gDir = made;
        std::atexit(removeScratch);
    }
    return gDir;
}

void emptyScratch() {
    for (const char *name : kFileNames) unlink((scratchDir() + "/" + name).c_str());
    unlink((scratchDir() + "/doc").c_str());
}

void removeScratch() {
    emptyScratch();
    rmdir(gDir.c_str());
}

// The line as the shell will read it, with a file argument moved into the
// scratch directory.
std::string confine(const std::string &line) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos) return line;
    size_t wordEnd = line.find_first_of(" \t\r", p);
    std::string word = line.substr(p, wordEnd == std::string::npos ? std::string::npos : wordEnd - p);
    if (word != "write" && word != "save" && word != "load" && word != "validate" && word != "relaxng")
        return line;
    size_t argStart = wordEnd == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", wordEnd);
    if (argStart == std::string::npos || line[argStart] == '\r') return line;
    unsigned pick = static_cast<unsigned char>(line[argStart]) % 4;
    return word + " " + scratchDir() + "/" + kFileNames[pick];
}

char *nextLine(char *) {
    if (gNext >= gLines.size()) return nullptr;
    const std::string &line = gLines[gNext++];
    char *copy = static_cast<char *>(std::malloc(line.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, line.data(), line.size() + 1);
    return copy;
}

FILE *sink() {
    static FILE *f = std::fopen("/dev/null", "w");
    FUZZ_CHECK(f);
    return f;
}

// Cuts the script into the lines the reader hands out.
void loadScript(const std::string &script) {
    gLines.clear();
    gNext = 0;
    for (size_t start = 0; start <= script.size();) {
        size_t nl = script.find('\n', start);
        std::string line = script.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // The shell reads C strings: a NUL ends the line.
        line.resize(std::strlen(line.c_str()));
        gLines.push_back(confine(line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The datatype tables relaxng compiles against are process-wide: made
    // once, before any run is counted.
    static bool once = (initOnce(), xmlRelaxNGInitTypes(), true);
    (void)once;
    Reader in(data, size);
    unsigned opts = begin(in);
    loadScript(in.rest());
    emptyScratch();

    bool html = opts & 1;
    xmlDocPtr doc = html ? htmlReadMemory(kHtml, int(sizeof kHtml - 1), "doc.html", nullptr,
                                          HTML_PARSE_NO_ERRORS)
                         : xmlReadMemory(kXml, int(sizeof kXml - 1), "doc.xml", nullptr, XML_PARSE_NO_NETWORK);
    if (doc) {
        std::string name = scratchDir() + "/doc";
        xmlShell(doc, name.c_str(), nextLine, sink());
        if (!Alloc::hit()) FUZZ_CHECK(xmlDebugCheckDocument(sink(), doc) == 0);
        xmlFreeDoc(doc);
    }
    gLines.clear();
    end();
    return 0;
}
