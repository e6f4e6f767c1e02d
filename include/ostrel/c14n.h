/** @file
 * Canonical XML.  Writes a document, or the part of it a node-set or a
 * visibility callback selects, as Canonical XML 1.0, Exclusive XML
 * Canonicalization 1.0 or Canonical XML 1.1; the output is always UTF-8.
 * The document is only read. */
#ifndef OSTREL_C14N_H
#define OSTREL_C14N_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/io.h>
#include <ostrel/xpath.h>

OSTREL_BEGIN_DECLS

/** The canonical forms. */
typedef enum {
    XML_C14N_1_0 = 0, /**< Canonical XML 1.0 */
    XML_C14N_EXCLUSIVE_1_0 = 1, /**< Exclusive XML Canonicalization 1.0 */
    XML_C14N_1_1 = 2             /**< Canonical XML 1.1 */
} xmlC14NMode;

/** Non-zero when node belongs to the canonicalized subset.  For a namespace
 * declaration, parent is the element whose namespace axis is written. */
typedef int (*xmlC14NIsVisibleCallback)(void *user_data, xmlNodePtr node, xmlNodePtr parent);

/** Canonicalizes the children of doc into buf (which must have no encoder;
 * it stays the caller's) and flushes it.  inclusive_ns_prefixes is a
 * NULL-terminated list of prefixes ("\#default" for the default namespace)
 * used by the exclusive form only.  Returns the flush result, or -1. */
OSTREL_PUBFUN int xmlC14NExecute(xmlDocPtr doc, xmlC14NIsVisibleCallback is_visible_callback,
                             void *user_data, int mode, xmlChar **inclusive_ns_prefixes,
                             int with_comments, xmlOutputBufferPtr buf);

/** xmlC14NExecute over the nodes of a node-set (NULL: the whole document). */
OSTREL_PUBFUN int xmlC14NDocSaveTo(xmlDocPtr doc, xmlNodeSetPtr nodes, int mode,
                               xmlChar **inclusive_ns_prefixes, int with_comments,
                               xmlOutputBufferPtr buf);

/** Into memory: *doc_txt_ptr receives a new block (free it with xmlFree) and
 * the result is its length; -1 on failure with *doc_txt_ptr NULL. */
OSTREL_PUBFUN int xmlC14NDocDumpMemory(xmlDocPtr doc, xmlNodeSetPtr nodes, int mode,
                                   xmlChar **inclusive_ns_prefixes, int with_comments,
                                   xmlChar **doc_txt_ptr);

/** Into a file (compression 0-9, negative for the global default); returns
 * the number of bytes written, or -1. */
OSTREL_PUBFUN int xmlC14NDocSave(xmlDocPtr doc, xmlNodeSetPtr nodes, int mode,
                             xmlChar **inclusive_ns_prefixes, int with_comments,
                             const char *filename, int compression);

OSTREL_END_DECLS

#endif /* OSTREL_C14N_H */
