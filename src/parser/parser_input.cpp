// Parser inputs and the cursor: input constructors, growing and shrinking
// the window, decoding the current character with line and column
// counting, skipping blanks and switching the encoding of an open input.
#include <ostrel/entities.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/parser_errors.hpp"
#include "core/util.hpp"
#include "io/io.hpp"
#include "parser/cursor.hpp"
#include "text/buf.hpp"
#include "text/chars.hpp"
#include "text/xstr.hpp"

namespace ostrel {
namespace {

// The code a failed conversion leaves (I18N domain).
constexpr int kConvFailed = 6003;

using ostrel::ux;

// Takes one argument for the format; callers whose format has no conversion pass NULL.
void debugEntities(const char *fmt, const char *arg) {
    if (*__xmlParserDebugEntities()) (*__xmlGenericError())(*__xmlGenericErrorContext(), fmt, arg);
}

// Re-points the window of an input at its stream's decoded text, keeping
// the cursor's offset from the window's start.  A buffer that failed (an
// allocation refused while it grew) hands out no text: the window stays
// on the block it still owns, and the caller learns of the failure.
bool repoint(xmlParserInputPtr in, size_t curOffset) {
    xmlBuf *buf = in->buffer->buffer;
    xmlChar *content = xmlBufContent(buf);
    // An offset equal to the used length is allowed and puts the cursor at the end of the window;
    // one beyond it would leave the cursor outside the text.
    if (!content || curOffset > xmlBufUse(buf)) return false;
    in->base = content;
    in->cur = in->base + curOffset;
    in->end = in->base + xmlBufUse(buf);
    return true;
}

// Whether the input's stream has failed for want of memory.
bool outOfMemory(const xmlParserInput *in) {
    // Lets callers of xmlParserInputGrow tell a failed allocation from the other reasons for -1,
    // such as an input that reads from memory and has no stream.
    return in->buffer && (in->buffer->error == XML_ERR_NO_MEMORY ||
                          (in->buffer->buffer && in->buffer->buffer->error));
}

// Decodes raw bytes a converting stream still holds (the stream's grow
// stops at the end of its source without converting what remains).
int decodePending(xmlParserInputBuffer *in) {
    if (!in->encoder || !in->raw || xmlBufUse(in->raw) == 0) return 0;
    size_t before = xmlBufUse(in->raw);
    int n = xmlCharEncInput(in, 1);
    // Counts the raw bytes the converter took, not the text it produced: 100 raw bytes before and
    // 4 left after add 96.
    if (n > 0) in->rawConsumed += before - xmlBufUse(in->raw);
    return n;
}

void internalFatal(xmlParserCtxtPtr ctxt, const char *text) {
    xmlFatalErrText(ctxt, XML_ERR_INTERNAL_ERROR, text);
}

bool nameIs(const char *name, const char *want) { return name && std::strcmp(name, want) == 0; }

// Installs handler on input; firstLine is the byte count decoded at once
// (-1: the converter's choice).
int switchInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr input, xmlCharEncodingHandlerPtr handler,
                int firstLine) {
    // Conversion works on the stream's buffers, so an input without a stream is refused and the
    // handler is closed. Once installed, the handler belongs to the stream. If no text has arrived
    // yet, installing it is enough; otherwise the unread bytes are moved to the raw side and a
    // first part is converted at once.
    if (!input || !handler) return -1;
    if (!input->buffer) {
        internalFatal(ctxt, "static memory buffer doesn't support encoding\n");
        xmlCharEncCloseFunc(handler);
        return -1;
    }
    if (ctxt) ctxt->inputCharset = 1;
    xmlParserInputBuffer *in = input->buffer;
    // The stream is converting already, so its buffers stay as they are: text decoded so far is
    // kept and the remaining raw bytes go through the new handler. Closing the old handler when
    // both are the same would destroy the one in use.
    if (in->encoder) {
        if (in->encoder != handler) {
            xmlCharEncCloseFunc(in->encoder);
            in->encoder = handler;
        }
        return 0;
    }
    in->encoder = handler;
    if (!in->buffer || xmlBufIsEmpty(in->buffer)) return 0;

    // A byte order mark that fits the handler is stepped over, so it does not reach the parser as
    // a character. With UTF-16LE and the bytes FF FE 3C 00, conversion starts at 3C 00.
    const xmlChar *cur = input->cur;
    if ((nameIs(handler->name, "UTF-16LE") || nameIs(handler->name, "UTF-16")) &&
        cur[0] == 0xFF && cur[1] == 0xFE)
        cur += 2;
    else if (nameIs(handler->name, "UTF-16BE") && cur[0] == 0xFE && cur[1] == 0xFF)
        cur += 2;
    else if (nameIs(handler->name, "UTF-8") && cur[0] == 0xEF && cur[1] == 0xBB &&
             cur[2] == 0xBF)
        cur += 3;

    // What lies before the cursor is done with; the rest becomes the raw
    // input of the converter, which fills a new buffer.
    size_t processed = static_cast<size_t>(cur - input->base);
    xmlBuf *fresh = xmlBufCreate();
    if (!fresh) {
        xmlErrMemory(ctxt, nullptr);
        return -1;
    }
    // Dropping the processed bytes makes the raw buffer start at the cursor. They are added to
    // consumed because the new window begins with the first converted character.
    xmlBufShrink(in->buffer, processed);
    input->consumed += processed;
    if (in->raw) xmlBufFree(in->raw);
    in->raw = in->buffer;
    in->buffer = fresh;
    in->rawConsumed = processed;

    size_t before = xmlBufUse(in->raw);
    // HTML converts all the bytes at hand. XML converts a first part and leaves the rest raw, so a
    // later switch to another handler still applies to that rest.
    int n = (ctxt && ctxt->htmlMode) ? xmlCharEncInput(in, 1)
                                     : xmlCharEncFirstLineInput(in, firstLine);
    // Comes before the error check because base, cur and end still point into the buffer that has
    // become the raw one; they must follow the new buffer even when conversion failed.
    xmlBufResetInput(in->buffer, input);
    if (n < 0) {
        internalFatal(ctxt, "switching encoding: encoder error\n");
        return -1;
    }
    in->rawConsumed += before - xmlBufUse(in->raw);
    return 0;
}

}  // namespace

