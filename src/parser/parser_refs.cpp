// Character references, and references to entities in content: the
// predefined entities and character references here; declared entities
// through the entity functions and the SAX getEntity/reference slots.
#include <ostrel/entities.h>

#include "parser/parser_dtd.hpp"
#include "parser/parser_internal.hpp"
#include "text/chars.hpp"

#define OSTREL_WEAK __attribute__((weak))

using namespace ostrel;

extern "C" int xmlParseCharRef(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return 0;
    unsigned val = 0;
    int count = 0;
    bool ok = true;
    auto digitLoop = [&](bool hex) {
        while (CUR(ctxt) != ';') {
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
                xmlFatalErrCode(ctxt, hex ? XML_ERR_INVALID_HEX_CHARREF : XML_ERR_INVALID_DEC_CHARREF,
                                nullptr);
                val = 0;
                ok = false;
                break;
            }
            val = val * (hex ? 16 : 10) + d;
            if (val > 0x110000) val = 0x110000;
            skipBytes(ctxt, 1);
        }
        if (CUR(ctxt) == ';') skipBytes(ctxt, 1);
        return true;
    };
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

namespace ostrel {

OSTREL_WEAK xmlEntityPtr parseEntityRef(xmlParserCtxtPtr ctxt) {
    if (CUR(ctxt) != '&') return nullptr;
    skipBytes(ctxt, 1);
    const xmlChar *name = xmlParseName(ctxt);
    if (!name) {
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "xmlParseEntityRef: no name\n");
        return nullptr;
    }
    if (CUR(ctxt) != ';') {
        xmlFatalErrCode(ctxt, XML_ERR_ENTITYREF_SEMICOL_MISSING, nullptr);
        return nullptr;
    }
    skipBytes(ctxt, 1);
    if (!(ctxt->options & XML_PARSE_OLDSAX)) {
        if (xmlEntityPtr ent = xmlGetPredefinedEntity(name)) return ent;
    }
    ctxt->entityCount++;
    xmlEntityPtr ent = nullptr;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (sax && sax->getEntity) ent = sax->getEntity(ctxt->userData, name);
    if (!ent && ctxt->document) ent = xmlGetDocEntity(ctxt->document, name);
    if (!ent && (ctxt->options & XML_PARSE_OLDSAX)) ent = xmlGetPredefinedEntity(name);
    if (!ent) {
        if (ctxt->standalone == 1 || (!ctxt->hasExternalSubset && !ctxt->hasParameterEntityRefs))
            xmlFatalErrFormatStr(ctxt, XML_ERR_UNDECLARED_ENTITY, "Entity '%s' not defined\n", name);
        else
            xmlErrFormatStr(ctxt, XML_WAR_UNDECLARED_ENTITY, "Entity '%s' not defined\n", name);
        if (sax && sax->reference && saxOn(ctxt)) sax->reference(ctxt->userData, name);
        ctxt->valid = 0;
    }
    return ent;
}

OSTREL_WEAK void parseReference(xmlParserCtxtPtr ctxt) {
    if (CUR(ctxt) != '&') return;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (NXT(ctxt, 1) == '#') {
        int value = xmlParseCharRef(ctxt);
        if (value == 0) return;
        xmlChar out[5];
        int n = xmlCopyCharMultiByte(out, value);
        out[n] = 0;
        if (sax && sax->characters && saxOn(ctxt)) sax->characters(ctxt->userData, out, n);
        return;
    }
    xmlEntityPtr ent = parseEntityRef(ctxt);
    if (!ent || !sax || !saxOn(ctxt)) return;
    if (ent->entityType == XML_ENT_PREDEFINED) {
        if (sax->characters) sax->characters(ctxt->userData, ent->content, ent->length);
        return;
    }
    // The expansion of declared entities is the DTD grammar's; here the
    // reference is handed over as it stands.
    if (sax->reference) sax->reference(ctxt->userData, ent->name);
}

}  // namespace ostrel
