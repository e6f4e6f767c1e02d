// DTD declaration tables: content models (build, copy, free, print, dump),
// element, attribute and notation declarations with their lookups and
// messages, IDs and references, the lexical checks, table copies and the
// allocation-failure paths.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/error.h>
#include <ostrel/hash.h>
#include <ostrel/list.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "reports.hpp"
#include "valid/valid_tables.hpp"

namespace {

using ostrel::test::allocFailSweep;

// A null argument stays null through the cast, which lets the case tables below pass null prefixes
// and default values straight through X.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Building a std::string from a null pointer is undefined, so null becomes the text "<null>" and a
// failed comparison stays readable.
std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "<null>"; }

using ostrel::test::Reports;

// A validation context whose callbacks record what they are given.
struct Callbacks {
    // The constructor stores this as the callback data, so an instance must stay where it was
    // built: a copy would still record into the original. The braces zero the rest of the context,
    // so isValid starts at 0 and a test that watches it fall has to set it to 1 first.
    xmlValidCtxt ctxt{};
    std::vector<std::string> errors, warnings;
    Callbacks() {
        ctxt.callbackData = this;
        ctxt.errorCallback = &Callbacks::error;
        ctxt.warningCallback = &Callbacks::warning;
    }
    // Text beyond 511 characters is cut, and vsnprintf still terminates it. The tests search for a
    // phrase near the message rather than compare the whole string.
    static std::string fmt(const char *f, va_list ap) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, f, ap);
        return buf;
    }
    // The library calls this through a plain function pointer, so it has to be static; self is the
    // callbackData set in the constructor and leads back to the vectors.
    static void error(void *self, const char *f, ...) {
        va_list ap;
        va_start(ap, f);
        static_cast<Callbacks *>(self)->errors.push_back(fmt(f, ap));
        va_end(ap);
    }
    static void warning(void *self, const char *f, ...) {
        va_list ap;
        va_start(ap, f);
        static_cast<Callbacks *>(self)->warnings.push_back(fmt(f, ap));
        va_end(ap);
    }
};

// Gives a test one document with an internal and an external subset, both empty. Members are
// initialised in the order written, so doc must stay first because the two DTD calls use it. The
// destructor frees just the document and counts on it to release both DTDs, so a test must not
// free them, nor copy this object.
struct Doc {
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    xmlDtd *in = xmlCreateIntSubset(doc, X("r"), nullptr, nullptr);
    xmlDtd *ext = xmlNewDtd(doc, X("r"), nullptr, X("r.dtd"));
    ~Doc() { xmlFreeDoc(doc); }
};

// Content-model builders.
xmlElementContent *el(const char *name, xmlElementContentOccur o = XML_OCCURS_ONCE) {
    // The name may be qualified: "p:i" is split into prefix and local name by the constructor. A
    // new node has the occurrence ONCE, so the wanted one is written afterwards.
    xmlElementContent *c = xmlNewElementContent(X(name), XML_CONTENT_ELEMENT);
    c->occurrence = o;
    return c;
}
xmlElementContent *group(xmlElementContentType t, xmlElementContent *a, xmlElementContent *b,
                         xmlElementContentOccur o = XML_OCCURS_ONCE) {
    // Groups carry no name, hence the null. Both children must be non-null, since their parent
    // links are set without a check. From here on the children belong to the group, and freeing
    // the root frees them too.
    xmlElementContent *g = xmlNewElementContent(nullptr, t);
    g->first = a;
    g->second = b;
    a->parent = b->parent = g;
    g->occurrence = o;
    return g;
}
xmlElementContent *seq(xmlElementContent *a, xmlElementContent *b,
                       xmlElementContentOccur o = XML_OCCURS_ONCE) {
    return group(XML_CONTENT_SEQUENCE, a, b, o);
}
xmlElementContent *alt(xmlElementContent *a, xmlElementContent *b,
                       xmlElementContentOccur o = XML_OCCURS_ONCE) {
    return group(XML_CONTENT_CHOICE, a, b, o);
}

// The printer appends to what the buffer already holds, so prefill stands for earlier output and
// uses up room. It must be shorter than size, as strcpy does not check. With no prefill, the zero
// fill gives the printer an empty string to start from.
std::string printed(xmlElementContent *c, int englob, int size = 5000, const char *prefill = "") {
    std::vector<char> buf(size_t(size), 0);
    std::strcpy(buf.data(), prefill);
    xmlSnprintfElementContent(buf.data(), size, c, englob);
    return buf.data();
}

// Runs one of the dump functions into a temporary buffer. The text is copied into a std::string
// before the buffer is freed, because the content pointer dies with it.
template <typename T, typename F>
std::string dump(F f, T *item) {
    xmlBuffer *b = xmlBufferCreate();
    f(b, item);
    std::string s = S(xmlBufferContent(b));
    xmlBufferFree(b);
    return s;
}

// --- content models

TEST(ContentModel, NewSplitsQNamesAndChecksNames) {
    xmlElementContent *c = xmlNewElementContent(X("p:local"), XML_CONTENT_ELEMENT);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(S(c->name), "local");
    EXPECT_EQ(S(c->prefix), "p");
    EXPECT_EQ(c->occurrence, XML_OCCURS_ONCE);
    xmlFreeElementContent(c);
    // A colon in first place leaves no prefix to split off, so the name is kept whole, colon
    // included, and prefix stays null.
    c = xmlNewElementContent(X(":odd"), XML_CONTENT_ELEMENT);
    EXPECT_EQ(S(c->name), ":odd");
    EXPECT_EQ(c->prefix, nullptr);
    xmlFreeElementContent(c);

    Reports r;
    // A name that does not fit the type is reported but still yields a node, which has to be
    // freed. An unknown type yields null. That makes three reports and two frees.
    c = xmlNewElementContent(nullptr, XML_CONTENT_ELEMENT);
    EXPECT_NE(c, nullptr);
    xmlFreeElementContent(c);
    c = xmlNewElementContent(X("x"), XML_CONTENT_PCDATA);
    EXPECT_NE(c, nullptr);
    xmlFreeElementContent(c);
    EXPECT_EQ(xmlNewElementContent(nullptr, static_cast<xmlElementContentType>(9)), nullptr);
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0].message, "xmlNewElementContent : name == NULL !\n");
    EXPECT_EQ(r.items[1].message, "xmlNewElementContent : name != NULL !\n");
    EXPECT_EQ(r.items[2].message, "Internal: ELEMENT content corrupted invalid type\n");
    for (const auto &i : r.items) {
        EXPECT_EQ(i.domain, XML_DOMAIN_VALID);
        EXPECT_EQ(i.code, XML_ERR_INTERNAL_ERROR);
    }
}

TEST(ContentModel, DocumentDictionaryHoldsNames) {
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    // The dictionary must be in place before the node is made, since that is when the names are
    // stored. No call here releases it; that is left to xmlFreeDoc.
    doc->dict = xmlDictCreate();
    xmlElementContent *c = xmlNewDocElementContent(doc, X("a:b"), XML_CONTENT_ELEMENT);
    EXPECT_EQ(xmlDictOwns(doc->dict, c->name), 1);
    EXPECT_EQ(xmlDictOwns(doc->dict, c->prefix), 1);
    xmlElementContent *copy = xmlCopyElementContent(c);  // no document: owned copies
    EXPECT_EQ(xmlDictOwns(doc->dict, copy->name), 0);
    // The names of c belong to the dictionary, so it is freed through its document, which must
    // still exist at this point. The copy owns its strings and is freed without a document.
    xmlFreeDocElementContent(doc, c);
    xmlFreeElementContent(copy);
    xmlFreeDoc(doc);
}

