/** @file
 * The document tree: records, construction, linking, freeing, attribute
 * and content access, namespace lookup and copying.  Every tree record
 * begins with the same nine fields (userData, type, name, children, last,
 * parent, next, prev, doc) so that any of them can be handled as a node;
 * callers read the fields directly.  A tree is used by one thread at a
 * time. */
#ifndef OSTREL_TREE_H
#define OSTREL_TREE_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>

OSTREL_BEGIN_DECLS

/** The type field of every tree record. */
typedef enum {
    XML_ELEMENT_NODE = 1,        /**< element (xmlNode) */
    XML_ATTRIBUTE_NODE = 2,      /**< attribute (xmlAttr) */
    XML_TEXT_NODE = 3,           /**< text (xmlNode) */
    XML_CDATA_SECTION_NODE = 4,  /**< CDATA section (xmlNode) */
    XML_ENTITY_REF_NODE = 5,     /**< entity reference (xmlNode) */
    XML_ENTITY_NODE = 6,         /**< reserved; never created */
    XML_PI_NODE = 7,             /**< processing instruction (xmlNode) */
    XML_COMMENT_NODE = 8,        /**< comment (xmlNode) */
    XML_DOCUMENT_NODE = 9,       /**< XML document (xmlDoc) */
    XML_DOCUMENT_TYPE_NODE = 10, /**< reserved; never created */
    XML_DOCUMENT_FRAG_NODE = 11, /**< document fragment (xmlNode) */
    XML_NOTATION_NODE = 12,      /**< reserved; never created */
    XML_HTML_DOCUMENT_NODE = 13, /**< document built by the HTML parser (xmlDoc) */
    XML_DTD_NODE = 14,           /**< internal or external subset (xmlDtd) */
    XML_ELEMENT_DECL = 15,       /**< element declaration (xmlElement) */
    XML_ATTRIBUTE_DECL = 16,     /**< attribute declaration (xmlAttribute) */
    XML_ENTITY_DECL = 17,        /**< entity declaration (xmlEntity) */
    XML_NAMESPACE_DECL = 18,     /**< namespace record (xmlNs) */
    XML_XINCLUDE_START = 19,     /**< marks the start of an XInclude inclusion */
    XML_XINCLUDE_END = 20        /**< marks the end of an XInclude inclusion */
} xmlElementType;

/** The type field of a namespace record (always XML_NAMESPACE_DECL). */
typedef xmlElementType xmlNsType;

/** A namespace record: not a node, its own layout.  Its strings are owned
 * by the record. */
struct _xmlNs {
    struct _xmlNs *next;   /**< next record of the list */
    xmlNsType type;        /**< always XML_NAMESPACE_DECL */
    const xmlChar *href;   /**< the namespace name */
    const xmlChar *prefix; /**< NULL for the default namespace */
    void *userData;        /**< free for applications */
    struct _xmlDoc *context; /**< the document (XPath uses it) */
};

/** Elements, text, CDATA, entity references, PIs, comments, fragments and
 * XInclude markers.  Names may live in the document's dictionary. */
struct _xmlNode {
    void *userData;             /**< free for applications */
    xmlElementType type;        /**< the node type */
    const xmlChar *name;        /**< element name, PI target, entity name; xmlStringText for text */
    struct _xmlNode *children;  /**< first child */
    struct _xmlNode *last;      /**< last child */
    struct _xmlNode *parent;    /**< parent node, NULL when unlinked */
    struct _xmlNode *next;      /**< next sibling */
    struct _xmlNode *prev;      /**< previous sibling */
    struct _xmlDoc *doc;        /**< owning document, or NULL */
    xmlNs *ns;                /**< namespace of an element */
    xmlChar *content;         /**< text of text, CDATA, comment and PI nodes */
    struct _xmlAttr *properties; /**< first attribute of an element */
    xmlNs *nsDefs;            /**< namespaces declared on an element */
    void *psvi;               /**< for validators */
    unsigned short line;      /**< line number; 65535: did not fit (use xmlGetLineNo) */
    unsigned short extra;     /**< free for the parser and XPath */
};

/** An attribute of an element; its children hold the value as text and
 * entity-reference nodes. */
struct _xmlAttr {
    void *userData;            /**< free for applications */
    xmlElementType type; /**< XML_ATTRIBUTE_NODE */
    const xmlChar *name;       /**< local name */
    struct _xmlNode *children; /**< first node of the value */
    struct _xmlNode *last;     /**< last node of the value */
    struct _xmlNode *parent; /**< the owning element */
    struct _xmlAttr *next;     /**< next attribute of the element */
    struct _xmlAttr *prev;     /**< previous attribute of the element */
    struct _xmlDoc *doc;       /**< owning document, or NULL */
    xmlNs *ns;                 /**< namespace, or NULL */
    int attrType; /**< 0, or a DTD attribute type; 2 marks a registered ID */
    void *psvi;                /**< for validators */
};

