// The DTD grammar: the DOCTYPE declaration, the internal and external
// subsets, markup declarations, conditional sections and text
// declarations; the default-attribute and attribute-type recorders; and
// loading a DTD on its own.
#include <ostrel/dict.h>
#include <ostrel/encoding.h>
#include <ostrel/entities.h>
#include <ostrel/hash.h>
#include <ostrel/io.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>
#include <ostrel/uri.h>

#include "core/parser_errors.hpp"
#include "core/util.hpp"
#include "parser/parser_dtd.hpp"
#include "parser/parser_dtd_internal.hpp"
#include "valid/valid_deps.hpp"

namespace ostrel {

// --- the grammar's seams ------------------------------------------------------------

void parseDocTypeDecl(xmlParserCtxtPtr ctxt) { xmlParseDocTypeDecl(ctxt); }
void parseReference(xmlParserCtxtPtr ctxt) { xmlParseReference(ctxt); }
xmlEntityPtr parseEntityRef(xmlParserCtxtPtr ctxt) { return xmlParseEntityRef(ctxt); }

// Picks up where xmlParseDocTypeDecl stops, which leaves the '[' unread. With any other character
// at the cursor it returns without consuming input or reporting an error; otherwise it reads
// through the '>' that ends the DOCTYPE.
void parseInternalSubset(xmlParserCtxtPtr ctxt) {
    if (CUR(ctxt) != '[') return;
    // The input depth on entry marks the document's own text. A ']' met at a greater depth belongs
    // to a parameter entity's replacement text and must not close the subset.
    int baseInputs = ctxt->inputCount;
    ctxt->state = XML_PARSER_DTD;
    skipBytes(ctxt, 1);
    while ((CUR(ctxt) != ']' || ctxt->inputCount > baseInputs) && !isEof(ctxt)) {
        // Progress is judged by both the input pointer and the position in it, since a parameter
        // entity reference can push or pop an input and leave the position comparison meaningless
        // on its own.
        CursorMark before(ctxt->input);
        xmlParserInputPtr in = ctxt->input;
        skipBlanksDtd(ctxt);
        xmlParseMarkupDecl(ctxt);
        if (!isEof(ctxt) && CUR(ctxt) == '%') xmlParsePEReference(ctxt);
        // Conditional sections are accepted only inside a nested input that has a filename. A
        // "<![" typed directly in the internal subset matches no declaration in xmlParseMarkupDecl
        // either, so the pass makes no progress and ends in the error below.
        if (!isEof(ctxt) && ctxt->inputCount > 1 && ctxt->input->filename &&
            CMPN(ctxt, "<![", 3))
            parseConditionalSections(ctxt);
        if (isEof(ctxt)) break;
        if (ctxt->input == in && before.same(ctxt->input)) {
            // A zero byte in a nested input means its text is used up. That is the normal end of
            // an entity, so it is popped without an error and the enclosing input continues.
            if (CUR(ctxt) == 0 && ctxt->inputCount > baseInputs) {
                xmlPopInput(ctxt);
                continue;
            }
            xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR,
                            "xmlParseInternalSubset: error detected in Markup declaration\n");
            // Bad markup inside an entity costs only the rest of that entity: it is popped and the
            // outer text goes on. At the base depth there is nothing to fall back to, so the loop
            // ends.
            if (ctxt->inputCount > baseInputs) {
                xmlPopInput(ctxt);
                continue;
            }
            break;
        }
    }
    if (isEof(ctxt)) return;
    if (CUR(ctxt) == ']') {
        skipBytes(ctxt, 1);
        xmlSkipBlankChars(ctxt);
    }
    // After the loop breaks on an error the cursor may still sit on the bad markup, so this check
    // can add a second error to the one already reported.
    if (CUR(ctxt) != '>') {
        xmlFatalErrCode(ctxt, XML_ERR_DOCTYPE_NOT_FINISHED, nullptr);
        return;
    }
    skipBytes(ctxt, 1);
}

// --- conditional sections -------------------------------------------------------------

