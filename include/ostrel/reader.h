/* ostrel: the text reader, a pull interface over the push parser.  The
 * caller asks for the next node and inspects it through accessors; the
 * reader builds only as much of the tree as it needs and frees the nodes
 * it has left behind, so a document of any size reads in memory bounded
 * by its depth.  A walker mode reads an existing tree the same way. */
#ifndef OSTREL_READER_H
#define OSTREL_READER_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/io.h>
#include <ostrel/error.h>

OSTREL_BEGIN_DECLS

/* The reader's mode (xmlTextReaderReadState). */
typedef enum {
    XML_READER_MODE_INITIAL = 0,
    XML_READER_MODE_INTERACTIVE = 1,
    XML_READER_MODE_ERROR = 2,
    XML_READER_MODE_EOF = 3,
    XML_READER_MODE_CLOSED = 4,
    XML_READER_MODE_READING = 5
} xmlReaderMode;

/* Node types as the reader reports them (xmlTextReaderNodeType). */
typedef enum {
    XML_READER_NODE_NONE = 0,
    XML_READER_NODE_ELEMENT = 1,
    XML_READER_NODE_ATTRIBUTE = 2,
    XML_READER_NODE_TEXT = 3,
    XML_READER_NODE_CDATA = 4,
    XML_READER_NODE_ENTITY_REFERENCE = 5,
    XML_READER_NODE_ENTITY = 6,
    XML_READER_NODE_PROCESSING_INSTRUCTION = 7,
    XML_READER_NODE_COMMENT = 8,
    XML_READER_NODE_DOCUMENT = 9,
    XML_READER_NODE_DOCUMENT_TYPE = 10,
    XML_READER_NODE_DOCUMENT_FRAGMENT = 11,
    XML_READER_NODE_NOTATION = 12,
    XML_READER_NODE_WHITESPACE = 13,
    XML_READER_NODE_SIGNIFICANT_WHITESPACE = 14,
    XML_READER_NODE_END_ELEMENT = 15
} xmlReaderNodeType;

/* Parser properties (xmlTextReaderSetParserProp, GetParserProp). */
typedef enum {
    XML_READER_PROP_LOAD_DTD = 1,
    XML_READER_PROP_DEFAULT_ATTRS = 2,
    XML_READER_PROP_VALIDATE = 3,
    XML_READER_PROP_SUBST_ENTITIES = 4
} xmlReaderProperty;

/* Severities passed to the printf-style error handler. */
typedef enum {
    XML_READER_SEVERITY_VALIDITY_WARNING = 1,
    XML_READER_SEVERITY_VALIDITY_ERROR = 2,
    XML_READER_SEVERITY_WARNING = 3,
    XML_READER_SEVERITY_ERROR = 4
} xmlReaderSeverity;

typedef struct _xmlTextReader xmlTextReader;
typedef xmlTextReader *xmlTextReaderPtr;

/* Where an error was found: only read through xmlTextReaderLocatorLineNumber
 * and xmlTextReaderLocatorBaseURI. */
typedef void *xmlReaderLocatorPtr;

/* The printf-style handler: the argument given with it, the formatted
 * message, its severity and a locator. */
typedef void (*xmlReaderErrorHandler)(void *arg, const char *msg, xmlReaderSeverity severity,
                                      xmlReaderLocatorPtr locator);

/* --- creation and input ---------------------------------------------------- */

