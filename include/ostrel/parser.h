/** @file
 * The XML parser: inputs, the parser context, node position records, the
 * SAX handler tables with their callback types, the option bits and the
 * entry points (read functions, push parsing, fragments, DTDs) and the
 * grammar functions.  A parser context is used by one thread at a time;
 * different threads may parse with their own contexts at once. */
#ifndef OSTREL_PARSER_H
#define OSTREL_PARSER_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>
#include <ostrel/error.h>

/* Declares the parser's data model and its whole call surface, from one-call document readers down
   to single grammar productions. A parse runs around one context: an entry point puts a text
   window on the context's input stack, the grammar functions advance that window's cursor, and
   what they recognise goes out through the callback table, which can build the tree under the
   context's document. Entities and external subsets are read by stacking further inputs on the
   same context. Because these functions share the context's stacks, flags and error record, pushes
   and pops have to balance. Option bits given to the readers choose how a parse behaves. */
OSTREL_BEGIN_DECLS

/** Called with an input's base when the input is freed. */
typedef void (*xmlParserInputDeallocate)(xmlChar *str);

/** One entry of the input stack: the document, an entity or a subset being
 * read.  Owned by the context while it is on the stack. */
struct _xmlParserInput {
    xmlParserInputBufferPtr buffer; /**< byte stream supplying more text; NULL for a fixed string */
    const char *filename; /**< file name or URI of this input, or NULL */
    const char *directory; /**< directory part of the file name, or NULL */
    const xmlChar *base; /**< start of the decoded (UTF-8) window */
    const xmlChar *cur; /**< cursor; the byte at end is 0 */
    const xmlChar *end; /**< end of the decoded window */
    int length; /**< length of a fixed string input */
    int line; /**< current line, from 1 */
    int column; /**< current column, from 1 */
    unsigned long consumed; /**< bytes discarded from the front so far */
    xmlParserInputDeallocate freeBase; /**< called with base when the input is freed, or NULL */
    const xmlChar *encoding; /**< encoding named by this input's declaration, or NULL */
    const xmlChar *version; /**< version named by this input's text declaration, or NULL */
    int standalone; /**< standalone value of this input, -1 when not given */
    int id; /**< serial number within the context */
};

/** Where a node began and ended in the source. */
typedef struct _xmlParserNodeInfo xmlParserNodeInfo;
/** Pointer to a node position record. */
typedef xmlParserNodeInfo *xmlParserNodeInfoPtr;
/** A node position record. */
struct _xmlParserNodeInfo {
    const struct _xmlNode *node; /**< the node */
    unsigned long beginPos; /**< byte offset of its start */
    unsigned long beginLine; /**< line of its start */
    unsigned long endPos; /**< byte offset of its end */
    unsigned long endLine; /**< line of its end */
};

/** Node position records sorted by node address. */
typedef struct _xmlParserNodeInfoSeq xmlParserNodeInfoSeq;
/** Pointer to a node position sequence. */
typedef xmlParserNodeInfoSeq *xmlParserNodeInfoSeqPtr;
/** A sequence of node position records. */
struct _xmlParserNodeInfoSeq {
    unsigned long capacity; /**< allocated records */
    unsigned long length; /**< records in use */
    xmlParserNodeInfo *array; /**< the records, owned by the sequence */
};

/** The parser's state (the context's state field). */
typedef enum {
    XML_PARSER_EOF = -1, /**< finished or halted */
    XML_PARSER_START = 0, /**< nothing parsed yet */
    XML_PARSER_MISC = 1, /**< after the XML declaration, before the DOCTYPE or root */
    XML_PARSER_PI = 2, /**< inside a PI */
    XML_PARSER_DTD = 3, /**< inside the internal subset */
    XML_PARSER_PROLOG = 4, /**< after the DOCTYPE, before the root */
    XML_PARSER_COMMENT = 5, /**< inside a comment */
    XML_PARSER_START_TAG = 6, /**< a start tag is expected */
    XML_PARSER_CONTENT = 7, /**< element content */
    XML_PARSER_CDATA_SECTION = 8, /**< inside a CDATA section */
    XML_PARSER_END_TAG = 9, /**< an end tag is expected */
    XML_PARSER_ENTITY_DECL = 10, /**< inside an entity declaration */
    XML_PARSER_ENTITY_VALUE = 11, /**< inside an entity value */
    XML_PARSER_ATTRIBUTE_VALUE = 12, /**< inside an attribute value */
    XML_PARSER_SYSTEM_LITERAL = 13, /**< inside a system literal */
    XML_PARSER_EPILOG = 14, /**< after the root element */
    XML_PARSER_IGNORE = 15, /**< inside an IGNORE section */
    XML_PARSER_PUBLIC_LITERAL = 16 /**< inside a public literal */
} xmlParserInputState;

/** Per open element of the namespace-aware grammar: prefix, URI, start
 * line and namespace count.  Opaque to callers. */
typedef struct _xmlStartTag xmlStartTag;

/** The parser context.  Created by xmlNewParserCtxt and the other context
 * constructors and freed with xmlFreeParserCtxt (which does not free the
 * document).  Fields in the order callers rely on; callers read them and
 * leave the internal ones alone. */
struct _xmlParserCtxt {
    /* events and user data */
    struct _xmlSAXHandler *saxHandler; /**< the SAX handler table; owned by the context */
    void *userData; /**< passed to every SAX callback; the context itself by default */

    /* result */
    xmlDocPtr document; /**< the document being built; the caller takes it after parsing */
    int wellFormed; /**< 1 until a fatal error */
    int substituteEntities; /**< replace entity references by their content */
    const xmlChar *xmlVersion; /**< version from the XML declaration */
    const xmlChar *declaredEncoding; /**< encoding declared or given by the caller */
    int standalone; /**< -1 no XML declaration, 0 no, 1 yes, -2 declaration without standalone */
    int htmlMode; /**< 0 for XML; non-zero in the HTML parser */

    /* input stack */
    xmlParserInputPtr input; /**< the current (top) input */
    int inputCount; /**< inputs on the stack */
    int inputCapacity; /**< allocated input slots */
    xmlParserInputPtr *inputStack; /**< the input stack */

