/* ostrel: HTML.  The HTML 4.01 element, entity and auto-close tables with
 * their lookups and conformance queries, the forgiving HTML parser (pull
 * and push) over the shared parser context, and the HTML serializer. */
#ifndef OSTREL_HTML_H
#define OSTREL_HTML_H

#include <stdio.h>

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/encoding.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>

OSTREL_BEGIN_DECLS

/* The HTML parser runs over the XML parser's records. */
typedef xmlParserCtxt htmlParserCtxt;
typedef xmlParserCtxtPtr htmlParserCtxtPtr;
typedef xmlParserNodeInfo htmlParserNodeInfo;
typedef xmlSAXHandler htmlSAXHandler;
typedef xmlSAXHandlerPtr htmlSAXHandlerPtr;
typedef xmlParserInput htmlParserInput;
typedef xmlParserInputPtr htmlParserInputPtr;
typedef xmlDocPtr htmlDocPtr;
typedef xmlNodePtr htmlNodePtr;

/* One known element of HTML 4.01. */
typedef struct _htmlElemDesc htmlElemDesc;
typedef htmlElemDesc *htmlElemDescPtr;
struct _htmlElemDesc {
    const char *name;            /* lower-case name */
    char startTagOptional;       /* 1: the start tag may be implied */
    char endTagKind;             /* 0 required, 1 may be omitted, 2 forbidden,
                                    3 formatting element (implicit close reported) */
    char saveEndTag;             /* nonzero: no end tag written when childless */
    char empty;                  /* 1: never has content */
    char deprecated;             /* 1: deprecated in HTML 4.01 */
    char dtdFlavour;             /* 0 strict, 1 transitional only, 2 frameset only */
    char inlineKind;             /* 0 block, 1 inline, 2 either */
    const char *description;
    const char **allowedChildren;      /* NULL-terminated, or NULL */
    const char *defaultChild;
    const char **optionalAttributes;
    const char **deprecatedAttributes;
    const char **requiredAttributes;
};

/* One character entity. */
typedef struct _htmlEntityEntry htmlEntityEntry;
typedef htmlEntityEntry *htmlEntityEntryPtr;
struct _htmlEntityEntry {
    unsigned int codePoint;
    const char *name;
    const char *description;
};

/* Answers of the conformance queries. */
typedef enum {
    HTML_STATUS_NOT_APPLICABLE = 0,
    HTML_STATUS_INVALID = 1,
    HTML_STATUS_DEPRECATED = 2,
    HTML_STATUS_VALID = 4,
    HTML_STATUS_REQUIRED = 12
} htmlStatus;

/* Option bits of the HTML read functions and htmlCtxtUseOptions. */
typedef enum {
    HTML_PARSE_RECOVER = 1 << 0,
    HTML_PARSE_NO_DEFAULT_DTD = 1 << 2,
    HTML_PARSE_NO_ERRORS = 1 << 5,
    HTML_PARSE_NO_WARNINGS = 1 << 6,
    HTML_PARSE_PEDANTIC = 1 << 7,
    HTML_PARSE_DROP_BLANKS = 1 << 8,
    HTML_PARSE_NO_IMPLIED = 1 << 13,
    HTML_PARSE_COMPACT_TEXT = 1 << 16,
    HTML_PARSE_HUGE = 1 << 19,
    HTML_PARSE_IGNORE_ENCODING = 1 << 21
} htmlParserOption;

/* --- tables ---------------------------------------------------------------- */

XMLPUBFUN const htmlElemDesc *htmlTagLookup(const xmlChar *tag);
XMLPUBFUN const htmlEntityEntry *htmlEntityLookup(const xmlChar *name);
XMLPUBFUN const htmlEntityEntry *htmlEntityValueLookup(unsigned int value);
XMLPUBFUN int htmlAutoCloseTag(htmlDocPtr doc, const xmlChar *name, htmlNodePtr elem);
XMLPUBFUN int htmlIsAutoClosed(htmlDocPtr doc, htmlNodePtr elem);
XMLPUBFUN int htmlIsScriptAttribute(const xmlChar *name);
XMLPUBFUN void htmlInitAutoClose(void);
XMLPUBFUN int htmlElementAllowedHere(const htmlElemDesc *parent, const xmlChar *elt);
XMLPUBFUN htmlStatus htmlElementStatusHere(const htmlElemDesc *parent, const htmlElemDesc *elt);
XMLPUBFUN htmlStatus htmlAttrAllowed(const htmlElemDesc *elt, const xmlChar *attr, int legacy);
XMLPUBFUN htmlStatus htmlNodeStatus(htmlNodePtr node, int legacy);

/* UTF-8 to ASCII with entity references; htmlEncodeEntities also escapes
 * '&', '<', '>' and quoteChar when nonzero.  0, or -2 for bad UTF-8 (see
 * the conversion contract of encoding.h). */
