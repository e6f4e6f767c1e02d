// RELAX NG grammar compiler: parser contexts, loading of the schema and
// of the documents it includes or references, the simplification rules
// (foreign markup, whitespace, inherited datatypeLibrary and ns, include,
// externalRef, combine, nested grammars, div, name attributes, mixed,
// optional, zeroOrMore, notAllowed and empty), the datatype libraries, and
// the definition graph the validator runs on.
#include "valid/relaxng_internal.hpp"

#include "core/error.hpp"
#include "core/init_seams.hpp"
#include "text/chars.hpp"
#include "text/xstr.hpp"

#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace ostrel::rng {

namespace {

using CStr = const xmlChar *;
// Null strings become "" because the results are passed as %s arguments of printf-style messages,
// where a null pointer is undefined behaviour.
inline const char *S(CStr s) { return s ? cs(s) : ""; }

// Set after the schema types have been initialised, so that later calls of xmlRelaxNGInitTypes
// return at once; xmlRelaxNGCleanupTypes clears it again.
std::atomic<bool> typesReady{false};

// Parse codes given with the messages.
enum : int {
    // These numbers leave the library: parseError stores them in the context's err field and hands
    // them to the error handlers. Keep existing values stable when adding a code.
    kPAnyNameNoOneOrMore = 1000,
    kPAttrConflictInterleave = 1001,
    kPAttrMultipleChildren = 1002,
    kPChoiceEmpty = 1007,
    kPCreateName = 1008,
    kPDefineCombineMix = 1010,
    kPDefineEmpty = 1012,
    kPIncludeDefineMissing = 1013,
    kPDefineNoName = 1014,
    kPElemNoChildren = 1017,
    kPElemNoContent = 1020,
    kPEmptyDoc = 1022,
    kPEmptyChild = 1025,
    kPExceptEmpty = 1027,
    kPExceptMissing = 1028,
    kPExceptMultiple = 1029,
    kPDataExceptEmpty = 1030,
    kPExternalRefLoad = 1032,
    kPForeignElement = 1035,
    kPGrammarUnexpected = 1036,
    kPGrammarNoChildren = 1037,
    kPNotGrammar = 1038,
    kPGrammarNoStart = 1039,
    kPHrefUrl = 1041,
    kPIncludeLoad = 1043,
    kPInterleaveEmpty = 1048,
    kPDefineName = 1049,
    kPInvalidUri = 1050,
    kPInvalidValue = 1051,
    kPMissingHref = 1052,
    kPIncludeDefineNoName = 1053,
    kPNeedCombine = 1054,
    kPNsNameNoNs = 1057,
    kPParamsNotAllowed = 1058,
    kPParamNoName = 1059,
    kPParentRefName = 1061,
    kPParentRefNoName = 1062,
    kPParentRefNotEmpty = 1064,
    kPParseFailed = 1065,
    kPNsNameExceptNsName = 1085,
    kPNoPrefix = 1097,
    kPCycle = 1099,
    kPRefName = 1100,
    kPRefNoName = 1102,
    kPRefNotEmpty = 1103,
    kPStartChoiceInterleave = 1104,
    kPStartMore = 1105,
    kPStartEmpty = 1106,
    kPIncludeStartMissing = 1107,
    kPValueText = 1108,
    kPTypeNotExported = 1111,
    kPTypeNotNCName = 1112,
    kPUnknownCombine = 1114,
    kPUnknownTypeLib = 1116,
    kPUriFragment = 1117,
    kPUriNotAbsolute = 1118,
    kPXmlnsName = 1121,
    kPXmlnsNs = 1122,
};

// Compares the namespace URI and not the prefix, so a schema may bind RELAX NG to whatever prefix
// it likes. Null, non-element nodes and elements without a namespace all answer false, so callers
// can pass an absent node.
bool isRng(xmlNodePtr n) {
    return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, ux(kRngNs));
}
bool isRng(xmlNodePtr n, const char *name) { return isRng(n) && xmlStrEqual(n->name, ux(name)); }

// A null string counts as blank, which lets clean() pass the content of a text node that holds
// nothing.
bool blankOnly(CStr s) {
    if (!s) return true;
    for (; *s; ++s)
        if (!isBlankByte(*s)) return false;
    return true;
}

