// Parsed trees live in pooled chunks: nodes that outlive their document,
// content edits on text stored inline, allocation failure while carving,
// nodes freed on several threads, and recycled records.
#include <gtest/gtest.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "alloc_fail.hpp"
#include "tree/record_pool.hpp"
#include "tree/tree.hpp"
#include "tree_support.hpp"

using namespace ostrel::test;
using ostrel::tree::contentInNode;
using ostrel::tree::hasInlineContent;

namespace {

xmlDoc *parse(const std::string &text, int options = 0) {
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "pool.xml", nullptr, options);
}

// n records, each an element with two attributes and a text child; big
// enough for several chunks when n is in the thousands.
std::string records(int n) {
    std::string s = "<root>";
    for (int i = 0; i < n; ++i)
        s += "<r id='i" + std::to_string(i) + "' kind='item'>text number " + std::to_string(i) +
             "</r>";
    return s + "</root>";
}

xmlNode *root(xmlDoc *doc) { return xmlDocGetRootElement(doc); }

std::string content(const xmlNode *n) {
    xmlChar *c = xmlNodeGetContent(n);
    std::string s = str(c);
    xmlFree(c);
    return s;
}

TEST(Pool, ParsedTextIsStoredInline) {
    xmlDoc *doc = parse("<a x='value'>some text</a>");
    ASSERT_NE(doc, nullptr);
    xmlNode *text = root(doc)->children;
    ASSERT_EQ(text->type, XML_TEXT_NODE);
    EXPECT_TRUE(hasInlineContent(text));
    EXPECT_EQ(str(text->content), "some text");
    // Attribute values go through the same text step.
    EXPECT_TRUE(hasInlineContent(root(doc)->properties->children));
    // Text made by the constructors owns a separate string.
    xmlNode *heap = xmlNewDocText(doc, S("some text"));
    EXPECT_FALSE(hasInlineContent(heap));
    xmlFreeNode(heap);
    xmlFreeDoc(doc);
}

TEST(Pool, NodesOutliveTheirDocument) {
    xmlDoc *src = parse(records(3000));
    ASSERT_NE(src, nullptr);
    xmlDoc *dst = xmlNewDoc(nullptr);
    xmlNode *top = xmlNewDocNode(dst, nullptr, S("kept"), nullptr);
    xmlDocSetRootElement(dst, top);
    // Every tenth record moves to dst, every hundredth (of the rest) is
    // left unlinked, belonging to no document.
    std::vector<xmlNode *> loose;
    int i = 0;
    for (xmlNode *c = root(src)->children, *next; c; c = next, ++i) {
        next = c->next;
        if (i % 10 == 0) {
            xmlUnlinkNode(c);
            ASSERT_NE(xmlAddChild(top, c), nullptr);
        } else if (i % 100 == 1) {
            xmlUnlinkNode(c);
            xmlSetTreeDoc(c, nullptr);
            loose.push_back(c);
        }
    }
    xmlFreeDoc(src);

    ASSERT_EQ(checkTree(top), "");
    int moved = 0;
    for (xmlNode *c = top->children; c; c = c->next, moved += 10) {
        EXPECT_EQ(c->doc, dst);
        EXPECT_EQ(content(c), "text number " + std::to_string(moved));
        xmlChar *id = xmlGetProp(c, S("id"));
        EXPECT_EQ(str(id), "i" + std::to_string(moved));
        xmlFree(id);
    }
    EXPECT_EQ(moved, 3000);
    for (size_t k = 0; k < loose.size(); ++k) {
        EXPECT_EQ(content(loose[k]), "text number " + std::to_string(100 * k + 1));
        xmlFreeNode(loose[k]);
    }
    // Edits after the move: the inline text is replaced, not freed.
    xmlNodeAddContent(top->children->children, S(" and more"));
    EXPECT_EQ(content(top->children), "text number 0 and more");
    xmlFreeDoc(dst);
}

// One content edit, applied alike to a parsed (inline) text node and to a
// text node from the constructors.
struct Edit {
    const char *name;
    void (*apply)(xmlNode *text);
    const char *expected;
};