// Reports malformed UTF-8 and switches the context to Latin-1, so later bytes from 0x80 up are
// read as single characters instead of raising the error again. The dump reads four bytes at the
// cursor, so withDump may be true only when that many are left; the callers test this.
void encodingErrorAtCursor(xmlParserCtxtPtr ctxt, bool withDump) {
    xmlParserInputPtr in = ctxt->input;
    if (withDump) {
        char bytes[64];
        std::snprintf(bytes, sizeof bytes, "Bytes: 0x%02X 0x%02X 0x%02X 0x%02X\n", in->cur[0],
                      in->cur[1], in->cur[2], in->cur[3]);
        __xmlErrEncoding(ctxt, XML_ERR_INVALID_CHAR,
                         "Input is not proper UTF-8, indicate encoding !\n%s", ux(bytes),
                         nullptr);
    } else {
        __xmlErrEncoding(ctxt, XML_ERR_INVALID_CHAR,
                         "Input is not proper UTF-8, indicate encoding !\n", nullptr, nullptr);
    }
    ctxt->inputCharset = XML_CHAR_ENCODING_8859_1;
}

// Halts as well as reporting, since a window that cannot grow would otherwise look like the end of
// the document.
static void growFailed(xmlParserCtxtPtr ctxt) {
    xmlErrMemory(ctxt, "growing the input window");
    haltParser(ctxt);
}

// Fills the window ahead of the cursor and halts the parser when the look-up limit is passed,
// memory runs out or conversion fails. The window may move, so pointers into it must be taken
// again from ctxt->input afterwards.
void parserGrow(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = ctxt->input;
    if (!in || isEof(ctxt)) return;
    ptrdiff_t after = in->end - in->cur, before = in->cur - in->base;
    // An attribute value keeps the tag's earlier values in the window, and
    // its own length limit bounds what lies before the cursor: that limit,
    // not the look-up one, decides, as it does for a value read from memory.
    if (ctxt->state == XML_PARSER_ATTRIBUTE_VALUE) before = 0;
    // The limit applies on both sides of the cursor, and to streams that really read: inputs with
    // the no-op read callback and parses with the huge option are exempt.
    if ((after > kMaxLookup || before > kMaxLookup) && in->buffer &&
        in->buffer->readCallback != xmlInputReadCallbackNop && !isHuge(ctxt)) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "Huge input lookup");
        haltParser(ctxt);
        return;
    }
    // A source may hand out fewer bytes than asked for: read until the
    // window holds a chunk or the source has nothing more.
    int got;
    while ((got = xmlParserInputGrow(in, kInputChunk)) > 0 && in->end - in->cur < kInputChunk) {
    }
    // A negative result alone is no failure, because an input without a stream gives -1 too.
    if (got < 0 && outOfMemory(in)) {
        growFailed(ctxt);
        return;
    }
    // Bytes the encoder could not turn into characters (one left over at
    // the end of UTF-16 input, a cut sequence) end the document as not
    // well-formed, even when what came before them closed the root.
    if (in->buffer && in->buffer->error == 1544 /* encoder error */) {
        __xmlErrEncoding(ctxt, XML_ERR_INVALID_ENCODING, "Input conversion failed\n", nullptr,
                         nullptr);
        haltParser(ctxt);
        return;
    }
    if (in->cur > in->end || in->cur < in->base) {
        haltParser(ctxt);
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "cur index out of bound");
        return;
    }
    if (*in->cur == 0) xmlParserInputGrow(in, kInputChunk);
    OSTREL_ASSERT(windowSound(in));
}

