// The text reader: its node sequence against a walk of the tree the
// parser builds (inline cases, the fixtures and the W3C suite's valid
// documents), empty-element reporting, long values and many siblings in
// bounded memory, the lifetime of the const strings, attributes,
// entities, whitespace, preservation, the movement calls, DTD validation
// against tree validation, inputs, reuse, errors and allocation failure.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/reader.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <ostrel/save.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "xmlconf.hpp"

namespace fs = std::filesystem;
using namespace ostrel::test;

namespace {

// The cast copies nothing, so the result is good only as long as the char string behind it.
const xmlChar *S(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// A null pointer becomes "(null)" so that an absent string and an empty one stay different in
// comparisons. walk() writes the same literal for a missing namespace URI, and the two must stay
// alike.
std::string str(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }
// For strings the caller owns: the text is copied before the buffer is freed. Strings from the
// Const calls belong elsewhere and go through str() instead.
std::string take(xmlChar *s) {
    std::string r = str(s);
    xmlFree(s);
    return r;
}

void quiet(void *, const char *, ...) {}
// Silences the generic error handler for one scope. The destructor passes null again so that later
// tests don't inherit the silence. Declare it first in a test, so that it is destroyed last.
struct Quiet {
    Quiet() { xmlSetGenericErrorFunc(nullptr, quiet); }
    ~Quiet() { xmlSetGenericErrorFunc(nullptr, nullptr); }
};

// One reported node: what the comparison looks at.
struct Rec {
    // Holds the reader's numbering, not the tree's. readAll() takes it from the reader, and walk()
    // gets it through typeOf().
    int type = 0;
    int depth = 0;
    std::string name, uri, value;
    std::vector<std::string> attrs;  // "name=value", declarations first
    bool childless = false;          // an element reported without children
    // The defaulted comparison takes in each member, so a new field counts at once and has to be
    // filled the same way in both readAll() and walk().
    bool operator==(const Rec &) const = default;
};

std::string show(const Rec &r) {
    std::ostringstream o;
    o << r.type << " d" << r.depth << " " << r.name << " {" << r.uri << "} [" << r.value << "]";
    for (auto &a : r.attrs) o << " " << a;
    if (r.childless) o << " (childless)";
    return o.str();
}

// Reads everything; an element followed directly by its own end is folded
// into one childless record, as an empty-element tag is reported.
std::vector<Rec> readAll(xmlTextReaderPtr reader, int *result = nullptr) {
    std::vector<Rec> out;
    int ret;
    // Read gives 1 for each node, 0 at the end of the input and -1 on failure. The loop stops on
    // either of the last two, and the caller tells them apart through result.
    while ((ret = xmlTextReaderRead(reader)) == 1) {
        Rec r;
        r.type = xmlTextReaderNodeType(reader);
        r.depth = xmlTextReaderDepth(reader);
        r.name = str(xmlTextReaderConstName(reader));
        r.uri = str(xmlTextReaderConstNamespaceUri(reader));
        // Nodes without a value keep an empty string here, which is also what walk() leaves for
        // elements, DTDs and entity references.
        if (xmlTextReaderHasValue(reader) == 1) r.value = str(xmlTextReaderConstValue(reader));
        // The tree can't tell <a></a> from <a/>, so the reader's two records must become one. In
        // <r><a></a></r> the end of a follows its start at depth 1 and is folded. The end of r, at
        // depth 0, finds a as the last record, differs in depth and is kept. An element already
        // childless came from an empty tag or has been closed, so a further end can't be its own.
        if (r.type == XML_READER_NODE_END_ELEMENT && !out.empty() &&
            out.back().type == XML_READER_NODE_ELEMENT && out.back().depth == r.depth &&
            out.back().name == r.name && !out.back().childless) {
            out.back().childless = true;
            continue;
        }
        r.childless = r.type == XML_READER_NODE_ELEMENT && xmlTextReaderIsEmptyElement(reader);
        // This comes last because the move changes what the cursor reports: on an attribute, name,
        // type and depth are the attribute's. There is no move back to the element, as the next
        // Read goes on from there anyway.
        while (xmlTextReaderMoveToNextAttribute(reader) == 1)
            r.attrs.push_back(str(xmlTextReaderConstName(reader)) + "=" +
                              take(xmlTextReaderValue(reader)));
        out.push_back(r);
    }
    if (result) *result = ret;
    return out;
}

// Translates a tree node's type into the number the reader reports for it. The two differ mainly
// for text, which the reader splits into three kinds, and for the DTD node, which it reports as
// 10.
int typeOf(xmlNodePtr n) {
    switch (n->type) {
        case XML_ELEMENT_NODE: return 1;
        case XML_TEXT_NODE:
            if (!xmlIsBlankNode(n)) return 3;
            // Blank text is significant (14) only where xml:space='preserve' is in force on the
            // parent. Another answer, including none at all, makes it plain whitespace (13).
            return xmlNodeGetSpacePreserve(n->parent) == 1 ? 14 : 13;
        case XML_CDATA_SECTION_NODE: return 4;
        case XML_ENTITY_REF_NODE: return 5;
        case XML_PI_NODE: return 7;
        case XML_COMMENT_NODE: return 8;
        case XML_DTD_NODE: return 10;
        default: return 0;
    }
}

// Builds the expected records in document order: the element, its children one level deeper, then
// an end record. <r><a/>t</r> gives 1 d0 r, 1 d1 a (childless), 3 d1 #text, 15 d0 r. Siblings are
// handled by the loop, so the recursion goes only as deep as the nesting.
void walk(xmlNodePtr n, int depth, std::vector<Rec> &out) {
    for (; n; n = n->next) {
        Rec r;
        r.type = typeOf(n);
        r.depth = depth;
        bool qualified = (n->type == XML_ELEMENT_NODE) && n->ns && n->ns->prefix;
        r.name = qualified ? str(n->ns->prefix) + ":" + str(n->name) : str(n->name);
        // The reader reports fixed names for these kinds, so the tree's own node name is replaced
        // before the comparison.
        switch (n->type) {
            case XML_TEXT_NODE: r.name = "#text"; break;
            case XML_CDATA_SECTION_NODE: r.name = "#cdata-section"; break;
            case XML_COMMENT_NODE: r.name = "#comment"; break;
            default: break;
        }
        if (n->type == XML_ELEMENT_NODE && n->ns) r.uri = str(n->ns->href);
        else r.uri = "(null)";
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE ||
            n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE)
            r.value = str(n->content);
        if (n->type == XML_ELEMENT_NODE) {
            // The tree keeps namespace declarations apart from the attributes, while the reader
            // lists them as attributes ahead of the others. They are therefore added first: <r
            // a='1' xmlns='urn:d'> gives "xmlns=urn:d", then "a=1".
            for (xmlNs *ns = n->nsDefs; ns; ns = ns->next)
                r.attrs.push_back((ns->prefix ? "xmlns:" + str(ns->prefix) : std::string("xmlns")) +
                                  "=" + str(ns->href));
            for (xmlAttr *a = n->properties; a; a = a->next) {
                std::string an = a->ns && a->ns->prefix ? str(a->ns->prefix) + ":" + str(a->name)
                                                        : str(a->name);
                // The last argument asks for entity references to be replaced by their text, as
                // the reader's value call does. An empty attribute may give null here, which has
                // to become "" and not the "(null)" of str(). The string is ours to free.
                xmlChar *v = xmlNodeListGetString(n->doc, a->children, 1);
                r.attrs.push_back(an + "=" + (v ? str(v) : ""));
                xmlFree(v);
            }
            r.childless = !n->children;
        }
        out.push_back(r);
        // An element without children gets no end record, which matches the folding in readAll().
        if (n->type == XML_ELEMENT_NODE && n->children) {
            walk(n->children, depth + 1, out);
            // The end record repeats name, URI and depth but has no attributes, since the reader
            // shows none on an end element.
            Rec end;
            end.type = 15;
            end.depth = depth;
            end.name = r.name;
            end.uri = r.uri;
            out.push_back(end);
        }
    }
}

// Compares the reader over text (input mode and walker mode) with the
// tree; empty when they agree, else the first difference.
std::string compareWithTree(const std::string &text, const char *url, int options) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), url, nullptr,
                                  options | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
    if (!doc) return "";  // not for this comparison
    std::vector<Rec> expected;
    // Starting at the document's first child brings in the DTD and the comments and processing
    // instructions around the root, at depth 0.
    walk(doc->children, 0, expected);

    std::string diff;
    // Keeps only the first difference: once diff is set, later calls return at once. The common
    // part is compared before the lengths, because the first record that differs says more than
    // two counts do.
    auto check = [&](const std::vector<Rec> &got, const char *mode) {
        if (!diff.empty()) return;
        size_t n = std::min(got.size(), expected.size());
        for (size_t i = 0; i < n; ++i)
            if (!(got[i] == expected[i])) {
                diff = std::string(mode) + " record " + std::to_string(i) + ": reader " +
                       show(got[i]) + " | tree " + show(expected[i]);
                return;
            }
        if (got.size() != expected.size())
            diff = std::string(mode) + ": " + std::to_string(got.size()) + " records, tree " +
                   std::to_string(expected.size());
    };
    xmlTextReaderPtr reader = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), url,
                                                 nullptr,
                                                 options | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
    if (!reader) return "no reader";
    int ret = 0;
    std::vector<Rec> got = readAll(reader, &ret);
    xmlFreeTextReader(reader);
    // Set before check() runs, so that a failed read is what gets reported and not the shorter
    // record list that follows from it.
    if (ret != 0) diff = "reader ended with " + std::to_string(ret);
    check(got, "input");
    // The walker goes over the tree already built and doesn't take it over, so doc is freed here
    // afterwards. The records hold copies of the strings and need neither reader.
    reader = xmlReaderWalker(doc);
    check(readAll(reader), "walker");
    xmlFreeTextReader(reader);
    xmlFreeDoc(doc);
    return diff;
}

