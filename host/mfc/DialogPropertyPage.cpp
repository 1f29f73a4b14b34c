// CPropertyPage: a page of a property sheet, told what happens through the sheet's notifications.
#include <afxdlgs.h>

// Turns the sheet's WM_NOTIFY codes into calls of the page's methods and their answers into the
// values the sheet tests. Data moves with UpdateData: into the members when the page is left, back
// to the controls when it is shown again. The other way round, the page sends PSM_ messages to its
// parent window, which has to be the sheet. The page closes nothing itself, and its window is made
// by the sheet from the template stored here.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage() : m_psp{}, m_bFirstSetActive(TRUE) { m_psp.dwSize = sizeof(m_psp); }

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption, DWORD dwSize)
    : m_psp{}, m_bFirstSetActive(TRUE) {
    m_psp.dwSize = dwSize;
    Construct(nIDTemplate, nIDCaption);
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption, DWORD dwSize)
    : m_psp{}, m_bFirstSetActive(TRUE) {
    m_psp.dwSize = dwSize;
    Construct(lpszTemplateName, nIDCaption);
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
    Construct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption) {
    m_lpszTemplateName = lpszTemplateName;
    // Only a template given by number yields a help id; a name leaves m_nIDHelp as it was.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    m_psp.pszTemplate = lpszTemplateName;
    m_psp.hInstance = AfxGetResourceHandle();
    if (nIDCaption && m_strCaption.LoadString(nIDCaption)) {
        // pszTitle points into the buffer of m_strCaption and is no copy, so it holds good only
        // while that string stays unchanged.
        m_psp.pszTitle = m_strCaption;
        m_psp.dwFlags |= PSP_USETITLE;
    }
}

CPropertySheet* CPropertyPage::GetParentSheet() { return DYNAMIC_DOWNCAST(CPropertySheet, GetParent()); }

void CPropertyPage::CancelToClose() {
    if (HWND sheet = ::GetParent(m_hWnd)) ::SendMessageW(sheet, PSM_CANCELTOCLOSE, 0, 0);
}

void CPropertyPage::SetModified(BOOL bChanged) {
    if (HWND sheet = ::GetParent(m_hWnd))
        ::SendMessageW(sheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
    HWND sheet = ::GetParent(m_hWnd);
    return sheet ? ::SendMessageW(sheet, PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

BOOL CPropertyPage::OnSetActive() {
    if (m_bFirstSetActive) {
        m_bFirstSetActive = FALSE;  // OnInitDialog has just shown the members
    } else {
        // The page was hidden and comes back: its members may have changed meanwhile, so the
        // controls are filled again.
        UpdateData(FALSE);
    }
    return TRUE;
}

// FALSE when the exchange or validation of the data fails; OnNotify makes that a nonzero answer,
// which keeps the page active.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
// A page does not end anything itself: the sheet does.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // The page's own message map first.
    if (CDialog::OnNotify(wParam, lParam, pResult)) return TRUE;
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    // A notification from a child control is not the sheet's and goes back unhandled.
    if (pNMHDR->hwndFrom != m_hWnd && pNMHDR->hwndFrom != ::GetParent(m_hWnd)) return FALSE;
    // The answers differ in sense: for PSN_SETACTIVE 0 accepts and -1 refuses, while for leaving,
    // cancelling and finishing the BOOL is negated, so TRUE becomes 0 and lets the sheet go on.
    switch (pNMHDR->code) {
        case PSN_SETACTIVE:
            *pResult = OnSetActive() ? 0 : -1;
            return TRUE;
        case PSN_KILLACTIVE:
            *pResult = !OnKillActive();
            return TRUE;
        case PSN_APPLY:
            *pResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
            return TRUE;
        case PSN_RESET:
            OnReset();
            return TRUE;
        case PSN_QUERYCANCEL:
            *pResult = !OnQueryCancel();
            return TRUE;
        case PSN_WIZNEXT:
            *pResult = OnWizardNext();
            return TRUE;
        case PSN_WIZBACK:
            *pResult = OnWizardBack();
            return TRUE;
        case PSN_WIZFINISH:
            *pResult = !OnWizardFinish();
            return TRUE;
        case PSN_HELP:
            SendMessage(WM_COMMAND, ID_HELP);
            return TRUE;
        default:
            return FALSE;
    }
}
