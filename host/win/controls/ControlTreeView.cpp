// The tree view ("SysTreeView32"): items in a tree with texts, images and data, one selected item,
// expanded states, in-place label editing and hit tests.
//
// Item handles are never reused, not even across trees: a handle stays valid only while its item
// exists in its own tree, and every message that takes one refuses (FALSE or null) a handle of a
// deleted item or of another tree instead of touching memory.
//
// Rows: the visible items (those whose ancestors are all expanded) are drawn one below the other,
// kTreeRowHeight pixels each, indented kTreeIndent pixels per level, the image first and the label
// after it. Deleting the selected item leaves the tree without a selection (no notification).
//
// In-place editing: TVM_EDITLABEL selects the item, asks the parent (TVN_BEGINLABELEDIT) and opens
// an edit box with the label; TVM_ENDEDITLABELNOW ends it with the box's text or, when cancelled,
// without one (TVN_ENDLABELEDIT). The edit is over before the end notification goes out, so its
// handler may open a new edit of the same item.
#include <algorithm>
#include <cwchar>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <commctrl.h>

#include "host/win/controls/ControlCommon.h"

namespace {

constexpr int kTreeRowHeight = 16;
constexpr int kTreeIndent = 19;
constexpr int kTreeImageWidth = 16;
constexpr LONG_PTR kInsertSort = -0x0FFFD;  // TVI_SORT

// Items refer to each other by handle, not by pointer. An item's parent and that parent's children
// list must agree, because navigation walks both.
struct TreeItem {
    HTREEITEM parent{};  // null at the top level
    std::vector<HTREEITEM> children;
    std::wstring text;
    int image = 0;
    int selectedImage = 0;
    LPARAM data = 0;
    bool expanded = false;
};

// The map owns the items; top and the children lists only give their order. Each handle in the map
// must stand in exactly one of these lists, and selected and editing must be null or name an item
// in the map.
struct TreeState : KrWindowState {
    std::map<HTREEITEM, TreeItem> items;
    std::vector<HTREEITEM> top;
    HTREEITEM selected{};
    HTREEITEM editing{};
    HWND edit{};
    LPARAM normalImages = 0;
    LPARAM stateImages = 0;

    // Check a handle with this before indexing items: operator[] would silently create an empty
    // item for an unknown one, and at() would throw.
    bool Has(HTREEITEM h) const { return h && items.count(h) != 0; }
    // The parent must be null or already checked with Has.
    std::vector<HTREEITEM>& SiblingsOf(HTREEITEM parent) { return parent ? items[parent].children : top; }
};

// The counter is static, so all trees draw from the same sequence. It advances before use: the
// first handle is 0x7E000010, the second 0x7E000020.
HTREEITEM NewHandle() {
    static std::uintptr_t next = 0x7E000000;
    next += 16;
    return reinterpret_cast<HTREEITEM>(next);
}

HTREEITEM AsItem(LPARAM value) { return reinterpret_cast<HTREEITEM>(value); }
bool IsRootValue(LPARAM value) { return value == 0 || value == TVI_ROOT; }

// Returns the parent's answer, or 0 without a parent. Callers read 0 as consent to a selection or
// an edit, but as refusal of a new label. hdr has to be the header inside the full notification
// structure, since the receiver casts its address back to that structure. The handler may delete
// items or destroy the tree, so callers fetch the state again afterwards.
LRESULT Notify(HWND tree, NMHDR& hdr, UINT code) {
    KrWindow* w = KrWindowFind(tree);
    if (!w || !w->parent) return 0;
    hdr.hwndFrom = tree;
    hdr.idFrom = w->id;
    hdr.code = code;
    return SendMessageW(w->parent, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(&hdr));
}

// Writes only the fields named in out.mask. The handle must exist, as at() throws otherwise.
void FillItem(const TreeState& s, HTREEITEM h, TVITEMW& out) {
    const TreeItem& item = s.items.at(h);
    out.hItem = h;
    if (out.mask & TVIF_PARAM) out.lParam = item.data;
    if (out.mask & TVIF_IMAGE) out.iImage = item.image;
    if (out.mask & TVIF_SELECTEDIMAGE) out.iSelectedImage = item.selectedImage;
    if (out.mask & TVIF_CHILDREN) out.cChildren = item.children.empty() ? 0 : 1;
    if (out.mask & TVIF_STATE)
        out.state = ((h == s.selected) ? TVIS_SELECTED : 0u) | (item.expanded ? TVIS_EXPANDED : 0u);
    if ((out.mask & TVIF_TEXT) && out.pszText && out.cchTextMax > 0) {
        // One place is kept for the terminator: with cchTextMax 5, "Folder" gives min(6, 4) = 4
        // characters, so "Fold" and a null.
        size_t n = std::min(item.text.size(), static_cast<size_t>(out.cchTextMax - 1));
        std::copy_n(item.text.data(), n, out.pszText);
        out.pszText[n] = 0;
    }
}

BOOL SetItem(TreeState& s, const TVITEMW& in) {
    if (!s.Has(in.hItem)) return FALSE;
    TreeItem& item = s.items[in.hItem];
    if (in.mask & TVIF_PARAM) item.data = in.lParam;
    if (in.mask & TVIF_IMAGE) item.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE) item.selectedImage = in.iSelectedImage;
    // A null text pointer keeps the old label.
    if ((in.mask & TVIF_TEXT) && in.pszText) item.text = in.pszText;
    // The expanded flag is the only state bit taken over, and only if stateMask names it.
    // Selection goes through Select, which asks the parent.
    if ((in.mask & TVIF_STATE) && (in.stateMask & TVIS_EXPANDED))
        item.expanded = (in.state & TVIS_EXPANDED) != 0;
    return TRUE;
}

