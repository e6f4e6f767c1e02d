// Schematron: rule sets compiled from a schema document (patterns of rules,
// each with a context pattern, let bindings and assert/report tests in
// XPath) and checked against instance documents.
//
// Every message built from instance or schema text goes out as an argument
// of a constant format; description lines are formatted into 1000 bytes and
// cut at a character boundary; numbers are formatted without the process
// locale.
#include <ostrel/schematron.h>

#include <ostrel/dict.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/pattern.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/xstr.hpp"
#include "tree/tree.hpp"

namespace ostrel {
namespace {


// Both namespace names are accepted. The test is made per element, so a schema may use either one.
constexpr const char kIsoNs[] = "http://purl.oclc.org/dsdl/schematron";
constexpr const char kOldNs[] = "http://www.ascc.net/xml/schematron";

constexpr int kErrParse = 1759;      // the schema's structure or expressions
constexpr int kErrLoad = 1757;       // the schema file could not be read
constexpr int kErrNoDoc = 1758;      // no schema document
constexpr int kErrMemParse = 1766;   // the schema text could not be parsed
constexpr int kErrValueOf = 1821;    // value-of without a usable select
constexpr int kErrAssert = 4000;     // a failed assert, raised
constexpr int kErrReport = 4001;     // a successful report, raised
constexpr size_t kLineMax = 1000;    // a description line, terminator included

// The type is tested before the namespace, since other kinds of node do not carry an element's
// namespace. The name is compared without its prefix.
bool isSchematron(const xmlNode *n, const char *name) {
    return n && n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
           (xmlStrEqual(n->ns->href, ux(kIsoNs)) || xmlStrEqual(n->ns->href, ux(kOldNs))) &&
           xmlStrEqual(n->name, ux(name));
}

// Lets the parsing loops step over text, comments and foreign elements in silence, while a
// Schematron element in the wrong place is still found and reported.
bool isSchematronElement(const xmlNode *n) {
    return n && n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
           (xmlStrEqual(n->ns->href, ux(kIsoNs)) || xmlStrEqual(n->ns->href, ux(kOldNs)));
}

// The first Schematron element at or after n among siblings.
xmlNodePtr nextSchematron(xmlNodePtr n) {
    while (n && !isSchematronElement(n)) n = n->next;
    return n;
}

// --- reporting -------------------------------------------------------------------------

// A parse error: level error, the schema parser's domain, one count.  The
// text of the schema goes in as an argument, never as the format.
void parseError(xmlSchematronParserCtxtPtr ctxt, xmlNodePtr node, const char *msg,
                const xmlChar *str = nullptr) {
    // The count decides the outcome: xmlSchematronParse discards the schema if it is not zero at
    // the end. Parsing carries on after most errors, so one run can report several.
    if (ctxt) ctxt->errorCount++;
    // str is passed both as the error's extra string and as the argument for msg. Messages without
    // a conversion simply leave that argument unused.
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, node, XML_DOMAIN_SCHEMASP, kErrParse, XML_LEVEL_ERROR,
                    nullptr, 0, cs(str), nullptr, nullptr, 0, 0, msg, cs(str));
}

// Like parseError, but with a code chosen by the caller, for load failures and value-of errors.
void parseErrorCode(xmlSchematronParserCtxtPtr ctxt, xmlNodePtr node, int code, const char *msg,
                    const xmlChar *str = nullptr) {
    if (ctxt) ctxt->errorCount++;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, node, XML_DOMAIN_SCHEMASP, code, XML_LEVEL_ERROR, nullptr,
                    0, cs(str), nullptr, nullptr, 0, 0, msg, cs(str));
}

void parseMemory(xmlSchematronParserCtxtPtr ctxt, const char *what) {
    // Running out of memory counts as an error too, so a partly built schema is thrown away at the
    // end.
    if (ctxt) ctxt->errorCount++;
    errMemory(XML_DOMAIN_SCHEMASP, what);
}

// The place that would write XML output, which is not available.
#define OSTREL_UNIMPLEMENTED() genericPrintf("Unimplemented block at %s:%d\n", __FILE__, __LINE__)

// --- freeing ---------------------------------------------------------------------------

void freeTests(xmlSchematronTestPtr t) {
    // The node of a test is not freed, because it belongs to the schema document. The expression,
    // its compiled form and the text are the test's own.
    while (t) {
        xmlSchematronTestPtr next = t->next;
        xmlFree(t->expression);
        xmlXPathFreeCompExpr(t->compiled);
        xmlFree(t->text);
        xmlFree(t);
        t = next;
    }
}

void freeLets(xmlSchematronLetPtr l) {
    while (l) {
        xmlSchematronLetPtr next = l->next;
        xmlFree(l->name);
        xmlXPathFreeCompExpr(l->compiled);
        xmlFree(l);
        l = next;
    }
}

// Follows the schema-wide next chain. A rule is also linked into its pattern through patternNext,
// but that second chain must not be freed as well.
void freeRules(xmlSchematronRulePtr r) {
    while (r) {
        xmlSchematronRulePtr next = r->next;
        xmlFree(r->context);
        // Null if the context expression did not compile.
        if (r->matcher) xmlFreePattern(r->matcher);
        freeTests(r->tests);
        freeLets(r->lets);
        xmlFree(r);
        r = next;
    }
}

// Leaves the rules alone; they are freed through the schema's own list by freeRules.
void freePatterns(xmlSchematronPatternPtr p) {
    while (p) {
        xmlSchematronPatternPtr next = p->next;
        xmlFree(p->name);
        xmlFree(p);
        p = next;
    }
}

