// XPath: compile and evaluate fuzzer-chosen expressions against a fixed
// small document (parsed once) holding every kind of node the data model
// has: elements in a default and a prefixed namespace and in none,
// attributes, an ID attribute declared in the internal subset, text, CDATA,
// comments, processing instructions, an entity reference and non-ASCII
// text.
//
// Input: control byte, a byte choosing the context node (an index into the
// document's nodes and attributes in document order), a byte for the
// proximity position and size, a byte for the number variable, then the
// expression up to a NUL and the string variable's value.  Option bits of
// the control byte: 1-2 the entry point (0 compile then run the compiled
// form, 1 xmlXPathEval, 2 evaluate then xmlXPathEvalPredicate, 3 compile
// against the context); 4 run on a copy of the document numbered by
// xmlXPathOrderDocElems; 8 register the variables $n, $s and $here;
// 16 register the prefixes p, d and none.
//
// Promises checked: the result is one of the four XPath types; a node-set
// holds no NULL, no node twice, only nodes of the queried document, in
// document order; the casts give a string, a number and a boolean (and the
// predicate truth 0 or 1); nothing leaks, with or without an injected
// allocation failure.
#include "fuzz.hpp"

#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

#include <algorithm>
#include <vector>

using namespace ostrel::fuzz;

namespace {

constexpr char kDocument[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<!DOCTYPE r [\n"
    "  <!ATTLIST item id ID #IMPLIED>\n"
    "  <!ENTITY ent 'entity <b>text</b>'>\n"
    "]>\n"
    "<?top first pi?>\n"
    "<!-- before the root -->\n"
    "<r xmlns='urn:d' xmlns:p='urn:p' xml:lang='en-GB'>\n"
    "  <item id='i1' p:a='1' n='3'>first <b>bold</b> text</item>\n"
    "  <item id='i2' n='-2.5'>&ent; after</item>\n"
    "  <p:item n='x' p:n='7'>\xC3\x9Cn\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC <![CDATA[cdata <x>&amp;]]></p:item>\n"
    "  <!-- inside --><?inner data?>\n"
    "  <list><e>1</e><e>2</e><e>10</e><e/><e> 4 </e></list>\n"
    "  <q xmlns='' a='plain' xml:lang='fr'>no namespace<q id='i3'/></q>\n"
    "</r>\n"
    "<!-- after the root -->\n";

xmlDocPtr document() {
    static xmlDocPtr doc = [] {
        initOnce();
        Alloc::arm(0);
        xmlDocPtr d = xmlReadMemory(kDocument, static_cast<int>(sizeof(kDocument) - 1), "fuzz.xml",
                                    nullptr, XML_PARSE_NO_NETWORK);
        FUZZ_CHECK(d != nullptr);
        // The error record of the parse must not be released in a run.
        xmlResetLastError();
        return d;
    }();
    return doc;
}

// The document's nodes and attributes in document order.
void collect(xmlNodePtr n, std::vector<xmlNodePtr> &out) {
    for (; n; n = n->next) {
        out.push_back(n);
        if (n->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = n->properties; a; a = a->next) out.push_back(reinterpret_cast<xmlNodePtr>(a));
        if (n->type != XML_ENTITY_REF_NODE) collect(n->children, out);
    }
}

bool isNamespace(const xmlNode *n) { return n->type == XML_NAMESPACE_DECL; }

void checkNodeSet(const xmlNodeSet *set, xmlDocPtr doc) {
    if (!set) return;
    FUZZ_CHECK(set->nodeCount >= 0 && set->nodeCount <= set->nodeCapacity);
    FUZZ_CHECK(set->nodeCount == 0 || set->nodes);
    std::vector<xmlNodePtr> seen;
    xmlNodePtr prev = nullptr;
    for (int i = 0; i < set->nodeCount; i++) {
        xmlNodePtr n = set->nodes[i];
        FUZZ_CHECK(n != nullptr);
        // Namespace nodes are the set's own copies; their order among an
        // element's attributes is the implementation's choice.
        if (isNamespace(n)) continue;
        FUZZ_CHECK(n->doc == doc || (n->type == XML_DOCUMENT_NODE && n == reinterpret_cast<xmlNodePtr>(doc)));
        seen.push_back(n);
        if (prev) FUZZ_CHECK(xmlXPathCmpNodes(prev, n) == 1);
        prev = n;
    }
    std::sort(seen.begin(), seen.end());
    FUZZ_CHECK(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
}

void checkResult(xmlXPathContextPtr ctx, xmlXPathObjectPtr res, xmlDocPtr doc, bool predicate) {
    FUZZ_CHECK(res->type == XML_XPATH_NODESET || res->type == XML_XPATH_BOOLEAN ||
               res->type == XML_XPATH_NUMBER || res->type == XML_XPATH_STRING);
    if (res->type == XML_XPATH_NODESET) checkNodeSet(res->nodeSet, doc);
    if (res->type == XML_XPATH_BOOLEAN) FUZZ_CHECK(res->boolValue == 0 || res->boolValue == 1);
    if (predicate) {
        int truth = xmlXPathEvalPredicate(ctx, res);
        FUZZ_CHECK(truth == 0 || truth == 1);
    }
    int b = xmlXPathCastToBoolean(res);
    FUZZ_CHECK(b == 0 || b == 1);
    (void)xmlXPathCastToNumber(res);
    if (xmlChar *s = xmlXPathCastToString(res)) xmlFree(s);
}

void run(Reader &in, unsigned opts) {
    xmlDocPtr doc = document();
    if (!doc) return;
    xmlDocPtr copy = nullptr;
    if (opts & 4) {
        copy = xmlCopyDoc(doc, 1);
        if (!copy) return;
        FUZZ_CHECK(xmlXPathOrderDocElems(copy) >= 0);
        doc = copy;
    }
    std::vector<xmlNodePtr> nodes{reinterpret_cast<xmlNodePtr>(doc)};
    collect(doc->children, nodes);
    xmlNodePtr here = nodes[in.byte() % nodes.size()];
    uint8_t prox = in.byte();
    uint8_t number = in.byte();
    std::string expr = in.str();
    std::string value = in.str();

    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (ctx) {
        ctx->node = here;
        // Nested descendant walks in predicates are polynomial in the
        // document: the operation budget is what bounds them, as a caller
        // evaluating untrusted expressions would set it.
        ctx->opLimit = 2000000;
        ctx->contextSize = 1 + (prox >> 4);
        ctx->proximityPosition = 1 + (prox & 15) % ctx->contextSize;
        if (opts & 8) {
            // Registration takes the value even when it fails.
            xmlXPathRegisterVariable(ctx, X("n"), xmlXPathNewFloat(static_cast<int8_t>(number) / 4.0));
            xmlXPathRegisterVariable(ctx, X("s"), xmlXPathNewString(X(value)));
            xmlXPathRegisterVariable(ctx, X("here"), xmlXPathNewNodeSet(here));
        }
        if (opts & 16) {
            xmlXPathRegisterNs(ctx, X("p"), X("urn:p"));
            xmlXPathRegisterNs(ctx, X("d"), X("urn:d"));
            xmlXPathRegisterNs(ctx, X("none"), X("urn:none"));
        }
        xmlXPathObjectPtr res = nullptr;
        switch (opts & 3) {
        case 0:
        case 3:
            if (xmlXPathCompExprPtr comp =
                    (opts & 3) == 0 ? xmlXPathCompile(X(expr)) : xmlXPathCtxtCompile(ctx, X(expr))) {
                res = xmlXPathCompiledEval(comp, ctx);
                xmlXPathFreeCompExpr(comp);
            }
            break;
        default:
            res = xmlXPathEval(X(expr), ctx);
            break;
        }
        if (res) {
            checkResult(ctx, res, doc, (opts & 3) == 2);
            xmlXPathFreeObject(res);
        }
        xmlXPathFreeContext(ctx);
    }
    if (copy) xmlFreeDoc(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    document();
    Reader in(data, size);
    unsigned opts = begin(in);
    run(in, opts);
    end();
    return 0;
}
