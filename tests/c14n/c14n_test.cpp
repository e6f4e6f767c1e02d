// Canonical XML beyond the W3C examples: the namespace axis edge cases,
// escaping and line ends, input encodings, node kinds outside the root,
// errors, output failures, deep trees, and the fixed point of
// canonicalize, parse, canonicalize.
#include <gtest/gtest.h>
#include <ostrel/ostrel.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "c14n_support.hpp"

using c14ntest::canon;
using c14ntest::dump;
using c14ntest::parse;

namespace {

// The loops over all modes run through these three values, and ParameterErrors counts on 3 and -1
// being none of them.
constexpr int k10 = XML_C14N_1_0, kExc = XML_C14N_EXCLUSIVE_1_0, k11 = XML_C14N_1_1;

// One row of the whole-document table. The rows fill the fields by position, so a field added or
// moved here means changing every row of kDocCases.
struct DocCase {
    // Becomes the last part of the GoogleTest test name, so it must be unique in its table and
    // made of letters and digits.
    const char *name;
    int mode;
    int comments;
    const char *inclusive;  // one prefix, or NULL
    const char *input;
    const char *expected;
};

class WholeDocument : public ::testing::TestWithParam<DocCase> {};

// canon parses, canonicalizes and frees the document. It hands back "<parse error>" or "<error>"
// when a step fails, so a failure shows up here as a mismatch against the expected bytes.
TEST_P(WholeDocument, GivesTheCanonicalBytes) {
    const DocCase &c = GetParam();
    // The prefix list is an array ended by a null pointer, hence the second element. With no
    // prefix in the row, a null list is passed instead of this array.
    xmlChar *incl[2] = {const_cast<xmlChar *>(BAD_CAST c.inclusive), nullptr};
    EXPECT_EQ(canon(c.input, c.mode, c.comments, c.inclusive ? incl : nullptr), c.expected);
}

// Inputs use single quotes and expected texts double quotes, because the canonical form rewrites
// them. In AttributesSortedByNamespaceThenName the declarations go by prefix (a, z), then the
// attributes without a namespace (a, b), then z:x before a:x, since u:a sorts before u:z. The
// greater-than sign is escaped in text but stays as it is in attribute values.
const DocCase kDocCases[] = {
    {"CommentsAndPIsOutsideTheRoot", k10, 1, nullptr,
     "<?xml version='1.0'?>\n<!--a--><?p x?>\n<r/>\n<?q?><!--b-->",
     "<!--a-->\n<?p x?>\n<r></r>\n<?q?>\n<!--b-->"},
    {"CommentsLeftOutWithoutTheOption", k10, 0, nullptr, "<!--a--><?p x?><r><!--in--></r><!--b-->",
     "<?p x?>\n<r></r>"},
    {"AttributeEscapes", k10, 0, nullptr, "<r b='x\"y' a='&#9;&#10;&#13;' c='&lt;&gt;&amp;'/>",
     "<r a=\"&#x9;&#xA;&#xD;\" b=\"x&quot;y\" c=\"&lt;>&amp;\"></r>"},
    {"TextEscapes", k10, 0, nullptr, "<r>a&gt;b&lt;c&amp;d\"'&#13;&#9;</r>",
     "<r>a&gt;b&lt;c&amp;d\"'&#xD;\t</r>"},
    {"LineEndsNormalizedInText", k10, 0, nullptr, "<r>a\r\nb\rc\n</r>", "<r>a\nb\nc\n</r>"},
    {"LineEndsInAttributesBecomeBlanks", k10, 0, nullptr, "<r a='x\r\ny\rz'/>", "<r a=\"x y z\"></r>"},
    {"CdataBecomesText", k10, 0, nullptr, "<r><![CDATA[<&>]]></r>", "<r>&lt;&amp;&gt;</r>"},
    {"PiAndCommentContentKeptButCr", k10, 1, nullptr, "<r><?p a<&>\"?><!--<&>--></r>",
     "<r><?p a<&>\"?><!--<&>--></r>"},
    {"DoctypeOmittedDefaultsApplied", k10, 0, nullptr,
     "<!DOCTYPE r [<!ATTLIST r d CDATA 'v'>]><r/>", "<r d=\"v\"></r>"},
    {"AttributesSortedByNamespaceThenName", k10, 0, nullptr,
     "<r xmlns:z='u:a' xmlns:a='u:z' z:x='1' a:x='2' b='3' a='4'/>",
     "<r xmlns:a=\"u:z\" xmlns:z=\"u:a\" a=\"4\" b=\"3\" z:x=\"1\" a:x=\"2\"></r>"},
    {"SuperfluousDeclarationDropped", k10, 0, nullptr,
     "<a xmlns:p='u:p'><b xmlns:p='u:p'><c xmlns:p='u:q'/></b></a>",
     "<a xmlns:p=\"u:p\"><b><c xmlns:p=\"u:q\"></c></b></a>"},
    {"DefaultUndeclared", k10, 0, nullptr, "<a xmlns='u:d'><b xmlns=''><c/></b></a>",
     "<a xmlns=\"u:d\"><b xmlns=\"\"><c></c></b></a>"},
    {"EmptyDefaultNeverDeclaredNotWritten", k10, 0, nullptr, "<a><b xmlns=''/></a>", "<a><b></b></a>"},
    {"ExclusiveDropsUnusedDeclarations", kExc, 0, nullptr,
     "<a xmlns:p='u:p' xmlns:q='u:q'><p:b q:x='1'/><c/></a>",
     "<a><p:b xmlns:p=\"u:p\" xmlns:q=\"u:q\" q:x=\"1\"></p:b><c></c></a>"},
    {"ExclusiveInclusivePrefix", kExc, 0, "q", "<a xmlns:p='u:p' xmlns:q='u:q'><p:b/></a>",
     "<a xmlns:q=\"u:q\"><p:b xmlns:p=\"u:p\"></p:b></a>"},
    {"ExclusiveSuperfluousNested", kExc, 0, nullptr, "<a xmlns:p='u:p'><p:b><p:c xmlns:p='u:p'/></p:b></a>",
     "<a><p:b xmlns:p=\"u:p\"><p:c></p:c></p:b></a>"},
    {"ExclusiveDefaultUndeclared", kExc, 0, nullptr, "<a xmlns='u:d'><b xmlns=''/></a>",
     "<a xmlns=\"u:d\"><b xmlns=\"\"></b></a>"},
    {"ExclusiveDefaultRequested", kExc, 0, "#default", "<a xmlns='u:d'><p:b xmlns:p='u:p'/></a>",
     "<a xmlns=\"u:d\"><p:b xmlns:p=\"u:p\"></p:b></a>"},
    {"Version11SameAsWholeDocument10", k11, 0, nullptr, "<a xml:base='x/' xml:id='i'><b xml:lang='en'/></a>",
     "<a xml:base=\"x/\" xml:id=\"i\"><b xml:lang=\"en\"></b></a>"},
};

// GoogleTest takes the case name from this function, so a failing row is reported by its name and
// not by its index.
INSTANTIATE_TEST_SUITE_P(Cases, WholeDocument, ::testing::ValuesIn(kDocCases),
                         [](const ::testing::TestParamInfo<DocCase> &i) { return std::string(i.param.name); });

// Document subsets chosen by an XPath node-set.
struct SetCase {
    const char *name;
    int mode;
    const char *input;
    const char *select;
    const char *expected;
};

// An empty fixture of its own, as the parameter type differs from that of WholeDocument.
class Subset : public ::testing::TestWithParam<SetCase> {};

// The node-set belongs to sel, and its nodes refer to the document, so both must live until dump
// has returned. The document is freed last.
TEST_P(Subset, GivesTheCanonicalBytes) {
    const SetCase &c = GetParam();
    xmlDocPtr doc = parse(c.input);
    ASSERT_NE(doc, nullptr);
    xmlXPathContextPtr xp = xmlXPathNewContext(doc);
    xmlXPathObjectPtr sel = xmlXPathEvalExpression(BAD_CAST c.select, xp);
    // An expression that gives a string, number or boolean has no node-set to pass on, so the
    // result type is checked before nodeSet is read.
    ASSERT_TRUE(sel && sel->type == XML_XPATH_NODESET);
    int ret = 0;
    EXPECT_EQ(dump(doc, sel->nodeSet, c.mode, nullptr, 0, &ret), c.expected);
    // dump gives an empty string on failure as well as for an empty result, so the return value is
    // checked on its own.
    EXPECT_GE(ret, 0);
    xmlXPathFreeObject(sel);
    xmlXPathFreeContext(xp);
    xmlFreeDoc(doc);
}

// The element c has no attributes, so whatever is written on it was inherited: xml:lang and xml:id
// from a, xml:space from b. The plain attribute k checks that names outside the xml prefix are not
// passed down.
const char kXmlAttrs[] = "<a xml:lang='en' xml:id='i1' k='v'><b xml:space='preserve'><c/></b></a>";

const SetCase kSetCases[] = {
    // The namespace node is written although its element is not.
    {"NamespaceNodeOfInvisibleElement", k10, "<a xmlns:p='u:p'><b/></a>", "//b/namespace::p",
     " xmlns:p=\"u:p\""},
    {"AttributeOfInvisibleElement", k10, "<a x='1'/>", "//@x", " x=\"1\""},
    // Orphan elements inherit the xml attributes of their ancestors in 1.0,
    // only xml:lang and xml:space in 1.1, nothing in the exclusive form.
    {"XmlAttributesInheritedBy10", k10, kXmlAttrs, "//c",
     "<c xml:id=\"i1\" xml:lang=\"en\" xml:space=\"preserve\"></c>"},
    {"XmlIdNotInheritedBy11", k11, kXmlAttrs, "//c", "<c xml:lang=\"en\" xml:space=\"preserve\"></c>"},
    {"NothingInheritedByExclusive", kExc, kXmlAttrs, "//c", "<c></c>"},
    {"NearestXmlAttributeWins", k10, "<a xml:lang='en'><b xml:lang='fr'><c/></b></a>", "//c",
     "<c xml:lang=\"fr\"></c>"},
    {"Base11ResolvedOverInvisibleAncestors", k11,
     "<a xml:base='http://h/x/'><b xml:base='y/'><c xml:base='z'/></b></a>", "//c | //c/@*",
     "<c xml:base=\"http://h/x/y/z\"></c>"},
    // An element outside the set whose parent declared a default: the
    // visible child must undeclare it.
    {"DefaultUndeclaredBelowInvisibleDeclaration", k10, "<a xmlns='u:d'><b/></a>",
     "/* | //*[local-name()='b'] | /*/namespace::*", "<a xmlns=\"u:d\"><b xmlns=\"\"></b></a>"},
    {"ExclusiveNamespaceOfInvisibleParent", kExc, "<p:a xmlns:p='u:p'><p:b/></p:a>",
     "//*[local-name()='b'] | //*[local-name()='b']/namespace::*", "<p:b xmlns:p=\"u:p\"></p:b>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Subset, ::testing::ValuesIn(kSetCases),
                         [](const ::testing::TestParamInfo<SetCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------

TEST(C14N, Utf16AndLatin1InputGiveUtf8) {
    // The text is written as UTF-8 here. The code point above U+FFFF is spelled as a character
    // reference, which is plain ASCII, so the loop below meets sequences of one or two bytes only
    // and needs no surrogate pairs.
    std::string u = "<?xml version='1.0' encoding='UTF-16'?><r a='\xc3\xa9'>\xc3\xbc&#x10000;</r>";
    // To UTF-16LE with a byte order mark (the text holds one astral code point).
    std::string le = "\xff\xfe";
    // Decodes one code point per turn and appends it low byte first. For example C3 A9 gives (3 <<
    // 6) | 0x29 = 0xE9, written as E9 00. A character of three or more UTF-8 bytes in the text
    // would be decoded wrongly.
    for (size_t i = 0; i < u.size();) {
        unsigned char c = static_cast<unsigned char>(u[i]);
        unsigned v;
        if (c < 0x80) v = c, i += 1;
        else v = ((c & 0x1F) << 6) | (u[i + 1] & 0x3F), i += 2;
        le += static_cast<char>(v & 0xFF), le += static_cast<char>(v >> 8);
    }
    // The string now holds zero bytes, which is fine because parse passes data and size and does
    // not rely on a terminator. U+10000 comes out as the four bytes F0 90 80 80.
    EXPECT_EQ(canon(le), "<r a=\"\xc3\xa9\">\xc3\xbc\xf0\x90\x80\x80</r>");
    // In ISO-8859-1 a byte equals its code point, so E9, E0 and FF become C3 A9, C3 A0 and C3 BF.
    EXPECT_EQ(canon("<?xml version='1.0' encoding='ISO-8859-1'?><r b='\xe9'>\xe0\xff</r>"),
              "<r b=\"\xc3\xa9\">\xc3\xa0\xc3\xbf</r>");
}

// Swallows the reports of errors that a test provokes. The last error is still recorded while this
// handler is set, which lastCode depends on. The handler outlives the test that sets it, so these
// tests put the null handler back at their end.
void quiet(void *, xmlErrorPtr) {}

// Code of the most recent error, or 0 if there is none. Call xmlResetLastError first, or an error
// of an earlier step may be read.
int lastCode() {
    const xmlError *e = xmlGetLastError();
    return e ? e->code : 0;
}

TEST(C14N, RelativeNamespaceFailsWithNothingReturned) {
    xmlSetStructuredErrorFunc(nullptr, quiet);
    // No element or attribute uses the prefix p, yet the exclusive mode must fail like the others,
    // although it would not write the declaration.
    for (int mode : {k10, kExc, k11}) {
        xmlDocPtr doc = parse("<a><b xmlns:p='rel/x'/></a>");
        ASSERT_NE(doc, nullptr);
        xmlResetLastError();
        // Starts as a non-null pointer so that the check below proves the failing call itself
        // stored null. It points to a literal and must not be freed.
        xmlChar *text = BAD_CAST "stale";
        EXPECT_EQ(xmlC14NDocDumpMemory(doc, nullptr, mode, nullptr, 0, &text), -1);
        EXPECT_EQ(text, nullptr);
        xmlFreeDoc(doc);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(C14N, ErrorsCarryTheirCodesAndTexts) {
    xmlSetStructuredErrorFunc(nullptr, quiet);
    // Options of 0 leave out entity substitution, so the second input keeps a reference node in
    // its tree, which the canonical form cannot hold.
    struct {
        const char *input;
        int options;
        int code;
        const char *message;
    } cases[] = {
        {"<a><b xmlns:p='rel'/></a>", 0, XML_C14N_RELATIVE_NAMESPACE,
         "Relative namespace UR is invalid here : rel\n"},
        {"<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", 0, XML_C14N_INVALID_NODE,
         "Node XML_ENTITY_REF_NODE is invalid here : processing node\n"},
    };
    for (auto &c : cases) {
        xmlDocPtr doc = xmlReadMemory(c.input, static_cast<int>(strlen(c.input)), "t.xml", nullptr, c.options);
        ASSERT_NE(doc, nullptr);
        // Clears whatever parsing may have recorded, so that lastCode below sees an error of the
        // canonicalization.
        xmlResetLastError();
        // The first report is the cause; the internal errors naming the
        // failing steps follow it.
        struct First {
            // Zero marks that no report has arrived yet; the handler tests this field to keep the
            // first one.
            int code = 0;
            std::string msg;
            int domain = 0;
        } first;
        // Set after parsing, so parser reports cannot take the place of the first one. It holds a
        // pointer to the local variable first and must be replaced before that goes out of scope,
        // which the call to set quiet again at the end of the turn does.
        xmlSetStructuredErrorFunc(&first, [](void *u, xmlErrorPtr e) {
            auto *f = static_cast<First *>(u);
            // Later reports are ignored once code is set. The message is copied into a string,
            // with a null message stored as empty.
            if (!f->code) f->code = e->code, f->msg = e->message ? e->message : "", f->domain = e->domain;
        });
        xmlChar *text = nullptr;
        EXPECT_EQ(xmlC14NDocDumpMemory(doc, nullptr, k10, nullptr, 0, &text), -1);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(first.code, c.code);
        EXPECT_EQ(first.domain, XML_DOMAIN_C14N);
        EXPECT_EQ(first.msg, c.message);
        // The last recorded error differs from the first: the cause comes first, then the internal
        // error of the step that gave up.
        EXPECT_EQ(lastCode(), XML_ERR_INTERNAL_ERROR);  // "processing docs children list"
        xmlSetStructuredErrorFunc(nullptr, quiet);
        xmlFreeDoc(doc);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(C14N, ParameterErrors) {
    xmlSetStructuredErrorFunc(nullptr, quiet);
    xmlDocPtr doc = parse("<r/>");
    xmlChar *text = nullptr;
    EXPECT_EQ(xmlC14NDocDumpMemory(nullptr, nullptr, k10, nullptr, 0, &text), -1);
    // 3 and -1 lie just outside the known modes, one on each side.
    EXPECT_EQ(xmlC14NDocDumpMemory(doc, nullptr, 3, nullptr, 0, &text), -1);
    EXPECT_EQ(xmlC14NDocDumpMemory(doc, nullptr, -1, nullptr, 0, &text), -1);
    EXPECT_EQ(text, nullptr);
    // Here the place for the result is missing, and in the next call the output stream is.
    EXPECT_EQ(xmlC14NDocDumpMemory(doc, nullptr, k10, nullptr, 0, nullptr), -1);
    EXPECT_EQ(xmlC14NExecute(doc, nullptr, nullptr, k10, nullptr, 0, nullptr), -1);

    // A stream with a converter is refused before anything is written.
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(xmlFindCharEncodingHandler("ISO-8859-1"));
    ASSERT_NE(buf, nullptr);
    xmlResetLastError();
    EXPECT_EQ(xmlC14NDocSaveTo(doc, nullptr, k10, nullptr, 0, buf), -1);
    EXPECT_EQ(lastCode(), XML_C14N_REQUIRES_UTF8);
    // The size shows that the refusal came before any output: not even the start of the root
    // element is in the buffer.
    EXPECT_EQ(xmlOutputBufferGetSize(buf), 0u);
    xmlOutputBufferClose(buf);
    xmlFreeDoc(doc);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

// A caller's callback: every node except the comment and attribute x.
int hideSome(void *, xmlNodePtr node, xmlNodePtr) {
    // Zero hides a node and any other value shows it. The type is tested before the name, so that
    // names are compared for attributes alone.
    if (node->type == XML_COMMENT_NODE) return 0;
    if (node->type == XML_ATTRIBUTE_NODE && !strcmp(reinterpret_cast<const char *>(node->name), "x")) return 0;
    return 1;
}

TEST(C14N, CallbackAndStreamForms) {
    xmlDocPtr doc = parse("<r x='1' y='2'><!--c-->t</r>");
    int ret = 0;
    // Comments are asked for with the argument 1, so it is the callback and not the option that
    // removes the comment here.
    EXPECT_EQ(c14ntest::execute(doc, hideSome, nullptr, k10, nullptr, 1, &ret), "<r y=\"2\">t</r>");
    EXPECT_GE(ret, 0);

    // Through a caller's write callback, in the pieces it chooses.
    std::string got;
    // The stream keeps the address of got, which must outlive it. Returning n tells the stream
    // that the whole piece was taken.
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(
        [](void *ctx, const char *b, int n) {
            static_cast<std::string *>(ctx)->append(b, static_cast<size_t>(n));
            return n;
        },
        nullptr, &got, nullptr);
    EXPECT_GE(xmlC14NDocSaveTo(doc, nullptr, k10, nullptr, 1, out), 0);
    // Closing the stream pushes out what is still buffered, so got is compared only after this
    // line.
    EXPECT_GT(xmlOutputBufferClose(out), 0);
    EXPECT_EQ(got, "<r x=\"1\" y=\"2\"><!--c-->t</r>");
    xmlFreeDoc(doc);
}

// The write callback refuses every piece with -1. The call has to pass that on as its own -1 and
// not report a byte count for output that went nowhere.
TEST(C14N, FailedWriteIsAFailure) {
    xmlSetStructuredErrorFunc(nullptr, quiet);
    xmlDocPtr doc = parse("<r>" + std::string(100000, 'x') + "</r>");
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(
        [](void *, const char *, int) { return -1; }, nullptr, nullptr, nullptr);
    EXPECT_EQ(xmlC14NDocSaveTo(doc, nullptr, k10, nullptr, 0, out), -1);
    xmlOutputBufferClose(out);
    xmlFreeDoc(doc);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(C14N, SaveToFile) {
    xmlDocPtr doc = parse("<r a='1'>t</r>");
    std::string path = std::string(OSTREL_BINARY_DIR) + "/c14n_save_test.xml";
    // The result is the number of bytes written: 9 for the start tag, 1 for the text and 4 for the
    // end tag make 14.
    EXPECT_EQ(xmlC14NDocSave(doc, nullptr, k10, nullptr, 0, path.c_str(), 0), 14);
    std::string got;
    ASSERT_TRUE(c14ntest::readFile(path, got));
    EXPECT_EQ(got, "<r a=\"1\">t</r>");
    // Compressed: the file reads back (through the compressed reader) as
    // the same canonical bytes.
    EXPECT_GT(xmlC14NDocSave(doc, nullptr, k10, nullptr, 0, path.c_str(), 9), 0);
    ASSERT_TRUE(c14ntest::readFile(path, got));
    ASSERT_GE(got.size(), 2u);
    // 1F 8B are the first two bytes of any gzip file, so this proves the file is compressed and
    // that the read below has something to unpack.
    EXPECT_EQ(got.substr(0, 2), "\x1f\x8b");
    xmlDocPtr back = xmlReadFile(path.c_str(), nullptr, 0);
    ASSERT_NE(back, nullptr);
    int ret = 0;
    EXPECT_EQ(dump(back, nullptr, k10, nullptr, 0, &ret), "<r a=\"1\">t</r>");
    xmlFreeDoc(back);
    std::remove(path.c_str());
    // Set just before the one call that is meant to fail, so that errors in the calls above are
    // still reported.
    xmlSetStructuredErrorFunc(nullptr, quiet);
    EXPECT_EQ(xmlC14NDocSave(doc, nullptr, k10, nullptr, 0, "/nonexistent-dir/x.xml", 0), -1);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeDoc(doc);
}

// Every allocation that fails makes the call fail, releases everything,
// and leaves no text; every run that completes gives the full output.
TEST(C14N, AllocationFailuresFailTheCall) {
    xmlSetStructuredErrorFunc(nullptr, quiet);
    // The document has namespaces, an entity and nested xml:base values, so that many different
    // steps allocate. The set selected below holds d but not its parent c, so version 1.1 must
    // also join their bases.
    xmlDocPtr doc = parse(
        "<!DOCTYPE a [<!ENTITY e 'v'>]><a xmlns='u:d' xmlns:p='u:p' xml:base='http://h/a/'>"
        "<p:b p:x='&e;' y='2' xml:lang='en'><c xml:base='d/'><d xml:base='e'/></c></p:b></a>");
    ASSERT_NE(doc, nullptr);
    xmlXPathContextPtr xp = xmlXPathNewContext(doc);
    // The expression uses the prefix p, so it must be registered before the evaluation.
    xmlXPathRegisterNs(xp, BAD_CAST "p", BAD_CAST "u:p");
    xmlXPathObjectPtr sel = xmlXPathEvalExpression(BAD_CAST "//p:b | //p:b/@* | //p:b/namespace::* | //d | //d/@*", xp);
    ASSERT_NE(sel, nullptr);
    for (int mode : {k10, kExc, k11}) {
        // The null set stands for the whole document; the second pass takes the subset.
        for (xmlNodeSetPtr set : {static_cast<xmlNodeSetPtr>(nullptr), sel->nodeSet}) {
            int refLen = 0;
            // The reference output is made before the sweep, while no allocation is made to fail.
            std::string ref = dump(doc, set, mode, nullptr, 1, &refLen);
            ASSERT_GE(refLen, 0);
            // The sweep calls this function again and again. A run has two permitted outcomes: an
            // error with a null text, or the complete reference bytes. Shortened output reported
            // as success would fail the comparison.
            auto result = ostrel::test::allocFailSweep([&](size_t n) {
                xmlChar *text = nullptr;
                int r = xmlC14NDocDumpMemory(doc, set, mode, nullptr, 1, &text);
                if (r < 0) {
                    EXPECT_EQ(text, nullptr);
                } else {
                    EXPECT_EQ(std::string(reinterpret_cast<char *>(text), r), ref) << "failure " << n;
                    xmlFree(text);
                }
            });
            // Without at least one run the checks inside the function would prove nothing.
            EXPECT_GT(result.runs, 0u);
            EXPECT_EQ(result.leakyRuns, 0u) << "first at " << result.firstLeak;
        }
    }
    xmlXPathFreeObject(sel);
    xmlXPathFreeContext(xp);
    xmlFreeDoc(doc);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

// The tree is built through the tree functions, without the parser. A walk that called itself once
// per level would need 100000 nested calls here and could exhaust the stack.
TEST(C14N, DeepTreeNeedsNoRecursion) {
    constexpr int kDepth = 100000;
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr cur = xmlNewDocNode(doc, nullptr, BAD_CAST "e", nullptr);
    xmlDocSetRootElement(doc, cur);
    // Declares p on the root without putting the root into that namespace, so the declaration is
    // unused and the exclusive form drops it.
    xmlNewNs(cur, BAD_CAST "u:p", BAD_CAST "p");
    // The root is already there, so the loop starts at 1 and ends with kDepth elements in all. cur
    // is left at the deepest one, which receives the text.
    for (int i = 1; i < kDepth; ++i) cur = xmlNewChild(cur, nullptr, BAD_CAST "e", nullptr);
    xmlNodeAddContent(cur, BAD_CAST "x");
    // This start tag is 17 characters long. The comparison below cuts off that many and puts a
    // bare start tag in their place for the exclusive form.
    std::string expected = "<e xmlns:p=\"u:p\">";
    for (int i = 1; i < kDepth; ++i) expected += "<e>";
    expected += "x";
    // Starts at 0, unlike the loop for the start tags, because the root has to be closed too.
    for (int i = 0; i < kDepth; ++i) expected += "</e>";
    for (int mode : {k10, kExc, k11}) {
        int ret = 0;
        std::string got = dump(doc, nullptr, mode, nullptr, 0, &ret);
        EXPECT_GE(ret, 0);
        // The exclusive form leaves the unused declaration out.
        EXPECT_EQ(got, mode == kExc ? "<e>" + expected.substr(17) : expected) << "mode " << mode;
    }
    xmlFreeDoc(doc);
}

// Entity references kept inside attribute values are substituted through
// the whole chain (here as long as the parser accepts one).
TEST(C14N, EntityChainInAttributeValue) {
    // Builds e0 to e6, where each entity after e0 holds just a reference to the one before it: e6
    // leads to e5 and so on down to e0, whose text is "end".
    std::string dtd = "<!DOCTYPE r [<!ENTITY e0 'end'>";
    for (int i = 1; i < 7; ++i)
        dtd += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
    dtd += "]>";
    // The options of 0 keep the reference in the attribute value, so canonicalization has to
    // follow the chain itself.
    xmlDocPtr doc = parse(dtd + "<r a='[&e6;]'/>", 0);
    ASSERT_NE(doc, nullptr);
    int ret = 0;
    EXPECT_EQ(dump(doc, nullptr, k10, nullptr, 0, &ret), "<r a=\"[end]\"></r>");
    xmlFreeDoc(doc);
}

// An entity made by hand to refer to itself: the chain is cut at the
// tree's depth limit and the call fails, rather than writing a value cut
// short (or never ending).
TEST(C14N, SelfReferringEntityInAttributeFails) {
    xmlSetStructuredErrorFunc(nullptr, quiet);
    xmlDocPtr doc = parse("<!DOCTYPE r [<!ENTITY e 'x'>]><r a='&e;'/>", 0);
    ASSERT_NE(doc, nullptr);
    xmlEntityPtr e = xmlGetDocEntity(doc, BAD_CAST "e");
    // The entity must already have its text child, as the reference is added behind it.
    ASSERT_TRUE(e && e->children);
    // The value of e is now "x" followed by e again, so expanding it has no natural end. This is
    // done on the tree because the parser would not accept such an entity.
    xmlAddChild(reinterpret_cast<xmlNodePtr>(e), xmlNewReference(doc, BAD_CAST "&e;"));
    xmlChar *text = nullptr;
    EXPECT_EQ(xmlC14NDocDumpMemory(doc, nullptr, k10, nullptr, 0, &text), -1);
    EXPECT_EQ(text, nullptr);
    xmlFreeDoc(doc);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

// Canonicalizing the canonical form again changes nothing, and the whole
// document gives the same bytes as the node-set of all its nodes.
TEST(C14N, CanonicalFormIsAFixedPoint) {
    std::vector<std::string> docs = {
        "<?xml version='1.0'?><!--c--><?pi x?><!DOCTYPE r [<!ATTLIST r d CDATA 'v'><!ENTITY e 'ent'>]>"
        "<r xmlns='u:d' xmlns:a='u:a' a:x='&#9;&#13;&#10;&e;'>t&gt;&#13;<a:b xmlns=''><c/></a:b>"
        "<![CDATA[<x>]]><?p?><!-- z --></r><!--after-->",
        "<a xml:lang='en' xml:base='http://x/'><b xmlns:p='u:p' p:y='1' z='2'><p:c xmlns:p='u:q'/></b></a>",
    };
    // A namespaces and attributes corpus in the manner of the benchmarks.
    std::string gen = "<root xmlns='urn:d' xmlns:a='urn:a' xmlns:b='urn:b'>";
    // Of the 200 items, every seventh declares a prefix c bound to one of three names (item 7 gets
    // urn:c1), and every fifth holds a child that undeclares the default namespace. That child
    // also carries a tab and a CR LF pair, which parsing turns into a blank and a single line
    // feed.
    for (int i = 0; i < 200; ++i) {
        gen += "<a:item b:n='" + std::to_string(i) + "' id='i" + std::to_string(i) + "'";
        if (i % 7 == 0) gen += " xmlns:c='urn:c" + std::to_string(i % 3) + "' c:k='&quot;&lt;'";
        gen += "><name>n &amp; " + std::to_string(i) + "</name>";
        if (i % 5 == 0) gen += "<b:x xmlns='' q='\t'>\r\n</b:x>";
        gen += "</a:item>\n";
    }
    docs.push_back(gen + "</root>");
    std::string inputs = std::string(OSTREL_TESTDATA_DIR) + "/c14n/santuario/org/apache/xml/security/c14n/";
    for (const char *f : {"in/31_input.xml", "in/32_input.xml", "in/33_input.xml", "in/34_input.xml",
                          "in/36_input.xml", "in/38_input.xml", "inExcl/example2_2_3.xml",
                          "inExcl/example2_4.xml"}) {
        std::string text;
        // A file that cannot be read is left out without failing, so the built-in documents are
        // tested even where the test data is absent.
        if (c14ntest::readFile(inputs + f, text)) docs.push_back(text);
    }
    for (const std::string &d : docs) {
        // The name passed is the directory of the inputs, with its closing slash, so relative
        // references in a document resolve against it.
        xmlDocPtr doc = xmlReadMemory(d.data(), static_cast<int>(d.size()), inputs.c_str(), nullptr,
                                      XML_PARSE_DEFAULT_ATTRS | XML_PARSE_SUBST_ENTITIES | XML_PARSE_NO_WARNINGS |
                                          XML_PARSE_NO_ERRORS);
        ASSERT_NE(doc, nullptr) << d.substr(0, 80);
        xmlXPathContextPtr xp = xmlXPathNewContext(doc);
        // Three parts are needed because attributes and namespace nodes are not reached by the
        // child steps of the first part. The set holds comments too, so the comments argument
        // still decides whether they are written.
        xmlXPathObjectPtr all = xmlXPathEvalExpression(BAD_CAST "//. | //@* | //namespace::*", xp);
        ASSERT_TRUE(all && all->nodeSet);
        for (int mode : {k10, kExc, k11}) {
            for (int comments : {0, 1}) {
                int r1 = 0, r2 = 0;
                std::string once = dump(doc, nullptr, mode, nullptr, comments, &r1);
                ASSERT_GE(r1, 0);
                // canon parses the output anew. The output has no document type, so defaults and
                // entities must already be written out in it for the second pass to give the same
                // bytes.
                EXPECT_EQ(canon(once, mode, comments), once) << "mode " << mode << " in " << d.substr(0, 60);
                EXPECT_EQ(dump(doc, all->nodeSet, mode, nullptr, comments, &r2), once)
                    << "mode " << mode << " in " << d.substr(0, 60);
            }
        }
        xmlXPathFreeObject(all);
        xmlXPathFreeContext(xp);
        xmlFreeDoc(doc);
    }
}

// The same fixed point over the differential test's corpora: its
// generated documents (when the build has made them) and the XML files
// under /usr/share.  In CI the documents up to 32 KB, with comments kept;
// OSTREL_C14N_FULL=1 takes every document, with and without comments.
std::vector<std::string> xmlFilesUnder(const std::string &root) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    // A missing root sets ec, so the loop is skipped and the list is empty. An error while moving
    // on ends the walk with the files found so far.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path &p = it->path();
        // is_regular_file follows links, so links are ruled out separately; otherwise one file
        // could be taken under several names. Any path with ".limit." in it is left out.
        if (p.extension() == ".xml" && it->is_regular_file(ec) && !it->is_symlink(ec) &&
            p.string().find(".limit.") == std::string::npos)
            out.push_back(p.string());
    }
    // Directory order is not fixed, so the list is sorted to make runs and their failures
    // repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(C14N, FixedPointOverTheDifferentialCorpora) {
    const char *full = std::getenv("OSTREL_C14N_FULL");
    // Unset, empty or starting with 0 means the short run; any other value takes everything.
    bool everything = full && *full && *full != '0';
    std::vector<std::string> files = xmlFilesUnder(std::string(OSTREL_BINARY_DIR) + "/tests/differential-corpus");
    for (const std::string &f : xmlFilesUnder("/usr/share")) files.push_back(f);
    if (files.empty()) GTEST_SKIP() << "no corpus";
    xmlSetStructuredErrorFunc(nullptr, quiet);
    size_t checked = 0;
    for (const std::string &path : files) {
        std::string text;
        // The limit is 32768 bytes and a file of exactly that size is still taken.
        if (!c14ntest::readFile(path, text) || (!everything && text.size() > 32 * 1024)) continue;
        // Only documents read without any error, as XML 1.0.
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        // Reading through a context of our own gives access to its wellFormed and nsWellFormed
        // flags, which the document does not carry. They must be read before the context is freed;
        // the document stays valid after that.
        xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), path.c_str(),
                                          nullptr, XML_PARSE_SUBST_ENTITIES | XML_PARSE_DEFAULT_ATTRS | XML_PARSE_NO_NETWORK |
                                                       XML_PARSE_NO_WARNINGS | XML_PARSE_NO_ERRORS);
        bool clean = doc && ctxt->wellFormed && ctxt->nsWellFormed &&
                     (!doc->version || !std::strcmp(reinterpret_cast<const char *>(doc->version), "1.0"));
        xmlFreeParserCtxt(ctxt);
        if (!clean) {
            xmlFreeDoc(doc);
            continue;
        }
        ++checked;
        for (int mode : {k10, kExc, k11}) {
            for (int comments : {1, 0}) {
                // In the short run this leaves one pass per mode, the one with comments.
                if (!comments && !everything) continue;
                int r = 0;
                std::string once = dump(doc, nullptr, mode, nullptr, comments, &r);
                if (r < 0) continue;  // a relative namespace name, say
                // No defaults or entity substitution are asked for: canonical text has no document
                // type, so there is nothing to apply.
                xmlDocPtr back = xmlReadMemory(once.data(), static_cast<int>(once.size()), "canon.xml", nullptr,
                                               XML_PARSE_NO_NETWORK | XML_PARSE_NO_WARNINGS | XML_PARSE_NO_ERRORS);
                ASSERT_NE(back, nullptr) << path << " mode " << mode;
                int r2 = 0;
                EXPECT_EQ(dump(back, nullptr, mode, nullptr, comments, &r2), once) << path << " mode " << mode;
                xmlFreeDoc(back);
            }
        }
        xmlFreeDoc(doc);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    // Files were found but none passed the filter above: that counts as a failure, whereas finding
    // no files at all skips the test.
    EXPECT_GT(checked, 0u);
}

}  // namespace
