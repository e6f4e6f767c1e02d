/** @file
 * Initialization and cleanup, the allocation hooks, per-thread settings
 * with their accessors and thread defaults, locks, features and the
 * debugging allocator. */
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

/** Releases a block obtained from the matching allocation hook. */
typedef void (*xmlFreeFunc)(void *mem);
/** Allocates size bytes; NULL on failure. */
typedef void *(*xmlMallocFunc)(size_t size);
/** Resizes a block; NULL on failure, the old block staying live. */
typedef void *(*xmlReallocFunc)(void *mem, size_t size);
/** Duplicates a string into a new block; NULL on failure. */
typedef char *(*xmlStrdupFunc)(const char *str);

/** Allocation hooks: every allocation of the library goes through these
 * process-wide pointers, read at the moment of each call.  xmlMallocAtomic
 * is for blocks that hold no pointers; xmlMemStrdup copies with xmlMalloc.
 * Replace them with xmlMemSetup before anything else is allocated. @{ */
OSTREL_PUBVAR xmlMallocFunc xmlMalloc;
OSTREL_PUBVAR xmlMallocFunc xmlMallocAtomic;
OSTREL_PUBVAR xmlReallocFunc xmlRealloc;
OSTREL_PUBVAR xmlFreeFunc xmlFree;
OSTREL_PUBVAR xmlStrdupFunc xmlMemStrdup;
/** @} */

/** Installs new hooks (malloc serves xmlMallocAtomic too); 0, or -1 (and
 * nothing changed) when any argument is NULL. */
OSTREL_PUBFUN int xmlMemSetup(xmlFreeFunc freeFunc, xmlMallocFunc mallocFunc,
                          xmlReallocFunc reallocFunc, xmlStrdupFunc strdupFunc);
/** Installs new hooks with a separate allocator for pointer-free blocks; 0,
 * or -1 (and nothing changed) when any argument is NULL. */
OSTREL_PUBFUN int xmlGcMemSetup(xmlFreeFunc freeFunc, xmlMallocFunc mallocFunc,
                            xmlMallocFunc mallocAtomicFunc,
                            xmlReallocFunc reallocFunc, xmlStrdupFunc strdupFunc);
/** Stores the current hooks into each non-NULL out-pointer; returns 0. @{ */
OSTREL_PUBFUN int xmlMemGet(xmlFreeFunc *freeFunc, xmlMallocFunc *mallocFunc,
                        xmlReallocFunc *reallocFunc, xmlStrdupFunc *strdupFunc);
OSTREL_PUBFUN int xmlGcMemGet(xmlFreeFunc *freeFunc, xmlMallocFunc *mallocFunc,
                          xmlMallocFunc *mallocAtomicFunc,
                          xmlReallocFunc *reallocFunc, xmlStrdupFunc *strdupFunc);
/** @} */

/* xmlBufferAllocationScheme (how a buffer grows) is in types.h: the tree
 * family declares the per-thread default's setter with it. */

/** Initializes the process-wide state; idempotent and thread-safe.  The
 * parse entry points call it; a threaded program calls it once from its
 * main thread before starting others. */
OSTREL_PUBFUN void xmlInitParser(void);
/** Releases the process-wide state.  Only legal when no other thread uses
 * the library; xmlInitParser may run again afterwards. */
OSTREL_PUBFUN void xmlCleanupParser(void);
/** Creates the lock guarding the thread defaults (xmlInitParser calls it). */
OSTREL_PUBFUN void xmlInitGlobals(void);
/** Frees the globals lock and resets the main thread's last error. */
OSTREL_PUBFUN void xmlCleanupGlobals(void);
/** Does nothing; kept for callers that call it. */
OSTREL_PUBFUN void xmlInitThreads(void);
/** Deletes the per-thread key; records of live threads are not freed.  Only
 * legal when no other thread uses the library. */
OSTREL_PUBFUN void xmlCleanupThreads(void);

/** Checks that the library suits a program compiled against version
 * (major * 10000 + minor * 100 + micro), printing a fatal message for
 * another major version and a warning for a newer minor one. */
OSTREL_PUBFUN void xmlCheckVersion(int version);

