// Storage for the many small objects of one walk through a structure (its result items and the
// object and link wrappers made for them), which are made together and mostly go together: they
// are cut from large chunks, and a chunk is freed at once when the pool and everything cut from it
// are gone. What someone still holds after the pool went stays valid, and keeps its chunk.
//
// The host's objects live in its one apartment (ComObject.h): the counts are plain counters.
#pragma once

#include <cstddef>
#include <vector>

class KrWrapperPool {
public:
    KrWrapperPool() = default;
    KrWrapperPool(const KrWrapperPool&) = delete;
    KrWrapperPool& operator=(const KrWrapperPool&) = delete;
    ~KrWrapperPool();

    // size bytes, aligned as for any object: from the pool, or from the heap when pool is null.
    // Throws std::bad_alloc.
    static void* Take(KrWrapperPool* pool, std::size_t size);
    // Gives back what Take gave (from the pool or not).
    static void Give(void* p);

private:
    struct Chunk;
    static void Free(Chunk* chunk);
    static constexpr std::size_t kChunkBytes = 60 * 1024;  // (below the heap's mapping threshold)
    std::vector<Chunk*> m_chunks;
    std::size_t m_usedInLast = 0;
};