std::string bigText(size_t n, char c = 'x') { return std::string(n, c); }

TEST(Reader, NodeSequenceMatchesTreeWalk) {
    // Several cases are longer than one 512-byte chunk, so that text, comments, CDATA and
    // attribute values arrive in pieces. The reader must still hand out each as one node, since a
    // split one would show up as an extra record.
    std::vector<std::string> corpus = {
        "<a/>",
        "<a></a>",
        "<?xml version='1.0'?>\n<!--c--><?p d?><r a='1' b=\"2\"><x/>t<y></y> <![CDATA[c<>]]>"
        "<!--k--><?q r?></r><!--after-->",
        "<r xmlns='urn:d' xmlns:p='urn:p'><p:e p:a='v' b='w'><f/></p:e></r>",
        "<!DOCTYPE r [<!ENTITY e 'text'><!ATTLIST r d CDATA 'def'>]><r>&e;&amp;&#65;</r>",
        "<r xml:space='preserve'> <a>  </a><b xml:space='default'> </b>\n</r>",
        "<r>\n  <a>1</a>\n  <b>2</b>\n</r>",
        "<r>" + bigText(700) + "<a v='" + bigText(900, 'v') + "'/>" + bigText(5000, 'y') +
            "<!--" + bigText(2000, 'c') + "--><?pi " + bigText(1500, 'p') + "?><![CDATA[" +
            bigText(3000, 'd') + "]]></r>",
        "<r>a&lt;b&gt;c&#x10000;\xc3\xa9</r>",
        "<r><a><b><c><d/></c></b></a><e/></r>",
    };
    // Text around every chunk edge.
    for (size_t n : {500u, 509u, 510u, 511u, 512u, 513u, 1023u, 1024u, 4095u, 4096u, 4097u}) {
        // The three bytes taken off make up for "<r>", so <e/> starts exactly at offset n. With
        // the input fed as 4 bytes and then 512-byte chunks, one edge lies after 516 bytes: for n
        // = 513 the tag fills offsets 513 to 516 and is cut just before its closing bracket.
        corpus.push_back("<r>" + bigText(n - 3) + "<e/>" + bigText(n) + "</r>");
        // The same sizes inside an attribute value, where the edge falls in the middle of a start
        // tag.
        corpus.push_back("<r a='" + bigText(n) + "'><b/></r>");
    }
    for (size_t i = 0; i < corpus.size(); ++i)
        EXPECT_EQ(compareWithTree(corpus[i], "mem.xml", 0), "") << "case " << i;

    // Small documents of the repository's fixtures.
    for (auto &e : fs::directory_iterator(fs::path(OSTREL_FIXTURES_DIR) / "parser")) {
        if (e.path().extension() != ".xml") continue;
        // Binary mode keeps line ends and encodings as they are on disk.
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(compareWithTree(ss.str(), e.path().c_str(), 0), "") << e.path();
    }
}

// The W3C suite, unpacked once per build directory.
std::string suiteRoot() {
    // An empty result means that the archive is absent or couldn't be unpacked, and the suite
    // tests then skip themselves.
    std::string zip = std::string(OSTREL_TESTDATA_DIR) + "/xmlconf/xmlts20130923.zip";
    if (!fs::exists(zip)) return "";
    fs::path dir = fs::path(OSTREL_BINARY_DIR) / "stream-xmlconf-suite";
    // The stamp is written last. An unpacking that was cut short leaves none, so the next run
    // clears the directory and starts again instead of using half a suite.
    if (!fs::exists(dir / "stamp")) {
        fs::remove_all(dir);
        if (!xmlconf::unzipTo(zip, dir.string()).empty()) return "";
        std::ofstream(dir / "stamp") << "1";
    }
    return (dir / "xmlconf").string();
}

// Whether the push parser, fed as the reader feeds it (4 bytes first, then
// 512-byte chunks),
// fails on a document the memory parse accepts.  Such documents show a
// fault of the push parser at chunk edges, not of the reader; they are
// listed and left out of the comparisons.
bool pushParserFails(const std::string &text, int options) {
    // Creating the context takes the first four bytes, and a shorter text can't supply them. It is
    // reported as not failing and so stays in the comparison.
    if (text.size() < 4) return false;
    xmlParserCtxtPtr c = xmlCreatePushParserCtxt(nullptr, nullptr, text.data(), 4, nullptr);
    xmlCtxtUseOptions(c, options | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS | XML_PARSE_NO_NETWORK);
    int rc = 0;
    // A text of 1000 bytes goes in as 4, 512 and 484 bytes, followed by an empty call that marks
    // the end. The loop stops at the first error, and the closing call is then left out.
    for (size_t i = 4; i < text.size() && rc == 0; i += 512)
        rc = xmlParseChunk(c, text.data() + i, static_cast<int>(std::min<size_t>(512, text.size() - i)),
                           0);
    if (rc == 0) rc = xmlParseChunk(c, nullptr, 0, 1);
    // The return code alone isn't relied on: the context must also call the document well-formed.
    // The flag is read before the context is freed.
    bool failed = rc != 0 || !c->wellFormed;
    if (c->document) xmlFreeDoc(c->document);
    xmlFreeParserCtxt(c);
    return failed;
}

