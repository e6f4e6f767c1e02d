// XML Schema validation of event streams: the SAX plug that stands between
// a parser and its handlers, the stream and file entry points, and the
// text reader's schema hooks.  The events go to the same engine as the
// tree walk (schemas_valid.cpp).
#include "valid/schemas_valid.hpp"

#include "stream/reader_internal.hpp"

#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/sax2.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Written when a plug is set up and cleared when it is taken out. xmlSchemaSAXUnplug and
// unplugSchema both compare against it before they use the rest of the struct.
constexpr unsigned kPlugMagic = 0xdc43ba21;

}  // namespace

// Links one validation context to the caller's handler table. It keeps the addresses of the
// caller's two variables as well as their old values, because unplugging writes the old values
// back through those addresses. schemasSax is embedded, so the table the parser is given lives
// exactly as long as the plug.
struct _xmlSchemaSAXPlug {
    unsigned magic;
    xmlSAXHandlerPtr *userSaxPtr;
    xmlSAXHandlerPtr userSax;
    void **userDataPtr;
    void *userData;
    xmlSAXHandler schemasSax;
    xmlSchemaValidCtxtPtr ctxt;
};

namespace ostrel::xsd {

namespace {


xmlSchemaSAXPlugPtr plugOf(void *ctx) { return static_cast<xmlSchemaSAXPlugPtr>(ctx); }

// Run after calls into the engine. It turns a recorded internal failure into the result -1 and
// halts the parser when the context knows one, so that no further events are produced for a broken
// state. Without a failure it does nothing, and ordinary validity errors do not stop the parse.
void stopOnFailure(xmlSchemaValidCtxtPtr c) {
    if (!c->internalFailure) return;
    c->errorCode = -1;
    if (c->parserContext) xmlStopParser(c->parserContext);
}

// The locator has priority, but its answer counts only when it returns 0. Otherwise the line comes
// from the parser's current input, and 0 stands for an unknown line.
int currentLine(xmlSchemaValidCtxtPtr c) {
    if (c->locator) {
        const char *f = nullptr;
        unsigned long l = 0;
        if (c->locator(c->locatorData, &f, &l) == 0) return static_cast<int>(l);
    }
    if (c->parserContext && c->parserContext->input) return c->parserContext->input->line;
    return 0;
}

// ---- validating events

// An unbound prefix stays part of the name, as in the tree the parser
// builds.
const xmlChar *eventName(xmlSchemaValidCtxtPtr c, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri) {
    // For prefix "p", local name "a" and no URI the result is "p:a", held by the dictionary and so
    // not to be freed here. A null result means the lookup ran out of memory, which has already
    // been recorded as a failure.
    if (!prefix || uri) return local;
    const xmlChar *q = xmlDictQLookup(c->dict, prefix, local);
    if (!q) vMemory(c, "building a qualified name");
    return q;
}

// Feeds one start tag to the engine in a fixed order: namespace bindings, then attributes, then
// the element itself through elementStart. Whatever fails on the way goes through stopOnFailure,
// after which the check of internalFailure at the top turns later events away.
void startNs(xmlSchemaValidCtxtPtr c, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI, int nbNs,
             const xmlChar **namespaces, int nbAttrs, const xmlChar **attrs) {
    if (c->internalFailure) return;
    localname = eventName(c, localname, prefix, URI);
    if (!localname) {
        stopOnFailure(c);
        return;
    }
    // Inside a skipped subtree only the depth is counted. With skipDepth 2 and depth 2, a child
    // would be at depth 3, so depth becomes 3 and nothing else happens; endNs sees 3 > 2 and
    // merely counts back. The element at depth 2 itself still passes through the engine at both
    // ends.
    if (c->skipDepth >= 0 && c->depth + 1 > c->skipDepth) {
        c->depth++;
        return;
    }
    // The number of bindings in force before this element. It travels with the element so that
    // endNs can cut the list back to this size and drop just the bindings declared here.
    size_t nsBase = c->bindings.size();
    for (int i = 0; i < nbNs; i++) {
        // The parser passes namespaces as a flat array of pairs, prefix first and URI second, so
        // nbNs counts pairs and not array entries.
        Binding b{namespaces[2 * i], namespaces[2 * i + 1]};
        if (!c->bindings.push(b)) {
            vMemory(c, nsBase == 0 ? "allocating namespace bindings for SAX validation"
                                   : "re-allocating namespace bindings for SAX validation");
            stopOnFailure(c);
            return;
        }
    }
    for (int i = 0; i < nbAttrs; i++) {
        // SAX2 attributes come in groups of five: local name, prefix, URI, start of the value and
        // end of the value. The value is not null-terminated, so its length has to come from the
        // two pointers.
        const xmlChar *value = attrs[5 * i + 3], *end = attrs[5 * i + 4];
        size_t len = static_cast<size_t>(end - value);
        // The parser hands an ampersand written as "&#38;" back as is.
        xmlChar *decoded = nullptr;
        // Most values need no copy. One is made only if the value contains an ampersand and is
        // long enough to hold the five bytes of the reference.
        if (len >= 5 && std::memchr(value, '&', len)) {
            // Decoding can only shorten the text, so the original length plus a terminator is
            // enough room.
            decoded = static_cast<xmlChar *>(xmlMalloc(len + 1));
            if (!decoded) {
                vMemory(c, "allocating string for decoded attribute");
                stopOnFailure(c);
                return;
            }
            size_t o = 0;
            for (size_t k = 0; k < len;) {
                // The length test comes first so that the comparison does not read past the end of
                // the value. For "a&#38;b" of length 7 the loop copies 'a', writes '&' and jumps
                // five bytes, then copies 'b', leaving "a&b" with length 3. Other references are
                // copied byte by byte.
                if (k + 5 <= len && std::memcmp(value + k, "&#38;", 5) == 0) {
                    decoded[o++] = '&';
                    k += 5;
                } else {
                    decoded[o++] = value[k++];
                }
            }
            decoded[o] = 0;
            value = decoded;
            len = o;
        }
        // Attribute names follow the same rule as element names: an unbound prefix is kept in the
        // name. A null name short-circuits the push below and ends in the failure branch.
        const xmlChar *name = eventName(c, attrs[5 * i], attrs[5 * i + 1], attrs[5 * i + 2]);
        bool ok = name && pushAttribute(c, nullptr, name, attrs[5 * i + 2], value, len);
        // Released before the result is looked at, so the failure return does not leak the copy.
        if (decoded) xmlFree(decoded);
        if (!ok) {
            stopOnFailure(c);
            return;
        }
    }
    // Comes last because the element's bindings and attributes have to be in the context by now.
    // nsBase is handed over for use at the end tag.
    elementStart(c, nullptr, currentLine(c), localname, URI, nsBase);
    stopOnFailure(c);
}

// Closes the current element, mirroring startNs. A skipped descendant is only counted down;
// otherwise the name is checked against the open element, the engine finishes it, and its
// namespace bindings are dropped.
void endNs(xmlSchemaValidCtxtPtr c, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI) {
    if (c->internalFailure) return;
    // With no element open there is nothing to close, so the event is ignored.
    if (c->depth < 0) return;
    // Rebuilds the prefixed name that startNs used for an unbound prefix; without it the
    // comparison with the stored name would fail for such elements.
    if (prefix && !URI) localname = xmlDictQLookup(c->dict, prefix, localname);
    if (!(c->skipDepth >= 0 && c->depth > c->skipDepth)) {
        ElemInfo *e = c->elementInfos[static_cast<size_t>(c->depth)];
        // Start and end events must pair up. An empty URI string is compared as no namespace. A
        // mismatch means the event stream and the element stack have diverged, so it is an
        // internal failure and not a validity error.
        if (!xmlStrEqual(e->localName, localname) || !xmlStrEqual(e->nsName, URI && *URI ? URI : nullptr)) {
            vInternal(c, "xmlSchemaSAXHandleEndElementNs", "elem pop mismatch");
            stopOnFailure(c);
            return;
        }
        // Read before elementEnd, because the entry describes the element that call closes and
        // should not be relied on afterwards.
        size_t base = e->nsBase;
        elementEnd(c);
        (void)c->bindings.resize(base < c->bindings.size() ? base : c->bindings.size());
    } else {
        // startNs pushed no bindings for a skipped element, so there is nothing to cut back here.
        c->depth--;
    }
    stopOnFailure(c);
}

// Shared by character data, ignorable whitespace and CDATA sections, which the engine therefore
// sees as the same kind of text. Empty pieces are dropped before they reach it.
void text(xmlSchemaValidCtxtPtr c, const xmlChar *ch, int len) {
    if (c->internalFailure || len <= 0) return;
    elementText(c, ch, static_cast<size_t>(len));
    stopOnFailure(c);
}

void reference(xmlSchemaValidCtxtPtr c, const xmlChar *) {
    if (c->depth < 0 || (c->skipDepth >= 0 && c->depth > c->skipDepth)) return;
    unimplemented(__FILE__, __LINE__);
}

// ---- plug relays: validate, then hand the event on

#define USER(slot) (p->userSax && p->userSax->slot)

// The validator sees the event first, then the user's handler receives the original arguments, not
// the name startNs may have rebuilt. The user's handler runs even if validation has just failed.
void plugStartNs(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI, int nbNs,
                 const xmlChar **namespaces, int nbAttrs, int nbDefaulted, const xmlChar **attrs) {
    auto *p = plugOf(ctx);
    startNs(p->ctxt, localname, prefix, URI, nbNs, namespaces, nbAttrs, attrs);
    if (USER(startElementNs))
        p->userSax->startElementNs(p->userData, localname, prefix, URI, nbNs, namespaces, nbAttrs, nbDefaulted,
                                   attrs);
}

void plugEndNs(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI) {
    auto *p = plugOf(ctx);
    endNs(p->ctxt, localname, prefix, URI);
    if (USER(endElementNs)) p->userSax->endElementNs(p->userData, localname, prefix, URI);
}

void plugCharacters(void *ctx, const xmlChar *ch, int len) {
    auto *p = plugOf(ctx);
    text(p->ctxt, ch, len);
    if (USER(characters)) p->userSax->characters(p->userData, ch, len);
}

// Whitespace the parser considers ignorable still goes to the validator as text; only the user's
// side keeps the distinction.
void plugIgnorable(void *ctx, const xmlChar *ch, int len) {
    auto *p = plugOf(ctx);
    text(p->ctxt, ch, len);
    if (USER(ignorableWhitespace)) p->userSax->ignorableWhitespace(p->userData, ch, len);
}

void plugCdata(void *ctx, const xmlChar *ch, int len) {
    auto *p = plugOf(ctx);
    text(p->ctxt, ch, len);
    if (USER(cdataBlock)) p->userSax->cdataBlock(p->userData, ch, len);
}

void plugReference(void *ctx, const xmlChar *name) {
    auto *p = plugOf(ctx);
    reference(p->ctxt, name);
    if (USER(reference)) p->userSax->reference(p->userData, name);
}

// Pure relays.
void rInternalSubset(void *ctx, const xmlChar *n, const xmlChar *e, const xmlChar *s) {
    // The relays from here on call the user's slot without testing it. That holds because
    // xmlSchemaSAXPlug installs a relay only where the user's slot was set, so the user's table
    // must keep those slots filled while the plug is in place.
    auto *p = plugOf(ctx);
    p->userSax->internalSubset(p->userData, n, e, s);
}
// Relays with a result hand the user's answer straight back, so the parser acts on it as if no
// plug were there.
int rIsStandalone(void *ctx) {
    auto *p = plugOf(ctx);
    return p->userSax->isStandalone(p->userData);
}
int rHasInternalSubset(void *ctx) {
    auto *p = plugOf(ctx);
    return p->userSax->hasInternalSubset(p->userData);
}
int rHasExternalSubset(void *ctx) {
    auto *p = plugOf(ctx);
    return p->userSax->hasExternalSubset(p->userData);
}
xmlParserInputPtr rResolveEntity(void *ctx, const xmlChar *pub, const xmlChar *sys) {
    auto *p = plugOf(ctx);
    return p->userSax->resolveEntity(p->userData, pub, sys);
}
xmlEntityPtr rGetEntity(void *ctx, const xmlChar *n) {
    auto *p = plugOf(ctx);
    return p->userSax->getEntity(p->userData, n);
}
void rEntityDecl(void *ctx, const xmlChar *n, int t, const xmlChar *pub, const xmlChar *sys, xmlChar *content) {
    auto *p = plugOf(ctx);
    p->userSax->entityDecl(p->userData, n, t, pub, sys, content);
}
void rNotationDecl(void *ctx, const xmlChar *n, const xmlChar *pub, const xmlChar *sys) {
    auto *p = plugOf(ctx);
    p->userSax->notationDecl(p->userData, n, pub, sys);
}
void rAttributeDecl(void *ctx, const xmlChar *e, const xmlChar *f, int t, int d, const xmlChar *v,
                    xmlEnumerationPtr tree) {
    auto *p = plugOf(ctx);
    p->userSax->attributeDecl(p->userData, e, f, t, d, v, tree);
}
void rElementDecl(void *ctx, const xmlChar *n, int t, xmlElementContentPtr content) {
    auto *p = plugOf(ctx);
    p->userSax->elementDecl(p->userData, n, t, content);
}
void rUnparsedEntityDecl(void *ctx, const xmlChar *n, const xmlChar *pub, const xmlChar *sys, const xmlChar *nn) {
    auto *p = plugOf(ctx);
    p->userSax->unparsedEntityDecl(p->userData, n, pub, sys, nn);
}
void rSetDocumentLocator(void *ctx, xmlSAXLocatorPtr loc) {
    auto *p = plugOf(ctx);
    p->userSax->setDocumentLocator(p->userData, loc);
}
void rStartDocument(void *ctx) {
    auto *p = plugOf(ctx);
    p->userSax->startDocument(p->userData);
}
void rEndDocument(void *ctx) {
    auto *p = plugOf(ctx);
    p->userSax->endDocument(p->userData);
}
void rProcessingInstruction(void *ctx, const xmlChar *t, const xmlChar *d) {
    auto *p = plugOf(ctx);
    p->userSax->processingInstruction(p->userData, t, d);
}
void rComment(void *ctx, const xmlChar *v) {
    auto *p = plugOf(ctx);
    p->userSax->comment(p->userData, v);
}
xmlEntityPtr rGetParameterEntity(void *ctx, const xmlChar *n) {
    auto *p = plugOf(ctx);
    return p->userSax->getParameterEntity(p->userData, n);
}
void rExternalSubset(void *ctx, const xmlChar *n, const xmlChar *e, const xmlChar *s) {
    auto *p = plugOf(ctx);
    p->userSax->externalSubset(p->userData, n, e, s);
}
// The parser's printf-style reports go on to the caller's handler as one
// formatted text.
template <typename Handler>
void relayFormatted(Handler handler, void *data, const char *fmt, va_list ap) {
    // Longer reports are cut to 1999 characters plus the terminator. The finished text is then
    // passed as an argument of "%s", so a percent sign inside it is not taken as a conversion a
    // second time.
    char buf[2000];
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    handler(data, "%s", buf);
}
void rWarning(void *ctx, const char *fmt, ...) OSTREL_ATTR_FORMAT(2, 3);
void rWarning(void *ctx, const char *fmt, ...) {
    auto *p = plugOf(ctx);
    va_list ap;
    va_start(ap, fmt);
    // Variable arguments cannot be passed on to another variadic function, so they are formatted
    // here first and relayed as one string.
    relayFormatted(p->userSax->warning, p->userData, fmt, ap);
    va_end(ap);
}
void rError(void *ctx, const char *fmt, ...) OSTREL_ATTR_FORMAT(2, 3);
void rError(void *ctx, const char *fmt, ...) {
    auto *p = plugOf(ctx);
    va_list ap;
    va_start(ap, fmt);
    relayFormatted(p->userSax->error, p->userData, fmt, ap);
    va_end(ap);
}
void rFatalError(void *ctx, const char *fmt, ...) OSTREL_ATTR_FORMAT(2, 3);
void rFatalError(void *ctx, const char *fmt, ...) {
    auto *p = plugOf(ctx);
    va_list ap;
    va_start(ap, fmt);
    relayFormatted(p->userSax->fatalError, p->userData, fmt, ap);
    va_end(ap);
}
void rStructured(void *ctx, xmlErrorPtr error) {
    auto *p = plugOf(ctx);
    p->userSax->structuredError(p->userData, error);
}
void rStartElement(void *ctx, const xmlChar *n, const xmlChar **atts) {
    auto *p = plugOf(ctx);
    p->userSax->startElement(p->userData, n, atts);
}
void rEndElement(void *ctx, const xmlChar *n) {
    auto *p = plugOf(ctx);
    p->userSax->endElement(p->userData, n);
}

// The validating functions alone, when there is no user table: the user
// data is then the validation context.
void vStartNs(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI, int nbNs,
              const xmlChar **namespaces, int nbAttrs, int, const xmlChar **attrs) {
    // The number of defaulted attributes is not passed on, since startNs handles the nbAttrs
    // entries alike.
    startNs(static_cast<xmlSchemaValidCtxtPtr>(ctx), localname, prefix, URI, nbNs, namespaces, nbAttrs, attrs);
}
void vEndNs(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI) {
    endNs(static_cast<xmlSchemaValidCtxtPtr>(ctx), localname, prefix, URI);
}
void vText(void *ctx, const xmlChar *ch, int len) { text(static_cast<xmlSchemaValidCtxtPtr>(ctx), ch, len); }
void vReference(void *ctx, const xmlChar *name) { reference(static_cast<xmlSchemaValidCtxtPtr>(ctx), name); }

}  // namespace

}  // namespace ostrel::xsd

