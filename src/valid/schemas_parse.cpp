// XML Schema documents into schema components: the parser contexts, the
// loading of the main document and of every document reached through
// import, include and redefine, and the parsing of each schema element
// into its component.  References stay QNames here; schemas_fixup.cpp
// resolves and checks them.
#include "valid/schemas_internal.hpp"

#include "core/error.hpp"
#include "text/xstr.hpp"

#include <ostrel/parser.h>
#include <ostrel/pattern.h>
#include <ostrel/regexp.h>
#include <ostrel/uri.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace ostrel::xsd {

// Error codes of the schema parser.
enum : int {
    // These numbers reach the caller through ctxt->err and the raised error, where a handler may
    // switch on them, so renumbering one changes what such a handler sees.
    kErrInternal = 3069,
    kErrNotDeterminist = 3070,
    kErrNoRoot = 1757,
    kErrParse = 3067,
    kErrSrcImport = 3082,
    kErrSrcInclude = 3050,
    kErrSrcRedefine = 3081,
    kErrImportSkipped = 3083,
    kErrImportFailed = 3084,
    kErrImportNamespace = 3064,
    kErrElemFormDefault = 1705,
    kErrAttrFormDefault = 1701,
    kErrAttrInvalidValue = 3037,
    kErrSrcResolve = 3004,
    kErrAttrNotAllowed = 3035,
    kErrAttrMissing = 3036,
    kErrContent = 3033,
    kErrMinOccurs = 3043,
    kErrMaxOccurs = 3044,
    kErrXmlns = 3056,
    kErrXsiNamespace = 3057,
    kErrSrcElement = 3011,
    kErrSrcAttribute = 3014,
    kErrSrcCt = 3071,
    kErrSrcSimpleType = 3031,
    kErrNotSchema = 3028,
    kErrFacetValue = 3038,
};

// ---------------------------------------------------------------------------
// Reporting.

static void raise(xmlSchemaParserCtxtPtr ctxt, int code, int level, xmlNodePtr node, const char *msg) {
    // A null ctxt is accepted: the report then goes out with no schema handler and nothing is
    // counted. With a context, level picks the warning or the error callback, while the structured
    // handler and the shared errCtxt are passed along in both cases.
    xmlStructuredErrorFunc serror = nullptr;
    xmlGenericErrorFunc channel = nullptr;
    void *data = nullptr;
    if (ctxt) {
        serror = ctxt->serror;
        channel = level == XML_LEVEL_WARNING ? ctxt->warning : ctxt->error;
        data = ctxt->errCtxt;
        // Warnings leave nberrors and err alone, which is why a schema with a skipped import can
        // still be built: xmlSchemaParse tests nberrors at the end. err keeps the code of the
        // latest error, not of the first.
        if (level != XML_LEVEL_WARNING) {
            ctxt->nberrors++;
            ctxt->err = code;
        }
    }
    // The finished text is handed over as the argument of "%s". Names and values copied from a
    // schema may contain percent signs, and these must not be read as conversions a second time.
    __xmlRaiseError(serror, channel, data, ctxt, node, XML_DOMAIN_SCHEMASP, code,
                    static_cast<xmlErrorLevel>(level), nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "%s", msg);
}

// Formats once into an allocated string and passes it to raise. If the formatting yields null, the
// bare format string is reported instead, so the error is still counted and its code still stored.
static void vreport(xmlSchemaParserCtxtPtr ctxt, int code, int level, xmlNodePtr node, const char *fmt,
                    va_list ap) {
    char *msg = formatMessage(fmt, ap);
    raise(ctxt, code, level, node, msg ? msg : fmt);
    if (msg) xmlFree(msg);
}

// Counts as an error and therefore makes the whole parse fail in the end, but it does not stop the
// parser. Parsing goes on so that further mistakes can be reported in the same run; the loops stop
// early on internalError, which this function leaves untouched.
void schemaError(xmlSchemaParserCtxtPtr ctxt, int code, xmlNodePtr node, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vreport(ctxt, code, XML_LEVEL_ERROR, node, fmt, ap);
    va_end(ap);
}

// For conditions that skip something without spoiling the schema, such as a document that cannot
// be located. The result of xmlSchemaParse does not depend on these reports.
void schemaWarning(xmlSchemaParserCtxtPtr ctxt, int code, xmlNodePtr node, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vreport(ctxt, code, XML_LEVEL_WARNING, node, fmt, ap);
    va_end(ap);
}

// Sets internalError besides counting the error, so DocParser::failed() turns true and the parsing
// loops wind down. It reports through the simple error channel, which needs no formatted message
// of its own. ctxt may be null, as when the context itself could not be allocated.
void schemaMemory(xmlSchemaParserCtxtPtr ctxt, const char *what) {
    if (ctxt) {
        ctxt->nberrors++;
        ctxt->err = XML_ERR_NO_MEMORY;
        ctxt->internalError = 1;
    }
    __xmlSimpleError(XML_DOMAIN_SCHEMASP, XML_ERR_NO_MEMORY, nullptr, nullptr, what);
}

// Marks the context before reporting, so that the component loops stop and xmlSchemaParse can add
// its closing message. where and what are joined into one text, as in "Internal error: where,
// what."
void schemaInternal(xmlSchemaParserCtxtPtr ctxt, const char *where, const char *what) {
    if (ctxt) ctxt->internalError = 1;
    schemaError(ctxt, kErrInternal, nullptr, "Internal error: %s, %s.\n", where, what);
}

// ---------------------------------------------------------------------------
// Ownership.

void *ownBlock(xmlSchemaParserCtxtPtr ctxt, size_t size, int tag, const char *what) {
    // Records the new block with the schema's data, which frees it in freeSchemaData. Callers
    // therefore just return on a later failure and must not free the block themselves. It needs
    // ctxt->schema to be set, which holds only while xmlSchemaParse runs.
    SchemaData *d = dataOf(ctxt->schema);
    void *p = xmlMalloc(size);
    if (!p) {
        schemaMemory(ctxt, what);
        return nullptr;
    }
    // The zero fill is relied on everywhere in this parser: lists start with no items, chains
    // start with null heads, and flags start at 0, so the parse methods set only what differs from
    // that.
    std::memset(p, 0, size);
    // If the block cannot be recorded nobody would own it, so it is freed here and the caller sees
    // the same null as for a failed allocation. The tag tells freeBlock which inner resources hang
    // from the block.
    if (!d->c.owned.push({p, tag})) {
        xmlFree(p);
        schemaMemory(ctxt, "growing item list");
        return nullptr;
    }
    return p;
}

// The list header is an owned block, while its items array is grown separately by listAdd; the
// list tag makes freeBlock release that array. The items themselves are borrowed.
xmlSchemaItemListPtr newList(xmlSchemaParserCtxtPtr ctxt) {
    return own<xmlSchemaItemList>(ctxt, kTagList, "allocating new item list");
}

// Appends a pointer without looking at it, so null is a legal item; parseImport stores one for an
// import without a namespace. On failure the list keeps its old array and count.
bool listAdd(xmlSchemaParserCtxtPtr ctxt, xmlSchemaItemListPtr list, void *item) {
    if (list->nbItems >= list->sizeItems) {
        // The capacity starts at 20 and then doubles: 20, 40, 80. Adding the 21st item finds
        // nbItems equal to sizeItems and moves the array to 40 slots.
        int n = list->sizeItems ? list->sizeItems * 2 : 20;
        void *p = xmlRealloc(list->items, static_cast<size_t>(n) * sizeof(void *));
        if (!p) {
            schemaMemory(ctxt, "growing item list");
            return false;
        }
        // The new pointer is stored only after the null test, since a failed realloc leaves the
        // old array valid and still owned by the list.
        list->items = static_cast<void **>(p);
        list->sizeItems = n;
    }
    list->items[list->nbItems++] = item;
    return true;
}

// Releases what hangs from a block, then the block. Pointers to other owned blocks, such as next
// links, child particles or annotations, are not followed, because those blocks stand in the owned
// list themselves and would be freed twice.
static void freeBlock(const OwnedBlock &b) {
    switch (b.tag) {
    case kTagPlain:
        break;
    case kTagList: {
        auto *l = static_cast<xmlSchemaItemListPtr>(b.p);
        if (l->items) xmlFree(l->items);
        break;
    }
    case kTagSelect: {
        auto *s = static_cast<xmlSchemaIDCSelectPtr>(b.p);
        if (s->xpathComp) xmlFreePattern(static_cast<xmlPatternPtr>(s->xpathComp));
        break;
    }
    case kTagBucket: {
        auto *bk = static_cast<xmlSchemaBucketPtr>(b.p);
        // A document handed in by the application stays with the application; preserveDoc marks
        // it. Documents read by readSchemaDoc are released here together with their bucket.
        if (bk->doc && !bk->preserveDoc) xmlFreeDoc(bk->doc);
        break;
    }
    case XML_XSD_KIND_SIMPLE:
    case XML_XSD_KIND_COMPLEX: {
        auto *t = static_cast<xmlSchemaTypePtr>(b.p);
        if (t->contentModel) xmlRegFreeRegexp(t->contentModel);
        break;
    }
    case XML_XSD_KIND_ELEMENT: {
        auto *e = static_cast<xmlSchemaElementDeclPtr>(b.p);
        if (e->defVal) xmlSchemaFreeValue(e->defVal);
        break;
    }
    case XML_XSD_KIND_ATTRIBUTE: {
        auto *a = static_cast<xmlSchemaAttributeDeclPtr>(b.p);
        if (a->defVal) xmlSchemaFreeValue(a->defVal);
        break;
    }
    case XML_XSD_KIND_ATTRIBUTE_USE: {
        auto *u = static_cast<xmlSchemaAttributeUsePtr>(b.p);
        if (u->defVal) xmlSchemaFreeValue(u->defVal);
        break;
    }
    case XML_XSD_KIND_FACET: {
        auto *f = static_cast<xmlSchemaFacetPtr>(b.p);
        if (f->val) xmlSchemaFreeValue(f->val);
        if (f->regexp) xmlRegFreeRegexp(f->regexp);
        break;
    }
    default:
        break;
    }
    xmlFree(b.p);
}

// Safe to call for a schema without internals. The data was built by placement new in memory from
// xmlMalloc, hence the explicit destructor call followed by xmlFree instead of delete. Clearing
// internals makes a second call do nothing.
void freeSchemaData(xmlSchemaPtr schema) {
    SchemaData *d = dataOf(schema);
    if (!d) return;
    // Buckets (and their documents) go last: components point into them.
    for (const OwnedBlock &b : d->c.owned)
        if (b.tag != kTagBucket) freeBlock(b);
    for (const OwnedBlock &b : d->c.owned)
        if (b.tag == kTagBucket) freeBlock(b);
    d->~SchemaData();
    xmlFree(d);
    schema->internals = nullptr;
}

// ---------------------------------------------------------------------------
// Names.

const xmlChar *intern(xmlSchemaParserCtxtPtr ctxt, const xmlChar *s) {
    // Equal strings give the same dictionary pointer, and the result lives as long as the
    // dictionary, so components can keep it without copying. Null passes through as null, which
    // callers use for an absent namespace.
    if (!s) return nullptr;
    const xmlChar *r = xmlDictLookup(ctxt->dict, s, -1);
    if (!r) schemaMemory(ctxt, "interning a name");
    return r;
}

// Writes the name as {namespace}local, or as the bare local name when ns is null: "urn:a" and
// "item" give "{urn:a}item". Output longer than n is cut by snprintf. The buffer is returned so
// that the call can stand inside an argument list.
const char *qnameText(char *buf, size_t n, const xmlChar *ns, const xmlChar *local) {
    if (ns)
        std::snprintf(buf, n, "{%s}%s", cs(ns),
                      local ? cs(local) : "(NULL)");
    else
        std::snprintf(buf, n, "%s", local ? cs(local) : "(NULL)");
    return buf;
}

// The three variety flags are tested in a fixed order. A type with none of them set, for instance
// one whose variety has not been worked out yet, is called just "simple type".
static const char *varietyWord(const xmlSchemaType *t) {
    if (t->flags & XML_XSD_TYPE_VARIETY_LIST) return "list type";
    if (t->flags & XML_XSD_TYPE_VARIETY_UNION) return "union type";
    if (t->flags & XML_XSD_TYPE_VARIETY_ATOMIC) return "atomic type";
    return "simple type";
}

// Turns a component pointer of unknown type into words for a message. buf must not overlap the
// item, and the returned pointer is buf itself, so it is valid as long as the caller's buffer.
const char *describe(char *buf, size_t n, const void *item) {
    char q[512];
    if (!item) {
        std::snprintf(buf, n, "(NULL)");
        return buf;
    }
    // Components are told apart by their first member, an int-sized kind. An item may be passed
    // here only if it starts with that member; a struct with another layout would be misread.
    int kind = *static_cast<const int *>(item);
    switch (kind) {
    case XML_XSD_KIND_BASIC: {
        auto *t = static_cast<const xmlSchemaType *>(item);
        // anyType is the built-in that counts as a complex type, so it is worded apart from the
        // simple built-ins.
        if (t->builtInType == XML_XSD_ANYTYPE)
            std::snprintf(buf, n, "complex type 'xs:%s'", t->name);
        else
            std::snprintf(buf, n, "%s 'xs:%s'", varietyWord(t), t->name);
        return buf;
    }
    case XML_XSD_KIND_SIMPLE:
    case XML_XSD_KIND_COMPLEX: {
        auto *t = static_cast<const xmlSchemaType *>(item);
        const char *w = kind == XML_XSD_KIND_COMPLEX ? "complex type" : varietyWord(t);
        // Only global types have a name to show. An anonymous type is described by its variety or
        // as a local complex type, without touching its null name.
        if (t->flags & XML_XSD_TYPE_GLOBAL)
            std::snprintf(buf, n, "%s '%s'", w, qnameText(q, sizeof(q), t->targetNamespace, t->name));
        else
            std::snprintf(buf, n, "local %s", w);
        return buf;
    }
    case XML_XSD_KIND_ELEMENT: {
        auto *e = static_cast<const xmlSchemaElementDecl *>(item);
        std::snprintf(buf, n, "element decl. '%s'", qnameText(q, sizeof(q), e->targetNamespace, e->name));
        return buf;
    }
    case XML_XSD_KIND_ATTRIBUTE: {
        auto *a = static_cast<const xmlSchemaAttributeDecl *>(item);
        std::snprintf(buf, n, "attribute decl. '%s'", qnameText(q, sizeof(q), a->targetNamespace, a->name));
        return buf;
    }
    case XML_XSD_KIND_ATTRIBUTE_USE: {
        auto *u = static_cast<const xmlSchemaAttributeUse *>(item);
        // Until references are resolved, the attrDecl slot may hold a QName reference in place of
        // a declaration. Testing the kind first keeps this code from reading a reference as if it
        // had the declaration's layout.
        if (u->attrDecl && u->attrDecl->type == XML_XSD_KIND_ATTRIBUTE)
            std::snprintf(buf, n, "attribute use '%s'",
                          qnameText(q, sizeof(q), u->attrDecl->targetNamespace, u->attrDecl->name));
        else
            std::snprintf(buf, n, "attribute use (unknown)");
        return buf;
    }
    case XML_XSD_KIND_GROUP: {
        auto *g = static_cast<const xmlSchemaModelGroupDef *>(item);
        std::snprintf(buf, n, "model group def. '%s'", qnameText(q, sizeof(q), g->targetNamespace, g->name));
        return buf;
    }
    case XML_XSD_KIND_ATTRIBUTEGROUP: {
        auto *g = static_cast<const xmlSchemaAttributeGroup *>(item);
        std::snprintf(buf, n, "attribute group definition '%s'",
                      qnameText(q, sizeof(q), g->targetNamespace, g->name));
        return buf;
    }
    case XML_XSD_KIND_NOTATION: {
        auto *no = static_cast<const xmlSchemaNotationDecl *>(item);
        std::snprintf(buf, n, "notation declaration '%s'", qnameText(q, sizeof(q), no->targetNamespace, no->name));
        return buf;
    }
    case XML_XSD_KIND_IDC_UNIQUE:
    case XML_XSD_KIND_IDC_KEY:
    case XML_XSD_KIND_IDC_KEYREF: {
        auto *c = static_cast<const xmlSchemaIdentityConstraint *>(item);
        const char *w = kind == XML_XSD_KIND_IDC_UNIQUE ? "unique" : kind == XML_XSD_KIND_IDC_KEY ? "key" : "keyRef";
        std::snprintf(buf, n, "%s '%s'", w, qnameText(q, sizeof(q), c->targetNamespace, c->name));
        return buf;
    }
    case XML_XSD_KIND_SEQUENCE: std::snprintf(buf, n, "model group (sequence)"); return buf;
    case XML_XSD_KIND_CHOICE: std::snprintf(buf, n, "model group (choice)"); return buf;
    case XML_XSD_KIND_ALL: std::snprintf(buf, n, "model group (all)"); return buf;
    case XML_XSD_KIND_PARTICLE: std::snprintf(buf, n, "particle"); return buf;
    case XML_XSD_KIND_ANY:
    case XML_XSD_KIND_ANY_ATTRIBUTE: {
        auto *w = static_cast<const xmlSchemaWildcard *>(item);
        const char *pc = w->processContents == 1 ? "skip" : w->processContents == 2 ? "lax"
                       : w->processContents == 3 ? "strict" : "invalid process contents";
        std::snprintf(buf, n, "%s wildcard", pc);
        return buf;
    }
    default:
        // The facet kinds are taken as one unbroken range and used as an index into the table, so
        // the twelve names must stay in the order of the enumerators. With minInclusive at index
        // 0, pattern is at 6 and minLength at 11.
        if (kind >= XML_XSD_KIND_FACET_MININCLUSIVE && kind <= XML_XSD_KIND_FACET_MINLENGTH) {
            static const char *kNames[] = {"minInclusive", "minExclusive", "maxInclusive", "maxExclusive",
                                           "totalDigits", "fractionDigits", "pattern", "enumeration",
                                           "whiteSpace", "length", "maxLength", "minLength"};
            std::snprintf(buf, n, "facet '%s'", kNames[kind - XML_XSD_KIND_FACET_MININCLUSIVE]);
            return buf;
        }
        std::snprintf(buf, n, "Not a schema component");
        return buf;
    }
}

}  // namespace ostrel::xsd

