// CTreeCtrl: each method is the message the tree view answers.
#include <string>

#include <afxcmn.h>

// Wraps a tree view window so that a call on the object becomes one or more TVM_ messages to
// m_hWnd, with the answer cast back to the caller's type. Items are named by HTREEITEM handles
// that the control hands out, so the tree itself lives in the control and not in this class. The
// text, data and state methods fill a TVITEM and go through GetItem or SetItem, while the
// navigation methods go through GetNextItem. The window must exist before the other methods are of
// use, so Create or an attach comes first.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

LRESULT Send(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageW(hWnd, message, wParam, lParam);
}

// Handles travel as integers in messages; Item and Arg keep the two casts in one place.
HTREEITEM Item(LRESULT value) { return reinterpret_cast<HTREEITEM>(value); }
LPARAM Arg(HTREEITEM item) { return reinterpret_cast<LPARAM>(item); }

}  // namespace

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TREEVIEWW, NULL, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return Item(Send(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    // The mask tells the control which fields of the item to read; a field filled in without its
    // flag is ignored.
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPWSTR>(lpszItem);
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    // With only the text flag set, the control does not read the zeroed image fields and uses its
    // defaults.
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(lpszItem);
    return InsertItem(&insert);
}

// The control deletes the item's whole subtree with it, so handles to its descendants become
// invalid too.
BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    return static_cast<BOOL>(Send(m_hWnd, TVM_DELETEITEM, 0, Arg(hItem)));
}
BOOL CTreeCtrl::DeleteAllItems() { return static_cast<BOOL>(Send(m_hWnd, TVM_DELETEITEM, 0, TVI_ROOT)); }
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(Send(m_hWnd, TVM_EXPAND, nCode, Arg(hItem)));
}
UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(Send(m_hWnd, TVM_GETCOUNT)); }
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return Item(Send(m_hWnd, TVM_GETNEXTITEM, nCode, Arg(hItem)));
}
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(NULL, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(NULL, TVGN_CARET); }
// Asks for a real first child, so an item that only shows an expand button through cChildren still
// gives FALSE.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const { return GetChildItem(hItem) != NULL; }

BOOL CTreeCtrl::GetItem(TVITEM* pItem) const {
    return static_cast<BOOL>(Send(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}
BOOL CTreeCtrl::SetItem(TVITEM* pItem) {
    return static_cast<BOOL>(Send(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}
BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage,
                        UINT nState, UINT nStateMask, LPARAM lParam) {
    TVITEM item{};
    // Only the fields named in nMask take effect, which lets SetItemText and SetItemData pass
    // zeros for the rest without erasing anything.
    item.mask = nMask;
    item.hItem = hItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    // The message does not report a needed length, so the text is read into a growing buffer until
    // it clearly fits.
    std::wstring text(256, L'\0');
    for (;;) {
        TVITEM item{};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(text.size());
        if (!GetItem(&item)) return CString();
        size_t n = std::wstring::traits_type::length(text.c_str());
        // A text that fills the buffer may have been cut, so it is read again. With 256 places,
        // 254 characters are accepted, but 255 cause another pass with 512.
        if (n + 1 < text.size()) return CString(text.c_str());
        text.assign(text.size() * 2, L'\0');
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TVITEM item{};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    // A result of 0 can mean a failed call or an item whose stored value is 0.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    return SetItem(hItem, TVIF_PARAM, NULL, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    TVITEM item{};
    item.mask = TVIF_STATE;
    item.hItem = hItem;
    item.stateMask = nStateMask;
    // The control may return more state bits than were asked for. A state of 0x22 with a mask of
    // 0x02 gives 0x02.
    return GetItem(&item) ? (item.state & nStateMask) : 0;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    return static_cast<BOOL>(Send(m_hWnd, TVM_SELECTITEM, TVGN_CARET, Arg(hItem)));
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    Send(m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
         reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : NULL));
    CImageList* old = m_pNormalImages;
    if (nImageListType == TVSIL_NORMAL) m_pNormalImages = pImageList;
    return old;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    TVHITTESTINFO info{};
    info.pt = pt;
    // The message writes the flags back into info, so they can be copied out only after this call.
    HTREEITEM item = HitTest(&info);
    if (pFlags) *pFlags = info.flags;
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return Item(Send(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

CWnd* CTreeCtrl::EditLabel(HTREEITEM hItem) {
    HWND edit = reinterpret_cast<HWND>(Send(m_hWnd, TVM_EDITLABELW, 0, Arg(hItem)));
    // FromHandle may give a temporary object, so use the pointer at once and do not store it.
    return edit ? CWnd::FromHandle(edit) : NULL;
}

BOOL CTreeCtrl::EndEditLabelNow(BOOL fCancelWithoutSave) {
    return static_cast<BOOL>(Send(m_hWnd, TVM_ENDEDITLABELNOW, fCancelWithoutSave ? 1 : 0));
}
