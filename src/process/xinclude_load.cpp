// XInclude loading: parsing and processing included documents, applying
// XPointer fragments, copying the selection into the including document
// with its entities and xml:base, and reading included text.
#include "process/xinclude.hpp"

#include <ostrel/encoding.h>
#include <ostrel/entities.h>
#include <ostrel/error.h>
#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/uri.h>
#include <ostrel/xpath.h>
#include <ostrel/xpointer.h>

#include <cstring>
#include <string_view>

#include "core/error.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"
#include "text/utf8.hpp"
#include "text/xstr.hpp"

using namespace ostrel;
using namespace ostrel::xinclude;

namespace {

using ostrel::cs;
using ostrel::ux;

// ---- building the material --------------------------------------------------------

// A chain of unlinked nodes (linked through next and prev only), with the
// node each top-level copy was made from.
struct Chain {
    // Both are null for an empty chain, and append and release change them together.
    xmlNodePtr first = nullptr, last = nullptr;
    // Runs parallel to the chain: entry i is the source node of the i-th top-level copy.
    // fixBaseAndLang relies on this pairing to find the base and language a copy had at its
    // origin.
    Vec<xmlNodePtr> origins;
    // The origin is recorded before n is linked, so a failed push leaves the chain as it was and n
    // still belongs to the caller.
    bool append(xmlNodePtr n, xmlNodePtr origin) {
        if (!origins.push(origin)) return false;
        n->prev = last;
        n->next = nullptr;
        if (last) last->next = n;
        else first = n;
        last = n;
        return true;
    }
    void release() {
        freeChain(first);
        first = last = nullptr;
    }
};

// Node types that cannot stand as included content. loadDocument reports them when an XPointer
// selects them, and copySet then passes over them.
bool skippedType(xmlElementType t) {
    switch (t) {
        case XML_DOCUMENT_TYPE_NODE:
        case XML_DOCUMENT_FRAG_NODE:
        case XML_NOTATION_NODE:
        case XML_DTD_NODE:
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
            return true;
        default:
            return false;
    }
}

// The size is charged before anything is copied, so a refused copy costs no allocation. charge has
// already reported the refusal, hence the plain return.
bool copyInto(Ctxt *c, Chain &out, xmlNodePtr n) {
    if (!charge(c, sizeOf(n))) return false;
    xmlNodePtr k = xmlDocCopyNode(n, c->pub.doc, 1);
    // A copy that could not be appended is in no chain yet, so releasing the chain would miss it
    // and it is freed here.
    if (!k || !out.append(k, n)) {
        if (k) xmlFreeNode(k);
        memoryError(c, "processing doc");
        return false;
    }
    return true;
}

// Copies of a document's children (its DTD left out), or of one node.
bool copyNode(Ctxt *c, Chain &out, xmlNodePtr n) {
    // Nothing to copy counts as success, so callers need no test of their own.
    if (!n || n->type == XML_DTD_NODE) return true;
    // A document node is opened up and its children become separate top-level copies, each charged
    // and paired with its own origin. If one fails, the earlier copies stay in out for
    // loadDocument to release.
    if (n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE) {
        for (xmlNodePtr k = n->children; k; k = k->next)
            if (k->type != XML_DTD_NODE && !copyInto(c, out, k)) return false;
        return true;
    }
    return copyInto(c, out, n);
}

// The types that carry on a run of included siblings in copySet. Both XInclude marker types fall
// to the default, so a run ends at the next marker.
bool contentType(xmlElementType t) {
    switch (t) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            return true;
        default:
            return false;
    }
}

