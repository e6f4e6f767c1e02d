// Parameter entities: references in the DTD, the input stack they grow,
// the blank skip that expands them, and loading an external parameter
// entity's text.
#include <ostrel/encoding.h>
#include <ostrel/entities.h>
#include <ostrel/runtime.h>
#include <ostrel/sax2.h>

#include <climits>

#include "core/util.hpp"
#include "parser/parser_dtd_internal.hpp"
#include "text/chars.hpp"

namespace ostrel {

// Returns ent if it can be expanded, otherwise NULL after a report.
xmlEntityPtr checkPERef(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlEntityPtr ent) {
    if (!ent) {
        // With standalone set, or with neither an external subset nor an earlier reference, no
        // unread declaration can explain the gap, so it is fatal. Otherwise it is a validity error
        // or a warning. xmlParsePEReference sets hasParameterEntityRefs after this check, so of
        // two undeclared references in a document without an external subset only the first is
        // fatal.
        if (ctxt->standalone == 1 || (!ctxt->hasExternalSubset && !ctxt->hasParameterEntityRefs)) {
            xmlFatalErrFormatStr(ctxt, XML_ERR_UNDECLARED_ENTITY, "PEReference: %%%s; not found\n",
                                 name);
        } else {
            if (ctxt->validate && ctxt->validationContext.errorCallback)
                xmlValidityErr(ctxt, XML_WAR_UNDECLARED_ENTITY, "PEReference: %%%s; not found\n",
                               name, nullptr);
            else
                xmlWarnFormat(ctxt, XML_WAR_UNDECLARED_ENTITY, "PEReference: %%%s; not found\n",
                              name, nullptr);
            ctxt->valid = 0;
        }
        entityCheck(ctxt, 0, nullptr, 0);
        return nullptr;
    }
    if (ent->entityType != XML_ENT_INTERNAL_PARAMETER &&
        ent->entityType != XML_ENT_EXTERNAL_PARAMETER) {
        xmlWarnFormat(ctxt, XML_WAR_UNDECLARED_ENTITY,
                      "Internal: %%%s; is not a parameter entity\n", name, nullptr);
        return nullptr;
    }
    return ent;
}

void maybeTextDecl(xmlParserCtxtPtr ctxt) {
    // The blank is required so that a PI such as "<?xml-stylesheet" is not taken for a text
    // declaration.
    if (CMPN(ctxt, "<?xml", 5) && isBlankByte(NXT(ctxt, 5))) xmlParseTextDecl(ctxt);
}

// Skips blanks and moves through parameter entities on the way. The result counts steps, not
// blanks: a blank, a reference whose pushed text is one blank, and a blank after it count 5, as
// the reference and the pop count too.
int skipBlanksDtd(xmlParserCtxtPtr ctxt) {
    if (!ctxt->input) return 0;
    if ((ctxt->inputCount == 1 && ctxt->state != XML_PARSER_DTD) ||
        ctxt->state == XML_PARSER_START)
        return xmlSkipBlankChars(ctxt);
    int count = 0;
    size_t run = 0;
    // In the document's own internal subset a '%' ends the skip and is left to the caller.
    bool inMainSubset = ctxt->inputCount == 1 && !ctxt->parsingExternal;
    for (;;) {
        if (isEof(ctxt)) break;
        unsigned c = CUR(ctxt);
        if (isBlankByte(c)) {
            xmlNextChar(ctxt);
            // Every 4096 blanks the checkpoint may stop the loop.
            if ((++run & 0xFFF) == 0 && !blankCheckpoint(ctxt, run, true)) break;
        } else if (c == '%') {
            unsigned n = NXT(ctxt, 1);
            // A '%' before a blank or the end is a plain percent sign, as in "<!ENTITY % name".
            if (inMainSubset || isBlankByte(n) || n == 0) break;
            // A successful reference puts the entity's text on top of the stack, and the loop goes
            // on inside it.
            xmlParsePEReference(ctxt);
        } else if (c == 0) {
            if (ctxt->inputCount <= 1) break;
            // A 0 before the end of the window is a byte of the data, not the end of the entity.
            if (ctxt->input->cur < ctxt->input->end) break;
            // Resumes the outer input just after the reference's ';'.
            xmlPopInput(ctxt);
        } else {
            break;
        }
        // Stops at INT_MAX rather than overflow.
        if (count < INT_MAX) count++;
    }
    if (!isEof(ctxt)) blankCheckpoint(ctxt, run, false);
    return count;
}

// Reads the entity through a pushed input and stores its characters in ent->content. Returns 0, or
// -1 with content left null; the entity must be an external parameter entity not loaded before.
int loadEntityContent(xmlParserCtxtPtr ctxt, xmlEntityPtr ent) {
    if (!ctxt || !ent || ent->entityType != XML_ENT_EXTERNAL_PARAMETER || ent->content) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "xmlLoadEntityContent parameter error");
        return -1;
    }
    debugEntities("Reading %s entity content input\n", cs(ent->name));
    xmlParserInputPtr in = xmlNewEntityInputStream(ctxt, ent);
    if (!in) {
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "xmlLoadEntityContent input error");
        return -1;
    }
    if (xmlPushInput(ctxt, in) < 0) {
        // A refused input is not on the stack, so it is still ours to free.
        xmlFreeInputStream(in);
        return -1;
    }
    grow(ctxt);
    ByteBuf buf(1000);
    int maxLen = maxEntityValue(ctxt);
    int l = 0;
    int c = 0;
    for (;;) {
        // If in is no longer on top it may have been freed, so this test must precede any use of
        // it.
        if (ctxt->input != in) break;
        c = currentChar(ctxt, &l);
        // Only a 0 at the end of the window ends the text; any other 0 fails the character test
        // below.
        if (c == 0 && in->cur >= in->end) break;
        if (!isCharCp(static_cast<uint32_t>(c))) break;
        if (!buf.addChar(c)) {
            xmlErrMemory(ctxt, nullptr);
            return -1;
        }
        if (buf.size() > static_cast<size_t>(maxLen)) {
            xmlFatalErrText(ctxt, XML_ERR_ENTITY_NOT_FINISHED, "entity value too long\n");
            return -1;
        }
        nextCharLen(ctxt, c, l);
        grow(ctxt);
    }
    // c still holds the character that stopped the loop; anything but the true end is an error.
    if (ctxt->input == in && !(c == 0 && in->cur >= in->end)) {
        xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR,
                             "xmlLoadEntityContent: invalid char value %d\n", c);
        return -1;
    }
    ctxt->entityBytes += buf.size();
    // An empty entity still gets an allocated empty string, because a null content means not
    // loaded.
    if (!buf.data() && !buf.reserve(0)) {
        xmlErrMemory(ctxt, nullptr);
        return -1;
    }
    // Read before detach, which takes the bytes out of buf.
    ent->length = static_cast<int>(buf.size());
    ent->content = buf.detach();
    if (ctxt->input == in) xmlPopInput(ctxt);
    return 0;
}

}  // namespace ostrel

