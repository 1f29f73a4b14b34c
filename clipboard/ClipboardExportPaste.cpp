// CClipboardExport: the paste of the platform clipboard onto a tree node or into a document list,
// and what the copy and the reference of the pasted items need.
#include "ClipboardExport.h"

#include <ClipboardAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>

#include "ClipboardCheck.h"
#include "ClipboardDataToolsContent.h"
#include "ImpCopy.h"
#include "ImpReference.h"
#include "frame/ArrHelper.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"
#include "frame/PlatformError.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

namespace {

// Private to this source file through the anonymous namespace. Its result is returned as an
// HRESULT by the methods below, including from inside the lambda of MarkForDocumentList.
const CFailedLog LogFailed(L"CClipboardExport");

// A null answer where the platform promised an object is the caller's E_POINTER.
HRESULT NullIsPointer(HRESULT hr, const void* p) { return SUCCEEDED(hr) && p == nullptr ? E_POINTER : hr; }

// COM promises one fixed pointer per object for IUnknown alone; two other interface pointers to
// the same object may differ. Both sides are therefore queried for IUnknown before they are
// compared. Two null pointers count as the same, one null pointer does not match an object.
bool SameObject(IUnknown* pFirst, IUnknown* pSecond) {
    if (pFirst == pSecond) return true;
    if (pFirst == nullptr || pSecond == nullptr) return false;
    CComPtr<IUnknown> pUnk1, pUnk2;
    pFirst->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pUnk1));
    pSecond->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pUnk2));
    return pUnk1 == pUnk2;
}

// Renames the class on the live object, not on a copy, so whoever calls it for a temporary purpose
// has to set the old name again, as TrialInsert does. An object without IKrOtlIdentifier, or a
// null one, gives E_POINTER.
HRESULT SetObjectClassName(IKrOtlObject* pObject, LPCWSTR pszClass) {
    CComQIPtr<IKrOtlIdentifier> pIdentifier(pObject);
    if (!pIdentifier) return E_POINTER;
    return pIdentifier->set_class_name(CComBSTR(pszClass));
}

}  // namespace

// The lambda keeps the resource switch alive until TreePasteBody has returned, so messages and
// dialogs raised during the paste fall within its lifetime.
HRESULT CClipboardExport::TreePaste(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::TreePaste", [&] {
        CResourceHandleSwitch resourceSwitch;
        return TreePasteBody(pParam);
    });
}

// Built like TreePaste, with the same guard and the same lifetime of the resource switch around
// the body.
HRESULT CClipboardExport::ListPaste(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::ListPaste", [&] {
        CResourceHandleSwitch resourceSwitch;
        return ListPasteBody(pParam);
    });
}

// --- The steps of a paste, shared by the tree and the list.

HRESULT CClipboardExport::GetPasteData(const wchar_t* pszMethod, IKrUIClipboardPtr& pClipboard,
                                       IKrUIClipboardDataPtr& pData) {
    // This overload also fetches the clipboard itself and lets null data through as success; the
    // paste bodies test for null and end quietly. The overload that takes the clipboard first
    // expects it to be present and turns null data into E_INVALIDARG. The two differ in the order
    // of their first two parameters, so check which one a call picks.
    HRESULT hr = CStaticClipBoard::GetUIClipboard(pClipboard);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CStaticClipBoard::GetUIClipboard", hr);
    hr = pClipboard->get_clipboard_data(&pData);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_clipboard_data", hr);
    return S_OK;
}

// Item 0 stands for the whole clipboard in the trial insert. The link that comes with it is read
// because GetFromUIClipboardItem hands out both, and is dropped here.
HRESULT CClipboardExport::GetFirstPasteObject(const wchar_t* pszMethod, IKrUIClipboardDataPtr& pData,
                                              IKrOtlObjectPtr& pFirstObject) {
    IKrUIClipboardItemPtr pFirstItem;
    HRESULT hr = pData->get_item(0, &pFirstItem);
    hr = NullIsPointer(hr, pFirstItem.GetInterfacePtr());
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_item", hr);
    IKrOtlLinkPtr pFirstLink;
    hr = CStaticClipBoard::GetFromUIClipboardItem(pFirstItem, pFirstObject, pFirstLink);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CStaticClipBoard::GetFromUIClipboardItem", hr);
    return S_OK;
}

// The items arrive as an array inside a VARIANT; Var2List turns it into a list of smart pointers.
// Items are added through lstItems, which the callers pass in empty.
HRESULT CClipboardExport::GetPasteItems(const wchar_t* pszMethod, IKrUIClipboardDataPtr& pData,
                                        std::list<CAdapt<CComPtr<IKrUIClipboardItem>>>& lstItems) {
    CComVariant varItems;
    HRESULT hr = pData->get_all_items(&varItems);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_all_items", hr);
    hr = CArrHelper::Var2List(varItems, lstItems);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CArrHelper::Var2List", hr);
    return S_OK;
}

// Asks showAs for each item under which class it is to appear and stores a non-empty answer as a
// property on the item's object. The real class name stays as it is. An empty answer means no
// mark. bMarked turns true with the first marked item and is not set to false here, so the caller
// has to initialise it.
HRESULT CClipboardExport::MarkItemClasses(const wchar_t* pszMethod, IKrUIClipboardDataPtr& pData,
                                          const std::function<HRESULT(BSTR, CComBSTR&)>& showAs,
                                          bool& bMarked) {
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    HRESULT hr = GetPasteItems(pszMethod, pData, lstItems);
    if (FAILED(hr)) return hr;
    for (auto& item : lstItems) {
        IKrOtlObjectPtr pObject;
        IKrOtlLinkPtr pLink;
        hr = CStaticClipBoard::GetFromUIClipboardItem(item.m_T, pObject, pLink);
        if (FAILED(hr)) return LogFailed(pszMethod, L"CStaticClipBoard::GetFromUIClipboardItem", hr);
        COtlObjectRef objRef;
        CComBSTR bstrClass;
        hr = objRef.CreateFrom(pObject);
        if (SUCCEEDED(hr)) hr = objRef.GetClassName(bstrClass);
        if (FAILED(hr)) return LogFailed(pszMethod, L"COtlObjectRef::GetClassName", hr);
        CComBSTR bstrShownAs;
        hr = showAs(bstrClass, bstrShownAs);
        // The failure comes from the callback, which does its own logging, so it is passed on as
        // it is.
        if (FAILED(hr)) return hr;
        if (bstrShownAs.Length() == 0) continue;
        bMarked = true;
        hr = objRef.SetPropertyValue(L"*CLASS_NAME_REPLACE", CComVariant(bstrShownAs));
        if (FAILED(hr)) return LogFailed(pszMethod, L"COtlObjectRef::SetPropertyValue", hr);
    }
    return S_OK;
}

