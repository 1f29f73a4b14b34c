// Icons from files. Nothing is drawn headless: an icon is a handle that stands for the file it
// was loaded from, made only when a file is there.
#include <windows.h>

#include <mutex>
#include <set>
#include <string>

namespace {

struct Icons {
    std::mutex mutex;
    std::set<std::wstring*> loaded;
};

Icons& IconsOf() {
    static Icons icons;
    return icons;
}

}  // namespace

extern "C" {

HANDLE WINAPI LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT fuLoad) {
    if (!name || IS_INTRESOURCE(name) || !(fuLoad & LR_LOADFROMFILE)) return NULL;
    if (type != IMAGE_ICON && type != IMAGE_CURSOR && type != IMAGE_BITMAP) return NULL;
    DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return NULL;
    Icons& icons = IconsOf();
    std::lock_guard lock(icons.mutex);
    auto* icon = new std::wstring(name);
    icons.loaded.insert(icon);
    return reinterpret_cast<HANDLE>(icon);
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
    Icons& icons = IconsOf();
    std::lock_guard lock(icons.mutex);
    auto* icon = reinterpret_cast<std::wstring*>(hIcon);
    if (!icons.loaded.erase(icon)) return FALSE;
    delete icon;
    return TRUE;
}

}  // extern "C"