// Returns the tests that give no reason to be skipped. If the index can't be read the list is
// empty, and the callers then fail on their demand for more than 500 compared documents.
std::vector<xmlconf::TestCase> suiteTests(const std::string &root) {
    std::vector<xmlconf::TestCase> tests, out;
    std::string why;
    if (!xmlconf::readIndex(root, tests, why)) return out;
    for (auto &t : tests)
        if (xmlconf::skipReason(t).empty()) out.push_back(t);
    return out;
}

TEST(Reader, NodeSequenceMatchesTreeWalkOnW3CValidDocuments) {
    std::string root = suiteRoot();
    if (root.empty()) GTEST_SKIP() << "no W3C suite under " << OSTREL_TESTDATA_DIR;
    int compared = 0;
    std::string pushFaults;
    for (auto &t : suiteTests(root)) {
        if (t.type != "valid") continue;
        std::string text;
        if (!xmlconf::readFile(t.file, text)) continue;
        // The external DTD is loaded only for tests that say they need entities. The same options
        // go to the push-parser check and to the comparison, so both look at the same parse.
        int options = XML_PARSE_NO_NETWORK | (t.entities != "none" ? XML_PARSE_LOAD_DTD : 0);
        if (pushParserFails(text, options)) {
            pushFaults += " " + t.id;
            continue;
        }
        EXPECT_EQ(compareWithTree(text, t.file.c_str(), options), "") << t.id;
        ++compared;
    }
    // Without this floor the test would pass even if nearly each document had been skipped on the
    // way.
    EXPECT_GT(compared, 500);
    if (!pushFaults.empty()) std::printf("left out for push-parser faults:%s\n", pushFaults.c_str());
}

// Reads each document to its end with validation on and compares the verdict with that of a
// validating tree parse. Invalid documents are included as well as valid ones, so the two must
// agree on rejecting as much as on accepting.
TEST(Reader, DtdValidationMatchesTreeValidationOnW3C) {
    std::string root = suiteRoot();
    if (root.empty()) GTEST_SKIP() << "no W3C suite under " << OSTREL_TESTDATA_DIR;
    Quiet q;
    int compared = 0, differ = 0;
    std::string first, pushFaults;
    for (auto &t : suiteTests(root)) {
        if (t.type != "valid" && t.type != "invalid") continue;
        std::string text;
        if (!xmlconf::readFile(t.file, text)) continue;
        // With substitution, and without it (the reader then walks each
        // entity's content for the validator).
        for (int subst : {int(XML_PARSE_SUBST_ENTITIES), 0}) {
            int options = XML_PARSE_NO_NETWORK | XML_PARSE_LOAD_DTD | XML_PARSE_DEFAULT_ATTRS | subst |
                          XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS;
            // The tree's verdict: a validating parse (the checks only the
            // parser can make, then the tree's).
            xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
            xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()),
                                              t.file.c_str(), nullptr, options | XML_PARSE_VALIDATE);
            // The verdict sits in the context and not in the document, so it is read before the
            // context goes. No document means no verdict, and the case is dropped below.
            int treeValid = doc && ctxt->valid ? 1 : 0;
            xmlFreeParserCtxt(ctxt);
            if (!doc) continue;
            xmlFreeDoc(doc);
            // The options passed here don't include validation, so a document is left out only for
            // failing to parse and not for being invalid.
            if (pushParserFails(text, options)) {
                // Both passes can skip a document, but the id is noted only in the substituting
                // one, so it isn't listed twice.
                if (subst) pushFaults += " " + t.id;
                continue;
            }

            xmlTextReaderPtr reader =
                xmlReaderForMemory(text.data(), static_cast<int>(text.size()), t.file.c_str(), nullptr,
                                   options | XML_PARSE_VALIDATE);
            ASSERT_NE(reader, nullptr);
            int ret;
            // The verdict is asked for only after the last node, since content models can still
            // fail at the closing tags.
            while ((ret = xmlTextReaderRead(reader)) == 1) {
            }
            // A reader that stopped on an error counts as not valid, whatever it would answer.
            int readerValid = ret == 0 ? xmlTextReaderIsValid(reader) : 0;
            xmlFreeTextReader(reader);
            ++compared;
            // Both sides are reduced to "exactly 1 or not", so an error answer from the reader
            // counts as not valid.
            if ((treeValid == 1) != (readerValid == 1)) {
                ++differ;
                if (first.empty())
                    first = t.id + (subst ? "" : " (no substitution)") + " tree " +
                            std::to_string(treeValid) + " reader " + std::to_string(readerValid);
            }
        }
    }
    EXPECT_GT(compared, 500);
    EXPECT_EQ(differ, 0) << "first: " << first;
    if (!pushFaults.empty()) std::printf("left out for push-parser faults:%s\n", pushFaults.c_str());
}

// A character of several bytes across the edge of the reader's 512-byte
// chunks.
TEST(Reader, MultibyteCharacterAcrossChunkEdge) {
    // Each character takes three bytes, and the edge lies after 516 bytes. With n = 509 the
    // characters start at offset 512, and the second is cut after one byte. With 510 the edge
    // falls between two characters. With 511 the first is cut after two bytes.
    for (size_t n : {509u, 510u, 511u}) {
        std::string doc = "<r>" + bigText(n) + "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82</r>";
        EXPECT_EQ(compareWithTree(doc, "mem.xml", 0), "") << n;
    }
}

// With the XInclude option the reader hands out the included material in
// place of the include element.
TEST(Reader, XIncludeThroughTheReader) {
    // The process id in the name keeps test runs going on at the same time from sharing the file.
    std::string part = "/tmp/ostrel-reader-part-" + std::to_string(getpid()) + ".xml";
    {
        FILE *f = std::fopen(part.c_str(), "w");
        std::fputs("<part><leaf>text</leaf></part>", f);
        // Closing flushes the text, which must be on disk before the reader opens the file through
        // the include.
        std::fclose(f);
    }
    std::string doc = "<r xmlns:xi='http://www.w3.org/2001/XInclude'><a/><xi:include href='" + part + "'/><b/></r>";
    // The run without the option is the control: the include element is then an ordinary element.
    // With it, the root of the included file, part, stands in its place between a and b.
    for (bool include : {false, true}) {
        xmlTextReaderPtr r = xmlReaderForMemory(doc.data(), int(doc.size()), "/tmp/main.xml", nullptr,
                                                include ? XML_PARSE_XINCLUDE | XML_PARSE_NO_XINCLUDE_MARKERS : 0);
        ASSERT_NE(r, nullptr);
        std::string names;
        while (xmlTextReaderRead(r) == 1)
            if (xmlTextReaderNodeType(r) == 1) names += std::string(reinterpret_cast<const char *>(xmlTextReaderConstLocalName(r))) + " ";
        xmlFreeTextReader(r);
        EXPECT_EQ(names, include ? "r a part leaf b " : "r a include b ") << include;
    }
    std::remove(part.c_str());
}