void parseConditionalSections(xmlParserCtxtPtr ctxt) {
    Vec<int> open;  // input ids of the open INCLUDE sections
    static const char kBoundary[] =
        "All markup of the conditional section is not in the same entity\n";
    for (;;) {
        if (isEof(ctxt)) return;
        if (CMPN(ctxt, "<![", 3)) {
            // A section must open and close in the same input. Skipping blanks can change the
            // current input, so the id is taken before the keyword and compared at '[' and again
            // at "]]>". A mismatch is reported, but scanning continues.
            int id = ctxt->input->id;
            skipBytes(ctxt, 3);
            skipBlanksDtd(ctxt);
            bool include;
            if (CMPN(ctxt, "INCLUDE", 7)) {
                skipBytes(ctxt, 7);
                include = true;
            } else if (CMPN(ctxt, "IGNORE", 6)) {
                skipBytes(ctxt, 6);
                include = false;
            } else {
                xmlFatalErrCode(ctxt, XML_ERR_CONDSEC_INVALID_KEYWORD, nullptr);
                haltParser(ctxt);
                return;
            }
            skipBlanksDtd(ctxt);
            if (CUR(ctxt) != '[') {
                xmlFatalErrCode(ctxt, XML_ERR_CONDSEC_INVALID, nullptr);
                haltParser(ctxt);
                return;
            }
            if (ctxt->input->id != id) xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY, kBoundary);
            skipBytes(ctxt, 1);
            if (include) {
                // Only INCLUDE sections go on the stack, because their content is parsed by this
                // same loop. An IGNORE section is consumed whole in the branch below and needs no
                // entry.
                if (!open.push(id)) {
                    xmlErrMemory(ctxt, nullptr);
                    return;
                }
            } else {
                // State and SAX setting are saved because the ignored text changes both. In
                // recovery mode the SAX setting is left as it was.
                xmlParserInputState state = ctxt->state;
                int disabled = ctxt->saxDisabled;
                if (!ctxt->recovery) ctxt->saxDisabled = 1;
                ctxt->state = XML_PARSER_IGNORE;
                // Counts nested "<![" openings whatever their keyword. For "<![IGNORE[ a
                // <![INCLUDE[ b ]]> c ]]>" the inner opening raises depth to 1, the first "]]>"
                // lowers it to 0, and the second finds 0 and ends the section.
                int depth = 0;
                for (;;) {
                    grow(ctxt);
                    if (isEof(ctxt)) return;  // halted inside the section
                    // The input ran out before the matching "]]>". The section may not continue in
                    // an enclosing input, so this halts the parser instead of popping.
                    if (CUR(ctxt) == 0) {
                        xmlFatalErrCode(ctxt, XML_ERR_CONDSEC_NOT_FINISHED, nullptr);
                        haltParser(ctxt);
                        return;
                    }
                    if (CMPN(ctxt, "<![", 3)) {
                        skipBytes(ctxt, 3);
                        depth++;
                    } else if (CMPN(ctxt, "]]>", 3)) {
                        // The closing "]]>" is left unread here so that the input id can be
                        // compared at the place where it begins; it is skipped after the
                        // comparison.
                        if (depth == 0) break;
                        skipBytes(ctxt, 3);
                        depth--;
                    } else {
                        xmlNextChar(ctxt);
                    }
                }
                ctxt->state = state;
                ctxt->saxDisabled = disabled;
                if (ctxt->input->id != id) xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY, kBoundary);
                skipBytes(ctxt, 3);
            }
        } else if (open.size() > 0 && CMPN(ctxt, "]]>", 3)) {
            // The last section opened is the first closed, so the "]]>" is matched against the id
            // on top of the stack.
            int id = open[open.size() - 1];
            open.pop();
            if (ctxt->input->id != id) xmlFatalErrText(ctxt, XML_ERR_ENTITY_BOUNDARY, kBoundary);
            skipBytes(ctxt, 3);
        } else {
            // Each pass takes at most one declaration and one parameter entity reference. If
            // neither moves the cursor, the same bytes would be tried again without end, so the
            // parser is halted.
            CursorMark before(ctxt->input);
            xmlParserInputPtr in = ctxt->input;
            xmlParseMarkupDecl(ctxt);
            if (!isEof(ctxt) && CUR(ctxt) == '%') xmlParsePEReference(ctxt);
            if (ctxt->input == in && before.same(ctxt->input) && !isEof(ctxt)) {
                xmlFatalErrCode(ctxt, XML_ERR_EXT_SUBSET_NOT_FINISHED, nullptr);
                haltParser(ctxt);
                return;
            }
        }
        // Returns once the outermost section is closed, which for a top-level IGNORE is after a
        // single pass. Whatever follows is left to the caller's own loop.
        if (open.size() == 0) return;
        skipBlanksDtd(ctxt);
        grow(ctxt);
    }
}

