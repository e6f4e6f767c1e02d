// Writing URI records back as text, and percent-escaping.
//
// Every writer here is an emitter over TextBuilder, run once to measure and
// once to fill, so each result is a single allocation of its exact size.
#include <ostrel/uri.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/util.hpp"
#include "io/uri.hpp"

namespace ostrel::uri {

namespace {

// The bytes each component keeps when a record is written; everything else
// becomes an escape.
constexpr ByteSet kOpaqueKeep = kAlnum.with("$&+,/:;=?@[]!'()*-.~_");
constexpr ByteSet kUserKeep = kAlnum.with("!$&'()*+,-.:;=~_");
constexpr ByteSet kAuthorityKeep = kUserKeep.with('@');
// ':' is escaped so that a first segment is never read as a scheme.
constexpr ByteSet kPathKeep = kAlnum.with("!$&'()*+,-./;=@~_");
// What a strictly parsed query may hold besides escapes.
constexpr ByteSet kRawQueryChars = kUnreserved | kSubDelims.with(":@/?");

constexpr size_t kMaxUriLength = 1048576;

inline unsigned char at(const char *p) { return static_cast<unsigned char>(*p); }

ByteSet escapeStrSet(const char *extra) {
    ByteSet set = kEscapeStrKeep;
    if (extra)
        for (; *extra; ++extra) set = set.with(at(extra));
    return set;
}

}  // namespace

const ByteSet kQueryKeep = kAlnum.with("!$&'()*+,-./:;=?@[]_~");

void TextBuilder::number(int n) {
    char tmp[16];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, n);
    bytes(tmp, static_cast<size_t>(r.ptr - tmp));
}

void TextBuilder::escaped(const char *s, const ByteSet &keep, bool keepEscapes) {
    static constexpr char kHexUpper[] = "0123456789ABCDEF";
    for (;;) {
        const char *run = s;
        while (keep.has(at(s))) ++s;  // no kept set holds the terminator
        bytes(run, static_cast<size_t>(s - run));
        if (!*s) return;
        if (keepEscapes && isPctEncoded(s)) {
            bytes(s, 3);
            s += 3;
            continue;
        }
        unsigned char c = at(s++);
        if (out_) {
            out_[len_] = '%';
            out_[len_ + 1] = kHexUpper[c >> 4];
            out_[len_ + 2] = kHexUpper[c & 15];
        }
        len_ += 3;
    }
}

void writeHost(TextBuilder &b, const char *server, bool keepEscapes) {
    // The record holds the host unescaped: a '/', '@' or ':' that came in
    // as an escape must go out as one, or the text reads differently.
    b.escaped(server, server[0] == '[' ? kHostLiteralChars : kHostChars, keepEscapes);
}

void writeRawQuery(TextBuilder &b, const char *rawQuery) {
    // Keeps a strictly valid query byte for byte; escapes only what a query
    // may not hold (a lenient parse or a caller may have put it there).
    b.escaped(rawQuery, kRawQueryChars, true);
}

void writeUri(TextBuilder &b, const xmlURI &uri) {
    // Raw components still carry their escapes: copy those through rather
    // than escaping the '%' a second time.
    const bool raw = uri.uriFlags & 2;
    if (uri.scheme) {
        b.text(uri.scheme);
        b.byte(':');
    }
    if (uri.opaque) {
        b.escaped(uri.opaque, kOpaqueKeep, raw);
    } else {
        if (uri.server || uri.port == -1) {
            b.bytes("//", 2);
            if (uri.user) {
                b.escaped(uri.user, kUserKeep, raw);
                b.byte('@');
            }
            if (uri.server) writeHost(b, uri.server, raw);
            if (uri.port > 0) {
                b.byte(':');
                b.number(uri.port);
            }
        } else if (uri.authority) {
            b.bytes("//", 2);
            b.escaped(uri.authority, kAuthorityKeep, raw);
        }
        if (uri.path) {
            const char *p = uri.path;
            // "file:/C:/x": the drive letter's colon stays as written.
            if (uri.scheme && p[0] == '/' && kAlpha.has(at(p + 1)) && p[2] == ':' &&
                std::strcmp(uri.scheme, "file") == 0) {
                b.bytes(p, 3);
                p += 3;
            }
            b.escaped(p, kPathKeep, raw);
        }
        if (uri.rawQuery) {
            b.byte('?');
            writeRawQuery(b, uri.rawQuery);
        } else if (uri.query) {
            b.byte('?');
            b.escaped(uri.query, kQueryKeep, raw);
        }
    }
    if (uri.fragment) {
        b.byte('#');
        b.escaped(uri.fragment, kQueryKeep, raw);
    }
}

}  // namespace ostrel::uri

