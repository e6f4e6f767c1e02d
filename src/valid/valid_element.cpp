// Element validation: content models compiled into automata, an element's
// children checked against its declaration, element declarations checked
// for duplicate names and redefinition, and the editing helpers that list
// which elements may go where.
#include <ostrel/regexp.h>

#include "valid/valid_check.hpp"
#include "valid/valid_tables.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::vld;

namespace {

// Sizes of the two texts of a content-mismatch message.
constexpr int kModelText = 5000;

// --- building automata ---------------------------------------------------------------

// Adds the content tree at content to ctxt's automaton from ctxt's build
// state, leaving the build state at the state reached after it.  False
// when the model is broken or a name could not be built (reported).
bool addContent(xmlValidCtxt *ctxt, const xmlElement *elem, const xmlElementContent *content) {
    // Recursion goes into the first part of a group, while the chain of second parts is followed
    // in a loop. Depth therefore grows with the nesting of groups and not with the length of a
    // plain list.
    xmlAutomata *am = ctxt->automaton;
    if (!content) {
        error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Found NULL content in content model of %s\n", cs(elem->name));
        return false;
    }
    switch (content->type) {
        case XML_CONTENT_PCDATA:
            error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Found PCDATA in content model of %s\n", cs(elem->name));
            return false;
        case XML_CONTENT_ELEMENT: {
            QBuf name(content->name, content->prefix);
            if (!name.get()) {
                memoryError(ctxt, "Building content model");
                return false;
            }
            xmlAutomataState *s = ctxt->buildState;
            xmlAutomataState *n;
            switch (content->occurrence) {
                case XML_OCCURS_OPTIONAL:
                    // For a? there are two ways from s to n: reading the name, or the empty
                    // transition that skips it.
                    n = xmlAutomataNewTransition(am, s, nullptr, name.get(), nullptr);
                    xmlAutomataNewEpsilon(am, s, n);
                    break;
                case XML_OCCURS_ZERO_OR_MORE:
                    // The loop for a* sits on a new state and not on s, because s may be shared.
                    // In (a|b*) both alternatives leave the same start, and a loop on it would
                    // accept b before a.
                    n = xmlAutomataNewEpsilon(am, s, nullptr);
                    xmlAutomataNewTransition(am, n, n, name.get(), nullptr);
                    break;
                case XML_OCCURS_ONE_OR_MORE:
                    // For a+ the first name is needed to reach n, and the loop on n takes the
                    // repeats.
                    n = xmlAutomataNewTransition(am, s, nullptr, name.get(), nullptr);
                    xmlAutomataNewTransition(am, n, n, name.get(), nullptr);
                    break;
                default: n = xmlAutomataNewTransition(am, s, nullptr, name.get(), nullptr); break;
            }
            ctxt->buildState = n;
            return n != nullptr;
        }
        case XML_CONTENT_SEQUENCE: {
            int occur = content->occurrence;
            xmlAutomataState *start = ctxt->buildState;
            if (occur != XML_OCCURS_ONCE) {
                // A sequence that can be skipped or repeated gets its own start state, so the
                // edges added below do not touch a state shared with the model around it. In
                // (a,(b,c)+) the repeat must return to just before b.
                ctxt->buildState = xmlAutomataNewEpsilon(am, start, nullptr);
                start = ctxt->buildState;
            }
            const xmlElementContent *cur = content;
            // The list (a,b,c) is stored as a followed by the group (b,c). The loop adds a and b,
            // and the call after it adds c. An inner group with its own occurrence, as in
            // (a,(b,c)*), ends the loop and is added by that call, which gives it its own skip and
            // repeat edges.
            do {
                if (!addContent(ctxt, elem, cur->first)) return false;
                cur = cur->second;
            } while (cur && cur->type == XML_CONTENT_SEQUENCE && cur->occurrence == XML_OCCURS_ONCE);
            if (!addContent(ctxt, elem, cur)) return false;
            xmlAutomataState *end = ctxt->buildState;
            // The group leaves through a new state after end. For (a,b)* the edge from start to
            // that state skips the group, and the edge from end to start repeats it. For (a,b)+
            // only the repeat edge is added.
            ctxt->buildState = xmlAutomataNewEpsilon(am, end, nullptr);
            if (occur == XML_OCCURS_OPTIONAL || occur == XML_OCCURS_ZERO_OR_MORE)
                xmlAutomataNewEpsilon(am, start, ctxt->buildState);
            if (occur == XML_OCCURS_ZERO_OR_MORE || occur == XML_OCCURS_ONE_OR_MORE)
                xmlAutomataNewEpsilon(am, end, start);
            return ctxt->buildState != nullptr;
        }
        case XML_CONTENT_CHOICE: {
            int occur = content->occurrence;
            xmlAutomataState *start = ctxt->buildState;
            // Only a repeating choice needs a start state of its own, since only then does an edge
            // lead back to it.
            if (occur == XML_OCCURS_ZERO_OR_MORE || occur == XML_OCCURS_ONE_OR_MORE)
                start = xmlAutomataNewEpsilon(am, start, nullptr);
            // Every alternative is joined to this one state, so what follows the choice is built
            // once, whichever branch was taken.
            xmlAutomataState *end = xmlAutomataNewState(am);
            const xmlElementContent *cur = content;
            do {
                // Each alternative has to begin at the same start. Without this reset, the second
                // one would be added after the first, turning the choice into a sequence.
                ctxt->buildState = start;
                if (!addContent(ctxt, elem, cur->first)) return false;
                xmlAutomataNewEpsilon(am, ctxt->buildState, end);
                cur = cur->second;
            } while (cur && cur->type == XML_CONTENT_CHOICE && cur->occurrence == XML_OCCURS_ONCE);
            // The last alternative is what the chain ends in, not another link, so it is added
            // outside the loop with the same reset and the same edge to end.
            ctxt->buildState = start;
            if (!addContent(ctxt, elem, cur)) return false;
            xmlAutomataNewEpsilon(am, ctxt->buildState, end);
            ctxt->buildState = xmlAutomataNewEpsilon(am, end, nullptr);
            // For (a|b)* start is joined to the exit for the empty case, and end goes back to
            // start for another round.
            if (occur == XML_OCCURS_OPTIONAL || occur == XML_OCCURS_ZERO_OR_MORE)
                xmlAutomataNewEpsilon(am, start, ctxt->buildState);
            if (occur == XML_OCCURS_ZERO_OR_MORE || occur == XML_OCCURS_ONE_OR_MORE)
                xmlAutomataNewEpsilon(am, end, start);
            return ctxt->buildState != nullptr;
        }
        default:
            error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "ContentModel broken for element %s\n", cs(elem->name));
            return false;
    }
}

