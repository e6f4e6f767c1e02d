// XPath values: the special numbers, the object constructors, release and
// copy, and every conversion between the value types with the XPath
// number formatting and parsing rules.
#include <ostrel/xpath.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/error.hpp"
#include "core/init_seams.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"
#include "xpath/xpath_internal.hpp"

// Constant-initialized, so the values are right even in a program that
// never initializes the library; xmlXPathInit stores them again.
double xmlXPathNAN = std::numeric_limits<double>::quiet_NaN();
double xmlXPathPINF = std::numeric_limits<double>::infinity();
double xmlXPathNINF = -std::numeric_limits<double>::infinity();

namespace ostrel::seam {
void initXPath() { xmlXPathInit(); }
}  // namespace ostrel::seam

namespace ostrel::xpath {

// With a context, the failure goes into that context's error record and then to its own receiver,
// if set. Without one it goes through the general raising path. The constructors and the copy
// below have no context at hand and pass null.
void errMemory(xmlXPathContextPtr ctxt, const char *what) {
    if (ctxt) {
        char buf[200];
        if (what)
            std::snprintf(buf, sizeof buf, "Memory allocation failed : %s\n", what);
        else
            std::snprintf(buf, sizeof buf, "Memory allocation failed\n");
        // The old record is cleared before the fields below are filled one by one, so nothing from
        // an earlier error remains in it.
        xmlResetError(&ctxt->lastError);
        ctxt->lastError.domain = XML_DOMAIN_XPATH;
        ctxt->lastError.code = XML_ERR_NO_MEMORY;
        ctxt->lastError.level = XML_LEVEL_FATAL;
        // The record outlives this call while buf does not, so it gets a heap copy of the text.
        ctxt->lastError.message = dupCStr(buf);
        if (ctxt->error) ctxt->error(ctxt->userData, &ctxt->lastError);
        return;
    }
    if (what)
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_XPATH,
                        XML_ERR_NO_MEMORY, XML_LEVEL_FATAL, nullptr, 0, what, nullptr, nullptr, 0,
                        0, "Memory allocation failed : %s\n", what);
    else
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_XPATH,
                        XML_ERR_NO_MEMORY, XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr,
                        0, 0, "Memory allocation failed\n");
}

// Number to text.  std::to_chars is exact and ignores the locale, so the
// digits are those printf gives in the C locale whatever the host program
// selected.
size_t formatNumber(double x, char *buf, size_t size) {
    // Copies the terminator too but returns the length without it. It does not consult size, so
    // the caller's buffer must hold at least ten bytes, enough for "-Infinity".
    auto put = [&](const char *s) {
        size_t n = std::strlen(s);
        std::memcpy(buf, s, n + 1);
        return n;
    };
    if (std::isnan(x)) return put("NaN");
    if (std::isinf(x)) return put(x > 0 ? "Infinity" : "-Infinity");
    // Negative zero compares equal to zero, so it also prints as "0" with no sign.
    if (x == 0) return put("0");
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. Both bounds are exclusive: 1500000000 prints in plain digits here, while
    // 2147483647 falls through and comes out as "2.147483647e+09".
    if (x > -2147483648.0 && x < 2147483647.0 && x == static_cast<double>(static_cast<int>(x))) {
        // One byte is held back for the terminator, which to_chars does not write.
        auto r = std::to_chars(buf, buf + size - 1, static_cast<int>(x));
        *r.ptr = 0;
        return static_cast<size_t>(r.ptr - buf);
    }
    double a = std::fabs(x);
    char *end;
    char *fracEnd;
    if (a > 1e9 || a < 1e-5) {
        // Scientific with 14 fraction digits and at least two exponent
        // digits, as "%.14e".
        auto r = std::to_chars(buf, buf + size - 1, x, std::chars_format::scientific, 14);
        end = r.ptr;
        // Marks where the exponent starts, so that trimming touches only the fraction:
        // 1234567890.5 is first written as "1.23456789050000e+09" and ends as "1.2345678905e+09".
        fracEnd = static_cast<char *>(std::memchr(buf, 'e', static_cast<size_t>(end - buf)));
    } else {
        int k = static_cast<int>(std::log10(a));  // truncated toward zero
        // Chooses the decimals so that about 15 significant digits come out. For 123.456, k is 2
        // and prec 12, giving "123.456000000000", later trimmed to "123.456". For 0.001234, k is
        // -2 and prec 17, because the leading zeros of the fraction do not count as significant.
        // The sum 0.1 + 0.2 has k 0 and prec 15, which rounds away its binary error and leaves
        // "0.3".
        int prec = k >= 1 ? 14 - k : 15 - k;
        auto r = std::to_chars(buf, buf + size - 1, x, std::chars_format::fixed, prec);
        end = r.ptr;
        fracEnd = end;
    }
    // Trim zeros at the end of the fraction, then a point left alone, and
    // move the exponent part (if any) back behind what remains.
    char *p = fracEnd;
    if (std::memchr(buf, '.', static_cast<size_t>(fracEnd - buf))) {
        while (p > buf && p[-1] == '0') --p;
        if (p > buf && p[-1] == '.') --p;
    }
    size_t expLen = static_cast<size_t>(end - fracEnd);
    // Source and target can overlap, hence memmove. In the fixed form expLen is 0 and nothing
    // moves.
    std::memmove(p, fracEnd, expLen);
    p += expLen;
    *p = 0;
    return static_cast<size_t>(p - buf);
}

