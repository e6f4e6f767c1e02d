// Internal interface of the I/O layer: the error codes of the I/O domain,
// the name helpers the stream openers share, the handler functions the
// registries hold, and the seams to the parser-context and catalog
// modules that the entity loader calls.
#pragma once

#include <ostrel/io.h>
#include <ostrel/parser.h>

#include <cstddef>

namespace ostrel::io {

// Codes of the I/O domain the layer raises itself.
enum : int {
    kErrUnknown = 1500,
    kErrNoEnt = 1524,
    kErrNetworkAttempt = 1543,
    kErrEncoder = 1544,
    kErrFlush = 1545,
    kErrWrite = 1546,
    kErrNoInput = 1547,
    kErrBufferFull = 1548,
    kErrLoadError = 1549,
};

// Stream sizes: the least a read asks for, the pending output from which a
// write is handed on, the largest chunk a write converts at once.
inline constexpr int kMinLen = 4000;
inline constexpr int kMaxChunk = 16000;

// The parser option that forbids network access.
inline constexpr int kParseNoNet = 2048;

// The path a file name names, without a leading "file://localhost/" or
// "file:///" (keeping the slash that starts the path) and, when withColon,
// "file:/".  Case-insensitive.
const char *stripFileScheme(const char *name, bool withColon);

// Whether name starts with prefix, ASCII case folded.
bool startsWithNoCase(const char *name, const char *prefix);

// An identifier as error messages quote it: at most its first 40 bytes,
// with every byte that is not printable ASCII (and the backslash and
// double quote) written as \xNN, and "..." when it was cut.  A system
// identifier may carry text from elsewhere (a file's content built into it
// by a parameter entity); messages must not replay it whole.  out holds
// kQuotedIdSize bytes; returns out.
inline constexpr size_t kQuotedIdSize = 4 * 40 + 4;
const char *quoteIdentifier(const char *id, char *out);

// Whether a resource name is fetched over the network (http://, ftp://).
bool isNetworkName(const char *name);

// Opens name with open(name); when that fails, tries the percent-unescaped
// name once.
void *openWithUnescape(const char *name, void *(*open)(const char *));

// Handler functions of the default entries (io_file.cpp).
int gzipMatch(const char *name);
void *gzipOpen(const char *name);
int gzipRead(void *ctx, char *buf, int len);
int gzipClose(void *ctx);
void *gzipOpenW(const char *name, int compression);
int gzipWrite(void *ctx, const char *buf, int len);
int xzMatch(const char *name);
void *xzOpen(const char *name);
int xzRead(void *ctx, char *buf, int len);
int xzClose(void *ctx);
void *fileOpenW(const char *name);
int fileWrite(void *ctx, const char *buf, int len);
int fileFlush(void *ctx);
void *httpOpenWDefault(const char *name);
int httpWrite(void *ctx, const char *buf, int len);
int httpClosePut(void *ctx);
int httpClosePost(void *ctx);
// Releases an upload context without sending it.
void httpDiscard(void *ctx);

}  // namespace ostrel::io

// The entity loader's calls up into the parser (its input streams) and the
// catalogs, defined by those modules next to the public functions they
// forward to.  The catalog functions have weak stand-ins in io_loader.cpp
// until the catalog module exists.
namespace ostrel::seam {

// The parser context's file input (xmlNewInputFromFile).
xmlParserInputPtr newInputFromFile(xmlParserCtxtPtr ctxt, const char *filename);
// Frees an input made by newInputFromFile (xmlFreeInputStream).
void freeInputStream(xmlParserInputPtr input);
// Switches an input to a decoder (xmlSwitchInputEncoding).
int switchInputEncoding(xmlParserCtxtPtr ctxt, xmlParserInputPtr input,
                        xmlCharEncodingHandlerPtr handler);

// The catalogs: the preference (0 none, 1 global only, 2 document only,
// 3 all), and resolution by identifiers and by URI, in the document's
// catalogs and in the global ones.  Results are new strings or NULL.
// Defined in process/catalog.cpp.
int catalogPreference();
xmlChar *catalogLocalResolve(void *catalogs, const xmlChar *pubID, const xmlChar *sysID);
xmlChar *catalogResolve(const xmlChar *pubID, const xmlChar *sysID);
xmlChar *catalogLocalResolveURI(void *catalogs, const xmlChar *uri);
xmlChar *catalogResolveURI(const xmlChar *uri);

}  // namespace ostrel::seam
