// General entities: references in content and in strings, the expansion
// of entity text, the parse of an entity's content as nodes, and the
// accounting that stops entity loops and expansion attacks.
//
// The accounting works on one set of counters per document: entityCount
// (references, including those inside expansions), entityBytes (bytes read
// from external entities) and entityCopyBytes (every byte copied again by
// substitution, replay or a parameter-entity reference).  Each entity's
// expansion is measured once and kept in its expansionCount word, so later
// references only add the recorded count.  The thresholds are taken
// against the size of the outermost document, never against the entity
// being read, so that nesting cannot make them smaller.
#include <ostrel/dict.h>
#include <ostrel/entities.h>
#include <ostrel/hash.h>
#include <ostrel/io.h>
#include <ostrel/sax2.h>
#include <ostrel/tree.h>
#include <ostrel/valid.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/util.hpp"
#include "io/io.hpp"
#include "parser/parser_dtd_internal.hpp"
#include "parser/parser_entry.hpp"
#include "text/chars.hpp"

namespace ostrel {
namespace {

constexpr unsigned long kMinCheckedSize = 1000;
constexpr unsigned long kMaxReplacement = 10000000;
constexpr unsigned long kFactor = 10;
constexpr unsigned long kMaxRefsInDtd = 10000;
constexpr int kCountCap = 0x3FFFFFFF;

// With XML_PARSE_HUGE the same checks run with wider bounds, never none: a
// factor of 100 over the document, and only past 128 MiB of bytes copied
// or decoded, or past 8 M references expanded (each writes at least a
// byte, usually several, and counting them stops a nested expansion long
// before its bytes are written).  A large trusted document passes however
// much it expands below a hundredfold; a small hostile one still ends,
// with its expansion bounded by about those activation sizes.
constexpr unsigned long kHugeFactor = 100;
constexpr unsigned long kHugeActivation = 1UL << 27;
constexpr unsigned long kHugeCountActivation = 1UL << 23;

struct Bounds {
    unsigned long factor, minReplacement, minSize, minCount, minRefCount, maxRefsInDtd;
};

Bounds boundsFor(const xmlParserCtxt *ctxt) {
    // References left as references in content cost nothing per use:
    // without substitution the huge option counts them only while a value
    // is decoded.
    if (isHuge(ctxt))
        return {kHugeFactor, kHugeActivation, kHugeActivation, kHugeCountActivation,
                ctxt->substituteEntities ? kHugeCountActivation : ULONG_MAX, kHugeCountActivation};
    return {kFactor, kMaxReplacement, kMinCheckedSize, 0, 0, kMaxRefsInDtd};
}

// Bytes of the outermost document read so far, over the whole input stack.
unsigned long documentBytes(const xmlParserCtxt *ctxt) {
    unsigned long total = 0;
    for (int i = 0; i < ctxt->inputCount; i++) {
        const xmlParserInput *in = ctxt->inputStack[i];
        if (!in) continue;
        total += in->consumed;
        if (in->cur && in->base) total += static_cast<unsigned long>(in->cur - in->base);
    }
    return total;
}

bool rejectLoop(xmlParserCtxtPtr ctxt) {
    xmlFatalErrCode(ctxt, XML_ERR_ENTITY_LOOP, nullptr);
    ctxt->lastErrorCode = XML_ERR_ENTITY_LOOP;
    return true;
}

// The expansionCount word for n references, with the '<' bit.
int expansionWord(unsigned long n, bool hasLt) {
    unsigned long v = n + 1;
    if (v > static_cast<unsigned long>(kCountCap)) v = kCountCap;
    return static_cast<int>(v * 2 + (hasLt ? 1 : 0));
}

bool containsLt(const xmlChar *s) { return s && xmlStrchr(s, '<') != nullptr; }

// The periodic check of the DTD state: too many references for the bytes
// read.  Tested whenever the count crosses a multiple of 1024, since a
// count that grows by more than one may step over every multiple.
bool dtdCheck(xmlParserCtxtPtr ctxt, unsigned long before) {
    if (ctxt->state != XML_PARSER_DTD) return false;
    Bounds b = boundsFor(ctxt);
    unsigned long now = ctxt->entityCount;
    if (now <= b.maxRefsInDtd || now / 1024 == before / 1024) return false;
    unsigned long bytes = documentBytes(ctxt) + ctxt->entityBytes;
    if (ctxt->inputCount == 0 || bytes * b.factor < now) {
        rejectLoop(ctxt);
        haltParser(ctxt);
        return true;
    }
    return false;
}

// Adds n references; true when the DTD-state check rejected the document.
bool countRefs(xmlParserCtxtPtr ctxt, unsigned long n) {
    unsigned long before = ctxt->entityCount;
    ctxt->entityCount += n;
    return dtdCheck(ctxt, before);
}

// --- expansion of entity text ----------------------------------------------------------

struct Decoder {
    xmlParserCtxtPtr ctxt;
    int what;
    ByteBuf buf{300};
    size_t limit;

    // Appends bytes, running the size checks on every growth.
    bool add(const xmlChar *s, size_t n) {
        if (buf.size() + n > limit) {
            rejectLoop(ctxt);
            return false;
        }
        if (!buf.add(s, n)) {
            xmlErrMemory(ctxt, nullptr);
            return false;
        }
        if (entityCheck(ctxt, buf.size(), nullptr, 0)) return false;
        return true;
    }

