// URI records and the reference parser.
//
// The grammar is RFC 3986's URI-reference: the absolute form is tried
// first, then the relative one, and either must consume the whole text.
// The scanners only find component boundaries; each component is then
// copied once, unescaped unless the record carries the raw flag.
#include <ostrel/uri.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "io/uri.hpp"

namespace ostrel::uri {

namespace {

constexpr int kLenient = 1;
constexpr int kRaw = 2;

constexpr ByteSet kSchemeChars = kAlnum.with("+-.");
constexpr ByteSet kUserChars = kUnreserved | kSubDelims.with(':');
constexpr ByteSet kPchar = kUnreserved | kSubDelims.with(":@");
constexpr ByteSet kPcharNoColon = kPchar.without(':');
constexpr ByteSet kQueryChars = kPchar.with("/?");
constexpr ByteSet kFragmentChars = kQueryChars.with("[]");

// In lenient mode a component runs on over any byte the strict grammar
// refuses, up to the delimiter that ends it; the escaper then writes those
// bytes as escapes.
constexpr ByteSet kSegmentStops = ByteSet{}.with('\0').with("/?#");
constexpr ByteSet kSegmentNoColonStops = kSegmentStops.with(':');
constexpr ByteSet kQueryStops = ByteSet{}.with('\0').with('#');
constexpr ByteSet kFragmentStops = ByteSet{}.with('\0');

inline unsigned char at(const char *p) { return static_cast<unsigned char>(*p); }

inline int hexValue(unsigned char c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Decodes n bytes of s into out (which has room for n bytes); returns the
// decoded length.  A '%' without two hex digits after it is copied as is.
size_t unescapeInto(const char *s, size_t n, char *out) {
    const char *end = s + n;
    char *o = out;
    while (s < end) {
        const void *pct = std::memchr(s, '%', static_cast<size_t>(end - s));
        const char *stop = pct ? static_cast<const char *>(pct) : end;
        std::memmove(o, s, static_cast<size_t>(stop - s));
        o += stop - s;
        s = stop;
        if (s == end) break;
        if (end - s >= 3 && kHex.has(at(s + 1)) && kHex.has(at(s + 2))) {
            *o++ = static_cast<char>(hexValue(at(s + 1)) * 16 + hexValue(at(s + 2)));
            s += 3;
        } else {
            *o++ = *s++;
        }
    }
    return static_cast<size_t>(o - out);
}

class Parser {
public:
    explicit Parser(xmlURI &uri) : uri_(uri), lenient_(uri.uriFlags & kLenient), raw_(uri.uriFlags & kRaw) {}

    Status absolute(const char *p) {
        if (!kAlpha.has(at(p))) return Status::Syntax;
        const char *s = p;
        while (kSchemeChars.has(at(p))) ++p;
        if (*p != ':') return Status::Syntax;
        if (!(uri_.scheme = copy(s, p))) return Status::NoMemory;
        ++p;
        return hierarchy(p, false);
    }

    Status relative(const char *p) { return hierarchy(p, true); }

private:
    // The part after the scheme (or the whole of a relative reference):
    // authority and path, then query and fragment, then the end.
    Status hierarchy(const char *p, bool relative) {
        Status st = Status::Ok;
        const char *path = p;
        if (p[0] == '/' && p[1] == '/') {
            if ((st = authority(p)) != Status::Ok) return st;
            path = p;
            p = segments(p);
        } else if (p[0] == '/') {
            // The "//" case is taken above, so the first segment after the
            // slash is either empty and last, or non-empty.
            p = segments(p);
        } else {
            const char *first = segment(p, relative);
            if (first != p) p = segments(first);
        }
        if (p != path && !(uri_.path = store(path, p))) return Status::NoMemory;
        if (*p == '?') {
            const char *q = scan(p + 1, kQueryChars, kQueryStops);
            if (!(uri_.query = store(p + 1, q)) || !(uri_.rawQuery = copy(p + 1, q)))
                return Status::NoMemory;
            p = q;
        }
        if (*p == '#') {
            const char *f = scan(p + 1, kFragmentChars, kFragmentStops);
            if (!(uri_.fragment = store(p + 1, f))) return Status::NoMemory;
            p = f;
        }
        return *p ? Status::Syntax : Status::Ok;
    }

    // "//" [userinfo "@"] host [":" port]; p is left after it.
    Status authority(const char *&p) {
        p += 2;
        const char *u = scan(p, kUserChars);
        if (*u == '@') {
            if (!(uri_.user = store(p, u))) return Status::NoMemory;
            p = u + 1;
        }
        const char *h;
        if (*p == '[') {
            // An IP literal: IPv6 or IPvFuture, with an optional zone.  Only
            // the bytes those forms use may sit between the brackets, so a
            // stray ']' cannot swallow a path or a query.
            h = scan(p + 1, kUnreserved | kSubDelims.with(':'));
            if (*h != ']') return Status::Syntax;
            ++h;
        } else {
            // A dotted IPv4 address is a registered name as far as the
            // bytes go, so one scan serves both.
            h = scan(p, kHostChars);
        }
        if (h != p && !(uri_.server = store(p, h))) return Status::NoMemory;
        p = h;
        if (*p == ':') {
            ++p;
            if (!kDigit.has(at(p))) return Status::Syntax;
            int64_t port = 0;
            while (kDigit.has(at(p))) {
                port = port * 10 + (*p++ - '0');
                if (port > INT_MAX) return Status::Syntax;
            }
            uri_.port = static_cast<int>(port);
        }
        if (!uri_.server) uri_.port = -1;
        return Status::Ok;
    }

    // Zero or more "/" segment; p at a '/' or at whatever follows.
    const char *segments(const char *p) const {
        while (*p == '/') p = segment(p + 1, false);
        return p;
    }

    const char *segment(const char *p, bool noColon) const {
        return noColon ? scan(p, kPcharNoColon, kSegmentNoColonStops)
                       : scan(p, kPchar, kSegmentStops);
    }

    // The run of bytes in chars or percent-escapes; in lenient mode, any
    // byte up to one of stops.
    const char *scan(const char *p, const ByteSet &chars, const ByteSet &stops) const {
        for (;;) {
            if (chars.has(at(p)))
                ++p;
            else if (isPctEncoded(p))
                p += 3;
            else if (lenient_ && !stops.has(at(p)))
                ++p;
            else
                return p;
        }
    }
    static const char *scan(const char *p, const ByteSet &chars) {
        for (;;) {
            if (chars.has(at(p)))
                ++p;
            else if (isPctEncoded(p))
                p += 3;
            else
                return p;
        }
    }

    // A component as the record keeps it: unescaped unless raw.
    char *store(const char *s, const char *e) const {
        if (raw_) return copy(s, e);
        size_t n = static_cast<size_t>(e - s);
        auto *out = static_cast<char *>(xmlMallocAtomic(n + 1));
        if (!out) {
            memoryError("unescaping URI value\n");
            return nullptr;
        }
        out[unescapeInto(s, n, out)] = 0;
        return out;
    }
    static char *copy(const char *s, const char *e) {
        auto *out = reinterpret_cast<char *>(dupBytes(s, static_cast<size_t>(e - s)));
        if (!out) memoryError("copying URI component\n");
        return out;
    }

    xmlURI &uri_;
    bool lenient_;
    bool raw_;
};

// Whether str holds an escaped NUL.  Unescaped, it would end the stored
// component early ("h%00.example" would become the host "h"), so a host or
// path compared by a caller would not be the one the text names.
bool hasEscapedNul(const char *str) {
    for (const char *p = std::strchr(str, '%'); p; p = std::strchr(p + 1, '%'))
        if (p[1] == '0' && p[2] == '0') return true;
    return false;
}

// Fills a cleared record from str.
Status parseReference(xmlURI &uri, const char *str) {
    if (!(uri.uriFlags & kRaw) && hasEscapedNul(str)) return Status::Syntax;
    Status st = Parser(uri).absolute(str);
    if (st == Status::Ok) return st;
    clear(uri);
    if (st == Status::NoMemory) return st;
    st = Parser(uri).relative(str);
    if (st != Status::Ok) clear(uri);
    return st;
}

}  // namespace

void memoryError(const char *what) { errMemory(XML_DOMAIN_URI, what); }

void clear(xmlURI &uri) {
    for (char **field : {&uri.scheme, &uri.opaque, &uri.authority, &uri.server, &uri.user,
                         &uri.path, &uri.query, &uri.fragment, &uri.rawQuery}) {
        if (*field) xmlFree(*field);
        *field = nullptr;
    }
    uri.port = 0;
}

Status parse(const char *str, int flags, xmlURI **out) {
    *out = nullptr;
    xmlURI *uri = xmlCreateURI();
    if (!uri) return Status::NoMemory;
    uri->uriFlags = flags;
    Status st = parseReference(*uri, str);
    if (st == Status::Ok)
        *out = uri;
    else
        xmlFreeURI(uri);
    return st;
}

}  // namespace ostrel::uri

using namespace ostrel;

static_assert(offsetof(xmlURI, scheme) == 0);
static_assert(offsetof(xmlURI, opaque) > offsetof(xmlURI, scheme));
static_assert(offsetof(xmlURI, authority) > offsetof(xmlURI, opaque));
static_assert(offsetof(xmlURI, server) > offsetof(xmlURI, authority));
static_assert(offsetof(xmlURI, user) > offsetof(xmlURI, server));
static_assert(offsetof(xmlURI, port) > offsetof(xmlURI, user));
static_assert(offsetof(xmlURI, path) > offsetof(xmlURI, port));
static_assert(offsetof(xmlURI, query) > offsetof(xmlURI, path));
static_assert(offsetof(xmlURI, fragment) > offsetof(xmlURI, query));
static_assert(offsetof(xmlURI, uriFlags) > offsetof(xmlURI, fragment));
static_assert(offsetof(xmlURI, rawQuery) > offsetof(xmlURI, uriFlags));
static_assert(sizeof(void *) != 8 || sizeof(xmlURI) == 88);

extern "C" {

xmlURIPtr xmlCreateURI(void) {
    auto *uri = allocZeroed<xmlURI>();
    if (!uri) uri::memoryError("creating URI structure\n");
    return uri;
}

void xmlFreeURI(xmlURIPtr uri) {
    if (!uri) return;
    uri::clear(*uri);
    xmlFree(uri);
}

xmlURIPtr xmlParseURI(const char *str) { return xmlParseURIRaw(str, 0); }

xmlURIPtr xmlParseURIRaw(const char *str, int raw) {
    if (!str) return nullptr;
    xmlURI *uri = nullptr;
    uri::parse(str, raw ? 2 : 0, &uri);
    return uri;
}

int xmlParseURIReference(xmlURIPtr uri, const char *str) {
    if (!uri || !str) return -1;
    uri::clear(*uri);
    switch (uri::parseReference(*uri, str)) {
    case uri::Status::Ok:
        return 0;
    case uri::Status::NoMemory:
        return XML_ERR_NO_MEMORY;
    case uri::Status::Syntax:
        break;
    }
    return 1;
}

char *xmlURIUnescapeString(const char *str, int len, char *target) {
    if (!str) return nullptr;
    // Never read past the terminator, whatever length the caller gives.
    size_t n = len <= 0 ? std::strlen(str) : strnlen(str, static_cast<size_t>(len));
    char *out = target;
    if (!out) {
        out = static_cast<char *>(xmlMallocAtomic(n + 1));
        if (!out) {
            uri::memoryError("unescaping URI value\n");
            return nullptr;
        }
    }
    out[uri::unescapeInto(str, n, out)] = 0;
    return out;
}

}  // extern "C"
