// KrUiDialog's tree view actions: the user clicks or right-clicks an item where the control draws
// it, and types into or cancels the edit box of an in-place label edit; the control answers the
// mouse messages with the notifications a real click causes.
#include <cwchar>
#include <string>

#include <afxwin.h>

#include "host/headless/UiDriver.h"
#include "host/mfc/WndInternal.h"

namespace {

// Where the control draws its rows (see host/win/controls/ControlTreeView.cpp).
constexpr int kRowHeight = 16;
// One step of depth to the right; the clicks reckon (depth + 1) of them before the image, as an
// item at depth 0 already stands one step in.
constexpr int kIndent = 19;
constexpr int kImageWidth = 16;

bool IsTreeView(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    return ::wcscasecmp(name, L"SysTreeView32") == 0;
}

// For TVGN_ROOT and TVGN_CARET the item doesn't matter, and the callers pass null.
HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// Walks an item, then its children, then its next sibling, so the list comes out in display order.
// Children of collapsed items are included, which lets a path be found before its branch is open.
void Collect(HWND tree, HTREEITEM first, const std::wstring& prefix, int depth,
             std::vector<KrUiTreeItem>& out) {
    const HTREEITEM selected = NextItem(tree, nullptr, TVGN_CARET);
    for (HTREEITEM h = first; h; h = NextItem(tree, h, TVGN_NEXT)) {
        // Text beyond 511 characters is cut, and so is the path built from it.
        wchar_t text[512] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
        item.hItem = h;
        item.pszText = text;
        item.cchTextMax = 512;
        // Ends this level only; what was gathered so far is kept, and the levels above go on.
        if (!::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) break;
        KrUiTreeItem shown;
        shown.handle = h;
        shown.text = text;
        // A child "B" of the root item "A" gets the path "A\B". A backslash inside a label isn't
        // escaped, so it looks like a further level.
        shown.path = prefix.empty() ? shown.text : prefix + L"\\" + shown.text;
        shown.depth = depth;
        shown.data = item.lParam;
        shown.image = item.iImage;
        shown.selectedImage = item.iSelectedImage;
        shown.expanded = (item.state & TVIS_EXPANDED) != 0;
        shown.selected = h == selected;
        out.push_back(shown);
        Collect(tree, NextItem(tree, h, TVGN_CHILD), shown.path, depth + 1, out);
    }
}

std::vector<KrUiTreeItem> ItemsOf(HWND tree) {
    std::vector<KrUiTreeItem> items;
    if (tree && IsTreeView(tree)) Collect(tree, NextItem(tree, nullptr, TVGN_ROOT), L"", 0, items);
    return items;
}

// The row of a visible item, counted in display order; -1 when it is not visible.
int RowOf(HWND tree, HTREEITEM wanted) {
    // Follows only items whose parents are all expanded, so an item in a closed branch is never
    // met and gives -1.
    int row = 0;
    for (HTREEITEM h = NextItem(tree, nullptr, TVGN_ROOT); h; h = NextItem(tree, h, TVGN_NEXTVISIBLE), ++row)
        if (h == wanted) return row;
    return -1;
}

// RightClickTreeItem uses the count to find the empty space under the last row.
int RowCount(HWND tree) {
    int rows = 0;
    for (HTREEITEM h = NextItem(tree, nullptr, TVGN_ROOT); h; h = NextItem(tree, h, TVGN_NEXTVISIBLE)) ++rows;
    return rows;
}

// The box of a label edit is a direct child of the tree and exists only while the edit lasts, so
// finding one is the test for an edit in progress.
HWND EditBoxOf(HWND tree) {
    for (HWND child = ::GetWindow(tree, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        ::GetClassNameW(child, name, static_cast<int>(std::size(name)));
        if (::wcscasecmp(name, L"Edit") == 0) return child;
    }
    return nullptr;
}

}  // namespace

std::vector<KrUiTreeItem> KrUiDialog::TreeItems(int id) const { return ItemsOf(Find(id)); }

// The whole path must match, including case. Where siblings share a text, the first one is
// returned.
std::optional<KrUiTreeItem> KrUiDialog::TreeItem(int id, std::wstring_view path) const {
    for (const KrUiTreeItem& item : TreeItems(id))
        if (item.path == path) return item;
    return std::nullopt;
}

bool KrUiDialog::ClickTreeItem(int id, std::wstring_view path) {
    std::wstring what = L"ClickTreeItem(" + std::to_wstring(id) + L", \"" + std::wstring(path) + L"\")";
    HWND tree = Find(id);
    if (!Usable(tree, what)) return false;
    if (!IsTreeView(tree)) return Fail(what + L": not a tree view");
    std::optional<KrUiTreeItem> item = TreeItem(id, path);
    if (!item) return Fail(what + L": no such item");
    // The user opens the items above it to get at it.
    for (HTREEITEM p = NextItem(tree, item->handle, TVGN_PARENT); p; p = NextItem(tree, p, TVGN_PARENT))
        ::SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p));
    // Counted after the parents were opened, because each opening pushes the rows below it down.
    const int row = RowOf(tree, item->handle);
    if (row < 0) return Fail(what + L": the item is not shown");
    // The x lies just past the image, on the label. An item at depth 1 in row 3 is clicked at x =
    // 2 * 19 + 16 + 4 = 58 and y = 3 * 16 + 8 = 56.
    LPARAM at = MAKELPARAM((item->depth + 1) * kIndent + kImageWidth + 4, row * kRowHeight + kRowHeight / 2);
    KrMfcPumpMessages();
    ::SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (::IsWindow(tree)) ::SendMessageW(tree, WM_LBUTTONUP, 0, at);
    KrMfcPumpMessages();
    return true;
}

