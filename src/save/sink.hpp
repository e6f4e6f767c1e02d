// The serializers' output window (see Sink), shared by the XML and HTML
// walks.
#pragma once

#include <ostrel/io.h>

#include <climits>
#include <cstddef>
#include <cstring>

#include "text/buf.hpp"

namespace ostrel::save {

// Where the walk's bytes go.  A window [cur, end) that puts fill with
// plain copies; when it is full, flush hands the bytes on.  For a stream
// with neither encoder nor write function (a memory dump) the window is
// the free tail of the stream's own buffer, so the output is written in
// place; otherwise it is a staging block passed to xmlOutputBufferWrite
// in large pieces, which then converts and writes as it always does.
// Either way the stream sees the same bytes as with one write per piece.
class Sink {
public:
    explicit Sink(xmlOutputBuffer *out)
        : out_(out),
          direct_(!out->encoder && !out->writeCallback && out->buffer &&
                  xmlBufGetAllocationScheme(out->buffer) != XML_BUFFER_SCHEME_IMMUTABLE) {
        if (!direct_) cur = stage_, end = stage_ + sizeof stage_;
    }
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;
    ~Sink() { flush(); }

    unsigned char *cur = nullptr, *end = nullptr;

    [[gnu::always_inline]] void put(const char *s, size_t n) {
        if (n <= static_cast<size_t>(end - cur)) {
            copy(cur, s, n);
            cur += n;
        } else {
            putLong(s, n);
        }
    }
    void put(const char *s) { put(s, std::strlen(s)); }
    [[gnu::always_inline]] void put(char c) {
        if (cur == end && !reserve(1)) return;
        *cur++ = static_cast<unsigned char>(c);
    }
    // A short zero-terminated string (a name): copied while the window
    // lasts, without measuring it first.
    void putName(const xmlChar *s) {
        if (!s) return;
        unsigned char *o = cur;
        while (*s && o < end) *o++ = *s++;
        cur = o;
        if (*s) put(reinterpret_cast<const char *>(s));
    }
    void put(const xmlChar *s) { if (s) put(reinterpret_cast<const char *>(s)); }

    // Makes room for at least n bytes in the window; false when the stream
    // can take nothing more (its buffer failed to grow or it has failed).
    bool reserve(size_t n) {
        if (static_cast<size_t>(end - cur) >= n) return true;
        flush();
        if (!direct_) return n <= sizeof stage_ && !out_->error;
        if (out_->error) return false;
        size_t avail = xmlBufAvail(out_->buffer);
        if (avail < n) {
            size_t want = n < kGrowBy ? kGrowBy : n;
            if (want > INT_MAX || xmlBufGrow(out_->buffer, static_cast<int>(want)) < 0)
                return false;
            avail = xmlBufAvail(out_->buffer);
        }
        cur = xmlBufEnd(out_->buffer);
        if (!cur) return false;
        end = cur + avail;
        return true;
    }

    // Hands what the window holds to the stream.  In place, the window is
    // given up too, so that other writers may use the stream's buffer; the
    // next put takes a new one.
    void flush() {
        if (direct_) {
            if (cur) xmlBufAddLen(out_->buffer, static_cast<size_t>(cur - xmlBufEnd(out_->buffer)));
            cur = end = nullptr;
        } else {
            if (cur > stage_)
                xmlOutputBufferWrite(out_, static_cast<int>(cur - stage_), reinterpret_cast<const char *>(stage_));
            cur = stage_;
        }
    }

private:
    static constexpr size_t kGrowBy = 64 * 1024;

    // Most pieces are a few bytes (names, markup, short texts): copied
    // inline in at most two overlapping moves, never reading past s + n.
    [[gnu::always_inline]] static void copy(unsigned char *d, const char *s, size_t n) {
        if (n >= 8 && n <= 16) {
            std::memcpy(d, s, 8);
            std::memcpy(d + n - 8, s + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(d, s, 4);
            std::memcpy(d + n - 4, s + n - 4, 4);
        } else if (n < 4) {
            for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(s[i]);
        } else {
            copyLong(d, s, n);
        }
    }
    [[gnu::noinline]] static void copyLong(unsigned char *d, const char *s, size_t n) {
        std::memcpy(d, s, n);
    }

    [[gnu::noinline]] void putLong(const char *s, size_t n) {
        if (!direct_) {
            flush();
            if (n > sizeof stage_) {
                // Large pieces go to the stream as they are.
                while (n > 0) {
                    size_t k = n < INT_MAX ? n : INT_MAX;
                    xmlOutputBufferWrite(out_, static_cast<int>(k), s);
                    s += k, n -= k;
                }
                return;
            }
        } else if (!reserve(n)) {
            return;
        }
        std::memcpy(cur, s, n);
        cur += n;
    }

    xmlOutputBuffer *out_;
    bool direct_;
public:
    // Marks the stream failed (first error kept) after what was already
    // written is handed over.
    void fail(int code) {
        flush();
        if (out_->error == 0) out_->error = code;
    }
private:
    unsigned char stage_[16 * 1024];
};

}  // namespace ostrel::save
