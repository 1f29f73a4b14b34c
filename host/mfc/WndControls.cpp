// The control wrappers: each method is the message the control answers.
#include <string>

#include <afxwin.h>

// Wraps the standard Windows controls as thin classes that hold no copy of the control's data. A
// Create method passes the system class name to CWnd::Create; after that, the calls turn into
// messages to m_hWnd and the control's answer is returned, error codes included. The combo box and
// list box classes mirror each other with CB_ and LB_ messages, and their CString getters are
// built on the length and raw buffer getters. The work done here is mostly packing arguments into
// WPARAM and LPARAM, so the width and order of those arguments are what a change must respect.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {

// Casts the answer to T, an int unless the caller names another type. Values as wide as a pointer
// need an explicit T, or their upper half is lost in a 64-bit build. Handles cannot use it, as
// static_cast does not turn an integer into a pointer; those methods call SendMessageW themselves.
template <class T = int>
T Send(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return static_cast<T>(::SendMessageW(hWnd, message, wParam, lParam));
}

LPARAM Text(LPCTSTR text) { return reinterpret_cast<LPARAM>(text); }

}  // namespace

// CStatic
BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"Static", lpszText, dwStyle, rect, pParentWnd, nID);
}
// Returns the icon shown before, or NULL; the caller still has to manage the lifetime of both.
HICON CStatic::SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, STM_GETICON, 0, 0)); }
HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) {
    // The 0 in wParam is IMAGE_BITMAP, which tells the control what kind of handle lParam holds.
    return reinterpret_cast<HBITMAP>(
        ::SendMessageW(m_hWnd, STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(hBitmap)));
}
HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, STM_GETIMAGE, 0, 0));
}

// CButton
BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
// The answer combines the check state in its low bits with flags for pushed and focused, so mask
// it before comparing; GetCheck gives the check state alone.
UINT CButton::GetState() const { return Send<UINT>(m_hWnd, BM_GETSTATE); }
// Changes only the pushed look; it neither checks the button nor sends the parent a click.
void CButton::SetState(BOOL bHighlight) { Send(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
int CButton::GetCheck() const { return Send(m_hWnd, BM_GETCHECK); }
void CButton::SetCheck(int nCheck) { Send(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
// The low word holds the button's own styles and the high word the general window styles. A style
// of 0x50010003 gives 3, an automatic check box.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
// Replaces the button styles in the low word; bRedraw in lParam decides whether the button is
// repainted at once.
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { Send(m_hWnd, BM_SETSTYLE, nStyle, bRedraw); }
HICON CButton::SetIcon(HICON hIcon) {
    // The 1 in wParam is IMAGE_ICON. Icon and bitmap share one message, so this value must match
    // the kind of handle passed.
    return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, BM_SETIMAGE, 1, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, BM_GETIMAGE, 1, 0)); }
HBITMAP CButton::SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(
        ::SendMessageW(m_hWnd, BM_SETIMAGE, 0, reinterpret_cast<LPARAM>(hBitmap)));
}
HBITMAP CButton::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, BM_GETIMAGE, 0, 0));
}

