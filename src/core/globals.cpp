// Default settings: the main thread's exported variables, the thread
// defaults that seed new per-thread records, the per-thread records and
// the accessors that pick the right copy.
#include <ostrel/runtime.h>

#include "core/init_seams.hpp"
#include "core/threads.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every setting that has a main-thread variable, a per-thread copy and a
// thread default: type, name, initial value.
#define OSTREL_THREAD_SETTINGS(X)                                               \
    X(xmlBufferAllocationScheme, xmlBufferAllocScheme, XML_BUFFER_SCHEME_EXACT) \
    X(int, xmlDefaultBufferSize, 4096)                                          \
    X(int, xmlGetWarningsDefaultValue, 1)                                       \
    X(int, xmlKeepBlanksDefaultValue, 1)                                        \
    X(int, xmlIndentTreeOutput, 1)                                              \
    X(const char *, xmlTreeIndentString, "  ")                                  \
    X(int, xmlDoValidityCheckingDefaultValue, 0)                                \
    X(int, xmlLoadExtDtdDefaultValue, 0)                                        \
    X(int, xmlSubstituteEntitiesDefaultValue, 0)                                \
    X(int, xmlPedanticParserDefaultValue, 0)                                    \
    X(int, xmlLineNumbersDefaultValue, 0)                                       \
    X(int, xmlParserDebugEntities, 0)                                           \
    X(int, xmlSaveNoEmptyTags, 0)                                               \
    X(xmlGenericErrorFunc, xmlGenericError, xmlGenericErrorDefaultFunc)         \
    X(void *, xmlGenericErrorContext, nullptr)                                  \
    X(xmlStructuredErrorFunc, xmlStructuredError, nullptr)                      \
    X(void *, xmlStructuredErrorContext, nullptr)                               \
    X(xmlRegisterNodeFunc, xmlRegisterNodeDefaultValue, nullptr)                \
    X(xmlDeregisterNodeFunc, xmlDeregisterNodeDefaultValue, nullptr)            \
    X(xmlParserInputBufferCreateFilenameFunc, xmlParserInputBufferCreateFilenameValue, nullptr) \
    X(xmlOutputBufferCreateFilenameFunc, xmlOutputBufferCreateFilenameValue, nullptr)

// Settings with a per-thread copy but no thread default.
#define OSTREL_RECORD_ONLY(X)                   \
    X(const char *, xmlParserVersion)           \
    X(int, oldXMLWDcompatibility)               \
    X(xmlSAXLocator, xmlDefaultSAXLocator)      \
    X(xmlSAXHandlerV1, xmlDefaultSAXHandler)    \
    X(xmlSAXHandlerV1, htmlDefaultSAXHandler)   \
    X(xmlError, xmlLastError)

namespace {

// The thread defaults, guarded by the globals lock.
struct ThreadDefaults {
// Turns each table row into a member with its initial value; the row for xmlDefaultBufferSize
// becomes int xmlDefaultBufferSize = 4096. The exported variables expand the same rows, so both
// copies start out equal.
#define OSTREL_FIELD(type, name, init) type name = init;
    OSTREL_THREAD_SETTINGS(OSTREL_FIELD)
#undef OSTREL_FIELD
};
// Only the xmlThrDef functions below write here. Setting the exported xmlIndentTreeOutput to 0 on
// the main thread does not reach this copy, so a thread record made later still starts with 1.
ThreadDefaults thrDef;

// The globals lock; created by xmlInitGlobals (or the first record), freed
// by xmlCleanupGlobals.  Its creation is serialized by a static mutex so
// two threads starting at once do not both create one.
xmlMutexPtr globalsLock = nullptr;
// Initialized statically, so it can be locked before any library call has run. It outlives
// xmlCleanupGlobals, which lets a later xmlInitGlobals create the globals lock again.
pthread_mutex_t globalsLockCreation = PTHREAD_MUTEX_INITIALIZER;

// strdup needs a real string, so NULL is answered with NULL here. The copy comes from malloc and
// pairs with the std::free stored in the same record.
char *platformStrdup(const char *s) { return s ? strdup(s) : nullptr; }

// Holds the globals lock for one scope and releases it on every return path. It does not create
// the lock, which is why xmlInitializeGlobalState calls xmlInitGlobals before it declares a guard.
struct GlobalsGuard {
    GlobalsGuard() { xmlMutexLock(globalsLock); }
    ~GlobalsGuard() { xmlMutexUnlock(globalsLock); }
};

// Stores v as the thread default of one setting and returns the old one;
// a node callback also turns on the tree's callback checks.
template <typename T>
T swapThreadDefault(T &slot, T v, bool nodeCallback = false) {
    // Covers both the read and the write, so two concurrent swaps cannot return the same old
    // value, and a record being filled sees the slot either before or after the change.
    GlobalsGuard g;
    T old = slot;
    slot = v;
    // The flag is one int for the whole process. It is raised even when v is NULL, and nothing in
    // this file lowers it again.
    if (nodeCallback) __xmlRegisterCallbacks = 1;
    return old;
}

}  // namespace

