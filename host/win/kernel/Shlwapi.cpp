// shlwapi's path helpers. The string functions work in the caller's buffer, which holds MAX_PATH
// characters; a result that would not fit fails and leaves no partial text behind.
#include <shlwapi.h>

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include <winbase.h>

#include "host/win/kernel/PathLayer.h"

namespace {

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsDrive(std::wstring_view p) {
    return p.size() >= 2 && p[1] == L':' &&
           ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}
bool IsUnc(std::wstring_view p) { return p.size() >= 2 && IsSep(p[0]) && IsSep(p[1]); }

// Length of the root: "X:\" 3, "X:" 2, "\" 1, "\\server\share\" all of it, else 0.
size_t RootLength(std::wstring_view p) {
    // "C:name" has the root "C:" without a separator, which keeps it distinct from "C:\name".
    if (IsDrive(p)) return p.size() >= 3 && IsSep(p[2]) ? 3 : 2;
    if (IsUnc(p)) {
        size_t i = 2;
        // Passes over the server and then the share, each with the separator after it. For
        // "\\srv\share\dir" the index goes from 2 to 6 to 12, and what follows is "dir". If the
        // share is missing, the root is the whole text.
        for (int part = 0; part < 2 && i < p.size(); ++part) {
            while (i < p.size() && !IsSep(p[i])) ++i;
            if (i < p.size()) ++i;
        }
        return i;
    }
    return !p.empty() && IsSep(p[0]) ? 1 : 0;
}

bool Store(std::wstring_view text, LPWSTR buffer) {
    // At most 259 characters fit, since the terminator needs the last place of the MAX_PATH
    // buffer.
    if (text.size() >= MAX_PATH) {
        buffer[0] = L'\0';
        return false;
    }
    std::wmemmove(buffer, text.data(), text.size());
    buffer[text.size()] = L'\0';
    return true;
}

// Removes "." and ".." on the text; ".." never climbs above the root.
std::wstring Canonical(std::wstring_view p) {
    if (p.empty()) return L"\\";
    size_t root = RootLength(p);
    std::wstring out(p.substr(0, root));
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    // The parts are views into the argument, so the result is built in a separate string.
    // "C:\a\.\b\..\c\" has the root "C:\", collects a and b, drops b at "..", adds c and comes out
    // as "C:\a\c\". Empty parts are skipped, so doubled separators become one.
    std::vector<std::wstring_view> parts;
    bool trailing = p.size() > root && IsSep(p.back());
    for (size_t i = root; i < p.size();) {
        size_t start = i;
        while (i < p.size() && !IsSep(p[i])) ++i;
        std::wstring_view part = p.substr(start, i - start);
        if (i < p.size()) ++i;
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += L'\\';
        out += parts[i];
    }
    // A final separator is kept only after a part; a bare root already ends the way it should, and
    // "C:\a\..\" gives "C:\".
    if (trailing && !parts.empty()) out += L'\\';
    return out;
}

}  // namespace

extern "C" BOOL WINAPI PathFileExistsW(LPCWSTR pszPath) {
    return pszPath != nullptr && GetFileAttributesW(pszPath) != INVALID_FILE_ATTRIBUTES;
}

extern "C" BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath) {
    if (pszPath == nullptr) return FALSE;
    DWORD attributes = GetFileAttributesW(pszPath);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
    // out first. Success returns the attribute bit and not 1; compare the result with FALSE, not
    // with TRUE.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
               ? FILE_ATTRIBUTE_DIRECTORY
               : FALSE;
}