// --- the recorders --------------------------------------------------------------------

void addAttrType(xmlParserCtxtPtr ctxt, const xmlChar *elem, const xmlChar *name, int type) {
    // The table is created on the first declaration, so a null table means that no type has been
    // recorded. Keys are the element and attribute names as passed in, with prefixes not split
    // off.
    if (!ctxt->attributeTypes) {
        ctxt->attributeTypes = xmlHashCreateDict(10, ctxt->dict);
        if (!ctxt->attributeTypes) {
            xmlErrMemory(ctxt, nullptr);
            return;
        }
    }
    // The first declaration of an attribute is binding, so a later one for the same pair is
    // ignored.
    if (xmlHashLookup2(ctxt->attributeTypes, elem, name)) return;
    // The type and the external flag share one integer stored directly in the payload pointer. No
    // memory is allocated per entry, and readers must mask with kAttrTypeMask to get the bare
    // type.
    if (declaredExternally(ctxt)) type |= kAttrTypeExternal;
    auto payload = reinterpret_cast<void *>(static_cast<intptr_t>(type));
    // A failed add counts as a memory error only if the pair is still absent afterwards.
    if (xmlHashAddEntry2(ctxt->attributeTypes, elem, name, payload) < 0 &&
        !xmlHashLookup2(ctxt->attributeTypes, elem, name))
        xmlErrMemory(ctxt, nullptr);
}

// Has to run before addAttrType for the same attribute: a recorded type is taken as proof of an
// earlier declaration, and the default would then be dropped.
void addDefaultAttr(xmlParserCtxtPtr ctxt, const xmlChar *elem, const xmlChar *name,
                    const xmlChar *value) {
    // A redeclaration keeps the first default.
    if (ctxt->attributeTypes && xmlHashLookup2(ctxt->attributeTypes, elem, name)) return;
    if (!ctxt->attributeDefaults) {
        ctxt->attributeDefaults = xmlHashCreateDict(10, ctxt->dict);
        if (!ctxt->attributeDefaults) {
            xmlErrMemory(ctxt, nullptr);
            return;
        }
    }
    xmlDictPtr dict = ctxt->dict;
    // Splits a name at its prefix and interns both parts, so "xlink:href" gives "href" with prefix
    // "xlink", and a name without a prefix gives a null prefix. The records keep these dictionary
    // pointers and own no strings.
    auto split = [&](const xmlChar *qname, const xmlChar **prefix) -> const xmlChar * {
        int len = 0;
        const xmlChar *local = xmlSplitQName3(qname, &len);
        if (!local) {
            *prefix = nullptr;
            return xmlDictLookup(dict, qname, -1);
        }
        *prefix = xmlDictLookup(dict, qname, len);
        return xmlDictLookup(dict, local, -1);
    };
    const xmlChar *eprefix, *aprefix;
    const xmlChar *elocal = split(elem, &eprefix);
    const xmlChar *alocal = split(name, &aprefix);
    int vlen = xmlStrlen(value);
    const xmlChar *v = xmlDictLookup(dict, value, vlen);
    if (!elocal || !alocal || !v) {
        xmlErrMemory(ctxt, nullptr);
        return;
    }
    // Defaults are keyed by the element's local name and prefix, unlike the type table, which uses
    // the unsplit name.
    auto *rec = static_cast<DefaultAttrs *>(xmlHashLookup2(ctxt->attributeDefaults, elocal, eprefix));
    // Capacity starts at 4 attributes and doubles when full: 4, 8, 16.
    if (!rec || rec->count >= rec->capacity) {
        int cap = rec ? rec->capacity * 2 : 4;
        // Each attribute takes five pointers, and the struct already includes the first one, hence
        // the minus one. For a capacity of 4 that adds 19 pointers to the struct, 20 in total.
        size_t bytes = sizeof(DefaultAttrs) + (5 * static_cast<size_t>(cap) - 1) * sizeof(xmlChar *);
        auto *grown = static_cast<DefaultAttrs *>(xmlRealloc(rec, bytes));
        if (!grown) {
            xmlErrMemory(ctxt, nullptr);
            return;
        }
        if (!rec) grown->count = 0;
        grown->capacity = cap;
        // Reallocation may move the block, and the table would then hold a stale address. The
        // entry is replaced without a deallocator because the old block has already been released
        // by the reallocation.
        if (grown != rec) {
            if (xmlHashUpdateEntry2(ctxt->attributeDefaults, elocal, eprefix, grown, nullptr) < 0) {
                if (!rec) xmlFree(grown);
                xmlErrMemory(ctxt, nullptr);
                return;
            }
        }
        rec = grown;
    }
    // Attribute number n starts at values[5 * n], so the third one begins at index 10. Its slots
    // hold local name, prefix, start of value, end of value and a marker that is non-null for an
    // external declaration.
    const xmlChar **slot = rec->values + 5 * rec->count;
    slot[0] = alocal;
    slot[1] = aprefix;
    slot[2] = v;
    // Storing the end pointer lets a reader get the value's length by subtraction.
    slot[3] = v + vlen;
    slot[4] = declaredExternally(ctxt) ? ux("external") : nullptr;
    rec->count++;
}