// Copies in the order of the set, each node with its whole subtree. A null set gives an empty
// chain and success. Attributes, namespaces and skipped types are dropped silently, since
// loadDocument has reported them by then.
bool copySet(Ctxt *c, Chain &out, xmlNodeSetPtr set) {
    for (int i = 0; set && i < set->nodeCount; ++i) {
        xmlNodePtr n = set->nodes[i];
        if (!n || n->type == XML_ATTRIBUTE_NODE || n->type == XML_NAMESPACE_DECL ||
            skippedType(n->type))
            continue;
        // A start marker has no content of its own: what it brought in follows it as siblings. For
        // the siblings start, para, text, end, the loop copies para and text and stops at end.
        if (n->type == XML_XINCLUDE_START) {
            // An earlier inclusion selected as a whole: what it brought in.
            for (xmlNodePtr k = n->next; k && contentType(k->type); k = k->next)
                if (!copyInto(c, out, k)) return false;
            continue;
        }
        if (n->type == XML_XINCLUDE_END) continue;
        if (!copyNode(c, out, n)) return false;
    }
    return true;
}

// ---- entities ---------------------------------------------------------------------

struct MergeState {
    Ctxt *c;
    xmlDocPtr target;
};

// Two missing strings do not count as equal. Without that, two documents that both lack an
// external identifier would seem to share one external subset in mergeEntities.
bool sameText(const xmlChar *a, const xmlChar *b) { return a && b && xmlStrEqual(a, b); }

// Hash scan callback: payload is an entity of the loaded document, data the MergeState. Only
// general entities are merged, and a definition already in the target is never replaced.
void mergeEntity(void *payload, void *data, const xmlChar *) {
    auto *ent = static_cast<xmlEntityPtr>(payload);
    auto *st = static_cast<MergeState *>(data);
    if (!ent) return;
    switch (ent->entityType) {
        case XML_ENT_INTERNAL_PARAMETER:
        case XML_ENT_EXTERNAL_PARAMETER:
        case XML_ENT_PREDEFINED:
            return;
        default:
            break;
    }
    if (xmlEntityPtr prev = xmlGetDocEntity(st->target, ent->name)) {
        if (prev->entityType == XML_ENT_PREDEFINED) return;
        bool same = prev->entityType == ent->entityType;
        // Definitions are compared by the first identifier that both have: system, then public,
        // then the content. With system identifiers "a.gif" and "b.gif" they differ, whatever the
        // public identifiers say.
        if (same) {
            if (prev->systemId && ent->systemId) same = xmlStrEqual(prev->systemId, ent->systemId);
            else if (prev->publicId && ent->publicId) same = xmlStrEqual(prev->publicId, ent->publicId);
            else same = sameText(prev->content, ent->content);
        }
        // Only a conflict between unparsed entities is reported. For other types the target's
        // definition stands without a message.
        if (!same && ent->entityType == XML_ENT_EXTERNAL_UNPARSED)
            error(st->c, reinterpret_cast<xmlNodePtr>(ent), XML_XINCLUDE_ENTITY_DEF_MISMATCH,
                  "mismatch in redefinition of entity %s\n", ent->name);
        return;
    }
    xmlEntityPtr added = xmlAddDocEntity(st->target, ent->name, ent->entityType, ent->publicId,
                                         ent->systemId, ent->content);
    if (!added) {
        memoryError(st->c, "processing doc");
        return;
    }
    // xmlAddDocEntity is not given the resolved URI, so it is carried over separately, as a copy,
    // because the source entity goes away with its document.
    if (ent->URI && !added->URI) {
        added->URI = dupStr(ent->URI);
        if (!added->URI) memoryError(st->c, "processing doc");
    }
}

void mergeEntities(Ctxt *c, xmlDocPtr source) {
    xmlDocPtr target = c->pub.doc;
    // Nothing is merged when the source has no internal subset record, or when it is the including
    // document itself.
    if (!source->intSubset || source == target) return;
    // Entities need a subset to live in, so a target without one gets an empty one named after its
    // root element. A target without a root is left alone.
    if (!target->intSubset) {
        xmlNodePtr root = xmlDocGetRootElement(target);
        if (!root) return;
        if (!xmlCreateIntSubset(target, root->name, nullptr, nullptr)) {
            memoryError(c, "processing doc");
            return;
        }
    }
    MergeState st{c, target};
    // The internal subset goes first: mergeEntity keeps the first definition it meets, so internal
    // declarations win over external ones, as XML requires.
    if (source->intSubset->entities)
        xmlHashScan(static_cast<xmlHashTablePtr>(source->intSubset->entities), mergeEntity, &st);
    xmlDtdPtr ext = source->extSubset;
    if (!ext || !ext->entities) return;
    xmlDtdPtr ti = target->intSubset, si = source->intSubset;
    // When both documents name the same external subset, say system identifier "book.dtd", its
    // entities are not merged again. A subset just created above has no identifiers, so it never
    // matches and the scan takes place.
    bool sameSubset = sameText(ti->externalId, si->externalId) || sameText(ti->systemId, si->systemId);
    if (!sameSubset) xmlHashScan(static_cast<xmlHashTablePtr>(ext->entities), mergeEntity, &st);
}

