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

OSTREL_END_DECLS

#endif /* OSTREL_RUNTIME_H */
