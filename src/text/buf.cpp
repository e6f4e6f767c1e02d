// xmlBuf: the library's internal growable buffer, with size-typed counters,
// 32-bit compatibility copies and a sticky error state.
#include "text/buf.hpp"

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/buf_core.hpp"

namespace ostrel {
namespace {

constexpr size_t kCompatMax = INT_MAX;

// Records the first error and raises it.  Later errors are raised too but
// the first code stays.
void bufError(xmlBuf *buf, int code, const char *what) {
    if (buf && !buf->error) buf->error = code;
    if (code == XML_ERR_NO_MEMORY)
        errMemory(XML_DOMAIN_BUFFER, what);
    else
        __xmlSimpleError(XML_DOMAIN_BUFFER, code, nullptr, "%s\n", what);
}

struct BufFamily {
    using Rec = xmlBuf;
    static constexpr size_t kMax = SIZE_MAX;
    static constexpr bool kBounded = true;
    static constexpr const char *kPastMax = "growing buffer past SIZE_MAX";
    static void memError(xmlBuf *buf, const char *what) { bufError(buf, XML_ERR_NO_MEMORY, what); }
};
using Core = detail::Ops<BufFamily>;

unsigned int clampCompat(size_t v) { return static_cast<unsigned int>(v < kCompatMax ? v : kCompatMax); }

// Takes over counters that code outside adjusted through the 32-bit copies.
void reconcile(xmlBuf *buf) {
    if (buf->compatSize != buf->size && buf->compatSize < kCompatMax) buf->size = buf->compatSize;
    if (buf->compatUsed != buf->used && buf->compatUsed < kCompatMax) buf->used = buf->compatUsed;
}

void refresh(xmlBuf *buf) {
    buf->compatSize = clampCompat(buf->size);
    buf->compatUsed = clampCompat(buf->used);
}

// Reconciles the counters for the length of an operation and refreshes the
// copies when it ends.  Null for a buffer that is NULL or in error, so that
// entry points start with `Use u(buf); if (!u) return failure;`.
class Use {
public:
    explicit Use(xmlBuf *buf) : buf_(buf && !buf->error ? buf : nullptr) {
        if (buf_) reconcile(buf_);
    }
    ~Use() {
        if (buf_) refresh(buf_);
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;
    explicit operator bool() const { return buf_ != nullptr; }

private:
    xmlBuf *buf_;
};

bool immutable(const xmlBuf *buf) { return buf->scheme == XML_BUFFER_SCHEME_IMMUTABLE; }

// A new record with its counter copies set.
xmlBuf *created(size_t size) {
    xmlBuf *buf = Core::create(size);
    if (buf) refresh(buf);
    return buf;
}

}  // namespace

int bufAddBytes(xmlBuf *buf, const xmlChar *str, size_t len) {
    Use b(buf);
    if (!b || !str || immutable(buf)) return -1;
    if (len == 0) return 0;
    return Core::add(buf, str, len, -1);
}

// The content an input reads: a buffer without a block still gives a
// terminated (empty) window.
static xmlChar *windowStart(xmlBuf *buf) {
    return buf->content ? buf->content : detail::staticEmpty;
}

int bufResetWindow(xmlBuf *buf, InputWindow in) {
    Use b(buf);
    if (!b) return -1;
    in.base = in.cur = windowStart(buf);
    in.end = in.base + buf->used;
    return 0;
}

size_t bufWindowBase(xmlBuf *buf, const xmlChar *base) {
    Use b(buf);
    if (!b) return static_cast<size_t>(-1);
    auto off = reinterpret_cast<uintptr_t>(base) - reinterpret_cast<uintptr_t>(buf->content);
    if (off > buf->size) {
        bufError(buf, kErrBufOverflow, "Input reference outside of the buffer");
        return 0;
    }
    return off;
}

int bufSetWindow(xmlBuf *buf, InputWindow in, size_t base, size_t cur) {
    Use b(buf);
    // A window outside the content would let the parser read past the
    // block: refuse it as a reference outside of the buffer.
    if (b && (base > buf->used || cur > buf->used - base))
        bufError(buf, kErrBufOverflow, "Input reference outside of the buffer");
    if (!b || buf->error) {
        in.base = in.cur = in.end = detail::staticEmpty;
        return -1;
    }
    in.base = windowStart(buf) + base;
    in.cur = in.base + cur;
    in.end = windowStart(buf) + buf->used;
    return 0;
}

}  // namespace ostrel

using namespace ostrel;

extern "C" {

xmlBuf *xmlBufCreate(void) {
    // A default size of 0 or less still gives a block for the terminator.
    int def = *__xmlDefaultBufferSize();
    return created(def > 0 ? static_cast<size_t>(def) : 1);
}

xmlBuf *xmlBufCreateSize(size_t size) {
    if (size == SIZE_MAX) return nullptr;
    return created(size ? size + 1 : 0);
}

xmlBuf *xmlBufCreateStatic(void *mem, size_t size) {
    if (!mem) return nullptr;
    xmlBuf *buf = Core::createStatic(mem, size);
    if (buf) refresh(buf);
    return buf;
}

void xmlBufFree(xmlBuf *buf) { Core::destroy(buf); }

xmlChar *xmlBufDetach(xmlBuf *buf) {
    Use b(buf);
    if (!b || immutable(buf) || buf->wrapped) return nullptr;
    return Core::detach(buf);
}

int xmlBufGetAllocationScheme(xmlBuf *buf) {
    Use b(buf);
    return b ? static_cast<int>(buf->scheme) : -1;
}

int xmlBufSetAllocationScheme(xmlBuf *buf, xmlBufferAllocationScheme scheme) {
    Use b(buf);
    if (!b || immutable(buf) || buf->scheme == XML_BUFFER_SCHEME_IO) return -1;
    switch (scheme) {
        case XML_BUFFER_SCHEME_DOUBLE:
        case XML_BUFFER_SCHEME_EXACT:
        case XML_BUFFER_SCHEME_HYBRID:
        case XML_BUFFER_SCHEME_BOUNDED:
            buf->scheme = scheme;
            if (buf->wrapped) buf->wrapped->scheme = scheme;
            return 0;
        case XML_BUFFER_SCHEME_IO:
            // From now on the block starts where the content starts.
            buf->scheme = scheme;
            buf->ioBase = buf->content;
            if (buf->wrapped) buf->wrapped->scheme = scheme;
            return 0;
        default:
            // IMMUTABLE would leave an owned block that nothing frees.
            return -1;
    }
}

void xmlBufEmpty(xmlBuf *buf) {
    Use b(buf);
    if (b) Core::empty(buf);
}

size_t xmlBufShrink(xmlBuf *buf, size_t len) {
    Use b(buf);
    if (!b || len == 0 || len > buf->used) return 0;
    Core::shrink(buf, len);
    return len;
}

int xmlBufGrow(xmlBuf *buf, int len) {
    if (!buf || len < 0) return -1;
    if (len == 0) return 0;
    Use b(buf);
    if (!b) return -1;
    if (immutable(buf)) return 0;
    if (!Core::grow(buf, static_cast<size_t>(len))) return -1;
    size_t room = Core::room(buf) - 1;
    return room > INT_MAX ? INT_MAX : static_cast<int>(room);
}

int xmlBufResize(xmlBuf *buf, size_t size) {
    Use b(buf);
    if (!b || immutable(buf)) return 0;
    return Core::resize(buf, size) ? 1 : 0;
}

int xmlBufAdd(xmlBuf *buf, const xmlChar *str, int len) {
    if (!buf || !str || len < -1) return -1;
    return bufAddBytes(buf, str,
                       len < 0 ? std::strlen(reinterpret_cast<const char *>(str))
                               : static_cast<size_t>(len));
}

int xmlBufCat(xmlBuf *buf, const xmlChar *str) { return xmlBufAdd(buf, str, -1); }

int xmlBufCCat(xmlBuf *buf, const char *str) {
    return xmlBufAdd(buf, reinterpret_cast<const xmlChar *>(str), -1);
}

int xmlBufWriteQuotedString(xmlBuf *buf, const xmlChar *string) {
    if (!buf || buf->error || !string || immutable(buf)) return -1;
    bool ok = detail::writeQuoted(string, [buf](const char *s, size_t n) {
        return bufAddBytes(buf, reinterpret_cast<const xmlChar *>(s), n) == 0;
    });
    return ok ? 0 : -1;
}

int xmlBufAddLen(xmlBuf *buf, size_t len) {
    Use b(buf);
    // An immutable buffer's bytes belong to the caller: nothing is declared
    // written there.
    if (!b || immutable(buf) || len >= Core::room(buf)) return -1;
    buf->used += len;
    buf->content[buf->used] = 0;
    return 0;
}

xmlChar *xmlBufContent(const xmlBuf *buf) {
    if (!buf || buf->error) return nullptr;
    return buf->content;
}

xmlChar *xmlBufEnd(xmlBuf *buf) {
    Use b(buf);
    if (!b) return nullptr;
    return buf->content + buf->used;
}

size_t xmlBufUse(xmlBuf *const buf) {
    Use b(buf);
    return b ? buf->used : 0;
}

size_t xmlBufLength(xmlBuf *buf) { return xmlBufUse(buf); }

size_t xmlBufAvail(xmlBuf *buf) {
    Use b(buf);
    if (!b) return 0;
    size_t room = Core::room(buf);
    return room ? room - 1 : 0;
}

int xmlBufIsEmpty(xmlBuf *buf) {
    Use b(buf);
    if (!b) return -1;
    return buf->used == 0 ? 1 : 0;
}

size_t xmlBufDump(FILE *file, xmlBuf *buf) {
    Use b(buf);
    if (!b || !buf->content) return 0;
    return std::fwrite(buf->content, 1, buf->used, file ? file : stdout);
}

xmlBuf *xmlBufFromBuffer(xmlBuffer *buffer) {
    if (!buffer) return nullptr;
    auto *buf = allocZeroed<xmlBuf>();
    if (!buf) {
        errMemory(XML_DOMAIN_BUFFER, "creating buffer");
        return nullptr;
    }
    buf->content = buffer->content;
    buf->used = buffer->used;
    buf->size = buffer->size;
    buf->scheme = buffer->scheme;
    buf->ioBase = buffer->ioBase;
    buf->wrapped = buffer;
    refresh(buf);
    return buf;
}

xmlBuffer *xmlBufBackToBuffer(xmlBuf *buf) {
    if (!buf) return nullptr;
    xmlBuffer *ret = buf->wrapped;
    if (!ret) {
        xmlBufFree(buf);
        return nullptr;
    }
    // The block goes back even when the buffer failed: failed growth left
    // it intact, and the xmlBuffer still owns it.
    bool failed = buf->error != 0;
    reconcile(buf);
    ret->content = buf->content;
    ret->scheme = buf->scheme;
    ret->ioBase = buf->ioBase;
    if (buf->used > kCompatMax) {
        if (!failed) bufError(buf, kErrBufOverflow, "Used size too big for xmlBuffer");
        ret->used = ret->size = static_cast<unsigned int>(kCompatMax);
    } else if (buf->size > kCompatMax) {
        if (!failed) bufError(buf, kErrBufOverflow, "Allocated size too big for xmlBuffer");
        ret->used = static_cast<unsigned int>(buf->used);
        ret->size = static_cast<unsigned int>(kCompatMax);
    } else {
        ret->used = static_cast<unsigned int>(buf->used);
        ret->size = static_cast<unsigned int>(buf->size);
    }
    xmlFree(buf);
    return failed ? nullptr : ret;
}

int xmlBufMergeBuffer(xmlBuf *buf, xmlBuffer *buffer) {
    int ret = -1;
    if (buf && !buf->error) {
        ret = 0;
        if (buffer && buffer->content && buffer->used)
            ret = bufAddBytes(buf, buffer->content, buffer->used);
    }
    xmlBufferFree(buffer);
    return ret;
}

}  // extern "C"
