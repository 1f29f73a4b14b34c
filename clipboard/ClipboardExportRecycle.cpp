// CClipboardExport: the paste of recycle-bin entries from the clipboard: each is restored under the
// destination in a transaction of its own.
#include "ClipboardExport.h"

#include <ClipboardAccess.h>
#include <GraphAccess.h>
#include <ObjectModelAccess.h>

#include "ClipboardDataToolsContent.h"
#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"

namespace {
const CFailedLog LogFailed(L"CClipboardExport");
}  // namespace

// Passes a null list view, so the shared routine works on pDestNode. A null pTreeView is not taken
// as a tree paste: it falls into the list branch and ends in E_POINTER as soon as a recycle entry
// is met.
HRESULT CClipboardExport::TreePasteRecycleObject(const IKrUIClipboardPtr& pClipboard,
                                                 const IKrUITreeViewPtr& pTreeView,
                                                 const IKrUITreeViewNodePtr& pDestNode, int& nHandled) {
    return PasteRecycleObject(pClipboard, pTreeView, pDestNode, nullptr, nHandled, L"TreePasteRecycleObject");
}

HRESULT CClipboardExport::ListPasteRecycleObject(const IKrUIClipboardPtr& pClipboard,
                                                 const IKrUIListViewPtr& pListView, int& nHandled) {
    return PasteRecycleObject(pClipboard, nullptr, nullptr, pListView, nHandled, L"ListPasteRecycleObject");
}

