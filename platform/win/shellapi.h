// The shell's start of a program or a document with the program associated with it.
#pragma once

#include "windef.h"
#include "shlobj.h"  // the special folders (the fonts folder)

extern "C" {

// Starts lpFile with the verb (null or "open": open it). Greater than 32 when started, else an
// error code of 32 or less (2: the file was not found).
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);

}  // extern "C"

#define ShellExecute ShellExecuteW

// The files of a shell drop: a DROPFILES header in global memory, followed by the paths, each
// ending in a zero, the last followed by one more zero.
typedef struct _DROPFILES {
    DWORD pFiles;  // offset of the first path from the start of the structure
    POINT pt;
    BOOL fNC;
    BOOL fWide;  // the paths are wide strings
} DROPFILES, *LPDROPFILES;

extern "C" {
// iFile 0xFFFFFFFF: the number of files. lpszFile null: the length of that path in characters,
// without the zero. Else copies at most cch - 1 characters and a zero and answers the characters
// copied; 0 for an index past the last file.
UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
}
#define DragQueryFile DragQueryFileW
