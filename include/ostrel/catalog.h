/** @file
 * XML and SGML catalogs.  Public identifiers, system identifiers
 * and URIs are mapped to other URIs, so that DTDs and other external
 * resources are found locally.  One process-wide default catalog (from
 * XML_CATALOG_FILES, else the system catalog) serves the external-entity
  * loader; explicit catalogs and per-document lists can be used directly.
 * Loading and editing take a process-wide lock; resolution may run in
 * several threads at once.  Resolved URIs are new strings the caller frees
 * with xmlFree. */
#ifndef OSTREL_CATALOG_H
#define OSTREL_CATALOG_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/** The namespace name of OASIS XML catalog documents. */
#define XML_CATALOG_NS_NAME ((const xmlChar *)"urn:oasis:names:tc:entity:xmlns:xml:catalog")
/** The target of the processing instruction that names a document catalog. */
#define XML_CATALOG_PI_TARGET ((const xmlChar *)"oasis-xml-catalog")

/** Which of public and system identifiers an entry prefers. */
typedef enum {
    XML_CATALOG_PREFER_NONE = 0, /**< no preference given */
    /** public entries apply even when a system identifier is given */
    XML_CATALOG_PREFER_PUBLIC = 1,
    /** public entries apply only without a system identifier */
    XML_CATALOG_PREFER_SYSTEM = 2
} xmlCatalogPreference;

/** Which catalogs the external-entity loader consults. */
typedef enum {
    XML_CATALOGS_NONE = 0, /**< no catalog */
    XML_CATALOGS_GLOBAL = 1, /**< the default catalog only */
    XML_CATALOGS_DOCUMENT = 2, /**< the document's catalogs only */
    XML_CATALOGS_ALL = 3 /**< both */
} xmlCatalogsAllowed;

/** A catalog: XML (a list of entries, catalog files read on first use) or
 * SGML (a table of keyword entries).  Opaque. */
typedef struct _xmlCatalog xmlCatalog;
/** Pointer to a catalog. */
typedef xmlCatalog *xmlCatalogPtr;

/** Sets up the default catalog from XML_CATALOG_FILES, else the system
 * catalog; does nothing once done. */
OSTREL_PUBFUN void xmlInitializeCatalog(void);
/** Loads a catalog file into the default catalog (making it the default
 * when there is none); 0, or -1 on failure. */
OSTREL_PUBFUN int xmlLoadCatalog(const char *filename);
/** Loads each file of a list separated by blanks or ':'. */
OSTREL_PUBFUN void xmlLoadCatalogs(const char *pathlist);
/** Frees the default catalog and the cache of catalog files.  Only when no
 * other thread uses catalogs. */
OSTREL_PUBFUN void xmlCatalogCleanup(void);
/** Writes the default catalog to out. */
OSTREL_PUBFUN void xmlCatalogDump(FILE *out);
/** Resolve a public and/or system identifier, or a URI, through the default
 * catalog: a new string the caller frees with xmlFree, or NULL when
 * nothing matches. @{ */
OSTREL_PUBFUN xmlChar *xmlCatalogResolve(const xmlChar *pubID, const xmlChar *sysID);
OSTREL_PUBFUN xmlChar *xmlCatalogResolveSystem(const xmlChar *sysID);
OSTREL_PUBFUN xmlChar *xmlCatalogResolvePublic(const xmlChar *pubID);
OSTREL_PUBFUN xmlChar *xmlCatalogResolveURI(const xmlChar *URI);
/** @} */
/** Adds an entry of the given type ("system", "public", "rewriteSystem",
 * "catalog"...) to the default catalog; 0, or -1 on failure. */
OSTREL_PUBFUN int xmlCatalogAdd(const xmlChar *type, const xmlChar *orig, const xmlChar *replace);
/** Removes the entries whose name or value is value from the default
 * catalog; 0 or 1 when something was removed, -1 otherwise. */
OSTREL_PUBFUN int xmlCatalogRemove(const xmlChar *value);
/** Turns the SGML entries of the default catalog into XML entries; -1 when
 * it is not an SGML catalog. */
