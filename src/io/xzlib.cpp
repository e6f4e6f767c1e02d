// The compressed-file reader.  xz and LZMA-alone data go through liblzma,
// gzip members through zlib's raw inflate with the container (header,
// CRC-32 and length trailer) read here, and anything else is copied.
//
// The input cursor is the liblzma stream's next_in/avail_in pair for every
// kind of stream; the zlib stream borrows it around each inflate call.
#include "io/xzlib.hpp"

#include <ostrel/runtime.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>

#include "core/util.hpp"
#include "io/http.hpp"

namespace ostrel::xz {
namespace {

constexpr unsigned kWant = 1024;
constexpr uint64_t kMemLimit = 100000000;
constexpr const char *kOutOfMemory = "out of memory";

enum How { kLook = 0, kCopy = 1, kGzip = 2, kLzma = 3 };

struct State {
    char *path;
    int fd;
    unsigned size;  // 0 until the areas exist
    unsigned want;
    unsigned char *in;   // size bytes
    unsigned char *out;  // 2 * size bytes
    unsigned char *next;
    unsigned have;
    int eof;
    int how;
    int err;
    char *msg;  // kOutOfMemory or an allocated text
    int savedErrno;
    int zlibInit;
    bool lzmaInit;
    // The current stream has ended; its trailer (gzip) or what follows it
    // (xz) is checked before anything more is delivered, so the data
    // decoded up to the end reaches the caller before a trailer error.
    bool streamEnded;
    // A compressed stream has ended: whatever follows must be another
    // compressed stream.
    bool afterStream;
    uLong crc;  // running CRC-32 of the gzip member's output
    lzma_stream strm;
    z_stream zstrm;
    lzma_allocator alloc;
};

void *lzmaAlloc(void *, size_t n, size_t size) {
    if (size && n > SIZE_MAX / size) return nullptr;
    size_t bytes = n * size;
    return xmlMalloc(bytes ? bytes : 1);
}
void lzmaFree(void *, void *p) {
    if (p) xmlFree(p);
}

void freeMsg(State *s) {
    if (s->msg && s->msg != kOutOfMemory) xmlFree(s->msg);
    s->msg = nullptr;
}

// Records an error: "path: text", or the constant text for memory.
void setError(State *s, int code, const char *text) {
    freeMsg(s);
    s->err = code;
    if (code == LZMA_MEM_ERROR) {
        s->msg = const_cast<char *>(kOutOfMemory);
        return;
    }
    size_t pl = std::strlen(s->path), tl = std::strlen(text);
    auto *m = static_cast<char *>(xmlMallocAtomic(pl + tl + 3));
    if (!m) {
        s->err = LZMA_MEM_ERROR;
        s->msg = const_cast<char *>(kOutOfMemory);
        return;
    }
    std::memcpy(m, s->path, pl);
    std::memcpy(m + pl, ": ", 2);
    std::memcpy(m + pl + 2, text, tl + 1);
    s->msg = m;
}

// Tops the input area up from the file, keeping the bytes not yet used at
// its start, until it is full or the file ends.  -1 after a read error.
int fill(State *s) {
    if (s->eof) return 0;
    unsigned have = static_cast<unsigned>(s->strm.avail_in);
    if (have && s->strm.next_in != s->in) std::memmove(s->in, s->strm.next_in, have);
    while (have < s->size) {
        ssize_t r = read(s->fd, s->in + have, s->size - have);
        if (r < 0) {
            if (errno == EINTR) continue;
            s->savedErrno = errno;
            setError(s, -1, std::strerror(errno));
            errno = s->savedErrno;
            return -1;
        }
        if (r == 0) {
            s->eof = 1;
            break;
        }
        have += static_cast<unsigned>(r);
    }
    s->strm.next_in = s->in;
    s->strm.avail_in = have;
    return 0;
}

// The next input byte, reading more when the area is used up: -1 at the
// end of the file, -2 after a read error.
int nextByte(State *s) {
    if (s->strm.avail_in == 0) {
        if (fill(s) < 0) return -2;
        if (s->strm.avail_in == 0) return -1;
    }
    s->strm.avail_in--;
    return *s->strm.next_in++;
}

// Allocates the areas and sets the decoders up, once.
bool setup(State *s) {
    if (s->size) return true;
    s->in = static_cast<unsigned char *>(xmlMallocAtomic(s->want));
    s->out = static_cast<unsigned char *>(xmlMallocAtomic(s->want * 2));
    bool ok = s->in && s->out;
    if (ok && !s->lzmaInit) {
        ok = lzma_auto_decoder(&s->strm, kMemLimit, 0) == LZMA_OK;
        s->lzmaInit = ok;
    }
    if (ok && !s->zlibInit) {
        s->zstrm.zalloc = ostrel::detail::zAlloc;
        s->zstrm.zfree = ostrel::detail::zFree;
        s->zstrm.opaque = nullptr;
        s->zstrm.next_in = Z_NULL;
        s->zstrm.avail_in = 0;
        ok = inflateInit2(&s->zstrm, -15) == Z_OK;
        s->zlibInit = ok;
    }
    if (!ok) {
        if (s->in) xmlFree(s->in);
        if (s->out) xmlFree(s->out);
        s->in = s->out = nullptr;
        setError(s, LZMA_MEM_ERROR, kOutOfMemory);
        return false;
    }
    s->size = s->want;
    s->strm.next_in = s->in;
    s->strm.avail_in = 0;
    return true;
}

// Whether p (13 bytes) starts an LZMA-alone stream: properties liblzma
// accepts, a dictionary size of 2^n or 2^n + 2^(n-1) (or all ones; never
// 0), and an uncompressed size that is unknown or at most 2^38.  -1 when
// the check itself ran out of memory.
int lzmaAloneHeader(State *s, const unsigned char *p) {
    lzma_filter f{LZMA_FILTER_LZMA1, nullptr};
    lzma_ret r = lzma_properties_decode(&f, &s->alloc, p, 5);
    if (r == LZMA_MEM_ERROR) return -1;
    if (r != LZMA_OK) return 0;
    uint32_t size = static_cast<lzma_options_lzma *>(f.options)->dict_size;
    lzmaFree(nullptr, f.options);
    if (size == 0) return 0;
    if (size != UINT32_MAX) {
        uint32_t d = size - 1;
        d |= d >> 2;
        d |= d >> 3;
        d |= d >> 4;
        d |= d >> 8;
        d |= d >> 16;
        if (d + 1 != size) return 0;
    }
    uint64_t usize = 0;
    for (int i = 7; i >= 0; --i) usize = (usize << 8) | p[5 + i];
    return usize == UINT64_MAX || usize <= (uint64_t(1) << 38);
}

// Skips a gzip member header (RFC 1952), reading as much input as it
// takes; the first two bytes are known to be 1F 8B.  An end of file inside
// the header leaves the member to report it when decoding starts.
int gzipHeader(State *s) {
    s->strm.next_in += 2;
    s->strm.avail_in -= 2;
    auto skip = [&](unsigned n) {
        for (; n; --n) {
            int c = nextByte(s);
            if (c < 0) return c;
        }
        return 0;
    };
    auto skipString = [&]() {
        for (;;) {
            int c = nextByte(s);
            if (c <= 0) return c;
        }
    };
    int rc = 0;
    int method = nextByte(s);
    if (method >= 0 && method != 8) {
        setError(s, LZMA_DATA_ERROR, "unknown compression method");
        return -1;
    }
    int flags = method < 0 ? method : nextByte(s);
    if (flags >= 32) {
        setError(s, LZMA_DATA_ERROR, "unknown header flags set");
        return -1;
    }
    if (method < 0 || flags < 0) {
        rc = method < 0 ? method : flags;
    } else {
        rc = skip(6);  // modification time, extra flags, operating system
        if (rc == 0 && (flags & 4)) {
            int lo = nextByte(s);
            int hi = lo < 0 ? lo : nextByte(s);
            rc = hi < 0 ? hi : skip(static_cast<unsigned>(lo | (hi << 8)));
        }
        if (rc == 0 && (flags & 8)) rc = skipString();
        if (rc == 0 && (flags & 16)) rc = skipString();
        if (rc == 0 && (flags & 2)) rc = skip(2);
    }
    if (rc == -2) return -1;
    inflateReset(&s->zstrm);
    s->crc = crc32(0L, Z_NULL, 0);
    s->how = kGzip;
    return 0;
}

// Examines the buffered input for a stream header.
int look(State *s) {
    if (!setup(s)) return -1;
    if (s->strm.avail_in < 13 && !s->eof && fill(s) < 0) return -1;
    unsigned n = static_cast<unsigned>(s->strm.avail_in);
    if (n == 0) return 0;
    const unsigned char *p = s->strm.next_in;
    static constexpr unsigned char kXzMagic[6] = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};
    if (n > 5 && std::memcmp(p, kXzMagic, 6) == 0) {
        s->how = kLzma;
        return 0;
    }
    if (n > 12) {
        int alone = lzmaAloneHeader(s, p);
        if (alone < 0) {
            setError(s, LZMA_MEM_ERROR, kOutOfMemory);
            return -1;
        }
        if (alone) {
            s->how = kLzma;
            return 0;
        }
    }
    if (n >= 2 && p[0] == 0x1F && p[1] == 0x8B) return gzipHeader(s);
    if (s->afterStream) {
        setError(s, LZMA_DATA_ERROR, "trailing garbage");
        return -1;
    }
    std::memcpy(s->out, p, n);
    s->next = s->out;
    s->have = n;
    s->strm.avail_in = 0;
    s->how = kCopy;
    return 0;
}

// Decodes into dst (room bytes) until the room is used or the stream ends;
// *got receives the bytes produced.
int decode(State *s, unsigned char *dst, unsigned room, unsigned *got) {
    *got = 0;
    bool ended = false;
    do {
        if (s->strm.avail_in == 0 && fill(s) < 0) return -1;
        bool noInput = s->strm.avail_in == 0;
        unsigned produced;
        if (s->how == kGzip) {
            s->zstrm.next_in = const_cast<Bytef *>(s->strm.next_in);
            s->zstrm.avail_in = static_cast<uInt>(s->strm.avail_in);
            s->zstrm.next_out = dst + *got;
            s->zstrm.avail_out = room - *got;
            int ret = inflate(&s->zstrm, Z_NO_FLUSH);
            produced = room - *got - s->zstrm.avail_out;
            s->strm.next_in = s->zstrm.next_in;
            s->strm.avail_in = s->zstrm.avail_in;
            if (ret == Z_NEED_DICT || ret == Z_STREAM_ERROR) {
                setError(s, -2, "internal error: inflate stream corrupt");
                return -1;
            }
            if (ret == Z_DATA_ERROR) {
                setError(s, LZMA_DATA_ERROR, "compressed data error");
                return -1;
            }
            if (ret == Z_MEM_ERROR) {
                setError(s, LZMA_MEM_ERROR, kOutOfMemory);
                return -1;
            }
            ended = ret == Z_STREAM_END;
        } else {
            s->strm.next_out = dst + *got;
            s->strm.avail_out = room - *got;
            lzma_ret ret = lzma_code(&s->strm, s->eof ? LZMA_FINISH : LZMA_RUN);
            produced = room - *got - static_cast<unsigned>(s->strm.avail_out);
            if (ret == LZMA_MEM_ERROR) {
                setError(s, LZMA_MEM_ERROR, kOutOfMemory);
                return -1;
            }
            if (ret == LZMA_DATA_ERROR) {
                setError(s, LZMA_DATA_ERROR, "compressed data error");
                return -1;
            }
            if (ret == LZMA_PROG_ERROR) {
                setError(s, LZMA_PROG_ERROR, "compression error");
                return -1;
            }
            if (ret != LZMA_OK && ret != LZMA_STREAM_END && ret != LZMA_BUF_ERROR) {
                setError(s, ret, "lzma error");
                return -1;
            }
            ended = ret == LZMA_STREAM_END;
        }
        // No input left and none produced: the stream is cut short.
        if (!ended && noInput && produced == 0) {
            setError(s, LZMA_DATA_ERROR, "unexpected end of file");
            return -1;
        }
        if (s->how == kGzip) s->crc = crc32(s->crc, dst + *got, produced);
        *got += produced;
    } while (!ended && *got < room);
    if (ended) s->streamEnded = true;
    return 0;
}

// Checks what ends the current stream: the gzip trailer, or, after xz or
// LZMA data, that nothing follows.
int endStream(State *s) {
    s->streamEnded = false;
    if (s->how == kGzip) {
        unsigned char t[8];
        for (auto &b : t) {
            int c = nextByte(s);
            if (c == -2) return -1;
            if (c < 0) {
                setError(s, LZMA_DATA_ERROR, "unexpected end of file");
                return -1;
            }
            b = static_cast<unsigned char>(c);
        }
        uint32_t crc = t[0] | (t[1] << 8) | (t[2] << 16) | (uint32_t(t[3]) << 24);
        uint32_t len = t[4] | (t[5] << 8) | (t[6] << 16) | (uint32_t(t[7]) << 24);
        if (crc != static_cast<uint32_t>(s->crc)) {
            setError(s, LZMA_DATA_ERROR, "incorrect data check");
            return -1;
        }
        if (len != static_cast<uint32_t>(s->zstrm.total_out & 0xffffffffUL)) {
            setError(s, LZMA_DATA_ERROR, "incorrect length check");
            return -1;
        }
    } else {
        if (s->strm.avail_in == 0 && fill(s) < 0) return -1;
        if (s->strm.avail_in || !s->eof) {
            setError(s, LZMA_DATA_ERROR, "trailing garbage");
            return -1;
        }
    }
    s->how = kLook;
    s->afterStream = true;
    return 0;
}

// Refills the output area: the header first when no stream is current.
int refill(State *s) {
    if (s->how == kLook) {
        if (look(s) < 0) return -1;
        if (s->how == kLook || s->have) return 0;
    }
    if (s->how == kCopy) {
        ssize_t r;
        do {
            r = read(s->fd, s->out, 2 * s->size);
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            s->savedErrno = errno;
            setError(s, -1, std::strerror(errno));
            return -1;
        }
        if (r == 0) s->eof = 1;
        s->next = s->out;
        s->have = static_cast<unsigned>(r);
        return 0;
    }
    unsigned got;
    if (decode(s, s->out, 2 * s->size, &got) < 0) return -1;
    s->next = s->out;
    s->have = got;
    return 0;
}

State *newState(int fd, const char *path) {
    auto *s = allocZeroed<State>();
    if (!s) return nullptr;
    s->path = dupCStr(path);
    if (!s->path) {
        xmlFree(s);
        return nullptr;
    }
    s->fd = fd;
    s->want = kWant;
    s->alloc.alloc = lzmaAlloc;
    s->alloc.free = lzmaFree;
    s->strm.allocator = &s->alloc;
    return s;
}

}  // namespace

