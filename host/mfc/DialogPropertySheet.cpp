// CPropertySheet: the sheet window with its buttons, its pages as child dialogs, and the sheet's
// side of the page notifications (PSN_) and sheet messages (PSM_), as the system's sheets do.
#include <algorithm>

#include <afxdlgs.h>

#include "host/mfc/WndInternal.h"
#include "host/win/user/WindowHost.h"

// Builds a window sized for its largest page, makes a page's child dialog when it is first needed
// and shows one page at a time. Button clicks and PSM_ messages end in the same few handlers,
// which ask the pages through NotifyPage and go on only if the answer allows it. m_pages and
// m_templates run in parallel by index, and m_nActive is the index of the shown page or -1.
// Templates must be resolved before the window is built. The buttons end the sheet through
// FinishSheet, which destroys a modeless sheet but only ends the loop of a modal one.
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CPropertySheet::HandleInitDialog)
ON_MESSAGE(PSM_SETWIZBUTTONS, &CPropertySheet::HandleSetWizButtons)
ON_MESSAGE(PSM_PRESSBUTTON, &CPropertySheet::HandlePressButton)
ON_MESSAGE(PSM_SETCURSEL, &CPropertySheet::HandleSetCurSel)
ON_MESSAGE(PSM_SETCURSELID, &CPropertySheet::HandleSetCurSelId)
ON_MESSAGE(PSM_GETCURRENTPAGEHWND, &CPropertySheet::HandleGetCurrentPageHwnd)
ON_MESSAGE(PSM_CHANGED, &CPropertySheet::HandleChanged)
ON_MESSAGE(PSM_UNCHANGED, &CPropertySheet::HandleUnchanged)
ON_MESSAGE(PSM_CANCELTOCLOSE, &CPropertySheet::HandleCancelToClose)
ON_MESSAGE(PSM_SETTITLE, &CPropertySheet::HandleSetTitle)
ON_MESSAGE(PSM_SETFINISHTEXT, &CPropertySheet::HandleSetFinishText)
ON_MESSAGE(PSM_QUERYSIBLINGS, &CPropertySheet::HandleQuerySiblings)
ON_MESSAGE(PSM_APPLY, &CPropertySheet::HandleApply)
ON_MESSAGE(PSM_GETTABCONTROL, &CPropertySheet::HandleGetTabControl)
END_MESSAGE_MAP()

namespace {

// Layout in dialog units: pages at a margin, one row of buttons below them.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
// One button takes a step of kButtonWidth + kButtonGap, 54 units, in BuildSheet.
constexpr int kButtonGap = 4;

// The pointers passed in are those KrFindDialog returned, kept in m_templates; the cast does not
// check them.
const KrResDialog* DialogOf(const void* p) { return static_cast<const KrResDialog*>(p); }

// The template number of a page, or 0 when the template is given by name or not at all.
// ResolveTemplates refuses 0, so a sheet does not open with such a page. Pages use the same number
// to name another page in their answers.
UINT TemplateIdOf(CPropertyPage* page) {
    LPCTSTR name = page->m_psp.pszTemplate ? page->m_psp.pszTemplate : page->m_lpszTemplateName;
    return IS_INTRESOURCE(name) ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)) : 0;
}

}  // namespace