// Finds out which link and role a paste would use by letting the view try an insert of the first
// object and reading the definition of the window that results. A non-null bstrShownAs makes the
// object carry that class name for the length of the trial. The caller supplies the insert, which
// is how tree and list share the steps around it.
HRESULT CClipboardExport::TrialInsert(const wchar_t* pszMethod, IKrOtlObjectPtr& pFirstObject,
                                      BSTR bstrShownAs, const wchar_t* pszTrialStep,
                                      const std::function<HRESULT(IKrUIWndPtr&)>& tryInsert,
                                      IKrMetaLinkPtr& pMetaLink, CComBSTR& bstrRole) {
    const bool bMarked = bstrShownAs != nullptr;
    CComBSTR bstrFirstClass;
    HRESULT hr = S_OK;
    if (bMarked) {
        COtlObjectRef firstRef;
        // The own class name is read before it is replaced, since it is needed to undo the change.
        // If either step fails, the trial does not start.
        hr = firstRef.CreateFrom(pFirstObject);
        if (SUCCEEDED(hr)) hr = firstRef.GetClassName(bstrFirstClass);
        if (SUCCEEDED(hr)) hr = SetObjectClassName(pFirstObject, bstrShownAs);
        if (FAILED(hr)) return LogFailed(pszMethod, L"set_class_name", hr);
    }
    IKrUIWndPtr pTrialWnd;
    hr = tryInsert(pTrialWnd);
    // The first object gets its own class back on every way out of the trial.
    if (bMarked) {
        // The result goes into a variable of its own, so that hr still tells how the trial went. A
        // failed restore is logged and does not change the outcome.
        HRESULT hrBack = SetObjectClassName(pFirstObject, bstrFirstClass);
        if (FAILED(hrBack)) LogFailed(pszMethod, L"set_class_name back", hrBack);
    }
    if (FAILED(hr)) return LogFailed(pszMethod, pszTrialStep, hr);
    // The trial succeeded but produced no window: the view has no place for this object here,
    // which is reported as an ordinary refusal without a log entry.
    if (pTrialWnd == nullptr) return E_PLM_NOT_HERE;
    hr = GetMetaLinkByUIWnd(pTrialWnd, pMetaLink, &bstrRole);
    if (FAILED(hr)) return LogFailed(pszMethod, L"GetMetaLinkByUIWnd", hr);
    return S_OK;
}

// Copy and reference are refused if an item is a revision without its master. A cut, or an action
// of another kind, passes without the items being read.
HRESULT CClipboardExport::CheckNoIsolatedRevision(const wchar_t* pszMethod, IKrUIClipboardPtr& pClipboard,
                                                  LONG nAction) {
    if (nAction != CLIPBOARD_ACTION_COPY && nAction != CLIPBOARD_ACTION_REFERENCE) return S_OK;
    int nIsolated = 0;
    HRESULT hr = IsExistIsolatedRevisionObject(pClipboard, nIsolated);
    if (FAILED(hr)) return LogFailed(pszMethod, L"IsExistIsolatedRevisionObject", hr);
    if (nIsolated == 1) return LogFailed(pszMethod, L"IsExistIsolatedRevisionObject", E_PLM_OBJECT_GONE);
    return S_OK;
}

// The cut items are held in two places, the platform clipboard and the tools content, and both are
// cleared. Call it after the items have moved, since it removes what a second attempt would paste.
HRESULT CClipboardExport::EmptyClipboardAfterCut(const wchar_t* pszMethod, IKrUIClipboardPtr& pClipboard) {
    HRESULT hr = pClipboard->set_clipboard_data(nullptr);
    if (FAILED(hr)) return LogFailed(pszMethod, L"set_clipboard_data", hr);
    CClipboardDataToolsContent toolsContent;
    hr = toolsContent.ClearClipboardDataItem();
    if (FAILED(hr)) return LogFailed(pszMethod, L"ClearClipboardDataItem", hr);
    return S_OK;
}

// --- The tree: onto the first selected node.

HRESULT CClipboardExport::TreePasteBody(IKrPlmBehaviorParameter* pParam) {
    const wchar_t* const kMethod = L"TreePaste";
    IKrUIWndPtr pCurWnd;
    HRESULT hr = GetCurrentWnd(kMethod, pParam, pCurWnd);
    if (FAILED(hr)) return hr;
    IKrUITreeViewPtr pTreeView = pCurWnd;

    IKrUIClipboardPtr pClipboard;
    IKrUIClipboardDataPtr pData;
    hr = GetPasteData(kMethod, pClipboard, pData);
    if (FAILED(hr)) return hr;
    if (pData == nullptr) return S_OK;

    IKrUITreeViewNodePtr pDestNode;
    hr = FindTreePasteDestination(kMethod, pTreeView, pDestNode);
    // Success with a null node means that nothing is selected; hr is then S_OK and the paste ends
    // quietly.
    if (FAILED(hr) || pDestNode == nullptr) return hr;
    IKrUIWndPtr pDestWnd = pDestNode;

    int nHandled = 0;
    // The recycle handling gets the first chance. If it reports 1 the paste is complete, and the
    // normal path below must not run for the same items.
    hr = TreePasteRecycleObject(pClipboard, pTreeView, pDestNode, nHandled);
    if (FAILED(hr)) {
        if (hr == E_PLM_NOT_HERE) return hr;
        return LogFailed(kMethod, L"TreePasteRecycleObject", hr);
    }
    if (nHandled == 1) return S_OK;

    // Runs before the objects of the items are used, so that a vanished source is reported once
    // here instead of failing in a later step.
    hr = CheckClipboardData(pClipboard);
    if (FAILED(hr)) return LogFailed(kMethod, L"CheckClipboardData", hr);

    IKrOtlObjectPtr pDestObject;
    IKrOtlObjectSetPtr pDestSet;
    hr = pDestWnd->get_obj_set(&pDestSet);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_obj_set", hr);
    // A node without an object set leaves pDestObject null. SameObject then answers false for a
    // real clipboard object and the paste goes on.
    if (pDestSet != nullptr) {
        hr = pDestSet->to_object(&pDestObject);
        if (FAILED(hr)) return LogFailed(kMethod, L"to_object", hr);
    }
    IKrOtlObjectPtr pFirstObject;
    hr = GetFirstPasteObject(kMethod, pData, pFirstObject);
    if (FAILED(hr)) return hr;
    // An object cannot be pasted onto itself. The test covers the first item of the clipboard.
    if (SameObject(pFirstObject, pDestObject)) return E_PLM_NOT_HERE;

    bool bMarked = false;
    // The marks have to be set before the trial, because bMarked decides whether the first object
    // is tried under its own class or as "Document".
    hr = MarkForFolderTree(kMethod, pTreeView, pData, bMarked);
    if (FAILED(hr)) return hr;
    IKrMetaLinkPtr pMetaLink;
    CComBSTR bstrRole;
    CComBSTR bstrShownAs(L"Document");
    // The lambda turns the tree node of the trial into the general window pointer that TrialInsert
    // works with, and returns the HRESULT of the insert untouched.
    hr = TrialInsert(
        kMethod, pFirstObject, bMarked ? bstrShownAs.m_str : nullptr, L"try_insert_node_by_object",
        [&](IKrUIWndPtr& pTrialWnd) {
            IKrUITreeViewNodePtr pTrialNode;
            HRESULT hrTrial = pTreeView->try_insert_node_by_object(pDestNode, pFirstObject, &pTrialNode);
            pTrialWnd = pTrialNode;
            return hrTrial;
        },
        pMetaLink, bstrRole);
    if (FAILED(hr)) return hr;

    // The start value -1 stands for no action read yet; the switch in TreePasteAct treats a value
    // it does not list as nothing to do.
    LONG nAction = -1;
    hr = pData->get_operate_type(&nAction);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_operate_type", hr);
    hr = CheckNoIsolatedRevision(kMethod, pClipboard, nAction);
    if (FAILED(hr)) return hr;
    return TreePasteAct(pParam, pDestNode, nAction, pMetaLink, bstrRole, pClipboard, pData);
}