// Drops text behind the cursor and refills if the cursor then stands on a zero byte. Callers must
// not keep pointers into the window across this call.
void parserShrink(xmlParserCtxtPtr ctxt) {
    xmlParserInputPtr in = ctxt->input;
    xmlParserInputShrink(in);
    if (*in->cur == 0) xmlParserInputGrow(in, kInputChunk);
    OSTREL_ASSERT(windowSound(in));
}

// Whether a run of blanks may go on: a run longer than the look-up limit
// stops the parse (unless the huge option is set), whatever the input.
bool blankRunWithinLimit(xmlParserCtxtPtr ctxt, size_t run) {
    // A run of exactly kMaxLookup blanks passes; one more stops the parse.
    if (run <= static_cast<size_t>(kMaxLookup) || isHuge(ctxt)) return true;
    xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "Huge input lookup");
    haltParser(ctxt);
    return false;
}

// Called now and then during a long run of blanks. Shrinking discards text behind the cursor, so
// mayShrink must be false while the caller still needs that text; the size test avoids shrinking
// for a small gain.
bool blankCheckpoint(xmlParserCtxtPtr ctxt, size_t run, bool mayShrink) {
    if (!blankRunWithinLimit(ctxt, run)) return false;
    xmlParserInputPtr in = ctxt->input;
    if (mayShrink && pulls(ctxt) && in->cur - in->base > 2 * kInputChunk) xmlParserInputShrink(in);
    return true;
}

// Returns the blanks skipped by this call, held at INT_MAX, while run also counts those of earlier
// pushed chunks and is what the limit is checked against. A single input outside the DTD takes the
// fast loop over raw bytes; otherwise xmlNextChar moves the cursor and finished entity inputs are
// popped.
int skipBlankRun(xmlParserCtxtPtr ctxt, bool mayShrink) {
    if (!ctxt || !ctxt->input) return 0;
    int count = 0;
    // A pushed run of blanks goes on where the last chunk ended it.
    size_t run = 0;
    // The saved length counts if the cursor is still where that run ended, and is cleared either
    // way so it cannot join a later run. If one chunk ended with 3000 blanks and the next starts
    // with 500, run reaches 3500 but the call returns 500.
    if (ctxt->blankRunLength) {
        if (cursorPos(ctxt->input) == ctxt->blankRunEnd) run = ctxt->blankRunLength;
        ctxt->blankRunLength = 0;
    }
    auto bump = [&]() {
        if (count < INT_MAX) count++;
        run++;
    };
    auto atWindowEnd = [&]() {
        if (run && ctxt->progressive && ctxt->input->cur >= ctxt->input->end) {
            ctxt->blankRunEnd = cursorPos(ctxt->input);
            ctxt->blankRunLength = run;
        }
    };
    if ((ctxt->inputCount == 1 && ctxt->state != XML_PARSER_DTD) ||
        ctxt->state == XML_PARSER_START) {
        xmlParserInputPtr in = ctxt->input;
        const xmlChar *cur = in->cur;
        for (;;) {
            unsigned c = *cur;
            if (c == 0x20 || c == 0x9 || c == 0xD) {
                bumpColumn(in);
            } else if (c == 0xA) {
                in->line++;
                in->column = 1;
            } else if (c == 0) {
                // The end of the window: what lies behind is done with, so
                // a long run keeps the window small as it goes.
                in->cur = cur;
                if (!blankRunWithinLimit(ctxt, run)) return count;
                if (mayShrink && pulls(ctxt) && in->cur - in->base > 2 * kInputChunk)
                    xmlParserInputShrink(in);
                // Shrinking and growing work from in->cur, which is why the local cursor was
                // written back first. A negative result is ignored unless memory ran out, since
                // memory inputs cannot grow.
                if (xmlParserInputGrow(in, kInputChunk) < 0 && outOfMemory(in)) {
                    growFailed(ctxt);
                    return count;
                }
                // The window may have moved, so the cursor is read again. A zero that is still
                // there is the end of the input or a NUL in the text, and both end the run.
                cur = in->cur;
                if (*cur == 0) break;
                continue;
            } else {
                break;
            }
            cur++;
            bump();
        }
        in->cur = cur;
        // The loop tests the limit at window ends; this catches a run that passed it and then
        // stopped inside a window.
        if (run > static_cast<size_t>(kMaxLookup) && !blankRunWithinLimit(ctxt, run)) return count;
        atWindowEnd();
        return count;
    }
    for (;;) {
        if (isEof(ctxt)) break;
        xmlParserInputPtr in = ctxt->input;
        unsigned c = *in->cur;
        if (isBlankByte(c)) {
            xmlNextChar(ctxt);
            // True once in 4096 blanks, first when run is 4095 and the 4096th has just been
            // consumed, so the limit is tested without slowing each step.
            if ((run & 0xFFF) == 0xFFF && !blankCheckpoint(ctxt, run, mayShrink)) break;
        } else if (c == 0 && ctxt->inputCount > 1 && in->cur >= in->end) {
            // The end of an entity: continue in the input below.
            xmlFreeInputStream(inputPop(ctxt));
            continue;
        } else {
            // Parameter-entity references are the DTD grammar's: it skips
            // blanks itself around them.
            break;
        }
        bump();
    }
    if (run > static_cast<size_t>(kMaxLookup) && !blankRunWithinLimit(ctxt, run)) return count;
    atWindowEnd();
    return count;
}

}  // namespace ostrel