using namespace ostrel;
using namespace ostrel::xsd;

// ---------------------------------------------------------------------------
// Parser contexts.

static xmlSchemaParserCtxtPtr newParserCtxt() {
    // Gives a zeroed context with a dictionary of its own. The three public constructors add the
    // source to it: a location, a memory buffer or a parsed document.
    auto *c = allocZeroed<xmlSchemaParserCtxt>();
    if (!c) {
        schemaMemory(nullptr, "allocating schema parser context");
        return nullptr;
    }
    c->dict = xmlDictCreate();
    if (!c->dict) {
        xmlFree(c);
        schemaMemory(nullptr, "allocating schema parser context");
        return nullptr;
    }
    return c;
}

// The location is copied into the dictionary, so the caller's string may go away after the call.
// Nothing is read yet; a missing file shows up in xmlSchemaParse.
extern "C" xmlSchemaParserCtxtPtr xmlSchemaNewParserCtxt(const char *URL) {
    if (!URL) return nullptr;
    xmlSchemaParserCtxtPtr c = newParserCtxt();
    if (!c) return nullptr;
    c->URL = xmlDictLookup(c->dict, ux(URL), -1);
    if (!c->URL) {
        xmlSchemaFreeParserCtxt(c);
        return nullptr;
    }
    return c;
}

// The buffer is borrowed and not copied, so it must stay valid and unchanged until xmlSchemaParse
// has read it. An empty or negative size is refused with null.
extern "C" xmlSchemaParserCtxtPtr xmlSchemaNewMemParserCtxt(const char *buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    xmlSchemaParserCtxtPtr c = newParserCtxt();
    if (!c) return nullptr;
    c->buffer = buffer;
    c->size = size;
    return c;
}

extern "C" xmlSchemaParserCtxtPtr xmlSchemaNewDocParserCtxt(xmlDocPtr doc) {
    if (!doc) return nullptr;
    xmlSchemaParserCtxtPtr c = newParserCtxt();
    if (!c) return nullptr;
    c->doc = doc;
    // The document still belongs to the caller. This mark keeps xmlSchemaFreeParserCtxt from
    // freeing it, and xmlSchemaParse sets preserveDoc on the main bucket for the same reason.
    // Components point into its nodes, so it has to outlive the schema.
    c->preserve = 1;
    return c;
}

// Gives up the context's own reference to the dictionary. A schema parsed with this context holds
// another reference and stays usable after the context is gone.
extern "C" void xmlSchemaFreeParserCtxt(xmlSchemaParserCtxtPtr ctxt) {
    if (!ctxt) return;
    if (ctxt->doc && !ctxt->preserve) xmlFreeDoc(ctxt->doc);
    if (ctxt->dict) xmlDictFree(ctxt->dict);
    xmlFree(ctxt);
}

// Shares errCtxt with xmlSchemaSetParserStructuredErrors: whichever of the two is called last
// decides the user data that both kinds of handler receive.
extern "C" void xmlSchemaSetParserErrors(xmlSchemaParserCtxtPtr ctxt, xmlSchemaValidityErrorFunc err,
                                         xmlSchemaValidityWarningFunc warn, void *ctx) {
    if (!ctxt) return;
    ctxt->error = err;
    ctxt->warning = warn;
    ctxt->errCtxt = ctx;
}

// Sets the structured handler without clearing the plain callbacks, but replaces the user data
// they are called with.
extern "C" void xmlSchemaSetParserStructuredErrors(xmlSchemaParserCtxtPtr ctxt, xmlStructuredErrorFunc serror,
                                                   void *ctx) {
    if (!ctxt) return;
    ctxt->serror = serror;
    ctxt->errCtxt = ctx;
}

// Each output pointer may be null if the caller has no use for that value. The structured handler
// is not among the results.
extern "C" int xmlSchemaGetParserErrors(xmlSchemaParserCtxtPtr ctxt, xmlSchemaValidityErrorFunc *err,
                                        xmlSchemaValidityWarningFunc *warn, void **ctx) {
    if (!ctxt) return -1;
    if (err) *err = ctxt->error;
    if (warn) *warn = ctxt->warning;
    if (ctx) *ctx = ctxt->errCtxt;
    return 0;
}

// ---------------------------------------------------------------------------
// The document parser.

namespace {

// Lets null strings be printed through %s, which has no defined behaviour for a null pointer.
const char *S(const xmlChar *s) { return s ? cs(s) : "(NULL)"; }

// Matches by namespace and local name, so the prefix used in the document makes no difference. A
// null node is simply no match, which lets callers test the end of a child list without a separate
// check.
bool isXsdNode(const xmlNode *n, const char *name) {
    return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, XML_XSD_NAMESPACE) &&
           std::strcmp(cs(n->name), name) == 0;
}

// Null and empty strings count as blank, so a text node without content raises no content error.
bool isBlankText(const xmlChar *s) {
    for (; s && *s; s++)
        if (!isBlankByte(*s)) return false;
    return true;
}

// The parser of one schema document, over the construction context.
class DocParser {
public:
    // Both pointers are borrowed. One parser serves one document, and parseBucket creates it on
    // the stack for just that document, so nested inclusions each run with their own bucket and id
    // table.
    DocParser(xmlSchemaParserCtxtPtr ctxt, xmlSchemaBucketPtr bucket) : c_(ctxt), b_(bucket) {}
    // The table maps ids to document nodes that belong to the document, hence no deallocator for
    // the entries.
    ~DocParser() {
        if (ids_) xmlHashFree(ids_, nullptr);
    }
    DocParser(const DocParser &) = delete;
    DocParser &operator=(const DocParser &) = delete;

    // The result tells whether parsing could go on, not whether the document was valid: it is
    // false only after an internal or memory failure. Plain schema errors show in the context's
    // nberrors.
    bool parseSchema(xmlNodePtr root);
    // With a null target the children are parsed for their errors and no redefinition is recorded.
    bool parseRedefineChildren(xmlNodePtr redefine, xmlSchemaBucketPtr target);

private:
    xmlSchemaParserCtxtPtr c_;
    xmlSchemaBucketPtr b_;
    xmlHashTablePtr ids_ = nullptr;  // id values of this document: xs:ID, unique
    // While this is set, registerGlobal reports success without listing the item in the bucket, so
    // the components do not become globals of the document.
    bool noRegister_ = false;        // components parsed for their syntax only

    // True after schemaMemory or schemaInternal has run. Ordinary schema errors do not count here,
    // so the loops carry on past them and collect more reports.
    bool failed() const { return c_->internalError != 0; }
    // The effective namespace. For a chameleon document this is the namespace of the including
    // schema, while origTargetNamespace stays null.
    const xmlChar *tns() const { return b_->targetNamespace; }

