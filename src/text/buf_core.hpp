// The growth, shrink and copy rules shared by the two buffer families.
//
// xmlBuf and xmlBuffer keep the same five fields (content, used, size,
// scheme, ioBase) and differ only in the width of their counters, the
// error domain and state, and the BOUNDED rule.  A family describes those
// differences and Ops<Family> applies the rules to its record.  Callers have
// already refused NULL records, records in error and immutable records.
#pragma once

#include <ostrel/buffer.h>
#include <ostrel/error.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/util.hpp"

namespace ostrel::detail {

inline constexpr size_t kBoundedLimit = 10000000;  // BOUNDED buffers stay below this
inline constexpr size_t kHybridLimit = 4096;       // HYBRID grows exactly below this use
inline constexpr size_t kCopyRoom = 100;           // free room from which a resize copies
inline constexpr size_t kExactSlack = 10;          // EXACT and BOUNDED extra bytes
inline constexpr size_t kGrowSlack = 100;          // extra bytes of a grow past the size

// The content of an emptied immutable buffer, and the window of an input
// whose buffer failed.  Never written.
inline xmlChar staticEmpty[1] = {0};

inline bool isIO(xmlBufferAllocationScheme s) { return s == XML_BUFFER_SCHEME_IO; }

// A family gives: `using Rec` (the record), `kMax` (the largest counter
// value), `kBounded` (whether the BOUNDED limit applies), `kPastMax` (the
// text of a counter overflow) and `memError(Rec *or NULL, what)`, which
// raises code 2 in the family's domain and records it where it can.
template <typename F>
struct Ops {
    using Rec = typename F::Rec;
    using Count = decltype(Rec::used);

    // Bytes after the content, terminator slot included.
    static size_t room(const Rec *b) { return b->size > b->used ? b->size - b->used : 0; }

    // Whether the block starts at ioBase rather than at the content.
    static bool hasBase(const Rec *b) { return isIO(b->scheme) && b->ioBase; }

    // Bytes consumed at the head of an IO block.
    static size_t headRoom(const Rec *b) {
        return hasBase(b) ? static_cast<size_t>(b->content - b->ioBase) : 0;
    }

    // Whether p lies in the content (or at its end): such a source must be
    // re-found after the block moves.
    static bool inContent(const Rec *b, const xmlChar *p) {
        auto a = reinterpret_cast<uintptr_t>(p);
        auto c = reinterpret_cast<uintptr_t>(b->content);
        return b->content && a >= c && a <= c + b->used;
    }

    static bool boundedBreach(Rec *b, size_t need) {
        if (!F::kBounded || b->scheme != XML_BUFFER_SCHEME_BOUNDED || need < kBoundedLimit)
            return false;
        F::memError(b, "buffer error: text too long\n");
        return true;
    }

    // A new empty record of the calling thread's default scheme, with a
    // first block of size bytes when size is not 0.  NULL after reporting.
    static Rec *create(size_t size) {
        auto *b = allocZeroed<Rec>();
        if (b && size) {
            b->content = static_cast<xmlChar *>(xmlMallocAtomic(size));
            if (!b->content) {
                xmlFree(b);
                b = nullptr;
            } else {
                b->content[0] = 0;
                b->size = static_cast<Count>(size);
            }
        }
        if (!b) {
            F::memError(nullptr, "creating buffer");
            return nullptr;
        }
        b->scheme = *__xmlBufferAllocScheme();
        return b;
    }

    // An immutable record over caller memory, which is never written.
    static Rec *createStatic(void *mem, size_t size) {
        Rec *b = create(0);
        if (!b) return nullptr;
        b->scheme = XML_BUFFER_SCHEME_IMMUTABLE;
        b->content = static_cast<xmlChar *>(mem);
        b->used = b->size = static_cast<Count>(size);
        return b;
    }

    // Frees the block (never caller memory) and the record.
    static void destroy(Rec *b) {
        if (!b) return;
        xmlChar *block = hasBase(b) ? b->ioBase : b->content;
        if (block && b->scheme != XML_BUFFER_SCHEME_IMMUTABLE) xmlFree(block);
        xmlFree(b);
    }

