// Crc32Aid: the CRC-32 of a file (the common CRC-32 of zip and PNG, polynomial 0xEDB88320), read
// in large blocks so that files of any size can be summed.
#pragma once

#include <windows.h>

class KR_EXPORT CCrc32Static {
public:
    // NO_ERROR (0) with the file's CRC in dwCrc32; otherwise a Win32 error: the one of opening the
    // file (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, which is also the
    // answer for a folder, ...) or ERROR_CRC (23) when the file could be opened but not read to
    // its end. dwCrc32 is 0 after a failure.
    static DWORD FileCrc32Win32(LPCWSTR szFilename, DWORD& dwCrc32);
};
