// Tree dumps and the consistency checker.  One walk serves both: the
// dumps print each node's outline and run the checks, the checker runs the
// checks only.  Subtrees are walked with parent links, never by recursion,
// so a tree of any depth is dumped and checked in constant stack.
#include <ostrel/debug.h>
#include <ostrel/dict.h>
#include <ostrel/entities.h>
#include <ostrel/error.h>
#include <ostrel/hash.h>
#include <ostrel/parser.h>
#include <ostrel/valid.h>

#include <cstdarg>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "tree/tree.hpp"
#include "text/xstr.hpp"
#include "text/chars.hpp"

namespace ostrel::diag {

namespace {

using ostrel::cs;

// Codes of the checker domain.
enum : int {
    // The codes from 5000 to 5010 are raised by documentLine, when the record given as a document
    // has the type of some other node.
    kMisplacedElement = 5000,
    kMisplacedAttribute = 5001,
    kMisplacedText = 5002,
    kMisplacedCdata = 5003,
    kMisplacedEntityRef = 5004,
    kMisplacedEntity = 5005,
    kMisplacedPi = 5006,
    kMisplacedComment = 5007,
    kMisplacedDoctype = 5008,
    kMisplacedFragment = 5009,
    kMisplacedNotation = 5010,
    // Shared by documentLine and oneNode for a type value that their switches do not list.
    kUnknownNode = 5011,
    kUnknownEntity = 5012,
    kNoParent = 5013,
    kNoDoc = 5014,
    kNoName = 5015,
    kNoElementName = 5016,
    kWrongDoc = 5017,
    kNoPrev = 5018,
    kWrongPrev = 5019,
    kNoNext = 5020,
    kWrongNext = 5021,
    kNotDtd = 5022,
    // The values are written out because the sequence has gaps, at 5023 and 5033. They travel in
    // the raised records, so renumbering would change what error handlers see.
    kNotAttrDecl = 5024,
    kNotElemDecl = 5025,
    kNotEntityDecl = 5026,
    kNotNsDecl = 5027,
    kNoHref = 5028,
    kWrongParent = 5029,
    kNsScope = 5030,
    kNsAncestor = 5031,
    kNotUtf8 = 5032,
    kNotNcname = 5034,
    kOutsideDict = 5035,
    kWrongName = 5036,
    kCdataName = 5037,
};

// A bit for Walk::options: text nodes are then marked "compact" or "interned" according to where
// their content is stored.
constexpr int kAnnotateText = 1;

// The state of one dump or check: where to print, how deep the walk is, which node is being
// examined and how many errors were found. The same methods serve both modes, because print, puts,
// string and indent do nothing when checkOnly is set while error and errorInt work in either.
struct Walk {
    FILE *out;
    // Room for 100 spaces and a terminator; indent prints a tail of it.
    char shift[101];
    int depth;
    xmlDoc *doc = nullptr;
    // Taken from the first document seen by noteDocument and used to test whether names are
    // interned.
    xmlDict *dict = nullptr;
    bool noDict = false;
    // The record that error and errorInt attach to their reports. Each visiting method sets it
    // before its first check, otherwise an error would point at the node visited before.
    const void *node = nullptr;
    bool checkOnly;
    int errors = 0;
    int options = 0;

    // A null stream means stdout here. Some of the public functions return on a null stream before
    // they get this far.
    Walk(FILE *o, int d, bool check) : out(o ? o : stdout), depth(d), checkOnly(check) {
        std::memset(shift, ' ', 100);
        shift[100] = 0;
    }

    void indent() const {
        if (checkOnly || depth <= 0) return;
        // Two spaces per level, by starting later or earlier in the buffer: depth 3 starts at
        // offset 94 and prints 6 spaces. From depth 50 on the full 100 are printed, so the start
        // never falls before the buffer.
        std::fputs(depth < 50 ? shift + 100 - 2 * depth : shift, out);
    }
    // Formatted output, suppressed when only checking.
    void print(const char *fmt, ...) const __attribute__((format(printf, 2, 3))) {
        if (checkOnly) return;
        va_list ap;
        va_start(ap, fmt);
        std::vfprintf(out, fmt, ap);
        va_end(ap);
    }
    void puts(const char *s) const {
        if (!checkOnly) std::fputs(s, out);
    }
    void string(const xmlChar *s) const;

    // extra is both the argument of fmt and the record's first string. Messages without a %s may
    // leave it null, since printf-style formatting ignores surplus arguments.
    void error(int code, const char *fmt, const char *extra = nullptr) {
        ++errors;
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, const_cast<void *>(node), XML_DOMAIN_CHECK,
                        code, XML_LEVEL_ERROR, nullptr, 0, extra, nullptr, nullptr, 0, 0, fmt, extra);
    }
    void errorInt(int code, const char *fmt, int value) {
        ++errors;
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, const_cast<void *>(node), XML_DOMAIN_CHECK,
                        code, XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, value, 0, fmt, value);
    }

    void noteDocument(xmlDoc *d) {
        // The first document wins: nodes reached later that belong to another document do not
        // change the dictionary used by the checks.
        if (doc || !d) return;
        doc = d;
        dict = d->dict;
        noDict = !dict;
    }

