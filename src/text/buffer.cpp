// xmlBuffer: the public growable buffer with 32-bit counters.  Unlike
// xmlBuf it keeps no error state: failures are reported and the buffer
// stays as it was.
#include <ostrel/buffer.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/buf_core.hpp"

// Callers read the record's fields directly.
static_assert(offsetof(xmlBuffer, content) == 0);
static_assert(offsetof(xmlBuffer, used) == sizeof(xmlChar *));
static_assert(offsetof(xmlBuffer, size) == offsetof(xmlBuffer, used) + sizeof(unsigned int));
static_assert(offsetof(xmlBuffer, scheme) == offsetof(xmlBuffer, size) + sizeof(unsigned int));
// With 8-byte pointers and a 4-byte scheme, ioBase is expected at 24: the scheme starts at 16, and
// 16 + 4 + 7 = 27 rounds down to a multiple of 8.
static_assert(offsetof(xmlBuffer, ioBase) ==
              (offsetof(xmlBuffer, scheme) + sizeof(xmlBufferAllocationScheme) +
               alignof(xmlChar *) - 1) / alignof(xmlChar *) * alignof(xmlChar *));
static_assert(sizeof(xmlBuffer) == offsetof(xmlBuffer, ioBase) + sizeof(xmlChar *));
static_assert(sizeof(unsigned int) == 4, "the counters are 32-bit");

namespace ostrel {
namespace {

// Traits that fit the shared buffer operations to this record. The limit matches the 32-bit
// counters, and memError ignores the record it is given, so reporting a failure leaves no mark on
// the buffer.
struct BufferFamily {
    using Rec = xmlBuffer;
    static constexpr size_t kMax = UINT_MAX;
    static constexpr bool kBounded = false;
    static constexpr const char *kPastMax = "growing buffer past UINT_MAX";
    static void memError(xmlBuffer *, const char *what) { errMemory(XML_DOMAIN_TREE, what); }
};
using Core = detail::Ops<BufferFamily>;

bool immutable(const xmlBuffer *b) { return b->scheme == XML_BUFFER_SCHEME_IMMUTABLE; }

// A negative len means str is zero-terminated. Callers must already have refused a null str.
size_t measure(const xmlChar *str, int len) {
    return len < 0 ? std::strlen(reinterpret_cast<const char *>(str)) : static_cast<size_t>(len);
}

}  // namespace
}  // namespace ostrel

using namespace ostrel;

