// Dot-segment removal, resolution against a base, relative references and
// file paths as URIs.
#include <ostrel/uri.h>

#include <cstring>

#include "core/util.hpp"
#include "io/uri.hpp"

namespace ostrel::uri {

namespace {

// Owns a parsed record.
using UriHolder = Owned<xmlURI, [](xmlURI *u) { xmlFreeURI(u); }>;

char *take(char *&p) {
    char *r = p;
    p = nullptr;
    return r;
}

bool sameText(const char *a, const char *b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

// A port of -1 records "//" with no host, which is an authority too.
bool hasAuthority(const xmlURI &u) { return u.authority || u.server || u.port == -1; }

void takeAuthority(xmlURI &to, xmlURI &from) {
    if (from.authority) {
        to.authority = take(from.authority);
    } else if (from.server || from.port == -1) {
        to.server = take(from.server);
        to.user = take(from.user);
        to.port = from.port;
    }
}

void takeQuery(xmlURI &to, xmlURI &from) {
    to.query = take(from.query);
    to.rawQuery = take(from.rawQuery);
}

xmlChar *copyText(const char *s, const char *what) {
    xmlChar *r = dupStr(reinterpret_cast<const xmlChar *>(s));
    if (!r) memoryError(what);
    return r;
}

// The merged path of RFC 3986 section 5.2.3: base's path up to its last
// '/', then ref's path; "/" first when base has an authority and no path.
char *mergePaths(const xmlURI &base, const char *refPath) {
    size_t keep = 0;
    if (base.path) {
        const char *slash = std::strrchr(base.path, '/');
        if (slash) keep = static_cast<size_t>(slash - base.path) + 1;
    }
    const size_t lead = keep == 0 && hasAuthority(base) ? 1 : 0;
    const size_t refLen = std::strlen(refPath);
    auto *m = static_cast<char *>(xmlMallocAtomic(keep + lead + refLen + 1));
    if (!m) {
        memoryError("resolving URI against base\n");
        return nullptr;
    }
    if (keep) std::memcpy(m, base.path, keep);
    if (lead) m[keep] = '/';
    std::memcpy(m + keep + lead, refPath, refLen + 1);
    return m;
}

// The record of an xmlBuildRelativeURI argument: text starting with '.' is
// a bare path, anything else a URI reference.
Status loadForRelative(const char *text, xmlURI **out) {
    if (text[0] != '.') return parse(text, 0, out);
    *out = nullptr;
    xmlURI *u = xmlCreateURI();
    if (!u) return Status::NoMemory;
    if (!(u->path = dupCStr(text))) {
        memoryError("building relative URI\n");
        xmlFreeURI(u);
        return Status::NoMemory;
    }
    *out = u;
    return Status::Ok;
}

// Whether uri lies under another scheme or authority than base, so that no
// relative path can reach it.
bool differentOrigin(const xmlURI &uri, const xmlURI &base) {
    if (uri.scheme) {
        if (!base.scheme || std::strcmp(uri.scheme, base.scheme) != 0) return true;
    } else if (!hasAuthority(uri)) {
        return false;
    }
    return !sameText(uri.server, base.server) || !sameText(uri.user, base.user) ||
           !sameText(uri.authority, base.authority) || uri.port != base.port;
}

bool isAsciiLetters(const char *s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!kAlpha.has(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

}  // namespace ostrel::uri

using namespace ostrel;
using ostrel::uri::Status;
using ostrel::uri::TextBuilder;

extern "C" {

int xmlNormalizeURIPath(char *path) {
    if (!path) return -1;
    char *start = path;
    while (*start == '/') ++start;  // leading slashes stay as they are
    if (!*start) return 0;

    // First pass: drop "./" segments and a final ".", collapse "//".
    char *in = start;
    char *out = start;
    while (*in) {
        if (in[0] == '.' && in[1] == '/') {
            in += 2;
            while (*in == '/') ++in;
            continue;
        }
        if (in[0] == '.' && in[1] == '\0') break;
        while (*in && *in != '/') *out++ = *in++;
        if (!*in) break;
        *out++ = '/';
        while (*in == '/') ++in;
    }
    *out = '\0';

    // Second pass: remove "<segment>/.." pairs, leftmost first, stepping
    // back after each removal so that "a/b/../.." goes entirely.
    char *cur = start;
    for (;;) {
        char *end = cur;
        while (*end && *end != '/') ++end;
        if (!*end) break;  // the last segment has nothing after it to cancel
        char *next = end + 1;
        const bool curIsUp = end - cur == 2 && cur[0] == '.' && cur[1] == '.';
        const bool nextIsUp = next[0] == '.' && next[1] == '.' && (next[2] == '/' || !next[2]);
        if (curIsUp || !nextIsUp) {
            cur = next;
            continue;
        }
        if (!next[2]) {
            *cur = '\0';  // "a/b/.." leaves "a/"
            break;
        }
        std::memmove(cur, next + 3, std::strlen(next + 3) + 1);
        if (cur == start) continue;
        cur -= 1;  // the '/' ending the previous segment
        while (cur > start && cur[-1] != '/') --cur;
    }

    // An absolute path cannot climb above the root: "/../x" is "/x" and
    // "/.." is "/".
    if (path[0] == '/') {
        char *p = path;
        while (p[0] == '/' && p[1] == '.' && p[2] == '.' && (p[3] == '/' || !p[3])) p += 3;
        if (p != path) {
            if (!*p)
                path[1] = '\0';
            else
                std::memmove(path, p, std::strlen(p) + 1);
        }
    }
    return 0;
}

xmlChar *xmlBuildURI(const xmlChar *URI, const xmlChar *base) {
    if (!URI) return nullptr;
    const char *refText = reinterpret_cast<const char *>(URI);
    uri::UriHolder ref;
    if (*refText) {
        xmlURI *r;
        if (uri::parse(refText, 0, &r) != Status::Ok) return nullptr;
        ref.reset(r);
        if (r->scheme) return uri::copyText(refText, "resolving URI against base\n");
    }
    uri::UriHolder bas;
    if (base) {
        xmlURI *b;
        if (uri::parse(reinterpret_cast<const char *>(base), 0, &b) == Status::NoMemory)
            return nullptr;
        bas.reset(b);
    }
    if (!bas) return ref ? xmlSaveUri(ref.get()) : nullptr;
    if (!ref) {
        // The empty reference is the base document itself.
        xmlFree(uri::take(bas->fragment));
        return xmlSaveUri(bas.get());
    }

    xmlURI res{};
    xmlURI &r = *ref.get();
    xmlURI &b = *bas.get();
    // res owns the strings it takes from ref and base.
    ScopeGuard clearRes([&res] { uri::clear(res); });
    if (!r.path && !uri::hasAuthority(r)) {
        // Same document: only the query or the fragment changes.
        res.scheme = uri::take(b.scheme);
        uri::takeAuthority(res, b);
        res.path = uri::take(b.path);
        uri::takeQuery(res, r.query || r.rawQuery ? r : b);
        res.fragment = uri::take(r.fragment);
        return xmlSaveUri(&res);
    }
    res.scheme = uri::take(b.scheme);
    uri::takeQuery(res, r);
    res.fragment = uri::take(r.fragment);
    if (uri::hasAuthority(r)) {
        uri::takeAuthority(res, r);
        res.path = uri::take(r.path);
    } else {
        if (r.path[0] == '/') {
            res.path = uri::take(r.path);
        } else if (!(res.path = uri::mergePaths(b, r.path))) {
            return nullptr;
        }
        uri::takeAuthority(res, b);
    }
    if (res.path) xmlNormalizeURIPath(res.path);
    return xmlSaveUri(&res);
}

xmlChar *xmlBuildRelativeURI(const xmlChar *URI, const xmlChar *base) {
    if (!URI || !*URI) return nullptr;
    const char *uriText = reinterpret_cast<const char *>(URI);
    xmlURI *loaded;
    if (uri::loadForRelative(uriText, &loaded) != Status::Ok) return nullptr;
    uri::UriHolder ref(loaded);
    if (!base || !*base) return uri::copyText(uriText, "building relative URI\n");
    if (uri::loadForRelative(reinterpret_cast<const char *>(base), &loaded) != Status::Ok)
        return nullptr;
    uri::UriHolder bas(loaded);
    if (uri::differentOrigin(*ref.get(), *bas.get())) return uri::copyText(uriText, "building relative URI\n");

    // The path part: some "../", then what is left of uri's path once the
    // directories it shares with base's path are taken off.
    const char *rest = "";
    size_t ups = 0;
    const char *rp = ref->path;
    const char *bp = bas->path;
    if (uri::sameText(rp, bp)) {
        rest = "";
    } else if (!bp) {
        rest = rp;
    } else {
        if (!rp) rp = "/";
        if (rp[0] == '.' && rp[1] == '/') rp += 2;
        if (bp[0] == '.' && bp[1] == '/')
            bp += 2;
        else if (bp[0] == '/' && rp[0] != '/')
            ++bp;
        size_t pos = 0;
        while (bp[pos] && bp[pos] == rp[pos]) ++pos;
        if (bp[pos] != rp[pos]) {
            size_t ix = pos;
            while (ix > 0 && rp[ix - 1] != '/') --ix;
            rest = rp + ix;
            for (const char *q = bp + ix; *q; ++q)
                if (*q == '/') ++ups;
            if (ups == 0 && !*rest)
                rest = "./";
            else if (ups > 0 && rest[0] == '/')
                ++rest;
        }
    }
    // An empty reference would bring base's query along; name the last
    // segment instead when uri has no query of its own.
    const char *last = nullptr;
    if (!*rest && ups == 0 && !ref->query && !ref->rawQuery && (bas->query || bas->rawQuery)) {
        last = ref->path ? ref->path : "";
        if (const char *slash = std::strrchr(last, '/')) last = slash + 1;
    }

    const uri::ByteSet keep = uri::kEscapeStrKeep.with("/;&=+$,");
    const xmlURI &u = *ref.get();
    return uri::buildText(
        [&](TextBuilder &b) {
            if (last) {
                b.bytes("./", 2);
                b.escaped(last, keep);
            } else {
                for (size_t i = 0; i < ups; ++i) b.bytes("../", 3);
                b.escaped(rest, keep);
            }
            if (u.rawQuery) {
                b.byte('?');
                uri::writeRawQuery(b, u.rawQuery);
            } else if (u.query) {
                b.byte('?');
                b.escaped(u.query, uri::kQueryKeep);
            }
            if (u.fragment) {
                b.byte('#');
                b.escaped(u.fragment, uri::kQueryKeep);
            }
        },
        "building relative URI\n");
}

xmlChar *xmlCanonicPath(const xmlChar *path) {
    if (!path) return nullptr;
    const char *p = reinterpret_cast<const char *>(path);
    // "//server/x" is a path on this machine, not an authority.
    if (p[0] == '/' && p[1] == '/' && p[2] != '/') ++p;
    xmlURI *parsed;
    Status st = uri::parse(p, 0, &parsed);
    if (st == Status::NoMemory) return nullptr;
    if (st == Status::Ok) {
        xmlFreeURI(parsed);
        return uri::copyText(p, "building canonical path\n");
    }
    // "scheme://" followed by bytes a URI may not hold: escape them.
    if (const char *sep = std::strstr(p, "://")) {
        const size_t n = static_cast<size_t>(sep - p);
        if (n >= 1 && n <= 20 && uri::isAsciiLetters(p, n)) {
            xmlChar *esc = xmlURIEscapeStr(reinterpret_cast<const xmlChar *>(p),
                                           reinterpret_cast<const xmlChar *>(":/?_.#&;="));
            if (!esc) return nullptr;
            st = uri::parse(reinterpret_cast<const char *>(esc), 0, &parsed);
            if (st == Status::Ok) {
                xmlFreeURI(parsed);
                return esc;
            }
            xmlFree(esc);
            if (st == Status::NoMemory) return nullptr;
        }
    }
    return uri::copyText(p, "building canonical path\n");
}

xmlChar *xmlPathToURI(const xmlChar *path) {
    if (!path) return nullptr;
    xmlURI *parsed;
    Status st = uri::parse(reinterpret_cast<const char *>(path), 0, &parsed);
    if (st == Status::NoMemory) return nullptr;
    if (st == Status::Ok) {
        xmlFreeURI(parsed);
        return uri::copyText(reinterpret_cast<const char *>(path), "building canonical path\n");
    }
    xmlChar *canon = xmlCanonicPath(path);
    if (!canon) return nullptr;
    Owned<xmlChar> canonHolder(canon);
    // The canonical form may already be URI text (an escaped "scheme://"
    // form): escaping it again as a path would mangle it.
    st = uri::parse(reinterpret_cast<const char *>(canon), 0, &parsed);
    if (st == Status::NoMemory) return nullptr;
    if (st == Status::Ok) {
        xmlFreeURI(parsed);
        return canonHolder.release();
    }
    xmlURI tmp{};
    tmp.path = reinterpret_cast<char *>(canon);
    return xmlSaveUri(&tmp);
}

}  // extern "C"
