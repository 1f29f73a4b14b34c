// Expanding and collapsing a whole subtree.
#pragma once

#include <windows.h>
#include <KrPlatform.h>

class AFX_EXT_CLASS CExapndCloseTree {
public:
    CExapndCloseTree();
    ~CExapndCloseTree();
    CExapndCloseTree& operator=(const CExapndCloseTree&);

    // The selected node and everything below it; S_FALSE when not exactly one node is selected.
    HRESULT CollapseAllSelNode();
    HRESULT ExpandAllSelNode();

private:
    HRESULT ReuseCloseNode(IKrUITreeViewNode* pNode);
    HRESULT ReuseExpandNode(IKrUITreeViewNode* pNode);
    HRESULT SelectNode(IKrUITreeViewNode* pNode);
    HRESULT GetTreeSelNode(IKrUITreeViewNode** ppNode);
    HRESULT Run(const wchar_t* pszMethod, bool bExpand);
};
