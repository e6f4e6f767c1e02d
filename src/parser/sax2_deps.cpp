// Weak stand-ins for the functions of sax2_deps.hpp (see there).
#include "parser/sax2_deps.hpp"

#include "core/parser_errors.hpp"
#include "tree/tree.hpp"

#include <ostrel/io.h>
#include <ostrel/runtime.h>

#define OSTREL_WEAK __attribute__((weak))


extern "C" {

OSTREL_WEAK xmlDocPtr htmlNewDocNoDtD(const xmlChar *, const xmlChar *) { return nullptr; }

}  // extern "C"
