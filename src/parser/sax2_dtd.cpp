// The SAX2 builder's DTD callbacks: the subsets, entity lookup and
// resolution, and the declarations stored in the DTD's tables.
#include "parser/sax2.hpp"

#include "core/parser_errors.hpp"
#include "parser/sax2_deps.hpp"

#include <ostrel/dict.h>
#include <ostrel/encoding.h>
#include <ostrel/entities.h>
#include <ostrel/io.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>
#include <ostrel/valid.h>

#include <cstring>

using namespace ostrel;
using namespace ostrel::sax2;

namespace {

// Both the size of the array that xmlSAX2ExternalSubset allocates and the inputCapacity it records
// beside it. The two must agree, because the capacity is what tells how many slots the array has.
constexpr int kInitialInputs = 5;

// Resolves a system identifier against the resource the parser is reading:
// the innermost input that came from a resource (an internal entity's text
// belongs where it is referenced), else the context's directory, which
// names a directory and so takes a final slash.
xmlChar *resolveSystemId(const xmlParserCtxt *ctxt, const xmlChar *systemId) {
    // A base with a file name has its last segment replaced: "ent.dtd" against "/docs/a.xml" gives
    // "/docs/ent.dtd". The result is a new string that the caller owns, or NULL.
    if (ctxt->input && ctxt->input->filename)
        return xmlBuildURI(systemId, reinterpret_cast<const xmlChar *>(ctxt->input->filename));
    // The highest index is the innermost input, so the walk goes downwards and the nearest input
    // with a file name wins.
    for (int i = ctxt->inputCount - 1; i >= 0; i--) {
        const xmlParserInput *in = ctxt->inputStack ? ctxt->inputStack[i] : nullptr;
        if (in && in->filename)
            return xmlBuildURI(systemId, reinterpret_cast<const xmlChar *>(in->filename));
    }
    const char *dir = ctxt->baseDirectory;
    if (!dir) return xmlBuildURI(systemId, nullptr);
    size_t n = std::strlen(dir);
    // Two bytes more than the directory's length leave room for the slash and the terminator.
    // Without a final slash, URI resolution would treat the directory's last segment as a file
    // name and drop it.
    auto *base = static_cast<xmlChar *>(xmlMallocAtomic(n + 2));
    if (!base) return nullptr;
    std::memcpy(base, dir, n);
    base[n] = '/';
    base[n + 1] = 0;
    // A directory that already ends in a slash gets the added one overwritten by the terminator.
    // For "docs/", n is 5 and base[5] goes from '/' back to 0, while "docs" keeps its new slash at
    // base[4].
    if (n > 0 && dir[n - 1] == '/') base[n] = 0;
    xmlChar *uri = xmlBuildURI(systemId, base);
    xmlFree(base);
    return uri;
}

// The subset a declaration goes to, or NULL outside the subsets.
xmlDtdPtr targetDtd(const xmlParserCtxt *ctxt) {
    // The document must not be NULL here. The result can also be NULL inside a subset, when the
    // document has no such DTD node, so callers test inSubset itself to tell a misplaced
    // declaration from that case.
    if (ctxt->inSubset == 1) return ctxt->document->intSubset;
    if (ctxt->inSubset == 2) return ctxt->document->extSubset;
    return nullptr;
}

// Resolves a new external entity's system identifier once.
void setEntityUri(xmlParserCtxtPtr ctxt, xmlEntityPtr ent, const xmlChar *systemId) {
    // A refused declaration (NULL entity), an entity that already has a URI and an internal entity
    // without a system identifier are all left alone. The resolved string is stored without a
    // copy, so it passes to the entity.
    if (!ent || ent->URI || !systemId) return;
    xmlChar *uri = resolveSystemId(ctxt, systemId);
    // An identifier that does not resolve keeps no URI (as before).
    ent->URI = uri;
}

// The external subset's temporary input stack around its parse.
struct SavedInputs {
    // The document's own input state, held as plain pointers while the context works on the
    // temporary stack. Nothing here is copied, so the saved array and encoding must not be freed
    // before they are put back.
    xmlParserInputPtr input;
    int count;
    int capacity;
    xmlParserInputPtr *stack;
    int charset;
    const xmlChar *encoding;
};

// Overwrites the context's stack fields without freeing what they point to. The caller must
// release the temporary inputs and their array first, or the last pointers to them are lost.
void restoreInputs(xmlParserCtxtPtr ctxt, const SavedInputs &s) {
    ctxt->input = s.input;
    ctxt->inputCount = s.count;
    ctxt->inputCapacity = s.capacity;
    ctxt->inputStack = s.stack;
    ctxt->inputCharset = s.charset;
    // An encoding name picked up while the subset was read is dropped here. A dictionary string
    // belongs to the dictionary and must not reach xmlFree, so only a heap string is freed.
    if (ctxt->declaredEncoding &&
        !(ctxt->dict && xmlDictOwns(ctxt->dict, ctxt->declaredEncoding) == 1))
        xmlFree(const_cast<xmlChar *>(ctxt->declaredEncoding));
    ctxt->declaredEncoding = s.encoding;
}

// Both entity declarations: into the subset being read, a pedantic
// warning for a duplicate (the internal subset's parsed entities through
// the reporter, the rest through the warning slot), the URI resolved.
void declareEntity(xmlParserCtxtPtr ctxt, const xmlChar *name, int type,
                   const xmlChar *publicId, const xmlChar *systemId, const xmlChar *content,
                   int outsideCode, const char *outsideText) {
    if (!ctxt || !ctxt->document) return;
    bool internal = ctxt->inSubset == 1;
    // Outside both subsets there is no table to store into. Each caller supplies its own error
    // code and text, which keeps the two callbacks' messages distinct.
    if (!internal && ctxt->inSubset != 2) {
        errFatal(ctxt, outsideCode, outsideText, name);
        return;
    }
    xmlEntityPtr ent = internal
                           ? xmlAddDocEntity(ctxt->document, name, type, publicId, systemId, content)
                           : xmlAddDtdEntity(ctxt->document, name, type, publicId, systemId, content);
    // XML keeps the first declaration of an entity and allows later ones, so a repeat does not
    // touch the valid flag. It is mentioned only in pedantic mode.
    if (!ent && ctxt->pedantic) {
        if (internal && type != XML_ENT_EXTERNAL_UNPARSED)
            warnParser(ctxt, XML_WAR_ENTITY_REDEFINED,
                       "Entity(%s) already defined in the internal subset\n", name);
        else
            warnSlot(ctxt,
                     internal ? "Entity(%s) already defined in the internal subset\n"
                              : "Entity(%s) already defined in the external subset\n",
                     name);
    }
    setEntityUri(ctxt, ent, systemId);
}

}  // namespace