// With several nodes selected the first one is the destination. An empty selection leaves
// pDestNode null and returns S_OK, which TreePasteBody reads as the end of the paste.
HRESULT CClipboardExport::FindTreePasteDestination(const wchar_t* pszMethod, IKrUITreeViewPtr& pTreeView,
                                                   IKrUITreeViewNodePtr& pDestNode) {
    CComVariant varSel;
    HRESULT hr = pTreeView->get_selected_node(&varSel);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_selected_node", hr);
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstNodes;
    hr = CArrHelper::Var2List(varSel, lstNodes);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CArrHelper::Var2List", hr);
    if (lstNodes.empty() || !lstNodes.front().m_T) return S_OK;  // nothing selected: nothing to do
    pDestNode = lstNodes.front().m_T.p;
    IKrUIWndPtr pDestWnd = pDestNode;
    VARIANT_BOOL bAccepted = VARIANT_FALSE;
    CClipboardCheck clipCheck;
    hr = clipCheck.CheckDestWnd(pDestWnd, bAccepted);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CClipboardCheck::CheckDestWnd", hr);
    return S_OK;
}

HRESULT CClipboardExport::MarkForFolderTree(const wchar_t* pszMethod, IKrUITreeViewPtr& pTreeView,
                                            IKrUIClipboardDataPtr& pData, bool& bMarked) {
    // The folder tree shows drawings and process documents as plain documents.
    IKrUIWndPtr pTreeWnd = pTreeView;
    IKrUIMetaWndPtr pTreeMeta;
    HRESULT hr = pTreeWnd->get_uimeta_wnd(&pTreeMeta);
    hr = NullIsPointer(hr, pTreeMeta.GetInterfacePtr());
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_uimeta_wnd", hr);
    IKrMetaElementPtr pTreeElement = pTreeMeta;
    CComBSTR bstrTreeName;
    hr = pTreeElement->get_internal_name(&bstrTreeName);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_internal_name", hr);
    // The tree is recognised by the internal name of its definition. Other trees return here with
    // bMarked untouched, so their items are tried under their own class.
    if (CStringHelper::BSTRCompare(bstrTreeName, L"TreeViewFolderTree", 0) != 0) return S_OK;
    return MarkItemClasses(
        pszMethod, pData,
        [](BSTR bstrClass, CComBSTR& bstrShownAs) {
            // A "drawing" or "CappDocument" item is answered with "Document"; for other classes
            // the answer stays empty and MarkItemClasses leaves the item unmarked.
            if (CStringHelper::BSTRCompare(bstrClass, L"drawing", 0) == 0 ||
                CStringHelper::BSTRCompare(bstrClass, L"CappDocument", 0) == 0)
                bstrShownAs = L"Document";
            return S_OK;
        },
        bMarked);
}

// Copy and reference finish inside their case. A cut leaves the switch and goes on, because it
// also has to empty the clipboard and tidy the moved objects. An action that is not listed ends
// with S_OK and changes nothing.
HRESULT CClipboardExport::TreePasteAct(IKrPlmBehaviorParameter* pParam, IKrUITreeViewNodePtr& pDestNode,
                                       LONG nAction, IKrMetaLinkPtr& pMetaLink, CComBSTR& bstrRole,
                                       IKrUIClipboardPtr& pClipboard, IKrUIClipboardDataPtr& pData) {
    const wchar_t* const kMethod = L"TreePaste";
    HRESULT hr = S_OK;
    switch (nAction) {
        case CLIPBOARD_ACTION_COPY:
            hr = TreeCopyTo(pParam, pMetaLink, bstrRole, pClipboard);
            if (FAILED(hr)) return LogFailed(kMethod, L"TreeCopyTo", hr);
            return S_OK;
        case CLIPBOARD_ACTION_REFERENCE:
            hr = TreeReferenceTo(pParam, pMetaLink, bstrRole, pClipboard);
            if (FAILED(hr)) {
                // The refusal, for example from a link without the reference behaviour, reaches
                // the caller as it is and without a log entry.
                if (hr == E_PLM_NOT_HERE) return hr;
                return LogFailed(kMethod, L"TreeReferenceTo", hr);
            }
            return S_OK;
        case CLIPBOARD_ACTION_CUT:
            break;
        default:
            return S_OK;
    }
    hr = TreeCutTo(pDestNode, pMetaLink, bstrRole, pClipboard);
    if (FAILED(hr)) {
        if (hr == E_PLM_NOT_HERE) return hr;
        return LogFailed(kMethod, L"TreeCutTo", hr);
    }
    // Nothing moved (refused, told, or declined): the clipboard keeps its items.
    if (hr == S_FALSE) return S_OK;
    // Emptied only now that the items have really moved.
    hr = EmptyClipboardAfterCut(kMethod, pClipboard);
    if (FAILED(hr)) return hr;
    // pData holds its own reference, so the data object outlives the emptying of the clipboard and
    // its items can still be walked.
    LONG nCount = 0;
    hr = pData->get_item_count(&nCount);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_item_count", hr);
    for (LONG i = 0; i < nCount; ++i) {
        IKrUIClipboardItemPtr pItem;
        hr = pData->get_item(i, &pItem);
        hr = NullIsPointer(hr, pItem.GetInterfacePtr());
        if (FAILED(hr)) return LogFailed(kMethod, L"get_item", hr);
        IKrOtlObjectPtr pObject;
        IKrOtlLinkPtr pLink;
        hr = CStaticClipBoard::GetFromUIClipboardItem(pItem, pObject, pLink);
        if (FAILED(hr)) return LogFailed(kMethod, L"CStaticClipBoard::GetFromUIClipboardItem", hr);
        COtlObjectRef objRef;
        CComPtr<IKrPropertySet> pInfo;
        hr = objRef.CreateFrom(pObject);
        if (SUCCEEDED(hr)) hr = objRef.GetInfo(&pInfo);
        hr = NullIsPointer(hr, pInfo.p);
        if (FAILED(hr)) return LogFailed(kMethod, L"COtlObjectRef::GetInfo", hr);
        // Removes a property from the moved object. That the object does not have it is the
        // expected case and is not logged. Other failures are logged without ending the loop,
        // since the move itself is already done.
        hr = pInfo->delete_property(CComBSTR(L"*ATTACH_RESULT"));
        if (FAILED(hr) && hr != E_PLM_NO_PROPERTY) LogFailed(kMethod, L"delete_property", hr);
    }
    return S_OK;
}

