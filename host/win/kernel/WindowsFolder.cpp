// The stand-in Windows folder, and the special folders under it.
#include "host/win/kernel/WindowsFolder.h"

#include <mutex>

#include <windows.h>
#include <shellapi.h>

namespace {

struct Folder {
    std::mutex mutex;
    std::wstring path;
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

}  // namespace

void KrSetWindowsFolder(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    std::lock_guard lock(TheFolder().mutex);
    TheFolder().path = std::move(folder);
}

std::wstring KrWindowsFolder() {
    std::lock_guard lock(TheFolder().mutex);
    return TheFolder().path;
}

extern "C" {

BOOL WINAPI SHGetSpecialFolderPathW(HWND, LPWSTR pszPath, int csidl, BOOL) {
    if (!pszPath) return FALSE;
    pszPath[0] = 0;
    const std::wstring windows = KrWindowsFolder();
    if (windows.empty() || csidl != CSIDL_FONTS) return FALSE;
    const std::wstring fonts = windows + L"\\Fonts";
    if (fonts.size() >= MAX_PATH) return FALSE;
    // The fonts folder of a Windows installation is always there.
    CreateDirectoryW(windows.c_str(), nullptr);
    CreateDirectoryW(fonts.c_str(), nullptr);
    DWORD attributes = GetFileAttributesW(fonts.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
    fonts.copy(pszPath, fonts.size());
    pszPath[fonts.size()] = 0;
    return TRUE;
}

}  // extern "C"
