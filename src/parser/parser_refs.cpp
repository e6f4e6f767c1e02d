// Character references, and references to entities in content: the
// predefined entities and character references here; declared entities
// through the entity functions and the SAX getEntity/reference slots.
#include <ostrel/entities.h>

#include "parser/parser_dtd.hpp"
#include "parser/parser_internal.hpp"
#include "text/chars.hpp"

using namespace ostrel;

// Reads one reference at the cursor and returns its code point: "&#x41;" and "&#65;" both give 65.
// A result of 0 means failure, so a caller must not take it for a character.
extern "C" int xmlParseCharRef(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return 0;
    unsigned val = 0;
    int count = 0;
    bool ok = true;
    auto digitLoop = [&](bool hex) {
        while (CUR(ctxt) != ';') {
            if (++count > 20) {
                // Leading zeros can make a reference longer than the buffered input, so the 21st
                // pass refills it and restarts the count. End of input here makes the whole call
                // return 0.
                count = 0;
                grow(ctxt);
                if (isEof(ctxt)) return false;
            }
            int d = charRefDigit(CUR(ctxt), hex);
            if (d < 0) {
                xmlFatalErrCode(ctxt, hex ? XML_ERR_INVALID_HEX_CHARREF : XML_ERR_INVALID_DEC_CHARREF,
                                nullptr);
                // The offending character stays unread: in "&#12a;" the cursor stops at 'a', and
                // the ';' after it is not consumed either.
                val = 0;
                ok = false;
                break;
            }
            val = charRefAccumulate(val, d, hex);
            skipBytes(ctxt, 1);
        }
        if (CUR(ctxt) == ';') skipBytes(ctxt, 1);
        return true;
    };
    // The longer prefix is tested first, because "&#" also matches "&#x" and the decimal loop
    // would then reject the 'x'.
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
    if (val >= kCharRefLimit) {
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