XMLPUBFUN xmlTextReaderPtr xmlNewTextReader(xmlParserInputBufferPtr input, const char *URI);
XMLPUBFUN xmlTextReaderPtr xmlNewTextReaderFilename(const char *URI);
XMLPUBFUN void xmlFreeTextReader(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderSetup(xmlTextReaderPtr reader, xmlParserInputBufferPtr input,
                                 const char *URL, const char *encoding, int options);

XMLPUBFUN xmlTextReaderPtr xmlReaderWalker(xmlDocPtr doc);
XMLPUBFUN xmlTextReaderPtr xmlReaderForDoc(const xmlChar *cur, const char *URL,
                                           const char *encoding, int options);
XMLPUBFUN xmlTextReaderPtr xmlReaderForFile(const char *filename, const char *encoding,
                                            int options);
XMLPUBFUN xmlTextReaderPtr xmlReaderForMemory(const char *buffer, int size, const char *URL,
                                              const char *encoding, int options);
XMLPUBFUN xmlTextReaderPtr xmlReaderForFd(int fd, const char *URL, const char *encoding,
                                          int options);
XMLPUBFUN xmlTextReaderPtr xmlReaderForIO(xmlInputReadCallback ioread,
                                          xmlInputCloseCallback ioclose, void *ioctx,
                                          const char *URL, const char *encoding, int options);

XMLPUBFUN int xmlReaderNewWalker(xmlTextReaderPtr reader, xmlDocPtr doc);
XMLPUBFUN int xmlReaderNewDoc(xmlTextReaderPtr reader, const xmlChar *cur, const char *URL,
                              const char *encoding, int options);
XMLPUBFUN int xmlReaderNewFile(xmlTextReaderPtr reader, const char *filename,
                               const char *encoding, int options);
XMLPUBFUN int xmlReaderNewMemory(xmlTextReaderPtr reader, const char *buffer, int size,
                                 const char *URL, const char *encoding, int options);
XMLPUBFUN int xmlReaderNewFd(xmlTextReaderPtr reader, int fd, const char *URL,
                             const char *encoding, int options);
XMLPUBFUN int xmlReaderNewIO(xmlTextReaderPtr reader, xmlInputReadCallback ioread,
                             xmlInputCloseCallback ioclose, void *ioctx, const char *URL,
                             const char *encoding, int options);

/* --- cursor movement ------------------------------------------------------- */

/* 1 a node is available, 0 the end, -1 an error. */
XMLPUBFUN int xmlTextReaderRead(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderNext(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderNextSibling(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderReadState(xmlTextReaderPtr reader);
XMLPUBFUN xmlNodePtr xmlTextReaderExpand(xmlTextReaderPtr reader);
XMLPUBFUN xmlParserInputBufferPtr xmlTextReaderGetRemainder(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderClose(xmlTextReaderPtr reader);

/* --- attributes ------------------------------------------------------------ */

XMLPUBFUN int xmlTextReaderAttributeCount(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderHasAttributes(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderGetAttributeNo(xmlTextReaderPtr reader, int no);
XMLPUBFUN xmlChar *xmlTextReaderGetAttribute(xmlTextReaderPtr reader, const xmlChar *name);
XMLPUBFUN xmlChar *xmlTextReaderGetAttributeNs(xmlTextReaderPtr reader,
                                               const xmlChar *localName,
                                               const xmlChar *namespaceURI);
XMLPUBFUN int xmlTextReaderMoveToAttributeNo(xmlTextReaderPtr reader, int no);
XMLPUBFUN int xmlTextReaderMoveToAttribute(xmlTextReaderPtr reader, const xmlChar *name);
XMLPUBFUN int xmlTextReaderMoveToAttributeNs(xmlTextReaderPtr reader,
                                             const xmlChar *localName,
                                             const xmlChar *namespaceURI);
XMLPUBFUN int xmlTextReaderMoveToFirstAttribute(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderMoveToNextAttribute(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderMoveToElement(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderReadAttributeValue(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderIsNamespaceDecl(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderLookupNamespace(xmlTextReaderPtr reader,
                                                const xmlChar *prefix);

/* --- node information -------------------------------------------------------
 * The allocating forms are freed by the caller; the Const forms return
 * strings interned in the reader's dictionary, valid until the reader is
 * freed. */

XMLPUBFUN int xmlTextReaderNodeType(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderIsEmptyElement(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderDepth(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderHasValue(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderIsDefault(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderQuoteChar(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderNormalization(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderStandalone(xmlTextReaderPtr reader);

XMLPUBFUN xmlChar *xmlTextReaderName(xmlTextReaderPtr reader);
XMLPUBFUN const xmlChar *xmlTextReaderConstName(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderLocalName(xmlTextReaderPtr reader);
XMLPUBFUN const xmlChar *xmlTextReaderConstLocalName(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderPrefix(xmlTextReaderPtr reader);
XMLPUBFUN const xmlChar *xmlTextReaderConstPrefix(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderNamespaceUri(xmlTextReaderPtr reader);
XMLPUBFUN const xmlChar *xmlTextReaderConstNamespaceUri(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderBaseUri(xmlTextReaderPtr reader);
XMLPUBFUN const xmlChar *xmlTextReaderConstBaseUri(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderXmlLang(xmlTextReaderPtr reader);
XMLPUBFUN const xmlChar *xmlTextReaderConstXmlLang(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderValue(xmlTextReaderPtr reader);
/* The value of the current node: valid until the reader moves on. */
XMLPUBFUN const xmlChar *xmlTextReaderConstValue(xmlTextReaderPtr reader);
/* str interned in the reader's dictionary. */
XMLPUBFUN const xmlChar *xmlTextReaderConstString(xmlTextReaderPtr reader, const xmlChar *str);
XMLPUBFUN const xmlChar *xmlTextReaderConstEncoding(xmlTextReaderPtr reader);
XMLPUBFUN const xmlChar *xmlTextReaderConstXmlVersion(xmlTextReaderPtr reader);

XMLPUBFUN xmlNodePtr xmlTextReaderCurrentNode(xmlTextReaderPtr reader);
XMLPUBFUN xmlDocPtr xmlTextReaderCurrentDoc(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderReadInnerXml(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderReadOuterXml(xmlTextReaderPtr reader);
XMLPUBFUN xmlChar *xmlTextReaderReadString(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderGetParserLineNumber(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderGetParserColumnNumber(xmlTextReaderPtr reader);
XMLPUBFUN long xmlTextReaderByteConsumed(xmlTextReaderPtr reader);

/* --- parser properties ----------------------------------------------------- */

XMLPUBFUN int xmlTextReaderSetParserProp(xmlTextReaderPtr reader, int prop, int value);
XMLPUBFUN int xmlTextReaderGetParserProp(xmlTextReaderPtr reader, int prop);

/* --- preservation ---------------------------------------------------------- */

XMLPUBFUN xmlNodePtr xmlTextReaderPreserve(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderPreservePattern(xmlTextReaderPtr reader, const xmlChar *pattern,
                                           const xmlChar **namespaces);

/* --- validation ------------------------------------------------------------ */

XMLPUBFUN int xmlTextReaderIsValid(xmlTextReaderPtr reader);
XMLPUBFUN int xmlTextReaderRelaxNGSetSchema(xmlTextReaderPtr reader, xmlRelaxNGPtr schema);
XMLPUBFUN int xmlTextReaderRelaxNGValidate(xmlTextReaderPtr reader, const char *rng);
XMLPUBFUN int xmlTextReaderRelaxNGValidateCtxt(xmlTextReaderPtr reader,
                                               xmlRelaxNGValidCtxtPtr ctxt);
XMLPUBFUN int xmlTextReaderSetSchema(xmlTextReaderPtr reader, xmlSchemaPtr schema);
XMLPUBFUN int xmlTextReaderSchemaValidate(xmlTextReaderPtr reader, const char *xsd);
XMLPUBFUN int xmlTextReaderSchemaValidateCtxt(xmlTextReaderPtr reader,
                                              xmlSchemaValidCtxtPtr ctxt);

/* --- errors ---------------------------------------------------------------- */

XMLPUBFUN void xmlTextReaderSetErrorHandler(xmlTextReaderPtr reader, xmlReaderErrorHandler f,
                                            void *arg);
XMLPUBFUN void xmlTextReaderSetStructuredErrorHandler(xmlTextReaderPtr reader,
                                                      xmlStructuredErrorFunc f, void *arg);
XMLPUBFUN void xmlTextReaderGetErrorHandler(xmlTextReaderPtr reader,
                                            xmlReaderErrorHandler *f, void **arg);
XMLPUBFUN int xmlTextReaderLocatorLineNumber(xmlReaderLocatorPtr locator);
XMLPUBFUN xmlChar *xmlTextReaderLocatorBaseURI(xmlReaderLocatorPtr locator);

OSTREL_END_DECLS

#endif /* OSTREL_READER_H */
