// The I/O error report the HTTP client raises through.
//
// Stand-in for the I/O layer's error function (code 0 means "derive the
// code from errno"; the message is the code's text used as a format with
// extra as its argument).  When the I/O layer lands, ioErr forwards to its
// function and this table goes away.
#pragma once

#include <ostrel/error.h>

#include <cerrno>

namespace ostrel {

namespace detail {

struct ErrnoCode {
    int err;
    int code;
};

inline constexpr ErrnoCode kErrnoCodes[] = {
    {EACCES, 1501},       {EAGAIN, 1502},     {EBADF, 1503},        {EBADMSG, 1504},
    {EBUSY, 1505},        {ECANCELED, 1506},  {ECHILD, 1507},       {EDEADLK, 1508},
    {EDOM, 1509},         {EEXIST, 1510},     {EFAULT, 1511},       {EFBIG, 1512},
    {EINPROGRESS, 1513},  {EINTR, 1514},      {EINVAL, 1515},       {EIO, 1516},
    {EISDIR, 1517},       {EMFILE, 1518},     {EMLINK, 1519},       {EMSGSIZE, 1520},
    {ENAMETOOLONG, 1521}, {ENFILE, 1522},     {ENODEV, 1523},       {ENOENT, 1524},
    {ENOEXEC, 1525},      {ENOLCK, 1526},     {ENOMEM, 1527},       {ENOSPC, 1528},
    {ENOSYS, 1529},       {ENOTDIR, 1530},    {ENOTEMPTY, 1531},    {ENOTSUP, 1532},
    {ENOTTY, 1533},       {ENXIO, 1534},      {EPERM, 1535},        {EPIPE, 1536},
    {ERANGE, 1537},       {EROFS, 1538},      {ESPIPE, 1539},       {ESRCH, 1540},
    {ETIMEDOUT, 1541},    {EXDEV, 1542},      {ENOTSOCK, 1550},     {EISCONN, 1551},
    {ECONNREFUSED, 1552}, {ENETUNREACH, 1553}, {EADDRINUSE, 1554},  {EALREADY, 1555},
    {EAFNOSUPPORT, 1556},
};

inline constexpr const char *kIOErrTexts[] = {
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
static_assert(sizeof(kIOErrTexts) / sizeof(kIOErrTexts[0]) == 57);

}  // namespace detail

// Raises an I/O error in domain; code 0 takes the code from errno (and an
// errno of 0 raises nothing).
inline void ioErr(int domain, int code, const char *extra) {
    if (code == 0) {
        int e = errno;
        if (e == 0) return;
        code = 1500;
        for (const auto &m : detail::kErrnoCodes)
            if (m.err == e) {
                code = m.code;
                break;
            }
    }
    const char *msg = (code >= 1500 && code <= 1556) ? detail::kIOErrTexts[code - 1500]
                                                     : detail::kIOErrTexts[0];
    __xmlSimpleError(domain, code, nullptr, msg, extra);
}

}  // namespace ostrel
