// DTD validation: whole documents built with the tree API (content models,
// required attributes, undeclared elements, IDs and references), the
// single-node and declaration checks with their codes and texts, content
// models that are not deterministic, push validation driven directly, the
// editing helpers and the allocation-failure paths.
#include <gtest/gtest.h>
#include <ostrel/entities.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "reports.hpp"

namespace {

using ostrel::test::allocFailSweep;

// The library's strings are xmlChar, while the tests use plain char literals; X and S convert
// between the two without copying on the way in.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
// Null becomes "<null>", so a missing string shows up as a failed comparison rather than as a null
// passed to std::string.
std::string S(const xmlChar *s) { return s ? reinterpret_cast<const char *>(s) : "<null>"; }

// Every message raised, through the thread's structured receiver.
// Validity reports only.
struct Reports : ostrel::test::Reports {
    Reports() : ostrel::test::Reports(XML_DOMAIN_VALID) {}
};

// A content model from its DTD text, e.g. "(a , (b | c)* , d+)".
struct ModelParser {
    // Cursor into the model text; each method leaves it just past what it consumed.
    const char *p;
    // Skips plain spaces only, so models must be written without tabs or newlines.
    void ws() {
        while (*p == ' ') ++p;
    }
    // Reads the suffix that directly follows an item. No blanks are skipped first, so a suffix has
    // to touch its name or closing parenthesis. Without one, the occurrence that
    // xmlNewElementContent set is kept.
    void occur(xmlElementContent *c) {
        switch (*p) {
            case '?': c->occurrence = XML_OCCURS_OPTIONAL; ++p; break;
            case '*': c->occurrence = XML_OCCURS_ZERO_OR_MORE; ++p; break;
            case '+': c->occurrence = XML_OCCURS_ONE_OR_MORE; ++p; break;
            default: break;
        }
    }
    // Reads one name or parenthesised group with its suffix and calls itself for nested groups.
    // The text must be balanced and use a single kind of separator in a group, because the closing
    // parenthesis is stepped over without being looked at.
    xmlElementContent *item() {
        ws();
        xmlElementContent *c;
        if (*p == '(') {
            ++p;
            std::vector<xmlElementContent *> items{item()};
            ws();
            // The character after the first item decides the type of the whole group. For a group
            // of one item it is the closing parenthesis, and the type is not needed.
            char sep = *p;
            while (*p == ',' || *p == '|') {
                ++p;
                items.push_back(item());
                ws();
            }
            ++p;  // ')'
            // A group of one gets no node of its own. A suffix after its parenthesis is therefore
            // set on the item itself by occur() below and replaces a suffix the item already had.
            if (items.size() == 1) {
                c = items[0];
            } else {
                auto type = sep == ',' ? XML_CONTENT_SEQUENCE : XML_CONTENT_CHOICE;
                c = items.back();
                // Groups are binary, so a longer list becomes a chain built from its end: (a , b ,
                // c) first joins b and c, then joins a with that pair. The test i-- > 0 starts the
                // unsigned index at size - 2 and still runs the body for 0.
                for (size_t i = items.size() - 1; i-- > 0;) {
                    xmlElementContent *g = xmlNewElementContent(nullptr, type);
                    g->first = items[i];
                    g->second = c;
                    // first and second were assigned directly, so the links back to the group have
                    // to be set here as well.
                    items[i]->parent = c->parent = g;
                    c = g;
                }
            }
        } else {
            const char *s = p;
            while (*p && !std::strchr(" ,|()?*+", *p)) ++p;
            std::string name(s, p);
            // #PCDATA becomes a node type of its own without a name; any other word is a reference
            // to an element.
            c = name == "#PCDATA" ? xmlNewElementContent(nullptr, XML_CONTENT_PCDATA)
                                  : xmlNewElementContent(X(name.c_str()), XML_CONTENT_ELEMENT);
        }
        occur(c);
        return c;
    }
};

// A document with an internal subset named after its root.
struct Doc {
    // Owns the whole tree. dtd and root point into it and are released with it, so tests do not
    // free nodes they have attached.
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    xmlDtd *dtd;
    xmlNode *root = nullptr;
    // The name given here is the one that xmlValidateRoot compares with the root element, so a
    // test whose root has another name must pass that name.
    explicit Doc(const char *rootName = "root") {
        dtd = xmlCreateIntSubset(doc, X(rootName), nullptr, nullptr);
    }
    // A copied Doc would free the same document twice, so tests hand it on by reference.
    ~Doc() { xmlFreeDoc(doc); }

