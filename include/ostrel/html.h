/** @file
 * HTML: the HTML 4.01 element, entity and auto-close tables with their
 * lookups and conformance queries, the forgiving HTML parser (whole
 * documents and push parsing) over the XML parser's context and tree
 * builder, and the HTML serializer.
 *
 * The tables are read-only and may be used from any thread.  A parser
 * context is used by one thread at a time; a document is written by one
 * thread at a time (some writers set its node type during the call). */
#ifndef OSTREL_HTML_H
#define OSTREL_HTML_H

#include <stdio.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/encoding.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>

OSTREL_BEGIN_DECLS

/** The HTML parser runs over the XML parser's records: these names are the
 * same types. @{ */
typedef xmlParserCtxt htmlParserCtxt;
typedef xmlParserCtxtPtr htmlParserCtxtPtr;
typedef xmlParserNodeInfo htmlParserNodeInfo;
typedef xmlSAXHandler htmlSAXHandler;
typedef xmlSAXHandlerPtr htmlSAXHandlerPtr;
typedef xmlParserInput htmlParserInput;
typedef xmlParserInputPtr htmlParserInputPtr;
typedef xmlDocPtr htmlDocPtr;
typedef xmlNodePtr htmlNodePtr;
/** @} */

/** A known element of HTML 4.01. */
typedef struct _htmlElemDesc htmlElemDesc;
/** Pointer to an element description. */
typedef htmlElemDesc *htmlElemDescPtr;
/** The description of one known element of HTML 4.01: a row of the
 * library's static element table, never freed or changed. */
struct _htmlElemDesc {
    const char *name; /**< lower-case name */
    char startTagOptional; /**< 1: the start tag may be implied (html, head, body, tbody) */
    char endTagKind; /**< 0 end tag required, 1 may be omitted, 2 forbidden, 3 formatting element (an implicit close is reported) */
    char saveEndTag; /**< nonzero: the serializer writes no end tag when the element has no children */
    char empty; /**< 1: the element never has content */
    char deprecated; /**< 1: deprecated in HTML 4.01 */
    char dtdFlavour; /**< 0 strict DTD, 1 transitional only, 2 frameset only */
    char inlineKind; /**< 0 block, 1 inline, 2 either */
    const char *description; /**< a short description */
    const char **allowedChildren; /**< elements allowed as children, NULL-terminated, or NULL */
    const char *defaultChild; /**< the child element a container expects by default, or NULL */
    const char **optionalAttributes; /**< attributes allowed, NULL-terminated, or NULL */
    const char **deprecatedAttributes; /**< attributes allowed only in the transitional DTD, or NULL */
    const char **requiredAttributes; /**< attributes that must be present, or NULL */
};

/** A character entity of HTML 4.01. */
typedef struct _htmlEntityEntry htmlEntityEntry;
/** Pointer to an entity description. */
typedef htmlEntityEntry *htmlEntityEntryPtr;
/** One character entity: a row of the library's static entity table. */
struct _htmlEntityEntry {
    unsigned int codePoint; /**< the Unicode code point */
    const char *name; /**< the entity name, case-sensitive (amp, nbsp) */
    const char *description; /**< a short description */
};

/** Answers of the conformance queries (htmlElementStatusHere,
 * htmlAttrAllowed, htmlNodeStatus). */
typedef enum {
    HTML_STATUS_NOT_APPLICABLE = 0, /**< the question does not apply to this node */
    HTML_STATUS_INVALID = 1, /**< not allowed */
    HTML_STATUS_DEPRECATED = 2, /**< allowed only in the transitional DTD */
    HTML_STATUS_VALID = 4, /**< allowed */
    HTML_STATUS_REQUIRED = 12 /**< required (also has the VALID bit) */
} htmlStatus;