/** @name Document properties
 * Bits of docProperties.  The parser sets the first four on the documents
 * it returns; XML_DOC_USER_BUILT marks a document built through xmlNewDoc;
 * XML_DOC_INTERNAL marks the parser's own temporary documents;
 * XML_DOC_HTML a document the HTML parser built.
 * @{ */
#define XML_DOC_WELL_FORMED 1    /**< the document is well-formed */
#define XML_DOC_NS_VALID 2       /**< namespace-well-formed */
#define XML_DOC_OLD_NAME_RULES 4 /**< parsed with the old (fourth edition) name rules */
#define XML_DOC_DTD_VALID 8      /**< passed DTD validation while parsing */
#define XML_DOC_USER_BUILT 32    /**< built through xmlNewDoc */
#define XML_DOC_INTERNAL 64      /**< a parser-internal temporary document */
#define XML_DOC_HTML 128         /**< built by the HTML parser */
/** @} */

/** A document (XML or HTML).  It owns every node reachable from it. */
struct _xmlDoc {
    void *userData;            /**< free for applications */
    xmlElementType type; /**< XML_DOCUMENT_NODE or XML_HTML_DOCUMENT_NODE */
    char *name;                /**< unused by the library */
    struct _xmlNode *children; /**< first top-level node */
    struct _xmlNode *last;     /**< last top-level node */
    struct _xmlNode *parent;   /**< always NULL */
    struct _xmlNode *next;     /**< unused */
    struct _xmlNode *prev;     /**< unused */
    struct _xmlDoc *doc; /**< itself */
    int compression;     /**< -1 unset, else 0-9 */
    int standalone;      /**< -1 when there is no declaration information */
    struct _xmlDtd *intSubset; /**< internal subset, or NULL */
    struct _xmlDtd *extSubset; /**< external subset, or NULL */
    struct _xmlNs *xmlNamespace; /**< record for the implicit xml prefix */
    const xmlChar *version;    /**< XML version, e.g. "1.0" */
    const xmlChar *encoding;   /**< declared encoding, or NULL */
    void *ids;  /**< ID table */
    void *refs; /**< reference table */
    const xmlChar *url;        /**< where the document came from, or NULL */
    int charset; /**< always 1 (UTF-8) */
    xmlDict *dict;             /**< dictionary holding the names, or NULL */
    void *psvi;                /**< for validators */
    int parseFlags;            /**< the parser options used */
    int docProperties;         /**< XML_DOC_* bits */
};

/** A document type definition (internal or external subset).  Its
 * declaration tables are owned by the DTD. */
struct _xmlDtd {
    void *userData;            /**< free for applications */
    xmlElementType type; /**< XML_DTD_NODE */
    const xmlChar *name;       /**< root element name */
    struct _xmlNode *children; /**< first declaration, comment or PI */
    struct _xmlNode *last;     /**< last child */
    struct _xmlDoc *parent;    /**< the document */
    struct _xmlNode *next;     /**< next sibling in the document */
    struct _xmlNode *prev;     /**< previous sibling in the document */
    struct _xmlDoc *doc;       /**< the document */
    void *notations;           /**< notation table */
    void *elements;            /**< element declaration table */
    void *attributes;          /**< attribute declaration table */
    void *entities;            /**< general entity table */
    const xmlChar *externalId; /**< public identifier, or NULL */
    const xmlChar *systemId;   /**< system identifier, or NULL */
    void *paramEntities;       /**< parameter entity table */
};

/** Called with every new node once registration is enabled. */
typedef void (*xmlRegisterNodeFunc)(xmlNodePtr node);
/** Called with every node about to be freed once registration is enabled. */
typedef void (*xmlDeregisterNodeFunc)(xmlNodePtr node);

/** The namespace name bound to the implicit prefix xml. */
#define XML_XML_NAMESPACE ((const xmlChar *)"http://www.w3.org/XML/1998/namespace")

/** "text", the name of every text node.  Text nodes merge only with nodes
 * whose name is the same pointer. */
OSTREL_PUBVAR const xmlChar xmlStringText[];
/** "textnoenc", the name of a text node the serializer writes unescaped. */
OSTREL_PUBVAR const xmlChar xmlStringTextNoenc[];
/** "comment", the name of every comment node. */
OSTREL_PUBVAR const xmlChar xmlStringComment[];