using namespace ostrel;

extern "C" {

// On success the stack owns input; on -1 the caller still does and must free it.
int xmlPushInput(xmlParserCtxtPtr ctxt, xmlParserInputPtr input) {
    if (!ctxt || !input) return -1;
    if (ctxt->input && ctxt->input->filename)
        debugEntities("%s(%d): ", ctxt->input->filename, ctxt->input->line);
    debugEntities("Pushing input %d : %.30s\n", ctxt->inputCount + 1,
                  input->cur ? cs(input->cur) : "");
    int limit = isHuge(ctxt) ? kMaxHugeEntityDepth : kMaxEntityDepth;
    // Checked before the push, so the stack can reach limit + 1 inputs. An entity that refers to
    // itself ends here.
    if (ctxt->inputCount > limit) {
        // Unwinds to the document's own input; the refused one was not pushed and is not freed
        // here.
        xmlFatalErrCode(ctxt, XML_ERR_ENTITY_LOOP, nullptr);
        while (ctxt->inputCount > 1) xmlFreeInputStream(inputPop(ctxt));
        return -1;
    }
    if (isEof(ctxt)) return -1;
    int r = inputPush(ctxt, input);
    if (r < 0) return -1;
    grow(ctxt);
    return r;
}

// Returns the byte at which the outer input resumes, or 0 at its end. The bottom input is never
// popped: that call changes nothing and also returns 0.
xmlChar xmlPopInput(xmlParserCtxtPtr ctxt) {
    if (!ctxt || ctxt->inputCount <= 1) return 0;
    debugEntities("Popping input %d\n", ctxt->inputCount);
    // The error is reported, but the input is popped all the same.
    if (ctxt->inSubset == 0 && !isEof(ctxt))
        xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "Unfinished entity outside the DTD");
    xmlFreeInputStream(inputPop(ctxt));
    // A 0 at the cursor may be only the end of the window, so more is read before the byte is
    // returned.
    if (ctxt->input && *ctxt->input->cur == 0) xmlParserInputGrow(ctxt->input, kInputChunk);
    return ctxt->input ? *ctxt->input->cur : 0;
}