extern "C" {

void xmlSAX2InternalSubset(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                           const xmlChar *SystemID) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !ctxt->document) return;
    xmlDocPtr doc = ctxt->document;
    // HTML keeps the first document type and ignores later ones. Otherwise the old subset is
    // unlinked before it is freed, so that the document's child list does not keep a dangling
    // pointer, and the field is cleared because xmlCreateIntSubset refuses a document that still
    // has an internal subset.
    if (xmlDtdPtr old = xmlGetIntSubset(doc)) {
        if (ctxt->htmlMode) return;
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(old));
        xmlFreeDtd(old);
        doc->intSubset = nullptr;
    }
    if (!xmlCreateIntSubset(doc, name, ExternalID, SystemID))
        errMemory(ctxt, "xmlSAX2InternalSubset");
}

void xmlSAX2ExternalSubset(void *ctx, const xmlChar *name, const xmlChar *ExternalID,
                           const xmlChar *SystemID) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || (!ExternalID && !SystemID)) return;
    // The subset is loaded only when validation or one of the load flags asks for it, and not once
    // the document has proved malformed.
    if ((!ctxt->validate && !ctxt->loadSubsetFlags) || !ctxt->wellFormed || !ctxt->document)
        return;
    // The lookup goes through the handler table, so an application's own resolver is honoured, and
    // it receives userData instead of the context. Up to this point nothing in the context has
    // changed, so a NULL input can simply return.
    if (!ctxt->saxHandler || !ctxt->saxHandler->resolveEntity) return;
    xmlParserInputPtr input = ctxt->saxHandler->resolveEntity(ctxt->userData, ExternalID, SystemID);
    if (!input) return;
    // The DTD node first, so declarations have a home.
    xmlNewDtd(ctxt->document, name, ExternalID, SystemID);

    // The whole input state is set aside so that the subset is parsed on a stack of its own. The
    // end of the subset is then the end of that stack, and reading cannot run on into the
    // document's text.
    SavedInputs saved{ctxt->input,       ctxt->inputCount,   ctxt->inputCapacity,
                      ctxt->inputStack, ctxt->inputCharset, ctxt->declaredEncoding};
    // The saved copy now holds the only reference to the document's encoding. If the field kept
    // it, restoreInputs would free the very string it is about to put back.
    ctxt->declaredEncoding = nullptr;
    auto *stack = static_cast<xmlParserInputPtr *>(
        xmlMalloc(kInitialInputs * sizeof(xmlParserInputPtr)));
    if (!stack) {
        xmlFreeInputStream(input);
        restoreInputs(ctxt, saved);
        errMemory(ctxt, "xmlSAX2ExternalSubset");
        return;
    }
    ctxt->inputStack = stack;
    ctxt->inputCount = 0;
    ctxt->inputCapacity = kInitialInputs;
    ctxt->input = nullptr;
    if (xmlPushInput(ctxt, input) < 0) {
        // A refused input stays the caller's.
        xmlFreeInputStream(input);
        while (ctxt->inputCount > 0) xmlFreeInputStream(ctxt->inputStack[--ctxt->inputCount]);
        // The array is freed through the context's field and not through the local pointer, which
        // stays right even if a push has replaced the array with a larger one.
        xmlFree(ctxt->inputStack);
        restoreInputs(ctxt, saved);
        return;
    }
    // Detection looks at the first four bytes, so a shorter subset keeps the encoding it came
    // with. This must happen before parsing starts, since the bytes are decoded according to it.
    if (ctxt->input->length >= 4 && ctxt->input->cur) {
        xmlCharEncoding enc = xmlDetectCharEncoding(ctxt->input->cur, 4);
        xmlSwitchEncoding(ctxt, enc);
    }
    // Relative identifiers inside the subset are resolved against this name by resolveSystemId.
    // Without it they would fall through to the context's directory.
    if (!ctxt->input->filename)
        ctxt->input->filename = reinterpret_cast<char *>(xmlCanonicPath(SystemID));
    // Positions start afresh for the subset. Moving base up to cur makes cur - base zero at its
    // first character, whatever the encoding switch has already passed over.
    ctxt->input->line = 1;
    ctxt->input->column = 1;
    ctxt->input->base = ctxt->input->cur;
    ctxt->input->freeBase = nullptr;

    // The subset is read from its source even under a push parser, whose
    // own input is fed by the caller.
    int progressive = ctxt->progressive;
    ctxt->progressive = 0;
    xmlParseExternalSubset(ctxt, ExternalID, SystemID);
    ctxt->progressive = progressive;

    while (ctxt->inputCount > 1) xmlPopInput(ctxt);
    // Inputs above the first are popped, and the bottom one is freed by hand together with the
    // array. All of this comes before restoreInputs, which overwrites the only pointers to them.
    if (ctxt->inputCount > 0) xmlFreeInputStream(ctxt->inputStack[0]);
    xmlFree(ctxt->inputStack);
    restoreInputs(ctxt, saved);
}