using namespace ostrel;

namespace ostrel::seam {

// The I/O layer's entity loader creates file inputs through these.
xmlParserInputPtr newInputFromFile(xmlParserCtxtPtr ctxt, const char *filename) {
    return xmlNewInputFromFile(ctxt, filename);
}
void freeInputStream(xmlParserInputPtr input) { xmlFreeInputStream(input); }
int switchInputEncoding(xmlParserCtxtPtr ctxt, xmlParserInputPtr input,
                        xmlCharEncodingHandlerPtr handler) {
    return xmlSwitchInputEncoding(ctxt, input, handler);
}

}  // namespace ostrel::seam

extern "C" {

// --- inputs ------------------------------------------------------------------------

xmlParserInputPtr xmlNewInputStream(xmlParserCtxtPtr ctxt) {
    // The fields start zeroed, so the input has no window until a constructor gives it text or a
    // stream. Ids come from a counter in the context; sameEntity compares them to see whether a
    // declaration ends in the input it began in.
    auto *in = allocZeroed<xmlParserInput>();
    if (!in) {
        ostrel::xmlErrMemory(ctxt, "couldn't allocate a new input stream\n");
        return nullptr;
    }
    in->line = 1;
    in->column = 1;
    in->standalone = -1;
    if (ctxt) in->id = ctxt->nextInputId++;
    return in;
}

// Frees what the input owns, its stream included. The text at base is released through freeBase if
// one is set; string and entity inputs leave it unset because their text is borrowed.
void xmlFreeInputStream(xmlParserInputPtr input) {
    if (!input) return;
    xmlFree(const_cast<char *>(input->filename));
    xmlFree(const_cast<char *>(input->directory));
    xmlFree(const_cast<xmlChar *>(input->encoding));
    xmlFree(const_cast<xmlChar *>(input->version));
    if (input->freeBase && input->base) input->freeBase(const_cast<xmlChar *>(input->base));
    if (input->buffer) xmlFreeParserInputBuffer(input->buffer);
    xmlFree(input);
}

// On success the stream belongs to the returned input and is freed with it. When NULL is returned
// the stream has not been freed and stays with the caller.
xmlParserInputPtr xmlNewIOInputStream(xmlParserCtxtPtr ctxt, xmlParserInputBufferPtr input,
                                      xmlCharEncoding enc) {
    if (!input) return nullptr;
    debugEntities("new input from I/O\n", nullptr);
    xmlParserInputPtr in = xmlNewInputStream(ctxt);
    if (!in) return nullptr;
    in->buffer = input;
    xmlBufResetInput(input->buffer, in);
    if (enc != XML_CHAR_ENCODING_NONE && ctxt) {
        // The new input is not on the stack yet: switch it directly.
        xmlParserInputPtr saved = ctxt->input;
        ctxt->input = in;
        xmlSwitchEncoding(ctxt, enc);
        ctxt->input = saved;
    }
    return in;
}

// The input reads buffer in place, without a copy, so the string must stay valid for as long as
// the input is used.
xmlParserInputPtr xmlNewStringInputStream(xmlParserCtxtPtr ctxt, const xmlChar *buffer) {
    if (!buffer) {
        internalFatal(ctxt, "xmlNewStringInputStream string = NULL\n");
        return nullptr;
    }
    if (*__xmlParserDebugEntities())
        (*__xmlGenericError())(*__xmlGenericErrorContext(), "new fixed input: %.30s\n",
                               reinterpret_cast<const char *>(buffer));
    xmlParserInputPtr in = xmlNewInputStream(ctxt);
    if (!in) return nullptr;
    size_t len = std::strlen(reinterpret_cast<const char *>(buffer));
    in->base = in->cur = buffer;
    in->end = buffer + len;
    // The int length is capped for very long strings, while end marks the true end.
    in->length = len > INT_MAX ? INT_MAX : static_cast<int>(len);
    return in;
}

// An entity with content is read in place, so it must outlive the input. One without content goes
// to the external entity loader if its type is not among those below, which are reported as
// errors.
xmlParserInputPtr xmlNewEntityInputStream(xmlParserCtxtPtr ctxt, xmlEntityPtr entity) {
    if (!entity) {
        internalFatal(ctxt, "xmlNewEntityInputStream entity = NULL\n");
        return nullptr;
    }
    debugEntities("new input from entity: %s\n", reinterpret_cast<const char *>(entity->name));
    if (!entity->content) {
        const char *fmt = nullptr;
        switch (entity->entityType) {
            case XML_ENT_INTERNAL_GENERAL:
                fmt = "Internal entity %s without content !\n";
                break;
            case XML_ENT_EXTERNAL_UNPARSED:
                fmt = "Cannot parse entity %s\n";
                break;
            case XML_ENT_INTERNAL_PARAMETER:
                fmt = "Internal parameter entity %s without content !\n";
                break;
            case XML_ENT_PREDEFINED:
                fmt = "Predefined entity %s without content !\n";
                break;
            default:
                return xmlLoadExternalEntity(reinterpret_cast<const char *>(entity->URI),
                                             reinterpret_cast<const char *>(entity->publicId),
                                             ctxt);
        }
        xmlFatalErrFormatStr(ctxt, XML_ERR_INTERNAL_ERROR, fmt, entity->name);
        return nullptr;
    }
    xmlParserInputPtr in = xmlNewInputStream(ctxt);
    if (!in) return nullptr;
    if (entity->URI) {
        in->filename = reinterpret_cast<char *>(dupStr(entity->URI));
        if (!in->filename) {
            ostrel::xmlErrMemory(ctxt, nullptr);
            xmlFreeInputStream(in);
            return nullptr;
        }
    }
    // Zero is taken as not yet measured, and the length is stored in the entity for the next use.
    // An empty content gives 0 again, which does no harm.
    if (entity->length == 0)
        entity->length = static_cast<int>(std::strlen(reinterpret_cast<char *>(entity->content)));
    in->base = in->cur = entity->content;
    in->length = entity->length;
    in->end = entity->content + entity->length;
    return in;
}

// Opens the file or address as a stream and returns an input that owns it. The window is set last,
// after the checks that may still fail, and from xmlNewInputStream on a failure frees the stream
// together with the input.
xmlParserInputPtr xmlNewInputFromFile(xmlParserCtxtPtr ctxt, const char *filename) {
    debugEntities("new input from file: %s\n", filename ? filename : "(null)");
    if (!ctxt) return nullptr;
    if (!filename) {
        __xmlLoaderErr(ctxt, "failed to load external entity: NULL filename \n", nullptr);
        return nullptr;
    }
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateFilename(filename, XML_CHAR_ENCODING_NONE);
    if (!buf) {
        __xmlLoaderErr(ctxt, "failed to load external entity \"%s\"\n", filename);
        return nullptr;
    }
    xmlParserInputPtr in = xmlNewInputStream(ctxt);
    if (!in) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    in->buffer = buf;
    in->filename = dupCStr(filename);
    if (!in->filename) {
        ostrel::xmlErrMemory(ctxt, nullptr);
        xmlFreeInputStream(in);
        return nullptr;
    }
    in = xmlCheckHTTPInput(ctxt, in);
    // The HTTP check may end the input, so nothing is freed here. The directory and path are
    // worked out after it, from the name the input has by then.
    if (!in) return nullptr;
    char *directory = xmlParserGetDirectory(in->filename);
    xmlChar *canonic = xmlCanonicPath(ux(in->filename));
    if (!canonic) {
        xmlFree(directory);
        ostrel::xmlErrMemory(ctxt, nullptr);
        xmlFreeInputStream(in);
        return nullptr;
    }
    in->directory = directory;
    xmlFree(const_cast<char *>(in->filename));
    in->filename = reinterpret_cast<char *>(canonic);
    xmlBufResetInput(buf->buffer, in);
    // The first input opened sets the base directory if none is set. The context gets its own
    // copy, because the input frees its directory when it goes.
    if (!ctxt->baseDirectory && directory) ctxt->baseDirectory = dupCStr(directory);
    return in;
}

// Reading through this call is not supported: it fails whatever the arguments.
int xmlParserInputRead(xmlParserInputPtr, int) { return -1; }

// Returns a positive number when text was added, 0 when more than INPUT_CHUNK bytes are already
// ahead or nothing more comes, and -1 when the input cannot grow or its buffer failed.
int xmlParserInputGrow(xmlParserInputPtr in, int len) {
    if (!in || len < 0 || !in->buffer || !in->base || !in->cur || !in->buffer->buffer)
        return -1;
    if (in->end - in->cur > INPUT_CHUNK) return 0;
    xmlParserInputBuffer *buf = in->buffer;
    if (!buf->readCallback) return 0;
    // The cursor is kept as an offset because growing may move the buffer.
    size_t offset = static_cast<size_t>(in->cur - in->base);
    int ret = xmlParserInputBufferGrow(buf, len);
    if (ret == 0) {
        // At the end of the source, raw bytes may still wait for conversion. Turning them into a
        // positive result keeps callers reading instead of taking 0 for the end.
        int n = decodePending(buf);
        if (n > 0) ret = n;
    }
    if (!repoint(in, offset)) return -1;
    return ret;
}

void xmlParserInputShrink(xmlParserInputPtr in) {
    if (!in || !in->buffer || !in->buffer->buffer || !in->base) return;
    xmlBuf *buf = in->buffer->buffer;
    size_t used = static_cast<size_t>(in->cur - in->base);
    // Keeps kKeepBehind bytes before the cursor. xmlBufShrink returns what it really removed, and
    // used and consumed change by that amount, so consumed plus the cursor's offset stays the
    // same.
    if (used > INPUT_CHUNK) {
        size_t n = xmlBufShrink(buf, used - kKeepBehind);
        used -= n;
        in->consumed += n;
    }
    if (xmlBufUse(buf) - used <= INPUT_CHUNK && in->buffer->readCallback) {
        // The window must be valid again before the read, because the shrink moved the content.
        // The read may move it once more, hence the second repoint at the end.
        if (!repoint(in, used)) return;
        xmlParserInputBufferRead(in->buffer, 2 * INPUT_CHUNK);
        decodePending(in->buffer);
    }
    repoint(in, used);
}

// --- the cursor -------------------------------------------------------------------

int xmlCurrentChar(xmlParserCtxtPtr ctxt, int *len) {
    // Decodes the character at the cursor and puts its byte length in *len, leaving the advance to
    // the caller. Growing may move the window. A result of 0 means the end, a halted parser, a NUL
    // or a cut sequence.
    if (!ctxt || !len || !ctxt->input || isEof(ctxt)) return 0;
    xmlParserInputPtr in = ctxt->input;
    unsigned c = *in->cur;
    // One unsigned comparison covers 0x20 to 0x7F: a smaller byte wraps round to a large number
    // and fails the test.
    if (c - 0x20u < 0x60u) {
        *len = 1;
        return static_cast<int>(c);
    }
    if (ctxt->inputCharset == 1 && c >= 0x80) {
        const xmlChar *cur = in->cur;
        unsigned val;
        // Tests byte i for being a continuation byte. A zero there may just be the end of the
        // window, so it grows first and takes the cursor again.
        auto more = [&](int i) {
            if (cur[i] == 0) {
                xmlParserInputGrow(in, kInputChunk);
                cur = in->cur;
            }
            return (cur[i] & 0xC0) == 0x80;
        };
        // Rejects a stray continuation byte, 0x80 to 0xBF, and 0xC0, which could start nothing but
        // an overlong form.
        if ((c & 0x40) == 0 || c == 0xC0 || !more(1)) goto encoding_error;
        if (c < 0xE0) {
            // C3 A9 gives 3 << 6 | 0x29 = 0xE9. The minimum below refuses overlong forms: C1 81
            // would give 0x41.
            val = ((c & 0x1F) << 6) | (cur[1] & 0x3F);
            if (val < 0x80) goto encoding_error;
            *len = 2;
        } else {
            if (!more(2)) goto encoding_error;
            if (c < 0xF0) {
                // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
                val = ((c & 0x0F) << 12) | ((cur[1] & 0x3F) << 6) | (cur[2] & 0x3F);
                if (val < 0x800) goto encoding_error;
                *len = 3;
            } else {
                if (!more(3) || c > 0xF7) goto encoding_error;
                val = ((c & 0x07) << 18) | ((cur[1] & 0x3F) << 12) | ((cur[2] & 0x3F) << 6) |
                      (cur[3] & 0x3F);
                if (val <= 0xFFFF) goto encoding_error;
                *len = 4;
            }
        }
        // Surrogates, 0xFFFE, 0xFFFF and values above 0x10FFFF are reported, but the value and its
        // length are still returned so the caller can step over it.
        if (val > 0xD7FF && !(val >= 0xE000 && val <= 0xFFFD) &&
            !(val >= 0x10000 && val <= 0x10FFFF)) {
            xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR, "Char 0x%X out of allowed range\n",
                                 static_cast<int>(val));
        }
        return static_cast<int>(val);

    encoding_error:
        // A length of 0 tells the caller that nothing was decoded, and no error is raised since
        // more bytes may follow.
        if (in->end - in->cur < 4) {
            // Possibly a sequence cut by the end of what has arrived.
            *len = 0;
            return 0;
        }
        encodingErrorAtCursor(ctxt, true);
        *len = 1;
        return static_cast<int>(*in->cur);
    }
    *len = 1;
    if (c == 0) {
        xmlParserInputGrow(in, kInputChunk);
        if (*in->cur == 0) {
            // A zero at the end of the window is the end of the input and raises no error; one
            // before it is a NUL in the text, which XML forbids.
            if (in->cur >= in->end) return 0;
            xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR, "Char 0x%X out of allowed range\n",
                                 0);
            return 0;
        }
        // The cursor now stands on a nonzero byte, so this recursion does not come back here.
        return xmlCurrentChar(ctxt, len);
    }
    if (c == 0xD) {
        if (in->cur[1] == 0) xmlParserInputGrow(in, kInputChunk);
        // CR LF reads as one line feed: the cursor moves onto the LF, so a length of 1 covers what
        // is left. A lone CR is returned as a line feed without moving.
        if (in->cur[1] == 0xA) in->cur++;
        return 0xA;
    }
    return static_cast<int>(c);
}