    // Size the scheme gives for a need of n bytes (terminator included);
    // false after reporting when doubling would overflow.
    static bool schemeSize(Rec *b, size_t n, size_t &out) {
        auto doubled = [&](size_t from) {
            while (from < n) {
                if (from > F::kMax / 2) {
                    F::memError(b, "growing buffer");
                    return false;
                }
                from *= 2;
            }
            out = from;
            return true;
        };
        switch (b->scheme) {
            case XML_BUFFER_SCHEME_DOUBLE:
            case XML_BUFFER_SCHEME_IO:
                return doubled(b->size ? b->size : n + kExactSlack);
            case XML_BUFFER_SCHEME_HYBRID:
                if (b->used < kHybridLimit) {
                    out = n;
                    return true;
                }
                return doubled(b->size ? b->size : n + kExactSlack);
            default:
                out = n + kExactSlack;
                return true;
        }
    }

    // Ensures a size of at least n.  On failure nothing changes.
    static bool resize(Rec *b, size_t n) {
        if (boundedBreach(b, n)) return false;
        if (n <= b->size) return true;
        if (n > F::kMax - kExactSlack) {
            F::memError(b, F::kPastMax);
            return false;
        }
        size_t ns;
        if (!schemeSize(b, n, ns)) return false;

        if (hasBase(b)) {
            size_t start = headRoom(b);
            if (start > ns) {
                // The consumed head alone holds the new size: slide back.
                std::memmove(b->ioBase, b->content, b->used);
                b->content = b->ioBase;
                b->content[b->used] = 0;
            } else {
                auto *p = start > SIZE_MAX - ns
                              ? nullptr
                              : static_cast<xmlChar *>(xmlRealloc(b->ioBase, start + ns));
                if (!p) {
                    F::memError(b, "growing buffer");
                    return false;
                }
                b->ioBase = p;
                b->content = p + start;
            }
        } else if (!b->content) {
            auto *p = static_cast<xmlChar *>(xmlMallocAtomic(ns));
            if (!p) {
                F::memError(b, "growing buffer");
                return false;
            }
            p[0] = 0;
            b->content = p;
            b->used = 0;
        } else if (b->size - b->used < kCopyRoom) {
            auto *p = static_cast<xmlChar *>(xmlRealloc(b->content, ns));
            if (!p) {
                F::memError(b, "growing buffer");
                return false;
            }
            b->content = p;
        } else {
            // Mostly empty: copy only what is used rather than the block.
            auto *p = static_cast<xmlChar *>(xmlMallocAtomic(ns));
            if (!p) {
                F::memError(b, "growing buffer");
                return false;
            }
            std::memcpy(p, b->content, b->used);
            p[b->used] = 0;
            xmlFree(b->content);
            b->content = p;
        }
        b->size = static_cast<Count>(ns);
        return true;
    }

    // Makes room for n more bytes (n > 0).  On failure nothing changes.
    static bool grow(Rec *b, size_t n) {
        if (n < room(b)) return true;
        if (n >= F::kMax - b->used) {
            F::memError(b, F::kPastMax);
            return false;
        }
        size_t ns;
        if (b->size > n)
            ns = b->size > F::kMax / 2 ? F::kMax : b->size * 2;
        else
            ns = b->used + n > F::kMax - kGrowSlack ? F::kMax : b->used + n + kGrowSlack;
        if (F::kBounded && b->scheme == XML_BUFFER_SCHEME_BOUNDED) {
            if (boundedBreach(b, b->used + n + 1) || boundedBreach(b, b->size)) return false;
            if (ns > kBoundedLimit) ns = kBoundedLimit;
        }
        bool base = hasBase(b);
        size_t start = headRoom(b);
        auto *p = start > SIZE_MAX - ns ? nullptr
                                        : static_cast<xmlChar *>(xmlRealloc(
                                              base ? b->ioBase : b->content, start + ns));
        if (!p) {
            F::memError(b, "growing buffer");
            return false;
        }
        if (base) b->ioBase = p;
        b->content = p + start;
        b->content[b->used] = 0;  // a first block has no terminator yet
        b->size = static_cast<Count>(ns);
        return true;
    }

