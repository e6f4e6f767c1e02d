/* ostrel: link detection.  Tells whether an element is an XLink simple or
 * extended link, and keeps two process-wide slots where an application
 * parks its link handler and its link-detection callback. */
#ifndef OSTREL_XLINK_H
#define OSTREL_XLINK_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/tree.h>

OSTREL_BEGIN_DECLS

/* The XLink namespace name, and the older name with "namespace/" appended
 * that early documents used; both are recognized. */
#define XLINK_NAMESPACE_NAME ((const xmlChar *)"http://www.w3.org/1999/xlink")
#define XLINK_LEGACY_NAMESPACE_NAME ((const xmlChar *)"http://www.w3.org/1999/xlink/namespace/")

/* What xlinkIsLink answers. */
typedef enum {
    XLINK_NOT_A_LINK = 0,
    XLINK_SIMPLE_LINK = 1,
    XLINK_EXTENDED_LINK = 2
} xlinkLinkKind;

/* An application's link handler: called by the application's own
 * detection code for the links it finds.  The library only stores it. */
typedef void (*xlinkSimpleLinkFunc)(void *ctx, xmlNodePtr node, const xmlChar *href,
                                    const xmlChar *role, const xmlChar *title);
typedef void (*xlinkExtendedLinkFunc)(void *ctx, xmlNodePtr node);
typedef struct _xlinkHandler xlinkHandler;
typedef xlinkHandler *xlinkHandlerPtr;
struct _xlinkHandler {
    xlinkSimpleLinkFunc simple;
    xlinkExtendedLinkFunc extended;
};

/* A link-detection callback, called with each node to examine. */
typedef void (*xlinkDetectFunc)(void *ctx, xmlNodePtr node);

/* 0 not a link, 1 simple, 2 extended, from the element's type attribute
 * in the XLink namespace.  doc may be NULL (the node's document is used). */
XMLPUBFUN xlinkLinkKind xlinkIsLink(xmlDocPtr doc, xmlNodePtr node);
XMLPUBFUN xlinkHandlerPtr xlinkGetDefaultHandler(void);
XMLPUBFUN void xlinkSetDefaultHandler(xlinkHandlerPtr handler);
XMLPUBFUN xlinkDetectFunc xlinkGetDefaultDetect(void);
XMLPUBFUN void xlinkSetDefaultDetect(xlinkDetectFunc detect);

OSTREL_END_DECLS

#endif /* OSTREL_XLINK_H */
