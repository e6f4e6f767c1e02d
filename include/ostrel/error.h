/* ostrel: the structured error record, domains, levels and handlers. */
#ifndef OSTREL_ERROR_H
#define OSTREL_ERROR_H

#include <ostrel/version.h>
#include <ostrel/strings.h>

OSTREL_BEGIN_DECLS

typedef enum {
    XML_ERR_NONE = 0,
    XML_ERR_WARNING = 1,
    XML_ERR_ERROR = 2,
    XML_ERR_FATAL = 3
} xmlErrorLevel;

#define XML_LEVEL_NONE XML_ERR_NONE
#define XML_LEVEL_WARNING XML_ERR_WARNING
#define XML_LEVEL_ERROR XML_ERR_ERROR
#define XML_LEVEL_FATAL XML_ERR_FATAL

typedef enum {
    XML_DOMAIN_NONE = 0,
    XML_DOMAIN_PARSER = 1,
    XML_DOMAIN_TREE = 2,
    XML_DOMAIN_NAMESPACE = 3,
    XML_DOMAIN_DTD = 4,
    XML_DOMAIN_HTML = 5,
    XML_DOMAIN_MEMORY = 6,
    XML_DOMAIN_OUTPUT = 7,
    XML_DOMAIN_IO = 8,
    XML_DOMAIN_UNUSED = 9,
    XML_DOMAIN_HTTP = 10,
    XML_DOMAIN_XINCLUDE = 11,
    XML_DOMAIN_XPATH = 12,
    XML_DOMAIN_XPOINTER = 13,
    XML_DOMAIN_REGEXP = 14,
    XML_DOMAIN_DATATYPE = 15,
    XML_DOMAIN_SCHEMASP = 16,
    XML_DOMAIN_SCHEMASV = 17,
    XML_DOMAIN_RELAXNGP = 18,
    XML_DOMAIN_RELAXNGV = 19,
    XML_DOMAIN_CATALOG = 20,
    XML_DOMAIN_C14N = 21,
    XML_DOMAIN_XSLT = 22,
    XML_DOMAIN_VALID = 23,
    XML_DOMAIN_CHECK = 24,
    XML_DOMAIN_WRITER = 25,
    XML_DOMAIN_MODULE = 26,
    XML_DOMAIN_I18N = 27,
    XML_DOMAIN_SCHEMATRON = 28,
    XML_DOMAIN_BUFFER = 29,
    XML_DOMAIN_URI = 30
} xmlErrorDomain;

/* Error codes.  0 marks an empty record. */
typedef enum {
    XML_ERR_OK = 0,
    XML_ERR_INTERNAL_ERROR = 1,
    XML_ERR_NO_MEMORY = 2
} xmlParserErrors;

/* One diagnostic.  The strings belong to the record and are released by
 * xmlResetError; context and node are borrowed. */
typedef struct _xmlError xmlError;
typedef xmlError *xmlErrorPtr;
struct _xmlError {
    int domain;
    int code;
    char *message;
    xmlErrorLevel level;
    char *file;
    int line;
    char *extra1;
    char *extra2;
    char *extra3;
    int extraInt;
    int column;
    void *context;
    void *node;
};

typedef void (*xmlGenericErrorFunc)(void *ctx, const char *msg, ...);
typedef void (*xmlStructuredErrorFunc)(void *userData, xmlErrorPtr error);

/* The single raising point of the library. */
XMLPUBFUN void __xmlRaiseError(xmlStructuredErrorFunc schannel,
                               xmlGenericErrorFunc channel, void *data,
                               void *ctx, void *node, int domain, int code,
                               xmlErrorLevel level, const char *file, int line,
                               const char *extra1, const char *extra2,
                               const char *extra3, int extraInt, int column,
                               const char *msg, ...) OSTREL_ATTR_FORMAT(16, 17);

/* Raises code 2 as a fatal "Memory allocation failed" report, any other
 * code at level 2 with msg applied to extra. */
XMLPUBFUN void __xmlSimpleError(int domain, int code, void *node,
                                const char *msg, const char *extra);

OSTREL_END_DECLS

#endif /* OSTREL_ERROR_H */
