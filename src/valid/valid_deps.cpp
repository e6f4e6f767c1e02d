// Weak stand-ins for the calls of valid_deps.hpp.
#include "valid/valid_deps.hpp"

namespace ostrel::seam {

__attribute__((weak)) xmlDtd *parseDtd(const xmlChar *, const xmlChar *) { return nullptr; }

}  // namespace ostrel::seam
