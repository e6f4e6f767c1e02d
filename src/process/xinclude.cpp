// XInclude processing: contexts, the walk that finds include elements,
// loading each one (or its fallback), and splicing the material into the
// tree between markers.  Loading documents and text is in
// xinclude_load.cpp.
#include "process/xinclude.hpp"

#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::xinclude;

namespace {

// The public records' layouts, pinned for LP64: callers read the fields.
constexpr size_t P = sizeof(void *);
static_assert(P == 8 && sizeof(int) == 4, "the pinned layouts are those of LP64");
static_assert(offsetof(xmlXIncludeRef, fragment) == P && offsetof(xmlXIncludeRef, doc) == 2 * P);
static_assert(offsetof(xmlXIncludeRef, element) == 3 * P && offsetof(xmlXIncludeRef, inc) == 4 * P);
static_assert(offsetof(xmlXIncludeRef, xml) == 5 * P && offsetof(xmlXIncludeRef, count) == 5 * P + 4);
static_assert(offsetof(xmlXIncludeRef, fallback) == 6 * P &&
              offsetof(xmlXIncludeRef, emptyFallback) == 6 * P + 4);
static_assert(sizeof(xmlXIncludeRef) == 7 * P);
static_assert(offsetof(xmlXIncludeCtxt, incBase) == P && offsetof(xmlXIncludeCtxt, incCount) == P + 4);
static_assert(offsetof(xmlXIncludeCtxt, incCapacity) == 2 * P && offsetof(xmlXIncludeCtxt, incTab) == 3 * P);
static_assert(offsetof(xmlXIncludeCtxt, textCount) == 4 * P &&
              offsetof(xmlXIncludeCtxt, textCapacity) == 4 * P + 4);
static_assert(offsetof(xmlXIncludeCtxt, textContents) == 5 * P &&
              offsetof(xmlXIncludeCtxt, textUrls) == 6 * P && offsetof(xmlXIncludeCtxt, url) == 7 * P);
static_assert(offsetof(xmlXIncludeCtxt, urlCount) == 8 * P &&
              offsetof(xmlXIncludeCtxt, urlCapacity) == 8 * P + 4);
static_assert(offsetof(xmlXIncludeCtxt, urlTab) == 9 * P && offsetof(xmlXIncludeCtxt, errorCount) == 10 * P);
static_assert(offsetof(xmlXIncludeCtxt, legacy) == 10 * P + 4 &&
              offsetof(xmlXIncludeCtxt, parseFlags) == 11 * P);
static_assert(offsetof(xmlXIncludeCtxt, base) == 12 * P && offsetof(xmlXIncludeCtxt, appPrivate) == 13 * P);
static_assert(sizeof(xmlXIncludeCtxt) == 14 * P);
static_assert(offsetof(Ctxt, pub) == 0, "callers hold the head of the record");

using ostrel::cs;
using ostrel::ux;

bool nsIs(const xmlNs *ns, const char *href) {
    return ns && ns->href && std::strcmp(cs(ns->href), href) == 0;
}

// Attribute of an include element: in the Recommendation's namespace,
// then (once the old namespace was seen) in that one, then without one.
xmlChar *includeAttr(Ctxt *c, xmlNodePtr n, const char *name) {
    if (xmlChar *v = xmlGetNsProp(n, ux(name), ux(kNsRec))) return v;
    if (c->pub.legacy)
        if (xmlChar *v = xmlGetNsProp(n, ux(name), ux(kNsDraft))) return v;
    return xmlGetNoNsProp(n, ux(name));
}

// ---- the URL stack -------------------------------------------------------------

bool pushUrl(Ctxt *c, const xmlChar *url) {
    xmlXIncludeCtxt &p = c->pub;
    if (p.urlCount >= kMaxDepth || c->depth >= kMaxDepth) {
        error(c, nullptr, XML_XINCLUDE_RECURSION, "detected a recursion in %s\n", url);
        return false;
    }
    if (p.urlCount == p.urlCapacity) {
        int cap = p.urlCapacity ? p.urlCapacity * 2 : 4;
        void *t = xmlRealloc(p.urlTab, static_cast<size_t>(cap) * sizeof(xmlChar *));
        if (!t) {
            memoryError(c, "adding URL");
            return false;
        }
        p.urlTab = static_cast<xmlChar **>(t);
        p.urlCapacity = cap;
    }
    xmlChar *copy = dupStr(url);
    if (!copy) {
        memoryError(c, "adding URL");
        return false;
    }
    p.urlTab[p.urlCount++] = copy;
    p.url = copy;
    return true;
}

void popUrl(Ctxt *c) {
    xmlXIncludeCtxt &p = c->pub;
    if (p.urlCount <= 0) return;
    xmlFree(p.urlTab[--p.urlCount]);
    p.urlTab[p.urlCount] = nullptr;
    p.url = p.urlCount ? p.urlTab[p.urlCount - 1] : nullptr;
}

bool onUrlStack(Ctxt *c, const xmlChar *url) {
    for (int i = 0; i < c->pub.urlCount; ++i)
        if (xmlStrEqual(c->pub.urlTab[i], url)) return true;
    return false;
}

// ---- references ----------------------------------------------------------------

void freeRef(xmlXIncludeRefPtr r) {
    if (!r) return;
    xmlFree(r->uri);
    xmlFree(r->fragment);
    if (r->doc && r->count <= 1) xmlFreeDoc(r->doc);
    freeChain(r->inc);
    xmlFree(r);
}

// href resolved against the base in effect at the element (the document's
// URL when there is none); NULL after reporting 1605.
xmlChar *resolveHref(Ctxt *c, xmlNodePtr elem, const xmlChar *href) {
    xmlChar *base = xmlNodeGetBase(c->pub.doc, elem);
    const xmlChar *against = base ? base : c->pub.doc->url;
    xmlChar *uri = xmlBuildURI(href, against);
    if (!uri) {
        xmlChar *eh = xmlURIEscape(href);
        xmlChar *eb = against ? xmlURIEscape(against) : nullptr;
        if (eh) uri = xmlBuildURI(eh, eb);
        xmlFree(eh);
        xmlFree(eb);
    }
    xmlFree(base);
    if (!uri) error(c, elem, XML_XINCLUDE_HREF_URI, "failed build URL\n", nullptr);
    return uri;
}

bool appendRef(Ctxt *c, xmlXIncludeRefPtr r) {
    xmlXIncludeCtxt &p = c->pub;
    if (p.incCount == p.incCapacity) {
        int cap = p.incCapacity ? p.incCapacity * 2 : 4;
        void *t = xmlRealloc(p.incTab, static_cast<size_t>(cap) * sizeof(xmlXIncludeRefPtr));
        if (!t) return false;
        p.incTab = static_cast<xmlXIncludeRefPtr *>(t);
        p.incCapacity = cap;
    }
    p.incTab[p.incCount++] = r;
    return true;
}

// Every "%" of a URI reference starts an escape of two hex digits.
bool escapesValid(const xmlChar *s) {
    auto hex = [](xmlChar c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    for (; *s; ++s)
        if (*s == '%' && (!hex(s[1]) || !hex(s[2]))) return false;
    return true;
}

// The URL of a non-empty href without its fragment (which, for the old
// namespace only, becomes the XPointer when there is none); NULL after
// reporting why.
xmlChar *hrefUrl(Ctxt *c, xmlNodePtr elem, const xmlChar *href, Owned<xmlChar> &fragment) {
    if (!escapesValid(href)) {
        error(c, elem, XML_XINCLUDE_HREF_URI, "invalid value URI %s\n", href);
        return nullptr;
    }
    Owned<xmlChar> uri(resolveHref(c, elem, href));
    if (!uri) return nullptr;
    Owned<xmlURI, xmlFreeURI> parsed(xmlParseURI(cs(uri.get())));
    if (!parsed) {
        error(c, elem, XML_XINCLUDE_HREF_URI, "invalid value URI %s\n", uri.get());
        return nullptr;
    }
    if (parsed->fragment) {
        if (!c->pub.legacy) {
            error(c, elem, XML_XINCLUDE_FRAGMENT_ID,
                  "Invalid fragment identifier in URI %s use the xpointer attribute\n", uri.get());
            return nullptr;
        }
        if (!fragment) fragment.reset(reinterpret_cast<xmlChar *>(parsed->fragment));
        else xmlFree(parsed->fragment);
        parsed->fragment = nullptr;
    }
    xmlChar *url = xmlSaveUri(parsed.get());
    if (!url) error(c, elem, XML_XINCLUDE_HREF_URI, "invalid value URI %s\n", uri.get());
    return url;
}

// Checks one include element and records a reference for it.
void addRef(Ctxt *c, xmlNodePtr elem) {
    Owned<xmlChar> href(includeAttr(c, elem, "href"));
    Owned<xmlChar> parse(includeAttr(c, elem, "parse"));
    int xml = 1;
    if (parse) {
        if (xmlStrEqual(parse.get(), ux("text"))) {
            xml = 0;
        } else if (!xmlStrEqual(parse.get(), ux("xml"))) {
            error(c, elem, XML_XINCLUDE_PARSE_VALUE, "invalid value %s for 'parse'\n", parse.get());
            return;
        }
    }
    Owned<xmlChar> fragment(includeAttr(c, elem, "xpointer"));
    Owned<xmlChar> url;
    if (!href || !href.get()[0]) {
        // No href is a reference to this document, whatever xml:base says.
        url.reset(dupStr(ux("")));
        if (!url) {
            memoryError(c, "growing XInclude context");
            return;
        }
    } else {
        url.reset(hrefUrl(c, elem, href.get(), fragment));
        if (!url) return;
    }
    const xmlChar *docUrl = c->pub.doc->url;
    bool local = !url.get()[0] || (docUrl && xmlStrEqual(url.get(), docUrl));
    const xmlChar *shown = url.get()[0] ? url.get() : docUrl ? docUrl : ux("");
    if (xml && local && (!fragment || !fragment.get()[0])) {
        error(c, elem, XML_XINCLUDE_RECURSION, "detected a local recursion with no xpointer in %s\n",
              shown);
        return;
    }
    if (xml && local) {
        for (Ctxt *p = c; p; p = p->parent)
            if (p->pub.doc == c->pub.doc && p->expanding && xmlStrEqual(p->expanding, fragment.get())) {
                error(c, elem, XML_XINCLUDE_RECURSION, "detected a recursion in %s\n", shown);
                return;
            }
    }
    if (xml && !local && onUrlStack(c, url.get())) {
        error(c, elem, XML_XINCLUDE_RECURSION, "detected a recursion in %s\n", shown);
        return;
    }
    auto *r = allocZeroed<xmlXIncludeRef>();
    if (!r || !appendRef(c, r)) {
        xmlFree(r);
        memoryError(c, "growing XInclude context");
        return;
    }
    r->uri = url.release();
    r->fragment = fragment.release();
    r->element = elem;
    r->xml = xml;
    r->count = 1;
}

// ---- phase 1: finding ------------------------------------------------------------

// Tests one element of the walk; true when the walk should enter it.
bool testElement(Ctxt *c, xmlNodePtr n) {
    if (isXIncludeElement(c, n, "include")) {
        int includes = 0, fallbacks = 0, others = 0;
        for (xmlNodePtr k = n->children; k; k = k->next) {
            if (isXIncludeElement(c, k, "include")) ++includes;
            else if (isXIncludeElement(c, k, "fallback")) ++fallbacks;
            else if (k->type == XML_ELEMENT_NODE && (nsIs(k->ns, kNsRec) || nsIs(k->ns, kNsDraft)))
                ++others;
        }
        if (includes) {
            error(c, n, XML_XINCLUDE_INCLUDE_IN_INCLUDE, "%s has an 'include' child\n", ux("include"));
            return true;
        }
        // Only a fallback may come from the XInclude namespace.
        if (others) {
            error(c, n, XML_XINCLUDE_INCLUDE_IN_INCLUDE,
                  "%s has a child in the XInclude namespace other than 'fallback'\n", ux("include"));
            return true;
        }
        if (fallbacks > 1) {
            error(c, n, XML_XINCLUDE_FALLBACKS_IN_INCLUDE, "%s has multiple fallback children\n",
                  ux("include"));
            return true;
        }
        addRef(c, n);
        return false;
    }
    if (isXIncludeElement(c, n, "fallback")) {
        if (!n->parent || !isXIncludeElement(c, n->parent, "include"))
            error(c, n, XML_XINCLUDE_FALLBACK_NOT_IN_INCLUDE, "%s is not the child of an 'include'\n",
                  ux("fallback"));
    }
    return true;
}

void findIncludes(Ctxt *c, xmlNodePtr top, bool skipTop) {
    xmlNodePtr cur = skipTop ? top->children : top;
    while (cur) {
        bool enter = false;
        if (cur->type == XML_ELEMENT_NODE) enter = testElement(c, cur) && cur->children;
        else if (cur->type == XML_DOCUMENT_NODE) enter = cur->children != nullptr;
        if (enter) {
            cur = cur->children;
            continue;
        }
        for (;;) {
            if (cur == top) return;
            if (cur->next) {
                cur = cur->next;
                break;
            }
            cur = cur->parent;
            if (!cur || cur == top) return;
        }
    }
}

// ---- phase 2: loading ------------------------------------------------------------

xmlNodePtr fallbackChild(Ctxt *c, xmlNodePtr elem) {
    for (xmlNodePtr k = elem->children; k; k = k->next)
        if (isXIncludeElement(c, k, "fallback")) return k;
    return nullptr;
}

// Material from a fallback element: its children once processed.
bool loadFallback(Ctxt *c, xmlXIncludeRefPtr ref, xmlNodePtr fb) {
    ref->fallback = 1;
    if (!fb->children) {
        ref->emptyFallback = 1;
        return true;
    }
    Ctxt *n = newNested(c, c->pub.doc);
    if (!n) return false;
    int r = processSubtree(n, fb, true);
    bool failed = r < 0 || n->pub.errorCount > 0;
    finishNested(c, n);
    if (failed) return false;
    if (fb->children) {
        ref->inc = xmlDocCopyNodeList(c->pub.doc, fb->children);
        if (!ref->inc) {
            memoryError(c, "processing doc");
            return false;
        }
    }
    if (!ref->inc) ref->emptyFallback = 1;
    return true;
}

void loadRef(Ctxt *c, xmlXIncludeRefPtr ref) {
    // While loading, the base is the one in effect at the include element.
    xmlChar *saved = c->pub.base;
    c->pub.base = xmlNodeGetBase(c->pub.doc, ref->element);
    int errorsBefore = c->pub.errorCount;
    bool ok = ref->xml ? loadDocument(c, ref) : loadText(c, ref);
    xmlFree(c->pub.base);
    c->pub.base = saved;
    if (ok) return;
    freeChain(ref->inc);
    ref->inc = nullptr;
    xmlNodePtr fb = fallbackChild(c, ref->element);
    int errorsOfResource = c->pub.errorCount - errorsBefore;
    if (fb && loadFallback(c, ref, fb)) {
        // A resource error is what a fallback is for: the reports stand,
        // but the inclusion succeeded.
        c->pub.errorCount -= errorsOfResource;
        return;
    }
    freeChain(ref->inc);
    ref->inc = nullptr;
    ref->emptyFallback = 0;
    const xmlChar *shown = ref->uri[0] || !c->pub.doc->url ? ref->uri : c->pub.doc->url;
    error(c, ref->element, XML_XINCLUDE_NO_FALLBACK, "could not load %s, and no fallback was found\n",
          shown);
}

// ---- phase 3: splicing -----------------------------------------------------------

// Inserts the chain before cur, in order; a node the tree could not take
// is freed.
void insertBefore(Ctxt *c, xmlNodePtr cur, xmlNodePtr chain) {
    while (chain) {
        xmlNodePtr next = chain->next;
        chain->next = chain->prev = nullptr;
        if (!xmlAddPrevSibling(cur, chain)) {
            xmlFreeNode(chain);
            memoryError(c, "processing doc");
        }
        chain = next;
    }
}

void splice(Ctxt *c, xmlXIncludeRefPtr ref) {
    xmlNodePtr inc = ref->inc;
    ref->inc = nullptr;
    ref->emptyFallback = 0;
    xmlNodePtr cur = ref->element;
    if (!cur || cur->type == XML_NAMESPACE_DECL) {
        freeChain(inc);
        return;
    }
    // The document element is replaced by exactly one element (with
    // comments and processing instructions around it at most).
    if (cur->parent && cur->parent->type != XML_ELEMENT_NODE) {
        int elements = 0, text = 0;
        for (xmlNodePtr k = inc; k; k = k->next) {
            if (k->type == XML_ELEMENT_NODE) ++elements;
            else if (k->type != XML_COMMENT_NODE && k->type != XML_PI_NODE) ++text;
        }
        if (elements != 1 || text) {
            error(c, cur, XML_XINCLUDE_MULTIPLE_ROOT,
                  elements > 1 ? "XInclude error: would result in multiple root nodes\n"
                               : "XInclude error: would not result in one root element\n",
                  nullptr);
            freeChain(inc);
            return;
        }
    }
    if (c->pub.parseFlags & XML_PARSE_NO_XINCLUDE_MARKERS) {
        insertBefore(c, cur, inc);
        xmlUnlinkNode(cur);
        xmlFreeNode(cur);
        return;
    }
    // The end marker is made first, so a failure leaves the include as it was.
    xmlNodePtr end = xmlNewDocNode(cur->doc, nullptr, cur->name, nullptr);
    if (!end) {
        error(c, cur, XML_XINCLUDE_BUILD_FAILED, "failed to build node\n", nullptr);
        freeChain(inc);
        return;
    }
    // Markers carry no namespace: the tree looks for declarations on
    // elements only, so a marker's namespace could not be resolved when a
    // marked tree is copied without the ancestors that declare it, and an
    // end marker would point into its sibling's declarations.
    end->ns = nullptr;
    if (!xmlAddNextSibling(cur, end)) {
        error(c, cur, XML_XINCLUDE_BUILD_FAILED, "failed to build node\n", nullptr);
        xmlFreeNode(end);
        freeChain(inc);
        return;
    }
    end->type = XML_XINCLUDE_END;
    if (ref->fallback) xmlUnsetProp(cur, ux("href"));
    xmlFreeNodeList(cur->children);
    cur->children = cur->last = nullptr;
    cur->type = XML_XINCLUDE_START;
    cur->ns = nullptr;
    insertBefore(c, end, inc);
}

}  // namespace

// ---- shared with the loaders -----------------------------------------------------

namespace ostrel::xinclude {

void error(Ctxt *c, xmlNodePtr node, int code, const char *fmt, const xmlChar *extra) {
    if (c) ++c->pub.errorCount;
    __xmlRaiseError(nullptr, nullptr, nullptr, c, node, XML_DOMAIN_XINCLUDE, code, XML_LEVEL_ERROR,
                    nullptr, 0, cs(extra), nullptr, nullptr, 0, 0, fmt, cs(extra));
}

void memoryError(Ctxt *c, const char *what) {
    if (c) ++c->pub.errorCount;
    errMemory(XML_DOMAIN_XINCLUDE, what);
}

bool isXIncludeElement(Ctxt *c, const xmlNode *n, const char *name) {
    if (!n || n->type != XML_ELEMENT_NODE || !n->ns || !n->name) return false;
    if (nsIs(n->ns, kNsDraft)) {
        c->pub.legacy = 1;
    } else if (!nsIs(n->ns, kNsRec)) {
        return false;
    }
    return std::strcmp(cs(n->name), name) == 0;
}

unsigned long sizeOf(const xmlNode *top) {
    unsigned long n = 0;
    const xmlNode *cur = top;
    while (cur) {
        ++n;
        switch (cur->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            if (cur->content) n += textSize(std::strlen(cs(cur->content))) - 1;
            break;
        default:
            break;
        }
        if (cur->children && cur->type != XML_ENTITY_REF_NODE && cur->type != XML_ATTRIBUTE_NODE) {
            cur = cur->children;
            continue;
        }
        while (cur && cur != top && !cur->next) cur = cur->parent;
        if (!cur || cur == top) break;
        cur = cur->next;
    }
    return n;
}

namespace {
Ctxt *outermost(Ctxt *c) {
    while (c->parent) c = c->parent;
    return c;
}
}  // namespace

void allow(Ctxt *c, unsigned long size) {
    Ctxt *r = outermost(c);
    unsigned long add = size > ~0UL / 10 ? ~0UL : size * 10;
    r->allowance = r->allowance > ~0UL - add ? ~0UL : r->allowance + add;
}

bool charge(Ctxt *c, unsigned long size) {
    Ctxt *r = outermost(c);
    r->copied = r->copied > ~0UL - size ? ~0UL : r->copied + size;
    if (r->copied <= r->allowance || (c->pub.parseFlags & XML_PARSE_HUGE)) return true;
    error(c, nullptr, XML_XINCLUDE_RECURSION, "too much material included from %s\n",
          c->pub.doc->url ? c->pub.doc->url : ux("(no URL)"));
    return false;
}

void freeChain(xmlNodePtr first) {
    if (first) xmlFreeNodeList(first);
}

Ctxt *newNested(Ctxt *parent, xmlDocPtr doc) {
    Ctxt *n = impl(xmlXIncludeNewContext(doc));
    if (!n) {
        ++parent->pub.errorCount;
        return nullptr;
    }
    n->pub.appPrivate = parent->pub.appPrivate;
    n->pub.parseFlags = parent->pub.parseFlags;
    // The old namespace's looser rules hold for the document they were met in.
    n->pub.legacy = doc == parent->pub.doc ? parent->pub.legacy : 0;
    if (parent->pub.base) {
        n->pub.base = dupStr(parent->pub.base);
        if (!n->pub.base) {
            memoryError(parent, "processing doc");
            xmlXIncludeFreeContext(&n->pub);
            return nullptr;
        }
    }
    n->depth = parent->depth + 1;
    n->pub.urlTab = parent->pub.urlTab;
    n->pub.urlCount = parent->pub.urlCount;
    n->pub.urlCapacity = parent->pub.urlCapacity;
    n->pub.url = parent->pub.url;
    n->sharedUrls = true;
    n->parent = parent;
    return n;
}

void expandLocal(Ctxt *c, xmlXIncludeRefPtr ref, xmlNodePtr *chain, xmlNodePtr *last) {
    if (!*chain) return;
    // The copies get a parent for the walk, outside the document's tree.
    xmlNodePtr holder = xmlNewDocNode(c->pub.doc, nullptr, ux("xinclude-material"), nullptr);
    if (!holder) {
        memoryError(c, "processing doc");
        return;
    }
    // It stands where the material goes, with that place's base and language.
    if (xmlNodePtr at = ref->element->parent; at && at->type == XML_ELEMENT_NODE) {
        Owned<xmlChar> base(xmlNodeGetBase(c->pub.doc, at)), lang(xmlNodeGetLang(at));
        if (base) xmlNodeSetBase(holder, base.get());
        if (lang) xmlNodeSetLang(holder, lang.get());
    }
    holder->children = *chain;
    holder->last = *last;
    for (xmlNodePtr k = *chain; k; k = k->next) k->parent = holder;
    if (Ctxt *n = newNested(c, c->pub.doc)) {
        n->expanding = ref->fragment;
        processSubtree(n, holder, true);
        finishNested(c, n);
    }
    *chain = holder->children;
    *last = holder->last;
    for (xmlNodePtr k = *chain; k; k = k->next) k->parent = nullptr;
    holder->children = holder->last = nullptr;
    xmlFreeNode(holder);
}

void finishNested(Ctxt *parent, Ctxt *n) {
    parent->pub.urlTab = n->pub.urlTab;
    parent->pub.urlCount = n->pub.urlCount;
    parent->pub.urlCapacity = n->pub.urlCapacity;
    parent->pub.url = n->pub.url;
    n->pub.urlTab = nullptr;
    n->pub.urlCount = n->pub.urlCapacity = 0;
    // Errors in included material are errors of the whole inclusion.
    parent->pub.errorCount += n->pub.errorCount;
    xmlXIncludeFreeContext(&n->pub);
}

int processSubtree(Ctxt *c, xmlNodePtr top, bool skipTop) {
    xmlDocPtr doc = c->pub.doc;
    if (!doc || !top || top->type == XML_NAMESPACE_DECL || (skipTop && !top->children)) return -1;
    bool pushed = false;
    if (doc->url) {
        if (!pushUrl(c, doc->url)) return -1;
        pushed = true;
    } else if (c->depth >= kMaxDepth) {
        error(c, nullptr, XML_XINCLUDE_RECURSION, "detected a recursion in %s\n", ux("(no URL)"));
        return -1;
    }
    if (!c->parent) allow(c, sizeOf(top));
    int first = c->pub.incCount;
    findIncludes(c, top, skipTop);
    int handled = 0;
    // Loaded documents stay cached with the context: a caller processing
    // node by node (the text reader) reads each resource once.
    for (int i = first; i < c->pub.incCount; ++i, ++handled) loadRef(c, c->pub.incTab[i]);
    // References of earlier calls on this context are spliced already.
    for (int i = std::max(c->pub.incBase, first); i < c->pub.incCount; ++i) {
        xmlXIncludeRefPtr r = c->pub.incTab[i];
        if (r->inc || r->emptyFallback) splice(c, r);
    }
    if (pushed) popUrl(c);
    return handled;
}

}  // namespace ostrel::xinclude

// ---- public interface ------------------------------------------------------------

extern "C" {

xmlXIncludeCtxtPtr xmlXIncludeNewContext(xmlDocPtr doc) {
    if (!doc) return nullptr;
    auto *c = allocZeroed<Ctxt>();
    if (!c) {
        errMemory(XML_DOMAIN_XINCLUDE, "creating XInclude context");
        return nullptr;
    }
    c->pub.doc = doc;
    c->allowance = kBaseAllowance;
    return &c->pub;
}

void xmlXIncludeFreeContext(xmlXIncludeCtxtPtr ctxt) {
    if (!ctxt) return;
    Ctxt *c = impl(ctxt);
    if (!c->sharedUrls) {
        while (ctxt->urlCount > 0) popUrl(c);
        xmlFree(ctxt->urlTab);
    }
    for (int i = 0; i < ctxt->incCount; ++i) freeRef(ctxt->incTab[i]);
    xmlFree(ctxt->incTab);
    for (int i = 0; i < ctxt->textCount; ++i) {
        xmlFree(ctxt->textContents[i]);
        xmlFree(ctxt->textUrls[i]);
    }
    xmlFree(ctxt->textContents);
    xmlFree(ctxt->textUrls);
    if (c->texts) xmlHashFree(c->texts, nullptr);
    freeCaches(c);
    xmlFree(ctxt->base);
    xmlFree(c);
}

int xmlXIncludeSetFlags(xmlXIncludeCtxtPtr ctxt, int flags) {
    if (!ctxt) return -1;
    ctxt->parseFlags = flags;
    return 0;
}

int xmlXIncludeProcessNode(xmlXIncludeCtxtPtr ctxt, xmlNodePtr node) {
    if (!ctxt || !node || node->type == XML_NAMESPACE_DECL || !node->doc ||
        node->doc != ctxt->doc)
        return -1;
    xmlInitParser();
    int r = processSubtree(impl(ctxt), node, false);
    if (r >= 0 && ctxt->errorCount > 0) r = -1;
    return r;
}

}  // extern "C"

namespace {

int processTree(xmlNodePtr tree, int flags, void *data, bool baseFromTree) {
    if (!tree || tree->type == XML_NAMESPACE_DECL || !tree->doc) return -1;
    xmlInitParser();
    xmlXIncludeCtxtPtr ctxt = xmlXIncludeNewContext(tree->doc);
    if (!ctxt) return -1;
    ctxt->appPrivate = data;
    ctxt->parseFlags = flags;
    if (baseFromTree) {
        ctxt->base = xmlNodeGetBase(tree->doc, tree);
    } else if (tree->doc->url) {
        ctxt->base = dupStr(tree->doc->url);
        if (!ctxt->base) memoryError(impl(ctxt), "processing doc");
    }
    int r = ctxt->errorCount ? -1 : processSubtree(impl(ctxt), tree, false);
    if (ctxt->errorCount > 0) r = -1;
    xmlXIncludeFreeContext(ctxt);
    return r;
}

}  // namespace

extern "C" {

int xmlXIncludeProcessTreeFlagsData(xmlNodePtr tree, int flags, void *data) {
    return processTree(tree, flags, data, false);
}

int xmlXIncludeProcessTreeFlags(xmlNodePtr tree, int flags) {
    return processTree(tree, flags, nullptr, true);
}

int xmlXIncludeProcessTree(xmlNodePtr tree) { return processTree(tree, 0, nullptr, true); }

int xmlXIncludeProcessFlagsData(xmlDocPtr doc, int flags, void *data) {
    if (!doc) return -1;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) return -1;
    return processTree(root, flags, data, false);
}

int xmlXIncludeProcessFlags(xmlDocPtr doc, int flags) {
    return xmlXIncludeProcessFlagsData(doc, flags, nullptr);
}

int xmlXIncludeProcess(xmlDocPtr doc) { return xmlXIncludeProcessFlagsData(doc, 0, nullptr); }

}  // extern "C"

// The text reader's XInclude calls: the strong forms of the reader's seams
// (declared in the reader's internal interface).  The reader keeps one
// context per document and processes each include element it meets, once
// expanded.
namespace ostrel::seam::reader {

xmlXIncludeCtxtPtr newXInclude(xmlDocPtr doc, int flags) {
    xmlXIncludeCtxtPtr ctxt = xmlXIncludeNewContext(doc);
    if (ctxt) xmlXIncludeSetFlags(ctxt, flags);
    return ctxt;
}

int xincludeProcessNode(xmlXIncludeCtxtPtr ctxt, xmlNodePtr node) {
    return xmlXIncludeProcessNode(ctxt, node);
}

void freeXInclude(xmlXIncludeCtxtPtr ctxt) { xmlXIncludeFreeContext(ctxt); }

}  // namespace ostrel::seam::reader