TEST(ContentModel, PrintForms) {
    // The tree is x , (y , z), nested to the right, yet it prints flat: a group of the same kind
    // in second place gets no parentheses of its own. The choice below does get them round its
    // inner sequence, because the kinds differ.
    xmlElementContent *xyz = seq(el("x"), seq(el("y"), el("z")));
    EXPECT_EQ(printed(xyz, 1), "(x , y , z)");
    EXPECT_EQ(printed(xyz, 0), "x , y , z");
    xmlElementContent *c = alt(el("a"), seq(el("b"), el("c")), XML_OCCURS_ZERO_OR_MORE);
    EXPECT_EQ(printed(c, 1), "(a | (b , c))*");
    xmlElementContent *mixed =
        alt(xmlNewElementContent(nullptr, XML_CONTENT_PCDATA), el("p:i"), XML_OCCURS_ZERO_OR_MORE);
    EXPECT_EQ(printed(mixed, 1), "(#PCDATA | p:i)*");
    // Occurrence marks sit on the node they belong to: the ? follows a, while the + follows the
    // closing parenthesis of the inner choice.
    xmlElementContent *opt = seq(el("a", XML_OCCURS_OPTIONAL), alt(el("b"), el("c"), XML_OCCURS_ONE_OR_MORE));
    EXPECT_EQ(printed(opt, 1), "(a? , (b | c)+)");
    // Truncation: a long name, and a nearly full buffer.
    std::string longName(80, 'n');
    // The 80-character name cannot fit in 60 bytes. It is not cut in the middle; the ellipsis
    // takes the place of the whole name.
    xmlElementContent *big = el(longName.c_str());
    EXPECT_EQ(printed(big, 0, 60), " ...");
    std::string full(960, 'f');
    // 1000 - 960 leaves 40 bytes. "(x , y , z)" needs just 11, yet the ellipsis is written, so the
    // printer stops at a margin and not at the exact length.
    EXPECT_EQ(printed(xyz, 1, 1000, full.c_str()), full + " ...");
    std::string almost(996, 'f');
    // The ellipsis is four characters plus the terminator, five bytes in all. With 1000 - 996 = 4
    // bytes left it is dropped and the buffer stays as it was.
    EXPECT_EQ(printed(xyz, 1, 1000, almost.c_str()), almost);  // fewer than 5 bytes left
    std::string dotted(960, '.');
    // As much room is left as in the 960-character case above, but the text already ends in a dot,
    // so no second ellipsis is added.
    EXPECT_EQ(printed(xyz, 1, 1000, dotted.c_str()), dotted);
    for (auto *m : {xyz, c, mixed, opt, big}) xmlFreeElementContent(m);
}

