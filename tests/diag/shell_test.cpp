// The debug shell: a table of command scripts and the transcripts they
// give over one small document (listings and channel messages interleaved
// in one stream), the prompts, the refused over-long lines, the commands
// that touch files, and walks over a very deep tree.
#include <gtest/gtest.h>
#include <ostrel/ostrel.h>

#include "alloc_fail.hpp"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The root has four children, two of them with the same name so that paths need an index, and
// carries an xml:base that differs from the document's URL. There is no DTD, which the validate
// script relies on.
const char kDoc[] =
    "<p:doc xmlns:p='urn:p' xml:base='http://e.org/d/'>"
    "<a id='1'>hello</a><a>world</a><!--say hello--><b xmlns='urn:d'/></p:doc>";

// The script the reader hands out, and the prompts it was shown.
std::vector<std::string> gScript;
// The script, this index and the prompts are globals because the reader callback receives nothing
// but the prompt. Whoever starts a session must reset the index, or the reader goes on from where
// the last script stopped.
size_t gNext = 0;
std::vector<std::string> gPrompts;

// The prompt is recorded before the script is checked for its end, so a session that runs to the
// end records one prompt more than it has lines. The null return acts as end of input and ends the
// session without a quit command. Each line is handed out as a fresh malloc copy that the reader
// does not keep.
char *reader(char *prompt) {
    gPrompts.emplace_back(prompt);
    if (gNext >= gScript.size()) return nullptr;
    return strdup(gScript[gNext++].c_str());
}

// The context is the stream that was registered along with this handler.
void toStream(void *ctx, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(static_cast<FILE *>(ctx), fmt, ap);
    va_end(ap);
}

// Stands in as the generic handler where a test expects messages but does not compare them.
void silent(void *, const char *, ...) {}

