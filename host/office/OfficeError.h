// What the workbook engine throws when it refuses or fails: an HRESULT and a message for the user.
// The automation objects hand both on (EXCEPINFO, COleDispatchException).
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace kr::office {

// The spreadsheet application's own code for a call it refuses (a name it does not accept, an
// address it cannot read).
inline constexpr HRESULT kExcelRefused = static_cast<HRESULT>(0x800A03EC);

class OfficeError : public std::exception {
public:
    OfficeError(HRESULT hr, std::wstring message);
    HRESULT Code() const noexcept { return m_hr; }
    const std::wstring& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    HRESULT m_hr;
    std::wstring m_message;
    std::string m_utf8;
};

[[noreturn]] void ThrowRefused(std::wstring message);
// A package whose content cannot be read as a workbook.
[[noreturn]] void ThrowDamaged(std::wstring_view file, std::wstring_view detail);
// A file that is no Office Open XML workbook at all (text, an empty file, a truncated zip, an
// OpenDocument file): one message for all of them.
[[noreturn]] void ThrowNotWorkbook(std::wstring_view file);
// A part beyond what the engine reads (see kMaxPartSize).
[[noreturn]] void ThrowTooLarge(std::wstring_view file, std::wstring_view part);

}  // namespace kr::office
