// Internal shorthands over the single raising path.
#pragma once

#include <ostrel/error.h>

namespace ostrel {

// Reports an allocation failure (code 2) in the given domain; `what` names
// the action that failed ("creating dictionary", ...).
inline void errMemory(int domain, const char *what) {
    __xmlSimpleError(domain, XML_ERR_NO_MEMORY, nullptr, nullptr, what);
}

}  // namespace ostrel
