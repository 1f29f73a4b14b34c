// The comparison of one folder of the template store with its local folder: one row per name in
// each list, side by side and sorted by name, with the names that exist on one side only and the
// files whose CRCs differ marked; the toolbar transfers the selected rows or all rows either way
// and compares again. The opener sets both paths before DoModal.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <afxcmn.h>
#include <afxext.h>
#include <BCGCBProInc.h>

#include "ListCtrlBcgEx.h"

class CTemplatePathDiffDlg : public CBCGPDialog {
public:
    CTemplatePathDiffDlg();
    ~CTemplatePathDiffDlg() override;

    INT_PTR DoModal() override;

    // The folder in the template store (as the store knows it: "Template\^QelClient\A\").
    CString m_strServerPath;
    // The local folder, ending with "\".
    CString m_strLocalPath;

    CImageList m_imgList;
    CProgressCtrl m_ctrlProgress;
    CListCtrlBcgEx m_listServer;
    CListCtrlBcgEx m_listLocal;
    CToolBar m_wndToolBar;

    // Set when an upload of this dialog put something into the store: the opener publishes the
    // unit's uploads (raises its version) as it does for its own.
    BOOL m_bUploaded;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnDownloadSelected();
    afx_msg void OnUpdateDownloadSelected(CCmdUI* pCmdUI);
    afx_msg void OnUploadSelected();
    afx_msg void OnUpdateUploadSelected(CCmdUI* pCmdUI);
    afx_msg void OnDownloadAll();
    afx_msg void OnUploadAll();
    afx_msg void OnCompare();
    afx_msg LRESULT OnListScroll(WPARAM wParam, LPARAM lParam);

    void CreateToolBar();
    void InitServerList();
    void InitLocalList();
    void CompareList();
    // The right to change the template store; bAllowed is set only when the check succeeds.
    HRESULT CheckRight(int& bAllowed);

    DECLARE_MESSAGE_MAP()

private:
    // The rows of one list transferred one by one: the selected rows (bAll FALSE) or every row.
    void TransferRows(CListCtrlBcgEx& list, BOOL bUpload, BOOL bAll);
    // Inserts a placeholder opposite a row of the other list and marks it in both lists.
    void InsertPlaceholder(CListCtrlBcgEx& into, CListCtrlBcgEx& other, const CString& strName,
                           DWORD_PTR dwKind);
};
