// CListCtrl: each method is the message the list view answers.
#include <string>

#include <afxcmn.h>

// Turns method calls into list view messages sent to m_hWnd, and wraps image list handles in
// CImageList. The list view methods keep no copy of rows, columns or selection: each answer comes
// from the control at the time of the call. Overloads with plain arguments fill an LVCOLUMN,
// LVITEM or LVHITTESTINFO and pass it on. CImageList, by contrast, owns its handle and destroys it
// unless Detach gives it away.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {

// The result is narrowed from LRESULT to T, int unless the caller names another type.
template <class T = int>
T Send(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return static_cast<T>(::SendMessageW(hWnd, message, wParam, lParam));
}

// T may be deduced as a const type, so read-only structures pass through the same helper.
template <class T>
LPARAM Ptr(T* p) {
    return reinterpret_cast<LPARAM>(p);
}

}  // namespace

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEWW, NULL, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    return Send(m_hWnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), Ptr(pColumn));
}
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    // -1 stands for "not given": the mask bit stays off, and the control ignores the field. A
    // width of 0, in contrast, is sent as a real width.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}
BOOL CListCtrl::DeleteColumn(int nCol) {
    return Send<BOOL>(m_hWnd, LVM_DELETECOLUMN, static_cast<WPARAM>(nCol));
}
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return Send<BOOL>(m_hWnd, LVM_GETCOLUMNW, static_cast<WPARAM>(nCol), Ptr(pColumn));
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    // Only the low 16 bits of cx travel: -1, for instance, is sent as 0x0000FFFF.
    return Send<BOOL>(m_hWnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0));
}
int CListCtrl::GetColumnWidth(int nCol) const {
    return Send(m_hWnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol));
}

int CListCtrl::InsertItem(const LVITEM* pItem) { return Send(m_hWnd, LVM_INSERTITEMW, 0, Ptr(pItem)); }
int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    // The structure's text pointer is not const because it also serves for reading; an insertion
    // only reads the text.
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(&item);
}
BOOL CListCtrl::SetItem(const LVITEM* pItem) { return Send<BOOL>(m_hWnd, LVM_SETITEMW, 0, Ptr(pItem)); }
BOOL CListCtrl::GetItem(LVITEM* pItem) const { return Send<BOOL>(m_hWnd, LVM_GETITEMW, 0, Ptr(pItem)); }
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPTSTR>(lpszText);
    // The row goes in wParam, so iItem is left at 0; this message needs no mask either.
    return Send<BOOL>(m_hWnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), Ptr(&item));
}
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    // The limit includes the terminator, so at most nLen - 1 characters of text come back.
    item.cchTextMax = nLen;
    return Send(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), Ptr(&item));
}
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // The control does not tell a text's length: grow the buffer until the text fits.
    std::wstring buffer(64, L'\0');
    for (;;) {
        int n = GetItemText(nItem, nSubItem, buffer.data(), static_cast<int>(buffer.size()));
        // A count of size - 1 may mean a text that was cut, so it counts as not fitting. With 64
        // characters of room, 62 are accepted, while 63 lead to another try with 128.
        if (n < static_cast<int>(buffer.size()) - 1) return CString(buffer.c_str());
        buffer.assign(buffer.size() * 2, L'\0');
    }
}
BOOL CListCtrl::DeleteItem(int nItem) {
    return Send<BOOL>(m_hWnd, LVM_DELETEITEM, static_cast<WPARAM>(nItem));
}
BOOL CListCtrl::DeleteAllItems() { return Send<BOOL>(m_hWnd, LVM_DELETEALLITEMS); }
int CListCtrl::GetItemCount() const { return Send(m_hWnd, LVM_GETITEMCOUNT); }
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    LVITEM item{};
    // With LVIF_PARAM alone, the row's text and state stay as they are.
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // 0 is the answer both for a failed call and for a row whose stored value is 0.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::GetCheck(int nItem) const {
    // Bits 12 to 15 of the state hold the state image's number: 1 is the empty box and 2 the
    // ticked one. 0x2000 shifted by 12 gives 2, thus TRUE; a row without a box gives 0, thus
    // FALSE.
    return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}
BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
    // The mask limits the change to the state image, so selection and focus are kept. Checking
    // sends 0x2000, unchecking 0x1000.
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2u : 1u), LVIS_STATEIMAGEMASK);
}
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEM item{};
    item.state = nState;
    // Only bits set in nMask change. To clear a state, name it in nMask and leave it out of
    // nState.
    item.stateMask = nMask;
    return Send<BOOL>(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), Ptr(&item));
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return Send<UINT>(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask));
}
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    return Send(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0));
}
// A position is the selected row's index plus one, so that no selection is NULL.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    // -1 starts the search before the first row. It is also the answer when nothing is selected,
    // and adding one makes that NULL.
    int first = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}
// Returns the row pos stands for and moves pos to the next selected one. With rows 2 and 5
// selected, pos starts as 3; the first call returns 2 and sets pos to 6, the second returns 5 and
// sets it to NULL. Do not call it with NULL, which would give -1 as a row.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    int current = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    int next = GetNextItem(current, LVNI_SELECTED);
    pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1));
    return current;
}
UINT CListCtrl::GetSelectedCount() const { return Send<UINT>(m_hWnd, LVM_GETSELECTEDCOUNT); }

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    // A mask of 0 in wParam makes the control replace all extended styles. To add one, combine it
    // with what GetExtendedStyle returns.
    return Send<DWORD>(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle));
}
DWORD CListCtrl::GetExtendedStyle() const { return Send<DWORD>(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE); }
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
    return Send<BOOL>(m_hWnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(bPartialOK));
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    // The control hands dwData to pfnCompare as its third argument. The first two are the values
    // SetItemData stored for the rows, not row indexes.
    return Send<BOOL>(m_hWnd, LVM_SORTITEMS, static_cast<WPARAM>(dwData),
                      reinterpret_cast<LPARAM>(pfnCompare));
}
int CListCtrl::FindItem(LVFINDINFO* pFindInfo, int nStart) const {
    return Send(m_hWnd, LVM_FINDITEMW, static_cast<WPARAM>(nStart), Ptr(pFindInfo));
}
int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const {
    return Send(m_hWnd, LVM_HITTEST, 0, Ptr(pHitTestInfo));
}
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    // The control fills in info.flags during this call, so they are copied out only afterwards.
    int nItem = HitTest(&info);
    if (pFlags) *pFlags = info.flags;
    return nItem;
}

// The control receives just the handle, and pImageList goes on owning it: the object must live as
// long as the control draws with the list. A null pImageList takes the list away from the control.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    ::SendMessageW(m_hWnd, LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                   reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : NULL));
    // MFC hands back a temporary object for the list replaced; no temporary image lists are kept
    // here, and the module does not use the answer.
    return NULL;
}
CImageList* CListCtrl::GetImageList(int) const { return NULL; }
BOOL CListCtrl::Scroll(CSize size) { return Send<BOOL>(m_hWnd, LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy); }
int CListCtrl::GetTopIndex() const { return Send(m_hWnd, LVM_GETTOPINDEX); }
int CListCtrl::GetCountPerPage() const { return Send(m_hWnd, LVM_GETCOUNTPERPAGE); }

// CImageList ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CImageList, CObject)

CImageList::CImageList() : m_hImageList(NULL) {}
CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    // The list held so far is destroyed first, so after a failure the object is empty and does not
    // keep the old list.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != NULL;
}
BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Create(MAKEINTRESOURCEW(nBitmapID), cx, nGrow, crMask);
}
BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
    DeleteImageList();
    // The bitmap may sit in an extension library, so the module that has it is looked up before
    // loading.
    HINSTANCE hInst = AfxFindResourceHandle(lpszBitmapID, RT_BITMAP);
    m_hImageList = ImageList_LoadImageW(hInst, lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP, 0);
    return m_hImageList != NULL;
}
BOOL CImageList::Attach(HIMAGELIST hImageList) {
    // An object that already holds a list refuses, since overwriting the handle would leak it.
    if (m_hImageList || !hImageList) return FALSE;
    m_hImageList = hImageList;
    return TRUE;
}
// Ownership passes to the caller, and the destructor then finds nothing to destroy.
HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    m_hImageList = NULL;
    return h;
}
BOOL CImageList::DeleteImageList() {
    // FALSE here only says that there was no list, as after Detach.
    if (!m_hImageList) return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    m_hImageList = NULL;
    return ok;
}
int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
// -1 as the index means append; the result is the new image's index, or -1 on failure.
int CImageList::Add(HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
int CImageList::Add(HBITMAP hbmImage, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, hbmImage, crMask); }
int CImageList::Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
BOOL CImageList::Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