    // The parts of the walk.
    void documentLine(xmlDoc *d);
    void documentHead(xmlDoc *d);
    void nsLine(const xmlNs *ns);
    void nsList(const xmlNs *ns) {
        for (; ns; ns = ns->next) nsLine(ns);
    }
    void attr(xmlAttr *a);
    void oneNode(xmlNode *n);
    void subtree(xmlNode *n);
    void dtdLine(xmlDtd *dtd);
    void elemDecl(xmlElement *e);
    void attrDecl(xmlAttribute *a);
    void entityDecl(xmlEntity *e);
    void entityRefTarget(xmlNode *n);
    void entityDetails(const xmlEntity *e, const char *lead);
    void commonChecks(xmlNode *n);
    void checkNamespace(xmlNode *n, const xmlNs *ns);
    void checkName(xmlNode *n);
    void contentLine(const xmlChar *content) {
        // The content line stands one level below the depth of the call, and the depth is restored
        // before returning.
        ++depth;
        indent();
        puts("content=");
        string(content);
        puts("\n");
        --depth;
    }
};

// Prints at most 40 bytes on one line: blanks, line breaks included, become spaces, and bytes from
// 0x80 up are written in hex, so the bytes C3 A9 appear as "#C3#A9".
void Walk::string(const xmlChar *s) const {
    if (checkOnly) return;
    if (!s) {
        std::fputs("(NULL)", out);
        return;
    }
    int i = 0;
    for (; i < 40 && s[i]; ++i) {
        xmlChar c = s[i];
        if (isBlankByte(c))
            std::fputc(' ', out);
        else if (c >= 0x80)
            std::fprintf(out, "#%X", c);
        else
            std::fputc(c, out);
    }
    // The loop ends at the terminator or at i = 40. A string of exactly 40 bytes has its
    // terminator there and gets no dots; one of 41 does. The byte is read only after 40 non-zero
    // ones, so it lies within the string.
    if (s[i]) std::fputs("...", out);
}

void Walk::documentLine(xmlDoc *d) {
    if (!d) {
        puts("DOCUMENT == NULL !\n");
        return;
    }
    node = d;
    // Only the two document types print a heading. The other types are errors, counted in a dump
    // as well as in a check.
    switch (d->type) {
        case XML_DOCUMENT_NODE: puts("DOCUMENT\n"); break;
        case XML_HTML_DOCUMENT_NODE: puts("HTML DOCUMENT\n"); break;
        case XML_ELEMENT_NODE: error(kMisplacedElement, "Misplaced ELEMENT node\n"); break;
        case XML_ATTRIBUTE_NODE: error(kMisplacedAttribute, "Misplaced ATTRIBUTE node\n"); break;
        case XML_TEXT_NODE: error(kMisplacedText, "Misplaced TEXT node\n"); break;
        case XML_CDATA_SECTION_NODE: error(kMisplacedCdata, "Misplaced CDATA node\n"); break;
        case XML_ENTITY_REF_NODE: error(kMisplacedEntityRef, "Misplaced ENTITYREF node\n"); break;
        case XML_ENTITY_NODE: error(kMisplacedEntity, "Misplaced ENTITY node\n"); break;
        case XML_PI_NODE: error(kMisplacedPi, "Misplaced PI node\n"); break;
        case XML_COMMENT_NODE: error(kMisplacedComment, "Misplaced COMMENT node\n"); break;
        case XML_DOCUMENT_TYPE_NODE: error(kMisplacedDoctype, "Misplaced DOCTYPE node\n"); break;
        case XML_DOCUMENT_FRAG_NODE: error(kMisplacedFragment, "Misplaced FRAGMENT node\n"); break;
        case XML_NOTATION_NODE: error(kMisplacedNotation, "Misplaced NOTATION node\n"); break;
        default: errorInt(kUnknownNode, "Unknown node type %d\n", static_cast<int>(d->type)); break;
    }
}

void Walk::documentHead(xmlDoc *d) {
    documentLine(d);
    if (!d) return;
    // Must come before the tree is walked, so that the document given by the caller, and not the
    // first node's own doc pointer, supplies the dictionary.
    noteDocument(d);
    if (d->name) {
        puts("name=");
        string(reinterpret_cast<const xmlChar *>(d->name));
        puts("\n");
    }
    // Absent fields print no line at all, rather than a label with "(NULL)".
    auto field = [this](const char *label, const xmlChar *v) {
        if (!v) return;
        puts(label);
        string(v);
        puts("\n");
    };
    field("version=", d->version);
    field("encoding=", d->encoding);
    field("URL=", d->url);
    if (d->standalone > 0) puts("standalone=true\n");
    nsList(d->xmlNamespace);
}

