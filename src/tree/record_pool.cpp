// The record pool and the hidden record header (see record_pool.hpp).
#include "tree/record_pool.hpp"

#include <ostrel/parser.h>
#include <ostrel/runtime.h>

#include <cstring>
#include <new>

namespace ostrel::tree {

namespace {

using pool::Chunk;

constexpr int64_t kHold = int64_t(1) << 48;

// Records start right after the header, so its size must not disturb the 8-byte alignment that
// carving keeps.
static_assert(sizeof(Chunk) % 16 == 0);
static_assert(sizeof(xmlNode) % 8 == 0 && sizeof(xmlAttr) % 8 == 0);
static_assert(std::atomic<int64_t>::is_always_lock_free);
static_assert(pool::kChunkSize / pool::kMaxBlock >= 32);

Chunk *newChunk() {
    void *mem = xmlMalloc(pool::kChunkSize);
    if (!mem) return nullptr;
    auto *c = ::new (mem) Chunk;
    c->live.store(kHold, std::memory_order_relaxed);
    c->carved = 0;
    c->next = reinterpret_cast<char *>(c + 1);
    c->end = static_cast<char *>(mem) + pool::kChunkSize;
    return c;
}

}  // namespace

void *allocRecord(size_t size) {
    auto *block = static_cast<char *>(xmlMalloc(kRecordHeader + size));
    if (!block) return nullptr;
    std::memset(block, 0, kRecordHeader + size);
    return block + kRecordHeader;
}

namespace {

// Drops n live records of chunk c; the last one out frees it.
void dropLive(Chunk *c, int64_t n) {
    // fetch_sub returns the count before the subtraction, so a result equal to n means zero is
    // left. Acquire-release ordering makes other threads' writes to their records visible before
    // the free.
    if (c->live.fetch_sub(n, std::memory_order_acq_rel) == n) xmlFree(c);
}

}  // namespace

void freeRecord(void *rec) {
    auto *chunk = reinterpret_cast<Chunk *>(headerWord(rec) & ~kHeaderFlags);
    if (!chunk) {
        xmlFree(static_cast<char *>(rec) - kRecordHeader);
        return;
    }
    dropLive(chunk, 1);
}

void RecordRelease::flush() {
    if (chunk_) dropLive(reinterpret_cast<Chunk *>(chunk_), count_);
    // Clearing the run keeps the destructor's flush from dropping it twice.
    chunk_ = 0;
    count_ = 0;
}

void RecordRelease::dropOther(void *rec, uintptr_t chunk) {
    if (!chunk) {
        xmlFree(static_cast<char *>(rec) - kRecordHeader);
        return;
    }
    flush();
    chunk_ = chunk;
    count_ = 1;
}

xmlNode *allocNodeRecord(xmlElementType type) {
    void *n = nullptr;
    if (carriesHeader(type)) {
        n = allocRecord(sizeof(xmlNode));
    } else if ((n = xmlMalloc(sizeof(xmlNode)))) {
        std::memset(n, 0, sizeof(xmlNode));
    }
    auto *node = static_cast<xmlNode *>(n);
    if (node) node->type = type;
    return node;
}

void freeNodeRecord(xmlNode *n) {
    // The type must still be the one used at allocation, since it decides where the block starts.
    if (carriesHeader(n->type))
        freeRecord(n);
    else
        xmlFree(n);
}

namespace pool {

void *carveFresh(xmlParserCtxt *ctxt, size_t block, size_t size) {
    // Without this limit, carve would send an oversized block back here endlessly.
    if (block > kMaxBlock) return nullptr;
    Chunk *fresh = newChunk();
    if (!fresh) return nullptr;
    // Released only once the new chunk exists, so a failed allocation leaves the old one current.
    release(ctxt);
    ctxt->recordPool = fresh;
    // Passes the padding as inline bytes; rounding again gives the same block.
    return carve(ctxt, size, block - kRecordHeader - size);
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
