// Image lists: images of one size, each remembered by the file its bitmap or icon came from.
#include <cstdint>
#include <map>
#include <mutex>

#include "host/mfc/ImageFiles.h"

namespace {

// Keeps image lists in one table that maps a handle to a size, flags and the file names of its
// images, with no pixels. ImageList_Create makes the handle and the entry, the adding functions
// all go through Add, and ImageList_Destroy drops the entry. An image's index is its place in
// files. Functions that use the table hold its mutex, and a handle that is not in it gives a
// failure value, zero or an empty result.
struct ImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<std::wstring> files;
};

struct Lists {
    std::mutex mutex;
    std::uintptr_t next = 0x1A000000;
    std::map<HIMAGELIST, ImageList> table;
};

Lists& TheLists() {
    static Lists lists;
    return lists;
}

int Add(HIMAGELIST himl, HANDLE image) {
    // The file is looked up before the lock is taken. An image with no known file is refused with
    // -1, and the list stays as it was.
    std::optional<std::wstring> file = KrImageFileOf(image);
    if (!file) return -1;
    Lists& lists = TheLists();
    std::lock_guard lock(lists.mutex);
    auto it = lists.table.find(himl);
    if (it == lists.table.end()) return -1;
    it->second.files.push_back(*file);
    // The size after the push less one is the new image's index: the first image gets 0.
    return static_cast<int>(it->second.files.size()) - 1;
}

}  // namespace

std::vector<std::wstring> KrImageListFiles(HIMAGELIST list) {
    Lists& lists = TheLists();
    std::lock_guard lock(lists.mutex);
    auto it = lists.table.find(list);
    // The caller gets a copy, which later changes to the list do not touch.
    return it == lists.table.end() ? std::vector<std::wstring>{} : it->second.files;
}

extern "C" {

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0) return nullptr;
    Lists& lists = TheLists();
    std::lock_guard lock(lists.mutex);
    // The counter only moves up, so a destroyed list's handle is not given out again. The first
    // handle is 0x1A000010.
    lists.next += 16;
    HIMAGELIST handle = reinterpret_cast<HIMAGELIST>(lists.next);
    lists.table.emplace(handle, ImageList{cx, cy, flags, {}});
    return handle;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
    Lists& lists = TheLists();
    std::lock_guard lock(lists.mutex);
    return lists.table.erase(himl) ? TRUE : FALSE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    Lists& lists = TheLists();
    std::lock_guard lock(lists.mutex);
    auto it = lists.table.find(himl);
    return it == lists.table.end() ? 0 : static_cast<int>(it->second.files.size());
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    Lists& lists = TheLists();
    std::lock_guard lock(lists.mutex);
    auto it = lists.table.find(himl);
    // Both pointers are required; if one is null, neither value is written.
    if (it == lists.table.end() || !cx || !cy) return FALSE;
    *cx = it->second.cx;
    *cy = it->second.cy;
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP) { return Add(himl, hbmImage); }
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF) { return Add(himl, hbmImage); }

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    if (i != -1) return -1;  // only adding is needed
    return Add(himl, hicon);
}

}  // extern "C"
