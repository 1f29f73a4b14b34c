/*
 * Carries out the client's sort commands on the tree shown in the tree bar: moving the selected
 * node among its siblings, sorting by property, saving and deleting sort data. The commands share
 * one static CSorterManager, which is loaded when first needed. A move changes the tree at once
 * and registers the parent with the manager, and SaveSort later has the manager save. The command
 * bodies run inside CBehaviorGuard::Run.
 */
#include "TreeViewSorter.h"

#include <UiObjectAccess.h>
#include <commctrl.h>

#include "DlgDeleteSort.h"
#include "DlgSortByProp.h"
#include "TreeSelection.h"
#include "TreeSort.h"
#include "frame/ArrHelper.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ModalEntry.h"
#include "frame/ObjectCreator.h"

namespace {
const CFailedLog LogFailed(L"CTreeViewSorter");
}  // namespace

// Static, so that commands, dialogs and CTreeSort work on the same sort data; code that uses it
// directly has to check m_bLoaded first.
CSorterManager CTreeViewSorter::m_SorterManager;

CTreeViewSorter::CTreeViewSorter() {}

CTreeViewSorter::~CTreeViewSorter() {}

// Copies nothing; the sort data are static and shared by all objects anyway.
CTreeViewSorter& CTreeViewSorter::operator=(const CTreeViewSorter&) { return *this; }

// The two flags of Move are direction and distance: 0, 0 is one place up, 1, 0 one place down, 0,
// 1 to the top and 1, 1 to the bottom.
HRESULT CTreeViewSorter::MovePrev() {
    return CBehaviorGuard::Run(L"CTreeViewSorter::MovePrev", [] { return Move(0, 0); });
}

HRESULT CTreeViewSorter::MoveNext() {
    return CBehaviorGuard::Run(L"CTreeViewSorter::MoveNext", [] { return Move(1, 0); });
}

HRESULT CTreeViewSorter::MoveHead() {
    return CBehaviorGuard::Run(L"CTreeViewSorter::MoveHead", [] { return Move(0, 1); });
}

HRESULT CTreeViewSorter::MoveTail() {
    return CBehaviorGuard::Run(L"CTreeViewSorter::MoveTail", [] { return Move(1, 1); });
}

HRESULT CTreeViewSorter::GetTreeSelNode(IKrUITreeViewNode** ppNode) {
    return CTreeSelection::GetTreeSelNode(ppNode, L"CTreeViewSorter::GetTreeSelNode");
}

// Finds the sibling after which the selected node has to stand, moves it there and registers its
// parent as sorted by hand. With no single selected node, or with a root node selected, it does
// nothing and returns S_OK.
HRESULT CTreeViewSorter::Move(int bDown, int bToEnd) {
    CComPtr<IKrUITreeViewNode> pNode;
    HRESULT hr = GetTreeSelNode(&pNode);
    if (FAILED(hr)) return LogFailed(L"Move", L"GetTreeSelNode", hr);
    if (!pNode) return S_OK;
    CComPtr<IKrUITreeViewNode> pParent;
    hr = pNode->get_parent_node(&pParent);
    if (FAILED(hr)) return LogFailed(L"Move", L"get_parent_node", hr);
    if (!pParent) return S_OK;
    CComPtr<IKrUITreeView> pTreeView;
    hr = pNode->get_tree(&pTreeView);
    if (FAILED(hr)) return LogFailed(L"Move", L"get_tree", hr);
    IKrUIWndPtr pTreeWnd(pTreeView.p);
    HWND hTree = nullptr;
    hr = pTreeWnd->get_wnd(&hTree);
    if (FAILED(hr)) return LogFailed(L"Move", L"get_wnd", hr);
    LONG_PTR nNodeId = 0;
    hr = pNode->get_node_id(&nNodeId);
    if (FAILED(hr)) return LogFailed(L"Move", L"get_node_id", hr);
    // move_node takes the preceding sibling as a node, so an empty node object is created to carry
    // just the item handle or one of the TVI constants.
    CComPtr<IKrUITreeViewNode> pPosition;
    hr = CObjectCreator::Create(CLSID_KrUITreeViewNode, pPosition);
    if (FAILED(hr)) return LogFailed(L"Move", L"CreatePositionNode", hr);
    pPosition->put_node_id(0);

    auto next = [&](WPARAM nCode, LONG_PTR nItem) {
        return static_cast<LONG_PTR>(SendMessageW(hTree, TVM_GETNEXTITEM, nCode, static_cast<LPARAM>(nItem)));
    };
    // 0 means that the node already stands at the end it should move towards, and no move is made.
    LONG_PTR nPosition = 0;
    if (bDown) {
        LONG_PTR nNext = next(TVGN_NEXT, nNodeId);
        // With siblings A, B, C, moving A down puts it after B; to the end, TVI_LAST puts it after
        // C.
        if (nNext != 0) nPosition = bToEnd ? TVI_LAST : nNext;
    } else {
        LONG_PTR nPrev = next(TVGN_PREVIOUS, nNodeId);
        if (nPrev != 0) {
            if (bToEnd) {
                nPosition = TVI_FIRST;
            } else {
                // Going up one place means standing after the sibling before the previous one.
                // With A, B, C, moving C up puts it after A; moving B up finds nothing before A,
                // so TVI_FIRST is used.
                LONG_PTR nPrevPrev = next(TVGN_PREVIOUS, nPrev);
                nPosition = nPrevPrev != 0 ? nPrevPrev : TVI_FIRST;
            }
        }
    }
    if (nPosition != 0) {
        pPosition->put_node_id(nPosition);
        hr = pTreeView->move_node(pNode, pParent, pPosition);
        if (FAILED(hr)) return LogFailed(L"Move", L"move_node", hr);
    }

    // Reached even if the node did not move, so the parent is registered in that case too. If the
    // sort data cannot be loaded, the move stands without being registered.
    CSorterManager* pManager = GetSortManager();
    if (pManager == nullptr) return S_OK;
    hr = pManager->AddSortItemByHand(pTreeView, pParent);
    if (FAILED(hr)) return LogFailed(L"Move", L"AddSortItemByHand", hr);
    return S_OK;
}

