// The cursor's fast paths and the window rules, inline for the grammar.
//
// The grammar reads the window of the current input directly: CUR is the
// byte at the cursor and the byte at end is always 0, so a scan stops at the
// end without a bound check.  grow() is called only when fewer than
// kInputChunk bytes remain, so every construct of ordinary size can be
// scanned with raw byte comparisons.
#pragma once

#include <ostrel/parser.h>

#include <cstddef>

namespace ostrel {

inline constexpr int kInputChunk = 250;
inline constexpr int kKeepBehind = 80;
inline constexpr ptrdiff_t kMaxLookup = 10000000;
inline constexpr size_t kDictLimit = 10000000;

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

// The slow parts of the window rules.
void parserGrow(xmlParserCtxtPtr ctxt);
void parserShrink(xmlParserCtxtPtr ctxt);

// Whether the window rules apply: a push parser feeds its document input
// itself, but inputs pulled on its behalf (parameter entities, external
// entities) read from their sources as usual.
inline bool pulls(const xmlParserCtxt *ctxt) {
    return !ctxt->progressive || ctxt->inputCount > 1;
}

// GROW: before a construct, make sure kInputChunk bytes are visible.
inline void grow(xmlParserCtxtPtr ctxt) {
    if (pulls(ctxt) && ctxt->input->end - ctxt->input->cur < kInputChunk) parserGrow(ctxt);
}
// SHRINK: keep the window bounded on long inputs.
inline void shrink(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = ctxt->input;
    if (pulls(ctxt) && in->cur - in->base > 2 * kInputChunk &&
        in->end - in->cur < 2 * kInputChunk)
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
        in->column++;
    }
    in->cur += len;
}

// Skips n ASCII bytes known not to hold a line feed.
inline void skipBytes(xmlParserCtxtPtr ctxt, int n) {
    ctxt->input->cur += n;
    ctxt->input->column += n;
    if (*ctxt->input->cur == 0) xmlParserInputGrow(ctxt->input, kInputChunk);
}

inline bool isBlankByte(unsigned c) { return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD; }

// The UTF-8 error of the cursor: dump of the four bytes at the cursor (or
// the short message when fewer remain), then Latin-1 for the rest.
void encodingErrorAtCursor(xmlParserCtxtPtr ctxt, bool withDump);

}  // namespace ostrel