void reportNotDeterminist(xmlValidCtxt *ctxt, xmlElement *elem) {
    char expr[kModelText];
    expr[0] = 0;
    xmlSnprintfElementContent(expr, kModelText, elem->content, 1);
    error(ctxt, elem, XML_VALID_ERR_CONTENT_NOT_DETERMINIST, "Content model of %s is not determinist: %s\n",
          cs(elem->name), expr);
}

// --- the text of the children found ----------------------------------------------

void appendCut(char *buf, size_t &len) {
    // Writes four characters and the terminating zero, so the caller has to keep at least five
    // bytes free. A text that already ends in a dot is taken as cut and stays as it is.
    if (len == 0 || buf[len - 1] != '.') {
        std::memcpy(buf + len, " ...", 5);
        len += 4;
    }
}

// Does no bounds check: room for n bytes and the terminating zero must have been made sure of
// beforehand.
void append(char *buf, size_t &len, const char *s, size_t n) {
    std::memcpy(buf + len, s, n);
    len += n;
    buf[len] = 0;
}

// "(" the children's names separated by blanks ")", cut with " ..." near
// the end of the block.
void printChildren(char *buf, int size, const xmlNode *node) {
    size_t len = std::strlen(buf);
    const size_t room = size_t(size);
    if (room - len < 50) return appendCut(buf, len);
    append(buf, len, "(", 1);
    for (const xmlNode *cur = node; cur; cur = cur->next) {
        // The margin of 50 bytes covers the short fixed texts, a separator and the closing bracket
        // without further checks. With a size of 5000, a text of 4950 characters may still grow,
        // while one of 4951 is cut.
        if (room - len < 50) return appendCut(buf, len);
        switch (cur->type) {
            case XML_ELEMENT_NODE: {
                if (const xmlChar *prefix = prefixOf(cur)) {
                    size_t n = std::strlen(cs(prefix));
                    // Ten spare bytes beyond the prefix leave room for the colon and the cut mark.
                    // With 60 bytes left, a prefix of 50 still fits and leaves 9 after the colon;
                    // the name is then refused, and " ..." with its zero takes 5 of them.
                    if (room - len < n + 10) return appendCut(buf, len);
                    append(buf, len, cs(prefix), n);
                    append(buf, len, ":", 1);
                }
                size_t n = std::strlen(cs(cur->name));
                if (room - len < n + 10) return appendCut(buf, len);
                append(buf, len, cs(cur->name), n);
                break;
            }
            case XML_TEXT_NODE:
                // A blank text adds no name but still gets its separator below, so a and b with
                // white space between them print as "(a  b)", with two blanks.
                if (isBlankNode(cur)) break;
                [[fallthrough]];
            case XML_CDATA_SECTION_NODE:
            // References are printed as one word because this loop stays on the direct children
            // and does not enter them.
            case XML_ENTITY_REF_NODE: append(buf, len, "CDATA", 5); break;
            case XML_ATTRIBUTE_NODE:
            case XML_DOCUMENT_NODE:
            case XML_HTML_DOCUMENT_NODE:
            case XML_DOCUMENT_TYPE_NODE:
            case XML_DOCUMENT_FRAG_NODE:
            case XML_NOTATION_NODE:
            case XML_NAMESPACE_DECL: append(buf, len, "???", 3); break;
            default: break;
        }
        if (cur->next) append(buf, len, " ", 1);
    }
    append(buf, len, ")", 1);
}

