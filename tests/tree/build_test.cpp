// Building documents through the constructors, freeing them, the
// ownership rules and the node callbacks.
#include <gtest/gtest.h>
#include <ostrel/dict.h>
#include <ostrel/tree.h>

#include "alloc_fail.hpp"
#include "tree_support.hpp"

using namespace ostrel::test;
namespace seam = ostrel::seam;

namespace {

// Builds trees by hand through the constructors and compares the resulting links and fields
// directly, so a wrong parent, sibling or child pointer shows at the node that holds it. A new
// node belongs to the caller until it is linked; from then on freeing the document releases it,
// which is why the tests free unlinked nodes themselves. Where an AllocFailHooks is open, the tree
// lives in an inner block and must be gone before the live count is read. Two tests take another
// view: one logs the create and free callbacks, the other reads back the compression and buffer
// settings.
TEST(TreeBuild, HandBuiltDocumentHasTheShapeAndFieldsAsked) {
    AllocFailHooks hooks;  // counts blocks: the document must leave none behind
    {
        xmlDoc *doc = xmlNewDoc(nullptr);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->type, XML_DOCUMENT_NODE);
        EXPECT_EQ(str(doc->version), "1.0");
        EXPECT_EQ(doc->doc, doc);
        EXPECT_EQ(doc->compression, -1);
        EXPECT_EQ(doc->standalone, -1);
        EXPECT_EQ(doc->charset, 1);
        EXPECT_EQ(doc->docProperties, XML_DOC_USER_BUILT);

        // The constructor records the document but links nothing. The node joins the tree through
        // xmlAddChild, where the document itself is cast and acts as the parent.
        xmlNode *root = xmlNewDocNode(doc, nullptr, S("root"), nullptr);
        ASSERT_EQ(xmlAddChild(reinterpret_cast<xmlNode *>(doc), root), root);
        xmlNs *ns = xmlNewNs(root, S("urn:a"), S("a"));
        ASSERT_NE(ns, nullptr);
        // xmlNewChild parses its content, so "&amp;" becomes "&" and the result is still a single
        // text node. xmlNewTextChild below stores the same kind of string as it stands.
        xmlNode *item = xmlNewChild(root, ns, S("item"), S("x &amp; y"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ns, ns);
        EXPECT_EQ(shape(item->children), (std::vector<std::string>{"t:x & y"}));
        xmlNode *plain = xmlNewChild(root, nullptr, S("plain"), nullptr);
        EXPECT_EQ(plain->ns, root->ns);  // NULL ns: the parent's
        xmlNode *raw = xmlNewTextChild(root, nullptr, S("raw"), S("a &amp; b"));
        EXPECT_EQ(shape(raw->children), (std::vector<std::string>{"t:a &amp; b"}));

        // Attributes form their own list, headed by properties and kept in creation order: id
        // first, then lang. A value is not a field of the attribute but a text node below it.
        xmlAttr *id = xmlNewProp(root, S("id"), S("r1"));
        xmlAttr *lang = xmlNewNsProp(root, ns, S("lang"), S("en"));
        ASSERT_NE(id, nullptr);
        ASSERT_NE(lang, nullptr);
        EXPECT_EQ(root->properties, id);
        EXPECT_EQ(id->next, lang);
        EXPECT_EQ(lang->ns, ns);
        EXPECT_EQ(str(lang->children->content), "en");

        // Text added twice merges into one node.
        xmlNode *t1 = xmlAddChild(root, xmlNewDocText(doc, S("one ")));
        // When texts merge, the node passed in is freed and the surviving one is returned: "one "
        // grows to "one two" in t1. A caller must go on with the return value, not with the
        // argument.
        xmlNode *t2 = xmlAddChild(root, xmlNewDocText(doc, S("two")));
        EXPECT_EQ(t1, t2);
        EXPECT_EQ(str(t1->content), "one two");

        // The length counts bytes and cuts the string: 7 keeps "<cdata>" and drops "xyz". The
        // block also stays apart from the text node before it, so it is the new last child.
        xmlAddChild(root, xmlNewCDataBlock(doc, S("<cdata>xyz"), 7));
        EXPECT_EQ(str(root->last->content), "<cdata>");
        EXPECT_EQ(root->last->name, nullptr);
        xmlAddChild(root, xmlNewDocComment(doc, S("note")));
        // This compares pointers, not text. Comment nodes share one static name, so code that
        // frees node names has to leave it alone.
        EXPECT_EQ(root->last->name, xmlStringComment);
        xmlAddChild(root, xmlNewDocPI(doc, S("pi"), S("data")));
        EXPECT_EQ(root->last->type, XML_PI_NODE);
        xmlAddChild(root, xmlNewReference(doc, S("&ent;")));
        EXPECT_EQ(root->last->type, XML_ENTITY_REF_NODE);
        EXPECT_EQ(str(root->last->name), "ent");
        EXPECT_EQ(root->last->children, nullptr);  // not declared
        // A character reference is stored by its name and not decoded, in contrast to the content
        // parser, which turns "&#65;" into "A".
        xmlAddChild(root, xmlNewCharRef(doc, S("#65")));
        EXPECT_EQ(str(root->last->name), "#65");
        xmlNode *frag = xmlNewDocFragment(doc);
        EXPECT_EQ(frag->type, XML_DOCUMENT_FRAG_NODE);
        xmlAddChild(frag, xmlNewDocRawNode(doc, nullptr, S("f"), S("in fragment")));
        // The fragment is handed over with its own child already in place; after this call the
        // caller has nothing of it left to free.
        xmlAddChild(root, frag);

        EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(doc)), "");
        xmlFreeDoc(doc);
    }
    EXPECT_EQ(hooks.live(), 0);
}

