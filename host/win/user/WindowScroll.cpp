// The standard scroll bars of a window: a range, a page and a position that the window's code
// sets and reads. ShowScrollBar shows or hides a bar by the window's WS_HSCROLL and WS_VSCROLL.
#include <algorithm>

#include <windows.h>

#include "host/win/user/Window.h"

namespace {

SCROLLINFO* BarOf(HWND hwnd, int nBar) {
    KrWindow* w = KrWindowFind(hwnd);
    if (!w || (nBar != SB_HORZ && nBar != SB_VERT)) return nullptr;
    return &w->scroll[nBar];
}

// The position stays inside the range, as far as the page allows.
void Clamp(SCROLLINFO& bar) {
    int last = bar.nMax - std::max(static_cast<int>(bar.nPage) - 1, 0);
    bar.nPos = std::max(bar.nMin, std::min(bar.nPos, std::max(last, bar.nMin)));
}

}  // namespace

extern "C" BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
    SCROLLINFO* bar = BarOf(hwnd, nBar);
    if (!bar || !lpsi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpsi->fMask & SIF_RANGE) {
        lpsi->nMin = bar->nMin;
        lpsi->nMax = bar->nMax;
    }
    if (lpsi->fMask & SIF_PAGE) lpsi->nPage = bar->nPage;
    if (lpsi->fMask & SIF_POS) lpsi->nPos = bar->nPos;
    if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = bar->nPos;
    return TRUE;
}

extern "C" int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
    SCROLLINFO* bar = BarOf(hwnd, nBar);
    if (!bar || !lpsi) return 0;
    if (lpsi->fMask & SIF_RANGE) {
        bar->nMin = lpsi->nMin;
        bar->nMax = std::max(lpsi->nMin, lpsi->nMax);
    }
    if (lpsi->fMask & SIF_PAGE) bar->nPage = lpsi->nPage;
    if (lpsi->fMask & SIF_POS) bar->nPos = lpsi->nPos;
    Clamp(*bar);
    return bar->nPos;
}

extern "C" int WINAPI GetScrollPos(HWND hWnd, int nBar) {
    SCROLLINFO* bar = BarOf(hWnd, nBar);
    return bar ? bar->nPos : 0;
}

extern "C" BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DWORD bits = (wBar == SB_HORZ || wBar == SB_BOTH ? WS_HSCROLL : 0) |
                 (wBar == SB_VERT || wBar == SB_BOTH ? WS_VSCROLL : 0);
    w->style = bShow ? (w->style | bits) : (w->style & ~bits);
    return TRUE;
}
