// DefWindowProcW: what every window does with the messages its own procedure leaves alone.
#include "host/win/user/Window.h"

extern "C" {

// Answers messages straight from the KrWindow record, where the title, font and icons are stored
// and read back. Closing runs as a chain: SC_CLOSE sends WM_CLOSE, and WM_CLOSE calls
// DestroyWindow. The cases that call out return without touching the record again, since it may be
// gone by then. CallWindowProcW simply calls the procedure it is given.
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) return 0;
    switch (Msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // A resource id in place of a name is not a string pointer, so the title is left
            // alone.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
            return TRUE;
        }
        case WM_SETTEXT:
            w->text = KrTextParam(lParam);
            return TRUE;
        case WM_GETTEXT:
            return KrCopyText(w->text, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wParam);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font);
        case WM_SETICON: {
            // Values other than ICON_BIG share the small slot; the previous handle goes back to
            // the sender.
            HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
            HICON old = slot;
            slot = reinterpret_cast<HICON>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
        case WM_ERASEBKGND:
        case WM_NCACTIVATE:
            return TRUE;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        case WM_NOTIFYFORMAT:
            return NFR_UNICODE;
        case WM_SYSCOMMAND:
            // The low four bits are reserved by Windows and masked off: 0xF063 still matches
            // SC_CLOSE, 0xF060.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hWnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL:
        case WM_HELP:
            // Child windows pass these on to their parent.
            if (w->parent && (w->style & WS_CHILD)) return SendMessageW(w->parent, Msg, wParam, lParam);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        default:
            return 0;
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!lpPrevWndFunc) return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

}  // extern "C"