    // ---- children iteration: element children only; non-blank text is a
    // content error reported once by the caller's check.
    static xmlNodePtr firstElem(xmlNodePtr n, bool *text) {
        // The text flag is set but not cleared here, so one variable can gather stray text over a
        // whole walk and lead to a single report. Comments and processing instructions are passed
        // over in silence. A null text pointer turns the check off.
        for (; n; n = n->next) {
            if (n->type == XML_ELEMENT_NODE) return n;
            if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && !isBlankText(n->content) && text)
                *text = true;
        }
        return nullptr;
    }
    // Accepts null, so a caller may step on after a child that was missing. Text behind the last
    // element is noticed only when the walk is carried to the end of the siblings.
    static xmlNodePtr nextElem(xmlNodePtr n, bool *text) { return n ? firstElem(n->next, text) : nullptr; }

    // expected is shown to the user as the content model, in the notation of the schema
    // recommendation. The node named is the one passed, so callers choose between the parent and
    // the offending child.
    void contentError(xmlNodePtr node, const char *expected) {
        char q[256];
        schemaError(c_, kErrContent, node, "%s: The content is not valid. Expected is %s.\n",
                    elemDesc(q, sizeof(q), node), expected);
    }

    // Uses an inner buffer of 200 bytes for the name; a longer one is cut. The result has the form
    // Element '{namespace}local'.
    static const char *elemDesc(char *buf, size_t n, xmlNodePtr node) {
        char q[200];
        std::snprintf(buf, n, "Element '%s'",
                      qnameText(q, sizeof(q), node->ns ? node->ns->href : nullptr, node->name));
        return buf;
    }

    // ---- attributes
    xmlAttrPtr findAttr(xmlNodePtr node, const char *name) {
        // Looks for an attribute without a namespace. It answers whether the attribute was written
        // at all, which attr and its relatives cannot tell once they have turned an invalid value
        // into null.
        for (xmlAttrPtr a = node->properties; a; a = a->next)
            if (!a->ns && std::strcmp(cs(a->name), name) == 0) return a;
        return nullptr;
    }
    // The attribute's value, interned; NULL when absent.
    const xmlChar *attr(xmlNodePtr node, const char *name) {
        // Distinguishes absent from empty: no attribute gives null, while an attribute with no
        // content gives the interned empty string. The value is taken as it stands, including
        // leading and trailing blanks.
        xmlAttrPtr a = findAttr(node, name);
        if (!a) return nullptr;
        xmlChar *v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
        if (!v) return intern(c_, ux(""));
        const xmlChar *r = intern(c_, v);
        xmlFree(v);
        return r;
    }
    // As attr, whitespace collapsed.
    const xmlChar *attrCollapsed(xmlNodePtr node, const char *name) {
        const xmlChar *v = attr(node, name);
        if (!v) return nullptr;
        // The collapse function returns null when it has nothing to hand back as a new string, and
        // the interned original is then used. Otherwise the collapsed copy is interned and the
        // temporary freed, so the result has the same lifetime either way.
        xmlChar *c = xmlSchemaCollapseString(v);
        if (!c) return v;
        const xmlChar *r = intern(c_, c);
        xmlFree(c);
        return r;
    }

    void attrError(xmlNodePtr node, const char *name, int code, const char *fmt, const char *a1 = "",
                   const char *a2 = "") {
        char q[256], m[512];
        std::snprintf(m, sizeof(m), fmt, a1, a2);
        schemaError(c_, code, node, "%s, attribute '%s': %s", elemDesc(q, sizeof(q), node), name, m);
    }
    // Reports the value together with a description of the allowed ones. value may be null and is
    // then shown as a placeholder.
    void invalidValue(xmlNodePtr node, const char *name, const xmlChar *value, const char *expected) {
        char q[256];
        schemaError(c_, kErrAttrInvalidValue, node,
                    "%s, attribute '%s': The value '%s' is not valid. Expected is '%s'.\n",
                    elemDesc(q, sizeof(q), node), name, S(value), expected);
    }
    // For an attribute that was not written. Callers confirm this with findAttr first, so that a
    // present but invalid attribute, already reported by invalidValue, does not get a second and
    // misleading message.
    void requireAttr(xmlNodePtr node, const char *name) {
        char q[256];
        schemaError(c_, kErrAttrMissing, node, "%s: The attribute '%s' is required but missing.\n",
                    elemDesc(q, sizeof(q), node), name);
    }
    void exclusive(xmlNodePtr node, const char *a, const char *b) {
        char q[256];
        schemaError(c_, kErrSrcElement, node, "%s: The attributes '%s' and '%s' are mutually exclusive.\n",
                    elemDesc(q, sizeof(q), node), a, b);
    }

    // Every attribute must be in the list (no namespace) or in a foreign
    // namespace.
    void checkAttrs(xmlNodePtr node, std::initializer_list<const char *> allowed) {
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            bool ok;
            if (a->ns) {
                // Attributes from other namespaces are extension points and pass unchecked; one in
                // the schema namespace itself is refused, since the schema vocabulary defines its
                // attributes without a namespace.
                ok = !xmlStrEqual(a->ns->href, XML_XSD_NAMESPACE);
            } else {
                ok = false;
                for (const char *n : allowed)
                    if (std::strcmp(n, cs(a->name)) == 0) ok = true;
            }
            // xml:lang is accepted on every schema element because of its foreign namespace, but
            // its value is still held to the built-in language type.
            if (ok && a->ns && xmlStrEqual(a->ns->href, ux("http://www.w3.org/XML/1998/namespace")) &&
                xmlStrEqual(a->name, ux("lang"))) {
                xmlChar *v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
                if (xmlSchemaValidatePredefinedType(xmlSchemaGetBuiltInType(XML_XSD_LANGUAGE), v, nullptr) != 0)
                    invalidValue(node, "xml:lang", v, "xs:language");
                if (v) xmlFree(v);
            }
            if (ok && !a->ns) {
                const char *n = cs(a->name);
                // These attributes hold a URI whichever element carries them. The attribute
                // namespace is a URI on import alone: on a wildcard it may hold tokens such as
                // ##any, which parseWildcard checks itself.
                if (!std::strcmp(n, "targetNamespace") || !std::strcmp(n, "schemaLocation") ||
                    !std::strcmp(n, "source") || !std::strcmp(n, "system") ||
                    (!std::strcmp(n, "namespace") && isXsdNode(node, "import"))) {
                    const xmlChar *v = attr(node, n);
                    if (v && xmlSchemaValidatePredefinedType(xmlSchemaGetBuiltInType(XML_XSD_ANYURI), v, nullptr) != 0)
                        invalidValue(node, n, v, "xs:anyURI");
                }
            }
            if (!ok) {
                char q[256], an[256];
                schemaError(c_, kErrAttrNotAllowed, node, "%s, attribute '%s': The attribute '%s' is not allowed.\n",
                            elemDesc(q, sizeof(q), node),
                            qnameText(an, sizeof(an), a->ns ? a->ns->href : nullptr, a->name),
                            cs(a->name));
            }
        }
        // Calling checkAttrs thus also claims the element's id. Running it twice on one element
        // would make the second run find the id of the first and report it as a duplicate.
        checkId(node);
    }
    // Enforces that an id is an NCName and occurs once in the document. The table belongs to this
    // parser, so two schema documents may use the same id.
    void checkId(xmlNodePtr node) {
        const xmlChar *id = attrCollapsed(node, "id");
        if (!id) return;
        if (xmlValidateNCName(id, 0) != 0) {
            invalidValue(node, "id", id, "xs:ID");
            return;
        }
        // Created at the first id, since many documents have none. It shares the context's
        // dictionary, in which the ids are already interned.
        if (!ids_ && !(ids_ = xmlHashCreateDict(10, c_->dict))) {
            schemaMemory(c_, "allocating the table of ids");
            return;
        }
        if (xmlHashLookup(ids_, id)) {
            char q[256];
            schemaError(c_, kErrAttrInvalidValue, node, "%s, attribute 'id': The value '%s' of the attribute 'id' is not unique in the document.\n",
                        elemDesc(q, sizeof(q), node), S(id));
            return;
        }
        if (xmlHashAddEntry(ids_, id, node) != 0) schemaMemory(c_, "adding an id");
    }

    // NCName-valued attribute (name).
    const xmlChar *ncnameAttr(xmlNodePtr node, const char *name) {
        // Returns null both for a missing attribute and for an invalid one, but reports only the
        // invalid one. That is why callers follow up with findAttr before they complain about a
        // missing name.
        const xmlChar *v = attrCollapsed(node, name);
        if (v && xmlValidateNCName(v, 0) != 0) {
            invalidValue(node, name, v, "xs:NCName");
            return nullptr;
        }
        return v;
    }

    // Accepts the four lexical forms of xs:boolean after whitespace is collapsed. A wrong value is
    // reported and then treated as absent, so parsing continues with def.
    bool boolAttr(xmlNodePtr node, const char *name, bool def) {
        const xmlChar *v = attrCollapsed(node, name);
        if (!v) return def;
        if (xmlStrEqual(v, ux("true")) || xmlStrEqual(v, ux("1"))) return true;
        if (xmlStrEqual(v, ux("false")) || xmlStrEqual(v, ux("0"))) return false;
        invalidValue(node, name, v, "xs:boolean");
        return def;
    }

    // Resolves a QName value in the scope of node: the namespace (NULL for
    // none) and the local name.  Checks that the namespace may be
    // referenced from this document.
    bool qnameAttr(xmlNodePtr node, const char *name, const xmlChar **ns, const xmlChar **local) {
        *ns = nullptr;
        *local = nullptr;
        // Both outputs are cleared before the value is read, so they are null, not stale, if the
        // attribute is absent. A false result without a report means absent; the other failures
        // have been reported by resolveQName.
        const xmlChar *v = attrCollapsed(node, name);
        if (!v) return false;
        return resolveQName(node, name, v, ns, local);
    }

    // v must be an interned string: for a name without a prefix the same pointer is handed out as
    // the local name and kept in components. parseSimpleType interns each memberTypes token for
    // this reason before it frees the token.
    bool resolveQName(xmlNodePtr node, const char *attrName, const xmlChar *v, const xmlChar **ns,
                      const xmlChar **local) {
        if (xmlValidateQName(v, 0) != 0) {
            invalidValue(node, attrName, v, "xs:QName");
            return false;
        }
        // For "xs:string" the colon is at index 2, so the prefix is "xs" and the local name
        // "string". The prefix needs a copy because the namespace search wants a terminated
        // string.
        const xmlChar *colon = xmlStrchr(v, ':');
        xmlNsPtr nsRec;
        if (colon) {
            xmlChar *prefix = xmlStrndup(v, static_cast<int>(colon - v));
            if (!prefix) {
                schemaMemory(c_, "resolving a QName");
                return false;
            }
            // The search starts at the element that carries the attribute, since declarations in
            // scope there may differ from those on the schema element.
            nsRec = xmlSearchNs(node->doc, node, prefix);
            xmlFree(prefix);
            if (!nsRec) {
                char q[256];
                schemaError(c_, kErrSrcResolve, node,
                            "%s, attribute '%s': The value '%s' of simple type 'xs:QName' has no corresponding "
                            "namespace declaration in scope.\n",
                            elemDesc(q, sizeof(q), node), attrName, S(v));
                return false;
            }
            *local = intern(c_, colon + 1);
        } else {
            // A name without a prefix takes the default namespace, if one is in scope, and
            // otherwise has none. Unlike attribute names in an instance, QName values do use the
            // default namespace.
            nsRec = xmlSearchNs(node->doc, node, nullptr);
            *local = v;
        }
        *ns = nsRec && nsRec->href && nsRec->href[0] ? intern(c_, nsRec->href) : nullptr;
        // In a chameleon document, names without a namespace mean the components of that document,
        // which have moved into the including schema's namespace. Without this step its own
        // references would look for components in no namespace.
        if (!*ns && b_->chameleon) *ns = tns();
        return *local && checkImported(node, attrName, *ns);
    }

    // A document may refer to its own namespace, to the schema namespace and to what it imports
    // itself. Imports made by an including or included document do not count, because the list
    // comes from this parser's bucket.
    bool checkImported(xmlNodePtr node, const char *attrName, const xmlChar *ns) {
        if (xmlStrEqual(ns, tns()) || xmlStrEqual(ns, XML_XSD_NAMESPACE)) return true;
        if (!ns && !tns()) return true;
        xmlSchemaItemListPtr imp = b_->imports;
        // An import without a namespace attribute is stored as a null entry, and xmlStrEqual
        // treats two nulls as equal, so a reference to a component in no namespace finds it.
        for (int i = 0; imp && i < imp->nbItems; i++)
            if (xmlStrEqual(static_cast<const xmlChar *>(imp->items[i]), ns)) return true;
        // The XML namespace is always there.
        if (xmlStrEqual(ns, ux("http://www.w3.org/XML/1998/namespace"))) return true;
        char q[256];
        if (ns)
            schemaError(c_, kErrSrcResolve, node,
                        "%s, attribute '%s': References from this schema to components in the namespace '%s' are "
                        "not allowed, since not indicated by an import statement.\n",
                        elemDesc(q, sizeof(q), node), attrName, S(ns));
        else
            schemaError(c_, kErrSrcResolve, node,
                        "%s, attribute '%s': References from this schema to components in no namespace are not "
                        "allowed, since not indicated by an import statement.\n",
                        elemDesc(q, sizeof(q), node), attrName);
        return false;
    }

    // minOccurs / maxOccurs.
    int occursAttr(xmlNodePtr node, const char *name, int def, bool allowUnbounded, int limit,
                   const char *limitText) {
        // limit is the highest allowed number, or negative for no limit. With a limit, limitText
        // must be given because it goes into the message; without one it may be null. After an
        // invalid value the default is returned, so the caller needs no error path.
        const xmlChar *v = attrCollapsed(node, name);
        if (!v) return def;
        const char *expected = "(xs:nonNegativeInteger | unbounded)";
        // Where a limit applies, as inside xs:all, "unbounded" is an error even though the
        // attribute would otherwise permit it.
        if (allowUnbounded && xmlStrEqual(v, ux("unbounded"))) {
            if (limit >= 0) {
                invalidValue(node, name, v, limitText);
                return def;
            }
            return XML_XSD_UNBOUNDED;
        }
        const xmlChar *p = v;
        long long n = 0;
        if (!*p) {
            invalidValue(node, name, v, limit >= 0 ? limitText : expected);
            return def;
        }
        if (*p == '+') p++;
        for (; *p; p++) {
            if (*p < '0' || *p > '9') {
                invalidValue(node, name, v, limit >= 0 ? limitText : expected);
                return def;
            }
            // Stops adding digits once n has reached the int range, so n stays far below overflow
            // of long long while the remaining characters are still checked to be digits.
            // "3000000000" grows to 3000000000 and is then cut to 2147483647.
            if (n < std::numeric_limits<int>::max()) n = n * 10 + (*p - '0');
        }
        if (n > std::numeric_limits<int>::max()) n = std::numeric_limits<int>::max();
        if (limit >= 0 && n > limit) {
            invalidValue(node, name, v, limitText);
            return def;
        }
        return static_cast<int>(n);
    }

    // Returns false when both are 0 and the particle is to be dropped.
    bool checkOccurs(xmlNodePtr node, int minO, int maxO) {
        // The pair 0 and 0 is legal and means that the particle is absent. In the error cases the
        // result is true, so the particle is kept and the component tree stays complete; the
        // counted error makes the parse fail anyway.
        if (minO == 0 && maxO == 0) return false;
        char q[256];
        // Reached with a maximum of 0 only when the minimum is above 0, for example minOccurs="2"
        // maxOccurs="0". The second test covers pairs such as 3 and 2.
        if (maxO < 1)
            schemaError(c_, kErrMaxOccurs, node,
                        "%s, attribute 'maxOccurs': The value must be greater than or equal to 1.\n",
                        elemDesc(q, sizeof(q), node));
        else if (minO > maxO)
            schemaError(c_, kErrMinOccurs, node,
                        "%s, attribute 'minOccurs': The value must not be greater than the value of 'maxOccurs'.\n",
                        elemDesc(q, sizeof(q), node));
        return true;
    }

    // block / final lists.
    int derivationSet(xmlNodePtr node, const char *name, int def, int flagExt, int flagRes, int flagSub,
                      int flagList, int flagUnion, const char *expected) {
        // def applies only when the attribute is absent. block="" is present and yields 0, which
        // is how a declaration opts out of the schema's blockDefault. A flag of 0 means that the
        // keyword is not allowed for this attribute.
        const xmlChar *v = attr(node, name);
        if (!v) return def;
        int all = flagExt | flagRes | flagSub | flagList | flagUnion;
        xmlChar *c = xmlSchemaCollapseString(v);
        const xmlChar *s = c ? c : v;
        int flags = 0;
        bool bad = false;
        // "#all" stands for the flags that this attribute supports, so the same word gives a
        // different set for a simple type than for an element. It is not recognised inside a list.
        if (xmlStrEqual(s, ux("#all"))) {
            flags = all;
        } else {
            const xmlChar *p = s;
            while (*p) {
                const xmlChar *e = p;
                while (*e && *e != ' ') e++;
                // The value is collapsed, so single blanks separate the words. For "extension
                // restriction" the first token has length 9, p then moves to index 10, and the
                // second token has length 11. Comparing lengths first keeps a mere prefix from
                // matching.
                size_t n = static_cast<size_t>(e - p);
                auto is = [&](const char *w) { return std::strlen(w) == n && std::memcmp(w, p, n) == 0; };
                // A keyword whose flag is 0 falls through the whole chain and ends as bad, just
                // like an unknown word. One bad word discards the set and brings back the default.
                if (is("extension") && flagExt) flags |= flagExt;
                else if (is("restriction") && flagRes) flags |= flagRes;
                else if (is("substitution") && flagSub) flags |= flagSub;
                else if (is("list") && flagList) flags |= flagList;
                else if (is("union") && flagUnion) flags |= flagUnion;
                else bad = true;
                p = *e ? e + 1 : e;
            }
        }
        if (c) xmlFree(c);
        if (bad) {
            invalidValue(node, name, v, expected);
            return def;
        }
        return flags;
    }

    // def comes from elementFormDefault or attributeFormDefault of the document; the form
    // attribute of the declaration overrides it in either direction.
    bool formQualified(xmlNodePtr node, bool def) {
        const xmlChar *v = attrCollapsed(node, "form");
        if (!v) return def;
        if (xmlStrEqual(v, ux("qualified"))) return true;
        if (xmlStrEqual(v, ux("unqualified"))) return false;
        invalidValue(node, "form", v, "(qualified | unqualified)");
        return def;
    }

    // ---- components
    xmlSchemaAnnotPtr parseAnnotation(xmlNodePtr node);
    xmlNodePtr skipAnnotation(xmlNodePtr child, bool *text, xmlSchemaAnnotPtr *annot);
    bool registerGlobal(void *item);
    bool addLocal(void *item);

    xmlSchemaElementDeclPtr newElement(xmlNodePtr node, const xmlChar *name, const xmlChar *ns);
    xmlSchemaElementDeclPtr parseGlobalElement(xmlNodePtr node);
    xmlSchemaParticlePtr parseLocalElement(xmlNodePtr node, bool inAll);
    bool parseElementContent(xmlNodePtr node, xmlSchemaElementDeclPtr decl);
    xmlSchemaIdentityConstraintPtr parseIDC(xmlNodePtr node, int kind);
    xmlSchemaIDCSelectPtr parseSelector(xmlNodePtr node, bool field);

    xmlSchemaAttributeDeclPtr parseGlobalAttribute(xmlNodePtr node);
    void *parseLocalAttribute(xmlNodePtr node, bool inAttrGroup);
    bool parseAttributeType(xmlNodePtr node, xmlSchemaAttributeDeclPtr decl);
    xmlSchemaAttributeGroupPtr parseAttributeGroupDef(xmlNodePtr node);
    xmlNodePtr parseAttrDecls(xmlNodePtr child, bool *text, xmlSchemaItemListPtr *uses,
                              xmlSchemaWildcardPtr *wildcard, bool inAttrGroup);
    xmlSchemaWildcardPtr parseWildcard(xmlNodePtr node, int kind);

    xmlSchemaTypePtr newType(int kind, xmlNodePtr node, const xmlChar *name);
    xmlSchemaTypePtr parseSimpleType(xmlNodePtr node, bool global);
    xmlSchemaTypePtr parseComplexType(xmlNodePtr node, bool global);
    bool parseSimpleRestriction(xmlNodePtr node, xmlSchemaTypePtr type, bool inSimpleContent);
    bool parseFacets(xmlNodePtr child, bool *text, xmlSchemaTypePtr type, xmlNodePtr *rest);
    bool parseDerivation(xmlNodePtr node, xmlSchemaTypePtr type, bool simpleContent);

    xmlSchemaModelGroupDefPtr parseGroupDef(xmlNodePtr node);
    xmlSchemaParticlePtr parseGroupRef(xmlNodePtr node);
    xmlSchemaParticlePtr parseModelGroup(xmlNodePtr node, int kind, bool topOfGroupDef);
    xmlSchemaParticlePtr parseParticleChild(xmlNodePtr child, bool inAll);
    xmlSchemaParticlePtr newParticle(xmlNodePtr node, int minO, int maxO, void *term);
    xmlSchemaQNameRefPtr newRef(xmlNodePtr node, int kind, const xmlChar *ns, const xmlChar *local);

    xmlSchemaNotationDeclPtr parseNotation(xmlNodePtr node);

    bool parseInclusion(xmlNodePtr node, int kind);
    bool parseImport(xmlNodePtr node);
};

}  // namespace