xmlParserInputPtr xmlSAX2ResolveEntity(void *ctx, const xmlChar *publicId,
                                       const xmlChar *systemId) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt) return nullptr;
    // Only the system identifier is made absolute, and the public one is handed on as given. The
    // resolved string is a temporary that is freed after the load, while the input returned
    // belongs to the caller.
    xmlChar *uri = resolveSystemId(ctxt, systemId);
    xmlParserInputPtr ret = xmlLoadExternalEntity(reinterpret_cast<const char *>(uri),
                                                  reinterpret_cast<const char *>(publicId), ctxt);
    xmlFree(uri);
    return ret;
}

xmlEntityPtr xmlSAX2GetEntity(void *ctx, const xmlChar *name) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt) return nullptr;
    // In content, names such as lt and amp are answered without consulting the document. Inside a
    // subset the predefined table is skipped, as a DTD may declare these names itself.
    if (ctxt->inSubset == 0) {
        if (xmlEntityPtr ret = xmlGetPredefinedEntity(name)) return ret;
    }
    xmlDocPtr doc = ctxt->document;
    if (!doc || doc->standalone != 1) return xmlGetDocEntity(doc, name);
    xmlEntityPtr ret;
    // xmlGetDocEntity passes over the external subset when standalone is 1. While that subset is
    // itself being read its entities must be found, so the flag is lowered for the one lookup and
    // put back before returning.
    if (ctxt->inSubset == 2) {
        doc->standalone = 0;
        ret = xmlGetDocEntity(doc, name);
        doc->standalone = 1;
        return ret;
    }
    ret = xmlGetDocEntity(doc, name);
    // A second lookup with the flag lowered tells an undeclared entity from one declared only in
    // the external subset. The latter contradicts standalone="yes" and is a fatal error, yet the
    // entity is still returned, so a recovering parser can go on with it.
    if (!ret) {
        doc->standalone = 0;
        ret = xmlGetDocEntity(doc, name);
        if (ret)
            errFatal(ctxt, XML_ERR_NOT_STANDALONE,
                     "Entity(%s) document marked standalone but requires external subset\n",
                     name);
        doc->standalone = 1;
    }
    return ret;
}

