// The upload collector: a serialized document gathered in memory, raw or as
// one gzip member (raw deflate between a fixed header and a CRC-32 and
// length trailer), then sent in a single PUT or POST.
#include <ostrel/http.h>

#include "core/error.hpp"
#include "core/util.hpp"
#include "io/http.hpp"

#include <zlib.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ostrel {

namespace {

constexpr int kErrWrite = 1546;
constexpr size_t kInitialArea = 32768;
constexpr unsigned char kGzipHeader[10] = {0x1f, 0x8b, 0x08, 0, 0, 0, 0, 0, 0, 0x03};

// Raises a write error in the I/O domain with a formatted extra text.
void writeErr(const char *fmt, ...) OSTREL_ATTR_FORMAT(1, 2);
void writeErr(const char *fmt, ...) {
    char fixed[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(fixed, sizeof(fixed), fmt, ap);
    va_end(ap);
    char *text = fixed;
    if (n >= static_cast<int>(sizeof(fixed))) {
        // A long URL: format again into a block of the right size, or keep
        // the cut text when there is no memory for it.
        if (auto *big = static_cast<char *>(xmlMallocAtomic(static_cast<size_t>(n) + 1))) {
            va_start(ap, fmt);
            std::vsnprintf(big, static_cast<size_t>(n) + 1, fmt, ap);
            va_end(ap);
            text = big;
        }
    }
    detail::httpReport(XML_DOMAIN_IO, kErrWrite, text);
    if (text != fixed) xmlFree(text);
}

}  // namespace

struct HttpUpload {
    char *url;
    unsigned char *area;  // the collected bytes
    size_t size;          // allocated
    size_t used;          // filled
    z_stream *zs;         // set when compressing
    uLong crc;            // CRC-32 of the uncompressed input
    uLong inputLen;       // uncompressed length, modulo 2^32 in the trailer
};

namespace {

void freeUpload(HttpUpload *up) {
    if (up->zs) {
        deflateEnd(up->zs);
        xmlFree(up->zs);
    }
    if (up->area) xmlFree(up->area);
    if (up->url) xmlFree(up->url);
    xmlFree(up);
}

// Enlarges the area to at least need bytes, doubling; false after a report.
bool growArea(HttpUpload *up, size_t need) {
    size_t size = up->size ? up->size : kInitialArea;
    while (size < need) {
        if (size > SIZE_MAX / 2) return false;
        size *= 2;
    }
    if (size == up->size) return true;
    auto *p = static_cast<unsigned char *>(xmlRealloc(up->area, size));
    if (!p) {
        writeErr("xmlZMemBuffExtend:  %s %lu bytes.\n",
                 "Allocation failure extending output buffer to", static_cast<unsigned long>(size));
        return false;
    }
    up->area = p;
    up->size = size;
    return true;
}

// Runs deflate over the pending input with flush, growing the area as the
// output needs; the zlib result, or Z_MEM_ERROR when the area could not
// grow.
int deflateInto(HttpUpload *up, int flush) {
    z_stream *z = up->zs;
    for (;;) {
        // Keep at least a fifth of the incoming length free, and never run
        // with a full area.
        size_t free = up->size - up->used;
        if (free == 0 || free < z->avail_in / 5) {
            if (!growArea(up, up->size * 2)) return Z_MEM_ERROR;
            free = up->size - up->used;
        }
        z->next_out = up->area + up->used;
        z->avail_out = static_cast<uInt>(free > UINT_MAX ? UINT_MAX : free);
        uInt before = z->avail_out;
        int rc = deflate(z, flush);
        up->used += before - z->avail_out;
        if (rc == Z_STREAM_END) return rc;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return rc;
        if (flush == Z_NO_FLUSH && z->avail_in == 0) return Z_OK;
        if (rc == Z_BUF_ERROR && z->avail_out != 0) return rc;  // no progress possible
    }
}

void putLE32(unsigned char *p, uLong v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

}  // namespace

HttpUpload *httpUploadOpen(const char *url, int compression) {
    if (!url) return nullptr;
    auto *up = allocZeroed<HttpUpload>();
    if (!up) {
        errMemory(XML_DOMAIN_IO, "creating HTTP output context");
        return nullptr;
    }
    up->url = dupCStr(url);
    if (!up->url) {
        errMemory(XML_DOMAIN_IO, "copying URI");
        freeUpload(up);
        return nullptr;
    }
    if (compression < 1 || compression > 9) return up;

    up->area = static_cast<unsigned char *>(xmlMallocAtomic(kInitialArea));
    if (!up->area) {
        errMemory(XML_DOMAIN_IO, "creating buffer");
        freeUpload(up);
        return nullptr;
    }
    up->size = kInitialArea;
    std::memcpy(up->area, kGzipHeader, sizeof(kGzipHeader));
    up->used = sizeof(kGzipHeader);
    up->zs = allocZeroed<z_stream>();
    if (!up->zs) {
        errMemory(XML_DOMAIN_IO, "creating buffer context");
        freeUpload(up);
        return nullptr;
    }
    up->zs->zalloc = detail::zAlloc;
    up->zs->zfree = detail::zFree;
    int rc = deflateInit2(up->zs, compression, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) {
        xmlFree(up->zs);
        up->zs = nullptr;
        writeErr("xmlCreateZMemBuff:  %s %d\n", "Error initializing compression context.  ZLIB error:",
                 rc);
        freeUpload(up);
        return nullptr;
    }
    up->crc = crc32(0L, Z_NULL, 0);
    return up;
}

int httpUploadWrite(HttpUpload *up, const char *bytes, int len) {
    if (!up || !bytes || len < 0) return -1;
    if (len == 0) return 0;
    bool ok;
    if (up->zs) {
        z_stream *z = up->zs;
        z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes));
        z->avail_in = static_cast<uInt>(len);
        int rc = deflateInto(up, Z_NO_FLUSH);
        ok = rc == Z_OK;
        if (!ok && rc != Z_MEM_ERROR)
            writeErr("xmlZMemBuffAppend:  %s %d %s - %d", "Compression error while appending", len,
                     "bytes to buffer.  ZLIB error", rc);
        if (ok) {
            up->crc = crc32(up->crc, reinterpret_cast<const Bytef *>(bytes), static_cast<uInt>(len));
            up->inputLen += static_cast<uLong>(len);
        }
    } else {
        ok = growArea(up, up->used + static_cast<size_t>(len));
        if (ok) {
            std::memcpy(up->area + up->used, bytes, static_cast<size_t>(len));
            up->used += static_cast<size_t>(len);
        }
    }
    if (!ok) {
        writeErr("xmlIOHTTPWrite:  %s\n%s '%s'.\n", "Error appending to internal buffer.",
                 "Error sending document to URI", up->url);
        return -1;
    }
    return len;
}

