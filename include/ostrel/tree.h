/* ostrel: the document tree records.  Every tree record begins with the
 * same nine fields (userData, type, name, children, last, parent, next,
 * prev, doc) so that any of them can be handled as a node; callers read
 * the fields directly. */
#ifndef OSTREL_TREE_H
#define OSTREL_TREE_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>

OSTREL_BEGIN_DECLS

/* The type field of every tree record. */
typedef enum {
    XML_ELEMENT_NODE = 1,
    XML_ATTRIBUTE_NODE = 2,
    XML_TEXT_NODE = 3,
    XML_CDATA_SECTION_NODE = 4,
    XML_ENTITY_REF_NODE = 5,
    XML_ENTITY_NODE = 6,
    XML_PI_NODE = 7,
    XML_COMMENT_NODE = 8,
    XML_DOCUMENT_NODE = 9,
    XML_DOCUMENT_TYPE_NODE = 10,
    XML_DOCUMENT_FRAG_NODE = 11,
    XML_NOTATION_NODE = 12,
    XML_HTML_DOCUMENT_NODE = 13,
    XML_DTD_NODE = 14,
    XML_ELEMENT_DECL = 15,
    XML_ATTRIBUTE_DECL = 16,
    XML_ENTITY_DECL = 17,
    XML_NAMESPACE_DECL = 18,
    XML_XINCLUDE_START = 19,
    XML_XINCLUDE_END = 20
} xmlElementType;

typedef xmlElementType xmlNsType;

/* A namespace record: not a node, its own layout. */
struct _xmlNs {
    struct _xmlNs *next;   /* next record of the list */
    xmlNsType type;        /* always XML_NAMESPACE_DECL */
    const xmlChar *href;   /* the namespace name */
    const xmlChar *prefix; /* NULL for the default namespace */
    void *userData;
    struct _xmlDoc *context; /* the document (XPath uses it) */
};

/* Elements, text, CDATA, entity references, PIs, comments, fragments and
 * XInclude markers. */
struct _xmlNode {
    void *userData;
    xmlElementType type;
    const xmlChar *name;
    struct _xmlNode *children;
    struct _xmlNode *last;
    struct _xmlNode *parent;
    struct _xmlNode *next;
    struct _xmlNode *prev;
    struct _xmlDoc *doc;
    xmlNs *ns;                /* namespace of an element */
    xmlChar *content;         /* text of text, CDATA, comment and PI nodes */
    struct _xmlAttr *properties;
    xmlNs *nsDefs;            /* namespaces declared on an element */
    void *psvi;
    unsigned short line;      /* 65535: did not fit */
    unsigned short extra;
};

/* An attribute of an element; its children hold the value. */
struct _xmlAttr {
    void *userData;
    xmlElementType type; /* XML_ATTRIBUTE_NODE */
    const xmlChar *name;
    struct _xmlNode *children;
    struct _xmlNode *last;
    struct _xmlNode *parent; /* the owning element */
    struct _xmlAttr *next;
    struct _xmlAttr *prev;
    struct _xmlDoc *doc;
    xmlNs *ns;
    int attrType; /* 0, or a DTD attribute type; 2 marks a registered ID */
    void *psvi;
};

/* Bits of docProperties.  The parser sets the first four on the documents
 * it returns; XML_DOC_USER_BUILT marks a document built through xmlNewDoc;
 * XML_DOC_INTERNAL marks the parser's own temporary documents;
 * XML_DOC_HTML a document the HTML parser built. */
#define XML_DOC_WELL_FORMED 1
#define XML_DOC_NS_VALID 2
#define XML_DOC_OLD_NAME_RULES 4
#define XML_DOC_DTD_VALID 8
#define XML_DOC_USER_BUILT 32
#define XML_DOC_INTERNAL 64
#define XML_DOC_HTML 128

/* A document (XML or HTML). */
struct _xmlDoc {
    void *userData;
    xmlElementType type; /* XML_DOCUMENT_NODE or XML_HTML_DOCUMENT_NODE */
    char *name;
    struct _xmlNode *children;
    struct _xmlNode *last;
    struct _xmlNode *parent;
    struct _xmlNode *next;
    struct _xmlNode *prev;
    struct _xmlDoc *doc; /* itself */
    int compression;     /* -1 unset, else 0-9 */
    int standalone;      /* -1 when there is no declaration information */
    struct _xmlDtd *intSubset;
    struct _xmlDtd *extSubset;
    struct _xmlNs *xmlNamespace; /* record for the implicit xml prefix */
    const xmlChar *version;
    const xmlChar *encoding;
    void *ids;  /* ID table */
    void *refs; /* reference table */
    const xmlChar *url;
    int charset; /* always 1 (UTF-8) */
    xmlDict *dict;
    void *psvi;
    int parseFlags;
    int docProperties;
};

