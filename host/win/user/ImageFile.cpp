// Icons and bitmaps from files. Nothing is drawn headless: an image is a handle that stands for
// the file it was loaded from, made only when a file is there (and, for a bitmap, when the file
// holds one).
#include <windows.h>

#include <cstdio>

#include "host/win/user/ImageFiles.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace {

// Keeps a mutex-guarded map from made-up handle numbers to file paths. LoadImageW checks the
// request and the file, then KrImageFileAdd enters the path under a new number and KrImageFileOf
// reads it back. DeleteObject and DestroyIcon erase from the same map, so either one ends a
// handle, whatever kind of image it stands for.
struct Icons {
    std::mutex mutex;
    std::uintptr_t next = 0x10000;
    std::map<std::uintptr_t, std::wstring> loaded;
};

Icons& IconsOf() {
    static Icons icons;
    return icons;
}

// Whether the file begins with `magic`.
bool StartsWith(LPCWSTR path, std::string_view magic) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string head(magic.size(), '\0');
    DWORD read = 0;
    BOOL ok = ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr);
    CloseHandle(file);
    // ReadFile also succeeds on a file shorter than the magic, so the count is compared too: a
    // one-byte file gives read 1 against the 2 of "BM".
    return ok && read == magic.size() && head == magic;
}

}  // namespace

HANDLE KrImageFileAdd(const std::wstring& path) {
    Icons& icons = IconsOf();
    std::lock_guard lock(icons.mutex);
    // Numbers only go up, 0x10000 then 0x10004, so erasing a handle does not free its number for
    // the next image.
    std::uintptr_t handle = icons.next;
    icons.next += 4;
    icons.loaded.emplace(handle, path);
    return reinterpret_cast<HANDLE>(handle);
}

std::optional<std::wstring> KrImageFileOf(HANDLE image) {
    Icons& icons = IconsOf();
    std::lock_guard lock(icons.mutex);
    auto it = icons.loaded.find(reinterpret_cast<std::uintptr_t>(image));
    if (it == icons.loaded.end()) return std::nullopt;
    return it->second;
}

bool KrImageFileIs(LPCWSTR path, KrImageKind kind) {
    switch (kind) {
        case KrImageKind::Bitmap:
            return StartsWith(path, "BM");
        case KrImageKind::Png:
            return StartsWith(path, std::string_view("\x89PNG\r\n\x1a\n", 8));
    }
    return false;
}

extern "C" {

HANDLE WINAPI LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT fuLoad) {
    // A resource id is a number in a pointer's place, so it is turned away before name is read as
    // a path.
    if (!name || IS_INTRESOURCE(name) || !(fuLoad & LR_LOADFROMFILE)) return NULL;
    if (type != IMAGE_ICON && type != IMAGE_CURSOR && type != IMAGE_BITMAP) return NULL;
    DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return NULL;
    // Only a bitmap has its content checked; an icon or cursor passes once its file exists.
    if (type == IMAGE_BITMAP && !KrImageFileIs(name, KrImageKind::Bitmap)) return NULL;
    return KrImageFileAdd(name);
}

BOOL WINAPI DeleteObject(HANDLE ho) {
    Icons& icons = IconsOf();
    std::lock_guard lock(icons.mutex);
    // erase returns how many entries went, so deleting the same handle twice gives TRUE, then
    // FALSE.
    return icons.loaded.erase(reinterpret_cast<std::uintptr_t>(ho)) ? TRUE : FALSE;
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
    Icons& icons = IconsOf();
    std::lock_guard lock(icons.mutex);
    return icons.loaded.erase(reinterpret_cast<std::uintptr_t>(hIcon)) ? TRUE : FALSE;
}

}  // extern "C"
