// Product packing and unpacking: the class filter of the package and the calls of the pack tool.
#include <BehaviorAccess.h>
#include <GraphAccess.h>
#include <FileSystemAid.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <UiObjectAccess.h>
#include <XmlIo.h>
#include <comdef.h>

#include "ToolsExport.h"
#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {

const CFailedLog LogFailed(L"CToolsExport");

// Letter case is ignored, so "PART" counts as listed once "Part" is in the list.
bool IsListed(const std::list<CString>& lst, const CString& str) {
    for (const CString& listed : lst)
        if (CStringHelper::BSTRCompare(listed, str, 1) == 0) return true;
    return false;
}

// The package filter, written through a temporary file beside it so that a failed write leaves the
// earlier filter as it was. A filter that cannot be written stops the pack: the pack tool would
// otherwise read the filter of the product packed before.
HRESULT WritePackageFilter(const std::list<CString>& lstClass) {
    CString strPath;
    HRESULT hr = CSystemPathHelper::GetSystemUserDataPath(strPath);
    if (FAILED(hr)) return LogFailed(L"ProductPackage", L"CSystemPathHelper::GetSystemUserDataPath", hr);
    strPath += L"\\SysCfg\\CommCfg\\PackageFilter.xml";
    // The temporary file lies in the same folder, hence on the same volume, where the move below
    // is a plain rename. MoveFileExW is not given the flag that would let it copy between volumes.
    CString strTemp = strPath + L".tmp";
    try {
        CXmlWriter writer;
        writer.WriteStartDocument();
        writer.WriteStartElement(L"PACKAGE");
        // One UFilterClass element per class under the root PACKAGE: the classes Part and Drawing
        // give two elements, with NAME "Part" and NAME "Drawing". An empty list gives a root
        // without children.
        for (const CString& strClass : lstClass) {
            writer.WriteStartElement(L"UFilterClass");
            writer.WriteAttributeString(L"NAME", strClass);
            writer.WriteEndElement();
        }
        writer.WriteEndDocument();
        CFileHelper::CreateFolder(strPath, 1, 1);
        writer.Save(strTemp);
    } catch (CException* e) {
        // MFC exceptions are caught by pointer and must be deleted by the handler. Whatever the
        // cause was, the caller gets Windows error 5 as an HRESULT, 0x80070005.
        e->Delete();
        DeleteFileW(strTemp);
        return LogFailed(L"ProductPackage", L"CXmlWriter::Save", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    }
    if (!MoveFileExW(strTemp, strPath, MOVEFILE_REPLACE_EXISTING)) {
        // The error code is fetched before DeleteFileW, which can overwrite it.
        HRESULT hrMove = HRESULT_FROM_WIN32(GetLastError());
        DeleteFileW(strTemp);
        // HRESULT_FROM_WIN32(0) is S_OK, so a failed move without an error code is reported as
        // E_FAIL; otherwise the pack would go on with the old filter.
        return LogFailed(L"ProductPackage", L"MoveFileExW", FAILED(hrMove) ? hrMove : E_FAIL);
    }
    return S_OK;
}

}  // namespace

