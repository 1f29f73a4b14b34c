// The CRC-32 of a file at a native path, for host code that has found the file already: what
// CCrc32Static::FileCrc32Win32 answers for it (NO_ERROR with the CRC, else a Win32 error).
#pragma once

#include <windef.h>

#include <string>

DWORD KrFileCrc32(const std::string& native, DWORD& crc);
// The same of a file opened for reading (left open).
DWORD KrOpenedFileCrc32(int fd, DWORD& crc);

// Tests: called with the file once its size has been taken, before its bytes are read (another
// program may cut the file short or make it longer just then). Null: none.
void KrSetFileCrcSizeTakenHook(void (*hook)(int fd));
