/** @file
 * The text writer.  A document is produced as a forward-only series of
 * calls; markup goes to an output stream at once and the writer keeps only
 * the stack of items still open (elements, attributes, comments, PIs,
 * CDATA sections, the DOCTYPE and its declarations), so that it knows how
 * to close them.  It checks the local rules of each call (an attribute
 * only in an open start tag, a DOCTYPE only at the top), not the
 * well-formedness of the whole output.
 *
 * Every writing call returns the number of bytes it handed to the stream
 * (0 is possible), or -1 on failure; nothing written before a failure is
 * taken back.  Setters return 0 or -1.  Errors are reported in domain
 * XML_DOMAIN_WRITER.  A writer is used by one thread at a time. */
#ifndef OSTREL_WRITER_H
#define OSTREL_WRITER_H

#include <stdarg.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/io.h>

OSTREL_BEGIN_DECLS

/** A text writer (opaque). */
typedef struct _xmlTextWriter xmlTextWriter;
/** Pointer to a text writer. */
typedef xmlTextWriter *xmlTextWriterPtr;

/* --- construction ---------------------------------------------------------- */

/** A new writer over the output stream out, which it owns from now on and
 * closes when freed (on failure out stays the caller's).  The caller frees
 * the writer with xmlFreeTextWriter; NULL on allocation failure. */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriter(xmlOutputBufferPtr out);
/** A new writer to the file or URI uri, gzip-compressed at level compression
 * (0 for none).  The caller frees it with xmlFreeTextWriter; NULL when the
 * file cannot be opened or on allocation failure. */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterFilename(const char *uri, int compression);
/** A new writer appending to the caller's buffer buf, which must outlive the
 * writer; the text is complete after xmlTextWriterFlush,
 * xmlTextWriterEndDocument or xmlFreeTextWriter.  NULL on allocation
 * failure. */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterMemory(xmlBufferPtr buf);
/** A new writer whose output is parsed by the push parser ctxt.  The writer
 * takes ctxt: freeing the writer ends the parse and frees ctxt with its
 * document.  NULL for NULL or on allocation failure (ctxt then stays the
 * caller's). */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterPushParser(xmlParserCtxtPtr ctxt);
/** A new writer that builds a new document from what is written, gzip mode
 * compression for saving it.  When doc is not NULL the document is stored in
 * *doc and the caller owns it, complete once the writer is freed; otherwise
 * it is freed with the writer.  NULL on failure. */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterDoc(xmlDocPtr *doc, int compression);
/** A new writer that appends what is written under node (NULL: at the top) of
 * the existing document doc, which stays the caller's; the tree is complete
 * once the writer is freed.  NULL for a NULL doc or on failure. */
OSTREL_PUBFUN xmlTextWriterPtr xmlNewTextWriterTree(xmlDocPtr doc, xmlNodePtr node,
                                                int compression);
/** Closes the stream (ending the parse of parser-fed writers), then frees the
 * writer and what it owns.  NULL is ignored. */
OSTREL_PUBFUN void xmlFreeTextWriter(xmlTextWriterPtr writer);

/* --- document ------------------------------------------------------------- */

/** Writes the XML declaration with version (NULL: "1.0"), the encoding named
 * (its registered name; NULL: UTF-8 and no encoding attribute), which then
 * converts all further output, and standalone ("yes", "no" or NULL), then a
 * newline.  -1 when anything is open or the encoding is unknown. */
OSTREL_PUBFUN int xmlTextWriterStartDocument(xmlTextWriterPtr writer, const char *version,
                                         const char *encoding, const char *standalone);
/** Ends every open item, innermost first, writes a final newline (when not
 * indenting) and flushes the stream.  Bytes written, or -1. */
OSTREL_PUBFUN int xmlTextWriterEndDocument(xmlTextWriterPtr writer);
/** Flushes the stream to its destination; the bytes written, 0 without a
 * stream, -1 for NULL or a write error. */
OSTREL_PUBFUN int xmlTextWriterFlush(xmlTextWriterPtr writer);

/* --- elements and attributes ----------------------------------------------- */

