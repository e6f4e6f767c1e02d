// XML Schema built-in datatypes: lexical spaces, canonical forms,
// comparison, facets, and independence from the process locale.
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Feeds literal texts to the built-in schema types and checks the verdicts, values, canonical
// texts, orderings and facet codes that come back. The usual path is to find a type by name or
// number, parse a text into a value record, query that record and free it. X casts literals to the
// character type the library takes, without copying them. One table of rows serves both the plain
// run and the comma-locale run, while parse and facet build operands for the comparison and facet
// tests. The type table is process-wide state, which one test tears down so that it is built
// again.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// One parse to try: the type is looked up by local name in the XML Schema namespace, and the text
// is passed with its whitespace untouched, so the rows also cover whitespace handling.
struct Case {
    const char *type;
    const char *lexical;
    // True only for result 0. Every other result counts as invalid, so the ENTITY row, whose
    // result is 3 for want of a document, is false.
    bool valid;
    const char *canonical;  // nullptr: not checked
};

// One row per behaviour worth pinning, over every built-in type.
const Case kCases[] = {
    {"string", "  a\tb  ", true, nullptr},
    {"normalizedString", "a\tb\nc", true, "a b c"},
    {"token", "  a   b ", true, "a b"},
    {"language", "en-US", true, "en-US"},
    {"language", "en-", false, nullptr},
    {"language", "toolonglang", false, nullptr},
    {"language", "x-123abc", true, "x-123abc"},
    {"NMTOKEN", " a.b-c ", true, "a.b-c"},
    {"NMTOKEN", "a b", false, nullptr},
    {"NMTOKENS", " a  b c ", true, nullptr},
    {"NMTOKENS", "   ", false, nullptr},
    {"Name", "_x:y", true, "_x:y"},
    {"Name", "1x", false, nullptr},
    {"NCName", "x:y", false, nullptr},
    {"NCName", "abc", true, "abc"},
    {"ID", "i1", true, "i1"},
    {"IDREF", "i1", true, "i1"},
    {"IDREFS", "i1 i2", true, nullptr},
    {"ENTITY", "pic", false, nullptr},      // needs a document (result 3)
    {"ENTITIES", "a b", false, nullptr},    // likewise
    {"NOTATION", "gif", false, nullptr},    // needs a node (result 3)
    {"QName", "p:local", true, "p:local"},
    {"QName", "p:", false, nullptr},
    {"anyURI", "http://example.com/a b", true, "http://example.com/a b"},
    {"anyURI", "", true, ""},
    {"anyURI", "http://[bad", false, nullptr},
    {"decimal", " -0012.3400 ", true, "-12.34"},
    {"decimal", "0", true, "0.0"},
    {"decimal", "-0.0", true, "0.0"},
    {"decimal", ".5", true, "0.5"},
    {"decimal", "5.", true, "5.0"},
    {"decimal", "0.0012", true, "0.0012"},
    {"decimal", "100000001", true, "100000001.0"},
    {"decimal", "123456789012345678901234", true, "123456789012345678901234.0"},
    {"decimal", "1234567890123456789012345", false, nullptr},
    {"decimal", "1.2.3", false, nullptr},
    {"decimal", ".", false, nullptr},
    {"decimal", "1e5", false, nullptr},
    {"integer", "+0001", true, "1"},
    {"integer", "-0", true, "0"},
    {"integer", "100000001", true, "100000001"},
    {"integer", "1.0", false, nullptr},
    {"nonPositiveInteger", "-5", true, "-5"},
    {"nonPositiveInteger", "0", true, "0"},
    {"nonPositiveInteger", "5", false, nullptr},
    {"negativeInteger", "-1", true, "-1"},
    {"negativeInteger", "-0", false, nullptr},
    {"nonNegativeInteger", "-0", true, "0"},
    {"nonNegativeInteger", "-1", false, nullptr},
    {"positiveInteger", "0", false, nullptr},
    {"positiveInteger", "+7", true, "7"},
    {"long", "9223372036854775807", true, "9223372036854775807"},
    {"long", "-9223372036854775808", true, "-9223372036854775808"},
    {"long", "9223372036854775808", false, nullptr},
    {"int", "2147483647", true, "2147483647"},
    {"int", "2147483648", false, nullptr},
    {"int", "-2147483648", true, "-2147483648"},
    {"short", "-32769", false, nullptr},
    {"byte", "-128", true, "-128"},
    {"byte", "128", false, nullptr},
    {"unsignedLong", "18446744073709551615", true, "18446744073709551615"},
    {"unsignedLong", "18446744073709551616", false, nullptr},
    {"unsignedInt", "4294967296", false, nullptr},
    {"unsignedShort", "65535", true, "65535"},
    {"unsignedByte", "255", true, "255"},
    {"unsignedByte", "+1", false, nullptr},
    {"unsignedByte", "-0", false, nullptr},
    {"float", "INF", true, "INF"},
    {"float", "-INF", true, "-INF"},
    {"float", "+INF", false, nullptr},
    {"float", "NaN", true, "NaN"},
    {"float", "1e", false, nullptr},
    {"float", "1.5E2", true, "1.50000000000000e+02"},
    {"float", "-.5", true, "-5.00000000000000e-01"},
    {"float", "1e99", true, "INF"},
    {"double", "0.1", true, "1.00000000000000e-01"},
    {"double", "1e-400", true, "0.00000000000000e+00"},
    {"double", "12.", true, "1.20000000000000e+01"},
    {"double", "abc", false, nullptr},
    {"boolean", "true", true, "true"},
    {"boolean", "0", true, "false"},
    {"boolean", "TRUE", false, nullptr},
    {"duration", "P1Y", true, "P1Y0M0DT0H0M0S"},
    {"duration", "-P1Y", true, "-P1Y0M0DT0H0M0S"},
    {"duration", "PT36H", true, "P0Y0M1DT12H0M0S"},
    {"duration", "PT0.00001S", true, "P0Y0M0DT0H0M0.00001S"},
    {"duration", "P1Y2M3DT4H5M6.5S", true, "P1Y2M3DT4H5M6.5S"},
    {"duration", "P", false, nullptr},
    {"duration", "PT", false, nullptr},
    {"duration", "P1YT", false, nullptr},
    {"duration", "P1M1Y", false, nullptr},
    {"duration", "P1.5Y", false, nullptr},
    {"duration", "P1S", false, nullptr},
    {"duration", "PT1D", false, nullptr},
    {"time", "12:00:05.5Z", true, "12:00:05.5Z"},
    {"time", "13:20:00+01:00", true, "12:20:00Z"},
    {"time", "00:00:00.00001", true, "00:00:00.00001"},
    {"time", "24:00:00", true, "00:00:00"},
    {"time", "24:00:01", false, nullptr},
    {"time", "12:60:00", false, nullptr},
    {"time", "12:00:00+14:01", false, nullptr},
    {"time", "12:00:00+14:00", true, "22:00:00Z"},
    {"time", "12:00:00.", false, nullptr},
    {"gDay", "---31", true, "---31"},
    {"gDay", "---32", false, nullptr},
    {"gMonth", "--12", true, "--12"},
    {"gMonth", "--13", false, nullptr},
    {"gMonthDay", "--02-29", true, "--02-29"},
    {"gMonthDay", "--04-31", false, nullptr},
    {"gYear", "2001", true, "2001"},
    {"gYear", "2021Z", true, "2021Z"},
    {"gMonthDay", "--12-31-05:30", true, "--12-31-05:30"},
    {"gYear", "-0044", true, "-0044"},
    {"gYear", "0000", false, nullptr},
    {"gYear", "01999", false, nullptr},
    {"gYear", "12345", true, "12345"},
    {"gYearMonth", "2001-13", false, nullptr},
    {"gYearMonth", "2001-02", true, "2001-02"},
    {"date", "2001-02-29", false, nullptr},
    {"date", "2000-02-29", true, "2000-02-29"},
    {"date", "1900-02-29", false, nullptr},
    {"date", "2001-01-01", true, "2001-01-01"},
    {"dateTime", "2001-12-31T23:30:00-01:00", true, "2002-01-01T00:30:00Z"},
    {"dateTime", "2001-01-01T00:00:00", true, "2001-01-01T00:00:00"},
    {"dateTime", "1999-12-31T24:00:00", true, "2000-01-01T00:00:00"},
    {"dateTime", "2001-01-01", false, nullptr},
    {"dateTime", "2001-01-01T1:00:00", false, nullptr},
    {"hexBinary", "0fA1", true, "0FA1"},
    {"hexBinary", "0fA", false, nullptr},
    {"hexBinary", "zz", false, nullptr},
    {"base64Binary", "QQ==", true, "QQ=="},
    {"base64Binary", "QR==", false, nullptr},
    {"base64Binary", "QUI=", true, "QUI="},
    {"base64Binary", "QUJ=", false, nullptr},
    {"base64Binary", "QUJD", true, "QUJD"},
    {"base64Binary", "QUJ", false, nullptr},
    {"base64Binary", "QQ==QQ==", false, nullptr},
    {"base64Binary", "QU JD", true, "QUJD"},
    {"anySimpleType", " x ", true, nullptr},
    {"anyType", "<x/>", true, nullptr},
};

