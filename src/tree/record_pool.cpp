// The record pool and the address bitmap that finds pooled records (see
// record_pool.hpp).
#include "tree/record_pool.hpp"

#include <ostrel/parser.h>
#include <ostrel/runtime.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace ostrel::tree {

namespace pool::registry {
// Static and zero-initialized: the bitmap costs no allocation, and only
// the pages for the regions in use are ever touched.
std::atomic<uint8_t> leafOf[kRegions];
std::atomic<uint64_t> leaves[kLeaves][kLeafWords];
}  // namespace pool::registry

namespace {

using pool::Chunk;
using pool::GranuleHead;
using pool::kGranule;
namespace registry = pool::registry;

constexpr int64_t kHold = int64_t(1) << 48;
// Chunks of this span and more are aligned to huge pages and advised for
// them when the blocks come from the C library's malloc.
constexpr size_t kHugePage = size_t(2) << 20;

static_assert(sizeof(xmlNode) % 8 == 0 && sizeof(xmlAttr) % 8 == 0);
static_assert(sizeof(Chunk) % 16 == 0 && sizeof(GranuleHead) == 16);
static_assert(offsetof(Chunk, head) == 0);
static_assert(std::atomic<int64_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);
static_assert((kGranule - sizeof(Chunk)) / pool::kMaxBlock >= 32);
static_assert(pool::kMaxSpan % kHugePage == 0 && kHugePage % kGranule == 0);
static_assert(registry::kLeaves < 256);

std::atomic<unsigned> leavesClaimed{0};

// The leaf for the region of address a, claimed on first use; 0 when the
// address is out of the bitmap's range or every leaf is taken.
unsigned leafFor(uintptr_t a) {
    if (a >> registry::kAddressBits) return 0;
    auto &slot = registry::leafOf[a >> registry::kRegionShift];
    uint8_t leaf = slot.load(std::memory_order_acquire);
    if (leaf) return leaf;
    unsigned idx = leavesClaimed.fetch_add(1, std::memory_order_relaxed);
    if (idx >= registry::kLeaves) return 0;
    uint8_t expected = 0;
    if (slot.compare_exchange_strong(expected, static_cast<uint8_t>(idx + 1),
                                     std::memory_order_acq_rel))
        return idx + 1;
    return expected;  // another thread claimed it first; idx stays unused
}

std::atomic<uint64_t> &bitWord(unsigned leaf, uintptr_t a, uint64_t *mask) {
    uintptr_t g = (a >> pool::kGranuleShift) & (registry::kLeafWords * 64 - 1);
    *mask = uint64_t(1) << (g & 63);
    return registry::leaves[leaf - 1][g >> 6];
}

// Enters the granule at g into chunk c: its head names c, then its bit
// goes up.  False when the bitmap cannot hold it.
bool enterGranule(Chunk *c, char *g) {
    unsigned leaf = leafFor(reinterpret_cast<uintptr_t>(g));
    if (!leaf) return false;
    reinterpret_cast<GranuleHead *>(g)->owner = c;
    uint64_t mask;
    bitWord(leaf, reinterpret_cast<uintptr_t>(g), &mask).fetch_or(mask, std::memory_order_release);
    c->granules++;
    c->next = g + sizeof(GranuleHead);
    c->end = g + kGranule;
    return true;
}

// Clears the bits of every granule c entered and frees its block.  Runs
// once, when no record of c is live any more.
void freeChunk(Chunk *c) {
    auto *base = reinterpret_cast<char *>(c);
    for (size_t i = 0; i < c->granules; ++i) {
        auto a = reinterpret_cast<uintptr_t>(base + i * kGranule);
        unsigned leaf = registry::leafOf[a >> registry::kRegionShift].load(std::memory_order_acquire);
        uint64_t mask;
        bitWord(leaf, a, &mask).fetch_and(~mask, std::memory_order_release);
    }
    xmlFree(c->block);
}

// Drops n live records of chunk c; the last one out frees it.
void dropLive(Chunk *c, int64_t n) {
    if (c->live.fetch_sub(n, std::memory_order_acq_rel) == n) freeChunk(c);
}

char *alignUp(char *p, size_t align) {
    auto a = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<char *>((a + align - 1) & ~(uintptr_t(align) - 1));
}

// A chunk of the given span, aligned to a granule (to a huge page for the
// largest), with its first granule entered.  NULL when memory or the
// bitmap cannot be had (*noRoom tells the second).
Chunk *newChunk(size_t span, bool *noRoom) {
    *noRoom = false;
    bool libc = xmlMalloc == std::malloc;
    size_t align = span >= kHugePage && libc ? kHugePage : kGranule;
    // malloc aligns to 16 at least; ask for the exact slack first, so the
    // first chunk stays below the C library's mmap threshold.
    size_t ask = span + align - 16;
    void *block = xmlMalloc(ask);
    if (block && alignUp(static_cast<char *>(block), align) + span > static_cast<char *>(block) + ask) {
        xmlFree(block);
        ask = span + align;
        block = xmlMalloc(ask);
    }
    if (!block) return nullptr;
    char *start = alignUp(static_cast<char *>(block), align);
#ifdef MADV_HUGEPAGE
    if (align == kHugePage) madvise(start, span, MADV_HUGEPAGE);
#endif
    // The slack after the span is carved too, in whole granules.
    span = static_cast<size_t>(static_cast<char *>(block) + ask - start) / kGranule * kGranule;
    auto *c = ::new (start) Chunk;
    c->live.store(kHold, std::memory_order_relaxed);
    c->carved = 0;
    c->block = block;
    c->span = span;
    c->granules = 0;
    if (!enterGranule(c, start)) {
        xmlFree(block);
        *noRoom = true;
        return nullptr;
    }
    c->next = start + sizeof(Chunk);
    return c;
}

}  // namespace