using namespace ostrel;
using namespace ostrel::xsd;

extern "C" {

// Puts the validator between a parser and its handlers by replacing *sax and *user_data. Both
// variables must stay alive until xmlSchemaSAXUnplug, which writes the old values back into them.
// On a null result neither variable has been changed.
xmlSchemaSAXPlugPtr xmlSchemaSAXPlug(xmlSchemaValidCtxtPtr ctxt, xmlSAXHandlerPtr *sax, void **user_data) {
    if (!ctxt || !sax || !user_data) return nullptr;
    xmlSAXHandlerPtr old = *sax;
    if (old && old->initialized != XML_SAX2_MAGIC) return nullptr;
    // Validation relies on the namespace-aware element events. A table with only the older element
    // handlers is refused, since its user would be left waiting for events the parser no longer
    // sends that way. A table with no element handlers at all is accepted.
    if (old && !old->startElementNs && !old->endElementNs && (old->startElement || old->endElement)) return nullptr;
    auto *p = allocZeroed<xmlSchemaSAXPlugStruct>();
    if (!p) {
        vMemory(ctxt, "in thread local allocating the SAX plug");
        return nullptr;
    }
    p->magic = kPlugMagic;
    p->ctxt = ctxt;
    p->userSaxPtr = sax;
    p->userSax = old;
    p->userDataPtr = user_data;
    p->userData = *user_data;
    xmlSAXHandler &s = p->schemasSax;
    s.initialized = XML_SAX2_MAGIC;
    // With no user table there is nothing to relay to, so the slots take the validation context
    // directly as their user data and the plug serves only to restore the old state.
    if (!old) {
        s.startElementNs = vStartNs;
        s.endElementNs = vEndNs;
        s.characters = vText;
        s.ignorableWhitespace = vText;
        s.cdataBlock = vText;
        s.reference = vReference;
        *user_data = ctxt;
    } else {
// A relay is installed only for a slot the user has filled. An empty slot stays empty, so the
// parser behaves as it would with the user's own table.
#define RELAY(slot, fn) \
    if (old->slot) s.slot = fn;
        RELAY(internalSubset, rInternalSubset)
        RELAY(isStandalone, rIsStandalone)
        RELAY(hasInternalSubset, rHasInternalSubset)
        RELAY(hasExternalSubset, rHasExternalSubset)
        RELAY(resolveEntity, rResolveEntity)
        RELAY(getEntity, rGetEntity)
        RELAY(entityDecl, rEntityDecl)
        RELAY(notationDecl, rNotationDecl)
        RELAY(attributeDecl, rAttributeDecl)
        RELAY(elementDecl, rElementDecl)
        RELAY(unparsedEntityDecl, rUnparsedEntityDecl)
        RELAY(setDocumentLocator, rSetDocumentLocator)
        RELAY(startDocument, rStartDocument)
        RELAY(endDocument, rEndDocument)
        RELAY(processingInstruction, rProcessingInstruction)
        RELAY(comment, rComment)
        RELAY(warning, rWarning)
        RELAY(error, rError)
        RELAY(fatalError, rFatalError)
        RELAY(getParameterEntity, rGetParameterEntity)
        RELAY(externalSubset, rExternalSubset)
        RELAY(startElement, rStartElement)
        RELAY(endElement, rEndElement)
        RELAY(structuredError, rStructured)
#undef RELAY
        s.startElementNs = plugStartNs;
        // Content events are installed whether or not the user listens to them, because the
        // validator needs them. The plug functions test the user's slot at each call instead.
        s.endElementNs = plugEndNs;
        s.characters = plugCharacters;
        s.ignorableWhitespace = plugIgnorable;
        s.cdataBlock = plugCdata;
        s.reference = plugReference;
        *user_data = p;
    }
    *sax = &p->schemasSax;
    ctxt->plug = p;
    return p;
}

// Restores the caller's handler table and user data and frees the plug. It returns -1 without
// touching anything for a null plug or one whose mark does not match.
int xmlSchemaSAXUnplug(xmlSchemaSAXPlugPtr plug) {
    if (!plug || plug->magic != kPlugMagic) return -1;
    plug->magic = 0;
    *plug->userSaxPtr = plug->userSax;
    *plug->userDataPtr = plug->userData;
    // Cleared only if the context still points at this plug, so a plug set up later on the same
    // context is left in place.
    if (plug->ctxt && plug->ctxt->plug == plug) plug->ctxt->plug = nullptr;
    xmlFree(plug);
    return 0;
}

}  // extern "C"