// Accepts null and then finds nothing. Once clean() has run over the document, the elements found
// here are all in the RELAX NG namespace.
xmlNodePtr firstElem(xmlNodePtr n) {
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}
// Unlike firstElem(), this one needs a node that is not null.
xmlNodePtr nextElem(xmlNodePtr n) {
    for (xmlNodePtr c = n->next; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

// Inherited context of a pattern: the ns and datatypeLibrary in force.
struct Ctx {
    // Both fields are passed down by value, so what inherit() changes for one element is seen by
    // its descendants but not by its siblings. Readers treat null like "": no namespace here, and
    // the built-in datatype library below.
    CStr ns;
    CStr dtl;
};

// Limit on depth_, counted by Nest in cycles() and simp(). Both recurse along references, so their
// depth depends on the reference chains and not just on how deep the XML is nested.
constexpr int kMaxNesting = 4000;

// One start or define found in the body of an include, which replaces the component of that name
// in the included grammar. overridden() sets found when it meets such a component, and include()
// reports the entries that were never matched.
struct Override {
    CStr name;  // nullptr: the start
    bool found;
};

// Turns one schema document into the graph in s_. run() fixes the order: clean the tree, build raw
// definitions, join the combined parts, bind references, look for cycles, simplify, check
// restrictions and number the elements. Each phase relies on the ones before it; simp(), for
// instance, needs references that are bound. Definitions, strings and documents belong to the
// schema and not to the compiler, so a failed compile is undone by xmlRelaxNGFree.
class Compiler {
public:
    Compiler(xmlRelaxNGParserCtxtPtr ctxt, xmlRelaxNGPtr s) : c_(ctxt), s_(s) {}

    bool run(xmlDocPtr doc);

private:
    xmlRelaxNGParserCtxtPtr c_;
    xmlRelaxNGPtr s_;
    // The grammar now being filled. nestedGrammar() swaps it and puts it back, and ref() records
    // it in each reference so that resolveRefs() knows in which scope to look.
    Grammar *g_ = nullptr;
    // A stack: an include pushes its overrides, reads the included grammar and pops back to its
    // mark. Entries of the outer includes stay below and remain in force meanwhile.
    Vec<Override> overrides_;
    // URLs of the documents now being compiled, outermost first. load() pushes a URL only when it
    // succeeds, so a caller that gets a document must pop once it is done with it, and must not
    // pop after a failure.
    Vec<CStr> loading_;
    // Elements whose content still has to be walked. The cycle check and the simplification use it
    // one after the other, and each empties it before it ends.
    Vec<xmlRelaxNGDefinePtr> work_;
    // Makes oom() report only once, and makes simp() give up early with notAllowed_.
    bool memFailed_ = false;
    // The single kEmpty and kNotAllowed nodes of the simplified graph, created by simplifyAll()
    // before any call of simp().
    xmlRelaxNGDefinePtr empty_ = nullptr;
    xmlRelaxNGDefinePtr notAllowed_ = nullptr;

    // The arguments travel on through C varargs, so pass only plain values such as int and const
    // char *, and wrap strings that may be null in S(). Every call raises nbErrors, which is what
    // run() tests between its phases.
    template <typename... A>
    void err(xmlNodePtr node, int code, const char *fmt, A... args) {
        parseError(c_, node, code, fmt, args...);
    }
    // Counts as a single error however many allocations fail afterwards. That one count is enough
    // to make run() fail, so the code that called can go on with a null or placeholder result.
    void oom(const char *what) {
        if (!memFailed_) {
            memFailed_ = true;
            c_->nbErrors++;
            c_->err = XML_ERR_NO_MEMORY;
            errMemory(XML_DOMAIN_RELAXNGP, what);
        }
    }

    // Gives the schema dictionary's copy of the string, which lives as long as the schema. Equal
    // strings yield the same pointer, and load() depends on this when it compares URLs by address.
    // Null in gives null out, without an error.
    CStr intern(CStr s) {
        if (!s) return nullptr;
        CStr r = xmlDictLookup(s_->dict, s, -1);
        if (!r) oom("interning a name\n");
        return r;
    }
    // The no-namespace attribute, interned; trimmed when asked.
    CStr attr(xmlNodePtr n, const char *name, bool trim = true) {
        // Null means that the attribute is absent (or that memory ran out, which is counted),
        // whereas an attribute with an empty value gives "". The difference matters: ns=""
        // switches an inherited namespace off, while a missing ns keeps it.
        xmlChar *v = xmlGetNoNsProp(n, ux(name));
        if (!v) return nullptr;
        CStr r;
        if (trim) {
            xmlChar *b = v;
            while (*b && isBlankByte(*b)) ++b;
            size_t len = std::strlen(cs(b));
            while (len && isBlankByte(b[len - 1])) --len;
            // The trimmed stretch is not null-terminated at its end, so its length goes to the
            // dictionary explicitly. For " foo " b points at the f and len is 3.
            r = xmlDictLookup(s_->dict, b, static_cast<int>(len));
        } else {
            r = xmlDictLookup(s_->dict, v, -1);
        }
        xmlFree(v);
        if (!r) oom("interning an attribute\n");
        return r;
    }

    // The node comes from the arena, is zeroed and is put at the front of allDefs, so that list
    // runs from newest to oldest. Putting it in front also allows new definitions while a loop
    // walks allDefs, as finishGrammars() does: the loop never meets them. Definitions are not
    // freed one by one; they go with the arena.
    xmlRelaxNGDefinePtr newDef(int type, xmlNodePtr node) {
        auto *d = static_cast<xmlRelaxNGDefinePtr>(s_->arena->alloc(sizeof(xmlRelaxNGDefine)));
        if (!d) {
            oom("allocating define\n");
            return nullptr;
        }
        std::memset(d, 0, sizeof(*d));
        d->type = type;
        d->node = node;
        d->allNext = s_->allDefs;
        s_->allDefs = d;
        s_->defNr++;
        return d;
    }
    NameClass *newNc(int kind) {
        auto *nc = static_cast<NameClass *>(s_->arena->alloc(sizeof(NameClass)));
        if (!nc) {
            oom("allocating name class\n");
            return nullptr;
        }
        // The arena hands out memory that is not zeroed, so each of these constructors clears its
        // object itself.
        std::memset(nc, 0, sizeof(*nc));
        nc->kind = kind;
        return nc;
    }
    // Links the grammar into the schema only after its table exists, so the list never holds one
    // without defs. The table itself is not arena memory, and xmlRelaxNGFree finds it through
    // allGrammars. A null parent makes a top-level grammar, from which a parentRef can't resolve.
    Grammar *newGrammar(Grammar *parent) {
        auto *g = static_cast<Grammar *>(s_->arena->alloc(sizeof(Grammar)));
        if (!g) {
            oom("allocating grammar\n");
            return nullptr;
        }
        std::memset(g, 0, sizeof(*g));
        g->parent = parent;
        g->defs = xmlHashCreateDict(8, s_->dict);
        if (!g->defs) {
            oom("allocating grammar\n");
            return nullptr;
        }
        g->allNext = s_->allGrammars;
        s_->allGrammars = g;
        if (parent) {
            g->next = parent->children;
            parent->children = g;
        }
        return g;
    }

    // ---- cleaning a loaded document -------------------------------------
    void clean(xmlNodePtr node);
    bool checkAttrs(xmlNodePtr node, std::initializer_list<const char *> allowed);
    Ctx inherit(xmlNodePtr node, Ctx c);

    // ---- loading --------------------------------------------------------
    xmlDocPtr load(xmlNodePtr node, CStr href, bool include);

    // ---- patterns -------------------------------------------------------
    xmlRelaxNGDefinePtr pattern(xmlNodePtr node, Ctx c);
    xmlRelaxNGDefinePtr patterns(xmlNodePtr first, Ctx c, int kind, xmlNodePtr owner);
    xmlRelaxNGDefinePtr elementOrAttr(xmlNodePtr node, Ctx c, bool isAttr);
    xmlRelaxNGDefinePtr data(xmlNodePtr node, Ctx c);
    xmlRelaxNGDefinePtr value(xmlNodePtr node, Ctx c);
    xmlRelaxNGDefinePtr ref(xmlNodePtr node, bool parent);
    xmlRelaxNGDefinePtr externalRef(xmlNodePtr node, Ctx c);
    xmlRelaxNGDefinePtr nestedGrammar(xmlNodePtr node, Ctx c);
    NameClass *nameClass(xmlNodePtr node, Ctx c, int exceptOf);
    NameClass *ncChoice(xmlNodePtr first, Ctx c, int exceptOf);
    NameClass *qname(xmlNodePtr node, CStr text, CStr ns);
    bool libraryOf(xmlNodePtr node, Ctx c, CStr type, xmlRelaxNGDefinePtr d);

    // ---- grammars -------------------------------------------------------
    void grammarContent(xmlNodePtr node, Ctx c, bool inInclude);
    void startComponent(xmlNodePtr node, Ctx c);
    void defineComponent(xmlNodePtr node, Ctx c);
    void include(xmlNodePtr node, Ctx c);
    void collectOverrides(xmlNodePtr node);
    bool overridden(CStr name);
    void addPart(xmlRelaxNGDefinePtr master, xmlRelaxNGDefinePtr body, xmlNodePtr node, CStr combine,
                 bool isStart);
    void finishMaster(xmlRelaxNGDefinePtr master, bool isStart);
    void finishGrammars();
    void resolveRefs();

    // ---- simplification -------------------------------------------------
    void cycles(xmlRelaxNGDefinePtr d);
    xmlRelaxNGDefinePtr simp(xmlRelaxNGDefinePtr d);
    xmlRelaxNGDefinePtr simpChain(xmlRelaxNGDefinePtr first, int kind);
    xmlRelaxNGDefinePtr balanced(Vec<xmlRelaxNGDefinePtr> &parts, size_t from, size_t to, int kind);
    // Recursion bound of the walks over the definitions: a grammar that
    // nests deeper (long chains of references) is refused, not a crash.
    int depth_ = 0;
    bool tooDeep_ = false;
    // Raises depth_ even when it refuses, because the destructor of Nest lowers it in either case.
    // The message appears once, though many branches may hit the limit. With the limit at 4000,
    // level 4000 is still accepted and level 4001 is refused.
    bool enter(xmlNodePtr node) {
        if (++depth_ <= kMaxNesting) return true;
        if (!tooDeep_) {
            tooDeep_ = true;
            err(node, OSTREL_RNGP_FORBIDDEN, "Grammar nests references or patterns deeper than %d\n", kMaxNesting);
        }
        return false;
    }
    // Scope guard for one level of recursion. Test ok before going deeper; on false the walk has
    // to return without recursing, and the error already counted makes run() fail.
    struct Nest {
        Compiler *c;
        bool ok;
        Nest(Compiler *cc, xmlNodePtr node) : c(cc), ok(cc->enter(node)) {}
        ~Nest() { --c->depth_; }
    };
    xmlRelaxNGDefinePtr binary(int kind, xmlRelaxNGDefinePtr a, xmlRelaxNGDefinePtr b);
    xmlRelaxNGDefinePtr unary(int kind, xmlRelaxNGDefinePtr a, xmlRelaxNGDefinePtr model);
    xmlRelaxNGDefinePtr simplifyAll();
};

// ---------------------------------------------------------------------------
// Cleaning: foreign elements and attributes, comments, PIs and blank text go;
// text is allowed only in name, value and param.

void Compiler::clean(xmlNodePtr node) {
    // These three are read later with xmlNodeGetContent, so their text has to stay, blanks
    // included. Everywhere else text that is not blank is an error.
    bool textual = isRng(node, "value") || isRng(node, "param") || isRng(node, "name");
    xmlNodePtr c = node->children;
    while (c) {
        // Taken before the node can be freed below.
        xmlNodePtr next = c->next;
        bool drop = false;
        switch (c->type) {
        case XML_ELEMENT_NODE:
            if (!isRng(c)) {
                if (textual)
                    err(c, kPForeignElement, "element %s doesn't allow foreign elements\n", S(node->name));
                drop = true;
            } else {
                // RELAX NG children stay even inside name, value and param; nameClass() and
                // value() report them later with messages of their own.
                clean(c);
            }
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (!textual) {
                // The text is dropped even after the error, so the tree that follows has a single
                // shape and compiling can go on to find more errors.
                if (!blankOnly(c->content))
                    err(node, OSTREL_RNGP_TEXT, "Element %s has unexpected text content\n", S(node->name));
                drop = true;
            }
            break;
        case XML_ENTITY_REF_NODE:
            if (!textual) drop = true;
            break;
        default:
            // Comments and processing instructions go even from name, value and param, so their
            // content can't be mistaken for part of the text.
            drop = true;
            break;
        }
        if (drop) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
}

// Callers ignore the result and rely on the error count. Attributes from a foreign namespace pass,
// while those without a namespace or in the RELAX NG one must be ns, datatypeLibrary or listed in
// allowed.
bool Compiler::checkAttrs(xmlNodePtr node, std::initializer_list<const char *> allowed) {
    bool ok = true;
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        if (a->ns && !xmlStrEqual(a->ns->href, ux(kRngNs))) continue;  // foreign attributes are annotations
        bool known = xmlStrEqual(a->name, ux("ns")) || xmlStrEqual(a->name, ux("datatypeLibrary"));
        for (const char *n : allowed)
            if (xmlStrEqual(a->name, ux(n))) known = true;
        if (!known) {
            err(node, OSTREL_RNGP_BAD_ATTRIBUTE, "Attribute %s is not allowed on %s\n", S(a->name),
                S(node->name));
            ok = false;
        }
    }
    return ok;
}

// Works on its own copy of the context and returns it. Both attributes are read untrimmed, since
// their exact value counts.
Ctx Compiler::inherit(xmlNodePtr node, Ctx c) {
    CStr ns = attr(node, "ns", false);
    if (ns) c.ns = ns;
    CStr dtl = attr(node, "datatypeLibrary", false);
    if (dtl) {
        // An empty datatypeLibrary is legal and brings back the built-in library, so there is no
        // URI to check.
        if (*dtl) {
            xmlURIPtr uri = xmlParseURI(S(dtl));
            if (!uri) {
                err(node, kPInvalidUri, "Attribute %s contains invalid URI %s\n", "datatypeLibrary", S(dtl));
            } else {
                // The library must be an absolute URI with something after the scheme and without
                // a fragment. "http:" is refused because nothing follows the colon, "types/xsd"
                // because it has no scheme.
                const xmlChar *colon = xmlStrchr(dtl, ':');
                if (uri->scheme && colon && !colon[1])
                    err(node, kPInvalidUri, "Attribute %s contains invalid URI %s\n", "datatypeLibrary", S(dtl));
                else if (!uri->scheme)
                    err(node, kPUriNotAbsolute, "Attribute %s URI %s is not absolute\n", "datatypeLibrary",
                        S(dtl));
                if (uri->fragment)
                    err(node, kPUriFragment, "Attribute %s URI %s has a fragment ID\n", "datatypeLibrary",
                        S(dtl));
                xmlFreeURI(uri);
            }
        }
        // Taken over even when it was found invalid; the counted error rejects the schema anyway,
        // and the descendants are still compiled against the value the author wrote.
        c.dtl = dtl;
    }
    return c;
}

// ---------------------------------------------------------------------------
// Loading included and referenced documents.

xmlDocPtr Compiler::load(xmlNodePtr node, CStr href, bool include) {
    // Checks the href, resolves it, rejects recursion, reads the document, hands it to the schema
    // and cleans it. Null means that an error was counted and nothing was pushed on loading_. On
    // success the URL is on top of loading_ and the root is a RELAX NG element, though for an
    // include it has yet to be a grammar.
    const char *what = include ? "include" : "externalRef";
    if (!href) {
        err(node, kPMissingHref, "xmlRelaxNGParse: %s has no href attribute\n", what);
        return nullptr;
    }
    xmlURIPtr uri = xmlParseURI(S(href));
    if (!uri) {
        err(node, kPHrefUrl, "Incorrect URI for %s %s\n", what, S(href));
        return nullptr;
    }
    bool frag = uri->fragment != nullptr;
    xmlFreeURI(uri);
    if (frag) {
        err(node, kPHrefUrl, "Fragment forbidden in URI for %s %s\n", what, S(href));
        return nullptr;
    }
    // Resolves against the base of the node itself, so xml:base counts, and a reference inside an
    // included document is relative to that document and not to the main schema.
    xmlChar *base = xmlNodeGetBase(node->doc, node);
    xmlChar *url = xmlBuildURI(href, base);
    if (base) xmlFree(base);
    if (!url) {
        err(node, kPHrefUrl, "Failed to compute URL for %s %s\n", what, S(href));
        return nullptr;
    }
    CStr key = intern(url);
    xmlFree(url);
    if (!key) return nullptr;
    // Comparing pointers is enough since both sides come from the same dictionary. Only documents
    // still open are listed: a.rng including b.rng including a.rng is caught, but two includes of
    // the same file side by side are allowed, and the file is then read twice.
    for (CStr l : loading_)
        if (l == key) {
            err(node, OSTREL_RNGP_RECURSION, "Detected an %s recursion for %s\n", what, S(key));
            return nullptr;
        }
    xmlDocPtr doc = xmlReadFile(S(key), nullptr, 0);
    if (!doc) {
        if (include)
            err(node, kPIncludeLoad, "Failed to load include %s\n", S(key));
        else
            err(node, kPExternalRefLoad, "Failed to load externalRef %s\n", S(key));
        return nullptr;
    }
    // The document joins the schema's list before its root is looked at, so the error returns
    // further down needn't free it; xmlRelaxNGFree does. Only here, with no link to hold it, must
    // it be freed by hand.
    auto *link = static_cast<DocLink *>(s_->arena->alloc(sizeof(DocLink)));
    if (!link) {
        xmlFreeDoc(doc);
        oom("adding document\n");
        return nullptr;
    }
    link->doc = doc;
    DocLink **list = include ? &s_->includes : &s_->documents;
    link->next = *list;
    *list = link;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root || !isRng(root)) {
        if (include)
            err(node, kPNotGrammar, "xmlRelaxNG: included document %s root is not a grammar\n", S(key));
        else
            err(node, kPExternalRefLoad, "Failed to load externalRef %s\n", S(key));
        return nullptr;
    }
    // Has to happen before anything is compiled from this document, because the pattern code takes
    // the element children as they come.
    clean(root);
    if (!loading_.push(key)) {
        oom("adding document\n");
        return nullptr;
    }
    return doc;
}

// ---------------------------------------------------------------------------
// Patterns.

xmlRelaxNGDefinePtr Compiler::patterns(xmlNodePtr first, Ctx c, int kind, xmlNodePtr owner) {
    // The patterns from first on, as one definition: a single one as it is,
    // several under a definition of the given kind.
    xmlRelaxNGDefinePtr head = nullptr, tail = nullptr;
    int n = 0;
    // A child that fails to compile is skipped, and its siblings are still compiled so that their
    // errors show up too.
    for (xmlNodePtr e = first; e; e = nextElem(e)) {
        xmlRelaxNGDefinePtr d = pattern(e, c);
        if (!d) continue;
        if (tail)
            tail->next = d;
        else
            head = d;
        tail = d;
        ++n;
    }
    // No child gives null and one child is returned bare, so callers must not expect a definition
    // of the given kind. For an element with children A and B the result is group(A, B); with A
    // alone it is A.
    if (n <= 1) return head;
    xmlRelaxNGDefinePtr w = newDef(kind, owner);
    if (!w) return nullptr;
    w->content = head;
    return w;
}

// Compiles one pattern element and everything below it into raw definitions, in which content
// points to the first child and next to the following sibling. Null means no pattern came out,
// normally with an error counted. Optional, zeroOrMore and mixed keep kinds or flags of their own
// here and are rewritten by simp().
xmlRelaxNGDefinePtr Compiler::pattern(xmlNodePtr node, Ctx c) {
    if (!isRng(node)) return nullptr;
    c = inherit(node, c);
    CStr name = node->name;
    auto is = [name](const char *w) { return xmlStrEqual(name, ux(w)); };
    if (is("element")) {
        checkAttrs(node, {"name"});
        return elementOrAttr(node, c, false);
    }
    if (is("attribute")) {
        checkAttrs(node, {"name"});
        return elementOrAttr(node, c, true);
    }
    if (is("empty") || is("notAllowed") || is("text")) {
        checkAttrs(node, {});
        if (firstElem(node)) {
            if (is("empty"))
                err(node, kPEmptyChild, "empty: had a child node\n");
            else
                err(node, OSTREL_RNGP_BAD_CHILD, "element %s is not empty\n", S(name));
        }
        // Still built when a child was wrongly present, so the surrounding pattern goes on
        // compiling.
        return newDef(is("empty") ? kEmpty : is("text") ? kText : kNotAllowed, node);
    }
    if (is("group") || is("interleave") || is("choice") || is("optional") || is("zeroOrMore") ||
        is("oneOrMore") || is("list") || is("mixed")) {
        checkAttrs(node, {});
        xmlNodePtr first = firstElem(node);
        if (!first) {
            if (is("interleave"))
                err(node, kPInterleaveEmpty, "Element interleave is empty\n");
            else if (is("choice"))
                err(node, kPChoiceEmpty, "Element choice is empty\n");
            else
                err(node, OSTREL_RNGP_BAD_CHILD, "Element %s is empty\n", S(name));
            return nullptr;
        }
        int kind = is("group") ? kGroup : is("interleave") ? kInterleave : is("choice") ? kChoice
                 : is("optional") ? kOptional : is("zeroOrMore") ? kZeroOrMore
                 : is("oneOrMore") ? kOneOrMore : is("list") ? kList : kInterleave;
        xmlRelaxNGDefinePtr d = newDef(kind, node);
        if (!d) return nullptr;
        // These three take their children as a direct list of operands. The others have a single
        // operand, so patterns() first groups several children: oneOrMore with A and B becomes
        // oneOrMore(group(A, B)).
        if (kind == kGroup || kind == kChoice || (kind == kInterleave && !is("mixed"))) {
            xmlRelaxNGDefinePtr tail = nullptr;
            for (xmlNodePtr e = first; e; e = nextElem(e)) {
                xmlRelaxNGDefinePtr p = pattern(e, c);
                if (!p) continue;
                if (tail)
                    tail->next = p;
                else
                    d->content = p;
                tail = p;
            }
            // Null if all children failed, so an operator without operands is never passed on from
            // here.
            return d->content ? d : nullptr;
        }
        xmlRelaxNGDefinePtr body = patterns(first, c, kGroup, node);
        if (!body) return nullptr;
        // mixed(A, B) becomes interleave(text, group(A, B)). The group must stay one operand:
        // placing A and B beside the text would let them swap places.
        if (is("mixed")) {
            xmlRelaxNGDefinePtr t = newDef(kText, node);
            if (!t) return nullptr;
            t->next = body;
            d->content = t;
            d->flags |= kFlagMixed;
        } else {
            d->content = body;
        }
        return d;
    }
    if (is("ref") || is("parentRef")) {
        checkAttrs(node, {"name"});
        return ref(node, is("parentRef"));
    }
    if (is("data")) {
        checkAttrs(node, {"type"});
        return data(node, c);
    }
    if (is("value")) {
        checkAttrs(node, {"type"});
        return value(node, c);
    }
    if (is("externalRef")) {
        checkAttrs(node, {"href"});
        return externalRef(node, c);
    }
    if (is("grammar")) {
        checkAttrs(node, {});
        return nestedGrammar(node, c);
    }
    err(node, OSTREL_RNGP_BAD_CHILD, "Unexpected element %s where a pattern is expected\n", S(name));
    return nullptr;
}

// Builds the class for a single name. A prefix is looked up among the declarations in scope at the
// node and then overrides ns; without a prefix ns applies as given, with null read as no
// namespace. An undeclared prefix is an error.
NameClass *Compiler::qname(xmlNodePtr node, CStr text, CStr ns) {
    if (!text || xmlValidateQName(text, 0) != 0) {
        err(node, OSTREL_RNGP_BAD_NAME, "Name '%s' is not a QName\n", S(text));
        return nullptr;
    }
    NameClass *nc = newNc(kNcName);
    if (!nc) return nullptr;
    const xmlChar *colon = xmlStrchr(text, ':');
    if (colon) {
        xmlChar *prefix = dupBytes(text, static_cast<size_t>(colon - text));
        if (!prefix) {
            oom("building name\n");
            return nullptr;
        }
        xmlNsPtr decl = xmlSearchNs(node->doc, node, prefix);
        if (!decl) {
            err(node, kPNoPrefix, "xmlRelaxNGParse: no namespace for prefix %s\n", S(prefix));
            xmlFree(prefix);
            return nullptr;
        }
        xmlFree(prefix);
        nc->ns = intern(decl->href);
        nc->local = intern(colon + 1);
    } else {
        nc->ns = ns ? ns : ux("");
        // The text is stored without a copy, so callers must pass an interned string.
        nc->local = text;
    }
    return nc;
}

// The name classes from first on, as one class.
NameClass *Compiler::ncChoice(xmlNodePtr first, Ctx c, int exceptOf) {
    // Folds to the left: names a, b and c give choice(choice(a, b), c). A single class is returned
    // as it is, and classes that failed are left out. exceptOf is handed on unchanged, because a
    // choice doesn't lift the limits of the except around it.
    NameClass *acc = nullptr;
    for (xmlNodePtr e = first; e; e = nextElem(e)) {
        NameClass *one = nameClass(e, c, exceptOf);
        if (!one) continue;
        if (!acc) {
            acc = one;
            continue;
        }
        NameClass *ch = newNc(kNcChoice);
        if (!ch) return nullptr;
        ch->left = acc;
        ch->right = one;
        acc = ch;
    }
    return acc;
}

// exceptOf tells what encloses the class: 0 no except, 1 the except of an anyName, 2 the except of
// an nsName. Within 1 an anyName is forbidden; within 2 both anyName and nsName are.
NameClass *Compiler::nameClass(xmlNodePtr node, Ctx c, int exceptOf) {
    if (!isRng(node)) return nullptr;
    c = inherit(node, c);
    CStr name = node->name;
    auto is = [name](const char *w) { return xmlStrEqual(name, ux(w)); };
    if (is("name")) {
        checkAttrs(node, {});
        if (firstElem(node)) err(node, OSTREL_RNGP_BAD_CHILD, "name has element content\n");
        // Takes the whole text content, then trims it, so a name may be written with blanks or
        // line breaks around it.
        xmlChar *t = xmlNodeGetContent(node);
        if (!t) {
            oom("building name\n");
            return nullptr;
        }
        xmlChar *b = t;
        while (*b && isBlankByte(*b)) ++b;
        size_t len = std::strlen(cs(b));
        while (len && isBlankByte(b[len - 1])) --len;
        CStr text = xmlDictLookup(s_->dict, b, static_cast<int>(len));
        xmlFree(t);
        if (!text) {
            oom("building name\n");
            return nullptr;
        }
        return qname(node, text, c.ns);
    }
    if (is("anyName") || is("nsName")) {
        checkAttrs(node, {});
        bool any = is("anyName");
        if (any && exceptOf)
            err(node, OSTREL_RNGP_ANYNAME_EXCEPT, "Found anyName/except//anyName forbidden construct\n");
        if (!any && exceptOf == 2)
            err(node, kPNsNameExceptNsName, "Found nsName/except//nsName forbidden construct\n");
        NameClass *nc = newNc(any ? kNcAnyName : kNcNsName);
        if (!nc) return nullptr;
        if (!any) nc->ns = c.ns ? c.ns : ux("");
        xmlNodePtr ex = firstElem(node);
        if (ex) {
            if (!isRng(ex, "except")) {
                err(ex, kPExceptMissing, "Expecting an except node\n");
                return nullptr;
            }
            if (nextElem(ex)) err(ex, kPExceptMultiple, "exceptNameClass allows only a single except node\n");
            checkAttrs(ex, {});
            Ctx ec = inherit(ex, c);
            xmlNodePtr first = firstElem(ex);
            if (!first) {
                err(ex, kPExceptEmpty, "except has no content\n");
                return nullptr;
            }
            // The new limit replaces the old one. For an nsName within an anyName's except this
            // passes 2, which is the stricter of the two, so anyName stays forbidden further down.
            nc->except = ncChoice(first, ec, any ? 1 : 2);
        }
        return nc;
    }
    if (is("choice")) {
        checkAttrs(node, {});
        xmlNodePtr first = firstElem(node);
        if (!first) {
            err(node, kPChoiceEmpty, "Element choice is empty\n");
            return nullptr;
        }
        return ncChoice(first, c, exceptOf);
    }
    err(node, 1006, "expecting name, anyName, nsName or choice : got %s\n", S(name));
    return nullptr;
}

// Looks through the whole name class of an attribute for names that would declare namespaces: the
// name xmlns in no namespace, and whatever lies in the xmlns namespace. It also searches except
// branches, so naming xmlns there is an error too. A class without an except ends the recursion at
// null.
void checkAttrNames(xmlRelaxNGParserCtxtPtr ctxt, xmlNodePtr node, const NameClass *nc) {
    if (!nc) return;
    switch (nc->kind) {
    case kNcName:
        if (xmlStrEqual(nc->ns, ux(kXmlnsNs)))
            parseError(ctxt, node, kPXmlnsNs, "Attribute with namespace '%s' is not allowed\n", S(nc->ns));
        else if ((!nc->ns || !*nc->ns) && xmlStrEqual(nc->local, ux("xmlns")))
            parseError(ctxt, node, kPXmlnsName, "Attribute with QName 'xmlns' is not allowed\n");
        break;
    case kNcNsName:
        if (xmlStrEqual(nc->ns, ux(kXmlnsNs)))
            parseError(ctxt, node, kPXmlnsNs, "Attribute with namespace '%s' is not allowed\n", S(nc->ns));
        checkAttrNames(ctxt, node, nc->except);
        break;
    case kNcAnyName:
        checkAttrNames(ctxt, node, nc->except);
        break;
    case kNcChoice:
        checkAttrNames(ctxt, node, nc->left);
        checkAttrNames(ctxt, node, nc->right);
        break;
    default:
        break;
    }
}

// Elements and attributes share the name part: either a name attribute, or a first child that is a
// name class, in which case the patterns start at the second child. After that the rules differ:
// an attribute takes at most one pattern, an element needs at least one.
xmlRelaxNGDefinePtr Compiler::elementOrAttr(xmlNodePtr node, Ctx c, bool isAttr) {
    xmlRelaxNGDefinePtr d = newDef(isAttr ? kAttribute : kElement, node);
    if (!d) return nullptr;
    CStr nameAttr = attr(node, "name");
    xmlNodePtr child = firstElem(node);
    if (nameAttr) {
        // An attribute's name attribute means no namespace unless ns is
        // on the attribute element itself.
        CStr ns = c.ns;
        if (isAttr && !attr(node, "ns", false)) ns = ux("");
        // Under ns="urn:x", <element name="a"> is a in urn:x while <attribute name="a"> is a in no
        // namespace. A name child of the attribute, by contrast, does take the inherited urn:x
        // through nameClass().
        d->nameClass = qname(node, nameAttr, ns);
    } else {
        if (!child) {
            err(node, kPElemNoChildren, isAttr ? "attribute has no name class\n"
                                                : "xmlRelaxNGParseElement: element has no children\n");
            return nullptr;
        }
        d->nameClass = nameClass(child, c, 0);
        child = nextElem(child);
    }
    if (!d->nameClass) return nullptr;
    // Copies a plain name into the definition itself. For wildcards and choices name and ns stay
    // null, so code reading them has to be ready for that.
    if (d->nameClass->kind == kNcName) {
        d->name = d->nameClass->local;
        d->ns = d->nameClass->ns;
    }
    if (isAttr) {
        checkAttrNames(c_, node, d->nameClass);
        if (child && nextElem(child)) {
            err(node, kPAttrMultipleChildren, "attribute has multiple children\n");
            return nullptr;
        }
        // An attribute without a pattern accepts arbitrary text, so <attribute name="a"/> is the
        // same as one with a text child. An element gets no such default.
        d->content = child ? pattern(child, c) : newDef(kText, node);
        if (!d->content) return nullptr;
        return d;
    }
    if (!child) {
        err(node, kPElemNoContent, "xmlRelaxNGParseElement: element has no content\n");
        return nullptr;
    }
    // Several children form a group, so they have to match in the order given.
    d->content = patterns(child, c, kGroup, node);
    return d->content ? d : nullptr;
}

// Fills in the library, the type name and, for the XSD library, xsdType. On false an error has
// been counted and xsdType may be null, so callers must not use it.
bool Compiler::libraryOf(xmlNodePtr node, Ctx c, CStr type, xmlRelaxNGDefinePtr d) {
    if (!type || xmlValidateNCName(type, 0) != 0) {
        err(node, kPTypeNotNCName, "%s type '%s' is not an NCName\n", S(node->name), S(type));
        return false;
    }
    CStr lib = c.dtl ? c.dtl : ux("");
    d->name = type;
    if (!*lib) {
        d->library = kLibBuiltin;
        // The built-in library knows just these two types. Both are handled by name, and xsdType
        // stays null.
        if (!xmlStrEqual(type, ux("string")) && !xmlStrEqual(type, ux("token"))) {
            err(node, kPTypeNotExported, "Error type '%s' is not exported by type library '%s'\n", S(type),
                S(lib));
            return false;
        }
        return true;
    }
    if (xmlStrEqual(lib, ux(kXsdTypesNs))) {
        d->library = kLibXsd;
        d->xsdType = xmlSchemaGetPredefinedType(type, ux(kXsdNs));
        if (!d->xsdType) {
            err(node, kPTypeNotExported, "Error type '%s' is not exported by type library '%s'\n", S(type),
                S(lib));
            return false;
        }
        // Notes that the schema uses ID references; xmlRelaxNGParse copies the mark to the
        // context.
        if (xmlStrEqual(type, ux("IDREF")) || xmlStrEqual(type, ux("IDREFS"))) s_->idref = 1;
        return true;
    }
    err(node, kPUnknownTypeLib, "Use of unregistered type library '%s'\n", S(lib));
    return false;
}

struct FacetName {
    const char *name;
    int kind;
};
constexpr FacetName kFacets[] = {
    {"minInclusive", XML_XSD_KIND_FACET_MININCLUSIVE},   {"minExclusive", XML_XSD_KIND_FACET_MINEXCLUSIVE},
    {"maxInclusive", XML_XSD_KIND_FACET_MAXINCLUSIVE},   {"maxExclusive", XML_XSD_KIND_FACET_MAXEXCLUSIVE},
    {"totalDigits", XML_XSD_KIND_FACET_TOTALDIGITS},     {"fractionDigits", XML_XSD_KIND_FACET_FRACTIONDIGITS},
    {"pattern", XML_XSD_KIND_FACET_PATTERN},             {"enumeration", XML_XSD_KIND_FACET_ENUMERATION},
    {"whiteSpace", XML_XSD_KIND_FACET_WHITESPACE},       {"length", XML_XSD_KIND_FACET_LENGTH},
    {"maxLength", XML_XSD_KIND_FACET_MAXLENGTH},         {"minLength", XML_XSD_KIND_FACET_MINLENGTH},
};

// Whether a facet applies to a built-in type: list types take the length
// facets, others what their primitive ancestor takes.
bool facetApplies(xmlSchemaTypePtr type, int kind) {
    // A built-in list type such as NMTOKENS is recognised by having an item type. Length then
    // counts items, so bounds like minInclusive are not in the list.
    if (xmlSchemaGetBuiltInListSimpleTypeItemType(type))
        return kind == XML_XSD_KIND_FACET_LENGTH || kind == XML_XSD_KIND_FACET_MINLENGTH ||
               kind == XML_XSD_KIND_FACET_MAXLENGTH || kind == XML_XSD_KIND_FACET_PATTERN ||
               kind == XML_XSD_KIND_FACET_ENUMERATION || kind == XML_XSD_KIND_FACET_WHITESPACE;
    for (int hops = 0; type && hops < 16; ++hops, type = type->baseType) {
        // 1 means the facet applies and a negative value means the question can't be answered for
        // this type; 0 moves on to the base type. A derived type such as positiveInteger thus gets
        // its answer from an ancestor. The hop count stops the loop even if the chain of base
        // types doesn't end.
        int r = xmlSchemaIsBuiltInTypeFacet(type, kind);
        if (r == 1) return true;
        if (r < 0) return false;
    }
    return false;
}

xmlRelaxNGDefinePtr Compiler::data(xmlNodePtr node, Ctx c) {
    xmlRelaxNGDefinePtr d = newDef(kData, node);
    if (!d) return nullptr;
    bool ok = libraryOf(node, c, attr(node, "type"), d);
    // Points at the place where the next facet is hooked in, so facets keep their document order
    // without a special case for the first.
    xmlSchemaFacetPtr *tail = &d->facets;
    for (xmlNodePtr e = firstElem(node); e; e = nextElem(e)) {
        if (isRng(e, "param")) {
            if (d->except) err(e, OSTREL_RNGP_BAD_CHILD, "param after except in data\n");
            checkAttrs(e, {"name"});
            CStr pname = attr(e, "name");
            if (!pname) {
                err(e, kPParamNoName, "param has no name\n");
                continue;
            }
            // Once the type has failed, parameters are checked only for their attributes and name,
            // because the tests below need a valid library and type.
            if (!ok) continue;
            if (d->library == kLibBuiltin) {
                err(e, kPParamsNotAllowed, "Type library '%s' does not allow type parameters\n", "");
                continue;
            }
            // Stays at -1 when the name is not in the table, which is reported as a parameter the
            // type doesn't allow.
            int kind = -1;
            for (const FacetName &f : kFacets)
                if (xmlStrEqual(pname, ux(f.name))) kind = f.kind;
            if (kind < 0) {
                err(e, OSTREL_RNGP_BAD_PARAM, "Type %s does not allow the parameter %s\n", S(d->name), S(pname));
                continue;
            }
            xmlChar *text = xmlNodeGetContent(e);
            // A param without text has the empty string as its value. Null after this means only
            // that memory ran out.
            CStr v = text ? intern(text) : intern(ux(""));
            if (text) xmlFree(text);
            if (!v) continue;
            xmlSchemaFacetPtr f = xmlSchemaNewFacet();
            if (!f) {
                oom("allocating facet\n");
                continue;
            }
            f->type = static_cast<xmlSchemaTypeType>(kind);
            f->value = v;
            f->node = e;
            *tail = f;
            // The facet is already in the list when it is checked, so a rejected one is still
            // freed with the schema. That is why the error below needs no cleanup.
            tail = &f->next;
            if (!facetApplies(d->xsdType, kind) || xmlSchemaCheckFacet(f, d->xsdType, nullptr) != 0)
                err(e, OSTREL_RNGP_BAD_PARAM, "Type %s does not accept the parameter %s='%s'\n", S(d->name),
                    S(pname), S(v));
        } else if (isRng(e, "except")) {
            if (d->except) err(e, OSTREL_RNGP_BAD_CHILD, "data has more than one except\n");
            checkAttrs(e, {});
            xmlNodePtr first = firstElem(e);
            if (!first) {
                err(e, kPDataExceptEmpty, "except has no content\n");
                continue;
            }
            // Several patterns in the except are alternatives, so they are joined as a choice and
            // not as a group: a value is excluded if one of them matches.
            d->except = patterns(first, inherit(e, c), kChoice, e);
        } else {
            err(e, OSTREL_RNGP_BAD_CHILD, "Unexpected element %s in data\n", S(e->name));
        }
    }
    return d;
}

// Keeps the raw text in value, and for XSD types also the parsed form in val, which xmlRelaxNGFree
// releases. An unacceptable text is an error at compile time, so it does not wait for the first
// validation.
xmlRelaxNGDefinePtr Compiler::value(xmlNodePtr node, Ctx c) {
    xmlRelaxNGDefinePtr d = newDef(kValue, node);
    if (!d) return nullptr;
    CStr type = attr(node, "type");
    bool ok;
    if (!type) {
        d->library = kLibBuiltin;
        // Without a type attribute the type is token from the built-in library, and an inherited
        // datatypeLibrary is ignored.
        d->name = ux("token");
        ok = true;
    } else {
        ok = libraryOf(node, c, type, d);
    }
    d->ns = c.ns ? c.ns : ux("");
    if (firstElem(node)) {
        err(node, kPValueText, "Expecting a single text value for <value>content\n");
        return nullptr;
    }
    xmlChar *text = xmlNodeGetContent(node);
    d->value = text ? intern(text) : intern(ux(""));
    if (text) xmlFree(text);
    if (!d->value) return nullptr;
    // QName needs separate handling because its value depends on namespaces: a name without a
    // prefix takes the ns in force, which the general routine is not given.
    if (ok && d->library == kLibXsd && xmlStrEqual(d->name, ux("QName"))) {
        // The value's context: its prefixes, with ns as the default namespace.
        xmlChar *v = collapse(d->value);
        if (!v) {
            oom("building value\n");
            return nullptr;
        }
        if (xmlValidateQName(v, 0) != 0) {
            err(node, kPInvalidValue, "Value '%s' is not acceptable for type '%s'\n", S(d->value), S(d->name));
        } else if (!xmlStrchr(v, ':')) {
            // The value record takes over the two strings.
            xmlChar *ns = *d->ns ? xmlStrdup(d->ns) : nullptr;
            xmlChar *local = xmlStrdup(v);
            d->val = (local && (ns || !*d->ns)) ? xmlSchemaNewQNameValue(ns, local) : nullptr;
            // Reached when a copy failed or the record could not be made. In both cases the
            // strings were not taken over and are still ours to free.
            if (!d->val) {
                if (ns) xmlFree(ns);
                if (local) xmlFree(local);
                oom("building value\n");
            }
        } else if (xmlSchemaValPredefTypeNode(d->xsdType, v, &d->val, node) != 0) {
            err(node, kPInvalidValue, "Value '%s' is not acceptable for type '%s'\n", S(d->value), S(d->name));
        }
        xmlFree(v);
    } else if (ok && d->library == kLibXsd) {
        int r = xmlSchemaValPredefTypeNode(d->xsdType, d->value, &d->val, node);
        if (r != 0)
            err(node, kPInvalidValue, "Value '%s' is not acceptable for type '%s'\n", S(d->value), S(d->name));
    }
    return d;
}

// Only records the name and the current grammar. The target may be defined later in the document
// or in an include still to come, so resolveRefs() binds it after everything has been read.
xmlRelaxNGDefinePtr Compiler::ref(xmlNodePtr node, bool parent) {
    CStr name = attr(node, "name");
    if (!name) {
        err(node, parent ? kPParentRefNoName : kPRefNoName, parent ? "parentRef has no name\n" : "ref has no name\n");
        return nullptr;
    }
    if (xmlValidateNCName(name, 0) != 0)
        err(node, parent ? kPParentRefName : kPRefName, "%s name '%s' is not an NCName\n",
            parent ? "parentRef" : "ref", S(name));
    if (firstElem(node))
        err(node, parent ? kPParentRefNotEmpty : kPRefNotEmpty,
            parent ? "parentRef is not empty\n" : "ref is not empty\n");
    xmlRelaxNGDefinePtr d = newDef(parent ? kParentRef : kRef, node);
    if (!d) return nullptr;
    d->name = name;
    d->grammar = g_;
    return d;
}

// The referenced document may have any pattern as its root, a grammar included. The definitions
// are compiled anew for every externalRef, since the inherited ns can differ from one to the next.
xmlRelaxNGDefinePtr Compiler::externalRef(xmlNodePtr node, Ctx c) {
    if (firstElem(node)) err(node, OSTREL_RNGP_BAD_CHILD, "externalRef is not empty\n");
    xmlDocPtr doc = load(node, attr(node, "href"), false);
    if (!doc) return nullptr;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // The referenced pattern takes the externalRef's ns when it has none;
    // its datatypeLibrary starts afresh.
    Ctx rc{c.ns, ux("")};
    xmlRelaxNGDefinePtr d = pattern(root, rc);
    // Matches the push in load(). It comes after the pattern has been compiled, so that a document
    // leading back to itself is still noticed.
    loading_.pop();
    return d;
}

// Opens a scope of its own, whose parent is the grammar around it. g_ has to be put back before
// the start is tested, so that the error return leaves the outer grammar current.
xmlRelaxNGDefinePtr Compiler::nestedGrammar(xmlNodePtr node, Ctx c) {
    Grammar *g = newGrammar(g_);
    if (!g) return nullptr;
    Grammar *saved = g_;
    g_ = g;
    grammarContent(node, c, false);
    g_ = saved;
    if (!g->start) {
        err(node, kPGrammarNoStart, "Element <grammar> has no <start>\n");
        return nullptr;
    }
    xmlRelaxNGDefinePtr w = newDef(kNoop, node);
    if (!w) return nullptr;
    // The result stands for the start of the inner grammar. kNoop is only a wrapper with a next of
    // its own for its place among the siblings; simp() removes it.
    w->content = g->start;
    return w;
}

// ---------------------------------------------------------------------------
// Grammars.

bool Compiler::overridden(CStr name) {
    bool hit = false;
    for (Override &o : overrides_)
        if ((name == nullptr && o.name == nullptr) || (name && o.name && xmlStrEqual(name, o.name))) {
            o.found = true;
            hit = true;
        }
    return hit;
}

// Looks through div elements as well, since they only group. One entry is pushed per component, so
// a name defined twice in the include is listed twice and overridden() marks both.
void Compiler::collectOverrides(xmlNodePtr node) {
    for (xmlNodePtr e = firstElem(node); e; e = nextElem(e)) {
        if (isRng(e, "start")) {
            if (!overrides_.push({nullptr, false})) oom("allocating include\n");
        } else if (isRng(e, "define")) {
            CStr name = attr(e, "name");
            if (!name) {
                err(e, kPIncludeDefineNoName, "xmlRelaxNG: include %s has define without name\n",
                    S(attr(node, "href")));
                continue;
            }
            if (!overrides_.push({name, false})) oom("allocating include\n");
        } else if (isRng(e, "div")) {
            collectOverrides(e);
        }
    }
}

// Reads the included grammar into the current one with the overridden parts left out, then adds
// the components from the body of the include. The included definitions thus join the scope of g_
// and no new Grammar is made.
void Compiler::include(xmlNodePtr node, Ctx c) {
    CStr href = attr(node, "href");
    xmlDocPtr doc = load(node, href, true);
    size_t mark = overrides_.size();
    // Done even if loading failed, so a define without a name in the body is reported anyway.
    collectOverrides(node);
    if (doc) {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        if (!isRng(root, "grammar")) {
            err(node, kPNotGrammar, "xmlRelaxNG: included document %s root is not a grammar\n", S(href));
        } else {
            checkAttrs(root, {});
            // The included grammar inherits the ns in force at the include, while its
            // datatypeLibrary starts empty, as for externalRef().
            Ctx ic = inherit(root, Ctx{c.ns, ux("")});
            grammarContent(root, ic, false);
        }
        loading_.pop();
        // Looks only at the entries from mark on, which belong to this include. Those below are
        // the business of the outer includes.
        for (size_t i = mark; i < overrides_.size(); ++i) {
            if (overrides_[i].found) continue;
            if (!overrides_[i].name)
                err(node, kPIncludeStartMissing, "xmlRelaxNG: include %s has a start but not the included grammar\n",
                    S(href));
            else
                err(node, kPIncludeDefineMissing,
                    "xmlRelaxNG: include %s has a define %s but not the included grammar\n", S(href),
                    S(overrides_[i].name));
        }
    }
    while (overrides_.size() > mark) overrides_.pop();
    // Must come after the pop above, or the body's own definitions would match their own overrides
    // and be dropped. Overrides of outer includes are still there, so an outer include also
    // replaces what an inner one puts in.
    grammarContent(node, c, true);
}

void Compiler::addPart(xmlRelaxNGDefinePtr master, xmlRelaxNGDefinePtr body, xmlNodePtr node, CStr combine,
                       bool isStart) {
    // 0 stands for no usable combine, 1 for choice, 2 for interleave. finishMaster() reads these
    // numbers back from master->combine.
    int mode = 0;
    if (combine) {
        if (xmlStrEqual(combine, ux("choice")))
            mode = 1;
        else if (xmlStrEqual(combine, ux("interleave")))
            mode = 2;
        else if (isStart)
            err(node, kPUnknownCombine, "<start> uses unknown combine value '%s''\n", S(combine));
        else
            err(node, kPUnknownCombine, "Defines for %s use unknown combine value '%s''\n", S(master->name),
                S(combine));
    }
    if (mode) {
        if (master->combine && master->combine != mode) {
            if (isStart)
                err(node, kPStartChoiceInterleave, "<start> use both 'choice' and 'interleave'\n");
            else
                err(node, kPDefineCombineMix, "Defines for %s use both 'choice' and 'interleave'\n",
                    S(master->name));
        }
        master->combine = mode;
    } else if (!combine) {
        // For a master, depth counts the parts without a combine attribute. One is allowed and a
        // second is an error: two defines of x, one plain and one with combine="choice", pass,
        // while two plain ones fail when depth is already 1.
        if (master->depth++ >= 1) {
            if (isStart)
                err(node, kPNeedCombine, "Some <start> element miss the combine attribute\n");
            else
                err(node, kPNeedCombine, "Some defines for %s needs the combine attribute\n", S(master->name));
        }
    }
    // Comes after the combine checks, so a part whose pattern failed still has its attribute
    // checked and counted.
    if (!body) return;
    // The wrapper supplies the next that links the parts, so the body's own fields stay untouched.
    // As a group of one it vanishes in simpChain().
    xmlRelaxNGDefinePtr part = newDef(kGroup, node);
    if (!part) return;
    part->content = body;
    part->next = master->content;
    master->content = part;
}

void Compiler::startComponent(xmlNodePtr node, Ctx c) {
    checkAttrs(node, {"combine"});
    c = inherit(node, c);
    xmlNodePtr first = firstElem(node);
    if (!first) {
        err(node, kPStartEmpty, "start has no children\n");
        return;
    }
    // Reported, then compiled with the first child alone.
    if (nextElem(first)) err(node, kPStartMore, "start more than one children\n");
    // Asked only after the checks above, so a component that is going to be replaced must still be
    // well formed. Nothing of its pattern is compiled, and its references are therefore never
    // looked up.
    if (overridden(nullptr)) return;
    if (!g_->start) {
        g_->start = newDef(kStart, node);
        if (!g_->start) return;
    }
    addPart(g_->start, pattern(first, c), node, attr(node, "combine"), true);
}

void Compiler::defineComponent(xmlNodePtr node, Ctx c) {
    checkAttrs(node, {"name", "combine"});
    c = inherit(node, c);
    CStr name = attr(node, "name");
    if (!name) {
        err(node, kPDefineNoName, "define has no name\n");
        return;
    }
    if (xmlValidateNCName(name, 0) != 0) err(node, kPDefineName, "define name '%s' is not an NCName\n", S(name));
    xmlNodePtr first = firstElem(node);
    if (!first) {
        err(node, kPDefineEmpty, "define has no children\n");
        return;
    }
    if (overridden(name)) return;
    // All defines of one name in a grammar share a master, the definition references are bound to.
    // Its node is that of the first define met.
    auto *master = static_cast<xmlRelaxNGDefinePtr>(xmlHashLookup(g_->defs, name));
    if (!master) {
        master = newDef(kDef, node);
        if (!master) return;
        master->name = name;
        master->grammar = g_;
        if (xmlHashAddEntry(g_->defs, name, master) != 0) {
            oom("adding define\n");
            return;
        }
    }
    addPart(master, patterns(first, c, kGroup, node), node, attr(node, "combine"), false);
}

// Handles the children of a grammar, of a div or of an include. inInclude is passed down through
// div, so an include inside the body of another include is refused at whatever depth.
void Compiler::grammarContent(xmlNodePtr node, Ctx c, bool inInclude) {
    for (xmlNodePtr e = firstElem(node); e; e = nextElem(e)) {
        if (isRng(e, "start")) {
            startComponent(e, c);
        } else if (isRng(e, "define")) {
            defineComponent(e, c);
        } else if (isRng(e, "div")) {
            checkAttrs(e, {});
            grammarContent(e, inherit(e, c), inInclude);
        } else if (isRng(e, "include") && !inInclude) {
            checkAttrs(e, {"href"});
            include(e, inherit(e, c));
        } else {
            err(e, kPGrammarUnexpected, "grammar has unexpected child %s\n", S(e->name));
        }
    }
}

void Compiler::finishMaster(xmlRelaxNGDefinePtr m, bool isStart) {
    (void)isStart;
    // Parts were stacked in reverse; put them back in document order.
    xmlRelaxNGDefinePtr prev = nullptr;
    // addPart() puts each part in front: parts A, B, C are stored as C, B, A and are turned round
    // here. It must run once per master, since a second run would reverse them again.
    for (xmlRelaxNGDefinePtr p = m->content; p;) {
        xmlRelaxNGDefinePtr n = p->next;
        p->next = prev;
        prev = p;
        p = n;
    }
    m->content = prev;
    // A single part stays as it is. By this point several parts have a combine mode, since a
    // missing one was reported earlier and run() has already stopped; so anything but 2 is a
    // choice.
    if (m->content && m->content->next) {
        xmlRelaxNGDefinePtr w = newDef(m->combine == 2 ? kInterleave : kChoice, m->node);
        if (!w) return;
        w->content = m->content;
        m->content = w;
    }
}

void Compiler::finishGrammars() {
    for (xmlRelaxNGDefinePtr d = s_->allDefs; d; d = d->allNext)
        if (d->type == kDef || d->type == kStart) finishMaster(d, d->type == kStart);
}

// Binds each reference by setting its content to the master it names. A parentRef looks one
// grammar further out. All failures are reported, and run() stops after them, so the later phases
// find every reference bound.
void Compiler::resolveRefs() {
    for (xmlRelaxNGDefinePtr d = s_->allDefs; d; d = d->allNext) {
        if (d->type != kRef && d->type != kParentRef) continue;
        Grammar *g = d->grammar;
        if (d->type == kParentRef) {
            // A parentRef looks only in the direct parent and does not climb to further ancestors.
            g = g ? g->parent : nullptr;
            if (!g) {
                err(d->node, OSTREL_RNGP_PARENTREF_TOP, "Use of parentRef %s without a parent grammar\n",
                    S(d->name));
                continue;
            }
        }
        auto *target = g ? static_cast<xmlRelaxNGDefinePtr>(xmlHashLookup(g->defs, d->name)) : nullptr;
        if (!target) {
            err(d->node, OSTREL_RNGP_UNDEFINED_REF, "Reference %s has no matching definition\n", S(d->name));
            continue;
        }
        d->content = target;
    }
}

// ---------------------------------------------------------------------------
// Reference cycles that do not pass through an element, then the
// notAllowed and empty rules over a graph without the sugar.

void Compiler::cycles(xmlRelaxNGDefinePtr d) {
    Nest nest(this, d ? d->node : nullptr);
    if (!nest.ok) return;
    // Siblings are taken in a loop, so a long list costs no depth; only content, except and
    // references add a level.
    for (; d; d = d->next) {
        switch (d->type) {
        case kRef:
        case kParentRef: {
            xmlRelaxNGDefinePtr t = d->content;
            if (!t) break;
            // Busy marks the definitions on the present path. With A = ref B and B = ref A,
            // starting at A marks A, then B, and the reference back to A finds it busy. Done marks
            // those walked to the end, so a definition used in many places is entered once.
            if (t->flags & kFlagCycleBusy) {
                err(d->node, kPCycle, "Detected a cycle in %s references\n", S(d->name));
                break;
            }
            // Without this test, definitions that each refer twice to the next would double the
            // work at every step.
            if (t->flags & kFlagCycleDone) break;
            t->flags |= kFlagCycleBusy;
            cycles(t->content);
            t->flags &= ~kFlagCycleBusy;
            t->flags |= kFlagCycleDone;
            break;
        }
        case kElement:
            // The walk stops here because recursion through an element is legal: each level
            // consumes an element of the document. The content is checked later with no definition
            // busy, and the flag sees to it that each element is queued once.
            if (!(d->flags & kFlagCycleElem)) {
                d->flags |= kFlagCycleElem;
                if (!work_.push(d)) oom("checking references\n");
            }
            break;
        case kData:
            cycles(d->except);
            break;
        case kAttribute:
        default:
            cycles(d->content);
            break;
        }
    }
}

// Builds a node with two operands, or returns one of the operands where a rule makes the node
// needless. Both operands must be simplified already. Since notAllowed and empty are removed at
// each step, they can't pile up inside larger patterns.
xmlRelaxNGDefinePtr Compiler::binary(int kind, xmlRelaxNGDefinePtr a, xmlRelaxNGDefinePtr b) {
    // The notAllowed and empty rules, applied as the nodes are built.
    if (kind == kChoice) {
        // A notAllowed branch can't match and is dropped from a choice: optional(notAllowed) is
        // choice(notAllowed, empty) and ends as empty. Two notAllowed operands give notAllowed.
        if (a->type == kNotAllowed) return b;
        if (b->type == kNotAllowed) return a;
        if (a->type == kEmpty && b->type == kEmpty) return a;
        if (a == b) return a;
    } else {
        // For group and interleave the rules turn round: one notAllowed operand spoils the whole,
        // while empty adds nothing and gives way to the other operand.
        if (a->type == kNotAllowed || b->type == kNotAllowed) return notAllowed_;
        if (a->type == kEmpty) return b;
        if (b->type == kEmpty) return a;
    }
    xmlRelaxNGDefinePtr d = newDef(kind, nullptr);
    // The placeholder keeps the graph free of null pointers. oom() has counted the failure, so the
    // result is thrown away.
    if (!d) return notAllowed_;
    d->content = a;
    d->next = b;  // in the simplified graph, next is the second operand
    d->flags |= kFlagSimplified;
    return d;
}

// Used for oneOrMore, list and attribute. notAllowed inside makes the whole notAllowed. Repeating
// empty is just empty, but a list or an attribute with empty content still means something and is
// kept.
xmlRelaxNGDefinePtr Compiler::unary(int kind, xmlRelaxNGDefinePtr a, xmlRelaxNGDefinePtr model) {
    if (a->type == kNotAllowed) return notAllowed_;
    if (kind == kOneOrMore && a->type == kEmpty) return a;
    xmlRelaxNGDefinePtr d = newDef(kind, model ? model->node : nullptr);
    if (!d) return notAllowed_;
    d->content = a;
    d->flags |= kFlagSimplified;
    // An attribute carries its name class over from the raw definition; oneOrMore and list pass no
    // model and have none.
    if (model) {
        d->nameClass = model->nameClass;
        d->name = model->name;
        d->ns = model->ns;
    }
    return d;
}

// Needs a range that isn't empty. Five parts split into 0-1 and 2-4, so the depth grows with the
// logarithm of the number of parts: 1000 operands need about 10 levels. Splitting by position
// keeps the order, on which a group depends.
xmlRelaxNGDefinePtr Compiler::balanced(Vec<xmlRelaxNGDefinePtr> &parts, size_t from, size_t to, int kind) {
    if (to - from == 1) return parts[from];
    size_t mid = from + (to - from) / 2;
    xmlRelaxNGDefinePtr a = balanced(parts, from, mid, kind);
    return binary(kind, a, balanced(parts, mid, to, kind));
}

xmlRelaxNGDefinePtr Compiler::simpChain(xmlRelaxNGDefinePtr first, int kind) {
    // The operators are associative: a balanced tree keeps every later
    // walk of a long group or choice shallow.
    Vec<xmlRelaxNGDefinePtr> parts;
    // Follows the next links of the raw definitions. simp() mustn't change these links, or the
    // loop would lose the remaining siblings.
    for (xmlRelaxNGDefinePtr d = first; d; d = d->next)
        if (!parts.push(simp(d))) {
            oom("simplifying\n");
            return notAllowed_;
        }
    if (parts.empty()) return empty_;
    return balanced(parts, 0, parts.size(), kind);
}

// Returns the simplified form of a raw definition and never null. Some leaves and elements come
// back as the very same node and keep their old sibling in next, so in the finished graph next may
// be read as an operand only on the nodes binary() built.
xmlRelaxNGDefinePtr Compiler::simp(xmlRelaxNGDefinePtr d) {
    if (memFailed_) return notAllowed_;
    Nest nest(this, d->node);
    if (!nest.ok) return notAllowed_;
    switch (d->type) {
    case kEmpty:
        return empty_;
    case kNotAllowed:
        return notAllowed_;
    case kText:
    case kValue:
        return d;
    case kElement:
        // Only queues the element. Its content is simplified by the loop in simplifyAll(), which
        // lets recursive grammars end and keeps the depth independent of how elements nest. The
        // flag makes sure it is queued once.
        if (!(d->flags & kFlagSimplifying)) {
            d->flags |= kFlagSimplifying;
            if (!work_.push(d)) oom("simplifying\n");
        }
        return d;
    case kData: {
        if (!d->except) return d;
        xmlRelaxNGDefinePtr ex = simp(d->except);
        // Excluding nothing is the same as having no except, so the node is replaced by a copy
        // whose except stays null.
        if (ex->type == kNotAllowed) {
            xmlRelaxNGDefinePtr c = newDef(kData, d->node);
            if (!c) return notAllowed_;
            c->name = d->name;
            c->library = d->library;
            c->xsdType = d->xsdType;
            c->facets = d->facets;
            // The flag tells xmlRelaxNGFree not to free the facets through the copy; without it
            // they would be freed twice.
            c->flags |= kFlagSimplified;  // facets stay with d
            return c;
        }
        d->except = ex;
        return d;
    }
    case kRef:
    case kParentRef: {
        xmlRelaxNGDefinePtr t = d->content;
        if (!t) return notAllowed_;
        // A definition is simplified once, and all its references share the result, so the graph
        // does not grow with the number of uses.
        if (t->flags & kFlagSimplified) return t->simple;
        if (t->flags & kFlagSimplifying) return notAllowed_;  // a cycle, reported before
        t->flags |= kFlagSimplifying;
        t->simple = t->content ? simp(t->content) : notAllowed_;
        t->flags |= kFlagSimplified;
        return t->simple;
    }
    case kNoop:
    case kStart:
    case kDef:
        return d->content ? simp(d->content) : notAllowed_;
    case kGroup:
        return simpChain(d->content, kGroup);
    case kInterleave:
        return simpChain(d->content, kInterleave);
    case kChoice:
        return simpChain(d->content, kChoice);
    case kOptional:
        return binary(kChoice, simp(d->content), empty_);
    case kZeroOrMore:
        // Becomes choice(oneOrMore(p), empty). If p is notAllowed the inner part is notAllowed and
        // the choice leaves empty; if p is empty, both sides are empty and the result is empty.
        return binary(kChoice, unary(kOneOrMore, simp(d->content), nullptr), empty_);
    case kOneOrMore:
    case kList:
        return unary(d->type, simp(d->content), nullptr);
    case kAttribute:
        return unary(kAttribute, simp(d->content), d);
    default:
        return notAllowed_;
    }
}

// Starts from the start pattern and goes on with elements as they are reached, storing each one's
// simplified content in simple. Elements that nothing reaches are never touched and lack
// kFlagSimplified, which run() uses to tell them apart.
xmlRelaxNGDefinePtr Compiler::simplifyAll() {
    empty_ = newDef(kEmpty, nullptr);
    notAllowed_ = newDef(kNotAllowed, nullptr);
    if (!empty_ || !notAllowed_) return nullptr;
    xmlRelaxNGDefinePtr start = simp(s_->topgrammar->start);
    while (!work_.empty()) {
        // simp() may push more elements, so the entry has to be taken off before the call.
        xmlRelaxNGDefinePtr e = work_.back();
        work_.pop();
        e->simple = simp(e->content);
        e->flags |= kFlagSimplified;
    }
    return start;
}

// ---------------------------------------------------------------------------

bool Compiler::run(xmlDocPtr doc) {
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) {
        err(nullptr, kPEmptyDoc, "xmlRelaxNGParse: %s is empty\n", c_->URL ? c_->URL : "schemas");
        return false;
    }
    if (!isRng(root)) {
        err(root, OSTREL_RNGP_BAD_CHILD, "Unexpected element %s where a pattern is expected\n", S(root->name));
        return false;
    }
    clean(root);
    if (doc->url) {
        // Lists the main schema as open, so that an include or externalRef leading back to it is
        // detected as well. It is not popped and goes away with the compiler.
        CStr key = intern(doc->url);
        if (key && !loading_.push(key)) oom("adding document\n");
    }
    g_ = newGrammar(nullptr);
    if (!g_) return false;
    s_->topgrammar = g_;
    Ctx c{ux(""), ux("")};
    if (isRng(root, "grammar")) {
        checkAttrs(root, {});
        grammarContent(root, inherit(root, c), false);
    } else {
        // A schema may be a bare pattern in place of a grammar. It is given a grammar and a start
        // of its own, so that the later phases see one form only.
        xmlRelaxNGDefinePtr p = pattern(root, c);
        if (p) {
            g_->start = newDef(kStart, root);
            if (g_->start) {
                g_->start->content = p;
                p->next = nullptr;
            }
        }
    }
    if (c_->nbErrors) return false;
    finishGrammars();
    // Must be tested before the cycle check, which follows topgrammar->start without looking at
    // whether it is null.
    for (Grammar *g = s_->allGrammars; g; g = g->allNext)
        if (!g->start) {
            err(root, kPGrammarNoStart, "Element <grammar> has no <start>\n");
            break;
        }
    resolveRefs();
    if (c_->nbErrors) return false;
    // Cycles: from the start, then from every element reached.
    cycles(s_->topgrammar->start->content);
    while (!work_.empty()) {
        xmlRelaxNGDefinePtr e = work_.back();
        work_.pop();
        cycles(e->content);
    }
    if (c_->nbErrors) return false;
    s_->start = simplifyAll();
    if (!s_->start || c_->nbErrors) return false;
    if (!checkRestrictions(c_, s_)) return false;
    // Numbers run from 0 without gaps over the elements reachable from the start, so elementCount
    // can size a table indexed by id. Unreachable elements keep the id 0 from newDef(), so an id
    // means something only together with kFlagSimplified.
    int id = 0;
    for (xmlRelaxNGDefinePtr d = s_->allDefs; d; d = d->allNext)
        if (d->type == kElement && (d->flags & kFlagSimplified)) d->id = id++;
    s_->elementCount = id;
    return c_->nbErrors == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers.

void *Arena::alloc(size_t n) {
    // Rounds up to the strictest basic alignment, so each piece leaves the next one aligned. With
    // an alignment of 16, a request for 10 bytes takes 16 and one for 17 takes 32.
    n = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    // Only the newest block is tried. If the request doesn't fit, the rest of that block stays
    // unused. A request above 16000 bytes gets a block of exactly its own size.
    if (!head || head->size - head->used < n) {
        size_t size = n > 16000 ? n : 16000;
        auto *b = static_cast<Block *>(xmlMalloc(offsetof(Block, data) + size));
        if (!b) return nullptr;
        b->next = head;
        b->used = 0;
        b->size = size;
        head = b;
    }
    void *p = head->data + head->used;
    head->used += n;
    return p;
}

// Frees all blocks at once and runs no destructors, so whatever arena objects own outside the
// arena must be released first. Afterwards head is null and the arena could be used again.
void Arena::release() {
    while (head) {
        Block *n = head->next;
        xmlFree(head);
        head = n;
    }
}


// Takes a length and needs no terminator; a length of 0 counts as blank.
bool allBlank(const xmlChar *s, size_t len) {
    for (size_t i = 0; i < len; ++i)
        if (!isBlankByte(s[i])) return false;
    return true;
}

// Returns a new string for the caller to free, with runs of blanks reduced to one space and none
// at either end; null is treated like "". The result can't be longer than the input, so len + 1
// bytes are enough.
xmlChar *collapse(const xmlChar *s) {
    size_t len = s ? std::strlen(cs(s)) : 0;
    auto *out = static_cast<xmlChar *>(xmlMallocAtomic(len + 1));
    if (!out) return nullptr;
    size_t o = 0;
    bool pending = false;
    for (size_t i = 0; i < len; ++i) {
        if (isBlankByte(s[i])) {
            // Blanks before the first character leave pending false, and a pending blank at the
            // end is never written. So "  a \n b " gives "a b".
            pending = o > 0;
            continue;
        }
        if (pending) out[o++] = ' ';
        pending = false;
        out[o++] = s[i];
    }
    out[o] = 0;
    return out;
}

// The one place where parse errors are counted. err keeps the code of the latest error only. ctxt
// may be null, and then nothing is counted and no handlers are passed on.
void parseError(xmlRelaxNGParserCtxtPtr ctxt, xmlNodePtr node, int code, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char *msg = formatMessage(fmt, ap);
    va_end(ap);
    xmlStructuredErrorFunc serror = nullptr;
    xmlGenericErrorFunc channel = nullptr;
    void *data = nullptr;
    if (ctxt) {
        ctxt->nbErrors++;
        ctxt->err = code;
        serror = ctxt->serror;
        channel = ctxt->error;
        data = ctxt->userData;
    }
    // The finished text goes through "%s", so a percent sign in a name from the schema isn't taken
    // for a format. If formatting failed, the bare format string is shown.
    __xmlRaiseError(serror, channel, data, nullptr, node, XML_DOMAIN_RELAXNGP, code, XML_LEVEL_ERROR, nullptr, 0,
                    nullptr, nullptr, nullptr, 0, 0, "%s", msg ? msg : fmt);
    if (msg) xmlFree(msg);
}

}  // namespace ostrel::rng

