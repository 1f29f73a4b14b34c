// CXmlException: how XmlIo reports every failure.
#include <XmlIo.h>
#include <afxwin.h>

#include <algorithm>
#include <cwchar>

#include "host/libs/XmlDocument.h"
#include "host/win/kernel/Utf.h"

// Carries a failure message as an MFC exception and holds the text conversions that the XML
// classes share. KrThrowXml throws a pointer to a new exception, in the MFC manner, so whoever
// catches it has to delete it.
IMPLEMENT_DYNAMIC(CXmlException, CException)

CXmlException::CXmlException(LPCWSTR pszMessage) : m_strMessage(pszMessage) {}
CXmlException::~CXmlException() = default;

BOOL CXmlException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0) return FALSE;
    // One place is kept for the terminator: with nMaxError 5, "abcdef" is cut to "abcd".
    size_t n = std::min<size_t>(static_cast<size_t>(m_strMessage.GetLength()), nMaxError - 1);
    std::wmemcpy(lpszError, m_strMessage.GetString(), n);
    lpszError[n] = L'\0';
    return TRUE;
}

void KrThrowXml(const std::wstring& message) { throw new CXmlException(message.c_str()); }

CString KrXmlText(std::string_view utf8) {
    std::wstring text = KrFromUtf8(utf8);
    return CString(text.data(), static_cast<int>(text.size()));
}

std::string KrXmlUtf8(LPCWSTR text) { return text ? KrToUtf8(text) : std::string(); }

// The whole text, however long the path in it is.
int CXmlException::ReportError(UINT nType, UINT nMessageID) {
    // Without a message the base class takes over and can use nMessageID, which is otherwise
    // ignored.
    if (m_strMessage.IsEmpty()) return CException::ReportError(nType, nMessageID);
    return AfxMessageBox(m_strMessage, nType, 0);
}
