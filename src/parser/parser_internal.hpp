// Internal interface between the grammar's modules: names, attribute
// values, start and end tags, the content loop and the namespace stack.
#pragma once

#include <ostrel/parser.h>
#include <ostrel/dict.h>
#include <ostrel/runtime.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "core/parser_errors.hpp"
#include "parser/cursor.hpp"
#include "text/dict.hpp"
#include "text/xstr.hpp"

// Per open element of the namespace-aware grammar.
struct _xmlStartTag {
    const xmlChar *prefix;
    const xmlChar *URI;
    int line;
    int nsNr;
    int nameLen;    // bytes of the local name and of the prefix, for the
    int prefixLen;  // end tag's comparison against the window
};

namespace ostrel {

// The block behind pushInfoStack: this header, then one record per open
// element.  The header keeps the records' capacity and a small cache of
// the names the document's tags use, so that a name seen before is
// recognised by comparing bytes instead of a dictionary lookup.  The cache
// holds strings of one dictionary, is emptied when a document's root
// element starts or the context's dictionary changes, and lives as long as
// the block (freed with the context).
namespace detail {
struct CachedName {
    const xmlChar *name;
    size_t len;
};
struct TagStack {
    int capacity;
    xmlDictPtr dict;
    CachedName names[64];
};
inline constexpr size_t kTagStackHeader = (sizeof(TagStack) + 15) & ~size_t(15);
}  // namespace detail

inline detail::TagStack *tagStack(xmlParserCtxtPtr ctxt) {
    return reinterpret_cast<detail::TagStack *>(ctxt->pushInfoStack);
}
// The record of the i-th open element (the stack must exist).
inline xmlStartTag *tagAt(xmlParserCtxtPtr ctxt, int i) {
    return reinterpret_cast<xmlStartTag *>(reinterpret_cast<char *>(ctxt->pushInfoStack) +
                                           detail::kTagStackHeader) +
           i;
}

// Interns the n bytes of a name at p (in the window), through the cache
// when there is one.  A hit costs what a dictionary hit would have, minus
// the hash and the probe; a miss looks up and remembers the result.
inline const xmlChar *internName(xmlParserCtxtPtr ctxt, const xmlChar *p, size_t n) {
    detail::TagStack *ts = tagStack(ctxt);
    if (!ts || ts->dict != ctxt->dict) return dictLookup(ctxt->dict, p, n);
    // The slot: a multiplicative hash of the first and last bytes (up to
    // four of each) and the length.
    uint32_t w;
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        w = a ^ (b << 1 | b >> 31);
    } else {
        w = p[0] | static_cast<uint32_t>(p[n >> 1]) << 8 | static_cast<uint32_t>(p[n - 1]) << 16;
    }
    detail::CachedName &e = ts->names[((w ^ static_cast<uint32_t>(n)) * 0x9E3779B1u) >> 26];
    if (e.len == n && sameBytes(p, e.name, n)) return e.name;
    const xmlChar *r = dictLookup(ctxt->dict, p, n);
    if (r) e = {r, n};
    return r;
}

// Limits of the grammar, normal and with the huge option.
inline constexpr int kMaxNameLength = 50000;
inline constexpr int kMaxHugeLength = 1000000000;
inline constexpr int kMaxTextLength = 10000000;
inline int maxNameLength(const xmlParserCtxt *c) { return isHuge(c) ? kMaxTextLength : kMaxNameLength; }
inline int maxTextLength(const xmlParserCtxt *c) { return isHuge(c) ? kMaxHugeLength : kMaxTextLength; }

inline const xmlChar *&CUR_PTR(xmlParserCtxtPtr c) { return c->input->cur; }
inline unsigned CUR(xmlParserCtxtPtr c) { return *c->input->cur; }
inline unsigned NXT(xmlParserCtxtPtr c, int i) { return c->input->cur[i]; }
// The window ends in a 0 byte that no keyword contains, so a comparison
// that stops at the first difference never reads past it (memcmp may read
// all n bytes of a short window).
inline bool CMPN(xmlParserCtxtPtr c, const char *s, size_t n) {
    return std::strncmp(reinterpret_cast<const char *>(c->input->cur), s, n) == 0;
}

// parseMode of a context the text reader drives.
inline constexpr int kParseModeReader = 5;

