// The push parser: the document arrives in chunks, and a state machine
// starts a construct only once all of it is buffered, so the pull grammar
// runs unchanged on complete constructs.
//
// Every wait is a search that resumes where the previous one stopped:
// pushCheckIndex holds the absolute input position reached (consumed bytes
// plus the window offset, so shrinking the window does not invalidate it)
// and, in its top byte, the scanner's mode (inside quotes, a comment or a
// PI).  Feeding a document one byte at a time therefore looks at each byte
// a bounded number of times.
#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/encoding.h>
#include <ostrel/io.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>

#include <array>
#include <bit>
#include <cstring>

#include "core/util.hpp"
#include "core/error.hpp"
#include "parser/parser_dtd.hpp"
#include "parser/parser_entry.hpp"
#include "parser/parser_internal.hpp"
#include "text/buf.hpp"
#include "text/chars.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace ostrel;

namespace {

constexpr ptrdiff_t kTextWait = 300;     // text waits for '<' below this
constexpr ptrdiff_t kCdataPiece = 300;   // an unfinished CDATA goes out in pieces
constexpr ptrdiff_t kShrinkBehind = 4096;
constexpr int kModeShift = 56;
constexpr long kPosMask = (1L << kModeShift) - 1;

enum ScanMode : long { kPlain = 0, kDquote = 1, kSquote = 2, kComment = 3, kPi = 4 };

const xmlChar *kXmlNs = reinterpret_cast<const xmlChar *>("http://www.w3.org/XML/1998/namespace");

unsigned long absPos(xmlParserInputPtr in, const xmlChar *p) {
    return in->consumed + static_cast<unsigned long>(p - in->base);
}

// Where a resumed search starts, and in which mode.
const xmlChar *resumePoint(xmlParserCtxtPtr ctxt, long *mode) {
    xmlParserInputPtr in = ctxt->input;
    long saved = ctxt->pushCheckIndex;
    *mode = kPlain;
    if (saved <= 0) return in->cur;
    unsigned long pos = static_cast<unsigned long>(saved & kPosMask);
    unsigned long cur = absPos(in, in->cur);
    if (pos <= cur) return in->cur;
    *mode = saved >> kModeShift;
    return in->base + (pos - in->consumed);
}

void remember(xmlParserCtxtPtr ctxt, const xmlChar *p, long mode) {
    ctxt->pushCheckIndex = static_cast<long>(absPos(ctxt->input, p)) | (mode << kModeShift);
}

// Searches the buffered text from `from` (at least) for seq (1 to 3
// bytes); the offset of the match from the cursor, or -1.  The length is a
// constant of each call site, so the comparison is inlined.
template <size_t N>
ptrdiff_t lookFor(xmlParserCtxtPtr ctxt, const xmlChar *from, const char (&seq)[N]) {
    constexpr size_t n = N - 1;
    static_assert(n >= 1 && n <= 3);
    xmlParserInputPtr in = ctxt->input;
    long mode;
    const xmlChar *p = ctxt->pushCheckIndex > 0 ? resumePoint(ctxt, &mode) : in->cur;
    if (p < from) p = from;
    const xmlChar *last = in->end - n;  // last start where seq fits
    while (p <= last) {
        auto *hit = static_cast<const xmlChar *>(
            std::memchr(p, seq[0], static_cast<size_t>(last - p) + 1));
        if (!hit) break;
        if (n == 1 || std::memcmp(hit + 1, seq + 1, n - 1) == 0) {
            ctxt->pushCheckIndex = 0;
            return hit - in->cur;
        }
        p = hit + 1;
    }
    const xmlChar *stop = in->end - (n - 1);
    remember(ctxt, stop > from ? stop : from, kPlain);
    return -1;
}

// The end of the buffered text that a text run may read before more
// input arrives: a chunk may end inside a multi-byte character, between a
// carriage return and its line feed, or inside "]]>" (an error in text),
// and what each means is decided by the bytes still to come.
const xmlChar *completeTextEnd(xmlParserCtxtPtr ctxt, xmlParserInputPtr in) {
    const xmlChar *e = in->end;
    if (ctxt->inputCharset == 1) {
        const xmlChar *p = e;
        int tail = 0;
        while (p > in->cur && tail < 3 && (p[-1] & 0xC0) == 0x80) p--, tail++;
        if (p > in->cur && p[-1] >= 0xC0) {
            unsigned lead = p[-1];
            int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (tail + 1 < need) e = p - 1;
        }
    }
    if (e > in->cur && e[-1] == '\r') e--;
    for (int i = 0; i < 2 && e > in->cur && e[-1] == ']'; i++) e--;
    return e;
}

// Shows a grammar call only the window up to `end` (ended by a 0 byte, as
// every window is), and gives back the rest when it returns.
class WindowClip {
public:
    WindowClip(xmlParserInputPtr in, const xmlChar *end)
        : in_(in), end_(in->end), at_(const_cast<xmlChar *>(end)), saved_(*end) {
        *at_ = 0;
        in_->end = at_;
    }
    ~WindowClip() {
        *at_ = saved_;
        in_->end = end_;
    }
    WindowClip(const WindowClip &) = delete;
    WindowClip &operator=(const WindowClip &) = delete;

private:
    xmlParserInputPtr in_;
    const xmlChar *end_;
    xmlChar *at_;
    xmlChar saved_;
};

// Bytes at which the start tag scan stops outside quotes.
constexpr std::array<bool, 256> kTagStops = [] {
    std::array<bool, 256> t{};
    t['"'] = t['\''] = t['>'] = t['['] = true;
    return t;
}();

#if defined(__SSE2__)
// Bit i set when byte i of the 16 at p is one of a, b, c, d.
inline unsigned matchMask(const xmlChar *p, __m128i a, __m128i b, __m128i c, __m128i d) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, c), _mm_cmpeq_epi8(v, d)));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// The first byte of [p, end) the start tag scan stops at outside quotes
// (see kTagStops), or end.  Sixteen bytes at a time where the window
// allows: tags are short, so most end within the first block.
inline const xmlChar *nextTagStop(const xmlChar *p, const xmlChar *end) {
#if defined(__SSE2__)
    const __m128i gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"');
    const __m128i sq = _mm_set1_epi8('\''), lb = _mm_set1_epi8('[');
    for (; end - p >= 16; p += 16)
        if (unsigned m = matchMask(p, gt, dq, sq, lb)) return p + std::countr_zero(m);
#endif
    while (p < end && !kTagStops[*p]) p++;
    return p;
}