// Runs the script over doc; returns the output with the generic channel's
// messages in place.
std::string runShell(xmlDocPtr doc, const std::vector<std::string> &script, const char *filename = "doc.xml") {
    // The stream gets both the shell's output and the generic messages, so the transcript keeps
    // them in the order they were produced. The structured handler is cleared because it would
    // take the library's errors away from the generic channel.
    gScript = script;
    gNext = 0;
    gPrompts.clear();
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    xmlSetGenericErrorFunc(f, toStream);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlShell(doc, filename, reader, f);
    // The handler is removed before the stream is closed; a later message would otherwise be
    // written to a closed stream.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// The size less one leaves out the terminating zero. The caller owns the document.
xmlDocPtr fixture() { return xmlReadMemory(kDoc, int(sizeof kDoc - 1), "doc.xml", nullptr, 0); }

// The fixture as the serializer writes it.
const char kDoc2[] =
    "<p:doc xmlns:p=\"urn:p\" xml:base=\"http://e.org/d/\"><a id=\"1\">hello</a><a>world</a>"
    "<!--say hello--><b xmlns=\"urn:d\"/></p:doc>";

// One session that starts at the document node of a fresh fixture; expected is its complete
// output, messages included.
struct Case {
    std::vector<std::string> script;
    const char *expected;
};

// Refused commands must leave the state alone: cd to a set of two nodes stays at /, and a set that
// fails to parse keeps the children c and d. Grep searches below the current node only, so "hello"
// is not found from the second a. An empty "setns q=" takes the prefix away again, and the next
// query that uses it fails. The relaxng rows use paths relative to the working directory, so the
// tests have to run where ../fixtures/relaxng exists and s.rng does not.
const Case kCases[] = {
    {{"ls"}, "-an        4 p:doc\n"},
    {{"cd /*", "pwd", "ls"}, "/p:doc\n-a-        1 a\n---        1 a\nc--        9 \n--n        0 b\n"},
    {{"cd /*/", "pwd"}, "/p:doc\n"},
    {{"cd //a", "pwd"}, "//a is a 2 Node Set\n/\n"},
    {{"cd //nothing"}, "//nothing is an empty Node Set\n"},
    {{"cd count(//a)", "cd 1=1", "cd 'x'"}, "count(//a) is a number\n1=1 is a Boolean\n'x' is a string\n"},
    {{"cd /*", "cd namespace::p", "pwd", "ls namespace::p", "dir namespace::p", "cat namespace::p", "du namespace::p"},
     "cannot cd to namespace\n/p:doc\nn        1 p -> urn:p\nnamespace p href=urn:p\n -------\n xmlns:p=\"urn:p\"\n"},
    {{"cd", "pwd"}, "/\n"},
    {{"cat"},
     "<?xml version=\"1.0\"?>\n<p:doc xmlns:p=\"urn:p\" xml:base=\"http://e.org/d/\"><a id=\"1\">hello</a><a>world</a>"
     "<!--say hello--><b xmlns=\"urn:d\"/></p:doc>\n\n"},
    {{"cat //a"}, " -------\n<a id=\"1\">hello</a>\n -------\n<a>world</a>\n"},
    {{"dir"}, "DOCUMENT\nversion=1.0\nURL=doc.xml\nnamespace xml href=http://www.w3.org/XML/1998/namespace\n"},
    {{"dir //a[1]/@id"}, "ATTRIBUTE id\n  TEXT\n    content=1\n"},
    {{"cd //*[2]", "dir"}, "ELEMENT a\n"},
    {{"du"}, "/\n  p:doc\n    a\n    a\n    b\n"},
    {{"du //a"}, "a\na\n"},
    {{"base", "cd //a[2]", "base", "setbase http://x.org/", "base"}, "doc.xml\nhttp://e.org/d/\nhttp://x.org/\n"},
    {{"cd //a[1]/text()", "base"}, "http://e.org/d/\n"},
    {{"xpath", "xpath count(//*)"}, "xpath: expression required\nObject is a number : 4\n"},
    {{"whereis", "whereis //a"}, "/\n/p:doc/a[1]\n/p:doc/a[2]\n"},
    {{"whereis 3"}, "3 is a number\n"},
    {{"grep hello"}, "/p:doc/a[1] : t--        5 hello\n/p:doc/comment() : c--        9 \n"},
    {{"cd //a[2]", "grep hello", "cd /", "grep o"},
     "/p:doc/a[1] : t--        5 hello\n/p:doc/a[2] : t--        5 world\n/p:doc/comment() : c--        9 \n"},
    {{"setns q=urn:p d=urn:d", "xpath count(/q:doc/d:b)", "setns q=", "xpath count(/q:doc)"},
     "Object is a number : 1\nUndefined namespace prefix\nObject is empty (NULL)\n"},
    {{"setns", "setns q=urn:p bad", "xpath count(/q:doc)"},
     "setns: prefix=[nsuri] required\nsetns: prefix=[nsuri] required\nObject is a number : 1\n"},
    {{"setrootns", "xpath count(/p:doc)"}, "Object is a number : 1\n"},
    {{"cd /*", "set <c>new</c><d/>", "ls", "set <unclosed", "ls"},
     "---        1 c\n---        0 d\nEntity: line 1: parser error : Couldn't find end of Start Tag unclosed line 1\n"
     "<unclosed\n         ^\nfailed to parse content\n---        1 c\n---        0 d\n"},
    {{"set <n/>", "ls", "cd //a[1]/text()", "set <n/>", "cd //a[1]/@id", "set 2", "cd ..", "ls"},
     "failed to parse content\n-an        4 p:doc\nfailed to parse content\nfailed to parse content\nt--        5 hello\n"},
    {{"write", "relaxng s.rng", "frob x"},
     "Write command requires a filename argument\nI/O warning : failed to load external entity \"s.rng\"\n"
     "xmlRelaxNGParse: could not load s.rng\nRelax-NG schema s.rng failed to compile\nUnknown command frob\n"},
    {{"relaxng ../fixtures/relaxng/shell_doc.rng", "relaxng ../fixtures/relaxng/shell_other.rng"},
     "doc.xml validates\nExpecting element other, got doc\ndoc.xml fails to validate\n"},
    {{"free"}, "      MEMORY ALLOCATED : 0, MAX was 0\n"},
    {{"validate"}, "no DTD found!\n"},
    {{"", " \t ", "pwd"}, "/\n"},
    {{"pwd", "bye", "pwd"}, "/\n"},
    {{"exit", "pwd"}, ""},
    {{"quit", "pwd"}, ""},
};

TEST(Shell, CommandTranscripts) {
    for (const Case &c : kCases) {
        xmlDocPtr doc = fixture();
        ASSERT_NE(doc, nullptr);
        // The joined script only labels a failure, since the cases have no names.
        std::string script;
        for (const std::string &line : c.script) script += line + "; ";
        EXPECT_EQ(runShell(doc, c.script), c.expected) << script;
        xmlFreeDoc(doc);
    }
}

TEST(Shell, HelpListsEveryCommand) {
    xmlDocPtr doc = fixture();
    std::string out = runShell(doc, {"help"});
    xmlFreeDoc(doc);
    // A search limited to position 0 tests that the output starts with this line, which also
    // covers base, the command left out of the list below.
    EXPECT_EQ(out.rfind("\tbase         display XML base of the node\n", 0), 0u);
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    // The total is counted apart from the names, so a line added to the help text needs a change
    // here too.
    EXPECT_EQ(lines, 26u);
    // The tab before and the blank after each name keep "set" from being found in the lines of
    // setns, setbase or setrootns.
    for (const char *command : {"bye", "cat", "cd", "dir", "du", "exit", "help", "free", "load", "ls", "set",
                                "xpath", "setns", "setrootns", "pwd", "whereis", "quit", "save", "write",
                                "validate", "relaxng", "grep", "setbase"})
        EXPECT_NE(out.find(std::string("\t") + command + " "), std::string::npos) << command;
}

TEST(Shell, PromptNamesTheCurrentNode) {
    xmlDocPtr doc = fixture();
    runShell(doc, {"cd /*", "cd a[1]", " ", "cd /*/namespace::p", "cd /"});
    xmlFreeDoc(doc);
    // Six prompts belong to five lines: the last is shown for the read that finds the script at
    // its end. The blank line and the refused cd to a namespace both leave the prompt at a.
    std::vector<std::string> expected = {"/ > ", "p:doc > ", "a > ", "a > ", "a > ", "/ > "};
    EXPECT_EQ(gPrompts, expected);
}

// The command word has 100 bytes and the argument 400: a line whose parts
// do not fit is refused whole, and the longest that fit still work.
TEST(Shell, OverlongLinesAreRefused) {
    xmlDocPtr doc = fixture();
    // One byte of each buffer goes to the terminating zero, so 99 and 399 bytes fit while 100 and
    // 400 do not.
    std::string longWord(100, 'x');
    std::string fitWord(99, 'x');
    std::string longArg = "/*" + std::string(398, ' ');
    std::string fitArg = "/*" + std::string(397, ' ');
    std::string out = runShell(doc, {longWord, fitWord, "cd " + longArg, "pwd", "cd " + fitArg, "pwd"});
    xmlFreeDoc(doc);
    EXPECT_EQ(out,
              "Command too long (at most 99 bytes), line ignored\n"
              "Unknown command " + fitWord + "\n"
              "Argument too long (at most 399 bytes), line ignored\n"
              "/\n"
              "/p:doc\n");
}

// Use it as a local variable and do not copy it, because the destructor of each copy removes the
// directory with everything in it.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the generated name over the X characters, so the template must be a
        // writable array.
        char tmpl[] = "/tmp/ostrel-shell-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + path + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path.c_str());
    }
    std::string file(const char *name) const { return path + "/" + name; }
};