// Walks kCases through lookup, parse, canonical text and free. A failed ASSERT returns from this
// function only, so a caller that changed the locale still gets to restore it.
void runTable() {
    for (const Case &c : kCases) {
        // Adds the type and text to any failure reported in this iteration, since all the rows
        // share the same checks.
        SCOPED_TRACE(std::string(c.type) + " '" + c.lexical + "'");
        xmlSchemaTypePtr t = xmlSchemaGetPredefinedType(X(c.type), XML_XSD_NAMESPACE);
        ASSERT_NE(t, nullptr);
        // Starts null so that the rejection branch can tell that a failed parse handed back no
        // value.
        xmlSchemaValPtr v = nullptr;
        int r = xmlSchemaValidatePredefinedType(t, X(c.lexical), &v);
        // Reduces the result to valid or not, and prints the exact code only on a mismatch.
        EXPECT_EQ(r == 0, c.valid) << "result " << r;
        // A rejected text must leave no value behind, so there is nothing to free before moving
        // on.
        if (r != 0) {
            EXPECT_EQ(v, nullptr);
            continue;
        }
        // Rows without a canonical text skip this block. The "string" row has to, because a plain
        // string parse succeeds with a null value and the ASSERT below would fail.
        if (c.canonical) {
            ASSERT_NE(v, nullptr);
            const xmlChar *canon = nullptr;
            // For decimal " -0012.3400 " the expected text is "-12.34", without padding or surplus
            // zeros. For time "13:20:00+01:00" it is "12:20:00Z", shifted back one hour to UTC.
            EXPECT_EQ(xmlSchemaGetCanonValue(v, &canon), 0);
            ASSERT_NE(canon, nullptr);
            EXPECT_STREQ(reinterpret_cast<const char *>(canon), c.canonical);
            // The canonical text is allocated for the caller, so it is freed here. The cast drops
            // const because xmlFree takes a plain pointer.
            xmlFree(const_cast<xmlChar *>(canon));
        }
        // Also reached with a null value, as for the "string" row, so the free function has to
        // accept null.
        xmlSchemaFreeValue(v);
    }
}

