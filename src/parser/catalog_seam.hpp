// Seams to the catalog module for the document's local catalogs.  Weak
// bodies in parser_ctxt.cpp: adding keeps nothing, freeing frees nothing.
#pragma once

#include <ostrel/strings.h>

namespace ostrel::seam {

// xmlCatalogAddLocal: returns the new list head.
void *catalogAddLocal(void *catalogs, const xmlChar *url);
// xmlCatalogFreeLocal.
void catalogFreeLocal(void *catalogs);

}  // namespace ostrel::seam
