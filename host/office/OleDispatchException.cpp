// MFC's dispatch exception, which the ExcelAutomation wrappers throw for a refused call.
#include <algorithm>
#include <cwchar>

#include <ExcelAutomation.h>

IMPLEMENT_DYNAMIC(COleDispatchException, CException)

COleDispatchException::COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode),
      m_scError(0),
      m_dwHelpContext(nHelpID),
      m_strDescription(lpszDescription ? lpszDescription : L"") {}

// The help context is stored even when there is no buffer and the result is FALSE.
BOOL COleDispatchException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = m_dwHelpContext;
    if (!lpszError || nMaxError == 0) return FALSE;
    const wchar_t* text = m_strDescription;
    // One place is kept for the terminator: with nMaxError 10, at most 9 characters are copied and
    // the rest is cut. An empty description yields an empty string and FALSE.
    size_t n = std::min<size_t>(std::wcslen(text), nMaxError - 1);
    std::wmemcpy(lpszError, text, n);
    lpszError[n] = L'\0';
    return n > 0;
}

// Throws a heap object by pointer, which the catcher has to delete.
void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID) {
    throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}