// CEdit
BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"Edit", NULL, dwStyle, rect, pParentWnd, nID);
}
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    // Positions count characters, and the end is the first one not selected. 0 and -1 select all
    // the text; a start of -1 removes the selection.
    Send(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
}
void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    // Takes the packed form that GetSel returns: 0x00050002 selects from 2 up to 5. Each position
    // has 16 bits, so larger ones need the overload with two ints.
    Send(m_hWnd, EM_SETSEL, LOWORD(dwSelection), HIWORD(dwSelection));
}
// Start and end share one DWORD with 16 bits each, so this form suits only texts whose positions
// stay within 65535.
DWORD CEdit::GetSel() const { return Send<DWORD>(m_hWnd, EM_GETSEL); }
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    // Passing addresses makes the control write both positions at full 32-bit width, which avoids
    // the limit of the packed answer.
    DWORD start = 0, end = 0;
    ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    // With nothing selected the text is inserted at the caret. If bCanUndo is FALSE, the user
    // cannot undo the replacement.
    Send(m_hWnd, EM_REPLACESEL, bCanUndo, Text(lpszNewText));
}
// Limits what the user can type or paste; text set by the program is not cut, nor is text already
// there.
void CEdit::LimitText(int nChars) { Send(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
void CEdit::SetLimitText(UINT nMax) { Send(m_hWnd, EM_SETLIMITTEXT, nMax); }
UINT CEdit::GetLimitText() const { return Send<UINT>(m_hWnd, EM_GETLIMITTEXT); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return Send<BOOL>(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly));
}
BOOL CEdit::GetModify() const { return Send<BOOL>(m_hWnd, EM_GETMODIFY); }
// The control sets this flag itself when the user edits, so clear it after loading or saving to
// detect new changes.
void CEdit::SetModify(BOOL bModified) { Send(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(bModified)); }
// An empty edit control still counts as one line, so the result is at least 1.
int CEdit::GetLineCount() const { return Send(m_hWnd, EM_GETLINECOUNT); }
// Gives the position of the line's first character; -1 asks for the line with the caret, and a
// line past the end gives -1.
int CEdit::LineIndex(int nLine) const { return Send(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(nLine)); }
int CEdit::LineLength(int nLine) const { return Send(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(nLine)); }
int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
    *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(nMaxLength);
    // The control reads the buffer's size from its first word, so that must be written before the
    // call. The copied text gets no terminator: the caller must use the returned count to end it.
    return Send(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
}
BOOL CEdit::CanUndo() const { return Send<BOOL>(m_hWnd, EM_CANUNDO); }
// The undo itself can be undone, so a second call brings the change back.
BOOL CEdit::Undo() { return Send<BOOL>(m_hWnd, EM_UNDO); }
void CEdit::EmptyUndoBuffer() { Send(m_hWnd, EM_EMPTYUNDOBUFFER); }
void CEdit::Clear() { Send(m_hWnd, WM_CLEAR); }
void CEdit::Copy() { Send(m_hWnd, WM_COPY); }
void CEdit::Cut() { Send(m_hWnd, WM_CUT); }
void CEdit::Paste() { Send(m_hWnd, WM_PASTE); }
// A character of 0 turns masking off and shows the text as typed.
void CEdit::SetPasswordChar(TCHAR ch) { Send(m_hWnd, EM_SETPASSWORDCHAR, static_cast<WPARAM>(ch)); }
TCHAR CEdit::GetPasswordChar() const { return Send<TCHAR>(m_hWnd, EM_GETPASSWORDCHAR); }
BOOL CEdit::SetCueBanner(LPCWSTR lpszText, BOOL fDrawIfFocused) {
    // The cue shows while the control is empty; fDrawIfFocused keeps it visible after the control
    // gets the focus, until the user types.
    return Send<BOOL>(m_hWnd, EM_SETCUEBANNER, static_cast<WPARAM>(fDrawIfFocused), Text(lpszText));
}

// CComboBox
BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"ComboBox", NULL, dwStyle, rect, pParentWnd, nID);
}
int CComboBox::GetCount() const { return Send(m_hWnd, CB_GETCOUNT); }
int CComboBox::GetCurSel() const { return Send(m_hWnd, CB_GETCURSEL); }
// An index of -1 clears the selection, and the answer is then CB_ERR although nothing failed.
int CComboBox::SetCurSel(int nSelect) { return Send(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const {
    // Nothing here limits the copy, so the buffer must hold GetLBTextLen plus 1 characters.
    return Send(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText));
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    int length = GetLBTextLen(nIndex);
    // A bad index must stop here: with CB_ERR, which is -1, the size computed below would wrap to
    // 0 and leave no room for the text.
    if (length == CB_ERR) {
        rString.Empty();
        return;
    }
    // The message also writes a terminator, so a text of 5 characters needs 6 places.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetLBText(nIndex, text.data());
    rString = CString(text.c_str(), length);
}
int CComboBox::GetLBTextLen(int nIndex) const {
    return Send(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex));
}
// In a sorted box the string goes to its sorted place, so use the returned index for later calls
// such as SetItemData.
int CComboBox::AddString(LPCTSTR lpszString) { return Send(m_hWnd, CB_ADDSTRING, 0, Text(lpszString)); }
// Returns how many items remain. The items behind the deleted one move down, so delete from the
// end when removing several by index.
int CComboBox::DeleteString(UINT nIndex) { return Send(m_hWnd, CB_DELETESTRING, nIndex); }
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
    // Does not sort, even in a sorted box; -1 appends at the end.
    return Send(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(nIndex), Text(lpszString));
}
void CComboBox::ResetContent() { Send(m_hWnd, CB_RESETCONTENT); }
int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const {
    // Matches the beginning of an item without regard to case. The search starts after nStartAfter
    // and wraps round; -1 searches from the top.
    return Send(m_hWnd, CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszString));
}
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return Send(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), Text(lpszFind));
}
int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString) {
    // Searches as FindString does and selects the match; without one the selection stays as it was
    // and CB_ERR comes back.
    return Send(m_hWnd, CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszString));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Send(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    // Needs the wide type because the value may be a pointer. CB_ERR marks a failure, so a stored
    // -1 cannot be told from one.
    return Send<DWORD_PTR>(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex));
}
int CComboBox::SetItemDataPtr(int nIndex, void* pData) {
    // Only the address is stored; the object must outlive the item, and deleting the item does not
    // free it.
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
void* CComboBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
BOOL CComboBox::LimitText(int nMaxChars) {
    return Send<BOOL>(m_hWnd, CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars));
}
DWORD CComboBox::GetEditSel() const { return Send<DWORD>(m_hWnd, CB_GETEDITSEL); }
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
    // Both positions are packed into 16 bits each, start in the low word. An end of -1 extends the
    // selection to the end of the text.
    return Send<BOOL>(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar));
}
void CComboBox::ShowDropDown(BOOL bShowIt) { Send(m_hWnd, CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt)); }
BOOL CComboBox::GetDroppedState() const { return Send<BOOL>(m_hWnd, CB_GETDROPPEDSTATE); }
int CComboBox::SetDroppedWidth(UINT nWidth) { return Send(m_hWnd, CB_SETDROPPEDWIDTH, nWidth); }
int CComboBox::GetDroppedWidth() const { return Send(m_hWnd, CB_GETDROPPEDWIDTH); }
int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    // An index of -1 means the selection field. The list uses index 0 for all items, unless each
    // may have its own height.
    return Send(m_hWnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(cyItemHeight));
}
int CComboBox::GetItemHeight(int nIndex) const {
    return Send(m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex));
}
int CComboBox::GetTopIndex() const { return Send(m_hWnd, CB_GETTOPINDEX); }
int CComboBox::SetTopIndex(int nIndex) { return Send(m_hWnd, CB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
int CComboBox::SetExtendedUI(BOOL bExtended) {
    return Send(m_hWnd, CB_SETEXTENDEDUI, static_cast<WPARAM>(bExtended));
}
BOOL CComboBox::GetExtendedUI() const { return Send<BOOL>(m_hWnd, CB_GETEXTENDEDUI); }
void CComboBox::Clear() { Send(m_hWnd, WM_CLEAR); }
void CComboBox::Copy() { Send(m_hWnd, WM_COPY); }
void CComboBox::Cut() { Send(m_hWnd, WM_CUT); }
void CComboBox::Paste() { Send(m_hWnd, WM_PASTE); }

// CListBox
BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(L"ListBox", NULL, dwStyle, rect, pParentWnd, nID);
}
int CListBox::GetCount() const { return Send(m_hWnd, LB_GETCOUNT); }
int CListBox::GetCurSel() const { return Send(m_hWnd, LB_GETCURSEL); }
int CListBox::SetCurSel(int nSelect) { return Send(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const {
    return Send(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
}
void CListBox::GetText(int nIndex, CString& rString) const {
    int length = GetTextLen(nIndex);
    // The same guard as in the combo box: LB_ERR is -1 and must not reach the size calculation.
    if (length == LB_ERR) {
        rString.Empty();
        return;
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetText(nIndex, text.data());
    // The length excludes the terminator, so the extra place in the buffer does not become part of
    // the string.
    rString = CString(text.c_str(), length);
}
int CListBox::GetTextLen(int nIndex) const {
    return Send(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex));
}
int CListBox::AddString(LPCTSTR lpszItem) { return Send(m_hWnd, LB_ADDSTRING, 0, Text(lpszItem)); }
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem) {
    // As with the combo box, -1 appends and sorting is skipped; AddString is the call that
    // respects the sort order.
    return Send(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(nIndex), Text(lpszItem));
}
int CListBox::DeleteString(UINT nIndex) { return Send(m_hWnd, LB_DELETESTRING, nIndex); }
void CListBox::ResetContent() { Send(m_hWnd, LB_RESETCONTENT); }
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return Send(m_hWnd, LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszItem));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return Send(m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), Text(lpszFind));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem) {
    return Send(m_hWnd, LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszItem));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Send(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const {
    // The wide type keeps pointers stored through SetItemDataPtr whole in a 64-bit build.
    return Send<DWORD_PTR>(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(nIndex));
}
int CListBox::SetItemDataPtr(int nIndex, void* pData) {
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
void* CListBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
// Gives a positive value for a selected item, 0 for an unselected one and LB_ERR for a bad index,
// so do not test it merely for nonzero.
int CListBox::GetSel(int nIndex) const { return Send(m_hWnd, LB_GETSEL, static_cast<WPARAM>(nIndex)); }
int CListBox::SetSel(int nIndex, BOOL bSelect) {
    // Here the flag goes in wParam and the index in lParam, the reverse of most list box messages.
    // It is meant for multiple-selection boxes, where an index of -1 applies to every item.
    return Send(m_hWnd, LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex);
}
// A single-selection box answers LB_ERR; use GetCurSel there.
int CListBox::GetSelCount() const { return Send(m_hWnd, LB_GETSELCOUNT); }
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const {
    // Writes at most nMaxItems indexes, so rgIndex must have room for that many; the answer is the
    // number written.
    return Send(m_hWnd, LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex));
}
int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    // The first and last index are packed into 16 bits each, so items beyond 65535 cannot be
    // reached this way. The range includes both ends.
    return Send(m_hWnd, LB_SELITEMRANGE, static_cast<WPARAM>(bSelect), MAKELPARAM(nFirstItem, nLastItem));
}
int CListBox::GetTopIndex() const { return Send(m_hWnd, LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int nIndex) { return Send(m_hWnd, LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
int CListBox::GetCaretIndex() const { return Send(m_hWnd, LB_GETCARETINDEX); }
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
    return Send(m_hWnd, LB_SETCARETINDEX, static_cast<WPARAM>(nIndex), bScroll);
}
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    // The height must be in the low word of lParam. The index counts only when items may differ in
    // height; otherwise it should be 0.
    return Send(m_hWnd, LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0));
}
int CListBox::GetItemHeight(int nIndex) const {
    return Send(m_hWnd, LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex));
}
void CListBox::SetHorizontalExtent(int cxExtent) {
    // The width in pixels that can be scrolled. The control does not work it out from its strings,
    // so set it again when longer ones are added.
    Send(m_hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent));
}
int CListBox::GetHorizontalExtent() const { return Send(m_hWnd, LB_GETHORIZONTALEXTENT); }

