/*
 * Turns the clipboard's items into a list of object sets that a following behaviour can read from
 * its input. Each item is asked for its set, the set is copied, and the copy is tagged with the
 * role. The finished list is attached to the current object set in the last step, so a failure on
 * one item leaves the input untouched.
 */
#include "ClipboardBehavior.h"

#include <ClipboardAccess.h>

#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {
const CFailedLog LogFailed(L"CClipboardBehavior");
}  // namespace

HRESULT CClipboardBehavior::PutClipboardDataIntObjSet(LPCWSTR pszRole) {
    if (!m_pParam) return E_POINTER;
    CComPtr<IKrUIClipboard> pClipboard;
    HRESULT hr = CStaticClipBoard::GetUIClipboard(pClipboard);
    if (FAILED(hr)) return LogFailed(L"PutClipboardDataIntObjSet", L"GetUIClipboard", hr);
    CComPtr<IKrUIClipboardData> pData;
    hr = pClipboard->get_clipboard_data(&pData);
    if (FAILED(hr)) return LogFailed(L"PutClipboardDataIntObjSet", L"get_clipboard_data", hr);
    // An empty clipboard is a success, but "*ListObjSet" is then not defined, so a reader has to
    // cope with its absence.
    if (!pData) return S_OK;
    CComVariant varItems;
    hr = pData->get_all_items(&varItems);
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    if (SUCCEEDED(hr)) hr = CArrHelper::Var2List(varItems, lstItems);
    if (FAILED(hr)) return LogFailed(L"PutClipboardDataIntObjSet", L"get_all_items", hr);
    std::list<CAdapt<CComPtr<IKrOtlObjectSet>>> lstSets;
    for (auto& item : lstItems) {
        // The object set is reached through the item's window interface. One item without that
        // interface ends the whole call.
        CComQIPtr<IKrUIWnd> pWnd(item.m_T);
        if (!pWnd) return E_POINTER;
        CComPtr<IKrOtlObjectSet> pSet;
        hr = pWnd->get_obj_set(&pSet);
        if (FAILED(hr) || !pSet) {
            // A success without a set becomes E_POINTER; otherwise the return below would report
            // success with no list attached.
            if (SUCCEEDED(hr)) hr = E_POINTER;
            g_log.Print(
                1, L"---- CClipboardBehavior::PutClipboardDataIntObjSet failed at get_obj_set<0x%x>\n", hr);
            return hr;
        }
        // The role goes on a copy, so the related data of the set that the window shows is not
        // replaced.
        CComPtr<IKrOtlObjectSet> pCopy;
        hr = pSet->copy(&pCopy);
        if (FAILED(hr)) return LogFailed(L"PutClipboardDataIntObjSet", L"copy", hr);
        CComPtr<IKrPropertySet> pRelated;
        hr = CObjectCreator::Create(CLSID_KrPropertySet, pRelated);
        if (SUCCEEDED(hr)) {
            // A null role is stored as an empty string, so the property is defined on each copy.
            CComVariant varRole(pszRole ? pszRole : L"");
            hr = pRelated->define_property(CComBSTR(L"*FirstObjRole"), &varRole);
        }
        if (SUCCEEDED(hr)) hr = pCopy->put_related_data(pRelated);
        if (FAILED(hr)) return LogFailed(L"PutClipboardDataIntObjSet", L"*FirstObjRole", hr);
        lstSets.push_back(pCopy);
    }
    CComVariant varSets;
    hr = CArrHelper::List2Var(lstSets, &varSets);
    if (FAILED(hr)) return LogFailed(L"PutClipboardDataIntObjSet", L"List2Var", hr);
    CComPtr<IKrOtlObjectSet> pInput;
    hr = m_pParam->get_current_object_set(&pInput);
    CComPtr<IKrPropertySet> pInputData;
    // The first failure is carried down to the one log call below. The input set must already have
    // related data: none is created here, and its absence gives E_INVALIDARG.
    if (SUCCEEDED(hr) && !pInput) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = pInput->get_related_data(&pInputData);
    if (SUCCEEDED(hr) && !pInputData) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) hr = pInputData->define_property(CComBSTR(L"*ListObjSet"), &varSets);
    if (FAILED(hr)) return LogFailed(L"PutClipboardDataIntObjSet", L"*ListObjSet", hr);
    return S_OK;
}
