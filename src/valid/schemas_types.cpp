// XML Schema built-in datatypes: the process-wide table of built-in type
// records and the lexical parsing of a text into a typed value.
//
// Numbers are read and written in the C locale's rules whatever the
// process locale is: every conversion goes through std::from_chars or a
// hand-written digit loop, never through scanf or strtod.
#include "valid/schemas_types.hpp"

#include "core/error.hpp"
#include "core/init_seams.hpp"
#include "core/util.hpp"

#include <ostrel/entities.h>
#include <ostrel/hash.h>
#include <ostrel/regexp.h>
#include <ostrel/uri.h>
#include <ostrel/valid.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <pthread.h>

namespace ostrel::xsd {

namespace {

struct BuiltinSpec {
    const char *name;
    // The record at this number becomes baseType. anyType names itself here, so its base pointer
    // leads back to itself and code climbing the chain must stop there.
    int base;  // built-in number of the base type
    int item;  // item type of a list type, else 0
};

// Indexed by built-in number.
constexpr BuiltinSpec kBuiltins[] = {
    {nullptr, 0, 0},
    {"string", XML_XSD_ANYSIMPLETYPE, 0},
    {"normalizedString", XML_XSD_STRING, 0},
    {"decimal", XML_XSD_ANYSIMPLETYPE, 0},
    {"time", XML_XSD_ANYSIMPLETYPE, 0},
    {"gDay", XML_XSD_ANYSIMPLETYPE, 0},
    {"gMonth", XML_XSD_ANYSIMPLETYPE, 0},
    {"gMonthDay", XML_XSD_ANYSIMPLETYPE, 0},
    {"gYear", XML_XSD_ANYSIMPLETYPE, 0},
    {"gYearMonth", XML_XSD_ANYSIMPLETYPE, 0},
    {"date", XML_XSD_ANYSIMPLETYPE, 0},
    {"dateTime", XML_XSD_ANYSIMPLETYPE, 0},
    {"duration", XML_XSD_ANYSIMPLETYPE, 0},
    {"float", XML_XSD_ANYSIMPLETYPE, 0},
    {"double", XML_XSD_ANYSIMPLETYPE, 0},
    {"boolean", XML_XSD_ANYSIMPLETYPE, 0},
    {"token", XML_XSD_NORMSTRING, 0},
    {"language", XML_XSD_TOKEN, 0},
    {"NMTOKEN", XML_XSD_TOKEN, 0},
    {"NMTOKENS", XML_XSD_ANYSIMPLETYPE, XML_XSD_NMTOKEN},
    {"Name", XML_XSD_TOKEN, 0},
    {"QName", XML_XSD_ANYSIMPLETYPE, 0},
    {"NCName", XML_XSD_NAME, 0},
    {"ID", XML_XSD_NCNAME, 0},
    {"IDREF", XML_XSD_NCNAME, 0},
    {"IDREFS", XML_XSD_ANYSIMPLETYPE, XML_XSD_IDREF},
    {"ENTITY", XML_XSD_NCNAME, 0},
    {"ENTITIES", XML_XSD_ANYSIMPLETYPE, XML_XSD_ENTITY},
    {"NOTATION", XML_XSD_ANYSIMPLETYPE, 0},
    {"anyURI", XML_XSD_ANYSIMPLETYPE, 0},
    {"integer", XML_XSD_DECIMAL, 0},
    {"nonPositiveInteger", XML_XSD_INTEGER, 0},
    {"negativeInteger", XML_XSD_NPINTEGER, 0},
    {"nonNegativeInteger", XML_XSD_INTEGER, 0},
    {"positiveInteger", XML_XSD_NNINTEGER, 0},
    {"int", XML_XSD_LONG, 0},
    {"unsignedInt", XML_XSD_ULONG, 0},
    {"long", XML_XSD_INTEGER, 0},
    {"unsignedLong", XML_XSD_NNINTEGER, 0},
    {"short", XML_XSD_INT, 0},
    {"unsignedShort", XML_XSD_UINT, 0},
    {"byte", XML_XSD_SHORT, 0},
    {"unsignedByte", XML_XSD_USHORT, 0},
    {"hexBinary", XML_XSD_ANYSIMPLETYPE, 0},
    {"base64Binary", XML_XSD_ANYSIMPLETYPE, 0},
    {"anyType", XML_XSD_ANYTYPE, 0},
    {"anySimpleType", XML_XSD_ANYTYPE, 0},
};
// The assertion catches a missing or extra row but not two rows swapped. The rows must stay in the
// order of the XML_XSD_ type numbers, since gTypes and parseList() index by them.
constexpr int kBuiltinCount = 46;
static_assert(sizeof(kBuiltins) / sizeof(kBuiltins[0]) == kBuiltinCount + 1);

bool isPrimitive(int t) {
    switch (t) {
    case XML_XSD_STRING: case XML_XSD_DECIMAL: case XML_XSD_DURATION: case XML_XSD_FLOAT:
    case XML_XSD_DOUBLE: case XML_XSD_BOOLEAN: case XML_XSD_QNAME: case XML_XSD_NOTATION:
    case XML_XSD_ANYURI: case XML_XSD_HEXBINARY: case XML_XSD_BASE64BINARY:
        return true;
    default:
        // Adds the date and time types, which isDateFamily() recognises; duration is listed above
        // on its own.
        return isDateFamily(t);
    }
}

// Indexed by built-in number; slot 0 stays null. Outside building and teardown the array is read
// without the lock, so it must not change while gReady is set.
xmlSchemaTypePtr gTypes[kBuiltinCount + 1];
// Finds the same records by name and namespace. The records belong to gTypes, so the hash is freed
// without a deallocator.
xmlHashTablePtr gTypeTable;
// The table is built once, under a lock, and published with a release
// store: lookups from any thread see either no table or a complete one.
std::atomic<bool> gReady{false};
pthread_mutex_t gInitLock = PTHREAD_MUTEX_INITIALIZER;

// Takes down what buildAnyType() made, from the inside out. Each level is tested for null because
// building may have stopped at any step.
void freeAnyTypeParts(xmlSchemaTypePtr t) {
    auto *outer = static_cast<xmlSchemaParticlePtr>(t->subtypes);
    if (outer) {
        auto *seq = static_cast<xmlSchemaModelGroupPtr>(outer->term);
        if (seq) {
            xmlSchemaParticlePtr inner = seq->children;
            if (inner) {
                xmlSchemaFreeWildcard(static_cast<xmlSchemaWildcardPtr>(inner->term));
                xmlFree(inner);
            }
            xmlFree(seq);
        }
        xmlFree(outer);
    }
    t->subtypes = nullptr;
    if (t->attributeWildcard) xmlSchemaFreeWildcard(t->attributeWildcard);
    t->attributeWildcard = nullptr;
}

void freeTable() {
    // The hash goes first, while the type records it points to still exist.
    if (gTypeTable) xmlHashFree(gTypeTable, nullptr);
    gTypeTable = nullptr;
    for (int i = 1; i <= kBuiltinCount; i++) {
        xmlSchemaTypePtr t = gTypes[i];
        if (!t) continue;
        // Only anyType owns what its subtypes points to. In a list type the same field refers to
        // another record of this table, so freeing it in general would release that record twice.
        if (i == XML_XSD_ANYTYPE) freeAnyTypeParts(t);
        for (xmlSchemaFacetPtr f = t->facets; f;) {
            xmlSchemaFacetPtr n = f->next;
            xmlSchemaFreeFacet(f);
            f = n;
        }
        xmlFree(t);
        // Clearing the slot lets a later xmlSchemaInitTypes() start from an empty table, and makes
        // a repeated teardown harmless.
        gTypes[i] = nullptr;
    }
}

// Serves for element and attribute wildcards alike, told apart by the kind. It reports no error
// itself; buildAnyType() does that with a message for the part that failed.
xmlSchemaWildcardPtr newLaxWildcard(int kind) {
    auto *w = allocZeroed<xmlSchemaWildcard>();
    if (!w) return nullptr;
    w->type = static_cast<xmlSchemaTypeType>(kind);
    w->any = 1;
    w->processContents = XML_XSD_CONTENT_PROCESS_LAX;
    return w;
}

// anyType's content: a particle (1, 1) of a sequence whose only particle
// (0, unbounded) is a lax wildcard of any namespace, and a lax attribute
// wildcard of any namespace.
bool buildAnyType(xmlSchemaTypePtr t) {
    auto *outer = allocZeroed<xmlSchemaParticle>();
    if (!outer) {
        errMemory(XML_DOMAIN_DATATYPE, "allocating particle component");
        return false;
    }
    outer->type = XML_XSD_KIND_PARTICLE;
    outer->minOccurs = outer->maxOccurs = 1;
    // Every piece is hooked to its parent before the next one is allocated. When a later step
    // fails, freeTable() therefore finds all earlier pieces from the type record and nothing has
    // to be undone here.
    t->subtypes = outer;
    auto *seq = allocZeroed<xmlSchemaModelGroup>();
    if (!seq) {
        errMemory(XML_DOMAIN_DATATYPE, "allocating model group component");
        return false;
    }
    seq->type = XML_XSD_KIND_SEQUENCE;
    outer->term = seq;
    auto *inner = allocZeroed<xmlSchemaParticle>();
    if (!inner) {
        errMemory(XML_DOMAIN_DATATYPE, "allocating particle component");
        return false;
    }
    inner->type = XML_XSD_KIND_PARTICLE;
    inner->minOccurs = 0;
    inner->maxOccurs = XML_XSD_UNBOUNDED;
    seq->children = inner;
    inner->term = newLaxWildcard(XML_XSD_KIND_ANY);
    if (!inner->term) {
        errMemory(XML_DOMAIN_DATATYPE, "allocating wildcard component");
        return false;
    }
    t->attributeWildcard = newLaxWildcard(XML_XSD_KIND_ANY_ATTRIBUTE);
    if (!t->attributeWildcard) {
        errMemory(XML_DOMAIN_DATATYPE, "could not create an attribute wildcard on anyType");
        return false;
    }
    return true;
}

// Yields exactly one of the three whitespace flags for the type record. parseValue() does not read
// the flag but tests type numbers itself, so a change here needs the same change there.
int whitespaceFlag(int t) {
    switch (t) {
    case XML_XSD_STRING: case XML_XSD_ANYTYPE: case XML_XSD_ANYSIMPLETYPE:
        return XML_XSD_TYPE_WHITESPACE_PRESERVE;
    case XML_XSD_NORMSTRING:
        return XML_XSD_TYPE_WHITESPACE_REPLACE;
    default:
        return XML_XSD_TYPE_WHITESPACE_COLLAPSE;
    }
}

// On failure the table is left half built; xmlSchemaInitTypes() holds the lock around this call
// and clears up with freeTable().
bool buildTable() {
    gTypeTable = xmlHashCreate(40);
    if (!gTypeTable) return false;
    for (int i = 1; i <= kBuiltinCount; i++) {
        auto *t = allocZeroed<xmlSchemaType>();
        if (!t) return false;
        gTypes[i] = t;
        t->type = XML_XSD_KIND_BASIC;
        t->name = reinterpret_cast<const xmlChar *>(kBuiltins[i].name);
        t->targetNamespace = XML_XSD_NAMESPACE;
        t->builtInType = i;
        t->contentType = XML_XSD_CONTENT_BASIC;
        // The flags start with scope and whitespace; the variety is added below. anyType passes
        // through the atomic branch as well and loses that flag again at the end.
        t->flags = XML_XSD_TYPE_GLOBAL | whitespaceFlag(i);
        if (isPrimitive(i))
            t->flags |= XML_XSD_TYPE_BUILTIN_PRIMITIVE | XML_XSD_TYPE_VARIETY_ATOMIC;
        else if (isListType(i))
            t->flags |= XML_XSD_TYPE_VARIETY_LIST;
        else
            t->flags |= XML_XSD_TYPE_VARIETY_ATOMIC;
        // A nonzero result covers a duplicate name as well as a failed allocation, and either one
        // abandons the table.
        if (xmlHashAddEntry2(gTypeTable, t->name, XML_XSD_NAMESPACE, t) != 0) return false;
    }
    // A second pass is needed because a base may have a higher number than the type derived from
    // it: string comes first, while its base anySimpleType is the last record.
    for (int i = 1; i <= kBuiltinCount; i++) {
        xmlSchemaTypePtr t = gTypes[i];
        t->baseType = gTypes[kBuiltins[i].base];
        // The three list types get their item type in subtypes and a minLength facet of 1, which
        // agrees with parseList() refusing a list with no items.
        if (kBuiltins[i].item) {
            t->subtypes = gTypes[kBuiltins[i].item];
            xmlSchemaFacetPtr f = xmlSchemaNewFacet();
            if (!f) return false;
            // Linked before its value is made, so a failure in newValue() leaves the facet where
            // freeTable() can reach it.
            t->facets = f;
            t->flags |= XML_XSD_TYPE_HAS_FACETS;
            f->type = XML_XSD_KIND_FACET_MINLENGTH;
            // A string literal, which is acceptable because xmlSchemaFreeFacet() does not free the
            // value text.
            f->value = reinterpret_cast<const xmlChar *>("1");
            // The value 1 as a nonNegativeInteger, made directly: the
            // parser would wait for this very table.
            f->val = newValue(XML_XSD_NNINTEGER);
            if (!f->val) return false;
            // The number goes into the lowest limb with one total digit, just as storeDecimal()
            // would store the text "1".
            f->val->u.decimal.low = 1;
            f->val->u.decimal.totalDigits = 1;
        }
    }
    xmlSchemaTypePtr any = gTypes[XML_XSD_ANYTYPE];
    any->contentType = XML_XSD_CONTENT_MIXED;
    any->flags |= XML_XSD_TYPE_MIXED;
    // anyType has mixed content and no simple variety, so the atomic flag set in the first pass is
    // taken away.
    any->flags &= ~XML_XSD_TYPE_VARIETY_ATOMIC;
    return buildAnyType(any);
}

}  // namespace

void unimplemented(const char *file, int line) {
    // Cuts the directory part off, so the message does not depend on where the sources were built.
    const char *slash = std::strrchr(file, '/');
    genericPrintf("Unimplemented block at %s:%d\n", slash ? slash + 1 : file, line);
}

// All fields but the type start as zero, and the parsers count on that: parseTimezone(), for one,
// writes nothing when there is no timezone. Returns null when memory runs out.
xmlSchemaValPtr newValue(int type) {
    auto *v = allocZeroed<xmlSchemaVal>();
    if (v) v->type = type;
    return v;
}

}  // namespace ostrel::xsd

