/*
 * Decides whether a window may receive pasted items. CheckDestWnd is the entry: it asks
 * GetRelatedClass whether the window is tied to a class at all, and if so passes the window's
 * object set to CheckDestObject, which looks at the object and then at the link it hangs on.
 * Refusals travel as failure codes, so a caller tells a quiet refusal from a vanished object by
 * the code and not by the flag.
 */
#include "ClipboardCheck.h"

#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <StringAid.h>
#include <VariantAid.h>

#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {

const CFailedLog LogFailed(L"CClipboardCheck");

// Leaves a record for whatever error display runs next; the caller answers the same code whether
// or not the record could be made.
void PushGoneDestination(IKrOtlObject* pObject, int nLine) {
    CComPtr<IKrErrorCollector> pCollector;
    CComPtr<IKrErrorRecord> pRecord;
    if (FAILED(CObjectCreator::Create(CLSID_KrErrorCollector, pCollector)) ||
        FAILED(CObjectCreator::Create(CLSID_KrErrorRecord, pRecord)))
        return;
    CString strSource;
    strSource.Format(L"ClipboardCheck:%d", nLine);
    // The record takes the object as IDispatch, so that interface is queried first. The results of
    // the calls below are ignored, because the record is only an extra for the user.
    CComQIPtr<IDispatch> pDisp(pObject);
    pRecord->put_code(E_PLM_OBJECT_GONE);
    pRecord->put_source(CComBSTR(strSource));
    pRecord->put_object(pDisp);
    pCollector->add_record(pRecord);
}

}  // namespace

HRESULT CClipboardCheck::CheckDestWnd(IKrUIWnd* pWnd, VARIANT_BOOL& bAccepted) {
    // Cleared before the first test, so each early return leaves the window refused. The flag
    // turns true in two places only: no related class, or an object that passed.
    bAccepted = VARIANT_FALSE;
    if (pWnd == nullptr) return E_POINTER;
    CComPtr<IKrMetaClass> pClass;
    HRESULT hr = GetRelatedClass(pWnd, &pClass);
    if (FAILED(hr)) return LogFailed(L"CheckDestWnd", L"GetRelatedClass", hr);
    // A window without a related class takes everything.
    if (!pClass) {
        bAccepted = VARIANT_TRUE;
        return S_OK;
    }
    CComPtr<IKrOtlObjectSet> pObjSet;
    hr = pWnd->get_obj_set(&pObjSet);
    if (FAILED(hr)) return LogFailed(L"CheckDestWnd", L"get_obj_set", hr);
    // The set is not tested for null here, because CheckDestObject answers E_PLM_NOT_HERE for it.
    hr = CheckDestObject(pObjSet);
    if (FAILED(hr)) return LogFailed(L"CheckDestWnd", L"CheckDestObject", hr);
    bAccepted = VARIANT_TRUE;
    return S_OK;
}

// A null class with S_OK is a valid answer, meaning that the window is tied to no class. Otherwise
// the caller owns the returned reference and must release it.
HRESULT CClipboardCheck::GetRelatedClass(IKrUIWnd* pWnd, IKrMetaClass** ppClass) {
    if (pWnd == nullptr || ppClass == nullptr) return E_POINTER;
    *ppClass = nullptr;
    CComPtr<IKrUIMetaWnd> pMetaWnd;
    HRESULT hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    if (FAILED(hr) || !pMetaWnd) {
        // A window without a meta window counts as an error, unlike a meta window without a class.
        // The code is replaced because hr still holds a success here.
        if (SUCCEEDED(hr)) hr = E_POINTER;
        g_log.Print(1, L"---- CClipboardCheck::GetRelatedClass failed at get_uimeta_wnd<0x%x>\n", hr);
        return hr;
    }
    hr = pMetaWnd->get_related_class(ppClass);
    if (FAILED(hr)) return LogFailed(L"GetRelatedClass", L"get_related_class", hr);
    return S_OK;
}

// The tests build on each other: there must be an object, then a stored one, then one that still
// exists, and only then does its link matter.
HRESULT CClipboardCheck::CheckDestObject(IKrOtlObjectSet* pObjSet) {
    if (pObjSet == nullptr) return E_PLM_NOT_HERE;
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = pObjSet->to_object(&pObject);
    if (FAILED(hr)) return LogFailed(L"CheckDestObject", L"to_object", hr);
    if (!pObject) return E_PLM_NOT_HERE;
    COtlObjectRef objRef;
    hr = objRef.CreateFrom(pObject);
    if (FAILED(hr)) return LogFailed(L"CheckDestObject", L"CreateFrom", hr);
    ULONG nId = 0;
    hr = objRef.GetID(nId);
    if (FAILED(hr)) return LogFailed(L"CheckDestObject", L"GetID", hr);
    CComBSTR bstrClass;
    hr = objRef.GetClassName(bstrClass);
    if (FAILED(hr)) return LogFailed(L"CheckDestObject", L"GetClassName", hr);
    // Unstored objects take nothing, except the product folder that the client shows before saving.
    if (nId == 0) {
        // Returns before is_exist is asked, since an object with ID 0 has not been stored. With ID
        // 0, "FolderOfProduct" is accepted and any other class gets E_PLM_NOT_HERE.
        return CStringHelper::BSTRCompare(bstrClass, L"FolderOfProduct", 0) == 0 ? S_OK : E_PLM_NOT_HERE;
    }
    CComQIPtr<IKrOtlPersistObject> pPersist(pObject);
    if (!pPersist) return E_POINTER;
    VARIANT_BOOL bExist = VARIANT_FALSE;
    hr = pPersist->is_exist(&bExist);
    if (FAILED(hr)) return LogFailed(L"CheckDestObject", L"is_exist", hr);
    // The object has an ID but is no longer stored, for example because it was deleted while the
    // window still showed it. This is the one refusal that leaves an error record.
    if (bExist == VARIANT_FALSE) {
        PushGoneDestination(pObject, __LINE__);
        return E_PLM_OBJECT_GONE;
    }
    CComPtr<IKrOtlLink> pLink;
    hr = pObjSet->to_link(&pLink);
    if (FAILED(hr)) return LogFailed(L"CheckDestObject", L"to_link", hr);
    // Without a link there is no "Reference" to read, so the existing object is enough.
    if (!pLink) return S_OK;
    COtlLinkRef linkRef;
    hr = linkRef.CreateFrom(pLink);
    if (FAILED(hr)) return LogFailed(L"CheckDestObject", L"COtlLinkRef::CreateFrom", hr);
    CComVariant varRef;
    hr = linkRef.GetPropertyValue(L"Reference", varRef);
    // A link class need not have the property, so E_PLM_NO_PROPERTY counts as "not a reference".
    // The value is therefore read below only if hr is a success.
    if (FAILED(hr) && hr != E_PLM_NO_PROPERTY) return LogFailed(L"CheckDestObject", L"GetPropertyValue", hr);
    // Nothing is pasted below a node that is only a reference to its object.
    if (SUCCEEDED(hr) && CVariantHelper::VariantToBool(varRef)) return E_PLM_NOT_HERE;
    // Not hr, which may still hold E_PLM_NO_PROPERTY for an accepted destination.
    return S_OK;
}
