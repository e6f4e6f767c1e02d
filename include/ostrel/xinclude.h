/* ostrel: XInclude 1.0.
 *
 * Replaces the include elements of a document or subtree (in the
 * XInclude namespace, or the namespace of the earlier working drafts) by
 * what they point to: a whole XML document, the nodes an XPointer selects
 * in one (possibly the including document itself), or the text of a
 * resource, falling back to the include's fallback element when loading
 * fails.  By default the material sits between an XInclude start marker
 * (the include element, retyped) and an end marker; with
 * XML_PARSE_NO_XINCLUDE_MARKERS the include element is simply replaced. */
#ifndef OSTREL_XINCLUDE_H
#define OSTREL_XINCLUDE_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>

OSTREL_BEGIN_DECLS

/* One include element and what it is replaced by. */
typedef struct _xmlXIncludeRef xmlXIncludeRef;
typedef xmlXIncludeRef *xmlXIncludeRefPtr;
struct _xmlXIncludeRef {
    xmlChar *uri;        /* the resource, without fragment (owned) */
    xmlChar *fragment;   /* the XPointer to apply, or NULL (owned) */
    xmlDocPtr doc;       /* the loaded document while in use, or NULL */
    xmlNodePtr element;  /* the include element */
    xmlNodePtr inc;      /* the node list to insert, or NULL (owned) */
    int xml;             /* 1 for parse="xml", 0 for parse="text" */
    int count;           /* users of doc */
    int fallback;        /* 1 when inc comes from a fallback element */
    int emptyFallback;   /* 1 when a fallback produced nothing */
};

/* A processing context.  Made only by xmlXIncludeNewContext. */
#ifndef OSTREL_HAVE_XMLXINCLUDECTXT_TYPEDEF
#define OSTREL_HAVE_XMLXINCLUDECTXT_TYPEDEF
typedef struct _xmlXIncludeCtxt xmlXIncludeCtxt;
typedef xmlXIncludeCtxt *xmlXIncludeCtxtPtr;
#endif
struct _xmlXIncludeCtxt {
    xmlDocPtr doc;            /* the document being processed */
    int incBase;              /* first reference of this context */
    int incCount;
    int incCapacity;
    xmlXIncludeRefPtr *incTab;
    int textCount;            /* cache of loaded text resources */
    int textCapacity;
    xmlChar **textContents;
    xmlChar **textUrls;
    xmlChar *url;             /* top of the URL stack */
    int urlCount;
    int urlCapacity;
    xmlChar **urlTab;         /* documents being processed, outermost first */
    int errorCount;           /* errors reported through this context */
    int legacy;               /* 1 once an element of the old namespace was seen */
    int parseFlags;           /* XML_PARSE_* bits for loaded documents */
    xmlChar *base;            /* base URI in effect (owned) */
    void *appPrivate;         /* handed to the parser contexts of loaded documents */
};

OSTREL_PUBFUN xmlXIncludeCtxtPtr xmlXIncludeNewContext(xmlDocPtr doc);
OSTREL_PUBFUN void xmlXIncludeFreeContext(xmlXIncludeCtxtPtr ctxt);
/* 0, or -1 for NULL. */
OSTREL_PUBFUN int xmlXIncludeSetFlags(xmlXIncludeCtxtPtr ctxt, int flags);

/* Processes the subtree of node with the caller's context (the entry
 * point of the text reader).  The number of include elements handled, or
 * -1 when the subtree cannot be processed or an error was counted. */
OSTREL_PUBFUN int xmlXIncludeProcessNode(xmlXIncludeCtxtPtr ctxt, xmlNodePtr node);

/* Process a subtree or a document with a context of their own: the number
 * of include elements handled, or -1 when any error was reported. */
OSTREL_PUBFUN int xmlXIncludeProcessTreeFlagsData(xmlNodePtr tree, int flags, void *data);
OSTREL_PUBFUN int xmlXIncludeProcessTreeFlags(xmlNodePtr tree, int flags);
OSTREL_PUBFUN int xmlXIncludeProcessTree(xmlNodePtr tree);
OSTREL_PUBFUN int xmlXIncludeProcessFlagsData(xmlDocPtr doc, int flags, void *data);
OSTREL_PUBFUN int xmlXIncludeProcessFlags(xmlDocPtr doc, int flags);
OSTREL_PUBFUN int xmlXIncludeProcess(xmlDocPtr doc);

OSTREL_END_DECLS

#endif /* OSTREL_XINCLUDE_H */
