/** @file
 * Loadable modules: a thin handle over the platform's dynamic loader with
 * the library's own error reporting. */
#ifndef OSTREL_MODULE_H
#define OSTREL_MODULE_H

#include <ostrel/version.h>

OSTREL_BEGIN_DECLS

/** An opened shared object: the path it was opened with and the loader's
 * handle.  Opaque. */
typedef struct _xmlModule xmlModule;
/** Pointer to a module. */
typedef xmlModule *xmlModulePtr;

/** Opens the shared object at path, resolving all its symbols at once; the
 * options are accepted and ignored.  The caller ends it with
 * xmlModuleClose; NULL on failure. */
OSTREL_PUBFUN xmlModulePtr xmlModuleOpen(const char *path, int options);
/** 0 with the symbol's address (possibly NULL) in *result, or -1. */
OSTREL_PUBFUN int xmlModuleSymbol(xmlModulePtr module, const char *name, void **result);
/** Unloads and frees: 0; -2 when the loader refuses (the record is kept);
 * -1 for NULL. */
OSTREL_PUBFUN int xmlModuleClose(xmlModulePtr module);
/** Frees the record without unloading: 0, or -1 for NULL. */
OSTREL_PUBFUN int xmlModuleFree(xmlModulePtr module);

OSTREL_END_DECLS

#endif /* OSTREL_MODULE_H */
