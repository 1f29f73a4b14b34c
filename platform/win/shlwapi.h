// Path helpers of shlwapi. The string functions work on Windows paths in buffers of MAX_PATH
// characters; they take '\' and '/' as separators and add '\'. "X:\" and "\" are roots.
// PathFileExistsW and PathIsDirectoryW ask the file system.
#pragma once

#include "windef.h"

extern "C" {

BOOL WINAPI PathFileExistsW(LPCWSTR pszPath);
// FILE_ATTRIBUTE_DIRECTORY when the path is a folder, else FALSE.
BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath);

BOOL WINAPI PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
LPWSTR WINAPI PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile);
BOOL WINAPI PathCanonicalizeW(LPWSTR pszBuf, LPCWSTR pszPath);
BOOL WINAPI PathRemoveFileSpecW(LPWSTR pszPath);
LPWSTR WINAPI PathFindFileNameW(LPCWSTR pszPath);
LPWSTR WINAPI PathFindExtensionW(LPCWSTR pszPath);
void WINAPI PathRemoveExtensionW(LPWSTR pszPath);
BOOL WINAPI PathRenameExtensionW(LPWSTR pszPath, LPCWSTR pszExt);
BOOL WINAPI PathAddExtensionW(LPWSTR pszPath, LPCWSTR pszExt);
LPWSTR WINAPI PathAddBackslashW(LPWSTR pszPath);
LPWSTR WINAPI PathRemoveBackslashW(LPWSTR pszPath);
void WINAPI PathStripPathW(LPWSTR pszPath);
BOOL WINAPI PathIsRelativeW(LPCWSTR pszPath);
BOOL WINAPI PathIsRootW(LPCWSTR pszPath);
BOOL WINAPI PathIsUNCW(LPCWSTR pszPath);
BOOL WINAPI PathIsFileSpecW(LPCWSTR pszPath);
// File-name patterns as the file search reads them; several may be given, separated by ';'.
BOOL WINAPI PathMatchSpecW(LPCWSTR pszFile, LPCWSTR pszSpec);

}  // extern "C"

#define PathFileExists PathFileExistsW
#define PathIsDirectory PathIsDirectoryW
#define PathAppend PathAppendW
#define PathCombine PathCombineW
#define PathCanonicalize PathCanonicalizeW
#define PathRemoveFileSpec PathRemoveFileSpecW
#define PathFindFileName PathFindFileNameW
#define PathFindExtension PathFindExtensionW
#define PathRemoveExtension PathRemoveExtensionW
#define PathRenameExtension PathRenameExtensionW
#define PathAddExtension PathAddExtensionW
#define PathAddBackslash PathAddBackslashW
#define PathRemoveBackslash PathRemoveBackslashW
#define PathStripPath PathStripPathW
#define PathIsRelative PathIsRelativeW
#define PathIsRoot PathIsRootW
#define PathIsUNC PathIsUNCW
#define PathIsFileSpec PathIsFileSpecW
#define PathMatchSpec PathMatchSpecW