// The semicolon goes only when a leading ampersand was there too. So "&amp;" is stored as "amp",
// while "amp;" keeps its semicolon, and "&;" shrinks to an empty name without being refused.
TEST(TreeBuild, ReferenceNamesDropTheAmpersandAndThenTheSemicolon) {
    struct Case {
        const char *in, *stored;
    } cases[] = {{"&amp;", "amp"}, {"amp;", "amp;"}, {"amp", "amp"}, {"&x", "x"}, {"&;", ""}};
    for (const Case &c : cases) {
        xmlNode *r = xmlNewReference(nullptr, S(c.in));
        ASSERT_NE(r, nullptr) << c.in;
        EXPECT_EQ(str(r->name), c.stored) << c.in;
        xmlFreeNode(r);
    }
    EXPECT_EQ(xmlNewReference(nullptr, nullptr), nullptr);
}

TEST(TreeBuild, ReferenceToADeclaredEntitySharesItsContent) {
    xmlDoc *doc = xmlNewDoc(nullptr);
    xmlEntity *e = declareEntity(doc, "ent", "value");
    xmlNode *r = xmlNewReference(doc, S("&ent;"));
    // The reference borrows from the declaration: children and last point at the entity itself and
    // content is the same pointer. Code that walks or frees downwards has to stop at a reference,
    // or it would leave the node's own subtree and release the entity.
    EXPECT_EQ(r->children, reinterpret_cast<xmlNode *>(e));
    EXPECT_EQ(r->last, reinterpret_cast<xmlNode *>(e));
    EXPECT_EQ(r->content, e->content);
    xmlNode *c = xmlNewCharRef(doc, S("&ent;"));
    EXPECT_EQ(c->children, nullptr);  // a character reference looks nothing up
    xmlFreeNode(r);                    // frees neither the entity nor its content
    xmlFreeNode(c);
    EXPECT_EQ(str(e->content), "value");
    xmlFreeDoc(doc);
}

