// The XPath 1.0 compiler: a recursive-descent parser over the UTF-8 text
// that appends steps to a flat array, the error table and reporter, the
// "//" rewrite, and the streaming compilation of simple paths.
#include <ostrel/xpath.h>

#include <cstring>

#include "core/util.hpp"
#include "text/chars.hpp"
#include "xpath/xpath_compile.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {

// Turns XPath text into an array of steps that refer to their operands by index, or into a
// streaming pattern when the text is simple enough. The entry points try the pattern first and
// otherwise run the grammar, where a rule leaves the index of its result in comp->last for its
// caller to pick up. Failure travels through the parser context's error field, so rules test it
// before they go on. Once the whole text is consumed, the step tree is rewritten in place from its
// root. Strings and objects handed to a step belong to the compiled expression, which frees them
// or leaves them to its dictionary.
const char *const kMessages[] = {
    "Ok\n",
    "Number encoding\n",
    "Unfinished literal\n",
    "Start of literal\n",
    "Expected $ for variable reference\n",
    "Undefined variable\n",
    "Invalid predicate\n",
    "Invalid expression\n",
    "Missing closing curly brace\n",
    "Unregistered function\n",
    "Invalid operand\n",
    "Invalid type\n",
    "Invalid number of arguments\n",
    "Invalid context size\n",
    "Invalid context position\n",
    "Memory allocation error\n",
    "Syntax error\n",
    "Resource error\n",
    "Sub resource error\n",
    "Undefined namespace prefix\n",
    "Encoding error\n",
    "Char out of XML range\n",
    "Invalid or incomplete context\n",
    "Stack usage error\n",
    "Forbidden variable\n",
    "Operation limit exceeded\n",
    "Recursion limit exceeded\n",
    "?? Unknown error ??\n",
};
// Index of the last message, which doubles as the catch-all for codes outside the table. A message
// added to the table has to go before that entry, and this value has to move with it.
constexpr int kMaxErrorCode = 27;
// Parsing adds 10 per nested expression and the rewrite adds 1 per step, so from depth 0 the
// parser allows 500 nested expressions and the rewrite 5000 levels.
constexpr int kRecursionLimit = 5000;
// Counted in bytes of UTF-8, not in characters.
constexpr size_t kMaxNameLength = 50000;
// Tested before doubling, so the array can end up larger than this: from 10 steps it doubles up to
// 655360, then once more to 1310720, and only that size is refused further growth.
constexpr int kMaxStepCapacity = 1000000;

inline bool isDigit(xmlChar c) { return c >= '0' && c <= '9'; }

// The earlier editions' name rules, ':' only in a qualified name.
inline bool isNameStartChar(uint32_t c, bool qualified) {
    return isNameStartOldCp(c) && (qualified || c != ':');
}
inline bool isNameChar(uint32_t c, bool qualified) {
    return isNameOldCp(c) && (qualified || c != ':');
}

// Length of the name at p (an NCName, or a Name that may hold ':'), 0
// when there is none, -1 after raising an error.
long scanName(xmlXPathParserContextPtr pctxt, const xmlChar *p, bool qualified) {
    // Fast path: ASCII name characters ending at an ASCII delimiter.
    // The byte classes are set for ASCII bytes only.
    const uint8_t startBits = qualified ? kByteNameStart : kByteNcStart;
    const uint8_t nameBits = qualified ? kByteName : kByteNc;
    const xmlChar *q = p;
    if (charFlags(*q) & startBits) {
        ++q;
        while (charFlags(*q) & nameBits) ++q;
        // A byte of 0x80 or above may continue the name with a non-ASCII character, so the fast
        // result is dropped and the general reader starts again from p.
        if (*q < 0x80) {
            if (static_cast<size_t>(q - p) > kMaxNameLength) {
                xmlXPathErr(pctxt, XML_XPATH_ERR_EXPRESSION);
                return -1;
            }
            return q - p;
        }
    }
    // General reader, character by character.
    q = p;
    int len;
    int c = decodeUtf8(q, &len);
    if (c < 0) {
        xmlXPathErr(pctxt, XML_XPATH_ERR_ENCODING);
        return -1;
    }
    // End of text is no error here; the caller decides whether a name was required.
    if (c == 0) return 0;
    // Tested before the name rules, so that a character XML forbids is reported as such instead of
    // just ending the name.
    if (!isCharCp(static_cast<uint32_t>(c))) {
        xmlXPathErr(pctxt, XML_XPATH_ERR_INVALID_CHAR);
        return -1;
    }
    if (!isNameStartChar(static_cast<uint32_t>(c), qualified)) return 0;
    q += len;
    for (;;) {
        c = decodeUtf8(q, &len);
        if (c < 0) {
            xmlXPathErr(pctxt, XML_XPATH_ERR_ENCODING);
            return -1;
        }
        if (c == 0) break;
        if (!isCharCp(static_cast<uint32_t>(c))) {
            xmlXPathErr(pctxt, XML_XPATH_ERR_INVALID_CHAR);
            return -1;
        }
        if (!isNameChar(static_cast<uint32_t>(c), qualified)) break;
        q += len;
        // Checked inside the loop, so an overlong name is given up as soon as it passes the limit.
        if (static_cast<size_t>(q - p) > kMaxNameLength) {
            xmlXPathErr(pctxt, XML_XPATH_ERR_EXPRESSION);
            return -1;
        }
    }
    return q - p;
}

// Returns a copy the caller must free and moves the cursor only on success. NULL means either no
// name at the cursor or a raised error; callers tell the two apart by the context's error field.
xmlChar *readName(xmlXPathParserContextPtr pctxt, bool qualified) {
    if (!pctxt || !pctxt->cur) return nullptr;
    long n = scanName(pctxt, pctxt->cur, qualified);
    if (n <= 0) return nullptr;
    xmlChar *ret = dupBytes(pctxt->cur, static_cast<size_t>(n));
    if (!ret) {
        xmlXPathErr(pctxt, XML_XPATH_ERR_MEMORY);
        return nullptr;
    }
    pctxt->cur += n;
    return ret;
}