// Reads an unsigned number and leaves p just behind it; sign and surrounding blanks are the
// caller's business. On false, value is not written, and badPoint tells a point without digits
// from input that does not start a number at all.
bool scanNumber(const xmlChar *&p, double *value, bool *badPoint) {
    double v = 0;
    bool digits = false;
    *badPoint = false;
    while (*p >= '0' && *p <= '9') {
        // Accumulating in a double means a long run of digits loses precision or reaches infinity,
        // but cannot wrap around as an integer would.
        v = v * 10 + (*p - '0');
        digits = true;
        ++p;
    }
    if (*p == '.') {
        // A point needs a digit on at least one side: "5." and ".5" are accepted, "." is not.
        if (!digits && !(p[1] >= '0' && p[1] <= '9')) {
            *badPoint = true;
            return false;
        }
        ++p;
        int count = 0;
        // Zeros right after the point raise the scale but do not use up the twenty digits allowed
        // below. For "1.05", count is 1 after this loop and 2 after the next, so the fraction is 5
        // / 100.
        while (*p == '0') {
            ++count;
            ++p;
            digits = true;
        }
        double frac = 0;
        int used = 0;
        // Digits past the twentieth are skipped by the loop that follows: they no longer change
        // the value, but p must still end up behind them.
        while (*p >= '0' && *p <= '9' && used < 20) {
            frac = frac * 10 + (*p - '0');
            ++count;
            ++used;
            ++p;
            digits = true;
        }
        while (*p >= '0' && *p <= '9') ++p;
        if (frac != 0) v += frac / std::pow(10.0, count);
    }
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool neg = false;
        if (*p == '-') {
            neg = true;
            ++p;
        } else if (*p == '+') {
            ++p;
        }
        int e = 0;
        while (*p >= '0' && *p <= '9') {
            // Stops growing once e reaches a million, so e stays below ten million and cannot
            // overflow; the remaining digits are still consumed.
            if (e < 1000000) e = e * 10 + (*p - '0');
            ++p;
        }
        if (e) v *= std::pow(10.0, neg ? -e : e);
    }
    *value = v;
    return true;
}

// Releases a set together with the nodes it lists, which is right only for a set that owns them.
// xmlXPathFreeObject decides that by the object's boolValue.
void freeValueTree(xmlNodeSetPtr set) {
    if (!set) return;
    for (int i = 0; i < set->nodeCount; ++i) {
        xmlNodePtr n = set->nodes[i];
        if (!n) continue;
        // A namespace entry is an xmlNs stored under a node pointer, so it must not reach the node
        // release function.
        if (n->type == XML_NAMESPACE_DECL)
            xmlXPathNodeSetFreeNs(reinterpret_cast<xmlNsPtr>(n));
        else
            xmlFreeNodeList(n);
        set->nodes[i] = nullptr;
    }
    // The entries are already gone, so the set is emptied first and its own release finds nothing
    // left to look at.
    set->nodeCount = 0;
    xmlXPathFreeNodeSet(set);
}

}  // namespace ostrel::xpath

