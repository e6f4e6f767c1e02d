// Input streams: creation over memory, descriptors, FILE handles and
// caller callbacks, reading more input with decoding into UTF-8, pushed
// input, and the stream form of the encoding module's input drivers.
#include <ostrel/io.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "core/error.hpp"
#include "core/util.hpp"
#include "io/encoding_streams.hpp"
#include "io/io.hpp"
#include "io/xzlib.hpp"
#include "text/buf.hpp"

#include <cstddef>

// Callers read these fields directly.
static_assert(offsetof(xmlParserInputBuffer, context) == 0);
static_assert(offsetof(xmlParserInputBuffer, readCallback) == sizeof(void *));
static_assert(offsetof(xmlParserInputBuffer, closeCallback) == 2 * sizeof(void *));
static_assert(offsetof(xmlParserInputBuffer, encoder) == 3 * sizeof(void *));
static_assert(offsetof(xmlParserInputBuffer, buffer) == 4 * sizeof(void *));
static_assert(offsetof(xmlParserInputBuffer, raw) == 5 * sizeof(void *));
static_assert(offsetof(xmlParserInputBuffer, compressed) == 6 * sizeof(void *));
static_assert(offsetof(xmlParserInputBuffer, error) == 6 * sizeof(void *) + sizeof(int));
static_assert(offsetof(xmlParserInputBuffer, rawConsumed) == 6 * sizeof(void *) + 2 * sizeof(int));

namespace ostrel::io {
namespace {

// The read function of a stream whose input has ended: the end is sticky.
int endOfInput(void *, char *, int) { return 0; }

size_t streamBufferSize() {
    int def = *__xmlDefaultBufferSize();
    return 2 * static_cast<size_t>(def > 0 ? def : 4096);
}

xmlBuf *newDoubleBuf() {
    xmlBuf *b = xmlBufCreateSize(streamBufferSize());
    if (b) xmlBufSetAllocationScheme(b, XML_BUFFER_SCHEME_DOUBLE);
    return b;
}

enc::InputStreamView view(xmlParserInputBuffer *in) { return {in->encoder, in->raw, in->buffer}; }

// Converts the raw bytes with the stream's encoder, counting what was
// consumed; a failure is the stream's error.
int decodeRaw(xmlParserInputBuffer *in) {
    size_t before = xmlBufUse(in->raw);
    int n = enc::charEncInput(view(in), 1);
    if (n < 0) {
        __xmlIOErr(XML_DOMAIN_IO, kErrEncoder, nullptr);
        in->error = kErrEncoder;
        return -1;
    }
    in->rawConsumed += before - xmlBufUse(in->raw);
    return n;
}

bool ensureRaw(xmlParserInputBuffer *in) {
    if (!in->raw) in->raw = newDoubleBuf();
    return in->raw != nullptr;
}

int fdRead(void *ctx, char *buf, int len) {
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(ctx));
    ssize_t r;
    do {
        r = read(fd, buf, static_cast<size_t>(len));
    } while (r < 0 && errno == EINTR);
    if (r < 0) __xmlIOErr(XML_DOMAIN_IO, 0, "read()");
    return static_cast<int>(r);
}

int fdClose(void *ctx) {
    int ret = close(static_cast<int>(reinterpret_cast<intptr_t>(ctx)));
    if (ret < 0) __xmlIOErr(XML_DOMAIN_IO, 0, "close()");
    return ret;
}

// A stream over a copy of mem: the text is terminated like any buffer's,
// and the read function reports the end at once.
xmlParserInputBuffer *memoryStream(const char *mem, int size, xmlCharEncoding enc) {
    if (!mem || size < 0) return nullptr;
    xmlParserInputBuffer *ret = xmlAllocParserInputBuffer(enc);
    if (!ret) return nullptr;
    if (xmlBufAdd(ret->buffer, reinterpret_cast<const xmlChar *>(mem), size) != 0) {
        xmlFreeParserInputBuffer(ret);
        return nullptr;
    }
    ret->readCallback = xmlInputReadCallbackNop;
    return ret;
}

}  // namespace

}  // namespace ostrel::io

