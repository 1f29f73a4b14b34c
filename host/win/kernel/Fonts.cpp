// AddFontResourceW and RemoveFontResourceW: a font file is loaded when its header is that of a
// TrueType (0x00010000 or "true"), OpenType ("OTTO") or collection ("ttcf") font; the loaded fonts
// are recorded by path.
#include <algorithm>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "host/win/kernel/WindowsFolder.h"

namespace {

// Keeps a process-wide list of font paths behind one mutex. AddFontResourceW appends a path once
// IsFontFile accepts the file's header, RemoveFontResourceW takes one entry out, and KrLoadedFonts
// hands out a copy that can be read without the lock.
struct Loaded {
    std::mutex mutex;
    std::vector<std::wstring> fonts;
};

Loaded& TheLoaded() {
    static Loaded loaded;
    return loaded;
}

bool IsFontFile(LPCWSTR path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    unsigned char head[12] = {};
    DWORD read = 0;
    BOOL ok = ReadFile(file, head, sizeof head, &read, nullptr);
    CloseHandle(file);
    if (!ok || read < sizeof head) return false;
    const std::string tag(reinterpret_cast<const char*>(head), 4);
    // The explicit length is needed because the tag starts with a 0 byte, which would end the
    // string at once.
    const bool known = tag == std::string("\0\1\0\0", 4) || tag == "true" || tag == "OTTO" || tag == "ttcf";
    if (!known || tag == "ttcf") return known;
    // The table count is big-endian: bytes 0 and 15 give 15. Collections have returned already, as
    // their header has another layout.
    const unsigned tables = (head[4] << 8) | head[5];
    return tables > 0 && tables < 256;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return ::wcscasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

std::vector<std::wstring> KrLoadedFonts() {
    std::lock_guard lock(TheLoaded().mutex);
    return TheLoaded().fonts;
}

extern "C" {

int WINAPI AddFontResourceW(LPCWSTR lpszFilename) {
    if (!lpszFilename || !*lpszFilename || !IsFontFile(lpszFilename)) return 0;
    std::lock_guard lock(TheLoaded().mutex);
    // Duplicates are kept, so a font added twice must be removed twice. The file was read before
    // the lock was taken.
    TheLoaded().fonts.emplace_back(lpszFilename);
    return 1;
}

BOOL WINAPI RemoveFontResourceW(LPCWSTR lpFileName) {
    if (!lpFileName) return FALSE;
    std::lock_guard lock(TheLoaded().mutex);
    auto& fonts = TheLoaded().fonts;
    // Letter case is ignored, and only the first match goes.
    auto it = std::find_if(fonts.begin(), fonts.end(),
                           [&](const std::wstring& f) { return SamePath(f, lpFileName); });
    if (it == fonts.end()) return FALSE;
    fonts.erase(it);
    return TRUE;
}

}  // extern "C"
