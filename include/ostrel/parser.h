/* ostrel: the parser records: inputs, the parser context, node position
 * records and the SAX handler tables with their callback types. */
#ifndef OSTREL_PARSER_H
#define OSTREL_PARSER_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>
#include <ostrel/error.h>

OSTREL_BEGIN_DECLS

/* Called with an input's base when the input is freed. */
typedef void (*xmlParserInputDeallocate)(xmlChar *str);

/* One entry of the input stack. */
struct _xmlParserInput {
    xmlParserInputBufferPtr buffer; /* NULL for a fixed string */
    const char *filename;
    const char *directory;
    const xmlChar *base; /* start of the decoded window */
    const xmlChar *cur;  /* cursor; the byte at end is 0 */
    const xmlChar *end;
    int length;          /* length of a fixed string input */
    int line;            /* from 1 */
    int column;          /* from 1 */
    unsigned long consumed; /* bytes discarded from the front so far */
    xmlParserInputDeallocate freeBase;
    const xmlChar *encoding;
    const xmlChar *version;
    int standalone; /* -1 when not given */
    int id;         /* serial number within the context */
};

/* Where a node began and ended in the source. */
typedef struct _xmlParserNodeInfo xmlParserNodeInfo;
typedef xmlParserNodeInfo *xmlParserNodeInfoPtr;
struct _xmlParserNodeInfo {
    const struct _xmlNode *node;
    unsigned long beginPos;
    unsigned long beginLine;
    unsigned long endPos;
    unsigned long endLine;
};

/* Node position records sorted by node address. */
typedef struct _xmlParserNodeInfoSeq xmlParserNodeInfoSeq;
typedef xmlParserNodeInfoSeq *xmlParserNodeInfoSeqPtr;
struct _xmlParserNodeInfoSeq {
    unsigned long capacity;
    unsigned long length;
    xmlParserNodeInfo *array;
};

/* The parser's state (the context's state field). */
typedef enum {
    XML_PARSER_EOF = -1,
    XML_PARSER_START = 0,
    XML_PARSER_MISC = 1,
    XML_PARSER_PI = 2,
    XML_PARSER_DTD = 3,
    XML_PARSER_PROLOG = 4,
    XML_PARSER_COMMENT = 5,
    XML_PARSER_START_TAG = 6,
    XML_PARSER_CONTENT = 7,
    XML_PARSER_CDATA_SECTION = 8,
    XML_PARSER_END_TAG = 9,
    XML_PARSER_ENTITY_DECL = 10,
    XML_PARSER_ENTITY_VALUE = 11,
    XML_PARSER_ATTRIBUTE_VALUE = 12,
    XML_PARSER_SYSTEM_LITERAL = 13,
    XML_PARSER_EPILOG = 14,
    XML_PARSER_IGNORE = 15,
    XML_PARSER_PUBLIC_LITERAL = 16
} xmlParserInputState;

/* Per open element of the namespace-aware grammar: prefix, URI, start
 * line and namespace count.  Opaque to callers. */
typedef struct _xmlStartTag xmlStartTag;

/* The parser context.  Fields in the order callers rely on. */
struct _xmlParserCtxt {
    /* events and user data */
    struct _xmlSAXHandler *saxHandler;
    void *userData;

    /* result */
    xmlDocPtr document;
    int wellFormed;
    int substituteEntities;
    const xmlChar *xmlVersion;
    const xmlChar *declaredEncoding;
    int standalone;
    int htmlMode;

    /* input stack */
    xmlParserInputPtr input;
    int inputCount;
    int inputCapacity;
    xmlParserInputPtr *inputStack;

    /* node stack */
    xmlNodePtr currentNode;
    int nodeCount;
    int nodeCapacity;
    xmlNodePtr *nodeStack;

    /* node positions */
    int recordNodeInfo;
    xmlParserNodeInfoSeq nodeInfoSequence;

    /* errors */
    int lastErrorCode;

    /* DTD state */
    int hasExternalSubset;
    int hasParameterEntityRefs;
    int parsingExternal;
    int valid;
    int validate;
    xmlValidCtxt validationContext;