    // A name after '&' or '%' at *p, followed by ';'.
    const xmlChar *name(const xmlChar *&p, const xmlChar *end, bool pe) {
        const xmlChar *start = p;
        int l = 0;
        int c = xmlStringCurrentChar(ctxt, p, &l);
        if (p >= end || !isNameStartChar(ctxt, c)) {
            xmlFatalErrText(ctxt, XML_ERR_NAME_REQUIRED,
                            pe ? "xmlParseStringPEReference: no name\n"
                               : "xmlParseStringEntityRef: no name\n");
            return nullptr;
        }
        while (p < end && isNameChar(ctxt, c)) {
            p += l;
            c = xmlStringCurrentChar(ctxt, p, &l);
        }
        const xmlChar *n = xmlDictLookup(ctxt->dict, start, static_cast<int>(p - start));
        if (!n) {
            xmlErrMemory(ctxt, nullptr);
            return nullptr;
        }
        if (p >= end || *p != ';') {
            xmlFatalErrCode(ctxt, pe ? XML_ERR_PEREF_SEMICOL_MISSING : XML_ERR_ENTITYREF_SEMICOL_MISSING,
                            nullptr);
            return nullptr;
        }
        p++;
        return n;
    }

    bool run(const xmlChar *p, const xmlChar *end, xmlChar e1, xmlChar e2, xmlChar e3, int depth);

    // Expands an entity's content at depth + 1 in place.
    bool expand(xmlEntityPtr ent, int depth) {
        if (!ent->content) return true;
        ctxt->entityDepth++;
        bool ok = run(ent->content, ent->content + ent->length, 0, 0, 0, depth + 1);
        ctxt->entityDepth--;
        if (!ok || ctxt->lastErrorCode == XML_ERR_ENTITY_LOOP) {
            // A failed expansion can never be retried by a later reference.
            xmlFree(ent->content);
            ent->content = nullptr;
            ent->length = 0;
            return false;
        }
        return true;
    }
};

bool Decoder::run(const xmlChar *p, const xmlChar *end, xmlChar e1, xmlChar e2, xmlChar e3,
                  int depth) {
    if (ctxt->entityDepth > maxEntityDepth(ctxt) || depth > maxEntityDepth(ctxt)) {
        rejectLoop(ctxt);
        return false;
    }
    while (p < end && *p && *p != e1 && *p != e2 && *p != e3) {
        if (isEof(ctxt)) return true;
        if (p[0] == '&' && p[1] == '#') {
            // A character reference in the string.
            const xmlChar *q = p + 2;
            bool hex = *q == 'x';
            if (hex) q++;
            unsigned val = 0;
            bool ok = q < end && *q != ';';
            while (ok && q < end && *q != ';') {
                int d = charRefDigit(*q, hex);
                if (d < 0) {
                    ok = false;
                    break;
                }
                val = charRefAccumulate(val, d, hex);
                q++;
            }
            if (!ok || q >= end || *q != ';') {
                xmlFatalErrCode(ctxt, hex ? XML_ERR_INVALID_HEX_CHARREF : XML_ERR_INVALID_DEC_CHARREF,
                                nullptr);
                return false;
            }
            if (val >= kCharRefLimit) {
                xmlFatalErrText(ctxt, XML_ERR_INVALID_CHAR,
                                "xmlParseStringCharRef: character reference out of bounds\n");
                return false;
            }
            if (!isCharCp(val)) {
                xmlFatalErrFormatInt(ctxt, XML_ERR_INVALID_CHAR,
                                     "xmlParseStringCharRef: invalid xmlChar value %d\n",
                                     static_cast<int>(val));
                return false;
            }
            xmlChar out[5];
            int n = xmlCopyCharMultiByte(out, static_cast<int>(val));
            if (!add(out, static_cast<size_t>(n))) return false;
            p = q + 1;
        } else if (*p == '&' && (what & XML_SUBSTITUTE_REF)) {
            p++;
            const xmlChar *nm = name(p, end, false);
            if (!nm) return false;
            debugEntities("String decoding Entity Reference: %.30s\n", cs(nm));
            xmlEntityPtr ent = nullptr;
            if (!(ctxt->options & XML_PARSE_OLD_SAX)) ent = xmlGetPredefinedEntity(nm);
            if (!ent) {
                if (countRefs(ctxt, 1)) return false;
                ent = lookupEntity(ctxt, nm);
                checkEntityRef(ctxt, nm, ent, false);
            }
            if (isEof(ctxt)) return false;
            if (ent && ent->entityType == XML_ENT_PREDEFINED) {
                if (!ent->content) {
                    xmlFatalErrCode(ctxt, XML_ERR_INTERNAL_ERROR, "predefined entity has no content\n");
                    return false;
                }
                if (!add(ent->content, static_cast<size_t>(ent->length))) return false;
                continue;
            }
            if (ent) {
                if (entityCheck(ctxt, 0, ent, 0)) return false;
                if (countRefs(ctxt, static_cast<unsigned long>(ent->expansionCount / 2)))
                    return false;
            }
            if (ent && ent->content) {
                if (!expand(ent, depth)) return false;
            } else if (ent) {
                const xmlChar amp = '&', semi = ';';
                if (!add(&amp, 1) || !add(nm, std::strlen(cs(nm))) || !add(&semi, 1)) return false;
            }
        } else if (*p == '%' && (what & XML_SUBSTITUTE_PEREF)) {
            p++;
            const xmlChar *nm = name(p, end, true);
            if (!nm) return false;
            debugEntities("String decoding PE Reference: %.30s\n", cs(nm));
            if (countRefs(ctxt, 1)) return false;
            xmlSAXHandler *sax = ctxt->saxHandler;
            xmlEntityPtr ent = nullptr;
            if (sax && sax->getParameterEntity) ent = sax->getParameterEntity(ctxt->userData, nm);
            ent = checkPERef(ctxt, nm, ent);
            if (isEof(ctxt)) return false;
            if (!ent) continue;
            if (entityCheck(ctxt, 0, ent, 0)) return false;
            if (!ent->content && ent->entityType == XML_ENT_EXTERNAL_PARAMETER) {
                if (readsExternalPE(ctxt)) {
                    if (loadEntityContent(ctxt, ent) < 0) return false;
                } else {
                    xmlWarnFormat(ctxt, XML_ERR_ENTITY_PROCESSING,
                                  "not validating will not read content for PE entity %s\n", nm,
                                  nullptr);
                }
            }
            // A parameter entity's bytes count each time they are copied.
            ctxt->entityCopyBytes += static_cast<unsigned long>(ent->length);
            if (entityCheck(ctxt, 0, nullptr, ctxt->entityCopyBytes)) return false;
            if (!expand(ent, depth)) return false;
        } else if (*p < 0x80) {
            // A run of plain ASCII goes in at once, up to the next byte
            // that may start a reference or stop the decoding.
            const xmlChar *q = p + 1;
            while (q < end && *q && *q < 0x80 && *q != '&' && *q != '%' && *q != e1 &&
                   *q != e2 && *q != e3)
                q++;
            if (!add(p, static_cast<size_t>(q - p))) return false;
            p = q;
        } else {
            int l = 1;
            xmlStringCurrentChar(ctxt, p, &l);
            if (l <= 0) l = 1;
            if (!add(p, static_cast<size_t>(l))) return false;
            p += l;
        }
    }
    return true;
}

}  // namespace

// --- the accounting check -----------------------------------------------------------

int entityCheck(xmlParserCtxtPtr ctxt, size_t size, xmlEntityPtr ent, size_t replacement) {
    if (!ctxt) return 0;
    Bounds b = boundsFor(ctxt);
    if (ctxt->lastError.code == XML_ERR_ENTITY_LOOP) return 1;
    if (ent && ent->entityType != XML_ENT_PREDEFINED && ent->content && ent->expansionCount == 0 &&
        ctxt->lastErrorCode != XML_ERR_ENTITY_LOOP) {
        ent->expansionCount = 1;
        unsigned long before = ctxt->entityCount;
        ctxt->entityDepth++;
        xmlChar *rep = xmlStringLenDecodeEntities(ctxt, ent->content, ent->length,
                                                  XML_SUBSTITUTE_REF, 0, 0, 0);
        ctxt->entityDepth--;
        if (!rep || ctxt->lastErrorCode == XML_ERR_ENTITY_LOOP) {
            xmlFree(ent->content);
            ent->content = nullptr;
            ent->length = 0;
        }
        ent->expansionCount = expansionWord(ctxt->entityCount - before, containsLt(rep));
        xmlFree(rep);
    }
    unsigned long t = b.factor * (documentBytes(ctxt) + ctxt->entityBytes);
    unsigned long counted = std::max(t, b.minCount);
    unsigned long refCounted = std::max(t, b.minRefCount);
    bool reject;
    if (replacement) {
        if (replacement < b.minReplacement) return 0;
        reject = replacement >= t;
    } else if (size) {
        if (size < std::min(b.minSize, b.minCount + kMinCheckedSize)) return 0;
        reject = (size >= t && size >= b.minSize) || 3 * ctxt->entityCount >= counted;
    } else if (ent) {
        reject = 3 * static_cast<unsigned long>(ent->expansionCount / 2) >= refCounted;
    } else {
        reject = (ctxt->lastErrorCode == XML_ERR_UNDECLARED_ENTITY ||
                  ctxt->lastErrorCode == XML_WAR_UNDECLARED_ENTITY) &&
                 ctxt->entityCount > b.maxRefsInDtd;
    }
    if (reject) {
        rejectLoop(ctxt);
        return 1;
    }
    return 0;
}

// --- identifiers built from other resources -----------------------------------------

namespace {

struct ContentSearch {
    const xmlChar *content;
    xmlEntityPtr found;
};

void matchContent(void *payload, void *data, const xmlChar *) {
    auto *search = static_cast<ContentSearch *>(data);
    auto *ent = static_cast<xmlEntityPtr>(payload);
    if (!search->found && ent && ent->content == search->content) search->found = ent;
}

// The parameter entity whose replacement text an input reads, or NULL.
xmlEntityPtr entityOfInput(xmlParserCtxtPtr ctxt, const xmlParserInput *in) {
    xmlDocPtr doc = ctxt->document;
    if (!in || in->buffer || !in->base || !doc) return nullptr;
    ContentSearch search{in->base, nullptr};
    for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset})
        if (dtd && dtd->paramEntities)
            xmlHashScan(static_cast<xmlHashTablePtr>(dtd->paramEntities), matchContent, &search);
    return search.found;
}

