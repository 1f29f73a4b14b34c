// QELUIMsgBox: the platform's message box, shown to the user (the UI driver) through MessageBoxW
// with the application's name as caption.
#include <RuntimeAccess.h>
#include <afxstate.h>

#include "host/plm/session/Platform.h"

int QELUIMsgBox(LPCWSTR pszText, UINT nStyle, UINT) {
    const std::wstring caption = KrCurrentPlatform().ApplicationName();
    return MessageBoxW(nullptr, pszText ? pszText : L"", caption.c_str(), nStyle);
}

int QELUIMsgBox(UINT nStringId, UINT nStyle, UINT nHelpId) {
    // The string of whatever resources the caller made current, as MFC's string loading does.
    CString text;
    if (!text.LoadString(AfxGetResourceHandle(), nStringId)) return 0;  // no such string: nothing to show
    return QELUIMsgBox(text.GetString(), nStyle, nHelpId);
}
