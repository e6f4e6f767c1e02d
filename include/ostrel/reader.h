/** @file
 * The text reader, a pull interface over the push parser.  The caller
 * asks for the next node (xmlTextReaderRead) and inspects it through
 * accessors; the reader builds only as much of the tree as it needs and
 * frees the nodes it has left behind, so a document of any size reads in
 * memory bounded by its depth (and by the subtrees the caller preserves).
 * A walker mode reads an existing tree the same way.  The reader can
 * validate as it reads (DTD, RELAX NG or XML Schema) and process XInclude.
 *
 * A reader is used by one thread at a time; different readers may run on
 * different threads.  Nodes the reader returns stay valid only until the
 * reader moves past them, unless preserved. */
#ifndef OSTREL_READER_H
#define OSTREL_READER_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/io.h>
#include <ostrel/error.h>

OSTREL_BEGIN_DECLS

/** The reader's mode (xmlTextReaderReadState). */
typedef enum {
    XML_READER_MODE_INITIAL = 0, /**< nothing read yet */
    XML_READER_MODE_INTERACTIVE = 1, /**< reading */
    XML_READER_MODE_ERROR = 2, /**< stopped by an error */
    XML_READER_MODE_EOF = 3, /**< the input is exhausted */
    XML_READER_MODE_CLOSED = 4, /**< closed by xmlTextReaderClose */
    XML_READER_MODE_READING = 5 /**< reserved */
} xmlReaderMode;

/** Node types as the reader reports them (xmlTextReaderNodeType). */
typedef enum {
    XML_READER_NODE_NONE = 0, /**< no current node, or a declaration or XInclude marker */
    XML_READER_NODE_ELEMENT = 1, /**< an element being entered */
    XML_READER_NODE_ATTRIBUTE = 2, /**< an attribute or namespace declaration */
    XML_READER_NODE_TEXT = 3, /**< text that is not blank */
    XML_READER_NODE_CDATA = 4, /**< a CDATA section */
    XML_READER_NODE_ENTITY_REFERENCE = 5, /**< an entity reference (entities not substituted) */
    XML_READER_NODE_ENTITY = 6, /**< an entity */
    XML_READER_NODE_PROCESSING_INSTRUCTION = 7, /**< a processing instruction */
    XML_READER_NODE_COMMENT = 8, /**< a comment */
    XML_READER_NODE_DOCUMENT = 9, /**< a document */
    XML_READER_NODE_DOCUMENT_TYPE = 10, /**< a document type declaration */
    XML_READER_NODE_DOCUMENT_FRAGMENT = 11, /**< a document fragment */
    XML_READER_NODE_NOTATION = 12, /**< a notation */
    XML_READER_NODE_WHITESPACE = 13, /**< blank text outside xml:space="preserve" */
    XML_READER_NODE_SIGNIFICANT_WHITESPACE = 14, /**< blank text under xml:space="preserve" */
    XML_READER_NODE_END_ELEMENT = 15 /**< the end of an element that has content */
} xmlReaderNodeType;

/** Parser properties (xmlTextReaderSetParserProp, xmlTextReaderGetParserProp). */
typedef enum {
    XML_READER_PROP_LOAD_DTD = 1, /**< load the external subset (can only be switched on before reading starts) */
    XML_READER_PROP_DEFAULT_ATTRS = 2, /**< add defaulted attributes from the DTD */
    XML_READER_PROP_VALIDATE = 3, /**< validate against the DTD */
    XML_READER_PROP_SUBST_ENTITIES = 4 /**< substitute entity references by their content */
} xmlReaderProperty;

/** Severities passed to an xmlReaderErrorHandler. */
typedef enum {
    XML_READER_SEVERITY_VALIDITY_WARNING = 1, /**< a validity warning */
    XML_READER_SEVERITY_VALIDITY_ERROR = 2, /**< a validity error */
    XML_READER_SEVERITY_WARNING = 3, /**< a warning */
    XML_READER_SEVERITY_ERROR = 4 /**< a well-formedness or other error */
} xmlReaderSeverity;