    /* grammar state */
    xmlParserInputState state;
    char *baseDirectory;
    const xmlChar *currentName;
    int nameCount;
    int nameCapacity;
    const xmlChar **nameStack;
    long pushCheckIndex;
    int keepBlanks;
    int saxDisabled;
    int inSubset;
    const xmlChar *internalSubsetName;
    const xmlChar *externalSubsetSystemId;
    const xmlChar *externalSubsetPublicId;

    /* xml:space stack */
    int *currentSpace;
    int spaceCount;
    int spaceCapacity;
    int *spaceStack;

    /* entity state */
    int entityDepth;
    xmlEntityPtr currentEntity;

    /* character mode: 1 UTF-8, 10 Latin-1 */
    int inputCharset;

    /* SAX2 text coalescing */
    int textLength;
    int textCapacity;

    /* options and modes */
    int pedantic;
    void *appPrivate;
    int loadSubsetFlags;
    int recordLineNumbers;
    void *catalogs;
    int recovery;
    int progressive;
    xmlDictPtr dict;
    const xmlChar **attributeArray;
    int attributeArrayCapacity;
    int useDocumentDict;
    const xmlChar *nameXml;
    const xmlChar *nameXmlns;
    const xmlChar *namespaceXml;
    int sax2;
    int nsCount;
    int nsCapacity;
    const xmlChar **nsStack;
    int *attributeValueAllocated;
    xmlStartTag *pushInfoStack;
    xmlHashTablePtr attributeDefaults;
    xmlHashTablePtr attributeTypes;
    int nsWellFormed;
    int options;
    int dictNames;
    int freeElemsCount;
    xmlNodePtr freeElems;
    int freeAttrsCount;
    xmlAttrPtr freeAttrs;

    /* last error, accounting */
    xmlError lastError;
    int parseMode;
    unsigned long entityCount;
    unsigned long entityBytes;
    xmlParserNodeInfo *nodeInfoStack;
    int nodeInfoCount;
    int nodeInfoCapacity;
    int nextInputId;
    unsigned long entityCopyBytes;

    /* Internal bookkeeping, left alone by callers: how deep the grammar's
     * calls are nested, whether a halt is waiting for the outermost call
     * to return before it releases the input window, and the block pool
     * the tree builder carves its nodes from; whether the push parser has
     * begun the document (1) and reported its end (2); where a run of blanks that
     * reached the end of the pushed input stopped, and its length. */
    int callDepth;
    int haltPending;
    void *recordPool;
    int endReported;
    unsigned long blankRunEnd;
    unsigned long blankRunLength;
};

/* Position callbacks handed to setDocumentLocator. */
struct _xmlSAXLocator {
    const xmlChar *(*getPublicId)(void *ctx);
    const xmlChar *(*getSystemId)(void *ctx);
    int (*getLineNumber)(void *ctx);
    int (*getColumnNumber)(void *ctx);
};

/* The callbacks of a SAX handler table; ctx is the context's userData. */
typedef void (*internalSubsetSAXFunc)(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                                      const xmlChar *SystemID);
typedef int (*isStandaloneSAXFunc)(void *ctx);
typedef int (*hasInternalSubsetSAXFunc)(void *ctx);
typedef int (*hasExternalSubsetSAXFunc)(void *ctx);
typedef xmlParserInputPtr (*resolveEntitySAXFunc)(void *ctx, const xmlChar *publicId,
                                                  const xmlChar *systemId);
typedef xmlEntityPtr (*getEntitySAXFunc)(void *ctx, const xmlChar *name);
typedef void (*entityDeclSAXFunc)(void *ctx, const xmlChar *name, int type,
                                  const xmlChar *publicId, const xmlChar *systemId,
                                  xmlChar *content);
typedef void (*notationDeclSAXFunc)(void *ctx, const xmlChar *name, const xmlChar *publicId,
                                    const xmlChar *systemId);
typedef void (*attributeDeclSAXFunc)(void *ctx, const xmlChar *elem, const xmlChar *fullname,
                                     int type, int def, const xmlChar *defaultValue,
                                     xmlEnumerationPtr tree);
