// Entity records, the predefined entities, the entity tables of a DTD,
// declaration output and the escapers for text and attribute values.
//
// The escapers run on every text node and attribute the serializer
// writes, so they scan runs of bytes that need no change through a
// per-mode class table and copy each run whole; the output grows by
// doubling, checked once per run or per replacement rather than per
// input byte.
#include <ostrel/entities.h>
#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/error.h>
#include <ostrel/hash.h>
#include <ostrel/runtime.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/error.hpp"
#include "core/util.hpp"
#include "tree/tree_seams.hpp"
#include "valid/valid_tables.hpp"
#include "text/utf8.hpp"
#include "text/xstr.hpp"

namespace ostrel {
namespace {

// Codes of this module not among the named ones of error.h.
constexpr int kErrNotUtf8 = 5032;

using ostrel::ux;

// --- predefined entities -------------------------------------------------

xmlEntity makePredefined(const char *name, const char *value) {
    // Value-initialisation leaves doc, owner, children and the id strings null, so only the fields
    // that differ are set below.
    xmlEntity e{};
    e.type = XML_ENTITY_DECL;
    e.name = ux(name);
    // The predefined records are static and never written through.
    e.orig = const_cast<xmlChar *>(ux(value));
    e.content = e.orig;
    // Each predefined value is a single byte, which is also what lets acceptablePredefinedRedecl
    // compare against content[0] alone.
    e.length = 1;
    e.entityType = XML_ENT_PREDEFINED;
    e.expansionCount = 1;
    return e;
}

// The entity record's layout as callers see it.
static_assert(offsetof(xmlEntity, orig) == 72 && offsetof(xmlEntity, length) == 88 &&
              offsetof(xmlEntity, publicId) == 96 && offsetof(xmlEntity, owner) == 128 &&
              sizeof(xmlEntity) == 136);

xmlEntity gLt = makePredefined("lt", "<");
xmlEntity gGt = makePredefined("gt", ">");
xmlEntity gAmp = makePredefined("amp", "&");
xmlEntity gApos = makePredefined("apos", "'");
xmlEntity gQuot = makePredefined("quot", "\"");

bool eq(const xmlChar *a, const char *b) {
    return std::strcmp(reinterpret_cast<const char *>(a), b) == 0;
}

// Switching on the first byte settles most names without a string comparison. An empty name lands
// in default, and "amp" and "apos" share a case because they start alike.
xmlEntity *predefined(const xmlChar *name) {
    if (!name) return nullptr;
    switch (name[0]) {
        case 'l': return eq(name, "lt") ? &gLt : nullptr;
        case 'g': return eq(name, "gt") ? &gGt : nullptr;
        case 'a':
            if (eq(name, "amp")) return &gAmp;
            return eq(name, "apos") ? &gApos : nullptr;
        case 'q': return eq(name, "quot") ? &gQuot : nullptr;
        default: return nullptr;
    }
}

// A redeclaration of a predefined entity is harmless only when it still
// stands for the same character: the character itself (for the three that
// may appear literally) or a two-digit character reference to it.
bool acceptablePredefinedRedecl(const xmlEntity *pre, int type, const xmlChar *content) {
    if (type != XML_ENT_INTERNAL_GENERAL || !content) return false;
    int c = pre->content[0];
    // '<' and '&' are refused as literal content, since replacement text holding them bare would
    // be read again as markup. They are accepted only as a character reference.
    if (content[0] == c && content[1] == 0) return c == '>' || c == '\'' || c == '"';
    if (content[0] != '&' || content[1] != '#') return false;
    // content + 3 skips "&#x". For '<', which is 60 or 0x3C, ref becomes "3C;", so "&#x3C;" and
    // "&#x3c;" both match because the comparison ignores case, while "&#x03C;" does not.
    if (content[2] == 'x') {
        static const char hex[] = "0123456789ABCDEF";
        const char ref[] = {hex[(c / 16) % 16], hex[c % 16], ';', 0};
        return xmlStrcasecmp(content + 3, ux(ref)) == 0;
    }
    // The decimal form of '<' gives "60;", so "&#60;" matches and "&#060;" does not. Two digits
    // are enough because the predefined characters lie between 34 and 62.
    const char ref[] = {char('0' + (c / 10) % 10), char('0' + c % 10), ';', 0};
    return eq(content + 2, ref);
}

// --- records ----------------------------------------------------------------

// Frees a block that may be NULL.
void drop(const void *p) {
    if (p) xmlFree(const_cast<void *>(p));
}

// Every string except the name must be a separate heap block. The name may belong to dict, and is
// then left alone; with a null dict it is always freed. Predefined records must not come here, as
// their content and orig are the same pointer to a string literal.
void freeEntityStrings(xmlEntity *ent, xmlDict *dict) {
    if (!(dict && ent->name && xmlDictOwns(dict, ent->name) == 1)) drop(ent->name);
    drop(ent->publicId);
    drop(ent->systemId);
    drop(ent->URI);
    drop(ent->content);
    drop(ent->orig);
}

// Frees a record of a table (never a predefined one).  A record still in a
// DTD's child list leaves it first, so the DTD never points at freed
// memory.
void freeEntity(xmlEntity *ent) {
    if (!ent || ent->entityType == XML_ENT_PREDEFINED) return;
    // Children are freed only when the record is marked as owner and the first child really points
    // back to it. Otherwise the nodes belong to some other tree and are left in place.
    if (ent->children && ent->owner == 1 &&
        ent->children->parent == reinterpret_cast<xmlNode *>(ent))
        xmlFreeNodeList(ent->children);
    unlinkDecl(reinterpret_cast<xmlNode *>(ent));
    // The dictionary is reached through ent->doc, so the document must still be alive here, and
    // doc must have been set if the name was interned.
    freeEntityStrings(ent, ent->doc ? ent->doc->dict : nullptr);
    xmlFree(ent);
}

// Adapts freeEntity to the hash table's callback signature; the key is not needed.
void freeEntityEntry(void *payload, const xmlChar *) { freeEntity(static_cast<xmlEntity *>(payload)); }

// A new unattached record: the name interned in dict when given, the
// other strings copied.  NULL (reported) on allocation failure.
xmlEntity *createEntity(xmlDict *dict, const xmlChar *name, int type, const xmlChar *publicId,
                        const xmlChar *systemId, const xmlChar *content) {
    // Zeroed memory lets the failure path below call freeEntityStrings at any point, because
    // strings not yet copied are still null.
    auto *ent = allocZeroed<xmlEntity>();
    if (!ent) {
        errMemory(XML_DOMAIN_TREE, "xmlCreateEntity: malloc failed");
        return nullptr;
    }
    ent->type = XML_ENTITY_DECL;
    ent->entityType = static_cast<xmlEntityType>(type);
    bool ok = true;
    ent->name = dict ? xmlDictLookup(dict, name, -1) : dupStr(name);
    // From here ok chains the copies: after the first failure the remaining ones are skipped and
    // stay null.
    ok = ent->name != nullptr;
    if (ok && publicId) ok = (ent->publicId = dupStr(publicId)) != nullptr;
    if (ok && systemId) ok = (ent->systemId = dupStr(systemId)) != nullptr;
    if (ok && content) {
        // The record stores its length as an int, so content longer than that type can express is
        // refused and takes the same path as a failed allocation.
        size_t len = std::strlen(reinterpret_cast<const char *>(content));
        ok = len <= size_t(std::numeric_limits<int>::max()) &&
             (ent->content = dupBytes(content, len)) != nullptr;
        ent->length = ok ? int(len) : 0;
    }
    if (!ok) {
        // dict is passed directly because ent->doc is not set yet. freeEntity would find no
        // dictionary there and would free an interned name.
        freeEntityStrings(ent, dict);
        xmlFree(ent);
        errMemory(XML_DOMAIN_TREE, "xmlCreateEntity: malloc failed");
        return nullptr;
    }
    return ent;
}

// Chooses the table by type, rejects duplicates, creates the table on first use, then builds,
// registers and links the record. A null result can mean bad arguments, an unknown type, a refused
// or repeated declaration, or lack of memory; only some of these are reported.
xmlEntity *addEntity(xmlDtd *dtd, const xmlChar *name, int type, const xmlChar *publicId,
                     const xmlChar *systemId, const xmlChar *content) {
    if (!dtd || !name) return nullptr;
    xmlHashTable **slot;
    switch (type) {
        case XML_ENT_INTERNAL_GENERAL:
        case XML_ENT_EXTERNAL_PARSED:
        case XML_ENT_EXTERNAL_UNPARSED:
            // An acceptable redeclaration carries on and gets an ordinary record in the table,
            // which xmlGetDocEntity then finds before the static one.
            if (const xmlEntity *pre = predefined(name)) {
                if (!acceptablePredefinedRedecl(pre, type, content)) {
                    __xmlRaiseError(nullptr, nullptr, nullptr, nullptr, nullptr, XML_DOMAIN_TREE,
                                    XML_ERR_ENTITY_PROCESSING, XML_LEVEL_WARNING, nullptr, 0,
                                    reinterpret_cast<const char *>(name), nullptr, nullptr, 0, 0,
                                    "xmlAddEntity: invalid redeclaration of predefined entity '%s'",
                                    reinterpret_cast<const char *>(name));
                    return nullptr;
                }
            }
            slot = reinterpret_cast<xmlHashTable **>(&dtd->entities);
            break;
        // Parameter entities have a table of their own, so a general and a parameter entity may
        // share a name. The predefined names are not special here.
        case XML_ENT_INTERNAL_PARAMETER:
        case XML_ENT_EXTERNAL_PARAMETER:
            slot = reinterpret_cast<xmlHashTable **>(&dtd->paramEntities);
            break;
        default: return nullptr;
    }
    xmlDict *dict = dtd->doc ? dtd->doc->dict : nullptr;
    // A name already declared keeps its first declaration; the parser
    // reports the duplicate itself.
    if (*slot && xmlHashLookup(*slot, name)) return nullptr;
    // slot points at the DTD's own field, so a new table is attached at once and stays attached,
    // possibly empty, if a later step fails.
    if (!*slot) {
        *slot = xmlHashCreateDict(0, dict);
        if (!*slot) {
            errMemory(XML_DOMAIN_TREE, "xmlCreateEntity: malloc failed");
            return nullptr;
        }
    }
    xmlEntity *ent = createEntity(dict, name, type, publicId, systemId, content);
    if (!ent) return nullptr;
    // This must come before xmlHashAddEntry: if that fails, freeEntity looks up the dictionary
    // through doc to decide whether the name may be freed.
    ent->doc = dtd->doc;
    if (xmlHashAddEntry(*slot, name, ent) != 0) {
        freeEntity(ent);
        errMemory(XML_DOMAIN_TREE, "xmlCreateEntity: malloc failed");
        return nullptr;
    }
    // Linking comes last, so the DTD's child list never holds a record that the table refused.
    // From now on the record is reachable from both, and freeEntity takes it out of the list.
    linkDeclLast(dtd, reinterpret_cast<xmlNode *>(ent));
    return ent;
}

// A null table means that nothing of that kind has been declared, and gives a null result like an
// unknown name.
xmlEntity *lookupIn(void *table, const xmlChar *name) {
    return table ? static_cast<xmlEntity *>(xmlHashLookup(static_cast<xmlHashTable *>(table), name))
                 : nullptr;
}

// Makes a detached deep copy: doc, owner, children and the list links stay null. The name is
// duplicated rather than interned, which agrees with the null doc, as freeEntity will then free it
// as a plain block.
void *copyEntityEntry(void *payload, const xmlChar *) {
    const auto *src = static_cast<const xmlEntity *>(payload);
    auto *ent = allocZeroed<xmlEntity>();
    if (!ent) {
        errMemory(XML_DOMAIN_TREE, "xmlCopyEntity:: malloc failed");
        return nullptr;
    }
    ent->type = XML_ENTITY_DECL;
    ent->entityType = src->entityType;
    bool ok = true;
    // The copies share one ok flag. A null source gives null without counting as a failure, while
    // a failed copy turns all later calls into no-ops.
    auto copy = [&ok](const xmlChar *s) -> xmlChar * {
        if (!s || !ok) return nullptr;
        xmlChar *d = dupStr(s);
        if (!d) ok = false;
        return d;
    };
    ent->name = copy(src->name);
    ent->publicId = copy(src->publicId);
    ent->systemId = copy(src->systemId);
    ent->content = copy(src->content);
    ent->orig = copy(src->orig);
    ent->URI = copy(src->URI);
    if (!ok) {
        // The copied name never comes from a dictionary, so null is the right argument here.
        freeEntityStrings(ent, nullptr);
        xmlFree(ent);
        errMemory(XML_DOMAIN_TREE, "xmlCopyEntity:: malloc failed");
        return nullptr;
    }
    // The length stays true to the copied content.
    ent->length = ent->content ? xmlStrlen(ent->content) : 0;
    return ent;
}

// --- declaration output ----------------------------------------------------

// An internal entity's value without its original text: quoted as usual
// unless it holds a percent sign, which must not be read back as a
// parameter-entity reference.
void dumpEntityContent(xmlBuffer *buf, const xmlChar *content) {
    if (buf->scheme == XML_BUFFER_SCHEME_IMMUTABLE) return;
    // Null content also goes this way, so the loop below can rely on a real string.
    if (!content || !std::strchr(reinterpret_cast<const char *>(content), '%')) {
        xmlBufferWriteQuotedString(buf, content);
        return;
    }
    // The delimiter is fixed to a double quote on this path, so double quotes inside the value
    // have to be replaced too. The value a%b"c is written as "a&#x25;b&quot;c".
    xmlBufferCCat(buf, "\"");
    const xmlChar *run = content;
    for (const xmlChar *p = content;; ++p) {
        xmlChar c = *p;
        // The terminator stops the scan just as a special byte does, so the line below also
        // flushes the last run before the loop ends.
        if (c != 0 && c != '%' && c != '"') continue;
        if (p > run) xmlBufferAdd(buf, run, int(p - run));
        if (c == 0) break;
        xmlBufferCCat(buf, c == '%' ? "&#x25;" : "&quot;");
        // The next run starts after the replaced byte, which keeps that byte itself out of the
        // output.
        run = p + 1;
    }
    xmlBufferCCat(buf, "\"");
}

// Writes either PUBLIC with both identifiers or SYSTEM with the system identifier alone; the
// system identifier is the last item in both forms.
void dumpExternalIds(xmlBuffer *buf, const xmlEntity *ent) {
    if (ent->publicId) {
        xmlBufferCCat(buf, " PUBLIC ");
        xmlBufferWriteQuotedString(buf, ent->publicId);
        xmlBufferCCat(buf, " ");
    } else {
        xmlBufferCCat(buf, " SYSTEM ");
    }
    xmlBufferWriteQuotedString(buf, ent->systemId);
}

void dumpEntity(xmlBuffer *buf, const xmlEntity *ent) {
    switch (ent->entityType) {
        case XML_ENT_INTERNAL_GENERAL:
        case XML_ENT_INTERNAL_PARAMETER:
            xmlBufferCCat(buf, ent->entityType == XML_ENT_INTERNAL_GENERAL ? "<!ENTITY " : "<!ENTITY % ");
            xmlBufferCat(buf, ent->name);
            xmlBufferCCat(buf, " ");
            // orig is preferred because it is the value as first written. createEntity leaves it
            // null, so records that nobody filled in afterwards are written from content.
            if (ent->orig)
                xmlBufferWriteQuotedString(buf, ent->orig);
            else
                dumpEntityContent(buf, ent->content);
            break;
        case XML_ENT_EXTERNAL_PARSED:
        case XML_ENT_EXTERNAL_UNPARSED:
        case XML_ENT_EXTERNAL_PARAMETER:
            xmlBufferCCat(buf, ent->entityType == XML_ENT_EXTERNAL_PARAMETER ? "<!ENTITY % " : "<!ENTITY ");
            xmlBufferCat(buf, ent->name);
            dumpExternalIds(buf, ent);
            // For an unparsed entity, content holds the notation name rather than replacement
            // text. Without it the NDATA part is left out.
            if (ent->entityType == XML_ENT_EXTERNAL_UNPARSED && ent->content) {
                xmlBufferCCat(buf, " NDATA ");
                xmlBufferCat(buf, ent->orig ? ent->orig : ent->content);
            }
            break;
        default:
            __xmlSimpleError(XML_DOMAIN_TREE, XML_VALID_ERR_UNKNOWN_ENTITY, nullptr,
                             "xmlDumpEntitiesDecl: internal: unknown type entity type", nullptr);
            // Returning here skips the closing ">", so a record of another type, including a
            // predefined one, adds nothing to the buffer.
            return;
    }
    xmlBufferCCat(buf, ">\n");
}

// --- escaping ---------------------------------------------------------------

// Output block of an escaper: starts at 1000 bytes and doubles whenever
// fewer than `margin` bytes would remain after the next write.
class Out {
public:
    Out(size_t margin, const char *mallocMsg, const char *reallocMsg)
        : margin_(margin), reallocMsg_(reallocMsg) {
        // cap_ already has its default of 1000 here, because default member initialisers run
        // before the constructor body.
        buf_ = static_cast<xmlChar *>(xmlMallocAtomic(cap_));
        if (!buf_) {
            // With no capacity the room test in reserve cannot pass, so each later write reaches
            // the null check and fails.
            cap_ = 0;
            errMemory(XML_DOMAIN_TREE, mallocMsg);
        }
    }
    Out(const Out &) = delete;
    Out &operator=(const Out &) = delete;
    ~Out() { drop(buf_); }

