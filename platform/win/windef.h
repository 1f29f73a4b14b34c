// Basic Windows types as the module sees them. Integer sizes follow Windows, not the LP64 model:
// LONG, ULONG, DWORD and HRESULT are 32 bits, SHORT, USHORT and VARIANT_BOOL are 16 bits.
// WCHAR is wchar_t (UTF-32 on this platform).
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT
#define STDAPI_(type) extern "C" type
#define WINAPIV
#define CONST const
#define VOID void
#define far
#define near
#define FAR
#define NEAR
#define IN
#define OUT
#define OPTIONAL
#define __stdcall
#define __cdecl

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Marks what a module exports (what __declspec(dllexport) is on Windows). Everything else of a
// module is built with hidden visibility.
#define KR_EXPORT __attribute__((visibility("default")))
#ifndef AFX_EXT_CLASS
#define AFX_EXT_CLASS KR_EXPORT
#endif

// A full integer, not bool: any non-zero value counts as true, so test against FALSE or 0 and
// never compare with TRUE.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint8_t BOOLEAN;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef float FLOAT;
typedef double DOUBLE;
typedef char CHAR;
typedef unsigned char UCHAR;
// With four bytes to a character, byte counts must be computed with sizeof(WCHAR); a literal 2
// would be wrong here.
typedef wchar_t WCHAR;
typedef WCHAR TCHAR;
typedef WCHAR OLECHAR;
typedef WORD LANGID;
typedef DWORD LCID;
typedef DWORD COLORREF;
// A colour as 0x00BBGGRR.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
// RGB(1, 2, 3) is 0x00030201. The cast to BYTE keeps the lowest byte, 1; the green and blue
// readers shift by 8 and 16 first and get 2 and 3.
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
// Signed on purpose: failure codes have the top bit set, so 0x80040064 is negative and a plain
// "less than 0" test finds it.
typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;
typedef LONG* LPLONG;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPTSTR;
typedef const WCHAR* LPCTSTR;
typedef WCHAR* LPOLESTR;
typedef const WCHAR* LPCOLESTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;

// Pointer-sized integers.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR SSIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

// Gives each handle kind its own struct pointer, so passing an HWND where an HDC is expected is a
// compile error. A plain void* such as HANDLE would accept both.
#define DECLARE_KR_HANDLE(name) \
    struct name##__ {           \
        int unused;             \
    };                          \
    typedef struct name##__* name

typedef void* HANDLE;
DECLARE_KR_HANDLE(HWND);
DECLARE_KR_HANDLE(HINSTANCE);
DECLARE_KR_HANDLE(HMENU);
DECLARE_KR_HANDLE(HICON);
DECLARE_KR_HANDLE(HBITMAP);
DECLARE_KR_HANDLE(HFONT);
DECLARE_KR_HANDLE(HBRUSH);
DECLARE_KR_HANDLE(HDC);
DECLARE_KR_HANDLE(HRSRC);
DECLARE_KR_HANDLE(HKEY);
DECLARE_KR_HANDLE(HDROP);
DECLARE_KR_HANDLE(HGLOBAL_);
DECLARE_KR_HANDLE(HTREEITEM_);
DECLARE_KR_HANDLE(HIMAGELIST);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
// Unlike the handles declared above, this is a plain void*, so the compiler does not tell it from
// HANDLE or other object pointers.
typedef HANDLE HGLOBAL;

// All bits set, hence not null: a check for null alone does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

// Two 32-bit halves aligned to 4 bytes. Join them through ULARGE_INTEGER for arithmetic rather
// than casting the pointer to a 64-bit integer, which may need stricter alignment.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

// LowPart comes first, which lines up with QuadPart only on a little-endian host. The halves are
// reached through u.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER;

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
// The first argument is the low half: MAKELONG(0x5678, 0x1234) is 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
// The result is unsigned, so a negative value packed into 16 bits comes back large: -1 reads as
// 65535 until it is cast to SHORT.
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))
// Carries a 16-bit number in a pointer, which must not be dereferenced. IS_INTRESOURCE recognises
// it by the zero bits above the low 16; a null pointer passes that test too.
#define MAKEINTRESOURCE(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) MAKEINTRESOURCE(i)
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// The primary language takes the low 10 bits and the sublanguage the 6 above: MAKELANGID(0x09,
// 0x01) is 0x0409.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid)&0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)

#define MAX_PATH 260
// For true arrays only: on a pointer, including an array parameter, it divides the pointer's size
// and gives a wrong count.
#define _countof(a) (sizeof(a) / sizeof((a)[0]))
#define UNREFERENCED_PARAMETER(p) (void)(p)

#ifndef _T
// The paste happens before x is expanded, so x must be a literal: _T(NAME) becomes LNAME even when
// NAME is a macro.
#define _T(x) L##x
#endif
#ifndef _TEXT
#define _TEXT(x) L##x
#endif
#ifndef TEXT
#define TEXT(x) L##x
#endif

// DllMain reasons.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
