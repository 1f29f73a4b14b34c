// BSTR allocation. Layout: [UINT32 byte count][characters][0 character]; the BSTR points at the
// characters. Byte counts need not be a multiple of sizeof(WCHAR) (SysAllocStringByteLen), so a
// whole zero character is always kept after the last byte.
#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// Largest byte count whose allocation (prefix, bytes rounded up, terminator) stays in 32 bits.
constexpr size_t kMaxBytes = UINT32_MAX - kPrefix - 2 * sizeof(WCHAR);

uint32_t* Header(BSTR bstr) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(bstr) - kPrefix); }

// Freed blocks of short strings are kept for the next ones, as the Windows BSTR cache does: text
// goes back and forth between BSTRs all the time, and malloc and free cost more than the copy.
// A short string's block has room for a whole class of lengths (kClassChars characters a step),
// so that a kept block serves any string of its class; the class follows from the byte count.
// Only the thread that first used the cache uses it; other threads allocate and free directly.
constexpr size_t kClassChars = 8;
constexpr size_t kClasses = 8;           // strings up to 64 characters
constexpr unsigned kKeptPerClass = 128;  // blocks

size_t CharsFor(size_t bytes) { return (bytes + sizeof(WCHAR) - 1) / sizeof(WCHAR); }
// The class of a string of `chars` characters (1 to kClasses), 0 for a longer one.
size_t ClassOf(size_t chars) {
    size_t c = chars == 0 ? 1 : (chars + kClassChars - 1) / kClassChars;
    return c <= kClasses ? c : 0;
}
size_t BlockBytes(size_t chars) { return kPrefix + chars * sizeof(WCHAR) + sizeof(WCHAR); }

struct KeptBlock {
    KeptBlock* next;
};
struct BlockCache {
    KeptBlock* heads[kClasses + 1] = {};
    unsigned counts[kClasses + 1] = {};
};
constinit BlockCache g_cache;

bool OnCacheThread() {
    static const pthread_t owner = pthread_self();
    return pthread_equal(owner, pthread_self()) != 0;
}

// A kept block's bytes after the link are not to be touched until it is handed out again.
void Poison([[maybe_unused]] void* block, [[maybe_unused]] size_t cls) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(KeptBlock),
                              BlockBytes(cls * kClassChars) - sizeof(KeptBlock));
#endif
}
void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] size_t cls) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, BlockBytes(cls * kClassChars));
#endif
}
// The room of a short string's block beyond its own characters is not to be touched either.
void PoisonTail([[maybe_unused]] char* block, [[maybe_unused]] size_t chars) {
#if defined(__SANITIZE_ADDRESS__)
    if (size_t cls = ClassOf(chars); cls != 0)
        ASAN_POISON_MEMORY_REGION(block + BlockBytes(chars), BlockBytes(cls * kClassChars) - BlockBytes(chars));
#endif
}

char* TakeBlock(size_t chars) {
    const size_t cls = ClassOf(chars);
    if (cls == 0) return static_cast<char*>(std::malloc(BlockBytes(chars)));
    if (OnCacheThread() && g_cache.heads[cls] != nullptr) {
        KeptBlock* block = g_cache.heads[cls];
        Unpoison(block, cls);
        g_cache.heads[cls] = block->next;
        --g_cache.counts[cls];
        return reinterpret_cast<char*>(block);
    }
    return static_cast<char*>(std::malloc(BlockBytes(cls * kClassChars)));
}

void GiveBlock(char* block, size_t chars) {
    const size_t cls = ClassOf(chars);
    if (cls == 0 || !OnCacheThread() || g_cache.counts[cls] >= kKeptPerClass) {
        std::free(block);
        return;
    }
    auto* kept = reinterpret_cast<KeptBlock*>(block);
    kept->next = g_cache.heads[cls];
    g_cache.heads[cls] = kept;
    ++g_cache.counts[cls];
    Poison(kept, cls);
}

// A BSTR of `bytes` bytes, copied from source (nullptr: zeroed).
BSTR Allocate(const void* source, size_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    const size_t rounded = CharsFor(bytes) * sizeof(WCHAR);
    char* block = TakeBlock(CharsFor(bytes));
    if (block == nullptr) return nullptr;
    uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    char* chars = block + kPrefix;
    // The zero character after the last, and the rest of a last character begun (byte counts).
    const WCHAR zero = 0;
    std::memcpy(chars + rounded, &zero, sizeof(WCHAR));
    if (rounded != bytes) std::memcpy(chars + rounded - sizeof(WCHAR), &zero, sizeof(WCHAR));
    if (source != nullptr)
        std::memcpy(chars, source, bytes);
    else
        std::memset(chars, 0, bytes);
    PoisonTail(block, CharsFor(bytes));
    return reinterpret_cast<BSTR>(chars);
}

}  // namespace

STDAPI_(BSTR) SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) return nullptr;
    return Allocate(psz, std::wcslen(psz) * sizeof(WCHAR));
}

STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    if (ui > kMaxBytes / sizeof(WCHAR)) return nullptr;
    return Allocate(strIn, static_cast<size_t>(ui) * sizeof(WCHAR));
}

STDAPI_(BSTR) SysAllocStringByteLen(LPCSTR psz, UINT len) { return Allocate(psz, len); }

STDAPI_(INT) SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
    if (pbstr == nullptr) return FALSE;
    // The source may lie inside the old string: copy before freeing.
    BSTR fresh = SysAllocStringLen(psz, len);
    if (fresh == nullptr) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

STDAPI_(INT) SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (pbstr == nullptr) return FALSE;
    BSTR fresh = psz != nullptr ? SysAllocString(psz) : nullptr;
    if (psz != nullptr && fresh == nullptr) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

STDAPI_(void) SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr) {
        uint32_t* header = Header(bstrString);
        const size_t chars = CharsFor(*header);
        Unpoison(header, ClassOf(chars));
        GiveBlock(reinterpret_cast<char*>(header), chars);
    }
}

STDAPI_(UINT) SysStringByteLen(BSTR bstr) { return bstr == nullptr ? 0 : *Header(bstr); }

STDAPI_(UINT) SysStringLen(BSTR pbstr) { return pbstr == nullptr ? 0 : *Header(pbstr) / sizeof(WCHAR); }