    /* node stack */
    xmlNodePtr currentNode; /**< the innermost open element of the tree being built */
    int nodeCount; /**< nodes on the stack */
    int nodeCapacity; /**< allocated node slots */
    xmlNodePtr *nodeStack; /**< open element nodes */

    /* node positions */
    int recordNodeInfo; /**< record node positions */
    xmlParserNodeInfoSeq nodeInfoSequence; /**< the recorded node positions */

    /* errors */
    int lastErrorCode; /**< code of the last error, 0 if none */

    /* DTD state */
    int hasExternalSubset; /**< the DOCTYPE names an external subset */
    int hasParameterEntityRefs; /**< the DTD used parameter entity references */
    int parsingExternal; /**< 1 while parsing an external subset or entity */
    int valid; /**< 1 until a validity error */
    int validate; /**< validate while parsing */
    xmlValidCtxt validationContext; /**< the embedded DTD validation context */

    /* grammar state */
    xmlParserInputState state; /**< the grammar state */
    char *baseDirectory; /**< directory of the main document */
    const xmlChar *currentName; /**< name of the innermost open element */
    int nameCount; /**< names on the stack */
    int nameCapacity; /**< allocated name slots */
    const xmlChar **nameStack; /**< names of the open elements */
    long pushCheckIndex; /**< where the push parser's look-ahead resumes */
    int keepBlanks; /**< keep blank text nodes */
    int saxDisabled; /**< non-zero once events are off (fatal error or halt) */
    int inSubset; /**< 0 outside the DTD, 1 internal subset, 2 external subset */
    const xmlChar *internalSubsetName; /**< the DOCTYPE name */
    const xmlChar *externalSubsetSystemId; /**< system identifier of the external subset */
    const xmlChar *externalSubsetPublicId; /**< public identifier of the external subset */

    /* xml:space stack */
    int *currentSpace; /**< top of the xml:space stack */
    int spaceCount; /**< entries on the xml:space stack */
    int spaceCapacity; /**< allocated xml:space slots */
    int *spaceStack; /**< xml:space values: -1 inherit, 0 default, 1 preserve */

    /* entity state */
    int entityDepth; /**< nesting depth of entity expansion */
    xmlEntityPtr currentEntity; /**< entity whose content is being parsed */

    /* character mode: 1 UTF-8, 10 Latin-1 */
    int inputCharset; /**< 1 UTF-8, 10 Latin-1 after a decoding error */

    /* SAX2 text coalescing */
    int textLength; /**< length of the text being coalesced */
    int textCapacity; /**< capacity of the text being coalesced */

    /* options and modes */
    int pedantic; /**< report pedantic warnings */
    void *appPrivate; /**< application data, untouched by the library */
    int loadSubsetFlags; /**< 2: load the external subset, detect IDs; 4: default attributes */
    int recordLineNumbers; /**< record line numbers in nodes */
    void *catalogs; /**< per-document catalog list */
    int recovery; /**< keep going after fatal errors */
    int progressive; /**< non-zero in push mode */
    xmlDictPtr dict; /**< dictionary interning the names */
    const xmlChar **attributeArray; /**< attributes of the current start tag */
    int attributeArrayCapacity; /**< allocated attribute slots */
    int useDocumentDict; /**< the document shares the dictionary */
    const xmlChar *nameXml; /**< interned "xml" */
    const xmlChar *nameXmlns; /**< interned "xmlns" */
    const xmlChar *namespaceXml; /**< interned XML namespace name */
    int sax2; /**< 1 when the handler table is SAX2 */
    int nsCount; /**< entries on the namespace stack */
    int nsCapacity; /**< allocated namespace slots */
    const xmlChar **nsStack; /**< prefix/URI pairs in scope */
    int *attributeValueAllocated; /**< which attribute values were allocated */
    xmlStartTag *pushInfoStack; /**< per open element information */
    xmlHashTablePtr attributeDefaults; /**< defaulted attributes per element */
    xmlHashTablePtr attributeTypes; /**< non-CDATA attribute types */
    int nsWellFormed; /**< 1 until a namespace error */
    int options; /**< the XML_PARSE_* bits in effect */
    int dictNames; /**< tree names are dictionary strings */
    int freeElemsCount; /**< recycled element nodes */
    xmlNodePtr freeElems; /**< list of recycled element nodes */
    int freeAttrsCount; /**< recycled attributes */
    xmlAttrPtr freeAttrs; /**< list of recycled attributes */

    /* last error, accounting */
    xmlError lastError; /**< the last error record */
    int parseMode; /**< parse mode */
    unsigned long entityCount; /**< entity expansions so far */
    unsigned long entityBytes; /**< bytes produced by entity expansion */
    xmlParserNodeInfo *nodeInfoStack; /**< positions of open elements */
    int nodeInfoCount; /**< entries on the position stack */
    int nodeInfoCapacity; /**< allocated position slots */
    int nextInputId; /**< id for the next input */
    unsigned long entityCopyBytes; /**< bytes copied out of entities */

    /* Internal bookkeeping, left alone by callers: how deep the grammar's
     * calls are nested, whether a halt is waiting for the outermost call
     * to return before it releases the input window, and the block pool
     * the tree builder carves its nodes from; whether the push parser has
     * begun the document (1) and reported its end (2); where a run of blanks that
     * reached the end of the pushed input stopped, and its length. */
    int callDepth; /**< nesting of grammar calls */
    int haltPending; /**< a halt waits for the outermost call */
    void *recordPool; /**< block pool of the tree builder */
    int endReported; /**< push parser: 1 document begun, 2 end reported */
    unsigned long blankRunEnd; /**< end of a trailing blank run in pushed input */
    unsigned long blankRunLength; /**< length of that run */
};

/** Position callbacks handed to setDocumentLocator; ctx is the parser context. */
struct _xmlSAXLocator {
    const xmlChar *(*getPublicId)(void *ctx); /**< public identifier of the current input */
    const xmlChar *(*getSystemId)(void *ctx); /**< system identifier of the current input */
    int (*getLineNumber)(void *ctx); /**< current line */
    int (*getColumnNumber)(void *ctx); /**< current column */
};

