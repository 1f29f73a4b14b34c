// The tree sort behaviours: moves, save, delete, sort by property, and the sort manager.
#pragma once

#include <windows.h>
#include <KrPlatform.h>

#include "SorterManager.h"

class AFX_EXT_CLASS CTreeViewSorter {
public:
    CTreeViewSorter();
    ~CTreeViewSorter();
    CTreeViewSorter& operator=(const CTreeViewSorter&);

    // Moves the selected node among its siblings and registers its parent as a by-hand parent.
    static HRESULT MovePrev();
    static HRESULT MoveNext();
    static HRESULT MoveHead();
    static HRESULT MoveTail();
    // Records the orders the open trees show and writes "sort.xml".
    static HRESULT SaveSort();
    // Shows the dialog in which the user deletes by-hand orders; always S_OK.
    static HRESULT DeleteSort();
    // The loaded sort manager (also while "sort.xml" cannot be read), or null.
    static CSorterManager* GetSortManager();
    // Asks the user for the by-property rules of the selected node and orders its subtree by them:
    // S_FALSE when no single node is selected or the user cancelled.
    static HRESULT SortByProp();
    static HRESULT UpdateTreeView(IKrUITreeView* pTreeView, IKrUITreeViewNode* pNode);

    static CSorterManager m_SorterManager;

protected:
    static HRESULT Move(int bDown, int bToEnd);
    static HRESULT GetTreeSelNode(IKrUITreeViewNode** ppNode);
};
