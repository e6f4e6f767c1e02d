// The few parts of a URL the HTTP client needs: scheme, host, port, path
// and query, split without unescaping.
//
// This is a stand-in for the library's URI parser in raw mode; once that
// parser is in, splitHttpUrl becomes a thin adapter over it and keeps this
// signature, so the client does not change.
#pragma once

#include <cstddef>
#include <string_view>

namespace ostrel {

struct HttpUrlParts {
    std::string_view scheme;  // empty when the reference has none
    std::string_view host;    // as written (brackets of an IP literal kept)
    std::string_view path;    // may be empty
    std::string_view query;   // without the '?'
    bool hasHost = false;     // an authority with a non-empty host
    bool hasQuery = false;
    int port = 0;             // 0 when the URL names none
};

namespace detail {

inline bool urlAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool urlDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace detail

// Splits url into its parts (views into url).  Returns false when url is
// NULL or not a well-formed reference: a bad port, an unclosed IP literal.
// The fragment is dropped, the user information skipped.
inline bool splitHttpUrl(const char *url, HttpUrlParts *out) {
    using namespace detail;
    *out = HttpUrlParts{};
    if (!url) return false;
    std::string_view s(url);
    size_t i = 0;

    // scheme ":" — only when the first character is a letter and the
    // colon comes before any '/', '?' or '#'
    if (!s.empty() && urlAlpha(s[0])) {
        size_t j = 1;
        while (j < s.size() && (urlAlpha(s[j]) || urlDigit(s[j]) || s[j] == '+' || s[j] == '-' ||
                                s[j] == '.'))
            ++j;
        if (j < s.size() && s[j] == ':') {
            out->scheme = s.substr(0, j);
            i = j + 1;
        }
    }

    if (s.substr(i, 2) == "//") {
        i += 2;
        size_t end = s.find_first_of("/?#", i);
        if (end == std::string_view::npos) end = s.size();
        std::string_view auth = s.substr(i, end - i);
        size_t at = auth.rfind('@');
        if (at != std::string_view::npos) auth.remove_prefix(at + 1);
        std::string_view host = auth, port;
        if (!auth.empty() && auth[0] == '[') {
            size_t close = auth.find(']');
            if (close == std::string_view::npos) return false;
            host = auth.substr(0, close + 1);
            std::string_view rest = auth.substr(close + 1);
            if (!rest.empty()) {
                if (rest[0] != ':') return false;
                port = rest.substr(1);
            }
        } else {
            size_t colon = auth.rfind(':');
            if (colon != std::string_view::npos) {
                host = auth.substr(0, colon);
                port = auth.substr(colon + 1);
            }
        }
        long p = 0;
        for (char c : port) {
            if (!urlDigit(c)) return false;
            p = p * 10 + (c - '0');
            if (p > 65535) return false;
        }
        out->port = static_cast<int>(p);
        out->host = host;
        out->hasHost = !host.empty();
        i = end;
    }

    size_t end = s.find_first_of("?#", i);
    if (end == std::string_view::npos) end = s.size();
    out->path = s.substr(i, end - i);
    i = end;
    if (i < s.size() && s[i] == '?') {
        size_t hash = s.find('#', i + 1);
        if (hash == std::string_view::npos) hash = s.size();
        out->query = s.substr(i + 1, hash - i - 1);
        out->hasQuery = true;
    }
    return true;
}

}  // namespace ostrel
