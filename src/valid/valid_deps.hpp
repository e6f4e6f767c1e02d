// The DTD validator's call up into the parser, which sits above it (the
// parser validates while it parses): defined by the parser next to the
// public function it forwards to.
#pragma once

#include <ostrel/tree.h>

namespace ostrel::seam {

// xmlParseDTD(publicId, systemId): loads an external subset, detached
// from any document; NULL when it cannot be loaded.
// Loads an external subset; only XML_PARSE_NO_NETWORK of `options` is used.
xmlDtd *parseDtd(const xmlChar *publicId, const xmlChar *systemId, int options);

}  // namespace ostrel::seam