/** The DOCTYPE declaration was read (internal subset follows, if any).
 * All callbacks receive the context's userData as ctx. */
typedef void (*internalSubsetSAXFunc)(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                                      const xmlChar *SystemID);
/** 1 when the document is declared standalone. */
typedef int (*isStandaloneSAXFunc)(void *ctx);
/** 1 when the document has an internal subset. */
typedef int (*hasInternalSubsetSAXFunc)(void *ctx);
/** 1 when the document has an external subset. */
typedef int (*hasExternalSubsetSAXFunc)(void *ctx);
/** An input for an external entity, or NULL to refuse it; the parser takes
 * ownership of the input. */
typedef xmlParserInputPtr (*resolveEntitySAXFunc)(void *ctx, const xmlChar *publicId,
                                                  const xmlChar *systemId);
/** The declaration of a general entity, or NULL. */
typedef xmlEntityPtr (*getEntitySAXFunc)(void *ctx, const xmlChar *name);
/** An entity declaration was read. */
typedef void (*entityDeclSAXFunc)(void *ctx, const xmlChar *name, int type,
                                  const xmlChar *publicId, const xmlChar *systemId,
                                  xmlChar *content);
/** A notation declaration was read. */
typedef void (*notationDeclSAXFunc)(void *ctx, const xmlChar *name, const xmlChar *publicId,
                                    const xmlChar *systemId);
/** An attribute declaration was read; the callback owns tree. */
typedef void (*attributeDeclSAXFunc)(void *ctx, const xmlChar *elem, const xmlChar *fullname,
                                     int type, int def, const xmlChar *defaultValue,
                                     xmlEnumerationPtr tree);
/** An element declaration was read. */
typedef void (*elementDeclSAXFunc)(void *ctx, const xmlChar *name, int type,
                                   xmlElementContentPtr content);
/** An unparsed entity declaration was read. */
typedef void (*unparsedEntityDeclSAXFunc)(void *ctx, const xmlChar *name,
                                          const xmlChar *publicId, const xmlChar *systemId,
                                          const xmlChar *notationName);
/** Receives the locator before any other event. */
typedef void (*setDocumentLocatorSAXFunc)(void *ctx, xmlSAXLocatorPtr loc);
/** The document begins. */
typedef void (*startDocumentSAXFunc)(void *ctx);
/** The document ends. */
typedef void (*endDocumentSAXFunc)(void *ctx);
/** A start tag (SAX1): atts holds name, value pairs ending with NULL. */
typedef void (*startElementSAXFunc)(void *ctx, const xmlChar *name, const xmlChar **atts);
/** An end tag (SAX1). */
typedef void (*endElementSAXFunc)(void *ctx, const xmlChar *name);
/** An attribute (unused by the parser). */
typedef void (*attributeSAXFunc)(void *ctx, const xmlChar *name, const xmlChar *value);
/** An entity reference that is not substituted. */
typedef void (*referenceSAXFunc)(void *ctx, const xmlChar *name);
/** Character data, len bytes, not terminated. */
typedef void (*charactersSAXFunc)(void *ctx, const xmlChar *ch, int len);
/** Ignorable white space, len bytes. */
typedef void (*ignorableWhitespaceSAXFunc)(void *ctx, const xmlChar *ch, int len);
/** A processing instruction (data may be NULL). */
typedef void (*processingInstructionSAXFunc)(void *ctx, const xmlChar *target,
                                             const xmlChar *data);
