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
XMLPUBFUN void xmlShell(xmlDocPtr doc, const char *filename, xmlShellLineReader input, FILE *output);

/* The commands.  Each returns 0 on success, -1 on failure (validate: the
 * validation result). */
XMLPUBFUN int xmlShellList(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
XMLPUBFUN int xmlShellBase(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
XMLPUBFUN int xmlShellDir(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
XMLPUBFUN int xmlShellCat(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
XMLPUBFUN int xmlShellLoad(xmlShellCtxtPtr ctxt, char *filename);
XMLPUBFUN int xmlShellWrite(xmlShellCtxtPtr ctxt, char *filename, xmlNodePtr node);
XMLPUBFUN int xmlShellSave(xmlShellCtxtPtr ctxt, char *filename);
XMLPUBFUN int xmlShellValidate(xmlShellCtxtPtr ctxt, char *dtdFile);
XMLPUBFUN int xmlShellDu(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr tree);
/* buffer must hold 500 bytes. */
XMLPUBFUN int xmlShellPwd(xmlShellCtxtPtr ctxt, char *buffer, xmlNodePtr node);

XMLPUBFUN void xmlShellPrintNode(xmlNodePtr node);
XMLPUBFUN void xmlShellPrintXPathError(int errorType, const char *arg);
XMLPUBFUN void xmlShellPrintXPathResult(xmlXPathObjectPtr result);

OSTREL_END_DECLS

#endif /* OSTREL_DEBUG_H */