// --- The list: into the list's object.

HRESULT CClipboardExport::ListPasteBody(IKrPlmBehaviorParameter* pParam) {
    const wchar_t* const kMethod = L"ListPaste";
    IKrUIWndPtr pCurWnd;
    HRESULT hr = GetCurrentWnd(kMethod, pParam, pCurWnd);
    if (FAILED(hr)) return hr;
    IKrUIListViewPtr pListView = pCurWnd;

    VARIANT_BOOL bAccepted = VARIANT_FALSE;
    CClipboardCheck clipCheck;
    hr = clipCheck.CheckDestWnd(pCurWnd, bAccepted);
    if (FAILED(hr)) return LogFailed(kMethod, L"CClipboardCheck::CheckDestWnd", hr);

    IKrUIClipboardPtr pClipboard;
    IKrUIClipboardDataPtr pData;
    hr = GetPasteData(kMethod, pClipboard, pData);
    if (FAILED(hr)) return hr;
    if (pData == nullptr) return S_OK;

    int nHandled = 0;
    hr = ListPasteRecycleObject(pClipboard, pListView, nHandled);
    if (FAILED(hr)) {
        if (hr == E_PLM_NOT_HERE) return hr;
        return LogFailed(kMethod, L"ListPasteRecycleObject", hr);
    }
    if (nHandled == 1) return S_OK;

    hr = CheckClipboardData(pClipboard);
    if (FAILED(hr)) return LogFailed(kMethod, L"CheckClipboardData", hr);

    LONG nAction = -1;
    hr = pData->get_operate_type(&nAction);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_operate_type", hr);
    IKrOtlObjectPtr pFirstObject;
    hr = GetFirstPasteObject(kMethod, pData, pFirstObject);
    if (FAILED(hr)) return hr;

    bool bMarked = false;
    CComBSTR bstrListClass;
    // Marking is limited to the copy: a reference or a cut is tried with the first object under
    // its own class.
    if (nAction == CLIPBOARD_ACTION_COPY) {
        hr = MarkForDocumentList(kMethod, pListView, pData, bstrListClass, bMarked);
        if (FAILED(hr)) return hr;
    }
    IKrMetaLinkPtr pMetaLink;
    CComBSTR bstrRole;
    // bstrListClass can be filled although no item was marked, so bMarked and not the string
    // decides whether a class name is passed to the trial.
    hr = TrialInsert(
        kMethod, pFirstObject, bMarked ? bstrListClass.m_str : nullptr, L"try_insert_item_by_object",
        [&](IKrUIWndPtr& pTrialWnd) {
            IKrUIListViewItemPtr pTrialItem;
            HRESULT hrTrial = pListView->try_insert_item_by_object(0, pFirstObject, &pTrialItem);
            pTrialWnd = pTrialItem;
            return hrTrial;
        },
        pMetaLink, bstrRole);
    if (FAILED(hr)) return hr;

    hr = CheckNoIsolatedRevision(kMethod, pClipboard, nAction);
    if (FAILED(hr)) return hr;
    switch (nAction) {
        case CLIPBOARD_ACTION_COPY:
            hr = ListCopyTo(pParam, pMetaLink, bstrRole, pClipboard);
            if (FAILED(hr)) return LogFailed(kMethod, L"ListCopyTo", hr);
            return S_OK;
        case CLIPBOARD_ACTION_REFERENCE:
            hr = ListReferenceTo(pParam, pMetaLink, bstrRole, pClipboard);
            if (FAILED(hr)) return LogFailed(kMethod, L"ListReferenceTo", hr);
            return S_OK;
        case CLIPBOARD_ACTION_CUT:
            hr = ListCutTo(pParam, pMetaLink, bstrRole, pClipboard);
            if (FAILED(hr)) {
                if (hr == E_PLM_NOT_HERE) return hr;
                return LogFailed(kMethod, L"ListCutTo", hr);
            }
            // Nothing was moved, so the clipboard keeps its items for another attempt.
            if (hr == S_FALSE) return S_OK;
            return EmptyClipboardAfterCut(kMethod, pClipboard);
        default:
            return S_OK;
    }
}

