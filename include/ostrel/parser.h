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

OSTREL_END_DECLS

#endif /* OSTREL_PARSER_H */