// Loading documents.
namespace ostrel::xsd {

// Reads a document from memory if buffer is given, otherwise from location. Null means failure,
// and ioFailure separates a file that could not be read from one that could not be parsed; callers
// turn the first into a warning for include, redefine and import. The caller owns the document
// until it is stored in a bucket.
static xmlDocPtr readSchemaDoc(xmlSchemaParserCtxtPtr ctxt, const xmlChar *location, const char *buffer, int size,
                               bool *ioFailure) {
    *ioFailure = false;
    xmlParserCtxtPtr p = xmlNewParserCtxt();
    if (!p) {
        schemaMemory(ctxt, "allocating a parser context");
        return nullptr;
    }
    // Names of the schema documents share the schema's dictionary.
    if (p->dict) xmlDictFree(p->dict);
    // The parser's own dictionary is dropped before the shared one takes its place. The extra
    // reference balances the release done when the parser context is freed; without it the
    // schema's dictionary would lose a reference with each document.
    p->dict = ctxt->dict;
    xmlDictReference(ctxt->dict);
    // The last error is inspected after the read, so an older I/O error must be cleared first or a
    // parse failure could be mistaken for a missing file.
    xmlResetLastError();
    xmlDocPtr doc;
    if (buffer)
        doc = xmlCtxtReadMemory(p, buffer, size, nullptr, nullptr, XML_PARSE_SUBST_ENTITIES);
    else
        doc = xmlCtxtReadFile(p, cs(location), nullptr, XML_PARSE_SUBST_ENTITIES);
    if (!doc) {
        xmlErrorPtr e = xmlGetLastError();
        if (!buffer && e && e->domain == XML_DOMAIN_IO) *ioFailure = true;
    } else if (!p->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(p);
    // A memory document has no location, and this name fills the place in messages that print the
    // document's URL.
    if (doc && buffer && !doc->url) doc->url = xmlStrdup(ux("in_memory_buffer"));
    return doc;
}

// Locations are compared as strings after they have been resolved against their base, so two
// references to one document meet only if they resolve to the same text. A bucket without a
// location, such as that of a memory schema, cannot be found this way.
static xmlSchemaBucketPtr findBucket(xmlSchemaParserCtxtPtr ctxt, const xmlChar *location) {
    if (!location) return nullptr;
    for (xmlSchemaBucketPtr b : dataOf(ctxt->schema)->c.buckets)
        if (xmlStrEqual(b->schemaLocation, location)) return b;
    return nullptr;
}

// kind is 0 for the main document, 1 for an import, 2 for an include and 3 for a redefine.
// location must be interned, since the bucket keeps the pointer. After a null result the document
// is still the caller's to free, because doc is set only after success.
static xmlSchemaBucketPtr newBucket(xmlSchemaParserCtxtPtr ctxt, int kind, const xmlChar *location) {
    auto *b = own<xmlSchemaBucket>(ctxt, kTagBucket, "allocating schema bucket");
    if (!b) return nullptr;
    b->type = kind;
    b->schemaLocation = location;
    b->globals = newList(ctxt);
    b->imports = newList(ctxt);
    b->redefines = newList(ctxt);
    if (!b->globals || !b->imports || !b->redefines) return nullptr;
    // The bucket is listed in two places: the construction data, where findBucket searches, and
    // the list in the schema itself. Listing it before its content is parsed lets a circular
    // reference find the document instead of loading it again.
    if (!dataOf(ctxt->schema)->c.buckets.push(b)) {
        schemaMemory(ctxt, "allocating schema relation");
        return nullptr;
    }
    if (!ctxt->schema->buckets) ctxt->schema->buckets = newList(ctxt);
    if (!ctxt->schema->buckets || !listAdd(ctxt, ctxt->schema->buckets, b)) return nullptr;
    return b;
}

// Reads the root of a loaded bucket: schema element, targetNamespace and
// the document defaults.
static xmlNodePtr bucketRoot(xmlSchemaParserCtxtPtr ctxt, xmlSchemaBucketPtr b) {
    // Called once for a freshly loaded document, before its components are parsed. It fills both
    // namespace fields; parseInclusion may afterwards replace targetNamespace for a chameleon
    // document, and a second call would undo that.
    xmlNodePtr root = xmlDocGetRootElement(b->doc);
    const char *url = b->doc->url ? cs(b->doc->url) : "(NULL)";
    if (!root) {
        schemaError(ctxt, kErrNotSchema, reinterpret_cast<xmlNodePtr>(b->doc),
                    "The document '%s' has no document element\n", url);
        return nullptr;
    }
    if (!isXsdNode(root, "schema")) {
        schemaError(ctxt, kErrNotSchema, root, "The XML document '%s' is not a schema document\n", url);
        return nullptr;
    }
    xmlChar *t = xmlGetNoNsProp(root, ux("targetNamespace"));
    if (t) {
        xmlChar *c = xmlSchemaCollapseString(t);
        // The value is collapsed before it is interned, so blanks around the namespace do not make
        // it differ from the one an import or include expects.
        b->origTargetNamespace = intern(ctxt, c ? c : t);
        if (c) xmlFree(c);
        xmlFree(t);
    }
    b->targetNamespace = b->origTargetNamespace;
    return root;
}

}  // namespace ostrel::xsd

namespace {

// ---------------------------------------------------------------------------
// Schema element.

bool DocParser::parseSchema(xmlNodePtr root) {
    checkAttrs(root, {"id", "targetNamespace", "elementFormDefault", "attributeFormDefault", "finalDefault",
                      "blockDefault", "version"});
    const xmlChar *tnsAttr = attr(root, "targetNamespace");
    if (tnsAttr && !tnsAttr[0]) {
        invalidValue(root, "targetNamespace", tnsAttr, "xs:anyURI (non-empty)");
    }
    const xmlChar *v = attrCollapsed(root, "elementFormDefault");
    if (v) {
        if (xmlStrEqual(v, ux("qualified"))) b_->flags |= XML_XSD_QUALIF_ELEM;
        else if (!xmlStrEqual(v, ux("unqualified"))) {
            char q[256];
            schemaError(c_, kErrElemFormDefault, root,
                        "%s, attribute 'elementFormDefault': The value '%s' is not valid. Expected is "
                        "'(qualified | unqualified)'.\n", elemDesc(q, sizeof(q), root), S(v));
        }
    }
    v = attrCollapsed(root, "attributeFormDefault");
    if (v) {
        if (xmlStrEqual(v, ux("qualified"))) b_->flags |= XML_XSD_QUALIF_ATTR;
        else if (!xmlStrEqual(v, ux("unqualified"))) {
            char q[256];
            schemaError(c_, kErrAttrFormDefault, root,
                        "%s, attribute 'attributeFormDefault': The value '%s' is not valid. Expected is "
                        "'(qualified | unqualified)'.\n", elemDesc(q, sizeof(q), root), S(v));
        }
    }
    // The document defaults are kept as bucket flags, and each declaration translates them into
    // its own flag set when it has no attribute of its own. They must be in place before the first
    // component is parsed.
    b_->flags |= derivationSet(root, "finalDefault", 0, XML_XSD_FINAL_DEFAULT_EXTENSION,
                               XML_XSD_FINAL_DEFAULT_RESTRICTION, 0, XML_XSD_FINAL_DEFAULT_LIST,
                               XML_XSD_FINAL_DEFAULT_UNION, "(#all | List of (extension | restriction | list | union))");
    b_->flags |= derivationSet(root, "blockDefault", 0, XML_XSD_BLOCK_DEFAULT_EXTENSION,
                               XML_XSD_BLOCK_DEFAULT_RESTRICTION, XML_XSD_BLOCK_DEFAULT_SUBSTITUTION, 0, 0,
                               "(#all | List of (extension | restriction | substitution))");
    // Only the main document sets the properties of the whole schema. Included and imported
    // documents keep their defaults in their own buckets.
    if (b_->type == 0) {
        c_->schema->flags = b_->flags;
        c_->schema->targetNamespace = tns();
        c_->schema->id = attr(root, "id");
        c_->schema->version = attr(root, "version");
    }

    const char *expected =
        "((include | import | redefine | annotation)*, (((simpleType | complexType | group | attributeGroup) | "
        "element | attribute | notation), annotation*)*)";
    // One text flag serves both loops, so stray text is reported once, after the last child,
    // however many pieces there are.
    bool text = false;
    xmlNodePtr child = firstElem(root->children, &text);
    // Inclusions and annotations first.
    for (; child && !failed(); child = nextElem(child, &text)) {
        // The results are not used here: a failed inclusion has counted its error already, and the
        // remaining children are still worth checking. The first child of another kind ends this
        // phase, and an include found after it is a content error in the second loop.
        if (isXsdNode(child, "include")) parseInclusion(child, 2);
        else if (isXsdNode(child, "redefine")) parseInclusion(child, 3);
        else if (isXsdNode(child, "import")) parseImport(child);
        else if (isXsdNode(child, "annotation")) {
            xmlSchemaAnnotPtr a = parseAnnotation(child);
            if (a && b_->type == 0 && !c_->schema->annot) c_->schema->annot = a;
        } else break;
    }
    for (; child && !failed(); child = nextElem(child, &text)) {
        if (isXsdNode(child, "element")) parseGlobalElement(child);
        else if (isXsdNode(child, "attribute")) parseGlobalAttribute(child);
        else if (isXsdNode(child, "simpleType")) parseSimpleType(child, true);
        else if (isXsdNode(child, "complexType")) parseComplexType(child, true);
        else if (isXsdNode(child, "group")) parseGroupDef(child);
        else if (isXsdNode(child, "attributeGroup")) parseAttributeGroupDef(child);
        else if (isXsdNode(child, "notation")) parseNotation(child);
        else if (isXsdNode(child, "annotation")) parseAnnotation(child);
        else {
            contentError(child, expected);
        }
    }
    if (text) contentError(root, expected);
    return !failed();
}

// Checks the structure but keeps only a pointer to the annotation node, so the content lives in
// the document. This is one reason why documents are freed after the components.
xmlSchemaAnnotPtr DocParser::parseAnnotation(xmlNodePtr node) {
    checkAttrs(node, {"id"});
    bool text = false;
    for (xmlNodePtr ch = firstElem(node->children, &text); ch; ch = nextElem(ch, &text)) {
        if (isXsdNode(ch, "appinfo")) {
            checkAttrs(ch, {"source"});
        } else if (isXsdNode(ch, "documentation")) {
            checkAttrs(ch, {"source"});
        } else {
            contentError(ch, "(appinfo | documentation)*");
        }
    }
    if (text) contentError(node, "(appinfo | documentation)*");
    auto *a = own<xmlSchemaAnnot>(c_, kTagPlain, "allocating annotation");
    if (a) a->content = node;
    return a;
}

// Skips an optional leading annotation; returns the next element child.
xmlNodePtr DocParser::skipAnnotation(xmlNodePtr child, bool *text, xmlSchemaAnnotPtr *annot) {
    // Used for the optional annotation at the head of a component. The annotation is checked even
    // if the caller passes null for annot and has no place to store it. A second annotation is
    // returned as the next child and ends as a content error at the caller.
    if (child && isXsdNode(child, "annotation")) {
        xmlSchemaAnnotPtr a = parseAnnotation(child);
        if (annot) *annot = a;
        return nextElem(child, text);
    }
    return child;
}

// Lists the item with the document it came from. Name tables are not touched here, so a duplicate
// name is not noticed at this point.
bool DocParser::registerGlobal(void *item) { return noRegister_ || listAdd(c_, b_->globals, item); }
// Puts a component on the schema-wide list of parsed components. Despite the name, global
// elements, attributes, types and groups are added as well; those are then also passed to
// registerGlobal.
bool DocParser::addLocal(void *item) {
    if (!dataOf(c_->schema)->c.locals.push(item)) {
        schemaMemory(c_, "growing item list");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Elements.

xmlSchemaElementDeclPtr DocParser::newElement(xmlNodePtr node, const xmlChar *name, const xmlChar *ns) {
    // Shared by global and local declarations. ns is the finished target namespace, null for an
    // unqualified local element, so the form attribute has to be evaluated before the call.
    auto *e = own<xmlSchemaElementDecl>(c_, XML_XSD_KIND_ELEMENT, "allocating element");
    if (!e) return nullptr;
    e->type = XML_XSD_KIND_ELEMENT;
    e->name = name;
    e->targetNamespace = ns;
    e->node = node;
    e->id = attr(node, "id");
    addLocal(e);
    return e;
}

// A global declaration without a usable name is dropped, since nothing could refer to it. Other
// mistakes are reported and the element is kept, so that its content gets checked too.
xmlSchemaElementDeclPtr DocParser::parseGlobalElement(xmlNodePtr node) {
    checkAttrs(node, {"id", "name", "type", "default", "fixed", "block", "nillable", "final", "abstract",
                      "substitutionGroup"});
    const xmlChar *name = ncnameAttr(node, "name");
    if (!name) {
        if (!findAttr(node, "name")) requireAttr(node, "name");
        return nullptr;
    }
    xmlSchemaElementDeclPtr e = newElement(node, name, tns());
    if (!e) return nullptr;
    e->flags |= XML_XSD_ELEM_GLOBAL | XML_XSD_ELEM_TOPLEVEL;
    int sf = b_->flags;
    // The document's finalDefault is mapped to element flags and serves as the default. With
    // finalDefault="extension list" an element without a final attribute gets just the extension
    // flag, because list has no meaning for elements.
    e->flags |= derivationSet(node, "final",
                              ((sf & XML_XSD_FINAL_DEFAULT_EXTENSION) ? XML_XSD_ELEM_FINAL_EXTENSION : 0) |
                                  ((sf & XML_XSD_FINAL_DEFAULT_RESTRICTION) ? XML_XSD_ELEM_FINAL_RESTRICTION : 0),
                              XML_XSD_ELEM_FINAL_EXTENSION, XML_XSD_ELEM_FINAL_RESTRICTION, 0, 0, 0,
                              "(#all | List of (extension | restriction))");
    if (boolAttr(node, "abstract", false)) e->flags |= XML_XSD_ELEM_ABSTRACT;
    const xmlChar *sns, *slocal;
    // The test for the attribute keeps the two pointers from being used when nothing was resolved.
    // The head element is remembered by name and namespace.
    if (findAttr(node, "substitutionGroup") && qnameAttr(node, "substitutionGroup", &sns, &slocal)) {
        e->substGroup = slocal;
        e->substGroupNs = sns;
    }
    parseElementContent(node, e);
    registerGlobal(e);
    return e;
}

// Attributes and children shared by global and local declarations.
bool DocParser::parseElementContent(xmlNodePtr node, xmlSchemaElementDeclPtr e) {
    int sf = b_->flags;
    // The block set falls back to the document's blockDefault, translated flag by flag. Unlike
    // final, it also knows substitution and applies to local elements too.
    e->flags |= derivationSet(node, "block",
                              ((sf & XML_XSD_BLOCK_DEFAULT_EXTENSION) ? XML_XSD_ELEM_BLOCK_EXTENSION : 0) |
                                  ((sf & XML_XSD_BLOCK_DEFAULT_RESTRICTION) ? XML_XSD_ELEM_BLOCK_RESTRICTION : 0) |
                                  ((sf & XML_XSD_BLOCK_DEFAULT_SUBSTITUTION) ? XML_XSD_ELEM_BLOCK_SUBSTITUTION : 0),
                              XML_XSD_ELEM_BLOCK_EXTENSION, XML_XSD_ELEM_BLOCK_RESTRICTION,
                              XML_XSD_ELEM_BLOCK_SUBSTITUTION, 0, 0,
                              "(#all | List of (extension | restriction | substitution))");
    if (boolAttr(node, "nillable", false)) e->flags |= XML_XSD_ELEM_NILLABLE;
    const xmlChar *def = attr(node, "default"), *fixed = attr(node, "fixed");
    // When both are present neither is stored, so the declaration ends up without a value
    // constraint and without the two flags that go with it.
    if (def && fixed) {
        exclusive(node, "default", "fixed");
    } else if (def) {
        e->value = def;
        e->flags |= XML_XSD_ELEM_DEFAULT;
    } else if (fixed) {
        e->value = fixed;
        e->flags |= XML_XSD_ELEM_FIXED;
    }
    const xmlChar *tns_, *tlocal;
    bool hasType = findAttr(node, "type") != nullptr;
    if (hasType && qnameAttr(node, "type", &tns_, &tlocal)) {
        e->namedType = tlocal;
        e->namedTypeNs = tns_;
    }
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &e->annot);
    const char *expected = "(annotation?, ((simpleType | complexType)?, (unique | key | keyref)*))";
    if (child && (isXsdNode(child, "complexType") || isXsdNode(child, "simpleType"))) {
        bool complex = isXsdNode(child, "complexType");
        // The inline type is parsed even if a type attribute is present, so that mistakes inside
        // it are reported as well. The clash has been counted, which is enough to reject the
        // schema.
        if (hasType) {
            char q[256];
            schemaError(c_, kErrSrcElement, node, "%s: The attribute 'type' and the <%s> child are mutually exclusive.\n",
                        elemDesc(q, sizeof(q), node), complex ? "complexType" : "simpleType");
        }
        e->subtypes = complex ? parseComplexType(child, false) : parseSimpleType(child, false);
        child = nextElem(child, &text);
    }
    // Identity constraints are chained through next in document order, with the head in e->idcs.
    // last avoids a walk along the chain and stays unchanged when a constraint fails to parse.
    xmlSchemaIdentityConstraintPtr last = nullptr;
    for (; child && !failed(); child = nextElem(child, &text)) {
        int kind = isXsdNode(child, "unique") ? XML_XSD_KIND_IDC_UNIQUE
                 : isXsdNode(child, "key") ? XML_XSD_KIND_IDC_KEY
                 : isXsdNode(child, "keyref") ? XML_XSD_KIND_IDC_KEYREF : 0;
        if (!kind) {
            contentError(child, expected);
            continue;
        }
        xmlSchemaIdentityConstraintPtr idc = parseIDC(child, kind);
        if (!idc) continue;
        if (last) last->next = idc;
        else e->idcs = idc;
        last = idc;
    }
    if (text) contentError(node, expected);
    return !failed();
}

xmlSchemaParticlePtr DocParser::parseLocalElement(xmlNodePtr node, bool inAll) {
    const char *limitMax = "Invalid value for maxOccurs (must be 0 or 1)";
    const char *limitMin = "Invalid value for minOccurs (must be 0 or 1)";
    // Inside xs:all an element may occur at most once, so the limit is 1; elsewhere -1 switches
    // the limit off. "unbounded" is accepted for the maximum only.
    int minO = occursAttr(node, "minOccurs", 1, false, inAll ? 1 : -1, limitMin);
    int maxO = occursAttr(node, "maxOccurs", 1, true, inAll ? 1 : -1, limitMax);
    // The answer is kept for later instead of returning at once: a declaration with both values 0
    // is still checked completely, and just its particle is left out of the model.
    bool keep = checkOccurs(node, minO, maxO);
    xmlAttrPtr refA = findAttr(node, "ref");
    xmlAttrPtr nameA = findAttr(node, "name");
    if (refA) {
        if (nameA) exclusive(node, "name", "ref");
        // A reference takes its properties from the global element, so type, default and the like
        // are refused. One message covers them, hence the break after the first hit. name is left
        // out of this test because the line above has reported it already.
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            if (a->ns) continue;
            const char *n = cs(a->name);
            if (std::strcmp(n, "ref") && std::strcmp(n, "minOccurs") && std::strcmp(n, "maxOccurs") &&
                std::strcmp(n, "id") && std::strcmp(n, "name")) {
                char q[256];
                schemaError(c_, kErrSrcElement, node,
                            "%s: Only the attributes 'minOccurs', 'maxOccurs' and 'id' are allowed in addition to "
                            "'ref'.\n", elemDesc(q, sizeof(q), node));
                break;
            }
        }
        // This branch does its own attribute check and does not call checkAttrs, so the id has to
        // be claimed separately.
        checkId(node);
        bool text = false;
        xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, nullptr);
        if (child || text) contentError(node, "(annotation?)");
        const xmlChar *ns, *local;
        // Null tells the caller to skip this child; parseModelGroup then continues with the next
        // one.
        if (!qnameAttr(node, "ref", &ns, &local)) return nullptr;
        xmlSchemaQNameRefPtr ref = newRef(node, XML_XSD_KIND_ELEMENT, ns, local);
        if (!ref || !keep) return nullptr;
        return newParticle(node, minO, maxO, ref);
    }
    checkAttrs(node, {"id", "name", "type", "default", "fixed", "block", "nillable", "minOccurs", "maxOccurs",
                      "form"});
    const xmlChar *name = ncnameAttr(node, "name");
    if (!name) {
        if (!nameA) {
            char q[256];
            schemaError(c_, kErrSrcElement, node, "%s: One of the attributes 'ref' or 'name' must be present.\n",
                        elemDesc(q, sizeof(q), node));
        }
        return nullptr;
    }
    // A qualified local element gets the target namespace and an unqualified one gets none. With
    // elementFormDefault="qualified" and form="unqualified" on the element, the namespace is null.
    bool qualified = formQualified(node, (b_->flags & XML_XSD_QUALIF_ELEM) != 0);
    xmlSchemaElementDeclPtr e = newElement(node, name, qualified ? tns() : nullptr);
    if (!e) return nullptr;
    parseElementContent(node, e);
    if (!keep) return nullptr;
    return newParticle(node, minO, maxO, e);
}

// Serves both selector and field, which differ in the XPath subset they allow; field chooses the
// compile mode. The block is owned under its own tag, so the compiled pattern is released with it.
xmlSchemaIDCSelectPtr DocParser::parseSelector(xmlNodePtr node, bool field) {
    checkAttrs(node, {"id", "xpath"});
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, nullptr);
    if (child || text) contentError(node, "(annotation?)");
    const xmlChar *xp = attr(node, "xpath");
    if (!xp) {
        requireAttr(node, "xpath");
        return nullptr;
    }
    auto *sel = own<xmlSchemaIDCSelect>(c_, kTagSelect, "allocating an identity-constraint definition");
    if (!sel) return nullptr;
    sel->xpath = xp;
    sel->node = node;
    // The in-scope namespaces of the element, as (name, prefix) pairs.
    xmlNsPtr *nsList = xmlGetNsList(node->doc, node);
    int count = 0;
    while (nsList && nsList[count]) count++;
    Vec<const xmlChar *> pairs;
    // Space for both pointers of each namespace plus a closing null pair is reserved up front: two
    // namespaces need 2 * 2 + 2 = 6 slots. That is why the results of the later pushes can be
    // ignored.
    bool ok = pairs.reserve(static_cast<size_t>(count) * 2 + 2);
    for (int i = 0; ok && i < count; i++) {
        (void)pairs.push(nsList[i]->href);
        (void)pairs.push(nsList[i]->prefix);
    }
    // Only the array from xmlGetNsList is freed. The namespace records, whose strings now stand in
    // pairs, belong to the document.
    if (nsList) xmlFree(nsList);
    if (!ok) {
        schemaMemory(c_, "compiling an XPath expression");
        return nullptr;
    }
    (void)pairs.push(nullptr);
    (void)pairs.push(nullptr);
    // The prefixes in the expression are resolved here, with the namespaces in scope at the
    // selector or field element. The pattern cannot be compiled later from the text alone.
    sel->xpathComp = xmlPatterncompile(xp, c_->dict, field ? XML_PATTERN_XSFIELD : XML_PATTERN_XSSEL,
                                       pairs.data());
    if (!sel->xpathComp) {
        char q[256];
        schemaError(c_, kErrAttrInvalidValue, node,
                    "%s, attribute 'xpath': The XPath expression '%s' could not be compiled.\n",
                    elemDesc(q, sizeof(q), node), S(xp));
        return nullptr;
    }
    return sel;
}