const char *lastError(xzFile file, int *code, int *savedErrno) {
    auto *s = static_cast<State *>(file);
    if (code) *code = s ? s->err : 0;
    if (savedErrno) *savedErrno = s ? s->savedErrno : 0;
    return s && s->err ? s->msg : nullptr;
}

}  // namespace ostrel::xz

using ostrel::xz::State;

extern "C" {

xzFile __ostrel2_xzopen(const char *path, const char *) {
    if (!path) return nullptr;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    State *s = ostrel::xz::newState(fd, path);
    if (!s) close(fd);
    return s;
}

xzFile __ostrel2_xzdopen(int fd, const char *) {
    if (fd == -1) return nullptr;
    char path[32];
    std::snprintf(path, sizeof path, "<fd:%d>", fd);
    return ostrel::xz::newState(fd, path);
}

int __ostrel2_xzread(xzFile file, void *buf, unsigned len) {
    using namespace ostrel::xz;
    auto *s = static_cast<State *>(file);
    if (!s || s->err) return -1;
    if (len > INT_MAX) {
        setError(s, LZMA_BUF_ERROR, "requested length does not fit in int");
        return -1;
    }
    auto *p = static_cast<unsigned char *>(buf);
    unsigned got = 0;
    // The bytes delivered before a failure in this call reach the caller;
    // the error is sticky, so the next call reports it.
    auto fail = [&] { return got ? static_cast<int>(got) : -1; };
    while (len) {
        if (s->have) {
            unsigned n = s->have < len ? s->have : len;
            std::memcpy(p, s->next, n);
            s->next += n;
            s->have -= n;
            p += n;
            got += n;
            len -= n;
            continue;
        }
        if (s->streamEnded) {
            if (endStream(s) < 0) return fail();
            continue;
        }
        // Only between streams or in plain data is the end of the file the
        // end of the data; inside a compressed stream decoding reports it.
        if (s->eof && s->strm.avail_in == 0 && (s->how == kLook || s->how == kCopy)) break;
        if (s->how == kLook || len < 2 * s->size) {
            if (refill(s) < 0) return fail();
            if (s->how == kLook && !s->have) break;
            if (s->how == kCopy && !s->have && s->eof) break;
        } else if (s->how == kCopy) {
            ssize_t r = read(s->fd, p, len);
            if (r < 0) {
                if (errno == EINTR) continue;
                s->savedErrno = errno;
                setError(s, -1, std::strerror(errno));
                return fail();
            }
            if (r == 0) {
                s->eof = 1;
                break;
            }
            p += r;
            got += static_cast<unsigned>(r);
            len -= static_cast<unsigned>(r);
        } else {
            unsigned n;
            if (decode(s, p, len, &n) < 0) return fail();
            p += n;
            got += n;
            len -= n;
        }
    }
    return static_cast<int>(got);
}

int __ostrel2_xzclose(xzFile file) {
    auto *s = static_cast<State *>(file);
    if (!s) return LZMA_DATA_ERROR;
    if (s->lzmaInit) lzma_end(&s->strm);
    if (s->zlibInit) inflateEnd(&s->zstrm);
    if (s->in) xmlFree(s->in);
    if (s->out) xmlFree(s->out);
    ostrel::xz::freeMsg(s);
    xmlFree(s->path);
    int ret = close(s->fd);
    xmlFree(s);
    return ret;
}

int __ostrel2_xzcompressed(xzFile f) {
    auto *s = static_cast<State *>(f);
    if (!s) return -1;
    switch (s->how) {
        case ostrel::xz::kCopy: return 0;
        case ostrel::xz::kGzip:
        case ostrel::xz::kLzma: return 1;
        // Between streams: a read that consumed a whole stream still
        // tells the caller the data was compressed.
        default: return s->afterStream ? 1 : -1;
    }
}

}  // extern "C"
