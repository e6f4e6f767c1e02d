/* ostrel: XML and SGML catalogs.  Public identifiers, system identifiers
 * and URIs are mapped to other URIs, so that DTDs and other external
 * resources are found locally.  One process-wide default catalog (from
 * XML_CATALOG_FILES, else the system catalog) serves the external-entity
 * loader; explicit catalogs and per-document lists can be used directly. */
#ifndef OSTREL_CATALOG_H
#define OSTREL_CATALOG_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/* The namespace name of OASIS XML catalog documents. */
#define XML_CATALOG_NS_NAME ((const xmlChar *)"urn:oasis:names:tc:entity:xmlns:xml:catalog")
/* The target of the processing instruction that names a document catalog. */
#define XML_CATALOG_PI_TARGET ((const xmlChar *)"oasis-xml-catalog")

/* Which of public and system identifiers an entry prefers. */
typedef enum {
    XML_CATALOG_PREFER_NONE = 0,
    XML_CATALOG_PREFER_PUBLIC = 1,
    XML_CATALOG_PREFER_SYSTEM = 2
} xmlCatalogPreference;

/* Which catalogs the external-entity loader consults. */
typedef enum {
    XML_CATALOGS_NONE = 0,
    XML_CATALOGS_GLOBAL = 1,
    XML_CATALOGS_DOCUMENT = 2,
    XML_CATALOGS_ALL = 3
} xmlCatalogsAllowed;

/* A catalog: XML (a list of entries, catalog files read on first use) or
 * SGML (a table of keyword entries). */
typedef struct _xmlCatalog xmlCatalog;
typedef xmlCatalog *xmlCatalogPtr;

/* The process-wide default catalog.  Results are new strings (xmlFree) or
 * NULL. */
XMLPUBFUN void xmlInitializeCatalog(void);
XMLPUBFUN int xmlLoadCatalog(const char *filename);
/* Loads each file of a list separated by blanks or ':'. */
XMLPUBFUN void xmlLoadCatalogs(const char *pathlist);
XMLPUBFUN void xmlCatalogCleanup(void);
XMLPUBFUN void xmlCatalogDump(FILE *out);
XMLPUBFUN xmlChar *xmlCatalogResolve(const xmlChar *pubID, const xmlChar *sysID);
XMLPUBFUN xmlChar *xmlCatalogResolveSystem(const xmlChar *sysID);
XMLPUBFUN xmlChar *xmlCatalogResolvePublic(const xmlChar *pubID);
XMLPUBFUN xmlChar *xmlCatalogResolveURI(const xmlChar *URI);
XMLPUBFUN int xmlCatalogAdd(const xmlChar *type, const xmlChar *orig, const xmlChar *replace);
XMLPUBFUN int xmlCatalogRemove(const xmlChar *value);
/* Turns the SGML entries of the default catalog into XML entries. */
XMLPUBFUN int xmlCatalogConvert(void);
XMLPUBFUN void xmlCatalogSetDefaults(xmlCatalogsAllowed allow);
XMLPUBFUN xmlCatalogsAllowed xmlCatalogGetDefaults(void);
/* Returns the previous preference; 0 leaves it unchanged. */
XMLPUBFUN xmlCatalogPreference xmlCatalogSetDefaultPrefer(xmlCatalogPreference prefer);
/* 0 off, 1 on, 2 verbose; returns the previous level. */
XMLPUBFUN int xmlCatalogSetDebug(int level);
/* Older lookups: the result lives in a buffer of the calling thread, valid
 * until that thread's next call of either function; NULL when nothing
 * matches or the result does not fit in 999 bytes. */
XMLPUBFUN const xmlChar *xmlCatalogGetSystem(const xmlChar *sysID);
XMLPUBFUN const xmlChar *xmlCatalogGetPublic(const xmlChar *pubID);

/* Explicit catalogs. */
XMLPUBFUN xmlCatalogPtr xmlNewCatalog(int sgml);
XMLPUBFUN xmlCatalogPtr xmlLoadACatalog(const char *filename);
XMLPUBFUN xmlCatalogPtr xmlLoadSGMLSuperCatalog(const char *filename);
XMLPUBFUN void xmlFreeCatalog(xmlCatalogPtr catal);
XMLPUBFUN int xmlConvertSGMLCatalog(xmlCatalogPtr catal);
XMLPUBFUN int xmlACatalogAdd(xmlCatalogPtr catal, const xmlChar *type, const xmlChar *orig,
                             const xmlChar *replace);
XMLPUBFUN int xmlACatalogRemove(xmlCatalogPtr catal, const xmlChar *value);
XMLPUBFUN xmlChar *xmlACatalogResolve(xmlCatalogPtr catal, const xmlChar *pubID,
                                      const xmlChar *sysID);
XMLPUBFUN xmlChar *xmlACatalogResolveSystem(xmlCatalogPtr catal, const xmlChar *sysID);
XMLPUBFUN xmlChar *xmlACatalogResolvePublic(xmlCatalogPtr catal, const xmlChar *pubID);
XMLPUBFUN xmlChar *xmlACatalogResolveURI(xmlCatalogPtr catal, const xmlChar *URI);
XMLPUBFUN void xmlACatalogDump(xmlCatalogPtr catal, FILE *out);
/* 1 empty, 0 not empty, -1 for NULL or an unusable catalog. */
XMLPUBFUN int xmlCatalogIsEmpty(xmlCatalogPtr catal);
/* Reads an XML catalog file into a document (no DTD, no validation). */
XMLPUBFUN xmlDocPtr xmlParseCatalogFile(const char *filename);

/* Per-document catalog lists, as held by a parser context. */
XMLPUBFUN void *xmlCatalogAddLocal(void *catalogs, const xmlChar *URL);
XMLPUBFUN void xmlCatalogFreeLocal(void *catalogs);
XMLPUBFUN xmlChar *xmlCatalogLocalResolve(void *catalogs, const xmlChar *pubID,
                                          const xmlChar *sysID);
XMLPUBFUN xmlChar *xmlCatalogLocalResolveURI(void *catalogs, const xmlChar *URI);

OSTREL_END_DECLS

#endif /* OSTREL_CATALOG_H */
