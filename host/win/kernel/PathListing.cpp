// Looking entries up: attributes, sizes and times of one path, and the listing of a folder.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <winbase.h>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/PathText.h"

namespace {

// Reports Windows-style attributes, sizes and times for native files, and lists the entries of a
// folder that match a pattern. Single lookups and listings both go through QueryAt, so they
// describe an entry by the same rules. A listing resolves the folder, filters names while reading
// it, queries the matches through the open folder's descriptor, then sorts them and reduces a
// pattern without wildcards to one entry.
bool HasWildcard(std::wstring_view s) { return s.find_first_of(L"*?") != std::wstring_view::npos; }

// '*' and '?' pass because they are wildcards; separators are refused, so a pattern only ever
// names entries of one folder.
bool IsInvalidPatternChar(wchar_t c) {
    return c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'\\' ||
           c == L'/';
}

FILETIME FromStatx(const statx_timestamp& t) { return KrFileTimeFromUnix(t.tv_sec, t.tv_nsec); }

// dirfd/name as for statx; name "" with AT_EMPTY_PATH is not needed here.
bool QueryAt(int dirfd, const std::string& name, std::string_view displayName, KrFileInfo& info) {
    struct statx sx {};
    unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    bool dangling = false;
    // Links are followed first. On ENOENT the second call looks at the link itself: success there
    // means the link exists but its target does not.
    if (statx(dirfd, name.c_str(), 0, mask, &sx) != 0) {
        if (errno != ENOENT || statx(dirfd, name.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return false;
        dangling = true;
    }
    bool folder = S_ISDIR(sx.stx_mode);
    DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (dangling) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    // The mode bits come first because root passes the access check even on mode 0444. A dangling
    // link skips that check, which would follow it to nothing, and ENOENT is no sign of read-only:
    // the entry vanished between the calls.
    if ((sx.stx_mode & 0222) == 0 ||
        (!dangling && faccessat(dirfd, name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // The size test keeps "." from counting as hidden, as the last test does for "..".
    if (displayName.size() > 1 && displayName[0] == '.' && displayName != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    info.attributes = attributes;
    info.size = folder ? 0 : sx.stx_size;
    info.lastWriteTime = FromStatx(sx.stx_mtime);
    info.lastAccessTime = FromStatx(sx.stx_atime);
    // stx_mask tells whether the file system supplied a birth time; without that bit stx_btime
    // holds no usable value.
    info.creationTime = (sx.stx_mask & STATX_BTIME) ? FromStatx(sx.stx_btime) : FromStatx(sx.stx_ctime);
    return true;
}

// "/a/.b/" gives ".b", so a trailing slash does not hide the leading dot from QueryAt; "/" gives
// an empty name.
std::string_view LastName(std::string_view native) {
    while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
    size_t slash = native.rfind('/');
    return slash == std::string_view::npos ? native : native.substr(slash + 1);
}

}  // namespace

bool KrQueryFile(const std::string& nativePath, KrFileInfo& info) {
    return QueryAt(AT_FDCWD, nativePath, LastName(nativePath), info);
}

bool KrIsReadOnlyMode(mode_t mode, const std::string& native) {
    // Only EACCES counts as a refusal, so a path that has vanished is not reported as read-only by
    // the access check.
    return (mode & 0222) == 0 || (access(native.c_str(), W_OK) != 0 && errno == EACCES);
}

bool KrIsReadOnly(const std::string& native) {
    struct stat st {};
    return stat(native.c_str(), &st) == 0 && KrIsReadOnlyMode(st.st_mode, native);
}

std::string KrWithoutTrailingSlash(std::string native) {
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

bool KrListDirectory(std::wstring_view winFolder, std::wstring_view pattern, std::vector<KrDirEntry>& entries,
                     DWORD* error) {
    entries.clear();
    // The caller may pass null for error, so each exit checks it before storing.
    auto fail = [&](DWORD e) {
        if (error) *error = e;
        return false;
    };
    if (pattern.empty() || std::any_of(pattern.begin(), pattern.end(), IsInvalidPatternChar))
        return fail(ERROR_INVALID_NAME);
    KrResolvedPath folder = KrResolve(winFolder);
    if (!folder) return fail(folder.error);
    // Entry paths are built as base + "/" + name, so a slash left at the end would be doubled.
    std::string base = KrWithoutTrailingSlash(folder.native);

    KrDirPtr dir(opendir(base.c_str()));
    if (!dir)
        return fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : KrErrorFromErrno(errno));
    // The descriptor belongs to dir and is closed with it, so it must not be closed here.
    int fd = dirfd(dir.get());
    bool root = base == "/";
    bool wild = HasWildcard(pattern);

    while (dirent* e = readdir(dir.get())) {
        std::string native(e->d_name);
        bool dots = native == "." || native == "..";
        if (dots && root) continue;  // the root of a drive has no "." and ".."
        std::wstring name = KrNameFromNative(native);
        if (wild ? !KrPatternMatch(pattern, name) : !KrSameNameNoCase(pattern, name)) continue;
        KrDirEntry entry;
        if (!QueryAt(fd, native, native, entry.info)) continue;  // removed meanwhile
        entry.name = std::move(name);
        // For the root, base is already "/", and joining as usual would give "//name".
        entry.native = root ? "/" + native : base + "/" + native;
        entries.push_back(std::move(entry));
    }

    // Ranks keep "." and ".." in front of names such as "!x", whose first character sorts below
    // the dot.
    auto rank = [](const std::wstring& n) { return n == L"." ? 0 : n == L".." ? 1 : 2; };
    std::sort(entries.begin(), entries.end(), [&](const KrDirEntry& a, const KrDirEntry& b) {
        if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
        return KrNameLess(a.name, b.name);
    });
    if (!wild && entries.size() > 1) {
        // One name, several spellings: the exact one, else the first in byte order.
        auto exact = std::find_if(entries.begin(), entries.end(),
                                  [&](const KrDirEntry& d) { return d.name == pattern; });
        // For "readme" with entries "README" and "Readme", neither is exact and "README" wins, as
        // 'E' is below 'e'. The native paths share the folder prefix, so comparing them compares
        // the stored names.
        if (exact == entries.end())
            exact = std::min_element(
                entries.begin(), entries.end(),
                [](const KrDirEntry& a, const KrDirEntry& b) { return a.native < b.native; });
        // The entry is moved out first because clear() destroys the element that exact points to.
        KrDirEntry keep = std::move(*exact);
        entries.clear();
        entries.push_back(std::move(keep));
    }
    // A folder without matches also succeeds, so callers must look at entries to tell that nothing
    // was found.
    if (error) *error = ERROR_SUCCESS;
    return true;
}
