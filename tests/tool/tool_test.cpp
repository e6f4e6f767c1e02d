// The ostrel tool run as a subprocess: each subcommand's success, each
// failure class with its exit status and first error line, standard input,
// unreadable inputs and usage errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "../io/compress_support.hpp"
#include "run_tool.hpp"

namespace ostrel::test {
namespace {

// One table row: a single run of the tool and what it must give. An empty `out` demands empty
// output and does not mean "not checked"; only "*" skips the comparison.
struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string input;      // standard input
    int status;
    std::string out;        // standard output, exactly ("*" ignores it)
    std::string firstErr;   // first line of standard error ("" = nothing said)
};

// Compared with `Case::out` by text, not by address, so a row cannot expect an output that is
// exactly one asterisk.
constexpr const char *kAny = "*";

// GoogleTest finds this operator when it prints a parameter, so a failing row is shown by its name
// instead of as raw bytes.
std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

// Runs one row, for both parameterized suites. The checks are EXPECTs, so a wrong status does not
// hide a wrong output. The whole of standard error is attached on failure, because only its first
// line is compared.
void expectCase(const Case &c) {
    ToolRun run = runTool(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.out != kAny) {
        EXPECT_EQ(run.out, c.out);
    }
    EXPECT_EQ(run.firstErrLine(), c.firstErr) << run.err;
}

class ToolCase : public testing::TestWithParam<Case> {};

TEST_P(ToolCase, StatusOutputAndFirstErrorLine) { expectCase(GetParam()); }

// Expected from `--value`, which prints the bare string value of a node, so the ampersand is plain
// here. Rows that print nodes or text nodes expect `&amp;` instead.
const std::string kTitles = "The Art of Markup\nBalises et attributs\nTrees & Queries\n";
// Passed both as a separate argument and joined as `--ns=...`, so both spellings are covered. It
// must stay defined above `kCases`: strings in one source file are initialized in order of
// definition, and the table copies this one.
const std::string kDc = "dc=http://purl.org/dc/elements/1.1/";

// The expected values depend on the bundled samples. In catalog.xml, three books with a title and
// a price each, plus the root, make 3 * 3 + 1 = 10 elements, and the prices add up to 43.4. A
// change to a sample means going through these rows again. Results carry a file name prefix when
// several inputs are queried, as in "-: 2".
const Case kCases[] = {
    // The frame.
    {"no_command", {}, "", 2, "", "Usage: ostrel COMMAND [ARGS...]"},
    {"unknown_command", {"frobnicate"}, "", 2, "", "ostrel: unknown command 'frobnicate'"},
    {"top_help", {"--help"}, "", 0, kAny, ""},
    {"version", {"--version"}, "", 0, kAny, ""},

    // check: success, each failure class, standard input.
    {"check_ok", {"check", "catalog.xml"}, "", 0, "catalog.xml: well-formed\n", ""},
    {"check_quiet", {"check", "-q", "catalog.xml"}, "", 0, "", ""},
    {"check_broken", {"check", "broken.xml"}, "", 1, "",
     "broken.xml:4: parser error : Opening and ending tag mismatch: item line 4 and itme"},
    {"check_recover_still_fails", {"check", "--recover", "broken.xml"}, "", 1, "",
     "broken.xml:4: parser error : Opening and ending tag mismatch: item line 4 and itme"},
    {"check_one_of_two_fails", {"check", "catalog.xml", "broken.xml"}, "", 1,
     "catalog.xml: well-formed\n", "broken.xml:4: parser error : Opening and ending tag mismatch: item line 4 and itme"},
    {"check_stdin", {"check", "-"}, "<a><b/></a>", 0, "-: well-formed\n", ""},
    {"check_stdin_broken", {"check", "-"}, "<a>", 1, "", "-:1: parser error : Premature end of data in tag a line 1"},
    {"check_missing", {"check", "nope.xml"}, "", 3, "", "ostrel: nope.xml: No such file or directory"},
    {"check_directory", {"check", "."}, "", 3, "", "ostrel: .: Is a directory"},
    // An unreadable input outranks a failed one, whatever the order.
    {"check_missing_outranks_broken", {"check", "nope.xml", "broken.xml"}, "", 3, "",
     "ostrel: nope.xml: No such file or directory"},
    {"check_url_without_net", {"check", "http://127.0.0.1:9/doc.xml"}, "", 3, "",
     "ostrel: http://127.0.0.1:9/doc.xml: network access is off (use --net)"},
    {"check_no_files", {"check"}, "", 2, "", "ostrel check: no input files"},
    {"check_unknown_option", {"check", "--bogus", "catalog.xml"}, "", 2, "", "ostrel check: unknown option '--bogus'"},
    {"check_flag_with_value", {"check", "--huge=1", "catalog.xml"}, "", 2, "", "ostrel check: option '--huge' takes no value"},
    {"check_dtd_needs_value", {"check", "--dtd"}, "", 2, "", "ostrel check: option '--dtd' needs a value (FILE)"},
    {"check_dtd_missing", {"check", "--dtd", "nope.dtd", "catalog.xml"}, "", 3, "",
     "ostrel: nope.dtd: No such file or directory"},
    {"check_after_double_dash", {"check", "--", "-"}, "<a/>", 0, "-: well-formed\n", ""},
    // Namespace errors leave a document behind, but it is not well-formed.
    {"check_unbound_prefix", {"check", "-"}, "<p:a/>", 1, "",
     "-:1: namespace error : Namespace prefix p on a is not defined"},
    {"check_duplicate_expanded_attribute", {"check", "-"}, "<a xmlns:x='u' xmlns:y='u' x:b='1' y:b='2'/>", 1, "",
     "-:1: namespace error : Namespaced Attribute b in 'u' redefined"},

    // format.
    {"format_indent", {"format", "-"}, "<a><b><c>t</c></b><d/></a>", 0,
     "<?xml version=\"1.0\"?>\n<a>\n  <b>\n    <c>t</c>\n  </b>\n  <d/>\n</a>\n", ""},
    {"format_indent_4", {"format", "--indent", "4", "-"}, "<a>\n <b/>\n</a>", 0,
     "<?xml version=\"1.0\"?>\n<a>\n    <b/>\n</a>\n", ""},
    {"format_indent_0", {"format", "--indent=0", "-"}, "<a><b/></a>", 0, "<?xml version=\"1.0\"?>\n<a>\n<b/>\n</a>\n", ""},
    {"format_compact", {"format", "--compact", "-"}, "<a>\n  <b x='1'/>\n  <c>t</c>\n</a>", 0,
     "<?xml version=\"1.0\"?>\n<a><b x=\"1\"/><c>t</c></a>\n", ""},
    {"format_reencode", {"format", "--encoding", "ISO-8859-1", "-"}, "<a>\xc3\xa9</a>", 0,
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xe9</a>\n", ""},
    {"format_ascii_references", {"format", "--encoding", "US-ASCII", "-"}, "<a>\xc3\xa9</a>", 0,
     "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<a>&#233;</a>\n", ""},
    {"format_broken", {"format", "broken.xml"}, "", 1, "",
     "broken.xml:4: parser error : Opening and ending tag mismatch: item line 4 and itme"},
    // A recovered document is written, and the status still says it was damaged.
    {"format_recover", {"format", "--recover", "broken.xml"}, "", 1,
     "<?xml version=\"1.0\"?>\n<list>\n  <item>one</item>\n  <item>two</item>\n</list>\n",
     "broken.xml:4: parser error : Opening and ending tag mismatch: item line 4 and itme"},
    {"format_missing", {"format", "nope.xml"}, "", 3, "", "ostrel: nope.xml: No such file or directory"},
    {"format_unknown_encoding", {"format", "--encoding", "NOPE-8", "-"}, "<a/>", 2, "",
     "ostrel format: unknown encoding 'NOPE-8'"},
    {"format_bad_indent", {"format", "--indent", "two", "-"}, "<a/>", 2, "",
     "ostrel format: --indent wants a number from 0 to 64, not 'two'"},
    {"format_indent_and_compact", {"format", "--indent", "2", "--compact", "-"}, "<a/>", 2, "",
     "ostrel format: --indent and --compact exclude each other"},
    {"format_two_files", {"format", "catalog.xml", "note.xml"}, "", 2, "",
     "ostrel format: exactly one input file, please"},

    // query: nodes, values of every type, namespaces, several files.
    {"query_attributes", {"query", "//book/@id", "catalog.xml"}, "", 0, "id=\"b1\"\nid=\"b2\"\nid=\"b3\"\n", ""},
    {"query_elements", {"query", "//book[@lang='en']/price", "catalog.xml"}, "", 0,
     "<price>12.50</price>\n<price>21.00</price>\n", ""},
    {"query_text_escaped", {"query", "//book[3]/*[1]/text()", "catalog.xml"}, "", 0, "Trees &amp; Queries\n", ""},
    {"query_empty", {"query", "//nothing", "catalog.xml"}, "", 0, "", ""},
    {"query_number", {"query", "count(//book)", "catalog.xml"}, "", 0, "3\n", ""},
    {"query_fraction", {"query", "--value", "sum(//price)", "catalog.xml"}, "", 0, "43.4\n", ""},
    {"query_nan", {"query", "number('x')", "catalog.xml"}, "", 0, "NaN\n", ""},
    {"query_boolean", {"query", "//price > 20", "catalog.xml"}, "", 0, "true\n", ""},
    {"query_string", {"query", "string(//book/@lang)", "catalog.xml"}, "", 0, "en\n", ""},
    {"query_ns_values", {"query", "--ns", kDc, "--value", "//dc:title", "catalog.xml"}, "", 0, kTitles, ""},
    {"query_ns_nodes", {"query", "--ns=" + kDc, "//dc:title[1]", "catalog.xml"}, "", 0,
     "<dc:title>The Art of Markup</dc:title>\n<dc:title>Balises et attributs</dc:title>\n<dc:title>Trees &amp; "
     "Queries</dc:title>\n",
     ""},
    {"query_stdin_and_file", {"query", "count(//*)", "-", "catalog.xml"}, "<a><b/></a>", 0,
     "-: 2\ncatalog.xml: 10\n", ""},
    {"query_undefined_prefix", {"query", "//dc:title", "catalog.xml"}, "", 1, "", "XPath error : Undefined namespace prefix"},
    {"query_bad_expression", {"query", "]]", "catalog.xml"}, "", 2, kAny, "XPath error : Invalid expression"},
    {"query_bad_ns", {"query", "--ns", "nouri", "//a", "catalog.xml"}, "", 2, "",
     "ostrel query: --ns wants PREFIX=URI, not 'nouri'"},
    {"query_no_file", {"query", "//a"}, "", 2, "", "ostrel query: an expression and at least one file, please"},
    {"query_missing", {"query", "//a", "catalog.xml", "nope.xml"}, "", 3, kAny,
     "ostrel: nope.xml: No such file or directory"},
    {"query_broken", {"query", "//item", "broken.xml"}, "", 1, "",
     "broken.xml:4: parser error : Opening and ending tag mismatch: item line 4 and itme"},
    // The operation limit: reached, lifted, malformed.
    {"query_max_ops", {"query", "--max-ops", "5", "count(//*)", "catalog.xml"}, "", 1, "",
     "XPath error : Operation limit exceeded"},
    {"query_max_ops_lifted", {"query", "--max-ops", "0", "count(//book)", "catalog.xml"}, "", 0, "3\n", ""},
    {"query_max_ops_bad", {"query", "--max-ops", "-1", "//a", "catalog.xml"}, "", 2, "",
     "ostrel query: --max-ops wants a count of operations, not '-1'"},
};

// Turns the row name into the test name, as in
// `Cases/ToolCase.StatusOutputAndFirstErrorLine/check_ok`. GoogleTest accepts only letters, digits
// and underscores there, and each name must be unique within its suite.
std::string caseName(const testing::TestParamInfo<Case> &info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Cases, ToolCase, testing::ValuesIn(kCases), caseName);

// Validity, given DTDs and malformed DTDs.
class ValidityCase : public testing::TestWithParam<Case> {};

TEST_P(ValidityCase, StatusOutputAndFirstErrorLine) { expectCase(GetParam()); }

// `--valid` relies on the document's own DTD, so a document without one fails, while `--dtd`
// supplies one from outside. A DTD file that can be read but not parsed gives status 1; the
// missing one in the table above gives 3.
const Case kValidityCases[] = {
    {"check_valid", {"check", "--valid", "note.xml"}, "", 0, "note.xml: valid\n", ""},
    {"check_invalid", {"check", "--valid", "invalid.xml"}, "", 1, "",
     "invalid.xml:3: element note: validity error : Element note content does not follow the DTD, expecting (to , "
     "from , body), got ( from  body )"},
    {"check_valid_without_dtd", {"check", "--valid", "catalog.xml"}, "", 1, "", "catalog.xml:0: validity error : no DTD found!"},
    {"check_given_dtd", {"check", "--dtd", "note.dtd", "-"}, "<note><to>a</to><from>b</from><body>c</body></note>", 0,
     "-: valid\n", ""},
    {"check_given_dtd_invalid", {"check", "--dtd", "note.dtd", "-"}, "<note><to>a</to></note>", 1, "",
     "-:1: element note: validity error : Element note content does not follow the DTD, expecting (to , from , "
     "body), got (to)"},
    {"check_given_dtd_malformed", {"check", "--dtd", "broken.xml", "-"}, "<a/>", 1, "",
     "broken.xml:1: parser error : Space needed here"},
};

// The prefix and the naming function can be shared with the first table because the fixture class
// differs, which keeps the full test names apart.
INSTANTIATE_TEST_SUITE_P(Cases, ValidityCase, testing::ValuesIn(kValidityCases), caseName);

TEST(Tool, VersionNamesTheVersionAndFacilities) {
    ToolRun run = runTool({"--version"});
    // `rfind` with position 0 can match only at the very start, so this is a "starts with" test.
    // The version is written out here and has to change along with the tool's.
    EXPECT_EQ(run.out.rfind("ostrel 2.10.3 ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("compiled with:"), std::string::npos);
    EXPECT_NE(run.out.find(" xpath"), std::string::npos);
    // The leading space in each name makes the match begin at a word, so " catalog" is not found
    // inside a longer one.
    for (const char *built : {" html", " c14n", " xinclude", " catalog", " schemas", " schematron", " relaxng"})
        EXPECT_NE(run.out.find(built), std::string::npos) << built << " in " << run.out;
}

TEST(Tool, FormatWritesTheOutputFile) {
    char path[] = "/tmp/ostrel-out-XXXXXX";
    // `mkstemp` fills in the X's, so the path must be a writable array. It also creates the file,
    // which means `-o` is tested against an existing, empty file. The descriptor is not needed, as
    // the tool opens the file by its path.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ToolRun run = runTool({"format", "--compact", "-o", path, "-"}, "<a>\n <b/>\n</a>");
    EXPECT_EQ(run.status, 0) << run.err;
    // With `-o` the document goes to the file alone, and nothing may be copied to standard output.
    EXPECT_EQ(run.out, "");
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "<?xml version=\"1.0\"?>\n<a><b/></a>\n");
    std::remove(path);

    // The directory is missing, so the output file cannot be created. That counts as an
    // input/output failure with status 3, not as a usage error.
    ToolRun unwritable = runTool({"format", "-o", "/nonexistent-dir/out.xml", "-"}, "<a/>");
    EXPECT_EQ(unwritable.status, 3);
    EXPECT_EQ(unwritable.firstErrLine(), "ostrel: /nonexistent-dir/out.xml: No such file or directory");
}

// Compressed files stream through the library's decompression, for checking
// and for formatting alike.
TEST(Tool, CompressedInputs) {
    const std::string doc = "<a>\n <b>text</b>\n</a>\n";
    // Both files hold the same document, so the expected results below do not depend on the
    // compression. The suffix sets the two paths apart and labels the failures.
    const std::pair<const char *, std::string> files[] = {{".gz", gzipMember(doc)}, {".xz", xzStream(doc)}};
    for (const auto &[suffix, bytes] : files) {
        std::string path = std::string("/tmp/ostrel-compressed-") + std::to_string(getpid()) + suffix;
        {
            // The inner block closes the stream before the tool runs; without it the last bytes
            // could still sit in the buffer, and the tool would see a cut file.
            std::ofstream f(path, std::ios::binary);
            f << bytes;
        }
        ToolRun check = runTool({"check", path});
        EXPECT_EQ(check.status, 0) << suffix << check.err;
        EXPECT_EQ(check.out, path + ": well-formed\n");
        ToolRun format = runTool({"format", "--compact", path});
        EXPECT_EQ(format.status, 0) << suffix << format.err;
        EXPECT_EQ(format.out, "<?xml version=\"1.0\"?>\n<a><b>text</b></a>\n");
        std::remove(path.c_str());
    }
}

// Output that cannot be written fails the command with status 3, whatever
// the command.
TEST(Tool, WriteErrorsFail) {
    for (const char *cmd : {"query //book catalog.xml", "format catalog.xml", "check catalog.xml"}) {
        // `/dev/full` is a Linux device that refuses every write as if the disk were full. A shell
        // does the redirection, because `runTool` sends standard output to a file of its own. The
        // `cd` lets the commands name the samples by their bare names.
        std::string line = "cd " + samplesDir() + " && " + toolPath() + " " + cmd + " >/dev/full 2>/dev/null";
        int st = std::system(line.c_str());
        // The exit status has a meaning only if the shell ended normally, so this must hold before
        // `WEXITSTATUS` is used.
        ASSERT_TRUE(WIFEXITED(st)) << cmd;
        EXPECT_EQ(WEXITSTATUS(st), 3) << cmd;
    }
}

// Messages speak the tool's options where the library's name C ones or
// leave the name out.
TEST(Tool, HintsNameTheToolsOptions) {
    ToolRun unbound = runTool({"query", "//dc:title", "catalog.xml"});
    EXPECT_EQ(unbound.status, 1);
    // The hint is searched for in the whole text, since the library's own XPath message comes
    // first, as the `query_undefined_prefix` row shows.
    EXPECT_NE(unbound.err.find("ostrel query: the prefix 'dc' is not bound; bind it with --ns dc=URI\n"),
              std::string::npos)
        << unbound.err;
    std::string deep;
    // None of the 300 elements is closed, so the input would fail with status 1 even without a
    // limit. Only the hint checked below proves that the depth limit was what stopped the parser.
    for (int i = 0; i < 300; ++i) deep += "<a>";
    ToolRun limited = runTool({"check", "-"}, deep);
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.err.find("ostrel: -: a size or depth limit was reached; --huge lifts it\n"), std::string::npos)
        << limited.err;
}

// Schematron validation: failures with their paths, and the statuses.
TEST(Tool, ValidateSchematron) {
    std::string path = "/tmp/ostrel-tool-" + std::to_string(getpid()) + ".sch";
    {
        std::ofstream sch(path);
        // The assertion fails for a price of 20 or more. Of the three books only b3, at 21.00,
        // does so, which gives exactly one failure. The less-than sign is escaped because the test
        // sits in an XML attribute.
        sch << "<schema xmlns='http://purl.oclc.org/dsdl/schematron'><pattern id='p'><rule context='book'>"
               "<assert test='price &lt; 20'>book <value-of select='string(@id)'/> costs too much</assert>"
               "</rule></pattern></schema>";
    }
    ToolRun run = runTool({"validate", "--schematron", path, "catalog.xml"});
    EXPECT_EQ(run.status, 1) << run.err;
    // The failure text goes to standard output and the verdict to standard error, so the two are
    // checked apart.
    EXPECT_EQ(run.out, "catalog.xml: /catalog/book[3] line 6: book b3 costs too much\n");
    EXPECT_EQ(run.firstErrLine(), "catalog.xml: invalid (1 failure)");
    // The root here is `c`, not `catalog`: the rule context `book` matches at any depth. A price
    // of 1 is below 20, so the assertion holds.
    ToolRun ok = runTool({"validate", "--schematron", path, "-"}, "<c><book><price>1</price></book></c>");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "-: valid\n");
    EXPECT_EQ(runTool({"validate", "--schematron", "/nonexistent.sch", "catalog.xml"}).status, 3);
    // `validate` has nothing to validate against when no schema or DTD option is given, which is a
    // usage error.
    EXPECT_EQ(runTool({"validate", "catalog.xml"}).status, 2);
    ToolRun notSchema = runTool({"validate", "--schematron", "catalog.xml", "catalog.xml"});
    EXPECT_EQ(notSchema.status, 1);
    std::remove(path.c_str());
}

// The formatted output parses back to the same formatted output.
TEST(Tool, FormatIsStable) {
    ToolRun once = runTool({"format", "catalog.xml"});
    // Stops here on failure, because two empty outputs would otherwise compare equal below.
    ASSERT_EQ(once.status, 0) << once.err;
    ToolRun twice = runTool({"format", "-"}, once.out);
    EXPECT_EQ(twice.out, once.out);
    // Being stable is not enough, as a formatter that did nothing would be stable too. This shows
    // that the nesting is indented by two spaces a level.
    EXPECT_NE(once.out.find("\n  <book id=\"b1\" lang=\"en\">\n    <dc:title>The Art of Markup</dc:title>\n"),
              std::string::npos)
        << once.out;
}

// Every command's help names its options, and the manual documents each.
TEST(Tool, HelpAndManualAgree) {
    // The manual is found relative to the fixtures directory, a string literal that comes from the
    // build, so moving either one breaks this path.
    std::ifstream manFile(std::string(OSTREL_FIXTURES_DIR) + "/../../docs/ostrel.1");
    std::stringstream man;
    man << manFile.rdbuf();
    // A file that did not open leaves the text empty. Stopping here gives one clear failure
    // instead of one for each option.
    ASSERT_FALSE(man.str().empty());
    for (const char *command : {"check", "format", "query", "validate", "catalog", "c14n", "shell"}) {
        ToolRun help = runTool({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: ostrel ") + command + " ", 0), 0u) << help.out;
        std::set<std::string> names;
        // Reading starts at the heading, so dashes in the usage line are not taken for options. If
        // a help text has no "Options:", `substr` throws and the test fails.
        std::istringstream lines(help.out.substr(help.out.find("Options:")));
        // Option lines: "  -o, --output OUT   text" or "      --huge   text".
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            // Only leading words that start with a dash count, so headings and wrapped description
            // lines are skipped. For "-o, --output OUT" the first word loses its comma and is
            // stored as -o, then --output follows.
            for (std::string w; words >> w && w[0] == '-';) {
                if (w.back() == ',') w.pop_back();
                names.insert(w);
                // A comma after the name means another spelling follows. Without one the loop
                // ends, so a dash word in the description is not taken for an option.
                if (line.find(w + ",") == std::string::npos) break;
            }
        }
        // Guards against a help layout that the loop above no longer understands, which would
        // leave nothing to compare. `catalog` must yield at least two names, the other commands at
        // least four.
        EXPECT_GT(names.size(), std::string(command) == "catalog" ? 1u : 3u) << command;
        for (const std::string &name : names) {
            if (name == "--help" || name == "-h") continue;
            std::string escaped;
            // The manual source writes each dash as `\-`, so --max-ops is looked up as
            // `\-\-max\-ops`.
            for (char ch : name) escaped += ch == '-' ? std::string("\\-") : std::string(1, ch);
            EXPECT_NE(man.str().find(escaped), std::string::npos) << command << " " << name << " is not in the manual";
        }
    }
}

// A big input draws a progress bar on a terminal and none elsewhere.
class BigInput : public testing::Test {
protected:
    // Builds the input anew for each test. If the directory cannot be made, the ASSERT ends the
    // setup and GoogleTest skips the test body.
    void SetUp() override {
        char dir[] = "/tmp/ostrel-big-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        dir_ = dir;
        std::ofstream out(dir_ + "/big.xml");
        out << "<records>\n";
        std::string record = "<record id='r'><name>some name</name><price>12.50</price></record>\n";
        // Stops at the first record that reaches 6 * 1048576 = 6291456 bytes. With records of 67
        // bytes the file ends up only slightly larger, which the bar rounds to "6.0 MB". Changing
        // the size here means changing that text in `ProgressOnATerminal`.
        for (size_t written = 0; written < (6u << 20); written += record.size()) out << record;
        out << "</records>\n";
    }
    void TearDown() override {
        // The file has to go first, since `rmdir` removes only empty directories.
        std::remove((dir_ + "/big.xml").c_str());
        rmdir(dir_.c_str());
    }
    std::string dir_;
};

TEST_F(BigInput, NoProgressWhenErrorsGoToAFile) {
    // `runTool` sends standard error to a file, so even this large input must leave it empty.
    ToolRun run = runTool({"check", "big.xml"}, "", dir_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST_F(BigInput, ProgressOnATerminal) {
    ToolRun run = runToolOnTerminal({"check", "big.xml"}, dir_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("big.xml: parsing ["), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("100% 6.0 MB"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("MB/s"), std::string::npos) << run.err;
    // The bar is wiped once the file is done.
    EXPECT_EQ(run.err.substr(run.err.size() - 4), "\r\033[K");
}

TEST(Tool, SmallInputOnATerminalHasNoProgress) {
    // The counterpart of `ProgressOnATerminal`: standard error is a terminal here as well, so only
    // the size of the input can keep the bar away.
    ToolRun run = runToolOnTerminal({"check", "catalog.xml"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST(Validity, EntitiesSubstituted) {
    ToolRun run = runTool({"format", "--compact", "--load-dtd", "--noent", "note.xml"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("<body>The engine runs. -- sent from a shell</body>"), std::string::npos) << run.out;
    // The DTD is loaded in both runs and only `--noent` differs. This shows that loading the DTD
    // alone leaves the reference in place.
    ToolRun kept = runTool({"format", "--compact", "--load-dtd", "note.xml"});
    EXPECT_NE(kept.out.find("<body>The engine runs. &sig;</body>"), std::string::npos) << kept.out;
}

TEST(Validity, AttributeDefaultsAdded) {
    // `--dtdattr` is given without `--load-dtd` and must still bring in the default from the DTD.
    // The second run loads the DTD only, and the attribute must then be absent.
    ToolRun run = runTool({"format", "--compact", "--dtdattr", "note.xml"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("<note priority=\"normal\">"), std::string::npos) << run.out;
    ToolRun without = runTool({"format", "--compact", "--load-dtd", "note.xml"});
    EXPECT_NE(without.out.find("<note>"), std::string::npos) << without.out;
}

// --xinclude on check, format and query, in a scratch directory.
TEST(XInclude, CheckFormatQuery) {
    std::string dir = std::string(OSTREL_BINARY_DIR) + "/tool-xinclude";
    std::remove((dir + "/bad.xml").c_str());
    // The directory lies in the build tree and stays there after the test, so `-p` is needed for
    // the command to succeed on a second run.
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const std::string xi = "xmlns:xi='http://www.w3.org/2001/XInclude'";
    // Each of these streams is a temporary that closes at the end of its statement, so all the
    // files are complete before the first run. gone.xml is not created, and that is what makes
    // bad.xml fail.
    std::ofstream(dir + "/book.xml") << "<book " << xi << "><xi:include href='ch.xml'/>"
                                     << "<xi:include href='n.txt' parse='text'/></book>";
    std::ofstream(dir + "/ch.xml") << "<ch>One</ch>";
    std::ofstream(dir + "/n.txt") << "note";
    std::ofstream(dir + "/bad.xml") << "<book " << xi << "><xi:include href='gone.xml'/></book>";

    // Running inside the scratch directory lets the tool be given bare file names. The included
    // element and the included text must end up side by side, in document order.
    ToolRun f = runTool({"format", "--compact", "--xinclude", "book.xml"}, "", dir);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_NE(f.out.find("<ch>One</ch>note</book>"), std::string::npos) << f.out;
    ToolRun plain = runTool({"format", "--compact", "book.xml"}, "", dir);
    EXPECT_NE(plain.out.find("<xi:include href=\"ch.xml\"/>"), std::string::npos) << plain.out;
    ToolRun q = runTool({"query", "--xinclude", "--value", "string(/book)", "book.xml"}, "", dir);
    EXPECT_EQ(q.status, 0) << q.err;
    // The string value joins the text of both inclusions, "One" and "note", with nothing between
    // them.
    EXPECT_EQ(q.out, "Onenote\n");
    ToolRun c = runTool({"check", "--xinclude", "book.xml", "bad.xml"}, "", dir);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "book.xml: well-formed\n");
    EXPECT_NE(c.err.find("bad.xml: XInclude processing failed"), std::string::npos) << c.err;
    // bad.xml itself parses; only its inclusion fails. The message must therefore not call the
    // document badly formed, though the status is still 1.
    EXPECT_EQ(c.err.find("not well-formed"), std::string::npos) << c.err;
}

}  // namespace
}  // namespace ostrel::test
