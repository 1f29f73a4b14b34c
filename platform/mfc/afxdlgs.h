// MFC's standard dialogs: property pages and property sheets (also in wizard mode).
#pragma once

#include <vector>

#include <afxwin.h>
#include <commctrl.h>

class CPropertySheet;

// A page of a property sheet, made from its own dialog template. The sheet tells it what happens
// through PSN_ notifications, which call the virtual functions below.
class KR_EXPORT CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0, DWORD dwSize = sizeof(PROPSHEETPAGE));
    explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0,
                           DWORD dwSize = sizeof(PROPSHEETPAGE));
    ~CPropertyPage() override;
    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
    void Construct(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);

    PROPSHEETPAGE m_psp;

    void CancelToClose();
    void SetModified(BOOL bChanged = TRUE);
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

    // Each time the page becomes the current page; FALSE keeps it from becoming it. The default
    // shows the members in the controls again (UpdateData(FALSE)), except the first time.
    virtual BOOL OnSetActive();
    // When the page stops being the current one; the default reads the controls (UpdateData(TRUE))
    // and a failed validation keeps the page.
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnQueryCancel();
    // 0: the next (previous) page, -1: stay, else the template id of the page to go to.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    // FALSE keeps the wizard open on this page.
    virtual BOOL OnWizardFinish();
    // The sheet handles the keyboard of its pages.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The caption of the page (its tab text, or the wizard's title while it is current).
    CString m_strCaption;
    BOOL m_bFirstSetActive;

protected:
    CPropertySheet* GetParentSheet();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    DECLARE_MESSAGE_MAP()
    friend class CPropertySheet;
};

// A property sheet: its pages as tabs with OK, Cancel and Apply, or, in wizard mode, one page at
// a time with Back, Next (or Finish) and Cancel. DoModal returns IDOK, ID_WIZFINISH or IDCANCEL.
class KR_EXPORT CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    ~CPropertySheet() override;
    void Construct(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);

    // Every page's template is looked up when the sheet is shown, along the resource search order;
    // -1 when one is missing.
    virtual INT_PTR DoModal();
    virtual BOOL Create(CWnd* pParentWnd = NULL, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);

    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const;
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage);
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
    CWnd* GetTabControl() const;
    void EnableStackedTabs(BOOL bStacked);

    void SetWizardMode();
    BOOL IsWizard() const;
    // PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH, PSWIZB_DISABLEDFINISH (posted, as MFC does).
    void SetWizardButtons(DWORD dwFlags);
    void SetFinishText(LPCTSTR lpszText);
    void PressButton(int nButton);
    void EndDialog(int nEndID);

    virtual BOOL OnInitDialog();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    PROPSHEETHEADER m_psh;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleSetWizButtons(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandlePressButton(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleSetCurSel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleSetCurSelId(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleGetCurrentPageHwnd(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleUnchanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleCancelToClose(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleSetTitle(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleSetFinishText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleQuerySiblings(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleApply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT HandleGetTabControl(WPARAM wParam, LPARAM lParam);

    CString m_strCaption;
    CWnd* m_pParentWnd;
    BOOL m_bModeless;
    BOOL m_bStacked;

    DECLARE_MESSAGE_MAP()

private:
    struct PageTemplate {
        HINSTANCE instance;
        const void* dialog;  // the KrResDialog found for the page
    };
    BOOL ResolveTemplates();
    BOOL BuildSheet(HWND hWndParent, DWORD dwStyle, DWORD dwExStyle);
    BOOL CreatePage(int nPage);
    BOOL ActivatePage(int nPage, int nDirection);
    LRESULT NotifyPage(CPropertyPage* pPage, UINT nCode);
    void UpdateTitle();
    void ShowWizardButtons(DWORD dwFlags);
    void FinishSheet(int nResult);
    void OnBack();
    void OnNext();
    void OnFinish();
    void OnApplyNow(BOOL bClose);
    void OnCancelSheet();

    std::vector<CPropertyPage*> m_pages;
    std::vector<PageTemplate> m_templates;
    std::vector<CPropertyPage*> m_changed;
    int m_nActive;
    CString m_strFinishText;
};