// Names of identity constraints are unique across the schema and can be referred to by keyref, so
// a constraint is registered as a global of the document although it is written inside an element.
xmlSchemaIdentityConstraintPtr DocParser::parseIDC(xmlNodePtr node, int kind) {
    if (kind == XML_XSD_KIND_IDC_KEYREF) checkAttrs(node, {"id", "name", "refer"});
    else checkAttrs(node, {"id", "name"});
    const xmlChar *name = ncnameAttr(node, "name");
    if (!name) {
        if (!findAttr(node, "name")) requireAttr(node, "name");
        return nullptr;
    }
    auto *idc = own<xmlSchemaIdentityConstraint>(c_, kind, "allocating an identity-constraint definition");
    if (!idc) return nullptr;
    idc->type = static_cast<xmlSchemaTypeType>(kind);
    idc->name = name;
    idc->targetNamespace = tns();
    idc->node = node;
    if (kind == XML_XSD_KIND_IDC_KEYREF) {
        // refer is resolved to a namespace and a name and kept in that form, because the key it
        // points to may appear later or in another document.
        if (!findAttr(node, "refer")) requireAttr(node, "refer");
        else qnameAttr(node, "refer", &idc->referNs, &idc->referName);
    }
    const char *expected = "(annotation?, (selector, field+))";
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &idc->annot);
    // Without a selector first the constraint is given up, before it has been registered anywhere.
    // A selector that is present but has a bad XPath does not end the work here, so the fields are
    // checked as well.
    if (!child || !isXsdNode(child, "selector")) {
        contentError(node, expected);
        return nullptr;
    }
    idc->selector = parseSelector(child, false);
    child = nextElem(child, &text);
    xmlSchemaIDCSelectPtr last = nullptr;
    for (; child; child = nextElem(child, &text)) {
        if (!isXsdNode(child, "field")) {
            contentError(child, expected);
            continue;
        }
        // Fields keep their document order in the chain, and nbFields counts the linked ones. The
        // order matters because the fields of a keyref are matched with those of its key by
        // position.
        xmlSchemaIDCSelectPtr f = parseSelector(child, true);
        if (!f) continue;
        if (last) last->next = f;
        else idc->fields = f;
        last = f;
        idc->nbFields++;
    }
    if (!idc->fields && !failed()) contentError(node, expected);
    if (text) contentError(node, expected);
    if (!dataOf(c_->schema)->c.idcs.push(idc)) schemaMemory(c_, "growing item list");
    registerGlobal(idc);
    return idc;
}

// ---------------------------------------------------------------------------
// Attributes.

bool DocParser::parseAttributeType(xmlNodePtr node, xmlSchemaAttributeDeclPtr a) {
    // Completes a declaration whose name, namespace and node are already set; the two checks at
    // the end read them. Used for global and local attributes alike.
    bool hasType = findAttr(node, "type") != nullptr;
    if (hasType) qnameAttr(node, "type", &a->typeNs, &a->typeName);
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &a->annot);
    if (child && isXsdNode(child, "simpleType")) {
        if (hasType) {
            char q[256];
            schemaError(c_, kErrSrcAttribute, node,
                        "%s: The attribute 'type' and the <simpleType> child are mutually exclusive.\n",
                        elemDesc(q, sizeof(q), node));
        }
        a->subtypes = parseSimpleType(child, false);
        child = nextElem(child, &text);
    }
    if (child || text) contentError(node, "(annotation?, simpleType?)");
    // An attribute declared as xmlns could not be told apart from a namespace declaration in an
    // instance document. The next check likewise keeps the namespace of attributes such as
    // xsi:type free from declarations.
    if (xmlStrEqual(a->name, ux("xmlns"))) {
        char q[256];
        schemaError(c_, kErrXmlns, node, "%s, attribute 'name': The value of the attribute must not match 'xmlns'.\n",
                    elemDesc(q, sizeof(q), node));
    }
    if (xmlStrEqual(a->targetNamespace, XML_XSD_INSTANCE_NAMESPACE)) {
        char q[256];
        schemaError(c_, kErrXsiNamespace, node, "%s: The target namespace must not match '%s'.\n",
                    elemDesc(q, sizeof(q), node), S(XML_XSD_INSTANCE_NAMESPACE));
    }
    return !failed();
}

xmlSchemaAttributeDeclPtr DocParser::parseGlobalAttribute(xmlNodePtr node) {
    checkAttrs(node, {"id", "name", "type", "default", "fixed"});
    const xmlChar *name = ncnameAttr(node, "name");
    if (!name) {
        if (!findAttr(node, "name")) requireAttr(node, "name");
        return nullptr;
    }
    auto *a = own<xmlSchemaAttributeDecl>(c_, XML_XSD_KIND_ATTRIBUTE, "allocating attribute");
    if (!a) return nullptr;
    a->type = XML_XSD_KIND_ATTRIBUTE;
    a->name = name;
    // A global attribute takes the target namespace regardless of attributeFormDefault, which
    // concerns local declarations only.
    a->targetNamespace = tns();
    a->node = node;
    a->flags = XML_XSD_ATTR_GLOBAL;
    a->id = attr(node, "id");
    const xmlChar *def = attr(node, "default"), *fixed = attr(node, "fixed");
    // As with elements, a default combined with fixed stores neither value. A fixed value shares
    // the defValue slot and is told apart by its flag.
    if (def && fixed) exclusive(node, "default", "fixed");
    else if (def) a->defValue = def;
    else if (fixed) {
        a->defValue = fixed;
        a->flags |= XML_XSD_ATTR_FIXED;
    }
    parseAttributeType(node, a);
    addLocal(a);
    registerGlobal(a);
    return a;
}

// A local attribute or reference: an attribute use, a prohibition, or
// NULL (errors, or a pointless prohibition).
void *DocParser::parseLocalAttribute(xmlNodePtr node, bool inAttrGroup) {
    // ref decides which attributes are allowed and where the declaration comes from. The caller
    // gets a plain pointer to either a use or a prohibition and can tell them apart by the leading
    // type member.
    bool isRef = findAttr(node, "ref") != nullptr;
    if (isRef) {
        checkAttrs(node, {"id", "ref", "use", "default", "fixed"});
        if (findAttr(node, "name")) exclusive(node, "name", "ref");
    } else {
        checkAttrs(node, {"id", "name", "type", "use", "default", "fixed", "form"});
    }
    int use = XML_XSD_ATTR_USE_OPTIONAL;
    const xmlChar *u = attrCollapsed(node, "use");
    if (u) {
        if (xmlStrEqual(u, ux("optional"))) use = XML_XSD_ATTR_USE_OPTIONAL;
        else if (xmlStrEqual(u, ux("required"))) use = XML_XSD_ATTR_USE_REQUIRED;
        else if (xmlStrEqual(u, ux("prohibited"))) use = XML_XSD_ATTR_USE_PROHIBITED;
        else invalidValue(node, "use", u, "(optional | prohibited | required)");
    }
    const xmlChar *def = attr(node, "default"), *fixed = attr(node, "fixed");
    if (def && fixed) exclusive(node, "default", "fixed");
    // A default fills in for a missing attribute. That makes no sense for one that must be present
    // or must not be.
    if (def && use != XML_XSD_ATTR_USE_OPTIONAL) {
        char q[256];
        schemaError(c_, kErrSrcAttribute, node,
                    "%s, attribute 'use': The value of the attribute 'use' must be 'optional' if the attribute "
                    "'default' is present.\n", elemDesc(q, sizeof(q), node));
    }
    const xmlChar *ns = nullptr, *local = nullptr;
    xmlSchemaAttributeDeclPtr decl = nullptr;
    xmlSchemaQNameRefPtr ref = nullptr;
    if (isRef) {
        bool text = false;
        xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, nullptr);
        if (child || text) contentError(node, "(annotation?)");
        // ns and local receive the resolved reference here, while the other branch sets them from
        // name and form. The prohibition below uses them without caring which way they came.
        if (!qnameAttr(node, "ref", &ns, &local)) return nullptr;
        ref = newRef(node, XML_XSD_KIND_ATTRIBUTE, ns, local);
        if (!ref) return nullptr;
    } else {
        local = ncnameAttr(node, "name");
        if (!local) {
            if (!findAttr(node, "name")) {
                char q[256];
                schemaError(c_, kErrSrcAttribute, node, "%s: One of the attributes 'ref' or 'name' must be present.\n",
                            elemDesc(q, sizeof(q), node));
            }
            return nullptr;
        }
        ns = formQualified(node, (b_->flags & XML_XSD_QUALIF_ATTR) != 0) ? tns() : nullptr;
    }
    if (use == XML_XSD_ATTR_USE_PROHIBITED) {
        // A prohibition needs nothing but the name. The declaration is built to find errors in its
        // type, and it goes to the schema-wide list without being attached to the prohibition.
        if (!isRef) {
            // The declaration is still checked.
            decl = own<xmlSchemaAttributeDecl>(c_, XML_XSD_KIND_ATTRIBUTE, "allocating attribute");
            if (!decl) return nullptr;
            decl->type = XML_XSD_KIND_ATTRIBUTE;
            decl->name = local;
            decl->targetNamespace = ns;
            decl->node = node;
            parseAttributeType(node, decl);
            addLocal(decl);
        }
        // A prohibition has an effect in the restriction of a complex type, where it removes an
        // inherited attribute. An attribute group inherits nothing, so this is a warning and the
        // item is dropped.
        if (inAttrGroup) {
            schemaWarning(c_, kErrAttrNotAllowed, node,
                          "Skipping attribute use prohibition, since it is pointless inside an <attributeGroup>.\n");
            return nullptr;
        }
        auto *pro = own<xmlSchemaAttributeUseProhib>(c_, kTagPlain, "allocating attribute use prohibition");
        if (!pro) return nullptr;
        pro->type = XML_XSD_KIND_ATTRIBUTE_USE_PROHIB;
        pro->node = node;
        pro->name = local;
        pro->targetNamespace = ns;
        // Remembers whether the name came from ref or from a local declaration, since the two look
        // the same once resolved.
        pro->isRef = isRef;
        return pro;
    }
    auto *use_ = own<xmlSchemaAttributeUse>(c_, XML_XSD_KIND_ATTRIBUTE_USE, "allocating attribute");
    if (!use_) return nullptr;
    use_->type = XML_XSD_KIND_ATTRIBUTE_USE;
    use_->occurs = use;
    use_->node = node;
    // The value belongs to the use and not to the local declaration, whose own defValue stays
    // null. That way a reference can carry a value that differs from the global attribute.
    if (def) use_->defValue = def;
    else if (fixed) {
        use_->defValue = fixed;
        use_->flags |= XML_XSD_ATTR_USE_FIXED;
    }
    if (isRef) {
        // Resolved later; the reference stands in the declaration slot.
        use_->attrDecl = reinterpret_cast<xmlSchemaAttributeDeclPtr>(ref);
    } else {
        decl = own<xmlSchemaAttributeDecl>(c_, XML_XSD_KIND_ATTRIBUTE, "allocating attribute");
        if (!decl) return nullptr;
        decl->type = XML_XSD_KIND_ATTRIBUTE;
        decl->name = local;
        decl->targetNamespace = ns;
        decl->node = node;
        decl->id = attr(node, "id");
        parseAttributeType(node, decl);
        addLocal(decl);
        use_->attrDecl = decl;
    }
    addLocal(use_);
    return use_;
}

// (attribute | attributeGroup)*, anyAttribute? starting at child; returns
// the first child after them.
xmlNodePtr DocParser::parseAttrDecls(xmlNodePtr child, bool *text, xmlSchemaItemListPtr *uses,
                                     xmlSchemaWildcardPtr *wildcard, bool inAttrGroup) {
    // Stops at the first child that is neither an attribute nor an attribute group. Callers treat
    // what is returned as leftover content: null means that the declarations were the last
    // children.
    for (; child && !failed(); child = nextElem(child, text)) {
        void *item = nullptr;
        if (isXsdNode(child, "attribute")) {
            item = parseLocalAttribute(child, inAttrGroup);
        } else if (isXsdNode(child, "attributeGroup")) {
            checkAttrs(child, {"id", "ref"});
            bool t2 = false;
            xmlNodePtr c2 = skipAnnotation(firstElem(child->children, &t2), &t2, nullptr);
            if (c2 || t2) contentError(child, "(annotation?)");
            const xmlChar *ns, *local;
            if (!findAttr(child, "ref")) requireAttr(child, "ref");
            else if (qnameAttr(child, "ref", &ns, &local))
                item = newRef(child, XML_XSD_KIND_ATTRIBUTEGROUP, ns, local);
        } else {
            break;
        }
        if (!item) continue;
        // The list is created with the first item, so a type without attributes keeps a null list
        // instead of an empty one. Uses, prohibitions and attribute group references share this
        // list in document order.
        if (!*uses && !(*uses = newList(c_))) return nullptr;
        listAdd(c_, *uses, item);
    }
    // The wildcard may come only after the attributes. Anything that follows it, including another
    // attribute, is left for the caller to report.
    if (child && isXsdNode(child, "anyAttribute")) {
        *wildcard = parseWildcard(child, XML_XSD_KIND_ANY_ATTRIBUTE);
        child = nextElem(child, text);
    }
    return child;
}

xmlSchemaAttributeGroupPtr DocParser::parseAttributeGroupDef(xmlNodePtr node) {
    checkAttrs(node, {"id", "name"});
    const xmlChar *name = ncnameAttr(node, "name");
    if (!name) {
        if (!findAttr(node, "name")) requireAttr(node, "name");
        return nullptr;
    }
    auto *g = own<xmlSchemaAttributeGroup>(c_, XML_XSD_KIND_ATTRIBUTEGROUP, "allocating attribute group");
    if (!g) return nullptr;
    g->type = XML_XSD_KIND_ATTRIBUTEGROUP;
    g->name = name;
    g->targetNamespace = tns();
    g->node = node;
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &g->annot);
    // The last argument marks the context as an attribute group, where a prohibition is skipped
    // with a warning.
    child = parseAttrDecls(child, &text, &g->attrUses, &g->attributeWildcard, true);
    if (child || text) contentError(node, "(annotation?, ((attribute | attributeGroup)*, anyAttribute?))");
    addLocal(g);
    registerGlobal(g);
    return g;
}

// Serves any and anyAttribute. For any, the occurrence attributes are allowed here but read by
// parseParticleChild, as they belong to the particle and not to the wildcard.
xmlSchemaWildcardPtr DocParser::parseWildcard(xmlNodePtr node, int kind) {
    if (kind == XML_XSD_KIND_ANY) checkAttrs(node, {"id", "minOccurs", "maxOccurs", "namespace", "processContents"});
    else checkAttrs(node, {"id", "namespace", "processContents"});
    bool text = false;
    xmlSchemaAnnotPtr annot = nullptr;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &annot);
    if (child || text) contentError(node, "(annotation?)");
    auto *w = own<xmlSchemaWildcard>(c_, kTagPlain, "allocating wildcard component");
    if (!w) return nullptr;
    w->type = static_cast<xmlSchemaTypeType>(kind);
    w->node = node;
    w->annot = annot;
    // Strict is the default of the attribute and also what remains after an invalid value.
    w->processContents = XML_XSD_CONTENT_PROCESS_STRICT;
    const xmlChar *pc = attrCollapsed(node, "processContents");
    if (pc) {
        if (xmlStrEqual(pc, ux("skip"))) w->processContents = XML_XSD_CONTENT_PROCESS_SKIP;
        else if (xmlStrEqual(pc, ux("lax"))) w->processContents = XML_XSD_CONTENT_PROCESS_LAX;
        else if (!xmlStrEqual(pc, ux("strict"))) invalidValue(node, "processContents", pc, "(strict | skip | lax)");
    }
    const xmlChar *ns = attrCollapsed(node, "namespace");
    // The namespace constraint ends in one of three forms: the any mark, a single excluded
    // namespace in negNsSet, or a list of allowed ones in nsSet. An absent attribute means the
    // same as ##any.
    if (!ns || xmlStrEqual(ns, ux("##any"))) {
        w->any = 1;
        return w;
    }
    if (xmlStrEqual(ns, ux("##other"))) {
        auto *n = own<xmlSchemaWildcardNs>(c_, kTagPlain, "allocating wildcard component");
        if (!n) return nullptr;
        // Without a target namespace the excluded value is null, that is, no namespace. The entry
        // itself still exists, which sets this case apart from a wildcard with no negation at all.
        n->value = tns();
        w->negNsSet = n;
        return w;
    }
    const xmlChar *p = ns;
    xmlSchemaWildcardNsPtr last = nullptr;
    while (*p) {
        const xmlChar *e = p;
        while (*e && *e != ' ') e++;
        // Walks a collapsed list word by word. For "##local urn:a" the first token covers indexes
        // 0 to 6, p moves to 8, and the second token runs to the end, where p stops on the
        // terminator.
        xmlChar *tok = xmlStrndup(p, static_cast<int>(e - p));
        if (!tok) {
            schemaMemory(c_, "allocating wildcard component");
            return nullptr;
        }
        const xmlChar *value = nullptr;
        bool bad = false;
        // Null in value stands for no namespace and is a regular list entry; errors are signalled
        // by bad instead. ##targetNamespace therefore also gives null if the schema has no target
        // namespace.
        if (xmlStrEqual(tok, ux("##targetNamespace"))) value = tns();
        else if (xmlStrEqual(tok, ux("##local"))) value = nullptr;
        else if (tok[0] == '#' && tok[1] == '#') bad = true;
        else if (xmlSchemaValidatePredefinedType(xmlSchemaGetBuiltInType(XML_XSD_ANYURI), tok, nullptr) != 0) bad = true;
        else value = intern(c_, tok);
        xmlFree(tok);
        if (bad) {
            invalidValue(node, "namespace", ns,
                         "((##any | ##other) | List of (xs:anyURI | (##targetNamespace | ##local)))");
            return w;
        }
        // Repeated namespaces are stored once. In a schema without a target namespace "##local
        // ##targetNamespace" gives null twice and so leaves a single entry.
        bool dup = false;
        for (xmlSchemaWildcardNsPtr q = w->nsSet; q; q = q->next)
            if (xmlStrEqual(q->value, value)) dup = true;
        if (!dup) {
            auto *n = own<xmlSchemaWildcardNs>(c_, kTagPlain, "allocating wildcard component");
            if (!n) return nullptr;
            n->value = value;
            if (last) last->next = n;
            else w->nsSet = n;
            last = n;
        }
        p = *e ? e + 1 : e;
    }
    return w;
}