TEST(TreeBuild, NamespaceDeclarationsRefuseTheImplicitXmlBindingAndDuplicates) {
    xmlNode *e = xmlNewNode(nullptr, S("e"));
    EXPECT_EQ(xmlNewNs(e, XML_XML_NAMESPACE, S("xml")), nullptr);
    EXPECT_EQ(e->nsDefs, nullptr);
    xmlNs *a = xmlNewNs(e, S("urn:a"), S("a"));
    xmlNs *d = xmlNewNs(e, S("urn:d"), nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(d, nullptr);
    // Duplicates are judged by prefix alone. "urn:other" is a new URI, but "a" is already declared
    // on this element, so the call returns NULL and the list stays as it was.
    EXPECT_EQ(xmlNewNs(e, S("urn:other"), S("a")), nullptr);
    EXPECT_EQ(xmlNewNs(e, S("urn:other"), nullptr), nullptr);  // two default declarations
    EXPECT_EQ(e->nsDefs, a);
    EXPECT_EQ(a->next, d);
    EXPECT_EQ(a->type, XML_NAMESPACE_DECL);

    // A text node cannot carry declarations. As the compact text test below shows, its nsDefs
    // field may hold bytes of its content instead of a list.
    xmlNode *text = xmlNewText(S("t"));
    EXPECT_EQ(xmlNewNs(text, S("urn:a"), S("a")), nullptr);
    // Without an element the declaration is on no list and stays the caller's. xmlSetNs stores
    // just a pointer to it, so freeing e does not release it and it is freed by hand afterwards.
    xmlNs *loose = xmlNewNs(nullptr, S("urn:loose"), S("l"));
    ASSERT_NE(loose, nullptr);
    xmlSetNs(e, loose);
    EXPECT_EQ(e->ns, loose);
    xmlSetNs(text, loose);
    EXPECT_EQ(text->ns, nullptr);  // only elements and attributes take one
    xmlFreeNode(text);
    xmlFreeNode(e);
    xmlFreeNs(loose);
}

TEST(TreeBuild, SubsetsGoWhereTheyBelong) {
    xmlDoc *doc = xmlNewDoc(nullptr);
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), xmlNewDocComment(doc, S("c")));
    xmlNode *root = xmlNewDocNode(doc, nullptr, S("root"), nullptr);
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
    // The root already exists here, and the subset must go in front of it but behind the leading
    // comment. The expected order is comment, subset, root.
    xmlDtd *in = xmlCreateIntSubset(doc, S("root"), S("-//X"), S("x.dtd"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(doc->intSubset, in);
    EXPECT_EQ(doc->children->next, reinterpret_cast<xmlNode *>(in));  // between the two
    EXPECT_EQ(in->next, root);
    EXPECT_EQ(in->parent, doc);
    EXPECT_EQ(xmlGetIntSubset(doc), in);
    // A document holds one internal subset; a second request returns NULL and leaves the first in
    // place.
    EXPECT_EQ(xmlCreateIntSubset(doc, S("again"), nullptr, nullptr), nullptr);
    EXPECT_EQ(str(in->externalId), "-//X");
    EXPECT_EQ(str(in->systemId), "x.dtd");

    // The external subset is reachable through extSubset alone, with no parent and no place among
    // the children. xmlFreeDoc must therefore release it separately from the child list.
    xmlDtd *ext = xmlNewDtd(doc, S("root"), nullptr, S("ext.dtd"));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(doc->extSubset, ext);
    EXPECT_EQ(ext->parent, nullptr);  // not a child
    EXPECT_EQ(xmlNewDtd(doc, S("root"), nullptr, nullptr), nullptr);
    EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(doc)), "");
    xmlFreeDoc(doc);

    // No children: the only child; an HTML document: the first.
    doc = xmlNewDoc(nullptr);
    in = xmlCreateIntSubset(doc, S("r"), nullptr, nullptr);
    EXPECT_EQ(doc->children, reinterpret_cast<xmlNode *>(in));
    EXPECT_EQ(doc->last, reinterpret_cast<xmlNode *>(in));
    xmlFreeDoc(doc);
    doc = xmlNewDoc(nullptr);
    // The type decides the position: with HTML the subset goes ahead of the comment, which stayed
    // first in the XML case above.
    doc->type = XML_HTML_DOCUMENT_NODE;
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), xmlNewDocComment(doc, S("c")));
    in = xmlCreateIntSubset(doc, S("html"), nullptr, nullptr);
    EXPECT_EQ(doc->children, reinterpret_cast<xmlNode *>(in));
    EXPECT_EQ(checkTree(reinterpret_cast<xmlNode *>(doc)), "");
    xmlFreeDoc(doc);
}