// Stores the item first and then links its handle into the sibling list. An unknown parent gives
// null and changes nothing.
HTREEITEM Insert(TreeState& s, const TVINSERTSTRUCTW& in) {
    HTREEITEM parent = IsRootValue(reinterpret_cast<LPARAM>(in.hParent)) ? nullptr : in.hParent;
    if (parent && !s.Has(parent)) return nullptr;
    HTREEITEM h = NewHandle();
    TreeItem item;
    item.parent = parent;
    item.text = in.item.pszText && (in.item.mask & TVIF_TEXT) ? in.item.pszText : L"";
    if (in.item.mask & TVIF_IMAGE) item.image = in.item.iImage;
    if (in.item.mask & TVIF_SELECTEDIMAGE) item.selectedImage = in.item.iSelectedImage;
    if (in.item.mask & TVIF_PARAM) item.data = in.item.lParam;
    // Copied because item is moved into the map on the next line, while the sorted insert still
    // needs the text.
    std::wstring text = item.text;
    s.items.emplace(h, std::move(item));
    std::vector<HTREEITEM>& siblings = s.SiblingsOf(parent);
    const LONG_PTR after = reinterpret_cast<LONG_PTR>(in.hInsertAfter);
    // The end is the default place. It also serves an hInsertAfter that is not a child of this
    // parent.
    auto at = siblings.end();
    if (after == TVI_FIRST) {
        at = siblings.begin();
    } else if (after == kInsertSort) {
        // Stops at the first sibling that is strictly greater, ignoring case, so equal texts keep
        // their order of insertion: a new "B" among "a", "b", "c" lands before "c". Existing
        // siblings are not sorted, so the result is ordered only if they already were.
        at = std::find_if(siblings.begin(), siblings.end(), [&](HTREEITEM other) {
            return ::wcscasecmp(s.items[other].text.c_str(), text.c_str()) > 0;
        });
    } else if (after != TVI_LAST && after != 0) {
        auto it = std::find(siblings.begin(), siblings.end(), in.hInsertAfter);
        if (it != siblings.end()) at = it + 1;
    }
    siblings.insert(at, h);
    return h;
}

// Removes the item and all its descendants from the map, children first, and drops the selection
// if it was among them. It does not unlink the handle from its sibling list; Delete does that
// beforehand.
void EraseSubtree(TreeState& s, HTREEITEM h) {
    auto found = s.items.find(h);
    if (found == s.items.end()) return;
    std::vector<HTREEITEM> children = found->second.children;
    for (HTREEITEM child : children) EraseSubtree(s, child);
    if (s.selected == h) s.selected = nullptr;
    s.items.erase(h);
}

void CloseEditBox(TreeState& s) {
    HWND edit = s.edit;
    // Both fields are cleared before the window is destroyed, so a message handled during the
    // destruction already finds no edit in progress.
    s.edit = nullptr;
    s.editing = nullptr;
    if (edit && IsWindow(edit)) DestroyWindow(edit);
}

