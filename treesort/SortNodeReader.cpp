/*
 * Reads names, objects and ids through the client tree's COM interfaces for the sort code. Failed
 * calls come back as an HRESULT, but calling through an empty _com_ptr_t raises _com_error
 * instead, so callers must be ready for both. GetNodeTreeName finds the tree of a node and leaves
 * the naming to GetWndName.
 */
#include "SortNodeReader.h"

#include <ObjectModelAccess.h>
#include <comdef.h>

#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"

HRESULT CSortNodeReader::GetWndName(IUnknown* pWndObject, CString& strName, const wchar_t* pszCaller) {
    // Emptied first, so a failure does not leave an old name behind.
    strName.Empty();
    IKrUIWndPtr pWnd(pWndObject);
    IKrUIMetaWndPtr pMetaWnd;
    HRESULT hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"get_uimeta_wnd", hr);
    IKrMetaElementPtr pElement(pMetaWnd.GetInterfacePtr());
    CComBSTR bstrName;
    hr = pElement->get_internal_name(&bstrName);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"get_internal_name", hr);
    strName = bstrName.m_str;
    return S_OK;
}

HRESULT CSortNodeReader::GetNodeTreeName(IKrUITreeViewNode* pNode, CString& strName,
                                         const wchar_t* pszCaller) {
    // A raw pointer has no null check of its own, so null is raised here as a _com_error, as the
    // smart pointers do.
    if (pNode == nullptr) _com_issue_error(E_POINTER);
    CComPtr<IKrUITreeView> pTreeView;
    HRESULT hr = pNode->get_tree(&pTreeView);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"get_tree", hr);
    return GetWndName(pTreeView, strName, pszCaller);
}

HRESULT CSortNodeReader::GetNodeObject(IKrUITreeViewNode* pNode, CComPtr<IKrOtlObjectSet>& pSet,
                                       CComPtr<IKrOtlObject>& pObject, const wchar_t* pszCaller) {
    // Taking the address of a filled CComPtr asserts in debug builds, and an old object must not
    // survive the early returns below.
    pSet.Release();
    pObject.Release();
    IKrUIWndPtr pWnd(pNode);
    HRESULT hr = pWnd->get_obj_set(&pSet);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"get_obj_set", hr);
    if (!pSet) return S_OK;
    hr = pSet->to_object(&pObject);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"to_object", hr);
    return S_OK;
}

HRESULT CSortNodeReader::GetObjectIdentity(IKrOtlObject* pObject, unsigned& uObjID, CString& strMoniker,
                                           const wchar_t* pszCaller) {
    COtlObjectRef object(pObject);
    ULONG nId = 0;
    HRESULT hr = object.GetID(nId);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"GetID", hr);
    CComBSTR bstrClass;
    hr = object.GetClassName(bstrClass);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"GetClassName", hr);
    // Set only once both calls have succeeded; on failure the caller's values stay as they were.
    uObjID = nId;
    strMoniker = bstrClass.m_str;
    return S_OK;
}