void Walk::nsLine(const xmlNs *ns) {
    indent();
    if (!ns) {
        puts("namespace node is NULL\n");
        return;
    }
    node = ns;
    // The type is tested before href and prefix are read, because a record of another type need
    // not have those fields.
    if (ns->type != XML_NAMESPACE_DECL) {
        error(kNotNsDecl, "Node is not a namespace declaration");
        return;
    }
    // A declaration without an address is reported instead of printed, with its prefix if it has
    // one.
    if (!ns->href) {
        if (ns->prefix)
            error(kNoHref, "Incomplete namespace %s href=NULL\n", cs(ns->prefix));
        else
            error(kNoHref, "Incomplete default namespace href=NULL\n");
        return;
    }
    if (ns->prefix)
        print("namespace %s href=", cs(ns->prefix));
    else
        puts("default namespace href=");
    string(ns->href);
    puts("\n");
}

// Whether ns is declared on n or an ancestor, and in scope there.
void Walk::checkNamespace(xmlNode *n, const xmlNs *ns) {
    xmlNode *cur = n;
    // Declarations hang on elements, so the search for an attribute or a text node starts at its
    // parent.
    if (cur->type == XML_ATTRIBUTE_NODE || cur->type == XML_TEXT_NODE) cur = cur->parent;
    for (; cur; cur = cur->parent) {
        if (cur->type == XML_ELEMENT_NODE || cur->type == XML_XINCLUDE_START) {
            for (const xmlNs *d = cur->nsDefs; d; d = d->next) {
                // Identity counts, not equal content: the reference must point to the very record
                // in an ancestor's list.
                if (d == ns) return;
                // Another declaration with the same prefix lies nearer and hides ns. If an outer
                // element declares p and an inner one declares p again, a node inside the inner
                // one that still refers to the outer record is reported here. The pointer
                // comparison also matches two null prefixes, meaning two default namespaces.
                if (d->prefix == ns->prefix ||
                    (d->prefix && ns->prefix && !std::strcmp(cs(d->prefix), cs(ns->prefix)))) {
                    if (ns->prefix)
                        error(kNsScope, "Reference to namespace '%s' not in scope\n", cs(ns->prefix));
                    else
                        error(kNsScope, "Reference to default namespace not in scope\n");
                    return;
                }
            }
        } else if (cur->type == XML_DOCUMENT_NODE || cur->type == XML_HTML_DOCUMENT_NODE) {
            // A namespace held at the head of the document's own list needs no declaration on an
            // element.
            if (reinterpret_cast<xmlDoc *>(cur)->xmlNamespace == ns) return;
        }
    }
    // Reached when the parents run out without finding the record or one that hides it.
    if (ns->prefix)
        error(kNsAncestor, "Reference to namespace '%s' not on ancestor\n", cs(ns->prefix));
    else
        error(kNsAncestor, "Reference to default namespace not on ancestor\n");
}

void Walk::checkName(xmlNode *n) {
    if (!n->name) {
        error(kNoName, "Name is NULL");
        return;
    }
    // A non-zero result means the name is invalid. The second argument 0 refuses blanks around the
    // name.
    if (xmlValidateName(n->name, 0) != 0) {
        error(kNotNcname, "Name is not an NCName '%s'", cs(n->name));
        return;
    }
    // Names should be interned when the document has a dictionary. The test is skipped for
    // documents parsed with the SAX1 or no-dictionary option, since their names may be allocated
    // separately.
    if (dict && !xmlDictOwns(dict, n->name) && doc &&
        !(doc->parseFlags & (XML_PARSE_SAX1 | XML_PARSE_NO_DICT)))
        error(kOutsideDict, "Name is not from the document dictionary '%s'", cs(n->name));
}

