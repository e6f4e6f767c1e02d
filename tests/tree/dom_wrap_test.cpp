// The DOM-wrapper functions: adoption, cloning, reconciliation and
// detaching, checked by the namespaces the serialized result declares;
// their return codes; IDs; and allocation failure in each of them.
#include <gtest/gtest.h>
#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/save.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <functional>
#include <string>

#include "alloc_fail.hpp"
#include "tree_support.hpp"

using namespace ostrel::test;

namespace {

// Runs the DOM-wrapper operations and xmlReconciliateNs on a small source and destination
// document, and compares serialized elements with literal XML, so a wrong or missing namespace
// declaration shows up as a difference in text. Docs builds and frees both documents, while the
// tests adopt, clone, reconcile or detach a subtree and then look at its pointers or its text.
// Adoption and cloning leave their result unlinked, so a test must link it or free it; Docs frees
// just what hangs from its two documents. The last test repeats the operations with failing
// allocations and counts leaks.
std::string dump(xmlDoc *doc, xmlNode *n) {
    xmlBuffer *b = xmlBufferCreate();
    xmlNodeDump(b, doc, n, 0, 0);
    std::string r = str(xmlBufferContent(b));
    xmlBufferFree(b);
    return r;
}

// src: <r xmlns:p="urn:u"><p:a><p:c p:k="v">t</p:c></p:a></r>
// dst: <host/> (with the declaration the case asks for).
// ok is false when the set-up itself ran out of memory.
struct Docs {
    // The pointers start as null so that the constructor can return at any failure and the
    // destructor can still free what exists. The node pointers point into the two documents and
    // own nothing.
    xmlDoc *src = nullptr, *dst = nullptr;
    xmlNode *r = nullptr, *a = nullptr, *host = nullptr;
    bool ok = false;
    Docs(bool dicts = false) {
        src = xmlNewDoc(S("1.0"));
        dst = xmlNewDoc(S("1.0"));
        if (!src || !dst) return;
        // Set before the first node is made, so that names can be interned. Each document has a
        // dictionary of its own, so a name carried over by pointer alone would belong to the wrong
        // one.
        if (dicts && (!(src->dict = xmlDictCreate()) || !(dst->dict = xmlDictCreate()))) return;
        if (!(r = xmlNewDocNode(src, nullptr, S("r"), nullptr))) return;
        // Linked at once, so that src owns r and an early return below loses nothing.
        xmlDocSetRootElement(src, r);
        xmlNs *p = xmlNewNs(r, S("urn:u"), S("p"));
        // The element a, its child c and the attribute k all refer to the one record declared on
        // r. Taking a out of r therefore leaves three references to a declaration outside the
        // subtree, which is what the wrappers have to repair.
        if (!p || !(a = xmlNewChild(r, p, S("a"), nullptr))) return;
        xmlNode *c = xmlNewTextChild(a, p, S("c"), S("t"));
        if (!c || !c->children || !xmlNewNsProp(c, p, S("k"), S("v"))) return;
        if (!(host = xmlNewDocNode(dst, nullptr, S("host"), nullptr))) return;
        xmlDocSetRootElement(dst, host);
        ok = true;
    }
    // src goes first, so a node moved to dst that still referred to a namespace or string of src
    // would be left with a dangling pointer.
    ~Docs() {
        if (src) xmlFreeDoc(src);
        if (dst) xmlFreeDoc(dst);
    }
};

// Ignores the node and the prefix it is offered and declares href on the node kept in userData,
// which then owns the record. The fixed prefix "got" makes it visible in the output that the
// callback supplied the namespace.
xmlNs *acquire(xmlDOMWrapCtxtPtr ctxt, xmlNodePtr, const xmlChar *href, const xmlChar *) {
    return xmlNewNs(static_cast<xmlNode *>(ctxt->userData), href, S("got"));
}

TEST(DomWrap, NamespacesAfterAdoptCloneAndReconcile) {
    struct Case {
        const char *name;
        const char *hostNs;  // prefix=href declared on host, or ""
        std::function<void(Docs &)> run;
        const char *want;  // the host after the operation
    };
    // The host is passed as the future parent so that its declarations can be searched; linking is
    // a separate step. With q=urn:u on the host, p:a is matched by href and comes out as q:a.
    auto adopt = [](Docs &d) {
        ASSERT_EQ(xmlDOMWrapAdoptNode(nullptr, d.src, d.a, d.dst, d.host, 0), 0);
        xmlAddChild(d.host, d.a);
    };
    // Builds the run function for a table row. deep is captured by value because the returned
    // lambda outlives this call.
    auto clone = [](int deep) {
        return [deep](Docs &d) {
            xmlNode *c = nullptr;
            ASSERT_EQ(xmlDOMWrapCloneNode(nullptr, d.src, d.a, &c, d.dst, d.host, deep, 0), 0);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->parent, nullptr);  // not linked by the clone itself
            xmlAddChild(d.host, c);
        };
    };
    const Case cases[] = {
        {"adopt declares on the moved element", "", adopt,
         "<host><p:a xmlns:p=\"urn:u\"><p:c p:k=\"v\">t</p:c></p:a></host>"},
        {"adopt reuses a declaration in scope at the parent", "q=urn:u", adopt,
         "<host xmlns:q=\"urn:u\"><q:a><q:c q:k=\"v\">t</q:c></q:a></host>"},
        {"adopt numbers a prefix taken by another namespace", "p=urn:other", adopt,
         "<host xmlns:p=\"urn:other\"><p_1:a xmlns:p_1=\"urn:u\"><p_1:c p_1:k=\"v\">t</p_1:c>"
         "</p_1:a></host>"},
        {"adopt asks the context's acquireNs", "",
         [](Docs &d) {
             xmlDOMWrapCtxt *ctxt = xmlDOMWrapNewCtxt();
             // Must be set before the adoption, as acquire reads its target from here. The
             // declaration lands on the host, so the moved element carries none.
             ctxt->userData = d.host;
             ctxt->getNsForNodeFunc = acquire;
             ASSERT_EQ(xmlDOMWrapAdoptNode(ctxt, d.src, d.a, d.dst, d.host, 0), 0);
             xmlDOMWrapFreeCtxt(ctxt);
             xmlAddChild(d.host, d.a);
         },
         "<host xmlns:got=\"urn:u\"><got:a><got:c got:k=\"v\">t</got:c></got:a></host>"},
        {"deep clone declares on the clone", "", clone(1),
         "<host><p:a xmlns:p=\"urn:u\"><p:c p:k=\"v\">t</p:c></p:a></host>"},
        {"deep clone reuses the parent's declaration", "q=urn:u", clone(1),
         "<host xmlns:q=\"urn:u\"><q:a><q:c q:k=\"v\">t</q:c></q:a></host>"},
        {"shallow clone has no children", "", clone(0), "<host><p:a xmlns:p=\"urn:u\"/></host>"},
        {"clone keeps the source's own declarations", "",
         [](Docs &d) {
             xmlNode *c = nullptr;
             ASSERT_EQ(xmlDOMWrapCloneNode(nullptr, d.src, d.r, &c, d.dst, d.host, 1, 0), 0);
             xmlAddChild(d.host, c);
             // The clone needs a record of its own: r's record is freed with src, while the clone
             // lives on in dst.
             EXPECT_NE(c->nsDefs, d.r->nsDefs);
         },
         "<host><r xmlns:p=\"urn:u\"><p:a><p:c p:k=\"v\">t</p:c></p:a></r></host>"},
        {"adopted attribute declares on its new parent", "",
         [](Docs &d) {
             xmlAttr *k = d.a->children->properties;
             xmlUnlinkNode(reinterpret_cast<xmlNode *>(k));
             // An attribute cannot carry a declaration, so p has to be declared on the element
             // that will hold it, here the host.
             ASSERT_EQ(xmlDOMWrapAdoptNode(nullptr, d.src, reinterpret_cast<xmlNode *>(k), d.dst,
                                           d.host, 0),
                       0);
             xmlAddChild(d.host, reinterpret_cast<xmlNode *>(k));
         },
         "<host xmlns:p=\"urn:u\" p:k=\"v\"/>"},
    };
    // Both passes expect the same text, because where the strings are stored must not show in the
    // output.
    for (bool dicts : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dicts ? " (dictionaries)" : ""));
            Docs d(dicts);
            std::string hn = c.hostNs;
            if (!hn.empty()) {
                // For "p=urn:other" eq is 1, which gives the prefix "p" and the href "urn:other".
                size_t eq = hn.find('=');
                xmlNewNs(d.host, S(hn.substr(eq + 1).c_str()), S(hn.substr(0, eq).c_str()));
            }
            c.run(d);
            EXPECT_EQ(dump(d.dst, d.host), c.want);
            EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(d.dst)), "");
            // The source is checked too, since taking a out must leave r's links consistent.
            EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(d.src)), "");
        }
    }
}

