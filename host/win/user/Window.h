// The window system's own record of a window, for the files of host/win only. A window exists as
// long as its record is in the table; everything else (MFC, the UI driver) goes through the
// user32 calls and messages.
//
// The window system is used from one thread, the UI thread, as a Windows program's windows are.
// Nothing here keeps a record across a call into a window procedure: a procedure may destroy any
// window, so callers look a window up again by its handle afterwards.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

// What a window class keeps per window beyond the common fields (a control's items, a dialog's
// default button...). Owned by the window and freed with it, whatever its procedure does.
struct KrWindowState {
    virtual ~KrWindowState() = default;
};

struct KrWindow {
    HWND handle{};
    std::wstring className;  // as the class was registered
    WNDPROC proc{};
    HINSTANCE instance{};
    HWND parent{};               // child windows only
    HWND owner{};                // top-level windows only
    std::vector<HWND> children;  // in z-order, which is creation order
    UINT_PTR id{};               // GWLP_ID of a child window
    std::wstring text;
    DWORD style{};
    DWORD exStyle{};
    RECT rect{};  // in the parent's client coordinates (screen coordinates for top-level windows)
    LONG_PTR userData{};
    std::vector<std::byte> extra;  // cbWndExtra bytes
    HFONT font{};
    HICON iconSmall{};
    HICON iconBig{};
    UINT templateId{};  // the dialog template the window was made from, 0 if none
    bool destroying{};
    std::unique_ptr<KrWindowState> state;
    // The standard scroll bars (SB_HORZ, SB_VERT) as the window's code set them; WS_HSCROLL and
    // WS_VSCROLL tell whether they are shown.
    SCROLLINFO scroll[2]{};
};

// The table of windows.
KrWindow* KrWindowFind(HWND hwnd);
KrWindow& KrWindowAdd(std::unique_ptr<KrWindow> window);  // gives it a fresh handle
void KrWindowErase(HWND hwnd);
std::vector<HWND> KrTopLevelWindows();  // in creation order
HWND KrDesktopHandle();

// The state of a window's class, made on first use.
template <class T>
T* KrWindowStateOf(HWND hwnd) {
    KrWindow* w = KrWindowFind(hwnd);
    if (!w) return nullptr;
    if (!w->state) w->state = std::make_unique<T>();
    return dynamic_cast<T*>(w->state.get());
}

// Focus bookkeeping that DestroyWindow and ShowWindow need without sending messages.
void KrForgetFocusWithin(HWND root);
bool KrIsSameOrDescendant(HWND root, HWND hwnd);

// A registered or standard window class.
struct KrWindowClass {
    std::wstring name;
    WNDPROC proc{};
    UINT style{};
    int classExtra{};
    int windowExtra{};
    HINSTANCE instance{};
    HICON icon{};
    HCURSOR cursor{};
    HBRUSH background{};
    ATOM atom{};
    bool system{};
};

// The CBT hooks (SetWindowsHookExW(WH_CBT)); nonzero refuses the creation.
LRESULT KrCallCbtHooks(int code, WPARAM wParam, LPARAM lParam);

// Case-insensitive comparison of class names and list entries, as Windows compares them.
bool KrEqualNoCase(std::wstring_view a, std::wstring_view b);
bool KrStartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
int KrCompareNoCase(std::wstring_view a, std::wstring_view b);

// Text out of a WM_SETTEXT/CB_ADDSTRING lParam (NULL is empty).
inline std::wstring KrTextParam(LPARAM lParam) {
    auto p = reinterpret_cast<LPCWSTR>(lParam);
    return p ? std::wstring(p) : std::wstring();
}
// WM_GETTEXT's copy: at most size - 1 characters and a terminating zero; the count copied.
LRESULT KrCopyText(std::wstring_view text, WPARAM size, LPARAM buffer);

// The standard window classes register themselves, each from its own file, with a static object
// of this type: `static const KrSystemClass registration(L"Button", ButtonProc);`.
struct KrSystemClass {
    KrSystemClass(const wchar_t* name, WNDPROC proc, int windowExtra = 0, UINT style = 0, ATOM atom = 0);
};
// The class CreateWindowExW uses for a name (an atom or a string): the one registered by the
// instance, else any registered one, else a standard one; nullptr for an unknown name.
const KrWindowClass* KrFindWindowClass(LPCWSTR name, HINSTANCE instance);

// Timers die with their window.
void KrKillWindowTimers(HWND hwnd);

// Moves a window to another parent (nullptr: it becomes a top-level window), at the end of the
// new parent's z-order.
void KrWindowReparent(HWND hwnd, HWND newParent);