// Whether events go out: a handler table and SAX not disabled.
inline bool saxOn(const xmlParserCtxt *c) { return c->saxHandler && !c->saxDisabled; }

// Name start and name characters of the current rules.
bool isNameStartChar(const xmlParserCtxt *ctxt, int c);
bool isNameChar(const xmlParserCtxt *ctxt, int c);

// NCName and QName parsers.  parseQName returns the local name and sets
// *prefix (NULL without one) and, when asked, the byte lengths of both.
struct QNameLen {
    int local;
    int prefix;
};
const xmlChar *parseNCName(xmlParserCtxtPtr ctxt, int *len);
const xmlChar *parseQNameSlow(xmlParserCtxtPtr ctxt, const xmlChar **prefix, QNameLen *lens);
// The rest of a qualified name once its prefix p (pl bytes) is parsed and
// the cursor is on the colon.
const xmlChar *parseQNameAfterPrefix(xmlParserCtxtPtr ctxt, const xmlChar *p, int pl,
                                     const xmlChar **prefix, QNameLen *lens);

// A qualified name.  The first part, an ASCII NCName already in the
// window, is read and interned here; anything else (non-ASCII, a name cut
// by the window's end, a window that needs to grow) takes the full path,
// which starts over with nothing consumed.
inline const xmlChar *parseQName(xmlParserCtxtPtr ctxt, const xmlChar **prefix,
                                 QNameLen *lens = nullptr) {
    xmlParserInputPtr in = ctxt->input;
    const xmlChar *p = in->cur;
    if ((pulls(ctxt) && in->end - p < kInputChunk) || !(charFlags(*p) & kByteNcStart))
        return parseQNameSlow(ctxt, prefix, lens);
    const xmlChar *q = p + 1;
    while (charFlags(*q) & kByteNc) q++;
    unsigned c = *q;
    ptrdiff_t n = q - p;
    if (c == 0 || c >= 0x80 || (n > kMaxNameLength && n > maxNameLength(ctxt)))
        return parseQNameSlow(ctxt, prefix, lens);
    const xmlChar *l = internName(ctxt, p, static_cast<size_t>(n));
    *prefix = nullptr;
    if (lens) lens->prefix = 0;
    if (!l) {
        xmlErrMemory(ctxt, nullptr);
        return nullptr;
    }
    in->cur = q;
    advanceColumn(in, static_cast<ptrdiff_t>(n));
    if (c != ':') {
        if (lens) lens->local = static_cast<int>(n);
        return l;
    }
    QNameLen ignored;
    return parseQNameAfterPrefix(ctxt, l, static_cast<int>(n), prefix, lens ? lens : &ignored);
}

// Interns "prefix:local".
const xmlChar *internQName(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *local);

// An attribute value: a window span (*alloc 0) or an allocated copy
// (*alloc 1), length in *len; NULL on error.
xmlChar *parseAttValueInternal(xmlParserCtxtPtr ctxt, int *len, int *alloc, bool normalize);

// Namespace stack.
int nsPush(xmlParserCtxtPtr ctxt, const xmlChar *prefix, const xmlChar *URL);
void nsPop(xmlParserCtxtPtr ctxt, int n);
const xmlChar *nsLookup(xmlParserCtxtPtr ctxt, const xmlChar *prefix);
// The tree builder's side of the namespace index (parser_attrs.cpp):
// records the namespace records it made for a start tag's declarations
// (`namespaces` as the tag handed them over, within the stack), and finds
// the record of the innermost binding of prefix, or NULL when the index
// cannot vouch for one (the caller then searches the tree).
void nsRecordDeclarations(xmlParserCtxtPtr ctxt, const xmlChar **namespaces, xmlNsPtr first,
                          int count);
xmlNsPtr nsInScopeRecord(xmlParserCtxtPtr ctxt, const xmlChar *prefix);

// namePop without the argument checks, for the grammar's own pops.
inline void popName(xmlParserCtxtPtr ctxt) {
    if (ctxt->nameCount <= 0) return;
    OSTREL_ASSERT(ctxt->nameCount <= ctxt->nameCapacity);
    ctxt->nameStack[--ctxt->nameCount] = nullptr;
    ctxt->currentName = ctxt->nameCount > 0 ? ctxt->nameStack[ctxt->nameCount - 1] : nullptr;
}

