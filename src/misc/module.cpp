// Loadable modules: dlopen, dlsym and dlclose behind the library's record
// and error reporting.
#include <ostrel/error.h>
#include <ostrel/module.h>
#include <ostrel/runtime.h>

#include <dlfcn.h>

#include <cstddef>

#include "core/error.hpp"
#include "core/util.hpp"

struct _xmlModule {
    char *name;    // a copy of the path it was opened with
    void *handle;  // the loader's handle
};
static_assert(offsetof(_xmlModule, name) == 0);
static_assert(offsetof(_xmlModule, handle) == sizeof(void *));

namespace {

void moduleError(int code, const char *msg, const char *extra = nullptr) {
    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_MODULE, code, XML_LEVEL_FATAL,
                    nullptr, 0, extra, nullptr, nullptr, 0, 0, msg, extra ? extra : "");
}

}  // namespace

extern "C" {

xmlModulePtr xmlModuleOpen(const char *path, int) {
    auto *m = ostrel::allocZeroed<xmlModule>();
    if (!m) {
        ostrel::errMemory(XML_DOMAIN_MODULE, "creating module");
        return nullptr;
    }
    m->handle = path ? dlopen(path, RTLD_NOW) : nullptr;
    if (!m->handle) {
        xmlFree(m);
        moduleError(XML_MODULE_ERR_OPEN, "failed to open %s\n", path ? path : "NULL");
        return nullptr;
    }
    m->name = ostrel::dupCStr(path);
    if (!m->name) {
        dlclose(m->handle);
        xmlFree(m);
        ostrel::errMemory(XML_DOMAIN_MODULE, "creating module");
        return nullptr;
    }
    return m;
}

int xmlModuleSymbol(xmlModulePtr module, const char *name, void **result) {
    if (!module || !name || !result) {
        moduleError(XML_MODULE_ERR_OPEN, "null parameter\n");
        return -1;
    }
    // A symbol may be NULL: only the loader's error state tells a miss,
    // so clear it first; reading it afterwards clears it again.
    dlerror();
    void *sym = dlsym(module->handle, name);
    if (dlerror() != nullptr) {
        moduleError(XML_MODULE_ERR_OPEN, "failed to find symbol: %s\n", name);
        return -1;
    }
    *result = sym;
    return 0;
}

int xmlModuleClose(xmlModulePtr module) {
    if (!module) {
        moduleError(XML_MODULE_ERR_CLOSE, "null module pointer\n");
        return -1;
    }
    if (dlclose(module->handle) != 0) {
        moduleError(XML_MODULE_ERR_CLOSE, "failed to close: %s\n", module->name);
        return -2;
    }
    return xmlModuleFree(module);
}

int xmlModuleFree(xmlModulePtr module) {
    if (!module) {
        moduleError(XML_MODULE_ERR_CLOSE, "null module pointer\n");
        return -1;
    }
    xmlFree(module->name);
    xmlFree(module);
    return 0;
}

}  // extern "C"