TEST(ContentModel, CopyIsDeepWithParents) {
    xmlElementContent *src = alt(el("a"), seq(el("b"), el("c"), XML_OCCURS_OPTIONAL));
    xmlElementContent *copy = xmlCopyElementContent(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(printed(copy, 1), printed(src, 1));
    // The copy is a root of its own. Its inner parent links must lead to copied nodes; a link back
    // into src would dangle once src is freed.
    EXPECT_EQ(copy->parent, nullptr);
    EXPECT_EQ(copy->first->parent, copy);
    EXPECT_EQ(copy->second->parent, copy);
    EXPECT_EQ(copy->second->first->parent, copy->second);
    // Different pointers show that the strings were duplicated too. The source is then freed
    // first, so the copy has to stand without it.
    EXPECT_NE(copy->second->first->name, src->second->first->name);
    xmlFreeElementContent(src);
    xmlFreeElementContent(copy);
}

TEST(ContentModel, FreeingASubtreeLeavesItsParentAlone) {
    xmlElementContent *root = seq(el("a"), alt(el("b"), el("c")));
    xmlElementContent *sub = root->second;
    xmlFreeElementContent(sub);
    // The parent still points at the freed node: only the subtree went.
    EXPECT_EQ(root->second, sub);
    // The link must be cleared before root is freed, or the subtree would be freed a second time.
    root->second = nullptr;
    EXPECT_EQ(S(root->first->name), "a");
    xmlFreeElementContent(root);
}

TEST(ContentModel, DeepChainsFreeWithoutRecursion) {
    // 200,000 items in one sequence, then nested groups 100,000 deep.
    xmlElementContent *head = el("last");
    // Each turn makes the old head the second child of a new sequence, so the tree ends up 200,000
    // levels deep along second, with 200,001 leaves. A free that called itself per level would
    // need a stack frame for each of them.
    for (int i = 0; i < 200000; ++i) head = seq(el("x"), head);
    xmlFreeElementContent(head);
    xmlElementContent *deep = el("leaf");
    for (int i = 0; i < 100000; ++i) {
        // Built by hand because group() needs two children. Here second stays null and the depth
        // runs along first, the other direction the free has to walk. The parent link is set just
        // as group() would set it.
        xmlElementContent *g = xmlNewElementContent(nullptr, XML_CONTENT_CHOICE);
        g->first = deep;
        deep->parent = g;
        deep = g;
    }
    xmlFreeElementContent(deep);
}

// --- element declarations

TEST(ElementDecl, DumpForms) {
    Doc d;
    xmlElementContent *kids = seq(el("a"), alt(el("b"), seq(el("c"), el("d")), XML_OCCURS_ONE_OR_MORE));
    xmlElementContent *mixed =
        alt(xmlNewElementContent(nullptr, XML_CONTENT_PCDATA), alt(el("i"), el("b")), XML_OCCURS_ZERO_OR_MORE);
    xmlElementContent *pcdata = xmlNewElementContent(nullptr, XML_CONTENT_PCDATA);
    // In the mixed case the inner choice of i and b prints flat, as part of the list after
    // #PCDATA. A lone #PCDATA node still gets its parentheses, though it is no group.
    struct {
        const char *name;
        xmlElementTypeVal type;
        xmlElementContent *content;
        const char *want;
    } cases[] = {
        {"e", XML_DECL_EMPTY, nullptr, "<!ELEMENT e EMPTY>\n"},
        {"any", XML_DECL_ANY, nullptr, "<!ELEMENT any ANY>\n"},
        {"k", XML_DECL_CHILDREN, kids, "<!ELEMENT k (a , (b | (c , d))+)>\n"},
        {"m", XML_DECL_MIXED, mixed, "<!ELEMENT m (#PCDATA | i | b)*>\n"},
        {"p:t", XML_DECL_MIXED, pcdata, "<!ELEMENT p:t (#PCDATA)>\n"},
    };
    for (auto &c : cases) {
        xmlElement *e = xmlAddElementDecl(nullptr, d.in, X(c.name), c.type, c.content);
        ASSERT_NE(e, nullptr) << c.name;
        if (c.content) {
            EXPECT_NE(e->content, c.content);  // copied: the caller keeps its tree
        }
        EXPECT_EQ(dump(xmlDumpElementDecl, e), c.want);
        EXPECT_EQ(e->parent, d.in);
        // New declarations go to the end of the DTD's child list, so the one just added is its
        // last child.
        EXPECT_EQ(d.in->last, reinterpret_cast<xmlNode *>(e));
        // The declaration holds its own copy, so the caller's tree can go while the declaration
        // stays in use. For EMPTY and ANY this passes null, which the free function has to accept.
        xmlFreeElementContent(c.content);
    }
    // The table is keyed by local name and prefix. "p:t" is split before the lookup, so it finds
    // the same record as the pair t and p, while plain "t" finds nothing.
    xmlElement *q = xmlGetDtdElementDesc(d.in, X("p:t"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(S(q->name), "t");
    EXPECT_EQ(S(q->prefix), "p");
    EXPECT_EQ(xmlGetDtdQElementDesc(d.in, X("t"), X("p")), q);
    EXPECT_EQ(xmlGetDtdElementDesc(d.in, X("t")), nullptr);
    // The answer 1 is wider than mixed content, as EMPTY and ANY give it too. 0 means element
    // content, and -1 means there is no declaration.
    EXPECT_EQ(xmlIsMixedElement(d.doc, X("e")), 1);
    EXPECT_EQ(xmlIsMixedElement(d.doc, X("any")), 1);
    EXPECT_EQ(xmlIsMixedElement(d.doc, X("m")), 1);
    EXPECT_EQ(xmlIsMixedElement(d.doc, X("k")), 0);
    EXPECT_EQ(xmlIsMixedElement(d.doc, X("nope")), -1);

    Reports r;
    // This record lives on the stack and is never linked to a DTD, so nothing tries to free it.
    // Its type is out of range: the dump must report that and write nothing.
    xmlElement bad{};
    bad.contentType = static_cast<xmlElementTypeVal>(9);
    bad.name = X("bad");
    EXPECT_EQ(dump(xmlDumpElementDecl, &bad), "");
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].message, "Internal: ELEMENT struct corrupted invalid type\n");

    xmlBuffer *b = xmlBufferCreate();
    xmlDumpElementTable(b, static_cast<xmlHashTable *>(d.in->elements));
    std::string all = S(xmlBufferContent(b));
    xmlBufferFree(b);
    EXPECT_NE(all.find("<!ELEMENT k (a , (b | (c , d))+)>\n"), std::string::npos);
    // Each of the five declarations ends in one newline. Counting newlines and searching for one
    // declaration keeps the check independent of the order in which the hash table is walked.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5);
}

TEST(ElementDecl, ContentMustMatchType) {
    Doc d;
    Reports r;
    // The refused calls do not take the model over, so the same tree can be passed twice and is
    // freed once at the end.
    xmlElementContent *c = el("x");
    EXPECT_EQ(xmlAddElementDecl(nullptr, d.in, X("a"), XML_DECL_EMPTY, c), nullptr);
    EXPECT_EQ(xmlAddElementDecl(nullptr, d.in, X("a"), XML_DECL_ANY, c), nullptr);
    EXPECT_EQ(xmlAddElementDecl(nullptr, d.in, X("a"), XML_DECL_MIXED, nullptr), nullptr);
    EXPECT_EQ(xmlAddElementDecl(nullptr, d.in, X("a"), XML_DECL_CHILDREN, nullptr), nullptr);
    // UNDEFINED is the type of the placeholder records that attribute declarations create for
    // elements not yet declared; a caller may not declare it.
    EXPECT_EQ(xmlAddElementDecl(nullptr, d.in, X("a"), XML_DECL_UNDEFINED, nullptr), nullptr);
    ASSERT_EQ(r.items.size(), 5u);
    EXPECT_EQ(r.items[0].message, "xmlAddElementDecl: content != NULL for EMPTY\n");
    EXPECT_EQ(r.items[1].message, "xmlAddElementDecl: content != NULL for ANY\n");
    EXPECT_EQ(r.items[2].message, "xmlAddElementDecl: content == NULL for MIXED\n");
    EXPECT_EQ(r.items[3].message, "xmlAddElementDecl: content == NULL for ELEMENT\n");
    EXPECT_EQ(r.items[4].message, "Internal: ELEMENT decl corrupted invalid type\n");
    // The arguments are checked before the table is created, so five refused calls leave the DTD
    // without an element table.
    EXPECT_EQ(d.in->elements, nullptr);
    xmlFreeElementContent(c);
}

TEST(ElementDecl, RedefinitionPerSubset) {
    Doc d;
    Reports r;
    xmlElement *first = xmlAddElementDecl(nullptr, d.in, X("a"), XML_DECL_EMPTY, nullptr);
    ASSERT_NE(first, nullptr);
    // A second declaration in the same subset returns null and changes nothing: the lookup still
    // gives the first record, with its EMPTY type.
    EXPECT_EQ(xmlAddElementDecl(nullptr, d.in, X("a"), XML_DECL_ANY, nullptr), nullptr);
    ASSERT_EQ(r.count(509), 1);
    EXPECT_EQ(r.items.back().message, "Redefinition of element a\n");
    EXPECT_EQ(xmlGetDtdElementDesc(d.in, X("a")), first);
    EXPECT_EQ(first->contentType, XML_DECL_EMPTY);
    // Once in each subset is fine.
    EXPECT_NE(xmlAddElementDecl(nullptr, d.ext, X("a"), XML_DECL_ANY, nullptr), nullptr);
    EXPECT_EQ(r.count(509), 1);
}

TEST(ElementDecl, ParserOwnedContextAdoptsTheModel) {
    Doc d;
    // A zeroed block is enough, because the calls under test need just the few fields set here. It
    // comes from calloc and is released with plain free, not through the parser's own teardown.
    xmlParserCtxt *p = static_cast<xmlParserCtxt *>(calloc(1, sizeof(xmlParserCtxt)));
    p->validationContext.flags = XML_VCTXT_PARSER_OWNED;
    p->validationContext.callbackData = p;
    xmlElementContent *c = seq(el("a"), el("b"));
    xmlElement *e = xmlAddElementDecl(&p->validationContext, d.in, X("s"), XML_DECL_CHILDREN, c);
    ASSERT_NE(e, nullptr);
    // The flag makes the difference: with it the declaration keeps the caller's pointer, whereas
    // the null context in DumpForms led to a copy. After this call the test must not free c.
    EXPECT_EQ(e->content, c);
    // The root's parent is a marker, not a node, so code that climbs parent links must not follow
    // it. A tree that was not adopted has null there.
    EXPECT_EQ(c->parent, ostrel::adoptedContentMarker());
    EXPECT_EQ(dump(xmlDumpElementDecl, e), "<!ELEMENT s (a , b)>\n");
    free(p);  // the declaration owns c and frees it with the DTD
}

// --- attribute declarations

TEST(AttributeDecl, DumpForms) {
    Doc d;
    // The lists pass to the declarations that receive them, so the test frees none of them.
    xmlEnumeration *colors = xmlCreateEnumeration(X("red"));
    colors->next = xmlCreateEnumeration(X("green"));
    xmlEnumeration *notas = xmlCreateEnumeration(X("gif"));
    // Defaults are written in double quotes. A double quote inside the value becomes &quot; and an
    // apostrophe stays as it is, as the last case shows. ADEF_NONE writes the value alone, while
    // FIXED puts its keyword in front.
    struct {
        const char *elem, *name, *prefix;
        xmlAttributeType type;
        xmlAttributeDefault def;
        const char *value;
        xmlEnumeration *e;
        const char *want;
    } cases[] = {
        {"e", "c", nullptr, XML_ATYPE_CDATA, XML_ADEF_IMPLIED, nullptr, nullptr, "<!ATTLIST e c CDATA #IMPLIED>\n"},
        {"e", "i", nullptr, XML_ATYPE_ID, XML_ADEF_REQUIRED, nullptr, nullptr, "<!ATTLIST e i ID #REQUIRED>\n"},
        {"e", "r", nullptr, XML_ATYPE_IDREF, XML_ADEF_IMPLIED, nullptr, nullptr, "<!ATTLIST e r IDREF #IMPLIED>\n"},
        {"e", "rs", nullptr, XML_ATYPE_IDREFS, XML_ADEF_IMPLIED, nullptr, nullptr, "<!ATTLIST e rs IDREFS #IMPLIED>\n"},
        {"e", "en", nullptr, XML_ATYPE_ENTITY, XML_ADEF_IMPLIED, nullptr, nullptr, "<!ATTLIST e en ENTITY #IMPLIED>\n"},
        {"e", "ens", nullptr, XML_ATYPE_ENTITIES, XML_ADEF_IMPLIED, nullptr, nullptr, "<!ATTLIST e ens ENTITIES #IMPLIED>\n"},
        {"e", "t", nullptr, XML_ATYPE_NMTOKEN, XML_ADEF_NONE, "x1", nullptr, "<!ATTLIST e t NMTOKEN \"x1\">\n"},
        {"e", "ts", nullptr, XML_ATYPE_NMTOKENS, XML_ADEF_FIXED, "a b", nullptr, "<!ATTLIST e ts NMTOKENS #FIXED \"a b\">\n"},
        {"e", "col", nullptr, XML_ATYPE_ENUMERATION, XML_ADEF_NONE, "red", colors, "<!ATTLIST e col (red | green) \"red\">\n"},
        {"e", "n", nullptr, XML_ATYPE_NOTATION, XML_ADEF_IMPLIED, nullptr, notas, "<!ATTLIST e n NOTATION (gif) #IMPLIED>\n"},
        {"p:e", "a", "x", XML_ATYPE_CDATA, XML_ADEF_NONE, "it's \"q\"", nullptr, "<!ATTLIST p:e x:a CDATA \"it's &quot;q&quot;\">\n"},
    };
    for (auto &c : cases) {
        xmlAttribute *a = xmlAddAttributeDecl(nullptr, d.in, X(c.elem), X(c.name), X(c.prefix), c.type,
                                              c.def, X(c.value), c.e);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(dump(xmlDumpAttributeDecl, a), c.want);
        EXPECT_EQ(a->parent, d.in);
    }
    // The two names are treated differently: the element name "p:e" is used whole as a key, while
    // the attribute name "x:a" is split into prefix and local name.
    EXPECT_EQ(xmlGetDtdAttrDesc(d.in, X("p:e"), X("x:a")),
              xmlGetDtdQAttrDesc(d.in, X("p:e"), X("a"), X("x")));
    EXPECT_NE(xmlGetDtdAttrDesc(d.in, X("e"), X("col")), nullptr);
    EXPECT_EQ(xmlGetDtdAttrDesc(d.in, X("e"), X("zz")), nullptr);
    // The element got a placeholder declaration holding the attributes.
    xmlElement *e = xmlGetDtdElementDesc(d.in, X("e"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->contentType, XML_DECL_UNDEFINED);
    // A null parent shows that the placeholder is in the table but not linked into the DTD.
    EXPECT_EQ(e->parent, nullptr);
    int n = 0;
    for (xmlAttribute *a = e->attributes; a; a = a->nextInElement) ++n;
    // Eleven cases were added, one of them to p:e, which leaves ten on the list of e.
    EXPECT_EQ(n, 10);
    // A placeholder counts as no declaration, so the answer is the same -1 as for an unknown
    // element.
    EXPECT_EQ(xmlIsMixedElement(d.doc, X("e")), -1);
}

TEST(AttributeDecl, PlaceholderReusedByTheLaterElementDecl) {
    Doc d;
    xmlAttribute *a = xmlAddAttributeDecl(nullptr, d.in, X("later"), X("x"), nullptr, XML_ATYPE_CDATA,
                                          XML_ADEF_IMPLIED, nullptr, nullptr);
    xmlElement *ph = xmlGetDtdElementDesc(d.in, X("later"));
    ASSERT_TRUE(a && ph);
    xmlElement *e = xmlAddElementDecl(nullptr, d.in, X("later"), XML_DECL_EMPTY, nullptr);
    ASSERT_NE(e, nullptr);
    // The attribute list gathered so far must move over unchanged, or attributes declared ahead of
    // their element would be lost.
    EXPECT_EQ(e->attributes, a);
    EXPECT_EQ(e->contentType, XML_DECL_EMPTY);
    EXPECT_EQ(xmlGetDtdElementDesc(d.in, X("later")), e);
    EXPECT_EQ(xmlIsMixedElement(d.doc, X("later")), 1);

    // An internal-subset placeholder hands its list to the external declaration.
    xmlAttribute *b = xmlAddAttributeDecl(nullptr, d.in, X("ext"), X("y"), nullptr, XML_ATYPE_CDATA,
                                          XML_ADEF_IMPLIED, nullptr, nullptr);
    xmlElement *xe = xmlAddElementDecl(nullptr, d.ext, X("ext"), XML_DECL_ANY, nullptr);
    ASSERT_NE(xe, nullptr);
    EXPECT_EQ(xe->attributes, b);
    // Once its list has been handed over, the placeholder is gone from the internal table, so the
    // attributes have a single owner.
    EXPECT_EQ(xmlGetDtdElementDesc(d.in, X("ext")), nullptr);
}

TEST(AttributeDecl, NamespaceDeclarationsComeFirst) {
    Doc d;
    auto add = [&](const char *name, const char *prefix) {
        return xmlAddAttributeDecl(nullptr, d.in, X("e"), X(name), X(prefix), XML_ATYPE_CDATA,
                                   XML_ADEF_IMPLIED, nullptr, nullptr);
    };
    // Namespace declarations go to the front, and an ordinary attribute goes in after the first
    // ordinary one. The list grows as: a; a b; xmlns a b; p xmlns a b; p xmlns a c b. So p stands
    // before xmlns, and c before b.
    add("a", nullptr);
    add("b", nullptr);
    add("xmlns", nullptr);
    add("p", "xmlns");
    add("c", nullptr);
    std::string order;
    for (xmlAttribute *a = xmlGetDtdElementDesc(d.in, X("e"))->attributes; a; a = a->nextInElement)
        order += S(a->name) + " ";
    EXPECT_EQ(order, "p xmlns a c b ");
}

TEST(AttributeDecl, RedeclarationWarnsAndKeepsTheFirst) {
    Doc d;
    Callbacks cb;
    xmlAttribute *first = xmlAddAttributeDecl(&cb.ctxt, d.in, X("e"), X("a"), nullptr, XML_ATYPE_CDATA,
                                              XML_ADEF_NONE, X("one"), nullptr);
    ASSERT_NE(first, nullptr);
    xmlEnumeration *leaked = xmlCreateEnumeration(X("v"));  // taken over and freed
    EXPECT_EQ(xmlAddAttributeDecl(&cb.ctxt, d.in, X("e"), X("a"), nullptr, XML_ATYPE_ENUMERATION,
                                  XML_ADEF_NONE, X("v"), leaked),
              nullptr);
    ASSERT_EQ(cb.warnings.size(), 1u);
    EXPECT_NE(cb.warnings[0].find("Attribute a of element e: already defined"), std::string::npos);
    EXPECT_EQ(S(xmlGetDtdAttrDesc(d.in, X("e"), X("a"))->defaultValue), "one");
    // The internal subset takes precedence, silently.
    cb.warnings.clear();
    EXPECT_EQ(xmlAddAttributeDecl(&cb.ctxt, d.ext, X("e"), X("a"), nullptr, XML_ATYPE_CDATA,
                                  XML_ADEF_NONE, X("two"), nullptr),
              nullptr);
    EXPECT_TRUE(cb.warnings.empty());
    EXPECT_TRUE(cb.errors.empty());
    // The refusal comes before any table is made, so the external subset still has none.
    EXPECT_EQ(d.ext->attributes, nullptr);
}

TEST(AttributeDecl, InvalidDefaultIsDroppedAndInvalidates) {
    Doc d;
    Callbacks cb;
    // Starts at 1 so that the fall to 0 can be seen.
    cb.ctxt.isValid = 1;
    xmlAttribute *a = xmlAddAttributeDecl(&cb.ctxt, d.in, X("e"), X("t"), nullptr, XML_ATYPE_NMTOKEN,
                                          XML_ADEF_NONE, X("not a token"), nullptr);
    ASSERT_NE(a, nullptr);
    // The declaration itself is kept and returned; it loses just its default. "not a token" has
    // spaces, which a single NMTOKEN may not contain.
    EXPECT_EQ(a->defaultValue, nullptr);
    EXPECT_EQ(cb.ctxt.isValid, 0);
    ASSERT_EQ(cb.errors.size(), 1u);
    EXPECT_NE(cb.errors[0].find("Attribute t of e: invalid default value"), std::string::npos);
    Reports r;
    // An attribute type out of range gives no declaration at all. No context is passed this time,
    // so the message lands in Reports and not in cb.
    EXPECT_EQ(xmlAddAttributeDecl(nullptr, d.in, X("e"), X("z"), nullptr,
                                  static_cast<xmlAttributeType>(11), XML_ADEF_NONE, nullptr, nullptr),
              nullptr);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].message, "Internal: ATTRIBUTE struct corrupted invalid type\n");
}