// The first q of [p, end), or end: the closing quote of a value.
inline const xmlChar *nextByte(const xmlChar *p, const xmlChar *end, xmlChar q) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(static_cast<char>(q));
    for (; end - p >= 16; p += 16)
        if (unsigned m = matchMask(p, v, v, v, v)) return p + std::countr_zero(m);
#endif
    while (p < end && *p != q) p++;
    return p;
}

// The '>' ending a start tag or a DOCTYPE head, outside quotes; with
// stopAtBracket a '[' outside quotes also ends the DOCTYPE head.  A tag
// still open at the end of the window resumes where this scan stopped.
bool tagComplete(xmlParserCtxtPtr ctxt, bool stopAtBracket) {
    xmlParserInputPtr in = ctxt->input;
    long mode = kPlain;
    const xmlChar *p = ctxt->pushCheckIndex > 0 ? resumePoint(ctxt, &mode) : in->cur;
    const xmlChar *end = in->end;
    if (mode != kDquote && mode != kSquote) mode = kPlain;
    while (p < end) {
        if (mode != kPlain) {
            p = nextByte(p, end, mode == kDquote ? '"' : '\'');
            if (p == end) break;
            p++;
            mode = kPlain;
            continue;
        }
        p = nextTagStop(p, end);
        if (p == end) break;
        unsigned c = *p++;
        if (c == '"') {
            mode = kDquote;
        } else if (c == '\'') {
            mode = kSquote;
        } else if (c == '>' || stopAtBracket) {
            ctxt->pushCheckIndex = 0;
            return true;
        }
    }
    remember(ctxt, p, mode);
    return false;
}

// The end of the internal subset: ']' S? '>' outside literals, comments
// and PIs.
bool subsetComplete(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = ctxt->input;
    long mode;
    const xmlChar *p = resumePoint(ctxt, &mode);
    if (p == in->cur && *p == '[') p++;
    for (; p < in->end; p++) {
        unsigned c = *p;
        switch (mode) {
            case kDquote:
                if (c == '"') mode = kPlain;
                continue;
            case kSquote:
                if (c == '\'') mode = kPlain;
                continue;
            case kComment:
                if (c == '-' && p + 2 < in->end && p[1] == '-' && p[2] == '>') {
                    p += 2;
                    mode = kPlain;
                } else if (c == '-' && p + 2 >= in->end) {
                    goto wait;
                }
                continue;
            case kPi:
                if (c == '?' && p + 1 < in->end && p[1] == '>') {
                    p++;
                    mode = kPlain;
                } else if (c == '?' && p + 1 >= in->end) {
                    goto wait;
                }
                continue;
            default:
                break;
        }
        if (c == '"') {
            mode = kDquote;
        } else if (c == '\'') {
            mode = kSquote;
        } else if (c == '<') {
            if (p + 3 >= in->end) goto wait;
            if (p[1] == '!' && p[2] == '-' && p[3] == '-') {
                mode = kComment;
                p += 3;
            } else if (p[1] == '?') {
                mode = kPi;
                p++;
            }
        } else if (c == ']') {
            const xmlChar *q = p + 1;
            while (q < in->end && isBlankByte(*q)) q++;
            if (q >= in->end) goto wait;
            if (*q == '>') {
                ctxt->pushCheckIndex = 0;
                return true;
            }
        }
    }
wait:
    remember(ctxt, p, mode);
    return false;
}

// Whether undecoded bytes wait in a converting input (a character cut by
// the end of a chunk).  UTF-8 input has no encoder and a converting input
// decodes each chunk as it lands, so the parse loop mostly skips the
// decoding step without a call.
inline bool rawPending(xmlParserInputPtr in) {
    return in->buffer && in->buffer->encoder && in->buffer->raw && in->buffer->raw->used != 0;
}

