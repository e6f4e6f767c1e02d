// Where tree records live: pool chunks found by address, heap records of
// their own, and the one free routine every tree free path ends in.
//
// Every record keeps its public size: nothing sits in front of it.  A
// record is either carved from a pool chunk by the SAX2 builder or is a
// block of its own from xmlMalloc (the public constructors, copies, and
// any record a caller allocated and linked in by hand; the layouts are
// public).  Which one is decided by address alone: chunks are aligned to
// 64 KiB granules, every granule a chunk carves from starts with the
// address of its chunk, and a process-wide bitmap of granules says which
// granules belong to chunks.  A record whose granule is not in the bitmap
// is a heap block and is freed with xmlFree.
//
// A chunk counts its live records atomically, because a node may be
// unlinked, moved to another document and freed later on another thread,
// long after its parse and its document are gone; the last record freed
// (or the pool leaving the chunk, whichever comes last) frees the chunk.
#pragma once

#include <ostrel/parser.h>
#include <ostrel/tree.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrel::tree {

namespace pool {

// Granules: the unit of the address bitmap and of the chunk alignment.
inline constexpr unsigned kGranuleShift = 16;
inline constexpr size_t kGranule = size_t(1) << kGranuleShift;

struct Chunk;

// The first bytes of every granule a chunk carves from: its chunk.  In the
// chunk's first granule this is the chunk header's own first field.
struct GranuleHead {
    Chunk *owner;
    uintptr_t reserved;
};

// A chunk's header, at the start of its first granule.  live starts at a
// large hold, the pool's, which keeps the frees made during the parse from
// reaching zero; letting go, the pool swaps its hold for the number of
// records it carved, in one atomic step.  The carving state (carved, next,
// end, granules) is touched only by the context that owns the chunk.
struct alignas(16) Chunk {
    GranuleHead head;       // head.owner == this
    std::atomic<int64_t> live;
    int64_t carved;
    char *next;             // next free byte of the granule being carved
    char *end;              // end of that granule
    void *block;            // the xmlMalloc block the chunk sits in
    size_t span;            // bytes from the chunk's start, a multiple of kGranule
    size_t granules;        // granules entered (and registered) so far
};

// The address bitmap, lock-free for readers: one byte per 4 GiB region
// of the address space naming its leaf (0: none), one bit per granule in
// a leaf.  Registration is per granule entered, so it is rare.
namespace registry {
inline constexpr unsigned kAddressBits = 48;
inline constexpr unsigned kRegionShift = 32;
inline constexpr size_t kRegions = size_t(1) << (kAddressBits - kRegionShift);
inline constexpr size_t kLeafWords = (size_t(1) << (kRegionShift - kGranuleShift)) / 64;
inline constexpr size_t kLeaves = 64;
extern std::atomic<uint8_t> leafOf[kRegions];
extern std::atomic<uint64_t> leaves[kLeaves][kLeafWords];
}  // namespace registry

// The chunk a record was carved from, or NULL for any other record.
inline Chunk *chunkOf(const void *rec) {
    auto a = reinterpret_cast<uintptr_t>(rec);
    if (a >> registry::kAddressBits) return nullptr;
    unsigned leaf = registry::leafOf[a >> registry::kRegionShift].load(std::memory_order_acquire);
    if (!leaf) return nullptr;
    uintptr_t g = (a >> kGranuleShift) & (registry::kLeafWords * 64 - 1);
    uint64_t word = registry::leaves[leaf - 1][g >> 6].load(std::memory_order_acquire);
    if (!((word >> (g & 63)) & 1)) return nullptr;
    return reinterpret_cast<const GranuleHead *>(a & ~(kGranule - 1))->owner;
}

}  // namespace pool

// Whether a record was carved from a pool chunk.
inline bool isPooled(const void *rec) { return pool::chunkOf(rec) != nullptr; }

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

// A zeroed record of size bytes in a heap block of its own (exactly size
// bytes from xmlMalloc).  NULL on allocation failure (the caller reports).
void *allocRecord(size_t size);

template <typename T>
T *allocRecord() {
    return static_cast<T *>(allocRecord(sizeof(T)));
}