// Whether a parameter entity's replacement text holds text read from
// another resource: it is external, or its value as written refers to
// one that does.  Past the entity depth the answer is yes.
bool fromOtherResource(xmlParserCtxtPtr ctxt, xmlEntityPtr ent, int depth) {
    if (depth > kMaxEntityDepth) return true;
    if (ent->entityType == XML_ENT_EXTERNAL_PARAMETER) return true;
    if (ent->entityType != XML_ENT_INTERNAL_PARAMETER || !ent->orig) return false;
    for (const xmlChar *p = ent->orig; (p = xmlStrchr(p, '%')) != nullptr;) {
        const xmlChar *semi = xmlStrchr(++p, ';');
        if (!semi) break;
        xmlChar *name = xmlStrndup(p, static_cast<int>(semi - p));
        if (!name) return true;
        xmlEntityPtr sub = xmlGetParameterEntity(ctxt->document, name);
        xmlFree(name);
        if (sub && sub != ent && fromOtherResource(ctxt, sub, depth + 1)) return true;
        p = semi + 1;
    }
    return false;
}

bool hasScheme(const xmlChar *s) {
    for (const xmlChar *p = s; *p; p++) {
        if (*p == ':') return p != s;
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
              (p != s && ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.'))))
            return false;
    }
    return false;
}

}  // namespace