// Checks the children of parent against elem's compiled model: 1 valid, 0
// not.  A model that could not be compiled at all (broken, or memory ran
// out) makes the element invalid: passing it unchecked would report a
// failure as success.  A non-deterministic model is itself a validity
// error (505, reported once when it was compiled), so the element is
// invalid on every run; its children are still matched against the
// automaton, which accepts the same language, so a content fault in them
// is reported as well.
int checkChildren(xmlValidCtxt *ctxt, xmlElement *elem, xmlNode *parent) {
    // The automaton is compiled on first use and kept in the declaration, so later elements with
    // the same declaration reuse it.
    if (!elem->contentAutomaton) xmlValidBuildContentModel(ctxt, elem);
    if (!elem->contentAutomaton) return 0;
    int verdict = 1;
    if (xmlRegexpIsDeterminist(elem->contentAutomaton) != 1) {
        ctxt->isValid = 0;
        verdict = 0;
    }
    xmlRegExecCtxt *exec = xmlRegNewExecCtxt(elem->contentAutomaton, nullptr, nullptr);
    if (!exec) {
        memoryError(ctxt, "malloc failed");
        return 0;
    }
    int ret = 1;
    {
        // The walk has a block of its own so that its destructor empties the context's node stack
        // on each way out: the normal end, the break and the early return.
        ChildWalk walk(ctxt, parent->children);
        for (xmlNode *cur = walk.node(); cur; walk.next(), cur = walk.node()) {
            if (cur->type == XML_ELEMENT_NODE) {
                QBuf name(cur->name, prefixOf(cur));
                if (!name.get()) {
                    memoryError(ctxt, "Validating element content");
                    // The matcher has no destructor to release it, so it must be freed by hand
                    // before this return.
                    xmlRegFreeExecCtxt(exec);
                    return 0;
                }
                // The result is not looked at here: a name that does not fit shows up in the final
                // push after the loop.
                xmlRegExecPushString(exec, name.get(), nullptr);
            } else if ((cur->type == XML_TEXT_NODE && !isBlankNode(cur)) ||
                       cur->type == XML_CDATA_SECTION_NODE) {
                // Text that is not blank, or any CDATA section, even a blank one, breaks a model
                // made of elements. The final push is then skipped, since the outcome is settled.
                // Blank text, comments and processing instructions pass without being pushed.
                ret = 0;
                break;
            }
        }
    }
    if (ret == 1) {
        // A null name marks the end of the children, and only now is it known whether the model
        // was completed. For (a,b) with just a present, the pushes go well but this step does not
        // accept.
        ret = xmlRegExecPushString(exec, nullptr, nullptr);
        ret = (ret == 1 || ret == -3) ? 1 : 0;
    }
    xmlRegFreeExecCtxt(exec);
    // The children fit, so the result is the verdict on the model itself: 0 if it is not
    // deterministic, otherwise 1.
    if (ret == 1) return verdict;
    char expr[kModelText], list[kModelText];
    expr[0] = list[0] = 0;
    xmlSnprintfElementContent(expr, kModelText, elem->content, 1);
    // Lists the children as they stand in the tree. A reference whose content was matched above
    // therefore appears as CDATA, not as the elements inside it.
    printChildren(list, kModelText, parent->children);
    if (elem->name)
        error(ctxt, parent, XML_VALID_ERR_CONTENT,
              "Element %s content does not follow the DTD, expecting %s, got %s\n",
              cs(parent->name), expr, list);
    else
        error(ctxt, parent, XML_VALID_ERR_CONTENT,
              "Element content does not follow the DTD, expecting %s, got %s\n", expr, list);
    return 0;
}

