// The wizard page of the report template: the templates of the chosen kind, one checked row.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <afxcmn.h>
#include <BCGCBProInc.h>
#include <BCGPEdit.h>

class CBOMTypeSelTemplatePage : public CBCGPPropertyPage {
    DECLARE_DYNCREATE(CBOMTypeSelTemplatePage)
public:
    CBOMTypeSelTemplatePage();
    ~CBOMTypeSelTemplatePage() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

    CBCGPListCtrl m_listTemplate;
    // The kind the list was last filled for; -1 before the first filling.
    int m_nListedType;
    // The template chosen when the user last left the page with Next.
    CString m_strTemplate;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    HRESULT FillTemplateList(int nType);

    afx_msg void OnNMClickTemplateList(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};