TEST(AttributeDecl, TooManyIdAttributes) {
    Doc d;
    Callbacks cb;
    cb.ctxt.isValid = 1;
    auto addId = [&](const char *name) {
        return xmlAddAttributeDecl(&cb.ctxt, d.in, X("e"), X(name), nullptr, XML_ATYPE_ID,
                                   XML_ADEF_IMPLIED, nullptr, nullptr);
    };
    Reports r;  // catches the messages raised without a context
    ASSERT_NE(addId("id1"), nullptr);
    EXPECT_TRUE(cb.errors.empty());
    // An extra ID attribute is still declared and returned. What it costs is the validity flag,
    // which falls even though the message itself goes past the context's callbacks.
    ASSERT_NE(addId("id2"), nullptr);
    ASSERT_EQ(r.count(520), 1);
    EXPECT_EQ(r.items.back().message, "Element e has too may ID attributes defined : id2\n");
    EXPECT_EQ(cb.ctxt.isValid, 0);
    ASSERT_NE(addId("id3"), nullptr);
    // Adding id3 brings two messages. The scan of the existing list meets id2 as a second ID and
    // says "many"; the check of the new attribute then says "may" and names id3. With the one from
    // id2 that makes 1 + 2 = 3. The wording shows which check spoke, so the strings must match
    // exactly.
    ASSERT_EQ(r.count(520), 3);
    EXPECT_EQ(r.items[1].message, "Element e has too many ID attributes defined : id2\n");
    EXPECT_EQ(r.items[2].message, "Element e has too may ID attributes defined : id3\n");
}