// Space stack.
bool spaceGrow(xmlParserCtxtPtr ctxt);
// The space stack always holds its bottom entry, and currentSpace is the top.
inline bool spaceSound(const xmlParserCtxt *ctxt) {
    return ctxt->spaceCount >= 1 && ctxt->spaceCount <= ctxt->spaceCapacity &&
           ctxt->currentSpace == &ctxt->spaceStack[ctxt->spaceCount - 1];
}
inline int spacePush(xmlParserCtxtPtr ctxt, int val) {
    OSTREL_ASSERT(!ctxt->spaceStack || spaceSound(ctxt));
    if (ctxt->spaceCount >= ctxt->spaceCapacity && !spaceGrow(ctxt)) return -1;
    ctxt->spaceStack[ctxt->spaceCount] = val;
    ctxt->currentSpace = &ctxt->spaceStack[ctxt->spaceCount];
    return ctxt->spaceCount++;
}
inline int spacePop(xmlParserCtxtPtr ctxt) {
    OSTREL_ASSERT(!ctxt->spaceStack || spaceSound(ctxt));
    if (ctxt->spaceCount <= 1) return -1;
    ctxt->spaceCount--;
    int ret = ctxt->spaceStack[ctxt->spaceCount];
    ctxt->currentSpace = &ctxt->spaceStack[ctxt->spaceCount - 1];
    return ret;
}

// The namespaced start tag: returns the local name or NULL; the prefix,
// URI and number of bindings pushed come back through the pointers.
const xmlChar *parseStartTag2(xmlParserCtxtPtr ctxt, const xmlChar **prefix,
                              const xmlChar **URI, int *nsNr, QNameLen *lens);

// Content.
void parseContentInternal(xmlParserCtxtPtr ctxt);
// Element start: 0 open, 1 closed at once ("/>"), -1 failed.
int parseElementStart(xmlParserCtxtPtr ctxt);
void parseElementEnd(xmlParserCtxtPtr ctxt);

// Whether a blank run is ignorable whitespace (the handler table's two
// text slots differ and the run starts with a blank).
bool areBlanks(xmlParserCtxtPtr ctxt, const xmlChar *s, int len);

// Delivers a run of text through characters or ignorableWhitespace.
// Text after a fatal error is not delivered, as no other event is: a SAX
// client sees the same stream from the pull and the push parser, which
// stops at the error.
inline void deliverText(xmlParserCtxtPtr ctxt, const xmlChar *s, int len, bool checkBlank) {
    xmlSAXHandler *sax = ctxt->saxHandler;
    if (!sax || len <= 0 || ctxt->saxDisabled) return;
    if (sax->ignorableWhitespace != sax->characters && checkBlank && isBlankByte(*s) &&
        areBlanks(ctxt, s, len)) {
        if (sax->ignorableWhitespace) sax->ignorableWhitespace(ctxt->userData, s, len);
        return;
    }
    if (sax->characters) sax->characters(ctxt->userData, s, len);
    if (*ctxt->currentSpace == -1) *ctxt->currentSpace = -2;
}

// A growable byte buffer on the allocation hooks for the slow paths.
class ByteBuf {
public:
    explicit ByteBuf(size_t initial) : cap_(initial) {}
    ~ByteBuf() { xmlFree(p_); }
    ByteBuf(const ByteBuf &) = delete;
    ByteBuf &operator=(const ByteBuf &) = delete;
    bool reserve(size_t extra);
    bool add(const xmlChar *s, size_t n) {
        if (!reserve(n)) return false;
        std::memcpy(p_ + len_, s, n);
        len_ += n;
        p_[len_] = 0;
        return true;
    }
    bool addChar(int c);
    xmlChar *data() { return p_; }
    size_t size() const { return len_; }
    void clear() { len_ = 0; if (p_) p_[0] = 0; }
    void setSize(size_t n) { len_ = n; if (p_) p_[n] = 0; }
    xmlChar *detach() { xmlChar *r = p_; p_ = nullptr; len_ = 0; return r; }

private:
    xmlChar *p_ = nullptr;
    size_t len_ = 0;
    size_t cap_;
};

}  // namespace ostrel
