// The HTML grammar.  One engine serves every entry point: a state machine
// over the document input that parses a construct only once its end is in
// the window (or the input is known to be complete).  Push parsing feeds
// it the caller's chunks; the pull entry points feed it the input's own
// source, a block at a time, so pull and push build the same events from
// the same bytes whatever the chunking.  Open elements live on the
// context's name stack only: nothing here recurses over nesting depth.
//
// The window always holds UTF-8 by the time a construct is parsed: the
// construct is first "prepared" (encoding settled at the first non-ASCII
// byte, UTF-8 checked, zero bytes replaced), so the scanners below work on
// plain bytes.
#include <ostrel/dict.h>
#include <ostrel/encoding.h>
#include <ostrel/html.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/parser_errors.hpp"
#include "core/assert.hpp"
#include "core/util.hpp"
#include "html/html.hpp"
#include "io/encoding.hpp"
#include "text/buf.hpp"
#include "text/xstr.hpp"
#include "text/chars.hpp"
#include "text/utf8.hpp"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace ostrel::html {

std::atomic<int> gImpliedElements{1};

namespace {

using u8 = xmlChar;

using ostrel::cs;
using ostrel::ux;

constexpr size_t kTextChunk = 1000;

// Codes of the HTML domain without a name in error.h.
constexpr int kErrCommentAbrupt = 112;
constexpr int kErrStructure = 800;
constexpr int kErrUnknownTag = 801;
constexpr int kErrBogusComment = 802;
constexpr int kReadBlock = 64 * 1024;
constexpr size_t kShrinkAt = 64 * 1024;
constexpr int kMaxNameLen = 100;

// Whether the engine may stop and wait (push without terminate, pull with
// more to read) or must finish constructs with what there is.
struct Run {
    xmlParserCtxtPtr ctxt;
    bool terminate;
    bool document = true;  // a whole document, not a content run
};

enum Step { kWait, kNext };

// --- reporting --------------------------------------------------------------

void err(xmlParserCtxtPtr ctxt, int code, const char *msg, const xmlChar *s1 = nullptr,
         const xmlChar *s2 = nullptr) {
    if (parserStopped(ctxt)) return;
    ctxt->lastErrorCode = code;
    ctxt->wellFormed = 0;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_HTML, code, XML_LEVEL_ERROR,
                    nullptr, 0, cs(s1), cs(s2), nullptr, 0, 0, msg, cs(s1), cs(s2));
}

void errInt(xmlParserCtxtPtr ctxt, int code, const char *msg, int n) {
    if (parserStopped(ctxt)) return;
    ctxt->lastErrorCode = code;
    ctxt->wellFormed = 0;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_HTML, code, XML_LEVEL_ERROR,
                    nullptr, 0, nullptr, nullptr, nullptr, n, 0, msg, n);
}

void memErr(xmlParserCtxtPtr ctxt, const char *what) { xmlErrMemory(ctxt, what); }

// --- the window ---------------------------------------------------------------

xmlParserInputPtr IN(xmlParserCtxtPtr ctxt) { return ctxt->input; }
bool isEofState(const xmlParserCtxt *ctxt) { return ctxt->state == XML_PARSER_EOF; }
size_t avail(xmlParserCtxtPtr ctxt) { return static_cast<size_t>(IN(ctxt)->end - IN(ctxt)->cur); }
unsigned at(xmlParserCtxtPtr ctxt, size_t k) { return k < avail(ctxt) ? IN(ctxt)->cur[k] : 0; }
unsigned long absPos(xmlParserInputPtr in, const u8 *p) {
    return in->consumed + static_cast<unsigned long>(p - in->base);
}

// Points the window at the stream's text again; false (an empty window)
// when the stream's buffer failed.
bool repoint(xmlParserInputPtr in, size_t curOffset) {
    xmlBuf *buf = in->buffer->buffer;
    const xmlChar *content = xmlBufContent(buf);
    if (!content || curOffset > xmlBufUse(buf)) {
        static const xmlChar kEmpty[1] = {0};
        in->base = in->cur = in->end = kEmpty;
        return false;
    }
    in->base = content;
    in->cur = in->base + curOffset;
    in->end = in->base + xmlBufUse(buf);
    return true;
}

// Moves the cursor to p, counting lines and columns on the way.
void moveTo(xmlParserCtxtPtr ctxt, const u8 *p) {
    xmlParserInputPtr in = IN(ctxt);
    const u8 *q = in->cur;
    const u8 *lastLf = nullptr;
    int lines = 0;
    while (q < p) {
        const void *lf = std::memchr(q, '\n', static_cast<size_t>(p - q));
        if (!lf) break;
        lastLf = static_cast<const u8 *>(lf);
        lines++;
        q = lastLf + 1;
    }
    if (lines) {
        in->line += lines;
        in->column = static_cast<int>(p - lastLf);
    } else {
        in->column += static_cast<int>(p - in->cur);
    }
    in->cur = p;
}
void skip(xmlParserCtxtPtr ctxt, size_t n) { moveTo(ctxt, IN(ctxt)->cur + n); }

// Reads more of a pulled input into the window.  The number of bytes
// added, 0 at the end of the source (or for push and string inputs).
int fill(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = IN(ctxt);
    if (!in || !in->buffer || !in->buffer->readCallback || ctxt->progressive) return 0;
    xmlParserInputBuffer *buf = in->buffer;
    size_t off = static_cast<size_t>(in->cur - in->base);
    int r = xmlParserInputBufferGrow(buf, kReadBlock);
    if (r == 0 && buf->encoder && buf->raw && xmlBufUse(buf->raw) > 0) {
        size_t before = xmlBufUse(buf->raw);
        r = xmlCharEncInput(buf, 1);
        if (r > 0) buf->rawConsumed += before - xmlBufUse(buf->raw);
    }
    if (!repoint(in, off) || (r < 0 && buf->error == XML_ERR_NO_MEMORY)) {
        memErr(ctxt, "growing buffer\n");
        return 0;
    }
    return r > 0 ? r : 0;
}

// Drops what lies far behind the cursor.
void shrinkWindow(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = IN(ctxt);
    if (!in->buffer || !in->buffer->buffer) return;
    // Moving the rest down costs its length: only when the consumed part
    // is the bigger one, so that every byte moves a bounded number of
    // times (a document held whole in memory is never moved repeatedly).
    size_t used = static_cast<size_t>(in->cur - in->base);
    if (used < kShrinkAt || used < avail(ctxt)) return;
    size_t n = xmlBufShrink(in->buffer->buffer, used);
    in->consumed += n;
    if (!repoint(in, used - n)) memErr(ctxt, nullptr);
}

bool ciEq(const u8 *p, const char *s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        unsigned c = p[i];
        if (c - 'A' < 26u) c += 32;
        if (c != static_cast<unsigned char>(s[i])) return false;
    }
    return true;
}
bool ciHas(xmlParserCtxtPtr ctxt, const char *s) {
    size_t n = std::strlen(s);
    return avail(ctxt) >= n && ciEq(IN(ctxt)->cur, s, n);
}
bool has(xmlParserCtxtPtr ctxt, const char *s) {
    size_t n = std::strlen(s);
    return avail(ctxt) >= n && std::memcmp(IN(ctxt)->cur, s, n) == 0;
}

// Case-insensitive search of a lower-case word in [p, end).
const u8 *findCI(const u8 *p, const u8 *end, const char *word) {
    size_t n = std::strlen(word);
    for (; static_cast<size_t>(end - p) >= n; p++)
        if (ciEq(p, word, n)) return p;
    return nullptr;
}

bool isAsciiLetter(unsigned c) { return (c | 0x20) - 'a' < 26u; }
bool isDigit(unsigned c) { return c - '0' < 10u; }

void skipBlanksCur(xmlParserCtxtPtr ctxt) {
    const u8 *p = IN(ctxt)->cur, *end = IN(ctxt)->end;
    while (p < end && isBlankByte(*p)) p++;
    moveTo(ctxt, p);
}

// --- encodings ----------------------------------------------------------------

// The resume point of the preparation pass (absolute input position); it
// lives in the context's entity-copy counter, which HTML parsing does not
// otherwise use.
unsigned long &validated(xmlParserCtxtPtr ctxt) { return ctxt->entityCopyBytes; }

bool canSwitch(xmlParserCtxtPtr ctxt) { return IN(ctxt)->buffer != nullptr; }

// Installs a converter on the document input from the cursor on.
void switchTo(xmlParserCtxtPtr ctxt, xmlCharEncodingHandlerPtr handler) {
    xmlParserInputPtr in = IN(ctxt);
    if (!handler) return;
    if (!canSwitch(ctxt)) {
        xmlCharEncCloseFunc(handler);
        return;
    }
    xmlSwitchInputEncoding(ctxt, in, handler);
    ctxt->inputCharset = 1;
    validated(ctxt) = absPos(IN(ctxt), IN(ctxt)->cur);
    ctxt->pushCheckIndex = 0;  // offsets into the old text mean nothing now
}

void recordEncoding(xmlParserInputPtr in, const xmlChar *name) {
    if (in->encoding) return;
    in->encoding = dupStr(name);
}

bool isUtf8Name(const char *name) {
    return !xmlStrcasecmp(ux(name), ux("UTF-8")) || !xmlStrcasecmp(ux(name), ux("UTF8"));
}

// The first non-ASCII byte with the encoding still open: a Content-Type
// meta further on (before limit) names it, else the text is Latin-1.
void settleEncoding(xmlParserCtxtPtr ctxt, const u8 *limit) {
    xmlParserInputPtr in = IN(ctxt);
    ctxt->inputCharset = 1;
    if (in->encoding || (in->buffer && in->buffer->encoder)) return;
    const u8 *p = findCI(in->cur, limit, "http-equiv");
    if (p) p = findCI(p, limit, "content");
    if (p) p = findCI(p, limit, "charset=");
    if (p) {
        p += 8;
        const u8 *s = p;
        while (p < limit && (isAsciiLetter(*p) || isDigit(*p) || *p == '-' || *p == '_' ||
                             *p == ':' || *p == '/'))
            p++;
        if (p > s) {
            char name[128];
            size_t n = static_cast<size_t>(p - s) < sizeof name - 1 ? static_cast<size_t>(p - s)
                                                                    : sizeof name - 1;
            std::memcpy(name, s, n);
            name[n] = 0;
            recordEncoding(in, ux(name));
            if (isUtf8Name(name)) return;
            if (xmlCharEncodingHandlerPtr h = findEncoding(name)) {
                switchTo(ctxt, h);
            } else {
                err(ctxt, XML_ERR_INVALID_ENCODING, "Unsupported encoding %s", ux(name));
            }
            return;
        }
    }
    switchTo(ctxt, xmlFindCharEncodingHandler("ISO-8859-1"));
}

