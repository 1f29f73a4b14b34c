// The headless MFC's own state, shared by the files of host/mfc: what MFC keeps per UI thread.
#pragma once

#include <functional>

#include <afxwin.h>

struct KrMfcThreadState {
    MSG lastSentMsg{};           // the message being handled (CWnd::Default, GetCurrentMessage)
    HWND lockoutNotifyWindow{};  // a window whose control notifications UpdateData holds back
    CWnd* windowInit{};          // the CWnd the next created window is attached to
    HHOOK cbtHook{};
    int modalDepth = 0;
};
KrMfcThreadState& KrMfcState();

// Delivers the posted messages as MFC's message pump does: each one first goes through
// PreTranslateMessage of its window and that window's parents.
void KrMfcPumpMessages();

// A modal loop of a window: hands the window to the UI driver (see host/testing/UiDriver.h) and
// makes sure it ends.
struct KrModalRun {
    HWND hwnd{};
    std::function<bool()> isOpen;    // the loop goes on
    std::function<void()> forceEnd;  // ends the loop with IDCANCEL
    std::function<INT_PTR()> result;
};
void KrRunModal(const KrModalRun& run);

// The window of a CWnd that may be NULL (without calling a member through a NULL pointer).
inline HWND KrHwndOf(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : NULL; }

// A text in the UI language: English, Simplified or Traditional Chinese.
const wchar_t* KrUiText(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional);