// --- notations

TEST(NotationDecl, AddDumpDuplicate) {
    Doc d;
    xmlNotation *a = xmlAddNotationDecl(nullptr, d.in, X("gif"), X("-//GIF"), nullptr);
    xmlNotation *b = xmlAddNotationDecl(nullptr, d.in, X("png"), X("-//PNG"), X("png.exe"));
    xmlNotation *c = xmlAddNotationDecl(nullptr, d.in, X("jpg"), nullptr, X("jpg.exe"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(dump(xmlDumpNotationDecl, a), "<!NOTATION gif PUBLIC \"-//GIF\" >\n");
    EXPECT_EQ(dump(xmlDumpNotationDecl, b), "<!NOTATION png PUBLIC \"-//PNG\" \"png.exe\" >\n");
    EXPECT_EQ(dump(xmlDumpNotationDecl, c), "<!NOTATION jpg SYSTEM \"jpg.exe\" >\n");
    EXPECT_EQ(xmlGetDtdNotationDesc(d.in, X("png")), b);
    // A notation needs a public or a system identifier; with both null the call returns null.
    EXPECT_EQ(xmlAddNotationDecl(nullptr, d.in, X("bad"), nullptr, nullptr), nullptr);
    Reports r;
    EXPECT_EQ(xmlAddNotationDecl(nullptr, d.in, X("gif"), nullptr, X("x")), nullptr);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].code, 526);
    EXPECT_EQ(r.items[0].message, "xmlAddNotationDecl: gif already defined\n");
}

// --- table copies

