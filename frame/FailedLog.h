// The module's failure line, "---- CClass::Method failed at step<0x80004005>", and the
// log-and-return of a failed step. One object per source file names the class:
//     const CFailedLog LogFailed(L"CImpCut");
//     if (FAILED(hr)) return LogFailed(L"ExeCut", L"Begin", hr);
// or the class and the one method whose steps the file logs:
//     const CFailedLog LogFailed(L"CDlgDeleteSort", L"ShowViewSortItem");
//     if (FAILED(hr)) return LogFailed(L"FindWnd", hr);
#pragma once

#include <windows.h>

class CFailedLog {
public:
    constexpr explicit CFailedLog(const wchar_t* pszClass, const wchar_t* pszMethod = nullptr)
        : m_pszClass(pszClass), m_pszMethod(pszMethod) {}

    // Writes the line and answers hr.
    HRESULT operator()(const wchar_t* pszMethod, const wchar_t* pszStep, HRESULT hr) const;
    HRESULT operator()(const wchar_t* pszStep, HRESULT hr) const;

    // The same line for a function named whole ("CClipboardExport::TreePaste").
    static HRESULT Write(const wchar_t* pszFunction, const wchar_t* pszStep, HRESULT hr);

private:
    const wchar_t* m_pszClass;
    const wchar_t* m_pszMethod;
};
