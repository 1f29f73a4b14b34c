// The keyboard focus, the active window and the mouse capture. There is no keyboard or mouse:
// keys are never down and the cursor rests at the origin.
#include "host/win/user/Foreground.h"
#include "host/win/user/Window.h"

namespace {

struct FocusState {
    HWND focus{};
    HWND active{};
    HWND capture{};
};

FocusState& State() {
    static FocusState state;
    return state;
}

}  // namespace

void KrForgetFocusWithin(HWND root) {
    auto& s = State();
    if (KrIsSameOrDescendant(root, s.focus)) s.focus = nullptr;
    if (KrIsSameOrDescendant(root, s.active)) s.active = nullptr;
    if (KrIsSameOrDescendant(root, s.capture)) s.capture = nullptr;
}

extern "C" {

HWND WINAPI SetFocus(HWND hWnd) {
    auto& s = State();
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hWnd && !IsWindowEnabled(hWnd)) return nullptr;
    HWND old = s.focus;
    if (old == hWnd) return old;
    s.focus = hWnd;
    if (hWnd) s.active = GetAncestor(hWnd, GA_ROOT);
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The old window's handler may have moved the focus elsewhere already.
    if (hWnd && s.focus == hWnd && IsWindow(hWnd))
        SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return IsWindow(old) ? old : nullptr;
}

HWND WINAPI GetFocus(void) {
    auto& s = State();
    if (s.focus && !IsWindow(s.focus)) s.focus = nullptr;
    return s.focus;
}

HWND WINAPI GetActiveWindow(void) {
    auto& s = State();
    if (s.active && !IsWindow(s.active)) s.active = nullptr;
    return s.active;
}

HWND WINAPI SetActiveWindow(HWND hWnd) {
    auto& s = State();
    HWND old = GetActiveWindow();
    if (hWnd && !IsWindow(hWnd)) return nullptr;
    s.active = hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr;
    return old;
}

HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    if (!IsWindow(hWnd)) return FALSE;
    KrRecordForegroundCall(L"SetForegroundWindow", hWnd);
    SetActiveWindow(hWnd);
    return TRUE;
}

BOOL WINAPI BringWindowToTop(HWND hWnd) { return IsWindow(hWnd); }

HWND WINAPI GetCapture(void) {
    auto& s = State();
    if (s.capture && !IsWindow(s.capture)) s.capture = nullptr;
    return s.capture;
}

HWND WINAPI SetCapture(HWND hWnd) {
    HWND old = GetCapture();
    State().capture = IsWindow(hWnd) ? hWnd : nullptr;
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    State().capture = nullptr;
    return TRUE;
}

SHORT WINAPI GetKeyState(int nVirtKey) { return 0; }
SHORT WINAPI GetAsyncKeyState(int vKey) { return 0; }

// The mouse is where the user (the UI driver) last put it, in screen coordinates.
static POINT& CursorPos() {
    static POINT pos{0, 0};
    return pos;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) return FALSE;
    *lpPoint = CursorPos();
    return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
    CursorPos() = POINT{X, Y};
    return TRUE;
}

BOOL WINAPI MessageBeep(UINT uType) { return TRUE; }

}  // extern "C"