// Null and TVI_ROOT empty the whole tree. Otherwise the handle leaves its sibling list while its
// parent can still be read from the item, and then the subtree is erased.
BOOL Delete(HWND tree, TreeState& s, LPARAM which) {
    if (IsRootValue(which)) {
        CloseEditBox(s);
        s.items.clear();
        s.top.clear();
        s.selected = nullptr;
        return TRUE;
    }
    HTREEITEM h = AsItem(which);
    if (!s.Has(h)) return FALSE;
    if (s.editing && (s.editing == h || !s.Has(s.editing))) CloseEditBox(s);
    std::vector<HTREEITEM>& siblings = s.SiblingsOf(s.items[h].parent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
    EraseSubtree(s, h);
    // The edited item may have been a descendant of h. That shows only now that the subtree is
    // gone from the map.
    if (s.editing && !s.Has(s.editing)) CloseEditBox(s);
    (void)tree;
    return TRUE;
}

HTREEITEM Next(const TreeState& s, UINT code, HTREEITEM h);

// The visible items in display order.
void Visible(const TreeState& s, const std::vector<HTREEITEM>& level, std::vector<HTREEITEM>& out) {
    for (HTREEITEM h : level) {
        out.push_back(h);
        const TreeItem& item = s.items.at(h);
        // Each item comes before its children. A collapsed item hides its whole subtree, even
        // where items inside it are marked expanded.
        if (item.expanded) Visible(s, item.children, out);
    }
}

// Counts the ancestors, so a top-level item has depth 0.
int Depth(const TreeState& s, HTREEITEM h) {
    int depth = 0;
    for (HTREEITEM p = s.items.at(h).parent; p; p = s.items.at(p).parent) ++depth;
    return depth;
}

HTREEITEM Next(const TreeState& s, UINT code, HTREEITEM h) {
    // These codes ignore h, so they are answered before the handle is checked and work with a null
    // one.
    switch (code) {
        case TVGN_ROOT:
            return s.top.empty() ? nullptr : s.top.front();
        case TVGN_CARET:
            return s.selected;
        case TVGN_FIRSTVISIBLE:
            // There is no scroll position, so the first visible item is the first top-level one.
            return s.top.empty() ? nullptr : s.top.front();
        default:
            break;
    }
    if (!s.Has(h)) return nullptr;
    const TreeItem& item = s.items.at(h);
    switch (code) {
        case TVGN_PARENT:
            return item.parent;
        case TVGN_CHILD:
            return item.children.empty() ? nullptr : item.children.front();
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            const std::vector<HTREEITEM>& siblings = item.parent ? s.items.at(item.parent).children : s.top;
            auto it = std::find(siblings.begin(), siblings.end(), h);
            // The item is expected in its sibling list; stepping from the end iterator would be
            // invalid.
            if (code == TVGN_NEXT) return (it + 1) == siblings.end() ? nullptr : *(it + 1);
            return it == siblings.begin() ? nullptr : *(it - 1);
        }
        case TVGN_NEXTVISIBLE: {
            std::vector<HTREEITEM> rows;
            Visible(s, s.top, rows);
            auto it = std::find(rows.begin(), rows.end(), h);
            // An item under a collapsed ancestor is not among the rows and has no next visible
            // item.
            return (it == rows.end() || it + 1 == rows.end()) ? nullptr : *(it + 1);
        }
        default:
            return nullptr;
    }
}

HTREEITEM HitTest(const TreeState& s, TVHITTESTINFO& info) {
    info.hItem = nullptr;
    info.flags = TVHT_NOWHERE;
    // Must come before the division: -5 / 16 rounds to 0 and would hit the first row.
    if (info.pt.y < 0 || info.pt.x < 0) return nullptr;
    std::vector<HTREEITEM> rows;
    Visible(s, s.top, rows);
    size_t row = static_cast<size_t>(info.pt.y / kTreeRowHeight);
    if (row >= rows.size()) return nullptr;
    HTREEITEM h = rows[row];
    // Even the top level is indented by one step. There x from 0 to 18 is indent, 19 to 34 the
    // image and 35 onwards the label; one level down the image starts at 38.
    int indent = (Depth(s, h) + 1) * kTreeIndent;
    if (info.pt.x < indent) {
        info.flags = TVHT_ONITEMINDENT;
    } else if (info.pt.x < indent + kTreeImageWidth) {
        info.flags = TVHT_ONITEMICON;
    } else {
        // The text is not measured, so the label reaches to the right without limit.
        info.flags = TVHT_ONITEMLABEL;
    }
    info.hItem = h;
    return h;
}