// Shared body of both pastes. pszMethod serves only to put the public caller's name in the log.
HRESULT CClipboardExport::PasteRecycleObject(const IKrUIClipboardPtr& pClipboard,
                                             const IKrUITreeViewPtr& pTreeView,
                                             const IKrUITreeViewNodePtr& pDestNode,
                                             const IKrUIListViewPtr& pListView, int& nHandled,
                                             const wchar_t* pszMethod) {
    auto logFailed = [pszMethod](const wchar_t* pszStep, HRESULT hr) {
        return LogFailed(pszMethod, pszStep, hr);
    };
    // Cleared before the first check, so a caller that gets an early error also reads 0.
    nHandled = 0;
    if (pClipboard == nullptr) return E_POINTER;
    IKrUIClipboardDataPtr pData;
    HRESULT hr = pClipboard->get_clipboard_data(&pData);
    // A call that succeeds but yields no object is turned into an error here, because pData is
    // dereferenced next.
    if (SUCCEEDED(hr) && pData == nullptr) hr = E_POINTER;
    if (FAILED(hr)) return logFailed(L"get_clipboard_data", hr);
    CComVariant varItems;
    hr = pData->get_all_items(&varItems);
    // CAdapt hides the overloaded address-of operator of CComPtr from the container, hence the m_T
    // on each use below.
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    if (SUCCEEDED(hr)) hr = CArrHelper::Var2List(varItems, lstItems);
    if (FAILED(hr)) return logFailed(L"get_all_items", hr);
    // Starts at 1 and can only drop to 0: one ordinary item among three clears it for the whole
    // call, even if the other two are restored. An empty list leaves it at 1.
    nHandled = 1;
    const bool bTree = pTreeView != nullptr;
    for (auto& item : lstItems) {
        CRecycleHelper recycleHelper;
        int nIsRecycle = 0;
        CComPtr<IKrOtlObject> pEntry, pHeld;
        // Two objects come back: pHeld is what the view is asked to try, while pEntry is the
        // source of the graph and is what gets removed after the attach.
        hr = recycleHelper.IsRecycleObjectInClipboard(item.m_T, nIsRecycle, &pEntry, &pHeld);
        if (FAILED(hr)) return logFailed(L"IsRecycleObjectInClipboard", hr);
        if (!nIsRecycle) {
            nHandled = 0;
            continue;
        }
        // The ordinary paste after this one no longer sees an entry that was restored or declined;
        // one whose restore failed stays on the clipboard.
        auto forget = [&] { pData->remove_item(item.m_T); };

        // The trial item is needed for the meta link and role that the view would give the object
        // at this place; the role then goes into the entry's graph.
        IKrUIWndPtr pTrialWnd;
        if (bTree) {
            IKrUITreeViewNodePtr pTrialNode;
            hr = pTreeView->try_insert_node_by_object(pDestNode, pHeld, &pTrialNode);
            if (FAILED(hr)) return logFailed(L"try_insert_node_by_object", hr);
            // Success without a node means the object does not fit here. This ends the whole
            // paste, not just this entry, and entries already committed stay restored.
            if (pTrialNode == nullptr) return E_PLM_NOT_HERE;
            pTrialWnd = pTrialNode;
        } else {
            if (pListView == nullptr) return E_POINTER;
            IKrUIListViewItemPtr pTrialItem;
            hr = pListView->try_insert_item_by_object(0, pHeld, &pTrialItem);
            if (FAILED(hr)) return logFailed(L"try_insert_item_by_object", hr);
            if (pTrialItem == nullptr) return E_PLM_NOT_HERE;
            pTrialWnd = pTrialItem;
        }
        IKrMetaLinkPtr pMetaLink;
        CComBSTR bstrRole;
        hr = GetMetaLinkByUIWnd(pTrialWnd, pMetaLink, &bstrRole);
        if (FAILED(hr)) return logFailed(L"GetMetaLinkByUIWnd", hr);

        // Both arms are converted to the same window pointer type, since a conditional expression
        // needs a common type.
        IKrUIWndPtr pDestWnd = bTree ? IKrUIWndPtr(pDestNode) : IKrUIWndPtr(pListView);
        if (pDestWnd == nullptr) return E_POINTER;
        IKrOtlObjectSetPtr pDestSet;
        hr = pDestWnd->get_obj_set(&pDestSet);
        if (SUCCEEDED(hr) && pDestSet == nullptr) hr = E_POINTER;
        IKrOtlObjectPtr pDestObject;
        if (SUCCEEDED(hr)) hr = pDestSet->to_object(&pDestObject);
        if (FAILED(hr)) return logFailed(L"to_object", hr);

        CComPtr<IKrOtlObjectGraph> pEntryGraph, pDestGraph;
        CComPtr<IKrOtlObjectGraphNode> pTargetNode;
        CComVariant varParam;
        hr = recycleHelper.CreateGraphFromRecycle(pEntry, pDestObject, bstrRole, &pEntryGraph);
        if (FAILED(hr)) return logFailed(L"CreateGraphFromRecycle", hr);
        hr = recycleHelper.CreateGraphFromObject(pDestObject, &pDestGraph, &pTargetNode);
        if (FAILED(hr)) return logFailed(L"CreateGraphFromObject", hr);
        hr = recycleHelper.CreateGraphParamForRecycle(varParam);
        if (FAILED(hr)) return logFailed(L"CreateGraphParamForRecycle", hr);
        hr = pDestGraph->put_transaction_mode(2);
        if (FAILED(hr)) return logFailed(L"put_transaction_mode", hr);
        // A dry run with the same arguments as attach below, made before a transaction is opened.
        // S_FALSE passes the FAILED test, so it needs its own check and means declined: the entry
        // is dropped and the loop goes on.
        hr = pDestGraph->try_attach(&varParam, pTargetNode, pEntryGraph);
        if (FAILED(hr)) return logFailed(L"try_attach", hr);
        if (hr == S_FALSE) {
            forget();
            continue;
        }

        // Declared inside the loop, so each entry commits separately: if the third fails, the
        // first two remain restored.
        CCslTransactionRef transaction(0, nullptr);
        hr = transaction.Prepare(nullptr);
        if (SUCCEEDED(hr)) hr = transaction.Begin();
        if (FAILED(hr)) return logFailed(L"Begin", hr);
        hr = pDestGraph->attach(&varParam, pTargetNode, pEntryGraph);
        if (FAILED(hr)) return logFailed(L"attach", hr);
        // attach can still decline after try_attach agreed; this path skips both the removal and
        // the commit.
        if (hr == S_FALSE) {
            forget();
            continue;
        }
        CComQIPtr<IKrOtlLifecycleObject> pLifecycle(pEntry);
        if (!pLifecycle) return logFailed(L"IKrOtlLifecycleObject", E_NOINTERFACE);
        // Runs between attach and Commit, so that the restored object and the disappearance of its
        // recycle entry are committed together.
        hr = pLifecycle->remove(0);
        if (FAILED(hr)) return logFailed(L"remove", hr);
        hr = transaction.Commit();
        if (FAILED(hr)) return logFailed(L"Commit", hr);
        forget();
        // pListView cannot be null here, as the list branch above has already returned in that
        // case.
        hr = bTree ? pTreeView->expand(pDestNode, VARIANT_TRUE) : pListView->refresh();
        // The restore stands; a view that cannot show it yet reads it on its next refresh.
        if (FAILED(hr)) logFailed(bTree ? L"expand" : L"refresh", hr);
    }
    // At least one ordinary item was seen, so the clipboard is left filled for the ordinary paste.
    if (nHandled == 0) return S_OK;
    hr = pClipboard->set_clipboard_data(nullptr);
    if (FAILED(hr)) return logFailed(L"set_clipboard_data", hr);
    CClipboardDataToolsContent toolsContent;
    hr = toolsContent.ClearClipboardDataItem();
    if (FAILED(hr)) return logFailed(L"ClearClipboardDataItem", hr);
    return S_OK;
}
