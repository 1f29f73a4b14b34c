#include "EditCtrlBcgEx.h"

#include <StringAid.h>
#include <wchar_io.h>

#include <cstdio>
#include <string>
#include <vector>

BEGIN_MESSAGE_MAP(CEditCtrlBcgEx, CBCGPEditCtrl)
ON_WM_CREATE()
END_MESSAGE_MAP()

CEditCtrlBcgEx::CEditCtrlBcgEx() { m_bKeepTabs = TRUE; }

CEditCtrlBcgEx::~CEditCtrlBcgEx() {}

int CEditCtrlBcgEx::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CBCGPEditCtrl::OnCreate(lpCreateStruct) == -1) return -1;
    UpdateScrollBars();
    return 0;
}

void CEditCtrlBcgEx::UpdateScrollBars() {
    CBCGPEditCtrl::UpdateScrollBars();
    // Long lines are scrolled to with the caret; the bar would only take room.
    ShowScrollBar(SB_HORZ, FALSE);
}

BOOL CEditCtrlBcgEx::LoadFile(const CString& strPath) {
    FILE* pFile = NULL;
    if (_wfopen_s(&pFile, strPath, L"rt") != 0 || !pFile) return FALSE;
    std::string strBytes;
    char buffer[16384];
    size_t nRead = 0;
    while ((nRead = fread(buffer, 1, sizeof(buffer), pFile)) > 0) strBytes.append(buffer, nRead);
    // A read that broke off would show part of the file, and saving would cut the rest away.
    bool bFailed = ferror(pFile) != 0;
    fclose(pFile);
    if (bFailed) return FALSE;
    CString strText = CStringHelper::String2CString(CStringHelper::UTF8ToUnicode(strBytes.c_str()));
    SetWindowText(strText);
    return TRUE;
}

BOOL CEditCtrlBcgEx::SaveFile(const CString& strPath) {
    if (m_strBuffer.IsEmpty()) {
        FILE* pFile = NULL;
        if (_wfopen_s(&pFile, strPath, L"wb") != 0 || !pFile) return FALSE;
        return fclose(pFile) == 0;
    }
    HGLOBAL hBlock = ExportBuffer(m_strBuffer, m_strBuffer.GetLength(), FALSE, TRUE, FALSE);
    if (!hBlock) return FALSE;
    LPCWSTR pszText = static_cast<LPCWSTR>(GlobalLock(hBlock));
    if (!pszText) {
        GlobalFree(hBlock);
        return FALSE;
    }
    int nUnits = 0;
    while (pszText[nUnits] != L'\0') ++nUnits;
    int nBytes = WideCharToMultiByte(CP_UTF8, 0, pszText, nUnits, NULL, 0, NULL, NULL);
    std::vector<char> bytes(static_cast<size_t>(nBytes) + 1, '\0');
    nBytes = WideCharToMultiByte(CP_UTF8, 0, pszText, nUnits, bytes.data(), nBytes, NULL, NULL);
    GlobalUnlock(hBlock);
    GlobalFree(hBlock);
    if (nBytes == 0) return FALSE;

    // The file is opened only when the bytes are ready, so a failed export leaves it as it was.
    FILE* pFile = NULL;
    if (_wfopen_s(&pFile, strPath, L"wb") != 0 || !pFile) return FALSE;
    bool bWritten =
        fwrite(bytes.data(), 1, static_cast<size_t>(nBytes), pFile) == static_cast<size_t>(nBytes);
    if (fclose(pFile) != 0) bWritten = false;
    return bWritten ? TRUE : FALSE;
}
