/** @file
 * The XML serializer.  A save context carries the options and an output
 * stream; the older entry points build one on the spot.  Serializing only
 * reads the tree, but a document is still used by one thread at a time. */
#ifndef OSTREL_SAVE_H
#define OSTREL_SAVE_H

#include <stdio.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/encoding.h>
#include <ostrel/io.h>
#include <ostrel/valid.h>

OSTREL_BEGIN_DECLS

/** Option bits of the save contexts. */
typedef enum {
    XML_SAVE_FORMAT = 1, /**< indent the output */
    XML_SAVE_NO_DECL = 2, /**< no XML declaration */
    XML_SAVE_NO_EMPTY = 4, /**< empty elements as a start and an end tag */
    XML_SAVE_NO_XHTML = 8, /**< never the XHTML rules */
    XML_SAVE_XHTML = 16, /**< always the XHTML rules */
    XML_SAVE_AS_XML = 32, /**< HTML documents as XML */
    XML_SAVE_AS_HTML = 64, /**< everything through the HTML serializer */
    XML_SAVE_WSNONSIG = 128       /**< line breaks inside tags only */
} xmlSaveOption;

/** Longer names of the same bits. @{ */
#define XML_SAVE_INDENT XML_SAVE_FORMAT
#define XML_SAVE_NO_DECLARATION XML_SAVE_NO_DECL
#define XML_SAVE_NO_EMPTY_TAGS XML_SAVE_NO_EMPTY
#define XML_SAVE_NOT_XHTML XML_SAVE_NO_XHTML
#define XML_SAVE_FORCE_XHTML XML_SAVE_XHTML
#define XML_SAVE_FORCE_XML XML_SAVE_AS_XML
#define XML_SAVE_FORCE_HTML XML_SAVE_AS_HTML
#define XML_SAVE_INDENT_IN_TAGS XML_SAVE_WSNONSIG

/** A save context: options, encoding, escaping functions and an output
 * stream.  Opaque. */
typedef struct _xmlSaveCtxt xmlSaveCtxt;
/** @} */
/** Pointer to a save context. */
typedef xmlSaveCtxt *xmlSaveCtxtPtr;

/** A save context writing to a descriptor (not closed), a file or URL, a
 * buffer or callbacks, in encoding (NULL: the document's) with
 * XML_SAVE_* options.  The caller ends it with xmlSaveClose; NULL for an
 * unknown encoding or on failure. @{ */
XMLPUBFUN xmlSaveCtxtPtr xmlSaveToFd(int fd, const char *encoding, int options);
XMLPUBFUN xmlSaveCtxtPtr xmlSaveToFilename(const char *filename, const char *encoding, int options);
XMLPUBFUN xmlSaveCtxtPtr xmlSaveToBuffer(xmlBufferPtr buffer, const char *encoding, int options);
XMLPUBFUN xmlSaveCtxtPtr xmlSaveToIO(xmlOutputWriteCallback iowrite, xmlOutputCloseCallback ioclose,
                                     void *ioctx, const char *encoding, int options);
/** @} */
/** Writes a document; 0, or -1 on failure. */
XMLPUBFUN long xmlSaveDoc(xmlSaveCtxtPtr ctxt, xmlDocPtr doc);
/** Writes a subtree (by the HTML or XHTML rules when they apply); 0, or -1
 * on failure. */
XMLPUBFUN long xmlSaveTree(xmlSaveCtxtPtr ctxt, xmlNodePtr node);
/** Flushes the output; the bytes written, or -1. */
XMLPUBFUN int xmlSaveFlush(xmlSaveCtxtPtr ctxt);
/** Flushes, closes the output and frees the context; the flush result, or -1. */
XMLPUBFUN int xmlSaveClose(xmlSaveCtxtPtr ctxt);
/** Replaces the function escaping text (or attribute values); 0, or -1 for
 * a NULL context. @{ */
XMLPUBFUN int xmlSaveSetEscape(xmlSaveCtxtPtr ctxt, xmlCharEncodingOutputFunc escape);
XMLPUBFUN int xmlSaveSetAttrEscape(xmlSaveCtxtPtr ctxt, xmlCharEncodingOutputFunc escape);
/** @} */