/** Facility numbers for xmlHasFeature. */
typedef enum {
    XML_WITH_THREAD = 1, /**< thread support */
    XML_WITH_TREE = 2, /**< the tree API */
    XML_WITH_OUTPUT = 3, /**< serialization */
    XML_WITH_PUSH = 4, /**< the push parser */
    XML_WITH_READER = 5, /**< the text reader */
    XML_WITH_PATTERN = 6, /**< streaming patterns */
    XML_WITH_WRITER = 7, /**< the text writer */
    XML_WITH_SAX1 = 8, /**< the SAX1 interface */
    XML_WITH_FTP = 9, /**< FTP (absent) */
    XML_WITH_HTTP = 10, /**< the HTTP client */
    XML_WITH_VALID = 11, /**< DTD validation */
    XML_WITH_HTML = 12, /**< the HTML parser */
    XML_WITH_LEGACY = 13, /**< legacy functions (absent) */
    XML_WITH_C14N = 14, /**< canonical XML */
    XML_WITH_CATALOG = 15, /**< catalogs */
    XML_WITH_XPATH = 16, /**< XPath */
    XML_WITH_XPTR = 17, /**< XPointer */
    XML_WITH_XINCLUDE = 18, /**< XInclude */
    XML_WITH_ICONV = 19, /**< iconv (absent: every converter is built in) */
    XML_WITH_ISO8859X = 20, /**< the ISO-8859 converters */
    XML_WITH_UNICODE = 21, /**< Unicode block and category tests */
    XML_WITH_REGEXP = 22, /**< regular expressions */
    XML_WITH_AUTOMATA = 23, /**< automata */
    XML_WITH_EXPR = 24, /**< expressions (absent) */
    XML_WITH_SCHEMAS = 25, /**< XML Schema and RELAX NG */
    XML_WITH_SCHEMATRON = 26, /**< Schematron */
    XML_WITH_MODULES = 27, /**< loadable modules */
    XML_WITH_DEBUG = 28, /**< debugging dumps and shell */
    XML_WITH_DEBUG_MEM = 29, /**< debug allocator as default (absent) */
    XML_WITH_DEBUG_RUN = 30, /**< run debugging (absent) */
    XML_WITH_ZLIB = 31, /**< gzip input and output */
    XML_WITH_ICU = 32, /**< ICU (absent) */
    XML_WITH_LZMA = 33, /**< xz input */
    XML_WITH_NONE = 99999 /**< no facility */
} xmlFeature;

/** 1 when the facility is built in, else 0 (also for unknown numbers). */
OSTREL_PUBFUN int xmlHasFeature(xmlFeature feature);

/** A non-recursive lock.  Every operation on a NULL lock does nothing. */
typedef struct _xmlMutex xmlMutex;
/** Pointer to a lock. */
typedef xmlMutex *xmlMutexPtr;
/** A recursive lock, which the holding thread may take again. */
typedef struct _xmlRMutex xmlRMutex;
/** Pointer to a recursive lock. */
typedef xmlRMutex *xmlRMutexPtr;

/** Create (NULL on failure), free, take and release a lock. @{ */
OSTREL_PUBFUN xmlMutexPtr xmlNewMutex(void);
OSTREL_PUBFUN void xmlFreeMutex(xmlMutexPtr tok);
OSTREL_PUBFUN void xmlMutexLock(xmlMutexPtr tok);
OSTREL_PUBFUN void xmlMutexUnlock(xmlMutexPtr tok);
/** @} */
/** Create (NULL on failure), free and take a recursive lock. @{ */
OSTREL_PUBFUN xmlRMutexPtr xmlNewRMutex(void);
OSTREL_PUBFUN void xmlFreeRMutex(xmlRMutexPtr tok);
OSTREL_PUBFUN void xmlRMutexLock(xmlRMutexPtr tok);
/** @} */
/** Releases one hold; does nothing unless the caller holds the lock. */
OSTREL_PUBFUN void xmlRMutexUnlock(xmlRMutexPtr tok);
/** Take and release the lock serializing initialization; the destroy call
 * does nothing. @{ */
OSTREL_PUBFUN void __xmlGlobalInitMutexLock(void);
OSTREL_PUBFUN void __xmlGlobalInitMutexUnlock(void);
OSTREL_PUBFUN void __xmlGlobalInitMutexDestroy(void);
/** @} */
/** Do nothing; kept for callers that call them. @{ */
OSTREL_PUBFUN void xmlLockLibrary(void);
OSTREL_PUBFUN void xmlUnlockLibrary(void);
/** @} */
/** The calling thread's identifier (its POSIX handle narrowed to int). */
OSTREL_PUBFUN int xmlGetThreadId(void);
/** 1 for the thread that first initialized the library, else 0. */
OSTREL_PUBFUN int xmlIsMainThread(void);