// --- compiling -------------------------------------------------------------------------

xmlChar *attr(xmlNodePtr n, const char *name) { return xmlGetNoNsProp(n, ux(name)); }

// Appends the pair (namespace name, prefix) to the context's array, kept
// terminated by a (NULL, NULL) pair.
bool addNamespace(xmlSchematronParserCtxtPtr ctxt, const xmlChar *href, const xmlChar *prefix) {
    // Room is needed for the new pair and for the closing null pair. With capacity 10, three
    // stored pairs still leave space: the fourth takes slots 6 and 7 and the terminator 8 and 9.
    // With four stored, 4 * 2 + 2 reaches 10 and the array grows to 20.
    if (!ctxt->namespaces || ctxt->namespaceCount * 2 + 2 >= ctxt->namespaceCapacity) {
        int cap = ctxt->namespaceCapacity ? ctxt->namespaceCapacity * 2 : 10;
        auto *grown = static_cast<const xmlChar **>(
            xmlRealloc(ctxt->namespaces, static_cast<size_t>(cap) * sizeof(xmlChar *)));
        // The old array is still held by the context after a failed realloc and is freed with it.
        // The error has been counted, so the caller need not look at the result.
        if (!grown) {
            parseMemory(ctxt, "allocating parser namespaces");
            return false;
        }
        ctxt->namespaces = grown;
        ctxt->namespaceCapacity = cap;
    }
    // Both strings are dictionary entries, so freeing the array later is enough. They outlive the
    // parser context because the schema takes its own reference to the dictionary.
    ctxt->namespaces[2 * ctxt->namespaceCount] = xmlDictLookup(ctxt->dict, href, -1);
    ctxt->namespaces[2 * ctxt->namespaceCount + 1] = xmlDictLookup(ctxt->dict, prefix, -1);
    ctxt->namespaceCount++;
    ctxt->namespaces[2 * ctxt->namespaceCount] = nullptr;
    ctxt->namespaces[2 * ctxt->namespaceCount + 1] = nullptr;
    return true;
}

template <typename T>
T *allocZeroed(xmlSchematronParserCtxtPtr ctxt, const char *what) {
    auto *p = static_cast<T *>(xmlMalloc(sizeof(T)));
    if (!p) {
        parseMemory(ctxt, what);
        return nullptr;
    }
    // Zeroed memory gives null links, which the list walks and the freeing functions rely on for
    // items that were only partly filled in.
    std::memset(p, 0, sizeof(T));
    return p;
}

// The value-of children of an assert or report: each needs a select that
// compiles (checked here; evaluated when the message is built).
void checkValueOfs(xmlSchematronParserCtxtPtr ctxt, xmlNodePtr test) {
    for (xmlNodePtr c = test->children; c; c = c->next) {
        // Only direct children are examined, which matches what message reads when it builds the
        // text.
        if (!isSchematron(c, "value-of")) continue;
        Owned<xmlChar> select(attr(c, "select"));
        if (!select) {
            parseErrorCode(ctxt, c, kErrValueOf, "value-of has no select attribute");
            continue;
        }
        // Compiled just to find errors while the schema is being read, then freed.
        // Validator::valueOf compiles the attribute again when it needs the value.
        xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctxt->xpathContext, select.get());
        if (!comp) {
            parseErrorCode(ctxt, c, kErrValueOf, "Failed to compile select expression %s", select.get());
            continue;
        }
        xmlXPathFreeCompExpr(comp);
    }
}

// Appends a test to the rule (kind 1 assert, 2 report).
void parseTest(xmlSchematronParserCtxtPtr ctxt, xmlNodePtr node, xmlSchematronTestType kind,
               xmlSchematronTestPtr *&tail) {
    // tail is a reference to the caller's end-of-list pointer. It moves on only when a test has
    // been added, so tests stay in document order and a rejected one leaves no gap.
    Owned<xmlChar> test(attr(node, "test"));
    if (!test) {
        parseError(ctxt, node, "assert has no test attribute");
        return;
    }
    if (!test.get()[0]) {
        parseError(ctxt, node, "assert has an empty test attribute");
        return;
    }
    // Done before the test expression is compiled, so that errors in the message part are reported
    // even if the test itself is bad.
    checkValueOfs(ctxt, node);
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctxt->xpathContext, test.get());
    if (!comp) {
        parseError(ctxt, node, "Failed to compile test expression %s", test.get());
        return;
    }
    auto *t = allocZeroed<xmlSchematronTest>(ctxt, "allocating schema test");
    if (!t) {
        xmlXPathFreeCompExpr(comp);
        return;
    }
    t->kind = kind;
    // Points into the schema document, from which the message is later built. That document must
    // therefore live as long as the schema.
    t->node = node;
    // Ownership of the string passes to the test; up to this point the early returns free it
    // automatically.
    t->expression = test.release();
    t->compiled = comp;
    t->text = xmlNodeGetContent(node);
    *tail = t;
    tail = &t->next;
}