// Indexed by axis constant, so the order must match the XML_XPATH_AXIS_ values. Slot 0 is empty
// because 0 means "not an axis".
const char *const kAxisNames[] = {
    nullptr,           "ancestor",       "ancestor-or-self", "attribute", "child",
    "descendant",      "descendant-or-self", "following",    "following-sibling",
    "namespace",       "parent",         "preceding",        "preceding-sibling",
    "self",
};

int axisOf(const xmlChar *name) {
    for (int i = 1; i <= XML_XPATH_AXIS_SELF; ++i)
        if (std::strcmp(reinterpret_cast<const char *>(name), kAxisNames[i]) == 0) return i;
    return 0;
}

// ---- the compiler ---------------------------------------------------------

// The operator of a left-associative rule at the cursor: its length (0
// when none follows) and the step operands it gives.
struct Operator {
    // value and value2 go into the step unchanged, and their meaning depends on the rule: the
    // relational rule gives {2, 1, 0} for "<=".
    int len, value, value2;
};

// Borrows the parser context, its compiled expression and its XPath context, and frees none of
// them. The last two pointers are copied at construction, so p->comp must be in place before and
// must not be replaced during the parse. The cursor stays in the parser context, where the error
// reporter reads it.
class Compiler {
public:
    explicit Compiler(xmlXPathParserContextPtr p) : p_(p), comp_(p->comp), ctxt_(p->context) {}

    void expr(bool sort);
    void optimize(int op);

private:
    xmlChar cur() const { return *p_->cur; }
    // Looking ahead is in bounds only if the bytes before it are not the terminating zero, so
    // callers test the current byte first.
    xmlChar nxt(int i) const { return p_->cur[i]; }
    // Does not look for the end of the text; callers advance only over bytes they have already
    // matched.
    void next(int n = 1) { p_->cur += n; }
    void blanks() {
        while (isBlankByte(*p_->cur)) ++p_->cur;
    }
    bool failed() const { return p_->error != 0; }
    void fail(int code) { xmlXPathErr(p_, code); }
    // With an XPath context its own counter is used, so depth already counted there leaves less
    // room for this expression.
    int &depth() { return ctxt_ ? ctxt_->depth : localDepth_; }

    // Appends a step taking value4/value5 (object for op 11, else
    // strings); its index, or -1 after a memory error (values released).
    int add(xmlXPathOp op, int ch1, int ch2, int value, int value2 = 0, int value3 = 0,
            void *value4 = nullptr, void *value5 = nullptr);
    void releaseValues(xmlXPathOp op, void *value4, void *value5);
    const xmlChar *intern(void *s, bool *ok);

    xmlChar *ncName() { return readName(p_, false); }
    xmlChar *qName(xmlChar **prefix);
    xmlChar *literal();

    template <typename Match>
    void binary(void (Compiler::*operand)(), xmlXPathOp op, Match match);
    void andExpr();
    void equalityExpr();
    void relationalExpr();
    void additiveExpr();
    void multiplicativeExpr();
    void unaryExpr();
    void unionExpr();
    void pathExpr();
    void filterExpr();
    void primaryExpr();
    void predicate(bool filter);
    void locationPath();
    void relativeLocationPath();
    void step();
    void nodeTest(xmlChar *name, int *test, int *type, xmlChar **prefix, xmlChar **outName);
    void variableReference();
    void number();
    void literalValue();
    void addValue(xmlXPathObjectPtr obj, int type);
    void functionCall();
    // The step that "//" abbreviates, taking its input from the latest step.
    void descendantOrSelf() {
        add(XML_XPATH_OP_COLLECT, comp_->last, -1, XML_XPATH_AXIS_DESCENDANT_OR_SELF,
            XML_XPATH_TEST_TYPE, XML_XPATH_TYPE_NODE);
    }

    xmlXPathParserContextPtr p_;
    xmlXPathCompExprPtr comp_;
    xmlXPathContextPtr ctxt_;
    int localDepth_ = 0;
};

// A value step carries an object in value4 and nothing in value5; the other kinds carry plain
// strings.
void Compiler::releaseValues(xmlXPathOp op, void *value4, void *value5) {
    if (op == XML_XPATH_OP_VALUE) {
        xmlXPathFreeObject(static_cast<xmlXPathObjectPtr>(value4));
        return;
    }
    xmlFree(value4);
    xmlFree(value5);
}

// Frees s whether or not the lookup succeeds. A NULL string stays NULL without clearing *ok, since
// a missing prefix is normal. The result belongs to the dictionary and must not be freed on its
// own.
const xmlChar *Compiler::intern(void *s, bool *ok) {
    if (!s) return nullptr;
    const xmlChar *r = xmlDictLookup(comp_->dict, static_cast<const xmlChar *>(s), -1);
    xmlFree(s);
    if (!r) *ok = false;
    return r;
}

int Compiler::add(xmlXPathOp op, int ch1, int ch2, int value, int value2, int value3, void *value4,
                  void *value5) {
    if (comp_->stepCount >= comp_->stepCapacity) {
        if (comp_->stepCapacity >= kMaxStepCapacity) {
            errMemory(ctxt_, "adding step\n");
            p_->error = XML_XPATH_ERR_MEMORY;
            releaseValues(op, value4, value5);
            return -1;
        }
        int cap = comp_->stepCapacity * 2;
        auto *steps =
            static_cast<xmlXPathStepPtr>(xmlRealloc(comp_->steps, cap * sizeof(xmlXPathStep)));
        // The old array is still valid after a failed realloc and comp_->steps still points to it,
        // so the expression can be freed as usual.
        if (!steps) {
            errMemory(ctxt_, "adding step\n");
            p_->error = XML_XPATH_ERR_MEMORY;
            releaseValues(op, value4, value5);
            return -1;
        }
        // realloc leaves the added half undefined, so it is cleared here.
        std::memset(steps + comp_->stepCapacity, 0,
                    (cap - comp_->stepCapacity) * sizeof(xmlXPathStep));
        comp_->steps = steps;
        comp_->stepCapacity = cap;
    }
    // These are the steps that carry strings. A value step must stay out, as its value4 is an
    // object. With a dictionary, xmlXPathFreeCompExpr frees no strings itself, so each one has to
    // be interned here.
    if (comp_->dict &&
        (op == XML_XPATH_OP_COLLECT || op == XML_XPATH_OP_VARIABLE || op == XML_XPATH_OP_FUNCTION)) {
        bool ok = true;
        const xmlChar *v4 = intern(value4, &ok);
        const xmlChar *v5 = intern(value5, &ok);
        value4 = const_cast<xmlChar *>(v4);
        value5 = const_cast<xmlChar *>(v5);
        // Both strings are already freed by intern, so nothing is released on this path.
        if (!ok) {
            errMemory(ctxt_, "adding step\n");
            p_->error = XML_XPATH_ERR_MEMORY;
            return -1;
        }
    }
    int i = comp_->stepCount++;
    // Taken only after the array has grown, since growing may move it.
    xmlXPathStep &s = comp_->steps[i];
    s.op = op;
    s.ch1 = ch1;
    s.ch2 = ch2;
    s.value = value;
    s.value2 = value2;
    s.value3 = value3;
    s.value4 = value4;
    s.value5 = value5;
    s.cachedFunction = nullptr;
    s.cachedFunctionURI = nullptr;
    // Publishes the new step as the current result, which the next rule uses as its input or
    // operand.
    comp_->last = i;
    return i;
}