namespace ostrel::seam {
void cleanupRelaxNGTypes() { xmlRelaxNGCleanupTypes(); }
}  // namespace ostrel::seam

using namespace ostrel;
using namespace ostrel::rng;

// Returns 0 when the types are ready and -1 when they could not be set up. The flag is set only on
// success, so a later call tries again.
extern "C" int xmlRelaxNGInitTypes(void) {
    if (typesReady.load()) return 0;
    if (xmlSchemaInitTypes() < 0) {
        genericPrintf("Failed to allocate sh table for Relax-NG types\n");
        return -1;
    }
    typesReady.store(true);
    return 0;
}

// Clears only the flag of this module. The schema types themselves are not released here, and the
// next xmlRelaxNGInitTypes asks for them again.
extern "C" void xmlRelaxNGCleanupTypes(void) {
    if (!typesReady.load()) return;
    typesReady.store(false);
}

namespace {

xmlRelaxNGParserCtxtPtr newParserCtxt() {
    auto *c = allocZeroed<xmlRelaxNGParserCtxt>();
    if (!c) errMemory(XML_DOMAIN_RELAXNGP, "building parser\n");
    return c;
}

}  // namespace

// Copies the URL, so the caller's string need not outlive the call. Nothing is read until
// xmlRelaxNGParse.
extern "C" xmlRelaxNGParserCtxtPtr xmlRelaxNGNewParserCtxt(const char *URL) {
    if (!URL) return nullptr;
    xmlRelaxNGParserCtxtPtr c = newParserCtxt();
    if (!c) return nullptr;
    c->URL = dupCStr(URL);
    if (!c->URL) {
        xmlFree(c);
        errMemory(XML_DOMAIN_RELAXNGP, "building parser\n");
        return nullptr;
    }
    return c;
}

