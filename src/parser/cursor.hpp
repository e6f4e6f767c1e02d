// The cursor's fast paths and the window rules, inline for the grammar.
//
// The grammar reads the window of the current input directly: CUR is the
// byte at the cursor and the byte at end is always 0, so a scan stops at the
// end without a bound check.  grow() is called only when fewer than
// kInputChunk bytes remain, so every construct of ordinary size can be
// scanned with raw byte comparisons.
#pragma once

#include <ostrel/parser.h>

#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/assert.hpp"
#include "text/chars.hpp"
#include "text/utf8.hpp"

namespace ostrel {

inline constexpr int kInputChunk = 250;
inline constexpr int kKeepBehind = 80;
inline constexpr ptrdiff_t kMaxLookup = 10000000;
inline constexpr size_t kDictLimit = 10000000;

// Columns count characters and stop at the largest int: a line may be
// longer than 2^31 characters with the huge option.
// Columns move on every character: the sum is formed wide and clamped,
// with no branch.
inline int addColumn(int column, ptrdiff_t n) {
    ptrdiff_t v = column + n;
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}
inline void advanceColumn(xmlParserInputPtr in, ptrdiff_t n) { in->column = addColumn(in->column, n); }
inline void bumpColumn(xmlParserInputPtr in) { in->column = addColumn(in->column, 1); }

inline bool isHuge(const xmlParserCtxt *ctxt) { return (ctxt->options & XML_PARSE_HUGE) != 0; }
inline bool isEof(const xmlParserCtxt *ctxt) { return ctxt->state == XML_PARSER_EOF; }

// Halts the parser: events off, state at end of input, and the input
// window released.  While a grammar call is on the stack (callDepth > 0)
// the release waits until the outermost call returns, so that no pointer
// the grammar holds into the window dangles.
void haltParser(xmlParserCtxtPtr ctxt);
// Releases the window of a halted parser now.
void releaseHaltedInput(xmlParserCtxtPtr ctxt);

// Marks a grammar call for the deferred release of a halted parser.
class CallScope {
public:
    explicit CallScope(xmlParserCtxtPtr ctxt) : ctxt_(ctxt) { ctxt_->callDepth++; }
    ~CallScope() {
        if (--ctxt_->callDepth == 0 && ctxt_->haltPending) releaseHaltedInput(ctxt_);
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

private:
    xmlParserCtxtPtr ctxt_;
};

// The window invariant the scanners rely on: the cursor inside the window
// (at most at its end) and a 0 byte at the end.  An input without a
// window (no base) has nothing to check.
inline bool windowSound(const xmlParserInput *in) {
    return !in->base || (in->base <= in->cur && in->cur <= in->end && *in->end == 0);
}

// The slow parts of the window rules.
void parserGrow(xmlParserCtxtPtr ctxt);
void parserShrink(xmlParserCtxtPtr ctxt);

// Whether the window rules apply: a push parser feeds its document input
// itself, but inputs pulled on its behalf (parameter entities, external
// entities) read from their sources as usual.
inline bool pulls(const xmlParserCtxt *ctxt) {
    return !ctxt->progressive || ctxt->inputCount > 1;
}

// GROW: before a construct, make sure kInputChunk bytes are visible.  The
// window test comes first: it is what usually fails.
inline void grow(xmlParserCtxtPtr ctxt) {
    OSTREL_ASSERT(windowSound(ctxt->input));
    if (ctxt->input->end - ctxt->input->cur < kInputChunk && pulls(ctxt)) parserGrow(ctxt);
}
// SHRINK: keep the window bounded on long inputs.
inline void shrink(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = ctxt->input;
    OSTREL_ASSERT(windowSound(in));
    if (in->end - in->cur < 2 * kInputChunk && in->cur - in->base > 2 * kInputChunk &&
        pulls(ctxt))
        parserShrink(ctxt);
}

// The current character: the ASCII case is one comparison.
inline int currentChar(xmlParserCtxtPtr ctxt, int *len) {
    unsigned c = *ctxt->input->cur;
    if (c - 0x20u < 0x60u) {
        *len = 1;
        return static_cast<int>(c);
    }
    return xmlCurrentChar(ctxt, len);
}

// Advances over a character of length len that currentChar returned,
// counting lines and columns.
inline void nextCharLen(xmlParserCtxtPtr ctxt, int c, int len) {
    xmlParserInputPtr in = ctxt->input;
    if (c == '\n') {
        in->line++;
        in->column = 1;
    } else {
        bumpColumn(in);
    }
    in->cur += len;
}

// Skips n ASCII bytes known not to hold a line feed.
inline void skipBytes(xmlParserCtxtPtr ctxt, int n) {
    OSTREL_ASSERT(n >= 0 && ctxt->input->end - ctxt->input->cur >= n);
    ctxt->input->cur += n;
    advanceColumn(ctxt->input, n);
    if (*ctxt->input->cur == 0) xmlParserInputGrow(ctxt->input, kInputChunk);
}

// The cursor's position as bytes consumed from the start of the input:
// unlike a pointer, it survives the window moving or shrinking.
inline unsigned long cursorPos(const xmlParserInput *in) {
    return in->consumed + static_cast<unsigned long>(in->cur - in->base);
}

// A mark of the cursor for the grammar's progress checks: the same mark
// again means no byte was consumed.  The window is shrunk only by the
// grammar itself, which adds what it dropped to `consumed`, so a pointer
// and that count together tell a shrunk window from a stalled cursor.
struct CursorMark {
    const xmlChar *cur;
    unsigned long consumed;
    explicit CursorMark(const xmlParserInput *in) : cur(in->cur), consumed(in->consumed) {}
    bool same(const xmlParserInput *in) const { return in->cur == cur && in->consumed == consumed; }
};

// The UTF-8 error of the cursor: dump of the four bytes at the cursor (or
// the short message when fewer remain), then Latin-1 for the rest.
void encodingErrorAtCursor(xmlParserCtxtPtr ctxt, bool withDump);

// xmlSkipBlankChars; mayShrink false keeps the text behind the cursor,
// for callers that hold spans of the window (a start tag's values).
int skipBlankRun(xmlParserCtxtPtr ctxt, bool mayShrink);
// Called now and then during a long run of blanks (run of them so far):
// false when the run passed the look-up limit and the parser halted;
// otherwise, with mayShrink, drops the text behind the cursor.
bool blankCheckpoint(xmlParserCtxtPtr ctxt, size_t run, bool mayShrink);

// Skips blanks: xmlSkipBlankChars with its two commonest outcomes, no
// blank and a single space before a non-blank, decided inline.
// mayShrink as for skipBlankRun.
inline int skipBlanks(xmlParserCtxtPtr ctxt, bool mayShrink = true) {
    xmlParserInputPtr in = ctxt->input;
    unsigned c = in->cur[0];
    if (c > 0x20) return 0;
    if (c == 0x20 && in->cur[1] > 0x20 && !isEof(ctxt)) {
        in->cur++;
        bumpColumn(in);
        return 1;
    }
    return skipBlankRun(ctxt, mayShrink);
}
// The same inside a start tag, whose values may be spans of the window.
inline int skipBlanksInTag(xmlParserCtxtPtr ctxt) { return skipBlanks(ctxt, false); }

// Whether the n bytes at p equal those of s (both readable for n bytes).
// Names are short: up to 16 bytes compare as two overlapping word pairs.
inline bool sameBytes(const xmlChar *p, const xmlChar *s, size_t n) {
    auto load = [](const xmlChar *q, auto v) {
        std::memcpy(&v, q, sizeof v);
        return v;
    };
    if (n >= 8 && n <= 16)
        return ((load(p, uint64_t{}) ^ load(s, uint64_t{})) |
                (load(p + n - 8, uint64_t{}) ^ load(s + n - 8, uint64_t{}))) == 0;
    if (n >= 4 && n < 8)
        return ((load(p, uint32_t{}) ^ load(s, uint32_t{})) |
                (load(p + n - 4, uint32_t{}) ^ load(s + n - 4, uint32_t{}))) == 0;
    if (n < 4) {
        for (size_t i = 0; i < n; i++)
            if (p[i] != s[i]) return false;
        return true;
    }
    return std::memcmp(p, s, n) == 0;
}
// The same for n bytes at p inside the window.
inline bool windowHas(const xmlParserInput *in, const xmlChar *p, const xmlChar *s, size_t n) {
    return static_cast<size_t>(in->end - p) >= n && sameBytes(p, s, n);
}

// --- window scanners -------------------------------------------------------

namespace detail {
// Bytes that character data carries through unchanged: tab, line feed and
// 0x20..0x7F other than '<', '&' and ']'.
inline constexpr std::array<bool, 256> kPlainText = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; c++) t[c] = c != '<' && c != '&' && c != ']';
    t[0x9] = t[0xA] = true;
    return t;
}();
}  // namespace detail