CPropertySheet::CPropertySheet() { Construct(static_cast<LPCTSTR>(NULL)); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
    Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
    Construct(pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
    CString caption;
    // If the string cannot be loaded, the caption is simply empty.
    caption.LoadString(nIDCaption);
    Construct(static_cast<LPCTSTR>(caption), pParentWnd, iSelectPage);
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
    m_psh = PROPSHEETHEADER{};
    m_psh.dwSize = sizeof(m_psh);
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.nStartPage = iSelectPage;
    m_strCaption = pszCaption ? pszCaption : L"";
    // Points into m_strCaption, so it must be set again after each change of that string, as
    // SetTitle does.
    m_psh.pszCaption = m_strCaption;
    m_pParentWnd = pParentWnd;
    m_bModeless = FALSE;
    m_bStacked = TRUE;
    // No page is shown yet; m_nActive must be tested against 0 before it serves as an index.
    m_nActive = -1;
}

// The sheet keeps the pointer only: nothing here deletes the page, which must live as long as it
// is in m_pages.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
    if (!pPage) return;
    m_pages.push_back(pPage);
    m_psh.nPages = static_cast<UINT>(m_pages.size());
    if (m_hWnd) {
        // Shown already: the new page's template is needed now.
        HINSTANCE instance = AfxFindResourceHandle(MAKEINTRESOURCE(TemplateIdOf(pPage)), RT_DIALOG);
        // Keeps m_templates in step with m_pages; for a sheet not yet open, ResolveTemplates does
        // this for the whole list. A template that is not found is stored as null and makes
        // CreatePage fail.
        m_templates.push_back(PageTemplate{instance, KrFindDialog(instance, TemplateIdOf(pPage))});
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return;
    CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
    bool wasActive = nPage == m_nActive;
    if (page->m_hWnd) page->DestroyWindow();
    m_pages.erase(m_pages.begin() + nPage);
    // The list can be shorter than m_pages, as templates are resolved only when the sheet is
    // opened.
    if (static_cast<size_t>(nPage) < m_templates.size()) m_templates.erase(m_templates.begin() + nPage);
    std::erase(m_changed, page);
    m_psh.nPages = static_cast<UINT>(m_pages.size());
    if (wasActive) {
        // The -1 goes in first, so that ActivatePage does not take the old index for a page to
        // hide. Example: of pages 0 to 2, page 2 is removed; two remain, and min(2, 1) activates
        // page 1.
        m_nActive = -1;
        if (m_hWnd && !m_pages.empty()) ActivatePage(std::min(nPage, GetPageCount() - 1), 0);
    } else if (nPage < m_nActive) {
        // Indexes above the gap move down: with page 3 active, removing page 1 makes it page 2.
        --m_nActive;
    }
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    return (nPage >= 0 && nPage < GetPageCount()) ? m_pages[static_cast<size_t>(nPage)] : NULL;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) {
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

// Before the window exists, the active page is the one that will be shown first.
int CPropertySheet::GetActiveIndex() const { return m_hWnd ? m_nActive : static_cast<int>(m_psh.nStartPage); }
CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    // Goes through the message map to HandleSetCurSel, which answers FALSE if a page refuses the
    // change.
    return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
    m_strCaption = lpszText ? lpszText : L"";
    m_psh.pszCaption = m_strCaption;
    // Only the PSH_PROPTITLE bit is taken from nStyle; the sheet's other flags stay as they are.
    m_psh.dwFlags = (m_psh.dwFlags & ~static_cast<DWORD>(PSH_PROPTITLE)) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd) UpdateTitle();
}

// BuildSheet makes no tab control, so callers must expect NULL.
CWnd* CPropertySheet::GetTabControl() const { return NULL; }
void CPropertySheet::EnableStackedTabs(BOOL bStacked) { m_bStacked = bStacked; }
// Has to be called before the sheet is opened: BuildSheet picks its row of buttons by this flag.
void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
BOOL CPropertySheet::IsWizard() const {
    return (m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARD97 | PSH_AEROWIZARD)) != 0;
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
    // Posted, so a page that calls this from OnSetActive gets its buttons after the activation is
    // done. Without a window the call has no effect.
    if (m_hWnd) PostMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(dwFlags));
}