// Releases a node or attribute record of any origin: drops one live record
// of its chunk, or frees its heap block.  Strings and links are the
// caller's business.
void freeRecord(void *rec);

// A zeroed heap xmlNode of the given type, and its release.  NULL on
// allocation failure (the caller reports).
xmlNode *allocNodeRecord(xmlElementType type);
inline void freeNodeRecord(xmlNode *n) { freeRecord(n); }

// Frees the records of one tree walk.  A walk meets the records of a
// parsed tree in the order they were carved, so it counts the run of
// records from one chunk and drops them from the chunk's count in one
// atomic step (at the end of the run, or of the walk) instead of one step
// per record; a record inside the current chunk's span needs no bitmap
// look-up.  The chunk stays allocated until then, which is all the
// deferral changes.
class RecordRelease {
public:
    RecordRelease() = default;
    RecordRelease(const RecordRelease &) = delete;
    RecordRelease &operator=(const RecordRelease &) = delete;
    ~RecordRelease() { flush(); }

    void drop(void *rec) {
        if (chunk_ && reinterpret_cast<uintptr_t>(rec) - base_ < span_) {
            ++count_;
            return;
        }
        dropOther(rec);
    }
    void flush();

private:
    void dropOther(void *rec);

    pool::Chunk *chunk_ = nullptr;
    uintptr_t base_ = 0;
    uintptr_t span_ = 0;
    int64_t count_ = 0;
};

// Where a record's inline content starts: right after the record.
inline xmlChar *inlineStorage(xmlNode *n) { return reinterpret_cast<xmlChar *>(n + 1); }

// Content stored right after the record in the same pool block (made by
// the SAX2 builder).  Only a pooled record has its content there: a heap
// record's block ends at the record, so a string that happens to follow
// it in memory is the caller's and is not mistaken for inline content.
inline bool hasInlineContent(const xmlNode *n) {
    return n->content == reinterpret_cast<const xmlChar *>(n + 1) && isPooled(n);
}

// The record pool of one parser context: the chunk it carves from now,
// kept in the context's recordPool field (NULL until the first carve and
// after each release).  The chunk's own header holds the carving state, so
// the pool costs no allocation besides its chunks.  Chunks grow
// geometrically within one context's life (small documents stay small,
// large ones make few chunks).  Used by one context at a time; the records
// it hands out are freed with freeRecord, from any thread, before or after
// the pool lets go of their chunk.
namespace pool {

inline constexpr size_t kFirstSpan = kGranule;
inline constexpr size_t kMaxSpan = size_t(4) << 20;
// Largest block a carve serves (record and inline content), so that moving
// to a new granule wastes little of the old one.
inline constexpr size_t kMaxBlock = 1024;

// Whether a record of size bytes with n inline bytes fits one block.
inline bool fits(size_t size, size_t n) { return size + n <= kMaxBlock; }

// carve's slow path: the next granule or a new chunk, then the record.
void *carveFresh(xmlParserCtxt *ctxt, size_t block, size_t size);

// A zeroed record of size bytes, followed by inlineBytes uninitialized
// bytes (the whole within kMaxBlock).  NULL on allocation failure (the
// caller reports).  Where no chunk can be had for want of room in the
// address bitmap, a heap record without the inline bytes: a caller that
// asked for them checks isPooled.  Inline, so that the zeroing of a record of constant
// size compiles to a few stores.
inline void *carve(xmlParserCtxt *ctxt, size_t size, size_t inlineBytes = 0) {
    size_t block = (size + inlineBytes + 7) & ~size_t(7);
    auto *c = static_cast<Chunk *>(ctxt->recordPool);
    if (!c || static_cast<size_t>(c->end - c->next) < block) return carveFresh(ctxt, block, size);
    char *p = c->next;
    c->next += block;
    c->carved++;
    std::memset(p, 0, size);
    return p;
}

// Lets go of the current chunk (the parse is over, or the context is
// reset or freed); the next carve starts a new one.
void release(xmlParserCtxt *ctxt);

}  // namespace pool

}  // namespace ostrel::tree