/** A text reader (opaque). */
typedef struct _xmlTextReader xmlTextReader;
/** Pointer to a text reader. */
typedef xmlTextReader *xmlTextReaderPtr;

/** Where an error was found; read only through xmlTextReaderLocatorLineNumber
 * and xmlTextReaderLocatorBaseURI, valid during the handler call. */
typedef void *xmlReaderLocatorPtr;

/** A printf-style error handler: receives the argument given with it, the
 * formatted message, its severity and a locator. */
typedef void (*xmlReaderErrorHandler)(void *arg, const char *msg, xmlReaderSeverity severity,
                                      xmlReaderLocatorPtr locator);

/* --- creation and input ---------------------------------------------------- */

/** A new reader over input, which stays the caller's; URI names the document
 * for base URIs and messages.  Apply options with xmlTextReaderSetup.  The
 * caller frees the reader with xmlFreeTextReader (and input after it); NULL
 * for a NULL input or on allocation failure. */
OSTREL_PUBFUN xmlTextReaderPtr xmlNewTextReader(xmlParserInputBufferPtr input, const char *URI);
/** A new reader over the file or URL URI, which the reader opens and owns.
 * The caller frees it with xmlFreeTextReader; NULL when the input cannot be
 * opened or on allocation failure. */
OSTREL_PUBFUN xmlTextReaderPtr xmlNewTextReaderFilename(const char *URI);
/** Frees a reader with its parser context, owned input, validation setup (not
 * contexts the caller supplied) and patterns, and its document unless the
 * caller took it with xmlTextReaderCurrentDoc.  NULL is ignored. */
OSTREL_PUBFUN void xmlFreeTextReader(xmlTextReaderPtr reader);
/** Prepares reader for a new parse of input (NULL keeps the current one),
 * which the reader then owns, with base URL, encoding name (NULL to detect)
 * and XML_PARSE_* options (XML_PARSE_XINCLUDE makes the reader process
 * XInclude).  0, or -1 for a NULL reader (input is then freed) or allocation
 * failure. */
OSTREL_PUBFUN int xmlTextReaderSetup(xmlTextReaderPtr reader, xmlParserInputBufferPtr input,
                                 const char *URL, const char *encoding, int options);

/** A new reader walking the existing document doc, which stays the caller's.
 * The caller frees the reader with xmlFreeTextReader; NULL for NULL or on
 * allocation failure. */
OSTREL_PUBFUN xmlTextReaderPtr xmlReaderWalker(xmlDocPtr doc);
/** A new reader over a zero-terminated text, a file or URL, a memory block of
 * size bytes, a file descriptor (never closed by the reader) or read/close
 * callbacks (ioclose is called with ioctx when the input cannot be made),
 * with base URL, encoding name (NULL to detect) and XML_PARSE_* options.
 * The caller frees it with xmlFreeTextReader; NULL on bad arguments or
 * failure. @{ */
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
/** @} */

/** Reuses reader to walk the existing document doc (which stays the
 * caller's); 0, or -1 for NULL arguments. */
OSTREL_PUBFUN int xmlReaderNewWalker(xmlTextReaderPtr reader, xmlDocPtr doc);
/** Reuse reader for a new input, as the xmlReaderFor functions make it,
 * keeping its dictionary and buffers; the previous document is freed unless
 * the caller took it.  0, or -1 on bad arguments or failure. @{ */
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
/** @} */

/* --- cursor movement ------------------------------------------------------- */

/** Moves to the next node in document order, parsing more input as needed.  1
 * when a node is available, 0 at the end of the document, -1 on an error
 * (the reader is then in XML_READER_MODE_ERROR). */
OSTREL_PUBFUN int xmlTextReaderRead(xmlTextReaderPtr reader);
/** Moves to the next node after the current one's subtree, skipping its
 * descendants.  1, 0 at the end, -1 on an error. */
OSTREL_PUBFUN int xmlTextReaderNext(xmlTextReaderPtr reader);
/** Walker mode only: moves to the next sibling.  1, 0 when there is none, -1
 * for a reader reading from input. */