/** Version string of the library ("21003").
 * The exported setting variables serve the main thread; every other thread
 * has its own copy in its xmlGlobalState record.  Library code and threaded
 * callers use the accessors (the name with two leading underscores), which
 * return the address of the calling thread's copy. */
OSTREL_PUBVAR const char *xmlParserVersion;
/** Growth scheme of new buffers (default 1, doubling). */
OSTREL_PUBVAR xmlBufferAllocationScheme xmlBufferAllocScheme;
/** Default size of new buffers in bytes (4096). */
OSTREL_PUBVAR int xmlDefaultBufferSize;
/** Report warnings (1); 0 suppresses every warning-level error. */
OSTREL_PUBVAR int xmlGetWarningsDefaultValue;
/** Keep white-space-only text nodes when parsing (1). */
OSTREL_PUBVAR int xmlKeepBlanksDefaultValue;
/** Indent when serializing with formatting (1). */
OSTREL_PUBVAR int xmlIndentTreeOutput;
/** One level of indentation for formatted output (two spaces). */
OSTREL_PUBVAR const char *xmlTreeIndentString;
/** Validate while parsing (0). */
OSTREL_PUBVAR int xmlDoValidityCheckingDefaultValue;
/** Load the external subset: bits 2 detect IDs, 4 default attributes (0). */
OSTREL_PUBVAR int xmlLoadExtDtdDefaultValue;
/** Replace entity references by their content (0). */
OSTREL_PUBVAR int xmlSubstituteEntitiesDefaultValue;
/** Report pedantic warnings (0). */
OSTREL_PUBVAR int xmlPedanticParserDefaultValue;
/** Record line numbers in nodes (0). */
OSTREL_PUBVAR int xmlLineNumbersDefaultValue;
/** Trace entity pushes and pops on the generic error channel (0). */
OSTREL_PUBVAR int xmlParserDebugEntities;
/** Serialize empty elements as a start and an end tag (0). */
OSTREL_PUBVAR int xmlSaveNoEmptyTags;
/** Obsolete; read by nothing. */
OSTREL_PUBVAR int oldXMLWDcompatibility;
/** The printf-style error function. */
OSTREL_PUBVAR xmlGenericErrorFunc xmlGenericError;
/** First argument of xmlGenericError (NULL: standard error). */
OSTREL_PUBVAR void *xmlGenericErrorContext;
/** The structured error function, receiving error records (NULL). */
OSTREL_PUBVAR xmlStructuredErrorFunc xmlStructuredError;
/** First argument of xmlStructuredError. */
OSTREL_PUBVAR void *xmlStructuredErrorContext;
/** Callback invoked for every new node (NULL). */
OSTREL_PUBVAR xmlRegisterNodeFunc xmlRegisterNodeDefaultValue;
/** Callback invoked for every node about to be freed (NULL). */
OSTREL_PUBVAR xmlDeregisterNodeFunc xmlDeregisterNodeDefaultValue;
/** Replacement for the input-by-file-name constructor (NULL). */
OSTREL_PUBVAR xmlParserInputBufferCreateFilenameFunc xmlParserInputBufferCreateFilenameValue;
/** Replacement for the output-by-file-name constructor (NULL). */
OSTREL_PUBVAR xmlOutputBufferCreateFilenameFunc xmlOutputBufferCreateFilenameValue;
/** SAX version 1 table of the old entry points (the tree builder). */
OSTREL_PUBVAR xmlSAXHandlerV1 xmlDefaultSAXHandler;
/** The locator handed to setDocumentLocator. */
OSTREL_PUBVAR xmlSAXLocator xmlDefaultSAXLocator;
/** SAX version 1 table of the old HTML entry points. */
OSTREL_PUBVAR xmlSAXHandlerV1 htmlDefaultSAXHandler;
/** The last error raised in this thread. */
OSTREL_PUBVAR xmlError xmlLastError;

/** Process-wide element nesting limit without XML_PARSE_HUGE (256). */
OSTREL_PUBVAR int xmlParserMaxDepth;
/** Process-wide: non-zero once a node register or deregister callback was
 * installed. */
OSTREL_PUBVAR int __xmlRegisterCallbacks;

/** The per-thread record of settings.  Reach its fields through the accessors. */
typedef struct _xmlGlobalState xmlGlobalState;
/** Pointer to a per-thread record. */
typedef xmlGlobalState *xmlGlobalStatePtr;
/** Per-thread settings record; each field holds the calling thread's copy of
 * the setting of the same name. */