// A file that cannot be opened reads as an empty string, which then fails the caller's comparison.
std::string slurp(const std::string &name) {
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Shell, WriteSaveAndLoad) {
    TempDir dir;
    std::string node = dir.file("node.xml"), whole = dir.file("whole.xml"), other = dir.file("other.xml");
    {
        // The inner scope closes the file, so its content is on disk before the shell loads it.
        std::ofstream f(other);
        f << "<other><x/></other>";
    }
    xmlDocPtr doc = fixture();
    // The failed load must keep both the document and the position, so the first pwd still prints
    // the second a. The load that succeeds puts the session at the root of the new document, and
    // the second pwd prints /.
    std::string out = runShell(doc, {"cd //a[2]", "write " + node, "save " + whole, "load " + dir.file("missing.xml"),
                                     "pwd", "load " + other, "pwd", "ls", "cd //x", "set <y/>", "save", "write /nonexistent/dir/f"},
                               dir.file("orig.xml").c_str());
    // The document passed in still belongs to the caller, even though the session went on to
    // another one.
    xmlFreeDoc(doc);
    EXPECT_EQ(out, "I/O warning : failed to load external entity \"" + dir.file("missing.xml") +
                       "\"\n/p:doc/a[2]\n/\n---        1 other\nFailed to write to /nonexistent/dir/f\n");
    // Writing a node gives its markup alone, while saving the document adds the XML declaration
    // and a final newline.
    EXPECT_EQ(slurp(node), "<a>world</a>");
    EXPECT_EQ(slurp(whole), std::string("<?xml version=\"1.0\"?>\n") + kDoc2 + "\n");
    // save without a name writes to the loaded document's own file.
    EXPECT_EQ(slurp(other), "<?xml version=\"1.0\"?>\n<other><x><y/></x></other>\n");
}

