/* ostrel: diagnostics.  Indented dumps of strings, nodes, documents, DTDs
 * and entity tables to a stdio stream, directory-style one-line node
 * summaries, a checker that walks a document and reports every
 * structural inconsistency it finds, and a debug shell that browses a
 * document like a file system. */
#ifndef OSTREL_DEBUG_H
#define OSTREL_DEBUG_H

#include <stdio.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

OSTREL_BEGIN_DECLS

/* Dumps.  A NULL stream means standard output, except for
 * xmlDebugDumpAttr, xmlDebugDumpAttrList, xmlDebugDumpOneNode and
 * xmlDebugDumpEntities, which then print nothing.  depth sets the
 * indentation: two spaces a level, at most 100. */
OSTREL_PUBFUN void xmlDebugDumpString(FILE *output, const xmlChar *str);
OSTREL_PUBFUN void xmlDebugDumpAttr(FILE *output, xmlAttrPtr attr, int depth);
OSTREL_PUBFUN void xmlDebugDumpAttrList(FILE *output, xmlAttrPtr attr, int depth);
OSTREL_PUBFUN void xmlDebugDumpOneNode(FILE *output, xmlNodePtr node, int depth);
OSTREL_PUBFUN void xmlDebugDumpNode(FILE *output, xmlNodePtr node, int depth);
OSTREL_PUBFUN void xmlDebugDumpNodeList(FILE *output, xmlNodePtr node, int depth);
OSTREL_PUBFUN void xmlDebugDumpDocumentHead(FILE *output, xmlDocPtr doc);
OSTREL_PUBFUN void xmlDebugDumpDocument(FILE *output, xmlDocPtr doc);
OSTREL_PUBFUN void xmlDebugDumpDTD(FILE *output, xmlDtdPtr dtd);
OSTREL_PUBFUN void xmlDebugDumpEntities(FILE *output, xmlDocPtr doc);

/* Walks doc without printing and reports each inconsistency through the
 * error channel (domain XML_DOMAIN_CHECK); returns how many it found. */
OSTREL_PUBFUN int xmlDebugCheckDocument(FILE *output, xmlDocPtr doc);

/* One line per node in the style of a directory listing, and the size it
 * shows (children, or bytes of content). */
OSTREL_PUBFUN void xmlLsOneNode(FILE *output, xmlNodePtr node);
OSTREL_PUBFUN int xmlLsCountNode(xmlNodePtr node);

/* "True" or "False". */
OSTREL_PUBFUN const char *xmlBoolToText(int boolval);

/* ---- debug shell --------------------------------------------------------
 * A command loop over a loaded document, browsed like a file system.
 * Listings go to the shell's output stream, problems to the generic error
 * channel. */

/* Receives the prompt and returns one line allocated with the platform's
 * malloc (the shell releases it with free), or NULL at end of input. */
typedef char *(*xmlShellLineReader)(char *prompt);

typedef struct _xmlShellCtxt xmlShellCtxt;
typedef xmlShellCtxt *xmlShellCtxtPtr;
struct _xmlShellCtxt {
    char *filename;                  /* the document's file name, owned */
    xmlDocPtr doc;                   /* the document browsed */
    xmlNodePtr node;                 /* the current node */
    xmlXPathContextPtr xpathContext; /* evaluation context on doc */
    int loaded;                      /* 1: the shell loaded doc and frees it */
    FILE *output;                    /* listings */
    xmlShellLineReader input;        /* where commands come from */
};

/* Runs the loop until bye/exit/quit or the end of input.  A NULL output
 * means standard output. */
OSTREL_PUBFUN void xmlShell(xmlDocPtr doc, const char *filename, xmlShellLineReader input, FILE *output);

/* The commands.  Each returns 0 on success, -1 on failure (validate: the
 * validation result). */
OSTREL_PUBFUN int xmlShellList(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
OSTREL_PUBFUN int xmlShellBase(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
OSTREL_PUBFUN int xmlShellDir(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
OSTREL_PUBFUN int xmlShellCat(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
OSTREL_PUBFUN int xmlShellLoad(xmlShellCtxtPtr ctxt, char *filename);
OSTREL_PUBFUN int xmlShellWrite(xmlShellCtxtPtr ctxt, char *filename, xmlNodePtr node);
OSTREL_PUBFUN int xmlShellSave(xmlShellCtxtPtr ctxt, char *filename);
OSTREL_PUBFUN int xmlShellValidate(xmlShellCtxtPtr ctxt, char *dtdFile);
OSTREL_PUBFUN int xmlShellDu(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr tree);
/* buffer must hold 500 bytes. */
OSTREL_PUBFUN int xmlShellPwd(xmlShellCtxtPtr ctxt, char *buffer, xmlNodePtr node);

OSTREL_PUBFUN void xmlShellPrintNode(xmlNodePtr node);
OSTREL_PUBFUN void xmlShellPrintXPathError(int errorType, const char *arg);
OSTREL_PUBFUN void xmlShellPrintXPathResult(xmlXPathObjectPtr result);

OSTREL_END_DECLS

#endif /* OSTREL_DEBUG_H */
