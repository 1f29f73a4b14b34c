// The shell's start of a program or a document with the program associated with it.
#pragma once

#include "windef.h"

extern "C" {

// Starts lpFile with the verb (null or "open": open it). Greater than 32 when started, else an
// error code of 32 or less (2: the file was not found).
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);

}  // extern "C"

#define ShellExecute ShellExecuteW
