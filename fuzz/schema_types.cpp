// XML Schema datatypes: a fuzzer-chosen built-in type and lexical value.
//
// Input: control byte, type byte (built-in number modulo 46, plus one),
// then up to three NUL-separated texts: the value, a second value of the
// same type to compare with, and a facet value.
//
// Promises checked: parsing returns 0, a positive code or -1 and gives a
// value only when it returns 0; a canonical text parses again as the same
// type and compares equal to the value; comparisons answer -2..2 and are
// antisymmetric for ordered results; facet checks return 0, a facet code or
// -1; nothing leaks.
#include "fuzz.hpp"

#include <ostrel/regexp.h>
#include <ostrel/schemas.h>

using namespace ostrel::fuzz;

namespace {

xmlSchemaTypePtr typeOf(uint8_t b) {
    return xmlSchemaGetBuiltInType(static_cast<xmlSchemaValType>(b % 46 + 1));
}

xmlSchemaValPtr parse(xmlSchemaTypePtr t, const std::string &s, bool noNorm) {
    xmlSchemaValPtr v = nullptr;
    int r = noNorm ? xmlSchemaValPredefTypeNodeNoNorm(t, X(s), &v, nullptr)
                   : xmlSchemaValidatePredefinedType(t, X(s), &v);
    FUZZ_CHECK(r >= -1);
    if (r != 0) FUZZ_CHECK(v == nullptr);
    return v;
}

void checkCanonical(xmlSchemaTypePtr t, xmlSchemaValPtr v) {
    const xmlChar *canon = nullptr;
    int r = xmlSchemaGetCanonValue(v, &canon);
    FUZZ_CHECK(r >= -1 && r <= 1);
    if (r == 0 && canon) {
        std::string text(reinterpret_cast<const char *>(canon));
        int bt = t->builtInType;
        // Canonical forms of these stay in their lexical space.
        bool roundTrips = bt != XML_XSD_QNAME && bt != XML_XSD_NOTATION && bt != XML_XSD_ANYTYPE &&
                          bt != XML_XSD_ID && bt != XML_XSD_IDREF && bt != XML_XSD_ENTITY &&
                          bt != XML_XSD_TIME;  // UTC shifts move a time to another day
        if (roundTrips) {
            xmlSchemaValPtr again = nullptr;
            int r2 = xmlSchemaValidatePredefinedType(t, canon, &again);
            // An allocation failure may make the text read as invalid.
            FUZZ_CHECK(r2 == 0 || r2 == -1 || Alloc::hit());
            if (r2 == 0 && again) {
                int c = xmlSchemaCompareValues(v, again);
                // Floating values lose nothing in 15 digits only up to
                // rounding; everything else compares equal.
                if (bt != XML_XSD_FLOAT && bt != XML_XSD_DOUBLE) FUZZ_CHECK(c == 0 || c == -2);
                xmlSchemaFreeValue(again);
            }
        }
    }
    if (canon) xmlFree(const_cast<xmlChar *>(canon));
    for (int ws = 0; ws <= 4; ws++) {
        const xmlChar *c2 = nullptr;
        int r2 = xmlSchemaGetCanonValueWhtsp(v, &c2, static_cast<xmlSchemaWhitespaceValueType>(ws));
        FUZZ_CHECK(r2 >= -1 && r2 <= 1);
        if (c2) xmlFree(const_cast<xmlChar *>(c2));
    }
}

void checkFacets(xmlSchemaTypePtr t, const std::string &text, xmlSchemaValPtr v, const std::string &fv) {
    static const int kKinds[] = {
        XML_XSD_KIND_FACET_MININCLUSIVE, XML_XSD_KIND_FACET_MINEXCLUSIVE, XML_XSD_KIND_FACET_MAXINCLUSIVE,
        XML_XSD_KIND_FACET_MAXEXCLUSIVE, XML_XSD_KIND_FACET_TOTALDIGITS, XML_XSD_KIND_FACET_FRACTIONDIGITS,
        XML_XSD_KIND_FACET_PATTERN,      XML_XSD_KIND_FACET_ENUMERATION, XML_XSD_KIND_FACET_WHITESPACE,
        XML_XSD_KIND_FACET_LENGTH,       XML_XSD_KIND_FACET_MAXLENGTH,   XML_XSD_KIND_FACET_MINLENGTH};
    for (int kind : kKinds) {
        xmlSchemaFacetPtr f = xmlSchemaNewFacet();
        if (!f) return;
        f->type = static_cast<xmlSchemaTypeType>(kind);
        f->value = X(fv);
        xmlSchemaTypePtr ft = t;
        if (kind == XML_XSD_KIND_FACET_TOTALDIGITS) ft = xmlSchemaGetBuiltInType(XML_XSD_PINTEGER);
        else if (kind >= XML_XSD_KIND_FACET_FRACTIONDIGITS && kind != XML_XSD_KIND_FACET_PATTERN &&
                 kind != XML_XSD_KIND_FACET_ENUMERATION && kind != XML_XSD_KIND_FACET_WHITESPACE)
            ft = xmlSchemaGetBuiltInType(XML_XSD_NNINTEGER);
        if (kind == XML_XSD_KIND_FACET_PATTERN) {
            // Short patterns: the regexp harness explores the engine itself.
            if (fv.size() < 64) f->regexp = xmlRegexpCompile(f->value);
        } else {
            xmlSchemaValidatePredefinedType(ft, f->value, &f->val);
        }
        int r = xmlSchemaValidateFacet(t, f, X(text), v);
        FUZZ_CHECK(r == 0 || r == -1 || (r >= 1830 && r <= 1840) || (kind == XML_XSD_KIND_FACET_PATTERN && r < 0));
        r = xmlSchemaValidateFacetWhtsp(f, XML_XSD_WHITESPACE_COLLAPSE, static_cast<xmlSchemaValType>(t->builtInType),
                                        X(text), v, XML_XSD_WHITESPACE_PRESERVE);
        FUZZ_CHECK(r == 0 || r == -1 || (r >= 1830 && r <= 1840) || (kind == XML_XSD_KIND_FACET_PATTERN && r < 0));
        unsigned long len = 0, expected = 0;
        xmlSchemaValidateLengthFacet(t, f, X(text), v, &len);
        xmlSchemaValidateListSimpleTypeFacet(f, X(text), len, &expected);
        (void)xmlSchemaGetFacetValueAsULong(f);
        xmlSchemaFreeFacet(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The built-in type table is made once and lives for the process.
    static bool types = (initOnce(), xmlSchemaInitTypes() == 0);
    (void)types;
    Reader in(data, size);
    unsigned opts = begin(in);
    xmlSchemaTypePtr t = typeOf(in.byte());
    if (t) {
        std::string a = in.str(), b = in.str(), fv = in.str();
        bool noNorm = opts & 1;
        xmlSchemaValPtr va = parse(t, a, noNorm);
        xmlSchemaValPtr vb = parse(t, b, noNorm);
        if (va) checkCanonical(t, va);
        if (va && vb) {
            int c1 = xmlSchemaCompareValues(va, vb), c2 = xmlSchemaCompareValues(vb, va);
            FUZZ_CHECK(c1 >= -2 && c1 <= 2);
            if (c1 == -1 || c1 == 1) FUZZ_CHECK(c2 == -c1);
            if (c1 == 0) FUZZ_CHECK(c2 == 0);
            for (int w = 0; w < 4; w++) {
                int c = xmlSchemaCompareValuesWhtsp(va, static_cast<xmlSchemaWhitespaceValueType>(w), vb,
                                                    static_cast<xmlSchemaWhitespaceValueType>(3 - w));
                FUZZ_CHECK(c >= -2 && c <= 2);
            }
            xmlSchemaValPtr copy = xmlSchemaCopyValue(va);
            if (copy) {
                FUZZ_CHECK(xmlSchemaCompareValues(va, copy) != 1 && xmlSchemaCompareValues(va, copy) != -1);
                xmlSchemaFreeValue(copy);
            }
        }
        if (opts & 2) checkFacets(t, a, va, fv);
        xmlChar *r = xmlSchemaCollapseString(X(a));
        if (r) xmlFree(r);
        r = xmlSchemaWhiteSpaceReplace(X(a));
        if (r) xmlFree(r);
        xmlSchemaFreeValue(va);
        xmlSchemaFreeValue(vb);
    }
    end();
    return 0;
}
