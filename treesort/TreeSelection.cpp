/*
 * Reads and sets the selection of a client tree. The platform passes a selection as a variant
 * holding nodes, which CArrHelper converts to and from a list. GetTreeSelNode finds its tree by
 * way of the main window and the tree bar, while SelectNode works on a view the caller already
 * has; neither keeps any state.
 */
#include "TreeSelection.h"

#include <UiObjectAccess.h>

#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"

HRESULT CTreeSelection::GetTreeSelNode(IKrUITreeViewNode** ppNode, const wchar_t* pszCaller) {
    *ppNode = nullptr;
    CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd();
    CComTreeBar* pTreeBar = pMainWnd != nullptr ? pMainWnd->GetTreeBar() : nullptr;
    if (pTreeBar == nullptr) return S_OK;
    CComTree* pTree = nullptr;
    HRESULT hr = pTreeBar->GetShowTree(pTree);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"GetShowTree", hr);
    if (pTree == nullptr) return S_OK;
    CComPtr<IKrUITreeView> pTreeView;
    hr = pTree->GetTreeView(pTreeView);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"GetTreeView", hr);
    if (!pTreeView) return S_OK;
    CComVariant selected;
    hr = pTreeView->get_selected_node(&selected);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"get_selected_node", hr);
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstNode;
    CArrHelper::Var2List(selected, lstNode);
    if (lstNode.size() != 1) return S_OK;
    // QueryInterface adds a reference for the caller, who has to release it; the one held by
    // lstNode goes when this method returns.
    hr = lstNode.front().m_T->QueryInterface(__uuidof(IKrUITreeViewNode), reinterpret_cast<void**>(ppNode));
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"QueryInterface", hr);
    return S_OK;
}

HRESULT CTreeSelection::SelectNode(IKrUITreeView* pTreeView, IKrUITreeViewNode* pNode,
                                   const wchar_t* pszCaller) {
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstNode;
    lstNode.push_back(CAdapt<CComPtr<IKrUITreeViewNode>>(CComPtr<IKrUITreeViewNode>(pNode)));
    CComVariant nodes;
    // select_node expects a variant even for one node, so the node travels as a list of one.
    HRESULT hr = CArrHelper::List2Var(lstNode, &nodes);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"List2Var", hr);
    hr = pTreeView->select_node(&nodes, VARIANT_TRUE);
    if (FAILED(hr)) return CFailedLog::Write(pszCaller, L"select_node", hr);
    return S_OK;
}