// The colon must follow the prefix directly, with no blanks. For "p:" with no name after it the
// result is NULL while *prefix is set, so callers free the prefix on failure too.
xmlChar *Compiler::qName(xmlChar **prefix) {
    *prefix = nullptr;
    xmlChar *name = ncName();
    if (name && cur() == ':') {
        next();
        *prefix = name;
        name = ncName();
    }
    return name;
}

// A quoted literal; NULL after an error.
xmlChar *Compiler::literal() {
    xmlChar q = cur();
    if (q != '"' && q != '\'') {
        fail(XML_XPATH_ERR_START_LITERAL);
        return nullptr;
    }
    next();
    const xmlChar *start = p_->cur;
    // Runs to the next quote of the same kind. The other kind is ordinary content, so "it's" in
    // double quotes is one literal, and there is no escape character.
    while (cur() != q) {
        xmlChar c = cur();
        // The end of the text stops the loop here, as do control characters other than tab, line
        // feed and carriage return.
        if (c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            fail(XML_XPATH_ERR_UNFINISHED_LITERAL);
            return nullptr;
        }
        next();
    }
    xmlChar *ret = dupBytes(start, static_cast<size_t>(p_->cur - start));
    if (!ret) {
        fail(XML_XPATH_ERR_MEMORY);
        return nullptr;
    }
    next();
    return ret;
}

// Parses a whole expression from its loosest operator down. Parentheses, predicates and function
// arguments come back here, which makes this the one place where the parser counts nesting.
void Compiler::expr(bool sort) {
    int &d = depth();
    // Tested before the counter is raised, so this early return leaves it balanced.
    if (d >= kRecursionLimit) {
        fail(XML_XPATH_ERR_RECURSION_LIMIT);
        return;
    }
    d += 10;
    binary(&Compiler::andExpr, XML_XPATH_OP_OR, [](const xmlChar *c) {
        return Operator{c[0] == 'o' && c[1] == 'r' ? 2 : 0, 0, 0};
    });
    // A lone literal or number is no node set, so it needs no sort step.
    if (!failed() && sort && comp_->last >= 0 &&
        comp_->steps[comp_->last].op != XML_XPATH_OP_VALUE)
        add(XML_XPATH_OP_SORT, comp_->last, -1, 0);
    // Reached after a failed parse as well, so the counter comes back to its earlier value.
    depth() -= 10;
}

// Parses operand, operator, operand and so on, folding to the left: "8-3-2" becomes (8-3)-2.
// Tighter operators are parsed inside the operand rule, so "1+2*3" gives values at 0, 1 and 2, a
// multiplication over 1 and 2 at index 3, and an addition over 0 and 3 at index 4.
template <typename Match>
void Compiler::binary(void (Compiler::*operand)(), xmlXPathOp op, Match match) {
    (this->*operand)();
    while (!failed()) {
        blanks();
        Operator o = match(p_->cur);
        if (!o.len) break;
        // Saved now because parsing the right operand overwrites comp_->last.
        int left = comp_->last;
        next(o.len);
        blanks();
        (this->*operand)();
        if (failed()) break;
        add(op, left, comp_->last, o.value, o.value2);
    }
}

// Operator words are recognised by their letters alone.
void Compiler::andExpr() {
    binary(&Compiler::equalityExpr, XML_XPATH_OP_AND, [](const xmlChar *c) {
        return Operator{c[0] == 'a' && c[1] == 'n' && c[2] == 'd' ? 3 : 0, 0, 0};
    });
}

// value is 1 for "=" and 0 for "!=". A lone "!" matches nothing here and stays at the cursor for
// the caller.
void Compiler::equalityExpr() {
    binary(&Compiler::relationalExpr, XML_XPATH_OP_EQUAL, [](const xmlChar *c) {
        if (c[0] == '=') return Operator{1, 1, 0};
        if (c[0] == '!' && c[1] == '=') return Operator{2, 0, 0};
        return Operator{0, 0, 0};
    });
}

// value is 1 for less-than and value2 is 1 when equality is excluded: "<" gives 1, 1 and ">="
// gives 0, 0.
void Compiler::relationalExpr() {
    binary(&Compiler::additiveExpr, XML_XPATH_OP_CMP, [](const xmlChar *c) {
        if (c[0] != '<' && c[0] != '>') return Operator{0, 0, 0};
        bool strict = c[1] != '=';
        return Operator{strict ? 1 : 2, c[0] == '<', strict};
    });
}

// value is 1 for plus and 0 for minus; unaryExpr uses 2 and 3 in the same kind of step.
void Compiler::additiveExpr() {
    binary(&Compiler::multiplicativeExpr, XML_XPATH_OP_PLUS, [](const xmlChar *c) {
        return Operator{c[0] == '+' || c[0] == '-' ? 1 : 0, c[0] == '+', 0};
    });
}

