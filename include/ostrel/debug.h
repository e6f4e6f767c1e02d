/* ostrel: diagnostics.  Indented dumps of strings, nodes, documents, DTDs
 * and entity tables to a stdio stream, directory-style one-line node
 * summaries, and a checker that walks a document and reports every
 * structural inconsistency it finds. */
#ifndef OSTREL_DEBUG_H
#define OSTREL_DEBUG_H

#include <stdio.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>

OSTREL_BEGIN_DECLS

/* Dumps.  A NULL stream means standard output, except for
 * xmlDebugDumpAttr, xmlDebugDumpAttrList, xmlDebugDumpOneNode and
 * xmlDebugDumpEntities, which then print nothing.  depth sets the
 * indentation: two spaces a level, at most 100. */
XMLPUBFUN void xmlDebugDumpString(FILE *output, const xmlChar *str);
XMLPUBFUN void xmlDebugDumpAttr(FILE *output, xmlAttrPtr attr, int depth);
XMLPUBFUN void xmlDebugDumpAttrList(FILE *output, xmlAttrPtr attr, int depth);
XMLPUBFUN void xmlDebugDumpOneNode(FILE *output, xmlNodePtr node, int depth);
XMLPUBFUN void xmlDebugDumpNode(FILE *output, xmlNodePtr node, int depth);
XMLPUBFUN void xmlDebugDumpNodeList(FILE *output, xmlNodePtr node, int depth);
XMLPUBFUN void xmlDebugDumpDocumentHead(FILE *output, xmlDocPtr doc);
XMLPUBFUN void xmlDebugDumpDocument(FILE *output, xmlDocPtr doc);
XMLPUBFUN void xmlDebugDumpDTD(FILE *output, xmlDtdPtr dtd);
XMLPUBFUN void xmlDebugDumpEntities(FILE *output, xmlDocPtr doc);

/* Walks doc without printing and reports each inconsistency through the
 * error channel (domain XML_DOMAIN_CHECK); returns how many it found. */
XMLPUBFUN int xmlDebugCheckDocument(FILE *output, xmlDocPtr doc);

/* One line per node in the style of a directory listing, and the size it
 * shows (children, or bytes of content). */
XMLPUBFUN void xmlLsOneNode(FILE *output, xmlNodePtr node);
XMLPUBFUN int xmlLsCountNode(xmlNodePtr node);

/* "True" or "False". */
XMLPUBFUN const char *xmlBoolToText(int boolval);

OSTREL_END_DECLS

#endif /* OSTREL_DEBUG_H */
