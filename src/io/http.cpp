// The HTTP/1.0 client: one request per connection over a non-blocking IPv4
// socket, redirects for GET, one process-wide proxy, gzip bodies inflated
// while reading.
//
// Every wait is a poll bounded by the timeout (60 s), and a whole fetch by
// a deadline (5 minutes) however steadily the server sends; a receive that
// times out is an error, never a silent end of the body.  The header
// section is capped (lines and bytes), so endless header lines end too.  The request head is
// built only from URL parts that carry no control bytes, spaces or DEL, so
// neither a document's system identifier nor a server's Location header can
// add header lines.
#include <ostrel/http.h>

#include "core/error.hpp"
#include "core/util.hpp"
#include "io/http.hpp"
#include "io/http_ioerr.hpp"
#include "io/http_url.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ostrel {

namespace {

// string_view::substr without its range check, which could throw: the
// position is clamped to the view's end.
inline std::string_view sub(std::string_view s, size_t pos, size_t n = std::string_view::npos) {
    if (pos > s.size()) pos = s.size();
    return std::string_view(s.data() + pos, std::min(n, s.size() - pos));
}

constexpr int kErrUrlSyntax = 2020;   // not an http URL, proxy syntax
constexpr int kErrUnknownHost = 2022;  // no host in the URL, lookup failed
constexpr int kMaxRedirects = 10;
constexpr int kInitialInput = 65000;
constexpr int kRecvChunk = 4096;
constexpr int kMaxHeaderLine = 4095;
constexpr int kDefaultTimeoutMs = 60000;
constexpr int kDefaultFetchMs = 300000;
constexpr int kMaxHeaderLines = 256;
constexpr int kMaxHeaderBytes = 65536;

std::atomic<int> gTimeoutMs{kDefaultTimeoutMs};
std::atomic<int> gFetchMs{kDefaultFetchMs};
std::atomic<detail::HttpReportObserver> gObserver{nullptr};

// Process-wide proxy settings; set up before concurrent use.
bool gInitialized = false;
char *gProxy = nullptr;
int gProxyPort = 0;
char *gNoProxy = nullptr;  // the no_proxy list, when it is not "*"

void httpErr(int code, const char *extra) { detail::httpReport(XML_DOMAIN_HTTP, code, extra); }

bool equalsNoCase(std::string_view a, const char *b) {
    size_t n = std::strlen(b);
    return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

// Whether s may go into the request line or Host header as it is: no
// control bytes, no spaces, no DEL.
bool isRequestToken(const char *s) {
    for (auto *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        if (*p <= 0x20 || *p == 0x7f) return false;
    return true;
}

// Whether s may be a header value: tabs and spaces, but no other control
// byte (in particular no CR or LF).
bool isHeaderValue(const char *s) {
    for (auto *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        if ((*p < 0x20 && *p != '\t') || *p == 0x7f) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Waiting

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Polls fd for events within the timeout, across interruptions.  1 when
// ready (revents in *got), 0 on timeout, -1 on a poll failure.
int waitFd(int fd, short events, short *got, long long fetchDeadline = LLONG_MAX) {
    long long deadline = nowMs() + gTimeoutMs.load(std::memory_order_relaxed);
    if (fetchDeadline < deadline) deadline = fetchDeadline;
    pollfd p{fd, events, 0};
    for (;;) {
        long long left = deadline - nowMs();
        if (left < 0) left = 0;
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r > 0 && got) *got = p.revents;
        return r;
    }
}

// ---------------------------------------------------------------------------
// Connecting

// The resolver's failure as the classic host-lookup texts.
const char *lookupErrorText(int rc) {
    switch (rc) {
    case EAI_NONAME:
        return "Authoritative host not found";
    case EAI_AGAIN:
        return "Non-authoritative host not found or server failure.";
    case EAI_FAIL:
        return "Non-recoverable errors:  FORMERR, REFUSED, or NOTIMP.";
#ifdef EAI_NODATA
    case EAI_NODATA:
        return "Valid name, no data record of requested type.";
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return "Valid name, no data record of requested type.";
#endif
    default:
        return "No error text defined.";
    }
}

// One connection attempt to addr; the socket (left non-blocking) or -1
// after a report.
int tryConnect(const sockaddr *addr, socklen_t len) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        httpErr(0, "socket failed\n");
        return -1;
    }
    auto fail = [fd](const char *text) {
        httpErr(0, text);
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    };
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return fail("error setting non-blocking IO\n");
    if (connect(fd, addr, len) < 0 && errno != EINPROGRESS && errno != EAGAIN)
        return fail("error connecting to HTTP server");
    short ev = 0;
    int r = waitFd(fd, POLLOUT, &ev);
    if (r < 0) return fail("Connect failed");
    if (r == 0) {
        errno = ETIMEDOUT;
        return fail("Connect attempt timed out");
    }
    // A refused connection shows as an error or hang-up event: the socket
    // error below tells what happened.
    if (!(ev & (POLLOUT | POLLERR | POLLHUP))) return fail("select failed\n");
    int soErr = 0;
    socklen_t soLen = sizeof(soErr);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &soLen) < 0) return fail("getsockopt failed\n");
    if (soErr != 0) {
        errno = soErr;
        return fail("Error connecting to remote host");
    }
    return fd;
}