extern "C" xmlRelaxNGParserCtxtPtr xmlRelaxNGNewMemParserCtxt(const char *buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    xmlRelaxNGParserCtxtPtr c = newParserCtxt();
    if (!c) return nullptr;
    // The buffer is not copied. It must stay valid until xmlRelaxNGParse has read it, and
    // xmlRelaxNGFreeParserCtxt doesn't free it.
    c->buffer = buffer;
    c->size = size;
    return c;
}

extern "C" xmlRelaxNGParserCtxtPtr xmlRelaxNGNewDocParserCtxt(xmlDocPtr doc) {
    if (!doc) return nullptr;
    // A deep copy is needed because clean() removes nodes from the tree it compiles. The caller's
    // document stays unchanged and remains the caller's to free.
    xmlDocPtr copy = xmlCopyDoc(doc, 1);
    if (!copy) {
        errMemory(XML_DOMAIN_RELAXNGP, "building parser\n");
        return nullptr;
    }
    xmlRelaxNGParserCtxtPtr c = newParserCtxt();
    if (!c) {
        xmlFreeDoc(copy);
        return nullptr;
    }
    c->document = copy;
    return c;
}

// Frees what the context owns. The document is among it only while no parse has taken it over, and
// schemas already returned do not depend on the context.
extern "C" void xmlRelaxNGFreeParserCtxt(xmlRelaxNGParserCtxtPtr ctxt) {
    if (!ctxt) return;
    if (ctxt->URL) xmlFree(ctxt->URL);
    if (ctxt->document) xmlFreeDoc(ctxt->document);
    if (ctxt->docStack) xmlFree(ctxt->docStack);
    if (ctxt->interleaves) xmlHashFree(ctxt->interleaves, nullptr);
    xmlFree(ctxt);
}