// Marks foreign documents so that they are taken as the class of the list. This needs a list that
// defines exactly one class, and that class has to be a document class; otherwise it returns S_OK
// without a mark.
HRESULT CClipboardExport::MarkForDocumentList(const wchar_t* pszMethod, IKrUIListViewPtr& pListView,
                                              IKrUIClipboardDataPtr& pData, CComBSTR& bstrListClass,
                                              bool& bMarked) {
    // A copy into a list of one document class takes other documents as that class.
    std::list<CComBSTR> lstClass, lstRole;
    HRESULT hr = GetListViewItemClassRoleName(pListView, lstClass, lstRole);
    if (FAILED(hr)) return LogFailed(pszMethod, L"GetListViewItemClassRoleName", hr);
    // With two or more classes there is no single class to convert to, and with none there is
    // nothing to compare with.
    if (lstClass.size() != 1) return S_OK;
    bstrListClass = lstClass.front();
    CMetaClassRef listClass;
    int nIsDoc = 0;
    hr = listClass.Create(bstrListClass);
    if (SUCCEEDED(hr)) hr = IsDocClassRef(listClass, nIsDoc);
    if (FAILED(hr)) return LogFailed(pszMethod, L"IsDocClassRef", hr);
    if (!nIsDoc) return S_OK;
    return MarkItemClasses(
        pszMethod, pData,
        [&](BSTR bstrClass, CComBSTR& bstrShownAs) {
            // An item that already has the class of the list needs no mark. Of the others,
            // documents get the list's class and the rest stay unmarked: in a list of "drawing", a
            // "Document" item is marked "drawing", an item outside the document classes is not.
            if (CStringHelper::BSTRCompare(bstrClass, bstrListClass, 0) == 0) return S_OK;
            CMetaClassRef itemClass;
            int nItemIsDoc = 0;
            HRESULT hrClass = itemClass.Create(bstrClass);
            if (SUCCEEDED(hrClass)) hrClass = IsDocClassRef(itemClass, nItemIsDoc);
            if (FAILED(hrClass)) return LogFailed(pszMethod, L"IsDocClassRef", hrClass);
            if (nItemIsDoc) bstrShownAs = bstrListClass;
            return S_OK;
        },
        bMarked);
}

// Tries to restore the object behind each item and stops at the first that fails. A vanished
// object empties the whole clipboard: if the second of three items is gone, the third is not
// looked at and the first is dropped as well. Null data is success, there is nothing to check.
HRESULT CClipboardExport::CheckClipboardData(IKrUIClipboardPtr& pClipboard) {
    const wchar_t* const kMethod = L"CheckClipboardData";
    IKrUIClipboardDataPtr pData;
    HRESULT hr = pClipboard->get_clipboard_data(&pData);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_clipboard_data", hr);
    if (pData == nullptr) return S_OK;
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    hr = GetPasteItems(kMethod, pData, lstItems);
    if (FAILED(hr)) return hr;
    for (auto& item : lstItems) {
        IKrOtlObjectPtr pObject;
        IKrOtlLinkPtr pLink;
        hr = CStaticClipBoard::GetFromUIClipboardItem(item.m_T, pObject, pLink);
        if (FAILED(hr)) return LogFailed(kMethod, L"CStaticClipBoard::GetFromUIClipboardItem", hr);
        COtlObjectRef objRef;
        HRESULT hrRestore = objRef.CreateFrom(pObject);
        if (SUCCEEDED(hrRestore)) hrRestore = objRef.Restore();
        if (SUCCEEDED(hrRestore)) continue;
        LogFailed(kMethod, L"COtlObjectRef::Restore", hrRestore);
        // Only an item whose object is gone empties the clipboard; a read that failed leaves it.
        if (hrRestore != E_PLM_OBJECT_GONE) return hrRestore;
        // Both holders are cleared before the message appears, so the stale items are gone while
        // the user is still reading it.
        hr = pClipboard->set_clipboard_data(nullptr);
        if (FAILED(hr)) return LogFailed(kMethod, L"set_clipboard_data", hr);
        CClipboardDataToolsContent toolsContent;
        hr = toolsContent.ClearClipboardDataItem();
        if (FAILED(hr)) return LogFailed(kMethod, L"ClearClipboardDataItem", hr);
        CResourceHandleSwitch resourceSwitch;
        QELUIMsgBox(IDS_CLIPBOARD_SOURCE_GONE, MB_ICONERROR | MB_OK, 0);
        // The user has been told, and the code carries that to the caller; it is a failure, so the
        // paste bodies stop and do not go on with an empty clipboard.
        return E_PLM_SHOWN;
    }
    return S_OK;
}