/* A document type definition (internal or external subset). */
struct _xmlDtd {
    void *userData;
    xmlElementType type; /* XML_DTD_NODE */
    const xmlChar *name;
    struct _xmlNode *children;
    struct _xmlNode *last;
    struct _xmlDoc *parent;
    struct _xmlNode *next;
    struct _xmlNode *prev;
    struct _xmlDoc *doc;
    void *notations;
    void *elements;
    void *attributes;
    void *entities;
    const xmlChar *externalId;
    const xmlChar *systemId;
    void *paramEntities;
};

/* Callbacks invoked for every new node and every node about to be freed
 * once registration is enabled. */
typedef void (*xmlRegisterNodeFunc)(xmlNodePtr node);
typedef void (*xmlDeregisterNodeFunc)(xmlNodePtr node);

/* The namespace name bound to the implicit prefix xml. */
#define XML_XML_NAMESPACE ((const xmlChar *)"http://www.w3.org/XML/1998/namespace")

/* The names every text, unescaped text and comment node carries.  Text
 * nodes merge only with nodes whose name is the same pointer. */
XMLPUBVAR const xmlChar xmlStringText[];
XMLPUBVAR const xmlChar xmlStringTextNoenc[];
XMLPUBVAR const xmlChar xmlStringComment[];

/* Documents and DTDs. */
XMLPUBFUN xmlDocPtr xmlNewDoc(const xmlChar *version);
XMLPUBFUN void xmlFreeDoc(xmlDocPtr cur);
/* A DTD that becomes doc's external subset (not linked as a child); NULL
 * when doc already has one. */
XMLPUBFUN xmlDtdPtr xmlNewDtd(xmlDocPtr doc, const xmlChar *name, const xmlChar *ExternalID,
                              const xmlChar *SystemID);
/* A DTD that becomes doc's internal subset, linked before the first
 * element child; NULL when doc already has one. */
XMLPUBFUN xmlDtdPtr xmlCreateIntSubset(xmlDocPtr doc, const xmlChar *name,
                                       const xmlChar *ExternalID, const xmlChar *SystemID);
XMLPUBFUN xmlDtdPtr xmlGetIntSubset(const xmlDoc *doc);
XMLPUBFUN void xmlFreeDtd(xmlDtdPtr cur);

/* Namespaces.  xmlNewNs appends to node's declarations; NULL for the
 * implicit xml binding and for a prefix node already declares. */
XMLPUBFUN xmlNsPtr xmlNewNs(xmlNodePtr node, const xmlChar *href, const xmlChar *prefix);
XMLPUBFUN void xmlSetNs(xmlNodePtr node, xmlNsPtr ns);
XMLPUBFUN void xmlFreeNs(xmlNsPtr cur);
XMLPUBFUN void xmlFreeNsList(xmlNsPtr cur);