    // Drops the first n bytes, 0 < n <= used.
    static void shrink(Rec *b, size_t n) {
        if (b->scheme == XML_BUFFER_SCHEME_IMMUTABLE) {
            b->content += n;
            b->size -= static_cast<Count>(n);
            b->used -= static_cast<Count>(n);
        } else if (hasBase(b)) {
            // Consuming the head only advances the content; the bytes move
            // back once the consumed prefix outweighs the room ahead.
            b->content += n;
            b->size -= static_cast<Count>(n);
            b->used -= static_cast<Count>(n);
            size_t start = headRoom(b);
            if (start >= b->size) {
                std::memmove(b->ioBase, b->content, b->used);
                b->content = b->ioBase;
                b->content[b->used] = 0;
                b->size += static_cast<Count>(start);
            }
        } else {
            b->used -= static_cast<Count>(n);
            std::memmove(b->content, b->content + n, b->used);
            b->content[b->used] = 0;
        }
    }

    static void empty(Rec *b) {
        if (!b->content) return;
        b->used = 0;
        if (b->scheme == XML_BUFFER_SCHEME_IMMUTABLE) {
            b->content = staticEmpty;
            return;
        }
        if (size_t start = headRoom(b)) {
            b->size += static_cast<Count>(start);
            b->content = b->ioBase;
        }
        b->content[0] = 0;
    }

    // Takes the block away, leaving no block.  The content is first moved
    // to the start of an IO block, so that xmlFree accepts what is handed
    // out.
    static xmlChar *detach(Rec *b) {
        xmlChar *ret = b->content;
        if (headRoom(b)) {
            std::memmove(b->ioBase, b->content, b->used);
            b->ioBase[b->used] = 0;
            ret = b->ioBase;
        }
        b->content = nullptr;
        b->ioBase = nullptr;
        b->used = 0;
        b->size = 0;
        return ret;
    }

    // Appends len > 0 bytes; str may lie in the content.  0, overflowRet
    // when the counters would overflow, -1 past the BOUNDED limit, 2 when
    // the block could not grow.
    static int add(Rec *b, const xmlChar *str, size_t len, int overflowRet) {
        if (len >= room(b)) {
            if (len >= F::kMax - b->used) {
                F::memError(b, F::kPastMax);
                return overflowRet;
            }
            size_t need = b->used + len + 1;
            if (boundedBreach(b, need)) return -1;
            // A resize may free the block str points into: keep its offset.
            bool inside = inContent(b, str);
            size_t off = inside ? static_cast<size_t>(str - b->content) : 0;
            if (!resize(b, need)) return XML_ERR_NO_MEMORY;
            if (inside) str = b->content + off;
        }
        std::memmove(b->content + b->used, str, len);
        b->used += static_cast<Count>(len);
        b->content[b->used] = 0;
        return 0;
    }
};

// Writes str as an XML literal through add(bytes, len) -> bool.  False when
// an add failed.
template <typename Add>
bool writeQuoted(const xmlChar *str, Add add) {
    const char *s = reinterpret_cast<const char *>(str);
    const char *dq = std::strchr(s, '"');
    if (!dq) return add("\"", 1) && add(s, std::strlen(s)) && add("\"", 1);
    if (!std::strchr(s, '\'')) return add("'", 1) && add(s, std::strlen(s)) && add("'", 1);
    if (!add("\"", 1)) return false;
    while (dq) {
        if (!add(s, static_cast<size_t>(dq - s)) || !add("&quot;", 6)) return false;
        s = dq + 1;
        dq = std::strchr(s, '"');
    }
    return add(s, std::strlen(s)) && add("\"", 1);
}

}  // namespace ostrel::detail