TEST(SchemaTypes, TableOfLexicalValuesAndCanonicalForms) { runTable(); }

// The same answers whatever LC_NUMERIC says (a decimal comma locale).
TEST(SchemaTypes, TableUnderGermanLocale) {
    // A null base builds the locale from scratch. The call returns null when the system lacks
    // de_DE.UTF-8.
    locale_t de = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    // Leaves before any locale has been switched, so there is nothing to restore.
    if (!de) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    // Switches the calling thread only, and keeps the previous locale for the way out.
    locale_t old = uselocale(de);
    // A null locale argument only queries the current setting.
    char *prev = setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because the next setlocale call may overwrite the buffer that prev
    // points to.
    std::string saved = prev ? prev : "C";
    // Changes the process-wide locale as well, so that code reading either the thread's locale or
    // the global one meets the comma.
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The locale is in force: its decimal separator is a comma.
    EXPECT_STREQ(localeconv()->decimal_point, ",");
    runTable();
    setlocale(LC_NUMERIC, saved.c_str());
    // Has to come before freelocale, because a locale still in use by a thread must not be freed.
    uselocale(old);
    freelocale(de);
}

// Inspects the type records directly. Lookups by number and by name must return the same pointer,
// so callers may compare types by address.
TEST(SchemaTypes, BuiltInTableRecords) {
    xmlSchemaTypePtr str = xmlSchemaGetBuiltInType(XML_XSD_STRING);
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->type, XML_XSD_KIND_BASIC);
    EXPECT_STREQ(reinterpret_cast<const char *>(str->name), "string");
    EXPECT_EQ(str->baseType, xmlSchemaGetBuiltInType(XML_XSD_ANYSIMPLETYPE));
    // Valid type numbers run from 1 to 46. The neighbours 0 and 47 must give null rather than a
    // read outside the table.
    EXPECT_EQ(xmlSchemaGetBuiltInType(static_cast<xmlSchemaValType>(0)), nullptr);
    EXPECT_EQ(xmlSchemaGetBuiltInType(static_cast<xmlSchemaValType>(47)), nullptr);
    EXPECT_EQ(xmlSchemaGetPredefinedType(nullptr, XML_XSD_NAMESPACE), nullptr);
    // A known local name is not enough, since the namespace has to match too.
    EXPECT_EQ(xmlSchemaGetPredefinedType(X("string"), X("urn:other")), nullptr);
    // Goes from number to record, from the record to its name, and from the name back to the same
    // record, so no two entries can share a name unnoticed.
    for (int i = 1; i <= 46; i++) {
        xmlSchemaTypePtr t = xmlSchemaGetBuiltInType(static_cast<xmlSchemaValType>(i));
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->builtInType, i);
        EXPECT_EQ(xmlSchemaGetPredefinedType(t->name, XML_XSD_NAMESPACE), t);
    }
    // IDREFS is a list type: its items are IDREF, its flags mark the list variety, and its first
    // facet is a minLength. An atomic type such as string has no item type, hence the null below.
    xmlSchemaTypePtr idrefs = xmlSchemaGetBuiltInType(XML_XSD_IDREFS);
    EXPECT_EQ(xmlSchemaGetBuiltInListSimpleTypeItemType(idrefs), xmlSchemaGetBuiltInType(XML_XSD_IDREF));
    EXPECT_TRUE(idrefs->flags & XML_XSD_TYPE_VARIETY_LIST);
    ASSERT_NE(idrefs->facets, nullptr);
    EXPECT_EQ(idrefs->facets->type, XML_XSD_KIND_FACET_MINLENGTH);
    EXPECT_EQ(xmlSchemaGetBuiltInListSimpleTypeItemType(str), nullptr);
    // The content of anyType is a chain of particle, model group, inner particle and wildcard. The
    // pointers are checked on the way down because the next step reads through them.
    xmlSchemaTypePtr any = xmlSchemaGetBuiltInType(XML_XSD_ANYTYPE);
    EXPECT_EQ(any->contentType, XML_XSD_CONTENT_MIXED);
    auto *p = static_cast<xmlSchemaParticlePtr>(any->subtypes);
    ASSERT_NE(p, nullptr);
    auto *seq = static_cast<xmlSchemaModelGroupPtr>(p->term);
    ASSERT_NE(seq, nullptr);
    ASSERT_NE(seq->children, nullptr);
    // The inner particle repeats without limit and its wildcard is processed laxly, which together
    // with mixed content lets anyType take any children and text.
    EXPECT_EQ(seq->children->maxOccurs, XML_XSD_UNBOUNDED);
    auto *w = static_cast<xmlSchemaWildcardPtr>(seq->children->term);
    EXPECT_EQ(w->processContents, XML_XSD_CONTENT_PROCESS_LAX);
    ASSERT_NE(any->attributeWildcard, nullptr);
    // Tells which facets may restrict a type: totalDigits applies to decimal but not to string,
    // and boolean does not take enumeration.
    EXPECT_EQ(xmlSchemaIsBuiltInTypeFacet(xmlSchemaGetBuiltInType(XML_XSD_DECIMAL),
                                          XML_XSD_KIND_FACET_TOTALDIGITS), 1);
    EXPECT_EQ(xmlSchemaIsBuiltInTypeFacet(str, XML_XSD_KIND_FACET_TOTALDIGITS), 0);
    EXPECT_EQ(xmlSchemaIsBuiltInTypeFacet(xmlSchemaGetBuiltInType(XML_XSD_BOOLEAN),
                                          XML_XSD_KIND_FACET_ENUMERATION), 0);
}