TEST(TreeBuild, AttributeCreationRulesAndRemoval) {
    xmlNode *e = xmlNewNode(nullptr, S("e"));
    xmlNode *text = xmlNewText(S("t"));
    EXPECT_EQ(xmlNewProp(text, S("a"), S("v")), nullptr);
    EXPECT_EQ(xmlNewProp(e, nullptr, S("v")), nullptr);
    // An eaten name is released when the attribute is refused.
    EXPECT_EQ(xmlNewNsPropEatName(text, nullptr, xmlStrdup(S("a")), nullptr), nullptr);
    // xmlNewProp takes the value literally, so "&amp;" survives. xmlNewDocProp below parses it:
    // "x&#65;y" gives "xAy".
    xmlAttr *a = xmlNewProp(e, S("a"), S("literal &amp;"));
    xmlAttr *b = xmlNewNsPropEatName(e, nullptr, xmlStrdup(S("a")), nullptr);  // same name: kept
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->next, b);
    // A NULL value gives an attribute without any text node, so readers of children must expect
    // NULL.
    EXPECT_EQ(b->children, nullptr);
    EXPECT_EQ(str(a->children->content), "literal &amp;");
    xmlAttr *loose = xmlNewDocProp(nullptr, S("p"), S("x&#65;y"));
    EXPECT_EQ(loose->parent, nullptr);
    EXPECT_EQ(str(loose->children->content), "xAy");
    // A refused removal does not free the attribute, which is why loose is released by xmlFreeProp
    // below.
    EXPECT_EQ(xmlRemoveProp(loose), -1);  // no parent
    // Success unlinks and also frees a, so it may not be touched again. Its successor b becomes
    // the head of the list and its prev link is cleared.
    EXPECT_EQ(xmlRemoveProp(a), 0);
    EXPECT_EQ(e->properties, b);
    EXPECT_EQ(b->prev, nullptr);
    EXPECT_EQ(xmlRemoveProp(nullptr), -1);
    xmlFreeProp(loose);
    xmlFreeNode(text);
    xmlFreeNode(e);
}

TEST(TreeBuild, DictionaryDocumentFreesNoInternedNameAndDropsOneReference) {
    AllocFailHooks hooks;
    {
        xmlDict *dict = xmlDictCreate();
        xmlDoc *doc = xmlNewDoc(nullptr);
        // The dictionary is set before any node is made because names are interned at creation.
        // The document takes over the reference from xmlDictCreate, and the extra one taken next
        // keeps the dictionary alive for the checks after xmlFreeDoc.
        doc->dict = dict;
        xmlDictReference(dict);
        xmlNode *root = xmlNewDocNode(doc, nullptr, S("root"), nullptr);
        xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
        EXPECT_EQ(xmlDictOwns(dict, root->name), 1);
        xmlNode *child = xmlNewChild(root, nullptr, S("root"), nullptr);
        EXPECT_EQ(child->name, root->name);  // interned once
        xmlAttr *a = xmlNewProp(root, S("attr"), S("v"));
        EXPECT_EQ(xmlDictOwns(dict, a->name), 1);
        xmlNode *pi = xmlNewDocPI(doc, S("target"), S("x"));
        EXPECT_EQ(xmlDictOwns(dict, pi->name), 1);
        xmlAddChild(root, pi);
        // A text node whose content the dictionary holds keeps it.
        xmlNode *t = xmlNewDocText(doc, nullptr);
        // The content now points into the dictionary's storage. Freeing the node must ask the
        // dictionary about ownership first, or it would free memory that is not a block of its
        // own.
        t->content = const_cast<xmlChar *>(xmlDictLookup(dict, S("interned text"), -1));
        xmlAddChild(child, t);
        xmlFreeDoc(doc);
        // One reference remains, ours; the strings are still readable.
        EXPECT_EQ(xmlDictOwns(dict, S("x")), 0);
        // xmlDictExists searches by text and adds nothing, whereas xmlDictOwns above asks about
        // the pointer.
        EXPECT_NE(xmlDictExists(dict, S("root"), -1), nullptr);
        xmlDictFree(dict);
    }
    EXPECT_EQ(hooks.live(), 0);
}