extern "C" int xmlRelaxParserSetFlag(xmlRelaxNGParserCtxtPtr ctxt, int flags) {
    if (!ctxt) return -1;
    // Only the two lowest bits are known. They are added to those already set and can't be cleared
    // here. Unknown bits give -1, but the known ones still take effect: 5 sets bit 1 and returns
    // -1.
    ctxt->flags |= flags & 3;
    return (flags & ~3) ? -1 : 0;
}

extern "C" void xmlRelaxNGSetParserErrors(xmlRelaxNGParserCtxtPtr ctxt, xmlGenericErrorFunc err, xmlGenericErrorFunc warn,
                                          void *ctx) {
    setHandlers(ctxt, err, warn, nullptr, ctx);
}

extern "C" int xmlRelaxNGGetParserErrors(xmlRelaxNGParserCtxtPtr ctxt, xmlGenericErrorFunc *err, xmlGenericErrorFunc *warn,
                                         void **ctx) {
    return getHandlers(ctxt, err, warn, ctx);
}

extern "C" void xmlRelaxNGSetParserStructuredErrors(xmlRelaxNGParserCtxtPtr ctxt, xmlStructuredErrorFunc serror, void *ctx) {
    setHandlers(ctxt, nullptr, nullptr, serror, ctx);
}

