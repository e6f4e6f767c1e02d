// The handlers behind the default registry entries: plain files, gzip
// files, files read through the compressed-file reader, and HTTP; plus
// the small path functions that go with them.
#include <ostrel/http.h>
#include <ostrel/io.h>
#include <ostrel/uri.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "core/error.hpp"
#include "core/util.hpp"
#include "io/http.hpp"
#include "io/io.hpp"
#include "io/xzlib.hpp"

namespace ostrel::io {

bool startsWithNoCase(const char *name, const char *prefix) {
    for (; *prefix; ++name, ++prefix) {
        unsigned char a = static_cast<unsigned char>(*name), b = static_cast<unsigned char>(*prefix);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
        if (a != b) return false;
    }
    return true;
}

const char *stripFileScheme(const char *name, bool withColon) {
    if (startsWithNoCase(name, "file://localhost/")) return name + 16;
    if (startsWithNoCase(name, "file:///")) return name + 7;
    if (withColon && startsWithNoCase(name, "file:/")) return name + 5;
    return name;
}

// Tries the name as given before its unescaped form, so a file whose name really contains "%20"
// wins over one with a space. For "a%20b" the second attempt opens "a b". The open function may
// therefore run twice for one call.
void *openWithUnescape(const char *name, void *(*open)(const char *)) {
    void *ret = open(name);
    if (ret) return ret;
    char *unescaped = xmlURIUnescapeString(name, 0, nullptr);
    if (unescaped) {
        ret = open(unescaped);
        xmlFree(unescaped);
    }
    return ret;
}

namespace {

void *fileOpenReal(const char *name) {
    if (!name) return nullptr;
    // Hands out the shared stdin itself, not a duplicate; xmlFileClose recognises that pointer and
    // leaves it open.
    if (std::strcmp(name, "-") == 0) return stdin;
    const char *path = stripFileScheme(name, true);
    // A path that cannot be examined fails without a report, which keeps the first attempt of
    // openWithUnescape quiet; only a failing fopen is reported.
    if (!xmlCheckFilename(path)) return nullptr;
    FILE *f = std::fopen(path, "rb");
    if (!f) __xmlIOErr(XML_DOMAIN_IO, 0, path);
    return f;
}

// Opens a duplicate of a standard stream's descriptor (so that closing
// the stream leaves the standard one open); the duplicate is closed when
// the open fails.
template <typename T>
void *openDup(FILE *std, T *(*open)(int, const char *), const char *mode) {
    int fd = dup(fileno(std));
    if (fd < 0) return nullptr;
    T *f = open(fd, mode);
    if (!f) close(fd);
    return f;
}

// These two wrappers give openDup ordinary functions of one shape, from which it deduces the
// handle type.
gzFile_s *gzdopenRaw(int fd, const char *mode) { return gzdopen(fd, mode); }
void *xzdopenRaw(int fd, const char *mode) { return __ostrel2_xzdopen(fd, mode); }

void *gzipOpenReal(const char *name) {
    if (std::strcmp(name, "-") == 0) return openDup(stdin, gzdopenRaw, "rb");
    // Unlike the plain and xz openers, this one leaves the short "file:/" form as it stands, so
    // such a name is looked up literally.
    const char *path = stripFileScheme(name, false);
    if (!xmlCheckFilename(path)) return nullptr;
    return gzopen(path, "rb");
}

void *xzOpenReal(const char *name) {
    if (std::strcmp(name, "-") == 0) return openDup(stdin, xzdopenRaw, "rb");
    const char *path = stripFileScheme(name, true);
    if (!xmlCheckFilename(path)) return nullptr;
    return __ostrel2_xzopen(path, "rb");
}

}  // namespace

// --- gzip files ---------------------------------------------------------

int gzipMatch(const char *) { return 1; }

void *gzipOpen(const char *name) { return name ? openWithUnescape(name, gzipOpenReal) : nullptr; }

int gzipRead(void *ctx, char *buf, int len) {
    // zlib passes data without a gzip header through unchanged, so this reader also serves
    // uncompressed files. A result of 0 is the end of the input.
    int ret = gzread(static_cast<gzFile>(ctx), buf, static_cast<unsigned>(len));
    if (ret < 0) __xmlIOErr(XML_DOMAIN_IO, 0, "gzread()");
    return ret;
}

int gzipClose(void *ctx) {
    // Folds zlib's various failure codes into -1. For a file being written, gzclose still has to
    // flush compressed data, so a failed write may show up only here.
    int ret = gzclose(static_cast<gzFile>(ctx)) == Z_OK ? 0 : -1;
    if (ret < 0) __xmlIOErr(XML_DOMAIN_IO, 0, "gzclose()");
    return ret;
}

void *gzipOpenW(const char *name, int compression) {
    // Builds a zlib mode string such as "wb6" for level 6. The level has to be 0 to 9, because it
    // is turned into a single digit.
    char mode[4] = {'w', 'b', static_cast<char>('0' + compression), 0};
    if (std::strcmp(name, "-") == 0) return openDup(stdout, gzdopenRaw, mode);
    return gzopen(stripFileScheme(name, false), mode);
}

int gzipWrite(void *ctx, const char *buf, int len) {
    // Zero length is answered before the call because gzwrite returns 0 on failure; after this
    // line a result of 0 can only mean an error.
    if (len <= 0) return 0;
    int ret = gzwrite(static_cast<gzFile>(ctx), buf, static_cast<unsigned>(len));
    if (ret <= 0) {
        __xmlIOErr(XML_DOMAIN_IO, 0, "gzwrite()");
        return -1;
    }
    return ret;
}

// --- files through the compressed-file reader ---------------------------

int xzMatch(const char *) { return 1; }

void *xzOpen(const char *name) { return name ? openWithUnescape(name, xzOpenReal) : nullptr; }

// A failed file read is reported by its errno; a decoding failure (which
// has no errno) by the reader's own message, so that a corrupt member is
// never a silent end of input.
int xzRead(void *ctx, char *buf, int len) {
    int ret = __ostrel2_xzread(ctx, buf, static_cast<unsigned>(len));
    if (ret < 0) {
        int code = 0, err = 0;
        const char *msg = xz::lastError(ctx, &code, &err);
        if (code == -1 && err) {
            // Puts back the error number the reader saved, since calls made after the failed read
            // may have changed errno.
            errno = err;
            __xmlIOErr(XML_DOMAIN_IO, 0, "xzread()");
        } else {
            __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_IO, kErrUnknown,
                            XML_LEVEL_ERROR, nullptr, 0, "xzread()", msg, nullptr, 0, 0,
                            "xzread(): %s\n", msg ? msg : "read error");
        }
    }
    return ret;
}

