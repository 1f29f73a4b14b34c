// The prompt of the part attach tool: whether the file's information is to be retrieved, with
// "Apply all" for the remaining files.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <BCGCBProInc.h>

class CDlgAskRetrieve : public CBCGPDialog {
    DECLARE_DYNAMIC(CDlgAskRetrieve)
public:
    CDlgAskRetrieve();
    ~CDlgAskRetrieve() override;

    INT_PTR DoModal() override;

    int m_bApplyAll;
    int m_bRetrieve;
    CString m_strMessage;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnBnClickedYes();
    afx_msg void OnBnClickedNo();

    DECLARE_MESSAGE_MAP()
};
