// Orders the children of a node, and of every node below it, by the sort manager's compare.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <KrPlatform.h>

class CTreeSort {
public:
    explicit CTreeSort(IKrUITreeView* pTreeView);
    ~CTreeSort();

    HRESULT ExeSort(IKrUITreeViewNode* pNode);

private:
    CComPtr<IKrUITreeView> m_pTreeView;
};