// Unlike general entities, these have no predefined names, and the standalone flag is not touched
// for them.
xmlEntityPtr xmlSAX2GetParameterEntity(void *ctx, const xmlChar *name) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt) return nullptr;
    return xmlGetParameterEntity(ctxt->document, name);
}

void xmlSAX2EntityDecl(void *ctx, const xmlChar *name, int type, const xmlChar *publicId,
                       const xmlChar *systemId, xmlChar *content) {
    declareEntity(context(ctx), name, type, publicId, systemId, content, XML_ERR_ENTITY_PROCESSING,
                  "SAX.xmlSAX2EntityDecl(%s) called while not in subset\n");
}

void xmlSAX2UnparsedEntityDecl(void *ctx, const xmlChar *name, const xmlChar *publicId,
                               const xmlChar *systemId, const xmlChar *notationName) {
    // The notation name travels in the content argument, and the fixed type tells declareEntity
    // how to read it.
    declareEntity(context(ctx), name, XML_ENT_EXTERNAL_UNPARSED, publicId, systemId, notationName,
                  XML_ERR_INTERNAL_ERROR,
                  "SAX.xmlSAX2UnparsedEntityDecl(%s) called while not in subset\n");
}

// The enumeration passed in is owned by this callback: each early return frees it, and otherwise
// it is handed to xmlAddAttributeDecl.
void xmlSAX2AttributeDecl(void *ctx, const xmlChar *elem, const xmlChar *fullname, int type,
                          int def, const xmlChar *defaultValue, xmlEnumerationPtr tree) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !ctxt->document || !fullname) {
        xmlFreeEnumeration(tree);
        return;
    }
    if (xmlStrEqual(fullname, reinterpret_cast<const xmlChar *>("xml:id")) &&
        type != XML_ATYPE_ID) {
        // A message only: the declaration itself is still recorded.
        int keep = ctxt->valid;
        xmlValidityErr(ctxt, XML_VALID_ERR_XML_ID_TYPE, "xml:id : attribute type should be ID\n",
                       nullptr, nullptr);
        ctxt->valid = keep;
    }
    xmlChar *prefix = nullptr;
    // The DTD's table keeps prefix and local name apart, so "xml:lang" becomes prefix "xml" and
    // name "lang". Both are heap strings that are freed on each path below.
    xmlChar *name = xmlSplitQName(ctxt, fullname, &prefix);
    if (!name) {
        xmlFreeEnumeration(tree);
        errMemory(ctxt, "xmlSAX2AttributeDecl");
        return;
    }
    // The flag is raised first so that a 0 after the add call can only come from this declaration.
    // It is then carried over to the document's own valid flag.
    ctxt->validationContext.isValid = 1;
    xmlDtdPtr dtd = targetDtd(ctxt);
    if (!dtd && ctxt->inSubset != 1 && ctxt->inSubset != 2) {
        errFatal(ctxt, XML_ERR_INTERNAL_ERROR,
                 "SAX.xmlSAX2AttributeDecl(%s) called while not in subset\n", name);
        xmlFree(name);
        xmlFree(prefix);
        xmlFreeEnumeration(tree);
        return;
    }
    xmlAttributePtr attr = xmlAddAttributeDecl(
        &ctxt->validationContext, dtd, elem, name, prefix, static_cast<xmlAttributeType>(type),
        static_cast<xmlAttributeDefault>(def), defaultValue, tree);
    if (ctxt->validationContext.isValid == 0) ctxt->valid = 0;
    // The declaration is checked only if it was stored. Combining with &= lets valid fall from 1
    // to 0 but not rise again, so a later good declaration cannot hide an earlier bad one.
    if (attr && checksDtd(ctxt))
        ctxt->valid &= xmlValidateAttributeDecl(&ctxt->validationContext, ctxt->document, attr);
    xmlFree(prefix);
    xmlFree(name);
}