// Checks the links and names that node kinds have in common. Attributes, documents and DTDs are
// passed in cast to xmlNode, so a field may be read only for the types that have it. Nothing is
// repaired: the links are compared, and each mismatch adds an error.
void Walk::commonChecks(xmlNode *n) {
    node = n;
    if (!n->parent) error(kNoParent, "Node has no parent\n");
    if (!n->doc) {
        error(kNoDoc, "Node has no doc\n");
    } else {
        noteDocument(n->doc);
        // A child must belong to its parent's document; a node named "pseudoroot" is exempt.
        if (n->parent && n->doc != n->parent->doc &&
            !(n->name && !std::strcmp(cs(n->name), "pseudoroot")))
            error(kWrongDoc, "Node doc differs from parent's one\n");
    }
    bool isAttr = n->type == XML_ATTRIBUTE_NODE;
    if (!n->prev) {
        // Attributes are chained from the parent's properties and not from its children, so the
        // first one is compared with a different list head.
        if (isAttr) {
            if (n->parent && reinterpret_cast<xmlNode *>(n->parent->properties) != n)
                error(kNoPrev, "Attr has no prev and not first of attr list\n");
        } else if (n->parent && n->parent->children != n) {
            error(kNoPrev, "Node has no prev and not first of parent list\n");
        }
    } else if (n->prev->next != n) {
        error(kWrongPrev, "Node prev->next : back link wrong\n");
    }
    if (n->next) {
        if (n->next->prev != n) error(kWrongNext, "Node next->prev : forward link wrong\n");
        if (n->next->parent != n->parent) error(kWrongParent, "Node next->prev : forward link wrong\n");
    } else if (!isAttr && n->parent && n->parent->type == XML_ELEMENT_NODE && n->parent->last != n) {
        error(kNoNext, "Node has no next and not last of parent list\n");
    }
    if (n->type == XML_ELEMENT_NODE) {
        if (n->ns) checkNamespace(n, n->ns);
        // Each declaration is looked up from the element itself. If the element declares the same
        // prefix twice, the lookup of the second meets the first and reports it as not in scope.
        for (const xmlNs *d = n->nsDefs; d; d = d->next) checkNamespace(n, d);
    } else if (isAttr && n->ns) {
        checkNamespace(n, n->ns);
    }
    // Names of text nodes are shared constants and are compared by address, so an equal string
    // stored elsewhere is an error. The one exception is "nbktext", accepted if the document's
    // dictionary owns it.
    if (n->type == XML_TEXT_NODE) {
        if (n->name != xmlStringText && n->name != xmlStringTextNoenc &&
            !(n->name && dict && xmlDictOwns(dict, n->name) && !std::strcmp(cs(n->name), "nbktext")))
            error(kWrongName, "Text node has wrong name '%s'", cs(n->name));
    } else if (n->type == XML_CDATA_SECTION_NODE) {
        if (n->name) error(kCdataName, "CData section has non NULL name '%s'", cs(n->name));
    } else if (n->type == XML_COMMENT_NODE) {
        if (n->name != xmlStringComment) error(kWrongName, "Comment node has wrong name '%s'", cs(n->name));
    }
    // The UTF-8 and name checks below run in the checker only, so a dump can report fewer errors
    // than a check of the same tree.
    if (!checkOnly) return;
    // The listed types are left out of the content test; several of them are other records cast to
    // xmlNode, whose content field would not be a string.
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
        case XML_DTD_NODE:
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
            break;
        default:
            if (n->content && !xmlCheckUTF8(n->content)) error(kNotUtf8, "String is not UTF-8 %s", cs(n->content));
    }
    if (n->type == XML_ELEMENT_NODE || isAttr || n->type == XML_PI_NODE) checkName(n);
}

void Walk::attr(xmlAttr *a) {
    indent();
    if (!a) {
        puts("Attr is NULL");
        return;
    }
    node = a;
    puts("ATTRIBUTE ");
    string(a->name);
    puts("\n");
    if (!a->name) error(kNoName, "Attribute has no name");
    ++depth;
    // The value nodes are visited one by one without descending, so an entity reference in a value
    // is shown but not expanded.
    for (xmlNode *v = a->children; v; v = v->next) oneNode(v);
    --depth;
    // Runs after the children because visiting them moves the node member; commonChecks sets it
    // back to the attribute.
    commonChecks(reinterpret_cast<xmlNode *>(a));
}

void Walk::dtdLine(xmlDtd *dtd) {
    indent();
    if (!dtd) {
        puts("DTD node is NULL\n");
        return;
    }
    node = dtd;
    // As with namespaces, the type is tested before the names and identifiers are read.
    if (dtd->type != XML_DTD_NODE) {
        error(kNotDtd, "Node is not a DTD");
        return;
    }
    if (dtd->name)
        print("DTD(%s)", cs(dtd->name));
    else
        puts("DTD");
    if (dtd->externalId) print(", PUBLIC %s", cs(dtd->externalId));
    if (dtd->systemId) print(", SYSTEM %s", cs(dtd->systemId));
    puts("\n");
}

void Walk::elemDecl(xmlElement *e) {
    indent();
    node = e;
    if (e->type != XML_ELEMENT_DECL) {
        error(kNotElemDecl, "Node is not an element declaration");
        return;
    }
    if (e->name) {
        puts("ELEMDECL(");
        string(e->name);
        puts(")");
    } else {
        error(kNoName, "Element declaration has no name");
    }
    switch (e->contentType) {
        case XML_DECL_UNDEFINED: puts(", UNDEFINED"); break;
        case XML_DECL_EMPTY: puts(", EMPTY"); break;
        case XML_DECL_ANY: puts(", ANY"); break;
        case XML_DECL_MIXED: puts(", MIXED "); break;
        case XML_DECL_CHILDREN: puts(", ELEMENT "); break;
        default: break;
    }
    // The content model is formatted only when it will be printed, which spares the checker the
    // work. The buffer has to start as an empty string because the formatter appends to it, and it
    // holds one byte more than the limit passed.
    if (e->content && !checkOnly) {
        char buf[5001];
        buf[0] = 0;
        xmlSnprintfElementContent(buf, 5000, e->content, 1);
        puts(buf);
    }
    puts("\n");
}