// The empty flag tells how the tag was written and not whether there is content: <b></b> has none,
// yet reports 0 and gets an end node, while <a/> reports 1 and gets no end.
TEST(Reader, EmptyElementTagOnceStartAndEndTagTwice) {
    struct Case {
        const char *doc;
        std::vector<std::pair<int, int>> seq;  // type, is-empty
    } cases[] = {
        {"<a/>", {{1, 1}}},
        {"<a />", {{1, 1}}},
        {"<a></a>", {{1, 0}, {15, 0}}},
        {"<r><a x='1'/><b></b></r>", {{1, 0}, {1, 1}, {1, 0}, {15, 0}, {15, 0}}},
    };
    for (auto &c : cases) {
        xmlTextReaderPtr r = xmlReaderForDoc(S(c.doc), nullptr, nullptr, 0);
        ASSERT_NE(r, nullptr);
        std::vector<std::pair<int, int>> got;
        while (xmlTextReaderRead(r) == 1)
            got.emplace_back(xmlTextReaderNodeType(r), xmlTextReaderIsEmptyElement(r));
        EXPECT_EQ(got, c.seq) << c.doc;
        EXPECT_EQ(xmlTextReaderReadState(r), XML_READER_MODE_EOF);
        xmlFreeTextReader(r);
    }
}

// A read callback over a generated document of many siblings.
struct Generator {
    // next is the step to produce: 0 is the root's start tag, 1 to total are the items, and
    // anything above total means that nothing is left to make.
    int total, next = 0;
    std::string pending;
    static int read(void *ctx, char *buf, int len) {
        auto *g = static_cast<Generator *>(ctx);
        // Makes text only until one request can be met, so pending never holds much more than len
        // bytes. What doesn't fit waits for the next call.
        while (g->pending.size() < static_cast<size_t>(len) && g->next <= g->total) {
            if (g->next == 0) g->pending += "<root>";
            else g->pending += "<item n='" + std::to_string(g->next) + "'>value</item>\n";
            // The closing tag is added in the same step as the last item. With total = 2 the steps
            // are root, item 1, item 2 plus </root>; next is then 3 and the loop stays shut. Once
            // pending is empty the callback returns 0, which ends the input.
            if (++g->next > g->total) g->pending += "</root>";
        }
        int n = std::min<int>(len, static_cast<int>(g->pending.size()));
        std::memcpy(buf, g->pending.data(), n);
        g->pending.erase(0, n);
        return n;
    }
};

TEST(Reader, HundredThousandSiblingsInBoundedMemory) {
    // Set up before the reader, so that the reader's blocks are counted from the first one on and
    // the count can be expected to be back at zero after it is freed.
    AllocFailHooks hooks;
    Generator gen{100000, 0, {}};
    xmlTextReaderPtr r = xmlReaderForIO(Generator::read, nullptr, &gen, nullptr, nullptr, 0);
    ASSERT_NE(r, nullptr);
    long peak = 0, items = 0;
    int ret;
    while ((ret = xmlTextReaderRead(r)) == 1) {
        if (xmlTextReaderNodeType(r) == 1 && xmlTextReaderDepth(r) == 1) ++items;
        // Sampled at each node, because a tree that grows and is released only at the end would
        // show in the peak but not in the final count.
        peak = std::max(peak, hooks.live());
    }
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(items, 100000);
    // Blocks live at once stay far below one per element.
    EXPECT_LT(peak, 2000);
    xmlFreeTextReader(r);
    EXPECT_EQ(hooks.live(), 0);

    // The same from memory: the input is there at once, the tree is not.
    Generator again{100000, 0, {}};
    std::string doc;
    char buf[4096];
    // Drains the same generator into one string, so both halves of the test read the same
    // document.
    for (int n; (n = Generator::read(&again, buf, sizeof buf)) > 0;) doc.append(buf, n);
    r = xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, 0);
    ASSERT_NE(r, nullptr);
    // Records come from pools, so count what is built ahead of the cursor:
    // the parser stays a chunk or so in front, never the whole document.
    long ahead = 0;
    while ((ret = xmlTextReaderRead(r)) == 1) {
        long n = 0;
        // Counts the current node and the siblings already built after it, which shows how far the
        // parser runs in front of the cursor.
        for (xmlNodePtr c = xmlTextReaderCurrentNode(r); c; c = c->next) ++n;
        ahead = std::max(ahead, n);
    }
    EXPECT_EQ(ret, 0);
    // An item with a five-digit number is 29 bytes with its line end, so a 512-byte chunk holds
    // about 17 of them. Each brings an element and a whitespace node, some 35 siblings in all,
    // well under the limit.
    EXPECT_LT(ahead, 100);
    xmlFreeTextReader(r);
}

TEST(Reader, ConstStringsOutliveTheNodesTheyCameFrom) {
    std::string doc = "<r xmlns:a='urn:a' xml:lang='en' xml:base='http://h/d/'>";
    // Names repeat every 7 elements and URIs every 5: element 8 is a:e1 with urn:b3. The checks
    // after the loop work the expected name out again from the stored index.
    for (int i = 0; i < 3000; ++i)
        doc += "<a:e" + std::to_string(i % 7) + " xmlns:b='urn:b" + std::to_string(i % 5) +
               "' b:x='v'>t</a:e" + std::to_string(i % 7) + ">";
    doc += "</r>";
    xmlTextReaderPtr r = xmlReaderForDoc(S(doc.c_str()), nullptr, nullptr, 0);
    ASSERT_NE(r, nullptr);
    // Holds raw pointers on purpose. Copies would pass even if the strings had gone with their
    // nodes.
    struct Seen {
        const xmlChar *name, *local, *prefix, *uri, *lang, *base, *attrUri;
        int i;
    };
    std::vector<Seen> seen;
    int i = 0;
    while (xmlTextReaderRead(r) == 1) {
        // Keeps only the start of each child of r. The root, the text and the end nodes are passed
        // over.
        if (xmlTextReaderNodeType(r) != 1 || xmlTextReaderDepth(r) != 1) continue;
        Seen s{xmlTextReaderConstName(r),
               xmlTextReaderConstLocalName(r),
               xmlTextReaderConstPrefix(r),
               xmlTextReaderConstNamespaceUri(r),
               xmlTextReaderConstXmlLang(r),
               xmlTextReaderConstBaseUri(r),
               nullptr,
               i++};
        // Attribute 0 is the declaration of b, as declarations come before b:x.
        ASSERT_EQ(xmlTextReaderMoveToAttributeNo(r, 0), 1);
        s.attrUri = xmlTextReaderConstValue(r);  // the declaration's URI: valid until the move
        EXPECT_EQ(str(s.attrUri), "urn:b" + std::to_string(s.i % 5));
        // Replaces the short-lived value with the namespace URI of the declaration, which is one
        // of the strings expected to last.
        s.attrUri = xmlTextReaderConstNamespaceUri(r);
        seen.push_back(s);
    }
    ASSERT_EQ(seen.size(), 3000u);
    // Every node they came from is gone; the strings are not.
    for (auto &s : seen) {
        std::string n = std::to_string(s.i % 7);
        EXPECT_EQ(str(s.name), "a:e" + n);
        EXPECT_EQ(str(s.local), "e" + n);
        EXPECT_EQ(str(s.prefix), "a");
        EXPECT_EQ(str(s.uri), "urn:a");
        EXPECT_EQ(str(s.lang), "en");
        EXPECT_EQ(str(s.base), "http://h/d/");
        EXPECT_EQ(str(s.attrUri), "http://www.w3.org/2000/xmlns/");
    }
    // The reader is freed only after the checks: the strings are expected to live as long as the
    // reader, not longer.
    xmlFreeTextReader(r);
}

