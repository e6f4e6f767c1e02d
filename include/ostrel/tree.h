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

/* Bit of docProperties: the document was built through xmlNewDoc. */
#define XML_DOC_USER_BUILT 32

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

OSTREL_END_DECLS

#endif /* OSTREL_TREE_H */