namespace {

// The stream validation; filename, when given, names the input (relative
// schema locations and reports use it).
int validateStream(xmlSchemaValidCtxtPtr ctxt, xmlParserInputBufferPtr input, xmlCharEncoding enc,
                   xmlSAXHandlerPtr sax, void *user_data, const char *filename) {
    // The input buffer is consumed on each path, including this one, so callers must not free it
    // after the call, whatever the result.
    if (!ctxt || !input) {
        if (input) xmlFreeParserInputBuffer(input);
        return -1;
    }
    xmlParserCtxtPtr pctxt = xmlNewParserCtxt();
    if (!pctxt) {
        xmlFreeParserInputBuffer(input);
        return -1;
    }
    if (sax) {
        // The caller's table replaces the context's own.
        xmlSAXHandlerPtr own = pctxt->saxHandler;
        // The parser context gets a heap copy of its own, which leaves the caller's table
        // untouched and independent of the context's lifetime.
        auto *copy = static_cast<xmlSAXHandlerPtr>(xmlMalloc(sizeof(xmlSAXHandler)));
        if (!copy) {
            xmlFreeParserCtxt(pctxt);
            xmlFreeParserInputBuffer(input);
            return -1;
        }
        // A table without the SAX2 mark may be the shorter struct, so only that many bytes are
        // read and the remainder is zeroed. Such a table is still turned down by xmlSchemaSAXPlug
        // further on, and the call ends with -1.
        std::memcpy(copy, sax, sax->initialized == XML_SAX2_MAGIC ? sizeof(xmlSAXHandler) : sizeof(xmlSAXHandlerV1));
        if (sax->initialized != XML_SAX2_MAGIC)
            std::memset(reinterpret_cast<char *>(copy) + sizeof(xmlSAXHandlerV1), 0,
                        sizeof(xmlSAXHandler) - sizeof(xmlSAXHandlerV1));
        pctxt->saxHandler = copy;
        if (own) xmlFree(own);
        // Without user data the handlers get the parser context, which is what the library's
        // standard tree-building handlers work on.
        pctxt->userData = user_data ? user_data : pctxt;
    }
    pctxt->recordLineNumbers = 1;
    // From here on the stream holds the buffer. The failure branches after this one therefore free
    // the stream and no longer the buffer itself.
    xmlParserInputPtr in = xmlNewIOInputStream(pctxt, input, enc);
    if (!in) {
        xmlFreeParserInputBuffer(input);
        xmlFreeParserCtxt(pctxt);
        return -1;
    }
    if (filename && !in->filename) {
        in->filename = reinterpret_cast<char *>(xmlStrdup(reinterpret_cast<const xmlChar *>(filename)));
        if (!in->filename) {
            xmlFreeInputStream(in);
            xmlFreeParserCtxt(pctxt);
            return -1;
        }
    }
    // Once pushed, the stream belongs to the parser context and goes away with it; only a failed
    // push leaves it to be freed here.
    if (inputPush(pctxt, in) < 0) {
        xmlFreeInputStream(in);
        xmlFreeParserCtxt(pctxt);
        return -1;
    }
    // Lets stopOnFailure halt this parser and currentLine read its position. It must be cleared
    // again before the parser context is freed, as both exits below do.
    ctxt->parserContext = pctxt;
    xmlSAXHandlerPtr handler = pctxt->saxHandler;
    void *data = pctxt->userData;
    // Without a caller's table no tree is wanted: the parser keeps only
    // what reads the DTD (entities, defaults); the content events go to
    // the validator alone.
    xmlSAXHandler dtdOnly;
    if (!sax && handler) {
        dtdOnly = *handler;
        dtdOnly.startElementNs = nullptr;
        dtdOnly.endElementNs = nullptr;
        // The older element slots have to go as well: if they were set while the namespace-aware
        // ones are empty, xmlSchemaSAXPlug would refuse the table.
        dtdOnly.startElement = nullptr;
        dtdOnly.endElement = nullptr;
        dtdOnly.characters = nullptr;
        dtdOnly.ignorableWhitespace = nullptr;
        dtdOnly.cdataBlock = nullptr;
        dtdOnly.processingInstruction = nullptr;
        dtdOnly.comment = nullptr;
        dtdOnly.reference = nullptr;
        handler = &dtdOnly;
    }
    // Works on the two local variables, which come back pointing at the plug's table and data.
    // Those are then installed in the parser context by hand.
    xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(ctxt, &handler, &data);
    if (!plug) {
        ctxt->parserContext = nullptr;
        xmlFreeParserCtxt(pctxt);
        return -1;
    }
    xmlSAXHandlerPtr saved = pctxt->saxHandler;
    void *savedData = pctxt->userData;
    pctxt->saxHandler = handler;
    pctxt->userData = data;
    // Must come before the first event, and finishValidation after the last. The latter also runs
    // if the parse was cut short.
    startValidation(ctxt);
    xmlParseDocument(pctxt);
    finishValidation(ctxt);
    // Has to happen before the plug is freed, because the context's table pointer leads into the
    // plug. Unplugging restores only the local variables, not the parser context.
    pctxt->saxHandler = saved;
    pctxt->userData = savedData;
    xmlSchemaSAXUnplug(plug);
    int ret;
    // An internal failure goes first, since it may itself have stopped the parse and left the
    // other results meaningless. Next comes a document that is not well-formed, with 1 if the
    // parser left no code. Only then does the validation result count, so 0 means both well-formed
    // and valid.
    if (ctxt->internalFailure) ret = -1;
    else if (!pctxt->wellFormed) ret = pctxt->lastErrorCode ? pctxt->lastErrorCode : 1;
    else ret = ctxt->errorCode;
    // Whatever document the handlers built is dropped here, as freeing a parser context does not
    // free its document.
    if (pctxt->document) xmlFreeDoc(pctxt->document);
    pctxt->document = nullptr;
    ctxt->parserContext = nullptr;
    xmlFreeParserCtxt(pctxt);
    return ret;
}

}  // namespace