// Goes from the window to its definition, from there to the related class and role, and asks the
// dictionary for the link that belongs to the two. Both results are written after the last step
// that can fail, so on failure the caller's variables keep their values.
HRESULT CClipboardExport::GetMetaLinkByUIWnd(IKrUIWndPtr& pWnd, IKrMetaLinkPtr& pMetaLink, BSTR* pbstrRole) {
    const wchar_t* const kMethod = L"GetMetaLinkByUIWnd";
    if (pWnd == nullptr || pbstrRole == nullptr) return E_POINTER;
    IKrUIMetaWndPtr pMetaWnd;
    HRESULT hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    hr = NullIsPointer(hr, pMetaWnd.GetInterfacePtr());
    if (FAILED(hr)) return LogFailed(kMethod, L"get_uimeta_wnd", hr);
    IKrMetaClassPtr pClass;
    hr = pMetaWnd->get_related_class(&pClass);
    hr = NullIsPointer(hr, pClass.GetInterfacePtr());
    if (FAILED(hr)) return LogFailed(kMethod, L"get_related_class", hr);
    IKrMetaElementPtr pElement = pClass;
    if (pElement == nullptr) return LogFailed(kMethod, L"IKrMetaElement", E_POINTER);
    CComBSTR bstrClass, bstrRole;
    hr = pElement->get_internal_name(&bstrClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_internal_name", hr);
    hr = pMetaWnd->get_related_class_role(&bstrRole);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_related_class_role", hr);
    CMetaDictionaryRef dictionary;
    hr = dictionary.Create();
    if (FAILED(hr)) return LogFailed(kMethod, L"CMetaDictionaryRef::Create", hr);
    CMetaClassRef metaClass;
    hr = metaClass.Create(bstrClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"CMetaClassRef::Create", hr);
    CMetaLinkRef metaLink;
    hr = dictionary.GetLinkByClassAndRole(metaClass, bstrRole, metaLink);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetLinkByClassAndRole", hr);
    pMetaLink = metaLink.GetMetaLink();
    // The caller's old string is freed before it is replaced, so *pbstrRole must hold null or a
    // valid BSTR on entry. SysFreeString accepts null. Ownership of the new string passes to the
    // caller.
    SysFreeString(*pbstrRole);
    *pbstrRole = bstrRole.Detach();
    return S_OK;
}

// Sets nExists to 1 at the first revision whose master cannot be had, else to 0. A null clipboard
// pointer is replaced by the platform's clipboard through a local copy, since the parameter is
// const. Missing clipboard data is an error here, not an empty result.
HRESULT CClipboardExport::IsExistIsolatedRevisionObject(const IKrUIClipboardPtr& pClipboard, int& nExists) {
    const wchar_t* const kMethod = L"IsExistIsolatedRevisionObject";
    nExists = 0;
    IKrUIClipboardPtr pClip = pClipboard;
    HRESULT hr = S_OK;
    if (pClip == nullptr) {
        hr = CStaticClipBoard::GetUIClipboard(pClip);
        if (FAILED(hr)) return LogFailed(kMethod, L"CStaticClipBoard::GetUIClipboard", hr);
    }
    IKrUIClipboardDataPtr pData;
    hr = pClip->get_clipboard_data(&pData);
    hr = NullIsPointer(hr, pData.GetInterfacePtr());
    if (FAILED(hr)) return LogFailed(kMethod, L"get_clipboard_data", hr);
    CComVariant varItems;
    hr = pData->get_all_items(&varItems);
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    if (SUCCEEDED(hr)) hr = CArrHelper::Var2List(varItems, lstItems);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_all_items", hr);
    for (auto& item : lstItems) {
        IKrOtlObjectPtr pObject;
        IKrOtlLinkPtr pLink;
        hr = CStaticClipBoard::GetFromUIClipboardItem(item.m_T, pObject, pLink);
        if (FAILED(hr)) return LogFailed(kMethod, L"CStaticClipBoard::GetFromUIClipboardItem", hr);
        IKrOtlRevisionObjectPtr pRevision = pObject;
        // An object that does not offer the revision interface has no master to lose and is passed
        // over.
        if (pRevision == nullptr) continue;
        IKrOtlObjectPtr pMaster;
        hr = pRevision->get_revision_master(&pMaster);
        // Two failure codes count as an answer and not as an error: the revision has lost its
        // master. The hex literal is unsigned, so the cast gives it the signed type of hr. A
        // success with a null master, tested further down, means the same.
        if (hr == static_cast<HRESULT>(0x83060119) || hr == E_PLM_OBJECT_GONE) {
            nExists = 1;
            return S_OK;
        }
        if (FAILED(hr)) return LogFailed(kMethod, L"get_revision_master", hr);
        if (pMaster == nullptr) {
            nExists = 1;
            return S_OK;
        }
    }
    return S_OK;
}

// Packs the destination and the link into one object set, because the behaviour parameter takes
// its input in that form. The two values travel as named properties of the set's related data, so
// their names have to match those the reader asks for. On success the caller owns the reference in
// *ppInput; on failure it is not written.
HRESULT CClipboardExport::CreateBehaviorParamInputObj(IKrOtlObjectSet* pDestSet, IKrMetaLink* pMetaLink,
                                                      IKrOtlObjectSet** ppInput) {
    const wchar_t* const kMethod = L"CreateBehaviorParamInputObj";
    if (ppInput == nullptr) return E_POINTER;
    CComPtr<IKrPropertySet> pRelated;
    HRESULT hr = CObjectCreator::Create(CLSID_KrPropertySet, pRelated);
    if (FAILED(hr)) return LogFailed(kMethod, L"create property set", hr);
    // The cast settles which CComVariant constructor is taken, so that the value is stored as an
    // IDispatch. The variant holds its own reference.
    CComVariant varDest(static_cast<IDispatch*>(pDestSet));
    hr = pRelated->define_property(CComBSTR(L"KrOtlObjectSet"), &varDest);
    if (FAILED(hr)) return LogFailed(kMethod, L"define_property KrOtlObjectSet", hr);
    CComVariant varLink(static_cast<IDispatch*>(pMetaLink));
    hr = pRelated->define_property(CComBSTR(L"MetaLink"), &varLink);
    if (FAILED(hr)) return LogFailed(kMethod, L"define_property MetaLink", hr);
    CComPtr<IKrOtlObjectSet> pInput;
    hr = CObjectCreator::Create(CLSID_KrOtlObjectSet, pInput);
    if (FAILED(hr)) return LogFailed(kMethod, L"create object set", hr);
    hr = pInput->put_related_data(pRelated);
    if (FAILED(hr)) return LogFailed(kMethod, L"put_related_data", hr);
    *ppInput = pInput.Detach();
    return S_OK;
}

// Looks for an existing link of this kind between two objects. The order matters: pObjectA is
// searched under role A and pObjectB under role B. A successful search without a link leaves bHave
// at VARIANT_FALSE.
HRESULT CClipboardExport::HaveLink(IKrMetaLink* pMetaLink, IKrOtlObjectPtr& pObjectA,
                                   IKrOtlObjectPtr& pObjectB, VARIANT_BOOL& bHave) {
    const wchar_t* const kMethod = L"HaveLink";
    bHave = VARIANT_FALSE;
    CComQIPtr<IKrMetaRelationship> pRelation(pMetaLink);
    if (!pRelation) return LogFailed(kMethod, L"IKrMetaRelationship", E_POINTER);
    CComBSTR bstrRoleA, bstrRoleB;
    HRESULT hr = pRelation->get_roleA(&bstrRoleA);
    if (SUCCEEDED(hr)) hr = pRelation->get_roleB(&bstrRoleB);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_role", hr);
    CComPtr<IKrOtlLinkFactory> pFactory;
    hr = CObjectCreator::Create(CLSID_KrOtlLinkFactory, pFactory);
    if (FAILED(hr)) return LogFailed(kMethod, L"create link factory", hr);
    CComPtr<IKrOtlLink> pLink;
    hr = pFactory->find(pObjectA, bstrRoleA, pObjectB, bstrRoleB, &pLink);
    if (FAILED(hr)) return LogFailed(kMethod, L"find", hr);
    if (pLink) bHave = VARIANT_TRUE;
    return S_OK;
}

// Makes the reference all or nothing: one item that is already linked to the destination refuses
// the paste. With five items of which the third is linked, none is referenced, as the callers run
// this before the reference is carried out. The destination is passed as side A of the link, the
// item as side B.
HRESULT CClipboardExport::CheckNoLinkYet(IKrMetaLinkPtr& pMetaLink, IKrOtlObjectSet* pDestSet,
                                         IKrUIClipboardData* pData, const wchar_t* pszFunction) {
    if (pDestSet == nullptr) return LogFailed(pszFunction, L"get_obj_set", E_POINTER);
    CComVariant varItems;
    HRESULT hr = pData->get_all_items(&varItems);
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    if (SUCCEEDED(hr)) hr = CArrHelper::Var2List(varItems, lstItems);
    if (FAILED(hr)) return LogFailed(pszFunction, L"get_all_items", hr);
    IKrOtlObjectPtr pDestObject;
    hr = pDestSet->to_object(&pDestObject);
    if (FAILED(hr)) return LogFailed(pszFunction, L"to_object", hr);
    for (auto& item : lstItems) {
        IKrOtlObjectPtr pObject;
        IKrOtlLinkPtr pLink;
        hr = CStaticClipBoard::GetFromUIClipboardItem(item.m_T, pObject, pLink);
        if (FAILED(hr)) return LogFailed(pszFunction, L"CStaticClipBoard::GetFromUIClipboardItem", hr);
        VARIANT_BOOL bHave = VARIANT_FALSE;
        hr = HaveLink(pMetaLink, pDestObject, pObject, bHave);
        if (FAILED(hr)) return LogFailed(pszFunction, L"HaveLink", hr);
        // An existing link is an answer about the data and not a failed call, so it is not logged
        // at this point.
        if (bHave != VARIANT_FALSE) return E_PLM_LINK_EXISTS;
    }
    return S_OK;
}

// The tree of the behaviour, its first selected node (the destination) and that node's object set.
// Nothing selected: there is no destination, E_PLM_NOT_HERE.
HRESULT CClipboardExport::GetTreeDestination(IKrPlmBehaviorParameter* pParam, const wchar_t* pszMethod,
                                             IKrUITreeViewPtr& pTreeView, IKrUITreeViewNodePtr& pDestNode,
                                             IKrOtlObjectSetPtr& pDestSet) {
    IKrUIWndPtr pCurWnd;
    HRESULT hr = GetCurrentWnd(pszMethod, pParam, pCurWnd);
    if (FAILED(hr)) return hr;
    // The tree is handed out as well, because the caller needs it to refresh the node afterwards.
    pTreeView = pCurWnd;
    CComVariant varSel;
    hr = pTreeView->get_selected_node(&varSel);
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstNodes;
    if (SUCCEEDED(hr)) hr = CArrHelper::Var2List(varSel, lstNodes);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_selected_node", hr);
    if (lstNodes.empty()) return LogFailed(pszMethod, L"get_selected_node", E_PLM_NOT_HERE);
    // The assignment takes a reference of its own, so the node stays valid after lstNodes is gone.
    pDestNode = lstNodes.front().m_T.p;
    IKrUIWndPtr pDestWnd = pDestNode;
    hr = pDestWnd->get_obj_set(&pDestSet);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_obj_set", hr);
    return S_OK;
}

HRESULT CClipboardExport::GetPasteData(IKrUIClipboardPtr& pClipboard, const wchar_t* pszMethod,
                                       IKrUIClipboardDataPtr& pData) {
    // Used by the copy and reference steps, which get the clipboard from the paste body. That body
    // has already ended on null data, so null here is a broken precondition and gives
    // E_INVALIDARG.
    HRESULT hr = pClipboard->get_clipboard_data(&pData);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_clipboard_data", hr);
    if (pData == nullptr) return E_INVALIDARG;
    return S_OK;
}

// Replaces the current object set of the behaviour parameter by the packed destination and link.
// It has to run before CImpCopy or CImpReference is put to work on the same parameter.
HRESULT CClipboardExport::PutPasteInput(IKrPlmBehaviorParameter* pParam, IKrOtlObjectSet* pDestSet,
                                        IKrMetaLink* pMetaLink, const wchar_t* pszMethod) {
    CComPtr<IKrOtlObjectSet> pInput;
    HRESULT hr = CreateBehaviorParamInputObj(pDestSet, pMetaLink, &pInput);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CreateBehaviorParamInputObj", hr);
    hr = pParam->put_current_object_set(pInput);
    if (FAILED(hr)) return LogFailed(pszMethod, L"put_current_object_set", hr);
    return S_OK;
}

// Copies the clipboard items under the first selected node. The node is looked up again from the
// parameter, not passed in, so the selection must not change between the trial and this call.
HRESULT CClipboardExport::TreeCopyTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                     LPCWSTR pszRole, IKrUIClipboardPtr& pClipboard) {
    const wchar_t* const kMethod = L"TreeCopyTo";
    IKrUIClipboardDataPtr pData;
    HRESULT hr = GetPasteData(pClipboard, kMethod, pData);
    if (FAILED(hr)) return hr;
    IKrUITreeViewPtr pTreeView;
    IKrUITreeViewNodePtr pDestNode;
    IKrOtlObjectSetPtr pDestSet;
    hr = GetTreeDestination(pParam, kMethod, pTreeView, pDestNode, pDestSet);
    if (FAILED(hr)) return hr;
    hr = PutPasteInput(pParam, pDestSet, pMetaLink, kMethod);
    if (FAILED(hr)) return hr;
    CImpCopy impCopy(pParam);
    hr = impCopy.ExeBehaviorCopy(pszRole);
    if (FAILED(hr)) return LogFailed(kMethod, L"ExeBehaviorCopy", hr);
    // The tree is refreshed after the copy has succeeded, so that the node shows its new children.
    hr = pTreeView->refresh(pDestNode, 0);
    if (FAILED(hr)) return LogFailed(kMethod, L"refresh", hr);
    return S_OK;
}

