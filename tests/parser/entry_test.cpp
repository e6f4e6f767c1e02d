// The read entry points give the same trees; options apply exactly per
// read on a reused context; fragments parse in the context of a node.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/error.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "alloc_fail.hpp"

namespace {

// Shortens the cast from string literals to the library's character type.
const xmlChar *U(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// A null document gives "<null>", so a failed read appears as a mismatch against a real tree. The
// serialized text belongs to the caller and is freed after the copy, which uses the returned size
// and not a terminator.
std::string dump(xmlDocPtr doc) {
    if (!doc) return "<null>";
    xmlChar *mem = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &mem, &size);
    std::string s(reinterpret_cast<char *>(mem), static_cast<size_t>(size));
    xmlFree(mem);
    return s;
}

// Consumes the document: it is freed here, so a read call can be passed in directly and the caller
// keeps no pointer.
std::string take(xmlDocPtr doc) {
    std::string s = dump(doc);
    if (doc) xmlFreeDoc(doc);
    return s;
}

// Documents using the constructs the grammar supports.
const char *kDocs[] = {
    "<?xml version=\"1.0\"?>\n<!-- c --><?pi data?><r a=\"1\" b='x&gt;y'><e/>text &amp; more"
    "<![CDATA[<raw>]]>&#65;&#x42;</r>\n<!-- after -->",
    "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r d CDATA 'def'>]><r>x</r>",
    "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a p:at=\"v\"><b/></p:a><c xmlns=\"\">t</c></r>",
    "<a><b><c><d>deep</d></c></b>tail</a>",
};

// Holds a file for the length of a scope. Copying one would make two destructors remove the same
// path, so it is used as a plain local.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string &content) {
        // mkstemp writes the final name over the X characters, so this must be a writable array,
        // and path is taken from it only after the call.
        char tmpl[] = "/tmp/ostrel_entryXXXXXX";
        int fd = mkstemp(tmpl);
        path = tmpl;
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
};

// State behind the read callbacks: pos counts the bytes already handed out, and closed counts the
// calls to memClose, so a test can tell one close from none or two.
struct MemSource {
    std::string data;
    size_t pos = 0;
    int closed = 0;
};
// Copies the smaller of the space offered and the bytes left; returning 0 marks the end. With 10
// bytes of data and len 4 the calls return 4, 4, 2 and then 0.
int memRead(void *ctx, char *buf, int len) {
    auto *m = static_cast<MemSource *>(ctx);
    // pos never passes the size of the data, so this unsigned subtraction can't wrap.
    size_t n = std::min(static_cast<size_t>(len), m->data.size() - m->pos);
    std::memcpy(buf, m->data.data() + m->pos, n);
    m->pos += n;
    return static_cast<int>(n);
}
// A source that hands out at most 5 bytes per call.
int trickleRead(void *ctx, char *buf, int len) { return memRead(ctx, buf, len < 5 ? len : 5); }
int memClose(void *ctx) {
    static_cast<MemSource *>(ctx)->closed++;
    return 0;
}

// Feeds the text in slices and returns the serialized tree, or "<error N>" when the parse fails.
// chunk must be above zero, or the loop would not advance.
std::string pushParse(const std::string &doc, size_t chunk, int options = 0,
                      const char *url = nullptr) {
    // No first bytes are given here, so the options below are set before the parser has seen any
    // input.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, url);
    if (options) xmlCtxtUseOptions(ctxt, options);
    // The last slice is cut to what is left: 20 bytes in chunks of 7 go in as 7, 7 and 6. Results
    // of single slices are ignored, since the closing call reports the outcome.
    for (size_t i = 0; i < doc.size(); i += chunk)
        xmlParseChunk(ctxt, doc.data() + i, static_cast<int>(std::min(chunk, doc.size() - i)), 0);
    // An empty slice with the terminate flag tells the parser that the input is complete; without
    // it an unfinished document would go unnoticed.
    int rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    xmlDocPtr d = ctxt->document;
    // The tree is taken out of the context before the context is freed, so it has one holder and
    // outlives the parser.
    ctxt->document = nullptr;
    xmlFreeParserCtxt(ctxt);
    if (rc != 0) {
        // A failed parse can still leave a partial tree, which has to be freed before the code is
        // reported.
        if (d) xmlFreeDoc(d);
        return "<error " + std::to_string(rc) + ">";
    }
    return take(d);
}

