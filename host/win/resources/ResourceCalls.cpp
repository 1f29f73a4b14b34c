// user32/kernel32 resource calls: LoadStringW and FindResource/LoadResource/LockResource.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>

#include <winbase.h>
#include <winerror.h>
#include <winuser_res.h>

#include "host/win/resources/ResourceTable.h"

namespace {

// A resource name or type: MAKEINTRESOURCE(n) or "#n" give the number n.
std::optional<UINT> NumberOf(LPCWSTR name) {
    // A pointer value that fits in 16 bits is itself the number. A null name would read as 0 here,
    // which is why FindResourceW turns null away first.
    if (IS_INTRESOURCE(name)) return LOWORD(reinterpret_cast<ULONG_PTR>(name));
    if (name[0] != L'#' || name[1] == L'\0') return std::nullopt;
    UINT value = 0;
    for (LPCWSTR p = name + 1; *p != L'\0'; ++p) {
        // Testing the range before each step keeps a long run of digits from overflowing value.
        // The test after the loop catches a last digit that passes the limit, as in "#65536".
        if (*p < L'0' || *p > L'9' || value > 0xFFFF) return std::nullopt;
        value = value * 10 + static_cast<UINT>(*p - L'0');
    }
    if (value > 0xFFFF) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (lpBuffer == nullptr || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const KrResString* s = KrFindString(hInstance, uID);
    const size_t length = s != nullptr && s->text != nullptr ? std::wcslen(s->text) : 0;
    // As on Windows, an empty string is no string.
    if (length == 0) {
        if (cchBufferMax > 0) lpBuffer[0] = L'\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // With size 0, lpBuffer is really the address of a pointer. It receives the address of the
    // table's own text, which is not copied and must not be changed, and the full length is
    // returned.
    if (cchBufferMax == 0) {
        const wchar_t* text = s->text;
        std::memcpy(lpBuffer, &text, sizeof text);
        return static_cast<int>(length);
    }
    // One place is kept for the terminator: a buffer of 4 turns "Cancel" into "Can" and returns 3.
    const size_t copied = std::min(length, static_cast<size_t>(cchBufferMax - 1));
    std::wmemcpy(lpBuffer, s->text, copied);
    lpBuffer[copied] = L'\0';
    return static_cast<int>(copied);
}

// The handle is the address of a KrResRaw that the registry keeps. LoadResource and SizeofResource
// read it back, and the caller does not free it.
extern "C" HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    if (lpName == nullptr || lpType == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Every compiled resource has a number; a resource named by a string cannot exist.
    std::optional<UINT> id = NumberOf(lpName);
    std::optional<UINT> type = NumberOf(lpType);
    const KrResRaw* raw = nullptr;
    // A numeric type goes with a null name, a type string with the number 0.
    if (id) raw = KrFindRawResource(hModule, type.value_or(0), type ? nullptr : lpType, *id);
    if (raw == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<KrResRaw*>(raw));
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    if (hResInfo == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The result is the data pointer itself, so LockResource only has to hand it back.
    return const_cast<void*>(reinterpret_cast<const KrResRaw*>(hResInfo)->data);
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

extern "C" DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    if (hResInfo == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return reinterpret_cast<const KrResRaw*>(hResInfo)->size;
}

// LoadResource allocates nothing, so there is nothing to release.
extern "C" BOOL WINAPI FreeResource(HGLOBAL hResData) { return FALSE; }