typedef void (*elementDeclSAXFunc)(void *ctx, const xmlChar *name, int type,
                                   xmlElementContentPtr content);
typedef void (*unparsedEntityDeclSAXFunc)(void *ctx, const xmlChar *name,
                                          const xmlChar *publicId, const xmlChar *systemId,
                                          const xmlChar *notationName);
typedef void (*setDocumentLocatorSAXFunc)(void *ctx, xmlSAXLocatorPtr loc);
typedef void (*startDocumentSAXFunc)(void *ctx);
typedef void (*endDocumentSAXFunc)(void *ctx);
typedef void (*startElementSAXFunc)(void *ctx, const xmlChar *name, const xmlChar **atts);
typedef void (*endElementSAXFunc)(void *ctx, const xmlChar *name);
typedef void (*attributeSAXFunc)(void *ctx, const xmlChar *name, const xmlChar *value);
typedef void (*referenceSAXFunc)(void *ctx, const xmlChar *name);
typedef void (*charactersSAXFunc)(void *ctx, const xmlChar *ch, int len);
typedef void (*ignorableWhitespaceSAXFunc)(void *ctx, const xmlChar *ch, int len);
typedef void (*processingInstructionSAXFunc)(void *ctx, const xmlChar *target,
                                             const xmlChar *data);
