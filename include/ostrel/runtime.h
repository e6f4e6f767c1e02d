/* ostrel: initialization, global settings, threads and locks, allocation
 * hooks. */
#ifndef OSTREL_RUNTIME_H
#define OSTREL_RUNTIME_H

#include <ostrel/version.h>
#include <ostrel/strings.h>
#include <ostrel/types.h>
#include <ostrel/tree.h>
#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <stddef.h>
#include <stdio.h>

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

/* xmlBufferAllocationScheme (how a buffer grows) is in types.h: the tree
 * family declares the per-thread default's setter with it. */

/* Initialization and cleanup.  xmlInitParser is idempotent and
 * thread-safe; the parse entry points call it.  xmlCleanupParser is only
 * legal when no other thread uses the library. */
XMLPUBFUN void xmlInitParser(void);
XMLPUBFUN void xmlCleanupParser(void);
XMLPUBFUN void xmlInitGlobals(void);
XMLPUBFUN void xmlCleanupGlobals(void);
XMLPUBFUN void xmlInitThreads(void);
XMLPUBFUN void xmlCleanupThreads(void);

/* Version and features. */
XMLPUBFUN void xmlCheckVersion(int version);

/* Facility numbers for xmlHasFeature. */
typedef enum {
    XML_WITH_THREAD = 1,
    XML_WITH_TREE = 2,
    XML_WITH_OUTPUT = 3,
    XML_WITH_PUSH = 4,
    XML_WITH_READER = 5,
    XML_WITH_PATTERN = 6,
    XML_WITH_WRITER = 7,
    XML_WITH_SAX1 = 8,
    XML_WITH_FTP = 9,          /* absent */
    XML_WITH_HTTP = 10,
    XML_WITH_VALID = 11,
    XML_WITH_HTML = 12,
    XML_WITH_LEGACY = 13,      /* absent */
    XML_WITH_C14N = 14,
    XML_WITH_CATALOG = 15,
    XML_WITH_XPATH = 16,
    XML_WITH_XPTR = 17,
    XML_WITH_XINCLUDE = 18,
    XML_WITH_ICONV = 19,       /* absent: every converter is built in */
    XML_WITH_ISO8859X = 20,
    XML_WITH_UNICODE = 21,
    XML_WITH_REGEXP = 22,
    XML_WITH_AUTOMATA = 23,
    XML_WITH_EXPR = 24,        /* absent */
    XML_WITH_SCHEMAS = 25,
    XML_WITH_SCHEMATRON = 26,
    XML_WITH_MODULES = 27,
    XML_WITH_DEBUG = 28,
    XML_WITH_DEBUG_MEM = 29,   /* absent: the debug allocator is not the default */
    XML_WITH_DEBUG_RUN = 30,   /* absent */
    XML_WITH_ZLIB = 31,
    XML_WITH_ICU = 32,         /* absent */
    XML_WITH_LZMA = 33,
    XML_WITH_NONE = 99999
} xmlFeature;

/* 1 when the facility is built in, else 0 (also for unknown numbers). */
XMLPUBFUN int xmlHasFeature(xmlFeature feature);

/* Locks.  Every operation on a NULL lock does nothing. */
typedef struct _xmlMutex xmlMutex;
typedef xmlMutex *xmlMutexPtr;
typedef struct _xmlRMutex xmlRMutex;
typedef xmlRMutex *xmlRMutexPtr;

XMLPUBFUN xmlMutexPtr xmlNewMutex(void);
XMLPUBFUN void xmlFreeMutex(xmlMutexPtr tok);
XMLPUBFUN void xmlMutexLock(xmlMutexPtr tok);
XMLPUBFUN void xmlMutexUnlock(xmlMutexPtr tok);
XMLPUBFUN xmlRMutexPtr xmlNewRMutex(void);
XMLPUBFUN void xmlFreeRMutex(xmlRMutexPtr tok);
XMLPUBFUN void xmlRMutexLock(xmlRMutexPtr tok);
/* Releases one hold; does nothing unless the caller holds the lock. */
XMLPUBFUN void xmlRMutexUnlock(xmlRMutexPtr tok);
XMLPUBFUN void __xmlGlobalInitMutexLock(void);
XMLPUBFUN void __xmlGlobalInitMutexUnlock(void);
XMLPUBFUN void __xmlGlobalInitMutexDestroy(void);
XMLPUBFUN void xmlLockLibrary(void);
XMLPUBFUN void xmlUnlockLibrary(void);
/* The calling thread's identifier (its POSIX handle narrowed to int). */
XMLPUBFUN int xmlGetThreadId(void);
/* 1 for the thread that first initialized the library. */
XMLPUBFUN int xmlIsMainThread(void);

