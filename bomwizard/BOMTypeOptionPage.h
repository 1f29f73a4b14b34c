// The wizard page of the output kind: Excel workbook, XML file or WPS workbook.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <BCGCBProInc.h>

class CBOMTypeOptionPage : public CBCGPPropertyPage {
    DECLARE_DYNCREATE(CBOMTypeOptionPage)
public:
    CBOMTypeOptionPage();
    ~CBOMTypeOptionPage() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

    // The index of the checked radio button: 0 Excel, 1 XML, 2 WPS; -1 when none is checked.
    int m_nType;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    // The page's small icon, loaded from its file; the window does not own it.
    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()
};