    // <!ELEMENT name spec>, spec being EMPTY, ANY or a model.
    xmlElement *element(const char *name, const char *spec, xmlDtd *in = nullptr) {
        in = in ? in : dtd;
        // EMPTY and ANY have no content tree, so they bypass the model parser.
        if (!std::strcmp(spec, "EMPTY")) return xmlAddElementDecl(nullptr, in, X(name), XML_DECL_EMPTY, nullptr);
        if (!std::strcmp(spec, "ANY")) return xmlAddElementDecl(nullptr, in, X(name), XML_DECL_ANY, nullptr);
        ModelParser mp{spec};
        xmlElementContent *c = mp.item();
        // Naming #PCDATA anywhere in the model makes the declaration mixed; otherwise it is
        // element content.
        bool mixed = std::strstr(spec, "#PCDATA") != nullptr;
        xmlElement *e = xmlAddElementDecl(nullptr, in, X(name), mixed ? XML_DECL_MIXED : XML_DECL_CHILDREN, c);
        // Tests go on to read the returned declaration's content, so freeing this tree relies on
        // the declaration holding a copy of its own.
        xmlFreeElementContent(c);
        return e;
    }
    // Declares the attribute in the internal subset unless another DTD is passed. values matters
    // for the enumerated types, and ns is the declared prefix: name p with ns xmlns stands for
    // xmlns:p.
    xmlAttribute *attribute(const char *elem, const char *name, xmlAttributeType type,
                            xmlAttributeDefault def, const char *dflt = nullptr,
                            std::vector<const char *> values = {}, const char *ns = nullptr,
                            xmlDtd *in = nullptr) {
        // tail addresses the pointer to fill next, so the values are linked in the order given and
        // the first needs no special case.
        xmlEnumeration *head = nullptr, **tail = &head;
        for (const char *v : values) {
            *tail = xmlCreateEnumeration(X(v));
            tail = &(*tail)->next;
        }
        // The list in head is handed over with this call and is not freed here.
        return xmlAddAttributeDecl(nullptr, in ? in : dtd, X(elem), X(name), ns ? X(ns) : nullptr,
                                   type, def, dflt ? X(dflt) : nullptr, head);
    }
    xmlNode *setRoot(const char *name) {
        root = xmlNewDocNode(doc, nullptr, X(name), nullptr);
        xmlAddChild(reinterpret_cast<xmlNode *>(doc), root);
        return root;
    }
    xmlNode *child(xmlNode *parent, const char *name, const char *text = nullptr) {
        return xmlNewChild(parent, nullptr, X(name), text ? X(text) : nullptr);
    }
    // Without a context of its own, a call runs with a zeroed local one, so no state carries over
    // from earlier validations. The answer is 1 for valid and 0 for invalid.
    int validate(xmlValidCtxt *ctxt = nullptr) {
        xmlValidCtxt local{};
        return xmlValidateDocument(ctxt ? ctxt : &local, doc);
    }
};

// --- whole documents ---------------------------------------------------------------

// root (a, b?), a (#PCDATA), b EMPTY; root has an ID and an IDREF.
struct Basic : Doc {
    // Leaves root without children, which does not yet match its model; each test adds its own.
    // Every a needs a req attribute, so tests that want a single fault have to set it.
    Basic() {
        element("root", "(a , b?)");
        element("a", "(#PCDATA)");
        element("b", "EMPTY");
        attribute("root", "id", XML_ATYPE_ID, XML_ADEF_IMPLIED);
        attribute("root", "ref", XML_ATYPE_IDREF, XML_ADEF_IMPLIED);
        attribute("a", "req", XML_ATYPE_CDATA, XML_ADEF_REQUIRED);
        setRoot("root");
    }
};

TEST(ValidDocument, ValidDocumentPasses) {
    Basic d;
    xmlNewProp(d.root, X("id"), X("r1"));
    xmlNewProp(d.root, X("ref"), X("r1"));
    xmlNode *a = d.child(d.root, "a", "text");
    xmlNewProp(a, X("req"), X("x"));
    // Blank text between the children of an element-content model has to be ignored: (a , b?) has
    // no place for text, yet the verdict must be 1.
    xmlAddChild(d.root, xmlNewDocText(d.doc, X("\n  ")));
    d.child(d.root, "b");
    Reports r;
    // Zeroed, so the 1 later found in isValid must have been written by the validation.
    xmlValidCtxt ctxt{};
    EXPECT_EQ(xmlValidateDocument(&ctxt, d.doc), 1) << r.dump();
    EXPECT_EQ(ctxt.isValid, 1);
    EXPECT_TRUE(r.items.empty()) << r.dump();
    // The ID table was rebuilt from the tree.
    EXPECT_NE(xmlGetID(d.doc, X("r1")), nullptr);
}

// Each invalid document yields its code and text; the verdict is 0.
TEST(ValidDocument, InvalidDocumentsReportCodeAndText) {
    // build adds the faulty part to a fresh Basic. The row asks only that its code and text be
    // among the reports, so other reports do not fail it.
    struct Case {
        const char *what;
        void (*build)(Basic &);
        int code;
        const char *text;
    };
    // The text after "got" lists the actual children in order: b followed by a gives (b a), and
    // character data shows up as CDATA. The last row shows that a CDATA section counts as content
    // even when it holds one blank, unlike the blank text node in the valid document above.
    const Case cases[] = {
        {"wrong child order",
         [](Basic &d) {
             // b goes in first. a still gets its req, so the order is the only thing wrong.
             d.child(d.root, "b");
             xmlNewProp(d.child(d.root, "a"), X("req"), X("x"));
         },
         504, "Element root content does not follow the DTD, expecting (a , b?), got (b a)\n"},
        {"missing child",
         [](Basic &d) { d.child(d.root, "b"); }, 504,
         "Element root content does not follow the DTD, expecting (a , b?), got (b)\n"},
        {"missing required attribute", [](Basic &d) { d.child(d.root, "a"); }, 518,
         "Element a does not carry attribute req\n"},
        {"undeclared element",
         [](Basic &d) {
             // zzz sits inside b, which is declared EMPTY, so the row looks for its report among
             // whatever else is raised.
             xmlNewProp(d.child(d.root, "a"), X("req"), X("x"));
             d.child(d.child(d.root, "b"), "zzz");
         },
         534, "No declaration for element zzz\n"},
        {"IDREF to a missing ID",
         [](Basic &d) {
             xmlNewProp(d.root, X("ref"), X("nope"));
             xmlNewProp(d.child(d.root, "a"), X("req"), X("x"));
         },
         536, "IDREF attribute ref references an unknown ID \"nope\"\n"},
        {"undeclared attribute",
         [](Basic &d) {
             xmlNewProp(d.root, X("what"), X("x"));
             xmlNewProp(d.child(d.root, "a"), X("req"), X("x"));
         },
         533, "No declaration for attribute what of element root\n"},
        {"EMPTY with content",
         [](Basic &d) {
             xmlNewProp(d.child(d.root, "a"), X("req"), X("x"));
             d.child(d.root, "b", "text");
         },
         528, "Element b was declared EMPTY this one has content\n"},
        {"#PCDATA with an element",
         [](Basic &d) { xmlNewProp(d.child(d.child(d.root, "a"), "b"), X("req"), X("x")); }, 529,
         "Element a was declared #PCDATA but contains non text nodes\n"},
        {"non-blank text in element content",
         [](Basic &d) {
             xmlNewProp(d.child(d.root, "a"), X("req"), X("x"));
             xmlAddChild(d.root, xmlNewDocText(d.doc, X(" words ")));
         },
         504, "Element root content does not follow the DTD, expecting (a , b?), got (a CDATA)\n"},
        {"CDATA section in element content",
         [](Basic &d) {
             xmlNewProp(d.child(d.root, "a"), X("req"), X("x"));
             xmlAddChild(d.root, xmlNewCDataBlock(d.doc, X(" "), 1));
         },
         504, "Element root content does not follow the DTD, expecting (a , b?), got (a CDATA)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh document for each row keeps IDs and attributes of one case out of the next.
        Basic d;
        c.build(d);
        // Created after build, so it collects only what the validation raises.
        Reports r;
        EXPECT_EQ(d.validate(), 0);
        EXPECT_TRUE(r.has(c.code, c.text)) << r.dump();
    }
}

// Root and a both carry the ID "same", which needs an extra declaration because Basic gives only
// root an ID attribute. Code 513 has to come once, not once for each holder.
TEST(ValidDocument, DuplicateIdIsReported) {
    Basic d;
    d.attribute("a", "id", XML_ATYPE_ID, XML_ADEF_IMPLIED);
    xmlNewProp(d.root, X("id"), X("same"));
    xmlNode *a = d.child(d.root, "a");
    xmlNewProp(a, X("req"), X("x"));
    xmlNewProp(a, X("id"), X("same"));
    Reports r;
    EXPECT_EQ(d.validate(), 0);
    EXPECT_EQ(r.count(513), 1) << r.dump();
}

TEST(ValidDocument, IdrefsReportEachMissingToken) {
    Basic d;
    d.attribute("root", "refs", XML_ATYPE_IDREFS, XML_ADEF_IMPLIED);
    xmlNewProp(d.root, X("id"), X("here"));
    // "here" is root's own ID, so of the three tokens only "gone" and "lost" are unresolved.
    // Checking must go on after the first miss to reach the last one.
    xmlNewProp(d.root, X("refs"), X("gone here lost"));
    xmlNewProp(d.child(d.root, "a"), X("req"), X("x"));
    Reports r;
    EXPECT_EQ(d.validate(), 0);
    EXPECT_EQ(r.count(536), 2) << r.dump();
    EXPECT_TRUE(r.has(536, "IDREFS attribute refs references an unknown ID \"gone\"\n"));
    EXPECT_TRUE(r.has(536, "IDREFS attribute refs references an unknown ID \"lost\"\n"));
}

// b is declared as an element but not listed in the mixed model of p, so its place is the fault.
// The count of one also requires that em, which is listed, is not reported.
TEST(ValidDocument, MixedContentWithUndeclaredChild) {
    Doc d("p");
    d.element("p", "(#PCDATA | em)*");
    d.element("em", "(#PCDATA)");
    d.element("b", "(#PCDATA)");
    d.setRoot("p");
    xmlAddChild(d.root, xmlNewDocText(d.doc, X("some ")));
    d.child(d.root, "em", "text");
    d.child(d.root, "b", "bold");
    Reports r;
    EXPECT_EQ(d.validate(), 0);
    EXPECT_TRUE(r.has(515, "Element b is not declared in p list of possible children\n"))
        << r.dump();
    EXPECT_EQ(r.count(515), 1);
}

TEST(ValidDocument, NoDtdAndUnloadableSubset) {
    xmlDoc *doc = xmlNewDoc(X("1.0"));
    Reports r;
    xmlValidCtxt ctxt{};
    EXPECT_EQ(xmlValidateDocument(&ctxt, doc), 0);
    EXPECT_TRUE(r.has(522, "no DTD found!\n"));
    // This subset declares nothing itself and only names an external one, so the second validation
    // gets past the missing-DTD error and fails on loading instead.
    xmlCreateIntSubset(doc, X("r"), nullptr, X("missing.dtd"));
    EXPECT_EQ(xmlValidateDocument(&ctxt, doc), 0);
    EXPECT_TRUE(r.has(517, "Could not load the external subset \"missing.dtd\"\n")) << r.dump();
    xmlFreeDoc(doc);
}

// A document read with the network off must not have its external subset
// fetched over the network when it is validated afterwards.
TEST(ValidDocument, ReloadedSubsetKeepsTheNoNetworkChoice) {
    const char xml[] = "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>";
    // Uses the shared base type rather than the local Reports, because the checks below need
    // domains other than validity.
    ostrel::test::Reports all;
    xmlDoc *doc = xmlReadMemory(xml, sizeof xml - 1, "mem.xml", nullptr,
                                XML_PARSE_NO_NETWORK | XML_PARSE_NO_ERRORS | XML_PARSE_NO_WARNINGS);
    ASSERT_NE(doc, nullptr);
    // Drops whatever the parse raised, so the remaining reports come from the validation alone.
    all.items.clear();
    // A new context knows nothing of the parse options, so the ban on network access has to reach
    // the validation through the document.
    xmlValidCtxt ctxt{};
    EXPECT_EQ(xmlValidateDocument(&ctxt, doc), 0);
    EXPECT_TRUE(all.has(1543)) << all.dump();  // the refused network load
    // No report may come from the HTTP code, which would be a sign that a fetch had been started.
    for (const auto &i : all.items) EXPECT_NE(i.domain, XML_DOMAIN_HTTP) << all.dump();
    EXPECT_TRUE(all.has(517)) << all.dump();
    xmlFreeDoc(doc);
}

TEST(ValidDocument, ValidateDtdUsesTheGivenDtdOnly) {
    Doc d;
    d.element("root", "EMPTY");
    d.setRoot("root");
    xmlDoc *other = xmlNewDoc(X("1.0"));
    // Belongs to a second document and is never attached to d, so xmlValidateDtd can reach it only
    // through its argument. It is released with that document.
    xmlDtd *ext = xmlNewDtd(other, X("root"), nullptr, X("x.dtd"));
    ASSERT_NE(ext, nullptr);
    Doc helper;  // declarations go through a DTD of its own document
    xmlAddElementDecl(nullptr, ext, X("root"), XML_DECL_ANY, nullptr);
    xmlAddChild(d.root, xmlNewDocText(d.doc, X("text")));
    Reports r;
    xmlValidCtxt ctxt{};
    EXPECT_EQ(xmlValidateDocument(&ctxt, d.doc), 0);  // EMPTY in the internal subset
    EXPECT_EQ(xmlValidateDtd(&ctxt, d.doc, ext), 1) << r.dump();  // ANY in the other DTD
    // Validating against another DTD must leave the document's own subsets in place: the internal
    // one is still there and no external one has been left attached.
    EXPECT_EQ(d.doc->intSubset, d.dtd);
    EXPECT_EQ(d.doc->extSubset, nullptr);
    xmlFreeDoc(other);
}

// A deep document is walked without recursion.
TEST(ValidDocument, DeepNesting) {
    Doc d("n");
    d.element("n", "(n?)");
    xmlNode *cur = d.setRoot("n");
    // Each n holds the next, and the innermost is empty, which n? allows. At 100,000 levels a
    // recursive walk could exhaust the stack.
    for (int i = 0; i < 100000; ++i) cur = d.child(cur, "n");
    EXPECT_EQ(d.validate(), 1);
}

// --- root and declarations -----------------------------------------------------------

TEST(ValidRoot, NamesMustAgree) {
    struct Case {
        const char *dtdName, *rootName;
        int expect;
    };
    // HTML and html are accepted as a pair in spite of the different case.
    const Case cases[] = {{"root", "root", 1}, {"HTML", "html", 1}, {"root", "other", 0}};
    for (const Case &c : cases) {
        Doc d(c.dtdName);
        d.setRoot(c.rootName);
        Reports r;
        // The context may be null here; the reports still reach the structured receiver.
        EXPECT_EQ(xmlValidateRoot(nullptr, d.doc), c.expect) << c.rootName;
        // Only one row expects 0, so its message can be written out in full.
        if (!c.expect) {
            EXPECT_TRUE(r.has(531, "root and DTD name do not match 'other' and 'root'\n"));
        }
    }
    Doc empty;
    Reports r;
    EXPECT_EQ(xmlValidateRoot(nullptr, empty.doc), 0);
    EXPECT_TRUE(r.has(525, "no root element\n"));
    // A prefixed root matches prefix:name.
    Doc p("x:root");
    // The node's own name is just root; it is the x prefix added next that makes it agree with the
    // DTD name x:root.
    xmlNode *root = p.setRoot("root");
    xmlSetNs(root, xmlNewNs(root, X("urn:x"), X("x")));
    EXPECT_EQ(xmlValidateRoot(nullptr, p.doc), 1);
}

TEST(ValidDecl, ElementAndAttributeDeclarations) {
    Doc d;
    xmlElement *p = d.element("p", "(#PCDATA | a | b | a)*");
    Reports r;
    xmlValidCtxt ctxt{};
    EXPECT_EQ(xmlValidateElementDecl(&ctxt, d.doc, p), 0);
    EXPECT_TRUE(r.has(503, "Definition of p has duplicate references of a\n")) << r.dump();

    // Cleared before each check, so a report left from the previous one cannot satisfy it.
    r.clear();
    // #FIXED is the fault, since an ID may only be #IMPLIED or #REQUIRED. The declaration itself
    // is still created, as the ASSERT requires, and only the check afterwards rejects it.
    xmlAttribute *id = d.attribute("p", "key", XML_ATYPE_ID, XML_ADEF_FIXED, "k");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(xmlValidateAttributeDecl(&ctxt, d.doc, id), 0);
    EXPECT_TRUE(r.has(512, "ID attribute key of p is not valid must be #IMPLIED or #REQUIRED\n"));

    r.clear();
    // The default z lies outside the two listed values x and y.
    xmlAttribute *e = d.attribute("p", "kind", XML_ATYPE_ENUMERATION, XML_ADEF_NONE, "z", {"x", "y"});
    EXPECT_EQ(xmlValidateAttributeDecl(&ctxt, d.doc, e), 0);
    EXPECT_TRUE(r.has(502, "Default value \"z\" for attribute kind of p is not among the enumerated set\n"))
        << r.dump();

    // A NOTATION type enumerates its values too.
    r.clear();
    xmlAttribute *n = d.attribute("p", "fmt", XML_ATYPE_NOTATION, XML_ADEF_NONE, "png", {"gif"});
    EXPECT_EQ(xmlValidateAttributeDecl(&ctxt, d.doc, n), 0);
    EXPECT_TRUE(r.has(502, "Default value \"png\" for attribute fmt of p is not among the enumerated set\n"))
        << r.dump();
    r.clear();
    // The default is now one of the listed values, and that is enough: gif is declared as a
    // notation only further down, so this check does not look for the declaration.
    xmlAttribute *ok = d.attribute("p", "alt", XML_ATYPE_NOTATION, XML_ADEF_NONE, "gif", {"gif"});
    EXPECT_EQ(xmlValidateAttributeDecl(&ctxt, d.doc, ok), 1) << r.dump();

    EXPECT_EQ(xmlValidateNotationUse(&ctxt, d.doc, X("gif")), 0);
    EXPECT_TRUE(r.has(537, "NOTATION gif is not declared\n"));
    // The same lookup that failed just before must succeed once the notation is declared.
    xmlAddNotationDecl(nullptr, d.dtd, X("gif"), nullptr, X("image/gif"));
    EXPECT_EQ(xmlValidateNotationUse(&ctxt, d.doc, X("gif")), 1);
    // A null declaration is accepted as valid.
    EXPECT_EQ(xmlValidateNotationDecl(&ctxt, d.doc, nullptr), 1);
}

TEST(ValidDecl, DtdFinalChecksEntitiesAndNotations) {
    Doc d;
    d.element("img", "EMPTY");
    d.attribute("img", "src", XML_ATYPE_ENTITY, XML_ADEF_NONE, "nosuch");
    d.attribute("img", "fmt", XML_ATYPE_NOTATION, XML_ADEF_IMPLIED, nullptr, {"gif"});
    Reports r;
    xmlValidCtxt ctxt{};
    // Three faults must come out of one call: the default of src names an entity that does not
    // exist, fmt lists a notation that does not exist, and an EMPTY element may not have a
    // NOTATION attribute at all.
    EXPECT_EQ(xmlValidateDtdFinal(&ctxt, d.doc), 0);
    EXPECT_TRUE(r.has(535, "ENTITY attribute src reference an unknown entity \"nosuch\"\n")) << r.dump();
    EXPECT_TRUE(r.has(537, "NOTATION attribute fmt reference an unknown notation \"gif\"\n"));
    EXPECT_TRUE(r.has(510, "NOTATION attribute fmt declared for EMPTY element img\n"));
}

// --- single attributes ------------------------------------------------------------

TEST(ValidAttribute, ValueChecks) {
    Doc d;
    d.element("root", "EMPTY");
    d.attribute("root", "kind", XML_ATYPE_ENUMERATION, XML_ADEF_IMPLIED, nullptr, {"x", "y"});
    // The fixed value contains a markup character, so the comparison must work on the plain text
    // and not on an escaped form.
    d.attribute("root", "ver", XML_ATYPE_CDATA, XML_ADEF_FIXED, "1<2");
    d.attribute("root", "tok", XML_ATYPE_NMTOKEN, XML_ADEF_IMPLIED);
    d.attribute("root", "pic", XML_ATYPE_ENTITY, XML_ADEF_IMPLIED);
    // An ENTITY attribute has to name an unparsed entity. txt exists but is an internal parsed
    // one, which is why its row expects "wrong type" rather than "unknown".
    xmlAddDocEntity(d.doc, X("txt"), XML_ENT_INTERNAL_GENERAL, nullptr, nullptr, X("t"));
    d.setRoot("root");
    struct Case {
        const char *name, *value;
        int expect, code;
        const char *text;
    };
    // A code of 0 marks a row that must raise nothing. The row ver=2 appears twice because one
    // wrong #FIXED value raises two reports, 500 and 502, and each row looks for one of them.
    const Case cases[] = {
        {"kind", "x", 1, 0, nullptr},
        {"kind", "q", 0, 502, "Value \"q\" for attribute kind of root is not among the enumerated set\n"},
        {"ver", "1<2", 1, 0, nullptr},
        {"ver", "2", 0, 500, "Value for attribute ver of root is different from default \"1<2\"\n"},
        {"ver", "2", 0, 502, "Value for attribute ver of root must be \"1<2\"\n"},
        {"tok", "a b", 0, 502, "Syntax of value for attribute tok of root is not valid\n"},
        {"pic", "nope", 0, 535, "ENTITY attribute pic reference an unknown entity \"nope\"\n"},
        {"pic", "txt", 0, 511, "ENTITY attribute pic reference an entity \"txt\" of wrong type\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        xmlAttr *a = xmlNewProp(d.root, X(c.name), X(c.value));
        Reports r;
        xmlValidCtxt ctxt{};
        // Starts at 1, so the 0 expected for a failing row must have been written by this call.
        ctxt.isValid = 1;
        EXPECT_EQ(xmlValidateOneAttribute(&ctxt, d.doc, d.root, a, X(c.value)), c.expect);
        if (c.code) {
            EXPECT_TRUE(r.has(c.code, c.text)) << r.dump();
            EXPECT_EQ(ctxt.isValid, 0);
        } else {
            EXPECT_TRUE(r.items.empty()) << r.dump();
        }
        // Takes the attribute off again, so the rows do not see each other's values and root is
        // bare for the check after the loop.
        xmlRemoveProp(a);
    }
    // A #FIXED value with markup characters passes through the tree walk.
    xmlNewProp(d.root, X("ver"), X("1<2"));
    // ver is now the only attribute on root, and the other declared ones are #IMPLIED, so the
    // document as a whole is valid.
    Reports r;
    EXPECT_EQ(d.validate(), 1) << r.dump();
}

TEST(ValidAttribute, NamespaceDeclarations) {
    Doc d;
    d.element("root", "EMPTY");
    d.attribute("root", "xmlns", XML_ATYPE_CDATA, XML_ADEF_FIXED, "urn:a");
    // With the prefix xmlns, this declares the namespace binding xmlns:p with a fixed value.
    d.attribute("root", "p", XML_ATYPE_CDATA, XML_ADEF_FIXED, "urn:p", {}, "xmlns");
    xmlNode *root = d.setRoot("root");
    // The default namespace and p are bound to names other than their fixed ones, while u has no
    // declaration at all.
    xmlNs *def = xmlNewNs(root, X("urn:b"), nullptr);
    xmlNs *p = xmlNewNs(root, X("urn:q"), X("p"));
    xmlNs *u = xmlNewNs(root, X("urn:u"), X("u"));
    Reports r;
    xmlValidCtxt ctxt{};
    // A default namespace is looked up as the attribute xmlns, a prefixed one as xmlns:prefix. The
    // mismatch raises both the general report 500 and the one for fixed values, 508.
    EXPECT_EQ(xmlValidateOneNamespace(&ctxt, d.doc, root, nullptr, def, def->href), 0);
    EXPECT_TRUE(r.has(500, "Value for attribute xmlns of root is different from default \"urn:a\"\n"))
        << r.dump();
    EXPECT_TRUE(r.has(508, "Value for attribute xmlns of root must be \"urn:a\"\n"));
    EXPECT_EQ(xmlValidateOneNamespace(&ctxt, d.doc, root, nullptr, p, p->href), 0);
    EXPECT_TRUE(r.has(508, "Value for attribute xmlns:p of root must be \"urn:p\"\n"));
    EXPECT_EQ(xmlValidateOneNamespace(&ctxt, d.doc, root, nullptr, u, u->href), 0);
    EXPECT_TRUE(r.has(533, "No declaration for attribute xmlns:u of element root\n"));
    // The element check sees the fixed namespace names too.
    r.clear();
    EXPECT_EQ(xmlValidateOneElement(&ctxt, d.doc, root), 0);
    EXPECT_TRUE(r.has(507, "Element root namespace name for default namespace does not match the DTD\n"));
    EXPECT_TRUE(r.has(508, "Element root namespace name for p does not match the DTD\n")) << r.dump();
}

TEST(ValidAttribute, RequiredWithOtherPrefixIsAWarning) {
    Doc d;
    d.element("root", "EMPTY");
    d.attribute("root", "att", XML_ATYPE_CDATA, XML_ADEF_REQUIRED, nullptr, {}, "a");
    xmlNode *root = d.setRoot("root");
    xmlNs *b = xmlNewNs(root, X("urn:b"), X("b"));
    // The DTD requires a:att and the element carries b:att. The local names agree, so the
    // attribute is taken as present and the differing prefix only earns a warning.
    xmlNewNsProp(root, b, X("att"), X("v"));
    Reports r;
    xmlValidCtxt ctxt{};
    ctxt.isValid = 1;
    EXPECT_EQ(xmlValidateOneElement(&ctxt, d.doc, root), 1);
    EXPECT_TRUE(r.has(506, "Element root required attribute a:att has different prefix\n")) << r.dump();
    // Levels matter here: a warning must leave isValid at the 1 set above, where an error would
    // lower it.
    EXPECT_EQ(r.items[0].level, XML_LEVEL_WARNING);
    EXPECT_EQ(ctxt.isValid, 1);
}

TEST(ValidAttribute, Normalization) {
    Doc d;
    d.element("root", "EMPTY");
    d.attribute("root", "toks", XML_ATYPE_NMTOKENS, XML_ADEF_IMPLIED);
    d.attribute("root", "text", XML_ATYPE_CDATA, XML_ADEF_IMPLIED);
    d.setRoot("root");
    // For a tokenised type, blanks at both ends go and inner runs fold to one, so "  a   b  c "
    // becomes "a b c". The result is a new string that the caller frees.
    xmlChar *n = xmlValidNormalizeAttributeValue(d.doc, d.root, X("toks"), X("  a   b  c "));
    EXPECT_EQ(S(n), "a b c");
    xmlFree(n);
    // Null means there is nothing to replace: CDATA values are not normalised, and neither are
    // attributes without a declaration.
    EXPECT_EQ(xmlValidNormalizeAttributeValue(d.doc, d.root, X("text"), X(" a ")), nullptr);
    EXPECT_EQ(xmlValidNormalizeAttributeValue(d.doc, d.root, X("none"), X(" a ")), nullptr);

    // A standalone document whose external declaration forced a change.
    Doc s;
    xmlDtd *ext = xmlNewDtd(s.doc, X("root"), nullptr, X("e.dtd"));
    s.element("root", "EMPTY", ext);
    s.attribute("root", "toks", XML_ATYPE_NMTOKENS, XML_ADEF_IMPLIED, nullptr, {}, nullptr, ext);
    s.setRoot("root");
    // Both conditions are needed for the report: the document says it is standalone, and toks is
    // declared only in the external subset.
    s.doc->standalone = 1;
    Reports r;
    xmlValidCtxt ctxt{};
    // The report does not stop the work; the normalised string is still returned.
    n = xmlValidCtxtNormalizeAttributeValue(&ctxt, s.doc, s.root, X("toks"), X("a  b"));
    EXPECT_EQ(S(n), "a b");
    xmlFree(n);
    EXPECT_TRUE(r.has(530, "standalone: toks on root value had to be normalized based on external "
                           "subset declaration\n"))
        << r.dump();
}

// --- content models ------------------------------------------------------------------

TEST(ValidModel, ModelsAcceptExactlyTheirLanguage) {
    // children are added under the root r in the order listed, and expect is the verdict for the
    // whole document.
    struct Case {
        const char *model;
        std::vector<std::string> children;
        int expect;
    };
    // ((a , b)* , c) takes a b a b c as two turns of the group followed by c, but refuses a c,
    // because a started group still needs its b. (a , (b | c)* , d?) takes a c b d and refuses a d
    // b, since nothing may follow d.
    const Case cases[] = {
        {"(a , b)", {"a", "b"}, 1},
        {"(a , b)", {"a"}, 0},
        {"(a?, b)", {"b"}, 1},
        {"(a*, b)", {"a", "a", "a", "b"}, 1},
        {"(a+, b)", {"b"}, 0},
        {"(a | b | c)+", {"c", "a", "b", "b"}, 1},
        {"(a | b | c)", {"a", "b"}, 0},
        {"((a , b)* , c)", {"a", "b", "a", "b", "c"}, 1},
        {"((a , b)* , c)", {"a", "c"}, 0},
        {"((a | b)? , c+)", {"c", "c"}, 1},
        {"((a , b)+ | c)", {"a", "b", "a", "b"}, 1},
        {"(a , (b | c)* , d?)", {"a", "c", "b", "d"}, 1},
        {"(a , (b | c)* , d?)", {"a", "d", "b"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Doc d("r");
        d.element("r", c.model);
        // All four names are declared in every row, so a verdict of 0 comes from the model and not
        // from an undeclared element.
        for (const char *n : {"a", "b", "c", "d"}) d.element(n, "EMPTY");
        d.setRoot("r");
        for (const auto &n : c.children) d.child(d.root, n.c_str());
        Reports r;
        EXPECT_EQ(d.validate(), c.expect) << r.dump();
    }
}

// A model that is not deterministic is reported once, when it compiles,
// and makes every element that uses it invalid on every run, whatever its
// children: it must not let their content through unchecked.
TEST(ValidModel, NonDeterministicModelFailsEveryRun) {
    Doc d("r");
    // On reading a, either branch could be the one meant. The children added below, a then b,
    // would fit the first branch, so the failures expected here come from the model itself.
    xmlElement *decl = d.element("r", "((a , b) | (a , c))");
    d.element("a", "EMPTY");
    d.element("b", "EMPTY");
    d.setRoot("r");
    d.child(d.root, "a");
    d.child(d.root, "b");
    Reports r;
    xmlValidCtxt ctxt{};
    // Compiling explicitly brings out the 505 report here. After the clear below, its absence
    // shows that later runs do not repeat it.
    EXPECT_EQ(xmlValidBuildContentModel(&ctxt, decl), 0);
    EXPECT_TRUE(r.has(505, "Content model of r is not determinist: ((a , b) | (a , c))\n")) << r.dump();
    // An automaton is kept even though the build returned 0, unlike in BrokenModels, where none
    // remains.
    ASSERT_NE(decl->contentAutomaton, nullptr);
    r.clear();
    for (int run = 0; run < 2; ++run) {
        // Set back to 1 so that each run has to lower it by itself.
        ctxt.isValid = 1;
        EXPECT_EQ(xmlValidateOneElement(&ctxt, d.doc, d.root), 0);
        EXPECT_EQ(ctxt.isValid, 0);
        EXPECT_EQ(xmlValidateElement(&ctxt, d.doc, d.root), 0);
        // This runs with a fresh context, so the failure must be tied to the declaration and not
        // to state left in ctxt.
        EXPECT_EQ(d.validate(), 0);
    }
    EXPECT_FALSE(r.has(505)) << r.dump();
    // Children the model cannot match are reported as such too.
    d.child(d.root, "a");
    // The children are now a b a, which neither branch takes, so the ordinary content report has
    // to appear as well.
    EXPECT_EQ(xmlValidateOneElement(&ctxt, d.doc, d.root), 0);
    EXPECT_TRUE(r.has(504)) << r.dump();
}

// The same through the parser and the whole-document entry point, in the
// tree and the push validator.
TEST(ValidModel, NonDeterministicModelRejectsDocument) {
    const char doc[] =
        "<!DOCTYPE r [<!ELEMENT r ((a,b)|(a,c))><!ELEMENT evil EMPTY>"
        "<!ELEMENT a EMPTY><!ELEMENT b EMPTY><!ELEMENT c EMPTY>]><r><evil/><evil/></r>";
    Reports r;
    xmlDocPtr d = xmlReadMemory(doc, sizeof doc - 1, nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    // On the second round the model has already been compiled with the DTD, and the verdict must
    // not change.
    for (int run = 0; run < 2; ++run) {
        xmlValidCtxtPtr v = xmlNewValidCtxt();
        EXPECT_EQ(xmlValidateDocument(v, d), 0);
        xmlFreeValidCtxt(v);
    }
    xmlFreeDoc(d);
    // The first body fits the branch (a,b) and the second fits neither; both must be rejected.
    for (const char *body : {"<r><a/><b/></r>", "<r><evil/></r>"}) {
        // Reuses the DTD by copying the text up to the root element, then appends the body under
        // test.
        std::string text = std::string(doc, std::strstr(doc, "<r>")) + body;
        xmlParserCtxtPtr p = xmlNewParserCtxt();
        xmlDocPtr v = xmlCtxtReadMemory(p, text.data(), int(text.size()), nullptr, nullptr,
                                        XML_PARSE_VALIDATE);
        // When validating during the parse, the verdict is found in the parser context. A tree may
        // be returned for an invalid document too, and it is freed separately from the context.
        EXPECT_EQ(p->valid, 0) << body;
        xmlFreeDoc(v);
        xmlFreeParserCtxt(p);
    }
}

TEST(ValidModel, BrokenModels) {
    Doc d("r");
    xmlElement *decl = d.element("r", "(a , b)");
    // A PCDATA node where only names may stand.
    xmlFreeElementContent(decl->content->second);
    // Replaces the second item, freed just before, with a kind of node that xmlAddElementDecl was
    // not given. The parent link has to be restored by hand.
    decl->content->second = xmlNewElementContent(nullptr, XML_CONTENT_PCDATA);
    decl->content->second->parent = decl->content;
    Reports r;
    xmlValidCtxt ctxt{};
    EXPECT_EQ(xmlValidBuildContentModel(&ctxt, decl), 0);
    EXPECT_TRUE(r.has(1, "Found PCDATA in content model of r\n")) << r.dump();
    // A model that cannot be compiled at all leaves nothing behind on the declaration.
    EXPECT_EQ(decl->contentAutomaton, nullptr);
}

TEST(ValidModel, StandaloneWhitespaceFromExternalSubset) {
    Doc d("r");
    xmlDtd *ext = xmlNewDtd(d.doc, X("r"), nullptr, X("e.dtd"));
    d.element("r", "(a)", ext);
    d.element("a", "EMPTY", ext);
    d.setRoot("r");
    xmlAddChild(d.root, xmlNewDocText(d.doc, X("\n ")));
    d.child(d.root, "a");
    Reports r;
    EXPECT_EQ(d.validate(), 1) << r.dump();
    // Until now the blank text before a was ignored. Ignoring it depends on a declaration in the
    // external subset, which a standalone document may not rely on, so the same tree becomes
    // invalid.
    d.doc->standalone = 1;
    EXPECT_EQ(d.validate(), 0);
    EXPECT_TRUE(r.has(532, "standalone: r declared in the external subset contains white spaces nodes\n"))
        << r.dump();
}

TEST(ValidModel, EntityReferencesAreEntered) {
    Doc d("r");
    d.element("r", "(a , b)");
    d.element("a", "EMPTY");
    d.element("b", "EMPTY");
    xmlEntity *ent = xmlAddDocEntity(d.doc, X("ab"), XML_ENT_INTERNAL_GENERAL, nullptr, nullptr,
                                     X("<a/><b/>"));
    ASSERT_NE(ent, nullptr);
    // The parsed content of the entity, as the parser would leave it.
    xmlNode *a = xmlNewDocNode(d.doc, nullptr, X("a"), nullptr);
    xmlNode *b = xmlNewDocNode(d.doc, nullptr, X("b"), nullptr);
    // Links the two nodes by hand as the entity's child list: first and last from the entity, next
    // and prev between them, and parent back up to it.
    ent->children = a;
    ent->last = b;
    a->next = b;
    b->prev = a;
    a->parent = b->parent = reinterpret_cast<xmlNode *>(ent);
    // The test frees neither a nor b itself, so they have to belong to the entity and go with the
    // document.
    ent->owner = 1;
    d.setRoot("r");
    // The reference is the only child of root. The verdict can be 1 only if the walk goes into the
    // entity and finds a and b there.
    xmlAddChild(d.root, xmlNewReference(d.doc, X("ab")));
    Reports r;
    xmlValidCtxt ctxt{};
    EXPECT_EQ(xmlValidateOneElement(&ctxt, d.doc, d.root), 1) << r.dump();
    EXPECT_EQ(ctxt.nodeStack, nullptr);  // released after the walk
}

TEST(ValidModel, EmptyEntityReferenceInTextOnlyContent) {
    Doc d("r");
    d.element("r", "(#PCDATA)");
    ASSERT_NE(xmlAddDocEntity(d.doc, X("nil"), XML_ENT_INTERNAL_GENERAL, nullptr, nullptr, X("")),
              nullptr);
    d.setRoot("r");
    xmlAddChild(d.root, xmlNewDocText(d.doc, X("t")));
    // The entity is empty, so the reference contributes nothing that could break text-only
    // content.
    xmlAddChild(d.root, xmlNewReference(d.doc, X("nil")));
    Reports r;
    xmlValidCtxt ctxt{};
    EXPECT_EQ(xmlValidateOneElement(&ctxt, d.doc, d.root), 1) << r.dump();
    // An element still is not text.
    xmlAddChild(d.root, xmlNewDocNode(d.doc, nullptr, X("x"), nullptr));
    EXPECT_EQ(xmlValidateOneElement(&ctxt, d.doc, d.root), 0);
    EXPECT_TRUE(r.has(529, "Element r was declared #PCDATA but contains non text nodes\n")) << r.dump();
}

// --- push validation ----------------------------------------------------------------

TEST(ValidPush, ElementsTextAndEndTags) {
    Doc d("r");
    d.element("r", "(a , b)");
    d.element("a", "(#PCDATA)");
    d.element("b", "EMPTY");
    d.element("m", "(#PCDATA | a)*");
    // These nodes are never linked into the document. The test plays the part of the parser,
    // calling push at a start tag, the text call for characters and pop at an end tag, and it
    // frees the nodes itself at the end.
    xmlNode *r = xmlNewDocNode(d.doc, nullptr, X("r"), nullptr);
    xmlNode *a = xmlNewDocNode(d.doc, nullptr, X("a"), nullptr);
    xmlNode *b = xmlNewDocNode(d.doc, nullptr, X("b"), nullptr);
    xmlNode *m = xmlNewDocNode(d.doc, nullptr, X("m"), nullptr);
    xmlNode *z = xmlNewDocNode(d.doc, nullptr, X("z"), nullptr);
    Reports rep;
    xmlValidCtxt ctxt{};

    // <r> <a>text</a> <b/> </r>: valid.
    EXPECT_EQ(xmlValidatePushElement(&ctxt, d.doc, r, X("r")), 1);
    // Blank characters are accepted in element content; the text " x" further down is not.
    EXPECT_EQ(xmlValidatePushCData(&ctxt, X(" \n\t"), 3), 1);
    EXPECT_EQ(xmlValidatePushElement(&ctxt, d.doc, a, X("a")), 1);
    EXPECT_EQ(xmlValidatePushCData(&ctxt, X("text"), 4), 1);
    EXPECT_EQ(xmlValidatePopElement(&ctxt, d.doc, a, X("a")), 1);
    EXPECT_EQ(xmlValidatePushElement(&ctxt, d.doc, b, X("b")), 1);
    EXPECT_EQ(xmlValidatePopElement(&ctxt, d.doc, b, X("b")), 1);
    EXPECT_EQ(xmlValidatePopElement(&ctxt, d.doc, r, X("r")), 1);
    EXPECT_EQ(ctxt.stateDepth, 0);
    EXPECT_TRUE(rep.items.empty()) << rep.dump();

    // <r> text <b/> </r>: text not allowed, b misplaced, more expected.
    EXPECT_EQ(xmlValidatePushElement(&ctxt, d.doc, r, X("r")), 1);
    EXPECT_EQ(xmlValidatePushCData(&ctxt, X(" x"), 2), 0);
    EXPECT_TRUE(rep.has(504, "Element r content does not follow the DTD, Text not allowed\n"));
    // The model of r is still waiting for a, so b is misplaced. It goes on the stack all the same,
    // and the text and end tag that follow are judged against b.
    EXPECT_EQ(xmlValidatePushElement(&ctxt, d.doc, b, X("b")), 0);
    EXPECT_TRUE(rep.has(504, "Element r content does not follow the DTD, Misplaced b\n"));
    // <b> is EMPTY: neither text nor children.
    EXPECT_EQ(xmlValidatePushCData(&ctxt, X("t"), 1), 0);
    EXPECT_TRUE(rep.has(528, "Element b was declared EMPTY this one has content\n"));
    // The answer covers only the end of b; the error already reported for its text is not carried
    // into it.
    EXPECT_EQ(xmlValidatePopElement(&ctxt, d.doc, b, X("b")), 1);
    xmlValidatePopElement(&ctxt, d.doc, r, X("r"));

    // <r><a/></r>: the end tag finds the model unfinished.
    rep.clear();
    xmlValidatePushElement(&ctxt, d.doc, r, X("r"));
    xmlValidatePushElement(&ctxt, d.doc, a, X("a"));
    xmlValidatePopElement(&ctxt, d.doc, a, X("a"));
    // After a the model (a , b) still needs b, which only the end tag can reveal.
    EXPECT_EQ(xmlValidatePopElement(&ctxt, d.doc, r, X("r")), 0);
    EXPECT_TRUE(rep.has(504, "Element r content does not follow the DTD, Expecting more child\n"))
        << rep.dump();

    // Mixed content: declared children only; an undeclared element.
    rep.clear();
    xmlValidatePushElement(&ctxt, d.doc, m, X("m"));
    EXPECT_EQ(xmlValidatePushCData(&ctxt, X("words"), 5), 1);
    EXPECT_EQ(xmlValidatePushElement(&ctxt, d.doc, a, X("a")), 1);
    xmlValidatePopElement(&ctxt, d.doc, a, X("a"));
    // z fails on two counts, since it is not in the list of m and has no declaration. It is
    // stacked nevertheless and needs its own pop.
    EXPECT_EQ(xmlValidatePushElement(&ctxt, d.doc, z, X("z")), 0);
    EXPECT_TRUE(rep.has(515, "Element z is not declared in m list of possible children\n"));
    EXPECT_TRUE(rep.has(534, "No declaration for element z\n"));
    xmlValidatePopElement(&ctxt, d.doc, z, X("z"));
    xmlValidatePopElement(&ctxt, d.doc, m, X("m"));
    EXPECT_EQ(ctxt.stateDepth, 0);
    EXPECT_EQ(xmlValidatePopElement(&ctxt, d.doc, m, X("m")), 1);  // empty stack

    // The stack grows past its first ten entries and unwinds.
    xmlValidatePushElement(&ctxt, d.doc, m, X("m"));
    for (int i = 0; i < 30; ++i) xmlValidatePushElement(&ctxt, d.doc, a, X("a"));
    // One m and thirty nested a make 31. Text-only a may not contain another a, yet each push
    // still adds an entry.
    EXPECT_EQ(ctxt.stateDepth, 31);
    // The last pop removes m although it is called with a; only the depth matters here.
    for (int i = 0; i < 31; ++i) xmlValidatePopElement(&ctxt, d.doc, a, X("a"));
    EXPECT_EQ(ctxt.stateDepth, 0);

    for (xmlNode *n : {r, a, b, m, z}) xmlFreeNode(n);
    // The context lives on the test's stack and is never passed to xmlFreeValidCtxt, so its state
    // stack has to be freed here.
    if (ctxt.stateStack) xmlFree(ctxt.stateStack);
}

// --- editing help -------------------------------------------------------------------

TEST(ValidEditing, PotentialAndValidElements) {
    Doc d("r");
    xmlElement *decl = d.element("r", "(a , b? , c)");
    for (const char *n : {"a", "b", "c"}) d.element(n, "EMPTY");
    const xmlChar *names[8];
    int len = 0;
    // len holds the number of names collected so far and must be 0 before each query. The last
    // argument is the room in the array: with 2, the list stops after two of the three names.
    EXPECT_EQ(xmlValidGetPotentialChildren(decl->content, names, &len, 8), 3);
    EXPECT_EQ(S(names[0]) + S(names[1]) + S(names[2]), "abc");
    len = 0;
    EXPECT_EQ(xmlValidGetPotentialChildren(decl->content, names, &len, 2), 2);

    d.setRoot("r");
    xmlNode *a = d.child(d.root, "a");
    xmlNode *c = d.child(d.root, "c");
    Reports r;
    // Asks what may be inserted between a and c. The model (a , b? , c) leaves room for b alone.
    int n = xmlValidGetValidElements(a, c, names, 8);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(S(names[0]), "b");
    // Trying out candidates must not raise reports for those that do not fit.
    EXPECT_TRUE(r.items.empty()) << r.dump();
    // The parent's children are as before.
    EXPECT_EQ(d.root->children, a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    EXPECT_EQ(d.root->last, c);
    // Without a neighbour on either side there is no place to ask about, and the answer is -1.
    EXPECT_EQ(xmlValidGetValidElements(nullptr, nullptr, names, 8), -1);
}

// --- allocation failure -----------------------------------------------------------

// The document is built with the hooks counting only; validation then runs
// with its n-th allocation failing, for every n until it completes.  Each
// run must end with every block released once the document is freed.
TEST(ValidAllocFail, ValidateDocumentReleasesEverything) {
    ostrel::test::AllocFailHooks hooks;
    size_t failing = 0;
    // The limit is only a backstop; the loop is meant to end by the break once a run needs fewer
    // than n allocations.
    for (size_t n = 1; n < 5000; ++n) {
        hooks.failAt(0);
        long before = hooks.live();
        int ret;
        bool hit;
        {
            // The inner scope ends the document's life before the live blocks are compared below.
            Basic d;
            d.attribute("root", "refs", XML_ATYPE_IDREFS, XML_ADEF_IMPLIED);
            xmlNewProp(d.root, X("id"), X("r1"));
            xmlNewProp(d.root, X("ref"), X("r1"));
            xmlNewProp(d.root, X("refs"), X("r1 r1"));
            xmlNewProp(d.child(d.root, "a", "t"), X("req"), X("x"));
            xmlValidCtxt ctxt{};
            // Armed after the tree is built and disarmed right after validation, so the failure
            // can strike nowhere else.
            hooks.failAt(n);
            ret = xmlValidateDocument(&ctxt, d.doc);
            hit = hooks.hitFailure();
            hooks.failAt(0);
        }
        // The last error may hold allocated text of its own, which would otherwise be counted as a
        // leak.
        xmlResetLastError();
        ASSERT_EQ(hooks.live(), before) << "leak with allocation " << n << " failing";
        // When the failure was not reached, validation ran to its end and must accept the
        // document.
        if (!hit) {
            EXPECT_EQ(ret, 1);
            break;
        }
        ++failing;
        // A run cut short by a failed allocation must not report the document as valid.
        EXPECT_EQ(ret, 0) << n;
    }
    // Shows that failures really were injected; a sweep whose hooks had no effect would stop on
    // its first round.
    EXPECT_GT(failing, 3u);
}

}  // namespace

// A parse that stops with elements still open frees the validation
// context with their content-model runs on its state stack.
TEST(ValidPush, AbandonedRunIsReleasedWithTheContext) {
    Doc d("r");
    d.element("r", "(a , b)");
    d.element("a", "(b)");
    d.element("b", "EMPTY");
    xmlNode *r = xmlNewDocNode(d.doc, nullptr, X("r"), nullptr);
    xmlNode *a = xmlNewDocNode(d.doc, nullptr, X("a"), nullptr);
    Reports rep;
    // The first run compiles the content models, which live with the DTD.
    xmlValidCtxtPtr warm = xmlNewValidCtxt();
    // Both r and a are pushed, so that the models of both are compiled before counting starts.
    xmlValidatePushElement(warm, d.doc, r, X("r"));
    xmlValidatePushElement(warm, d.doc, a, X("a"));
    xmlFreeValidCtxt(warm);
    // Set up only now, so the nodes and compiled models made earlier stay out of live() and the
    // count can be required to return to 0.
    ostrel::test::AllocFailHooks hooks;
    xmlValidCtxtPtr ctxt = xmlNewValidCtxt();
    ASSERT_NE(ctxt, nullptr);
    EXPECT_EQ(xmlValidatePushElement(ctxt, d.doc, r, X("r")), 1);
    EXPECT_EQ(xmlValidatePushElement(ctxt, d.doc, a, X("a")), 1);
    // No pop has been made, so both elements are still open and their runs must be released here.
    xmlFreeValidCtxt(ctxt);
    EXPECT_EQ(hooks.live(), 0);
    // The nodes were never linked into the document, so the Doc destructor does not free them.
    xmlFreeNode(a);
    xmlFreeNode(r);
}