bool refuseForeignNetworkId(xmlParserCtxtPtr ctxt, const xmlChar *systemId) {
    if (!ctxt || !systemId) return false;
    const char *sys = reinterpret_cast<const char *>(systemId);
    bool network = io::isNetworkName(sys);
    if (!network && !hasScheme(systemId)) {
        // A relative identifier resolves against a base that may be remote.
        for (int i = 0; i < ctxt->inputCount && !network; i++)
            network = ctxt->inputStack[i] && io::isNetworkName(ctxt->inputStack[i]->filename);
        if (ctxt->document && ctxt->document->url)
            network = network || io::isNetworkName(reinterpret_cast<const char *>(ctxt->document->url));
    }
    if (!network) return false;
    xmlEntityPtr ent = entityOfInput(ctxt, ctxt->input);
    if (!ent || !fromOtherResource(ctxt, ent, 0)) return false;
    char quoted[io::kQuotedIdSize];
    __xmlIOErr(XML_DOMAIN_IO, io::kErrNetworkAttempt, io::quoteIdentifier(sys, quoted));
    return true;
}

bool countDefaultedBytes(xmlParserCtxtPtr ctxt, size_t n) {
    // The tree keeps defaults only with XML_PARSE_DEFAULT_ATTRS; other SAX
    // consumers always receive them.
    if (!(ctxt->options & XML_PARSE_DEFAULT_ATTRS) &&
        !(ctxt->saxHandler && ctxt->saxHandler->startElementNs != xmlSAX2StartElementNs))
        return false;
    ctxt->entityCopyBytes += static_cast<unsigned long>(n);
    // Below the smallest bound nothing can be rejected: skip the check.
    if (ctxt->entityCopyBytes < kMaxReplacement) return false;
    if (!entityCheck(ctxt, 0, nullptr, ctxt->entityCopyBytes)) return false;
    haltParser(ctxt);
    return true;
}

xmlEntityPtr lookupEntity(xmlParserCtxtPtr ctxt, const xmlChar *name) {
    xmlEntityPtr ent = nullptr;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (sax && sax->getEntity) ent = sax->getEntity(ctxt->userData, name);
    if (ctxt->wellFormed && !ent && (ctxt->options & XML_PARSE_OLD_SAX))
        ent = xmlGetPredefinedEntity(name);
    if (ctxt->wellFormed && !ent && ctxt->userData == ctxt) ent = xmlSAX2GetEntity(ctxt, name);
    return ent;
}

void checkEntityRef(xmlParserCtxtPtr ctxt, const xmlChar *name, xmlEntityPtr ent, bool inInput) {
    if (!ent) {
        if (ctxt->standalone == 1 || (!ctxt->hasExternalSubset && !ctxt->hasParameterEntityRefs)) {
            xmlFatalErrFormatStr(ctxt, XML_ERR_UNDECLARED_ENTITY, "Entity '%s' not defined\n", name);
        } else {
            xmlErrFormatStr(ctxt, XML_WAR_UNDECLARED_ENTITY, "Entity '%s' not defined\n", name);
            xmlSAXHandler *sax = ctxt->saxHandler;
            if (inInput && ctxt->inSubset == 0 && saxOn(ctxt) && sax->reference)
                sax->reference(ctxt->userData, name);
        }
        entityCheck(ctxt, 0, nullptr, 0);
        ctxt->valid = 0;
        return;
    }
    if (ent->entityType == XML_ENT_EXTERNAL_UNPARSED) {
        xmlFatalErrFormatStr(ctxt, XML_ERR_UNPARSED_ENTITY, "Entity reference to unparsed entity %s\n",
                             name);
    } else if (ctxt->state == XML_PARSER_ATTRIBUTE_VALUE &&
               ent->entityType == XML_ENT_EXTERNAL_PARSED) {
        xmlFatalErrFormatStr(ctxt, XML_ERR_ENTITY_IS_EXTERNAL,
                             "Attribute references external entity '%s'\n", name);
    } else if (ctxt->state == XML_PARSER_ATTRIBUTE_VALUE && ent->entityType != XML_ENT_PREDEFINED &&
               !(ent->expansionCount != 0 && (ent->expansionCount & 1) == 0) &&
               containsLt(ent->content)) {
        xmlFatalErrFormatStr(ctxt, XML_ERR_LT_IN_ATTRIBUTE,
                             "'<' in entity '%s' is not allowed in attributes values\n", name);
    } else if (ent->entityType == XML_ENT_INTERNAL_PARAMETER ||
               ent->entityType == XML_ENT_EXTERNAL_PARAMETER) {
        xmlFatalErrFormatStr(ctxt, XML_ERR_ENTITY_IS_PARAMETER,
                             "Attempt to reference the parameter entity '%s'\n", name);
    }
}

// --- content of entities as nodes -------------------------------------------------------