// Steps over one character, keeps line and column, and checks the form of a multibyte sequence
// itself, so it does not depend on an earlier xmlCurrentChar.
void xmlNextChar(xmlParserCtxtPtr ctxt) {
    if (!ctxt || isEof(ctxt) || !ctxt->input) return;
    xmlParserInputPtr in = ctxt->input;
    if (in->cur > in->end) {
        internalFatal(ctxt, "Parser input data memory error\n");
        ctxt->lastErrorCode = XML_ERR_INTERNAL_ERROR;
        xmlStopParser(ctxt);
        return;
    }
    if (*in->cur == 0) {
        xmlParserInputGrow(in, kInputChunk);
        if (in->cur >= in->end) return;
    }
    const xmlChar *cur = in->cur;
    unsigned c = *cur;
    // A lone carriage return ends a line as a line feed does.
    if (c == '\n' || (c == '\r' && cur[1] != '\n')) {
        in->line++;
        in->column = 1;
    } else {
        bumpColumn(in);
    }
    if (ctxt->inputCharset != 1 || c < 0x80) {
        in->cur++;
    } else {
        // The sequence may be cut by the end of the window, so it grows first and takes the cursor
        // again in case the text moved.
        if (in->end - cur < 4) {
            xmlParserInputGrow(in, kInputChunk);
            cur = in->cur;
        }
        ptrdiff_t avail = in->end - cur;
        bool bad = c == 0xC0 || c < 0xC0 || avail < 2 || (cur[1] & 0xC0) != 0x80;
        int n = 2;
        if (!bad && c >= 0xE0) {
            bad = avail < 3 || (cur[2] & 0xC0) != 0x80;
            n = 3;
            if (!bad && c >= 0xF0) {
                bad = c > 0xF7 || avail < 4 || (cur[3] & 0xC0) != 0x80;
                n = 4;
            }
        }
        // A malformed sequence is passed one byte at a time. The error switches the context to
        // Latin-1, so the next call takes the single-byte path.
        if (bad) {
            encodingErrorAtCursor(ctxt, avail >= 4);
            in->cur++;
        } else {
            // Two bytes reach 0x7FF at most, below the first forbidden value 0xD800, so just the
            // longer sequences need the range check.
            if (n > 2) {
                unsigned val = n == 3 ? ((c & 0x0F) << 12) | ((cur[1] & 0x3F) << 6) | (cur[2] & 0x3F)
                                      : ((c & 0x07) << 18) | ((cur[1] & 0x3F) << 12) |
                                            ((cur[2] & 0x3F) << 6) | (cur[3] & 0x3F);
                if ((val >= 0xD800 && val <= 0xDFFF) || val > 0x10FFFF || val == 0xFFFE ||
                    val == 0xFFFF)
                    xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR,
                                         "Char 0x%X out of allowed range\n",
                                         static_cast<int>(val));
            }
            in->cur += n;
        }
    }
    // Refilling here means that a zero at the cursor after this call is the end of what can be
    // read now or a NUL in the text, which the callers' tests for zero rely on.
    if (*in->cur == 0) xmlParserInputGrow(in, kInputChunk);
}

