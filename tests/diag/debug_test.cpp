// Tree dumps and the consistency checker: golden dumps, the string and
// indentation rules, directory-style listings, trees broken by hand, and a
// tree 100,000 levels deep.
#include <gtest/gtest.h>
#include <ostrel/ostrel.h>

#include "alloc_fail.hpp"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What a dump function writes, captured through a memory stream.
std::string capture(const std::function<void(FILE *)> &fn) {
    // The stream is closed before the buffer is read, because open_memstream settles the pointer
    // and the length only on a flush or a close. The buffer then belongs to this function, which
    // copies it by length and frees it.
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    fn(f);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// Holds its own copy of the text, so a report stays usable after the handler has returned.
struct Report {
    int code;
    std::string message;
};

// Collects the checker's reports for the life of the object.
class Reports {
public:
    // The handler keeps a raw pointer to this object, so it must not be copied or moved while
    // registered. The destructor clears the handler instead of restoring an earlier one, so two
    // live objects would disturb each other; the tests below keep theirs in separate scopes.
    Reports() { xmlSetStructuredErrorFunc(this, collect); }
    ~Reports() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    std::vector<Report> list;
    // Both the code and the whole text must match, down to a trailing newline where the message
    // has one.
    bool has(int code, const std::string &message) const {
        for (const Report &r : list)
            if (r.code == code && r.message == message) return true;
        return false;
    }

private:
    // Errors from other domains are dropped, which lets a test compare the size of the list with
    // the count the checker returns. A null message becomes an empty string, since a std::string
    // cannot be built from a null pointer.
    static void collect(void *self, xmlErrorPtr e) {
        if (e->domain == XML_DOMAIN_CHECK)
            static_cast<Reports *>(self)->list.push_back({e->code, e->message ? e->message : ""});
    }
};

// The length comes from strlen, so the text must be zero-terminated. The name given here is what
// the dumps show as URL=t.xml. The caller frees the result, which is null when parsing fails.
xmlDocPtr parse(const char *text, int options = 0) {
    return xmlReadMemory(text, static_cast<int>(std::strlen(text)), "t.xml", nullptr, options);
}

// One document with every node kind, a DTD and an entity.
const char kEveryKind[] =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
    "<!DOCTYPE r [\n<!ELEMENT r (a|b)*>\n<!ELEMENT a (#PCDATA|b)*>\n<!ELEMENT b EMPTY>\n"
    "<!ATTLIST a t (x|y|z|v|w|s) 'x' u CDATA #REQUIRED>\n<!ENTITY e 'ent text'>\n]>\n"
    "<!--c--><?pi data?><r xmlns:p='u:p' xmlns='u:d'><a u='1' p:q='&#233;' xml:lang='en'>"
    "text &e; more<![CDATA[cd]]></a><b/></r>";

// Attribute t declares six values, of which the dump prints five and an ellipsis, and the
// character &#233; appears as its two UTF-8 bytes, #C3#A9. No parser option asks for entity
// substitution, so the reference to e stays a node of its own and splits the text around it into
// two nodes.
const char kEveryKindDump[] =
    "DOCUMENT\n"
    "version=1.0\n"
    "encoding=UTF-8\n"
    "URL=t.xml\n"
    "standalone=true\n"
    "namespace xml href=http://www.w3.org/XML/1998/namespace\n"
    "  DTD(r)\n"
    "    ELEMDECL(r), ELEMENT (a | b)*\n"
    "    ELEMDECL(a), MIXED (#PCDATA | b)*\n"
    "    ELEMDECL(b), EMPTY\n"
    "    ATTRDECL(t) for a ENUMERATION (x|y|z|v|w...)\"x\"\n"
    "    ATTRDECL(u) for a CDATA REQUIRED\n"
    "    ENTITYDECL(e), internal\n"
    "     content=ent text\n"
    "      TEXT compact\n"
    "        content=ent text\n"
    "  COMMENT\n"
    "    content=c\n"
    "  PI pi\n"
    "    content=data\n"
    "  ELEMENT r\n"
    "    namespace p href=u:p\n"
    "    default namespace href=u:d\n"
    "    ELEMENT a\n"
    "      ATTRIBUTE u\n"
    "        TEXT interned\n"
    "          content=1\n"
    "      ATTRIBUTE q\n"
    "        TEXT\n"
    "          content=#C3#A9\n"
    "      ATTRIBUTE lang\n"
    "        TEXT interned\n"
    "          content=en\n"
    "      TEXT compact\n"
    "        content=text \n"
    "      ENTITY_REF(e)\n"
    "        INTERNAL_GENERAL_ENTITY e\n"
    "        content=ent text\n"
    "      TEXT compact\n"
    "        content= more\n"
    "      CDATA_SECTION\n"
    "        content=cd\n"
    "    ELEMENT b\n";

TEST(Dump, GoldenDocument) {
    xmlDocPtr doc = parse(kEveryKind);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(capture([&](FILE *f) { xmlDebugDumpDocument(f, doc); }), kEveryKindDump);
    EXPECT_EQ(xmlDebugCheckDocument(nullptr, doc), 0);

    // The DTD on its own, at depth 1; the head alone.
    std::string dtd = capture([&](FILE *f) { xmlDebugDumpDTD(f, doc->intSubset); });
    // Dumped alone, the DTD line has no indent and its declarations have two blanks, against two
    // and four inside the document. The 36 bytes are the 7 of the first line and 29 of the second,
    // which stops just before the closing parenthesis.
    EXPECT_EQ(dtd.substr(0, 36), "DTD(r)\n  ELEMDECL(r), ELEMENT (a | b");
    // The expected head is cut from the golden text: its full length less the length of the part
    // that starts at the DTD line. A change to the head lines above therefore needs no second edit
    // here.
    EXPECT_EQ(capture([&](FILE *f) { xmlDebugDumpDocumentHead(f, doc); }),
              std::string(kEveryKindDump).substr(0, std::strlen(kEveryKindDump) -
                                                        std::strlen(std::strstr(kEveryKindDump, "  DTD(r)"))));
    EXPECT_EQ(capture([&](FILE *f) { xmlDebugDumpEntities(f, doc); }),
              "DOCUMENT\nEntities in internal subset\ne : INTERNAL GENERAL, \n orig \"ent text\"\n"
              " content \"ent text\"\nNo entities in external subset\n");

    // The node dumps carry no text annotations; the list dump walks siblings.
    xmlNodePtr a = xmlDocGetRootElement(doc)->children;
    // Depth 2 puts four blanks before the node's line and six before its content.
    EXPECT_EQ(capture([&](FILE *f) { xmlDebugDumpOneNode(f, a->children, 2); }),
              "    TEXT\n      content=text \n");
    EXPECT_EQ(capture([&](FILE *f) { xmlDebugDumpAttr(f, a->properties, 0); }),
              "ATTRIBUTE u\n  TEXT\n    content=1\n");
    // The walk starts at b, which is the last child of r, so the list has a single entry.
    EXPECT_EQ(capture([&](FILE *f) { xmlDebugDumpNodeList(f, a->next, 0); }), "ELEMENT b\n");
    xmlFreeDoc(doc);
}

// Tab, newline and carriage return each turn into a blank, and a byte outside ASCII into # and two
// hex digits. The last two rows bracket the length limit: 40 digits come out whole, while 45 are
// cut to the first 40 and followed by three dots.
TEST(Dump, StringRule) {
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a\tb\nc\rd e", "a b c d e"},
        {"\xc3\xa9t\xc3\xa9", "#C3#A9t#C3#A9"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890123456789"},
        {"012345678901234567890123456789012345678901234", "0123456789012345678901234567890123456789..."},
    };
    for (auto &c : cases)
        EXPECT_EQ(capture([&](FILE *f) { xmlDebugDumpString(f, BAD_CAST c.in); }), c.out) << c.in;
    EXPECT_EQ(capture([](FILE *f) { xmlDebugDumpString(f, nullptr); }), "(NULL)");
}

TEST(Dump, IndentationStopsAtOneHundredBlanks) {
    xmlDocPtr doc = parse("<r/>");
    xmlNodePtr r = xmlDocGetRootElement(doc);
    // Each level adds two blanks up to the limit: depth 3 gives 6 and depth 49 gives 98, depth 50
    // reaches 100 exactly, and depth 60 stays there instead of giving 120.
    for (int depth : {0, 3, 49, 50, 60}) {
        std::string expected(depth == 0 ? 0 : depth < 50 ? 2 * depth : 100, ' ');
        EXPECT_EQ(capture([&](FILE *f) { xmlDebugDumpOneNode(f, r, depth); }), expected + "ELEMENT r\n")
            << depth;
    }
    xmlFreeDoc(doc);
}

TEST(Dump, NullArguments) {
    EXPECT_EQ(capture([](FILE *f) { xmlDebugDumpDocument(f, nullptr); }), "DOCUMENT == NULL !\n");
    EXPECT_EQ(capture([](FILE *f) { xmlDebugDumpDTD(f, nullptr); }), "DTD is NULL\n");
    EXPECT_EQ(capture([](FILE *f) { xmlDebugDumpNode(f, nullptr, 1); }), "  node is NULL\n");
    EXPECT_EQ(capture([](FILE *f) { xmlLsOneNode(f, nullptr); }), "NULL\n");
    // These four print nothing without a stream (and must not crash).
    xmlDebugDumpAttr(nullptr, nullptr, 0);
    xmlDebugDumpAttrList(nullptr, nullptr, 0);
    xmlDebugDumpOneNode(nullptr, nullptr, 0);
    xmlDebugDumpEntities(nullptr, nullptr);
    EXPECT_STREQ(xmlBoolToText(1), "True");
    EXPECT_STREQ(xmlBoolToText(0), "False");
}

// For an element, the second column tells of attributes, the third of namespace declarations, and
// the number counts children: r has four. For text, comment, CDATA and processing instruction
// nodes the number is the length of the content. The long text has 46 bytes and is shown up to
// byte 40, followed by three dots.
TEST(Ls, OneLinePerNode) {
    xmlDocPtr doc = parse("<r xmlns:p='u:p' a='1'><p:e>some text that is rather long, more than forty</p:e>"
                          "<!--c--><?t d?><![CDATA[xy]]></r>");
    xmlNodePtr r = xmlDocGetRootElement(doc);
    auto ls = [](xmlNodePtr n) { return capture([&](FILE *f) { xmlLsOneNode(f, n); }); };
    EXPECT_EQ(ls(r), "-an        4 r\n");
    xmlNodePtr e = r->children;
    EXPECT_EQ(ls(e), "---        1 p:e\n");
    EXPECT_EQ(ls(e->children), "t--       46 some text that is rather long, more than...\n");
    EXPECT_EQ(ls(e->next), "c--        1 \n");
    EXPECT_EQ(ls(e->next->next), "p--        1 t\n");
    EXPECT_EQ(ls(e->next->next->next), "C--        2 \n");
    // A namespace, an attribute and the document go through the same function by a cast, so it has
    // to tell them apart by their type field. The namespace line has one flag letter where the
    // others have three columns.
    EXPECT_EQ(ls(reinterpret_cast<xmlNodePtr>(r->nsDefs)), "n        1 p -> u:p\n");
    EXPECT_EQ(ls(reinterpret_cast<xmlNodePtr>(r->properties)), "a--        1 a\n");
    EXPECT_EQ(ls(reinterpret_cast<xmlNodePtr>(doc)), "d--        1 \n");
    xmlDocPtr plain = parse("<q a='1'/>");
    EXPECT_EQ(ls(xmlDocGetRootElement(plain)), "-a-        0 q\n");
    xmlFreeDoc(plain);
    EXPECT_EQ(xmlLsCountNode(nullptr), 0);
    xmlFreeDoc(doc);
}

// Trees broken by hand: each fault is reported with its code and text.
// Each breaker returns what mends the tree again, so that it can be freed.
using Mend = std::function<void()>;

// The closure refers to the field itself, so the node must still exist when it is called. Both
// arguments have to deduce the same T, which is why some callers below cast a null pointer or a
// string first.
template <typename T>
Mend set(T &field, T value) {
    T old = field;
    field = value;
    return [&field, old] { field = old; };
}

TEST(Check, TreesBrokenByHand) {
    xmlDocPtr other = xmlNewDoc(BAD_CAST "1.0");
    // Static storage lets a lambda without captures name the array, and its address cannot lie in
    // a document's dictionary.
    static xmlChar outside[] = "outside";
    // A breaker changes a single pointer. NamespaceOutsideScope gives c the namespace q that only
    // its sibling a declares; NamespaceShadowed gives b the p of r, although b declares a p of its
    // own that hides it.
    struct Fault {
        const char *name;
        std::function<Mend(xmlNodePtr r)> breakIt;
        int code;
        const char *message;
    } faults[] = {
        // r (declares p): a (declares q), b (declares p), c; attributes x and y.
        {"WrongParent", [](xmlNodePtr r) { return set(r->children->parent, r->children->next); }, 5029,
         "Node next->prev : forward link wrong\n"},
        {"WrongDoc", [&](xmlNodePtr r) { return set(r->children->doc, other); }, 5017,
         "Node doc differs from parent's one\n"},
        {"NoPrevNotFirst", [](xmlNodePtr r) { return set(r->children->next->prev, static_cast<xmlNodePtr>(nullptr)); },
         5018, "Node has no prev and not first of parent list\n"},
        {"PrevBackLink", [](xmlNodePtr r) { return set(r->children->next->prev, r->children->next->next); }, 5019,
         "Node prev->next : back link wrong\n"},
        {"NotLast", [](xmlNodePtr r) { return set(r->last, r->children); }, 5020,
         "Node has no next and not last of parent list\n"},
        {"NamespaceOutsideScope", [](xmlNodePtr r) { return set(r->children->next->next->ns, r->children->nsDefs); },
         5031, "Reference to namespace 'q' not on ancestor\n"},
        {"NamespaceShadowed", [](xmlNodePtr r) { return set(r->children->next->ns, r->nsDefs); }, 5030,
         "Reference to namespace 'p' not in scope\n"},
        {"AttrNotFirst", [](xmlNodePtr r) { return set(r->properties->next->prev, static_cast<xmlAttrPtr>(nullptr)); },
         5018, "Attr has no prev and not first of attr list\n"},
        {"NameOutsideDictionary",
         [](xmlNodePtr r) { return set(r->children->next->next->name, static_cast<const xmlChar *>(outside)); },
         5035, "Name is not from the document dictionary 'outside'"},
    };
    for (auto &fault : faults) {
        xmlDocPtr doc = parse("<r xmlns:p='u:p' x='1' y='2'><a xmlns:q='u:q'/><b xmlns:p='u:b'/><c/></r>");
        ASSERT_NE(doc, nullptr);
        {
            Reports clean;
            // The fresh tree must give no report before it is broken, so that what follows can be
            // put down to the breaker.
            EXPECT_EQ(xmlDebugCheckDocument(nullptr, doc), 0) << fault.name;
        }
        Mend mend = fault.breakIt(xmlDocGetRootElement(doc));
        {
            Reports reports;
            // One wrong pointer may upset several checks, so the count is only bounded from below,
            // but it must agree with the number of reports delivered.
            int n = xmlDebugCheckDocument(nullptr, doc);
            EXPECT_GE(n, 1) << fault.name;
            EXPECT_EQ(static_cast<size_t>(n), reports.list.size()) << fault.name;
            EXPECT_TRUE(reports.has(fault.code, fault.message)) << fault.name;
        }
        if (fault.code != 5035) {
            // The dump runs the same checks (the name checks are the
            // checker's own).
            Reports reports;
            // The dump's text is thrown away; only the reports raised along the way matter here.
            capture([&](FILE *f) { xmlDebugDumpDocument(f, doc); });
            EXPECT_TRUE(reports.has(fault.code, fault.message)) << fault.name;
        }
        // Mending has to come before the free, which follows the same links.
        mend();
        xmlFreeDoc(doc);
    }
    xmlFreeDoc(other);
}

TEST(Check, MisplacedDocumentNode) {
    xmlDocPtr doc = parse("<r/>");
    Reports reports;
    // An element is passed off as a document. The checker has to go by the node's type, and
    // reports this one problem and no other.
    EXPECT_EQ(xmlDebugCheckDocument(nullptr, reinterpret_cast<xmlDocPtr>(xmlDocGetRootElement(doc))), 1);
    EXPECT_TRUE(reports.has(5000, "Misplaced ELEMENT node\n"));
    xmlFreeDoc(doc);
}

// The walk's only allocation is its stack; when it fails, the part left
// unseen is itself reported, so the checker never claims a tree clean
// that it did not check.
TEST(Check, AllocationFailureIsAProblem) {
    xmlDocPtr doc = parse("<r><a><b>t</b></a><c/></r>");
    std::vector<int> counts;
    // A handler that does nothing keeps the expected reports off the error output during the
    // sweep.
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    // The document is parsed outside the sweep, so the failures hit the checker's own allocations.
    // The callback runs once per failure and once more with none, hence one count more than there
    // are failing runs, and a last count of zero.
    auto result = ostrel::test::allocFailSweep([&](size_t) { counts.push_back(xmlDebugCheckDocument(nullptr, doc)); });
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    ASSERT_EQ(counts.size(), result.runs + 1);
    EXPECT_GT(result.runs, 0u);
    for (size_t i = 0; i < result.runs; ++i) EXPECT_GE(counts[i], 1) << "failure " << i + 1;
    EXPECT_EQ(counts.back(), 0);
    EXPECT_EQ(result.leakyRuns, 0u);
    xmlFreeDoc(doc);
}

TEST(Check, DeepTreeIsDumpedAndChecked) {
    constexpr int kDepth = 100000;
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr cur = xmlNewDocNode(doc, nullptr, BAD_CAST "e", nullptr);
    xmlDocSetRootElement(doc, cur);
    // The root is the first level, so the loop adds 99,999 more. Elements made at an odd step get
    // a text child ahead of their element child, so the walk meets siblings as well as depth.
    for (int i = 1; i < kDepth; ++i) cur = xmlNewChild(cur, nullptr, BAD_CAST "e", BAD_CAST(i % 2 ? "t" : nullptr));
    EXPECT_EQ(xmlDebugCheckDocument(nullptr, doc), 0);
    FILE *sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    xmlDebugDumpDocument(sink, doc);
    xmlDebugDumpNode(sink, xmlDocGetRootElement(doc), 0);
    std::fclose(sink);
    // The deepest lines stay at 100 blanks.
    std::string tail = capture([&](FILE *f) { xmlDebugDumpNode(f, cur->parent, 70); });
    // Depth 70 would ask for 140 blanks. The 110 bytes compared are the 100 allowed and the 10 of
    // the element's line.
    EXPECT_EQ(tail.substr(0, 110), std::string(100, ' ') + "ELEMENT e\n");
    xmlFreeDoc(doc);
}

}  // namespace
