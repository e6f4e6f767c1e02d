// The value stack, the argument functions extension writers use, the core
// registration table and the core functions that need only the stack and
// the conversions.
#include <ostrel/xpath.h>

#include <cmath>
#include <iterator>

#include "core/util.hpp"
#include "xpath/xpath_functions.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {
// Keeps the XPath value stack and runs core functions on it. valuePush and valuePop hold the slot
// array, valueCount and the top pointer ctxt->value in step, and the pop functions take typed
// values off the stack for extension code. A core function checks its arity and the caller's frame
// first, then pops its arguments or rewrites the top object, and leaves its result on top; after
// an error it returns early. The table at the end ties XPath names to the functions, and
// xmlXPathRegisterAllFunctions installs it in a context.
constexpr int kMaxStack = 1000000;
}  // namespace

// ---- the stack --------------------------------------------------------------

// The stack owns what it is given, also when it cannot take it: the object
// is released then, so a function's result never leaks.
int valuePush(xmlXPathParserContextPtr ctxt, xmlXPathObjectPtr value) {
    // Without a parser context there is no evaluation context to release the object to, so it is
    // freed outright.
    if (!ctxt) {
        xmlXPathFreeObject(value);
        return -1;
    }
    // A null value is taken as a failed allocation, so a caller may push a constructor's result
    // unchecked and test ctxt->error afterwards.
    if (!value) {
        ctxt->error = XML_XPATH_ERR_MEMORY;
        return -1;
    }
    if (ctxt->valueCount >= ctxt->valueCapacity) {
        // The limit is tested only when the array is full. Capacity runs 10, 20, 40 and so on to
        // 655360, still below kMaxStack, then to 1310720, where the next growth is refused.
        if (ctxt->valueCapacity >= kMaxStack) {
            errMemory(ctxt->context, "XPath stack depth limit reached\n");
            ctxt->error = XML_XPATH_ERR_MEMORY;
            releaseObject(ctxt->context, value);
            return -1;
        }
        int cap = ctxt->valueCapacity ? ctxt->valueCapacity * 2 : 10;
        // The result goes to p first: when xmlRealloc fails, the old array stays valid and
        // ctxt->values must keep pointing to it.
        auto *p = static_cast<xmlXPathObjectPtr *>(
            xmlRealloc(ctxt->values, cap * sizeof(xmlXPathObjectPtr)));
        if (!p) {
            errMemory(ctxt->context, "pushing value\n");
            ctxt->error = XML_XPATH_ERR_MEMORY;
            releaseObject(ctxt->context, value);
            return -1;
        }
        ctxt->values = p;
        ctxt->valueCapacity = cap;
    }
    ctxt->values[ctxt->valueCount] = value;
    // The functions below test and change the top object through ctxt->value, so it must follow
    // each change of valueCount.
    ctxt->value = value;
    // Returns the index of the new slot, so the first push gives 0 and only a negative result
    // means failure.
    return ctxt->valueCount++;
}

xmlXPathObjectPtr valuePop(xmlXPathParserContextPtr ctxt) {
    // An empty stack gives null without raising an error; callers that need a value raise their
    // own.
    if (!ctxt || ctxt->valueCount <= 0) return nullptr;
    // Slots below valueFrame belong to the caller of the running function. With valueFrame 3 and
    // valueCount 3 the function has used up its own values, and one more pop is a stack error.
    if (ctxt->valueCount <= ctxt->valueFrame) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_STACK);
        return nullptr;
    }
    xmlXPathObjectPtr ret = ctxt->values[--ctxt->valueCount];
    // The slot is cleared and ctxt->value moves to the new top, or to null, because the object now
    // belongs to the caller.
    ctxt->values[ctxt->valueCount] = nullptr;
    ctxt->value = ctxt->valueCount ? ctxt->values[ctxt->valueCount - 1] : nullptr;
    return ret;
}

// ---- argument functions ---------------------------------------------------------

namespace {
// Pops the top object and reads a value from it; fallback (and an invalid
// operand error) when the stack is empty.
template <typename T, typename Read>
T popValue(xmlXPathParserContextPtr ctxt, T fallback, Read read) {
    // valuePop accepts a null context, so that case and the empty stack share the branch below.
    xmlXPathObjectPtr obj = valuePop(ctxt);
    if (!obj) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_OPERAND);
        return fallback;
    }
    // The object is released right after this call, so what read returns must not point into it.
    T ret = read(obj);
    releaseObject(ctxOf(ctxt), obj);
    return ret;
}
}  // namespace

// Uses boolValue directly for a boolean and converts other types. The fallback 0 looks like a real
// false, so a caller tells them apart by ctxt->error.
int xmlXPathPopBoolean(xmlXPathParserContextPtr ctxt) {
    return popValue(ctxt, 0, [](xmlXPathObjectPtr o) {
        return o->type == XML_XPATH_BOOLEAN ? o->boolValue : xmlXPathCastToBoolean(o);
    });
}

