// What the serializer needs from the HTML modules: the boolean-attribute
// table, the meta-encoding accessors and the HTML serializer itself.
// save_seams.cpp gives each a weak definition with the minimal behaviour;
// the HTML modules define the same functions without the weak attribute
// in the source file of the public function each forwards to
// (htmlIsBooleanAttr, htmlGetMetaEncoding, htmlSetMetaEncoding,
// htmlDocContentDumpFormatOutput, htmlNodeDumpFormatOutput).
#pragma once

#include <ostrel/io.h>
#include <ostrel/tree.h>

namespace ostrel::seam {

// 1 when name is a boolean attribute of HTML 4 (checked, selected, ...).
// Weak form: the HTML 4.01 list, case-insensitive.
int htmlIsBooleanAttr(const xmlChar *name);

// The encoding named by the document's Content-Type meta element, or
// NULL.  Weak form: NULL.
const xmlChar *htmlGetMetaEncoding(xmlDoc *doc);

// Writes encoding into the document's meta element.  Weak form: nothing,
// 0.
int htmlSetMetaEncoding(xmlDoc *doc, const xmlChar *encoding);

// Writes a document or a subtree by the HTML rules.  Weak forms: the XML
// rules (without declaration for documents).
void htmlDocDump(xmlOutputBuffer *out, xmlDoc *doc, const char *encoding, int format);
void htmlNodeDump(xmlOutputBuffer *out, xmlDoc *doc, xmlNode *node, const char *encoding,
                  int format);

}  // namespace ostrel::seam
