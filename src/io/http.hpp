// Internal interface of the HTTP client, for the I/O layer and the tests.
//
// Input over HTTP needs nothing beyond the public functions:
//   open  = xmlNanoHTTPOpen(name, NULL)
//   read  = xmlNanoHTTPRead(ctx, area, len)
//   close = xmlNanoHTTPClose(ctx)
// and the post-processing reads xmlNanoHTTPReturnCode, xmlNanoHTTPMimeType,
// xmlNanoHTTPEncoding and xmlNanoHTTPRedir.
//
// Output over HTTP is the upload collector below: open it with the URL and
// the compression level, write the serialized bytes into it, and close it
// with "PUT" or "POST"; the close sends everything in one request.
#pragma once

#include <zlib.h>

namespace ostrel {

// One request; returned to callers as an opaque pointer.  The field order
// is the documented one.
struct HttpCtxt {
    char *protocol;     // scheme of the request URL
    char *hostname;     // host, brackets of an IP literal removed
    int port;           // 80 when the URL names none
    char *path;         // "/" when empty
    char *query;        // escapes kept, or NULL
    int fd;             // socket, -1 when none
    int state;          // 0 created, 1 sending, 2 receiving, 4 closed
    char *out;          // the request head as sent
    char *outPtr;       // send position in out
    char *in;           // receive buffer
    char *content;      // first body byte in `in`, NULL until the head ended
    char *inPtr;        // end of the received data
    char *inReadPtr;    // read position
    int inLen;          // size of `in`
    int lastLen;        // result of the last receive
    int returnValue;    // status code, 0 until a status line was read
    int version;        // HTTP version times ten
    int contentLength;  // -1 when not given
    char *contentType;
    char *location;     // redirect target
    char *authHeader;   // last authentication challenge
    char *encoding;     // charset of the content type
    char *mimeType;     // content type up to its first parameter
    z_stream *strm;     // inflate stream for a gzip-encoded body
    int usesGzip;
    // Bookkeeping beyond the documented record.
    bool failed;        // an allocation or receive failure (the request fails)
    bool sawLocation;   // this response carried a Location header
    long long deadline; // monotonic ms by which the whole fetch must be done
    int headerLines;    // lines and bytes of the header section so far
    int headerBytes;
};

// Upload collector: the bytes of one document, raw or as a gzip member.
struct HttpUpload;

// Opens a collector for url; compression 1-9 gzips the body (raw deflate at
// that level, gzip header, CRC-32 and length trailer), anything else sends
// it as written.  NULL on failure (reported).
HttpUpload *httpUploadOpen(const char *url, int compression);
// Appends len bytes; returns len, or -1 (reported).
int httpUploadWrite(HttpUpload *up, const char *bytes, int len);
// Sends the collected bytes with method ("PUT" or "POST"), content type
// "text/xml" and, when compressed, "Content-Encoding: gzip"; frees the
// collector.  0 when the server answered 2xx, -1 otherwise (reported).
int httpUploadClose(HttpUpload *up, const char *method);
// Frees the collector without sending anything (a stream that could not
// be set up around it).
void httpUploadDiscard(HttpUpload *up);
// The URL the collector sends to.
const char *httpUploadUrl(const HttpUpload *up);

namespace detail {

// Every report of the client goes through here: the I/O error function with
// the domain, code (0: from errno) and extra text.
void httpReport(int domain, int code, const char *extra);

// zlib allocation through the library's hooks.
void *zAlloc(void *opaque, uInt items, uInt size);
void zFree(void *opaque, void *p);

// Test hooks.  The wait limit of every connect, send and receive poll, in
// milliseconds (0 or less restores 60 s).
void httpSetTimeoutMs(int ms);
// The limit of one whole fetch (connecting, the request, the head and the
// body, across redirects), in milliseconds (0 or less restores 5 minutes).
void httpSetFetchDeadlineMs(int ms);
// Observer called before each report with the code as raised (0: from errno),
// the errno of the moment and the extra text; NULL removes it.
using HttpReportObserver = void (*)(int domain, int code, int err, const char *extra);
void httpSetReportObserver(HttpReportObserver obs);
// The process-wide proxy host (or NULL) and port.
const char *httpProxyHost();
int httpProxyPort();
// A fresh context for url (as a request would make it), and the handling of
// one response header line on it; free with xmlNanoHTTPClose.
HttpCtxt *httpNewContext(const char *url);
void httpParseHeaderLine(HttpCtxt *ctxt, const char *line);

}  // namespace detail

}  // namespace ostrel