TEST(Reader, AttributeView) {
    xmlTextReaderPtr r = xmlReaderForDoc(
        S("<r xmlns='urn:d' xmlns:p='urn:p' a='1' p:b='2' c='x&amp;y' d=''>t</r>"), nullptr,
        nullptr, 0);
    ASSERT_EQ(xmlTextReaderRead(r), 1);
    // Two declarations and four attributes. The indexes are 0 xmlns, 1 xmlns:p, 2 a, 3 p:b, 4 c
    // and 5 d, so 6 is the first one out of range and gives null, while the empty d gives "".
    EXPECT_EQ(xmlTextReaderAttributeCount(r), 6);
    EXPECT_EQ(xmlTextReaderHasAttributes(r), 1);
    EXPECT_EQ(take(xmlTextReaderGetAttributeNo(r, 0)), "urn:d");
    EXPECT_EQ(take(xmlTextReaderGetAttributeNo(r, 2)), "1");
    EXPECT_EQ(take(xmlTextReaderGetAttributeNo(r, 5)), "");
    EXPECT_EQ(xmlTextReaderGetAttributeNo(r, 6), nullptr);
    EXPECT_EQ(take(xmlTextReaderGetAttribute(r, S("xmlns"))), "urn:d");
    EXPECT_EQ(take(xmlTextReaderGetAttribute(r, S("xmlns:p"))), "urn:p");
    EXPECT_EQ(take(xmlTextReaderGetAttribute(r, S("p:b"))), "2");
    EXPECT_EQ(take(xmlTextReaderGetAttribute(r, S("c"))), "x&y");
    EXPECT_EQ(take(xmlTextReaderGetAttributeNs(r, S("b"), S("urn:p"))), "2");
    // A declaration is found under the xmlns namespace, with the declared prefix as its local
    // name.
    EXPECT_EQ(take(xmlTextReaderGetAttributeNs(r, S("p"), S("http://www.w3.org/2000/xmlns/"))),
              "urn:p");
    // The prefix q is declared nowhere, so the lookup gives null and doesn't fall back to the
    // local name b.
    EXPECT_EQ(xmlTextReaderGetAttribute(r, S("q:b")), nullptr);
    EXPECT_EQ(take(xmlTextReaderLookupNamespace(r, S("p"))), "urn:p");

    // Moving through the sequence: declarations first.
    std::vector<std::string> names;
    while (xmlTextReaderMoveToNextAttribute(r) == 1) {
        names.push_back(str(xmlTextReaderConstName(r)));
        EXPECT_EQ(xmlTextReaderNodeType(r), 2);
        EXPECT_EQ(xmlTextReaderDepth(r), 1);
        EXPECT_EQ(xmlTextReaderGetAttributeNo(r, 0), nullptr);  // attribute under inspection
    }
    EXPECT_EQ(names, (std::vector<std::string>{"xmlns", "xmlns:p", "a", "p:b", "c", "d"}));
    // The first call moves off the last attribute and returns 1. The second finds the cursor on
    // the element already and returns 0.
    EXPECT_EQ(xmlTextReaderMoveToElement(r), 1);
    EXPECT_EQ(xmlTextReaderMoveToElement(r), 0);

    ASSERT_EQ(xmlTextReaderMoveToAttribute(r, S("xmlns:p")), 1);
    EXPECT_EQ(xmlTextReaderIsNamespaceDecl(r), 1);
    EXPECT_EQ(str(xmlTextReaderConstLocalName(r)), "p");
    EXPECT_EQ(str(xmlTextReaderConstPrefix(r)), "xmlns");
    // Steps from the attribute into its value, which is reported as a text node one level further
    // down: element 0, attribute 1, text 2. There is one piece of text, so the next call returns
    // 0.
    ASSERT_EQ(xmlTextReaderReadAttributeValue(r), 1);
    EXPECT_EQ(xmlTextReaderNodeType(r), 3);
    EXPECT_EQ(str(xmlTextReaderConstValue(r)), "urn:p");
    EXPECT_EQ(xmlTextReaderDepth(r), 2);
    EXPECT_EQ(xmlTextReaderReadAttributeValue(r), 0);

    ASSERT_EQ(xmlTextReaderMoveToAttribute(r, S("c")), 1);
    EXPECT_EQ(str(xmlTextReaderConstValue(r)), "x&y");
    ASSERT_EQ(xmlTextReaderReadAttributeValue(r), 1);
    EXPECT_EQ(xmlTextReaderMoveToNextAttribute(r), 0);  // from an attribute child
    // A move by name works even from inside an attribute's value, unlike the step to the next
    // attribute above.
    ASSERT_EQ(xmlTextReaderMoveToAttributeNs(r, S("b"), S("urn:p")), 1);
    EXPECT_EQ(str(xmlTextReaderConstLocalName(r)), "b");
    EXPECT_EQ(str(xmlTextReaderConstNamespaceUri(r)), "urn:p");
    EXPECT_EQ(xmlTextReaderMoveToAttribute(r, S("p:b")), 1);
    EXPECT_EQ(xmlTextReaderMoveToAttribute(r, S("b")), 0);  // a plain name: no prefixed match

    ASSERT_EQ(xmlTextReaderRead(r), 1);  // text
    EXPECT_EQ(xmlTextReaderAttributeCount(r), 0);
    ASSERT_EQ(xmlTextReaderRead(r), 1);  // end
    EXPECT_EQ(xmlTextReaderNodeType(r), 15);
    EXPECT_EQ(xmlTextReaderAttributeCount(r), 0);
    EXPECT_EQ(xmlTextReaderMoveToFirstAttribute(r), 0);
    xmlFreeTextReader(r);
}

// Reads a document into one string per node, "type:depth:name", with "=value" added where the node
// has a value: text x inside the root gives "3:1:#text=x".
std::vector<std::string> trace(const char *doc, int options) {
    std::vector<std::string> out;
    xmlTextReaderPtr r = xmlReaderForDoc(S(doc), nullptr, nullptr, options);
    while (xmlTextReaderRead(r) == 1)
        out.push_back(std::to_string(xmlTextReaderNodeType(r)) + ":" +
                      std::to_string(xmlTextReaderDepth(r)) + ":" +
                      str(xmlTextReaderConstName(r)) +
                      (xmlTextReaderHasValue(r) == 1 ? "=" + str(xmlTextReaderConstValue(r)) : ""));
    xmlFreeTextReader(r);
    return out;
}

TEST(Reader, EntitiesWithAndWithoutSubstitution) {
    const char *doc = "<!DOCTYPE r [<!ENTITY e '<b>in</b>'>]><r>x&e;y</r>";
    // The reference is handed out as a single node of type 5, and its content isn't entered.
    EXPECT_EQ(trace(doc, 0), (std::vector<std::string>{"10:0:r", "1:0:r", "3:1:#text=x", "5:1:e",
                                                       "3:1:#text=y", "15:0:r"}));
    // The entity's content takes the place of the reference at the same depth: b is at 1 like the
    // text around it, and its own text is at 2.
    EXPECT_EQ(trace(doc, XML_PARSE_SUBST_ENTITIES),
              (std::vector<std::string>{"10:0:r", "1:0:r", "3:1:#text=x", "1:1:b",
                                        "3:2:#text=in", "15:1:b", "3:1:#text=y", "15:0:r"}));
}