OSTREL_PUBFUN int xmlCatalogConvert(void);
/** Set and get which catalogs the external-entity loader consults. @{ */
OSTREL_PUBFUN void xmlCatalogSetDefaults(xmlCatalogsAllowed allow);
OSTREL_PUBFUN xmlCatalogsAllowed xmlCatalogGetDefaults(void);
/** @} */
/** Returns the previous preference; 0 leaves it unchanged. */
OSTREL_PUBFUN xmlCatalogPreference xmlCatalogSetDefaultPrefer(xmlCatalogPreference prefer);
/** 0 off, 1 on, 2 verbose; returns the previous level. */
OSTREL_PUBFUN int xmlCatalogSetDebug(int level);
/** Older lookups: the result lives in a buffer of the calling thread, valid
 * until that thread's next call of either function; NULL when nothing
 * matches or the result does not fit in 999 bytes. @{ */
OSTREL_PUBFUN const xmlChar *xmlCatalogGetSystem(const xmlChar *sysID);
OSTREL_PUBFUN const xmlChar *xmlCatalogGetPublic(const xmlChar *pubID);
/** @} */

/** A new empty catalog (SGML when sgml is non-zero); the caller frees it
 * with xmlFreeCatalog; NULL on failure. */
OSTREL_PUBFUN xmlCatalogPtr xmlNewCatalog(int sgml);
/** Reads an XML or SGML catalog file into a new catalog the caller frees
 * with xmlFreeCatalog; NULL on failure. */
OSTREL_PUBFUN xmlCatalogPtr xmlLoadACatalog(const char *filename);
/** Reads an SGML super catalog into a new catalog the caller frees with
 * xmlFreeCatalog; NULL on failure. */
OSTREL_PUBFUN xmlCatalogPtr xmlLoadSGMLSuperCatalog(const char *filename);
/** Frees a catalog with its entries. */
OSTREL_PUBFUN void xmlFreeCatalog(xmlCatalogPtr catal);
/** Turns the SGML entries of catal into XML entries; -1 when it is not an
 * SGML catalog. */
OSTREL_PUBFUN int xmlConvertSGMLCatalog(xmlCatalogPtr catal);
/** Adds an entry of the given type to catal; 0, or -1 on failure. */
OSTREL_PUBFUN int xmlACatalogAdd(xmlCatalogPtr catal, const xmlChar *type, const xmlChar *orig,
                             const xmlChar *replace);
/** Removes the entries whose name or value is value; 0 (XML) or 1 (SGML)
 * when done, -1 when there was none. */
OSTREL_PUBFUN int xmlACatalogRemove(xmlCatalogPtr catal, const xmlChar *value);
/** Resolve a public and/or system identifier, or a URI, through catal: a
 * new string the caller frees with xmlFree, or NULL. @{ */
OSTREL_PUBFUN xmlChar *xmlACatalogResolve(xmlCatalogPtr catal, const xmlChar *pubID,
                                      const xmlChar *sysID);
OSTREL_PUBFUN xmlChar *xmlACatalogResolveSystem(xmlCatalogPtr catal, const xmlChar *sysID);
OSTREL_PUBFUN xmlChar *xmlACatalogResolvePublic(xmlCatalogPtr catal, const xmlChar *pubID);
OSTREL_PUBFUN xmlChar *xmlACatalogResolveURI(xmlCatalogPtr catal, const xmlChar *URI);
/** @} */
/** Writes catal to out. */
OSTREL_PUBFUN void xmlACatalogDump(xmlCatalogPtr catal, FILE *out);
/** 1 empty, 0 not empty, -1 for NULL or an unusable catalog. */
OSTREL_PUBFUN int xmlCatalogIsEmpty(xmlCatalogPtr catal);
/** Reads an XML catalog file into a document (no DTD, no validation); the
 * caller frees it with xmlFreeDoc; NULL on failure. */
OSTREL_PUBFUN xmlDocPtr xmlParseCatalogFile(const char *filename);

/** Appends a catalog for URL to a per-document list (as held by a parser
 * context) and returns the list, which xmlCatalogFreeLocal frees. */
OSTREL_PUBFUN void *xmlCatalogAddLocal(void *catalogs, const xmlChar *URL);
/** Frees a per-document catalog list. */
OSTREL_PUBFUN void xmlCatalogFreeLocal(void *catalogs);
/** Resolve through a per-document list: a new string the caller frees with
 * xmlFree, or NULL. @{ */
OSTREL_PUBFUN xmlChar *xmlCatalogLocalResolve(void *catalogs, const xmlChar *pubID,
                                          const xmlChar *sysID);
OSTREL_PUBFUN xmlChar *xmlCatalogLocalResolveURI(void *catalogs, const xmlChar *URI);
/** @} */

OSTREL_END_DECLS

#endif /* OSTREL_CATALOG_H */