const Edit kEdits[] = {
    {"set", [](xmlNode *t) { xmlNodeSetContent(t, S("replaced")); }, "replaced"},
    {"set-len", [](xmlNode *t) { xmlNodeSetContentLen(t, S("replaced"), 3); }, "rep"},
    {"set-null", [](xmlNode *t) { xmlNodeSetContent(t, nullptr); }, ""},
    {"add", [](xmlNode *t) { xmlNodeAddContent(t, S("+tail")); }, "hello world+tail"},
    {"add-len", [](xmlNode *t) { xmlNodeAddContentLen(t, S("+tail"), 2); }, "hello world+t"},
    {"concat", [](xmlNode *t) { EXPECT_EQ(xmlTextConcat(t, S("!!"), 1), 0); }, "hello world!"},
    {"merge-into",
     [](xmlNode *t) {
         xmlNode *other = xmlNewText(S(" again"));
         xmlAddNextSibling(t, other);  // merges into t
     },
     "hello world again"},
    {"merge-from",
     [](xmlNode *t) {
         // t merges into a text node before it and is freed.
         xmlNode *before = xmlNewText(S(">"));
         xmlAddPrevSibling(t, before);
     },
     ">hello world"},
    {"text-merge",
     [](xmlNode *t) { EXPECT_EQ(xmlTextMerge(t, xmlNewText(S("?"))), t); },
     "hello world?"},
    {"prepend-by-sibling",
     [](xmlNode *t) {
         xmlNode *elem = xmlNewDocNode(t->doc, nullptr, S("e"), nullptr);
         xmlAddPrevSibling(t, elem);
         xmlAddNextSibling(elem, xmlNewText(S("<<")));  // in front of t's content
     },
     "<<hello world"},
};

TEST(Pool, InlineTextEditsMatchHeapText) {
    for (const Edit &e : kEdits) {
        SCOPED_TRACE(e.name);
        xmlDoc *doc = parse("<a><p>hello world</p></a>");
        ASSERT_NE(doc, nullptr);
        xmlNode *p = root(doc)->children;
        xmlNode *inlineText = p->children;
        ASSERT_TRUE(hasInlineContent(inlineText));
        xmlNode *b = xmlNewDocNode(doc, nullptr, S("b"), nullptr);
        xmlAddChild(root(doc), b);
        xmlNode *heapText = xmlNewDocText(doc, S("hello world"));
        xmlAddChild(b, heapText);

        e.apply(inlineText);
        e.apply(heapText);
        EXPECT_EQ(content(p), e.expected);
        EXPECT_EQ(content(b), e.expected);
        EXPECT_EQ(checkTree(root(doc)), "");
        // Every edit changed the text: none of it is still inside a node.
        for (xmlNode *t = p->children; t; t = t->next)
            if (t->type == XML_TEXT_NODE) {
                EXPECT_FALSE(contentInNode(t));
            }
        xmlFreeDoc(doc);
    }
}

TEST(Pool, TextSplitAcrossEventsGrowsOutOfTheNode) {
    // References split a run into several character events: the first
    // makes the node (content inline, or on the heap past the inline
    // limit), the next ones grow it into one private string.
    const std::string longRun(3000, 'x');
    struct Case {
        std::string input, expected;
    } cases[] = {
        {"<a>one &amp; two &#x41; three</a>", "one & two A three"},
        {"<a>" + longRun + "&amp;" + longRun + "</a>", longRun + "&" + longRun},
        {"<a>&lt;&gt;&amp;&#65;&#x42;</a>", "<>&AB"},
    };
    for (const Case &c : cases) {
        xmlDoc *doc = parse(c.input);
        ASSERT_NE(doc, nullptr);
        xmlNode *t = root(doc)->children;
        EXPECT_EQ(t->next, nullptr);
        EXPECT_EQ(str(t->content), c.expected);
        EXPECT_FALSE(contentInNode(t));
        xmlFreeDoc(doc);
    }
}

TEST(Pool, ParseSurvivesEveryAllocationFailure) {
    // Over 200 records: several chunks, so a chunk allocation fails at
    // some point of the sweep, mid-parse.
    std::string text = records(700);
    auto result = allocFailSweep([&](size_t n) {
        xmlDoc *doc = parse(text);
        if (doc) {
            // A document comes back only complete, never cut short by
            // the failure.
            ASSERT_NE(root(doc), nullptr) << "failure " << n;
            EXPECT_EQ(xmlChildElementCount(root(doc)), 700u) << "failure " << n;
            EXPECT_EQ(checkTree(root(doc)), "");
            xmlFreeDoc(doc);
        }
    });
    EXPECT_GT(result.runs, 5u);
    EXPECT_EQ(result.leakyRuns, 0u) << "first leak at " << result.firstLeak;
    EXPECT_EQ(result.lastErrorCode, 2);
}

