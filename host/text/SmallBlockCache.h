// Freed small blocks kept for the next allocations of their size, as the Windows BSTR cache keeps
// strings: text is copied from one string object to the next all the time, and malloc and free
// cost more than the copy. Header only, for the libraries of the host's string types.
//
// A block asked for `bytes` bytes is made with the room of its whole size class (kStep bytes a
// class), so that a kept block serves any request of its class; blocks beyond the largest class
// come from malloc as asked. The caller hands a block back with a byte count of the same class
// (usually the one it asked for, read back from the block's own header). Only the thread that
// loaded the library keeps blocks; other threads allocate and free directly. The cache is a global
// of static storage: before its initialiser has run it is all zero and keeps nothing.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

template <std::size_t kStep, std::size_t kClasses, unsigned kKeptPerClass>
class KrSmallBlockCache {
public:
    // The class of a request (1 to kClasses), 0 beyond the largest.
    static constexpr std::size_t ClassOf(std::size_t bytes) {
        const std::size_t c = bytes == 0 ? 1 : (bytes + kStep - 1) / kStep;
        return c <= kClasses ? c : 0;
    }

    // A block of at least `bytes` bytes (null when there is no memory).
    void* Take(std::size_t bytes) {
        const std::size_t cls = ClassOf(bytes);
        if (cls == 0) return std::malloc(bytes);
        void* block = nullptr;
        if (OnOwnerThread() && m_counts[cls] > 0) {
            block = m_kept[cls][--m_counts[cls]];
            Unpoison(block, cls * kStep);
        } else {
            block = std::malloc(cls * kStep);
            if (block == nullptr) return nullptr;
        }
        PoisonRange(static_cast<char*>(block) + bytes, cls * kStep - bytes);
        return block;
    }

    void Give(void* block, std::size_t bytes) {
        if (block == nullptr) return;
        const std::size_t cls = ClassOf(bytes);
        if (cls != 0) Unpoison(block, cls * kStep);
        if (cls == 0 || !OnOwnerThread() || m_counts[cls] >= kKeptPerClass) {
            std::free(block);
            return;
        }
        m_kept[cls][m_counts[cls]++] = block;
        PoisonRange(block, cls * kStep);
    }

private:
    bool OnOwnerThread() const { return m_ownerKnown && pthread_equal(m_owner, pthread_self()) != 0; }
    // Under the address sanitizer a kept block, and the room of a block beyond what was asked
    // for, may not be touched.
    static void PoisonRange([[maybe_unused]] void* at, [[maybe_unused]] std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
        if (n > 0) ASAN_POISON_MEMORY_REGION(at, n);
#endif
    }
    static void Unpoison([[maybe_unused]] void* at, [[maybe_unused]] std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(at, n);
#endif
    }

    // The kept blocks of each class (index 0 unused), kept apart from the blocks themselves so
    // that a kept block is not written to at all.
    void* m_kept[kClasses + 1][kKeptPerClass] = {};
    unsigned m_counts[kClasses + 1] = {};
    // The thread that loaded the library. Until the cache is initialised (a string made by another
    // initialiser of the library), nothing is kept.
    pthread_t m_owner = pthread_self();
    bool m_ownerKnown = true;
};
