// Replacing a whole file so that a failure never leaves it half written: the bytes go to a
// temporary file in the same folder, which is flushed and then renamed over the target.
#pragma once

#include <windef.h>

#include <string_view>

// Writes bytes to the file at a Windows path. ERROR_SUCCESS, or the Win32 error that kept the file
// from being written (the folder is missing, the target is read-only or a folder, the disk is
// full, ...); the old file is then untouched and no temporary file is left behind. A new file gets
// the permissions the process gives new files; a replaced one keeps its own.
DWORD KrWriteFileAtomically(std::wstring_view winPath, std::string_view bytes);
