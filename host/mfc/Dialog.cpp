// CDialog: modal and modeless dialogs made from the dialog templates of the resources.
#include <cwchar>

#include <afxwin.h>

#include "host/mfc/WndInternal.h"
#include "host/win/user/WindowHost.h"

// Creates dialogs from numbered templates, modeless through Create and modal through DoModal; both
// make the window in CreateFromTemplateName. WM_INITDIALOG leads to OnInitDialog, which shows the
// members in the controls, and OnOK reads them back before it closes the dialog. EndDialog ends
// the modal loop with a result, after which DoModal enables the owner again, destroys the window
// and returns that result.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() : m_nIDHelp(0), m_lpszTemplateName(NULL), m_pParentWnd(NULL), m_hWndTop(NULL) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate),
      m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)),
      m_pParentWnd(pParentWnd),
      m_hWndTop(NULL) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_nIDHelp(0), m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd), m_hWndTop(NULL) {
    // A template given as a number inside the pointer also serves as the help id; for a real
    // string the id stays 0.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

// Destroys the window only if it still exists and the permanent map still ties it to this object.
CDialog::~CDialog() {
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) CDialog::DestroyWindow();
}

BOOL CDialog::CreateFromTemplateName(LPCTSTR lpszTemplateName, HWND hWndParent) {
    // Templates are found by number ("#123" names too): the resources hold no named dialogs.
    UINT id = 0;
    if (IS_INTRESOURCE(lpszTemplateName)) {
        id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    } else if (lpszTemplateName && lpszTemplateName[0] == L'#') {
        id = static_cast<UINT>(wcstoul(lpszTemplateName + 1, nullptr, 10));
    }
    // Catches a null name, a name without "#", and "#" without a number after it, as wcstoul then
    // gives 0.
    if (!id) return FALSE;
    HINSTANCE instance = AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_DIALOG);
    const KrResDialog* dialogTemplate = KrFindDialog(instance, id);
    if (!dialogTemplate) return FALSE;
    // Ties the new window to this object while it is being created, so that messages sent during
    // creation already reach its handlers. The hook is removed straight after, so it does not
    // catch a later window.
    AfxHookWindowCreate(this);
    HWND hWnd = KrCreateDialogFromTemplate(*dialogTemplate, instance, hWndParent, &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    return hWnd != NULL;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && !m_nIDHelp)
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    // A null parent keeps the one given to the constructor; without either, the main window is
    // used.
    if (pParentWnd) m_pParentWnd = pParentWnd;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    return CreateFromTemplateName(lpszTemplateName, KrHwndOf(parent));
}

HWND CDialog::PreModal() {
    HWND hWnd = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : NULL;
    if (!hWnd) {
        CWnd* main = AfxGetMainWnd();
        hWnd = main ? main->GetSafeHwnd() : NULL;
    }
    // The owner has to be the top-level window: disabling only a child would leave the rest of its
    // frame open to input.
    if (hWnd) hWnd = ::GetAncestor(hWnd, GA_ROOT);
    m_hWndTop = hWnd;
    return hWnd;
}

void CDialog::PostModal() {
    m_hWndTop = NULL;
    CWnd::DeleteTempMap();
}

// Returns -1 if the template is not found, the window cannot be created or a CException gets this
// far; otherwise the result given to EndDialog.
INT_PTR CDialog::DoModal() {
    // The template comes from the binary the resource search names at this moment.
    if (!m_lpszTemplateName) return -1;
    UINT id = IS_INTRESOURCE(m_lpszTemplateName)
                  ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName))
                  : 0;
    if (!id && m_lpszTemplateName[0] == L'#')
        id = static_cast<UINT>(wcstoul(m_lpszTemplateName + 1, nullptr, 10));
    // Tested before PreModal, so a missing template leaves the owner untouched.
    if (!id || !KrFindDialog(AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_DIALOG), id)) return -1;

    HWND hWndParent = PreModal();
    bool enableParent = false;
    if (hWndParent && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        // Remembers that this call did the disabling. An owner that was disabled already, perhaps
        // by another modal dialog, stays disabled afterwards.
        enableParent = true;
    }
    m_nModalResult = -1;
    // Set before creation because OnInitDialog may already call EndDialog; the test after creation
    // then skips the loop.
    m_nFlags |= WF_CONTINUEMODAL;
    try {
        if (CreateFromTemplateName(MAKEINTRESOURCE(id), hWndParent)) {
            if (m_nFlags & WF_CONTINUEMODAL) RunModalLoop(MLF_SHOWONIDLE);
            if (m_hWnd)
                ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                               SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    } catch (CException* e) {
        e->Delete();
        m_nModalResult = -1;
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    // The owner is enabled before the dialog is destroyed; otherwise Windows could not activate it
    // and might bring another application to the front.
    if (enableParent) ::EnableWindow(hWndParent, TRUE);
    if (hWndParent && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndParent);
    DestroyWindow();
    PostModal();
    return m_nModalResult;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
    // ExecuteDlgInit comes first because it fills lists from the resources, and UpdateData can
    // only select entries that exist. If either fails, the dialog ends with -1.
    if (!ExecuteDlgInit(m_lpszTemplateName) || !UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnSetFont(CFont* pFont) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;  // the user was told what is wrong; the dialog stays
    EndDialog(IDOK);
}

// Ends without UpdateData, so edits in the controls are not copied to the members.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
    // Either flag marks a modal dialog, with its loop running or still to start; a modeless one
    // has no loop to end.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
    // The dialog's keyboard (Tab, Enter, Escape) for messages to it and to its controls.
    bool keyboard = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    // A nonzero result from IsDialogMessageW means the key has been processed, and the caller must
    // not dispatch it again.
    if (keyboard && m_hWnd && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
        return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// The 1 in lParam makes wParam a window handle; with 0, as in the two methods above, wParam is a
// direction.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(KrHwndOf(pWndCtrl)), 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }
// The low word holds the id and the high word DC_HASDEFID; 0 means there is no default button.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
void CDialog::SetHelpID(UINT nIDR) { m_nIDHelp = nIDR; }
