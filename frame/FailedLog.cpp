/*
 * Each form writes one log line and hands hr back unchanged, so a caller can log and return in one
 * expression.
 */
#include "FailedLog.h"

#include "KrToolsDll.h"

HRESULT CFailedLog::operator()(const wchar_t* pszMethod, const wchar_t* pszStep, HRESULT hr) const {
    g_log.Print(1, L"---- %s::%s failed at %s<0x%x>\n", m_pszClass, pszMethod, pszStep, hr);
    return hr;
}

HRESULT CFailedLog::operator()(const wchar_t* pszStep, HRESULT hr) const {
    // With no method name set, an empty string stands in, since %s needs a readable pointer.
    return (*this)(m_pszMethod != nullptr ? m_pszMethod : L"", pszStep, hr);
}

HRESULT CFailedLog::Write(const wchar_t* pszFunction, const wchar_t* pszStep, HRESULT hr) {
    g_log.Print(1, L"---- %s failed at %s<0x%x>\n", pszFunction, pszStep, hr);
    return hr;
}
