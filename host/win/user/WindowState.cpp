// A window's text, styles, enabled and visible state, window longs, and its place among windows.
#include <algorithm>
#include <cstring>

#include "host/win/user/Foreground.h"
#include "host/win/user/Window.h"

namespace {

// Reads and changes the record that KrWindowFind returns for a handle, and answers questions about
// how windows are related. Text goes through messages to the window procedure, while styles,
// window longs and links are read from the record directly. Changes to style, enabled state or
// visibility send messages, and their handlers may destroy the window. After such a call the
// record has to be looked up again before it is used.
bool ReadExtra(const KrWindow& w, int index, void* out, size_t size) {
    if (index < 0 || static_cast<size_t>(index) + size > w.extra.size()) return false;
    std::memcpy(out, w.extra.data() + index, size);
    return true;
}

bool WriteExtra(KrWindow& w, int index, const void* in, size_t size) {
    // The whole value must fit: with 8 extra bytes, a 4-byte value may start at index 4 but not at
    // 5. The sign is tested first, because a negative index would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) + size > w.extra.size()) return false;
    std::memcpy(w.extra.data() + index, in, size);
    return true;
}

// Returns a copy in Z order, so the caller's iterators do not depend on the live child list.
std::vector<HWND> SiblingsOf(const KrWindow& w) {
    if (KrWindow* parent = KrWindowFind(w.parent)) return parent->children;
    return KrTopLevelWindows();
}

LONG_PTR GetLong(HWND hWnd, int nIndex, size_t extraSize) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (nIndex) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            // A child reports its parent; a window without one reports its owner.
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID:
            return static_cast<LONG_PTR>(w->id);
        case GWL_STYLE:
            // Going through LONG keeps the sign: a style with WS_POPUP, the top bit, comes back
            // negative, as it does from GetWindowLongW.
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            break;
    }
    // Other indexes are byte offsets into the window's extra bytes. The size tells whether the
    // caller came through the LONG or the LONG_PTR function.
    if (extraSize == sizeof(LONG)) {
        LONG value = 0;
        if (ReadExtra(*w, nIndex, &value, sizeof(value))) return value;
    } else {
        LONG_PTR value = 0;
        if (ReadExtra(*w, nIndex, &value, sizeof(value))) return value;
    }
    // A stored 0 also returns 0, but without setting this error.
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetLong(HWND hWnd, int nIndex, LONG_PTR value, size_t extraSize) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Read before anything changes, since the previous value is the result.
    LONG_PTR old = GetLong(hWnd, nIndex, extraSize);
    switch (nIndex) {
        case GWLP_WNDPROC:
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HINSTANCE:
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_HWNDPARENT:
            if (w->parent) return old;  // a child keeps its parent; SetParent moves it
            w->owner = reinterpret_cast<HWND>(value);
            return old;
        case GWLP_ID:
            w->id = static_cast<UINT_PTR>(value);
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            // The handler of WM_STYLECHANGING gets a pointer to this structure and may edit
            // styleNew; what it leaves there is what gets stored.
            STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
            SendMessageW(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
            // That handler may have destroyed the window, so the record is fetched again.
            if (!(w = KrWindowFind(hWnd))) return old;
            (nIndex == GWL_STYLE ? w->style : w->exStyle) = ss.styleNew;
            SendMessageW(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
            return old;
        }
        case GWLP_USERDATA:
            w->userData = value;
            return old;
        default:
            break;
    }
    // The value is narrowed to a LONG first, so only sizeof(LONG) bytes are written and the extra
    // bytes behind them stay intact.
    bool written = extraSize == sizeof(LONG) ? [&] {
        LONG v = static_cast<LONG>(value);
        return WriteExtra(*w, nIndex, &v, sizeof(v));
    }()
                                             : WriteExtra(*w, nIndex, &value, sizeof(value));
    if (!written) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

}  // namespace