// value is 0 for "*", 1 for "div" and 2 for "mod". A "*" seen here follows a complete operand and
// so means multiplication; where an operand is due, the path rule takes it as a wildcard. Thus "*
// * *" multiplies two wildcard paths.
void Compiler::multiplicativeExpr() {
    binary(&Compiler::unaryExpr, XML_XPATH_OP_MULT, [](const xmlChar *c) {
        if (c[0] == '*') return Operator{1, 0, 0};
        if (c[0] == 'd' && c[1] == 'i' && c[2] == 'v') return Operator{3, 1, 0};
        if (c[0] == 'm' && c[1] == 'o' && c[2] == 'd') return Operator{3, 2, 0};
        return Operator{0, 0, 0};
    });
}

// Signs are counted, not nested, so a long run of them costs no recursion. The operand is a whole
// union, so "-a|b" negates the union of a and b.
void Compiler::unaryExpr() {
    blanks();
    int minus = 0;
    while (cur() == '-') {
        ++minus;
        next();
        blanks();
    }
    unionExpr();
    if (failed() || !minus) return;
    // An odd count negates (2) and an even one gives 3, so "--5" still gets a step. XPath makes
    // the operand of a minus a number, even where the signs cancel out.
    add(XML_XPATH_OP_PLUS, comp_->last, -1, (minus & 1) ? 2 : 3);
}

void Compiler::unionExpr() {
    binary(&Compiler::pathExpr, XML_XPATH_OP_UNION,
           [](const xmlChar *c) { return Operator{c[0] == '|' ? 1 : 0, 0, 0}; });
}

// Decides by looking ahead whether a location path or a primary expression follows, and only then
// consumes text.
void Compiler::pathExpr() {
    blanks();
    xmlChar c = cur();
    bool location;
    // A dot followed by a digit starts a number such as ".5"; this has to be tested before the dot
    // is taken as the start of a path.
    if (c == '$' || c == '(' || isDigit(c) || c == '"' || c == '\'' || (c == '.' && isDigit(nxt(1)))) {
        location = false;
    } else if (c == '*' || c == '/' || c == '@' || c == '.') {
        location = true;
    } else {
        // Scan a name ahead without consuming it.
        long n = scanName(p_, p_->cur, true);
        // scanName has already raised the error.
        if (n < 0) return;
        if (n == 0) {
            fail(XML_XPATH_ERR_EXPRESSION);
            return;
        }
        const xmlChar *name = p_->cur;
        bool axis = false;
        // The qualified scan takes colons as name characters, so "child::para" arrives as one name
        // of 11 bytes with its "::" at index 5.
        for (long i = 0; i + 1 < n; ++i)
            if (name[i] == ':' && name[i + 1] == ':') axis = true;
        if (axis) {
            location = true;
        } else {
            const xmlChar *q = name + n;
            while (isBlankByte(*q)) ++q;
            // A name before "(" is a function call unless it is one of the four node types: "count
            // (x)" is a call, while "text()" is a node test in a path.
            if (*q != '(') {
                location = true;
            } else {
                auto is = [&](const char *w) {
                    return static_cast<size_t>(n) == std::strlen(w) &&
                           std::memcmp(name, w, static_cast<size_t>(n)) == 0;
                };
                location = is("node") || is("text") || is("comment") || is("processing-instruction");
            }
        }
    }
    if (location) {
        // A path starts from its own source step with no input, which cuts it off from whatever
        // was parsed before it. The slash stays at the cursor for locationPath.
        if (cur() == '/')
            add(XML_XPATH_OP_ROOT, -1, -1, 0);
        else
            add(XML_XPATH_OP_NODE, -1, -1, 0);
        if (failed()) return;
        locationPath();
    } else {
        filterExpr();
        if (failed()) return;
        blanks();
        // A path may continue from the filtered result, as in "$x//a". A single slash is left for
        // relativeLocationPath to consume.
        if (cur() == '/' && nxt(1) == '/') {
            next(2);
            blanks();
            descendantOrSelf();
            if (failed()) return;
            relativeLocationPath();
        } else if (cur() == '/') {
            relativeLocationPath();
        }
    }
    blanks();
}

// Each predicate wraps the result so far, so in "$x[1][2]" the second one filters what the first
// let through.
void Compiler::filterExpr() {
    primaryExpr();
    blanks();
    while (!failed() && cur() == '[') {
        predicate(true);
        blanks();
    }
}

// One bracketed predicate: a filter (op 16 over the filtered expression,
// sorted) or a step predicate (op 15 chained to the previous one, unsorted).
void Compiler::predicate(bool filter) {
    blanks();
    if (cur() != '[') {
        fail(XML_XPATH_ERR_INVALID_PREDICATE);
        return;
    }
    next();
    blanks();
    // What this predicate applies to: the filtered expression for a filter, or the previous
    // predicate of the same step, -1 for the first.
    int op1 = comp_->last;
    expr(filter);
    if (failed()) return;
    blanks();
    if (cur() != ']') {
        fail(XML_XPATH_ERR_INVALID_PREDICATE);
        return;
    }
    next();
    add(filter ? XML_XPATH_OP_FILTER : XML_XPATH_OP_PREDICATE, op1, comp_->last, 0);
}

void Compiler::primaryExpr() {
    blanks();
    xmlChar c = cur();
    if (c == '$') {
        variableReference();
    } else if (c == '(') {
        next();
        blanks();
        // Parentheses leave no step of their own; the inner expression's index simply becomes the
        // result.
        expr(true);
        if (failed()) return;
        blanks();
        if (cur() != ')') {
            fail(XML_XPATH_ERR_EXPRESSION);
            return;
        }
        next();
    } else if (isDigit(c) || (c == '.' && isDigit(nxt(1)))) {
        number();
    } else if (c == '\'' || c == '"') {
        literalValue();
    } else {
        functionCall();
    }
    blanks();
}

void Compiler::variableReference() {
    next();  // '$'
    comp_->last = -1;
    xmlChar *prefix;
    xmlChar *name = qName(&prefix);
    // "$p:" yields a prefix without a name, so the prefix is freed here.
    if (!name) {
        xmlFree(prefix);
        if (!failed()) fail(XML_XPATH_ERR_VARIABLE_REF);
        return;
    }
    // add owns both strings from here on, even when it fails, so they are not freed again.
    if (add(XML_XPATH_OP_VARIABLE, -1, -1, 0, 0, 0, name, prefix) < 0) return;
    // Tested after the step exists, so the strings are released together with the compiled
    // expression.
    if (ctxt_ && (ctxt_->flags & XML_XPATH_FORBID_VARIABLES))
        fail(XML_XPATH_ERR_FORBIDDEN_VARIABLE);
}