OSTREL_PUBFUN int xmlTextReaderNextSibling(xmlTextReaderPtr reader);
/** The reader's mode (an xmlReaderMode value), or -1 for NULL. */
OSTREL_PUBFUN int xmlTextReaderReadState(xmlTextReaderPtr reader);
/** Parses ahead until the current node's subtree is complete and returns the
 * node.  The subtree belongs to the reader and is valid until the reader
 * moves past it; NULL when there is no current node or on an error. */
OSTREL_PUBFUN xmlNodePtr xmlTextReaderExpand(xmlTextReaderPtr reader);
/** Stops parsing and hands the input not yet parsed to the caller, who then
 * owns the returned buffer; the reader ends (mode end of input).  NULL when
 * the reader does not own its input or has no current node. */
OSTREL_PUBFUN xmlParserInputBufferPtr xmlTextReaderGetRemainder(xmlTextReaderPtr reader);
/** Stops reading: frees the document (unless the caller took it) and an owned
 * input, mode closed.  0, or -1 for NULL. */
OSTREL_PUBFUN int xmlTextReaderClose(xmlTextReaderPtr reader);

/* --- attributes ------------------------------------------------------------ */

/** Number of namespace declarations and attributes of the current element (0
 * for other nodes, at the end of an element and for NULL). */
OSTREL_PUBFUN int xmlTextReaderAttributeCount(xmlTextReaderPtr reader);
/** 1 when the current node is an element with attributes or namespace
 * declarations, else 0. */
OSTREL_PUBFUN int xmlTextReaderHasAttributes(xmlTextReaderPtr reader);
/** The value of the no-th item of the current element's attribute view
 * (namespace declarations first, then attributes) as a new string the caller
 * frees.  NULL out of range, with an attribute under inspection or on
 * failure. */
OSTREL_PUBFUN xmlChar *xmlTextReaderGetAttributeNo(xmlTextReaderPtr reader, int no);
/** The value of the attribute name (a qualified name; "xmlns" and "xmlns:p"
 * name namespace declarations) of the current element, as a new string the
 * caller frees.  NULL when absent or with an attribute under inspection. */
OSTREL_PUBFUN xmlChar *xmlTextReaderGetAttribute(xmlTextReaderPtr reader, const xmlChar *name);
/** The value of the attribute localName in namespace namespaceURI (the xmlns
 * namespace selects declarations) of the current element, as a new string
 * the caller frees; NULL when absent. */
OSTREL_PUBFUN xmlChar *xmlTextReaderGetAttributeNs(xmlTextReaderPtr reader,
                                               const xmlChar *localName,
                                               const xmlChar *namespaceURI);
/** Put the attribute chosen as for the xmlTextReaderGetAttribute functions
 * under inspection: the accessors then describe it.  1 when found, 0 when
 * not, -1 for bad arguments. @{ */
OSTREL_PUBFUN int xmlTextReaderMoveToAttributeNo(xmlTextReaderPtr reader, int no);
OSTREL_PUBFUN int xmlTextReaderMoveToAttribute(xmlTextReaderPtr reader, const xmlChar *name);
OSTREL_PUBFUN int xmlTextReaderMoveToAttributeNs(xmlTextReaderPtr reader,
                                             const xmlChar *localName,
                                             const xmlChar *namespaceURI);
/** @} */
/** Inspects the first item of the attribute view.  1, 0 when there is none,
 * -1 for NULL. */
OSTREL_PUBFUN int xmlTextReaderMoveToFirstAttribute(xmlTextReaderPtr reader);
/** Inspects the next item of the attribute view (the first when none is
 * inspected).  1, 0 at the end, -1 for NULL. */
OSTREL_PUBFUN int xmlTextReaderMoveToNextAttribute(xmlTextReaderPtr reader);
/** Returns from an inspected attribute to its element.  1, 0 when no
 * attribute was inspected, -1 for NULL. */
OSTREL_PUBFUN int xmlTextReaderMoveToElement(xmlTextReaderPtr reader);
/** Steps into the value of the inspected attribute: its text and entity
 * reference children in turn (a namespace declaration gives one text node).
 * 1, 0 at the end, -1 for NULL. */