// Adds a let at the front of the rule's list; false after an error (the
// rule's remaining children are then not examined).
bool parseLet(xmlSchematronParserCtxtPtr ctxt, xmlSchematronRulePtr rule, xmlNodePtr node) {
    // Name and value must both be present and not empty, and the value must compile as XPath.
    // Nothing is linked into the rule until all of that has succeeded.
    Owned<xmlChar> name(attr(node, "name"));
    if (!name) {
        parseError(ctxt, node, "let has no name attribute");
        return false;
    }
    if (!name.get()[0]) {
        parseError(ctxt, node, "let has an empty name attribute");
        return false;
    }
    Owned<xmlChar> value(attr(node, "value"));
    if (!value) {
        parseError(ctxt, node, "let has no value attribute");
        return false;
    }
    if (!value.get()[0]) {
        parseError(ctxt, node, "let has an empty value attribute");
        return false;
    }
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctxt->xpathContext, value.get());
    if (!comp) {
        parseError(ctxt, node, "Failed to compile let expression %s", value.get());
        return false;
    }
    auto *l = allocZeroed<xmlSchematronLet>(ctxt, "allocating schema rule");
    if (!l) {
        xmlXPathFreeCompExpr(comp);
        return false;
    }
    l->name = name.release();
    l->compiled = comp;
    l->next = rule->lets;
    rule->lets = l;
    return true;
}

// Carries the list ends while a schema is built. Rules are appended to two lists at once: the
// schema's, which spans the patterns and is used for freeing and for the single-pass check, and
// the one of their own pattern. The two tail pointers must be set to the list heads before parsing
// starts.
struct Builder {
    xmlSchematronParserCtxtPtr ctxt;
    xmlSchematronPtr schema;
    xmlSchematronRulePtr *ruleTail = nullptr;
    xmlSchematronPatternPtr *patternTail = nullptr;

    void parseRule(xmlSchematronPatternPtr pattern, xmlSchematronRulePtr *&patternRules, xmlNodePtr node) {
        Owned<xmlChar> context(attr(node, "context"));
        if (!context) {
            parseError(ctxt, node, "rule has no context attribute");
            return;
        }
        if (!context.get()[0]) {
            parseError(ctxt, node, "rule has an empty context attribute");
            return;
        }
        // Uses the pair array kept by addNamespace, which is null if the schema declared no
        // namespaces. It has to be complete by now, so ns elements are read before patterns.
        xmlPatternPtr matcher = xmlPatterncompile(context.get(), ctxt->dict, 1, ctxt->namespaces);
        // The error is counted but the rule is still built, so that mistakes in its children are
        // reported in the same run.
        if (!matcher) parseError(ctxt, node, "Failed to compile context expression %s", context.get());
        auto *rule = allocZeroed<xmlSchematronRule>(ctxt, "allocating schema rule");
        if (!rule) {
            if (matcher) xmlFreePattern(matcher);
            return;
        }
        rule->node = node;
        rule->context = context.release();
        rule->matcher = matcher;
        rule->pattern = pattern;
        *ruleTail = rule;
        // The rule is linked into both lists before its children are read. From then on it is
        // released with the schema, and the early returns below need no cleanup.
        ruleTail = &rule->next;
        *patternRules = rule;
        patternRules = &rule->patternNext;

        xmlSchematronTestPtr *tests = &rule->tests;
        // Set as soon as an assert or report element is met, even if it turns out to be faulty.
        // This avoids a second, misleading report that the rule has none.
        bool sawTest = false;
        xmlNodePtr c = nextSchematron(node->children);
        if (!c) {
            parseError(ctxt, node, "rule has no assert nor report element");
            return;
        }
        for (; c; c = nextSchematron(c->next)) {
            if (isSchematron(c, "let")) {
                if (!parseLet(ctxt, rule, c)) return;
            } else if (isSchematron(c, "assert")) {
                sawTest = true;
                parseTest(ctxt, c, XML_SCHEMATRON_TEST_ASSERT, tests);
            } else if (isSchematron(c, "report")) {
                sawTest = true;
                parseTest(ctxt, c, XML_SCHEMATRON_TEST_REPORT, tests);
            } else {
                parseError(ctxt, c, "Expecting an assert or a report element instead of %s", c->name);
            }
        }
        // Reached by a rule that holds only lets or unexpected elements.
        if (!sawTest) parseError(ctxt, node, "rule has no assert nor report element");
    }

    void parsePattern(xmlNodePtr node) {
        // Counted before the id is looked at, so a document whose patterns are all skipped for
        // lack of a name is not reported as having no pattern.
        schema->patternCount++;
        Owned<xmlChar> id(attr(node, "id"));
        // The name attribute is consulted only if id is absent. The result becomes the pattern's
        // name, shown in announcements and passed along with raised errors.
        if (!id) id.reset(attr(node, "name"));
        if (!id) return;  // neither id nor name: skipped with its rules
        auto *pattern = allocZeroed<xmlSchematronPattern>(ctxt, "allocating schema pattern");
        if (!pattern) return;
        pattern->name = id.release();
        *patternTail = pattern;
        patternTail = &pattern->next;
        // The end of this pattern's own rule list. It starts anew for each pattern, whereas
        // ruleTail runs on through the whole schema.
        xmlSchematronRulePtr *rules = &pattern->rules;
        xmlNodePtr c = nextSchematron(node->children);
        if (!c) {
            parseError(ctxt, node, "Pattern has no rule element");
            return;
        }
        // An unexpected element does not count as a rule, so a pattern with nothing else gets both
        // messages.
        bool sawRule = false;
        for (; c; c = nextSchematron(c->next)) {
            if (isSchematron(c, "rule")) {
                sawRule = true;
                parseRule(pattern, rules, c);
            } else {
                parseError(ctxt, c, "Expecting a rule element instead of %s", c->name);
            }
        }
        if (!sawRule) parseError(ctxt, node, "Pattern has no rule element");
    }
};

}  // namespace
}  // namespace ostrel

using namespace ostrel;