void Walk::attrDecl(xmlAttribute *a) {
    indent();
    node = a;
    if (a->type != XML_ATTRIBUTE_DECL) {
        error(kNotAttrDecl, "Node is not an attribute declaration");
        return;
    }
    if (a->name)
        print("ATTRDECL(%s)", cs(a->name));
    else
        error(kNoName, "Node attribute declaration has no name");
    if (a->elementName)
        print(" for %s", cs(a->elementName));
    else
        error(kNoElementName, "Node attribute declaration has no element name");
    // Indexed by the attribute type, whose values run from 1 to 10; slot 0 is a placeholder. The
    // range test below keeps other values from reading outside the table.
    static const char *const kTypes[] = {nullptr,     " CDATA",    " ID",       " IDREF",
                                         " IDREFS",   " ENTITY",   " ENTITIES", " NMTOKEN",
                                         " NMTOKENS", " ENUMERATION", " NOTATION "};
    int t = static_cast<int>(a->attributeType);
    if (t >= 1 && t <= 10) puts(kTypes[t]);
    if (a->enumeration) {
        const xmlEnumeration *v = a->enumeration;
        print(" (%s", cs(v->name));
        v = v->next;
        // The first name is already printed, so at most five appear: a, b, c, d, e, f gives
        // "(a|b|c|d|e...)", and v is still non-null only if names were left out.
        for (int i = 0; v && i < 4; ++i, v = v->next) print("|%s", cs(v->name));
        puts(v ? "...)" : ")");
    }
    switch (a->defaultKind) {
        case XML_ADEF_FIXED: puts(" FIXED"); break;
        case XML_ADEF_IMPLIED: puts(" IMPLIED"); break;
        case XML_ADEF_REQUIRED: puts(" REQUIRED"); break;
        default: break;
    }
    if (a->defaultValue) {
        puts("\"");
        // Goes through string, so a long default value is cut after 40 bytes.
        string(a->defaultValue);
        puts("\"");
    }
    puts("\n");
}

void Walk::entityDecl(xmlEntity *e) {
    indent();
    node = e;
    if (e->type != XML_ENTITY_DECL) {
        error(kNotEntityDecl, "Node is not an entity declaration");
        return;
    }
    if (e->name) {
        puts("ENTITYDECL(");
        string(e->name);
        puts(")");
    } else {
        error(kNoName, "Entity declaration has no name");
    }
    // Indexed by the entity type from 1 to 6. The texts end the line themselves, so the details
    // that follow start on lines of their own.
    static const char *const kKinds[] = {nullptr, ", internal\n", ", external parsed\n", ", unparsed\n",
                                         ", parameter\n", ", external parameter\n", ", predefined\n"};
    int k = static_cast<int>(e->entityType);
    if (k >= 1 && k <= 6) puts(kKinds[k]);
    entityDetails(e, " ");
}

// The identifiers and content of an entity, each on an indented line
// starting with lead.
void Walk::entityDetails(const xmlEntity *e, const char *lead) {
    // Prints nothing for a missing value. Identifiers are written whole; with asString set the
    // value is shortened and escaped by string, which is used for the content since it may be long
    // or span lines.
    auto line = [this, lead](const char *label, const xmlChar *v, bool asString) {
        if (!v) return;
        indent();
        puts(lead);
        puts(label);
        if (asString)
            string(v);
        else
            puts(cs(v));
        puts("\n");
    };
    line("ExternalID=", e->publicId, false);
    line("SystemID=", e->systemId, false);
    line("URI=", e->URI, false);
    line("content=", e->content, true);
}

void Walk::entityRefTarget(xmlNode *n) {
    // The entity is looked up by name in the node's document. An undeclared entity prints nothing
    // and is not counted as an error.
    xmlEntity *e = xmlGetDocEntity(n->doc, n->name);
    if (!e) return;
    indent();
    switch (e->entityType) {
        case XML_ENT_INTERNAL_GENERAL: puts("INTERNAL_GENERAL_ENTITY "); break;
        case XML_ENT_EXTERNAL_PARSED: puts("EXTERNAL_GENERAL_PARSED_ENTITY "); break;
        case XML_ENT_EXTERNAL_UNPARSED: puts("EXTERNAL_GENERAL_UNPARSED_ENTITY "); break;
        case XML_ENT_INTERNAL_PARAMETER: puts("INTERNAL_PARAMETER_ENTITY "); break;
        case XML_ENT_EXTERNAL_PARAMETER: puts("EXTERNAL_PARAMETER_ENTITY "); break;
        default: print("ENTITY_%d ! ", static_cast<int>(e->entityType)); break;
    }
    print("%s\n", cs(e->name));
    entityDetails(e, "");
}