TEST(DomWrap, ReconcileDropsRedundantDeclarationsAndDeclaresMissingOnes) {
    Docs d;
    // <r xmlns:p="urn:u"><p:a xmlns:p="urn:u"><p:c .../></p:a></r>: the
    // inner declaration repeats the outer one.
    xmlNs *dup = xmlNewNs(d.a, S("urn:u"), S("p"));
    // Both elements are pointed at the inner record, so dropping it is correct only if these
    // references are moved to the outer one first.
    d.a->ns = dup;
    d.a->children->ns = dup;
    xmlDoc *keep = xmlNewDoc(nullptr);
    EXPECT_EQ(xmlDOMWrapReconcileNamespaces(nullptr, d.a, 0), 0);
    EXPECT_EQ(d.a->nsDefs, dup);  // kept without option 1
    EXPECT_EQ(xmlDOMWrapReconcileNamespaces(nullptr, d.a, 1), 0);
    EXPECT_EQ(d.a->nsDefs, nullptr);
    EXPECT_EQ(d.a->children->ns, d.r->nsDefs);
    EXPECT_EQ(dump(d.src, d.r), "<r xmlns:p=\"urn:u\"><p:a><p:c p:k=\"v\">t</p:c></p:a></r>");

    // A reference to a declaration found nowhere, and one (in inherits
    // p:c's namespace) whose prefix its own element binds to another
    // namespace.
    xmlNs *loose = xmlNewNs(nullptr, S("urn:loose"), S("p"));
    xmlNode *inner = xmlNewChild(d.a->children, nullptr, S("in"), nullptr);
    xmlNewNs(inner, S("urn:p2"), S("p"));
    xmlNode *leaf = xmlNewChild(inner, loose, S("leaf"), nullptr);
    // Inside the element in, p now means urn:p2, so urn:u cannot be written with p there and gets
    // p_1. The loose namespace also asks for p, finds p and p_1 taken and becomes p_2. Both are
    // declared on r, where the walk starts.
    EXPECT_EQ(xmlDOMWrapReconcileNamespaces(nullptr, d.r, 0), 0);
    // The href check below would pass for loose itself, so the pointer has to be seen to change
    // first.
    ASSERT_NE(leaf->ns, loose);
    EXPECT_EQ(str(leaf->ns->href), "urn:loose");
    EXPECT_EQ(xmlSearchNs(d.src, leaf, leaf->ns->prefix), leaf->ns);  // in scope where used
    std::string s = dump(d.src, d.r);
    EXPECT_EQ(s, "<r xmlns:p=\"urn:u\" xmlns:p_1=\"urn:u\" xmlns:p_2=\"urn:loose\"><p:a><p:c p:k=\"v\">t"
                 "<p_1:in xmlns:p=\"urn:p2\"><p_2:leaf/></p_1:in></p:c></p:a></r>");
    // loose was created without an element, so no tree frees it. By now leaf refers to another
    // record.
    xmlFreeNs(loose);
    xmlFreeDoc(keep);
}

