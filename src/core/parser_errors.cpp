// The parser's reporting functions and its table of messages by code.
#include "core/parser_errors.hpp"

#include <array>
#include <string_view>

// The format strings of these reporters come from the grammar's callers.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace ostrel {
namespace {

// Turns parse problems into error records and keeps the context's status flags in step. A code is
// looked up in a table built at compile time from a sparse list, or the caller supplies the text
// or format itself. The reporters first leave if the context is stopped, then note the code, raise
// the record through __xmlRaiseError and, for most fatal ones, finish in markFatal. Warnings leave
// the stored code alone, and the memory functions set their flags themselves. With a null context
// a report is still raised and the flag updates are skipped.
struct CodeText {
    int code;
    const char *text;
};

// The codes are sparse and each appears once; a repeated code would silently replace the earlier
// text when kTable is filled. The order of entries does not matter to the lookup.
constexpr CodeText kMessages[] = {
    {1, "internal error"},
    {4, "Document is empty"},
    {5, "Extra content at the end of the document"},
    {6, "CharRef: invalid hexadecimal value"},
    {7, "CharRef: invalid decimal value"},
    {8, "CharRef: invalid value"},
    {18, "PEReference at end of document"},
    {19, "PEReference in prolog"},
    {20, "PEReference in epilog"},
    {21, "PEReference: forbidden within markup decl in internal subset"},
    {23, "EntityRef: expecting ';'"},
    {24, "PEReference: no name"},
    {25, "PEReference: expecting ';'"},
    {33, "String not started expecting ' or \""},
    {34, "String not closed expecting \" or '"},
    {36, "EntityValue: \" or ' expected"},
    {37, "EntityValue: \" or ' expected"},
    {38, "Unescaped '<' not allowed in attributes values"},
    {39, "AttValue: \" or ' expected"},
    {43, "SystemLiteral \" or ' expected"},
    {44, "Unfinished System or Public ID \" or ' expected"},
    {46, "xmlParsePI : no target name"},
    {48, "NOTATION: Name expected here"},
    {49, "'>' required to close NOTATION declaration"},
    {50, "'(' required to start ATTLIST enumeration"},
    {51, "')' required to finish ATTLIST enumeration"},
    {52, "MixedContentDecl : '|' or ')*' expected"},
    {54, "ContentDecl : Name or '(' expected"},
    {55, "ContentDecl : ',' '|' or ')' expected"},
    {56, "Text declaration '<?xml' required"},
    {57, "parsing XML declaration: '?>' expected"},
    {59, "XML conditional section not closed"},
    {60, "Content error in the external subset"},
    {61, "DOCTYPE improperly terminated"},
    {62, "Sequence ']]>' not allowed in content"},
    {64, "Invalid PI name"},
    {67, "NmToken expected in ATTLIST enumeration"},
    {69, "MixedContentDecl : '#PCDATA' expected"},
    {70, "SYSTEM or PUBLIC, the URI is missing"},
    {71, "PUBLIC, the Public Identifier is missing"},
    {73, "expected '>'"},
    {74, "EndTag: '</' not found"},
    {75, "expected '='"},
    {78, "standalone accepts only 'yes' or 'no'"},
    {79, "Invalid XML encoding name"},
    {80, "Comment must not contain '--' (double-hyphen)"},
    {82, "external parsed entities cannot be standalone"},
    {83, "XML conditional section '[' expected"},
    {84, "Entity value required"},
    {85, "chunk is not well balanced"},
    {86, "extra content at the end of well balanced chunk"},
    {88, "PEReferences forbidden in internal subset"},
    {89, "Detected an entity reference loop"},
    {92, "Fragment not allowed"},
    {95, "conditional section INCLUDE or IGNORE keyword expected"},
    {96, "Malformed declaration expecting version"},
    {110, "Name too long"},
};

// Must be at least the largest code in kMessages. An entry beyond it would index past the array
// while kTable is evaluated, which the compiler rejects in a constant expression.
constexpr int kLastTableCode = 110;

// Indexed by code, built at compile time from the list above.
constexpr auto kTable = [] {
    // 111 slots, 0 to 110, so a code is its own index. The empty braces make each slot null, and
    // parserErrorText reads null as having no message.
    std::array<const char *, kLastTableCode + 1> t{};
    // The entry {4, "Document is empty"} lands in t[4], while t[2] and t[3] stay null because the
    // list has no such codes.
    for (const CodeText &m : kMessages) t[m.code] = m.text;
    return t;
}();

constexpr const char *kUnregistered = "Unregistered error message";

// Marks a fatal error on the context.
void markFatal(xmlParserCtxtPtr ctxt) {
    // Lets the reporters call this without testing the context themselves.
    if (!ctxt) return;
    ctxt->wellFormed = 0;
    // In recovery the events go on after a fatal error, so a tree can still be built, though
    // wellFormed stays 0. The state is left alone, so disabling SAX here does not by itself make
    // parserStopped true, and later errors can still be reported.
    if (!ctxt->recovery) ctxt->saxDisabled = 1;
}

// Only the pointer type changes: a null string stays null and no bytes are copied, so the result
// lives as long as s.
const char *cs(const xmlChar *s) { return reinterpret_cast<const char *>(s); }

// The structured slot of a SAX2 table, for reporters that pass handlers
// explicitly.
xmlStructuredErrorFunc saxStructured(xmlParserCtxtPtr ctxt) {
    // The structuredError slot is read only when the table carries the SAX2 mark; a table without
    // it yields null, as does a missing context or table.
    if (ctxt && ctxt->saxHandler && ctxt->saxHandler->initialized == XML_SAX2_MAGIC)
        return ctxt->saxHandler->structuredError;
    return nullptr;
}

}  // namespace