TEST(Pool, SubtreesFreedOnSeveralThreads) {
    constexpr int kThreads = 4;
    xmlDoc *doc = parse(records(8000));
    ASSERT_NE(doc, nullptr);
    // Round-robin, so every chunk has records of every thread.
    std::vector<std::vector<xmlNode *>> work(kThreads);
    int i = 0;
    for (xmlNode *c = root(doc)->children, *next; c; c = next, ++i) {
        next = c->next;
        xmlUnlinkNode(c);
        xmlSetTreeDoc(c, nullptr);  // their names leave the document's dictionary
        work[i % kThreads].push_back(c);
    }
    xmlFreeDoc(doc);
    std::vector<std::thread> threads;
    for (auto &list : work)
        threads.emplace_back([&list] {
            for (xmlNode *n : list) xmlFreeNode(n);
        });
    for (auto &t : threads) t.join();
}

TEST(Pool, EveryRecordKindFreesThroughItsFunction) {
    // Records freed whole (documents, DTDs, namespaces, declarations) and
    // node records (nodes, attributes, their copies) side by side; a free
    // taking one kind for the other is caught by the sanitizer.
    xmlDoc *doc = parse(
        "<!DOCTYPE a [<!ENTITY e 'ent'><!ELEMENT a ANY><!ATTLIST a b CDATA 'd'>]>"
        "<a xmlns:p='urn:p' p:x='1'>t&e;<![CDATA[cd]]><?pi data?><!--c--><b/></a>");
    ASSERT_NE(doc, nullptr);
    xmlNode *a = root(doc);
    std::vector<xmlNode *> made = {
        xmlNewDocNode(doc, nullptr, S("e"), S("x&amp;y")),
        xmlNewDocText(doc, S("t")),
        xmlNewCDataBlock(doc, S("cd"), 2),
        xmlNewDocPI(doc, S("pi"), S("d")),
        xmlNewDocComment(doc, S("c")),
        xmlNewReference(doc, S("&e;")),
        xmlNewCharRef(doc, S("&#65;")),
        xmlNewDocFragment(doc),
        reinterpret_cast<xmlNode *>(xmlNewDocProp(doc, S("p"), S("v"))),
        xmlDocCopyNode(a, doc, 1),
        xmlCopyNode(a, 1),
        reinterpret_cast<xmlNode *>(xmlCopyProp(nullptr, a->properties)),
        reinterpret_cast<xmlNode *>(xmlNewNs(nullptr, S("urn:q"), S("q"))),
        reinterpret_cast<xmlNode *>(xmlNewDtd(nullptr, S("d"), nullptr, nullptr)),
    };
    for (xmlNode *n : made) {
        ASSERT_NE(n, nullptr);
        xmlFreeNode(n);
    }
    // Every parsed child, one by one (elements, text, references, CDATA,
    // PI, comment) and the attribute.
    xmlRemoveProp(a->properties);
    while (a->children) {
        xmlNode *c = a->children;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    // Kinds only callers make, in blocks of their own, and a copy of one.
    for (xmlElementType type : {XML_NOTATION_NODE, XML_ENTITY_NODE, XML_DOCUMENT_TYPE_NODE}) {
        auto *own = static_cast<xmlNode *>(xmlMalloc(sizeof(xmlNode)));
        std::memset(own, 0, sizeof *own);
        own->type = type;
        own->name = xmlStrdup(S("own"));
        xmlNodeSetContentLen(own, S("n"), 1);
        xmlNodeAddContentLen(own, S("x"), 1);
        if (xmlNode *copy = xmlCopyNode(own, 1)) xmlFreeNode(copy);
        xmlFreeNode(own);
    }
    // XPath's namespace nodes are its own records.
    xmlXPathContext *ctx = xmlXPathNewContext(doc);
    xmlXPathObject *obj = xmlXPathEvalExpression(S("//namespace::*"), ctx);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj->nodeSet, nullptr);
    EXPECT_GT(obj->nodeSet->nodeCount, 0);
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(xmlCopyDoc(doc, 1));
    xmlFreeDoc(doc);
}

