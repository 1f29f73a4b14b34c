// A workbook file held open the way the spreadsheet application holds the files it has open:
// other programs may read it, but not write, move or delete it.
#pragma once

#include <windows.h>

#include <string>

namespace kr::office {

class FileHold {
public:
    explicit FileHold(std::wstring winPath);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    void Acquire();
    void Release();

    // Throws OfficeError when the file cannot be replaced now: it is read-only, open in another
    // program, or its folder cannot be written. Call with the hold released.
    void CheckReplaceable(const std::string& native, const std::wstring& display) const;

private:
    std::wstring m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

}  // namespace kr::office
