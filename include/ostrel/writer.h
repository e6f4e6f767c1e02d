/* ostrel: the text writer.  A document is produced as a forward-only
 * series of calls; markup goes to an output stream at once and the writer
 * keeps only the stack of items still open.  Every writing call returns
 * the number of bytes it handed to the stream, or -1 on failure. */
#ifndef OSTREL_WRITER_H
#define OSTREL_WRITER_H

#include <stdarg.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/io.h>

OSTREL_BEGIN_DECLS

typedef struct _xmlTextWriter xmlTextWriter;
typedef xmlTextWriter *xmlTextWriterPtr;

/* --- construction ---------------------------------------------------------- */

/* Takes ownership of out. */
XMLPUBFUN xmlTextWriterPtr xmlNewTextWriter(xmlOutputBufferPtr out);
XMLPUBFUN xmlTextWriterPtr xmlNewTextWriterFilename(const char *uri, int compression);
/* Appends to the caller's buffer. */
XMLPUBFUN xmlTextWriterPtr xmlNewTextWriterMemory(xmlBufferPtr buf);
/* Feeds ctxt, which the writer frees (with its document) when freed. */
XMLPUBFUN xmlTextWriterPtr xmlNewTextWriterPushParser(xmlParserCtxtPtr ctxt);
/* Builds a new document, stored in *doc when doc is not NULL (the caller
 * then owns it; the tree is complete once the writer is freed). */
XMLPUBFUN xmlTextWriterPtr xmlNewTextWriterDoc(xmlDocPtr *doc, int compression);
/* Appends what is written under node of doc. */
XMLPUBFUN xmlTextWriterPtr xmlNewTextWriterTree(xmlDocPtr doc, xmlNodePtr node,
                                                int compression);
XMLPUBFUN void xmlFreeTextWriter(xmlTextWriterPtr writer);

/* --- document ------------------------------------------------------------- */

XMLPUBFUN int xmlTextWriterStartDocument(xmlTextWriterPtr writer, const char *version,
                                         const char *encoding, const char *standalone);
XMLPUBFUN int xmlTextWriterEndDocument(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterFlush(xmlTextWriterPtr writer);

/* --- elements and attributes ----------------------------------------------- */

XMLPUBFUN int xmlTextWriterStartElement(xmlTextWriterPtr writer, const xmlChar *name);
XMLPUBFUN int xmlTextWriterStartElementNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                          const xmlChar *name, const xmlChar *namespaceURI);
XMLPUBFUN int xmlTextWriterEndElement(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterFullEndElement(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterStartAttribute(xmlTextWriterPtr writer, const xmlChar *name);
XMLPUBFUN int xmlTextWriterStartAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                            const xmlChar *name,
                                            const xmlChar *namespaceURI);
XMLPUBFUN int xmlTextWriterEndAttribute(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterWriteAttribute(xmlTextWriterPtr writer, const xmlChar *name,
                                          const xmlChar *content);
XMLPUBFUN int xmlTextWriterWriteAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                            const xmlChar *name,
                                            const xmlChar *namespaceURI,
                                            const xmlChar *content);
XMLPUBFUN int xmlTextWriterWriteElement(xmlTextWriterPtr writer, const xmlChar *name,
                                        const xmlChar *content);
XMLPUBFUN int xmlTextWriterWriteElementNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                          const xmlChar *name, const xmlChar *namespaceURI,
                                          const xmlChar *content);

/* --- text ------------------------------------------------------------------ */

XMLPUBFUN int xmlTextWriterWriteString(xmlTextWriterPtr writer, const xmlChar *content);
XMLPUBFUN int xmlTextWriterWriteRawLen(xmlTextWriterPtr writer, const xmlChar *content,
                                       int len);
XMLPUBFUN int xmlTextWriterWriteRaw(xmlTextWriterPtr writer, const xmlChar *content);
XMLPUBFUN int xmlTextWriterWriteBase64(xmlTextWriterPtr writer, const char *data, int start,
                                       int len);
XMLPUBFUN int xmlTextWriterWriteBinHex(xmlTextWriterPtr writer, const char *data, int start,
                                       int len);

/* --- comments, processing instructions, CDATA ----------------------------- */

