// The "ComboBox" class: a list with a selection, and an edit field unless it is a drop-down list
// (CBS_DROPDOWNLIST), whose text is always its selected entry. Setting the selection by message
// does not notify the parent; the user's choice does (CBN_SELCHANGE, sent by whoever acts as the
// user). Typing into the edit field clears the list's selection, as Windows does while the list is
// closed.
#include <algorithm>

#include "host/win/controls/ControlCommon.h"
#include "host/win/kernel/Utf.h"
#include "host/win/user/WindowHost.h"

namespace {

// ComboBoxProc looks up the window's ComboState for every message and works on three things that
// belong together: the entries, the selected index and the text shown. The text is not in the
// state but is the window's own text, reached through TextOf, so Select is used wherever index and
// text have to change as one. Typed characters go through TypeChar and opening or closing through
// ShowDropDown. Both finish their changes before they notify the parent, because the parent runs
// its handler at once and may query or destroy the control there.
struct ComboState : KrWindowState {
    KrItemList items;
    // Index into items, -1 for none. That is also the value of CB_ERR, so CB_GETCURSEL returns it
    // as it is.
    INT_PTR selection = -1;
    bool dropped = false;
    size_t limit = 0;  // 0: none
    // Offsets into the window text, the end exclusive; equal offsets mean a caret. CB_SETEDITSEL
    // can store them in reverse order, so TypeChar sorts and clamps them before use.
    size_t editStart = 0;
    size_t editEnd = 0;
    LRESULT itemHeight = 16;
    LRESULT droppedWidth = 0;
    LRESULT horizontalExtent = 0;
    LRESULT topIndex = 0;
    BOOL extendedUI = FALSE;
    LCID locale = 0x0409;
};

// The two low style bits form one number, not two flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
// CBS_DROPDOWNLIST 3. They must be compared as a whole, since testing for a common bit would also
// match the other kinds.
bool IsDropList(HWND hwnd) { return (KrControlStyle(hwnd) & 0x3) == CBS_DROPDOWNLIST; }

// Returns a reference, so assigning to it changes the window text directly. The handle must belong
// to a live window.
std::wstring& TextOf(HWND hwnd) { return KrWindowFind(hwnd)->text; }

// An index outside the list, such as -1, clears selection and text together. Otherwise the whole
// text is marked: choosing "Red" gives the range 0 to 3, so the next typed character replaces it
// all. Telling the parent is left to the caller.
void Select(HWND hwnd, ComboState& s, INT_PTR index) {
    s.selection = s.items.Valid(index) ? index : -1;
    TextOf(hwnd) = s.selection >= 0 ? s.items.At(s.selection).text : std::wstring();
    s.editStart = 0;
    s.editEnd = TextOf(hwnd).size();
}

void Inserted(ComboState& s, int index) {
    // Keeps the same entry selected. With selection 2, an insertion at 2 moves it to 3 and one at
    // 3 leaves it alone; -1 stays -1 because index is never negative.
    if (s.selection >= index) ++s.selection;
}

std::wstring Cased(HWND hwnd, std::wstring text) {
    DWORD style = KrControlStyle(hwnd);
    for (auto& ch : text) {
        if (style & CBS_UPPERCASE) ch = KrToUpper(ch);
        // With both case styles set, this later step decides and the result is lower case.
        if (style & CBS_LOWERCASE) ch = KrToLower(ch);
    }
    return text;
}

// A character typed by the user: into the edit field, or, in a drop-down list, a jump to the
// next entry that starts with it.
LRESULT TypeChar(HWND hwnd, ComboState& s, WCHAR ch) {
    if (IsDropList(hwnd)) {
        if (ch < L' ') return 0;
        // The search begins after the selected entry, so repeating a key cycles. With "Ant",
        // "Apple", "Bee" and "Ant" selected, typing a goes to "Apple", and typing it again wraps
        // back to "Ant".
        int found = s.items.Find(s.selection, std::wstring(1, ch), false);
        if (found < 0) return KR_CHAR_REFUSED;
        // When the selected entry is the only match, the search wraps round to it; nothing
        // changed, so the parent hears nothing.
        if (found != s.selection) {
            Select(hwnd, s, found);
            KrNotifyParent(hwnd, CBN_SELCHANGE);
        }
        return 0;
    }
    std::wstring& text = TextOf(hwnd);
    size_t start = std::min({s.editStart, s.editEnd, text.size()});
    size_t end = std::min(std::max(s.editStart, s.editEnd), text.size());
    std::wstring insert;
    // Backspace is itself below the space character, so it has to be tested before the control
    // characters are dropped.
    if (ch == VK_BACK) {
        // Without a marked range, Backspace takes in the character before the caret. At the start
        // of the text the range stays empty and the key does nothing.
        if (start == end && start > 0) --start;
        if (start == end) return 0;
    } else if (ch < L' ') {
        return 0;
    } else {
        insert = Cased(hwnd, std::wstring(1, ch));
        // Measures the length after the replacement: 10 characters with 3 marked and 1 typed make
        // 8. A full field therefore still accepts a character that replaces marked text.
        if (s.limit && text.size() - (end - start) + insert.size() > s.limit) {
            MessageBeep(0);
            return KR_CHAR_REFUSED;
        }
    }
    text.replace(start, end - start, insert);
    s.editStart = s.editEnd = start + insert.size();
    s.selection = -1;
    KrNotifyParent(hwnd, CBN_EDITUPDATE);
    // The parent may have destroyed the control while handling CBN_EDITUPDATE.
    if (IsWindow(hwnd)) KrNotifyParent(hwnd, CBN_EDITCHANGE);
    return 0;
}

void ShowDropDown(HWND hwnd, ComboState& s, bool show) {
    // A simple combo has no list to open or close. Asking for the present state is silent too, so
    // losing the focus with the list closed sends no CBN_CLOSEUP.
    if ((KrControlStyle(hwnd) & 0x3) == CBS_SIMPLE || s.dropped == show) return;
    // Set before notifying, so that CB_GETDROPPEDSTATE sent from the parent's handler gives the
    // new state.
    s.dropped = show;
    KrNotifyParent(hwnd, show ? CBN_DROPDOWN : CBN_CLOSEUP);
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ComboState* s = KrWindowStateOf<ComboState>(hwnd);
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Signed, so that a wParam of -1 can mean the end of the list, no selection or a search from
    // the top, depending on the message.
    auto index = static_cast<INT_PTR>(wParam);
    switch (msg) {
        case CB_ADDSTRING: {
            std::wstring text = KrTextParam(lParam);
            // The position must be found before the text is moved into the list on the next line.
            int at = (KrControlStyle(hwnd) & CBS_SORT) ? s->items.SortedPosition(text) : s->items.Count();
            s->items.Insert(at, std::move(text));
            Inserted(*s, at);
            return at;
        }
        case CB_INSERTSTRING: {
            // -1 appends. The position is taken as given even with CBS_SORT.
            if (index == -1) index = s->items.Count();
            if (index < 0 || index > s->items.Count()) return CB_ERR;
            s->items.Insert(static_cast<int>(index), KrTextParam(lParam));
            Inserted(*s, static_cast<int>(index));
            return index;
        }
        case CB_DELETESTRING:
            if (!s->items.Valid(index)) return CB_ERR;
            s->items.Erase(static_cast<int>(index));
            // index and selection both still count from before the removal: with selection 3,
            // deleting entry 1 makes it 2.
            if (index == s->selection) {
                s->selection = -1;
                // A drop-down list may show only an entry it has, so its text goes with the entry.
                // An edit field keeps its text.
                if (IsDropList(hwnd)) TextOf(hwnd).clear();
            } else if (index < s->selection) {
                --s->selection;
            }
            return s->items.Count();
        case CB_RESETCONTENT:
            s->items.Clear();
            Select(hwnd, *s, -1);
            return CB_OKAY;
        case CB_GETCOUNT:
            return s->items.Count();
        case CB_GETCURSEL:
            return s->selection;
        case CB_SETCURSEL:
            // An index outside the list is not ignored: it clears the selection and the text, and
            // the answer is CB_ERR.
            Select(hwnd, *s, index);
            return s->selection >= 0 ? s->selection : CB_ERR;
        case CB_GETLBTEXT: {
            if (!s->items.Valid(index)) return CB_ERR;
            const std::wstring& text = s->items.At(index).text;
            if (auto* out = reinterpret_cast<LPWSTR>(lParam)) {
                // The message carries no buffer size. The caller must provide one character more
                // than CB_GETLBTEXTLEN reports, for the terminator.
                std::copy(text.begin(), text.end(), out);
                out[text.size()] = L'\0';
            }
            return static_cast<LRESULT>(text.size());
        }
        case CB_GETLBTEXTLEN:
            return s->items.Valid(index) ? static_cast<LRESULT>(s->items.At(index).text.size()) : CB_ERR;
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT: {
            int found = s->items.Find(index, KrTextParam(lParam), msg == CB_FINDSTRINGEXACT);
            return found >= 0 ? found : CB_ERR;
        }
        case CB_SELECTSTRING: {
            int found = s->items.Find(index, KrTextParam(lParam), false);
            if (found < 0) return CB_ERR;
            Select(hwnd, *s, found);
            return found;
        }
        case CB_SETITEMDATA:
            if (!s->items.Valid(index)) return CB_ERR;
            s->items.At(index).data = lParam;
            return CB_OKAY;
        case CB_GETITEMDATA:
            return s->items.Valid(index) ? s->items.At(index).data : CB_ERR;
        case CB_LIMITTEXT:
            s->limit = wParam;
            return TRUE;
        case CB_GETEDITSEL:
            if (IsDropList(hwnd)) return CB_ERR;
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->editStart);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->editEnd);
            // The packed result has 16 bits for each offset; larger ones come whole only through
            // the two pointers.
            return MAKELRESULT(s->editStart, s->editEnd);
        case CB_SETEDITSEL: {
            if (IsDropList(hwnd)) return CB_ERR;
            size_t length = TextOf(hwnd).size();
            // Read as signed 16-bit values so that 0xFFFF becomes -1, which has a meaning of its
            // own for either end.
            auto start = static_cast<SHORT>(LOWORD(lParam));
            auto end = static_cast<SHORT>(HIWORD(lParam));
            if (start < 0) {
                s->editStart = s->editEnd = std::min(s->editEnd, length);
            } else {
                s->editStart = std::min<size_t>(static_cast<size_t>(start), length);
                // A negative end means the end of the text, so 0 and -1 mark everything.
                s->editEnd = end < 0 ? length : std::min<size_t>(static_cast<size_t>(end), length);
            }
            return TRUE;
        }
        case CB_SHOWDROPDOWN:
            ShowDropDown(hwnd, *s, wParam != 0);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return s->dropped ? TRUE : FALSE;
        case CB_SETITEMHEIGHT:
            s->itemHeight = lParam;
            return 0;
        case CB_GETITEMHEIGHT:
            return s->itemHeight;
        case CB_SETDROPPEDWIDTH:
            s->droppedWidth = static_cast<LRESULT>(wParam);
            return s->droppedWidth;
        case CB_GETDROPPEDWIDTH: {
            RECT r{};
            GetWindowRect(hwnd, &r);
            // The list is never reported narrower than the control: a stored 120 on a control 200
            // wide gives 200.
            return std::max<LRESULT>(s->droppedWidth, r.right - r.left);
        }
        case CB_SETHORIZONTALEXTENT:
            s->horizontalExtent = static_cast<LRESULT>(wParam);
            return 0;
        case CB_GETHORIZONTALEXTENT:
            return s->horizontalExtent;
        case CB_GETTOPINDEX:
            return s->topIndex;
        case CB_SETTOPINDEX:
            if (!s->items.Valid(index)) return CB_ERR;
            s->topIndex = index;
            return 0;
        case CB_SETEXTENDEDUI:
            s->extendedUI = wParam ? TRUE : FALSE;
            return CB_OKAY;
        case CB_GETEXTENDEDUI:
            return s->extendedUI;
        case CB_SETLOCALE: {
            LCID old = s->locale;
            s->locale = static_cast<LCID>(wParam);
            return old;
        }
        case CB_GETLOCALE:
            return s->locale;
        case CB_INITSTORAGE:
            return s->items.Count() + index;
        case CB_GETDROPPEDCONTROLRECT:
            if (lParam) GetWindowRect(hwnd, reinterpret_cast<LPRECT>(lParam));
            return TRUE;
        case CB_DIR:
            return CB_ERR;
        case WM_SETTEXT: {
            if (IsDropList(hwnd)) {
                // A drop-down list shows only its entries: the text must be one of them.
                int found = s->items.Find(-1, KrTextParam(lParam), true);
                if (found < 0) return CB_ERR;
                // The match ignores case and Select copies the entry, so setting "red" on a list
                // with "Red" shows "Red".
                Select(hwnd, *s, found);
                return TRUE;
            }
            TextOf(hwnd) = Cased(hwnd, KrTextParam(lParam));
            s->editStart = s->editEnd = 0;
            return TRUE;
        }
        case WM_CHAR:
            return TypeChar(hwnd, *s, static_cast<WCHAR>(wParam));
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS | (IsDropList(hwnd) ? 0 : DLGC_HASSETSEL);
        case WM_SETFOCUS:
            KrNotifyParent(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Closing comes first, so CBN_CLOSEUP reaches the parent before CBN_KILLFOCUS. Either
            // handler may destroy the window, hence the check that follows.
            ShowDropDown(hwnd, *s, false);
            if (IsWindow(hwnd)) KrNotifyParent(hwnd, CBN_KILLFOCUS);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const KrSystemClass kComboBoxClass(L"ComboBox", ComboBoxProc, 0, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