// Parses a text expected to be valid and returns the value, which the caller must free. It uses
// EXPECT because ASSERT cannot be used in a function that returns a value. It is no use for the
// plain "string" type, whose successful parse yields null.
xmlSchemaValPtr parse(const char *type, const char *text) {
    xmlSchemaValPtr v = nullptr;
    EXPECT_EQ(xmlSchemaValidatePredefinedType(xmlSchemaGetPredefinedType(X(type), XML_XSD_NAMESPACE),
                                              X(text), &v), 0) << type << " " << text;
    return v;
}

// Two typed texts and the expected comparison result: -1, 0 or 1 for less, equal or greater, 2
// when the values are comparable in kind but have no definite order, and -2 when no comparison can
// be made.
struct Cmp {
    const char *type1, *v1, *type2, *v2;
    int expected;
};

TEST(SchemaTypes, Comparisons) {
    // A text without a time zone may lie up to 14 hours either side of UTC, so noon against noon Z
    // on the same day gives 2, while noon Z against noon a day later is still -1. Likewise P1M
    // spans 28 to 31 days, so P30D gives 2 but P32D gives -1. NaN equals itself and ranks above
    // INF.
    const Cmp cases[] = {
        {"decimal", "1.50", "decimal", "1.5", 0},
        {"decimal", "-0.1", "integer", "0", -1},
        {"decimal", "10", "decimal", "9.99", 1},
        {"decimal", "0.001", "decimal", "0.01", -1},
        {"integer", "-5", "integer", "-50", 1},
        {"float", "NaN", "double", "NaN", 0},
        {"float", "NaN", "float", "INF", 1},
        {"double", "-INF", "double", "-1e300", -1},
        {"boolean", "false", "boolean", "1", -1},
        {"token", "a b", "token", "a c", -1},
        {"hexBinary", "0A0B", "hexBinary", "0a", 1},
        {"dateTime", "2002-04-02T12:00:00Z", "dateTime", "2002-04-02T12:00:00", 2},
        {"dateTime", "2002-04-02T12:00:00Z", "dateTime", "2002-04-03T12:00:00", -1},
        {"dateTime", "2002-04-02T12:00:00-01:00", "dateTime", "2002-04-02T13:00:00Z", 0},
        {"dateTime", "2000-01-15T00:00:00", "dateTime", "2000-02-15T00:00:00Z", -1},
        {"date", "2000-01-01", "dateTime", "2000-01-01T00:00:00", 2},
        {"time", "12:00:00", "time", "11:00:00", 1},
        {"gYear", "2000", "gYear", "-2000", 1},
        {"duration", "P1M", "duration", "P30D", 2},
        {"duration", "P1M", "duration", "P32D", -1},
        {"duration", "P1Y", "duration", "P365D", 2},
        {"duration", "P1Y", "duration", "P367D", -1},
        {"duration", "PT24H", "duration", "P1D", 0},
        {"QName", "a", "QName", "a", 0},
        {"QName", "a", "QName", "b", 2},
        {"decimal", "1", "token", "1", -2},
        {"gYear", "6000000", "gYear", "2000", -2},
    };
    for (const Cmp &c : cases) {
        SCOPED_TRACE(std::string(c.v1) + " vs " + c.v2);
        xmlSchemaValPtr a = parse(c.type1, c.v1), b = parse(c.type2, c.v2);
        // Both operands are needed below, so a failed parse ends the test here.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(xmlSchemaCompareValues(a, b), c.expected);
        // Swapping the operands must flip a strict order. The results 0, 2 and -2 carry no
        // direction, so they are not tried in reverse.
        if (c.expected == -1 || c.expected == 1) {
            EXPECT_EQ(xmlSchemaCompareValues(b, a), -c.expected);
        }
        xmlSchemaFreeValue(a);
        xmlSchemaFreeValue(b);
    }
    // Strings without a value record of their own come from NoNorm parses.
    xmlSchemaTypePtr str = xmlSchemaGetBuiltInType(XML_XSD_STRING);
    xmlSchemaValPtr a = nullptr, b = nullptr;
    // The NoNorm call returns a record that keeps the spaces as written, here two inside "a  b"
    // and one in front of " a b".
    ASSERT_EQ(xmlSchemaValPredefTypeNodeNoNorm(str, X("a  b"), &a, nullptr), 0);
    ASSERT_EQ(xmlSchemaValPredefTypeNodeNoNorm(str, X(" a b"), &b, nullptr), 0);
    // With whitespace preserved the two texts differ, and the result is 2, unequal without an
    // order.
    EXPECT_EQ(xmlSchemaCompareValuesWhtsp(a, XML_XSD_WHITESPACE_PRESERVE, b, XML_XSD_WHITESPACE_PRESERVE), 2);
    // Collapsing turns both texts into "a b", so they are equal.
    EXPECT_EQ(xmlSchemaCompareValuesWhtsp(a, XML_XSD_WHITESPACE_COLLAPSE, b, XML_XSD_WHITESPACE_COLLAPSE), 0);
    // Replacing keeps the number of spaces, so the texts still differ at the first character, and
    // "a" sorts after a space.
    EXPECT_EQ(xmlSchemaCompareValuesWhtsp(a, XML_XSD_WHITESPACE_REPLACE, b, XML_XSD_WHITESPACE_REPLACE), 1);
    xmlSchemaFreeValue(a);
    xmlSchemaFreeValue(b);
    EXPECT_EQ(xmlSchemaCompareValues(nullptr, nullptr), -2);
}