// The content checks of an element against its declaration (step 2).
int checkContent(xmlValidCtxt *ctxt, xmlDoc *doc, xmlNode *node, xmlElement *decl,
                 bool external) {
    switch (decl->contentType) {
        case XML_DECL_UNDEFINED:
            error(ctxt, node, XML_VALID_ERR_UNKNOWN_ELEMENT, "No declaration for element %s\n", cs(node->name));
            return 0;
        case XML_DECL_EMPTY:
            // Any child node counts as content here, a comment or blank text included.
            if (!node->children) return 1;
            error(ctxt, node, XML_VALID_ERR_NOT_EMPTY, "Element %s was declared EMPTY this one has content\n",
                  cs(node->name));
            return 0;
        case XML_DECL_ANY: return 1;
        case XML_DECL_MIXED: {
            // A content tree that is a single PCDATA item means (#PCDATA): no element is allowed
            // at all. Otherwise the content is a chain of names to search.
            bool pcdataOnly = decl->content && decl->content->type == XML_CONTENT_PCDATA;
            int ret = 1;
            ChildWalk walk(ctxt, node->children);
            for (xmlNode *cur = walk.node(); cur; walk.next(), cur = walk.node()) {
                if (pcdataOnly) {
                    // The walk enters references with content; one it left
                    // (an entity with empty replacement text) adds no node.
                    if (cur->type == XML_TEXT_NODE || cur->type == XML_CDATA_SECTION_NODE ||
                        cur->type == XML_PI_NODE || cur->type == XML_COMMENT_NODE ||
                        cur->type == XML_ENTITY_REF_NODE)
                        continue;
                    // The first node that is not allowed settles the matter and ends the check,
                    // unlike the branch below, which goes on to name each child that is not
                    // declared.
                    error(ctxt, node, XML_VALID_ERR_NOT_PCDATA,
                          "Element %s was declared #PCDATA but contains non text nodes\n",
                          cs(node->name));
                    return 0;
                }
                if (cur->type != XML_ELEMENT_NODE) continue;
                // Names of the chain are stored split: the local names
                // decide, as a prefixed name matches its own local part.
                bool found = mixedChainHas(ctxt, decl->content, [&](const xmlElementContent *c) {
                    return same(c->name, cur->name);
                });
                if (!found) {
                    error(ctxt, node, XML_VALID_ERR_INVALID_CHILD,
                          "Element %s is not declared in %s list of possible children\n",
                          cs(cur->name), cs(node->name));
                    ret = 0;
                }
            }
            return ret;
        }
        case XML_DECL_CHILDREN: {
            int ret = 1;
            // The rule concerns standalone documents whose element declaration came from the
            // external subset: white space between the children would then depend on markup
            // outside the document.
            if (doc->standalone == 1 && external) {
                for (xmlNode *c = node->children; c; c = c->next) {
                    // Only direct text children count; CDATA sections and text inside entity
                    // references are not looked at.
                    if (c->type != XML_TEXT_NODE) continue;
                    const xmlChar *p = c->content;
                    while (p && isBlankByte(*p)) ++p;
                    // Null or empty content counts as blank too. One report for the element is
                    // enough, so the loop stops there.
                    if (!p || *p == 0) {
                        error(ctxt, node, XML_VALID_ERR_STANDALONE_BLANKS,
                              "standalone: %s declared in the external subset contains white "
                              "spaces nodes\n",
                              cs(node->name));
                        ret = 0;
                        break;
                    }
                }
            }
            // Runs even after a standalone error, so that a content mismatch is reported as well.
            if (!checkChildren(ctxt, decl, node)) ret = 0;
            return ret;
        }
        default: return 1;
    }
}

