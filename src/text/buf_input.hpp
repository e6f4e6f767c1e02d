// Reaches the window fields of a parser input (base, cur, end) for the
// functions that re-point an input at a buffer.
#pragma once

#include <ostrel/strings.h>

#include "text/buf.hpp"

#include <ostrel/parser.h>

namespace ostrel::detail {

inline InputWindow inputWindow(struct _xmlParserInput *in) { return {in->base, in->cur, in->end}; }

}  // namespace ostrel::detail
