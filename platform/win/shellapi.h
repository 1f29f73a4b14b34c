// The shell's start of a program or a document with the program associated with it.
#pragma once

#include "windef.h"

extern "C" {

// Starts lpFile with the verb (null or "open": open it). Greater than 32 when started, else an
// error code of 32 or less (2: the file was not found).
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);

// Special folders. CSIDL_FONTS: the system's fonts folder.
#define CSIDL_FONTS 0x0014
BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);

}  // extern "C"
#define SHGetSpecialFolderPath SHGetSpecialFolderPathW

#define ShellExecute ShellExecuteW