/** Opens an element: closes an open start tag first, indents when indenting,
 * writes "<" and name.  -1 for an empty name or inside a PI. */
OSTREL_PUBFUN int xmlTextWriterStartElement(xmlTextWriterPtr writer, const xmlChar *name);
/** Opens the element prefix:name (name alone without prefix); with
 * namespaceURI a declaration of the prefix (or of the default namespace) is
 * written in its start tag, after its attributes.  -1 for an empty name. */
OSTREL_PUBFUN int xmlTextWriterStartElementNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                          const xmlChar *name, const xmlChar *namespaceURI);
/** Ends the innermost element: "/>" while its start tag is still open, else
 * the end tag.  -1 when the innermost item is not an element. */
OSTREL_PUBFUN int xmlTextWriterEndElement(xmlTextWriterPtr writer);
/** As xmlTextWriterEndElement, but always writes an end tag, so an element
 * without content becomes a start tag followed by its end tag. */
OSTREL_PUBFUN int xmlTextWriterFullEndElement(xmlTextWriterPtr writer);
/** Opens an attribute in the open start tag (ending an open attribute first):
 * writes a space, name, "=" and the quote character.  -1 outside a start tag
 * or for an empty name. */
OSTREL_PUBFUN int xmlTextWriterStartAttribute(xmlTextWriterPtr writer, const xmlChar *name);
/** Opens the attribute prefix:name; with namespaceURI the prefix is declared
 * in the start tag unless it already is.  -1 when the prefix is already
 * declared there with another URI (nothing written), outside a start tag or
 * for an empty name. */
OSTREL_PUBFUN int xmlTextWriterStartAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                            const xmlChar *name,
                                            const xmlChar *namespaceURI);
/** Closes the open attribute with the quote character; -1 when none is open. */
OSTREL_PUBFUN int xmlTextWriterEndAttribute(xmlTextWriterPtr writer);
/** Write a whole attribute: start, content escaped as an attribute value,
 * end.  -1 when a step fails or content is NULL. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteAttribute(xmlTextWriterPtr writer, const xmlChar *name,
                                          const xmlChar *content);
OSTREL_PUBFUN int xmlTextWriterWriteAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                            const xmlChar *name,
                                            const xmlChar *namespaceURI,
                                            const xmlChar *content);
/** @} */
/** Writes a whole element: start, content escaped as text (NULL content gives
 * an empty-element tag), end. */
OSTREL_PUBFUN int xmlTextWriterWriteElement(xmlTextWriterPtr writer, const xmlChar *name,
                                        const xmlChar *content);
/** Writes a whole element with a namespace: start, content escaped as text,
 * end.  -1 when a step fails or content is NULL (the element then stays
 * open). */
OSTREL_PUBFUN int xmlTextWriterWriteElementNS(xmlTextWriterPtr writer, const xmlChar *prefix,
                                          const xmlChar *name, const xmlChar *namespaceURI,
                                          const xmlChar *content);

/* --- text ------------------------------------------------------------------ */

/** Writes text, escaped for where it goes: as element content (closing an
 * open start tag), as an attribute value (the call then returns 0), or in a
 * CDATA section, where "]]>" is split across two sections.  Elsewhere the
 * text is written unchanged.  -1 for NULL content. */
OSTREL_PUBFUN int xmlTextWriterWriteString(xmlTextWriterPtr writer, const xmlChar *content);
/** Writes len bytes of content unchanged (closing an open start tag first).
 * -1 for NULL content or a negative len. */
OSTREL_PUBFUN int xmlTextWriterWriteRawLen(xmlTextWriterPtr writer, const xmlChar *content,
                                       int len);
/** Writes the zero-terminated content unchanged, as xmlTextWriterWriteRawLen. */
OSTREL_PUBFUN int xmlTextWriterWriteRaw(xmlTextWriterPtr writer, const xmlChar *content);
/** Writes bytes start to start + len - 1 of data in Base64, in lines of 72
 * characters separated by CRLF.  -1 for NULL data or negative start or len. */
