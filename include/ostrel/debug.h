/** @file
 * Diagnostics: indented dumps of strings, nodes, documents, DTDs and
 * entity tables to a stdio stream, directory-style one-line node
 * summaries, a checker that walks a document and reports every structural
 * inconsistency it finds, and a debug shell that browses a document like a
 * file system.
 *
 * The dumps check the tree as they print: problems are raised as errors
 * in domain XML_DOMAIN_CHECK.  Strings are shown at most 40 bytes long,
 * blanks as spaces and bytes of 0x80 and above as "#" and two hexadecimal
 * digits.  The output is for people and may change between versions. */
#ifndef OSTREL_DEBUG_H
#define OSTREL_DEBUG_H

#include <stdio.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/xpath.h>

OSTREL_BEGIN_DECLS

/** Writes str (at most 40 bytes, "(NULL)" for NULL) to output, or to standard
 * output when output is NULL. */
OSTREL_PUBFUN void xmlDebugDumpString(FILE *output, const xmlChar *str);
/** Write one attribute, or each attribute of the chain starting at attr, with
 * its value nodes, indented two spaces per depth level (at most 100).
 * Nothing when output is NULL. @{ */
OSTREL_PUBFUN void xmlDebugDumpAttr(FILE *output, xmlAttrPtr attr, int depth);
OSTREL_PUBFUN void xmlDebugDumpAttrList(FILE *output, xmlAttrPtr attr, int depth);
/** @} */
/** Writes one node without its children (an element with its namespace
 * declarations and attributes), indented two spaces per depth level.
 * Nothing when output is NULL. */
OSTREL_PUBFUN void xmlDebugDumpOneNode(FILE *output, xmlNodePtr node, int depth);
/** Write node and its subtree (children of entity references excluded), or
 * node and each of its following siblings with their subtrees, indented from
 * depth.  NULL output means standard output. @{ */
OSTREL_PUBFUN void xmlDebugDumpNode(FILE *output, xmlNodePtr node, int depth);
OSTREL_PUBFUN void xmlDebugDumpNodeList(FILE *output, xmlNodePtr node, int depth);
/** @} */
/** Writes the document line and the document's name, version, encoding, URL,
 * standalone flag and namespace records.  NULL output means standard output. */
OSTREL_PUBFUN void xmlDebugDumpDocumentHead(FILE *output, xmlDocPtr doc);
/** Writes the document head and every child subtree.  NULL output means
 * standard output. */
OSTREL_PUBFUN void xmlDebugDumpDocument(FILE *output, xmlDocPtr doc);
/** Writes the DTD line and each declaration of dtd.  NULL output means
 * standard output. */
OSTREL_PUBFUN void xmlDebugDumpDTD(FILE *output, xmlDtdPtr dtd);
/** Writes the entity declarations of doc's internal and external subsets.
 * Nothing when output is NULL. */
OSTREL_PUBFUN void xmlDebugDumpEntities(FILE *output, xmlDocPtr doc);

/** Walks doc without dumping it and reports each structural inconsistency
 * (broken links, wrong parents or documents, namespaces out of scope, bad
 * names or UTF-8) as an error in domain XML_DOMAIN_CHECK.  Returns the
 * number found, 0 for a sound tree.  Only "PBM: doc == NULL !!!" lines for
 * nodes without document are written to output (NULL: standard output). */
OSTREL_PUBFUN int xmlDebugCheckDocument(FILE *output, xmlDocPtr doc);

/** Writes one line describing node in the style of a directory listing: a
 * type letter, attribute and namespace flags, the size xmlLsCountNode gives,
 * and the name or content.  NULL output means standard output. */
OSTREL_PUBFUN void xmlLsOneNode(FILE *output, xmlNodePtr node);
/** The size shown by xmlLsOneNode: the number of children of elements,
 * attributes and documents, the content length of text, CDATA, PI and
 * comment nodes, 1 for other known nodes, 0 for NULL. */
OSTREL_PUBFUN int xmlLsCountNode(xmlNodePtr node);

/** "True" for a nonzero boolval, else "False" (static strings). */
OSTREL_PUBFUN const char *xmlBoolToText(int boolval);

/* ---- debug shell ------------------------------------------------------- */

/** Reads one command line for the shell: receives the prompt and returns a
 * line allocated with the platform's malloc (the shell releases it with
 * free), or NULL at the end of input. */
