// What a DTD declares once parsed: content models, element, attribute and
// notation declarations in hash tables on the DTD node, and the ID and
// reference tables on the document; their lookups, copies, frees and the
// text dumps the serializer writes DTDs with.
//
// Declarations are both table entries and children of their DTD node (in
// declaration order).  The table destructors take a record out of the
// DTD's child list before freeing it, so freeing a table never leaves the
// DTD pointing at freed memory.
#include <ostrel/buffer.h>
#include <ostrel/dict.h>
#include <ostrel/error.h>
#include <ostrel/hash.h>
#include <ostrel/list.h>
#include <ostrel/parser.h>
#include <ostrel/runtime.h>
#include <ostrel/valid.h>
#include <ostrel/regexp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/error.hpp"
#include "core/init_seams.hpp"
#include "core/util.hpp"
#include "text/chars.hpp"
#include "tree/tree_seams.hpp"
#include "valid/valid_tables.hpp"
#include "text/utf8.hpp"
#include "text/xstr.hpp"

// Builds, looks up, copies, frees and prints the records a parsed DTD leaves behind, and keeps the
// document's ID and reference tables. The add functions check their input, create the hash table
// on first use, fill a record and enter it under its key; element and attribute records are then
// linked into the DTD's children. An attribute also hangs on its element's record, which is made
// as an undefined placeholder if the element is not declared yet. Strings are interned in the
// document's dictionary or copied to the heap, and the free functions follow that choice. The
// assertions below pin field offsets, so moving a field stops the build.
static_assert(offsetof(xmlElementContent, type) == 0);
static_assert(offsetof(xmlElementContent, occurrence) == 4);
static_assert(offsetof(xmlElementContent, name) == 8);
static_assert(offsetof(xmlElementContent, first) == 16);
static_assert(offsetof(xmlElementContent, second) == 24);
static_assert(offsetof(xmlElementContent, parent) == 32);
static_assert(offsetof(xmlElementContent, prefix) == 40);
static_assert(sizeof(xmlElementContent) == 48);

// Declarations share the node header: any of them can be handled as a node.
static_assert(offsetof(xmlElement, type) == offsetof(xmlNode, type));
static_assert(offsetof(xmlElement, parent) == offsetof(xmlNode, parent));
static_assert(offsetof(xmlElement, doc) == offsetof(xmlNode, doc));
// The fields of the declaration itself start at 72, after the part it shares with xmlNode;
// xmlAttribute starts its own at the same offset.
static_assert(offsetof(xmlElement, contentType) == 72);
static_assert(offsetof(xmlElement, content) == 80);
static_assert(offsetof(xmlElement, attributes) == 88);
static_assert(offsetof(xmlElement, prefix) == 96);
static_assert(offsetof(xmlElement, contentAutomaton) == 104);
static_assert(sizeof(xmlElement) == 112);

static_assert(offsetof(xmlAttribute, doc) == offsetof(xmlNode, doc));
static_assert(offsetof(xmlAttribute, nextInElement) == 72);
static_assert(offsetof(xmlAttribute, attributeType) == 80);
static_assert(offsetof(xmlAttribute, defaultKind) == 84);
static_assert(offsetof(xmlAttribute, defaultValue) == 88);
static_assert(offsetof(xmlAttribute, enumeration) == 96);
static_assert(offsetof(xmlAttribute, prefix) == 104);
static_assert(offsetof(xmlAttribute, elementName) == 112);
static_assert(sizeof(xmlAttribute) == 120);

static_assert(offsetof(xmlEnumeration, next) == 0 && offsetof(xmlEnumeration, name) == 8);
static_assert(offsetof(xmlNotation, name) == 0 && offsetof(xmlNotation, publicId) == 8 &&
              offsetof(xmlNotation, systemId) == 16 && sizeof(xmlNotation) == 24);
static_assert(offsetof(xmlID, value) == 0 && offsetof(xmlID, attribute) == 8 &&
              offsetof(xmlID, attributeName) == 16 && offsetof(xmlID, line) == 24 &&
              offsetof(xmlID, document) == 32 && sizeof(xmlID) == 40);
static_assert(offsetof(xmlRef, value) == 0 && offsetof(xmlRef, attribute) == 8 &&
              offsetof(xmlRef, attributeName) == 16 && offsetof(xmlRef, line) == 24 &&
              sizeof(xmlRef) == 32);

namespace ostrel {
namespace {

// xmlParserCtxt.parseMode of the text reader.
constexpr int kParseReader = 5;

using ostrel::cs;

bool eq(const xmlChar *a, const char *b) { return a && std::strcmp(cs(a), b) == 0; }

// Frees a block that may be NULL.
void drop(const void *p) {
    if (p) xmlFree(const_cast<void *>(p));
}

// --- messages ---------------------------------------------------------------

// The parser context a validation context is embedded in, if any: only
// then do reports carry the parse position.
xmlParserCtxt *parserOf(const xmlValidCtxt *ctxt) {
    // The flag alone is not enough: callbackData is an untyped pointer. It is taken for the parser
    // only if stepping back from ctxt by the offset of validationContext lands exactly on it,
    // which holds for an embedded context. The addresses are compared as integers, so nothing is
    // read through callbackData before the match.
    if (!ctxt || !(ctxt->flags & XML_VCTXT_PARSER_OWNED) || !ctxt->callbackData) return nullptr;
    auto at = reinterpret_cast<uintptr_t>(ctxt) - offsetof(xmlParserCtxt, validationContext);
    if (at != reinterpret_cast<uintptr_t>(ctxt->callbackData)) return nullptr;
    return static_cast<xmlParserCtxt *>(ctxt->callbackData);
}

// Raises in the validation domain through the context's callbacks (the
// warning callback for warnings); without a context, the library's
// default reporting applies.
void report(const xmlValidCtxt *ctxt, const void *node, int code, xmlErrorLevel level,
            const char *msg, const xmlChar *s1 = nullptr, const xmlChar *s2 = nullptr,
            const xmlChar *s3 = nullptr) {
    // With a null ctxt both channel and data stay null. The strings are passed twice below: once
    // to be stored in the error record, once as arguments for the format in msg.
    xmlGenericErrorFunc channel = nullptr;
    void *data = nullptr;
    if (ctxt) {
        channel = level == XML_LEVEL_WARNING ? ctxt->warningCallback : ctxt->errorCallback;
        data = ctxt->callbackData;
    }
    __xmlRaiseError(nullptr, channel, data, parserOf(ctxt), const_cast<void *>(node),
                    XML_DOMAIN_VALID, code, level, nullptr, 0, cs(s1), cs(s2), cs(s3), 0, 0, msg,
                    cs(s1), cs(s2), cs(s3));
}

void internalError(const char *msg) {
    report(nullptr, nullptr, XML_ERR_INTERNAL_ERROR, XML_LEVEL_ERROR, msg);
}

// Reports at fatal level through the error callback. what may be null, in which case the message
// goes out without a detail; ctxt may be null too.
void memoryError(const xmlValidCtxt *ctxt, const char *what) {
    xmlGenericErrorFunc channel = ctxt ? ctxt->errorCallback : nullptr;
    void *data = ctxt ? ctxt->callbackData : nullptr;
    if (what)
        __xmlRaiseError(nullptr, channel, data, parserOf(ctxt), nullptr, XML_DOMAIN_VALID,
                        XML_ERR_NO_MEMORY, XML_LEVEL_FATAL, nullptr, 0, what, nullptr, nullptr, 0, 0,
                        "Memory allocation failed : %s\n", what);
    else
        __xmlRaiseError(nullptr, channel, data, parserOf(ctxt), nullptr, XML_DOMAIN_VALID,
                        XML_ERR_NO_MEMORY, XML_LEVEL_FATAL, nullptr, 0, nullptr, nullptr, nullptr,
                        0, 0, "Memory allocation failed\n");
}

// --- strings ----------------------------------------------------------------

xmlDict *dictOf(const xmlDoc *doc) { return doc ? doc->dict : nullptr; }

// A string for a record: interned when dict is given, else copied.  NULL
// stays NULL; *ok turns false on failure.
const xmlChar *keep(xmlDict *dict, const xmlChar *s, bool *ok) {
    // Once *ok is false, further calls return null without allocating. A creator can therefore
    // fill all its fields in a row, test ok once at the end and free the record, with the unfilled
    // fields null.
    if (!s || !*ok) return nullptr;
    const xmlChar *r = dict ? xmlDictLookup(dict, s, -1) : dupStr(s);
    if (!r) *ok = false;
    return r;
}

const xmlChar *copyOwned(const xmlChar *s, bool *ok) { return keep(nullptr, s, ok); }

// Counterpart of keep: a string the dictionary owns is left to it, and any other is freed. Asking
// the dictionary lets one record mix interned and heap strings. With a null dict the string is
// taken to be a heap copy.
void release(xmlDict *dict, const xmlChar *s) {
    if (s && !(dict && xmlDictOwns(dict, s) == 1)) drop(s);
}

// A QName split at its first colon without allocating in the common case:
// the local part points into the name, a short prefix sits in a local
// block.  A name without a colon, or starting with one, has no prefix.
class QName {
public:
    // For "a:b" the prefix is a copy of "a" and local points at "b" inside the caller's string, so
    // that string must outlive this object. For "ab" or ":b" local is the whole name and prefix is
    // null. A null name gives null for both and still counts as ok.
    explicit QName(const xmlChar *name) : local_(name) {
        const char *colon = name ? std::strchr(cs(name), ':') : nullptr;
        if (!colon || colon == cs(name)) return;
        size_t n = size_t(colon - cs(name));
        // Strictly less, to leave room for the terminator: prefixes of up to 63 bytes fit the
        // 64-byte block, longer ones go to the heap.
        if (n < sizeof small_) {
            std::memcpy(small_, name, n);
            small_[n] = 0;
            prefix_ = small_;
        } else {
            heap_ = dupBytes(name, n);
            if (!heap_) {
                ok_ = false;
                return;
            }
            prefix_ = heap_;
        }
        local_ = reinterpret_cast<const xmlChar *>(colon + 1);
    }
    // prefix_ may point into small_ of this very object, and heap_ is freed by the destructor, so
    // a plain copy would dangle or free twice.
    QName(const QName &) = delete;
    QName &operator=(const QName &) = delete;
    ~QName() { drop(heap_); }

