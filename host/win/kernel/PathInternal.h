// Helpers that the host's file calls share; not for use outside host/win.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <string>
#include <string_view>

#include <winbase.h>

#include "host/win/kernel/PathLayer.h"

// FILETIME counts 100 ns since 1601-01-01 UTC.
constexpr ULONGLONG kKrFileTimeUnixEpoch = 116444736000000000ull;

inline FILETIME KrFileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    int64_t ticks = (seconds * 10000000) + (nanoseconds / 100) + static_cast<int64_t>(kKrFileTimeUnixEpoch);
    if (ticks < 0) ticks = 0;
    ULONGLONG v = static_cast<ULONGLONG>(ticks);
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

inline ULONGLONG KrFileTimeValue(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline timespec KrUnixFromFileTime(const FILETIME& ft) {
    int64_t ticks = static_cast<int64_t>(KrFileTimeValue(ft)) - static_cast<int64_t>(kKrFileTimeUnixEpoch);
    int64_t sec = ticks / 10000000, rem = ticks % 10000000;
    if (rem < 0) {
        rem += 10000000;
        --sec;
    }
    return timespec{static_cast<time_t>(sec), static_cast<long>(rem * 100)};
}

// Windows' read-only attribute: no write permission bit left, or not writable by this process.
// Windows refuses to write, replace or delete such a file even for an administrator, so the file
// calls check it themselves instead of relying on the permission bits (which root ignores).
bool KrIsReadOnlyMode(mode_t mode, const std::string& native);

struct KrDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using KrDirPtr = std::unique_ptr<DIR, KrDirCloser>;

// The native path without a trailing '/' (kept for the root).
std::string KrWithoutTrailingSlash(std::string native);

// Sets the thread's last error and returns the failure value given.
template <class T>
T KrFail(DWORD error, T result) {
    SetLastError(error);
    return result;
}

// Share modes among the process's own open handles (FileSharing.cpp).
constexpr DWORD kKrAccessRead = 1, kKrAccessWrite = 2, kKrAccessDelete = 4;
constexpr DWORD kKrShareAll = 7;  // FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
struct KrFileId {
    dev_t dev = 0;
    ino_t ino = 0;
};
inline KrFileId KrFileIdOf(const struct stat& st) { return KrFileId{st.st_dev, st.st_ino}; }
// Whether an open with this access and share mode would be granted now.
bool KrShareAllows(const KrFileId& id, DWORD access, DWORD share);
// Grants and records it; false when it conflicts (ERROR_SHARING_VIOLATION).
bool KrShareOpen(const KrFileId& id, DWORD access, DWORD share);
void KrShareClose(const KrFileId& id, DWORD access, DWORD share);

// How CreateFileW and the C run time open a file.
struct KrOpenRequest {
    bool read = false;
    bool write = false;
    bool deleteAccess = false;  // DELETE or FILE_FLAG_DELETE_ON_CLOSE
    DWORD share = kKrShareAll;  // FILE_SHARE_* of this open
    bool append = false;        // every write goes to the end
    DWORD disposition = 3;      // CREATE_NEW ... TRUNCATE_EXISTING
    bool allowFolder = false;   // FILE_FLAG_BACKUP_SEMANTICS: a folder may be opened (read only)
    bool readOnlyNew = false;   // a new file gets FILE_ATTRIBUTE_READONLY
};

struct KrOpenResult {
    int fd = -1;
    KrFileId id;           // of the file opened
    bool existed = false;  // the file was there before
    bool folder = false;
    DWORD error = 0;
};

KrOpenResult KrOpenPath(const KrResolvedPath& path, const KrOpenRequest& request);
// The share-table access of a request (truncating counts as writing).
DWORD KrAccessOf(const KrOpenRequest& request, bool truncates);

// The absolute Windows form of a path, on the text alone (GetFullPathNameW): a drive root that
// was given stays ("C:\a\..\b" is "C:\b"), a relative path starts at the current folder.
std::wstring KrFullWindowsPath(std::wstring_view winPath, DWORD& error);

// The Windows rule for strings handed back in a caller's buffer: when text and its terminating 0
// fit, copy them and return the length of the text; else return the size needed, 0 included,
// and leave the buffer alone.
inline DWORD KrCopyOut(std::wstring_view text, LPWSTR buffer, DWORD size) {
    if (buffer == nullptr || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return static_cast<DWORD>(text.size());
}

// The text that the C run time reads from a file opened for reading in text mode. Bytes: CR LF
// becomes LF and Ctrl-Z ends the text. Utf8, Utf16: the byte-order mark is skipped, CR LF becomes
// LF and UTF-16LE becomes UTF-8. Returns a descriptor of an anonymous file that holds the text,
// positioned at its start, or -1 with errno.
enum class KrTextCodec { Bytes, Utf8, Utf16 };
int KrTextSnapshot(int fd, KrTextCodec codec);