void CPropertySheet::SetFinishText(LPCTSTR lpszText) {
    // Sent and not posted: the handler copies the text before the call returns, so the caller's
    // buffer need not live longer.
    if (m_hWnd) SendMessage(PSM_SETFINISHTEXT, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CPropertySheet::PressButton(int nButton) {
    if (m_hWnd) PostMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(nButton), 0);
}

void CPropertySheet::EndDialog(int nEndID) { FinishSheet(nEndID); }

// Fills m_templates in the order of m_pages. One page without a numbered template that can be
// found fails the whole sheet, before any window is made.
BOOL CPropertySheet::ResolveTemplates() {
    m_templates.clear();
    for (CPropertyPage* page : m_pages) {
        UINT id = TemplateIdOf(page);
        HINSTANCE instance = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_DIALOG);
        const KrResDialog* dialog = id ? KrFindDialog(instance, id) : nullptr;
        if (!dialog) return FALSE;
        m_templates.push_back(PageTemplate{instance, dialog});
    }
    return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty() || !ResolveTemplates()) return -1;
    HWND hWndParent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : NULL;
    if (!hWndParent && AfxGetMainWnd()) hWndParent = AfxGetMainWnd()->GetSafeHwnd();
    // The given parent may itself be a child window; the one to disable is the top-level window
    // that holds it.
    if (hWndParent) hWndParent = ::GetAncestor(hWndParent, GA_ROOT);
    bool enableParent = false;
    // A parent that is disabled already is left alone, so that this sheet does not enable at the
    // end what it did not disable.
    if (hWndParent && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        enableParent = true;
    }
    m_bModeless = FALSE;
    m_nModalResult = -1;
    // Set before BuildSheet, because the sheet can end while it is being built: FinishSheet then
    // clears the flag through EndModalLoop, and the ContinueModal test skips the loop.
    m_nFlags |= WF_CONTINUEMODAL;
    try {
        if (BuildSheet(hWndParent, static_cast<DWORD>(-1), 0)) {
            // The sheet is still hidden, as the style BuildSheet uses for -1 has no WS_VISIBLE;
            // MLF_SHOWONIDLE shows it once the message queue is empty.
            if (ContinueModal()) RunModalLoop(MLF_SHOWONIDLE);
            if (m_hWnd)
                ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                               SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    } catch (CException* e) {
        // MFC exceptions are caught by pointer and released with Delete. The caller gets -1, as
        // for a sheet that could not be opened.
        e->Delete();
        m_nModalResult = -1;
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    // The parent is enabled before the sheet is destroyed. Otherwise Windows, which does not
    // activate a disabled window, would hand the activation to some other window, perhaps another
    // program's.
    if (enableParent) ::EnableWindow(hWndParent, TRUE);
    if (hWndParent && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndParent);
    DestroyWindow();
    // Back to the state before the run, so that the same object can be shown again; m_pages is
    // kept.
    m_nActive = -1;
    m_changed.clear();
    CWnd::DeleteTempMap();
    return m_nModalResult;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
    if (m_pages.empty() || !ResolveTemplates()) return FALSE;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    // Makes FinishSheet destroy the window, as there is no modal loop to end. The parent stays
    // enabled.
    m_bModeless = TRUE;
    HWND hWndParent = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : NULL;
    // This default includes WS_VISIBLE, unlike the one in BuildSheet, since no modal loop will
    // show the sheet later.
    DWORD style = dwStyle == static_cast<DWORD>(-1)
                      ? static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE)
                      : dwStyle;
    return BuildSheet(hWndParent, style, dwExStyle);
}