int xzClose(void *ctx) {
    int ret = __ostrel2_xzclose(ctx);
    if (ret != 0) __xmlIOErr(XML_DOMAIN_IO, 0, "xzclose()");
    return ret;
}

// --- plain files for output ---------------------------------------------

void *fileOpenW(const char *name) {
    // No xmlCheckFilename test here, as an output file need not exist yet, and no unescaping
    // either: the name is used literally. Mode "wb" empties a file that does exist.
    if (!name) return nullptr;
    if (std::strcmp(name, "-") == 0) return stdout;
    const char *path = stripFileScheme(name, false);
    FILE *f = std::fopen(path, "wb");
    if (!f) __xmlIOErr(XML_DOMAIN_IO, 0, path);
    return f;
}

int fileWrite(void *ctx, const char *buf, int len) {
    if (!ctx || !buf || len < 0) return -1;
    auto *f = static_cast<FILE *>(ctx);
    size_t n = std::fwrite(buf, 1, static_cast<size_t>(len), f);
    if (n < static_cast<size_t>(len) && std::ferror(f)) {
        __xmlIOErr(XML_DOMAIN_IO, 0, "fwrite()");
        // A partial write returns its count even though the error has been reported: if 40 of 100
        // bytes went out the result is 40, and -1 is kept for a write that stored nothing.
        return n ? static_cast<int>(n) : -1;
    }
    return static_cast<int>(n);
}

// Also serves as the close callback of input streams made over a caller's FILE, where flushing
// instead of closing leaves the handle with the caller.
int fileFlush(void *ctx) {
    if (!ctx) return -1;
    if (std::fflush(static_cast<FILE *>(ctx)) != 0) {
        __xmlIOErr(XML_DOMAIN_IO, 0, "fflush()");
        return -1;
    }
    return 0;
}

// --- HTTP uploads -------------------------------------------------------

void *httpOpenWDefault(const char *name) { return xmlIOHTTPOpenW(name, 0); }

int httpWrite(void *ctx, const char *buf, int len) {
    if (!ctx || !buf || len < 0) return -1;
    if (len == 0) return 0;
    int ret = httpUploadWrite(static_cast<HttpUpload *>(ctx), buf, len);
    if (ret < 0)
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_IO, kErrWrite,
                        XML_LEVEL_ERROR, nullptr, 0, nullptr, nullptr, nullptr, 0, 0,
                        "xmlIOHTTPWrite:  %s\n%s '%s'.\n", "Error appending to internal buffer.",
                        "Error sending document to URI",
                        httpUploadUrl(static_cast<HttpUpload *>(ctx)));
    return ret;
}