/** Option bits of the HTML read functions and htmlCtxtUseOptions. */
typedef enum {
    HTML_PARSE_RECOVER = 1 << 0, /**< script and style text ends only at the element's own end tag */
    HTML_PARSE_NO_DEFAULT_DTD = 1 << 2, /**< add no default document type */
    HTML_PARSE_NO_ERRORS = 1 << 5, /**< suppress error reports */
    HTML_PARSE_NO_WARNINGS = 1 << 6, /**< suppress warning reports */
    HTML_PARSE_PEDANTIC = 1 << 7, /**< report pedantic warnings */
    HTML_PARSE_DROP_BLANKS = 1 << 8, /**< drop ignorable blank text */
    HTML_PARSE_NO_IMPLIED = 1 << 13, /**< never imply html, head and body elements */
    HTML_PARSE_COMPACT_TEXT = 1 << 16, /**< store short texts inside the text nodes */
    HTML_PARSE_HUGE = 1 << 19, /**< raise the size limits */
    HTML_PARSE_IGNORE_ENCODING = 1 << 21 /**< ignore encodings named by meta elements */
} htmlParserOption;

/* --- tables ---------------------------------------------------------------- */

/** The description of the element tag (case-insensitive), from the static
 * table; NULL for NULL or an unknown element. */
OSTREL_PUBFUN const htmlElemDesc *htmlTagLookup(const xmlChar *tag);
/** The entity named name (case-sensitive), from the static table; NULL when
 * unknown. */
OSTREL_PUBFUN const htmlEntityEntry *htmlEntityLookup(const xmlChar *name);
/** The entity for the code point value, from the static table; NULL when none
 * has it. */
OSTREL_PUBFUN const htmlEntityEntry *htmlEntityValueLookup(unsigned int value);
/** 1 when a start tag name would close the element elem, or an element inside
 * it (NULL elem counts as closed), 0 otherwise; doc is not used. */
OSTREL_PUBFUN int htmlAutoCloseTag(htmlDocPtr doc, const xmlChar *name, htmlNodePtr elem);
/** 1 when one of elem's children would be closed by a start tag of elem's
 * name (or elem is NULL), else 0. */
OSTREL_PUBFUN int htmlIsAutoClosed(htmlDocPtr doc, htmlNodePtr elem);
/** 1 when name is one of the HTML 4.01 event attributes (onclick, onload and
 * the like; lower case), 0 otherwise and for NULL. */
OSTREL_PUBFUN int htmlIsScriptAttribute(const xmlChar *name);
/** Does nothing: the auto-close table needs no set-up.  Kept for callers that
 * call it. */
OSTREL_PUBFUN void htmlInitAutoClose(void);
/** 1 when the element named elt may be a child of parent, 0 otherwise and for
 * NULL arguments. */
OSTREL_PUBFUN int htmlElementAllowedHere(const htmlElemDesc *parent, const xmlChar *elt);
/** Whether elt may be a child of parent: HTML_STATUS_VALID,
 * HTML_STATUS_DEPRECATED (allowed but only in the transitional or frameset
 * DTD) or HTML_STATUS_INVALID (also for NULL arguments). */
OSTREL_PUBFUN htmlStatus htmlElementStatusHere(const htmlElemDesc *parent, const htmlElemDesc *elt);
/** Whether attr may appear on elt: HTML_STATUS_REQUIRED, HTML_STATUS_VALID,
 * HTML_STATUS_DEPRECATED (a transitional attribute, only when legacy is
 * nonzero) or HTML_STATUS_INVALID (also for NULL arguments). */
OSTREL_PUBFUN htmlStatus htmlAttrAllowed(const htmlElemDesc *elt, const xmlChar *attr, int legacy);
/** The conformance of an element or attribute node in its place in the tree
 * (legacy nonzero accepts transitional elements and attributes);
 * HTML_STATUS_NOT_APPLICABLE for other nodes, HTML_STATUS_INVALID for NULL. */
OSTREL_PUBFUN htmlStatus htmlNodeStatus(htmlNodePtr node, int legacy);

/** Converts *inlen bytes of UTF-8 from in into ASCII in out (room for *outlen
 * bytes), writing other characters as entity references: by name where
 * HTML has one, else numeric.  On return *outlen holds the bytes written and *inlen the bytes
 * consumed; an incomplete sequence at the end waits for the next call.  0,
 * -2 for malformed UTF-8, -1 for NULL arguments. */
