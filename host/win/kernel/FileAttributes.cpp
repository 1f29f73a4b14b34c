// File attributes by path.
#include <sys/stat.h>

#include <cerrno>

#include <winbase.h>

#include "host/win/kernel/PathInternal.h"

namespace {

// Looks up, reports and changes the attributes of a file named by a Windows path. Both readers go
// through one helper that resolves the name to a native path, queries it and records an error on
// failure, so they differ only in how much of the result they hand out. The setter resolves the
// name itself, because it needs the raw permission bits that it maps the read-only attribute onto.
bool Query(LPCWSTR name, KrFileInfo& info) {
    if (name == nullptr) return KrFail(ERROR_PATH_NOT_FOUND, false);
    KrResolvedPath path = KrResolve(name);
    if (!path) return KrFail(path.error, false);
    if (!KrQueryFile(path.native, info)) return KrFail(KrPathError(path, errno), false);
    return true;
}

}  // namespace

extern "C" DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    KrFileInfo info;
    // The failure value comes back with the last error that Query has already set.
    return Query(lpFileName, info) ? info.attributes : INVALID_FILE_ATTRIBUTES;
}

extern "C" BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                            LPVOID lpFileInformation) {
    if (fInfoLevelId != GetFileExInfoStandard || lpFileInformation == nullptr)
        return KrFail(ERROR_INVALID_PARAMETER, FALSE);
    KrFileInfo info;
    if (!Query(lpFileName, info)) return FALSE;
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    data->dwFileAttributes = info.attributes;
    data->ftCreationTime = info.creationTime;
    data->ftLastAccessTime = info.lastAccessTime;
    data->ftLastWriteTime = info.lastWriteTime;
    // The 64-bit size is split into two halves: 0x100000005 gives high 1 and low 5.
    data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
    return TRUE;
}

extern "C" BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
    if (lpFileName == nullptr) return KrFail(ERROR_PATH_NOT_FOUND, FALSE);
    KrResolvedPath path = KrResolve(lpFileName);
    if (!path) return KrFail(path.error, FALSE);
    struct stat st {};
    if (stat(path.native.c_str(), &st) != 0) return KrFail(KrPathError(path, errno), FALSE);
    // A folder's read-only attribute does not protect its contents on Windows; keep the folder
    // writable. Hidden, system and archive have no counterpart here.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, so 0664 becomes 0444. Without it, a file that nobody
    // can write regains the owner's bit alone (0444 becomes 0644), while a mode with some write
    // bit stays as it is, so that group and other rights are not widened.
    mode_t wanted = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t{0222})
                    : (mode & 0222) == 0                         ? (mode | S_IWUSR)
                                                                 : mode;
    // chmod is skipped when nothing changes, so a request that alters nothing cannot fail for lack
    // of ownership.
    if (wanted != mode && chmod(path.native.c_str(), wanted) != 0)
        return KrFail(KrPathError(path, errno), FALSE);
    return TRUE;
}