void Compiler::number() {
    double v;
    bool badPoint;
    if (!scanNumber(p_->cur, &v, &badPoint)) {
        fail(XML_XPATH_ERR_NUMBER);
        return;
    }
    addValue(cacheNewFloat(ctxt_, v), XML_XPATH_NUMBER);
}

void Compiler::literalValue() {
    xmlChar *s = literal();
    // literal has already raised the error.
    if (!s) return;
    addValue(cacheWrapString(ctxt_, s), XML_XPATH_STRING);
}

// A literal or number step holding obj.
void Compiler::addValue(xmlXPathObjectPtr obj, int type) {
    if (!obj) {
        fail(XML_XPATH_ERR_MEMORY);
        return;
    }
    add(XML_XPATH_OP_VALUE, -1, -1, type, 0, 0, obj);
}

// Arguments form a chain of argument steps, each pointing back to the one before and to its own
// expression. For "f(a,b)" the first has ch1 -1, the second points to the first, and the function
// step points to the second with a count of 2.
void Compiler::functionCall() {
    xmlChar *prefix;
    xmlChar *name = qName(&prefix);
    if (!name) {
        xmlFree(prefix);
        if (!failed()) fail(XML_XPATH_ERR_EXPRESSION);
        return;
    }
    blanks();
    if (cur() != '(') {
        xmlFree(name);
        xmlFree(prefix);
        fail(XML_XPATH_ERR_EXPRESSION);
        return;
    }
    next();
    blanks();
    // count() only counts: its argument needs no document order.
    bool sort = !(prefix == nullptr && std::strcmp(reinterpret_cast<char *>(name), "count") == 0);
    // Ends the chain, so the first argument has no predecessor and a call without arguments gets
    // ch1 -1.
    comp_->last = -1;
    int nargs = 0;
    // Serves the exits before the function step is added, while name and prefix still belong to
    // this method. Code 0 means that the error is already set.
    auto bail = [&](int code) {
        xmlFree(name);
        xmlFree(prefix);
        if (code) fail(code);
    };
    if (cur() == 0) return bail(XML_XPATH_ERR_EXPRESSION);
    if (cur() != ')') {
        for (;;) {
            // The previous argument step, read before expr replaces comp_->last.
            int op1 = comp_->last;
            expr(sort);
            if (failed()) return bail(0);
            if (add(XML_XPATH_OP_ARG, op1, comp_->last, 0) < 0) return bail(0);
            ++nargs;
            blanks();
            if (cur() == ')') break;
            if (cur() != ',') return bail(XML_XPATH_ERR_EXPRESSION);
            next();
            blanks();
            if (cur() == 0) return bail(XML_XPATH_ERR_EXPRESSION);
        }
    }
    // Takes over name and prefix, so bail must not be used after this point.
    if (add(XML_XPATH_OP_FUNCTION, comp_->last, -1, nargs, 0, 0, name, prefix) < 0) return;
    next();  // ')'
}

void Compiler::locationPath() {
    blanks();
    if (cur() != '/') {
        relativeLocationPath();
        return;
    }
    // Handles absolute paths. relativeLocationPath takes the slashes between steps itself, so one
    // pass normally consumes the whole path.
    while (!failed() && cur() == '/') {
        if (nxt(1) == '/') {
            next(2);
            blanks();
            descendantOrSelf();
            if (failed()) return;
            relativeLocationPath();
        } else {
            next();
            blanks();
            xmlChar c = cur();
            int len;
            int cp = c ? decodeUtf8(p_->cur, &len) : 0;
            // "/" alone is a complete path to the root, so a step is parsed only if the next
            // character can start one. In "/ | a" the bar can't, and the root step stays the
            // result.
            bool follows = c && (c == '_' || c == '.' || c == '@' || c == '*' ||
                                 (cp > 0 && isLetterCp(static_cast<uint32_t>(cp))));
            if (follows) relativeLocationPath();
        }
        blanks();
    }
}

// Steps are chained through comp_->last, each one taking the latest step as its input. The leading
// slash is accepted because pathExpr may call this with the slash still unread, as in "$x/a".
void Compiler::relativeLocationPath() {
    blanks();
    if (cur() == '/' && nxt(1) == '/') {
        next(2);
        blanks();
        descendantOrSelf();
        if (failed()) return;
    } else if (cur() == '/') {
        next();
        blanks();
    }
    step();
    if (failed()) return;
    blanks();
    while (cur() == '/') {
        if (nxt(1) == '/') {
            next(2);
            blanks();
            descendantOrSelf();
            if (failed()) return;
        } else {
            next();
            blanks();
        }
        step();
        if (failed()) return;
        blanks();
    }
}

