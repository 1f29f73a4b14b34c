// The dialog in which the user removes by-hand orders: it offers the trees the sort manager holds
// data for, lists the parent nodes of the chosen tree that have a by-hand order, deletes the
// ticked ones or all sort data (both write "sort.xml" at once), and has the tree bar locate the
// object of the selected row.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <afxcmn.h>
#include <BCGCBProInc.h>

#include <list>

class CSortItemByHand;

class CDlgDeleteSort : public CBCGPDialog {
    DECLARE_DYNAMIC(CDlgDeleteSort)
public:
    CDlgDeleteSort();
    ~CDlgDeleteSort() override;

    INT_PTR DoModal() override;

    // The internal names of the trees, one per combo entry in entry order (the entry's item data
    // points to its name); owned.
    std::list<CString*> m_lstViewName;
    // The rows that cannot be located: objects that no longer exist and parents without object.
    std::list<int> m_lstUnlocatableRow;
    CComboBox m_cmbView;
    // One row per by-hand parent; a row's item data is its CSortItemByHand (the manager's).
    CListCtrl m_listParent;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    HRESULT InitViewCombo();
    HRESULT ShowViewSortItem();

    afx_msg void OnBnClickedDeleteAll();
    afx_msg void OnBnClickedLocate();
    afx_msg void OnBnClickedDelete();
    afx_msg void OnCbnSelchangeView();

    DECLARE_MESSAGE_MAP()

private:
    // The sort manager, loaded when it is not; a failure code when it cannot be had.
    HRESULT TakeSortManager();
    // The internal name of the tree chosen in the combo box; FALSE when none is chosen.
    BOOL GetChosenView(CString& strView) const;
    HRESULT AddObjectRow(CSortItemByHand* pItem);
    HRESULT AddWindowRow(const CString& strView, CSortItemByHand* pItem);
    HRESULT LocateRowObject(CSortItemByHand* pItem);
    // Removes the rows (ascending numbers) and keeps m_lstUnlocatableRow in step.
    void RemoveRows(const std::list<int>& lstRows);

    // The rows point into the manager's items. A manager whose file cannot be read stays "not
    // loaded" and every user of it would read the file again, replacing the items the rows point
    // to; so while the dialog is open it holds such a manager as loaded, and lets go on closing.
    BOOL m_bHoldsManager;
};
