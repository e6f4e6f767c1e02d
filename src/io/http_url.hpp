// The few parts of a URL the HTTP client needs: scheme, host, port, path
// and query, taken from the URI parser in raw mode (escapes kept).
#pragma once

#include <ostrel/uri.h>

#include <string_view>

namespace ostrel {

// The parts of one URL.  The views point into the parsed record the parts
// own, so they live as long as the parts.
struct HttpUrlParts {
    std::string_view scheme;  // empty when the reference has none
    std::string_view host;    // as written (brackets of an IP literal kept)
    std::string_view path;    // may be empty
    std::string_view query;   // without the '?'
    bool hasHost = false;     // an authority with a non-empty host
    bool hasQuery = false;
    int port = 0;             // 0 when the URL names none
    xmlURI *uri = nullptr;    // the record behind the views

    HttpUrlParts() = default;
    HttpUrlParts(const HttpUrlParts &) = delete;
    HttpUrlParts &operator=(const HttpUrlParts &) = delete;
    ~HttpUrlParts() { reset(); }

    void reset() {
        if (uri) xmlFreeURI(uri);
        uri = nullptr;
        scheme = host = path = query = {};
        hasHost = hasQuery = false;
        port = 0;
    }
};

// Splits url into its parts.  Returns false when url is NULL, is not a URI
// reference (the parser refuses it), names a port beyond 65535, or cannot
// be parsed for lack of memory.  The fragment and user information are
// dropped.
inline bool splitHttpUrl(const char *url, HttpUrlParts *out) {
    out->reset();
    if (!url) return false;
    xmlURI *u = xmlParseURIRaw(url, 1);
    if (!u) return false;
    out->uri = u;
    if (u->port > 65535) {
        out->reset();
        return false;
    }
    auto view = [](const char *s) { return s ? std::string_view(s) : std::string_view(); };
    out->scheme = view(u->scheme);
    out->host = view(u->server);
    out->hasHost = !out->host.empty();
    out->port = u->port > 0 ? u->port : 0;
    out->path = view(u->path);
    out->query = view(u->rawQuery);
    out->hasQuery = u->rawQuery != nullptr;
    return true;
}

}  // namespace ostrel