// Records a caller allocates itself (the layouts are public), filled in by
// hand and linked into a parsed tree, free with the tree like any other.
TEST(Pool, CallerAllocatedRecordsFreeWithTheTree) {
    xmlDoc *doc = parse(records(2000));
    ASSERT_NE(doc, nullptr);
    // A zeroed record of the caller's own, filled in by hand.
    auto made = [doc](xmlElementType type, const char *name, const char *text) {
        size_t size = type == XML_ATTRIBUTE_NODE ? sizeof(xmlAttr) : sizeof(xmlNode);
        auto *n = static_cast<xmlNode *>(xmlMalloc(size));
        std::memset(static_cast<void *>(n), 0, size);
        n->type = type;
        n->name = name ? xmlStrdup(S(name)) : xmlStringText;
        if (text) n->content = xmlStrdup(S(text));
        n->doc = doc;
        return n;
    };
    xmlNode *elem = made(XML_ELEMENT_NODE, "mine", nullptr);
    xmlNode *text = made(XML_TEXT_NODE, nullptr, "hand made");
    auto *attr = reinterpret_cast<xmlAttr *>(made(XML_ATTRIBUTE_NODE, "by", nullptr));
    xmlNode *value = made(XML_TEXT_NODE, nullptr, "hand");
    value->parent = reinterpret_cast<xmlNode *>(attr);
    attr->children = attr->last = value;
    attr->parent = elem;
    elem->properties = attr;
    // In the middle of the parsed records, as first child of one of them
    // and as a sibling between two.
    xmlNode *r = root(doc)->children;
    for (int i = 0; i < 700; ++i) r = r->next;
    ASSERT_NE(xmlAddChild(elem, text), nullptr);
    ASSERT_NE(xmlAddNextSibling(r, elem), nullptr);
    EXPECT_EQ(checkTree(root(doc)), "");
    EXPECT_EQ(content(r->next), "hand made");
    xmlChar *by = xmlGetProp(r->next, S("by"));
    EXPECT_EQ(str(by), "hand");
    xmlFree(by);
    EXPECT_FALSE(ostrel::tree::isPooled(elem));
    EXPECT_TRUE(ostrel::tree::isPooled(r));
    xmlFreeDoc(doc);
}

// The public constructors hand out records of the public size, and every
// parsed record is found again by its address alone.
TEST(Pool, ConstructedRecordsKeepTheirPublicSize) {
    static std::vector<size_t> sizes;
    xmlFreeFunc oldFree;
    xmlMallocFunc oldMalloc;
    xmlReallocFunc oldRealloc;
    xmlStrdupFunc oldStrdup;
    ASSERT_EQ(xmlMemGet(&oldFree, &oldMalloc, &oldRealloc, &oldStrdup), 0);
    static xmlMallocFunc next;
    next = oldMalloc;
    ASSERT_EQ(xmlMemSetup(oldFree, [](size_t n) { sizes.push_back(n); return next(n); },
                          oldRealloc, oldStrdup),
              0);
    struct Case {
        const char *what;
        size_t size;
        std::function<void *()> make;
    } cases[] = {
        {"element", sizeof(xmlNode), [] { return xmlNewNode(nullptr, S("e")); }},
        {"text", sizeof(xmlNode), [] { return xmlNewText(S("t")); }},
        {"comment", sizeof(xmlNode), [] { return xmlNewComment(S("c")); }},
        {"attribute", sizeof(xmlAttr), [] { return xmlNewDocProp(nullptr, S("a"), nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sizes.clear();
        void *rec = c.make();
        ASSERT_NE(rec, nullptr);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes.front(), c.size);  // the record is the first block
        xmlFreeNode(static_cast<xmlNode *>(rec));
    }
    xmlMemSetup(oldFree, oldMalloc, oldRealloc, oldStrdup);
}

TEST(Pool, RecycledRecordsAreReused) {
    // What the text reader does: hand records of a finished subtree to a
    // context's free lists for the next parse to reuse.
    xmlDoc *old = parse("<a><e/><e/><e/></a>");
    ASSERT_NE(old, nullptr);
    xmlParserCtxt *ctxt = xmlNewParserCtxt();
    ASSERT_NE(ctxt, nullptr);
    std::vector<xmlNode *> given;
    while (xmlNode *e = root(old)->children) {
        xmlUnlinkNode(e);  // names are in the dictionary: nothing else to release
        e->next = ctxt->freeElems;
        ctxt->freeElems = e;
        ctxt->freeElemsCount++;
        given.push_back(e);
    }
    xmlFreeDoc(old);
    const char text[] = "<x>t<y/></x>";
    xmlDoc *doc = xmlCtxtReadMemory(ctxt, text, sizeof text - 1, "r.xml", nullptr, 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ctxt->freeElemsCount, 0);
    xmlNode *x = root(doc);
    EXPECT_EQ(content(x), "t");
    EXPECT_EQ(str(x->children->next->name), "y");
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
}

}  // namespace