const char *parserErrorText(int code) {
    // The range test must come before the index. Codes 0 and 111 fail the range test, and code 2
    // passes it but finds a null slot; all three give the fallback text. The result is a static
    // string that the caller must not free.
    if (code < 1 || code > kLastTableCode || !kTable[code]) return kUnregistered;
    return kTable[code];
}

void xmlErrMemory(xmlParserCtxtPtr ctxt, const char *extra) {
    // A null context does not count as stopped, so a failure without a parser is still raised.
    if (parserStopped(ctxt)) return;
    if (ctxt) {
        ctxt->lastErrorCode = XML_ERR_NO_MEMORY;
        // What was built so far is incomplete: never hand it back as a
        // well-formed document.
        ctxt->wellFormed = 0;
        // Together with saxDisabled this makes parserStopped true before the raise, so a handler
        // that calls back into these reporters with the same context gets silence instead of a
        // nested report.
        ctxt->state = XML_PARSER_EOF;
        ctxt->saxDisabled = 1;
    }
    // A null extra must not reach a %s, hence the second call with a fixed text. When present,
    // extra is both the format argument and the first string of the record.
    if (extra)
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER,
                        XML_ERR_NO_MEMORY, XML_LEVEL_FATAL, nullptr, 0, extra, nullptr, nullptr, 0,
                        0, "Memory allocation failed : %s\n", extra);
    else
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER,
                        XML_ERR_NO_MEMORY, XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, 0,
                        0, "Memory allocation failed\n");
}

// Repeated calls are harmless: the flags are set to the same values and the code, once non-zero,
// is kept.
void noteMemoryFailure(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return;
    ctxt->wellFormed = 0;
    if (ctxt->lastErrorCode == 0) ctxt->lastErrorCode = XML_ERR_NO_MEMORY;
    ctxt->saxDisabled = 1;
    ctxt->state = XML_PARSER_EOF;
}

// Code 5 with no extra gives "Extra content at the end of the document"; with extra "x" the text
// is followed by ": x". The code is stored before the raise and the flags change after it, so a
// handler can already read lastErrorCode while wellFormed still has its earlier value.
void xmlFatalErrCode(xmlParserCtxtPtr ctxt, int code, const char *extra) {
    if (parserStopped(ctxt)) return;
    const char *text = parserErrorText(code);
    if (ctxt) ctxt->lastErrorCode = code;
    if (extra)
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                        XML_LEVEL_FATAL, nullptr, 0, extra, nullptr, nullptr, 0, 0, "%s: %s\n", text,
                        extra);
    else
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                        XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "%s\n", text);
    markFatal(ctxt);
}

// The text is an argument of "%s" and never the format, so a percent sign in it is printed as it
// stands. A null text becomes an empty message.
void xmlFatalErrText(xmlParserCtxtPtr ctxt, int code, const char *text) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                    XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, 0, 0, "%s",
                    text ? text : "");
    markFatal(ctxt);
}

// fmt must consume exactly one int. The same n is also stored in the record's integer field, so a
// handler can read it without parsing the message.
void xmlFatalErrFormatInt(xmlParserCtxtPtr ctxt, int code, const char *fmt, int n) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                    XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr, n, 0, fmt, n);
    markFatal(ctxt);
}

// fmt must take one string. That string is also the record's first extra string.
void xmlFatalErrFormatStr(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                    XML_LEVEL_FATAL, nullptr, 0, cs(s), nullptr, nullptr, 0, 0, fmt, cs(s));
    markFatal(ctxt);
}

// The arguments reach fmt in the order string, int, string, and its conversions must match that
// order. In the record the strings fill the first two string slots and n the integer slot.
void xmlFatalErrFormatStrIntStr(xmlParserCtxtPtr ctxt, int code, const char *fmt,
                                const xmlChar *s1, int n, const xmlChar *s2) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                    XML_LEVEL_FATAL, nullptr, 0, cs(s1), cs(s2), nullptr, n, 0, fmt, cs(s1), n,
                    cs(s2));
    markFatal(ctxt);
}

