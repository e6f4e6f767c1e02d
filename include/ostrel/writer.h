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
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriter(xmlOutputBufferPtr out);
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterFilename(const char *uri, int compression);
/* Appends to the caller's buffer. */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterMemory(xmlBufferPtr buf);
/* Feeds ctxt, which the writer frees (with its document) when freed. */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterPushParser(xmlParserCtxtPtr ctxt);
/* Builds a new document, stored in *doc when doc is not NULL (the caller
 * then owns it; the tree is complete once the writer is freed). */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterDoc(xmlDocPtr *doc, int compression);
/* Appends what is written under node of doc. */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterTree(xmlDocPtr doc, xmlNodePtr node,
                                                int compression);
OSTREL_PUBFUN void xmlFreeTextWriter(xmlTextWriterPtr writer);

/* --- document ------------------------------------------------------------- */

OSTREL_PUBFUN int xmlTextWriterStartDocument(xmlTextWriterPtr writer, const char *version,
                                         const char *encoding, const char *standalone);
OSTREL_PUBFUN int xmlTextWriterEndDocument(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterFlush(xmlTextWriterPtr writer);

/* --- elements and attributes ----------------------------------------------- */

OSTREL_PUBFUN int xmlTextWriterStartElement(xmlTextWriterPtr writer, const xmlChar *name);
OSTREL_PUBFUN int xmlTextWriterStartElementNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                          const xmlChar *name, const xmlChar *namespaceURI);
OSTREL_PUBFUN int xmlTextWriterEndElement(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterFullEndElement(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterStartAttribute(xmlTextWriterPtr writer, const xmlChar *name);
OSTREL_PUBFUN int xmlTextWriterStartAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                            const xmlChar *name,
                                            const xmlChar *namespaceURI);
OSTREL_PUBFUN int xmlTextWriterEndAttribute(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterWriteAttribute(xmlTextWriterPtr writer, const xmlChar *name,
                                          const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterWriteAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                            const xmlChar *name,
                                            const xmlChar *namespaceURI,
                                            const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterWriteElement(xmlTextWriterPtr writer, const xmlChar *name,
                                        const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterWriteElementNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                          const xmlChar *name, const xmlChar *namespaceURI,
                                          const xmlChar *content);

/* --- text ------------------------------------------------------------------ */

OSTREL_PUBFUN int xmlTextWriterWriteString(xmlTextWriterPtr writer, const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterWriteRawLen(xmlTextWriterPtr writer, const xmlChar *content,
                                       int len);
OSTREL_PUBFUN int xmlTextWriterWriteRaw(xmlTextWriterPtr writer, const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterWriteBase64(xmlTextWriterPtr writer, const char *data, int start,
                                       int len);
OSTREL_PUBFUN int xmlTextWriterWriteBinHex(xmlTextWriterPtr writer, const char *data, int start,
                                       int len);

/* --- comments, processing instructions, CDATA ----------------------------- */

OSTREL_PUBFUN int xmlTextWriterStartComment(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterEndComment(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterWriteComment(xmlTextWriterPtr writer, const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterStartPI(xmlTextWriterPtr writer, const xmlChar *target);
OSTREL_PUBFUN int xmlTextWriterEndPI(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterWritePI(xmlTextWriterPtr writer, const xmlChar *target,
                                   const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterStartCDATA(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterEndCDATA(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterWriteCDATA(xmlTextWriterPtr writer, const xmlChar *content);

/* --- document type declaration --------------------------------------------- */

OSTREL_PUBFUN int xmlTextWriterStartDTD(xmlTextWriterPtr writer, const xmlChar *name,
                                    const xmlChar *pubid, const xmlChar *sysid);
OSTREL_PUBFUN int xmlTextWriterEndDTD(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterWriteDTD(xmlTextWriterPtr writer, const xmlChar *name,
                                    const xmlChar *pubid, const xmlChar *sysid,
                                    const xmlChar *subset);
OSTREL_PUBFUN int xmlTextWriterStartDTDElement(xmlTextWriterPtr writer, const xmlChar *name);
OSTREL_PUBFUN int xmlTextWriterEndDTDElement(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterWriteDTDElement(xmlTextWriterPtr writer, const xmlChar *name,
                                           const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterStartDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name);
OSTREL_PUBFUN int xmlTextWriterEndDTDAttlist(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterWriteDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name,
                                           const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterStartDTDEntity(xmlTextWriterPtr writer, int pe,
                                          const xmlChar *name);
OSTREL_PUBFUN int xmlTextWriterEndDTDEntity(xmlTextWriterPtr writer);
OSTREL_PUBFUN int xmlTextWriterWriteDTDInternalEntity(xmlTextWriterPtr writer, int pe,
                                                  const xmlChar *name,
                                                  const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterWriteDTDExternalEntity(xmlTextWriterPtr writer, int pe,
                                                  const xmlChar *name, const xmlChar *pubid,
                                                  const xmlChar *sysid,
                                                  const xmlChar *ndataid);
OSTREL_PUBFUN int xmlTextWriterWriteDTDExternalEntityContents(xmlTextWriterPtr writer,
                                                          const xmlChar *pubid,
                                                          const xmlChar *sysid,
                                                          const xmlChar *ndataid);
OSTREL_PUBFUN int xmlTextWriterWriteDTDEntity(xmlTextWriterPtr writer, int pe,
                                          const xmlChar *name, const xmlChar *pubid,
                                          const xmlChar *sysid, const xmlChar *ndataid,
                                          const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterWriteDTDNotation(xmlTextWriterPtr writer, const xmlChar *name,
                                            const xmlChar *pubid, const xmlChar *sysid);

/* --- settings -------------------------------------------------------------- */

OSTREL_PUBFUN int xmlTextWriterSetIndent(xmlTextWriterPtr writer, int indent);
OSTREL_PUBFUN int xmlTextWriterSetIndentString(xmlTextWriterPtr writer, const xmlChar *str);
/* The apostrophe or the double quote. */
OSTREL_PUBFUN int xmlTextWriterSetQuoteChar(xmlTextWriterPtr writer, xmlChar quotechar);

/* --- formatted variants: the text comes from a printf format ---------------- */

OSTREL_PUBFUN int xmlTextWriterWriteFormatComment(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatComment(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatString(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatString(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatRaw(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatRaw(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatAttribute(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatAttribute(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatElementNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatElementNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatPI(xmlTextWriterPtr writer, const xmlChar *target, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatPI(xmlTextWriterPtr writer, const xmlChar *target, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatCDATA(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatCDATA(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatDTD(xmlTextWriterPtr writer, const xmlChar *name, const xmlChar *pubid, const xmlChar *sysid, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatDTD(xmlTextWriterPtr writer, const xmlChar *name, const xmlChar *pubid, const xmlChar *sysid, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatDTDElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatDTDElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
OSTREL_PUBFUN int xmlTextWriterWriteFormatDTDInternalEntity(xmlTextWriterPtr writer, int pe, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(4, 5);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatDTDInternalEntity(xmlTextWriterPtr writer, int pe, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(4, 0);

OSTREL_END_DECLS

#endif /* OSTREL_WRITER_H */
