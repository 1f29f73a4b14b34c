// CWnd's modal loop and the message pump of the headless MFC.
#include <afxwin.h>

#include "host/mfc/WndInternal.h"

namespace {

// Bounds one pump, so that handlers which keep posting messages can't hold it forever; messages
// past the count stay queued for the next call.
constexpr int kMaxMessagesPerPump = 100000;

KrModalUser& ModalUser() {
    static KrModalUser user = nullptr;
    return user;
}

}  // namespace

void KrSetModalUser(KrModalUser user) { ModalUser() = user; }

// With no user installed nobody could answer the window, so an open loop is ended through
// forceEnd, which for RunModalLoop means IDCANCEL.
void KrRunModal(const KrModalRun& run) {
    if (KrModalUser user = ModalUser()) {
        user(run);
        return;
    }
    if (run.isOpen()) run.forceEnd();
}

void KrMfcPumpMessages() {
    MSG msg;
    for (int n = 0; n < kMaxMessagesPerPump && ::PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE); ++n) {
        if (!msg.hwnd || !::IsWindow(msg.hwnd)) continue;
        CWinThread* thread = AfxGetThread();
        BOOL eaten = thread ? thread->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(NULL, &msg);
        if (!eaten) ::DispatchMessageW(&msg);
    }
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// The result is stored even when no loop is open. Clearing the flag lets only the first call post
// WM_NULL, which wakes a loop waiting for messages.
void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        PostMessage(WM_NULL);
    }
}

int CWnd::RunModalLoop(DWORD dwFlags) {
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    if ((dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
    KrModalRun run;
    run.hwnd = m_hWnd;
    run.isOpen = [this] { return ContinueModal() && m_hWnd && ::IsWindow(m_hWnd); };
    run.forceEnd = [this] { EndModalLoop(IDCANCEL); };
    run.result = [this] { return static_cast<INT_PTR>(m_nModalResult); };
    // The callbacks capture this, so the CWnd object must outlive the run.
    KrRunModal(run);
    m_nFlags &= ~WF_MODALLOOP;
    return m_nModalResult;
}