// Prints one node with its namespaces, attributes and content, then checks its links; children are
// left to subtree. Cases that return inside the switch are finished there, and among them only
// misplaced attributes and documents still get commonChecks.
void Walk::oneNode(xmlNode *n) {
    if (!n) {
        indent();
        puts("node is NULL\n");
        return;
    }
    node = n;
    switch (n->type) {
        case XML_ELEMENT_NODE:
            indent();
            puts("ELEMENT ");
            if (n->ns && n->ns->prefix) {
                string(n->ns->prefix);
                puts(":");
            }
            string(n->name);
            puts("\n");
            break;
        case XML_ATTRIBUTE_NODE:
            indent();
            puts("Error, ATTRIBUTE found here\n");
            commonChecks(n);
            return;
        case XML_TEXT_NODE:
            indent();
            // The marker for unescaped text is the shared name itself, recognised by its address.
            puts(n->name == xmlStringTextNoenc ? "TEXT no enc" : "TEXT");
            if (options & kAnnotateText) {
                // "compact" means the text is stored inside the node record, "interned" that the
                // document's dictionary owns it. Neither is freed as a separate string.
                if (tree::contentInNode(n))
                    puts(" compact");
                else if (n->doc && n->doc->dict && n->content && xmlDictOwns(n->doc->dict, n->content))
                    puts(" interned");
            }
            puts("\n");
            break;
        case XML_CDATA_SECTION_NODE: indent(); puts("CDATA_SECTION\n"); break;
        case XML_ENTITY_REF_NODE: indent(); print("ENTITY_REF(%s)\n", cs(n->name)); break;
        case XML_ENTITY_NODE: indent(); puts("ENTITY\n"); break;
        case XML_PI_NODE: indent(); print("PI %s\n", cs(n->name)); break;
        case XML_COMMENT_NODE: indent(); puts("COMMENT\n"); break;
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            indent();
            puts("Error, DOCUMENT found here\n");
            commonChecks(n);
            return;
        case XML_DOCUMENT_TYPE_NODE: indent(); puts("DOCUMENT_TYPE\n"); break;
        case XML_DOCUMENT_FRAG_NODE: indent(); puts("DOCUMENT_FRAG\n"); break;
        case XML_NOTATION_NODE: indent(); puts("NOTATION\n"); break;
        // DTDs, declarations and namespaces are separate record types, so each is cast back and
        // handed to its own method.
        case XML_DTD_NODE: dtdLine(reinterpret_cast<xmlDtd *>(n)); return;
        case XML_ELEMENT_DECL: elemDecl(reinterpret_cast<xmlElement *>(n)); return;
        case XML_ATTRIBUTE_DECL: attrDecl(reinterpret_cast<xmlAttribute *>(n)); return;
        case XML_ENTITY_DECL: entityDecl(reinterpret_cast<xmlEntity *>(n)); return;
        case XML_NAMESPACE_DECL: nsLine(reinterpret_cast<xmlNs *>(n)); return;
        case XML_XINCLUDE_START: indent(); puts("INCLUDE START\n"); return;
        case XML_XINCLUDE_END: indent(); puts("INCLUDE END\n"); return;
        default:
            indent();
            errorInt(kUnknownNode, "Unknown node type %d\n", static_cast<int>(n->type));
            return;
    }
    if (!n->doc) {
        // puts is silent in the checker, so this note is written directly in that mode. The error
        // itself is counted later by commonChecks.
        if (checkOnly) std::fputs("PBM: doc == NULL !!!\n", out);
        else puts("PBM: doc == NULL !!!\n");
    }
    ++depth;
    if (n->type == XML_ELEMENT_NODE) {
        nsList(n->nsDefs);
        for (xmlAttr *a = n->properties; a; a = a->next) attr(a);
    } else if (n->type == XML_ENTITY_REF_NODE) {
        entityRefTarget(n);
    } else if (n->content) {
        // contentLine adds a level of its own. For a node at depth 2 the depth goes to 3, back to
        // 2, and the content is printed at 3.
        --depth;
        contentLine(n->content);
        ++depth;
    }
    --depth;
    // Comes last, because the attribute and namespace lines above have changed the node member.
    commonChecks(n);
}

// The node and everything below it, in document order.  The way back up
// is a stack of the nodes entered, not the parent links: the checker
// exists for trees whose links may be wrong.
void Walk::subtree(xmlNode *top) {
    oneNode(top);
    // Decides where the walk descends. The children of an entity reference lead into the entity's
    // declaration, which is not part of this subtree, attributes are handled by attr, and a
    // namespace record has no children field to read.
    auto enters = [](const xmlNode *n) {
        return n->type != XML_NAMESPACE_DECL && n->type != XML_ENTITY_REF_NODE &&
               n->type != XML_ATTRIBUTE_NODE && n->children;
    };
    if (!top || !enters(top)) return;
    int base = depth;
    // Holds the nodes entered below top, and so the way back up. Top itself is not on it, which is
    // why an empty stack means that its own child list is being walked.
    Vec<xmlNode *> open;
    xmlNode *cur = top->children;
    depth = base + 1;
    for (;;) {
        oneNode(cur);
        if (enters(cur)) {
            // When the stack cannot grow, the node's children are skipped and the walk goes on
            // with its next sibling.
            if (open.push(cur)) {
                cur = cur->children;
                ++depth;
                continue;
            }
            // The subtree below goes unseen: a checker that said nothing
            // would claim it clean.
            ++errors;
            errMemory(XML_DOMAIN_CHECK, "walking the tree");
        }
        // Climbs until a node has a next sibling. For children a and c of top, with b under a: b
        // has no next, a is popped, and the walk goes on with c. At c the stack is empty, so it
        // ends without touching the siblings of top.
        while (!cur->next) {
            if (open.empty()) {
                depth = base;
                return;
            }
            cur = open.back();
            open.pop();
            --depth;
        }
        cur = cur->next;
    }
}