/** A comment. */
typedef void (*commentSAXFunc)(void *ctx, const xmlChar *value);
/** A CDATA section, len bytes. */
typedef void (*cdataBlockSAXFunc)(void *ctx, const xmlChar *value, int len);
/** A warning message in printf form. */
typedef void (*warningSAXFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
/** An error message in printf form. */
typedef void (*errorSAXFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
/** A fatal (well-formedness) error message in printf form. */
typedef void (*fatalErrorSAXFunc)(void *ctx, const char *msg, ...) OSTREL_ATTR_FORMAT(2, 3);
/** The declaration of a parameter entity, or NULL. */
typedef xmlEntityPtr (*getParameterEntitySAXFunc)(void *ctx, const xmlChar *name);
/** The external subset may be loaded now. */
typedef void (*externalSubsetSAXFunc)(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                                      const xmlChar *SystemID);
/** A start tag (SAX2).  namespaces holds nb_namespaces prefix, URI pairs;
 * attributes holds nb_attributes records of five pointers (local name,
 * prefix, URI, value start, value end), the last nb_defaulted of them
 * from the DTD. */
typedef void (*startElementNsSAX2Func)(void *ctx, const xmlChar *localname,
                                       const xmlChar *prefix, const xmlChar *URI,
                                       int nb_namespaces, const xmlChar **namespaces,
                                       int nb_attributes, int nb_defaulted,
                                       const xmlChar **attributes);
/** An end tag (SAX2). */
typedef void (*endElementNsSAX2Func)(void *ctx, const xmlChar *localname,
                                     const xmlChar *prefix, const xmlChar *URI);

/** The initialized word of a version 2 table. */
#define XML_SAX2_MAGIC 0xDEEDBEAF

/** The 28 slots every table has, in order: internalSubset, isStandalone,
 * hasInternalSubset, hasExternalSubset, resolveEntity, getEntity,
 * entityDecl, notationDecl, attributeDecl, elementDecl,
 * unparsedEntityDecl, setDocumentLocator, startDocument, endDocument,
 * startElement, endElement, reference, characters, ignorableWhitespace,
 * processingInstruction, comment, warning, error, fatalError,
 * getParameterEntity, cdataBlock, externalSubset (callbacks of the types
 * above) and the initialized word (XML_SAX2_MAGIC for a version 2 table). */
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

/** The handler table, 32 slots; a NULL slot means no event.  The slots
 * after initialized exist only in tables marked with XML_SAX2_MAGIC. */
struct _xmlSAXHandler {
    OSTREL_SAX1_SLOTS
    void *appPrivate;                      /**< free for the application */
    startElementNsSAX2Func startElementNs; /**< SAX2 start tag */
    endElementNsSAX2Func endElementNs;     /**< SAX2 end tag */
    xmlStructuredErrorFunc structuredError; /**< receives error records */
};

/** The version 1 layout: the first 28 slots. */
struct _xmlSAXHandlerV1 {
    /* Built from the same macro as the full table, so the shared slots have the same order and
       types in both. A slot added to the macro would move initialized in both records and break
       callers built against the old layout. */
    OSTREL_SAX1_SLOTS
};

#undef OSTREL_SAX1_SLOTS

/** Parser option bits (the options argument of the read functions). */
typedef enum {
    XML_PARSE_RECOVER = 1 << 0, /**< keep going and keep the document after fatal errors */
    XML_PARSE_SUBST_ENTITIES = 1 << 1, /**< substitute entities */
    XML_PARSE_LOAD_DTD = 1 << 2, /**< load the external subset and detect IDs */
    XML_PARSE_DEFAULT_ATTRS = 1 << 3, /**< add defaulted attributes from the DTD */
    XML_PARSE_VALIDATE = 1 << 4, /**< validate against the DTD */
    XML_PARSE_NO_ERRORS = 1 << 5, /**< suppress error reports */
    XML_PARSE_NO_WARNINGS = 1 << 6, /**< suppress warning reports */
    XML_PARSE_PEDANTIC = 1 << 7, /**< report pedantic warnings */
    XML_PARSE_DROP_BLANKS = 1 << 8, /**< drop blank text nodes */
    XML_PARSE_SAX1 = 1 << 9, /**< use the SAX1 element callbacks */
    XML_PARSE_XINCLUDE = 1 << 10, /**< process XInclude (reader and XInclude only) */
    XML_PARSE_NO_NETWORK = 1 << 11, /**< refuse network access when loading entities */
    XML_PARSE_NO_DICT = 1 << 12, /**< do not use dictionary strings for tree names */
    XML_PARSE_CLEAN_NS = 1 << 13, /**< drop redundant namespace declarations */
    XML_PARSE_CDATA_AS_TEXT = 1 << 14, /**< deliver CDATA sections as text */
    XML_PARSE_NO_XINCLUDE_MARKERS = 1 << 15, /**< no XInclude start and end marker nodes */
    XML_PARSE_COMPACT_TEXT = 1 << 16, /**< store short texts inside the text nodes */
    XML_PARSE_OLD_NAME_RULES = 1 << 17, /**< use the old XML 1.0 name rules */
    XML_PARSE_NO_BASE_FIX = 1 << 18, /**< do not fix xml:base of XIncluded nodes */
    XML_PARSE_HUGE = 1 << 19, /**< raise the size and depth limits; the entity amplification
                                   bound stays on with a wider margin (a factor of 100, past
                                   128 MiB or 8 M expanded references) */
    XML_PARSE_OLD_SAX = 1 << 20, /**< ask getEntity before the predefined entities */
    XML_PARSE_IGNORE_ENCODING = 1 << 21, /**< ignore encoding declarations */
    XML_PARSE_BIG_LINES = 1 << 22 /**< keep line numbers above 65535 in text nodes */
} xmlParserOption;

/** Look-ahead the grammar guarantees, and what a grow asks for. */
#define INPUT_CHUNK 250

/* --- the context ---------------------------------------------------------- */

/** A new parser context with the calling thread's defaults.  The caller
 * frees it with xmlFreeParserCtxt; NULL on allocation failure. */
OSTREL_PUBFUN xmlParserCtxtPtr xmlNewParserCtxt(void);
/** Initializes a zeroed context record; 0, or -1 on failure. */
OSTREL_PUBFUN int xmlInitParserCtxt(xmlParserCtxtPtr ctxt);
/** Frees a context with its inputs and stacks; not its document. */
OSTREL_PUBFUN void xmlFreeParserCtxt(xmlParserCtxtPtr ctxt);
/** Empties the node position records and resets the context. */
OSTREL_PUBFUN void xmlClearParserCtxt(xmlParserCtxtPtr ctxt);
/** Resets a context for a new parse, keeping its dictionary, handlers,
 * user data and options; a document still attached is freed. */
OSTREL_PUBFUN void xmlCtxtReset(xmlParserCtxtPtr ctxt);
/** Halts the parser: no more events or errors are delivered.  May be called
 * from a SAX callback. */
OSTREL_PUBFUN void xmlStopParser(xmlParserCtxtPtr ctxt);
/** Applies XML_PARSE_* bits; returns the bits not applied, or -1 for a NULL
 * context. */
OSTREL_PUBFUN int xmlCtxtUseOptions(xmlParserCtxtPtr ctxt, int options);

/** The context's input, node and element-name stacks.  The push functions
 * return the new entry's index or -1; the pop functions return the removed
 * entry or NULL.  A popped input belongs to the caller. @{ */
OSTREL_PUBFUN int inputPush(xmlParserCtxtPtr ctxt, xmlParserInputPtr value);
OSTREL_PUBFUN xmlParserInputPtr inputPop(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN int nodePush(xmlParserCtxtPtr ctxt, xmlNodePtr value);
OSTREL_PUBFUN xmlNodePtr nodePop(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN int namePush(xmlParserCtxtPtr ctxt, const xmlChar *value);
OSTREL_PUBFUN const xmlChar *namePop(xmlParserCtxtPtr ctxt);
/** @} */

/** A new empty input for ctxt.  The caller frees it with xmlFreeInputStream
 * or pushes it; NULL on failure. */
OSTREL_PUBFUN xmlParserInputPtr xmlNewInputStream(xmlParserCtxtPtr ctxt);
/** A new input over a byte stream, which it takes over, switching to enc
 * when given; NULL on failure. */
OSTREL_PUBFUN xmlParserInputPtr xmlNewIOInputStream(xmlParserCtxtPtr ctxt,
                                                xmlParserInputBufferPtr input,
                                                xmlCharEncoding enc);
/** A new input reading buffer in place (not copied or freed); NULL on failure. */
OSTREL_PUBFUN xmlParserInputPtr xmlNewStringInputStream(xmlParserCtxtPtr ctxt,
                                                    const xmlChar *buffer);
/** A new input over an entity's content, loading an external entity; NULL
 * on failure. */
OSTREL_PUBFUN xmlParserInputPtr xmlNewEntityInputStream(xmlParserCtxtPtr ctxt, xmlEntityPtr entity);
/** A new input reading a file or URL; NULL when it cannot be opened. */
OSTREL_PUBFUN xmlParserInputPtr xmlNewInputFromFile(xmlParserCtxtPtr ctxt, const char *filename);
/** Frees an input and its byte stream. */
OSTREL_PUBFUN void xmlFreeInputStream(xmlParserInputPtr input);
/** Obsolete; returns -1. */
OSTREL_PUBFUN int xmlParserInputRead(xmlParserInputPtr in, int len);
/** Reads more bytes into the window when fewer than INPUT_CHUNK remain;
 * the count read, 0, or -1 on error. */
OSTREL_PUBFUN int xmlParserInputGrow(xmlParserInputPtr in, int len);
/** Drops consumed text from the front of the window. */
OSTREL_PUBFUN void xmlParserInputShrink(xmlParserInputPtr in);

/** The code point at the cursor (0 at the end), its byte length in *len;
 * the cursor does not move. */
OSTREL_PUBFUN int xmlCurrentChar(xmlParserCtxtPtr ctxt, int *len);
/** Advances over one character, counting lines and columns. */
OSTREL_PUBFUN void xmlNextChar(xmlParserCtxtPtr ctxt);
/** The code point at cur in a string, its byte length in *len. */
OSTREL_PUBFUN int xmlStringCurrentChar(xmlParserCtxtPtr ctxt, const xmlChar *cur, int *len);
/** Skips white space at the cursor; returns how many characters were skipped. */
OSTREL_PUBFUN int xmlSkipBlankChars(xmlParserCtxtPtr ctxt);
/** 1 when c is a letter under the old XML 1.0 name rules, else 0. */
OSTREL_PUBFUN int xmlIsLetter(int c);

/** Switches the current input to a known encoding; 0, or -1 when it is
 * not supported. */
OSTREL_PUBFUN int xmlSwitchEncoding(xmlParserCtxtPtr ctxt, xmlCharEncoding enc);
/** Switches input to the encoding of handler, which the input takes over;
 * 0, or -1 on failure. */
OSTREL_PUBFUN int xmlSwitchInputEncoding(xmlParserCtxtPtr ctxt, xmlParserInputPtr input,
                                     xmlCharEncodingHandlerPtr handler);
/** xmlSwitchInputEncoding on the current input. */
OSTREL_PUBFUN int xmlSwitchToEncoding(xmlParserCtxtPtr ctxt, xmlCharEncodingHandlerPtr handler);

/** Empties a node position sequence (xmlClearNodeInfoSeq also frees its
 * array). */
OSTREL_PUBFUN void xmlInitNodeInfoSeq(xmlParserNodeInfoSeqPtr seq);
/** Frees the records of a node position sequence and empties it. */
OSTREL_PUBFUN void xmlClearNodeInfoSeq(xmlParserNodeInfoSeqPtr seq);
/** The index of node's record, or where it would be inserted. */
OSTREL_PUBFUN unsigned long xmlParserFindNodeInfoIndex(const xmlParserNodeInfoSeqPtr seq,
                                                   const xmlNodePtr node);
/** The position record of node (owned by the context), or NULL. */
OSTREL_PUBFUN const xmlParserNodeInfo *xmlParserFindNodeInfo(const xmlParserCtxtPtr ctxt,
                                                         const xmlNodePtr node);
/** Adds a copy of info, replacing the record of the same node. */
OSTREL_PUBFUN void xmlParserAddNodeInfo(xmlParserCtxtPtr ctxt, const xmlParserNodeInfoPtr info);

/* --- the document grammar -------------------------------------------------- */

/** Parses a whole document from the context's input; the result is in
 * ctxt->document.  0 when well-formed, else -1. */
OSTREL_PUBFUN int xmlParseDocument(xmlParserCtxtPtr ctxt);
/** Grammar functions: each parses one production at the cursor and reports
 * errors through the context.  Returned xmlChar * strings are the caller's
 * to free with xmlFree; const ones are owned by the context or its
 * dictionary.  NULL (or -1) when the production is absent or malformed. @{ */
OSTREL_PUBFUN void xmlParseXMLDecl(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlParseVersionInfo(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlParseVersionNum(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN const xmlChar *xmlParseEncodingDecl(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlParseEncName(xmlParserCtxtPtr ctxt);
/** @} */
/** Parses the standalone declaration: 1 yes, 0 no, -2 absent. */
OSTREL_PUBFUN int xmlParseSDDecl(xmlParserCtxtPtr ctxt);
/** Skips comments, PIs and white space after the prolog or root. */
OSTREL_PUBFUN void xmlParseMisc(xmlParserCtxtPtr ctxt);
/** A Name (interned, owned by the dictionary) or an Nmtoken (the caller
 * frees it); NULL when there is none. @{ */
OSTREL_PUBFUN const xmlChar *xmlParseName(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlParseNmtoken(xmlParserCtxtPtr ctxt);
/** @} */
/** Splits a QName: returns the local part and stores the prefix in *prefix,
 * both new strings the caller frees with xmlFree; NULL on failure. */
OSTREL_PUBFUN xmlChar *xmlSplitQName(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlChar **prefix);
/** Grammar functions for character data, comments, PIs and CDATA sections;
 * they deliver their content through the SAX handlers.  The PI target is
 * owned by the dictionary. @{ */
OSTREL_PUBFUN void xmlParseCharData(xmlParserCtxtPtr ctxt, int cdata);
OSTREL_PUBFUN void xmlParseComment(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN const xmlChar *xmlParsePITarget(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void xmlParsePI(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void xmlParseCDSect(xmlParserCtxtPtr ctxt);
/** @} */
/** Parses a character reference; the code point, or 0 on error. */
OSTREL_PUBFUN int xmlParseCharRef(xmlParserCtxtPtr ctxt);
/** An attribute value with references replaced and normalized; the caller
 * frees it with xmlFree; NULL on error. */
OSTREL_PUBFUN xmlChar *xmlParseAttValue(xmlParserCtxtPtr ctxt);
/** Parses name="value" (SAX1): the name, owned by the dictionary, and the
 * value in *value, which the caller frees; NULL on error. */
OSTREL_PUBFUN const xmlChar *xmlParseAttribute(xmlParserCtxtPtr ctxt, xmlChar **value);
/** Parses a start tag (SAX1) and reports it; the element name, owned by the
 * dictionary, or NULL. */
OSTREL_PUBFUN const xmlChar *xmlParseStartTag(xmlParserCtxtPtr ctxt);
/** Parses an end tag (SAX1) and reports it. */
OSTREL_PUBFUN void xmlParseEndTag(xmlParserCtxtPtr ctxt);
/** Parses an element, or the content up to the enclosing end tag. @{ */
OSTREL_PUBFUN void xmlParseElement(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void xmlParseContent(xmlParserCtxtPtr ctxt);
/** @} */
/** 1 when lang is a well-formed language tag for xml:lang, else 0. */
OSTREL_PUBFUN int xmlCheckLanguageID(const xmlChar *lang);

/* --- entry points: read functions, older entry points, push parsing,
 * fragments ---------------------------------------------------------------- */

/** Parses a document from a string, memory block, file or URL, descriptor
 * (not closed) or read/close callbacks.  The caller frees the result with
 * xmlFreeDoc; NULL when it is not well-formed (unless XML_PARSE_RECOVER)
 * or cannot be read.  The callbacks are xmlInputReadCallback and
 * xmlInputCloseCallback of io.h, spelled out so that this header stands
 * without it.  URL is the document's base URL (or NULL), encoding
 * overrides the declared one (or NULL), options are XML_PARSE_* bits. @{ */
OSTREL_PUBFUN xmlDocPtr xmlReadDoc(const xmlChar *cur, const char *URL, const char *encoding,
                               int options);
OSTREL_PUBFUN xmlDocPtr xmlReadMemory(const char *buffer, int size, const char *URL,
                                  const char *encoding, int options);
OSTREL_PUBFUN xmlDocPtr xmlReadFile(const char *filename, const char *encoding, int options);
OSTREL_PUBFUN xmlDocPtr xmlReadFd(int fd, const char *URL, const char *encoding, int options);
OSTREL_PUBFUN xmlDocPtr xmlReadIO(int (*ioread)(void *context, char *buffer, int len), int (*ioclose)(void *context),
                              void *ioctx, const char *URL, const char *encoding, int options);
/** @} */
/** The read functions on the caller's context, which is reset first and
 * gets exactly the option bits given; it stays the caller's.  The caller
 * frees the document with xmlFreeDoc; NULL on failure. @{ */
OSTREL_PUBFUN xmlDocPtr xmlCtxtReadDoc(xmlParserCtxtPtr ctxt, const xmlChar *cur, const char *URL,
                                   const char *encoding, int options);
OSTREL_PUBFUN xmlDocPtr xmlCtxtReadMemory(xmlParserCtxtPtr ctxt, const char *buffer, int size,
                                      const char *URL, const char *encoding, int options);
OSTREL_PUBFUN xmlDocPtr xmlCtxtReadFile(xmlParserCtxtPtr ctxt, const char *filename,
                                    const char *encoding, int options);
OSTREL_PUBFUN xmlDocPtr xmlCtxtReadFd(xmlParserCtxtPtr ctxt, int fd, const char *URL,
                                  const char *encoding, int options);
OSTREL_PUBFUN xmlDocPtr xmlCtxtReadIO(xmlParserCtxtPtr ctxt, int (*ioread)(void *context, char *buffer, int len),
                                  int (*ioclose)(void *context), void *ioctx, const char *URL,
                                  const char *encoding, int options);
/** @} */

/** Contexts over a memory block, string, file or URL, callbacks or external
 * entity, ready for xmlParseDocument.  The caller frees them with
 * xmlFreeParserCtxt; NULL on failure (xmlCreateIOParserCtxt then calls
 * ioclose).  A given handler table is copied. @{ */
OSTREL_PUBFUN xmlParserCtxtPtr xmlCreateMemoryParserCtxt(const char *buffer, int size);
OSTREL_PUBFUN xmlParserCtxtPtr xmlCreateDocParserCtxt(const xmlChar *cur);
OSTREL_PUBFUN xmlParserCtxtPtr xmlCreateURLParserCtxt(const char *filename, int options);
OSTREL_PUBFUN xmlParserCtxtPtr xmlCreateFileParserCtxt(const char *filename);
OSTREL_PUBFUN xmlParserCtxtPtr xmlCreateIOParserCtxt(xmlSAXHandlerPtr sax, void *user_data,
                                                 int (*ioread)(void *context, char *buffer, int len),
                                                 int (*ioclose)(void *context), void *ioctx,
                                                 xmlCharEncoding enc);
OSTREL_PUBFUN xmlParserCtxtPtr xmlCreateEntityParserCtxt(const xmlChar *URL, const xmlChar *ID,
                                                     const xmlChar *base);
/** @} */
/** Clears ctxt and gives it a fixed-string input over buffer. */
OSTREL_PUBFUN void xmlSetupParserForBuffer(xmlParserCtxtPtr ctxt, const xmlChar *buffer,
                                       const char *filename);

/** Older entry points.  Each returns a new document the caller frees with
 * xmlFreeDoc, or NULL when it is not well-formed; the Recover forms (and a
 * non-zero recovery) keep the document anyway.  A given handler table
 * replaces the default one and stays the caller's.  The UserParse forms
 * return 0 when well-formed, else an error code, and free any document
 * built.  The Entity forms parse an external parsed entity.  The
 * WithData forms store data in the context's appPrivate. @{ */
OSTREL_PUBFUN xmlDocPtr xmlParseDoc(const xmlChar *cur);
OSTREL_PUBFUN xmlDocPtr xmlRecoverDoc(const xmlChar *cur);
OSTREL_PUBFUN xmlDocPtr xmlSAXParseDoc(xmlSAXHandlerPtr sax, const xmlChar *cur, int recovery);
OSTREL_PUBFUN xmlDocPtr xmlParseMemory(const char *buffer, int size);
OSTREL_PUBFUN xmlDocPtr xmlRecoverMemory(const char *buffer, int size);
OSTREL_PUBFUN xmlDocPtr xmlSAXParseMemory(xmlSAXHandlerPtr sax, const char *buffer, int size,
                                      int recovery);
OSTREL_PUBFUN xmlDocPtr xmlSAXParseMemoryWithData(xmlSAXHandlerPtr sax, const char *buffer,
                                              int size, int recovery, void *data);
OSTREL_PUBFUN xmlDocPtr xmlParseFile(const char *filename);
OSTREL_PUBFUN xmlDocPtr xmlRecoverFile(const char *filename);
OSTREL_PUBFUN xmlDocPtr xmlSAXParseFile(xmlSAXHandlerPtr sax, const char *filename, int recovery);
OSTREL_PUBFUN xmlDocPtr xmlSAXParseFileWithData(xmlSAXHandlerPtr sax, const char *filename,
                                            int recovery, void *data);
OSTREL_PUBFUN int xmlSAXUserParseFile(xmlSAXHandlerPtr sax, void *user_data, const char *filename);
OSTREL_PUBFUN int xmlSAXUserParseMemory(xmlSAXHandlerPtr sax, void *user_data, const char *buffer,
                                    int size);
/** Parses the context's input as an external parsed entity; 0 when
 * well-formed, else -1. */
OSTREL_PUBFUN int xmlParseExtParsedEnt(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN xmlDocPtr xmlParseEntity(const char *filename);
OSTREL_PUBFUN xmlDocPtr xmlSAXParseEntity(xmlSAXHandlerPtr sax, const char *filename);
/** @} */

/** A push parser context, fed with xmlParseChunk; chunk (size bytes, may be
 * NULL) starts the input.  The caller takes ctxt->document and frees the
 * context with xmlFreeParserCtxt; NULL on failure. */
OSTREL_PUBFUN xmlParserCtxtPtr xmlCreatePushParserCtxt(xmlSAXHandlerPtr sax, void *user_data,
                                                   const char *chunk, int size,
                                                   const char *filename);
/** Parses the next size bytes; terminate non-zero marks the last chunk.
 * 0, or an error code once the document is not well-formed (-1 after the
 * parser stopped). */
OSTREL_PUBFUN int xmlParseChunk(xmlParserCtxtPtr ctxt, const char *chunk, int size, int terminate);
/** Resets a push context for a new document; 0, or 1 on failure. */
OSTREL_PUBFUN int xmlCtxtResetPush(xmlParserCtxtPtr ctxt, const char *chunk, int size,
                               const char *filename, const char *encoding);

/** Parses well-balanced content in the context of doc into a node list
 * stored in *lst, which the caller frees with xmlFreeNodeList.  0 when
 * well-formed, else an error code (89 past depth 40, -1 for NULL string).
 * With recover the partial list is kept. @{ */
OSTREL_PUBFUN int xmlParseBalancedChunkMemory(xmlDocPtr doc, xmlSAXHandlerPtr sax, void *user_data,
                                          int depth, const xmlChar *string, xmlNodePtr *lst);
OSTREL_PUBFUN int xmlParseBalancedChunkMemoryRecover(xmlDocPtr doc, xmlSAXHandlerPtr sax,
                                                 void *user_data, int depth,
                                                 const xmlChar *string, xmlNodePtr *lst,
                                                 int recover);
/** @} */
/** Parses well-balanced content as if it appeared inside node, with node's
 * namespaces and document; the node list in *lst is the caller's to free
 * with xmlFreeNodeList.  XML_ERR_OK, or the error code. */
OSTREL_PUBFUN xmlParserErrors xmlParseInNodeContext(xmlNodePtr node, const char *data, int datalen,
                                                int options, xmlNodePtr *lst);

/** An external parsed entity (by URL or public identifier) parsed as
 * content into a node list for doc: 0 and *lst set when it is
 * well-formed, else an error code (89 past the entity depth limit, 1 for
 * a NULL document or no identifier).  The caller owns the list.  The
 * context form parses for ctxt's document with its handlers, one entity
 * level deeper. @{ */
OSTREL_PUBFUN int xmlParseExternalEntity(xmlDocPtr doc, xmlSAXHandlerPtr sax, void *user_data, int depth,
                                     const xmlChar *URL, const xmlChar *ID, xmlNodePtr *lst);
OSTREL_PUBFUN int xmlParseCtxtExternalEntity(xmlParserCtxtPtr ctx, const xmlChar *URL, const xmlChar *ID,
                                         xmlNodePtr *lst);
/** @} */

/* --- DTDs and entities --------------------------------------------------- */

/** xmlStringDecodeEntities replaces no references. */
#define XML_SUBSTITUTE_NONE 0
/** xmlStringDecodeEntities replaces general entity references. */
#define XML_SUBSTITUTE_REF 1
/** xmlStringDecodeEntities replaces parameter entity references. */
#define XML_SUBSTITUTE_PEREF 2
/** xmlStringDecodeEntities replaces both kinds. */
#define XML_SUBSTITUTE_BOTH 3

/** DTD grammar: the DOCTYPE declaration, an external subset, and one markup
 * declaration; declarations are reported through the SAX handlers. @{ */
OSTREL_PUBFUN void xmlParseDocTypeDecl(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void xmlParseExternalSubset(xmlParserCtxtPtr ctxt, const xmlChar *ExternalID,
                                      const xmlChar *SystemID);
OSTREL_PUBFUN void xmlParseMarkupDecl(xmlParserCtxtPtr ctxt);
/** @} */
/** Parses an element declaration; returns the content type (1 EMPTY, 2 ANY,
 * 3 mixed, 4 children) or -1. */
OSTREL_PUBFUN int xmlParseElementDecl(xmlParserCtxtPtr ctxt);
/** Parses a content model into *result (the caller frees it with
 * xmlFreeDocElementContent); the content type, or -1. */
OSTREL_PUBFUN int xmlParseElementContentDecl(xmlParserCtxtPtr ctxt, const xmlChar *name,
                                         xmlElementContentPtr *result);
/** Parses a mixed or children content model; the model, freed by the
 * caller with xmlFreeDocElementContent, or NULL.
 * @param inputchk id of the input where the model began @{ */
OSTREL_PUBFUN xmlElementContentPtr xmlParseElementMixedContentDecl(xmlParserCtxtPtr ctxt,
                                                               int inputchk);
OSTREL_PUBFUN xmlElementContentPtr xmlParseElementChildrenContentDecl(xmlParserCtxtPtr ctxt,
                                                                  int inputchk);
/** @} */
/** Parses an attribute-list declaration. */
OSTREL_PUBFUN void xmlParseAttributeListDecl(xmlParserCtxtPtr ctxt);
/** Parses an attribute type; returns it (an XML_ATTRIBUTE_* value) or 0 on
 * error, storing an enumeration in *tree, which the caller frees with
 * xmlFreeEnumeration. @{ */
OSTREL_PUBFUN int xmlParseAttributeType(xmlParserCtxtPtr ctxt, xmlEnumerationPtr *tree);
OSTREL_PUBFUN int xmlParseEnumeratedType(xmlParserCtxtPtr ctxt, xmlEnumerationPtr *tree);
/** @} */
/** Parses an enumeration or NOTATION type; the values, freed by the caller
 * with xmlFreeEnumeration, or NULL. @{ */
OSTREL_PUBFUN xmlEnumerationPtr xmlParseEnumerationType(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN xmlEnumerationPtr xmlParseNotationType(xmlParserCtxtPtr ctxt);
/** @} */
/** Returns the default kind (1 value, 2 \#REQUIRED, 3 \#IMPLIED, 4 \#FIXED),
 * storing a default value in *value, which the caller frees. */
OSTREL_PUBFUN int xmlParseDefaultDecl(xmlParserCtxtPtr ctxt, xmlChar **value);
/** Parses an entity declaration. */
OSTREL_PUBFUN void xmlParseEntityDecl(xmlParserCtxtPtr ctxt);
/** Parses an entity value: returns it with parameter and character
 * references replaced, and the literal text in *orig when orig is given;
 * the caller frees both; NULL on error. */
OSTREL_PUBFUN xmlChar *xmlParseEntityValue(xmlParserCtxtPtr ctxt, xmlChar **orig);
/** Parses a notation declaration, or the text declaration of an external
 * entity. @{ */
OSTREL_PUBFUN void xmlParseNotationDecl(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void xmlParseTextDecl(xmlParserCtxtPtr ctxt);
/** @} */
/** Parses SYSTEM or PUBLIC identifiers: returns the system literal and
 * stores the public one in *publicID; the caller frees both.  NULL when
 * absent.
 * @param strict non-zero when the system literal is required after PUBLIC */
OSTREL_PUBFUN xmlChar *xmlParseExternalID(xmlParserCtxtPtr ctxt, xmlChar **publicID, int strict);
/** A quoted system or public literal; the caller frees it; NULL on error. @{ */
OSTREL_PUBFUN xmlChar *xmlParseSystemLiteral(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN xmlChar *xmlParsePubidLiteral(xmlParserCtxtPtr ctxt);
/** @} */
/** Parses a parameter entity reference at the cursor and pushes the
 * entity's content as a new input. @{ */
OSTREL_PUBFUN void xmlParsePEReference(xmlParserCtxtPtr ctxt);
OSTREL_PUBFUN void xmlParserHandlePEReference(xmlParserCtxtPtr ctxt);
/** @} */
/** Pushes an entity input: its index, or -1 (the input stays the caller's). */
OSTREL_PUBFUN int xmlPushInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr input);
/** Pops and frees the current input; returns the byte now at the cursor. */
OSTREL_PUBFUN xmlChar xmlPopInput(xmlParserCtxtPtr ctxt);
/** Parses an entity or character reference in content and reports it. */
OSTREL_PUBFUN void xmlParseReference(xmlParserCtxtPtr ctxt);
/** Parses "&name;": the entity declaration (owned by its DTD), or NULL. */
OSTREL_PUBFUN xmlEntityPtr xmlParseEntityRef(xmlParserCtxtPtr ctxt);
/** str (len bytes for the Len form) with the references selected by what
 * (XML_SUBSTITUTE_*) replaced, stopping at end, end2 or end3.  The caller
 * frees the result with xmlFree; NULL on error. @{ */
OSTREL_PUBFUN xmlChar *xmlStringDecodeEntities(xmlParserCtxtPtr ctxt, const xmlChar *str, int what,
                                           xmlChar end, xmlChar end2, xmlChar end3);
OSTREL_PUBFUN xmlChar *xmlStringLenDecodeEntities(xmlParserCtxtPtr ctxt, const xmlChar *str,
                                              int len, int what, xmlChar end, xmlChar end2,
                                              xmlChar end3);
/** @} */

/** Loads a DTD on its own, by identifiers or from a byte stream (which it
 * takes over).  The result belongs to no document; the caller frees it
 * with xmlFreeDtd; NULL on failure. @{ */
OSTREL_PUBFUN xmlDtdPtr xmlParseDTD(const xmlChar *ExternalID, const xmlChar *SystemID);
OSTREL_PUBFUN xmlDtdPtr xmlSAXParseDTD(xmlSAXHandlerPtr sax, const xmlChar *ExternalID,
                                   const xmlChar *SystemID);
OSTREL_PUBFUN xmlDtdPtr xmlIOParseDTD(xmlSAXHandlerPtr sax, xmlParserInputBufferPtr input,
                                  xmlCharEncoding enc);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_PARSER_H */
