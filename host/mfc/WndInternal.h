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

// A modal loop of a window: hands the window to the user and makes sure it ends.
struct KrModalRun {
    HWND hwnd{};
    std::function<bool()> isOpen;    // the loop goes on
    std::function<void()> forceEnd;  // ends the loop with IDCANCEL
    std::function<INT_PTR()> result;
};
void KrRunModal(const KrModalRun& run);

// Who acts in modal loops: the headless client's UI driver (host/headless/UiDriver.h) installs
// itself when its library loads, as it does for message boxes. Without one a loop ends at once,
// as by Cancel.
using KrModalUser = void (*)(const KrModalRun& run);
void KrSetModalUser(KrModalUser user);

// The window of a CWnd that may be NULL (without calling a member through a NULL pointer).
inline HWND KrHwndOf(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : NULL; }

// A text in the UI language: English, Simplified or Traditional Chinese.
const wchar_t* KrUiText(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional);