using namespace ostrel;
using namespace ostrel::xsd;

// ---------------------------------------------------------------------------
// The built-in type table.

extern "C" int xmlSchemaInitTypes(void) {
    // The usual path takes no lock. The acquire load pairs with the release store below, so a
    // thread that sees true also sees the finished records.
    if (gReady.load(std::memory_order_acquire)) return 0;
    pthread_mutex_lock(&gInitLock);
    int ret = 0;
    // Asked again under the lock, since another thread may have built the table while this one
    // waited. A relaxed load is enough because the mutex already orders the two threads.
    if (!gReady.load(std::memory_order_relaxed)) {
        if (buildTable()) {
            gReady.store(true, std::memory_order_release);
        } else {
            errMemory(XML_DOMAIN_DATATYPE, "could not initialize basic types");
            // Removes the partial table, so that a later call can try again from the beginning.
            freeTable();
            ret = -1;
        }
    }
    pthread_mutex_unlock(&gInitLock);
    return ret;
}

extern "C" void xmlSchemaCleanupTypes(void) {
    pthread_mutex_lock(&gInitLock);
    if (gReady.load(std::memory_order_relaxed)) {
        // The flag is cleared before the records go, but threads already past the check are not
        // held back. Call this only when no other thread uses the types; pointers handed out
        // earlier are invalid afterwards.
        gReady.store(false, std::memory_order_release);
        freeTable();
    }
    pthread_mutex_unlock(&gInitLock);
}

namespace ostrel::seam {
void cleanupSchemaTypes() { xmlSchemaCleanupTypes(); }
}  // namespace ostrel::seam

extern "C" xmlSchemaTypePtr xmlSchemaGetBuiltInType(xmlSchemaValType type) {
    // The range is checked first, so a bad number does not trigger the building of the table.
    // Number 0 has no record and also gives null.
    if (type < 1 || type > kBuiltinCount) return nullptr;
    // The first lookup builds the table on demand. Null therefore means either an unknown type or
    // a failed initialization.
    if (!gReady.load(std::memory_order_acquire) && xmlSchemaInitTypes() != 0) return nullptr;
    return gTypes[type];
}

extern "C" xmlSchemaTypePtr xmlSchemaGetPredefinedType(const xmlChar *name, const xmlChar *ns) {
    if (!name) return nullptr;
    if (!gReady.load(std::memory_order_acquire) && xmlSchemaInitTypes() != 0) return nullptr;
    if (!gTypeTable) return nullptr;
    // Entries are stored under the XML Schema namespace, so the caller has to pass that namespace
    // along with the local name; a name from elsewhere gives null.
    return static_cast<xmlSchemaTypePtr>(xmlHashLookup2(gTypeTable, name, ns));
}

