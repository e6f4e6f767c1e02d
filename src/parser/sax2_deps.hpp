// What the SAX2 builder calls in modules that are still being written:
// the parser context's node stack, node-position records and inputs, the
// grammar's name splitter and entity decoder, the DTD validator's push
// checks, and the HTML document constructor.
//
// sax2_deps.cpp gives each a weak body (the neutral answer, or the few
// lines the builder's own tests need).  The owning module's ordinary
// definition replaces it; once that module has landed the stand-in here
// is deleted.
#pragma once

#include <ostrel/encoding.h>
#include <ostrel/parser.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

extern "C" {

// Parser context: the node stack (push returns the index or -1 past the
// depth limit), node-position records, inputs.
int nodePush(xmlParserCtxtPtr ctxt, xmlNodePtr value);
xmlNodePtr nodePop(xmlParserCtxtPtr ctxt);
const xmlParserNodeInfo *xmlParserFindNodeInfo(const xmlParserCtxtPtr ctxt,
                                               const xmlNodePtr node);
void xmlParserAddNodeInfo(xmlParserCtxtPtr ctxt, const xmlParserNodeInfoPtr info);
int xmlSwitchEncoding(xmlParserCtxtPtr ctxt, xmlCharEncoding enc);
void xmlFreeInputStream(xmlParserInputPtr input);

// Grammar: the SAX1 name splitter (owned local name, *prefix owned or
// NULL); entity-reference expansion; the external subset; the input stack.
xmlChar *xmlSplitQName(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlChar **prefix);
xmlChar *xmlStringDecodeEntities(xmlParserCtxtPtr ctxt, const xmlChar *str, int what,
                                 xmlChar end, xmlChar end2, xmlChar end3);
void xmlParseExternalSubset(xmlParserCtxtPtr ctxt, const xmlChar *ExternalID,
                            const xmlChar *SystemID);
int xmlPushInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr input);
xmlChar xmlPopInput(xmlParserCtxtPtr ctxt);

// DTD validation, one step at a time (1 valid, 0 not).
int xmlValidateDocumentFinal(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
int xmlValidateDtdFinal(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
int xmlValidateRoot(xmlValidCtxtPtr ctxt, xmlDocPtr doc);
int xmlValidateElementDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlElementPtr elem);
int xmlValidateAttributeDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlAttributePtr attr);
int xmlValidateNotationDecl(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNotationPtr nota);
int xmlValidateOneElement(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem);
int xmlValidateOneAttribute(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                            xmlAttrPtr attr, const xmlChar *value);
int xmlValidateOneNamespace(xmlValidCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr elem,
                            const xmlChar *prefix, xmlNsPtr ns, const xmlChar *value);
xmlChar *xmlValidCtxtNormalizeAttributeValue(xmlValidCtxtPtr ctxt, xmlDocPtr doc,
                                             xmlNodePtr elem, const xmlChar *name,
                                             const xmlChar *value);

// HTML.
xmlDocPtr htmlNewDocNoDtD(const xmlChar *URI, const xmlChar *ExternalID);
int htmlIsBooleanAttr(const xmlChar *name);

}  // extern "C"