TEST(TreeBuild, CompactTextIsNeverFreedAndLeavesOnChange) {
    xmlNode *t = xmlNewText(nullptr);
    // The builder's compact form: the bytes sit in properties and nsDefs.
    auto *store = reinterpret_cast<xmlChar *>(&t->properties);
    // Six bytes are the five letters and the terminator. Content that points into the record
    // itself is what marks the compact form.
    std::memcpy(store, "short", 6);
    t->content = store;
    xmlNode *e = xmlNewNode(nullptr, S("e"));
    xmlAddChild(e, t);
    // The longer text no longer fits the record, so it moves to a block of its own. properties
    // must then be cleared, or the old letters would be read as an attribute pointer.
    xmlNode *merged = xmlAddChild(e, xmlNewText(S(" more")));
    EXPECT_EQ(merged, t);
    EXPECT_EQ(str(t->content), "short more");
    EXPECT_NE(t->content, store);
    EXPECT_EQ(t->properties, nullptr);
    xmlFreeNode(e);

    // Freed while still compact: nothing but the record goes.
    t = xmlNewText(nullptr);
    std::memcpy(&t->properties, "tiny", 5);
    t->content = reinterpret_cast<xmlChar *>(&t->properties);
    xmlFreeNode(t);
}

// Each kind of node the library creates, freed alone.
TEST(TreeBuild, FreeNodeReleasesEveryKind) {
    AllocFailHooks hooks;
    {
        xmlDoc *doc = xmlNewDoc(nullptr);
        declareEntity(doc, "e", "v");
        // xmlFreeNode gets plain node pointers and has to tell from the type field what it holds,
        // including attributes, namespaces, subsets and whole documents. The entity's document
        // outlives the loop because the references point into it.
        std::vector<xmlNode *> nodes = {
            xmlNewDocNode(doc, nullptr, S("el"), S("a&e;b")),
            xmlNewDocText(doc, S("text")),
            xmlNewCDataBlock(doc, S("cdata"), 5),
            xmlNewReference(doc, S("&e;")),
            xmlNewDocPI(doc, S("pi"), S("content")),
            xmlNewDocComment(doc, S("comment")),
            xmlNewDocFragment(doc),
            reinterpret_cast<xmlNode *>(xmlNewDocProp(doc, S("attr"), S("v&e;"))),
            reinterpret_cast<xmlNode *>(xmlNewNs(nullptr, S("urn:x"), S("x"))),
            reinterpret_cast<xmlNode *>(xmlNewDtd(nullptr, S("d"), S("p"), S("s"))),
            reinterpret_cast<xmlNode *>(xmlNewDoc(S("1.1"))),
        };
        // An XInclude marker is an element with its type changed, so it still has attributes that
        // must be released with it.
        xmlNode *inc = xmlNewDocNode(doc, nullptr, S("inc"), nullptr);
        inc->type = XML_XINCLUDE_START;
        xmlNewProp(inc, S("href"), S("x.xml"));
        nodes.push_back(inc);
        // Index 6, counted from zero, is the fragment. Reordering the list above would hang the
        // child on another kind of node.
        xmlAddChild(nodes[6], xmlNewDocNode(doc, nullptr, S("in-frag"), nullptr));
        for (xmlNode *n : nodes) {
            ASSERT_NE(n, nullptr);
            xmlFreeNode(n);
        }
        xmlFreeNode(nullptr);
        xmlFreeDoc(doc);
    }
    EXPECT_EQ(hooks.live(), 0);
}