extern "C" BOOL WINAPI PathCanonicalizeW(LPWSTR pszBuf, LPCWSTR pszPath) {
    if (pszBuf == nullptr || pszPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Store(Canonical(pszPath), pszBuf);
}

extern "C" LPWSTR WINAPI PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile) {
    if (pszDest == nullptr) return nullptr;
    if (pszDir == nullptr && pszFile == nullptr) {
        pszDest[0] = L'\0';
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The result is put together in strings of its own before Store writes it, so the destination
    // may be the same buffer as either input.
    std::wstring_view dir = pszDir ? pszDir : L"", file = pszFile ? pszFile : L"";
    std::wstring combined;
    if (file.empty()) {
        combined = dir;
    } else if (dir.empty() || IsDrive(file) || IsUnc(file)) {
        // A name with its own drive or server replaces the folder altogether.
        combined = file;
    } else if (IsSep(file[0])) {
        // "\name" starts at the root of the folder's drive.
        combined = std::wstring(IsDrive(dir) ? dir.substr(0, 2) : std::wstring_view()) + std::wstring(file);
    } else {
        combined = dir;
        // The folder is not empty here, because that case was taken above, so back() is valid.
        // "C:\a" and "..\b" join to "C:\a\..\b", which Canonical turns into "C:\b".
        if (!IsSep(combined.back())) combined += L'\\';
        combined += file;
    }
    return Store(Canonical(combined), pszDest) ? pszDest : nullptr;
}

extern "C" BOOL WINAPI PathAppendW(LPWSTR pszPath, LPCWSTR pszMore) {
    if (pszPath == nullptr || pszMore == nullptr) return FALSE;
    std::wstring_view more = pszMore;
    // Leading separators would make PathCombineW start again at the drive's root. Without them
    // "C:\a" and "\b" give "C:\a\b", where PathCombineW alone gives "C:\b". A UNC name keeps its
    // separators and replaces the path.
    if (!IsUnc(more))
        while (!more.empty() && IsSep(more[0])) more.remove_prefix(1);
    std::wstring tail(more);
    // PathCombineW empties its target when the result is too long, so it works on this array and
    // not on the caller's path.
    wchar_t combined[MAX_PATH];
    if (PathCombineW(combined, pszPath, tail.c_str()) == nullptr) return FALSE;  // the path stays as it was
    std::wcscpy(pszPath, combined);
    return TRUE;
}

extern "C" BOOL WINAPI PathRemoveFileSpecW(LPWSTR pszPath) {
    if (pszPath == nullptr) return FALSE;
    std::wstring_view p = pszPath;
    size_t root = RootLength(p);
    std::wstring_view rest = p.substr(root);
    if (rest.empty()) return FALSE;
    // The search covers just the text after the root, so the root is not cut. "C:\a\b" ends at
    // index 4 and becomes "C:\a"; "C:\a" has no separator left to find and becomes "C:\".
    size_t last = rest.find_last_of(L"\\/");
    pszPath[last == std::wstring_view::npos ? root : root + last] = L'\0';
    return TRUE;
}

extern "C" LPWSTR WINAPI PathFindFileNameW(LPCWSTR pszPath) {
    if (pszPath == nullptr) return nullptr;
    const wchar_t* name = pszPath;
    // A separator starts a name only if another character than a separator follows, so "C:\a\"
    // yields "a\" and not the empty end.
    for (const wchar_t* p = pszPath; *p; ++p)
        if ((IsSep(*p) || *p == L':') && p[1] && !IsSep(p[1])) name = p + 1;
    return const_cast<LPWSTR>(name);
}

extern "C" LPWSTR WINAPI PathFindExtensionW(LPCWSTR pszPath) {
    if (pszPath == nullptr) return nullptr;
    const wchar_t* dot = nullptr;
    const wchar_t* p = pszPath;
    for (; *p; ++p) {
        // A dot before a separator or a space belongs to a folder or an earlier word and does not
        // count. "x.tar.gz" yields ".gz"; without an extension the result points at the
        // terminator, so callers can write there directly.
        if (IsSep(*p) || *p == L' ')
            dot = nullptr;
        else if (*p == L'.')
            dot = p;
    }
    return const_cast<LPWSTR>(dot ? dot : p);
}

extern "C" void WINAPI PathRemoveExtensionW(LPWSTR pszPath) {
    if (pszPath) *PathFindExtensionW(pszPath) = L'\0';
}

extern "C" BOOL WINAPI PathRenameExtensionW(LPWSTR pszPath, LPCWSTR pszExt) {
    if (pszPath == nullptr || pszExt == nullptr) return FALSE;
    LPWSTR ext = PathFindExtensionW(pszPath);
    size_t keep = static_cast<size_t>(ext - pszPath), add = std::wcslen(pszExt);
    if (keep + add >= MAX_PATH) return FALSE;
    // The extra character is the terminator. The text is taken as it is, so the extension must
    // bring its own dot; a path without one simply gets it appended.
    std::wmemmove(ext, pszExt, add + 1);
    return TRUE;
}

extern "C" BOOL WINAPI PathAddExtensionW(LPWSTR pszPath, LPCWSTR pszExt) {
    if (pszPath == nullptr) return FALSE;
    LPWSTR ext = PathFindExtensionW(pszPath);
    if (*ext != L'\0') return FALSE;  // it has one already
    std::wstring_view add = pszExt && *pszExt ? pszExt : L".exe";
    size_t length = static_cast<size_t>(ext - pszPath);
    if (length + add.size() >= MAX_PATH) return FALSE;
    add.copy(ext, add.size());
    // copy() writes no terminator.
    ext[add.size()] = L'\0';
    return TRUE;
}

extern "C" LPWSTR WINAPI PathAddBackslashW(LPWSTR pszPath) {
    if (pszPath == nullptr) return nullptr;
    size_t length = std::wcslen(pszPath);
    if (length > 0 && !IsSep(pszPath[length - 1])) {
        if (length + 1 >= MAX_PATH) return nullptr;
        pszPath[length++] = L'\\';
        pszPath[length] = L'\0';
    }
    // Points at the terminator, so the caller can go on writing there.
    return pszPath + length;
}

extern "C" LPWSTR WINAPI PathRemoveBackslashW(LPWSTR pszPath) {
    if (pszPath == nullptr) return nullptr;
    size_t length = std::wcslen(pszPath);
    if (length == 0) return pszPath;
    LPWSTR last = pszPath + length - 1;
    // The separator of a root such as "C:\" stays, since "C:" would mean something else. The
    // return value is the address of the last character as it was on entry, removed or not.
    if (IsSep(*last) && !PathIsRootW(pszPath)) *last = L'\0';
    return last;
}

extern "C" void WINAPI PathStripPathW(LPWSTR pszPath) {
    if (pszPath == nullptr) return;
    LPWSTR name = PathFindFileNameW(pszPath);
    // Source and target overlap in the same buffer, hence wmemmove; the added 1 moves the
    // terminator along.
    if (name != pszPath) std::wmemmove(pszPath, name, std::wcslen(name) + 1);
}

extern "C" BOOL WINAPI PathIsRelativeW(LPCWSTR pszPath) {
    if (pszPath == nullptr || *pszPath == L'\0') return TRUE;
    return !(IsSep(pszPath[0]) || (pszPath[1] == L':'));
}

extern "C" BOOL WINAPI PathIsRootW(LPCWSTR pszPath) {
    if (pszPath == nullptr) return FALSE;
    std::wstring_view p = pszPath;
    if (p.size() == 1 && IsSep(p[0])) return TRUE;
    if (p.size() == 3 && IsDrive(p) && IsSep(p[2])) return TRUE;
    if (IsUnc(p)) {
        // "\\server" and "\\server\share", with or without a final separator.
        std::wstring_view rest = p.substr(2);
        if (!rest.empty() && IsSep(rest.back())) rest.remove_suffix(1);
        size_t seps = 0;
        // One separator left inside means server and share: "\\srv\share\" is a root, while
        // "\\srv\share\dir" has two and is not.
        for (wchar_t c : rest) seps += IsSep(c) ? 1 : 0;
        return !rest.empty() && seps <= 1;
    }
    return FALSE;
}

extern "C" BOOL WINAPI PathIsUNCW(LPCWSTR pszPath) { return pszPath && IsUnc(pszPath); }

extern "C" BOOL WINAPI PathIsFileSpecW(LPCWSTR pszPath) {
    if (pszPath == nullptr) return FALSE;
    return std::wstring_view(pszPath).find_first_of(L"\\/:") == std::wstring_view::npos;
}

extern "C" BOOL WINAPI PathMatchSpecW(LPCWSTR pszFile, LPCWSTR pszSpec) {
    if (pszFile == nullptr || pszSpec == nullptr) return FALSE;
    std::wstring_view patterns = pszSpec;
    while (!patterns.empty()) {
        size_t end = patterns.find(L';');
        std::wstring_view pattern = patterns.substr(0, end);
        while (!pattern.empty() && pattern.front() == L' ') pattern.remove_prefix(1);
        // The patterns are tried from left to right and the first match decides. In "*.txt; *.doc"
        // the space before the second pattern has been dropped; spaces after a pattern stay part
        // of it.
        if (!pattern.empty() && KrPatternMatch(pattern, pszFile)) return TRUE;
        if (end == std::wstring_view::npos) break;
        patterns.remove_prefix(end + 1);
    }
    return FALSE;
}