// The order matters: definitions, grammars and document links live in the arena, so what they own
// has to be freed through them before the arena is released. The dictionary goes last, as names in
// the definitions and the grammar tables come from it.
extern "C" void xmlRelaxNGFree(xmlRelaxNGPtr schema) {
    if (!schema) return;
    for (xmlRelaxNGDefinePtr d = schema->allDefs; d; d = d->allNext) {
        // Flagged kData nodes are copies made by simp() that share the facets of their original,
        // which frees them.
        if (d->type == kData && !(d->flags & kFlagSimplified)) {
            for (xmlSchemaFacetPtr f = d->facets; f;) {
                xmlSchemaFacetPtr n = f->next;
                xmlSchemaFreeFacet(f);
                f = n;
            }
        }
        if (d->type == kValue && d->val) xmlSchemaFreeValue(d->val);
    }
    // The null argument leaves the entries alone, because the definitions in the table are arena
    // memory.
    for (Grammar *g = schema->allGrammars; g; g = g->allNext)
        if (g->defs) xmlHashFree(g->defs, nullptr);
    for (DocLink *l = schema->documents; l; l = l->next) xmlFreeDoc(l->doc);
    for (DocLink *l = schema->includes; l; l = l->next) xmlFreeDoc(l->doc);
    if (schema->doc) xmlFreeDoc(schema->doc);
    if (schema->defTab) xmlFree(schema->defTab);
    if (schema->arena) {
        schema->arena->release();
        xmlFree(schema->arena);
    }
    if (schema->dict) xmlDictFree(schema->dict);
    xmlFree(schema);
}