using namespace ostrel;
using ostrel::xpath::errMemory;

void xmlXPathInit(void) {
    xmlXPathNAN = std::numeric_limits<double>::quiet_NaN();
    xmlXPathPINF = std::numeric_limits<double>::infinity();
    xmlXPathNINF = -std::numeric_limits<double>::infinity();
}

int xmlXPathIsNaN(double val) { return std::isnan(val) ? 1 : 0; }

int xmlXPathIsInf(double val) {
    if (std::isinf(val)) return val > 0 ? 1 : -1;
    return 0;
}

// ---- constructors -------------------------------------------------------------

static xmlXPathObjectPtr newObject(xmlXPathObjectType type, const char *what) {
    // Zeroed memory matters beyond tidiness: a boolValue of 0 on a node-set object tells
    // xmlXPathFreeObject that the nodes belong to someone else.
    auto *obj = allocZeroed<xmlXPathObject>();
    if (!obj) {
        errMemory(nullptr, what);
        return nullptr;
    }
    obj->type = type;
    return obj;
}

xmlXPathObjectPtr xmlXPathNewNodeSet(xmlNodePtr val) {
    xmlXPathObjectPtr obj = newObject(XML_XPATH_NODESET, "creating nodeset\n");
    if (!obj) return nullptr;
    obj->nodeSet = xmlXPathNodeSetCreate(val);
    if (!obj->nodeSet) {
        xmlFree(obj);
        return nullptr;
    }
    return obj;
}

xmlXPathObjectPtr xmlXPathNewValueTree(xmlNodePtr val) {
    xmlXPathObjectPtr obj = newObject(XML_XPATH_VALUE_TREE, "creating result value tree\n");
    if (!obj) return nullptr;
    // Marks the nodes as owned by this object, so releasing it frees val as well. If construction
    // fails, val has not been freed and stays with the caller.
    obj->boolValue = 1;
    obj->user = val;
    obj->nodeSet = xmlXPathNodeSetCreate(val);
    if (!obj->nodeSet) {
        xmlFree(obj);
        return nullptr;
    }
    return obj;
}

// Builds a new set from the entries of val, which is not consumed. A null val gives null, but a
// set without a node array gives an object with an empty set.
xmlXPathObjectPtr xmlXPathNewNodeSetList(xmlNodeSetPtr val) {
    if (!val) return nullptr;
    xmlXPathObjectPtr obj = xmlXPathNewNodeSet(nullptr);
    if (!obj || !val->nodes) return obj;
    for (int i = 0; i < val->nodeCount; ++i)
        if (xmlXPathNodeSetAddUnique(obj->nodeSet, val->nodes[i]) < 0) break;
    return obj;
}

// The wrappers own what they are given, also when they fail.
xmlXPathObjectPtr xmlXPathWrapNodeSet(xmlNodeSetPtr val) {
    xmlXPathObjectPtr obj = newObject(XML_XPATH_NODESET, "creating node set object\n");
    if (obj)
        obj->nodeSet = val;
    else
        xmlXPathFreeNodeSet(val);
    return obj;
}

xmlXPathObjectPtr xmlXPathNewFloat(double val) {
    xmlXPathObjectPtr obj = newObject(XML_XPATH_NUMBER, "creating float object\n");
    if (obj) obj->numberValue = val;
    return obj;
}

xmlXPathObjectPtr xmlXPathNewBoolean(int val) {
    xmlXPathObjectPtr obj = newObject(XML_XPATH_BOOLEAN, "creating boolean object\n");
    // Stores exactly 0 or 1, whatever nonzero value came in.
    if (obj) obj->boolValue = val != 0;
    return obj;
}

