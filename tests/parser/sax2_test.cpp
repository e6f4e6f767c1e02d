// The SAX2 tree builder driven directly: a hand-made parser context
// receives the events the grammar would send, and the tree it builds is
// compared with the expected one.
#include <gtest/gtest.h>
#include <ostrel/dict.h>
#include <ostrel/entities.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstdint>
#include <deque>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "reports.hpp"
#include "tree/tree.hpp"

namespace {

using ostrel::test::AllocFailHooks;
using ostrel::test::allocFailSweep;

// The cast copies nothing, so the result lives as long as the argument. Nearly all callers pass
// literals; Ctx passes strings it holds in `keep`.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Null becomes "<null>" because building a std::string from a null pointer is undefined; a missing
// name or content then shows up as a readable mismatch.
std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "<null>"; }

using ostrel::test::Reports;

// An attribute of a namespaced start tag, its value followed by a quote
// as it would be in the input window (or terminated, when copied).
struct Att {
    const char *local;
    const char *prefix;
    const char *uri;
    std::string value;
    // Decides what follows the value in memory: the value 1 is stored as 1" when false, and as 1
    // with its terminating zero when true. The end pointer handed to the builder is the same in
    // both cases.
    bool copied = false;
};

// A parser context set up as the grammar sets it before the first event.
struct Ctx {
    xmlParserCtxt c;
    xmlSAXHandler sax;
    xmlParserInput in;
    // push_back on a deque leaves the existing strings where they are. A vector could move them on
    // growth, and the characters of short strings sit inside the string object, so pointers
    // already handed to the builder would dangle.
    std::deque<std::string> keep;  // stable addresses

    // The context ends up pointing at its own members `sax` and `in` and at itself, so a Ctx must
    // not be copied or moved; the tests build it in place.
    explicit Ctx(int options = 0, bool dictNames = true) {
        // Clearing comes first: all the fields not set below must read as null or 0, and
        // xmlSAXVersion fills a table that starts out empty.
        std::memset(&c, 0, sizeof c);
        std::memset(&sax, 0, sizeof sax);
        std::memset(&in, 0, sizeof in);
        xmlSAXVersion(&sax, 2);
        c.saxHandler = &sax;
        c.userData = &c;
        c.dict = xmlDictCreate();
        c.dictNames = dictNames;
        c.options = options;
        c.wellFormed = 1;
        c.valid = 1;
        c.standalone = -1;
        // A literal, which is why the destructor does not free this field.
        c.xmlVersion = X("1.0");
        c.input = &in;
        c.inputCharset = 1;
        c.recordLineNumbers = 1;
        in.line = 1;
        in.column = 1;
    }
    ~Ctx() {
        // A hand-made context: what xmlFreeParserCtxt would let go of.
        ostrel::tree::pool::release(&c);
        // Null when a test never started a document, which xmlFreeDoc accepts. The document goes
        // before the dictionary because its names and short texts can point into it.
        xmlFreeDoc(c.document);
        // Frees just the array; the nodes it lists belong to the tree. Tests that leave elements
        // open, such as the depth limit one, rely on this.
        xmlFree(c.nodeStack);
        xmlDictFree(c.dict);
        xmlResetError(&c.lastError);
    }
    xmlDocPtr doc() { return c.document; }
    // Equal strings give the same pointer for as long as the dictionary lives, so tests can
    // compare a node's name with D("root") by address. The length -1 means up to the terminating
    // zero.
    const xmlChar *D(const char *s) { return xmlDictLookup(c.dict, X(s), -1); }

    void startDoc() { xmlSAX2StartDocument(&c); }
    // `ns` is a flat list of prefix and URI pairs, with a null prefix for the default namespace.
    // `defaulted` says how many attributes at the end of `atts` stand for DTD defaults rather than
    // ones written in the tag.
    void start(const char *local, const char *prefix = nullptr, const char *uri = nullptr,
               std::vector<const char *> ns = {}, std::vector<Att> atts = {}, int defaulted = 0) {
        std::vector<const xmlChar *> nsv;
        for (const char *s : ns) nsv.push_back(s ? D(s) : nullptr);
        std::vector<const xmlChar *> av;
        for (Att &a : atts) {
            // The string goes into `keep` before its address is taken, since the builder gets raw
            // pointers to it.
            keep.push_back(a.value + (a.copied ? std::string() : std::string("\"")));
            const std::string &v = keep.back();
            av.push_back(D(a.local));
            av.push_back(a.prefix ? D(a.prefix) : nullptr);
            av.push_back(a.uri ? D(a.uri) : nullptr);
            av.push_back(X(v.c_str()));
            // An attribute takes five slots: local name, prefix, URI, value start and value end.
            // The end pointer carries the length, because a value followed by a quote has no
            // terminator of its own.
            av.push_back(X(v.c_str()) + a.value.size());
        }
        // Two entries of `ns` make one declaration, so {nullptr, "urn:d", "p", "urn:p"} is passed
        // as a count of 2. The names are interned first, as the tests on name pointers expect.
        xmlSAX2StartElementNs(&c, D(local), prefix ? D(prefix) : nullptr, uri ? D(uri) : nullptr,
                              int(ns.size() / 2), nsv.data(), int(atts.size()), defaulted,
                              av.data());
    }
    // Null names are enough here: the builder closes the element that is current, so calls must
    // pair up with start() from the inside out.
    void end() { xmlSAX2EndElementNs(&c, nullptr, nullptr, nullptr); }
    // Character data followed in the input by `after` (a tag by default).
    void text(const std::string &s, const char *after = "<a") {
        // The length passed on leaves out `after`: text("ab") stores ab<a and sends length 2. The
        // extra bytes are there for the builder to look ahead at, and tests vary them to steer how
        // short text is stored.
        keep.push_back(s + after);
        xmlSAX2Characters(&c, X(keep.back().c_str()), int(s.size()));
    }
};