XMLPUBFUN int UTF8ToHtml(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
XMLPUBFUN int htmlEncodeEntities(unsigned char *out, int *outlen, const unsigned char *in,
                                 int *inlen, int quoteChar);

/* --- parser ---------------------------------------------------------------- */

XMLPUBFUN htmlDocPtr htmlReadDoc(const xmlChar *cur, const char *URL, const char *encoding,
                                 int options);
XMLPUBFUN htmlDocPtr htmlReadFile(const char *filename, const char *encoding, int options);
XMLPUBFUN htmlDocPtr htmlReadMemory(const char *buffer, int size, const char *URL,
                                    const char *encoding, int options);
XMLPUBFUN htmlDocPtr htmlReadFd(int fd, const char *URL, const char *encoding, int options);
XMLPUBFUN htmlDocPtr htmlReadIO(xmlInputReadCallback ioread, xmlInputCloseCallback ioclose,
                                void *ioctx, const char *URL, const char *encoding,
                                int options);
XMLPUBFUN htmlDocPtr htmlCtxtReadDoc(htmlParserCtxtPtr ctxt, const xmlChar *cur,
                                     const char *URL, const char *encoding, int options);
XMLPUBFUN htmlDocPtr htmlCtxtReadMemory(htmlParserCtxtPtr ctxt, const char *buffer, int size,
                                        const char *URL, const char *encoding, int options);
XMLPUBFUN htmlDocPtr htmlCtxtReadFile(htmlParserCtxtPtr ctxt, const char *filename,
                                      const char *encoding, int options);
XMLPUBFUN htmlDocPtr htmlCtxtReadFd(htmlParserCtxtPtr ctxt, int fd, const char *URL,
                                    const char *encoding, int options);
XMLPUBFUN htmlDocPtr htmlCtxtReadIO(htmlParserCtxtPtr ctxt, xmlInputReadCallback ioread,
                                    xmlInputCloseCallback ioclose, void *ioctx,
                                    const char *URL, const char *encoding, int options);
XMLPUBFUN htmlDocPtr htmlParseDoc(const xmlChar *cur, const char *encoding);
XMLPUBFUN htmlDocPtr htmlSAXParseDoc(const xmlChar *cur, const char *encoding,
                                     htmlSAXHandlerPtr sax, void *userData);
XMLPUBFUN htmlDocPtr htmlParseFile(const char *filename, const char *encoding);
XMLPUBFUN htmlDocPtr htmlSAXParseFile(const char *filename, const char *encoding,
                                      htmlSAXHandlerPtr sax, void *userData);

XMLPUBFUN htmlParserCtxtPtr htmlCreateMemoryParserCtxt(const char *buffer, int size);
XMLPUBFUN htmlParserCtxtPtr htmlCreateFileParserCtxt(const char *filename,
                                                     const char *encoding);
XMLPUBFUN htmlParserCtxtPtr htmlCreatePushParserCtxt(htmlSAXHandlerPtr sax, void *user_data,
                                                     const char *chunk, int size,
                                                     const char *filename,
                                                     xmlCharEncoding enc);
XMLPUBFUN int htmlParseChunk(htmlParserCtxtPtr ctxt, const char *chunk, int size,
                             int terminate);
XMLPUBFUN htmlParserCtxtPtr htmlNewParserCtxt(void);
XMLPUBFUN void htmlFreeParserCtxt(htmlParserCtxtPtr ctxt);
XMLPUBFUN void htmlCtxtReset(htmlParserCtxtPtr ctxt);
XMLPUBFUN int htmlCtxtUseOptions(htmlParserCtxtPtr ctxt, int options);

XMLPUBFUN int htmlParseDocument(htmlParserCtxtPtr ctxt);
XMLPUBFUN void htmlParseElement(htmlParserCtxtPtr ctxt);
XMLPUBFUN void __htmlParseContent(void *ctxt);
XMLPUBFUN int htmlParseCharRef(htmlParserCtxtPtr ctxt);
XMLPUBFUN const htmlEntityEntry *htmlParseEntityRef(htmlParserCtxtPtr ctxt,
                                                    const xmlChar **str);

XMLPUBFUN htmlDocPtr htmlNewDoc(const xmlChar *URI, const xmlChar *ExternalID);
XMLPUBFUN htmlDocPtr htmlNewDocNoDtD(const xmlChar *URI, const xmlChar *ExternalID);
XMLPUBFUN int htmlHandleOmittedElem(int val);

/* --- serializer ------------------------------------------------------------ */

XMLPUBFUN void htmlNodeDumpFormatOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur,
                                        const char *encoding, int format);
XMLPUBFUN void htmlNodeDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur,
                                  const char *encoding);
XMLPUBFUN void htmlDocContentDumpFormatOutput(xmlOutputBufferPtr buf, xmlDocPtr cur,
                                              const char *encoding, int format);
XMLPUBFUN void htmlDocContentDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr cur,
                                        const char *encoding);
XMLPUBFUN int htmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur);
XMLPUBFUN int htmlNodeDumpFileFormat(FILE *out, xmlDocPtr doc, xmlNodePtr cur,
                                     const char *encoding, int format);
XMLPUBFUN void htmlNodeDumpFile(FILE *out, xmlDocPtr doc, xmlNodePtr cur);
XMLPUBFUN int htmlDocDump(FILE *f, xmlDocPtr cur);
XMLPUBFUN int htmlSaveFile(const char *filename, xmlDocPtr cur);
XMLPUBFUN int htmlSaveFileFormat(const char *file, xmlDocPtr cur, const char *encoding,
                                 int format);
XMLPUBFUN int htmlSaveFileEnc(const char *file, xmlDocPtr cur, const char *encoding);
XMLPUBFUN void htmlDocDumpMemoryFormat(xmlDocPtr cur, xmlChar **mem, int *size, int format);
XMLPUBFUN void htmlDocDumpMemory(xmlDocPtr cur, xmlChar **mem, int *size);
XMLPUBFUN const xmlChar *htmlGetMetaEncoding(htmlDocPtr doc);
XMLPUBFUN int htmlSetMetaEncoding(htmlDocPtr doc, const xmlChar *encoding);
XMLPUBFUN int htmlIsBooleanAttr(const xmlChar *name);

OSTREL_END_DECLS

#endif /* OSTREL_HTML_H */