// Works like xmlCurrentChar on a string in memory, which must end in zero; ctxt may be NULL.
// Characters out of range are reported but still returned with their length.
int xmlStringCurrentChar(xmlParserCtxtPtr ctxt, const xmlChar *cur, int *len) {
    if (!cur || !len) return 0;
    if (ctxt && ctxt->inputCharset != 1) {
        *len = 1;
        return *cur;
    }
    unsigned c = *cur;
    if (c < 0x80) {
        *len = 1;
        if (c < 0x20 && c != 0 && c != 0x9 && c != 0xA && c != 0xD)
            xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR, "Char 0x%X out of allowed range\n",
                                 static_cast<int>(c));
        return static_cast<int>(c);
    }
    // The value is judged below, not by the decoder (no overlong check:
    // the string form is the lenient one).
    uint32_t val = 0;
    int n = decodeUtf8Seq(cur, &val);
    if (n == 0) {
        // The error dump reads from the context's input, not from cur, so that input must have
        // four bytes left. Otherwise a length of 0 signals the failure.
        if (ctxt && ctxt->input && ctxt->input->end - ctxt->input->cur > 3) {
            encodingErrorAtCursor(ctxt, true);
            *len = 1;
            return static_cast<int>(c);
        }
        *len = 0;
        return 0;
    }
    *len = n;
    if (val >= 256 ? !isCharCp(val) : (val < 0x20 && val != 0x9 && val != 0xA && val != 0xD))
        xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR, "Char 0x%X out of allowed range\n",
                             static_cast<int>(val));
    return static_cast<int>(val);
}