// Reads "%name;" and pushes the entity's text, so the caller's next read comes from inside the
// entity. Nothing is popped here; skipBlanksDtd does that when the text runs out.
void xmlParsePEReference(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || CUR(ctxt) != '%') return;
    skipBytes(ctxt, 1);
    const xmlChar *name = xmlParseName(ctxt);
    if (!name) {
        xmlFatalErrText(ctxt, XML_ERR_PEREF_NO_NAME, "PEReference: no name\n");
        return;
    }
    debugEntities("PEReference: %s\n", cs(name));
    if (CUR(ctxt) != ';') {
        xmlFatalErrCode(ctxt, XML_ERR_PEREF_SEMICOL_MISSING, nullptr);
        return;
    }
    skipBytes(ctxt, 1);
    // Counted before the lookup, so undeclared references count too.
    ctxt->entityCount++;
    xmlEntityPtr ent = nullptr;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (sax && sax->getParameterEntity) ent = sax->getParameterEntity(ctxt->userData, name);
    // The callback may have halted the parser.
    if (ctxt->state == XML_PARSER_EOF) return;
    ent = checkPERef(ctxt, name, ent);
    if (ent) {
        if (entityCheck(ctxt, 0, ent, 0)) return;
        bool external = ent->entityType == XML_ENT_EXTERNAL_PARAMETER;
        // An external entity that is not to be read is skipped, yet the flag at the end is still
        // set, since its declarations stay unknown.
        if (!external || readsExternalPE(ctxt)) {
            xmlParserInputPtr in = xmlNewEntityInputStream(ctxt, ent);
            if (!in) {
                ctxt->hasParameterEntityRefs = 1;
                return;
            }
            if (xmlPushInput(ctxt, in) < 0) {
                xmlFreeInputStream(in);
                ctxt->hasParameterEntityRefs = 1;
                return;
            }
            // Every byte a parameter entity brings in counts once per use,
            // so that one small declaration read many times is measured.
            if (ent->content) ctxt->entityCopyBytes += static_cast<unsigned long>(ent->length);
            if (external) {
                grow(ctxt);
                if (isEof(ctxt)) return;
                xmlParserInputPtr cur = ctxt->input;
                // Detection looks at four bytes; a shorter entity keeps the encoding it has.
                if (cur->end - cur->cur >= 4) {
                    xmlCharEncoding enc = xmlDetectCharEncoding(cur->cur, 4);
                    if (enc != XML_CHAR_ENCODING_NONE) xmlSwitchEncoding(ctxt, enc);
                }
                // Has to follow the switch, so that the declaration is matched in decoded text.
                maybeTextDecl(ctxt);
            }
            // The running total is tested, not this entity alone: 1000 bytes used 50 times add
            // 50000.
            if (ent->content &&
                entityCheck(ctxt, 0, nullptr, ctxt->entityCopyBytes)) {
                ctxt->hasParameterEntityRefs = 1;
                return;
            }
        }
    }
    // From now on checkPERef treats an undeclared entity as a validity matter rather than a fatal
    // error, unless standalone is set.
    ctxt->hasParameterEntityRefs = 1;
}

// Decides by parser state what a '%' at the cursor means. The error cases report it without moving
// the cursor.
void xmlParserHandlePEReference(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return;
    switch (ctxt->state) {
        case XML_PARSER_START:
        case XML_PARSER_MISC:
        case XML_PARSER_PROLOG:
            xmlFatalErrCode(ctxt, XML_ERR_PEREF_IN_PROLOG, nullptr);
            return;
        case XML_PARSER_EPILOG:
            xmlFatalErrCode(ctxt, XML_ERR_PEREF_IN_EPILOG, nullptr);
            return;
        case XML_PARSER_EOF:
            xmlFatalErrCode(ctxt, XML_ERR_PEREF_AT_EOF, nullptr);
            return;
        case XML_PARSER_DTD:
            // In the document's own internal subset the '%' is left where it is.
            if (!ctxt->parsingExternal && ctxt->inputCount == 1) return;
            if (isBlankByte(NXT(ctxt, 1)) || NXT(ctxt, 1) == 0) return;
            xmlParsePEReference(ctxt);
            return;
        // Elsewhere, as in element content, '%' is an ordinary character.
        default:
            return;
    }
}

}  // extern "C"
