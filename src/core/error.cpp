// The error-raising path.
//
// Provisional body: stores nothing and prints a one-line report to standard
// error.  The full dispatch (last-error records, handlers, default layout)
// replaces it.
#include <ostrel/error.h>

#include <cstdarg>
#include <cstdio>

extern "C" {

void __xmlRaiseError(xmlStructuredErrorFunc, xmlGenericErrorFunc, void *, void *, void *, int domain,
                     int code, xmlErrorLevel level, const char *file, int line, const char *,
                     const char *, const char *, int, int, const char *msg, ...) {
    if (code == 0) return;
    std::fprintf(stderr, "%s:%d: domain %d level %d code %d: ", file ? file : "", line, domain,
                 static_cast<int>(level), code);
    if (msg) {
        va_list ap;
        va_start(ap, msg);
        std::vfprintf(stderr, msg, ap);
        va_end(ap);
    }
}

void __xmlSimpleError(int domain, int code, void *node, const char *msg, const char *extra) {
    if (code == XML_ERR_NO_MEMORY) {
        if (extra)
            __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, domain, code, XML_ERR_FATAL,
                            nullptr, 0, extra, nullptr, nullptr, 0, 0,
                            "Memory allocation failed : %s\n", extra);
        else
            __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, domain, code, XML_ERR_FATAL,
                            nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
                            "Memory allocation failed\n");
    } else {
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, node, domain, code, XML_ERR_ERROR,
                        nullptr, 0, extra, nullptr, nullptr, 0, 0, msg, extra);
    }
}

}  // extern "C"