// Shrinking is allowed here, so pointers into the window do not survive the call.
int xmlSkipBlankChars(xmlParserCtxtPtr ctxt) { return skipBlankRun(ctxt, true); }

int xmlIsLetter(int c) {
    // A negative value is refused before the cast would turn it into a large code point.
    return c >= 0 && isLetterCp(static_cast<uint32_t>(c)) ? 1 : 0;
}

// --- encodings ---------------------------------------------------------------------

int xmlSwitchEncoding(xmlParserCtxtPtr ctxt, xmlCharEncoding enc) {
    if (!ctxt) return -1;
    xmlParserInputPtr in = ctxt->input;
    // Used for the UTF-16 cases as well, because switchInput strips just the mark that belongs to
    // its handler.
    auto skipUtf8Bom = [&]() {
        if (in && in->cur && in->cur[0] == 0xEF && in->cur[1] == 0xBB && in->cur[2] == 0xBF)
            in->cur += 3;
    };
    // Bytes to decode at once, for 45 characters: 45 at one byte each, 90 at two and 180 at four.
    int firstLine = 45;
    switch (enc) {
        case XML_CHAR_ENCODING_ERROR:
            __xmlErrEncoding(ctxt, XML_ERR_UNKNOWN_ENCODING, "encoding unknown\n", nullptr,
                             nullptr);
            return -1;
        case XML_CHAR_ENCODING_NONE:
            ctxt->inputCharset = 1;
            return 0;
        case XML_CHAR_ENCODING_UTF8:
            ctxt->inputCharset = 1;
            skipUtf8Bom();
            return 0;
        case XML_CHAR_ENCODING_UTF16LE:
        case XML_CHAR_ENCODING_UTF16BE:
            skipUtf8Bom();
            firstLine = 90;
            break;
        case XML_CHAR_ENCODING_UCS2:
            firstLine = 90;
            break;
        case XML_CHAR_ENCODING_UCS4LE:
        case XML_CHAR_ENCODING_UCS4BE:
        case XML_CHAR_ENCODING_UCS4_2143:
        case XML_CHAR_ENCODING_UCS4_3412:
            firstLine = 180;
            break;
        default:
            break;
    }
    xmlCharEncodingHandlerPtr handler = xmlGetCharEncodingHandler(enc);
    if (!handler) {
        // Latin-1 needs no converter, because the cursor can take each byte as its code point. The
        // name from the input is recorded when this is the sole input and no encoding has been
        // declared yet.
        if (enc == XML_CHAR_ENCODING_8859_1) {
            if (ctxt->inputCount == 1 && !ctxt->declaredEncoding && in && in->encoding)
                ctxt->declaredEncoding = dupStr(in->encoding);
            ctxt->inputCharset = XML_CHAR_ENCODING_8859_1;
            return 0;
        }
        if (static_cast<int>(enc) == 22) {  // ASCII is UTF-8 for the cursor
            ctxt->inputCharset = 1;
            return 0;
        }
        const char *name = xmlGetCharEncodingName(enc);
        __xmlErrEncoding(ctxt, XML_ERR_UNSUPPORTED_ENCODING, "encoding not supported: %s\n",
                         ux(name ? name : "(null)"), nullptr);
        xmlStopParser(ctxt);
        return -1;
    }
    int ret = switchInput(ctxt, in, handler, firstLine);
    // The second test catches a conversion error that was raised although the switch returned 0.
    // The code is set after xmlStopParser, which leaves a code of its own.
    if (ret < 0 || ctxt->lastErrorCode == kConvFailed) {
        xmlStopParser(ctxt);
        ctxt->lastErrorCode = kConvFailed;
    }
    return ret;
}

// Switches the given input, which need not be on the context's stack, and leaves the size of the
// first part to the converter.
int xmlSwitchInputEncoding(xmlParserCtxtPtr ctxt, xmlParserInputPtr input,
                           xmlCharEncodingHandlerPtr handler) {
    return switchInput(ctxt, input, handler, -1);
}

int xmlSwitchToEncoding(xmlParserCtxtPtr ctxt, xmlCharEncodingHandlerPtr handler) {
    if (!ctxt) return -1;
    return switchInput(ctxt, ctxt->input, handler, -1);
}

}  // extern "C"