/** A new empty document with version (NULL: "1.0").  The caller frees it
 * with xmlFreeDoc; NULL on allocation failure. */
OSTREL_PUBFUN xmlDocPtr xmlNewDoc(const xmlChar *version);
/** Frees a document with everything it owns (nodes, DTDs, ID tables) and
 * drops its dictionary reference. */
OSTREL_PUBFUN void xmlFreeDoc(xmlDocPtr cur);
/** A DTD that becomes doc's external subset (not linked as a child).
 * Owned by doc when doc is given; NULL when doc already has one or on
 * allocation failure. */
OSTREL_PUBFUN xmlDtdPtr xmlNewDtd(xmlDocPtr doc, const xmlChar *name, const xmlChar *ExternalID,
                              const xmlChar *SystemID);
/** A DTD that becomes doc's internal subset, linked before the first
 * element child.  Owned by doc; NULL when doc already has one or on
 * allocation failure. */
OSTREL_PUBFUN xmlDtdPtr xmlCreateIntSubset(xmlDocPtr doc, const xmlChar *name,
                                       const xmlChar *ExternalID, const xmlChar *SystemID);
/** doc's internal subset (owned by doc), NULL if it has none. */
OSTREL_PUBFUN xmlDtdPtr xmlGetIntSubset(const xmlDoc *doc);
/** Frees a DTD with its declaration tables; unlink it first. */
OSTREL_PUBFUN void xmlFreeDtd(xmlDtdPtr cur);

/** A namespace record appended to node's declarations (owned by node), or
 * free-standing when node is NULL (the caller frees it with xmlFreeNs).
 * NULL for the implicit xml binding, for a prefix node already declares,
 * for a non-element node and on allocation failure. */
OSTREL_PUBFUN xmlNsPtr xmlNewNs(xmlNodePtr node, const xmlChar *href, const xmlChar *prefix);
/** Sets the namespace of an element or attribute; other nodes unchanged. */
OSTREL_PUBFUN void xmlSetNs(xmlNodePtr node, xmlNsPtr ns);
/** Frees one namespace record (xmlFreeNsList: the whole list). @{ */
OSTREL_PUBFUN void xmlFreeNs(xmlNsPtr cur);
OSTREL_PUBFUN void xmlFreeNsList(xmlNsPtr cur);
/** @} */

/** A new element without document, copying name (xmlNewNodeEatName takes
 * ownership of name).  The caller links or frees it; NULL for a NULL name
 * or on allocation failure. @{ */
OSTREL_PUBFUN xmlNodePtr xmlNewNode(xmlNsPtr ns, const xmlChar *name);
OSTREL_PUBFUN xmlNodePtr xmlNewNodeEatName(xmlNsPtr ns, xmlChar *name);
/** @} */
/** A new element of doc, name interned in doc's dictionary; content, if
 * given, is parsed for character and entity references and becomes the
 * children.  The EatName form takes ownership of name.  NULL on failure. @{ */
OSTREL_PUBFUN xmlNodePtr xmlNewDocNode(xmlDocPtr doc, xmlNsPtr ns, const xmlChar *name,
                                   const xmlChar *content);
OSTREL_PUBFUN xmlNodePtr xmlNewDocNodeEatName(xmlDocPtr doc, xmlNsPtr ns, xmlChar *name,
                                          const xmlChar *content);
/** @} */
/** As xmlNewDocNode, but content becomes one text node, taken literally. */
OSTREL_PUBFUN xmlNodePtr xmlNewDocRawNode(xmlDocPtr doc, xmlNsPtr ns, const xmlChar *name,
                                      const xmlChar *content);
/** A new element appended as the last child of parent (an element,
 * document or fragment); a NULL ns means parent's namespace.  content is
 * parsed for references (xmlNewTextChild: taken literally).  Owned by the
 * parent's document; NULL on refusal or failure. @{ */
OSTREL_PUBFUN xmlNodePtr xmlNewChild(xmlNodePtr parent, xmlNsPtr ns, const xmlChar *name,
                                 const xmlChar *content);
OSTREL_PUBFUN xmlNodePtr xmlNewTextChild(xmlNodePtr parent, xmlNsPtr ns, const xmlChar *name,
                                     const xmlChar *content);
/** @} */
/** A new document fragment of doc, unlinked; NULL on failure. */
OSTREL_PUBFUN xmlNodePtr xmlNewDocFragment(xmlDocPtr doc);

/** New unlinked text nodes holding a copy of content (the Len forms copy
 * len bytes).  The caller links or frees them; NULL on allocation failure. @{ */
