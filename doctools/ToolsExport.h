// Lot input of documents, product packing and the part-copy callback.
#pragma once

#include <windows.h>

#include <atlbase.h>
#include <KrPlatform.h>
#include <afxstr.h>

#include <list>
#include <comdef.h>

class AFX_EXT_CLASS CToolsExport {
public:
    // Lot input of CAD drawings, process-planning documents and 3D documents into the product of
    // the current object set, after the rights checks.
    static HRESULT ShowCADLotInput(IKrPlmBehaviorParameter* pParam);
    static HRESULT ShowCappLotInput(IKrPlmBehaviorParameter* pParam);
    static HRESULT Show3DLotInput(IKrPlmBehaviorParameter* pParam);

private:
    // The first selected node of the product tree (empty when there is none), and its object.
    static HRESULT GetPrdTreeSelNode(IKrUITreeViewNodePtr& pNode);
    static HRESULT GetPrdTreeSelObj(IKrOtlObject** ppObject);

public:
    // Kept for the client's module interface; it has nothing to release.
    static void Close();

    // Times of copies; nothing fills or reads it.
    static std::list<double> m_lstCopyDate;

    // Part copy: called by the platform's copy for each copied part with "*COPYOBJ" and "*COPYLINK";
    // hands back "*COPYOBJ" and "*COPYLink" and gives a part that is not a standard part its new
    // identity number.
    static HRESULT PartCopy(VARIANT* pInput, VARIANT* pOutput);

    // Packing: the product of the current window (or the product given) with what is reachable from
    // it, into a package; unpacking a package under the current object.
    static HRESULT ProductPackage(IKrPlmBehaviorParameter* pParam);
    static HRESULT ProductPackage(IKrOtlObject* pProduct);
    static HRESULT ProductUnpackage(IKrPlmBehaviorParameter* pParam);

private:
    static HRESULT SetCopyObjLinkToResult(IKrOtlObject* pObject, IKrOtlLink* pLink, VARIANT* pOutput);
    static HRESULT CreateDispatchArrayVal(IKrIDispatchArray* pArray, int nIndex, wchar_t* pszName,
                                          VARIANT* pValue);
    static HRESULT SetMatchResult(IKrOtlObject* pObject, IKrOtlLink* pLink, IKrStringArray* pUniqueIndexes,
                                  VARIANT* pOutput);
    // The class names met below the traversal node, each once (letter case ignored).
    static HRESULT GetListClass(IKrOtlObjectGraphNode* pNode, std::list<CString>& lstClass);
};