/* Elements.  The EatName forms take ownership of name. */
XMLPUBFUN xmlNodePtr xmlNewNode(xmlNsPtr ns, const xmlChar *name);
XMLPUBFUN xmlNodePtr xmlNewNodeEatName(xmlNsPtr ns, xmlChar *name);
/* content is parsed for character and entity references. */
XMLPUBFUN xmlNodePtr xmlNewDocNode(xmlDocPtr doc, xmlNsPtr ns, const xmlChar *name,
                                   const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewDocNodeEatName(xmlDocPtr doc, xmlNsPtr ns, xmlChar *name,
                                          const xmlChar *content);
/* content becomes one text node, taken literally. */
XMLPUBFUN xmlNodePtr xmlNewDocRawNode(xmlDocPtr doc, xmlNsPtr ns, const xmlChar *name,
                                      const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewChild(xmlNodePtr parent, xmlNsPtr ns, const xmlChar *name,
                                 const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewTextChild(xmlNodePtr parent, xmlNsPtr ns, const xmlChar *name,
                                     const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewDocFragment(xmlDocPtr doc);

/* Character data, comments, PIs and references. */
XMLPUBFUN xmlNodePtr xmlNewText(const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewDocText(const xmlDoc *doc, const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewTextLen(const xmlChar *content, int len);
XMLPUBFUN xmlNodePtr xmlNewDocTextLen(xmlDocPtr doc, const xmlChar *content, int len);
XMLPUBFUN xmlNodePtr xmlNewComment(const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewDocComment(xmlDocPtr doc, const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewCDataBlock(xmlDocPtr doc, const xmlChar *content, int len);
XMLPUBFUN xmlNodePtr xmlNewPI(const xmlChar *name, const xmlChar *content);
XMLPUBFUN xmlNodePtr xmlNewDocPI(xmlDocPtr doc, const xmlChar *name, const xmlChar *content);
/* name may be written "&name;"; the reference points at doc's declaration
 * of the entity when there is one. */
XMLPUBFUN xmlNodePtr xmlNewReference(const xmlDoc *doc, const xmlChar *name);
XMLPUBFUN xmlNodePtr xmlNewCharRef(xmlDocPtr doc, const xmlChar *name);

/* Attributes.  The value becomes one text node, taken literally, except
 * for xmlNewDocProp, which parses references. */
XMLPUBFUN xmlAttrPtr xmlNewProp(xmlNodePtr node, const xmlChar *name, const xmlChar *value);
XMLPUBFUN xmlAttrPtr xmlNewNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name,
                                  const xmlChar *value);
XMLPUBFUN xmlAttrPtr xmlNewNsPropEatName(xmlNodePtr node, xmlNsPtr ns, xmlChar *name,
                                         const xmlChar *value);
XMLPUBFUN xmlAttrPtr xmlNewDocProp(xmlDocPtr doc, const xmlChar *name, const xmlChar *value);
XMLPUBFUN void xmlFreeProp(xmlAttrPtr cur);
XMLPUBFUN void xmlFreePropList(xmlAttrPtr cur);
/* Unlinks and frees; -1 when attr is not in its parent's attribute list. */
XMLPUBFUN int xmlRemoveProp(xmlAttrPtr cur);

/* Node lists from attribute-value text with character and entity
 * references. */
XMLPUBFUN xmlNodePtr xmlStringGetNodeList(const xmlDoc *doc, const xmlChar *value);
XMLPUBFUN xmlNodePtr xmlStringLenGetNodeList(const xmlDoc *doc, const xmlChar *value, int len);

/* Linking.  Each returns the node that holds the linked content (a text
 * node merged into a neighbour is freed and the neighbour returned), or
 * NULL when the link is refused. */
XMLPUBFUN xmlNodePtr xmlAddChild(xmlNodePtr parent, xmlNodePtr cur);
XMLPUBFUN xmlNodePtr xmlAddChildList(xmlNodePtr parent, xmlNodePtr cur);
XMLPUBFUN xmlNodePtr xmlAddNextSibling(xmlNodePtr cur, xmlNodePtr elem);
XMLPUBFUN xmlNodePtr xmlAddPrevSibling(xmlNodePtr cur, xmlNodePtr elem);
XMLPUBFUN xmlNodePtr xmlAddSibling(xmlNodePtr cur, xmlNodePtr elem);
XMLPUBFUN void xmlUnlinkNode(xmlNodePtr cur);
/* Puts cur in old's place and returns old, unlinked. */
XMLPUBFUN xmlNodePtr xmlReplaceNode(xmlNodePtr old, xmlNodePtr cur);
XMLPUBFUN void xmlSetTreeDoc(xmlNodePtr tree, xmlDocPtr doc);
XMLPUBFUN void xmlSetListDoc(xmlNodePtr list, xmlDocPtr doc);

/* Freeing: a node with its subtree (not its siblings), or a sibling list. */
XMLPUBFUN void xmlFreeNode(xmlNodePtr cur);
XMLPUBFUN void xmlFreeNodeList(xmlNodePtr cur);

/* Compression level for the file writers, 0-9 (-1: not set). */
XMLPUBFUN int xmlGetDocCompressMode(const xmlDoc *doc);
XMLPUBFUN void xmlSetDocCompressMode(xmlDocPtr doc, int mode);
XMLPUBFUN int xmlGetCompressMode(void);
XMLPUBFUN void xmlSetCompressMode(int mode);

/* The calling thread's default buffer scheme (0, 1 or 4). */
XMLPUBFUN void xmlSetBufferAllocationScheme(xmlBufferAllocationScheme scheme);
XMLPUBFUN xmlBufferAllocationScheme xmlGetBufferAllocationScheme(void);

/* ---- Attributes, content and namespace lookup ---- */

/* Attributes.  The Has forms may return a DTD attribute declaration
 * (type XML_ATTRIBUTE_DECL) carrying a default value in place of an
 * attribute; the Get forms return new strings the caller frees. */
XMLPUBFUN xmlAttrPtr xmlHasProp(const xmlNode *node, const xmlChar *name);
XMLPUBFUN xmlAttrPtr xmlHasNsProp(const xmlNode *node, const xmlChar *name,
                                  const xmlChar *nameSpace);
XMLPUBFUN xmlChar *xmlGetProp(const xmlNode *node, const xmlChar *name);
XMLPUBFUN xmlChar *xmlGetNsProp(const xmlNode *node, const xmlChar *name,
                                const xmlChar *nameSpace);
XMLPUBFUN xmlChar *xmlGetNoNsProp(const xmlNode *node, const xmlChar *name);
XMLPUBFUN xmlAttrPtr xmlSetProp(xmlNodePtr node, const xmlChar *name, const xmlChar *value);
XMLPUBFUN xmlAttrPtr xmlSetNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name,
                                  const xmlChar *value);
XMLPUBFUN int xmlUnsetProp(xmlNodePtr node, const xmlChar *name);
XMLPUBFUN int xmlUnsetNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name);

/* Content. */
XMLPUBFUN xmlChar *xmlNodeGetContent(const xmlNode *cur);
XMLPUBFUN int xmlBufGetNodeContent(xmlBufPtr buf, const xmlNode *cur);
XMLPUBFUN int xmlNodeBufGetContent(xmlBufferPtr buffer, const xmlNode *cur);
XMLPUBFUN void xmlNodeSetContent(xmlNodePtr cur, const xmlChar *content);
XMLPUBFUN void xmlNodeSetContentLen(xmlNodePtr cur, const xmlChar *content, int len);
XMLPUBFUN void xmlNodeAddContent(xmlNodePtr cur, const xmlChar *content);
XMLPUBFUN void xmlNodeAddContentLen(xmlNodePtr cur, const xmlChar *content, int len);
XMLPUBFUN int xmlTextConcat(xmlNodePtr node, const xmlChar *content, int len);
XMLPUBFUN xmlNodePtr xmlTextMerge(xmlNodePtr first, xmlNodePtr second);
XMLPUBFUN xmlChar *xmlNodeListGetString(xmlDocPtr doc, const xmlNode *list, int inLine);
XMLPUBFUN xmlChar *xmlNodeListGetRawString(const xmlDoc *doc, const xmlNode *list, int inLine);
XMLPUBFUN int xmlNodeIsText(const xmlNode *node);
XMLPUBFUN int xmlIsBlankNode(const xmlNode *node);
XMLPUBFUN void xmlNodeSetName(xmlNodePtr cur, const xmlChar *name);
XMLPUBFUN xmlNodePtr xmlGetLastChild(const xmlNode *parent);

/* Namespaces in scope.  xmlGetNsList returns a NULL-terminated array the
 * caller frees (the records stay where they are). */
XMLPUBFUN xmlNsPtr xmlSearchNs(xmlDocPtr doc, xmlNodePtr node, const xmlChar *nameSpace);
XMLPUBFUN xmlNsPtr xmlSearchNsByHref(xmlDocPtr doc, xmlNodePtr node, const xmlChar *href);
XMLPUBFUN xmlNsPtr *xmlGetNsList(const xmlDoc *doc, const xmlNode *node);

/* The inherited xml:lang, xml:space and xml:base. */
XMLPUBFUN xmlChar *xmlNodeGetLang(const xmlNode *cur);
XMLPUBFUN void xmlNodeSetLang(xmlNodePtr cur, const xmlChar *lang);
XMLPUBFUN int xmlNodeGetSpacePreserve(const xmlNode *cur);
XMLPUBFUN void xmlNodeSetSpacePreserve(xmlNodePtr cur, int val);
XMLPUBFUN xmlChar *xmlNodeGetBase(const xmlDoc *doc, const xmlNode *cur);
XMLPUBFUN void xmlNodeSetBase(xmlNodePtr cur, const xmlChar *uri);

/* Element navigation. */
XMLPUBFUN xmlNodePtr xmlDocGetRootElement(const xmlDoc *doc);
XMLPUBFUN xmlNodePtr xmlDocSetRootElement(xmlDocPtr doc, xmlNodePtr root);
XMLPUBFUN unsigned long xmlChildElementCount(xmlNodePtr parent);
XMLPUBFUN xmlNodePtr xmlFirstElementChild(xmlNodePtr parent);
XMLPUBFUN xmlNodePtr xmlLastElementChild(xmlNodePtr parent);
XMLPUBFUN xmlNodePtr xmlNextElementSibling(xmlNodePtr node);
XMLPUBFUN xmlNodePtr xmlPreviousElementSibling(xmlNodePtr node);

/* Paths, line numbers and qualified names. */
XMLPUBFUN xmlChar *xmlGetNodePath(const xmlNode *node);
XMLPUBFUN long xmlGetLineNo(const xmlNode *node);
XMLPUBFUN xmlChar *xmlBuildQName(const xmlChar *ncname, const xmlChar *prefix, xmlChar *memory,
                                 int len);
XMLPUBFUN xmlChar *xmlSplitQName2(const xmlChar *name, xmlChar **prefix);
XMLPUBFUN const xmlChar *xmlSplitQName3(const xmlChar *name, int *len);
XMLPUBFUN int xmlValidateNCName(const xmlChar *value, int space);
XMLPUBFUN int xmlValidateQName(const xmlChar *value, int space);
XMLPUBFUN int xmlValidateName(const xmlChar *value, int space);
XMLPUBFUN int xmlValidateNMToken(const xmlChar *value, int space);

/* ---- Copying and namespace reconciliation ---- */

/* extended: 0 the node alone, 1 with attributes, namespaces and all
 * descendants, 2 with attributes and namespaces but no children. */
XMLPUBFUN xmlNodePtr xmlCopyNode(xmlNodePtr node, int extended);
XMLPUBFUN xmlNodePtr xmlDocCopyNode(xmlNodePtr node, xmlDocPtr doc, int extended);
XMLPUBFUN xmlNodePtr xmlCopyNodeList(xmlNodePtr node);
XMLPUBFUN xmlNodePtr xmlDocCopyNodeList(xmlDocPtr doc, xmlNodePtr node);
XMLPUBFUN xmlAttrPtr xmlCopyProp(xmlNodePtr target, xmlAttrPtr cur);
XMLPUBFUN xmlAttrPtr xmlCopyPropList(xmlNodePtr target, xmlAttrPtr cur);
XMLPUBFUN xmlNsPtr xmlCopyNamespace(xmlNsPtr cur);
XMLPUBFUN xmlNsPtr xmlCopyNamespaceList(xmlNsPtr cur);
XMLPUBFUN xmlDtdPtr xmlCopyDtd(xmlDtdPtr dtd);
XMLPUBFUN xmlDocPtr xmlCopyDoc(xmlDocPtr doc, int recursive);
XMLPUBFUN int xmlReconciliateNs(xmlDocPtr doc, xmlNodePtr tree);

/* DOM-wrapper functions: adopt, clone and detach subtrees across
 * documents with a context. */
typedef struct _xmlDOMWrapCtxt xmlDOMWrapCtxt;
typedef xmlDOMWrapCtxt *xmlDOMWrapCtxtPtr;
typedef xmlNsPtr (*xmlDOMWrapAcquireNsFunction)(xmlDOMWrapCtxtPtr ctxt, xmlNodePtr node,
                                                const xmlChar *nsName, const xmlChar *nsPrefix);
struct _xmlDOMWrapCtxt {
    void *userData;
    int type;
    void *namespaceMap;
    xmlDOMWrapAcquireNsFunction getNsForNodeFunc;
};
XMLPUBFUN xmlDOMWrapCtxtPtr xmlDOMWrapNewCtxt(void);
XMLPUBFUN void xmlDOMWrapFreeCtxt(xmlDOMWrapCtxtPtr ctxt);
XMLPUBFUN int xmlDOMWrapRemoveNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr node,
                                   int options);
XMLPUBFUN int xmlDOMWrapReconcileNamespaces(xmlDOMWrapCtxtPtr ctxt, xmlNodePtr elem, int options);
XMLPUBFUN int xmlDOMWrapAdoptNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr sourceDoc, xmlNodePtr node,
                                  xmlDocPtr destDoc, xmlNodePtr destParent, int options);
XMLPUBFUN int xmlDOMWrapCloneNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr sourceDoc, xmlNodePtr node,
                                  xmlNodePtr *clonedNode, xmlDocPtr destDoc, xmlNodePtr destParent,
                                  int deep, int options);

OSTREL_END_DECLS

#endif /* OSTREL_TREE_H */
