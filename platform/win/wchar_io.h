// The C run time's file calls with wide-character paths. They give ordinary FILE* streams.
//
// Modes follow the Windows run time: "r", "w", "a", each with "+", then "b" (binary) or "t" (text,
// the default), "x" (fail if the file exists) and the hints "c", "n", "N", "S", "R", "T", "D".
// A text stream opened for reading only ("r", "rt") reads CR LF as LF and ends at a Ctrl-Z byte,
// as on Windows; it reads the file as it was when opened, and its positions are those of that
// text. Streams that write put the text into the file as given (line ends stay LF).
// ",ccs=UTF-8" (also ",ccs=UNICODE" or ",ccs=UTF-16LE" for reading) gives a wide stream for
// fgetws/fputws/fwprintf: reading skips a byte-order mark, and a file that starts with a UTF-16LE
// mark is read as UTF-16LE; writing a new or emptied file starts with the UTF-8 mark. Writing
// UTF-16LE is not supported (EINVAL). Narrow paths (fopen_s) are UTF-8.
#pragma once

#include <cstdio>

#include "windef.h"

typedef int errno_t;

// Sharing flags of _wfsopen. An open is refused where a held handle's sharing forbids it; the
// stream itself does not hold the file against later opens. _wfopen shares reading and writing,
// _wfopen_s shares reading only, and only when it opens for reading.
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
#define _SH_SECURE 0x80

extern "C" {

// Returns 0 or the errno value, and sets *pFile (null on failure).
errno_t _wfopen_s(FILE** pFile, const wchar_t* filename, const wchar_t* mode);
errno_t fopen_s(FILE** pFile, const char* filename, const char* mode);
FILE* _wfopen(const wchar_t* filename, const wchar_t* mode);
FILE* _wfsopen(const wchar_t* filename, const wchar_t* mode, int shflag);

// mode 0 exists, 2 writable, 4 readable, 6 both. 0 or -1 with errno (ENOENT, EACCES, EINVAL).
int _waccess(const wchar_t* path, int mode);
errno_t _waccess_s(const wchar_t* path, int mode);
// Files only; a read-only file is refused (EACCES).
int _wremove(const wchar_t* path);
int _wunlink(const wchar_t* path);
// Fails with EACCES when the new name exists.
int _wrename(const wchar_t* oldname, const wchar_t* newname);
int _wmkdir(const wchar_t* dirname);
int _wrmdir(const wchar_t* dirname);

}  // extern "C"

#ifndef _tfopen
#define _tfopen _wfopen
#endif
#ifndef _tfopen_s
#define _tfopen_s _wfopen_s
#endif
#ifndef _tfsopen
#define _tfsopen _wfsopen
#endif
#ifndef _taccess
#define _taccess _waccess
#endif
#ifndef _taccess_s
#define _taccess_s _waccess_s
#endif
#ifndef _tremove
#define _tremove _wremove
#endif
#ifndef _tunlink
#define _tunlink _wunlink
#endif
#ifndef _trename
#define _trename _wrename
#endif
#ifndef _tmkdir
#define _tmkdir _wmkdir
#endif
#ifndef _trmdir
#define _trmdir _wrmdir
#endif
