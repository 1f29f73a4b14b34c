// shell32's reading of a drop handle: the DROPFILES block in global memory that a data object's
// CF_HDROP medium carries. Paths are read only inside the block; a block that ends before its
// list does gives the paths that lie wholly inside it.
#include <windows.h>
#include <oleidl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

std::vector<std::wstring_view> PathsOf(HDROP hDrop, std::vector<wchar_t>& text) {
    std::vector<std::wstring_view> paths;
    HGLOBAL hMem = reinterpret_cast<HGLOBAL>(hDrop);
    SIZE_T size = GlobalSize(hMem);
    auto* base = static_cast<const unsigned char*>(GlobalLock(hMem));
    if (base == nullptr || size < sizeof(DROPFILES)) return paths;
    DROPFILES header;
    std::memcpy(&header, base, sizeof header);
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return paths;
    if (header.fWide) {
        // The block's paths as wide characters, copied out so that alignment does not matter.
        size_t count = (size - header.pFiles) / sizeof(wchar_t);
        text.resize(count);
        std::memcpy(text.data(), base + header.pFiles, count * sizeof(wchar_t));
    } else {
        size_t count = size - header.pFiles;
        text.resize(count);
        for (size_t i = 0; i < count; ++i) text[i] = static_cast<wchar_t>(base[header.pFiles + i]);
    }
    size_t at = 0;
    while (at < text.size() && text[at] != 0) {
        size_t end = at;
        while (end < text.size() && text[end] != 0) ++end;
        if (end == text.size()) break;  // no terminating zero inside the block
        paths.emplace_back(text.data() + at, end - at);
        at = end + 1;
    }
    return paths;
}

}  // namespace

extern "C" UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
    std::vector<wchar_t> text;
    std::vector<std::wstring_view> paths = PathsOf(hDrop, text);
    if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
    if (iFile >= paths.size()) return 0;
    std::wstring_view path = paths[iFile];
    if (lpszFile == nullptr) return static_cast<UINT>(path.size());
    if (cch == 0) return 0;
    size_t copied = std::min<size_t>(path.size(), cch - 1);
    std::memcpy(lpszFile, path.data(), copied * sizeof(wchar_t));
    lpszFile[copied] = 0;
    return static_cast<UINT>(copied);
}