// Decodes raw bytes a converting stream holds after the first line.
int convertPending(xmlParserCtxtPtr ctxt, int flush) {
    xmlParserInputPtr in = ctxt->input;
    xmlParserInputBufferPtr buf = in ? in->buffer : nullptr;
    if (!buf || !buf->encoder || !buf->raw || xmlBufUse(buf->raw) == 0) return 0;
    size_t offset = static_cast<size_t>(in->cur - in->base);
    size_t before = xmlBufUse(buf->raw);
    int n = xmlCharEncInput(buf, flush);
    if (n >= 0) buf->rawConsumed += before - xmlBufUse(buf->raw);
    in->base = xmlBufContent(buf->buffer);
    in->cur = in->base + offset;
    in->end = in->base + xmlBufUse(buf->buffer);
    return n;
}

int appendChunk(xmlParserCtxtPtr ctxt, const char *chunk, int size) {
    xmlParserInputPtr in = ctxt->input;
    size_t offset = static_cast<size_t>(in->cur - in->base);
    int r = xmlParserInputBufferPush(in->buffer, size, chunk);
    const xmlChar *content = xmlBufContent(in->buffer->buffer);
    if (!content) {
        // A buffer in its error state has no content: leave an empty
        // window behind (the caller halts the parser).
        static const xmlChar kEmpty[1] = {0};
        in->base = in->cur = in->end = kEmpty;
        return -1;
    }
    in->base = content;
    in->cur = in->base + offset;
    in->end = in->base + xmlBufUse(in->buffer->buffer);
    return r < 0 ? -1 : 0;
}

// An append failure halts the parser for good (-1 from then on).
bool appendOrHalt(xmlParserCtxtPtr ctxt, const char *chunk, int size) {
    if (appendChunk(ctxt, chunk, size) == 0) return true;
    xmlErrMemory(ctxt, nullptr);
    ctxt->lastErrorCode = -1;
    // Input that could not be taken (a conversion error as much as a
    // failed allocation) leaves the document unfinished.
    ctxt->wellFormed = 0;
    haltParser(ctxt);
    return false;
}

// The end of a document that was begun is reported once, as the pull
// parser reports it whether or not the document was well-formed
// (endReported: 0 not begun, 1 begun, 2 ended).
void endDocument(xmlParserCtxtPtr ctxt) {
    if (ctxt->endReported != 1) return;
    ctxt->endReported = 2;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (sax && sax->endDocument) sax->endDocument(ctxt->userData);
}

void haltWithEnd(xmlParserCtxtPtr ctxt) {
    haltParser(ctxt);
    endDocument(ctxt);
}

void locator(xmlParserCtxtPtr ctxt) {
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (sax && sax->setDocumentLocator)
        sax->setDocumentLocator(ctxt->userData, __xmlDefaultSAXLocator());
}

// Valid UTF-8 XML characters at the start of s[0, n): the length of the
// valid prefix; *bad when an invalid byte (not a cut sequence) was met.
ptrdiff_t validCdata(const xmlChar *s, ptrdiff_t n, bool complete, bool *bad) {
    *bad = false;
    ptrdiff_t i = 0;
    while (i < n) {
        unsigned c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) break;
            i++;
            continue;
        }
        int len = utf8CharLen<false>(s + i, s + n);
        if (len == 0) {
            // A sound lead byte whose sequence the span cuts waits for more.
            ptrdiff_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (!complete && c >= 0xC2 && c <= 0xF4 && i + need > n) return i;
            break;
        }
        i += len;
    }
    if (i < n) *bad = true;
    return i;
}

// Skips n bytes of already checked text, counting lines.
void skipCounting(xmlParserCtxtPtr ctxt, ptrdiff_t n) {
    xmlParserInputPtr in = ctxt->input;
    for (ptrdiff_t i = 0; i < n; i++) {
        if (in->cur[i] == '\n' || (in->cur[i] == '\r' && in->cur[i + 1] != '\n')) {
            in->line++;
            in->column = 1;
        } else {
            bumpColumn(in);
        }
    }
    in->cur += n;
}

// Delivers a piece of a CDATA section straight from the window, with its
// line ends as the cursor reads them: CR LF and a lone CR become LF.
void deliverCdata(xmlParserCtxtPtr ctxt, const xmlChar *s, int len) {
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (!saxOn(ctxt)) return;
    auto send = [&](const xmlChar *p, int n) {
        if (sax->cdataBlock)
            sax->cdataBlock(ctxt->userData, p, n);
        else if (sax->characters)
            sax->characters(ctxt->userData, p, n);
    };
    if (len <= 0 || !std::memchr(s, '\r', static_cast<size_t>(len))) {
        send(s, len);
        return;
    }
    auto *copy = static_cast<xmlChar *>(xmlMallocAtomic(static_cast<size_t>(len) + 1));
    if (!copy) {
        xmlErrMemory(ctxt, nullptr);
        haltParser(ctxt);
        return;
    }
    int n = 0;
    for (int i = 0; i < len; i++) {
        if (s[i] == '\r') {
            copy[n++] = '\n';
            if (i + 1 < len && s[i + 1] == '\n') i++;
        } else {
            copy[n++] = s[i];
        }
    }
    copy[n] = 0;
    send(copy, n);
    xmlFree(copy);
}

