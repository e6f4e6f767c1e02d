// Reports of the I/O domain: errors mapped from errno, and the loader's
// reports through a parser context's channels.
#include <ostrel/io.h>
#include <ostrel/parser.h>

#include <cerrno>

#include "core/parser_errors.hpp"
#include "io/io.hpp"

namespace ostrel::io {
namespace {

// Turns I/O failures into reports of the I/O domain, along two separate paths. __xmlIOErr takes a
// code, or derives one from errno through the first table, and uses the code's offset from 1500 to
// pick a message from the second. __xmlLoaderErr has a fixed code and instead chooses the severity
// and callbacks from the parser context. The two tables share one numbering, so a new code needs
// its text at the matching position.
struct ErrnoCode {
    int err;
    int code;
};

// Several codes have no errno here, 1500 and 1543 to 1549 among them; callers pass those
// explicitly.
constexpr ErrnoCode kErrnoCodes[] = {
    {EACCES, 1501},       {EAGAIN, 1502},      {EBADF, 1503},       {EBADMSG, 1504},
    {EBUSY, 1505},        {ECANCELED, 1506},   {ECHILD, 1507},      {EDEADLK, 1508},
    {EDOM, 1509},         {EEXIST, 1510},      {EFAULT, 1511},      {EFBIG, 1512},
    {EINPROGRESS, 1513},  {EINTR, 1514},       {EINVAL, 1515},      {EIO, 1516},
    {EISDIR, 1517},       {EMFILE, 1518},      {EMLINK, 1519},      {EMSGSIZE, 1520},
    {ENAMETOOLONG, 1521}, {ENFILE, 1522},      {ENODEV, 1523},      {ENOENT, 1524},
    {ENOEXEC, 1525},      {ENOLCK, 1526},      {ENOMEM, 1527},      {ENOSPC, 1528},
    {ENOSYS, 1529},       {ENOTDIR, 1530},     {ENOTEMPTY, 1531},   {ENOTSUP, 1532},
    {ENOTTY, 1533},       {ENXIO, 1534},       {EPERM, 1535},       {EPIPE, 1536},
    {ERANGE, 1537},       {EROFS, 1538},       {ESPIPE, 1539},      {ESRCH, 1540},
    {ETIMEDOUT, 1541},    {EXDEV, 1542},       {ENOTSOCK, 1550},    {EISCONN, 1551},
    {ECONNREFUSED, 1552}, {ENETUNREACH, 1553}, {EADDRINUSE, 1554},  {EALREADY, 1555},
    {EAFNOSUPPORT, 1556},
};

// Indexed by code minus 1500, so order matters: ENOENT maps to 1524 and thus to entry 24, "No such
// file or directory". Each text serves as a format, with extra as its argument.
constexpr const char *kTexts[] = {
    "Unknown IO error", "Permission denied", "Resource temporarily unavailable",
    "Bad file descriptor", "Bad message", "Resource busy", "Operation canceled",
    "No child processes", "Resource deadlock avoided", "Domain error", "File exists",
    "Bad address", "File too large", "Operation in progress", "Interrupted function call",
    "Invalid argument", "Input/output error", "Is a directory", "Too many open files",
    "Too many links", "Inappropriate message buffer length", "Filename too long",
    "Too many open files in system", "No such device", "No such file or directory",
    "Exec format error", "No locks available", "Not enough space", "No space left on device",
    "Function not implemented", "Not a directory", "Directory not empty", "Not supported",
    "Inappropriate I/O control operation", "No such device or address",
    "Operation not permitted", "Broken pipe", "Result too large", "Read-only file system",
    "Invalid seek", "No such process", "Operation timed out", "Improper link",
    "Attempt to load network entity %s", "encoder error", "flush error", "write error",
    "no input", "buffer full", "loading error", "not a socket", "already connected",
    "connection refused", "unreachable network", "address in use", "already in use",
    "unknown address family",
};
// Codes 1500 to 1556 make 57 entries; this catches a wrong count, but not a wrong order.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 57);

}  // namespace
}  // namespace ostrel::io

extern "C" {

void __xmlIOErr(int domain, int code, const char *extra) {
    using namespace ostrel::io;
    if (code == 0) {
        // Read before any other call can overwrite it; when it is 0, nothing is reported.
        int e = errno;
        if (e == 0) return;
        code = kErrUnknown;
        for (const auto &m : kErrnoCodes)
            if (m.err == e) {
                code = m.code;
                break;
            }
    }
    // A code outside the table is still raised unchanged, but with the text of entry 0.
    int idx = code >= 1500 && code <= 1556 ? code - 1500 : 0;
    __xmlSimpleError(domain, code, nullptr, kTexts[idx], extra);
}

void __xmlLoaderErr(void *ctx, const char *msg, const char *filename) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ostrel::parserStopped(ctxt)) return;
    xmlStructuredErrorFunc schannel = nullptr;
    xmlGenericErrorFunc channel = nullptr;
    void *data = nullptr;
    xmlErrorLevel level = XML_LEVEL_ERROR;
    if (ctxt) {
        // A load failure is an error when validating and otherwise a warning; without a context it
        // stays an error.
        level = ctxt->validate ? XML_LEVEL_ERROR : XML_LEVEL_WARNING;
        if (xmlSAXHandler *sax = ctxt->saxHandler) {
            channel = ctxt->validate ? sax->error : sax->warning;
            // The structured handler is taken only from a SAX2 handler, marked by the magic value.
            if (sax->initialized == XML_SAX2_MAGIC) schannel = sax->structuredError;
            data = ctxt->userData;
        }
    }
    // Must outlive the raise below, since filename then points into it.
    char quoted[ostrel::io::kQuotedIdSize];
    if (filename) filename = ostrel::io::quoteIdentifier(filename, quoted);
    __xmlRaiseError(schannel, channel, data, ctxt, nullptr, XML_DOMAIN_IO,
                    ostrel::io::kErrLoadError, level, nullptr, 0, filename, nullptr, nullptr, 0, 0,
                    msg, filename);
}

}  // extern "C"