// Walks the graph depth first and adds a node's class before those of the nodes below it. lstClass
// is shared by the whole recursion. No visited nodes are recorded, so the graph must be free of
// cycles, and a node reached by two paths is walked twice.
HRESULT CToolsExport::GetListClass(IKrOtlObjectGraphNode* pNode, std::list<CString>& lstClass) {
    CComPtr<IKrOtlObject> pObject;
    pNode->get_contained_object(&pObject);
    CComBSTR bstrClass;
    COtlObjectRef(pObject).GetClassName(bstrClass);
    CString strClass(bstrClass);
    // Returning here cuts off the whole branch: neither this class nor anything below the node is
    // collected through it. A class below it is still listed if another path leads to it.
    if (CStringHelper::BSTRCompare(strClass, L"FolderofProduct", 1) == 0 ||
        CStringHelper::BSTRCompare(strClass, L"WFProcessInst", 1) == 0)
        return S_OK;
    // A known class is not added again, but the walk goes on below it. A chain Product, Part,
    // Part, Drawing therefore gives Product, Part, Drawing.
    if (!IsListed(lstClass, strClass)) lstClass.push_back(strClass);

    CComVariant varNext;
    pNode->get_next_nodes(&varNext);
    std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>> lstNext;
    CArrHelper::Var2List(varNext, lstNext);  // what could be read is walked
    for (auto& next : lstNext) {
        HRESULT hr = GetListClass(next.m_T, lstClass);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Finds the object of the current window and hands it to the other overload. A missing object set
// or object gives E_FAIL.
HRESULT CToolsExport::ProductPackage(IKrPlmBehaviorParameter* pParam) {
    try {
        CBehaviorParameterHelper param(pParam);
        CComPtr<IKrOtlObjectSet> pObjSet;
        HRESULT hr = param.GetCurUIWndObjectSet(&pObjSet);
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"GetCurUIWndObjectSet", hr);
        if (!pObjSet) return E_FAIL;
        CComPtr<IKrOtlObject> pObject;
        hr = pObjSet->to_object(&pObject);
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"to_object", hr);
        if (!pObject) return E_FAIL;
        return ProductPackage(pObject);
    } catch (const _com_error& e) {
        return LogFailed(L"ProductPackage", L"_com_error", e.Error());
    } catch (...) {
        return LogFailed(L"ProductPackage", L"exception", E_FAIL);
    }
}

// The order is fixed: traverse from the product, collect the classes, write the filter file, then
// pack. The filter reaches the pack tool through the file and not as an argument, so it must be
// complete before pack is called.
HRESULT CToolsExport::ProductPackage(IKrOtlObject* pProduct) {
    try {
        if (pProduct == nullptr) return E_FAIL;
        CComPtr<IKrOtlGraphTraversal> pTraversal;
        HRESULT hr = CObjectCreator::Create(CLSID_KrOtlGraphTraversal, pTraversal);
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"CreateInstance(GraphTraversal)", hr);
        CComPtr<IKrOtlGraphCriteria> pCriteria;
        hr = CObjectCreator::Create(CLSID_KrOtlGraphCriteria, pCriteria);
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"CreateInstance(GraphCriteria)", hr);
        CComPtr<IKrOtlObjectGraphNode> pStart;
        hr = CObjectCreator::Create(CLSID_KrOtlObjectGraphNode, pStart);
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"CreateInstance(ObjectGraphNode)", hr);
        pStart->put_contained_object(pProduct);
        pTraversal->put_start_node(pStart);

        CMetaCompositeLinkTreeRef linkTree;
        linkTree.Create(1);
        std::list<CAdapt<CComPtr<IDispatch>>> lstTreeNode;
        linkTree.GetNodeBy(L"document", 0, lstTreeNode);
        pCriteria->put_link_tree(linkTree.GetLinkTree());
        // Only the first "document" node of the link tree is used; if there is none, the criteria
        // get a null node.
        pCriteria->put_link_tree_node(lstTreeNode.empty() ? nullptr : lstTreeNode.front().m_T.p);

        CComPtr<IKrOtlObjectGraphNode> pRoot;
        hr = pTraversal->traverse(pCriteria, &pRoot);
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"traverse", hr);
        std::list<CString> lstClass;
        // Without a root the list stays empty, and a filter without classes is still written,
        // which replaces the one of the previous pack.
        if (pRoot) {
            hr = GetListClass(pRoot, lstClass);
            if (FAILED(hr)) return LogFailed(L"ProductPackage", L"GetListClass", hr);
        }
        hr = WritePackageFilter(lstClass);
        if (FAILED(hr)) return hr;

        CComPtr<IDispatch> pDispatch;
        hr = pProduct->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch));
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"QueryInterface", hr);
        // The pack tool takes a pointer to a VARIANT, so the product is wrapped as VT_DISPATCH;
        // the variant holds its own reference until the method ends.
        CComVariant varProduct(pDispatch);
        IKrPackToolPtr pPackTool;
        hr = pPackTool.CreateInstance(CLSID_KrPackTool);
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"CreateInstance(PackTool)", hr);
        hr = pPackTool->pack(&varProduct);
        if (FAILED(hr)) return LogFailed(L"ProductPackage", L"pPackTool->pack", hr);
        return S_OK;
    } catch (const _com_error& e) {
        return LogFailed(L"ProductPackage", L"_com_error", e.Error());
    } catch (...) {
        return LogFailed(L"ProductPackage", L"exception", E_FAIL);
    }
}

