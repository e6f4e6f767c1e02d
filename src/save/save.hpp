// The serializer's internal interface: the save context record, the
// escapers and the walk, shared by the context API, the older entry
// points and the XHTML rules.
#pragma once

#include <ostrel/save.h>
#include <ostrel/tree.h>

#include <cstddef>

// Up to 60 bytes of indentation plus the terminator.
inline constexpr int kIndentMax = 60;

struct _xmlSaveCtxt {
    void *userData;
    char *encoding;  // owned, or NULL
    xmlCharEncodingHandler *handler;
    xmlOutputBuffer *output;
    int options;
    int level;
    int format;  // 0 none, 1 indent, 2 indent inside tags
    char indent[kIndentMax + 1];
    int indentCount;
    int indentSize;
    xmlCharEncodingOutputFunc escape;
    xmlCharEncodingOutputFunc escapeAttr;
};

namespace ostrel::save {

// Error codes of the output domain.
inline constexpr int kErrNotUtf8 = 1400;
inline constexpr int kErrCharInvalid = 1401;
inline constexpr int kErrUnknownEncoding = 1403;

inline constexpr const char *kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

// Fills the indentation and the default escaper from the per-thread
// settings (see the context constructors).
void initContext(xmlSaveCtxt *ctxt);

// The ASCII escaper: markup characters as entities, carriage return and
// everything above 0x7F as hexadecimal references.
int escapeAscii(unsigned char *out, int *outlen, const xmlChar *in, int *inlen);

// Writes a document by the document algorithm; 0 or -1.
int writeDoc(xmlSaveCtxt *ctxt, xmlDoc *doc);

// Writes a subtree by the XML rules (xhtml false) or the XHTML rules.
void writeTree(xmlSaveCtxt *ctxt, xmlNode *node, bool xhtml);

// Appends text escaped by the attribute rule to the stream.
void writeAttrText(xmlOutputBuffer *out, const xmlDoc *doc, const xmlAttr *attr,
                   const xmlChar *text);

// Writes s as a quoted literal: in double quotes, in single quotes when
// it holds a double quote, else double quotes with &quot;.
void writeQuoted(xmlOutputBuffer *out, const xmlChar *s);
// The same for a namespace name, escaped where a literal would not read
// back the same (markup characters, line ends).
void writeQuotedNamespace(xmlOutputBuffer *out, const xmlChar *s);

}  // namespace ostrel::save
