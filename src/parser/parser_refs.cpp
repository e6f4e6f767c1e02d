// Character references, and references to entities in content: the
// predefined entities and character references here; declared entities
// through the entity functions and the SAX getEntity/reference slots.
#include <ostrel/entities.h>

#include "parser/parser_dtd.hpp"
#include "parser/parser_internal.hpp"
#include "text/chars.hpp"

using namespace ostrel;

// Turns a reference at the cursor into its code point: both "&#38;" and "&#x26;" give 38. Failure
// returns 0, and a reference to zero gives the same value, so callers need only one test.
extern "C" int xmlParseCharRef(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return 0;
    unsigned val = 0;
    int count = 0;
    bool ok = true;
    auto digitLoop = [&](bool hex) {
        while (CUR(ctxt) != ';') {
            // After twenty digits the next pass refills the input, so a long run of digits cannot
            // outrun the buffered text. End of input here makes the whole function return 0
            // without reporting an error itself.
            if (++count > 20) {
                count = 0;
                grow(ctxt);
                if (isEof(ctxt)) return false;
            }
            unsigned c = CUR(ctxt), d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else {
                // The offending character is not consumed, so parsing resumes on it. Clearing ok
                // adds the invalid value error below.
                xmlFatalErrCode(ctxt, hex ? XML_ERR_INVALID_HEX_CHARREF : XML_ERR_INVALID_DEC_CHARREF,
                                nullptr);
                val = 0;
                ok = false;
                break;
            }
            val = val * (hex ? 16 : 10) + d;
            // Clamping to one past the last code point, 0x10FFFF, keeps the next step at or below
            // 0x110000 * 16 + 15 = 17825807. Without it a long number could wrap round to a legal
            // character.
            if (val > 0x110000) val = 0x110000;
            skipBytes(ctxt, 1);
        }
        if (CUR(ctxt) == ';') skipBytes(ctxt, 1);
        return true;
    };
    // The longer prefix must be tried first, since "&#" also matches the start of "&#x" and the x
    // would then fail as a decimal digit.
    if (CMPN(ctxt, "&#x", 3)) {
        skipBytes(ctxt, 3);
        if (!digitLoop(true)) return 0;
    } else if (CMPN(ctxt, "&#", 2)) {
        skipBytes(ctxt, 2);
        if (!digitLoop(false)) return 0;
    } else {
        xmlFatalErrCode(ctxt, XML_ERR_INVALID_CHARREF, nullptr);
        ok = false;
    }
    if (!ok) {
        xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR, "xmlParseCharRef: invalid xmlChar value %d\n", 0);
        return 0;
    }
    if (val >= 0x110000) {
        xmlFatalErrText(ctxt, XML_ERR_INVALID_CHAR,
                        "xmlParseCharRef: character reference out of bounds\n");
        return 0;
    }
    if (!isCharCp(val)) {
        xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR, "xmlParseCharRef: invalid xmlChar value %d\n",
                             static_cast<int>(val));
        return 0;
    }
    return static_cast<int>(val);
}

