// The window procedure of MFC's windows, the creation hook that attaches a CWnd to its window
// before the window's first message, and what becomes of exceptions thrown by message handlers.
#include <exception>
#include <string>

#include <afxwin.h>
#include <comdef.h>

#include "host/mfc/WndInternal.h"
#include "host/win/kernel/Utf.h"

namespace {

const wchar_t* InternalFailureText() {
    return KrUiText(L"An internal application error has occurred.", L"发生了内部应用程序错误。",
                    L"發生內部應用程式錯誤。");
}

// A handler's exception ends at the window procedure, as in MFC: the user is told (unless the
// exception says the user knows already) and the message gets the result of a failure. Other C++
// exceptions are treated the same way rather than being let through to the caller of the message.
LRESULT FailedMessage(const MSG& msg) { return msg.message == WM_CREATE ? -1 : 0; }

void ReportException(CException* e) {
    if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) {
        wchar_t text[512];
        if (e->GetErrorMessage(text, static_cast<UINT>(std::size(text)), NULL)) {
            AfxMessageBox(text, MB_ICONEXCLAMATION);
        } else {
            AfxMessageBox(InternalFailureText(), MB_ICONEXCLAMATION);
        }
    }
    e->Delete();
}

LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    KrMfcThreadState& state = KrMfcState();
    if (code == HCBT_CREATEWND && state.windowInit) {
        CWnd* pWnd = state.windowInit;
        state.windowInit = NULL;
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        pWnd->Attach(hWnd);
        pWnd->PreSubclassWindow();
        auto old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        if (old != &AfxWndProc) *pWnd->GetSuperWndProcAddr() = old;
    }
    return ::CallNextHookEx(state.cbtHook, code, wParam, lParam);
}

}  // namespace

void AFXAPI AfxHookWindowCreate(CWnd* pWnd) {
    KrMfcThreadState& state = KrMfcState();
    if (!state.cbtHook) state.cbtHook = ::SetWindowsHookExW(WH_CBT, &CbtFilterHook, NULL, 0);
    state.windowInit = pWnd;
}

BOOL AFXAPI AfxUnhookWindowCreate() {
    KrMfcThreadState& state = KrMfcState();
    if (state.windowInit) {
        state.windowInit = NULL;
        return FALSE;  // no window was made
    }
    return TRUE;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd || pWnd->m_hWnd != hWnd) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    KrMfcThreadState& state = KrMfcState();
    MSG saved = state.lastSentMsg;
    state.lastSentMsg = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    try {
        result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        result = FailedMessage(state.lastSentMsg);
        ReportException(e);
    } catch (const _com_error& e) {
        result = FailedMessage(state.lastSentMsg);
        std::wstring text = std::wstring(InternalFailureText()) + L"\n" + e.ErrorMessage();
        AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
    } catch (const std::exception& e) {
        result = FailedMessage(state.lastSentMsg);
        std::wstring text = std::wstring(InternalFailureText()) + L"\n" + KrFromUtf8(e.what());
        AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
    } catch (...) {
        result = FailedMessage(state.lastSentMsg);
        AfxMessageBox(InternalFailureText(), MB_ICONEXCLAMATION);
    }
    // A window whose last message did not reach CWnd::OnNcDestroy is detached all the same, so
    // that no object is left on a window that is gone.
    if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) pWnd->Detach();
    state.lastSentMsg = saved;
    return result;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) { return 0; }
