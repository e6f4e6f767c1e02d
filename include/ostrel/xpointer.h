/** @file
 * XPointer.
 *
 * Resolves a fragment identifier of an XML resource to a node-set of one
 * document: a shorthand pointer (a bare name, taken as an ID, optionally
 * followed by a child sequence such as /1/3), a child sequence alone, or
 * a full pointer made of scheme parts tried in order: element(),
 * xmlns(prefix=namespace name), xpointer() and xpath1() (an XPath 1.0
 * expression evaluated with the document node as context).  There are no
 * ranges or points: every result is an XPath node-set.  Errors are
 * reported like XPath errors, in domain XML_DOMAIN_XPOINTER for the codes
 * of this family (unknown scheme, bad child sequence). */
#ifndef OSTREL_XPOINTER_H
#define OSTREL_XPOINTER_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

OSTREL_BEGIN_DECLS

/** A new XPath evaluation context for doc, exactly as
 * xmlXPathNewContext(doc); here and origin are ignored.  The caller frees it
 * with xmlXPathFreeContext; NULL on allocation failure. */
OSTREL_PUBFUN xmlXPathContextPtr xmlXPtrNewContext(xmlDocPtr doc, xmlNodePtr here,
                                               xmlNodePtr origin);

/** Evaluates the pointer text str against ctx (whose doc must be set); the
 * parts of a full pointer are tried in order until one selects nodes.
 * Returns a new node-set object the caller frees with xmlXPathFreeObject:
 * empty when a shorthand pointer or child sequence finds nothing.  NULL for
 * NULL arguments, on any error, and when no part of a full pointer selected
 * anything.  xmlns() parts register their bindings in ctx for good;
 * xpointer() and xpath1() parts leave ctx's node, contextSize and
 * proximityPosition set to the document node, 1 and 1. */
OSTREL_PUBFUN xmlXPathObjectPtr xmlXPtrEval(const xmlChar *str, xmlXPathContextPtr ctx);

OSTREL_END_DECLS

#endif /* OSTREL_XPOINTER_H */