// Works in two stages with different rules for errors: up to the unpack call every failure is
// returned, after it failures are only logged. Code added after the unpack must keep to this, or
// the caller would take a finished unpack for a failed one.
HRESULT CToolsExport::ProductUnpackage(IKrPlmBehaviorParameter* pParam) {
    try {
        CBehaviorParameterHelper param(pParam);
        CComPtr<IKrOtlObjectSet> pObjSet;
        HRESULT hr = param.GetCurUIWndObjectSet(&pObjSet);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"GetCurUIWndObjectSet", hr);
        if (!pObjSet) return E_FAIL;
        CComPtr<IKrOtlObject> pObject;
        hr = pObjSet->to_object(&pObject);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"to_object", hr);
        if (!pObject) return E_FAIL;

        CComPtr<IKrIDispatchArray> pArray;
        hr = CObjectCreator::Create(CLSID_KrIDispatchArray, pArray);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"CoCreateInstance", hr);
        // The target is passed as an array of two: slot 0 holds the object to unpack under, slot 1
        // the quarn. The slots carry no names, so their order is all that tells the two apart.
        hr = pArray->create_new(2);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"create_new", hr);
        hr = pArray->put_element(0, pObject);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"put_element", hr);
        CComPtr<IKrOtlQuarn> pQuarn;
        hr = CQuarnHelper::GetAvailableQuarn(&pQuarn, 0);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"CQuarnHelper::GetAvailableQuarn", hr);
        hr = pArray->put_element(1, pQuarn);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"put_element", hr);
        CComVariant varTarget;
        hr = pArray->to_variant(&varTarget);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"to_variant", hr);

        IKrPackToolPtr pPackTool;
        hr = pPackTool.CreateInstance(CLSID_KrPackTool);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"CreateInstance(PackTool)", hr);
        hr = pPackTool->unpack(&varTarget);
        if (FAILED(hr)) return LogFailed(L"ProductUnpackage", L"pPackTool->unpack", hr);
    } catch (const _com_error& e) {
        return LogFailed(L"ProductUnpackage", L"_com_error", e.Error());
    } catch (...) {
        return LogFailed(L"ProductUnpackage", L"exception", E_FAIL);
    }

    // The package is in the database now: a view that cannot follow is logged, and the unpack
    // still succeeded.
    try {
        // The object set is fetched anew because the variables of the first stage went out of
        // scope with its try block.
        CBehaviorParameterHelper param(pParam);
        CComPtr<IKrOtlObjectSet> pObjSet;
        CComPtr<IKrOtlObject> pObject;
        HRESULT hr = param.GetCurUIWndObjectSet(&pObjSet);
        if (SUCCEEDED(hr) && pObjSet) hr = pObjSet->to_object(&pObject);
        // Each call runs only if the one before succeeded, so the single test below covers all
        // three.
        if (SUCCEEDED(hr)) hr = CTreeViewHelper::UpdatePrdFolderInfo(pObject);
        if (FAILED(hr)) {
            LogFailed(L"ProductUnpackage", L"CTreeViewHelper::UpdatePrdFolderInfo", hr);
            return S_OK;
        }
        CComPtr<IKrUIWnd> pWnd;
        hr = param.GetCurUIWnd(&pWnd);
        if (FAILED(hr)) {
            LogFailed(L"ProductUnpackage", L"GetCurUIWnd", hr);
            return S_OK;
        }
        // The current window is asked for its tree node interface. A window that is not a tree
        // node leaves pNode null; the next call through it then raises a _com_error, which is
        // caught and logged below.
        IKrUITreeViewNodePtr pNode(pWnd.p);
        IKrUITreeViewPtr pTree;
        hr = pNode->get_tree(&pTree);
        if (FAILED(hr)) {
            LogFailed(L"ProductUnpackage", L"get_tree", hr);
            return S_OK;
        }
        hr = pTree->refresh(pNode, 0);
        if (FAILED(hr)) LogFailed(L"ProductUnpackage", L"refresh", hr);
    } catch (const _com_error& e) {
        LogFailed(L"ProductUnpackage", L"refresh", e.Error());
    } catch (...) {
        LogFailed(L"ProductUnpackage", L"refresh", E_FAIL);
    }
    return S_OK;
}