TEST(DomWrap, RemoveKeepsReferencesInTheDocument) {
    Docs d;
    EXPECT_EQ(xmlDOMWrapRemoveNode(nullptr, d.src, d.a, 0), 0);
    EXPECT_EQ(d.a->parent, nullptr);
    ASSERT_NE(d.a->ns, nullptr);
    EXPECT_NE(d.a->ns, d.r->nsDefs);
    bool listed = false;
    // The detached subtree refers to a record kept in the document's own list, not to the one on
    // r. It therefore no longer depends on r, but it does depend on src staying alive.
    for (xmlNs *n = d.src->xmlNamespace; n; n = n->next) listed |= n == d.a->ns;
    EXPECT_TRUE(listed);
    EXPECT_EQ(d.a->children->ns, d.a->ns);
    EXPECT_EQ(str(d.a->ns->href), "urn:u");
    xmlFreeNode(d.a);

    // With a context the references are left for the caller to repair.
    Docs e;
    xmlDOMWrapCtxt *ctxt = xmlDOMWrapNewCtxt();
    EXPECT_EQ(xmlDOMWrapRemoveNode(ctxt, e.src, e.a, 0), 0);
    EXPECT_EQ(e.a->ns, nullptr);
    xmlDOMWrapFreeCtxt(ctxt);
    xmlFreeNode(e.a);
}

