// What the sort code reads of a client tree and its nodes: names of windows and trees, and the
// object a node shows. Each failed call is logged in the caller's name and returned.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxstr.h>
#include <KrPlatform.h>

class CSortNodeReader {
public:
    // The internal name of the window's definition (a tree view's: the tree's name).
    static HRESULT GetWndName(IUnknown* pWndObject, CString& strName, const wchar_t* pszCaller);
    // The name of the tree the node belongs to.
    static HRESULT GetNodeTreeName(IKrUITreeViewNode* pNode, CString& strName, const wchar_t* pszCaller);
    // The node's object set (null: none) and its object (null when there is no set or no object).
    static HRESULT GetNodeObject(IKrUITreeViewNode* pNode, CComPtr<IKrOtlObjectSet>& pSet,
                                 CComPtr<IKrOtlObject>& pObject, const wchar_t* pszCaller);
    // The object's id and internal class name.
    static HRESULT GetObjectIdentity(IKrOtlObject* pObject, unsigned& uObjID, CString& strMoniker,
                                     const wchar_t* pszCaller);
};
