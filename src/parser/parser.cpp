// The document driver: the XML declaration, the prolog, the hand-over of
// the DOCTYPE, the root element and the epilogue.
#include <ostrel/dict.h>
#include <ostrel/hash.h>
#include <ostrel/io.h>
#include <ostrel/runtime.h>
#include <ostrel/tree.h>

#include "core/util.hpp"
#include "core/error.hpp"
#include "parser/parser_dtd.hpp"
#include "io/encoding.hpp"
#include "parser/parser_internal.hpp"

namespace ostrel {
namespace {

// Drives a whole document parse over one parser context. xmlParseDocument interns the reserved
// names, detects the encoding, reads the XML declaration, then takes the prolog, DOCTYPE, root
// element and epilogue in that order, raising SAX events on the way. xmlParseXMLDecl calls the
// version, encoding and standalone readers in that fixed order, and they share parseEq and quoted
// for the syntax around a value. Results and failures travel through the context as much as
// through return values: a bad encoding, for instance, is seen by callers in lastErrorCode.
const xmlChar *kXmlNamespace = ux("http://www.w3.org/XML/1998/namespace");

// Skips blanks, then "=" between blanks; false (with fatal 75) without it.
bool parseEq(xmlParserCtxtPtr ctxt) {
    xmlSkipBlankChars(ctxt);
    if (CUR(ctxt) != '=') {
        xmlFatalErrCode(ctxt, XML_ERR_EQUAL_REQUIRED, nullptr);
        return false;
    }
    skipBytes(ctxt, 1);
    xmlSkipBlankChars(ctxt);
    return true;
}

// A quoted value read by body; fatal 33/34 for the quotes.
template <typename F>
xmlChar *quoted(xmlParserCtxtPtr ctxt, F body) {
    unsigned q = CUR(ctxt);
    if (q != '"' && q != '\'') {
        xmlFatalErrCode(ctxt, XML_ERR_STRING_NOT_STARTED, nullptr);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    xmlChar *v = body();
    // The closing quote is checked whatever body returned, and a missing one does not discard v:
    // version="1.0' reports the error and still yields 1.0.
    if (CUR(ctxt) != q) {
        xmlFatalErrCode(ctxt, XML_ERR_STRING_NOT_CLOSED, nullptr);
    } else {
        skipBytes(ctxt, 1);
    }
    return v;
}

// Takes ownership of name and releases the one stored before.
void setEncodingName(xmlParserCtxtPtr ctxt, xmlChar *name) {
    if (ctxt->declaredEncoding) xmlFree(const_cast<xmlChar *>(ctxt->declaredEncoding));
    ctxt->declaredEncoding = name;
}

// Misc*: comments, PIs and blanks.
void parseMiscLoop(xmlParserCtxtPtr ctxt) {
    while (!isEof(ctxt)) {
        xmlSkipBlankChars(ctxt);
        // Blanks may have used up the window, so it is refilled before the look-ahead for "<?" and
        // "<!--".
        grow(ctxt);
        if (CUR(ctxt) == '<' && NXT(ctxt, 1) == '?')
            xmlParsePI(ctxt);
        else if (CMPN(ctxt, "<!--", 4))
            xmlParseComment(ctxt);
        else
            break;
    }
}

}  // namespace
}  // namespace ostrel

using namespace ostrel;

extern "C" {

// Accepts one digit, a dot, then zero or more digits, so "1.0" and "1." both pass. "10.0" fails at
// its second character, with the first digit already consumed. The caller owns the result.
xmlChar *xmlParseVersionNum(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return nullptr;
    ByteBuf buf(10);
    unsigned c = CUR(ctxt);
    if (!(c >= '0' && c <= '9')) return nullptr;
    xmlChar b = static_cast<xmlChar>(c);
    if (!buf.add(&b, 1)) {
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    if (CUR(ctxt) != '.') return nullptr;
    if (!buf.add(ux("."), 1)) {
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    while (CUR(ctxt) >= '0' && CUR(ctxt) <= '9') {
        b = static_cast<xmlChar>(CUR(ctxt));
        if (!buf.add(&b, 1)) {
            xmlErrMemory(ctxt, nullptr);
            return nullptr;
        }
        skipBytes(ctxt, 1);
    }
    return buf.detach();
}

xmlChar *xmlParseVersionInfo(xmlParserCtxtPtr ctxt) {
    // A missing keyword is not reported here and leaves the cursor in place; xmlParseXMLDecl
    // raises the error for a null version.
    if (!ctxt || !CMPN(ctxt, "version", 7)) return nullptr;
    skipBytes(ctxt, 7);
    if (!parseEq(ctxt)) return nullptr;
    return quoted(ctxt, [&] { return xmlParseVersionNum(ctxt); });
}

xmlChar *xmlParseEncName(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return nullptr;
    unsigned c = CUR(ctxt);
    // The first character must be a letter, although digits are allowed later: "8859-1" is
    // refused, "ISO-8859-1" is read.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        xmlFatalErrCode(ctxt, XML_ERR_ENCODING_NAME, nullptr);
        return nullptr;
    }
    ByteBuf buf(10);
    while ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '_' || c == '-') {
        xmlChar b = static_cast<xmlChar>(c);
        if (!buf.add(&b, 1)) {
            xmlErrMemory(ctxt, nullptr);
            return nullptr;
        }
        skipBytes(ctxt, 1);
        c = CUR(ctxt);
    }
    return buf.detach();
}

// The returned name is borrowed: the context or the input keeps it. Null covers an absent, ignored
// or failed declaration alike, so xmlParseXMLDecl tells them apart by lastErrorCode.
const xmlChar *xmlParseEncodingDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return nullptr;
    xmlSkipBlankChars(ctxt);
    if (!CMPN(ctxt, "encoding", 8)) return nullptr;
    skipBytes(ctxt, 8);
    if (!parseEq(ctxt)) return nullptr;
    xmlChar *name = quoted(ctxt, [&] { return xmlParseEncName(ctxt); });
    if (!name) return nullptr;
    // The option is tested after the name is read, so the cursor has passed the declaration and
    // syntax errors have been reported.
    if (ctxt->options & XML_PARSE_IGNORE_ENCODING) {
        xmlFree(name);
        return nullptr;
    }
    auto is = [&](const char *a) { return xmlStrcasecmp(name, ux(a)) == 0; };
    if (is("UTF-16") || is("UTF16")) {
        xmlParserInputBufferPtr b = ctxt->input->buffer;
        // With no encoding set earlier and no converter on the buffer, the label contradicts the
        // bytes being read. The name is recorded all the same, and no switch of converter follows.
        if (!ctxt->declaredEncoding && b && !b->encoder)
            xmlFatalErrText(ctxt, XML_ERR_INVALID_ENCODING,
                            "Document labelled UTF-16 but has UTF-8 content\n");
        setEncodingName(ctxt, name);
        return ctxt->declaredEncoding;
    }
    if (is("UTF-8") || is("UTF8")) {
        setEncodingName(ctxt, name);
        return ctxt->declaredEncoding;
    }
    xmlParserInputPtr in = ctxt->input;
    xmlFree(const_cast<xmlChar *>(in->encoding));
    // The input owns name from here on, so the failure returns below must not free it.
    in->encoding = name;
    xmlCharEncodingHandlerPtr h = ostrel::enc::findDeclaredEncoding(cs(name));
    if (!h) {
        xmlFatalErrFormatStr(ctxt, XML_ERR_UNSUPPORTED_ENCODING, "Unsupported encoding %s\n", name);
        return nullptr;
    }
    if (xmlSwitchToEncoding(ctxt, h) < 0) {
        // Set by hand because xmlParseXMLDecl and xmlParseDocument both test this code to stop.
        ctxt->lastErrorCode = XML_ERR_UNSUPPORTED_ENCODING;
        return nullptr;
    }
    return in->encoding;
}

// Returns 1 for yes, 0 for no, and -2 when the declaration is absent or malformed.
int xmlParseSDDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt) return -2;
    xmlSkipBlankChars(ctxt);
    if (!CMPN(ctxt, "standalone", 10)) return -2;
    skipBytes(ctxt, 10);
    if (!parseEq(ctxt)) return -2;
    int sd = -2;
    // The value leaves through sd; quoted serves only for the quotes. With "nope", "no" matches
    // and sd becomes 0, then the "p" is reported as a string not closed.
    quoted(ctxt, [&]() -> xmlChar * {
        if (CMPN(ctxt, "no", 2)) {
            sd = 0;
            skipBytes(ctxt, 2);
        } else if (CMPN(ctxt, "yes", 3)) {
            sd = 1;
            skipBytes(ctxt, 3);
        } else {
            xmlFatalErrCode(ctxt, XML_ERR_STANDALONE_VALUE, nullptr);
        }
        return nullptr;
    });
    return sd;
}

void xmlParseXMLDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return;
    CallScope scope(ctxt);
    // -2 stays in place when the declaration ends before a standalone part, as in <?xml
    // version="1.0"?>.
    ctxt->input->standalone = -2;
    // Skips "<?xml" without checking it, so the caller must have matched those five bytes, as
    // xmlParseDocument does.
    skipBytes(ctxt, 5);
    if (!isBlankByte(CUR(ctxt)))
        xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "Blank needed after '<?xml'\n");
    xmlSkipBlankChars(ctxt);
    xmlChar *version = xmlParseVersionInfo(ctxt);
    if (!version) {
        xmlFatalErrCode(ctxt, XML_ERR_VERSION_MISSING, nullptr);
    } else {
        if (std::strcmp(cs(version), "1.0") != 0) {
            // Version "1.1" only warns, while "2.0" is a fatal error; under the old name rules
            // "1.1" is fatal too. In each case the version is stored and parsing goes on.
            if ((ctxt->options & XML_PARSE_OLD_NAME_RULES) || std::strncmp(cs(version), "1.", 2) != 0)
                xmlFatalErrFormatStr(ctxt, XML_ERR_UNKNOWN_VERSION, "Unsupported version '%s'\n",
                                     version);
            else
                xmlWarnFormat(ctxt, XML_WAR_UNKNOWN_VERSION, "Unsupported version '%s'\n", version,
                              nullptr);
        }
        xmlFree(const_cast<xmlChar *>(ctxt->xmlVersion));
        ctxt->xmlVersion = version;
    }
    if (!isBlankByte(CUR(ctxt))) {
        if (CUR(ctxt) == '?' && NXT(ctxt, 1) == '>') {
            skipBytes(ctxt, 2);
            return;
        }
        xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "Blank needed here\n");
    }
    xmlParseEncodingDecl(ctxt);
    if (ctxt->lastErrorCode == XML_ERR_UNSUPPORTED_ENCODING || isEof(ctxt)) return;
    // The UTF-8 and UTF-16 branches of xmlParseEncodingDecl do not set input->encoding, so after
    // those names a closing "?>" is normally left to the final test below.
    if (ctxt->input->encoding && !isBlankByte(CUR(ctxt))) {
        if (CUR(ctxt) == '?' && NXT(ctxt, 1) == '>') {
            skipBytes(ctxt, 2);
            return;
        }
        xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "Blank needed here\n");
    }
    grow(ctxt);
    xmlSkipBlankChars(ctxt);
    ctxt->input->standalone = xmlParseSDDecl(ctxt);
    xmlSkipBlankChars(ctxt);
    if (CUR(ctxt) == '?' && NXT(ctxt, 1) == '>') {
        skipBytes(ctxt, 2);
    } else if (CUR(ctxt) == '>') {
        xmlFatalErrCode(ctxt, XML_ERR_XMLDECL_NOT_FINISHED, nullptr);
        skipBytes(ctxt, 1);
    } else {
        // Recovery skips to the next '>'. An encoding written after standalone ends up here and is
        // not applied, since the parts are read in one fixed order.
        xmlFatalErrCode(ctxt, XML_ERR_XMLDECL_NOT_FINISHED, nullptr);
        while (CUR(ctxt) && CUR(ctxt) != '>' && !isEof(ctxt)) xmlNextChar(ctxt);
        if (CUR(ctxt) == '>') skipBytes(ctxt, 1);
    }
}