// ---------------------------------------------------------------------------
// Types.

xmlSchemaTypePtr DocParser::newType(int kind, xmlNodePtr node, const xmlChar *name) {
    // kind is both the component type and the ownership tag, which makes freeBlock release the
    // content model. An anonymous type has a null name but still gets the target namespace of its
    // document.
    auto *t = own<xmlSchemaType>(c_, kind, "allocating type");
    if (!t) return nullptr;
    t->type = static_cast<xmlSchemaTypeType>(kind);
    t->name = name;
    t->targetNamespace = tns();
    t->node = node;
    t->id = attr(node, "id");
    addLocal(t);
    return t;
}

// Handles named types at the top level and anonymous ones inside elements, attributes, lists,
// unions and restrictions. It calls itself for nested types, so registration and the final set are
// limited to the global case.
xmlSchemaTypePtr DocParser::parseSimpleType(xmlNodePtr node, bool global) {
    if (global) checkAttrs(node, {"id", "name", "final"});
    else {
        checkAttrs(node, {"id"});
        if (findAttr(node, "name")) {
            char q[256];
            schemaError(c_, kErrAttrNotAllowed, node, "%s, attribute 'name': The attribute 'name' is not allowed.\n",
                        elemDesc(q, sizeof(q), node));
        }
    }
    const xmlChar *name = nullptr;
    if (global) {
        name = ncnameAttr(node, "name");
        if (!name) {
            if (!findAttr(node, "name")) requireAttr(node, "name");
            return nullptr;
        }
    }
    xmlSchemaTypePtr t = newType(XML_XSD_KIND_SIMPLE, node, name);
    if (!t) return nullptr;
    t->contentType = XML_XSD_CONTENT_SIMPLE;
    if (global) {
        t->flags |= XML_XSD_TYPE_GLOBAL;
        int sf = b_->flags;
        // finalDefault is reduced to the three words that concern simple types. The extension flag
        // is passed as 0, so final="extension" is reported as invalid here although finalDefault
        // accepts that word.
        t->flags |= derivationSet(node, "final",
                                  ((sf & XML_XSD_FINAL_DEFAULT_RESTRICTION) ? XML_XSD_TYPE_FINAL_RESTRICTION : 0) |
                                      ((sf & XML_XSD_FINAL_DEFAULT_LIST) ? XML_XSD_TYPE_FINAL_LIST : 0) |
                                      ((sf & XML_XSD_FINAL_DEFAULT_UNION) ? XML_XSD_TYPE_FINAL_UNION : 0),
                                  0, XML_XSD_TYPE_FINAL_RESTRICTION, 0, XML_XSD_TYPE_FINAL_LIST,
                                  XML_XSD_TYPE_FINAL_UNION, "(#all | List of (list | union | restriction))");
    }
    const char *expected = "(annotation?, (restriction | list | union))";
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &t->annot);
    if (!child) {
        contentError(node, expected);
        // The type is kept so that elements using it have something to refer to, and the mark
        // records that it has no usable definition.
        t->flags |= XML_XSD_TYPE_INTERNAL_INVALID;
    } else if (isXsdNode(child, "restriction")) {
        t->flags |= XML_XSD_TYPE_DERIVATION_RESTRICTION;
        parseSimpleRestriction(child, t, false);
        child = nextElem(child, &text);
    } else if (isXsdNode(child, "list")) {
        t->flags |= XML_XSD_TYPE_VARIETY_LIST;
        checkAttrs(child, {"id", "itemType"});
        // A list is derived from anySimpleType directly. The names are string literals and not
        // dictionary entries, so they have to be compared by content with interned names.
        t->base = ux("anySimpleType");
        t->baseNs = XML_XSD_NAMESPACE;
        bool hasItem = findAttr(child, "itemType") != nullptr;
        const xmlChar *ins, *ilocal;
        // subtypes holds the item type: either a reference to be resolved or, further down, the
        // anonymous type itself. Both start with a type member that tells them apart.
        if (hasItem && qnameAttr(child, "itemType", &ins, &ilocal))
            t->subtypes = newRef(child, XML_XSD_KIND_SIMPLE, ins, ilocal);
        bool t2 = false;
        xmlNodePtr c2 = skipAnnotation(firstElem(child->children, &t2), &t2, nullptr);
        if (c2 && isXsdNode(c2, "simpleType")) {
            if (hasItem) {
                char q[256];
                schemaError(c_, kErrSrcSimpleType, child,
                            "%s: The attribute 'itemType' and the <simpleType> child are mutually exclusive.\n",
                            elemDesc(q, sizeof(q), child));
            }
            // The child is parsed even when itemType is given, to report errors in it, but the
            // reference from the attribute keeps the slot.
            xmlSchemaTypePtr item = parseSimpleType(c2, false);
            if (!hasItem) t->subtypes = item;
            c2 = nextElem(c2, &t2);
        } else if (!hasItem) {
            char q[256];
            schemaError(c_, kErrSrcSimpleType, child,
                        "%s: Either the attribute 'itemType' or the <simpleType> child must be present.\n",
                        elemDesc(q, sizeof(q), child));
            t->flags |= XML_XSD_TYPE_INTERNAL_INVALID;
        }
        if (c2 || t2) contentError(child, "(annotation?, simpleType?)");
        child = nextElem(child, &text);
    } else if (isXsdNode(child, "union")) {
        t->flags |= XML_XSD_TYPE_VARIETY_UNION;
        checkAttrs(child, {"id", "memberTypes"});
        t->base = ux("anySimpleType");
        t->baseNs = XML_XSD_NAMESPACE;
        xmlSchemaTypeLinkPtr last = nullptr;
        // Appends a member at the end of the chain. The order is kept because a value of a union
        // is tried against the members in turn: first the names from memberTypes, then the inline
        // types.
        auto addMember = [&](xmlSchemaTypePtr m) {
            auto *l = own<xmlSchemaTypeLink>(c_, kTagPlain, "allocating a type link");
            if (!l) return;
            l->type = m;
            if (last) last->next = l;
            else t->memberTypes = l;
            last = l;
        };
        const xmlChar *mt = attrCollapsed(child, "memberTypes");
        if (mt) {
            const xmlChar *p = mt;
            while (*p && !failed()) {
                const xmlChar *e = p;
                while (*e && *e != ' ') e++;
                xmlChar *tok = xmlStrndup(p, static_cast<int>(e - p));
                if (!tok) {
                    schemaMemory(c_, "allocating a type link");
                    break;
                }
                const xmlChar *mns, *mlocal;
                // The link's type slot may hold a QName reference in the place of a type,
                // recognisable by its leading type member. Since references outlive the token, the
                // interned copy is resolved and the token freed right after.
                if (resolveQName(child, "memberTypes", intern(c_, tok), &mns, &mlocal))
                    addMember(reinterpret_cast<xmlSchemaTypePtr>(newRef(child, XML_XSD_KIND_SIMPLE, mns, mlocal)));
                xmlFree(tok);
                p = *e ? e + 1 : e;
            }
        }
        bool t2 = false;
        xmlNodePtr c2 = skipAnnotation(firstElem(child->children, &t2), &t2, nullptr);
        // memberTypes="" counts as not given, so a union with an empty attribute and no inline
        // type is reported below.
        bool any = mt && *mt;
        for (; c2 && isXsdNode(c2, "simpleType"); c2 = nextElem(c2, &t2)) {
            addMember(parseSimpleType(c2, false));
            any = true;
        }
        if (c2 || t2) contentError(child, "(annotation?, simpleType*)");
        if (!any) {
            char q[256];
            schemaError(c_, kErrSrcSimpleType, child,
                        "%s: Either the attribute 'memberTypes' or at least one <simpleType> child must be present.\n",
                        elemDesc(q, sizeof(q), child));
            t->flags |= XML_XSD_TYPE_INTERNAL_INVALID;
        }
        child = nextElem(child, &text);
    } else {
        contentError(child, expected);
    }
    // child is by now whatever follows the derivation element. A second restriction, list or union
    // therefore ends here as a content error.
    if (child || text) contentError(node, expected);
    if (global) registerGlobal(t);
    return t;
}

// Facets at child onward; *rest receives the first child after them.
bool DocParser::parseFacets(xmlNodePtr child, bool *text, xmlSchemaTypePtr t, xmlNodePtr *rest) {
    static const struct {
        const char *name;
        int kind;
    } kFacets[] = {{"minInclusive", XML_XSD_KIND_FACET_MININCLUSIVE},
                   {"minExclusive", XML_XSD_KIND_FACET_MINEXCLUSIVE},
                   {"maxInclusive", XML_XSD_KIND_FACET_MAXINCLUSIVE},
                   {"maxExclusive", XML_XSD_KIND_FACET_MAXEXCLUSIVE},
                   {"totalDigits", XML_XSD_KIND_FACET_TOTALDIGITS},
                   {"fractionDigits", XML_XSD_KIND_FACET_FRACTIONDIGITS},
                   {"pattern", XML_XSD_KIND_FACET_PATTERN},
                   {"enumeration", XML_XSD_KIND_FACET_ENUMERATION},
                   {"whiteSpace", XML_XSD_KIND_FACET_WHITESPACE},
                   {"length", XML_XSD_KIND_FACET_LENGTH},
                   {"maxLength", XML_XSD_KIND_FACET_MAXLENGTH},
                   {"minLength", XML_XSD_KIND_FACET_MINLENGTH}};
    // New facets are added behind those the type already has, so the chain keeps document order.
    xmlSchemaFacetPtr last = t->facets;
    while (last && last->next) last = last->next;
    for (; child && !failed(); child = nextElem(child, text)) {
        int kind = 0;
        for (const auto &f : kFacets)
            if (isXsdNode(child, f.name)) kind = f.kind;
        // An unknown child is no error at this point. In simpleContent the attributes follow the
        // facets, and the caller decides whether the rest is acceptable.
        if (!kind) break;
        checkAttrs(child, {"id", "value", "fixed"});
        bool t2 = false;
        xmlSchemaAnnotPtr annot = nullptr;
        xmlNodePtr c2 = skipAnnotation(firstElem(child->children, &t2), &t2, &annot);
        if (c2 || t2) contentError(child, "(annotation?)");
        // Owned under the general facet tag, while f->type holds the specific kind. freeBlock
        // needs just the general tag to release the compiled value and expression.
        auto *f = own<xmlSchemaFacet>(c_, XML_XSD_KIND_FACET, "allocating facet");
        if (!f) return false;
        f->type = static_cast<xmlSchemaTypeType>(kind);
        f->node = child;
        f->annot = annot;
        f->id = attr(child, "id");
        // Blanks are significant in a pattern or an enumeration value, so these are taken
        // literally. The other facets hold numbers or keywords, and " 5 " has to read as "5".
        f->value = kind == XML_XSD_KIND_FACET_PATTERN || kind == XML_XSD_KIND_FACET_ENUMERATION
                       ? attr(child, "value") : attrCollapsed(child, "value");
        // The facet without a value is not linked into the chain, so later code meets only facets
        // that have one. Its block still goes away with the schema.
        if (!f->value) {
            requireAttr(child, "value");
            continue;
        }
        if (kind != XML_XSD_KIND_FACET_PATTERN && kind != XML_XSD_KIND_FACET_ENUMERATION)
            f->fixed = boolAttr(child, "fixed", false);
        else if (findAttr(child, "fixed")) {
            char q[256];
            schemaError(c_, kErrAttrNotAllowed, child, "%s, attribute 'fixed': The attribute 'fixed' is not allowed.\n",
                        elemDesc(q, sizeof(q), child));
        }
        if (last) last->next = f;
        else t->facets = f;
        last = f;
        t->flags |= XML_XSD_TYPE_HAS_FACETS;
    }
    *rest = child;
    return !failed();
}

// Used for a restriction in a simpleType and for one in simpleContent. The latter may combine base
// with an inline simpleType and may end with attributes; inSimpleContent switches both on.
bool DocParser::parseSimpleRestriction(xmlNodePtr node, xmlSchemaTypePtr t, bool inSimpleContent) {
    checkAttrs(node, {"id", "base"});
    bool hasBase = findAttr(node, "base") != nullptr;
    if (hasBase) qnameAttr(node, "base", &t->baseNs, &t->base);
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, nullptr);
    xmlSchemaTypePtr anon = nullptr;
    if (child && isXsdNode(child, "simpleType")) {
        anon = parseSimpleType(child, false);
        child = nextElem(child, &text);
        if (hasBase && !inSimpleContent) {
            char q[256];
            schemaError(c_, kErrSrcSimpleType, node,
                        "%s: The attribute 'base' and the <simpleType> child are mutually exclusive.\n",
                        elemDesc(q, sizeof(q), node));
        }
    } else if (!hasBase) {
        char q[256];
        schemaError(c_, kErrSrcSimpleType, node,
                    "%s: Either the attribute 'base' or a <simpleType> child must be present.\n",
                    elemDesc(q, sizeof(q), node));
        t->flags |= XML_XSD_TYPE_INTERNAL_INVALID;
    }
    // In simpleContent the inline type narrows the content while base still names the complex type
    // being restricted, so it goes to a slot of its own. In a simpleType the inline type is itself
    // the base.
    if (inSimpleContent) t->contentTypeDefinition = anon;
    else if (anon) t->baseType = anon;
    // child is passed by value and then overwritten with the first child after the facets, which
    // is where the attribute declarations or leftover content begin.
    parseFacets(child, &text, t, &child);
    if (inSimpleContent) {
        child = parseAttrDecls(child, &text, &t->attrUses, &t->attributeWildcard, false);
        if (child || text)
            contentError(node, "(annotation?, (simpleType?, (minExclusive | minInclusive | maxExclusive | "
                               "maxInclusive | totalDigits | fractionDigits | length | minLength | maxLength | "
                               "enumeration | whiteSpace | pattern)*)?, ((attribute | attributeGroup)*, "
                               "anyAttribute?))");
    } else if (child || text) {
        contentError(node, "(annotation?, (simpleType?, (minExclusive | minInclusive | maxExclusive | "
                           "maxInclusive | totalDigits | fractionDigits | length | minLength | maxLength | "
                           "enumeration | whiteSpace | pattern)*))");
    }
    return !failed();
}

// restriction or extension inside simpleContent or complexContent.
bool DocParser::parseDerivation(xmlNodePtr node, xmlSchemaTypePtr t, bool simpleContent) {
    // The element name selects the kind of derivation; callers pass only restriction or extension.
    // The flag is recorded before anything can fail, so even a faulty type knows how it was meant
    // to be derived.
    bool ext = isXsdNode(node, "extension");
    t->flags |= ext ? XML_XSD_TYPE_DERIVATION_EXTENSION : XML_XSD_TYPE_DERIVATION_RESTRICTION;
    if (!findAttr(node, "base")) {
        checkAttrs(node, {"id", "base"});
        requireAttr(node, "base");
        t->flags |= XML_XSD_TYPE_INTERNAL_INVALID;
    }
    // Restricting simple content involves facets, which are handled by parseSimpleRestriction. An
    // extension of simple content can add attributes only and stays in this method, with the group
    // part skipped.
    if (simpleContent && !ext) return parseSimpleRestriction(node, t, true);
    checkAttrs(node, {"id", "base"});
    if (findAttr(node, "base")) qnameAttr(node, "base", &t->baseNs, &t->base);
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, nullptr);
    if (!simpleContent && child) {
        xmlSchemaParticlePtr p = nullptr;
        bool isGroup = false;
        if (isXsdNode(child, "group")) {
            p = parseGroupRef(child);
            isGroup = true;
        } else if (isXsdNode(child, "sequence")) {
            p = parseModelGroup(child, XML_XSD_KIND_SEQUENCE, false);
            isGroup = true;
        } else if (isXsdNode(child, "choice")) {
            p = parseModelGroup(child, XML_XSD_KIND_CHOICE, false);
            isGroup = true;
        } else if (isXsdNode(child, "all")) {
            p = parseModelGroup(child, XML_XSD_KIND_ALL, false);
            isGroup = true;
        }
        // The particle may be null although a group child was there, for instance with minOccurs
        // and maxOccurs both 0. isGroup makes the walk step over that child anyway; testing p
        // would leave it behind as invalid content.
        if (isGroup) {
            t->subtypes = p;
            child = nextElem(child, &text);
        }
    }
    child = parseAttrDecls(child, &text, &t->attrUses, &t->attributeWildcard, false);
    if (child || text) {
        if (simpleContent) contentError(node, "(annotation?, ((attribute | attributeGroup)*, anyAttribute?))");
        else if (ext)
            contentError(node, "(annotation?, ((group | all | choice | sequence)?, ((attribute | attributeGroup)*, "
                               "anyAttribute?)))");
        else
            contentError(node, "annotation?, (group | all | choice | sequence)?, ((attribute | attributeGroup)*, "
                               "anyAttribute?))");
    }
    return !failed();
}

