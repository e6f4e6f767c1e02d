/** @file
 * XInclude 1.0.
 *
 * Replaces the include elements of a document or subtree (in the
 * XInclude namespace, or the namespace of the earlier working drafts) by
 * what they point to: a whole XML document, the nodes an XPointer selects
 * in one (possibly the including document itself), or the text of a
 * resource, falling back to the include's fallback element when loading
 * fails.  By default the material sits between an XInclude start marker
 * (the include element, retyped) and an end marker; with
 * XML_PARSE_NO_XINCLUDE_MARKERS the include element is simply replaced.
 * XML_PARSE_NO_BASE_FIX leaves xml:base of included elements alone.
 * Errors are reported in domain XML_DOMAIN_XINCLUDE.  A context and the
 * document it processes are used by one thread at a time. */
#ifndef OSTREL_XINCLUDE_H
#define OSTREL_XINCLUDE_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>

OSTREL_BEGIN_DECLS

/** One include element and what it is replaced by. */
typedef struct _xmlXIncludeRef xmlXIncludeRef;
/** Pointer to an include reference. */
typedef xmlXIncludeRef *xmlXIncludeRefPtr;
/** One include element and what it is replaced by; owned by the context. */
struct _xmlXIncludeRef {
    xmlChar *uri; /**< the resource's URL, without fragment (owned) */
    xmlChar *fragment; /**< the XPointer to apply, or NULL (owned) */
    xmlDocPtr doc; /**< the loaded document while in use, or NULL (shared through count) */
    xmlNodePtr element; /**< the include element */
    xmlNodePtr inc; /**< the node list to insert, or NULL (owned until spliced) */
    int xml; /**< 1 for parse="xml", 0 for parse="text" */
    int count; /**< users of doc; it is freed when the last is done */
    int fallback; /**< 1 when inc comes from a fallback element */
    int emptyFallback; /**< 1 when a fallback produced nothing (the include is still removed) */
};

#ifndef OSTREL_HAVE_XMLXINCLUDECTXT_TYPEDEF
/** Guard: the context typedef has been declared (also by types.h). */
#define OSTREL_HAVE_XMLXINCLUDECTXT_TYPEDEF
/** An XInclude processing context. */
typedef struct _xmlXIncludeCtxt xmlXIncludeCtxt;
/** Pointer to an XInclude processing context. */
typedef xmlXIncludeCtxt *xmlXIncludeCtxtPtr;
#endif
/** An XInclude processing context, made by xmlXIncludeNewContext and freed
 * with xmlXIncludeFreeContext.  Its fields are managed by the library. */
struct _xmlXIncludeCtxt {
    xmlDocPtr doc; /**< the document being processed */
    int incBase; /**< index of the first reference that belongs to this context */
    int incCount; /**< references in use */
    int incCapacity; /**< allocated reference slots */
    xmlXIncludeRefPtr *incTab; /**< the references */
    int textCount; /**< text resources cached */
    int textCapacity; /**< allocated cache slots */
    xmlChar **textContents; /**< cached text contents */
    xmlChar **textUrls; /**< their URLs */
    xmlChar *url; /**< the current URL: top of the URL stack */
    int urlCount; /**< URLs on the stack */
    int urlCapacity; /**< allocated stack slots */
    xmlChar **urlTab; /**< URLs of the documents being processed, outermost first (at most 40 deep) */
    int errorCount; /**< errors reported through this context */
    int legacy; /**< 1 once an element of the 2001 XInclude namespace was seen */
    int parseFlags; /**< XML_PARSE_* bits for this processing and the documents it loads */
    xmlChar *base; /**< base URI in effect (owned) */
    void *appPrivate; /**< caller data, handed to the parser contexts of loaded documents */
};

/** A new processing context for doc.  The caller frees it with
 * xmlXIncludeFreeContext; NULL for NULL or on allocation failure. */
OSTREL_PUBFUN xmlXIncludeCtxtPtr xmlXIncludeNewContext(xmlDocPtr doc);
/** Frees a context with its references, the documents it loaded and its text
 * cache; not the processed document.  NULL is ignored. */
OSTREL_PUBFUN void xmlXIncludeFreeContext(xmlXIncludeCtxtPtr ctxt);
/** Sets the XML_PARSE_* bits used for processing and for loading included
 * documents; 0, or -1 for NULL. */
OSTREL_PUBFUN int xmlXIncludeSetFlags(xmlXIncludeCtxtPtr ctxt, int flags);

/** Processes the include elements of the subtree of node with the caller's
 * context (the text reader keeps one per document).  The number of include
 * elements handled, or -1 for NULL arguments, a node outside a document, or
 * when the context has counted an error. */
OSTREL_PUBFUN int xmlXIncludeProcessNode(xmlXIncludeCtxtPtr ctxt, xmlNodePtr node);

/** Process the include elements of the subtree tree with a context of their
 * own, with the XML_PARSE_* flags (0 for the last form) and, for the first
 * form, data handed to the parsers of loaded documents.  The number of
 * include elements handled (0 when there are none), or -1 when any error was
 * reported.  The tree is modified in place. @{ */
OSTREL_PUBFUN int xmlXIncludeProcessTreeFlagsData(xmlNodePtr tree, int flags, void *data);
OSTREL_PUBFUN int xmlXIncludeProcessTreeFlags(xmlNodePtr tree, int flags);
OSTREL_PUBFUN int xmlXIncludeProcessTree(xmlNodePtr tree);
/** @} */
/** Process the include elements of the whole document doc, as the
 * xmlXIncludeProcessTree functions do on its root element.  The number
 * handled, or -1 for NULL, a document without root element or when any error
 * was reported. @{ */
OSTREL_PUBFUN int xmlXIncludeProcessFlagsData(xmlDocPtr doc, int flags, void *data);
OSTREL_PUBFUN int xmlXIncludeProcessFlags(xmlDocPtr doc, int flags);
OSTREL_PUBFUN int xmlXIncludeProcess(xmlDocPtr doc);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_XINCLUDE_H */