// A compact rendering of a subtree: name{ns}[attrs](children).
std::string dump(const xmlNode *n);
// Also used for attribute values, which are child lists of their own: a value holding a reference
// prints as several items, such as '1&2',&e;.
std::string dumpList(const xmlNode *n) {
    std::string out;
    for (; n; n = n->next) {
        if (!out.empty()) out += ",";
        out += dump(n);
    }
    return out;
}
std::string dump(const xmlNode *n) {
    switch (n->type) {
    case XML_ELEMENT_NODE: {
        std::string out = S(n->name);
        // A default namespace prints as {urn:d} and a prefixed one as {p=urn:p}, so the same URI
        // bound in another way does not compare equal.
        if (n->ns) out += "{" + (n->ns->prefix ? S(n->ns->prefix) + "=" : "") + S(n->ns->href) + "}";
        std::vector<std::string> parts;
        // Declarations come before attributes whatever their order in the tag. An empty URI prints
        // as xmlns= and a null one as xmlns=!, which keeps an undeclared default apart from a
        // declaration without any URI.
        for (const xmlNs *ns = n->nsDefs; ns; ns = ns->next)
            parts.push_back("xmlns" + (ns->prefix ? ":" + S(ns->prefix) : "") + "=" +
                            (ns->href ? S(ns->href) : "!"));
        // Attributes show their namespace by URI alone and in list order, so expected strings pin
        // the order as well. An empty text child prints as y='', whereas no child at all would
        // print y=.
        for (const xmlAttr *a = n->properties; a; a = a->next)
            parts.push_back((a->ns ? "{" + S(a->ns->href) + "}" : "") + S(a->name) + "=" +
                            dumpList(a->children));
        if (!parts.empty()) {
            out += "[";
            for (size_t i = 0; i < parts.size(); i++) out += (i ? " " : "") + parts[i];
            out += "]";
        }
        if (n->children) out += "(" + dumpList(n->children) + ")";
        return out;
    }
    case XML_TEXT_NODE: return "'" + S(n->content) + "'";
    case XML_CDATA_SECTION_NODE: return "<" + S(n->content) + ">";
    case XML_COMMENT_NODE: return "#" + S(n->content);
    case XML_PI_NODE: return "?" + S(n->name) + " " + S(n->content);
    case XML_ENTITY_REF_NODE: return "&" + S(n->name) + ";";
    case XML_DTD_NODE: return "DTD " + S(n->name);
    default: return "?";
    }
}