extern "C" {

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) { return GetLong(hWnd, nIndex, sizeof(LONG_PTR)); }
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG_PTR));
}
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
    // Where pointers have 64 bits the cast keeps the low 32, so pointers and procedures need
    // GetWindowLongPtrW.
    return static_cast<LONG>(GetLong(hWnd, nIndex, sizeof(LONG)));
}
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
    return static_cast<LONG>(SetLong(hWnd, nIndex, dwNewLong, sizeof(LONG)));
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The window procedure decides what the text means and whether it is accepted; only a positive
    // answer counts as success.
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) > 0;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (!lpString || nMaxCount <= 0) return 0;
    // Terminated before the handle is checked, so an invalid window leaves the caller an empty
    // string.
    lpString[0] = L'\0';
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(
        SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // True if the window is already in the state asked for: enabling an enabled window compares
    // false with false and returns without WM_ENABLE. The result tells whether the window was
    // disabled before, not whether the call succeeded.
    if (wasDisabled == !bEnable) return wasDisabled;
    if (!bEnable) {
        // A disabled window cannot keep the keyboard focus.
        if (KrIsSameOrDescendant(hWnd, GetFocus())) SetFocus(nullptr);
        // Losing the focus can run window procedures, so the record is looked up again.
        if (!(w = KrWindowFind(hWnd))) return wasDisabled;
        w->style |= WS_DISABLED;
    } else {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    }
    // Sent after the style bit has changed, so that the handler sees the new state.
    SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    KrWindow* w = KrWindowFind(hWnd);
    // Looks at the window's own bit only; a disabled parent does not count.
    return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // Every command but SW_HIDE shows the window, including those that minimize it.
    bool show = nCmdShow != SW_HIDE;
    if (show != wasVisible) {
        // A top-level window that goes away takes the keyboard focus with it.
        if (!show && !w->parent && KrIsSameOrDescendant(hWnd, GetFocus())) SetFocus(nullptr);
        if (!IsWindow(hWnd)) return wasVisible;
        // Sent before WS_VISIBLE changes, so the handler still finds the old visibility in the
        // style.
        SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!(w = KrWindowFind(hWnd))) return wasVisible;
        if (show) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        }
    }
    // This part also runs if the visibility did not change: a visible window can still be
    // maximized, restored or activated.
    if ((w = KrWindowFind(hWnd))) {
        if (nCmdShow == SW_MAXIMIZE) KrRecordForegroundCall(L"ShowWindow(SW_MAXIMIZE)", hWnd);
        if (nCmdShow == SW_MAXIMIZE) w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
        if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE)
            w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
        if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL)
            w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        // Only top-level windows are activated, and not by the commands that show without
        // activating.
        bool activate = show && !w->parent && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
                        nCmdShow != SW_SHOWMINNOACTIVE;
        // Comes last because activation may run window procedures, and `w` is not used after it.
        if (activate) SetActiveWindow(hWnd);
    }
    return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) return FALSE;
    // A window counts as visible only if its ancestors are too: a child with WS_VISIBLE in a
    // hidden dialog gives FALSE.
    for (; w; w = KrWindowFind(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
    }
    return TRUE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
    KrWindow* w = KrWindowFind(hWnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hWnd) {
    KrWindow* w = KrWindowFind(hWnd);
    return w && (w->style & WS_MAXIMIZE);
}

HWND WINAPI GetParent(HWND hWnd) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->style & WS_CHILD) return w->parent;
    // A pop-up window's "parent" is its owner.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
    KrWindow* w = KrWindowFind(hWndChild);
    if (!w || (hWndNewParent && !IsWindow(hWndNewParent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Top-level windows store a null parent, but callers get the desktop as the old one, so null
    // is left to mean failure.
    HWND old = w->parent ? w->parent : KrDesktopHandle();
    // The desktop as new parent means top-level and is turned into the stored null.
    if (hWndNewParent == KrDesktopHandle()) hWndNewParent = nullptr;
    KrWindowReparent(hWndChild, hWndNewParent);
    return old;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
    KrWindow* w = KrWindowFind(hwnd);
    if (!w || hwnd == KrDesktopHandle()) return nullptr;
    switch (gaFlags) {
        case GA_PARENT:
            return w->parent ? w->parent : KrDesktopHandle();
        case GA_ROOT:
        case GA_ROOTOWNER: {
            while (KrWindow* p = KrWindowFind(w->parent)) w = p;
            // GA_ROOT stops at the top of the parent chain. GA_ROOTOWNER goes on to the owner,
            // climbs to that owner's root and repeats: for a pop-up owned by a button in dialog D
            // it reaches D, then D's owner if there is one.
            if (gaFlags == GA_ROOTOWNER) {
                while (KrWindow* o = KrWindowFind(w->owner)) {
                    while (KrWindow* p = KrWindowFind(o->parent)) o = p;
                    w = o;
                }
            }
            return w->handle;
        }
        default:
            return nullptr;
    }
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The front of the child list is the topmost child.
    if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER) return w->owner;
    if (uCmd == GW_ENABLEDPOPUP) return nullptr;
    std::vector<HWND> siblings = SiblingsOf(*w);
    if (siblings.empty()) return nullptr;
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            // Next means one step down in the Z order, previous one step up; at either end the
            // result is null.
            return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
        default:
            return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND hWnd) {
    if (!hWnd || hWnd == KrDesktopHandle()) {
        std::vector<HWND> top = KrTopLevelWindows();
        return top.empty() ? nullptr : top.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w || hWndParent == hWnd) return FALSE;
    // Starting at the parent keeps a window from being its own child. Deeper descendants count as
    // children too.
    return w->parent && KrIsSameOrDescendant(hWndParent, w->parent);
}

HWND WINAPI GetDesktopWindow(void) { return KrDesktopHandle(); }

HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
    std::vector<HWND> candidates;
    if (!hWndParent || hWndParent == KrDesktopHandle()) {
        candidates = KrTopLevelWindows();
    } else if (KrWindow* parent = KrWindowFind(hWndParent)) {
        candidates = parent->children;
    }
    auto it = candidates.begin();
    if (hWndChildAfter) {
        // The search goes on behind this window, so a caller can step through the matches by
        // passing in the last one. If it is not among the candidates, nothing is found.
        it = std::find(candidates.begin(), candidates.end(), hWndChildAfter);
        if (it != candidates.end()) ++it;
    }
    for (; it != candidates.end(); ++it) {
        KrWindow* w = KrWindowFind(*it);
        if (!w) continue;
        // A null class or title matches anything. Class names compare without case, titles
        // exactly. Only the candidates themselves are tested, not their children.
        if (lpszClass && !IS_INTRESOURCE(lpszClass) && !KrEqualNoCase(w->className, lpszClass)) continue;
        if (lpszWindow && w->text != lpszWindow) continue;
        return *it;
    }
    return nullptr;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
    return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    KrWindow* w = KrWindowFind(hWndParent ? hWndParent : KrDesktopHandle());
    if (!w || !lpEnumFunc) return FALSE;
    // Works on a copy, because the callback may create or destroy windows. With a null parent the
    // walk covers the top-level windows and their descendants.
    std::vector<HWND> children = hWndParent ? w->children : KrTopLevelWindows();
    for (HWND child : children) {
        if (!IsWindow(child)) continue;
        if (!lpEnumFunc(child, lParam)) return FALSE;
        // Depth first: a child's own children come before its next sibling. The child is looked up
        // again, as the callback may have destroyed it.
        if (KrWindow* c = KrWindowFind(child); c && !c->children.empty()) {
            // A FALSE from the callback ends the walk on all levels.
            if (!EnumChildWindows(child, lpEnumFunc, lParam)) return FALSE;
        }
    }
    return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc) return FALSE;
    for (HWND top : KrTopLevelWindows()) {
        // Unlike EnumChildWindows with a null parent, this does not descend into children. A
        // window destroyed by an earlier callback is skipped.
        if (IsWindow(top) && !lpEnumFunc(top, lParam)) return FALSE;
    }
    return TRUE;
}

}  // extern "C"
