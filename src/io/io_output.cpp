// Output streams: creation over memory, descriptors, FILE handles and
// caller callbacks, writing with encoding in bounded chunks, escaped
// writing, flushing and closing.
#include <ostrel/io.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "core/error.hpp"
#include "core/util.hpp"
#include "io/encoding_streams.hpp"
#include "io/io.hpp"
#include "text/buf.hpp"

#include <cstddef>

// Buffers text on its way to a write callback, or keeps it in memory when there is none. Text
// enters buffer as UTF-8; with an encoder it is converted into conv, and drain hands the pending
// bytes to the callback. Both write functions append a piece and then let settle decide whether to
// convert and send it, while flushing pushes out what is left. The first failure in converting or
// sending is stored in error, after which writing and flushing refuse to work. Closing flushes,
// runs the close callback and frees the stream, so it must come last. These assertions stop the
// build if a field moves.
static_assert(offsetof(xmlOutputBuffer, context) == 0);
static_assert(offsetof(xmlOutputBuffer, writeCallback) == sizeof(void *));
static_assert(offsetof(xmlOutputBuffer, closeCallback) == 2 * sizeof(void *));
static_assert(offsetof(xmlOutputBuffer, encoder) == 3 * sizeof(void *));
static_assert(offsetof(xmlOutputBuffer, buffer) == 4 * sizeof(void *));
static_assert(offsetof(xmlOutputBuffer, conv) == 5 * sizeof(void *));
static_assert(offsetof(xmlOutputBuffer, written) == 6 * sizeof(void *));
static_assert(offsetof(xmlOutputBuffer, error) == 6 * sizeof(void *) + sizeof(int));