BOOL CPropertySheet::BuildSheet(HWND hWndParent, DWORD dwStyle, DWORD dwExStyle) {
    int pageWidth = 0, pageHeight = 0;
    for (const PageTemplate& t : m_templates) {
        pageWidth = std::max<int>(pageWidth, DialogOf(t.dialog)->cx);
        pageHeight = std::max<int>(pageHeight, DialogOf(t.dialog)->cy);
    }
    // Room for at least four buttons: 4 * (50 + 4) = 216 units. With a largest page of 200 by 150
    // units, the sheet becomes 216 + 14 = 230 wide and 150 + 21 + 14 = 185 high.
    pageWidth = std::max(pageWidth, 4 * (kButtonWidth + kButtonGap));
    int width = pageWidth + 2 * kMargin;
    int height = pageHeight + 3 * kMargin + kButtonHeight;
    DWORD style =
        dwStyle == static_cast<DWORD>(-1)
            ? static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN)
            : dwStyle;
    // Ties the next window created to this object, so that its messages reach the message map. It
    // must be undone right after the creation, before the buttons are made.
    AfxHookWindowCreate(this);
    HWND hWnd =
        ::CreateWindowExW(dwExStyle | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, WC_DIALOG, m_strCaption,
                          style & ~static_cast<DWORD>(WS_VISIBLE), 0, 0, KrDialogUnitsToPixelsX(width),
                          KrDialogUnitsToPixelsY(height), hWndParent, NULL, AfxGetInstanceHandle(), NULL);
    AfxUnhookWindowCreate();
    if (!hWnd) return FALSE;
    ::SetWindowLongPtrW(hWnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&AfxDlgProc));

    // The buttons, right-aligned below the pages.
    struct Button {
        int id;
        const wchar_t* text;
        // Added to WS_CHILD and WS_TABSTOP. A button without WS_VISIBLE still exists, which
        // ShowWizardButtons relies on to show Finish later.
        DWORD style;
    };
    std::vector<Button> buttons;
    if (IsWizard()) {
        bool hasFinish = (m_psh.dwFlags & PSH_WIZARDHASFINISH) != 0;
        buttons = {{ID_WIZBACK, KrUiText(L"< &Back", L"< 上一步(&B)", L"< 上一步(&B)"), WS_VISIBLE},
                   {ID_WIZNEXT, KrUiText(L"&Next >", L"下一步(&N) >", L"下一步(&N) >"),
                    WS_VISIBLE | BS_DEFPUSHBUTTON},
                   {ID_WIZFINISH, KrUiText(L"Finish", L"完成", L"完成"),
                    hasFinish ? static_cast<DWORD>(WS_VISIBLE) : 0u},
                   {IDCANCEL, KrUiText(L"Cancel", L"取消", L"取消"), WS_VISIBLE}};
    } else {
        buttons = {{IDOK, KrUiText(L"OK", L"确定", L"確定"), WS_VISIBLE | BS_DEFPUSHBUTTON},
                   {IDCANCEL, KrUiText(L"Cancel", L"取消", L"取消"), WS_VISIBLE},
                   {ID_APPLY_NOW, KrUiText(L"&Apply", L"应用(&A)", L"套用(&A)"),
                    (m_psh.dwFlags & PSH_NOAPPLYNOW) ? 0 : static_cast<DWORD>(WS_VISIBLE | WS_DISABLED)}};
    }
    buttons.push_back({IDHELP, KrUiText(L"Help", L"帮助", L"說明"),
                       (m_psh.dwFlags & PSH_HASHELP) ? static_cast<DWORD>(WS_VISIBLE) : 0u});
    // The OK row has four buttons, hidden ones counted. In a sheet 230 units wide x starts at 230
    // - 7 - 216 + 4 = 11, and the last button ends at 11 + 3 * 54 + 50 = 223, one margin from the
    // edge.
    int x = width - kMargin - static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) + kButtonGap;
    int y = height - kMargin - kButtonHeight;
    for (const Button& b : buttons) {
        ::CreateWindowExW(0, L"Button", b.text, WS_CHILD | WS_TABSTOP | b.style, KrDialogUnitsToPixelsX(x),
                          KrDialogUnitsToPixelsY(y), KrDialogUnitsToPixelsX(kButtonWidth),
                          KrDialogUnitsToPixelsY(kButtonHeight), hWnd,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), AfxGetInstanceHandle(), NULL);
        // Finish takes the place of Next.
        if (b.id != ID_WIZNEXT) x += kButtonWidth + kButtonGap;
    }

    ::SendMessageW(hWnd, WM_INITDIALOG, 0, 0);
    // The first page has been activated by now. If no page agreed to show, a modeless sheet is
    // already destroyed and its handle must not be used.
    if (!::IsWindow(hWnd)) return FALSE;
    // Shown only at this point, so that the user does not see the sheet without its page.
    if (style & WS_VISIBLE) ::ShowWindow(hWnd, SW_SHOWNORMAL);
    return TRUE;
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CPropertySheet::OnInitDialog() {
    // Comes before the first activation, so that the buttons a page asks for replace this default
    // and are not overwritten by it.
    if (IsWizard()) ShowWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // Start page 9 of three pages becomes 2. With no pages the range is 0 to 0, and ActivatePage
    // then fails.
    int start = std::clamp(static_cast<int>(m_psh.nStartPage), 0, std::max(GetPageCount() - 1, 0));
    // A sheet no page agrees to show has nothing for the user.
    if (!ActivatePage(start, +1)) FinishSheet(IDCANCEL);
    return TRUE;
}

