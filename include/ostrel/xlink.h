/** @file
 * Link detection.  Tells whether an element is an XLink simple or extended
 * link, and keeps two process-wide slots where an application parks its
 * link handler and its link-detection callback. */
#ifndef OSTREL_XLINK_H
#define OSTREL_XLINK_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/tree.h>

OSTREL_BEGIN_DECLS

/** The XLink namespace name.  It and the older name with "namespace/"
 * appended that early documents used are both recognized. */
#define XLINK_NAMESPACE_NAME ((const xmlChar *)"http://www.w3.org/1999/xlink")
/** The older XLink namespace name, with "namespace/" appended. */
#define XLINK_LEGACY_NAMESPACE_NAME ((const xmlChar *)"http://www.w3.org/1999/xlink/namespace/")

/** What xlinkIsLink answers. */
typedef enum {
    XLINK_NOT_A_LINK = 0, /**< not a link */
    XLINK_SIMPLE_LINK = 1, /**< a simple link */
    XLINK_EXTENDED_LINK = 2 /**< an extended link */
} xlinkLinkKind;

/** An application's handler for a simple link: called by the application's
 * own detection code for the links it finds.  The library only stores it. */
typedef void (*xlinkSimpleLinkFunc)(void *ctx, xmlNodePtr node, const xmlChar *href,
                                    const xmlChar *role, const xmlChar *title);
/** An application's handler for an extended link. */
typedef void (*xlinkExtendedLinkFunc)(void *ctx, xmlNodePtr node);
/** An application's link handler. */
typedef struct _xlinkHandler xlinkHandler;
/** Pointer to a link handler. */
typedef xlinkHandler *xlinkHandlerPtr;
/** Link handler record. */
struct _xlinkHandler {
    xlinkSimpleLinkFunc simple; /**< handler of simple links */
    xlinkExtendedLinkFunc extended; /**< handler of extended links */
};

/** A link-detection callback, called with each node to examine. */
typedef void (*xlinkDetectFunc)(void *ctx, xmlNodePtr node);

/** 0 not a link, 1 simple, 2 extended, from the element's type attribute
 * in the XLink namespace.  doc may be NULL (the node's document is used). */
OSTREL_PUBFUN xlinkLinkKind xlinkIsLink(xmlDocPtr doc, xmlNodePtr node);
/** Read and store the process-wide link handler (not owned; nothing in the
 * library calls it). @{ */
OSTREL_PUBFUN xlinkHandlerPtr xlinkGetDefaultHandler(void);
OSTREL_PUBFUN void xlinkSetDefaultHandler(xlinkHandlerPtr handler);
/** @} */
/** Read and store the process-wide link-detection callback. @{ */
OSTREL_PUBFUN xlinkDetectFunc xlinkGetDefaultDetect(void);
OSTREL_PUBFUN void xlinkSetDefaultDetect(xlinkDetectFunc detect);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_XLINK_H */