inline bool isPlainTextByte(unsigned c) { return detail::kPlainText[c & 0xFF]; }

namespace detail {
// Adds the line feeds of a block's mask (bit i for p[i]) and notes the
// last.  Blocks hold few line feeds, and the baseline x86-64 target has no
// population-count instruction, so clearing bits beats a library call.
inline void countLines(const xmlChar *p, unsigned mask, int *lines, const xmlChar **lastLf) {
    *lastLf = p + (31 - std::countl_zero(mask));
    do {
        ++*lines;
        mask &= mask - 1;
    } while (mask);
}
}  // namespace detail

// A run of plain text bytes (see kPlainText) from p, never beyond end.
// Returns the first byte that is not plain (or end); adds the line feeds
// of the run to *lines and leaves the last one in *lastLf (untouched when
// the run has none).  Sixteen bytes at a time where the window allows.
// With Copy, the run is also copied to dst, which must have room for the
// run rounded up to whole 16-byte blocks.
template <bool Copy = false>
inline const xmlChar *scanTextRun(const xmlChar *p, const xmlChar *end, int *lines,
                                  const xmlChar **lastLf, xmlChar *dst = nullptr) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8(0x20), tab = _mm_set1_epi8(0x9), lf = _mm_set1_epi8(0xA);
    const __m128i lt1 = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), rb = _mm_set1_epi8(']');
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if constexpr (Copy) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
            dst += 16;
        }
        __m128i isLf = _mm_cmpeq_epi8(v, lf);
        // Signed compare: bytes of 0x80 and more count as controls too.
        __m128i ctl = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), isLf),
                                       _mm_cmplt_epi8(v, lt));
        __m128i stop = _mm_or_si128(
            ctl, _mm_or_si128(_mm_cmpeq_epi8(v, lt1),
                              _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, rb))));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(stop));
        unsigned l = static_cast<unsigned>(_mm_movemask_epi8(isLf));
        if (m) {
            unsigned first = static_cast<unsigned>(std::countr_zero(m));
            l &= (1u << first) - 1;
            if (l) detail::countLines(p, l, lines, lastLf);
            return p + first;
        }
        if (l) detail::countLines(p, l, lines, lastLf);
        p += 16;
    }
#endif
    while (p < end && isPlainTextByte(*p)) {
        if (*p == 0xA) {
            ++*lines;
            *lastLf = p;
        }
        if constexpr (Copy) *dst++ = *p;
        p++;
    }
    return p;
}

}  // namespace ostrel