// Makes the page's window on first use and keeps it, so that the controls hold their contents
// while the page is hidden. nPage must be a valid index; ActivatePage checks it.
BOOL CPropertySheet::CreatePage(int nPage) {
    CPropertyPage* page = m_pages[static_cast<size_t>(nPage)];
    if (page->m_hWnd) return TRUE;
    if (static_cast<size_t>(nPage) >= m_templates.size() || !m_templates[static_cast<size_t>(nPage)].dialog)
        return FALSE;
    const PageTemplate& t = m_templates[static_cast<size_t>(nPage)];
    // Set for each new window, as a page object can outlive one: the first OnSetActive then does
    // not fill the controls a second time.
    page->m_bFirstSetActive = TRUE;
    // A page is a child of the sheet whatever its template says.
    constexpr DWORD kPopupStyles =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED;
    AfxHookWindowCreate(page);
    HWND hWnd = KrCreateDialogFromTemplate(*DialogOf(t.dialog), t.instance, m_hWnd, &AfxDlgProc, 0,
                                           ~kPopupStyles, WS_CHILD | DS_CONTROL);
    AfxUnhookWindowCreate();
    if (!hWnd) return FALSE;
    ::SetWindowLongW(hWnd, GWL_EXSTYLE, ::GetWindowLongW(hWnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    ::SetWindowPos(hWnd, NULL, KrDialogUnitsToPixelsX(kMargin), KrDialogUnitsToPixelsY(kMargin), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A caption the page object already has wins over the one in the template.
    if (page->m_strCaption.IsEmpty() && DialogOf(t.dialog)->caption)
        page->m_strCaption = DialogOf(t.dialog)->caption;
    return TRUE;
}

// Sends one PSN_ code and returns the page's answer. The call is synchronous, so the structure may
// live on the stack. A page without a window counts as answering 0, which the callers take as
// consent.
LRESULT CPropertySheet::NotifyPage(CPropertyPage* pPage, UINT nCode) {
    if (!pPage || !pPage->m_hWnd) return 0;
    PSHNOTIFY psn{};
    psn.hdr.hwndFrom = m_hWnd;
    psn.hdr.idFrom = 0;
    psn.hdr.code = nCode;
    return ::SendMessageW(pPage->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&psn));
}

BOOL CPropertySheet::ActivatePage(int nPage, int nDirection) {
    // A page may refuse (-1: the next one in the direction of travel) or name another page.
    int count = GetPageCount();
    // Pages can name each other in a circle. The bound ends that after 2 * count + 1 tries, 7 for
    // three pages.
    for (int guard = 0; guard <= 2 * count; ++guard) {
        if (nPage < 0 || nPage >= count || !CreatePage(nPage)) return FALSE;
        LRESULT result = NotifyPage(m_pages[static_cast<size_t>(nPage)], PSN_SETACTIVE);
        // The page's handler may have ended the sheet, and its window with it.
        if (!::IsWindow(m_hWnd)) return FALSE;
        if (result == 0) {
            // The old page is hidden only once the new one has agreed, so a refusal leaves the
            // user where they were.
            if (m_nActive >= 0 && m_nActive != nPage && m_nActive < count &&
                m_pages[static_cast<size_t>(m_nActive)]->m_hWnd)
                ::ShowWindow(m_pages[static_cast<size_t>(m_nActive)]->m_hWnd, SW_HIDE);
            m_nActive = nPage;
            HWND page = m_pages[static_cast<size_t>(nPage)]->m_hWnd;
            ::ShowWindow(page, SW_SHOW);
            UpdateTitle();
            if (HWND first = ::GetNextDlgTabItem(page, NULL, FALSE)) ::SetFocus(first);
            return TRUE;
        }
        if (result == -1) {
            // Direction 0 asks for one particular page, so its refusal is final. With +1, a
            // refusal by page 1 leads to page 2, and running off the end fails at the range check
            // above.
            if (nDirection == 0) return FALSE;
            nPage += nDirection;
            continue;
        }
        // Any other answer is the template number of the page to show instead; that page is then
        // asked in turn and may refuse too.
        auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](CPropertyPage* p) {
            return static_cast<LRESULT>(TemplateIdOf(p)) == result;
        });
        if (it == m_pages.end()) return FALSE;
        nPage = static_cast<int>(it - m_pages.begin());
    }
    return FALSE;
}

void CPropertySheet::UpdateTitle() {
    CString title = m_strCaption;
    // A wizard shows the title of its current page.
    if (IsWizard() && m_nActive >= 0 && !m_pages[static_cast<size_t>(m_nActive)]->m_strCaption.IsEmpty())
        title = m_pages[static_cast<size_t>(m_nActive)]->m_strCaption;
    ::SetWindowTextW(m_hWnd, title);
}