// Differs from the copy in two tests made in advance: the link must have the reference behaviour,
// and no item may be linked to the destination yet. Both come before PutPasteInput, so a refused
// reference leaves the parameter as it was.
HRESULT CClipboardExport::TreeReferenceTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                          LPCWSTR pszRole, IKrUIClipboardPtr& pClipboard) {
    const wchar_t* const kMethod = L"TreeReferenceTo";
    CMetaLinkRef linkRef(pMetaLink);
    BOOL bHasBehavior = FALSE;
    HRESULT hr = linkRef.GetBehavior(L"ReferenceRelationship", bHasBehavior);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetBehavior", hr);
    // The link does not support references: an ordinary refusal, which TreePasteAct passes on
    // without logging it.
    if (!bHasBehavior) return E_PLM_NOT_HERE;
    IKrUIClipboardDataPtr pData;
    hr = GetPasteData(pClipboard, kMethod, pData);
    if (FAILED(hr)) return hr;
    IKrUITreeViewPtr pTreeView;
    IKrUITreeViewNodePtr pDestNode;
    IKrOtlObjectSetPtr pDestSet;
    hr = GetTreeDestination(pParam, kMethod, pTreeView, pDestNode, pDestSet);
    if (FAILED(hr)) return hr;
    hr = CheckNoLinkYet(pMetaLink, pDestSet, pData, kMethod);
    if (FAILED(hr)) return hr;
    hr = PutPasteInput(pParam, pDestSet, pMetaLink, kMethod);
    if (FAILED(hr)) return hr;
    CImpReference impReference(pParam);
    hr = impReference.ExeBehaviorReference(pszRole);
    if (FAILED(hr)) return LogFailed(kMethod, L"ExeBehaviorReference", hr);
    hr = pTreeView->refresh(pDestNode, 0);
    if (FAILED(hr)) return LogFailed(kMethod, L"refresh", hr);
    return S_OK;
}

