/* ostrel: the SAX2 tree builder.  The default callbacks of the handler
 * table build a document tree from the parser's events; the table setup
 * functions fill a handler table with them.  Every callback takes the
 * parser context as its first argument. */
#ifndef OSTREL_SAX2_H
#define OSTREL_SAX2_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/parser.h>

OSTREL_BEGIN_DECLS

/* The locator and the document questions. */
XMLPUBFUN const xmlChar *xmlSAX2GetPublicId(void *ctx);
XMLPUBFUN const xmlChar *xmlSAX2GetSystemId(void *ctx);
XMLPUBFUN void xmlSAX2SetDocumentLocator(void *ctx, xmlSAXLocatorPtr loc);
XMLPUBFUN int xmlSAX2GetLineNumber(void *ctx);
XMLPUBFUN int xmlSAX2GetColumnNumber(void *ctx);
XMLPUBFUN int xmlSAX2IsStandalone(void *ctx);
XMLPUBFUN int xmlSAX2HasInternalSubset(void *ctx);
XMLPUBFUN int xmlSAX2HasExternalSubset(void *ctx);

/* DTD events. */
XMLPUBFUN void xmlSAX2InternalSubset(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                                     const xmlChar *SystemID);
XMLPUBFUN void xmlSAX2ExternalSubset(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                                     const xmlChar *SystemID);
XMLPUBFUN xmlEntityPtr xmlSAX2GetEntity(void *ctx, const xmlChar *name);
XMLPUBFUN xmlEntityPtr xmlSAX2GetParameterEntity(void *ctx, const xmlChar *name);
XMLPUBFUN xmlParserInputPtr xmlSAX2ResolveEntity(void *ctx, const xmlChar *publicId,
                                                 const xmlChar *systemId);
XMLPUBFUN void xmlSAX2EntityDecl(void *ctx, const xmlChar *name, int type,
                                 const xmlChar *publicId, const xmlChar *systemId,
                                 xmlChar *content);
/* Takes ownership of tree. */
XMLPUBFUN void xmlSAX2AttributeDecl(void *ctx, const xmlChar *elem, const xmlChar *fullname,
                                    int type, int def, const xmlChar *defaultValue,
                                    xmlEnumerationPtr tree);
XMLPUBFUN void xmlSAX2ElementDecl(void *ctx, const xmlChar *name, int type,
                                  xmlElementContentPtr content);
XMLPUBFUN void xmlSAX2NotationDecl(void *ctx, const xmlChar *name, const xmlChar *publicId,
                                   const xmlChar *systemId);
XMLPUBFUN void xmlSAX2UnparsedEntityDecl(void *ctx, const xmlChar *name,
                                         const xmlChar *publicId, const xmlChar *systemId,
                                         const xmlChar *notationName);

/* Document and content events. */
XMLPUBFUN void xmlSAX2StartDocument(void *ctx);
XMLPUBFUN void xmlSAX2EndDocument(void *ctx);
XMLPUBFUN void xmlSAX2StartElement(void *ctx, const xmlChar *fullname, const xmlChar **atts);
XMLPUBFUN void xmlSAX2EndElement(void *ctx, const xmlChar *name);
/* attributes holds nb_attributes groups of five: local name, prefix,
 * namespace name, value start, value end. */
XMLPUBFUN void xmlSAX2StartElementNs(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                                     const xmlChar *URI, int nb_namespaces,
                                     const xmlChar **namespaces, int nb_attributes,
                                     int nb_defaulted, const xmlChar **attributes);
XMLPUBFUN void xmlSAX2EndElementNs(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                                   const xmlChar *URI);
XMLPUBFUN void xmlSAX2Reference(void *ctx, const xmlChar *name);
XMLPUBFUN void xmlSAX2Characters(void *ctx, const xmlChar *ch, int len);
XMLPUBFUN void xmlSAX2IgnorableWhitespace(void *ctx, const xmlChar *ch, int len);
XMLPUBFUN void xmlSAX2ProcessingInstruction(void *ctx, const xmlChar *target,
                                            const xmlChar *data);
XMLPUBFUN void xmlSAX2Comment(void *ctx, const xmlChar *value);
XMLPUBFUN void xmlSAX2CDataBlock(void *ctx, const xmlChar *value, int len);

/* Handler tables.  xmlSAXVersion fills hdlr for version 1 or 2 (-1 for
 * anything else); xmlSAXDefaultVersion sets the version the Init function
 * uses and returns the previous one. */
XMLPUBFUN int xmlSAXDefaultVersion(int version);
XMLPUBFUN int xmlSAXVersion(xmlSAXHandler *hdlr, int version);
XMLPUBFUN void xmlSAX2InitDefaultSAXHandler(xmlSAXHandler *hdlr, int warning);
XMLPUBFUN void xmlSAX2InitHtmlDefaultSAXHandler(xmlSAXHandler *hdlr);
XMLPUBFUN void htmlDefaultSAXHandlerInit(void);
XMLPUBFUN void xmlDefaultSAXHandlerInit(void);

OSTREL_END_DECLS

#endif /* OSTREL_SAX2_H */