TEST(TableCopy, RecordsAreUnlinkedAndOwned) {
    Doc d;
    // Set before the declarations are added, so that the ownership check further down means
    // something: the copied names must lie outside this dictionary.
    d.doc->dict = xmlDictCreate();
    xmlElementContent *c = alt(el("a"), el("b"), XML_OCCURS_ZERO_OR_MORE);
    xmlAddElementDecl(nullptr, d.in, X("p:e"), XML_DECL_CHILDREN, c);
    xmlFreeElementContent(c);
    xmlEnumeration *en = xmlCreateEnumeration(X("x"));
    xmlAddAttributeDecl(nullptr, d.in, X("p:e"), X("k"), nullptr, XML_ATYPE_ENUMERATION,
                        XML_ADEF_NONE, X("x"), en);
    xmlAddNotationDecl(nullptr, d.in, X("n"), X("pub"), nullptr);

    xmlElementTable *et = xmlCopyElementTable(static_cast<xmlHashTable *>(d.in->elements));
    auto *ce = static_cast<xmlElement *>(xmlHashLookup2(et, X("e"), X("p")));
    ASSERT_NE(ce, nullptr);
    // Both links would lead into the source DTD, so the copy clears them. Otherwise a copied
    // element would share its attribute list with the original.
    EXPECT_EQ(ce->attributes, nullptr);
    EXPECT_EQ(ce->parent, nullptr);
    EXPECT_EQ(dump(xmlDumpElementDecl, ce), "<!ELEMENT p:e (a | b)*>\n");
    xmlAttributeTable *at = xmlCopyAttributeTable(static_cast<xmlHashTable *>(d.in->attributes));
    // Attributes are keyed by name, prefix and owning element, and the element name stays whole.
    // The element table above is keyed by the split name, e and p.
    auto *ca = static_cast<xmlAttribute *>(xmlHashLookup3(at, X("k"), nullptr, X("p:e")));
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(xmlDictOwns(d.doc->dict, ca->name), 0);
    EXPECT_EQ(ca->nextInElement, nullptr);
    EXPECT_EQ(dump(xmlDumpAttributeDecl, ca), "<!ATTLIST p:e k (x) \"x\">\n");
    xmlNotationTable *nt = xmlCopyNotationTable(static_cast<xmlHashTable *>(d.in->notations));
    EXPECT_EQ(S(static_cast<xmlNotation *>(xmlHashLookup(nt, X("n")))->publicId), "pub");
    xmlFreeElementTable(et);
    xmlFreeAttributeTable(at);
    xmlFreeNotationTable(nt);
    // Freeing the DTD's own tables leaves no declaration among its children.
    xmlFreeAttributeTable(static_cast<xmlHashTable *>(d.in->attributes));
    xmlFreeElementTable(static_cast<xmlHashTable *>(d.in->elements));
    // The Doc destructor frees the DTD with whatever tables it still points to, so the freed ones
    // must be cleared to avoid a second free.
    d.in->attributes = d.in->elements = nullptr;
    // The notation table is still there, yet the child list is empty: notations are kept in their
    // table alone.
    EXPECT_EQ(d.in->children, nullptr);
    EXPECT_EQ(d.in->last, nullptr);
}

// --- IDs and references

struct IdDoc : Doc {
    // The Doc base is built first, so doc is ready here. The constructor body adds root to the
    // document, which then frees it. For element r, key is declared as an ID and to as IDREFS.
    xmlNode *root = xmlNewDocNode(doc, nullptr, X("r"), nullptr);
    IdDoc() {
        xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
        xmlAddAttributeDecl(nullptr, in, X("r"), X("key"), nullptr, XML_ATYPE_ID, XML_ADEF_IMPLIED,
                            nullptr, nullptr);
        xmlAddAttributeDecl(nullptr, in, X("r"), X("to"), nullptr, XML_ATYPE_IDREFS,
                            XML_ADEF_IMPLIED, nullptr, nullptr);
    }
};

TEST(Ids, AddGetRemove) {
    IdDoc d;
    // An undeclared name: xmlNewProp registers nothing by itself.
    xmlAttr *k = xmlNewProp(d.root, X("kk"), X(" k1 "));
    ASSERT_NE(k, nullptr);
    // The value is taken as given; removal normalizes the attribute's text.
    xmlID *id = xmlAddID(nullptr, d.doc, X("k1"), k);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(k->attrType, XML_ATYPE_ID);
    EXPECT_EQ(id->attribute, k);
    EXPECT_EQ(id->document, d.doc);
    EXPECT_EQ(xmlGetID(d.doc, X("k1")), k);
    EXPECT_EQ(xmlGetID(d.doc, X("k2")), nullptr);
    {
        Reports r;
        // An empty value and a repeated one both return null. Without a context the repeat stays
        // silent; the same call with cb below reports it.
        EXPECT_EQ(xmlAddID(nullptr, d.doc, X(""), k), nullptr);
        EXPECT_EQ(xmlAddID(nullptr, d.doc, X("k1"), k), nullptr);
        EXPECT_TRUE(r.items.empty());
    }
    Callbacks cb;
    EXPECT_EQ(xmlAddID(&cb.ctxt, d.doc, X("k1"), k), nullptr);
    ASSERT_EQ(cb.errors.size(), 1u);
    EXPECT_NE(cb.errors[0].find("ID k1 already defined"), std::string::npos);

    xmlAttr *other = xmlNewProp(d.root, X("key2"), X("k1"));
    EXPECT_EQ(xmlRemoveID(d.doc, other), -1);  // not the attribute the entry records
    EXPECT_EQ(xmlRemoveID(d.doc, k), 0);
    // Removal undoes the type mark that xmlAddID set. The entry is gone as well, so a second
    // removal finds nothing and returns -1.
    EXPECT_EQ(k->attrType, 0);
    EXPECT_EQ(xmlGetID(d.doc, X("k1")), nullptr);
    EXPECT_EQ(xmlRemoveID(d.doc, k), -1);
}

TEST(Ids, StreamingModeKeepsNamesNotNodes) {
    IdDoc d;
    xmlParserCtxt *p = static_cast<xmlParserCtxt *>(calloc(1, sizeof(xmlParserCtxt)));
    p->validationContext.flags = XML_VCTXT_PARSER_OWNED;
    p->validationContext.callbackData = p;
    // This mode makes the entry keep the attribute's name in place of a pointer to it, so it does
    // not depend on the node living on.
    p->parseMode = 5;
    xmlAttr *k = xmlNewProp(d.root, X("kk"), X("s1"));
    xmlID *id = xmlAddID(&p->validationContext, d.doc, X("s1"), k);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->attribute, nullptr);
    EXPECT_EQ(S(id->attributeName), "kk");
    // The document pointer means "found, but there is no attribute to give". Callers must compare
    // it with the document before they use the result as an attribute.
    EXPECT_EQ(xmlGetID(d.doc, X("s1")), reinterpret_cast<xmlAttr *>(d.doc));
    // Removal compares the recorded attribute with the one given. This entry records none, so it
    // cannot match.
    EXPECT_EQ(xmlRemoveID(d.doc, k), -1);
    xmlRef *ref = xmlAddRef(&p->validationContext, d.doc, X("s1"), k);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->attribute, nullptr);
    EXPECT_EQ(S(ref->attributeName), "kk");
    free(p);
}

