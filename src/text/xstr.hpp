// The two views of a string: xmlChar for the library's interface, char for
// the C library and for literals.  Both are the same bytes; these are the
// only casts between them.
#pragma once

#include <ostrel/strings.h>

namespace ostrel {

inline const char *cs(const xmlChar *s) { return reinterpret_cast<const char *>(s); }
inline char *cs(xmlChar *s) { return reinterpret_cast<char *>(s); }
inline const xmlChar *ux(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
inline xmlChar *ux(char *s) { return reinterpret_cast<xmlChar *>(s); }

}  // namespace ostrel
