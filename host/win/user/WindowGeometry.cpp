// Window rectangles and coordinates. A window has no frame here: its client area is its whole
// rectangle, and a child's position is relative to its parent's top-left corner. Nothing is
// painted, so invalidating and updating only succeed.
#include <algorithm>

#include "host/win/user/Foreground.h"
#include "host/win/user/Window.h"

namespace {

// Top-left corner of a window's client area in screen coordinates.
POINT ScreenOrigin(HWND hwnd) {
    POINT origin{0, 0};
    // The sum runs from the window up through its parents until a handle is not found. A child at
    // (10, 5) in a top-level window at (100, 50) gives (110, 55); an unknown handle gives (0, 0).
    for (KrWindow* w = KrWindowFind(hwnd); w; w = KrWindowFind(w->parent)) {
        origin.x += w->rect.left;
        origin.y += w->rect.top;
    }
    return origin;
}

// Reorders the parent's child list, whose front is the top of the Z order. A window without a
// parent has no such list, so its place stays as it is; the two topmost values are left to
// SetWindowPos.
void PlaceInZOrder(HWND hwnd, HWND after) {
    KrWindow* w = KrWindowFind(hwnd);
    if (!w || after == HWND_TOPMOST || after == HWND_NOTOPMOST) return;
    KrWindow* parent = KrWindowFind(w->parent);
    if (!parent) return;
    auto& siblings = parent->children;
    // The old entry goes first, so that the window is never listed twice and the position found
    // below is not shifted by a later erase.
    std::erase(siblings, hwnd);
    if (after == HWND_TOP) {
        siblings.insert(siblings.begin(), hwnd);
    } else if (after == HWND_BOTTOM) {
        siblings.push_back(hwnd);
    } else {
        // Moving A behind B in {A, B, C} leaves {B, C} after the erase and {B, A, C} after the
        // insert. If `after` is not a sibling, the window goes to the bottom.
        auto it = std::find(siblings.begin(), siblings.end(), after);
        siblings.insert(it == siblings.end() ? it : it + 1, hwnd);
    }
}

}  // namespace