// Leaves only attributes whose type is not CDATA, the ones whose values need more than the basic
// normalization. It belongs after the last declaration, since addAttrType and addDefaultAttr can
// no longer recognise a removed entry as already declared.
void dropCdataAttrTypes(xmlParserCtxtPtr ctxt) {
    if (!ctxt->attributeTypes) return;
    // The scan allows the callback to remove the entry it is given.
    xmlHashScanFull(
        ctxt->attributeTypes,
        [](void *payload, void *table, const xmlChar *elem, const xmlChar *name, const xmlChar *) {
            // The mask removes the external flag, so CDATA attributes declared externally are
            // dropped as well.
            if ((reinterpret_cast<intptr_t>(payload) & kAttrTypeMask) == XML_ATYPE_CDATA)
                xmlHashRemoveEntry2(static_cast<xmlHashTablePtr>(table), elem, name, nullptr);
        },
        ctxt->attributeTypes);
    // An empty table is freed and reset to null, so a null test is enough to tell that no
    // attribute needs this handling.
    if (xmlHashSize(ctxt->attributeTypes) == 0) {
        xmlHashFree(ctxt->attributeTypes, nullptr);
        ctxt->attributeTypes = nullptr;
    }
}

// Looks for a declaration of xmlns:xml on the element and reports a validity error if none exists.
// It does nothing unless the parser is validating, the document is still well-formed and at least
// one subset is present.
void checkXmlBindingDeclared(xmlParserCtxtPtr ctxt, const xmlChar *prefix,
                             const xmlChar *localname) {
    xmlDocPtr doc = ctxt->document;
    if (!ctxt->validate || !ctxt->wellFormed || !doc || (!doc->intSubset && !doc->extSubset))
        return;
    xmlDtdPtr subsets[2] = {doc->intSubset, doc->extSubset};
    const xmlAttribute *decl = nullptr;
    if (prefix) {
        xmlChar buf[64];
        // The qualified name is built in the stack buffer when it fits and on the heap otherwise,
        // so it is freed below only when the returned pointer is not the buffer.
        xmlChar *full = xmlBuildQName(localname, prefix, buf, sizeof buf);
        if (!full) {
            xmlErrMemory(ctxt, nullptr);
            return;
        }
        for (xmlDtdPtr dtd : subsets)
            if (!decl && dtd) decl = xmlGetDtdQAttrDesc(dtd, full, ux("xml"), ux("xmlns"));
        if (full != buf) xmlFree(full);
    }
    // Falls back to the bare local name, so a prefixed element also passes if the attribute is
    // declared for the unprefixed name. The internal subset is tried before the external one in
    // both searches.
    for (xmlDtdPtr dtd : subsets)
        if (!decl && dtd) decl = xmlGetDtdQAttrDesc(dtd, localname, ux("xml"), ux("xmlns"));
    if (!decl)
        xmlValidityErr(ctxt, XML_VALID_ERR_UNKNOWN_ATTRIBUTE, "No declaration for attribute xmlns:%s of element %s\n",
                       ux("xml"), localname, XML_DOMAIN_VALID);
}

