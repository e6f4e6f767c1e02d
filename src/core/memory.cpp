// The process-wide allocation hooks and their setup functions.
#include <ostrel/runtime.h>

#include <cstdlib>
#include <cstring>

namespace {

// The default string duplicator takes its block from xmlMalloc, so strings
// it returns are released with xmlFree like everything else.
char *defaultStrdup(const char *s) {
    // Null in gives null out, the same result as a failed allocation, so a caller that must tell
    // the two apart checks its argument first.
    if (!s) return nullptr;
    // The count includes the terminator, which the copy then brings along: "abc" takes 4 bytes.
    size_t n = std::strlen(s) + 1;
    auto *p = static_cast<char *>(xmlMalloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

}  // namespace

extern "C" {

// Plain variables with no lock: set the hooks before other threads allocate, and before any block
// exists that a different xmlFree would have to release.
xmlMallocFunc xmlMalloc = std::malloc;
xmlMallocFunc xmlMallocAtomic = std::malloc;
xmlReallocFunc xmlRealloc = std::realloc;
xmlFreeFunc xmlFree = std::free;
xmlStrdupFunc xmlMemStrdup = defaultStrdup;

int xmlMemSetup(xmlFreeFunc freeFunc, xmlMallocFunc mallocFunc, xmlReallocFunc reallocFunc,
                xmlStrdupFunc strdupFunc) {
    // All arguments are tested before the first assignment, so a -1 leaves the previous set of
    // hooks whole.
    if (!freeFunc || !mallocFunc || !reallocFunc || !strdupFunc) return -1;
    xmlFree = freeFunc;
    xmlMalloc = mallocFunc;
    // One allocator fills both slots, which also replaces an atomic allocator set earlier through
    // xmlGcMemSetup.
    xmlMallocAtomic = mallocFunc;
    xmlRealloc = reallocFunc;
    xmlMemStrdup = strdupFunc;
    return 0;
}

int xmlGcMemSetup(xmlFreeFunc freeFunc, xmlMallocFunc mallocFunc, xmlMallocFunc mallocAtomicFunc,
                  xmlReallocFunc reallocFunc, xmlStrdupFunc strdupFunc) {
    if (!freeFunc || !mallocFunc || !mallocAtomicFunc || !reallocFunc || !strdupFunc) return -1;
    xmlFree = freeFunc;
    xmlMalloc = mallocFunc;
    xmlMallocAtomic = mallocAtomicFunc;
    xmlRealloc = reallocFunc;
    xmlMemStrdup = strdupFunc;
    return 0;
}

int xmlMemGet(xmlFreeFunc *freeFunc, xmlMallocFunc *mallocFunc, xmlReallocFunc *reallocFunc,
              xmlStrdupFunc *strdupFunc) {
    // Each output is optional; a null pointer skips that hook, and the result is 0 either way.
    if (freeFunc) *freeFunc = xmlFree;
    if (mallocFunc) *mallocFunc = xmlMalloc;
    if (reallocFunc) *reallocFunc = xmlRealloc;
    if (strdupFunc) *strdupFunc = xmlMemStrdup;
    return 0;
}

int xmlGcMemGet(xmlFreeFunc *freeFunc, xmlMallocFunc *mallocFunc, xmlMallocFunc *mallocAtomicFunc,
                xmlReallocFunc *reallocFunc, xmlStrdupFunc *strdupFunc) {
    if (freeFunc) *freeFunc = xmlFree;
    if (mallocFunc) *mallocFunc = xmlMalloc;
    if (mallocAtomicFunc) *mallocAtomicFunc = xmlMallocAtomic;
    if (reallocFunc) *reallocFunc = xmlRealloc;
    if (strdupFunc) *strdupFunc = xmlMemStrdup;
    return 0;
}

}  // extern "C"
