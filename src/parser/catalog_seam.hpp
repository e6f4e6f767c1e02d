// Seams to the catalog module for the document's local catalogs, defined
// in process/catalog.cpp.
#pragma once

#include <ostrel/strings.h>

namespace ostrel::seam {

// xmlCatalogAddLocal: returns the new list head.
void *catalogAddLocal(void *catalogs, const xmlChar *url);
// xmlCatalogFreeLocal.
void catalogFreeLocal(void *catalogs);

}  // namespace ostrel::seam