void dumpDocument(Walk &w, xmlDoc *doc) {
    w.documentHead(doc);
    // documentHead has already reported a null document or a wrong type. The children of such a
    // record must not be followed.
    if (!doc || (doc->type != XML_DOCUMENT_NODE && doc->type != XML_HTML_DOCUMENT_NODE)) return;
    ++w.depth;
    for (xmlNode *c = doc->children; c; c = c->next) w.subtree(c);
    --w.depth;
}

// Carries the walk through the untyped data pointer of xmlHashScan.
struct EntityScan {
    Walk *w;
};

// Called by xmlHashScan once for each entry of an entity table; the entry's key is not used, since
// the entity holds its own name.
void dumpEntity(void *payload, void *data, const xmlChar *) {
    auto *e = static_cast<xmlEntity *>(payload);
    Walk &w = *static_cast<EntityScan *>(data)->w;
    if (!e) {
        w.puts("Entity is NULL");
        return;
    }
    w.node = e;
    w.print("%s : ", cs(e->name));
    switch (e->entityType) {
        case XML_ENT_INTERNAL_GENERAL: w.puts("INTERNAL GENERAL, "); break;
        case XML_ENT_EXTERNAL_PARSED: w.puts("EXTERNAL PARSED, "); break;
        case XML_ENT_EXTERNAL_UNPARSED: w.puts("EXTERNAL UNPARSED, "); break;
        case XML_ENT_INTERNAL_PARAMETER: w.puts("INTERNAL PARAMETER, "); break;
        case XML_ENT_EXTERNAL_PARAMETER: w.puts("EXTERNAL PARAMETER, "); break;
        default: w.errorInt(kUnknownEntity, "Unknown entity type %d\n", static_cast<int>(e->entityType));
    }
    if (e->publicId) w.print("ID \"%s\"", cs(e->publicId));
    if (e->systemId) w.print("SYSTEM \"%s\"", cs(e->systemId));
    // Both the original text and the content are printed in full here, unlike the shortened
    // content in entityDetails.
    if (e->orig) w.print("\n orig \"%s\"", cs(e->orig));
    if (e->content) w.print("\n content \"%s\"", cs(e->content));
    w.puts("\n");
}

void dumpEntityTable(Walk &w, xmlDtd *dtd, const char *some, const char *none) {
    // A missing subset and a subset without a table give the same "none" line. A table that exists
    // but is empty prints just the heading.
    if (dtd && dtd->entities) {
        w.puts(some);
        EntityScan scan{&w};
        xmlHashScan(static_cast<xmlHashTable *>(dtd->entities), dumpEntity, &scan);
    } else {
        w.puts(none);
    }
}

}  // namespace

}  // namespace ostrel::diag

using ostrel::diag::Walk;

