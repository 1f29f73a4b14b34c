/*
 * Turns names given by a caller into native paths below the session's template server folder.
 * Folder and File split and check the text and pass the names to Resolve, which gets the root from
 * CurrentRoot and walks down from it; a name that is missing or a link goes through ResolveFully
 * and CheckLink instead. Child does this for one name in a folder already resolved, while
 * OpenAsSpelt goes straight to a descriptor. The root and its descriptor are kept between calls,
 * and CurrentRoot drops both together.
 */
#include "host/plm/templatestore/TemplateStorePath.h"

#include <FileSystemAid.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "host/plm/session/Platform.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/PathText.h"

namespace fs = std::filesystem;

namespace {

constexpr HRESULT kInvalidName = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
constexpr HRESULT kNoRoot = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A lone "/" stays, because an empty string would no longer name the top folder.
std::string WithoutTrailingSlash(std::string native) {
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

KrStoreKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return KrStoreKind::Folder;
    return S_ISREG(mode) ? KrStoreKind::File : KrStoreKind::Other;
}

}  // namespace

bool KrIsPathInside(const std::string& path, const std::string& root) {
    if (path == root) return true;
    if (root == "/") return true;
    // The character after the prefix must be a separator: with root /a/store, the path /a/store2/x
    // shares the prefix but has '2' there, so it is outside.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

bool KrIsStoreName(std::wstring_view name) {
    // The platform's own rule for a name that stays in its folder (no separator, drive, "." or "..",
    // nothing Windows refuses).
    std::wstring text(name);
    // c_str() ends at the first null character, so the name check would see only the part before
    // an embedded one; such a name is refused first.
    return !text.empty() && text.find(L'\0') == std::wstring::npos &&
           CFilePathHelper::IsFileNameValid(text.c_str());
}

// On failure, names may still hold the names before the refused one.
HRESULT KrSplitStorePath(std::wstring_view path, std::vector<std::wstring>& names) {
    names.clear();
    if (!path.empty() && IsSeparator(path.front())) return kInvalidName;  // absolute
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        // An empty stretch between two separators adds no name, so a//b/ gives a and b.
        if (end > pos) {
            std::wstring_view name = path.substr(pos, end - pos);
            if (!KrIsStoreName(name)) return kInvalidName;
            names.emplace_back(name);
        }
        pos = end + 1;
    }
    return S_OK;
}

KrStoreResolver::~KrStoreResolver() {
    if (m_rootFd >= 0) ::close(m_rootFd);
}