OSTREL_PUBFUN int UTF8ToHtml(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
/** As UTF8ToHtml, and also escapes '&', '<', '>' and, when nonzero,
 * quoteChar.  0, -2 for malformed UTF-8, -1 for NULL arguments. */
OSTREL_PUBFUN int htmlEncodeEntities(unsigned char *out, int *outlen, const unsigned char *in,
                                 int *inlen, int quoteChar);

/* --- parser ---------------------------------------------------------------- */

/** Parse an HTML document from a zero-terminated text, a file or URL, a
 * memory block of size bytes, a file descriptor (not closed) or read/close
 * callbacks, with base URL, encoding name (NULL to detect from the input and
 * its meta elements) and HTML_PARSE_* options.  The caller frees the
 * document with xmlFreeDoc; NULL on bad arguments or when nothing could be
 * parsed.  HTML errors do not prevent a result. @{ */
OSTREL_PUBFUN htmlDocPtr htmlReadDoc(const xmlChar *cur, const char *URL, const char *encoding,
                                 int options);
OSTREL_PUBFUN htmlDocPtr htmlReadFile(const char *filename, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlReadMemory(const char *buffer, int size, const char *URL,
                                    const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlReadFd(int fd, const char *URL, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlReadIO(xmlInputReadCallback ioread, xmlInputCloseCallback ioclose,
                                void *ioctx, const char *URL, const char *encoding,
                                int options);
/** @} */
/** As the htmlRead functions, on the caller's context ctxt, which is reset
 * first and stays the caller's (its errors are kept in it).  The caller
 * frees the document with xmlFreeDoc; NULL on bad arguments or failure. @{ */
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadDoc(htmlParserCtxtPtr ctxt, const xmlChar *cur,
                                     const char *URL, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadMemory(htmlParserCtxtPtr ctxt, const char *buffer, int size,
                                        const char *URL, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadFile(htmlParserCtxtPtr ctxt, const char *filename,
                                      const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadFd(htmlParserCtxtPtr ctxt, int fd, const char *URL,
                                    const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadIO(htmlParserCtxtPtr ctxt, xmlInputReadCallback ioread,
                                    xmlInputCloseCallback ioclose, void *ioctx,
                                    const char *URL, const char *encoding, int options);
/** @} */
/** Parse a zero-terminated HTML text with an optional encoding name.  With
 * sax, events go to that handler table with userData for the parse; the
 * document built (if the handlers build one) is returned.  The caller frees
 * it with xmlFreeDoc; NULL on failure. @{ */
OSTREL_PUBFUN htmlDocPtr htmlParseDoc(const xmlChar *cur, const char *encoding);
OSTREL_PUBFUN htmlDocPtr htmlSAXParseDoc(const xmlChar *cur, const char *encoding,
                                     htmlSAXHandlerPtr sax, void *userData);
/** @} */
/** Parse an HTML file or URL with an optional encoding name, and with sax as
 * htmlSAXParseDoc.  The caller frees the document with xmlFreeDoc; NULL on
 * failure. @{ */
OSTREL_PUBFUN htmlDocPtr htmlParseFile(const char *filename, const char *encoding);
OSTREL_PUBFUN htmlDocPtr htmlSAXParseFile(const char *filename, const char *encoding,
                                      htmlSAXHandlerPtr sax, void *userData);
/** @} */

/** A new HTML parser context over size bytes of buffer, which must outlive
 * it.  The caller frees it with htmlFreeParserCtxt; NULL for NULL, a size of
 * 0 or less, or allocation failure. */
OSTREL_PUBFUN htmlParserCtxtPtr htmlCreateMemoryParserCtxt(const char *buffer, int size);
/** A new HTML parser context over the file or URL filename, with an optional
 * encoding name.  The caller frees it with htmlFreeParserCtxt; NULL when the
 * input cannot be opened. */
OSTREL_PUBFUN htmlParserCtxtPtr htmlCreateFileParserCtxt(const char *filename,
                                                     const char *encoding);
/** A new HTML push parser context: events go to sax (a copy is kept; NULL
 * builds a tree) with user_data, the first size bytes of chunk are taken,
 * filename names the document and enc tells the encoding
 * (XML_CHAR_ENCODING_NONE to detect).  Feed it with htmlParseChunk; the
 * caller frees it with htmlFreeParserCtxt; NULL on failure. */
OSTREL_PUBFUN htmlParserCtxtPtr htmlCreatePushParserCtxt(htmlSAXHandlerPtr sax, void *user_data,
                                                     const char *chunk, int size,
                                                     const char *filename,
                                                     xmlCharEncoding enc);
/** Parses the next size bytes of chunk on a push context; terminate nonzero
 * ends the document.  Constructs are parsed once they are complete in the
 * input.  Returns the context's last error code (0 when none), -1 when the
 * input could not be stored, 1 for a NULL context. */
OSTREL_PUBFUN int htmlParseChunk(htmlParserCtxtPtr ctxt, const char *chunk, int size,
                             int terminate);
/** A new HTML parser context with its own dictionary and default handlers
 * building a tree.  The caller frees it with htmlFreeParserCtxt; NULL on
 * allocation failure. */
OSTREL_PUBFUN htmlParserCtxtPtr htmlNewParserCtxt(void);
/** Frees an HTML parser context (xmlFreeParserCtxt): not the document it
 * built. */
OSTREL_PUBFUN void htmlFreeParserCtxt(htmlParserCtxtPtr ctxt);
/** Resets a context for a new parse: inputs, stacks and the document being
 * built are freed; the dictionary and handlers stay. */
OSTREL_PUBFUN void htmlCtxtReset(htmlParserCtxtPtr ctxt);
/** Applies HTML_PARSE_* options to ctxt; returns the bits it does not handle
 * (0 when all were applied), -1 for NULL. */
OSTREL_PUBFUN int htmlCtxtUseOptions(htmlParserCtxtPtr ctxt, int options);

/** Parses the whole input of ctxt; the document is left in ctxt->document for
 * the caller.  0 when the document stayed well-formed, -1 otherwise, 1 for a
 * NULL context or input. */
OSTREL_PUBFUN int htmlParseDocument(htmlParserCtxtPtr ctxt);
/** Parses one element with its content, from its start tag; for callers that
 * drive the parser themselves. */
OSTREL_PUBFUN void htmlParseElement(htmlParserCtxtPtr ctxt);
/** Parses HTML content on the parser context ctxt up to the end of the
 * enclosing element or input; used to parse a fragment in an HTML context. */
OSTREL_PUBFUN void __htmlParseContent(void *ctxt);
/** Parses a character reference at the cursor; its code point, or 0 when it
 * is malformed (reported). */
OSTREL_PUBFUN int htmlParseCharRef(htmlParserCtxtPtr ctxt);
/** Parses an entity reference at the cursor and stores the name read in *str
 * (a dictionary string, or NULL).  The entity's description, or NULL when it
 * is unknown or malformed. */
OSTREL_PUBFUN const htmlEntityEntry *htmlParseEntityRef(htmlParserCtxtPtr ctxt,
                                                    const xmlChar **str);

/** A new HTML document with the document type "html" and the given
 * identifiers, or the HTML 4.0 Transitional ones when both are NULL.  The
 * caller frees it with xmlFreeDoc; NULL on allocation failure. */
OSTREL_PUBFUN htmlDocPtr htmlNewDoc(const xmlChar *URI, const xmlChar *ExternalID);
/** A new HTML document, with a document type "html" only when URI or
 * ExternalID is given.  The caller frees it with xmlFreeDoc; NULL on
 * allocation failure. */
OSTREL_PUBFUN htmlDocPtr htmlNewDocNoDtD(const xmlChar *URI, const xmlChar *ExternalID);
/** Sets whether the parser implies omitted html, head, body and p elements
 * (process-wide, 1 by default) and returns the previous setting.  Set it
 * before parsing starts on other threads. */
OSTREL_PUBFUN int htmlHandleOmittedElem(int val);

/* --- serializer ------------------------------------------------------------ */

/** Write node cur and its subtree as HTML to buf; format nonzero (always for
 * the second form) adds line breaks around block elements.  encoding is not
 * used: buf's converter applies.  Nothing for NULL buf or cur. @{ */
OSTREL_PUBFUN void htmlNodeDumpFormatOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur,
                                        const char *encoding, int format);
OSTREL_PUBFUN void htmlNodeDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur,
                                  const char *encoding);
/** @} */
/** Write the whole document cur, with its document type, as HTML to buf, with
 * format as htmlNodeDumpFormatOutput. @{ */
OSTREL_PUBFUN void htmlDocContentDumpFormatOutput(xmlOutputBufferPtr buf, xmlDocPtr cur,
                                              const char *encoding, int format);
OSTREL_PUBFUN void htmlDocContentDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr cur,
                                        const char *encoding);
/** @} */
/** Appends node cur as formatted HTML to buf.  The number of bytes added, or
 * -1 for NULL arguments or on failure. */
OSTREL_PUBFUN int htmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur);
/** Writes node cur as HTML to the open stdio file out in encoding (NULL:
 * ASCII with entity references).  Bytes written, or a negative value on
 * error (0 when the output cannot be made). */
OSTREL_PUBFUN int htmlNodeDumpFileFormat(FILE *out, xmlDocPtr doc, xmlNodePtr cur,
                                     const char *encoding, int format);
/** htmlNodeDumpFileFormat with no encoding and format on. */
OSTREL_PUBFUN void htmlNodeDumpFile(FILE *out, xmlDocPtr doc, xmlNodePtr cur);
/** Writes the document to the open stdio file f in the encoding its meta
 * element names.  Bytes written, or -1 on error. */
OSTREL_PUBFUN int htmlDocDump(FILE *f, xmlDocPtr cur);
/** Saves the document to filename in the encoding its meta element names,
 * compressed as the document says.  Bytes written, -1 on error or NULL
 * arguments. */
OSTREL_PUBFUN int htmlSaveFile(const char *filename, xmlDocPtr cur);
/** Save the document to file in encoding (NULL: ASCII with entity references,
 * the meta element saying UTF-8), updating the document's meta element to
 * name it; format as htmlNodeDumpFormatOutput (always on for the second
 * form).  Bytes written, -1 on error or NULL arguments. @{ */
OSTREL_PUBFUN int htmlSaveFileFormat(const char *file, xmlDocPtr cur, const char *encoding,
                                 int format);
OSTREL_PUBFUN int htmlSaveFileEnc(const char *file, xmlDocPtr cur, const char *encoding);
/** @} */
/** Write the document as HTML into a new block stored in *mem with its length
 * in *size, in the encoding its meta element names.  The caller frees *mem
 * with xmlFree; *mem is NULL and *size 0 on failure or for a NULL document.
 * @{ */
OSTREL_PUBFUN void htmlDocDumpMemoryFormat(xmlDocPtr cur, xmlChar **mem, int *size, int format);
OSTREL_PUBFUN void htmlDocDumpMemory(xmlDocPtr cur, xmlChar **mem, int *size);
/** @} */
/** The encoding named by the document's meta http-equiv="Content-Type"
 * element: a pointer into that attribute's text, valid while the tree is
 * unchanged.  NULL when there is none. */
OSTREL_PUBFUN const xmlChar *htmlGetMetaEncoding(htmlDocPtr doc);
/** Rewrites the charset of the document's meta Content-Type element, adds one
 * to the head when missing, or removes it when encoding is NULL.  0, or -1
 * for NULL, the name "html" or a document without html, head or meta
 * element. */
OSTREL_PUBFUN int htmlSetMetaEncoding(htmlDocPtr doc, const xmlChar *encoding);
/** 1 when name is an HTML boolean attribute (checked, selected and the like;
 * any case), written minimized, else 0. */
OSTREL_PUBFUN int htmlIsBooleanAttr(const xmlChar *name);

OSTREL_END_DECLS

#endif /* OSTREL_HTML_H */