// Parses what follows the axis. name is a name that step already read, or NULL, and is taken over
// here. On success the caller owns *prefix and *outName; on failure both are NULL, so the caller
// has nothing to free.
void Compiler::nodeTest(xmlChar *name, int *test, int *type, xmlChar **prefix, xmlChar **outName) {
    *test = 0;
    *type = XML_XPATH_TYPE_NODE;
    *prefix = nullptr;
    *outName = nullptr;
    blanks();
    // Only without a name already read; a "*" after a name is left to be read as multiplication.
    if (!name && cur() == '*') {
        next();
        *test = XML_XPATH_TEST_ALL;
        return;
    }
    if (!name) {
        name = ncName();
        if (!name) {
            if (!failed()) fail(XML_XPATH_ERR_EXPRESSION);
            return;
        }
    }
    // Remembered because a prefix must touch its colon: "a:b" is a qualified name, while in "a :b"
    // the test is just "a" and the colon stays unread.
    bool blankAfter = isBlankByte(cur());
    blanks();
    if (cur() == '(') {
        next();
        const char *n = reinterpret_cast<const char *>(name);
        if (std::strcmp(n, "comment") == 0)
            *type = XML_XPATH_TYPE_COMMENT;
        else if (std::strcmp(n, "node") == 0)
            *type = XML_XPATH_TYPE_NODE;
        else if (std::strcmp(n, "processing-instruction") == 0)
            *type = XML_XPATH_TYPE_PI;
        else if (std::strcmp(n, "text") == 0)
            *type = XML_XPATH_TYPE_TEXT;
        else {
            xmlFree(name);
            fail(XML_XPATH_ERR_EXPRESSION);
            return;
        }
        // Only the type constant is kept, not the word.
        xmlFree(name);
        *test = XML_XPATH_TEST_TYPE;
        blanks();
        // Only processing-instruction() accepts an argument, a quoted target that narrows the test
        // to that name.
        if (*type == XML_XPATH_TYPE_PI && cur() != ')') {
            xmlChar *target = literal();
            if (!target) return;
            *test = XML_XPATH_TEST_PI;
            *outName = target;
            blanks();
        }
        if (cur() != ')') {
            xmlFree(*outName);
            *outName = nullptr;
            fail(XML_XPATH_ERR_UNCLOSED);
            return;
        }
        next();
        return;
    }
    if (!blankAfter && cur() == ':') {
        next();
        *prefix = name;
        // "p:*" keeps the prefix and leaves the name NULL, which sets it apart from a plain "*".
        if (cur() == '*') {
            next();
            *test = XML_XPATH_TEST_ALL;
        } else {
            name = ncName();
            if (!name) {
                xmlFree(*prefix);
                *prefix = nullptr;
                if (!failed()) fail(XML_XPATH_ERR_EXPRESSION);
                return;
            }
            *test = XML_XPATH_TEST_NAME;
            *outName = name;
        }
    } else {
        *test = XML_XPATH_TEST_NAME;
        *outName = name;
    }
    // Runs only when the context asks for it; otherwise an unknown prefix gets through this stage.
    if (*prefix && ctxt_ && (ctxt_->flags & XML_XPATH_CHECK_PREFIXES) &&
        !xmlXPathNsLookup(ctxt_, *prefix)) {
        xmlFree(*prefix);
        xmlFree(*outName);
        *prefix = *outName = nullptr;
        fail(XML_XPATH_ERR_UNDEFINED_PREFIX);
    }
}

void Compiler::step() {
    blanks();
    // Has to come before the single dot, which would match the first half of "..".
    if (cur() == '.' && nxt(1) == '.') {
        next(2);
        blanks();
        add(XML_XPATH_OP_COLLECT, comp_->last, -1, XML_XPATH_AXIS_PARENT, XML_XPATH_TEST_TYPE,
            XML_XPATH_TYPE_NODE);
        return;
    }
    // "." adds no step, so the input passes straight through and "a/./b" compiles to the same
    // steps as "a/b".
    if (cur() == '.') {
        next();
        blanks();
        return;
    }
    xmlChar *name = nullptr;
    int axis;
    if (cur() == '*') {
        axis = XML_XPATH_AXIS_CHILD;
    } else {
        name = ncName();
        if (failed()) return;
        if (name) {
            // Blanks are skipped only to look for "::". If there is none, the cursor returns here
            // so that nodeTest can see whether a blank followed the name.
            const xmlChar *afterName = p_->cur;
            blanks();
            int a = axisOf(name);
            // An axis name counts as one only before "::", so a plain "child" is an element name.
            if (a && cur() == ':' && nxt(1) == ':') {
                axis = a;
                xmlFree(name);
                name = nullptr;
                next(2);
            } else {
                axis = XML_XPATH_AXIS_CHILD;
                p_->cur = afterName;
            }
        } else if (cur() == '@') {
            next();
            axis = XML_XPATH_AXIS_ATTRIBUTE;
        } else {
            // No name, "*" or "@" here, as after the slash in "a/"; nodeTest then raises the
            // error.
            axis = XML_XPATH_AXIS_CHILD;
        }
    }
    int test, type;
    xmlChar *prefix, *testName;
    nodeTest(name, &test, &type, &prefix, &testName);
    if (failed()) return;
    blanks();
    int input = comp_->last;
    // Starts a new predicate chain for this step, and leaves ch2 at -1 when there are none, which
    // optimize relies on. For "a[1][2]" the predicate on 1 has ch1 -1, the one on 2 points to it,
    // and the collect step points to the second.
    comp_->last = -1;
    while (cur() == '[') {
        predicate(false);
        // The strings have not been handed to a step yet, so they are freed here.
        if (failed()) {
            xmlFree(prefix);
            xmlFree(testName);
            return;
        }
        blanks();
    }
    add(XML_XPATH_OP_COLLECT, input, comp_->last, axis, test, type, prefix, testName);
}

// The "//" rewrite: a step without predicates over descendant-or-self::node()
// becomes one descendant (or descendant-or-self) step.
void Compiler::optimize(int op) {
    int &d = depth();
    // Stopping early raises no error: the deeper steps just stay as they were written, with the
    // same meaning.
    if (d >= kRecursionLimit) return;
    ++d;
    xmlXPathStep *s = &comp_->steps[op];
    // Predicates rule the rewrite out because they count positions within each input node:
    // "//a[1]" finds the first a of each parent, while "descendant::a[1]" would find only the
    // first in the whole tree.
    if (s->op == XML_XPATH_OP_COLLECT && s->ch1 != -1 && s->ch2 == -1) {
        const xmlXPathStep &prev = comp_->steps[s->ch1];
        if (prev.op == XML_XPATH_OP_COLLECT && prev.value == XML_XPATH_AXIS_DESCENDANT_OR_SELF &&
            prev.ch2 == -1 && prev.value2 == XML_XPATH_TEST_TYPE &&
            prev.value3 == XML_XPATH_TYPE_NODE) {
            switch (s->value) {
                case XML_XPATH_AXIS_CHILD:
                case XML_XPATH_AXIS_DESCENDANT:
                    // For "//a" the steps are root at 0, descendant-or-self at 1 and child at 2.
                    // Step 2 becomes a descendant step reading from 0, and step 1 stays in the
                    // array, no longer referenced by it.
                    s->ch1 = prev.ch1;
                    s->value = XML_XPATH_AXIS_DESCENDANT;
                    break;
                case XML_XPATH_AXIS_SELF:
                case XML_XPATH_AXIS_DESCENDANT_OR_SELF:
                    s->ch1 = prev.ch1;
                    s->value = XML_XPATH_AXIS_DESCENDANT_OR_SELF;
                    break;
                // Other axes keep both steps, as in "//@id", where the attribute step needs the
                // nodes that "//" gathers.
                default: break;
            }
        }
    }
    if (s->op != XML_XPATH_OP_VALUE) {
        // Follows ch1 as it now stands, so a step that has just been bypassed is not visited.
        if (s->ch1 != -1) optimize(s->ch1);
        s = &comp_->steps[op];
        if (s->ch2 != -1) optimize(s->ch2);
    }
    --depth();
}