void subsetDone(xmlParserCtxtPtr ctxt) {
    ctxt->inSubset = 2;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (saxOn(ctxt) && sax->externalSubset)
        sax->externalSubset(ctxt->userData, ctxt->internalSubsetName, ctxt->externalSubsetPublicId,
                            ctxt->externalSubsetSystemId);
    ctxt->inSubset = 0;
    ctxt->pushCheckIndex = 0;
    dropCdataAttrTypes(ctxt);
    if (!isEof(ctxt)) ctxt->state = XML_PARSER_PROLOG;
}

bool internNames(xmlParserCtxtPtr ctxt) {
    ctxt->nameXml = xmlDictLookup(ctxt->dict, ux("xml"), 3);
    ctxt->nameXmlns = xmlDictLookup(ctxt->dict, ux("xmlns"), 5);
    ctxt->namespaceXml = xmlDictLookup(ctxt->dict, kXmlNs, 36);
    if (ctxt->nameXml && ctxt->nameXmlns && ctxt->namespaceXml) return true;
    xmlErrMemory(ctxt, nullptr);
    haltParser(ctxt);
    return false;
}

enum class Step { kGo, kWait };

// State 0: the XML declaration (or its absence) and startDocument.
Step startState(xmlParserCtxtPtr ctxt, ptrdiff_t avail, bool terminate) {
    xmlParserInputPtr in = ctxt->input;
    if (ctxt->inputCharset == 0) {
        if (avail < 4 && !terminate) return Step::kWait;
        ctxt->inputCharset = 1;
        if (avail >= 4) {
            xmlCharEncoding enc = xmlDetectCharEncoding(in->cur, 4);
            if (enc != XML_CHAR_ENCODING_NONE) xmlSwitchEncoding(ctxt, enc);
        }
        return Step::kGo;
    }
    if (avail < 2 && !terminate) return Step::kWait;
    if (!internNames(ctxt)) return Step::kWait;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (avail == 0 || CUR(ctxt) == 0) {
        locator(ctxt);
        xmlFatalErrCode(ctxt, XML_ERR_DOCUMENT_EMPTY, nullptr);
        haltWithEnd(ctxt);
        return Step::kWait;
    }
    if (CUR(ctxt) == '<' && NXT(ctxt, 1) == '?') {
        if (!terminate && (avail < 5 || lookFor(ctxt, in->cur + 2, "?>") < 0)) return Step::kWait;
        locator(ctxt);
        if (CMPN(ctxt, "<?xml", 5) && isBlankByte(NXT(ctxt, 5))) {
            xmlParseXMLDecl(ctxt);
            if (ctxt->lastErrorCode == XML_ERR_UNSUPPORTED_ENCODING) {
                haltParser(ctxt);
                return Step::kWait;
            }
            ctxt->standalone = ctxt->input->standalone;
        }
    } else {
        locator(ctxt);
    }
    if (!ctxt->xmlVersion) {
        ctxt->xmlVersion = dupStr(ux("1.0"));
        if (!ctxt->xmlVersion) {
            xmlErrMemory(ctxt, nullptr);
            haltParser(ctxt);
            return Step::kWait;
        }
    }
    ctxt->endReported = 1;
    if (saxOn(ctxt) && sax->startDocument) sax->startDocument(ctxt->userData);
    if (!isEof(ctxt)) ctxt->state = XML_PARSER_MISC;
    return Step::kGo;
}

// States 1, 4 and 14: comments, PIs, blanks, the DOCTYPE (state 1).
Step miscState(xmlParserCtxtPtr ctxt, bool terminate) {
    xmlSkipBlankChars(ctxt);
    xmlParserInputPtr in = ctxt->input;
    ptrdiff_t avail = in->end - in->cur;
    if (avail < 2 && !terminate) return Step::kWait;
    if (avail == 0) return Step::kWait;
    xmlParserInputState st = ctxt->state;
    if (CUR(ctxt) == '<' && NXT(ctxt, 1) == '?') {
        if (!terminate && lookFor(ctxt, in->cur + 2, "?>") < 0) {
            ctxt->progressive = 2;
            return Step::kWait;
        }
        xmlParsePI(ctxt);
        ctxt->progressive = 1;
        return Step::kGo;
    }
    if (avail >= 4 && CMPN(ctxt, "<!--", 4)) {
        if (!terminate && lookFor(ctxt, in->cur + 4, "-->") < 0) {
            ctxt->progressive = 5;
            return Step::kWait;
        }
        xmlParseComment(ctxt);
        ctxt->progressive = 1;
        return Step::kGo;
    }
    if (st == XML_PARSER_MISC && avail >= 9 && CMPN(ctxt, "<!DOCTYPE", 9)) {
        if (!terminate && !tagComplete(ctxt, true)) {
            ctxt->progressive = 3;
            return Step::kWait;
        }
        ctxt->progressive = 1;
        ctxt->pushCheckIndex = 0;
        ctxt->inSubset = 1;
        parseDocTypeDecl(ctxt);
        if (isEof(ctxt)) return Step::kWait;
        if (CUR(ctxt) == '[') {
            ctxt->state = XML_PARSER_DTD;
        } else {
            subsetDone(ctxt);
        }
        return Step::kGo;
    }
    if (CUR(ctxt) == '<' && NXT(ctxt, 1) == '!' &&
        avail < (st == XML_PARSER_MISC ? 9 : 4) && !terminate)
        return Step::kWait;
    if (st == XML_PARSER_EPILOG) {
        xmlFatalErrCode(ctxt, XML_ERR_DOCUMENT_END, nullptr);
        haltWithEnd(ctxt);
        return Step::kWait;
    }
    ctxt->state = XML_PARSER_START_TAG;
    ctxt->progressive = 1;
    return Step::kGo;
}

