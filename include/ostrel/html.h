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

OSTREL_PUBFUN const htmlElemDesc *htmlTagLookup(const xmlChar *tag);
OSTREL_PUBFUN const htmlEntityEntry *htmlEntityLookup(const xmlChar *name);
OSTREL_PUBFUN const htmlEntityEntry *htmlEntityValueLookup(unsigned int value);
OSTREL_PUBFUN int htmlAutoCloseTag(htmlDocPtr doc, const xmlChar *name, htmlNodePtr elem);
OSTREL_PUBFUN int htmlIsAutoClosed(htmlDocPtr doc, htmlNodePtr elem);
OSTREL_PUBFUN int htmlIsScriptAttribute(const xmlChar *name);
OSTREL_PUBFUN void htmlInitAutoClose(void);
OSTREL_PUBFUN int htmlElementAllowedHere(const htmlElemDesc *parent, const xmlChar *elt);
OSTREL_PUBFUN htmlStatus htmlElementStatusHere(const htmlElemDesc *parent, const htmlElemDesc *elt);
OSTREL_PUBFUN htmlStatus htmlAttrAllowed(const htmlElemDesc *elt, const xmlChar *attr, int legacy);
OSTREL_PUBFUN htmlStatus htmlNodeStatus(htmlNodePtr node, int legacy);

/* UTF-8 to ASCII with entity references; htmlEncodeEntities also escapes
 * '&', '<', '>' and quoteChar when nonzero.  0, or -2 for bad UTF-8 (see
 * the conversion contract of encoding.h). */
OSTREL_PUBFUN int UTF8ToHtml(unsigned char *out, int *outlen, const unsigned char *in, int *inlen);
OSTREL_PUBFUN int htmlEncodeEntities(unsigned char *out, int *outlen, const unsigned char *in,
                                 int *inlen, int quoteChar);

/* --- parser ---------------------------------------------------------------- */

OSTREL_PUBFUN htmlDocPtr htmlReadDoc(const xmlChar *cur, const char *URL, const char *encoding,
                                 int options);
OSTREL_PUBFUN htmlDocPtr htmlReadFile(const char *filename, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlReadMemory(const char *buffer, int size, const char *URL,
                                    const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlReadFd(int fd, const char *URL, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlReadIO(xmlInputReadCallback ioread, xmlInputCloseCallback ioclose,
                                void *ioctx, const char *URL, const char *encoding,
                                int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadDoc(htmlParserCtxtPtr ctxt, const xmlChar *cur,
                                     const char *URL, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadMemory(htmlParserCtxtPtr ctxt, const char *buffer, int size,
                                        const char *URL, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadFile(htmlParserCtxtPtr ctxt, const char *filename,
                                      const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadFd(htmlParserCtxtPtr ctxt, int fd, const char *URL,
                                    const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlCtxtReadIO(htmlParserCtxtPtr ctxt, xmlInputReadCallback ioread,
                                    xmlInputCloseCallback ioclose, void *ioctx,
                                    const char *URL, const char *encoding, int options);
OSTREL_PUBFUN htmlDocPtr htmlParseDoc(const xmlChar *cur, const char *encoding);
OSTREL_PUBFUN htmlDocPtr htmlSAXParseDoc(const xmlChar *cur, const char *encoding,
                                     htmlSAXHandlerPtr sax, void *userData);
OSTREL_PUBFUN htmlDocPtr htmlParseFile(const char *filename, const char *encoding);
OSTREL_PUBFUN htmlDocPtr htmlSAXParseFile(const char *filename, const char *encoding,
                                      htmlSAXHandlerPtr sax, void *userData);

OSTREL_PUBFUN htmlParserCtxtPtr htmlCreateMemoryParserCtxt(const char *buffer, int size);
OSTREL_PUBFUN htmlParserCtxtPtr htmlCreateFileParserCtxt(const char *filename,
                                                     const char *encoding);
OSTREL_PUBFUN htmlParserCtxtPtr htmlCreatePushParserCtxt(htmlSAXHandlerPtr sax, void *user_data,
                                                     const char *chunk, int size,
                                                     const char *filename,
                                                     xmlCharEncoding enc);
OSTREL_PUBFUN int htmlParseChunk(htmlParserCtxtPtr ctxt, const char *chunk, int size,
                             int terminate);
OSTREL_PUBFUN htmlParserCtxtPtr htmlNewParserCtxt(void);
OSTREL_PUBFUN void htmlFreeParserCtxt(htmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void htmlCtxtReset(htmlParserCtxtPtr ctxt);
OSTREL_PUBFUN int htmlCtxtUseOptions(htmlParserCtxtPtr ctxt, int options);

OSTREL_PUBFUN int htmlParseDocument(htmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void htmlParseElement(htmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void __htmlParseContent(void *ctxt);
OSTREL_PUBFUN int htmlParseCharRef(htmlParserCtxtPtr ctxt);
OSTREL_PUBFUN const htmlEntityEntry *htmlParseEntityRef(htmlParserCtxtPtr ctxt,
                                                    const xmlChar **str);

OSTREL_PUBFUN htmlDocPtr htmlNewDoc(const xmlChar *URI, const xmlChar *ExternalID);
OSTREL_PUBFUN htmlDocPtr htmlNewDocNoDtD(const xmlChar *URI, const xmlChar *ExternalID);
OSTREL_PUBFUN int htmlHandleOmittedElem(int val);

/* --- serializer ------------------------------------------------------------ */

OSTREL_PUBFUN void htmlNodeDumpFormatOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur,
                                        const char *encoding, int format);
OSTREL_PUBFUN void htmlNodeDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur,
                                  const char *encoding);
OSTREL_PUBFUN void htmlDocContentDumpFormatOutput(xmlOutputBufferPtr buf, xmlDocPtr cur,
                                              const char *encoding, int format);
OSTREL_PUBFUN void htmlDocContentDumpOutput(xmlOutputBufferPtr buf, xmlDocPtr cur,
                                        const char *encoding);
OSTREL_PUBFUN int htmlNodeDump(xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur);
OSTREL_PUBFUN int htmlNodeDumpFileFormat(FILE *out, xmlDocPtr doc, xmlNodePtr cur,
                                     const char *encoding, int format);
OSTREL_PUBFUN void htmlNodeDumpFile(FILE *out, xmlDocPtr doc, xmlNodePtr cur);
OSTREL_PUBFUN int htmlDocDump(FILE *f, xmlDocPtr cur);
OSTREL_PUBFUN int htmlSaveFile(const char *filename, xmlDocPtr cur);
OSTREL_PUBFUN int htmlSaveFileFormat(const char *file, xmlDocPtr cur, const char *encoding,
                                 int format);
OSTREL_PUBFUN int htmlSaveFileEnc(const char *file, xmlDocPtr cur, const char *encoding);
OSTREL_PUBFUN void htmlDocDumpMemoryFormat(xmlDocPtr cur, xmlChar **mem, int *size, int format);
OSTREL_PUBFUN void htmlDocDumpMemory(xmlDocPtr cur, xmlChar **mem, int *size);
OSTREL_PUBFUN const xmlChar *htmlGetMetaEncoding(htmlDocPtr doc);
OSTREL_PUBFUN int htmlSetMetaEncoding(htmlDocPtr doc, const xmlChar *encoding);
OSTREL_PUBFUN int htmlIsBooleanAttr(const xmlChar *name);

OSTREL_END_DECLS

#endif /* OSTREL_HTML_H */