XMLPUBFUN int xmlTextWriterStartComment(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterEndComment(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterWriteComment(xmlTextWriterPtr writer, const xmlChar *content);
XMLPUBFUN int xmlTextWriterStartPI(xmlTextWriterPtr writer, const xmlChar *target);
XMLPUBFUN int xmlTextWriterEndPI(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterWritePI(xmlTextWriterPtr writer, const xmlChar *target,
                                   const xmlChar *content);
XMLPUBFUN int xmlTextWriterStartCDATA(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterEndCDATA(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterWriteCDATA(xmlTextWriterPtr writer, const xmlChar *content);

/* --- document type declaration --------------------------------------------- */

XMLPUBFUN int xmlTextWriterStartDTD(xmlTextWriterPtr writer, const xmlChar *name,
                                    const xmlChar *pubid, const xmlChar *sysid);
XMLPUBFUN int xmlTextWriterEndDTD(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterWriteDTD(xmlTextWriterPtr writer, const xmlChar *name,
                                    const xmlChar *pubid, const xmlChar *sysid,
                                    const xmlChar *subset);
XMLPUBFUN int xmlTextWriterStartDTDElement(xmlTextWriterPtr writer, const xmlChar *name);
XMLPUBFUN int xmlTextWriterEndDTDElement(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterWriteDTDElement(xmlTextWriterPtr writer, const xmlChar *name,
                                           const xmlChar *content);
XMLPUBFUN int xmlTextWriterStartDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name);
XMLPUBFUN int xmlTextWriterEndDTDAttlist(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterWriteDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name,
                                           const xmlChar *content);
XMLPUBFUN int xmlTextWriterStartDTDEntity(xmlTextWriterPtr writer, int pe,
                                          const xmlChar *name);
XMLPUBFUN int xmlTextWriterEndDTDEntity(xmlTextWriterPtr writer);
XMLPUBFUN int xmlTextWriterWriteDTDInternalEntity(xmlTextWriterPtr writer, int pe,
                                                  const xmlChar *name,
                                                  const xmlChar *content);
XMLPUBFUN int xmlTextWriterWriteDTDExternalEntity(xmlTextWriterPtr writer, int pe,
                                                  const xmlChar *name, const xmlChar *pubid,
                                                  const xmlChar *sysid,
                                                  const xmlChar *ndataid);
XMLPUBFUN int xmlTextWriterWriteDTDExternalEntityContents(xmlTextWriterPtr writer,
                                                          const xmlChar *pubid,
                                                          const xmlChar *sysid,
                                                          const xmlChar *ndataid);
XMLPUBFUN int xmlTextWriterWriteDTDEntity(xmlTextWriterPtr writer, int pe,
                                          const xmlChar *name, const xmlChar *pubid,
                                          const xmlChar *sysid, const xmlChar *ndataid,
                                          const xmlChar *content);
XMLPUBFUN int xmlTextWriterWriteDTDNotation(xmlTextWriterPtr writer, const xmlChar *name,
                                            const xmlChar *pubid, const xmlChar *sysid);

/* --- settings -------------------------------------------------------------- */

XMLPUBFUN int xmlTextWriterSetIndent(xmlTextWriterPtr writer, int indent);
XMLPUBFUN int xmlTextWriterSetIndentString(xmlTextWriterPtr writer, const xmlChar *str);
/* The apostrophe or the double quote. */
XMLPUBFUN int xmlTextWriterSetQuoteChar(xmlTextWriterPtr writer, xmlChar quotechar);

/* --- formatted variants: the text comes from a printf format ---------------- */

XMLPUBFUN int xmlTextWriterWriteFormatComment(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
XMLPUBFUN int xmlTextWriterWriteVFormatComment(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
XMLPUBFUN int xmlTextWriterWriteFormatString(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
XMLPUBFUN int xmlTextWriterWriteVFormatString(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
XMLPUBFUN int xmlTextWriterWriteFormatRaw(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
XMLPUBFUN int xmlTextWriterWriteVFormatRaw(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
XMLPUBFUN int xmlTextWriterWriteFormatAttribute(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
XMLPUBFUN int xmlTextWriterWriteVFormatAttribute(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
XMLPUBFUN int xmlTextWriterWriteFormatAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
XMLPUBFUN int xmlTextWriterWriteVFormatAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
XMLPUBFUN int xmlTextWriterWriteFormatElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
XMLPUBFUN int xmlTextWriterWriteVFormatElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
XMLPUBFUN int xmlTextWriterWriteFormatElementNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
XMLPUBFUN int xmlTextWriterWriteVFormatElementNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
XMLPUBFUN int xmlTextWriterWriteFormatPI(xmlTextWriterPtr writer, const xmlChar *target, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
XMLPUBFUN int xmlTextWriterWriteVFormatPI(xmlTextWriterPtr writer, const xmlChar *target, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
XMLPUBFUN int xmlTextWriterWriteFormatCDATA(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
XMLPUBFUN int xmlTextWriterWriteVFormatCDATA(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
XMLPUBFUN int xmlTextWriterWriteFormatDTD(xmlTextWriterPtr writer, const xmlChar *name, const xmlChar *pubid, const xmlChar *sysid, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
XMLPUBFUN int xmlTextWriterWriteVFormatDTD(xmlTextWriterPtr writer, const xmlChar *name, const xmlChar *pubid, const xmlChar *sysid, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
XMLPUBFUN int xmlTextWriterWriteFormatDTDElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
XMLPUBFUN int xmlTextWriterWriteVFormatDTDElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
XMLPUBFUN int xmlTextWriterWriteFormatDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
XMLPUBFUN int xmlTextWriterWriteVFormatDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
XMLPUBFUN int xmlTextWriterWriteFormatDTDInternalEntity(xmlTextWriterPtr writer, int pe, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(4, 5);
XMLPUBFUN int xmlTextWriterWriteVFormatDTDInternalEntity(xmlTextWriterPtr writer, int pe, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(4, 0);

OSTREL_END_DECLS

#endif /* OSTREL_WRITER_H */
