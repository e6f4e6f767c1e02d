// Internal interface of the entry points, shared by the read functions,
// the push parser and the fragment parsers.
#pragma once

#include <ostrel/parser.h>

namespace ostrel {

// Replaces declaredEncoding with a copy of encoding (NULL: kept).
void setDeclaredEncoding(xmlParserCtxtPtr ctxt, const char *encoding);

// The options step of the read functions: declaredEncoding from encoding,
// then the context's options set to exactly these bits (never ORed into
// what an earlier parse left), the dictionary limit restored unless
// XML_PARSE_HUGE is asked for.  Returns what xmlCtxtUseOptions returns.
int setExactOptions(xmlParserCtxtPtr ctxt, int options, const char *encoding);

// Switches the current input to the named encoding when a handler exists
// (an unknown name is ignored here).
void switchToNamedEncoding(xmlParserCtxtPtr ctxt, const char *encoding);

// Sets ctxt->sax2 from the handler table.
void detectSax2(xmlParserCtxtPtr ctxt);

// Detaches the document; frees it when not well-formed outside recovery.
xmlDocPtr takeDocument(xmlParserCtxtPtr ctxt);

// Wraps a stream in an input and pushes it; the stream is freed on
// failure.  0 or -1.
int pushNewInput(xmlParserCtxtPtr ctxt, xmlParserInputBufferPtr buf);

// Copies a caller's handler table into the context's own table: all of it
// when it carries the SAX2 magic word, else its version 1 part.  0 or -1.
int installSaxCopy(xmlParserCtxtPtr ctxt, const xmlSAXHandler *sax);

// After a content loop on a fragment or entity: leftover input is fatal
// 85 when it starts with "</", else 86.
void reportLeftover(xmlParserCtxtPtr ctxt);

// Puts a caller's handler table (and user data) in the context for the
// length of a scope, and the context's own back afterwards, so the
// caller's table is never freed with the context.
class SaxSwap {
public:
    SaxSwap(xmlParserCtxtPtr ctxt, xmlSAXHandlerPtr sax, void *userData);
    ~SaxSwap();
    SaxSwap(const SaxSwap &) = delete;
    SaxSwap &operator=(const SaxSwap &) = delete;

private:
    xmlParserCtxtPtr ctxt_;
    xmlSAXHandlerPtr saved_;
    void *savedUser_;
    bool active_;
};

}  // namespace ostrel
