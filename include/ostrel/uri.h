/** @file
 * URI references (RFC 3986): parsing, writing, escaping, resolution
 * against a base, relative references and file paths.  Strings returned
 * as xmlChar * or char * are new; the caller frees them with xmlFree. */
#ifndef OSTREL_URI_H
#define OSTREL_URI_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <stdio.h>

OSTREL_BEGIN_DECLS

/** A parsed URI reference.  Every string belongs to the record (released by
 * xmlFreeURI) and is NULL when the component is absent. */
typedef struct _xmlURI xmlURI;
/** Pointer to a parsed URI. */
typedef xmlURI *xmlURIPtr;
/** The URI record. */
struct _xmlURI {
    char *scheme; /**< scheme name, as written */
    char *opaque; /**< opaque part; set only by applications */
    char *authority; /**< registry-based authority; set only by applications */
    char *server; /**< host: reg-name, IPv4 address or bracketed IP literal */
    char *user; /**< user information before '@' */
    int port; /**< 0: none; -1: an authority without a host ("file:///x") */
    char *path; /**< path; NULL when empty */
    char *query; /**< query, unescaped (as written with the raw flag) */
    char *fragment; /**< fragment */
    int uriFlags; /**< 1: lenient parsing; 2: raw (components keep escapes) */
    char *rawQuery; /**< the query exactly as written */
};

/** A new record with every field zero; the caller frees it with
 * xmlFreeURI; NULL on failure. */
OSTREL_PUBFUN xmlURIPtr xmlCreateURI(void);
/** Releases every string of the record and the record itself. */
OSTREL_PUBFUN void xmlFreeURI(xmlURIPtr uri);

/** Parses a URI reference; the caller frees the record with xmlFreeURI;
 * NULL when str is NULL or not a URI reference. */
OSTREL_PUBFUN xmlURIPtr xmlParseURI(const char *str);
/** As xmlParseURI; with raw non-zero the components keep their escapes. */
OSTREL_PUBFUN xmlURIPtr xmlParseURIRaw(const char *str, int raw);
/** Refills an existing record (its strings are released first, its flags
 * kept).  0 on success; non-zero on failure, leaving the record empty;
 * -1 for a NULL argument. */
OSTREL_PUBFUN int xmlParseURIReference(xmlURIPtr uri, const char *str);

/** The record written as URI text, percent-escaping each component; NULL
 * for NULL or on failure.  The caller frees the result with xmlFree. */
OSTREL_PUBFUN xmlChar *xmlSaveUri(xmlURIPtr uri);
/** Writes xmlSaveUri's text to stream. */
OSTREL_PUBFUN void xmlPrintURI(FILE *stream, xmlURIPtr uri);

/** Decodes the percent-escapes of the first len bytes of str (len <= 0: the
 * whole string) into target, or into a new block the caller frees when
 * target is NULL.  Returns the result, or NULL on failure. */
OSTREL_PUBFUN char *xmlURIUnescapeString(const char *str, int len, char *target);
/** A copy of str with every byte outside letters, digits, "@-_.!~*'()" and
 * the bytes of keep written as '%' and two upper-case hex digits; the
 * caller frees it; NULL on failure. */
OSTREL_PUBFUN xmlChar *xmlURIEscapeStr(const xmlChar *str, const xmlChar *keep);
/** Parses str leniently and writes it back with each component escaped;
 * the caller frees it; NULL on failure. */
OSTREL_PUBFUN xmlChar *xmlURIEscape(const xmlChar *str);

/** Removes "." and ".." segments from path in place; 0, or -1 for NULL. */
OSTREL_PUBFUN int xmlNormalizeURIPath(char *path);
/** URI resolved against base, as a new string the caller frees, or NULL. */
OSTREL_PUBFUN xmlChar *xmlBuildURI(const xmlChar *URI, const xmlChar *base);
/** A reference that resolves to URI when taken relative to base, as a new
 * string the caller frees, or NULL. */
OSTREL_PUBFUN xmlChar *xmlBuildRelativeURI(const xmlChar *URI, const xmlChar *base);

/** URI text for a file path or a URI, as a new string the caller frees, or
 * NULL. */
OSTREL_PUBFUN xmlChar *xmlCanonicPath(const xmlChar *path);
/** A copy of path when it is a URI reference, else its canonical form
 * written as an escaped URI path; the caller frees it; NULL on failure. */
OSTREL_PUBFUN xmlChar *xmlPathToURI(const xmlChar *path);

OSTREL_END_DECLS

#endif /* OSTREL_URI_H */
