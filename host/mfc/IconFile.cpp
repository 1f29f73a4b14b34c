// Icons from files. Nothing is drawn headless: an icon is a handle that stands for the file it
// was loaded from, made only when a file is there.
#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Icons {
    std::mutex mutex;
    std::uintptr_t next = 0x10000;
    std::map<std::uintptr_t, std::wstring> loaded;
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
    std::uintptr_t handle = icons.next;
    icons.next += 4;
    icons.loaded.emplace(handle, name);
    return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
    Icons& icons = IconsOf();
    std::lock_guard lock(icons.mutex);
    return icons.loaded.erase(reinterpret_cast<std::uintptr_t>(hIcon)) ? TRUE : FALSE;
}

}  // extern "C"