namespace {

// Parses text (an internal entity's replacement, or an opened external
// entity input) as content in a context of its own that shares the
// caller's dictionary, handlers, document and tables.
int parseInChildContext(xmlParserCtxtPtr ctxt, xmlParserInputPtr input, bool external,
                        xmlNodePtr *list) {
    if (list) *list = nullptr;
    xmlParserCtxtPtr c = xmlNewParserCtxt();
    if (!c) {
        xmlFreeInputStream(input);
        return XML_WAR_UNDECLARED_ENTITY;
    }
    xmlSAXHandler *ownSax = c->saxHandler;
    xmlDocPtr doc = ctxt->document;
    bool ownDoc = false;
    xmlNodePtr root = nullptr;
    unsigned long base = documentBytes(ctxt) + ctxt->entityBytes;
    int ret = 0;

    if (c->dict) xmlDictFree(c->dict);
    c->dict = ctxt->dict;
    xmlDictReference(c->dict);
    c->nameXml = xmlDictLookup(c->dict, ux("xml"), 3);
    c->nameXmlns = xmlDictLookup(c->dict, ux("xmlns"), 5);
    c->namespaceXml = xmlDictLookup(c->dict, ux("http://www.w3.org/XML/1998/namespace"), 36);
    c->saxHandler = ctxt->saxHandler;
    c->userData = ctxt->userData == ctxt ? c : ctxt->userData;
    c->sax2 = ctxt->sax2;
    c->substituteEntities = ctxt->substituteEntities;
    c->options = ctxt->options;
    c->appPrivate = ctxt->appPrivate;
    c->recovery = ctxt->recovery;
    c->keepBlanks = ctxt->keepBlanks;
    c->inputCharset = ctxt->inputCharset;
    c->loadSubsetFlags = ctxt->loadSubsetFlags | ((ctxt->validate || ctxt->substituteEntities) ? 8 : 0);
    c->attributeDefaults = ctxt->attributeDefaults;
    c->attributeTypes = ctxt->attributeTypes;
    c->dictNames = ctxt->dictNames;
    c->nextInputId = ctxt->nextInputId + 1;
    c->entityDepth = ctxt->entityDepth + 1;
    c->standalone = ctxt->standalone;
    c->hasExternalSubset = ctxt->hasExternalSubset;
    c->hasParameterEntityRefs = ctxt->hasParameterEntityRefs;
    c->recordLineNumbers = ctxt->recordLineNumbers;
    c->parsingExternal = ctxt->parsingExternal;
    // The child measures against the caller's document, not its own text.
    c->entityBytes = base;
    c->entityCopyBytes = ctxt->entityCopyBytes;
    c->entityCount = 0;
    c->validate = 0;
    c->state = XML_PARSER_CONTENT;

    input->id = c->nextInputId++;
    if (inputPush(c, input) < 0) {
        xmlFreeInputStream(input);
        ret = XML_WAR_UNDECLARED_ENTITY;
        goto done;
    }
    for (int i = 0; i + 1 < ctxt->nsCount; i += 2)
        if (nsPush(c, ctxt->nsStack[i], ctxt->nsStack[i + 1]) < 0) {
            ret = XML_ERR_NO_MEMORY;
            goto done;
        }
    if (!doc) {
        doc = xmlNewDoc(ux("1.0"));
        if (!doc) {
            xmlErrMemory(ctxt, nullptr);
            ret = XML_ERR_NO_MEMORY;
            goto done;
        }
        doc->docProperties |= 64;
        doc->dict = c->dict;
        xmlDictReference(c->dict);
        ownDoc = true;
    }
    c->document = doc;
    root = xmlNewDocNode(doc, nullptr, ux("pseudoroot"), nullptr);
    if (!root || nodePush(c, root) < 0) {
        xmlErrMemory(ctxt, nullptr);
        ret = XML_ERR_NO_MEMORY;
        goto done;
    }
    {
        CallScope scope(c);
        if (external) {
            grow(c);
            xmlParserInputPtr in = c->input;
            if (in->end - in->cur >= 4) {
                xmlCharEncoding enc = xmlDetectCharEncoding(in->cur, 4);
                if (enc != XML_CHAR_ENCODING_NONE) xmlSwitchEncoding(c, enc);
            }
            maybeTextDecl(c);
            if (doc->version && xmlStrEqual(doc->version, ux("1.0")) && c->input->version &&
                !xmlStrEqual(c->input->version, ux("1.0")))
                xmlFatalErrText(c, XML_ERR_VERSION_MISMATCH,
                                "Version mismatch between document and entity\n");
        }
        parseContentInternal(c);
        if (!isEof(c) && c->input && CUR(c) != 0) {
            if (CUR(c) == '<' && NXT(c, 1) == '/')
                xmlFatalErrCode(c, XML_ERR_NOT_WELL_BALANCED, nullptr);
            else
                xmlFatalErrCode(c, XML_ERR_EXTRA_CONTENT, nullptr);
        }
        if (c->currentNode != root && c->wellFormed)
            xmlFatalErrCode(c, XML_ERR_NOT_WELL_BALANCED, nullptr);
    }
    if (c->wellFormed) {
        if (list && root->children) {
            *list = root->children;
            for (xmlNodePtr n = root->children; n; n = n->next) n->parent = nullptr;
            root->children = root->last = nullptr;
        }
        ret = 0;
    } else {
        ret = c->lastErrorCode ? c->lastErrorCode : 1;
    }

done:
    // What the child counted and read is the caller's.
    ctxt->entityCount += c->entityCount;
    if (c->entityBytes > base) ctxt->entityBytes += c->entityBytes - base;
    ctxt->entityCopyBytes = c->entityCopyBytes;
    if (c->lastError.code != 0 && !c->wellFormed) {
        xmlCopyError(&c->lastError, &ctxt->lastError);
        if (ctxt->lastErrorCode == 0 || ret == XML_ERR_ENTITY_LOOP) ctxt->lastErrorCode = ret;
    }
    if (ret == XML_ERR_NO_MEMORY) {
        ctxt->lastErrorCode = XML_ERR_NO_MEMORY;
        haltParser(ctxt);
    }
    if (root) {
        xmlUnlinkNode(root);
        xmlFreeNode(root);
    }
    c->saxHandler = ownSax;
    c->attributeDefaults = nullptr;
    c->attributeTypes = nullptr;
    c->document = nullptr;
    xmlFreeParserCtxt(c);
    if (ownDoc) xmlFreeDoc(doc);
    return ret;
}

}  // namespace

