// The dialog in which the user decides how the nodes below one tree node are ordered by property:
// for each class that the tree's definition lets appear below the node, whether its objects are
// ordered, by which property and in which direction. OK records the checked rows as the node's own
// by-property rules and saves the sort store.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxwin.h>
#include <BCGCBProInc.h>
#include <GridExtras.h>
#include <KrPlatform.h>
#include <MetaModelAccess.h>

#include <list>

class CSortItemByProp;

class CDlgSortByProp : public CBCGPDialog {
    DECLARE_DYNAMIC(CDlgSortByProp)
public:
    CDlgSortByProp();
    ~CDlgSortByProp() override;

    INT_PTR DoModal() override;

    // The node whose subtree the rules order; set before the dialog is shown.
    CComPtr<IKrUITreeViewNode> m_pNode;
    // The classes offered, one per grid row, in row order; owned.
    std::list<CMetaClassRef*> m_lstMetaClass;
    CBCGPGridCtrlExTooltip m_wndGrid;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnBnClickedOk();

    HRESULT InsertList();
    HRESULT CheckSortRules(VARIANT_BOOL* pbComplete);
    HRESULT UpdateSortItemByProp(CSortItemByProp* pItem);
    HRESULT GetAllMetaClass();
    HRESULT GetMetaTreeNode(IKrUIMetaWnd* pMetaWnd, IKrUIMetaTreeNode** ppTreeNode);
    HRESULT ResuseGetMetaClass(IKrUIMetaTreeNode* pTreeNode, std::list<CComBSTR>& lstClass);
    HRESULT GetTreeName(BSTR* pName);

    DECLARE_MESSAGE_MAP()

private:
    // The steps of OK after the check; S_FALSE keeps the dialog open without a report.
    HRESULT RecordSortRules();
    HRESULT DeleteOwnSortItem(CSortItemByProp* pItem);
    HRESULT ReplaceOwnSortRules(CSortItemByProp* pItem);
    bool IsRowChecked(int nRow) const;
    CString CellText(int nRow, int nColumn) const;

    // The grid shows every class the definition names (its window exists and the fill went
    // through). Only then can OK tell which rules the user dropped: after a failed fill the rows
    // missing are not the user's choice, so OK is refused.
    BOOL m_bFilled;
};