namespace {

// Common part of the three constructors. The caller adds the source afterwards: a URL, a buffer or
// a document.
xmlSchematronParserCtxtPtr newParserCtxt(xmlDocPtr forXPath, int xpathFlags) {
    auto *ctxt = static_cast<xmlSchematronParserCtxt *>(xmlMalloc(sizeof(xmlSchematronParserCtxt)));
    if (!ctxt) {
        errMemory(XML_DOMAIN_SCHEMASP, "allocating schema parser context");
        return nullptr;
    }
    // Zeroed so that a context whose setup fails halfway can go through the normal freeing
    // function below.
    std::memset(ctxt, 0, sizeof *ctxt);
    ctxt->dict = xmlDictCreate();
    ctxt->xpathContext = xmlXPathNewContext(forXPath);
    if (!ctxt->dict || !ctxt->xpathContext) {
        errMemory(XML_DOMAIN_SCHEMASP, "allocating schema parser XPath context");
        xmlSchematronFreeParserCtxt(ctxt);
        return nullptr;
    }
    ctxt->xpathContext->flags = xpathFlags;
    return ctxt;
}

}  // namespace

extern "C" {

// Only records where the schema is; the file is not read until xmlSchematronParse, so a missing
// file shows up there.
xmlSchematronParserCtxtPtr xmlSchematronNewParserCtxt(const char *URL) {
    if (!URL) return nullptr;
    xmlSchematronParserCtxtPtr ctxt = newParserCtxt(nullptr, XML_XPATH_CHECK_PREFIXES);
    if (!ctxt) return nullptr;
    // The dictionary keeps its own copy, so the caller's string may go away after this call.
    ctxt->URL = xmlDictLookup(ctxt->dict, ux(URL), -1);
    return ctxt;
}

xmlSchematronParserCtxtPtr xmlSchematronNewMemParserCtxt(const char *buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    xmlSchematronParserCtxtPtr ctxt = newParserCtxt(nullptr, 0);
    if (!ctxt) return nullptr;
    // Only the pointer is stored, not a copy. The buffer must stay valid and unchanged until
    // xmlSchematronParse has read it.
    ctxt->buffer = buffer;
    ctxt->size = size;
    return ctxt;
}

xmlSchematronParserCtxtPtr xmlSchematronNewDocParserCtxt(xmlDocPtr doc) {
    if (!doc) return nullptr;
    xmlSchematronParserCtxtPtr ctxt = newParserCtxt(doc, 0);
    if (!ctxt) return nullptr;
    ctxt->document = doc;
    // Marks the document as the caller's: neither the context nor the schema compiled from it will
    // free it. The rules and tests point into it, so the caller must keep it for as long as the
    // schema is in use.
    ctxt->preserveDocument = 1;
    return ctxt;
}

void xmlSchematronFreeParserCtxt(xmlSchematronParserCtxtPtr ctxt) {
    if (!ctxt) return;
    if (ctxt->document && !ctxt->preserveDocument) xmlFreeDoc(ctxt->document);
    xmlXPathFreeContext(ctxt->xpathContext);
    xmlFree(ctxt->namespaces);
    // Gives up this context's reference. A schema compiled from it holds another, which keeps its
    // namespace strings and title valid.
    xmlDictFree(ctxt->dict);
    xmlFree(ctxt);
}

void xmlSchematronFree(xmlSchematronPtr schema) {
    if (!schema) return;
    // The document may go before the rules, because freeing rules and tests does not follow their
    // node pointers. A document supplied by the caller stays.
    if (schema->document && !schema->preserveDocument) xmlFreeDoc(schema->document);
    xmlFree(schema->namespaces);
    freeRules(schema->rules);
    freePatterns(schema->patterns);
    xmlDictFree(schema->dict);
    xmlFree(schema);
}

// Compiles the schema from the first source that is set: URL, then buffer, then document. The
// result is complete or null; if an error has been counted by the end, what was built is freed.
// The context can be freed afterwards without harming the schema.
xmlSchematronPtr xmlSchematronParse(xmlSchematronParserCtxtPtr ctxt) {
    if (!ctxt) return nullptr;
    ctxt->errorCount = 0;
    xmlDocPtr doc;
    bool preserve = false;
    if (ctxt->URL) {
        // With entities substituted, content that comes from an entity appears as ordinary nodes.
        // Otherwise nextSchematron would step over the reference and miss the elements behind it.
        doc = xmlReadFile(cs(ctxt->URL), nullptr, XML_PARSE_SUBST_ENTITIES);
        if (!doc) {
            parseErrorCode(ctxt, nullptr, kErrLoad, "xmlSchematronParse: could not load '%s'.\n", ctxt->URL);
            return nullptr;
        }
    } else if (ctxt->buffer) {
        doc = xmlReadMemory(ctxt->buffer, ctxt->size, nullptr, nullptr, XML_PARSE_SUBST_ENTITIES);
        if (!doc) {
            parseErrorCode(ctxt, nullptr, kErrMemParse, "xmlSchematronParse: could not parse.\n");
            return nullptr;
        }
        // Text from memory has no address of its own, so this name stands in for it in messages.
        doc->url = xmlStrdup(ux("in_memory_buffer"));
        ctxt->URL = xmlDictLookup(ctxt->dict, ux("in_memory_buffer"), -1);
    } else if (ctxt->document) {
        doc = ctxt->document;
        preserve = true;
    } else {
        parseErrorCode(ctxt, nullptr, kErrNoDoc, "xmlSchematronParse: could not parse.\n");
        return nullptr;
    }
    // From here a document read here belongs to the schema (or is freed).
    auto dropDoc = [&] {
        // Serves the returns before a schema exists. A document the caller passed in is left
        // alone.
        if (!preserve) xmlFreeDoc(doc);
    };
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) {
        parseError(ctxt, reinterpret_cast<xmlNodePtr>(doc), "The schema has no document element.\n");
        dropDoc();
        return nullptr;
    }
    if (!isSchematron(root, "schema")) {
        parseError(ctxt, root, "The XML document '%s' is not a XML schematron document", ctxt->URL);
        dropDoc();
        return nullptr;
    }
    auto *schema = static_cast<xmlSchematron *>(xmlMalloc(sizeof(xmlSchematron)));
    if (!schema) {
        parseMemory(ctxt, "allocating schema");
        dropDoc();
        return nullptr;
    }
    std::memset(schema, 0, sizeof *schema);
    schema->dict = ctxt->dict;
    // The schema's own reference, given back by xmlSchematronFree.
    xmlDictReference(schema->dict);
    ctxt->schema = schema;

    Builder b{ctxt, schema};
    // Both ends start at the list heads, so the first rule and the first pattern become the heads.
    b.ruleTail = &schema->rules;
    b.patternTail = &schema->patterns;
    xmlNodePtr c = nextSchematron(root->children);
    // The children are read in a fixed order: an optional title, then the ns elements, then the
    // patterns. An element out of place, such as an ns after the first pattern, is reported by the
    // last loop.
    if (c && isSchematron(c, "title")) {
        Owned<xmlChar> title(xmlNodeGetContent(c));
        if (title) schema->title = xmlDictLookup(schema->dict, title.get(), -1);
        c = nextSchematron(c->next);
    }
    // Has to be finished before the patterns are read, since their expressions are compiled with
    // these prefixes.
    for (; c && isSchematron(c, "ns"); c = nextSchematron(c->next)) {
        Owned<xmlChar> uri(attr(c, "uri")), prefix(attr(c, "prefix"));
        if (!uri || !uri.get()[0]) parseError(ctxt, c, "ns element has no uri");
        if (!prefix || !prefix.get()[0]) parseError(ctxt, c, "ns element has no prefix");
        // The prefix is stored twice: in the XPath context for tests, lets and value-of, and in
        // the array for rule contexts and later validation contexts. An empty value may get
        // through here, but its error has been counted and the schema will be rejected.
        if (uri && prefix) {
            xmlXPathRegisterNs(ctxt->xpathContext, prefix.get(), uri.get());
            addNamespace(ctxt, uri.get(), prefix.get());
        }
    }
    for (; c; c = nextSchematron(c->next)) {
        if (isSchematron(c, "pattern")) b.parsePattern(c);
        else parseError(ctxt, c, "Expecting a pattern element instead of %s", c->name);
    }
    if (schema->patternCount == 0)
        parseError(ctxt, root, "The schematron document '%s' has no pattern", ctxt->URL);

    // Handed over before the error check, so that xmlSchematronFree in the branch below also
    // disposes of a document that was read here.
    schema->document = doc;
    schema->preserveDocument = preserve ? 1 : 0;
    ctxt->schema = nullptr;
    // One counted error is enough to reject the whole schema; callers do not get a partial one.
    if (ctxt->errorCount) {
        xmlSchematronFree(schema);
        return nullptr;
    }
    // The array moves to the schema. The context's fields are cleared because both would otherwise
    // free it.
    schema->namespaces = ctxt->namespaces;
    schema->namespaceCount = ctxt->namespaceCount;
    ctxt->namespaces = nullptr;
    ctxt->namespaceCount = 0;
    ctxt->namespaceCapacity = 0;
    return schema;
}