extern "C" {

// Writes the shortened form without a line break, to stdout if output is null.
void xmlDebugDumpString(FILE *output, const xmlChar *str) {
    Walk w(output, 0, false);
    w.string(str);
}

void xmlDebugDumpAttr(FILE *output, xmlAttrPtr attr, int depth) {
    if (!output) return;
    Walk w(output, depth, false);
    w.attr(attr);
}

// An empty list prints nothing, whereas xmlDebugDumpAttr reports a null attribute.
void xmlDebugDumpAttrList(FILE *output, xmlAttrPtr attr, int depth) {
    if (!output) return;
    Walk w(output, depth, false);
    for (; attr; attr = attr->next) w.attr(attr);
}

// Shows the node without its children; xmlDebugDumpNode shows those too.
void xmlDebugDumpOneNode(FILE *output, xmlNodePtr node, int depth) {
    if (!output) return;
    Walk w(output, depth, false);
    w.oneNode(node);
}

void xmlDebugDumpNode(FILE *output, xmlNodePtr node, int depth) {
    Walk w(output, depth, false);
    w.subtree(node);
}

// Starts at the given node and goes on to its following siblings, each with its subtree. Earlier
// siblings are not shown.
void xmlDebugDumpNodeList(FILE *output, xmlNodePtr node, int depth) {
    Walk w(output, depth, false);
    for (; node; node = node->next) w.subtree(node);
}

void xmlDebugDumpDocumentHead(FILE *output, xmlDocPtr doc) {
    Walk w(output, 0, false);
    w.options = ostrel::diag::kAnnotateText;
    w.documentHead(doc);
}

void xmlDebugDumpDocument(FILE *output, xmlDocPtr doc) {
    Walk w(output, 0, false);
    w.options = ostrel::diag::kAnnotateText;
    ostrel::diag::dumpDocument(w, doc);
}

void xmlDebugDumpDTD(FILE *output, xmlDtdPtr dtd) {
    Walk w(output, 0, false);
    w.options = ostrel::diag::kAnnotateText;
    if (!dtd) {
        w.puts("DTD is NULL\n");
        return;
    }
    w.dtdLine(dtd);
    // dtdLine has reported the wrong type; the links and children of such a record are not
    // examined.
    if (dtd->type != XML_DTD_NODE) return;
    w.commonChecks(reinterpret_cast<xmlNode *>(dtd));
    if (!dtd->children) {
        w.puts("    DTD is empty\n");
        return;
    }
    // The declarations are printed one level below the DTD line.
    w.depth = 1;
    for (xmlNode *c = dtd->children; c; c = c->next) w.subtree(c);
}

void xmlDebugDumpEntities(FILE *output, xmlDocPtr doc) {
    if (!output) return;
    Walk w(output, 0, false);
    // Only the heading line is wanted, so the version, encoding and other fields of documentHead
    // are not printed.
    w.documentLine(doc);
    if (!doc) return;
    ostrel::diag::dumpEntityTable(w, doc->intSubset, "Entities in internal subset\n",
                                  "No entities in internal subset\n");
    ostrel::diag::dumpEntityTable(w, doc->extSubset, "Entities in external subset\n",
                                  "No entities in external subset\n");
}

// Returns the number of errors found, 0 for a null document. Details are raised as error records
// by Walk::error; output receives little more than the notes about nodes without a document.
int xmlDebugCheckDocument(FILE *output, xmlDocPtr doc) {
    Walk w(output, 0, true);
    ostrel::diag::dumpDocument(w, doc);
    return w.errors;
}

int xmlLsCountNode(xmlNodePtr node) {
    if (!node) return 0;
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE: {
            // Direct children only; for an attribute these are the nodes of its value.
            int n = 0;
            for (xmlNode *c = node->children; c; c = c->next) ++n;
            return n;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            // A length in bytes, not characters: a two-byte UTF-8 letter counts as 2.
            return node->content ? static_cast<int>(std::strlen(reinterpret_cast<const char *>(node->content))) : 0;
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE:
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_NOTATION_NODE:
        case XML_DTD_NODE:
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
        case XML_NAMESPACE_DECL:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END:
            // These kinds count as one item whatever they hold.
            return 1;
        default:
            return 0;
    }
}

// Writes one line in the style of a directory listing: a letter for the kind, two flags, the count
// from xmlLsCountNode and a name or text. An element with attributes, no namespace declarations
// and two children named item starts with "-a-", then shows 2 and the element's name.
void xmlLsOneNode(FILE *output, xmlNodePtr node) {
    FILE *out = output ? output : stdout;
    if (!node) {
        std::fputs("NULL\n", out);
        return;
    }
    char kind;
    switch (node->type) {
        case XML_ELEMENT_NODE: kind = '-'; break;
        case XML_ATTRIBUTE_NODE: kind = 'a'; break;
        case XML_TEXT_NODE: kind = 't'; break;
        case XML_CDATA_SECTION_NODE: kind = 'C'; break;
        case XML_ENTITY_REF_NODE: kind = 'e'; break;
        case XML_ENTITY_NODE: kind = 'E'; break;
        case XML_PI_NODE: kind = 'p'; break;
        case XML_COMMENT_NODE: kind = 'c'; break;
        case XML_DOCUMENT_NODE: kind = 'd'; break;
        case XML_DOCUMENT_TYPE_NODE: kind = 'T'; break;
        case XML_DOCUMENT_FRAG_NODE: kind = 'F'; break;
        case XML_NOTATION_NODE: kind = 'N'; break;
        case XML_HTML_DOCUMENT_NODE: kind = 'h'; break;
        case XML_NAMESPACE_DECL: kind = 'n'; break;
        default: kind = '?'; break;
    }
    std::fputc(kind, out);
    // A namespace record gets no flag columns, so its line is two characters shorter before the
    // count.
    if (node->type != XML_NAMESPACE_DECL) {
        // Only elements carry attributes and declarations; other records
        // may use those fields for other things.
        bool element = node->type == XML_ELEMENT_NODE;
        std::fputc(element && node->properties ? 'a' : '-', out);
        std::fputc(element && node->nsDefs ? 'n' : '-', out);
    }
    std::fprintf(out, " %8d ", xmlLsCountNode(node));
    // Used just for string, which shortens and escapes names and text.
    Walk w(out, 0, false);
    switch (node->type) {
        case XML_ELEMENT_NODE:
            if (node->ns && node->ns->prefix) {
                w.string(node->ns->prefix);
                std::fputc(':', out);
            }
            w.string(node->name);
            break;
        case XML_TEXT_NODE:
            w.string(node->content);
            break;
        case XML_NAMESPACE_DECL: {
            // The record is really an xmlNs, so its fields are read after casting back. A missing
            // address prints as "(NULL)".
            auto *ns = reinterpret_cast<xmlNs *>(node);
            if (ns->prefix)
                std::fprintf(out, "%s -> %s", reinterpret_cast<const char *>(ns->prefix),
                             ns->href ? reinterpret_cast<const char *>(ns->href) : "(NULL)");
            else
                std::fprintf(out, "default -> %s", ns->href ? reinterpret_cast<const char *>(ns->href) : "(NULL)");
            break;
        }
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_NOTATION_NODE:
            break;
        // Attributes, processing instructions, entity references and the remaining kinds show
        // their name if they have one.
        default:
            if (node->name) w.string(node->name);
            break;
    }
    std::fputc('\n', out);
}

// Any non-zero value gives "True". The result is a constant string, not to be freed.
const char *xmlBoolToText(int boolval) { return boolval ? "True" : "False"; }

}  // extern "C"