TEST(EntryPoints, EveryEntryPointGivesTheSameTree) {
    for (const char *doc : kDocs) {
        SCOPED_TRACE(doc);
        std::string s(doc);
        int n = static_cast<int>(s.size());
        // This read sets the reference. It passes a URL while several others pass none, so the
        // comparison also shows that the URL does not reach the output.
        std::string ref = take(xmlReadMemory(doc, n, "mem.xml", nullptr, 0));
        // Had the reference failed, the other reads could fail too and still compare equal as
        // "<null>".
        ASSERT_NE(ref, "<null>");
        EXPECT_EQ(take(xmlReadDoc(U(doc), nullptr, nullptr, 0)), ref);
        TempFile f(s);
        EXPECT_EQ(take(xmlReadFile(f.path.c_str(), nullptr, 0)), ref);
        EXPECT_EQ(take(xmlParseFile(f.path.c_str())), ref);
        EXPECT_EQ(take(xmlParseMemory(doc, n)), ref);
        EXPECT_EQ(take(xmlParseDoc(U(doc))), ref);
        EXPECT_EQ(take(xmlSAXParseMemory(nullptr, doc, n, 0)), ref);
        int fd = open(f.path.c_str(), O_RDONLY);
        EXPECT_EQ(take(xmlReadFd(fd, nullptr, nullptr, 0)), ref);
        // lseek fails on a closed descriptor, so this shows that the reader left it to the caller,
        // who closes it next.
        EXPECT_NE(lseek(fd, 0, SEEK_CUR), -1) << "the descriptor stays open";
        close(fd);
        MemSource src{s};
        EXPECT_EQ(take(xmlReadIO(memRead, memClose, &src, nullptr, nullptr, 0)), ref);
        // The read must call the close callback itself, and exactly once.
        EXPECT_EQ(src.closed, 1);
        MemSource slow{s};
        // With at most 5 bytes per call, names and markup are split across reads, so a short read
        // must not be taken for the end.
        EXPECT_EQ(take(xmlReadIO(trickleRead, memClose, &slow, nullptr, nullptr, 0)), ref);
        // The five reads below share this context, so state left over from one would show up in
        // the next tree.
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        EXPECT_EQ(take(xmlCtxtReadMemory(ctxt, doc, n, nullptr, nullptr, 0)), ref);
        EXPECT_EQ(take(xmlCtxtReadDoc(ctxt, U(doc), nullptr, nullptr, 0)), ref);
        EXPECT_EQ(take(xmlCtxtReadFile(ctxt, f.path.c_str(), nullptr, 0)), ref);
        fd = open(f.path.c_str(), O_RDONLY);
        EXPECT_EQ(take(xmlCtxtReadFd(ctxt, fd, nullptr, nullptr, 0)), ref);
        close(fd);
        // The first source has been read to its end, so the second round needs a new one; the
        // descriptor is reopened above for the same reason.
        MemSource src2{s};
        EXPECT_EQ(take(xmlCtxtReadIO(ctxt, memRead, memClose, &src2, nullptr, nullptr, 0)), ref);
        xmlFreeParserCtxt(ctxt);
        // A chunk of 1 puts a boundary between any two bytes, 7 cuts at uneven places, and the
        // full size gives the whole text in one call.
        for (size_t chunk : {size_t{1}, size_t{7}, s.size()}) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(pushParse(s, chunk), ref);
        }
    }
}