OSTREL_PUBFUN int xmlTextWriterWriteBase64(xmlTextWriterPtr writer, const char *data, int start,
                                       int len);
/** Writes bytes start to start + len - 1 of data as upper-case hexadecimal
 * digits.  -1 for NULL data or negative start or len. */
OSTREL_PUBFUN int xmlTextWriterWriteBinHex(xmlTextWriterPtr writer, const char *data, int start,
                                       int len);

/* --- comments, processing instructions, CDATA ----------------------------- */

/** Opens a comment ("<!--") at the top or in element content (closing an open
 * start tag); -1 elsewhere. */
OSTREL_PUBFUN int xmlTextWriterStartComment(xmlTextWriterPtr writer);
/** Closes the innermost comment with "-->"; -1 when it is not a comment. */
OSTREL_PUBFUN int xmlTextWriterEndComment(xmlTextWriterPtr writer);
/** Writes a whole comment: start, content, end.  -1 when a step fails or
 * content is NULL. */
OSTREL_PUBFUN int xmlTextWriterWriteComment(xmlTextWriterPtr writer, const xmlChar *content);
/** Opens a processing instruction "<?target".  -1 for an empty target, a
 * target spelling "xml" in any case (reserved), inside another PI or in a
 * declaration. */
OSTREL_PUBFUN int xmlTextWriterStartPI(xmlTextWriterPtr writer, const xmlChar *target);
/** Closes the innermost PI with "?>"; 0 when nothing is open, -1 when the
 * innermost item is not a PI. */
OSTREL_PUBFUN int xmlTextWriterEndPI(xmlTextWriterPtr writer);
/** Writes a whole PI: start, content (when not NULL), end. */
OSTREL_PUBFUN int xmlTextWriterWritePI(xmlTextWriterPtr writer, const xmlChar *target,
                                   const xmlChar *content);
/** Opens a CDATA section ("<![CDATA[") at the top, in element content
 * (closing an open start tag) or in a PI; -1 inside another CDATA section, a
 * comment or the DTD. */
OSTREL_PUBFUN int xmlTextWriterStartCDATA(xmlTextWriterPtr writer);
/** Closes the innermost CDATA section with "]]>"; -1 when it is not one. */
OSTREL_PUBFUN int xmlTextWriterEndCDATA(xmlTextWriterPtr writer);
/** Writes a whole CDATA section: start, content (when not NULL; "]]>" in it
 * is split across two sections), end. */
OSTREL_PUBFUN int xmlTextWriterWriteCDATA(xmlTextWriterPtr writer, const xmlChar *content);

/* --- document type declaration --------------------------------------------- */

/** Opens the document type declaration "<!DOCTYPE name" with an external
 * identifier: PUBLIC pubid sysid, or SYSTEM sysid.  -1 when anything is
 * open, for an empty name, or for pubid without sysid (the DOCTYPE then
 * stays open). */
OSTREL_PUBFUN int xmlTextWriterStartDTD(xmlTextWriterPtr writer, const xmlChar *name,
                                    const xmlChar *pubid, const xmlChar *sysid);
/** Ends the open declarations, the internal subset ("]") and the DOCTYPE
 * (">").  Bytes written, or -1. */
OSTREL_PUBFUN int xmlTextWriterEndDTD(xmlTextWriterPtr writer);
/** Writes a whole DOCTYPE: start, subset (the internal subset's text, written
 * unchanged inside "[" and "]", when not NULL), end. */
OSTREL_PUBFUN int xmlTextWriterWriteDTD(xmlTextWriterPtr writer, const xmlChar *name,
                                    const xmlChar *pubid, const xmlChar *sysid,
                                    const xmlChar *subset);
/** Opens an element declaration "<!ELEMENT name" in the DOCTYPE, opening
 * its internal subset when needed.  -1 outside a DOCTYPE or for an empty
 * name. */
OSTREL_PUBFUN int xmlTextWriterStartDTDElement(xmlTextWriterPtr writer, const xmlChar *name);
/** Closes the innermost element declaration with ">"; -1 when it is not
 * one. */