// The context refers to the schema without owning it, so the schema must outlive it. A null schema
// is accepted here, but validation with it returns -1.
xmlSchematronValidCtxtPtr xmlSchematronNewValidCtxt(xmlSchematronPtr schema, int options) {
    auto *ctxt = static_cast<xmlSchematronValidCtxt *>(xmlMalloc(sizeof(xmlSchematronValidCtxt)));
    if (!ctxt) {
        errMemory(XML_DOMAIN_SCHEMASV, "allocating validation context");
        return nullptr;
    }
    std::memset(ctxt, 0, sizeof *ctxt);
    ctxt->flags = options;
    ctxt->schema = schema;
    // Made without a document; Validator::setContext fills in the instance and the current node
    // before evaluations.
    ctxt->xpathContext = xmlXPathNewContext(nullptr);
    if (!ctxt->xpathContext) {
        errMemory(XML_DOMAIN_SCHEMASP, "allocating schema parser XPath context");
        xmlFree(ctxt);
        return nullptr;
    }
    // The array holds URI and prefix in that order, while the registration takes the prefix first,
    // hence the swapped indexes. The null pair written by addNamespace ends the loop.
    if (schema && schema->namespaces)
        for (int i = 0; schema->namespaces[2 * i] && schema->namespaces[2 * i + 1]; ++i)
            xmlXPathRegisterNs(ctxt->xpathContext, schema->namespaces[2 * i + 1], schema->namespaces[2 * i]);
    return ctxt;
}

// The schema is not freed, as several contexts may share it.
void xmlSchematronFreeValidCtxt(xmlSchematronValidCtxtPtr ctxt) {
    if (!ctxt) return;
    xmlXPathFreeContext(ctxt->xpathContext);
    xmlFree(ctxt);
}

