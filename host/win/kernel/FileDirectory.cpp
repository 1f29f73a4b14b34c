// Folders: creating and removing them, the current folder, full path names and temporary files.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include <winbase.h>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathText.h"

// Creates and removes folders, reads and changes the process's current folder, and builds full
// paths and temporary names. Names from the caller are resolved to native paths before a system
// call, and native paths are turned back into Windows text on the way out. GetTempFileNameW builds
// on CreateFileW: it claims a name by creating the file exclusively, then closes it and leaves it
// in place for the caller.
extern "C" BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    if (lpPathName == nullptr) return KrFail(ERROR_PATH_NOT_FOUND, FALSE);
    KrResolvedPath path = KrResolve(lpPathName);
    if (!path) return KrFail(path.error, FALSE);
    if (mkdir(path.native.c_str(), 0777) != 0) {
        if (errno == EEXIST) return KrFail(ERROR_ALREADY_EXISTS, FALSE);
        // For mkdir, ENOENT means that a parent folder is missing, hence the path error and not
        // the file error.
        return KrFail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : KrPathError(path, errno), FALSE);
    }
    return TRUE;
}

extern "C" BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
    if (lpPathName == nullptr) return KrFail(ERROR_PATH_NOT_FOUND, FALSE);
    KrResolvedPath path = KrResolve(lpPathName);
    if (!path) return KrFail(path.error, FALSE);
    // With a trailing slash, lstat would follow a link to its folder, and the link case below
    // would not be seen.
    std::string native = KrWithoutTrailingSlash(path.native);
    struct stat st {};
    if (lstat(native.c_str(), &st) != 0) return KrFail(KrPathError(path, errno), FALSE);
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder is removed as the link; Windows does the same with its folder links.
        struct stat target {};
        // A link to a file, or one whose target is gone, is not a folder and is left alone.
        if (stat(native.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
            return KrFail(ERROR_DIRECTORY, FALSE);
        if (unlink(native.c_str()) != 0) return KrFail(KrPathError(path, errno), FALSE);
        return TRUE;
    }
    if (!S_ISDIR(st.st_mode)) return KrFail(ERROR_DIRECTORY, FALSE);
    // POSIX lets rmdir report a folder with contents by either of these two codes.
    if (rmdir(native.c_str()) != 0)
        return KrFail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : KrPathError(path, errno),
                      FALSE);
    return TRUE;
}

extern "C" DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    // Given a null buffer and size zero, getcwd allocates a string of the needed length, which
    // must be released with free.
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    if (!cwd) return KrFail(KrErrorFromErrno(errno), DWORD{0});
    return KrCopyOut(KrNativeToWindows(cwd.get()), lpBuffer, nBufferLength);
}

extern "C" BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
    if (lpPathName == nullptr) return KrFail(ERROR_INVALID_PARAMETER, FALSE);
    KrResolvedPath path = KrResolve(lpPathName);
    if (!path) return KrFail(path.error, FALSE);
    if (chdir(path.native.c_str()) != 0)
        return KrFail(errno == ENOTDIR ? ERROR_DIRECTORY : KrPathError(path, errno), FALSE);
    return TRUE;
}

extern "C" DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                                         LPWSTR* lpFilePart) {
    if (lpFilePart) *lpFilePart = nullptr;
    if (lpFileName == nullptr || *lpFileName == L'\0') return KrFail(ERROR_INVALID_NAME, DWORD{0});
    DWORD error = 0;
    std::wstring full = KrFullWindowsPath(lpFileName, error);
    if (error) return KrFail(error, DWORD{0});
    DWORD result = KrCopyOut(full, lpBuffer, nBufferLength);
    // A result equal to the path's length is taken to mean that the text was copied; otherwise the
    // file part stays null, as it does for a path ending in a backslash. In C:\dir\a.txt the last
    // backslash is at index 6, so the pointer is lpBuffer + 7.
    if (result == full.size() && lpFilePart && full.back() != L'\\')
        *lpFilePart = lpBuffer + full.rfind(L'\\') + 1;
    return result;
}

