// Seam to the DTD grammar, which lives in its own module.
#pragma once

#include <ostrel/parser.h>

namespace ostrel {

// Parses the internal subset, the cursor on its '['.  The weak form in
// parser.cpp skips a bracketed subset (balanced, honouring quoted literals
// and comments) and reports nothing; the DTD module replaces it.
void parseInternalSubset(xmlParserCtxtPtr ctxt);

// Parses "<!DOCTYPE" name ExternalID, up to the '[' or '>' (weak form in
// parser.cpp: name and external identifier, then the internalSubset
// event).
void parseDocTypeDecl(xmlParserCtxtPtr ctxt);

// Parses an entity reference in content at '&' (weak form in
// parser_refs.cpp: predefined entities, character references, and
// declared entities through getEntity and the reference event).
void parseReference(xmlParserCtxtPtr ctxt);

// Parses "&name;" and returns the entity, or NULL (weak form in
// parser_refs.cpp).
xmlEntityPtr parseEntityRef(xmlParserCtxtPtr ctxt);

// Drops the CDATA entries of the attribute-type table once the DTD is
// read, so that an entry left in it means the attribute's values are
// normalized.
void dropCdataAttrTypes(xmlParserCtxtPtr ctxt);

}  // namespace ostrel