// References already built when substitution is switched on are entered
// through the reader's entity stack.
TEST(Reader, SubstitutionSwitchedOnWhileReading) {
    xmlTextReaderPtr r = xmlReaderForDoc(
        S("<!DOCTYPE r [<!ENTITY e '<b>in</b>'>]><r><x/>&e;<y/></r>"), nullptr, nullptr, 0);
    ASSERT_EQ(xmlTextReaderRead(r), 1);  // the DTD; the parser is ahead
    // The change is accepted even though reading has begun, unlike the loading of the DTD, which
    // ParserProperties expects to be refused by then.
    ASSERT_EQ(xmlTextReaderSetParserProp(r, XML_READER_PROP_SUBST_ENTITIES, 1), 0);
    std::vector<std::string> got;
    while (xmlTextReaderRead(r) == 1)
        got.push_back(std::to_string(xmlTextReaderNodeType(r)) + ":" +
                      std::to_string(xmlTextReaderDepth(r)) + ":" +
                      str(xmlTextReaderConstName(r)));
    // The DTD was read before the loop and is missing here. b stands at depth 1, as if it had been
    // written in r, and x and y are empty tags without end nodes.
    EXPECT_EQ(got, (std::vector<std::string>{"1:0:r", "1:1:x", "1:1:b", "3:2:#text", "15:1:b",
                                             "1:1:y", "15:0:r"}));
    xmlFreeTextReader(r);
}

TEST(Reader, WhitespaceKinds) {
    // The preserve setting holds only inside a, so the line end after its end tag is plain
    // whitespace (13) again.
    EXPECT_EQ(trace("<r> <a xml:space='preserve'> </a>\n</r>", 0),
              (std::vector<std::string>{"1:0:r", "13:1:#text= ", "1:1:a", "14:2:#text= ",
                                        "15:1:a", "13:1:#text=\n", "15:0:r"}));
}

TEST(Reader, NextSkipsSubtreesAndExpandCompletesThem) {
    xmlTextReaderPtr r =
        xmlReaderForDoc(S("<r><a><b>1</b><c>2</c></a><d>3<e/></d><f/></r>"), nullptr, nullptr, 0);
    ASSERT_EQ(xmlTextReaderRead(r), 1);  // r
    ASSERT_EQ(xmlTextReaderRead(r), 1);  // a
    // The three reads ahead complete the subtree of a without moving the cursor, which is why they
    // can follow one another and Next still starts from a.
    EXPECT_EQ(take(xmlTextReaderReadInnerXml(r)), "<b>1</b><c>2</c>");
    EXPECT_EQ(take(xmlTextReaderReadOuterXml(r)), "<a><b>1</b><c>2</c></a>");
    EXPECT_EQ(take(xmlTextReaderReadString(r)), "12");
    ASSERT_EQ(xmlTextReaderNext(r), 1);
    EXPECT_EQ(str(xmlTextReaderConstName(r)), "d");
    // Expand parses on until d is complete, so its last child can be looked at before the reader
    // has come to it. The cursor stays on d, and the following Next goes to f.
    xmlNodePtr d = xmlTextReaderExpand(r);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->last, nullptr);
    EXPECT_EQ(str(d->last->name), "e");
    ASSERT_EQ(xmlTextReaderNext(r), 1);
    EXPECT_EQ(str(xmlTextReaderConstName(r)), "f");
    // f has no sibling after it, so the reader goes on to the end of its parent, and from there to
    // the end of the document.
    EXPECT_EQ(xmlTextReaderNext(r), 1);  // r's end
    EXPECT_EQ(xmlTextReaderNodeType(r), 15);
    EXPECT_EQ(xmlTextReaderNext(r), 0);
    xmlFreeTextReader(r);
}

TEST(Reader, PreservedNodesSurviveInTheDocument) {
    xmlTextReaderPtr r =
        xmlReaderForDoc(S("<r><a>1</a><keep k='v'><x/></keep><b>2</b><p>3</p></r>"), nullptr,
                        nullptr, 0);
    // One of two ways to keep nodes: the pattern is set before reading and picks out p as it comes
    // by, while the loop keeps the keep element by a call on the current node.
    ASSERT_EQ(xmlTextReaderPreservePattern(r, S("p"), nullptr), 0);
    while (xmlTextReaderRead(r) == 1) {
        // The type is tested too, since an end node carries the same name as its start.
        if (xmlTextReaderNodeType(r) == 1 && str(xmlTextReaderConstName(r)) == "keep") {
            ASSERT_NE(xmlTextReaderPreserve(r), nullptr);
        }
    }
    xmlDocPtr doc = xmlTextReaderCurrentDoc(r);
    ASSERT_NE(doc, nullptr);
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, doc, xmlDocGetRootElement(doc), 0, 0);
    // Kept nodes stay whole, with attributes and children, and so does the root above them. a and
    // b have been released as the reader passed them.
    EXPECT_EQ(str(xmlBufferContent(buf)), "<r><keep k=\"v\"><x/></keep><p>3</p></r>");
    xmlBufferFree(buf);
    xmlFreeTextReader(r);
    xmlFreeDoc(doc);  // taken by CurrentDoc
}

TEST(Reader, ParserProperties) {
    xmlTextReaderPtr r = xmlReaderForDoc(S("<r/>"), nullptr, nullptr, 0);
    EXPECT_EQ(xmlTextReaderGetParserProp(r, XML_READER_PROP_LOAD_DTD), 0);
    EXPECT_EQ(xmlTextReaderSetParserProp(r, XML_READER_PROP_DEFAULT_ATTRS, 1), 0);
    EXPECT_EQ(xmlTextReaderGetParserProp(r, XML_READER_PROP_DEFAULT_ATTRS), 1);
    EXPECT_EQ(xmlTextReaderSetParserProp(r, XML_READER_PROP_SUBST_ENTITIES, 1), 0);
    EXPECT_EQ(xmlTextReaderGetParserProp(r, XML_READER_PROP_SUBST_ENTITIES), 1);
    EXPECT_EQ(xmlTextReaderSetParserProp(r, XML_READER_PROP_VALIDATE, 1), 0);
    EXPECT_EQ(xmlTextReaderGetParserProp(r, XML_READER_PROP_VALIDATE), 1);
    // An unknown property is refused with -1 by both the setter and the getter.
    EXPECT_EQ(xmlTextReaderSetParserProp(r, 99, 1), -1);
    EXPECT_EQ(xmlTextReaderGetParserProp(r, 99), -1);
    // Validation and default attributes are switched off again before the first Read, which shows
    // that both can go either way until then.
    xmlTextReaderSetParserProp(r, XML_READER_PROP_VALIDATE, 0);
    xmlTextReaderSetParserProp(r, XML_READER_PROP_DEFAULT_ATTRS, 0);
    ASSERT_EQ(xmlTextReaderRead(r), 1);
    // Loading the DTD has to be settled before reading starts, so the change is refused now.
    EXPECT_EQ(xmlTextReaderSetParserProp(r, XML_READER_PROP_LOAD_DTD, 1), -1);
    xmlFreeTextReader(r);
}