// 518 for a required attribute (or namespace declaration) not carried.
void missingAttribute(xmlValidCtxt *ctxt, xmlNode *node, const xmlAttribute *a) {
    if (a->prefix)
        error(ctxt, node, XML_VALID_ERR_MISSING_ATTRIBUTE, "Element %s does not carry attribute %s:%s\n",
              cs(node->name), cs(a->prefix), cs(a->name));
    else
        error(ctxt, node, XML_VALID_ERR_MISSING_ATTRIBUTE, "Element %s does not carry attribute %s\n",
              cs(node->name), cs(a->name));
}

// 503 for a name a MIXED chain repeats; how is "of" for the chain's last
// name, "to" for an inner one.
void duplicateReference(xmlValidCtxt *ctxt, xmlElement *elem, const xmlElementContent *item,
                        const char *how) {
    if (item->prefix)
        error(ctxt, elem, XML_VALID_ERR_MIXED_DUPLICATE, "Definition of %s has duplicate references %s %s:%s\n",
              cs(elem->name), how, cs(item->prefix), cs(item->name));
    else
        error(ctxt, elem, XML_VALID_ERR_MIXED_DUPLICATE, "Definition of %s has duplicate references %s %s\n",
              cs(elem->name), how, cs(item->name));
}

// Whether elem declares the namespace prefix (NULL: the default one);
// its URI in *href.
bool declaresNs(const xmlNode *elem, const xmlChar *prefix, const xmlChar **href) {
    for (const xmlNs *ns = elem->nsDefs; ns; ns = ns->next)
        if (same(ns->prefix, prefix)) {
            *href = ns->href;
            return true;
        }
    return false;
}

// Required attributes and fixed namespace declarations (step 3).
int checkDeclaredAttributes(xmlValidCtxt *ctxt, xmlNode *node, const xmlElement *decl) {
    int ret = 1;
    for (const xmlAttribute *a = decl->attributes; a; a = a->nextInElement) {
        // A declared xmlns or xmlns:x is a namespace declaration. On nodes these are kept in
        // nsDefs and not among the properties, so they need a search of their own. For xmlns:x the
        // declaration has prefix "xmlns" and name "x", which makes a->name the prefix to look for.
        bool defaultNs = !a->prefix && is(a->name, "xmlns");
        bool prefixedNs = is(a->prefix, "xmlns");
        const xmlChar *href = nullptr;
        if (a->defaultKind == XML_ADEF_FIXED && (defaultNs || prefixedNs)) {
            // A fixed namespace declaration is an error only when the element itself declares that
            // prefix with another URI. If the element does not declare it, nothing is reported.
            if (declaresNs(node, defaultNs ? nullptr : a->name, &href) &&
                !same(href, a->defaultValue)) {
                if (defaultNs)
                    error(ctxt, node, XML_VALID_ERR_DEFAULT_NS_FIXED,
                          "Element %s namespace name for default namespace does not match the "
                          "DTD\n",
                          cs(node->name));
                else
                    error(ctxt, node, XML_VALID_ERR_NS_FIXED,
                          "Element %s namespace name for %s does not match the DTD\n",
                          cs(node->name), cs(a->name));
                ret = 0;
            }
            continue;
        }
        // From here on only required attributes matter. The value of other fixed attributes is not
        // compared in this function.
        if (a->defaultKind != XML_ADEF_REQUIRED) continue;
        if (defaultNs || prefixedNs) {
            if (!declaresNs(node, defaultNs ? nullptr : a->name, &href)) {
                missingAttribute(ctxt, node, a);
                ret = 0;
            }
            continue;
        }
        bool found = false, otherPrefix = false, noPrefix = false;
        for (const xmlAttr *p = node->properties; p && !found; p = p->next) {
            if (!same(p->name, a->name)) continue;
            // A declaration without a prefix is satisfied by any attribute with that local name.
            // For a declared x:id, an attribute x:id matches, and so does a plain id on an element
            // whose own prefix is x. A y:id sets otherPrefix, and a plain id on another element
            // sets noPrefix.
            if (!a->prefix) found = true;
            else if (p->ns && same(p->ns->prefix, a->prefix)) found = true;
            else if (!p->ns && same(prefixOf(node), a->prefix)) found = true;
            else if (p->ns) otherPrefix = true;
            else noPrefix = true;
        }
        if (found) continue;
        // A near match under another prefix, or under none, gives just a warning: ret and isValid
        // keep their values. Only when no attribute has the local name is the element invalid.
        if (otherPrefix) {
            warning(ctxt, node, XML_VALID_ERR_DIFFERENT_PREFIX, "Element %s required attribute %s:%s has different prefix\n",
                    cs(node->name), cs(a->prefix), cs(a->name));
        } else if (noPrefix) {
            warning(ctxt, node, XML_VALID_ERR_NO_PREFIX, "Element %s required attribute %s:%s has no prefix\n",
                    cs(node->name), cs(a->prefix), cs(a->name));
        } else {
            missingAttribute(ctxt, node, a);
            ret = 0;
        }
    }
    return ret;
}

