// XML Schema typed values: constructors and accessors, comparison, the
// constraining facets and canonical text.
#include "valid/schemas_types.hpp"

#include "core/error.hpp"
#include "core/util.hpp"

#include <ostrel/regexp.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace ostrel;
using namespace ostrel::xsd;

// ---------------------------------------------------------------------------
// Constructors and accessors.

extern "C" xmlSchemaValPtr xmlSchemaNewStringValue(xmlSchemaValType type, const xmlChar *value) {
    // Only XML_XSD_STRING is accepted; the other string types give null, even though the record
    // has room for their text.
    if (type != XML_XSD_STRING) return nullptr;
    xmlSchemaValPtr v = newValue(type);
    if (!v) return nullptr;
    // The pointer is stored, not copied, so the new value takes over the string and
    // xmlSchemaFreeValue later passes it to xmlFree. It must come from the matching allocator.
    // When null is returned, ownership stays with the caller.
    v->text = const_cast<xmlChar *>(value);
    return v;
}

// Shared builder for both name types. It stores the two pointers without copying, so the value
// owns them on success and the caller keeps them on failure.
static xmlSchemaValPtr newNameValue(int type, const xmlChar *local, const xmlChar *ns) {
    xmlSchemaValPtr v = newValue(type);
    if (!v) return nullptr;
    v->localName = const_cast<xmlChar *>(local);
    v->namespaceName = const_cast<xmlChar *>(ns);
    return v;
}

// The namespace comes first here, while newNameValue takes the local name first, so the arguments
// are swapped on the way through.
extern "C" xmlSchemaValPtr xmlSchemaNewQNameValue(const xmlChar *namespaceName,
                                                  const xmlChar *localName) {
    return newNameValue(XML_XSD_QNAME, localName, namespaceName);
}

// The reverse parameter order of xmlSchemaNewQNameValue: the name comes first, then the namespace.
extern "C" xmlSchemaValPtr xmlSchemaNewNOTATIONValue(const xmlChar *name, const xmlChar *ns) {
    return newNameValue(XML_XSD_NOTATION, name, ns);
}

// Frees the whole chain that starts at val, not just one record. To free a single record in a
// chain, unlink it first. Null is accepted and does nothing.
extern "C" void xmlSchemaFreeValue(xmlSchemaValPtr val) {
    while (val) {
        // Read before the record is freed, since next lives inside it.
        xmlSchemaValPtr next = val->next;
        if (val->text) xmlFree(val->text);
        if (val->localName) xmlFree(val->localName);
        if (val->namespaceName) xmlFree(val->namespaceName);
        xmlFree(val);
        val = next;
    }
}

// Copies one optional string. A null source counts as success and leaves *dst untouched, which is
// null in a fresh zeroed value; false therefore means that the copy failed.
static bool dupInto(xmlChar **dst, const xmlChar *src) {
    if (!src) return true;
    *dst = xmlStrdup(src);
    return *dst != nullptr;
}

// Deep copy of a whole chain: the strings are duplicated, so the copy and the source can be freed
// independently. The result is all or nothing, and null stands for an empty input, an unsupported
// type or failed memory alike.
extern "C" xmlSchemaValPtr xmlSchemaCopyValue(xmlSchemaValPtr val) {
    xmlSchemaValPtr head = nullptr, tail = nullptr;
    for (xmlSchemaValPtr cur = val; cur; cur = cur->next) {
        // One list or anyType record anywhere in the chain makes the whole copy fail, and the
        // records copied so far are released.
        if (isListType(cur->type) || cur->type == XML_XSD_ANYTYPE) {
            xmlSchemaFreeValue(head);
            return nullptr;
        }
        xmlSchemaValPtr v = newValue(cur->type);
        if (!v) {
            xmlSchemaFreeValue(head);
            return nullptr;
        }
        // The union holds numbers and flags but no pointers, so plain assignment copies it
        // completely whatever the type.
        v->u = cur->u;
        if (!dupInto(&v->text, cur->text) || !dupInto(&v->localName, cur->localName) ||
            !dupInto(&v->namespaceName, cur->namespaceName)) {
            // v is not linked into the chain yet, so it has to be freed separately from head.
            // Strings not yet duplicated are still null from newValue, which xmlSchemaFreeValue
            // skips.
            xmlSchemaFreeValue(v);
            xmlSchemaFreeValue(head);
            return nullptr;
        }
        if (tail) tail->next = v;
        else head = v;
        tail = v;
    }
    return head;
}

// Links cur, with whatever follows it, directly behind prev. The former prev->next is overwritten,
// so prev should be the last record of its chain. From then on freeing the head also frees cur.
extern "C" int xmlSchemaValueAppend(xmlSchemaValPtr prev, xmlSchemaValPtr cur) {
    if (!prev || !cur) return -1;
    prev->next = cur;
    return 0;
}

extern "C" xmlSchemaValPtr xmlSchemaValueGetNext(xmlSchemaValPtr cur) {
    return cur ? cur->next : nullptr;
}

// Returns the value's own text, not a copy: it stays valid as long as the value and must not be
// freed by the caller. Types outside the string family, such as QName or the binary types, give
// null even when they hold text.
extern "C" const xmlChar *xmlSchemaValueGetAsString(xmlSchemaValPtr val) {
    if (!val) return nullptr;
    return isStringFamily(val->type) ? val->text : nullptr;
}

// A 0 means false, but also a null or non-boolean value; callers that need the difference must
// check the type first.
extern "C" int xmlSchemaValueGetAsBoolean(xmlSchemaValPtr val) {
    if (!val || val->type != XML_XSD_BOOLEAN) return 0;
    return val->u.booleanValue;
}

extern "C" xmlSchemaValType xmlSchemaGetValType(xmlSchemaValPtr val) {
    return val ? static_cast<xmlSchemaValType>(val->type) : XML_XSD_UNKNOWN;
}

// ---------------------------------------------------------------------------
// Comparison.

