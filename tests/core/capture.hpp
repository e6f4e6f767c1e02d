// Test helpers for the error path: capture of the generic error channel
// and a hand-filled parser context over in-memory inputs.
#pragma once

#include <ostrel/error.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace ostrel::test {

// A printf-style handler that drops everything.
inline void silentChannel(void *, const char *, ...) {}

// Installs itself as the calling thread's generic error function and
// collects everything printed; restores the previous function on exit.
class GenericCapture {
public:
    GenericCapture() : oldFn_(*__xmlGenericError()), oldCtx_(*__xmlGenericErrorContext()) {
        xmlSetGenericErrorFunc(this, &GenericCapture::sink);
    }
    ~GenericCapture() {
        *__xmlGenericError() = oldFn_;
        *__xmlGenericErrorContext() = oldCtx_;
    }
    GenericCapture(const GenericCapture &) = delete;
    GenericCapture &operator=(const GenericCapture &) = delete;

    std::string text;
    int calls = 0;

    static void sink(void *ctx, const char *fmt, ...) {
        auto *self = static_cast<GenericCapture *>(ctx);
        va_list ap, aq;
        va_start(ap, fmt);
        va_copy(aq, ap);
        int n = std::vsnprintf(nullptr, 0, fmt, aq);
        va_end(aq);
        std::string piece(static_cast<size_t>(n), '\0');
        std::vsnprintf(piece.data(), piece.size() + 1, fmt, ap);
        va_end(ap);
        self->text += piece;
        self->calls++;
    }

private:
    xmlGenericErrorFunc oldFn_;
    void *oldCtx_;
};

// A zeroed parser context whose input stack holds a document input and,
// optionally, an entity input without a file name on top of it.  The
// SAX table is a version 1 table reporting through xmlParserError and
// xmlParserWarning.
struct FakeParser {
    xmlParserCtxt ctxt{};
    xmlParserInput doc{};
    xmlParserInput entity{};
    xmlParserInputPtr stack[2] = {&doc, &entity};
    xmlSAXHandler sax{};

    FakeParser(const char *file, const char *text, size_t cursor, int line) {
        fill(doc, file, text, cursor, line);
        sax.warning = xmlParserWarning;
        sax.error = xmlParserError;
        sax.fatalError = xmlParserError;
        sax.initialized = 1;
        ctxt.saxHandler = &sax;
        ctxt.userData = &ctxt;
        ctxt.input = &doc;
        ctxt.inputCount = 1;
        ctxt.inputCapacity = 2;
        ctxt.inputStack = stack;
        ctxt.wellFormed = 1;
        ctxt.nsWellFormed = 1;
        ctxt.valid = 1;
        ctxt.validationContext.callbackData = &ctxt;
        ctxt.validationContext.errorCallback = xmlParserValidityError;
        ctxt.validationContext.warningCallback = xmlParserValidityWarning;
    }
    ~FakeParser() { xmlResetError(&ctxt.lastError); }

    void pushEntity(const char *text, size_t cursor, int line) {
        fill(entity, nullptr, text, cursor, line);
        ctxt.input = &entity;
        ctxt.inputCount = 2;
    }

    static void fill(xmlParserInput &in, const char *file, const char *text, size_t cursor,
                     int line) {
        auto *t = reinterpret_cast<const xmlChar *>(text);
        in.filename = file;
        in.base = t;
        in.cur = t + cursor;
        in.end = t + std::strlen(text);
        in.line = line;
        in.column = 1;
        in.standalone = -1;
    }
};

}  // namespace ostrel::test