OSTREL_PUBFUN int xmlTextWriterEndDTDElement(xmlTextWriterPtr writer);
/** Writes a whole element declaration; content (the content model, written
 * unchanged) is required. */
OSTREL_PUBFUN int xmlTextWriterWriteDTDElement(xmlTextWriterPtr writer, const xmlChar *name,
                                           const xmlChar *content);
/** Opens an attribute-list declaration "<!ATTLIST name" in the DOCTYPE,
 * opening its internal subset when needed.  -1 outside a DOCTYPE or for an
 * empty name. */
OSTREL_PUBFUN int xmlTextWriterStartDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name);
/** Closes the innermost attribute-list declaration with ">"; -1 when it is
 * not one. */
OSTREL_PUBFUN int xmlTextWriterEndDTDAttlist(xmlTextWriterPtr writer);
/** Writes a whole attribute-list declaration; content (the attribute
 * definitions, written unchanged) is required. */
OSTREL_PUBFUN int xmlTextWriterWriteDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name,
                                           const xmlChar *content);
/** Opens a general (pe 0) or parameter entity declaration "<!ENTITY name"
 * ("<!ENTITY % name"), at the top or in the DOCTYPE.  -1 elsewhere or for an
 * empty name. */
OSTREL_PUBFUN int xmlTextWriterStartDTDEntity(xmlTextWriterPtr writer, int pe,
                                          const xmlChar *name);
/** Closes the innermost entity declaration (closing its quoted value first)
 * with ">"; -1 when it is not one. */
OSTREL_PUBFUN int xmlTextWriterEndDTDEntity(xmlTextWriterPtr writer);
/** Writes a whole entity declaration with the quoted replacement text content
 * (required, written unchanged). */
OSTREL_PUBFUN int xmlTextWriterWriteDTDInternalEntity(xmlTextWriterPtr writer, int pe,
                                                  const xmlChar *name,
                                                  const xmlChar *content);
/** Writes a whole external entity declaration with PUBLIC pubid sysid or
 * SYSTEM sysid and, for a general entity, NDATA ndataid.  -1 without an
 * identifier, or for a parameter entity with ndataid. */
OSTREL_PUBFUN int xmlTextWriterWriteDTDExternalEntity(xmlTextWriterPtr writer, int pe,
                                                  const xmlChar *name, const xmlChar *pubid,
                                                  const xmlChar *sysid,
                                                  const xmlChar *ndataid);
/** Writes the external identifier (and NDATA) of the entity declaration just
 * opened with xmlTextWriterStartDTDEntity.  -1 when no entity declaration is
 * open before its value, for pubid without sysid, or ndataid on a parameter
 * entity. */
OSTREL_PUBFUN int xmlTextWriterWriteDTDExternalEntityContents(xmlTextWriterPtr writer,
                                                          const xmlChar *pubid,
                                                          const xmlChar *sysid,
                                                          const xmlChar *ndataid);
/** Writes a whole entity declaration: external when pubid or sysid is given,
 * else internal with content.  -1 when it has neither, or for a parameter
 * entity with ndataid. */
OSTREL_PUBFUN int xmlTextWriterWriteDTDEntity(xmlTextWriterPtr writer, int pe,
                                          const xmlChar *name, const xmlChar *pubid,
                                          const xmlChar *sysid, const xmlChar *ndataid,
                                          const xmlChar *content);
/** Writes a notation declaration "<!NOTATION name" with PUBLIC pubid and/or
 * SYSTEM sysid in the DOCTYPE.  -1 outside a DOCTYPE or for an empty name. */
OSTREL_PUBFUN int xmlTextWriterWriteDTDNotation(xmlTextWriterPtr writer, const xmlChar *name,
                                            const xmlChar *pubid, const xmlChar *sysid);

/* --- settings -------------------------------------------------------------- */

/** Switches indentation on (nonzero) or off: start tags, comments and
 * declarations go on lines of their own, indented by the indentation string
 * once per open level.  0, or -1 for NULL or a negative value. */
