// How a CWnd handles a message: WindowProc, the message map (OnWndMsg), commands and notifications
// (OnCommand, OnNotify, reflected back to the control that sent them) and DefWindowProc.
#include <afxwin.h>

#include "host/mfc/WndInternal.h"

// Turns a window message into a call of a CWnd handler. WindowProc asks OnWndMsg first and falls
// back to DefWindowProc when that returns FALSE. OnWndMsg gives WM_COMMAND and WM_NOTIFY to
// OnCommand and OnNotify, which offer a control's notification to the control's own object before
// routing it through OnCmdMsg; other messages are looked up in the message maps and called by the
// entry's signature. Default and the reflection read the message from KrMfcState().lastSentMsg,
// not from parameters, so that state must hold the current message while they run.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

namespace {

// Learns whether a command is enabled without showing anything.
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    // An update handler may also set a check mark, a radio mark or a text; with no menu item
    // behind this object those calls must do nothing.
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
    // Starts as TRUE so that a command without an update handler counts as enabled and is carried
    // out.
    BOOL m_bEnabled = TRUE;
};

// A registered message gets its number at run time, so its entry carries the marker 0xC000 and
// keeps in nSig the address of the variable that holds the number. The number is therefore
// compared through that pointer.
const AFX_MSGMAP_ENTRY* FindRegistered(const AFX_MSGMAP_ENTRY* entry, UINT message) {
    for (; entry->nSig != AfxSig_end; ++entry) {
        if (entry->nMessage == 0xC000 && *reinterpret_cast<const UINT*>(entry->nSig) == message) return entry;
    }
    return nullptr;
}

}  // namespace

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    // When OnWndMsg returns FALSE, whatever it left in lResult is replaced by the default
    // procedure's answer.
    if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (pResult) *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        // OnNotify reads through pNMHDR without a test of its own, so a NULL header has to be
        // turned away here.
        if (!pNMHDR || !pNMHDR->hwndFrom || !OnNotify(wParam, lParam, &lResult)) return FALSE;
        if (pResult) *pResult = lResult;
        return TRUE;
    }

    const AFX_MSGMAP_ENTRY* entry = nullptr;
    UINT_PTR sig = AfxSig_end;
    // Goes from the object's own class towards its bases and stops at the first entry, so a
    // derived handler hides the base's one.
    for (const AFX_MSGMAP* map = GetMessageMap(); map && !entry;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        // A message number of exactly 0xC000 would match the marker of a registered entry, whose
        // nSig is an address and no signature. Such a match is dropped and the search repeated by
        // FindRegistered.
        if ((entry = AfxFindMessageEntry(map->lpEntries, message, 0, 0)) && entry->nMessage != 0xC000) {
            sig = entry->nSig;
        } else if (message >= 0xC000 && (entry = FindRegistered(map->lpEntries, message))) {
            sig = AfxSig_lwl;
        }
    }
    if (!entry) return FALSE;

    AFX_PMSG pfn = entry->pfn;
    CPoint point(lParam);
    // The entry stores the handler as a generic member pointer, and each case casts it back to the
    // type its signature names before the call. The signature must therefore fit the handler's
    // real parameters. Handlers that return void leave lResult at 0.
    switch (sig) {
        case AfxSig_lwl:
            lResult = (this->*KrFromPmsg<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
            break;
        case AfxSig_is:
            lResult = (this->*KrFromPmsg<int (CWnd::*)(LPCREATESTRUCT)>(pfn))(
                reinterpret_cast<LPCREATESTRUCT>(lParam));
            break;
        case AfxSig_vv:
            (this->*KrFromPmsg<void (CWnd::*)()>(pfn))();
            break;
        // The two words stay unsigned here, as for the width and height of WM_SIZE: 0xFFFF arrives
        // as 65535.
        case AfxSig_vwii:
            (this->*KrFromPmsg<void (CWnd::*)(UINT, int, int)>(pfn))(static_cast<UINT>(wParam),
                                                                     LOWORD(lParam), HIWORD(lParam));
            break;
        // Positions can be negative, so the words are sign-extended: 0xFFF6 arrives as -10, where
        // the case above would give 65526.
        case AfxSig_vii:
            (this->*KrFromPmsg<void (CWnd::*)(int, int)>(pfn))(static_cast<short>(LOWORD(lParam)),
                                                               static_cast<short>(HIWORD(lParam)));
            break;
        case AfxSig_vW:
            (this->*KrFromPmsg<void (CWnd::*)(CWnd*)>(pfn))(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
            break;
        case AfxSig_vbw:
            (this->*KrFromPmsg<void (CWnd::*)(BOOL, UINT)>(pfn))(static_cast<BOOL>(wParam),
                                                                 static_cast<UINT>(lParam));
            break;
        case AfxSig_vb:
            (this->*KrFromPmsg<void (CWnd::*)(BOOL)>(pfn))(static_cast<BOOL>(wParam));
            break;
        case AfxSig_vt:
            (this->*KrFromPmsg<void (CWnd::*)(UINT_PTR)>(pfn))(static_cast<UINT_PTR>(wParam));
            break;
        // A window's standard scroll bars send lParam 0, and FromHandle then gives the handler a
        // NULL pointer.
        case AfxSig_vwwS:
            (this->*KrFromPmsg<void (CWnd::*)(UINT, UINT, CScrollBar*)>(pfn))(
                LOWORD(wParam), HIWORD(wParam),
                static_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))));
            break;
        case AfxSig_vWp:
            (this->*KrFromPmsg<void (CWnd::*)(CWnd*, CPoint)>(pfn))(
                CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), point);
            break;
        case AfxSig_vwp:
            (this->*KrFromPmsg<void (CWnd::*)(UINT, CPoint)>(pfn))(static_cast<UINT>(wParam), point);
            break;
        // For a key message the low word is the repeat count and the high word the flags: lParam
        // 0x001E0001 gives 1 and 0x1E.
        case AfxSig_vwww:
            (this->*KrFromPmsg<void (CWnd::*)(UINT, UINT, UINT)>(pfn))(static_cast<UINT>(wParam),
                                                                       LOWORD(lParam), HIWORD(lParam));
            break;
        case AfxSig_vwl:
            (this->*KrFromPmsg<void (CWnd::*)(UINT, LPARAM)>(pfn))(static_cast<UINT>(wParam), lParam);
            break;
        // The wheel distance is the signed high word: wParam 0xFF880000 gives -120, a turn towards
        // the user.
        case AfxSig_bwsp:
            lResult = (this->*KrFromPmsg<BOOL (CWnd::*)(UINT, short, CPoint)>(pfn))(
                LOWORD(wParam), static_cast<short>(HIWORD(wParam)), point);
            break;
        case AfxSig_vMMI:
            (this->*KrFromPmsg<void (CWnd::*)(MINMAXINFO*)>(pfn))(reinterpret_cast<MINMAXINFO*>(lParam));
            break;
        case AfxSig_vHDROP:
            (this->*KrFromPmsg<void (CWnd::*)(HDROP)>(pfn))(reinterpret_cast<HDROP>(wParam));
            break;
        // An entry with a signature not listed above counts as unhandled, so WindowProc passes the
        // message to DefWindowProc.
        default:
            return FALSE;
    }
    if (pResult) *pResult = lResult;
    return TRUE;
}