void httpUploadDiscard(HttpUpload *up) {
    if (up) freeUpload(up);
}

const char *httpUploadUrl(const HttpUpload *up) { return up ? up->url : nullptr; }

int httpUploadClose(HttpUpload *up, const char *method) {
    if (!up) return -1;
    if (!method) method = "PUT";
    size_t length = up->used;
    if (up->zs) {
        up->zs->next_in = Z_NULL;
        up->zs->avail_in = 0;
        int rc = deflateInto(up, Z_FINISH);
        if (rc == Z_STREAM_END && growArea(up, up->used + 8)) {
            putLE32(up->area + up->used, up->crc);
            putLE32(up->area + up->used + 4, up->inputLen & 0xffffffffUL);
            up->used += 8;
            length = up->used;
        } else {
            writeErr("xmlZMemBuffGetContent:  %s - %d\n", "Error flushing zlib buffers.  Error code",
                     rc);
            length = 0;
        }
    }

    int ret = -1;
    if (length > 0 && length <= INT_MAX) {
        static char textXml[] = "text/xml";
        char *type = textXml;
        void *http = xmlNanoHTTPMethod(up->url, method, reinterpret_cast<const char *>(up->area),
                                       &type, up->zs ? "Content-Encoding: gzip\r\n" : nullptr,
                                       static_cast<int>(length));
        if (http) {
            int status = xmlNanoHTTPReturnCode(http);
            if (status >= 200 && status < 300)
                ret = 0;
            else
                writeErr("xmlIOHTTPCloseWrite: HTTP '%s' of %d %s\n'%s' %s %d\n", method,
                         static_cast<int>(length), "bytes to URI", up->url,
                         "failed.  HTTP return code:", status);
            xmlNanoHTTPClose(http);
            if (type != textXml && type) xmlFree(type);
        }
    } else {
        writeErr("xmlIOHTTPCloseWrite:  %s '%s' %s '%s'.\n", "Error retrieving content.\nUnable to",
                 method, "data to URI", up->url);
    }
    freeUpload(up);
    return ret;
}

}  // namespace ostrel