// The object set of the list the behaviour runs on: what the items are pasted into.
HRESULT CClipboardExport::GetListDestination(IKrPlmBehaviorParameter* pParam, const wchar_t* pszMethod,
                                             IKrOtlObjectSetPtr& pDestSet) {
    IKrUIWndPtr pCurWnd;
    HRESULT hr = pParam->get_current_uiwnd(&pCurWnd);
    // A null window is turned into E_POINTER here, as the next line calls through it.
    hr = NullIsPointer(hr, pCurWnd.GetInterfacePtr());
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_current_uiwnd", hr);
    hr = pCurWnd->get_obj_set(&pDestSet);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_obj_set", hr);
    return S_OK;
}

// The same steps as TreeCopyTo, with the object set of the list as destination and no refresh of
// the view.
HRESULT CClipboardExport::ListCopyTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                     LPCWSTR pszRole, IKrUIClipboardPtr& pClipboard) {
    const wchar_t* const kMethod = L"ListCopyTo";
    IKrUIClipboardDataPtr pData;
    HRESULT hr = GetPasteData(pClipboard, kMethod, pData);
    if (FAILED(hr)) return hr;
    IKrOtlObjectSetPtr pDestSet;
    hr = GetListDestination(pParam, kMethod, pDestSet);
    if (FAILED(hr)) return hr;
    hr = PutPasteInput(pParam, pDestSet, pMetaLink, kMethod);
    if (FAILED(hr)) return hr;
    CImpCopy impCopy(pParam);
    hr = impCopy.ExeBehaviorCopy(pszRole);
    if (FAILED(hr)) return LogFailed(kMethod, L"ExeBehaviorCopy", hr);
    return S_OK;
}

HRESULT CClipboardExport::ListReferenceTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                          LPCWSTR pszRole, IKrUIClipboardPtr& pClipboard) {
    const wchar_t* const kMethod = L"ListReferenceTo";
    IKrUIClipboardDataPtr pData;
    HRESULT hr = GetPasteData(pClipboard, kMethod, pData);
    if (FAILED(hr)) return hr;
    IKrOtlObjectSetPtr pDestSet;
    hr = GetListDestination(pParam, kMethod, pDestSet);
    if (FAILED(hr)) return hr;
    // Tested before the parameter is changed and the reference is made, so that an item already
    // linked stops the whole paste.
    hr = CheckNoLinkYet(pMetaLink, pDestSet, pData, kMethod);
    if (FAILED(hr)) return hr;
    hr = PutPasteInput(pParam, pDestSet, pMetaLink, kMethod);
    if (FAILED(hr)) return hr;
    CImpReference impReference(pParam);
    hr = impReference.ExeBehaviorReference(pszRole);
    if (FAILED(hr)) return LogFailed(kMethod, L"ExeBehaviorReference", hr);
    return S_OK;
}

// Reads which document classes a list can show, and in which role, from the child windows of its
// definition. Class and role are added in pairs, so on success entry n of one list belongs to
// entry n of the other; DocListDropBody relies on that pairing. A class defined for two roles
// appears twice.
HRESULT CClipboardExport::GetListViewItemClassRoleName(IKrUIListView* pListView,
                                                       std::list<CComBSTR>& lstClass,
                                                       std::list<CComBSTR>& lstRole) {
    const wchar_t* const kMethod = L"GetListViewItemClassRoleName";
    CComQIPtr<IKrUIWnd> pWnd(pListView);
    if (!pWnd) return LogFailed(kMethod, L"IKrUIWnd", E_POINTER);
    IKrUIMetaWndPtr pMetaWnd;
    HRESULT hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    hr = NullIsPointer(hr, pMetaWnd.GetInterfacePtr());
    if (FAILED(hr)) return LogFailed(kMethod, L"get_uimeta_wnd", hr);
    CComVariant varChildren;
    hr = pMetaWnd->get_all_child_wnds(&varChildren);
    std::list<CAdapt<CComPtr<IKrUIMetaWnd>>> lstChildren;
    if (SUCCEEDED(hr)) hr = CArrHelper::Var2List(varChildren, lstChildren);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_all_child_wnds", hr);
    for (auto& child : lstChildren) {
        IKrMetaClassPtr pClass;
        hr = child.m_T->get_related_class(&pClass);
        hr = NullIsPointer(hr, pClass.GetInterfacePtr());
        if (FAILED(hr)) return LogFailed(kMethod, L"get_related_class", hr);
        IKrMetaElementPtr pElement = pClass;
        if (pElement == nullptr) return LogFailed(kMethod, L"IKrMetaElement", E_POINTER);
        CComBSTR bstrClass;
        hr = pElement->get_internal_name(&bstrClass);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_internal_name", hr);
        // The class goes in before its role is read, so after a failure the lists can differ in
        // length and must not be used.
        lstClass.push_back(bstrClass);
        CComBSTR bstrRole;
        hr = child.m_T->get_related_class_role(&bstrRole);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_related_class_role", hr);
        // A definition without a role gives the empty role.
        lstRole.push_back(bstrRole ? bstrRole : CComBSTR(L""));
    }
    return S_OK;
}

// Asks the class "Document" whether metaClass is itself or one of its descendants; the receiver is
// the ancestor and the argument the class in question, so swapping them would change the answer.
// nIsDoc is non-zero for a document class.
HRESULT CClipboardExport::IsDocClassRef(CMetaClassRef& metaClass, int& nIsDoc) {
    CMetaClassRef docClass;
    HRESULT hr = docClass.Create(L"Document");
    if (FAILED(hr)) return LogFailed(L"IsDocClassRef", L"CMetaClassRef::Create", hr);
    hr = docClass.IsDescendentOrSelfClass(metaClass, nIsDoc);
    if (FAILED(hr)) return LogFailed(L"IsDocClassRef", L"IsDescendentOrSelfClass", hr);
    return S_OK;
}
