// RELAX NG: the records shared by the compiler (relaxng_parse.cpp), the
// restriction checks (relaxng_check.cpp), the validator
// (relaxng_valid.cpp) and the listings (relaxng_dump.cpp).
#pragma once

#include <ostrel/relaxng.h>
#include <ostrel/dict.h>
#include <ostrel/hash.h>
#include <ostrel/schemas.h>

#include "core/util.hpp"

#include <cstdarg>
#include <cstddef>

namespace ostrel::rng {

inline constexpr const char *kRngNs = "http://relaxng.org/ns/structure/1.0";
inline constexpr const char *kXsdTypesNs = "http://www.w3.org/2001/XMLSchema-datatypes";
inline constexpr const char *kXsdNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char *kXmlnsNs = "http://www.w3.org/2000/xmlns";

// Definition kinds: the pattern a definition stands for.
enum Kind : int {
    kNoop = -1,
    kEmpty = 0,
    kNotAllowed = 1,
    kExcept = 2,
    kText = 3,
    kElement = 4,
    kData = 5,
    kParam = 6,
    kValue = 7,
    kList = 8,
    kAttribute = 9,
    kDef = 10,
    kRef = 11,
    kExternalRef = 12,
    kParentRef = 13,
    kOptional = 14,
    kZeroOrMore = 15,
    kOneOrMore = 16,
    kChoice = 17,
    kGroup = 18,
    kInterleave = 19,
    kStart = 20,
};

// Datatype libraries.
enum Library : int { kLibNone = 0, kLibBuiltin = 1, kLibXsd = 2 };

// Name classes of element and attribute patterns.
enum NameKind : int { kNcName = 0, kNcAnyName = 1, kNcNsName = 2, kNcChoice = 3 };

struct NameClass {
    int kind;
    const xmlChar *ns;     // kNcName, kNcNsName; "" for no namespace
    const xmlChar *local;  // kNcName
    NameClass *except;     // kNcAnyName, kNcNsName
    NameClass *left, *right;  // kNcChoice
};

// Definition flags.
enum : int {
    kFlagCheckedNone = 1 << 0,  // element content already walked by the checks
    kFlagMixed = 1 << 1,        // content is mixed (interleave with text)
    kFlagSimplifying = 1 << 2,  // in the middle of the notAllowed/empty pass
    kFlagSimplified = 1 << 3,
    kFlagCycleBusy = 1 << 4,    // reference cycle detection
    kFlagCycleDone = 1 << 5,
    kFlagCycleElem = 1 << 6,
    kFlagUsesIdref = 1 << 7,
};

struct Grammar;

}  // namespace ostrel::rng

// A definition: the pattern it stands for and what that pattern needs.
struct _xmlRelaxNGDefine {
    int type;                       // ostrel::rng::Kind
    xmlNodePtr node;                // schema element it came from
    const xmlChar *name;            // element/attribute simple name, define/ref name, type name
    const xmlChar *ns;              // element/attribute namespace name
    int library;                    // data, value: ostrel::rng::Library
    const xmlChar *value;           // value: the text
    xmlSchemaValPtr val;            // value: computed value (XML Schema library)
    xmlRelaxNGDefinePtr content;    // first child definition
    xmlRelaxNGDefinePtr next;       // next sibling
    xmlRelaxNGDefinePtr attrs;      // unused by this engine: attributes stay in the content
    ostrel::rng::NameClass *nameClass;  // element, attribute
    xmlRelaxNGDefinePtr parent;
    int flags;
    int depth;                      // reference cycle mark
    void *contModel;                // compiled content model: not built by this engine
    // Beyond the described fields.
    xmlSchemaTypePtr xsdType;       // data, value (XML Schema library)
    xmlSchemaFacetPtr facets;       // data: params as facets
    xmlRelaxNGDefinePtr except;     // data: the except pattern
    xmlRelaxNGDefinePtr simple;     // def: simplified body; element: simplified content
    ostrel::rng::Grammar *grammar;  // ref, parentRef: where the name is looked up
    xmlRelaxNGDefinePtr allNext;    // chain of every definition, for the release
    int combine;                    // def, start: 0 none, 1 choice, 2 interleave
    int id;                         // element: number for the validator's tables
};