// DTD constructs: an internal subset with entities and attribute defaults,
// parameter entities in both subsets, an external subset from a file with a
// conditional section, and namespaces, read with substitution and defaults.
TEST(EntryPoints, DocumentsWithDTDsGiveTheSameTreeEverywhere) {
    // %inc; expands to INCLUDE, so the first section is read: x holds text and gets the default
    // k="kx". The IGNORE section is skipped, so its EMPTY declaration of x does not count.
    TempFile ext(
        "<!ENTITY % inc 'INCLUDE'>\n"
        "<![%inc;[<!ELEMENT x (#PCDATA)><!ATTLIST x k CDATA 'kx'>]]>\n"
        "<![IGNORE[<!ELEMENT x EMPTY>]]>\n"
        "<!ENTITY ext-e 'from the external subset'>\n");
    // In the first document the prefix q is bound only by a default attribute that comes out of
    // %pe;. Its entity v passes through two steps: &#38; becomes "&" when v is declared, leaving
    // "value &amp; v", which the attribute then reads as "value & v". In the second document one x
    // takes the default k and the other keeps its own.
    const std::string docs[] = {
        "<!DOCTYPE r [<!ENTITY e 'ent <b>bold</b> &amp; more'><!ENTITY v 'value &#38;amp; v'>"
        "<!ENTITY % pe '<!ATTLIST r d CDATA \"def\" xmlns:q CDATA \"urn:q\">'>%pe;]>"
        "<r a='&v;'>&e;<q:s/></r>",
        "<!DOCTYPE r SYSTEM '" + ext.path + "'><r xmlns='urn:d'><x>&ext-e;</x><x k='own'/></r>",
        "<!DOCTYPE r SYSTEM '" + ext.path + "' [<!ENTITY % local '<!ENTITY l \"L\">'>%local;]>"
        "<r>&l;<x/></r>",
    };
    // The options work together: the external subset must be loaded for its entity and default to
    // exist, substitution puts entity content into the tree, and the last flag adds the default
    // attributes.
    const int opts = XML_PARSE_SUBST_ENTITIES | XML_PARSE_LOAD_DTD | XML_PARSE_DEFAULT_ATTRS;
    for (const std::string &s : docs) {
        SCOPED_TRACE(s);
        int n = static_cast<int>(s.size());
        std::string ref = take(xmlReadMemory(s.data(), n, "mem.xml", nullptr, opts));
        ASSERT_NE(ref, "<null>");
        EXPECT_NE(ref.find("<r"), std::string::npos);
        // The DTD in the output declares e but does not refer to it, so a match could only come
        // from a reference left in the body.
        EXPECT_EQ(ref.find("&e;"), std::string::npos) << "entities are substituted";
        TempFile f(s);
        EXPECT_EQ(take(xmlReadFile(f.path.c_str(), nullptr, opts)), ref);
        EXPECT_EQ(take(xmlReadDoc(U(s.c_str()), nullptr, nullptr, opts)), ref);
        int fd = open(f.path.c_str(), O_RDONLY);
        EXPECT_EQ(take(xmlReadFd(fd, nullptr, nullptr, opts)), ref);
        close(fd);
        MemSource src{s};
        EXPECT_EQ(take(xmlReadIO(memRead, memClose, &src, nullptr, nullptr, opts)), ref);
        for (size_t chunk : {size_t{1}, size_t{7}, s.size()}) {
            SCOPED_TRACE(chunk);
            // The push parser needs the same options, or its tree would lack the defaults and
            // substituted text of the reference.
            EXPECT_EQ(pushParse(s, chunk, opts), ref);
        }
    }
}