TEST(Shell, HtmlDocumentsUseTheHtmlSerializer) {
    const char html[] = "<html><body><p>one<br>two</p></body></html>";
    xmlDocPtr doc = htmlReadMemory(html, int(sizeof html - 1), "t.html", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    std::string out = runShell(doc, {"cat //p", "dir"});
    xmlFreeDoc(doc);
    // The br without an end tag or a slash is what tells HTML output from XML output here.
    EXPECT_EQ(out, " -------\n<p>one<br>two</p>\nHTML DOCUMENT\nURL=t.html\nstandalone=true\n");
}

TEST(Shell, CommandFunctionsRefuseMissingArguments) {
    xmlDocPtr doc = fixture();
    char buf[500];
    EXPECT_EQ(xmlShellPwd(nullptr, nullptr, xmlDocGetRootElement(doc)), -1);
    EXPECT_EQ(xmlShellPwd(nullptr, buf, nullptr), -1);
    EXPECT_EQ(xmlShellDu(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(xmlShellWrite(nullptr, const_cast<char *>(""), xmlDocGetRootElement(doc)), -1);
    EXPECT_EQ(xmlShellWrite(nullptr, const_cast<char *>("x.xml"), nullptr), -1);
    EXPECT_EQ(xmlShellLoad(nullptr, const_cast<char *>("x.xml")), -1);
    EXPECT_EQ(xmlShellSave(nullptr, nullptr), -1);
    EXPECT_EQ(xmlShellValidate(nullptr, nullptr), -1);

    gPrompts.clear();
    xmlShell(nullptr, "f", reader, stdout);
    xmlShell(doc, nullptr, reader, stdout);
    xmlShell(doc, "f", nullptr, stdout);
    // The reader records each prompt it is given, so an empty list shows that none of the three
    // calls got as far as asking for a line.
    EXPECT_TRUE(gPrompts.empty());

    char *out = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&out, &len);
    xmlSetGenericErrorFunc(f, toStream);
    xmlShellPrintXPathError(XML_XPATH_NUMBER, nullptr);
    xmlShellPrintXPathError(XML_XPATH_USER, "v");
    xmlShellPrintXPathError(XML_XPATH_VALUE_TREE, "t");
    xmlShellPrintXPathError(XML_XPATH_NODESET, "n");
    xmlShellPrintXPathResult(nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    std::fclose(f);
    // Six calls leave three lines. A null argument is replaced by the word Result, and neither the
    // node set type nor the null result object prints anything.
    EXPECT_EQ(std::string(out, len), "Result is a number\nv is user-defined\nt is an XSLT value tree\n");
    std::free(out);
    xmlFreeDoc(doc);
}

TEST(Shell, ValidateAgainstTheInternalAndAnExternalDtd) {
    TempDir dir;
    std::string dtd = dir.file("r.dtd");
    {
        std::ofstream f(dtd);
        f << "<!ELEMENT r (s)><!ELEMENT s EMPTY>";
    }
    const char good[] = "<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>";
    xmlDocPtr doc = xmlReadMemory(good, int(sizeof good - 1), "g.xml", nullptr, 0);
    // The session is built by hand and zeroed, with just the document and the current node filled
    // in.
    xmlShellCtxt ctxt{};
    ctxt.doc = doc;
    ctxt.node = reinterpret_cast<xmlNodePtr>(doc);
    xmlSetGenericErrorFunc(nullptr, silent);
    // The three results are kept apart: 1 for valid, 0 for invalid and -1 when the DTD cannot be
    // loaded. The internal subset wants r empty, which it is; the external DTD wants an s inside
    // it, which is absent.
    EXPECT_EQ(xmlShellValidate(&ctxt, nullptr), 1);
    EXPECT_EQ(xmlShellValidate(&ctxt, const_cast<char *>(dtd.c_str())), 0);
    EXPECT_EQ(xmlShellValidate(&ctxt, const_cast<char *>(dir.file("none.dtd").c_str())), -1);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlFreeDoc(doc);
}

// Whatever allocation fails, a session releases what it built.
TEST(Shell, AllocationFailuresLeakNothing) {
    TempDir dir;
    std::string other = dir.file("other.xml");
    {
        std::ofstream f(other);
        f << "<other><x/></other>";
    }
    std::vector<std::string> script = {"cd /*", "ls", "cd a[2]", "xpath //a", "setns q=urn:p", "set <c>x</c>",
                                       "grep x", "whereis //c", "base", "setbase http://x.org/", "cd /",
                                       "du", "load " + other, "cd //x", "set <y/>", "pwd"};
    // The sink and the file to load are made before the sweep, so the injected failures cannot
    // affect them.
    FILE *sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    auto result = ostrel::test::allocFailSweep([&](size_t) {
        xmlSetGenericErrorFunc(nullptr, silent);
        xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
        // Parsing happens inside the sweep too, so an early failure can leave no document at all,
        // and the session is then skipped. The test frees only the document it parsed; the one
        // brought in by load has to be released by the shell.
        if (xmlDocPtr doc = fixture()) {
            gScript = script;
            gNext = 0;
            xmlShell(doc, "doc.xml", reader, sink);
            xmlFreeDoc(doc);
        }
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
    });
    std::fclose(sink);
    // Guards against a sweep that ends early and would report no leaks without having tried much.
    EXPECT_GT(result.runs, 10u);
    EXPECT_EQ(result.leakyRuns, 0u) << "first at " << result.firstLeak;
}

// du, grep and the listings walk with parent links: a tree 100,000
// levels deep costs no stack, and the path buffer keeps its bound.
TEST(Shell, DeepTreesAreWalkedWithoutRecursion) {
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    text += "needle";
    for (int i = 0; i < depth; ++i) text += "</e>";
    // The option lifts the parser's own limit on depth, which would refuse this document.
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "deep.xml", nullptr, XML_PARSE_HUGE);
    ASSERT_NE(doc, nullptr);
    std::string out = runShell(doc, {"grep needle"});
    ASSERT_GT(out.size(), 500u);
    // The full path would take 200,000 bytes, two for each level. It is cut to 498, which is 249
    // whole steps of "/e", and the listing of the text follows directly after it.
    EXPECT_EQ(out.substr(0, 498).find_first_not_of("/e"), std::string::npos);
    EXPECT_EQ(out.substr(498), " : t--        6 needle\n");

    // The descent stops at the innermost element, whose first child is the text.
    xmlNodePtr deepest = xmlDocGetRootElement(doc);
    while (deepest->children && deepest->children->type == XML_ELEMENT_NODE) deepest = deepest->children;
    char buf[500];
    ASSERT_EQ(xmlShellPwd(nullptr, buf, deepest), 0);
    // With the terminating zero the path takes 499 of the 500 bytes in the buffer.
    EXPECT_EQ(std::strlen(buf), 498u);

    char *dump = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&dump, &len);
    xmlShellCtxt ctxt{};
    ctxt.doc = doc;
    ctxt.output = f;
    // The element 2,000 levels from the bottom: its du is 2,000 lines.
    xmlNodePtr top = deepest;
    // After 1,999 steps up, the subtree holds top and 1,999 elements below it, one line each. The
    // indent grows with every level, so du over all 100,000 levels would write about 10 GB.
    for (int i = 0; i < 1999; ++i) top = top->parent;
    EXPECT_EQ(xmlShellDu(&ctxt, nullptr, top), 0);
    std::fclose(f);
    std::string du(dump, len);
    std::free(dump);
    size_t lines = 0;
    for (char c : du) lines += c == '\n';
    EXPECT_EQ(lines, 2000u);
    // Unlike the indent of the dumps, this one has no limit of 100 blanks. The last line is 1,999
    // levels below the first, so it has 3,998 blanks and, with the name and the newline, 4,000
    // bytes.
    EXPECT_EQ(du.substr(du.size() - 2 * 1999 - 2), std::string(2 * 1999, ' ') + "e\n");
    xmlFreeDoc(doc);
}

}  // namespace