void *allocRecord(size_t size) {
    void *block = xmlMalloc(size);
    if (block) std::memset(block, 0, size);
    return block;
}

void freeRecord(void *rec) {
    if (Chunk *c = pool::chunkOf(rec))
        dropLive(c, 1);
    else
        xmlFree(rec);
}

void RecordRelease::flush() {
    if (chunk_) dropLive(chunk_, count_);
    chunk_ = nullptr;
    count_ = 0;
}

void RecordRelease::dropOther(void *rec) {
    Chunk *c = pool::chunkOf(rec);
    if (!c) {
        xmlFree(rec);
        return;
    }
    flush();
    chunk_ = c;
    base_ = reinterpret_cast<uintptr_t>(c);
    span_ = c->span;
    count_ = 1;
}

xmlNode *allocNodeRecord(xmlElementType type) {
    auto *node = static_cast<xmlNode *>(allocRecord(sizeof(xmlNode)));
    if (node) node->type = type;
    return node;
}

namespace pool {

void *carveFresh(xmlParserCtxt *ctxt, size_t block, size_t size) {
    if (block > kMaxBlock) return nullptr;
    auto *c = static_cast<Chunk *>(ctxt->recordPool);
    // The next granule of the current chunk, if it has one and the bitmap
    // takes it; else a new chunk twice the span of the last.
    char *nextGranule = c ? reinterpret_cast<char *>(c) + c->granules * kGranule : nullptr;
    if (!c || c->granules * kGranule >= c->span || !enterGranule(c, nextGranule)) {
        // Spans double while the records stay; a chunk whose records were
        // mostly freed again (a reader walking a stream) is followed by
        // one of the same span, so streams hold little memory.
        size_t span = kFirstSpan;
        if (c) {
            int64_t freed = kHold - c->live.load(std::memory_order_relaxed);
            span = (c->carved - freed) * 2 < c->carved ? c->span : c->span * 2;
        }
        if (span > kMaxSpan) span = kMaxSpan;
        bool noRoom;
        Chunk *fresh = newChunk(span, &noRoom);
        // Memory the bitmap cannot describe (beyond its address range, or
        // past its leaves): the record gets a heap block of its own,
        // without room for inline content.
        if (!fresh) return noRoom ? allocRecord(size) : nullptr;
        release(ctxt);
        ctxt->recordPool = fresh;
    }
    return carve(ctxt, size, block - size);
}

void release(xmlParserCtxt *ctxt) {
    auto *c = static_cast<Chunk *>(ctxt->recordPool);
    if (!c) return;
    ctxt->recordPool = nullptr;
    // With 100 carved and 30 freed, live goes from kHold - 30 to 70; if all 100 were freed, this
    // frees the chunk.
    dropLive(c, kHold - c->carved);
}

}  // namespace pool

}  // namespace ostrel::tree