namespace ostrel::io {
namespace {

// Starting size of conv, not a limit on how much one conversion may produce.
constexpr size_t kConvSize = 4000;
// Room below which escaped writing first grows the buffer, and by how much.
constexpr size_t kEscapeRoom = 40;
// More than kEscapeRoom, so one successful growth is meant to end the wait for room in
// xmlOutputBufferWriteEscape.
constexpr int kEscapeGrow = 100;

// Adds without overflow and stops at INT_MAX: a = INT_MAX - 10 and b = 20 give INT_MAX. a must not
// be negative, or the subtraction itself would overflow.
int addSat(int a, size_t b) {
    return b > static_cast<size_t>(INT_MAX - a) ? INT_MAX : a + static_cast<int>(b);
}

// Builds a stream with no callbacks; the creating functions fill them in afterwards. conv exists
// only when there is an encoder. On success the stream owns the encoder, and xmlOutputBufferClose
// closes it.
xmlOutputBuffer *allocOutput(xmlCharEncodingHandler *encoder, xmlBufferAllocationScheme scheme) {
    auto *ret = allocZeroed<xmlOutputBuffer>();
    if (ret) ret->buffer = xmlBufCreate();
    if (ret && ret->buffer) {
        xmlBufSetAllocationScheme(ret->buffer, scheme);
        if (!encoder) return ret;
        ret->conv = xmlBufCreateSize(kConvSize);
        if (ret->conv) {
            ret->encoder = encoder;
            // The 1 asks for the encoder's initial output, before any text has been added; later
            // conversions pass 0.
            enc::charEncOutput({encoder, ret->buffer, ret->conv}, 1);
            return ret;
        }
    }
    // The encoder stays the caller's when no stream could be made.
    if (ret) {
        if (ret->buffer) xmlBufFree(ret->buffer);
        xmlFree(ret);
    }
    errMemory(XML_DOMAIN_IO, "creating output buffer");
    return nullptr;
}

// Borrows the three pointers for one call to the encoding layer and owns none of them.
enc::OutputStreamView view(xmlOutputBuffer *out) { return {out->encoder, out->buffer, out->conv}; }

// allocOutput pairs an encoder with conv, but an encoder stored in the stream later has none yet,
// so it is made on first use.
bool ensureConv(xmlOutputBuffer *out) {
    if (!out->conv) out->conv = xmlBufCreateSize(kConvSize);
    return out->conv != nullptr;
}

// Converts pending UTF-8; an incomplete sequence at the end waits (-3).
bool convert(xmlOutputBuffer *out) {
    int ret = enc::charEncOutput(view(out), 0);
    if (ret < 0 && ret != -3) {
        __xmlIOErr(XML_DOMAIN_IO, kErrEncoder, nullptr);
        out->error = kErrEncoder;
        return false;
    }
    return true;
}

xmlBuf *pendingBuf(xmlOutputBuffer *out) { return out->encoder ? out->conv : out->buffer; }

// Hands everything pending in pend to the write function.  A short write
// is followed by another for the rest, as long as each makes progress; a
// write that accepts nothing is a failure like a negative result, so no
// byte is ever dropped unreported.  -1 after raising code.
int drain(xmlOutputBuffer *out, xmlBuf *pend, int code) {
    int total = 0;
    for (;;) {
        size_t n = xmlBufUse(pend);
        if (n == 0) return total;
        // The callback takes its length as an int, so a larger backlog goes out in several calls.
        int chunk = n > INT_MAX ? INT_MAX : static_cast<int>(n);
        int ret = out->writeCallback(out->context, reinterpret_cast<const char *>(xmlBufContent(pend)),
                                     chunk);
        if (ret <= 0) {
            __xmlIOErr(XML_DOMAIN_IO, code, nullptr);
            out->error = code;
            return -1;
        }
        // A callback that claims more than it was given must not make the buffer shrink past the
        // bytes it was offered.
        if (ret > chunk) ret = chunk;
        // Removes the accepted bytes from the front, so the next round starts at the first unsent
        // one.
        xmlBufShrink(pend, static_cast<size_t>(ret));
        out->written = addSat(out->written, static_cast<size_t>(ret));
        total = addSat(total, static_cast<size_t>(ret));
    }
}

// After text was added to buffer: converts it and hands it on once enough
// is pending.  more: text of this request remains.  Returns the chunk's
// count, 0 when it all stays pending, -1 on failure.
int settle(xmlOutputBuffer *out, bool more, bool keepRoom) {
    size_t count;
    if (out->encoder) {
        if (!ensureConv(out)) {
            errMemory(XML_DOMAIN_IO, "creating output buffer");
            if (!out->error) out->error = XML_ERR_NO_MEMORY;
            return -1;
        }
        // Short text waits unconverted, so many small writes share one conversion. When more text
        // follows, it is converted at once to keep the backlog small.
        if (xmlBufUse(out->buffer) < static_cast<size_t>(kMinLen) && !more) return 0;
        if (!convert(out)) return -1;
        count = xmlBufUse(out->conv);
    } else {
        count = xmlBufUse(out->buffer);
    }
    if (out->writeCallback) {
        if (count >= static_cast<size_t>(kMinLen) || more) {
            if (drain(out, pendingBuf(out), kErrWrite) < 0) return -1;
        }
    } else if (keepRoom && xmlBufAvail(out->buffer) < static_cast<size_t>(kMinLen)) {
        // The buffer reported the failure; the stream must fail too, or
        // what follows would be dropped from a result that looks whole.
        if (xmlBufGrow(out->buffer, kMinLen) < 0) {
            if (!out->error) out->error = XML_ERR_NO_MEMORY;
            return -1;
        }
    }
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

// The descriptor travels in the context pointer itself. A write interrupted by a signal is
// repeated; a partial one is returned as it is, and drain sends the rest.
int fdWrite(void *ctx, const char *buf, int len) {
    if (len <= 0) return 0;
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(ctx));
    ssize_t r;
    do {
        r = write(fd, buf, static_cast<size_t>(len));
    } while (r < 0 && errno == EINTR);
    if (r < 0) __xmlIOErr(XML_DOMAIN_IO, 0, "write()");
    return static_cast<int>(r);
}

// xmlBufferAdd reports success as 0, while drain expects the number of bytes taken, so success is
// turned into len.
int bufferWrite(void *ctx, const char *buf, int len) {
    if (xmlBufferAdd(static_cast<xmlBuffer *>(ctx), reinterpret_cast<const xmlChar *>(buf), len) != 0)
        return -1;
    return len;
}

// The content escaper: markup characters and carriage returns as
// references, every other byte copied; stops before a replacement that no
// longer fits.
int escapeContent(unsigned char *out, int *outlen, const xmlChar *in, int *inlen) {
    unsigned char *o = out, *oend = out + *outlen;
    const xmlChar *p = in, *pend = in + *inlen;
    while (p < pend && o < oend) {
        const char *rep;
        size_t rl;
        switch (*p) {
            case '<': rep = "&lt;", rl = 4; break;
            case '>': rep = "&gt;", rl = 4; break;
            case '&': rep = "&amp;", rl = 5; break;
            case '\r': rep = "&#13;", rl = 5; break;
            default: *o++ = *p++; continue;
        }
        // Leaves the loop, not just the switch, so a reference is never split between two calls.
        if (static_cast<size_t>(oend - o) < rl) break;
        std::memcpy(o, rep, rl);
        o += rl;
        ++p;
    }
    *outlen = static_cast<int>(o - out);
    *inlen = static_cast<int>(p - in);
    return *outlen;
}

}  // namespace
}  // namespace ostrel::io