HRESULT CTreeViewSorter::SaveSort() {
    return CBehaviorGuard::Run(L"CTreeViewSorter::SaveSort", []() -> HRESULT {
        CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd();
        CComTreeBar* pTreeBar = pMainWnd != nullptr ? pMainWnd->GetTreeBar() : nullptr;
        if (pTreeBar == nullptr) return S_OK;
        CComTree* pTree = nullptr;
        HRESULT hr = pTreeBar->GetShowTree(pTree);
        if (FAILED(hr)) return LogFailed(L"SaveSort", L"GetShowTree", hr);
        if (pTree == nullptr) return S_OK;
        // Loading comes before saving, so that the manager holds the existing sort data; if it
        // fails, nothing is saved and the command still ends with S_OK.
        if (!m_SorterManager.m_bLoaded && FAILED(m_SorterManager.Load())) return S_OK;
        hr = m_SorterManager.Save();
        if (FAILED(hr)) return LogFailed(L"SaveSort", L"Save", hr);
        return S_OK;
    });
}

// The result of the guarded call is dropped, so the command reports S_OK whatever happened in the
// dialog.
HRESULT CTreeViewSorter::DeleteSort() {
    CBehaviorGuard::Run(L"CTreeViewSorter::DeleteSort", []() -> HRESULT {
        CDlgDeleteSort dlg;
        CModalEntry::DoModalKit(dlg);
        return S_OK;
    });
    return S_OK;
}

// Loads the sort data on first use. The pointer is set only after that succeeded, so callers have
// to expect null; it points to the static manager and must not be deleted.
CSorterManager* CTreeViewSorter::GetSortManager() {
    CSorterManager* pManager = nullptr;
    CBehaviorGuard::Run(L"CTreeViewSorter::GetSortManager", [&]() -> HRESULT {
        if (!m_SorterManager.m_bLoaded && FAILED(m_SorterManager.Load())) return S_OK;
        pManager = &m_SorterManager;
        return S_OK;
    });
    return pManager;
}

HRESULT CTreeViewSorter::UpdateTreeView(IKrUITreeView* pTreeView, IKrUITreeViewNode* pNode) { return S_OK; }

// Lets the user choose the properties for the selected node, then orders its whole subtree.
// S_FALSE means that nothing was sorted, because no single node was selected or the dialog was not
// closed with OK.
HRESULT CTreeViewSorter::SortByProp() {
    return CBehaviorGuard::Run(L"CTreeViewSorter::SortByProp", []() -> HRESULT {
        CComPtr<IKrUITreeViewNode> pNode;
        HRESULT hr = GetTreeSelNode(&pNode);
        if (FAILED(hr)) return LogFailed(L"SortByProp", L"GetTreeSelNode", hr);
        if (!pNode) return S_FALSE;
        {
            // The inner block destroys the dialog before the sort begins.
            CDlgSortByProp dlg;
            dlg.m_pNode = pNode;
            if (dlg.DoModal() != IDOK) return S_FALSE;
        }
        CComPtr<IKrUITreeView> pTreeView;
        hr = pNode->get_tree(&pTreeView);
        if (FAILED(hr)) return LogFailed(L"SortByProp", L"get_tree", hr);
        // Shows the wait cursor until the lambda returns, as every level below the node is sorted.
        CWaitCursor waitCursor;
        CTreeSort sort(pTreeView);
        hr = sort.ExeSort(pNode);
        if (FAILED(hr)) return LogFailed(L"SortByProp", L"ExeSort", hr);
        std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstSelect;
        lstSelect.push_back(CAdapt<CComPtr<IKrUITreeViewNode>>(pNode));
        CComVariant varSelect;
        hr = CArrHelper::List2Var(lstSelect, &varSelect);
        if (FAILED(hr)) return LogFailed(L"SortByProp", L"List2Var", hr);
        hr = pTreeView->select_node(&varSelect, VARIANT_TRUE);
        if (FAILED(hr)) return LogFailed(L"SortByProp", L"select_node", hr);
        // Collapsed and expanded again, the tree shows the children in their new order.
        hr = pTreeView->expand(pNode, VARIANT_FALSE);
        if (FAILED(hr)) return LogFailed(L"SortByProp", L"expand", hr);
        hr = pTreeView->expand(pNode, VARIANT_TRUE);
        if (FAILED(hr)) return LogFailed(L"SortByProp", L"expand", hr);
        return S_OK;
    });
}