xmlXPathObjectPtr xmlXPathNewString(const xmlChar *val) {
    // Null is taken as the empty string, so a null copy can only mean that memory ran out.
    xmlChar *copy = dupStr(val ? val : reinterpret_cast<const xmlChar *>(""));
    if (!copy) {
        errMemory(nullptr, "creating string object\n");
        return nullptr;
    }
    xmlXPathObjectPtr obj = newObject(XML_XPATH_STRING, "creating string object\n");
    // newObject has already reported the failure; only the copy has to be given back.
    if (!obj) {
        xmlFree(copy);
        return nullptr;
    }
    obj->stringValue = copy;
    return obj;
}

xmlXPathObjectPtr xmlXPathNewCString(const char *val) {
    return xmlXPathNewString(reinterpret_cast<const xmlChar *>(val));
}

// Takes over val without copying it. A null val is kept as it is, and the casts below read it as
// an empty string.
xmlXPathObjectPtr xmlXPathWrapString(xmlChar *val) {
    xmlXPathObjectPtr obj = newObject(XML_XPATH_STRING, "creating string object\n");
    if (obj)
        obj->stringValue = val;
    else if (val)
        xmlFree(val);
    return obj;
}

xmlXPathObjectPtr xmlXPathWrapCString(char *val) {
    return xmlXPathWrapString(reinterpret_cast<xmlChar *>(val));
}

xmlXPathObjectPtr xmlXPathWrapExternal(void *val) {
    xmlXPathObjectPtr obj = newObject(XML_XPATH_USER, "creating user object\n");
    // Only the pointer is stored; xmlXPathFreeObject does not free what it points to.
    if (obj) obj->user = val;
    return obj;
}

// ---- release and copy -------------------------------------------------------------

void xmlXPathFreeObject(xmlXPathObjectPtr obj) {
    if (!obj) return;
    if (obj->type == XML_XPATH_NODESET || obj->type == XML_XPATH_VALUE_TREE) {
        // On these two types boolValue is an ownership flag, not a truth value: when set, the
        // nodes are freed along with the set, otherwise only the set is.
        if (obj->boolValue) {
            obj->type = XML_XPATH_VALUE_TREE;
            xpath::freeValueTree(obj->nodeSet);
        } else if (obj->nodeSet) {
            xmlXPathFreeNodeSet(obj->nodeSet);
        }
    } else if (obj->type == XML_XPATH_STRING) {
        if (obj->stringValue) xmlFree(obj->stringValue);
    }
    xmlFree(obj);
}

void xmlXPathFreeNodeSetList(xmlXPathObjectPtr obj) {
    // Frees the object alone; its node set stays alive for whoever still holds it.
    if (obj) xmlFree(obj);
}

xmlXPathObjectPtr xmlXPathObjectCopy(xmlXPathObjectPtr val) {
    if (!val) return nullptr;
    auto *ret = allocArray<xmlXPathObject>(1);
    if (!ret) {
        errMemory(nullptr, "copying object\n");
        return nullptr;
    }
    // The bitwise copy completes numbers and booleans, and makes a user object share its pointer
    // with the original. Node sets and strings need their own storage, which the switch supplies.
    std::memcpy(ret, val, sizeof *ret);
    switch (val->type) {
        case XML_XPATH_NODESET:
        case XML_XPATH_VALUE_TREE:
            // The copied set lists the same nodes as the original. Clearing the flag keeps them
            // from being freed twice when both objects are released.
            ret->boolValue = 0;
            ret->nodeSet = xmlXPathNodeSetMerge(nullptr, val->nodeSet);
            if (!ret->nodeSet) {
                xmlFree(ret);
                return nullptr;
            }
            break;
        case XML_XPATH_STRING:
            ret->stringValue = dupStr(val->stringValue);
            // A null source string gives a null copy, which is no failure.
            if (val->stringValue && !ret->stringValue) {
                errMemory(nullptr, "copying object\n");
                xmlFree(ret);
                return nullptr;
            }
            break;
        case XML_XPATH_UNDEFINED:
            genericPrintf("xmlXPathObjectCopy: unsupported type %d\n", static_cast<int>(val->type));
            break;
        default:
            break;
    }
    return ret;
}

