// The registries of I/O handlers and the constructors that open a stream
// by name through them, with their per-thread replacements.  This is the
// I/O layer's main module: it also gives the runtime frame the real
// start, stop and constructor seams, so that any program using the layer
// links them in.
#include <ostrel/io.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>

#include <cstring>
#include <zlib.h>

#include "core/init_seams.hpp"
#include "core/util.hpp"
#include "io/io.hpp"
#include "io/xzlib.hpp"

namespace ostrel::io {
namespace {

// Finds the handler that can open a name and builds an input or output stream around it. Two
// tables hold the handlers, and both are searched from the newest entry to the oldest, so a later
// registration goes before an earlier one. The first opening by name fills an unused table with
// the default handlers. The public constructors first look for the thread's replacement hook and
// otherwise call the built-in version, whose name starts with two underscores.
constexpr int kMaxHandlers = 15;

// A fixed stack of handlers, one instance for each direction. initialized records that the table
// has been touched, not that it holds anything, and it decides whether the defaults may still be
// added.
template <typename Match, typename Open, typename Io, typename Close>
struct Table {
    struct Entry {
        Match match;
        Open open;
        Io io;
        Close close;
    };
    Entry entries[kMaxHandlers];
    int count = 0;
    bool initialized = false;

    // Returns the index of the new entry, or -1 when 15 are present. Since it sets initialized, a
    // handler registered on an untouched table keeps the defaults out; to have both, register the
    // defaults first.
    int add(Match m, Open o, Io io, Close c) {
        initialized = true;
        if (count >= kMaxHandlers) return -1;
        entries[count] = {m, o, io, c};
        return count++;
    }
    // Returns the index of the removed entry, which is also the number left: with four entries it
    // gives 3. Popping the last one leaves initialized set, so the defaults do not come back by
    // themselves.
    int pop() {
        if (!initialized || count <= 0) return -1;
        return --count;
    }
    // Resets initialized as well, so the next opening by name registers the defaults again.
    void clear() {
        count = 0;
        initialized = false;
    }
};

// Process-wide and unlocked: set up before concurrent use.
Table<xmlInputMatchCallback, xmlInputOpenCallback, xmlInputReadCallback, xmlInputCloseCallback>
    gInput;
Table<xmlOutputMatchCallback, xmlOutputOpenCallback, xmlOutputWriteCallback,
      xmlOutputCloseCallback>
    gOutput;

// Opens name through the output table (or as a gzip file when compressing).
xmlOutputBuffer *openOutput(const char *name, xmlCharEncodingHandler *encoder, int compression,
                            bool foreign) {
    if (!foreign && compression > 0 && compression <= 9) {
        if (void *gz = gzipOpenW(name, compression)) {
            xmlOutputBuffer *ret = xmlAllocOutputBufferInternal(encoder);
            if (!ret) {
                gzclose(static_cast<gzFile>(gz));
                return nullptr;
            }
            ret->context = gz;
            ret->writeCallback = gzipWrite;
            ret->closeCallback = gzipClose;
            return ret;
        }
    }
    for (int i = gOutput.count - 1; i >= 0; --i) {
        const auto &e = gOutput.entries[i];
        if (!e.match || !e.match(name)) continue;
        // The table's open function takes only a name. The default HTTP handler is recognised by
        // its address, so that the compression level can be passed to it directly.
        bool http = e.open == httpOpenWDefault;
        void *ctx = http ? xmlIOHTTPOpenW(name, compression) : e.open ? e.open(name) : nullptr;
        // A handler that matches but cannot open the name does not end the search; older handlers
        // still get their turn.
        if (!ctx) continue;
        xmlOutputBuffer *ret = xmlAllocOutputBufferInternal(encoder);
        if (!ret) {
            // Closing an upload would send it: release it instead.
            if (http)
                httpDiscard(ctx);
            else if (e.close)
                e.close(ctx);
            return nullptr;
        }
        ret->context = ctx;
        ret->writeCallback = e.io;
        ret->closeCallback = e.close;
        return ret;
    }
    return nullptr;
}

}  // namespace
}  // namespace ostrel::io

using namespace ostrel;
using namespace ostrel::io;

