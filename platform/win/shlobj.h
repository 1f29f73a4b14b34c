// The shell's special folders.
#pragma once

#include "windef.h"

#define CSIDL_PERSONAL 0x0005  // the user's documents folder
#define CSIDL_FONTS 0x0014     // the system's fonts folder

extern "C" {

// The folder's path into pszPath (MAX_PATH characters); fCreate non-zero makes it when it is
// missing. FALSE when the shell knows no such folder (or it is missing and not to be made).
BOOL WINAPI SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR pszPath, int csidl, BOOL fCreate);

}  // extern "C"

#define SHGetSpecialFolderPath SHGetSpecialFolderPathW
