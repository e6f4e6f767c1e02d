/* ostrel: initialization, global settings, threads and locks, allocation
 * hooks. */
#ifndef OSTREL_RUNTIME_H
#define OSTREL_RUNTIME_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <stddef.h>

OSTREL_BEGIN_DECLS

/* Allocation hooks.  Every allocation of the library goes through these
 * process-wide pointers, read at the moment of each call. */
typedef void (*xmlFreeFunc)(void *mem);
typedef void *(*xmlMallocFunc)(size_t size);
typedef void *(*xmlReallocFunc)(void *mem, size_t size);
typedef char *(*xmlStrdupFunc)(const char *str);

XMLPUBVAR xmlMallocFunc xmlMalloc;
XMLPUBVAR xmlMallocFunc xmlMallocAtomic;
XMLPUBVAR xmlReallocFunc xmlRealloc;
XMLPUBVAR xmlFreeFunc xmlFree;
XMLPUBVAR xmlStrdupFunc xmlMemStrdup;

/* Installs new hooks; -1 (and nothing changed) when any argument is NULL. */
XMLPUBFUN int xmlMemSetup(xmlFreeFunc freeFunc, xmlMallocFunc mallocFunc,
                          xmlReallocFunc reallocFunc, xmlStrdupFunc strdupFunc);
XMLPUBFUN int xmlGcMemSetup(xmlFreeFunc freeFunc, xmlMallocFunc mallocFunc,
                            xmlMallocFunc mallocAtomicFunc,
                            xmlReallocFunc reallocFunc, xmlStrdupFunc strdupFunc);
XMLPUBFUN int xmlMemGet(xmlFreeFunc *freeFunc, xmlMallocFunc *mallocFunc,
                        xmlReallocFunc *reallocFunc, xmlStrdupFunc *strdupFunc);
XMLPUBFUN int xmlGcMemGet(xmlFreeFunc *freeFunc, xmlMallocFunc *mallocFunc,
                          xmlMallocFunc *mallocAtomicFunc,
                          xmlReallocFunc *reallocFunc, xmlStrdupFunc *strdupFunc);

/* How a buffer grows (see buffer.h). */
typedef enum {
    XML_BUFFER_SCHEME_DOUBLE = 0,
    XML_BUFFER_SCHEME_EXACT = 1,
    XML_BUFFER_SCHEME_IMMUTABLE = 2,
    XML_BUFFER_SCHEME_IO = 3,
    XML_BUFFER_SCHEME_HYBRID = 4,
    XML_BUFFER_SCHEME_BOUNDED = 5
} xmlBufferAllocationScheme;

/* Default settings.  The exported variables serve the main thread; every
 * other thread has its own copy.  Library code and threaded callers use
 * the accessors, which return the address of the calling thread's copy. */
XMLPUBVAR const char *xmlParserVersion;
XMLPUBVAR xmlBufferAllocationScheme xmlBufferAllocScheme;
XMLPUBVAR int xmlDefaultBufferSize;
XMLPUBVAR int xmlGetWarningsDefaultValue;
XMLPUBVAR int xmlKeepBlanksDefaultValue;
XMLPUBVAR int xmlIndentTreeOutput;
XMLPUBVAR const char *xmlTreeIndentString;
XMLPUBVAR int xmlDoValidityCheckingDefaultValue;
XMLPUBVAR int xmlLoadExtDtdDefaultValue;
XMLPUBVAR int xmlSubstituteEntitiesDefaultValue;
XMLPUBVAR int xmlPedanticParserDefaultValue;
XMLPUBVAR int xmlLineNumbersDefaultValue;
XMLPUBVAR int xmlParserDebugEntities;
XMLPUBVAR int xmlSaveNoEmptyTags;
XMLPUBVAR int oldXMLWDcompatibility;
XMLPUBVAR int xmlParserMaxDepth;

XMLPUBFUN const char **__xmlParserVersion(void);
XMLPUBFUN xmlBufferAllocationScheme *__xmlBufferAllocScheme(void);
XMLPUBFUN int *__xmlDefaultBufferSize(void);
XMLPUBFUN int *__xmlGetWarningsDefaultValue(void);
XMLPUBFUN int *__xmlKeepBlanksDefaultValue(void);
XMLPUBFUN int *__xmlIndentTreeOutput(void);
XMLPUBFUN const char **__xmlTreeIndentString(void);
XMLPUBFUN int *__xmlDoValidityCheckingDefaultValue(void);
XMLPUBFUN int *__xmlLoadExtDtdDefaultValue(void);
XMLPUBFUN int *__xmlSubstituteEntitiesDefaultValue(void);
XMLPUBFUN int *__xmlPedanticParserDefaultValue(void);
XMLPUBFUN int *__xmlLineNumbersDefaultValue(void);
XMLPUBFUN int *__xmlParserDebugEntities(void);
XMLPUBFUN int *__xmlSaveNoEmptyTags(void);
XMLPUBFUN int *__oldXMLWDcompatibility(void);

OSTREL_END_DECLS

#endif /* OSTREL_RUNTIME_H */
