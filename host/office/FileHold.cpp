/*
 * Keeps a share-mode hold on a workbook file and checks ahead of a save whether that file could be
 * replaced. A save needs the order Release, CheckReplaceable, replace the file, Acquire, because
 * the hold would refuse the check's own probe. Acquire and Release may each be repeated, and the
 * destructor releases what is left.
 */
#include "host/office/FileHold.h"

#include "host/office/OfficeError.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {
constexpr DWORD kDeleteAccess = 0x00010000;  // DELETE
}

FileHold::FileHold(std::wstring winPath) : m_path(std::move(winPath)) {}

FileHold::~FileHold() { Release(); }

void FileHold::Acquire() {
    // A second open would overwrite the first handle and leak it. A failed open leaves
    // INVALID_HANDLE_VALUE without an error, so a later Acquire tries again.
    if (m_handle != INVALID_HANDLE_VALUE) return;
    // No access of its own: only the share mode matters, and it does not stop others reading.
    m_handle = CreateFileW(m_path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
}

void FileHold::Release() {
    if (m_handle == INVALID_HANDLE_VALUE) return;
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
}

void FileHold::CheckReplaceable(const std::string& native, const std::wstring& display) const {
    // "/a/b.xlsx" gives the folder "/a"; "/b.xlsx" and a name without a slash both give "/".
    size_t slash = native.rfind('/');
    std::string folder(slash == 0 || slash == std::string::npos ? std::string_view("/")
                                                                : std::string_view(native).substr(0, slash));
    if (KrIsReadOnly(folder))
        throw OfficeError(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
                          L"The workbook '" + display + L"' cannot be saved: its folder '" +
                              KrNativeToWindows(folder) + L"' cannot be written to.");
    // The probe shares everything, so it is not refused for its own share mode, only for what
    // others hold or the file forbids. OPEN_EXISTING keeps it from creating the file.
    HANDLE probe = CreateFileW(m_path.c_str(), GENERIC_WRITE | kDeleteAccess,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return;
    }
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;  // written anew
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        throw OfficeError(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION),
                          L"The workbook '" + display + L"' cannot be saved: it is open in another program.");
    if (error == ERROR_ACCESS_DENIED)
        throw OfficeError(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
                          L"The workbook '" + display + L"' cannot be saved: the file is read-only.");
    throw OfficeError(HRESULT_FROM_WIN32(error), L"The workbook '" + display + L"' cannot be saved.");
}

}  // namespace kr::office