    bool ok() const { return buf_ != nullptr; }

    // Makes room for n more bytes plus the margin.  On failure the block is
    // released and every later call fails.
    bool reserve(size_t n) {
        // With a margin of 100, a first write of 900 bytes still fits in 1000. One more byte would
        // need 101 where 100 remain, so the block grows to 2000.
        if (cap_ - len_ >= n + margin_) return true;
        // After a failure this returns quietly, so the error is reported once and not again for
        // each later write.
        if (!buf_) return false;
        size_t cap = cap_;
        while (cap - len_ < n + margin_) {
            // Checked before doubling, because a wrapped capacity would be smaller than the data
            // already written.
            if (cap > std::numeric_limits<size_t>::max() / 2) return fail();
            cap *= 2;
        }
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // allocated, and fail still has to free it.
        void *p = xmlRealloc(buf_, cap);
        if (!p) return fail();
        buf_ = static_cast<xmlChar *>(p);
        cap_ = cap;
        return true;
    }
    bool put(const void *s, size_t n) {
        if (!reserve(n)) return false;
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
        return true;
    }
    bool put(const char *s) { return put(s, std::strlen(s)); }
    // Writes "&#x<hex>;" (upper-case digits, no leading zeros) or
    // "&#<decimal>;".
    bool charRef(uint32_t v, bool hex) {
        // Sixteen bytes are enough for any 32-bit value: the longest result, "&#4294967295;", has
        // 13. The text is built backwards from the end, since division yields the last digit
        // first.
        char tmp[16];
        char *e = tmp + sizeof tmp, *p = e;
        *--p = ';';
        unsigned base = hex ? 16 : 10;
        // The loop body runs at least once, so zero still gives a digit. For 0xE9 in hex it stores
        // '9' and then 'E', and the result is "&#xE9;".
        do {
            *--p = "0123456789ABCDEF"[v % base];
            v /= base;
        } while (v);
        if (hex) *--p = 'x';
        *--p = '#';
        *--p = '&';
        return put(p, size_t(e - p));
    }
    // Hands the terminated block to the caller.
    xmlChar *finish() {
        // This must be the last call on the object. The put functions write no terminator, so room
        // for it is claimed here, and clearing buf_ keeps the destructor from freeing the block
        // that the caller now owns.
        if (!reserve(1)) return nullptr;
        buf_[len_] = 0;
        xmlChar *r = buf_;
        buf_ = nullptr;
        return r;
    }

private:
    bool fail() {
        errMemory(XML_DOMAIN_TREE, reallocMsg_);
        drop(buf_);
        buf_ = nullptr;
        cap_ = len_ = 0;
        return false;
    }

