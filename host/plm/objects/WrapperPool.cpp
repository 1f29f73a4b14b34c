// Storage cut from chunks: each piece starts with the chunk it belongs to (none: a piece of its
// own from the heap) and its size; each chunk counts its pieces in use and knows whether its pool
// still holds it. Under the address sanitizer the room of a chunk that is not taken, and every
// piece given back, may not be touched.
#include "host/plm/objects/WrapperPool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

struct KrWrapperPool::Chunk {
    std::size_t live = 0;  // pieces taken and not given back
    bool held = true;      // by its pool
};

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t Round(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

struct alignas(std::max_align_t) PieceHead {
    void* chunk;       // null: a piece of its own
    std::size_t size;  // with the head
};

void Poison([[maybe_unused]] void* at, [[maybe_unused]] std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(at, n);
#endif
}

void Unpoison([[maybe_unused]] void* at, [[maybe_unused]] std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(at, n);
#endif
}

}  // namespace

void KrWrapperPool::Free(Chunk* chunk) {
    Unpoison(chunk, kChunkBytes);
    chunk->~Chunk();
    ::operator delete(chunk);
}

KrWrapperPool::~KrWrapperPool() {
    for (Chunk* chunk : m_chunks) {
        chunk->held = false;
        if (chunk->live == 0) Free(chunk);
    }
}

void* KrWrapperPool::Take(KrWrapperPool* pool, std::size_t size) {
    const std::size_t need = sizeof(PieceHead) + Round(size);
    constexpr std::size_t chunkHead = Round(sizeof(Chunk));
    if (pool == nullptr || need > kChunkBytes - chunkHead) {
        auto* head = static_cast<PieceHead*>(::operator new(need));
        head->chunk = nullptr;
        head->size = need;
        return head + 1;
    }
    if (pool->m_chunks.empty() || pool->m_usedInLast + need > kChunkBytes) {
        // (Room in the list first, so that a chunk is never left unlisted.)
        if (pool->m_chunks.size() == pool->m_chunks.capacity())
            pool->m_chunks.reserve(pool->m_chunks.empty() ? 16 : 2 * pool->m_chunks.size());
        auto* chunk = new (::operator new(kChunkBytes)) Chunk;
        Poison(reinterpret_cast<std::byte*>(chunk) + chunkHead, kChunkBytes - chunkHead);
        pool->m_chunks.push_back(chunk);
        pool->m_usedInLast = chunkHead;
    }
    Chunk* chunk = pool->m_chunks.back();
    auto* head = reinterpret_cast<PieceHead*>(reinterpret_cast<std::byte*>(chunk) + pool->m_usedInLast);
    Unpoison(head, need);
    pool->m_usedInLast += need;
    head->chunk = chunk;
    head->size = need;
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
    Poison(head, head->size);
    if (--chunk->live == 0 && !chunk->held) Free(chunk);
}