/** Serializes a document into a new block stored in *mem (or *doc_txt_ptr)
 * with its length in *size; the caller frees the block with xmlFree.  NULL
 * and 0 on failure or for an unknown encoding.  format non-zero indents. @{ */
XMLPUBFUN void xmlDocDumpFormatMemoryEnc(xmlDocPtr out_doc, xmlChar **doc_txt_ptr,
                                         int *doc_txt_len, const char *txt_encoding,
                                         int format);
XMLPUBFUN void xmlDocDumpMemory(xmlDocPtr cur, xmlChar **mem, int *size);
XMLPUBFUN void xmlDocDumpFormatMemory(xmlDocPtr cur, xmlChar **mem, int *size, int format);
XMLPUBFUN void xmlDocDumpMemoryEnc(xmlDocPtr out_doc, xmlChar **doc_txt_ptr, int *doc_txt_len,
                                   const char *txt_encoding);
/** @} */

/** Writes a document to a standard I/O stream (not closed); the bytes
 * written, or -1. @{ */
XMLPUBFUN int xmlDocFormatDump(FILE *f, xmlDocPtr cur, int format);
XMLPUBFUN int xmlDocDump(FILE *f, xmlDocPtr cur);
/** @} */
/** Writes a document to a file or URL ("-" is standard output), compressed
 * by the document's compression level; the bytes written, or -1. @{ */
XMLPUBFUN int xmlSaveFormatFileEnc(const char *filename, xmlDocPtr cur, const char *encoding,
                                   int format);
XMLPUBFUN int xmlSaveFileEnc(const char *filename, xmlDocPtr cur, const char *encoding);
XMLPUBFUN int xmlSaveFormatFile(const char *filename, xmlDocPtr cur, int format);
XMLPUBFUN int xmlSaveFile(const char *filename, xmlDocPtr cur);
/** @} */
/** Writes a document to an output stream, which is closed in every case;
 * the bytes written, or -1. @{ */
XMLPUBFUN int xmlSaveFileTo(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding);
XMLPUBFUN int xmlSaveFormatFileTo(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding,
                                  int format);
/** @} */

/** Writes a subtree to an output stream, indenting from level when format
 * is non-zero. */
XMLPUBFUN void xmlNodeDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level,
                                 int format, const char *encoding);
/** Appends a subtree to a buffer, indenting from level when format is
 * non-zero; the bytes added, or -1. @{ */
XMLPUBFUN size_t xmlBufNodeDump(xmlBufPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level,
                                int format);
XMLPUBFUN int xmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level, int format);
/** @} */
/** Writes a subtree, indented, to a standard I/O stream. */
XMLPUBFUN void xmlElemDump(FILE *f, xmlDocPtr doc, xmlNodePtr cur);

/** Appends string escaped as an attribute value. @{ */
XMLPUBFUN void xmlAttrSerializeTxtContent(xmlBufferPtr buf, xmlDocPtr doc, xmlAttrPtr attr,
                                          const xmlChar *string);
XMLPUBFUN void xmlBufAttrSerializeTxtContent(xmlBufPtr buf, xmlDocPtr doc, xmlAttrPtr attr,
                                             const xmlChar *string);
/** @} */
/** Writes the namespace declarations of a list. */
XMLPUBFUN void xmlNsListDumpOutput(xmlOutputBufferPtr buf, xmlNsPtr cur);
/** Append declarations in DTD syntax to a buffer. @{ */
XMLPUBFUN void xmlBufDumpNotationTable(xmlBufPtr buf, xmlNotationTablePtr table);
XMLPUBFUN void xmlBufDumpElementDecl(xmlBufPtr buf, xmlElementPtr elem);
XMLPUBFUN void xmlBufDumpAttributeDecl(xmlBufPtr buf, xmlAttributePtr attr);
XMLPUBFUN void xmlBufDumpEntityDecl(xmlBufPtr buf, xmlEntityPtr ent);
/** @} */

/** 1 for the identifiers of the XHTML 1.0 DTDs, 0 otherwise, -1 for two
 * NULL arguments. */
XMLPUBFUN int xmlIsXHTML(const xmlChar *systemID, const xmlChar *publicID);

OSTREL_END_DECLS

#endif /* OSTREL_SAVE_H */