// The descriptor belongs to the caller, who must close it. An empty list of names, which means the
// root itself, is not opened here.
int KrStoreResolver::OpenAsSpelt(const std::vector<std::wstring>& names, int flags, std::string* native) {
    const Root* root = nullptr;
    if (FAILED(CurrentRoot(root)) || names.empty()) return -1;
    if (m_rootFd < 0) {
        m_rootFd = ::open(root->native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat info {};
        // The path could have come to name another folder since CurrentRoot looked, so the
        // descriptor is kept only if its device and inode are the recorded ones.
        if (m_rootFd >= 0 &&
            (::fstat(m_rootFd, &info) != 0 || info.st_dev != root->dev || info.st_ino != root->ino)) {
            ::close(m_rootFd);
            m_rootFd = -1;
        }
        if (m_rootFd < 0) return -1;
    }
    std::string relative;
    for (const std::wstring& name : names) {
        if (!relative.empty()) relative += '/';
        relative += KrNameToNative(name);
    }
    // The fields not set below must be zero: openat2 rejects a mode when no file is to be created.
    struct open_how how {};
    how.flags = static_cast<__u64>(flags);
    // The kernel applies these limits while it walks the path, so no folder can be swapped for a
    // link between a check and the open.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, m_rootFd, relative.c_str(), &how, sizeof how);
    if (fd < 0) return -1;
    // A root of "/" is left out here, so that the result reads /a and not //a.
    if (native) *native = (root->native == "/" ? std::string() : root->native) + '/' + relative;
    return static_cast<int>(fd);
}

HRESULT KrStoreResolver::CurrentRoot(const Root*& root) {
    root = nullptr;
    const std::wstring& winPath = KrCurrentPlatform().Folders().templateServer;
    if (winPath.empty()) return kNoRoot;
    struct stat info {};
    // Equal text would not show that the folder was replaced under the same path; the device and
    // inode numbers do.
    if (!m_root.native.empty() && winPath == m_root.winPath && ::stat(m_root.native.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_dev == m_root.dev && info.st_ino == m_root.ino) {
        root = &m_root;
        return S_OK;
    }
    // Both are dropped before the new root is tried. After a failure m_root.native is empty, so
    // the next call resolves again, and no descriptor of the former root remains for OpenAsSpelt.
    m_root = {};
    if (m_rootFd >= 0) ::close(m_rootFd);
    m_rootFd = -1;
    KrResolvedPath rootPath = KrResolve(winPath);
    if (!rootPath || ::stat(rootPath.native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kNoRoot;
    std::error_code ec;
    // CheckLink compares paths with their links resolved, so the root needs the same form; a root
    // reached through a link would otherwise never match.
    fs::path real = fs::canonical(rootPath.native, ec);
    if (ec) return kNoRoot;
    m_root.winPath = winPath;
    m_root.native = WithoutTrailingSlash(rootPath.native);
    m_root.real = real.string();
    m_root.dev = info.st_dev;
    m_root.ino = info.st_ino;
    root = &m_root;
    return S_OK;
}

HRESULT KrStoreResolver::CheckLink(const Root& root, KrStoreEntry& entry) {
    // The names themselves cannot climb out; a link inside the store still could.
    std::error_code ec;
    // weakly_canonical resolves the part that exists and appends the rest, so an entry still to be
    // created can be checked too. With the root at /srv/t, a link /srv/t/a to /etc gives /etc and
    // is denied.
    fs::path real = fs::weakly_canonical(entry.native, ec);
    if (ec || !KrIsPathInside(real.string(), root.real)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    struct stat info {};
    entry.kind = ::stat(entry.native.c_str(), &info) == 0 ? KindOfMode(info.st_mode) : KrStoreKind::Missing;
    return S_OK;
}

HRESULT KrStoreResolver::ResolveFully(const Root& root, const std::vector<std::wstring>& names,
                                      KrStoreEntry& entry) {
    std::wstring winPath = root.winPath;
    for (const std::wstring& name : names) {
        winPath += L'\\';
        winPath += name;
    }
    KrResolvedPath path = KrResolve(winPath);
    // An error of 0 would turn into S_OK, so a failed resolution without a code is reported as an
    // invalid name.
    if (!path) return HRESULT_FROM_WIN32(path.error ? path.error : ERROR_INVALID_NAME);
    entry.native = WithoutTrailingSlash(path.native);
    return CheckLink(root, entry);
}

HRESULT KrStoreResolver::Resolve(const std::vector<std::wstring>& names, KrStoreEntry& entry) {
    entry = {};
    const Root* root = nullptr;
    HRESULT hr = CurrentRoot(root);
    if (FAILED(hr)) return hr;
    entry.isRoot = names.empty();
    if (!names.empty()) entry.name = names.back();

    // Each name as spelt, the way the path layer tries it first; anything else is left to it.
    std::string native = root->native;
    // CurrentRoot has just found the root to be a folder, so an empty list of names ends as Folder
    // without another stat.
    mode_t mode = S_IFDIR;
    for (const std::wstring& name : names) {
        if (!S_ISDIR(mode)) return ResolveFully(*root, names, entry);
        native += '/';
        native += KrNameToNative(name);
        struct stat info {};
        // lstat shows the link itself, where stat would follow it unnoticed and skip the check of
        // its target.
        if (::lstat(native.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
            return ResolveFully(*root, names, entry);
        mode = info.st_mode;
    }
    entry.native = std::move(native);
    entry.kind = KindOfMode(mode);
    return S_OK;
}

// The root is not checked again here: m_root is used as the last Resolve, Folder or File call left
// it, so one of them must have supplied the folder.
HRESULT KrStoreResolver::Child(const KrStoreEntry& folder, std::wstring_view name, KrStoreEntry& entry) {
    entry = {};
    entry.name = name;
    entry.native = folder.native + '/' + KrNameToNative(name);
    struct stat info {};
    if (::lstat(entry.native.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        entry.kind = KindOfMode(info.st_mode);
        return S_OK;
    }
    // Another letter case, a new name or a link: as the path layer finds it, and checked.
    std::wstring winPath = KrNativeToWindows(folder.native);
    winPath += L'\\';
    winPath += name;
    KrResolvedPath path = KrResolve(winPath);
    if (!path) return HRESULT_FROM_WIN32(path.error ? path.error : ERROR_INVALID_NAME);
    entry.native = WithoutTrailingSlash(path.native);
    return CheckLink(m_root, entry);
}

HRESULT KrStoreResolver::Folder(std::wstring_view folder, KrStoreEntry& entry) {
    std::vector<std::wstring> names;
    HRESULT hr = KrSplitStorePath(folder, names);
    if (FAILED(hr)) return hr;
    return Resolve(names, entry);
}

HRESULT KrStoreResolver::File(std::wstring_view folder, std::wstring_view name, KrStoreEntry& entry) {
    std::vector<std::wstring> names;
    HRESULT hr = KrSplitStorePath(folder, names);
    if (FAILED(hr)) return hr;
    // The name is checked by itself and not joined to the folder text, where a separator in it
    // would pass as one more level.
    if (!KrIsStoreName(name)) return kInvalidName;
    names.emplace_back(name);
    return Resolve(names, entry);
}
