// The package options: the folder of the package and three packing options. The module itself
// does not show it; other modules of the client construct it and read the members after OK.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <BCGCBProInc.h>

class AFX_EXT_CLASS CProductPackageOptionDlg : public CBCGPDialog {
    DECLARE_DYNAMIC(CProductPackageOptionDlg)
public:
    CProductPackageOptionDlg(CWnd* pParent = NULL);
    ~CProductPackageOptionDlg() override;

    INT_PTR DoModal() override;

    BOOL m_bOptionEnabled;  // 0: the three options are shown but cannot be changed
    CString m_strPath;      // the package folder
    BOOL m_bOnlyCurrentRevision;
    BOOL m_bPackObjectState;
    BOOL m_bPackObjectManager;

    // The folder remembered between the dialogs of one process.
    static CString m_strPrevPath;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnBnClickedButtonPackagePath();

    DECLARE_MESSAGE_MAP()
};