TEST(DomWrap, ReturnCodes) {
    Docs d;
    // Starts as a non-null dummy, so the null check below proves that the call writes the result
    // even when it clones nothing.
    xmlNode *out = reinterpret_cast<xmlNode *>(1);
    xmlNode *text = d.a->children->children;
    EXPECT_EQ(xmlDOMWrapCloneNode(nullptr, d.src, text, &out, d.dst, nullptr, 1, 0), 1);
    EXPECT_EQ(out, nullptr);
    // The stated source must be the node's own document: a lives in src, but dst is named here.
    // The next call fails for want of a place to store the result.
    EXPECT_EQ(xmlDOMWrapCloneNode(nullptr, d.dst, d.a, &out, d.dst, nullptr, 1, 0), -1);
    EXPECT_EQ(xmlDOMWrapCloneNode(nullptr, d.src, d.a, nullptr, d.dst, nullptr, 1, 0), -1);
    xmlNode *frag = xmlNewDocFragment(d.src);
    EXPECT_EQ(xmlDOMWrapAdoptNode(nullptr, d.src, frag, d.dst, nullptr, 0), 2);
    xmlFreeNode(frag);
    EXPECT_EQ(xmlDOMWrapAdoptNode(nullptr, d.src, d.a, d.src, nullptr, 0), -1);
    // The destination parent r belongs to src and not to dst, so the call is refused.
    EXPECT_EQ(xmlDOMWrapAdoptNode(nullptr, d.src, d.a, d.dst, d.r, 0), -1);
    EXPECT_EQ(xmlDOMWrapRemoveNode(nullptr, d.dst, d.a, 0), -1);
    EXPECT_EQ(xmlDOMWrapRemoveNode(nullptr, d.src, d.r->parent, 0), 0);  // the document: no parent
    EXPECT_EQ(xmlDOMWrapReconcileNamespaces(nullptr, text, 0), -1);
    EXPECT_EQ(d.a->parent, d.r);  // nothing above moved anything
}

TEST(DomWrap, IdsOnAdoptAndClone) {
    Docs d;
    xmlNode *c = d.a->children;
    xmlNs *xml = xmlSearchNs(d.src, c, S("xml"));
    xmlAttr *id = xmlNewNsProp(c, xml, S("id"), S("i1"));
    // Registers the ID by hand only if creating the attribute has not done so already. Either way
    // the table holds it before the test goes on.
    if (!xmlGetID(d.src, S("i1"))) {
        ASSERT_NE(xmlAddID(nullptr, d.src, S("i1"), id), nullptr);
    }
    ASSERT_EQ(xmlGetID(d.src, S("i1")), id);

    // A clone registers the value in destDoc, which declares xml:id.
    xmlNode *cl = nullptr;
    ASSERT_EQ(xmlDOMWrapCloneNode(nullptr, d.src, d.a, &cl, d.dst, d.host, 1, 0), 0);
    xmlAddChild(d.host, cl);
    xmlAttr *cid = xmlGetID(d.dst, S("i1"));
    ASSERT_NE(cid, nullptr);
    EXPECT_EQ(cid->parent, cl->children);

    // Adoption forgets the ID in the source and does not register it.
    Docs e;
    xmlNode *ec = e.a->children;
    xmlAttr *eid = xmlNewNsProp(ec, xmlSearchNs(e.src, ec, S("xml")), S("id"), S("j"));
    if (!xmlGetID(e.src, S("j"))) {
        ASSERT_NE(xmlAddID(nullptr, e.src, S("j"), eid), nullptr);
    }
    ASSERT_EQ(xmlGetID(e.src, S("j")), eid);
    ASSERT_EQ(xmlDOMWrapAdoptNode(nullptr, e.src, e.a, e.dst, e.host, 0), 0);
    xmlAddChild(e.host, e.a);
    EXPECT_EQ(xmlGetID(e.src, S("j")), nullptr);
    EXPECT_EQ(xmlGetID(e.dst, S("j")), nullptr);
    // The ID mark is cleared together with the table entry; the attribute and its value still
    // move, as the dump shows.
    EXPECT_EQ(eid->attrType, 0);
    EXPECT_NE(dump(e.dst, e.host).find("xml:id=\"j\""), std::string::npos);
}