using namespace ostrel;
using ostrel::uri::ByteSet;
using ostrel::uri::TextBuilder;

extern "C" {

xmlChar *xmlSaveUri(xmlURIPtr uri) {
    if (!uri) return nullptr;
    return uri::buildText([uri](TextBuilder &b) { uri::writeUri(b, *uri); }, "saving URI\n",
                          uri::kMaxUriLength, "reaching arbitrary MAX_URI_LENGTH limit\n");
}

void xmlPrintURI(FILE *stream, xmlURIPtr uri) {
    if (!stream) return;
    xmlChar *text = xmlSaveUri(uri);
    if (!text) return;
    std::fputs(reinterpret_cast<const char *>(text), stream);
    xmlFree(text);
}

xmlChar *xmlURIEscapeStr(const xmlChar *str, const xmlChar *keep) {
    if (!str) return nullptr;
    const char *s = reinterpret_cast<const char *>(str);
    const ByteSet set = uri::escapeStrSet(reinterpret_cast<const char *>(keep));
    return uri::buildText([&](TextBuilder &b) { b.escaped(s, set); }, "escaping URI value\n");
}

xmlChar *xmlURIEscape(const xmlChar *str) {
    if (!str) return nullptr;
    xmlURI *parsed = nullptr;
    // Lenient: the bytes the strict grammar refuses are what this function
    // is for.
    if (uri::parse(reinterpret_cast<const char *>(str), 1, &parsed) != uri::Status::Ok)
        return nullptr;
    Owned<xmlURI, [](xmlURI *p) { xmlFreeURI(p); }> guard(parsed);
    const xmlURI &u = *parsed;
    const ByteSet schemeKeep = uri::escapeStrSet("+-.");
    const ByteSet authorityKeep = uri::escapeStrSet("/?;:@");
    const ByteSet userKeep = uri::escapeStrSet(";:&=+$,");
    // A '?' in the stored path came in as an escape; written bare it would
    // start a query, so unlike the other reserved bytes it is escaped.
    const ByteSet pathKeep = uri::escapeStrSet(":@&=+$,/;");
    const ByteSet queryKeep = uri::escapeStrSet(";/?:@&=+,$");
    const ByteSet fragmentKeep = uri::escapeStrSet("#");
    return uri::buildText(
        [&](TextBuilder &b) {
            if (u.scheme) {
                b.escaped(u.scheme, schemeKeep);
                b.byte(':');
            }
            if (u.authority) {
                b.bytes("//", 2);
                b.escaped(u.authority, authorityKeep);
            }
            if (u.user) {
                b.bytes("//", 2);
                b.escaped(u.user, userKeep);
                b.byte('@');
            }
            if (u.server) {
                if (!u.user) b.bytes("//", 2);
                uri::writeHost(b, u.server, false);
            }
            if (u.port > 0) {
                b.byte(':');
                b.number(u.port);
            } else if (u.port == -1 && !u.authority && !u.user && !u.server) {
                b.bytes("//", 2);
            }
            if (u.path) b.escaped(u.path, pathKeep);
            if (u.rawQuery) {
                b.byte('?');
                uri::writeRawQuery(b, u.rawQuery);
            } else if (u.query) {
                b.byte('?');
                b.escaped(u.query, queryKeep);
            }
            if (u.opaque) b.escaped(u.opaque, uri::kEscapeStrKeep);
            if (u.fragment) {
                b.byte('#');
                b.escaped(u.fragment, fragmentKeep);
            }
        },
        "escaping URI value\n");
}

}  // extern "C"