void CPropertySheet::ShowWizardButtons(DWORD dwFlags) {
    HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK);
    HWND next = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
    HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
    // A sheet that is no wizard lacks these buttons, and the request is ignored.
    if (!back || !next || !finish) return;
    ::EnableWindow(back, (dwFlags & PSWIZB_BACK) != 0);
    // Finish has the same position as Next, so Next is hidden here; PSWIZB_DISABLEDFINISH alone
    // shows Finish greyed. The default button changes with them, so that Enter does not press a
    // hidden one.
    if (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) {
        ::ShowWindow(next, SW_HIDE);
        ::ShowWindow(finish, SW_SHOW);
        ::EnableWindow(finish, (dwFlags & PSWIZB_FINISH) != 0);
        ::SendMessageW(m_hWnd, DM_SETDEFID, ID_WIZFINISH, 0);
    } else {
        bool hasFinish = (m_psh.dwFlags & PSH_WIZARDHASFINISH) != 0;
        ::ShowWindow(finish, hasFinish ? SW_SHOW : SW_HIDE);
        ::EnableWindow(finish, hasFinish);
        ::ShowWindow(next, SW_SHOW);
        ::EnableWindow(next, (dwFlags & PSWIZB_NEXT) != 0);
        ::SendMessageW(m_hWnd, DM_SETDEFID, ID_WIZNEXT, 0);
    }
}

void CPropertySheet::FinishSheet(int nResult) {
    m_nModalResult = nResult;
    if (m_bModeless) {
        DestroyWindow();
        return;
    }
    // A modal sheet is only hidden here: DoModal still uses the window and destroys it after its
    // loop has returned.
    EndModalLoop(nResult);
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

void CPropertySheet::OnBack() {
    if (m_nActive < 0) return;
    CPropertyPage* page = m_pages[static_cast<size_t>(m_nActive)];
    LRESULT result = NotifyPage(page, PSN_WIZBACK);
    if (result == -1 || !::IsWindow(m_hWnd)) return;
    // An answer of 0 means the page before, such as 1 from page 2. On page 0 the target is -1, and
    // the test below stays there without sending PSN_KILLACTIVE.
    int target = m_nActive - 1;
    // Another answer names the target by its template number; if no page matches, the target stays
    // -1 and nothing moves.
    if (result != 0) {
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i) {
            if (static_cast<LRESULT>(TemplateIdOf(m_pages[static_cast<size_t>(i)])) == result) target = i;
        }
    }
    if (target < 0 || NotifyPage(page, PSN_KILLACTIVE) != 0) return;
    // The direction -1 carries on backwards past pages that refuse to show.
    ActivatePage(target, -1);
}

void CPropertySheet::OnNext() {
    if (m_nActive < 0) return;
    CPropertyPage* page = m_pages[static_cast<size_t>(m_nActive)];
    LRESULT result = NotifyPage(page, PSN_WIZNEXT);
    if (result == -1 || !::IsWindow(m_hWnd)) return;
    // On the last of three pages the target is 3, equal to the count, and Next does nothing unless
    // the page names another one.
    int target = m_nActive + 1;
    if (result != 0) {
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i) {
            if (static_cast<LRESULT>(TemplateIdOf(m_pages[static_cast<size_t>(i)])) == result) target = i;
        }
    }
    if (target < 0 || target >= GetPageCount()) return;
    // The page that is left checks what the user entered; invalid data keeps it.
    if (NotifyPage(page, PSN_KILLACTIVE) != 0) return;
    ActivatePage(target, +1);
}

void CPropertySheet::OnFinish() {
    // Only PSN_WIZFINISH is sent, not PSN_KILLACTIVE, so OnKillActive does not read the last
    // page's controls here.
    if (m_nActive >= 0 && NotifyPage(m_pages[static_cast<size_t>(m_nActive)], PSN_WIZFINISH) != 0) return;
    if (::IsWindow(m_hWnd)) FinishSheet(ID_WIZFINISH);
}

