// Storage for the object and link wrappers of one walk through a structure (the result items
// themselves live in the result tree's own blocks), which are made together and mostly go together:
// they are cut from large chunks, a piece given back is used again by the pool's next piece of its
// size, and a chunk is freed at once when the pool and everything cut from it are gone. What
// someone still holds after the pool went stays valid, and keeps its chunk.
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
    // Nothing more will be taken: what is given back from now on is not kept for use again (the
    // owner's teardown gives back everything at once).
    void Closing() { m_closing = true; }

    // The alignment of every piece, and a size rounded up to it.
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t Round(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

private:
    struct Chunk;
    struct Piece;
    static void Free(Chunk* chunk);
    static constexpr std::size_t kChunkBytes = 60 * 1024;  // (below the heap's mapping threshold)
    std::vector<Chunk*> m_chunks;
    std::size_t m_usedInLast = 0;
    // The pieces given back, one list per size (a walk makes pieces of two sizes: objects' and
    // links'); a piece of a third size stays unused until its chunk goes.
    struct FreeList {
        std::size_t size = 0;  // 0: not yet claimed
        Piece* first = nullptr;
    };
    FreeList m_free[2];
    bool m_closing = false;
};