xmlXPathCompExprPtr newCompExpr() {
    auto *comp = allocZeroed<xmlXPathCompExpr>();
    if (!comp) {
        errMemory(nullptr, "allocating component\n");
        return nullptr;
    }
    comp->steps = allocArray<xmlXPathStep>(10);
    if (!comp->steps) {
        xmlFree(comp);
        errMemory(nullptr, "allocating steps\n");
        return nullptr;
    }
    std::memset(comp->steps, 0, 10 * sizeof(xmlXPathStep));
    comp->stepCapacity = 10;
    // -1 stands for "no result yet"; the cleared memory would otherwise name step 0.
    comp->last = -1;
    return comp;
}

}  // namespace

namespace ostrel::xpath {

// Runs the grammar over the whole text, then the rewrite. On false the error is set in the parser
// context, and the partial steps stay in its compiled expression to be freed with it.
bool compileGrammar(xmlXPathParserContextPtr pctxt) {
    xmlXPathContextPtr ctxt = pctxt->context;
    Compiler c(pctxt);
    int saved = ctxt ? ctxt->depth : 0;
    c.expr(true);
    // The caller's depth is put back on success and failure alike.
    if (ctxt) ctxt->depth = saved;
    if (pctxt->error) return false;
    // A valid expression may end before the text does, as in "a b", and the rest is then an error.
    if (*pctxt->cur) {
        xmlXPathErr(pctxt, XML_XPATH_ERR_EXPRESSION);
        return false;
    }
    xmlXPathCompExprPtr comp = pctxt->comp;
    if (comp->stepCount > 1 && comp->last >= 0) {
        c.optimize(comp->last);
        if (ctxt) ctxt->depth = saved;
    }
    return true;
}

}  // namespace ostrel::xpath

// ---- reporting --------------------------------------------------------------------

void xmlXPathErr(xmlXPathParserContextPtr ctxt, int error) {
    // Codes outside the table fall back to the last message, which keeps the lookup in bounds.
    if (error < 0 || error > kMaxErrorCode) error = kMaxErrorCode;
    const char *msg = kMessages[error];
    if (!ctxt) {
        // Without a parser context there is no position to report and no error field to set.
        // Public codes are the table index plus 1200, so an invalid expression, 7, is reported as
        // 1207.
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_XPATH, 1200 + error,
                        XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "%s", msg);
        return;
    }
    // This is the flag the parsing rules test to stop.
    ctxt->error = error;
    const char *text = reinterpret_cast<const char *>(ctxt->base);
    // Byte offset of the cursor from the start of the text, or 0 when either pointer is missing.
    int offset = ctxt->base && ctxt->cur ? static_cast<int>(ctxt->cur - ctxt->base) : 0;
    xmlXPathContextPtr xc = ctxt->context;
    if (xc) {
        // Releases what the previous error held before its fields are overwritten.
        xmlResetError(&xc->lastError);
        xc->lastError.domain = XML_DOMAIN_XPATH;
        xc->lastError.code = 1200 + error;
        xc->lastError.level = XML_LEVEL_ERROR;
        xc->lastError.message = dupCStr(msg);
        xc->lastError.extra1 = dupCStr(text);
        xc->lastError.extraInt = offset;
        xc->lastError.node = xc->debugNode;
        // A handler on the XPath context takes the error over, and the general reporting below is
        // then skipped.
        if (xc->error) {
            xc->error(xc->userData, &xc->lastError);
            return;
        }
    }
    __xmlRaiseError(nullptr, nullptr, nullptr, xc, xc ? xc->debugNode : nullptr, XML_DOMAIN_XPATH,
                    1200 + error, XML_LEVEL_ERROR, nullptr, 0, text, nullptr, nullptr, offset, 0, "%s",
                    msg);
}

// Keeps only the context and the code; the other two arguments are ignored.
void xmlXPatherror(xmlXPathParserContextPtr ctxt, const char *, int, int no) { xmlXPathErr(ctxt, no); }

// ---- parser contexts --------------------------------------------------------------

xmlXPathParserContextPtr xmlXPathNewParserContext(const xmlChar *str, xmlXPathContextPtr ctxt) {
    auto *p = allocZeroed<xmlXPathParserContext>();
    if (!p) {
        errMemory(ctxt, "creating parser context\n");
        return nullptr;
    }
    // The text is not copied, so str must outlive the parser context.
    p->cur = p->base = str;
    p->context = ctxt;
    p->comp = newCompExpr();
    if (!p->comp) {
        xmlFree(p);
        return nullptr;
    }
    if (ctxt && ctxt->dict) {
        p->comp->dict = ctxt->dict;
        // The compiled expression holds its own reference, which xmlXPathFreeCompExpr gives back.
        xmlDictReference(ctxt->dict);
    }
    return p;
}

// Also releases objects still on the value stack, and frees the compiled expression unless the
// caller has detached it by setting comp to NULL.
void xmlXPathFreeParserContext(xmlXPathParserContextPtr ctxt) {
    if (!ctxt) return;
    if (ctxt->values) {
        for (int i = 0; i < ctxt->valueCount; ++i) releaseObject(ctxt->context, ctxt->values[i]);
        xmlFree(ctxt->values);
    }
    xmlXPathFreeCompExpr(ctxt->comp);
    xmlFree(ctxt);
}

xmlChar *xmlXPathParseNCName(xmlXPathParserContextPtr ctxt) { return readName(ctxt, false); }

// Here ":" counts as a name character, so "a:b" comes back as one name.
xmlChar *xmlXPathParseName(xmlXPathParserContextPtr ctxt) { return readName(ctxt, true); }