void CPropertySheet::OnApplyNow(BOOL bClose) {
    // The active page reads and checks its controls first; the others did so when they were left.
    if (m_nActive >= 0 && NotifyPage(m_pages[static_cast<size_t>(m_nActive)], PSN_KILLACTIVE) != 0) return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[static_cast<size_t>(i)];
        // A page whose window was not made yet has no input to apply and is not told.
        if (!page->m_hWnd) continue;
        LRESULT result = NotifyPage(page, PSN_APPLY);
        // The first refusal stops the round. Pages before it have applied already, while m_changed
        // and the Apply button stay as they are. PSNRET_INVALID also brings the refusing page
        // forward; PSNRET_INVALID_NOCHANGEPAGE does not.
        if (result == PSNRET_INVALID || result == PSNRET_INVALID_NOCHANGEPAGE) {
            if (result == PSNRET_INVALID && i != m_nActive) ActivatePage(i, 0);
            return;
        }
    }
    m_changed.clear();
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, FALSE);
    if (bClose) FinishSheet(IDOK);
}

void CPropertySheet::OnCancelSheet() {
    // The active page alone can veto the cancel; the PSN_RESET that follows goes to each page with
    // a window, and its answer is ignored.
    if (m_nActive >= 0 && NotifyPage(m_pages[static_cast<size_t>(m_nActive)], PSN_QUERYCANCEL) != 0) return;
    for (CPropertyPage* page : m_pages) {
        if (page->m_hWnd) NotifyPage(page, PSN_RESET);
    }
    if (::IsWindow(m_hWnd)) FinishSheet(IDCANCEL);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The derived sheet's message map first, then what the sheet's buttons do.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    // BN_CLICKED is 0, so the IDOK and IDCANCEL commands that IsDialogMessage makes from Enter and
    // Esc pass this test too.
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
        case ID_WIZBACK:
            if (IsWizard()) OnBack();
            return TRUE;
        case ID_WIZNEXT:
            if (IsWizard()) OnNext();
            return TRUE;
        case ID_WIZFINISH:
            OnFinish();
            return TRUE;
        case IDOK:
            OnApplyNow(TRUE);
            return TRUE;
        case ID_APPLY_NOW:
            OnApplyNow(FALSE);
            return TRUE;
        case IDCANCEL:
            OnCancelSheet();
            return TRUE;
        case IDHELP:
            if (m_nActive >= 0) NotifyPage(m_pages[static_cast<size_t>(m_nActive)], PSN_HELP);
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
    bool keyboard = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    // Only key messages go to IsDialogMessage, which deals with Tab, Enter, Esc and mnemonics.
    // IsChild also covers the controls inside a page.
    if (keyboard && m_hWnd && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
        return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

LRESULT CPropertySheet::HandleSetWizButtons(WPARAM, LPARAM lParam) {
    ShowWizardButtons(static_cast<DWORD>(lParam));
    return 0;
}

// Runs the same actions as the buttons in OnCommand, chosen by PSBTN_ code; an unknown code gives
// FALSE.
LRESULT CPropertySheet::HandlePressButton(WPARAM wParam, LPARAM) {
    switch (static_cast<int>(wParam)) {
        case PSBTN_BACK:
            OnBack();
            break;
        case PSBTN_NEXT:
            OnNext();
            break;
        case PSBTN_FINISH:
            OnFinish();
            break;
        case PSBTN_OK:
            OnApplyNow(TRUE);
            break;
        case PSBTN_APPLYNOW:
            OnApplyNow(FALSE);
            break;
        case PSBTN_CANCEL:
            OnCancelSheet();
            break;
        case PSBTN_HELP:
            if (m_nActive >= 0) NotifyPage(m_pages[static_cast<size_t>(m_nActive)], PSN_HELP);
            break;
        default:
            return FALSE;
    }
    return TRUE;
}

LRESULT CPropertySheet::HandleSetCurSel(WPARAM wParam, LPARAM) {
    int index = static_cast<int>(wParam);
    if (index < 0 || index >= GetPageCount()) return FALSE;
    // The page is shown already: success without a notification, so its data is not exchanged
    // again.
    if (index == m_nActive) return TRUE;
    // The shown page must agree to be left before the new one is asked to show.
    if (m_nActive >= 0 && NotifyPage(m_pages[static_cast<size_t>(m_nActive)], PSN_KILLACTIVE) != 0)
        return FALSE;
    return ActivatePage(index, 0);
}

// Finds the page by template number and goes on through HandleSetCurSel, so the active page can
// still refuse.
LRESULT CPropertySheet::HandleSetCurSelId(WPARAM, LPARAM lParam) {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (static_cast<LPARAM>(TemplateIdOf(m_pages[static_cast<size_t>(i)])) == lParam)
            return HandleSetCurSel(static_cast<WPARAM>(i), 0);
    }
    return FALSE;
}

LRESULT CPropertySheet::HandleGetCurrentPageHwnd(WPARAM, LPARAM) {
    // Once a modal sheet has been told to end, the answer is 0 even while its window still exists.
    if (m_nActive < 0 || (!m_bModeless && !ContinueModal())) return 0;
    return reinterpret_cast<LRESULT>(m_pages[static_cast<size_t>(m_nActive)]->m_hWnd);
}

LRESULT CPropertySheet::HandleChanged(WPARAM wParam, LPARAM) {
    // FromHandlePermanent finds only an object already tied to the handle, and the cast gives NULL
    // if that is not a page.
    CPropertyPage* page =
        DYNAMIC_DOWNCAST(CPropertyPage, CWnd::FromHandlePermanent(reinterpret_cast<HWND>(wParam)));
    if (page && std::find(m_changed.begin(), m_changed.end(), page) == m_changed.end())
        m_changed.push_back(page);
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, TRUE);
    return 0;
}