// ---- parsing an included document ----------------------------------------------------

xmlDocPtr parseDocument(Ctxt *c, const xmlChar *url, bool forFragment) {
    xmlParserCtxtPtr pc = xmlNewParserCtxt();
    if (!pc) {
        memoryError(c, "cannot allocate parser context");
        return nullptr;
    }
    // Covers every return below. The finished document has to be detached from the context before
    // this runs.
    ScopeGuard freeCtxt([&] { xmlFreeParserCtxt(pc); });
    pc->appPrivate = c->pub.appPrivate;
    // The DTD is always loaded, but entities are substituted only for a fragment. The same URL can
    // therefore give two different trees, which is why sourceDocument adds "f" to the key.
    xmlCtxtUseOptions(pc, c->pub.parseFlags | XML_PARSE_LOAD_DTD |
                              (forFragment ? XML_PARSE_SUBST_ENTITIES : 0));
    // Names of the loaded document go into the including one's dictionary.
    if (xmlDictPtr dict = c->pub.doc->dict) {
        // The swap comes before any input is loaded, so that names are interned in the shared
        // dictionary from the start. The extra reference is the parser context's own, given up
        // when that context is freed.
        if (pc->dict) xmlDictFree(pc->dict);
        xmlDictReference(dict);
        pc->dict = dict;
    }
    // A bare "-" conventionally stands for standard input, while "./-" names a file.
    const char *name = std::strcmp(cs(url), "-") == 0 ? "./-" : cs(url);
    xmlParserInputPtr in = xmlLoadExternalEntity(name, nullptr, pc);
    if (!in) return nullptr;
    // An input that could not be pushed does not belong to the parser context yet, so it is freed
    // here.
    if (inputPush(pc, in) < 0) {
        xmlFreeInputStream(in);
        return nullptr;
    }
    if (!pc->baseDirectory) pc->baseDirectory = xmlParserGetDirectory(name);
    pc->loadSubsetFlags |= 2;  // detect IDs, so XPointer shorthands find them
    xmlParseDocument(pc);
    xmlDocPtr doc = pc->document;
    // Detaching the tree passes its ownership to this function and, through the return value, to
    // the caller.
    pc->document = nullptr;
    // A partial tree from a document that is not well-formed is thrown away, so the inclusion
    // fails as a whole and the fallback can be tried.
    if (doc && !pc->wellFormed) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return doc;
}

void freeCachedDoc(void *payload, const xmlChar *) { xmlFreeDoc(static_cast<xmlDocPtr>(payload)); }

// The processed document behind url: from this context's cache, or parsed,
// given the including document's entities and processed by a nested
// context.  NULL on failure.
xmlDocPtr sourceDocument(Ctxt *c, const xmlChar *url, bool forFragment) {
    // The lookup and the insertion must use the same pair of keys, or a tree with substituted
    // entities could be served where references are expected.
    const xmlChar *key2 = forFragment ? ux("f") : nullptr;
    if (c->docs)
        if (void *hit = xmlHashLookup2(c->docs, url, key2)) return static_cast<xmlDocPtr>(hit);
    xmlDocPtr doc = parseDocument(c, url, forFragment);
    if (!doc) return nullptr;
    // Only a real parse raises the allowance. A document of size 500 adds 5000, while a later
    // cache hit adds nothing and its copies draw on what is left.
    allow(c, sizeOf(reinterpret_cast<xmlNodePtr>(doc)));
    if (!c->docs) c->docs = xmlHashCreate(0);
    // From here the cache owns the document, and callers only borrow it. If the entry cannot be
    // made, nobody else would free the document.
    if (!c->docs || xmlHashAddEntry2(c->docs, url, key2, doc) < 0) {
        xmlFreeDoc(doc);
        memoryError(c, "processing doc");
        return nullptr;
    }
    // Done before loadDocument copies anything, so that entity references copied across have their
    // definitions in the including document.
    mergeEntities(c, doc);
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
        // The document's own includes are expanded once here, and every later copy from the cache
        // has them resolved. If no nested context can be made, which newNested has reported, the
        // document is still returned, with its includes untouched.
        if (Ctxt *n = newNested(c, doc)) {
            processSubtree(n, root, false);
            finishNested(c, n);
        }
    }
    return doc;
}