// Covers named and anonymous complex types. The content takes one of three routes: simpleContent,
// complexContent, or the short form with a group and attributes directly inside the element.
xmlSchemaTypePtr DocParser::parseComplexType(xmlNodePtr node, bool global) {
    if (global) checkAttrs(node, {"id", "name", "abstract", "block", "final", "mixed"});
    else {
        checkAttrs(node, {"id", "mixed"});
    }
    const xmlChar *name = nullptr;
    if (global) {
        name = ncnameAttr(node, "name");
        if (!name) {
            if (!findAttr(node, "name")) requireAttr(node, "name");
            return nullptr;
        }
    }
    xmlSchemaTypePtr t = newType(XML_XSD_KIND_COMPLEX, node, name);
    if (!t) return nullptr;
    if (global) {
        t->flags |= XML_XSD_TYPE_GLOBAL;
        int sf = b_->flags;
        // A present final attribute replaces the document default completely, and the block
        // attribute below works the same way. Substitution is not among the allowed words for a
        // type, so that flag of blockDefault is not carried over.
        t->flags |= derivationSet(node, "final",
                                  ((sf & XML_XSD_FINAL_DEFAULT_EXTENSION) ? XML_XSD_TYPE_FINAL_EXTENSION : 0) |
                                      ((sf & XML_XSD_FINAL_DEFAULT_RESTRICTION) ? XML_XSD_TYPE_FINAL_RESTRICTION : 0),
                                  XML_XSD_TYPE_FINAL_EXTENSION, XML_XSD_TYPE_FINAL_RESTRICTION, 0, 0, 0,
                                  "(#all | List of (extension | restriction))");
        t->flags |= derivationSet(node, "block",
                                  ((sf & XML_XSD_BLOCK_DEFAULT_EXTENSION) ? XML_XSD_TYPE_BLOCK_EXTENSION : 0) |
                                      ((sf & XML_XSD_BLOCK_DEFAULT_RESTRICTION) ? XML_XSD_TYPE_BLOCK_RESTRICTION : 0),
                                  XML_XSD_TYPE_BLOCK_EXTENSION, XML_XSD_TYPE_BLOCK_RESTRICTION, 0, 0, 0,
                                  "(#all | List of (extension | restriction))");
        if (boolAttr(node, "abstract", false)) t->flags |= XML_XSD_TYPE_ABSTRACT;
    } else {
        int sf = b_->flags;
        // An anonymous type has no block attribute but still obeys the document's blockDefault.
        // finalDefault is not applied, since nothing can derive from a type without a name.
        if (sf & XML_XSD_BLOCK_DEFAULT_EXTENSION) t->flags |= XML_XSD_TYPE_BLOCK_EXTENSION;
        if (sf & XML_XSD_BLOCK_DEFAULT_RESTRICTION) t->flags |= XML_XSD_TYPE_BLOCK_RESTRICTION;
    }
    if (boolAttr(node, "mixed", false)) t->flags |= XML_XSD_TYPE_MIXED;
    const char *expected = "(annotation?, (simpleContent | complexContent | ((group | all | choice | sequence)?, "
                           "((attribute | attributeGroup)*, anyAttribute?))))";
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &t->annot);
    if (child && (isXsdNode(child, "simpleContent") || isXsdNode(child, "complexContent"))) {
        bool simple = isXsdNode(child, "simpleContent");
        if (simple) {
            checkAttrs(child, {"id"});
            t->contentType = XML_XSD_CONTENT_SIMPLE;
        } else {
            checkAttrs(child, {"id", "mixed"});
            // mixed on complexContent takes precedence over the one on complexType, so a present
            // "false" has to clear a flag set just before. When it is absent, the value from the
            // outer element stays.
            if (findAttr(child, "mixed")) {
                if (boolAttr(child, "mixed", false)) t->flags |= XML_XSD_TYPE_MIXED;
                else t->flags &= ~XML_XSD_TYPE_MIXED;
            }
        }
        bool t2 = false;
        xmlNodePtr c2 = skipAnnotation(firstElem(child->children, &t2), &t2, nullptr);
        if (c2 && (isXsdNode(c2, "restriction") || isXsdNode(c2, "extension"))) {
            parseDerivation(c2, t, simple);
            c2 = nextElem(c2, &t2);
        } else {
            contentError(child, "(annotation?, (restriction | extension))");
            // The flag marks a type whose derivation is unknown, so that it has neither a base
            // name nor a derivation method to work with.
            t->flags |= XML_XSD_TYPE_INTERNAL_INVALID;
        }
        if (c2 || t2) contentError(child, "(annotation?, (restriction | extension))");
        child = nextElem(child, &text);
    } else {
        // Shorthand: a restriction of anyType.
        t->base = ux("anyType");
        t->baseNs = XML_XSD_NAMESPACE;
        // Written out in full, the short form is a complexContent restriction of anyType. Setting
        // the base and the flag here lets later steps treat both spellings the same way.
        t->flags |= XML_XSD_TYPE_DERIVATION_RESTRICTION;
        if (child) {
            xmlSchemaParticlePtr p = nullptr;
            bool isGroup = true;
            if (isXsdNode(child, "group")) p = parseGroupRef(child);
            else if (isXsdNode(child, "sequence")) p = parseModelGroup(child, XML_XSD_KIND_SEQUENCE, false);
            else if (isXsdNode(child, "choice")) p = parseModelGroup(child, XML_XSD_KIND_CHOICE, false);
            else if (isXsdNode(child, "all")) p = parseModelGroup(child, XML_XSD_KIND_ALL, false);
            else isGroup = false;
            // Same rule as in parseDerivation: a dropped group gives a null particle, meaning
            // empty content, yet its element has been used up.
            if (isGroup) {
                t->subtypes = p;
                child = nextElem(child, &text);
            }
        }
        child = parseAttrDecls(child, &text, &t->attrUses, &t->attributeWildcard, false);
    }
    if (child || text) contentError(node, expected);
    if (global) registerGlobal(t);
    return t;
}

// ---------------------------------------------------------------------------
// Model groups.

xmlSchemaParticlePtr DocParser::newParticle(xmlNodePtr node, int minO, int maxO, void *term) {
    // Wraps a term with its occurrence range. The term is an element, a model group, a wildcard or
    // a QName reference; it is stored untyped and told apart by its first member. The caller links
    // next, as the particle does not know its siblings.
    auto *p = own<xmlSchemaParticle>(c_, kTagPlain, "allocating particle component");
    if (!p) return nullptr;
    p->type = XML_XSD_KIND_PARTICLE;
    p->minOccurs = minO;
    p->maxOccurs = maxO;
    p->term = term;
    p->node = node;
    if (!dataOf(c_->schema)->c.particles.push(p)) schemaMemory(c_, "growing item list");
    return p;
}

// Stands for a component that may not have been parsed yet. kind records which sort of component
// is meant, since the same name may exist once as a type and once as an element. Listing it in
// refs lets the resolving step find it without walking the tree.
xmlSchemaQNameRefPtr DocParser::newRef(xmlNodePtr node, int kind, const xmlChar *ns, const xmlChar *local) {
    auto *r = own<xmlSchemaQNameRef>(c_, kTagPlain, "allocating QName reference item");
    if (!r) return nullptr;
    r->type = XML_XSD_KIND_QNAME_REF;
    r->itemType = static_cast<xmlSchemaTypeType>(kind);
    r->name = local;
    r->targetNamespace = ns;
    r->node = node;
    if (!dataOf(c_->schema)->c.refs.push(r)) schemaMemory(c_, "growing item list");
    return r;
}

// Gives a particle whose term is a reference to the named group, not the group itself. The
// reference is recorded even if the particle is dropped, so it still takes part in resolution.
xmlSchemaParticlePtr DocParser::parseGroupRef(xmlNodePtr node) {
    checkAttrs(node, {"id", "ref", "minOccurs", "maxOccurs"});
    int minO = occursAttr(node, "minOccurs", 1, false, -1, nullptr);
    int maxO = occursAttr(node, "maxOccurs", 1, true, -1, nullptr);
    bool keep = checkOccurs(node, minO, maxO);
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, nullptr);
    if (child || text) contentError(node, "(annotation?)");
    if (!findAttr(node, "ref")) {
        requireAttr(node, "ref");
        return nullptr;
    }
    const xmlChar *ns, *local;
    if (!qnameAttr(node, "ref", &ns, &local)) return nullptr;
    xmlSchemaQNameRefPtr ref = newRef(node, XML_XSD_KIND_GROUP, ns, local);
    if (!ref || !keep) return nullptr;
    return newParticle(node, minO, maxO, ref);
}

xmlSchemaParticlePtr DocParser::parseParticleChild(xmlNodePtr child, bool inAll) {
    if (isXsdNode(child, "element")) return parseLocalElement(child, inAll);
    // An all group may contain elements only. parseModelGroup has refused other children before
    // calling, and this line keeps the rule in place for other callers.
    if (inAll) return nullptr;
    if (isXsdNode(child, "group")) return parseGroupRef(child);
    if (isXsdNode(child, "sequence")) return parseModelGroup(child, XML_XSD_KIND_SEQUENCE, false);
    if (isXsdNode(child, "choice")) return parseModelGroup(child, XML_XSD_KIND_CHOICE, false);
    if (isXsdNode(child, "any")) {
        int minO = occursAttr(child, "minOccurs", 1, false, -1, nullptr);
        int maxO = occursAttr(child, "maxOccurs", 1, true, -1, nullptr);
        bool keep = checkOccurs(child, minO, maxO);
        // The wildcard is parsed before keep is looked at, so that a bad namespace or
        // processContents is reported even for a particle that does not occur.
        xmlSchemaWildcardPtr w = parseWildcard(child, XML_XSD_KIND_ANY);
        if (!w || !keep) return nullptr;
        return newParticle(child, minO, maxO, w);
    }
    return nullptr;
}

// Builds the group and the particle around it. At the top of a named group no occurrence
// attributes are allowed, because they are given at the place of reference; the range is then 1 to
// 1.
xmlSchemaParticlePtr DocParser::parseModelGroup(xmlNodePtr node, int kind, bool topOfGroupDef) {
    bool all = kind == XML_XSD_KIND_ALL;
    int minO = 1, maxO = 1;
    if (topOfGroupDef) {
        checkAttrs(node, {"id"});
    } else {
        checkAttrs(node, {"id", "minOccurs", "maxOccurs"});
        minO = occursAttr(node, "minOccurs", 1, false, all ? 1 : -1, "Invalid value for minOccurs (must be 0 or 1)");
        maxO = occursAttr(node, "maxOccurs", 1, true, all ? 1 : -1, "Invalid value for maxOccurs (must be 1)");
        // The limit of 1 still lets maxOccurs="0" through, which an all group does not permit. It
        // is reported and set to 1, so the pair "0" and "0" does not make the group disappear
        // silently.
        if (all && maxO != 1) {
            invalidValue(node, "maxOccurs", attrCollapsed(node, "maxOccurs"), "Invalid value for maxOccurs (must be 1)");
            maxO = 1;
        }
    }
    bool keep = checkOccurs(node, minO, maxO);
    auto *g = own<xmlSchemaModelGroup>(c_, kTagPlain, "allocating model group component");
    if (!g) return nullptr;
    g->type = static_cast<xmlSchemaTypeType>(kind);
    g->node = node;
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &g->annot);
    xmlSchemaParticlePtr last = nullptr;
    const char *expected = all ? "(annotation?, element*)" : "(annotation?, (element | group | choice | sequence | any)*)";
    for (; child && !failed(); child = nextElem(child, &text)) {
        bool known = isXsdNode(child, "element") ||
                     (!all && (isXsdNode(child, "group") || isXsdNode(child, "sequence") ||
                               isXsdNode(child, "choice") || isXsdNode(child, "any")));
        if (!known) {
            contentError(child, expected);
            continue;
        }
        // Null means that the child was faulty or is meant to be absent. Either way it is left out
        // of the chain, and last stays on the previous particle.
        xmlSchemaParticlePtr p = parseParticleChild(child, all);
        if (!p) continue;
        if (last) last->next = p;
        else g->children = p;
        last = p;
    }
    if (text) contentError(node, expected);
    // The children of a group with range 0 to 0 have been parsed for their errors by now. Just the
    // particle is withheld, so the parent treats the group as absent.
    if (!keep) return nullptr;
    return newParticle(node, minO, maxO, g);
}

xmlSchemaModelGroupDefPtr DocParser::parseGroupDef(xmlNodePtr node) {
    checkAttrs(node, {"id", "name"});
    const xmlChar *name = ncnameAttr(node, "name");
    if (!name) {
        if (!findAttr(node, "name")) requireAttr(node, "name");
        return nullptr;
    }
    auto *g = own<xmlSchemaModelGroupDef>(c_, XML_XSD_KIND_GROUP, "allocating model group definition");
    if (!g) return nullptr;
    g->type = XML_XSD_KIND_GROUP;
    g->name = name;
    g->targetNamespace = tns();
    g->node = node;
    const char *expected = "(annotation?, (all | choice | sequence)?)";
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &g->annot);
    if (child) {
        int kind = isXsdNode(child, "sequence") ? XML_XSD_KIND_SEQUENCE
                 : isXsdNode(child, "choice") ? XML_XSD_KIND_CHOICE
                 : isXsdNode(child, "all") ? XML_XSD_KIND_ALL : 0;
        // An unknown child is not consumed here and is caught by the leftover test below. An empty
        // definition is allowed and leaves children null.
        if (kind) {
            xmlSchemaParticlePtr p = parseModelGroup(child, kind, true);
            // The definition stores the model group without its particle, since each reference
            // brings its own range. The particle always exists here unless memory ran out, as the
            // range is fixed at 1 to 1.
            if (p) g->children = static_cast<xmlSchemaModelGroupPtr>(p->term);
            child = nextElem(child, &text);
        }
    }
    if (child || text) contentError(node, expected);
    addLocal(g);
    registerGlobal(g);
    return g;
}

xmlSchemaNotationDeclPtr DocParser::parseNotation(xmlNodePtr node) {
    checkAttrs(node, {"id", "name", "public", "system"});
    const xmlChar *name = ncnameAttr(node, "name");
    if (!name) {
        if (!findAttr(node, "name")) requireAttr(node, "name");
        return nullptr;
    }
    auto *n = own<xmlSchemaNotationDecl>(c_, XML_XSD_KIND_NOTATION, "allocating notation");
    if (!n) return nullptr;
    n->type = XML_XSD_KIND_NOTATION;
    n->name = name;
    n->targetNamespace = tns();
    n->node = node;
    n->publicId = attr(node, "public");
    n->systemId = attr(node, "system");
    // A notation needs at least one of its two identifiers. If both are missing the message names
    // public, although system alone would do.
    if (!n->publicId && !n->systemId) requireAttr(node, "public");
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, &n->annot);
    if (child || text) contentError(node, "(annotation?)");
    // Notations have no parts to complete later, so they go on the document's list of globals but
    // not on the list filled by addLocal.
    registerGlobal(n);
    return n;
}

// ---------------------------------------------------------------------------
// include, redefine, import.

}  // namespace

namespace ostrel::xsd {
// Declared ahead because the inclusion methods call it while it is defined after them. It creates
// the next DocParser, so documents are parsed by recursion.
bool parseBucket(xmlSchemaParserCtxtPtr ctxt, xmlSchemaBucketPtr bucket, xmlNodePtr root);
}

