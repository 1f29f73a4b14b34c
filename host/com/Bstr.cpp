// BSTR allocation. Layout: [UINT32 byte count][characters][0 character]; the BSTR points at the
// characters. Byte counts need not be a multiple of sizeof(WCHAR) (SysAllocStringByteLen), so a
// whole zero character is always kept after the last byte.
#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host/text/SmallBlockCache.h"

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// Largest byte count whose allocation (prefix, bytes rounded up, terminator) stays in 32 bits.
constexpr size_t kMaxBytes = UINT32_MAX - kPrefix - 2 * sizeof(WCHAR);

uint32_t* Header(BSTR bstr) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(bstr) - kPrefix); }

size_t CharsFor(size_t bytes) { return (bytes + sizeof(WCHAR) - 1) / sizeof(WCHAR); }
// The block of a string of `bytes` bytes: prefix, characters (the last one whole), terminator.
size_t BlockBytes(size_t bytes) { return kPrefix + CharsFor(bytes) * sizeof(WCHAR) + sizeof(WCHAR); }

// Blocks of strings up to 70 characters are kept for the next strings.
KrSmallBlockCache<32, 9, 128> g_blocks;

// A BSTR of `bytes` bytes, copied from source (nullptr: zeroed).
BSTR Allocate(const void* source, size_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    const size_t rounded = CharsFor(bytes) * sizeof(WCHAR);
    char* block = static_cast<char*>(g_blocks.Take(BlockBytes(bytes)));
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
        g_blocks.Give(header, BlockBytes(*header));
    }
}

STDAPI_(UINT) SysStringByteLen(BSTR bstr) { return bstr == nullptr ? 0 : *Header(bstr); }

STDAPI_(UINT) SysStringLen(BSTR pbstr) { return pbstr == nullptr ? 0 : *Header(pbstr) / sizeof(WCHAR); }