extern "C" {

// --- the main thread's variables -----------------------------------------
const char *xmlParserVersion = OSTREL_VERSION_STRING;
// Not part of the settings table, so it has no thread default: a new record starts at 0 whatever
// the main thread has stored here.
int oldXMLWDcompatibility = 0;
#define OSTREL_DEFINE(type, name, init) type name = init;
OSTREL_THREAD_SETTINGS(OSTREL_DEFINE)
#undef OSTREL_DEFINE
xmlError xmlLastError = {};
// This and __xmlRegisterCallbacks are in neither table, so they have no per-thread copy and no
// accessor; all threads share the one variable.
int xmlParserMaxDepth = 256;
int __xmlRegisterCallbacks = 0;

// --- per-thread records ---------------------------------------------------

void xmlInitGlobals(void) {
    // The test is made under the mutex, so repeated calls, one for each new record, keep the lock
    // that exists. Should xmlNewMutex return NULL, the next call tries again.
    pthread_mutex_lock(&globalsLockCreation);
    if (!globalsLock) globalsLock = xmlNewMutex();
    pthread_mutex_unlock(&globalsLockCreation);
}

// Resets the exported last error directly, whichever thread calls; the last errors in per-thread
// records are left alone. Clearing the pointer after the free is what makes xmlInitGlobals build a
// new lock afterwards.
void xmlCleanupGlobals(void) {
    xmlResetError(&xmlLastError);
    pthread_mutex_lock(&globalsLockCreation);
    xmlFreeMutex(globalsLock);
    globalsLock = nullptr;
    pthread_mutex_unlock(&globalsLockCreation);
}

void xmlInitializeGlobalState(xmlGlobalStatePtr gs) {
    if (!gs) return;
    xmlInitGlobals();
    // Held until the end of the function, so values that are set together are copied together: a
    // generic error function is never paired with the context of a different
    // xmlThrDefSetGenericErrorFunc call.
    GlobalsGuard g;
    gs->xmlParserVersion = OSTREL_VERSION_STRING;
    ostrel::seam::fillDefaultLocator(&gs->xmlDefaultSAXLocator);
    // Both SAX tables start as zeros, their initialized word included; the main thread's tables
    // are not copied into the record.
    std::memset(&gs->xmlDefaultSAXHandler, 0, sizeof(gs->xmlDefaultSAXHandler));
    std::memset(&gs->htmlDefaultSAXHandler, 0, sizeof(gs->htmlDefaultSAXHandler));
    // Kept for layout compatibility; the process-wide hooks are the ones
    // every allocation uses.
    gs->xmlFree = std::free;
    gs->xmlMalloc = std::malloc;
    gs->xmlMemStrdup = platformStrdup;
    gs->xmlRealloc = std::realloc;
    gs->xmlMallocAtomic = std::malloc;
    gs->oldXMLWDcompatibility = 0;
// Plain assignment, so for xmlTreeIndentString only the pointer is copied. A string given to
// xmlThrDefTreeIndentString must stay valid as long as some thread record may use it.
#define OSTREL_COPY(type, name, init) gs->name = thrDef.name;
    OSTREL_THREAD_SETTINGS(OSTREL_COPY)
#undef OSTREL_COPY
    std::memset(&gs->xmlLastError, 0, sizeof(gs->xmlLastError));
}

// Finds the calling thread's record in its thread-specific slot, or builds one on first use. It
// does not test for the main thread: called there it makes a record too, but the accessors keep
// using the exported variables.
xmlGlobalStatePtr xmlGetGlobalState(void) {
    ostrel::runThreadsOnce();
    pthread_key_t key = ostrel::globalStateKey();
    if (void *p = pthread_getspecific(key)) return static_cast<xmlGlobalState *>(p);
    auto *gs = static_cast<xmlGlobalState *>(
        ostrel::detail::recordAllocator()(1, sizeof(xmlGlobalState)));
    // The slot stays empty on failure, so the next call tries the allocation again; meanwhile the
    // accessors hand out the exported variable.
    if (!gs) {
        // Straight to standard error: the generic error function would ask
        // for this very record again.
        std::fputs("xmlGetGlobalState: out of memory\n", stderr);
        return nullptr;
    }
    xmlInitializeGlobalState(gs);
    // The slot is filled last. Code that runs during the initialization must therefore not use an
    // accessor on this thread, since it would find no record and allocate a second one.
    pthread_setspecific(key, gs);
    return gs;
}

// --- accessors --------------------------------------------------------------
// The main thread gets the exported variable; another thread its record's
// field, or the exported variable when its record could not be allocated.
#define OSTREL_ACCESSOR(type, name, ...)                     \
    type *__##name(void) {                                   \
        if (ostrel::onMainThread()) return &name;            \
        xmlGlobalState *gs = xmlGetGlobalState();            \
        return gs ? &gs->name : &name;                       \
    }
