// The stand-in Windows folder, and the special folders under it.
#include "host/win/kernel/WindowsFolder.h"

#include <mutex>

#include <windows.h>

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

std::wstring KrFontsFolder() {
    const std::wstring windows = KrWindowsFolder();
    if (windows.empty()) return {};
    const std::wstring fonts = windows + L"\\Fonts";
    // The fonts folder of a Windows installation is always there.
    CreateDirectoryW(windows.c_str(), nullptr);
    CreateDirectoryW(fonts.c_str(), nullptr);
    return fonts;
}