// ---- xml:base ------------------------------------------------------------------

// The included elements keep the base URI and language they had where
// they came from: an xml:base (relative to the base where they land, when
// that is in another directory) and an xml:lang where the languages differ.
void fixBaseAndLang(Ctxt *c, xmlXIncludeRefPtr ref, xmlDocPtr source, const xmlChar *url,
                    Chain &material, bool fixBase) {
    // An include element directly under the document has no parent element. The base then comes
    // from the document's URL, and the language counts as none.
    xmlNodePtr at = ref->element->parent;
    if (at && at->type != XML_ELEMENT_NODE) at = nullptr;
    Owned<xmlChar> targetBase(at ? xmlNodeGetBase(c->pub.doc, at) : dupStr(c->pub.doc->url));
    Owned<xmlChar> targetLang(at ? xmlNodeGetLang(at) : nullptr);
    // i advances for every node of the chain, including the non-elements skipped below, and so
    // stays in step with origins.
    size_t i = 0;
    for (xmlNodePtr n = material.first; n; n = n->next, ++i) {
        if (n->type != XML_ELEMENT_NODE) continue;
        xmlNodePtr origin = i < material.origins.size() ? material.origins[i] : nullptr;
        if (!xmlHasNsProp(n, ux("lang"), XML_XML_NAMESPACE)) {
            Owned<xmlChar> lang(origin ? xmlNodeGetLang(origin) : nullptr);
            // No language is compared as the empty string. An origin in "en" landing where none is
            // set gets xml:lang "en", and an origin without one landing inside "fr" gets an empty
            // xml:lang, which stops it from inheriting "fr".
            const xmlChar *l = lang ? lang.get() : ux("");
            const xmlChar *t = targetLang ? targetLang.get() : ux("");
            if (!xmlStrEqual(l, t)) xmlNodeSetLang(n, l);
        }
        if (!fixBase) continue;
        Owned<xmlChar> srcBase(origin ? xmlNodeGetBase(source, origin) : nullptr);
        const xmlChar *from = srcBase ? srcBase.get() : url;
        if (!from || !from[0]) continue;  // a document without URL: nothing to keep
        // From "docs/ch/a.xml" to "docs/main.xml" gives "ch/a.xml", which has a slash and is set
        // as xml:base. From "docs/a.xml" it gives just "a.xml", and no attribute is added. A colon
        // marks a result that is still absolute.
        Owned<xmlChar> rel(xmlBuildRelativeURI(from, targetBase.get()));
        if (!rel) {
            error(c, ref->element, XML_XINCLUDE_HREF_URI, "trying to build relative URI from %s\n",
                  from);
            return;
        }
        // The same directory: nothing to say.
        if (!std::strchr(cs(rel.get()), '/') && !std::strchr(cs(rel.get()), ':')) continue;
        xmlNodeSetBase(n, rel.get());
    }
}

// ---- text -----------------------------------------------------------------------

// Length of the XML character at s (n bytes available), 0 when there is
// none: invalid UTF-8, a sequence cut short, or a character XML forbids.
size_t xmlCharAt(const xmlChar *s, size_t n) {
    // Reads s[0] unconditionally, so n must be at least 1.
    unsigned c = s[0];
    if (c < 0x80) return isCharCp(c) ? 1 : 0;
    return static_cast<size_t>(utf8CharLen<false>(s, s + n));
}

