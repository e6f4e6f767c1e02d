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

OSTREL_PUBFUN xmlTextReaderPtr xmlNewTextReader(xmlParserInputBufferPtr input, const char *URI);
OSTREL_PUBFUN xmlTextReaderPtr xmlNewTextReaderFilename(const char *URI);
OSTREL_PUBFUN void xmlFreeTextReader(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderSetup(xmlTextReaderPtr reader, xmlParserInputBufferPtr input,
                                 const char *URL, const char *encoding, int options);

OSTREL_PUBFUN xmlTextReaderPtr xmlReaderWalker(xmlDocPtr doc);
OSTREL_PUBFUN xmlTextReaderPtr xmlReaderForDoc(const xmlChar *cur, const char *URL,
                                           const char *encoding, int options);
OSTREL_PUBFUN xmlTextReaderPtr xmlReaderForFile(const char *filename, const char *encoding,
                                            int options);
OSTREL_PUBFUN xmlTextReaderPtr xmlReaderForMemory(const char *buffer, int size, const char *URL,
                                              const char *encoding, int options);
OSTREL_PUBFUN xmlTextReaderPtr xmlReaderForFd(int fd, const char *URL, const char *encoding,
                                          int options);
OSTREL_PUBFUN xmlTextReaderPtr xmlReaderForIO(xmlInputReadCallback ioread,
                                          xmlInputCloseCallback ioclose, void *ioctx,
                                          const char *URL, const char *encoding, int options);

OSTREL_PUBFUN int xmlReaderNewWalker(xmlTextReaderPtr reader, xmlDocPtr doc);
OSTREL_PUBFUN int xmlReaderNewDoc(xmlTextReaderPtr reader, const xmlChar *cur, const char *URL,
                              const char *encoding, int options);
OSTREL_PUBFUN int xmlReaderNewFile(xmlTextReaderPtr reader, const char *filename,
                               const char *encoding, int options);
OSTREL_PUBFUN int xmlReaderNewMemory(xmlTextReaderPtr reader, const char *buffer, int size,
                                 const char *URL, const char *encoding, int options);
OSTREL_PUBFUN int xmlReaderNewFd(xmlTextReaderPtr reader, int fd, const char *URL,
                             const char *encoding, int options);
OSTREL_PUBFUN int xmlReaderNewIO(xmlTextReaderPtr reader, xmlInputReadCallback ioread,
                             xmlInputCloseCallback ioclose, void *ioctx, const char *URL,
                             const char *encoding, int options);

/* --- cursor movement ------------------------------------------------------- */

/* 1 a node is available, 0 the end, -1 an error. */
OSTREL_PUBFUN int xmlTextReaderRead(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderNext(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderNextSibling(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderReadState(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlNodePtr xmlTextReaderExpand(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlParserInputBufferPtr xmlTextReaderGetRemainder(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderClose(xmlTextReaderPtr reader);

/* --- attributes ------------------------------------------------------------ */

OSTREL_PUBFUN int xmlTextReaderAttributeCount(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderHasAttributes(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderGetAttributeNo(xmlTextReaderPtr reader, int no);
OSTREL_PUBFUN xmlChar *xmlTextReaderGetAttribute(xmlTextReaderPtr reader, const xmlChar *name);
OSTREL_PUBFUN xmlChar *xmlTextReaderGetAttributeNs(xmlTextReaderPtr reader,
                                               const xmlChar *localName,
                                               const xmlChar *namespaceURI);
OSTREL_PUBFUN int xmlTextReaderMoveToAttributeNo(xmlTextReaderPtr reader, int no);
OSTREL_PUBFUN int xmlTextReaderMoveToAttribute(xmlTextReaderPtr reader, const xmlChar *name);
OSTREL_PUBFUN int xmlTextReaderMoveToAttributeNs(xmlTextReaderPtr reader,
                                             const xmlChar *localName,
                                             const xmlChar *namespaceURI);
OSTREL_PUBFUN int xmlTextReaderMoveToFirstAttribute(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderMoveToNextAttribute(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderMoveToElement(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderReadAttributeValue(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderIsNamespaceDecl(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderLookupNamespace(xmlTextReaderPtr reader,
                                                const xmlChar *prefix);

/* --- node information -------------------------------------------------------
 * The allocating forms are freed by the caller; the Const forms return
 * strings interned in the reader's dictionary, valid until the reader is
 * freed. */

OSTREL_PUBFUN int xmlTextReaderNodeType(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderIsEmptyElement(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderDepth(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderHasValue(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderIsDefault(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderQuoteChar(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderNormalization(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderStandalone(xmlTextReaderPtr reader);

OSTREL_PUBFUN xmlChar *xmlTextReaderName(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstName(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderLocalName(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstLocalName(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderPrefix(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstPrefix(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderNamespaceUri(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstNamespaceUri(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderBaseUri(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstBaseUri(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderXmlLang(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstXmlLang(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderValue(xmlTextReaderPtr reader);
/* The value of the current node: valid until the reader moves on. */
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstValue(xmlTextReaderPtr reader);
/* str interned in the reader's dictionary. */
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstString(xmlTextReaderPtr reader, const xmlChar *str);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstEncoding(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstXmlVersion(xmlTextReaderPtr reader);

OSTREL_PUBFUN xmlNodePtr xmlTextReaderCurrentNode(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlDocPtr xmlTextReaderCurrentDoc(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderReadInnerXml(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderReadOuterXml(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderReadString(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderGetParserLineNumber(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderGetParserColumnNumber(xmlTextReaderPtr reader);
OSTREL_PUBFUN long xmlTextReaderByteConsumed(xmlTextReaderPtr reader);

/* --- parser properties ----------------------------------------------------- */

OSTREL_PUBFUN int xmlTextReaderSetParserProp(xmlTextReaderPtr reader, int prop, int value);
OSTREL_PUBFUN int xmlTextReaderGetParserProp(xmlTextReaderPtr reader, int prop);

/* --- preservation ---------------------------------------------------------- */

OSTREL_PUBFUN xmlNodePtr xmlTextReaderPreserve(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderPreservePattern(xmlTextReaderPtr reader, const xmlChar *pattern,
                                           const xmlChar **namespaces);

/* --- validation ------------------------------------------------------------ */

OSTREL_PUBFUN int xmlTextReaderIsValid(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderRelaxNGSetSchema(xmlTextReaderPtr reader, xmlRelaxNGPtr schema);
OSTREL_PUBFUN int xmlTextReaderRelaxNGValidate(xmlTextReaderPtr reader, const char *rng);
OSTREL_PUBFUN int xmlTextReaderRelaxNGValidateCtxt(xmlTextReaderPtr reader,
                                               xmlRelaxNGValidCtxtPtr ctxt);
OSTREL_PUBFUN int xmlTextReaderSetSchema(xmlTextReaderPtr reader, xmlSchemaPtr schema);
OSTREL_PUBFUN int xmlTextReaderSchemaValidate(xmlTextReaderPtr reader, const char *xsd);
OSTREL_PUBFUN int xmlTextReaderSchemaValidateCtxt(xmlTextReaderPtr reader,
                                              xmlSchemaValidCtxtPtr ctxt);

/* --- errors ---------------------------------------------------------------- */

OSTREL_PUBFUN void xmlTextReaderSetErrorHandler(xmlTextReaderPtr reader, xmlReaderErrorHandler f,
                                            void *arg);
OSTREL_PUBFUN void xmlTextReaderSetStructuredErrorHandler(xmlTextReaderPtr reader,
                                                      xmlStructuredErrorFunc f, void *arg);
OSTREL_PUBFUN void xmlTextReaderGetErrorHandler(xmlTextReaderPtr reader,
                                            xmlReaderErrorHandler *f, void **arg);
OSTREL_PUBFUN int xmlTextReaderLocatorLineNumber(xmlReaderLocatorPtr locator);
OSTREL_PUBFUN xmlChar *xmlTextReaderLocatorBaseURI(xmlReaderLocatorPtr locator);

OSTREL_END_DECLS

#endif /* OSTREL_READER_H */