TEST(TreeBuild, CallbacksSeeEveryCreatedAndFreedRecord) {
    // The log has to be in place before the first node is made, or later frees would have no
    // matching creation.
    CallbackLog log;
    xmlDoc *doc = xmlNewDoc(nullptr);
    xmlCreateIntSubset(doc, S("r"), nullptr, nullptr);
    xmlNewDtd(doc, S("r"), nullptr, S("ext"));
    xmlNode *root = xmlNewDocNode(doc, nullptr, S("r"), S("t&x;"));
    xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
    xmlNewNs(root, S("urn:n"), S("n"));  // namespaces are not reported
    xmlNewProp(root, S("a"), S("v"));
    xmlNewChild(root, nullptr, S("c"), nullptr);
    xmlAddChild(root, xmlNewDocComment(doc, S("c")));
    xmlAddChild(root, xmlNewDocText(doc, S("merged away")));
    // This second text is the record that goes: it merges into the one before it and is reported
    // as freed at once.
    xmlAddChild(root, xmlNewDocText(doc, S(" and again")));
    ASSERT_EQ(log.registered.front(), doc);
    // doc, 2 DTDs, text + ref + root, attribute + its text, child,
    // comment, two texts.
    EXPECT_EQ(log.registered.size(), 12u);
    for (int t : log.registeredTypes) EXPECT_NE(t, XML_NAMESPACE_DECL);
    EXPECT_EQ(log.deregistered.size(), 1u);  // the merged text
    // The count taken here is the index of the next free to be logged. With one merged text
    // already gone, entry 1 must be the document; afterwards doc is compared as an address and not
    // followed.
    size_t before = log.deregistered.size();
    xmlFreeDoc(doc);
    EXPECT_TRUE(log.balanced());
    EXPECT_EQ(log.deregistered[before], doc);  // the document first, then what it held
}

TEST(TreeBuild, SettingsClampAndFilter) {
    xmlDoc *doc = xmlNewDoc(nullptr);
    EXPECT_EQ(xmlGetDocCompressMode(doc), -1);
    EXPECT_EQ(xmlGetDocCompressMode(nullptr), -1);
    struct {
        int in, out;
    } levels[] = {{-5, 0}, {0, 0}, {6, 6}, {9, 9}, {42, 9}};
    // Set levels are clamped to 0 through 9: -5 gives 0 and 42 gives 9. The -1 of a new document
    // therefore cannot be set again through this call.
    for (auto l : levels) {
        xmlSetDocCompressMode(doc, l.in);
        EXPECT_EQ(xmlGetDocCompressMode(doc), l.out);
        xmlSetCompressMode(l.in);
        EXPECT_EQ(xmlGetCompressMode(), l.out);
    }
    // The plain compress mode and the buffer scheme below belong to no document, so both are put
    // back for the tests that follow.
    xmlSetCompressMode(0);
    xmlFreeDoc(doc);

    xmlBufferAllocationScheme old = xmlGetBufferAllocationScheme();
    xmlSetBufferAllocationScheme(XML_BUFFER_SCHEME_HYBRID);
    EXPECT_EQ(xmlGetBufferAllocationScheme(), XML_BUFFER_SCHEME_HYBRID);
    xmlSetBufferAllocationScheme(XML_BUFFER_SCHEME_IO);  // ignored
    xmlSetBufferAllocationScheme(XML_BUFFER_SCHEME_BOUNDED);
    EXPECT_EQ(xmlGetBufferAllocationScheme(), XML_BUFFER_SCHEME_HYBRID);
    xmlSetBufferAllocationScheme(old);
}

}  // namespace