void xmlSAX2ElementDecl(void *ctx, const xmlChar *name, int type, xmlElementContentPtr content) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !ctxt->document) return;
    if (ctxt->inSubset != 1 && ctxt->inSubset != 2) {
        errFatal(ctxt, XML_ERR_INTERNAL_ERROR,
                 "SAX.xmlSAX2ElementDecl(%s) called while not in subset\n", name);
        return;
    }
    xmlElementPtr elem = xmlAddElementDecl(&ctxt->validationContext, targetDtd(ctxt), name,
                                           static_cast<xmlElementTypeVal>(type), content);
    // A refused declaration, such as a second one for the same element type, makes the document
    // invalid. This differs from entities, where a repeat is allowed.
    if (!elem) ctxt->valid = 0;
    if (elem && checksDtd(ctxt))
        ctxt->valid &= xmlValidateElementDecl(&ctxt->validationContext, ctxt->document, elem);
}

void xmlSAX2NotationDecl(void *ctx, const xmlChar *name, const xmlChar *publicId,
                         const xmlChar *systemId) {
    xmlParserCtxtPtr ctxt = context(ctx);
    if (!ctxt || !ctxt->document) return;
    // A notation needs at least one of the two identifiers. This is tested before the subset, so a
    // declaration that fails on both counts gets this message.
    if (!publicId && !systemId) {
        errFatal(ctxt, XML_ERR_NOTATION_PROCESSING,
                 "SAX.xmlSAX2NotationDecl(%s) externalID or PublicID missing\n", name);
        return;
    }
    if (ctxt->inSubset != 1 && ctxt->inSubset != 2) {
        errFatal(ctxt, XML_ERR_NOTATION_PROCESSING,
                 "SAX.xmlSAX2NotationDecl(%s) called while not in subset\n", name);
        return;
    }
    xmlNotationPtr nota =
        xmlAddNotationDecl(&ctxt->validationContext, targetDtd(ctxt), name, publicId, systemId);
    // As with elements, a notation that could not be added counts against validity, and the
    // further check runs only on a stored one.
    if (!nota) ctxt->valid = 0;
    if (nota && checksDtd(ctxt))
        ctxt->valid &= xmlValidateNotationDecl(&ctxt->validationContext, ctxt->document, nota);
}

}  // extern "C"