OSTREL_PUBFUN int xmlTextReaderReadAttributeValue(xmlTextReaderPtr reader);
/** 1 when the node under inspection is a namespace declaration, 0 when not,
 * -1 without a current node. */
OSTREL_PUBFUN int xmlTextReaderIsNamespaceDecl(xmlTextReaderPtr reader);
/** The namespace name bound to prefix (NULL for the default namespace) at the
 * current node, as a new string the caller frees; NULL when unbound. */
OSTREL_PUBFUN xmlChar *xmlTextReaderLookupNamespace(xmlTextReaderPtr reader,
                                                const xmlChar *prefix);

/* --- node information ----------------------------------------------------- */

/** The xmlReaderNodeType of the current node or the attribute under
 * inspection; 0 when there is none. */
OSTREL_PUBFUN int xmlTextReaderNodeType(xmlTextReaderPtr reader);
/** 1 when the current node is an element written as an empty-element tag
 * (always 1 for an element without children in walker mode), else 0. */
OSTREL_PUBFUN int xmlTextReaderIsEmptyElement(xmlTextReaderPtr reader);
/** Depth of the current node (the root element is 0; an inspected attribute
 * one deeper, its value two deeper); -1 without a current node. */
OSTREL_PUBFUN int xmlTextReaderDepth(xmlTextReaderPtr reader);
/** 1 when the current node has a value (attributes, namespace declarations,
 * text, CDATA, PIs, comments), 0 when not, -1 without a current node. */
OSTREL_PUBFUN int xmlTextReaderHasValue(xmlTextReaderPtr reader);
/** Fixed answers, -1 for NULL: xmlTextReaderIsDefault gives 0 (defaulted
 * attributes are not told apart), xmlTextReaderQuoteChar the double quote
 * and xmlTextReaderNormalization 1 (values are normalized). @{ */