// Choosing a structured handler switches off the plain error and warning handlers. Reports reach
// it only if the context was made with XML_SCHEMATRON_RAISE_ERRORS; without that flag they go to
// stderr.
void xmlSchematronSetValidStructuredErrors(xmlSchematronValidCtxtPtr ctxt, xmlStructuredErrorFunc serror,
                                           void *ctx) {
    if (!ctxt) return;
    ctxt->serror = serror;
    ctxt->error = nullptr;
    ctxt->warning = nullptr;
    ctxt->userData = ctx;
}

}  // extern "C"

namespace ostrel {
namespace {

// The next node after n in document order: entity declarations are not
// entered, DTD nodes are skipped, and an element's attributes come right
// after it, so that rules with attribute contexts meet them.
xmlNodePtr nextNode(xmlNodePtr n) {
    // For an element a with attributes x and y and a child b, the walk yields a, x, y, b.
    // Attributes are cast to the node type since both share their leading fields.
    if (n->type == XML_ELEMENT_NODE && n->properties) return reinterpret_cast<xmlNodePtr>(n->properties);
    if (n->type == XML_ATTRIBUTE_NODE) {
        auto *a = reinterpret_cast<xmlAttrPtr>(n);
        if (a->next) return reinterpret_cast<xmlNodePtr>(a->next);
        // After the last attribute the walk is back at the element, whose attributes must not be
        // entered a second time. So its children are looked at here directly, and without a usable
        // child it goes on to the element's siblings.
        n = a->parent;  // then the element's own children
        if (!n) return nullptr;
        if (n->children) {
            xmlNodePtr c = n->children;
            if (c->type != XML_ENTITY_DECL && c->type != XML_DTD_NODE) return c;
        }
        goto siblings;
    }
    // An entity reference is visited itself, but its children are not entered; the walk continues
    // with what follows it.
    if (n->children && n->type != XML_ENTITY_REF_NODE) {
        xmlNodePtr c = n->children;
        if (c->type == XML_ENTITY_DECL) {
            // n's children are not entered
        } else if (c->type == XML_DTD_NODE) {
            // Looks past the DTD and any declarations for the first child that can be visited. If
            // there is none, the siblings of n come next.
            c = c->next;
            while (c && (c->type == XML_ENTITY_DECL || c->type == XML_DTD_NODE)) c = c->next;
            if (c) return c;
        } else {
            return c;
        }
    }
siblings:
    for (;;) {
        for (xmlNodePtr s = n->next; s; s = s->next)
            if (s->type != XML_ENTITY_DECL && s->type != XML_DTD_NODE) return s;
        // No sibling is left at this level, so the parent's are tried. The walk ends on reaching
        // the document. Nodes after the root element, such as a trailing comment, are siblings of
        // the root and are therefore still visited.
        n = n->parent;
        if (!n || n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE) return nullptr;
    }
}

// Appends text to a bounded line buffer, cutting at a character boundary.
class Line {
public:
    void add(const char *s, size_t n) {
        // len_ stays at or below 999, which keeps one byte for the terminator, so the subtraction
        // cannot wrap.
        size_t room = kLineMax - 1 - len_;
        if (n > room) {
            // The cut moves back while it would fall on a UTF-8 continuation byte. With one byte
            // of room and a two-byte character to add, n goes from 1 to 0 and nothing is added, so
            // no half character is left. s[n] is still inside the text, as n is now less than its
            // length.
            n = room;
            while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // keep whole characters
        }
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
        buf_[len_] = 0;
    }
    void add(const char *s) { add(s, std::strlen(s)); }
    const char *c_str() const { return buf_; }
    size_t size() const { return len_; }
    // A run of blanks at the end becomes one space.
    void foldTrailingBlanks() {
        // "abc" followed by a space and a newline becomes "abc" and one space. Text that does not
        // end in a blank is left as it is, and blanks inside the text are not touched.
        size_t end = len_;
        while (end > 0 && (buf_[end - 1] == ' ' || buf_[end - 1] == '\t' || buf_[end - 1] == '\n' ||
                           buf_[end - 1] == '\r'))
            --end;
        if (end == len_) return;
        len_ = end;
        buf_[len_] = 0;
        // There is room for it, because at least one blank was just removed.
        add(" ", 1);
    }

private:
    char buf_[kLineMax] = {};
    size_t len_ = 0;
};

// A node's name with its namespace prefix.
void addQName(Line &out, xmlNodePtr n) {
    if (!n || !n->name) return;
    // Only elements and attributes are asked for a namespace; other nodes are written with their
    // bare name.
    if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) {
        if (n->ns && n->ns->prefix) {
            out.add(cs(n->ns->prefix));
            out.add(":");
        }
    }
    out.add(cs(n->name));
}

// "%0g" without the locale: six significant digits, '.' as separator.
void addNumber(Line &out, double v) {
    // Handled apart so that the spelling is fixed and a negative NaN gets no sign.
    if (std::isnan(v)) return out.add("nan");
    if (std::isinf(v)) return out.add(v < 0 ? "-inf" : "inf");
    char buf[64];
    // Six significant digits without trailing zeros: 3.0 gives "3", 2.50 gives "2.5" and 1234567
    // gives "1.23457e+06". The result is far shorter than the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.add(buf, static_cast<size_t>(r.ptr - buf));
}

// The state of one validation run. apply handles a rule on a node: it binds the lets, runs the
// tests and removes the lets again. runTest builds and sends a report while the variables are
// still bound, so that a message can use them as well.
struct Validator {
    xmlSchematronValidCtxtPtr ctxt;
    xmlDocPtr instance;
    // The instance does not change while it is validated: paths of many
    // failing siblings are counted on from one to the next.
    tree::PathCache paths;

