// XML Schema instance validation: the validation context, the reports, the
// assessment engine that both feeding modes drive, and the tree walk.
#include "valid/schemas_valid.hpp"

#include "core/error.hpp"
#include "text/xstr.hpp"

#include <ostrel/entities.h>
#include <ostrel/parser.h>
#include <ostrel/uri.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace ostrel::xsd {

namespace {

// Checks an XML instance against a schema as elements are fed in. For each element,
// pushAttribute() collects the attributes, elementStart() finds the declaration and type,
// elementText() gathers content, and elementEnd() checks what only the end tag can settle; walk()
// makes these calls for a tree. They share the validation context: one ElemInfo per open depth,
// the current start tag's attributes, the skip depth, and the ID and IDREF tables.
// startValidation() must run first and finishValidation() last, so that a context can be used
// again. Internal failures are flagged in the context and turn the result into -1.
const char *S(const xmlChar *s) { return s ? cs(s) : "(NULL)"; }
// Reads the leading int of a component, so it works only for structures that start with their kind
// field. This is how the void pointer in ElemInfo::decl, which may hold a wildcard or an element
// declaration, is told apart. NULL gives 0.
int kindOf(const void *p) { return p ? *static_cast<const int *>(p) : 0; }

// Growable text for report building (bounded: reports are short).
struct Text {
    char buf[2048];
    // Excludes the terminating zero and never exceeds 2047, so buf stays a terminated string after
    // each add().
    size_t len = 0;
    Text() { buf[0] = 0; }
    void add(const char *s) {
        if (!s) s = "(NULL)";
        size_t n = std::strlen(s);
        // Text that does not fit is cut without notice: with len 2040 and a string of 20 bytes,
        // only 2047 - 2040 = 7 bytes are copied. A report may lose its tail this way, but a
        // generated document has to be tested with full() before it is parsed.
        if (n > sizeof(buf) - 1 - len) n = sizeof(buf) - 1 - len;
        std::memcpy(buf + len, s, n);
        len += n;
        buf[len] = 0;
    }
    void add(const xmlChar *s) { add(cs(s)); }
    // Adds s escaped for an attribute value of a generated document.
    void addEscaped(const xmlChar *s) {
        for (; s && *s; s++) {
            switch (*s) {
            case '&': add("&amp;"); break;
            case '<': add("&lt;"); break;
            case '>': add("&gt;"); break;
            case '\'': add("&apos;"); break;
            case '"': add("&quot;"); break;
            default: {
                char ch[2] = {static_cast<char>(*s), 0};
                add(ch);
            }
            }
        }
    }
    // True from 2040 bytes on. A cut in add() leaves len at exactly 2047, so a false result also
    // proves that nothing was lost.
    bool full() const { return len >= sizeof(buf) - 8; }
    // Writes '{namespace}local', or the bare local name when ns is NULL.
    void qname(const xmlChar *ns, const xmlChar *local) {
        if (ns) {
            add("{");
            add(ns);
            add("}");
        }
        add(local);
    }
};

// Writes the subject of a report, such as "Element '{urn:a}b', attribute 'x': ". Without an
// explicit element the current one is named; with neither an element nor an attribute nothing is
// written and the message stands alone.
void describeItem(xmlSchemaValidCtxtPtr c, ElemInfo *e, AttrInfo *a, Text &t) {
    if (!e) e = c->currentInfo;
    if (!e && !a) return;
    t.add("Element '");
    if (e) t.qname(e->nsName, e->localName);
    else t.add("(NULL)");
    if (a) {
        t.add("', attribute '");
        t.qname(a->nsName, a->localName);
    }
    t.add("': ");
}

// Picks the position for a report. A locator set by the caller wins over everything else, and when
// it fails the file name and element line chosen first are kept. Without a locator, a parser's
// input supplies the file name, and its line is used only if there is no element that has a line
// of its own.
void location(xmlSchemaValidCtxtPtr c, ElemInfo *e, const char **file, int *line) {
    *file = c->fileName;
    *line = e ? e->line : 0;
    if (c->locator) {
        const char *f = nullptr;
        unsigned long l = 0;
        if (c->locator(c->locatorData, &f, &l) == 0) {
            *file = f;
            *line = static_cast<int>(l);
        }
        return;
    }
    if (c->parserContext && c->parserContext->input) {
        if (c->parserContext->input->filename) *file = c->parserContext->input->filename;
        if (!e) *line = c->parserContext->input->line;
    }
}

// The common end of vError() and vWarning(): it builds the text, finds the position and node,
// updates the error state and calls the handlers.
void raise(xmlSchemaValidCtxtPtr c, int code, int level, ElemInfo *e, AttrInfo *a, const char *msg) {
    Text t;
    describeItem(c, e, a, t);
    t.add(msg);
    // Messages may come with or without their ending: one that already ends in a newline is left
    // alone, any other gets a full stop and a newline.
    if (!t.len || t.buf[t.len - 1] != '\n') t.add(".\n");
    const char *file;
    int line;
    location(c, e ? e : c->currentInfo, &file, &line);
    // The most specific node is handed to the handler: the attribute, then the given element, then
    // the current element.
    xmlNodePtr node = a && a->node ? a->node : (e ? e->node : (c->currentInfo ? c->currentInfo->node : nullptr));
    // Only errors touch the result, so a warning leaves the document valid. Each error overwrites
    // errorCode, which means the value returned by a validation is the code of the last error
    // reported, while errorCount holds how many there were.
    if (level == XML_LEVEL_ERROR) {
        c->errorCode = code;
        c->errorCount++;
    }
    xmlGenericErrorFunc channel = level == XML_LEVEL_WARNING ? c->warning : c->error;
    // The finished text is passed as an argument to "%s" and not as the format, because it
    // contains names and values from the instance, where a percent sign may occur.
    __xmlRaiseError(c->serror, channel, c->userData, c, node, XML_DOMAIN_SCHEMASV, code,
                    static_cast<xmlErrorLevel>(level), file, line, nullptr, nullptr, nullptr, 0, 0, "%s", t.buf);
}

}  // namespace

// Formats into a fixed buffer, so a longer message is cut at 1499 bytes. Passing NULL for e makes
// the report refer to the current element; a is non-NULL only where the report concerns one
// attribute.
void vError(xmlSchemaValidCtxtPtr c, int code, ElemInfo *e, AttrInfo *a, const char *fmt, ...) {
    char msg[1500];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    raise(c, code, XML_LEVEL_ERROR, e, a, msg);
}

void vWarning(xmlSchemaValidCtxtPtr c, int code, ElemInfo *e, const char *fmt, ...) {
    char msg[1500];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, sizeof(msg), fmt, ap);
    va_end(ap);
    raise(c, code, XML_LEVEL_WARNING, e, nullptr, msg);
}

// Reports a failure of the processor rather than of the document. It sets internalFailure, which
// the feeding functions turn into -1, and leaves errorCode alone. The report carries no element
// name, node or line.
void vInternal(xmlSchemaValidCtxtPtr c, const char *where, const char *what) {
    char msg[600];
    std::snprintf(msg, sizeof(msg), "Internal error: %s, %s.\n", where, what);
    c->internalFailure = 1;
    Text t;
    t.add(msg);
    c->errorCount++;
    __xmlRaiseError(c->serror, c->error, c->userData, c, nullptr, XML_DOMAIN_SCHEMASV, 1818, XML_LEVEL_ERROR,
                    c->fileName, 0, nullptr, nullptr, nullptr, 0, 0, "%s", t.buf);
}

// Sets internalFailure like vInternal(), but goes through the simple error call, which needs no
// report text to be built. Callers may carry on after it; the flag is tested when the feeding
// function returns.
void vMemory(xmlSchemaValidCtxtPtr c, const char *what) {
    c->internalFailure = 1;
    __xmlSimpleError(XML_DOMAIN_SCHEMASV, XML_ERR_NO_MEMORY, nullptr, nullptr, what);
}