using namespace ostrel;
using namespace ostrel::io;

extern "C" {

xmlParserInputBufferPtr xmlAllocParserInputBuffer(xmlCharEncoding enc) {
    auto *ret = allocZeroed<xmlParserInputBuffer>();
    if (!ret) {
        errMemory(XML_DOMAIN_IO, "creating input buffer");
        return nullptr;
    }
    const unsigned long reported = noMemoryReports();
    ret->buffer = newDoubleBuf();
    ret->encoder = xmlGetCharEncodingHandler(enc);
    if (!ret->buffer || (ret->encoder && !ensureRaw(ret))) {
        // One report for one failure: a buffer that could not be made has
        // said so already.
        if (noMemoryReports() == reported) errMemory(XML_DOMAIN_IO, "creating input buffer");
        xmlFreeParserInputBuffer(ret);
        return nullptr;
    }
    ret->compressed = -1;
    return ret;
}

void xmlFreeParserInputBuffer(xmlParserInputBufferPtr in) {
    if (!in) return;
    if (in->raw) xmlBufFree(in->raw);
    if (in->encoder) xmlCharEncCloseFunc(in->encoder);
    if (in->closeCallback) in->closeCallback(in->context);
    if (in->buffer) xmlBufFree(in->buffer);
    xmlFree(in);
}

xmlParserInputBufferPtr xmlParserInputBufferCreateFile(FILE *file, xmlCharEncoding enc) {
    if (!file) return nullptr;
    xmlParserInputBuffer *ret = xmlAllocParserInputBuffer(enc);
    if (ret) {
        ret->context = file;
        ret->readCallback = xmlFileRead;
        ret->closeCallback = fileFlush;
    }
    return ret;
}

xmlParserInputBufferPtr xmlParserInputBufferCreateFd(int fd, xmlCharEncoding enc) {
    if (fd < 0) return nullptr;
    xmlParserInputBuffer *ret = xmlAllocParserInputBuffer(enc);
    if (ret) {
        ret->context = reinterpret_cast<void *>(static_cast<intptr_t>(fd));
        ret->readCallback = fdRead;
        ret->closeCallback = fdClose;
    }
    return ret;
}

xmlParserInputBufferPtr xmlParserInputBufferCreateMem(const char *mem, int size,
                                                      xmlCharEncoding enc) {
    return memoryStream(mem, size, enc);
}

xmlParserInputBufferPtr xmlParserInputBufferCreateStatic(const char *mem, int size,
                                                         xmlCharEncoding enc) {
    // Borrowing the caller's bytes would leave the text without a
    // terminator, and every scan that stops at a zero byte would run past
    // it; one copy keeps the stream safe.
    return memoryStream(mem, size, enc);
}

xmlParserInputBufferPtr xmlParserInputBufferCreateIO(xmlInputReadCallback ioread,
                                                     xmlInputCloseCallback ioclose, void *ioctx,
                                                     xmlCharEncoding enc) {
    if (!ioread) return nullptr;
    xmlParserInputBuffer *ret = xmlAllocParserInputBuffer(enc);
    if (ret) {
        ret->context = ioctx;
        ret->readCallback = ioread;
        ret->closeCallback = ioclose;
    }
    return ret;
}

int xmlParserInputBufferPush(xmlParserInputBufferPtr in, int len, const char *buf) {
    if (!in || in->error) return -1;
    if (len < 0) return 0;
    if (len > 0 && !buf) return -1;
    if (in->encoder) {
        if (!ensureRaw(in)) return -1;
        if (xmlBufAdd(in->raw, reinterpret_cast<const xmlChar *>(buf), len) != 0) return -1;
        return decodeRaw(in);
    }
    if (xmlBufAdd(in->buffer, reinterpret_cast<const xmlChar *>(buf), len) != 0) return -1;
    return len;
}

namespace {

// At the end of the input, what the encoder still holds either decodes now
// or never will: the bytes decoded, 0, or -1 for bytes that end inside a
// character.
int atEnd(xmlParserInputBufferPtr in) {
    if (in->encoder && in->raw && xmlBufUse(in->raw) > 0) {
        int n = decodeRaw(in);
        if (n != 0) return n;
    }
    if (in->encoder && enc::charEncInputEnd(view(in)) < 0) {
        __xmlIOErr(XML_DOMAIN_IO, kErrEncoder, nullptr);
        in->error = kErrEncoder;
        return -1;
    }
    return 0;
}

}  // namespace

int xmlParserInputBufferGrow(xmlParserInputBufferPtr in, int len) {
    if (!in || in->error) return -1;
    // A buffer that failed earlier has no room and cannot get any.
    if (xmlBufAvail(in->buffer) == 0 && (!in->buffer || in->buffer->error)) {
        __xmlIOErr(XML_DOMAIN_IO, kErrBufferFull, nullptr);
        in->error = kErrBufferFull;
        return -1;
    }
    // A source that has ended (or a memory stream, whose bytes are all in
    // the buffer) has nothing to add: growing the buffer would only move
    // the text under the reader.
    if (in->readCallback == endOfInput || in->readCallback == xmlInputReadCallbackNop) return atEnd(in);
    if (len < kMinLen && len != 4) len = kMinLen;
    if (len > INT_MAX - 1) len = INT_MAX - 1;

    // With an encoder the bytes land in raw directly: no copy on the way.
    if (in->encoder && !ensureRaw(in)) {
        in->error = XML_ERR_NO_MEMORY;
        return -1;
    }
    xmlBuf *target = in->encoder ? in->raw : in->buffer;
    if (xmlBufGrow(target, len + 1) < 0) {
        errMemory(XML_DOMAIN_IO, "growing input buffer");
        in->error = XML_ERR_NO_MEMORY;
        return -1;
    }
    if (!in->readCallback) {
        __xmlIOErr(XML_DOMAIN_IO, kErrNoInput, nullptr);
        in->error = kErrNoInput;
        return -1;
    }
    // With an encoder, a read too short to finish one character decodes
    // to nothing: reading goes on, so 0 keeps meaning the end of input.
    for (;;) {
        xmlInputReadCallback read = in->readCallback;
        int res = read(in->context, reinterpret_cast<char *>(xmlBufEnd(target)), len);
        // The end is sticky; a memory stream keeps its no-op reader, which
        // is what exempts it from the look-up limit of streamed input.
        if (res <= 0 && read != xmlInputReadCallbackNop) in->readCallback = endOfInput;
        if (res < 0) {
            // The read function reported the failure; the stream refuses
            // any further work instead of passing for one that ended.
            in->error = kErrUnknown;
            return -1;
        }
        if (res > len) res = len;
        if (in->compressed == -1 && read == xzRead)
            in->compressed = __ostrel2_xzcompressed(in->context);
        if (res == 0) return atEnd(in);
        if (xmlBufAddLen(target, static_cast<size_t>(res)) < 0) {
            in->error = kErrUnknown;
            return -1;
        }
        if (!in->encoder) return res;
        int n = decodeRaw(in);
        if (n != 0) return n;
        if (xmlBufGrow(target, len + 1) < 0) {
            errMemory(XML_DOMAIN_IO, "growing input buffer");
            in->error = XML_ERR_NO_MEMORY;
            return -1;
        }
    }
}

int xmlParserInputBufferRead(xmlParserInputBufferPtr in, int len) {
    if (!in || in->error) return -1;
    if (in->readCallback) return xmlParserInputBufferGrow(in, len);
    return xmlBufGetAllocationScheme(in->buffer) == XML_BUFFER_SCHEME_IMMUTABLE ? 0 : -1;
}

int xmlCharEncInput(xmlParserInputBufferPtr input, int flush) {
    if (!input) return -1;
    return enc::charEncInput(view(input), flush);
}

int xmlCharEncFirstLineInput(xmlParserInputBufferPtr input, int len) {
    if (!input) return -1;
    return enc::charEncFirstLineInput(view(input), len);
}

}  // extern "C"