/* Default settings.  The exported variables serve the main thread; every
 * other thread has its own copy in its xmlGlobalState record.  Library
 * code and threaded callers use the accessors, which return the address of
 * the calling thread's copy. */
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
XMLPUBVAR xmlGenericErrorFunc xmlGenericError;
XMLPUBVAR void *xmlGenericErrorContext;
XMLPUBVAR xmlStructuredErrorFunc xmlStructuredError;
XMLPUBVAR void *xmlStructuredErrorContext;
XMLPUBVAR xmlRegisterNodeFunc xmlRegisterNodeDefaultValue;
XMLPUBVAR xmlDeregisterNodeFunc xmlDeregisterNodeDefaultValue;
XMLPUBVAR xmlParserInputBufferCreateFilenameFunc xmlParserInputBufferCreateFilenameValue;
XMLPUBVAR xmlOutputBufferCreateFilenameFunc xmlOutputBufferCreateFilenameValue;
XMLPUBVAR xmlSAXHandlerV1 xmlDefaultSAXHandler;
XMLPUBVAR xmlSAXLocator xmlDefaultSAXLocator;
XMLPUBVAR xmlSAXHandlerV1 htmlDefaultSAXHandler;
XMLPUBVAR xmlError xmlLastError;

/* Process-wide only: the element nesting limit, and whether any node
 * register or deregister callback was ever installed. */
XMLPUBVAR int xmlParserMaxDepth;
XMLPUBVAR int __xmlRegisterCallbacks;

/* The per-thread record.  Reach its fields through the accessors. */
typedef struct _xmlGlobalState xmlGlobalState;
typedef xmlGlobalState *xmlGlobalStatePtr;
struct _xmlGlobalState {
    const char *xmlParserVersion;
    xmlSAXLocator xmlDefaultSAXLocator;
    xmlSAXHandlerV1 xmlDefaultSAXHandler;
    xmlSAXHandlerV1 htmlDefaultSAXHandler;
    xmlFreeFunc xmlFree;
    xmlMallocFunc xmlMalloc;
    xmlStrdupFunc xmlMemStrdup;
    xmlReallocFunc xmlRealloc;
    xmlGenericErrorFunc xmlGenericError;
    xmlStructuredErrorFunc xmlStructuredError;
    void *xmlGenericErrorContext;
    int oldXMLWDcompatibility;
    xmlBufferAllocationScheme xmlBufferAllocScheme;
    int xmlDefaultBufferSize;
    int xmlSubstituteEntitiesDefaultValue;
    int xmlDoValidityCheckingDefaultValue;
    int xmlGetWarningsDefaultValue;
    int xmlKeepBlanksDefaultValue;
    int xmlLineNumbersDefaultValue;
    int xmlLoadExtDtdDefaultValue;
    int xmlParserDebugEntities;
    int xmlPedanticParserDefaultValue;
    int xmlSaveNoEmptyTags;
    int xmlIndentTreeOutput;
    const char *xmlTreeIndentString;
    xmlRegisterNodeFunc xmlRegisterNodeDefaultValue;
    xmlDeregisterNodeFunc xmlDeregisterNodeDefaultValue;
    xmlMallocFunc xmlMallocAtomic;
    xmlError xmlLastError;
    xmlParserInputBufferCreateFilenameFunc xmlParserInputBufferCreateFilenameValue;
    xmlOutputBufferCreateFilenameFunc xmlOutputBufferCreateFilenameValue;
    void *xmlStructuredErrorContext;
};

/* Fills a record from the thread defaults. */
XMLPUBFUN void xmlInitializeGlobalState(xmlGlobalStatePtr gs);
/* The calling thread's record, created on first use; NULL when it cannot
 * be allocated. */
XMLPUBFUN xmlGlobalStatePtr xmlGetGlobalState(void);