typedef void (*commentSAXFunc)(void *ctx, const xmlChar *value);
typedef void (*cdataBlockSAXFunc)(void *ctx, const xmlChar *value, int len);
typedef void (*warningSAXFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
typedef void (*errorSAXFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
typedef void (*fatalErrorSAXFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
typedef xmlEntityPtr (*getParameterEntitySAXFunc)(void *ctx, const xmlChar *name);
typedef void (*externalSubsetSAXFunc)(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                                      const xmlChar *SystemID);
typedef void (*startElementNsSAX2Func)(void *ctx, const xmlChar *localname,
                                       const xmlChar *prefix, const xmlChar *URI,
                                       int nb_namespaces, const xmlChar **namespaces,
                                       int nb_attributes, int nb_defaulted,
                                       const xmlChar **attributes);
typedef void (*endElementNsSAX2Func)(void *ctx, const xmlChar *localname,
                                     const xmlChar *prefix, const xmlChar *URI);

/* The initialized word of a version 2 table. */
#define XML_SAX2_MAGIC 0xDEEDBEAF

/* The 28 slots every table has, in order. */
#define OSTREL_SAX1_SLOTS \
    internalSubsetSAXFunc internalSubset; \
    isStandaloneSAXFunc isStandalone; \
    hasInternalSubsetSAXFunc hasInternalSubset; \
    hasExternalSubsetSAXFunc hasExternalSubset; \
    resolveEntitySAXFunc resolveEntity; \
    getEntitySAXFunc getEntity; \
    entityDeclSAXFunc entityDecl; \
    notationDeclSAXFunc notationDecl; \
    attributeDeclSAXFunc attributeDecl; \
    elementDeclSAXFunc elementDecl; \
    unparsedEntityDeclSAXFunc unparsedEntityDecl; \
    setDocumentLocatorSAXFunc setDocumentLocator; \
    startDocumentSAXFunc startDocument; \
    endDocumentSAXFunc endDocument; \
    startElementSAXFunc startElement; \
    endElementSAXFunc endElement; \
    referenceSAXFunc reference; \
    charactersSAXFunc characters; \
    ignorableWhitespaceSAXFunc ignorableWhitespace; \
    processingInstructionSAXFunc processingInstruction; \
    commentSAXFunc comment; \
    warningSAXFunc warning; \
    errorSAXFunc error; \
    fatalErrorSAXFunc fatalError; \
    getParameterEntitySAXFunc getParameterEntity; \
    cdataBlockSAXFunc cdataBlock; \
    externalSubsetSAXFunc externalSubset; \
    unsigned int initialized;

/* The handler table, 32 slots.  Slots after initialized exist only in
 * tables marked with XML_SAX2_MAGIC. */
struct _xmlSAXHandler {
    OSTREL_SAX1_SLOTS
    void *appPrivate;
    startElementNsSAX2Func startElementNs;
    endElementNsSAX2Func endElementNs;
    xmlStructuredErrorFunc structuredError;
};

/* The version 1 layout: the first 28 slots. */
struct _xmlSAXHandlerV1 {
    OSTREL_SAX1_SLOTS
};

#undef OSTREL_SAX1_SLOTS


/* Parser option bits (the options argument of the read functions). */
typedef enum {
    XML_PARSE_RECOVER = 1 << 0,
    XML_PARSE_NOENT = 1 << 1,
    XML_PARSE_DTDLOAD = 1 << 2,
    XML_PARSE_DTDATTR = 1 << 3,
    XML_PARSE_DTDVALID = 1 << 4,
    XML_PARSE_NOERROR = 1 << 5,
    XML_PARSE_NOWARNING = 1 << 6,
    XML_PARSE_PEDANTIC = 1 << 7,
    XML_PARSE_NOBLANKS = 1 << 8,
    XML_PARSE_SAX1 = 1 << 9,
    XML_PARSE_XINCLUDE = 1 << 10,
    XML_PARSE_NONET = 1 << 11,
    XML_PARSE_NODICT = 1 << 12,
    XML_PARSE_NSCLEAN = 1 << 13,
    XML_PARSE_NOCDATA = 1 << 14,
    XML_PARSE_NOXINCNODE = 1 << 15,
    XML_PARSE_COMPACT = 1 << 16,
    XML_PARSE_OLD10 = 1 << 17,
    XML_PARSE_NOBASEFIX = 1 << 18,
    /* Raises the size and depth limits; the entity amplification bound
     * stays on with a wider margin (a factor of 100, past 128 MiB or 8 M
     * expanded references). */
    XML_PARSE_HUGE = 1 << 19,
    XML_PARSE_OLDSAX = 1 << 20,
    XML_PARSE_IGNORE_ENC = 1 << 21,
    XML_PARSE_BIG_LINES = 1 << 22
} xmlParserOption;

/* Longer names of the same bits. */
#define XML_PARSE_SUBST_ENTITIES XML_PARSE_NOENT
#define XML_PARSE_LOAD_DTD XML_PARSE_DTDLOAD
#define XML_PARSE_DEFAULT_ATTRS XML_PARSE_DTDATTR
#define XML_PARSE_VALIDATE XML_PARSE_DTDVALID
#define XML_PARSE_NO_ERRORS XML_PARSE_NOERROR
#define XML_PARSE_NO_WARNINGS XML_PARSE_NOWARNING
#define XML_PARSE_DROP_BLANKS XML_PARSE_NOBLANKS
#define XML_PARSE_NO_NETWORK XML_PARSE_NONET
#define XML_PARSE_NO_DICT XML_PARSE_NODICT
#define XML_PARSE_CLEAN_NS XML_PARSE_NSCLEAN
#define XML_PARSE_CDATA_AS_TEXT XML_PARSE_NOCDATA
#define XML_PARSE_NO_XINCLUDE_MARKERS XML_PARSE_NOXINCNODE
#define XML_PARSE_COMPACT_TEXT XML_PARSE_COMPACT
#define XML_PARSE_OLD_NAME_RULES XML_PARSE_OLD10
#define XML_PARSE_NO_BASE_FIX XML_PARSE_NOBASEFIX
#define XML_PARSE_OLD_SAX XML_PARSE_OLDSAX
#define XML_PARSE_IGNORE_ENCODING XML_PARSE_IGNORE_ENC

/* Look-ahead the grammar guarantees, and what a grow asks for. */
#define INPUT_CHUNK 250

/* --- the context ---------------------------------------------------------- */

XMLPUBFUN xmlParserCtxtPtr xmlNewParserCtxt(void);
XMLPUBFUN int xmlInitParserCtxt(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlFreeParserCtxt(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlClearParserCtxt(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlCtxtReset(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlStopParser(xmlParserCtxtPtr ctxt);
/* Applies option bits; returns the bits not applied, or -1. */
XMLPUBFUN int xmlCtxtUseOptions(xmlParserCtxtPtr ctxt, int options);

/* Stacks. */
XMLPUBFUN int inputPush(xmlParserCtxtPtr ctxt, xmlParserInputPtr value);
XMLPUBFUN xmlParserInputPtr inputPop(xmlParserCtxtPtr ctxt);
XMLPUBFUN int nodePush(xmlParserCtxtPtr ctxt, xmlNodePtr value);
XMLPUBFUN xmlNodePtr nodePop(xmlParserCtxtPtr ctxt);
XMLPUBFUN int namePush(xmlParserCtxtPtr ctxt, const xmlChar *value);
XMLPUBFUN const xmlChar *namePop(xmlParserCtxtPtr ctxt);

/* Inputs. */
XMLPUBFUN xmlParserInputPtr xmlNewInputStream(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlParserInputPtr xmlNewIOInputStream(xmlParserCtxtPtr ctxt,
                                                xmlParserInputBufferPtr input,
                                                xmlCharEncoding enc);
XMLPUBFUN xmlParserInputPtr xmlNewStringInputStream(xmlParserCtxtPtr ctxt,
                                                    const xmlChar *buffer);
XMLPUBFUN xmlParserInputPtr xmlNewEntityInputStream(xmlParserCtxtPtr ctxt, xmlEntityPtr entity);
XMLPUBFUN xmlParserInputPtr xmlNewInputFromFile(xmlParserCtxtPtr ctxt, const char *filename);
XMLPUBFUN void xmlFreeInputStream(xmlParserInputPtr input);
XMLPUBFUN int xmlParserInputRead(xmlParserInputPtr in, int len);
XMLPUBFUN int xmlParserInputGrow(xmlParserInputPtr in, int len);
XMLPUBFUN void xmlParserInputShrink(xmlParserInputPtr in);

/* The cursor. */
XMLPUBFUN int xmlCurrentChar(xmlParserCtxtPtr ctxt, int *len);
XMLPUBFUN void xmlNextChar(xmlParserCtxtPtr ctxt);
XMLPUBFUN int xmlStringCurrentChar(xmlParserCtxtPtr ctxt, const xmlChar *cur, int *len);
XMLPUBFUN int xmlSkipBlankChars(xmlParserCtxtPtr ctxt);
XMLPUBFUN int xmlIsLetter(int c);

/* Encodings of an open input. */
XMLPUBFUN int xmlSwitchEncoding(xmlParserCtxtPtr ctxt, xmlCharEncoding enc);
XMLPUBFUN int xmlSwitchInputEncoding(xmlParserCtxtPtr ctxt, xmlParserInputPtr input,
                                     xmlCharEncodingHandlerPtr handler);
XMLPUBFUN int xmlSwitchToEncoding(xmlParserCtxtPtr ctxt, xmlCharEncodingHandlerPtr handler);

/* Node positions. */
XMLPUBFUN void xmlInitNodeInfoSeq(xmlParserNodeInfoSeqPtr seq);
XMLPUBFUN void xmlClearNodeInfoSeq(xmlParserNodeInfoSeqPtr seq);
XMLPUBFUN unsigned long xmlParserFindNodeInfoIndex(const xmlParserNodeInfoSeqPtr seq,
                                                   const xmlNodePtr node);
XMLPUBFUN const xmlParserNodeInfo *xmlParserFindNodeInfo(const xmlParserCtxtPtr ctxt,
                                                         const xmlNodePtr node);
XMLPUBFUN void xmlParserAddNodeInfo(xmlParserCtxtPtr ctxt, const xmlParserNodeInfoPtr info);

/* --- the document grammar -------------------------------------------------- */

XMLPUBFUN int xmlParseDocument(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseXMLDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlParseVersionInfo(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlParseVersionNum(xmlParserCtxtPtr ctxt);
XMLPUBFUN const xmlChar *xmlParseEncodingDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlParseEncName(xmlParserCtxtPtr ctxt);
XMLPUBFUN int xmlParseSDDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseMisc(xmlParserCtxtPtr ctxt);
XMLPUBFUN const xmlChar *xmlParseName(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlParseNmtoken(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlSplitQName(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlChar **prefix);
XMLPUBFUN void xmlParseCharData(xmlParserCtxtPtr ctxt, int cdata);
XMLPUBFUN void xmlParseComment(xmlParserCtxtPtr ctxt);
XMLPUBFUN const xmlChar *xmlParsePITarget(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParsePI(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseCDSect(xmlParserCtxtPtr ctxt);
XMLPUBFUN int xmlParseCharRef(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlParseAttValue(xmlParserCtxtPtr ctxt);
XMLPUBFUN const xmlChar *xmlParseAttribute(xmlParserCtxtPtr ctxt, xmlChar **value);
XMLPUBFUN const xmlChar *xmlParseStartTag(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseEndTag(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseElement(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseContent(xmlParserCtxtPtr ctxt);
XMLPUBFUN int xmlCheckLanguageID(const xmlChar *lang);

/* --- entry points: read functions, older entry points, push parsing,
 * fragments ---------------------------------------------------------------- */

/* The I/O callbacks below are xmlInputReadCallback and xmlInputCloseCallback
 * of io.h, spelled out so that this header stands without it.
 * Read functions: the document, or NULL.  The xmlCtxtRead* forms reset the
 * caller's context first and set its options to exactly the bits given. */
XMLPUBFUN xmlDocPtr xmlReadDoc(const xmlChar *cur, const char *URL, const char *encoding,
                               int options);
XMLPUBFUN xmlDocPtr xmlReadMemory(const char *buffer, int size, const char *URL,
                                  const char *encoding, int options);
XMLPUBFUN xmlDocPtr xmlReadFile(const char *filename, const char *encoding, int options);
XMLPUBFUN xmlDocPtr xmlReadFd(int fd, const char *URL, const char *encoding, int options);
XMLPUBFUN xmlDocPtr xmlReadIO(int (*ioread)(void *context, char *buffer, int len), int (*ioclose)(void *context),
                              void *ioctx, const char *URL, const char *encoding, int options);
XMLPUBFUN xmlDocPtr xmlCtxtReadDoc(xmlParserCtxtPtr ctxt, const xmlChar *cur, const char *URL,
                                   const char *encoding, int options);
XMLPUBFUN xmlDocPtr xmlCtxtReadMemory(xmlParserCtxtPtr ctxt, const char *buffer, int size,
                                      const char *URL, const char *encoding, int options);
XMLPUBFUN xmlDocPtr xmlCtxtReadFile(xmlParserCtxtPtr ctxt, const char *filename,
                                    const char *encoding, int options);
XMLPUBFUN xmlDocPtr xmlCtxtReadFd(xmlParserCtxtPtr ctxt, int fd, const char *URL,
                                  const char *encoding, int options);
XMLPUBFUN xmlDocPtr xmlCtxtReadIO(xmlParserCtxtPtr ctxt, int (*ioread)(void *context, char *buffer, int len),
                                  int (*ioclose)(void *context), void *ioctx, const char *URL,
                                  const char *encoding, int options);

/* Context constructors. */
XMLPUBFUN xmlParserCtxtPtr xmlCreateMemoryParserCtxt(const char *buffer, int size);
XMLPUBFUN xmlParserCtxtPtr xmlCreateDocParserCtxt(const xmlChar *cur);
XMLPUBFUN xmlParserCtxtPtr xmlCreateURLParserCtxt(const char *filename, int options);
XMLPUBFUN xmlParserCtxtPtr xmlCreateFileParserCtxt(const char *filename);
XMLPUBFUN xmlParserCtxtPtr xmlCreateIOParserCtxt(xmlSAXHandlerPtr sax, void *user_data,
                                                 int (*ioread)(void *context, char *buffer, int len),
                                                 int (*ioclose)(void *context), void *ioctx,
                                                 xmlCharEncoding enc);
XMLPUBFUN xmlParserCtxtPtr xmlCreateEntityParserCtxt(const xmlChar *URL, const xmlChar *ID,
                                                     const xmlChar *base);
XMLPUBFUN void xmlSetupParserForBuffer(xmlParserCtxtPtr ctxt, const xmlChar *buffer,
                                       const char *filename);

/* Older entry points. */
XMLPUBFUN xmlDocPtr xmlParseDoc(const xmlChar *cur);
XMLPUBFUN xmlDocPtr xmlRecoverDoc(const xmlChar *cur);
XMLPUBFUN xmlDocPtr xmlSAXParseDoc(xmlSAXHandlerPtr sax, const xmlChar *cur, int recovery);
XMLPUBFUN xmlDocPtr xmlParseMemory(const char *buffer, int size);
XMLPUBFUN xmlDocPtr xmlRecoverMemory(const char *buffer, int size);
XMLPUBFUN xmlDocPtr xmlSAXParseMemory(xmlSAXHandlerPtr sax, const char *buffer, int size,
                                      int recovery);
XMLPUBFUN xmlDocPtr xmlSAXParseMemoryWithData(xmlSAXHandlerPtr sax, const char *buffer,
                                              int size, int recovery, void *data);
XMLPUBFUN xmlDocPtr xmlParseFile(const char *filename);
XMLPUBFUN xmlDocPtr xmlRecoverFile(const char *filename);
XMLPUBFUN xmlDocPtr xmlSAXParseFile(xmlSAXHandlerPtr sax, const char *filename, int recovery);
XMLPUBFUN xmlDocPtr xmlSAXParseFileWithData(xmlSAXHandlerPtr sax, const char *filename,
                                            int recovery, void *data);
XMLPUBFUN int xmlSAXUserParseFile(xmlSAXHandlerPtr sax, void *user_data, const char *filename);
XMLPUBFUN int xmlSAXUserParseMemory(xmlSAXHandlerPtr sax, void *user_data, const char *buffer,
                                    int size);
XMLPUBFUN int xmlParseExtParsedEnt(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlDocPtr xmlParseEntity(const char *filename);
XMLPUBFUN xmlDocPtr xmlSAXParseEntity(xmlSAXHandlerPtr sax, const char *filename);

/* Push parsing: create, feed chunks (terminate non-zero on the last), and
 * reset for a new document. */
XMLPUBFUN xmlParserCtxtPtr xmlCreatePushParserCtxt(xmlSAXHandlerPtr sax, void *user_data,
                                                   const char *chunk, int size,
                                                   const char *filename);
XMLPUBFUN int xmlParseChunk(xmlParserCtxtPtr ctxt, const char *chunk, int size, int terminate);
XMLPUBFUN int xmlCtxtResetPush(xmlParserCtxtPtr ctxt, const char *chunk, int size,
                               const char *filename, const char *encoding);

/* Fragments: well-balanced content parsed into a node list. */
XMLPUBFUN int xmlParseBalancedChunkMemory(xmlDocPtr doc, xmlSAXHandlerPtr sax, void *user_data,
                                          int depth, const xmlChar *string, xmlNodePtr *lst);
XMLPUBFUN int xmlParseBalancedChunkMemoryRecover(xmlDocPtr doc, xmlSAXHandlerPtr sax,
                                                 void *user_data, int depth,
                                                 const xmlChar *string, xmlNodePtr *lst,
                                                 int recover);
XMLPUBFUN xmlParserErrors xmlParseInNodeContext(xmlNodePtr node, const char *data, int datalen,
                                                int options, xmlNodePtr *lst);

/* An external parsed entity (by URL or public identifier) parsed as
 * content into a node list for doc: 0 and *lst set when it is
 * well-formed, else an error code (89 past the entity depth limit, 1 for
 * a NULL document or no identifier).  The caller owns the list.  The
 * context form parses for ctxt's document with its handlers, one entity
 * level deeper. */
XMLPUBFUN int xmlParseExternalEntity(xmlDocPtr doc, xmlSAXHandlerPtr sax, void *user_data, int depth,
                                     const xmlChar *URL, const xmlChar *ID, xmlNodePtr *lst);
XMLPUBFUN int xmlParseCtxtExternalEntity(xmlParserCtxtPtr ctx, const xmlChar *URL, const xmlChar *ID,
                                         xmlNodePtr *lst);

/* --- DTDs and entities --------------------------------------------------- */

/* What xmlStringDecodeEntities replaces: general and parameter entities. */
#define XML_SUBSTITUTE_NONE 0
#define XML_SUBSTITUTE_REF 1
#define XML_SUBSTITUTE_PEREF 2
#define XML_SUBSTITUTE_BOTH 3

XMLPUBFUN void xmlParseDocTypeDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseExternalSubset(xmlParserCtxtPtr ctxt, const xmlChar *ExternalID,
                                      const xmlChar *SystemID);
XMLPUBFUN void xmlParseMarkupDecl(xmlParserCtxtPtr ctxt);
/* Returns the content type (1 EMPTY, 2 ANY, 3 mixed, 4 children) or -1. */
XMLPUBFUN int xmlParseElementDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN int xmlParseElementContentDecl(xmlParserCtxtPtr ctxt, const xmlChar *name,
                                         xmlElementContentPtr *result);
XMLPUBFUN xmlElementContentPtr xmlParseElementMixedContentDecl(xmlParserCtxtPtr ctxt,
                                                               int inputchk);
XMLPUBFUN xmlElementContentPtr xmlParseElementChildrenContentDecl(xmlParserCtxtPtr ctxt,
                                                                  int inputchk);
XMLPUBFUN void xmlParseAttributeListDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN int xmlParseAttributeType(xmlParserCtxtPtr ctxt, xmlEnumerationPtr *tree);
XMLPUBFUN int xmlParseEnumeratedType(xmlParserCtxtPtr ctxt, xmlEnumerationPtr *tree);
XMLPUBFUN xmlEnumerationPtr xmlParseEnumerationType(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlEnumerationPtr xmlParseNotationType(xmlParserCtxtPtr ctxt);
/* Returns the default kind (1 value, 2 #REQUIRED, 3 #IMPLIED, 4 #FIXED). */
XMLPUBFUN int xmlParseDefaultDecl(xmlParserCtxtPtr ctxt, xmlChar **value);
XMLPUBFUN void xmlParseEntityDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlParseEntityValue(xmlParserCtxtPtr ctxt, xmlChar **orig);
XMLPUBFUN void xmlParseNotationDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseTextDecl(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlParseExternalID(xmlParserCtxtPtr ctxt, xmlChar **publicID, int strict);
XMLPUBFUN xmlChar *xmlParseSystemLiteral(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlParsePubidLiteral(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParsePEReference(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParserHandlePEReference(xmlParserCtxtPtr ctxt);
/* Pushes an entity input: its index, or -1 (the input stays the caller's). */
XMLPUBFUN int xmlPushInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr input);
/* Pops and frees the current input; returns the byte now at the cursor. */
XMLPUBFUN xmlChar xmlPopInput(xmlParserCtxtPtr ctxt);
XMLPUBFUN void xmlParseReference(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlEntityPtr xmlParseEntityRef(xmlParserCtxtPtr ctxt);
XMLPUBFUN xmlChar *xmlStringDecodeEntities(xmlParserCtxtPtr ctxt, const xmlChar *str, int what,
                                           xmlChar end, xmlChar end2, xmlChar end3);
XMLPUBFUN xmlChar *xmlStringLenDecodeEntities(xmlParserCtxtPtr ctxt, const xmlChar *str,
                                              int len, int what, xmlChar end, xmlChar end2,
                                              xmlChar end3);

/* Loading a DTD on its own. */
XMLPUBFUN xmlDtdPtr xmlParseDTD(const xmlChar *ExternalID, const xmlChar *SystemID);
XMLPUBFUN xmlDtdPtr xmlSAXParseDTD(xmlSAXHandlerPtr sax, const xmlChar *ExternalID,
                                   const xmlChar *SystemID);
XMLPUBFUN xmlDtdPtr xmlIOParseDTD(xmlSAXHandlerPtr sax, xmlParserInputBufferPtr input,
                                  xmlCharEncoding enc);

OSTREL_END_DECLS


#endif /* OSTREL_PARSER_H */