// State 6: a whole start tag.
Step startTagState(xmlParserCtxtPtr ctxt, ptrdiff_t avail, bool terminate) {
    if (avail < 2 && ctxt->inputCount == 1 && !terminate) return Step::kWait;
    if (CUR(ctxt) != '<') {
        xmlFatalErrText(ctxt, XML_ERR_DOCUMENT_EMPTY, "Start tag expected, '<' not found\n");
        haltWithEnd(ctxt);
        return Step::kWait;
    }
    if (!terminate && !tagComplete(ctxt, false)) return Step::kWait;
    int depth = ctxt->nameCount;
    int r = parseElementStart(ctxt);
    if (isEof(ctxt)) return Step::kWait;
    ctxt->progressive = 1;
    if (r < 0 && depth == 0) {
        // A root that does not parse leaves the rest for the epilogue's
        // report, as the pull driver does.
        ctxt->state = XML_PARSER_EPILOG;
        return Step::kGo;
    }
    ctxt->state = ctxt->nameCount > 0 ? XML_PARSER_CONTENT : XML_PARSER_EPILOG;
    return Step::kGo;
}

Step endTagState(xmlParserCtxtPtr ctxt, ptrdiff_t avail, bool terminate);

// Whether a tag met in content is taken in the same step rather than on
// the next turn of the parse loop.  The turn would change nothing unless
// undecoded bytes wait (it decodes them, which may make more text
// available), so skipping it is only a shortcut.
inline bool direct(xmlParserInputPtr in) { return !rawPending(in); }

// State 7: one construct of element content.
Step contentState(xmlParserCtxtPtr ctxt, ptrdiff_t avail, bool terminate) {
    xmlParserInputPtr in = ctxt->input;
    if (avail < 2 && ctxt->inputCount == 1 && !terminate) return Step::kWait;
    CursorMark before(in);
    int inputId = in->id;
    unsigned c = CUR(ctxt);
    if (c == '<') {
        unsigned n = NXT(ctxt, 1);
        if (n == '/') {
            ctxt->state = XML_PARSER_END_TAG;
            return direct(in) ? endTagState(ctxt, avail, terminate) : Step::kGo;
        }
        if (n == '?') {
            if (!terminate && lookFor(ctxt, in->cur + 2, "?>") < 0) {
                ctxt->progressive = 2;
                return Step::kWait;
            }
            xmlParsePI(ctxt);
            ctxt->progressive = 1;
        } else if (n == '!') {
            if (avail < 9 && !terminate) return Step::kWait;
            if (CMPN(ctxt, "<!--", 4)) {
                if (!terminate && lookFor(ctxt, in->cur + 4, "-->") < 0) {
                    ctxt->progressive = 5;
                    return Step::kWait;
                }
                xmlParseComment(ctxt);
                ctxt->state = XML_PARSER_CONTENT;
                ctxt->progressive = 1;
            } else if (CMPN(ctxt, "<![CDATA[", 9)) {
                if (lookFor(ctxt, in->cur + 9, "]]>") >= 0) {
                    // The whole section is here: the pull grammar takes it.
                    xmlParseCDSect(ctxt);
                    return Step::kGo;
                }
                if (!terminate && avail - 9 < kCdataPiece + 2) return Step::kWait;
                skipBytes(ctxt, 9);
                ctxt->pushCheckIndex = 0;
                ctxt->state = XML_PARSER_CDATA_SECTION;
                return Step::kGo;
            } else {
                skipBytes(ctxt, 1);
                xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "StartTag: invalid element name\n");
            }
        } else {
            ctxt->state = XML_PARSER_START_TAG;
            return direct(in) ? startTagState(ctxt, avail, terminate) : Step::kGo;
        }
    } else if (c == '&') {
        if (!terminate && lookFor(ctxt, in->cur + 1, ";") < 0) return Step::kWait;
        parseReference(ctxt);
    } else {
        if (!terminate && ctxt->inputCount == 1 && avail < kTextWait &&
            lookFor(ctxt, in->cur, "<") < 0)
            return Step::kWait;
        ctxt->pushCheckIndex = 0;
        if (terminate || ctxt->inputCount != 1) {
            xmlParseCharData(ctxt, 0);
        } else {
            // Only the text whose characters are complete: the rest waits
            // for the next chunk.
            const xmlChar *e = completeTextEnd(ctxt, in);
            if (e == in->cur) return Step::kWait;
            WindowClip clip(in, e);
            xmlParseCharData(ctxt, 0);
        }
    }
    if (!isEof(ctxt) && ctxt->input == in && before.same(in) && in->id == inputId) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "detected an error in element content\n");
        haltParser(ctxt);
        return Step::kWait;
    }
    return Step::kGo;
}

