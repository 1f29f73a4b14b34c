// CreateWindowExW and DestroyWindow, with the messages Windows sends on the way.
#include <algorithm>
#include <string>

#include "host/win/user/Window.h"

namespace {

// Creation validates the parent and class name, fills a KrWindow record, adds it to the window
// table, then sends the creation messages to the live handle. Destruction flags a window and its
// subtree, sends WM_DESTROY from the top down, then frees the records from the bottom up. Message
// handlers may destroy windows themselves, so both directions look a record up again by its handle
// after sending rather than trust an old pointer. The destroying flag turns a nested DestroyWindow
// on the same window into a harmless TRUE.
constexpr int kDefaultTopLevelX = 100;
constexpr int kDefaultTopLevelY = 100;
constexpr int kDefaultTopLevelWidth = 640;
constexpr int kDefaultTopLevelHeight = 480;

// An atom given as a class name is a number in a pointer's clothing and must not be read as text:
// 0x8002 becomes "#32770".
std::wstring UnknownClassName(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
    return name;
}

// Flags the whole subtree before the first WM_DESTROY goes out, so a handler that calls
// DestroyWindow on a child gets TRUE back instead of freeing it in the middle of the walk.
void MarkDestroying(HWND hwnd) {
    KrWindow* w = KrWindowFind(hwnd);
    if (!w) return;
    w->destroying = true;
    for (HWND child : w->children) MarkDestroying(child);
}

// WM_DESTROY goes to a window before its children, as on Windows.
void SendDestroy(HWND hwnd) {
    if (!KrWindowFind(hwnd)) return;
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    KrWindow* w = KrWindowFind(hwnd);
    if (!w) return;
    // Iterates a copy, because handlers may change the live list; a child that has vanished
    // meanwhile is skipped by the lookup at the top of the call.
    std::vector<HWND> children = w->children;
    for (HWND child : children) SendDestroy(child);
}

// The records go children first; WM_NCDESTROY is each window's last message.
void FreeTree(HWND hwnd) {
    KrWindow* w = KrWindowFind(hwnd);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) FreeTree(child);
    if (!KrWindowFind(hwnd)) return;
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    // Timers and record go after WM_NCDESTROY, so its handler can still reach the window's state
    // through the handle.
    KrKillWindowTimers(hwnd);
    KrWindowErase(hwnd);
}

}  // namespace

extern "C" {

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
    // A message-only request is treated as one without a parent, so together with WS_CHILD it is
    // refused just below.
    if (hWndParent == HWND_MESSAGE) hWndParent = nullptr;
    bool child = (dwStyle & WS_CHILD) != 0;
    if (child && !hWndParent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (hWndParent && !KrWindowFind(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!lpClassName) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }

    auto window = std::make_unique<KrWindow>();
    if (const KrWindowClass* cls = KrFindWindowClass(lpClassName, hInstance)) {
        window->className = cls->name;
        window->proc = cls->proc;
        // A negative count is clamped first; cast straight to size_t it would become a huge
        // allocation.
        window->extra.resize(static_cast<size_t>(std::max(cls->windowExtra, 0)));
    } else {
        // The module may create a window of a class nothing here implements: it gets a plain one.
        window->className = UnknownClassName(lpClassName);
        window->proc = DefWindowProcW;
    }
    window->instance = hInstance;
    window->exStyle = dwExStyle;
    // WS_VISIBLE is applied once the window is created, as Windows does.
    window->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    if (child) {
        window->parent = hWndParent;
        // For a child, hMenu carries the control id that GetDlgItem searches for. For other
        // windows it is not stored, just passed on in the CREATESTRUCTW.
        window->id = reinterpret_cast<UINT_PTR>(hMenu);
    } else if (hWndParent && hWndParent != KrDesktopHandle()) {
        // The owner is the top-level window: naming a button inside a dialog makes the dialog the
        // owner. DestroyWindow compares owners by exact handle and relies on this.
        window->owner = GetAncestor(hWndParent, GA_ROOT);
    }
    // One default coordinate replaces both: (CW_USEDEFAULT, 50) becomes (100, 100) for a top-level
    // window and (0, 0) for a child.
    if (X == CW_USEDEFAULT || Y == CW_USEDEFAULT) {
        X = child ? 0 : kDefaultTopLevelX;
        Y = child ? 0 : kDefaultTopLevelY;
    }
    if (nWidth == CW_USEDEFAULT || nHeight == CW_USEDEFAULT) {
        nWidth = child ? 0 : kDefaultTopLevelWidth;
        nHeight = child ? 0 : kDefaultTopLevelHeight;
    }
    window->rect = {X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
    HWND hwnd = KrWindowAdd(std::move(window)).handle;

    // A copy keeps cs.lpszClass valid even if a handler destroys the record during creation.
    std::wstring className = KrWindowFind(hwnd)->className;
    CREATESTRUCTW cs{lpParam,
                     hInstance,
                     hMenu,
                     hWndParent,
                     nHeight,
                     nWidth,
                     Y,
                     X,
                     static_cast<LONG>(dwStyle & ~static_cast<DWORD>(WS_VISIBLE)),
                     lpWindowName,
                     className.c_str(),
                     dwExStyle};
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    if (KrCallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
        KrWindowErase(hwnd);
        return nullptr;
    }
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    KrWindow* w = KrWindowFind(hwnd);
    if (!w) return nullptr;
    // Measured after WM_CREATE, whose handler may have resized the window.
    LONG width = w->rect.right - w->rect.left;
    LONG height = w->rect.bottom - w->rect.top;
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if ((w = KrWindowFind(hwnd))) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
    if ((dwStyle & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w || hWnd == KrDesktopHandle()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->destroying) return TRUE;  // already on its way (a handler destroying what is being destroyed)
    // Set before the owned windows go, so their handlers cannot start destroying this one again.
    w->destroying = true;

    // Windows it owns (its dialogs, message boxes) go first.
    for (HWND top : KrTopLevelWindows()) {
        KrWindow* t = KrWindowFind(top);
        if (t && t->owner == hWnd && !t->destroying) DestroyWindow(top);
    }
    if (!(w = KrWindowFind(hWnd))) return TRUE;
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    // Clears focus, activation and capture without sending WM_KILLFOCUS, before the teardown
    // messages begin.
    KrForgetFocusWithin(hWnd);
    MarkDestroying(hWnd);
    SendDestroy(hWnd);
    FreeTree(hWnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return KrWindowFind(hWnd) != nullptr; }

}  // extern "C"