extern "C" {

int xmlSchemaValidateStream(xmlSchemaValidCtxtPtr ctxt, xmlParserInputBufferPtr input, xmlCharEncoding enc,
                            xmlSAXHandlerPtr sax, void *user_data) {
    return validateStream(ctxt, input, enc, sax, user_data, nullptr);
}

// Opens the file and validates it as a stream with no user handlers. The file name goes along to
// name the input. A file that cannot be opened gives -1, the same value as an internal failure.
int xmlSchemaValidateFile(xmlSchemaValidCtxtPtr ctxt, const char *filename, int options) {
    (void)options;
    if (!ctxt || !filename) return -1;
    xmlParserInputBufferPtr in = xmlParserInputBufferCreateFilename(filename, XML_CHAR_ENCODING_NONE);
    if (!in) return -1;
    return validateStream(ctxt, in, XML_CHAR_ENCODING_NONE, nullptr, nullptr, filename);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The text reader's hooks.

namespace ostrel::seam::reader {

// Compiles a schema for the reader. The parser context is temporary and freed in here; the
// resulting schema, or null after a failed compile, goes to the caller.
xmlSchemaPtr parseSchema(const char *path, const Relays *relays) {
    xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(path);
    if (!p) return nullptr;
    if (relays) {
        // A structured handler takes precedence; the plain error and warning pair is used only
        // when there is none.
        if (relays->structured) xmlSchemaSetParserStructuredErrors(p, relays->structured, relays->data);
        else if (relays->error || relays->warning) xmlSchemaSetParserErrors(p, relays->error, relays->warning, relays->data);
    }
    xmlSchemaPtr s = xmlSchemaParse(p);
    xmlSchemaFreeParserCtxt(p);
    return s;
}

void freeSchema(xmlSchemaPtr schema) { xmlSchemaFree(schema); }

// Sets up the context with the same choice of handlers as parseSchema. Events do not flow until
// plugSchema is called on it.
xmlSchemaValidCtxtPtr newSchemaValidation(xmlSchemaPtr schema, const Relays *relays) {
    xmlSchemaValidCtxtPtr c = xmlSchemaNewValidCtxt(schema);
    if (!c) return nullptr;
    if (relays) {
        if (relays->structured) xmlSchemaSetValidStructuredErrors(c, relays->structured, relays->data);
        else if (relays->error || relays->warning) xmlSchemaSetValidErrors(c, relays->error, relays->warning, relays->data);
    }
    return c;
}

void freeSchemaValidation(xmlSchemaValidCtxtPtr ctxt) { xmlSchemaFreeValidCtxt(ctxt); }

// Starts a validation driven by the reader's own parser. Unlike validateStream it parses nothing:
// the events arrive after it returns, and unplugSchema finishes the run. The returned pointer is
// opaque to the reader.
void *plugSchema(xmlSchemaValidCtxtPtr ctxt, xmlSAXHandlerPtr *sax, void **userData,
                 int (*locator)(void *ctx, const char **file, unsigned long *line), void *ctx) {
    xmlSchemaSAXPlugPtr p = xmlSchemaSAXPlug(ctxt, sax, userData);
    if (!p) return nullptr;
    // Set only once the plug is in place, so a refused plug leaves the context's locator as it
    // was. currentLine asks this locator first.
    xmlSchemaValidateSetLocator(ctxt, locator, ctx);
    startValidation(ctxt);
    return p;
}

void unplugSchema(void *plug) {
    auto *p = static_cast<xmlSchemaSAXPlugPtr>(plug);
    if (!p || p->magic != kPlugMagic) return;
    // Taken out first, because the plug is freed by the next call while the context is still
    // needed to finish the validation.
    xmlSchemaValidCtxtPtr c = p->ctxt;
    xmlSchemaSAXUnplug(p);
    if (c) finishValidation(c);
}

int schemaIsValid(xmlSchemaValidCtxtPtr ctxt) { return xmlSchemaIsValid(ctxt); }

}  // namespace ostrel::seam::reader