    bool ok() const { return ok_; }
    const xmlChar *local() const { return local_; }
    const xmlChar *prefix() const { return prefix_; }

private:
    const xmlChar *local_;
    const xmlChar *prefix_ = nullptr;
    xmlChar small_[64];
    xmlChar *heap_ = nullptr;
    bool ok_ = true;
};

// prefix ":" name into a 50-byte scratch block, or a heap block when it
// does not fit (freed by the destructor); name alone without a prefix.
class QualifiedName {
public:
    // Without a prefix get() returns the caller's own pointer, not a copy. If the heap block
    // cannot be had get() returns null, so callers must test it even when name was not null.
    QualifiedName(const xmlChar *name, const xmlChar *prefix) : text_(name) {
        if (!name || !prefix) return;
        size_t lp = std::strlen(cs(prefix)), ln = std::strlen(cs(name));
        xmlChar *out = small_;
        // The 2 covers the colon and the terminator: "xml" and "lang" need 3 + 4 + 2 = 9 bytes,
        // and the scratch block serves as long as both lengths together are at most 48.
        if (lp + ln + 2 > sizeof small_) {
            out = heap_ = static_cast<xmlChar *>(xmlMallocAtomic(lp + ln + 2));
            if (!heap_) {
                errMemory(XML_DOMAIN_TREE, "building QName");
                text_ = nullptr;
                return;
            }
        }
        std::memcpy(out, prefix, lp);
        out[lp] = ':';
        std::memcpy(out + lp + 1, name, ln + 1);
        text_ = out;
    }
    QualifiedName(const QualifiedName &) = delete;
    QualifiedName &operator=(const QualifiedName &) = delete;
    ~QualifiedName() { drop(heap_); }
    const xmlChar *get() const { return text_; }

private:
    const xmlChar *text_;
    xmlChar small_[50];
    xmlChar *heap_ = nullptr;
};

// --- content models ------------------------------------------------------------

bool validContentType(int t) { return t >= XML_CONTENT_PCDATA && t <= XML_CONTENT_CHOICE; }

// One node with its name interned in (or copied for) dict; no links.
xmlElementContent *newContentNode(xmlDict *dict, int type, int occurrence, const xmlChar *name,
                                  const xmlChar *prefix) {
    // Does not report a failure itself; the callers do. The type is stored unchecked, so checking
    // it is up to them as well.
    auto *n = allocZeroed<xmlElementContent>();
    if (!n) return nullptr;
    n->type = static_cast<xmlElementContentType>(type);
    n->occurrence = static_cast<xmlElementContentOccur>(occurrence);
    bool ok = true;
    n->name = keep(dict, name, &ok);
    n->prefix = keep(dict, prefix, &ok);
    if (!ok) {
        // Only the name can need releasing here: if the name failed, keep did not try the prefix,
        // and if the prefix failed it is null.
        release(dict, n->name);
        xmlFree(n);
        return nullptr;
    }
    return n;
}

// Copies first recursively (group nesting) and the second chain
// iteratively (group length).  *failed tells whether some node could not
// be copied; what was copied is returned either way.
xmlElementContent *copyContent(xmlDict *dict, const xmlElementContent *cur, bool *failed) {
    if (!cur) return nullptr;
    xmlElementContent *ret = newContentNode(dict, cur->type, cur->occurrence, cur->name, cur->prefix);
    if (!ret) {
        memoryError(nullptr, "malloc failed");
        *failed = true;
        return nullptr;
    }
    if (cur->first) {
        ret->first = copyContent(dict, cur->first, failed);
        if (ret->first) ret->first->parent = ret;
    }
    xmlElementContent *prev = ret;
    // A model such as a , b , c is held as a sequence of a and a second sequence of b and c, so
    // its length runs along second. Looping here keeps the recursion depth tied to nesting rather
    // than to the number of members.
    for (cur = cur->second; cur; cur = cur->second) {
        xmlElementContent *tmp =
            newContentNode(dict, cur->type, cur->occurrence, cur->name, cur->prefix);
        if (!tmp) {
            memoryError(nullptr, "malloc failed");
            *failed = true;
            // The part built so far is well linked and can be freed or used as it is;
            // copyContentStrict frees it, while xmlCopyDocElementContent hands it out.
            return ret;
        }
        prev->second = tmp;
        tmp->parent = prev;
        if (cur->first) {
            tmp->first = copyContent(dict, cur->first, failed);
            if (tmp->first) tmp->first->parent = tmp;
        }
        prev = tmp;
    }
    return ret;
}

// Frees bottom up without recursion, so long models do not use up the call stack. For (a , b) it
// descends to a at depth 1, frees it, moves to its sibling b at the same depth, frees that, climbs
// to the group at depth 0 and frees it. dict must be the one the names were interned in.
void freeContent(xmlDict *dict, xmlElementContent *cur) {
    if (!cur) return;
    size_t depth = 0;
    while (true) {
        while (cur->first || cur->second) {
            cur = cur->first ? cur->first : cur->second;
            ++depth;
        }
        // Stops at the first node with an unknown type; that node and the ones above it are not
        // freed.
        if (!validContentType(cur->type)) {
            internalError("Internal: ELEMENT content corrupted invalid type\n");
            return;
        }
        release(dict, cur->name);
        release(dict, cur->prefix);
        xmlElementContent *parent = cur->parent;
        // Depth, not the parent pointer, marks the root: an adopted model has a marker in its
        // root's parent that must not be followed as a node.
        if (depth == 0 || !parent) {
            xmlFree(cur);
            return;
        }
        // Clearing the link before the node is freed keeps the descent above from entering it
        // again when the walk comes back to the parent.
        if (cur == parent->first)
            parent->first = nullptr;
        else
            parent->second = nullptr;
        xmlFree(cur);
        if (parent->second) {
            cur = parent->second;
        } else {
            --depth;
            cur = parent;
        }
    }
}

void occurrenceSuffix(xmlBuffer *buf, int occurrence) {
    switch (occurrence) {
        case XML_OCCURS_OPTIONAL: xmlBufferCCat(buf, "?"); break;
        case XML_OCCURS_ZERO_OR_MORE: xmlBufferCCat(buf, "*"); break;
        case XML_OCCURS_ONE_OR_MORE: xmlBufferCCat(buf, "+"); break;
        default: break;
    }
}

bool isGroup(const xmlElementContent *c) {
    return c->type == XML_CONTENT_SEQUENCE || c->type == XML_CONTENT_CHOICE;
}

// A group inside another needs its own parentheses unless it continues
// its parent's chain.
bool ownParens(const xmlElementContent *c) {
    // Reads c->parent, so it must not be called on the root of a model. In a , b , c the inner
    // sequence continues the chain and gets no parentheses; in a , (b , c)* its occurrence forces
    // them.
    return isGroup(c) && (c->type != c->parent->type || c->occurrence != XML_OCCURS_ONCE);
}

// The content model in declaration syntax, walked without recursion.
void dumpContent(xmlBuffer *buf, xmlElementContent *content) {
    // The outer parentheses and the root's suffix are written here and at the end; the loop
    // handles what lies between. For (a , (b | c)*) it writes a, the comma, an inner parenthesis,
    // b, the bar and c, then climbs through the choice, closing it and adding the star, until it
    // reaches content.
    xmlBufferCCat(buf, "(");
    xmlElementContent *cur = content;
    do {
        // An operand that is missing ends the output at this point, without the closing
        // parenthesis.
        if (!cur) return;
        switch (cur->type) {
            case XML_CONTENT_PCDATA: xmlBufferCCat(buf, "#PCDATA"); break;
            case XML_CONTENT_ELEMENT:
                if (cur->prefix) {
                    xmlBufferCat(buf, cur->prefix);
                    xmlBufferCCat(buf, ":");
                }
                xmlBufferCat(buf, cur->name);
                break;
            case XML_CONTENT_SEQUENCE:
            case XML_CONTENT_CHOICE:
                if (cur != content && ownParens(cur)) xmlBufferCCat(buf, "(");
                cur = cur->first;
                continue;
            default: internalError("Internal: ELEMENT cur corrupted invalid type\n"); return;
        }
        // Climb from the leaf to the next second operand still to write.
        while (cur != content) {
            xmlElementContent *parent = cur->parent;
            if (!parent) return;
            if (ownParens(cur)) xmlBufferCCat(buf, ")");
            occurrenceSuffix(buf, cur->occurrence);
            // Coming up from the first operand means the second is still to be written, so the
            // separator goes out and the outer loop resumes there. Coming up from the second means
            // the group is finished and the climb goes on.
            if (cur == parent->first) {
                xmlBufferCCat(buf, parent->type == XML_CONTENT_SEQUENCE ? " , " : " | ");
                cur = parent->second;
                break;
            }
            cur = parent;
        }
    } while (cur != content);
    xmlBufferCCat(buf, ")");
    occurrenceSuffix(buf, content->occurrence);
}

// Does no bounds check: the caller must have made sure that s and its terminator fit. len is moved
// along so that it stays the length of the text in buf.
void appendText(char *buf, size_t &len, const char *s) {
    size_t n = std::strlen(s);
    std::memcpy(buf + len, s, n + 1);
    len += n;
}

// Appends " ..." when the text was cut (unless it already ends so).
void truncated(char *buf, int size, size_t len) {
    // Needs 5 free bytes for the four characters and the terminator. The test for a final dot
    // keeps enclosing groups, which run into the same limit as the recursion unwinds, from adding
    // the mark again.
    if (size - int(len) > 4 && (len == 0 || buf[len - 1] != '.')) appendText(buf, len, " ...");
}

// Appends to buf, which must already hold a terminated string. englob asks for parentheses around
// this part. A null content adds nothing.
void snprintContent(char *buf, int size, const xmlElementContent *content, bool englob) {
    if (!content) return;
    size_t len = std::strlen(buf);
    // The 50 bytes are a margin for the fixed pieces written at this level: parentheses,
    // separators, #PCDATA and the suffix. With size 100 and 60 bytes used, 40 remain and the text
    // is cut here.
    if (size - int(len) < 50) {
        truncated(buf, size, len);
        return;
    }
    if (englob) appendText(buf, len, "(");
    switch (content->type) {
        case XML_CONTENT_PCDATA: appendText(buf, len, "#PCDATA"); break;
        case XML_CONTENT_ELEMENT: {
            size_t qlen = content->name ? std::strlen(cs(content->name)) : 0;
            if (content->prefix) qlen += std::strlen(cs(content->prefix)) + 1;
            // Names have no length limit, so they are measured apart from the 50-byte margin; qlen
            // counts prefix, colon and local name, and the 10 leaves room for what follows the
            // name.
            if (size_t(size) - len < qlen + 10) {
                appendText(buf, len, " ...");
                return;
            }
            if (content->prefix) {
                appendText(buf, len, cs(content->prefix));
                appendText(buf, len, ":");
            }
            if (content->name) appendText(buf, len, cs(content->name));
            break;
        }
        case XML_CONTENT_SEQUENCE:
        case XML_CONTENT_CHOICE: {
            const xmlElementContent *first = content->first, *second = content->second;
            snprintContent(buf, size, first, first && isGroup(first));
            // The recursive call wrote into buf without touching this level's len, so the length
            // has to be measured again before anything is appended.
            len = std::strlen(buf);
            if (size - int(len) < 50) {
                truncated(buf, size, len);
                return;
            }
            bool seq = content->type == XML_CONTENT_SEQUENCE;
            appendText(buf, len, seq ? " , " : " | ");
            // A second operand of the same kind that occurs once is the rest of this chain and is
            // written flat, as in a , b , c. The other kind of group, or one with its own suffix,
            // needs parentheses to keep its meaning.
            bool paren = second &&
                         ((second->type == (seq ? XML_CONTENT_CHOICE : XML_CONTENT_SEQUENCE)) ||
                          (second->type != XML_CONTENT_ELEMENT &&
                           second->occurrence != XML_OCCURS_ONCE));
            snprintContent(buf, size, second, paren);
            len = std::strlen(buf);
            break;
        }
        default: break;
    }
    // At least 3 bytes must be free here: one for the parenthesis, one for the suffix and one for
    // the terminator.
    if (size - int(len) <= 2) return;
    if (englob) appendText(buf, len, ")");
    switch (content->occurrence) {
        case XML_OCCURS_OPTIONAL: appendText(buf, len, "?"); break;
        case XML_OCCURS_ZERO_OR_MORE: appendText(buf, len, "*"); break;
        case XML_OCCURS_ONE_OR_MORE: appendText(buf, len, "+"); break;
        default: break;
    }
}

// --- value syntax ----------------------------------------------------------------

// A character that can never be part of a name, standing for a malformed
// UTF-8 sequence.
constexpr uint32_t kBadChar = 0xFFFFFFFF;

// Decodes the character at p and advances; 0 at the terminator.
uint32_t nextChar(const xmlChar *&p) {
    xmlChar c = *p;
    if (c < 0x80) {
        // p stays on the terminator, so reading again past the end yields 0 again and does not
        // leave the string.
        if (c) ++p;
        return c;
    }
    uint32_t v;
    int n = decodeUtf8Seq(p, &v);
    // p does not move past a malformed sequence. Since kBadChar belongs to no name class, the
    // scanners stop on it, and the value is refused because the last character read is not 0.
    if (n == 0) return kBadChar;
    p += n;
    return v;
}

// The name rules of a document: the older ones when it was parsed so.
// kBadChar is in no class of either.
struct NameRules {
    // Tells whether the document was parsed with the older name rules. A null document selects the
    // current ones.
    bool old;
    explicit NameRules(const xmlDoc *doc) : old(doc && (doc->docProperties & XML_DOC_OLD_NAME_RULES)) {}
    bool start(uint32_t c) const { return old ? isNameStartOldCp(c) : isNameStartCp(c); }
    bool inName(uint32_t c) const { return old ? isNameOldCp(c) : isNameCp(c); }
};

// Reads one Name from c onward (c is its first character, already read).
uint32_t scanName(const NameRules &r, const xmlChar *&p, uint32_t c, bool *ok) {
    if (!r.start(c)) {
        *ok = false;
        return c;
    }
    // Returns the first character that is not part of the name, with p already beyond it. For "a
    // b" the result is the space and p points at b; callers test the result for 0 to know that the
    // whole value was used.
    do c = nextChar(p);
    while (r.inName(c));
    return c;
}

// Same contract as scanName, except that the first character may be any name character, so "1a"
// passes here and fails there.
uint32_t scanNmtoken(const NameRules &r, const xmlChar *&p, uint32_t c, bool *ok) {
    if (!r.inName(c)) {
        *ok = false;
        return c;
    }
    do c = nextChar(p);
    while (r.inName(c));
    return c;
}

int validateName(const xmlDoc *doc, const xmlChar *value) {
    if (!value) return 0;
    NameRules r(doc);
    bool ok = true;
    uint32_t c = scanName(r, value, nextChar(value), &ok);
    return ok && c == 0;
}

int validateNames(const xmlDoc *doc, const xmlChar *value) {
    if (!value) return 0;
    NameRules r(doc);
    bool ok = true;
    uint32_t c = scanName(r, value, nextChar(value), &ok);
    // Each run of spaces must be followed by another name. "a  b" is accepted, while "a " fails
    // because scanName then starts on the terminator; a leading space fails in the first scan.
    while (ok && c == 0x20) {
        while (c == 0x20) c = nextChar(value);
        c = scanName(r, value, c, &ok);
    }
    return ok && c == 0;
}

int validateNmtoken(const xmlDoc *doc, const xmlChar *value) {
    if (!value) return 0;
    NameRules r(doc);
    bool ok = true;
    uint32_t c = scanNmtoken(r, value, nextChar(value), &ok);
    return ok && c == 0;
}

int validateNmtokens(const xmlDoc *doc, const xmlChar *value) {
    if (!value) return 0;
    NameRules r(doc);
    // Looser than validateNames at both ends: leading blanks of any kind are skipped, and the
    // break below accepts trailing spaces. Between tokens only 0x20 separates. A value with no
    // token at all is refused by the scan.
    uint32_t c = nextChar(value);
    while (isBlankByte(c)) c = nextChar(value);
    bool ok = true;
    c = scanNmtoken(r, value, c, &ok);
    while (ok && c == 0x20) {
        while (c == 0x20) c = nextChar(value);
        if (c == 0) break;
        c = scanNmtoken(r, value, c, &ok);
    }
    return ok && c == 0;
}

// Checks only the form of the value for the declared type; whether an ID exists or a token is
// among the enumerated ones is not looked at. CDATA and unknown types accept any value that is not
// null.
int validateAttributeValue(const xmlDoc *doc, int type, const xmlChar *value) {
    if (!value) return 0;
    switch (type) {
        case XML_ATYPE_IDREFS:
        case XML_ATYPE_ENTITIES: return validateNames(doc, value);
        case XML_ATYPE_NMTOKEN: return validateNmtoken(doc, value);
        case XML_ATYPE_NMTOKENS:
        case XML_ATYPE_ENUMERATION: return validateNmtokens(doc, value);
        case XML_ATYPE_ID:
        case XML_ATYPE_IDREF:
        case XML_ATYPE_ENTITY:
        case XML_ATYPE_NOTATION: return validateName(doc, value);
        default: return 1;
    }
}

// --- records ------------------------------------------------------------------

// Creates the table behind field on first use, sharing dict.
xmlHashTable *ensureTable(void *&field, xmlDict *dict) {
    // Returns null if the table could not be created. field then stays null, so a later call tries
    // again.
    if (!field) field = xmlHashCreateDict(0, dict);
    return static_cast<xmlHashTable *>(field);
}

xmlNode *asNode(void *decl) { return static_cast<xmlNode *>(decl); }

void freeEnumeration(xmlEnumeration *cur) {
    while (cur) {
        xmlEnumeration *next = cur->next;
        drop(cur->name);
        xmlFree(cur);
        cur = next;
    }
}

void freeElement(xmlElement *elem) {
    if (!elem) return;
    unlinkDecl(asNode(elem));
    freeContent(dictOf(elem->doc), elem->content);
    // Name and prefix are heap copies made by newElement even when the document has a dictionary,
    // while the names in the content model may be interned. That is why the model is freed with
    // the dictionary and these are not.
    drop(elem->name);
    drop(elem->prefix);
    if (elem->contentAutomaton) xmlRegFreeRegexp(elem->contentAutomaton);
    xmlFree(elem);
}

void freeAttribute(xmlAttribute *attr) {
    if (!attr) return;
    unlinkDecl(asNode(attr));
    freeEnumeration(attr->enumeration);
    // xmlAddAttributeDecl interns these strings when there is a dictionary, whereas table copies
    // hold heap strings; release tells the two apart. The enumeration's names are heap copies in
    // both cases.
    xmlDict *dict = dictOf(attr->doc);
    release(dict, attr->elementName);
    release(dict, attr->name);
    release(dict, attr->defaultValue);
    release(dict, attr->prefix);
    xmlFree(attr);
}

void freeNotation(xmlNotation *nota) {
    if (!nota) return;
    drop(nota->name);
    drop(nota->publicId);
    drop(nota->systemId);
    xmlFree(nota);
}

void freeId(xmlID *id) {
    if (!id) return;
    drop(id->value);
    // addId interns this name when the document has a dictionary, so it cannot simply be freed.
    // The dictionary is reached through id->document, which has to be set before the record can be
    // passed here.
    release(dictOf(id->document), id->attributeName);
    xmlFree(id);
}

void freeRef(xmlRef *ref) {
    if (!ref) return;
    drop(ref->value);
    // Unlike in an xmlID, the name is a heap copy: an xmlRef has no document field from which a
    // dictionary could be found.
    drop(ref->attributeName);
    xmlFree(ref);
}

void freeElementEntry(void *p, const xmlChar *) { freeElement(static_cast<xmlElement *>(p)); }
void freeAttributeEntry(void *p, const xmlChar *) { freeAttribute(static_cast<xmlAttribute *>(p)); }
void freeNotationEntry(void *p, const xmlChar *) { freeNotation(static_cast<xmlNotation *>(p)); }
void freeIdEntry(void *p, const xmlChar *) { freeId(static_cast<xmlID *>(p)); }
void freeRefLink(xmlLink *lk) { freeRef(static_cast<xmlRef *>(xmlLinkGetData(lk))); }
// The payload of the reference table is a list, not a record. xmlAddRef creates the lists with
// freeRefLink, so deleting one frees its records too.
void freeRefListEntry(void *p, const xmlChar *) { xmlListDelete(static_cast<xmlList *>(p)); }

// Reference lists compare records by identity: removal then takes out
// exactly the record asked for, and since no two records are ordered,
// insertion at the back keeps registration order.
int compareRefs(const void *a, const void *b) { return a == b ? 0 : -1; }

// An element declaration record with owned copies of local and prefix.
xmlElement *newElement(const xmlChar *local, const xmlChar *prefix) {
    auto *e = allocZeroed<xmlElement>();
    if (!e) return nullptr;
    e->type = XML_ELEMENT_DECL;
    bool ok = true;
    e->name = copyOwned(local, &ok);
    e->prefix = copyOwned(prefix, &ok);
    if (!ok) {
        freeElement(e);
        return nullptr;
    }
    return e;
}

bool isNsDecl(const xmlAttribute *a) { return eq(a->name, "xmlns") || eq(a->prefix, "xmlns"); }

// Links attr into its element's list: namespace declarations first.
void insertInElement(xmlElement *elem, xmlAttribute *attr) {
    // A namespace declaration goes to the very front. Any other attribute goes after the leading
    // namespace declarations and after the first ordinary attribute: with xmlns, a in the list,
    // adding b and then c gives xmlns, a, c, b. The list is thus not in declaration order; the
    // DTD's children are.
    if (isNsDecl(attr) || !elem->attributes) {
        attr->nextInElement = elem->attributes;
        elem->attributes = attr;
        return;
    }
    xmlAttribute *tmp = elem->attributes;
    while (isNsDecl(tmp) && tmp->nextInElement) tmp = tmp->nextInElement;
    attr->nextInElement = tmp->nextInElement;
    tmp->nextInElement = attr;
}

// The element declaration (local, prefix) of dtd, created as an undefined
// placeholder (in the table, not among the DTD's children) when missing.
xmlElement *elementForAttributes(xmlValidCtxt *ctxt, xmlDtd *dtd, const xmlChar *elemName) {
    // Attribute lists may come before the element declaration, so the record found here can be
    // real or a placeholder. xmlAddElementDecl later recognises a placeholder by its undefined
    // content type and turns it into the declaration.
    QName q(elemName);
    if (!q.ok()) {
        memoryError(ctxt, "element table allocation failed");
        return nullptr;
    }
    xmlHashTable *table = ensureTable(dtd->elements, dictOf(dtd->doc));
    if (!table) {
        memoryError(ctxt, "element table allocation failed");
        return nullptr;
    }
    if (auto *e = static_cast<xmlElement *>(xmlHashLookup2(table, q.local(), q.prefix()))) return e;
    xmlElement *e = newElement(q.local(), q.prefix());
    // If newElement failed, e is null and freeElement ignores it; if only the insertion failed,
    // the record is in no table yet and is freed here.
    if (!e || xmlHashAddEntry2(table, q.local(), q.prefix(), e) != 0) {
        freeElement(e);
        memoryError(ctxt, "element table allocation failed");
        return nullptr;
    }
    e->doc = dtd->doc;
    return e;
}

void *copyElementEntry(void *payload, const xmlChar *) {
    const auto *src = static_cast<const xmlElement *>(payload);
    // The copy's document, attribute list and automaton stay null, and it is in no child list;
    // only the names, the content type and the model are carried over.
    xmlElement *e = newElement(src->name, src->prefix);
    if (!e) {
        memoryError(nullptr, "malloc failed");
        return nullptr;
    }
    e->contentType = src->contentType;
    if (src->content) {
        // The model is copied without a dictionary because the copy has no document: freeElement
        // will find no dictionary either and free the names as heap strings.
        e->content = copyContentStrict(nullptr, src->content);
        if (!e->content) {
            freeElement(e);
            return nullptr;
        }
    }
    return e;
}

xmlEnumeration *copyEnumeration(const xmlEnumeration *cur) {
    xmlEnumeration *head = nullptr, **tail = &head;
    // tail points at the link to be filled next, so the first entry needs no special case and the
    // order is kept. On failure the part copied so far is freed and null returned, which for an
    // empty source is also the normal result; callers test the source first if they need to tell.
    for (; cur; cur = cur->next) {
        xmlEnumeration *n = xmlCreateEnumeration(cur->name);
        if (!n) {
            freeEnumeration(head);
            return nullptr;
        }
        *tail = n;
        tail = &n->next;
    }
    return head;
}

void *copyAttributeEntry(void *payload, const xmlChar *) {
    const auto *src = static_cast<const xmlAttribute *>(payload);
    auto *a = allocZeroed<xmlAttribute>();
    if (!a) {
        memoryError(nullptr, "malloc failed");
        return nullptr;
    }
    // Strings are heap copies because the new record has no document and so no dictionary.
    // nextInElement stays null: the copy belongs to no element's list yet.
    a->type = XML_ATTRIBUTE_DECL;
    a->attributeType = src->attributeType;
    a->defaultKind = src->defaultKind;
    bool ok = true;
    a->name = copyOwned(src->name, &ok);
    a->prefix = copyOwned(src->prefix, &ok);
    a->elementName = copyOwned(src->elementName, &ok);
    a->defaultValue = copyOwned(src->defaultValue, &ok);
    // The source is tested first since a null result from copyEnumeration means failure only when
    // there was something to copy.
    if (ok && src->enumeration) ok = (a->enumeration = copyEnumeration(src->enumeration)) != nullptr;
    if (!ok) {
        freeAttribute(a);
        memoryError(nullptr, "malloc failed");
        return nullptr;
    }
    return a;
}

void *copyNotationEntry(void *payload, const xmlChar *) {
    const auto *src = static_cast<const xmlNotation *>(payload);
    auto *n = allocZeroed<xmlNotation>();
    bool ok = n != nullptr;
    // A null publicId or systemId is copied as null and does not count as a failure. If the record
    // itself could not be allocated, freeNotation below gets null and does nothing.
    if (ok) {
        n->name = copyOwned(src->name, &ok);
        n->publicId = copyOwned(src->publicId, &ok);
        n->systemId = copyOwned(src->systemId, &ok);
    }
    if (!ok) {
        freeNotation(n);
        memoryError(nullptr, "malloc failed");
        return nullptr;
    }
    return n;
}

// --- declaration output -----------------------------------------------------------

void dumpElement(xmlBuffer *buf, const xmlElement *elem) {
    const char *tail = nullptr;
    switch (elem->contentType) {
        case XML_DECL_EMPTY: tail = " EMPTY>\n"; break;
        case XML_DECL_ANY: tail = " ANY>\n"; break;
        case XML_DECL_MIXED:
        case XML_DECL_CHILDREN: break;
        // Placeholders made for attribute lists land here as well, since their type is undefined:
        // they are reported and nothing is written for them.
        default: internalError("Internal: ELEMENT struct corrupted invalid type\n"); return;
    }
    xmlBufferCCat(buf, "<!ELEMENT ");
    if (elem->prefix) {
        xmlBufferCat(buf, elem->prefix);
        xmlBufferCCat(buf, ":");
    }
    xmlBufferCat(buf, elem->name);
    if (tail) {
        xmlBufferCCat(buf, tail);
        return;
    }
    xmlBufferCCat(buf, " ");
    if (elem->content) dumpContent(buf, elem->content);
    xmlBufferCCat(buf, ">\n");
}

void dumpAttribute(xmlBuffer *buf, const xmlAttribute *attr) {
    // Both tables are indexed by the enumeration value, so their order must match xmlAttributeType
    // and xmlAttributeDefault; entry 0 is unused. The two types with a value list already carry
    // the opening parenthesis, which the branch below closes.
    static const char *const kTypes[] = {nullptr,      " CDATA",   " ID",       " IDREF",
                                         " IDREFS",    " ENTITY",  " ENTITIES", " NMTOKEN",
                                         " NMTOKENS",  " (",       " NOTATION ("};
    static const char *const kDefaults[] = {nullptr, "", " #REQUIRED", " #IMPLIED", " #FIXED"};
    xmlBufferCCat(buf, "<!ATTLIST ");
    xmlBufferCat(buf, attr->elementName);
    xmlBufferCCat(buf, " ");
    if (attr->prefix) {
        xmlBufferCat(buf, attr->prefix);
        xmlBufferCCat(buf, ":");
    }
    xmlBufferCat(buf, attr->name);
    int type = attr->attributeType;
    // An unknown type or default is reported but does not stop the output, so the rest of the
    // declaration is still written.
    if (type >= XML_ATYPE_CDATA && type <= XML_ATYPE_NOTATION)
        xmlBufferCCat(buf, kTypes[type]);
    else
        internalError("Internal: ATTRIBUTE struct corrupted invalid type\n");
    if (type == XML_ATYPE_ENUMERATION || type == XML_ATYPE_NOTATION) {
        for (const xmlEnumeration *e = attr->enumeration; e; e = e->next) {
            xmlBufferCat(buf, e->name);
            if (e->next) xmlBufferCCat(buf, " | ");
        }
        xmlBufferCCat(buf, ")");
    }
    int def = attr->defaultKind;
    if (def >= XML_ADEF_NONE && def <= XML_ADEF_FIXED)
        xmlBufferCCat(buf, kDefaults[def]);
    else
        internalError("Internal: ATTRIBUTE struct corrupted invalid def\n");
    if (attr->defaultValue) {
        xmlBufferCCat(buf, " ");
        xmlBufferWriteQuotedString(buf, attr->defaultValue);
    }
    xmlBufferCCat(buf, ">\n");
}

void dumpNotation(xmlBuffer *buf, const xmlNotation *nota) {
    xmlBufferCCat(buf, "<!NOTATION ");
    xmlBufferCat(buf, nota->name);
    if (nota->publicId) {
        xmlBufferCCat(buf, " PUBLIC ");
        xmlBufferWriteQuotedString(buf, nota->publicId);
        if (nota->systemId) {
            xmlBufferCCat(buf, " ");
            xmlBufferWriteQuotedString(buf, nota->systemId);
        }
    } else {
        // systemId is set whenever publicId is not: xmlAddNotationDecl refuses a notation that has
        // neither.
        xmlBufferCCat(buf, " SYSTEM ");
        xmlBufferWriteQuotedString(buf, nota->systemId);
    }
    xmlBufferCCat(buf, " >\n");
}

template <typename T, void (*Dump)(xmlBuffer *, const T *)>
void dumpTable(xmlBuffer *buf, xmlHashTable *table) {
    // Writes the records in the order the table scan visits them, which need not be the order of
    // declaration. Dump is a template argument, so the lambda captures nothing and can be passed
    // as a plain callback.
    if (!buf || !table) return;
    xmlHashScan(
        table,
        [](void *payload, void *data, const xmlChar *) {
            Dump(static_cast<xmlBuffer *>(data), static_cast<const T *>(payload));
        },
        buf);
}

// --- IDs and references ---------------------------------------------------------------

// Whether an ID or reference is being registered by the text reader,
// which frees nodes behind itself: then records keep names, not nodes.
bool streaming(const xmlValidCtxt *ctxt) {
    // A context that is not embedded in a parser gives null here and counts as not streaming, so
    // records made through it point at the attribute.
    const xmlParserCtxt *p = parserOf(ctxt);
    return p && p->parseMode == kParseReader;
}

int lineOf(const xmlAttr *attr) {
    return attr->parent ? int(seam::nodeLine(attr->parent)) : 0;
}

// Trims spaces (0x20) at both ends and collapses inner runs, in place.
void normalizeSpaces(xmlChar *s) {
    xmlChar *out = s;
    const xmlChar *in = s;
    while (*in == 0x20) ++in;
    // "  a  b " becomes "a b": a run of spaces writes one space, and only when another character
    // follows, so a trailing run writes none. out never overtakes in, which makes working in place
    // possible. Tabs and line ends are kept.
    while (*in) {
        if (*in == 0x20) {
            while (*in == 0x20) ++in;
            if (*in) *out++ = 0x20;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
}

struct RefSearch {
    const xmlAttr *attr;
    xmlRef *found;
};

int findRefOf(const void *data, void *user) {
    auto *s = static_cast<RefSearch *>(user);
    auto *ref = static_cast<xmlRef *>(const_cast<void *>(data));
    // Returning 1 lets the walk go on and 0 ends it, so found is the first match. Records made
    // while streaming have a null attribute and match no attribute.
    if (ref->attribute != s->attr) return 1;
    s->found = ref;
    return 0;
}

// Removes the first record of list that points at attr: whether one was.
bool removeRefOf(xmlList *list, const xmlAttr *attr) {
    RefSearch s{attr, nullptr};
    xmlListWalk(list, findRefOf, &s);
    if (!s.found) return false;
    // The list compares by identity, so this takes out the very record found above even if others
    // hold the same value. The list's deallocator then frees it.
    xmlListRemoveFirst(list, s.found);
    return true;
}

xmlAttribute *lookupAttrDecl(xmlDoc *doc, const xmlChar *elem, const xmlChar *name,
                             bool qualified) {
    xmlAttribute *decl = nullptr;
    auto lookup = [&](xmlDtd *dtd) {
        // The qualified lookup splits a prefix off name and searches by both parts; the other uses
        // name whole, with a null prefix in the key, and finds only declarations stored without
        // one.
        if (qualified) return xmlGetDtdAttrDesc(dtd, elem, name);
        return dtd && dtd->attributes
                   ? static_cast<xmlAttribute *>(
                         xmlHashLookup3(static_cast<xmlHashTable *>(dtd->attributes), name,
                                        nullptr, elem))
                   : nullptr;
    };
    decl = lookup(doc->intSubset);
    // The external subset is asked only if the internal one has no match, so an internal
    // declaration wins.
    if (!decl && doc->extSubset) decl = lookup(doc->extSubset);
    return decl;
}

// xmlAddID; *oom tells an allocation failure from a refusal.
xmlID *addId(xmlValidCtxt *ctxt, xmlDoc *doc, const xmlChar *value, xmlAttr *attr, bool *oom) {
    // A refusal for bad arguments, including an empty value, returns null with *oom untouched; the
    // caller must set it to false beforehand.
    if (!doc || !value || !*value || !attr) return nullptr;
    xmlHashTable *table = ensureTable(doc->ids, doc->dict);
    if (!table) {
        memoryError(ctxt, "xmlAddID: Table creation failed!\n");
        *oom = true;
        return nullptr;
    }
    // The first attribute to claim a value keeps it. The duplicate is reported only if there is a
    // context, and its attrType is left alone.
    if (xmlHashLookup(table, value)) {
        if (ctxt)
            report(ctxt, attr->parent, XML_VALID_ERR_ID_REDEFINED, XML_LEVEL_ERROR, "ID %s already defined\n",
                   value);
        return nullptr;
    }
    auto *id = allocZeroed<xmlID>();
    bool ok = id != nullptr;
    if (ok) {
        // Set before any string is stored, because freeId needs the document to find the
        // dictionary if a later step fails.
        id->document = doc;
        id->line = lineOf(attr);
        id->value = copyOwned(value, &ok);
        if (streaming(ctxt))
            id->attributeName = keep(doc->dict, attr->name, &ok);
        else
            id->attribute = attr;
    }
    if (!ok || xmlHashAddEntry(table, value, id) != 0) {
        freeId(id);
        memoryError(ctxt, "malloc failed");
        *oom = true;
        return nullptr;
    }
    // Marked only once the record is in the table, so a failed or refused registration leaves the
    // attribute unmarked.
    attr->attrType = XML_ATYPE_ID;
    return id;
}

}  // namespace

xmlElementContent *copyContentStrict(xmlDoc *doc, const xmlElementContent *content) {
    bool failed = false;
    xmlDict *dict = dictOf(doc);
    // Either the whole model or nothing: a partial copy would describe a different content model.
    // A null content gives null too, so callers that treat null as a failure pass a model that
    // exists.
    xmlElementContent *copy = copyContent(dict, content, &failed);
    if (failed) {
        freeContent(dict, copy);
        return nullptr;
    }
    return copy;
}

xmlHashTable *copyTableChecked(xmlHashTable *table, xmlHashCopier copier,
                               xmlHashDeallocator dealloc, int domain, const char *what) {
    if (!table) return nullptr;
    xmlHashTable *copy = xmlHashCopy(table, copier);
    if (!copy) {
        errMemory(domain, what);
        return nullptr;
    }
    // A copier that failed left a NULL payload (and reported why): the copy
    // is then incomplete and goes as a whole.
    auto count = [](xmlHashTable *t) {
        size_t n = 0;
        xmlHashScan(t, [](void *, void *data, const xmlChar *) { ++*static_cast<size_t *>(data); },
                    &n);
        return n;
    };
    // Comparing the two counts finds entries whose copier failed, since those are not counted in
    // the copy. dealloc must match what copier creates, as it frees the entries that did succeed.
    if (count(copy) != count(table)) {
        xmlHashFree(copy, dealloc);
        return nullptr;
    }
    return copy;
}

void removeRefsForAttr(xmlDoc *doc, xmlAttr *attr) {
    if (!doc || !attr || !doc->refs) return;
    // Attributes not marked as references are skipped, which spares a scan of the whole table.
    // xmlAddRef sets the mark on attributes that have no type yet.
    if (attr->attrType != XML_ATYPE_IDREF && attr->attrType != XML_ATYPE_IDREFS) return;
    // An IDREFS value registers one record per token, under each token:
    // the whole table is searched.  Emptied lists leave the table.
    struct Scan {
        xmlHashTable *table;
        const xmlAttr *attr;
    } scan{static_cast<xmlHashTable *>(doc->refs), attr};
    xmlHashScan(
        scan.table,
        [](void *payload, void *data, const xmlChar *name) {
            auto *list = static_cast<xmlList *>(payload);
            auto *s = static_cast<Scan *>(data);
            // Repeats until no record is left, because one attribute may be registered several
            // times under the same token, as with the value "a a".
            while (removeRefOf(list, s->attr)) {
            }
            if (xmlListEmpty(list) == 1) xmlHashRemoveEntry(s->table, name, freeRefListEntry);
        },
        &scan);
}

}  // namespace ostrel

// --- what the tree calls ---------------------------------------------------------------

namespace ostrel::seam {

void freeNotationTable(void *table) { xmlFreeNotationTable(static_cast<xmlHashTable *>(table)); }
void freeElementTable(void *table) { xmlFreeElementTable(static_cast<xmlHashTable *>(table)); }
void freeAttributeTable(void *table) { xmlFreeAttributeTable(static_cast<xmlHashTable *>(table)); }
void freeIDTable(void *table) { xmlFreeIDTable(static_cast<xmlHashTable *>(table)); }
void freeRefTable(void *table) { xmlFreeRefTable(static_cast<xmlHashTable *>(table)); }
int isID(xmlDoc *doc, xmlNode *elem, xmlAttr *attr) { return xmlIsID(doc, elem, attr); }
int addID(xmlDoc *doc, const xmlChar *value, xmlAttr *attr) {
    bool oom = false;
    if (ostrel::addId(nullptr, doc, value, attr, &oom)) return 0;
    // Three results: 0 when registered, -1 when memory ran out, and 1 when refused, as for a
    // duplicate or empty value.
    return oom ? -1 : 1;
}
int removeID(xmlDoc *doc, xmlAttr *attr) {
    int r = xmlRemoveID(doc, attr);
    // Cleared even if xmlRemoveID found no matching record, unlike in the public function, which
    // clears it only on success.
    if (attr) attr->attrType = 0;
    return r;
}
void removeRefsTo(xmlDoc *doc, xmlAttr *attr) { removeRefsForAttr(doc, attr); }

}  // namespace ostrel::seam

using namespace ostrel;

extern "C" {

// --- content models -----------------------------------------------------------------

xmlElementContentPtr xmlNewDocElementContent(xmlDocPtr doc, const xmlChar *name,
                                             xmlElementContentType type) {
    switch (type) {
        case XML_CONTENT_ELEMENT:
            // A name that does not fit the type is reported, but the node is created all the same;
            // only an unknown type stops the call.
            if (!name) internalError("xmlNewElementContent : name == NULL !\n");
            break;
        case XML_CONTENT_PCDATA:
        case XML_CONTENT_SEQUENCE:
        case XML_CONTENT_CHOICE:
            if (name) internalError("xmlNewElementContent : name != NULL !\n");
            break;
        default: internalError("Internal: ELEMENT content corrupted invalid type\n"); return nullptr;
    }
    // The name is stored split into prefix and local part. For the types without a name, QName
    // passes the null through and both fields stay null.
    QName q(name);
    xmlElementContent *n =
        q.ok() ? newContentNode(dictOf(doc), type, XML_OCCURS_ONCE, q.local(), q.prefix()) : nullptr;
    if (!n) memoryError(nullptr, "malloc failed");
    return n;
}

xmlElementContentPtr xmlNewElementContent(const xmlChar *name, xmlElementContentType type) {
    return xmlNewDocElementContent(nullptr, name, type);
}

xmlElementContentPtr xmlCopyDocElementContent(xmlDocPtr doc, xmlElementContentPtr content) {
    bool failed = false;
    return copyContent(dictOf(doc), content, &failed);
}

xmlElementContentPtr xmlCopyElementContent(xmlElementContentPtr content) {
    return xmlCopyDocElementContent(nullptr, content);
}

// doc must be the document the model was created for: its dictionary decides which names may be
// freed.
void xmlFreeDocElementContent(xmlDocPtr doc, xmlElementContentPtr content) {
    freeContent(dictOf(doc), content);
}

void xmlFreeElementContent(xmlElementContentPtr content) { freeContent(nullptr, content); }

void xmlSnprintfElementContent(char *buf, int size, xmlElementContentPtr content, int englob) {
    // buf must already hold a terminated string, since the text is appended to it. A size of zero
    // or less leaves it untouched.
    if (!buf || size <= 0) return;
    snprintContent(buf, size, content, englob != 0);
}

// Does nothing, so buf keeps what it held; xmlSnprintfElementContent, which knows the size, is the
// one that writes.
void xmlSprintfElementContent(char *, xmlElementContentPtr, int) {}

// --- declarations -------------------------------------------------------------------

xmlElementPtr xmlAddElementDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd, const xmlChar *name,
                                xmlElementTypeVal type, xmlElementContentPtr content) {
    if (!dtd || !name) return nullptr;
    const char *mismatch = nullptr;
    // EMPTY and ANY must come without a model, MIXED and CHILDREN with one. A mismatch is refused
    // before any table is created or changed.
    switch (type) {
        case XML_DECL_EMPTY:
            if (content) mismatch = "xmlAddElementDecl: content != NULL for EMPTY\n";
            break;
        case XML_DECL_ANY:
            if (content) mismatch = "xmlAddElementDecl: content != NULL for ANY\n";
            break;
        case XML_DECL_MIXED:
            if (!content) mismatch = "xmlAddElementDecl: content == NULL for MIXED\n";
            break;
        case XML_DECL_CHILDREN:
            if (!content) mismatch = "xmlAddElementDecl: content == NULL for ELEMENT\n";
            break;
        default: mismatch = "Internal: ELEMENT decl corrupted invalid type\n"; break;
    }
    if (mismatch) {
        report(ctxt, nullptr, XML_ERR_INTERNAL_ERROR, XML_LEVEL_ERROR, mismatch);
        return nullptr;
    }
    QName q(name);
    xmlHashTable *table = q.ok() ? ensureTable(dtd->elements, dictOf(dtd->doc)) : nullptr;
    if (!table) {
        memoryError(ctxt, "xmlAddElementDecl: Table creation failed!\n");
        return nullptr;
    }
    // Redefinition is checked before anything changes, so a refused
    // declaration leaves every table as it was.
    auto *ret = static_cast<xmlElement *>(xmlHashLookup2(table, q.local(), q.prefix()));
    // A record whose type is still undefined is a placeholder from an attribute list: it is filled
    // in below and keeps its attributes. Any other type means a second declaration, which is
    // refused.
    if (ret && ret->contentType != XML_DECL_UNDEFINED) {
        report(ctxt, dtd, XML_VALID_ERR_ELEMENT_REDEFINED, XML_LEVEL_ERROR, "Redefinition of element %s\n", name);
        return nullptr;
    }
    // A parser-owned context hands the model over instead of having it copied. With any other
    // context, or none, the caller keeps its model and must free it. When null is returned the
    // model stays the caller's in both cases.
    bool adopt = ctxt && (ctxt->flags & XML_VCTXT_PARSER_OWNED);
    xmlElementContent *model = content;
    if (content && !adopt) {
        model = copyContentStrict(dtd->doc, content);
        if (!model) {
            memoryError(ctxt, "malloc failed");
            return nullptr;
        }
    }
    if (!ret) {
        ret = newElement(q.local(), q.prefix());
        if (!ret || xmlHashAddEntry2(table, q.local(), q.prefix(), ret) != 0) {
            freeElement(ret);
            // Frees the model only if it is the copy made above; an adopted one still belongs to
            // the caller, as ret does not refer to it yet.
            if (model != content) freeContent(dictOf(dtd->doc), model);
            memoryError(ctxt, "malloc failed");
            return nullptr;
        }
    }
    // An attribute-list declaration of the internal subset may have made a
    // placeholder for this element: its attributes come over to the real
    // declaration (after any the placeholder of this table already holds).
    xmlDtd *internal = dtd->doc ? dtd->doc->intSubset : nullptr;
    if (internal && internal != dtd && internal->elements) {
        auto *t = static_cast<xmlHashTable *>(internal->elements);
        auto *ph = static_cast<xmlElement *>(xmlHashLookup2(t, q.local(), q.prefix()));
        if (ph && ph->contentType == XML_DECL_UNDEFINED) {
            // Appends the list as a whole: if the record here holds x and the internal placeholder
            // holds y, the result is x, y. The placeholder's own list is then cleared, so the
            // attributes have one owner.
            xmlAttribute **tail = &ret->attributes;
            while (*tail) tail = &(*tail)->nextInElement;
            *tail = ph->attributes;
            ph->attributes = nullptr;
            // Taken out of the table without a deallocator and freed right after, so the table
            // holds no freed record. With the placeholder gone, lookups that try the internal
            // subset first go on to find the real declaration in the external one.
            xmlHashRemoveEntry2(t, q.local(), q.prefix(), nullptr);
            freeElement(ph);
        }
    }
    ret->contentType = type;
    ret->content = model;
    // Tells a caller that still holds the pointer that the model has been taken over. The marker
    // is not a node and must not be followed; freeContent and dumpContent stop at the root without
    // using its parent.
    if (model && adopt) model->parent = adoptedContentMarker();
    linkDeclLast(dtd, asNode(ret));
    return ret;
}

xmlAttributePtr xmlAddAttributeDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd, const xmlChar *elem,
                                    const xmlChar *name, const xmlChar *ns,
                                    xmlAttributeType type, xmlAttributeDefault def,
                                    const xmlChar *defaultValue, xmlEnumerationPtr tree) {
    // Takes ownership of tree from the first line on, so each early return below frees it; a
    // caller must not use or free the list after the call, whatever the result.
    Owned<xmlEnumeration, freeEnumeration> values(tree);
    if (!dtd || !name || !elem) return nullptr;
    if (type < XML_ATYPE_CDATA || type > XML_ATYPE_NOTATION) {
        internalError("Internal: ATTRIBUTE struct corrupted invalid type\n");
        return nullptr;
    }
    // A malformed default is dropped and the context marked invalid, but the attribute is still
    // declared, with its default kind unchanged.
    if (defaultValue && !validateAttributeValue(dtd->doc, type, defaultValue)) {
        report(ctxt, dtd, XML_VALID_ERR_ATTRIBUTE_DEFAULT, XML_LEVEL_ERROR,
               "Attribute %s of %s: invalid default value\n", name, elem, defaultValue);
        defaultValue = nullptr;
        if (ctxt) ctxt->isValid = 0;
    }
    // The internal subset takes precedence over the external one.
    xmlDoc *doc = dtd->doc;
    // This applies only while the external subset is being filled. The later declaration is
    // ignored without a message, since overriding the external subset is legitimate.
    if (doc && doc->extSubset == dtd && doc->intSubset && doc->intSubset->attributes &&
        xmlHashLookup3(static_cast<xmlHashTable *>(doc->intSubset->attributes), name, ns, elem))
        return nullptr;
    xmlDict *dict = dictOf(doc);
    xmlHashTable *table = ensureTable(dtd->attributes, dict);
    if (!table) {
        memoryError(ctxt, "xmlAddAttributeDecl: Table creation failed!\n");
        return nullptr;
    }
    if (xmlHashLookup3(table, name, ns, elem)) {
        // The first declaration stays binding.
        report(ctxt, dtd, XML_VALID_ERR_ATTRIBUTE_REDEFINED, XML_LEVEL_WARNING,
               "Attribute %s of element %s: already defined\n", name, elem);
        return nullptr;
    }
    auto *ret = allocZeroed<xmlAttribute>();
    if (!ret) {
        memoryError(ctxt, "malloc failed");
        return nullptr;
    }
    ret->type = XML_ATTRIBUTE_DECL;
    ret->doc = doc;
    ret->attributeType = type;
    ret->defaultKind = def;
    bool ok = true;
    // The keys used for the table are the same three values, with the element name kept whole,
    // prefix included, and the attribute name already split. Lookups must build their key the same
    // way.
    ret->name = keep(dict, name, &ok);
    ret->prefix = keep(dict, ns, &ok);
    ret->elementName = keep(dict, elem, &ok);
    ret->defaultValue = keep(dict, defaultValue, &ok);
    if (!ok || xmlHashAddEntry3(table, name, ns, elem, ret) != 0) {
        freeAttribute(ret);
        memoryError(ctxt, "malloc failed");
        return nullptr;
    }
    // Handed over only after the insertion succeeded. Up to here ret->enumeration is null, so
    // freeAttribute and values cannot both free the list.
    ret->enumeration = values.release();
    // If no element record can be had, the attribute stays in the table and in the DTD's children
    // but is missing from the element's list.
    if (xmlElement *owner = elementForAttributes(ctxt, dtd, elem)) {
        if (type == XML_ATYPE_ID) {
            // ret is not in the list yet, so this counts the ID attributes declared before it.
            // With one present, ids is 1 and the conflict is reported once through ctxt; with two
            // present, the second is also reported through the default channel. The new attribute
            // is added in any case.
            int ids = 0;
            for (const xmlAttribute *a = owner->attributes; a; a = a->nextInElement) {
                if (a->attributeType != XML_ATYPE_ID) continue;
                if (++ids > 1)
                    report(nullptr, owner, XML_VALID_ERR_MULTIPLE_ID, XML_LEVEL_ERROR,
                           "Element %s has too many ID attributes defined : %s\n", owner->name,
                           a->name);
            }
            if (ids > 0) {
                report(ctxt, ret, XML_VALID_ERR_MULTIPLE_ID, XML_LEVEL_ERROR,
                       "Element %s has too may ID attributes defined : %s\n", elem, name);
                if (ctxt) ctxt->isValid = 0;
            }
        }
        insertInElement(owner, ret);
    }
    linkDeclLast(dtd, asNode(ret));
    return ret;
}

xmlNotationPtr xmlAddNotationDecl(xmlValidCtxtPtr ctxt, xmlDtdPtr dtd, const xmlChar *name,
                                  const xmlChar *publicId, const xmlChar *systemId) {
    // At least one identifier is required; dumpNotation relies on it when it writes the SYSTEM
    // form.
    if (!dtd || !name || (!publicId && !systemId)) return nullptr;
    xmlHashTable *table = ensureTable(dtd->notations, dictOf(dtd->doc));
    if (!table) {
        memoryError(ctxt, "xmlAddNotationDecl: Table creation failed!\n");
        return nullptr;
    }
    // The first notation of a name stays. Notations are held in the table alone and are not linked
    // among the DTD's children.
    if (xmlHashLookup(table, name)) {
        report(nullptr, nullptr, XML_VALID_ERR_NOTATION_REDEFINED, XML_LEVEL_ERROR,
               "xmlAddNotationDecl: %s already defined\n", name);
        return nullptr;
    }
    auto *ret = allocZeroed<xmlNotation>();
    bool ok = ret != nullptr;
    if (ok) {
        ret->name = copyOwned(name, &ok);
        ret->publicId = copyOwned(publicId, &ok);
        ret->systemId = copyOwned(systemId, &ok);
    }
    if (!ok || xmlHashAddEntry(table, name, ret) != 0) {
        freeNotation(ret);
        memoryError(ctxt, "malloc failed");
        return nullptr;
    }
    return ret;
}

xmlEnumerationPtr xmlCreateEnumeration(const xmlChar *name) {
    auto *e = allocZeroed<xmlEnumeration>();
    bool ok = e != nullptr;
    // A null name is accepted and gives an entry with a null name. Otherwise the name is a heap
    // copy, which is what freeEnumeration expects.
    if (ok) e->name = copyOwned(name, &ok);
    if (!ok) {
        drop(e);
        memoryError(nullptr, "malloc failed");
        return nullptr;
    }
    return e;
}

xmlEnumerationPtr xmlCopyEnumeration(xmlEnumerationPtr cur) { return copyEnumeration(cur); }

void xmlFreeEnumeration(xmlEnumerationPtr cur) { freeEnumeration(cur); }

// --- tables ---------------------------------------------------------------------------

void xmlFreeElementTable(xmlElementTablePtr table) { xmlHashFree(table, freeElementEntry); }
void xmlFreeAttributeTable(xmlAttributeTablePtr table) { xmlHashFree(table, freeAttributeEntry); }
void xmlFreeNotationTable(xmlNotationTablePtr table) { xmlHashFree(table, freeNotationEntry); }
void xmlFreeIDTable(xmlIDTablePtr table) { xmlHashFree(table, freeIdEntry); }
void xmlFreeRefTable(xmlRefTablePtr table) { xmlHashFree(table, freeRefListEntry); }

// The result is null if any single entry could not be copied, and also if table is null. The
// copied records are not linked into a DTD.
xmlElementTablePtr xmlCopyElementTable(xmlElementTablePtr table) {
    return copyTableChecked(table, copyElementEntry, freeElementEntry, XML_DOMAIN_VALID,
                            "xmlCopyElementTable");
}

xmlAttributeTablePtr xmlCopyAttributeTable(xmlAttributeTablePtr table) {
    return copyTableChecked(table, copyAttributeEntry, freeAttributeEntry, XML_DOMAIN_VALID,
                            "xmlCopyAttributeTable");
}

xmlNotationTablePtr xmlCopyNotationTable(xmlNotationTablePtr table) {
    return copyTableChecked(table, copyNotationEntry, freeNotationEntry, XML_DOMAIN_VALID,
                            "xmlCopyNotationTable");
}

void xmlDumpElementDecl(xmlBufferPtr buf, xmlElementPtr elem) {
    if (buf && elem) dumpElement(buf, elem);
}

void xmlDumpAttributeDecl(xmlBufferPtr buf, xmlAttributePtr attr) {
    if (buf && attr) dumpAttribute(buf, attr);
}

void xmlDumpNotationDecl(xmlBufferPtr buf, xmlNotationPtr nota) {
    if (buf && nota) dumpNotation(buf, nota);
}

void xmlDumpElementTable(xmlBufferPtr buf, xmlElementTablePtr table) {
    dumpTable<xmlElement, dumpElement>(buf, table);
}

void xmlDumpAttributeTable(xmlBufferPtr buf, xmlAttributeTablePtr table) {
    dumpTable<xmlAttribute, dumpAttribute>(buf, table);
}

void xmlDumpNotationTable(xmlBufferPtr buf, xmlNotationTablePtr table) {
    dumpTable<xmlNotation, dumpNotation>(buf, table);
}

// --- IDs ------------------------------------------------------------------------------

xmlIDPtr xmlAddID(xmlValidCtxtPtr ctxt, xmlDocPtr doc, const xmlChar *value, xmlAttrPtr attr) {
    bool oom = false;
    return addId(ctxt, doc, value, attr, &oom);
}

int xmlRemoveID(xmlDocPtr doc, xmlAttrPtr attr) {
    if (!doc || !attr || !doc->ids) return -1;
    Owned<xmlChar> value(seam::nodeListText(doc, attr->children));
    if (!value) return -1;
    // The table is searched by the attribute's current text, so this must run while its children
    // are still in place and unchanged. Normalising turns " a " into "a", the form the value must
    // have been registered in to be found.
    normalizeSpaces(value.get());
    auto *table = static_cast<xmlHashTable *>(doc->ids);
    auto *id = static_cast<xmlID *>(xmlHashLookup(table, value.get()));
    // Another attribute with the same value may hold the entry, because a duplicate is refused at
    // registration. Without this test, removing the duplicate would delete the first one's record.
    // Records made while streaming have no attribute and are not removed here either.
    if (!id || id->attribute != attr) return -1;
    xmlHashRemoveEntry(table, value.get(), freeIdEntry);
    attr->attrType = 0;
    return 0;
}

// The result is not necessarily an attribute: for a record without one it is the document itself
// in disguise, so callers must check the node type before using attribute fields.
xmlAttrPtr xmlGetID(xmlDocPtr doc, const xmlChar *ID) {
    if (!doc || !ID || !doc->ids) return nullptr;
    auto *id = static_cast<xmlID *>(xmlHashLookup(static_cast<xmlHashTable *>(doc->ids), ID));
    if (!id) return nullptr;
    // Registered by the reader: only the document is known to hold it.
    if (!id->attribute) return reinterpret_cast<xmlAttr *>(doc);
    return id->attribute;
}

int xmlIsID(xmlDocPtr doc, xmlNodePtr elem, xmlAttrPtr attr) {
    if (!attr || !attr->name) return 0;
    // xml:id is an ID without any declaration, so it is tested before the document is looked at
    // and works with a null doc.
    if (eq(attr->name, "id") && attr->ns && eq(attr->ns->prefix, "xml")) return 1;
    if (!doc) return 0;
    if (doc->type == XML_HTML_DOCUMENT_NODE) {
        if (eq(attr->name, "id")) return 1;
        // The name attribute counts as an ID on an a element only; without elem the element cannot
        // be checked and the attribute is accepted.
        return eq(attr->name, "name") && (!elem || eq(elem->name, "a"));
    }
    if (!doc->intSubset && !doc->extSubset) return 0;
    if (!elem) return 0;
    // Rebuilds the names as the DTD writes them, such as "p:item", because attribute declarations
    // are keyed by the prefixed element name. A failed allocation gives null and the answer is
    // then 0.
    QualifiedName felem(elem->name, elem->ns ? elem->ns->prefix : nullptr);
    QualifiedName fattr(attr->name, attr->ns ? attr->ns->prefix : nullptr);
    if (!felem.get() || !fattr.get()) return 0;
    const xmlAttribute *decl = lookupAttrDecl(doc, felem.get(), fattr.get(), true);
    return decl && decl->attributeType == XML_ATYPE_ID;
}

// --- references -----------------------------------------------------------------------

xmlRefPtr xmlAddRef(xmlValidCtxtPtr ctxt, xmlDocPtr doc, const xmlChar *value, xmlAttrPtr attr) {
    if (!doc || !value || !attr) return nullptr;
    xmlHashTable *table = ensureTable(doc->refs, doc->dict);
    if (!table) {
        memoryError(ctxt, "xmlAddRef: Table creation failed!\n");
        return nullptr;
    }
    bool stream = streaming(ctxt);
    auto *ref = allocZeroed<xmlRef>();
    bool ok = ref != nullptr;
    if (ok) {
        // The record is completed before the table is touched, so running out of memory here
        // leaves the lists as they were. The line is stored as a number because a streaming parse
        // may free the node.
        ref->line = lineOf(attr);
        ref->value = copyOwned(value, &ok);
        if (stream)
            ref->attributeName = copyOwned(attr->name, &ok);
        else
            ref->attribute = attr;
    }
    if (!ok) {
        freeRef(ref);
        memoryError(ctxt, "malloc failed");
        return nullptr;
    }
    // All references to one value share a list, so many attributes may point at the same ID,
    // unlike in the ID table, where a value has one record.
    auto *list = static_cast<xmlList *>(xmlHashLookup(table, value));
    bool fresh = list == nullptr;
    if (fresh) {
        list = xmlListCreate(freeRefLink, compareRefs);
        // A key whose list was emptied by xmlRemoveRef is still present
        // with no payload: update covers both cases.
        if (!list || xmlHashUpdateEntry(table, value, list, nullptr) != 0) {
            xmlListDelete(list);
            freeRef(ref);
            memoryError(ctxt, "xmlAddRef: Reference list creation failed!\n");
            return nullptr;
        }
    }
    if (!xmlListPushBack(list, ref)) {
        // A list created by this call would otherwise stay behind empty; an older one keeps its
        // records.
        if (fresh) xmlHashRemoveEntry(table, value, freeRefListEntry);
        freeRef(ref);
        memoryError(ctxt, "xmlAddRef: Reference list insertion failed!\n");
        return nullptr;
    }
    // Marks the attribute as a reference so that freeing it knows to drop
    // the record (see removeRefsForAttr).
    if (!stream && attr->attrType == 0) attr->attrType = XML_ATYPE_IDREF;
    return ref;
}

int xmlRemoveRef(xmlDocPtr doc, xmlAttrPtr attr) {
    if (!doc || !attr || !doc->refs) return -1;
    Owned<xmlChar> value(seam::nodeListText(doc, attr->children));
    // Uses the attribute's whole text as the key, without normalising or splitting it. Records of
    // an IDREFS value stored under separate tokens are handled by removeRefsForAttr instead.
    if (!value) return -1;
    auto *table = static_cast<xmlHashTable *>(doc->refs);
    auto *list = static_cast<xmlList *>(xmlHashLookup(table, value.get()));
    if (!list) return -1;
    // The result is 0 as soon as the value has a list, whether or not it held a record for attr.
    removeRefOf(list, attr);
    if (xmlListEmpty(list) == 1) xmlHashUpdateEntry(table, value.get(), nullptr, freeRefListEntry);
    return 0;
}

// Returns the table's own list, which the caller must not free. It goes away when its last
// reference is removed.
xmlListPtr xmlGetRefs(xmlDocPtr doc, const xmlChar *ID) {
    if (!doc || !ID || !doc->refs) return nullptr;
    return static_cast<xmlList *>(xmlHashLookup(static_cast<xmlHashTable *>(doc->refs), ID));
}

int xmlIsRef(xmlDocPtr doc, xmlNodePtr elem, xmlAttrPtr attr) {
    if (!attr) return 0;
    // doc may be null, in which case the attribute's own document is used. HTML documents have no
    // references by this test.
    if (!doc) doc = attr->doc;
    if (!doc) return 0;
    if (!doc->intSubset && !doc->extSubset) return 0;
    if (doc->type == XML_HTML_DOCUMENT_NODE || !elem) return 0;
    // Compares the bare names of element and attribute, without adding their namespace prefixes as
    // xmlIsID does.
    const xmlAttribute *decl = lookupAttrDecl(doc, elem->name, attr->name, false);
    return decl && (decl->attributeType == XML_ATYPE_IDREF ||
                    decl->attributeType == XML_ATYPE_IDREFS);
}

// --- lookups --------------------------------------------------------------------------

xmlElementPtr xmlGetDtdElementDesc(xmlDtdPtr dtd, const xmlChar *name) {
    // May return a placeholder for an element that so far has only an attribute list; check that
    // contentType is not XML_DECL_UNDEFINED before relying on it.
    if (!dtd || !dtd->elements || !name) return nullptr;
    QName q(name);
    if (!q.ok()) return nullptr;
    return static_cast<xmlElement *>(
        xmlHashLookup2(static_cast<xmlHashTable *>(dtd->elements), q.local(), q.prefix()));
}

// name must be the local part alone: it is not split, so "p:a" with a null prefix does not find
// the element that was declared as p:a.
xmlElementPtr xmlGetDtdQElementDesc(xmlDtdPtr dtd, const xmlChar *name, const xmlChar *prefix) {
    if (!dtd || !dtd->elements || !name) return nullptr;
    return static_cast<xmlElement *>(
        xmlHashLookup2(static_cast<xmlHashTable *>(dtd->elements), name, prefix));
}

xmlAttributePtr xmlGetDtdAttrDesc(xmlDtdPtr dtd, const xmlChar *elem, const xmlChar *name) {
    // Only the attribute name is split; elem goes into the key whole, as xmlAddAttributeDecl
    // stored it, so it must include its prefix.
    if (!dtd || !dtd->attributes || !name || !elem) return nullptr;
    QName q(name);
    if (!q.ok()) return nullptr;
    return static_cast<xmlAttribute *>(xmlHashLookup3(static_cast<xmlHashTable *>(dtd->attributes),
                                                      q.local(), q.prefix(), elem));
}

xmlAttributePtr xmlGetDtdQAttrDesc(xmlDtdPtr dtd, const xmlChar *elem, const xmlChar *name,
                                   const xmlChar *prefix) {
    if (!dtd || !dtd->attributes || !name || !elem) return nullptr;
    return static_cast<xmlAttribute *>(
        xmlHashLookup3(static_cast<xmlHashTable *>(dtd->attributes), name, prefix, elem));
}

xmlNotationPtr xmlGetDtdNotationDesc(xmlDtdPtr dtd, const xmlChar *name) {
    if (!dtd || !dtd->notations || !name) return nullptr;
    return static_cast<xmlNotation *>(xmlHashLookup(static_cast<xmlHashTable *>(dtd->notations), name));
}

int xmlIsMixedElement(xmlDocPtr doc, const xmlChar *name) {
    // An internal subset is required even if the element is declared in the external one; without
    // it the answer is -1.
    if (!doc || !doc->intSubset) return -1;
    xmlElement *decl = xmlGetDtdElementDesc(doc->intSubset, name);
    if (!decl && doc->extSubset) decl = xmlGetDtdElementDesc(doc->extSubset, name);
    if (!decl) return -1;
    switch (decl->contentType) {
        case XML_DECL_CHILDREN: return 0;
        // The result says whether text or free content is not ruled out by an element-only model,
        // so EMPTY and ANY count as mixed too. Placeholders fall to the default and give -1, like
        // an unknown element.
        case XML_DECL_EMPTY:
        case XML_DECL_ANY:
        case XML_DECL_MIXED: return 1;
        default: return -1;
    }
}

// --- value syntax ---------------------------------------------------------------------

int xmlValidateNameValue(const xmlChar *value) { return validateName(nullptr, value); }
int xmlValidateNamesValue(const xmlChar *value) { return validateNames(nullptr, value); }
int xmlValidateNmtokenValue(const xmlChar *value) { return validateNmtoken(nullptr, value); }
int xmlValidateNmtokensValue(const xmlChar *value) { return validateNmtokens(nullptr, value); }

// Without a document the current name rules apply; xmlAddAttributeDecl passes its document instead
// and so respects the older ones.
int xmlValidateAttributeValue(xmlAttributeType type, const xmlChar *value) {
    return validateAttributeValue(nullptr, type, value);
}

// --- validation contexts --------------------------------------------------------------

xmlValidCtxtPtr xmlNewValidCtxt(void) {
    // All fields start at zero: no callbacks, no flags and an empty state stack. With the parser
    // flag clear, xmlAddElementDecl copies the content models it is given.
    auto *ctxt = allocZeroed<xmlValidCtxt>();
    if (!ctxt) memoryError(nullptr, "malloc failed");
    return ctxt;
}

void xmlFreeValidCtxt(xmlValidCtxtPtr ctxt) {
    if (!ctxt) return;
    // Must come before stateStack is dropped, since the running automaton contexts can be reached
    // only through its entries.
    ostrel::releaseValidStates(ctxt);
    drop(ctxt->nodeStack);
    drop(ctxt->stateStack);
    xmlFree(ctxt);
}

}  // extern "C"

namespace ostrel {

// Elements still open when push validation is abandoned (a parse that
// stopped early) hold content-model runs of their own.
void releaseValidStates(xmlValidCtxt *ctxt) {
    // The entries hold declarations and nodes that belong to others; only exec is owned by the
    // stack and freed here.
    if (!ctxt || !ctxt->stateStack) return;
    for (int i = 0; i < ctxt->stateDepth; ++i) {
        if (ctxt->stateStack[i].exec) xmlRegFreeExecCtxt(ctxt->stateStack[i].exec);
        ctxt->stateStack[i].exec = nullptr;
    }
    // The array and its capacity are kept, so the context can be used for another run. Resetting
    // both fields together matters, because elementState points into the entries just given up.
    ctxt->stateDepth = 0;
    ctxt->elementState = nullptr;
}

}  // namespace ostrel