// Builds a facet by hand, as a schema parser would. The value pointer is borrowed from the caller,
// so it must outlive the facet, which the literals used here do. A null valueType leaves the
// parsed value unset, as the pattern facet needs. The caller frees the facet, and the parsed value
// goes with it.
xmlSchemaFacetPtr facet(int kind, const char *valueType, const char *value) {
    xmlSchemaFacetPtr f = xmlSchemaNewFacet();
    f->type = static_cast<xmlSchemaTypeType>(kind);
    f->value = X(value);
    if (valueType) f->val = parse(valueType, value);
    return f;
}

// A facet check returns 0 when the value satisfies it, a code specific to the facet kind when it
// does not, and -1 when the check cannot be carried out.
TEST(SchemaTypes, Facets) {
    xmlSchemaTypePtr dec = xmlSchemaGetBuiltInType(XML_XSD_DECIMAL);
    // Only significant digits count: -0012.3400 is 12.34 in magnitude, with four digits in total
    // and two after the point.
    xmlSchemaValPtr v = parse("decimal", "-0012.3400");
    xmlSchemaFacetPtr td = facet(XML_XSD_KIND_FACET_TOTALDIGITS, "positiveInteger", "4");
    xmlSchemaFacetPtr fd = facet(XML_XSD_KIND_FACET_FRACTIONDIGITS, "nonNegativeInteger", "2");
    xmlSchemaFacetPtr fd1 = facet(XML_XSD_KIND_FACET_FRACTIONDIGITS, "nonNegativeInteger", "1");
    xmlSchemaFacetPtr td3 = facet(XML_XSD_KIND_FACET_TOTALDIGITS, "positiveInteger", "3");
    // Limits of four total and two fraction digits are met exactly. Limits of one fraction digit
    // and three total digits are each exceeded, giving 1838 and 1837.
    EXPECT_EQ(xmlSchemaValidateFacet(dec, td, X("-0012.3400"), v), 0);
    EXPECT_EQ(xmlSchemaValidateFacet(dec, fd, X("-0012.3400"), v), 0);
    EXPECT_EQ(xmlSchemaValidateFacet(dec, fd1, X("-0012.3400"), v), 1838);
    EXPECT_EQ(xmlSchemaValidateFacet(dec, td3, X("-0012.3400"), v), 1837);

    // All four bounds equal the value under test, so the inclusive ones pass and the exclusive
    // ones fail.
    xmlSchemaFacetPtr minI = facet(XML_XSD_KIND_FACET_MININCLUSIVE, "decimal", "-12.34");
    xmlSchemaFacetPtr minE = facet(XML_XSD_KIND_FACET_MINEXCLUSIVE, "decimal", "-12.34");
    xmlSchemaFacetPtr maxI = facet(XML_XSD_KIND_FACET_MAXINCLUSIVE, "decimal", "-12.34");
    xmlSchemaFacetPtr maxE = facet(XML_XSD_KIND_FACET_MAXEXCLUSIVE, "decimal", "-12.34");
    // Bounds are checked on the parsed value alone, so the text may be null.
    EXPECT_EQ(xmlSchemaValidateFacet(dec, minI, nullptr, v), 0);
    EXPECT_EQ(xmlSchemaValidateFacet(dec, minE, nullptr, v), 1835);
    EXPECT_EQ(xmlSchemaValidateFacet(dec, maxI, nullptr, v), 0);
    EXPECT_EQ(xmlSchemaValidateFacet(dec, maxE, nullptr, v), 1836);
    // A token cannot be ordered against the decimal bound, so the check reports -1 instead of a
    // violation code.
    xmlSchemaValPtr s = parse("token", "x");
    EXPECT_EQ(xmlSchemaValidateFacet(dec, minI, nullptr, s), -1);  // incomparable

    // Enumeration: by value with whitespace kinds, by text without.
    xmlSchemaFacetPtr en = facet(XML_XSD_KIND_FACET_ENUMERATION, "decimal", "1.0");
    xmlSchemaValPtr one = parse("decimal", "1");
    // Passes because 1 and 1.0 are the same decimal value, although the texts differ.
    EXPECT_EQ(xmlSchemaValidateFacetWhtsp(en, XML_XSD_WHITESPACE_COLLAPSE, XML_XSD_DECIMAL, X("1"), one,
                                          XML_XSD_WHITESPACE_COLLAPSE), 0);
    // The call without whitespace kinds compares "1" with "1.0" as text and reports a mismatch,
    // even though an equal value is supplied.
    EXPECT_EQ(xmlSchemaValidateFacet(dec, en, X("1"), one), 1840);

    // Pattern.
    xmlSchemaFacetPtr pat = facet(XML_XSD_KIND_FACET_PATTERN, nullptr, "[a-c]+");
    // The facet helper sets only the text, so the expression has to be compiled here before the
    // facet can be checked.
    pat->regexp = xmlRegexpCompile(pat->value);
    xmlSchemaTypePtr str = xmlSchemaGetBuiltInType(XML_XSD_STRING);
    EXPECT_EQ(xmlSchemaValidateFacet(str, pat, X("abc"), nullptr), 0);
    // The pattern must cover the whole text. A match on the leading "ab" does not help, as "d" is
    // outside the class.
    EXPECT_EQ(xmlSchemaValidateFacet(str, pat, X("abd"), nullptr), 1839);

    // Lengths: characters for strings, bytes for binary data.
    xmlSchemaFacetPtr len = facet(XML_XSD_KIND_FACET_LENGTH, "nonNegativeInteger", "3");
    xmlSchemaFacetPtr minL = facet(XML_XSD_KIND_FACET_MINLENGTH, "nonNegativeInteger", "4");
    xmlSchemaFacetPtr maxL = facet(XML_XSD_KIND_FACET_MAXLENGTH, "nonNegativeInteger", "2");
    unsigned long n = 0;
    // The text is five bytes of UTF-8 but three characters, because each accented letter takes two
    // bytes. The measured length comes back through n.
    EXPECT_EQ(xmlSchemaValidateLengthFacet(str, len, X("\xC3\xA9t\xC3\xA9"), nullptr, &n), 0);
    EXPECT_EQ(n, 3u);
    // Three characters fall short of the minimum of four, and the next line exceeds the maximum of
    // two.
    EXPECT_EQ(xmlSchemaValidateLengthFacet(str, minL, X("abc"), nullptr, &n), 1831);
    EXPECT_EQ(xmlSchemaValidateLengthFacet(str, maxL, X("abc"), nullptr, &n), 1832);
    // The four base64 characters decode to three bytes, so the length facet of 3 is met by the
    // data and not by the text.
    xmlSchemaValPtr bin = parse("base64Binary", "QUJD");
    EXPECT_EQ(xmlSchemaValidateLengthFacet(xmlSchemaGetBuiltInType(XML_XSD_BASE64BINARY), len, X("QUJD"), bin,
                                           &n), 0);
    // Collapsing "  a  b " leaves "a b", which is three characters.
    EXPECT_EQ(xmlSchemaValidateLengthFacetWhtsp(len, XML_XSD_TOKEN, X("  a  b "), nullptr, &n,
                                                XML_XSD_WHITESPACE_COLLAPSE), 0);
    // The text is ten characters long, yet it passes a length of 3, because length facets do not
    // constrain QName values.
    EXPECT_EQ(xmlSchemaValidateLengthFacetWhtsp(len, XML_XSD_QNAME, X("whatever:x"), nullptr, &n,
                                                XML_XSD_WHITESPACE_COLLAPSE), 0);
    unsigned long expected = 0;
    // The caller supplies the item count. Three items exceed the maximum of two, and the limit is
    // handed back through expected for use in a message.
    EXPECT_EQ(xmlSchemaValidateListSimpleTypeFacet(maxL, X("a b c"), 3, &expected), 1832);
    EXPECT_EQ(expected, 2u);
    // An enumeration is not a length facet, so the list check refuses it with -1.
    EXPECT_EQ(xmlSchemaValidateListSimpleTypeFacet(en, X("a"), 1, &expected), -1);

    // Freeing each facet also releases what was attached to it, such as the parsed bound and the
    // compiled pattern.
    for (xmlSchemaFacetPtr f : {td, fd, fd1, td3, minI, minE, maxI, maxE, en, pat, len, minL, maxL})
        xmlSchemaFreeFacet(f);
    for (xmlSchemaValPtr x : {v, s, one, bin}) xmlSchemaFreeValue(x);
}