extern "C" {

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT old = w->rect;
    RECT r = old;
    if (!(uFlags & SWP_NOMOVE)) {
        // A move keeps the size: (10, 10, 110, 60) moved to (30, 40) becomes (30, 40, 130, 90).
        r.right = X + (old.right - old.left);
        r.bottom = Y + (old.bottom - old.top);
        r.left = X;
        r.top = Y;
    }
    if (!(uFlags & SWP_NOSIZE)) {
        // Measured from r.left and r.top, which already hold the new position if there was a move.
        // Negative sizes become 0, so right and bottom are not put before left and top.
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
    }
    // Stored before any message is sent, so that handlers of WM_MOVE and WM_SIZE read the new
    // geometry.
    w->rect = r;
    if (!(uFlags & SWP_NOZORDER)) PlaceInZOrder(hWnd, hWndInsertAfter);
    // The topmost band of top-level windows.
    if (!(uFlags & SWP_NOZORDER) && (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST)) {
        bool topmost = hWndInsertAfter == HWND_TOPMOST;
        w->exStyle = topmost ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~static_cast<DWORD>(WS_EX_TOPMOST));
        KrRecordForegroundCall(topmost ? L"SetWindowPos(HWND_TOPMOST)" : L"SetWindowPos(HWND_NOTOPMOST)", hWnd);
    }
    // The rectangles decide, not the flags: a call that asks for the present position and size
    // sends neither message.
    bool moved = r.left != old.left || r.top != old.top;
    bool sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
    if (moved) SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    // The WM_MOVE handler may have destroyed the window, so the handle is checked again before
    // each further step, and `w` is not used from here on.
    if (sized && IsWindow(hWnd))
        SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
    // SW_SHOWNA shows the window without activating it.
    if ((uFlags & SWP_SHOWWINDOW) && IsWindow(hWnd)) ShowWindow(hWnd, SW_SHOWNA);
    if ((uFlags & SWP_HIDEWINDOW) && IsWindow(hWnd)) ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    // SWP_NOZORDER makes the null insert-after handle, which equals HWND_TOP, have no effect.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w || !lpRect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The stored rectangle already contains the window's own offset from its parent, so only the
    // parent's origin is added. Starting at the window itself would count that offset twice.
    POINT origin = ScreenOrigin(w->parent);
    *lpRect = w->rect;
    OffsetRect(lpRect, origin.x, origin.y);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    KrWindow* w = KrWindowFind(hWnd);
    if (!w || !lpRect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    if (!IsWindow(hWnd) || !lpPoint) return FALSE;
    // Starts at the window itself, unlike GetWindowRect, because the point is relative to this
    // window's own corner.
    POINT origin = ScreenOrigin(hWnd);
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    if (!IsWindow(hWnd) || !lpPoint) return FALSE;
    // The exact inverse of ClientToScreen: the same origin is subtracted, so converting there and
    // back returns the same point.
    POINT origin = ScreenOrigin(hWnd);
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    // Null and the desktop both stand for screen coordinates, whose origin is (0, 0).
    POINT from = (hWndFrom && hWndFrom != KrDesktopHandle()) ? ScreenOrigin(hWndFrom) : POINT{0, 0};
    POINT to = (hWndTo && hWndTo != KrDesktopHandle()) ? ScreenOrigin(hWndTo) : POINT{0, 0};
    // One offset serves all points: from a window at (100, 50) to one at (30, 20) it is (70, 30),
    // and the point (1, 1) becomes (71, 31).
    LONG dx = from.x - to.x;
    LONG dy = from.y - to.y;
    // A null array skips the loop, but the offset is still returned.
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // Horizontal offset in the low word, vertical in the high word, each cut to 16 bits. An offset
    // of -5 is stored as 0xFFFB, so a caller has to read the words as signed.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) { return !hWnd || IsWindow(hWnd); }
BOOL WINAPI UpdateWindow(HWND hWnd) { return IsWindow(hWnd); }
BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HANDLE hrgnUpdate, UINT flags) {
    return !hWnd || IsWindow(hWnd);
}

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (!lprc) return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
    if (!lprcDst || !lprcSrc) return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* lprc) {
    // Zero or negative width or height counts as empty, and so does a null pointer. IntersectRect
    // and UnionRect rely on this test.
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
    // Left and top belong to the rectangle, right and bottom do not: (0, 0, 10, 10) contains (9,
    // 9) but not (10, 10). Adjoining rectangles therefore share no point.
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
    if (!lprc) return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
    if (!lprc) return FALSE;
    // Negative amounts shrink, and may turn the rectangle inside out: (10, 10, 20, 20) by -6 gives
    // (16, 16, 14, 14), which IsRectEmpty reports as empty.
    lprc->left -= dx;
    lprc->right += dx;
    lprc->top -= dy;
    lprc->bottom += dy;
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
    if (!lprcDst || !lprcSrc1 || !lprcSrc2) return FALSE;
    // Computed in a local, so the destination may be one of the sources. (0, 0, 10, 10) and (5, 5,
    // 20, 20) give (5, 5, 10, 10).
    RECT r{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
           std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
    // Rectangles that are apart or only touch at an edge end here, with the destination set to
    // zeros.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
    if (!lprcDst || !lprcSrc1 || !lprcSrc2) return FALSE;
    // An empty source adds nothing, so its coordinates must not stretch the union; the other
    // rectangle is the result. FALSE comes back if both are empty.
    if (IsRectEmpty(lprcSrc1)) return CopyRect(lprcDst, lprcSrc2) && !IsRectEmpty(lprcSrc2);
    if (IsRectEmpty(lprcSrc2)) return CopyRect(lprcDst, lprcSrc1);
    *lprcDst = RECT{std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
                    std::max(lprcSrc1->right, lprcSrc2->right), std::max(lprcSrc1->bottom, lprcSrc2->bottom)};
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2) {
    // A null pointer equals nothing, not even another null.
    return lprc1 && lprc2 && lprc1->left == lprc2->left && lprc1->top == lprc2->top &&
           lprc1->right == lprc2->right && lprc1->bottom == lprc2->bottom;
}

}  // extern "C"
