// The chunked conversion drivers: between xmlBuffer pairs (public) and
// between the xmlBuf pairs of input and output streams (internal, see
// encoding_streams.hpp).  One template serves both buffer kinds through a
// small adapter, so the two families cannot drift apart.
#include "io/encoding.hpp"
#include "io/encoding_streams.hpp"

#include "text/buf.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace ostrel::enc {
namespace {

constexpr size_t kNoCap = SIZE_MAX;

// The operations the drivers need, for each buffer kind.
template <class B>
struct Ops;

template <>
struct Ops<xmlBuffer> {
    static bool writable(xmlBuffer *b) { return b->scheme != XML_BUFFER_SCHEME_IMMUTABLE; }
    static const unsigned char *content(xmlBuffer *b) { return b->content; }
    static size_t use(xmlBuffer *b) { return b->content ? b->used : 0; }
    static size_t avail(xmlBuffer *b) {
        return (b->content && b->size > b->used) ? b->size - b->used - 1 : 0;
    }
    static bool grow(xmlBuffer *b, size_t n) {
        return xmlBufferGrow(b, static_cast<unsigned>(n)) >= 0 && b->content;
    }
    static unsigned char *end(xmlBuffer *b) { return b->content + b->used; }
    static void addLen(xmlBuffer *b, size_t n) {
        if (!b->content) return;
        b->used += static_cast<unsigned>(n);
        b->content[b->used] = 0;
    }
    static void shrink(xmlBuffer *b, size_t n) {
        if (n) xmlBufferShrink(b, static_cast<unsigned>(n));
    }
};

template <>
struct Ops<xmlBuf> {
    static bool writable(xmlBuf *b) {
        return xmlBufGetAllocationScheme(b) != XML_BUFFER_SCHEME_IMMUTABLE;
    }
    static const unsigned char *content(xmlBuf *b) { return xmlBufContent(b); }
    static size_t use(xmlBuf *b) { return xmlBufUse(b); }
    static size_t avail(xmlBuf *b) { return xmlBufAvail(b); }
    static bool grow(xmlBuf *b, size_t n) { return xmlBufGrow(b, static_cast<int>(n)) >= 0; }
    static unsigned char *end(xmlBuf *b) { return xmlBufEnd(b); }
    static void addLen(xmlBuf *b, size_t n) { xmlBufAddLen(b, n); }
    static void shrink(xmlBuf *b, size_t n) {
        if (n) xmlBufShrink(b, n);
    }
};

// Counts handed to a converter are ints; growth asks for up to four times
// the input, so chunks stay below a quarter of INT_MAX.
constexpr size_t kMaxChunk = INT_MAX / 4;

// Keeps the counts a converter reports within what it was given, so that
// a faulty application converter cannot make the buffers overrun.
inline void clampCounts(int &consumed, size_t given, int &written, size_t room) {
    consumed = static_cast<int>(std::clamp<long long>(consumed, 0, static_cast<long long>(given)));
    written = static_cast<int>(std::clamp<long long>(written, 0, static_cast<long long>(room)));
}

// One input conversion step: at most inCap bytes of in into at most
// outCap bytes appended to out.
template <class B>
int convertIn(xmlCharEncodingHandler *h, B *out, B *in, size_t inCap, size_t outCap) {
    using O = Ops<B>;
    if (!O::writable(out)) return -1;
    size_t toconv = std::min({O::use(in), inCap, kMaxChunk});
    if (toconv == 0) return 0;
    if (2 * toconv >= O::avail(out) && !O::grow(out, 2 * toconv)) return -1;
    size_t room = std::min({O::avail(out), outCap, kMaxChunk});
    int consumed = static_cast<int>(toconv);
    int written = static_cast<int>(room);
    int ret;
    if (h->input) {
        ret = h->input(O::end(out), &written, O::content(in), &consumed);
    } else {
        ret = -2;
        consumed = written = 0;
    }
    clampCounts(consumed, toconv, written, room);
    if (ret == -1) {
        // A decoder's -1 is a byte it cannot read, with the counts up to it
        // (ASCII, the tables): not "waiting for more data", which would
        // drop the rest of the document without a word.  Report it as bad
        // input once what precedes it is taken.
        ret = -2;
    } else if (ret < 0 && ret != -2 && ret != -3) {
        ret = -2;
        consumed = written = 0;
    }
    O::shrink(in, static_cast<size_t>(consumed));
    O::addLen(out, static_cast<size_t>(written));
    if (ret == -3) ret = 0;  // an incomplete sequence waits for the next chunk
    if (ret == -2) {
        char bytes[32];
        formatBytes(bytes, sizeof bytes, O::content(in), O::use(in));
        raiseError(kErrConvFailed, "input conversion failed due to input error, bytes %s\n",
                   bytes);
    }
    return written ? written : ret;
}

// Decodes the character a converter refused: its code point and length,
// or -1 when the pending text is not well-formed UTF-8.
int32_t refusedChar(const unsigned char *p, size_t n, int &len) {
    if (n == 0) return -1;
    if (p[0] < 0x80) {
        len = 1;
        return p[0];
    }
    int32_t cp = decodeUtf8(p, p + n, len);
    return cp < 0 ? -1 : cp;
}

// Output conversion: loops until the pending UTF-8 is converted, the
// converter stops, or a character can be neither converted nor written as
// a character reference.  With caps, each round takes at most 65536 bytes
// into at most 262144.
template <class B>
int convertOut(xmlCharEncodingHandler *h, B *out, B *in, bool caps) {
    using O = Ops<B>;
    if (!O::writable(out)) return -1;
    int total = 0;
    for (;;) {
        size_t toconv = std::min({O::use(in), caps ? size_t{65536} : kNoCap, kMaxChunk});
        if (toconv == 0) return total;
        if (4 * toconv >= O::avail(out) && !O::grow(out, 4 * toconv)) return total ? total : -1;
        size_t room = std::min({O::avail(out), caps ? size_t{262144} : kNoCap, kMaxChunk});
        if (!h->output) {
            raiseError(kErrNoOutput, "xmlCharEncOutFunc: no output function !\n", nullptr);
            return total ? total : -1;
        }
        int consumed = static_cast<int>(toconv);
        int written = static_cast<int>(room);
        int ret = h->output(O::end(out), &written, O::content(in), &consumed);
        clampCounts(consumed, toconv, written, room);
        if (ret == -1 && written == 0) return total ? total : -3;
        O::shrink(in, static_cast<size_t>(consumed));
        O::addLen(out, static_cast<size_t>(written));
        total += written;
        if (ret >= 0) return total;
        if (ret == -1) {
            if (consumed > 0) continue;  // it made progress: try again
            return total;
        }
        if (ret != -2) return total ? total : ret;

        // A character the encoding cannot represent: write it as a
        // decimal character reference instead.
        int len = 0;
        int32_t cp = refusedChar(O::content(in), O::use(in), len);
        if (cp < 0) return total ? total : -2;
        unsigned char charBytes[4];
        std::memcpy(charBytes, O::content(in), static_cast<size_t>(len));
        O::shrink(in, static_cast<size_t>(len));
        char ref[20];
        int refLen = std::snprintf(ref, sizeof ref, "&#%d;", static_cast<int>(cp));
        int refRet = -1;
        int refUsed = 0;
        int refWritten = 0;
        if (O::grow(out, 4 * static_cast<size_t>(refLen))) {
            refUsed = refLen;
            refWritten = static_cast<int>(std::min(O::avail(out), kMaxChunk));
            refRet = h->output(O::end(out), &refWritten,
                               reinterpret_cast<const unsigned char *>(ref), &refUsed);
        }
        if (refRet >= 0 && refUsed == refLen) {
            O::addLen(out, static_cast<size_t>(refWritten));
            total += refWritten;
            continue;
        }
        char bytes[32];
        formatBytes(bytes, sizeof bytes, charBytes, static_cast<size_t>(len));
        raiseError(kErrConvFailed, "output conversion failed due to conv error, bytes %s\n",
                   bytes);
        if (total) return total;
        return refRet < 0 ? refRet : 0;
    }
}

// The initializing call of an output conversion: the prologue (a byte
// order mark) is appended to out.  Returns its length, or -1.
template <class B>
int initOut(xmlCharEncodingHandler *h, B *out) {
    using O = Ops<B>;
    if (!O::writable(out)) return -1;
    if (!h->output) return 0;
    if (O::avail(out) < 8 && !O::grow(out, 8)) return -1;
    int written = static_cast<int>(std::min(O::avail(out), kMaxChunk));
    int consumed = 0;
    int ret = h->output(O::end(out), &written, nullptr, &consumed);
    if (ret < 0) return ret;
    O::addLen(out, static_cast<size_t>(written));
    return written;
}

}  // namespace