void badUtf8Report(xmlParserCtxtPtr ctxt, const u8 *p) {
    xmlParserInputPtr in = IN(ctxt);
    char bytes[64];
    if (in->end - p >= 4)
        std::snprintf(bytes, sizeof bytes, "Bytes: 0x%02X 0x%02X 0x%02X 0x%02X\n", p[0], p[1], p[2],
                      p[3]);
    else
        std::snprintf(bytes, sizeof bytes, "Bytes: 0x%02X\n", p[0]);
    err(ctxt, XML_ERR_INVALID_ENCODING, "Input is not proper UTF-8, indicate encoding !\n%s",
        ux(bytes));
}

// How far past the first non-ASCII byte a Content-Type meta is looked
// for.  The same bytes are seen however the input arrives: a push parser
// waits until they are buffered (or the input ends).
constexpr ptrdiff_t kSniffWindow = 2048;

enum Prep { kPrepReady, kPrepAgain, kPrepMore };

// Makes [cur, to) ready for the scanners: kPrepReady; kPrepAgain when the
// window was decoded again (the caller starts its step over); kPrepMore
// when more input is needed first.
Prep prepare(xmlParserCtxtPtr ctxt, const u8 *to, bool terminate) {
    xmlParserInputPtr in = IN(ctxt);
    const u8 *p = in->cur;
    unsigned long done = validated(ctxt);
    unsigned long here = absPos(in, p);
    if (done > here) {
        if (done >= absPos(in, to)) return kPrepReady;
        p += done - here;
    }
    while (p < to) {
        unsigned c = *p;
        if (c - 1u < 0x7Fu) {
            p++;
            continue;
        }
        if (c == 0) {
            validated(ctxt) = absPos(in, p);
            errInt(ctxt, XML_ERR_INVALID_CHAR, "Char 0x%X out of allowed range\n", 0);
            const_cast<u8 *>(p)[0] = ' ';
            p++;
            continue;
        }
        if (ctxt->inputCharset == 0) {
            // Everything before p is ASCII: settling re-decodes from the
            // cursor.
            if (!terminate && in->end - p < kSniffWindow) return kPrepMore;
            validated(ctxt) = absPos(in, p);
            const xmlChar *base = in->base;
            settleEncoding(ctxt, in->end - p < kSniffWindow ? in->end : p + kSniffWindow);
            if (IN(ctxt)->base != base || ctxt->inputCharset != 1 ||
                (in->buffer && in->buffer->encoder))
                return kPrepAgain;
            continue;
        }
        // A sequence that the end of the construct cuts is checked whole:
        // the next construct must not start inside it.
        // HTML text admits U+FFFE and U+FFFF, which XML excludes.
        int n = utf8CharLen<true>(p, in->end);
        if (n) {
            p += n;
            continue;
        }
        badUtf8Report(ctxt, p);
        if (canSwitch(ctxt) && !in->buffer->encoder) {
            switchTo(ctxt, xmlFindCharEncodingHandler("ISO-8859-1"));
            return kPrepAgain;
        }
        // A converter already decodes this input: keep the text safe.
        const_cast<u8 *>(p)[0] = '?';
        p++;
    }
    validated(ctxt) = absPos(in, p > to ? p : to);
    return kPrepReady;
}

// --- events -------------------------------------------------------------------

bool live(xmlParserCtxtPtr ctxt) { return ctxt->saxHandler && !ctxt->saxDisabled; }

void recordStart(xmlParserCtxtPtr ctxt, const u8 *tagStart) {
    if (!ctxt->recordNodeInfo) return;
    if (ctxt->nodeInfoCount >= ctxt->nodeInfoCapacity) {
        int cap = ctxt->nodeInfoCapacity ? ctxt->nodeInfoCapacity * 2 : 10;
        auto *p = static_cast<xmlParserNodeInfo *>(
            xmlRealloc(ctxt->nodeInfoStack, static_cast<size_t>(cap) * sizeof(xmlParserNodeInfo)));
        if (!p) {
            memErr(ctxt, nullptr);
            return;
        }
        ctxt->nodeInfoStack = p;
        ctxt->nodeInfoCapacity = cap;
    }
    xmlParserNodeInfo &info = ctxt->nodeInfoStack[ctxt->nodeInfoCount++];
    info.node = ctxt->currentNode;
    info.beginPos = absPos(IN(ctxt), tagStart);
    info.beginLine = static_cast<unsigned long>(IN(ctxt)->line);
    info.endPos = info.endLine = 0;
}

void recordEnd(xmlParserCtxtPtr ctxt) {
    if (!ctxt->recordNodeInfo || ctxt->nodeInfoCount <= 0) return;
    xmlParserNodeInfo &info = ctxt->nodeInfoStack[--ctxt->nodeInfoCount];
    info.endPos = absPos(IN(ctxt), IN(ctxt)->cur);
    info.endLine = static_cast<unsigned long>(IN(ctxt)->line);
    if (info.node) xmlParserAddNodeInfo(ctxt, &info);
}

bool pushName(xmlParserCtxtPtr ctxt, const xmlChar *name) {
    if (ctxt->nameCount >= ctxt->nameCapacity) {
        int cap = ctxt->nameCapacity ? ctxt->nameCapacity * 2 : 10;
        auto *p = static_cast<const xmlChar **>(xmlRealloc(
            const_cast<xmlChar **>(ctxt->nameStack), static_cast<size_t>(cap) * sizeof(xmlChar *)));
        if (!p) {
            memErr(ctxt, nullptr);
            return false;
        }
        ctxt->nameStack = p;
        ctxt->nameCapacity = cap;
    }
    OSTREL_ASSERT(ctxt->nameCount >= 0 && ctxt->nameCount < ctxt->nameCapacity);
    int index = elementIndex(name);
    if (index == kIdxHead && ctxt->htmlMode < 3) ctxt->htmlMode = 3;
    if (index == kIdxBody && ctxt->htmlMode < 10) ctxt->htmlMode = 10;
    ctxt->nameStack[ctxt->nameCount++] = name;
    ctxt->currentName = name;
    return true;
}

void popName(xmlParserCtxtPtr ctxt) {
    if (ctxt->nameCount <= 0) return;
    OSTREL_ASSERT(ctxt->nameCount <= ctxt->nameCapacity);
    ctxt->nameCount--;
    ctxt->currentName = ctxt->nameCount ? ctxt->nameStack[ctxt->nameCount - 1] : nullptr;
}

void startElement(xmlParserCtxtPtr ctxt, const xmlChar *name, const xmlChar **atts) {
    if (!pushName(ctxt, name)) return;
    if (ctxt->saxHandler && ctxt->saxHandler->startElement)
        ctxt->saxHandler->startElement(ctxt->userData, name, atts);
}

// endElement for the current element, then pop it.
void endCurrent(xmlParserCtxtPtr ctxt) {
    const xmlChar *name = ctxt->currentName;
    if (!name) return;
    if (ctxt->saxHandler && ctxt->saxHandler->endElement)
        ctxt->saxHandler->endElement(ctxt->userData, name);
    recordEnd(ctxt);
    popName(ctxt);
}

void characters(xmlParserCtxtPtr ctxt, const u8 *p, size_t len) {
    if (!ctxt->saxHandler || !ctxt->saxHandler->characters || !len) return;
    ctxt->saxHandler->characters(ctxt->userData, p, static_cast<int>(len));
}

bool impliedOn(xmlParserCtxtPtr ctxt) {
    return !(ctxt->options & HTML_PARSE_NO_IMPLIED) && gImpliedElements.load() != 0;
}

// Whether a head element is open.  A head is only ever opened with just
// html open (a head start tag elsewhere is discarded), so it can only sit
// second on the stack: no walk over a deep stack per start tag.
bool headOpen(xmlParserCtxtPtr ctxt) {
    return ctxt->nameCount > 1 && elementIndex(ctxt->nameStack[1]) == kIdxHead;
}

// Whether a body element is open, searched from the bottom of the stack,
// where it sits in all but contrived pages.
bool bodyOpen(xmlParserCtxtPtr ctxt) {
    if (ctxt->htmlMode < 10) return false;  // no body was ever opened
    for (int i = 0; i < ctxt->nameCount; i++)
        if (elementIndex(ctxt->nameStack[i]) == kIdxBody) return true;
    return false;
}

int currentIndex(xmlParserCtxtPtr ctxt) { return elementIndex(ctxt->currentName); }

const xmlChar *intern(xmlParserCtxtPtr ctxt, const char *name) {
    const xmlChar *n = xmlDictLookup(ctxt->dict, ux(name), -1);
    if (!n) memErr(ctxt, nullptr);
    return n;
}

void openImplied(xmlParserCtxtPtr ctxt, const char *name) {
    const xmlChar *n = intern(ctxt, name);
    if (n) startElement(ctxt, n, nullptr);
}

// Opens the html, head and body elements a start tag of name implies.
void implyFor(xmlParserCtxtPtr ctxt, const xmlChar *name) {
    int index = elementIndex(name);
    if (!impliedOn(ctxt) || index == kIdxHtml) return;
    if (ctxt->nameCount <= 0) openImplied(ctxt, "html");
    if (index == kIdxBody || index == kIdxHead) return;
    if (ctxt->nameCount <= 1 && (index == kIdxScript || index == kIdxStyle || index == kIdxMeta ||
                                 index == kIdxLink || index == kIdxTitle || index == kIdxBase)) {
        if (ctxt->htmlMode < 3) openImplied(ctxt, "head");
        return;
    }
    if (index == kIdxNoframes || index == kIdxFrame || index == kIdxFrameset) return;
    // With htmlMode below 10 no body was ever opened: only a head can be.
    if (ctxt->htmlMode >= 10 || headOpen(ctxt)) return;
    openImplied(ctxt, "body");
}

