/*
 * Composes the messages for failures of the workbook engine and throws them as OfficeError
 * together with an HRESULT. The text is kept twice, as wide characters for the automation side and
 * as UTF-8 for what().
 */
#include "host/office/OfficeError.h"

#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {
constexpr DWORD kErrorFileTooLarge = 223;  // ERROR_FILE_TOO_LARGE
}

// m_utf8 is converted from the member, as the parameter has been moved from by then. This relies
// on m_message being declared before m_utf8 in the class.
OfficeError::OfficeError(HRESULT hr, std::wstring message)
    : m_hr(hr), m_message(std::move(message)), m_utf8(KrToUtf8(m_message)) {}

void ThrowRefused(std::wstring message) { throw OfficeError(kExcelRefused, std::move(message)); }

void ThrowDamaged(std::wstring_view file, std::wstring_view detail) {
    std::wstring message = L"The workbook '";
    message += file;
    message += L"' cannot be read: the file is damaged (";
    message += detail;
    message += L").";
    throw OfficeError(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), std::move(message));
}

void ThrowNotWorkbook(std::wstring_view file) {
    std::wstring message = L"The file '";
    message += file;
    message += L"' cannot be opened: it is not an Office Open XML workbook (.xlsx).";
    // The code is the same as for a damaged workbook; only the message tells the two apart.
    throw OfficeError(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), std::move(message));
}

void ThrowTooLarge(std::wstring_view file, std::wstring_view part) {
    std::wstring message = L"The workbook '";
    message += file;
    message += L"' cannot be opened: its part ";
    message += part;
    message += L" is larger than the 512 MB a part may hold.";
    throw OfficeError(HRESULT_FROM_WIN32(kErrorFileTooLarge), std::move(message));
}

}  // namespace kr::office
