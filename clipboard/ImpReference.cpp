#include "ImpReference.h"

#include <ObjectModelAccess.h>

#include "ClipboardBehavior.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

HRESULT CImpReference::ExeBehaviorReference(LPCWSTR pszRole) {
    CClipboardBehavior behavior(m_pParam);
    HRESULT hr = behavior.PutClipboardDataIntObjSet(pszRole);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CImpReference::ExeBehaviorReference failed at PutClipboardDataIntObjSet<0x%x>\n", hr);
        return hr;
    }
    CComVariant varParam(static_cast<IDispatch*>(m_pParam));
    // Released without Commit on any failure below, which ends it uncommitted.
    CCslTransactionRef transaction(0, nullptr);
    hr = transaction.Prepare(nullptr);
    if (SUCCEEDED(hr)) hr = transaction.Begin();
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CImpReference::ExeBehaviorReference failed at Begin<0x%x>\n", hr);
        return hr;
    }
    CComPtr<IKrCslLifecycleMgr> pMgr;
    hr = CObjectCreator::Create(CLSID_KrCslLifecycleMgr, pMgr);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CImpReference::ExeBehaviorReference failed at create lifecycle manager<0x%x>\n",
                    hr);
        return hr;
    }
    hr = pMgr->reference(&varParam);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CImpReference::ExeBehaviorReference failed at reference<0x%x>\n", hr);
        return hr;
    }
    hr = transaction.Commit();
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CImpReference::ExeBehaviorReference failed at Commit<0x%x>\n", hr);
        return hr;
    }
    return S_OK;
}
