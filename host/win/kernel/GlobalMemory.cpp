// kernel32's global memory: a block with its size in front, handed out as its own handle. The
// handle stays valid until GlobalFree; locks are not counted (nothing moves here).
#include <windows.h>
#include <oleidl.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct alignas(std::max_align_t) GlobalBlock {
    SIZE_T size;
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
    void* raw = std::malloc(sizeof(GlobalBlock) + dwBytes);
    if (raw == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new (raw) GlobalBlock{dwBytes, kMagic};
    if (uFlags & GMEM_ZEROINIT) std::memset(block + 1, 0, dwBytes);
    return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    GlobalBlock* block = BlockOf(hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return block + 1;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    if (BlockOf(hMem) == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;  // no lock is left: as Windows answers for the last unlock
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