    // Called before each evaluation in this struct, so that an expression starts from the intended
    // node whatever was evaluated before it.
    void setContext(xmlNodePtr node) {
        ctxt->xpathContext->doc = instance;
        ctxt->xpathContext->node = node;
    }

    // The message of a test element, child by child.
    void message(Line &out, xmlNodePtr test, xmlNodePtr cur) {
        for (xmlNodePtr c = test->children; c; c = c->next) {
            if (isSchematron(c, "name")) {
                xmlNodePtr target = cur;
                if (Owned<xmlChar> path{attr(c, "path")}) {
                    setContext(cur);
                    xmlXPathObjectPtr r = xmlXPathEval(path.get(), ctxt->xpathContext);
                    // The first node of the result is named. If the path fails, finds nothing or
                    // yields another type, the name of the current node is used instead.
                    if (r && r->type == XML_XPATH_NODESET && r->nodeSet && r->nodeSet->nodeCount > 0)
                        target = r->nodeSet->nodes[0];
                    addQName(out, target);
                    xmlXPathFreeObject(r);
                } else {
                    addQName(out, target);
                }
            } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                if (c->content) out.add(cs(c->content));
            } else if (isSchematron(c, "value-of")) {
                valueOf(out, c, cur);
            } else {
                // Children of other kinds add nothing, so the folding below is skipped for them.
                continue;
            }
            // Done after each piece, so that line breaks and indentation in the schema before a
            // name or value-of shrink to one space in the message.
            out.foldTrailingBlanks();
        }
    }

    void valueOf(Line &out, xmlNodePtr node, xmlNodePtr cur) {
        Owned<xmlChar> select(attr(node, "select"));
        if (!select) return;
        // checkValueOfs has already compiled this text once, but kept only the verdict. This
        // context knows the schema's namespaces and, at this point, the rule's variables.
        xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(ctxt->xpathContext, select.get());
        if (!comp) return;
        setContext(cur);
        xmlXPathObjectPtr r = xmlXPathCompiledEval(comp, ctxt->xpathContext);
        xmlXPathFreeCompExpr(comp);
        if (!r) return;
        switch (r->type) {
            case XML_XPATH_NODESET:
                if (!r->nodeSet) {
                    genericPrintf("%s", "Empty node set\n");
                    break;
                }
                // A node set is written as the names of its nodes and not as their content: two
                // nodes a and b give "a b".
                for (int i = 0; i < r->nodeSet->nodeCount; ++i) {
                    if (i) out.add(" ");
                    addQName(out, r->nodeSet->nodes[i]);
                }
                break;
            case XML_XPATH_BOOLEAN:
                out.add(r->boolValue ? "True" : "False");
                break;
            case XML_XPATH_NUMBER:
                addNumber(out, r->numberValue);
                break;
            case XML_XPATH_STRING:
                if (r->stringValue) out.add(cs(r->stringValue));
                break;
            default:
                genericPrintf("Unsupported XPATH Type: %d\n", static_cast<int>(r->type));
                break;
        }
        xmlXPathFreeObject(r);
    }

    // Turns an XPath result into a verdict. An evaluation that failed counts as false, so it makes
    // an assert fail and keeps a report silent.
    static bool truth(xmlXPathObjectPtr r) {
        if (!r) return false;
        switch (r->type) {
            case XML_XPATH_UNDEFINED:
            case XML_XPATH_USER:
                return false;
            case XML_XPATH_NODESET:
            case XML_XPATH_VALUE_TREE:
                return r->nodeSet && r->nodeSet->nodeCount > 0;
            case XML_XPATH_BOOLEAN:
                return r->boolValue != 0;
            case XML_XPATH_NUMBER:
                // Zero and NaN are false, other numbers true.
                return !std::isnan(r->numberValue) && r->numberValue != 0;
            case XML_XPATH_STRING:
                // A string is judged by being empty or not, so the text "false" counts as true.
                return r->stringValue && r->stringValue[0];
            default:
                return true;
        }
    }

    void runTest(xmlSchematronTestPtr test, xmlNodePtr cur, const xmlSchematronPattern *pattern) {
        setContext(cur);
        xmlXPathObjectPtr r = xmlXPathCompiledEval(test->compiled, ctxt->xpathContext);
        bool value = truth(r);
        xmlXPathFreeObject(r);
        bool assert = test->kind == XML_SCHEMATRON_TEST_ASSERT;
        // The two kinds are opposites: an assert is reported when its test is false, a report when
        // its test is true.
        bool failed = assert ? !value : value;
        // Counted before the flags are looked at, so the returned number does not depend on what
        // is printed.
        if (failed) ctxt->errorCount++;
        int flags = ctxt->flags;
        // Quiet mode silences reports only. A failed assert goes on to the output below.
        if ((flags & XML_SCHEMATRON_QUIET) && !(flags & XML_SCHEMATRON_XML_OUTPUT) && !assert) return;
        if (flags & XML_SCHEMATRON_XML_OUTPUT) {
            OSTREL_UNIMPLEMENTED();
            return;
        }
        if (!failed) return;

        Owned<xmlChar> path(tree::nodePath(cur, &paths));
        // If no path could be built, the node's name serves as the location.
        const char *where = path ? cs(path.get()) : cs(cur->name);
        long line = xmlGetLineNo(cur);
        Line msg;
        message(msg, test->node, cur);
        // Used only if the test element contributed nothing at all.
        if (msg.size() == 0) msg.add(assert ? "node failed assert" : "node failed report");
        Line text;
        char lineNo[32];
        std::snprintf(lineNo, sizeof lineNo, " line %ld: ", line);
        text.add(where ? where : "");
        text.add(lineNo);
        text.add(msg.c_str());
        text.add("\n");
        if (flags & XML_SCHEMATRON_RAISE_ERRORS) {
            // The structured handler is preferred, and the plain one is passed only when there is
            // none, so a report is not delivered twice.
            xmlStructuredErrorFunc schannel = ctxt->serror;
            xmlGenericErrorFunc channel = schannel ? nullptr : ctxt->error;
            // The pattern name is missing in the single-pass mode, where the rules are applied
            // without their pattern. The path and the bare message travel as separate strings
            // beside the full text.
            __xmlRaiseError(schannel, channel, ctxt->userData, nullptr, cur, XML_DOMAIN_SCHEMATRON,
                            assert ? kErrAssert : kErrReport, XML_LEVEL_ERROR, nullptr, static_cast<int>(line),
                            pattern ? cs(pattern->name) : nullptr, where, msg.c_str(), 0, 0, "%s", text.c_str());
        } else {
            std::fputs(text.c_str(), stderr);
        }
    }

