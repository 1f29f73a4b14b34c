// DialogFrame's themed dialog: the kit's dialog that keeps its registered controls in place when it
// is resized.
#include <DialogFrame.h>

#include <algorithm>

// Controls are registered with UserInput, CtlDefaultChange records the starting layout, and OnSize
// then places each control from that record. Both write to m_layout, which holds window handles,
// not CWnd pointers, so a control destroyed meanwhile is detected and skipped.
IMPLEMENT_DYNAMIC(CQELUIDialogBase, CBCGPDialog)

BEGIN_MESSAGE_MAP(CQELUIDialogBase, CBCGPDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CQELUIDialogBase::CQELUIDialogBase(UINT nIDTemplate, CWnd* pParent) : CBCGPDialog(nIDTemplate, pParent) {}

CQELUIDialogBase::~CQELUIDialogBase() = default;

BOOL CQELUIDialogBase::OnInitDialog() { return CBCGPDialog::OnInitDialog(); }

void CQELUIDialogBase::UserInput(CWnd* pWnd, int nMode, int nPercent) {
    if (!pWnd || !::IsWindow(pWnd->GetSafeHwnd())) return;
    CRect rect;
    pWnd->GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_layout.push_back(Layout{pWnd->GetSafeHwnd(), nMode, std::clamp(nPercent, 0, 100), rect});
}

// Call this after the controls are registered and in place: it sets the client size and the
// rectangles that all later resizing is measured from.
void CQELUIDialogBase::CtlDefaultChange() {
    CRect client;
    GetClientRect(&client);
    m_sizeStart = CSize(client.Width(), client.Height());
    for (Layout& layout : m_layout) {
        if (!::IsWindow(layout.hwnd)) continue;
        CRect rect;
        ::GetWindowRect(layout.hwnd, &rect);
        ScreenToClient(&rect);
        layout.rcStart = rect;
    }
}

void CQELUIDialogBase::OnSize(UINT nType, int cx, int cy) {
    CBCGPDialog::OnSize(nType, cx, cy);
    // Until a starting size is recorded, there is nothing to measure against and no control is
    // moved.
    if (m_sizeStart.cx == 0 && m_sizeStart.cy == 0) return;
    const int dx = cx - m_sizeStart.cx;
    const int dy = cy - m_sizeStart.cy;
    for (const Layout& layout : m_layout) {
        if (!::IsWindow(layout.hwnd)) continue;
        CRect rect = layout.rcStart;
        // Growing from 400 to 500 wide at 50 percent gives 100 * 50 / 100 = 50 pixels. Starting
        // from rcStart each time keeps rounding from adding up over many resizes.
        const int mx = dx * layout.nPercent / 100;
        const int my = dy * layout.nPercent / 100;
        switch (layout.nMode) {
            case 0:
                rect.OffsetRect(mx, 0);
                break;
            case 1:
                rect.OffsetRect(0, my);
                break;
            case 2:
                rect.OffsetRect(mx, my);
                break;
            case 3:
                rect.right += mx;
                break;
            case 4:
                rect.bottom += my;
                break;
            default:
                break;
        }
        ::MoveWindow(layout.hwnd, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    }
}