// ---- casts ----------------------------------------------------------------------

static void unimplemented(int line) {
    // The file name is the one of this helper, so the line passed in must come from the same file.
    genericPrintf("Unimplemented block at %s:%d\n", __FILE__, line);
}

// Allocated even though it is empty, because callers free every string they get from the casts.
static xmlChar *emptyString() { return dupBytes("", 0); }

int xmlXPathCastNodeSetToBoolean(xmlNodeSetPtr ns) { return ns && ns->nodeCount != 0; }

// Only emptiness counts: "false" and "0" are both true.
int xmlXPathCastStringToBoolean(const xmlChar *val) { return val && *val; }

// NaN needs its own test, since it compares unequal to zero and would otherwise count as true.
int xmlXPathCastNumberToBoolean(double val) { return !(std::isnan(val) || val == 0.0); }

double xmlXPathCastBooleanToNumber(int val) { return val ? 1.0 : 0.0; }

xmlChar *xmlXPathCastBooleanToString(int val) {
    return dupStr(reinterpret_cast<const xmlChar *>(val ? "true" : "false"));
}

// Accepts blanks, an optional minus, a number and blanks again, and nothing else: " -12.5 " gives
// -12.5, while "+5" and "12 3" give NaN. An empty string is NaN for want of a digit, but a null
// pointer is 0.
double xmlXPathStringEvalNumber(const xmlChar *str) {
    if (!str) return 0;
    const xmlChar *p = str;
    while (isBlankByte(*p)) ++p;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    // XPath's Number needs a digit: "-", "-." and the like are NaN (a lone
    // minus sign is not negative zero).
    double v;
    bool badPoint;
    if (!xpath::scanNumber(p, &v, &badPoint)) return xmlXPathNAN;
    while (isBlankByte(*p)) ++p;
    if (*p) return xmlXPathNAN;
    return neg ? -v : v;
}

double xmlXPathCastStringToNumber(const xmlChar *val) { return xmlXPathStringEvalNumber(val); }

xmlChar *xmlXPathCastNumberToString(double val) {
    char buf[100];
    size_t n = xpath::formatNumber(val, buf, sizeof buf);
    return dupBytes(buf, n);
}

xmlChar *xmlXPathCastNodeToString(xmlNodePtr node) {
    bool failed = false;
    // A null result has two meanings that failed tells apart: a node without a value becomes an
    // empty string, while an allocation failure is passed on as null.
    xmlChar *s = xpath::stringValue(node, &failed);
    if (s || failed) return s;
    return emptyString();
}

xmlChar *xmlXPathCastNodeSetToString(xmlNodeSetPtr ns) {
    if (!ns || ns->nodeCount == 0 || !ns->nodes) return emptyString();
    // The string value of a set is that of its first node in document order, so the set is sorted
    // first. This reorders the caller's set in place.
    if (ns->nodeCount > 1) xmlXPathNodeSetSort(ns);
    return xmlXPathCastNodeToString(ns->nodes[0]);
}

double xmlXPathCastNodeToNumber(xmlNodePtr node) {
    if (!node) return xmlXPathNAN;
    // The common case, such as an element with a single text child, is parsed straight from the
    // tree without allocating. Null here means the value has to be assembled, which the code below
    // does.
    if (const xmlChar *v = xpath::borrowedValue(node)) return xmlXPathStringEvalNumber(v);
    xmlChar *s = xmlXPathCastNodeToString(node);
    if (!s) return xmlXPathNAN;
    double r = xmlXPathStringEvalNumber(s);
    xmlFree(s);
    return r;
}

double xmlXPathCastNodeSetToNumber(xmlNodeSetPtr ns) {
    if (!ns) return xmlXPathNAN;
    // An empty set becomes an empty string and therefore NaN. As in the string cast, a set of
    // several nodes gets sorted.
    xmlChar *s = xmlXPathCastNodeSetToString(ns);
    if (!s) return xmlXPathNAN;
    double r = xmlXPathStringEvalNumber(s);
    xmlFree(s);
    return r;
}

