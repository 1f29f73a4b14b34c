// The control kit's text editor: a child window whose text is its buffer (m_strBuffer), kept in
// lines separated by LF. Typing and WM_SETTEXT change the buffer; ExportBuffer hands it out as a
// global memory block.
#pragma once

#include <afxwin.h>

#ifndef BCGCBPRODLLEXPORT
#define BCGCBPRODLLEXPORT KR_EXPORT
#endif

class BCGCBPRODLLEXPORT CBCGPEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CBCGPEditCtrl)
public:
    CBCGPEditCtrl();
    ~CBCGPEditCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = NULL);

    // The first nBuffLen characters of strBuffer as a zero-terminated UTF-16 text in a global
    // memory block (GMEM_MOVEABLE; the caller frees it), null when no block could be had.
    // bReplaceTabs: tabs become m_nTabSize spaces; bReplaceEOL: each LF becomes CR LF;
    // bForceAnsi: kept for the calls (the text stays wide).
    virtual HGLOBAL ExportBuffer(const CString& strBuffer, int nBuffLen, BOOL bReplaceTabs, BOOL bReplaceEOL,
                                 BOOL bForceAnsi);
    // Recalculates the scroll bars from the text: a vertical one when there are more lines than
    // fit, a horizontal one when a line is wider than the window (7 pixels a character).
    virtual void UpdateScrollBars();

    const CString& GetText() const { return m_strBuffer; }

    // Settings of the editor's look and keyboard.
    BOOL m_bKeepTabs;        // TRUE: the Tab key inserts a tab, not spaces
    int m_nLeftMarginWidth;  // pixels before the text
    int m_nTabSize;          // characters a tab stands for
    BOOL m_bReadOnly;

    CString m_strBuffer;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The selection, in characters of the buffer (the caret where both are equal).
    int m_nSelStart;
    int m_nSelEnd;

    DECLARE_MESSAGE_MAP()
};
