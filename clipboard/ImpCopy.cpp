/*
 * Copies the clipboard's items by first putting them into the behavior parameter's object set and
 * then handing that parameter to the platform's lifecycle manager. The object keeps one counted
 * reference to the parameter for its whole life.
 */
#include "ImpCopy.h"

#include "ClipboardBehavior.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {
const CFailedLog LogFailed(L"CImpCopy");
}  // namespace

CImpCopy::CImpCopy(IKrPlmBehaviorParameter* pParam) : m_pParam(pParam) {
    if (m_pParam) m_pParam->AddRef();
}

CImpCopy::~CImpCopy() {
    if (m_pParam) m_pParam->Release();
}

CImpCopy::CImpCopy(const CImpCopy& other) : CImpCopy(other.m_pParam) {}

CImpCopy& CImpCopy::operator=(const CImpCopy& other) {
    if (other.m_pParam == m_pParam) return *this;
    // The new parameter is counted before the old one is released. Equal pointers returned
    // earlier, since each side already holds its own reference.
    if (other.m_pParam) other.m_pParam->AddRef();
    if (m_pParam) m_pParam->Release();
    m_pParam = other.m_pParam;
    return *this;
}

// The order matters: the manager gets nothing but the parameter, so the clipboard data must be in
// its object set before copy.
HRESULT CImpCopy::ExeBehaviorCopy(LPCWSTR pszRole) {
    CClipboardBehavior behavior(m_pParam);
    HRESULT hr = behavior.PutClipboardDataIntObjSet(pszRole);
    if (FAILED(hr)) return LogFailed(L"ExeBehaviorCopy", L"PutClipboardDataIntObjSet", hr);
    CComVariant varParam(static_cast<IDispatch*>(m_pParam));
    CComPtr<IKrCslLifecycleMgr> pMgr;
    hr = CObjectCreator::Create(CLSID_KrCslLifecycleMgr, pMgr);
    if (FAILED(hr)) return LogFailed(L"ExeBehaviorCopy", L"create lifecycle manager", hr);
    hr = pMgr->copy(&varParam);
    if (FAILED(hr)) return LogFailed(L"ExeBehaviorCopy", L"copy", hr);
    return S_OK;
}