TEST(Reader, DtdValidationWhileReading) {
    Quiet q;
    const char *valid = "<!DOCTYPE r [<!ELEMENT r (a,b)><!ELEMENT a EMPTY><!ELEMENT b (#PCDATA)>]>"
                        "<r><a/><b>t</b></r>";
    const char *invalid = "<!DOCTYPE r [<!ELEMENT r (a,b)><!ELEMENT a EMPTY><!ELEMENT b (#PCDATA)>]>"
                          "<r><b>t</b><a/></r>";
    // Both documents share the content model (a,b). The second has the children the wrong way
    // round, so it is well-formed but not valid.
    for (auto [doc, expect] : {std::pair{valid, 1}, std::pair{invalid, 0}}) {
        xmlTextReaderPtr r = xmlReaderForDoc(S(doc), nullptr, nullptr, XML_PARSE_VALIDATE);
        std::vector<int> severities;
        xmlTextReaderSetErrorHandler(
            r,
            [](void *arg, const char *, xmlReaderSeverity sev, xmlReaderLocatorPtr loc) {
                // The handler is a plain function pointer, so the lambda captures nothing and gets
                // the list through arg.
                static_cast<std::vector<int> *>(arg)->push_back(sev);
                EXPECT_GE(xmlTextReaderLocatorLineNumber(loc), 1);
            },
            &severities);
        int ret;
        while ((ret = xmlTextReaderRead(r)) == 1) {
        }
        // A validity error doesn't stop the reading: the invalid document also ends with 0, and
        // only IsValid tells the two apart.
        EXPECT_EQ(ret, 0);
        EXPECT_EQ(xmlTextReaderIsValid(r), expect) << doc;
        if (!expect) {
            ASSERT_FALSE(severities.empty());
            EXPECT_EQ(severities[0], XML_READER_SEVERITY_VALIDITY_ERROR);
        }
        xmlFreeTextReader(r);
    }
}

TEST(Reader, MalformedInputFailsWithTheErrorRelayed) {
    std::vector<std::pair<int, std::string>> got;
    xmlTextReaderPtr r = xmlReaderForDoc(S("<r><a></b></r>"), "bad.xml", nullptr, 0);
    xmlTextReaderSetErrorHandler(
        r,
        [](void *arg, const char *msg, xmlReaderSeverity sev, xmlReaderLocatorPtr loc) {
            static_cast<std::vector<std::pair<int, std::string>> *>(arg)->emplace_back(sev, msg);
            // Looks for the name inside the base URI and doesn't ask for equality. take() frees
            // the string, which the locator call hands over.
            EXPECT_EQ(take(xmlTextReaderLocatorBaseURI(loc)).find("bad.xml") != std::string::npos,
                      true);
        },
        &got);
    int ret;
    while ((ret = xmlTextReaderRead(r)) == 1) {
    }
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(xmlTextReaderReadState(r), XML_READER_MODE_ERROR);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].first, XML_READER_SEVERITY_ERROR);
    // The failure lasts: further reads keep returning -1 until the reader is given new input.
    EXPECT_EQ(xmlTextReaderRead(r), -1);

    // The structured handler gets the record instead.
    std::vector<int> codes;
    // The same reader is set up again after its failure, which must clear the error state. With no
    // DTD, the undeclared entity is a well-formedness error, so this input ends with -1 too.
    ASSERT_EQ(xmlReaderNewDoc(r, S("<r>&undeclared;</r>"), nullptr, nullptr, 0), 0);
    xmlTextReaderSetStructuredErrorHandler(
        r, [](void *arg, xmlErrorPtr e) { static_cast<std::vector<int> *>(arg)->push_back(e->code); },
        &codes);
    while ((ret = xmlTextReaderRead(r)) == 1) {
    }
    EXPECT_EQ(ret, -1);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes[0], XML_ERR_UNDECLARED_ENTITY);
    xmlFreeTextReader(r);
}

