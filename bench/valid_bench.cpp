// Validating a large document against a DTD with nested choice and
// sequence models: 20,000 records, each (head, (item | note)+, tail?) with
// an ID and an IDREF, items of (name, (price | free), tag*).  The document
// is built once; each iteration validates the whole tree (which rebuilds
// the ID and reference tables), and a second benchmark runs push
// validation over the same tree.
#include <benchmark/benchmark.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <string>

namespace {

// Builds a document together with its DTD in memory, then times two ways of validating it: one
// call over the finished tree, and a walk that reports each element and text as a streaming parser
// would. Small helpers assemble the content models as binary trees and hand them to the DTD. Both
// benchmarks build their own document outside the timed loop, treat an invalid result as an error,
// and report elements as items.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

constexpr int kRecords = 20000;

xmlElementContent *name(const char *n, xmlElementContentOccur o = XML_OCCURS_ONCE) {
    xmlElementContent *c = xmlNewElementContent(X(n), XML_CONTENT_ELEMENT);
    c->occurrence = o;
    return c;
}

// A group holds exactly two children, so longer sequences are nested: (a, b, c) is written as a
// paired with the pair of b and c. Both children must be non-null, since their parent links are
// set here, and they then belong to the group.
xmlElementContent *pair(xmlElementContentType t, xmlElementContent *a, xmlElementContent *b,
                        xmlElementContentOccur o = XML_OCCURS_ONCE) {
    xmlElementContent *g = xmlNewElementContent(nullptr, t);
    g->first = a;
    g->second = b;
    a->parent = b->parent = g;
    g->occurrence = o;
    return g;
}

// Releases c once the declaration is added, so the caller must not use it again and every call
// needs a freshly built model.
void declare(xmlDtd *dtd, const char *n, xmlElementTypeVal type, xmlElementContent *c) {
    xmlAddElementDecl(nullptr, dtd, X(n), type, c);
    xmlFreeElementContent(c);
}

xmlDoc *build() {
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    xmlDtd *dtd = xmlCreateIntSubset(doc, X("db"), nullptr, nullptr);
    declare(dtd, "db", XML_DECL_CHILDREN, name("rec", XML_OCCURS_ZERO_OR_MORE));
    declare(dtd, "rec", XML_DECL_CHILDREN,
            pair(XML_CONTENT_SEQUENCE, name("head"),
                 pair(XML_CONTENT_SEQUENCE,
                      pair(XML_CONTENT_CHOICE, name("item"), name("note"), XML_OCCURS_ONE_OR_MORE),
                      name("tail", XML_OCCURS_OPTIONAL))));
    declare(dtd, "item", XML_DECL_CHILDREN,
            pair(XML_CONTENT_SEQUENCE, name("name"),
                 pair(XML_CONTENT_SEQUENCE, pair(XML_CONTENT_CHOICE, name("price"), name("free")),
                      name("tag", XML_OCCURS_ZERO_OR_MORE))));
    declare(dtd, "head", XML_DECL_MIXED, xmlNewElementContent(nullptr, XML_CONTENT_PCDATA));
    for (const char *n : {"note", "tail", "name", "price", "tag"})
        declare(dtd, n, XML_DECL_MIXED, xmlNewElementContent(nullptr, XML_CONTENT_PCDATA));
    // An EMPTY element has no content model, so this goes straight to the library with null.
    xmlAddElementDecl(nullptr, dtd, X("free"), XML_DECL_EMPTY, nullptr);
    xmlAddAttributeDecl(nullptr, dtd, X("rec"), X("id"), nullptr, XML_ATYPE_ID, XML_ADEF_REQUIRED,
                        nullptr, nullptr);
    // The reference is optional because the first record has no predecessor to name.
    xmlAddAttributeDecl(nullptr, dtd, X("rec"), X("prev"), nullptr, XML_ATYPE_IDREF,
                        XML_ADEF_IMPLIED, nullptr, nullptr);

    xmlNode *root = xmlNewDocNode(doc, nullptr, X("db"), nullptr);
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
    // An even record holds 16 elements: itself, a head, a note, and items of 3, 4 and 6 elements.
    // Odd records add a tail, so the document has 20000 * 16 + 10000 + 1 = 330001 elements,
    // counting the root.
    for (int i = 0; i < kRecords; ++i) {
        xmlNode *rec = xmlNewChild(root, nullptr, X("rec"), nullptr);
        std::string id = "r" + std::to_string(i);
        xmlNewProp(rec, X("id"), X(id.c_str()));
        // Record 5 gets id r5 and prev r4, so every reference names an ID that exists in the
        // document.
        if (i) xmlNewProp(rec, X("prev"), X(("r" + std::to_string(i - 1)).c_str()));
        xmlNewChild(rec, nullptr, X("head"), X("heading"));
        for (int k = 0; k < 4; ++k) {
            if (k == 2) {
                xmlNewChild(rec, nullptr, X("note"), X("a note"));
                continue;
            }
            xmlNode *item = xmlNewChild(rec, nullptr, X("item"), nullptr);
            xmlNewChild(item, nullptr, X("name"), X("thing"));
            // k = 0 gives a price and no tag, k = 1 free and one tag, k = 3 free and three tags;
            // this covers both branches of the choice and the empty and repeated cases of tag*.
            if (k & 1)
                xmlNewChild(item, nullptr, X("free"), nullptr);
            else
                xmlNewChild(item, nullptr, X("price"), X("12.50"));
            for (int t = 0; t < k; ++t) xmlNewChild(item, nullptr, X("tag"), X("t"));
        }
        if (i & 1) xmlNewChild(rec, nullptr, X("tail"), X("end"));
    }
    return doc;
}

// Siblings are looped over and only children recurse, so stack use follows the depth of the tree,
// not the 20000 records. The DTD node, also a child of the document, is neither counted nor
// entered.
long countElements(xmlNode *n) {
    long c = 0;
    for (; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) c += 1 + countElements(n->children);
    return c;
}

void BM_ValidateDocument(benchmark::State &state) {
    xmlDoc *doc = build();
    long elements = countElements(doc->children);
    for (auto _ : state) {
        // A zeroed context for each pass keeps state from one validation out of the next.
        xmlValidCtxt ctxt{};
        int ok = xmlValidateDocument(&ctxt, doc);
        if (ok != 1) state.SkipWithError("document did not validate");
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * elements);
    xmlFreeDoc(doc);
}
BENCHMARK(BM_ValidateDocument)->Unit(benchmark::kMillisecond);

// The order matters: an element is pushed before its children and popped after them, when its
// content is complete. Results are combined with &=, so a single 0 keeps *ok at 0 for the rest of
// the walk.
void pushTree(xmlValidCtxt *ctxt, xmlDoc *doc, xmlNode *n, int *ok) {
    for (; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            *ok &= xmlValidatePushElement(ctxt, doc, n, n->name);
            pushTree(ctxt, doc, n->children, ok);
            *ok &= xmlValidatePopElement(ctxt, doc, n, n->name);
        } else if (n->type == XML_TEXT_NODE && n->content) {
            *ok &= xmlValidatePushCData(ctxt, n->content, int(std::char_traits<char>::length(
                                                               reinterpret_cast<const char *>(n->content))));
        }
    }
}

void BM_PushValidation(benchmark::State &state) {
    xmlDoc *doc = build();
    long elements = countElements(doc->children);
    // One context serves all passes. Each push in pushTree has its matching pop, so a pass leaves
    // no element open for the next.
    xmlValidCtxt ctxt{};
    for (auto _ : state) {
        int ok = 1;
        pushTree(&ctxt, doc, doc->children, &ok);
        if (ok != 1) state.SkipWithError("push validation failed");
    }
    state.SetItemsProcessed(state.iterations() * elements);
    // The state stack was allocated by the library during the pushes and is still held by the
    // context, so it is released here; it is null if nothing was allocated.
    if (ctxt.stateStack) xmlFree(ctxt.stateStack);
    xmlFreeDoc(doc);
}
BENCHMARK(BM_PushValidation)->Unit(benchmark::kMillisecond);

}  // namespace