// An empty path means a right-click on the empty area below the items, which is how a user reaches
// the menu of the tree itself.
bool KrUiDialog::RightClickTreeItem(int id, std::wstring_view path) {
    std::wstring what = L"RightClickTreeItem(" + std::to_wstring(id) + L", \"" + std::wstring(path) + L"\")";
    HWND tree = Find(id);
    if (!Usable(tree, what)) return false;
    if (!IsTreeView(tree)) return Fail(what + L": not a tree view");
    POINT pt{};
    if (path.empty()) {
        // The row after the last one: with 5 rows shown, y = 5 * 16 + 8 = 88.
        pt = POINT{kIndent, RowCount(tree) * kRowHeight + kRowHeight / 2};
    } else {
        std::optional<KrUiTreeItem> item = TreeItem(id, path);
        if (!item) return Fail(what + L": no such item");
        for (HTREEITEM p = NextItem(tree, item->handle, TVGN_PARENT); p; p = NextItem(tree, p, TVGN_PARENT))
            ::SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p));
        const int row = RowOf(tree, item->handle);
        if (row < 0) return Fail(what + L": the item is not shown");
        pt = POINT{(item->depth + 1) * kIndent + kImageWidth + 4, row * kRowHeight + kRowHeight / 2};
    }
    // Packed before the conversion below, which overwrites pt: the mouse messages need client
    // coordinates and the cursor needs screen ones. The cursor is moved because handlers of a
    // right-click often ask for its position to place a menu.
    LPARAM at = MAKELPARAM(pt.x, pt.y);
    ::ClientToScreen(tree, &pt);
    ::SetCursorPos(pt.x, pt.y);
    KrMfcPumpMessages();
    ::SendMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, at);
    if (::IsWindow(tree)) ::SendMessageW(tree, WM_RBUTTONUP, 0, at);
    KrMfcPumpMessages();
    return true;
}

bool KrUiDialog::TreeEditOpen(int id) const {
    HWND tree = Find(id);
    return tree && EditBoxOf(tree) != nullptr;
}

std::wstring KrUiDialog::TreeEditText(int id) const {
    HWND tree = Find(id);
    HWND edit = tree ? EditBoxOf(tree) : nullptr;
    if (!edit) return {};
    int n = ::GetWindowTextLengthW(edit);
    // One more than the length, for the terminating null that GetWindowTextW writes; the resize to
    // the copied count drops it again.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(edit, text.data(), n + 1)));
    return text;
}

// True means that the edit was ended, not that the label changed: the tree's owner hears of the
// new text and can refuse it.
bool KrUiDialog::EndTreeEdit(int id, std::wstring_view text) {
    std::wstring what = L"EndTreeEdit(" + std::to_wstring(id) + L", \"" + std::wstring(text) + L"\")";
    HWND tree = Find(id);
    if (!Usable(tree, what)) return false;
    HWND edit = EditBoxOf(tree);
    if (!edit) return Fail(what + L": no label is being edited");
    ::SetWindowTextW(edit, std::wstring(text).c_str());
    // Lets the owner react to the changed text before the edit ends. The FALSE below keeps the
    // text, where CancelTreeEdit passes TRUE to drop it.
    KrMfcPumpMessages();
    ::SendMessageW(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
    KrMfcPumpMessages();
    return true;
}

bool KrUiDialog::CancelTreeEdit(int id) {
    std::wstring what = L"CancelTreeEdit(" + std::to_wstring(id) + L")";
    HWND tree = Find(id);
    if (!Usable(tree, what)) return false;
    // Without this test a cancel with no edit open would look like a success.
    if (!EditBoxOf(tree)) return Fail(what + L": no label is being edited");
    KrMfcPumpMessages();
    ::SendMessageW(tree, TVM_ENDEDITLABELNOW, TRUE, 0);
    KrMfcPumpMessages();
    return true;
}