void xmlErrDuplicateAttribute(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *name) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = XML_ERR_ATTRIBUTE_REDEFINED;
    // The record's strings depend on the prefix: with prefix "a" and name "b" they are "a" and "b"
    // and the message names a:b; without a prefix the name moves into the first slot.
    if (prefix)
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER,
                        XML_ERR_ATTRIBUTE_REDEFINED, XML_LEVEL_FATAL, nullptr, 0, cs(prefix),
                        cs(name), nullptr, 0, 0, "Attribute %s:%s redefined\n", cs(prefix),
                        cs(name));
    else
        __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER,
                        XML_ERR_ATTRIBUTE_REDEFINED, XML_LEVEL_FATAL, nullptr, 0, cs(name), nullptr,
                        nullptr, 0, 0, "Attribute %s redefined\n", cs(name));
    markFatal(ctxt);
}

// Raised at error level and without markFatal, so wellFormed and saxDisabled keep their values and
// parsing can go on.
void xmlErrFormatStr(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                    XML_LEVEL_ERROR, nullptr, 0, cs(s), nullptr, nullptr, 0, 0, fmt, cs(s));
}

void xmlWarnFormat(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
                   const xmlChar *s2) {
    if (parserStopped(ctxt)) return;
    // Unlike the error reporters, this one passes the handlers explicitly: the structured one if
    // the table is SAX2, and the table's own warning function with the parser's userData. Without
    // a handler table both are null.
    xmlStructuredErrorFunc schannel = saxStructured(ctxt);
    if (ctxt && ctxt->saxHandler)
        __xmlRaiseError(schannel, ctxt->saxHandler->warning, ctxt->userData, ctxt, nullptr,
                        XML_DOMAIN_PARSER, code, XML_LEVEL_WARNING, nullptr, 0, cs(s1), cs(s2),
                        nullptr, 0, 0, fmt, cs(s1), cs(s2));
    else
        __xmlRaiseError(schannel, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                        XML_LEVEL_WARNING, nullptr, 0, cs(s1), cs(s2), nullptr, 0, 0, fmt, cs(s1),
                        cs(s2));
}

void xmlNsError(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
                const xmlChar *s2, const xmlChar *s3) {
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_NAMESPACE, code,
                    XML_LEVEL_ERROR, nullptr, 0, cs(s1), cs(s2), cs(s3), 0, 0, fmt, cs(s1), cs(s2),
                    cs(s3));
    // Namespace errors have their own flag. wellFormed is untouched, since a document can be
    // well-formed XML and still break the namespace rules.
    if (ctxt) ctxt->nsWellFormed = 0;
}

// The code is fixed to XML_WAR_NS_URI_RELATIVE, and neither lastErrorCode nor nsWellFormed
// changes.
void xmlNsWarning(xmlParserCtxtPtr ctxt, const char *fmt, const xmlChar *s1, const xmlChar *s2) {
    if (parserStopped(ctxt)) return;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_NAMESPACE,
                    XML_WAR_NS_URI_RELATIVE, XML_LEVEL_WARNING, nullptr, 0, cs(s1), cs(s2), nullptr,
                    0, 0, fmt, cs(s1), cs(s2));
}

void xmlValidityErr(xmlParserCtxtPtr ctxt, int code, const char *fmt, const xmlChar *s1,
                    const xmlChar *s2, int domain) {
    if (parserStopped(ctxt)) return;
    if (ctxt) {
        ctxt->lastErrorCode = code;
        // The callback and its data come from the validation context embedded in the parser
        // context, so a validity handler installed there receives the report.
        __xmlRaiseError(saxStructured(ctxt), ctxt->validationContext.errorCallback,
                        ctxt->validationContext.callbackData, ctxt, nullptr, domain, code,
                        XML_LEVEL_ERROR, nullptr, 0, cs(s1), cs(s2), nullptr, 0, 0, fmt, cs(s1),
                        cs(s2));
        ctxt->valid = 0;
    } else {
        // Without a parser context there is no callback to pass and no valid flag to clear, so the
        // record is raised with null handlers.
        __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, domain, code,
                        XML_LEVEL_ERROR, nullptr, 0, cs(s1), cs(s2), nullptr, 0, 0, fmt, cs(s1),
                        cs(s2));
    }
}

}  // namespace ostrel

// Has C linkage and so stands outside the namespace; the using directive is what brings cs and
// markFatal, which live in ostrel's unnamed namespace, into reach. It follows the steps of the
// fatal reporters above, with up to two strings for msg.
extern "C" void __xmlErrEncoding(xmlParserCtxtPtr ctxt, xmlParserErrors code, const char *msg,
                                 const xmlChar *str1, const xmlChar *str2) {
    using namespace ostrel;
    if (parserStopped(ctxt)) return;
    if (ctxt) ctxt->lastErrorCode = code;
    __xmlRaiseError(nullptr, nullptr, nullptr, ctxt, nullptr, XML_DOMAIN_PARSER, code,
                    XML_LEVEL_FATAL, nullptr, 0, cs(str1), cs(str2), nullptr, 0, 0, msg, cs(str1),
                    cs(str2));
    markFatal(ctxt);
}