// Returns the same pointer when the value needs no change, and null when memory runs out. A
// nonzero *alloc on return means the value is a heap copy that the caller has to free.
xmlChar *normalizeExternalValue(xmlParserCtxtPtr ctxt, xmlChar *value, int *len, int *alloc,
                                const xmlChar *attname, const xmlChar *elemname) {
    const xmlChar *end = value + *len;
    // A value changes if it begins or ends with a space or has two spaces in a row. "a b" is
    // returned as it is, while "a  b" is caught by the loop at index 1.
    bool changes = *len > 0 && (value[0] == 0x20 || end[-1] == 0x20);
    for (const xmlChar *p = value; !changes && p + 1 < end; p++)
        changes = p[0] == 0x20 && p[1] == 0x20;
    if (!changes) return value;
    xmlValidityErr(ctxt, XML_VALID_ERR_STANDALONE_NORMALIZED,
                   "standalone: %s on %s value had to be normalized based on external subset "
                   "declaration\n",
                   attname, elemname, XML_DOMAIN_VALID);
    xmlChar *out = value;
    // A value that is not already a private copy is duplicated first, because normalizeSpaces
    // writes in place and the original may be part of the input buffer.
    if (!*alloc) {
        out = xmlStrndup(value, *len);
        if (!out) {
            xmlErrMemory(ctxt, nullptr);
            return nullptr;
        }
        *alloc = 1;
    }
    normalizeSpaces(out);
    *len = xmlStrlen(out);
    return out;
}

}  // namespace ostrel

using namespace ostrel;

extern "C" {

// Reads the name and external identifier. If an internal subset follows, it returns with the
// cursor on '[' for parseInternalSubset; otherwise it consumes the closing character itself.
void xmlParseDocTypeDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || !CMPN(ctxt, "<!DOCTYPE", 9)) return;
    skipBytes(ctxt, 9);
    xmlSkipBlankChars(ctxt);
    const xmlChar *name = xmlParseName(ctxt);
    if (!name)
        xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED, "xmlParseDocTypeDecl : no DOCTYPE name !\n");
    ctxt->internalSubsetName = name;
    xmlSkipBlankChars(ctxt);
    xmlChar *pub = nullptr;
    xmlChar *sys = xmlParseExternalID(ctxt, &pub, 1);
    if (sys || pub) ctxt->hasExternalSubset = 1;
    // The context owns both identifiers, so earlier ones are released before the new ones are
    // stored. The SAX callback below is handed the same pointers, not copies.
    xmlFree(const_cast<xmlChar *>(ctxt->externalSubsetSystemId));
    xmlFree(const_cast<xmlChar *>(ctxt->externalSubsetPublicId));
    ctxt->externalSubsetSystemId = sys;
    ctxt->externalSubsetPublicId = pub;
    xmlSkipBlankChars(ctxt);
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (saxOn(ctxt) && sax->internalSubset) sax->internalSubset(ctxt->userData, name, pub, sys);
    if (isEof(ctxt)) return;
    if (CUR(ctxt) == '[') return;
    if (CUR(ctxt) != '>') xmlFatalErrCode(ctxt, XML_ERR_DOCTYPE_NOT_FINISHED, nullptr);
    xmlNextChar(ctxt);
}

// Chooses the parser from the characters after '<'. Unknown markup such as "<!X" consumes nothing
// and reports nothing; the calling loops notice the lack of progress and raise the error.
void xmlParseMarkupDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return;
    grow(ctxt);
    if (CUR(ctxt) == '<') {
        if (NXT(ctxt, 1) == '?') {
            xmlParsePI(ctxt);
        } else if (NXT(ctxt, 1) == '!') {
            switch (NXT(ctxt, 2)) {
                case '-':
                    xmlParseComment(ctxt);
                    break;
                case 'A':
                    xmlParseAttributeListDecl(ctxt);
                    break;
                case 'E':
                    // ENTITY and ELEMENT share their first letter, so the next one decides.
                    if (NXT(ctxt, 3) == 'N')
                        xmlParseEntityDecl(ctxt);
                    else if (NXT(ctxt, 3) == 'L')
                        xmlParseElementDecl(ctxt);
                    break;
                case 'N':
                    xmlParseNotationDecl(ctxt);
                    break;
                default:
                    break;
            }
        }
    }
    if (!isEof(ctxt)) ctxt->state = XML_PARSER_DTD;
}