namespace {

// Replacement text is already past line-end handling: a carriage return in
// it came from a character reference and is data.  The content parse reads
// its input as it reads a document, so each carriage return of character
// data goes back to being the reference it was (markup, comments, PIs and
// CDATA sections are left as they are).  NULL when there is none, or on
// allocation failure (*failed).
xmlChar *protectCarriageReturns(const xmlChar *text, int len, bool *failed) {
    *failed = false;
    if (!std::memchr(text, '\r', static_cast<size_t>(len))) return nullptr;
    ByteBuf out(static_cast<size_t>(len) + 16);
    auto skipTo = [&](const xmlChar *p, const char *end) {
        const xmlChar *q = ux(std::strstr(cs(p), end));
        return q ? q + std::strlen(end) : text + len;
    };
    const xmlChar *p = text, *stop = text + len;
    while (p < stop) {
        const xmlChar *from = p;
        if (*p == '\r') {
            if (!out.add(ux("&#13;"), 5)) break;
            p++;
            continue;
        }
        if (*p != '<') {
            while (p < stop && *p != '\r' && *p != '<') p++;
        } else if (std::strncmp(cs(p), "<!--", 4) == 0) {
            p = skipTo(p + 4, "-->");
        } else if (std::strncmp(cs(p), "<![CDATA[", 9) == 0) {
            p = skipTo(p + 9, "]]>");
        } else if (p[1] == '?') {
            p = skipTo(p + 2, "?>");
        } else {
            // A tag, whose quoted values may hold '>'.
            xmlChar quote = 0;
            for (p++; p < stop && (quote || *p != '>'); p++)
                if (quote ? *p == quote : (*p == '"' || *p == '\''))
                    quote = quote ? 0 : *p;
            if (p < stop) p++;
        }
        if (!out.add(from, static_cast<size_t>(p - from))) break;
    }
    if (p < stop) {
        *failed = true;
        return nullptr;
    }
    return out.detach();
}

}  // namespace

int parseEntityContent(xmlParserCtxtPtr ctxt, xmlEntityPtr ent, xmlNodePtr *list) {
    if (list) *list = nullptr;
    if (ent->entityType == XML_ENT_INTERNAL_GENERAL) {
        if (ctxt->entityDepth > maxEntityDepth(ctxt)) return XML_ERR_ENTITY_LOOP;
        if (!ent->content) return 0;
        bool failed = false;
        Owned<xmlChar> text(protectCarriageReturns(ent->content, ent->length, &failed));
        if (failed) {
            xmlErrMemory(ctxt, nullptr);
            return XML_ERR_NO_MEMORY;
        }
        xmlParserInputPtr in = xmlNewStringInputStream(ctxt, text ? text.get() : ent->content);
        if (!in) return XML_WAR_UNDECLARED_ENTITY;
        return parseInChildContext(ctxt, in, false, list);
    }
    // External parsed entity.
    if (ctxt->entityDepth > maxEntityDepth(ctxt)) return XML_ERR_ENTITY_LOOP;
    if (!ctxt->document || (!ent->URI && !ent->systemId && !ent->publicId)) return 1;
    const char *url = cs(ent->URI ? ent->URI : ent->systemId);
    xmlParserInputPtr in = xmlLoadExternalEntity(url, cs(ent->publicId), ctxt);
    if (!in) return XML_WAR_UNDECLARED_ENTITY;
    return parseInChildContext(ctxt, in, true, list);
}


namespace {

// The declaration of the element being built while validating, for the
// checks of references that the finished tree cannot show (a reference
// that expanded to nothing, a character reference that became blank text).
const xmlElement *openElementDecl(xmlParserCtxtPtr ctxt) {
    if (!ctxt->validate || !ctxt->wellFormed || !ctxt->document) return nullptr;
    xmlNodePtr n = ctxt->currentNode;
    if (!n || n->type != XML_ELEMENT_NODE) return nullptr;
    xmlDtdPtr subsets[2] = {ctxt->document->intSubset, ctxt->document->extSubset};
    if (n->ns && n->ns->prefix)
        for (xmlDtdPtr dtd : subsets)
            if (const xmlElement *d = dtd ? xmlGetDtdQElementDesc(dtd, n->name, n->ns->prefix) : nullptr)
                return d;
    for (xmlDtdPtr dtd : subsets)
        if (const xmlElement *d = dtd ? xmlGetDtdElementDesc(dtd, n->name) : nullptr) return d;
    return nullptr;
}

// Whether replacement text holds a character reference to a blank.
bool holdsBlankCharRef(const xmlChar *s) {
    for (const xmlChar *p = s; p && (p = ux(std::strstr(cs(p), "&#"))); p += 2) {
        const xmlChar *q = p + 2;
        bool hex = *q == 'x';
        if (hex) q++;
        uint32_t v = 0;
        for (; *q && *q != ';' && v <= 0x20; q++) {
            int d = charRefDigit(*q, hex);
            if (d < 0) break;
            v = charRefAccumulate(v, d, hex);
        }
        if (*q == ';' && isBlankByte(v)) return true;
    }
    return false;
}

// Element content admits blanks only as literal white space: one written
// as a character reference is text.
void checkBlankRefInElementContent(xmlParserCtxtPtr ctxt) {
    const xmlElement *decl = openElementDecl(ctxt);
    if (decl && decl->contentType == XML_DECL_CHILDREN)
        xmlValidityErr(ctxt, XML_VALID_ERR_CONTENT, "Element %s content does not follow the DTD, Text not allowed\n",
                       ctxt->currentNode->name, nullptr, XML_DOMAIN_VALID);
}

}  // namespace

}  // namespace ostrel

using namespace ostrel;

