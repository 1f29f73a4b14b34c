// The host's one path layer. Every file call of the module (kernel32, shlwapi, the C run time,
// CFile, CFileFind, FileSystemAid, XmlIo) turns its Windows path into a native one here.
//
// Reading a Windows path:
// - '\' and '/' both separate components; runs of separators count as one.
// - "X:\..." (any single drive letter) is the root: "C:\data" is "/data". "\data" is the root too.
//   "X:name" (no separator after the colon) is relative, like a name without a drive.
// - UNC paths ("\\server\share") are refused (ERROR_BAD_NETPATH); "\\?\X:\..." is read as "X:\...".
// - Relative paths start at the process's current folder.
// - "." and ".." are resolved on the text before the file system is asked, as Windows does ("a\..\b"
//   is "b" even when "a" is a link); ".." at the root stays at the root. Trailing dots and spaces are
//   dropped from the last name, and one trailing dot from the others ("a.\b." is "a\b").
// - A trailing separator demands a folder: the native path keeps a trailing '/', so the system
//   call fails on a file.
// - Characters Windows does not allow in names (< > " | ? * ':' after the drive, control characters)
//   are refused (ERROR_INVALID_NAME).
// - Every existing component is found without regard to letter case; when several entries differ
//   only in case the exact spelling wins, else the first in byte order. The first component that
//   does not exist and all after it are taken as spelt, so new files and folders get the caller's
//   spelling.
//
// Paths handed back to the module (KrNativeToWindows) are native absolute paths written with '\'
// ("/work/data/x.xml" is "\work\data\x.xml"), which this layer reads back unchanged.
//
// Native names are UTF-8; bytes that are not valid UTF-8 are carried as U+DC80..U+DCFF, so every
// name found by a search can be opened again.
//
// Use from other host code:
//     KrResolvedPath path = KrResolve(winPath);
//     if (!path) { SetLastError(path.error); return FALSE; }
//     if (open(path.native.c_str(), ...) < 0) { SetLastError(KrPathError(path, errno)); ... }
// Code that replaces or deletes a file itself should refuse a read-only one (KrIsReadOnly), as
// the Windows calls do; simplest is to write through CreateFileW/_wfopen_s/MoveFileExW.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <windef.h>

struct KrResolvedPath {
    std::string native;           // absolute native path; empty when the path was refused
    DWORD error = 0;              // why it was refused (ERROR_INVALID_NAME, ERROR_BAD_NETPATH, ...)
    bool folderRequired = false;  // the path ended in a separator
    bool parentExists = false;    // the folder that holds the last component exists
    std::wstring name;            // the last component as found, or as spelt when new ("" for the root)
    std::wstring spelt;           // the last component as the caller spelt it
    explicit operator bool() const { return !native.empty(); }
};

KrResolvedPath KrResolve(std::wstring_view winPath);
// The native path of winPath; "" when the path is refused.
std::string KrResolvePath(std::wstring_view winPath);

// "/work/x.xml" -> "\work\x.xml".
std::wstring KrNativeToWindows(std::string_view nativePath);

// Windows file-name patterns: letter case is ignored, '*' is any run and '?' one character, "*.*"
// matches every name (names without a dot too), "name.*" matches "name", "*." matches names
// without a dot, and a three-letter extension after '*' also matches longer extensions that start
// with it, as Windows does through short names ("*.xls" matches "a.xlsx"; "*.xlsx" not "a.xls").
bool KrPatternMatch(std::wstring_view pattern, std::wstring_view name);

// What the file search and GetFileAttributesExW report of one entry.
struct KrFileInfo {
    DWORD attributes = 0;     // FILE_ATTRIBUTE_*
    ULONGLONG size = 0;       // 0 for folders
    FILETIME creationTime{};  // birth time where the file system keeps it, else last change
    FILETIME lastAccessTime{};
    FILETIME lastWriteTime{};
};

struct KrDirEntry {
    std::wstring name;   // as stored
    std::string native;  // full native path
    KrFileInfo info;
};

// Looks one native path up (following links; a dangling link is reported as a reparse point).
// Attributes: DIRECTORY for folders, else ARCHIVE; READONLY when no write permission bit is set
// or the process may not write; HIDDEN for names that start with '.' (not "." and "..").
bool KrQueryFile(const std::string& nativePath, KrFileInfo& info);
// Whether an existing native path has the read-only attribute (false when it does not exist).
bool KrIsReadOnly(const std::string& nativePath);

// The entries of a folder whose names match pattern, in the order of their upper-cased names;
// "." and ".." come first when the pattern matches them ("*", "*.*"). A pattern without wildcards
// gives at most one entry, chosen as the path layer chooses. Returns false and sets *error when
// the folder cannot be read (ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
bool KrListDirectory(std::wstring_view winFolder, std::wstring_view pattern, std::vector<KrDirEntry>& entries,
                     DWORD* error);

// The Win32 error for an errno value of a call on this path: ENOENT is ERROR_FILE_NOT_FOUND when
// the folder that holds the last component exists, else ERROR_PATH_NOT_FOUND.
DWORD KrPathError(const KrResolvedPath& path, int errnoValue);
// The Win32 error for an errno value, without a path.
DWORD KrErrorFromErrno(int errnoValue);
// The errno value the C run time gives for a Win32 error.
int KrErrnoFromError(DWORD error);
