// Once-only initialization and cleanup of the library, the version check
// and the feature query.
#include <ostrel/runtime.h>

#include "core/error.hpp"
#include "core/init_seams.hpp"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> parserInitialized{false};

}  // namespace

extern "C" {

void xmlInitParser(void) {
    if (parserInitialized.load(std::memory_order_acquire)) return;
    __xmlGlobalInitMutexLock();
    if (!parserInitialized.load(std::memory_order_relaxed)) {
        using namespace ostrel::seam;
        xmlInitThreads();
        xmlInitGlobals();
        // The first accessor call runs the threads once-initialization, so
        // the thread that initializes the library becomes the main thread.
        xmlGenericErrorFunc g = *__xmlGenericError();
        if (g == nullptr || g == xmlGenericErrorDefaultFunc) initGenericErrorDefaultFunc(nullptr);
        initMemory();
        initDict();
        initEncodings();
        initDefaultSaxHandler();
        registerDefaultInputCallbacks();
        registerDefaultOutputCallbacks();
        initHtmlAutoClose();
        initHtmlDefaultSaxHandler();
        initXPath();
        parserInitialized.store(true, std::memory_order_release);
    }
    __xmlGlobalInitMutexUnlock();
}

void xmlCleanupParser(void) {
    if (!parserInitialized.load(std::memory_order_acquire)) return;
    using namespace ostrel::seam;
    cleanupEncodings();
    cleanupCatalogs();
    cleanupDict();
    cleanupInputCallbacks();
    cleanupOutputCallbacks();
    cleanupSchemaTypes();
    cleanupRelaxNGTypes();
    xmlCleanupGlobals();
    xmlCleanupThreads();
    cleanupMemory();
    parserInitialized.store(false, std::memory_order_release);
}

void xmlCheckVersion(int version) {
    xmlInitParser();
    int major = version / 10000;
    if (version < 20000 || version > 29999) {
        ostrel::genericPrintf(
                               "Fatal: program compiled against ostrel %d using ostrel %d\n",
                               major, 2);
        std::fprintf(stderr, "Fatal: program compiled against ostrel %d using ostrel %d\n", major,
                     2);
    }
    // Tested on its own, so a number from a later major version reports
    // both lines.
    if (version >= 21100)
        ostrel::genericPrintf(
                               "Warning: program compiled against ostrel %d using older %d\n",
                               version / 100, 210);
}

int xmlHasFeature(xmlFeature feature) {
    switch (feature) {
    case XML_WITH_FTP:
    case XML_WITH_LEGACY:
    case XML_WITH_ICONV:
    case XML_WITH_EXPR:
    case XML_WITH_DEBUG_MEM:
    case XML_WITH_DEBUG_RUN:
    case XML_WITH_ICU:
        return 0;
    default:
        break;
    }
    int n = static_cast<int>(feature);
    return n >= 1 && n <= 33 ? 1 : 0;
}

}  // extern "C"
