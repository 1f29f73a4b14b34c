// CWnd::ExecuteDlgInit: the dialog initialisation data that the resource compiler writes for the
// initial entries of list and combo boxes. Each record: WORD control id, WORD message, DWORD length,
// then that many bytes of text (narrow, UTF-8 here, ending in a NUL); a control id of 0 ends them.
#include <afxwin.h>

#include <cstring>
#include <string_view>

#include "host/win/kernel/Utf.h"

namespace {

// The messages of the data, as Windows 3.1 numbered them and the resource compiler still writes.
constexpr WORD kListAddString16 = 0x0401;
constexpr WORD kComboAddString16 = 0x0403;

}  // namespace

BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName) {
    if (lpszResourceName == NULL) return TRUE;
    HINSTANCE instance = AfxFindResourceHandle(lpszResourceName, RT_DLGINIT);
    HRSRC resource = instance ? ::FindResourceW(instance, lpszResourceName, RT_DLGINIT) : NULL;
    if (resource == NULL) return TRUE;
    HGLOBAL data = ::LoadResource(instance, resource);
    if (data == NULL) return FALSE;
    const DWORD size = ::SizeofResource(instance, resource);
    LPVOID bytes = ::LockResource(data);
    if (bytes == NULL) return FALSE;
    // Records never run past the resource: a short one ends the data.
    const auto* p = static_cast<const BYTE*>(bytes);
    const BYTE* end = p + size;
    BOOL ok = TRUE;
    while (end - p >= 2) {
        WORD id = 0;
        std::memcpy(&id, p, 2);
        if (id == 0) break;
        if (end - p < 8) return FALSE;
        WORD message = 0;
        DWORD length = 0;
        std::memcpy(&message, p + 2, 2);
        std::memcpy(&length, p + 4, 4);
        p += 8;
        if (static_cast<size_t>(end - p) < length) return FALSE;
        std::string_view text(reinterpret_cast<const char*>(p), length);
        if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
        p += length;
        HWND control = ::GetDlgItem(m_hWnd, id);
        if (control == NULL) continue;
        UINT send = message == kComboAddString16  ? CB_ADDSTRING
                    : message == kListAddString16 ? LB_ADDSTRING
                                                  : 0;
        if (send == 0) continue;
        const std::wstring wide = KrFromUtf8(text);
        LRESULT result = ::SendMessageW(control, send, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        if (result < 0) ok = FALSE;
    }
    return ok;
}