TEST(Ids, IsIdRules) {
    IdDoc d;
    xmlAttr *key = xmlNewProp(d.root, X("key"), X("v"));
    xmlAttr *plain = xmlNewProp(d.root, X("plain"), X("v"));
    EXPECT_EQ(xmlIsID(d.doc, d.root, key), 1);
    EXPECT_EQ(xmlIsID(d.doc, d.root, plain), 0);
    // The DTD lookup needs the element's name, so without an element the declared ID attribute is
    // not recognised.
    EXPECT_EQ(xmlIsID(d.doc, nullptr, key), 0);
    EXPECT_EQ(xmlIsID(d.doc, d.root, nullptr), 0);

    // xml:id is an ID even without a DTD.
    xmlDoc *bare = xmlNewDoc(X("1.0"));
    xmlNode *e = xmlNewDocNode(bare, nullptr, X("e"), nullptr);
    // A namespace on the stack will do, because the test sets it on the attribute by hand and
    // clears it again before the nodes are freed.
    xmlNs xmlns{};
    xmlns.type = XML_NAMESPACE_DECL;
    xmlns.prefix = X("xml");
    xmlAttr *xid = xmlNewProp(e, X("id"), X("v"));
    xid->ns = &xmlns;
    EXPECT_EQ(xmlIsID(bare, e, xid), 1);
    xid->ns = nullptr;
    // The name id alone is not enough; it is the xml prefix that makes the attribute an ID.
    EXPECT_EQ(xmlIsID(bare, e, xid), 0);
    // The element was created for this document but never added to it, so xmlFreeDoc would not
    // reach it. It goes first, while its document still exists.
    xmlFreeNode(e);
    xmlFreeDoc(bare);

    // HTML: id everywhere, name on a (and with no element).
    xmlDoc *html = xmlNewDoc(X("1.0"));
    // Changing the type by hand is enough to switch xmlIsID to the HTML rules; no HTML parser is
    // involved.
    html->type = XML_HTML_DOCUMENT_NODE;
    xmlNode *a = xmlNewDocNode(html, nullptr, X("a"), nullptr);
    xmlNode *div = xmlNewDocNode(html, nullptr, X("div"), nullptr);
    xmlAttr *an = xmlNewProp(a, X("name"), X("n"));
    xmlAttr *dn = xmlNewProp(div, X("name"), X("n"));
    xmlAttr *di = xmlNewProp(div, X("id"), X("i"));
    xmlAttr *dI = xmlNewProp(div, X("ID"), X("i"));
    EXPECT_EQ(xmlIsID(html, a, an), 1);
    EXPECT_EQ(xmlIsID(html, nullptr, an), 1);
    EXPECT_EQ(xmlIsID(html, div, dn), 0);
    EXPECT_EQ(xmlIsID(html, div, di), 1);
    // The name is compared with case, so "ID" is an ordinary attribute even in an HTML document.
    EXPECT_EQ(xmlIsID(html, div, dI), 0);
    xmlFreeNode(a);
    xmlFreeNode(div);
    xmlFreeDoc(html);
}

TEST(Ids, PrefixedNamesAreQualifiedForTheLookup) {
    Doc d;
    xmlAddAttributeDecl(nullptr, d.in, X("p:e"), X("k"), X("q"), XML_ATYPE_ID, XML_ADEF_IMPLIED,
                        nullptr, nullptr);
    xmlNode *e = xmlNewDocNode(d.doc, nullptr, X("e"), nullptr);
    // Both namespaces are attached to e and freed with it, so clearing k->ns later loses nothing.
    xmlNs *p = xmlNewNs(e, X("urn:p"), X("p"));
    xmlNs *q = xmlNewNs(e, X("urn:q"), X("q"));
    e->ns = p;
    xmlAttr *k = xmlNewNsProp(e, q, X("k"), X("v"));
    // The element is looked up as "p:e", built from its namespace prefix and name, and the
    // attribute as k with prefix q. Without its namespace the attribute is plain k, which was
    // never declared.
    EXPECT_EQ(xmlIsID(d.doc, e, k), 1);
    k->ns = nullptr;
    EXPECT_EQ(xmlIsID(d.doc, e, k), 0);
    xmlFreeNode(e);
}

TEST(Refs, AddGetRemoveIsRef) {
    IdDoc d;
    xmlAttr *to = xmlNewProp(d.root, X("to"), X("t1"));
    xmlAttr *to2 = xmlNewProp(d.root, X("to2"), X("t1"));
    EXPECT_EQ(xmlIsRef(d.doc, d.root, to), 1);
    EXPECT_EQ(xmlIsRef(d.doc, d.root, to2), 0);
    EXPECT_EQ(xmlIsRef(nullptr, d.root, to), 1);  // the attribute's document
    EXPECT_EQ(xmlIsRef(d.doc, nullptr, to), 0);
    xmlRef *r1 = xmlAddRef(nullptr, d.doc, X("t1"), to);
    xmlRef *r2 = xmlAddRef(nullptr, d.doc, X("t1"), to2);
    ASSERT_TRUE(r1 && r2);
    EXPECT_NE(xmlAddRef(nullptr, d.doc, X(""), to), nullptr);  // an empty value is accepted
    xmlList *refs = xmlGetRefs(d.doc, X("t1"));
    ASSERT_NE(refs, nullptr);
    EXPECT_EQ(xmlListSize(refs), 2);
    // Records keep the order in which they were added, so r1 comes first.
    EXPECT_EQ(xmlLinkGetData(xmlListFront(refs)), r1);
    // Removal takes out the record of this very attribute.
    EXPECT_EQ(xmlRemoveRef(d.doc, to2), 0);
    EXPECT_EQ(xmlListSize(refs), 1);
    EXPECT_EQ(xmlLinkGetData(xmlListFront(refs)), r1);
    EXPECT_EQ(xmlRemoveRef(d.doc, to), 0);
    // A key whose list has run empty is answered with null, just like a key that was never used.
    EXPECT_EQ(xmlGetRefs(d.doc, X("t1")), nullptr);
    EXPECT_EQ(xmlRemoveRef(d.doc, to), -1);
    // The key survives the empty list; a later reference uses it again.
    EXPECT_NE(xmlAddRef(nullptr, d.doc, X("t1"), to), nullptr);
    EXPECT_EQ(xmlListSize(xmlGetRefs(d.doc, X("t1"))), 1);
}

TEST(Refs, FreeingAnAttributeDropsItsReferenceRecords) {
    IdDoc d;
    xmlAttr *to = xmlNewProp(d.root, X("to"), X("a b"));
    xmlAttr *keep = xmlNewProp(d.root, X("to3"), X("b"));
    ASSERT_NE(xmlAddRef(nullptr, d.doc, X("a"), to), nullptr);
    ASSERT_NE(xmlAddRef(nullptr, d.doc, X("b"), to), nullptr);
    ASSERT_NE(xmlAddRef(nullptr, d.doc, X("b"), keep), nullptr);
    // This frees the attribute, so to must not be used afterwards. Its value "a b" names two keys,
    // and the records under both have to go, or they would point at freed memory. The record of
    // keep under b stays.
    xmlRemoveProp(to);
    EXPECT_EQ(xmlGetRefs(d.doc, X("a")), nullptr);
    xmlList *b = xmlGetRefs(d.doc, X("b"));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(xmlListSize(b), 1);
    EXPECT_EQ(static_cast<xmlRef *>(xmlLinkGetData(xmlListFront(b)))->attribute, keep);
}

// --- value syntax