// The accessors return an address, so callers can write through it as well as read. The macro's
// trailing dots swallow the initial value of this table and match nothing in the two-column one.
OSTREL_THREAD_SETTINGS(OSTREL_ACCESSOR)
OSTREL_RECORD_ONLY(OSTREL_ACCESSOR)
#undef OSTREL_ACCESSOR

// --- thread defaults ---------------------------------------------------------
#define OSTREL_THRDEF(type, setter, name) \
    type setter(type v) { return swapThreadDefault(thrDef.name, v); }
OSTREL_THRDEF(xmlBufferAllocationScheme, xmlThrDefBufferAllocScheme, xmlBufferAllocScheme)
OSTREL_THRDEF(int, xmlThrDefDefaultBufferSize, xmlDefaultBufferSize)
OSTREL_THRDEF(int, xmlThrDefDoValidityCheckingDefaultValue, xmlDoValidityCheckingDefaultValue)
OSTREL_THRDEF(int, xmlThrDefGetWarningsDefaultValue, xmlGetWarningsDefaultValue)
OSTREL_THRDEF(int, xmlThrDefIndentTreeOutput, xmlIndentTreeOutput)
OSTREL_THRDEF(const char *, xmlThrDefTreeIndentString, xmlTreeIndentString)
OSTREL_THRDEF(int, xmlThrDefKeepBlanksDefaultValue, xmlKeepBlanksDefaultValue)
OSTREL_THRDEF(int, xmlThrDefLineNumbersDefaultValue, xmlLineNumbersDefaultValue)
OSTREL_THRDEF(int, xmlThrDefLoadExtDtdDefaultValue, xmlLoadExtDtdDefaultValue)
OSTREL_THRDEF(int, xmlThrDefParserDebugEntities, xmlParserDebugEntities)
OSTREL_THRDEF(int, xmlThrDefPedanticParserDefaultValue, xmlPedanticParserDefaultValue)
OSTREL_THRDEF(int, xmlThrDefSaveNoEmptyTags, xmlSaveNoEmptyTags)
OSTREL_THRDEF(int, xmlThrDefSubstituteEntitiesDefaultValue, xmlSubstituteEntitiesDefaultValue)
#undef OSTREL_THRDEF

void xmlThrDefSetGenericErrorFunc(void *ctx, xmlGenericErrorFunc handler) {
    GlobalsGuard g;
    // NULL selects the default function, so a new record does not start with a silent generic
    // channel because of this call. The context is stored as given in either case.
    thrDef.xmlGenericError = handler ? handler : xmlGenericErrorDefaultFunc;
    thrDef.xmlGenericErrorContext = ctx;
}