// Selects `h` (null: none) with TVN_SELCHANGING / TVN_SELCHANGED; the parent may refuse.
BOOL Select(HWND tree, HTREEITEM h, UINT action) {
    TreeState* s = KrWindowStateOf<TreeState>(tree);
    if (!s || (h && !s->Has(h))) return FALSE;
    // Selecting the current item again succeeds without any notification.
    if (s->selected == h) return TRUE;
    NMTREEVIEWW nm{};
    nm.action = action;
    nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    if (s->selected) FillItem(*s, s->selected, nm.itemOld);
    if (h) FillItem(*s, h, nm.itemNew);
    if (Notify(tree, nm.hdr, TVN_SELCHANGINGW)) return FALSE;
    // The handler may have destroyed the tree or deleted h, so the state pointer and the handle
    // are checked anew before the selection is stored.
    s = KrWindowStateOf<TreeState>(tree);
    if (!s || (h && !s->Has(h))) return FALSE;
    s->selected = h;
    Notify(tree, nm.hdr, TVN_SELCHANGEDW);
    return TRUE;
}

HWND BeginEdit(HWND tree, HTREEITEM h) {
    TreeState* s = KrWindowStateOf<TreeState>(tree);
    if (!s || !s->Has(h)) return nullptr;
    // An edit still open is dropped here without TVN_ENDLABELEDIT.
    if (s->editing) CloseEditBox(*s);
    Select(tree, h, TVC_UNKNOWN);
    s = KrWindowStateOf<TreeState>(tree);
    if (!s || !s->Has(h)) return nullptr;
    NMTVDISPINFOW info{};
    info.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
    info.item.hItem = h;
    info.item.lParam = s->items[h].data;
    // A copy gives the notification a writable buffer that outlives the item, should the handler
    // delete it.
    std::wstring text = s->items[h].text;
    info.item.pszText = text.data();
    if (Notify(tree, info.hdr, TVN_BEGINLABELEDITW)) return nullptr;
    s = KrWindowStateOf<TreeState>(tree);
    if (!s || !s->Has(h)) return nullptr;
    // The label is read from the item again, so a text the handler set with TVM_SETITEMW shows up
    // in the box.
    HWND edit = CreateWindowExW(0, L"Edit", s->items[h].text.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 100, kTreeRowHeight,
                                tree, nullptr, nullptr, nullptr);
    // Creating a window sends messages, so the state is fetched again before it is written to.
    s = KrWindowStateOf<TreeState>(tree);
    if (!s) return nullptr;
    s->editing = h;
    s->edit = edit;
    if (edit) SetFocus(edit);
    return edit;
}

