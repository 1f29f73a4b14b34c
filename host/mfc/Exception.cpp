// MFC's exception classes and the AfxThrow functions.
#include <algorithm>
#include <cwchar>

#include <afxwin.h>

#include "host/mfc/WndInternal.h"

// Defines exception objects that are thrown as pointers and give their text on request. The text
// runs from the virtual Message of a class through CSimpleException::GetErrorMessage into the
// buffer of ReportError, which shows it in a message box. A class without text makes
// GetErrorMessage answer FALSE, and ReportError then falls back to other wording. Whoever catches
// an exception ends it through Delete, which follows the flag given at construction.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)

CException::CException() : m_bAutoDelete(TRUE) {}
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
CException::~CException() = default;

// The flag must be FALSE for an object that was not made with new, because delete this would then
// free memory that is not on the heap. After the call the pointer is not to be used.
void CException::Delete() {
    if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError) *lpszError = L'\0';
    return FALSE;
}

// The exception's own text wins over nMessageID, which wins over the generic sentence. The buffer
// takes at most 511 characters and the terminator.
int CException::ReportError(UINT nType, UINT nMessageID) {
    wchar_t message[512];
    UINT help = 0;
    if (GetErrorMessage(message, static_cast<UINT>(std::size(message)), &help))
        return AfxMessageBox(message, nType, help);
    if (nMessageID) return AfxMessageBox(nMessageID, nType, help);
    return AfxMessageBox(
        KrUiText(L"No error message is available.", L"没有可用的错误消息。", L"沒有可用的錯誤訊息。"), nType,
        help);
}

CSimpleException::CSimpleException() = default;
CSimpleException::CSimpleException(BOOL bAutoDelete) : CException(bAutoDelete) {}

// NULL means that the class has no text, which GetErrorMessage turns into FALSE.
LPCWSTR CSimpleException::Message() const { return NULL; }

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    LPCWSTR text = Message();
    if (!lpszError || nMaxError == 0) return FALSE;
    *lpszError = L'\0';
    if (!text) return FALSE;
    // Zero was turned away above, so nMaxError - 1 cannot wrap. With "Out of memory." (14
    // characters) and nMaxError 8, n is 7: "Out of " is copied and the terminator goes to index 7.
    size_t n = std::min<size_t>(std::wcslen(text), nMaxError - 1);
    std::wmemcpy(lpszError, text, n);
    lpszError[n] = L'\0';
    return TRUE;
}

LPCWSTR CMemoryException::Message() const {
    return KrUiText(L"Out of memory.", L"内存不足。", L"記憶體不足。");
}

LPCWSTR CNotSupportedException::Message() const {
    return KrUiText(L"An unsupported operation was attempted.", L"试图执行不支持的操作。",
                    L"嘗試執行不支援的操作。");
}

LPCWSTR CInvalidArgException::Message() const {
    return KrUiText(L"Encountered an improper argument.", L"遇到不正确的参数。", L"遇到不正確的引數。");
}

LPCWSTR CResourceException::Message() const {
    return KrUiText(L"A required resource was unavailable.", L"所需的资源不可用。", L"所需的資源無法使用。");
}

// What is thrown is a pointer to a heap object, so a handler must catch a pointer type such as
// CException*; a handler for a reference would not match.
void AFXAPI AfxThrowUserException() { throw new CUserException; }
void AFXAPI AfxThrowMemoryException() { throw new CMemoryException; }
void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AFXAPI AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AFXAPI AfxThrowResourceException() { throw new CResourceException; }
