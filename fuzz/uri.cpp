// URI references: parse, write back, resolve, relativize, escape,
// normalize and turn paths into URIs.
//
// Input: control byte, then the reference, a NUL, and the base.  Option
// bits: 1 parse raw, 2 run the unescaper with a length cut from the base's
// first byte.
//
// Promises checked: a reference that parses (not raw) writes back to text that
// parses again into the same record (unless an escaped NUL cut its host to
// nothing or cut an IP literal before its bracket, or its path starts with
// "//" without an authority); unescaping an escaped string gives it back;
// normalizing never lengthens a path.
#include "fuzz.hpp"

#include <ostrel/uri.h>

using namespace ostrel::fuzz;

namespace {

// An escaped NUL ("%00") cuts a component short, possibly to "", which
// the writer leaves out and the parser then reads back as absent.
bool same(const char *a, const char *b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// Whether the writer can reproduce the record at all.
bool writable(const xmlURI *u) {
    // A host cut to nothing by "%00" is written as no host at all.
    if (u->server && !u->server[0])
        return false;
    // A literal must still run from '[' to its only ']' at the end (an
    // escaped NUL can cut it before the bracket).
    if (u->server && u->server[0] == '[') {
        const char *close = std::strchr(u->server, ']');
        if (!close || close[1] != '\0')
            return false;
    }
    if (!u->server && u->port != -1 && u->path && u->path[0] == '/' && u->path[1] == '/')
        return false;
    return true;
}

void roundTrip(xmlURIPtr u) {
    xmlChar *text = xmlSaveUri(u);
    if (!text) {
        FUZZ_CHECK(Alloc::hit());
        return;
    }
    // A raw record keeps its escapes, which the writer escapes once more:
    // only unescaped records promise to come back unchanged.
    if (u->uriFlags & 2) {
        xmlFree(text);
        return;
    }
    xmlURIPtr again = xmlParseURI(reinterpret_cast<const char *>(text));
    if (again) {
        if (writable(u) && !Alloc::hit()) {
            FUZZ_CHECK(same(u->scheme, again->scheme));
            FUZZ_CHECK(same(u->server, again->server));
            FUZZ_CHECK(same(u->user, again->user));
            FUZZ_CHECK(u->port == again->port);
            FUZZ_CHECK(same(u->path, again->path));
            FUZZ_CHECK(same(u->query, again->query));
            FUZZ_CHECK(same(u->fragment, again->fragment));
        }
        xmlFreeURI(again);
    } else {
        FUZZ_CHECK(Alloc::hit() || !writable(u));
    }
    xmlFree(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    unsigned opts = begin(in);
    std::string ref = in.str();
    std::string base = in.str();

    if (xmlURIPtr u = xmlParseURIRaw(ref.c_str(), opts & 1)) {
        roundTrip(u);
        // Refill the record from the base: its old strings must be released.
        if (xmlParseURIReference(u, base.c_str()) == 0)
            roundTrip(u);
        xmlFreeURI(u);
    }

    xmlFree(xmlBuildURI(X(ref), X(base)));
    xmlFree(xmlBuildRelativeURI(X(ref), X(base)));
    xmlFree(xmlURIEscape(X(ref)));
    xmlFree(xmlCanonicPath(X(ref)));
    xmlFree(xmlPathToURI(X(ref)));

    // A kept '%' would be read back as an escape, so it is never kept.
    std::string keep;
    for (char c : base)
        if (c != '%')
            keep += c;
    if (xmlChar *esc = xmlURIEscapeStr(X(ref), X(keep))) {
        char *back = xmlURIUnescapeString(reinterpret_cast<char *>(esc), 0, nullptr);
        if (back) {
            FUZZ_CHECK(ref == back);
            xmlFree(back);
        } else {
            FUZZ_CHECK(Alloc::hit());
        }
        xmlFree(esc);
    } else {
        FUZZ_CHECK(Alloc::hit());
    }

    if (opts & 2) {
        int len = base.empty() ? 0 : static_cast<unsigned char>(base[0]) % (ref.size() + 2);
        // A target of len + 1 bytes is all the function may write.
        char *target = static_cast<char *>(std::malloc(static_cast<size_t>(len) + 1));
        if (len > 0 && static_cast<size_t>(len) <= ref.size())
            xmlURIUnescapeString(ref.c_str(), len, target);
        std::free(target);
        xmlFree(xmlURIUnescapeString(ref.c_str(), len, nullptr));
    }

    std::string path = ref;
    FUZZ_CHECK(xmlNormalizeURIPath(path.data()) == 0);
    FUZZ_CHECK(std::strlen(path.c_str()) <= ref.size());

    end();
    return 0;
}