// The fallback 0.0 is also a possible result, so here too ctxt->error has to be checked.
double xmlXPathPopNumber(xmlXPathParserContextPtr ctxt) {
    return popValue(ctxt, 0.0, [](xmlXPathObjectPtr o) {
        return o->type == XML_XPATH_NUMBER ? o->numberValue : xmlXPathCastToNumber(o);
    });
}

xmlChar *xmlXPathPopString(xmlXPathParserContextPtr ctxt) {
    return popValue(ctxt, static_cast<xmlChar *>(nullptr), [ctxt](xmlXPathObjectPtr o) {
        // A string object that holds a null stringValue takes the cast below instead of handing
        // null to the caller.
        if (o->type == XML_XPATH_STRING && o->stringValue) {
            xmlChar *s = o->stringValue;  // taken over rather than copied
            // Cleared so that releasing the object does not free the text the caller now owns.
            o->stringValue = nullptr;
            return s;
        }
        xmlChar *s = xmlXPathCastToString(o);
        if (!s) xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
        return s;
    });
}

xmlNodeSetPtr xmlXPathPopNodeSet(xmlXPathParserContextPtr ctxt) {
    if (!ctxt) return nullptr;
    if (!ctxt->value) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_OPERAND);
        return nullptr;
    }
    // The type is checked before popping, so an object of the wrong type stays on the stack.
    if (ctxt->value->type != XML_XPATH_NODESET && ctxt->value->type != XML_XPATH_VALUE_TREE) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_TYPE);
        return nullptr;
    }
    xmlXPathObjectPtr obj = valuePop(ctxt);
    if (!obj) return nullptr;
    xmlNodeSetPtr ret = obj->nodeSet;
    // Detached before the release, which would otherwise take the set along; the caller becomes
    // its owner.
    obj->nodeSet = nullptr;
    releaseObject(ctxt->context, obj);
    return ret;
}

void *xmlXPathPopExternal(xmlXPathParserContextPtr ctxt) {
    if (!ctxt) {
        xmlXPathErr(nullptr, XML_XPATH_ERR_INVALID_OPERAND);
        return nullptr;
    }
    if (!ctxt->value) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_OPERAND);
        return nullptr;
    }
    // As in xmlXPathPopNodeSet, a wrong type is reported with the object left in place.
    if (ctxt->value->type != XML_XPATH_USER) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_TYPE);
        return nullptr;
    }
    xmlXPathObjectPtr obj = valuePop(ctxt);
    if (!obj) return nullptr;
    void *ret = obj->user;
    releaseObject(ctxt->context, obj);
    return ret;
}

// ---- core functions ----------------------------------------------------------------

void xmlXPathLastFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 0)) return;
    // A negative contextSize is an error, while 0 is a valid answer and is pushed.
    if (!ctxt->context || ctxt->context->contextSize < 0) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_CONTEXT_SIZE);
        return;
    }
    pushNumber(ctxt, ctxt->context->contextSize);
}

void xmlXPathPositionFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 0)) return;
    // Position follows the same rule as last(): below zero there is no position to report.
    if (!ctxt->context || ctxt->context->proximityPosition < 0) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_CONTEXT_POSITION);
        return;
    }
    pushNumber(ctxt, ctxt->context->proximityPosition);
}

void xmlXPathCountFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 1) || !topIsNodeSet(ctxt)) return;
    // checkArity has shown that a value lies above the frame, so this pop cannot return null.
    xmlXPathObjectPtr cur = valuePop(ctxt);
    // An object without a set counts as 0. The count is read before the release, since the set
    // goes with the object.
    int n = cur->nodeSet ? cur->nodeSet->nodeCount : 0;
    releaseObject(ctxt->context, cur);
    pushNumber(ctxt, n);
}

void xmlXPathBooleanFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 1)) return;
    xmlXPathObjectPtr cur = valuePop(ctxt);
    if (!cur) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_OPERAND);
        return;
    }
    int b = xmlXPathCastToBoolean(cur);
    releaseObject(ctxt->context, cur);
    push(ctxt, cacheNewBoolean(ctxt->context, b));
}

void xmlXPathNotFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 1)) return;
    // Another type is first replaced on the stack by its boolean; the 1 passed on meets the arity
    // check there.
    if (ctxt->value && ctxt->value->type != XML_XPATH_BOOLEAN) xmlXPathBooleanFunction(ctxt, 1);
    // A failed conversion may leave some other object on top, or none, so the error and the type
    // are checked before the object is changed.
    if (ctxt->error || !checkTop(ctxt, XML_XPATH_BOOLEAN)) return;
    // Flips the top object itself, which saves a pop, an allocation and a push.
    ctxt->value->boolValue = !ctxt->value->boolValue;
}

void xmlXPathTrueFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 0)) return;
    push(ctxt, cacheNewBoolean(ctxt->context, 1));
}

void xmlXPathFalseFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 0)) return;
    push(ctxt, cacheNewBoolean(ctxt->context, 0));
}

void xmlXPathNumberFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!ctxt) return;
    if (nargs == 0) {
        // With no arguments the stack may stand exactly at the frame, so only a count below it is
        // an error.
        if (ctxt->valueCount < ctxt->valueFrame) {
            xmlXPathErr(ctxt, XML_XPATH_ERR_STACK);
            return;
        }
        // Without a context node the result stays 0 rather than NaN.
        double x = 0;
        if (ctxt->context && ctxt->context->node) {
            xmlChar *s = contextNodeString(ctxt);
            if (!s) {
                xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
                return;
            }
            x = xmlXPathStringEvalNumber(s);
            xmlFree(s);
        }
        pushNumber(ctxt, x);
        return;
    }
    if (!checkArity(ctxt, nargs, 1)) return;
    xmlXPathObjectPtr cur = valuePop(ctxt);
    double x = xmlXPathCastToNumber(cur);
    releaseObject(ctxt->context, cur);
    pushNumber(ctxt, x);
}

void xmlXPathStringFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!ctxt) return;
    if (nargs == 0) {
        xmlChar *s = contextNodeString(ctxt);
        if (!s) {
            xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
            return;
        }
        push(ctxt, cacheWrapString(ctxt->context, s));
        return;
    }
    if (!checkArity(ctxt, nargs, 1)) return;
    xmlXPathObjectPtr cur = valuePop(ctxt);
    if (!cur) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_INVALID_OPERAND);
        return;
    }
    if (cur->type == XML_XPATH_STRING) {
        // The object returns to the slot it has just left, so this push never needs to grow the
        // array.
        valuePush(ctxt, cur);
        return;
    }
    xmlChar *s = xmlXPathCastToString(cur);
    releaseObject(ctxt->context, cur);
    if (!s) {
        xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
        return;
    }
    push(ctxt, cacheWrapString(ctxt->context, s));
}

void xmlXPathStringLengthFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!ctxt) return;
    if (nargs == 0) {
        // Without a context node the length is 0, and no string is built to find that out.
        if (!ctxt->context || !ctxt->context->node) {
            pushNumber(ctxt, 0);
            return;
        }
        xmlChar *s = contextNodeString(ctxt);
        if (!s) {
            xmlXPathErr(ctxt, XML_XPATH_ERR_MEMORY);
            return;
        }
        // Counts characters, not bytes: a text of one two-byte UTF-8 character has length 1.
        int n = xmlUTF8Strlen(s);
        xmlFree(s);
        pushNumber(ctxt, n);
        return;
    }
    if (!checkArity(ctxt, nargs, 1)) return;
    // Goes through string() in place, so the number 12.5 becomes "12.5" and has length 4.
    if (ctxt->value && ctxt->value->type != XML_XPATH_STRING) xmlXPathStringFunction(ctxt, 1);
    if (ctxt->error || !checkTop(ctxt, XML_XPATH_STRING)) return;
    xmlXPathObjectPtr cur = valuePop(ctxt);
    int n = xmlUTF8Strlen(cur->stringValue);
    releaseObject(ctxt->context, cur);
    pushNumber(ctxt, n);
}

void xmlXPathSumFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!checkArity(ctxt, nargs, 1) || !topIsNodeSet(ctxt)) return;
    xmlXPathObjectPtr cur = valuePop(ctxt);
    double sum = 0;
    // A missing or empty set leaves the sum at 0.
    if (xmlNodeSetPtr set = cur->nodeSet) {
        const int n = set->nodeCount;
        for (int i = 0; i < n; ++i) {
            // The nodes are far apart in memory: fetch a few ahead, and the
            // first child of those fetched earlier.
            if (i + 16 < n) __builtin_prefetch(set->nodes[i + 16]);
            // Node 24 is itself fetched at i = 8 and its children pointer is read here at i = 16,
            // by when the node should have arrived. The bounds tests keep both look-aheads inside
            // the array.
            if (i + 8 < n) __builtin_prefetch(set->nodes[i + 8]->children);
            // A node whose text is not a number gives NaN, and one NaN makes the whole sum NaN.
            sum += xmlXPathCastNodeToNumber(set->nodes[i]);
        }
    }
    releaseObject(ctxt->context, cur);
    pushNumber(ctxt, sum);
}

// floor(), ceiling() and round() work on the top object in place.
static bool numberArgument(xmlXPathParserContextPtr ctxt, int nargs) {
    // Once this function returns true, ctxt->value is a number object that the caller may
    // overwrite.
    if (!checkArity(ctxt, nargs, 1)) return false;
    castTopToNumber(ctxt);
    return !ctxt->error && checkTop(ctxt, XML_XPATH_NUMBER);
}

void xmlXPathFloorFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!numberArgument(ctxt, nargs)) return;
    // NaN and the infinities pass through std::floor unchanged, so they need no case of their own.
    ctxt->value->numberValue = std::floor(ctxt->value->numberValue);
}

void xmlXPathCeilingFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!numberArgument(ctxt, nargs)) return;
    // A value between -1 and 0, such as -0.5, becomes negative zero here, as std::ceil keeps the
    // sign.
    ctxt->value->numberValue = std::ceil(ctxt->value->numberValue);
}

void xmlXPathRoundFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (!numberArgument(ctxt, nargs)) return;
    double x = ctxt->value->numberValue;
    // These values are their own result; leaving early keeps them out of the subtraction below.
    if (std::isnan(x) || std::isinf(x)) return;
    // This range rounds to zero but keeps the sign, so -0.2 gives negative zero. It also settles
    // the largest double below 0.5, which adding 0.5 and taking the floor would turn into 1.
    if (x >= -0.5 && x < 0.5) {
        ctxt->value->numberValue = std::copysign(0.0, x);
        return;
    }
    double f = std::floor(x);
    // Halves go towards positive infinity: 2.5 has floor 2 and fraction 0.5 and gives 3, while
    // -2.5 has floor -3 and fraction 0.5 and gives -2.
    ctxt->value->numberValue = x - f >= 0.5 ? f + 1 : f;
}

// ---- registration ---------------------------------------------------------------------

namespace {
// One row of the core table; a null uri registers the name without a namespace.
struct CoreEntry {
    const char *name;
    xmlXPathFunction fn;
    const char *uri;
};

// Used by the escape-uri row alone, so an expression must call that function through a prefix
// bound to this URI.
constexpr const char kXQueryFunctions[] = "http://www.w3.org/2002/08/xquery-functions";

// The core table in registration order.
constexpr CoreEntry kCoreFunctions[] = {
    {"boolean", xmlXPathBooleanFunction, nullptr},
    {"ceiling", xmlXPathCeilingFunction, nullptr},
    {"count", xmlXPathCountFunction, nullptr},
    {"concat", xmlXPathConcatFunction, nullptr},
    {"contains", xmlXPathContainsFunction, nullptr},
    {"id", xmlXPathIdFunction, nullptr},
    {"false", xmlXPathFalseFunction, nullptr},
    {"floor", xmlXPathFloorFunction, nullptr},
    {"last", xmlXPathLastFunction, nullptr},
    {"lang", xmlXPathLangFunction, nullptr},
    {"local-name", xmlXPathLocalNameFunction, nullptr},
    {"not", xmlXPathNotFunction, nullptr},
    {"name", nameFunction, nullptr},
    {"namespace-uri", xmlXPathNamespaceURIFunction, nullptr},
    {"normalize-space", xmlXPathNormalizeFunction, nullptr},
    {"number", xmlXPathNumberFunction, nullptr},
    {"position", xmlXPathPositionFunction, nullptr},
    {"round", xmlXPathRoundFunction, nullptr},
    {"string", xmlXPathStringFunction, nullptr},
    {"string-length", xmlXPathStringLengthFunction, nullptr},
    {"starts-with", xmlXPathStartsWithFunction, nullptr},
    {"substring", xmlXPathSubstringFunction, nullptr},
    {"substring-before", xmlXPathSubstringBeforeFunction, nullptr},
    {"substring-after", xmlXPathSubstringAfterFunction, nullptr},
    {"sum", xmlXPathSumFunction, nullptr},
    {"true", xmlXPathTrueFunction, nullptr},
    {"translate", xmlXPathTranslateFunction, nullptr},
    {"escape-uri", escapeUriFunction, kXQueryFunctions},
};
}  // namespace

namespace ostrel::xpath {
// Taken from the table's size, so a new row needs no change here.
int coreFunctionCount() { return static_cast<int>(std::size(kCoreFunctions)); }
}  // namespace ostrel::xpath

// Registers the rows one after another in table order; the value returned is that of the last
// call.
int xmlXPathRegisterAllFunctions(xmlXPathContextPtr ctxt) {
    int ret = -1;
    for (const CoreEntry &e : kCoreFunctions)
        ret = xmlXPathRegisterFuncNS(ctxt, reinterpret_cast<const xmlChar *>(e.name),
                                     reinterpret_cast<const xmlChar *>(e.uri), e.fn);
    return ret;
}