// Differs from the XML declaration of a document in that the version may be left out but the
// encoding is required.
void xmlParseTextDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return;
    // The blank after "<?xml" is part of the test, so a processing instruction such as
    // "<?xml-stylesheet" is not mistaken for a text declaration.
    if (!(CMPN(ctxt, "<?xml", 5) && isBlankByte(NXT(ctxt, 5)))) {
        xmlFatalErrCode(ctxt, XML_ERR_XMLDECL_NOT_STARTED, nullptr);
        return;
    }
    skipBytes(ctxt, 5);
    xmlParserInputState saved = ctxt->state;
    ctxt->state = XML_PARSER_START;
    // Puts the caller's state back on each way out, but not once parsing has ended, as that would
    // undo the stop.
    auto restore = [&] {
        if (!isEof(ctxt)) ctxt->state = saved;
    };
    if (xmlSkipBlankChars(ctxt) == 0)
        xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "Space needed after '<?xml'\n");
    xmlChar *version = xmlParseVersionInfo(ctxt);
    if (!version) {
        version = dupStr(ux("1.0"));
        if (!version) {
            xmlErrMemory(ctxt, nullptr);
            restore();
            return;
        }
    } else if (xmlSkipBlankChars(ctxt) == 0) {
        xmlFatalErrText(ctxt, XML_ERR_SPACE_REQUIRED, "Space needed here\n");
    }
    xmlFree(const_cast<xmlChar *>(ctxt->input->version));
    ctxt->input->version = version;
    // Remembered so that a missing encoding is reported only when xmlParseEncodingDecl has not
    // already raised a different error for it.
    int errBefore = ctxt->lastErrorCode;
    const xmlChar *enc = xmlParseEncodingDecl(ctxt);
    if (ctxt->lastErrorCode == XML_ERR_UNSUPPORTED_ENCODING || isEof(ctxt)) {
        restore();
        return;
    }
    if (!enc && ctxt->lastErrorCode == errBefore && !ctxt->input->encoding)
        xmlFatalErrText(ctxt, XML_ERR_MISSING_ENCODING, "Missing encoding in text declaration\n");
    xmlSkipBlankChars(ctxt);
    if (CMPN(ctxt, "?>", 2)) {
        skipBytes(ctxt, 2);
    } else if (CUR(ctxt) == '>') {
        xmlFatalErrCode(ctxt, XML_ERR_XMLDECL_NOT_FINISHED, nullptr);
        skipBytes(ctxt, 1);
    } else {
        // Resynchronises by skipping to the next '>', so that parsing can resume after the damaged
        // declaration.
        xmlFatalErrCode(ctxt, XML_ERR_XMLDECL_NOT_FINISHED, nullptr);
        while (CUR(ctxt) && CUR(ctxt) != '>' && !isEof(ctxt)) xmlNextChar(ctxt);
        if (CUR(ctxt) == '>') skipBytes(ctxt, 1);
    }
    restore();
}

void xmlParseExternalSubset(xmlParserCtxtPtr ctxt, const xmlChar *ExternalID,
                            const xmlChar *SystemID) {
    if (!ctxt || !ctxt->input) return;
    CallScope scope(ctxt);
    xmlSAXHandler *sax = ctxt->saxHandler;
    // The namespace-aware interface is used when the handler has the SAX2 mark and either sets a
    // namespace element callback or sets no element callbacks at all.
    if (sax)
        ctxt->sax2 = sax->initialized == XML_SAX2_MAGIC &&
                             (sax->startElementNs || sax->endElementNs ||
                              (!sax->startElement && !sax->endElement))
                         ? 1
                         : 0;
    grow(ctxt);
    xmlParserInputPtr in = ctxt->input;
    // Detection looks at four bytes, so shorter input is left alone, as is input whose encoding
    // has already been declared.
    if (!ctxt->declaredEncoding && in->end - in->cur >= 4) {
        xmlCharEncoding enc = xmlDetectCharEncoding(in->cur, 4);
        if (enc != XML_CHAR_ENCODING_NONE) xmlSwitchEncoding(ctxt, enc);
    }
    if (CMPN(ctxt, "<?xml", 5)) {
        xmlParseTextDecl(ctxt);
        if (ctxt->lastErrorCode == XML_ERR_UNSUPPORTED_ENCODING) {
            haltParser(ctxt);
            return;
        }
    }
    // Declarations need a document and an internal subset to attach to, so whichever is absent is
    // created before the first one is parsed.
    if (!ctxt->document) {
        ctxt->document = xmlNewDoc(ux("1.0"));
        if (!ctxt->document) {
            xmlErrMemory(ctxt, "New Doc failed");
            return;
        }
        ctxt->document->docProperties |= 64;
    }
    if (!ctxt->document->intSubset &&
        !xmlCreateIntSubset(ctxt->document, nullptr, ExternalID, SystemID)) {
        xmlErrMemory(ctxt, nullptr);
        return;
    }
    ctxt->parsingExternal = 1;
    ctxt->state = XML_PARSER_DTD;
    skipBlanksDtd(ctxt);
    // Runs only while the cursor is on '%', "<?" or "<!". A '%' has no branch of its own: the
    // blank skipping at the end of the pass has to move past it, or the progress check halts the
    // parser.
    while ((CUR(ctxt) == '%' || (CUR(ctxt) == '<' && (NXT(ctxt, 1) == '?' || NXT(ctxt, 1) == '!'))) &&
           !isEof(ctxt)) {
        grow(ctxt);
        CursorMark before(ctxt->input);
        xmlParserInputPtr cur = ctxt->input;
        if (CMPN(ctxt, "<![", 3))
            parseConditionalSections(ctxt);
        else if (CUR(ctxt) == '<')
            xmlParseMarkupDecl(ctxt);
        skipBlanksDtd(ctxt);
        if (isEof(ctxt)) return;
        if (ctxt->input == cur && before.same(ctxt->input)) {
            xmlFatalErrCode(ctxt, XML_ERR_EXT_SUBSET_NOT_FINISHED, nullptr);
            haltParser(ctxt);
            return;
        }
    }
    if (!isEof(ctxt) && CUR(ctxt) != 0) {
        if (CUR(ctxt) == '<')
            xmlFatalErrCode(ctxt, XML_ERR_EXT_SUBSET_NOT_FINISHED, nullptr);
        else
            xmlFatalErrCode(ctxt, XML_ERR_EXT_SUBSET_NOT_FINISHED, nullptr);
    }
}

