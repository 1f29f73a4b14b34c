// Reading Windows paths: parsing, lexical normalisation and the case-insensitive walk over the
// existing components.
#include "host/win/kernel/PathLayer.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include <winerror.h>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathText.h"

namespace {

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool IsInvalidNameChar(wchar_t c) {
    return c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' ||
           c == L'*';
}

struct ParsedPath {
    std::wstring drive;  // "X:" when the path starts at the root of a drive
    bool absolute = false;
    bool trailing = false;
    std::vector<std::wstring> parts;
    DWORD error = 0;
};

ParsedPath Parse(std::wstring_view p, bool validateNames) {
    ParsedPath out;
    if (p.empty()) {
        out.error = ERROR_PATH_NOT_FOUND;
        return out;
    }
    if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
        // "\\?\X:\..." is the long form of "X:\..."; every other "\\" path names another machine
        // or a device.
        bool longForm = p.size() >= 4 && p[2] == L'?' && IsSep(p[3]);
        std::wstring_view rest = longForm ? p.substr(4) : std::wstring_view();
        if (!longForm ||
            (rest.size() >= 4 && KrSameNameNoCase(rest.substr(0, 3), L"UNC") && IsSep(rest[3]))) {
            out.error = longForm || p.size() < 3 || p[2] != L'.' ? ERROR_BAD_NETPATH : ERROR_INVALID_NAME;
            return out;
        }
        if (rest.size() < 3 || !IsDriveLetter(rest[0]) || rest[1] != L':' || !IsSep(rest[2])) {
            out.error = ERROR_INVALID_NAME;
            return out;
        }
        p = rest;
    }
    if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == L':') {
        // One drive only: "X:\" is the root, and "X:name" is relative to the current folder.
        std::wstring_view drive = p.substr(0, 2);
        p.remove_prefix(2);
        out.absolute = !p.empty() && IsSep(p[0]);
        if (out.absolute) out.drive = drive;
    } else {
        out.absolute = IsSep(p[0]);
    }
    out.trailing = !p.empty() && IsSep(p.back());

    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && IsSep(p[i])) ++i;
        size_t start = i;
        while (i < p.size() && !IsSep(p[i])) {
            if (validateNames && IsInvalidNameChar(p[i])) {
                out.error = ERROR_INVALID_NAME;
                return out;
            }
            ++i;
        }
        if (i > start) out.parts.emplace_back(p.substr(start, i - start));
    }
    return out;
}

// False when the current folder is gone: a relative path then names nothing.
bool CurrentFolderParts(std::vector<std::wstring>& parts) {
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    if (!cwd) return false;
    std::string_view s(cwd.get());
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == '/') ++i;
        size_t start = i;
        while (i < s.size() && s[i] != '/') ++i;
        if (i > start) parts.push_back(KrNameFromNative(s.substr(start, i - start)));
    }
    return true;
}

// Windows drops trailing dots and spaces from the last name, and a single trailing dot from the
// names before it.
std::wstring TrimName(std::wstring name, bool last) {
    if (last) {
        while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    } else if (name.size() >= 2 && name.back() == L'.' && name[name.size() - 2] != L'.') {
        name.pop_back();
    }
    return name;
}

// The entry of folder whose name equals name without regard to case, preferring the lowest
// spelling in byte order.
std::optional<std::string> FindNoCase(const std::string& folder, std::wstring_view name) {
    KrDirPtr dir(opendir(folder.empty() ? "/" : folder.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = readdir(dir.get())) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        if (!KrSameNameNoCase(KrNameFromNative(entry), name)) continue;
        if (!best || entry < *best) best = std::string(entry);
    }
    return best;
}

bool IsFolder(const std::string& native) {
    struct stat st {};
    return stat(native.empty() ? "/" : native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The components of the absolute path: the current folder's first for a relative path, then the
// given ones with "." and ".." applied. 0 or the error.
DWORD Normalise(const ParsedPath& parsed, std::vector<std::wstring>& parts) {
    if (parsed.error) return parsed.error;
    if (!parsed.absolute && !CurrentFolderParts(parts)) return ERROR_PATH_NOT_FOUND;
    for (size_t i = 0; i < parsed.parts.size(); ++i) {
        const std::wstring& part = parsed.parts[i];
        if (part == L".") continue;
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        std::wstring name = TrimName(part, i + 1 == parsed.parts.size() && !parsed.trailing);
        if (name.empty()) return ERROR_INVALID_NAME;
        parts.push_back(std::move(name));
    }
    return 0;
}

}  // namespace

std::wstring KrFullWindowsPath(std::wstring_view winPath, DWORD& error) {
    ParsedPath parsed = Parse(winPath, false);
    std::vector<std::wstring> parts;
    error = Normalise(parsed, parts);
    if (error) return {};
    std::wstring out = parsed.drive;
    for (const std::wstring& part : parts) {
        out += L'\\';
        out += part;
    }
    if (parts.empty() || parsed.trailing) out += L'\\';
    return out;
}

KrResolvedPath KrResolve(std::wstring_view winPath) {
    KrResolvedPath out;
    ParsedPath parsed = Parse(winPath, true);
    std::vector<std::wstring> parts;
    out.error = Normalise(parsed, parts);
    if (out.error) return out;

    out.folderRequired = parsed.trailing;
    out.spelt = parts.empty() ? std::wstring() : parts.back();

    // A path that is there as spelt is what the walk below finds (the exact spelling of each name
    // wins): one lstat in place of one a name.
    if (!parts.empty()) {
        std::string spelt;
        for (const std::wstring& part : parts) {
            spelt += '/';
            spelt += KrNameToNative(part);
        }
        struct stat st {};
        if (lstat(spelt.c_str(), &st) == 0) {
            out.native = std::move(spelt);
            if (parsed.trailing) out.native += '/';
            out.name = KrNameFromNative(KrNameToNative(parts.back()));
            out.parentExists = true;
            return out;
        }
    }

    std::string current;  // "" is the root
    std::string parent;
    bool existing = true;
    size_t existingCount = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        parent = current;
        std::string name = KrNameToNative(parts[i]);
        if (existing) {
            struct stat st {};
            if (lstat((current + "/" + name).c_str(), &st) == 0) {
                ++existingCount;
            } else if (std::optional<std::string> found = FindNoCase(current, parts[i])) {
                name = *found;
                ++existingCount;
            } else {
                existing = false;
            }
        }
        current += "/";
        current += name;
        if (i + 1 == parts.size()) out.name = KrNameFromNative(name);
    }

    out.native = current.empty() ? std::string("/") : current;
    if (parsed.trailing && !current.empty()) out.native += '/';
    out.parentExists = parts.empty() || (existingCount + 1 >= parts.size() && IsFolder(parent));
    return out;
}

std::string KrResolvePath(std::wstring_view winPath) { return KrResolve(winPath).native; }

std::wstring KrNativeToWindows(std::string_view nativePath) {
    std::wstring out = KrNameFromNative(nativePath);
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out;
}
