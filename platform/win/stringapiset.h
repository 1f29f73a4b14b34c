// Conversions between wide and multi-byte text. The ANSI, OEM and thread code pages are UTF-8 here,
// like CP_UTF8; other code pages are refused (ERROR_INVALID_PARAMETER).
//
// A source length of -1 means "up to and including the 0"; the result then counts the 0 too.
// A destination size of 0 asks for the size needed. A destination that is too small gives 0 and
// ERROR_INSUFFICIENT_BUFFER. Invalid input becomes U+FFFD (and sets *lpUsedDefaultChar), unless
// MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS asks for a failure (ERROR_NO_UNICODE_TRANSLATION).
#pragma once

#include "windef.h"

typedef const char* LPCCH;
typedef const WCHAR* LPCWCH;

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

STDAPI_(int)
MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                    int cchWideChar);
STDAPI_(int)
WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                    int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar);