bool allXmlChars(const xmlChar *s, size_t n) {
    size_t i = 0;
    while (i < n) {
        // ASCII runs are the common case.
        while (i < n && s[i] >= 0x20 && s[i] < 0x80) ++i;
        // The run above stops at the end, at a control character or at a byte of 0x80 and up. In
        // "a", tab, "b" the tab is checked by itself and the run then resumes at "b". Empty input
        // is valid.
        if (i == n) break;
        size_t k = xmlCharAt(s + i, n - i);
        if (!k) return false;
        i += k;
    }
    return true;
}

// Stores a decoded text in the parallel arrays textContents and textUrls and indexes it in the
// hash. Failure is not reported here; loadText does that.
bool addText(Ctxt *c, const xmlChar *url, const xmlChar *encoding, const xmlChar *content,
             size_t len) {
    xmlXIncludeCtxt &p = c->pub;
    if (p.textCount == p.textCapacity) {
        int cap = p.textCapacity ? p.textCapacity * 2 : 4;
        void *a = xmlRealloc(p.textContents, static_cast<size_t>(cap) * sizeof(xmlChar *));
        // Each array is stored as soon as it has grown, since the old pointer is dead by then, but
        // the capacity changes only after both have. If the second step fails, the first array is
        // merely larger than recorded.
        if (!a) return false;
        p.textContents = static_cast<xmlChar **>(a);
        void *b = xmlRealloc(p.textUrls, static_cast<size_t>(cap) * sizeof(xmlChar *));
        if (!b) return false;
        p.textUrls = static_cast<xmlChar **>(b);
        p.textCapacity = cap;
    }
    if (!c->texts && !(c->texts = xmlHashCreate(0))) return false;
    Owned<xmlChar> body(dupBytes(content, len)), key(dupStr(url));
    if (!body || !key) return false;
    // The index is stored plus one, because a payload of 0 would be a null pointer and look like a
    // miss. The first text is stored as 1, and loadText turns it back into 0.
    auto index = reinterpret_cast<void *>(static_cast<intptr_t>(p.textCount) + 1);
    if (xmlHashAddEntry2(c->texts, url, encoding, index) < 0) return false;
    // Ownership moves to the arrays only once the hash entry exists. On the failures above, the
    // local owners free both copies and textCount is unchanged.
    p.textContents[p.textCount] = body.release();
    p.textUrls[p.textCount] = key.release();
    ++p.textCount;
    return true;
}

// Only s is folded to lower case, so tail must be given in lower case: "DOC.XML" ends with ".xml".
bool endsWithNoCase(const char *s, const char *tail) {
    size_t n = std::strlen(s), m = std::strlen(tail);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i) {
        char a = s[n - m + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != tail[i]) return false;
    }
    return true;
}