/* Accessors: the address of the calling thread's copy. */
XMLPUBFUN const char **__xmlParserVersion(void);
XMLPUBFUN xmlSAXLocator *__xmlDefaultSAXLocator(void);
XMLPUBFUN xmlSAXHandlerV1 *__xmlDefaultSAXHandler(void);
XMLPUBFUN xmlSAXHandlerV1 *__htmlDefaultSAXHandler(void);
XMLPUBFUN xmlError *__xmlLastError(void);
XMLPUBFUN int *__oldXMLWDcompatibility(void);
XMLPUBFUN xmlBufferAllocationScheme *__xmlBufferAllocScheme(void);
XMLPUBFUN int *__xmlDefaultBufferSize(void);
XMLPUBFUN int *__xmlDoValidityCheckingDefaultValue(void);
XMLPUBFUN xmlGenericErrorFunc *__xmlGenericError(void);
XMLPUBFUN xmlStructuredErrorFunc *__xmlStructuredError(void);
XMLPUBFUN void **__xmlGenericErrorContext(void);
XMLPUBFUN void **__xmlStructuredErrorContext(void);
XMLPUBFUN int *__xmlGetWarningsDefaultValue(void);
XMLPUBFUN int *__xmlIndentTreeOutput(void);
XMLPUBFUN const char **__xmlTreeIndentString(void);
XMLPUBFUN int *__xmlKeepBlanksDefaultValue(void);
XMLPUBFUN int *__xmlLineNumbersDefaultValue(void);
XMLPUBFUN int *__xmlLoadExtDtdDefaultValue(void);
XMLPUBFUN int *__xmlParserDebugEntities(void);
XMLPUBFUN int *__xmlPedanticParserDefaultValue(void);
XMLPUBFUN int *__xmlSaveNoEmptyTags(void);
XMLPUBFUN int *__xmlSubstituteEntitiesDefaultValue(void);
XMLPUBFUN xmlRegisterNodeFunc *__xmlRegisterNodeDefaultValue(void);
XMLPUBFUN xmlDeregisterNodeFunc *__xmlDeregisterNodeDefaultValue(void);
XMLPUBFUN xmlParserInputBufferCreateFilenameFunc *__xmlParserInputBufferCreateFilenameValue(void);
XMLPUBFUN xmlOutputBufferCreateFilenameFunc *__xmlOutputBufferCreateFilenameValue(void);

/* Thread defaults: the values new per-thread records start with.  Each
 * returns the previous thread default; none touches an existing record or
 * the main thread's variables. */
XMLPUBFUN xmlBufferAllocationScheme xmlThrDefBufferAllocScheme(xmlBufferAllocationScheme v);
XMLPUBFUN int xmlThrDefDefaultBufferSize(int v);
XMLPUBFUN int xmlThrDefDoValidityCheckingDefaultValue(int v);
XMLPUBFUN int xmlThrDefGetWarningsDefaultValue(int v);
XMLPUBFUN int xmlThrDefIndentTreeOutput(int v);
XMLPUBFUN const char *xmlThrDefTreeIndentString(const char *v);
XMLPUBFUN int xmlThrDefKeepBlanksDefaultValue(int v);
XMLPUBFUN int xmlThrDefLineNumbersDefaultValue(int v);
XMLPUBFUN int xmlThrDefLoadExtDtdDefaultValue(int v);
XMLPUBFUN int xmlThrDefParserDebugEntities(int v);
XMLPUBFUN int xmlThrDefPedanticParserDefaultValue(int v);
XMLPUBFUN int xmlThrDefSaveNoEmptyTags(int v);
XMLPUBFUN int xmlThrDefSubstituteEntitiesDefaultValue(int v);
XMLPUBFUN void xmlThrDefSetGenericErrorFunc(void *ctx, xmlGenericErrorFunc handler);
XMLPUBFUN void xmlThrDefSetStructuredErrorFunc(void *ctx, xmlStructuredErrorFunc handler);
XMLPUBFUN xmlRegisterNodeFunc xmlThrDefRegisterNodeDefault(xmlRegisterNodeFunc func);
XMLPUBFUN xmlDeregisterNodeFunc xmlThrDefDeregisterNodeDefault(xmlDeregisterNodeFunc func);
XMLPUBFUN xmlParserInputBufferCreateFilenameFunc
xmlThrDefParserInputBufferCreateFilenameDefault(xmlParserInputBufferCreateFilenameFunc func);
XMLPUBFUN xmlOutputBufferCreateFilenameFunc
xmlThrDefOutputBufferCreateFilenameDefault(xmlOutputBufferCreateFilenameFunc func);