// CProgressCtrl
BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASSW, NULL, dwStyle, rect, pParentWnd, nID);
}
void CProgressCtrl::SetRange(short nLower, short nUpper) {
    // Both limits are packed into one LPARAM as 16-bit values; SetRange32 sends them separately
    // and takes full ints.
    Send(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}
void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    Send(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    PBRANGE range{};
    ::SendMessageW(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    // The message's own answer is just one limit, so both are taken from the structure that it
    // fills.
    nLower = range.iLow;
    nUpper = range.iHigh;
}
int CProgressCtrl::GetPos() const { return Send(m_hWnd, PBM_GETPOS); }
// Returns the position before the change, as OffsetPos and StepIt do; call GetPos for the new one.
int CProgressCtrl::SetPos(int nPos) { return Send(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(nPos)); }
int CProgressCtrl::OffsetPos(int nPos) { return Send(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(nPos)); }
// Sets how far each StepIt moves the bar and returns the former step. Stepping past the upper
// limit starts again from the lower one.
int CProgressCtrl::SetStep(int nStep) { return Send(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(nStep)); }
int CProgressCtrl::GetStep() const { return Send(m_hWnd, PBM_GETSTEP); }
int CProgressCtrl::StepIt() { return Send(m_hWnd, PBM_STEPIT); }
COLORREF CProgressCtrl::SetBarColor(COLORREF clrBar) {
    // Returns the former colour. A themed progress bar ignores this colour and the background
    // colour.
    return Send<COLORREF>(m_hWnd, PBM_SETBARCOLOR, 0, clrBar);
}
COLORREF CProgressCtrl::SetBkColor(COLORREF clrNew) {
    return Send<COLORREF>(m_hWnd, PBM_SETBKCOLOR, 0, clrNew);
}
int CProgressCtrl::SetState(int iState) { return Send(m_hWnd, PBM_SETSTATE, static_cast<WPARAM>(iState)); }
int CProgressCtrl::GetState() const { return Send(m_hWnd, PBM_GETSTATE); }
BOOL CProgressCtrl::SetMarquee(BOOL fMarqueeMode, int nInterval) {
    // Needs the PBS_MARQUEE style on the window. nInterval is the time between animation steps in
    // milliseconds, with 0 choosing the control's default.
    return Send<BOOL>(m_hWnd, PBM_SETMARQUEE, static_cast<WPARAM>(fMarqueeMode), nInterval);
}
