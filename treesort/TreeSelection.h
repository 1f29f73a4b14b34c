// The one node selected in the tree that the client's tree bar shows: null (with S_OK) when no
// tree is shown or not exactly one node is selected. Failures are logged in the caller's name.
#pragma once

#include <windows.h>
#include <KrPlatform.h>

class CTreeSelection {
public:
    static HRESULT GetTreeSelNode(IKrUITreeViewNode** ppNode, const wchar_t* pszCaller);
    // Makes the node alone the tree's selection.
    static HRESULT SelectNode(IKrUITreeView* pTreeView, IKrUITreeViewNode* pNode, const wchar_t* pszCaller);
};