// --- loading a DTD on its own -------------------------------------------------------

static xmlDtdPtr parseDtdFrom(xmlParserCtxtPtr ctxt, xmlParserInputPtr input,
                              const xmlChar *ExternalID, const xmlChar *SystemID, bool detect) {
    // Takes over the input: it is freed here if the push fails, and belongs to the context
    // afterwards.
    if (xmlPushInput(ctxt, input) < 0) {
        xmlFreeInputStream(input);
        return nullptr;
    }
    // Detection is skipped when the caller has already chosen an encoding, which it must not
    // override.
    if (detect && ctxt->input->end - ctxt->input->cur >= 4) {
        xmlCharEncoding enc = xmlDetectCharEncoding(ctxt->input->cur, 4);
        xmlSwitchEncoding(ctxt, enc);
    }
    if (!ctxt->input->filename && SystemID)
        ctxt->input->filename = cs(dupStr(SystemID));
    ctxt->input->line = 1;
    ctxt->input->column = 1;
    ctxt->input->base = ctxt->input->cur;
    ctxt->input->freeBase = nullptr;
    ctxt->inSubset = 2;
    // A temporary document holds the DTD during parsing, with the external subset created in
    // advance to receive the declarations.
    ctxt->document = xmlNewDoc(ux("1.0"));
    if (!ctxt->document) {
        xmlErrMemory(ctxt, "New Doc failed");
        return nullptr;
    }
    ctxt->document->docProperties |= 64;
    ctxt->document->extSubset = xmlNewDtd(ctxt->document, ux("none"), ExternalID, SystemID);
    if (!ctxt->document->extSubset) {
        xmlErrMemory(ctxt, "New Doc failed");
        return nullptr;
    }
    xmlParseExternalSubset(ctxt, ExternalID, SystemID);
    xmlDocPtr doc = ctxt->document;
    // The context lets go of the document before it is freed below, so it keeps no dangling
    // pointer.
    ctxt->document = nullptr;
    xmlDtdPtr ret = nullptr;
    // A DTD is handed out only if parsing stayed well-formed. Otherwise it remains attached and is
    // freed together with the document, and the result is null.
    if (ctxt->wellFormed && doc->extSubset) {
        ret = doc->extSubset;
        doc->extSubset = nullptr;
        // The DTD outlives the document: it and its children point at none.
        ret->doc = nullptr;
        for (xmlNodePtr c = ret->children; c; c = c->next) c->doc = nullptr;
        ret->parent = nullptr;
    }
    xmlFreeDoc(doc);
    return ret;
}