void autoClose(xmlParserCtxtPtr ctxt, const xmlChar *name) {
    int next = elementIndex(name);
    if (next < 0) return;
    while (ctxt->currentName && closesOnStart(currentIndex(ctxt), next)) endCurrent(ctxt);
}

// Before text: a p when nothing is open (text is never dropped), or, with
// implied elements on, when the current element is html or head.
void checkParagraph(xmlParserCtxtPtr ctxt) {
    const xmlChar *cur = ctxt->currentName;
    int index = cur ? elementIndex(cur) : -1;
    bool need = !cur || (gImpliedElements.load() != 0 && (index == kIdxHtml || index == kIdxHead));
    if (!need) return;
    const xmlChar *p = intern(ctxt, "p");
    if (!p) return;
    autoClose(ctxt, p);
    implyFor(ctxt, p);
    startElement(ctxt, p, nullptr);
}

// Whether blank text before the cursor's next markup may be dropped.
bool ignorableBlanks(xmlParserCtxtPtr ctxt, bool atEnd, bool ltFollows) {
    if (atEnd) return true;
    if (!ltFollows) return false;
    const xmlChar *cur = ctxt->currentName;
    int index = cur ? elementIndex(cur) : -1;
    if (!cur || index == kIdxHtml || index == kIdxHead) return true;
    if (index == kIdxBody && ctxt->document && ctxt->document->intSubset &&
        ctxt->document->intSubset->externalId) {
        const xmlChar *pub = ctxt->document->intSubset->externalId;
        if (!xmlStrcasecmp(pub, ux("-//W3C//DTD HTML 4.01//EN")) ||
            !xmlStrcasecmp(pub, ux("-//W3C//DTD HTML 4//EN")))
            return true;
    }
    xmlNodePtr node = ctxt->currentNode;
    if (!node) return false;
    xmlNodePtr last = node->last;
    while (last && last->type == XML_COMMENT_NODE) last = last->prev;
    if (!last) {
        if (node->type != XML_ELEMENT_NODE && node->content) return false;
        return !acceptsText(index);
    }
    if (last->type == XML_TEXT_NODE) return false;
    if (last->type == XML_ELEMENT_NODE && acceptsText(last->name)) return false;
    return true;
}

// Delivers a run of character data in chunks, blank runs by the
// ignorable rule.
void deliverText(Run &r, const u8 *p, size_t len, bool atEnd, bool ltFollows) {
    xmlParserCtxtPtr ctxt = r.ctxt;
    if (!len || !live(ctxt)) return;
    bool blank = true;
    for (size_t i = 0; i < len && blank; i++) blank = isBlankByte(p[i]);
    bool ignorable = blank && ignorableBlanks(ctxt, atEnd, ltFollows);
    while (len && live(ctxt)) {
        size_t n = len;
        if (n > kTextChunk) {
            n = kTextChunk;
            while (n > 1 && (p[n] & 0xC0) == 0x80) n--;  // whole characters
        }
        if (ignorable) {
            if (ctxt->keepBlanks)
                characters(ctxt, p, n);
            else if (ctxt->saxHandler->ignorableWhitespace)
                ctxt->saxHandler->ignorableWhitespace(ctxt->userData, p, static_cast<int>(n));
        } else {
            checkParagraph(ctxt);
            characters(ctxt, p, n);
        }
        p += n;
        len -= n;
    }
}

// Text of a reference (delivered even while events are off).
void referenceText(xmlParserCtxtPtr ctxt, const u8 *p, size_t len) {
    checkParagraph(ctxt);
    characters(ctxt, p, len);
}

// Whether the character at p (prepared text) is outside the XML Char
// production; its code point and length through cp and len.
bool badChar(const u8 *p, int *cp, int *len) {
    unsigned c = *p;
    if (c < 0x20) {
        *cp = static_cast<int>(c);
        *len = 1;
        return c != 0x9 && c != 0xA && c != 0xD;
    }
    if (c == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
        *cp = p[2] == 0xBE ? 0xFFFE : 0xFFFF;
        *len = 3;
        return true;
    }
    return false;
}

// Stops of the character-data scanner.
constexpr auto kTextStop = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; c++) t[c] = c != 0x9 && c != 0xA && c != 0xD;
    t['<'] = t['&'] = t[0xEF] = true;
    return t;
}();

}  // namespace

// --- references -----------------------------------------------------------------

int parseCharRefAt(xmlParserCtxtPtr ctxt) {
    unsigned val = 0;
    bool hex;
    if (has(ctxt, "&#x") || has(ctxt, "&#X")) {
        skip(ctxt, 3);
        hex = true;
    } else if (has(ctxt, "&#")) {
        skip(ctxt, 2);
        hex = false;
    } else {
        err(ctxt, XML_ERR_INVALID_CHARREF, "htmlParseCharRef: invalid value\n");
        return 0;
    }
    const u8 *p = IN(ctxt)->cur, *end = IN(ctxt)->end;
    while (p < end) {
        int d = charRefDigit(*p, hex);
        if (d < 0) break;
        val = charRefAccumulate(val, d, hex);
        p++;
    }
    if (p < end && *p == ';') {
        p++;
    } else {
        moveTo(ctxt, p);
        err(ctxt, hex ? XML_ERR_INVALID_HEX_CHARREF : XML_ERR_INVALID_DEC_CHARREF,
            "htmlParseCharRef: missing semicolon\n");
    }
    moveTo(ctxt, p);
    if (val > 0x10FFFF) {
        errInt(ctxt, XML_ERR_INVALID_CHAR, "htmlParseCharRef: value too large\n", 0);
        return 0;
    }
    bool ok = val >= 0x20 ? !(val >= 0xD800 && val < 0xE000) && val != 0xFFFE && val != 0xFFFF
                          : (val == 0x9 || val == 0xA || val == 0xD);
    if (!ok) {
        errInt(ctxt, XML_ERR_INVALID_CHAR, "htmlParseCharRef: invalid xmlChar value %d\n",
               static_cast<int>(val));
        return 0;
    }
    return static_cast<int>(val);
}

namespace {

// An entity name (XML Name rules, case kept) at p; its end.
const u8 *scanEntityName(const u8 *p, const u8 *end) {
    if (p >= end) return p;
    unsigned c = *p;
    if (!(isAsciiLetter(c) || c == '_' || c == ':' || c >= 0x80)) return p;
    while (p < end) {
        c = *p;
        if (isAsciiLetter(c) || isDigit(c) || c == '_' || c == ':' || c == '.' || c == '-' ||
            c >= 0x80)
            p++;
        else
            break;
    }
    return p;
}

}  // namespace

const htmlEntityEntry *parseEntityRefAt(xmlParserCtxtPtr ctxt, const xmlChar **nameOut) {
    if (nameOut) *nameOut = nullptr;
    if (at(ctxt, 0) != '&') return nullptr;
    skip(ctxt, 1);
    const u8 *p = IN(ctxt)->cur, *end = IN(ctxt)->end;
    const u8 *e = scanEntityName(p, end);
    if (e == p) {
        err(ctxt, XML_ERR_NAME_REQUIRED, "htmlParseEntityRef: no name\n");
        return nullptr;
    }
    const xmlChar *name = xmlDictLookup(ctxt->dict, p, static_cast<int>(e - p));
    if (!name) {
        memErr(ctxt, nullptr);
        return nullptr;
    }
    if (nameOut) *nameOut = name;
    moveTo(ctxt, e);
    if (e >= end || *e != ';') {
        err(ctxt, XML_ERR_ENTITYREF_SEMICOL_MISSING, "htmlParseEntityRef: expecting ';'\n");
        return nullptr;
    }
    const htmlEntityEntry *ent = entityByName(name, static_cast<size_t>(e - p));
    if (ent) skip(ctxt, 1);
    return ent;
}

namespace {

// A reference in content, at '&'.
void parseReference(Run &r) {
    xmlParserCtxtPtr ctxt = r.ctxt;
    u8 utf[8];
    if (at(ctxt, 1) == '#') {
        int c = parseCharRefAt(ctxt);
        if (c) referenceText(ctxt, utf, static_cast<size_t>(xmlCopyCharMultiByte(utf, c)));
        return;
    }
    const xmlChar *name = nullptr;
    const htmlEntityEntry *ent = parseEntityRefAt(ctxt, &name);
    if (!name) {
        referenceText(ctxt, ux("&"), 1);
        return;
    }
    if (!ent || ent->codePoint == 0) {
        referenceText(ctxt, ux("&"), 1);
        characters(ctxt, name, std::strlen(cs(name)));
        return;
    }
    referenceText(ctxt, utf,
                  static_cast<size_t>(xmlCopyCharMultiByte(utf, static_cast<int>(ent->codePoint))));
}

// Character data and references from the cursor to limit (a '<' or the
// end of the input).
void parseCharData(Run &r, const u8 *limit) {
    xmlParserCtxtPtr ctxt = r.ctxt;
    bool ltFollows = limit < IN(ctxt)->end;
    for (;;) {
        xmlParserInputPtr in = IN(ctxt);
        const u8 *start = in->cur, *p = start;
        while (p < limit) {
            if (!kTextStop[*p]) {
                p++;
                continue;
            }
            int cp, len;
            if (*p == 0xEF && !badChar(p, &cp, &len)) {
                p++;
                continue;
            }
            break;
        }
        bool endHere = p >= limit;
        deliverText(r, start, static_cast<size_t>(p - start), endHere && !ltFollows,
                    endHere ? ltFollows : false);
        moveTo(ctxt, p);
        if (endHere || isEofState(ctxt)) return;
        if (*p == '&') {
            parseReference(r);
            continue;
        }
        int cp = 0, len = 1;
        badChar(p, &cp, &len);
        errInt(ctxt, XML_ERR_INVALID_CHAR, "Invalid char in CDATA 0x%X\n", cp);
        skip(ctxt, static_cast<size_t>(len));
    }
}

}  // namespace