// FALSE means no edit was open or its item is gone. Otherwise the result is TRUE, whether or not
// the parent accepts the text.
BOOL EndEdit(HWND tree, bool cancel) {
    TreeState* s = KrWindowStateOf<TreeState>(tree);
    if (!s || !s->editing) return FALSE;
    HTREEITEM h = s->editing;
    std::wstring text;
    if (s->edit && IsWindow(s->edit)) {
        int n = GetWindowTextLengthW(s->edit);
        // The extra character holds the terminator that GetWindowTextW writes: for "abc" n is 3,
        // the buffer has 4 characters and is cut back to 3. This must happen before the box is
        // destroyed.
        text.assign(static_cast<size_t>(n) + 1, L'\0');
        GetWindowTextW(s->edit, text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
    }
    CloseEditBox(*s);
    if (!s->Has(h)) return FALSE;
    NMTVDISPINFOW info{};
    info.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
    info.item.hItem = h;
    info.item.lParam = s->items[h].data;
    // A null text tells the parent that the edit was cancelled.
    info.item.pszText = cancel ? nullptr : text.data();
    info.item.cchTextMax = static_cast<int>(text.size()) + 1;
    LRESULT keep = Notify(tree, info.hdr, TVN_ENDLABELEDITW);
    s = KrWindowStateOf<TreeState>(tree);
    // The new label is stored only if the parent returns nonzero; without a parent the answer is 0
    // and the old label stays.
    if (keep && !cancel && s && s->Has(h)) s->items[h].text = text;
    return TRUE;
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TreeState* s = KrWindowStateOf<TreeState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case TVM_INSERTITEMW:
            return lParam ? reinterpret_cast<LRESULT>(Insert(*s, *reinterpret_cast<TVINSERTSTRUCTW*>(lParam)))
                          : 0;
        case TVM_DELETEITEM:
            return Delete(hwnd, *s, lParam);
        case TVM_GETCOUNT:
            return static_cast<LRESULT>(s->items.size());
        case TVM_EXPAND: {
            HTREEITEM h = AsItem(lParam);
            if (!s->Has(h)) return FALSE;
            TreeItem& item = s->items[h];
            // Toggle is 3, the expand and collapse bits together, so the mask drops extra flags
            // such as TVE_COLLAPSERESET.
            UINT code = static_cast<UINT>(wParam) & TVE_TOGGLE;
            if (code == TVE_EXPAND) item.expanded = true;
            if (code == TVE_COLLAPSE) item.expanded = false;
            if (code == TVE_TOGGLE) item.expanded = !item.expanded;
            return TRUE;
        }
        case TVM_GETNEXTITEM:
            return reinterpret_cast<LRESULT>(Next(*s, static_cast<UINT>(wParam), AsItem(lParam)));
        case TVM_GETITEMW: {
            auto* item = reinterpret_cast<TVITEMW*>(lParam);
            if (!item || !s->Has(item->hItem)) return FALSE;
            FillItem(*s, item->hItem, *item);
            return TRUE;
        }
        case TVM_SETITEMW:
            return lParam ? SetItem(*s, *reinterpret_cast<const TVITEMW*>(lParam)) : FALSE;
        case TVM_SELECTITEM:
            if (wParam != TVGN_CARET) return FALSE;
            return Select(hwnd, IsRootValue(lParam) ? nullptr : AsItem(lParam), TVC_UNKNOWN);
        case TVM_SETIMAGELIST: {
            // Every list type other than TVSIL_STATE shares the normal slot.
            LPARAM& slot = wParam == TVSIL_STATE ? s->stateImages : s->normalImages;
            LPARAM old = slot;
            slot = lParam;
            return old;
        }
        case TVM_GETIMAGELIST:
            return wParam == TVSIL_STATE ? s->stateImages : s->normalImages;
        case TVM_HITTEST:
            return lParam ? reinterpret_cast<LRESULT>(HitTest(*s, *reinterpret_cast<TVHITTESTINFO*>(lParam)))
                          : 0;
        case TVM_EDITLABELW:
            return reinterpret_cast<LRESULT>(BeginEdit(hwnd, AsItem(lParam)));
        case TVM_ENDEDITLABELNOW:
            return EndEdit(hwnd, wParam != 0);
        case WM_LBUTTONDOWN: {
            TVHITTESTINFO info{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
            HTREEITEM h = HitTest(*s, info);
            // A click anywhere in the tree commits an open edit. The end notification can destroy
            // the tree or delete h, hence the new fetch below; Select and BeginEdit check h
            // themselves.
            if (s->editing) EndEdit(hwnd, false);
            s = KrWindowStateOf<TreeState>(hwnd);
            if (!s) return 0;
            SetFocus(hwnd);
            // A click on the label of the item that is selected already starts editing it.
            if (h && h == s->selected && (info.flags & TVHT_ONITEMLABEL) &&
                (KrControlStyle(hwnd) & TVS_EDITLABELS)) {
                BeginEdit(hwnd, h);
            } else if (h) {
                // A click on empty space leaves the selection alone, but NM_CLICK is still sent.
                Select(hwnd, h, TVC_BYMOUSE);
            }
            NMHDR hdr{};
            Notify(hwnd, hdr, NM_CLICK);
            return 0;
        }
        case WM_RBUTTONUP: {
            NMHDR hdr{};
            Notify(hwnd, hdr, NM_RCLICK);
            return 0;
        }
        case WM_GETDLGCODE:
            // Asks the dialog manager to leave arrow keys and characters to the tree and not use
            // them for navigation.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const KrSystemClass kTreeClass(WC_TREEVIEWW, TreeProc);

}  // namespace
