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
    XML_SAVE_INDENT = 1, /**< indent the output */
    XML_SAVE_NO_DECLARATION = 2, /**< no XML declaration */
    XML_SAVE_NO_EMPTY_TAGS = 4, /**< empty elements as a start and an end tag */
    XML_SAVE_NOT_XHTML = 8, /**< never the XHTML rules */
    XML_SAVE_FORCE_XHTML = 16, /**< always the XHTML rules */
    XML_SAVE_FORCE_XML = 32, /**< HTML documents as XML */
    XML_SAVE_FORCE_HTML = 64, /**< everything through the HTML serializer */
    XML_SAVE_INDENT_IN_TAGS = 128       /**< line breaks inside tags only */
} xmlSaveOption;

/** Longer names of the same bits. @{ */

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
OSTREL_PUBFUN xmlSaveCtxtPtr xmlSaveToFd(int fd, const char *encoding, int options);
OSTREL_PUBFUN xmlSaveCtxtPtr xmlSaveToFilename(const char *filename, const char *encoding, int options);
OSTREL_PUBFUN xmlSaveCtxtPtr xmlSaveToBuffer(xmlBufferPtr buffer, const char *encoding, int options);
OSTREL_PUBFUN xmlSaveCtxtPtr xmlSaveToIO(xmlOutputWriteCallback iowrite, xmlOutputCloseCallback ioclose,
                                     void *ioctx, const char *encoding, int options);
/** @} */
/** Writes a document; 0, or -1 on failure. */
OSTREL_PUBFUN long xmlSaveDoc(xmlSaveCtxtPtr ctxt, xmlDocPtr doc);
/** Writes a subtree (by the HTML or XHTML rules when they apply); 0, or -1
 * on failure. */
OSTREL_PUBFUN long xmlSaveTree(xmlSaveCtxtPtr ctxt, xmlNodePtr node);
/** Flushes the output; the bytes written, or -1. */
OSTREL_PUBFUN int xmlSaveFlush(xmlSaveCtxtPtr ctxt);
/** Flushes, closes the output and frees the context; the flush result, or -1. */
OSTREL_PUBFUN int xmlSaveClose(xmlSaveCtxtPtr ctxt);
/** Replaces the function escaping text (or attribute values); 0, or -1 for
 * a NULL context. @{ */
OSTREL_PUBFUN int xmlSaveSetEscape(xmlSaveCtxtPtr ctxt, xmlCharEncodingOutputFunc escape);
OSTREL_PUBFUN int xmlSaveSetAttrEscape(xmlSaveCtxtPtr ctxt, xmlCharEncodingOutputFunc escape);
/** @} */

/** Serializes a document into a new block stored in *mem (or *doc_txt_ptr)
 * with its length in *size; the caller frees the block with xmlFree.  NULL
 * and 0 on failure or for an unknown encoding.  format non-zero indents. @{ */
OSTREL_PUBFUN void xmlDocDumpFormatMemoryEnc(xmlDocPtr out_doc, xmlChar **doc_txt_ptr,
                                         int *doc_txt_len, const char *txt_encoding,
                                         int format);
OSTREL_PUBFUN void xmlDocDumpMemory(xmlDocPtr cur, xmlChar **mem, int *size);
OSTREL_PUBFUN void xmlDocDumpFormatMemory(xmlDocPtr cur, xmlChar **mem, int *size, int format);
OSTREL_PUBFUN void xmlDocDumpMemoryEnc(xmlDocPtr out_doc, xmlChar **doc_txt_ptr, int *doc_txt_len,
                                   const char *txt_encoding);
/** @} */

/** Writes a document to a standard I/O stream (not closed); the bytes
 * written, or -1. @{ */
OSTREL_PUBFUN int xmlDocFormatDump(FILE *f, xmlDocPtr cur, int format);
OSTREL_PUBFUN int xmlDocDump(FILE *f, xmlDocPtr cur);
/** @} */
/** Writes a document to a file or URL ("-" is standard output), compressed
 * by the document's compression level; the bytes written, or -1. @{ */
OSTREL_PUBFUN int xmlSaveFormatFileEnc(const char *filename, xmlDocPtr cur, const char *encoding,
                                   int format);
OSTREL_PUBFUN int xmlSaveFileEnc(const char *filename, xmlDocPtr cur, const char *encoding);
OSTREL_PUBFUN int xmlSaveFormatFile(const char *filename, xmlDocPtr cur, int format);
OSTREL_PUBFUN int xmlSaveFile(const char *filename, xmlDocPtr cur);
/** @} */
/** Writes a document to an output stream, which is closed in every case;
 * the bytes written, or -1. @{ */
OSTREL_PUBFUN int xmlSaveFileTo(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding);
OSTREL_PUBFUN int xmlSaveFormatFileTo(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding,
                                  int format);
/** @} */

/** Writes a subtree to an output stream, indenting from level when format
 * is non-zero. */
OSTREL_PUBFUN void xmlNodeDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level,
                                 int format, const char *encoding);
/** Appends a subtree to a buffer, indenting from level when format is
 * non-zero; the bytes added, or -1. @{ */
OSTREL_PUBFUN size_t xmlBufNodeDump(xmlBufPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level,
                                int format);
OSTREL_PUBFUN int xmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level, int format);
/** @} */
/** Writes a subtree, indented, to a standard I/O stream. */
OSTREL_PUBFUN void xmlElemDump(FILE *f, xmlDocPtr doc, xmlNodePtr cur);

/** Appends string escaped as an attribute value. @{ */
OSTREL_PUBFUN void xmlAttrSerializeTxtContent(xmlBufferPtr buf, xmlDocPtr doc, xmlAttrPtr attr,
                                          const xmlChar *string);
OSTREL_PUBFUN void xmlBufAttrSerializeTxtContent(xmlBufPtr buf, xmlDocPtr doc, xmlAttrPtr attr,
                                             const xmlChar *string);
/** @} */
/** Writes the namespace declarations of a list. */
OSTREL_PUBFUN void xmlNsListDumpOutput(xmlOutputBufferPtr buf, xmlNsPtr cur);
/** Append declarations in DTD syntax to a buffer. @{ */
OSTREL_PUBFUN void xmlBufDumpNotationTable(xmlBufPtr buf, xmlNotationTablePtr table);
OSTREL_PUBFUN void xmlBufDumpElementDecl(xmlBufPtr buf, xmlElementPtr elem);
OSTREL_PUBFUN void xmlBufDumpAttributeDecl(xmlBufPtr buf, xmlAttributePtr attr);
OSTREL_PUBFUN void xmlBufDumpEntityDecl(xmlBufPtr buf, xmlEntityPtr ent);
/** @} */

/** 1 for the identifiers of the XHTML 1.0 DTDs, 0 otherwise, -1 for two
 * NULL arguments. */
OSTREL_PUBFUN int xmlIsXHTML(const xmlChar *systemID, const xmlChar *publicID);

OSTREL_END_DECLS

#endif /* OSTREL_SAVE_H */
