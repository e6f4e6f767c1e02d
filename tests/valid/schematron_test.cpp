// Schematron: compiling schemas (and every error they can hold), checking
// documents in both validation passes, the messages with name and value-of,
// lets, namespaces, raised errors, and a rule that fails on many nodes.
#include <ostrel/parser.h>
#include <ostrel/schematron.h>
#include <ostrel/xpath.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// schema() puts this default namespace on its root element, so the fragments passed in can use
// unprefixed element names. The first row of SchemaErrors writes its own root with another
// namespace and expects to be refused for it.
const char kNs[] = "http://purl.oclc.org/dsdl/schematron";

// The head goes before the body, which lets a case put its ns declarations ahead of the patterns.
// Both are pasted in as raw XML, so callers do their own escaping, as in test='@price &gt; 10'.
std::string schema(const std::string &body, const std::string &head = "") {
    return std::string("<schema xmlns='") + kNs + "'>" + head + body + "</schema>";
}

// Filled by two receivers: onRaised adds to messages and codes in step during validation, while
// onParseError adds to parseErrors during schema compilation.
struct Raised {
    std::vector<std::string> messages;  // extra3 of each raised error
    std::vector<int> codes;
    std::vector<std::string> parseErrors;
};

// data is the Raised that check() registered. A null extra3 is stored as an empty string, so
// messages and codes keep the same length and an index means the same error in both.
void onRaised(void *data, xmlErrorPtr e) {
    auto *r = static_cast<Raised *>(data);
    r->codes.push_back(e->code);
    r->messages.push_back(e->extra3 ? e->extra3 : "");
}

// Where onParseError writes, or null to drop the messages. compile() points it at the caller's
// Raised for one call only, so no pointer to a finished test's local variable is left behind.
Raised *gParse = nullptr;
void onParseError(void *, xmlErrorPtr e) {
    if (gParse) gParse->parseErrors.push_back(e->message ? e->message : "");
}

// Returns null when the schema is refused; otherwise the caller frees the result with
// xmlSchematronFree. Both the structured receiver and gParse are reset before returning, so errors
// of later calls do not land in this caller's Raised.
xmlSchematronPtr compile(const std::string &text, Raised *errors = nullptr) {
    gParse = errors;
    xmlSetStructuredErrorFunc(nullptr, onParseError);
    xmlSchematronParserCtxtPtr p = xmlSchematronNewMemParserCtxt(text.data(), int(text.size()));
    xmlSchematronPtr s = p ? xmlSchematronParse(p) : nullptr;
    xmlSchematronFreeParserCtxt(p);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    gParse = nullptr;
    return s;
}

// Validates with raised errors; the result and what was raised.
int check(xmlSchematronPtr s, const std::string &doc, Raised &out, int options = XML_SCHEMATRON_RAISE_ERRORS) {
    xmlDocPtr d = xmlReadMemory(doc.data(), int(doc.size()), "doc.xml", nullptr, 0);
    EXPECT_NE(d, nullptr);
    xmlSchematronValidCtxtPtr v = xmlSchematronNewValidCtxt(s, options);
    // Registered before validation because the errors are delivered while xmlSchematronValidateDoc
    // runs. Without XML_SCHEMATRON_RAISE_ERRORS in the options, the TextOutputAndQuiet test looks
    // for the reports on standard error instead.
    xmlSchematronSetValidStructuredErrors(v, onRaised, &out);
    int r = xmlSchematronValidateDoc(v, d);
    // The validation context goes before the document it ran on. The schema stays with the caller,
    // which may pass it to check() again.
    xmlSchematronFreeValidCtxt(v);
    xmlFreeDoc(d);
    return r;
}

// One row of RulesOnDocuments. The result is the number of checks that fired, 0 for a valid
// document, and the messages are the expected extra3 texts in the order raised.
struct Case {
    const char *name;
    std::string schemaBody;
    std::string schemaHead;
    std::string doc;
    int result;
    std::vector<std::string> messages;
};