/* Current-thread setters: store the value for the calling thread and
 * return the previous one.  xmlKeepBlanksDefault(0) also turns on
 * xmlIndentTreeOutput. */
XMLPUBFUN int xmlKeepBlanksDefault(int val);
XMLPUBFUN int xmlLineNumbersDefault(int val);
XMLPUBFUN int xmlSubstituteEntitiesDefault(int val);
XMLPUBFUN int xmlPedanticParserDefault(int val);
/* Replace the process-wide node callbacks (not a thread's copy). */
XMLPUBFUN xmlRegisterNodeFunc xmlRegisterNodeDefault(xmlRegisterNodeFunc func);
XMLPUBFUN xmlDeregisterNodeFunc xmlDeregisterNodeDefault(xmlDeregisterNodeFunc func);

/* The debugging allocator.  Not installed by default: a caller puts it in
 * place before the first allocation with
 *   xmlMemSetup(xmlMemFree, xmlMemMalloc, xmlMemRealloc, xmlMemoryStrdup)
 * and never mixes its blocks with the platform allocator's.  Every block
 * carries a header with a tag, the kind of request, a serial number (the
 * first block is 1), the requested size and the caller's file and line.
 * The environment variable XML_MEM_BREAKPOINT names a block number and
 * XML_MEM_TRACE a client address (hexadecimal); both are read by
 * xmlInitMemory and make the allocator call xmlMallocBreakpoint, the
 * function to put a debugger breakpoint on.  Every report goes to the
 * calling thread's generic error function. */

/* Once only: reads the two environment variables; -1 when already done. */
XMLPUBFUN int xmlInitMemory(void);
/* Clears the once flag; the counts and the two triggers stay. */
XMLPUBFUN void xmlCleanupMemory(void);

/* Allocate, resize and duplicate with the caller's source location.  NULL
 * for a request too large to carry a header, or when the platform has no
 * memory; a failed resize leaves the old block live and unchanged.  A NULL
 * pointer makes xmlReallocLoc allocate. */
XMLPUBFUN void *xmlMallocLoc(size_t size, const char *file, int line);
XMLPUBFUN void *xmlMallocAtomicLoc(size_t size, const char *file, int line);
XMLPUBFUN void *xmlReallocLoc(void *ptr, size_t size, const char *file, int line);
XMLPUBFUN char *xmlMemStrdupLoc(const char *str, const char *file, int line);

/* The hook forms: location "none", line 0. */
XMLPUBFUN void *xmlMemMalloc(size_t size);
XMLPUBFUN void *xmlMemRealloc(void *ptr, size_t size);
XMLPUBFUN char *xmlMemoryStrdup(const char *str);
/* Releases a block; a pointer that is not a live block of this allocator
 * (released twice, from elsewhere, header overwritten) is reported and
 * left alone. */
XMLPUBFUN void xmlMemFree(void *ptr);

/* Bytes and blocks in use (capped at INT_MAX). */
XMLPUBFUN int xmlMemUsed(void);
XMLPUBFUN int xmlMemBlocks(void);
/* Writes the bytes in use and the peak to fp (nothing when NULL); nr is
 * not used. */
XMLPUBFUN void xmlMemShow(FILE *fp, int nr);
/* The per-block list is not kept: these write one line saying so, to fp
 * or, when fp is NULL, to the file ".memorylist" in the current directory.
 * xmlMemDisplayLast writes nothing when nbBytes is 0 or negative. */
XMLPUBFUN void xmlMemDisplay(FILE *fp);
XMLPUBFUN void xmlMemDisplayLast(FILE *fp, long nbBytes);
/* Does nothing. */
XMLPUBFUN void xmlMemoryDump(void);
/* Announces the breakpoint block number. */
XMLPUBFUN void xmlMallocBreakpoint(void);

OSTREL_END_DECLS

#endif /* OSTREL_RUNTIME_H */