// maxLength of 10^8 or more must not wrap: the whole value, saturated.
TEST(SchemaTypes, FacetValueAsULongUsesTheWholeValue) {
    xmlSchemaFacetPtr f = facet(XML_XSD_KIND_FACET_MAXLENGTH, "nonNegativeInteger", "100000000");
    // The number has nine digits, so a reading that used only the lowest eight would give 0.
    EXPECT_EQ(xmlSchemaGetFacetValueAsULong(f), 100000000UL);
    xmlSchemaFreeFacet(f);
    f = facet(XML_XSD_KIND_FACET_MAXLENGTH, "nonNegativeInteger", "1234567890123456789");
    // Nineteen digits still fit in a 64-bit unsigned long, which this test takes for granted.
    EXPECT_EQ(xmlSchemaGetFacetValueAsULong(f), 1234567890123456789UL);
    xmlSchemaFreeFacet(f);
    // Twenty-four digits are the most the decimal table accepts, and far more than 64 bits hold,
    // so the result is the largest unsigned long.
    f = facet(XML_XSD_KIND_FACET_MAXLENGTH, "nonNegativeInteger", "999999999999999999999999");
    EXPECT_EQ(xmlSchemaGetFacetValueAsULong(f), ~0UL);
    unsigned long n = 0;
    // A saturated maximum must still admit a short text.
    EXPECT_EQ(xmlSchemaValidateLengthFacet(xmlSchemaGetBuiltInType(XML_XSD_STRING), f, X("abc"), nullptr, &n), 0);
    xmlSchemaFreeFacet(f);
}

