// File and path tests and folder creation of FileSystemAid, through the host's path layer.
#include <FileSystemAid.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace {

// Null becomes an empty view here, so the functions below test for emptiness alone and treat a
// null path and an empty one alike.
std::wstring_view View(LPCWSTR text) { return text ? std::wstring_view(text) : std::wstring_view(); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the last component starts: after the last separator, or after a drive ("C:name").
size_t LastComponent(std::wstring_view path) {
    // "C:\dir\x.txt" gives 7, the index of "x". A path that ends in a separator gives its own
    // length, so its last component is empty.
    size_t at = path.find_last_of(L"\\/");
    if (at != std::wstring_view::npos) return at + 1;
    if (path.size() >= 2 && path[1] == L':') return 2;
    return 0;
}

enum class Kind { None, Folder, File };

// The stat call follows symbolic links, so a link to a folder counts as a folder and a dangling
// one as None. Whatever exists and is no folder is a File, devices and pipes included, and a path
// that cannot be examined is None too.
Kind KindOf(const std::string& native) {
    struct stat info {};
    if (native.empty() || ::stat(native.c_str(), &info) != 0) return Kind::None;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::File;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (KrToLower(a[i]) != KrToLower(b[i])) return false;
    return true;
}

// The size test keeps the root "/" from becoming an empty path.
std::string WithoutTrailingSlash(std::string native) {
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

}  // namespace

// Answers 1 for a folder, 2 for a file and 0 for neither. CreateFolder's callers and
// FilePathExists need only the yes or no, but the folder dialog relies on the exact 1.
int CFileHelper::IsDirectoryOrFile(LPCWSTR pszPath) {
    if (View(pszPath).empty()) return 0;
    KrResolvedPath path = KrResolve(View(pszPath));
    switch (KindOf(path.native)) {
        case Kind::Folder:
            return 1;
        case Kind::File:
            // A path that can only mean a folder does not match a file of that name.
            return path.folderRequired ? 0 : 2;
        default:
            return 0;
    }
}

// Works in three steps: cut off the file name if there is one, settle the case where something
// already has that name, then create and look again.
BOOL CFileHelper::CreateFolder(LPCWSTR pszPath, int bHasFileName, int bWholePath) {
    std::wstring_view path = View(pszPath);
    // "C:\a\b.txt" is cut to "C:\a\", while "C:\a\" stays whole because it names no file.
    if (bHasFileName && !path.empty() && !IsSeparator(path.back())) {
        path = path.substr(0, LastComponent(path));
        if (path.empty()) return TRUE;  // a bare file name: its folder is the current one
    }
    if (path.empty()) return FALSE;
    KrResolvedPath folder = KrResolve(path);
    if (!folder) return FALSE;
    Kind kind = KindOf(folder.native);
    // An existing folder is success; a file in its place is a failure and is left untouched.
    if (kind != Kind::None) return kind == Kind::Folder ? TRUE : FALSE;

    std::string native = WithoutTrailingSlash(folder.native);
    if (bWholePath) {
        std::error_code ec;
        std::filesystem::create_directories(native, ec);
    } else {
        // Without bWholePath one level is made at most, so a missing parent ends the call before
        // anything is created.
        if (!folder.parentExists) return FALSE;
        ::mkdir(native.c_str(), 0777);
    }
    // The outcome is read from the disk and not from the create calls, so a folder that another
    // process made in the meantime also counts as success.
    return KindOf(native) == Kind::Folder ? TRUE : FALSE;
}

BOOL CFilePathHelper::FilePathExists(LPCWSTR pszPath) {
    return CFileHelper::IsDirectoryOrFile(pszPath) != 0 ? TRUE : FALSE;
}

BOOL CFilePathHelper::FilePathIsSame(LPCWSTR pszFirst, LPCWSTR pszSecond) {
    if (View(pszFirst).empty() || View(pszSecond).empty()) return FALSE;
    KrResolvedPath a = KrResolve(View(pszFirst)), b = KrResolve(View(pszSecond));
    if (!a || !b) return FALSE;
    struct stat sa {
    }, sb{};
    bool hasA = ::stat(a.native.c_str(), &sa) == 0, hasB = ::stat(b.native.c_str(), &sb) == 0;
    // Device and inode together identify a file, so two spellings, or two hard links, of one file
    // are the same. If just one of the paths exists they differ.
    if (hasA || hasB) return hasA && hasB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? TRUE : FALSE;
    // Neither exists: the parts not found on disk are compared as Windows compares names.
    return EqualNoCase(KrFromUtf8(WithoutTrailingSlash(a.native)), KrFromUtf8(WithoutTrailingSlash(b.native)))
               ? TRUE
               : FALSE;
}

// The last dot of the last component divides, and neither result keeps it: "C:\a.b\c.tar.gz" gives
// "c.tar" and "gz", ".profile" gives an empty name and "profile". Without a dot the extension is
// empty.
void CFilePathHelper::SplitFileName(LPCWSTR pszPath, CString& strName, CString& strExt) {
    std::wstring_view path = View(pszPath);
    std::wstring_view last = path.substr(LastComponent(path));
    size_t dot = last.find_last_of(L'.');
    std::wstring_view name = dot == std::wstring_view::npos ? last : last.substr(0, dot);
    std::wstring_view ext = dot == std::wstring_view::npos ? std::wstring_view() : last.substr(dot + 1);
    strName = CString(name.data(), static_cast<int>(name.size()));
    strExt = CString(ext.data(), static_cast<int>(ext.size()));
}