OSTREL_PUBFUN int xmlTextReaderIsDefault(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderQuoteChar(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderNormalization(xmlTextReaderPtr reader);
/** @} */
/** The document's standalone value as the tree stores it: 1 yes, 0 no, -1
 * without XML declaration, -2 when the declaration does not say; -1 for
 * NULL or when there is no document. */
OSTREL_PUBFUN int xmlTextReaderStandalone(xmlTextReaderPtr reader);

/** The qualified name of the current node: prefix:local for elements and
 * attributes, "xmlns" or "xmlns:p" for namespace declarations, "#text",
 * "#cdata-section", "#comment", "#document", "#document-fragment" or the
 * node's name for other types.  The first form returns a new string the
 * caller frees; the Const form a string of the reader's dictionary, valid
 * until the reader is freed.  NULL without a current node. @{ */
OSTREL_PUBFUN xmlChar *xmlTextReaderName(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstName(xmlTextReaderPtr reader);
/** @} */
/** The local name of the current node (the prefix, or "xmlns", for a
 * namespace declaration; otherwise as the name).  New string or dictionary
 * string as for xmlTextReaderName; NULL without a current node. @{ */
OSTREL_PUBFUN xmlChar *xmlTextReaderLocalName(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstLocalName(xmlTextReaderPtr reader);
/** @} */
/** The namespace prefix of the current node ("xmlns" for a prefixed namespace
 * declaration).  New string or dictionary string as for xmlTextReaderName;
 * NULL when there is none. @{ */
OSTREL_PUBFUN xmlChar *xmlTextReaderPrefix(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstPrefix(xmlTextReaderPtr reader);
/** @} */
/** The namespace name of the current node (the xmlns namespace for
 * declarations).  New string or dictionary string as for xmlTextReaderName;
 * NULL when there is none. @{ */
OSTREL_PUBFUN xmlChar *xmlTextReaderNamespaceUri(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstNamespaceUri(xmlTextReaderPtr reader);
/** @} */
/** The base URI of the current node.  New string or dictionary string as for
 * xmlTextReaderName; NULL when there is none. @{ */
OSTREL_PUBFUN xmlChar *xmlTextReaderBaseUri(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstBaseUri(xmlTextReaderPtr reader);
/** @} */
/** The xml:lang value in scope at the current node.  New string or dictionary
 * string as for xmlTextReaderName; NULL when there is none. @{ */
OSTREL_PUBFUN xmlChar *xmlTextReaderXmlLang(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstXmlLang(xmlTextReaderPtr reader);
/** @} */
/** The value of the current node (text content, a declaration's namespace
 * name, an attribute's text) as a new string the caller frees; NULL when it
 * has none. */
OSTREL_PUBFUN xmlChar *xmlTextReaderValue(xmlTextReaderPtr reader);
/** The value of the current node as xmlTextReaderValue gives it, owned by the
 * reader and valid until the reader moves on; NULL when it has none. */
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstValue(xmlTextReaderPtr reader);
/** str interned in the reader's dictionary: valid until the reader is freed;
 * NULL for NULL or on allocation failure. */
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstString(xmlTextReaderPtr reader, const xmlChar *str);
/** The encoding and the version named in the document's XML declaration, as
 * dictionary strings valid until the reader is freed; NULL when not given.
 * @{ */
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstEncoding(xmlTextReaderPtr reader);
OSTREL_PUBFUN const xmlChar *xmlTextReaderConstXmlVersion(xmlTextReaderPtr reader);
/** @} */

/** The current node, or the attribute under inspection, owned by the reader
 * and valid until it moves past it (see xmlTextReaderPreserve); NULL when
 * there is none. */
OSTREL_PUBFUN xmlNodePtr xmlTextReaderCurrentNode(xmlTextReaderPtr reader);
/** The document being built or walked.  From this call on the caller owns it
 * and frees it with xmlFreeDoc after the reader; nodes the reader has passed
 * may already be freed, except preserved ones.  NULL when there is none. */
OSTREL_PUBFUN xmlDocPtr xmlTextReaderCurrentDoc(xmlTextReaderPtr reader);
/** The markup of the current node's content, or of the node with its content,
 * after expanding it, as a new string the caller frees; NULL on failure. @{ */
OSTREL_PUBFUN xmlChar *xmlTextReaderReadInnerXml(xmlTextReaderPtr reader);
OSTREL_PUBFUN xmlChar *xmlTextReaderReadOuterXml(xmlTextReaderPtr reader);
/** @} */
/** The text content of the current element (its text and CDATA descendants)
 * or text node, as a new string the caller frees; NULL for other nodes or on
 * failure. */
OSTREL_PUBFUN xmlChar *xmlTextReaderReadString(xmlTextReaderPtr reader);
/** Line and column the parser has reached in the input (not the current
 * node's position); 0 when unknown. @{ */
OSTREL_PUBFUN int xmlTextReaderGetParserLineNumber(xmlTextReaderPtr reader);
OSTREL_PUBFUN int xmlTextReaderGetParserColumnNumber(xmlTextReaderPtr reader);
/** @} */
/** Bytes of the input the parser has consumed so far, counted in decoded
 * (UTF-8) text; -1 when unknown. */
OSTREL_PUBFUN long xmlTextReaderByteConsumed(xmlTextReaderPtr reader);

/* --- parser properties ----------------------------------------------------- */

/** Switches an xmlReaderProperty on (value nonzero) or off.  0, or -1 for an
 * unknown property or when loading the DTD is asked for after reading has
 * started. */
OSTREL_PUBFUN int xmlTextReaderSetParserProp(xmlTextReaderPtr reader, int prop, int value);
/** 1 when the xmlReaderProperty prop is on, 0 when off, -1 for an unknown
 * property. */
OSTREL_PUBFUN int xmlTextReaderGetParserProp(xmlTextReaderPtr reader, int prop);

/* --- preservation ---------------------------------------------------------- */

/** Keeps the current node, its subtree and its ancestors alive until the
 * reader is freed; they stay in the document returned by
 * xmlTextReaderCurrentDoc.  Returns the node, or NULL when there is none (or
 * it is a document or DTD). */
OSTREL_PUBFUN xmlNodePtr xmlTextReaderPreserve(xmlTextReaderPtr reader);
/** Preserves every node that matches the streaming pattern (namespaces:
 * NULL-terminated list of namespace name, prefix pairs) as
 * xmlTextReaderPreserve would.  The pattern's index, or -1 when it does not
 * compile or on allocation failure. */
OSTREL_PUBFUN int xmlTextReaderPreservePattern(xmlTextReaderPtr reader, const xmlChar *pattern,
                                           const xmlChar **namespaces);

/* --- validation ------------------------------------------------------------ */

/** For a validating reader: 1 while the document is valid so far, 0 once it
 * is not (also when no validation is on); -1 for NULL. */
OSTREL_PUBFUN int xmlTextReaderIsValid(xmlTextReaderPtr reader);
/** Validates against the compiled RELAX NG schema, which stays the caller's
 * and must outlive the reading; NULL switches RELAX NG validation off.  0,
 * or -1 after reading has started or on failure. */
OSTREL_PUBFUN int xmlTextReaderRelaxNGSetSchema(xmlTextReaderPtr reader, xmlRelaxNGPtr schema);
/** Validates against the RELAX NG schema read from rng (NULL switches
 * validation off).  0, or -1 after reading has started or when the schema
 * cannot be loaded. */
OSTREL_PUBFUN int xmlTextReaderRelaxNGValidate(xmlTextReaderPtr reader, const char *rng);
/** Validates through the caller's RELAX NG validation context, which the
 * reader never frees (NULL switches validation off).  0, or -1 after reading
 * has started. */
OSTREL_PUBFUN int xmlTextReaderRelaxNGValidateCtxt(xmlTextReaderPtr reader,
                                               xmlRelaxNGValidCtxtPtr ctxt);
/** Validates against the compiled XML Schema, which stays the caller's and
 * must outlive the reading; NULL switches schema validation off.  0, or -1
 * after reading has started or on failure. */
OSTREL_PUBFUN int xmlTextReaderSetSchema(xmlTextReaderPtr reader, xmlSchemaPtr schema);
/** Validates against the XML Schema read from xsd (NULL switches validation
 * off).  0, or -1 after reading has started or when the schema cannot be
 * loaded. */
OSTREL_PUBFUN int xmlTextReaderSchemaValidate(xmlTextReaderPtr reader, const char *xsd);
/** Validates through the caller's schema validation context, which the reader
 * never frees (NULL switches validation off).  0, or -1 after reading has
 * started. */
OSTREL_PUBFUN int xmlTextReaderSchemaValidateCtxt(xmlTextReaderPtr reader,
                                              xmlSchemaValidCtxtPtr ctxt);

/* --- errors ---------------------------------------------------------------- */

/** Sends the reader's errors and warnings (parser, DTD, RELAX NG and schema)
 * to f with arg, as formatted messages with a severity; replaces a
 * structured handler.  NULL restores the default reporting. */
OSTREL_PUBFUN void xmlTextReaderSetErrorHandler(xmlTextReaderPtr reader, xmlReaderErrorHandler f,
                                            void *arg);
/** Sends the reader's errors to f with arg as error records; replaces a
 * printf-style handler.  NULL restores the default reporting. */
OSTREL_PUBFUN void xmlTextReaderSetStructuredErrorHandler(xmlTextReaderPtr reader,
                                                      xmlStructuredErrorFunc f, void *arg);
/** Stores the printf-style handler and its argument into *f and *arg (NULL
 * when none is set); either pointer may be NULL. */
OSTREL_PUBFUN void xmlTextReaderGetErrorHandler(xmlTextReaderPtr reader,
                                            xmlReaderErrorHandler *f, void **arg);
/** Line of the error a handler is told about, or -1 for NULL. */
OSTREL_PUBFUN int xmlTextReaderLocatorLineNumber(xmlReaderLocatorPtr locator);
/** Base URI or file name of the error a handler is told about, as a new
 * string the caller frees; NULL when unknown. */
OSTREL_PUBFUN xmlChar *xmlTextReaderLocatorBaseURI(xmlReaderLocatorPtr locator);

OSTREL_END_DECLS

#endif /* OSTREL_READER_H */
