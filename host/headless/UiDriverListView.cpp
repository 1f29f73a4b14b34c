// KrUiDialog's list view actions: the user clicks a row's check box or the row itself; the
// control answers the mouse message with the notifications a real click causes.
#include <cwchar>
#include <string>

#include <afxwin.h>
#include <BCGPEdit.h>

#include "host/headless/UiDriverListView.h"
#include "host/mfc/WndInternal.h"
#include "host/headless/UiDriver.h"

namespace {

// Where the control draws its rows and check boxes (see host/win/ControlListView.cpp).
constexpr int kRowHeight = 17;  // a row of 16-pixel images and its gap
// CheckRow clicks at this x so that the click meets the row's box. SelectRow and
// ToggleRowSelection use kTextX, which is further right, so that they leave the box alone.
constexpr int kCheckX = 4;
constexpr int kTextX = 40;

bool IsListView(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
    return ::wcscasecmp(name, L"SysListView32") == 0;
}

// Why the user cannot click the row of the control (after what names the action), or nothing; a
// check box wanted needs a list view that has them.
std::wstring RowRefusal(HWND control, int row, bool box) {
    // The class is checked first because the LVM_ messages below mean something only to a list
    // view; another window class may read the same numbers as something else.
    if (!IsListView(control)) return L": not a list view";
    if (box && !(::SendMessageW(control, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES))
        return L": the list view has no check boxes";
    // Rows count from 0, so with 3 items the row 3 is refused as well as -1. An empty list refuses
    // every row.
    if (row < 0 || row >= static_cast<int>(::SendMessageW(control, LVM_GETITEMCOUNT, 0, 0)))
        return L": no such row";
    // An empty text means that the click may go ahead; the callers test it with empty().
    return {};
}

// The user scrolls the row into view first.
void ClickAt(HWND control, int x, int row, WPARAM keys = 0) {
    ::SendMessageW(control, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    // Read after the scrolling above, which may have changed the top row; an older value would put
    // the click on another row.
    int top = static_cast<int>(::SendMessageW(control, LVM_GETTOPINDEX, 0, 0));
    // The click lands in the middle of the row, measured from the first one in view. With top row
    // 3, row 5 gives (5 - 3) * 17 + 8 = 42.
    LPARAM at = MAKELPARAM(x, (row - top) * kRowHeight + kRowHeight / 2);
    // Whatever the scrolling posted is handled before the button goes down.
    KrMfcPumpMessages();
    ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    // A handler of the button-down may close the dialog and the control with it, so the handle is
    // tested before the button goes up.
    if (::IsWindow(control)) ::SendMessageW(control, WM_LBUTTONUP, 0, at);
    KrMfcPumpMessages();
}

}  // namespace

// Needs no dialog and checks no window class: the caller sees to it that the handle is a list
// view, as ListRows does.
std::vector<std::wstring> KrListViewRows(HWND listView) {
    std::vector<std::wstring> rows;
    int count = static_cast<int>(::SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring text(256, L'\0');
        // The control doesn't say when it cuts a text, so a result that fills the buffer counts as
        // cut and is read again with twice the room. In 256 characters a text of 254 is taken at
        // once, while one of 255 leaves no spare place and is read again with 512.
        for (;;) {
            LVITEMW item{};
            // The zeroed iSubItem picks the first column.
            item.pszText = text.data();
            item.cchTextMax = static_cast<int>(text.size());
            auto n = static_cast<size_t>(::SendMessageW(listView, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                                                        reinterpret_cast<LPARAM>(&item)));
            if (n + 1 < text.size()) {
                text.resize(n);
                break;
            }
            text.assign(text.size() * 2, L'\0');
        }
        rows.push_back(std::move(text));
    }
    return rows;
}

bool KrUiDialog::CheckRow(int id, int row, bool checked) {
    std::wstring what = L"CheckRow(" + std::to_wstring(id) + L", " + std::to_wstring(row) + L", " +
                        (checked ? L"true" : L"false") + L")";
    HWND control = Find(id);
    KrMfcPumpMessages();
    if (!Usable(control, what)) return false;
    if (std::wstring why = RowRefusal(control, row, true); !why.empty()) return Fail(what + why);
    // The control keeps the box as a state image: 1 is the empty box and 2 the ticked one. The
    // macro shifts the index to bits 12 to 15, so checked gives 0x2000 and unchecked 0x1000,
    // directly comparable with the masked item state.
    UINT wanted = INDEXTOSTATEIMAGEMASK(checked ? 2u : 1u);
    auto state = [&] {
        return static_cast<UINT>(
            ::SendMessageW(control, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    };
    // A click toggles the box, so a row already in the wanted state must not be clicked.
    if (state() == wanted) return true;
    ClickAt(control, kCheckX, row);
    // A control that went away with the click counts as success, since there is no state left to
    // read. Otherwise the state is read afresh, because the owner can veto the change.
    if (!::IsWindow(control) || state() == wanted) return true;
    return Fail(what + L": the row's box did not take the state");
}

// True means that the click was delivered. Unlike CheckRow, it doesn't read the state back, so a
// caller who depends on the selection looks at ListRows.
bool KrUiDialog::SelectRow(int id, int row) {
    std::wstring what = L"SelectRow(" + std::to_wstring(id) + L", " + std::to_wstring(row) + L")";
    HWND control = Find(id);
    KrMfcPumpMessages();
    if (!Usable(control, what)) return false;
    if (std::wstring why = RowRefusal(control, row, false); !why.empty()) return Fail(what + why);
    ClickAt(control, kTextX, row);
    return true;
}

bool KrUiDialog::ToggleRowSelection(int id, int row) {
    std::wstring what = L"ToggleRowSelection(" + std::to_wstring(id) + L", " + std::to_wstring(row) + L")";
    HWND control = Find(id);
    KrMfcPumpMessages();
    if (!Usable(control, what)) return false;
    if (std::wstring why = RowRefusal(control, row, false); !why.empty()) return Fail(what + why);
    // The control key in the mouse message makes the click add the row to the selection or take it
    // out, leaving the other rows as they are.
    ClickAt(control, kTextX, row, MK_CONTROL);
    return true;
}

// The code is one of the SB_ values. The position goes into the high word, is cut to 16 bits, and
// matters only for the thumb codes.
bool KrUiDialog::ScrollList(int id, UINT code, int position) {
    std::wstring what = L"ScrollList(" + std::to_wstring(id) + L", " + std::to_wstring(code) + L")";
    HWND control = Find(id);
    KrMfcPumpMessages();
    if (!Usable(control, what)) return false;
    if (!IsListView(control)) return Fail(what + L": not a list view");
    ::SendMessageW(control, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
    KrMfcPumpMessages();
    return true;
}

// The delta travels as a signed 16-bit value in the high word: one notch towards the user is -120,
// sent as 0xFF88. The window class isn't checked, so the wheel can be turned over other controls
// too.
bool KrUiDialog::TurnWheel(int id, int delta) {
    std::wstring what = L"TurnWheel(" + std::to_wstring(id) + L", " + std::to_wstring(delta) + L")";
    HWND control = Find(id);
    KrMfcPumpMessages();
    if (!Usable(control, what)) return false;
    ::SendMessageW(control, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), 0);
    KrMfcPumpMessages();
    return true;
}

// -1 tells a missing control or another kind of control from a list whose top row is 0.
int KrUiDialog::ListTopRow(int id) const {
    HWND control = Find(id);
    if (!control || !IsListView(control)) return -1;
    return static_cast<int>(::SendMessageW(control, LVM_GETTOPINDEX, 0, 0));
}

std::vector<KrUiListRow> KrUiDialog::ListRows(int id) const {
    std::vector<KrUiListRow> rows;
    HWND control = Find(id);
    if (!control || !IsListView(control)) return rows;
    // Null when the control isn't wrapped by a kit list; the rows then keep the colours that a new
    // KrUiListRow starts with.
    auto* list = dynamic_cast<CBCGPListCtrl*>(CWnd::FromHandlePermanent(control));
    std::vector<std::wstring> texts = KrListViewRows(control);
    for (size_t i = 0; i < texts.size(); ++i) {
        KrUiListRow row;
        row.text = texts[i];
        LVITEMW item{};
        item.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_STATE;
        item.iItem = static_cast<int>(i);
        // The control fills in only the state bits asked for here, so the selection must be named
        // for the test below to work.
        item.stateMask = LVIS_SELECTED;
        ::SendMessageW(control, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        row.data = item.lParam;
        row.image = item.iImage;
        row.selected = (item.state & LVIS_SELECTED) != 0;
        // What the kit draws the row's first cell with.
        if (list) {
            row.textColor = list->OnGetCellTextColor(static_cast<int>(i), 0);
            row.backColor = list->OnGetCellBkColor(static_cast<int>(i), 0);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