OSTREL_PUBFUN xmlNodePtr xmlNewText(const xmlChar *content);
OSTREL_PUBFUN xmlNodePtr xmlNewDocText(const xmlDoc *doc, const xmlChar *content);
OSTREL_PUBFUN xmlNodePtr xmlNewTextLen(const xmlChar *content, int len);
OSTREL_PUBFUN xmlNodePtr xmlNewDocTextLen(xmlDocPtr doc, const xmlChar *content, int len);
/** @} */
/** New unlinked comment nodes holding a copy of content; NULL on failure. @{ */
OSTREL_PUBFUN xmlNodePtr xmlNewComment(const xmlChar *content);
OSTREL_PUBFUN xmlNodePtr xmlNewDocComment(xmlDocPtr doc, const xmlChar *content);
/** @} */
/** A new unlinked CDATA section holding len bytes of content; NULL on
 * failure. */
OSTREL_PUBFUN xmlNodePtr xmlNewCDataBlock(xmlDocPtr doc, const xmlChar *content, int len);
/** New unlinked processing instructions with target name and a copy of
 * content; NULL for a NULL name or on failure. @{ */
OSTREL_PUBFUN xmlNodePtr xmlNewPI(const xmlChar *name, const xmlChar *content);
OSTREL_PUBFUN xmlNodePtr xmlNewDocPI(xmlDocPtr doc, const xmlChar *name, const xmlChar *content);
/** @} */
/** A new unlinked entity reference; name may be written "&name;".  The
 * node points at doc's declaration of the entity when there is one (it
 * does not own it).  NULL on failure. */
OSTREL_PUBFUN xmlNodePtr xmlNewReference(const xmlDoc *doc, const xmlChar *name);
/** A new unlinked reference node standing for a character reference such
 * as "&#38;" (no entity lookup); NULL on failure. */
OSTREL_PUBFUN xmlNodePtr xmlNewCharRef(xmlDocPtr doc, const xmlChar *name);

/** New attributes appended to node's attribute list (no check for an
 * existing one of the same name), owned by node; the value becomes one
 * text node, taken literally.  xmlNewDocProp makes a parentless attribute
 * of doc and parses references in value.  The EatName form takes ownership
 * of name.  NULL for a NULL name, a non-element node or on failure. @{ */
OSTREL_PUBFUN xmlAttrPtr xmlNewProp(xmlNodePtr node, const xmlChar *name, const xmlChar *value);
OSTREL_PUBFUN xmlAttrPtr xmlNewNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name,
                                  const xmlChar *value);
OSTREL_PUBFUN xmlAttrPtr xmlNewNsPropEatName(xmlNodePtr node, xmlNsPtr ns, xmlChar *name,
                                         const xmlChar *value);
OSTREL_PUBFUN xmlAttrPtr xmlNewDocProp(xmlDocPtr doc, const xmlChar *name, const xmlChar *value);
/** @} */
/** Frees an unlinked attribute (xmlFreePropList: it and its following
 * siblings), dropping it from the ID table when it is an ID. @{ */
OSTREL_PUBFUN void xmlFreeProp(xmlAttrPtr cur);
OSTREL_PUBFUN void xmlFreePropList(xmlAttrPtr cur);
/** @} */
/** Unlinks and frees an attribute; 0, or -1 when it is not in its
 * parent's attribute list. */
OSTREL_PUBFUN int xmlRemoveProp(xmlAttrPtr cur);

/** Node lists (text and entity-reference nodes of doc) parsed from
 * attribute-value text with character and entity references.  The caller
 * frees the list with xmlFreeNodeList.  xmlStringGetNodeList returns NULL
 * for an empty value or an unterminated reference; the Len form returns
 * one empty text node for an empty value. @{ */
OSTREL_PUBFUN xmlNodePtr xmlStringGetNodeList(const xmlDoc *doc, const xmlChar *value);
OSTREL_PUBFUN xmlNodePtr xmlStringLenGetNodeList(const xmlDoc *doc, const xmlChar *value, int len);
/** @} */

/** Links a node as the last child (xmlAddChild), a list of children, or a
 * sibling after, before or at the end of cur's siblings.  Each returns the
 * node that holds the linked content (a text node merged into a neighbour
 * is freed and the neighbour returned), or NULL when the link is refused
 * (namespace records, self-links, type mismatches).  An attribute added to
 * an element replaces one of the same name and namespace.  xmlAddChildList
 * returns the last node of the list. @{ */
