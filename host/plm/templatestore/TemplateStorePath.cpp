#include "host/plm/templatestore/TemplateStorePath.h"

#include <FileSystemAid.h>

#include <filesystem>
#include <system_error>

#include "host/plm/session/Platform.h"
#include "host/win/kernel/PathLayer.h"

namespace fs = std::filesystem;

namespace {

constexpr HRESULT kInvalidName = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
constexpr HRESULT kNoRoot = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::string WithoutTrailingSlash(std::string native) {
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

// Whether `path` is `root` or lies below it.
bool IsInside(const std::string& path, const std::string& root) {
    if (path == root) return true;
    if (root == "/") return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

}  // namespace

bool KrIsStoreName(std::wstring_view name) {
    // The platform's own rule for a name that stays in its folder (no separator, drive, "." or "..",
    // nothing Windows refuses).
    std::wstring text(name);
    return !text.empty() && text.find(L'\0') == std::wstring::npos &&
           CFilePathHelper::IsFileNameValid(text.c_str());
}

HRESULT KrSplitStorePath(std::wstring_view path, std::vector<std::wstring>& names) {
    names.clear();
    if (!path.empty() && IsSeparator(path.front())) return kInvalidName;  // absolute
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > pos) {
            std::wstring_view name = path.substr(pos, end - pos);
            if (!KrIsStoreName(name)) return kInvalidName;
            names.emplace_back(name);
        }
        pos = end + 1;
    }
    return S_OK;
}

HRESULT KrResolveStoreEntry(const std::vector<std::wstring>& names, KrStoreEntry& entry) {
    entry = {};
    const std::wstring& root = KrCurrentPlatform().Folders().templateServer;
    if (root.empty()) return kNoRoot;
    KrResolvedPath rootPath = KrResolve(root);
    std::error_code ec;
    if (!rootPath || !fs::is_directory(rootPath.native, ec)) return kNoRoot;
    fs::path realRoot = fs::canonical(rootPath.native, ec);
    if (ec) return kNoRoot;

    std::wstring winPath = root;
    for (const std::wstring& name : names) {
        winPath += L'\\';
        winPath += name;
    }
    KrResolvedPath path = KrResolve(winPath);
    if (!path) return HRESULT_FROM_WIN32(path.error ? path.error : ERROR_INVALID_NAME);
    entry.native = WithoutTrailingSlash(path.native);

    // The names themselves cannot climb out; a link inside the store still could.
    fs::path real = fs::weakly_canonical(entry.native, ec);
    if (ec || !IsInside(real.string(), realRoot.string())) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    entry.isRoot = names.empty();
    if (!names.empty()) entry.name = names.back();
    return S_OK;
}

HRESULT KrResolveStoreFolder(std::wstring_view folder, KrStoreEntry& entry) {
    std::vector<std::wstring> names;
    HRESULT hr = KrSplitStorePath(folder, names);
    if (FAILED(hr)) return hr;
    return KrResolveStoreEntry(names, entry);
}

HRESULT KrResolveStoreFile(std::wstring_view folder, std::wstring_view name, KrStoreEntry& entry) {
    std::vector<std::wstring> names;
    HRESULT hr = KrSplitStorePath(folder, names);
    if (FAILED(hr)) return hr;
    if (!KrIsStoreName(name)) return kInvalidName;
    names.emplace_back(name);
    return KrResolveStoreEntry(names, entry);
}