// The encoding of text included without an encoding attribute, or NULL
// for UTF-8: a byte order mark says it; an XML resource (by its name) is
// read by the XML rules, from its first bytes and its declaration.
const char *detectEncoding(const xmlChar *url, const xmlChar *b, size_t n, char (&declared)[64]) {
    // A byte order mark counts for any resource. The tests further down need a name ending in
    // ".xml" and at least four bytes.
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return "UTF-16LE";
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return "UTF-16BE";
    if (!endsWithNoCase(cs(url), ".xml") || n < 4) return nullptr;
    // Without a byte order mark, the position of the zero bytes gives the byte order: after each
    // character for little endian, before it for big endian.
    if (b[0] == 0x3C && b[1] == 0 && b[2] == 0x3F && b[3] == 0) return "UTF-16LE";
    if (b[0] == 0 && b[1] == 0x3C && b[2] == 0 && b[3] == 0x3F) return "UTF-16BE";
    if (b[0] == 0x4C && b[1] == 0x6F && b[2] == 0xA7 && b[3] == 0x94) return "EBCDIC";
    if ((b[0] == 0 && b[1] == 0 && b[2] == 0) || (b[1] == 0 && b[2] == 0 && b[3] == 0))
        return "UCS-4";
    // An ASCII-compatible declaration names the encoding.
    if (n < 6 || std::memcmp(b, "<?xml", 5) != 0) return nullptr;
    // The search stops at the first '>' or after 200 bytes, so a file without a closing '>' is not
    // scanned to its end.
    size_t end = 5;
    while (end < n && end < 200 && b[end] != '>') ++end;
    std::string_view decl(cs(b), end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return nullptr;
    // Takes the first quote of either kind after the word, then the next one of the same kind. In
    // encoding='latin1' the name between them has six characters.
    at = decl.find_first_of("\"'", at);
    if (at == std::string_view::npos) return nullptr;
    size_t close = decl.find(decl[at], at + 1);
    // A name may have at most 63 characters, which leaves room in the 64-byte array for the
    // terminator.
    if (close == std::string_view::npos || close - at - 1 >= sizeof declared) return nullptr;
    // at < close <= decl.size(): a view without substr's range check.
    std::string_view name(decl.data() + at + 1, close - at - 1);
    // The name is not terminated inside the resource, so it is copied to the caller's array. The
    // returned pointer may point there and is valid only as long as that array.
    std::memcpy(declared, name.data(), name.size());
    declared[name.size()] = 0;
    // The length test turns the match on the ending into a match of the whole name. UTF-8 needs no
    // converter, hence NULL.
    if (endsWithNoCase(declared, "utf-8") && name.size() == 5) return nullptr;
    return declared;
}

// Reads the whole resource into the stream's buffer; false on a read error.
bool readAll(xmlParserInputBufferPtr buf) {
    for (;;) {
        int n = xmlParserInputBufferRead(buf, 4096);
        if (n > 0) continue;
        // A negative count with no error recorded in the buffer is taken as the end of the
        // resource.
        return n == 0 || buf->error == 0;
    }
}

}  // namespace

