// Global memory blocks. A handle is the block itself: its size, its lock count and its bytes.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <winbase.h>

namespace {

// Each block is one malloc allocation with this header in front of the caller's bytes. The handle
// points to the header and GlobalLock returns the address of bytes, so GlobalFree must get the
// handle, not the locked pointer.
struct Block {
    SIZE_T size;
    LONG locks;
    alignas(std::max_align_t) unsigned char bytes[1];
};

Block* BlockOf(HGLOBAL hMem) { return static_cast<Block*>(static_cast<void*>(hMem)); }

}  // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    // A request for 0 bytes still gets one, while size records 0.
    void* raw = std::malloc(offsetof(Block, bytes) + (dwBytes ? dwBytes : 1));
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    auto* block = static_cast<Block*>(raw);
    block->size = dwBytes;
    block->locks = 0;
    if (uFlags & GMEM_ZEROINIT) std::memset(block->bytes, 0, dwBytes ? dwBytes : 1);
    return static_cast<HGLOBAL>(raw);
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    if (!hMem) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL;
    }
    Block* block = BlockOf(hMem);
    ++block->locks;
    return block->bytes;
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    if (!hMem) return FALSE;
    Block* block = BlockOf(hMem);
    // The count stops at 0. After two locks the first unlock returns TRUE and the second FALSE.
    if (block->locks > 0) --block->locks;
    return block->locks > 0;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return hMem ? BlockOf(hMem)->size : 0; }

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    // The lock count is not consulted, and a null handle does nothing.
    std::free(hMem);
    return NULL;
}
