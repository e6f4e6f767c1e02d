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

void freeRecord(void *rec) {
    auto *chunk = reinterpret_cast<Chunk *>(headerWord(rec) & ~kHeaderFlags);
    if (!chunk) {
        xmlFree(static_cast<char *>(rec) - kRecordHeader);
        return;
    }
    if (chunk->live.fetch_sub(1, std::memory_order_acq_rel) == 1) xmlFree(chunk);
}

namespace pool {

void *carveFresh(xmlParserCtxt *ctxt, size_t block, size_t size) {
    if (block > kMaxBlock) return nullptr;
    Chunk *fresh = newChunk();
    if (!fresh) return nullptr;
    release(ctxt);
    ctxt->recordPool = fresh;
    return carve(ctxt, size, block - kRecordHeader - size);
}

void release(xmlParserCtxt *ctxt) {
    auto *c = static_cast<Chunk *>(ctxt->recordPool);
    if (!c) return;
    ctxt->recordPool = nullptr;
    int64_t drop = kHold - c->carved;
    if (c->live.fetch_sub(drop, std::memory_order_acq_rel) == drop) xmlFree(c);
}

}  // namespace pool

}  // namespace ostrel::tree