// Takes the first source that is set, in the order URL, buffer, document. It returns a schema that
// the caller must free with xmlRelaxNGFree, or null after an error.
extern "C" xmlRelaxNGPtr xmlRelaxNGParse(xmlRelaxNGParserCtxtPtr ctxt) {
    if (!ctxt) return nullptr;
    xmlRelaxNGInitTypes();
    xmlDocPtr doc = nullptr;
    if (ctxt->URL) {
        doc = xmlReadFile(ctxt->URL, nullptr, 0);
        if (!doc) {
            parseError(ctxt, nullptr, 1065, "xmlRelaxNGParse: could not load %s\n", ctxt->URL);
            return nullptr;
        }
    } else if (ctxt->buffer) {
        doc = xmlReadMemory(ctxt->buffer, ctxt->size, "in_memory_buffer", nullptr, 0);
        if (!doc) {
            parseError(ctxt, nullptr, 1065, "xmlRelaxNGParse: could not parse schemas\n");
            return nullptr;
        }
    } else if (ctxt->document) {
        doc = ctxt->document;
        // The tree now belongs to this call, and clearing the field keeps xmlRelaxNGFreeParserCtxt
        // from freeing it as well. A second parse with the same context therefore finds nothing to
        // parse.
        ctxt->document = nullptr;
    } else {
        parseError(ctxt, nullptr, 1022, "xmlRelaxNGParse: nothing to parse\n");
        return nullptr;
    }
    auto *s = allocZeroed<xmlRelaxNG>();
    auto *arena = allocZeroed<Arena>();
    xmlDictPtr dict = xmlDictCreate();
    // The schema doesn't own anything yet, so the pieces that were obtained are freed one by one.
    // From the assignments below on, xmlRelaxNGFree takes care of them all.
    if (!s || !arena || !dict) {
        if (s) xmlFree(s);
        if (arena) xmlFree(arena);
        if (dict) xmlDictFree(dict);
        xmlFreeDoc(doc);
        ctxt->nbErrors++;
        errMemory(XML_DOMAIN_RELAXNGP, "building schema\n");
        return nullptr;
    }
    s->doc = doc;
    s->arena = arena;
    s->dict = dict;
    int before = ctxt->nbErrors;
    {
        Compiler comp(ctxt, s);
        comp.run(doc);
    }
    if (ctxt->nbErrors != before) {
        xmlRelaxNGFree(s);
        return nullptr;
    }
    // The table of every definition.
    s->defTab = allocArray<xmlRelaxNGDefinePtr>(static_cast<size_t>(s->defNr));
    if (!s->defTab) {
        errMemory(XML_DOMAIN_RELAXNGP, "building schema\n");
        ctxt->nbErrors++;
        xmlRelaxNGFree(s);
        return nullptr;
    }
    int i = 0;
    for (xmlRelaxNGDefinePtr d = s->allDefs; d && i < s->defNr; d = d->allNext) s->defTab[i++] = d;
    ctxt->idref = s->idref;
    return s;
}
