// Streaming evaluation of expressions compiled as patterns: one walk of
// the subtree in document order feeding start and end events to the
// pattern's stream context.  The walk is iterative and has no depth cap.
#include <ostrel/pattern.h>
#include <ostrel/xpath.h>

#include "core/error.hpp"
#include "core/util.hpp"
#include "xpath/xpath_eval.hpp"
#include "xpath/xpath_internal.hpp"

using namespace ostrel;
using namespace ostrel::xpath;

namespace {

// Besides elements, these are the only kinds of node the walk feeds to the stream. Whatever else
// sits in a child list, such as an entity reference or a DTD, is stepped over without being
// entered.
inline bool textLike(const xmlNode *n) {
    return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_PI_NODE ||
           n->type == XML_COMMENT_NODE;
}

// Reports the allocation failure on the context only. The caller still has to go through fail(),
// which sets the parser error and drops the partial set.
bool addMatch(xmlXPathContextPtr c, xmlNodeSetPtr set, xmlNodePtr node) {
    if (xmlXPathNodeSetAddUnique(set, node) < 0) {
        errMemory(c, "adding a streamed match\n");
        return false;
    }
    return true;
}

}  // namespace

namespace ostrel::xpath {

// Returns 1 as soon as a match is found in toBool mode, 0 when the walk is finished, -1 when the
// pattern cannot report its depths or root flag, and -2 on failure. The -1 exits come before
// anything is allocated. *result is written only on a 0 return with toBool off, so the caller must
// not read it in any other case.
int streamEval(xmlXPathParserContextPtr p, xmlPatternPtr pattern, bool toBool,
               xmlXPathObjectPtr *result) {
    xmlXPathContextPtr c = p->context;
    int maxDepth = xmlPatternMaxDepth(pattern);
    if (maxDepth == -1) return -1;
    int minDepth = xmlPatternMinDepth(pattern);
    if (minDepth == -1) return -1;
    int fromRoot = xmlPatternFromRoot(pattern);
    if (fromRoot < 0) return -1;

    xmlNodeSetPtr set = nullptr;
    xmlXPathObjectPtr obj = nullptr;
    if (!toBool) {
        obj = cacheNewNodeSet(c, nullptr);
        if (!obj) {
            p->error = XML_XPATH_ERR_MEMORY;
            return -2;
        }
        // The object may come back without a set, but the matches need one to be added to, so it
        // is created here.
        if (!obj->nodeSet && !(obj->nodeSet = xmlXPathNodeSetCreate(nullptr))) {
            releaseObject(c, obj);
            p->error = XML_XPATH_ERR_MEMORY;
            return -2;
        }
        set = obj->nodeSet;
    }
    // An error that is already set is kept; memory is only the default.
    auto fail = [&]() {
        if (obj) releaseObject(c, obj);
        if (!p->error) p->error = XML_XPATH_ERR_MEMORY;
        return -2;
    };
    auto finish = [&](int r) {
        if (obj) *result = obj;
        return r;
    };

    // A minimum depth of 0 means the pattern can match with no step taken, so the starting node
    // itself is a result: the document for a rooted pattern, otherwise the context node.
    if (minDepth == 0) {
        if (fromRoot || toBool) {
            if (toBool) return 1;
            if (!addMatch(c, set, reinterpret_cast<xmlNodePtr>(c->doc))) return fail();
        } else if (c->node && !addMatch(c, set, c->node)) {
            return fail();
        }
        // With a maximum of 0 nothing below the start can match, and the walk is saved.
        if (maxDepth == 0) return finish(0);
    }

    xmlNodePtr start;
    if (fromRoot) {
        start = reinterpret_cast<xmlNodePtr>(c->doc);
    } else {
        start = c->node;
        if (!start) return finish(0);
        // Only elements, documents and fragments are walked. For another context node, such as an
        // attribute, the result is whatever was added above.
        switch (start->type) {
            case XML_ELEMENT_NODE:
            case XML_DOCUMENT_NODE:
            case XML_DOCUMENT_FRAG_NODE:
            case XML_HTML_DOCUMENT_NODE: break;
            default: return finish(0);
        }
    }
    if (!start) return finish(0);

    xmlStreamCtxtPtr stream = xmlPatternGetStreamCtxt(pattern);
    if (!stream) {
        errMemory(c, "getting stream context\n");
        return fail();
    }
    // The returns below are many, and the guard frees the stream on each of them.
    ScopeGuard freeStream([&] { xmlFreeStreamCtxt(stream); });
    // A push without name and namespace stands for the document node. A rooted pattern needs it
    // before the first element is pushed.
    if (fromRoot) {
        int r = xmlStreamPush(stream, nullptr, nullptr);
        if (r == 1) {
            if (toBool) return 1;
            if (!addMatch(c, set, start)) return fail();
        }
    }
    const bool wantsAny = xmlStreamWantsAnyNode(stream) == 1;
    // maxDepth -2 means unbounded; otherwise children below it are skipped.
    const bool bounded = maxDepth >= 0;

    xmlNodePtr cur = start->children;
    int depth = 0;
    while (cur) {
        // See descendantAfter: the next nodes are most likely just ahead.
        __builtin_prefetch(reinterpret_cast<const char *>(cur) + kWalkPrefetch);
        // A limit of 0 means no limit. Otherwise each visited node costs one operation, whether it
        // matches or not.
        if (c->opLimit) {
            if (c->opCount >= c->opLimit) {
                genericPrintf("XPath operation limit exceeded\n");
                if (obj) releaseObject(c, obj);
                return -2;
            }
            c->opCount++;
        }
        bool entered = false;
        if (cur->type == XML_ELEMENT_NODE) {
            int r = xmlStreamPush(stream, cur->name, cur->ns ? cur->ns->href : nullptr);
            if (r == 1) {
                if (toBool) return 1;
                if (!addMatch(c, set, cur)) return fail();
            }
            // An element that is entered stays pushed until the climb below leaves it; one that is
            // not entered is popped at once. With maxDepth 1, the children of start (depth 0) are
            // entered and their children (depth 1) are tested but not entered.
            if (cur->children && cur->children->type != XML_ENTITY_DECL && (!bounded || depth < maxDepth)) {
                cur = cur->children;
                ++depth;
                entered = true;
            } else {
                xmlStreamPop(stream);
            }
        } else if (wantsAny && textLike(cur)) {
            int r = xmlStreamPushNode(stream, nullptr, nullptr, cur->type);
            if (r == 1) {
                if (toBool) return 1;
                if (!addMatch(c, set, cur)) return fail();
            }
            xmlStreamPop(stream);
        }
        if (entered) continue;
        // Next in document order, leaving the elements we climb out of.
        while (cur && !cur->next) {
            // Reaching start ends the walk before its own siblings could be visited. The loop
            // never pushed start, so there is no pop for it.
            cur = cur->parent;
            if (!cur || cur == start) {
                cur = nullptr;
                break;
            }
            // Undoes the one push and the one depth step made when this element was entered.
            --depth;
            xmlStreamPop(stream);
        }
        if (cur) cur = cur->next;
    }
    return finish(0);
}

}  // namespace ostrel::xpath