LRESULT CPropertySheet::HandleUnchanged(WPARAM wParam, LPARAM) {
    CPropertyPage* page =
        DYNAMIC_DOWNCAST(CPropertyPage, CWnd::FromHandlePermanent(reinterpret_cast<HWND>(wParam)));
    std::erase(m_changed, page);
    // Apply goes grey only when no page has changes left: with two pages changed, taking back one
    // leaves it enabled.
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW); apply && m_changed.empty())
        ::EnableWindow(apply, FALSE);
    return 0;
}

LRESULT CPropertySheet::HandleCancelToClose(WPARAM, LPARAM) {
    // A wizard has no IDOK button, so there only Cancel is disabled.
    if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::SetWindowTextW(ok, KrUiText(L"Close", L"关闭", L"關閉"));
    if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL)) ::EnableWindow(cancel, FALSE);
    return 0;
}

LRESULT CPropertySheet::HandleSetTitle(WPARAM wParam, LPARAM lParam) {
    auto text = reinterpret_cast<LPCTSTR>(lParam);
    // Declared outside the if, because text may point into it until SetTitle has copied the
    // string.
    CString loaded;
    if (text && IS_INTRESOURCE(text)) {
        loaded.LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
        text = loaded;
    }
    SetTitle(text, static_cast<UINT>(wParam));
    return 0;
}

LRESULT CPropertySheet::HandleSetFinishText(WPARAM, LPARAM lParam) {
    // Copied, because the text belongs to the sender; a null pointer gives an empty text.
    m_strFinishText = reinterpret_cast<LPCTSTR>(lParam) ? reinterpret_cast<LPCTSTR>(lParam) : L"";
    HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
    if (!finish) return 0;
    // The Finish button with its new text, in place of Back and Next.
    ::SetWindowTextW(finish, m_strFinishText);
    ::ShowWindow(finish, SW_SHOW);
    ::EnableWindow(finish, TRUE);
    if (HWND next = ::GetDlgItem(m_hWnd, ID_WIZNEXT)) ::ShowWindow(next, SW_HIDE);
    if (HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK)) ::ShowWindow(back, SW_HIDE);
    ::SendMessageW(m_hWnd, DM_SETDEFID, ID_WIZFINISH, 0);
    return 0;
}

LRESULT CPropertySheet::HandleQuerySiblings(WPARAM wParam, LPARAM lParam) {
    for (CPropertyPage* page : m_pages) {
        if (!page->m_hWnd) continue;
        // The first nonzero answer ends the round and goes back to the sender. The page that
        // started the query is asked like the others.
        if (LRESULT result = ::SendMessageW(page->m_hWnd, PSM_QUERYSIBLINGS, wParam, lParam)) return result;
    }
    return 0;
}

LRESULT CPropertySheet::HandleApply(WPARAM, LPARAM) {
    OnApplyNow(FALSE);
    return TRUE;
}

LRESULT CPropertySheet::HandleGetTabControl(WPARAM, LPARAM) { return 0; }