struct _xmlGlobalState {
    const char *xmlParserVersion; /**< this thread's xmlParserVersion */
    xmlSAXLocator xmlDefaultSAXLocator; /**< this thread's xmlDefaultSAXLocator */
    xmlSAXHandlerV1 xmlDefaultSAXHandler; /**< this thread's xmlDefaultSAXHandler */
    xmlSAXHandlerV1 htmlDefaultSAXHandler; /**< this thread's htmlDefaultSAXHandler */
    xmlFreeFunc xmlFree; /**< this thread's xmlFree */
    xmlMallocFunc xmlMalloc; /**< this thread's xmlMalloc */
    xmlStrdupFunc xmlMemStrdup; /**< this thread's xmlMemStrdup */
    xmlReallocFunc xmlRealloc; /**< this thread's xmlRealloc */
    xmlGenericErrorFunc xmlGenericError; /**< this thread's xmlGenericError */
    xmlStructuredErrorFunc xmlStructuredError; /**< this thread's xmlStructuredError */
    void *xmlGenericErrorContext; /**< this thread's xmlGenericErrorContext */
    int oldXMLWDcompatibility; /**< this thread's oldXMLWDcompatibility */
    xmlBufferAllocationScheme xmlBufferAllocScheme; /**< this thread's xmlBufferAllocScheme */
    int xmlDefaultBufferSize; /**< this thread's xmlDefaultBufferSize */
    int xmlSubstituteEntitiesDefaultValue; /**< this thread's xmlSubstituteEntitiesDefaultValue */
    int xmlDoValidityCheckingDefaultValue; /**< this thread's xmlDoValidityCheckingDefaultValue */
    int xmlGetWarningsDefaultValue; /**< this thread's xmlGetWarningsDefaultValue */
    int xmlKeepBlanksDefaultValue; /**< this thread's xmlKeepBlanksDefaultValue */
    int xmlLineNumbersDefaultValue; /**< this thread's xmlLineNumbersDefaultValue */
    int xmlLoadExtDtdDefaultValue; /**< this thread's xmlLoadExtDtdDefaultValue */
    int xmlParserDebugEntities; /**< this thread's xmlParserDebugEntities */
    int xmlPedanticParserDefaultValue; /**< this thread's xmlPedanticParserDefaultValue */
    int xmlSaveNoEmptyTags; /**< this thread's xmlSaveNoEmptyTags */
    int xmlIndentTreeOutput; /**< this thread's xmlIndentTreeOutput */
    const char *xmlTreeIndentString; /**< this thread's xmlTreeIndentString */
    /** this thread's xmlRegisterNodeDefaultValue */
    xmlRegisterNodeFunc xmlRegisterNodeDefaultValue;
    /** this thread's xmlDeregisterNodeDefaultValue */
    xmlDeregisterNodeFunc xmlDeregisterNodeDefaultValue;
    xmlMallocFunc xmlMallocAtomic; /**< this thread's xmlMallocAtomic */
    xmlError xmlLastError; /**< this thread's xmlLastError */
    /** this thread's xmlParserInputBufferCreateFilenameValue */
    xmlParserInputBufferCreateFilenameFunc xmlParserInputBufferCreateFilenameValue;
    /** this thread's xmlOutputBufferCreateFilenameValue */
    xmlOutputBufferCreateFilenameFunc xmlOutputBufferCreateFilenameValue;
    void *xmlStructuredErrorContext; /**< this thread's xmlStructuredErrorContext */
};

/** Fills a record from the thread defaults. */
OSTREL_PUBFUN void xmlInitializeGlobalState(xmlGlobalStatePtr gs);
/** The calling thread's record, created on first use; NULL when it cannot
 * be allocated. */
OSTREL_PUBFUN xmlGlobalStatePtr xmlGetGlobalState(void);

/** Accessors: the address of the calling thread's copy of the setting of
 * the same name (the exported variable itself on the main thread). @{ */