namespace ostrel::rng {

struct Grammar {
    Grammar *parent;
    Grammar *children;
    Grammar *next;
    xmlRelaxNGDefinePtr start;  // combined start body
    int combine;
    xmlRelaxNGDefinePtr starts;  // start bodies in order (chained by next of a Def wrapper)
    xmlHashTablePtr defs;        // name -> kDef record
    xmlHashTablePtr refs;        // name -> first kRef record
    Grammar *allNext;
};

// Everything a compiled schema owns, allocated in one arena.
struct Arena {
    struct Block {
        Block *next;
        size_t used, size;
        alignas(std::max_align_t) unsigned char data[1];
    };
    Block *head = nullptr;
    void *alloc(size_t n);
    void release();
};

struct DocLink {
    xmlDocPtr doc;
    DocLink *next;
};

}  // namespace ostrel::rng

struct _xmlRelaxNG {
    ostrel::rng::Grammar *topgrammar;
    xmlDocPtr doc;                     // the schema document
    ostrel::rng::DocLink *documents;   // externally referenced documents
    ostrel::rng::DocLink *includes;    // included documents
    xmlRelaxNGDefinePtr *defTab;       // table of all definitions
    int defNr;
    int idref;                         // uses the XML Schema IDREF or IDREFS type
    // Beyond the described fields.
    xmlRelaxNGDefinePtr start;         // simplified start pattern
    xmlRelaxNGDefinePtr allDefs;
    ostrel::rng::Grammar *allGrammars;
    ostrel::rng::Arena *arena;
    xmlDictPtr dict;
    int elementCount;
};

struct _xmlRelaxNGParserCtxt {
    void *userData;
    xmlGenericErrorFunc error;
    xmlGenericErrorFunc warning;
    xmlStructuredErrorFunc serror;
    char *URL;
    const char *buffer;
    int size;
    xmlDocPtr document;  // copy of a caller's document
    int flags;
    int nbErrors;
    int nbWarnings;
    ostrel::rng::Grammar *grammar;
    ostrel::rng::Grammar *parentgrammar;
    xmlRelaxNGDefinePtr *defTab;
    int defNr;
    const xmlChar **docStack;  // documents being included or referenced
    int docNr, docMax;
    xmlHashTablePtr interleaves;
    int idref;
    int err;
};

namespace ostrel::rng {

// Compile-time reporting (domain RELAXNGP).
void parseError(xmlRelaxNGParserCtxtPtr ctxt, xmlNodePtr node, int code, const char *fmt, ...)
    OSTREL_ATTR_FORMAT(4, 5);

// Runs the restriction checks of the simplified grammar from its start:
// true when nothing was reported.
bool checkRestrictions(xmlRelaxNGParserCtxtPtr ctxt, xmlRelaxNGPtr schema);

// Name classes.
bool ncContains(const NameClass *nc, const xmlChar *ns, const xmlChar *local);
bool ncOverlap(const NameClass *a, const NameClass *b);

// Datatype checks shared by compile and validation: 1 allowed, 0 not, -1
// internal failure.  node gives the namespace context of QName values.
int dataAllows(xmlRelaxNGDefinePtr data, const xmlChar *text, xmlNodePtr node);
int valueEquals(xmlRelaxNGDefinePtr value, const xmlChar *text, xmlNodePtr node);

// The handler setters of parser and validation contexts (both records
// have userData, error, warning and serror).
template <typename Ctxt>
void setHandlers(Ctxt *c, xmlGenericErrorFunc err, xmlGenericErrorFunc warn, xmlStructuredErrorFunc serror,
                 void *ctx) {
    if (!c) return;
    c->error = err;
    c->warning = warn;
    c->serror = serror;
    c->userData = ctx;
}
template <typename Ctxt>
int getHandlers(Ctxt *c, xmlGenericErrorFunc *err, xmlGenericErrorFunc *warn, void **ctx) {
    if (!c) return -1;
    if (err) *err = c->error;
    if (warn) *warn = c->warning;
    if (ctx) *ctx = c->userData;
    return 0;
}

// Whitespace helpers.
bool allBlank(const xmlChar *s, size_t len);
// New string with runs of blanks collapsed and the ends trimmed (xmlFree).
xmlChar *collapse(const xmlChar *s);

}  // namespace ostrel::rng