OSTREL_PUBFUN int xmlTextWriterSetIndent(xmlTextWriterPtr writer, int indent);
/** Sets one level of indentation (a copy of str; a single space by default).
 * 0, or -1 for NULL or allocation failure. */
OSTREL_PUBFUN int xmlTextWriterSetIndentString(xmlTextWriterPtr writer, const xmlChar *str);
/** Quotes attribute values, identifiers and entity values with quotechar:
 * the double quote (the default) or the apostrophe.  0, or -1 for any
 * other character. */
OSTREL_PUBFUN int xmlTextWriterSetQuoteChar(xmlTextWriterPtr writer, xmlChar quotechar);

/* --- formatted variants ---------------------------------------------------- */

/** As xmlTextWriterWriteComment, with the text made from a printf format and
 * its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatComment(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatComment(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
/** @} */
/** As xmlTextWriterWriteString, with the text made from a printf format and
 * its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatString(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatString(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
/** @} */
/** As xmlTextWriterWriteRaw, with the text made from a printf format and its
 * arguments (a variable list or a va_list).  -1 for a NULL writer or format,
 * or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatRaw(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatRaw(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
/** @} */
/** As xmlTextWriterWriteAttribute, with the text made from a printf format
 * and its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatAttribute(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatAttribute(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
/** @} */
/** As xmlTextWriterWriteAttributeNS, with the text made from a printf format
 * and its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatAttributeNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
/** @} */
/** As xmlTextWriterWriteElement, with the text made from a printf format and
 * its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
/** @} */
/** As xmlTextWriterWriteElementNS, with the text made from a printf format
 * and its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatElementNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatElementNS(xmlTextWriterPtr writer, const xmlChar *prefix, const xmlChar *name, const xmlChar *namespaceURI, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
/** @} */
/** As xmlTextWriterWritePI, with the text made from a printf format and its
 * arguments (a variable list or a va_list).  -1 for a NULL writer or format,
 * or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatPI(xmlTextWriterPtr writer, const xmlChar *target, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatPI(xmlTextWriterPtr writer, const xmlChar *target, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
/** @} */
/** As xmlTextWriterWriteCDATA, with the text made from a printf format and
 * its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatCDATA(xmlTextWriterPtr writer, const char *format, ...)
    OSTREL_ATTR_FORMAT(2, 3);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatCDATA(xmlTextWriterPtr writer, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(2, 0);
/** @} */
/** As xmlTextWriterWriteDTD, with the text made from a printf format and its
 * arguments (a variable list or a va_list).  -1 for a NULL writer or format,
 * or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatDTD(xmlTextWriterPtr writer, const xmlChar *name, const xmlChar *pubid, const xmlChar *sysid, const char *format, ...)
    OSTREL_ATTR_FORMAT(5, 6);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatDTD(xmlTextWriterPtr writer, const xmlChar *name, const xmlChar *pubid, const xmlChar *sysid, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(5, 0);
/** @} */
/** As xmlTextWriterWriteDTDElement, with the text made from a printf format
 * and its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatDTDElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatDTDElement(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
/** @} */
/** As xmlTextWriterWriteDTDAttlist, with the text made from a printf format
 * and its arguments (a variable list or a va_list).  -1 for a NULL writer or
 * format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(3, 4);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatDTDAttlist(xmlTextWriterPtr writer, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(3, 0);
/** @} */
/** As xmlTextWriterWriteDTDInternalEntity, with the text made from a printf
 * format and its arguments (a variable list or a va_list).  -1 for a NULL
 * writer or format, or when the text cannot be allocated. @{ */
OSTREL_PUBFUN int xmlTextWriterWriteFormatDTDInternalEntity(xmlTextWriterPtr writer, int pe, const xmlChar *name, const char *format, ...)
    OSTREL_ATTR_FORMAT(4, 5);
OSTREL_PUBFUN int xmlTextWriterWriteVFormatDTDInternalEntity(xmlTextWriterPtr writer, int pe, const xmlChar *name, const char *format,
    va_list argptr) OSTREL_ATTR_FORMAT(4, 0);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_WRITER_H */