// Appends name to names unless present.
void addName(const xmlChar **names, int *len, const xmlChar *name) {
    // There is no limit check here, so the caller must have made sure that one more slot is free.
    // The pointer is stored as it is, and the names have to outlive the array.
    for (int i = 0; i < *len; ++i)
        if (same(names[i], name)) return;
    names[(*len)++] = name;
}

void discard(void *, const char *, ...) {}

}  // namespace

extern "C" {

int xmlValidBuildContentModel(xmlValidCtxtPtr ctxt, xmlElementPtr elem) {
    if (!ctxt || !elem) return 0;
    // Only models made of child elements are compiled; for the other content types there is
    // nothing to build, which counts as success.
    if (elem->type != XML_ELEMENT_DECL || elem->contentType != XML_DECL_CHILDREN) return 1;
    if (elem->contentAutomaton) {
        if (xmlRegexpIsDeterminist(elem->contentAutomaton) == 1) return 1;
        // The model was reported when it was first compiled, so a later call repeats the failure
        // without repeating the message.
        ctxt->isValid = 0;
        return 0;
    }
    ctxt->automaton = xmlNewAutomata();
    if (!ctxt->automaton) {
        error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Cannot create automata for element %s\n", cs(elem->name));
        return 0;
    }
    ctxt->buildState = xmlAutomataGetInitState(ctxt->automaton);
    // addContent starts from buildState and moves it forward, so the initial state has to be set
    // before the call, and the state it leaves behind is the one to mark as final.
    bool built = addContent(ctxt, elem, elem->content);
    if (built) {
        xmlAutomataSetFinalState(ctxt->automaton, ctxt->buildState);
        elem->contentAutomaton = xmlAutomataCompile(ctxt->automaton);
    }
    // The automaton is needed only for building. It is freed after success and failure alike, and
    // both context fields are cleared so that no later build finds a freed state.
    xmlFreeAutomata(ctxt->automaton);
    ctxt->automaton = nullptr;
    ctxt->buildState = nullptr;
    if (!elem->contentAutomaton) {
        // Needed because some failures leave isValid alone: memoryError() does not touch it, and a
        // failed compile has reported nothing here.
        ctxt->isValid = 0;
        return 0;
    }
    // The compiled model stays in the declaration even when it is not deterministic, so
    // checkChildren can still match children against it.
    if (xmlRegexpIsDeterminist(elem->contentAutomaton) != 1) {
        reportNotDeterminist(ctxt, elem);
        return 0;
    }
    return 1;
}

int xmlValidateOneElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem) {
    if (!doc || (!doc->intSubset && !doc->extSubset) || !elem) return 0;
    switch (elem->type) {
        case XML_ELEMENT_NODE: break;
        case XML_ATTRIBUTE_NODE:
            error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Attribute element not expected\n");
            return 0;
        case XML_TEXT_NODE:
            // These tests look at the shape of the tree, not at the DTD: a text node must have no
            // children, no namespace and a content that is not null. An empty string passes.
            if (elem->children) {
                error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Text element has children !\n");
                return 0;
            }
            if (elem->ns) {
                error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Text element has namespace !\n");
                return 0;
            }
            if (!elem->content) {
                error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Text element has no content !\n");
                return 0;
            }
            return 1;
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE: return 1;
        case XML_ENTITY_NODE:
            error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Entity element not expected\n");
            return 0;
        case XML_NOTATION_NODE:
            error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Notation element not expected\n");
            return 0;
        case XML_DOCUMENT_NODE:
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DOCUMENT_FRAG_NODE:
            error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "Document element not expected\n");
            return 0;
        case XML_HTML_DOCUMENT_NODE:
            error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "HTML Document not expected\n");
            return 0;
        default: error(ctxt, elem, XML_ERR_INTERNAL_ERROR, "unknown element type\n"); return 0;
    }
    bool external = false;
    xmlElement *decl = elementDeclOf(ctxt, doc, elem, &external);
    // elementDeclOf has already reported the missing declaration, and without it there is nothing
    // to check the element against.
    if (!decl) return 0;
    int ret = 1;
    // Push validation checks content as it goes.
    if (!ctxt || ctxt->stateDepth == 0) ret = checkContent(ctxt, doc, elem, decl, external);
    // Runs whatever the content check found, so one call can report both a content fault and a
    // missing attribute.
    if (!checkDeclaredAttributes(ctxt, elem, decl)) ret = 0;
    return ret;
}

int xmlValidateElementDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlElementPtr elem) {
    if (!doc || (!doc->intSubset && !doc->extSubset)) return 0;
    if (!elem) return 1;
    int ret = 1;
    if (elem->contentType == XML_DECL_MIXED) {
        // For (#PCDATA|a|b|a) the chain is PCDATA, a, b and a bare a at the end. The first a is
        // compared with b, then with the last a, and reported with "of". For (#PCDATA|a|a|b) the
        // repeat is an inner link and is reported with "to".
        for (const xmlElementContent *cur = elem->content;
             cur && cur->type == XML_CONTENT_CHOICE && cur->first; cur = cur->second) {
            const xmlElementContent *item = cur->first;
            if (item->type != XML_CONTENT_ELEMENT) continue;
            for (const xmlElementContent *next = cur->second; next; next = next->second) {
                // An item that stands in the chain without a choice around it is the last one, so
                // the search ends here whether it matches or not.
                if (next->type == XML_CONTENT_ELEMENT) {
                    // Name and prefix must both agree, so x:a and y:a may stand in the same list.
                    if (same(next->name, item->name) && same(next->prefix, item->prefix)) {
                        duplicateReference(ctxt, elem, item, "of");
                        ret = 0;
                    }
                    break;
                }
                if (!next->first || next->first->type != XML_CONTENT_ELEMENT) break;
                if (same(next->first->name, item->name) && same(next->first->prefix, item->prefix)) {
                    duplicateReference(ctxt, elem, item, "to");
                    ret = 0;
                }
            }
        }
    }
    for (xmlDtd *dtd : {doc->intSubset, doc->extSubset}) {
        xmlElement *other = xmlGetDtdQElementDesc(dtd, elem->name, elem->prefix);
        // The element being checked may already be in the table, so finding itself is no
        // redefinition. An entry of type UNDEFINED does not count as a declaration either, as in
        // checkContent.
        if (other && other != elem && other->contentType != XML_DECL_UNDEFINED) {
            error(ctxt, elem, XML_VALID_ERR_ELEMENT_REDEFINED, "Redefinition of element %s\n", cs(elem->name));
            ret = 0;
        }
    }
    return ret;
}

