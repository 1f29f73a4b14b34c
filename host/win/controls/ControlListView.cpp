// The "SysListView32" class in report form: columns, rows with sub-item texts, item data, the
// selection and focus, check boxes (state image 1 unchecked, 2 checked) and the notifications a
// user's clicks send the parent through WM_NOTIFY. Setting a state by message notifies as well,
// as the real control does. Rows are kRowHeight pixels high from the top of the client area; a
// click in the first kCheckWidth pixels of a row with check boxes toggles its box.
//
// With LVS_SORTASCENDING (or LVS_SORTDESCENDING) a new row goes where its text belongs among the
// rows, compared without regard to case, after the rows that compare equal. The rows scroll by
// whole rows: the vertical scroll bar's position is the top row, its page the rows that fit.
#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include <commctrl.h>

#include "host/win/controls/ControlCommon.h"
#include "host/win/user/WindowHost.h"

namespace {

constexpr int kRowHeight = 17;  // a row of 16-pixel images and its gap
// Click and LVM_HITTEST both use this width, so x from 0 to 15 is the box and x = 16 is already
// the label.
constexpr int kCheckWidth = 16;

struct Column {
    std::wstring text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

// `texts` may be shorter than the list has columns, so read it through TextOf, which answers an
// empty string past the end. `state` holds the LVIS_ flags together with the state image number,
// which sits in bits 12 to 15.
struct Row {
    std::vector<std::wstring> texts;  // by sub-item; grows as texts are set
    LPARAM data = 0;
    UINT state = 0;
    int image = 0;
};

struct ListViewState : KrWindowState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD extended = 0;
    HIMAGELIST images[3]{};  // LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
    // Written only by SetTop, which keeps it in range and the scroll bar in step with it.
    int top = 0;             // the first row shown
};

// Counts the rows that fit whole: a client area 100 pixels high gives 100 / 17 = 5. The result is
// at least 1, so paging still moves and LVM_ENSUREVISIBLE still works in a window too low for one
// row.
int RowsPerPage(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return std::max(1, static_cast<int>(rc.bottom - rc.top) / kRowHeight);
}

// The top row inside what can be scrolled to, and the scroll bar after it.
void SetTop(HWND hwnd, ListViewState& s, int top) {
    int page = RowsPerPage(hwnd);
    // The largest top row still fills the page: 10 rows and a page of 4 give 6. With fewer rows
    // than a page it is 0, which also keeps the bounds of the clamp in order.
    int last = std::max(0, static_cast<int>(s.rows.size()) - page);
    s.top = std::clamp(top, 0, last);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range ends at the index of the last row, not at the count. Windows lets the position go
    // up to nMax - nPage + 1, so 10 rows and a page of 4 give 9 - 4 + 1 = 6, the same limit as
    // `last`.
    si.nMax = std::max(0, static_cast<int>(s.rows.size()) - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = s.top;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Compares character by character in lower case. If one text is the beginning of the other, the
// shorter comes first: "ab" before "ABC".
int CompareText(std::wstring_view a, std::wstring_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Where a sorted list puts a row of this text: a binary search over the rows as they stand.
int SortedPosition(const ListViewState& s, std::wstring_view text, bool descending) {
    int lo = 0, hi = static_cast<int>(s.rows.size());
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        const Row& row = s.rows[static_cast<size_t>(mid)];
        int c = CompareText(text, row.texts.empty() ? std::wstring_view() : std::wstring_view(row.texts[0]));
        // An equal text goes on to the right half, which puts a new row after its equals.
        // Inserting "b" into a, b, b, c looks at row 2 (equal, lo = 3), then at row 3 ("c" is
        // greater, hi = 3), and returns 3.
        if (descending ? c > 0 : c < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

bool Valid(const ListViewState& s, INT_PTR index) {
    return index >= 0 && index < static_cast<INT_PTR>(s.rows.size());
}

// The send is synchronous: the parent may send messages back to this list, and so change its rows,
// before this returns. Callers must check an index again afterwards and hold no reference to a row
// across the call. Without a parent the answer is 0, which ChangeState takes as consent. `header`
// has to be the first member of the larger structure the parent expects, since only its address is
// passed.
LRESULT SendNotify(HWND hwnd, NMHDR& header, UINT code) {
    KrWindow* w = KrWindowFind(hwnd);
    if (!w || !w->parent) return 0;
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(w->id);
    header.code = code;
    return SendMessageW(w->parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// Changes the state bits in `mask` of one row; LVN_ITEMCHANGING may refuse, LVN_ITEMCHANGED tells.
void ChangeState(HWND hwnd, ListViewState& s, int index, UINT state, UINT mask) {
    UINT old = s.rows[static_cast<size_t>(index)].state;
    // Bits outside `mask` keep their value. A selected row with an unchecked box (0x1002), given
    // state 0x2000 and mask 0xF000, becomes 0x2002: checked and still selected.
    UINT now = (old & ~mask) | (state & mask);
    // Nothing is sent when no bit changes, so a loop that clears the selection notifies just for
    // the rows that had it.
    if (now == old) return;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uOldState = old;
    nm.uNewState = now;
    nm.uChanged = LVIF_STATE;
    nm.lParam = s.rows[static_cast<size_t>(index)].data;
    if (SendNotify(hwnd, nm.hdr, LVN_ITEMCHANGING) != 0) return;
    // The parent may have changed the list while it was told.
    if (!Valid(s, index)) return;
    s.rows[static_cast<size_t>(index)].state = now;
    // Read again, because after the first notification another row may stand at this index.
    nm.lParam = s.rows[static_cast<size_t>(index)].data;
    SendNotify(hwnd, nm.hdr, LVN_ITEMCHANGED);
}

// Sets a row's state as the control keeps it: one focused row, and one selected row without
// multiple selection.
void SetState(HWND hwnd, ListViewState& s, int index, UINT state, UINT mask) {
    bool single = (KrControlStyle(hwnd) & LVS_SINGLESEL) != 0;
    UINT clear = 0;
    // The bit must be both in the mask and set in the state, that is, being turned on. Taking the
    // focus or selection away from one row leaves the other rows alone.
    if (mask & state & LVIS_FOCUSED) clear |= LVIS_FOCUSED;
    if (single && (mask & state & LVIS_SELECTED)) clear |= LVIS_SELECTED;
    if (clear) {
        // The other rows lose the bit before the target gets it, so the parent hears of the loss
        // first. The row count is read anew on each pass, since a handler may delete rows in
        // between.
        for (int i = 0; i < static_cast<int>(s.rows.size()); ++i)
            if (i != index && (s.rows[static_cast<size_t>(i)].state & clear))
                ChangeState(hwnd, s, i, 0, clear);
    }
    // The index may have gone out of range through the notifications of the loop above.
    if (Valid(s, index)) ChangeState(hwnd, s, index, state, mask);
}

std::wstring TextOf(const Row& row, int sub) {
    return sub >= 0 && sub < static_cast<int>(row.texts.size()) ? row.texts[static_cast<size_t>(sub)]
                                                                : std::wstring();
}

void SetText(Row& row, int sub, LPCWSTR text) {
    if (sub < 0) return;
    // Growing fills the gap with empty strings: setting sub-item 3 of a row that has one text
    // leaves sub-items 1 and 2 empty. Rows are therefore as long as the highest sub-item set
    // needs.
    if (static_cast<size_t>(sub) >= row.texts.size()) row.texts.resize(static_cast<size_t>(sub) + 1);
    row.texts[static_cast<size_t>(sub)] = text ? text : L"";
}

// Copies into a caller's buffer of `capacity` characters, cut to fit; returns the length copied.
int CopyOut(const std::wstring& text, LPWSTR out, int capacity) {
    // This test also keeps `capacity - 1` below from becoming negative and turning into a huge
    // size.
    if (!out || capacity <= 0) return 0;
    // One character is kept for the terminator: "Hello" with a capacity of 4 copies "Hel" and
    // returns 3.
    size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(text.begin(), n, out);
    out[n] = L'\0';
    return static_cast<int>(n);
}

// Shared by inserting and setting an item; the caller has checked `index`. Only the fields named
// in the item's mask are touched.
void ApplyItem(HWND hwnd, ListViewState& s, int index, const LVITEMW& item) {
    Row& row = s.rows[static_cast<size_t>(index)];
    if (item.mask & LVIF_TEXT) SetText(row, item.iSubItem, item.pszText);
    // Data, image and state belong to the whole row, so an item that names a sub-item can set
    // nothing but its text.
    if (item.iSubItem != 0) return;
    if (item.mask & LVIF_PARAM) row.data = item.lParam;
    if (item.mask & LVIF_IMAGE) row.image = item.iImage;
    // The state comes last because SetState notifies the parent, which may insert or delete rows
    // and leave `row` dangling.
    if (item.mask & LVIF_STATE) SetState(hwnd, s, index, item.state, item.stateMask);
}

// A merge sort that asks only "does a come after b": whatever the callback answers, every row
// stays in the list exactly once and the sort ends.
void MergeSort(std::vector<Row>& rows, PFNLVCOMPARE compare, LPARAM sortParam) {
    std::vector<Row> buffer;
    // Each pass merges neighbouring sorted runs of `width` rows into runs twice as long. Five rows
    // take three passes, with widths 1, 2 and 4.
    for (size_t width = 1; width < rows.size(); width *= 2) {
        buffer.clear();
        buffer.reserve(rows.size());
        for (size_t lo = 0; lo < rows.size(); lo += 2 * width) {
            // Both ends are cut to the row count. A last run without a partner has mid equal to hi
            // and is simply carried over.
            size_t mid = std::min(lo + width, rows.size()), hi = std::min(lo + 2 * width, rows.size());
            size_t a = lo, b = mid;
            while (a < mid && b < hi) {
                // The right row goes first only if the left one must come after it; on a tie the
                // left one is taken, so equal rows keep their order. The callback gets the rows'
                // item data, not their indexes.
                if (compare(rows[a].data, rows[b].data, sortParam) > 0) {
                    buffer.push_back(std::move(rows[b++]));
                } else {
                    buffer.push_back(std::move(rows[a++]));
                }
            }
            while (a < mid) buffer.push_back(std::move(rows[a++]));
            while (b < hi) buffer.push_back(std::move(rows[b++]));
        }
        // The merged rows become the input of the next pass. The buffer now holds the moved-from
        // rows, which the clear at the start of that pass drops.
        rows.swap(buffer);
    }
}

int FindItem(const ListViewState& s, INT_PTR start, const LVFINDINFOW* find) {
    if (!find) return -1;
    int count = static_cast<int>(s.rows.size());
    // The search begins after `start`, so -1 begins at row 0, as does a start outside the list.
    int first = start < -1 || start >= count ? 0 : static_cast<int>(start + 1);
    // With 5 rows and start 3, wrapping looks at rows 4, 0, 1, 2, 3, the start row last; without
    // it only row 4 is tried.
    int tries = (find->flags & LVFI_WRAP) ? count : count - first;
    for (int k = 0; k < tries; ++k) {
        int i = (first + k) % std::max(count, 1);
        const Row& row = s.rows[static_cast<size_t>(i)];
        // A search by item data takes precedence: the text flags are not looked at when LVFI_PARAM
        // is set.
        if (find->flags & LVFI_PARAM) {
            if (row.data == find->lParam) return i;
            continue;
        }
        if (!(find->flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->psz) continue;
        std::wstring text = TextOf(row, 0), wanted = find->psz;
        // Cutting the row's text to the wanted length turns the equality test below into a prefix
        // test: "Report" is cut to "Rep" and matches "rep". A text shorter than the one wanted
        // differs in length and cannot match.
        if (find->flags & LVFI_PARTIAL) text = text.substr(0, wanted.size());
        if (std::equal(text.begin(), text.end(), wanted.begin(), wanted.end(),
                       [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); }))
            return i;
    }
    return -1;
}

void Click(HWND hwnd, ListViewState& s, WPARAM keys, LPARAM lParam, UINT code) {
    // The coordinates are signed words; without the cast to short a point left of or above the
    // client area would look like a large positive one.
    int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    // With top = 3, y = 40 gives 3 + 40 / 17 = row 5. A negative y is caught first, because the
    // division rounds towards zero and -5 / 17 would hit the top row.
    int index = y >= 0 ? s.top + y / kRowHeight : -1;
    if (!Valid(s, index)) index = -1;
    // Only a single click changes check boxes, selection and focus. A double click just notifies,
    // its first press having come through here as NM_CLICK.
    if (code == NM_CLICK) {
        if (index >= 0 && (s.extended & LVS_EX_CHECKBOXES) && x >= 0 && x < kCheckWidth) {
            // The state image number is in bits 12 to 15, so 0x2000 gives 2. A checked box becomes
            // 1; anything else, a row without an image included, becomes 2.
            UINT image = (s.rows[static_cast<size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12;
            // Goes straight to ChangeState, so toggling a box leaves selection and focus as they
            // were.
            ChangeState(hwnd, s, index, INDEXTOSTATEIMAGEMASK(image == 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
        } else if ((keys & MK_CONTROL) && index >= 0 && !(KrControlStyle(hwnd) & LVS_SINGLESEL)) {
            // A click with Ctrl adds the row to the selection or takes it out.
            UINT selected = s.rows[static_cast<size_t>(index)].state & LVIS_SELECTED;
            // The row takes the focus in both cases, even when it leaves the selection.
            SetState(hwnd, s, index, (selected ? 0u : LVIS_SELECTED) | LVIS_FOCUSED,
                     LVIS_SELECTED | LVIS_FOCUSED);
        } else {
            // A plain click selects only the row clicked (nothing, below the rows).
            for (int i = 0; i < static_cast<int>(s.rows.size()); ++i)
                if (i != index) ChangeState(hwnd, s, i, 0, LVIS_SELECTED);
            // Below the rows `index` is -1, so the loop above has cleared every row and the focus
            // stays where it was.
            if (index >= 0)
                SetState(hwnd, s, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }
    NMITEMACTIVATE nm{};
    // Checked again, since the parent may have removed rows while it was told of the state
    // changes.
    nm.iItem = Valid(s, index) ? index : -1;
    nm.ptAction = POINT{x, y};
    if (nm.iItem >= 0) nm.lParam = s.rows[static_cast<size_t>(nm.iItem)].data;
    SendNotify(hwnd, nm.hdr, code);
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListViewState* s = KrWindowStateOf<ListViewState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Going through int keeps an index of -1 negative even if the sender passed it as a 32-bit
    // value in a 64-bit wParam. It is used only by the messages whose wParam is an index.
    auto index = static_cast<INT_PTR>(static_cast<int>(wParam));
    switch (msg) {
        case LVM_INSERTCOLUMNW: {
            auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
            if (!col || index < 0) return -1;
            // An index past the end appends: 10 in a list of 3 columns becomes 3, and that is what
            // the caller gets back.
            int at = static_cast<int>(std::min<INT_PTR>(index, static_cast<INT_PTR>(s->columns.size())));
            Column c;
            if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : L"";
            if (col->mask & LVCF_WIDTH) c.width = col->cx;
            if (col->mask & LVCF_FMT) c.fmt = col->fmt;
            s->columns.insert(s->columns.begin() + at, std::move(c));
            // The texts of the sub-items move with their columns.
            for (Row& row : s->rows)
                if (static_cast<size_t>(at) < row.texts.size()) row.texts.insert(row.texts.begin() + at, L"");
            return at;
        }
        case LVM_DELETECOLUMN:
            if (index < 0 || index >= static_cast<INT_PTR>(s->columns.size())) return FALSE;
            s->columns.erase(s->columns.begin() + index);
            // Texts to the right move one place left; a row too short to have a text in this
            // column is left as it is.
            for (Row& row : s->rows)
                if (static_cast<size_t>(index) < row.texts.size()) row.texts.erase(row.texts.begin() + index);
            return TRUE;
        case LVM_GETCOLUMNW:
        case LVM_SETCOLUMNW: {
            auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
            if (!col || index < 0 || index >= static_cast<INT_PTR>(s->columns.size())) return FALSE;
            Column& c = s->columns[static_cast<size_t>(index)];
            if (msg == LVM_SETCOLUMNW) {
                if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : L"";
                if (col->mask & LVCF_WIDTH) c.width = col->cx;
                if (col->mask & LVCF_FMT) c.fmt = col->fmt;
                return TRUE;
            }
            // The text goes into the buffer the caller supplied, cut to cchTextMax; a null buffer
            // is skipped by CopyOut.
            if (col->mask & LVCF_TEXT) CopyOut(c.text, col->pszText, col->cchTextMax);
            if (col->mask & LVCF_WIDTH) col->cx = c.width;
            if (col->mask & LVCF_FMT) col->fmt = c.fmt;
            if (col->mask & LVCF_SUBITEM) col->iSubItem = static_cast<int>(index);
            return TRUE;
        }
        case LVM_SETCOLUMNWIDTH: {
            if (index < 0 || index >= static_cast<INT_PTR>(s->columns.size())) return FALSE;
            // Read as a signed word, so that LVSCW_AUTOSIZE (-1) and LVSCW_AUTOSIZE_USEHEADER (-2)
            // come out negative.
            int cx = static_cast<short>(LOWORD(lParam));
            Column& c = s->columns[static_cast<size_t>(index)];
            // Sizing to the contents: a fixed width per character, as there are no fonts here.
            if (cx < 0) {
                size_t longest = cx == LVSCW_AUTOSIZE_USEHEADER ? c.text.size() : 0;
                for (const Row& row : s->rows)
                    longest = std::max(longest, TextOf(row, static_cast<int>(index)).size());
                // Seven pixels a character and 12 more: a longest text of 10 characters gives 82.
                cx = static_cast<int>(longest) * 7 + 12;
            }
            c.width = cx;
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH:
            return index >= 0 && index < static_cast<INT_PTR>(s->columns.size())
                       ? s->columns[static_cast<size_t>(index)].width
                       : 0;
        case LVM_INSERTITEMW: {
            auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            // Inserting always makes a whole row, so a sub-item other than 0 is refused; its text
            // is set afterwards on the existing row.
            if (!item || item->iItem < 0 || item->iSubItem != 0) return -1;
            int at = std::min(item->iItem, static_cast<int>(s->rows.size()));
            DWORD sort = KrControlStyle(hwnd) & (LVS_SORTASCENDING | LVS_SORTDESCENDING);
            // In a sorted list the text overrides the index asked for. The caller must use the
            // returned index, which may differ from iItem. An item without text still goes to
            // iItem.
            if (sort && (item->mask & LVIF_TEXT))
                at = SortedPosition(*s, item->pszText ? item->pszText : L"", sort == LVS_SORTDESCENDING);
            Row row;
            if (s->extended & LVS_EX_CHECKBOXES) row.state = INDEXTOSTATEIMAGEMASK(1);
            s->rows.insert(s->rows.begin() + at, std::move(row));
            LVITEMW first = *item;
            // The initial state is kept from ApplyItem and written directly below, so that
            // inserting a row sends neither LVN_ITEMCHANGING nor LVN_ITEMCHANGED. A mask that
            // covers the state image can make the row start out checked.
            first.mask &= ~LVIF_STATE;
            ApplyItem(hwnd, *s, at, first);
            if ((item->mask & LVIF_STATE) && item->stateMask) {
                UINT mask = item->stateMask;
                s->rows[static_cast<size_t>(at)].state =
                    (s->rows[static_cast<size_t>(at)].state & ~mask) | (item->state & mask);
            }
            // The same top row, but the scroll range has to follow the new count.
            SetTop(hwnd, *s, s->top);
            return at;
        }
        case LVM_SETITEMW: {
            auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (!item || !Valid(*s, item->iItem)) return FALSE;
            ApplyItem(hwnd, *s, item->iItem, *item);
            return TRUE;
        }
        case LVM_SETITEMTEXTW: {
            auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (!item || !Valid(*s, index)) return FALSE;
            SetText(s->rows[static_cast<size_t>(index)], item->iSubItem, item->pszText);
            return TRUE;
        }
        case LVM_GETITEMW: {
            auto* item = reinterpret_cast<LVITEMW*>(lParam);
            if (!item || !Valid(*s, item->iItem)) return FALSE;
            const Row& row = s->rows[static_cast<size_t>(item->iItem)];
            if (item->mask & LVIF_TEXT) CopyOut(TextOf(row, item->iSubItem), item->pszText, item->cchTextMax);
            if (item->mask & LVIF_PARAM) item->lParam = row.data;
            if (item->mask & LVIF_IMAGE) item->iImage = row.image;
            if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
            return TRUE;
        }
        case LVM_GETITEMTEXTW: {
            auto* item = reinterpret_cast<LVITEMW*>(lParam);
            if (!item || !Valid(*s, index)) return 0;
            return CopyOut(TextOf(s->rows[static_cast<size_t>(index)], item->iSubItem), item->pszText,
                           item->cchTextMax);
        }
        case LVM_DELETEITEM: {
            if (!Valid(*s, index)) return FALSE;
            NMLISTVIEW nm{};
            nm.iItem = static_cast<int>(index);
            // Taken before the row is erased, so the parent can still find and release what it
            // tied to the item. The notification goes out after the removal, and iItem is the
            // index the row used to have.
            nm.lParam = s->rows[static_cast<size_t>(index)].data;
            s->rows.erase(s->rows.begin() + index);
            SetTop(hwnd, *s, s->top);
            SendNotify(hwnd, nm.hdr, LVN_DELETEITEM);
            return TRUE;
        }
        case LVM_DELETEALLITEMS: {
            NMLISTVIEW nm{};
            // One notification stands for all rows, with no LVN_DELETEITEM for each.
            nm.iItem = -1;
            s->rows.clear();
            SetTop(hwnd, *s, 0);
            SendNotify(hwnd, nm.hdr, LVN_DELETEALLITEMS);
            return TRUE;
        }
        case LVM_GETITEMCOUNT:
            return static_cast<LRESULT>(s->rows.size());
        case LVM_SETITEMSTATE: {
            auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (!item) return FALSE;
            // Index -1 means every row. Each one that really changes notifies, and the loop reads
            // the count anew in case a handler deletes rows.
            if (index == -1) {
                for (int i = 0; i < static_cast<int>(s->rows.size()); ++i)
                    ChangeState(hwnd, *s, i, item->state, item->stateMask);
                return TRUE;
            }
            if (!Valid(*s, index)) return FALSE;
            SetState(hwnd, *s, static_cast<int>(index), item->state, item->stateMask);
            return TRUE;
        }
        case LVM_GETITEMSTATE:
            return Valid(*s, index) ? (s->rows[static_cast<size_t>(index)].state & static_cast<UINT>(lParam))
                                    : 0;
        case LVM_GETNEXTITEM: {
            UINT flags = LOWORD(lParam);
            UINT want =
                ((flags & LVNI_SELECTED) ? LVIS_SELECTED : 0) | ((flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0);
            // The search starts after the given row, and -1 starts at row 0. With neither flag
            // `want` is 0, which any row meets, so the answer is just the next index.
            int first = index < -1 ? 0 : static_cast<int>(index + 1);
            for (int i = first; i < static_cast<int>(s->rows.size()); ++i)
                if ((s->rows[static_cast<size_t>(i)].state & want) == want) return i;
            return -1;
        }
        case LVM_GETSELECTEDCOUNT:
            return std::count_if(s->rows.begin(), s->rows.end(),
                                 [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            DWORD old = s->extended;
            // A mask of 0 means that all style bits are replaced, not none.
            DWORD mask = wParam ? static_cast<DWORD>(wParam) : ~0u;
            s->extended = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
            // Turning check boxes on gives every row an unchecked box; off takes the boxes away.
            if ((s->extended ^ old) & LVS_EX_CHECKBOXES) {
                UINT image = (s->extended & LVS_EX_CHECKBOXES) ? INDEXTOSTATEIMAGEMASK(1) : 0;
                for (Row& row : s->rows) row.state = (row.state & ~LVIS_STATEIMAGEMASK) | image;
            }
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return s->extended;
        case LVM_ENSUREVISIBLE: {
            if (!Valid(*s, index)) return FALSE;
            int page = RowsPerPage(hwnd), row = static_cast<int>(index);
            if (row < s->top) SetTop(hwnd, *s, row);
            // A row below the page becomes the last one shown: row 12 with a page of 5 sets top to
            // 8, showing 8 to 12. A row already in view moves nothing.
            if (row >= s->top + page) SetTop(hwnd, *s, row - page + 1);
            return TRUE;
        }
        case LVM_SETIMAGELIST:
        case LVM_GETIMAGELIST: {
            // wParam is unsigned, so this one comparison keeps it within the three entries of
            // `images`.
            if (wParam > LVSIL_STATE) return 0;
            HIMAGELIST old = s->images[wParam];
            if (msg == LVM_SETIMAGELIST) s->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case LVM_SCROLL: {
            // Report view scrolls by whole rows: dy pixels, rounded to the nearest row.
            int dy = static_cast<int>(lParam);
            // Half a row is added away from zero, because the division cuts towards zero: 8 pixels
            // give 16 / 17 = 0 rows, 9 give 17 / 17 = 1, and -9 gives -1.
            int rows = (dy >= 0 ? dy + kRowHeight / 2 : dy - kRowHeight / 2) / kRowHeight;
            SetTop(hwnd, *s, s->top + rows);
            return TRUE;
        }
        case LVM_GETTOPINDEX:
            return s->top;
        case LVM_GETCOUNTPERPAGE:
            return RowsPerPage(hwnd);
        case WM_VSCROLL: {
            int page = RowsPerPage(hwnd);
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    SetTop(hwnd, *s, s->top - 1);
                    break;
                case SB_LINEDOWN:
                    SetTop(hwnd, *s, s->top + 1);
                    break;
                case SB_PAGEUP:
                    // The cases here need no bounds of their own; SetTop limits whatever they ask
                    // for.
                    SetTop(hwnd, *s, s->top - page);
                    break;
                case SB_PAGEDOWN:
                    SetTop(hwnd, *s, s->top + page);
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    SetTop(hwnd, *s, static_cast<short>(HIWORD(wParam)));
                    break;
                case SB_TOP:
                    SetTop(hwnd, *s, 0);
                    break;
                case SB_BOTTOM:
                    // The count is one past the last row; SetTop brings it back to the last full
                    // page.
                    SetTop(hwnd, *s, static_cast<int>(s->rows.size()));
                    break;
                default:
                    break;
            }
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // Three rows a notch; towards the user (a negative delta) goes down.
            int delta = static_cast<short>(HIWORD(wParam));
            // One notch is a delta of 120: 120 * 3 / 120 moves the top up by 3 rows, and -120
            // moves it down by 3.
            SetTop(hwnd, *s, s->top - delta * 3 / WHEEL_DELTA);
            return 0;
        }
        case WM_SIZE:
            // A taller window shows more rows, so the top may have to come back: 20 rows with top
            // 15 and a page grown to 10 give top 10.
            SetTop(hwnd, *s, s->top);
            return 0;
        case LVM_FINDITEMW:
            return FindItem(*s, index, reinterpret_cast<const LVFINDINFOW*>(lParam));
        case LVM_SORTITEMS: {
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
            if (!compare) return FALSE;
            // Sorted on a copy: a callback that touches the list cannot break the sort.
            std::vector<Row> rows = s->rows;
            MergeSort(rows, compare, static_cast<LPARAM>(wParam));
            // The state is looked up again, as the callback may have destroyed the window. The
            // sorted copy replaces the rows, along with any change the callback made to them.
            if (ListViewState* now = KrWindowStateOf<ListViewState>(hwnd)) now->rows = std::move(rows);
            return TRUE;
        }
        case LVM_HITTEST: {
            // Rows have no icons: the check box (with check boxes) and then the label.
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (!info) return -1;
            info->iItem = -1;
            info->iSubItem = 0;
            int x = info->pt.x, y = info->pt.y;
            int row = y >= 0 ? s->top + y / kRowHeight : -1;
            // The first test that fits decides: a point both left of and above the client area is
            // reported as LVHT_TOLEFT alone.
            if (x < 0) {
                info->flags = LVHT_TOLEFT;
            } else if (y < 0) {
                info->flags = LVHT_ABOVE;
            } else if (!Valid(*s, row)) {
                info->flags = LVHT_NOWHERE;
            } else {
                info->iItem = row;
                info->flags = (s->extended & LVS_EX_CHECKBOXES) && x < kCheckWidth ? LVHT_ONITEMSTATEICON
                                                                                   : LVHT_ONITEMLABEL;
            }
            return info->iItem;
        }
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            Click(hwnd, *s, wParam, lParam, NM_CLICK);
            return 0;
        case WM_LBUTTONDBLCLK:
            Click(hwnd, *s, wParam, lParam, NM_DBLCLK);
            return 0;
        case WM_GETDLGCODE:
            // Inside a dialog this lets arrow keys and characters reach the list instead of being
            // used for dialog navigation.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// CS_DBLCLKS is needed for Windows to send WM_LBUTTONDBLCLK; without it the second press would
// arrive as another WM_LBUTTONDOWN and toggle a check box back.
const KrSystemClass kListViewClass(WC_LISTVIEWW, ListViewProc, 0, CS_DBLCLKS);

}  // namespace
