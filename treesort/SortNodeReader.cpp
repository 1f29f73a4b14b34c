#include "SortNodeReader.h"

#include <ObjectModelAccess.h>
#include <comdef.h>

#include "frame/KrToolsDll.h"

HRESULT CSortNodeReader::GetWndName(IUnknown* pWndObject, CString& strName, const wchar_t* pszCaller) {
    strName.Empty();
    IKrUIWndPtr pWnd(pWndObject);
    IKrUIMetaWndPtr pMetaWnd;
    HRESULT hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at get_uimeta_wnd<0x%x>\n", pszCaller, hr);
        return hr;
    }
    IKrMetaElementPtr pElement(pMetaWnd.GetInterfacePtr());
    CComBSTR bstrName;
    hr = pElement->get_internal_name(&bstrName);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at get_internal_name<0x%x>\n", pszCaller, hr);
        return hr;
    }
    strName = bstrName.m_str;
    return S_OK;
}

HRESULT CSortNodeReader::GetNodeTreeName(IKrUITreeViewNode* pNode, CString& strName,
                                         const wchar_t* pszCaller) {
    if (pNode == nullptr) _com_issue_error(E_POINTER);
    CComPtr<IKrUITreeView> pTreeView;
    HRESULT hr = pNode->get_tree(&pTreeView);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at get_tree<0x%x>\n", pszCaller, hr);
        return hr;
    }
    return GetWndName(pTreeView, strName, pszCaller);
}

HRESULT CSortNodeReader::GetNodeObject(IKrUITreeViewNode* pNode, CComPtr<IKrOtlObjectSet>& pSet,
                                       CComPtr<IKrOtlObject>& pObject, const wchar_t* pszCaller) {
    pSet.Release();
    pObject.Release();
    IKrUIWndPtr pWnd(pNode);
    HRESULT hr = pWnd->get_obj_set(&pSet);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at get_obj_set<0x%x>\n", pszCaller, hr);
        return hr;
    }
    if (!pSet) return S_OK;
    hr = pSet->to_object(&pObject);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at to_object<0x%x>\n", pszCaller, hr);
        return hr;
    }
    return S_OK;
}

HRESULT CSortNodeReader::GetObjectIdentity(IKrOtlObject* pObject, unsigned& uObjID, CString& strMoniker,
                                           const wchar_t* pszCaller) {
    COtlObjectRef object(pObject);
    ULONG nId = 0;
    HRESULT hr = object.GetID(nId);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at GetID<0x%x>\n", pszCaller, hr);
        return hr;
    }
    CComBSTR bstrClass;
    hr = object.GetClassName(bstrClass);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at GetClassName<0x%x>\n", pszCaller, hr);
        return hr;
    }
    uObjID = nId;
    strMoniker = bstrClass.m_str;
    return S_OK;
}