// lParam tells the two sources apart: a control sends its window, a menu or accelerator sends 0.
// With a control, wParam 0x00010064 means ID 100 and notification code 1.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    auto hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // A menu command or accelerator: a command that has become disabled is not carried out.
        if (nID == 0) return FALSE;
        CTestCmdUI state;
        state.m_nID = nID;
        // The return value is not needed: without an update handler the state simply stays
        // enabled.
        OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, NULL);
        // TRUE marks the disabled command as handled, which also keeps it from DefWindowProc.
        if (!state.m_bEnabled) return TRUE;
        // The high word is 0 for a menu and 1 for an accelerator; replacing it brings both to the
        // same command handler.
        nCode = CN_COMMAND;
    } else {
        // UpdateData holds back the notifications its own changes cause.
        if (KrMfcState().lockoutNotifyWindow == m_hWnd) return TRUE;
        if (ReflectLastMsg(hWndCtrl)) return TRUE;  // the control handled its own notification
        // Tested after the reflection, so a control with ID 0 can still handle its own
        // notification.
        if (nID == 0) return FALSE;
    }
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = pNMHDR->hwndFrom;
    // A real window is asked for its ID; idFrom serves when hwndFrom is not a window.
    UINT nID = ::IsWindow(hWndCtrl) ? static_cast<UINT>(::GetDlgCtrlID(hWndCtrl))
                                    : static_cast<UINT>(pNMHDR->idFrom);
    int nCode = static_cast<int>(pNMHDR->code);
    if (KrMfcState().lockoutNotifyWindow == m_hWnd) return TRUE;
    if (ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
    AFX_NOTIFY notify{pResult, pNMHDR};
    // The high word marks the code as a WM_NOTIFY one and the low word keeps its lower 16 bits:
    // NM_CLICK (-2) becomes 0x004EFFFE. A handler answers through notify, which carries pResult.
    return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, NULL);
}

