/** @file
 * The SAX2 tree builder.  The default callbacks of the handler table build
 * a document tree (ctxt->document) from the parser's events; the table
 * setup functions fill a handler table with them.  Every callback takes
 * the parser context as its first argument. */
#ifndef OSTREL_SAX2_H
#define OSTREL_SAX2_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/parser.h>

OSTREL_BEGIN_DECLS

/** The public identifier (always NULL) and the system identifier (file name
 * or URI) of the current input, owned by the parser. @{ */
OSTREL_PUBFUN const xmlChar *xmlSAX2GetPublicId(void *ctx);
OSTREL_PUBFUN const xmlChar *xmlSAX2GetSystemId(void *ctx);
/** @} */
/** Does nothing: the builder reads positions from the context. */
OSTREL_PUBFUN void xmlSAX2SetDocumentLocator(void *ctx, xmlSAXLocatorPtr loc);
/** The line and column of the current input, 0 when there is none. @{ */
OSTREL_PUBFUN int xmlSAX2GetLineNumber(void *ctx);
OSTREL_PUBFUN int xmlSAX2GetColumnNumber(void *ctx);
/** @} */
/** 1 when the document being built is declared standalone. */
OSTREL_PUBFUN int xmlSAX2IsStandalone(void *ctx);
/** 1 when the document being built has an internal (external) subset. @{ */
OSTREL_PUBFUN int xmlSAX2HasInternalSubset(void *ctx);
OSTREL_PUBFUN int xmlSAX2HasExternalSubset(void *ctx);
/** @} */

/** Creates the document's internal subset from the DOCTYPE declaration. */
OSTREL_PUBFUN void xmlSAX2InternalSubset(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                                     const xmlChar *SystemID);
/** Loads and parses the external subset when the parser options ask for it. */
OSTREL_PUBFUN void xmlSAX2ExternalSubset(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                                     const xmlChar *SystemID);
/** The general entity declaration for name (owned by its DTD), or NULL. */
OSTREL_PUBFUN xmlEntityPtr xmlSAX2GetEntity(void *ctx, const xmlChar *name);
/** The parameter entity declaration for name (owned by its DTD), or NULL. */
OSTREL_PUBFUN xmlEntityPtr xmlSAX2GetParameterEntity(void *ctx, const xmlChar *name);
/** Opens an external entity, resolved against the document's base, through
 * the external-entity loader; a new input the parser takes over, or NULL. */
OSTREL_PUBFUN xmlParserInputPtr xmlSAX2ResolveEntity(void *ctx, const xmlChar *publicId,
                                                 const xmlChar *systemId);
/** Declares an entity in the subset being parsed. */
OSTREL_PUBFUN void xmlSAX2EntityDecl(void *ctx, const xmlChar *name, int type,
                                 const xmlChar *publicId, const xmlChar *systemId,
                                 xmlChar *content);
/** Declares an attribute in the subset being parsed.  Takes ownership of
 * tree. */
OSTREL_PUBFUN void xmlSAX2AttributeDecl(void *ctx, const xmlChar *elem, const xmlChar *fullname,
                                    int type, int def, const xmlChar *defaultValue,
                                    xmlEnumerationPtr tree);
/** Declares an element in the subset being parsed. */
OSTREL_PUBFUN void xmlSAX2ElementDecl(void *ctx, const xmlChar *name, int type,
                                  xmlElementContentPtr content);
/** Declares a notation in the subset being parsed. */
OSTREL_PUBFUN void xmlSAX2NotationDecl(void *ctx, const xmlChar *name, const xmlChar *publicId,
                                   const xmlChar *systemId);
/** Declares an unparsed entity in the subset being parsed. */
OSTREL_PUBFUN void xmlSAX2UnparsedEntityDecl(void *ctx, const xmlChar *name,
                                         const xmlChar *publicId, const xmlChar *systemId,
                                         const xmlChar *notationName);

/** Creates the document (an HTML one in the HTML parser). */
OSTREL_PUBFUN void xmlSAX2StartDocument(void *ctx);
/** Finishes the document: the final DTD validation when validating, and
 * the document's encoding. */
OSTREL_PUBFUN void xmlSAX2EndDocument(void *ctx);
/** SAX1 element events: create the element with its attributes (atts holds
 * name, value pairs ending with NULL) and close it. @{ */
OSTREL_PUBFUN void xmlSAX2StartElement(void *ctx, const xmlChar *fullname, const xmlChar **atts);
OSTREL_PUBFUN void xmlSAX2EndElement(void *ctx, const xmlChar *name);
/** @} */
/** SAX2 start tag: creates the element with its namespace declarations and
 * attributes.  attributes holds nb_attributes groups of five: local name,
 * prefix, namespace name, value start, value end. */
OSTREL_PUBFUN void xmlSAX2StartElementNs(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                                     const xmlChar *URI, int nb_namespaces,
                                     const xmlChar **namespaces, int nb_attributes,
                                     int nb_defaulted, const xmlChar **attributes);
/** SAX2 end tag: closes the current element. */
OSTREL_PUBFUN void xmlSAX2EndElementNs(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                                   const xmlChar *URI);
/** Adds an entity reference node. */
OSTREL_PUBFUN void xmlSAX2Reference(void *ctx, const xmlChar *name);
/** Adds len bytes of text to the current element, merging with a
 * preceding text node. */
OSTREL_PUBFUN void xmlSAX2Characters(void *ctx, const xmlChar *ch, int len);
/** Does nothing: ignorable white space is dropped (the slot a parser
 * uses when blanks are not kept). */
OSTREL_PUBFUN void xmlSAX2IgnorableWhitespace(void *ctx, const xmlChar *ch, int len);
/** Adds a processing instruction node. */
OSTREL_PUBFUN void xmlSAX2ProcessingInstruction(void *ctx, const xmlChar *target,
                                            const xmlChar *data);
/** Adds a comment node. */
OSTREL_PUBFUN void xmlSAX2Comment(void *ctx, const xmlChar *value);
/** Adds len bytes as a CDATA section (merging with a preceding one). */
OSTREL_PUBFUN void xmlSAX2CDataBlock(void *ctx, const xmlChar *value, int len);

/** Sets the version (1 or 2) xmlSAX2InitDefaultSAXHandler uses and returns
 * the previous one. */
OSTREL_PUBFUN int xmlSAXDefaultVersion(int version);
/** Fills hdlr with the tree builder's callbacks for version 1 or 2; 0, or
 * -1 for any other version. */
OSTREL_PUBFUN int xmlSAXVersion(xmlSAXHandler *hdlr, int version);
/** Fills an uninitialized hdlr with the tree builder's callbacks in the
 * default version; warning zero leaves the warning slot empty. */
OSTREL_PUBFUN void xmlSAX2InitDefaultSAXHandler(xmlSAXHandler *hdlr, int warning);
/** Fills an uninitialized hdlr with the callbacks the HTML parser uses. */
OSTREL_PUBFUN void xmlSAX2InitHtmlDefaultSAXHandler(xmlSAXHandler *hdlr);
/** Fill the process-wide default handler tables (xmlInitParser calls them). @{ */
OSTREL_PUBFUN void htmlDefaultSAXHandlerInit(void);
OSTREL_PUBFUN void xmlDefaultSAXHandlerInit(void);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_SAX2_H */