    // Binds the rule's lets; false when one cannot be bound.
    bool bind(xmlSchematronRulePtr rule, xmlNodePtr cur) {
        // A failure does not end the loop. The remaining lets are still bound, and the caller
        // learns of the failure through the result.
        bool ok = true;
        for (xmlSchematronLetPtr l = rule->lets; l; l = l->next) {
            setContext(cur);
            xmlXPathObjectPtr v = xmlXPathCompiledEval(l->compiled, ctxt->xpathContext);
            if (!v) {
                genericPrintf("%s", "Evaluation of compiled expression failed\n");
                ok = false;
                continue;
            }
            if (xmlXPathRegisterVariableNS(ctxt->xpathContext, l->name, nullptr, v) != 0) {
                genericPrintf("%s", "Registering a let variable failed\n");
                ok = false;
            }
        }
        return ok;
    }

    // Registering a name with a null value removes the variable, so that the next rule or node
    // does not see values from this one.
    bool unbind(xmlSchematronRulePtr rule) {
        bool ok = true;
        for (xmlSchematronLetPtr l = rule->lets; l; l = l->next)
            if (xmlXPathRegisterVariableNS(ctxt->xpathContext, l->name, nullptr, nullptr) != 0) {
                genericPrintf("%s", "Unregistering a let variable failed\n");
                ok = false;
            }
        return ok;
    }

    // The rule's tests on one node; false when a binding failed.
    bool apply(xmlSchematronRulePtr rule, xmlNodePtr cur, const xmlSchematronPattern *pattern) {
        // The tests run even if a let could not be bound, so their failures are still counted and
        // reported. What a false result means is up to the caller: the single pass stops, the pass
        // by pattern goes on.
        bool bound = bind(rule, cur);
        for (xmlSchematronTestPtr t = rule->tests; t; t = t->next) runTest(t, cur, pattern);
        bool unbound = unbind(rule);
        return bound && unbound;
    }
};

}  // namespace
}  // namespace ostrel

// Returns the number of failed asserts and triggered reports, so 0 means the document passed. -1
// means that the check could not run, for instance because the schema has no rules, or that a let
// failed in the single-pass mode.
extern "C" int xmlSchematronValidateDoc(xmlSchematronValidCtxtPtr ctxt, xmlDocPtr instance) {
    if (!ctxt || !ctxt->schema || !ctxt->schema->rules || !instance) return -1;
    ctxt->errorCount = 0;
    xmlNodePtr root = xmlDocGetRootElement(instance);
    if (!root) {
        OSTREL_UNIMPLEMENTED();
        ctxt->errorCount = 1;
        return 1;
    }
    // Made afresh for each run, because the cached paths hold only while the instance stays
    // unchanged.
    Validator v{ctxt, instance, {}};
    int flags = ctxt->flags;
    // Without flags, or in quiet mode, one walk over the document is enough: each node is tried
    // against the schema-wide rule list, and patterns play no part. A failed let binding ends the
    // run with -1.
    if (flags == 0 || (flags & XML_SCHEMATRON_QUIET)) {
        for (xmlNodePtr cur = root; cur; cur = nextNode(cur))
            for (xmlSchematronRulePtr r = ctxt->schema->rules; r; r = r->next)
                if (r->matcher && xmlPatternMatch(r->matcher, cur) == 1 && !v.apply(r, cur, nullptr)) return -1;
        return ctxt->errorCount;
    }
    // With other flags the document is walked once per pattern, so that the results come grouped
    // by pattern and reports can carry its name.
    for (xmlSchematronPatternPtr p = ctxt->schema->patterns; p; p = p->next) {
        // The heading goes to stderr, so it is left out if the errors are sent to handlers.
        if (!(flags & (XML_SCHEMATRON_QUIET | XML_SCHEMATRON_RAISE_ERRORS))) {
            if (flags & XML_SCHEMATRON_XML_OUTPUT) {
                OSTREL_UNIMPLEMENTED();
            } else if (p->name) {
                Line announce;
                announce.add("Pattern: ");
                announce.add(cs(p->name));
                announce.add("\n");
                std::fputs(announce.c_str(), stderr);
            }
        }
        // Starts at the root element, so nodes before it are not checked. The inner loop follows
        // patternNext and so stays within this pattern; here the result of apply is not looked at.
        for (xmlNodePtr cur = root; cur; cur = nextNode(cur))
            for (xmlSchematronRulePtr r = p->rules; r; r = r->patternNext)
                if (r->matcher && xmlPatternMatch(r->matcher, cur) == 1) v.apply(r, cur, p);
    }
    return ctxt->errorCount;
}