    xmlChar *buf_ = nullptr;
    size_t cap_ = 1000;
    // Never exceeds cap_, so the subtraction cap_ - len_ in reserve cannot wrap.
    size_t len_ = 0;
    size_t margin_;
    const char *reallocMsg_;
};

// Byte classes of the text escaper: 1 marks a byte copied unchanged.  The
// terminator is never ordinary.
enum EscapeMode { kXmlAscii, kXmlRaw, kHtml };

constexpr std::array<uint8_t, 256> makeOrdinary(EscapeMode mode) {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        bool copy = (c >= 0x20 && c < 0x80) || c == '\t' || c == '\n';
        if (c == '<' || c == '>' || c == '&') copy = false;
        // A parser turns a bare carriage return in XML into a newline, so the XML modes leave it
        // to be written as "&#13;". HTML output keeps it as it is.
        if (c == '\r' && mode == kHtml) copy = true;
        // Only kXmlAscii stops at bytes above 0x7F, which encodeEntities then decodes into
        // character references. The other modes pass them through without checking them.
        if (c >= 0x80 && mode != kXmlAscii) copy = true;
        t[c] = copy;
    }
    return t;
}

// Indexed by EscapeMode, so the order here must match the order of the enumerators.
constexpr std::array<std::array<uint8_t, 256>, 3> kOrdinary = {
    makeOrdinary(kXmlAscii), makeOrdinary(kXmlRaw), makeOrdinary(kHtml)};

// Accepts the values XML 1.0 allows as characters: tab, newline and carriage return below 0x20, no
// surrogates, neither 0xFFFE nor 0xFFFF, and nothing above 0x10FFFF.
bool isXmlCharValue(uint32_t v) {
    if (v < 0x20) return v == 0x9 || v == 0xA || v == 0xD;
    if (v >= 0xD800 && v <= 0xDFFF) return false;
    if (v == 0xFFFE || v == 0xFFFF) return false;
    return v <= 0x10FFFF;
}

// After a byte that is not UTF-8 the document is taken to be Latin-1 so
// that later bytes are copied as they are.
void assumeLatin1(xmlDoc *doc) {
    if (!doc) return;
    // The new name is allocated before the old one is released, so the document keeps its previous
    // encoding if memory runs out.
    xmlChar *enc = dupStr(ux("ISO-8859-1"));
    if (!enc) return;
    if (doc->encoding && !(doc->dict && xmlDictOwns(doc->dict, doc->encoding) == 1))
        xmlFree(const_cast<xmlChar *>(doc->encoding));
    doc->encoding = enc;
}

// Copies from p through the terminator text when it occurs after p+skip;
// returns the position after it, or nullptr (nothing written) when it
// does not occur.
const xmlChar *copyThrough(Out &out, const xmlChar *p, size_t skip, const char *term, bool *ok) {
    // Starting after the opening text keeps the two from overlapping: with a skip of 4, "<!-->" is
    // not taken for a complete comment.
    const char *end = std::strstr(reinterpret_cast<const char *>(p + skip), term);
    if (!end) return nullptr;
    const xmlChar *stop = reinterpret_cast<const xmlChar *>(end) + std::strlen(term);
    *ok = out.put(p, size_t(stop - p));
    // The position is returned even if the write failed, so callers must test ok before they
    // continue from it.
    return stop;
}

// Alternates between copying a run of ordinary bytes and handling the one byte that ended it. The
// attr flag matters only for HTML documents. The caller owns the returned block; on failure the
// result is null and the destructor of out frees the partial output.
xmlChar *encodeEntities(xmlDoc *doc, const xmlChar *input, bool attr) {
    if (!input) return nullptr;
    bool html = doc && doc->type == XML_HTML_DOCUMENT_NODE;
    Out out(100, "xmlEncodeEntities: malloc failed", "xmlEncodeEntities: realloc failed");
    if (!out.ok()) return nullptr;
    // HTML takes precedence over a declared encoding. Without a document, or without an encoding,
    // non-ASCII characters become references, so the result does not depend on the encoding of the
    // output.
    EscapeMode mode = html ? kHtml : (doc && doc->encoding) ? kXmlRaw : kXmlAscii;
    const xmlChar *p = input;
    while (true) {
        // Fetched again on each pass because mode may change after a malformed byte.
        const uint8_t *ordinary = kOrdinary[mode].data();
        const xmlChar *run = p;
        while (ordinary[*p]) ++p;
        if (p > run && !out.put(run, size_t(p - run))) return nullptr;
        xmlChar c = *p;
        if (c == 0) break;
        bool ok = true;
        switch (c) {
            case '<':
                // In an HTML attribute a complete comment is copied unchanged; an unterminated one
                // gets the usual "&lt;". The tests run left to right and stop at the terminator,
                // so they never read past the end of the input.
                if (html && attr && p[1] == '!' && p[2] == '-' && p[3] == '-') {
                    if (const xmlChar *next = copyThrough(out, p, 4, "-->", &ok)) {
                        if (!ok) return nullptr;
                        p = next;
                        continue;
                    }
                }
                ok = out.put("&lt;", 4);
                ++p;
                break;
            case '>':
                ok = out.put("&gt;", 4);
                ++p;
                break;
            case '&':
                // An HTML attribute may hold "&{...}", which is copied as is through the first
                // closing brace. Without a brace the ampersand is escaped like any other.
                if (html && attr && p[1] == '{') {
                    if (const xmlChar *next = copyThrough(out, p, 2, "}", &ok)) {
                        if (!ok) return nullptr;
                        p = next;
                        continue;
                    }
                }
                ok = out.put("&amp;", 5);
                ++p;
                break;
            // Reached only in the XML modes, as the HTML table treats this byte as ordinary.
            case '\r':
                ok = out.put("&#13;", 5);
                ++p;
                break;
            default:
                if (c < 0x80) {
                    ++p;  // other control characters have no place in XML text
                    break;
                }
                uint32_t v;
                // Only kXmlAscii gets here. The bytes C3 A9 decode to 0xE9, are written as
                // "&#xE9;" and advance p by 2. A result of 0 means malformed input, and v is then
                // not looked at.
                int n = decodeUtf8Seq(p, &v);
                if (n == 0 || !isXmlCharValue(v)) {
                    if (n == 0)
                        __xmlSimpleError(XML_DOMAIN_TREE, kErrNotUtf8, nullptr,
                                         "xmlEncodeEntities: input not UTF-8", nullptr);
                    else
                        __xmlSimpleError(XML_DOMAIN_TREE, XML_ERR_INVALID_CHAR, nullptr,
                                         "xmlEncodeEntities: char out of range\n", nullptr);
                    assumeLatin1(doc);
                    // In this mode an XML document had no encoding, so finding one now means that
                    // assumeLatin1 succeeded, and later high bytes are copied raw. Without a
                    // document the mode stays, and each bad byte is reported and escaped by
                    // itself.
                    if (doc && doc->encoding) mode = kXmlRaw;
                    // The offending byte is written by its own value, so a lone E9 becomes
                    // "&#233;".
                    ok = out.charRef(c, false);
                    ++p;
                } else {
                    ok = out.charRef(v, true);
                    p += n;
                }
                break;
        }
        if (!ok) return nullptr;
    }
    return out.finish();
}

constexpr std::array<uint8_t, 256> makeSpecialOrdinary() {
    std::array<uint8_t, 256> t{};
    // Starting at 1 leaves the entry for the terminator at zero, which is what ends the scan in
    // xmlEncodeSpecialChars.
    for (unsigned c = 1; c < 256; ++c)
        t[c] = !(c == '<' || c == '>' || c == '&' || c == '"' || c == '\r');
    return t;
}

constexpr std::array<uint8_t, 256> kSpecialOrdinary = makeSpecialOrdinary();

}  // namespace
}  // namespace ostrel

