// Internal interface of the XML Schema datatypes: the typed value record
// and the helpers the schema compiler and validator share with it.
#pragma once

#include <ostrel/schemas.h>

#include <cstdint>

#include "text/chars.hpp"

// A parsed value.  Strings are owned by the record.  Decimal digits are
// kept as three limbs of eight decimal digits, least significant first.
struct _xmlSchemaVal {
    int type;  // built-in number
    struct _xmlSchemaVal *next;
    xmlChar *text;           // string family, anyURI, binary data, lists
    xmlChar *localName;      // QName and NOTATION
    xmlChar *namespaceName;  // may be NULL
    union {
        struct {
            uint32_t low, middle, high;
            unsigned negative : 1;
            unsigned fractionDigits : 7;
            unsigned totalDigits : 8;
        } decimal;
        struct {
            int year;
            unsigned month : 4;
            unsigned day : 5;
            unsigned hour : 5;
            unsigned minute : 6;
            unsigned hasTimezone : 1;
            signed timezoneMinutes : 12;
            double second;
        } date;
        struct {
            long months;
            long days;
            double seconds;
        } duration;
        float floatValue;
        double doubleValue;
        int booleanValue;
        unsigned long byteCount;  // hexBinary, base64Binary
    } u;
};

namespace ostrel::xsd {

// Built-in type families.
inline bool isDecimalFamily(int t) { return t == XML_XSD_DECIMAL || (t >= XML_XSD_INTEGER && t <= XML_XSD_UBYTE); }
inline bool isDateFamily(int t) { return t >= XML_XSD_TIME && t <= XML_XSD_DATETIME; }
inline bool isStringFamily(int t) {
    switch (t) {
    case XML_XSD_STRING: case XML_XSD_NORMSTRING: case XML_XSD_TOKEN: case XML_XSD_LANGUAGE:
    case XML_XSD_NMTOKEN: case XML_XSD_NAME: case XML_XSD_NCNAME: case XML_XSD_ID:
    case XML_XSD_IDREF: case XML_XSD_ENTITY: case XML_XSD_ANYURI: case XML_XSD_ANYSIMPLETYPE:
        return true;
    default:
        return false;
    }
}
inline bool isListType(int t) { return t == XML_XSD_NMTOKENS || t == XML_XSD_IDREFS || t == XML_XSD_ENTITIES; }

// A new zeroed value of the given type (no report on failure).
xmlSchemaValPtr newValue(int type);

// Parses text as the built-in type.  noNorm skips the whitespace
// normalization (the text is taken as it is) and asks for values of the
// string types too.  0 valid, positive invalid, -1 internal error.
int parseValue(xmlSchemaTypePtr type, const xmlChar *text, xmlSchemaValPtr *val, xmlNodePtr node,
               bool noNorm);

// Unsigned value of an integral decimal value, saturating at ULONG_MAX;
// false when the value is not integral or negative (and not zero).
bool decimalToULong(const xmlSchemaVal *v, unsigned long *out);

// Prints the generic "Unimplemented block" diagnostic.
void unimplemented(const char *file, int line);

}  // namespace ostrel::xsd
