// The list control of the template comparison: rows marked by number (drawn on a grey
// background), a text colour per row number, and a report to the parent of every vertical scroll
// (WM_LIST_SCROLLED), so that the parent can scroll a twin list by as many lines.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>
#include <afxtempl.h>
#include <BCGPEdit.h>

// Sent by CListCtrlBcgEx to its parent: wParam the lines scrolled (signed, positive downwards),
// lParam the list's window handle. The result is not used.
#define WM_LIST_SCROLLED 20001

// The background of a marked row.
#define LIST_MARK_BKCOLOR RGB(196, 192, 192)

class CListCtrlBcgEx : public CBCGPListCtrl {
public:
    CListCtrlBcgEx();
    ~CListCtrlBcgEx() override;

    // Removes every mark and every row colour; nothing is redrawn.
    void ClearMarkAndColor();

    COLORREF OnGetCellTextColor(int nRow, int nColumn) override;
    COLORREF OnGetCellBkColor(int nRow, int nColumn) override;

    // The owner appends the numbers of marked rows (a number may occur twice) and sets the text
    // colour of a row number; marks and colours stay at their numbers whatever the rows do.
    CList<int, int> m_lstMarkRow;
    CMap<int, int, DWORD, DWORD> m_mapRowTextColor;

protected:
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

    DECLARE_MESSAGE_MAP()
};
