// BehaviorAccess: what a behaviour reads of its parameter (the window it was started from and what
// that window shows) and the tree helpers that follow a change of the structure below an object.
// Every operation answers an HRESULT and throws nothing.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

class KR_EXPORT CBehaviorParameterHelper {
public:
    CBehaviorParameterHelper(IKrPlmBehaviorParameter* pParam = nullptr);
    virtual ~CBehaviorParameterHelper();

    // The window the behaviour was started from (E_POINTER for an empty helper).
    HRESULT GetCurUIWnd(IKrUIWnd** ppWnd) const;
    // What that window shows; S_OK with null when it shows no object set.
    HRESULT GetCurUIWndObjectSet(IKrOtlObjectSet** ppObjSet) const;

protected:
    CComPtr<IKrPlmBehaviorParameter> m_pParam;
};

class KR_EXPORT CTreeViewHelper {
public:
    // Brings the product-folder information below the object up to date after its structure
    // changed (the placeholder nodes of the open trees read their children again).
    static HRESULT UpdatePrdFolderInfo(IKrOtlObject* pObject);
};

// The document store (CQuarnHelper) is declared with the object model's wrappers.