// State 8: a CDATA section whose end has not arrived, in pieces.
Step cdataState(xmlParserCtxtPtr ctxt, ptrdiff_t avail, bool terminate) {
    xmlParserInputPtr in = ctxt->input;
    ptrdiff_t end = lookFor(ctxt, in->cur, "]]>");
    bool bad;
    if (end >= 0) {
        ptrdiff_t ok = validCdata(in->cur, end, true, &bad);
        if (bad) {
            in->cur += ok;
            encodingErrorAtCursor(ctxt, true);
            return Step::kWait;
        }
        if (end > 0 || std::memcmp(in->cur - 9, "<![CDATA[", 9) == 0)
            deliverCdata(ctxt, in->cur, static_cast<int>(end));
        if (isEof(ctxt)) return Step::kWait;
        skipCounting(ctxt, end + 3);
        ctxt->pushCheckIndex = 0;
        ctxt->state = XML_PARSER_CONTENT;
        return Step::kGo;
    }
    if (avail < kCdataPiece + 2) return Step::kWait;
    (void)terminate;
    ptrdiff_t ok = validCdata(in->cur, kCdataPiece, false, &bad);
    // A carriage return at the end of the piece waits for what follows it.
    if (!bad && ok > 1 && in->cur[ok - 1] == '\r') ok--;
    if (bad) {
        in->cur += ok;
        encodingErrorAtCursor(ctxt, true);
        return Step::kWait;
    }
    deliverCdata(ctxt, in->cur, static_cast<int>(ok));
    if (isEof(ctxt)) return Step::kWait;
    skipCounting(ctxt, ok);
    ctxt->pushCheckIndex = 0;
    return Step::kGo;
}

Step endTagState(xmlParserCtxtPtr ctxt, ptrdiff_t avail, bool terminate) {
    if (avail < 2 && !terminate) return Step::kWait;
    // An end tag is short: look for its '>' in line unless a search is
    // already under way (then it resumes where it stopped).
    xmlParserInputPtr in = ctxt->input;
    if (!terminate && (ctxt->pushCheckIndex > 0 || nextByte(in->cur + 2, in->end, '>') == in->end) &&
        lookFor(ctxt, in->cur + 2, ">") < 0)
        return Step::kWait;
    parseElementEnd(ctxt);
    if (isEof(ctxt)) return Step::kWait;
    ctxt->state = ctxt->nameCount > 0 ? XML_PARSER_CONTENT : XML_PARSER_EPILOG;
    return Step::kGo;
}

void internalState(xmlParserCtxtPtr ctxt, const char *text, xmlParserInputState next) {
    (*__xmlGenericError())(*__xmlGenericErrorContext(), "%s", text);
    ctxt->state = next;
}

// One parse pass over what is buffered.
void parsePass(xmlParserCtxtPtr ctxt, bool terminate) {
    if (!ctxt->input) return;
    CallScope scope(ctxt);
    xmlParserInputPtr in = ctxt->input;
    while (!isEof(ctxt) && !(ctxt->lastErrorCode != 0 && ctxt->saxDisabled == 1)) {
        in = ctxt->input;
        if (!in) return;
        if (ctxt->state != XML_PARSER_START && rawPending(in)) convertPending(ctxt, 0);
        ptrdiff_t avail = in->end - in->cur;
        if (avail < 1) return;
        Step s = Step::kWait;
        switch (ctxt->state) {
            case XML_PARSER_START:
                s = startState(ctxt, avail, terminate);
                break;
            case XML_PARSER_MISC:
            case XML_PARSER_PROLOG:
            case XML_PARSER_EPILOG:
                s = miscState(ctxt, terminate);
                break;
            case XML_PARSER_DTD:
                if (!terminate && !subsetComplete(ctxt)) return;
                ctxt->pushCheckIndex = 0;
                parseInternalSubset(ctxt);
                if (isEof(ctxt)) return;
                subsetDone(ctxt);
                s = Step::kGo;
                break;
            case XML_PARSER_START_TAG:
                s = startTagState(ctxt, avail, terminate);
                break;
            case XML_PARSER_CONTENT:
                s = contentState(ctxt, avail, terminate);
                break;
            case XML_PARSER_CDATA_SECTION:
                s = cdataState(ctxt, avail, terminate);
                break;
            case XML_PARSER_END_TAG:
                s = endTagState(ctxt, avail, terminate);
                break;
            case XML_PARSER_PI:
                internalState(ctxt, "PP: internal error, state == PI\n", XML_PARSER_CONTENT);
                s = Step::kGo;
                break;
            case XML_PARSER_COMMENT:
                internalState(ctxt, "PP: internal error, state == COMMENT\n", XML_PARSER_CONTENT);
                s = Step::kGo;
                break;
            case XML_PARSER_ENTITY_VALUE:
                internalState(ctxt, "PP: internal error, state == ENTITY_VALUE\n",
                              XML_PARSER_CONTENT);
                s = Step::kGo;
                break;
            case XML_PARSER_ATTRIBUTE_VALUE:
                internalState(ctxt, "PP: internal error, state == ATTRIBUTE_VALUE\n",
                              XML_PARSER_START_TAG);
                s = Step::kGo;
                break;
            case XML_PARSER_SYSTEM_LITERAL:
                internalState(ctxt, "PP: internal error, state == SYSTEM_LITERAL\n",
                              XML_PARSER_START_TAG);
                s = Step::kGo;
                break;
            case XML_PARSER_PUBLIC_LITERAL:
                internalState(ctxt, "PP: internal error, state == PUBLIC_LITERAL\n",
                              XML_PARSER_START_TAG);
                s = Step::kGo;
                break;
            case XML_PARSER_ENTITY_DECL:
                internalState(ctxt, "PP: internal error, state == ENTITY_DECL\n", XML_PARSER_DTD);
                s = Step::kGo;
                break;
            case XML_PARSER_IGNORE:
                internalState(ctxt, "PP: internal error, state == IGNORE", XML_PARSER_DTD);
                s = Step::kGo;
                break;
            default:
                return;
        }
        if (s == Step::kWait) return;
    }
}