using namespace ostrel;
using namespace ostrel::io;

extern "C" {

// Differs from the internal variant only in how buffer grows: this one doubles, the other uses the
// I/O scheme.
xmlOutputBufferPtr xmlAllocOutputBuffer(xmlCharEncodingHandlerPtr encoder) {
    return allocOutput(encoder, XML_BUFFER_SCHEME_DOUBLE);
}

xmlOutputBufferPtr xmlAllocOutputBufferInternal(xmlCharEncodingHandlerPtr encoder) {
    return allocOutput(encoder, XML_BUFFER_SCHEME_IO);
}

// If this returns NULL, both the file and the encoder are still the caller's.
xmlOutputBufferPtr xmlOutputBufferCreateFile(FILE *file, xmlCharEncodingHandlerPtr encoder) {
    if (!file) return nullptr;
    xmlOutputBuffer *ret = xmlAllocOutputBufferInternal(encoder);
    if (ret) {
        ret->context = file;
        ret->writeCallback = fileWrite;
        ret->closeCallback = fileFlush;
    }
    return ret;
}

// Descriptor 0 is valid and is stored as a null context, so a null context does not mean an unset
// one. No close callback is set: closing the stream leaves the descriptor open.
xmlOutputBufferPtr xmlOutputBufferCreateFd(int fd, xmlCharEncodingHandlerPtr encoder) {
    if (fd < 0) return nullptr;
    xmlOutputBuffer *ret = xmlAllocOutputBufferInternal(encoder);
    if (ret) {
        ret->context = reinterpret_cast<void *>(static_cast<intptr_t>(fd));
        ret->writeCallback = fdWrite;
    }
    return ret;
}

// The target buffer must outlive the stream. Closing the stream flushes into it but does not free
// it.
xmlOutputBufferPtr xmlOutputBufferCreateBuffer(xmlBufferPtr buffer,
                                               xmlCharEncodingHandlerPtr encoder) {
    if (!buffer) return nullptr;
    xmlOutputBuffer *ret = xmlAllocOutputBufferInternal(encoder);
    if (ret) {
        ret->context = buffer;
        ret->writeCallback = bufferWrite;
    }
    return ret;
}

// ioclose may be NULL, iowrite may not. When NULL is returned ioclose has not been called, so
// ioctx is still the caller's to release.
xmlOutputBufferPtr xmlOutputBufferCreateIO(xmlOutputWriteCallback iowrite,
                                           xmlOutputCloseCallback ioclose, void *ioctx,
                                           xmlCharEncodingHandlerPtr encoder) {
    if (!iowrite) return nullptr;
    xmlOutputBuffer *ret = xmlAllocOutputBufferInternal(encoder);
    if (ret) {
        ret->context = ioctx;
        ret->writeCallback = iowrite;
        ret->closeCallback = ioclose;
    }
    return ret;
}

// Splits the text into pieces of at most kMaxChunk bytes and settles each before adding the next.
// For a length of 2 * kMaxChunk + 1 that makes three pieces, with more true for the first two. The
// result is the sum of what settle counted, which need not equal len.
int xmlOutputBufferWrite(xmlOutputBufferPtr out, int len, const char *buf) {
    if (!out || out->error) return -1;
    if (len < 0) return 0;
    if (len > 0 && !buf) return -1;
    int written = 0;
    do {
        int chunk = len < kMaxChunk ? len : kMaxChunk;
        if (xmlBufAdd(out->buffer, reinterpret_cast<const xmlChar *>(buf), chunk) != 0) return -1;
        buf += chunk;
        len -= chunk;
        int n = settle(out, len > 0, false);
        if (n < 0) return -1;
        written = addSat(written, static_cast<size_t>(n));
    } while (len > 0);
    return written;
}

int xmlOutputBufferWriteString(xmlOutputBufferPtr out, const char *str) {
    if (!out || !str || out->error) return -1;
    size_t len = std::strlen(str);
    if (len == 0) return 0;
    // The length is passed on as an int; a longer string is refused instead of being cut.
    if (len > INT_MAX) return -1;
    return xmlOutputBufferWrite(out, static_cast<int>(len), str);
}

// Escapes straight into the free tail of buffer, with no copy in between. A custom escaping
// function must keep the contract of escapeContent: store the bytes produced and consumed through
// its two length pointers and return a negative value on failure.
int xmlOutputBufferWriteEscape(xmlOutputBufferPtr out, const xmlChar *str,
                               xmlCharEncodingOutputFunc escaping) {
    if (!out || out->error || !str || !out->buffer ||
        xmlBufGetAllocationScheme(out->buffer) == XML_BUFFER_SCHEME_IMMUTABLE)
        return -1;
    if (!escaping) escaping = escapeContent;
    size_t len = std::strlen(reinterpret_cast<const char *>(str));
    if (len > INT_MAX) return -1;
    int written = 0;
    while (len > 0) {
        size_t room = xmlBufAvail(out->buffer);
        if (room < kEscapeRoom) {
            if (xmlBufGrow(out->buffer, kEscapeGrow) < 0) return -1;
            // Measures the room again after growing before it lets the escaper write.
            continue;
        }
        int chunk = room > INT_MAX ? INT_MAX : static_cast<int>(room);
        int cons = static_cast<int>(len);
        int ret = escaping(xmlBufEnd(out->buffer), &chunk, str, &cons);
        // An escaper that produces or consumes nothing would keep this loop running for ever, so
        // it ends here: with the count so far, or -1 if nothing was counted or the escaper failed.
        if (ret < 0 || chunk == 0 || cons == 0) return ret < 0 || written == 0 ? -1 : written;
        // The escaper wrote past the recorded end of the buffer; only this call makes those bytes
        // part of the content.
        xmlBufAddLen(out->buffer, static_cast<size_t>(chunk));
        str += cons;
        len -= static_cast<size_t>(cons);
        int n = settle(out, len > 0, true);
        if (n < 0) return -1;
        written = addSat(written, static_cast<size_t>(n));
    }
    return written;
}

// Converts until the encoder has nothing more to give, then drains. Unlike convert, it treats
// every negative result as a failure, including the -3 of an incomplete sequence. A stream without
// a write callback stops after the conversion, and its bytes stay in conv.
int xmlOutputBufferFlush(xmlOutputBufferPtr out) {
    if (!out || out->error) return -1;
    if (out->encoder && out->conv) {
        int n;
        do {
            n = enc::charEncOutput(view(out), 0);
            if (n < 0) {
                __xmlIOErr(XML_DOMAIN_IO, kErrEncoder, nullptr);
                out->error = kErrEncoder;
                return -1;
            }
        } while (n > 0);
    }
    if (!out->writeCallback) return 0;
    return drain(out, out->encoder && out->conv ? out->conv : out->buffer, kErrFlush);
}

// Frees the stream whatever happens, so out must not be used again. The result is -1 if the stream
// failed at any point, else a nonzero result of the close callback, else the bytes written. With
// 300 bytes written and a callback that returns 0 the result is 300; after a failed flush it is -1
// whatever the callback returns.
int xmlOutputBufferClose(xmlOutputBufferPtr out) {
    if (!out) return -1;
    if (out->writeCallback) xmlOutputBufferFlush(out);
    // Runs after the flush, which still needs the context, and also on a stream that has failed,
    // so that the context is released.
    int closed = out->closeCallback ? out->closeCallback(out->context) : 0;
    int ret = out->error ? -1 : closed ? closed : out->written;
    if (out->conv) xmlBufFree(out->conv);
    if (out->encoder) xmlCharEncCloseFunc(out->encoder);
    if (out->buffer) xmlBufFree(out->buffer);
    xmlFree(out);
    return ret;
}

// Shows the text before conversion; with an encoder, converted bytes are in conv. The pointer
// belongs to the stream and may become stale with the next write or the close.
const xmlChar *xmlOutputBufferGetContent(xmlOutputBufferPtr out) {
    if (!out || !out->buffer) return nullptr;
    return xmlBufContent(out->buffer);
}

// Counts the bytes of the same buffer, so text already converted or sent is not included.
size_t xmlOutputBufferGetSize(xmlOutputBufferPtr out) {
    if (!out || !out->buffer) return 0;
    return xmlBufUse(out->buffer);
}

// A nonzero init starts the encoder as allocOutput does; 0 converts pending text.
int xmlCharEncOutput(xmlOutputBufferPtr output, int init) {
    if (!output) return -1;
    return enc::charEncOutput(view(output), init);
}

}  // extern "C"
