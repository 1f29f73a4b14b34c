// What Windows accepts as a name, and how FileSystemAid cleans names up. Names that come from
// outside (a typed name, a template store entry) must never leave their folder, so a plain name
// holds no separator, no drive and is not "." or "..".
#include <FileSystemAid.h>

#include <string>
#include <string_view>

#include "host/win/kernel/Utf.h"

namespace {

constexpr size_t kMaxName = 255;

std::wstring_view View(LPCWSTR text) { return text ? std::wstring_view(text) : std::wstring_view(); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Characters no name may hold (the separators aside).
bool IsForbidden(wchar_t c) {
    return c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' ||
           c == L'*';
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, also followed by an extension ("nul.txt") or blanks.
bool IsDeviceName(std::wstring_view name) {
    std::wstring_view stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
    std::wstring upper;
    for (wchar_t c : stem) upper += KrToUpper(c);
    if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL") return true;
    return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) &&
           upper[3] >= L'1' && upper[3] <= L'9';
}

bool IsValidName(std::wstring_view name) {
    if (name.empty() || name.size() > kMaxName || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (IsForbidden(c) || IsSeparator(c)) return false;
    if (name.back() == L' ' || name.back() == L'.') return false;
    return !IsDeviceName(name);
}

}  // namespace

BOOL CFilePathHelper::IsFileNameValid(LPCWSTR pszName) { return IsValidName(View(pszName)) ? TRUE : FALSE; }

BOOL CFilePathHelper::IsFilePathValid(LPCWSTR pszPath) {
    std::wstring_view path = View(pszPath);
    if (path.empty() || path.size() >= MAX_PATH) return FALSE;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return FALSE;  // network or \\?\ paths
    if (path.size() >= 2 && path[1] == L':') {
        if (!IsDriveLetter(path[0]) || path.size() == 2 || !IsSeparator(path[2])) return FALSE;
        path.remove_prefix(3);
    }
    while (!path.empty()) {
        size_t end = path.find_first_of(L"\\/");
        std::wstring_view part = path.substr(0, end);
        if (!part.empty() && part != L"." && part != L".." && !IsValidName(part)) return FALSE;
        if (end == std::wstring_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return TRUE;
}

CString CFilePathHelper::RemoveInvalidCharInFilename(LPCWSTR pszPath) {
    std::wstring_view path = View(pszPath);
    std::wstring out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        wchar_t c = path[i];
        bool drive = c == L':' && i == 1 && IsDriveLetter(path[0]);
        if (IsForbidden(c) && !drive) continue;
        out += c;
    }
    return CString(out.data(), static_cast<int>(out.size()));
}

CString CFilePathHelper::TrimFileNameToValid(LPCWSTR pszName) {
    // The components of a path-like text join into one name; "." and ".." among them go.
    std::wstring name;
    std::wstring_view text = View(pszName);
    while (!text.empty()) {
        size_t end = text.find_first_of(L"\\/");
        std::wstring_view part = text.substr(0, end);
        if (part != L"." && part != L"..")
            for (wchar_t c : part)
                if (!IsForbidden(c)) name += c;
        if (end == std::wstring_view::npos) break;
        text.remove_prefix(end + 1);
    }
    auto trimEnd = [&name] {
        while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
    };
    size_t start = name.find_first_not_of(L' ');
    name.erase(0, start == std::wstring::npos ? name.size() : start);
    // Cut to length first: the cut can leave trailing dots or blanks, an empty name or a device
    // name, which the steps below then mend.
    if (name.size() > kMaxName) name.resize(kMaxName);
    trimEnd();
    if (name.empty()) name = L"_";
    if (IsDeviceName(name)) {
        name.insert(0, 1, L'_');
        if (name.size() > kMaxName) {  // "_" before a device name is never one itself
            name.resize(kMaxName);
            trimEnd();
        }
    }
    return CString(name.data(), static_cast<int>(name.size()));
}
