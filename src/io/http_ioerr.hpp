// The I/O error report the HTTP client raises through: the I/O layer's
// __xmlIOErr (code 0 means "derive the code from errno"; the message is
// the code's text used as a format with extra as its argument).
#pragma once

#include <ostrel/io.h>

namespace ostrel {

inline void ioErr(int domain, int code, const char *extra) { __xmlIOErr(domain, code, extra); }

}  // namespace ostrel
