// kernel32's global memory: a block with its size and lock count in front, handed out as its own
// handle. The handle stays valid until GlobalFree; nothing moves, so a lock only counts.
#include <windows.h>
#include <oleidl.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct alignas(std::max_align_t) GlobalBlock {
    SIZE_T size;
    LONG locks;
    unsigned magic;
};
constexpr unsigned kMagic = 0x6b72676d;  // "krgm"

GlobalBlock* BlockOf(HGLOBAL hMem) {
    auto* block = static_cast<GlobalBlock*>(hMem);
    return block != nullptr && block->magic == kMagic ? block : nullptr;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    void* raw = std::malloc(sizeof(GlobalBlock) + (dwBytes ? dwBytes : 1));
    if (raw == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new (raw) GlobalBlock{dwBytes, 0, kMagic};
    if (uFlags & GMEM_ZEROINIT) std::memset(block + 1, 0, dwBytes);
    return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    GlobalBlock* block = BlockOf(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    return block + 1;
}

// TRUE while locks are left, FALSE after the last one (as Windows answers).
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    GlobalBlock* block = BlockOf(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks > 0) --block->locks;
    return block->locks > 0;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    GlobalBlock* block = BlockOf(hMem);
    return block != nullptr ? block->size : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (hMem == nullptr) return nullptr;
    GlobalBlock* block = BlockOf(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    block->magic = 0;
    std::free(block);
    return nullptr;
}

DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(::syscall(SYS_gettid)); }

}  // extern "C"