// A caller's handler replaces the default one, which is freed. Such a context must be released
// through freeDtdContext with the same handler argument.
static xmlParserCtxtPtr newDtdContext(xmlSAXHandlerPtr sax) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return nullptr;
    ctxt->options |= XML_PARSE_LOAD_DTD;
    if (sax) {
        xmlFree(ctxt->saxHandler);
        ctxt->saxHandler = sax;
        ctxt->userData = ctxt;
    }
    return ctxt;
}

static void freeDtdContext(xmlParserCtxtPtr ctxt, xmlSAXHandlerPtr sax) {
    // Detaches the caller's handler first, because freeing the context would free it too.
    if (sax) ctxt->saxHandler = nullptr;
    xmlFreeParserCtxt(ctxt);
}

// Loads an external subset by identifier; `options` adds parser option bits
// (the validator passes the document's no-network choice through it).
static xmlDtdPtr loadDtd(xmlSAXHandlerPtr sax, const xmlChar *ExternalID,
                         const xmlChar *SystemID, int options) {
    if (!ExternalID && !SystemID) return nullptr;
    xmlInitParser();
    xmlParserCtxtPtr ctxt = newDtdContext(sax);
    if (!ctxt) return nullptr;
    // Set before the entity is resolved, so the options already apply when the resolver opens the
    // input.
    ctxt->options |= options;
    xmlChar *canonic = nullptr;
    if (SystemID) {
        canonic = xmlCanonicPath(SystemID);
        if (!canonic) {
            freeDtdContext(ctxt, sax);
            return nullptr;
        }
    }
    xmlParserInputPtr input = nullptr;
    // The resolver gets the canonical form of the system identifier, or null if only a public one
    // was given. Without a resolver or a resolved input the result is null.
    if (ctxt->saxHandler && ctxt->saxHandler->resolveEntity)
        input = ctxt->saxHandler->resolveEntity(ctxt->userData, ExternalID, canonic);
    xmlDtdPtr ret = nullptr;
    if (input) ret = parseDtdFrom(ctxt, input, ExternalID, canonic, true);
    xmlFree(canonic);
    freeDtdContext(ctxt, sax);
    return ret;
}

xmlDtdPtr xmlSAXParseDTD(xmlSAXHandlerPtr sax, const xmlChar *ExternalID,
                         const xmlChar *SystemID) {
    return loadDtd(sax, ExternalID, SystemID, 0);
}

xmlDtdPtr xmlParseDTD(const xmlChar *ExternalID, const xmlChar *SystemID) {
    return loadDtd(nullptr, ExternalID, SystemID, 0);
}

// Takes ownership of the buffer from the start, so it is released on failure too. Once the input
// stream exists, the stream owns the buffer and is freed in its place.
xmlDtdPtr xmlIOParseDTD(xmlSAXHandlerPtr sax, xmlParserInputBufferPtr input, xmlCharEncoding enc) {
    if (!input) return nullptr;
    xmlInitParser();
    xmlParserCtxtPtr ctxt = newDtdContext(sax);
    if (!ctxt) {
        xmlFreeParserInputBuffer(input);
        return nullptr;
    }
    xmlParserInputPtr in = xmlNewIOInputStream(ctxt, input, XML_CHAR_ENCODING_NONE);
    if (!in) {
        xmlFreeParserInputBuffer(input);
        freeDtdContext(ctxt, sax);
        return nullptr;
    }
    if (enc != XML_CHAR_ENCODING_NONE) {
        // xmlSwitchEncoding works on the context's current input, so the stream is pushed just for
        // that call and popped again; parseDtdFrom then pushes it for the parse.
        if (xmlPushInput(ctxt, in) < 0) {
            xmlFreeInputStream(in);
            freeDtdContext(ctxt, sax);
            return nullptr;
        }
        xmlSwitchEncoding(ctxt, enc);
        inputPop(ctxt);
    }
    xmlDtdPtr ret = parseDtdFrom(ctxt, in, ux("none"), ux("none"), enc == XML_CHAR_ENCODING_NONE);
    freeDtdContext(ctxt, sax);
    return ret;
}

}  // extern "C"

namespace ostrel::seam {

xmlDtd *parseDtd(const xmlChar *publicId, const xmlChar *systemId, int options) {
    // Only the no-network bit is passed on; other options of the caller have no effect on how the
    // DTD is loaded.
    return loadDtd(nullptr, publicId, systemId, options & XML_PARSE_NO_NETWORK);
}

}  // namespace ostrel::seam