// Comments and the DTD can come before the root element, so the first child will not do. Null
// means no element was built.
xmlNode *root(xmlDocPtr doc) {
    for (xmlNode *n = doc->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

// --- tables -----------------------------------------------------------------

TEST(Sax2Tables, VersionsFillTheSlots) {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    // A null table and an unknown version are both refused with -1.
    EXPECT_EQ(xmlSAXVersion(nullptr, 2), -1);
    EXPECT_EQ(xmlSAXVersion(&h, 3), -1);
    ASSERT_EQ(xmlSAXVersion(&h, 2), 0);
    EXPECT_EQ(h.initialized, XML_SAX2_MAGIC);
    // Version 2 replaces the plain element callbacks with the namespace-aware ones instead of
    // filling both.
    EXPECT_EQ(h.startElement, nullptr);
    EXPECT_EQ(h.startElementNs, xmlSAX2StartElementNs);
    EXPECT_EQ(h.endElementNs, xmlSAX2EndElementNs);
    // Blanks share the callback of ordinary text, so they end up in the tree too.
    EXPECT_EQ(h.ignorableWhitespace, xmlSAX2Characters);
    EXPECT_EQ(h.getParameterEntity, xmlSAX2GetParameterEntity);
    EXPECT_EQ(h.fatalError, xmlParserError);

    std::memset(&h, 0, sizeof h);
    // Just a recognisable non-null value that is never called; it shows below that version 1 does
    // not write this slot.
    h.structuredError = reinterpret_cast<xmlStructuredErrorFunc>(&h);
    ASSERT_EQ(xmlSAXVersion(&h, 1), 0);
    EXPECT_EQ(h.initialized, 1u);
    EXPECT_EQ(h.startElement, xmlSAX2StartElement);
    EXPECT_EQ(h.startElementNs, nullptr);  // slots past initialized untouched
    EXPECT_NE(h.structuredError, nullptr);
}

TEST(Sax2Tables, InitializersAndDefaultVersion) {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    // The refused call must leave the default alone: the next one returns the previous default,
    // still 2.
    EXPECT_EQ(xmlSAXDefaultVersion(5), -1);
    EXPECT_EQ(xmlSAXDefaultVersion(1), 2);
    // Filled from the current default, now 1; passing 0 for the second argument leaves `warning`
    // empty.
    xmlSAX2InitDefaultSAXHandler(&h, 0);
    EXPECT_EQ(h.initialized, 1u);
    EXPECT_EQ(h.warning, nullptr);
    // The default is process-wide, so it is put back to 2 here for the tests that follow.
    EXPECT_EQ(xmlSAXDefaultVersion(2), 1);
    // Already set up: left alone.
    xmlSAX2InitDefaultSAXHandler(&h, 1);
    // With the default at 2 again, a refill would have changed this field, so the 1 proves that
    // the second call did nothing.
    EXPECT_EQ(h.initialized, 1u);

    std::memset(&h, 0, sizeof h);
    xmlSAX2InitHtmlDefaultSAXHandler(&h);
    EXPECT_EQ(h.initialized, 1u);
    // The HTML table differs from the version 2 one above: blanks have a callback of their own,
    // and the reference and entity declaration slots stay empty.
    EXPECT_EQ(h.ignorableWhitespace, xmlSAX2IgnorableWhitespace);
    EXPECT_EQ(h.startElement, xmlSAX2StartElement);
    EXPECT_EQ(h.reference, nullptr);
    EXPECT_EQ(h.entityDecl, nullptr);
    EXPECT_EQ(h.internalSubset, xmlSAX2InternalSubset);
}

TEST(Sax2Tables, ExportedTablesAreStaticallyFilled) {
    // No setup call comes before these checks: the tables must be usable as they stand.
    EXPECT_EQ(xmlDefaultSAXHandler.startElement, xmlSAX2StartElement);
    EXPECT_EQ(xmlDefaultSAXHandler.externalSubset, xmlSAX2ExternalSubset);
    EXPECT_EQ(htmlDefaultSAXHandler.cdataBlock, xmlSAX2CDataBlock);
    EXPECT_EQ(htmlDefaultSAXHandler.resolveEntity, nullptr);
    EXPECT_EQ(xmlDefaultSAXLocator.getLineNumber, xmlSAX2GetLineNumber);
    xmlSAXLocator *loc = __xmlDefaultSAXLocator();
    EXPECT_EQ(loc->getSystemId, xmlSAX2GetSystemId);
}

TEST(Sax2Tables, LocatorReadsTheCurrentInput) {
    Ctx t;
    // The locator functions read through `input` at the time of the call, so writing to `in` is
    // all it takes to move the position. Without an input they answer 0 or null.
    t.in.line = 12;
    t.in.column = 7;
    t.in.filename = "dir/doc.xml";
    EXPECT_EQ(xmlSAX2GetLineNumber(&t.c), 12);
    EXPECT_EQ(xmlSAX2GetColumnNumber(&t.c), 7);
    EXPECT_EQ(S(xmlSAX2GetSystemId(&t.c)), "dir/doc.xml");
    EXPECT_EQ(xmlSAX2GetPublicId(&t.c), nullptr);
    t.c.input = nullptr;
    EXPECT_EQ(xmlSAX2GetLineNumber(&t.c), 0);
    EXPECT_EQ(xmlSAX2GetSystemId(&t.c), nullptr);
}

// --- documents and DTDs ------------------------------------------------------

TEST(Sax2Document, StartCarriesTheDeclarationAndSharesTheDictionary) {
    Ctx t;
    t.c.standalone = 1;
    xmlChar *enc = xmlStrdup(X("ISO-8859-1"));
    // The destructor of Ctx does not free this field, so the test keeps `enc` to free it itself.
    t.c.declaredEncoding = enc;
    t.in.filename = "doc.xml";
    t.startDoc();
    xmlDocPtr doc = t.doc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(S(doc->version), "1.0");
    EXPECT_EQ(S(doc->encoding), "ISO-8859-1");
    EXPECT_EQ(doc->standalone, 1);
    // Sharing the dictionary lets names interned through the context serve as node names in the
    // document.
    EXPECT_EQ(doc->dict, t.c.dict);
    EXPECT_EQ(S(doc->url), "doc.xml");
    EXPECT_EQ(doc->docProperties, 0);
    EXPECT_TRUE(xmlSAX2IsStandalone(&t.c));
    EXPECT_FALSE(xmlSAX2HasInternalSubset(&t.c));
    xmlSAX2EndDocument(&t.c);
    // Still owned by the test: the document had its encoding from the start, so ending it had
    // nothing to move, unlike in the next test.
    xmlFree(enc);
}

TEST(Sax2Document, EndMovesTheDeclaredEncoding) {
    Ctx t(0x20000);
    t.startDoc();
    // This option makes the difference: a context without options starts its document with 0, as
    // the previous test checks.
    EXPECT_EQ(t.doc()->docProperties, 4);
    // Cleared so that the 1 found at the end must have been stored by xmlSAX2EndDocument; it
    // equals the inputCharset set up in Ctx.
    t.doc()->charset = 0;
    // Set after the start, so the document has no encoding yet. The end event then hands the
    // string over and clears the context's pointer, which leaves the document as its one owner.
    t.c.declaredEncoding = xmlStrdup(X("UTF-8"));
    xmlSAX2EndDocument(&t.c);
    EXPECT_EQ(S(t.doc()->encoding), "UTF-8");
    EXPECT_EQ(t.c.declaredEncoding, nullptr);
    EXPECT_EQ(t.doc()->charset, 1);
}

TEST(Sax2Dtd, DeclarationsLandInTheSubsetTables) {
    Ctx t;
    t.startDoc();
    xmlSAX2InternalSubset(&t.c, X("r"), nullptr, X("r.dtd"));
    ASSERT_NE(t.doc()->intSubset, nullptr);
    EXPECT_TRUE(xmlSAX2HasInternalSubset(&t.c));
    // Sends the declarations below to the internal subset, which has to exist by now. At 0 they
    // would be fatal errors, as the next test shows.
    t.c.inSubset = 1;
    xmlSAX2EntityDecl(&t.c, X("e"), XML_ENT_INTERNAL_GENERAL, nullptr, nullptr, (xmlChar *)"val");
    xmlSAX2EntityDecl(&t.c, X("x"), XML_ENT_EXTERNAL_PARSED, nullptr, X("x.xml"), nullptr);
    xmlSAX2UnparsedEntityDecl(&t.c, X("u"), nullptr, X("pic.gif"), X("gif"));
    xmlSAX2NotationDecl(&t.c, X("gif"), X("-//gif"), nullptr);
    xmlSAX2ElementDecl(&t.c, X("r"), XML_DECL_ANY, nullptr);
    xmlSAX2AttributeDecl(&t.c, X("r"), X("id"), XML_ATYPE_ID, XML_ADEF_IMPLIED, nullptr,
                         nullptr);
    // The name is split at the colon, so the lookup further down asks for local name b and prefix
    // a separately.
    xmlSAX2AttributeDecl(&t.c, X("r"), X("a:b"), XML_ATYPE_CDATA, XML_ADEF_NONE, X("dv"),
                         nullptr);
    t.c.inSubset = 0;
    xmlDtdPtr dtd = t.doc()->intSubset;
    xmlEntityPtr e = xmlGetDocEntity(t.doc(), X("e"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(S(e->content), "val");
    xmlEntityPtr x = xmlGetDocEntity(t.doc(), X("x"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(S(x->URI), "x.xml");
    // Unparsed entities share the table of the parsed ones and are told apart by entityType.
    xmlEntityPtr u = xmlGetDocEntity(t.doc(), X("u"));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->entityType, XML_ENT_EXTERNAL_UNPARSED);
    EXPECT_NE(xmlGetDtdNotationDesc(dtd, X("gif")), nullptr);
    EXPECT_NE(xmlGetDtdElementDesc(dtd, X("r")), nullptr);
    xmlAttributePtr ab = xmlGetDtdQAttrDesc(dtd, X("r"), X("b"), X("a"));
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(S(ab->defaultValue), "dv");
    // The entity lookups: predefined first outside the subsets.
    EXPECT_EQ(xmlSAX2GetEntity(&t.c, X("lt")), xmlGetPredefinedEntity(X("lt")));
    EXPECT_EQ(xmlSAX2GetEntity(&t.c, X("e")), e);
}

TEST(Sax2Dtd, DeclarationsOutsideTheSubsetsAreFatal) {
    struct Case {
        int code;
        std::string text;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the context as their argument.
        void (*call)(xmlParserCtxt *);
    };
    const Case cases[] = {
        {104, "SAX.xmlSAX2EntityDecl(e) called while not in subset\n",
         [](xmlParserCtxt *c) {
             xmlSAX2EntityDecl(c, X("e"), 1, nullptr, nullptr, (xmlChar *)"v");
         }},
        {1, "SAX.xmlSAX2UnparsedEntityDecl(u) called while not in subset\n",
         [](xmlParserCtxt *c) { xmlSAX2UnparsedEntityDecl(c, X("u"), nullptr, X("s"), X("n")); }},
        {1, "SAX.xmlSAX2ElementDecl(el) called while not in subset\n",
         [](xmlParserCtxt *c) { xmlSAX2ElementDecl(c, X("el"), XML_DECL_ANY, nullptr); }},
        {1, "SAX.xmlSAX2AttributeDecl(at) called while not in subset\n",
         [](xmlParserCtxt *c) {
             // The enumeration is handed over with the call; the test keeps no pointer through
             // which to free it afterwards.
             xmlSAX2AttributeDecl(c, X("el"), X("at"), XML_ATYPE_CDATA, XML_ADEF_NONE,
                                  X("d"), xmlCreateEnumeration(X("v")));
         }},
        {105, "SAX.xmlSAX2NotationDecl(n) called while not in subset\n",
         [](xmlParserCtxt *c) { xmlSAX2NotationDecl(c, X("n"), X("p"), nullptr); }},
        {105, "SAX.xmlSAX2NotationDecl(n) externalID or PublicID missing\n",
         [](xmlParserCtxt *c) { xmlSAX2NotationDecl(c, X("n"), nullptr, nullptr); }},
    };
    for (const Case &k : cases) {
        // A fresh context for each case, since a fatal error leaves wellFormed at 0 and would hide
        // whether the next case sets it.
        Ctx t;
        t.startDoc();
        // The subset exists but inSubset stays 0, so it is the flag and not the presence of a DTD
        // that makes the calls fail.
        xmlSAX2InternalSubset(&t.c, X("r"), nullptr, nullptr);
        Reports r;
        k.call(&t.c);
        // Exactly one report. The last case breaks two rules, no identifiers and not in a subset,
        // and reports the missing identifiers, so that check has to come first.
        ASSERT_EQ(r.items.size(), 1u) << k.text;
        EXPECT_EQ(r.items[0].code, k.code);
        EXPECT_EQ(r.items[0].level, XML_LEVEL_FATAL);
        EXPECT_EQ(r.items[0].message, k.text);
        EXPECT_EQ(t.c.wellFormed, 0);
    }
}

TEST(Sax2Dtd, StandaloneDocumentReachingIntoTheExternalSubset) {
    Ctx t;
    t.c.standalone = 1;
    t.startDoc();
    // Creates the external subset and no internal one, so the entity added next can be found
    // nowhere else.
    xmlNewDtd(t.doc(), X("r"), nullptr, X("ext.dtd"));
    xmlAddDtdEntity(t.doc(), X("ext"), XML_ENT_INTERNAL_GENERAL, nullptr, nullptr, X("v"));
    Reports r;
    // The entity is returned even though an error is reported, and the document's standalone flag
    // must read 1 again after the lookup.
    EXPECT_NE(xmlSAX2GetEntity(&t.c, X("ext")), nullptr);
    EXPECT_EQ(r.text(103), "Entity(ext) document marked standalone but requires external subset\n");
    EXPECT_EQ(t.doc()->standalone, 1);
    // While the external subset itself is being read, the same lookup breaks no rule and must stay
    // silent.
    t.c.inSubset = 2;
    r.items.clear();
    EXPECT_NE(xmlSAX2GetEntity(&t.c, X("ext")), nullptr);
    EXPECT_TRUE(r.items.empty());
}

TEST(Sax2Dtd, XmlIdDeclaredWithAnotherTypeWarnsWithoutInvalidating) {
    Ctx t;
    t.startDoc();
    xmlSAX2InternalSubset(&t.c, X("r"), nullptr, nullptr);
    t.c.inSubset = 1;
    Reports r;
    xmlSAX2AttributeDecl(&t.c, X("r"), X("xml:id"), XML_ATYPE_CDATA, XML_ADEF_IMPLIED,
                         nullptr, nullptr);
    EXPECT_EQ(r.text(540), "xml:id : attribute type should be ID\n");
    EXPECT_EQ(t.c.valid, 1);
}

// --- elements and namespaces --------------------------------------------------

TEST(Sax2Elements, NamespacesDefaultPrefixedRedeclaredAndUndeclared) {
    Ctx t;
    t.startDoc();
    // Four entries make two declarations: urn:d as the default and urn:p for p. The attribute b
    // has no prefix, so it stays outside the default namespace.
    t.start("root", nullptr, "urn:d", {nullptr, "urn:d", "p", "urn:p"},
            {{"a", "p", "urn:p", "1"}, {"b", nullptr, nullptr, "2"}});
    t.start("child", "p", "urn:p2", {"p", "urn:p2"});
    t.text("t");
    t.end();
    // An empty URI for the null prefix cancels the default, so `plain` has no namespace although
    // root's default is urn:d.
    t.start("plain", nullptr, nullptr, {nullptr, ""});
    // The binding of p to urn:p2 ended with `child`, so p must resolve to root's declaration
    // again.
    t.start("inner", "p", "urn:p");
    t.end();
    t.end();
    t.end();
    xmlNode *r = root(t.doc());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(dump(r),
              "root{urn:d}[xmlns=urn:d xmlns:p=urn:p {urn:p}a='1' b='2']("
              "child{p=urn:p2}[xmlns:p=urn:p2]('t'),"
              "plain[xmlns=](inner{p=urn:p}))");
    // Four starts and four ends: the stack has to be empty and no element current.
    EXPECT_EQ(t.c.currentNode, nullptr);
    EXPECT_EQ(t.c.nodeCount, 0);
    // Names come from the context's dictionary.
    EXPECT_EQ(r->name, t.D("root"));
}

TEST(Sax2Elements, UnboundPrefixesStayInTheName) {
    Ctx t;
    t.startDoc();
    // A prefix with a null URI means that no declaration was found. It is joined back to the name,
    // and the joined p:a is interned as well.
    t.start("a", "p", nullptr, {}, {{"x", "q", nullptr, "v"}});
    t.end();
    xmlNode *r = root(t.doc());
    EXPECT_EQ(dump(r), "p:a[q:x='v']");
    EXPECT_EQ(r->ns, nullptr);
    EXPECT_EQ(r->name, t.D("p:a"));
}

TEST(Sax2Elements, UnboundPrefixesWithoutDictionaryNames) {
    Ctx t(0, false);
    t.startDoc();
    t.start("a", "p", nullptr, {}, {{"x", "q", nullptr, "v"}});
    t.end();
    // Compared as text alone, since without dictNames a name need not come from the dictionary.
    EXPECT_EQ(dump(root(t.doc())), "p:a[q:x='v']");
}

TEST(Sax2Elements, ElementUriWithoutDeclarationWarns) {
    Ctx t;
    t.startDoc();
    Reports r;
    t.start("a", "p", "urn:p");
    t.end();
    EXPECT_EQ(r.text(201), "Namespace prefix p was not found\n");
    xmlNode *a = root(t.doc());
    // The element gets a declaration for p without a URI but is not placed in it, so code that
    // walks nsDefs has to cope with a null href.
    EXPECT_EQ(a->ns, nullptr);
    ASSERT_NE(a->nsDefs, nullptr);
    EXPECT_EQ(a->nsDefs->href, nullptr);
}

TEST(Sax2Elements, DefaultedAttributesNeedCompleteAttrs) {
    // The 1 at the end of the start() call marks the last attribute, d, as defaulted. It is kept
    // with flag value 4 and dropped with 0, while the written x stays in both runs.
    for (int flags : {0, 4}) {
        Ctx t;
        t.c.loadSubsetFlags = flags;
        t.startDoc();
        t.start("a", nullptr, nullptr, {}, {{"x", nullptr, nullptr, "1"}, {"d", nullptr, nullptr, "dv"}}, 1);
        t.end();
        EXPECT_EQ(dump(root(t.doc())), flags ? "a[x='1' d='dv']" : "a[x='1']");
    }
}

TEST(Sax2Elements, AttributeValuesWithReferencesBecomeLists) {
    Ctx t;
    t.startDoc();
    t.start("a", nullptr, nullptr, {},
            {{"x", nullptr, nullptr, "1&amp;2&e;", true}, {"y", nullptr, nullptr, "", false}});
    t.end();
    // &amp; is folded into the surrounding text, giving 1&2, while &e; becomes a reference node
    // after it.
    EXPECT_EQ(dump(root(t.doc())), "a[x='1&2',&e; y='']");
}

TEST(Sax2Elements, SubstitutionGivesOneTextChild) {
    Ctx t;
    t.c.substituteEntities = 1;
    t.startDoc();
    t.start("a", nullptr, nullptr, {}, {{"x", nullptr, nullptr, "1&amp;2", true}});
    t.end();
    // With substitution on, the value is stored as it came: &amp; is not decoded, and nothing is
    // split off.
    EXPECT_EQ(dump(root(t.doc())), "a[x='1&amp;2']");
}

TEST(Sax2Elements, IdsAndXmlIdAreRegistered) {
    Ctx t;
    t.startDoc();
    xmlSAX2InternalSubset(&t.c, X("r"), nullptr, nullptr);
    t.c.inSubset = 1;
    // Attribute types are found by element and attribute name, so `key` counts as an ID on r and
    // `to` as an IDREF on e. The xml:id attribute needs no declaration to be registered.
    xmlSAX2AttributeDecl(&t.c, X("r"), X("key"), XML_ATYPE_ID, XML_ADEF_IMPLIED, nullptr,
                         nullptr);
    xmlSAX2AttributeDecl(&t.c, X("e"), X("to"), XML_ATYPE_IDREF, XML_ADEF_IMPLIED, nullptr,
                         nullptr);
    t.c.inSubset = 0;
    t.start("r", nullptr, nullptr, {}, {{"key", nullptr, nullptr, "k1"}});
    t.start("e", nullptr, nullptr, {},
            {{"id", "xml", "http://www.w3.org/XML/1998/namespace", "x1"},
             {"to", nullptr, nullptr, "k1"}});
    t.end();
    t.end();
    xmlNode *r = root(t.doc());
    // The table returns the attribute node itself, so the addresses can be compared.
    EXPECT_EQ(xmlGetID(t.doc(), X("k1")), r->properties);
    EXPECT_EQ(xmlGetID(t.doc(), X("x1")), r->children->properties);
    EXPECT_NE(xmlGetRefs(t.doc(), X("k1")), nullptr);
    // Skipping IDs.
    Ctx u;
    // The same xml:id as above, but with this flag value nothing is registered.
    u.c.loadSubsetFlags = 8;
    u.startDoc();
    u.start("e", nullptr, nullptr, {}, {{"id", "xml", "http://www.w3.org/XML/1998/namespace", "x1"}});
    u.end();
    EXPECT_EQ(xmlGetID(u.doc(), X("x1")), nullptr);
}

TEST(Sax2Elements, ValidationWithoutDtdReportsOnce) {
    Ctx t;
    t.c.validate = 1;
    t.startDoc();
    Reports r;
    t.start("a");
    t.start("b");
    t.end();
    t.end();
    int n = 0;
    for (auto &i : r.items) n += i.code == 522;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(r.text(522), "Validation failed: no DTD found !");
    // The first report switches validation off, which is why the second element adds none. The
    // document counts as invalid, yet the tree is still built.
    EXPECT_EQ(t.c.validate, 0);
    EXPECT_EQ(t.c.valid, 0);
    EXPECT_EQ(dump(root(t.doc())), "a(b)");
}

TEST(Sax2Elements, DepthLimitDropsTheElementUnlessHuge) {
    for (int options : {0, 0x80000}) {
        Ctx t(options);
        t.startDoc();
        Reports r;
        // Goes past the limit by enough to show the refusal. If the limit were 10, 11 elements
        // would open, the twelfth would be refused with error 1, and with the option all 13 would
        // open.
        int depth = xmlParserMaxDepth + 3;
        for (int i = 0; i < depth && !t.c.saxDisabled; i++) t.start("d");
        if (options) {
            EXPECT_EQ(t.c.nodeCount, depth);
            EXPECT_FALSE(r.has(1));
        } else {
            EXPECT_EQ(t.c.nodeCount, xmlParserMaxDepth + 1);
            EXPECT_TRUE(r.has(1));
        }
    }
}

// --- character data -------------------------------------------------------

TEST(Sax2Text, ManyEventsMergeIntoOneNode) {
    Ctx t;
    t.startDoc();
    t.start("a");
    std::string expect;
    // A thousand pieces of 300 bytes make 300,000 bytes, so the node's buffer has to grow many
    // times; the changing letter would expose a piece that is lost or misplaced.
    for (int i = 0; i < 1000; i++) {
        std::string chunk(300, char('a' + i % 26));
        t.text(chunk, "x");
        expect += chunk;
    }
    t.end();
    xmlNode *a = root(t.doc());
    ASSERT_NE(a->children, nullptr);
    // First and last child being the same node proves that no piece started a node of its own.
    EXPECT_EQ(a->children, a->last);
    EXPECT_EQ(S(a->children->content), expect);
}

TEST(Sax2Text, CommentSeparatesRunsAndMiscNodesGoWhereTheBuilderIs) {
    Ctx t;
    t.startDoc();
    xmlSAX2Comment(&t.c, X("top"));
    xmlSAX2InternalSubset(&t.c, X("a"), nullptr, nullptr);
    t.c.inSubset = 1;
    // With inSubset at 1 the instruction goes under the DTD; after the reset to 0, nodes go to the
    // document or the open element.
    xmlSAX2ProcessingInstruction(&t.c, X("in"), X("dtd"));
    t.c.inSubset = 0;
    t.start("a");
    t.text("x");
    xmlSAX2Comment(&t.c, X("c"));
    t.text("y");
    // Adjacent CDATA events merge like text does, giving <c1c2>.
    xmlSAX2CDataBlock(&t.c, X("c1"), 2);
    xmlSAX2CDataBlock(&t.c, X("c2"), 2);
    xmlSAX2Reference(&t.c, X("ent"));
    // A character reference sent as an event stays a reference node and is not turned into the
    // letter A.
    xmlSAX2Reference(&t.c, X("#65"));
    xmlSAX2ProcessingInstruction(&t.c, X("pi"), X("data"));
    t.end();
    EXPECT_EQ(dumpList(t.doc()->children), "#top,DTD a,a('x',#c,'y',<c1c2>,&ent;,&#65;,?pi data)");
    EXPECT_EQ(dumpList(t.doc()->intSubset->children), "?in dtd");
}

TEST(Sax2Text, ShortTextIsInternedOrCompact) {
    {
        Ctx t;
        t.startDoc();
        t.start("a");
        // Two bytes with markup right after them: short enough to be interned, so the content lies
        // inside the dictionary.
        t.text("ab", "<b");
        t.end();
        xmlNode *txt = root(t.doc())->children;
        EXPECT_EQ(xmlDictOwns(t.c.dict, txt->content), 1);
    }
    {
        Ctx t;
        t.startDoc();
        t.start("a");
        // Runs of blanks are interned as well, line break included.
        t.text("  \n ", "<b");
        t.end();
        EXPECT_EQ(xmlDictOwns(t.c.dict, root(t.doc())->children->content), 1);
    }
    {
        Ctx t(0x10000);
        t.startDoc();
        t.start("a");
        // No markup follows and the run is longer than the one above; with this option it takes
        // the compact form.
        t.text("1234567", "x");
        t.end();
        xmlNode *txt = root(t.doc())->children;
        EXPECT_TRUE(ostrel::tree::isCompactText(txt));
        EXPECT_EQ(S(txt->content), "1234567");
    }
}

// Growth must copy interned and compact content before appending, and a
// stale length must never drive an in-place append.
TEST(Sax2Text, GrowthNeverWritesIntoSharedOrStaleContent) {
    {
        Ctx t(0x10000);
        t.startDoc();
        t.start("a");
        t.text("ab", "<");  // compact
        // The run grows from 2 to 102 bytes, so the content has to leave its compact place; the
        // start "ab" must survive the move.
        t.text(std::string(100, 'c'), "x");
        xmlNode *txt = root(t.doc())->children;
        EXPECT_FALSE(ostrel::tree::isCompactText(txt));
        EXPECT_EQ(S(txt->content), "ab" + std::string(100, 'c'));
        t.end();
    }
    {
        Ctx t;
        t.startDoc();
        t.start("a");
        t.text("ab", "<");  // interned
        // Kept to look at the old bytes after the append. The interned string may be shared, so
        // writing "cd" behind it would corrupt other users of the dictionary.
        const xmlChar *interned = root(t.doc())->children->content;
        t.text("cd", "x");
        EXPECT_EQ(S(interned), "ab");
        EXPECT_EQ(S(root(t.doc())->children->content), "abcd");
        t.end();
    }
    {
        // A text node under an element whose run was reset: -1 capacity
        // with a stale, large length.
        Ctx t;
        t.startDoc();
        t.start("a");
        xmlNode *a = root(t.doc());
        // Added through the tree functions, so the builder's own length and capacity know nothing
        // of "pre".
        xmlAddChild(a, xmlNewDocText(t.doc(), X("pre")));
        t.c.textCapacity = -1;
        t.c.textLength = 100000;
        t.text("post", "x");
        EXPECT_EQ(S(a->children->content), "prepost");
        // Capacity known, content grown behind the builder's back.
        t.c.textCapacity = 9;
        // The real content is "prepost", 7 bytes. Trusting the length 3 would put the new byte
        // right after "pre" and lose the rest, even though 9 bytes hold 7, the new one and the
        // terminator.
        t.c.textLength = 3;
        t.text("!", "x");
        EXPECT_EQ(S(a->children->content), "prepost!");
        t.end();
    }
}

TEST(Sax2Text, HugeTextNodeNeedsTheHugeOption) {
    for (int options : {0, 0x80000}) {
        Ctx t(options);
        t.startDoc();
        t.start("a");
        std::string chunk(1000000, 'x');
        Reports r;
        for (int i = 0; i < 10; i++) t.text(chunk, "x");
        // The ten pieces reach 10,000,000 bytes exactly, which is still allowed. This one byte
        // goes over, so without the option it is dropped and the builder stops.
        t.text("y", "x");
        xmlNode *txt = root(t.doc())->children;
        if (options) {
            EXPECT_EQ(xmlStrlen(txt->content), 10000001);
            EXPECT_FALSE(r.has(2));
        } else {
            EXPECT_EQ(xmlStrlen(txt->content), 10000000);
            ASSERT_TRUE(r.has(2));
            EXPECT_EQ(r.text(2), "xmlSAX2Characters: huge text node: out of memory\n");
            EXPECT_EQ(t.c.saxDisabled, 1);
        }
    }
}

TEST(Sax2Text, LineNumbersCapAndBigLinesKeepTheFullNumber) {
    for (int options : {0, 0x400000}) {
        Ctx t(options);
        t.startDoc();
        // Nodes take their line from the input at the time of the event, so it is set before the
        // first start.
        t.in.line = 70000;
        t.start("a");
        t.text("x", "y");
        t.end();
        xmlNode *a = root(t.doc());
        EXPECT_EQ(a->line, 65535);
        EXPECT_EQ(a->children->line, 65535);
        // The full number is kept as an integer in the text node's psvi pointer, and just when the
        // option is given. The `line` field tops out at 65535 either way, so xmlGetLineNo has to
        // look at both.
        intptr_t big = reinterpret_cast<intptr_t>(a->children->psvi);
        EXPECT_EQ(big, options ? 70000 : 0);
        EXPECT_EQ(xmlGetLineNo(a->children), options ? 70000 : 65535);
    }
    Ctx t;
    t.startDoc();
    t.in.line = 42;
    t.start("a");
    xmlSAX2Comment(&t.c, X("c"));
    t.end();
    EXPECT_EQ(root(t.doc())->line, 42);
    EXPECT_EQ(root(t.doc())->children->line, 42);
}

// --- SAX1 -------------------------------------------------------------------

TEST(Sax2Sax1, ElementsNamespacesAndDtdDefaults) {
    Ctx t;
    // The same flag value that kept defaulted attributes above; here it makes the builder add
    // `def` from the DTD.
    t.c.loadSubsetFlags = 4;
    xmlSAXVersion(&t.sax, 1);
    t.startDoc();
    xmlSAX2InternalSubset(&t.c, X("p:r"), nullptr, nullptr);
    t.c.inSubset = 1;
    xmlSAX2AttributeDecl(&t.c, X("p:r"), X("def"), XML_ATYPE_CDATA, XML_ADEF_NONE, X("dv"),
                         nullptr);
    t.c.inSubset = 0;
    Reports r;
    // SAX1 attributes are one flat list of names and values closed by a null. The default
    // namespace is declared last on purpose: declarations must work wherever they stand in the
    // tag.
    const xmlChar *atts[] = {X("a"), X("1"), X("xmlns:p"), X("urn:p"), X("p:b"), X("2"),
                             X("xmlns"), X("urn:d"), nullptr};
    xmlSAX2StartElement(&t.c, X("p:r"), atts);
    // q is bound nowhere, so it is reported and stays in the name q:x. p is inherited from the
    // parent, and c itself falls into the default urn:d.
    const xmlChar *atts2[] = {X("q:x"), X("v"), X("p:b"), X("3"), nullptr};
    xmlSAX2StartElement(&t.c, X("c"), atts2);
    xmlSAX2EndElement(&t.c, X("c"));
    // The first value, 4, wins; the second p:b is reported and dropped.
    const xmlChar *dup[] = {X("p:b"), X("4"), X("p:b"), X("5"), nullptr};
    xmlSAX2StartElement(&t.c, X("d"), dup);
    xmlSAX2EndElement(&t.c, X("d"));
    xmlSAX2EndElement(&t.c, X("p:r"));
    EXPECT_EQ(dump(root(t.doc())),
              "r{p=urn:p}[xmlns:p=urn:p xmlns=urn:d def='dv' a='1' {urn:p}b='2']("
              "c{urn:d}[q:x='v' {urn:p}b='3'],d{urn:d}[{urn:p}b='4'])");
    EXPECT_EQ(r.text(201), "Namespace prefix q of attribute x is not defined\n");
    EXPECT_EQ(r.text(42), "Attribute b in urn:p redefined\n");
}

TEST(Sax2Sax1, BadNamespaceDeclarations) {
    Ctx t;
    t.startDoc();
    Reports r;
    // Three faulty names: a declaration with no prefix after the colon, a name ending in a colon,
    // and a prefix bound to an empty URI.
    const xmlChar *atts[] = {X("xmlns:"), X("u"), X("a:"), X("v"), X("xmlns:e"), X(""), nullptr};
    xmlSAX2StartElement(&t.c, X("r"), atts);
    xmlSAX2EndElement(&t.c, X("r"));
    EXPECT_EQ(r.text(35), "invalid namespace declaration 'xmlns:'\n");
    EXPECT_EQ(r.text(106), "Avoid attribute ending with ':' like 'a:'\n");
    EXPECT_EQ(r.text(204), "Empty namespace name for prefix e\n");
    // All three are reported but none is lost: the first two stay as ordinary attributes under
    // their full names, and e is declared with an empty URI.
    EXPECT_EQ(dump(root(t.doc())), "r[xmlns:e= xmlns:='u' a:='v']");
}

// --- allocation failure ---------------------------------------------------------

TEST(Sax2AllocFail, EveryEventReleasesWhatItTook) {
    auto result = allocFailSweep([](size_t) {
        // Declared before the context and so destroyed after it, which keeps reports caught while
        // the context is being torn down.
        Reports quiet;
        Ctx t(0x10000);
        t.startDoc();
        // Without a document there is nothing to build on. Later failures do not end the run, so
        // the events that follow must cope with a partly built tree.
        if (t.c.saxDisabled) return;
        // One start tag that takes several paths at once: two declarations, a namespaced
        // attribute, and a value that has to be split at a reference.
        t.start("root", nullptr, "urn:d", {nullptr, "urn:d", "p", "urn:p"},
                {{"a", "p", "urn:p", "1"}, {"b", nullptr, nullptr, "x&amp;y", true}});
        t.text("some text that is long enough", "x");
        t.text(std::string(200, 'z'), "x");
        xmlSAX2CDataBlock(&t.c, X("cd"), 2);
        xmlSAX2Comment(&t.c, X("c"));
        xmlSAX2Reference(&t.c, X("e"));
        const xmlChar *atts[] = {X("xmlns:q"), X("urn:q"), X("q:k"), X("v"), nullptr};
        // SAX1 events are sent into the same open tree, so their allocations are covered in the
        // same sweep.
        xmlSAX2StartElement(&t.c, X("q:s1"), atts);
        xmlSAX2EndElement(&t.c, X("q:s1"));
        t.end();
        xmlSAX2EndDocument(&t.c);
    });
    // Guards against a sweep that ends at once: with hardly any runs, the leak check below would
    // prove nothing.
    EXPECT_GT(result.runs, 10u);
    EXPECT_EQ(result.leakyRuns, 0u) << "first leak at " << result.firstLeak;
}

}  // namespace