extern "C" {

xmlChar *xmlStringLenDecodeEntities(xmlParserCtxtPtr ctxt, const xmlChar *str, int len, int what,
                                    xmlChar end, xmlChar end2, xmlChar end3) {
    if (!ctxt || !str || len < 0) return nullptr;
    if (ctxt->entityDepth > maxEntityDepth(ctxt)) {
        xmlFatalErrCode(ctxt, XML_ERR_ENTITY_LOOP, nullptr);
        return nullptr;
    }
    Decoder d{ctxt, what, ByteBuf(300), static_cast<size_t>(maxEntityValue(ctxt))};
    if (!d.run(str, str + len, end, end2, end3, 0)) return nullptr;
    if (!d.buf.data() && !d.buf.reserve(0)) {
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    return d.buf.detach();
}

xmlChar *xmlStringDecodeEntities(xmlParserCtxtPtr ctxt, const xmlChar *str, int what, xmlChar end,
                                 xmlChar end2, xmlChar end3) {
    if (!ctxt || !str) return nullptr;
    return xmlStringLenDecodeEntities(ctxt, str, xmlStrlen(str), what, end, end2, end3);
}

xmlEntityPtr xmlParseEntityRef(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input) return nullptr;
    grow(ctxt);
    if (isEof(ctxt) || CUR(ctxt) != '&') return nullptr;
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
    if (!(ctxt->options & XML_PARSE_OLD_SAX)) {
        if (xmlEntityPtr ent = xmlGetPredefinedEntity(name)) return ent;
    }
    if (countRefs(ctxt, 1)) return nullptr;
    xmlEntityPtr ent = lookupEntity(ctxt, name);
    if (isEof(ctxt)) return nullptr;
    checkEntityRef(ctxt, name, ent, true);
    if (ent && ctxt->state == XML_PARSER_ATTRIBUTE_VALUE && ctxt->substituteEntities &&
        ent->entityType == XML_ENT_INTERNAL_GENERAL) {
        // The attribute value copies the entity's text again on each use.
        ctxt->entityCopyBytes += static_cast<unsigned long>(ent->length);
        if (entityCheck(ctxt, 0, ent, 0) || entityCheck(ctxt, 0, nullptr, ctxt->entityCopyBytes)) {
            haltParser(ctxt);
            return nullptr;
        }
    }
    return ent;
}

namespace {

// Marks every element of a node list that has no children with the text
// reader's empty-element bit (extra & 1).
void markChildless(xmlNodePtr list) {
    xmlNodePtr n = list;
    while (n) {
        if (n->type == XML_ELEMENT_NODE && !n->children) n->extra |= 1;
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        while (n && !n->next && n->parent && n->parent != list->parent) n = n->parent;
        n = n ? n->next : nullptr;
    }
}

}  // namespace

void xmlParseReference(xmlParserCtxtPtr ctxt) {
    if (!ctxt || !ctxt->input || CUR(ctxt) != '&') return;
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (NXT(ctxt, 1) == '#') {
        bool hex = NXT(ctxt, 2) == 'x';
        int value = xmlParseCharRef(ctxt);
        if (value == 0) return;
        if (value >= 0 && isBlankByte(static_cast<unsigned>(value)) && ctxt->validate) checkBlankRefInElementContent(ctxt);
        if (ctxt->inputCharset == 10 && value > 255) {
            char name[16];
            std::snprintf(name, sizeof name, hex ? "#x%X" : "#%d", value);
            if (saxOn(ctxt) && sax->reference) sax->reference(ctxt->userData, ux(name));
            return;
        }
        xmlChar out[5];
        int n;
        if (ctxt->inputCharset == 10) {
            out[0] = static_cast<xmlChar>(value);
            n = 1;
        } else {
            n = xmlCopyCharMultiByte(out, value);
        }
        out[n] = 0;
        if (saxOn(ctxt) && sax->characters) sax->characters(ctxt->userData, out, n);
        return;
    }
    xmlEntityPtr ent = xmlParseEntityRef(ctxt);
    if (!ent || !ctxt->wellFormed) return;
    if (ent->entityType == XML_ENT_PREDEFINED || !ent->name) {
        if (saxOn(ctxt) && sax->characters && ent->content)
            sax->characters(ctxt->userData, ent->content, ent->length);
        return;
    }
    if (ctxt->validate && holdsBlankCharRef(ent->content)) checkBlankRefInElementContent(ctxt);
    int w = ent->expansionCount;
    bool subst = ctxt->substituteEntities != 0;
    bool external = ent->entityType == XML_ENT_EXTERNAL_PARSED;
    bool loads = !external || (ctxt->options & (XML_PARSE_SUBST_ENTITIES | XML_PARSE_VALIDATE));
    if ((w == 0 || (subst && !ent->children)) && loads) {
        if (w != 0) {
            // Substituted again: the bytes are copied once more.
            if (countRefs(ctxt, static_cast<unsigned long>(w / 2))) return;
            ctxt->entityCopyBytes += static_cast<unsigned long>(ent->length) + 5;
            if (entityCheck(ctxt, 0, nullptr, ctxt->entityCopyBytes)) {
                haltParser(ctxt);
                return;
            }
        }
        unsigned long before = ctxt->entityCount;
        xmlNodePtr list = nullptr;
        int r;
        if (ent->entityType == XML_ENT_INTERNAL_GENERAL || external) {
            r = parseEntityContent(ctxt, ent, &list);
        } else {
            xmlErrFormatStr(ctxt, XML_ERR_INTERNAL_ERROR, "invalid entity type found\n", nullptr);
            r = XML_ERR_INTERNAL_ERROR;
        }
        if (w == 0)
            ent->expansionCount = expansionWord(ctxt->entityCount - before, containsLt(ent->content));
        if (r == XML_ERR_ENTITY_LOOP) {
            xmlFatalErrCode(ctxt, XML_ERR_ENTITY_LOOP, nullptr);
            haltParser(ctxt);
            xmlFreeNodeList(list);
            return;
        }
        if (entityCheck(ctxt, 0, ent, 0)) {
            haltParser(ctxt);
            xmlFreeNodeList(list);
            return;
        }
        if (r == 0 && list) {
            xmlNodePtr parent = ctxt->currentNode;
            if (subst && parent) {
                // The text reader tells empty elements by a mark in
                // extra: an element of replacement text without children
                // was written without content.
                if (ctxt->parseMode == kParseModeReader) markChildless(list);
                ctxt->entityCopyBytes += static_cast<unsigned long>(ent->length) + 5;
                if (entityCheck(ctxt, 0, nullptr, ctxt->entityCopyBytes)) {
                    haltParser(ctxt);
                    xmlFreeNodeList(list);
                    return;
                }
                if (!xmlAddChildList(parent, list)) {
                    // Refused links leave the list whole and ours.
                    xmlFreeNodeList(list);
                    xmlErrMemory(ctxt, nullptr);
                    return;
                }
                ctxt->textLength = 0;
                ctxt->textCapacity = 0;
            } else if (!ent->children && !subst) {
                // The first expansion stays with the entity for later readers.
                ent->children = list;
                ent->owner = 1;
                xmlNodePtr last = list;
                for (xmlNodePtr n = list; n; n = n->next) {
                    n->parent = reinterpret_cast<xmlNodePtr>(ent);
                    last = n;
                }
                ent->last = last;
            } else {
                xmlFreeNodeList(list);
            }
        } else if (r != 0 && r != XML_WAR_UNDECLARED_ENTITY) {
            xmlFreeNodeList(list);
            xmlFatalErrFormatStr(ctxt, XML_ERR_UNDECLARED_ENTITY, "Entity '%s' failed to parse\n",
                                 ent->name);
            xmlFree(ent->content);
            ent->content = nullptr;
            ent->length = 0;
            entityCheck(ctxt, 0, ent, 0);
        } else {
            xmlFreeNodeList(list);
        }
        if (ent->expansionCount == 0) ent->expansionCount = 2;
    } else if (w != 0) {
        if (countRefs(ctxt, static_cast<unsigned long>(w / 2))) return;
        if (!ent->children && loads && ent->content && !(saxOn(ctxt) && sax->reference)) {
            // Events only, for a consumer that builds no tree: the replayed
            // bytes count like copied ones.
            ctxt->entityCopyBytes += static_cast<unsigned long>(ent->length);
            if (entityCheck(ctxt, 0, nullptr, ctxt->entityCopyBytes)) {
                haltParser(ctxt);
                return;
            }
            int r = parseEntityContent(ctxt, ent, nullptr);
            if (r == XML_ERR_ENTITY_LOOP) {
                xmlFatalErrCode(ctxt, XML_ERR_ENTITY_LOOP, nullptr);
                haltParser(ctxt);
                return;
            }
        }
    }
    if (isEof(ctxt)) return;
    if (!subst && saxOn(ctxt) && sax->reference) sax->reference(ctxt->userData, ent->name);
    // A reference is content of its own, even when it expanded to nothing.
    if (ctxt->validate && ctxt->currentNode && !ctxt->currentNode->children) {
        const xmlElement *decl = openElementDecl(ctxt);
        if (decl && decl->contentType == XML_DECL_EMPTY)
            xmlValidityErr(ctxt, XML_VALID_ERR_NOT_EMPTY, "Element %s was declared EMPTY this one has content\n",
                           ctxt->currentNode->name, nullptr, XML_DOMAIN_VALID);
    }
}

int xmlParseCtxtExternalEntity(xmlParserCtxtPtr ctx, const xmlChar *URL, const xmlChar *ID,
                               xmlNodePtr *lst) {
    if (lst) *lst = nullptr;
    if (!ctx) return -1;
    if (ctx->entityDepth + 1 > maxEntityDepth(ctx)) return XML_ERR_ENTITY_LOOP;
    if (!ctx->document || (!URL && !ID)) return 1;
    detectSax2(ctx);  // as a parse of ctx would, if none has run yet
    xmlParserInputPtr in = xmlLoadExternalEntity(cs(URL), cs(ID), ctx);
    if (!in) return XML_WAR_UNDECLARED_ENTITY;
    return parseInChildContext(ctx, in, true, lst);
}

int xmlParseExternalEntity(xmlDocPtr doc, xmlSAXHandlerPtr sax, void *user_data, int depth,
                           const xmlChar *URL, const xmlChar *ID, xmlNodePtr *lst) {
    if (lst) *lst = nullptr;
    if (depth > kMaxEntityDepth) return XML_ERR_ENTITY_LOOP;
    if (!doc || (!URL && !ID)) return 1;
    // A caller context of our own: the document's dictionary, the given
    // handlers and user data, no validation and no subset loading.
    xmlParserCtxtPtr c = xmlNewParserCtxt();
    if (!c) return XML_WAR_UNDECLARED_ENTITY;
    // Names come from the document's dictionary, or are copies when the
    // document has none.
    if (doc->dict && doc->dict != c->dict) {
        xmlDictFree(c->dict);
        c->dict = doc->dict;
        xmlDictReference(c->dict);
    }
    c->dictNames = doc->dict ? 1 : 0;
    if (sax) {
        // A version 1 table has only the slots up to `initialized`.
        size_t size = sax->initialized == XML_SAX2_MAGIC ? sizeof(xmlSAXHandler) : sizeof(xmlSAXHandlerV1);
        std::memcpy(c->saxHandler, sax, size);
        if (size < sizeof(xmlSAXHandler)) {
            c->saxHandler->startElementNs = nullptr;
            c->saxHandler->endElementNs = nullptr;
            c->saxHandler->structuredError = nullptr;
        }
    }
    detectSax2(c);
    if (user_data) c->userData = user_data;
    c->document = doc;
    c->entityDepth = depth - 1;  // the entity's own context is one deeper
    c->validate = 0;
    c->loadSubsetFlags = 0;
    c->parsingExternal = 2;
    int ret;
    if (xmlParserInputPtr in = xmlLoadExternalEntity(cs(URL), cs(ID), c))
        ret = parseInChildContext(c, in, true, lst);
    else
        ret = XML_WAR_UNDECLARED_ENTITY;
    c->document = nullptr;
    xmlFreeParserCtxt(c);
    return ret;
}


}  // extern "C"
