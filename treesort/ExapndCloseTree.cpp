/*
 * Opens or closes the one selected tree node together with its whole subtree, then selects that
 * node again. Both public calls go through Run, where the flag only decides which recursive walk
 * is taken. The two walks run in opposite orders: closing works from the leaves up, opening from
 * the top down. The first failing call ends the walk and its HRESULT goes back up through each
 * level, so nodes already changed stay changed.
 */
#include "ExapndCloseTree.h"

#include <atlbase.h>

#include "TreeSelection.h"
#include "frame/ArrHelper.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"

namespace {
const CFailedLog LogFailed(L"CExapndCloseTree");
}  // namespace

CExapndCloseTree::CExapndCloseTree() {}

CExapndCloseTree::~CExapndCloseTree() {}

// The class has no data members, so there is nothing to copy.
CExapndCloseTree& CExapndCloseTree::operator=(const CExapndCloseTree&) { return *this; }

HRESULT CExapndCloseTree::CollapseAllSelNode() {
    return CBehaviorGuard::Run(L"CExapndCloseTree::CollapseAllSelNode",
                               [&] { return Run(L"CollapseAllSelNode", false); });
}

HRESULT CExapndCloseTree::ExpandAllSelNode() {
    return CBehaviorGuard::Run(L"CExapndCloseTree::ExpandAllSelNode",
                               [&] { return Run(L"ExpandAllSelNode", true); });
}

HRESULT CExapndCloseTree::Run(const wchar_t* pszMethod, bool bExpand) {
    CComPtr<IKrUITreeViewNode> pNode;
    HRESULT hr = GetTreeSelNode(&pNode);
    if (FAILED(hr)) return LogFailed(pszMethod, L"GetTreeSelNode", hr);
    // Without exactly one selected node there is nothing to do; S_FALSE is a success code, so a
    // caller testing FAILED sees no error.
    if (!pNode) return S_FALSE;
    hr = bExpand ? ReuseExpandNode(pNode) : ReuseCloseNode(pNode);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CExapndCloseTree::%s failed at %s<0x%x>\n", pszMethod,
                    bExpand ? L"ReuseExpandNode" : L"ReuseCloseNode", hr);
        return hr;
    }
    hr = SelectNode(pNode);
    if (FAILED(hr)) return LogFailed(pszMethod, L"SelectNode", hr);
    return S_OK;
}

HRESULT CExapndCloseTree::GetTreeSelNode(IKrUITreeViewNode** ppNode) {
    return CTreeSelection::GetTreeSelNode(ppNode, L"CExapndCloseTree::GetTreeSelNode");
}

namespace {

HRESULT ChildrenOf(IKrUITreeViewNode* pNode, std::list<CAdapt<CComPtr<IKrUITreeViewNode>>>& lstChild,
                   const wchar_t* pszMethod) {
    // CComVariant frees what the call put in it on each return path.
    CComVariant children;
    HRESULT hr = pNode->get_child_node(&children);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_child_node", hr);
    hr = CArrHelper::Var2List(children, lstChild);
    if (FAILED(hr)) return LogFailed(pszMethod, L"Var2List", hr);
    return S_OK;
}

HRESULT TreeOf(IKrUITreeViewNode* pNode, CComPtr<IKrUITreeView>& pTreeView, const wchar_t* pszMethod) {
    // pTreeView must come in empty, as CComPtr asserts in debug builds when the address of a
    // filled one is taken.
    HRESULT hr = pNode->get_tree(&pTreeView);
    if (FAILED(hr)) g_log.Print(1, L"---- CExapndCloseTree::%s failed at get_tree<0x%x>\n", pszMethod, hr);
    return hr;
}

}  // namespace

HRESULT CExapndCloseTree::ReuseCloseNode(IKrUITreeViewNode* pNode) {
    CComPtr<IKrUITreeView> pTreeView;
    HRESULT hr = TreeOf(pNode, pTreeView, L"ReuseCloseNode");
    if (FAILED(hr)) return hr;
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstChild;
    hr = ChildrenOf(pNode, lstChild, L"ReuseCloseNode");
    if (FAILED(hr)) return hr;
    // Children go first: for A with child B and grandchild C the order is C, B, A, so a node
    // closes only after everything below it.
    for (auto& child : lstChild) {
        hr = ReuseCloseNode(child.m_T);
        if (FAILED(hr)) return LogFailed(L"ReuseCloseNode", L"ReuseCloseNode", hr);
    }
    hr = pTreeView->expand(pNode, VARIANT_FALSE);
    if (FAILED(hr)) return LogFailed(L"ReuseCloseNode", L"expand", hr);
    return S_OK;
}

HRESULT CExapndCloseTree::ReuseExpandNode(IKrUITreeViewNode* pNode) {
    CComPtr<IKrUITreeView> pTreeView;
    HRESULT hr = TreeOf(pNode, pTreeView, L"ReuseExpandNode");
    if (FAILED(hr)) return hr;
    hr = pTreeView->expand(pNode, VARIANT_TRUE);
    if (FAILED(hr)) return LogFailed(L"ReuseExpandNode", L"expand", hr);
    // Only now: the expansion shows (and reads) the children.
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstChild;
    hr = ChildrenOf(pNode, lstChild, L"ReuseExpandNode");
    if (FAILED(hr)) return hr;
    for (auto& child : lstChild) {
        hr = ReuseExpandNode(child.m_T);
        // Each level adds its own log line, so a failure deep in the tree leaves a chain of lines
        // up to the start node.
        if (FAILED(hr)) return LogFailed(L"ReuseExpandNode", L"ReuseExpandNode", hr);
    }
    return S_OK;
}

HRESULT CExapndCloseTree::SelectNode(IKrUITreeViewNode* pNode) {
    CComPtr<IKrUITreeView> pTreeView;
    HRESULT hr = TreeOf(pNode, pTreeView, L"SelectNode");
    if (FAILED(hr)) return hr;
    return CTreeSelection::SelectNode(pTreeView, pNode, L"CExapndCloseTree::SelectNode");
}