// Both whitespace helpers return a new string, which the caller frees, or null when the text needs
// no change. A caller must therefore read null as "use the original".
TEST(SchemaTypes, ValuesAndWhitespaceHelpers) {
    // Each whitespace character becomes one space, so the carriage return and line feed leave two.
    xmlChar *r = xmlSchemaWhiteSpaceReplace(X("a\tb\r\nc"));
    EXPECT_STREQ(reinterpret_cast<char *>(r), "a b  c");
    xmlFree(r);
    EXPECT_EQ(xmlSchemaWhiteSpaceReplace(X("a b")), nullptr);
    // Collapsing trims both ends and turns each inner run into one space.
    r = xmlSchemaCollapseString(X("\t a \n\n b  "));
    EXPECT_STREQ(reinterpret_cast<char *>(r), "a b");
    xmlFree(r);
    EXPECT_EQ(xmlSchemaCollapseString(X("a b")), nullptr);

    // The value takes over both duplicated strings, so they are not freed separately.
    xmlSchemaValPtr q = xmlSchemaNewQNameValue(xmlStrdup(X("urn:x")), xmlStrdup(X("local")));
    const xmlChar *canon = nullptr;
    EXPECT_EQ(xmlSchemaGetCanonValue(q, &canon), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(canon), "{urn:x}local");
    xmlFree(const_cast<xmlChar *>(canon));
    xmlSchemaValPtr copy = xmlSchemaCopyValue(q);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(xmlSchemaCompareValues(q, copy), 0);
    // Links the copy behind q. From here on the copy belongs to q's list and must not be freed on
    // its own.
    EXPECT_EQ(xmlSchemaValueAppend(q, copy), 0);
    EXPECT_EQ(xmlSchemaValueGetNext(q), copy);
    xmlSchemaFreeValue(q);  // frees the list

    xmlSchemaValPtr s = xmlSchemaNewStringValue(XML_XSD_STRING, xmlStrdup(X(" a\tb ")));
    // The getter returns the stored text with its whitespace intact. It belongs to the value and
    // is not freed here.
    EXPECT_STREQ(reinterpret_cast<const char *>(xmlSchemaValueGetAsString(s)), " a\tb ");
    EXPECT_EQ(xmlSchemaGetCanonValueWhtsp(s, &canon, XML_XSD_WHITESPACE_COLLAPSE), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(canon), "a b");
    xmlFree(const_cast<xmlChar *>(canon));
    // A whitespace kind of 4 is outside the accepted range and gives -1.
    EXPECT_EQ(xmlSchemaGetCanonValueWhtsp(s, &canon, static_cast<xmlSchemaWhitespaceValueType>(4)), -1);
    xmlSchemaFreeValue(s);
    // The constructor refuses the token type, so it does not take ownership of the literal, which
    // could never be freed.
    EXPECT_EQ(xmlSchemaNewStringValue(XML_XSD_TOKEN, X("x")), nullptr);

    xmlSchemaValPtr b = parse("boolean", "true");
    EXPECT_EQ(xmlSchemaValueGetAsBoolean(b), 1);
    EXPECT_EQ(xmlSchemaGetValType(b), XML_XSD_BOOLEAN);
    xmlSchemaFreeValue(b);
    xmlSchemaValPtr list = parse("NMTOKENS", "a b");
    // List values cannot be copied.
    EXPECT_EQ(xmlSchemaCopyValue(list), nullptr);
    // A list has no canonical form here: the result is 1 and the text is a placeholder, which is
    // still allocated and has to be freed. This is why the list rows of the table expect no
    // canonical text.
    EXPECT_EQ(xmlSchemaGetCanonValue(list, &canon), 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(canon), "???");
    xmlFree(const_cast<xmlChar *>(canon));
    xmlSchemaFreeValue(list);

    // No value record for a plain string parse; -1 for a NULL type.
    xmlSchemaValPtr none = reinterpret_cast<xmlSchemaValPtr>(1);
    // The pointer starts as a non-null dummy, so the null check after the call proves that the
    // parser itself cleared it.
    EXPECT_EQ(xmlSchemaValidatePredefinedType(xmlSchemaGetBuiltInType(XML_XSD_STRING), X("x"), &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(xmlSchemaValidatePredefinedType(nullptr, X("x"), nullptr), -1);
}

// IDs, references, entities, QNames and notations read the document.
TEST(SchemaTypes, NodeDependentTypes) {
    // The document declares the notation gif, the unparsed entity pic and the parsed entity txt.
    // It binds the prefix p but not q, so attribute f holds a name that cannot be resolved.
    const char *doc =
        "<!DOCTYPE r [<!NOTATION gif SYSTEM 'image/gif'>"
        "<!ENTITY pic SYSTEM 'pic.gif' NDATA gif><!ENTITY txt 'text'>]>"
        "<r xmlns:p='urn:p' a='x' b='x' c='pic' d='txt' e='p:n' f='q:n' g='gif'/>";
    xmlDocPtr d = xmlReadMemory(doc, static_cast<int>(std::strlen(doc)), "t.xml", nullptr, 0);
    ASSERT_NE(d, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(d);
    // Finds an attribute by name and passes it as a node, which libxml2 allows because both
    // structures start with the same fields.
    auto attr = [&](const char *n) { return reinterpret_cast<xmlNodePtr>(xmlHasProp(root, X(n))); };
    auto type = [](int n) { return xmlSchemaGetBuiltInType(static_cast<xmlSchemaValType>(n)); };
    // Validating an ID also registers it with the document, as the next check shows. The order
    // matters: the same value on attribute b is then a duplicate and gives 2.
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_ID), X("x"), nullptr, attr("a")), 0);
    EXPECT_EQ(xmlGetID(d, X("x")), reinterpret_cast<xmlAttrPtr>(attr("a")));
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_ID), X("x"), nullptr, attr("b")), 2);
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_ENTITY), X("pic"), nullptr, attr("c")), 0);
    // The entity exists but is a parsed one, and the ENTITY type needs an unparsed entity, hence
    // 4.
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_ENTITY), X("txt"), nullptr, attr("d")), 4);
    // Without a node there is no document to search for the entity, which gives 3.
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_ENTITY), X("pic"), nullptr, nullptr), 3);
    // Each item of the list is looked up separately, and repeating a name is allowed.
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_ENTITIES), X("pic pic"), nullptr, attr("c")), 0);
    xmlSchemaValPtr q = nullptr;
    // The prefix is resolved through the namespaces in scope at the attribute, so the value holds
    // urn:p instead of the prefix p.
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_QNAME), X("p:n"), &q, attr("e")), 0);
    const xmlChar *canon = nullptr;
    xmlSchemaGetCanonValue(q, &canon);
    EXPECT_STREQ(reinterpret_cast<const char *>(canon), "{urn:p}n");
    xmlFree(const_cast<xmlChar *>(canon));
    xmlSchemaFreeValue(q);
    // The text is well formed, but its prefix is not bound, so the name is invalid.
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_QNAME), X("q:n"), nullptr, attr("f")), 1);
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_NOTATION), X("gif"), nullptr, attr("g")), 0);
    EXPECT_EQ(xmlSchemaValPredefTypeNode(type(XML_XSD_NOTATION), X("gif"), nullptr, nullptr), 3);
    xmlFreeDoc(d);
}

}  // namespace

