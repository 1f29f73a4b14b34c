// Image lists. Nothing is drawn here, so a list keeps what the code can ask of it: the size of its
// images and how many there are. A bitmap resource gives as many images as it is wide in images.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <commctrl.h>
#include <windows.h>

#include "host/win/user/ImageFiles.h"

namespace {

struct ImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int count = 0;
    // The files the images added one by one came from (empty for those cut from a resource).
    std::vector<std::wstring> files;
};

// The lists alive, so that a stale or foreign handle is refused rather than followed.
std::set<ImageList*>& Lists() {
    static std::set<ImageList*> lists;
    return lists;
}

ImageList* Find(HIMAGELIST himl) {
    auto* list = reinterpret_cast<ImageList*>(himl);
    return Lists().count(list) ? list : nullptr;
}

int32_t ReadInt32(const unsigned char* p) {
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

// The width and height of a bitmap resource: a BITMAPINFOHEADER, after the file header when the
// resource holds the whole file.
bool BitmapSize(const unsigned char* data, DWORD size, int& width, int& height) {
    if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
        data += 14;
        size -= 14;
    }
    if (size < 12) return false;
    DWORD header = static_cast<DWORD>(ReadInt32(data));
    if (header == 12) {  // BITMAPCOREHEADER
        width = data[4] | data[5] << 8;
        height = data[6] | data[7] << 8;
        return true;
    }
    if (header < 40 || size < 40) return false;
    width = ReadInt32(data + 4);
    height = ReadInt32(data + 8);
    if (height < 0) height = -height;
    return width > 0 && height > 0;
}

}  // namespace

extern "C" HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
    if (cx <= 0 || cy <= 0) return NULL;
    auto* list = new ImageList{cx, cy, flags, 0, {}};
    Lists().insert(list);
    return reinterpret_cast<HIMAGELIST>(list);
}

extern "C" BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
    ImageList* list = Find(himl);
    if (!list) return FALSE;
    Lists().erase(list);
    delete list;
    return TRUE;
}

extern "C" int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    ImageList* list = Find(himl);
    return list ? list->count : 0;
}

extern "C" BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    ImageList* list = Find(himl);
    if (!list || !cx || !cy) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

extern "C" HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow,
                                                  COLORREF crMask, UINT uType, UINT uFlags) {
    if (uType != IMAGE_BITMAP || cx <= 0) return NULL;
    HRSRC res = FindResourceW(hi, lpbmp, RT_BITMAP);
    if (!res) return NULL;
    HGLOBAL loaded = LoadResource(hi, res);
    auto* data = static_cast<const unsigned char*>(LockResource(loaded));
    int width = 0, height = 0;
    if (!data || !BitmapSize(data, SizeofResource(hi, res), width, height)) return NULL;
    HIMAGELIST himl =
        ImageList_Create(cx, height, ILC_COLOR4 | (crMask != CLR_NONE ? ILC_MASK : 0), 0, cGrow);
    if (ImageList* list = Find(himl)) list->count = width / cx;
    return himl;
}

namespace {

// Appends an image loaded from a file (an icon or a bitmap handle of LoadImageW or CImage).
int AddFromFile(HIMAGELIST himl, HANDLE image) {
    ImageList* list = Find(himl);
    std::optional<std::wstring> file = image ? KrImageFileOf(image) : std::nullopt;
    if (!list || !file) return -1;
    list->files.resize(static_cast<size_t>(list->count));
    list->files.push_back(*file);
    return list->count++;
}

}  // namespace

std::vector<std::wstring> KrImageListFiles(HIMAGELIST himl) {
    ImageList* list = Find(himl);
    if (!list) return {};
    std::vector<std::wstring> files = list->files;
    files.resize(static_cast<size_t>(list->count));
    return files;
}

extern "C" int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP) { return AddFromFile(himl, hbmImage); }

extern "C" int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF) {
    return AddFromFile(himl, hbmImage);
}

extern "C" int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    ImageList* list = Find(himl);
    if (!list || !hicon) return -1;
    if (i == -1 && KrImageFileOf(hicon)) return AddFromFile(himl, hicon);
    if (i == -1) return list->count++;
    return i >= 0 && i < list->count ? i : -1;
}

extern "C" BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
    ImageList* list = Find(himl);
    if (!list) return FALSE;
    if (i == -1) {
        list->count = 0;
        list->files.clear();
        return TRUE;
    }
    if (i < 0 || i >= list->count) return FALSE;
    if (static_cast<size_t>(i) < list->files.size()) list->files.erase(list->files.begin() + i);
    --list->count;
    return TRUE;
}