// Each body builds its own documents, so a failing run frees all it made.
TEST(DomWrapAllocFail, EveryFunctionFailsCleanly) {
    const std::pair<const char *, std::function<void()>> bodies[] = {
        {"xmlDOMWrapNewCtxt", [] { xmlDOMWrapFreeCtxt(xmlDOMWrapNewCtxt()); }},
        {"xmlDOMWrapCloneNode",
         [] {
             // The failing allocation may fall in the set-up, and then there is nothing to test.
             // Docs still frees the part that was built.
             Docs d(true);
             if (!d.ok || !xmlNewNs(d.host, S("urn:other"), S("p"))) return;
             xmlNode *c = nullptr;
             int rc = xmlDOMWrapCloneNode(nullptr, d.src, d.r, &c, d.dst, d.host, 1, 0);
             EXPECT_TRUE(rc == 0 || rc == -1) << rc;
             xmlFreeNode(c);
         }},
        {"xmlDOMWrapAdoptNode",
         [] {
             Docs d(true);
             // With p bound to another namespace on the host, adoption must make up a new prefix
             // and declaration, which gives the sweep more allocations to fail.
             if (!d.ok || !xmlNewNs(d.host, S("urn:other"), S("p"))) return;
             xmlDOMWrapCtxt *ctxt = xmlDOMWrapNewCtxt();
             int rc = xmlDOMWrapAdoptNode(ctxt, d.src, d.a, d.dst, d.host, 0);
             EXPECT_TRUE(rc == 0 || rc == -1) << rc;
             xmlDOMWrapFreeCtxt(ctxt);
             // Ownership depends on how far the call got. If a is still under r, src frees it; if
             // it was adopted, it is linked so that dst frees it; if it was detached but not
             // adopted, it is freed here.
             if (d.a->parent) return;
             if (rc == 0) xmlAddChild(d.host, d.a);
             else xmlFreeNode(d.a);
         }},
        {"xmlDOMWrapReconcileNamespaces",
         [] {
             Docs d;
             if (!d.ok) return;
             xmlNs *loose = xmlNewNs(nullptr, S("urn:loose"), S("p"));
             xmlNs *dup = xmlNewNs(d.a, S("urn:u"), S("p"));
             // Only loose needs freeing on this path, because dup hangs on a and goes with src.
             if (!loose || !dup) {
                 if (loose) xmlFreeNs(loose);
                 return;
             }
             d.a->children->ns = dup;
             d.a->ns = loose;
             int rc = xmlDOMWrapReconcileNamespaces(nullptr, d.a, 1);
             EXPECT_TRUE(rc == 0 || rc == -1) << rc;
             // A failed run may leave the old reference in place. It is cleared before loose is
             // freed, so that the tree never points at freed memory.
             if (d.a->ns == loose) d.a->ns = nullptr;
             xmlFreeNs(loose);
         }},
        {"xmlDOMWrapRemoveNode",
         [] {
             Docs d;
             if (!d.ok) return;
             int rc = xmlDOMWrapRemoveNode(nullptr, d.src, d.a, 0);
             EXPECT_TRUE(rc == 0 || rc == -1) << rc;
             xmlFreeNode(d.a);
         }},
        {"xmlReconciliateNs",
         [] {
             Docs d;
             if (!d.ok) return;
             xmlNs *loose = xmlNewNs(nullptr, S("urn:loose"), S("p"));
             xmlNs *loose2 = xmlNewNs(nullptr, S("urn:loose2"), nullptr);
             if (!loose || !loose2) {
                 if (loose) xmlFreeNs(loose);
                 if (loose2) xmlFreeNs(loose2);
                 return;
             }
             d.a->ns = loose;
             d.a->children->ns = loose2;
             int rc = xmlReconciliateNs(d.src, d.r);
             EXPECT_TRUE(rc == 0 || rc == -1) << rc;
             if (d.a->ns == loose) d.a->ns = nullptr;
             if (d.a->children->ns == loose2) d.a->children->ns = nullptr;
             xmlFreeNs(loose);
             xmlFreeNs(loose2);
         }},
    };
    for (const auto &[name, body] : bodies) {
        SCOPED_TRACE(name);
        auto r = allocFailSweep([&](size_t) {
            ErrorCapture quiet;
            body();
        });
        // A sweep without runs would also report no leaks, so the run count is checked as well.
        EXPECT_GT(r.runs, 0u);
        EXPECT_EQ(r.leakyRuns, 0u) << "first leak at allocation " << r.firstLeak;
    }
}

}  // namespace