OSTREL_PUBFUN const char **__xmlParserVersion(void);
OSTREL_PUBFUN xmlSAXLocator *__xmlDefaultSAXLocator(void);
OSTREL_PUBFUN xmlSAXHandlerV1 *__xmlDefaultSAXHandler(void);
OSTREL_PUBFUN xmlSAXHandlerV1 *__htmlDefaultSAXHandler(void);
OSTREL_PUBFUN xmlError *__xmlLastError(void);
OSTREL_PUBFUN int *__oldXMLWDcompatibility(void);
OSTREL_PUBFUN xmlBufferAllocationScheme *__xmlBufferAllocScheme(void);
OSTREL_PUBFUN int *__xmlDefaultBufferSize(void);
OSTREL_PUBFUN int *__xmlDoValidityCheckingDefaultValue(void);
OSTREL_PUBFUN xmlGenericErrorFunc *__xmlGenericError(void);
OSTREL_PUBFUN xmlStructuredErrorFunc *__xmlStructuredError(void);
OSTREL_PUBFUN void **__xmlGenericErrorContext(void);
OSTREL_PUBFUN void **__xmlStructuredErrorContext(void);
OSTREL_PUBFUN int *__xmlGetWarningsDefaultValue(void);
OSTREL_PUBFUN int *__xmlIndentTreeOutput(void);
OSTREL_PUBFUN const char **__xmlTreeIndentString(void);
OSTREL_PUBFUN int *__xmlKeepBlanksDefaultValue(void);
OSTREL_PUBFUN int *__xmlLineNumbersDefaultValue(void);
OSTREL_PUBFUN int *__xmlLoadExtDtdDefaultValue(void);
OSTREL_PUBFUN int *__xmlParserDebugEntities(void);
OSTREL_PUBFUN int *__xmlPedanticParserDefaultValue(void);
OSTREL_PUBFUN int *__xmlSaveNoEmptyTags(void);
OSTREL_PUBFUN int *__xmlSubstituteEntitiesDefaultValue(void);
OSTREL_PUBFUN xmlRegisterNodeFunc *__xmlRegisterNodeDefaultValue(void);
OSTREL_PUBFUN xmlDeregisterNodeFunc *__xmlDeregisterNodeDefaultValue(void);
OSTREL_PUBFUN xmlParserInputBufferCreateFilenameFunc *__xmlParserInputBufferCreateFilenameValue(void);
OSTREL_PUBFUN xmlOutputBufferCreateFilenameFunc *__xmlOutputBufferCreateFilenameValue(void);
/** @} */

/** Thread defaults: set the value new per-thread records start with.  Each
 * returns the previous thread default; none touches an existing record or
 * the main thread's variables.  xmlThrDefTreeIndentString does not copy
 * its string. @{ */
OSTREL_PUBFUN xmlBufferAllocationScheme xmlThrDefBufferAllocScheme(xmlBufferAllocationScheme v);
OSTREL_PUBFUN int xmlThrDefDefaultBufferSize(int v);
OSTREL_PUBFUN int xmlThrDefDoValidityCheckingDefaultValue(int v);
OSTREL_PUBFUN int xmlThrDefGetWarningsDefaultValue(int v);
OSTREL_PUBFUN int xmlThrDefIndentTreeOutput(int v);
OSTREL_PUBFUN const char *xmlThrDefTreeIndentString(const char *v);
OSTREL_PUBFUN int xmlThrDefKeepBlanksDefaultValue(int v);
OSTREL_PUBFUN int xmlThrDefLineNumbersDefaultValue(int v);
OSTREL_PUBFUN int xmlThrDefLoadExtDtdDefaultValue(int v);
OSTREL_PUBFUN int xmlThrDefParserDebugEntities(int v);
OSTREL_PUBFUN int xmlThrDefPedanticParserDefaultValue(int v);
OSTREL_PUBFUN int xmlThrDefSaveNoEmptyTags(int v);
OSTREL_PUBFUN int xmlThrDefSubstituteEntitiesDefaultValue(int v);
OSTREL_PUBFUN void xmlThrDefSetGenericErrorFunc(void *ctx, xmlGenericErrorFunc handler);
OSTREL_PUBFUN void xmlThrDefSetStructuredErrorFunc(void *ctx, xmlStructuredErrorFunc handler);
OSTREL_PUBFUN xmlRegisterNodeFunc xmlThrDefRegisterNodeDefault(xmlRegisterNodeFunc func);
OSTREL_PUBFUN xmlDeregisterNodeFunc xmlThrDefDeregisterNodeDefault(xmlDeregisterNodeFunc func);
OSTREL_PUBFUN xmlParserInputBufferCreateFilenameFunc
xmlThrDefParserInputBufferCreateFilenameDefault(xmlParserInputBufferCreateFilenameFunc func);
OSTREL_PUBFUN xmlOutputBufferCreateFilenameFunc
xmlThrDefOutputBufferCreateFilenameDefault(xmlOutputBufferCreateFilenameFunc func);
/** @} */

