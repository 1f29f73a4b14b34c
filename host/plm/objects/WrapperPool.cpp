// Storage cut from chunks: each piece starts with the chunk it belongs to (none: a piece of its
// own from the heap); each chunk counts its pieces in use and knows whether its pool still holds it.
#include "host/plm/objects/WrapperPool.h"

#include <new>

struct KrWrapperPool::Chunk {
    std::size_t live = 0;  // pieces taken and not given back
    bool held = true;      // by its pool
};

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t Round(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

struct alignas(std::max_align_t) PieceHead {
    void* chunk;  // null: a piece of its own
};

}  // namespace

KrWrapperPool::~KrWrapperPool() {
    for (Chunk* chunk : m_chunks) {
        chunk->held = false;
        if (chunk->live == 0) {
            chunk->~Chunk();
            ::operator delete(chunk);
        }
    }
}

void* KrWrapperPool::Take(KrWrapperPool* pool, std::size_t size) {
    const std::size_t need = sizeof(PieceHead) + Round(size);
    constexpr std::size_t chunkHead = Round(sizeof(Chunk));
    if (pool == nullptr || need > kChunkBytes - chunkHead) {
        auto* head = static_cast<PieceHead*>(::operator new(need));
        head->chunk = nullptr;
        return head + 1;
    }
    if (pool->m_chunks.empty() || pool->m_usedInLast + need > kChunkBytes) {
        // (Room in the list first, so that a chunk is never left unlisted.)
        if (pool->m_chunks.size() == pool->m_chunks.capacity())
            pool->m_chunks.reserve(pool->m_chunks.empty() ? 16 : 2 * pool->m_chunks.size());
        pool->m_chunks.push_back(new (::operator new(kChunkBytes)) Chunk);
        pool->m_usedInLast = chunkHead;
    }
    Chunk* chunk = pool->m_chunks.back();
    auto* head = reinterpret_cast<PieceHead*>(reinterpret_cast<std::byte*>(chunk) + pool->m_usedInLast);
    pool->m_usedInLast += need;
    head->chunk = chunk;
    ++chunk->live;
    return head + 1;
}

void KrWrapperPool::Give(void* p) {
    if (p == nullptr) return;
    PieceHead* head = static_cast<PieceHead*>(p) - 1;
    if (head->chunk == nullptr) {
        ::operator delete(head);
        return;
    }
    auto* chunk = static_cast<Chunk*>(head->chunk);
    if (--chunk->live == 0 && !chunk->held) {
        chunk->~Chunk();
        ::operator delete(chunk);
    }
}
