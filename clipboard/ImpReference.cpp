/*
 * Prepares the clipboard data through the behaviour parameter, then lets the platform's lifecycle
 * manager reference it inside one transaction, with each failed step logged and returned.
 */
#include "ImpReference.h"

#include <ObjectModelAccess.h>

#include "ClipboardBehavior.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {
const CFailedLog LogFailed(L"CImpReference");
}  // namespace

HRESULT CImpReference::ExeBehaviorReference(LPCWSTR pszRole) {
    CClipboardBehavior behavior(m_pParam);
    HRESULT hr = behavior.PutClipboardDataIntObjSet(pszRole);
    if (FAILED(hr)) return LogFailed(L"ExeBehaviorReference", L"PutClipboardDataIntObjSet", hr);
    // The lifecycle manager receives the parameter itself wrapped in a variant, so the data has to
    // be put in place first. That happens before the transaction opens, and a failure there has
    // nothing to roll back.
    CComVariant varParam(static_cast<IDispatch*>(m_pParam));
    // Released without Commit on any failure below, which ends it uncommitted.
    CCslTransactionRef transaction(0, nullptr);
    hr = transaction.Prepare(nullptr);
    if (SUCCEEDED(hr)) hr = transaction.Begin();
    if (FAILED(hr)) return LogFailed(L"ExeBehaviorReference", L"Begin", hr);
    CComPtr<IKrCslLifecycleMgr> pMgr;
    hr = CObjectCreator::Create(CLSID_KrCslLifecycleMgr, pMgr);
    if (FAILED(hr)) return LogFailed(L"ExeBehaviorReference", L"create lifecycle manager", hr);
    hr = pMgr->reference(&varParam);
    if (FAILED(hr)) return LogFailed(L"ExeBehaviorReference", L"reference", hr);
    hr = transaction.Commit();
    if (FAILED(hr)) return LogFailed(L"ExeBehaviorReference", L"Commit", hr);
    return S_OK;
}
