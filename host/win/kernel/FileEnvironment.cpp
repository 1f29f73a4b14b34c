// Environment variables, looked up as Windows does: names without regard to case.
#include <unistd.h>

#include <cstring>
#include <optional>

#include <winbase.h>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathText.h"

namespace {

// Finds environment variables by name without regard to case and expands %NAME% references in
// text. Both entry points share one lookup, which tries the exact spelling first and then scans
// the environment, so of several names differing only in case the exact one wins, and failing that
// the first in the list. Empty names and names holding an equals sign are never found.
std::optional<std::wstring> Lookup(std::wstring_view name) {
    if (name.empty() || name.find(L'=') != std::wstring_view::npos) return std::nullopt;
    std::string wanted = KrNameToNative(name);
    if (const char* exact = getenv(wanted.c_str())) return KrNameFromNative(exact);
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq == nullptr) continue;
        if (KrSameNameNoCase(KrNameFromNative(std::string_view(*e, static_cast<size_t>(eq - *e))), name))
            return KrNameFromNative(eq + 1);
    }
    return std::nullopt;
}

}  // namespace

extern "C" DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    if (lpName == nullptr) return KrFail(ERROR_ENVVAR_NOT_FOUND, DWORD{0});
    std::optional<std::wstring> value = Lookup(lpName);
    if (!value) return KrFail(ERROR_ENVVAR_NOT_FOUND, DWORD{0});
    // Cleared before the copy so that a variable with an empty value, whose length is zero, can be
    // told from a missing one.
    SetLastError(ERROR_SUCCESS);
    return KrCopyOut(*value, lpBuffer, nSize);
}

extern "C" DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
    if (lpSrc == nullptr) return KrFail(ERROR_INVALID_PARAMETER, DWORD{0});
    std::wstring_view src(lpSrc);
    std::wstring out;
    size_t i = 0;
    while (i < src.size()) {
        size_t open = src.find(L'%', i);
        size_t close = open == std::wstring_view::npos ? open : src.find(L'%', open + 1);
        // A percent sign without a partner is plain text: in 100% the rest of the string is copied
        // unchanged and the loop ends.
        if (close == std::wstring_view::npos) {
            out.append(src.substr(i));
            break;
        }
        out.append(src.substr(i, open - i));
        // An unknown name stays as written, its percent signs included.
        std::optional<std::wstring> value = Lookup(src.substr(open + 1, close - open - 1));
        out.append(value ? std::wstring_view(*value) : src.substr(open, close - open + 1));
        // Scanning resumes after the closing percent sign in the source, so an inserted value is
        // not expanded again. The pair %% encloses an empty name and therefore stays as %%.
        i = close + 1;
    }
    // The count includes the terminator and is returned whether or not the text fits. A buffer
    // that is too small is left untouched.
    DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (lpDst && nSize >= needed) {
        out.copy(lpDst, out.size());
        lpDst[out.size()] = L'\0';
    }
    return needed;
}