// The request method is settled only when the upload is closed: opening and writing are the same
// for both, and these two differ just in the verb they pass on.
int httpClosePut(void *ctx) { return httpUploadClose(static_cast<HttpUpload *>(ctx), "PUT"); }
int httpClosePost(void *ctx) { return httpUploadClose(static_cast<HttpUpload *>(ctx), "POST"); }
void httpDiscard(void *ctx) { httpUploadDiscard(static_cast<HttpUpload *>(ctx)); }

}  // namespace ostrel::io

using namespace ostrel;
using namespace ostrel::io;

extern "C" {

// Gives 0 for a path that cannot be examined, 2 for a directory and 1 for anything else, so
// callers that test for nonzero accept directories too. stat follows symbolic links, which means a
// dangling link counts as missing.
int xmlCheckFilename(const char *path) {
    if (!path) return 0;
    struct stat st;
    if (stat(path, &st) == -1) return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

int xmlFileMatch(const char *) { return 1; }

void *xmlFileOpen(const char *filename) {
    return filename ? openWithUnescape(filename, fileOpenReal) : nullptr;
}

int xmlFileRead(void *context, char *buffer, int len) {
    if (!context || !buffer || len < 0) return -1;
    auto *f = static_cast<FILE *>(context);
    size_t n = std::fread(buffer, 1, static_cast<size_t>(len), f);
    // fread gives no negative count: a short read with the error flag set
    // is the failure, reported once no byte came.
    if (n == 0 && len > 0 && std::ferror(f)) {
        __xmlIOErr(XML_DOMAIN_IO, 0, "fread()");
        return -1;
    }
    return static_cast<int>(n);
}

int xmlFileClose(void *context) {
    if (!context) return -1;
    auto *f = static_cast<FILE *>(context);
    // The standard streams belong to the process, so they are never closed here; output streams
    // are flushed so that a pending write error still reaches the caller.
    if (f == stdin) return 0;
    if (f == stdout || f == stderr) {
        if (std::fflush(f) != 0) {
            __xmlIOErr(XML_DOMAIN_IO, 0, "fflush()");
            return -1;
        }
        return 0;
    }
    if (std::fclose(f) != 0) {
        __xmlIOErr(XML_DOMAIN_IO, 0, "fclose()");
        return -1;
    }
    return 0;
}

// Reports the end of input at once. Its address doubles as a marker: xmlParserInputBufferGrow
// compares the read callback with it to recognise a memory stream, whose text is already in the
// buffer.
int xmlInputReadCallbackNop(void *, char *, int) { return 0; }

int xmlIOHTTPMatch(const char *filename) {
    return filename && startsWithNoCase(filename, "http://") ? 1 : 0;
}

void *xmlIOHTTPOpen(const char *filename) { return xmlNanoHTTPOpen(filename, nullptr); }

int xmlIOHTTPRead(void *context, char *buffer, int len) {
    if (!buffer || len < 0) return -1;
    return xmlNanoHTTPRead(context, buffer, len);
}

int xmlIOHTTPClose(void *context) {
    xmlNanoHTTPClose(context);
    return 0;
}

void *xmlIOHTTPOpenW(const char *post_uri, int compression) {
    if (!post_uri) return nullptr;
    return httpUploadOpen(post_uri, compression);
}

// Returns a new string that the caller owns: "a/b.xml" gives "a", "/b.xml" gives "/", and "b.xml"
// gives the current working directory.
char *xmlParserGetDirectory(const char *filename) {
    if (!filename) return nullptr;
    char dir[1024];
    std::strncpy(dir, filename, 1023);
    // strncpy writes no terminator when the name fills all 1023 bytes, and the strlen below needs
    // one.
    dir[1023] = 0;
    char *cur = dir + std::strlen(dir);
    while (cur > dir && *cur != '/') --cur;
    // The scan stops at the start of the buffer whether or not a slash is there, so the character
    // has to be tested again. An empty name also ends up in the getcwd branch.
    if (*cur == '/') {
        if (cur == dir)
            dir[1] = 0;
        else
            *cur = 0;
    } else if (!getcwd(dir, sizeof dir)) {
        return nullptr;
    }
    char *ret = dupCStr(dir);
    if (!ret) errMemory(XML_DOMAIN_IO, "getting directory");
    return ret;
}

xmlChar *xmlNormalizeWindowsPath(const xmlChar *path) { return xmlCanonicPath(path); }

}  // extern "C"
