/* ostrel: the XML serializer.  A save context carries the options and an
 * output stream; the older entry points build one on the spot. */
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

/* Option bits of the save contexts. */
typedef enum {
    XML_SAVE_FORMAT = 1,         /* indent the output */
    XML_SAVE_NO_DECL = 2,        /* no XML declaration */
    XML_SAVE_NO_EMPTY = 4,       /* empty elements as a start and an end tag */
    XML_SAVE_NO_XHTML = 8,       /* never the XHTML rules */
    XML_SAVE_XHTML = 16,         /* always the XHTML rules */
    XML_SAVE_AS_XML = 32,        /* HTML documents as XML */
    XML_SAVE_AS_HTML = 64,       /* everything through the HTML serializer */
    XML_SAVE_WSNONSIG = 128      /* line breaks inside tags only */
} xmlSaveOption;

#define XML_SAVE_INDENT XML_SAVE_FORMAT
#define XML_SAVE_NO_DECLARATION XML_SAVE_NO_DECL
#define XML_SAVE_NO_EMPTY_TAGS XML_SAVE_NO_EMPTY
#define XML_SAVE_NOT_XHTML XML_SAVE_NO_XHTML
#define XML_SAVE_FORCE_XHTML XML_SAVE_XHTML
#define XML_SAVE_FORCE_XML XML_SAVE_AS_XML
#define XML_SAVE_FORCE_HTML XML_SAVE_AS_HTML
#define XML_SAVE_INDENT_IN_TAGS XML_SAVE_WSNONSIG

typedef struct _xmlSaveCtxt xmlSaveCtxt;
typedef xmlSaveCtxt *xmlSaveCtxtPtr;

/* Save contexts. */
XMLPUBFUN xmlSaveCtxtPtr xmlSaveToFd(int fd, const char *encoding, int options);
XMLPUBFUN xmlSaveCtxtPtr xmlSaveToFilename(const char *filename, const char *encoding, int options);
XMLPUBFUN xmlSaveCtxtPtr xmlSaveToBuffer(xmlBufferPtr buffer, const char *encoding, int options);
XMLPUBFUN xmlSaveCtxtPtr xmlSaveToIO(xmlOutputWriteCallback iowrite, xmlOutputCloseCallback ioclose,
                                     void *ioctx, const char *encoding, int options);
XMLPUBFUN long xmlSaveDoc(xmlSaveCtxtPtr ctxt, xmlDocPtr doc);
XMLPUBFUN long xmlSaveTree(xmlSaveCtxtPtr ctxt, xmlNodePtr node);
XMLPUBFUN int xmlSaveFlush(xmlSaveCtxtPtr ctxt);
XMLPUBFUN int xmlSaveClose(xmlSaveCtxtPtr ctxt);
XMLPUBFUN int xmlSaveSetEscape(xmlSaveCtxtPtr ctxt, xmlCharEncodingOutputFunc escape);
XMLPUBFUN int xmlSaveSetAttrEscape(xmlSaveCtxtPtr ctxt, xmlCharEncodingOutputFunc escape);

/* Documents to memory (the caller frees *mem with xmlFree). */
XMLPUBFUN void xmlDocDumpFormatMemoryEnc(xmlDocPtr out_doc, xmlChar **doc_txt_ptr,
                                         int *doc_txt_len, const char *txt_encoding,
                                         int format);
XMLPUBFUN void xmlDocDumpMemory(xmlDocPtr cur, xmlChar **mem, int *size);
XMLPUBFUN void xmlDocDumpFormatMemory(xmlDocPtr cur, xmlChar **mem, int *size, int format);
XMLPUBFUN void xmlDocDumpMemoryEnc(xmlDocPtr out_doc, xmlChar **doc_txt_ptr, int *doc_txt_len,
                                   const char *txt_encoding);

/* Documents to standard I/O streams, files and existing streams. */
XMLPUBFUN int xmlDocFormatDump(FILE *f, xmlDocPtr cur, int format);
XMLPUBFUN int xmlDocDump(FILE *f, xmlDocPtr cur);
XMLPUBFUN int xmlSaveFormatFileEnc(const char *filename, xmlDocPtr cur, const char *encoding,
                                   int format);
XMLPUBFUN int xmlSaveFileEnc(const char *filename, xmlDocPtr cur, const char *encoding);
XMLPUBFUN int xmlSaveFormatFile(const char *filename, xmlDocPtr cur, int format);
XMLPUBFUN int xmlSaveFile(const char *filename, xmlDocPtr cur);
XMLPUBFUN int xmlSaveFileTo(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding);
XMLPUBFUN int xmlSaveFormatFileTo(xmlOutputBufferPtr buf, xmlDocPtr cur, const char *encoding,
                                  int format);

/* Subtrees. */
XMLPUBFUN void xmlNodeDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level,
                                 int format, const char *encoding);
XMLPUBFUN size_t xmlBufNodeDump(xmlBufPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level,
                                int format);
XMLPUBFUN int xmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level, int format);
XMLPUBFUN void xmlElemDump(FILE *f, xmlDocPtr doc, xmlNodePtr cur);

/* Pieces. */
XMLPUBFUN void xmlAttrSerializeTxtContent(xmlBufferPtr buf, xmlDocPtr doc, xmlAttrPtr attr,
                                          const xmlChar *string);
XMLPUBFUN void xmlBufAttrSerializeTxtContent(xmlBufPtr buf, xmlDocPtr doc, xmlAttrPtr attr,
                                             const xmlChar *string);
XMLPUBFUN void xmlNsListDumpOutput(xmlOutputBufferPtr buf, xmlNsPtr cur);
XMLPUBFUN void xmlBufDumpNotationTable(xmlBufPtr buf, xmlNotationTablePtr table);
XMLPUBFUN void xmlBufDumpElementDecl(xmlBufPtr buf, xmlElementPtr elem);
XMLPUBFUN void xmlBufDumpAttributeDecl(xmlBufPtr buf, xmlAttributePtr attr);
XMLPUBFUN void xmlBufDumpEntityDecl(xmlBufPtr buf, xmlEntityPtr ent);

/* 1 for the identifiers of the XHTML 1.0 DTDs, 0 otherwise, -1 for two
 * NULL arguments. */
XMLPUBFUN int xmlIsXHTML(const xmlChar *systemID, const xmlChar *publicID);

OSTREL_END_DECLS

#endif /* OSTREL_SAVE_H */