TEST(ValueSyntax, Table) {
    // A Name limits its first character and an Nmtoken does not, hence the split results for
    // "1abc" and "-x". The list forms allow several spaces between items. Nmtokens also allows
    // blanks, tabs and newlines around the list, which Names does not, but a tab between items
    // fails both. A list needs at least one item.
    const struct {
        const char *v;
        int name, names, nmtoken, nmtokens;
    } cases[] = {
        {"abc", 1, 1, 1, 1},
        {"_a:b.c-d", 1, 1, 1, 1},
        {"1abc", 0, 0, 1, 1},
        {"-x", 0, 0, 1, 1},
        {"a b", 0, 1, 0, 1},
        {"a  b", 0, 1, 0, 1},
        {" a", 0, 0, 0, 1},
        {"a ", 0, 0, 0, 1},
        {"\t\n a b  ", 0, 0, 0, 1},
        {"a\tb", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {" ", 0, 0, 0, 0},
        {"\xC3\xA9t\xC3\xA9", 1, 1, 1, 1},
        {"\xCC\x80x", 0, 0, 1, 1},        // U+0300 continues names only
        {"x\xC2\xB7", 1, 1, 1, 1},        // U+00B7 middle dot
        {"\xE2\x80\xBF", 0, 0, 1, 1},     // U+203F
        {"a\xFF", 0, 0, 0, 0},            // not UTF-8
        {"a\xC3", 0, 0, 0, 0},            // cut sequence
        {"a&b", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(xmlValidateNameValue(X(c.v)), c.name);
        EXPECT_EQ(xmlValidateNamesValue(X(c.v)), c.names);
        EXPECT_EQ(xmlValidateNmtokenValue(X(c.v)), c.nmtoken);
        EXPECT_EQ(xmlValidateNmtokensValue(X(c.v)), c.nmtokens);
    }
    EXPECT_EQ(xmlValidateNameValue(nullptr), 0);
    EXPECT_EQ(xmlValidateAttributeValue(XML_ATYPE_CDATA, X("any thing")), 1);
    EXPECT_EQ(xmlValidateAttributeValue(XML_ATYPE_ID, X("a b")), 0);
    EXPECT_EQ(xmlValidateAttributeValue(XML_ATYPE_IDREFS, X("a b")), 1);
    // Nmtoken rejects " a" in the table above and Nmtokens accepts it, so an enumeration value
    // goes by the list rule here. The notation check below goes by the Name rule, which rejects a
    // leading digit.
    EXPECT_EQ(xmlValidateAttributeValue(XML_ATYPE_ENUMERATION, X(" a")), 1);
    EXPECT_EQ(xmlValidateAttributeValue(XML_ATYPE_NMTOKEN, X("1")), 1);
    EXPECT_EQ(xmlValidateAttributeValue(XML_ATYPE_NOTATION, X("1")), 0);
}

TEST(ValueSyntax, OlderNameRulesFollowTheDocument) {
    Doc d;
    Reports quiet;
    // This document property selects the older name rules. xmlValidateNameValue takes no document,
    // so it cannot see the bit and still accepts the character.
    d.doc->docProperties |= 4;
    xmlEnumeration *none = nullptr;
    // U+2070 (superscript zero) starts names in the fifth edition only.
    EXPECT_EQ(xmlValidateNameValue(X("\xE2\x81\xB0")), 1);
    // The same value is judged with the document's rules here. It fails as an ID, so the
    // declaration is made without its default.
    EXPECT_EQ(xmlAddAttributeDecl(nullptr, d.in, X("e"), X("a"), nullptr, XML_ATYPE_ID,
                                  XML_ADEF_NONE, X("\xE2\x81\xB0"), none)
                  ->defaultValue,
              nullptr);
}

// --- contexts and allocation failure

TEST(ValidCtxt, NewIsZeroedAndFreesStacks) {
    xmlValidCtxt *c = xmlNewValidCtxt();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->isValid, 0);
    EXPECT_EQ(c->flags, 0u);
    // The stacks come from xmlMalloc because xmlFreeValidCtxt releases them with the library's own
    // allocator.
    c->nodeStack = static_cast<xmlNode **>(xmlMalloc(4 * sizeof(xmlNode *)));
    c->stateStack = static_cast<xmlValidState *>(xmlMalloc(4 * sizeof(xmlValidState)));
    xmlFreeValidCtxt(c);
    xmlFreeValidCtxt(nullptr);
}

TEST(ValidAllocFail, DeclarationsIdsAndCopies) {
    Reports quiet;
    // The body runs again and again with allocations failing, so any call in it may return null.
    // There are no assertions inside; each path just has to release what it got, which makes a
    // leak the library's own.
    auto r = allocFailSweep([](size_t) {
        xmlDoc *doc = xmlNewDoc(X("1.0"));
        if (!doc) return;
        xmlDtd *dtd = xmlCreateIntSubset(doc, X("r"), nullptr, nullptr);
        xmlNode *root = xmlNewDocNode(doc, nullptr, X("r"), nullptr);
        if (!dtd || !root) {
            // root is not linked to the document yet, so it needs its own free, and it may be null
            // here. The DTD, if there is one, goes with the document.
            xmlFreeNode(root);
            xmlFreeDoc(doc);
            return;
        }
        xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
        xmlElementContent *a = xmlNewElementContent(X("p:a"), XML_CONTENT_ELEMENT);
        xmlElementContent *b = xmlNewElementContent(X("b"), XML_CONTENT_ELEMENT);
        xmlElementContent *s = xmlNewElementContent(nullptr, XML_CONTENT_SEQUENCE);
        // The nodes are linked only if all three exist. Then a and b are set to null, because
        // freeing s frees them and the calls below would do it twice. If one is missing, each of
        // the others is freed on its own. The declaration takes a copy, so s is still ours
        // afterwards.
        if (a && b && s) {
            s->first = a;
            s->second = b;
            a->parent = b->parent = s;
            a = b = nullptr;
            xmlAddElementDecl(nullptr, dtd, X("r"), XML_DECL_CHILDREN, s);
        }
        xmlFreeElementContent(a);
        xmlFreeElementContent(b);
        xmlFreeElementContent(s);
        xmlEnumeration *en = xmlCreateEnumeration(X("x"));
        // If the second item fails, next is null and en is a valid list of one.
        if (en) en->next = xmlCreateEnumeration(X("y"));
        // The call takes the list over whether or not it succeeds, so there is no free for en
        // here.
        xmlAddAttributeDecl(nullptr, dtd, X("r"), X("k"), nullptr, XML_ATYPE_ENUMERATION,
                            XML_ADEF_NONE, X("x"), en);
        // late has no element declaration, so this also runs the placeholder path with failures.
        xmlAddAttributeDecl(nullptr, dtd, X("late"), X("id"), nullptr, XML_ATYPE_ID,
                            XML_ADEF_IMPLIED, nullptr, nullptr);
        xmlAddNotationDecl(nullptr, dtd, X("n"), X("pub"), X("sys"));
        for (void *t : {dtd->elements, dtd->attributes, dtd->notations}) {
            // A table is missing when the additions meant for it failed.
            if (!t) continue;
            auto *h = static_cast<xmlHashTable *>(t);
            // The three pointers are untyped, so comparing addresses tells which copy and free
            // functions belong to the table. A copy that failed goes to the free function as null.
            if (t == dtd->elements) xmlFreeElementTable(xmlCopyElementTable(h));
            if (t == dtd->attributes) xmlFreeAttributeTable(xmlCopyAttributeTable(h));
            if (t == dtd->notations) xmlFreeNotationTable(xmlCopyNotationTable(h));
        }
        xmlAttr *attr = xmlNewProp(root, X("to"), X("v"));
        if (attr) {
            xmlAddID(nullptr, doc, X("v"), attr);
            xmlAddRef(nullptr, doc, X("v"), attr);
            // One attribute gets records under two keys, v and w. They are not removed here, so
            // xmlFreeDoc has to release them along with the ID.
            xmlAddRef(nullptr, doc, X("w"), attr);
        }
        xmlValidCtxt *c = xmlNewValidCtxt();
        xmlFreeValidCtxt(c);
        xmlFreeDoc(doc);
    });
    // Guards against a sweep that stops early: a handful of runs without a leak would prove
    // little.
    EXPECT_GT(r.runs, 20u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace
