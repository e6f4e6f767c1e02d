// Evaluation-time planning: which predicates cannot see the context
// position or size, so that "//x[p]" may walk the descendants once instead
// of the children of every node.  The compiled steps stay as compiled (the
// dump shows what was written); only the walk changes.
#include <ostrel/xpath.h>

#include <cstring>

#include "xpath/xpath_eval.hpp"

namespace ostrel::xpath {

namespace {

enum class Kind { NodeSet, Boolean, Number, String, Unknown };

struct CoreFunction {
    const char *name;
    xmlXPathFunction fn;
    Kind result;
};

// The core functions whose result depends on their arguments and the
// context node alone; position() and last() are left out on purpose, and so
// is every function that is not the library's own.
const CoreFunction kPure[] = {
    {"boolean", xmlXPathBooleanFunction, Kind::Boolean},
    {"not", xmlXPathNotFunction, Kind::Boolean},
    {"true", xmlXPathTrueFunction, Kind::Boolean},
    {"false", xmlXPathFalseFunction, Kind::Boolean},
    {"lang", xmlXPathLangFunction, Kind::Boolean},
    {"contains", xmlXPathContainsFunction, Kind::Boolean},
    {"starts-with", xmlXPathStartsWithFunction, Kind::Boolean},
    {"string", xmlXPathStringFunction, Kind::String},
    {"concat", xmlXPathConcatFunction, Kind::String},
    {"substring", xmlXPathSubstringFunction, Kind::String},
    {"substring-before", xmlXPathSubstringBeforeFunction, Kind::String},
    {"substring-after", xmlXPathSubstringAfterFunction, Kind::String},
    {"normalize-space", xmlXPathNormalizeFunction, Kind::String},
    {"translate", xmlXPathTranslateFunction, Kind::String},
    {"local-name", xmlXPathLocalNameFunction, Kind::String},
    {"namespace-uri", xmlXPathNamespaceURIFunction, Kind::String},
    {"count", xmlXPathCountFunction, Kind::Number},
    {"sum", xmlXPathSumFunction, Kind::Number},
    {"number", xmlXPathNumberFunction, Kind::Number},
    {"string-length", xmlXPathStringLengthFunction, Kind::Number},
    {"floor", xmlXPathFloorFunction, Kind::Number},
    {"ceiling", xmlXPathCeilingFunction, Kind::Number},
    {"round", xmlXPathRoundFunction, Kind::Number},
    {"id", xmlXPathIdFunction, Kind::NodeSet},
};

// The pure core function a call step resolves to in this context, or NULL
// (unknown name, a prefix, or a registration that replaced the core one).
const CoreFunction *pureCall(xmlXPathParserContextPtr p, const xmlXPathStep *s) {
    // A lookup hook is the caller's code: not called here, and may return
    // anything for a core name.
    if (s->value5 || p->context->functionLookup) return nullptr;
    auto *name = static_cast<const char *>(s->value4);
    if (!name) return nullptr;
    for (const CoreFunction &f : kPure) {
        if (std::strcmp(f.name, name) != 0) continue;
        xmlXPathFunction fn = xmlXPathFunctionLookup(p->context, reinterpret_cast<const xmlChar *>(name));
        return fn == f.fn ? &f : nullptr;
    }
    return nullptr;
}

class Planner {
public:
    explicit Planner(xmlXPathParserContextPtr p) : p_(p) {}

    // Whether the expression at op reads neither the context position nor
    // the context size, anywhere inside it.
    bool positionFree(int op, int depth = 0) {
        if (op < 0) return true;
        if (depth > 200 || op >= p_->comp->stepCount) return false;
        const xmlXPathStep *s = &p_->comp->steps[op];
        switch (s->op) {
            case XML_XPATH_OP_FUNCTION:
                if (!pureCall(p_, s)) return false;
                break;
            case XML_XPATH_OP_VARIABLE:
                // A lookup hook is the caller's code and may read anything.
                if (p_->context->variableLookup) return false;
                break;
            case XML_XPATH_OP_VALUE: return true;
            default: break;
        }
        return positionFree(s->ch1, depth + 1) && positionFree(s->ch2, depth + 1);
    }