int charEncInput(const InputStreamView &in, int flush) {
    if (!in.encoder || !in.raw || !in.buffer) return -1;
    return flush ? convertIn(in.encoder, in.buffer, in.raw, kNoCap, kNoCap)
                 : convertIn(in.encoder, in.buffer, in.raw, 65536, 131072);
}

int charEncInputEnd(const InputStreamView &in) {
    if (!in.encoder || !in.raw) return 0;
    size_t left = xmlBufUse(in.raw);
    if (left == 0) return 0;
    char bytes[32];
    formatBytes(bytes, sizeof bytes, xmlBufContent(in.raw), left);
    raiseError(kErrConvFailed, "input conversion failed due to input error, bytes %s\n", bytes);
    return -2;
}

int charEncFirstLineInput(const InputStreamView &in, int len) {
    if (!in.encoder || !in.raw || !in.buffer) return -1;
    return convertIn(in.encoder, in.buffer, in.raw, len < 0 ? 180 : static_cast<size_t>(len), 360);
}

int charEncOutput(const OutputStreamView &out, int init) {
    if (!out.encoder || !out.buffer || !out.conv) return -1;
    if (init) return initOut(out.encoder, out.conv);
    return convertOut(out.encoder, out.conv, out.buffer, true);
}

long byteConsumed(xmlCharEncodingHandler *encoder, const xmlChar *cur, const xmlChar *end,
                  unsigned long rawConsumed) {
    if (!encoder || !encoder->output || !cur || end < cur) return -1;
    unsigned char scratch[32000];
    unsigned long unused = 0;
    while (cur < end) {
        int consumed = static_cast<int>(std::min<ptrdiff_t>(end - cur, INT_MAX));
        int written = sizeof scratch;
        int ret = encoder->output(scratch, &written, cur, &consumed);
        // A chunk that fails without producing anything, or makes no
        // progress, ends the count: the text cannot be mapped back.
        if ((ret < 0 && written <= 0) || consumed <= 0) return -1;
        unused += static_cast<unsigned long>(written);
        cur += consumed;
    }
    if (unused > rawConsumed) return -1;
    return static_cast<long>(rawConsumed - unused);
}

}  // namespace ostrel::enc

using namespace ostrel::enc;

extern "C" {

int xmlCharEncInFunc(xmlCharEncodingHandler *handler, xmlBufferPtr out, xmlBufferPtr in) {
    if (!handler || !out || !in) return -1;
    return convertIn(handler, out, in, kNoCap, kNoCap);
}

int xmlCharEncFirstLineInt(xmlCharEncodingHandler *handler, xmlBufferPtr out, xmlBufferPtr in,
                           int len) {
    if (!handler || !out || !in) return -1;
    return convertIn(handler, out, in, len < 0 ? 180 : static_cast<size_t>(len), kNoCap);
}

int xmlCharEncFirstLine(xmlCharEncodingHandler *handler, xmlBufferPtr out, xmlBufferPtr in) {
    return xmlCharEncFirstLineInt(handler, out, in, -1);
}

int xmlCharEncOutFunc(xmlCharEncodingHandler *handler, xmlBufferPtr out, xmlBufferPtr in) {
    if (!handler || !out) return -1;
    if (!in) return initOut(handler, out) < 0 ? -1 : 0;
    return convertOut(handler, out, in, false);
}

}  // extern "C"
