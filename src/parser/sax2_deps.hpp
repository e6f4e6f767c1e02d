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
xmlChar *xmlStringDecodeEntities(xmlParserCtxtPtr ctxt, const xmlChar *str, int what,
                                 xmlChar end, xmlChar end2, xmlChar end3);
void xmlParseExternalSubset(xmlParserCtxtPtr ctxt, const xmlChar *ExternalID,
                            const xmlChar *SystemID);
int xmlPushInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr input);
xmlChar xmlPopInput(xmlParserCtxtPtr ctxt);

// DTD validation, one step at a time (1 valid, 0 not).
xmlDocPtr htmlNewDocNoDtD(const xmlChar *URI, const xmlChar *ExternalID);

}  // extern "C"
