/*
 * Colours rows by number and reports vertical scrolling to the parent window. When a cell is
 * drawn, the two colour overrides look its row up in the collections the owner fills, and fall
 * back to the base control. The scroll handlers send WM_LIST_SCROLLED with SendMessage, so the
 * parent has handled it before they go on.
 */
#include "ListCtrlBcgEx.h"

BEGIN_MESSAGE_MAP(CListCtrlBcgEx, CBCGPListCtrl)
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CListCtrlBcgEx::CListCtrlBcgEx() : m_lstMarkRow(10), m_mapRowTextColor(10) {
    m_mapRowTextColor.InitHashTable(17);
}

CListCtrlBcgEx::~CListCtrlBcgEx() {
    m_mapRowTextColor.RemoveAll();
    m_lstMarkRow.RemoveAll();
}

void CListCtrlBcgEx::ClearMarkAndColor() {
    m_lstMarkRow.RemoveAll();
    m_mapRowTextColor.RemoveAll();
}

COLORREF CListCtrlBcgEx::OnGetCellBkColor(int nRow, int nColumn) {
    // This is a linear search for every cell asked about, so painting slows as the number of marks
    // grows.
    if (m_lstMarkRow.Find(nRow) != NULL) return LIST_MARK_BKCOLOR;
    return CBCGPListCtrl::OnGetCellBkColor(nRow, nColumn);
}

COLORREF CListCtrlBcgEx::OnGetCellTextColor(int nRow, int nColumn) {
    DWORD dwColor = 0;
    // Lookup's result decides, not the colour, so a stored 0 still draws black text.
    if (m_mapRowTextColor.Lookup(nRow, dwColor)) return dwColor;
    return CBCGPListCtrl::OnGetCellTextColor(nRow, nColumn);
}

void CListCtrlBcgEx::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (nSBCode == SB_ENDSCROLL) {
        CBCGPListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    SCROLLINFO before = {};
    before.cbSize = sizeof(before);
    GetScrollInfo(SB_VERT, &before, SIF_ALL);
    CBCGPListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
    SCROLLINFO after = {};
    after.cbSize = sizeof(after);
    GetScrollInfo(SB_VERT, &after, SIF_ALL);
    // Positions 10 before and 13 after send 3, the way back sends -3, and an unchanged position
    // sends nothing.
    if (after.nPos != before.nPos) {
        ::SendMessage(::GetParent(m_hWnd), WM_LIST_SCROLLED, static_cast<WPARAM>(after.nPos - before.nPos),
                      reinterpret_cast<LPARAM>(m_hWnd));
    }
}

BOOL CListCtrlBcgEx::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    // Told before the list moves, three lines a notch, also when the list cannot move further.
    int nLines = zDelta < 0 ? 3 : -3;
    ::SendMessage(::GetParent(m_hWnd), WM_LIST_SCROLLED, static_cast<WPARAM>(static_cast<INT_PTR>(nLines)),
                  reinterpret_cast<LPARAM>(m_hWnd));
    return static_cast<BOOL>(Default());
}