int xmlXPathIsNodeType(const xmlChar *name) {
    if (!name) return 0;
    const char *n = reinterpret_cast<const char *>(name);
    return std::strcmp(n, "node") == 0 || std::strcmp(n, "text") == 0 ||
           std::strcmp(n, "comment") == 0 || std::strcmp(n, "processing-instruction") == 0;
}

// ---- compiled expressions -----------------------------------------------------------

void xmlXPathFreeCompExpr(xmlXPathCompExprPtr comp) {
    if (!comp) return;
    for (int i = 0; i < comp->stepCount; ++i) {
        xmlXPathStep &s = comp->steps[i];
        // Objects are freed in either case; strings only without a dictionary, since interned ones
        // belong to it.
        if (s.op == XML_XPATH_OP_VALUE) {
            xmlXPathFreeObject(static_cast<xmlXPathObjectPtr>(s.value4));
        } else if (!comp->dict) {
            xmlFree(s.value4);
            xmlFree(s.value5);
        }
    }
    if (comp->dict) xmlDictFree(comp->dict);
    xmlFree(comp->steps);
    xmlFreePatternList(comp->stream);
    xmlFree(comp->expr);
    xmlFree(comp);
}

namespace ostrel::xpath {

// NULL means that the expression needs the full grammar, or that memory ran out, and callers treat
// both alike by going on to the grammar.
xmlPatternPtr tryStreamPattern(xmlXPathContextPtr ctxt, const xmlChar *str) {
    if (!str) return nullptr;
    const char *s = reinterpret_cast<const char *>(str);
    // Predicates, calls and attributes are left to the grammar.
    if (std::strpbrk(s, "[(@")) return nullptr;
    // A name past the compiler's length limit goes to the compiler, which
    // refuses it, whatever the pattern reader would accept.
    for (const char *run = s; *run;) {
        size_t n = std::strcspn(run, "/|:*. \t\r\n");
        if (n > kMaxNameLength) return nullptr;
        run += n;
        if (*run) ++run;
    }
    // A prefix can be resolved only with namespaces at hand, and "::" at the first colon means an
    // explicit axis; both cases without support here go to the grammar.
    if (const char *colon = std::strchr(s, ':')) {
        if (!ctxt || !ctxt->namespaces || ctxt->namespaceCount <= 0) return nullptr;
        if (colon[1] == ':') return nullptr;
    }
    const xmlChar **namespaces = nullptr;
    if (ctxt && ctxt->namespaces && ctxt->namespaceCount > 0) {
        // Pairs of URI and prefix plus a closing pair of NULLs, so 3 namespaces need 8 slots.
        // Skipped entries just leave slots unused at the end.
        namespaces = allocArray<const xmlChar *>(2 * (static_cast<size_t>(ctxt->namespaceCount) + 1));
        if (!namespaces) {
            errMemory(ctxt, "allocating namespaces array\n");
            return nullptr;
        }
        int j = 0;
        for (int i = 0; i < ctxt->namespaceCount; ++i) {
            xmlNsPtr ns = ctxt->namespaces[i];
            if (!ns || !ns->href) continue;
            namespaces[j++] = ns->href;
            namespaces[j++] = ns->prefix;
        }
        namespaces[j++] = nullptr;
        namespaces[j] = nullptr;
    }
    xmlPatternPtr pattern =
        xmlPatterncompile(str, ctxt ? ctxt->dict : nullptr, XML_PATTERN_XPATH, namespaces);
    // Only the array is freed; its strings still belong to the namespaces.
    xmlFree(namespaces);
    if (pattern && xmlPatternStreamable(pattern) == 1) return pattern;
    // The text may be a valid pattern that can't be streamed, and it is then dropped in favour of
    // the grammar.
    xmlFreePatternList(pattern);
    return nullptr;
}

bool compileParserContext(xmlXPathParserContextPtr pctxt) {
    if (!pctxt || !pctxt->comp) return false;
    if (xmlPatternPtr stream = tryStreamPattern(pctxt->context, pctxt->base)) {
        // The step array stays empty in this case; the stream alone represents the expression.
        pctxt->comp->stream = stream;
        return true;
    }
    return compileGrammar(pctxt);
}

}  // namespace ostrel::xpath

// The caller owns the result and frees it with xmlXPathFreeCompExpr. NULL is returned for a NULL
// string, a syntax error or a failed allocation.
xmlXPathCompExprPtr xmlXPathCtxtCompile(xmlXPathContextPtr ctxt, const xmlChar *str) {
    if (!str) return nullptr;
    if (xmlPatternPtr stream = tryStreamPattern(ctxt, str)) {
        xmlXPathCompExprPtr comp = newCompExpr();
        xmlChar *text = comp ? dupStr(str) : nullptr;
        if (!text) {
            // When newCompExpr itself fails it has already reported that, so only a failed text
            // copy is reported here.
            if (comp) errMemory(ctxt, "allocating streamable expression\n");
            xmlFreePatternList(stream);
            xmlXPathFreeCompExpr(comp);
            return nullptr;
        }
        comp->stream = stream;
        comp->expr = text;
        if (ctxt && ctxt->dict) {
            comp->dict = ctxt->dict;
            xmlDictReference(ctxt->dict);
        }
        return comp;
    }
    xmlInitParser();
    xmlXPathParserContextPtr pctxt = xmlXPathNewParserContext(str, ctxt);
    if (!pctxt) return nullptr;
    if (!compileGrammar(pctxt)) {
        xmlXPathFreeParserContext(pctxt);
        return nullptr;
    }
    xmlXPathCompExprPtr comp = pctxt->comp;
    // Detached first, or freeing the parser context would free the result as well.
    pctxt->comp = nullptr;
    xmlXPathFreeParserContext(pctxt);
    // The result keeps its own copy, so it does not depend on str after this call.
    comp->expr = dupStr(str);
    if (!comp->expr) {
        errMemory(ctxt, "allocating expression text\n");
        xmlXPathFreeCompExpr(comp);
        return nullptr;
    }
    return comp;
}

// Without a context there is no dictionary, so the steps own their strings, and text containing a
// colon goes to the grammar.
xmlXPathCompExprPtr xmlXPathCompile(const xmlChar *str) { return xmlXPathCtxtCompile(nullptr, str); }
