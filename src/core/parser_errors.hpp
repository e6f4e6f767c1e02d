// The parser's reporting functions, shared by the grammar, the DTD and
// entity code, the SAX2 builder and the HTML parser.
//
// Common rules: a stopped context (SAX disabled and state at end of
// input) is silent; a report that receives a context stores its code in
// lastErrorCode (warnings excepted); a fatal report is domain 1, level 3,
// clears wellFormed and, outside recovery, disables SAX.
#pragma once

#include <ostrel/error.h>
#include <ostrel/parser.h>

namespace ostrel {

// The parser's message for a code: the table text, or "Unregistered error
// message".
const char *parserErrorText(int code);

// Whether the context is stopped (such a parser reports nothing more).
inline bool parserStopped(const xmlParserCtxt *ctxt) {
    return ctxt && ctxt->saxDisabled && ctxt->state == XML_PARSER_EOF;
}

// Out-of-memory in the parser domain: code 2, level 3, extra1 = extra.
// Halts the context's events before raising.
void xmlErrMemory(xmlParserCtxtPtr ctxt, const char *extra);

// An allocation failure another module already reported during the
// parse: the context stops, is not well-formed, and records code 2 unless
// an earlier error is recorded.  Raises nothing more.
void noteMemoryFailure(xmlParserCtxtPtr ctxt);

// Fatal reports.
void xmlFatalErrCode(xmlParserCtxtPtr ctxt, int code, const char *extra);
void xmlFatalErrText(xmlParserCtxtPtr ctxt, int code, const char *text);
void xmlFatalErrFormatInt(xmlParserCtxtPtr ctxt, int code, const char *fmt, int n);
void xmlFatalErrFormatStr(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s);
void xmlFatalErrFormatStrIntStr(xmlParserCtxtPtr ctxt, int code, const char *fmt,
                                const xmlChar *s1, int n, const xmlChar *s2);
void xmlErrDuplicateAttribute(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *name);

// Non-fatal reports.
void xmlErrFormatStr(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s);
void xmlWarnFormat(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
                   const xmlChar *s2);
void xmlNsError(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
                const xmlChar *s2, const xmlChar *s3);
void xmlNsWarning(xmlParserCtxtPtr ctxt, const char *fmt, const xmlChar *s1, const xmlChar *s2);
// A validity error found by the parser itself: through the validation
// context's reporter, in the DTD domain unless another is given; clears
// `valid`.
void xmlValidityErr(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
                    const xmlChar *s2, int domain = XML_DOMAIN_DTD);

}  // namespace ostrel