extern "C" DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    std::string folder = "/tmp";
    for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty is passed over, and the next name is tried.
        if (value && *value) {
            folder = value;
            break;
        }
    }
    // The variables may hold a native or a Windows path; the layer reads both.
    std::string native = KrResolvePath(KrNameFromNative(folder));
    // A value that does not resolve falls back to the default folder, which also keeps text.back()
    // below from meeting an empty string.
    if (native.empty()) native = "/tmp";
    std::wstring text = KrNativeToWindows(KrWithoutTrailingSlash(native));
    // Callers append a file name directly, so the result ends in exactly one added backslash
    // unless it has one already, as a root does.
    if (text.back() != L'\\') text += L'\\';
    return KrCopyOut(text, lpBuffer, nBufferLength);
}

extern "C" UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                        LPWSTR lpTempFileName) {
    if (lpPathName == nullptr || lpTempFileName == nullptr) return KrFail(ERROR_INVALID_PARAMETER, UINT{0});
    std::wstring folder = lpPathName;
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    // At most three characters of the prefix are used: abcd with number 0x1A2B gives abc1A2B.tmp.
    std::wstring prefix = lpPrefixString ? std::wstring(lpPrefixString).substr(0, 3) : std::wstring();

    auto nameFor = [&](UINT unique) {
        // The masked number has at most four hex digits, so eight characters hold it and its
        // terminator.
        wchar_t hex[8];
        std::swprintf(hex, 8, L"%X", unique & 0xFFFFu);
        return folder + prefix + hex + L".tmp";
    };
    auto hand = [&](const std::wstring& name) {
        // MAX_PATH counts the terminator, so the longest name handed out has MAX_PATH - 1
        // characters.
        if (name.size() >= MAX_PATH) return KrFail(ERROR_FILENAME_EXCED_RANGE, false);
        name.copy(lpTempFileName, name.size());
        lpTempFileName[name.size()] = L'\0';
        return true;
    };
    // With a number from the caller the name is only composed: no file is created, and neither the
    // folder nor the name is checked for existence. Only the low 16 bits count, so 0x12345 yields
    // 2345 in the name and 0x2345 as the result.
    if (uUnique != 0) return hand(nameFor(uUnique)) ? (uUnique & 0xFFFFu) : 0;

    KrFileInfo info;
    KrResolvedPath base = KrResolve(folder);
    if (!base || !KrQueryFile(base.native, info) || !(info.attributes & FILE_ATTRIBUTE_DIRECTORY))
        return KrFail(ERROR_DIRECTORY, UINT{0});
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Mixing the clock's microseconds with the process id makes processes start at different
    // places, which keeps collisions few. Uniqueness itself rests on CREATE_NEW.
    UINT start = static_cast<UINT>((now.tv_nsec / 1000) ^ getpid()) & 0xFFFFu;
    for (UINT i = 0; i < 0x10000; ++i) {
        // The count wraps within 16 bits, as in 0xFFFF, 0, 1, so each number is tried once. Zero
        // is skipped because a result of zero means failure.
        UINT unique = (start + i) & 0xFFFFu;
        if (unique == 0) continue;
        std::wstring name = nameFor(unique);
        HANDLE h =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            // The name does not fit the caller's buffer, so the file just created is removed and
            // not left behind unnamed.
            if (!hand(name)) {
                DeleteFileW(name.c_str());
                return 0;
            }
            SetLastError(ERROR_SUCCESS);
            return unique;
        }
        // Only a taken name justifies trying the next number. Other errors would repeat for each
        // candidate, so they end the search with the last error still set by CreateFileW.
        if (GetLastError() != ERROR_FILE_EXISTS) return 0;
    }
    return KrFail(ERROR_FILE_EXISTS, UINT{0});
}