// Entry point for outside callers, adding the call scope that xmlParseDocument already holds when
// it uses parseMiscLoop directly.
void xmlParseMisc(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return;
    CallScope scope(ctxt);
    parseMiscLoop(ctxt);
}

// Returns 0 for a well-formed document and -1 otherwise. After a -1 the context may still hold a
// partial tree.
int xmlParseDocument(xmlParserCtxtPtr ctxt) {
    xmlInitParser();
    if (!ctxt || !ctxt->input) return -1;
    CallScope scope(ctxt);
    const unsigned long noMemoryBefore = noMemoryReports();
    grow(ctxt);
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (sax) {
        // Namespace-aware events need the SAX2 marker plus either a namespace element callback or
        // no element callbacks at all. A marked handler with only startElement gets 0.
        ctxt->sax2 = sax->initialized == XML_SAX2_MAGIC &&
                             (sax->startElementNs || sax->endElementNs ||
                              (!sax->startElement && !sax->endElement))
                         ? 1
                         : 0;
    }
    // Interned so that the attribute code can compare names by pointer, as in attname ==
    // ctxt->nameXmlns. The lengths 3, 5 and 36 must match the strings.
    ctxt->nameXml = xmlDictLookup(ctxt->dict, ux("xml"), 3);
    ctxt->nameXmlns = xmlDictLookup(ctxt->dict, ux("xmlns"), 5);
    ctxt->namespaceXml = xmlDictLookup(ctxt->dict, kXmlNamespace, 36);
    if (!ctxt->nameXml || !ctxt->nameXmlns || !ctxt->namespaceXml) {
        xmlErrMemory(ctxt, nullptr);
        return -1;
    }
    if (sax && sax->setDocumentLocator)
        sax->setDocumentLocator(ctxt->userData, __xmlDefaultSAXLocator());
    if (isEof(ctxt)) return -1;
    xmlParserInputPtr in = ctxt->input;
    if (!ctxt->declaredEncoding && in->end - in->cur >= 4) {
        xmlCharEncoding enc = xmlDetectCharEncoding(in->cur, 4);
        if (enc != XML_CHAR_ENCODING_NONE) xmlSwitchEncoding(ctxt, enc);
    }
    // Tested after the encoding switch: big-endian UTF-16 starts '<' with a 0 byte and would look
    // empty before conversion.
    if (CUR(ctxt) == 0) {
        xmlFatalErrCode(ctxt, XML_ERR_DOCUMENT_EMPTY, nullptr);
        return -1;
    }
    if (ctxt->input->end - ctxt->input->cur <= 34) grow(ctxt);
    // The blank test keeps out instructions such as <?xml-stylesheet ...?>, which parseMiscLoop
    // then reads as an ordinary PI.
    if (CMPN(ctxt, "<?xml", 5) && isBlankByte(NXT(ctxt, 5))) {
        xmlParseXMLDecl(ctxt);
        if (ctxt->lastErrorCode == XML_ERR_UNSUPPORTED_ENCODING || isEof(ctxt)) return -1;
        ctxt->standalone = ctxt->input->standalone;
        xmlSkipBlankChars(ctxt);
    } else {
        // A heap copy, because xmlParseXMLDecl frees xmlVersion when it replaces it.
        ctxt->xmlVersion = dupStr(ux("1.0"));
        if (!ctxt->xmlVersion) {
            xmlErrMemory(ctxt, nullptr);
            return -1;
        }
    }
    // Raised after the declaration, so the handler finds version, encoding and standalone already
    // in the context.
    if (saxOn(ctxt) && sax->startDocument) sax->startDocument(ctxt->userData);
    if (isEof(ctxt)) return -1;
    if (ctxt->document && ctxt->input->buffer && ctxt->input->buffer->compressed >= 0)
        ctxt->document->compression = ctxt->input->buffer->compressed;

    parseMiscLoop(ctxt);
    grow(ctxt);
    if (!isEof(ctxt) && CMPN(ctxt, "<!DOCTYPE", 9)) {
        // inSubset is 1 during the internal subset, 2 during the external one and 0 afterwards.
        ctxt->inSubset = 1;
        parseDocTypeDecl(ctxt);
        if (!isEof(ctxt) && CUR(ctxt) == '[') {
            ctxt->state = XML_PARSER_DTD;
            parseInternalSubset(ctxt);
        }
        if (isEof(ctxt)) goto done;
        ctxt->inSubset = 2;
        if (saxOn(ctxt) && sax->externalSubset)
            sax->externalSubset(ctxt->userData, ctxt->internalSubsetName,
                                ctxt->externalSubsetPublicId, ctxt->externalSubsetSystemId);
        if (isEof(ctxt)) goto done;
        ctxt->inSubset = 0;
        // Must follow both subsets and precede the root element: readAttValue normalizes a value
        // whenever it finds a type entry for the attribute.
        dropCdataAttrTypes(ctxt);
        ctxt->state = XML_PARSER_PROLOG;
        parseMiscLoop(ctxt);
    }
    grow(ctxt);
    if (!isEof(ctxt)) {
        if (CUR(ctxt) == '<') {
            ctxt->state = XML_PARSER_CONTENT;
            xmlParseElement(ctxt);
            if (!isEof(ctxt)) {
                ctxt->state = XML_PARSER_EPILOG;
                // Only comments, PIs and blanks may follow the root. In <a/><b/> the loop stops at
                // the second '<' and the check below reports it.
                parseMiscLoop(ctxt);
                // A 0 byte before the end of the input is content too, not
                // the end of the document.
                if (!isEof(ctxt) && (CUR(ctxt) != 0 || ctxt->input->cur < ctxt->input->end))
                    xmlFatalErrCode(ctxt, XML_ERR_DOCUMENT_END, nullptr);
                ctxt->state = XML_PARSER_EOF;
            }
        } else {
            xmlFatalErrText(ctxt, XML_ERR_DOCUMENT_EMPTY, "Start tag expected, '<' not found\n");
        }
    }
done:
    // Tests the handler alone, not saxOn as startDocument does, so it also runs after a jump from
    // a stopped DOCTYPE.
    if (sax && sax->endDocument) sax->endDocument(ctxt->userData);
    // Any allocation failure reported while parsing (by the tree, the DTD
    // tables, the validator...) leaves the document incomplete.
    if (noMemoryReports() != noMemoryBefore) noteMemoryFailure(ctxt);
    if (ctxt->document && ctxt->document->version &&
        std::strcmp(cs(ctxt->document->version), "SAX compatibility mode document") == 0) {
        xmlFreeDoc(ctxt->document);
        // Cleared so that the context does not keep a pointer to the freed placeholder tree.
        ctxt->document = nullptr;
    }
    if (!ctxt->wellFormed) {
        ctxt->valid = 0;
        return -1;
    }
    if (ctxt->document) {
        // The bits add up: 1 well-formed, 2 namespace well-formed, 4 old name rules, 8 valid. A
        // document that passes the first two only gets 3.
        ctxt->document->docProperties |= 1;
        if (ctxt->valid) ctxt->document->docProperties |= 8;
        if (ctxt->nsWellFormed) ctxt->document->docProperties |= 2;
        if (ctxt->options & XML_PARSE_OLD_NAME_RULES) ctxt->document->docProperties |= 4;
    }
    return 0;
}

}  // extern "C"
