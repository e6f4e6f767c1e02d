// Where tree records live: the hidden header word, the heap and pooled
// allocations, and the one free routine every tree free path ends in.
//
// Type rule.  Every xmlNode and xmlAttr of the kinds the library creates
// (element, attribute, text, CDATA, entity reference, PI, comment,
// fragment, inclusion markers) is preceded by one header word.
// Documents, DTDs, namespace records, the DTD and entity declarations, and
// nodes of the kinds the library never creates (entity, document type and
// notation nodes, which only a caller makes, with its own allocation, or a
// copy of one) carry none: they are plain xmlMalloc blocks, freed with
// xmlFree.  The type field alone tells which, so nothing without a header
// is ever given to freeRecord.
//
// The header word holds the address of the pool chunk the record was
// carved from (0 for a record of its own heap block) and flag bits in the
// low bits (chunks come from xmlMalloc and are at least 8-aligned).
//
// A chunk is a large xmlMalloc block carved into records by the SAX2
// builder of one parse.  It counts its live records atomically, because a
// node may be unlinked, moved to another document and freed later on
// another thread, long after its parse and its document are gone; the
// last record freed (or the pool leaving the chunk, whichever comes last)
// frees the chunk.
#pragma once

#include <ostrel/parser.h>
#include <ostrel/tree.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrel::tree {

inline constexpr size_t kRecordHeader = sizeof(uintptr_t);

// Flag bits of the header word.
inline constexpr uintptr_t kInlineContent = 1;  // content stored right after the record
inline constexpr uintptr_t kHeaderFlags = 7;

inline uintptr_t &headerWord(const void *rec) {
    return *reinterpret_cast<uintptr_t *>(
        const_cast<char *>(static_cast<const char *>(rec)) - kRecordHeader);
}

// Records that are not nodes of a tree's content: documents, DTDs, the
// declarations and namespace records, each freed whole by its own
// function.
inline bool isFreedWhole(xmlElementType type) {
    switch (type) {
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
        case XML_DTD_NODE:
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
        case XML_NAMESPACE_DECL:
            return true;
        default:
            return false;
    }
}

// Whether records of this type carry the header word (see the type rule).
inline bool carriesHeader(xmlElementType type) {
    return !isFreedWhole(type) && type != XML_ENTITY_NODE && type != XML_DOCUMENT_TYPE_NODE &&
           type != XML_NOTATION_NODE;
}

// A zeroed record of size bytes in a heap block of its own, with a clear
// header.  NULL on allocation failure (the caller reports).
void *allocRecord(size_t size);

template <typename T>
T *allocRecord() {
    return static_cast<T *>(allocRecord(sizeof(T)));
}

// Releases a record with a header: frees its heap block, or drops one
// live record of its chunk.  Strings and links are the caller's business.
void freeRecord(void *rec);

// A zeroed heap xmlNode of the given type, with a header when the type
// rule gives it one (copies of any node kind are made this way), and its
// release.  NULL on allocation failure (the caller reports).
xmlNode *allocNodeRecord(xmlElementType type);
void freeNodeRecord(xmlNode *n);

// Frees the records of one tree walk.  A walk meets the records of a
// parsed tree in the order they were carved, so it counts the run of
// records from one chunk and drops them from the chunk's count in one
// atomic step (at the end of the run, or of the walk) instead of one step
// per record.  The chunk stays allocated until then, which is all the
// deferral changes.
class RecordRelease {
public:
    RecordRelease() = default;
    RecordRelease(const RecordRelease &) = delete;
    RecordRelease &operator=(const RecordRelease &) = delete;
    ~RecordRelease() { flush(); }

    void drop(void *rec) {
        uintptr_t chunk = headerWord(rec) & ~kHeaderFlags;
        if (chunk && chunk == chunk_) {
            ++count_;
            return;
        }
        dropOther(rec, chunk);
    }
    void flush();

private:
    void dropOther(void *rec, uintptr_t chunk);

    uintptr_t chunk_ = 0;
    int64_t count_ = 0;
};

// Where a record's inline content starts: right after the record.
inline xmlChar *inlineStorage(xmlNode *n) { return reinterpret_cast<xmlChar *>(n + 1); }

// Content stored right after the record in the same block (made by the
// SAX2 builder).  Both the address and the header bit must agree, so
// neither a string that happens to follow the node in memory nor a
// content pointer replaced behind the tree's back is mistaken for it.
inline bool hasInlineContent(const xmlNode *n) {
    return n->content == reinterpret_cast<const xmlChar *>(n + 1) && carriesHeader(n->type) &&
           (headerWord(n) & kInlineContent);
}

// The record pool of one parser context: the chunk it carves from now,
// kept in the context's recordPool field (NULL until the first carve and
// after each release).  The chunk's own header holds the carving state, so
// the pool costs no allocation besides its chunks.  Used by one context at
// a time; the records it hands out are freed with freeRecord, from any
// thread, before or after the pool lets go of their chunk.
namespace pool {

// Chunk size: big enough that chunk allocation disappears from the
// profile, small enough that a few surviving nodes pin little memory.
inline constexpr size_t kChunkSize = 64 * 1024;
// Largest block a carve serves (header, record and inline content), so
// that moving to a new chunk wastes little of the old one.
inline constexpr size_t kMaxBlock = 1024;

// Whether a record of size bytes with n inline bytes fits one block.
inline bool fits(size_t size, size_t n) { return kRecordHeader + size + n <= kMaxBlock; }

// A chunk's header, in front of the records carved from it.  live starts
// at a large hold, the pool's, which keeps the frees made during the parse
// from reaching zero; letting go, the pool swaps its hold for the number
// of records it carved, in one atomic step.  next, end and carved are the
// carving state, touched only by the context that owns the chunk.
struct Chunk {
    std::atomic<int64_t> live;
    int64_t carved;
    char *next;
    char *end;
};

// carve's slow path: a new chunk, then the record.
void *carveFresh(xmlParserCtxt *ctxt, size_t block, size_t size);

// A zeroed record of size bytes with its chunk in the header, followed by
// inlineBytes uninitialized bytes (the whole within kMaxBlock).  NULL on
// allocation failure (the caller reports).  Inline, so that the zeroing of
// a record of constant size compiles to a few stores.
inline void *carve(xmlParserCtxt *ctxt, size_t size, size_t inlineBytes = 0) {
    size_t block = (kRecordHeader + size + inlineBytes + 7) & ~size_t(7);
    auto *c = static_cast<Chunk *>(ctxt->recordPool);
    if (!c || static_cast<size_t>(c->end - c->next) < block || block > kMaxBlock)
        return carveFresh(ctxt, block, size);
    char *p = c->next;
    c->next += block;
    c->carved++;
    *reinterpret_cast<uintptr_t *>(p) = reinterpret_cast<uintptr_t>(c);
    std::memset(p + kRecordHeader, 0, size);
    return p + kRecordHeader;
}

// Lets go of the current chunk (the parse is over, or the context is
// reset or freed); the next carve starts a new one.
void release(xmlParserCtxt *ctxt);

}  // namespace pool

}  // namespace ostrel::tree
