// Push validation: a streaming client reports start tags, character data
// and end tags; each open element keeps its declaration and, for element
// content, a run of the compiled content model on the context's state
// stack.
#include <ostrel/regexp.h>

#include "valid/valid_check.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::vld;

namespace {

// Size of the first allocation of the state stack. pushState doubles it from there, so the stack
// has room for 10, then 20, then 40 states.
constexpr int kInitialStates = 10;

// Pushes the state of a newly opened element; false when its content
// model is unusable (not deterministic, or not built).  A stack that
// cannot grow leaves the state unpushed (reported) and validation goes on.
bool pushState(xmlValidCtxt *ctxt, xmlElement *decl, xmlNode *node) {
    if (ctxt->stateDepth >= ctxt->stateCapacity) {
        int cap = ctxt->stateCapacity ? ctxt->stateCapacity * 2 : kInitialStates;
        void *p = xmlRealloc(ctxt->stateStack, size_t(cap) * sizeof(xmlValidState));
        if (!p) {
            memoryError(ctxt, "realloc failed");
            return true;
        }
        ctxt->stateStack = static_cast<xmlValidState *>(p);
        ctxt->stateCapacity = cap;
    }
    xmlValidState *state = &ctxt->stateStack[ctxt->stateDepth++];
    ctxt->elementState = state;
    state->element = decl;
    state->node = node;
    state->exec = nullptr;
    if (!decl || decl->contentType != XML_DECL_CHILDREN) return true;
    // A model that is not deterministic is a validity error of every
    // element that uses it (the build clears isValid each time); its
    // automaton still checks the children.
    bool usable = xmlValidBuildContentModel(ctxt, decl) == 1;
    if (decl->contentAutomaton) {
        state->exec = xmlRegNewExecCtxt(decl->contentAutomaton, nullptr, nullptr);
        if (!state->exec) memoryError(ctxt, "malloc failed");
    } else {
        error(ctxt, node, XML_ERR_INTERNAL_ERROR, "Failed to build content model regexp for %s\n",
              node ? cs(node->name) : "");
    }
    return usable;
}

// Frees the run of the top state and makes the enclosing element's state current again, or none
// once the stack is empty. The array itself is kept for later pushes.
void popState(xmlValidCtxt *ctxt) {
    if (ctxt->stateDepth < 1) return;
    xmlValidState *state = &ctxt->stateStack[--ctxt->stateDepth];
    if (state->exec) xmlRegFreeExecCtxt(state->exec);
    state->exec = nullptr;
    state->element = nullptr;
    state->node = nullptr;
    ctxt->elementState = ctxt->stateDepth > 0 ? &ctxt->stateStack[ctxt->stateDepth - 1] : nullptr;
}

const char *nameOf(const xmlValidState *state) {
    return state->node ? cs(state->node->name) : "";
}

// Whether a MIXED model names qname: a prefixed name matches a chain name
// with the same prefix and local name, an unprefixed one a chain name
// without prefix.
bool mixedAllows(xmlValidCtxt *ctxt, const xmlElementContent *cont, const xmlChar *qname) {
    const char *colon = std::strchr(cs(qname), ':');
    if (!colon || colon == cs(qname))
        return mixedChainHas(ctxt, cont, [&](const xmlElementContent *c) {
            return !c->prefix && same(c->name, qname);
        });
    size_t plen = size_t(colon - cs(qname));
    const xmlChar *local = ux(colon + 1);
    return mixedChainHas(ctxt, cont, [&](const xmlElementContent *c) {
        return c->prefix && std::strlen(cs(c->prefix)) == plen &&
               std::memcmp(c->prefix, qname, plen) == 0 && same(c->name, local);
    });
}

}  // namespace

extern "C" {

int xmlValidatePushElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                           const xmlChar *qname) {
    if (!ctxt || !qname) return 0;
    int ret = 1;
    if (ctxt->stateDepth > 0 && ctxt->elementState) {
        xmlValidState *state = ctxt->elementState;
        if (const xmlElement *decl = state->element) {
            switch (decl->contentType) {
                case XML_DECL_UNDEFINED: ret = 0; break;
                case XML_DECL_EMPTY:
                    error(ctxt, state->node, XML_VALID_ERR_NOT_EMPTY,
                          "Element %s was declared EMPTY this one has content\n", nameOf(state));
                    ret = 0;
                    break;
                case XML_DECL_ANY: break;
                case XML_DECL_MIXED:
                    if (decl->content && decl->content->type == XML_CONTENT_PCDATA) {
                        error(ctxt, state->node, XML_VALID_ERR_NOT_PCDATA,
                              "Element %s was declared #PCDATA but contains non text nodes\n",
                              nameOf(state));
                        ret = 0;
                    } else if (!mixedAllows(ctxt, decl->content, qname)) {
                        error(ctxt, state->node, XML_VALID_ERR_INVALID_CHILD,
                              "Element %s is not declared in %s list of possible children\n",
                              cs(qname), nameOf(state));
                        ret = 0;
                    }
                    break;
                case XML_DECL_CHILDREN:
                    if (state->exec && xmlRegExecPushString(state->exec, qname, nullptr) < 0) {
                        error(ctxt, state->node, XML_VALID_ERR_CONTENT,
                              "Element %s content does not follow the DTD, Misplaced %s\n",
                              nameOf(state), cs(qname));
                        ret = 0;
                    }
                    break;
                default: break;
            }
        }
    }
    bool external = false;
    xmlElement *decl = elementDeclOf(ctxt, doc, elem, &external);
    // An undeclared element is invalid; its state is still pushed so that
    // its end tag pops it.
    if (!decl) ret = 0;
    if (!pushState(ctxt, decl, elem)) ret = 0;
    return ret;
}

int xmlValidatePushCData(xmlValidCtxtPtr ctxt, const xmlChar *data, int len) {
    if (!ctxt) return 0;
    if (len <= 0 || !data) return 1;
    if (ctxt->stateDepth <= 0 || !ctxt->elementState) return 1;
    xmlValidState *state = ctxt->elementState;
    const xmlElement *decl = state->element;
    if (!decl) return 1;
    switch (decl->contentType) {
        case XML_DECL_UNDEFINED: return 0;
        case XML_DECL_EMPTY:
            error(ctxt, state->node, XML_VALID_ERR_NOT_EMPTY,
                  "Element %s was declared EMPTY this one has content\n", nameOf(state));
            return 0;
        case XML_DECL_CHILDREN:
            for (int i = 0; i < len; ++i)
                if (!isBlankByte(data[i])) {
                    error(ctxt, state->node, XML_VALID_ERR_CONTENT,
                          "Element %s content does not follow the DTD, Text not allowed\n",
                          nameOf(state));
                    return 0;
                }
            return 1;
        default: return 1;
    }
}

int xmlValidatePopElement(xmlValidCtxtPtr ctxt, xmlDocPtr, xmlNodePtr, const xmlChar *) {
    if (!ctxt) return 0;
    if (ctxt->stateDepth <= 0 || !ctxt->elementState) return 1;
    int ret = 1;
    xmlValidState *state = ctxt->elementState;
    const xmlElement *decl = state->element;
    if (decl && decl->contentType == XML_DECL_CHILDREN && state->exec &&
        xmlRegExecPushString(state->exec, nullptr, nullptr) == 0) {
        error(ctxt, state->node, XML_VALID_ERR_CONTENT,
              "Element %s content does not follow the DTD, Expecting more child\n",
              nameOf(state));
        ret = 0;
    }
    popState(ctxt);
    return ret;
}

}  // extern "C"