OSTREL_PUBFUN xmlNodePtr xmlAddChild(xmlNodePtr parent, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlAddChildList(xmlNodePtr parent, xmlNodePtr cur);
OSTREL_PUBFUN xmlNodePtr xmlAddNextSibling(xmlNodePtr cur, xmlNodePtr elem);
OSTREL_PUBFUN xmlNodePtr xmlAddPrevSibling(xmlNodePtr cur, xmlNodePtr elem);
OSTREL_PUBFUN xmlNodePtr xmlAddSibling(xmlNodePtr cur, xmlNodePtr elem);
/** @} */
/** Removes cur from its parent and siblings (a DTD also from its
 * document's subset fields); the caller then owns it. */
OSTREL_PUBFUN void xmlUnlinkNode(xmlNodePtr cur);
/** Puts cur in old's place and returns old, unlinked (the caller frees
 * it); NULL when old has no parent or equals cur. */
OSTREL_PUBFUN xmlNodePtr xmlReplaceNode(xmlNodePtr old, xmlNodePtr cur);
/** Moves a subtree (xmlSetListDoc: every node of a sibling list) to doc,
 * re-interning names and moving IDs. @{ */
OSTREL_PUBFUN void xmlSetTreeDoc(xmlNodePtr tree, xmlDocPtr doc);
OSTREL_PUBFUN void xmlSetListDoc(xmlNodePtr list, xmlDocPtr doc);
/** @} */

/** Frees a node with its subtree, not its siblings; unlink it first. */
OSTREL_PUBFUN void xmlFreeNode(xmlNodePtr cur);
/** Frees cur, its following siblings and their subtrees, without deep
 * recursion. */
OSTREL_PUBFUN void xmlFreeNodeList(xmlNodePtr cur);

/** A document's compression level for the file writers, 0-9; -1 when not
 * set or doc is NULL.  The setter clamps mode to 0-9. @{ */
OSTREL_PUBFUN int xmlGetDocCompressMode(const xmlDoc *doc);
OSTREL_PUBFUN void xmlSetDocCompressMode(xmlDocPtr doc, int mode);
/** @} */
/** The process-wide default compression level, clamped to 0-9. @{ */
OSTREL_PUBFUN int xmlGetCompressMode(void);
OSTREL_PUBFUN void xmlSetCompressMode(int mode);
/** @} */

/** The calling thread's default buffer scheme (0, 1 or 4; other values
 * are ignored). @{ */
OSTREL_PUBFUN void xmlSetBufferAllocationScheme(xmlBufferAllocationScheme scheme);
OSTREL_PUBFUN xmlBufferAllocationScheme xmlGetBufferAllocationScheme(void);
/** @} */

/* ---- Attributes, content and namespace lookup ---- */

/** Looks up an attribute.  The Has forms return the attribute, owned by node, or a DTD attribute
 * declaration (type XML_ATTRIBUTE_DECL) carrying a default value; NULL
 * when there is neither.  The Get forms return the value as a new string
 * the caller frees with xmlFree, or NULL.  xmlHasProp and xmlGetProp match
 * the name in any namespace, xmlGetNoNsProp only without namespace, and
 * the Ns forms in the namespace named nameSpace. @{ */
OSTREL_PUBFUN xmlAttrPtr xmlHasProp(const xmlNode *node, const xmlChar *name);
OSTREL_PUBFUN xmlAttrPtr xmlHasNsProp(const xmlNode *node, const xmlChar *name,
                                  const xmlChar *nameSpace);
OSTREL_PUBFUN xmlChar *xmlGetProp(const xmlNode *node, const xmlChar *name);
OSTREL_PUBFUN xmlChar *xmlGetNsProp(const xmlNode *node, const xmlChar *name,
                                const xmlChar *nameSpace);
OSTREL_PUBFUN xmlChar *xmlGetNoNsProp(const xmlNode *node, const xmlChar *name);
/** @} */
/** Sets (creating or replacing) an attribute; the value is taken
 * literally.  xmlSetProp resolves a "prefix:name" through the namespaces
 * in scope.  Returns the attribute, owned by node; NULL on failure. @{ */
OSTREL_PUBFUN xmlAttrPtr xmlSetProp(xmlNodePtr node, const xmlChar *name, const xmlChar *value);
OSTREL_PUBFUN xmlAttrPtr xmlSetNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name,
                                  const xmlChar *value);
/** @} */
/** Removes and frees the attribute without namespace (xmlUnsetNsProp: in
 * ns's namespace); 0, or -1 when there is none. @{ */
OSTREL_PUBFUN int xmlUnsetProp(xmlNodePtr node, const xmlChar *name);
OSTREL_PUBFUN int xmlUnsetNsProp(xmlNodePtr node, xmlNsPtr ns, const xmlChar *name);
/** @} */

/** The text of a node: an element's or fragment's concatenated subtree
 * text, an attribute's value, the content of text, CDATA, PI and comment
 * nodes.  The caller frees it with xmlFree; NULL when there is none. */