// Runs on the control's object, not the parent's. TRUE ends the handling, FALSE lets the parent's
// own map have the notification.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
        case WM_COMMAND: {
            int nCode = HIWORD(wParam);
            // The qualified call bypasses an OnCmdMsg override in the control's class, which might
            // route the notification elsewhere. The ID is 0 because a control's reflected entries
            // concern itself.
            if (CWnd::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), NULL, NULL)) {
                if (pResult) *pResult = 1;
                return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
            AFX_NOTIFY notify{pResult, pNMHDR};
            return CWnd::OnCmdMsg(0, MAKELONG(static_cast<int>(pNMHDR->code), WM_REFLECT_BASE + WM_NOTIFY),
                                  &notify, NULL);
        }
        default:
            return FALSE;
    }
}

// Looks for a permanent object only: a temporary one is a plain CWnd with no handlers of the
// control's class. FALSE leaves the notification to the parent.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* pWnd = FromHandlePermanent(hWndChild);
    return pWnd ? pWnd->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
    // This is still the parent's message, so the call makes sense only while the parent is
    // handling it.
    const MSG& msg = KrMfcState().lastSentMsg;
    return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window keeps its former procedure in m_pfnSuper, which gives a button or edit
    // control its normal behaviour.
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Goes straight to DefWindowProc and not through WindowProc, so a handler that calls it is not
// entered again.
LRESULT CWnd::Default() {
    const MSG& msg = KrMfcState().lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

// Points into the shared state and is no copy; save the contents if they are needed after this
// message.
const MSG* PASCAL CWnd::GetCurrentMessage() { return &KrMfcState().lastSentMsg; }

// Gives the address, so a caller can replace the procedure that DefWindowProc calls.
WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

BOOL CWnd::PreTranslateMessage(MSG* pMsg) { return FALSE; }

// Starts at the message's window and climbs, with hWndStop itself still asked before the loop
// ends. GetParent also returns the owner of a popup, so the walk can pass from a dialog to its
// owner. Windows without a permanent object are passed over.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = FromHandlePermanent(hWnd); pWnd && pWnd->PreTranslateMessage(pMsg)) return TRUE;
        if (hWnd == hWndStop) break;
    }
    return FALSE;
}

// The handlers' defaults do what the window would have done without them.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The parameters here and below are unused because Default takes the stored message: changed
// arguments passed to a base handler have no effect.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
// The result travels back through OnWndMsg as the answer to the message.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
