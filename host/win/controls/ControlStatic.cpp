// The "Static" class: labels, frames, icons and pictures.
#include "host/win/controls/ControlCommon.h"

namespace {

// The icon and the image sit in separate slots, so STM_SETICON does not change what STM_GETIMAGE
// returns. Both start at 0, meaning none was set.
struct StaticState : KrWindowState {
    LPARAM icon = 0;
    LPARAM image = 0;
};

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    StaticState* s = KrWindowStateOf<StaticState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        // Both setters hand back the previous value and free nothing, so releasing the old handle
        // is up to the sender.
        case STM_SETICON: {
            LPARAM old = s->icon;
            s->icon = static_cast<LPARAM>(wParam);
            return old;
        }
        case STM_GETICON:
            return s->icon;
        case STM_SETIMAGE: {
            LPARAM old = s->image;
            s->image = lParam;
            return old;
        }
        case STM_GETIMAGE:
            return s->image;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            // Without SS_NOTIFY the click is swallowed and the parent hears nothing.
            if (KrControlStyle(hwnd) & SS_NOTIFY) KrNotifyParent(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (KrControlStyle(hwnd) & SS_NOTIFY) KrNotifyParent(hwnd, STN_DBLCLK);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// CS_DBLCLKS makes the system send WM_LBUTTONDBLCLK; without it the STN_DBLCLK case would not be
// reached.
const KrSystemClass kStaticClass(L"Static", StaticProc, 0, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