// Resolves host (IPv4 only) and connects to the first address that answers.
int connectHost(const char *host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    char service[16];
    std::snprintf(service, sizeof(service), "%d", port);
    addrinfo *res = nullptr;
    int rc = getaddrinfo(host, service, &hints, &res);
    if (rc != 0) {
        // errno says nothing about a failed lookup: raise the lookup code.
        httpErr(rc == EAI_SYSTEM ? 0 : kErrUnknownHost, lookupErrorText(rc));
        return -1;
    }
    ScopeGuard freeRes([res] { freeaddrinfo(res); });
    for (addrinfo *a = res; a; a = a->ai_next) {
        if (a->ai_family != AF_INET) return -1;
        if (a->ai_addrlen != sizeof(sockaddr_in)) {
            httpErr(0, "address size mismatch\n");
            return -1;
        }
        int fd = tryConnect(a->ai_addr, a->ai_addrlen);
        if (fd >= 0) return fd;
    }
    return -1;
}

// Whether the no_proxy list names host: an entry matches the host itself
// or, as a domain, any host below it ("example.org" and ".example.org"
// both cover "www.example.org").  Ports in entries are ignored.
bool bypassesProxy(const char *host) {
    if (!gNoProxy) return false;
    std::string_view h(host);
    std::string_view list(gNoProxy);
    while (!list.empty()) {
        size_t end = list.find(',');
        std::string_view e = sub(list, 0, end);
        list = end == std::string_view::npos ? std::string_view() : sub(list, end + 1);
        while (!e.empty() && (e.front() == ' ' || e.front() == '\t')) e.remove_prefix(1);
        while (!e.empty() && (e.back() == ' ' || e.back() == '\t')) e.remove_suffix(1);
        if (size_t colon = e.find(':'); colon != std::string_view::npos) e = sub(e, 0, colon);
        if (e == "*") return true;
        if (!e.empty() && e.front() == '.') e.remove_prefix(1);
        if (e.empty()) continue;
        if (h.size() == e.size() && strncasecmp(h.data(), e.data(), e.size()) == 0) return true;
        if (h.size() > e.size() && h[h.size() - e.size() - 1] == '.' &&
            strncasecmp(h.data() + h.size() - e.size(), e.data(), e.size()) == 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The context

void freeContext(HttpCtxt *c) {
    if (!c) return;
    for (char *s : {c->protocol, c->hostname, c->path, c->query, c->out, c->in, c->contentType,
                    c->location, c->authHeader, c->encoding, c->mimeType})
        if (s) xmlFree(s);
    if (c->strm) {
        inflateEnd(c->strm);
        xmlFree(c->strm);
    }
    c->state = 4;
    if (c->fd >= 0) close(c->fd);
    xmlFree(c);
}

char *dupView(std::string_view v) { return reinterpret_cast<char *>(dupBytes(v.data(), v.size())); }

// A context for url: the URL's parts are taken only when it has both a
// scheme and a host.  NULL after an allocation failure (reported).
HttpCtxt *newContext(const char *url) {
    auto *c = allocZeroed<HttpCtxt>();
    if (!c) {
        errMemory(XML_DOMAIN_HTTP, "allocating context");
        return nullptr;
    }
    c->port = 80;
    c->contentLength = -1;
    c->fd = -1;
    c->deadline = nowMs() + gFetchMs.load(std::memory_order_relaxed);
    HttpUrlParts u;
    if (splitHttpUrl(url, &u) && !u.scheme.empty() && u.hasHost) {
        std::string_view host = u.host;
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = sub(host, 1, host.size() - 2);
        c->protocol = dupView(u.scheme);
        c->hostname = dupView(host);
        c->path = dupView(u.path.empty() ? std::string_view("/") : u.path);
        if (u.hasQuery) c->query = dupView(u.query);
        if (u.port) c->port = u.port;
        if (!c->protocol || !c->hostname || !c->path || (u.hasQuery && !c->query)) {
            errMemory(XML_DOMAIN_HTTP, "allocating context");
            freeContext(c);
            return nullptr;
        }
    }
    return c;
}

// ---------------------------------------------------------------------------
// Sending and receiving

bool pastDeadline(const HttpCtxt *c) { return nowMs() >= c->deadline; }

// Reports the end of the fetch's time: -1, the request failed.
int deadlineExceeded(HttpCtxt *c) {
    errno = ETIMEDOUT;
    httpErr(0, "fetch deadline exceeded\n");
    c->failed = true;
    return -1;
}

// Sends n bytes in state 1; false after a reported failure.
bool sendAll(HttpCtxt *c, const char *p, size_t n) {
    if (c->state != 1) return false;
    while (n) {
        // MSG_NOSIGNAL: a peer that closed the connection gives EPIPE here
        // instead of killing the process.
        ssize_t r = send(c->fd, p, n, MSG_NOSIGNAL);
        if (r > 0) {
            p += r;
            n -= static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            httpErr(0, "send failed\n");
            return false;
        }
        int w = waitFd(c->fd, POLLOUT, nullptr, c->deadline);
        if (w <= 0) {
            if (w == 0) errno = ETIMEDOUT;
            httpErr(0, w == 0 && pastDeadline(c) ? "fetch deadline exceeded\n" : "send failed\n");
            return false;
        }
    }
    return true;
}

// Drops the receive buffer after an allocation failure.
int inputFailure(HttpCtxt *c, const char *what) {
    errMemory(XML_DOMAIN_HTTP, what);
    if (c->in) xmlFree(c->in);
    c->in = c->content = c->inPtr = c->inReadPtr = nullptr;
    c->inLen = 0;
    c->failed = true;
    return -1;
}

// One receive step in state 2: the byte count, 0 at the end of the
// connection, -1 on an error (reported; a timeout is one).
int recvStep(HttpCtxt *c) {
    if (c->state != 2) return 0;
    if (pastDeadline(c)) return deadlineExceeded(c);
    if (!c->in) {
        if (c->failed) return -1;
        c->in = static_cast<char *>(xmlMallocAtomic(kInitialInput));
        if (!c->in) return inputFailure(c, "allocating input");
        c->inLen = kInitialInput;
        c->inPtr = c->inReadPtr = c->in;
    }
    if (c->inReadPtr - c->in > kRecvChunk) {
        // Slide the unread bytes to the front.  A body start already read
        // past clamps to the front.
        ptrdiff_t shift = c->inReadPtr - c->in;
        size_t unread = static_cast<size_t>(c->inPtr - c->inReadPtr);
        std::memmove(c->in, c->inReadPtr, unread);
        if (c->content) c->content = c->content - c->in >= shift ? c->content - shift : c->in;
        c->inReadPtr = c->in;
        c->inPtr = c->in + unread;
    }
    if (c->inLen - (c->inPtr - c->in) < kRecvChunk) {
        if (c->inLen > INT_MAX / 2) return inputFailure(c, "allocating input buffer");
        ptrdiff_t readOff = c->inReadPtr - c->in, endOff = c->inPtr - c->in;
        ptrdiff_t contentOff = c->content ? c->content - c->in : -1;
        auto *grown = static_cast<char *>(xmlRealloc(c->in, static_cast<size_t>(c->inLen) * 2));
        if (!grown) return inputFailure(c, "allocating input buffer");
        c->in = grown;
        c->inLen *= 2;
        c->inReadPtr = grown + readOff;
        c->inPtr = grown + endOff;
        c->content = contentOff >= 0 ? grown + contentOff : nullptr;
    }
    for (;;) {
        ssize_t r = recv(c->fd, c->inPtr, kRecvChunk, 0);
        if (r > 0) {
            c->inPtr += r;
            c->lastLen = static_cast<int>(r);
            return c->lastLen;
        }
        if (r == 0) {
            c->lastLen = 0;
            return 0;
        }
        c->lastLen = -1;
        if (errno == EINTR) continue;
        if (errno == ECONNRESET || errno == ESHUTDOWN) return 0;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS) {
            int w = waitFd(c->fd, POLLIN, nullptr, c->deadline);
            if (w > 0 && c->state == 2) continue;
            if (w == 0 && pastDeadline(c)) return deadlineExceeded(c);
            if (w == 0) {
                errno = ETIMEDOUT;
                httpErr(0, "recv timed out\n");
                c->failed = true;
                return -1;
            }
            return 0;
        }
        httpErr(0, "recv failed\n");
        c->failed = true;
        return -1;
    }
}

// Reads one header line into line (at most kMaxHeaderLine bytes, CR
// dropped, LF ends it).  Its length, or -1 at the end of the connection
// with nothing read or on an error.
int readHeaderLine(HttpCtxt *c, char *line) {
    int n = 0;
    for (;;) {
        while (c->inReadPtr < c->inPtr) {
            char ch = *c->inReadPtr++;
            if (ch == '\n') {
                line[n] = 0;
                return n;
            }
            if (ch == '\r') continue;
            line[n++] = ch;
            if (n == kMaxHeaderLine) {
                line[n] = 0;
                return n;
            }
        }
        int r = recvStep(c);
        if (r < 0 || (r == 0 && n == 0)) return -1;
        if (r == 0) {
            line[n] = 0;
            return n;
        }
    }
}

// ---------------------------------------------------------------------------
// Response headers

const char *skipBlanks(const char *p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Replaces *field with a copy of v; false after an allocation failure.
bool setField(HttpCtxt *c, char **field, std::string_view v) {
    char *s = dupView(v);
    if (!s) {
        errMemory(XML_DOMAIN_HTTP, "copying header value");
        c->failed = true;
        return false;
    }
    if (*field) xmlFree(*field);
    *field = s;
    return true;
}

size_t paramEnd(std::string_view v) {
    size_t e = v.find_first_of(" \t,;");
    return e == std::string_view::npos ? v.size() : e;
}

void setContentType(HttpCtxt *c, const char *value) {
    std::string_view v(value);
    if (!setField(c, &c->contentType, v)) return;
    if (!setField(c, &c->mimeType, sub(v, 0, paramEnd(v)))) return;
    // The charset parameter belongs to this content type; a surrounding
    // pair of quotes is not part of the name.
    if (c->encoding) {
        xmlFree(c->encoding);
        c->encoding = nullptr;
    }
    const char *cs = strcasestr(value, "charset=");
    if (!cs) return;
    std::string_view name(cs + 8);
    if (!name.empty() && name.front() == '"') {
        name.remove_prefix(1);
        size_t q = name.find('"');
        name = sub(name, 0, q);
    } else {
        name = sub(name, 0, paramEnd(name));
    }
    setField(c, &c->encoding, name);
}

void parseStatusLine(HttpCtxt *c, const char *line) {
    const char *p = line + 5;
    int major = 0, version;
    while (*p >= '0' && *p <= '9') {
        if (major < 100000) major = major * 10 + (*p - '0');
        ++p;
    }
    if (*p == '.') {
        ++p;
        if (*p >= '0' && *p <= '9') {
            version = major * 10 + (*p++ - '0');
            while (*p >= '0' && *p <= '9') ++p;
        } else {
            version = major;
        }
    } else {
        version = major * 10;
    }
    if (*p != ' ' && *p != '\t') return;
    p = skipBlanks(p);
    if (*p < '0' || *p > '9') return;
    int status = 0;
    while (*p >= '0' && *p <= '9') {
        if (status < 100000) status = status * 10 + (*p - '0');
        ++p;
    }
    if (*p != 0 && *p != ' ' && *p != '\t') return;
    c->returnValue = status;
    c->version = version;
}

// Matches "Name:" at the start of line, case-insensitively; the value
// after leading blanks, or NULL.
const char *headerValue(const char *line, const char *name) {
    size_t n = std::strlen(name);
    if (strncasecmp(line, name, n) != 0) return nullptr;
    return skipBlanks(line + n);
}

void parseHeaderLine(HttpCtxt *c, const char *line) {
    const char *v;
    if (std::strncmp(line, "HTTP/", 5) == 0) {
        parseStatusLine(c, line);
    } else if ((v = headerValue(line, "Content-Type:"))) {
        setContentType(c, v);
    } else if ((v = headerValue(line, "ContentType:"))) {
        if (!c->contentType) setContentType(c, v);
    } else if ((v = headerValue(line, "Location:"))) {
        c->sawLocation = true;
        if (*v != '/') {
            setField(c, &c->location, v);
            return;
        }
        // A path on the same server, which keeps its port.
        char port[16] = "";
        if (c->port != 80) std::snprintf(port, sizeof(port), ":%d", c->port);
        const char *host = c->hostname ? c->hostname : "";
        size_t len = 7 + std::strlen(host) + std::strlen(port) + std::strlen(v);
        auto *s = static_cast<char *>(xmlMallocAtomic(len + 1));
        if (!s) {
            errMemory(XML_DOMAIN_HTTP, "copying header value");
            c->failed = true;
            return;
        }
        std::snprintf(s, len + 1, "http://%s%s%s", host, port, v);
        if (c->location) xmlFree(c->location);
        c->location = s;
    } else if ((v = headerValue(line, "WWW-Authenticate:")) ||
               (v = headerValue(line, "Proxy-Authenticate:"))) {
        setField(c, &c->authHeader, v);
    } else if ((v = headerValue(line, "Content-Encoding:"))) {
        if (strncasecmp(v, "gzip", 4) != 0) return;
        c->usesGzip = 1;
        if (c->strm) return;
        auto *z = allocZeroed<z_stream>();
        if (z) {
            z->zalloc = detail::zAlloc;
            z->zfree = detail::zFree;
            if (inflateInit2(z, 15 + 16) == Z_OK) {
                c->strm = z;
                return;
            }
            xmlFree(z);
        }
        // Without a stream the body could not be read: fail the request
        // rather than hand back an empty document.
        errMemory(XML_DOMAIN_HTTP, "allocating inflate stream");
        c->failed = true;
    } else if ((v = headerValue(line, "Content-Length:"))) {
        long n = std::strtol(v, nullptr, 10);
        c->contentLength = n < 0 ? -1 : n > INT_MAX ? INT_MAX : static_cast<int>(n);
    }
}

// Reads the header block; when it ends with an empty line, `content` is
// the first body byte.
void readHeaders(HttpCtxt *c) {
    char line[kMaxHeaderLine + 1];
    for (;;) {
        int n = readHeaderLine(c, line);
        if (n < 0) return;
        if (n == 0) {
            c->content = c->inReadPtr;
            return;
        }
        c->headerBytes += n + 1;
        if (++c->headerLines > kMaxHeaderLines || c->headerBytes > kMaxHeaderBytes) {
            errno = EMSGSIZE;
            httpErr(0, "header section too large\n");
            c->failed = true;
            return;
        }
        parseHeaderLine(c, line);
        if (c->failed) return;
    }
}

// ---------------------------------------------------------------------------
// The request

struct HeadWriter {
    char *p;
    void put(std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    void num(int n) { p += std::snprintf(p, 16, "%d", n); }
};

// Formats the request head into c->out; false after an allocation failure.
bool buildHead(HttpCtxt *c, const char *method, bool viaProxy, const char *contentType,
               const char *headers, bool hasBody, int ilen) {
    const size_t host = std::strlen(c->hostname);
    size_t size = std::strlen(method) + 1 + std::strlen(c->path) + 11;  // " HTTP/1.0\r\n"
    if (viaProxy) size += 7 + host + 12;
    if (c->query) size += 1 + std::strlen(c->query);
    size += 6 + host + 12 + 2;  // Host
    size += 23;                 // Accept-Encoding
    if (contentType) size += 14 + std::strlen(contentType) + 2;
    if (headers) size += std::strlen(headers);
    size += hasBody ? 16 + 12 + 4 : 2;
    auto *out = static_cast<char *>(xmlMallocAtomic(size + 1));
    if (!out) {
        errMemory(XML_DOMAIN_HTTP, "allocating header buffer");
        return false;
    }
    HeadWriter w{out};
    w.put(method);
    w.put(" ");
    if (viaProxy) {
        w.put("http://");
        w.put(c->hostname);
        if (c->port != 80) {
            w.put(":");
            w.num(c->port);
        }
    }
    w.put(c->path);
    if (c->query) {
        w.put("?");
        w.put(c->query);
    }
    w.put(" HTTP/1.0\r\nHost: ");
    w.put(c->hostname);
    if (c->port != 80) {
        w.put(":");
        w.num(c->port);
    }
    w.put("\r\nAccept-Encoding: gzip\r\n");
    if (contentType) {
        w.put("Content-Type: ");
        w.put(contentType);
        w.put("\r\n");
    }
    if (headers) w.put(headers);
    if (hasBody) {
        w.put("Content-Length: ");
        w.num(ilen);
        w.put("\r\n\r\n");
    } else {
        w.put("\r\n");
    }
    *w.p = 0;
    c->out = c->outPtr = out;
    return true;
}

bool sameServer(const HttpCtxt *c, const char *host, int port) {
    return c->port == port && strcasecmp(c->hostname, host) == 0;
}

// Receives the rest of a response and drops it.
void drainBody(HttpCtxt *c) {
    while (recvStep(c) > 0) c->inReadPtr = c->inPtr;
}

// The body as received, from `content` to the end of the connection (or
// to Content-Length when given).  false when the receive failed or ended
// before Content-Length bytes arrived.
bool fetchBody(HttpCtxt *c, const char **body, size_t *len) {
    *body = nullptr;
    *len = 0;
    if (!c->content) return true;
    int r = 1;
    while (!(c->contentLength > 0 && c->inPtr - c->content >= c->contentLength)) {
        r = recvStep(c);
        if (r <= 0) break;
    }
    if (!c->content) return false;  // the buffer was lost to an allocation failure
    size_t have = static_cast<size_t>(c->inPtr - c->content);
    if (c->contentLength > 0 && have > static_cast<size_t>(c->contentLength))
        have = static_cast<size_t>(c->contentLength);
    *body = c->content;
    *len = have;
    return r >= 0 && !(c->contentLength > 0 && have < static_cast<size_t>(c->contentLength));
}

// Writes the fetched body of c to filename ("-": standard output, left
// open) created with mode; closes c.  0, or -1 when the file cannot be
// opened (*openFailed set), the body is incomplete or the write fails.
int saveBody(HttpCtxt *c, const char *filename, mode_t mode, bool *openFailed) {
    const bool toStdout = std::strcmp(filename, "-") == 0;
    int fd = toStdout ? STDOUT_FILENO
                      : open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        *openFailed = true;
        freeContext(c);
        return -1;
    }
    const char *body;
    size_t len;
    int ret = fetchBody(c, &body, &len) ? 0 : -1;
    while (len > 0) {
        ssize_t w = write(fd, body, len);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ret = -1;
            break;
        }
        body += w;
        len -= static_cast<size_t>(w);
    }
    freeContext(c);
    if (!toStdout) close(fd);
    return ret;
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal interface

namespace detail {

void httpReport(int domain, int code, const char *extra) {
    int e = errno;
    if (auto obs = gObserver.load()) obs(domain, code, e, extra);
    errno = e;
    ioErr(domain, code, extra);
}

void *zAlloc(void *, uInt items, uInt size) {
    if (size && items > UINT_MAX / size) return nullptr;
    return xmlMalloc(static_cast<size_t>(items) * size);
}
void zFree(void *, void *p) { xmlFree(p); }

void httpSetTimeoutMs(int ms) { gTimeoutMs.store(ms > 0 ? ms : kDefaultTimeoutMs); }
void httpSetFetchDeadlineMs(int ms) { gFetchMs.store(ms > 0 ? ms : kDefaultFetchMs); }
void httpSetReportObserver(HttpReportObserver obs) { gObserver.store(obs); }
const char *httpProxyHost() { return gProxy; }
int httpProxyPort() { return gProxyPort; }
HttpCtxt *httpNewContext(const char *url) { return newContext(url); }
void httpParseHeaderLine(HttpCtxt *ctxt, const char *line) { parseHeaderLine(ctxt, line); }

}  // namespace detail

}  // namespace ostrel

using namespace ostrel;

// ---------------------------------------------------------------------------
// Public interface

extern "C" {

void xmlNanoHTTPInit(void) {
    if (gInitialized) return;
    if (!gProxy) {
        gProxyPort = 80;
        const char *noProxy = std::getenv("no_proxy");
        if (noProxy && std::strcmp(noProxy, "*") == 0) {
            gInitialized = true;
            return;
        }
        if (noProxy && *noProxy) {
            gNoProxy = dupCStr(noProxy);
            if (!gNoProxy) errMemory(XML_DOMAIN_HTTP, "copying no_proxy");
        }
        // Under CGI the upper-case name is the client's "Proxy:" request
        // header, so only the lower-case one is trusted there.
        const char *env = std::getenv("http_proxy");
        if ((!env || !*env) && !std::getenv("REQUEST_METHOD")) env = std::getenv("HTTP_PROXY");
        if (env && *env) xmlNanoHTTPScanProxy(env);
    }
    gInitialized = true;
}

void xmlNanoHTTPCleanup(void) {
    if (gProxy) xmlFree(gProxy);
    if (gNoProxy) xmlFree(gNoProxy);
    gProxy = gNoProxy = nullptr;
    gInitialized = false;
}

void xmlNanoHTTPScanProxy(const char *URL) {
    if (gProxy) xmlFree(gProxy);
    gProxy = nullptr;
    gProxyPort = 0;
    if (!URL) return;
    HttpUrlParts u;
    if (!splitHttpUrl(URL, &u) || !equalsNoCase(u.scheme, "http") || !u.hasHost) {
        httpErr(kErrUrlSyntax, "Syntax Error\n");
        return;
    }
    std::string_view host = u.host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = sub(host, 1, host.size() - 2);
    gProxy = dupView(host);
    if (!gProxy) {
        errMemory(XML_DOMAIN_HTTP, "copying proxy name");
        return;
    }
    // A proxy named without a port listens on the HTTP port.
    gProxyPort = u.port ? u.port : 80;
}

void *xmlNanoHTTPMethodRedir(const char *URL, const char *method, const char *input,
                             char **contentType, char **redir, const char *headers, int ilen) {
    if (!URL) return nullptr;
    xmlNanoHTTPInit();
    const char *requestType = contentType ? *contentType : nullptr;
    // Only a GET is repeated at the address a redirect names: a body is
    // never re-sent to another resource behind the caller's back.
    const bool followRedirects = !method || std::strcmp(method, "GET") == 0;
    if (!method) method = "GET";
    if (ilen < 0 || !input) ilen = 0;
    char *redirURL = nullptr;
    Owned<char> firstHost;
    int firstPort = 0;
    int redirects = 0;
    HttpCtxt *c = nullptr;
    auto fail = [&]() -> void * {
        freeContext(c);
        if (redirURL) xmlFree(redirURL);
        return nullptr;
    };

    long long deadline = 0;
    for (;;) {
        c = newContext(redirURL ? redirURL : URL);
        if (!c) return fail();
        // Redirects stay within the first request's time.
        if (deadline) c->deadline = deadline;
        deadline = c->deadline;
        if (redirURL && !(c->location = dupCStr(redirURL))) {
            errMemory(XML_DOMAIN_HTTP, "allocating context");
            return fail();
        }
        if (!c->protocol || strcasecmp(c->protocol, "http") != 0) {
            httpErr(kErrUrlSyntax, "Not a valid HTTP URI");
            return fail();
        }
        if (!c->hostname || !*c->hostname) {
            httpErr(kErrUnknownHost, "Failed to identify host in URI");
            return fail();
        }
        if (!firstHost) {
            firstHost.reset(dupCStr(c->hostname));
            firstPort = c->port;
            if (!firstHost) {
                errMemory(XML_DOMAIN_HTTP, "allocating context");
                return fail();
            }
        } else if (!sameServer(c, firstHost.get(), firstPort)) {
            // The caller's extra headers (credentials, cookies) and body were
            // meant for the first server only.
            headers = nullptr;
            input = nullptr;
            ilen = 0;
            requestType = nullptr;
        }
        if (!isRequestToken(c->hostname) || !isRequestToken(c->path) ||
            (c->query && !isRequestToken(c->query)) || !*method || !isRequestToken(method) ||
            (requestType && !isHeaderValue(requestType))) {
            httpErr(kErrUrlSyntax, "Invalid character in HTTP request");
            return fail();
        }

        const bool viaProxy = gProxy && !bypassesProxy(c->hostname);
        c->fd = viaProxy ? connectHost(gProxy, gProxyPort ? gProxyPort : 80)
                         : connectHost(c->hostname, c->port);
        if (c->fd < 0) return fail();
        if (!buildHead(c, method, viaProxy, requestType, headers, input != nullptr, ilen))
            return fail();

        c->state = 1;
        bool sent = sendAll(c, c->out, std::strlen(c->out));
        c->outPtr = c->out + std::strlen(c->out);
        if (sent && input) sent = sendAll(c, input, static_cast<size_t>(ilen));
        c->state = 2;
        readHeaders(c);
        // A broken head (receive error, timeout, allocation failure) or a
        // failed send that got no answer fails the request.
        if (c->failed || (!sent && c->returnValue == 0)) return fail();

        if (followRedirects && c->sawLocation && c->location && c->returnValue >= 300 &&
            c->returnValue < 400) {
            drainBody(c);
            if (redirects >= kMaxRedirects) return fail();
            ++redirects;
            char *next = dupCStr(c->location);
            if (!next) {
                errMemory(XML_DOMAIN_HTTP, "allocating context");
                return fail();
            }
            freeContext(c);
            c = nullptr;
            if (redirURL) xmlFree(redirURL);
            redirURL = next;
            continue;
        }

        if (contentType) {
            char *type = nullptr;
            if (c->contentType && !(type = dupCStr(c->contentType))) {
                errMemory(XML_DOMAIN_HTTP, "allocating context");
                return fail();
            }
            *contentType = type;
        }
        if (redir)
            *redir = redirURL;
        else if (redirURL)
            xmlFree(redirURL);
        return c;
    }
}

void *xmlNanoHTTPMethod(const char *URL, const char *method, const char *input, char **contentType,
                        const char *headers, int ilen) {
    return xmlNanoHTTPMethodRedir(URL, method, input, contentType, nullptr, headers, ilen);
}

void *xmlNanoHTTPOpen(const char *URL, char **contentType) {
    if (contentType) *contentType = nullptr;
    return xmlNanoHTTPMethodRedir(URL, nullptr, nullptr, contentType, nullptr, nullptr, 0);
}

void *xmlNanoHTTPOpenRedir(const char *URL, char **contentType, char **redir) {
    if (contentType) *contentType = nullptr;
    if (redir) *redir = nullptr;
    return xmlNanoHTTPMethodRedir(URL, nullptr, nullptr, contentType, redir, nullptr, 0);
}

int xmlNanoHTTPRead(void *ctx, void *dest, int len) {
    auto *c = static_cast<HttpCtxt *>(ctx);
    if (!c || !dest) return -1;
    if (len <= 0) return 0;
    if (c->usesGzip) {
        if (!c->strm) return 0;
        z_stream *z = c->strm;
        z->next_out = static_cast<Bytef *>(dest);
        z->avail_out = static_cast<uInt>(len);
        int zr = Z_OK, r = 1;
        while (z->avail_out > 0 && zr == Z_OK) {
            if (!c->in || c->inReadPtr >= c->inPtr) {
                r = recvStep(c);
                if (r <= 0) break;
            }
            z->next_in = reinterpret_cast<Bytef *>(c->inReadPtr);
            z->avail_in = static_cast<uInt>(c->inPtr - c->inReadPtr);
            zr = inflate(z, Z_NO_FLUSH);
            c->inReadPtr = reinterpret_cast<char *>(z->next_in);
        }
        int produced = len - static_cast<int>(z->avail_out);
        // Corrupt data or a broken connection is an error, not an end.
        if (produced == 0 && (r < 0 || (zr != Z_OK && zr != Z_STREAM_END && zr != Z_BUF_ERROR)))
            return -1;
        return produced;
    }
    int r = 1;
    while (!c->in || c->inPtr - c->inReadPtr < len) {
        r = recvStep(c);
        if (r <= 0) break;
    }
    if (!c->in) return r < 0 ? -1 : 0;
    int avail = static_cast<int>(c->inPtr - c->inReadPtr);
    if (avail == 0 && r < 0) return -1;
    int n = avail < len ? avail : len;
    std::memcpy(dest, c->inReadPtr, static_cast<size_t>(n));
    c->inReadPtr += n;
    return n;
}

int xmlNanoHTTPSave(void *ctxt, const char *filename) {
    auto *c = static_cast<HttpCtxt *>(ctxt);
    if (!c) return -1;
    if (!filename) {
        freeContext(c);
        return -1;
    }
    bool openFailed = false;
    return saveBody(c, filename, 0666, &openFailed);
}

int xmlNanoHTTPFetch(const char *URL, const char *filename, char **contentType) {
    if (!filename) return -1;
    auto *c = static_cast<HttpCtxt *>(xmlNanoHTTPOpen(URL, contentType));
    if (!c) return -1;
    bool openFailed = false;
    int ret = saveBody(c, filename, 0644, &openFailed);
    if (openFailed && contentType && *contentType) {
        xmlFree(*contentType);
        *contentType = nullptr;
    }
    return ret;
}

int xmlNanoHTTPReturnCode(void *ctx) {
    return ctx ? static_cast<HttpCtxt *>(ctx)->returnValue : -1;
}

const char *xmlNanoHTTPAuthHeader(void *ctx) {
    return ctx ? static_cast<HttpCtxt *>(ctx)->authHeader : nullptr;
}

const char *xmlNanoHTTPRedir(void *ctx) {
    return ctx ? static_cast<HttpCtxt *>(ctx)->location : nullptr;
}

int xmlNanoHTTPContentLength(void *ctx) {
    return ctx ? static_cast<HttpCtxt *>(ctx)->contentLength : -1;
}

const char *xmlNanoHTTPEncoding(void *ctx) {
    return ctx ? static_cast<HttpCtxt *>(ctx)->encoding : nullptr;
}

const char *xmlNanoHTTPMimeType(void *ctx) {
    return ctx ? static_cast<HttpCtxt *>(ctx)->mimeType : nullptr;
}

void xmlNanoHTTPClose(void *ctx) { freeContext(static_cast<HttpCtxt *>(ctx)); }

}  // extern "C"