    // The type the expression at op is sure to produce.
    Kind kindOf(int op, int depth = 0) {
        if (op < 0 || depth > 200 || op >= p_->comp->stepCount) return Kind::Unknown;
        const xmlXPathStep *s = &p_->comp->steps[op];
        switch (s->op) {
            case XML_XPATH_OP_AND:
            case XML_XPATH_OP_OR:
            case XML_XPATH_OP_EQUAL:
            case XML_XPATH_OP_CMP: return Kind::Boolean;
            case XML_XPATH_OP_PLUS:
            case XML_XPATH_OP_MULT: return Kind::Number;
            case XML_XPATH_OP_UNION:
            case XML_XPATH_OP_ROOT:
            case XML_XPATH_OP_NODE:
            case XML_XPATH_OP_COLLECT: return Kind::NodeSet;
            case XML_XPATH_OP_VALUE: {
                auto *v = static_cast<const xmlXPathObject *>(s->value4);
                if (!v) return Kind::Unknown;
                switch (v->type) {
                    case XML_XPATH_BOOLEAN: return Kind::Boolean;
                    case XML_XPATH_STRING: return Kind::String;
                    case XML_XPATH_NUMBER: return Kind::Number;
                    default: return Kind::Unknown;
                }
            }
            case XML_XPATH_OP_FUNCTION: {
                const CoreFunction *f = pureCall(p_, s);
                return f ? f->result : Kind::Unknown;
            }
            case XML_XPATH_OP_SORT: return kindOf(s->ch1, depth + 1);
            case XML_XPATH_OP_FILTER:
                return kindOf(s->ch1, depth + 1) == Kind::NodeSet ? Kind::NodeSet : Kind::Unknown;
            default: return Kind::Unknown;
        }
    }

private:
    xmlXPathParserContextPtr p_;
};

}  // namespace

ArgUse nodeSetArgUse(xmlXPathFunction fn) {
    if (fn == xmlXPathBooleanFunction || fn == xmlXPathNotFunction) return ArgUse::Existence;
    // Everything that converts its arguments to strings or numbers, or
    // names a node: the first node in document order decides.
    static const xmlXPathFunction kFirst[] = {
        xmlXPathStringFunction,        xmlXPathConcatFunction,          xmlXPathSubstringFunction,
        xmlXPathSubstringBeforeFunction, xmlXPathSubstringAfterFunction, xmlXPathNormalizeFunction,
        xmlXPathTranslateFunction,     xmlXPathLocalNameFunction,       xmlXPathNamespaceURIFunction,
        xmlXPathNumberFunction,        xmlXPathStringLengthFunction,    xmlXPathContainsFunction,
        xmlXPathStartsWithFunction,    xmlXPathFloorFunction,           xmlXPathCeilingFunction,
        xmlXPathRoundFunction,
    };
    for (xmlXPathFunction f : kFirst)
        if (f == fn) return ArgUse::FirstNode;
    return ArgUse::All;
}

bool predicatesIgnorePosition(xmlXPathParserContextPtr p, int pred) {
    Planner plan(p);
    for (int depth = 0; pred >= 0; ++depth) {
        if (depth > 200 || pred >= p->comp->stepCount) return false;
        const xmlXPathStep *s = &p->comp->steps[pred];
        // The evaluator takes the outermost as either, the earlier ones only
        // as predicates.
        if (s->op != XML_XPATH_OP_PREDICATE && (depth > 0 || s->op != XML_XPATH_OP_FILTER)) return false;
        // A number is compared with the position; anything unknown might be one.
        Kind k = plan.kindOf(s->ch2);
        if (k == Kind::Number || k == Kind::Unknown) return false;
        if (!plan.positionFree(s->ch2)) return false;
        pred = s->ch1;
    }
    return true;
}

}  // namespace ostrel::xpath