OSTREL_PUBFUN xmlChar *xmlNodeGetContent(const xmlNode *cur);
/** Appends the text xmlNodeGetContent would return to a buffer; 0, or -1
 * for NULL arguments or an undeclared entity. @{ */
OSTREL_PUBFUN int xmlBufGetNodeContent(xmlBufPtr buf, const xmlNode *cur);
OSTREL_PUBFUN int xmlNodeBufGetContent(xmlBufferPtr buffer, const xmlNode *cur);
/** @} */
/** Replaces a node's content with a copy of content (the Len form: len
 * bytes); for an element, attribute or fragment the children are replaced
 * by content parsed for references. @{ */
OSTREL_PUBFUN void xmlNodeSetContent(xmlNodePtr cur, const xmlChar *content);
OSTREL_PUBFUN void xmlNodeSetContentLen(xmlNodePtr cur, const xmlChar *content, int len);
/** @} */
/** Appends content (the Len form: len bytes) to a character-data node, or
 * as a text child (merged with a trailing one) to an element or fragment. @{ */
OSTREL_PUBFUN void xmlNodeAddContent(xmlNodePtr cur, const xmlChar *content);
OSTREL_PUBFUN void xmlNodeAddContentLen(xmlNodePtr cur, const xmlChar *content, int len);
/** @} */
/** Appends len bytes to a text, CDATA, PI or comment node; 0, or -1 for
 * other nodes or on allocation failure. */
OSTREL_PUBFUN int xmlTextConcat(xmlNodePtr node, const xmlChar *content, int len);
/** Merges second into first when both are text nodes of the same kind,
 * freeing second; returns first (second when first is NULL). */
OSTREL_PUBFUN xmlNodePtr xmlTextMerge(xmlNodePtr first, xmlNodePtr second);
/** The text of a node list: with inLine, entity references are expanded;
 * without, text is escaped and references are written "&name;" (the Raw
 * form escapes as xmlEncodeSpecialChars does).  The caller frees the result with
 * xmlFree; NULL for an empty result. @{ */
OSTREL_PUBFUN xmlChar *xmlNodeListGetString(xmlDocPtr doc, const xmlNode *list, int inLine);
OSTREL_PUBFUN xmlChar *xmlNodeListGetRawString(const xmlDoc *doc, const xmlNode *list, int inLine);
/** @} */
/** 1 for a text node, else 0. */
OSTREL_PUBFUN int xmlNodeIsText(const xmlNode *node);
/** 1 for a text or CDATA node holding only white space (or nothing), else 0. */
OSTREL_PUBFUN int xmlIsBlankNode(const xmlNode *node);
/** Renames an element, attribute, PI, entity reference or declaration,
 * interning the name in the document's dictionary. */
OSTREL_PUBFUN void xmlNodeSetName(xmlNodePtr cur, const xmlChar *name);
/** The last child of parent (owned by its document), or NULL. */
OSTREL_PUBFUN xmlNodePtr xmlGetLastChild(const xmlNode *parent);

/** The namespace record in scope at node for a prefix (NULL: the default
 * namespace), or NULL.  Prefix "xml" always yields a record, created on
 * first use.  Owned by the declaring element or the document. */
OSTREL_PUBFUN xmlNsPtr xmlSearchNs(xmlDocPtr doc, xmlNodePtr node, const xmlChar *nameSpace);
/** The namespace record in scope at node whose namespace name is href,
 * skipping declarations whose prefix is redeclared in between; NULL when
 * there is none. */
OSTREL_PUBFUN xmlNsPtr xmlSearchNsByHref(xmlDocPtr doc, xmlNodePtr node, const xmlChar *href);
/** Every namespace record in scope at node, nearest first, one per
 * prefix, as a NULL-terminated array.  The caller frees the array (not the
 * records) with xmlFree; NULL when there are none or on failure. */
OSTREL_PUBFUN xmlNsPtr *xmlGetNsList(const xmlDoc *doc, const xmlNode *node);

/** The inherited xml:lang value; the caller frees it with xmlFree, NULL
 * when none is in effect. */
OSTREL_PUBFUN xmlChar *xmlNodeGetLang(const xmlNode *cur);
/** Sets xml:lang on an element. */
OSTREL_PUBFUN void xmlNodeSetLang(xmlNodePtr cur, const xmlChar *lang);
/** The inherited xml:space: 1 for "preserve", 0 for "default", -1 when
 * none is in effect or cur is not an element. */