TEST(Reader, InputsAndReuse) {
    std::string path = std::string(OSTREL_BINARY_DIR) + "/reader_test_input.xml";
    // Byte E9 is an accented e in ISO-8859-1. The reader hands strings out in UTF-8, so the
    // attribute is expected below as the two bytes C3 A9.
    std::ofstream(path) << "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xe9'>f</r>";
    // Reads to the end, so the encoding and version asked for afterwards must still be known once
    // the input is used up.
    auto names = [](xmlTextReaderPtr r) {
        std::string s;
        while (xmlTextReaderRead(r) == 1) s += str(xmlTextReaderConstName(r)) + ";";
        return s;
    };
    xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(names(r), "r;#text;r;");
    EXPECT_EQ(str(xmlTextReaderConstEncoding(r)), "ISO-8859-1");
    EXPECT_EQ(str(xmlTextReaderConstXmlVersion(r)), "1.0");

    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(xmlReaderNewFd(r, fd, nullptr, nullptr, 0), 0);
    ASSERT_EQ(xmlTextReaderRead(r), 1);
    EXPECT_EQ(take(xmlTextReaderGetAttribute(r, S("a"))), "\xc3\xa9");
    // A document taken from the reader survives its reuse.
    xmlDocPtr kept = xmlTextReaderCurrentDoc(r);
    ASSERT_EQ(xmlReaderNewMemory(r, "<m><n/></m>", 11, nullptr, nullptr, 0), 0);
    EXPECT_EQ(names(r), "m;n;m;");
    EXPECT_EQ(str(xmlDocGetRootElement(kept)->name), "r");
    xmlFreeDoc(kept);
    EXPECT_NE(lseek(fd, 0, SEEK_CUR), -1);  // the descriptor stays open
    close(fd);

    ASSERT_EQ(xmlReaderNewFile(r, path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(names(r), "r;#text;r;");
    // A walker's names outlive a switch to parsed input.
    xmlDocPtr walked = xmlReadMemory("<walked-name/>", 14, nullptr, nullptr, 0);
    xmlTextReaderPtr w = xmlReaderWalker(walked);
    ASSERT_EQ(xmlTextReaderRead(w), 1);
    const xmlChar *walkedName = xmlTextReaderConstName(w);
    // The tree goes before the reader gets its new input, so the name kept above can't be pointing
    // into it.
    xmlFreeDoc(walked);
    ASSERT_EQ(xmlReaderNewMemory(w, "<p/>", 4, nullptr, nullptr, 0), 0);
    EXPECT_EQ(names(w), "p;");
    EXPECT_EQ(str(walkedName), "walked-name");
    xmlFreeTextReader(w);
    xmlDocPtr doc = xmlReadMemory("<w><x/></w>", 11, nullptr, nullptr, 0);
    // A reader made for parsed input can be turned into a walker too. The tree stays with the
    // caller and is freed after the reader.
    ASSERT_EQ(xmlReaderNewWalker(r, doc), 0);
    EXPECT_EQ(names(r), "w;x;w;");
    xmlFreeTextReader(r);
    xmlFreeDoc(doc);
    std::remove(path.c_str());

    EXPECT_EQ(xmlReaderForFile("/nonexistent/file.xml", nullptr, 0), nullptr);
    EXPECT_EQ(xmlReaderForMemory(nullptr, 0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(xmlReaderNewMemory(nullptr, "<a/>", 4, nullptr, nullptr, 0), -1);
    EXPECT_EQ(xmlTextReaderRead(nullptr), -1);
    xmlFreeTextReader(nullptr);
}

TEST(Reader, PositionsStatesAndTheRemainder) {
    std::string doc = "<r>\n";
    // The lines add up to 18000 bytes, far more than the parser needs for the first node, so there
    // is still unread input when the remainder is asked for.
    for (int i = 0; i < 2000; ++i) doc += "<a>1</a>\n";
    doc += "</r>";
    xmlTextReaderPtr r = xmlReaderForIO(
        [](void *ctx, char *buf, int len) {
            // Hands out the front of the string and cuts it off. An empty string gives 0, which is
            // the end of the input.
            auto *s = static_cast<std::string *>(ctx);
            int n = std::min<int>(len, static_cast<int>(s->size()));
            std::memcpy(buf, s->data(), n);
            s->erase(0, n);
            return n;
        },
        nullptr, &doc, nullptr, nullptr, 0);
    EXPECT_EQ(xmlTextReaderReadState(r), XML_READER_MODE_INITIAL);
    ASSERT_EQ(xmlTextReaderRead(r), 1);
    EXPECT_EQ(xmlTextReaderReadState(r), XML_READER_MODE_INTERACTIVE);
    EXPECT_GE(xmlTextReaderGetParserLineNumber(r), 1);
    EXPECT_GT(xmlTextReaderByteConsumed(r), 0);
    // Without an XML declaration there is no standalone setting to report, hence -1.
    EXPECT_EQ(xmlTextReaderStandalone(r), -1);
    EXPECT_EQ(xmlTextReaderQuoteChar(r), '"');
    EXPECT_EQ(xmlTextReaderNormalization(r), 1);
    EXPECT_EQ(xmlTextReaderIsDefault(r), 0);
    // The unparsed input goes to the caller, who frees it.
    xmlParserInputBufferPtr rest = xmlTextReaderGetRemainder(r);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(xmlTextReaderReadState(r), XML_READER_MODE_EOF);
    xmlFreeParserInputBuffer(rest);
    // Closing moves the state from EOF to CLOSED, and a Read after that is an error (-1), not
    // another end of input (0).
    EXPECT_EQ(xmlTextReaderClose(r), 0);
    EXPECT_EQ(xmlTextReaderReadState(r), XML_READER_MODE_CLOSED);
    EXPECT_EQ(xmlTextReaderRead(r), -1);
    xmlFreeTextReader(r);

    // The walker's own movements.
    xmlDocPtr d = xmlReadMemory("<r><a><x/></a><b/>t</r>", 23, nullptr, nullptr, 0);
    r = xmlReaderWalker(d);
    ASSERT_EQ(xmlTextReaderRead(r), 1);  // r
    ASSERT_EQ(xmlTextReaderRead(r), 1);  // a
    // Goes from a to b without entering x.
    EXPECT_EQ(xmlTextReaderNextSibling(r), 1);
    EXPECT_EQ(str(xmlTextReaderConstName(r)), "b");
    EXPECT_EQ(xmlTextReaderIsEmptyElement(r), 1);
    EXPECT_EQ(xmlTextReaderNext(r), 1);
    EXPECT_EQ(xmlTextReaderNodeType(r), 3);
    EXPECT_EQ(xmlTextReaderNextSibling(r), 0);
    // The text is the last child. Here Next returns 0 at once, whereas over parsed input it first
    // stops at the end of the parent, as NextSkipsSubtreesAndExpandCompletesThem shows.
    EXPECT_EQ(xmlTextReaderNext(r), 0);
    // A walker gives back the very tree it was made for. Ownership doesn't change, so d is freed
    // once, by the test.
    EXPECT_EQ(xmlTextReaderCurrentDoc(r), d);
    xmlFreeTextReader(r);
    xmlFreeDoc(d);
    EXPECT_EQ(xmlTextReaderNextSibling(nullptr), -1);

    // Setup on no reader still takes the input.
    EXPECT_EQ(xmlTextReaderSetup(nullptr, xmlParserInputBufferCreateStatic("<a/>", 4,
                                                                           XML_CHAR_ENCODING_NONE),
                                 nullptr, nullptr, 0),
              -1);
}

TEST(Reader, UnavailableValidatorsFailCleanly) {
    Quiet q;
    xmlTextReaderPtr r = xmlReaderForDoc(S("<r/>"), nullptr, nullptr, XML_PARSE_XINCLUDE);
    EXPECT_EQ(xmlTextReaderRelaxNGValidate(r, "schema.rng"), -1);
    EXPECT_EQ(xmlTextReaderSchemaValidate(r, "schema.xsd"), -1);
    // A null schema asks for no validation, so it succeeds where a named one fails.
    EXPECT_EQ(xmlTextReaderRelaxNGValidate(r, nullptr), 0);
    EXPECT_EQ(xmlTextReaderSchemaValidateCtxt(r, nullptr), 0);
    ASSERT_EQ(xmlTextReaderRead(r), 1);
    EXPECT_EQ(xmlTextReaderSchemaValidate(r, "schema.xsd"), -1);  // started
    EXPECT_EQ(xmlTextReaderIsValid(r), 0);
    xmlFreeTextReader(r);

    // Without XInclude processing an include element reads as an element.
    r = xmlReaderForDoc(S("<r xmlns:xi='http://www.w3.org/2001/XInclude'><xi:include href='x'/>"
                          "</r>"),
                        nullptr, nullptr, XML_PARSE_XINCLUDE);
    std::string names;
    while (xmlTextReaderRead(r) == 1) names += str(xmlTextReaderConstName(r)) + ";";
    EXPECT_EQ(names, "r;xi:include;r;");
    xmlFreeTextReader(r);
}

TEST(Reader, AllocationFailureLeaksNothing) {
    Quiet q;
    // The body runs many times with allocations failing, so each path must release what it
    // obtained. It returns early only when no reader was made, and a failed Read leaves the loop
    // like the end of the input and reaches the free below.
    SweepResult res = allocFailSweep([](size_t) {
        const char *doc = "<!DOCTYPE r [<!ENTITY e 'v'>]><r xmlns:p='urn:p' a='1'>t&e;<p:b/>"
                          "<!--c--></r>";
        xmlTextReaderPtr r = xmlReaderForDoc(S(doc), nullptr, nullptr, XML_PARSE_VALIDATE);
        if (!r) return;
        while (xmlTextReaderRead(r) == 1) {
            xmlFree(xmlTextReaderName(r));
            // The result belongs to the reader and isn't freed. The call is made only for the work
            // it causes inside.
            xmlTextReaderConstNamespaceUri(r);
            while (xmlTextReaderMoveToNextAttribute(r) == 1) xmlFree(xmlTextReaderValue(r));
        }
        xmlFreeTextReader(r);
    });
    // Makes sure that the sweep really went through many failure points, as a leak count of zero
    // would mean little otherwise.
    EXPECT_GT(res.runs, 20u);
    EXPECT_EQ(res.leakyRuns, 0u) << "first leak at " << res.firstLeak;

    // Past the first chunk, where nodes are freed and recycled behind the
    // cursor, and through the walker.
    std::string big = "<r>";
    // Sixty elements of 17 or 18 bytes make 1077 bytes with the root tags, so the input spans more
    // than two 512-byte chunks. The string is built outside the sweep.
    for (int i = 0; i < 60; ++i) big += "<e a='" + std::to_string(i) + "'>text</e>";
    big += "</r>";
    res = allocFailSweep([&](size_t) {
        xmlTextReaderPtr r = xmlReaderForMemory(big.data(), static_cast<int>(big.size()), nullptr,
                                                nullptr, 0);
        if (!r) return;
        while (xmlTextReaderRead(r) == 1) xmlTextReaderConstValue(r);
        xmlFreeTextReader(r);
        xmlDocPtr doc = xmlReadMemory(big.data(), static_cast<int>(big.size()), nullptr, nullptr, 0);
        if (!doc) return;
        // Making the walker may fail as well. The tree is freed in either case, since the walker
        // doesn't own it.
        if (xmlTextReaderPtr w = xmlReaderWalker(doc)) {
            while (xmlTextReaderRead(w) == 1) xmlTextReaderConstName(w);
            xmlFreeTextReader(w);
        }
        xmlFreeDoc(doc);
    });
    EXPECT_GT(res.runs, 40u);
    EXPECT_EQ(res.leakyRuns, 0u) << "first leak at " << res.firstLeak;
}

}  // namespace
