#include "host/office/OfficeError.h"

#include "host/win/kernel/Utf.h"

namespace kr::office {

OfficeError::OfficeError(HRESULT hr, std::wstring message)
    : m_hr(hr), m_message(std::move(message)), m_utf8(KrToUtf8(m_message)) {}

void ThrowRefused(std::wstring message) { throw OfficeError(kExcelRefused, std::move(message)); }

void ThrowDamaged(std::wstring_view file, std::wstring_view detail) {
    std::wstring message = L"The workbook '";
    message += file;
    message += L"' cannot be read: the file is damaged or is not an Office Open XML workbook (";
    message += detail;
    message += L").";
    throw OfficeError(HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), std::move(message));
}

}  // namespace kr::office