extern "C" xmlSchemaTypePtr xmlSchemaGetBuiltInListSimpleTypeItemType(xmlSchemaTypePtr type) {
    if (!type || type->type != XML_XSD_KIND_BASIC) return nullptr;
    switch (type->builtInType) {
    case XML_XSD_NMTOKENS: return xmlSchemaGetBuiltInType(XML_XSD_NMTOKEN);
    case XML_XSD_IDREFS: return xmlSchemaGetBuiltInType(XML_XSD_IDREF);
    case XML_XSD_ENTITIES: return xmlSchemaGetBuiltInType(XML_XSD_ENTITY);
    default: return nullptr;
    }
}

extern "C" int xmlSchemaIsBuiltInTypeFacet(xmlSchemaTypePtr type, int facetType) {
    // Three results are possible: -1 when the question makes no sense for this type, else 1 or 0
    // for whether the facet applies.
    if (!type || type->type != XML_XSD_KIND_BASIC) return -1;
    const int f = facetType;
    const bool range = f == XML_XSD_KIND_FACET_MININCLUSIVE || f == XML_XSD_KIND_FACET_MINEXCLUSIVE ||
                       f == XML_XSD_KIND_FACET_MAXINCLUSIVE || f == XML_XSD_KIND_FACET_MAXEXCLUSIVE;
    const bool common = f == XML_XSD_KIND_FACET_PATTERN || f == XML_XSD_KIND_FACET_ENUMERATION ||
                        f == XML_XSD_KIND_FACET_WHITESPACE;
    const bool length = f == XML_XSD_KIND_FACET_LENGTH || f == XML_XSD_KIND_FACET_MINLENGTH ||
                        f == XML_XSD_KIND_FACET_MAXLENGTH;
    switch (type->builtInType) {
    case XML_XSD_STRING: case XML_XSD_QNAME: case XML_XSD_NOTATION: case XML_XSD_ANYURI:
    case XML_XSD_HEXBINARY: case XML_XSD_BASE64BINARY:
        // Types without an order: length facets apply, but bounds such as minInclusive do not.
        return common || length;
    case XML_XSD_DECIMAL:
        return range || common || f == XML_XSD_KIND_FACET_TOTALDIGITS ||
               f == XML_XSD_KIND_FACET_FRACTIONDIGITS;
    case XML_XSD_TIME: case XML_XSD_GDAY: case XML_XSD_GMONTH: case XML_XSD_GMONTHDAY:
    case XML_XSD_GYEAR: case XML_XSD_GYEARMONTH: case XML_XSD_DATE: case XML_XSD_DATETIME:
    case XML_XSD_DURATION: case XML_XSD_FLOAT: case XML_XSD_DOUBLE:
        return range || common;
    case XML_XSD_BOOLEAN:
        // Boolean takes neither enumeration nor bounds, which is why the common set is not used
        // here.
        return f == XML_XSD_KIND_FACET_PATTERN || f == XML_XSD_KIND_FACET_WHITESPACE;
    default:
        // Derived built-ins such as token or integer, and the list types, end up here and get 0
        // for any facet.
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Facet records (shared with the schema compiler).

extern "C" xmlSchemaFacetPtr xmlSchemaNewFacet(void) { return allocZeroed<xmlSchemaFacet>(); }

// Frees the facet together with its parsed value and compiled pattern. It leaves the value text
// alone and does not follow next, so a caller freeing a list must read next beforehand, as
// freeTable() does.
extern "C" void xmlSchemaFreeFacet(xmlSchemaFacetPtr facet) {
    if (!facet) return;
    if (facet->val) xmlSchemaFreeValue(facet->val);
    if (facet->regexp) xmlRegFreeRegexp(facet->regexp);
    xmlFree(facet);
}

extern "C" void xmlSchemaFreeWildcard(xmlSchemaWildcardPtr wildcard) {
    if (!wildcard) return;
    // The next pointer is read before the record is freed. The namespace strings are not released
    // here, only the records holding them.
    for (xmlSchemaWildcardNsPtr ns = wildcard->nsSet; ns;) {
        xmlSchemaWildcardNsPtr n = ns->next;
        xmlFree(ns);
        ns = n;
    }
    if (wildcard->negNsSet) xmlFree(wildcard->negNsSet);
    xmlFree(wildcard);
}

// ---------------------------------------------------------------------------
// Whitespace.

extern "C" xmlChar *xmlSchemaWhiteSpaceReplace(const xmlChar *value) {
    if (!value) return nullptr;
    const xmlChar *p = value;
    while (*p && *p != 0x9 && *p != 0xA && *p != 0xD) p++;
    // Null tells the caller to go on using its own string. A failed allocation gives null as well,
    // so the two cases look the same from outside.
    if (!*p) return nullptr;
    xmlChar *ret = xmlStrdup(value);
    if (!ret) return nullptr;
    // Starts at the first tab or line break found; the part before it is already right. Each
    // character is exchanged for one space, so "a", tab, "b" becomes "a b" at the same length.
    for (xmlChar *q = ret + (p - value); *q; q++)
        if (*q == 0x9 || *q == 0xA || *q == 0xD) *q = 0x20;
    return ret;
}

extern "C" xmlChar *xmlSchemaCollapseString(const xmlChar *value) {
    if (!value) return nullptr;
    const xmlChar *start = value;
    while (isBlankByte(*start)) start++;
    // Find whether anything needs changing.
    bool change = start != value;
    const xmlChar *p = start;
    // Stops at the first thing that needs work: a doubled or trailing space, or a blank other than
    // a space. Single spaces between words are left alone, and a text holding only those returns
    // null, meaning the caller keeps its own string.
    for (; *p && !change; p++) {
        if (*p == 0x20) {
            if (p[1] == 0x20 || p[1] == 0) change = true;
        } else if (isBlankByte(*p)) {
            change = true;
        }
    }
    if (!change) return nullptr;
    // The result cannot be longer than what follows the leading blanks, so one allocation of that
    // size is enough.
    size_t n = std::strlen(reinterpret_cast<const char *>(start));
    auto *ret = static_cast<xmlChar *>(xmlMallocAtomic(n + 1));
    if (!ret) return nullptr;
    size_t o = 0;
    for (p = start; *p;) {
        // A run of blanks becomes one space only if text follows, which drops the trailing run:
        // two spaces, "a", space, tab, "b", space becomes "a b".
        if (isBlankByte(*p)) {
            while (isBlankByte(*p)) p++;
            if (*p) ret[o++] = 0x20;
        } else {
            ret[o++] = *p++;
        }
    }
    ret[o] = 0;
    return ret;
}

// ---------------------------------------------------------------------------
// Lexical parsing.

namespace ostrel::xsd {
namespace {

inline bool isDigit(xmlChar c) { return c >= '0' && c <= '9'; }
const xmlChar *skipBlanks(const xmlChar *p) {
    while (isBlankByte(*p)) p++;
    return p;
}

// Digits of a decimal being parsed: the significant digits (no leading
// zeros), the fraction digit count and the sign.
struct DecimalDigits {
    // Room for 24 digits and the terminator. The limit matches storeDecimal(), whose three limbs
    // take eight digits each.
    char digits[25];
    // Zero has no significant digits, so count == 0 is the test for the value zero throughout.
    int count = 0;     // significant digits stored
    int intDigits = 0; // integer digits (without leading zeros)
    // Counted after trailing zeros are dropped but with leading ones kept, so it can exceed count:
    // 0.05 has two fraction digits and one significant digit.
    int fracDigits = 0;
    bool negative = false;
};

// Parses [blanks][sign]digits[.digits][blanks].  allowFraction false is
// the integer form.  Returns false for a lexical error or more than 24
// significant digits.
bool parseDecimalText(const xmlChar *p, bool allowFraction, bool allowSign, DecimalDigits &d,
                      bool *sawSign) {
    p = skipBlanks(p);
    *sawSign = false;
    // A sign is an error, not just ignored, when the type does not allow one.
    if (*p == '-' || *p == '+') {
        if (!allowSign) return false;
        d.negative = *p == '-';
        *sawSign = true;
        p++;
    }
    // Remembers where the digits began before the leading zeros are skipped; otherwise "000" would
    // look like a text without digits.
    const xmlChar *intStart = p;
    while (*p == '0') p++;
    const xmlChar *sigStart = p;
    while (isDigit(*p)) p++;
    const xmlChar *intEnd = p;
    bool anyDigit = intEnd != intStart;
    const xmlChar *fracStart = nullptr, *fracEnd = nullptr;
    if (*p == '.') {
        if (!allowFraction) return false;
        p++;
        fracStart = p;
        while (isDigit(*p)) p++;
        fracEnd = p;
        if (fracEnd != fracStart) anyDigit = true;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while a lone "." or a
    // lone sign does not.
    if (!anyDigit) return false;
    p = skipBlanks(p);
    if (*p) return false;
    // Trailing zeros of the fraction carry no value, so 1.50 and 1.5 give the same digits and the
    // same fraction count.
    if (fracStart)
        while (fracEnd > fracStart && fracEnd[-1] == '0') fracEnd--;
    d.intDigits = static_cast<int>(intEnd - sigStart);
    d.fracDigits = fracStart ? static_cast<int>(fracEnd - fracStart) : 0;
    // Significant digits: the integer digits, then the fraction digits; a
    // value below one starts at its first non-zero fraction digit.
    const xmlChar *fs = fracStart;
    if (d.intDigits == 0 && fs)
        while (fs < fracEnd && *fs == '0') fs++;
    // For 0.05 the integer part is empty and the scan has moved on to the 5, so one significant
    // digit remains. For 10.05 the zero after the point counts, which makes four.
    int sig = d.intDigits + (fs ? static_cast<int>(fracEnd - fs) : 0);
    // Checked before copying, as it is what keeps the copy loops within digits.
    if (sig > 24 || d.fracDigits > 127) return false;
    for (const xmlChar *q = sigStart; q < intEnd; q++) d.digits[d.count++] = static_cast<char>(*q);
    if (fs)
        for (const xmlChar *q = fs; q < fracEnd; q++) d.digits[d.count++] = static_cast<char>(*q);
    // digitsAtMost() compares this buffer as a C string, so it needs the terminator.
    d.digits[d.count] = 0;
    // "-0" becomes plain zero, so that the sign tests in parseInteger() accept it for a
    // nonNegativeInteger.
    if (d.count == 0) d.negative = false;
    return true;
}

void storeDecimal(xmlSchemaVal *v, const DecimalDigits &d) {
    uint32_t limbs[3] = {0, 0, 0};
    for (int i = 0; i < d.count; i++) {
        int pos = d.count - 1 - i;  // power of ten of this digit
        static constexpr uint32_t kPow10[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
        // Packs the digits into limbs of base 100000000, lowest first. 123456789 gives low
        // 23456789 and middle 1. decimalToULong() puts the number together again with the same
        // base.
        limbs[pos / 8] += static_cast<uint32_t>(d.digits[i] - '0') * kPow10[pos % 8];
    }
    v->u.decimal.low = limbs[0];
    v->u.decimal.middle = limbs[1];
    v->u.decimal.high = limbs[2];
    v->u.decimal.negative = d.negative;
    // Zero is stored as a single digit without fraction, whatever number of zeros the text had.
    if (d.count == 0) {
        v->u.decimal.totalDigits = 1;
        v->u.decimal.fractionDigits = 0;
    } else {
        v->u.decimal.fractionDigits = static_cast<unsigned>(d.fracDigits);
        // Zeros right after the point count towards the total: 0.05 has 0 integer and 2 fraction
        // digits, hence 2 in total.
        int total = d.intDigits + d.fracDigits;
        v->u.decimal.totalDigits = static_cast<unsigned>(total > 255 ? 255 : total);
    }
}

// Compares the significant digits of an integer with a bound written out.
bool digitsAtMost(const DecimalDigits &d, const char *bound) {
    int n = static_cast<int>(std::strlen(bound));
    // Neither side has leading zeros, so the shorter number is the smaller one and strcmp is
    // needed for equal lengths only. 99 is below 255 by its length; 300 fails against 255 at the
    // first digit.
    if (d.count != n) return d.count < n;
    return std::strcmp(d.digits, bound) <= 0;
}

int parseInteger(int t, const xmlChar *text, xmlSchemaVal *v) {
    DecimalDigits d;
    bool sign;
    // These types take no sign at all, not even "+5". nonNegativeInteger is not in the list and
    // accepts both "+5" and "-0".
    bool unsignedType = t == XML_XSD_ULONG || t == XML_XSD_UINT || t == XML_XSD_USHORT || t == XML_XSD_UBYTE;
    if (!parseDecimalText(text, false, !unsignedType, d, &sign)) return 1;
    bool zero = d.count == 0;
    const char *bound = nullptr;
    switch (t) {
    case XML_XSD_PINTEGER:
        // Zero is tested on its own because its negative flag is always cleared; the sign alone
        // would let 0 pass as a positive integer.
        if (d.negative || zero) return 1;
        break;
    case XML_XSD_NINTEGER:
        if (!d.negative || zero) return 1;
        break;
    case XML_XSD_NPINTEGER:
        if (!d.negative && !zero) return 1;
        break;
    case XML_XSD_NNINTEGER:
        if (d.negative) return 1;
        break;
    // Limits are kept as digit strings, so a number far too large for any machine type can still
    // be compared without overflow. The negative side allows one more than the positive side.
    case XML_XSD_LONG: bound = d.negative ? "9223372036854775808" : "9223372036854775807"; break;
    case XML_XSD_INT: bound = d.negative ? "2147483648" : "2147483647"; break;
    case XML_XSD_SHORT: bound = d.negative ? "32768" : "32767"; break;
    case XML_XSD_BYTE: bound = d.negative ? "128" : "127"; break;
    case XML_XSD_ULONG: bound = "18446744073709551615"; break;
    case XML_XSD_UINT: bound = "4294967295"; break;
    case XML_XSD_USHORT: bound = "65535"; break;
    case XML_XSD_UBYTE: bound = "255"; break;
    default: break;
    }
    if (bound && !digitsAtMost(d, bound)) return 1;
    // Stored only after all checks have passed, and only if a record was supplied; with a null
    // record the function is a pure validity test.
    if (v) storeDecimal(v, d);
    return 0;
}

// float and double.
int parseFloating(int t, const xmlChar *text, xmlSchemaVal *v) {
    const xmlChar *p = skipBlanks(text);
    double special = 0;
    bool isSpecial = true;
    if (std::strcmp(reinterpret_cast<const char *>(p), "NaN") == 0)
        special = std::numeric_limits<double>::quiet_NaN();
    else if (std::strcmp(reinterpret_cast<const char *>(p), "INF") == 0)
        special = std::numeric_limits<double>::infinity();
    else if (std::strcmp(reinterpret_cast<const char *>(p), "-INF") == 0)
        special = -std::numeric_limits<double>::infinity();
    else
        isSpecial = false;
    if (isSpecial) {
        if (v) {
            if (t == XML_XSD_FLOAT) v->u.floatValue = static_cast<float>(special);
            else v->u.doubleValue = special;
        }
        return 0;
    }
    // The sign is taken off by hand because std::from_chars does not accept a leading plus. It is
    // put back at the end, so "-0" keeps its negative zero.
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    const xmlChar *numStart = p;
    int digits = 0;
    // Together with the written exponent this tells very large from very small once from_chars
    // reports a range error. "123.4" gives 3 and "0.001" gives -2.
    long long expAdjust = 0;  // decimal exponent of the leading digit
    bool seenNonZero = false;
    while (isDigit(*p)) {
        if (*p != '0') seenNonZero = true;
        if (seenNonZero) expAdjust++;
        p++;
        digits++;
    }
    if (*p == '.') {
        p++;
        while (isDigit(*p)) {
            if (*p != '0' && !seenNonZero) seenNonZero = true;
            else if (!seenNonZero) expAdjust--;
            p++;
            digits++;
        }
    }
    if (digits == 0) return 1;
    long long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        p++;
        bool eneg = false;
        if (*p == '+' || *p == '-') {
            eneg = *p == '-';
            p++;
        }
        if (!isDigit(*p)) return 1;
        while (isDigit(*p)) {
            // The exponent stops growing once it is far beyond any usable range, which avoids
            // overflow, while the loop goes on consuming digits so that the text is still
            // accepted.
            if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
            p++;
        }
        if (eneg) exponent = -exponent;
    }
    const xmlChar *numEnd = p;
    p = skipBlanks(p);
    if (*p) return 1;
    // With no record asked for, the lexical check is all that is needed: a number out of range is
    // not an error but becomes infinity or zero.
    if (!v) return 0;
    const char *first = reinterpret_cast<const char *>(numStart);
    const char *last = reinterpret_cast<const char *>(numEnd);
    if (t == XML_XSD_FLOAT) {
        float f = 0;
        auto r = std::from_chars(first, last, f);
        // For a double, "1e400" has a leading position of 1 plus 400, which is positive and gives
        // infinity; "1e-400" comes out negative and gives zero.
        if (r.ec == std::errc::result_out_of_range)
            f = seenNonZero && expAdjust + exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
        else if (r.ec != std::errc() || r.ptr != last)
            return 1;
        v->u.floatValue = negative ? -f : f;
    } else {
        double d = 0;
        auto r = std::from_chars(first, last, d);
        if (r.ec == std::errc::result_out_of_range)
            d = seenNonZero && expAdjust + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        else if (r.ec != std::errc() || r.ptr != last)
            return 1;
        // The sign is applied last, so an overflowing negative number becomes minus infinity.
        v->u.doubleValue = negative ? -d : d;
    }
    return 0;
}

int parseBoolean(const xmlChar *text, xmlSchemaVal *v) {
    const xmlChar *p = skipBlanks(text);
    int b;
    size_t n;
    if (*p == '0' || *p == '1') {
        b = *p == '1';
        n = 1;
    } else if (std::strncmp(reinterpret_cast<const char *>(p), "true", 4) == 0) {
        b = 1;
        n = 4;
    } else if (std::strncmp(reinterpret_cast<const char *>(p), "false", 5) == 0) {
        b = 0;
        n = 5;
    } else {
        return 1;
    }
    // Only blanks may follow the literal, so "10" and "trueish" are refused although their
    // beginnings match.
    p = skipBlanks(p + n);
    if (*p) return 1;
    if (v) v->u.booleanValue = b;
    return 0;
}

bool isAsciiAlpha(xmlChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Accepts parts of one to eight characters joined by hyphens, the first made of letters only:
// "en-US" passes, "e1" does not. Blanks are not skipped, so the text must be collapsed first, as
// parseAtomic() does.
int parseLanguage(const xmlChar *p) {
    bool first = true;
    for (;;) {
        int n = 0;
        while (isAsciiAlpha(*p) || (!first && isDigit(*p))) {
            p++;
            n++;
        }
        // A count of zero covers the empty text, a doubled hyphen and a trailing one as in "en-".
        if (n < 1 || n > 8) return 1;
        if (*p == 0) return 0;
        if (*p != '-') return 1;
        p++;
        first = false;
    }
}

// ----- dates, times and durations

bool isLeap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be in 1..12, as it indexes the table directly; the callers check it first. Year 0
// counts as a leap year by the rule in isLeap().
int daysInMonth(long y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

bool twoDigits(const xmlChar *&p, int &out) {
    // The second byte is looked at only if the first is a digit, so the check cannot run past the
    // terminator. The pointer moves on only when both digits are there.
    if (!isDigit(p[0]) || !isDigit(p[1])) return false;
    out = (p[0] - '0') * 10 + (p[1] - '0');
    p += 2;
    return true;
}

bool parseTime(const xmlChar *&p, xmlSchemaVal *v) {
    int h, m, s;
    // The pointer may stand in the middle of the text after a failure. That is fine because the
    // callers give up on the whole text then and do not try another form.
    if (!twoDigits(p, h) || *p++ != ':' || !twoDigits(p, m) || *p++ != ':' || !twoDigits(p, s))
        return false;
    double frac = 0;
    if (*p == '.') {
        const xmlChar *fs = ++p;
        while (isDigit(*p)) p++;
        if (p == fs) return false;
        double f = 0;
        // Starts at the point itself, so the characters ".25" are converted straight to 0.25.
        std::from_chars(reinterpret_cast<const char *>(fs - 1), reinterpret_cast<const char *>(p), f);
        frac = f;
    }
    if (h > 24 || m > 59 || s > 59) return false;
    // Hour 24 is allowed for midnight at the end of the day alone, so 24:00:00 passes and 24:00:01
    // fails. It is stored as hour 24 and not moved to the next day.
    if (h == 24 && (m != 0 || s != 0 || frac != 0)) return false;
    v->u.date.hour = static_cast<unsigned>(h);
    v->u.date.minute = static_cast<unsigned>(m);
    v->u.date.second = s + frac;
    return true;
}

bool parseTimezone(const xmlChar *&p, xmlSchemaVal *v) {
    if (*p == 'Z') {
        p++;
        v->u.date.hasTimezone = 1;
        v->u.date.timezoneMinutes = 0;
        return true;
    }
    if (*p == '+' || *p == '-') {
        bool neg = *p == '-';
        p++;
        int h, m;
        if (!twoDigits(p, h) || *p++ != ':' || !twoDigits(p, m)) return false;
        // Offsets reach up to 14:00 in either direction, so +14:00 is accepted and +14:01 is not.
        if (h > 23 || m > 59 || h * 60 + m > 14 * 60) return false;
        v->u.date.hasTimezone = 1;
        // Held as signed minutes: -05:30 becomes -330.
        v->u.date.timezoneMinutes = neg ? -(h * 60 + m) : h * 60 + m;
        return true;
    }
    // Absence is not an error. hasTimezone keeps the zero from the cleared record, and whatever
    // does follow is left for the caller to reject.
    return true;  // no timezone
}

// "-hh:mm" after a year or month is a timezone, not a month or day.
bool isZone(const xmlChar *q) { return isDigit(q[1]) && isDigit(q[2]) && q[3] == ':'; }

// Parses the date and time forms; the form found is stored in v->type.
int parseDate(int wanted, const xmlChar *text, xmlSchemaVal *v) {
    const xmlChar *p = skipBlanks(text);
    int found = 0;
    // Two digits and a colon can only be a time, since a year needs at least four digits.
    if (isDigit(p[0]) && isDigit(p[1]) && p[2] == ':') {
        if (!parseTime(p, v) || !parseTimezone(p, v)) return 1;
        found = XML_XSD_TIME;
    } else if (p[0] == '-' && p[1] == '-') {
        int a, b;
        if (p[2] == '-') {
            p += 3;
            if (!twoDigits(p, a) || a < 1 || a > 31) return 1;
            v->u.date.day = static_cast<unsigned>(a);
            found = XML_XSD_GDAY;
        } else {
            p += 2;
            if (!twoDigits(p, a) || a < 1 || a > 12) return 1;
            v->u.date.month = static_cast<unsigned>(a);
            found = XML_XSD_GMONTH;
            // The hyphen may start a day or a timezone: "--02-05" is a month and day, while
            // "--02-05:00" is the month with an offset of minus five hours.
            if (*p == '-' && isDigit(p[1]) && !isZone(p)) {
                p++;
                // There is no year to go by, so year 0 is passed, which is a leap year here and
                // lets "--02-29" through.
                if (!twoDigits(p, b) || b < 1 || b > daysInMonth(0, a)) return 1;
                v->u.date.day = static_cast<unsigned>(b);
                found = XML_XSD_GMONTHDAY;
            }
        }
        if (!parseTimezone(p, v)) return 1;
    } else {
        bool neg = false;
        if (*p == '-') {
            neg = true;
            p++;
        }
        const xmlChar *ys = p;
        long long year = 0;
        while (isDigit(*p)) {
            year = year * 10 + (*p - '0');
            // Checked at every digit, so the year can neither overflow while it is read nor fail
            // to fit the int it is stored in.
            if (year > std::numeric_limits<int>::max()) return 1;
            p++;
        }
        long n = p - ys;
        // At least four digits, no leading zero beyond four, and no year 0000: "0999" passes,
        // while "999", "02004" and "0000" fail.
        if (n < 4 || (n > 4 && ys[0] == '0') || year == 0) return 1;
        v->u.date.year = static_cast<int>(neg ? -year : year);
        found = XML_XSD_GYEAR;
        int a;
        if (*p == '-' && isDigit(p[1]) && !isZone(p)) {
            p++;
            if (!twoDigits(p, a) || a < 1 || a > 12) return 1;
            v->u.date.month = static_cast<unsigned>(a);
            found = XML_XSD_GYEARMONTH;
            if (*p == '-' && isDigit(p[1]) && !isZone(p)) {
                p++;
                // The day is checked against the year just read, so 2024-02-29 passes and
                // 2023-02-29 does not.
                if (!twoDigits(p, a) || a < 1 || a > daysInMonth(v->u.date.year, v->u.date.month))
                    return 1;
                v->u.date.day = static_cast<unsigned>(a);
                found = XML_XSD_DATE;
                if (*p == 'T') {
                    p++;
                    if (!parseTime(p, v)) return 1;
                    found = XML_XSD_DATETIME;
                }
            }
        }
        if (!parseTimezone(p, v)) return 1;
    }
    p = skipBlanks(p);
    if (*p) return 1;
    // The text must have exactly the form asked for, so a valid date is no dateTime. A wanted
    // value of 0 accepts whichever form was found. The record may be partly filled when this
    // fails.
    if (wanted != 0 && wanted != found) return 1;
    v->type = found;
    return 0;
}

int parseDuration(const xmlChar *text, xmlSchemaVal *v) {
    const xmlChar *p = skipBlanks(text);
    bool neg = false;
    if (*p == '-') {
        neg = true;
        p++;
    }
    if (*p++ != 'P' || *p == 0) return 1;
    static constexpr char kDesig[] = {'Y', 'M', 'D', 'H', 'M', 'S'};
    // Makes the designators appear in order and at most once, since each one found moves the start
    // beyond itself.
    int next = 0;  // index of the next allowed designator
    bool inTime = false, any = false;
    long long months = 0, days = 0;
    double seconds = 0;
    while (*p && !isBlankByte(*p)) {
        if (*p == 'T') {
            if (inTime) return 1;
            inTime = true;
            // After the T the search starts at the hours. A digit must follow directly, so "P1DT"
            // is refused.
            next = 3;
            p++;
            if (!isDigit(*p)) return 1;
            continue;
        }
        const xmlChar *ds = p;
        long long num = 0;
        while (isDigit(*p)) {
            num = num * 10 + (*p - '0');
            // Limits each number to the int range while it is read, so the sums below stay well
            // inside a long long.
            if (num > std::numeric_limits<int>::max()) return 1;
            p++;
        }
        if (p == ds) return 1;
        double frac = 0;
        bool hasFrac = false;
        if (*p == '.') {
            const xmlChar *fs = p++;
            while (isDigit(*p)) p++;
            if (p == fs + 1) return 1;
            double f = 0;
            std::from_chars(reinterpret_cast<const char *>(fs), reinterpret_cast<const char *>(p), f);
            frac = f;
            hasFrac = true;
        }
        int idx = -1;
        for (int i = next; i < 6; i++) {
            // Skips date designators after the T and time designators before it. This is how the
            // letter M means months in "P1M" and minutes in "PT1M".
            if ((i < 3) == inTime) continue;
            if (kDesig[i] == *p) {
                idx = i;
                break;
            }
        }
        if (idx < 0) return 1;
        // Only the seconds may carry a fraction.
        if (hasFrac && idx != 5) return 1;
        switch (idx) {
        case 0:
            // 178956970 years are 2147483640 months, the last multiple of twelve that fits an int.
            if (num > 178956970) return 1;
            months += num * 12;
            break;
        case 1: months += num; break;
        case 2: days += num; break;
        // Whole days are moved out of the time parts: 50 hours become 2 days and 7200 seconds.
        // Each part is split on its own, so the remainders of hours, minutes and seconds may still
        // add up to more than a day.
        case 3: days += num / 24; seconds += static_cast<double>((num % 24) * 3600); break;
        case 4: days += num / 1440; seconds += static_cast<double>((num % 1440) * 60); break;
        case 5: days += num / 86400; seconds += static_cast<double>(num % 86400) + frac; break;
        default: break;
        }
        if (months > std::numeric_limits<int>::max() || days > std::numeric_limits<int>::max()) return 1;
        next = idx + 1;
        any = true;
        p++;
    }
    // Refuses a "P" with no number after it, as when only blanks follow.
    if (!any) return 1;
    p = skipBlanks(p);
    if (*p) return 1;
    if (v) {
        // The sign applies to all three parts alike. "-P1Y2M3DT10H30M" gives -14 months, -3 days
        // and -37800 seconds; months stay apart from days because their length varies.
        v->u.duration.months = static_cast<long>(neg ? -months : months);
        v->u.duration.days = static_cast<long>(neg ? -days : days);
        v->u.duration.seconds = neg ? -seconds : seconds;
    }
    return 0;
}

// ----- binary

int parseHex(const xmlChar *text, xmlSchemaVal *v) {
    const xmlChar *p = skipBlanks(text);
    const xmlChar *s = p;
    while (charRefDigit(*p, true) >= 0) p++;
    size_t n = static_cast<size_t>(p - s);
    p = skipBlanks(p);
    // Two digits make one byte, so an odd count is an error. The empty text passes as zero bytes.
    if (*p || n % 2) return 1;
    if (v) {
        auto *out = static_cast<xmlChar *>(xmlMallocAtomic(n + 1));
        if (!out) {
            errMemory(XML_DOMAIN_DATATYPE, "allocating hexbin data");
            return 1;
        }
        for (size_t i = 0; i < n; i++) {
            xmlChar c = s[i];
            // Letters are stored in upper case, so "0aFf" and "0AFF" yield the same text.
            out[i] = (c >= 'a' && c <= 'f') ? static_cast<xmlChar>(c - 'a' + 'A') : c;
        }
        out[n] = 0;
        v->text = out;
        v->u.byteCount = n / 2;
    }
    return 0;
}

int base64Value(xmlChar c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int parseBase64(const xmlChar *text, xmlSchemaVal *v) {
    size_t data = 0, pads = 0;
    int lastValue = 0;
    for (const xmlChar *p = text; *p; p++) {
        int b = base64Value(*p);
        if (b >= 0) {
            // Pad characters may stand only at the end.
            if (pads) return 1;  // data after a pad character
            data++;
            lastValue = b;
        } else if (*p == '=') {
            pads++;
        }
    }
    size_t bytes;
    if (pads == 0) {
        // Four characters of six bits make three bytes, so without padding the count must be a
        // multiple of four.
        if (data % 4) return 1;
        bytes = data / 4 * 3;
    } else if (pads == 1) {
        // Three characters hold 18 bits, of which two bytes use 16, so the low two bits of the
        // last must be zero. In "TWE=" the E has value 4, which passes, and the result is 2 bytes.
        if (data % 4 != 3 || (lastValue & 3)) return 1;
        bytes = data / 4 * 3 + 2;
    } else if (pads == 2) {
        // Two characters hold 12 bits for one byte, so four bits must be zero. In "TQ==" the Q has
        // value 16, which passes, and the result is 1 byte.
        if (data % 4 != 2 || (lastValue & 15)) return 1;
        bytes = data / 4 * 3 + 1;
    } else {
        return 1;
    }
    if (v) {
        auto *out = static_cast<xmlChar *>(xmlMallocAtomic(data + pads + 1));
        if (!out) {
            errMemory(XML_DOMAIN_DATATYPE, "allocating base64 data");
            return 1;
        }
        size_t o = 0;
        // Copies just the data and pad characters, so line breaks in the source do not reach the
        // stored text. The size was counted in the first pass.
        for (const xmlChar *p = text; *p; p++)
            if (base64Value(*p) >= 0 || *p == '=') out[o++] = *p;
        out[o] = 0;
        v->text = out;
        v->u.byteCount = bytes;
    }
    return 0;
}

// ----- anyURI

int checkAnyURI(const xmlChar *text) {
    // The empty string is a valid anyURI and is settled before the parser is asked.
    if (!*text) return 0;
    size_t n = std::strlen(reinterpret_cast<const char *>(text));
    auto *copy = static_cast<char *>(xmlMallocAtomic(n + 1));
    if (!copy) return -1;
    for (size_t i = 0; i < n; i++) {
        xmlChar c = text[i];
        // Characters that a schema allows in an anyURI but the URI grammar does not, such as
        // spaces and bytes of non-ASCII letters, are replaced by a harmless one. xmlParseURI()
        // then judges just the structure of the reference.
        bool bad = c < '!' || c > '~' || std::strchr("\"'<>\\^`{}|", c) != nullptr;
        copy[i] = bad ? '_' : static_cast<char>(c);
    }
    copy[n] = 0;
    xmlURIPtr uri = xmlParseURI(copy);
    xmlFree(copy);
    if (!uri) return 1;
    xmlFreeURI(uri);
    return 0;
}

// Strips leading and trailing blanks into a new string.
xmlChar *stripBlanks(const xmlChar *text) {
    const xmlChar *s = skipBlanks(text);
    const xmlChar *e = s + std::strlen(reinterpret_cast<const char *>(s));
    while (e > s && isBlankByte(e[-1])) e--;
    return xmlStrndup(s, static_cast<int>(e - s));
}

bool isAttr(xmlNodePtr node) { return node && node->type == XML_ATTRIBUTE_NODE; }

// QName and NOTATION: local name and namespace; 1 when the prefix does
// not resolve.
int resolveQName(const xmlChar *text, xmlNodePtr node, xmlChar **local, xmlChar **ns) {
    // On success the caller owns *local and *ns, and *ns may be null. The results are 0, 1 for an
    // unresolved prefix and -1 for a failed allocation.
    xmlChar *stripped = stripBlanks(text);
    if (!stripped) return -1;
    xmlChar *prefix = nullptr;
    xmlChar *lname = xmlSplitQName2(stripped, &prefix);
    if (!node) {
        // Without a node the prefix cannot be resolved: keep the name as written.
        if (lname) xmlFree(lname);
        if (prefix) xmlFree(prefix);
        *local = stripped;
        *ns = nullptr;
        return 0;
    }
    // With a null prefix this looks up the default namespace. Finding none is fine for a name
    // without a prefix, which then has no namespace.
    xmlNsPtr nsRec = xmlSearchNs(node->doc, node, prefix);
    if (prefix && !nsRec) {
        xmlFree(prefix);
        xmlFree(lname);
        xmlFree(stripped);
        return 1;
    }
    if (prefix) xmlFree(prefix);
    // xmlSplitQName2() returns null for a name without a prefix; the stripped text is then itself
    // the local name and changes owner instead of being freed.
    if (lname) {
        xmlFree(stripped);
        *local = lname;
    } else {
        *local = stripped;
    }
    *ns = nullptr;
    if (nsRec && nsRec->href) {
        *ns = xmlStrdup(nsRec->href);
        if (!*ns) {
            xmlFree(*local);
            *local = nullptr;
            return -1;
        }
    }
    return 0;
}

// Declared ahead because the two functions call each other: parseList() checks its items with
// parseAtomic(), which in turn hands the list types to parseList().
int parseAtomic(int t, const xmlChar *text, xmlSchemaValPtr *val, xmlNodePtr node, bool noNorm);

// Hands a QName's parts to a new value record when one is asked for, and
// frees them otherwise (or when the record cannot be had: -1).
int nameValue(int t, xmlChar *local, xmlChar *ns, xmlSchemaValPtr *val) {
    // Takes over both strings in all cases, so a caller must not touch them afterwards. With val
    // null it just frees them, which the NOTATION branch uses for its error path.
    xmlSchemaValPtr v = val ? newValue(t) : nullptr;
    if (!v) {
        xmlFree(local);
        if (ns) xmlFree(ns);
        return val ? -1 : 0;
    }
    v->localName = local;
    v->namespaceName = ns;
    *val = v;
    return 0;
}

// NMTOKENS, IDREFS, ENTITIES.
int parseList(int t, const xmlChar *text, xmlSchemaValPtr *val, xmlNodePtr node, bool noNorm) {
    int item = kBuiltins[t].item;
    // Entity names can be looked up only in a document, so this is refused before any item is
    // read.
    if (t == XML_XSD_ENTITIES && (!node || !node->doc)) return 3;
    const xmlChar *p = skipBlanks(text);
    int count = 0;
    // Items need a terminator of their own; the usual short ones are copied here, and those of 128
    // bytes or more go to the heap.
    char stackBuf[128];
    while (*p) {
        const xmlChar *s = p;
        while (*p && !isBlankByte(*p)) p++;
        size_t n = static_cast<size_t>(p - s);
        char *buf = stackBuf;
        if (n >= sizeof(stackBuf)) {
            buf = static_cast<char *>(xmlMallocAtomic(n + 1));
            if (!buf) return -1;
        }
        std::memcpy(buf, s, n);
        buf[n] = 0;
        // Items are checked with no value asked for, as the list is stored as one text. The node
        // is passed on, so each item of an IDREFS attribute is registered as a reference of its
        // own.
        int r = parseAtomic(item, reinterpret_cast<xmlChar *>(buf), nullptr, node, noNorm);
        if (buf != stackBuf) xmlFree(buf);
        // The first bad item ends the check, and its code becomes the code of the whole list.
        if (r != 0) return r;
        count++;
        p = skipBlanks(p);
    }
    if (count == 0) return 1;
    // Must come after the loop: the items have set the attribute type to the single form, IDREF or
    // ENTITY, and this replaces it with the list form.
    if (isAttr(node)) {
        auto *attr = reinterpret_cast<xmlAttrPtr>(node);
        if (t == XML_XSD_IDREFS) attr->attrType = XML_ATYPE_IDREFS;
        else if (t == XML_XSD_ENTITIES) attr->attrType = XML_ATYPE_ENTITIES;
    }
    if (val) {
        xmlSchemaValPtr v = newValue(t);
        if (!v) return -1;
        v->text = xmlStrdup(text);
        if (!v->text) {
            xmlFree(v);
            return -1;
        }
        *val = v;
    }
    return 0;
}

// Creates the value record when asked for; -1 on failure.
#define NEW_VALUE(var, type)                  \
    xmlSchemaValPtr var = nullptr;            \
    if (val) {                                \
        var = newValue(type);                 \
        if (!var) return -1;                  \
    }

// Settles who owns the record: it goes to *val on success and is freed on failure. A null record
// means that no value was asked for, and the code is passed through.
int finishValue(xmlSchemaValPtr v, int ret, xmlSchemaValPtr *val) {
    if (!v) return ret;
    if (ret == 0) {
        *val = v;
    } else {
        xmlSchemaFreeValue(v);
    }
    return ret;
}

int stringValue(int t, const xmlChar *text, xmlSchemaValPtr *val) {
    // Validation alone needs no copy, so types whose text was already checked finish here without
    // allocating.
    if (!val) return 0;
    xmlSchemaValPtr v = newValue(t);
    if (!v) return -1;
    v->text = xmlStrdup(text);
    if (!v->text) {
        xmlFree(v);
        return -1;
    }
    *val = v;
    return 0;
}

// Checks one text against one built-in type. It returns 0 if valid, 1 for a lexical error, 2 when
// an ID cannot be registered, 3 when a needed node or document is absent, 4 when no unparsed
// entity has that name, and -1 for an internal failure.
int parseAtomic(int t, const xmlChar *text, xmlSchemaValPtr *val, xmlNodePtr node, bool noNorm) {
    switch (t) {
    case XML_XSD_STRING:
        return noNorm ? stringValue(t, text, val) : (val ? stringValue(t, text, val) : 0);
    case XML_XSD_ANYTYPE:
    case XML_XSD_ANYSIMPLETYPE:
        return stringValue(t, text, val);
    case XML_XSD_NORMSTRING:
    case XML_XSD_TOKEN:
        return stringValue(t, text, val);
    case XML_XSD_DECIMAL: {
        DecimalDigits d;
        bool sign;
        if (!parseDecimalText(text, true, true, d, &sign)) return 1;
        NEW_VALUE(v, t);
        if (v) storeDecimal(v, d);
        return finishValue(v, 0, val);
    }
    case XML_XSD_INTEGER: case XML_XSD_NPINTEGER: case XML_XSD_NINTEGER: case XML_XSD_NNINTEGER:
    case XML_XSD_PINTEGER: case XML_XSD_INT: case XML_XSD_UINT: case XML_XSD_LONG:
    case XML_XSD_ULONG: case XML_XSD_SHORT: case XML_XSD_USHORT: case XML_XSD_BYTE:
    case XML_XSD_UBYTE: {
        NEW_VALUE(v, t);
        return finishValue(v, parseInteger(t, text, v), val);
    }
    case XML_XSD_FLOAT:
    case XML_XSD_DOUBLE: {
        NEW_VALUE(v, t);
        return finishValue(v, parseFloating(t, text, v), val);
    }
    case XML_XSD_BOOLEAN: {
        NEW_VALUE(v, t);
        return finishValue(v, parseBoolean(text, v), val);
    }
    case XML_XSD_TIME: case XML_XSD_GDAY: case XML_XSD_GMONTH: case XML_XSD_GMONTHDAY:
    case XML_XSD_GYEAR: case XML_XSD_GYEARMONTH: case XML_XSD_DATE: case XML_XSD_DATETIME: {
        // parseDate() writes its fields without testing for null, so it gets a record on the stack
        // when no value is wanted. That one must not reach finishValue(), which would free it or
        // hand it out.
        xmlSchemaVal scratch{};
        xmlSchemaValPtr v = val ? newValue(t) : &scratch;
        if (!v) return -1;
        int r = parseDate(t, text, v);
        return v == &scratch ? r : finishValue(v, r, val);
    }
    case XML_XSD_DURATION: {
        NEW_VALUE(v, t);
        return finishValue(v, parseDuration(text, v), val);
    }
    case XML_XSD_LANGUAGE: {
        // Collapsed here again because the NoNorm entry point passes the text as it stands. The
        // stored value is still made from the text as received.
        xmlChar *c = xmlSchemaCollapseString(text);
        const xmlChar *s = c ? c : text;
        int r = parseLanguage(s);
        if (c) xmlFree(c);
        if (r) return r;
        return stringValue(t, text, val);
    }
    case XML_XSD_NMTOKEN:
        // The second argument allows blanks around the name, which matters when the text has not
        // been normalized.
        if (xmlValidateNMToken(text, 1) != 0) return 1;
        return stringValue(t, text, val);
    case XML_XSD_NAME: {
        if (xmlValidateName(text, 1) != 0) return 1;
        if (!val) return 0;
        // Of the name types this one stores the bare name with surrounding blanks cut off; the
        // others keep the text as received.
        const xmlChar *s = skipBlanks(text);
        const xmlChar *e = s;
        while (*e && !isBlankByte(*e)) e++;
        xmlSchemaValPtr v = newValue(t);
        if (!v) return -1;
        v->text = xmlStrndup(s, static_cast<int>(e - s));
        if (!v->text) {
            xmlFree(v);
            return -1;
        }
        *val = v;
        return 0;
    }
    case XML_XSD_NCNAME:
        if (xmlValidateNCName(text, 1) != 0) return 1;
        return stringValue(t, text, val);
    case XML_XSD_QNAME: {
        if (xmlValidateQName(text, 1) != 0) return 1;
        xmlChar *local = nullptr, *ns = nullptr;
        int r = resolveQName(text, node, &local, &ns);
        if (r != 0) return r;
        return nameValue(t, local, ns, val);
    }
    case XML_XSD_ID:
    case XML_XSD_IDREF: {
        if (xmlValidateNCName(text, 1) != 0) return 1;
        if (isAttr(node)) {
            auto *attr = reinterpret_cast<xmlAttrPtr>(node);
            // An attribute already marked as an ID is not registered again, so validating the same
            // node twice does not end in code 2.
            if (t == XML_XSD_ID && attr->attrType != XML_ATYPE_ID) {
                xmlChar *s = stripBlanks(text);
                if (!s) return -1;
                xmlIDPtr id = xmlAddID(nullptr, node->doc, s, attr);
                // The stripped copy is needed only for the call, as the string is freed whether or
                // not the ID was accepted.
                xmlFree(s);
                if (!id) return 2;
                attr->attrType = XML_ATYPE_ID;
            } else if (t == XML_XSD_IDREF) {
                xmlChar *s = stripBlanks(text);
                if (!s) return -1;
                xmlAddRef(nullptr, node->doc, s, attr);
                xmlFree(s);
                attr->attrType = XML_ATYPE_IDREF;
            }
        }
        return stringValue(t, text, val);
    }
    case XML_XSD_ENTITY: {
        if (xmlValidateNCName(text, 1) != 0) return 1;
        if (!node || !node->doc) return 3;
        xmlChar *s = stripBlanks(text);
        if (!s) return -1;
        xmlEntityPtr ent = xmlGetDocEntity(node->doc, s);
        xmlFree(s);
        // The name must belong to an unparsed entity; one that is declared as an ordinary parsed
        // entity gives 4, just like an undeclared name.
        if (!ent || ent->entityType != XML_ENT_EXTERNAL_UNPARSED) return 4;
        if (isAttr(node)) reinterpret_cast<xmlAttrPtr>(node)->attrType = XML_ATYPE_ENTITY;
        if (val) {
            unimplemented(__FILE__, __LINE__);
            return stringValue(t, text, val);
        }
        return 0;
    }
    case XML_XSD_NOTATION: {
        if (xmlValidateQName(text, 1) != 0) return 1;
        // Unlike a QName, a notation cannot be accepted without a node, since it has to be
        // declared in the document.
        if (!node) return 3;
        xmlChar *local = nullptr, *ns = nullptr;
        int r = resolveQName(text, node, &local, &ns);
        if (r != 0) return r;
        // -2 is a local mark for a node without a document and is turned into code 3 below, while
        // a notation that is not declared gives 1.
        int ok = node->doc ? xmlValidateNotationUse(nullptr, node->doc, local) : -2;
        if (ok != 1) {
            nameValue(t, local, ns, nullptr);
            return ok == -2 ? 3 : 1;
        }
        return nameValue(t, local, ns, val);
    }
    case XML_XSD_ANYURI: {
        xmlChar *c = xmlSchemaCollapseString(text);
        const xmlChar *s = c ? c : text;
        int r = checkAnyURI(s);
        if (r == 0 && val) {
            xmlSchemaValPtr v = newValue(t);
            if (!v) {
                r = -1;
            } else {
                v->text = c ? c : xmlStrdup(text);
                // The collapsed string now belongs to the value; clearing c keeps the free at the
                // end from releasing it a second time.
                c = nullptr;
                if (!v->text) {
                    xmlFree(v);
                    r = -1;
                } else {
                    *val = v;
                }
            }
        }
        if (c) xmlFree(c);
        return r;
    }
    case XML_XSD_HEXBINARY: {
        NEW_VALUE(v, t);
        return finishValue(v, parseHex(text, v), val);
    }
    case XML_XSD_BASE64BINARY: {
        NEW_VALUE(v, t);
        return finishValue(v, parseBase64(text, v), val);
    }
    case XML_XSD_NMTOKENS: case XML_XSD_IDREFS: case XML_XSD_ENTITIES:
        return parseList(t, text, val, node, noNorm);
    default:
        return -1;
    }
}

}  // namespace

int parseValue(xmlSchemaTypePtr type, const xmlChar *text, xmlSchemaValPtr *val, xmlNodePtr node,
               bool noNorm) {
    // Cleared before any check, so that *val is null after every failure and the caller need not
    // preset it.
    if (val) *val = nullptr;
    if (!type || type->type != XML_XSD_KIND_BASIC) return -1;
    if (!gReady.load(std::memory_order_acquire) && xmlSchemaInitTypes() != 0) return -1;
    int t = type->builtInType;
    if (t < 1 || t > kBuiltinCount) return -1;
    // A null text is treated as empty content, which a string accepts and an integer refuses.
    if (!text) text = reinterpret_cast<const xmlChar *>("");
    xmlChar *norm = nullptr;
    // Three types keep their blanks. normalizedString has tabs and line breaks replaced, and the
    // others are collapsed, so the parsers normally see a clean text.
    if (!noNorm && t != XML_XSD_STRING && t != XML_XSD_ANYTYPE && t != XML_XSD_ANYSIMPLETYPE) {
        norm = t == XML_XSD_NORMSTRING ? xmlSchemaWhiteSpaceReplace(text) : xmlSchemaCollapseString(text);
        if (norm) text = norm;
    }
    // String values are made for string-typed texts only when asked for.
    xmlSchemaValPtr *out = val;
    // For a plain string the normalizing entry points return 0 and leave *val null. A caller that
    // needs the value has to use the NoNorm variant.
    if (t == XML_XSD_STRING && !noNorm) out = nullptr;
    int r = parseAtomic(t, text, out, node, noNorm);
    // Can be freed at this point because the values hold copies of the text and not pointers into
    // it.
    if (norm) xmlFree(norm);
    return r;
}

// Meant for counts such as lengths. False means the value is no usable count: not a decimal, with
// a fraction, or below zero; *out is then left unset.
bool decimalToULong(const xmlSchemaVal *v, unsigned long *out) {
    if (!v || !isDecimalFamily(v->type) || v->u.decimal.fractionDigits != 0) return false;
    bool zero = v->u.decimal.low == 0 && v->u.decimal.middle == 0 && v->u.decimal.high == 0;
    if (v->u.decimal.negative && !zero) return false;
    constexpr unsigned long kMax = std::numeric_limits<unsigned long>::max();
    unsigned long r = v->u.decimal.high;
    for (uint32_t limb : {v->u.decimal.middle, v->u.decimal.low}) {
        // Tests for overflow before multiplying. A number too large gives the greatest unsigned
        // long and still true, so comparing against it goes on working.
        if (r > (kMax - limb) / 100000000UL) {
            *out = kMax;
            return true;
        }
        // Appends the next eight digits: with high 0, middle 1 and low 23456789, r goes from 0 to
        // 1 and then to 123456789.
        r = r * 100000000UL + limb;
    }
    *out = r;
    return true;
}

}  // namespace ostrel::xsd

extern "C" int xmlSchemaValidatePredefinedType(xmlSchemaTypePtr type, const xmlChar *value,
                                               xmlSchemaValPtr *val) {
    // Without a node ENTITY, ENTITIES and NOTATION end in code 3, IDs are not registered, and a
    // QName keeps its prefix in the local name.
    return parseValue(type, value, val, nullptr, false);
}

extern "C" int xmlSchemaValPredefTypeNode(xmlSchemaTypePtr type, const xmlChar *value,
                                          xmlSchemaValPtr *val, xmlNodePtr node) {
    // The node gives access to namespaces and entities. If it is an attribute it may also be
    // changed, as ID, IDREF and ENTITY types are recorded on it.
    return parseValue(type, value, val, node, false);
}

extern "C" int xmlSchemaValPredefTypeNodeNoNorm(xmlSchemaTypePtr type, const xmlChar *value,
                                                xmlSchemaValPtr *val, xmlNodePtr node) {
    // The text is taken as it stands, and this is the one entry point that produces a value for a
    // plain string.
    return parseValue(type, value, val, node, true);
}
