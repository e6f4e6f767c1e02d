// The compiler's interface to the evaluator.
#pragma once

#include <ostrel/xpath.h>

namespace ostrel::xpath {

// Compiles the parser context's text into its compiled expression: first
// as a streaming pattern, else through the grammar (the context's depth
// saved and restored), failing with XML_XPATH_ERR_EXPRESSION when text
// remains, then the optimizer.  false with pctxt->error set on failure.
bool compileParserContext(xmlXPathParserContextPtr pctxt);

// The grammar alone over pctxt's text (no streaming attempt): the Expr,
// the leftover check and the optimizer.
bool compileGrammar(xmlXPathParserContextPtr pctxt);

// The streaming pattern for str when it is a simple streamable path, else
// NULL (and normal compilation follows).
xmlPatternPtr tryStreamPattern(xmlXPathContextPtr ctxt, const xmlChar *str);

}  // namespace ostrel::xpath
