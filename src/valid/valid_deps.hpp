// Calls of the DTD validator into modules built alongside it, each defined
// by the owning module in the same source file as the public function it
// forwards to.
#pragma once

#include <ostrel/tree.h>

namespace ostrel::seam {

// xmlParseDTD(publicId, systemId): loads an external subset, detached
// from any document; NULL when it cannot be loaded.  The weak form loads
// nothing (the parser is not linked in), so a document whose external
// subset is not yet loaded fails validation with 517.
xmlDtd *parseDtd(const xmlChar *publicId, const xmlChar *systemId);

}  // namespace ostrel::seam
