// Storage cut from chunks: each piece starts with the chunk it belongs to (none: a piece of its
// own from the heap) and its size; each chunk counts its pieces in use and knows its pool while
// the pool lives. A piece given back to a living pool waits in the pool's list of its size, the
// next of that list in its first bytes. Under the address sanitizer the room of a chunk that is
// not taken, and every piece given back (listed or not), may not be touched.
#include "host/plm/objects/WrapperPool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

struct KrWrapperPool::Chunk {
    KrWrapperPool* pool;   // null once the pool is gone
    std::size_t live = 0;  // pieces taken and not given back
};

struct alignas(std::max_align_t) KrWrapperPool::Piece {
    Chunk* chunk;      // null: a piece of its own
    std::size_t size;  // with the head
    // (Given back to a living pool: the next in its list, in the room after the head.)
    Piece*& Next() { return *reinterpret_cast<Piece**>(this + 1); }
};

namespace {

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
    // (Listed pieces are not live: they go with their chunks.)
    for (Chunk* chunk : m_chunks) {
        chunk->pool = nullptr;
        if (chunk->live == 0) Free(chunk);
    }
}

void* KrWrapperPool::Take(KrWrapperPool* pool, std::size_t size) {
    const std::size_t need = sizeof(Piece) + Round(size != 0 ? size : 1);  // (room for Next)
    constexpr std::size_t chunkHead = Round(sizeof(Chunk));
    static_assert(sizeof(Piece) % kAlign == 0);
    if (pool == nullptr || need > kChunkBytes - chunkHead) {
        auto* head = static_cast<Piece*>(::operator new(need));
        head->chunk = nullptr;
        head->size = need;
        return head + 1;
    }
    for (FreeList& list : pool->m_free) {
        if (list.size != need || list.first == nullptr) continue;
        Piece* head = list.first;
        Unpoison(head, need);
        list.first = head->Next();
        ++head->chunk->live;
        return head + 1;
    }
    if (pool->m_chunks.empty() || pool->m_usedInLast + need > kChunkBytes) {
        // (Room in the list first, so that a chunk is never left unlisted.)
        if (pool->m_chunks.size() == pool->m_chunks.capacity())
            pool->m_chunks.reserve(pool->m_chunks.empty() ? 16 : 2 * pool->m_chunks.size());
        auto* chunk = new (::operator new(kChunkBytes)) Chunk{pool};
        Poison(reinterpret_cast<std::byte*>(chunk) + chunkHead, kChunkBytes - chunkHead);
        pool->m_chunks.push_back(chunk);
        pool->m_usedInLast = chunkHead;
    }
    Chunk* chunk = pool->m_chunks.back();
    auto* head = reinterpret_cast<Piece*>(reinterpret_cast<std::byte*>(chunk) + pool->m_usedInLast);
    Unpoison(head, need);
    pool->m_usedInLast += need;
    head->chunk = chunk;
    head->size = need;
    ++chunk->live;
    return head + 1;
}

void KrWrapperPool::Give(void* p) {
    if (p == nullptr) return;
    Piece* head = static_cast<Piece*>(p) - 1;
    Chunk* chunk = head->chunk;
    if (chunk == nullptr) {
        ::operator delete(head);
        return;
    }
    --chunk->live;
    if (KrWrapperPool* pool = chunk->pool; pool != nullptr && !pool->m_closing) {
        for (FreeList& list : pool->m_free) {
            if (list.size == 0) list.size = head->size;
            if (list.size != head->size) continue;
            head->Next() = list.first;
            list.first = head;
            break;
        }
        Poison(head, head->size);
        return;
    }
    Poison(head, head->size);
    if (chunk->pool == nullptr && chunk->live == 0) Free(chunk);
}