int xmlXPathCastToBoolean(xmlXPathObjectPtr val) {
    if (!val) return 0;
    switch (val->type) {
        case XML_XPATH_NODESET:
        case XML_XPATH_VALUE_TREE: return xmlXPathCastNodeSetToBoolean(val->nodeSet);
        case XML_XPATH_BOOLEAN: return val->boolValue;
        case XML_XPATH_NUMBER: return xmlXPathCastNumberToBoolean(val->numberValue);
        case XML_XPATH_STRING: return xmlXPathCastStringToBoolean(val->stringValue);
        case XML_XPATH_USER: unimplemented(__LINE__); return 0;
        default: return 0;
    }
}

double xmlXPathCastToNumber(xmlXPathObjectPtr val) {
    if (!val) return xmlXPathNAN;
    switch (val->type) {
        case XML_XPATH_NODESET:
        case XML_XPATH_VALUE_TREE: return xmlXPathCastNodeSetToNumber(val->nodeSet);
        case XML_XPATH_BOOLEAN: return xmlXPathCastBooleanToNumber(val->boolValue);
        case XML_XPATH_NUMBER: return val->numberValue;
        case XML_XPATH_STRING: return xmlXPathCastStringToNumber(val->stringValue);
        case XML_XPATH_USER: unimplemented(__LINE__); return xmlXPathNAN;
        default: return xmlXPathNAN;
    }
}

// The result is a fresh string that the caller must free, also for string objects, where it is
// independent of val. Null means that allocation failed, not that the value is empty.
xmlChar *xmlXPathCastToString(xmlXPathObjectPtr val) {
    if (!val) return emptyString();
    switch (val->type) {
        case XML_XPATH_NODESET:
        case XML_XPATH_VALUE_TREE: return xmlXPathCastNodeSetToString(val->nodeSet);
        case XML_XPATH_BOOLEAN: return xmlXPathCastBooleanToString(val->boolValue);
        case XML_XPATH_NUMBER: return xmlXPathCastNumberToString(val->numberValue);
        case XML_XPATH_STRING:
            return dupStr(val->stringValue ? val->stringValue
                                           : reinterpret_cast<const xmlChar *>(""));
        case XML_XPATH_USER: unimplemented(__LINE__); return emptyString();
        default: return emptyString();
    }
}

// ---- converts (consume their argument) -------------------------------------------

xmlXPathObjectPtr xmlXPathConvertBoolean(xmlXPathObjectPtr val) {
    if (!val) return xmlXPathNewBoolean(0);
    // An object already of the right type is returned itself. Callers must therefore carry on with
    // the returned pointer and never free val on their own.
    if (val->type == XML_XPATH_BOOLEAN) return val;
    xmlXPathObjectPtr ret = xmlXPathNewBoolean(xmlXPathCastToBoolean(val));
    xmlXPathFreeObject(val);
    return ret;
}

xmlXPathObjectPtr xmlXPathConvertNumber(xmlXPathObjectPtr val) {
    // A null object converts to 0 here, whereas xmlXPathCastToNumber gives NaN for null.
    if (!val) return xmlXPathNewFloat(0.0);
    if (val->type == XML_XPATH_NUMBER) return val;
    xmlXPathObjectPtr ret = xmlXPathNewFloat(xmlXPathCastToNumber(val));
    xmlXPathFreeObject(val);
    return ret;
}

xmlXPathObjectPtr xmlXPathConvertString(xmlXPathObjectPtr val) {
    if (!val) return xmlXPathNewCString("");
    if (val->type == XML_XPATH_STRING) return val;
    xmlChar *res = xmlXPathCastToString(val);
    // val can go now because res does not point into it. It is released before res is checked, so
    // the argument is consumed on failure too.
    xmlXPathFreeObject(val);
    if (!res) {
        errMemory(nullptr, "creating string object\n");
        return nullptr;
    }
    // The wrapper takes over res without another copy and frees it if the object cannot be
    // allocated.
    return xmlXPathWrapString(res);
}