OSTREL_PUBFUN int xmlNodeGetSpacePreserve(const xmlNode *cur);
/** Sets xml:space on an element: 0 "default", 1 "preserve". */
OSTREL_PUBFUN void xmlNodeSetSpacePreserve(xmlNodePtr cur, int val);
/** The base URI in effect at cur (xml:base values resolved against the
 * document URL; for HTML the base element).  The caller frees it with
 * xmlFree; NULL when unknown. */
OSTREL_PUBFUN xmlChar *xmlNodeGetBase(const xmlDoc *doc, const xmlNode *cur);
/** Sets xml:base on an element, or the URL of a document. */
OSTREL_PUBFUN void xmlNodeSetBase(xmlNodePtr cur, const xmlChar *uri);

/** The first element child of doc (owned by doc), or NULL. */
OSTREL_PUBFUN xmlNodePtr xmlDocGetRootElement(const xmlDoc *doc);
/** Makes root the root element of doc.  Returns the old root, unlinked,
 * which the caller frees; NULL when there was none. */
OSTREL_PUBFUN xmlNodePtr xmlDocSetRootElement(xmlDocPtr doc, xmlNodePtr root);
/** The number of element children of parent; 0 for nodes that have none. */
OSTREL_PUBFUN unsigned long xmlChildElementCount(xmlNodePtr parent);
/** The first / last element child, next / previous element sibling
 * (owned by the document), or NULL. @{ */
OSTREL_PUBFUN xmlNodePtr xmlFirstElementChild(xmlNodePtr parent);
OSTREL_PUBFUN xmlNodePtr xmlLastElementChild(xmlNodePtr parent);
OSTREL_PUBFUN xmlNodePtr xmlNextElementSibling(xmlNodePtr node);
OSTREL_PUBFUN xmlNodePtr xmlPreviousElementSibling(xmlNodePtr node);
/** @} */

/** A path expression locating node, such as "/a/b[2]".  The caller frees
 * it with xmlFree; NULL for unsupported nodes or on failure. */
OSTREL_PUBFUN xmlChar *xmlGetNodePath(const xmlNode *node);
/** The line number of node, looking at neighbours when it was not
 * recorded; -1 when none is known. */
OSTREL_PUBFUN long xmlGetLineNo(const xmlNode *node);
/** "prefix:ncname", written into memory when len bytes suffice, else in a
 * new block; ncname itself when prefix is NULL.  The caller frees the
 * result with xmlFree when it is neither ncname nor memory.  NULL on
 * failure. */
OSTREL_PUBFUN xmlChar *xmlBuildQName(const xmlChar *ncname, const xmlChar *prefix, xmlChar *memory,
                                 int len);
/** Splits a QName at its first colon: returns the local part and stores
 * the prefix in *prefix, both new strings the caller frees with xmlFree.
 * NULL (and *prefix NULL) when there is no prefix. */
OSTREL_PUBFUN xmlChar *xmlSplitQName2(const xmlChar *name, xmlChar **prefix);
/** The local part of a QName, pointing into name, with the prefix length
 * in *len; NULL when there is no prefix.  Allocates nothing. */
OSTREL_PUBFUN const xmlChar *xmlSplitQName3(const xmlChar *name, int *len);
/** Tests value against the NCName, QName, Name or Nmtoken production: 0
 * when it matches, 1 when not, -1 for NULL.
 * @param space non-zero to allow surrounding white space @{ */
OSTREL_PUBFUN int xmlValidateNCName(const xmlChar *value, int space);
OSTREL_PUBFUN int xmlValidateQName(const xmlChar *value, int space);
OSTREL_PUBFUN int xmlValidateName(const xmlChar *value, int space);
OSTREL_PUBFUN int xmlValidateNMToken(const xmlChar *value, int space);
/** @} */

/* ---- Copying and namespace reconciliation ---- */

/** A copy of node, without document (xmlDocCopyNode: belonging to doc).
 * The caller links or frees it; NULL on failure.
 * @param extended 0 the node alone, 1 with attributes, namespaces and all
 *        descendants, 2 with attributes and namespaces but no children @{ */
OSTREL_PUBFUN xmlNodePtr xmlCopyNode(xmlNodePtr node, int extended);
OSTREL_PUBFUN xmlNodePtr xmlDocCopyNode(xmlNodePtr node, xmlDocPtr doc, int extended);
/** @} */
/** A deep copy of node and its following siblings; the caller frees it
 * with xmlFreeNodeList; NULL on failure. @{ */
OSTREL_PUBFUN xmlNodePtr xmlCopyNodeList(xmlNodePtr node);
OSTREL_PUBFUN xmlNodePtr xmlDocCopyNodeList(xmlDocPtr doc, xmlNodePtr node);
/** @} */
/** A copy of an attribute (xmlCopyPropList: of a list) for the element
 * target, not linked to it, or free-standing when target is NULL.  NULL on
 * failure. @{ */
