// Images loaded from files (icons, bitmaps, PNG pictures): each handle stands for its file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

enum class KrImageKind { Bitmap, Png };

// A new handle for the file (which the caller has checked).
HANDLE KrImageFileAdd(const std::wstring& path);
// The file a live image handle stands for.
std::optional<std::wstring> KrImageFileOf(HANDLE image);
// Whether the file's header is that of the kind.
bool KrImageFileIs(LPCWSTR path, KrImageKind kind);

// The files of an image list's images, by index; empty for an unknown list.
std::vector<std::wstring> KrImageListFiles(HIMAGELIST list);