// The tree reaches entities through these.
namespace ostrel::seam {

xmlEntity *getDocEntity(const xmlDoc *doc, const xmlChar *name) { return xmlGetDocEntity(doc, name); }
// The qualified name picks the internal function; an unqualified call would find this wrapper and
// recurse without end.
void freeEntity(xmlEntity *ent) { ostrel::freeEntity(ent); }
void freeEntitiesTable(void *table) { xmlFreeEntitiesTable(static_cast<xmlHashTable *>(table)); }

}  // namespace ostrel::seam

using namespace ostrel;

extern "C" {

// The result is a shared static record, so callers must neither free nor change it.
xmlEntityPtr xmlGetPredefinedEntity(const xmlChar *name) { return predefined(name); }

xmlEntityPtr xmlAddDocEntity(xmlDocPtr doc, const xmlChar *name, int type, const xmlChar *publicId,
                             const xmlChar *systemId, const xmlChar *content) {
    if (!doc) {
        __xmlSimpleError(XML_DOMAIN_TREE, XML_VALID_ERR_NO_DOCUMENT, nullptr,
                         "xmlAddDocEntity: document is NULL", nullptr);
        return nullptr;
    }
    if (!doc->intSubset) {
        __xmlSimpleError(XML_DOMAIN_TREE, XML_VALID_ERR_NO_DTD, nullptr,
                         "xmlAddDocEntity: document without internal subset", nullptr);
        return nullptr;
    }
    return addEntity(doc->intSubset, name, type, publicId, systemId, content);
}

xmlEntityPtr xmlAddDtdEntity(xmlDocPtr doc, const xmlChar *name, int type, const xmlChar *publicId,
                             const xmlChar *systemId, const xmlChar *content) {
    if (!doc) {
        __xmlSimpleError(XML_DOMAIN_TREE, XML_VALID_ERR_NO_DOCUMENT, nullptr,
                         "xmlAddDtdEntity: document is NULL", nullptr);
        return nullptr;
    }
    if (!doc->extSubset) {
        __xmlSimpleError(XML_DOMAIN_TREE, XML_VALID_ERR_NO_DTD, nullptr,
                         "xmlAddDtdEntity: document without external subset", nullptr);
        return nullptr;
    }
    return addEntity(doc->extSubset, name, type, publicId, systemId, content);
}

xmlEntityPtr xmlNewEntity(xmlDocPtr doc, const xmlChar *name, int type, const xmlChar *publicId,
                          const xmlChar *systemId, const xmlChar *content) {
    // With an internal subset the new record belongs to that DTD. Otherwise it stands alone: no
    // table or list refers to it, the checks in addEntity do not apply, and the caller has to keep
    // track of it.
    if (doc && doc->intSubset) return xmlAddDocEntity(doc, name, type, publicId, systemId, content);
    if (!name) return nullptr;
    xmlEntity *ent = createEntity(doc ? doc->dict : nullptr, name, type, publicId, systemId, content);
    if (ent) ent->doc = doc;
    return ent;
}

xmlEntityPtr xmlGetDocEntity(const xmlDoc *doc, const xmlChar *name) {
    if (doc) {
        // The internal subset is searched first, so its declaration wins over one of the same name
        // in the external subset.
        if (doc->intSubset)
            if (xmlEntity *e = lookupIn(doc->intSubset->entities, name)) return e;
        // A document declared standalone ignores general entities from its external subset.
        if (doc->standalone != 1 && doc->extSubset)
            if (xmlEntity *e = lookupIn(doc->extSubset->entities, name)) return e;
    }
    // The static records come last, so a declared record of the same name is preferred. They are
    // also what a null document gets.
    return predefined(name);
}

xmlEntityPtr xmlGetDtdEntity(xmlDocPtr doc, const xmlChar *name) {
    if (!doc || !doc->extSubset) return nullptr;
    return lookupIn(doc->extSubset->entities, name);
}

xmlEntityPtr xmlGetParameterEntity(xmlDocPtr doc, const xmlChar *name) {
    if (!doc) return nullptr;
    if (doc->intSubset)
        if (xmlEntity *e = lookupIn(doc->intSubset->paramEntities, name)) return e;
    // Unlike xmlGetDocEntity, this lookup does not consider standalone, and there are no
    // predefined parameter entities to fall back on.
    if (doc->extSubset) return lookupIn(doc->extSubset->paramEntities, name);
    return nullptr;
}

xmlEntitiesTablePtr xmlCreateEntitiesTable(void) { return xmlHashCreate(0); }

// Frees the records together with the table; each one first leaves the child list of its DTD if it
// is still there.
void xmlFreeEntitiesTable(xmlEntitiesTablePtr table) { xmlHashFree(table, freeEntityEntry); }

xmlEntitiesTablePtr xmlCopyEntitiesTable(xmlEntitiesTablePtr table) {
    return copyTableChecked(table, copyEntityEntry, freeEntityEntry, XML_DOMAIN_TREE,
                            "xmlCopyEntitiesTable: malloc failed");
}

void xmlDumpEntityDecl(xmlBufferPtr buf, xmlEntityPtr ent) {
    if (!buf || !ent) return;
    dumpEntity(buf, ent);
}

void xmlDumpEntitiesTable(xmlBufferPtr buf, xmlEntitiesTablePtr table) {
    if (!buf || !table) return;
    // The lambda captures nothing, so it converts to a plain callback, and the buffer travels
    // through the data argument.
    xmlHashScan(
        table, [](void *payload, void *data, const xmlChar *) {
            dumpEntity(static_cast<xmlBuffer *>(data), static_cast<const xmlEntity *>(payload));
        },
        buf);
}

xmlChar *xmlEncodeEntitiesReentrant(xmlDocPtr doc, const xmlChar *input) {
    return encodeEntities(doc, input, false);
}

xmlChar *xmlEncodeAttributeEntities(xmlDocPtr doc, const xmlChar *input) {
    return encodeEntities(doc, input, true);
}

// Ignores the document and does no decoding: non-ASCII and control bytes other than the carriage
// return are copied unchanged. Double quotes are escaped as well, so a"b<c becomes a&quot;b&lt;c.
xmlChar *xmlEncodeSpecialChars(const xmlDoc *, const xmlChar *input) {
    if (!input) return nullptr;
    Out out(10, "xmlEncodeSpecialChars: malloc failed", "xmlEncodeSpecialChars: realloc failed");
    if (!out.ok()) return nullptr;
    const xmlChar *p = input;
    while (true) {
        const xmlChar *run = p;
        while (kSpecialOrdinary[*p]) ++p;
        if (p > run && !out.put(run, size_t(p - run))) return nullptr;
        const char *rep;
        switch (*p) {
            case 0: return out.finish();
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            case '&': rep = "&amp;"; break;
            case '"': rep = "&quot;"; break;
            // Only a carriage return can reach the default, since the other bytes that end a run
            // have their own cases. Any byte newly marked as special in the table needs a case
            // here too.
            default: rep = "&#13;"; break;
        }
        if (!out.put(rep)) return nullptr;
        ++p;
    }
}

}  // extern "C"
