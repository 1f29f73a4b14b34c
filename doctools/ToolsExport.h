// Lot input of documents, product packing and the part-copy callback.
#pragma once

#include <windows.h>

#include <list>
#include <comdef.h>
#include <KrPlatform.h>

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
};
