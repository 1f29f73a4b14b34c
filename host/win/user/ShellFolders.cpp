// SHGetSpecialFolderPathW over the folders the client set (see ShellFolders.h); the fonts folder is
// the Windows folder's unless one was set.
#include "host/win/user/ShellFolders.h"

#include "host/win/kernel/WindowsFolder.h"

#include <shlobj.h>
#include <windows.h>

#include <map>
#include <mutex>

namespace {

// Maps CSIDL numbers to paths in a mutex-guarded table that KrSetShellFolder fills and
// KrShellFolder reads. SHGetSpecialFolderPathW looks a path up there, then checks the disk before
// copying it out.
struct Folders {
    std::mutex mutex;
    std::map<int, std::wstring> paths;
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

}  // namespace

void KrSetShellFolder(int csidl, std::wstring path) {
    std::lock_guard lock(TheFolders().mutex);
    if (path.empty())
        TheFolders().paths.erase(csidl);
    else
        TheFolders().paths[csidl] = std::move(path);
}

std::wstring KrShellFolder(int csidl) {
    std::lock_guard lock(TheFolders().mutex);
    auto it = TheFolders().paths.find(csidl);
    return it == TheFolders().paths.end() ? std::wstring() : it->second;
}

extern "C" BOOL WINAPI SHGetSpecialFolderPathW(HWND, LPWSTR pszPath, int csidl, BOOL fCreate) {
    if (pszPath == nullptr) return FALSE;
    // Set first, so that every failure below leaves the caller an empty string.
    pszPath[0] = L'\0';
    std::wstring path = KrShellFolder(csidl);
    if (path.empty() && csidl == CSIDL_FONTS) path = KrFontsFolder();
    // The terminating zero needs a place within MAX_PATH (260), so the longest path accepted has
    // 259 characters.
    if (path.empty() || path.size() >= MAX_PATH) return FALSE;
    DWORD attributes = GetFileAttributesW(path.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    // CreateDirectoryW makes the last level only, so a missing parent folder fails even with
    // fCreate.
    if (!exists && (!fCreate || !CreateDirectoryW(path.c_str(), nullptr))) return FALSE;
    path.copy(pszPath, path.size());
    pszPath[path.size()] = L'\0';
    return TRUE;
}