// Element, attribute and text contexts; asserts and reports; name and
// value-of; lets (most recent first); namespaces.
TEST(Schematron, RulesOnDocuments) {
    // In the lets row, b refers to $a although a is declared after it. Taking the latest let
    // first, count(*) over the single x gives a = 1, then b = 1 + 1 = 2, so $b = 3 fails and the
    // message is "b is 2". In the attribute row, string(.) prints the value ab, while selecting
    // the node itself prints its name, code. In the value-of row a node set likewise prints as
    // names, "a b", and 1 div 3 prints with six decimals.
    const std::vector<Case> cases = {
        {"assert fails", "<pattern id='p'><rule context='item'><assert test='@price'>no price</assert></rule></pattern>",
         "", "<list><item price='1'/><item/></list>", 1, {"no price"}},
        {"report fires", "<pattern id='p'><rule context='item'><report test='@price &gt; 10'>dear <name/></report></rule></pattern>",
         "", "<list><item price='1'/><item price='20'/></list>", 1, {"dear item"}},
        {"attribute context", "<pattern id='p'><rule context='@code'><assert test='string-length(.) = 3'>bad code <value-of select='string(.)'/> on <value-of select='.'/></assert></rule></pattern>",
         "", "<r code='ab'><s code='abc'/></r>", 1, {"bad code ab on code"}},
        {"text tests", "<pattern id='p'><rule context='t'><report test='contains(text(), \"x\")'>x in text</report></rule></pattern>",
         "", "<r><t>axb</t><t>ab</t></r>", 1, {"x in text"}},
        {"value-of kinds", "<pattern id='p'><rule context='r'><report test='true()'><value-of select='count(*)'/>|<value-of select='1 = 1'/>|<value-of select='*'/>|<value-of select='1 div 3'/></report></rule></pattern>",
         "", "<r><a/><b/></r>", 1, {"2|True|a b|0.333333"}},
        {"blank runs fold", "<pattern id='p'><rule context='r'><assert test='false()'>word  <value-of select='\"s\"'/></assert></rule></pattern>",
         "", "<r/>", 1, {"word s"}},
        {"name with path", "<pattern id='p'><rule context='r'><report test='*'>first child <name path='*[1]'/></report></rule></pattern>",
         "", "<r><kid/></r>", 1, {"first child kid"}},
        {"lets, most recent first", "<pattern id='p'><rule context='r'><let name='b' value='$a + 1'/><let name='a' value='count(*)'/><assert test='$b = 3'>b is <value-of select='$b'/></assert></rule></pattern>",
         "", "<r><x/></r>", 1, {"b is 2"}},
        {"namespaces", "<pattern id='p'><rule context='e:item'><assert test='e:price'>no e:price</assert></rule></pattern>",
         "<ns prefix='e' uri='urn:e'/>", "<list xmlns='urn:e'><item><price/></item><item/></list>", 1, {"no e:price"}},
        {"default message", "<pattern id='p'><rule context='r'><assert test='false()'/><report test='true()'/></rule></pattern>",
         "", "<r/>", 2, {"node failed assert", "node failed report"}},
        {"valid", "<pattern id='p'><rule context='r'><assert test='true()'>never</assert></rule></pattern>",
         "", "<r/>", 0, {}},
        {"two patterns", "<pattern id='p1'><rule context='a'><report test='true()'>one</report></rule></pattern><pattern name='p2'><rule context='a'><report test='true()'>two</report></rule></pattern>",
         "", "<a/>", 2, {"one", "two"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        xmlSchematronPtr s = compile(schema(c.schemaBody, c.schemaHead));
        // ASSERT leaves the whole test, so the rows after a schema that does not compile are not
        // run.
        ASSERT_NE(s, nullptr);
        Raised out;
        EXPECT_EQ(check(s, c.doc, out), c.result);
        // Compares order as well as text, so the row with two patterns also requires p1 to report
        // before p2.
        EXPECT_EQ(out.messages, c.messages);
        // Each code looked at must be one of the two accepted values. A wrong number of errors is
        // left to the comparison above.
        for (size_t i = 0; i < out.codes.size() && i < c.messages.size(); ++i)
            EXPECT_TRUE(out.codes[i] == 4000 || out.codes[i] == 4001);
        xmlSchematronFree(s);
    }
}

// Every structural problem is reported, in one call, and the schema is
// refused.
TEST(Schematron, SchemaErrors) {
    // Each row pairs a complete schema text with one message it must produce. The loop accepts
    // that message at any position in parseErrors, not just the first, so other errors may come
    // before it.
    const struct {
        std::string text;
        const char *first;
    } bad[] = {
        {"<schema xmlns='urn:other'/>", "The XML document 'in_memory_buffer' is not a XML schematron document"},
        {schema("<title>t</title><ns prefix='p' uri='u'/>"), "The schematron document 'in_memory_buffer' has no pattern"},
        {schema("<ns prefix='p'/><pattern id='x'><rule context='a'><assert test='1'/></rule></pattern>"), "ns element has no uri"},
        {schema("<pattern id='x'/>"), "Pattern has no rule element"},
        {schema("<pattern id='x'><rule/></pattern>"), "rule has no context attribute"},
        {schema("<pattern id='x'><rule context=''><assert test='1'/></rule></pattern>"), "rule has an empty context attribute"},
        {schema("<pattern id='x'><rule context='a'/></pattern>"), "rule has no assert nor report element"},
        {schema("<pattern id='x'><rule context='a'><assert/></rule></pattern>"), "assert has no test attribute"},
        {schema("<pattern id='x'><rule context='a'><assert test='(('/></rule></pattern>"), "Failed to compile test expression (("},
        {schema("<pattern id='x'><rule context='a'><let name='v'/><assert test='1'/></rule></pattern>"), "let has no value attribute"},
        {schema("<pattern id='x'><rule context='a'><assert test='1'><value-of/></assert></rule></pattern>"), "value-of has no select attribute"},
        {schema("<pattern id='x'><rule context='a'><foo/></rule></pattern>"), "Expecting an assert or a report element instead of foo"},
        {schema("<bar/>"), "Expecting a pattern element instead of bar"},
        {schema("<pattern id='x'><rule context='[['><assert test='1'/></rule></pattern>"), "Failed to compile context expression [["},
    };
    for (const auto &b : bad) {
        Raised errs;
        xmlSchematronPtr s = compile(b.text, &errs);
        EXPECT_EQ(s, nullptr) << b.text;
        bool found = false;
        // Needs an exact match of the whole message; once found, later messages cannot undo it.
        for (const std::string &e : errs.parseErrors) found = found || e == b.first;
        EXPECT_TRUE(found) << b.text << "\n" << (errs.parseErrors.empty() ? "" : errs.parseErrors[0]);
        // Gets null when the schema was refused as expected. If the EXPECT_EQ above failed, this
        // releases the schema that came back.
        xmlSchematronFree(s);
    }
    // A pattern with neither id nor name is skipped: no rules, so -1.
    xmlSchematronPtr s = compile(schema("<pattern><rule context='a'><assert test='1'/></rule></pattern>"));
    // Compiling succeeds although the only pattern was skipped; the lack of rules shows up only at
    // validation.
    ASSERT_NE(s, nullptr);
    Raised out;
    EXPECT_EQ(check(s, "<a/>", out), -1);
    xmlSchematronFree(s);
    // Missing input is turned away when the context is created: a null path, a length of zero even
    // with a valid pointer, and a null document each give null.
    EXPECT_EQ(xmlSchematronNewParserCtxt(nullptr), nullptr);
    EXPECT_EQ(xmlSchematronNewMemParserCtxt("x", 0), nullptr);
    EXPECT_EQ(xmlSchematronNewDocParserCtxt(nullptr), nullptr);
    // Without a context the answer is -1, the same value as for the schema without rules above.
    EXPECT_EQ(xmlSchematronValidateDoc(nullptr, nullptr), -1);
}

// A schema read from a file checks prefixes when compiling; one from
// memory or a caller's document does not.
TEST(Schematron, PrefixCheckingDependsOnTheSource) {
    // The prefix u is not bound by an ns element, so the test expression is well-formed XPath with
    // a prefix that the schema cannot resolve.
    std::string text = schema("<pattern id='x'><rule context='a'><assert test='u:b'/></rule></pattern>");
    Raised errs;
    xmlSchematronPtr fromMemory = compile(text, &errs);
    EXPECT_NE(fromMemory, nullptr);
    xmlSchematronFree(fromMemory);

    // The process id keeps test runs that overlap from writing to the same file.
    std::string path = "/tmp/ostrel-sch-" + std::to_string(getpid()) + ".sch";
    FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    // Closing flushes the text, so the parse below reads the whole schema.
    std::fclose(f);
    // gParse is null here because compile() reset it, so the errors expected from this parse are
    // dropped. Only the null schema is checked.
    xmlSetStructuredErrorFunc(nullptr, onParseError);
    xmlSchematronParserCtxtPtr p = xmlSchematronNewParserCtxt(path.c_str());
    xmlSchematronPtr fromFile = xmlSchematronParse(p);
    xmlSchematronFreeParserCtxt(p);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    EXPECT_EQ(fromFile, nullptr);
    std::remove(path.c_str());

    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "s.sch", nullptr, 0);
    p = xmlSchematronNewDocParserCtxt(doc);
    xmlSchematronPtr fromDoc = xmlSchematronParse(p);
    xmlSchematronFreeParserCtxt(p);
    EXPECT_NE(fromDoc, nullptr);
    // The schema and its parser context are both freed before the document. The xmlFreeDoc that
    // follows is valid only if neither of them released the document.
    xmlSchematronFree(fromDoc);
    xmlFreeDoc(doc);  // the caller's document stays the caller's
}

// Reports go to standard error in text form, one line each with the path
// and line of the node; a quiet pass only counts successful reports.
TEST(Schematron, TextOutputAndQuiet) {
    xmlSchematronPtr s = compile(schema(
        "<pattern id='p'><rule context='i'><assert test='@ok'>missing ok</assert><report test='@bad'>bad one</report></rule></pattern>"));
    ASSERT_NE(s, nullptr);
    const std::string doc = "<r>\n<i/>\n<i ok='1' bad='1'/></r>";
    // Runs one validation with standard error pointed at a temporary file, and returns the result
    // with the text written. Only descriptor 2 is swapped, so stderr has to be flushed on both
    // sides: before, to keep earlier output out of the file, and after, to get this output into it
    // before the descriptor is restored.
    auto run = [&](int options) {
        fflush(stderr);
        FILE *tmp = std::tmpfile();
        int saved = dup(2);
        dup2(fileno(tmp), 2);
        Raised none;
        int r = check(s, doc, none, options);
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        std::string text;
        // tmp and the duplicate on descriptor 2 share one file offset, which now stands at the end
        // of the output, so reading has to start with a rewind.
        std::rewind(tmp);
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
        std::fclose(tmp);
        return std::make_pair(r, text);
    };
    auto all = run(0);
    EXPECT_EQ(all.first, 2);
    EXPECT_EQ(all.second, "/r/i[1] line 2: missing ok\n/r/i[2] line 3: bad one\n");
    // The fired report still counts towards the result of 2, but its line is left out. The failed
    // assert is printed even in a quiet pass.
    auto quiet = run(XML_SCHEMATRON_QUIET);
    EXPECT_EQ(quiet.first, 2);
    EXPECT_EQ(quiet.second, "/r/i[1] line 2: missing ok\n");
    // Text mode gives the same lines as options 0, preceded by one that names the pattern.
    auto text = run(XML_SCHEMATRON_TEXT);
    EXPECT_EQ(text.first, 2);
    EXPECT_EQ(text.second, "Pattern: p\n/r/i[1] line 2: missing ok\n/r/i[2] line 3: bad one\n");
    xmlSchematronFree(s);
}

// A message longer than the line's room is cut at a character boundary;
// numbers do not follow the process locale; text from the instance is
// never a format.
TEST(Schematron, MessagesAreBoundedAndLocaleFree) {
    // 996 ASCII bytes, then two-byte characters across the cut.
    xmlSchematronPtr s = compile(schema("<pattern id='p'><rule context='r'><report test='true()'><value-of select='string(@v)'/>"
                                        " <value-of select='1.5'/> " + std::string(980, 'y') +
                                        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9</report></rule></pattern>"));
    ASSERT_NE(s, nullptr);
    // A null locale only queries the current setting. The answer is copied into a string because
    // the next setlocale call may overwrite the buffer it points to.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // German number formatting uses a decimal comma, so output that followed the locale would read
    // 1,5. If the locale is not installed, setlocale returns null and changes nothing, and the
    // remaining checks still apply.
    bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    Raised out;
    // The attribute value consists of printf conversions. Used as a format it would be
    // interpreted; here it has to arrive unchanged at the start of the message.
    EXPECT_EQ(check(s, "<r v='%s%n%s'/>", out), 1);
    // Restored before the ASSERT below, which can leave the test early, because the locale belongs
    // to the whole process.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // Must hold before element 0 is read.
    ASSERT_EQ(out.messages.size(), 1u);
    const std::string &m = out.messages[0];
    EXPECT_EQ(m.rfind("%s%n%s 1.5 ", 0), 0u) << (german ? "under de_DE" : "") << m.substr(0, 20);
    // Together the two bounds admit 991 to 999 bytes.
    EXPECT_LT(m.size(), 1000u);
    EXPECT_GT(m.size(), 990u);
    // Cut between characters, never inside one.
    EXPECT_NE(static_cast<unsigned char>(m.back()), 0xC3);
    xmlSchematronFree(s);
}

// One failing assert on each of 10,000 elements: every failure counted,
// in time linear in the document.
TEST(Schematron, ManyFailures) {
    xmlSchematronPtr s = compile(schema("<pattern id='p'><rule context='i'><assert test='@ok'>no</assert></rule></pattern>"));
    ASSERT_NE(s, nullptr);
    // Builds one flat list of siblings without an ok attribute. The returned count and the number
    // of raised errors must both reach 10,000, so neither may be capped.
    std::string doc = "<r>";
    for (int i = 0; i < 10000; ++i) doc += "<i/>";
    doc += "</r>";
    Raised out;
    EXPECT_EQ(check(s, doc, out), 10000);
    EXPECT_EQ(out.messages.size(), 10000u);
    xmlSchematronFree(s);
}

// Generic error receiver that discards what it is given, used while an evaluation error is
// expected.
void quiet(void *, const char *, ...) {}

// An XPath error in a rule's test is reported at compile time; one that
// only shows at evaluation (an unbound variable) makes the test false.
TEST(Schematron, XPathErrorsAreReportedNotFatal) {
    Raised errs;
    // The call to count is never closed, a syntax error, so no schema comes back and there is
    // nothing to free.
    EXPECT_EQ(compile(schema("<pattern id='p'><rule context='r'><assert test='count('/></rule></pattern>"), &errs),
              nullptr);
    EXPECT_FALSE(errs.parseErrors.empty());
    xmlSchematronPtr s = compile(schema("<pattern id='p'><rule context='r'><assert test='$nope'>unbound</assert></rule></pattern>"));
    ASSERT_NE(s, nullptr);
    Raised out;
    xmlSetGenericErrorFunc(nullptr, quiet);
    // The failed evaluation counts like an ordinary failed assert: the result is 1 and the message
    // is the assert's own text.
    EXPECT_EQ(check(s, "<r/>", out), 1);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    EXPECT_EQ(out.messages, std::vector<std::string>{"unbound"});
    xmlSchematronFree(s);
}

}  // namespace