namespace {

// ---------------------------------------------------------------------------
// Lookups.

xmlSchemaElementDeclPtr globalElement(xmlSchemaValidCtxtPtr c, const xmlChar *name, const xmlChar *ns) {
    // A context may have no schema at all, when none was given and the instance names none. The
    // lookup then finds nothing, and the caller reports a missing declaration.
    if (!c->schema || !c->schema->elemDecl) return nullptr;
    return static_cast<xmlSchemaElementDeclPtr>(xmlHashLookup2(c->schema->elemDecl, name, ns));
}

xmlSchemaAttributeDeclPtr globalAttribute(xmlSchemaValidCtxtPtr c, const xmlChar *name, const xmlChar *ns) {
    if (!c->schema || !c->schema->attrDecl) return nullptr;
    return static_cast<xmlSchemaAttributeDeclPtr>(xmlHashLookup2(c->schema->attrDecl, name, ns));
}

xmlSchemaTypePtr globalType(xmlSchemaValidCtxtPtr c, const xmlChar *name, const xmlChar *ns) {
    // Built-in types are tried first for the XML Schema namespace. A name not found among them
    // still falls through to the schema's own table.
    if (xmlStrEqual(ns, XML_XSD_NAMESPACE)) {
        xmlSchemaTypePtr t = xmlSchemaGetPredefinedType(name, ns);
        if (t) return t;
    }
    if (!c->schema || !c->schema->typeDecl) return nullptr;
    return static_cast<xmlSchemaTypePtr>(xmlHashLookup2(c->schema->typeDecl, name, ns));
}

// Namespace of a prefix in scope of the current element.
const xmlChar *lookupNs(void *data, const xmlChar *prefix, bool *found) {
    auto *c = static_cast<xmlSchemaValidCtxtPtr>(data);
    *found = false;
    // The prefix xml is bound by the Namespaces standard itself and needs no declaration in the
    // document.
    if (xmlStrEqual(prefix, ux("xml"))) {
        *found = true;
        return ux("http://www.w3.org/XML/1998/namespace");
    }
    ElemInfo *e = c->currentInfo;
    // With a tree node the declarations are read from the tree. A NULL prefix asks for the default
    // namespace; if there is none, that still counts as found, with NULL as the namespace, whereas
    // an unbound prefix is a failure.
    if (e && e->node) {
        xmlNsPtr ns = xmlSearchNs(e->node->doc, e->node, prefix);
        if (ns) {
            *found = true;
            // An empty URI undeclares the default namespace, so the prefix is found but stands for
            // no namespace.
            return ns->href && *ns->href ? ns->href : nullptr;
        }
        if (!prefix) *found = true;
        return nullptr;
    }
    // Without a node the list of bindings is searched from its end, so that the binding added
    // last, the innermost one, hides earlier ones for the same prefix.
    for (size_t i = c->bindings.size(); i-- > 0;) {
        const Binding &b = c->bindings[i];
        if (xmlStrEqual(b.prefix, prefix)) {
            *found = true;
            return b.uri && *b.uri ? b.uri : nullptr;
        }
    }
    if (!prefix) *found = true;  // no default namespace: no namespace
    return nullptr;
}

// Types defined by a schema carry the variety flag; built-in list types such as xs:IDREFS are
// recognised by their number instead.
bool isList(const xmlSchemaType *t) {
    return t && ((t->flags & XML_XSD_TYPE_VARIETY_LIST) ||
                 (t->type == XML_XSD_KIND_BASIC && isListType(t->builtInType)));
}
bool isUnion(const xmlSchemaType *t) { return t && (t->flags & XML_XSD_TYPE_VARIETY_UNION); }

// Finds the whitespace rule by walking from the type to its bases until one decides. A type's
// explicit flag wins, then list or union variety means collapse, then the built-in type gives its
// own rule. A restriction of xs:string without a flag thus ends at xs:string and preserves, while
// one of xs:integer collapses. The step limit ends the walk on a circular chain, and such a chain,
// like a NULL type, gives collapse.
int whitespaceOf(const xmlSchemaType *t) {
    for (int n = 0; t && n < 10000; n++, t = t->baseType) {
        if (t->flags & XML_XSD_TYPE_WHITESPACE_COLLAPSE) return XML_XSD_WHITESPACE_COLLAPSE;
        if (t->flags & XML_XSD_TYPE_WHITESPACE_REPLACE) return XML_XSD_WHITESPACE_REPLACE;
        if (t->flags & XML_XSD_TYPE_WHITESPACE_PRESERVE) return XML_XSD_WHITESPACE_PRESERVE;
        if (t->flags & (XML_XSD_TYPE_VARIETY_LIST | XML_XSD_TYPE_VARIETY_UNION)) return XML_XSD_WHITESPACE_COLLAPSE;
        if (t->type == XML_XSD_KIND_BASIC) {
            int b = t->builtInType;
            if (b == XML_XSD_STRING || b == XML_XSD_ANYSIMPLETYPE || b == XML_XSD_ANYTYPE)
                return XML_XSD_WHITESPACE_PRESERVE;
            if (b == XML_XSD_NORMSTRING) return XML_XSD_WHITESPACE_REPLACE;
            return XML_XSD_WHITESPACE_COLLAPSE;
        }
    }
    return XML_XSD_WHITESPACE_COLLAPSE;
}

// The text normalised by the type's whitespace rule (new string, or NULL
// when unchanged).
xmlChar *normalised(const xmlSchemaType *t, const xmlChar *text) {
    int ws = whitespaceOf(t);
    if (ws == XML_XSD_WHITESPACE_COLLAPSE) return xmlSchemaCollapseString(text);
    if (ws == XML_XSD_WHITESPACE_REPLACE) return xmlSchemaWhiteSpaceReplace(text);
    return nullptr;
}

// The first built-in type met on the way up decides, and its own ancestors are not looked at. A
// schema type restricted from xs:ID therefore answers true, and one restricted from xs:NCName
// false.
bool derivesFromId(xmlSchemaTypePtr t) {
    for (int n = 0; t && n < 10000; n++, t = t->baseType)
        if (t->type == XML_XSD_KIND_BASIC) return t->builtInType == XML_XSD_ID;
    return false;
}

// Works like derivesFromId() for a chosen built-in type. Only the nearest built-in ancestor is
// compared, so asking whether a restriction of xs:integer derives from xs:decimal gives false.
bool derivesFromBuiltin(xmlSchemaTypePtr t, int bt) {
    for (int n = 0; t && n < 10000; n++, t = t->baseType)
        if (t->type == XML_XSD_KIND_BASIC) return t->builtInType == bt;
    return false;
}

// The table is indexed by the distance from the MININCLUSIVE kind, so its order has to match the
// order of the facet kind constants. Kinds outside the range are answered before the index is
// formed.
const char *facetName(int kind) {
    static const char *kNames[] = {"minInclusive", "minExclusive", "maxInclusive", "maxExclusive",
                                   "totalDigits",  "fractionDigits", "pattern",    "enumeration",
                                   "whiteSpace",   "length",        "maxLength",   "minLength"};
    if (kind < XML_XSD_KIND_FACET_MININCLUSIVE || kind > XML_XSD_KIND_FACET_MINLENGTH) return "unknown";
    return kNames[kind - XML_XSD_KIND_FACET_MININCLUSIVE];
}

// Each facet kind has a report code of its own, and any other kind shares 1829.
int facetCode(int kind) {
    switch (kind) {
    case XML_XSD_KIND_FACET_LENGTH: return 1830;
    case XML_XSD_KIND_FACET_MINLENGTH: return 1831;
    case XML_XSD_KIND_FACET_MAXLENGTH: return 1832;
    case XML_XSD_KIND_FACET_MININCLUSIVE: return 1833;
    case XML_XSD_KIND_FACET_MAXINCLUSIVE: return 1834;
    case XML_XSD_KIND_FACET_MINEXCLUSIVE: return 1835;
    case XML_XSD_KIND_FACET_MAXEXCLUSIVE: return 1836;
    case XML_XSD_KIND_FACET_TOTALDIGITS: return 1837;
    case XML_XSD_KIND_FACET_FRACTIONDIGITS: return 1838;
    case XML_XSD_KIND_FACET_PATTERN: return 1839;
    case XML_XSD_KIND_FACET_ENUMERATION: return 1840;
    default: return 1829;
    }
}

// Item count or character length of a value, for length facet reports.
unsigned long lengthOf(xmlSchemaTypePtr type, const xmlChar *text) {
    // The collapse returns a new string or NULL when nothing had to change, so the original text
    // is used in the second case.
    xmlChar *n = xmlSchemaCollapseString(text);
    const xmlChar *t = n ? n : text;
    unsigned long len = 0;
    // For a list the length is the number of items: "a b  c" collapses to "a b c" and gives 3.
    if (isList(type)) {
        for (const xmlChar *p = t; *p;) {
            while (*p == ' ') p++;
            if (!*p) break;
            len++;
            while (*p && *p != ' ') p++;
        }
    } else {
        // Characters are counted, not bytes, so a two-byte UTF-8 character counts once. The
        // collapsed text is measured only if the type collapses; otherwise blanks belong to the
        // value and are counted too.
        len = static_cast<unsigned long>(xmlUTF8Strlen(whitespaceOf(type) == XML_XSD_WHITESPACE_COLLAPSE ? t : text));
    }
    if (n) xmlFree(n);
    return len;
}

// Builds the message in two steps: the facet's name in brackets, then a sentence for its kind
// written behind it at p, within the remaining room. The buffer is smaller than the one in
// vError(), so the second formatting does not cut it further.
void facetError(xmlSchemaValidCtxtPtr c, ElemInfo *e, AttrInfo *a, xmlSchemaTypePtr type, xmlSchemaFacetPtr f,
                const xmlChar *text) {
    char m[1400];
    const char *v = S(text);
    const char *fv = S(f->value);
    int k = f->type;
    int n = std::snprintf(m, sizeof(m), "[facet '%s'] ", facetName(k));
    if (n < 0) n = 0;
    char *p = m + n;
    size_t room = sizeof(m) - static_cast<size_t>(n);
    switch (k) {
    case XML_XSD_KIND_FACET_MININCLUSIVE:
        std::snprintf(p, room, "The value '%s' is less than the minimum value allowed ('%s').\n", v, fv);
        break;
    case XML_XSD_KIND_FACET_MINEXCLUSIVE:
        std::snprintf(p, room, "The value '%s' must be greater than '%s'.\n", v, fv);
        break;
    case XML_XSD_KIND_FACET_MAXINCLUSIVE:
        std::snprintf(p, room, "The value '%s' is greater than the maximum value allowed ('%s').\n", v, fv);
        break;
    case XML_XSD_KIND_FACET_MAXEXCLUSIVE:
        std::snprintf(p, room, "The value '%s' must be less than '%s'.\n", v, fv);
        break;
    case XML_XSD_KIND_FACET_TOTALDIGITS:
        std::snprintf(p, room, "The value '%s' has more digits than are allowed ('%s').\n", v, fv);
        break;
    case XML_XSD_KIND_FACET_FRACTIONDIGITS:
        std::snprintf(p, room, "The value '%s' has more fractional digits than are allowed ('%s').\n", v, fv);
        break;
    case XML_XSD_KIND_FACET_PATTERN:
        std::snprintf(p, room, "The value '%s' is not accepted by the pattern '%s'.\n", v, fv);
        break;
    case XML_XSD_KIND_FACET_ENUMERATION: {
        // The allowed values of the nearest type with enumerations.
        Text set;
        // The walk stops at the first type that has enumerations of its own, since that set is the
        // narrowest one. Values are shown in canonical form where one can be computed, otherwise
        // as written in the schema. The canonical string belongs to the caller and is freed here.
        for (xmlSchemaTypePtr t = type; t && t->type != XML_XSD_KIND_BASIC; t = t->baseType) {
            bool any = false;
            for (xmlSchemaFacetPtr x = t->facets; x; x = x->next) {
                if (x->type != XML_XSD_KIND_FACET_ENUMERATION) continue;
                if (any) set.add(", ");
                any = true;
                set.add("'");
                const xmlChar *canon = nullptr;
                if (x->val && xmlSchemaGetCanonValue(x->val, &canon) == 0 && canon) {
                    set.add(canon);
                    xmlFree(const_cast<xmlChar *>(canon));
                } else {
                    set.add(x->value);
                }
                set.add("'");
            }
            if (any) break;
        }
        std::snprintf(p, room, "The value '%s' is not an element of the set {%s}.\n", v, set.buf);
        break;
    }
    case XML_XSD_KIND_FACET_LENGTH:
    case XML_XSD_KIND_FACET_MAXLENGTH:
    case XML_XSD_KIND_FACET_MINLENGTH: {
        char len[32];
        std::snprintf(len, sizeof(len), "%lu", lengthOf(type, text));
        // The value is quoted only for attributes; element content can be long. An element holding
        // "abc" against maxLength 2 gives "The value has a length of '3'; this exceeds the allowed
        // maximum length of '2'."
        int w = a ? std::snprintf(p, room, "The value '%s' has a length of '%s'; ", v, len)
                  : std::snprintf(p, room, "The value has a length of '%s'; ", len);
        // If the first half already filled the buffer, it is reported as it is, because p + w
        // would lie past the end and the remaining room would wrap around.
        if (w < 0 || static_cast<size_t>(w) >= room) break;
        const char *tail = k == XML_XSD_KIND_FACET_LENGTH ? "this differs from the allowed length of '%lu'.\n"
                           : k == XML_XSD_KIND_FACET_MAXLENGTH ? "this exceeds the allowed maximum length of '%lu'.\n"
                                                               : "this underruns the allowed minimum length of '%lu'.\n";
        std::snprintf(p + w, room - static_cast<size_t>(w), tail, xmlSchemaGetFacetValueAsULong(f));
        break;
    }
    default:
        if (a) std::snprintf(p, room, "The value '%s' is not facet-valid.\n", v);
        else std::snprintf(p, room, "The value is not facet-valid.\n");
    }
    vError(c, facetCode(k), e, a, "%s", m);
}

// Names the variety and, for a built-in or global type, its name: "'x' is not a valid value of the
// atomic type 'xs:integer'." A type defined in place has no name to show and is called "the local
// atomic type".
void typeError(xmlSchemaValidCtxtPtr c, int code, ElemInfo *e, AttrInfo *a, xmlSchemaTypePtr type,
               const xmlChar *text) {
    Text t;
    t.add("'");
    t.add(text);
    t.add("' is not a valid value of ");
    bool global = type->type == XML_XSD_KIND_BASIC || (type->flags & XML_XSD_TYPE_GLOBAL);
    t.add(global ? "the " : "the local ");
    t.add(isList(type) ? "list type" : isUnion(type) ? "union type" : "atomic type");
    if (global) {
        t.add(" '");
        if (type->type == XML_XSD_KIND_BASIC) {
            t.add("xs:");
            t.add(type->name);
        } else {
            t.qname(type->targetNamespace, type->name);
        }
        t.add("'");
    }
    vError(c, code, e, a, "%s", t.buf);
}

// Checks text against a simple type, reporting failures.  0 valid, a
// positive code, or -1 on an internal failure.
int checkSimple(xmlSchemaValidCtxtPtr c, ElemInfo *e, AttrInfo *a, xmlSchemaTypePtr type, const xmlChar *text,
                xmlSchemaValPtr *val, bool report = true) {
    // The output is cleared first, so on every early return the caller can free or compare it
    // without a further test.
    if (val) *val = nullptr;
    if (!type) return 0;
    if (!text) text = ux("");
    // xs:anyType and xs:anySimpleType accept any text. No typed value is produced for them, so
    // sameValue() later compares such values as text.
    if (isAnyType(type) || isAnySimpleType(type)) return 0;
    NsResolver nsr{lookupNs, c};
    xmlSchemaFacetPtr failed = nullptr;
    // The value check takes a parser context, and pseudo plays that part. Its schema is set on
    // each call because assemble() may have exchanged c->schema since the last one.
    c->pseudo.schema = c->schema;
    int r = validateSimpleValue(&c->pseudo, type, text, nullptr, val, &nsr, &failed);
    if (r < 0) {
        vInternal(c, "xmlSchemaVCheckCVCSimpleType", "calling xmlSchemaValPredefTypeNodeNoNorm()");
        return -1;
    }
    if (r == 0) return 0;
    // The code depends on the variety of the type: 1825 for a list, 1826 for a union, 1824 for an
    // atomic type.
    int code = isList(type) ? 1825 : isUnion(type) ? 1826 : 1824;
    if (report) {
        xmlChar *n = normalised(type, text);
        const xmlChar *shown = n ? n : text;
        // A failed facet gives two reports, the facet's and then the type's. The order matters
        // because errorCode keeps the last code, so the result shows the type error. For a union
        // only the type is reported.
        if (failed && !isUnion(type)) facetError(c, e, a, type, failed, shown);
        typeError(c, code, e, a, type, shown);
        if (n) xmlFree(n);
    }
    return code;
}

// Value equality of two checked texts: typed values when both have them,
// else the normalised texts.
bool sameValue(xmlSchemaTypePtr type, xmlSchemaValPtr a, const xmlChar *at, xmlSchemaValPtr b, const xmlChar *bt) {
    // Typed comparison treats different spellings of one value as equal, such as "1" and "01" for
    // xs:integer. The results 2 and -2 give no answer about equality, so the normalised texts
    // decide in that case.
    if (a && b) {
        int r = xmlSchemaCompareValues(a, b);
        if (r != 2 && r != -2) return r == 0;
    }
    xmlChar *na = normalised(type, at), *nb = normalised(type, bt);
    bool eq = xmlStrEqual(na ? na : at, nb ? nb : bt);
    if (na) xmlFree(na);
    if (nb) xmlFree(nb);
    return eq;
}

// ---------------------------------------------------------------------------
// IDs and IDREFs (one table per validation, the same in both modes).

void noteIdValues(xmlSchemaValidCtxtPtr c, ElemInfo *e, AttrInfo *a, xmlSchemaTypePtr type, const xmlChar *text) {
    // Called after a value was found valid. An ID is entered in the table, and an IDREF is only
    // remembered, since the ID it names may come later in the document.
    if (!type) return;
    bool id = derivesFromId(type);
    // Three shapes count as references: types based on xs:IDREF, types based on xs:IDREFS, and
    // schema lists whose item type comes from xs:IDREF.
    bool idref = !id && (derivesFromBuiltin(type, XML_XSD_IDREF) || derivesFromBuiltin(type, XML_XSD_IDREFS) ||
                         (isList(type) && static_cast<xmlSchemaTypePtr>(type->subtypes) &&
                          derivesFromBuiltin(static_cast<xmlSchemaTypePtr>(type->subtypes), XML_XSD_IDREF)));
    if (!id && !idref) return;
    xmlChar *n = xmlSchemaCollapseString(text);
    const xmlChar *t = n ? n : text;
    if (id) {
        // The IDs of one validation: a dictionary of their own.
        if (!c->ids && !(c->ids = xmlDictCreate())) {
            vMemory(c, "allocating the ID table");
        } else {
            // One probe: the dictionary grows only for a new ID.
            int before = xmlDictSize(c->ids);
            // A lookup inserts the string if it is missing. If the size did not change, the same
            // ID was already present, and this is a duplicate: the first "a1" takes the size from
            // 0 to 1, the second leaves it at 1 and is reported.
            if (!xmlDictLookup(c->ids, t, -1)) {
                vMemory(c, "adding an ID");
            } else if (xmlDictSize(c->ids) == before) {
                Text m;
                m.add("'");
                m.add(t);
                m.add("' is not a valid value of the atomic type 'xs:ID'");
                vError(c, 1824, e, a, "%s", m.buf);
            }
        }
    } else {
        // A list value is cut at its blanks, so "a b" records two references. Each copy belongs to
        // c->idrefs once the push succeeds and is freed there after it was resolved; on a failed
        // push it is freed here.
        for (const xmlChar *p = t; *p;) {
            while (*p == ' ') p++;
            if (!*p) break;
            const xmlChar *s = p;
            while (*p && *p != ' ') p++;
            xmlChar *ref = xmlStrndup(s, static_cast<int>(p - s));
            if (!ref || !c->idrefs.push(ref)) {
                if (ref) xmlFree(ref);
                vMemory(c, "recording an IDREF");
                break;
            }
        }
    }
    if (n) xmlFree(n);
}

// Runs once every ID is known. Each reference is looked up without inserting it, and then freed.
// The list is emptied, so a second call in the same validation reports nothing twice.
void resolveIdrefs(xmlSchemaValidCtxtPtr c) {
    for (xmlChar *ref : c->idrefs) {
        if (!c->ids || !xmlDictExists(c->ids, ref, -1)) {
            ElemInfo *root = c->elementInfos.empty() ? nullptr : c->elementInfos[0];
            vError(c, 1824, root, nullptr, "No ID matches the IDREF value '%s'", S(ref));
        }
        xmlFree(ref);
    }
    c->idrefs.clear();
}

// ---------------------------------------------------------------------------
// Element infos.

void clearAttrs(xmlSchemaValidCtxtPtr c) {
    // Only values marked as owned, the copies of defaults, are freed one by one. The others point
    // into attributeText, which is emptied as a whole, so no attribute value may be used after
    // this call.
    for (AttrInfo &a : c->attributeInfos) {
        if (a.owned && a.value) xmlFree(a.value);
        xmlSchemaFreeValue(a.val);
    }
    c->attributeInfos.clear();
    c->attributeText.clear();
    c->currentAttr = nullptr;
}

// Clears an info for reuse; the content buffer stays for the next element
// at this depth unless release is asked.
void clearElem(ElemInfo *e, bool release = false) {
    // Buffer and capacity are put aside before the whole struct is zeroed and put back afterwards.
    // A deep document thus reuses one content buffer per depth instead of allocating one per
    // element.
    xmlChar *keep = e->value;
    size_t cap = e->valueCap;
    if (release && keep) {
        xmlFree(keep);
        keep = nullptr;
        cap = 0;
    }
    xmlSchemaFreeValue(e->val);
    if (e->exec) xmlRegFreeExecCtxt(e->exec);
    std::memset(e, 0, sizeof(*e));
    e->value = keep;
    e->valueCap = cap;
    if (keep) keep[0] = 0;
}

// Returns the info for a depth, growing the array as needed. Infos are allocated singly and the
// array holds pointers, so a parent's ElemInfo stays where it is when the array grows.
ElemInfo *takeInfo(xmlSchemaValidCtxtPtr c, int depth) {
    while (c->elementInfos.size() <= static_cast<size_t>(depth)) {
        auto *e = allocZeroed<ElemInfo>();
        if (!e || !c->elementInfos.push(e)) {
            if (e) xmlFree(e);
            vMemory(c, c->elementInfos.empty() ? "allocating the element info array"
                                               : "re-allocating the element info array");
            return nullptr;
        }
    }
    ElemInfo *e = c->elementInfos[static_cast<size_t>(depth)];
    // A cleared info has no localName, so a name that is still set means the last element at this
    // depth was not closed properly. That is reported, and the info is cleared to let the caller
    // go on.
    if (e->localName) {
        vInternal(c, "xmlSchemaGetFreshElemInfo", "elem info has not been cleared");
        clearElem(e);
    }
    return e;
}

void appendText(xmlSchemaValidCtxtPtr c, ElemInfo *e, const xmlChar *text, size_t len) {
    // The added 1 is for the terminating zero. The capacity starts at 64 and doubles: appending
    // 100 bytes to an empty buffer needs 101, so 64 becomes 128.
    if (e->valueLen + len + 1 > e->valueCap) {
        size_t cap = e->valueCap ? e->valueCap : 64;
        while (cap < e->valueLen + len + 1) cap *= 2;
        // The old pointer is replaced only after the call succeeded, so on failure the text
        // gathered so far still belongs to the info and is freed with it.
        auto *p = static_cast<xmlChar *>(xmlRealloc(e->value, cap));
        if (!p) {
            vMemory(c, "gathering character content");
            return;
        }
        e->value = p;
        e->valueCap = cap;
    }
    std::memcpy(e->value + e->valueLen, text, len);
    e->valueLen += len;
    e->value[e->valueLen] = 0;
}

// The simple type an element's content is checked against, or NULL.
xmlSchemaTypePtr contentSimpleType(xmlSchemaTypePtr t) {
    if (!t) return nullptr;
    // A simple type checks its own content. A complex type with simple content names a separate
    // type for its text, and other complex types have none.
    if (isSimpleType(t)) return t;
    if (t->type == XML_XSD_KIND_COMPLEX && t->contentType == XML_XSD_CONTENT_SIMPLE) return t->contentTypeDefinition;
    return nullptr;
}

// Reduces any type to one content kind for the switches in elementStart(), elementText() and
// elementEnd(). The test for anyType comes first so that it is handled as open content, whatever
// contentType it carries, and a missing type counts as empty.
int contentOf(xmlSchemaTypePtr t) {
    if (!t) return XML_XSD_CONTENT_EMPTY;
    if (isAnyType(t)) return XML_XSD_CONTENT_ANY;
    if (isSimpleType(t)) return XML_XSD_CONTENT_BASIC;
    return t->contentType;
}

// ---------------------------------------------------------------------------
// Content models.

void onTransition(xmlRegExecCtxtPtr, const xmlChar *, void *transdata, void *inputdata) {
    // The automaton calls this when a child's name matches. The data of the transition, the
    // element declaration or wildcard that matched, is left in the child's decl, where
    // elementStart() picks it up right after the push.
    auto *child = static_cast<ElemInfo *>(inputdata);
    if (child) child->decl = transdata;
}

// Creates the automaton state on first use. False has two meanings: the type has no content model,
// or memory ran out; callers tell them apart by internalFailure.
bool ensureExec(xmlSchemaValidCtxtPtr c, ElemInfo *e) {
    if (e->exec) return true;
    if (!e->type || !e->type->contentModel) return false;
    e->exec = xmlRegNewExecCtxt(e->type->contentModel, onTransition, c);
    if (!e->exec) vMemory(c, "creating a content model execution context");
    return e->exec != nullptr;
}

// Adds the names the content model would accept. Each arrives as 'local|namespace' and is turned
// round for display: 'item|urn:a' becomes '{urn:a}item'. A name without a bar is shown unchanged.
void expectedNames(xmlRegExecCtxtPtr exec, bool atError, Text &t) {
    // nbval goes in as the capacity of this array and comes back as the number of entries used, so
    // the two sizes have to stay equal.
    xmlChar *values[64];
    int nbval = 64, nbneg = 0, terminal = 0;
    const xmlChar *str = nullptr;
    int r = atError ? xmlRegExecErrInfo(exec, &str, &nbval, &nbneg, values, &terminal)
                    : xmlRegExecNextValues(exec, &nbval, &nbneg, values, &terminal);
    if (r != 0 || nbval <= 0) return;
    t.add(nbval == 1 ? " Expected is ( " : " Expected is one of ( ");
    bool anyShown = false;
    for (int i = 0; i < nbval; i++) {
        if (i) t.add(", ");
        const char *v = cs(values[i]);
        const char *bar = std::strchr(v, '|');
        if (!bar) {
            t.add(v);
            continue;
        }
        int localLen = static_cast<int>(bar - v);
        const char *ns = bar + 1;
        if (localLen == 1 && v[0] == '*' && !std::strcmp(ns, "*")) {
            if (anyShown) continue;
            anyShown = true;
            t.add("{*}*");
            continue;
        }
        char buf[600];
        std::snprintf(buf, sizeof(buf), "{%s}%.*s", ns, localLen, v);
        t.add(buf);
    }
    t.add(" )");
}

// e is the element named in the report, while exec belongs to the element whose model failed. For
// an unexpected child these are the child and its parent. With exec NULL the list of expected
// names is left out.
void contentError(xmlSchemaValidCtxtPtr c, ElemInfo *e, xmlRegExecCtxtPtr exec, const char *msg, bool atError) {
    Text t;
    t.add(msg);
    t.add(".");
    if (exec) expectedNames(exec, atError, t);
    vError(c, 1871, e, nullptr, "%s", t.buf);
}

// ---------------------------------------------------------------------------
// xsi:type.

// Whether t derives from base without a blocked step.
bool derivationOk(xmlSchemaTypePtr t, xmlSchemaTypePtr base, int blocked) {
    if (t == base) return true;
    // Every type derives from anyType, so this holds at once if nothing is blocked. With a block
    // in force the steps on the way up still have to be examined below.
    if (isAnyType(base) && !(blocked & (XML_XSD_TYPE_BLOCK_EXTENSION | XML_XSD_TYPE_BLOCK_RESTRICTION))) return true;
    if (isSimpleType(t) && isSimpleType(base)) {
        // Simple types are derived by restriction, so a block on restriction rules out every
        // simple type except base itself, which was accepted above.
        if (blocked & XML_XSD_TYPE_BLOCK_RESTRICTION) return false;
        // A member of a union restricted by facets is not derived from it:
        // the facets would not apply to values of the member.
        if (base->type == XML_XSD_KIND_SIMPLE && (base->flags & XML_XSD_TYPE_VARIETY_UNION) && base->facets) {
            int n = 0;
            for (xmlSchemaTypePtr x = t; x && n < 10000; x = x->baseType, n++)
                if (x == base) return true;
            return false;
        }
        return simpleDerivedOk(t, base);
    }
    int n = 0;
    // Each step up is either an extension or, without that flag, a restriction, and one blocked
    // step refuses the whole derivation. If t extends m and m restricts base, blocking restriction
    // fails at m, although the last step taken by t is an extension.
    for (xmlSchemaTypePtr x = t; x && x != base && n < 10000; x = x->baseType, n++) {
        if (isAnyType(x)) return false;
        if ((x->flags & XML_XSD_TYPE_DERIVATION_EXTENSION) && (blocked & XML_XSD_TYPE_BLOCK_EXTENSION)) return false;
        if (!(x->flags & XML_XSD_TYPE_DERIVATION_EXTENSION) && (blocked & XML_XSD_TYPE_BLOCK_RESTRICTION))
            return false;
        if (x->baseType == base) return true;
        // With simple content the chain may leave the complex types. From there on, the rules for
        // simple types decide.
        if (isSimpleType(x->baseType) && isSimpleType(base)) return simpleDerivedOk(x->baseType, base);
    }
    return false;
}

// Resolves an xsi:type value: the type, or NULL after a report.
xmlSchemaTypePtr xsiType(xmlSchemaValidCtxtPtr c, ElemInfo *e, AttrInfo *a, xmlSchemaElementDeclPtr decl,
                         xmlSchemaTypePtr declared, bool *failed) {
    *failed = false;
    xmlChar *v = xmlSchemaCollapseString(a->value);
    const xmlChar *text = v ? v : a->value;
    // Every return goes through this, because text may point into v. It must not be used after the
    // call.
    auto done = [&](xmlSchemaTypePtr r) {
        if (v) xmlFree(v);
        return r;
    };
    // The value has to be a well-formed QName before it is split at the colon. The report uses
    // xs:QName as the expected type.
    if (xmlValidateQName(text, 0) != 0) {
        typeError(c, 1824, e, a, xmlSchemaGetBuiltInType(XML_XSD_QNAME), text);
        *failed = true;
        return done(nullptr);
    }
    const xmlChar *colon = xmlStrchr(text, ':');
    xmlChar *prefix = colon ? xmlStrndup(text, static_cast<int>(colon - text)) : nullptr;
    bool found = false;
    // lookupNs() resolves prefixes for the current element, so it has to be e whose declarations
    // are in scope.
    c->currentInfo = e;
    const xmlChar *ns = lookupNs(c, prefix, &found);
    if (prefix) xmlFree(prefix);
    if (!found) {
        vError(c, 1824, e, a, "The QName value '%s' has no corresponding namespace declaration in scope", S(text));
        *failed = true;
        return done(nullptr);
    }
    // A value without a colon uses the default namespace, since the prefix passed to the lookup
    // was NULL.
    xmlSchemaTypePtr t = globalType(c, colon ? colon + 1 : text, ns);
    if (!t) {
        vError(c, 1851, e, a, "The QName value '%s' of the xsi:type attribute does not resolve to a type definition",
               S(text));
        *failed = true;
        return done(nullptr);
    }
    // Without a declaration there is no declared type to derive from, and any type that resolves
    // is accepted.
    if (decl && declared) {
        int blocked = 0;
        if (decl->flags & XML_XSD_ELEM_BLOCK_EXTENSION) blocked |= XML_XSD_TYPE_BLOCK_EXTENSION;
        if (decl->flags & XML_XSD_ELEM_BLOCK_RESTRICTION) blocked |= XML_XSD_TYPE_BLOCK_RESTRICTION;
        // Blocks come from two places, the element declaration and the declared type, and either
        // one is enough to refuse. The first two lines translate the element's flags into the
        // type's, so that derivationOk() sees a single set.
        blocked |= declared->flags & (XML_XSD_TYPE_BLOCK_EXTENSION | XML_XSD_TYPE_BLOCK_RESTRICTION);
        if (!derivationOk(t, declared, blocked)) {
            Text q;
            q.qname(t->targetNamespace, t->name);
            vError(c, 1852, e, nullptr,
                   "The type definition '%s', specified by xsi:type, is blocked or not validly derived from the "
                   "type definition of the element declaration", q.buf);
            *failed = true;
            return done(nullptr);
        }
    }
    return done(t);
}

// Finds one of the xsi attributes of the current start tag. The pointer goes into the attribute
// array, so it holds only until that array grows or is cleared.
AttrInfo *metaAttr(xmlSchemaValidCtxtPtr c, int meta) {
    for (AttrInfo &a : c->attributeInfos)
        if (a.metaType == meta) return &a;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Attributes.

bool wildcardAllows(const xmlSchemaWildcard *w, const xmlChar *ns) {
    if (!w) return false;
    // The forms are tried in turn: any namespace, a set of namespaces, or all but one. In a set, a
    // NULL entry matches attributes without a namespace.
    if (w->any) return true;
    if (w->nsSet) {
        for (xmlSchemaWildcardNsPtr n = w->nsSet; n; n = n->next)
            if (xmlStrEqual(n->value, ns)) return true;
        return false;
    }
    // A negated wildcard also refuses names without a namespace: with "not urn:a", the namespace
    // urn:b passes, while urn:a and NULL do not.
    if (w->negNsSet) return ns != nullptr && !xmlStrEqual(ns, w->negNsSet->value);
    return false;
}

xmlNsPtr prefixFor(xmlSchemaValidCtxtPtr c, xmlNodePtr elem, const xmlChar *ns) {
    xmlNsPtr found = xmlSearchNsByHref(elem->doc, elem, ns);
    // An unprefixed attribute is in no namespace, so a default namespace declaration with the
    // right URI is of no use here.
    if (found && found->prefix) return found;
    xmlNodePtr root = c->validationRoot ? c->validationRoot : elem;
    for (int i = 0; i < 1000; i++) {
        char p[16];
        std::snprintf(p, sizeof(p), "p%d", i);
        // Takes the first of p0, p1 and so on that has no meaning at this element. It is declared
        // on the validation root, where later elements that need the same namespace can find it.
        if (!xmlSearchNs(elem->doc, elem, ux(p))) return xmlNewNs(root, ns, ux(p));
    }
    vInternal(c, "xmlSchemaVAttributesComplex", "could not compute a ns prefix for a default/fixed attribute");
    return nullptr;
}

// Works in four passes over the attribute list: match the declared uses, try the wildcard for what
// is left, check the values, then report. The passes speak to each other through AttrInfo::state,
// so an attribute that was settled by one pass is passed over by the next. Missing and defaulted
// attributes are added as entries of their own.
void assessAttributes(xmlSchemaValidCtxtPtr c, ElemInfo *e) {
    xmlSchemaTypePtr type = e->type;
    bool complex = type && isComplexType(type);
    if (!complex) {
        for (AttrInfo &a : c->attributeInfos) {
            // The xsi attributes are allowed on every element, whatever its type.
            if (a.metaType) continue;
            Text q;
            q.qname(a.nsName, a.localName);
            vError(c, 1827, e, nullptr, "The attribute '%s' is not allowed", q.buf);
        }
        return;
    }
    bool anyT = isAnyType(type);
    // Fixed before any entry is added, so that the matching loops see only attributes that stand
    // in the instance.
    size_t given = c->attributeInfos.size();
    int idAttrs = 0;
    bool typeHasIdUse = false;
    // 1. Attribute uses.
    if (!anyT && type->attrUses) {
        for (int i = 0; i < type->attrUses->nbItems; i++) {
            auto *use = static_cast<xmlSchemaAttributeUsePtr>(type->attrUses->items[i]);
            if (!use || use->type != XML_XSD_KIND_ATTRIBUTE_USE || !use->attrDecl) continue;
            xmlSchemaAttributeDeclPtr d = use->attrDecl;
            // Noted even if the attribute is absent, since the check on ID attributes in the third
            // pass asks what the type declares.
            if (derivesFromId(d->subtypes)) typeHasIdUse = true;
            bool matched = false;
            for (size_t j = 0; j < given; j++) {
                AttrInfo &a = c->attributeInfos[j];
                if (a.metaType || a.state != kAttrUnassessed) continue;
                if (xmlStrEqual(a.localName, d->name) && xmlStrEqual(a.nsName, d->targetNamespace)) {
                    a.state = kAttrAssessed;
                    a.decl = d;
                    a.use = use;
                    a.type = d->subtypes;
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
            // A default on the use overrides the one on the declaration. A use that is neither
            // required nor has a default adds nothing when it is absent.
            const xmlChar *def = use->defValue ? use->defValue : d->defValue;
            if (use->occurs == XML_XSD_ATTR_USE_REQUIRED) {
                // The missing attribute gets an entry only to be reported in the last pass. It has
                // no value, and its state keeps it out of the value checks.
                AttrInfo m{};
                m.localName = d->name;
                m.nsName = d->targetNamespace;
                m.decl = d;
                m.use = use;
                m.state = kAttrMissing;
                if (!c->attributeInfos.push(m)) vMemory(c, "creating new attribute info");
            } else if (def) {
                AttrInfo m{};
                m.localName = d->name;
                m.nsName = d->targetNamespace;
                m.decl = d;
                m.use = use;
                m.type = d->subtypes;
                m.state = kAttrDefault;
                m.value = xmlStrdup(def);
                // This value is a copy made here, so clearAttrs() must free it, and elementStart()
                // must not point it into attributeText.
                m.owned = true;
                if (!m.value || !c->attributeInfos.push(m)) {
                    if (m.value) xmlFree(m.value);
                    vMemory(c, "creating new attribute info");
                }
            }
        }
    }
    // 2. The wildcard.
    xmlSchemaWildcardPtr w = anyT ? nullptr : type->attributeWildcard;
    for (size_t j = 0; j < given; j++) {
        AttrInfo &a = c->attributeInfos[j];
        if (a.metaType || a.state != kAttrUnassessed) continue;
        if (anyT) {
            // anyType: every attribute is laxly assessed.
            xmlSchemaAttributeDeclPtr d = globalAttribute(c, a.localName, a.nsName);
            if (d) {
                a.state = kAttrAssessed;
                a.decl = d;
                a.type = d->subtypes;
            } else {
                a.state = kAttrWildLaxNoDecl;
            }
            continue;
        }
        // An attribute that the wildcard does not cover stays unassessed, and this is what the
        // last pass reports as not allowed.
        if (!w || !wildcardAllows(w, a.nsName)) continue;
        if (w->processContents == XML_XSD_CONTENT_PROCESS_SKIP) {
            a.state = kAttrWildSkipped;
            continue;
        }
        xmlSchemaAttributeDeclPtr d = globalAttribute(c, a.localName, a.nsName);
        if (d) {
            a.state = kAttrAssessed;
            a.decl = d;
            a.type = d->subtypes;
            a.viaWildcard = true;
        } else {
            // Without a global declaration, a strict wildcard makes the attribute an error, while
            // a lax one accepts it without looking at its value.
            a.state = w->processContents == XML_XSD_CONTENT_PROCESS_STRICT ? kAttrWildStrictNoDecl : kAttrWildLaxNoDecl;
        }
    }
    // 3. Values.
    for (AttrInfo &a : c->attributeInfos) {
        if (a.state == kAttrAssessed) {
            if (!a.type) {
                a.state = kAttrNoType;
                continue;
            }
            c->currentAttr = &a;
            xmlSchemaFreeValue(a.val);
            a.val = nullptr;
            bool hasFixed = (a.use && (a.use->flags & XML_XSD_ATTR_USE_FIXED) && a.use->defValue) ||
                            (a.decl && (a.decl->flags & XML_XSD_ATTR_FIXED) && a.decl->defValue);
            // The computed value is kept only for a fixed value or a field.
            int r = checkSimple(c, e, &a, a.type, a.value, hasFixed || idcActive(c) ? &a.val : nullptr);
            if (r < 0) return;
            if (r > 0) {
                // checkSimple() has already reported the value. The state only keeps the attribute
                // out of the later steps and has no report of its own.
                a.state = kAttrInvalid;
                continue;
            }
            noteIdValues(c, e, &a, a.type, a.value);
            if (derivesFromId(a.type)) {
                // If the type declares an ID attribute, one matched by the wildcard is refused
                // even when the declared one is absent. Otherwise the first is accepted and a
                // second one is refused, with idAttrs at 1 by then.
                if (a.viaWildcard && (idAttrs > 0 || typeHasIdUse)) {
                    // Two attributes typed ID on one element, one matched by
                    // the wildcard: not allowed.
                    Text q;
                    q.qname(a.nsName, a.localName);
                    vError(c, typeHasIdUse ? 1870 : 1869, e, &a,
                           "The attribute '%s' is of a type derived from xs:ID, and the element already has an "
                           "attribute of such a type", q.buf);
                }
                idAttrs++;
            }
            const xmlChar *fixed = nullptr;
            xmlSchemaValPtr fixedVal = nullptr;
            // As with defaults, a fixed value on the use takes precedence over one on the
            // declaration.
            if (a.use && (a.use->flags & XML_XSD_ATTR_USE_FIXED) && a.use->defValue) {
                fixed = a.use->defValue;
                fixedVal = a.use->defVal;
            } else if (a.decl && (a.decl->flags & XML_XSD_ATTR_FIXED) && a.decl->defValue) {
                fixed = a.decl->defValue;
                fixedVal = a.decl->defVal;
            }
            if (fixed && !sameValue(a.type, a.val, a.value, fixedVal, fixed)) a.state = kAttrFixedMismatch;
        } else if (a.state == kAttrDefault) {
            c->currentAttr = &a;
            xmlSchemaFreeValue(a.val);
            a.val = nullptr;
            // A default that does not fit its type is not reported, since the instance did not
            // write it. Its IDs and references count only when the check succeeds.
            if (a.type && checkSimple(c, e, &a, a.type, a.value, &a.val, false) == 0)
                noteIdValues(c, e, &a, a.type, a.value);
            // On request the default is written into the tree, in normalised form. This needs a
            // node, and a namespaced attribute also needs a prefix that is bound at that element.
            if ((c->options & XML_SCHEMA_VALIDATE_CREATE_DEFAULTS) && e->node) {
                xmlChar *n = normalised(a.type, a.value);
                const xmlChar *v = n ? n : a.value;
                xmlNsPtr ns = a.nsName ? prefixFor(c, e->node, a.nsName) : nullptr;
                if (!a.nsName || ns) {
                    xmlAttrPtr at = xmlNewNsProp(e->node, ns, a.localName, v);
                    if (!at) vMemory(c, "adding a default attribute");
                }
                if (n) xmlFree(n);
            }
        }
    }
    c->currentAttr = nullptr;
    // 4. Reports.
    for (AttrInfo &a : c->attributeInfos) {
        Text q;
        q.qname(a.nsName, a.localName);
        switch (a.state) {
        case kAttrUnassessed:
            // The code tells whether the type had a wildcard that did not cover the name, 1867, or
            // had no wildcard at all, 1866.
            if (!a.metaType) vError(c, w ? 1867 : 1866, e, &a, "The attribute '%s' is not allowed", q.buf);
            break;
        case kAttrMissing: vError(c, 1868, e, nullptr, "The attribute '%s' is required but missing", q.buf); break;
        case kAttrNoType: vError(c, 1862, e, &a, "The type definition is absent"); break;
        case kAttrFixedMismatch: {
            const xmlChar *fixed = a.use && a.use->defValue ? a.use->defValue : a.decl ? a.decl->defValue : nullptr;
            vError(c, 1874, e, &a, "The value '%s' does not match the fixed value constraint '%s'", S(a.value),
                   S(fixed));
            break;
        }
        case kAttrWildStrictNoDecl:
            vError(c, 1878, e, &a, "No matching global attribute declaration available, but demanded by the strict "
                                   "wildcard");
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------
// Schema assembly from instance attributes.

// Whether the schema already has components for a namespace.
bool knowsNamespace(xmlSchemaPtr s, const xmlChar *ns) {
    if (!s) return false;
    // xmlStrEqual() treats two NULLs as equal, so a schema without a target namespace knows the
    // absent namespace.
    if (xmlStrEqual(s->targetNamespace, ns)) return true;
    return s->schemasImports && xmlHashLookup(s->schemasImports, ns ? ns : ux("##"));
}

// The location of the schema's main document, or NULL.
const xmlChar *mainLocation(xmlSchemaPtr s) {
    if (!s || !s->buckets) return nullptr;
    for (int i = 0; i < s->buckets->nbItems; i++) {
        auto *b = static_cast<xmlSchemaBucketPtr>(s->buckets->items[i]);
        if (b && b->type == 0) return b->schemaLocation;
    }
    return nullptr;
}

// Namespace strings kept in the context's lists are interned, so they live as long as the
// dictionary and not only as long as the element they came from.
const xmlChar *internNs(xmlSchemaValidCtxtPtr c, const xmlChar *ns) {
    return ns ? xmlDictLookup(c->dict, ns, -1) : nullptr;
}

const Binding *locationOf(xmlSchemaValidCtxtPtr c, const xmlChar *ns) {
    // In this list the prefix member of a Binding holds the namespace, and uri the location of its
    // schema document.
    for (const Binding &b : c->locations)
        if (xmlStrEqual(b.prefix, ns)) return &b;
    return nullptr;
}

void noteLocation(xmlSchemaValidCtxtPtr c, const xmlChar *ns, const xmlChar *where) {
    // The first location noted for a namespace stays, and later ones do not replace it. assemble()
    // and laterLocations() both rely on this.
    if (locationOf(c, ns)) return;
    Binding b{internNs(c, ns), xmlDictLookup(c->dict, where, -1)};
    // A NULL namespace is a legal entry. Only a NULL that came from a non-NULL input means that
    // memory ran out.
    if ((ns && !b.prefix) || !b.uri || !c->locations.push(b)) vMemory(c, "recording a schema location");
}

void noteSeen(xmlSchemaValidCtxtPtr c, const xmlChar *ns) {
    for (const xmlChar *n : c->seenNamespaces)
        if (xmlStrEqual(n, ns)) return;
    const xmlChar *i = internNs(c, ns);
    if ((ns && !i) || !c->seenNamespaces.push(i)) vMemory(c, "recording a namespace");
}

// Schema location attributes below the validation root: a namespace that
// items were already assessed in cannot get another schema document.
void laterLocations(xmlSchemaValidCtxtPtr c, ElemInfo *e) {
    // Relative locations are resolved against the base URI of the node, or against the document's
    // file name when there is no tree.
    xmlChar *base = nullptr;
    if (e->node) base = xmlNodeGetBase(e->node->doc, e->node);
    else if (c->parserContext && c->parserContext->input && c->parserContext->input->filename)
        base = xmlStrdup(ux(c->parserContext->input->filename));
    else if (c->fileName) base = xmlStrdup(ux(c->fileName));
    auto check = [&](const xmlChar *ns, const xmlChar *where, size_t len) {
        xmlChar *l = xmlStrndup(where, static_cast<int>(len));
        if (!l) return;
        xmlChar *abs = xmlBuildURI(l, base);
        const xmlChar *u = abs ? abs : l;
        const Binding *had = locationOf(c, ns);
        bool seen = false;
        for (const xmlChar *n : c->seenNamespaces)
            if (xmlStrEqual(n, ns)) seen = true;
        // Locations are compared after resolving, so two spellings of one relative path can agree.
        // A different location is an error only when items of the namespace were already assessed;
        // a namespace without a location gets this one recorded.
        if (had && seen && !xmlStrEqual(had->uri, u))
            vError(c, 1879, e, nullptr,
                   "The schema document '%s' for the namespace '%s' comes after items of that namespace were "
                   "assessed with another one", cs(u), ns ? S(ns) : "");
        else if (!had)
            noteLocation(c, ns, u);
        if (abs) xmlFree(abs);
        xmlFree(l);
    };
    for (AttrInfo &a : c->attributeInfos) {
        if (a.metaType == kMetaNoNsSchemaLoc) {
            check(nullptr, a.value, static_cast<size_t>(xmlStrlen(a.value)));
        } else if (a.metaType == kMetaSchemaLoc) {
            const xmlChar *p = a.value;
            xmlChar *ns = nullptr;
            int tokens = 0;
            while (*p) {
                while (isBlankByte(*p)) p++;
                if (!*p) break;
                const xmlChar *st = p;
                while (*p && !isBlankByte(*p)) p++;
                // The value is a list of pairs, so even tokens are namespaces and odd ones their
                // locations. With "urn:a a.xsd urn:b", urn:a is checked against a.xsd, and the
                // namespace left without a partner is freed after the loop.
                if (tokens++ % 2 == 0) {
                    ns = xmlStrndup(st, static_cast<int>(p - st));
                } else {
                    check(ns, st, static_cast<size_t>(p - st));
                    if (ns) xmlFree(ns);
                    ns = nullptr;
                }
            }
            if (ns) xmlFree(ns);
        }
    }
    if (base) xmlFree(base);
}

// Builds a schema from the instance's schema location attributes: the
// whole schema when none was given, or the given one together with the
// documents named for namespaces it does not cover.
void assemble(xmlSchemaValidCtxtPtr c, ElemInfo *e) {
    // Set before anything can return, so the attempt is made at most once per validation, whatever
    // comes of it.
    c->assemblyTried = 1;
    AttrInfo *loc = metaAttr(c, kMetaSchemaLoc);
    AttrInfo *noNs = metaAttr(c, kMetaNoNsSchemaLoc);
    if (!loc && !noNs) return;
    xmlSchemaPtr given = c->assembleFromInstance ? nullptr : c->schema;
    const xmlChar *givenLoc = given ? mainLocation(given) : nullptr;
    // The given schema is brought in again by its location. If that is not known, it cannot be
    // combined with others and is used alone.
    if (given && !givenLoc) return;
    bool added = false;
    xmlChar *base = nullptr;
    if (e->node) base = xmlNodeGetBase(e->node->doc, e->node);
    else if (c->parserContext && c->parserContext->input && c->parserContext->input->filename)
        base = xmlStrdup(ux(c->parserContext->input->filename));
    else if (c->fileName) base = xmlStrdup(ux(c->fileName));
    // A small driver schema is written in memory: it imports each document that has a namespace
    // and includes those without one. Parsing it gives one schema with all their components.
    Text doc;
    doc.add("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>");
    if (given) {
        if (given->targetNamespace) {
            doc.add("<xs:import namespace='");
            doc.add(given->targetNamespace);
            doc.add("' schemaLocation='");
        } else {
            doc.add("<xs:include schemaLocation='");
        }
        doc.add(givenLoc);
        doc.add("'/>");
    }
    if (given) noteLocation(c, given->targetNamespace, givenLoc);
    Vec<xmlChar *> wanted;  // the locations asked for, to tell which were acquired
    ScopeGuard freeWanted([&] {
        for (xmlChar *w : wanted) xmlFree(w);
    });
    auto addDoc = [&](const xmlChar *ns, const xmlChar *where, size_t len) {
        xmlChar *l = xmlStrndup(where, static_cast<int>(len));
        if (!l) return;
        xmlChar *abs = xmlBuildURI(l, base);
        const xmlChar *u = abs ? abs : l;
        // Noted even when the document is not loaded, so that a later and different location for
        // this namespace can be recognised. For the target namespace of the given schema, the
        // location noted before stays.
        noteLocation(c, ns, u);
        // The given schema takes precedence: a document named for a namespace it already covers is
        // left out.
        if (given && knowsNamespace(given, ns)) {
            if (abs) xmlFree(abs);
            xmlFree(l);
            return;
        }
        added = true;
        if (ns) {
            doc.add("<xs:import namespace='");
            doc.addEscaped(ns);
            doc.add("' schemaLocation='");
        } else {
            doc.add("<xs:include schemaLocation='");
        }
        doc.addEscaped(u);
        doc.add("'/>");
        xmlChar *kept = xmlStrdup(u);
        if (!kept || !wanted.push(kept)) {
            if (kept) xmlFree(kept);
            vMemory(c, "recording a schema location");
        }
        if (abs) xmlFree(abs);
        xmlFree(l);
    };
    if (loc) {
        const xmlChar *p = loc->value;
        // Tokens are read in pairs, namespace then location. An odd count draws a warning, and the
        // pairs that are complete are still used.
        int tokens = 0;
        xmlChar *ns = nullptr;
        while (p && *p) {
            while (isBlankByte(*p)) p++;
            if (!*p) break;
            const xmlChar *s = p;
            while (*p && !isBlankByte(*p)) p++;
            if (tokens % 2 == 0) {
                ns = xmlStrndup(s, static_cast<int>(p - s));
            } else {
                addDoc(ns, s, static_cast<size_t>(p - s));
                if (ns) xmlFree(ns);
                ns = nullptr;
            }
            tokens++;
        }
        if (ns) xmlFree(ns);
        if (tokens % 2)
            vWarning(c, 1879, e, "The value must consist of tuples: the target namespace name and the document's URI");
    }
    if (noNs) addDoc(nullptr, noNs->value, static_cast<size_t>(xmlStrlen(noNs->value)));
    if (base) xmlFree(base);
    // If the instance named nothing new, the given schema is used as it stands and nothing is
    // parsed.
    if (given && !added) return;
    doc.add("</xs:schema>");
    // The builder cuts text that does not fit, so a full buffer may hold half a document. It is
    // refused instead of being parsed.
    if (doc.full()) {
        vWarning(c, 1879, e, "The schema locations are too long to be followed");
        return;
    }
    xmlSchemaParserCtxtPtr p = xmlSchemaNewMemParserCtxt(doc.buf, static_cast<int>(doc.len));
    if (!p) {
        vMemory(c, "creating a schema parser");
        return;
    }
    // Problems in the loaded schema documents reach the same handlers as the validation reports,
    // in whichever style was set.
    if (c->serror) xmlSchemaSetParserStructuredErrors(p, c->serror, c->userData);
    else xmlSchemaSetParserErrors(p, c->error, c->warning, c->userData);
    xmlSchemaPtr s = xmlSchemaParse(p);
    if (s) {
        // A document that cannot be loaded need not stop the parse. Each wanted location is
        // therefore looked for among the documents the schema really holds, by the same resolved
        // URI that was written into the driver.
        for (xmlChar *w : wanted) {
            bool found = false;
            for (int i = 0; s->buckets && i < s->buckets->nbItems && !found; i++) {
                auto *b = static_cast<xmlSchemaBucketPtr>(s->buckets->items[i]);
                found = b && b->doc && xmlStrEqual(b->schemaLocation, w);
            }
            if (!found) vWarning(c, 1879, e, "The document at location '%s' could not be acquired", S(w));
        }
    }
    // Validation goes on after a failed parse, with whatever schema the context had before. The
    // error counted here already makes the result invalid.
    if (!s) {
        c->errorCode = p->err ? p->err : 1879;
        c->errorCount++;
    } else if (given) {
        // Used for this validation only; the given schema comes back after.
        if (c->augmented) xmlSchemaFree(c->augmented);
        c->augmented = s;
        c->givenSchema = given;
        c->schema = s;
    } else {
        // A schema built wholly from the instance stays in the context and serves later
        // validations too. It belongs to the context and is freed with it.
        if (c->assembled) xmlSchemaFree(c->assembled);
        c->assembled = s;
        c->schema = s;
    }
    xmlSchemaFreeParserCtxt(p);
}

// ---------------------------------------------------------------------------
// Element start.

void skipSubtree(xmlSchemaValidCtxtPtr c, ElemInfo *e) {
    // The flag makes elementEnd() leave out the content checks for this element. The depth makes
    // everything below it be counted but not assessed.
    e->flags |= kElemSkipEnd;
    c->skipDepth = c->depth;
}

}  // namespace

// True if the current element is the one being skipped or lies beneath it. The tree walk uses this
// to leave out whole subtrees.
bool skipping(xmlSchemaValidCtxtPtr c) { return c->skipDepth >= 0 && c->skipDepth <= c->depth; }

// Called once for each attribute of a start tag, before elementStart(). The value is copied, so
// the caller may free its own buffer straight away.
bool pushAttribute(xmlSchemaValidCtxtPtr c, xmlNodePtr node, const xmlChar *localName, const xmlChar *nsName,
                   const xmlChar *value, size_t len) {
    AttrInfo a{};
    a.node = node;
    a.localName = localName;
    a.nsName = nsName && *nsName ? nsName : nullptr;
    // The values of one start tag share one reused block: no allocation
    // per attribute once it has grown.  Pointers are set at the element's
    // start, when no value is added any more.
    a.offset = c->attributeText.size();
    // Each value takes its length plus a terminating zero: "ab" and "c" get the offsets 0 and 3,
    // and the block ends at 5. Growing it may move it, so the offset is what stays valid, not the
    // pointer.
    if (!c->attributeText.resize(a.offset + len + 1)) {
        vMemory(c, "creating new attribute info");
        return false;
    }
    if (len) std::memcpy(c->attributeText.data() + a.offset, value, len);
    c->attributeText[a.offset + len] = 0;
    // Meta attributes are read by name before the start: they point at
    // the text as it is now and are fixed up with the others.
    a.value = c->attributeText.data() + a.offset;
    if (xmlStrEqual(a.nsName, XML_XSD_INSTANCE_NAMESPACE)) {
        if (xmlStrEqual(localName, ux("type"))) a.metaType = kMetaXsiType;
        else if (xmlStrEqual(localName, ux("nil"))) a.metaType = kMetaXsiNil;
        else if (xmlStrEqual(localName, ux("schemaLocation"))) a.metaType = kMetaSchemaLoc;
        else if (xmlStrEqual(localName, ux("noNamespaceSchemaLocation"))) a.metaType = kMetaNoNsSchemaLoc;
    }
    if (a.metaType) a.state = kAttrMeta;
    if (!c->attributeInfos.push(a)) {
        vMemory(c, c->attributeInfos.empty() ? "allocating attribute info list" : "re-allocating attribute info list");
        return false;
    }
    return true;
}

// Opens an element: finds its declaration and type, handles xsi:nil and xsi:type, and assesses the
// attributes. A return of 0 means that feeding can go on, even after an error in the document; -1
// is an internal failure. Each successful call needs one elementEnd().
int elementStart(xmlSchemaValidCtxtPtr c, xmlNodePtr node, int line, const xmlChar *localName, const xmlChar *nsName,
                 size_t nsBase) {
    // The text block no longer grows from here on, so the offsets can be turned into pointers.
    // Owned values are separate copies and only appear later.
    for (AttrInfo &a : c->attributeInfos)
        if (!a.owned) a.value = c->attributeText.data() + a.offset;
    c->depth++;
    // Inside a skipped subtree only the depth is kept in step, so that the matching end tags count
    // back down correctly.
    if (c->skipDepth >= 0 && c->depth > c->skipDepth) {
        clearAttrs(c);
        return 0;
    }
    ElemInfo *e = takeInfo(c, c->depth);
    if (!e) return -1;
    e->node = node;
    e->line = line;
    e->localName = localName;
    e->nsName = nsName && *nsName ? nsName : nullptr;
    e->flags = kElemEmpty;
    e->nsBase = nsBase;
    c->currentInfo = e;
    // The attributes belong to this start tag alone, so they are cleared on every way out, early
    // returns included.
    ScopeGuard clear([c] { clearAttrs(c); });

    // A schema is assembled only at the validation root and before the first lookup, since all
    // lookups go through c->schema. Locations on deeper elements are only compared and noted. This
    // also runs before the element's own namespace is marked as seen, so a location given on the
    // first element of a namespace is no conflict.
    if (!c->assemblyTried && c->depth == 0) assemble(c, e);
    else if (c->depth > 0 && (metaAttr(c, kMetaSchemaLoc) || metaAttr(c, kMetaNoNsSchemaLoc))) laterLocations(c, e);
    noteSeen(c, e->nsName);
    for (AttrInfo &a : c->attributeInfos)
        if (!a.metaType) noteSeen(c, a.nsName);

    xmlSchemaElementDeclPtr decl = nullptr;
    xmlSchemaTypePtr type = nullptr;
    AttrInfo *xsiT = metaAttr(c, kMetaXsiType);
    if (c->depth == 0) {
        decl = globalElement(c, e->localName, e->nsName);
        if (!decl && xsiT) {
            // An xsi:type alone may govern the validation root.
            type = xmlSchemaGetBuiltInType(XML_XSD_ANYTYPE);
        } else if (!decl) {
            vError(c, 1845, e, nullptr, "No matching global declaration available for the validation root");
            skipSubtree(c, e);
            return c->internalFailure ? -1 : 0;
        }
    } else {
        ElemInfo *parent = c->elementInfos[static_cast<size_t>(c->depth - 1)];
        // Done before any check, so that even a refused child keeps the parent from counting as
        // empty and from receiving a default value.
        parent->flags &= ~kElemEmpty;
        parent->flags |= kElemHasElemContent;
        // Used when the parent cannot take this child. The parent is marked so that its end does
        // not also report missing children, and kElemNotExpected makes elementEnd() drop the
        // following siblings as well.
        auto refuse = [&]() {
            parent->flags |= kElemContentInvalid;
            e->flags |= kElemNotExpected;
            skipSubtree(c, e);
        };
        if (parent->flags & kElemNilled) {
            vError(c, 1848, parent, nullptr,
                   "Neither character nor element content is allowed, because the element was 'nilled'");
            refuse();
            return 0;
        }
        void *term = nullptr;
        switch (contentOf(parent->type)) {
        case XML_XSD_CONTENT_ANY: {
            // Open content is assessed laxly: a global declaration is used if there is one,
            // otherwise the child is treated as anyType.
            decl = globalElement(c, e->localName, e->nsName);
            if (!decl) type = xmlSchemaGetBuiltInType(XML_XSD_ANYTYPE);
            break;
        }
        case XML_XSD_CONTENT_EMPTY:
            vError(c, 1841, parent, nullptr, "Element content is not allowed, because the content type is empty");
            refuse();
            return 0;
        case XML_XSD_CONTENT_ELEMENTS:
        case XML_XSD_CONTENT_MIXED:
        case XML_XSD_CONTENT_MIXED_OR_ELEMENTS: {
            if (parent->flags & kElemContentInvalid) {
                e->flags |= kElemNotExpected;
                skipSubtree(c, e);
                return 0;
            }
            int r = -1;
            // Feeds the child's name to the parent's automaton. When it matches, onTransition()
            // stores the matching term in e->decl. If the parent has no content model, r stays -1
            // and the child is reported as not expected.
            if (ensureExec(c, parent)) r = xmlRegExecPushString2(parent->exec, e->localName, e->nsName, e);
            else if (c->internalFailure) return -1;
            if (r < 0) {
                contentError(c, e, parent->exec, "This element is not expected", true);
                refuse();
                return 0;
            }
            // The field served only to carry the term here. It is reset because the term may be a
            // wildcard, and is set again below to what really governs the element.
            term = e->decl;
            e->decl = nullptr;
            if (!term) {
                vInternal(c, "xmlSchemaValidateChildElem", "the child's declaration is missing");
                refuse();
                return -1;
            }
            break;
        }
        case XML_XSD_CONTENT_SIMPLE:
            vError(c, 1842, parent, nullptr,
                   "Element content is not allowed, because the content type is a simple type definition");
            refuse();
            return 0;
        default:
            vError(c, 1828, parent, nullptr, "Element content is not allowed, because the type definition is simple");
            refuse();
            return 0;
        }
        // A wildcard lets the element in but does not describe it, so a global declaration is
        // looked up as its processing mode demands. Any other term is the element declaration
        // itself.
        if (kindOf(term) == XML_XSD_KIND_ANY) {
            auto *w = static_cast<xmlSchemaWildcardPtr>(term);
            e->decl = w;
            if (w->processContents == XML_XSD_CONTENT_PROCESS_SKIP) {
                skipSubtree(c, e);
                return 0;
            }
            decl = globalElement(c, e->localName, e->nsName);
            if (!decl) {
                // An xsi:type can stand in for the declaration a strict wildcard demands. The
                // element then starts out as anyType, and the named type replaces it further down.
                if (w->processContents == XML_XSD_CONTENT_PROCESS_STRICT && !xsiT) {
                    vError(c, 1845, e, nullptr,
                           "No matching global element declaration available, but demanded by the strict wildcard");
                    skipSubtree(c, e);
                    return 0;
                }
                type = xmlSchemaGetBuiltInType(XML_XSD_ANYTYPE);
            }
        } else if (term) {
            decl = static_cast<xmlSchemaElementDeclPtr>(term);
        }
    }

    // The element declaration.
    if (decl) {
        e->decl = decl;
        if (decl->flags & XML_XSD_ELEM_ABSTRACT) {
            vError(c, 1846, e, nullptr, "The element declaration is abstract");
            skipSubtree(c, e);
            return 0;
        }
        type = decl->subtypes;
        if (!type) {
            vError(c, 1875, e, nullptr, "The type definition is absent");
            skipSubtree(c, e);
            return 0;
        }
    }
    if (AttrInfo *nil = metaAttr(c, kMetaXsiNil)) {
        xmlSchemaValPtr v = nullptr;
        int r = checkSimple(c, e, nil, xmlSchemaGetBuiltInType(XML_XSD_BOOLEAN), nil->value, &v);
        if (r < 0) return -1;
        // A valid xsi:nil needs a nillable declaration whether it says true or false. Without a
        // declaration it has no effect, and an invalid boolean was already reported.
        if (r == 0 && decl) {
            if (!(decl->flags & XML_XSD_ELEM_NILLABLE)) {
                vError(c, 1847, e, nullptr, "The element is not 'nillable'");
            } else if (xmlSchemaValueGetAsBoolean(v)) {
                // An element with a fixed value cannot be empty by choice, so it is reported and
                // not marked as nilled; its content is then checked as usual.
                if ((decl->flags & XML_XSD_ELEM_FIXED) && decl->value)
                    vError(c, 1849, e, nullptr,
                           "The element cannot be 'nilled' because there is a fixed value constraint defined for it");
                else
                    e->flags |= kElemNilled;
            }
        }
        xmlSchemaFreeValue(v);
    }
    if (xsiT) {
        bool failed;
        xmlSchemaTypePtr t = xsiType(c, e, xsiT, decl, type, &failed);
        // If the xsi:type is refused, the declared type stays in force, so the content is still
        // checked against something useful.
        if (t) {
            type = t;
            e->flags |= kElemXsiType;
        } else if (failed && !type) {
            type = xmlSchemaGetBuiltInType(XML_XSD_ANYTYPE);
        }
    }
    e->type = type;
    if (!type) {
        vError(c, 1875, e, nullptr, "The type definition is absent");
        skipSubtree(c, e);
        return 0;
    }
    // Tested only now, because an abstract declared type is allowed when xsi:type replaces it with
    // a concrete one.
    if (type->flags & XML_XSD_TYPE_ABSTRACT) {
        vError(c, 1876, e, nullptr, "The type definition is abstract");
        e->flags |= kElemTypeUnusable;
        skipSubtree(c, e);
        return 0;
    }
    if (!idcStartElement(c, e, decl)) return -1;
    assessAttributes(c, e);
    // Handed to the identity constraints only after assessment, when the type and value of each
    // attribute are set. Attributes that failed their check are left out.
    for (AttrInfo &a : c->attributeInfos)
        if (a.state == kAttrAssessed || a.state == kAttrDefault || a.metaType) idcAttribute(c, e, &a);
    // Character content is kept only where a check will read it.
    int ct = contentOf(type);
    // Simple content is needed by the value check, mixed or open content only for comparison with
    // a default or fixed value. In all other cases the text is judged as it arrives and never
    // stored.
    if (ct == XML_XSD_CONTENT_BASIC || ct == XML_XSD_CONTENT_SIMPLE ||
        ((ct == XML_XSD_CONTENT_MIXED || ct == XML_XSD_CONTENT_MIXED_OR_ELEMENTS || ct == XML_XSD_CONTENT_ANY) &&
         decl && decl->value) ||
        (e->flags & kElemFieldTarget))
        e->flags |= kElemGather;
    return c->internalFailure ? -1 : 0;
}

// May be called several times for one element, as text can arrive in pieces; where a check needs
// the whole, the pieces are joined in the element's buffer.
int elementText(xmlSchemaValidCtxtPtr c, const xmlChar *text, size_t len) {
    if (c->depth < 0 || len == 0) return 0;
    // Text is not assessed at or below the skip depth: after a refused
    // child, the rest of its parent's content goes unreported.
    if (c->skipDepth >= 0 && c->depth >= c->skipDepth) return 0;
    ElemInfo *e = c->elementInfos[static_cast<size_t>(c->depth)];
    if (e->flags & (kElemSkipEnd | kElemNotExpected)) return 0;
    c->currentInfo = e;
    // Any text ends emptiness, even a single blank, so an element holding only whitespace does not
    // receive its default value. Empty pieces were turned away above and do not count.
    e->flags &= ~kElemEmpty;
    auto blank = [&]() {
        for (size_t i = 0; i < len; i++)
            if (!isBlankByte(text[i])) return false;
        return true;
    };
    // No exception is made for whitespace here: a nilled element may hold no characters at all.
    if (e->flags & kElemNilled) {
        vError(c, 1848, e, nullptr, "Neither character nor element content is allowed because the element is 'nilled'");
        return 0;
    }
    switch (contentOf(e->type)) {
    case XML_XSD_CONTENT_EMPTY:
        if (!blank()) vError(c, 1841, e, nullptr, "Character content is not allowed, because the content type is empty");
        return 0;
    case XML_XSD_CONTENT_ELEMENTS:
        // Whitespace between child elements is allowed. Other text is reported unless the content
        // was already found invalid.
        if (!blank()) {
            if (!(e->flags & kElemContentInvalid))
                vError(c, 1843, e, nullptr,
                       "Character content other than whitespace is not allowed because the content type is "
                       "'element-only'");
        }
        return 0;
    default:
        break;
    }
    if (e->flags & kElemGather) appendText(c, e, text, len);
    return c->internalFailure ? -1 : 0;
}

// Closes the current element: checks that its children are complete, checks the gathered text,
// applies defaults, and lets the identity constraints finish before the info is cleared.
int elementEnd(xmlSchemaValidCtxtPtr c) {
    if (c->depth < 0) return 0;
    if (c->skipDepth >= 0 && c->depth > c->skipDepth) {
        c->depth--;
        return 0;
    }
    ElemInfo *e = c->elementInfos[static_cast<size_t>(c->depth)];
    c->currentInfo = e;
    clearAttrs(c);
    // Closing clears the info, so nothing may read e after this call. The skip ends with the
    // element that started it, and closing the root resolves the IDREFs, because only then are all
    // IDs known.
    auto pop = [&]() {
        if (c->skipDepth == c->depth) c->skipDepth = -1;
        clearElem(e);
        c->depth--;
        if (c->depth < 0 && !c->internalFailure) resolveIdrefs(c);
        c->currentInfo = c->depth >= 0 ? c->elementInfos[static_cast<size_t>(c->depth)] : nullptr;
        return c->internalFailure ? -1 : 0;
    };
    // skipDepth moves up to the parent. With the parent at depth 2, further children start at
    // depth 3, which is greater than 2, and are dropped. The parent's own end is still processed,
    // because its depth equals skipDepth and does not exceed it.
    if (e->flags & kElemNotExpected) {
        // The following siblings are not assessed either.
        clearElem(e);
        c->depth--;
        c->skipDepth = c->depth;
        c->currentInfo = c->depth >= 0 ? c->elementInfos[static_cast<size_t>(c->depth)] : nullptr;
        return c->internalFailure ? -1 : 0;
    }
    if (e->flags & (kElemSkipEnd | kElemTypeUnusable)) {
        idcEndElement(c, e);
        return pop();
    }
    xmlSchemaTypePtr type = e->type;
    // decl may still be the wildcard that let the element in, and a wildcard has no default or
    // fixed value to apply.
    auto *decl = kindOf(e->decl) == XML_XSD_KIND_ELEMENT ? static_cast<xmlSchemaElementDeclPtr>(e->decl) : nullptr;
    int ct = contentOf(type);
    bool nilled = e->flags & kElemNilled;
    if (ct == XML_XSD_CONTENT_ELEMENTS || ct == XML_XSD_CONTENT_MIXED || ct == XML_XSD_CONTENT_MIXED_OR_ELEMENTS) {
        if (!(e->flags & kElemContentInvalid) && !nilled && type->contentModel) {
            // The automaton is created here if the element had no children, so that an empty
            // element is also tested against its model.
            if (ensureExec(c, e)) {
                // A NULL name marks the end of the input, and 1 means that the model may stop
                // here. Any other result means that children are missing.
                int r = xmlRegExecPushString(e->exec, nullptr, nullptr);
                if (r != 1) {
                    contentError(c, e, e->exec, "Missing child element(s)", true);
                    e->flags |= kElemContentInvalid;
                }
            }
        }
        // Element-only content is left out, as it has no text that a default or fixed value could
        // apply to.
        if (decl && decl->value && !nilled && ct != XML_XSD_CONTENT_ELEMENTS) {
            if (e->flags & kElemEmpty) {
                if ((c->options & XML_SCHEMA_VALIDATE_CREATE_DEFAULTS) && e->node) {
                    xmlNodePtr t = xmlNewDocText(e->node->doc, decl->value);
                    if (!t || !xmlAddChild(e->node, t)) vMemory(c, "adding a default value");
                }
            } else if ((decl->flags & XML_XSD_ELEM_FIXED) && !(e->flags & kElemHasElemContent)) {
                // Mixed content has no simple type, so the text is compared character by
                // character, without whitespace normalisation.
                if (!xmlStrEqual(e->value ? e->value : ux(""), decl->value))
                    vError(c, 1857, e, nullptr, "The initial value '%s' does not match the fixed value constraint '%s'",
                           S(e->value ? e->value : ux("")), S(decl->value));
            } else if ((decl->flags & XML_XSD_ELEM_FIXED) && (e->flags & kElemHasElemContent)) {
                vError(c, 1856, e, nullptr,
                       "The content must not contain element nodes since there is a fixed value constraint");
            }
        }
    } else if (ct == XML_XSD_CONTENT_ANY) {
        // Open content follows the same fixed value rule as mixed content, but no default is
        // written into the tree.
        if (decl && decl->value && !nilled && (decl->flags & XML_XSD_ELEM_FIXED) && !(e->flags & kElemEmpty)) {
            if (e->flags & kElemHasElemContent)
                vError(c, 1856, e, nullptr,
                       "The content must not contain element nodes since there is a fixed value constraint");
            else if (!xmlStrEqual(e->value ? e->value : ux(""), decl->value))
                vError(c, 1857, e, nullptr, "The initial value '%s' does not match the fixed value constraint '%s'",
                       S(e->value ? e->value : ux("")), S(decl->value));
        }
    } else if (ct == XML_XSD_CONTENT_BASIC || ct == XML_XSD_CONTENT_SIMPLE) {
        xmlSchemaTypePtr st = contentSimpleType(type);
        xmlSchemaFreeValue(e->val);
        e->val = nullptr;
        // An empty element takes the declared value, which is checked against the type actually in
        // force. This matters when xsi:type chose a narrower type than the declaration had.
        if (decl && decl->value && (e->flags & kElemEmpty) && !nilled) {
            // The default (or fixed) value stands for the missing content.
            int r = checkSimple(c, e, nullptr, st, decl->value, &e->val);
            if (r < 0) return pop();
            if (r == 0) noteIdValues(c, e, nullptr, st, decl->value);
            if ((c->options & XML_SCHEMA_VALIDATE_CREATE_DEFAULTS) && e->node) {
                xmlChar *n = normalised(st, decl->value);
                xmlNodePtr t = xmlNewDocText(e->node->doc, n ? n : decl->value);
                if (n) xmlFree(n);
                if (!t || !xmlAddChild(e->node, t)) vMemory(c, "adding a default value");
            }
        } else if (!nilled) {
            const xmlChar *text = e->value ? e->value : ux("");
            // The computed value is kept only for a fixed value or a field.
            bool keepVal = (decl && (decl->flags & XML_XSD_ELEM_FIXED)) || (e->flags & kElemFieldTarget);
            int r = checkSimple(c, e, nullptr, st, text, keepVal ? &e->val : nullptr);
            if (r < 0) return pop();
            if (r == 0) {
                noteIdValues(c, e, nullptr, st, text);
                // Compared by value where typed values exist, so "1.0" satisfies a fixed "1" for
                // xs:decimal.
                if (decl && (decl->flags & XML_XSD_ELEM_FIXED) && decl->value &&
                    !sameValue(st, e->val, text, decl->defVal, decl->value))
                    vError(c, 1858, e, nullptr, "The actual value '%s' does not match the fixed value constraint '%s'",
                           S(text), S(decl->value));
            }
        }
    }
    // Has to come before pop(), which frees the typed value and clears the info.
    idcEndElement(c, e);
    return pop();
}

// Resets what belongs to one run. Options, handlers, file name and locator are settings of the
// context and are kept.
void startValidation(xmlSchemaValidCtxtPtr c) {
    c->depth = -1;
    c->skipDepth = -1;
    c->errorCode = 0;
    c->errorCount = 0;
    c->internalFailure = 0;
    c->currentInfo = nullptr;
    c->currentAttr = nullptr;
    c->assemblyTried = 0;
    // True if the schema is not the caller's own, either because there is none or because it was
    // built by an earlier run. assemble() then does not treat it as a given schema that has to be
    // combined.
    c->assembleFromInstance = !c->schema || c->schema == c->assembled;
    if (c->assembled && c->schema == c->assembled) c->assemblyTried = 1;  // assembled by an earlier validation
}

// Returns the context to a state from which a new run can start. It also runs after a failure, and
// from xmlSchemaFreeValidCtxt(), so every part copes with being empty already.
void finishValidation(xmlSchemaValidCtxtPtr c) {
    // Puts the caller's schema back in place of the one extended for this run.
    if (c->givenSchema) {
        c->schema = c->givenSchema;
        c->givenSchema = nullptr;
        xmlSchemaFree(c->augmented);
        c->augmented = nullptr;
    }
    // After a normal end the list is already empty, because closing the root resolved it. This
    // covers a run that stopped earlier; after an internal failure the references are only freed.
    if (!c->internalFailure) resolveIdrefs(c);
    for (xmlChar *r : c->idrefs) xmlFree(r);
    c->idrefs.clear();
    clearAttrs(c);
    for (ElemInfo *e : c->elementInfos) clearElem(e, true);
    c->bindings.clear();
    c->locations.clear();
    c->seenNamespaces.clear();
    idcFree(c);
    if (c->ids) {
        xmlDictFree(c->ids);
        c->ids = nullptr;
    }
    c->depth = -1;
    c->skipDepth = -1;
    c->currentInfo = nullptr;
}

namespace {

// ---------------------------------------------------------------------------
// The tree walk.

// The content of an entity is stored once, read outside any element, so
// its names without a namespace are resolved here against the namespaces
// in scope where the entity is referenced (as a parser substituting the
// entity there sees them).  False on a memory failure.
bool inContext(xmlSchemaValidCtxtPtr c, xmlNodePtr ref, const xmlChar **local, const xmlChar **ns) {
    const xmlChar *colon = xmlStrchr(*local, ':');
    xmlChar *prefix = colon ? xmlStrndup(*local, static_cast<int>(colon - *local)) : nullptr;
    if (colon && !prefix) {
        vMemory(c, "resolving a name");
        return false;
    }
    // The search starts at the parent of the reference, since that is the element in whose scope
    // the entity's content is used.
    xmlNsPtr found = xmlSearchNs(ref->doc, ref->parent ? ref->parent : ref, prefix);
    if (prefix) xmlFree(prefix);
    if (!found) return true;  // no default namespace, or unbound: the name stays
    if (colon) {
        *local = xmlDictLookup(c->dict, colon + 1, -1);
        if (!*local) {
            vMemory(c, "resolving a name");
            return false;
        }
    }
    *ns = found->href && *found->href ? found->href : nullptr;
    return true;
}

// Walks the subtree in document order.  Entity references are walked
// through: their replacement content is validated where it stands, as a
// parser that substitutes entities (or a stream) would deliver it.
int walk(xmlSchemaValidCtxtPtr c, xmlNodePtr root) {
    // Remembers where an entity was entered: ref is the reference in the tree, and entity is the
    // node that is the parent of the replacement content. The last frame is the innermost entity.
    struct Frame {
        xmlNodePtr ref;
        xmlNodePtr entity;
    };
    Vec<Frame> refs;
    xmlNodePtr n = root;
    while (n) {
        bool descend = false;
        switch (n->type) {
        case XML_ELEMENT_NODE: {
            for (xmlAttrPtr a = n->properties; a; a = a->next) {
                const xmlChar *local = a->name, *ns = a->ns ? a->ns->href : nullptr;
                // Unprefixed attributes are left alone, since the default namespace does not apply
                // to them. refs[0] is the outermost reference, the one that stands in the document
                // itself and so has its declarations in scope.
                if (!a->ns && !refs.empty() && xmlStrchr(local, ':') && !inContext(c, refs[0].ref, &local, &ns))
                    return -1;
                // Gives the whole value as a new string, with entity references in it replaced.
                // NULL stands for an empty value.
                xmlChar *v = xmlNodeListGetString(n->doc, a->children, 1);
                bool ok = pushAttribute(c, reinterpret_cast<xmlNodePtr>(a), local, ns, v ? v : ux(""),
                                        v ? static_cast<size_t>(xmlStrlen(v)) : 0);
                if (v) xmlFree(v);
                if (!ok) return -1;
            }
            int line = static_cast<int>(xmlGetLineNo(n));
            const xmlChar *local = n->name, *ns = n->ns ? n->ns->href : nullptr;
            if (!n->ns && !refs.empty() && !inContext(c, refs[0].ref, &local, &ns)) return -1;
            if (elementStart(c, n, line, local, ns, 0) < 0) return -1;
            // A skipped or childless element is closed at once. Otherwise its end is called later,
            // when the walk climbs back over it.
            if (!skipping(c) && n->children) descend = true;
            else if (elementEnd(c) < 0) return -1;
            break;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (n->content && elementText(c, n->content, static_cast<size_t>(xmlStrlen(n->content))) < 0) return -1;
            break;
        case XML_ENTITY_REF_NODE: {
            xmlEntityPtr ent = n->doc ? xmlGetDocEntity(n->doc, n->name) : nullptr;
            if (!ent) {
                vInternal(c, "xmlSchemaVDocWalk",
                          "there is at least one entity reference in the node-tree currently being validated. "
                          "Processing of entities with this XML Schema processor is not supported (yet). Please "
                          "substitute entities before validation.");
                return -1;
            }
            if (ent->children) {
                // The limit of 40 open references also ends the walk if an entity contains itself
                // directly or through others.
                if (refs.size() >= 40 || !refs.push(Frame{n, reinterpret_cast<xmlNodePtr>(ent)})) {
                    vInternal(c, "xmlSchemaVDocWalk", "entity references nested too deep");
                    return -1;
                }
                n = ent->children;
                continue;
            }
            break;
        }
        default:
            break;
        }
        if (descend) {
            n = n->children;
            continue;
        }
        // Next in document order, closing finished elements.
        for (;;) {
            // Tested before the siblings, so when a single element is validated the walk never
            // leaves its subtree.
            if (n == root) return 0;
            if (n->next) {
                n = n->next;
                break;
            }
            xmlNodePtr p = n->parent;
            // The top-level nodes of an entity have the entity as their parent, not the reference.
            // Climbing from them leads back to the reference, and the loop goes on with its next
            // sibling.
            if (!refs.empty() && p == refs.back().entity) {
                n = refs.back().ref;
                refs.pop();
                continue;
            }
            n = p;
            if (!n) return 0;
            if (n->type == XML_ELEMENT_NODE && elementEnd(c) < 0) return -1;
        }
    }
    return 0;
}

// Runs one complete validation. finishValidation() is called even after a failed walk, and
// errorCode survives it. The result is 0 for valid, a positive code for the last error, or -1 for
// an internal failure.
int validateTree(xmlSchemaValidCtxtPtr c, xmlNodePtr root) {
    startValidation(c);
    c->validationRoot = root;
    c->document = root->doc;
    int r = walk(c, root);
    finishValidation(c);
    c->validationRoot = nullptr;
    c->document = nullptr;
    if (r < 0 || c->internalFailure) return -1;
    return c->errorCode;
}

}  // namespace

}  // namespace ostrel::xsd

using namespace ostrel;
using namespace ostrel::xsd;

extern "C" {

// The schema is only borrowed: it must outlive the context, and freeing it stays with the caller.
// NULL is accepted, and the schema may then come from the locations the instance names.
xmlSchemaValidCtxtPtr xmlSchemaNewValidCtxt(xmlSchemaPtr schema) {
    void *mem = xmlMalloc(sizeof(xmlSchemaValidCtxt));
    if (!mem) {
        __xmlSimpleError(XML_DOMAIN_SCHEMASV, XML_ERR_NO_MEMORY, nullptr, nullptr, "allocating validation context");
        return nullptr;
    }
    std::memset(mem, 0, sizeof(xmlSchemaValidCtxt));
    // The memory comes from xmlMalloc(), so the object is constructed in place. For the same
    // reason it is destroyed by an explicit destructor call followed by xmlFree().
    auto *c = new (mem) xmlSchemaValidCtxt();
    c->schema = schema;
    c->depth = -1;
    c->skipDepth = -1;
    c->dict = xmlDictCreate();
    if (!c->dict) {
        c->~xmlSchemaValidCtxt();
        xmlFree(mem);
        __xmlSimpleError(XML_DOMAIN_SCHEMASV, XML_ERR_NO_MEMORY, nullptr, nullptr, "allocating validation context");
        return nullptr;
    }
    return c;
}

void xmlSchemaFreeValidCtxt(xmlSchemaValidCtxtPtr ctxt) {
    if (!ctxt) return;
    // Comes first, because it restores a borrowed schema and releases the buffers inside the
    // element infos before the infos themselves are freed.
    finishValidation(ctxt);
    for (ElemInfo *e : ctxt->elementInfos) xmlFree(e);
    if (ctxt->schemaParser) xmlSchemaFreeParserCtxt(ctxt->schemaParser);
    if (ctxt->assembled) xmlSchemaFree(ctxt->assembled);
    if (ctxt->fileName) xmlFree(ctxt->fileName);
    xmlDictFree(ctxt->dict);
    ctxt->~xmlSchemaValidCtxt();
    xmlFree(ctxt);
}

void xmlSchemaSetValidErrors(xmlSchemaValidCtxtPtr ctxt, xmlSchemaValidityErrorFunc err,
                             xmlSchemaValidityWarningFunc warn, void *ctx) {
    if (!ctxt) return;
    ctxt->error = err;
    ctxt->warning = warn;
    ctxt->userData = ctx;
    if (ctxt->schemaParser) xmlSchemaSetParserErrors(ctxt->schemaParser, err, warn, ctx);
}

// The structured handler replaces the two plain ones, which are cleared here.
void xmlSchemaSetValidStructuredErrors(xmlSchemaValidCtxtPtr ctxt, xmlStructuredErrorFunc serror, void *ctx) {
    if (!ctxt) return;
    ctxt->serror = serror;
    ctxt->error = nullptr;
    ctxt->warning = nullptr;
    ctxt->userData = ctx;
    if (ctxt->schemaParser) xmlSchemaSetParserStructuredErrors(ctxt->schemaParser, serror, ctx);
}

int xmlSchemaGetValidErrors(xmlSchemaValidCtxtPtr ctxt, xmlSchemaValidityErrorFunc *err,
                            xmlSchemaValidityWarningFunc *warn, void **ctx) {
    if (!ctxt) return -1;
    if (err) *err = ctxt->error;
    if (warn) *warn = ctxt->warning;
    if (ctx) *ctx = ctxt->userData;
    return 0;
}

int xmlSchemaSetValidOptions(xmlSchemaValidCtxtPtr ctxt, int options) {
    // Creating defaults is the only option accepted. If any other bit is set, the call fails and
    // the earlier options stay.
    if (!ctxt || (options & ~XML_SCHEMA_VALIDATE_CREATE_DEFAULTS)) return -1;
    ctxt->options = options;
    return 0;
}

int xmlSchemaValidCtxtGetOptions(xmlSchemaValidCtxtPtr ctxt) { return ctxt ? ctxt->options : -1; }

int xmlSchemaIsValid(xmlSchemaValidCtxtPtr ctxt) {
    // Answers for the last run from its error code: 1 if no error was recorded, 0 if there was
    // one, and -1 for a NULL context.
    if (!ctxt) return -1;
    return ctxt->errorCode == 0 ? 1 : 0;
}

void xmlSchemaValidateSetFilename(xmlSchemaValidCtxtPtr vctxt, const char *filename) {
    if (!vctxt) return;
    if (vctxt->fileName) xmlFree(vctxt->fileName);
    // The context keeps its own copy, so the caller's string may go away. NULL removes the name.
    vctxt->fileName = filename ? cs(xmlStrdup(ux(filename))) : nullptr;
}

// While a locator is set, it takes precedence over file name and parser position in the reports.
// Its data pointer is stored as given and passed back on each call.
void xmlSchemaValidateSetLocator(xmlSchemaValidCtxtPtr vctxt, xmlSchemaValidityLocatorFunc f, void *ctxt) {
    if (!vctxt) return;
    vctxt->locator = f;
    vctxt->locatorData = ctxt;
}

xmlParserCtxtPtr xmlSchemaValidCtxtGetParserCtxt(xmlSchemaValidCtxtPtr ctxt) {
    return ctxt ? ctxt->parserContext : nullptr;
}

int xmlSchemaValidateDoc(xmlSchemaValidCtxtPtr ctxt, xmlDocPtr doc) {
    if (!ctxt || !doc) return -1;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) {
        // The walk never starts here, so the state is reset by hand; otherwise an error code from
        // an earlier run could be mistaken for this one's.
        startValidation(ctxt);
        vError(ctxt, 1872, nullptr, nullptr, "The document has no document element");
        return ctxt->errorCode;
    }
    return validateTree(ctxt, root);
}

int xmlSchemaValidateOneElement(xmlSchemaValidCtxtPtr ctxt, xmlNodePtr elem) {
    // Unlike xmlSchemaValidateDoc(), this requires a schema in the context from the start.
    if (!ctxt || !elem || elem->type != XML_ELEMENT_NODE || !ctxt->schema) return -1;
    return validateTree(ctxt, elem);
}

}  // extern "C"
