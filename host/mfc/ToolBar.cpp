// MFC's control bars and toolbar. A toolbar is a "ToolbarWindow32" child whose buttons come from a
// TOOLBAR resource (version 1: button width, height, count, then the command ids, 0 for a
// separator) beside a bitmap of the same id. The states of its buttons come from the owner's
// update handlers when the bar gets WM_IDLEUPDATECMDUI.
#include <cstdint>
#include <cstring>
#include <vector>

#include <afxext.h>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {

// The control-bar styles that are the bar's own, not the window's.
constexpr DWORD kBarStyles = 0x0040FFFF;

// A command's state shown on a toolbar button.
class CToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        if (m_pOther)
            ::SendMessageW(m_pOther->m_hWnd, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
    }
    void SetCheck(int nCheck) override {
        if (m_pOther)
            ::SendMessageW(m_pOther->m_hWnd, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck ? TRUE : FALSE, 0));
    }
    void SetText(LPCTSTR) override {}
};

}  // namespace

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() : m_dwStyle(0) {}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // The owner's handlers decide; in a dialog that is the dialog.
    CWnd* pTarget = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
    if (pTarget && IsWindowVisible()) OnUpdateCmdUI(pTarget, static_cast<BOOL>(wParam));
    return 0;
}

CToolBar::CToolBar() {}

CToolBar::~CToolBar() { DestroyWindow(); }

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID) {
    if (!pParentWnd || !pParentWnd->GetSafeHwnd()) return FALSE;
    SetBarStyle(dwStyle & kBarStyles);
    DWORD dwWindowStyle = (dwStyle & ~kBarStyles) | dwCtrlStyle;
    if (dwStyle & CBRS_TOOLTIPS) dwWindowStyle |= TBSTYLE_TOOLTIPS;
    return CWnd::Create(TOOLBARCLASSNAMEW, NULL, dwWindowStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCEW(nIDResource)); }

BOOL CToolBar::LoadToolBar(LPCTSTR lpszResourceName) {
    if (!m_hWnd) return FALSE;
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_TOOLBAR);
    HRSRC hRes = ::FindResourceW(hInst, lpszResourceName, RT_TOOLBAR);
    if (!hRes) return FALSE;
    const auto* data = static_cast<const unsigned char*>(::LockResource(::LoadResource(hInst, hRes)));
    DWORD size = ::SizeofResource(hInst, hRes);
    auto word = [&](DWORD at) -> UINT { return static_cast<UINT>(data[at] | data[at + 1] << 8); };
    if (!data || size < 8 || word(0) != 1) return FALSE;
    UINT nWidth = word(2), nHeight = word(4), nCount = word(6);
    if (size < 8 + 2 * nCount) return FALSE;
    // The buttons' images.
    HINSTANCE hBitmapInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    if (!::FindResourceW(hBitmapInst, lpszResourceName, RT_BITMAP)) return FALSE;

    while (::SendMessageW(m_hWnd, TB_BUTTONCOUNT, 0, 0) > 0) ::SendMessageW(m_hWnd, TB_DELETEBUTTON, 0, 0);
    ::SendMessageW(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(nWidth, nHeight));
    ::SendMessageW(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(nWidth + 7, nHeight + 7));
    std::vector<TBBUTTON> buttons(nCount);
    int nImage = 0;
    for (UINT i = 0; i < nCount; ++i) {
        TBBUTTON& b = buttons[i];
        std::memset(&b, 0, sizeof(b));
        b.idCommand = static_cast<int>(word(8 + 2 * i));
        if (b.idCommand == 0) {
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = 8;
        } else {
            b.fsStyle = TBSTYLE_BUTTON;
            b.fsState = TBSTATE_ENABLED;
            b.iBitmap = nImage++;
        }
    }
    ::SendMessageW(m_hWnd, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    return TRUE;
}

int CToolBar::GetCount() const { return static_cast<int>(::SendMessageW(m_hWnd, TB_BUTTONCOUNT, 0, 0)); }

UINT CToolBar::GetItemID(int nIndex) const {
    TBBUTTON b{};
    if (!::SendMessageW(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b)))
        return 0;
    return (b.fsStyle & TBSTYLE_SEP) ? 0 : static_cast<UINT>(b.idCommand);
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
    return static_cast<int>(::SendMessageW(m_hWnd, TB_COMMANDTOINDEX, nIDFind, 0));
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
    TBBUTTON b{};
    if (!::SendMessageW(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b)))
        return 0;
    return b.fsStyle;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    // Only the check and separator styles would change how a button acts; none is used here.
    (void)nIndex;
    (void)nStyle;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    ::SendMessageW(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (UINT i = 0; i < state.m_nIndexMax; ++i) {
        UINT nID = GetItemID(static_cast<int>(i));
        if (nID == 0) continue;
        state.m_nIndex = i;
        state.m_nID = nID;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}
