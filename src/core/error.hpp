// Internal shorthands over the single raising path.
#pragma once

#include <ostrel/error.h>
#include <ostrel/runtime.h>

#include <cstdarg>

namespace ostrel {

// Reports an allocation failure (code 2) in the given domain; `what` names
// the action that failed ("creating dictionary", ...).
inline void errMemory(int domain, const char *what) {
    __xmlSimpleError(domain, XML_ERR_NO_MEMORY, nullptr, nullptr, what);
}

// How many allocation failures (code 2) this thread has reported so far.
// A caller whose callee reports such a failure without a failure value of
// its own (a declaration silently not stored, a write silently dropped)
// compares two readings to learn that its result is incomplete.
unsigned long noMemoryReports();

// A printf-style receiver and the first argument it is called with.
struct Channel {
    xmlGenericErrorFunc fn;
    void *data;
    template <typename... A>
    void operator()(const char *fmt, A... args) const {
        if (fn) fn(data, fmt, args...);
    }
};

// The calling thread's generic error function with its context.
inline Channel genericChannel() { return {*__xmlGenericError(), *__xmlGenericErrorContext()}; }

// Prints through the calling thread's generic error function; nothing when
// that function is NULL.
template <typename... A>
inline void genericPrintf(const char *fmt, A... args) {
    genericChannel()(fmt, args...);
}

// Formats into a block from xmlMalloc the way every report does: 150 bytes
// first, grown until the text fits, capped at 64,000 bytes (longer text is
// truncated).  NULL when not even the first block could be had.
char *formatMessage(const char *fmt, va_list ap);

// Picks the input a report is located in: the current input, or, when that
// is an entity without a file name on top of another input, the input
// below it (entity then gets the entity's input).
void reportInputs(const xmlParserCtxt *ctxt, xmlParserInputPtr *input, xmlParserInputPtr *entity);

}  // namespace ostrel