// A new push input over an empty stream; the chunk appended.  0 or -1.
int openPushInput(xmlParserCtxtPtr ctxt, xmlParserInputBufferPtr buf, const char *filename) {
    xmlParserInputPtr in = xmlNewInputStream(ctxt);
    if (!in) {
        xmlFreeParserInputBuffer(buf);
        return -1;
    }
    if (filename) {
        in->filename = cs(xmlCanonicPath(ux(filename)));
        if (!in->filename) {
            xmlFreeParserInputBuffer(buf);
            xmlFreeInputStream(in);
            xmlErrMemory(ctxt, nullptr);
            return -1;
        }
    }
    in->buffer = buf;
    xmlBufResetInput(buf->buffer, in);
    if (inputPush(ctxt, in) < 0) {
        xmlFreeInputStream(in);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" {

xmlParserCtxtPtr xmlCreatePushParserCtxt(xmlSAXHandlerPtr sax, void *userData, const char *chunk,
                                         int size, const char *filename) {
    xmlInitParser();
    if (size < 0 || (size > 0 && !chunk)) return nullptr;
    xmlCharEncoding enc = XML_CHAR_ENCODING_NONE;
    if (chunk && size >= 4)
        enc = xmlDetectCharEncoding(reinterpret_cast<const unsigned char *>(chunk), size);
    xmlParserInputBufferPtr buf = xmlAllocParserInputBuffer(XML_CHAR_ENCODING_NONE);
    if (!buf) return nullptr;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        ostrel::xmlErrMemory(nullptr, "creating parser: out of memory\n");
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    ctxt->dictNames = 1;
    if (sax && installSaxCopy(ctxt, sax) < 0) {
        xmlFreeParserInputBuffer(buf);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    if (userData) ctxt->userData = userData;
    if (filename) ctxt->baseDirectory = xmlParserGetDirectory(filename);
    if (openPushInput(ctxt, buf, filename) < 0) {
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    ctxt->progressive = 1;
    if (chunk && size > 0) {
        if (appendChunk(ctxt, chunk, size) < 0) {
            xmlErrMemory(ctxt, nullptr);
            xmlFreeParserCtxt(ctxt);
            return nullptr;
        }
    } else {
        ctxt->inputCharset = 0;
    }
    if (enc != XML_CHAR_ENCODING_NONE) xmlSwitchEncoding(ctxt, enc);
    return ctxt;
}

static int parseChunk(xmlParserCtxtPtr ctxt, const char *chunk, int size, int terminate) {
    // A parse stopped by a fatal error still ends its document on the last
    // call, as a pull parse of the same bytes does.
    if (ctxt->lastErrorCode != 0 && ctxt->saxDisabled == 1) {
        if (terminate) endDocument(ctxt);
        return ctxt->lastErrorCode;
    }
    if (isEof(ctxt)) {
        if (terminate) endDocument(ctxt);
        return -1;
    }
    if (ctxt->state == XML_PARSER_START) detectSax2(ctxt);
    if (size < 0 || (size > 0 && !chunk)) size = 0;
    ctxt->progressive = ctxt->progressive ? ctxt->progressive : 1;

    // A final carriage return waits for the next chunk, so that a CR LF
    // pair split between chunks is seen whole.
    bool heldCR = false;
    if (!terminate && size > 0 && chunk[size - 1] == '\r') {
        heldCR = true;
        size--;
    }
    xmlParserInputPtr in = ctxt->input;
    // Consumed text is dropped before the chunk lands, so only the unparsed
    // tail moves and the block does not grow to hold text already parsed.
    if (in && ctxt->inputCount == 1 && in->buffer && in->cur - in->base > kShrinkBehind)
        xmlParserInputShrink(in);
    if (size > 0 && in && in->buffer) {
        if (!appendOrHalt(ctxt, chunk, size)) return -1;
    } else if (in && in->buffer && in->buffer->encoder && in->buffer->raw &&
               xmlBufUse(in->buffer->raw) > 0) {
        if (convertPending(ctxt, terminate) < 0) {
            (*__xmlGenericError())(*__xmlGenericErrorContext(), "xmlParseChunk: encoder error\n");
            ctxt->wellFormed = 0;
            haltParser(ctxt);
            return XML_ERR_INVALID_ENCODING;
        }
    }
    parsePass(ctxt, terminate != 0);
    in = ctxt->input;
    if (!isEof(ctxt) && in && !isHuge(ctxt) &&
        (in->end - in->cur > kMaxLookup || in->cur - in->base > kMaxLookup)) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "Huge input lookup");
        haltParser(ctxt);
    }
    if (ctxt->lastErrorCode != 0 && ctxt->saxDisabled == 1) {
        if (terminate) endDocument(ctxt);
        return ctxt->lastErrorCode;
    }
    if (heldCR && ctxt->input && ctxt->input->buffer && !isEof(ctxt)) {
        if (!appendOrHalt(ctxt, "\r", 1)) return -1;
    }
    if (terminate) {
        in = ctxt->input;
        // Bytes the encoder still holds at the end (an odd byte of UTF-16,
        // a cut sequence) can never become characters.
        if (!isEof(ctxt) && in && in->buffer && in->buffer->encoder && in->buffer->raw &&
            xmlBufUse(in->buffer->raw) > 0 &&
            (convertPending(ctxt, 1) < 0 || xmlBufUse(in->buffer->raw) > 0)) {
            __xmlErrEncoding(ctxt, XML_ERR_INVALID_ENCODING, "Input conversion failed\n",
                             nullptr, nullptr);
            ctxt->wellFormed = 0;
            haltParser(ctxt);
        }
        ptrdiff_t left = in ? in->end - in->cur : 0;
        if (!isEof(ctxt) && ctxt->state != XML_PARSER_EPILOG)
            xmlFatalErrCode(ctxt, XML_ERR_DOCUMENT_END, nullptr);
        else if (ctxt->state == XML_PARSER_EPILOG && left > 0)
            xmlFatalErrCode(ctxt, XML_ERR_DOCUMENT_END, nullptr);
        endDocument(ctxt);
        ctxt->state = XML_PARSER_EOF;
    }
    return ctxt->wellFormed ? 0 : ctxt->lastErrorCode;
}

int xmlParseChunk(xmlParserCtxtPtr ctxt, const char *chunk, int size, int terminate) {
    if (!ctxt) return XML_ERR_INTERNAL_ERROR;
    // An allocation failure reported anywhere during the call (tree, DTD
    // tables, validator...) leaves the document incomplete.
    const unsigned long noMemoryBefore = noMemoryReports();
    int rc = parseChunk(ctxt, chunk, size, terminate);
    if (noMemoryReports() != noMemoryBefore) {
        noteMemoryFailure(ctxt);
        if (rc == 0) rc = ctxt->lastErrorCode;
    }
    return rc;
}

int xmlCtxtResetPush(xmlParserCtxtPtr ctxt, const char *chunk, int size, const char *filename,
                     const char *encoding) {
    if (!ctxt) return 1;
    if (size < 0 || (size > 0 && !chunk)) return 1;
    xmlCharEncoding enc = XML_CHAR_ENCODING_NONE;
    if (!encoding && chunk && size >= 4)
        enc = xmlDetectCharEncoding(reinterpret_cast<const unsigned char *>(chunk), size);
    xmlParserInputBufferPtr buf = xmlAllocParserInputBuffer(XML_CHAR_ENCODING_NONE);
    if (!buf) return 1;
    xmlCtxtReset(ctxt);
    // A reset context parses the next document with no option left over
    // from the previous one.
    setExactOptions(ctxt, 0, nullptr);
    if (filename) {
        ctxt->baseDirectory = xmlParserGetDirectory(filename);
    }
    if (openPushInput(ctxt, buf, filename) < 0) return 1;
    ctxt->progressive = 1;
    if (chunk && size > 0 && appendChunk(ctxt, chunk, size) < 0) {
        xmlErrMemory(ctxt, nullptr);
        return 1;
    }
    // As for a new context: without a first chunk the encoding is
    // detected from the first bytes pushed.
    if (!chunk || size == 0) ctxt->inputCharset = 0;
    if (encoding) {
        setDeclaredEncoding(ctxt, encoding);
        if (xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler(encoding))
            xmlSwitchToEncoding(ctxt, h);
        else
            xmlFatalErrFormatStr(ctxt, XML_ERR_UNSUPPORTED_ENCODING, "Unsupported encoding %s\n",
                                 ux(encoding));
    } else if (enc != XML_CHAR_ENCODING_NONE) {
        xmlSwitchEncoding(ctxt, enc);
    }
    return 0;
}

}  // extern "C"