namespace ostrel::xinclude {

// Clearing the pointer makes a second call do nothing and lets sourceDocument start a fresh cache.
void freeCaches(Ctxt *c) {
    if (c->docs) xmlHashFree(c->docs, freeCachedDoc);
    c->docs = nullptr;
}

bool loadDocument(Ctxt *c, xmlXIncludeRefPtr ref) {
    xmlDocPtr doc = c->pub.doc;
    const xmlChar *url = ref->uri;
    const xmlChar *fragment = ref->fragment;
    // An empty URL, a bare fragment or the document's own URL all mean the including document. Its
    // live tree is then the source, with no parsing and no cache.
    bool local = !url[0] || url[0] == '#' || (doc->url && xmlStrEqual(url, doc->url));
    xmlDocPtr source = local ? doc : sourceDocument(c, url, fragment != nullptr);
    if (!source) return false;
    // A catalog may have mapped the URL elsewhere.
    const xmlChar *sourceUrl = !local && source->url ? source->url : url;

    // Chain has no destructor, so until its nodes are handed to ref each failed copy must release
    // it explicitly.
    Chain out;
    if (!fragment) {
        if (!copyNode(c, out, reinterpret_cast<xmlNodePtr>(source))) {
            out.release();
            return false;
        }
    } else {
        xmlXPathContextPtr xc = xmlXPtrNewContext(source, nullptr, nullptr);
        if (!xc) {
            error(c, ref->element, XML_XINCLUDE_XPTR_FAILED, "could not create XPointer context\n",
                  nullptr);
            return false;
        }
        xmlXPathObjectPtr res = xmlXPtrEval(fragment, xc);
        // The result outlives the evaluation context; its nodes belong to the source tree.
        xmlXPathFreeContext(xc);
        if (!res) {
            error(c, ref->element, XML_XINCLUDE_XPTR_FAILED, "XPointer evaluation failed: #%s\n",
                  fragment);
            return false;
        }
        ScopeGuard freeRes([&] { xmlXPathFreeObject(res); });
        if (res->type != XML_XPATH_NODESET) {
            error(c, ref->element, XML_XINCLUDE_XPTR_RESULT, "XPointer is not a range: #%s\n",
                  fragment);
            return false;
        }
        xmlNodeSetPtr set = res->nodeSet;
        // An empty selection adds no error here and simply lets the fallback be tried.
        if (!set || set->nodeCount == 0) return false;
        // This pass only reports. The nodes it complains about are left out by copySet, and the
        // others are still included.
        for (int i = 0; i < set->nodeCount; ++i) {
            xmlNodePtr n = set->nodes[i];
            if (!n) continue;
            if (n->type == XML_ATTRIBUTE_NODE)
                error(c, ref->element, XML_XINCLUDE_XPTR_RESULT,
                      "XPointer selects an attribute: #%s\n", fragment);
            else if (n->type == XML_NAMESPACE_DECL)
                error(c, ref->element, XML_XINCLUDE_XPTR_RESULT,
                      "XPointer selects a namespace: #%s\n", fragment);
            else if (skippedType(n->type) || n->type == XML_XINCLUDE_END)
                error(c, ref->element, XML_XINCLUDE_XPTR_RESULT,
                      "XPointer selects unexpected nodes: #%s\n", fragment);
        }
        if (!copySet(c, out, set)) {
            out.release();
            return false;
        }
    }
    // Must come before expandLocal, which can replace nodes of the chain and so break the pairing
    // with origins.
    fixBaseAndLang(c, ref, source, sourceUrl, out,
                   !(c->pub.parseFlags & XML_PARSE_NO_BASE_FIX) &&
                       !(source->parseFlags & XML_PARSE_NO_BASE_FIX));
    // Include elements copied from this document are processed in place.
    if (local) expandLocal(c, ref, &out.first, &out.last);
    ref->inc = out.first;
    return true;
}

bool loadText(Ctxt *c, xmlXIncludeRefPtr ref) {
    const xmlChar *url = ref->uri;
    xmlNodePtr elem = ref->element;
    if (ref->fragment) {
        error(c, elem, XML_XINCLUDE_TEXT_FRAGMENT, "fragment identifier forbidden for text: %s\n",
              ref->fragment);
        return false;
    }
    if (!url[0]) {
        error(c, elem, XML_XINCLUDE_TEXT_DOCUMENT, "text serialization of document not available\n",
              nullptr);
        return false;
    }
    Owned<xmlChar> encoding(xmlGetNoNsProp(elem, ux("encoding")));
    if (c->texts) {
        // The decoding depends on the encoding, so both make the key.
        if (void *hit = xmlHashLookup2(c->texts, url, encoding.get())) {
            auto i = static_cast<int>(reinterpret_cast<intptr_t>(hit) - 1);
            const xmlChar *cached = c->pub.textContents[i];
            // A cached text is charged like a new one but adds no allowance, so repeated inclusion
            // uses up what the first read granted.
            if (!charge(c, textSize(std::strlen(cs(cached))))) return false;
            ref->inc = xmlNewDocText(c->pub.doc, cached);
            if (!ref->inc) memoryError(c, "processing text");
            return ref->inc != nullptr;
        }
    }
    xmlCharEncodingHandlerPtr handler = nullptr;
    bool detect = !encoding;
    if (encoding) {
        xmlCharEncoding enc = xmlParseCharEncoding(cs(encoding.get()));
        if (enc == XML_CHAR_ENCODING_ERROR) {
            error(c, elem, XML_XINCLUDE_UNKNOWN_ENCODING, "encoding %s not supported\n",
                  encoding.get());
            return false;
        }
        // UTF-8 gets no converter; its bytes go straight to the character check below.
        if (enc != XML_CHAR_ENCODING_UTF8 && enc != XML_CHAR_ENCODING_NONE) {
            handler = xmlGetCharEncodingHandler(enc);
            if (!handler) {
                error(c, elem, XML_XINCLUDE_UNKNOWN_ENCODING, "encoding %s not supported\n",
                      encoding.get());
                return false;
            }
        }
    }
    // The guard looks at handler when the function ends, so it also closes one found later by
    // detection.
    ScopeGuard closeHandler([&] {
        if (handler) xmlCharEncCloseFunc(handler);
    });

    // Nothing is parsed with this context. It only carries the options under which the resource is
    // loaded.
    xmlParserCtxtPtr pc = xmlNewParserCtxt();
    if (!pc) {
        memoryError(c, "cannot allocate parser context");
        return false;
    }
    ScopeGuard freeCtxt([&] { xmlFreeParserCtxt(pc); });
    // The network rule of the including parse applies to its text too.
    xmlCtxtUseOptions(pc, c->pub.parseFlags);
    const char *name = std::strcmp(cs(url), "-") == 0 ? "./-" : cs(url);
    // Declared after the guard of pc, so the input is freed before the parser context it was
    // loaded with.
    Owned<xmlParserInput, xmlFreeInputStream> in(xmlLoadExternalEntity(name, nullptr, pc));
    if (!in || !in->buffer) return false;
    xmlParserInputBufferPtr buf = in->buffer;
    // Raw bytes left over mean that the stream's own decoder could not finish. The failure is kept
    // in ok and reported with the invalid characters below.
    bool ok = readAll(buf) && !(buf->raw && xmlBufUse(buf->raw) > 0);
    const xmlChar *bytes = buf->buffer ? xmlBufContent(buf->buffer) : nullptr;
    size_t len = buf->buffer ? xmlBufUse(buf->buffer) : 0;
    if (!bytes) bytes = ux(""), len = 0;
    if (detect && ok) {
        char declared[64];
        const char *name = detectEncoding(url, bytes, len, declared);
        if (name && !(handler = xmlFindCharEncodingHandler(name))) {
            error(c, elem, XML_XINCLUDE_UNKNOWN_ENCODING, "encoding %s not supported\n", ux(name));
            return false;
        }
    }

    // Decode here rather than through the stream, so that bytes the
    // converter cannot take, or a sequence cut off by the end of the
    // resource, are seen and reported instead of dropped.
    xmlBufferPtr decoded = nullptr;
    ScopeGuard freeDecoded([&] {
        if (decoded) xmlBufferFree(decoded);
    });
    // A stream that already has an encoder has delivered UTF-8, and decoding again would garble
    // it.
    if (ok && handler && !buf->encoder) {
        xmlBufferPtr raw = xmlBufferCreate();
        decoded = xmlBufferCreate();
        if (!raw || !decoded || (len && xmlBufferAdd(raw, bytes, static_cast<int>(len)) != 0)) {
            if (raw) xmlBufferFree(raw);
            memoryError(c, "processing text");
            return false;
        }
        // Each round takes converted bytes out of raw and adds the result to decoded. A round that
        // converts nothing while bytes remain has to end the loop, or it would never finish.
        while (ok && xmlBufferLength(raw) > 0) {
            int n = xmlCharEncInFunc(handler, decoded, raw);
            if (n < 0) ok = false;
            else if (n == 0) ok = false;  // an incomplete sequence at the end
        }
        xmlBufferFree(raw);
        // bytes now points into decoded, which freeDecoded keeps until the function returns. raw
        // is no longer needed.
        bytes = xmlBufferContent(decoded);
        len = static_cast<size_t>(xmlBufferLength(decoded));
        if (!bytes) bytes = ux(""), len = 0;
    }
    // A byte order mark is not part of the text.
    if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes += 3, len -= 3;
    if (!ok || !allXmlChars(bytes, len)) {
        error(c, elem, XML_XINCLUDE_INVALID_CHAR, "%s contains invalid char\n", url);
        return false;
    }
    if (len > INT32_MAX) {
        memoryError(c, "processing text");
        return false;
    }
    // The allowance is raised first, so a text helps pay for its own first copy. 6400 bytes have
    // size 101: 1010 is added and 101 charged, which leaves enough for nine more copies.
    allow(c, textSize(len));
    if (!charge(c, textSize(len))) return false;
    ref->inc = xmlNewDocTextLen(c->pub.doc, bytes, static_cast<int>(len));
    // The decoded text is what gets cached, so later hits skip reading, decoding and checking.
    if (!ref->inc || !addText(c, url, encoding.get(), bytes, len)) {
        memoryError(c, "processing text");
        return false;
    }
    return true;
}

}  // namespace ostrel::xinclude