extern "C" {

xmlBuffer *xmlBufferCreate(void) {
    // A default size of 0 or less still gives a block for the terminator.
    int def = *__xmlDefaultBufferSize();
    return Core::create(def > 0 ? static_cast<size_t>(def) : 1);
}

xmlBuffer *xmlBufferCreateSize(size_t size) {
    // The size counter must hold size + 1.
    if (size >= UINT_MAX) return nullptr;
    // One extra byte is for the terminator, so a request for 100 bytes creates a buffer of 101; a
    // size of 0 is passed on as 0.
    return Core::create(size ? size + 1 : 0);
}

xmlBuffer *xmlBufferCreateStatic(void *mem, size_t size) {
    // No terminator byte is added to the caller's size here, so UINT_MAX itself is still accepted,
    // unlike in xmlBufferCreateSize.
    if (!mem || size == 0 || size > UINT_MAX) return nullptr;
    return Core::createStatic(mem, size);
}

void xmlBufferFree(xmlBuffer *buf) { Core::destroy(buf); }

xmlChar *xmlBufferDetach(xmlBuffer *buf) {
    if (!buf || immutable(buf)) return nullptr;
    return Core::detach(buf);
}

void xmlBufferSetAllocationScheme(xmlBuffer *buf, xmlBufferAllocationScheme scheme) {
    // A buffer in the IO scheme keeps it for good, as does an immutable one; the request is
    // ignored without a report.
    if (!buf || immutable(buf) || buf->scheme == XML_BUFFER_SCHEME_IO) return;
    // IMMUTABLE is not offered: nothing would ever free the owned block.
    if (scheme == XML_BUFFER_SCHEME_DOUBLE || scheme == XML_BUFFER_SCHEME_EXACT ||
        scheme == XML_BUFFER_SCHEME_HYBRID)
        buf->scheme = scheme;
}

void xmlBufferEmpty(xmlBuffer *buf) {
    if (buf) Core::empty(buf);
}

int xmlBufferShrink(xmlBuffer *buf, unsigned int len) {
    if (!buf || len > buf->used) return -1;
    if (len == 0) return 0;
    Core::shrink(buf, len);
    // All len bytes have been dropped even when the returned count is capped at INT_MAX.
    return len > INT_MAX ? INT_MAX : static_cast<int>(len);
}

int xmlBufferGrow(xmlBuffer *buf, unsigned int len) {
    if (!buf) return -1;
    // Room includes the terminator's byte, hence the strict comparison: with room 10, a len of 9
    // already fits and returns 0, while 10 makes the buffer grow.
    if (immutable(buf) || len < Core::room(buf)) return 0;
    if (!Core::grow(buf, len)) return -1;
    size_t room = Core::room(buf) - 1;
    return room > INT_MAX ? INT_MAX : static_cast<int>(room);
}

// Returns 1 on success and 0 on failure, unlike xmlBufferGrow, where a negative value is the
// failure.
int xmlBufferResize(xmlBuffer *buf, unsigned int size) {
    if (!buf || immutable(buf)) return 0;
    return Core::resize(buf, size) ? 1 : 0;
}

int xmlBufferAdd(xmlBuffer *buf, const xmlChar *str, int len) {
    if (!buf || !str || len < -1 || immutable(buf)) return -1;
    if (len == 0) return 0;
    size_t n = measure(str, len);
    if (n == 0) return 0;
    return Core::add(buf, str, n, XML_ERR_NO_MEMORY);
}

int xmlBufferAddHead(xmlBuffer *buf, const xmlChar *str, int len) {
    if (!buf || !str || len < -1 || immutable(buf)) return -1;
    if (len == 0) return 0;
    size_t n = measure(str, len);
    if (n == 0) return -1;

    // The existing content stays where it is on this path, so a str pointing into it remains valid
    // without an offset.
    if (Core::headRoom(buf) > n) {
        // Room left by consumed bytes: step back into it.
        buf->content -= n;
        std::memmove(buf->content, str, n);
        buf->used += static_cast<unsigned int>(n);
        // The start moved back by n while the end of the block did not, so size grows along with
        // used. With used 5, size 20 and n 3 they become 8 and 23, and the free tail is still 15
        // bytes. The terminator is untouched.
        buf->size += static_cast<unsigned int>(n);
        return 0;
    }
    // A source inside the content moves with it: keep its offset.
    bool inside = Core::inContent(buf, str);
    // Taken before the resize below, which may move the block and leave str pointing at the old
    // one.
    size_t off = inside ? static_cast<size_t>(str - buf->content) : 0;
    if (n >= Core::room(buf)) {
        // Keeps used + n + 1 within UINT_MAX, so neither the sum nor the 32-bit counters can wrap.
        if (n >= UINT_MAX - buf->used) {
            errMemory(XML_DOMAIN_TREE, BufferFamily::kPastMax);
            return -1;
        }
        if (!Core::resize(buf, buf->used + n + 1)) return XML_ERR_NO_MEMORY;
    }
    // The regions overlap whenever n is less than used, so this must be memmove. The old
    // terminator is not carried along; it is written again once used is updated.
    std::memmove(buf->content + n, buf->content, buf->used);
    // The source was shifted by n with the rest. For content "abcdef" with str at offset 2 and n
    // 2, the shifted text has "cd" at offset 4, and the result is "cdabcdef".
    if (inside) str = buf->content + n + off;
    std::memmove(buf->content, str, n);
    buf->used += static_cast<unsigned int>(n);
    buf->content[buf->used] = 0;
    return 0;
}

int xmlBufferCat(xmlBuffer *buf, const xmlChar *str) { return xmlBufferAdd(buf, str, -1); }

int xmlBufferCCat(xmlBuffer *buf, const char *str) {
    return xmlBufferAdd(buf, reinterpret_cast<const xmlChar *>(str), -1);
}

void xmlBufferWriteCHAR(xmlBuffer *buf, const xmlChar *string) { xmlBufferCat(buf, string); }

void xmlBufferWriteChar(xmlBuffer *buf, const char *string) { xmlBufferCCat(buf, string); }

void xmlBufferWriteQuotedString(xmlBuffer *buf, const xmlChar *string) {
    if (!buf || !string || immutable(buf)) return;
    // The callback returns true when a piece was written. Empty pieces count as written without
    // reaching Core::add.
    detail::writeQuoted(string, [buf](const char *s, size_t n) {
        return n == 0 || Core::add(buf, reinterpret_cast<const xmlChar *>(s), n,
                                   XML_ERR_NO_MEMORY) == 0;
    });
}

const xmlChar *xmlBufferContent(const xmlBuffer *buf) { return buf ? buf->content : nullptr; }

// The counter is unsigned, so lengths above INT_MAX are reported as INT_MAX.
int xmlBufferLength(const xmlBuffer *buf) {
    if (!buf) return 0;
    return buf->used > INT_MAX ? INT_MAX : static_cast<int>(buf->used);
}

// A null file means stdout. A short write shows only as a smaller count, and the buffer is not
// consumed.
int xmlBufferDump(FILE *file, xmlBuffer *buf) {
    if (!buf || !buf->content) return 0;
    size_t n = std::fwrite(buf->content, 1, buf->used, file ? file : stdout);
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // extern "C"