namespace {

// The table is made on first use from whichever thread comes first; every
// thread sees it complete.
TEST(SchemaTypes, ConcurrentFirstUse) {
    // Parser set-up is done on the main thread, so that the threads below compete only for the
    // type table.
    xmlInitParser();
    // Drops the table that earlier tests have built, as otherwise no thread would meet the first
    // use. Type pointers obtained before this call are no longer valid.
    xmlSchemaCleanupTypes();
    std::vector<std::thread> threads;
    // The threads share this counter, so it has to be atomic. They only count problems, and the
    // main thread does the checking.
    std::atomic<int> bad{0};
    for (int i = 0; i < 8; i++) {
        // The lambda refers to a local variable, so every thread has to be joined before the test
        // returns.
        threads.emplace_back([&bad] {
            xmlSchemaValPtr v = nullptr;
            xmlSchemaTypePtr t = xmlSchemaGetPredefinedType(X("unsignedShort"), XML_XSD_NAMESPACE);
            // Finding the type is not enough: parsing with it shows that the record was complete
            // when this thread received it.
            if (!t || xmlSchemaValidatePredefinedType(t, X("65535"), &v) != 0 || !v) bad++;
            xmlSchemaFreeValue(v);
            if (!xmlSchemaGetBuiltInType(XML_XSD_ANYTYPE)) bad++;
        });
    }
    // Joining comes before the counter is read, and before the vector is destroyed, because
    // destroying a running std::thread ends the program.
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace

#include "alloc_fail.hpp"

namespace {

// Every value constructor and the canonical writer fail cleanly: -1 or
// an invalid verdict, no value, nothing left allocated.
TEST(SchemaTypes, AllocationFailures) {
    // Builds the type table before the hooks go in, so that its long-lived memory is neither made
    // to fail nor taken for a leak.
    xmlSchemaInitTypes();
    // A handler that does nothing keeps the expected out-of-memory reports off the output.
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    ostrel::test::AllocFailHooks hooks;
    // Every sample is valid, so a failing verdict can only come from a failed allocation. The
    // types differ in what they build, such as digits, dates, decoded bytes, strings and linked
    // lists.
    const char *const samples[][2] = {
        {"decimal", "-0012.3400"}, {"dateTime", "2001-12-31T23:30:00-01:00"}, {"duration", "P1Y2M3DT4H5M6.5S"},
        {"hexBinary", "0fA1"}, {"base64Binary", "QUJD"}, {"anyURI", "http://x/ y"}, {"QName", "a"},
        {"NMTOKENS", "a b c"}, {"token", " a  b "}, {"double", "1e5"}, {"normalizedString", "a\tb"},
    };
    // Each run arms the hooks with its own n and then takes all the samples through parse,
    // canonical text, copy and free.
    auto r = ostrel::test::allocFailSweep([&](size_t n) {
        hooks.failAt(n);
        for (const auto &s : samples) {
            xmlSchemaValPtr v = nullptr;
            int ret = xmlSchemaValidatePredefinedType(xmlSchemaGetPredefinedType(X(s[0]), XML_XSD_NAMESPACE),
                                                      X(s[1]), &v);
            // The verdict 1, invalid, is tolerated only when an allocation has really failed in
            // this run. Without that condition a wrong rejection would go unnoticed.
            EXPECT_TRUE(ret == 0 || ret == -1 || (ret == 1 && hooks.hitFailure())) << s[0] << " " << ret;
            if (ret != 0) {
                EXPECT_EQ(v, nullptr);
                continue;
            }
            const xmlChar *canon = nullptr;
            // The list sample returns 1 with a placeholder text, so any result from 0 up may carry
            // a string to free.
            if (xmlSchemaGetCanonValue(v, &canon) >= 0 && canon) xmlFree(const_cast<xmlChar *>(canon));
            // The copy is null for the list sample and after a failed allocation, and freeing null
            // is harmless.
            xmlSchemaValPtr copy = xmlSchemaCopyValue(v);
            xmlSchemaFreeValue(copy);
            xmlSchemaFreeValue(v);
        }
    });
    // Puts the default error handler back, since the setting would otherwise outlive this test.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    // Guards against a sweep that stops after a few runs and so would prove little.
    EXPECT_GT(r.runs, 20u);
    EXPECT_EQ(r.leakyRuns, 0u) << "first leak at " << r.firstLeak;
}

}  // namespace