namespace {

// The significant digits of a decimal value, most significant first,
// without leading zeros ("" for zero).
int decimalDigits(const xmlSchemaVal *v, char out[25]) {
    // Three limbs of eight digits make 24 characters plus the terminator. Each limb is written
    // from its last digit backwards, so its leading zeros are kept: high 0, middle 1, low 5 gives
    // 00000000 00000001 00000005, returned as "100000005" with length 9.
    char buf[25];
    const uint32_t limbs[3] = {v->u.decimal.high, v->u.decimal.middle, v->u.decimal.low};
    for (int l = 0; l < 3; l++) {
        uint32_t x = limbs[l];
        for (int i = 7; i >= 0; i--) {
            buf[l * 8 + i] = static_cast<char>('0' + x % 10);
            x /= 10;
        }
    }
    // The terminator also stops the zero-skipping loop below when the value is zero, which leaves
    // an empty string and length 0.
    buf[24] = 0;
    const char *p = buf;
    while (*p == '0') p++;
    int n = static_cast<int>(std::strlen(p));
    std::memcpy(out, p, static_cast<size_t>(n) + 1);
    return n;
}

bool decimalIsZero(const xmlSchemaVal *v) {
    return v->u.decimal.low == 0 && v->u.decimal.middle == 0 && v->u.decimal.high == 0;
}

// Compares exactly on digit strings, without going through floating point. The sign is settled
// first, then the number of integer digits, then the digits themselves; for two negative values
// the result of comparing magnitudes is turned round.
int compareDecimals(const xmlSchemaVal *x, const xmlSchemaVal *y) {
    // A negative flag on zero is ignored, so -0 equals 0.
    bool xneg = x->u.decimal.negative && !decimalIsZero(x);
    bool yneg = y->u.decimal.negative && !decimalIsZero(y);
    if (xneg != yneg) return xneg ? -1 : 1;
    int sign = xneg ? -1 : 1;
    char xd[25], yd[25];
    int xn = decimalDigits(x, xd), yn = decimalDigits(y, yd);
    int xf = static_cast<int>(x->u.decimal.fractionDigits), yf = static_cast<int>(y->u.decimal.fractionDigits);
    int xi = xn - xf, yi = yn - yf;  // integer digits (may be negative for 0.00x)
    // 0.05 has the single digit "5" and two fraction digits, so the difference is -1; it has no
    // integer digits, hence 0.
    if (xi < 0) xi = 0;
    if (yi < 0) yi = 0;
    if (xn == 0) xi = 0;
    if (yn == 0) yi = 0;
    // Leading zeros are already gone, so more integer digits means a larger magnitude: 100 against
    // 99.9 is decided here, 3 against 2.
    if (xi != yi) return xi > yi ? sign : -sign;
    // Same number of integer digits: compare digit by digit, with the
    // fractions aligned (a fraction shorter than the digits it needs reads
    // leading zeros).
    int width = xi + (xf > yf ? xf : yf);
    // For 1.5 against 1.25 the strings are "15" and "125" and the width is 3. Position 0 gives 1
    // and 1, position 1 gives 5 and 2, so the first value is larger.
    for (int i = 0; i < width; i++) {
        // Digit at position i counted from the first integer digit.
        auto at = [](const char *d, int n, int f, int ip, int pos) -> int {
            // Digits written out: ip integer digits then f fraction digits;
            // d holds the last n of those (leading zeros of 0.00x dropped).
            int total = ip + f;
            int idx = pos - (total - n);
            // Positions past the end are trailing zeros, so 1.5 equals 1.50. Negative indexes are
            // the dropped leading zeros: for 0.05 position 0 gives index -1 and reads 0, and
            // position 1 gives index 0 and reads 5.
            if (pos >= total || idx < 0) return 0;
            return d[idx] - '0';
        };
        int a = at(xd, xn, xf, xi, i), b = at(yd, yn, yf, yi, i);
        if (a != b) return a > b ? sign : -sign;
    }
    return 0;
}

// Gives NaN a fixed place, equal to itself and greater than all other numbers, where the plain
// operators would report false for every comparison. Positive and negative zero compare equal.
int compareDoubles(double a, double b) {
    if (std::isnan(a)) return std::isnan(b) ? 0 : 1;
    if (std::isnan(b)) return -1;
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

// Whitespace-normalizing reader over a string: replace maps blanks to
// spaces, collapse also drops leading and trailing blanks and folds runs.
class WsReader {
public:
    // Null reads as an empty string. In collapse mode the leading blanks are dropped here, so
    // next() meets blanks only between words or at the end.
    WsReader(const xmlChar *s, int ws) : p_(s ? s : reinterpret_cast<const xmlChar *>("")), ws_(ws) {
        if (ws_ == XML_XSD_WHITESPACE_COLLAPSE)
            while (isBlankByte(*p_)) p_++;
    }
    // Next byte, 0 at the end.
    int next() {
        xmlChar c = *p_;
        if (!c) return 0;
        if (ws_ == XML_XSD_WHITESPACE_COLLAPSE && isBlankByte(c)) {
            while (isBlankByte(*p_)) p_++;
            // A run of blanks becomes one space if text follows. At the end of the string it
            // becomes the end mark, which drops trailing blanks; later calls keep returning 0
            // because p_ then rests on the terminator.
            return *p_ ? 0x20 : 0;
        }
        p_++;
        // Modes other than PRESERVE and COLLAPSE land here and behave as replace,
        // XML_XSD_WHITESPACE_UNKNOWN included.
        if (ws_ != XML_XSD_WHITESPACE_PRESERVE && isBlankByte(c)) return 0x20;
        return c;
    }

private:
    const xmlChar *p_;
    int ws_;
};

// Compares two strings as they read after their own whitespace handling, without building
// normalized copies. Collapsed " a  b " equals preserved "a b".
int compareStrings(const xmlChar *x, int xws, const xmlChar *y, int yws) {
    // With both sides preserved the result is equality alone: 0, or 2 for unequal with no order.
    // In the other combinations the loop below also yields -1 or 1, by unsigned byte order.
    if (xws == XML_XSD_WHITESPACE_PRESERVE && yws == XML_XSD_WHITESPACE_PRESERVE)
        return xmlStrEqual(x ? x : reinterpret_cast<const xmlChar *>(""),
                           y ? y : reinterpret_cast<const xmlChar *>("")) ? 0 : 2;
    WsReader a(x, xws), b(y, yws);
    for (;;) {
        int ca = a.next(), cb = b.next();
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

// Days from 0000-03-01-based civil calendar (proleptic Gregorian, year as
// written); monotonic across all years.
long long daysFromCivil(long long y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of the counted year. 2000-01-01 becomes year 1999, day 306, and the
    // result is 730425.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399. Plain division would
    // round towards zero and break the order around year 0.
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    // Day within the March-based year, from 0 for 1 March. The factor 153 over 5 reproduces the 31
    // and 30 day pattern of the months from March on.
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The Gregorian calendar repeats after 400 years, which are 146097 days.
    return era * 146097 + doe;
}

// Exact inverse of daysFromCivil: 730425 splits into era 4 and day 146037 of it, then year 399 and
// day 306 of that year, and comes back as 2000-01-01.
void civilFromDays(long long z, long long &y, int &m, int &d) {
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365, with corrections for the century years and
    // the last day of the era.
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so the year moves forward again.
    y += m <= 2;
}

// A point on the time line: whole minutes and the seconds within the
// minute.  Missing fields take fixed reference values.
struct Instant {
    // UTC minutes when the value has a timezone; otherwise the minutes depend on the shift given
    // to instantOf. Keeping seconds apart preserves their fraction next to large minute counts.
    long long minutes;
    double seconds;
};

// shiftMinutes is the offset assumed for a value without a timezone; a value that has one ignores
// it.
Instant instantOf(const xmlSchemaVal *v, int shiftMinutes) {
    // Missing parts are filled from 2000-01-01. The year 2000 is a leap year, so a gMonthDay of 29
    // February keeps a day of its own.
    long long y = 2000;
    int m = 1, d = 1;
    switch (v->type) {
    case XML_XSD_GDAY: d = static_cast<int>(v->u.date.day); break;
    case XML_XSD_GMONTH: m = static_cast<int>(v->u.date.month); break;
    case XML_XSD_GMONTHDAY: m = static_cast<int>(v->u.date.month); d = static_cast<int>(v->u.date.day); break;
    case XML_XSD_GYEAR: y = v->u.date.year; break;
    case XML_XSD_GYEARMONTH: y = v->u.date.year; m = static_cast<int>(v->u.date.month); break;
    case XML_XSD_DATE: case XML_XSD_DATETIME:
        y = v->u.date.year; m = static_cast<int>(v->u.date.month); d = static_cast<int>(v->u.date.day);
        break;
    default: break;
    }
    // A dateTime with hour 24 needs no special case: its 1440 minutes carry it to 00:00 of the
    // next day.
    long long minutes = daysFromCivil(y, m, d) * 1440;
    if (v->type == XML_XSD_TIME || v->type == XML_XSD_DATETIME) {
        // A time of day 24:00:00 is midnight, the same as 00:00:00.
        long long hour = v->type == XML_XSD_TIME && v->u.date.hour == 24 ? 0 : v->u.date.hour;
        minutes += hour * 60 + v->u.date.minute;
    }
    // Local time minus offset is UTC: 12:00 at +02:00 becomes 10:00. The subtraction may cross
    // into another day or year, which the single minute count absorbs.
    minutes -= v->u.date.hasTimezone ? v->u.date.timezoneMinutes : shiftMinutes;
    return {minutes, v->type == XML_XSD_TIME || v->type == XML_XSD_DATETIME ? v->u.date.second : 0.0};
}

int compareInstants(Instant a, Instant b) {
    if (a.minutes != b.minutes) return a.minutes < b.minutes ? -1 : 1;
    if (a.seconds != b.seconds) return a.seconds < b.seconds ? -1 : 1;
    return 0;
}

// Returns -1, 0 or 1 for a definite order, 2 when there is none, and -2 when a year lies outside
// the supported range. The range is checked before the types, so -2 takes precedence over 2.
int compareDates(const xmlSchemaVal *x, const xmlSchemaVal *y) {
    constexpr int kYearLimit = 5867441;
    for (const xmlSchemaVal *v : {x, y}) {
        // Depends on the numbering of the type constants, with the types that carry a year lying
        // together from GYEAR to DATETIME.
        bool hasYear = v->type >= XML_XSD_GYEAR && v->type <= XML_XSD_DATETIME;
        if (hasYear && (v->u.date.year > kYearLimit || v->u.date.year < -kYearLimit)) return -2;
    }
    if (x->type != y->type) return 2;
    // When both or neither have a timezone, one comparison is enough; without timezones both are
    // read at the same offset, so the choice of 0 does not matter.
    if (x->u.date.hasTimezone == y->u.date.hasTimezone)
        return compareInstants(instantOf(x, 0), instantOf(y, 0));
    // Exactly one has a timezone: the other may lie anywhere from -14:00
    // to +14:00.
    const xmlSchemaVal *tz = x->u.date.hasTimezone ? x : y;
    const xmlSchemaVal *local = x->u.date.hasTimezone ? y : x;
    // The first call places the local value at its earliest instant, the second at its latest. The
    // order is definite only if p falls on the same side of both. Local 2000-01-15T12:00 spans 14
    // January 22:00 to 16 January 02:00 UTC, so it is before 16 January 12:00Z but has no order
    // with 16 January 00:00Z.
    Instant p = instantOf(tz, 0);
    int r1 = compareInstants(p, instantOf(local, 14 * 60));
    int r2 = compareInstants(p, instantOf(local, -14 * 60));
    if (r1 != r2) return 2;
    // r1 tells how the value with the timezone stands to the local one, so it is negated when x is
    // the local one.
    return x == tz ? r1 : -r1;
}

// Shortest and longest number of days that m (> 0) months may span,
// over the reference starting dates of XML Schema's duration order.
void monthSpan(long long m, long long &minDays, long long &maxDays) {
    // One month from these dates lasts 30, 28, 31 and 31 days, so m = 1 gives the span 28 to 31.
    static constexpr int kStarts[4][3] = {{1696, 9, 1}, {1697, 2, 1}, {1903, 3, 1}, {1903, 7, 1}};
    minDays = std::numeric_limits<long long>::max();
    maxDays = std::numeric_limits<long long>::min();
    for (const auto &s : kStarts) {
        // Months are counted from 0 so that division carries into the year: September plus 5 is 8
        // + 5 = 13, which is February of the next year.
        long long total = s[1] - 1 + m;
        long long y = s[0] + total / 12;
        int mo = static_cast<int>(total % 12) + 1;
        long long span = daysFromCivil(y, mo, s[2]) - daysFromCivil(s[0], s[1], s[2]);
        if (span < minDays) minDays = span;
        if (span > maxDays) maxDays = span;
    }
}

// Months have no fixed length in days, so the month difference is turned into a range of seconds
// and the order is definite only if the whole range lies on one side of zero.
int compareDurations(const xmlSchemaVal *x, const xmlSchemaVal *y) {
    long long dm = static_cast<long long>(x->u.duration.months) - y->u.duration.months;
    // Days count as exactly 86400 seconds, so they combine with the seconds into one difference.
    double ds = static_cast<double>(x->u.duration.days - y->u.duration.days) * 86400.0 +
                (x->u.duration.seconds - y->u.duration.seconds);
    if (dm == 0) {
        if (ds < 0) return -1;
        if (ds > 0) return 1;
        return 0;
    }
    // A month difference beyond this bound is reported as -2, not as a missing order.
    if (dm > 70409303 || dm < -70409303) return -2;
    long long lo, hi;
    // One month against 30 days gives -2 to +1 days, so the result is 2. Against 27 days the range
    // is +1 to +4 days, so the month is longer.
    monthSpan(dm > 0 ? dm : -dm, lo, hi);
    double low, high;
    if (dm > 0) {
        low = static_cast<double>(lo) * 86400.0 + ds;
        high = static_cast<double>(hi) * 86400.0 + ds;
    } else {
        // For a negative month difference the longest span gives the lowest bound, so the two ends
        // change places.
        low = -static_cast<double>(hi) * 86400.0 + ds;
        high = -static_cast<double>(lo) * 86400.0 + ds;
    }
    if (low > 0) return 1;
    if (high < 0) return -1;
    // Equality across different month counts needs a span that is the same from all four starts,
    // such as 4800 months against 146097 days.
    if (low == 0 && high == 0) return 0;
    return 2;
}

// Whitespace handling assumed by xmlSchemaCompareValues when the caller names none; types outside
// the string family do not use it in the comparison.
int defaultWhitespace(int t) {
    if (t == XML_XSD_STRING || t == XML_XSD_ANYSIMPLETYPE) return XML_XSD_WHITESPACE_PRESERVE;
    if (t == XML_XSD_NORMSTRING) return XML_XSD_WHITESPACE_REPLACE;
    return XML_XSD_WHITESPACE_COLLAPSE;
}

// Picks the comparison by type family. The results are -1, 0 and 1 for an order, 2 for values of
// one family that are unequal or undecided without an order, and -2 when they cannot be compared.
// Members of one family mix freely, so a decimal can be compared with a byte.
int compareValues(const xmlSchemaVal *x, int xws, const xmlSchemaVal *y, int yws) {
    if (!x || !y) return -2;
    int xt = x->type, yt = y->type;
    if (isStringFamily(xt)) {
        if (isStringFamily(yt)) return compareStrings(x->text, xws, y->text, yws);
        return -2;
    }
    if (isDecimalFamily(xt)) return isDecimalFamily(yt) ? compareDecimals(x, y) : -2;
    if (xt == XML_XSD_FLOAT || xt == XML_XSD_DOUBLE) {
        if (yt != XML_XSD_FLOAT && yt != XML_XSD_DOUBLE) return -2;
        // Both sides are widened to double without rounding. A float and a double parsed from the
        // same text can still differ, as 0.1 does, because the float was rounded earlier.
        double a = xt == XML_XSD_FLOAT ? x->u.floatValue : x->u.doubleValue;
        double b = yt == XML_XSD_FLOAT ? y->u.floatValue : y->u.doubleValue;
        return compareDoubles(a, b);
    }
    if (xt == XML_XSD_BOOLEAN) {
        if (yt != XML_XSD_BOOLEAN) return -2;
        return x->u.booleanValue == y->u.booleanValue ? 0 : (x->u.booleanValue ? 1 : -1);
    }
    if (xt == XML_XSD_QNAME || xt == XML_XSD_NOTATION) {
        if (yt != xt) return -2;
        // Names have no order, so the result is 0 or 2. The two types do not mix: a QName against
        // a NOTATION was rejected above with -2.
        return xmlStrEqual(x->localName, y->localName) && xmlStrEqual(x->namespaceName, y->namespaceName)
                   ? 0 : 2;
    }
    if (xt == XML_XSD_HEXBINARY || xt == XML_XSD_BASE64BINARY) {
        if (yt != xt) return -2;
        size_t a = x->text ? std::strlen(reinterpret_cast<const char *>(x->text)) : 0;
        size_t b = y->text ? std::strlen(reinterpret_cast<const char *>(y->text)) : 0;
        // Compares the stored text, not the decoded bytes: the shorter text comes first, and equal
        // lengths are decided byte by byte.
        if (a != b) return a > b ? 1 : -1;
        int c = a ? std::memcmp(x->text, y->text, a) : 0;
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (xt == XML_XSD_DURATION) return yt == XML_XSD_DURATION ? compareDurations(x, y) : -2;
    if (isDateFamily(xt)) return isDateFamily(yt) ? compareDates(x, y) : -2;
    if (isListType(xt) || isListType(yt)) unimplemented(__FILE__, __LINE__);
    return -2;
}

}  // namespace

extern "C" int xmlSchemaCompareValues(xmlSchemaValPtr x, xmlSchemaValPtr y) {
    // Needed before the call, because the arguments read both types. The variant with explicit
    // whitespace leaves the null check to compareValues.
    if (!x || !y) return -2;
    return compareValues(x, defaultWhitespace(x->type), y, defaultWhitespace(y->type));
}

extern "C" int xmlSchemaCompareValuesWhtsp(xmlSchemaValPtr x, xmlSchemaWhitespaceValueType xws,
                                           xmlSchemaValPtr y, xmlSchemaWhitespaceValueType yws) {
    return compareValues(x, xws, y, yws);
}

// ---------------------------------------------------------------------------
// Facets.

extern "C" unsigned long xmlSchemaGetFacetValueAsULong(xmlSchemaFacetPtr facet) {
    // The result 0 covers a real zero as well as a missing, fractional or negative value.
    // checkLength and the digit facets therefore check the facet value before they rely on this
    // number.
    unsigned long r = 0;
    if (!facet || !facet->val || !decimalToULong(facet->val, &r)) return 0;
    return r;
}

namespace {

// Number of characters after collapsing whitespace.
unsigned long collapsedLength(const xmlChar *s) {
    WsReader r(s, XML_XSD_WHITESPACE_COLLAPSE);
    unsigned long n = 0;
    for (int c; (c = r.next()) != 0;)
        if ((c & 0xC0) != 0x80) n++;
    return n;
}

// Same count over the text as written, blanks included. Null counts as 0.
unsigned long charLength(const xmlChar *s) {
    unsigned long n = 0;
    for (; s && *s; s++)
        if ((*s & 0xC0) != 0x80) n++;
    return n;
}

// Length of a value for the length facets; false when the type has no
// length (the facet passes).
int valueLength(int valType, const xmlChar *value, const xmlSchemaVal *val, int ws, unsigned long *len) {
    switch (valType) {
    case XML_XSD_HEXBINARY:
    case XML_XSD_BASE64BINARY:
        // Binary length counts decoded octets, which the text does not show directly, so the count
        // kept in the parsed value is needed.
        if (!val) return -1;
        *len = val->u.byteCount;
        return 0;
    case XML_XSD_QNAME:
    case XML_XSD_NOTATION:
        return 1;
    case XML_XSD_TOKEN: case XML_XSD_LANGUAGE: case XML_XSD_NMTOKEN: case XML_XSD_NAME:
    case XML_XSD_NCNAME: case XML_XSD_ID: case XML_XSD_IDREF: case XML_XSD_ENTITY:
    case XML_XSD_ANYURI:
        *len = collapsedLength(value);
        return 0;
    // Replace swaps blanks one for one and so leaves the length alone; collapse is the one mode
    // that needs the other count. An unknown mode counts the text as written.
    case XML_XSD_STRING:
        *len = ws == XML_XSD_WHITESPACE_COLLAPSE ? collapsedLength(value) : charLength(value);
        return 0;
    // The default is the opposite of XML_XSD_STRING: an unknown mode counts the collapsed text.
    case XML_XSD_NORMSTRING:
        *len = (ws == XML_XSD_WHITESPACE_PRESERVE || ws == XML_XSD_WHITESPACE_REPLACE) ? charLength(value)
                                                                                      : collapsedLength(value);
        return 0;
    default:
        *len = 0;
        return 0;
    }
}

// Guards the conversion to unsigned long: a facet value with fraction digits is refused here
// instead of turning into a limit of 0.
bool facetIsIntegral(const xmlSchemaFacet *facet) {
    return facet->val && isDecimalFamily(facet->val->type) && facet->val->u.decimal.fractionDigits == 0;
}

// Returns 0 when the facet holds, a positive error code when it fails, and -1 for a wrong facet
// kind, an unusable facet value or a missing binary value.
int checkLength(xmlSchemaFacetPtr facet, int valType, const xmlChar *value, xmlSchemaValPtr val,
                unsigned long *length, int ws) {
    if (!facet) return -1;
    if (facet->type != XML_XSD_KIND_FACET_LENGTH && facet->type != XML_XSD_KIND_FACET_MINLENGTH &&
        facet->type != XML_XSD_KIND_FACET_MAXLENGTH)
        return -1;
    if (!facetIsIntegral(facet)) return -1;
    unsigned long len = 0;
    int r = valueLength(valType, value, val, ws, &len);
    if (r < 0) return -1;
    // For QName and NOTATION the facet passes and *length is left as it was.
    if (r > 0) return 0;
    // Stored before the comparison, so the caller gets the actual length on failure too, for
    // instance for its message.
    if (length) *length = len;
    unsigned long want = xmlSchemaGetFacetValueAsULong(facet);
    switch (facet->type) {
    case XML_XSD_KIND_FACET_LENGTH: return len != want ? 1830 : 0;
    case XML_XSD_KIND_FACET_MINLENGTH: return len < want ? 1831 : 0;
    default: return len > want ? 1832 : 0;
    }
}

// The text a pattern is matched against.
const xmlChar *patternText(const xmlChar *value, const xmlSchemaVal *val) {
    if (val && isStringFamily(val->type) && val->text) return val->text;
    return value ? value : reinterpret_cast<const xmlChar *>("");
}

// Common core of the facet checks: 0 when the facet holds, a positive error code when it does not,
// -1 when the check cannot be made. fws belongs to the facet's value, ws to the value under test.
int validateFacet(xmlSchemaFacetPtr facet, int fws, int valType, const xmlChar *value,
                  xmlSchemaValPtr val, int ws) {
    if (!facet) return -1;
    switch (facet->type) {
    case XML_XSD_KIND_FACET_PATTERN: {
        if (!facet->regexp) return -1;
        int r = xmlRegexpExec(facet->regexp, patternText(value, val));
        if (r == 1) return 0;
        if (r == 0) return 1839;
        // Results other than match and no match are handed on unchanged, so a failure of the
        // matcher is not mistaken for a mismatch.
        return r;
    }
    case XML_XSD_KIND_FACET_MININCLUSIVE: case XML_XSD_KIND_FACET_MINEXCLUSIVE:
    case XML_XSD_KIND_FACET_MAXINCLUSIVE: case XML_XSD_KIND_FACET_MAXEXCLUSIVE: {
        if (!val || !facet->val) return -1;
        // The tested value is on the left, so 1 means that it lies above the bound.
        int c = compareValues(val, ws, facet->val, fws);
        if (c == -2) return -1;
        switch (facet->type) {
        // The accepted results are listed one by one, so 2, no definite order, fails all four
        // bounds. A local dateTime too close to a bound with a timezone is rejected for this
        // reason.
        case XML_XSD_KIND_FACET_MININCLUSIVE: return c == 0 || c == 1 ? 0 : 1833;
        case XML_XSD_KIND_FACET_MINEXCLUSIVE: return c == 1 ? 0 : 1835;
        case XML_XSD_KIND_FACET_MAXINCLUSIVE: return c == -1 || c == 0 ? 0 : 1834;
        default: return c == -1 ? 0 : 1836;
        }
    }
    case XML_XSD_KIND_FACET_TOTALDIGITS:
    case XML_XSD_KIND_FACET_FRACTIONDIGITS: {
        // The limit itself must be typed as a non-negative or positive integer, which rules out a
        // fractional or negative limit before the conversion below.
        if (!facet->val || (facet->val->type != XML_XSD_NNINTEGER && facet->val->type != XML_XSD_PINTEGER))
            return -1;
        if (!val || !isDecimalFamily(val->type)) return -1;
        unsigned long limit = xmlSchemaGetFacetValueAsULong(facet);
        if (facet->type == XML_XSD_KIND_FACET_TOTALDIGITS)
            return val->u.decimal.totalDigits > limit ? 1837 : 0;
        return val->u.decimal.fractionDigits > limit ? 1838 : 0;
    }
    case XML_XSD_KIND_FACET_ENUMERATION:
        // By value, 1.0 matches 1; by text it does not. The comparison by value needs both parsed
        // values and both whitespace modes. Unlike the bounds, types that cannot be compared give
        // a plain mismatch here, not -1.
        if (fws != XML_XSD_WHITESPACE_UNKNOWN && ws != XML_XSD_WHITESPACE_UNKNOWN && val && facet->val)
            return compareValues(facet->val, fws, val, ws) == 0 ? 0 : 1840;
        return xmlStrEqual(facet->value, value) ? 0 : 1840;
    case XML_XSD_KIND_FACET_LENGTH: case XML_XSD_KIND_FACET_MINLENGTH: case XML_XSD_KIND_FACET_MAXLENGTH:
        return checkLength(facet, valType, value, val, nullptr, ws);
    case XML_XSD_KIND_FACET_WHITESPACE:
        // Whitespace handling changes how text is read and rejects nothing, so this facet passes.
        return 0;
    default:
        return -1;
    }
}

}  // namespace

// The built-in number a type's values have: its own, or its nearest
// built-in ancestor's for a derived type.
static int valueTypeOf(xmlSchemaTypePtr t) {
    // The step limit ends the walk even if the base types form a cycle. 0 is returned when no
    // built-in type is found.
    for (int n = 0; t && n < 10000; n++, t = t->baseType)
        if (t->type == XML_XSD_KIND_BASIC) return t->builtInType;
    return 0;
}

extern "C" int xmlSchemaValidateFacet(xmlSchemaTypePtr base, xmlSchemaFacetPtr facet,
                                      const xmlChar *value, xmlSchemaValPtr val) {
    if (!base || !facet) return -1;
    // Both modes are unknown on this path, so an enumeration is compared as exact text, even when
    // parsed values are present.
    return validateFacet(facet, XML_XSD_WHITESPACE_UNKNOWN, valueTypeOf(base), value, val,
                         XML_XSD_WHITESPACE_UNKNOWN);
}

extern "C" int xmlSchemaValidateFacetWhtsp(xmlSchemaFacetPtr facet, xmlSchemaWhitespaceValueType fws,
                                           xmlSchemaValType valType, const xmlChar *value,
                                           xmlSchemaValPtr val, xmlSchemaWhitespaceValueType ws) {
    return validateFacet(facet, fws, valType, value, val, ws);
}

extern "C" int xmlSchemaValidateLengthFacet(xmlSchemaTypePtr type, xmlSchemaFacetPtr facet,
                                            const xmlChar *value, xmlSchemaValPtr val,
                                            unsigned long *length) {
    if (!type) return -1;
    // The unknown mode makes a string count as written and a normalizedString count collapsed, see
    // valueLength.
    return checkLength(facet, valueTypeOf(type), value, val, length, XML_XSD_WHITESPACE_UNKNOWN);
}

extern "C" int xmlSchemaValidateLengthFacetWhtsp(xmlSchemaFacetPtr facet, xmlSchemaValType valType,
                                                 const xmlChar *value, xmlSchemaValPtr val,
                                                 unsigned long *length, xmlSchemaWhitespaceValueType ws) {
    return checkLength(facet, valType, value, val, length, ws);
}

// For list types the caller counts the items and passes the number in, so the text parameter is
// ignored. The error codes are the same as in checkLength.
extern "C" int xmlSchemaValidateListSimpleTypeFacet(xmlSchemaFacetPtr facet, const xmlChar *,
                                                    unsigned long actualLen,
                                                    unsigned long *expectedLen) {
    if (!facet) return -1;
    unsigned long want = xmlSchemaGetFacetValueAsULong(facet);
    int code;
    switch (facet->type) {
    case XML_XSD_KIND_FACET_LENGTH: code = actualLen != want ? 1830 : 0; break;
    case XML_XSD_KIND_FACET_MINLENGTH: code = actualLen < want ? 1831 : 0; break;
    case XML_XSD_KIND_FACET_MAXLENGTH: code = actualLen > want ? 1832 : 0; break;
    default: return -1;
    }
    // Written only on failure; after a passing check *expectedLen keeps its old contents.
    if (code && expectedLen) *expectedLen = want;
    return code;
}

// ---------------------------------------------------------------------------
// Canonical text.

namespace {

// A small text builder over the hooks.
class Text {
public:
    // Releases the text if it was not handed over, so early returns need no cleanup.
    ~Text() {
        if (buf_) xmlFree(buf_);
    }
    bool add(const char *s, size_t n) {
        // Failure is sticky: after one failed allocation the later calls do nothing and take()
        // returns null. This lets the canon functions ignore the result of single calls and check
        // once at the end.
        if (!ok_) return false;
        // The extra byte keeps room for the terminator, so the buffer is a valid C string after
        // each successful call. Doubling the needed size keeps the number of reallocations low.
        if (len_ + n + 1 > cap_) {
            size_t cap = (len_ + n + 1) * 2;
            auto *p = static_cast<char *>(xmlRealloc(buf_, cap));
            // buf_ still points to the old block here, which the destructor frees.
            if (!p) return ok_ = false;
            buf_ = p;
            cap_ = cap;
        }
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
        buf_[len_] = 0;
        return true;
    }
    bool add(const char *s) { return add(s, std::strlen(s)); }
    bool add(const xmlChar *s) { return add(reinterpret_cast<const char *>(s)); }
    // Unsigned decimal with at least `width` digits.
    bool num(unsigned long long v, int width = 1) {
        char b[32];
        auto r = std::to_chars(b, b + sizeof(b), v);
        int n = static_cast<int>(r.ptr - b);
        // Pads with zeros on the left: 7 with width 2 gives "07". Longer numbers are not cut.
        for (int i = n; i < width; i++) add("0", 1);
        return add(b, static_cast<size_t>(n));
    }
    // Seconds: `width` integer digits (0: as many as needed) and the
    // shortest plain fraction that reads back the same, never an exponent.
    bool seconds(double s, int width) {
        double ip = std::floor(s);
        num(static_cast<unsigned long long>(ip), width);
        double frac = s - ip;
        if (frac <= 0) return ok_;
        char b[400];
        // The fraction is cut out of the text of s itself. Printing s - ip would expose rounding
        // noise: for 1.1 the difference is about 0.10000000000000009, while s prints as "1.1" and
        // leaves ".1".
        auto r = std::to_chars(b, b + sizeof(b), s, std::chars_format::fixed);
        if (r.ec != std::errc()) return ok_;
        const char *dot = static_cast<const char *>(std::memchr(b, '.', static_cast<size_t>(r.ptr - b)));
        if (!dot) return ok_;
        return add(dot, static_cast<size_t>(r.ptr - dot));
    }
    bool ok() const { return ok_; }
    // Hands the buffer to the caller, who frees it with xmlFree. Call it last, since length and
    // capacity are not reset for another use.
    xmlChar *take() {
        if (!ok_) return nullptr;
        // Nothing was added, so a block is allocated for the terminator; the caller gets an empty
        // string, and null keeps meaning failure.
        if (!buf_) add("", 0);
        char *p = buf_;
        buf_ = nullptr;
        return reinterpret_cast<xmlChar *>(p);
    }

private:
    char *buf_ = nullptr;
    size_t len_ = 0, cap_ = 0;
    bool ok_ = true;
};

void canonDecimal(const xmlSchemaVal *v, Text &t, bool integer) {
    // Handled first because zero has no digits to place. It also drops the sign, so -0 is written
    // without a minus.
    if (decimalIsZero(v)) {
        t.add(integer ? "0" : "0.0");
        return;
    }
    if (v->u.decimal.negative) t.add("-");
    char d[25];
    int n = decimalDigits(v, d);
    int f = integer ? 0 : static_cast<int>(v->u.decimal.fractionDigits);
    // For -12.5 the digits are "125" with one fraction digit, so ip is 2 and the text is "-12",
    // ".", "5". For 0.05 ip is -1, which calls for "0", ".", one filling zero and then "5".
    int ip = n - f;
    if (ip > 0) {
        t.add(d, static_cast<size_t>(ip));
    } else if (!integer) {
        t.add("0");
    }
    if (integer) return;
    t.add(".");
    // A decimal keeps at least one fraction digit, so 5 is written "5.0".
    if (f == 0) {
        t.add("0");
        return;
    }
    for (int i = ip; i < 0; i++) t.add("0");
    t.add(d + (ip > 0 ? ip : 0), static_cast<size_t>(ip > 0 ? f : n));
}

// Date and time fields, converted to UTC when the value has a timezone
// (and midnight written 24:00:00 moved to the next day).
struct Civil {
    long long year;
    int month, day, hour, minute;
    double second;
};

Civil normalizedCivil(const xmlSchemaVal *v) {
    Civil c{v->u.date.year, static_cast<int>(v->u.date.month), static_cast<int>(v->u.date.day),
            static_cast<int>(v->u.date.hour), static_cast<int>(v->u.date.minute), v->u.date.second};
    bool hasDate = v->type == XML_XSD_DATE || v->type == XML_XSD_DATETIME;
    long long tz = v->u.date.hasTimezone ? v->u.date.timezoneMinutes : 0;
    // A value already in UTC, or without a timezone, is returned as given unless its hour is 24.
    if (tz == 0 && c.hour != 24) return c;
    // For a time without a date the day number is 0 and the day carry is dropped, so 23:30 at
    // -05:00 wraps to 04:30.
    long long base = hasDate ? daysFromCivil(c.year, c.month, c.day) : 0;
    long long minutes = base * 1440 + c.hour * 60LL + c.minute - tz;
    // Rounds down for negative minutes too, which keeps rem within 0 to 1439. 02:00 at +05:00 is
    // -180 minutes, so days is -1, rem is 1260 and the hour 21. Seconds are untouched because
    // offsets are whole minutes.
    long long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    long long rem = minutes - days * 1440;
    c.hour = static_cast<int>(rem / 60);
    c.minute = static_cast<int>(rem % 60);
    if (hasDate) {
        long long y;
        int m, d;
        civilFromDays(days, y, m, d);
        c.year = y;
        c.month = m;
        c.day = d;
    }
    return c;
}

// hh:mm:ss with two integer digits of seconds and a plain fraction.
void canonTimeOfDay(const Civil &c, Text &t) {
    t.num(static_cast<unsigned>(c.hour), 2);
    t.add(":");
    t.num(static_cast<unsigned>(c.minute), 2);
    t.add(":");
    t.seconds(c.second, 2);
}

// The timezone of a gYear, gMonth, gDay and the like: no full date and time
// to convert, so the offset stays as it was given ("Z" for zero).
void canonOffset(const xmlSchemaVal *v, Text &t) {
    if (!v->u.date.hasTimezone) return;
    int tz = v->u.date.timezoneMinutes;
    if (tz == 0) {
        t.add("Z");
        return;
    }
    t.add(tz < 0 ? "-" : "+");
    // Made positive after the sign is written, since division and remainder of a negative number
    // would both be negative: -330 is written "-05:30".
    if (tz < 0) tz = -tz;
    t.num(static_cast<unsigned>(tz / 60), 2);
    t.add(":");
    t.num(static_cast<unsigned>(tz % 60), 2);
}

void canonYear(long long y, Text &t) {
    // The sign is written apart so that the four digits of padding count digits alone: -44 gives
    // "-0044".
    if (y < 0) {
        t.add("-");
        y = -y;
    }
    t.num(static_cast<unsigned long long>(y), 4);
}

// Writes all fields, zeros included, with a single minus sign in front. It expects months, days
// and seconds to share one sign, because their magnitudes are written without one. 14 months, 1
// day and 90061.5 seconds give "P1Y2M2DT1H1M1.5S".
void canonDuration(const xmlSchemaVal *v, Text &t) {
    long months = v->u.duration.months, days = v->u.duration.days;
    double secs = v->u.duration.seconds;
    if (months < 0 || secs < 0 || days < 0) t.add("-");
    unsigned long long am = static_cast<unsigned long long>(months < 0 ? -months : months);
    unsigned long long ad = static_cast<unsigned long long>(days < 0 ? -days : days);
    double as = std::fabs(secs);
    unsigned long long whole = static_cast<unsigned long long>(std::floor(as));
    double frac = as - std::floor(as);
    t.add("P");
    t.num(am / 12);
    t.add("Y");
    t.num(am % 12);
    t.add("M");
    // Full days within the seconds move to the day field, but days are not turned into months, as
    // a month has no fixed length.
    t.num(ad + whole / 86400);
    t.add("DT");
    t.num(whole % 86400 / 3600);
    t.add("H");
    t.num(whole % 3600 / 60);
    t.add("M");
    t.seconds(static_cast<double>(whole % 60) + frac, 1);
    t.add("S");
}

void canonFloating(double d, Text &t) {
    if (std::isnan(d)) {
        t.add("NaN");
        return;
    }
    if (std::isinf(d)) {
        t.add(d < 0 ? "-INF" : "INF");
        return;
    }
    char b[64];
    // Scientific notation with 14 digits after the point, so 1.5 gives "1.50000000000000e+00".
    // Infinity and NaN were handled above because Schema spells them differently from the C++
    // library.
    auto r = std::to_chars(b, b + sizeof(b), d, std::chars_format::scientific, 14);
    t.add(b, static_cast<size_t>(r.ptr - b));
}

xmlChar *collapsedCopy(const xmlChar *s) {
    if (!s) return xmlStrdup(reinterpret_cast<const xmlChar *>(""));
    xmlChar *c = xmlSchemaCollapseString(s);
    // A null result falls back to a plain copy, so the caller gets a string of its own to free, or
    // null if that copy fails as well. replacedCopy follows the same pattern.
    return c ? c : xmlStrdup(s);
}

xmlChar *replacedCopy(const xmlChar *s) {
    if (!s) return xmlStrdup(reinterpret_cast<const xmlChar *>(""));
    xmlChar *c = xmlSchemaWhiteSpaceReplace(s);
    return c ? c : xmlStrdup(s);
}

// Returns 0 with a newly allocated string in *out, 1 for types without a canonical form here, and
// -1 when memory runs out. The caller owns *out in the first two cases.
int canonValue(const xmlSchemaVal *v, xmlChar **out) {
    Text t;
    switch (v->type) {
    case XML_XSD_STRING:
        *out = xmlStrdup(v->text ? v->text : reinterpret_cast<const xmlChar *>(""));
        return *out ? 0 : -1;
    case XML_XSD_NORMSTRING:
        *out = replacedCopy(v->text);
        return *out ? 0 : -1;
    case XML_XSD_HEXBINARY: case XML_XSD_BASE64BINARY:
        *out = xmlStrdup(v->text ? v->text : reinterpret_cast<const xmlChar *>(""));
        return *out ? 0 : -1;
    case XML_XSD_TOKEN: case XML_XSD_LANGUAGE: case XML_XSD_NMTOKEN: case XML_XSD_NAME:
    case XML_XSD_NCNAME: case XML_XSD_ID: case XML_XSD_IDREF: case XML_XSD_ENTITY:
    case XML_XSD_ANYURI:
        *out = collapsedCopy(v->text);
        return *out ? 0 : -1;
    case XML_XSD_NOTATION:
        *out = collapsedCopy(v->localName);
        return *out ? 0 : -1;
    case XML_XSD_QNAME:
        // The namespace is written in braces before the local name, as in "{ns}name"; without a
        // namespace the local name stands alone.
        if (v->namespaceName) {
            t.add("{");
            t.add(v->namespaceName);
            t.add("}");
        }
        t.add(v->localName ? v->localName : reinterpret_cast<const xmlChar *>(""));
        break;
    case XML_XSD_DECIMAL:
        canonDecimal(v, t, false);
        break;
    case XML_XSD_INTEGER: case XML_XSD_NPINTEGER: case XML_XSD_NINTEGER: case XML_XSD_NNINTEGER:
    case XML_XSD_PINTEGER: case XML_XSD_INT: case XML_XSD_UINT: case XML_XSD_LONG:
    case XML_XSD_ULONG: case XML_XSD_SHORT: case XML_XSD_USHORT: case XML_XSD_BYTE:
    case XML_XSD_UBYTE:
        canonDecimal(v, t, true);
        break;
    case XML_XSD_TIME:
        canonTimeOfDay(normalizedCivil(v), t);
        // normalizedCivil has moved the time to UTC, so the suffix is "Z" whatever the offset was.
        // Without a timezone nothing was moved and no suffix is written.
        if (v->u.date.hasTimezone) t.add("Z");
        break;
    case XML_XSD_GDAY:
        t.add("---");
        t.num(v->u.date.day, 2);
        canonOffset(v, t);
        break;
    case XML_XSD_GMONTH:
        t.add("--");
        t.num(v->u.date.month, 2);
        canonOffset(v, t);
        break;
    case XML_XSD_GMONTHDAY:
        t.add("--");
        t.num(v->u.date.month, 2);
        t.add("-");
        t.num(v->u.date.day, 2);
        canonOffset(v, t);
        break;
    case XML_XSD_GYEAR:
        canonYear(v->u.date.year, t);
        canonOffset(v, t);
        break;
    case XML_XSD_GYEARMONTH:
        canonYear(v->u.date.year, t);
        t.add("-");
        t.num(v->u.date.month, 2);
        canonOffset(v, t);
        break;
    case XML_XSD_DATE:
    case XML_XSD_DATETIME: {
        Civil c = normalizedCivil(v);
        canonYear(c.year, t);
        t.add("-");
        t.num(static_cast<unsigned>(c.month), 2);
        t.add("-");
        t.num(static_cast<unsigned>(c.day), 2);
        if (v->type == XML_XSD_DATETIME) {
            t.add("T");
            canonTimeOfDay(c, t);
        }
        if (v->u.date.hasTimezone) t.add("Z");
        break;
    }
    case XML_XSD_DURATION:
        canonDuration(v, t);
        break;
    case XML_XSD_FLOAT:
        canonFloating(v->u.floatValue, t);
        break;
    case XML_XSD_DOUBLE:
        canonFloating(v->u.doubleValue, t);
        break;
    case XML_XSD_BOOLEAN:
        t.add(v->u.booleanValue ? "true" : "false");
        break;
    // Lists and anySimpleType, among others, end here. The placeholder is allocated as well, so it
    // is freed like a real result.
    default:
        *out = xmlStrdup(reinterpret_cast<const xmlChar *>("???"));
        return 1;
    }
    *out = t.take();
    return *out ? 0 : -1;
}

}  // namespace

// Clears *retValue before checking val, so it is null after an error rather than left over. The
// string belongs to the caller, although its type is const.
extern "C" int xmlSchemaGetCanonValue(xmlSchemaValPtr val, const xmlChar **retValue) {
    if (!retValue) return -1;
    *retValue = nullptr;
    if (!val) return -1;
    xmlChar *out = nullptr;
    int r = canonValue(val, &out);
    *retValue = out;
    return r;
}

extern "C" int xmlSchemaGetCanonValueWhtsp(xmlSchemaValPtr val, const xmlChar **retValue,
                                           xmlSchemaWhitespaceValueType ws) {
    if (!retValue) return -1;
    *retValue = nullptr;
    // The range test relies on the order of the whitespace constants, with REPLACE between
    // PRESERVE and COLLAPSE.
    if (!val || ws < XML_XSD_WHITESPACE_PRESERVE || ws > XML_XSD_WHITESPACE_COLLAPSE) return -1;
    // The requested mode matters for these two types alone; the others have one canonical text and
    // go to the general function below. A normalizedString has its blanks replaced even when
    // PRESERVE is asked for.
    if (val->type == XML_XSD_STRING || val->type == XML_XSD_NORMSTRING) {
        xmlChar *out;
        if (ws == XML_XSD_WHITESPACE_COLLAPSE) out = collapsedCopy(val->text);
        else if (ws == XML_XSD_WHITESPACE_REPLACE) out = replacedCopy(val->text);
        else if (val->type == XML_XSD_NORMSTRING) out = replacedCopy(val->text);
        else out = xmlStrdup(val->text ? val->text : reinterpret_cast<const xmlChar *>(""));
        *retValue = out;
        return out ? 0 : -1;
    }
    return xmlSchemaGetCanonValue(val, retValue);
}