extern "C" {

int xmlRegisterInputCallbacks(xmlInputMatchCallback matchFunc, xmlInputOpenCallback openFunc,
                              xmlInputReadCallback readFunc, xmlInputCloseCallback closeFunc) {
    return gInput.add(matchFunc, openFunc, readFunc, closeFunc);
}

int xmlRegisterOutputCallbacks(xmlOutputMatchCallback matchFunc, xmlOutputOpenCallback openFunc,
                               xmlOutputWriteCallback writeFunc, xmlOutputCloseCallback closeFunc) {
    return gOutput.add(matchFunc, openFunc, writeFunc, closeFunc);
}

// The order matters, because the search runs backwards: HTTP is asked first, then xz, then gzip,
// and the plain file handler last.
void xmlRegisterDefaultInputCallbacks(void) {
    if (gInput.initialized) return;
    gInput.add(xmlFileMatch, xmlFileOpen, xmlFileRead, xmlFileClose);
    gInput.add(gzipMatch, gzipOpen, gzipRead, gzipClose);
    gInput.add(xzMatch, xzOpen, xzRead, xzClose);
    gInput.add(xmlIOHTTPMatch, xmlIOHTTPOpen, xmlIOHTTPRead, xmlIOHTTPClose);
}

void xmlRegisterDefaultOutputCallbacks(void) {
    if (gOutput.initialized) return;
    gOutput.add(xmlFileMatch, fileOpenW, fileWrite, xmlFileClose);
    gOutput.add(xmlIOHTTPMatch, httpOpenWDefault, httpWrite, httpClosePut);
}

// The defaults must go in first, since add would mark the table as initialized and keep them out.
// The new entry matches the same names as the default HTTP one but lies above it, so uploads end
// with httpClosePost from then on.
void xmlRegisterHTTPPostCallbacks(void) {
    if (!gOutput.initialized) xmlRegisterDefaultOutputCallbacks();
    gOutput.add(xmlIOHTTPMatch, httpOpenWDefault, httpWrite, httpClosePost);
}

int xmlPopInputCallbacks(void) { return gInput.pop(); }
int xmlPopOutputCallbacks(void) { return gOutput.pop(); }
void xmlCleanupInputCallbacks(void) { gInput.clear(); }
void xmlCleanupOutputCallbacks(void) { gOutput.clear(); }

// Ignores the hook, so a replacement hook can call it for names it does not handle itself without
// coming back to itself.
xmlParserInputBufferPtr __xmlParserInputBufferCreateFilename(const char *URI,
                                                             xmlCharEncoding enc) {
    if (!gInput.initialized) xmlRegisterDefaultInputCallbacks();
    if (!URI) return nullptr;
    for (int i = gInput.count - 1; i >= 0; --i) {
        const auto &e = gInput.entries[i];
        if (!e.match || !e.match(URI) || !e.open) continue;
        void *ctx = e.open(URI);
        if (!ctx) continue;
        xmlParserInputBuffer *ret = xmlAllocParserInputBuffer(enc);
        // The handler has already opened the name, and with no stream to own the context it must
        // be closed here.
        if (!ret) {
            if (e.close) e.close(ctx);
            return nullptr;
        }
        ret->context = ctx;
        ret->readCallback = e.io;
        ret->closeCallback = e.close;
        // The compression state is not asked for standard input, because gzdirect may have to read
        // from the stream to find the answer.
        bool stdinName = std::strcmp(URI, "-") == 0;
        // The gzip handler also reads plain files, so its having opened the name proves nothing.
        // gzdirect is nonzero when the data is passed through as it is, which gives 0 here.
        if (e.open == gzipOpen && !stdinName)
            ret->compressed = gzdirect(static_cast<gzFile>(ctx)) ? 0 : 1;
        else if (e.open == xzOpen && !stdinName)
            ret->compressed = __ostrel2_xzcompressed(ctx);
        return ret;
    }
    return nullptr;
}

xmlParserInputBufferPtr xmlParserInputBufferCreateFilename(const char *URI, xmlCharEncoding enc) {
    if (xmlParserInputBufferCreateFilenameFunc hook = *__xmlParserInputBufferCreateFilenameValue())
        return hook(URI, enc);
    return __xmlParserInputBufferCreateFilename(URI, enc);
}

// Tries a local name twice: "my%20file.xml" is first opened as "my file.xml" and, if that fails,
// under the name as written. A name with a foreign scheme is tried only as written and without the
// gzip path. A name that does not parse as a URI is also tried once, but as a local one.
xmlOutputBufferPtr __xmlOutputBufferCreateFilename(const char *URI,
                                                   xmlCharEncodingHandlerPtr encoder,
                                                   int compression) {
    if (!gOutput.initialized) xmlRegisterDefaultOutputCallbacks();
    if (!URI) return nullptr;
    bool foreign = false;
    char *unescaped = nullptr;
    if (xmlURIPtr puri = xmlParseURI(URI)) {
        if (puri->scheme && std::strcmp(puri->scheme, "file") != 0)
            foreign = true;
        else
            unescaped = xmlURIUnescapeString(URI, 0, nullptr);
        xmlFreeURI(puri);
    }
    xmlOutputBuffer *ret = nullptr;
    if (unescaped) {
        ret = openOutput(unescaped, encoder, compression, false);
        xmlFree(unescaped);
    }
    if (!ret) ret = openOutput(URI, encoder, compression, foreign);
    return ret;
}

xmlOutputBufferPtr xmlOutputBufferCreateFilename(const char *URI,
                                                 xmlCharEncodingHandlerPtr encoder,
                                                 int compression) {
    // The hook replaces the whole opening, including the registration of the default handlers.
    if (xmlOutputBufferCreateFilenameFunc hook = *__xmlOutputBufferCreateFilenameValue())
        return hook(URI, encoder, compression);
    return __xmlOutputBufferCreateFilename(URI, encoder, compression);
}

// Passing NULL brings the built-in constructor back. The result is never NULL: when no hook was
// set it is the built-in function, so a caller can call it directly or pass it in later to restore
// the earlier behaviour.
xmlParserInputBufferCreateFilenameFunc
xmlParserInputBufferCreateFilenameDefault(xmlParserInputBufferCreateFilenameFunc func) {
    xmlParserInputBufferCreateFilenameFunc *slot = __xmlParserInputBufferCreateFilenameValue();
    xmlParserInputBufferCreateFilenameFunc old = *slot;
    *slot = func;
    return old ? old : seam::builtinInputBufferCreateFilename();
}

// Follows the same rules as the input variant, with a slot of its own.
xmlOutputBufferCreateFilenameFunc
xmlOutputBufferCreateFilenameDefault(xmlOutputBufferCreateFilenameFunc func) {
    xmlOutputBufferCreateFilenameFunc *slot = __xmlOutputBufferCreateFilenameValue();
    xmlOutputBufferCreateFilenameFunc old = *slot;
    *slot = func;
    return old ? old : seam::builtinOutputBufferCreateFilename();
}

}  // extern "C"

// The frame's seams (see core/init_seams.hpp).
namespace ostrel::seam {

// Does nothing once the table has been touched, so calling it again adds no second set of
// handlers.
void registerDefaultInputCallbacks() { xmlRegisterDefaultInputCallbacks(); }
void registerDefaultOutputCallbacks() { xmlRegisterDefaultOutputCallbacks(); }
// Allows a restart: the emptied table counts as untouched, and the next registration of defaults
// fills it again.
void cleanupInputCallbacks() { xmlCleanupInputCallbacks(); }
void cleanupOutputCallbacks() { xmlCleanupOutputCallbacks(); }

xmlParserInputBufferCreateFilenameFunc builtinInputBufferCreateFilename() {
    // The hook type passes the encoding as an int, the enumeration's
    // compatible type: the two signatures are the same function to the ABI.
    return reinterpret_cast<xmlParserInputBufferCreateFilenameFunc>(
        __xmlParserInputBufferCreateFilename);
}

// Needs no cast, as the signature already is the hook's type.
xmlOutputBufferCreateFilenameFunc builtinOutputBufferCreateFilename() {
    return __xmlOutputBufferCreateFilename;
}

}  // namespace ostrel::seam
