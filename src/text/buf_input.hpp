// Reaches the window fields of a parser input (base, cur, end) for the
// functions that re-point an input at a buffer.  Until the parser's
// public header exists, a provisional record with the leading fields of
// the input stands in; the real record replaces it by being present.
#pragma once

#include <ostrel/strings.h>

#include "text/buf.hpp"

#if __has_include(<ostrel/parser.h>)
#include <ostrel/parser.h>
#else
struct _xmlParserInput {
    void *buffer;
    const char *filename;
    const char *directory;
    const xmlChar *base;
    const xmlChar *cur;
    const xmlChar *end;
};
#endif

namespace ostrel::detail {

inline InputWindow inputWindow(struct _xmlParserInput *in) { return {in->base, in->cur, in->end}; }

}  // namespace ostrel::detail
