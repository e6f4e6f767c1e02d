// Weak stand-ins for the modules the frame calls (see init_seams.hpp).
// A module replaces one by defining the same function without the weak
// attribute in its own file.
#include "core/init_seams.hpp"

#include "core/util.hpp"

#include <cstring>

#define OSTREL_WEAK __attribute__((weak))

namespace ostrel::seam {


}  // namespace ostrel::seam