typedef char *(*xmlShellLineReader)(char *prompt);

/** The state of a debug shell. */
typedef struct _xmlShellCtxt xmlShellCtxt;
/** Pointer to a shell state. */
typedef xmlShellCtxt *xmlShellCtxtPtr;
/** The state of a debug shell, made and freed by xmlShell and passed to
 * the command functions. */
struct _xmlShellCtxt {
    char *filename; /**< the document's file name, owned */
    xmlDocPtr doc; /**< the document browsed */
    xmlNodePtr node; /**< the current node */
    xmlXPathContextPtr xpathContext; /**< evaluation context on doc, owned */
    int loaded; /**< 1 when the shell loaded doc itself and frees it */
    FILE *output; /**< where listings go */
    xmlShellLineReader input; /**< where command lines come from */
};

/** Runs the shell on doc until bye, exit or quit or the end of input: reads
 * command lines through input, writes listings to output (NULL: standard
 * output) and problems through the generic error channel.  filename names
 * the document for save.  doc stays the caller's (a document loaded by the
 * load command is freed by the shell).  Returns at once when doc, filename
 * or input is missing. */
OSTREL_PUBFUN void xmlShell(xmlDocPtr doc, const char *filename, xmlShellLineReader input, FILE *output);

/** The ls command: one xmlLsOneNode line per child of node (or for node
 * itself when it has none).  Returns 0. */
OSTREL_PUBFUN int xmlShellList(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
/** The base command: writes the base URI of node, or " No base found !!!".
 * Returns 0. */
OSTREL_PUBFUN int xmlShellBase(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
/** The dir command: dumps node (an attribute, a document head or one node).
 * Returns 0. */
OSTREL_PUBFUN int xmlShellDir(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
/** The cat command: writes node as XML, or as HTML in an HTML document,
 * followed by a newline.  Returns 0. */
OSTREL_PUBFUN int xmlShellCat(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr node);
/** The load command: parses filename (as HTML when the current document is
 * HTML) and makes it the shell's document, freeing the previous one when the
 * shell loaded it.  0, or -1 when it cannot be parsed. */
OSTREL_PUBFUN int xmlShellLoad(xmlShellCtxtPtr ctxt, char *filename);
/** The write command: writes node (a whole document, or a subtree as XML) to
 * filename.  0, or -1 for a missing name or node or when the file cannot be
 * written. */
OSTREL_PUBFUN int xmlShellWrite(xmlShellCtxtPtr ctxt, char *filename, xmlNodePtr node);
/** The save command: saves the shell's document to filename, or to the
 * shell's file name when filename is NULL or empty.  0 (a save error is only
 * reported), or -1 without document or file name. */
OSTREL_PUBFUN int xmlShellSave(xmlShellCtxtPtr ctxt, char *filename);
/** The validate command: validates the document against its own DTD (dtdFile
 * NULL or empty) or against the DTD in dtdFile.  1 when valid, 0 when not,
 * -1 without document or when the DTD cannot be read. */
OSTREL_PUBFUN int xmlShellValidate(xmlShellCtxtPtr ctxt, char *dtdFile);
/** The du command: writes the element structure of the subtree of tree, two
 * spaces per level.  0, or -1 for a NULL tree. */
OSTREL_PUBFUN int xmlShellDu(xmlShellCtxtPtr ctxt, char *arg, xmlNodePtr tree);
/** The pwd command: stores the path of node (as xmlGetNodePath gives it, at
 * most 498 bytes) in buffer, which must hold 500 bytes.  0, or -1 for NULL
 * arguments or failure. */
OSTREL_PUBFUN int xmlShellPwd(xmlShellCtxtPtr ctxt, char *buffer, xmlNodePtr node);

/** Writes node to standard output (an attribute chain dumped, a document or
 * element as XML) followed by a newline. */
OSTREL_PUBFUN void xmlShellPrintNode(xmlNodePtr node);
/** Reports through the generic error channel why an XPath result of errorType
 * (an xmlXPathObjectType) is not a node-set, naming arg (or "Result"). */
OSTREL_PUBFUN void xmlShellPrintXPathError(int errorType, const char *arg);
/** Does nothing; kept for callers. */
OSTREL_PUBFUN void xmlShellPrintXPathResult(xmlXPathObjectPtr result);

OSTREL_END_DECLS

#endif /* OSTREL_DEBUG_H */