// Validation while parsing reports validity errors and still returns the
// document.
TEST(EntryPoints, ValidationDuringParsingReportsValidityErrors) {
    struct Seen {
        std::vector<int> codes;
    } seen;
    // The handler is global and is given the address of a local, so it is reset at the end of the
    // test, before seen goes away.
    xmlSetStructuredErrorFunc(&seen, [](void *data, xmlErrorPtr e) {
        static_cast<Seen *>(data)->codes.push_back(e->code);
    });
    const char valid[] = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><a/></r>";
    const char invalid[] = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><b/></r>";
    // sizeof counts the closing zero of the array, which is not part of the document, hence the
    // minus one.
    xmlDocPtr d = xmlReadMemory(valid, sizeof valid - 1, "v.xml", nullptr, XML_PARSE_VALIDATE);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(seen.codes.empty());
    xmlFreeDoc(d);
    // An explicit context is used here because the verdict is read from its valid field after the
    // parse.
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    d = xmlCtxtReadMemory(ctxt, invalid, sizeof invalid - 1, "i.xml", nullptr, XML_PARSE_VALIDATE);
    // The content breaks the DTD, since r requires an a and holds a b, but the text is well
    // formed, so a tree is still built.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ctxt->valid, 0);
    EXPECT_FALSE(seen.codes.empty());
    xmlFreeDoc(d);
    xmlFreeParserCtxt(ctxt);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(EntryPoints, BadArgumentsReturnTheFailureValue) {
    EXPECT_EQ(xmlReadDoc(nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(xmlReadMemory("<a/>", -1, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(xmlReadFd(-1, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(xmlReadIO(nullptr, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(xmlReadFile("/nonexistent/ostrel.xml", nullptr, 0), nullptr);
    // A length of zero is refused although the pointer is good.
    EXPECT_EQ(xmlCreateMemoryParserCtxt("<a/>", 0), nullptr);
    EXPECT_EQ(xmlCtxtUseOptions(nullptr, 0), -1);
    // This call returns an error code and no tree: the unclosed tag gives its code, and the
    // complete element below gives 0. The handler table and user data may both be null.
    EXPECT_EQ(xmlSAXUserParseMemory(nullptr, nullptr, "<a>", 3), XML_ERR_TAG_NOT_FINISHED);
    EXPECT_EQ(xmlSAXUserParseMemory(nullptr, nullptr, "<a/>", 4), 0);
}

TEST(EntryPoints, RecoveryKeepsThePartialDocument) {
    // The text is 14 bytes long. The end tag of r arrives while a is still open, which is a fatal
    // error in a normal read.
    const char *bad = "<r><a>text</r>";
    EXPECT_EQ(xmlReadMemory(bad, 14, nullptr, nullptr, 0), nullptr);
    xmlDocPtr d = xmlReadMemory(bad, 14, nullptr, nullptr, XML_PARSE_RECOVER);
    ASSERT_NE(d, nullptr);
    xmlFreeDoc(d);
    // The recovery entry point gives a document as well, without the option being passed.
    d = xmlRecoverMemory(bad, 14);
    ASSERT_NE(d, nullptr);
    xmlFreeDoc(d);
}

// A table of option bits and what each visibly changes.
struct OptionCase {
    const char *name;
    int option;
    const char *doc;
    const char *without;  // a substring of the serialization without the bit
    const char *with;     // ... and with it
};

TEST(EntryPoints, OptionBitsHaveTheirEffect) {
    // The dictionary row expects the same text both ways, since that option changes how names are
    // stored and not the output. In the recovery row "<null>" is what dump returns for a failed
    // read.
    const OptionCase cases[] = {
        {"drop blanks", XML_PARSE_DROP_BLANKS, "<r>\n  <a/>\n</r>", "<r>\n  <a/>\n</r>", "<r><a/></r>"},
        {"cdata as text", XML_PARSE_CDATA_AS_TEXT, "<r><![CDATA[a<b]]></r>", "<![CDATA[a<b]]>",
         "<r>a&lt;b</r>"},
        {"no dict", XML_PARSE_NO_DICT, "<r><a/></r>", "<r><a/></r>", "<r><a/></r>"},
        {"recover", XML_PARSE_RECOVER, "<r><a></r>", "<null>", "<r>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int n = static_cast<int>(std::strlen(c.doc));
        std::string off = take(xmlReadMemory(c.doc, n, nullptr, nullptr, 0));
        std::string on = take(xmlReadMemory(c.doc, n, nullptr, nullptr, c.option));
        EXPECT_NE(off.find(c.without), std::string::npos) << off;
        EXPECT_NE(on.find(c.with), std::string::npos) << on;
    }
    // Bits applied to context fields.
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    // Pointers to members let one loop check a different field for each bit. Loading the DTD sets
    // its field to 2, not 1, so the expected value is part of the row.
    struct { int bit; int xmlParserCtxt::*field; int on; } fields[] = {
        {XML_PARSE_RECOVER, &xmlParserCtxt::recovery, 1},
        {XML_PARSE_SUBST_ENTITIES, &xmlParserCtxt::substituteEntities, 1},
        {XML_PARSE_LOAD_DTD, &xmlParserCtxt::loadSubsetFlags, 2},
        {XML_PARSE_VALIDATE, &xmlParserCtxt::validate, 1},
        {XML_PARSE_PEDANTIC, &xmlParserCtxt::pedantic, 1},
    };
    for (auto &f : fields) {
        EXPECT_EQ(xmlCtxtUseOptions(ctxt, f.bit), 0);
        EXPECT_EQ(ctxt->*f.field, f.on);
        // Passing 0 must clear what the bit had set: the call replaces the options and does not
        // add to them.
        EXPECT_EQ(xmlCtxtUseOptions(ctxt, 0), 0);
        EXPECT_EQ(ctxt->*f.field, 0);
    }
    EXPECT_EQ(xmlCtxtUseOptions(ctxt, XML_PARSE_NO_DICT), 0);
    // This one works in reverse: setting the bit turns the field off.
    EXPECT_EQ(ctxt->dictNames, 0);
    // A bit the context does not take on is handed back in the result, where 0 means that all were
    // accepted.
    EXPECT_EQ(xmlCtxtUseOptions(ctxt, XML_PARSE_XINCLUDE), XML_PARSE_XINCLUDE);
    EXPECT_EQ(xmlCtxtUseOptions(ctxt, XML_PARSE_SAX1), 0);
    // Asking for the older interface is accepted and removes the namespace-aware start callback
    // from the handler table.
    EXPECT_EQ(ctxt->saxHandler->startElementNs, nullptr);
    xmlFreeParserCtxt(ctxt);
}

TEST(EntryPoints, ReusedContextTakesExactlyTheOptionsPassed) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    const char *doc = "<r/>";
    // The returned tree is of no interest and is freed at once; what matters is the state the read
    // leaves in the context.
    xmlFreeDoc(xmlCtxtReadMemory(ctxt, doc, 4, nullptr, nullptr,
                                 XML_PARSE_HUGE | XML_PARSE_LOAD_DTD | XML_PARSE_SUBST_ENTITIES));
    EXPECT_TRUE(ctxt->options & XML_PARSE_HUGE);
    // The same context with no options: both the option word and the fields derived from it must
    // return to 0.
    xmlFreeDoc(xmlCtxtReadMemory(ctxt, doc, 4, nullptr, nullptr, 0));
    EXPECT_EQ(ctxt->options, 0);
    EXPECT_EQ(ctxt->loadSubsetFlags, 0);
    EXPECT_EQ(ctxt->substituteEntities, 0);
    // Reuse for many documents: the sanitizer build catches any leak.
    for (int i = 0; i < 200; i++) {
        std::string d = "<r n=\"" + std::to_string(i) + "\"><a>" + std::to_string(i) + "</a></r>";
        xmlDocPtr got = xmlCtxtReadMemory(ctxt, d.data(), static_cast<int>(d.size()), nullptr,
                                          nullptr, i % 2 ? XML_PARSE_NO_DICT : 0);
        ASSERT_NE(got, nullptr);
        // The input is written as the serializer writes it, so it must appear unchanged after the
        // XML declaration; for i = 3 that is <r n="3"><a>3</a></r>.
        EXPECT_NE(dump(got).find(d), std::string::npos);
        xmlFreeDoc(got);
    }
    xmlFreeParserCtxt(ctxt);
}

TEST(Fragments, InNodeContextSeesInScopeNamespaces) {
    // p is declared on the root and not on e, so the fragment can resolve it only by looking at
    // the ancestors of the context node. There is no white space, which makes e the first child of
    // the root.
    const char *doc = "<r xmlns:p=\"urn:p\"><e xmlns=\"urn:d\"/></r>";
    xmlDocPtr d = xmlReadMemory(doc, static_cast<int>(std::strlen(doc)), nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    xmlNodePtr e = xmlDocGetRootElement(d)->children;
    std::string before = dump(d);
    xmlNodePtr list = nullptr;
    // One element and one text node, so the list must have exactly two members.
    const char *frag = "<p:b/>word";
    EXPECT_EQ(xmlParseInNodeContext(e, frag, static_cast<int>(std::strlen(frag)), 0, &list), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->next, nullptr);
    ASSERT_NE(list->ns, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(list->ns->href), "urn:p");
    // The nodes come back unattached; the caller decides where they go.
    EXPECT_EQ(list->parent, nullptr);
    EXPECT_EQ(dump(d), before) << "the context node is left unchanged";
    // The list belongs to the caller. It is freed before the document, since its names and
    // namespaces may be tied to it.
    xmlFreeNodeList(list);
    // An unbound prefix and unbalanced content are errors with no list.
    list = nullptr;
    EXPECT_NE(xmlParseInNodeContext(e, "<b>", 3, 0, &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(xmlParseInNodeContext(nullptr, "x", 1, 0, &list), XML_ERR_INTERNAL_ERROR);
    xmlFreeDoc(d);
}

TEST(Fragments, BalancedChunk) {
    xmlNodePtr list = nullptr;
    // The fourth argument is the nesting depth. The chunk itself is well formed, so the error
    // comes from the depth of 41 alone.
    EXPECT_EQ(xmlParseBalancedChunkMemory(nullptr, nullptr, nullptr, 41, U("<a/>"), &list),
              XML_ERR_ENTITY_LOOP);
    // Content without a single root is allowed here: the chunk gives three siblings, an element
    // with text, an empty element and a text node.
    EXPECT_EQ(xmlParseBalancedChunkMemory(nullptr, nullptr, nullptr, 0, U("<a>x</a><b/>t"), &list),
              0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(list->name), "a");
    ASSERT_NE(list->next, nullptr);
    ASSERT_NE(list->next->next, nullptr);
    xmlFreeNodeList(list);
    list = nullptr;
    EXPECT_EQ(xmlParseBalancedChunkMemory(nullptr, nullptr, nullptr, 0, U("<a>"), &list),
              XML_ERR_NOT_WELL_BALANCED);
    EXPECT_EQ(list, nullptr);
    xmlDocPtr d = xmlReadMemory("<r/>", 4, nullptr, nullptr, 0);
    EXPECT_EQ(xmlParseBalancedChunkMemory(d, nullptr, nullptr, 0, U("<x/>y"), &list), 0);
    ASSERT_NE(list, nullptr);
    // The new nodes are tied to the document that was passed in, even though they are not in its
    // tree yet.
    EXPECT_EQ(list->doc, d);
    // From here the tree owns the nodes, so the list is not freed separately; xmlFreeDoc takes
    // them along.
    xmlAddChildList(xmlDocGetRootElement(d), list);
    EXPECT_NE(dump(d).find("<r><x/>y</r>"), std::string::npos);
    xmlFreeDoc(d);
}

// A mix of constructs, so that the sweeps below reach many kinds of allocation. f is declared only
// through the expansion of %p;. It is an array and not a pointer because its length is taken with
// sizeof.
const char kEveryConstruct[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r d CDATA 'dv'><!ENTITY e 'ent <i>x</i>'>"
    "<!ENTITY % p '<!ENTITY f \"F\">'>%p;<!NOTATION n SYSTEM 'n'>]>\n"
    "<!-- c --><?pi x?>"
    "<r xmlns=\"urn:a\" xmlns:p=\"urn:p\" a=\"1\" p:b=\"&amp;\"><e/>t&#65;<![CDATA[c]]>"
    "&e;&f;<p:x>y</p:x><!-- in --><?q?></r>";

TEST(EntryPoints, AllocationFailuresInReadMemory) {
    auto res = ostrel::test::allocFailSweep([](size_t) {
        xmlDocPtr d = xmlReadMemory(kEveryConstruct, sizeof kEveryConstruct - 1, nullptr,
                                    nullptr, 0);
        // A failed allocation may leave no tree; one that is returned has to be freed, or it would
        // count as a leak of the test itself.
        if (d) xmlFreeDoc(d);
    });
    EXPECT_GT(res.runs, 10u);
    EXPECT_EQ(res.leakyRuns, 0u) << "first leak at " << res.firstLeak;
}

TEST(EntryPoints, AllocationFailuresInPushParser) {
  // Without options entity references stay as nodes; with these two their content is copied and
  // default attributes are added, which takes other allocation paths.
  for (int opts : {0, int(XML_PARSE_SUBST_ENTITIES | XML_PARSE_DEFAULT_ATTRS)}) {
    auto res = ostrel::test::allocFailSweep([opts](size_t) {
        xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
        if (!ctxt) return;
        xmlCtxtUseOptions(ctxt, opts);
        const size_t n = sizeof kEveryConstruct - 1;
        // The loop goes on after a failed slice, so a context that has already run out of memory
        // must cope with further input and with the closing call.
        for (size_t i = 0; i < n; i += 7)
            xmlParseChunk(ctxt, kEveryConstruct + i, static_cast<int>(std::min<size_t>(7, n - i)), 0);
        xmlParseChunk(ctxt, nullptr, 0, 1);
        // Freeing the context does not free the tree, so a partial document is released here
        // first.
        if (ctxt->document) xmlFreeDoc(ctxt->document);
        xmlFreeParserCtxt(ctxt);
    });
    EXPECT_GT(res.runs, 10u);
    EXPECT_EQ(res.leakyRuns, 0u) << "first leak at " << res.firstLeak;
  }
}

}  // namespace