OSTREL_PUBFUN xmlAttrPtr xmlCopyProp(xmlNodePtr target, xmlAttrPtr cur);
OSTREL_PUBFUN xmlAttrPtr xmlCopyPropList(xmlNodePtr target, xmlAttrPtr cur);
/** @} */
/** Free-standing copies of a namespace record or list; the caller frees
 * them with xmlFreeNs / xmlFreeNsList; NULL on failure. @{ */
OSTREL_PUBFUN xmlNsPtr xmlCopyNamespace(xmlNsPtr cur);
OSTREL_PUBFUN xmlNsPtr xmlCopyNamespaceList(xmlNsPtr cur);
/** @} */
/** A copy of a DTD with its declarations; the caller frees it with
 * xmlFreeDtd unless it links it; NULL on failure. */
OSTREL_PUBFUN xmlDtdPtr xmlCopyDtd(xmlDtdPtr dtd);
/** A copy of a document, with its subsets and children when recursive is
 * non-zero.  The caller frees it with xmlFreeDoc; NULL on failure. */
OSTREL_PUBFUN xmlDocPtr xmlCopyDoc(xmlDocPtr doc, int recursive);
/** Makes every namespace reference in tree's subtree use a declaration in
 * scope, adding declarations to tree where needed; 0, or -1 on failure. */
OSTREL_PUBFUN int xmlReconciliateNs(xmlDocPtr doc, xmlNodePtr tree);

/** A context for the DOM-wrapper functions, which adopt, clone and detach
 * subtrees across documents keeping namespace references valid. */
typedef struct _xmlDOMWrapCtxt xmlDOMWrapCtxt;
/** Pointer to a DOM-wrapper context. */
typedef xmlDOMWrapCtxt *xmlDOMWrapCtxtPtr;
/** Supplies the namespace record to use for (nsName, nsPrefix) at node
 * when the DOM-wrapper functions need one; NULL lets them declare one. */
typedef xmlNsPtr (*xmlDOMWrapAcquireNsFunction)(xmlDOMWrapCtxtPtr ctxt, xmlNodePtr node,
                                                const xmlChar *nsName, const xmlChar *nsPrefix);
/** DOM-wrapper context record. */
struct _xmlDOMWrapCtxt {
    void *userData;       /**< free for the caller */
    int type;             /**< reserved */
    void *namespaceMap;   /**< internal namespace map */
    xmlDOMWrapAcquireNsFunction getNsForNodeFunc; /**< optional namespace supplier */
};
/** A new DOM-wrapper context; the caller frees it with xmlDOMWrapFreeCtxt;
 * NULL on allocation failure. @{ */
OSTREL_PUBFUN xmlDOMWrapCtxtPtr xmlDOMWrapNewCtxt(void);
OSTREL_PUBFUN void xmlDOMWrapFreeCtxt(xmlDOMWrapCtxtPtr ctxt);
/** @} */
/** Unlinks node from doc, keeping the namespace records its subtree still
 * uses; 0 when done, 1 for an unsupported node type, -1 for bad arguments. */
OSTREL_PUBFUN int xmlDOMWrapRemoveNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr doc, xmlNodePtr node,
                                   int options);
/** Fixes namespace references inside an element subtree in place; option
 * bit 1 also removes redundant declarations.  0, or -1 on failure. */
OSTREL_PUBFUN int xmlDOMWrapReconcileNamespaces(xmlDOMWrapCtxtPtr ctxt, xmlNodePtr elem, int options);
/** Moves node and its subtree from sourceDoc to destDoc, fixing names,
 * IDs and namespaces against destParent, where the caller then links it.
 * 0 on success, 1 (2 for a fragment) for an unsupported node type, -1 on
 * failure. */
OSTREL_PUBFUN int xmlDOMWrapAdoptNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr sourceDoc, xmlNodePtr node,
                                  xmlDocPtr destDoc, xmlNodePtr destParent, int options);
/** Copies an element (its subtree when deep) into destDoc, storing the
 * copy in *clonedNode, which the caller links or frees; 0, 1 for an
 * unsupported node type, -1 on failure. */
OSTREL_PUBFUN int xmlDOMWrapCloneNode(xmlDOMWrapCtxtPtr ctxt, xmlDocPtr sourceDoc, xmlNodePtr node,
                                  xmlNodePtr *clonedNode, xmlDocPtr destDoc, xmlNodePtr destParent,
                                  int deep, int options);

OSTREL_END_DECLS

#endif /* OSTREL_TREE_H */
