// The external-entity loader: the process-wide loader pointer, the default
// loader with its catalog resolution, the loader that refuses the network,
// and the post-processing of inputs opened over HTTP.
#include <ostrel/http.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/uri.h>

#include <sys/stat.h>

#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "io/io.hpp"
#include "text/buf.hpp"

namespace ostrel::io {

// Makes an identifier printable for a message: control bytes, bytes from 0x7F up, backslashes and
// double quotes become hex escapes, so a newline turns into \x0A. At most 40 input bytes are
// shown. In the worst case each takes four characters, so with the dots and the terminator out
// must hold 164 bytes. A null id gives an empty string.
const char *quoteIdentifier(const char *id, char *out) {
    static const char kHex[] = "0123456789ABCDEF";
    size_t o = 0, i = 0;
    for (; id && id[i] && i < 40; i++) {
        auto c = static_cast<unsigned char>(id[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out[o++] = static_cast<char>(c);
        } else {
            out[o++] = '\\';
            out[o++] = 'x';
            out[o++] = kHex[c >> 4];
            out[o++] = kHex[c & 15];
        }
    }
    // A byte left over means the loop stopped at its limit: an identifier of exactly 40 bytes gets
    // no dots, one of 41 does.
    if (id && id[i]) {
        std::memcpy(out + o, "...", 3);
        o += 3;
    }
    out[o] = 0;
    return out;
}

bool isNetworkName(const char *name) {
    return name && (startsWithNoCase(name, "http://") || startsWithNoCase(name, "ftp://"));
}

namespace {

// kAllowAll covers both kinds of catalog, but the preference is compared by equality and not
// tested as bits, so a new value must be added to each comparison in resolveFromCatalog.
enum CatalogAllow { kAllowNone = 0, kAllowGlobal = 1, kAllowDocument = 2, kAllowAll = 3 };

// Whether a URL names a local file that can be examined.
bool localFileExists(const char *url) {
    return url && xmlCheckFilename(stripFileScheme(url, false)) != 0;
}

// The resource the catalogs give for (url, id), a new string, or NULL.
xmlChar *resolveFromCatalog(const char *url, const char *id, xmlParserCtxtPtr ctxt) {
    int pref = seam::catalogPreference();
    // A file that exists locally wins over any catalog entry. NULL here means no mapping, and the
    // callers go on with the URL they were given.
    if (pref == kAllowNone || localFileExists(url)) return nullptr;
    auto *uid = reinterpret_cast<const xmlChar *>(id);
    auto *uurl = reinterpret_cast<const xmlChar *>(url);
    bool document = ctxt && ctxt->catalogs && (pref == kAllowAll || pref == kAllowDocument);
    bool global = pref == kAllowAll || pref == kAllowGlobal;
    xmlChar *resource = nullptr;
    // The catalogs named by the document are asked before the global ones, which serve only as a
    // fallback.
    if (document) resource = seam::catalogLocalResolve(ctxt->catalogs, uid, uurl);
    if (!resource && global) resource = seam::catalogResolve(uid, uurl);
    // Without a match the URL itself is copied, so that the URI lookup below can still map it and
    // the result is always a string the caller frees.
    if (!resource && url) {
        resource = dupStr(uurl);
        if (!resource) {
            errMemory(XML_DOMAIN_IO, "resolving from catalog");
            return nullptr;
        }
    }
    // Second pass: a result that is not a local file is looked up once more as a URI, which lets
    // an entry that led to a remote address be mapped on to a local copy.
    if (resource && !localFileExists(reinterpret_cast<const char *>(resource))) {
        xmlChar *tmp = nullptr;
        if (document) tmp = seam::catalogLocalResolveURI(ctxt->catalogs, resource);
        if (!tmp && global) tmp = seam::catalogResolveURI(resource);
        if (tmp) {
            xmlFree(resource);
            resource = tmp;
        }
    }
    return resource;
}

// Whether a resource an open document refers to (an entity, a DTD) is a
// device: /dev/zero and its kind never end, and their bytes are no text
// (a NUL would even read as the end of the input).  The document itself
// may still come from a terminal or a pipe.
bool isEndlessDevice(xmlParserCtxtPtr ctxt, const char *resource) {
    if (!ctxt || ctxt->inputCount == 0 || isNetworkName(resource)) return false;
    struct stat st;
    // A resource that stat cannot examine is not called a device; opening it is left to the input
    // code.
    if (stat(stripFileScheme(resource, false), &st) != 0) return false;
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
}

xmlParserInputPtr defaultLoader(const char *url, const char *id, xmlParserCtxtPtr ctxt) {
    if (ctxt && (ctxt->options & kParseNoNet)) {
        // The flag has to be off during this call, because xmlNoNetExternalEntityLoader ends by
        // calling defaultLoader again and the two would otherwise recurse without end. It is set
        // again before returning.
        ctxt->options &= ~kParseNoNet;
        xmlParserInputPtr ret = xmlNoNetExternalEntityLoader(url, id, ctxt);
        ctxt->options |= kParseNoNet;
        return ret;
    }
    xmlChar *resolved = resolveFromCatalog(url, id, ctxt);
    const char *resource = resolved ? reinterpret_cast<const char *>(resolved) : url;
    // Reached with no URL and no catalog match, so the identifier is all the message can name.
    if (!resource) {
        __xmlLoaderErr(ctxt, "failed to load external entity \"%s\"\n", id ? id : "NULL");
        return nullptr;
    }
    if (isEndlessDevice(ctxt, resource)) {
        __xmlLoaderErr(ctxt, "failed to load external entity \"%s\"\n", resource);
        if (resolved) xmlFree(resolved);
        return nullptr;
    }
    xmlParserInputPtr ret = seam::newInputFromFile(ctxt, resource);
    if (resolved) xmlFree(resolved);
    return ret;
}

xmlExternalEntityLoader gLoader = defaultLoader;

}  // namespace
}  // namespace ostrel::io

using namespace ostrel;
using namespace ostrel::io;

extern "C" {

// Storing NULL is allowed and turns loading off: xmlLoadExternalEntity then returns NULL for every
// request.
void xmlSetExternalEntityLoader(xmlExternalEntityLoader f) { gLoader = f; }

xmlExternalEntityLoader xmlGetExternalEntityLoader(void) { return gLoader; }

xmlParserInputPtr xmlLoadExternalEntity(const char *URL, const char *ID, xmlParserCtxtPtr ctxt) {
    if (!gLoader) return nullptr;
    // The name of an existing local file goes to the loader untouched, as does a NULL URL; other
    // names are made canonical first. That canonical string is freed as soon as the loader
    // returns, so a loader must copy whatever it wants to keep.
    if (URL && !localFileExists(URL)) {
        xmlChar *canonic = xmlCanonicPath(reinterpret_cast<const xmlChar *>(URL));
        if (!canonic) {
            errMemory(XML_DOMAIN_IO, "building canonical path\n");
            return nullptr;
        }
        xmlParserInputPtr ret = gLoader(reinterpret_cast<const char *>(canonic), ID, ctxt);
        xmlFree(canonic);
        return ret;
    }
    return gLoader(URL, ID, ctxt);
}

xmlParserInputPtr xmlNoNetExternalEntityLoader(const char *URL, const char *ID,
                                               xmlParserCtxtPtr ctxt) {
    xmlChar *resolved = resolveFromCatalog(URL, ID, ctxt);
    const char *resource = resolved ? reinterpret_cast<const char *>(resolved) : URL;
    if (isNetworkName(resource)) {
        char quoted[kQuotedIdSize];
        __xmlIOErr(XML_DOMAIN_IO, kErrNetworkAttempt, quoteIdentifier(resource, quoted));
        if (resolved) xmlFree(resolved);
        return nullptr;
    }
    // If the context carries the no-network option, defaultLoader clears it and comes back here
    // once; the next call then does the loading.
    xmlParserInputPtr ret = defaultLoader(resource, ID, ctxt);
    if (resolved) xmlFree(resolved);
    return ret;
}

// Recognises an HTTP input by its read callback and returns others unchanged. On an HTTP error it
// frees the input and returns NULL, so callers must go on with the returned pointer and drop the
// one they passed.
xmlParserInputPtr xmlCheckHTTPInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr ret) {
    if (!ret || !ret->buffer || ret->buffer->readCallback != xmlIOHTTPRead || !ret->buffer->context)
        return ret;
    void *http = ret->buffer->context;
    // A server often sends a page along with an error status; without this test the body of a 404
    // reply would be parsed as the requested resource.
    if (xmlNanoHTTPReturnCode(http) >= 400) {
        if (ret->filename)
            __xmlLoaderErr(ctxt, "failed to load HTTP resource \"%s\"\n", ret->filename);
        else
            __xmlLoaderErr(ctxt, "failed to load HTTP resource\n", nullptr);
        seam::freeInputStream(ret);
        return nullptr;
    }
    const char *mime = xmlNanoHTTPMimeType(http);
    // Matches types such as "text/xml" and "image/svg+xml". For others, such as "text/html", the
    // encoding named by the server is ignored.
    if (mime && (std::strstr(mime, "/xml") || std::strstr(mime, "+xml"))) {
        if (const char *encoding = xmlNanoHTTPEncoding(http)) {
            if (xmlCharEncodingHandler *handler = xmlFindCharEncodingHandler(encoding))
                seam::switchInputEncoding(ctxt, ret, handler);
            else
                __xmlErrEncoding(ctxt, XML_ERR_UNKNOWN_ENCODING, "Unknown encoding %s",
                                 reinterpret_cast<const xmlChar *>(encoding), nullptr);
            // The name is recorded even when no handler was found for it, but an encoding already
            // set on the input is kept.
            if (!ret->encoding) ret->encoding = dupStr(reinterpret_cast<const xmlChar *>(encoding));
        }
    }
    if (const char *redir = xmlNanoHTTPRedir(http)) {
        char *copy = dupCStr(redir);
        // The copy is made before the old name is freed, so running out of memory leaves the input
        // with its earlier name. The directory is cleared because it belonged to the address
        // before the redirect.
        if (copy) {
            if (ret->filename) xmlFree(const_cast<char *>(ret->filename));
            if (ret->directory) xmlFree(const_cast<char *>(ret->directory));
            ret->directory = nullptr;
            ret->filename = copy;
        }
    }
    return ret;
}

}  // extern "C"