namespace {

// --- look-ahead ---------------------------------------------------------------
//
// The search for the end of the construct at the cursor resumes where the
// last one stopped (pushCheckIndex, relative to the cursor; for start tags
// the bits above kModeShift keep the quote that was open and whether an
// '=' was pending), so an input that arrives in pieces is scanned once.

constexpr int kModeShift = 48;
constexpr long kPosMask = (1L << kModeShift) - 1;

long &resume(xmlParserCtxtPtr ctxt) { return ctxt->pushCheckIndex; }

// The first '>' (or the byte c) from the cursor plus from.
const u8 *findByte(xmlParserCtxtPtr ctxt, size_t from, u8 c) {
    xmlParserInputPtr in = IN(ctxt);
    size_t start = from + static_cast<size_t>(resume(ctxt) & kPosMask);
    if (start > avail(ctxt)) start = avail(ctxt);
    const void *hit = std::memchr(in->cur + start, c, avail(ctxt) - start);
    if (hit) {
        resume(ctxt) = 0;
        return static_cast<const u8 *>(hit);
    }
    resume(ctxt) = static_cast<long>(avail(ctxt) - from);
    return nullptr;
}

// The '>' that ends the start tag at the cursor, skipping quoted values.
const u8 *findTagEnd(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = IN(ctxt);
    long saved = resume(ctxt);
    size_t i = static_cast<size_t>(saved & kPosMask);
    unsigned quote = static_cast<unsigned>((saved >> kModeShift) & 0xFF);
    bool afterEq = ((saved >> (kModeShift + 8)) & 1) != 0;
    if (i == 0) i = 1;
    size_t n = avail(ctxt);
    const u8 *p = in->cur;
    for (; i < n; i++) {
        unsigned c = p[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (afterEq) {
            if (isBlankByte(c)) continue;
            afterEq = false;
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
        }
        if (c == '>') {
            resume(ctxt) = 0;
            return p + i;
        }
        if (c == '=') afterEq = true;
    }
    resume(ctxt) = static_cast<long>(i) | (static_cast<long>(quote) << kModeShift) |
                   (static_cast<long>(afterEq) << (kModeShift + 8));
    return nullptr;
}

// The '>' that ends a document type declaration, skipping quoted literals.
const u8 *findDeclEnd(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = IN(ctxt);
    long saved = resume(ctxt);
    size_t i = static_cast<size_t>(saved & kPosMask);
    unsigned quote = static_cast<unsigned>((saved >> kModeShift) & 0xFF);
    size_t n = avail(ctxt);
    const u8 *p = in->cur;
    for (; i < n; i++) {
        unsigned c = p[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            resume(ctxt) = 0;
            return p + i;
        }
    }
    resume(ctxt) = static_cast<long>(i) | (static_cast<long>(quote) << kModeShift);
    return nullptr;
}

// The end of a comment body: "--" followed by '>' or "!>".  Returns the
// position of the "--".
const u8 *findCommentEnd(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = IN(ctxt);
    size_t n = avail(ctxt);
    size_t i = 4 + static_cast<size_t>(resume(ctxt) & kPosMask);
    const u8 *p = in->cur;
    while (i + 2 < n) {
        const void *hit = std::memchr(p + i, '-', n - i);
        if (!hit) {
            i = n;
            break;
        }
        i = static_cast<size_t>(static_cast<const u8 *>(hit) - p);
        if (i + 2 >= n) break;
        if (p[i + 1] == '-') {
            if (p[i + 2] == '>') {
                resume(ctxt) = 0;
                return p + i;
            }
            if (p[i + 2] == '!') {
                if (i + 3 >= n) break;
                if (p[i + 3] == '>') {
                    resume(ctxt) = 0;
                    return p + i;
                }
            }
        }
        i++;
    }
    // Keep the last bytes: they may begin the terminator.
    size_t keep = i > n ? n : i;
    resume(ctxt) = static_cast<long>(keep > 7 ? keep - 4 : 0);
    return nullptr;
}

// The "</" that ends raw text in the current script or style element.
const u8 *findRawEnd(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = IN(ctxt);
    size_t n = avail(ctxt);
    size_t i = static_cast<size_t>(resume(ctxt) & kPosMask);
    const u8 *p = in->cur;
    const xmlChar *name = ctxt->currentName;
    size_t nameLen = std::strlen(cs(name));
    for (;;) {
        const void *hit = i < n ? std::memchr(p + i, '<', n - i) : nullptr;
        if (!hit) {
            i = n;
            break;
        }
        i = static_cast<size_t>(static_cast<const u8 *>(hit) - p);
        if (ctxt->recovery) {
            if (i + 2 + nameLen > n) break;
            if (p[i + 1] == '/' && ciEq(p + i + 2, cs(name), nameLen)) {
                resume(ctxt) = 0;
                return p + i;
            }
        } else {
            if (i + 2 >= n) break;
            if (p[i + 1] == '/' && isAsciiLetter(p[i + 2])) {
                resume(ctxt) = 0;
                return p + i;
            }
        }
        i++;
    }
    resume(ctxt) = static_cast<long>(i);
    return nullptr;
}

// --- names ----------------------------------------------------------------------

// An HTML name at p, folded to lower case into out (at most 100 bytes);
// returns its end (0 bytes: no name).
const u8 *scanHtmlName(const u8 *p, const u8 *end, u8 *out, int *len) {
    *len = 0;
    if (p >= end) return p;
    unsigned c = *p;
    if (!(isAsciiLetter(c) || c == '_' || c == ':' || c == '.')) return p;
    int n = 0;
    while (p < end && n < kMaxNameLen) {
        c = *p;
        if (c - 'A' < 26u)
            c += 32;
        else if (!(c - 'a' < 26u || isDigit(c) || c == ':' || c == '-' || c == '_' || c == '.'))
            break;
        out[n++] = static_cast<u8>(c);
        p++;
    }
    *len = n;
    return p;
}

const xmlChar *internName(xmlParserCtxtPtr ctxt, const u8 *s, int n) {
    const xmlChar *name = xmlDictLookup(ctxt->dict, s, n);
    if (!name) memErr(ctxt, nullptr);
    return name;
}

// --- start tags -------------------------------------------------------------------

struct Attrs {
    xmlParserCtxtPtr ctxt;
    int count = 0;  // names and values in attributeArray
    ~Attrs() {
        for (int i = 1; i < count; i += 2) xmlFree(const_cast<xmlChar *>(ctxt->attributeArray[i]));
        if (ctxt->attributeArray && count) ctxt->attributeArray[0] = nullptr;
    }
    bool add(const xmlChar *name, xmlChar *value) {
        int cap = ctxt->attributeArrayCapacity;
        if (count + 4 > cap) {
            int ncap = cap ? cap * 2 : 22;
            auto *p = static_cast<const xmlChar **>(
                xmlRealloc(const_cast<xmlChar **>(ctxt->attributeArray),
                           static_cast<size_t>(ncap) * sizeof(xmlChar *)));
            if (!p) {
                xmlFree(value);
                memErr(ctxt, nullptr);
                return false;
            }
            ctxt->attributeArray = p;
            ctxt->attributeArrayCapacity = ncap;
        }
        ctxt->attributeArray[count++] = name;
        ctxt->attributeArray[count++] = value;
        ctxt->attributeArray[count] = nullptr;
        ctxt->attributeArray[count + 1] = nullptr;
        return true;
    }
    const xmlChar *value(const char *name) const {
        for (int i = 0; i < count; i += 2)
            if (xmlStrEqual(ctxt->attributeArray[i], ux(name))) return ctxt->attributeArray[i + 1];
        return nullptr;
    }
    bool hasName(const xmlChar *name) const {
        for (int i = 0; i < count; i += 2)
            if (ctxt->attributeArray[i] == name) return true;
        return false;
    }
};

bool appendBytes(Vec<u8> &v, const u8 *p, size_t n) {
    if (!v.reserve(v.size() + n + 1)) return false;
    for (size_t i = 0; i < n; i++) (void)v.push(p[i]);
    return true;
}

// An attribute value at the cursor, references decoded; NULL after an
// allocation failure or for a value over the size limit.
xmlChar *readValue(xmlParserCtxtPtr ctxt) {
    Vec<u8> v;
    if (!v.reserve(100)) {
        memErr(ctxt, "buffer allocation failed\n");
        return nullptr;
    }
    unsigned quote = at(ctxt, 0);
    if (quote == '"' || quote == '\'')
        skip(ctxt, 1);
    else
        quote = 0;
    for (;;) {
        xmlParserInputPtr in = IN(ctxt);
        const u8 *p = in->cur, *end = in->end;
        if (quote) {
            while (p < end && *p != quote && *p != '&') p++;
        } else {
            while (p < end && !isBlankByte(*p) && *p != '>' && *p != '&') p++;
        }
        if (!appendBytes(v, in->cur, static_cast<size_t>(p - in->cur))) {
            memErr(ctxt, "growing buffer\n");
            return nullptr;
        }
        moveTo(ctxt, p);
        if (p < end && *p == '&') {
            u8 utf[8];
            if (at(ctxt, 1) == '#') {
                int c = parseCharRefAt(ctxt);
                if (c && !appendBytes(v, utf, static_cast<size_t>(xmlCopyCharMultiByte(utf, c)))) {
                    memErr(ctxt, "growing buffer\n");
                    return nullptr;
                }
                continue;
            }
            const xmlChar *name = nullptr;
            const htmlEntityEntry *ent = parseEntityRefAt(ctxt, &name);
            bool ok;
            if (ent && ent->codePoint)
                ok = appendBytes(v, utf,
                                 static_cast<size_t>(
                                     xmlCopyCharMultiByte(utf, static_cast<int>(ent->codePoint))));
            else
                ok = appendBytes(v, ux("&"), 1) &&
                     (!name || appendBytes(v, name, std::strlen(cs(name))));
            if (!ok) {
                memErr(ctxt, "growing buffer\n");
                return nullptr;
            }
            continue;
        }
        if (quote) {
            if (p < end)
                skip(ctxt, 1);
            else
                err(ctxt, XML_ERR_ATTRIBUTE_NOT_FINISHED,
                    quote == '"' ? "AttValue: \" expected\n" : "AttValue: ' expected\n");
        }
        break;
    }
    if (v.size() > kMaxTextLength && !(ctxt->options & HTML_PARSE_HUGE)) {
        err(ctxt, XML_ERR_ATTRIBUTE_NOT_FINISHED, "AttValue length too long\n");
        return nullptr;
    }
    (void)v.push(0);
    return v.release();
}

// What a meta start tag asks of the encoding, applied once the tag is
// consumed (the switch re-decodes the window from the cursor).
struct MetaEncoding {
    char name[128] = {0};
};

void metaCharset(MetaEncoding &m, const xmlChar *value) {
    if (!value) return;
    while (*value == ' ' || *value == '\t') value++;
    size_t n = 0;
    while (value[n] && !isBlankByte(value[n]) && value[n] != ';' && value[n] != '"' &&
           value[n] != '\'' && n < sizeof m.name - 1)
        n++;
    std::memcpy(m.name, value, n);
    m.name[n] = 0;
}

void metaContent(MetaEncoding &m, const xmlChar *content) {
    const u8 *end = content + std::strlen(cs(content));
    const u8 *p = findCI(content, end, "charset");
    if (!p) return;
    p += 7;
    if (isBlankByte(*p)) {
        const u8 *eq = reinterpret_cast<const u8 *>(std::strchr(cs(content), '='));
        if (eq) metaCharset(m, eq + 1);
    } else if (*p == '=') {
        metaCharset(m, p + 1);
    }
}

void applyMetaEncoding(xmlParserCtxtPtr ctxt, const MetaEncoding &m) {
    if (!m.name[0] || (ctxt->options & HTML_PARSE_IGNORE_ENCODING)) return;
    xmlParserInputPtr in = IN(ctxt);
    if (in->encoding) return;
    recordEncoding(in, ux(m.name));
    bool converting = in->buffer && in->buffer->encoder;
    xmlCharEncoding id = xmlParseCharEncoding(m.name);
    if (id == XML_CHAR_ENCODING_UTF16LE || id == XML_CHAR_ENCODING_UTF16BE ||
        id == XML_CHAR_ENCODING_UCS4LE || id == XML_CHAR_ENCODING_UCS4BE) {
        if (!converting)
            err(ctxt, XML_ERR_INVALID_ENCODING, "htmlCheckEncoding: wrong encoding meta\n");
    } else if (isUtf8Name(m.name) || id == XML_CHAR_ENCODING_UTF8) {
        // The window already holds UTF-8.
    } else if (xmlCharEncodingHandlerPtr h = findEncoding(m.name)) {
        // Text a converter already decodes stays as it is: a second one
        // would misread what the first produced.
        if (converting)
            xmlCharEncCloseFunc(h);
        else
            switchTo(ctxt, h);
    } else {
        err(ctxt, XML_ERR_UNSUPPORTED_ENCODING, "htmlCheckEncoding: unknown encoding %s\n",
            ux(m.name));
    }
    ctxt->inputCharset = 1;
}

enum TagResult { kTagFailed = -1, kTagReported = 0, kTagDiscarded = 1 };

// A start tag at the cursor, through its attributes (the closing '>' is
// left for elementStart).
TagResult parseStartTag(xmlParserCtxtPtr ctxt, MetaEncoding &meta, Attrs &attrs,
                        const xmlChar **nameOut) {
    skip(ctxt, 1);
    u8 buf[kMaxNameLen + 1];
    int n;
    const u8 *e = scanHtmlName(IN(ctxt)->cur, IN(ctxt)->end, buf, &n);
    if (!n) {
        err(ctxt, XML_ERR_NAME_REQUIRED, "htmlParseStartTag: invalid element name\n");
        const u8 *gt = static_cast<const u8 *>(std::memchr(IN(ctxt)->cur, '>', avail(ctxt)));
        moveTo(ctxt, gt ? gt : IN(ctxt)->end);
        return kTagFailed;
    }
    moveTo(ctxt, e);
    const xmlChar *name = internName(ctxt, buf, n);
    if (!name) return kTagFailed;
    *nameOut = name;

    autoClose(ctxt, name);
    implyFor(ctxt, name);
    bool discard = false;
    int index = elementIndex(name);
    if (index == kIdxHtml && ctxt->nameCount > 0) {
        err(ctxt, kErrStructure, "htmlParseStartTag: misplaced <html> tag\n", name);
        discard = true;
    } else if (index == kIdxHead && ctxt->nameCount != 1) {
        err(ctxt, kErrStructure, "htmlParseStartTag: misplaced <head> tag\n", name);
        discard = true;
    } else if (index == kIdxBody && bodyOpen(ctxt)) {
        // A second body is never opened, so at most one is open.
        err(ctxt, kErrStructure, "htmlParseStartTag: misplaced <body> tag\n", name);
        discard = true;
    }
    if (discard) ctxt->entityDepth++;

    for (;;) {
        skipBlanksCur(ctxt);
        if (isEofState(ctxt) || !avail(ctxt)) break;
        unsigned c = at(ctxt, 0);
        if (c == '>' || (c == '/' && at(ctxt, 1) == '>')) break;
        e = scanHtmlName(IN(ctxt)->cur, IN(ctxt)->end, buf, &n);
        if (!n) {
            err(ctxt, XML_ERR_NAME_REQUIRED, "error parsing attribute name\n");
            const u8 *p = IN(ctxt)->cur, *end = IN(ctxt)->end;
            while (p < end && !isBlankByte(*p) && *p != '>' &&
                   !(*p == '/' && p + 1 < end && p[1] == '>'))
                p++;
            if (p == IN(ctxt)->cur) p++;
            moveTo(ctxt, p);
            continue;
        }
        moveTo(ctxt, e);
        const xmlChar *aname = internName(ctxt, buf, n);
        if (!aname) return kTagFailed;
        skipBlanksCur(ctxt);
        xmlChar *value = nullptr;
        if (at(ctxt, 0) == '=') {
            skip(ctxt, 1);
            skipBlanksCur(ctxt);
            if (!avail(ctxt)) {
                err(ctxt, XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "AttValue: no value found\n", aname);
            } else {
                value = readValue(ctxt);
                if (isEofState(ctxt)) return kTagFailed;
            }
        }
        if (attrs.hasName(aname)) {
            err(ctxt, XML_ERR_ATTRIBUTE_REDEFINED, "Attribute %s redefined\n", aname);
            xmlFree(value);
            continue;
        }
        if (!attrs.add(aname, value)) return kTagFailed;
    }

    if (index == kIdxMeta) {
        if (const xmlChar *cs = attrs.value("charset")) {
            metaCharset(meta, cs);
        } else {
            const xmlChar *eq = attrs.value("http-equiv");
            const xmlChar *content = attrs.value("content");
            if (eq && content && !xmlStrcasecmp(eq, ux("Content-Type"))) metaContent(meta, content);
        }
    }
    if (discard) return kTagDiscarded;
    startElement(ctxt, name, attrs.count ? ctxt->attributeArray : nullptr);
    return kTagReported;
}

// A whole start tag at the cursor with what follows it: the element is
// ended at once when it is empty or closed by "/>".
void parseElementStart(xmlParserCtxtPtr ctxt) {
    const u8 *tagStart = IN(ctxt)->cur;
    MetaEncoding meta;
    const xmlChar *name = nullptr;
    TagResult r;
    {
        Attrs attrs{ctxt};
        r = parseStartTag(ctxt, meta, attrs, &name);
    }
    if (isEofState(ctxt) && ctxt->saxDisabled) return;
    if (r == kTagFailed) {
        if (at(ctxt, 0) == '>') skip(ctxt, 1);
        return;
    }
    if (r == kTagDiscarded) {
        if (at(ctxt, 0) == '>')
            skip(ctxt, 1);
        else if (at(ctxt, 0) == '/' && at(ctxt, 1) == '>')
            skip(ctxt, 2);
    } else {
        const htmlElemDesc *desc = findElement(name);
        if (!desc) err(ctxt, kErrUnknownTag, "Tag %s invalid\n", name);
        if (at(ctxt, 0) == '/' && at(ctxt, 1) == '>') {
            skip(ctxt, 2);
            endCurrent(ctxt);
        } else if (at(ctxt, 0) == '>') {
            skip(ctxt, 1);
            if (desc && desc->empty)
                endCurrent(ctxt);
            else
                recordStart(ctxt, tagStart);
        } else {
            // Only the end of the input stops a start tag short: the
            // element is closed with its end event, so every start event
            // stays paired.
            err(ctxt, XML_ERR_GT_REQUIRED, "Couldn't find end of Start Tag %s\n", name);
            if (ctxt->currentName == name) endCurrent(ctxt);
        }
    }
    applyMetaEncoding(ctxt, meta);
}

// --- end tags -------------------------------------------------------------------

int parseEndTagAt(xmlParserCtxtPtr ctxt) {
    if (!has(ctxt, "</")) {
        err(ctxt, XML_ERR_LTSLASH_REQUIRED, "htmlParseEndTag: '</' not found\n");
        return 0;
    }
    skip(ctxt, 2);
    u8 buf[kMaxNameLen + 1];
    int n;
    const u8 *e = scanHtmlName(IN(ctxt)->cur, IN(ctxt)->end, buf, &n);
    if (!n) return 0;
    moveTo(ctxt, e);
    skipBlanksCur(ctxt);
    if (at(ctxt, 0) == '>') {
        skip(ctxt, 1);
    } else {
        err(ctxt, XML_ERR_GT_REQUIRED, "End tag : expected '>'\n");
        const u8 *gt = static_cast<const u8 *>(std::memchr(IN(ctxt)->cur, '>', avail(ctxt)));
        moveTo(ctxt, gt ? gt + 1 : IN(ctxt)->end);
    }
    const xmlChar *name = internName(ctxt, buf, n);
    if (!name) return 0;
    int index = elementIndex(name, static_cast<size_t>(n));
    if (ctxt->entityDepth > 0 && (index == kIdxHtml || index == kIdxBody || index == kIdxHead)) {
        ctxt->entityDepth--;
        return 0;
    }
    int i = ctxt->nameCount - 1;
    while (i >= 0 && ctxt->nameStack[i] != name) i--;
    if (i < 0) {
        err(ctxt, XML_ERR_TAG_NAME_MISMATCH, "Unexpected end tag : %s\n", name);
        return 0;
    }
    int prio = endPriority(index);
    bool blocked = false;
    for (int k = ctxt->nameCount - 1; k > i; k--)
        if (endPriority(ctxt->nameStack[k]) > prio) blocked = true;
    if (!blocked) {
        while (ctxt->nameCount - 1 > i) {
            const xmlChar *open = ctxt->currentName;
            const htmlElemDesc *d = elementAt(currentIndex(ctxt));
            if (d && d->endTagKind == 3)
                err(ctxt, XML_ERR_TAG_NAME_MISMATCH, "Opening and ending tag mismatch: %s and %s\n",
                    name, open);
            endCurrent(ctxt);
        }
    }
    if (ctxt->currentName != name) {
        err(ctxt, XML_ERR_TAG_NAME_MISMATCH, "Opening and ending tag mismatch: %s and %s\n", name,
            ctxt->currentName);
        return 0;
    }
    endCurrent(ctxt);
    return 1;
}

// --- comments, processing instructions, declarations -----------------------------

// Copies [p, end) into v without the characters outside XML Char,
// reporting each with msg.
bool copyChars(xmlParserCtxtPtr ctxt, Vec<u8> &v, const u8 *p, const u8 *end, const char *msg) {
    if (!v.reserve(static_cast<size_t>(end - p) + 1)) {
        memErr(ctxt, "growing buffer failed\n");
        return false;
    }
    while (p < end) {
        int cp, len;
        if ((*p < 0x20 || *p == 0xEF) && badChar(p, &cp, &len)) {
            errInt(ctxt, XML_ERR_INVALID_CHAR, msg, cp);
            p += len;
            continue;
        }
        (void)v.push(*p++);
    }
    (void)v.push(0);
    return true;
}

// A comment at "<!--" whose end (the "--", or NULL at the end of input)
// is known.
void parseCommentTo(xmlParserCtxtPtr ctxt, const u8 *dashes) {
    xmlParserInputPtr in = IN(ctxt);
    const u8 *body = in->cur + 4;
    if (!dashes) {
        char head[51];
        size_t n = static_cast<size_t>(in->end - body);
        if (n > 50) n = 50;
        std::memcpy(head, body, n);
        head[n] = 0;
        err(ctxt, XML_ERR_COMMENT_NOT_FINISHED, "Comment not terminated \n<!--%.50s\n", ux(head));
        moveTo(ctxt, in->end);
        return;
    }
    bool bang = dashes[2] == '!';
    if (bang) err(ctxt, XML_ERR_COMMENT_NOT_FINISHED, "Comment incorrectly closed by '--!>'");
    const u8 *after = dashes + (bang ? 4 : 3);
    if (static_cast<size_t>(dashes - body) > kMaxTextLength && !(ctxt->options & HTML_PARSE_HUGE)) {
        err(ctxt, XML_ERR_COMMENT_NOT_FINISHED, "Comment too big found\n");
        moveTo(ctxt, after);
        return;
    }
    Vec<u8> v;
    if (!copyChars(ctxt, v, body, dashes, "Invalid char in comment 0x%X\n")) return;
    moveTo(ctxt, after);
    if (live(ctxt) && ctxt->saxHandler->comment)
        ctxt->saxHandler->comment(ctxt->userData, v.data());
}

void parseAbruptComment(xmlParserCtxtPtr ctxt, size_t len) {
    err(ctxt, kErrCommentAbrupt, "Comment abruptly ended");
    skip(ctxt, len);
    if (live(ctxt) && ctxt->saxHandler->comment) ctxt->saxHandler->comment(ctxt->userData, ux(""));
}

// A processing instruction at "<?" whose '>' (or NULL) is known.
void parsePIto(xmlParserCtxtPtr ctxt, const u8 *gt) {
    skip(ctxt, 2);
    xmlParserInputPtr in = IN(ctxt);
    const u8 *e = scanEntityName(in->cur, in->end);
    if (e == in->cur) {
        err(ctxt, XML_ERR_PI_NOT_STARTED, "PI is not started correctly");
        moveTo(ctxt, gt ? gt + 1 : in->end);
        return;
    }
    const xmlChar *target = internName(ctxt, in->cur, static_cast<int>(e - in->cur));
    if (!target) return;
    moveTo(ctxt, e);
    if (at(ctxt, 0) == '>') {
        skip(ctxt, 1);
        if (live(ctxt) && ctxt->saxHandler->processingInstruction)
            ctxt->saxHandler->processingInstruction(ctxt->userData, target, nullptr);
        return;
    }
    if (!isBlankByte(at(ctxt, 0)))
        err(ctxt, XML_ERR_SPACE_REQUIRED, "ParsePI: PI %s space expected\n", target);
    skipBlanksCur(ctxt);
    if (!gt) {
        err(ctxt, XML_ERR_PI_NOT_FINISHED, "ParsePI: PI %s never end ...\n", target);
        moveTo(ctxt, IN(ctxt)->end);
        return;
    }
    Vec<u8> v;
    if (!copyChars(ctxt, v, IN(ctxt)->cur, gt, "Invalid char in processing instruction 0x%X\n"))
        return;
    moveTo(ctxt, gt + 1);
    if (live(ctxt) && ctxt->saxHandler->processingInstruction)
        ctxt->saxHandler->processingInstruction(ctxt->userData, target, v.data());
}

// A quoted literal of a document type declaration; NULL when missing.
xmlChar *parseLiteral(xmlParserCtxtPtr ctxt, bool pubid) {
    const char *kind = pubid ? "PubidLiteral" : "SystemLiteral";
    unsigned q = at(ctxt, 0);
    if (q != '"' && q != '\'') {
        err(ctxt, XML_ERR_LITERAL_NOT_STARTED,
            pubid ? "PubidLiteral \" or ' expected\n" : "SystemLiteral \" or ' expected\n");
        return nullptr;
    }
    skip(ctxt, 1);
    const u8 *p = IN(ctxt)->cur, *end = IN(ctxt)->end;
    bool bad = false;
    while (p < end && *p != q) {
        unsigned c = *p;
        bool ok =
            pubid ? xmlIsPubidChar_tab[c] != 0 : (c >= 0x20 || c == 0x9 || c == 0xA || c == 0xD);
        if (!ok && !bad) {
            bad = true;
            char msg[64];
            std::snprintf(msg, sizeof msg, "Invalid char in %s 0x%%X\n", kind);
            errInt(ctxt, XML_ERR_INVALID_CHAR, msg, static_cast<int>(c));
        }
        p++;
    }
    if (p >= end) {
        err(ctxt, XML_ERR_LITERAL_NOT_FINISHED,
            pubid ? "Unfinished PubidLiteral\n" : "Unfinished SystemLiteral\n");
        moveTo(ctxt, end);
        return nullptr;
    }
    xmlChar *lit = bad ? nullptr : dupBytes(IN(ctxt)->cur, static_cast<size_t>(p - IN(ctxt)->cur));
    if (!bad && !lit) memErr(ctxt, nullptr);
    moveTo(ctxt, p + 1);
    return lit;
}

void parseDocTypeAt(xmlParserCtxtPtr ctxt) {
    skip(ctxt, 9);
    skipBlanksCur(ctxt);
    xmlParserInputPtr in = IN(ctxt);
    const u8 *e = scanEntityName(in->cur, in->end);
    const xmlChar *name = nullptr;
    if (e == in->cur) {
        err(ctxt, XML_ERR_NAME_REQUIRED, "htmlParseDocTypeDecl : no DOCTYPE name !\n");
    } else {
        name = internName(ctxt, in->cur, static_cast<int>(e - in->cur));
        if (!name) return;
        moveTo(ctxt, e);
    }
    skipBlanksCur(ctxt);
    Owned<xmlChar> pub, sys;
    if (ciHas(ctxt, "public")) {
        skip(ctxt, 6);
        if (!isBlankByte(at(ctxt, 0)))
            err(ctxt, XML_ERR_SPACE_REQUIRED, "Space required after 'PUBLIC'\n");
        skipBlanksCur(ctxt);
        pub.reset(parseLiteral(ctxt, true));
        if (!pub) {
            err(ctxt, XML_ERR_PUBID_REQUIRED,
                "htmlParseExternalID: PUBLIC, no Public Identifier\n");
        } else {
            skipBlanksCur(ctxt);
            if (at(ctxt, 0) == '"' || at(ctxt, 0) == '\'') sys.reset(parseLiteral(ctxt, false));
        }
    } else if (ciHas(ctxt, "system")) {
        skip(ctxt, 6);
        if (!isBlankByte(at(ctxt, 0)))
            err(ctxt, XML_ERR_SPACE_REQUIRED, "Space required after 'SYSTEM'\n");
        skipBlanksCur(ctxt);
        sys.reset(parseLiteral(ctxt, false));
        if (!sys) err(ctxt, XML_ERR_URI_REQUIRED, "htmlParseExternalID: SYSTEM, no URI\n");
    }
    if (isEofState(ctxt) && ctxt->saxDisabled) return;
    skipBlanksCur(ctxt);
    if (at(ctxt, 0) == '>') {
        skip(ctxt, 1);
    } else {
        err(ctxt, XML_ERR_DOCTYPE_NOT_FINISHED, "DOCTYPE improperly terminated\n");
        const u8 *gt = static_cast<const u8 *>(std::memchr(IN(ctxt)->cur, '>', avail(ctxt)));
        moveTo(ctxt, gt ? gt + 1 : IN(ctxt)->end);
    }
    if (live(ctxt) && ctxt->saxHandler->internalSubset)
        ctxt->saxHandler->internalSubset(ctxt->userData, name, pub.get(), sys.get());
}

// Raw text of script or style from the cursor to stop.
void parseRawTo(xmlParserCtxtPtr ctxt, const u8 *stop) {
    const u8 *p = IN(ctxt)->cur;
    auto deliver = [&](const u8 *s, const u8 *e) {
        while (s < e && live(ctxt)) {
            size_t n = static_cast<size_t>(e - s);
            if (n > kTextChunk) {
                n = kTextChunk;
                while (n > 1 && (s[n] & 0xC0) == 0x80) n--;
            }
            if (ctxt->saxHandler->cdataBlock)
                ctxt->saxHandler->cdataBlock(ctxt->userData, s, static_cast<int>(n));
            else
                characters(ctxt, s, n);
            s += n;
        }
    };
    const u8 *run = p;
    while (p < stop) {
        int cp, len;
        if ((*p < 0x20 || *p == 0xEF) && badChar(p, &cp, &len)) {
            deliver(run, p);
            moveTo(ctxt, p);
            errInt(ctxt, XML_ERR_INVALID_CHAR, "Invalid char in CDATA 0x%X\n", cp);
            p += len;
            run = p;
            continue;
        }
        if (ctxt->recovery && *p == '<' && p + 1 < stop && p[1] == '/') {
            moveTo(ctxt, p);
            err(ctxt, XML_ERR_TAG_NAME_MISMATCH, "Element %s embeds close tag\n",
                ctxt->currentName);
        }
        p++;
    }
    deliver(run, stop);
    moveTo(ctxt, stop);
}

// Whether the cursor is at the end tag that ends raw text (the search for
// it and the search for the end tag's '>' must not share a resume point).
bool rawEndAtCursor(xmlParserCtxtPtr ctxt) {
    if (at(ctxt, 0) != '<' || at(ctxt, 1) != '/') return false;
    if (!ctxt->recovery) return isAsciiLetter(at(ctxt, 2));
    size_t n = std::strlen(cs(ctxt->currentName));
    return avail(ctxt) >= n + 2 && ciEq(IN(ctxt)->cur + 2, cs(ctxt->currentName), n);
}

bool inRawElement(xmlParserCtxtPtr ctxt) {
    int index = currentIndex(ctxt);
    return index == kIdxScript || index == kIdxStyle;
}

// --- the engine -------------------------------------------------------------------

void addDefaultDtd(xmlParserCtxtPtr ctxt) {
    xmlDocPtr doc = ctxt->document;
    if (!doc || doc->intSubset || (ctxt->options & HTML_PARSE_NO_DEFAULT_DTD)) return;
    if (!xmlCreateIntSubset(doc, ux("html"), ux(kDefaultPublicId), ux(kDefaultSystemId)))
        memErr(ctxt, nullptr);
}

void startDocument(xmlParserCtxtPtr ctxt) {
    if (!ctxt->saxHandler) return;
    if (ctxt->saxHandler->setDocumentLocator)
        ctxt->saxHandler->setDocumentLocator(ctxt->userData, __xmlDefaultSAXLocator());
    if (!avail(ctxt)) err(ctxt, XML_ERR_DOCUMENT_EMPTY, "Document is empty\n");
    if (live(ctxt) && ctxt->saxHandler->startDocument)
        ctxt->saxHandler->startDocument(ctxt->userData);
}

void detectEncoding(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = IN(ctxt);
    if (in->encoding || ctxt->declaredEncoding || (in->buffer && in->buffer->encoder) ||
        avail(ctxt) < 4)
        return;
    xmlCharEncoding enc = xmlDetectCharEncoding(in->cur, 4);
    if (enc == XML_CHAR_ENCODING_UTF8 || enc == XML_CHAR_ENCODING_UTF16LE ||
        enc == XML_CHAR_ENCODING_UTF16BE) {
        xmlSwitchEncoding(ctxt, enc);
        ctxt->inputCharset = 1;
        validated(ctxt) = absPos(IN(ctxt), IN(ctxt)->cur);
    }
}

// The step's answer when a construct is not ready to parse.
Step retry(Prep k) { return k == kPrepMore ? kWait : kNext; }

// Whether the bytes at the cursor may still become word (case-insensitive)
// once more arrive.
bool mayBecome(xmlParserCtxtPtr ctxt, const char *word) {
    size_t n = std::strlen(word), a = avail(ctxt);
    return a < n && ciEq(IN(ctxt)->cur, word, a);
}

// Markup that starts with "<!" or "<?" at the cursor, in any state.
// doctypeOk: a document type declaration is expected here.
Step markupDecl(Run &r, bool doctypeOk) {
    xmlParserCtxtPtr ctxt = r.ctxt;
    if (has(ctxt, "<!--")) {
        if (avail(ctxt) >= 5 && at(ctxt, 4) == '>') {
            parseAbruptComment(ctxt, 5);
            return kNext;
        }
        if (avail(ctxt) >= 6 && at(ctxt, 4) == '-' && at(ctxt, 5) == '>') {
            parseAbruptComment(ctxt, 6);
            return kNext;
        }
        if (avail(ctxt) < 6 && !r.terminate) return kWait;
        const u8 *d = findCommentEnd(ctxt);
        if (!d && !r.terminate) return kWait;
        if (Prep k = prepare(ctxt, d ? d + (d[2] == '!' ? 4 : 3) : IN(ctxt)->end, r.terminate);
            k != kPrepReady)
            return retry(k);
        d = findCommentEnd(ctxt);  // the window may have moved
        parseCommentTo(ctxt, d);
        return kNext;
    }
    if (has(ctxt, "<?")) {
        const u8 *gt = findByte(ctxt, 2, '>');
        if (!gt && !r.terminate) return kWait;
        if (Prep k = prepare(ctxt, gt ? gt + 1 : IN(ctxt)->end, r.terminate); k != kPrepReady)
            return retry(k);
        parsePIto(ctxt, static_cast<const u8 *>(std::memchr(IN(ctxt)->cur, '>', avail(ctxt))));
        return kNext;
    }
    // "<!" and something else.
    if (!r.terminate && (mayBecome(ctxt, "<!doctype") || mayBecome(ctxt, "<!--"))) return kWait;
    if (ciHas(ctxt, "<!doctype")) {
        const u8 *gt = findDeclEnd(ctxt);
        if (!gt && !r.terminate) return kWait;
        if (Prep k = prepare(ctxt, gt ? gt + 1 : IN(ctxt)->end, r.terminate); k != kPrepReady)
            return retry(k);
        if (!doctypeOk) err(ctxt, kErrStructure, "Misplaced DOCTYPE declaration\n", ux("DOCTYPE"));
        parseDocTypeAt(ctxt);
        if (doctypeOk) ctxt->state = XML_PARSER_PROLOG;
        return kNext;
    }
    const u8 *gt = findByte(ctxt, 2, '>');
    if (!gt && !r.terminate) return kWait;
    err(ctxt, kErrBogusComment, "Incorrectly opened comment\n");
    moveTo(ctxt, gt ? gt + 1 : IN(ctxt)->end);
    return kNext;
}

Step stepContent(Run &r) {
    xmlParserCtxtPtr ctxt = r.ctxt;
    if (inRawElement(ctxt) && !rawEndAtCursor(ctxt)) {
        const u8 *stop = findRawEnd(ctxt);
        if (!stop && !r.terminate) return kWait;
        if (stop != IN(ctxt)->cur) {
            if (Prep k = prepare(ctxt, stop ? stop : IN(ctxt)->end, r.terminate); k != kPrepReady)
                return retry(k);
            stop = findRawEnd(ctxt);
            parseRawTo(ctxt, stop ? stop : IN(ctxt)->end);
            return kNext;
        }
        // The end tag at the cursor ends the raw text.
    }
    unsigned c = at(ctxt, 0);
    if (c == '<') {
        if (avail(ctxt) < 2 && !r.terminate) return kWait;
        unsigned n1 = at(ctxt, 1);
        if (n1 == '/') {
            const u8 *gt = findByte(ctxt, 2, '>');
            if (!gt && !r.terminate) return kWait;
            if (Prep k = prepare(ctxt, gt ? gt + 1 : IN(ctxt)->end, r.terminate); k != kPrepReady)
                return retry(k);
            parseEndTagAt(ctxt);
            if (ctxt->nameCount == 0) ctxt->state = XML_PARSER_EPILOG;
            return kNext;
        }
        if (n1 == '!' || n1 == '?') return markupDecl(r, false);
        if (isAsciiLetter(n1)) {
            const u8 *gt = findTagEnd(ctxt);
            if (!gt && !r.terminate) return kWait;
            if (Prep k = prepare(ctxt, gt ? gt + 1 : IN(ctxt)->end, r.terminate); k != kPrepReady)
                return retry(k);
            ctxt->state = XML_PARSER_CONTENT;
            parseElementStart(ctxt);
            return kNext;
        }
        skip(ctxt, 1);
        if (live(ctxt)) {
            checkParagraph(ctxt);
            characters(ctxt, ux("<"), 1);
        }
        if (ctxt->state == XML_PARSER_EPILOG) ctxt->state = XML_PARSER_CONTENT;
        return kNext;
    }
    const u8 *lt = findByte(ctxt, 0, '<');
    if (!lt && !r.terminate) return kWait;
    const u8 *limit = lt ? lt : IN(ctxt)->end;
    if (Prep k = prepare(ctxt, limit, r.terminate); k != kPrepReady) return retry(k);
    limit = static_cast<const u8 *>(std::memchr(IN(ctxt)->cur, '<', avail(ctxt)));
    if (!limit) limit = IN(ctxt)->end;
    if (ctxt->state == XML_PARSER_EPILOG) {
        bool blank = true;
        for (const u8 *p = IN(ctxt)->cur; p < limit && blank; p++) blank = isBlankByte(*p);
        if (!blank) ctxt->state = XML_PARSER_CONTENT;
    }
    parseCharData(r, limit);
    return kNext;
}

Step step(Run &r) {
    xmlParserCtxtPtr ctxt = r.ctxt;
    switch (ctxt->state) {
        case XML_PARSER_START: {
            if (avail(ctxt) < 4 && !r.terminate) return kWait;
            detectEncoding(ctxt);
            skipBlanksCur(ctxt);
            if (!avail(ctxt) && !r.terminate) return kWait;
            startDocument(ctxt);
            ctxt->state = XML_PARSER_MISC;
            return kNext;
        }
        case XML_PARSER_MISC:
        case XML_PARSER_PROLOG: {
            skipBlanksCur(ctxt);
            if (!avail(ctxt)) return kWait;
            if (at(ctxt, 0) == '<') {
                if (avail(ctxt) < 2 && !r.terminate) return kWait;
                bool doctypeOk = ctxt->state == XML_PARSER_MISC;
                unsigned n1 = at(ctxt, 1);
                if (n1 == '?' || has(ctxt, "<!--")) return markupDecl(r, doctypeOk);
                if (n1 == '!') {
                    if (!r.terminate && (mayBecome(ctxt, "<!doctype") || mayBecome(ctxt, "<!--")))
                        return kWait;
                    if (doctypeOk && ciHas(ctxt, "<!doctype")) return markupDecl(r, true);
                }
            }
            ctxt->state = XML_PARSER_CONTENT;
            return kNext;
        }
        case XML_PARSER_START_TAG:
        case XML_PARSER_END_TAG:
        case XML_PARSER_CONTENT:
        case XML_PARSER_EPILOG:
            if (!avail(ctxt)) return kWait;
            return stepContent(r);
        case XML_PARSER_EOF:
            return kWait;
        default: {
            static const char *const kInternal[] = {
                nullptr,
                nullptr,
                "HPP: internal error, state == PI\n",
                "HPP: internal error, state == DTD\n",
                nullptr,
                "HPP: internal error, state == COMMENT\n",
                nullptr,
                nullptr,
                "HPP: internal error, state == CDATA\n",
                nullptr,
                "HPP: internal error, state == ENTITY_DECL\n",
                "HPP: internal error, state == ENTITY_VALUE\n",
                "HPP: internal error, state == ATTRIBUTE_VALUE\n",
                "HPP: internal error, state == XML_PARSER_SYSTEM_LITERAL\n",
                nullptr,
                "HPP: internal error, state == XML_PARSER_IGNORE\n",
                "HPP: internal error, state == XML_PARSER_LITERAL\n"};
            int s = ctxt->state;
            const char *msg = s >= 0 && s <= 16 ? kInternal[s] : nullptr;
            err(ctxt, XML_ERR_INTERNAL_ERROR, msg ? msg : "HPP: internal error\n");
            ctxt->state =
                s == XML_PARSER_ATTRIBUTE_VALUE ? XML_PARSER_START_TAG : XML_PARSER_CONTENT;
            return kNext;
        }
    }
}

void finish(xmlParserCtxtPtr ctxt, bool document);

// Runs steps until the engine waits for input or the parse ends.
void engine(Run &r) {
    xmlParserCtxtPtr ctxt = r.ctxt;
    while (!isEofState(ctxt) && ctxt->input) {
        const u8 *before = IN(ctxt)->cur, *base = IN(ctxt)->base;
        int state = ctxt->state;
        int depth = ctxt->nameCount;
        if (step(r) == kWait) break;
        if (isEofState(ctxt)) {
            // Halted (an allocation failure, the depth limit): what is
            // open ends now, the same wherever the input was cut.
            finish(ctxt, r.document);
            break;
        }
        // Every step consumes input or changes state; should one ever do
        // neither, skipping a byte keeps the loop finite.
        if (IN(ctxt)->cur == before && IN(ctxt)->base == base && ctxt->state == state &&
            ctxt->nameCount == depth && avail(ctxt))
            skip(ctxt, 1);
        shrinkWindow(ctxt);
    }
}

// End of input: every open element ends, then the document.
void finish(xmlParserCtxtPtr ctxt, bool document) {
    while (ctxt->nameCount > 0) endCurrent(ctxt);
    if (document) {
        if (ctxt->saxHandler && ctxt->saxHandler->endDocument)
            ctxt->saxHandler->endDocument(ctxt->userData);
        addDefaultDtd(ctxt);
    }
}

// Gives a string input a stream of its own, so that its encoding can be
// switched and its text repaired in place like any other input's.
bool ensureBuffered(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = IN(ctxt);
    if (in->buffer) return true;
    size_t len = avail(ctxt);
    if (len > INT32_MAX) return false;
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateMem(cs(in->cur), static_cast<int>(len), XML_CHAR_ENCODING_NONE);
    if (!buf) {
        memErr(ctxt, nullptr);
        return false;
    }
    in->consumed += static_cast<unsigned long>(in->cur - in->base);
    if (in->freeBase) {
        in->freeBase(const_cast<xmlChar *>(in->base));
        in->freeBase = nullptr;
    }
    in->buffer = buf;
    if (!repoint(in, 0)) {
        memErr(ctxt, nullptr);
        return false;
    }
    return true;
}

}  // namespace

xmlCharEncodingHandlerPtr findEncoding(const char *name) {
    xmlCharEncodingHandlerPtr h = ostrel::enc::findDeclaredEncoding(name);
    if (h && h->name && !xmlStrcasecmp(ux(h->name), ux("ISO-8859-1")))
        if (xmlCharEncodingHandlerPtr w = xmlFindCharEncodingHandler("windows-1252")) {
            xmlCharEncCloseFunc(h);
            return w;
        }
    return h;
}

void useEncodingName(xmlParserCtxtPtr ctxt, const char *name) {
    MetaEncoding m;
    metaCharset(m, ux(name));
    applyMetaEncoding(ctxt, m);
}

void parseAll(xmlParserCtxtPtr ctxt) {
    if (!ensureBuffered(ctxt)) return;
    Run r{ctxt, false};
    for (;;) {
        engine(r);
        if (isEofState(ctxt) || !ctxt->input) break;
        if (fill(ctxt) > 0) continue;
        r.terminate = true;
        engine(r);
        break;
    }
    if (isEofState(ctxt)) return;  // the engine finished on its halt
    if (ctxt->state == XML_PARSER_START && ctxt->input) startDocument(ctxt);
    finish(ctxt, true);
    ctxt->state = XML_PARSER_EOF;
}

void parseContentOnly(xmlParserCtxtPtr ctxt) {
    if (!ctxt->input || !ensureBuffered(ctxt)) return;
    // Content parsed into an element (a fragment) is inside that element:
    // its name opens the name stack, without events, so that text does
    // not open a paragraph and the auto-close rules see the real parent.
    xmlNodePtr holder = ctxt->currentNode;
    bool context =
        ctxt->nameCount == 0 && holder && holder->type == XML_ELEMENT_NODE && holder->name;
    if (context) {
        const xmlChar *n = xmlDictLookup(ctxt->dict, holder->name, -1);
        if (!n || !pushName(ctxt, n)) return;
    }
    int depth = ctxt->nameCount;
    ctxt->state = XML_PARSER_CONTENT;
    Run r{ctxt, false, false};
    for (;;) {
        engine(r);
        if (isEofState(ctxt)) return;
        if (fill(ctxt) > 0) continue;
        r.terminate = true;
        engine(r);
        break;
    }
    while (ctxt->nameCount > depth) endCurrent(ctxt);
    if (context && ctxt->nameCount == depth) popName(ctxt);
}

void parseOneElement(xmlParserCtxtPtr ctxt) {
    if (!ctxt->input || !ensureBuffered(ctxt)) return;
    if (at(ctxt, 0) != '<' || !isAsciiLetter(at(ctxt, 1))) return;
    int depth = ctxt->nameCount;
    ctxt->state = XML_PARSER_CONTENT;
    Run r{ctxt, false, false};
    bool started = false;
    for (;;) {
        while (!isEofState(ctxt) && avail(ctxt)) {
            if (started && ctxt->nameCount <= depth) break;
            Step s = step(r);
            started = true;
            if (s == kWait) break;
            shrinkWindow(ctxt);
        }
        if (isEofState(ctxt) || (started && ctxt->nameCount <= depth) || r.terminate) break;
        if (fill(ctxt) <= 0) r.terminate = true;
    }
    while (ctxt->nameCount > depth) endCurrent(ctxt);
}

int appendToInput(xmlParserCtxtPtr ctxt, const char *chunk, int size) {
    xmlParserInputPtr in = IN(ctxt);
    if (!in->buffer) return -1;
    size_t off = static_cast<size_t>(in->cur - in->base);
    if (xmlParserInputBufferPush(in->buffer, size, chunk) < 0) return -1;
    return repoint(in, off) ? 0 : -1;
}

int flushInput(xmlParserCtxtPtr ctxt, int terminate) {
    xmlParserInputPtr in = IN(ctxt);
    xmlParserInputBufferPtr buf = in->buffer;
    if (!buf || !buf->encoder || !buf->raw || xmlBufUse(buf->raw) == 0) return 0;
    size_t off = static_cast<size_t>(in->cur - in->base);
    size_t before = xmlBufUse(buf->raw);
    int n = xmlCharEncInput(buf, terminate);
    if (n > 0) buf->rawConsumed += before - xmlBufUse(buf->raw);
    if (!repoint(in, off)) {
        memErr(ctxt, nullptr);
        return -1;
    }
    return n < 0 ? -1 : 0;
}

int parseChunkStep(xmlParserCtxtPtr ctxt, int terminate) {
    Run r{ctxt, terminate != 0};
    engine(r);
    if (!terminate) return ctxt->lastErrorCode;
    if (ctxt->state != XML_PARSER_EOF) {
        if (ctxt->state == XML_PARSER_START) startDocument(ctxt);
        if (ctxt->state != XML_PARSER_MISC && ctxt->state != XML_PARSER_EPILOG) {
            ctxt->lastErrorCode = XML_ERR_DOCUMENT_END;
            ctxt->wellFormed = 0;
        }
        finish(ctxt, true);
        ctxt->state = XML_PARSER_EOF;
    }
    return ctxt->lastErrorCode;
}

}  // namespace ostrel::html