int xmlValidGetPotentialChildren(xmlElementContent *ctree, const xmlChar **names, int *len,
                                 int max) {
    if (!ctree || !names || !len) return -1;
    for (; ctree; ctree = ctree->second) {
        // The count carries over from the caller, who must set it before the first call. Since one
        // pass adds at most one name directly and nested calls test again, addName never runs past
        // max.
        if (*len >= max) return *len;
        switch (ctree->type) {
            case XML_CONTENT_PCDATA: addName(names, len, ux("#PCDATA")); return *len;
            // Only the local name is collected, without its prefix. A bare name also ends the
            // chain, so (a,(b|a)) gives a and b, with the second a dropped by addName.
            case XML_CONTENT_ELEMENT: addName(names, len, ctree->name); return *len;
            case XML_CONTENT_SEQUENCE:
            case XML_CONTENT_CHOICE:
                // Recursion follows the nesting of groups; the chain of a
                // group is walked in the loop.
                if (xmlValidGetPotentialChildren(ctree->first, names, len, max) < 0) return -1;
                break;
            default: return -1;
        }
    }
    return *len;
}

// Returns how many names were stored, or -1 for arguments it cannot use, an undeclared parent or a
// failed allocation. The names point into the declarations and must not be freed by the caller.
int xmlValidGetValidElements(xmlNode *prev, xmlNode *next, const xmlChar **names, int max) {
    if ((!prev && !next) || !names || max <= 0) return -1;
    xmlNode *ref = prev ? prev : next;
    xmlNode *parent = ref->parent;
    if (!parent || !parent->doc) return -1;
    xmlDoc *doc = parent->doc;
    xmlElement *decl = xmlGetDtdElementDesc(doc->intSubset, parent->name);
    if (!decl && doc->extSubset) decl = xmlGetDtdElementDesc(doc->extSubset, parent->name);
    if (!decl) return -1;
    // Slots beyond the returned count stay null.
    std::memset(names, 0, size_t(max) * sizeof names[0]);

    const xmlChar *candidates[256];
    int count = 0;
    // At most 256 distinct names are tried. A content tree that cannot be read counts as having no
    // candidates, so the result is 0 and not -1.
    if (xmlValidGetPotentialChildren(decl->content, candidates, &count, 256) < 0) count = 0;
    if (count == 0) return 0;

    // The scratch element is given each candidate's name in turn; its own
    // name goes back before it is freed.
    xmlNode *test = xmlNewDocNode(doc, nullptr, ux("<!dummy?>"), nullptr);
    if (!test) return -1;
    const xmlChar *ownName = test->name;
    xmlNode *prevNext = prev ? prev->next : nullptr;
    xmlNode *nextPrev = next ? next->prev : nullptr;
    xmlNode *oldFirst = parent->children, *oldLast = parent->last;
    test->parent = parent;
    // The scratch element is linked directly between prev and next, so siblings lying between them
    // take no part in the trials. With a null prev it becomes the first child and hides what comes
    // before next; with a null next it becomes the last and hides what follows prev.
    test->prev = prev;
    test->next = next;
    if (prev) prev->next = test;
    else parent->children = test;
    if (next) next->prev = test;
    else parent->last = test;

    // Messages of the trials are nobody's business: a thread-wide
    // structured receiver would take them in preference to the context's
    // discarding callbacks, so it is set aside meanwhile.
    xmlStructuredErrorFunc savedHandler = *__xmlStructuredError();
    void *savedData = *__xmlStructuredErrorContext();
    *__xmlStructuredError() = nullptr;
    // Starting from zero keeps stateDepth at 0, so the content check is not left out, and the
    // owner flag clear, so no parser context is looked for.
    xmlValidCtxt vctxt{};
    vctxt.errorCallback = discard;
    vctxt.warningCallback = discard;
    int found = 0;
    for (int i = 0; i < count && found < max; ++i) {
        test->name = candidates[i];
        // The parent is validated as a whole with the candidate in place, so a candidate counts
        // only if everything else fits too. If the parent lacks a required attribute, none is
        // accepted.
        if (xmlValidateOneElement(&vctxt, doc, parent) == 1) names[found++] = candidates[i];
    }
    *__xmlStructuredError() = savedHandler;
    *__xmlStructuredErrorContext() = savedData;

    // All links changed above are put back from the saved values, which also returns any hidden
    // siblings to the list.
    if (prev) prev->next = prevNext;
    if (next) next->prev = nextPrev;
    parent->children = oldFirst;
    parent->last = oldLast;
    test->name = ownName;
    // The scratch element is cut loose before it is freed, so that it no longer points into the
    // caller's tree.
    test->parent = test->prev = test->next = nullptr;
    xmlFreeNode(test);
    return found;
}

}  // extern "C"
