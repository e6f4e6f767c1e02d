// Seams to the SAX2 tree builder, which lives in its own module.  Weak
// minimal bodies sit in parser_ctxt.cpp; the builder's module defines the
// same functions without the weak attribute, next to xmlSAXVersion, and
// the linker takes those.
#pragma once

#include <ostrel/parser.h>

namespace ostrel::seam {

// Fills a handler table with the default SAX2 handlers (xmlSAXVersion(h,
// 2)).  The weak form leaves the table zero: a context then delivers no
// events until a caller installs handlers.
void initSax2Handler(xmlSAXHandler *h);

// The builder's ignorable-whitespace handler (xmlSAX2IgnorableWhitespace),
// installed when blanks are dropped; the weak form gives NULL, and the
// slot is then left as it is.
ignorableWhitespaceSAXFunc sax2IgnorableWhitespace();

// The SAX1 start and end handlers (xmlSAX2StartElement, xmlSAX2EndElement)
// for the SAX1 option; NULL from the weak forms.
startElementSAXFunc sax2StartElement();
endElementSAXFunc sax2EndElement();

}  // namespace ostrel::seam