/** Current-thread setters: store the value for the calling thread and
 * return the previous one.  xmlKeepBlanksDefault(0) also turns on
 * xmlIndentTreeOutput. @{ */
OSTREL_PUBFUN int xmlKeepBlanksDefault(int val);
OSTREL_PUBFUN int xmlLineNumbersDefault(int val);
OSTREL_PUBFUN int xmlSubstituteEntitiesDefault(int val);
OSTREL_PUBFUN int xmlPedanticParserDefault(int val);
/** @} */
/** Replace the process-wide node callbacks (not a thread's copy); return
 * the previous one. @{ */
OSTREL_PUBFUN xmlRegisterNodeFunc xmlRegisterNodeDefault(xmlRegisterNodeFunc func);
OSTREL_PUBFUN xmlDeregisterNodeFunc xmlDeregisterNodeDefault(xmlDeregisterNodeFunc func);
/** @} */

/** Sets up the debugging allocator; once only: reads the two environment
 * variables, and returns 0, or -1 when already done.
 *
 * The debugging allocator is not installed by default: a caller puts it
 * in place before the first allocation with
 * xmlMemSetup(xmlMemFree, xmlMemMalloc, xmlMemRealloc, xmlMemoryStrdup)
 * and never mixes its blocks with the platform allocator's.  Every block
 * carries a header with a tag, the kind of request, a serial number (the
 * first block is 1), the requested size and the caller's file and line.
 * The environment variable XML_MEM_BREAKPOINT names a block number and
 * XML_MEM_TRACE a client address (hexadecimal); both make the allocator
 * call xmlMallocBreakpoint.  Every report goes to the calling thread's
 * generic error function. */
OSTREL_PUBFUN int xmlInitMemory(void);
/** Clears the once flag; the counts and the two triggers stay. */
OSTREL_PUBFUN void xmlCleanupMemory(void);

/** Allocate, resize and duplicate with the caller's source location.  The
 * caller releases the block with xmlMemFree.  NULL for a request too large
 * to carry a header, or when the platform has no memory; a failed resize
 * leaves the old block live and unchanged.  A NULL pointer makes
 * xmlReallocLoc allocate. @{ */
OSTREL_PUBFUN void *xmlMallocLoc(size_t size, const char *file, int line);
OSTREL_PUBFUN void *xmlMallocAtomicLoc(size_t size, const char *file, int line);
OSTREL_PUBFUN void *xmlReallocLoc(void *ptr, size_t size, const char *file, int line);
OSTREL_PUBFUN char *xmlMemStrdupLoc(const char *str, const char *file, int line);
/** @} */

/** The hook forms: location "none", line 0. @{ */
OSTREL_PUBFUN void *xmlMemMalloc(size_t size);
OSTREL_PUBFUN void *xmlMemRealloc(void *ptr, size_t size);
OSTREL_PUBFUN char *xmlMemoryStrdup(const char *str);
/** @} */
/** Releases a block; a pointer that is not a live block of this allocator
 * (released twice, from elsewhere, header overwritten) is reported and
 * left alone. */
OSTREL_PUBFUN void xmlMemFree(void *ptr);

/** Bytes and blocks in use (capped at INT_MAX). @{ */
OSTREL_PUBFUN int xmlMemUsed(void);
OSTREL_PUBFUN int xmlMemBlocks(void);
/** @} */
/** Writes the bytes in use and the peak to fp (nothing when NULL); nr is
 * not used. */
OSTREL_PUBFUN void xmlMemShow(FILE *fp, int nr);
/** The per-block list is not kept: these write one line saying so, to fp
 * or, when fp is NULL, to the file ".memorylist" in the current directory.
 * xmlMemDisplayLast writes nothing when nbBytes is 0 or negative. @{ */
OSTREL_PUBFUN void xmlMemDisplay(FILE *fp);
OSTREL_PUBFUN void xmlMemDisplayLast(FILE *fp, long nbBytes);
/** @} */
/** Does nothing. */
OSTREL_PUBFUN void xmlMemoryDump(void);
/** Announces the breakpoint block number; the function to put a debugger
 * breakpoint on. */
OSTREL_PUBFUN void xmlMallocBreakpoint(void);

OSTREL_END_DECLS

#endif /* OSTREL_RUNTIME_H */