// Unlike the generic setter, this keeps a NULL handler as NULL, which is also the initial value.
// Handler and context change under one lock.
void xmlThrDefSetStructuredErrorFunc(void *ctx, xmlStructuredErrorFunc handler) {
    GlobalsGuard g;
    thrDef.xmlStructuredError = handler;
    thrDef.xmlStructuredErrorContext = ctx;
}

// Reaches only threads whose record is created afterwards; records already filled keep their
// callback. The callback flag, however, takes effect for the whole process.
xmlRegisterNodeFunc xmlThrDefRegisterNodeDefault(xmlRegisterNodeFunc func) {
    return swapThreadDefault(thrDef.xmlRegisterNodeDefaultValue, func, true);
}

xmlDeregisterNodeFunc xmlThrDefDeregisterNodeDefault(xmlDeregisterNodeFunc func) {
    return swapThreadDefault(thrDef.xmlDeregisterNodeDefaultValue, func, true);
}

xmlParserInputBufferCreateFilenameFunc
xmlThrDefParserInputBufferCreateFilenameDefault(xmlParserInputBufferCreateFilenameFunc func) {
    // The slot may hold NULL, which is reported as the built-in constructor. Starting from NULL, a
    // call with f returns the built-in one, and a following call with NULL returns f and leaves
    // NULL stored.
    xmlParserInputBufferCreateFilenameFunc old =
        swapThreadDefault(thrDef.xmlParserInputBufferCreateFilenameValue, func);
    return old ? old : ostrel::seam::builtinInputBufferCreateFilename();
}

xmlOutputBufferCreateFilenameFunc
xmlThrDefOutputBufferCreateFilenameDefault(xmlOutputBufferCreateFilenameFunc func) {
    xmlOutputBufferCreateFilenameFunc old =
        swapThreadDefault(thrDef.xmlOutputBufferCreateFilenameValue, func);
    // Same translation as for input buffers: only the returned value is replaced by the built-in
    // constructor, while the slot keeps what the caller passed.
    return old ? old : ostrel::seam::builtinOutputBufferCreateFilename();
}

// --- current-thread setters ---------------------------------------------------

int xmlKeepBlanksDefault(int val) {
    int *p = __xmlKeepBlanksDefaultValue();
    int old = *p;
    *p = val;
    // Turning blanks off also turns indentation on, but the reverse does not undo it. After a call
    // with 0 and a second one restoring 1, xmlIndentTreeOutput is still 1.
    if (!val) *__xmlIndentTreeOutput() = 1;
    return old;
}

// The accessor is called once and its address reused, so the old value returned and the new one
// stored belong to the same thread's copy. Passing the result back later restores the setting.
#define OSTREL_SETTER(fn, accessor) \
    int fn(int val) {               \
        int *p = accessor();        \
        int old = *p;               \
        *p = val;                   \
        return old;                 \
    }
OSTREL_SETTER(xmlLineNumbersDefault, __xmlLineNumbersDefaultValue)
OSTREL_SETTER(xmlSubstituteEntitiesDefault, __xmlSubstituteEntitiesDefaultValue)
OSTREL_SETTER(xmlPedanticParserDefault, __xmlPedanticParserDefaultValue)
#undef OSTREL_SETTER

xmlRegisterNodeFunc xmlRegisterNodeDefault(xmlRegisterNodeFunc func) {
    // Works on the exported variable by name, not through the accessor, so the caller's own record
    // is not touched. New records get their callback from xmlThrDefRegisterNodeDefault instead.
    xmlRegisterNodeFunc old = xmlRegisterNodeDefaultValue;
    __xmlRegisterCallbacks = 1;
    xmlRegisterNodeDefaultValue = func;
    return old;
}

xmlDeregisterNodeFunc xmlDeregisterNodeDefault(xmlDeregisterNodeFunc func) {
    // Follows the same path as xmlRegisterNodeDefault: the exported variable is swapped and the
    // callback flag raised, even for a NULL func.
    xmlDeregisterNodeFunc old = xmlDeregisterNodeDefaultValue;
    __xmlRegisterCallbacks = 1;
    xmlDeregisterNodeDefaultValue = func;
    return old;
}

}  // extern "C"