namespace {

const xmlChar *resolveLocation(xmlSchemaParserCtxtPtr ctxt, xmlNodePtr node, const xmlChar *location) {
    // The base takes xml:base attributes around the element into account, and the document's URL
    // is the fallback. With base "dir/main.xsd" the location "types.xsd" becomes "dir/types.xsd".
    xmlChar *base = xmlNodeGetBase(node->doc, node);
    xmlChar *uri = xmlBuildURI(location, base ? base : node->doc->url);
    if (base) xmlFree(base);
    if (!uri) return nullptr;
    // Interned because buckets keep the pointer as their schemaLocation, and because findBucket
    // compares against this resolved form and not against what the author wrote.
    const xmlChar *r = intern(ctxt, uri);
    xmlFree(uri);
    return r;
}

// kind is 2 for include and 3 for redefine, the same numbers a bucket carries as its type. A false
// result means an error was reported or parsing had to stop; a location that cannot be reached
// returns true after a warning.
bool DocParser::parseInclusion(xmlNodePtr node, int kind) {
    const bool redefine = kind == 3;
    if (redefine) checkAttrs(node, {"id", "schemaLocation"});
    else checkAttrs(node, {"id", "schemaLocation"});
    const xmlChar *loc = attrCollapsed(node, "schemaLocation");
    if (!loc) {
        requireAttr(node, "schemaLocation");
        return false;
    }
    // The children of a redefine are components and are handled later by parseRedefineChildren. An
    // include has nothing but an optional annotation.
    if (!redefine) {
        bool text = false;
        xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, nullptr);
        if (child || text) contentError(node, "(annotation?)");
    }
    // A location that does not resolve to a document is skipped: the
    // inclusion then contributes nothing (src-include, src-redefine).
    const xmlChar *uri = resolveLocation(c_, node, loc);
    if (!uri) {
        char q[256];
        schemaWarning(c_, redefine ? kErrSrcRedefine : kErrSrcInclude, node,
                      "%s, attribute 'schemaLocation': could not build an URI from the schemaLocation\n",
                      elemDesc(q, sizeof(q), node));
        return true;
    }
    // Checked before the search, since the current document is in the bucket list itself and would
    // be found there as already loaded.
    if (xmlStrEqual(uri, b_->schemaLocation)) {
        schemaError(c_, redefine ? kErrSrcRedefine : kErrSrcInclude, node,
                    redefine ? "The schema document '%s' cannot redefine itself.\n"
                             : "The schema document '%s' cannot include itself.\n", S(uri));
        return false;
    }
    xmlSchemaBucketPtr target = findBucket(c_, uri);
    // One document cannot serve both ways: an import requires a foreign namespace, while an
    // include merges components into this one.
    if (target && target->imported && !target->included) {
        schemaError(c_, redefine ? kErrSrcRedefine : kErrSrcInclude, node,
                    "The schema document '%s' cannot be included or redefined, since it was already imported\n",
                    S(uri));
        return false;
    }
    // Tells a document loaded just now from one found in the list. Only a fresh one is given its
    // namespace and parsed; for the other, the include merely confirms that the namespaces agree.
    bool fresh = false;
    if (!target) {
        bool io;
        xmlDocPtr doc = readSchemaDoc(c_, uri, nullptr, 0, &io);
        if (!doc) {
            // A file that was read but is not well-formed is an error, whereas one that could not
            // be read is only a missing hint.
            if (!io) {
                schemaError(c_, kErrParse, node, "Failed to parse the XML resource '%s'\n", S(uri));
                return false;
            }
            schemaWarning(c_, redefine ? kErrSrcRedefine : kErrSrcInclude, node,
                          redefine ? "Failed to load the document '%s' for redefinition\n"
                                   : "Failed to load the document '%s' for inclusion\n", S(uri));
            if (redefine) {
                // The redefinitions still have to be well-formed components.
                noRegister_ = true;
                parseRedefineChildren(node, nullptr);
                noRegister_ = false;
            }
            return true;
        }
        target = newBucket(c_, kind, uri);
        if (!target) {
            xmlFreeDoc(doc);
            return false;
        }
        // From here on the bucket owns the document and the early returns below need no cleanup.
        target->doc = doc;
        fresh = true;
    }
    target->included = 1;
    xmlNodePtr root = fresh ? bucketRoot(c_, target) : xmlDocGetRootElement(target->doc);
    if (!root) return false;
    const xmlChar *theirs = target->origTargetNamespace;
    // A document without a target namespace passes whatever the including schema has, and becomes
    // a chameleon below. Otherwise the two must be equal: "urn:a" cannot include a document of
    // "urn:b".
    if (theirs && !xmlStrEqual(theirs, tns())) {
        if (tns())
            schemaError(c_, kErrSrcInclude, node,
                        "The target namespace '%s' of the %s schema '%s' differs from '%s' of the %s schema\n",
                        S(theirs), redefine ? "redefined" : "included", S(uri), S(tns()),
                        redefine ? "redefining" : "including");
        else
            schemaError(c_, kErrSrcInclude, node,
                        "The target namespace of the %s schema '%s' has to be absent, since the %s schema has no "
                        "target namespace\n", redefine ? "redefined" : "included", S(uri),
                        redefine ? "redefining" : "including");
        return false;
    }
    if (fresh) {
        // The namespace must be changed before parseBucket runs, because the components copy it
        // while they are being created. With no namespace on either side nothing needs adapting.
        if (!theirs && tns()) {
            target->chameleon = 1;
            target->targetNamespace = tns();
        }
        // Imports of the including document are visible to the included one
        // only when it imports them itself; nothing to inherit.
        if (!parseBucket(c_, target, root)) return false;
    }
    if (redefine) {
        // The redefined document has been parsed in full at this point, so the originals exist
        // before their replacements are recorded.
        listAdd(c_, b_->redefines, target);
        parseRedefineChildren(node, target);
    }
    return !failed();
}

// Runs in the parser of the redefining document, so the new components use that document's
// defaults, ids and imports. They are ordinary globals of this bucket, and each also gets an entry
// that ties it to the document whose component it replaces.
bool DocParser::parseRedefineChildren(xmlNodePtr node, xmlSchemaBucketPtr target) {
    bool text = false;
    for (xmlNodePtr child = firstElem(node->children, &text); child && !failed(); child = nextElem(child, &text)) {
        void *item = nullptr;
        int kind = 0;
        if (isXsdNode(child, "annotation")) {
            parseAnnotation(child);
            continue;
        }
        if (isXsdNode(child, "simpleType")) {
            item = parseSimpleType(child, true);
            kind = XML_XSD_KIND_SIMPLE;
        } else if (isXsdNode(child, "complexType")) {
            item = parseComplexType(child, true);
            kind = XML_XSD_KIND_COMPLEX;
        } else if (isXsdNode(child, "group")) {
            item = parseGroupDef(child);
            kind = XML_XSD_KIND_GROUP;
        } else if (isXsdNode(child, "attributeGroup")) {
            item = parseAttributeGroupDef(child);
            kind = XML_XSD_KIND_ATTRIBUTEGROUP;
        } else {
            contentError(child, "(annotation | (simpleType | complexType | group | attributeGroup))*");
            continue;
        }
        if (!item) continue;
        // Groups and attribute groups have layouts of their own, so the pointer has to be cast by
        // kind before the name is read. Simple and complex types share one struct.
        const xmlChar *name = kind == XML_XSD_KIND_GROUP ? static_cast<xmlSchemaModelGroupDefPtr>(item)->name
                            : kind == XML_XSD_KIND_ATTRIBUTEGROUP ? static_cast<xmlSchemaAttributeGroupPtr>(item)->name
                            : static_cast<xmlSchemaTypePtr>(item)->name;
        if (target && !dataOf(c_->schema)->c.redefs.push({item, target, name, kind, nullptr, 0}))
            schemaMemory(c_, "growing item list");
    }
    if (text) contentError(node, "(annotation | (simpleType | complexType | group | attributeGroup))*");
    return !failed();
}

bool DocParser::parseImport(xmlNodePtr node) {
    checkAttrs(node, {"id", "namespace", "schemaLocation"});
    bool text = false;
    xmlNodePtr child = skipAnnotation(firstElem(node->children, &text), &text, nullptr);
    if (child || text) contentError(node, "(annotation?)");
    const xmlChar *ns = attrCollapsed(node, "namespace");
    const xmlChar *loc = attrCollapsed(node, "schemaLocation");
    // An empty namespace attribute is taken to mean no namespace, like an absent one.
    if (ns && !ns[0]) ns = nullptr;
    if (ns && xmlStrEqual(ns, tns())) {
        char q[256];
        schemaError(c_, kErrImportNamespace, node,
                    "%s, attribute 'namespace': The value of the attribute 'namespace' must not match the target "
                    "namespace '%s' of the importing schema\n", elemDesc(q, sizeof(q), node), S(tns()));
        return false;
    }
    // Importing "no namespace" into a schema without a target namespace would import the schema's
    // own namespace, the same mistake as in the test above.
    if (!ns && !tns()) {
        char q[256];
        schemaError(c_, kErrImportNamespace, node,
                    "%s: The attribute 'namespace' must be existent if the importing schema has no target "
                    "namespace\n", elemDesc(q, sizeof(q), node));
        return false;
    }
    // Recorded before any loading, and even without a schemaLocation, because the import alone
    // permits references to that namespace. A null entry stands for no namespace and is matched by
    // checkImported.
    listAdd(c_, b_->imports, const_cast<xmlChar *>(ns));
    if (!loc) return true;
    const xmlChar *uri = resolveLocation(c_, node, loc);
    if (!uri) return true;
    if (xmlStrEqual(uri, b_->schemaLocation)) {
        schemaError(c_, kErrSrcImport, node, "The schema must not import itself\n");
        return false;
    }
    xmlSchemaBucketPtr existing = findBucket(c_, uri);
    if (existing) {
        if (existing->included && !existing->imported) {
            schemaError(c_, kErrSrcImport, node,
                        "The schema document '%s' cannot be imported, since it was already included or redefined\n",
                        S(uri));
            return false;
        }
        // The document was loaded for an earlier import. Its own namespace must still be the one
        // asked for here; after that nothing remains to be done.
        if (!xmlStrEqual(existing->origTargetNamespace, ns)) {
            schemaError(c_, kErrSrcImport, node,
                        "The XML schema to be imported is not expected to have a target namespace of '%s'.\n",
                        S(existing->origTargetNamespace));
            return false;
        }
        return true;
    }
    // A namespace imported once is not loaded again from another place.
    xmlSchemaPtr schema = c_->schema;
    // The table needs a non-null key, so "##" takes the place of the missing namespace.
    const xmlChar *key = ns ? ns : ux("##");
    if (schema->schemasImports) {
        auto *prev = static_cast<xmlSchemaBucketPtr>(xmlHashLookup(schema->schemasImports, key));
        // The first document loaded for a namespace wins. A second location is skipped with a
        // warning, so the components of that namespace come from one import and what it includes.
        if (prev) {
            schemaWarning(c_, kErrImportSkipped, node,
                          "Skipping import of schema located at '%s' for the namespace '%s', since this namespace "
                          "was already imported with the schema located at '%s'\n",
                          S(uri), ns ? S(ns) : "(no namespace)", S(prev->schemaLocation));
            return true;
        }
    }
    if (xmlStrEqual(ns, tns()) || (c_->mainBucket && xmlStrEqual(ns, c_->mainBucket->targetNamespace) && ns)) {
        // Importing the main namespace again adds nothing new.
    }
    bool io;
    xmlDocPtr doc = readSchemaDoc(c_, uri, nullptr, 0, &io);
    if (!doc) {
        // A schemaLocation on an import is a hint, so a document that cannot be read is skipped.
        // References into the namespace stay permitted and can fail later if nothing defines them.
        if (io) {
            schemaWarning(c_, kErrImportFailed, node, "Failed to locate a schema at location '%s'. Skipping the import\n",
                          S(uri));
            return true;
        }
        schemaError(c_, kErrParse, node, "Failed to parse the XML resource '%s'\n", S(uri));
        return false;
    }
    xmlSchemaBucketPtr b = newBucket(c_, 1, uri);
    if (!b) {
        xmlFreeDoc(doc);
        return false;
    }
    b->doc = doc;
    b->imported = 1;
    b->schema = schema;
    if (!schema->schemasImports && !(schema->schemasImports = xmlHashCreateDict(10, c_->dict))) {
        schemaMemory(c_, "allocating the import table");
        return false;
    }
    // Entered before the document is parsed. If it imports back, or a nested document imports the
    // same namespace, the lookup above already answers and the recursion ends.
    if (xmlHashAddEntry(schema->schemasImports, key, b) != 0) {
        schemaMemory(c_, "allocating the import table");
        return false;
    }
    xmlNodePtr root = bucketRoot(c_, b);
    if (!root) return false;
    // The document must declare just the namespace the import names, or none if the import names
    // none. Two nulls compare as equal, so the second case passes without special treatment.
    if (!xmlStrEqual(b->origTargetNamespace, ns)) {
        if (ns)
            schemaError(c_, kErrSrcImport, node,
                        "The XML schema to be imported is expected to have a target namespace of '%s' instead of "
                        "'%s'.\n", S(ns), b->origTargetNamespace ? S(b->origTargetNamespace) : "(none)");
        else
            schemaError(c_, kErrSrcImport, node,
                        "The XML schema to be imported is not expected to have a target namespace of '%s'.\n",
                        S(b->origTargetNamespace));
        return false;
    }
    return parseBucket(c_, b, root);
}

}  // namespace

namespace ostrel::xsd {

bool parseBucket(xmlSchemaParserCtxtPtr ctxt, xmlSchemaBucketPtr bucket, xmlNodePtr root) {
    if (bucket->parsed) return true;
    // Set before the work starts and not after it. When two documents include each other, the
    // inner request for the outer one returns at once instead of descending again.
    bucket->parsed = 1;
    // Counts the documents open at the same time, with the main one at 1, so the 257th nested
    // level is refused. Documents that follow one another do not add up, since the count goes down
    // after each.
    if (++ctxt->depth > 256) {
        schemaError(ctxt, kErrSrcInclude, root, "Too many nested schema documents.\n");
        ctxt->depth--;
        return false;
    }
    // A fresh parser per document keeps ids unique within that document and frees their table on
    // return. The bucket, and not this object, carries what must last.
    DocParser p(ctxt, bucket);
    bool ok = p.parseSchema(root);
    ctxt->depth--;
    return ok;
}

}  // namespace ostrel::xsd

// ---------------------------------------------------------------------------
// Entry point.

extern "C" xmlSchemaPtr xmlSchemaParse(xmlSchemaParserCtxtPtr ctxt) {
    if (!ctxt) return nullptr;
    // The built-in types have to exist before parsing, since attribute checks already validate
    // values against xs:anyURI and xs:language.
    if (xmlSchemaInitTypes() != 0) return nullptr;
    // Resets the state of an earlier run, so a context can be used for another parse without old
    // errors making it fail.
    ctxt->nberrors = 0;
    ctxt->err = 0;
    ctxt->internalError = 0;
    auto *schema = allocZeroed<xmlSchema>();
    if (!schema) {
        schemaMemory(ctxt, "allocating schema");
        return nullptr;
    }
    auto *data = static_cast<SchemaData *>(xmlMalloc(sizeof(SchemaData)));
    if (!data) {
        xmlFree(schema);
        schemaMemory(ctxt, "allocating schema construction context");
        return nullptr;
    }
    // The data holds C++ containers and needs its constructor run on the raw memory. From the next
    // line on, xmlSchemaFree can release everything, including whatever a failed parse leaves
    // behind.
    new (data) SchemaData();
    schema->internals = data;
    schema->dict = ctxt->dict;
    // The schema takes a reference of its own because names in its components are dictionary
    // strings and must survive the freeing of the parser context.
    xmlDictReference(ctxt->dict);
    ctxt->schema = schema;
    ctxt->mainBucket = nullptr;
    ctxt->depth = 0;

    bool ok = false;
    xmlDocPtr doc = ctxt->doc;
    bool io = false;
    const xmlChar *location = ctxt->URL;
    if (!doc) doc = readSchemaDoc(ctxt, ctxt->URL, ctxt->buffer, ctxt->size, &io);
    if (!doc) {
        if (ctxt->URL)
            schemaError(ctxt, kErrNoRoot, nullptr, "Failed to locate the main schema resource at '%s'\n", S(ctxt->URL));
        else
            schemaError(ctxt, kErrNoRoot, nullptr, "Failed to locate the main schema resource\n");
    } else {
        // A document passed in is known by its URL, so that it can be found if another document
        // refers back to it. A memory buffer has no location, and the null keeps it out of the
        // search by location.
        if (ctxt->doc && doc->url) location = intern(ctxt, doc->url);
        else if (ctxt->buffer) location = nullptr;
        xmlSchemaBucketPtr main = newBucket(ctxt, 0, location);
        if (!main) {
            // The bucket did not take over the document, so one read here must be freed here. The
            // caller's document is left alone.
            if (doc != ctxt->doc) xmlFreeDoc(doc);
        } else {
            main->doc = doc;
            main->preserveDoc = doc == ctxt->doc;
            schema->preserve = main->preserveDoc;
            ctxt->mainBucket = main;
            xmlNodePtr root = bucketRoot(ctxt, main);
            // The components are connected only after a parse without errors: construct relies on
            // what the parser has built, and a broken schema would just add follow-up messages.
            if (root && parseBucket(ctxt, main, root) && ctxt->nberrors == 0) ok = construct(ctxt);
        }
    }
    // Allocation through ownBlock ends here. The context drops its pointer before the schema is
    // returned or freed, so it cannot refer to a schema it no longer controls.
    ctxt->schema = nullptr;
    if (!ok || ctxt->nberrors != 0) {
        // The specific report came earlier; this one tells the caller that the schema itself may
        // not be to blame. A memory failure is left out, as its own message says enough.
        if (ctxt->internalError && ctxt->err != XML_ERR_NO_MEMORY)
            schemaError(ctxt, kErrInternal, nullptr, "An internal error occurred\n");
        xmlSchemaFree(schema);
        return nullptr;
    }
    return schema;
}

// Accepts a partly built schema, which is how xmlSchemaParse cleans up after an error. The order
// matters: tables first, then the blocks they point to, and the dictionary near the end because
// the blocks hold its strings.
extern "C" void xmlSchemaFree(xmlSchemaPtr schema) {
    if (!schema) return;
    // Tables hold borrowed pointers; the blocks belong to the construction
    // data.
    xmlHashTablePtr *tables[] = {&schema->typeDecl, &schema->attrDecl, &schema->attrgrpDecl, &schema->elemDecl,
                                 &schema->notaDecl, &schema->groupDecl, &schema->idcDef, &schema->schemasImports};
    for (xmlHashTablePtr *t : tables) {
        if (*t) xmlHashFree(*t, nullptr);
        *t = nullptr;
    }
    freeSchemaData(schema);
    if (schema->dict) xmlDictFree(schema->dict);
    xmlFree(schema);
}

// Frees a type that stands alone, together with its facets, links and attribute list. A type
// parsed from a document belongs to its schema, which frees these same blocks, so it must not be
// passed here. Built-in types are shared and left untouched.
extern "C" void xmlSchemaFreeType(xmlSchemaTypePtr type) {
    if (!type || type->type == XML_XSD_KIND_BASIC) return;
    for (xmlSchemaFacetPtr f = type->facets; f;) {
        // The next pointer is read before the node goes away; the two loops below follow the same
        // pattern.
        xmlSchemaFacetPtr n = f->next;
        xmlSchemaFreeFacet(f);
        f = n;
    }
    for (xmlSchemaFacetLinkPtr l = type->facetSet; l;) {
        xmlSchemaFacetLinkPtr n = l->next;
        xmlFree(l);
        l = n;
    }
    // Only the links are freed here. The member types they point to may be used elsewhere and are
    // not released with the union.
    for (xmlSchemaTypeLinkPtr l = type->memberTypes; l;) {
        xmlSchemaTypeLinkPtr n = l->next;
        xmlFree(l);
        l = n;
    }
    if (type->attrUses) {
        if (type->attrUses->items) xmlFree(type->attrUses->items);
        xmlFree(type->attrUses);
    }
    if (type->contentModel) xmlRegFreeRegexp(type->contentModel);
    xmlFree(type);
}
